/*
 * Reads a length by letting the tool::value number reader parse the trimmed text, then filtering
 * its result by type and unit.
 */
#include "engine/html/html_length.h"

#include "engine/tool/tl_value.h"

namespace html {

length_v length_v::parse(tool::slice<char16_t> text) {
  const tool::value v = tool::parse_number(tool::trim(text), false);
  if (!v.is_length() || v.type() != tool::value::t_length) return length_v();
  switch (v.units()) {
    case tool::value::pr:
    case tool::value::sp:
    case tool::value::named:
    case tool::value::no_unit:
    case tool::value::pr_width:
    case tool::value::pr_height:
      return length_v();  // shares and keywords are no lengths of their own
    default:
      // Number and unit pass on as the reader gave them; nothing is converted to pixels here.
      return length_v(v.get_double(), v.units());
  }
}

} // namespace html
