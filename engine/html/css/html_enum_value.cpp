// Small value constructors of the style code.
#include "engine/html/css/html_enum_value.h"

namespace html {

const tool::string none_name("none");
const tool::ustring none_uname(u"none");

tool::value length_dip(uint64_t n) { return tool::value::make_length(double(n), tool::value::dip); }
tool::value length_em(uint64_t n) { return tool::value::make_length(double(n), tool::value::em); }
tool::value length_em(double x) { return tool::value::make_length(x, tool::value::em); }
tool::value length_flex(uint64_t n) { return tool::value::make_length(double(n), tool::value::sp); }
tool::value length_percent(uint64_t n) { return tool::value::make_length(double(n), tool::value::pr); }
tool::value length_px(uint64_t n) { return tool::value::make_length(double(n), tool::value::px); }

// Percentages are held in thousandths: 50 is stored as 50000.
tool::value percent_value(int n) {
  // The product is formed unsigned because signed overflow would be undefined. For n = 3000000 the
  // 3000000000 wraps to -1294967296.
  const int32_t thousandths = int32_t(uint32_t(n) * 1000u);  // wraps as the 32-bit word would
  // Widening through int64_t extends the sign, so a negative percentage fills the upper half of
  // the 64-bit word with ones instead of reading as a large positive number.
  return tool::value::make_raw(tool::value::t_length, tool::value::pr, uint64_t(int64_t(thousandths)));
}

length_v keyword_length(int code) {
  length_v l;
  l.set_keyword(code);
  return l;
}

tool::value make_enum_value(int code, const enum_def& table) { return tool::value::make_enum(table, code); }

// The code goes in unscaled, unlike the lengths in thousandths: 11 is stored as 11, not 11000.
tool::value make_keyword_length(int code) {
  return tool::value::make_raw(tool::value::t_length, tool::value::named, uint64_t(int64_t(code)));
}

bool is_bare_object(const tool::value& v) { return v.is_object_proxy() && v.units() == 0; }

tool::value named_function_value(const tool::ustring& name) { return tool::value::make_function(name); }

tool::string inherit_text() {
  // C++ runs this initialisation once, even when several threads make the first call together.
  static const tool::string text("inherit");
  return text;
}

bool set_scroll_manner(tool::value& dst, const tool::value& v) {
  // A null alone is not enough: one with auto_units is no marker here and is refused below, since
  // it is no function call either.
  const bool marker = v.is_null() && (v.units() == none_units || v.units() == inherit_units);
  if (!marker && !v.is_function_call(tool::make_slice(u"scroll-manner"))) return false;
  dst = v;
  return true;
}

}  // namespace html
