// html::window_attributes: what the root element of a document asks of the
// window that shows it, read by view::read_window_params (html_view.h) and
// applied by view::apply_root_window_attributes; window creation reads the
// same record for its first geometry (view::initial_window_rect).
//
// Every field starts undefined and stays so when its attribute is absent,
// empty or unreadable:
//   frame_type    "window-frame" (default 0, transparent 1, solid 2,
//                 solid-with-shadow 3, extended 4, anything else 0), else
//                 "custom-frame" (false or none 0, solid and glassy 2,
//                 solid-with-shadow 3, anything else, empty included, 1)
//   resizable     "window-resizable", else "resizeable" (boolean text)
//   minimizable, maximizable   "window-minimizable", "window-maximizable"
//   blur_behind   "window-blurbehind", a keyword list (html_enum_def.h's
//                 "blur-behind" table: a 0 word resets, the rest are ORed)
//   width, height, min_*, max_*   CSS lengths ("window-width" ...); a
//                 bare number counts in dip
//   alignment     "window-alignment", a keypad code (negative: on the parent)
//   corners       "window-corners", a keyword list of its table
// The frame, switches and alignment are read from the attribute or, when
// the root has none, from a style variable of the same name.
#pragma once

#include "engine/html/style/html_length.h"
#include "engine/tool/tl_tvalue.h"

namespace html {

struct window_attributes {
  tool::int_v frame_type;
  tool::int_v resizable;  // optional booleans: undefined, 0 or 1
  tool::int_v minimizable;
  tool::int_v maximizable;
  tool::int_v blur_behind;
  length_v width;
  length_v height;
  tool::int_v alignment;
  tool::int_v corners;
  length_v min_width, min_height;
  length_v max_width, max_height;
};

}  // namespace html
