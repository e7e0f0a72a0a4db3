#include "platform/delayload/pl_delayload.h"

#include <cstring>

#include "platform/kernel/pl_kernel.h"
#include "platform/shell/pl_shell.h"

namespace mswin {

bool module_table::find(std::u16string_view name, HINSTANCE__*& handle) const {
  auto it = entries.find(std::u16string(name));
  if (it == entries.end()) return false;
  handle = it->second;
  return true;
}

void module_table::set(std::u16string_view name, HINSTANCE__* handle) { entries[std::u16string(name)] = handle; }

module_table& loaded_modules() {
  std::lock_guard<std::recursive_mutex> guard(detail::binding_lock());
  static module_table table;
  return table;
}

namespace detail {

std::recursive_mutex& binding_lock() {
  static std::recursive_mutex lock;
  return lock;
}

namespace {
const module_loader platform_loader = {&SHGetSpecialFolderPathW, &LoadLibraryExW, &GetProcAddress};
const module_loader* current_loader = &platform_loader;
}  // namespace

const module_loader* set_module_loader(const module_loader* loader) {
  std::lock_guard<std::recursive_mutex> guard(binding_lock());
  const module_loader* previous = current_loader;
  current_loader = loader ? loader : &platform_loader;
  return previous;
}

FARPROC bind_function(const WCHAR* dll_name, const char* func_name, HMODULE& module) {
  std::lock_guard<std::recursive_mutex> guard(binding_lock());
  const module_loader& loader = *current_loader;
  const std::u16string_view libname(dll_name);
  module_table& table = loaded_modules();
  HINSTANCE__* handle = nullptr;
  if (!table.find(libname, handle)) {
    WCHAR path[MAX_PATH] = {};
    // Without the system folder nothing is recorded: a later proxy of the
    // same library tries again.
    if (!loader.special_folder_path(nullptr, path, CSIDL_SYSTEM, FALSE)) return nullptr;
    const size_t folder = std::char_traits<char16_t>::length(path);
    const size_t name = libname.size();
    // The library is taken from the system folder and nowhere else. A path
    // that would not fit is not cut short (that could name another file):
    // the library then counts as not loadable.
    if (uint64_t(folder) + 1 + name < MAX_PATH) {
      path[folder] = u'/';
      std::memcpy(path + folder + 1, libname.data(), name * sizeof(char16_t));
      path[folder + 1 + name] = 0;
      handle = loader.load_library(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    table.set(libname, handle);
  }
  module = handle;
  if (!handle) return nullptr;
  return loader.proc_address(handle, func_name);
}

}  // namespace detail

}  // namespace mswin
