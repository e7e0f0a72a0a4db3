// Small helpers of the document and view headers that need neither the DOM
// nor the view: a style colour as a value, and flag lists of enumerated
// window attributes read from their text.
#pragma once

#include "engine/gool/gool_types.h"
#include "engine/tool/tl_enum_def.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_tvalue.h"
#include "engine/tool/tl_value.h"

namespace html {

// An undefined colour gives the undefined value; any other gives a colour
// value (kind 19) holding the 64-bit colour word.
inline void color_to_value(const gool::color_v& c, tool::value& out) {
  if (c.is_undefined()) out.clear();
  else out = tool::value::make_color(c.word());
}

// The flags a text names, for an attribute such as "window-blurbehind"
// ("dark source-desktop"): starting from an undefined holder, every
// space-separated name of E's definition is merged in (a non-zero value is
// ORed in, a zero value such as "none" resets the holder to 0); words that
// are no name are skipped, so a text without a known name leaves the holder
// undefined.
template <class E> tool::int_v flags_from_text(tool::slice<char16_t> text) {
  tool::int_v holder;
  tool::parse_flags(text, enum_def_of<E>(), holder);
  return holder;
}

} // namespace html
