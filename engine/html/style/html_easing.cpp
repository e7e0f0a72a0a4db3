#include "engine/html/style/html_easing.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "engine/tool/tl_ustring.h"

namespace html {

namespace {

constexpr float pi = 3.14159265358979f;

enum family {
  F_QUAD,
  F_CUBIC,
  F_QUART,
  F_QUINT,
  F_SINE,
  F_EXPO,
  F_CIRC,
  F_ELASTIC,
  F_BACK,
  F_XBACK,
  F_XXBACK,
  F_BOUNCE
};
enum variant { V_IN, V_OUT, V_IN_OUT };

float bounce_out(float t) {
  if (t < 1 / 2.75f) return 7.5625f * t * t;
  if (t < 2 / 2.75f) {
    t -= 1.5f / 2.75f;
    return 7.5625f * t * t + 0.75f;
  }
  if (t < 2.5f / 2.75f) {
    t -= 2.25f / 2.75f;
    return 7.5625f * t * t + 0.9375f;
  }
  t -= 2.625f / 2.75f;
  return 7.5625f * t * t + 0.984375f;
}

float back_in(float t, float s) { return t * t * ((s + 1) * t - s); }

// The "-in" form of a family.
float family_in(int f, float t) {
  switch (f) {
    case F_QUAD: return t * t;
    case F_CUBIC: return t * t * t;
    case F_QUART: return t * t * t * t;
    case F_QUINT: return t * t * t * t * t;
    case F_SINE: return 1 - std::cos(t * pi / 2);
    case F_EXPO: return t <= 0 ? 0 : std::pow(2.0f, 10 * (t - 1));
    case F_CIRC: return 1 - std::sqrt(std::fmax(0.0f, 1 - t * t));
    case F_ELASTIC: {
      if (t <= 0 || t >= 1) return t;
      const float p = 0.3f, s = p / 4;
      return -std::pow(2.0f, 10 * (t - 1)) * std::sin((t - 1 - s) * 2 * pi / p);
    }
    case F_BACK: return back_in(t, 1.70158f);
    case F_XBACK: return back_in(t, 2.5949095f);
    case F_XXBACK: return back_in(t, 3.4031600f);
    case F_BOUNCE: return 1 - bounce_out(1 - t);
  }
  return t;
}

float family_fn(float t, const float* p) {
  const int f = int(p[0]);
  if (int(p[1]) == V_IN_OUT) return t < 0.5f ? family_in(f, 2 * t) / 2 : 1 - family_in(f, 2 - 2 * t) / 2;
  return family_in(f, t);
}

float linear_fn(float t, const float*) { return t; }

// A cubic Bezier from (0,0) to (1,1) with control points (p0,p1), (p2,p3):
// the curve's y where its x is t.
float bezier_fn(float t, const float* p) {
  auto coord = [](float u, float a, float b) {
    const float v = 1 - u;
    return 3 * v * v * u * a + 3 * v * u * u * b + u * u * u;
  };
  float lo = 0, hi = 1, u = t;
  for (int i = 0; i < 40; ++i) {
    const float x = coord(u, p[0], p[2]);
    if (std::fabs(x - t) < 1e-6f) break;
    if (x < t)
      lo = u;
    else
      hi = u;
    u = (lo + hi) / 2;
  }
  return coord(u, p[1], p[3]);
}

ease::ease_function bezier(float a, float b, float c, float d) {
  ease::ease_function f(&bezier_fn, 0);
  f.params[0] = a;
  f.params[1] = b;
  f.params[2] = c;
  f.params[3] = d;
  return f;
}

bool starts_with(const tool::string& s, const char* prefix, tool::string& rest) {
  const size_t n = strlen(prefix);
  if (size_t(s.length()) < n || strncmp(s.c_str(), prefix, n) != 0) return false;
  rest = tool::string(tool::slice<char>(s.c_str() + n, uint32_t(s.length() - n)));
  return true;
}

}  // namespace

float ease::apply(const ease_function& f, float t) {
  if (!f.fn) return t;
  if (f.kind == reflected) return 1 - f.fn(1 - t, f.params);
  return f.fn(t, f.params);
}

ease::ease_function parse_easing(const tool::value& v) {
  const tool::string name = tool::to_utf8(v.to_string().chars());
  const char* n = name.c_str();
  if (!strcmp(n, "linear")) return ease::ease_function(&linear_fn, 0);
  if (!strcmp(n, "ease")) return bezier(0.25f, 0.1f, 0.25f, 1);
  if (!strcmp(n, "ease-in")) return bezier(0.42f, 0, 1, 1);
  if (!strcmp(n, "ease-out")) return bezier(0, 0, 0.58f, 1);
  if (!strcmp(n, "ease-in-out")) return bezier(0.42f, 0, 0.58f, 1);
  tool::string rest;
  if (starts_with(name, "cubic-bezier(", rest)) {
    float p[4];
    const char* at = rest.c_str();
    const char* end = at + rest.length();
    for (int i = 0; i < 4; ++i) {
      while (at < end && (*at == ' ' || (i && *at == ','))) ++at;
      const auto r = std::from_chars(at, end, p[i]);
      if (r.ec != std::errc() || !std::isfinite(p[i])) return ease::ease_function();
      at = r.ptr;
      while (at < end && *at == ' ') ++at;
      if (i < 3 && (at >= end || *at != ',')) return ease::ease_function();
    }
    if (at >= end || *at != ')') return ease::ease_function();
    return bezier(tool::limit(p[0], 0.0f, 1.0f), p[1], tool::limit(p[2], 0.0f, 1.0f), p[3]);
  }
  static const char* const families[] = {"quad", "cubic",   "quart", "quint",  "sine",    "expo",
                                         "circ", "elastic", "back",  "x-back", "xx-back", "bounce"};
  for (int f = 0; f < 12; ++f) {
    const size_t len = strlen(families[f]);
    if (strncmp(n, families[f], len) != 0) continue;
    const char* tail = n + len;
    int var = -1;
    if (!strcmp(tail, "-in"))
      var = V_IN;
    else if (!strcmp(tail, "-out"))
      var = V_OUT;
    else if (!strcmp(tail, "-in-out"))
      var = V_IN_OUT;
    if (var < 0) continue;
    ease::ease_function e(&family_fn, var == V_OUT ? ease::reflected : 0);
    e.params[0] = float(f);
    e.params[1] = float(var == V_OUT ? V_IN : var);
    return e;
  }
  return ease::ease_function();
}

int parse_effect_name(tool::slice<char16_t> name) {
  static const char16_t* const names[] = {
      u"blend",         u"blend-atop",     u"slide-top",         u"slide-bottom",    u"slide-left",
      u"slide-right",   u"slide-over-top", u"slide-over-bottom", u"slide-over-left", u"slide-over-right",
      u"remove-top",    u"remove-bottom",  u"remove-left",       u"remove-right",    u"scroll-top",
      u"scroll-bottom", u"scroll-left",    u"scroll-right"};
  for (int i = 0; i < 18; ++i)
    if (name == tool::make_slice(names[i])) return i + 1;
  return 0;
}

bool enum_value_from_keyword(tool::slice<char16_t> text, tool::slice<keyword_entry> table, int inherit_value,
                             int& out) {
  auto equal_nocase = [](tool::slice<char16_t> a, tool::slice<char16_t> b) {
    if (a.length != b.length) return false;
    for (uint32_t i = 0; i < a.length; ++i) {
      char16_t x = a[i], y = b[i];
      if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
      if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
      if (x != y) return false;
    }
    return true;
  };
  if (equal_nocase(text, tool::make_slice(u"inherit"))) {
    out = inherit_value;
    return true;
  }
  for (const keyword_entry& k : table)
    if (equal_nocase(text, tool::make_slice(k.name))) {
      out = k.value;
      return true;
    }
  return false;
}

}  // namespace html
