// The drawing context: its settings, the class registration, the
// conversions and the paint-hook call.
#include "engine/xdomjs/graphics/xgraphics.h"

#include <cmath>
#include <iterator>

#include "engine/gool/gool_application.h"
#include "engine/gool/gool_bitmap.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_view.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/graphics/xbrush.h"
#include "engine/xdomjs/graphics/xcanvas.h"
#include "engine/xdomjs/graphics/xgraphics_image.h"
#include "engine/xdomjs/graphics/xgraphics_members.h"
#include "engine/xdomjs/graphics/xgraphics_path.h"
#include "engine/xdomjs/graphics/xgraphics_text.h"
#include "engine/xdomjs/values/xcolor.h"
#include "engine/xdomjs/values/xgeometry.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xjs_handles.h"

namespace dvjs {

// Stays 0 until init_graphics_class runs; graphics_to_js and graphics_of test for that and answer
// null, so neither uses an unregistered class.
JSClassID graphics_class_id = 0;

namespace {

// A style record that inherits every part of the element's current style.
tool::handle<html::style> inherited_style(html::view* v, html::element* e) {
  // The record is unshared, so a change to it does not reach the element's current style. Without
  // a view, an element or a current style it stays as created.
  tool::handle<html::style> s(html::style::create_unshared(nullptr));
  if (v && e)
    if (html::style* cur = e->get_current_style(v)) s->merge(cur, 127);
  return s;
}

}  // namespace

// --- the context -------------------------------------------------------------------------------

xgraphics::xgraphics(html::view* v, html::element* e, gool::graphics* g) : gfx(g), view(v), element(e) {
  if (g) g->current_element = e;
  // A style record marks a context over a graphics given from outside. setup tests for it to tell
  // this kind from a canvas, whose constructor leaves the style null.
  style = inherited_style(v, e);
}

xgraphics::xgraphics(html::element* e) : element(e) {
  if (e) view = e->get_view();
}

xgraphics::~xgraphics() = default;

// Path, style and transform are kept. For a canvas this only forces a new bitmap on the next
// drawing call; a context over a given graphics is finished, as it has no image to make another
// one from.
void xgraphics::detach() {
  gfx = nullptr;
  image = nullptr;
}

tool::handle<gool::image> xgraphics::take_image() {
  // The path goes only together with a graphics, so a path built while no pass was open survives a
  // paint. The image stays a member, which lets the next pass continue on the same pixels.
  if (gfx) {
    path = nullptr;
    gfx = nullptr;
  }
  return image;
}

gool::sizef xgraphics::pixels_per_dip() const {
  html::view* v = view.ptr();
  return v ? v->to_pixels(1.0f, 1.0f) : gool::sizef(1, 1);
}

gool::graphics* xgraphics::get_graphics(xcontext& c) {
  if (gfx) return gfx;
  if (!image || !image->is_bitmap()) return nullptr;
  html::view* v = c.get_view();
  gool::application* app = v ? v->get_app() : nullptr;
  if (!app) return nullptr;
  gfx = app->create_bitmap_graphics(static_cast<gool::bitmap*>(image.ptr()), gool::argb::gray());
  if (html::element* e = element.ptr())
    if (html::view* ev = view.ptr()) e->refresh(ev);
  if (gfx) setup(c, gool::sizef(0, 0));
  return gfx;
}

void xgraphics::setup(xcontext& c, gool::sizef scale) {
  html::view* v = view.ptr();
  if (!v || !gfx) return;
  gool::graphics* g = gfx;
  // An x of 0 alone stands for "no scale given"; y is not looked at.
  const gool::sizef base = scale.x == 0 ? pixels_per_dip() : scale;
  g->set_scale(base.x, base.y);
  html::element* e = element.ptr();
  tool::handle<html::style> applied;
  if (style) {
    // A given graphics arrives with its transform already set, for example the move to `at` made
    // by call_paint_hook, so that transform is recorded and not replaced.
    transform = g->get_transform();
    applied = style;
  } else {
    // A canvas graphics is new in each pass, so the transform kept by the context is put on it
    // again; without this a script's transform would be lost at each paint. The path matrices
    // start again from identity.
    g->set_transform(transform);
    path_transform = path_inverse = gool::affine_mtx();
    path_singular = false;
    // Read anew for each pass, so a canvas follows changes of the element's style; the record of a
    // context over a given graphics is made once, in its constructor.
    applied = inherited_style(v, e);
  }
  // This pointer only borrows the record. `applied` must live until the end of the function,
  // because in the canvas case it is the handle that holds it.
  html::style* s = applied;
  g->set_stroke_color(s->stroke.to_argb());
  // The style's keyword numbers are cast straight to the gool enums, here and for the join, so
  // both sides must keep the same numbering.
  g->set_line_cap(gool::line_cap(s->stroke_linecap.val()));
  g->set_line_join(gool::line_join(s->stroke_linejoin.val()), 4.0f);
  g->set_stroke_width(html::dips(v, e, s->stroke_width).eval_x());
  // Only a dash list is passed on; with another kind of value the graphics keeps the pattern it
  // has. An item that yields no number counts as 0.
  if (s->stroke_dasharray.is_array()) {
    tool::array<float> dashes;
    if (tool::array_value* items = s->stroke_dasharray.get_array())
      for (const tool::value& item : items->elements) dashes.push(float(item.get_double(0.0)));
    g->set_dash_pattern(tool::slice<float>(dashes), html::dips(v, e, s->stroke_dashoffset).eval_x());
  }
  g->set_fill_color(s->fill.to_argb());
  // The canvas sets draw_count back to 0 here, which is how on_draw recognises the first draw of
  // each pass.
  on_setup();
}

void xgraphics::flush() {
  if (gfx) gfx->flush();
}

// Unlike take_image this also drops the bitmap, and it drops the path even when no pass is open.
void xgraphics::release_targets() {
  image = nullptr;
  gfx = nullptr;
  path = nullptr;
}

gool::path* xgraphics::current_path(xcontext& c) {
  if (!path) {
    // The application of the graphics is preferred; without a graphics the script's view supplies
    // one, so a path can be built before a pass is open.
    gool::application* app = gfx ? gfx->app() : nullptr;
    if (!app)
      if (html::view* v = c.get_view()) app = v->get_app();
    if (app) path = app->create_path();
  }
  return path;
}

// The point goes through the current transform and then back through the inverse of the path's
// transform. For a path begun under a move of 10 in x while the current move is 30, (5, 5) becomes
// (35, 5) and then (25, 5).
gool::pointf xgraphics::to_path_space(gool::graphics* g, gool::pointf p) const {
  gool::affine_mtx m = g->get_transform();
  m.multiply(path_inverse);
  return m.apply(p);
}

// --- the canvas context ------------------------------------------------------------------------

xgraphics_canvas::xgraphics_canvas(html::element* e, canvas* b) : xgraphics(e), owner(b) {
  // a canvas in no document yet draws for the view its behavior was made in
  if (!view && b) view = b->view.ptr();
}

void xgraphics_canvas::on_clear(const gool::recti& r) {
  // Only a clear that comes before the first counted draw of the pass can be reported as a full
  // one.
  if (draw_count != 0 || !image || !gfx) return;
  const gool::affine_mtx m = gfx->get_transform();
  const gool::pointf a = m.apply(gool::pointf(float(r.p1.x), float(r.p1.y)));
  const gool::pointf b = m.apply(gool::pointf(float(r.p2.x), float(r.p2.y)));
  const gool::sizei dim = image->dimension();
  // The minimum and maximum make a mirrored rectangle work, and each edge has one pixel of slack.
  // On a 300 x 150 bitmap a clear from (1, 1) to (299, 149) still counts as full; one ending at x
  // = 298 does not, since 299 is less than 300.
  if (std::fmin(a.x, b.x) - 1 <= 0 && std::fmin(a.y, b.y) - 1 <= 0 && std::fmax(a.x, b.x) + 1 >= float(dim.x) &&
      std::fmax(a.y, b.y) + 1 >= float(dim.y))
    gfx->on_full_clear();
}

void xgraphics_canvas::on_draw() {
  if (++draw_count == 1 && gfx) gfx->on_first_draw();
}

gool::graphics* xgraphics_canvas::get_graphics(xcontext& c) {
  if (!owner) return nullptr;
  const gool::sizei want = owner->bitmap_size();
  // An open graphics is reused without comparing sizes. A new size takes effect because the
  // attribute setters of the canvas drop the graphics and the image through detach; code that
  // changes the size another way must do the same.
  if (!gfx) {
    // a size from markup or script is checked before the bitmap is made
    check_image_size(want.x, want.y);
    html::view* v = view.ptr();
    gool::application* app = v ? v->get_app() : nullptr;
    if (!app) return nullptr;
    // A bitmap of the wanted size is kept, so what earlier passes drew remains. Otherwise a new
    // one takes its place and the old content is gone.
    if (!image || image->dimension() != want) {
      tool::handle<gool::bitmap> made;
      app->create_bitmap(made, want);
      image = made.ptr();
    }
    if (!image || !image->is_bitmap()) return nullptr;
    gfx = app->create_bitmap_graphics(static_cast<gool::bitmap*>(image.ptr()), gool::argb::gray());
    if (gfx) setup(c, owner->drawing_scale(want));
  }
  // Runs for an already open graphics too. Repeats cost little, as request_repaint returns at once
  // while a request is pending.
  owner->request_repaint();
  return gfx;
}

// --- script objects ----------------------------------------------------------------------------

JSValue graphics_to_js(JSContext* ctx, xgraphics* g) {
  if (!g || !graphics_class_id) return JS_NULL;
  // Each call makes a further script object over the same context, and graphics_finalizer gives
  // back one reference per object.
  return wrap_resource(ctx, graphics_class_id, g);
}

xgraphics* graphics_of(JSValueConst v) {
  // JS_GetOpaque answers null for a value that is no object or has another class, so a member
  // called on a foreign receiver sees a null context.
  return graphics_class_id ? static_cast<xgraphics*>(JS_GetOpaque(v, graphics_class_id)) : nullptr;
}

namespace {

void graphics_finalizer(JSRuntime*, JSValue obj) {
  if (xgraphics* g = graphics_of(obj)) {
    // The flush comes first, since the release may delete the context and with it the last hold on
    // the graphics.
    g->flush();
    g->release();
  }
}

JSValue graphics_canvas(JSContext* ctx, JSValueConst self) {
  xgraphics* g = graphics_of(self);
  html::element* e = g ? g->element.ptr() : nullptr;
  return e ? element_object(ctx, e) : JS_NULL;
}

// The member is a template argument, so each table entry gets its own function with the plain
// engine signature. C++ exceptions end here, as they must not unwind through the engine's C
// frames: om::error is raised as a script error, while exec_exception means that one is already
// pending. F gets a null context for a foreign receiver and must cope with it.
template <graphics_method F> JSValue js_gx(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  if (xcontext::is_closed(ctx)) return xcontext::throw_closed(ctx);
  xcontext c(ctx);
  try {
    return F(c, graphics_of(self), argc, argv);
  } catch (om::error& e) {
    return e.raise(ctx);
  } catch (exec_exception&) {
    return JS_EXCEPTION;
  }
}

// A getter used here may throw om::error but not exec_exception, which has a handler only in js_gx
// and js_gx_set.
template <graphics_getter F> JSValue js_gx_get(JSContext* ctx, JSValueConst self) {
  if (xcontext::is_closed(ctx)) return xcontext::throw_closed(ctx);
  xcontext c(ctx);
  try {
    return F(c, graphics_of(self));
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

template <graphics_setter F> JSValue js_gx_set(JSContext* ctx, JSValueConst self, JSValueConst v) {
  if (xcontext::is_closed(ctx)) return xcontext::throw_closed(ctx);
  xcontext c(ctx);
  try {
    F(c, graphics_of(self), v);
    return JS_UNDEFINED;
  } catch (om::error& e) {
    return e.raise(ctx);
  } catch (exec_exception&) {
    return JS_EXCEPTION;
  }
}

// Accessors are configurable, writable and enumerable.
#define DVJS_GX_ACCESSOR(n, g, s)                                                                             \
  {                                                                                                           \
    JS_DEF_ENTRY_(n, JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE | JS_PROP_ENUMERABLE, JS_DEF_CGETSET, 0), .u = { \
      .getset = {{.getter = js_gx_get<&g>}, {.setter = js_gx_set<&s>}}                                        \
    }                                                                                                         \
  }
// The length is what script sees as the function's `length`, and QuickJS fills missing arguments
// up to it with undefined while argc keeps the real count. A member that reads argv beyond its
// length must therefore check argc first.
#define DVJS_GX_METHOD(n, len, f) JS_CFUNC_DEF(n, len, js_gx<&f>)

// Several names share one pair of functions, such as lineWidth with strokeWidth and lineCap with
// strokeCap, so a change to one changes both. `canvas` has no setter and is read-only to scripts.
const JSCFunctionListEntry graphics_funcs[] = {
    DVJS_GX_METHOD("clearRect", 4, gx_clear_rect),
    DVJS_GX_METHOD("beginPath", 0, gx_begin_path),
    DVJS_GX_METHOD("moveTo", 1, gx_move_to),
    DVJS_GX_METHOD("lineTo", 1, gx_line_to),
    DVJS_GX_METHOD("quadraticCurveTo", 10, gx_quadratic_to),
    DVJS_GX_METHOD("bezierCurveTo", 10, gx_bezier_to),
    DVJS_GX_METHOD("arcTo", 10, gx_arc_to),
    DVJS_GX_METHOD("arc", 6, gx_arc),
    DVJS_GX_METHOD("ellipse", 8, gx_ellipse),
    DVJS_GX_METHOD("rect", 4, gx_rect),
    DVJS_GX_METHOD("closePath", 0, gx_close_path),
    DVJS_GX_METHOD("stroke", 1, gx_stroke),
    DVJS_GX_METHOD("fill", 2, gx_fill),
    DVJS_GX_METHOD("clip", 2, gx_clip),
    DVJS_GX_METHOD("fillRect", 1, gx_fill_rect),
    DVJS_GX_METHOD("fillText", 4, gx_fill_text),
    DVJS_GX_METHOD("strokeRect", 1, gx_stroke_rect),
    DVJS_GX_METHOD("strokeText", 4, gx_stroke_text),
    DVJS_GX_ACCESSOR("strokeStyle", gx_get_empty_text, gx_set_stroke_style),
    DVJS_GX_ACCESSOR("lineWidth", gx_get_zero, gx_set_line_width),
    DVJS_GX_ACCESSOR("strokeWidth", gx_get_zero, gx_set_line_width),
    DVJS_GX_ACCESSOR("fillStyle", gx_get_empty_text, gx_set_fill_style),
    DVJS_GX_METHOD("setLineDash", 2, gx_set_line_dash),
    DVJS_GX_METHOD("setStrokeDash", 2, gx_set_line_dash),
    DVJS_GX_ACCESSOR("lineCap", gx_get_line_cap, gx_set_line_cap),
    DVJS_GX_ACCESSOR("strokeCap", gx_get_line_cap, gx_set_line_cap),
    DVJS_GX_ACCESSOR("lineJoin", gx_get_line_join, gx_set_line_join),
    DVJS_GX_ACCESSOR("strokeJoin", gx_get_line_join, gx_set_line_join),
    DVJS_GX_ACCESSOR("textAlign", gx_get_text_align, gx_set_text_align),
    DVJS_GX_ACCESSOR("textBaseline", gx_get_text_baseline, gx_set_text_baseline),
    DVJS_GX_METHOD("measureText", 1, gx_measure_text),
    DVJS_GX_ACCESSOR("globalAlpha", gx_get_global_alpha, gx_set_global_alpha),
    DVJS_GX_ACCESSOR("globalCompositeOperation", gx_get_composite, gx_set_composite),
    DVJS_GX_METHOD("save", 0, gx_save),
    DVJS_GX_METHOD("restore", 0, gx_restore),
    DVJS_GX_METHOD("scale", 1, gx_scale),
    DVJS_GX_METHOD("translate", 1, gx_translate),
    DVJS_GX_METHOD("rotate", 3, gx_rotate),
    DVJS_GX_METHOD("transform", 6, gx_transform),
    DVJS_GX_METHOD("setTransform", 6, gx_set_transform),
    DVJS_GX_METHOD("resetTransform", 0, gx_reset_transform),
    DVJS_GX_ACCESSOR("font", gx_get_font, gx_set_font),
    DVJS_GX_METHOD("createLinearGradient", 4, gx_create_linear_gradient),
    DVJS_GX_METHOD("createRadialGradient", 3, gx_create_radial_gradient),
    DVJS_GX_METHOD("pushLayer", 1, gx_push_layer),
    DVJS_GX_METHOD("popLayer", 0, gx_pop_layer),
    DVJS_GX_METHOD("draw", 2, gx_draw),
    DVJS_GX_METHOD("drawImage", 9, gx_draw_image),
    {JS_DEF_ENTRY_("canvas", JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE, JS_DEF_CGETSET, 0),
     .u = {.getset = {{.getter = graphics_canvas}, {.setter = nullptr}}}},
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Graphics2D", JS_PROP_CONFIGURABLE),
};

JSValue js_graphics_constructor(JSContext* ctx, JSValueConst new_target, int, JSValueConst*) {
  return construct_object(ctx, new_target, graphics_class_id);
}

}  // namespace

void init_graphics_class(JSContext* ctx) {
  // JS_NewClassID assigns a number only while the id is 0, so later contexts share the first one,
  // whereas the class itself is registered per runtime.
  JS_NewClassID(&graphics_class_id);
  static const JSClassDef def = {"Graphics2D", graphics_finalizer, nullptr, nullptr, nullptr};
  JS_NewClass(JS_GetRuntime(ctx), graphics_class_id, &def);
  hvalue proto(JS_NewObject(ctx));
  if (JS_IsException(proto)) {
    // Taking the exception out and freeing it keeps a failed registration from surfacing in the
    // next script call; Graphics is then absent.
    JS_FreeValue(ctx, JS_GetException(ctx));
    return;
  }
  JS_SetPropertyFunctionList(ctx, proto, graphics_funcs, int(std::size(graphics_funcs)));
  JSValue ctor = JS_NewCFunction2(ctx, js_graphics_constructor, "Graphics", 2, JS_CFUNC_constructor, 0);
  if (JS_IsException(ctor)) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return;
  }
  hvalue held(ctor);
  hvalue global(JS_GetGlobalObject(ctx));
  // Defining the property consumes a reference, as JS_SetClassProto does below, hence the
  // duplicates: `held` and `proto` each still free their own. JS_SetConstructor takes its own
  // references and needs none.
  JS_DefinePropertyValueStr(ctx, global, "Graphics", JS_DupValue(ctx, ctor), JS_PROP_CONFIGURABLE);
  JS_SetConstructor(ctx, ctor, proto);
  JS_SetClassProto(ctx, graphics_class_id, JS_DupValue(ctx, proto));
  // The classes below are registered under the constructor, so it has to exist first. It is only
  // lent to them; `held` frees this function's reference at the end.
  init_image_class(ctx, ctor);
  init_color_class(ctx, ctor);
  init_path_class(ctx, ctor);
  init_text_class(ctx, ctor);
  init_text_metrics_class(ctx, ctor);
  init_brush_class(ctx, ctor);
  init_rect_class(ctx, ctor);
  init_point_class(ctx, ctor);
  init_size_class(ctx, ctor);
}

// --- paint hooks -------------------------------------------------------------------------------

namespace {

// Calls the function with the receiver and a new Graphics object over the
// context; the result's truth. A throw leaves its exception pending.
bool call_with_graphics(xcontext& c, JSValueConst fn, JSValueConst self, xgraphics* g) {
  hvalue arg(graphics_to_js(c, g));
  JSValue argv[1] = {arg.value()};
  hvalue r(JS_Call(c, fn, self, 1, argv));
  // Jobs are scheduled before the exception check, so promise work queued by a function that then
  // threw is not left waiting.
  c.schedule_pending_jobs();
  if (JS_IsException(r)) throw exec_exception();
  // JS_ToBool answers -1 when it fails, hence the comparison with 0.
  return JS_ToBool(c, r) > 0;
}

}  // namespace

bool call_paint_hook(xcontext& c, html::element* e, gool::graphics* gx, gool::pointi at, JSAtom hook) {
  if (!e || !gx) return false;
  // Held by a handle because the script object made for the call shares the context and may
  // outlive this function.
  tool::handle<xgraphics> ctx(new xgraphics(c.get_view(), e, gx));
  hvalue self(element_object(c, e));
  if (!JS_IsObject(self)) return false;
  hvalue fn(JS_GetProperty(c, self, hook));
  if (JS_IsException(fn)) {
    // A getter behind the hook's name can throw; that is reported and then treated like a missing
    // hook.
    c.report_exception(hvalue(JS_GetException(c)));
    return false;
  }
  // An element without the hook leaves here, before a guard, a move or a scale has touched the
  // drawing state.
  if (!JS_IsFunction(c, fn)) return false;
  // The guards are undone in reverse order, after the clean-up at the end: first the saved state,
  // then the antialiasing.
  gool::graphics::antialias_guard aa(gx);
  gool::graphics::state_guard state(gx);
  // The move comes before setup, so `at` is taken in the units of the incoming graphics and the
  // transform that setup records includes it.
  gx->translate(float(at.x), float(at.y));
  ctx->setup(c, gool::sizef(0, 0));
  // The depth before the call separates the caller's layers from those the script opens.
  const int layers = gx->layer_depth();
  bool result = false;
  try {
    result = call_with_graphics(c, fn, self, ctx);
  } catch (exec_exception&) {
    // Reported but not passed on, so the clean-up below also runs after a throw; the result is
    // then still false.
    c.report_exception(hvalue(JS_GetException(c)));
  }
  // the pass ends with the call: a Graphics object the script kept must not
  // reach the frame's graphics once the frame is gone
  ctx->detach();
  // the states the script saved go first, each with its counted layers,
  // then the layers it left open in the hook's own state
  while (gx->saved_state_count() > state.depth() + 1)
    if (!gx->pop_all()) break;
  // With 2 layers before the call and 5 after it, three are popped and the caller's 2 remain. The
  // break ends the loop when a pop fails, where the depth would otherwise never fall.
  while (gx->layer_depth() > layers)
    if (!gx->pop_counted_layer()) break;
  return result;
}

}  // namespace dvjs
