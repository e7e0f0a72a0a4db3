// html::assign_style_property: where a declared CSS property meets its
// storage. One declaration - a property id and its value items - is
// resolved for CSS variables in the element's context and converted into
// the fields of a computed style record.
//
// Ids are the positions of the start-up property registry (html_names.h):
// 0 "direction" to 251 "line-break". The dispatch is one table of rows (id, name,
// handler) in id order; the name of each row is the registry's, so the
// table and the registry cannot drift apart unnoticed. A row without a
// handler is a property that this engine registers but does not store:
// assigning it answers false, as does any id of 252 or more.
//
// The result: false for an id without a handler; for "direction",
// "display", "visibility", "layer" and "flow" whether their value was
// accepted; true for every other property, whether or not its value
// converted (the field is then left as its conversion leaves it). An empty
// item list answers true and changes nothing, whatever the id.
//
// The working list: every declared item with its variables resolved
// (html::resolve_vars); a resolved array of units 4 (a spread list, the
// value of a variable that stands for several items) is spread into its
// elements. Handlers read items past the end as undefined.
#pragma once

#include "engine/html/style/html_element_context.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_style_setter.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_value.h"

namespace html {

class document;
class style_bag;

// The units of an array value that stands for several declared items.
inline constexpr uint32_t spread_units = 4;

// One assignment in progress: what a handler reads and writes.
struct property_call {
  element_context& ctx;
  style& s;
  tool::array<tool::value>& items;  // the working list, empty at the start
  style_bag* origin;

  int count() const { return items.size(); }
  // Item i of the working list; undefined past its end.
  tool::value item(int i) const { return i >= 0 && i < items.size() ? items[i] : tool::value(); }
  tool::slice<tool::value> all() const { return items; }
  document* doc() const { return ctx.get_document(); }
};

using property_handler = bool (*)(property_call& c);

struct property_row {
  int id;
  const char* name;
  property_handler handler;  // null: registered but not stored here
};

// The dispatch table, one row per start-up property in id order.
tool::slice<property_row> property_rows();

// Stores one declaration (see above).
bool assign_style_property(element_context& ctx, style& s, int id, tool::slice<tool::value> values, style_bag* origin);

// The engine's property setter: assign_style_property for declarations;
// "--name" declarations go to the style's variables and "attr(name)" ones
// to its named values. It serves whenever no other setter is installed.
property_setter& engine_property_setter();

}  // namespace html
