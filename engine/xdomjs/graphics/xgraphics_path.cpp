// Graphics.Path: construction from path data, building, hit tests, bounds
// and combination.
#include "engine/xdomjs/graphics/xgraphics_path.h"

#include <iterator>

#include "engine/gool/gool_application.h"
#include "engine/gool/gool_graphics.h"
#include "engine/html/markup/html_svg_path_data.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/graphics/xgraphics_members.h"
#include "engine/xdomjs/values/xgeometry.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xcontext.h"

namespace dvjs {

// Answers null until init_path_class has registered the class, since the id is zero before that,
// and also for a value of another class. The pointer is borrowed: no reference is added for the
// caller.
xpath* path_object_of(JSValueConst v) {
  return class_ids::path ? static_cast<xpath*>(JS_GetOpaque(v, class_ids::path)) : nullptr;
}

JSValue path_to_value(JSContext* ctx, xpath* p) { return p ? wrap_resource(ctx, class_ids::path, p) : JS_NULL; }

namespace {

using path_method = JSValue (*)(xcontext& c, xpath* self, int argc, JSValueConst* argv);

// Adapts a path_method to the engine's C function signature. The closed check comes before the
// xcontext is built, and an om::error ends here as a script exception, so methods may throw
// freely.
template <path_method F> JSValue js_path(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  if (xcontext::is_closed(ctx)) return xcontext::throw_closed(ctx);
  xcontext c(ctx);
  try {
    xpath* p = path_object_of(self);
    // arguments convert before the receiver is refused
    JSValue r = F(c, p && p->path ? p : nullptr, argc, argv);
    return r;
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

// Call it only after the arguments are converted, so that a bad argument is reported before a bad
// receiver. js_path has already turned an xpath without a path into null, so the result needs no
// further test.
gool::path* need(xpath* p) {
  if (!p) throw om::type_error("Path expected");
  return p->path;
}

// Result of the building methods, so that calls can be chained. By then need has thrown for a null
// receiver.
JSValue same(xcontext& c, xpath* p) { return path_to_value(c, p); }

JSValue p_move_to(xcontext& c, xpath* self, int argc, JSValueConst* argv) {
  const point_f pt = point_from_args(c, argv, argc);
  need(self)->move_to(pt);
  return same(c, self);
}

JSValue p_line_to(xcontext& c, xpath* self, int argc, JSValueConst* argv) {
  const point_f pt = point_from_args(c, argv, argc);
  need(self)->line_to(pt);
  return same(c, self);
}

point_f nth_point(xcontext& c, int argc, JSValueConst* argv, int i) {
  return i < argc ? point_from_value(c, argv[i]) : point_f();
}
// Passes on everything from i to the end, so a last point may be spread over several arguments, as
// in p_on_stroke.
point_f rest_point(xcontext& c, int argc, JSValueConst* argv, int i) {
  return i < argc ? point_from_args(c, argv + i, argc - i) : point_f();
}

JSValue p_quadratic_to(xcontext& c, xpath* self, int argc, JSValueConst* argv) {
  point_f control, end;
  // Up to two arguments are points, more are plain numbers, with absent ones 0: (10, 20, 30) gives
  // control (10, 20) and end (30, 0). Scripts name the control point first, while the path takes
  // the end first.
  if (argc <= 2) {
    end = rest_point(c, argc, argv, 1);
    control = nth_point(c, argc, argv, 0);
  } else {
    end = number_point(c, argc, argv, 2);
    control = number_point(c, argc, argv, 0);
  }
  need(self)->quadratic_to(end, control);
  return same(c, self);
}

JSValue p_bezier_to(xcontext& c, xpath* self, int argc, JSValueConst* argv) {
  point_f c1, c2, end;
  // The same split as for the quadratic curve, one point later: five numbers 1, 2, 3, 4, 5 give c1
  // (1, 2), c2 (3, 4) and end (5, 0).
  if (argc <= 3) {
    end = rest_point(c, argc, argv, 2);
    c2 = nth_point(c, argc, argv, 1);
    c1 = nth_point(c, argc, argv, 0);
  } else {
    end = number_point(c, argc, argv, 4);
    c2 = number_point(c, argc, argv, 2);
    c1 = number_point(c, argc, argv, 0);
  }
  need(self)->cubic_to(end, c1, c2);
  return same(c, self);
}

JSValue p_arc(xcontext& c, xpath* self, int argc, JSValueConst* argv) {
  // The last argument is read first; a conversion that fails counts as clockwise.
  const bool anticlockwise = argc > 5 && JS_ToBool(c, argv[5]) > 0;
  float n[5];
  for (int i = 4; i >= 0; --i) n[i] = float_arg(c, argc, argv, i);
  // One radius serves both axes. The path wants a sweep, not an end angle: clockwise from 0 to 0,
  // arc_sweep turns the sweep of 0 into a full turn.
  need(self)->arc(point_f(n[0], n[1]), size_f(n[2], n[2]), n[3], arc_sweep(n[3], n[4], anticlockwise));
  return same(c, self);
}

JSValue p_arc_to(xcontext& c, xpath* self, int argc, JSValueConst* argv) {
  float n[5];
  for (int i = 4; i >= 0; --i) n[i] = float_arg(c, argc, argv, i);
  need(self)->tangent_arc_to(point_f(n[0], n[1]), point_f(n[2], n[3]), n[4]);
  return same(c, self);
}

JSValue p_ellipse(xcontext& c, xpath* self, int argc, JSValueConst* argv) {
  const bool anticlockwise = argc > 7 && JS_ToBool(c, argv[7]) > 0;
  float n[7];
  for (int i = 6; i >= 0; --i) n[i] = float_arg(c, argc, argv, i);
  gool::path* p = need(self);
  if (anticlockwise)
    p->arc(point_f(n[0], n[1]), size_f(n[2], n[3]), n[6], n[5] - n[6]);
  else
    p->arc(point_f(n[0], n[1]), size_f(n[2], n[3]), n[5], n[6] - n[5]);
  return same(c, self);
}

JSValue p_rect(xcontext& c, xpath* self, int argc, JSValueConst* argv) {
  const rect_f r = argc ? rect_from_args(c, argv, argc) : rect_f();
  need(self)->add_rect(r);
  return same(c, self);
}

JSValue p_close(xcontext& c, xpath* self, int, JSValueConst*) {
  need(self)->close_figure();
  return same(c, self);
}

JSValue p_inside(xcontext& c, xpath* self, int argc, JSValueConst* argv) {
  const point_f pt = point_from_args(c, argv, argc);
  return JS_NewBool(c, need(self)->is_inside(pt));
}

JSValue p_on_stroke(xcontext& c, xpath* self, int argc, JSValueConst* argv) {
  // Scripts give the width first and the point after it, so the point is converted first.
  const point_f pt = rest_point(c, argc, argv, 1);
  const float width = float_arg(c, argc, argv, 0);
  const gool::tristate_v on = need(self)->is_on_stroke(pt, width);
  // An undefined answer from the path is reported as false.
  return JS_NewBool(c, on.is_defined() && on.val() != 0);
}

JSValue p_bounds(xcontext& c, xpath* self, int, JSValueConst*) {
  const rect_f b = need(self)->bounds();
  // Two corners, not a position and a size: a box from (10, 20) to (40, 60) gives 10, 20, 40, 60.
  const float items[4] = {b.p1.x, b.p1.y, b.p2.x, b.p2.y};
  return to_js<tool::slice<float>>(c, tool::slice<float>(items, 4));
}

// Getters do not run through js_path, so this one tests the receiver and raises the TypeError
// itself.
JSValue p_box(JSContext* ctx, JSValueConst self) {
  xpath* p = path_object_of(self);
  if (!p || !p->path) return JS_ThrowTypeError(ctx, "Path expected");
  return to_js<rect_f>(ctx, p->path->bounds());
}

JSValue p_combine(xcontext& c, xpath* self, int argc, JSValueConst* argv) {
  xpath* other = argc > 1 ? path_object_of(argv[1]) : nullptr;
  const tool::string mode = argc > 0 ? c.from_js<tool::string>(argv[0]) : tool::string();
  // The position in this table is the code handed to combine, "xor" being 2, so reordering the
  // names changes the operations.
  static const char* const modes[4] = {"union", "intersect", "xor", "exclude"};
  int code = -1;
  for (int i = 0; i < 4; ++i)
    if (mode == tool::string(modes[i])) code = i;
  if (code < 0) throw om::type_error("wrong path combining mode");
  gool::path* p = need(self);
  if (!other || !other->path) throw om::type_error("Path expected");
  tool::handle<gool::path> made = p->combine(code, other->path);
  // A combination that yields no path is null for the script, not an exception.
  if (!made) return JS_NULL;
  tool::handle<xpath> holder(new xpath(made));
  return path_to_value(c, holder);
}

JSValue p_get_even_odd(JSContext*, JSValueConst) { return JS_UNDEFINED; }
JSValue p_set_even_odd(JSContext* ctx, JSValueConst self, JSValueConst v) {
  const bool on = JS_ToBool(ctx, v) > 0;
  xpath* p = path_object_of(self);
  if (!p || !p->path) return JS_ThrowTypeError(ctx, "Path expected");
  p->path->set_even_odd(on);
  return JS_UNDEFINED;
}

#define DVJS_PATH_METHOD(n, len, f) JS_CFUNC_DEF(n, len, js_path<&f>)

// The numbers are the functions' length property and do not limit the arguments: quadraticCurveTo
// states 10 but reads at most four numbers.
const JSCFunctionListEntry path_funcs[] = {
    DVJS_PATH_METHOD("moveTo", 1, p_move_to),
    DVJS_PATH_METHOD("lineTo", 1, p_line_to),
    DVJS_PATH_METHOD("quadraticCurveTo", 10, p_quadratic_to),
    DVJS_PATH_METHOD("bezierCurveTo", 10, p_bezier_to),
    DVJS_PATH_METHOD("arc", 6, p_arc),
    DVJS_PATH_METHOD("arcTo", 5, p_arc_to),
    DVJS_PATH_METHOD("ellipse", 8, p_ellipse),
    DVJS_PATH_METHOD("rect", 1, p_rect),
    DVJS_PATH_METHOD("close", 0, p_close),
    DVJS_PATH_METHOD("closePath", 0, p_close),
    DVJS_PATH_METHOD("isPointInside", 1, p_inside),
    DVJS_PATH_METHOD("isPointOnStroke", 2, p_on_stroke),
    DVJS_PATH_METHOD("bounds", 0, p_bounds),
    DVJS_GETTER("box", p_box),
    DVJS_PATH_METHOD("combine", 2, p_combine),
    DVJS_ACCESSOR("fillEvenOdd", p_get_even_odd, p_set_even_odd),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Graphics.Path", JS_PROP_CONFIGURABLE),
};

JSValue js_path_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  JSValue obj = construct_object(ctx, new_target, class_ids::path);
  if (JS_IsException(obj)) return obj;
  xcontext c(ctx);
  try {
    // Paths are created by the view's application, so construction fails in a context without a
    // view.
    html::view* v = c.get_view();
    gool::application* app = v ? v->get_app() : nullptr;
    tool::handle<gool::path> made = app ? app->create_path() : tool::handle<gool::path>();
    if (!made) throw om::type_error("no graphics to make a path");
    // Only a single string is parsed as path data; other arguments are ignored and leave the path
    // empty.
    if (argc == 1 && JS_IsString(argv[0])) {
      const tool::ustring text = c.from_js<tool::ustring>(argv[0]);
      if (!html::svg_parse_path_data(*made, text.chars())) throw om::type_error("wrong path initialization format");
    }
    xpath* holder = new xpath(made);
    // The opaque pointer is raw, so the reference added here is the one the script object holds.
    // Nothing after it can throw, so the catch block only frees an object that has no holder yet.
    holder->add_ref();
    JS_SetOpaque(obj, holder);
    return obj;
  } catch (om::error& e) {
    JS_FreeValue(ctx, obj);
    return e.raise(ctx);
  }
}

}  // namespace

void init_path_class(JSContext* ctx, JSValueConst parent) {
  static const JSClassDef def = {"GraphicsPath", resource_finalizer, nullptr, nullptr, nullptr};
  register_graphics_class(ctx, parent, &class_ids::path, &def, path_funcs, int(std::size(path_funcs)), nullptr, 0,
                          js_path_constructor, "Path");
  // Registration must come first: the constructor is read back from the parent to make Path2D the
  // very same function. JS_SetPropertyStr consumes the value it is given, hence the duplicate
  // beside the reference ctor releases.
  hvalue ctor(JS_GetPropertyStr(ctx, parent, "Path"));
  hvalue global(JS_GetGlobalObject(ctx));
  JS_SetPropertyStr(ctx, global, "Path2D", JS_DupValue(ctx, ctor.value()));
}

}  // namespace dvjs
