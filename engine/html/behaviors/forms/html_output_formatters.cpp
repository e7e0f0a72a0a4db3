#include "engine/html/behaviors/forms/html_output_formatters.h"

#include <cmath>

#include "engine/html/behaviors/lists/html_ctl_select.h"
#include "engine/html/dom/html_element.h"
#include "engine/tool/tl_datetime.h"
#include "engine/tool/tl_locale.h"
#include "engine/tool/tl_printf.h"

namespace html::behavior {

namespace {

struct kind_name {
  const char16_t* name;
  output_kind kind;
};
constexpr kind_name kind_names[] = {
    {u"text", output_kind::text},       {u"enum", output_kind::enumeration},
    {u"integer", output_kind::integer}, {u"decimal", output_kind::decimal},
    {u"number", output_kind::decimal},  {u"currency", output_kind::currency},
    {u"date", output_kind::date},       {u"date-local", output_kind::date_local},
    {u"time", output_kind::time},       {u"time-local", output_kind::time_local},
};

// Numbers read in 64 bits: a 64-bit integer value is a number like any
// other, though the value's own lenient readings give nothing for it.
double number_of(const tool::value& v) {
  if (v.is_number() && !v.is_int() && !v.is_float()) return double(v.get_int64());
  return v.get_double(0);
}

int64_t integer_of(const tool::value& v) {
  if (v.is_int() || (v.is_number() && !v.is_float())) return v.get_int64();
  const double d = v.get_double(0);
  if (d != d) return 0;
  if (d >= 9223372036854775807.0) return INT64_MAX;
  if (d <= -9223372036854775808.0) return INT64_MIN;
  return int64_t(std::llround(d));
}

bool is_date(const tool::value& v) { return v.type() == tool::value::t_date; }
bool is_duration(const tool::value& v) { return v.type() == tool::value::t_duration; }

tool::value typed(const tool::value& v) { return v.is_string() ? output_value_from_text(v.get_string().chars()) : v; }

tool::ustring no_value(output_format_state& st) {
  st.novalue = tri_state::yes;
  return st.placeholder;
}

// The options of a "format" text, which may carry its enclosing braces.
bool number_options(const tool::ustring& format, tool::number_format& nf) {
  tool::slice<char16_t> body = tool::trim(format.chars());
  if (!body.length) return false;
  if (body.length >= 2 && body[0] == u'{' && body[body.length - 1] == u'}')
    body = tool::slice<char16_t>(body.start + 1, body.length - 2);
  return tool::parse_number_format(body, nf);
}

tool::ustring format_amount(bool currency, const tool::value& val, output_format_state& st) {
  const double d = number_of(val);
  st.novalue = tri_state::no;
  st.negative = d < 0 ? tri_state::yes : tri_state::no;
  const tool::ustring s = tool::print_fixed(d, 6, tool::slice<char16_t>());
  tool::number_format nf;
  const bool with = number_options(st.format, nf);
  return currency ? tool::format_currency(st.lang.chars(), s.chars(), with ? &nf : nullptr)
                  : tool::format_number(st.lang.chars(), s.chars(), with ? &nf : nullptr);
}

tool::ustring format_moment(output_kind kind, element* e, const tool::value& val, output_format_state& st) {
  if (!is_date(val)) return no_value(st);
  tool::date_time dt = val.get_date();
  if (kind == output_kind::date || kind == output_kind::time)
    dt.to_zone(timezone_offset_of(e));
  else
    dt.to_local();
  st.novalue = tri_state::no;
  const bool date = kind == output_kind::date || kind == output_kind::date_local;
  return date ? tool::format_date(st.lang.chars(), dt, st.format.chars())
              : tool::format_time(st.lang.chars(), dt, st.format.chars());
}

}  // namespace

output_kind output_kind_of(tool::slice<char16_t> type) {
  for (const kind_name& k : kind_names)
    if (type == tool::make_slice(k.name)) return k.kind;
  return output_kind::text;
}

tool::value output_value_from_text(tool::slice<char16_t> text) {
  uint32_t parts = 0;
  const tool::date_time dt = tool::date_time::parse_iso(text, parts);
  if (parts & tool::date_time::DT_HAS_DATE) return tool::value::make_date(dt.time(), parts);
  return auto_option_value(text);
}

int64_t timezone_offset_of(element* e) {
  const tool::ustring* zone = e ? e->attributes.value_of(symbol_v(gool::symbol("timezone").id())) : nullptr;
  if (!zone || !zone->length()) return tool::date_time::local_offset();
  return tool::date_time::parse_zone(tool::string(*zone).chars());
}

tool::ustring format_output(output_kind kind, element* e, const tool::value& given, output_format_state& st) {
  if (kind == output_kind::text || kind == output_kind::enumeration) return given.to_string();
  const tool::value val = typed(given);
  switch (kind) {
    case output_kind::integer: {
      if (!val.is_number()) return no_value(st);
      st.novalue = tri_state::no;
      const int64_t n = integer_of(val);
      st.negative = n < 0 ? tri_state::yes : tri_state::no;
      tool::number_text buf;
      return tool::ustring(tool::int64_to_text(buf, n, 10, 0));
    }
    case output_kind::decimal:
      if (!val.is_number() && !is_duration(val) && !val.is_angle()) return no_value(st);
      return format_amount(false, val, st);
    case output_kind::currency:
      if (!val.is_number()) return no_value(st);
      return format_amount(true, val, st);
    default: return format_moment(kind, e, val, st);
  }
}

}  // namespace html::behavior
