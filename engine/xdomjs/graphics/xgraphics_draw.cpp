// Graphics members that draw images (an Image or a canvas element's
// bitmap), and `draw`, which draws a Path, a Text, an Image or an element
// with a parameters object.
#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_view.h"
#include "engine/xdomjs/element/xelement.h"
#include "engine/xdomjs/graphics/xcanvas.h"
#include "engine/xdomjs/graphics/xgraphics_image.h"
#include "engine/xdomjs/graphics/xgraphics_members.h"
#include "engine/xdomjs/graphics/xgraphics_path.h"
#include "engine/xdomjs/graphics/xgraphics_text.h"
#include "engine/xdomjs/values/xcolor.h"

namespace dvjs {

namespace {

// Tells the argument forms of gx_draw_image apart: a numeric string is no number here, so it does
// not select a form.
bool number(JSValueConst v) { return xcontext::is_number(v); }

int int_of(xcontext& c, JSValueConst v) { return c.from_js<int>(v); }

// The parameters object's property, or undefined for a value that is no
// object (a Path or an element need none).
hvalue param(xcontext& c, JSValueConst params, const char* name) {
  // Undefined lets float_param and int_param fall back to their defaults, so gx_draw can ask for
  // members without testing params first.
  if (!JS_IsObject(params)) return hvalue(JS_UNDEFINED);
  hvalue v(JS_GetPropertyStr(c, params, name));
  // A getter on the object may throw; the script's exception stays pending and the C++ exception
  // unwinds to the caller.
  if (JS_IsException(v)) throw exec_exception();
  return v;
}

float float_param(xcontext& c, JSValueConst params, const char* name, float def) {
  hvalue v = param(c, params, name);
  // Only undefined takes the default; a null member goes through the conversion like any other
  // value.
  return JS_IsUndefined(v) ? def : c.from_js<float>(v);
}

int int_param(xcontext& c, JSValueConst params, const char* name, int def) {
  hvalue v = param(c, params, name);
  return JS_IsUndefined(v) ? def : int_of(c, v);
}

}  // namespace

// The highest numeric argument picks the form: argv[8] for source and destination rectangles,
// argv[4] for a destination rectangle, argv[2] for a position at the image's own size. A 64 x 32
// image at 10, 20 fills 10, 20 to 74, 52.
JSValue gx_draw_image(xcontext& c, xgraphics* g, int argc, JSValueConst* argv) {
  gool::graphics* gx = surface_of(c, g);
  if (!gx) return chained(c, g);
  // an Image, or the bitmap of a canvas element as its script has drawn it
  tool::handle<gool::image> img(argc > 0 ? image_from_value(argv[0]) : nullptr);
  if (!img && argc > 0 && is_element_object(c, argv[0])) img = canvas::element_image(element_of(c, argv[0]));
  if (!img) return chained(c, g);
  const gool::sizei dim = img->dimension();
  gool::rectf dst;
  gool::recti src(0, 0, dim.x, dim.y);
  // Arguments 1-4 are the source x, y, width, height and 5-8 the destination's; both become corner
  // pairs below.
  if (argc > 8 && number(argv[8])) {
    float d[4];
    for (int i = 3; i >= 0; --i) d[i] = c.from_js<float>(argv[5 + i]);
    int s[4];
    for (int i = 3; i >= 0; --i) s[i] = int_of(c, argv[1 + i]);
    dst = gool::rectf(d[0], d[1], d[0] + d[2], d[1] + d[3]);
    src = gool::recti(s[0], s[1], s[0] + s[2], s[1] + s[3]);
  } else if (argc > 4 && number(argv[4])) {
    float d[4];
    for (int i = 3; i >= 0; --i) d[i] = c.from_js<float>(argv[1 + i]);
    dst = gool::rectf(d[0], d[1], d[0] + d[2], d[1] + d[3]);
  } else if (argc > 2 && number(argv[2])) {
    const float y = c.from_js<float>(argv[2]), x = c.from_js<float>(argv[1]);
    dst = gool::rectf(x, y, x + float(dim.x), y + float(dim.y));
  } else {
    return chained(c, g);
  }
  // Called once something is sure to be drawn; the early returns above skip it.
  g->on_draw();
  gx->draw_image_blended(img, dst, src, opacity_byte(gx->registers().opacity));
  return chained(c, g);
}

JSValue gx_draw(xcontext& c, xgraphics* g, int argc, JSValueConst* argv) {
  gool::graphics* gx = surface_of(c, g);
  if (!gx || argc < 1) return chained(c, g);
  JSValueConst what = argv[0];
  JSValueConst params = argc > 1 ? argv[1] : JS_UNDEFINED;
  // Without a parameters object a path is both filled and stroked. With one, a missing member
  // counts as false, and if both are false fill wins: {stroke: true} only strokes, {x: 5} only
  // fills.
  bool fill = true, stroke = true;
  float x = 0, y = 0;
  if (JS_IsObject(params)) {
    hvalue f = param(c, params, "fill"), s = param(c, params, "stroke");
    fill = JS_ToBool(c, f) > 0;
    stroke = JS_ToBool(c, s) > 0;
    if (!fill && !stroke) fill = true;
    y = float_param(c, params, "y", 0);
    x = float_param(c, params, "x", 0);
  }
  // Scale from the view's pixels to drawing units, 1 when there is no view; text and elements are
  // measured in view pixels and need it.
  const gool::sizef k = g->view.ptr() ? g->view->to_dips(1, 1) : gool::sizef(1, 1);
  if (xpath* p = path_object_of(what)) {
    if (!p->path) return chained(c, g);
    g->on_draw();
    // The path keeps its own coordinates, so the surface is moved and then moved back by the same
    // amount.
    gx->translate(x, y);
    gx->draw_path(p->path, stroke, fill);
    gx->translate(-x, -y);
  } else if (gool::text_layout* t = text_layout_of(what)) {
    // For text "fill" is read again, as a colour rather than a yes or no.
    hvalue col = param(c, params, "fill");
    const gool::argb color = JS_IsUndefined(col) ? gool::argb::transparent() : color_from_value(c, col);
    const int alignment = int_param(c, params, "alignment", 0);
    // The box size is read after this, since it places the text below.
    t->prepare();
    const gool::sizef sz = t->box_size();
    gool::rectf box(x, y, x + sz.x * k.x, y + sz.y * k.y);
    // Positions 1-9 place the box relative to x, y; any other value, the default 0 included,
    // leaves its top left corner there.
    if (alignment >= 1 && alignment <= 9) box.set_pos(alignment, gool::pointf(x, y));
    g->on_draw();
    gool::graphics::state_guard state(gx);
    gx->translate(box.p1.x, box.p1.y);
    gx->scale(k.x, k.y, 0, 0);
    gx->draw_text_layout(t, gool::pointf(0, 0), color.a ? color : gool::argb::transparent());
  } else if (gool::image* img = image_from_value(what)) {
    const gool::sizei d = img->dimension();
    const float opacity = float_param(c, params, "opacity", 1.0f);
    // Each missing member falls back on its own, with no proportions kept: a 100 x 50 image given
    // only width 200 is drawn 200 x 50.
    const int sh = int_param(c, params, "srcHeight", d.y), sw = int_param(c, params, "srcWidth", d.x);
    const int sy = int_param(c, params, "srcY", 0), sx = int_param(c, params, "srcX", 0);
    const float h = float_param(c, params, "height", float(d.y)), w = float_param(c, params, "width", float(d.x));
    g->on_draw();
    // an opacity outside 0-1 is held there, never wrapped in 8 bits
    gx->draw_image_blended(img, gool::rectf(x, y, x + w, y + h), gool::recti(sx, sy, sx + sw, sy + sh),
                           opacity_byte(opacity));
  } else if (html::element* e = is_element_object(c, what) ? element_of(c, what) : nullptr) {
    html::view* v = c.get_view();
    if (!v) return chained(c, g);
    g->on_draw();
    // Takes the scale off again when the branch ends, so later drawing is not affected.
    gool::graphics::state_guard state(gx);
    gx->scale(k.x, k.y, 0, 0);
    e->ensure_style_for(v, nullptr);
    e->ensure_layout(v);
    // The surface is already scaled by k, so the position is divided by it: x 30 with k 0.5 gives
    // 60, which lands on 30 again.
    e->draw(v, gx, gool::pointi(int(x / k.x), int(y / k.y)), html::DRAW_APART);
  }
  return chained(c, g);
}

}  // namespace dvjs
