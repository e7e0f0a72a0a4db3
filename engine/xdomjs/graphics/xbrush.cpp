// Graphics.Brush: the factories, colour stops and kinds.
#include "engine/xdomjs/graphics/xbrush.h"

#include <iterator>

#include "engine/gool/gool_graphics.h"
#include "engine/xdomjs/graphics/xgraphics_members.h"
#include "engine/xdomjs/values/xcolor.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xcontext.h"

namespace dvjs {

// Null for a value of another class, and also while the class id is still 0, before
// init_brush_class has run. The pointer is borrowed from the script object, with no reference
// added.
gool::brush* brush_from_value(JSValueConst v) {
  return class_ids::brush ? static_cast<gool::brush*>(JS_GetOpaque(v, class_ids::brush)) : nullptr;
}

JSValue brush_to_value(JSContext* ctx, gool::brush* b) { return b ? wrap_resource(ctx, class_ids::brush, b) : JS_NULL; }

void apply_brush_fill(gool::brush* b, gool::graphics* gx) {
  // A tile brush may hold no image, as b_tile accepts that; it then fills with transparent colour.
  // The brush itself must not be null.
  if (b->type() == gool::brush::TILE && !static_cast<gool::tile_brush*>(b)->img)
    gx->set_fill_color(gool::argb::transparent());
  else
    b->apply_fill(gx);
}

void apply_brush_stroke(gool::brush* b, gool::graphics* gx) {
  // A tile brush leaves the stroke of the graphics as it was set before.
  if (b->type() != gool::brush::TILE) b->apply_stroke(gx);
}

namespace {

// Turns a factory into a native function. Factories report bad arguments by throwing om::error,
// which must become a script exception here because a C++ exception may not pass through the
// engine's C frames.
template <JSValue (*F)(xcontext&, int, JSValueConst*)>
JSValue js_brush_static(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  // Checked before any argument is converted, since a conversion can run script code.
  if (xcontext::is_closed(ctx)) return xcontext::throw_closed(ctx);
  xcontext c(ctx);
  try {
    return F(c, argc, argv);
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

float number_at(xcontext& c, int argc, JSValueConst* argv, int i) {
  // A missing argument counts as 0, so createLinearGradient(10, 20) runs from (10, 20) to (0, 0).
  // A value that is present goes through the conversion, which may throw.
  return i < argc ? c.from_js<float>(argv[i]) : 0.0f;
}

JSValue made(xcontext& c, gool::brush* b) {
  // Holds the new brush while it is being wrapped, so that it is released here if the wrapping
  // fails.
  tool::handle<gool::brush> hold(b);
  return brush_to_value(c, b);
}

JSValue b_linear(xcontext& c, int argc, JSValueConst* argv) {
  float n[4];
  // Arguments are converted from last to first. Scripts can observe this order through valueOf,
  // and with several bad arguments the last one raises its error.
  for (int i = 3; i >= 0; --i) n[i] = number_at(c, argc, argv, i);
  return made(c, new gool::linear_brush(gool::pointf(n[0], n[1]), gool::pointf(n[2], n[3])));
}

JSValue b_radial(xcontext& c, int argc, JSValueConst* argv) {
  float n[3];
  for (int i = 2; i >= 0; --i) n[i] = number_at(c, argc, argv, i);
  // The one radius serves both axes, so (50, 60, 20) gives a circle of radius 20 around (50, 60).
  return made(c, new gool::radial_brush(gool::pointf(n[0], n[1]), gool::sizef(n[2], n[2]), gool::sizef(0, 0)));
}

JSValue b_solid(xcontext& c, int argc, JSValueConst* argv) {
  const gool::argb col = argc > 0 ? color_from_value(c, argv[0]) : gool::argb();
  return made(c, new gool::solid_brush(col));
}

JSValue b_tile(xcontext& c, int argc, JSValueConst* argv) {
  // An argument that is no image is no error: the brush is made with a null image, the case
  // apply_brush_fill handles.
  gool::image* img =
      argc > 0 && class_ids::image ? static_cast<gool::image*>(JS_GetOpaque(argv[0], class_ids::image)) : nullptr;
  return made(c, new gool::tile_brush(img));
}

JSValue b_type(JSContext* ctx, JSValueConst self) {
  gool::brush* b = brush_from_value(self);
  // The getter sits on the prototype, so it can be read on an object that is no brush.
  if (!b) return JS_ThrowTypeError(ctx, "Brush expected");
  return JS_NewInt32(ctx, b->type());
}

JSValue b_add_stop(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  xcontext c(ctx);
  try {
    // The colour is converted first, then the position, and only then is the receiver checked; a
    // bad colour is therefore reported even when self is no brush.
    const gool::argb col = argc > 1 ? color_from_value(c, argv[1]) : gool::argb();
    const float pos = number_at(c, argc, argv, 0);
    gool::brush* b = brush_from_value(self);
    if (!b) throw om::type_error("Brush expected");
    // Guards the cast below, which is valid for gradient brushes only.
    if (!b->is_gradient()) throw om::type_error("not a gradient brush");
    static_cast<gool::gradient_brush*>(b)->add_stop(tool::float_v(pos), col);
    // Answers the brush again so that calls can be chained.
    return brush_to_value(ctx, b);
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

// Scripts cannot construct a brush: "new" throws the value null, and instances come from the
// create functions below.
JSValue js_brush_constructor(JSContext* ctx, JSValueConst, int, JSValueConst*) { return JS_Throw(ctx, JS_NULL); }

// Configurable only, so scripts can neither assign the constants nor enumerate them.
#define DVJS_BRUSH_CONST(n, v) JS_PROP_INT32_DEF(n, v, JS_PROP_CONFIGURABLE)

const JSCFunctionListEntry brush_proto[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Brush", JS_PROP_CONFIGURABLE),
    DVJS_GETTER("type", b_type),
    JS_CFUNC_DEF("addColorStop", 2, b_add_stop),
};

const JSCFunctionListEntry brush_statics[] = {
    DVJS_BRUSH_CONST("HOLLOW", 0),
    DVJS_BRUSH_CONST("SOLID", 1),
    DVJS_BRUSH_CONST("LINEAR", 2),
    DVJS_BRUSH_CONST("RADIAL", 3),
    DVJS_BRUSH_CONST("TILE", 4),
    DVJS_BRUSH_CONST("EXPAND", 5),
    JS_CFUNC_DEF("createLinearGradient", 4, js_brush_static<&b_linear>),
    JS_CFUNC_DEF("createRadialGradient", 3, js_brush_static<&b_radial>),
    JS_CFUNC_DEF("createSolid", 1, js_brush_static<&b_solid>),
    JS_CFUNC_DEF("createTile", 1, js_brush_static<&b_tile>),
};

}  // namespace

// Unlike the static natives, these two have no guard around them: an om::error from a bad argument
// reaches the C++ caller, which has to turn it into a script exception.
JSValue brush_linear(xcontext& c, int argc, JSValueConst* argv) { return b_linear(c, argc, argv); }
JSValue brush_radial(xcontext& c, int argc, JSValueConst* argv) { return b_radial(c, argc, argv); }

void init_brush_class(JSContext* ctx, JSValueConst parent) {
  static const JSClassDef def = {"Brush", resource_finalizer, nullptr, nullptr, nullptr};
  // The class id is passed by address; brush_from_value and b_tile's counterpart check for images
  // both rely on such an id being nonzero.
  register_graphics_class(ctx, parent, &class_ids::brush, &def, brush_proto, int(std::size(brush_proto)), brush_statics,
                          int(std::size(brush_statics)), js_brush_constructor, "Brush");
}

}  // namespace dvjs
