// The style fields that are not plain scalars, read back as style values
// for the property getter (html_style_getter.h): cursors, images, the flow,
// the "aspect" handler list, and the null tests in front of shadow lists,
// transform lists and gradients.
//
//   cursor_to_value      a stock cursor of index 0-15 gives its keyword as a
//                        name (units 0xFFFF): "default", "text", "wait",
//                        "crosshair", "uparrow", "nw-resize", "ne-resize",
//                        "w-resize", "n-resize", "move", "no", "starting",
//                        "help", "pointer", "drag-copy", "drag-move"; any
//                        other cursor its URL (units 3), or undefined when
//                        it has none; no cursor gives undefined
//   image_to_value       the URL the image reference was made from (units
//                        3); undefined for no image
//   flow_to_value        undefined when the flow code is not set; the flow
//                        function (kind 11) when the flow holds one; else
//                        the code as a keyword of the "flow" table (the
//                        inherit marker for "inherit")
//   aspect_to_value      undefined for no list; else an array of [name
//                        (units 0xFFFF), URL (units 3)] pairs in declaration
//                        order (an empty list gives an empty array)
//   shadow_list_to_value, transforms_to_value, gradient_to_value
//                        undefined for a null handle, else the object's
//                        own value form
#pragma once

#include "engine/gool/gool_cursor.h"
#include "engine/html/resources/html_image_rec.h"
#include "engine/html/style/html_style_parts.h"
#include "engine/tool/tl_value.h"

namespace html {

class shadow_def;

tool::value& cursor_to_value(const gool::cursor* c, tool::value& out);
tool::value& image_to_value(const image_ref& img, tool::value& out);
tool::value& flow_to_value(const flow_v& flow, tool::value& out);
tool::value& aspect_to_value(const handler_list_v& aspect, tool::value& out);
tool::value& shadow_list_to_value(const shadow_def* head, tool::value& out);
tool::value& transforms_to_value(const transforms* list, tool::value& out);
tool::value& gradient_to_value(const gradient* g, tool::value& out);

}  // namespace html
