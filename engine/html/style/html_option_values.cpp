#include "engine/html/style/html_option_values.h"

#include "engine/html/css/html_css_keywords.h"
#include "engine/html/css/html_css_values.h"
#include "engine/html/css/html_enum_value.h"
#include "engine/html/style/html_length.h"
#include "engine/html/style/html_transitions.h"
#include "engine/tool/tl_ustring.h"

namespace html {

namespace {

bool is_identifier(const tool::value& v) { return v.is_string() && v.units() == 0xFFFF; }

struct word_code {
  const char16_t* word;
  int code;
};

// The code of a string item's text in the table; false for an item that is
// no string or a text the table lacks.
bool word_in(const tool::value& v, tool::slice<word_code> table, int& code) {
  if (!v.is_string()) return false;
  const tool::ustring text = v.get_string();
  if (!text.length()) return false;
  for (const word_code& w : table)
    if (text == w.word) {
      code = w.code;
      return true;
    }
  return false;
}

bool set_placement(tool::int_v& field, const tool::value& v) {
  enum_v<kw::placement> code;
  if (!v.is_string() || !code.set(v)) return false;
  field = code;
  return true;
}

}  // namespace

bool parse_page_break(tool::int_v& field, const tool::value& v) {
  length_v l;
  if (l.from_value(v, 2) && l.unit == unit_type::pr) {
    field = tool::limit(int(l.value / 1000), 0, 100);
    return true;
  }
  static const word_code words[] = {{u"auto", -1}, {u"always", 0}, {u"avoid", 100}};
  int code = 0;
  if (is_auto_value(v))
    code = -1;
  else if (!word_in(v, tool::slice<word_code>(words, 3), code))
    return false;
  field = code;
  return true;
}

bool parse_overflow(tool::int_v& keyword, tool::value& manner, tool::slice<tool::value> items) {
  if (!items.length) return false;
  enum_v<kw::overflow> code(keyword._v);
  if (!code.set(items[0])) return false;
  keyword = code;
  if (items.length < 2) return true;
  const tool::value& m = items[1];
  if (!is_none_value(m) && !is_inherit_value(m) && !m.is_function_call(tool::make_slice(u"scroll-manner")))
    return false;
  manner = m;
  return true;
}

bool parse_popup_position(tool::int_v& first, tool::int_v& second, tool::slice<tool::value> items) {
  if (items.length == 1) {
    const tool::value& v = items[0];
    if (is_none_value(v)) {
      first = 0;
      second = 0;
      return true;
    }
    if (is_inherit_value(v)) {
      first = tool::int_v(tool::int_v::inherit_value());
      second = tool::int_v(tool::int_v::inherit_value());
      return true;
    }
    return set_placement(second, v);
  }
  if (items.length == 2) return set_placement(first, items[0]) && set_placement(second, items[1]);
  return false;
}

bool parse_draggable(tool::int_v& field, const tool::value& v) {
  static const word_code words[] = {{u"copy-move", 3}, {u"only-copy", 1}, {u"only-move", 2}};
  int code = 0;
  if (v.is_string()) {
    if (!word_in(v, tool::slice<word_code>(words, 3), code)) return false;
    field = code;
    return true;
  }
  if (is_none_value(v)) {
    field = 0;
    return true;
  }
  if (is_inherit_value(v)) {
    field = tool::int_v(tool::int_v::inherit_value());
    return true;
  }
  return false;
}

bool parse_drop(tool::int_v& field, const tool::value& v) {
  static const word_code words[] = {{u"insert", 0}, {u"recycle", 1}, {u"append", 2}, {u"prepend", 3}, {u"replace", 4}};
  int code = 0;
  if (v.is_string()) {
    if (!word_in(v, tool::slice<word_code>(words, 5), code)) return false;
    field = code;
    return true;
  }
  if (is_inherit_value(v)) {
    field = tool::int_v(tool::int_v::inherit_value());
    return true;
  }
  return false;
}

bool parse_float(tool::value& field, const tool::value& v) {
  if (is_none_value(v)) {
    field = tool::value(0);
    return true;
  }
  if (!is_identifier(v)) {
    field = v;
    return true;
  }
  const tool::ustring text = v.get_string();
  if (text == u"left")
    field = tool::value(1);
  else if (text == u"right")
    field = tool::value(2);
  else
    return false;
  return true;
}

word_v parse_iteration_count(const tool::value& v) {
  if (v.is_string() && v.get_string() == u"infinite") return word_v(infinite_count());
  if (v.is_int()) return word_v(v.get_int());
  return word_v();
}

optional_v parse_duration_ms(const tool::value& v) {
  if (v.type() != tool::value::t_duration) return optional_v();
  const uint32_t ms = milliseconds_of(v.get_double());
  return optional_v(int(ms > uint32_t(INT32_MAX) ? uint32_t(INT32_MAX) : ms));
}

}  // namespace html
