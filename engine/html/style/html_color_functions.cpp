/*
 * Turns function calls found in style values into plain values: colour calls become colours, while
 * "color" and "length" calls look up a style variable. eval_color_function picks a handler by name
 * and flattens the arguments first, except for morph, which reads its named parameters from the
 * call itself. Colour arithmetic works on gool::argb, going through HSL or HSV and back where a
 * modifier needs it. No state is kept here between calls: variables, the current colour and the
 * property being set come from the element_context. A call that cannot be evaluated gives
 * undefined or the call itself, depending on the function.
 */
#include "engine/html/style/html_color_functions.h"

#include <cmath>

#include "engine/gool/gool_names.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_css_vars.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_value_readers.h"

namespace html {

namespace {

using tool::value;

// The name of a variable reference's string: without a leading "--".
tool::string variable_name(const value& v) {
  // Keeps the string alive while the slice below points into its characters. "--accent" gives
  // "accent"; a name without the two dashes is used whole.
  const tool::ustring text = v.get_string();
  tool::slice<char16_t> s = text.chars();
  if (s.length >= 2 && s[0] == u'-' && s[1] == u'-') s = tool::slice<char16_t>(s.start + 2, s.length - 2);
  return tool::string(s);
}

// A variable of the context's element, as the variable functions ask for
// it (without the style being computed).
bool lookup_variable(element_context& ctx, const tool::string& name, value& out, const style* s) {
  element* e = ctx.get_element();
  return e && e->get_var(ctx, gool::symbol_of(name), out, s);
}

// --- colour arithmetic -------------------------------------------------------------------------
gool::argb color_of(const value& v) {
  gool::color_v c;
  c.from_value(v);
  return c.to_argb();
}

// The colour's hue, saturation and lightness changed by `f`, alpha kept.
template <class F> gool::argb with_hsl(gool::argb c, F&& f) {
  gool::hsl h{gool::rgb(c)};
  f(h);
  // The trip through the model carries only red, green and blue, so alpha has to be put back from
  // the original colour.
  const gool::rgb back(h);
  return gool::argb(back.r, back.g, back.b, c.a);
}

template <class F> gool::argb with_hsv(gool::argb c, F&& f) {
  gool::hsv h = c.to_hsv();
  f(h);
  const gool::rgb back(h);
  return gool::argb(back.r, back.g, back.b, c.a);
}

// A hue in [0, 360): one turn added or taken away, 360 itself as 0.
float normal_hue(float h) {
  // One turn is enough for the rotation in morph_step, which adds an amount strictly between -360
  // and 360 to a hue: 300 + 90 = 390 gives 30, and 20 - 50 = -30 gives 330.
  if (h < 0)
    h += 360;
  else if (h > 360)
    h -= 360;
  // Also catches a tiny negative hue that float rounding turns into exactly 360 once the turn is
  // added, and anything still out of range after one turn.
  if (h >= 360 || h < 0) h = 0;
  return h;
}

// The arguments of a colour function: one space-separated list gives its
// items; one slash pair gives the items of its first item, then its
// second; otherwise the parameters in order, names ignored.
tool::array<value> arguments_of(const tool::function_value* f) {
  tool::array<value> args;
  if (f->params.size() == 1 && f->params.value(0).is_array()) {
    const value& p = f->params.value(0);
    const tool::array_value* a = p.get_array();
    if (p.units() == 1) {
      for (const value& item : a->elements) args.push(item);
      return args;
    }
    // For "120 50% 50% / 0.5" the first item is the list of three and the second is the alpha, so
    // the caller sees four arguments, just as with the comma form.
    if (p.units() == 3) {
      if (a->elements.size() >= 1 && a->elements[0].is_array())
        for (const value& item : a->elements[0].get_array()->elements) args.push(item);
      if (a->elements.size() >= 2) args.push(a->elements[1]);
      return args;
    }
  }
  for (int i = 0; i < f->params.size(); ++i) args.push(f->params.value(i));
  return args;
}

value rgb_function(const value& call, const tool::array<value>& args) {
  // Too few arguments or an unreadable channel hand back the call itself, where the hsl, hsv and
  // tint handlers answer undefined.
  if (args.size() < 3) return call;
  uint8_t r, g, b, a = 255;
  if (!channel_byte(args[0], r) || !channel_byte(args[1], g) || !channel_byte(args[2], b)) return call;
  if (args.size() == 4 && !alpha_byte(args[3], a)) return call;
  return argb_to_value(gool::argb(r, g, b, a));
}

// hsl() and hsv(): the three model coordinates and an optional alpha.
template <class Model> value model_function(const tool::array<value>& args) {
  if (args.size() != 3 && args.size() != 4) return value();
  // The hue is clamped here, not wrapped as in normal_hue: 400 degrees becomes 360 and then 0, and
  // -30 becomes 0.
  float hue = tool::limit(value_to_degrees(args[0], 0), 0.0f, 360.0f);
  if (hue == 360) hue = 0;
  const float s = tool::limit(value_to_ratio(args[1], 0), 0.0f, 1.0f);
  const float third = tool::limit(value_to_ratio(args[2], 0), 0.0f, 1.0f);
  uint8_t a = 255;
  if (args.size() == 4 && !alpha_byte(args[3], a)) return value();
  gool::rgb c;
  if constexpr (std::is_same_v<Model, gool::hsl>) {
    c = gool::rgb(gool::hsl(hue, s, third));
  } else {
    gool::hsv m(0, 0, 0);
    m.h = hue, m.s = s, m.v = third;
    c = gool::rgb(m);
  }
  return argb_to_value(gool::argb(c.r, c.g, c.b, a));
}

value tint_function(element_context& ctx, const tool::array<value>& args) {
  if (args.size() < 2) return value();
  const value base = resolve_vars(ctx, args[0]);
  if (!base.is_color()) return value();
  // The second argument moves lightness and the optional third moves saturation; both are held to
  // -1..1, which keeps the shifted values within 0..1.
  const float x = tool::limit(value_to_ratio(args[1], 1.0f), -1.0f, 1.0f);
  const float y = args.size() > 2 ? tool::limit(value_to_ratio(args[2], 0), -1.0f, 1.0f) : 0.0f;
  // Moves v by a share of the room left in that direction: 0.4 shifted by 0.5 gives 0.4 + 0.6 *
  // 0.5 = 0.7, and shifted by -0.5 gives 0.2.
  auto shift = [](float v, float amount) {
    return amount < 0 ? v * (1 + amount) : amount > 0 ? v + (1 - v) * amount : v;
  };
  gool::argb c = with_hsl(color_of(base), [&](gool::hsl& h) {
    h.s = shift(h.s, y);
    h.l = shift(h.l, x);
  });
  // with_hsl kept the base colour's alpha; a tint drops it, so the result is opaque even for a
  // translucent base.
  c.a = 255;
  return argb_to_value(c);
}

// One "morph" modifier applied to c; false for a key outside the table.
bool morph_step(element_context& ctx, const tool::function_value* f, const tool::ustring& key, const value& amount,
                gool::argb& c) {
  // The relative modifiers add the unlimited ratio and clamp the sum; those that set a coordinate
  // or blend use the limited unit.
  const float ratio = value_to_ratio(amount, 1.0f);
  const float unit = tool::limit(ratio, 0.0f, 1.0f);
  auto is = [&key](const char16_t* k) { return key == k; };
  auto hue_amount = [&] {
    // An angle is converted from radians; any other amount counts as a share of a turn, so 0.25 is
    // 90 degrees. The fmod below keeps the sign, so a negative rotation stays negative until
    // normal_hue.
    const double h = amount.is_angle() ? amount._d() * 360 / 6.2831855 : double(ratio) * 360;
    return float(std::fmod(h, 360.0));
  };
  if (is(u"hue") || is(u"rotate")) {
    const float h = hue_amount();
    const bool add = is(u"rotate");
    c = with_hsl(c, [&](gool::hsl& m) { m.h = normal_hue(add ? m.h + h : h); });
  } else if (is(u"lightness")) {
    c = with_hsl(c, [&](gool::hsl& m) { m.l = unit; });
  } else if (is(u"lighten")) {
    c = with_hsl(c, [&](gool::hsl& m) { m.l = tool::limit(m.l + ratio, 0.0f, 1.0f); });
  } else if (is(u"darken")) {
    c = with_hsl(c, [&](gool::hsl& m) { m.l = tool::limit(m.l - ratio, 0.0f, 1.0f); });
  } else if (is(u"saturation")) {
    c = with_hsl(c, [&](gool::hsl& m) { m.s = unit; });
  } else if (is(u"saturate")) {
    c = with_hsl(c, [&](gool::hsl& m) { m.s = tool::limit(m.s + ratio, 0.0f, 1.0f); });
  } else if (is(u"desaturate")) {
    c = with_hsl(c, [&](gool::hsl& m) { m.s = tool::limit(m.s - ratio, 0.0f, 1.0f); });
  } else if (is(u"value")) {
    c = with_hsv(c, [&](gool::hsv& m) { m.v = unit; });
  } else if (is(u"opacity") || is(u"opacify")) {
    // The fraction is cut off: 0.5 gives 127. "opacity" sets alpha to that amount, while "opacify"
    // adds it, so an alpha of 200 ends at 255.
    const int d = tool::limit(tool::truncate_to_int32(double(ratio) * 255), -255, 255);
    // Alpha stays a byte: a negative amount makes the colour transparent.
    c.a = uint8_t(tool::limit(is(u"opacity") ? d : int(c.a) + d, 0, 255));
  } else if (is(u"mix")) {
    // The colour to mix with is taken from the second parameter, wherever the "mix" key itself
    // stands, hence the minimum of three parameters.
    if (f->params.size() < 3 || !f->params.value(1).is_color()) return false;
    const gool::argb m = color_of(resolve_vars(ctx, f->params.value(1)));
    c = gool::morph(c, m, unit);
  } else if (is(u"grayscale")) {
    const uint8_t g = uint8_t(c.luminance());
    c = gool::morph(c, gool::argb(g, g, g, c.a), unit);
  } else if (is(u"sepia")) {
    const double r = c.r, g = c.g, b = c.b;
    // The weights can add up to more than 1, so the limit must come before the cast to a byte:
    // white gives 344, 306 and 238, held to 255, 255 and 238.
    auto ch = [](double x) { return uint8_t(tool::limit(x, 0.0, 255.0)); };
    const gool::argb target(ch(0.393 * r + 0.769 * g + 0.189 * b), ch(0.349 * r + 0.686 * g + 0.168 * b),
                            ch(0.272 * r + 0.534 * g + 0.131 * b), c.a);
    c = gool::morph(c, target, unit);
  } else {
    return false;
  }
  return true;
}

value morph_function(element_context& ctx, const tool::function_value* f) {
  if (f->params.size() < 2) return value();
  const value base = resolve_vars(ctx, f->params.value(0));
  if (!base.is_color()) return value();
  gool::argb c = color_of(base);
  // Modifiers apply in the order written, each to the result of the one before, so reordering them
  // can change the colour.
  for (int i = 1; i < f->params.size(); ++i) {
    const tool::ustring key = f->params.key(i).to_string();
    const value& amount = f->params.value(i);
    // An entry with an empty key is skipped, not refused, which lets the colour for "mix" stand
    // unnamed in second place. An unknown key, by contrast, makes the whole call undefined.
    if (key.is_empty() || amount.is_undefined()) continue;
    if (!morph_step(ctx, f, key, amount, c)) return value();
  }
  return argb_to_value(c);
}

// The variable functions "color" and "length": (name [, default]).
value variable_function(element_context& ctx, const tool::array<value>& args) {
  if (!args.size() || !args[0].is_string()) return value();
  value found;
  // The variable's value is returned as found, with no check that it is a colour or a length; the
  // default is likewise passed on as written.
  if (lookup_variable(ctx, variable_name(args[0]), found, nullptr)) return found;
  return args.size() > 1 ? args[1] : value();
}

// The properties whose currentcolor waits for the element's finished colour.
bool follows_finished_color(int property) {
  // A property not listed here takes the colour the style holds at the moment of evaluation, so
  // adding or removing an entry changes when its currentcolor is settled.
  switch (property) {
    case CSS_BORDER:
    case CSS_BORDER_LEFT:
    case CSS_BORDER_TOP:
    case CSS_BORDER_RIGHT:
    case CSS_BORDER_BOTTOM:
    case CSS_BORDER_COLOR:
    case CSS_BORDER_LEFT_COLOR:
    case CSS_BORDER_TOP_COLOR:
    case CSS_BORDER_RIGHT_COLOR:
    case CSS_BORDER_BOTTOM_COLOR:
    case CSS_OUTLINE:
    case CSS_OUTLINE_COLOR: return true;
    default: return false;
  }
}

}  // namespace

tool::value eval_color_function(element_context& ctx, const tool::value& call) {
  if (!call.is_function()) return call;
  const tool::function_value* f = call.get_function();
  if (!TOOL_ASSERT(f)) return call;  // vf
  const tool::slice<char16_t> name = f->name.chars();
  auto is = [&name](const char16_t* n) { return name == tool::make_slice(n); };
  // Must come before arguments_of, which drops the parameter names that morph uses as its modifier
  // keys.
  if (is(u"morph")) return morph_function(ctx, f);
  const tool::array<value> args = arguments_of(f);
  if (is(u"rgb") || is(u"rgba")) return rgb_function(call, args);
  if (is(u"color")) return variable_function(ctx, args);
  if (is(u"currentcolor")) {
    const style* s = ctx.get_style();
    if (!s) return call;
    // A border or outline colour is the element's colour once its style is
    // complete, which a later declaration may still set: the record keeps
    // the current-colour marker, settled when the style inherits
    // (style::settle_current_colors).
    if (follows_finished_color(ctx.property)) {
      gool::color_v current;
      current.set(1, gool::SYS_CURRENTCOLOR);
      return color_to_value(current);
    }
    return color_to_value(s->color);
  }
  if (is(u"hsl")) return model_function<gool::hsl>(args);
  if (is(u"hsv")) return model_function<gool::hsv>(args);
  if (is(u"tint")) return tint_function(ctx, args);
  return value();
}

// Functions other than "length" come back unchanged, unlike in eval_color_function, where an
// unknown name gives undefined. Parameters are taken one by one, without unpacking lists.
tool::value eval_length_function(element_context& ctx, const tool::value& v) {
  if (!v.is_function()) return v;
  const tool::function_value* f = v.get_function();
  if (!f) {
    TOOL_REPORT("vf");
    return v;
  }
  if (!(f->name == u"length")) return v;
  tool::array<value> args;
  for (int i = 0; i < f->params.size(); ++i) args.push(f->params.value(i));
  return variable_function(ctx, args);
}

length_v eval_size_value(element_context& ctx, const tool::value& v) {
  const tool::function_value* f = v.is_function() ? v.get_function() : nullptr;
  // The variable is looked up only for a call with a single string parameter; every other value,
  // including a "length" call with a default, goes to from_value as it is.
  const bool call = f && f->name == u"length" && f->params.size() == 1 && f->params.value(0).is_string();
  length_v l;
  l.from_value(call ? eval_length_function(ctx, v) : v, 0);
  return l;
}

}  // namespace html
