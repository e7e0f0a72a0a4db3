#include "engine/html/view/html_enum_from_value.h"

namespace html {

tool::int_v enum_from_value(const tool::value& v, const enum_def& def) {
  tool::int_v out;
  if (v.is_string()) {
    const tool::ustring name = v.get_string();
    def.parse(out, name.chars());
  } else if (v.is_enum(def)) {
    out = v.get_enum();
  } else if (v.is_int()) {
    out = v.to_int();
  }
  return out;
}

}  // namespace html
