// The process-wide name table: a case-folding ternary tree from names to
// their 1-based positions, whose items keep the names in interning order.
#include "engine/gool/gool_names.h"

#include <new>

#include "engine/tool/tl_ternary_tree.h"
#include "engine/tool/tl_util.h"

namespace gool {

namespace {

struct name_table {
  tool::ternary_tree<char, int> tree;
};

// Built on first use and never destroyed: start-up initialisers of other
// modules may intern names before this module's own initialiser runs, and
// exit-time destructors may still ask for names.
name_table& the_table() {
  alignas(name_table) static unsigned char storage[sizeof(name_table)];
  static name_table* table = ::new (storage) name_table();
  return *table;
}

// Makes the table at start-up.
[[maybe_unused]] const bool table_made = (the_table(), true);

// Interns a zero-terminated key; the global lock is held.
symbol intern(const char* key) {
  name_table& t = the_table();
  const uint32_t before = uint32_t(t.tree.items.size());
  const uint32_t p = t.tree.insert(key);
  if (p > before) t.tree.get_item(p).name = tool::string(key);
  return symbol(int(p) - 1);  // 0 (no room in the tree) gives the undefined symbol
}

} // namespace

symbol::symbol(const char* name) : symbol_id(symbol_of(name)) {}

symbol symbol_of(const char* name) {
  tool::mutex_guard guard(&tool::global_mutex());
  return intern(name ? name : "");
}

symbol symbol_of(const tool::string& name) { return symbol_of(name.c_str()); }

symbol symbol_of(tool::slice<char> name) {
  if (!name.start) return symbol_of("");
  if (!TOOL_ASSERT(name.start[name.length] == 0)) {
    const tool::string copy(name);
    return symbol_of(copy.c_str());
  }
  return symbol_of(name.start);
}

symbol find_symbol(const char* name) {
  tool::mutex_guard guard(&tool::global_mutex());
  const uint32_t p = the_table().tree.find(name ? name : "");
  return symbol(int(p) - 1);  // 0 (not there) gives the undefined symbol
}

tool::string symbol_name(symbol s) {
  tool::mutex_guard guard(&tool::global_mutex());
  name_table& t = the_table();
  // val() is 0 for the undefined and the special symbol.
  int64_t n = int64_t(s.val()) + 1;
  if (n < 1 || n > int64_t(t.tree.items.size())) n = 1;
  return t.tree.get_item(uint32_t(n)).name;
}

int graphics_backend_code(tool::slice<char> name) {
  static const struct {
    const char* name;
    int code;
  } backends[] = {
      {"raster", 1}, {"software", 1}, {"direct2d-warp", 2}, {"direct2d", 3},
      {"opengl", 5}, {"vulkan", 5},   {"metal", 7},         {"gpu", 9},
  };
  for (const auto& b : backends)
    if (name == tool::make_slice(b.name)) return b.code;
  return 0;
}

} // namespace gool
