#include "engine/win/win_delayload.h"

#include "platform/kernel/pl_kernel.h"
#include "platform/shell/pl_shell.h"

namespace mswin {

module_table& loaded_modules() {
  tool::mutex_guard guard(&tool::global_mutex());
  static module_table table(32);
  return table;
}

namespace detail {

namespace {
const module_loader platform_loader = {&SHGetSpecialFolderPathW, &LoadLibraryExW, &GetProcAddress};
const module_loader* current_loader = &platform_loader;
} // namespace

const module_loader* set_module_loader(const module_loader* loader) {
  tool::mutex_guard guard(&tool::global_mutex());
  const module_loader* previous = current_loader;
  current_loader = loader ? loader : &platform_loader;
  return previous;
}

FARPROC bind_function(const WCHAR* dll_name, const char* func_name, HMODULE& module) {
  tool::mutex_guard guard(&tool::global_mutex());
  const module_loader& loader = *current_loader;
  const tool::ustring libname(dll_name);
  module_table& table = loaded_modules();
  HINSTANCE__* handle = nullptr;
  if (!table.find(libname, handle)) {
    WCHAR path[MAX_PATH] = {};
    // Without the system folder nothing is recorded: a later proxy of the
    // same library tries again.
    if (!loader.special_folder_path(nullptr, path, CSIDL_SYSTEM, FALSE)) return nullptr;
    const uint32_t folder = tool::text_length(path);
    const uint32_t name = libname.length();
    // The library is taken from the system folder and nowhere else. A path
    // that would not fit is not cut short (that could name another file):
    // the library then counts as not loadable.
    if (uint64_t(folder) + 1 + name < MAX_PATH) {
      path[folder] = u'/';
      tool::copy(path + folder + 1, name, libname.c_str(), name);
      path[folder + 1 + name] = 0;
      handle = loader.load_library(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
    table[libname] = handle;
  }
  module = handle;
  if (!handle) return nullptr;
  return loader.proc_address(handle, func_name);
}

} // namespace detail

} // namespace mswin
