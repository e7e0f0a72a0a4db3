// Length: construction, factories, members, operators, morphing and the
// pixel measure behind them.
#include "engine/xdomjs/values/xlength.h"

#include <cmath>

#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/values/xvalue_class.h"
#include "engine/xdomjs/xcontext.h"

namespace dvjs {

namespace {

using html::length_v;
using html::unit_type;

// A length argument or receiver: converted by length_from_value.
struct length_arg {
  // A type of its own, so that method receivers and operator operands can be converted by the
  // from_js<length_arg> below. That is why a text or a plain number works wherever a Length does.
  length_v l;
};

// These two kinds store a bare code, not thousandths, so every conversion between payload and
// number has to ask this first. Dividing a code by 1000 would turn it into a different keyword.
bool keyword_like(unit_type u) { return u == unit_type::keyword || u == unit_type::size_step; }

// The number a length holds: thousandths as units, or a keyword's code.
double number_of(const length_v& l) { return keyword_like(l.unit) ? double(l.num()) : l.num() / 1000.0; }

// The common exit of the arithmetic: a NaN or infinite result, or a unit that takes no number,
// leaves the default undefined length instead of a damaged one. Multiplying by NaN therefore gives
// an undefined Length and does not throw.
length_v with_number(double n, unit_type u) {
  length_v r;
  if (u != unit_type::undefined && u != unit_type::expression && std::isfinite(n)) r.set(n, u);
  return r;
}
// A length of a raw payload (thousandths, or a keyword's code).
length_v with_raw(int64_t raw, unit_type u) {
  // The inverse of number_of: a payload of 1500 in em goes on as 1.5, a keyword's code goes on
  // unchanged.
  const double n = keyword_like(u) ? double(raw) : double(raw) / 1000.0;
  return with_number(n, u);
}

// The percentages whose unit text already holds the number. The view percentages (vw, vh, vmin,
// vmax) stay out, as they print as a number followed by a plain suffix.
bool is_percent(unit_type u) { return u == unit_type::pr || u == unit_type::pr_width || u == unit_type::pr_height; }

tool::string number_text(const length_v& l) {
  // Whole numbers print as integers, so they never take an exponent form: 10000 gives "10", while
  // 1500 goes through format_g and gives "1.5".
  if (l.num() % 1000 == 0) return tool::string::format("%d", l.num() / 1000);
  return format_g(l.num() / 1000.0);
}

// The unit text; percentages carry their number once ("50%").
tool::string unit_text(const length_v& l) {
  switch (l.unit) {
    case unit_type::pr: return number_text(l) + tool::string("%");
    case unit_type::pr_width: return tool::string("width(") + number_text(l) + tool::string("%)");
    case unit_type::pr_height: return tool::string("height(") + number_text(l) + tool::string("%)");
    default: return tool::to_utf8(l.units_text());
  }
}

// --- pixels ------------------------------------------------------------------------------------------

float dots_per_inch(html::view* v, bool horizontal) {
  // 96 stands in both for a missing view and for a view that reports no positive resolution, so
  // callers can divide by the result.
  if (!v) return 96.0f;
  const gool::geom::size_t<int> ppi = static_cast<gool::resolution_provider*>(v)->ppi();
  const int d = horizontal ? ppi.x : ppi.y;
  return d > 0 ? float(d) : 96.0f;
}

// The fallback measure, used when the style system's evaluation cannot be asked. Everything
// resolves to device pixels: at 192 dpi css_px is 2, so 10dip gives 20 and 1in gives 192.
float own_pixels(html::view* v, const length_v& l, float reference, bool horizontal) {
  const float n = float(l.num()) / 1000.0f;
  const float dpi = dots_per_inch(v, horizontal);
  const float css_px = dpi / 96.0f;
  // Whether px scales with the resolution is the view's choice: at 192 dpi 10px is 20 device
  // pixels when it does and 10 when it does not. Without a view it scales, by a factor of 1.
  const bool px_in_dips = v ? static_cast<gool::resolution_provider*>(v)->px_in_dips() : true;
  gool::geom::size_t<int> vs(0, 0);
  if (v) vs = v->get_client_size();
  switch (l.unit) {
    case unit_type::px: return px_in_dips ? n * css_px : n;
    case unit_type::dip: return n * css_px;
    case unit_type::ppx: return n;
    case unit_type::in: return n * dpi;
    case unit_type::cm: return n * dpi / 2.54f;
    case unit_type::mm: return n * dpi / 25.4f;
    case unit_type::pt: return n * dpi / 72.0f;
    case unit_type::pc: return n * dpi / 6.0f;
    case unit_type::em:
    case unit_type::rem: return n * 16.0f * css_px;
    case unit_type::ex:
    case unit_type::ch: return n * 8.0f * css_px;
    // All three percentages use the one reference passed in, so the caller picks the box side they
    // refer to.
    case unit_type::pr:
    case unit_type::pr_width:
    case unit_type::pr_height: return n * reference / 100.0f;
    // View units read the client size and ignore the reference; without a view the size stays 0
    // and so does the result.
    case unit_type::pr_view_width: return n * float(vs.x) / 100.0f;
    case unit_type::pr_view_height: return n * float(vs.y) / 100.0f;
    case unit_type::pr_view_min: return n * float(tool::min(vs.x, vs.y)) / 100.0f;
    case unit_type::pr_view_max: return n * float(tool::max(vs.x, vs.y)) / 100.0f;
    // Keywords, shares, expressions and undefined lengths measure nothing here. Callers that
    // divide by a result have to expect this 0.
    default: return 0;
  }
}

// The script's document element and the reference size of its lengths:
// the document's box, which fills the view.
html::element* document_of(xcontext& c) { return c.get_document(); }
// The client size of the view along one axis, or 0 without a view, which makes percentages measure
// 0 as well.
float document_reference(xcontext& c, bool horizontal) {
  html::view* v = c.get_view();
  if (!v) return 0;
  const gool::geom::size_t<int> s = v->get_client_size();
  return float(horizontal ? s.x : s.y);
}

// P: the vertical pixels of a length for the script's document.
float pixels(xcontext& c, const length_v& l) {
  return length_pixels(c, document_of(c), l, document_reference(c, false), false);
}

// One unit of a length's kind.
length_v unit_of(const length_v& l) { return with_number(1.0, l.unit); }

// --- constructor and factories ------------------------------------------------------------------------

length_v construct(xcontext& c, int argc, JSValueConst* argv) {
  // Exactly two arguments are taken; text such as "10px" becomes a Length through
  // length_from_value, not through this constructor.
  if (argc != 2) throw om::type_error("Length needs two arguments: a number and a unit");
  const tool::ustring unit = c.from_js<tool::ustring>(argv[1]);
  static const char16_t* const names[] = {u"",   u"px", u"dip", u"ppx",  u"pt",   u"em", u"rem",
                                          u"ex", u"ch", u"%",   u"%%",   u"in",   u"cm", u"mm",
                                          u"pc", u"vw", u"vh",  u"vmin", u"vmax", u"*",  u"#"};
  // The unit must be in the list before it is glued to a digit and parsed. Without this check a
  // unit text of "0px" would become "10px" and pass as a valid unit.
  bool known = false;
  for (const char16_t* n : names) known = known || unit == n;
  length_v parsed;
  if (known) {
    const tool::ustring text = tool::ustring(u"1") + unit;
    parsed.parse(text.chars(), 1);
  }
  // One test covers both failures: an unlisted unit was never parsed, and a listed one that the
  // parser did not read also leaves the length undefined.
  if (parsed.is_undefined())
    throw om::type_error(tool::string::format("unknown length unit: %s", tool::to_utf8(unit).c_str()).c_str());
  // The number is converted only after the unit is accepted, so with two bad arguments the unit's
  // error is the one reported.
  const double n = c.from_js<double>(argv[0]);
  length_v r;
  r.set(n, parsed.unit);
  return r;
}

// One instance per unit, bound by name in static_funcs; the unit is fixed at compile time and the
// script passes just the number.
template <unit_type U> length_v factory(xcontext&, double n) { return length_v(n, U); }

// --- members -----------------------------------------------------------------------------------------

tool::string to_string(xcontext&, length_arg a) { return length_text(a.l); }
// For percentages this includes the number, "50%" and not "%", because unit_text writes them as a
// whole.
tool::string units(xcontext&, length_arg a) { return unit_text(a.l); }
// The number without its unit, 1.5 for 1.5em; for a keyword it is the keyword's code.
double quantity(xcontext&, length_arg a) { return number_of(a.l); }
// The measure is in device pixels; where the view scales px, it is divided back to CSS pixels. At
// 192 dpi 10px measures 20, and 20 * 96 / 192 returns 10, so the value agrees with the number
// written.
double value_of(xcontext& c, length_arg a) {
  const float p = pixels(c, a.l);
  html::view* v = c.get_view();
  auto* res = v ? static_cast<gool::resolution_provider*>(v) : nullptr;
  if (res && res->px_in_dips()) return double(p * 96.0f / dots_per_inch(v, false));
  return double(p);
}

// --- operators ---------------------------------------------------------------------------------------

// a + sign * b in a's unit: the numbers add when the units agree;
// otherwise through pixels, divided by the pixels of one unit of a's kind.
// A unit that measures no pixels gives an undefined length.
length_v sum(xcontext& c, const length_v& a, const length_v& b, int sign) {
  // Equal units add as integers, with no rounding through floats and no view needed: 1.5em +
  // 0.25em is 1500 + 250 = 1750, so 1.75em. The operands are widened to 64 bits first so that the
  // addition cannot overflow. Keyword codes and expressions have no meaningful sum and go on to
  // the pixel path.
  if (a.unit == b.unit && !keyword_like(a.unit) && a.unit != unit_type::expression)
    return with_raw(int64_t(a.num()) + sign * int64_t(b.num()), a.unit);
  const float one = pixels(c, unit_of(a));
  // Stops a division by zero, and an infinite or NaN measure, before it reaches the quotient.
  if (!(one != 0) || !std::isfinite(one)) return length_v();
  const float total = pixels(c, a) + float(sign) * pixels(c, b);
  // With the fallback measure at 96 dpi, 1in + 48dip is 96 + 48 = 144 pixels, and 144 / 96 gives
  // 1.5in.
  return with_number(double(total / one), a.unit);
}

length_v op_add(xcontext& c, length_arg a, length_arg b) { return sum(c, a.l, b.l, 1); }
length_v op_sub(xcontext& c, length_arg a, length_arg b) { return sum(c, a.l, b.l, -1); }
length_v op_mul(xcontext&, length_arg a, double x) { return with_number(number_of(a.l) * x, a.l.unit); }
length_v op_div(xcontext&, length_arg a, double x) {
  // Both bounds are exclusive, so 0.0001 itself still divides. NaN passes this test and ends as an
  // undefined length in with_number.
  if (x > -0.0001 && x < 0.0001) throw om::range_error("divisor is too small");
  return with_number(number_of(a.l) / x, a.l.unit);
}
bool op_eq(xcontext& c, length_arg a, length_arg b) {
  // Equal units compare their stored numbers exactly and need no view. Mixed units compare as
  // unrounded float pixels, so lengths that differ by a fraction of a pixel are not equal.
  if (a.l.unit == b.l.unit) return a.l.num() == b.l.num();
  return pixels(c, a.l) == pixels(c, b.l);
}
bool op_lt(xcontext& c, length_arg a, length_arg b) {
  // The same split as in op_eq, so both operators choose the same measure for a given pair.
  if (a.l.unit == b.l.unit) return a.l.num() < b.l.num();
  return pixels(c, a.l) < pixels(c, b.l);
}
length_v op_pos(xcontext&, length_arg a) { return a.l; }
length_v op_neg(xcontext&, length_arg a) { return with_number(-number_of(a.l), a.l.unit); }
// Steps by one of the length's own unit, not by a pixel: 50% becomes 51% and 1.5em becomes 2.5em.
length_v op_inc(xcontext&, length_arg a) { return with_number(number_of(a.l) + 1, a.l.unit); }
length_v op_dec(xcontext&, length_arg a) { return with_number(number_of(a.l) - 1, a.l.unit); }

// morph(a, b, t, element): the two ends brought to one kind (a share or a
// percentage meets 0 of its kind; other mixed units meet as whole device
// pixels), then a + (b - a) * t on the stored numbers.
JSValue js_morph(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  // Registered directly rather than through js_function, because the number of arguments matters
  // here; it therefore catches om::error and raises it as a script exception itself.
  xcontext c(ctx);
  try {
    html::element* e = argc > 3 && !JS_IsUndefined(argv[3]) ? c.from_js<html::element*>(argv[3]) : nullptr;
    if (argc <= 3 || JS_IsUndefined(argv[3])) e = c.get_document();
    double t = argc > 2 ? c.from_js<double>(argv[2]) : 0.0;
    length_v b = argc > 1 ? length_from_value(ctx, argv[1]) : length_v();
    length_v a = argc > 0 ? length_from_value(ctx, argv[0]) : length_v();
    // t outside 0 to 1 is clamped, so morph never goes beyond its ends. NaN skips the clamp, and
    // truncate_or below turns its step into 0, which yields a.
    if (!std::isnan(t)) t = tool::limit(t, 0.0, 1.0);
    if (a.unit != b.unit) {
      // Shares are tested before percentages, so a share against a percentage turns the percentage
      // into a share of 0: from 1fx to 50% runs from 1fx to 0fx.
      if (a.unit == unit_type::sp)
        b = length_v(0.0, unit_type::sp);
      else if (b.unit == unit_type::sp)
        a = length_v(0.0, unit_type::sp);
      else if (a.unit == unit_type::pr)
        b = length_v(0.0, unit_type::pr);
      else if (b.unit == unit_type::pr)
        a = length_v(0.0, unit_type::pr);
      else {
        auto whole = [&](const length_v& l) {
          const float p = length_pixels(c, e, l, 0, true);
          // Rounded before conversion so that truncation does not lose a pixel (9.7 gives 10); a
          // measure that does not fit an int counts as 0.
          return length_v(int(truncate_or(std::round(double(p)), 0)));
        };
        a = whole(a);
        b = whole(b);
      }
    }
    // Works on the payload, in thousandths: 10px to 20px at 0.25 is 10000 + 2500 = 12500, that is
    // 12.5px. The step is cut toward zero, and at t = 1 it is the whole difference, so the result
    // is exactly b.
    const double va = a.num(), vb = b.num();
    const int64_t step = truncate_or((vb - va) * t, 0);
    return to_js<length_v>(ctx, with_raw(int64_t(a.num()) + step, a.unit));
  } catch (om::error& err) {
    return err.raise(ctx);
  }
}

// toString and toJSON share one function, so a Length inside JSON reads the same as its text.
const JSCFunctionListEntry proto_funcs[] = {
    JS_CFUNC_DEF("toString", 0, js_method<&to_string>),  JS_CFUNC_DEF("toJSON", 1, js_method<&to_string>),
    JS_CFUNC_DEF("valueOf", 0, js_method<&value_of>),    DVJS_VALUE_GETTER("units", js_getter<&units>),
    DVJS_VALUE_GETTER("quantity", js_getter<&quantity>), DVJS_TO_STRING_TAG("Length"),
};
// pct and percent are two names for one factory; fx makes a share.
const JSCFunctionListEntry static_funcs[] = {
    JS_CFUNC_DEF("px", 1, js_function<&factory<unit_type::px>>),
    JS_CFUNC_DEF("em", 1, js_function<&factory<unit_type::em>>),
    JS_CFUNC_DEF("ex", 1, js_function<&factory<unit_type::ex>>),
    JS_CFUNC_DEF("pct", 1, js_function<&factory<unit_type::pr>>),
    JS_CFUNC_DEF("percent", 1, js_function<&factory<unit_type::pr>>),
    JS_CFUNC_DEF("fx", 1, js_function<&factory<unit_type::sp>>),
    JS_CFUNC_DEF("in", 1, js_function<&factory<unit_type::in>>),
    JS_CFUNC_DEF("cm", 1, js_function<&factory<unit_type::cm>>),
    JS_CFUNC_DEF("mm", 1, js_function<&factory<unit_type::mm>>),
    JS_CFUNC_DEF("pt", 1, js_function<&factory<unit_type::pt>>),
    JS_CFUNC_DEF("pc", 1, js_function<&factory<unit_type::pc>>),
    JS_CFUNC_DEF("dip", 1, js_function<&factory<unit_type::dip>>),
    JS_CFUNC_DEF("percentOfWidth", 1, js_function<&factory<unit_type::pr_width>>),
    JS_CFUNC_DEF("percentOfHeight", 1, js_function<&factory<unit_type::pr_height>>),
    JS_CFUNC_DEF("vw", 1, js_function<&factory<unit_type::pr_view_width>>),
    JS_CFUNC_DEF("vh", 1, js_function<&factory<unit_type::pr_view_height>>),
    JS_CFUNC_DEF("vmin", 1, js_function<&factory<unit_type::pr_view_min>>),
    JS_CFUNC_DEF("vmax", 1, js_function<&factory<unit_type::pr_view_max>>),
    JS_CFUNC_DEF("rem", 1, js_function<&factory<unit_type::rem>>),
    JS_CFUNC_DEF("ppx", 1, js_function<&factory<unit_type::ppx>>),
    JS_CFUNC_DEF("ch", 1, js_function<&factory<unit_type::ch>>),
    JS_CFUNC_DEF("morph", 4, js_morph),
};
const JSCFunctionListEntry operator_funcs[] = {
    JS_CFUNC_DEF("+", 2, js_function<&op_add>),   JS_CFUNC_DEF("-", 2, js_function<&op_sub>),
    JS_CFUNC_DEF("*", 2, js_function<&op_mul>),   JS_CFUNC_DEF("/", 2, js_function<&op_div>),
    JS_CFUNC_DEF("==", 2, js_function<&op_eq>),   JS_CFUNC_DEF("<", 2, js_function<&op_lt>),
    JS_CFUNC_DEF("pos", 1, js_function<&op_pos>), JS_CFUNC_DEF("neg", 1, js_function<&op_neg>),
    JS_CFUNC_DEF("++", 1, js_function<&op_inc>),  JS_CFUNC_DEF("--", 1, js_function<&op_dec>),
};

}  // namespace

// Lets an operator's either side be a Length, a number or a text; a value of another type throws
// the TypeError of length_from_value.
template <> length_arg from_js<length_arg>(JSContext* ctx, JSValueConst v) {
  return length_arg{length_from_value(ctx, v)};
}
// Boxed under the same class id that length_from_value unboxes, so results of operators and
// factories are accepted again as operands.
template <> JSValue to_js<length_v>(JSContext* ctx, const length_v& v) { return box(ctx, class_ids::length, v); }

// The installed evaluation is asked only when there are both a view and an element. It takes a
// whole reference, so 800.7 is passed as 800, while own_pixels gets the fraction.
float length_pixels(xcontext& c, html::element* e, const length_v& l, float reference, bool horizontal) {
  html::view* v = c.get_view();
  if (v && e) {
    if (html::pixel_evaluator f = html::get_pixel_evaluator())
      return f(v, e, l, truncate_or(double(reference), 0), horizontal);
  }
  return own_pixels(v, l, reference, horizontal);
}

tool::string length_text(const length_v& l) {
  if (l.is_undefined()) return tool::string();
  // Percentages must leave before the last line: there the number would be put in front of a text
  // that already holds it, giving "5050%" for 50%.
  if (is_percent(l.unit)) return unit_text(l);
  if (keyword_like(l.unit) || l.unit == unit_type::expression) return tool::to_utf8(l.to_string());
  return number_text(l) + unit_text(l);
}

// Text is tested first and never throws for its content. A number is narrowed to float on its way
// and means px, unlike a bare number inside a text, which the parser reads by its own rule.
length_v length_from_value(JSContext* ctx, JSValueConst v) {
  if (JS_IsString(v)) {
    const tool::ustring text = from_js<tool::ustring>(ctx, v);
    length_v l;
    l.parse(text.chars(), 1);
    return l;
  }
  if (length_v* l = unbox<length_v>(v, class_ids::length)) return *l;
  if (JS_IsNumber(v)) return length_v(double(from_js<float>(ctx, v)), unit_type::px);
  throw om::type_error("Cannot coerce the value to length");
}

// The definition is static, so its address stays valid after this function returns.
void init_length_class(JSContext* ctx) {
  static const JSClassDef def = {"Length", box_finalizer<length_v>, nullptr, nullptr, nullptr};
  register_value_class(ctx, &class_ids::length, &def, proto_funcs, static_funcs, operator_funcs,
                       &js_value_constructor<length_v, &class_ids::length, &construct>, JS_CFUNC_constructor);
}

}  // namespace dvjs
