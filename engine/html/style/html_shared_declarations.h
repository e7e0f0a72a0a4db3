// html::shared_declarations: the run-time declaration maps of one document's
// elements kept once for equal declarations, so that the rows a script
// styles alike (style.display = "none" on each row of a list) hold one map
// between them, not one a row.
//
//   share(map)  an equal map the table keeps (its change level raised to
//               the map's, and marked shared), or `map` itself, then kept
//               in its slot in place of what the slot held
//
// Only maps of plain declarations take part: normal and important entries
// whose values are scalars (no arrays, maps, functions, objects, resources
// or assets), and no attribute declaration, variable, style-set name,
// isolation or appearance; any other map is answered as it is. A map handed
// to a second element is marked `shared` and is never changed in place
// again: element::own_runtime_style copies it first. The table has a fixed
// number of slots, chosen by the hash of the declarations, each holding its
// one map, so it keeps no more than that many maps alive beyond the
// elements' own.
//
// Not synchronised: a table belongs to its bag's thread.
#pragma once

#include <cstdint>

#include "engine/html/css/html_style_prop_list.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"

namespace html {

class shared_declarations {
 public:
  style_prop_map* share(style_prop_map* map);

 private:
  static constexpr int slot_count = 64;
  tool::array<tool::handle<style_prop_map>> slots_;
};

}  // namespace html
