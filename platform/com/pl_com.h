// The object model calls of the platform layer: IUnknown, the creation of
// objects by class id over a class table of this process, and the text form
// of a class id.
//
// There is no system registry of classes here: an area of the layer (or a
// test) that serves a class adds its creation function to the table
// (platform::register_com_class); CoCreateInstance of any other class
// answers REGDB_E_CLASSNOTREG, and the caller takes its fall-back. The
// table is guarded by a lock; creation functions run outside it.
#pragma once

#include <cstdint>

#include "platform/base/pl_memory.h"
#include "platform/base/pl_types.h"

typedef char16_t* LPOLESTR;

// The base interface: every interface of the layer starts with these three
// calls. QueryInterface sets the out-pointer (null for an interface the
// object does not have, with E_NOINTERFACE); the last Release frees.
struct IUnknown {
  // {00000000-0000-0000-C000-000000000046}
  static constexpr GUID iid = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT QueryInterface(REFIID riid, void** out) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};
inline constexpr GUID IID_IUnknown = IUnknown::iid;

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1, CLSCTX_LOCAL_SERVER = 0x4, CLSCTX_ALL = 0x17;
constexpr HRESULT REGDB_E_CLASSNOTREG = HRESULT(0x80040154u);
constexpr HRESULT CLASS_E_NOAGGREGATION = HRESULT(0x80040110u);

// A new object of the class, asked for the interface: S_OK with *out set;
// E_POINTER without `out`; CLASS_E_NOAGGREGATION with an outer object (no
// class here aggregates); REGDB_E_CLASSNOTREG for a class not in the table
// or none of the contexts the class serves; else the creation function's
// answer. *out is null on every failure.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** out);

// The class id as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case
// hexadecimal digits, the last two groups byte by byte), in task memory
// (CoTaskMemFree, platform/base/pl_memory.h); E_POINTER without `out`, E_OUTOFMEMORY.
HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* out);

namespace platform {

// Makes an object of the class and asks it for the interface (the rules of
// CoCreateInstance's answer).
using com_class_factory = HRESULT (*)(REFIID riid, void** out);
// Adds (or replaces) the class's creation function and the contexts it is
// served in; a null function removes the class.
void register_com_class(REFCLSID clsid, DWORD contexts, com_class_factory make);

}  // namespace platform
