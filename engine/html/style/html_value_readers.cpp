#include "engine/html/style/html_value_readers.h"

#include <cmath>

#include "engine/html/css/html_css_keywords.h"
#include "engine/html/style/html_length.h"

namespace html {

namespace {

bool is_percent(const tool::value& v) {
  return v.type() == tool::value::t_length && v.units() == uint32_t(unit_type::pr);
}

// A percentage length's number of percent.
double percent_of(const tool::value& v) { return double(v._i()) / 1000.0; }

// A channel from a product: truncated toward zero, then kept in 0..255.
uint8_t clamp_channel(double x) {
  if (!(x > 0)) return 0;
  if (x >= 255) return 255;
  return uint8_t(x);
}

bool read_channel(const tool::value& v, uint8_t& out, bool integer_is_fraction) {
  switch (v.type()) {
    case tool::value::t_int:
      out = integer_is_fraction ? clamp_channel(double(v._i()) * 255) : clamp_channel(double(v._i()));
      return true;
    case tool::value::t_float: out = clamp_channel(v._d() * 255); return true;
    case tool::value::t_length:
      if (!is_percent(v)) return false;
      out = clamp_channel(percent_of(v) / 100 * 255);
      return true;
    default: return false;
  }
}

}  // namespace

// --- flow keywords ------------------------------------------------------------------------
// The one "flow" table, shared with the CSS reader's keyword tables.
const enum_def& flow_keywords() { return enum_def_of<kw::flow>(); }

bool flow_keyword(tool::slice<char16_t> text, tool::int_v& out) { return flow_keywords().parse(out, text); }

// --- keywords -------------------------------------------------------------------------------
tool::ustring string_text(const tool::value& v) { return v.is_string() ? v.get_string() : tool::ustring(); }

bool is_word(const tool::value& v, const char16_t* word) {
  return v.is_string() && v.get_string().chars() == tool::make_slice(word);
}

// --- numbers, angles and ratios --------------------------------------------------------------
bool angle_from_value(float& out, const tool::value& v) {
  if (v.is_angle())
    out = float(v._d());
  else if (v.is_number())
    out = float(v.get_double() * 0.0174533);
  else
    out = 0;
  return true;
}

float value_to_degrees(const tool::value& v, float def) {
  if (v.is_angle()) return float(v._d()) * 57.2958f;
  if (v.is_number()) return float(v.get_double());
  return def;
}

float value_to_ratio(const tool::value& v, float def) {
  if (is_percent(v)) return float(percent_of(v) / 100);
  if (v.is_float()) return float(v._d());
  return def;
}

float value_to_float(const tool::value& v, float def) { return float(v.get_double(def)); }

double value_to_double(const tool::value& v) { return v.get_double(0); }

double number_of(const tool::value& v) {
  // A colour has no number (and asking a colour value for one is a fault).
  return v.type() == tool::value::t_color ? 0.0 : v.get_double(0);
}

// --- stored scalars ------------------------------------------------------------------------
tool::t_value<int, 255, -1, -2> byte_from_value(const tool::value& v) {
  tool::t_value<int, 255, -1, -2> out;
  if (v.is_null() && v.units() == tool::value::null_inherit) {
    out = -2;
    return out;
  }
  double n;
  if (v.is_number())
    n = v.get_double(0);
  else if (v.is_string())
    n = tool::value::string_to_double(v.get_string().c_str());
  else
    return out;
  out = clamp_channel(n * 255.0);
  return out;
}

tool::float_v float_from_value(const tool::value& v) {
  if (v.is_undefined() || v.is_null()) return tool::float_v();
  return float(number_of(v));
}

// --- colour channels ----------------------------------------------------------------------
bool channel_byte(const tool::value& v, uint8_t& out) { return read_channel(v, out, false); }

bool alpha_byte(const tool::value& v, uint8_t& out) { return read_channel(v, out, true); }

// --- colours ------------------------------------------------------------------------------
tool::value color_to_value(gool::color_v c) {
  if (c.is_undefined()) return tool::value();
  return tool::value::make_color(c.word());
}

tool::value argb_to_value(gool::argb c) { return tool::value::make_color(c.to_color()); }

tool::value argb_to_value(gool::rgb c) { return tool::value::make_color(c.to_color()); }

bool is_visible_color(gool::color_v c) { return c.is_defined() && !c.is_transparent(); }

tool::string value_to_utf8(const tool::value& v) {
  return v.is_string() ? tool::string(v.get_string()) : tool::string();
}

// --- presentational attributes ----------------------------------------------------------------
namespace {
// The signed decimal integer at the front of the text, 0 without a digit;
// `rest` is what follows it.
int leading_int(tool::slice<char16_t> text, tool::slice<char16_t>& rest) {
  rest = text;
  int n = 0;
  if (!tool::parse_int(rest, n, 10)) n = 0;
  return n;
}
}  // namespace

tool::marker_v read_int_attribute(tool::slice<char16_t> text) {
  tool::marker_v out;
  if (!text.length) return out;
  tool::slice<char16_t> rest;
  const int n = leading_int(text, rest);
  if (!rest.length) out = n;
  return out;
}

tool::marker_max_v read_size_attribute(tool::slice<char16_t> text) {
  tool::marker_max_v out;
  if (!text.length) return out;
  tool::slice<char16_t> rest;
  const int n = leading_int(text, rest);
  // Negated in unsigned arithmetic: the reader wraps, so n may be INT_MIN.
  out = rest.length && rest[0] == u'%' ? int(0u - unsigned(n)) : n;
  return out;
}

}  // namespace html
