// Color: construction, channels, the HSV and HSL models, text, morphing.
#include "engine/xdomjs/values/xcolor.h"

#include <cmath>

#include "engine/gool/gool_color_text.h"
#include "engine/xdomjs/values/xvalue_class.h"

namespace dvjs {

namespace {

// A colour argument or receiver: converted by color_from_value.
struct color_arg {
  gool::argb c;
};

// A float argument that may be absent: present only when it is a number.
struct optional_float {
  bool present = false;
  float v = 0;
};

// The colour's number is kept in the object's opaque pointer itself, so nothing is allocated and
// no_finalizer has nothing to release. A null slot is therefore the colour with number 0 and
// doesn't mean that a colour is missing.
void* slot_of(gool::argb c) { return reinterpret_cast<void*>(uintptr_t(c.to_color())); }

// A channel from a number in 0..1: the low 8 bits of the integer part of
// x * 255 in single precision.
uint8_t channel(float x) { return low_byte(double(x * 255.0f)); }

// --- statics ---------------------------------------------------------------------------------------

optional_float alpha_arg(JSContext* ctx, int argc, JSValueConst* argv) {
  optional_float a;
  // An alpha of another type, such as the text "0.5", isn't converted and counts as absent.
  if (argc > 3 && JS_IsNumber(argv[3])) {
    a.present = true;
    a.v = from_js<float>(ctx, argv[3]);
  }
  return a;
}

// The three leading numbers of the number-based statics, converted last to
// first.
void three_floats(JSContext* ctx, int argc, JSValueConst* argv, float (&n)[3]) {
  // A missing number is 0, so rgb(1) is pure red.
  for (int i = 2; i >= 0; --i) n[i] = i < argc ? from_js<float>(ctx, argv[i]) : 0.0f;
}

JSValue float_array(JSContext* ctx, float a, float b, float c, float d) {
  const float items[4] = {a, b, c, d};
  return to_js<tool::slice<float>>(ctx, tool::slice<float>(items, 4));
}

// QuickJS calls these functions from C code, which a C++ exception must not cross, so an om::error
// thrown by a conversion is raised as a script exception here.
template <JSValue (*Fn)(JSContext*, int, JSValueConst*)>
JSValue js_static(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  try {
    return Fn(ctx, argc, argv);
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

// channel cuts off the fraction, while the constructor rounds: 0.5 is 127.5 and gives 127 here but
// 128 with "new Color". Values above 1 wrap: 1.1 is about 280.5, and 280 keeps its low 8 bits, 24.
JSValue make_rgb(JSContext* ctx, int argc, JSValueConst* argv) {
  const optional_float alpha = alpha_arg(ctx, argc, argv);
  float n[3];
  three_floats(ctx, argc, argv, n);
  return new_color_object(
      ctx, gool::argb(channel(n[0]), channel(n[1]), channel(n[2]), alpha.present ? channel(alpha.v) : 255));
}

JSValue make_RGB(JSContext* ctx, int argc, JSValueConst* argv) {
  // the alpha is absent when missing, undefined or null, when it does not
  // convert, or when it is -1; -2 is fully transparent
  uint8_t a = 255;
  if (argc > 3 && !JS_IsUndefined(argv[3]) && !JS_IsNull(argv[3])) {
    int32_t n = 0;
    // The exception has to be taken and freed, or it would stay pending while the call goes on and
    // returns a colour.
    if (JS_ToInt32(ctx, &n, argv[3]) < 0)
      JS_FreeValue(ctx, JS_GetException(ctx));
    else if (n == -2)
      a = 0;
    else if (n != -1)
      a = uint8_t(n);
  }
  int n[3];
  // Channels are cut to 8 bits, not limited to 0..255: 300 becomes 44, and -1 becomes 255.
  for (int i = 2; i >= 0; --i) n[i] = i < argc ? from_js<int>(ctx, argv[i]) : 0;
  return new_color_object(ctx, gool::argb(uint8_t(n[0]), uint8_t(n[1]), uint8_t(n[2]), a));
}

JSValue make_hsv(JSContext* ctx, int argc, JSValueConst* argv) {
  const optional_float alpha = alpha_arg(ctx, argc, argv);
  float n[3];
  three_floats(ctx, argc, argv, n);
  const gool::rgb c(gool::hsv(n[0], n[1], n[2]));
  return new_color_object(ctx, gool::argb(c.r, c.g, c.b, channel(alpha.present ? alpha.v : 1.0f)));
}

JSValue make_hsl(JSContext* ctx, int argc, JSValueConst* argv) {
  const optional_float alpha = alpha_arg(ctx, argc, argv);
  float n[3];
  three_floats(ctx, argc, argv, n);
  // The model is defined for hues in [0, 360): other hues are taken modulo
  // a full turn, and a hue that is no number is 0.
  float hue = std::isfinite(n[0]) ? std::fmod(n[0], 360.0f) : 0.0f;
  // fmod keeps the sign of its first argument: 750 gives 30, but -30 stays -30 and needs the extra
  // turn to reach 330.
  if (hue < 0) hue += 360.0f;
  // Adding 360 to a tiny negative hue such as -0.000001 rounds to exactly 360 in single precision,
  // which is outside the model's range.
  if (!(hue < 360.0f)) hue = 0;
  const gool::rgb c(gool::hsl(hue, n[1], n[2]));
  return new_color_object(ctx, gool::argb(c.r, c.g, c.b, alpha.present ? channel(alpha.v) : 255));
}

// Gives an array of four numbers, not a Color. Nothing is cut to bytes here, and the alpha goes
// through unchanged, or is 1 when absent.
JSValue hsv2rgb(JSContext* ctx, int argc, JSValueConst* argv) {
  const optional_float alpha = alpha_arg(ctx, argc, argv);
  float n[3];
  three_floats(ctx, argc, argv, n);
  gool::hsv model(0, 0, 0);
  model.h = n[0];
  model.s = n[1];
  model.v = n[2];
  float r, g, b;
  model.to_rgb(r, g, b);
  return float_array(ctx, r, g, b, alpha.present ? alpha.v : 1.0f);
}

// The reverse of hsv2rgb, with the same rule for the alpha in the fourth place.
JSValue rgb2hsv(JSContext* ctx, int argc, JSValueConst* argv) {
  const optional_float alpha = alpha_arg(ctx, argc, argv);
  float n[3];
  three_floats(ctx, argc, argv, n);
  const gool::hsv model = gool::hsv::from_floats(n[0], n[1], n[2]);
  return float_array(ctx, model.h, model.s, model.v, alpha.present ? alpha.v : 1.0f);
}

JSValue morph(JSContext* ctx, int argc, JSValueConst* argv) {
  // Arguments are converted last to first, so t is converted before the colours are looked at. A
  // missing t is 0, and a missing colour is a default gool::argb.
  const double t = argc > 2 ? from_js<double>(ctx, argv[2]) : 0.0;
  const gool::argb b = argc > 1 ? color_from_value(ctx, argv[1]) : gool::argb();
  const gool::argb a = argc > 0 ? color_from_value(ctx, argv[0]) : gool::argb();
  // limited to [0, 1]; NaN passes and morphs to the first colour's channels
  const double r = std::isnan(t) ? t : tool::limit(t, 0.0, 1.0);
  return new_color_object(ctx, gool::morph(a, b, r));
}

// --- members ---------------------------------------------------------------------------------------

double get_r(xcontext&, color_arg c) { return c.c.r / 255.0; }
// The lower-case getters scale a channel to 0..1, and the upper-case ones give the byte itself: 51
// reads as 0.2 and as 51.
double get_g(xcontext&, color_arg c) { return c.c.g / 255.0; }
double get_b(xcontext&, color_arg c) { return c.c.b / 255.0; }
double get_a(xcontext&, color_arg c) { return c.c.a / 255.0; }
int get_R(xcontext&, color_arg c) { return c.c.r; }
int get_G(xcontext&, color_arg c) { return c.c.g; }
int get_B(xcontext&, color_arg c) { return c.c.b; }
int get_A(xcontext&, color_arg c) { return c.c.a; }
JSValue get_hsv(xcontext& x, color_arg c) {
  const gool::hsv m = c.c.to_hsv();
  return float_array(x, m.h, m.s, m.v, float(c.c.a) / 255.0f);
}
JSValue get_hsl(xcontext& x, color_arg c) {
  const gool::hsl m(c.c);
  return float_array(x, m.h, m.s, m.l, float(c.c.a) / 255.0f);
}
// The result is signed, so a colour number with its top bit set comes out negative.
// color_from_value casts such a number back to unsigned, so it still names the same colour.
int value_of(xcontext&, color_arg c) { return int32_t(c.c.to_color()); }

tool::string to_string(xcontext&, color_arg self, tool::string format) {
  const gool::argb c = self.c;
  // Without a format the alpha is written just when the colour isn't opaque: 255, 0, 128 gives
  // "#ff0080", and with an alpha of 128 "#ff008080".
  if (format.is_empty()) {
    if (c.a == 255) return tool::string::format("#%02x%02x%02x", c.r, c.g, c.b);
    return tool::string::format("#%02x%02x%02x%02x", c.r, c.g, c.b, c.a);
  }
  if (format == "RGB") return tool::string::format("#%02x%02x%02x", c.r, c.g, c.b);
  if (format == "RGBA") return tool::string::format("#%02x%02x%02x%02x", c.r, c.g, c.b, c.a);
  if (format == "rgb") return tool::string::format("rgb(%d,%d,%d)", c.r, c.g, c.b);
  if (format == "rgba")
    return tool::string::format("rgba(%d,%d,%d,", c.r, c.g, c.b) + format_g(c.a / 255.0, 3) + tool::string(")");
  // Formats are matched with exact case, and an unknown one gives an empty text rather than an
  // error.
  return tool::string();
}

// JSON's text of a colour: the one toString gives without a format (the
// key JSON passes is no format).
tool::string to_json(xcontext& x, color_arg self) { return to_string(x, self, tool::string()); }

// The constructor: none black; one a colour value; three or four numbers
// in 0..1, rounded; any other count leaves the object black.
JSValue js_color_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  JSValue obj = new_value_object(ctx, new_target, class_ids::color);
  if (JS_IsException(obj)) return obj;
  try {
    gool::argb c;
    if (argc == 1) {
      c = color_from_value(ctx, argv[0]);
    } else if (argc == 3 || argc == 4) {
      double n[4] = {0, 0, 0, 1};
      for (int i = 0; i < argc; ++i) n[i] = from_js<double>(ctx, argv[i]);
      // Unlike channel, this works in double precision and adds 0.5 before the fraction is cut, so
      // 0.5 becomes 128. It doesn't limit the input to 0..1.
      auto rounded = [](double x) { return low_byte(x * 255.0 + 0.5); };
      c = gool::argb(rounded(n[0]), rounded(n[1]), rounded(n[2]), argc == 4 ? rounded(n[3]) : 255);
    } else if (argc != 0) {
      return obj;
    }
    JS_SetOpaque(obj, slot_of(c));
    return obj;
  } catch (om::error& e) {
    // The object was made before the arguments were converted, so it has to be freed when a
    // conversion throws.
    JS_FreeValue(ctx, obj);
    return e.raise(ctx);
  }
}

const JSCFunctionListEntry proto_funcs[] = {
    DVJS_VALUE_GETTER("r", js_getter<&get_r>),          DVJS_VALUE_GETTER("g", js_getter<&get_g>),
    DVJS_VALUE_GETTER("b", js_getter<&get_b>),          DVJS_VALUE_GETTER("a", js_getter<&get_a>),
    DVJS_VALUE_GETTER("R", js_getter<&get_R>),          DVJS_VALUE_GETTER("G", js_getter<&get_G>),
    DVJS_VALUE_GETTER("B", js_getter<&get_B>),          DVJS_VALUE_GETTER("A", js_getter<&get_A>),
    DVJS_VALUE_GETTER("hsv", js_getter<&get_hsv>),      DVJS_VALUE_GETTER("hsl", js_getter<&get_hsl>),
    JS_CFUNC_DEF("toString", 1, js_method<&to_string>), JS_CFUNC_DEF("toJSON", 1, js_method<&to_json>),
    JS_CFUNC_DEF("valueOf", 0, js_method<&value_of>),   DVJS_TO_STRING_TAG("Graphics.Color"),
};
const JSCFunctionListEntry static_funcs[] = {
    JS_CFUNC_DEF("rgb", 4, js_static<&make_rgb>),    JS_CFUNC_DEF("RGB", 4, js_static<&make_RGB>),
    JS_CFUNC_DEF("hsv", 4, js_static<&make_hsv>),    JS_CFUNC_DEF("hsl", 4, js_static<&make_hsl>),
    JS_CFUNC_DEF("hsv2rgb", 4, js_static<&hsv2rgb>), JS_CFUNC_DEF("rgb2hsv", 4, js_static<&rgb2hsv>),
    JS_CFUNC_DEF("morph", 3, js_static<&morph>),
};

void no_finalizer(JSRuntime*, JSValue) {}

}  // namespace

template <> color_arg from_js<color_arg>(JSContext* ctx, JSValueConst v) { return color_arg{color_from_value(ctx, v)}; }

// Text is tried first, then a Color object, then a number read as a 32-bit colour number, the form
// valueOf gives. Other values, null and undefined among them, throw.
gool::argb color_from_value(JSContext* ctx, JSValueConst v) {
  if (JS_IsString(v)) {
    const tool::string text = from_js<tool::string>(ctx, v);
    return gool::parse_color(text.chars()).to_argb();
  }
  gool::argb c;
  if (color_of_object(v, c)) return c;
  if (JS_IsNumber(v)) return gool::argb(gool::color(uint32_t(from_js<int>(ctx, v))));
  throw om::type_error("Cannot coerce value to color");
}

bool color_of_object(JSValueConst v, gool::argb& out) {
  // A class id of 0 means that the class isn't registered yet, and then no object can be a Color.
  // out is left untouched whenever the result is false.
  if (!class_ids::color || !JS_IsObject(v)) return false;
  void* slot = nullptr;
  if (JS_GetClassID(v, &slot) != class_ids::color) return false;
  out = gool::argb(gool::color(uint32_t(reinterpret_cast<uintptr_t>(slot))));
  return true;
}

JSValue new_color_object(JSContext* ctx, gool::argb c) {
  // Without a registered class there is nothing to make the object from, so callers get a script
  // null and no exception.
  if (!class_ids::color) return JS_NULL;
  JSValue obj = JS_NewObjectClass(ctx, int(class_ids::color));
  if (!JS_IsException(obj)) JS_SetOpaque(obj, slot_of(c));
  return obj;
}

void init_color_class(JSContext* ctx, JSValueConst parent) {
  static const JSClassDef def = {"Color", no_finalizer, nullptr, nullptr, nullptr};
  class_spec spec{&class_ids::color, &def};
  spec.proto_funcs = proto_funcs;
  spec.proto_count = int(std::size(proto_funcs));
  spec.static_funcs = static_funcs;
  spec.static_count = int(std::size(static_funcs));
  spec.ctor = js_color_constructor;
  spec.ctor_length = 4;
  // This kind lets script call Color with or without "new", unlike Angle.
  spec.ctor_kind = JS_CFUNC_constructor_or_func;
  JSValue ctor = register_class(ctx, spec, parent);
  if (JS_IsException(ctor)) {
    // A failed registration isn't passed on: the exception is cleared, and this function leaves
    // without defining the global.
    JS_FreeValue(ctx, JS_GetException(ctx));
    return;
  }
  hvalue global(JS_GetGlobalObject(ctx));
  // The property takes over the reference to ctor. With JS_PROP_CONFIGURABLE alone it can be
  // deleted or redefined, but plain assignment doesn't change it and enumeration doesn't list it.
  JS_DefinePropertyValueStr(ctx, global, "Color", ctor, JS_PROP_CONFIGURABLE);
}

}  // namespace dvjs
