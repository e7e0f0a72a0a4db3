// Windows-named base types of the platform layer.
//
// Engine code that names a Windows type keeps the name; this header gives
// each the meaning it has there, at the sizes of this platform: 32-bit
// DWORD/LONG/UINT (never `long`, which is 64-bit here), 16-bit WCHAR
// (char16_t), pointer-sized handles. Only what engine code uses is here.
#pragma once

#include <cstddef>
#include <cstdint>

typedef char16_t WCHAR;
typedef WCHAR* LPWSTR;
typedef WCHAR* PWSTR;
typedef const WCHAR* LPCWSTR;
typedef int BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t UINT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef int32_t HRESULT;
typedef uint32_t LCID;
// Message words: pointer-sized on a 64-bit platform.
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Handles: distinct pointer types, so that one kind is never passed for
// another. HANDLE is the untyped kind.
typedef void* HANDLE;
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
struct HWND__;
typedef HWND__* HWND;
struct HMONITOR__;
typedef HMONITOR__* HMONITOR;
struct HHOOK__;
typedef HHOOK__* HHOOK;

// A function address as the module loader hands it out; the caller casts it
// to the function's own pointer type. (void (*)() is the type that such
// casts are made through without a warning.)
typedef void (*FARPROC)();

// 64-bit counts of the performance counter.
struct LARGE_INTEGER {
  LONGLONG QuadPart;
};

struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
typedef const GUID& REFGUID;
typedef const GUID& REFIID;
typedef GUID CLSID;
typedef const GUID& REFCLSID;
typedef GUID KNOWNFOLDERID;
typedef const GUID& REFKNOWNFOLDERID;

inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}

constexpr HRESULT S_OK = 0;
inline constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline constexpr bool FAILED(HRESULT hr) { return hr < 0; }
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
constexpr HRESULT E_POINTER = HRESULT(0x80004003u);
constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
// The object model was not initialised on the calling thread.
constexpr HRESULT CO_E_NOTINITIALIZED = HRESULT(0x800401F0u);

// The size of the path buffers that engine code hands to the layer: this
// platform's own path limit (PATH_MAX), not the 260 characters of the
// original platform.
constexpr DWORD MAX_PATH = 4096;

namespace platform {
// The system folder of this layer: where its built-in modules are found
// (see platform/kernel/pl_kernel.h). No trailing "/".
inline constexpr WCHAR system_folder[] = u"/usr/lib";
}  // namespace platform
