// platform::system_library: a system shared library that the layer loads
// by its file name at first use rather than links, so that a program that
// never needs it neither loads it nor what it depends on, and runs where it
// is missing. Each function is looked up into a typed slot; ok() answers
// whether the library was found and every function bound so far was in it.
// The library stays loaded for the rest of the process (the slots keep
// pointing into it), even when a function was missing.
#pragma once

#include <dlfcn.h>

namespace platform {

class system_library {
 public:
  explicit system_library(const char* file_name) : _handle(::dlopen(file_name, RTLD_LAZY | RTLD_LOCAL)) {}

  // Looks `name` up into `slot` (a function pointer); null when missing.
  template <class F> void bind(F& slot, const char* name) {
    void* f = _handle ? ::dlsym(_handle, name) : nullptr;
    if (!f) _ok = false;
    slot = reinterpret_cast<F>(f);
  }
  bool ok() const { return _handle && _ok; }

 private:
  void* _handle;
  bool _ok = true;
};

}  // namespace platform
