// The process-wide name table: a case-folding ternary tree from names to
// their 1-based positions, whose items keep the names in interning order.
#include "engine/gool/gool_names.h"

#include <cstring>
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

// Scripts ask for the same few names over and over (an attribute read and
// written in a loop); each thread remembers the symbols of the short names
// it asked for last, by their exact spelling, and answers them without the
// lock or the tree walk. A symbol never changes once made, so a remembered
// answer stays right for the table's life.
struct recent_name {
  uint32_t hash = 0;
  int id = -1;  // -1: the slot is empty
  uint8_t length = 0;
  char text[27] = {};
};
constexpr uint32_t recent_slots = 64;  // a power of two
thread_local recent_name recent_names[recent_slots];

}  // namespace

symbol symbol_of(const char* name) {
  if (!name) name = "";
  // The exact bytes and their hash, for names that fit a slot.
  uint32_t hash = 2166136261u;
  uint32_t length = 0;
  while (length < sizeof(recent_name::text) && name[length]) {
    hash = (hash ^ uint8_t(name[length])) * 16777619u;
    ++length;
  }
  const bool short_name = length < sizeof(recent_name::text);
  recent_name& slot = recent_names[(hash ^ (hash >> 15)) & (recent_slots - 1)];
  if (short_name && slot.id >= 0 && slot.hash == hash && slot.length == length &&
      std::memcmp(slot.text, name, length) == 0)
    return symbol(slot.id);
  symbol s;
  {
    tool::mutex_guard guard(&tool::global_mutex());
    s = intern(name);
  }
  if (short_name && s.id() >= 0) {
    slot.hash = hash;
    slot.id = s.id();
    slot.length = uint8_t(length);
    std::memcpy(slot.text, name, length);
  }
  return s;
}

symbol::symbol(const char* name) : symbol_id(symbol_of(name)) {}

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

}  // namespace gool
