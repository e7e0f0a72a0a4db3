// The process-wide name table and the graphics back-end names.
//
// gool::symbol turns a name into a small dense integer: the position of the
// name in the table, in the order names were first interned. Names are
// compared with ASCII letters folded to lower case, so "Title" and "TITLE"
// share one symbol; the table keeps the spelling of the first interning.
// Names are only ever added; every access to the table takes the utility
// library's global lock, so symbols may be made and read on any thread.
// Each thread also remembers the symbols of the short names it asked for
// last (by exact spelling), which symbol_of answers without the lock: an
// attribute read and written in a loop costs a hash, not a tree walk.
#pragma once

#include <cstdint>

#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_tvalue.h"

namespace gool {

// A 0-based id into the name table; -1 (null) is the undefined symbol and -2
// the second special value.
using symbol_id = tool::t_value<int, 0, -1, -2>;

class symbol : public symbol_id {
 public:
  symbol() = default;
  symbol(const symbol&) = default;
  symbol& operator=(const symbol&) = default;
  // A numeric id, stored unchanged.
  symbol(int id) : symbol_id(id) {}
  // The symbol of a zero-terminated name (interned when new).
  symbol(const char* name);

  int id() const { return _v; }
  bool operator==(const symbol& o) const { return _v == o._v; }
  bool operator!=(const symbol& o) const { return _v != o._v; }
};

// The symbol of a name, interning it when it is new. The slice form needs a
// zero just past the slice's end (reported when missing; the name is then
// interned from a terminated copy). A name that no longer fits the table's
// tree gives the undefined symbol.
symbol symbol_of(const tool::string& name);
symbol symbol_of(const char* name);
symbol symbol_of(tool::slice<char> name);

// The symbol of a name already in the table, found without adding it; the
// undefined symbol when the table does not hold the name. For names that
// come from outside the engine, which must not grow the table.
symbol find_symbol(const char* name);

// The name of a symbol, as a new string. An undefined symbol and an id
// outside the table read as the first name ever interned; with an empty
// table the result is empty (and reported).
tool::string symbol_name(symbol s);

// The back-end code of a graphics back-end name (exact, case-sensitive):
// "raster" and "software" 1, "direct2d-warp" 2, "direct2d" 3, "opengl" and
// "vulkan" 5, "metal" 7, "gpu" 9, any other text 0.
int graphics_backend_code(tool::slice<char> name);

}  // namespace gool
