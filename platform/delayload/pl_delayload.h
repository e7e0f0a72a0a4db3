// mswin::func_proxy<F>: an optional platform function, bound at first use.
//
// Functions that not every platform has, or that live in libraries the
// program does not load at start, are never called directly. Each is reached
// through a static proxy made from a library (DLL) name and an exported
// function name. The first is_available() or get() binds the function
// through the platform layer's module loader (platform/kernel) and the
// outcome is kept for the rest of the process. Callers test is_available()
// and take their fall-back when it is false; only then do they call get()
// and call through the pointer with the function's own arguments.
//
// The library always comes from the platform's system folder, never from the
// program's folder or the working folder. One process-wide table
// (loaded_modules) keeps the handle that loading each library name gave,
// null when loading failed, so a library is loaded at most once; two
// spellings of one name are two entries. Entries are never removed and
// modules are never unloaded.
//
// A proxy is constant-initialised (its constructor is constexpr), so it is
// ready before any start-up code runs. Binding holds one process-wide
// (recursive) lock, so first uses may race from several threads.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "platform/base/pl_check.h"
#include "platform/base/pl_types.h"

namespace mswin {

// Library name -> the handle its loading gave (possibly null).
class module_table {
 public:
  // Whether the name has an entry; its handle in `handle` when it has.
  bool find(std::u16string_view name, HINSTANCE__*& handle) const;
  void set(std::u16string_view name, HINSTANCE__* handle);

 private:
  std::unordered_map<std::u16string, HINSTANCE__*> entries;
};

// The process-wide module table, made on first use, destroyed at exit
// without unloading anything. Read it with the binding lock held when other
// threads may be binding.
module_table& loaded_modules();

namespace detail {

// The lock that binding holds; recursive, so a binding may look up the table.
std::recursive_mutex& binding_lock();

// The three platform calls that binding makes. The default set is the
// platform layer's; tests put counting stand-ins in its place.
struct module_loader {
  BOOL (*special_folder_path)(HWND owner, LPWSTR path, int csidl, BOOL create);
  HMODULE (*load_library)(LPCWSTR path, HANDLE file, DWORD flags);
  FARPROC (*proc_address)(HMODULE module, const char* name);
};
// Installs a loader (null: the platform layer's); returns the previous one.
const module_loader* set_module_loader(const module_loader* loader);

// One binding attempt for (library, function), with the binding lock held:
// finds the library's handle in the module table or loads it from the
// system folder (recording the handle, null included; nothing is recorded
// when the system folder is unknown), stores it in `module`, and returns
// the function's address, or null.
FARPROC bind_function(const WCHAR* dll_name, const char* func_name, HMODULE& module);

}  // namespace detail

template <class F> class func_proxy {
  static_assert(std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>>,
                "func_proxy binds a function pointer type");

 public:
  constexpr func_proxy(const WCHAR* dll, const char* func)
      : dll_name(dll), func_name(func), pfunc(nullptr), module(nullptr), tried(false) {}
  virtual ~func_proxy() { clear(true); }
  func_proxy(const func_proxy&) = delete;
  func_proxy& operator=(const func_proxy&) = delete;

  // The one binding attempt; later calls answer the remembered outcome.
  bool resolve() {
    std::lock_guard<std::recursive_mutex> guard(detail::binding_lock());
    if (tried.load(std::memory_order_relaxed)) return pfunc != nullptr;
    HMODULE m = nullptr;
    const FARPROC f = (dll_name && func_name) ? detail::bind_function(dll_name, func_name, m) : nullptr;
    module = m;
    pfunc = reinterpret_cast<F>(f);
    if (!pfunc) clear(false);  // also forgets the module (which stays loaded)
    tried.store(true, std::memory_order_release);
    return pfunc != nullptr;
  }

  bool is_available() {
    if (!tried.load(std::memory_order_acquire)) resolve();
    return pfunc != nullptr;
  }

  // The bound function; callers ask only after is_available() said true
  // (otherwise a check report, and null).
  F get() {
    if (!tried.load(std::memory_order_acquire)) resolve();
    PL_CHECK(pfunc);
    return pfunc;
  }

  // Forgets the function and the module (nothing is unloaded).
  bool clear(bool) {
    pfunc = nullptr;
    module = nullptr;
    return false;
  }

  const WCHAR* dll_name;    // file name of the library, no folder; not owned
  const char* func_name;    // exported name; not owned
  F pfunc;                  // null until bound
  HMODULE module;           // the library's handle once bound
  std::atomic<bool> tried;  // set by the first binding attempt, never cleared
};

}  // namespace mswin
