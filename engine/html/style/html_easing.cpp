/*
 * Turns a style value into an easing record and evaluates that record at a point in time. Parsing
 * looks a string up in a name table built on first use, or reads four numbers from a
 * "cubic-bezier" call; what it can't read becomes the null record, which plays as plain linear
 * progress. The curves share one signature, so a record needs just a function pointer, the Bezier
 * control values and a reversed flag. Evaluation runs the curve from 0 to 1 over a duration of 1.
 * A separate helper at the end matches keywords against a caller's table without regard to case.
 */
#include "engine/html/style/html_easing.h"

#include <cmath>

#include "engine/html/css/html_css_values.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_ustring.h"

namespace html {

namespace ease {
namespace {

constexpr float pi = 3.1415927f;
constexpr float half_pi = 1.5707964f;
constexpr float two_pi = 6.2831855f;

// The transcendental steps in double precision, rounded back to float.
float fpow2(float e) { return float(std::pow(2.0, double(e))); }
float fsqrt(float x) { return float(std::sqrt(double(x))); }
float fsin(float x) { return float(std::sin(double(x))); }
float fcos(float x) { return float(std::cos(double(x))); }

// The curves share these arguments: t is the elapsed time, b the start value, k the total change
// (not the end value) and d the duration. The end value is therefore b + k. The two jump functions
// ignore t and d; the others divide by d, so it must not be 0.
float jump_to_end(const ease_params&, float, float b, float k, float) { return b + k; }
// The same formula under its own address, so that "inherit" is known.
float jump_inherit(const ease_params&, float, float b, float k, float) { return k + b; }
float linear(const ease_params&, float t, float b, float k, float d) { return k * (t / d) + b; }

float quad_in(const ease_params&, float t, float b, float k, float d) {
  const float u = t / d;
  return k * u * u + b;
}
float quad_out(const ease_params&, float t, float b, float k, float d) {
  const float u = t / d;
  // The parabola u * (2 - u) with the sign moved onto k: 0 at u = 0, k at u = 1, where its slope
  // is 0.
  return -k * u * (u - 2) + b;
}
// The in-out curves rescale time so that v runs from 0 to 2 and each half covers k / 2. Both
// branches must give b + k / 2 at v = 1, or the motion jumps midway. With b = 0, k = 1, d = 1 and
// t = 0.75, v is 1.5, w is 0.5 and the result is 0.875.
float quad_in_out(const ease_params&, float t, float b, float k, float d) {
  const float v = t / (d / 2);
  if (v < 1) return k / 2 * v * v + b;
  const float w = v - 1;
  return -k / 2 * ((w - 2) * w - 1) + b;
}

float cubic_in(const ease_params&, float t, float b, float k, float d) {
  const float u = t / d;
  return k * u * u * u + b;
}
float cubic_out(const ease_params&, float t, float b, float k, float d) {
  // w runs from -1 to 0, so the odd power climbs from -1 to 0 and adding 1 gives 0 to 1. At half
  // time w is -0.5 and the result is 0.875 of k.
  const float w = t / d - 1;
  return k * (w * w * w + 1) + b;
}
float cubic_in_out(const ease_params&, float t, float b, float k, float d) {
  const float v = t / (d / 2);
  if (v < 1) return k / 2 * v * v * v + b;
  const float w = v - 2;
  return k / 2 * (w * w * w + 2) + b;
}

float quart_in(const ease_params&, float t, float b, float k, float d) {
  const float u = t / d;
  return k * u * u * u * u + b;
}
float quart_out(const ease_params&, float t, float b, float k, float d) {
  const float w = t / d - 1;
  // An even power loses the sign of w and falls from 1 to 0, hence the negated k and the - 1,
  // where the cubic and quint versions add 1.
  return -k * (w * w * w * w - 1) + b;
}
float quart_in_out(const ease_params&, float t, float b, float k, float d) {
  const float v = t / (d / 2);
  if (v < 1) return k / 2 * v * v * v * v + b;
  const float w = v - 2;
  return -k / 2 * (w * w * w * w - 2) + b;
}

float quint_in(const ease_params&, float t, float b, float k, float d) {
  const float u = t / d;
  return k * u * u * u * u * u + b;
}
float quint_out(const ease_params&, float t, float b, float k, float d) {
  const float w = t / d - 1;
  return k * (w * w * w * w * w + 1) + b;
}
float quint_in_out(const ease_params&, float t, float b, float k, float d) {
  const float v = t / (d / 2);
  if (v < 1) return k / 2 * v * v * v * v * v + b;
  const float w = v - 2;
  return k / 2 * (w * w * w * w * w + 2) + b;
}

float sine_in(const ease_params&, float t, float b, float k, float d) { return -k * fcos(t / d * half_pi) + k + b; }
float sine_out(const ease_params&, float t, float b, float k, float d) { return k * fsin(t / d * half_pi) + b; }
float sine_in_out(const ease_params&, float t, float b, float k, float d) {
  return -k / 2 * (fcos(pi * t / d) - 1) + b;
}

float expo_in(const ease_params&, float t, float b, float k, float d) {
  // The exponential never reaches 0: at t = 0 it would give k / 1024, a small visible step. The
  // exact tests in the expo curves pin the ends to b and b + k.
  if (t == 0) return b;
  return k * fpow2(10 * (t / d - 1)) + b;
}
float expo_out(const ease_params&, float t, float b, float k, float d) {
  if (t == d) return b + k;
  return k * (1 - fpow2(-10 * t / d)) + b;
}
float expo_in_out(const ease_params&, float t, float b, float k, float d) {
  if (t == 0) return b;
  if (t == d) return b + k;
  const float v = t / (d / 2);
  if (v < 1) return k / 2 * fpow2(10 * (v - 1)) + b;
  return k / 2 * (2 - fpow2(-10 * (v - 1))) + b;
}

float circ_in(const ease_params&, float t, float b, float k, float d) {
  const float u = t / d;
  // The root needs u within -1 to 1; a t past d makes its argument negative and the result NaN.
  // The other two circ curves have the same limit.
  return -k * (fsqrt(1 - u * u) - 1) + b;
}
float circ_out(const ease_params&, float t, float b, float k, float d) {
  const float w = t / d - 1;
  return k * fsqrt(1 - w * w) + b;
}
float circ_in_out(const ease_params&, float t, float b, float k, float d) {
  const float v = t / (d / 2);
  if (v < 1) return -k / 2 * (fsqrt(1 - v * v) - 1) + b;
  const float w = v - 2;
  return k / 2 * (fsqrt(1 - w * w) + 1) + b;
}

// Elastic curves: the amplitude is the change itself, so the phase
// offset is a quarter period.
float elastic_in(const ease_params&, float t, float b, float k, float d) {
  if (t == 0) return b;
  const float u = t / d;
  if (u == 1) return b + k;
  // p is the period of the oscillation and s the quarter period that shifts the sine. At w = 0 the
  // sine is taken at minus a quarter turn, which is -1, so the leading minus makes the curve
  // arrive at b + k.
  const float p = 0.3f * d, s = p / 4;
  const float w = u - 1;
  return -(k * fpow2(10 * w) * fsin((w * d - s) * two_pi / p)) + b;
}
float elastic_out(const ease_params&, float t, float b, float k, float d) {
  if (t == 0) return b;
  const float u = t / d;
  if (u == 1) return b + k;
  const float p = 0.3f * d, s = p / 4;
  return k * fpow2(-10 * u) * fsin((u * d - s) * two_pi / p) + k + b;
}
float elastic_in_out(const ease_params&, float t, float b, float k, float d) {
  if (t == 0) return b;
  const float v = t / (d / 2);
  if (v == 2) return b + k;
  // 0.3 * 1.5 as a float product, a shade above the float nearest 0.45.
  const float p = 0.45000002f * d, s = p / 4;
  const float w = v - 1;
  // Both halves share one sine, growing before v = 1 and decaying after it. At v = 1 the sine is
  // -1 and each formula gives b + k / 2.
  if (v < 1) return -0.5f * k * fpow2(10 * w) * fsin((w * d - s) * two_pi / p) + b;
  return 0.5f * k * fpow2(-10 * w) * fsin((w * d - s) * two_pi / p) + k + b;
}

template <int S> constexpr float overshoot() { return S == 1 ? 1.70158f : S == 2 ? 3.40316f : 5.10474f; }
template <int S> float back_in(const ease_params&, float t, float b, float k, float d) {
  const float s = overshoot<S>(), u = t / d;
  // The bracket is negative while u is below s / (s + 1), so the value first moves away from the
  // target. For S = 1 and u = 0.5 it is 0.25 * (1.35079 - 1.70158), about -0.088 of k. Callers
  // must accept results outside b to b + k.
  return k * u * u * ((s + 1) * u - s) + b;
}
template <int S> float back_out(const ease_params&, float t, float b, float k, float d) {
  const float s = overshoot<S>(), w = t / d - 1;
  return k * (w * w * ((s + 1) * w + s) + 1) + b;
}
template <int S> float back_in_out(const ease_params&, float t, float b, float k, float d) {
  // The larger s makes up for each half covering just half the change. Its size doesn't affect the
  // join: at v = 1 the bracket is (s + 1) - s = 1, giving b + k / 2.
  const float s = overshoot<S>() * 1.525f, v = t / (d / 2);
  if (v < 1) return k / 2 * (v * v * ((s + 1) * v - s)) + b;
  const float w = v - 2;
  return k / 2 * (w * w * ((s + 1) * w + s) + 2) + b;
}

// Four pieces of one parabola, split at 4/11, 8/11 and 10/11 of the time. Each later piece is
// shifted to its own low point, at 0.75, 0.9375 and 0.984375 of k, and they meet at k where they
// join. Changing one constant opens a gap at a join.
float bounce_out(const ease_params&, float t, float b, float k, float d) {
  const float u = t / d;
  if (u < 0.36363637f) return k * 7.5625f * u * u + b;
  if (u < 0.72727275f) {
    const float w = u - 0.54545456f;
    return k * (7.5625f * w * w + 0.75f) + b;
  }
  // Compared in double, so that the threshold isn't rounded to float first.
  if (double(u) < 0.9090909090909091) {
    const float w = u - 0.8181818f;
    return k * (7.5625f * w * w + 0.9375f) + b;
  }
  const float w = u - 0.95454544f;
  return k * (7.5625f * w * w + 0.984375f) + b;
}
float bounce_in(const ease_params& p, float t, float b, float k, float d) {
  // Plays bounce_out backwards in time and value. The start passed on is 0 because b is added
  // once, here; bounce_in_out does the same.
  return k - bounce_out(p, d - t, 0, k, d) + b;
}
float bounce_in_out(const ease_params& p, float t, float b, float k, float d) {
  if (t < d / 2) return bounce_in(p, t * 2, 0, k, d) * 0.5f + b;
  return bounce_out(p, t * 2 - d, 0, k, d) * 0.5f + k * 0.5f + b;
}

// One coordinate of the Bezier at parameter s for control values c1, c2,
// and its slope.
float bezier_at(float s, float c1, float c2) {
  // Polynomial coefficients for end points fixed at 0 and 1. P + Q + R is 1 for any c1 and c2, so
  // s = 1 always lands on the end.
  const float P = 1 - 3 * c2 + 3 * c1, Q = 3 * c2 - 6 * c1, R = 3 * c1;
  return ((P * s + Q) * s + R) * s;
}
float bezier_slope(float s, float c1, float c2) {
  const float P = 1 - 3 * c2 + 3 * c1, Q = 3 * c2 - 6 * c1, R = 3 * c1;
  return 3 * P * s * s + 2 * Q * s + R;
}
float cubic_bezier(const ease_params& p, float t, float b, float k, float d) {
  const float u = t / d;
  // On the diagonal x equals y at every s, so the solving can be skipped.
  if (p.x1 == p.y1 && p.x2 == p.y2) return k * u + b;
  float s = u;
  for (int round = 0; round < 4; ++round) {
    const float slope = bezier_slope(s, p.x1, p.x2);
    // Avoids a division by zero. With x1 = 0 the slope at s = 0 is 0, so t = 0 stops here with s =
    // 0 and correctly yields b.
    if (slope == 0) break;
    s -= (bezier_at(s, p.x1, p.x2) - u) / slope;
  }
  // s was solved on the x values; the progress is the y coordinate at that same s. It may leave 0
  // to 1 when y1 or y2 does.
  return k * bezier_at(s, p.y1, p.y2) + b;
}

struct named_curve {
  const char16_t* name;
  function fn;
};
const named_curve curves[] = {
    {u"none", jump_to_end},
    {u"inherit", jump_inherit},
    {u"linear", linear},
    {u"ease", quad_in_out},
    {u"ease-in", cubic_in},
    {u"ease-in-out", cubic_in_out},
    {u"ease-out", cubic_out},
    {u"quad-in", quad_in},
    {u"quad-out", quad_out},
    {u"quad-in-out", quad_in_out},
    {u"cubic-in", cubic_in},
    {u"cubic-out", cubic_out},
    {u"cubic-in-out", cubic_in_out},
    {u"quart-in", quart_in},
    {u"quart-out", quart_out},
    {u"quart-in-out", quart_in_out},
    {u"quint-in", quint_in},
    {u"quint-out", quint_out},
    {u"quint-in-out", quint_in_out},
    {u"sine-in", sine_in},
    {u"sine-out", sine_out},
    {u"sine-in-out", sine_in_out},
    {u"expo-in", expo_in},
    {u"expo-out", expo_out},
    {u"expo-in-out", expo_in_out},
    {u"circ-in", circ_in},
    {u"circ-out", circ_out},
    {u"circ-in-out", circ_in_out},
    {u"elastic-in", elastic_in},
    {u"elastic-out", elastic_out},
    {u"elastic-in-out", elastic_in_out},
    {u"back-in", back_in<1>},
    {u"x-back-in", back_in<2>},
    {u"xx-back-in", back_in<3>},
    {u"back-out", back_out<1>},
    {u"x-back-out", back_out<2>},
    {u"xx-back-out", back_out<3>},
    {u"back-in-out", back_in_out<1>},
    {u"x-back-in-out", back_in_out<2>},
    {u"xx-back-in-out", back_in_out<3>},
    {u"bounce-in", bounce_in},
    {u"bounce-out", bounce_out},
    {u"bounce-in-out", bounce_in_out},
};

using name_table = tool::hash_table<tool::ustring, function>;

// The table, made and filled once and kept until the process ends.
const name_table& names() {
  // The table is held by pointer and never deleted, so no destructor runs at exit and late lookups
  // still find it.
  static name_table* const table = [] {
    name_table* t = new name_table(32);
    for (const named_curve& c : curves) (*t)[tool::ustring(c.name)] = c.fn;
    return t;
  }();
  return *table;
}

// Leaves out untouched when the value is no number; strings are not converted.
bool number_param(const tool::value& v, float& out) {
  if (!v.is_number()) return false;
  out = float(v.get_double());
  return true;
}

}  // namespace

// Works by address, so jump_inherit and jump_to_end must stay separate functions although they
// compute the same.
bool ease_function::is_inherit() const { return fn == jump_inherit; }

// Replaces a null or inherit record with the curve that "ease" names. A record holding jump_to_end
// passes through, so an explicit jump is kept.
ease_function ease_function::or_default(const ease_function& r) {
  if (r.is_null() || r.is_inherit()) return ease_function(quad_in_out, false);
  return r;
}

ease_function cubic_bezier_function(const ease_params& p) {
  ease_function f(cubic_bezier, false);
  f.parameters = p;
  return f;
}

// Differs from the or_default fallback, which is quad-in-out.
ease_function transition_default() { return ease_function(quad_out, false); }

ease_function parse(const tool::value& v) {
  const name_table& table = names();
  if (is_none_value(v)) return ease_function();
  if (v.is_string()) {
    function fn = nullptr;
    if (!table.find(v.get_string(), fn)) return ease_function();
    return ease_function(fn, false);
  }
  if (!v.is_function_call(tool::make_slice(u"cubic-bezier"))) return ease_function();
  const tool::function_value* f = v.get_function();
  // The count is checked before the parameters are read by index, in the order x1, y1, x2, y2.
  if (f->params.size() != 4) return ease_function();
  ease_params p;
  if (!number_param(f->params.value(0), p.x1) || !number_param(f->params.value(1), p.y1) ||
      !number_param(f->params.value(2), p.x2) || !number_param(f->params.value(3), p.y2))
    return ease_function();
  return cubic_bezier_function(p);
}

float apply(const ease_function& f, float t) {
  if (f.is_null()) return t;
  // Reversal mirrors time and value, turning an "in" curve into its "out" form. For quad_in at t =
  // 0.25 this is 1 - 0.75 * 0.75 = 0.4375, the same as quad_out gives there.
  if (f.reversed) return 1 - f.fn(f.parameters, 1 - t, 0, 1, 1);
  return f.fn(f.parameters, t, 0, 1, 1);
}

}  // namespace ease

bool enum_value_from_keyword(tool::slice<char16_t> text, tool::slice<keyword_entry> table, int inherit_value,
                             int& out) {
  auto equal_nocase = [](tool::slice<char16_t> a, tool::slice<char16_t> b) {
    if (a.length != b.length) return false;
    for (uint32_t i = 0; i < a.length; ++i) {
      char16_t x = a[i], y = b[i];
      // Folds ASCII letters only, independent of locale; other characters must match exactly.
      if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
      if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
      if (x != y) return false;
    }
    return true;
  };
  // Tested before the table, so an entry named "inherit" in the table is never reached. Among
  // duplicate names the first entry wins.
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
