/*
 * Turns the items of a declaration into a singly linked chain of bitmap filters hung on an image
 * layer. parse_image_transformation walks the items and hands all but the tilde marker to
 * parse_image_filter, which picks a builder by the function's name. The builders share the small
 * readers above them, which turn an argument into a colour or a clamped number. A null filter
 * means refusal at every level: a builder returns it after writing a diagnostic, and the walk
 * answers it by dropping the whole chain.
 */
#include "engine/html/style/html_image_filter_values.h"

#include "engine/html/base/html_debug.h"
#include "engine/html/css/html_css_values.h"
#include "engine/html/style/html_style_record.h"

namespace html {

namespace {

// A colour argument: names and colour text first become values.
bool color_argument(const tool::value& arg, gool::argb& out) {
  tool::value v = arg;
  if (arg.is_string()) {
    const tool::ustring text = arg.get_string();
    value_from_name(v, text.chars());
  }
  gool::color_v c;
  // On failure the caller's colour is left untouched, which lets hsv_setting go on and try the
  // same argument as a number.
  if (!parse_color_value(c, v)) return false;
  out = c.to_argb();
  return true;
}

float clamped(const tool::value& v, double low, double high) {
  const double n = v.get_double(0);
  // A NaN fails every ordered comparison and would slip through both bounds, so it is caught first
  // and becomes the low one. With bounds 0 and 4, 5 gives 4 and -1 gives 0.
  return float(n != n ? low : n < low ? low : n > high ? high : n);
}

void report(const char* fmt, const tool::value& arg) {
  // The format must hold exactly one %S; the local string keeps the text alive until the print
  // returns.
  const tool::ustring text = arg.to_string();
  debug_printf(DEBUG_STYLES, 2, fmt, text.c_str());
}

gool::image_filter* color_schema(const tool::function_value& f) {
  const int n = f.params.size();
  // The word is tested before the colour reading, which would otherwise get it as a colour name.
  if (n == 1 && f.params.value(0).is_string() && f.params.value(0).get_string() == u"system") {
    // From the darkest to the lightest of the desktop's 3D shades.
    static const uint32_t codes[5] = {0xFF000015u, 0xFF000010u, 0xFF00000Fu, 0xFF000016u, 0xFF000014u};
    gool::argb c[5];
    for (int i = 0; i < 5; ++i) c[i] = gool::argb(gool::system_color_code(codes[i]));
    return new gool::image_filter_color_schema_5(c);
  }
  if (n == 1 || n == 5) {
    gool::argb c[5];
    // All the colours are read before a filter is allocated, so a bad one leaves nothing to free.
    for (int i = 0; i < n; ++i)
      if (!color_argument(f.params.value(i), c[i])) {
        debug_printf(DEBUG_STYLES, 2, "image-transformation, color-schema() function: bad color value\n");
        return nullptr;
      }
    if (n == 1) return new gool::image_filter_color_schema_1(c[0]);
    return new gool::image_filter_color_schema_5(c);
  }
  debug_printf(DEBUG_STYLES, 2,
               "image-transformation, color-schema() function: wrong number of arguments - either 1 or 5\n");
  return nullptr;
}

// The one argument of a function that takes one, or null with the count
// reported.
const tool::value* single_argument(const tool::function_value& f, const char* name) {
  // The pointer leads into the function's own parameters and holds only as long as they do.
  if (f.params.size() == 1) return &f.params.value(0);
  debug_printf(DEBUG_STYLES, 2, "image-transformation, %s() function: wrong number of arguments - 1\n", name);
  return nullptr;
}

bool is_number(const tool::value& a) { return a.is_int() || a.is_float() || a.type() == tool::value::t_int64; }

// contrast(), brightness() and gamma(): one setting, the others neutral.
gool::image_filter* one_setting(const tool::function_value& f,
                                float gool::image_filter_contrast_brightness_gamma::*field, const char* name) {
  const tool::value* a = single_argument(f, name);
  if (!a) return nullptr;
  auto* out = new gool::image_filter_contrast_brightness_gamma;
  out->*field = clamped(*a, 0, 1);
  return out;
}

// hue() and saturation(): a colour's own, or a number as it is.
template <class F> gool::image_filter* hsv_setting(const tool::function_value& f, const char* name,
                                                   float gool::hsv::*part, const char* bad_value) {
  const tool::value* a = single_argument(f, name);
  if (!a) return nullptr;
  gool::argb c;
  // Colour comes first, so a value that reads as a colour gives its own hue or saturation and
  // never reaches the number test.
  if (color_argument(*a, c)) return new F(c.to_hsv().*part);
  if (is_number(*a)) return new F(float(a->get_double(0)));
  // Angles count in radians here: pi / 2 becomes 90. The member pointer tells hue from saturation,
  // so an angle given to saturation is refused.
  if (part == &gool::hsv::h && a->is_angle()) return new F(float(a->get_double(0) * 180.0 / 3.14159265358979323846));
  report(bad_value, *a);
  return nullptr;
}

}  // namespace

gool::image_filter* parse_image_filter(const tool::value& v) {
  // "none" has to be a real filter, since null would make the caller clear the chain.
  if (is_none_value(v)) return new gool::image_filter_none;
  if (!v.is_function()) return nullptr;
  const tool::function_value& f = *v.get_function();
  const tool::ustring& name = f.name;
  const int n = f.params.size();
  using cbg = gool::image_filter_contrast_brightness_gamma;
  if (name == u"color-schema") return color_schema(f);
  if (name == u"contrast-brightness-gamma") {
    if (n != 3) {
      debug_printf(DEBUG_STYLES, 2,
                   "image-transformation, contrast-brightness-gamma() function: wrong number of arguments - 3\n");
      return nullptr;
    }
    return new cbg(clamped(f.params.value(0), 0, 1), clamped(f.params.value(1), 0, 1),
                   clamped(f.params.value(2), 0, 4));
  }
  if (name == u"contrast") return one_setting(f, &cbg::contrast, "contrast");
  if (name == u"brightness") return one_setting(f, &cbg::brightness, "brightness");
  if (name == u"gamma") return one_setting(f, &cbg::gamma, "gamma");
  if (name == u"colorize") {
    const tool::value* a = single_argument(f, "colorize");
    if (!a) return nullptr;
    gool::argb c;
    if (color_argument(*a, c)) return new gool::image_filter_colorize(c);
    report("image-transformation, colorize() function: bad color value: %S\n", *a);
    return nullptr;
  }
  // Degrees; an angle is read in degrees too.
  if (name == u"hue")
    return hsv_setting<gool::image_filter_hue>(f, "hue", &gool::hsv::h,
                                               "image-transformation, hue() function: bad hue value: %S\n");
  if (name == u"saturation")
    return hsv_setting<gool::image_filter_saturation>(
        f, "saturation", &gool::hsv::s, "image-transformation, saturation() function: bad color value: %S\n");
  if (name == u"opacity") {
    const tool::value* a = single_argument(f, "opacity");
    if (!a) return nullptr;
    // The type decides the scale: 1.0 stays 1, while the integer 1 becomes 1 / 255, about 0.004,
    // and 128 about 0.5.
    if (a->is_float()) return new gool::image_filter_opacity(float(a->get_double(0)));
    if (a->is_int()) return new gool::image_filter_opacity(float(a->get_double(0) / 255.0));
    debug_printf(DEBUG_STYLES, 2, "image-transformation, opacity() function: bad opacity value\n");
    return nullptr;
  }
  if (name == u"flip-x") return new gool::image_filter_flip_x;
  if (name == u"flip-y") return new gool::image_filter_flip_y;
  debug_printf(DEBUG_STYLES, 2, "image-transformation, function '%S' is not supported\n", name.c_str());
  return nullptr;
}

void parse_image_transformation(image_layer& layer, style&, tool::slice<tool::value> items) {
  image_transformation& t = layer.transformation;
  // The tail of the new chain, null until the first filter is made. For the items a, ~, b the
  // layer's filter becomes a, the flag 1, and a's next b.
  gool::image_filter* last = nullptr;
  for (const tool::value& v : items) {
    if (v.is_string() && v.get_string() == u"~") {
      t.word = 1;
      continue;
    }
    gool::image_filter* f = parse_image_filter(v);
    if (!f) {
      // Filters linked earlier in this walk go too, so a declaration applies whole or leaves no
      // filter.
      t.filter = nullptr;
      t.word = 0;
      return;
    }
    // A new chain replaces the old one at its first filter.
    if (!last)
      t.filter = f;
    else
      last->next = f;
    last = f;
  }
}

}  // namespace html
