// The process-wide table of behavior libraries and the behaviors they make.
#include "engine/html/view/html_behavior_libraries.h"

#include <atomic>
#include <mutex>

#include "engine/html/base/html_debug.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/resources/html_trust.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/tool/tl_ustring.h"
#include "platform/kernel/pl_kernel.h"

namespace html {

namespace {

// Atomic because the setter and load_library share no lock. A library receives whichever pointer
// is stored when its init runs; a later store does not call init again.
std::atomic<const void*> api_table{nullptr};
std::atomic<int> opens{0};

struct library_table {
  std::recursive_mutex lock;
  tool::hash_table<tool::string, ext_behavior_factory> factories{32};
};

library_table& libraries() {
  static library_table t;
  return t;
}

// The library's file: the program's folder, the name, ".so" unless the
// name ends in it.
tool::ustring library_path(const tool::string& name) {
  tool::ustring path = tool::get_home_dir(tool::ustring(name));
  // "charts" becomes "charts.so", "charts.so" stays as it is, and "charts.SO" becomes
  // "charts.SO.so".
  if (!tool::slice<char16_t>(path).ends_with(tool::make_slice(u".so"))) path = path + tool::ustring(u".so");
  return path;
}

ext_behavior_factory load_library(const tool::string& name) {
  // Counted before the load, so a missing file or a missing export counts as an open too.
  ++opens;
  const tool::ustring path = library_path(name);
  HMODULE module = LoadLibraryExW(reinterpret_cast<LPCWSTR>(path.c_str()), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) return nullptr;
  auto init = reinterpret_cast<dv_behavior_library_init>(GetProcAddress(module, DV_BEHAVIOR_LIBRARY_INIT));
  if (!init) {
    FreeLibrary(module);
    return nullptr;
  }
  ext_behavior_factory factory = nullptr;
  init(static_cast<const dv_api_table*>(api_table.load()), &factory);
  return factory;
}

}  // namespace

void set_behavior_library_api(const void* table) { api_table.store(table); }

int behavior_library_opens() { return opens.load(); }

bool is_bare_library_name(tool::slice<char> name) {
  if (!name.length || name == tool::make_slice(".")) return false;
  if (name.index_of('/') >= 0 || name.index_of('\\') >= 0) return false;
  return name.index_of(tool::make_slice("..")) < 0;
}

tool::handle<ctl> create_library_behavior(element* e, tool::slice<char> name) {
  const int colon = name.index_of(':');
  if (colon < 0 || !e) return tool::handle<ctl>();
  // "a:b:c" has its first colon at 1, giving behavior "a" and library "b:c". An empty behavior
  // name still goes to the factory, while an empty library name is refused below.
  const tool::string behavior(name(0, colon));
  const tool::string library(name(colon + 1, int(name.length)));
  document* d = e->get_document();
  if (document_trust(d) != trust::trusted) {
    debug_printf(0, 2, "behavior library \"%s\" refused: the document is not trusted\n", library.c_str());
    return tool::handle<ctl>();
  }
  if (!is_bare_library_name(library)) {
    debug_printf(0, 2, "behavior library \"%s\" refused: not a file name of the program's folder\n", library.c_str());
    return tool::handle<ctl>();
  }
  ext_behavior_factory factory = nullptr;
  {
    library_table& t = libraries();
    std::lock_guard<std::recursive_mutex> guard(t.lock);
    // Presence in the table is the test, not a usable factory: a stored null is found as well,
    // which keeps a failed library from being opened again.
    if (!t.factories.find(library, factory)) {
      factory = load_library(library);
      // The slot is looked up only after the load returns, because a nested call from the
      // library's init may have added entries meanwhile.
      t.factories[library] = factory;
    }
  }
  // The lock is already released here, so a slow factory does not hold up lookups on other
  // threads.
  if (!factory) return tool::handle<ctl>();
  dv_element_proc proc = nullptr;
  void* tag = nullptr;
  if (!factory(behavior.c_str(), handle_of(e), &proc, &tag) || !proc) return tool::handle<ctl>();
  return tool::handle<ctl>(make_host_handler(behavior, proc, tag, 0xFFFF));
}

}  // namespace html
