// html::get_style_property: one property of a computed style record read
// back as a tool::value, in the encodings the style-sheet parser produces:
// the reverse of the property assignment (html_style_property.h), reading
// for each id the field the assignment writes for it. Ids that share a
// field in the assignment share it here ("horizontal-align" and
// "content-horizontal-align"; "stroke" and "stop-color"; "stroke-opacity"
// and "stop-opacity").
//
// Read forms by field kind:
//   lengths        the length value (undefined when not set)
//   colours        colour values (undefined when not set)
//   keywords       enumerated values of their keyword table; "inherit" the
//                  inherit marker (null, units 0xFFFF)
//   integers       int, undefined when not set (font-weight, tab-size, the
//                  image frames, z-index, page breaks)
//   floats         float, undefined when not set (stroke-miterlimit, zoom)
//   opacities      the byte as a float fraction of 255; the inherit marker
//   animation      duration and delay as int milliseconds, iteration count
//                  as int (0 reads undefined), "animation" and
//                  "animation-name" the name (units 0xFFFF)
//   names          "behavior", the scroll bars, "style-set" and "role" as
//                  text (undefined when empty); "font-family" as text even
//                  when empty
//   stored values  "float", "content", "stroke-dasharray", "flow-rows",
//                  "flow-columns" and the scroll manners as they are held
//   the rest       images as URLs (units 3), repeats, cursors, shadows,
//                  transforms, gradients, the flow and the aspect through
//                  their converters (html_style_value_converters.h); the
//                  transition longhands as declared; "prototype" [name,
//                  URL]; "context-menu" a URL (units 3) or else a selector
//                  (units 4); "accept-drop" a selector; "hit-margin" the
//                  four lengths left, top, right, bottom when the first is
//                  set; "popup-position" [anchor point, point] when the
//                  anchor point is set; "border-shape" the shape's source
// Shorthands, "mapping" and the other properties without a read form of
// their own, and ids of 252 or more, read as undefined; so does a null
// record.
//
// The engine's getter serves the style record's export (html::style::
// to_value) unless another is installed (html_style_record.h).
#pragma once

#include <cstdint>

#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_value.h"

namespace html {

class style;
class property_getter;

// Property `id` of the record into `out` (overwritten); answers `out`.
tool::value& get_style_property(const style* s, tool::value& out, uint32_t id);
// By name: an empty name reads undefined; a name that starts with "-" is a
// custom property, the style's named value of that name (undefined when it
// has none); any other name reads the registered property of that name, and
// a name the registry does not hold reads undefined.
tool::value& get_style_property_by_name(const style* s, tool::value& out, const tool::string& name);

// The engine's getter: get_style_property behind the record's getter hook.
property_getter& engine_property_getter();

}  // namespace html
