// The number-unit hook and its unit tables.
#include "engine/xdomjs/values/xunit_literal.h"

#include <cmath>
#include <cstring>

#include "engine/tool/tl_value.h"
#include "engine/xdomjs/values/xangle.h"
#include "engine/xdomjs/values/xduration.h"
#include "engine/xdomjs/values/xlength.h"

namespace dvjs {

namespace {

struct length_unit {
  const char* suffix;
  html::unit_type unit;
};

// In matching order: a longer unit sharing a prefix with a shorter one
// comes first where both exist ("pct" before "pc").
const length_unit length_units[] = {
    {"px", html::unit_type::px},
    {"ppx", html::unit_type::ppx},
    {"dip", html::unit_type::dip},
    {"pt", html::unit_type::pt},
    {"em", html::unit_type::em},
    {"ch", html::unit_type::ch},
    {"rem", html::unit_type::rem},
    {"ex", html::unit_type::ex},
    {"in", html::unit_type::in},
    {"cm", html::unit_type::cm},
    {"mm", html::unit_type::mm},
    {"pct", html::unit_type::pr},
    {"pc", html::unit_type::pc},
    {"vw", html::unit_type::pr_view_width},
    {"vh", html::unit_type::pr_view_height},
    {"vmin", html::unit_type::pr_view_min},
    {"vmax", html::unit_type::pr_view_max},
    {"fx", html::unit_type::sp},
    {"fr", html::unit_type::sp},
};

// Whether the text begins with the word; stops at the first difference, so
// a zero terminator in the text ends the comparison.
bool starts_with(tool::slice<char> text, const char* word) {
  size_t i = 0;
  for (; word[i]; ++i)
    if (i >= text.length || text.start[i] != word[i]) return false;
  return true;
}

uint32_t whole_ms(double x) {
  const double t = std::trunc(x);
  if (!(t > 0) || t > 2147483647.0) return 0;
  return uint32_t(t);
}

}  // namespace

int parse_length_unit(tool::slice<char> text, html::unit_type& unit) {
  for (const length_unit& u : length_units)
    if (starts_with(text, u.suffix)) {
      unit = u.unit;
      return int(strlen(u.suffix));
    }
  return 0;
}

duration_value literal_duration_ms(double ms) { return duration_value{whole_ms(ms), tool::value::unit_ms}; }
duration_value literal_duration_s(double s) { return duration_value{whole_ms(s * 1000.0), tool::value::unit_s}; }

int number_unit_hook(JSContext* ctx, double number, const char** position, JSValue* out) {
  const char* p = *position;
  // At most five characters, fewer when the text ends first.
  size_t n = 0;
  while (n < 5 && p[n]) ++n;
  const tool::slice<char> text(p, uint32_t(n));
  html::unit_type unit = html::unit_type::undefined;
  if (const int used = parse_length_unit(text, unit)) {
    *out = to_js<html::length_v>(ctx, html::length_v(number, unit));
    *position = p + used;
    return 1;
  }
  struct other_unit {
    const char* suffix;
    bool duration;
    uint32_t unit;
  };
  static const other_unit others[] = {
      {"ms", true, tool::value::unit_ms},      {"s", true, tool::value::unit_s},
      {"rad", false, tool::value::unit_rad},   {"deg", false, tool::value::unit_deg},
      {"turn", false, tool::value::unit_turn}, {"grad", false, tool::value::unit_grad},
  };
  for (const other_unit& u : others) {
    if (!starts_with(text, u.suffix)) continue;
    if (u.duration)
      *out = to_js<duration_value>(
          ctx, u.unit == tool::value::unit_ms ? literal_duration_ms(number) : literal_duration_s(number));
    else
      *out = to_js<angle_value>(ctx, make_angle(float(number), u.unit));
    *position = p + strlen(u.suffix);
    return 1;
  }
  return 0;
}

}  // namespace dvjs
