#include "engine/html/view/html_enum_from_value.h"

namespace html {

namespace {

// The units of the null values that stand for the style keywords "none"
// and "auto" (the inherit one is tool::value::null_inherit).
constexpr uint32_t NULL_NONE = 0xAFEE;
constexpr uint32_t NULL_AUTO = 0xAFEF;

bool is_marker(const tool::value& v, uint32_t units) { return v.is_null() && v.units() == units; }

}  // namespace

bool enum_from_value(tool::int_v& out, const tool::value& v, const enum_def& def) {
  if (v.is_undefined()) return false;
  if (is_marker(v, tool::value::null_inherit)) {
    out = tool::int_v(tool::int_v::inherit_value());
    return true;
  }
  if (is_marker(v, NULL_NONE) && def.parse(out, tool::make_slice(u"none"))) return true;
  if (is_marker(v, NULL_AUTO) && def.parse(out, tool::make_slice(u"auto"))) return true;
  if (v.is_enum(def)) {
    out = v.get_enum();
    return true;
  }
  if (v.is_string()) {
    const tool::ustring name = v.get_string();
    if (def.parse(out, name.chars())) return true;
  }
  if (v.is_int()) {
    out = v.to_int();
    return true;
  }
  return false;
}

bool enum_flags_from_list(tool::int_v& out, tool::slice<char16_t> text, const enum_def& def) {
  return tool::parse_flags(text, def, out);
}

}  // namespace html
