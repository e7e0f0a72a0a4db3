// platform::com_object<I...>: the IUnknown part of an object of the layer
// that serves the interfaces I...: an atomic reference count starting at
// one (the creator's), the last Release deleting the object, and
// QueryInterface answering what the derived class's find gives for the id
// (null: E_NOINTERFACE), with a reference added.
#pragma once

#include <atomic>

#include "platform/com/pl_com.h"

namespace platform {

template <class... I> class com_object : public I... {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = find(riid);
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++_count; }
  ULONG Release() override {
    const ULONG n = --_count;
    if (!n) delete this;
    return n;
  }

 protected:
  com_object() = default;
  virtual ~com_object() = default;
  // The interface pointer of the id, or null.
  virtual void* find(REFIID riid) = 0;

 private:
  std::atomic<ULONG> _count{1};
};

}  // namespace platform
