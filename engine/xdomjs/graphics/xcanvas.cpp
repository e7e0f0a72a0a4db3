// The canvas behavior: attributes, the context and its passes, drawing
// the bitmap as the element's content.
#include "engine/xdomjs/graphics/xcanvas.h"

#include <cmath>
#include <cstdlib>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/xcontext.h"

namespace dvjs {

namespace {

constexpr float default_width = 300.0f;
constexpr float default_height = 150.0f;

// A size as a whole number of pixels: truncated, 0 for what is no number
// or lies beyond a coordinate's range.
int whole_pixels(float v) { return v >= 1 && v < 2e9f ? int(v) : 0; }

// The document whose script gets the context: the element's, or the
// view's for a canvas in no document yet (made by that script).
html::document* script_document(html::view& v, html::element* e) {
  html::document* d = e ? e->get_document() : nullptr;
  return d ? d : v.doc();
}

}  // namespace

tool::float_v canvas_size_attribute(tool::slice<char16_t> text) {
  const tool::string narrow = tool::to_utf8(text);
  const char* s = narrow.c_str();
  while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r') ++s;
  char* end = nullptr;
  const double v = std::strtod(s, &end);
  // Text such as "inf" or "1e999" is read by strtod as infinity and counts as unset, just like
  // text without a number.
  if (end == s || !std::isfinite(v)) return tool::float_v();
  return tool::float_v(float(v));
}

canvas::canvas(html::view* v, html::element* e) : html::ctl(subscription), view(v), element(e) {}

// A Graphics object in script can keep the context alive longer than this behavior, and owner is a
// plain pointer, so it is cleared here too for a canvas destroyed without detach.
canvas::~canvas() {
  if (context) context->owner = nullptr;
}

bool canvas::attach(html::view& v, html::element* e) {
  width = canvas_size_attribute(e->attributes.get(html::ATTR_WIDTH).chars());
  height = canvas_size_attribute(e->attributes.get(html::ATTR_HEIGHT).chars());
  return html::ctl::attach(v, e);
}

void canvas::detach(html::view& v, html::element* e) {
  if (context) {
    // Bitmap, graphics and path go while the handle still holds the context; clearing the handle
    // may delete the context, so that comes last.
    context->release_targets();
    // a Graphics object a script kept must not reach this behavior again
    context->owner = nullptr;
    context = nullptr;
  }
  html::ctl::detach(v, e);
}

// The two axes fall back together: when one gives no whole pixel, both defaults are used. A width
// of 0 with a height of 80 gives 300 x 150, while an unset width with a height of 80 gives 300 x
// 80.
gool::sizei canvas::bitmap_size() const {
  const int w = whole_pixels(width.is_defined() ? width._v : default_width);
  const int h = whole_pixels(height.is_defined() ? height._v : default_height);
  if (w <= 0 || h <= 0) return gool::sizei(int(default_width), int(default_height));
  return gool::sizei(w, h);
}

// Both results are positive and finite, which xgraphics::setup relies on, since it takes an x of 0
// as a request for the view's own scale. With width 0 and height 80 the bitmap is 300 x 150, so x
// keeps scale 1 and y gets 150 / 80 = 1.875.
gool::sizef canvas::drawing_scale(gool::sizei bitmap) const {
  // an axis of no positive size would give an infinite or negative scale
  const float sx = width.is_defined() && width._v > 0 ? float(bitmap.x) / width._v : 1.0f;
  const float sy = height.is_defined() && height._v > 0 ? float(bitmap.y) / height._v : 1.0f;
  return gool::sizef(std::isfinite(sx) && sx > 0 ? sx : 1.0f, std::isfinite(sy) && sy > 0 ? sy : 1.0f);
}

// Many drawing calls lead to one refresh: the flag stays set until draw_content clears it. It is
// set only after the view was asked, so a call without element or view leaves the next one free to
// try again.
void canvas::request_repaint() {
  if (repaint_pending) return;
  html::element* e = element.ptr();
  html::view* v = view.ptr();
  if (!e || !v) return;
  v->refresh_area(e, gool::recti());
  repaint_pending = true;
}

xgraphics_canvas* canvas::ensure_context() {
  if (context) return context;
  html::element* e = element.ptr();
  html::view* v = view.ptr();
  if (!e || !v) return nullptr;
  if (!e->has_layout()) e->ensure_layout(v);
  context = new xgraphics_canvas(e, this);
  return context;
}

bool canvas::get_context(html::view& v, html::element* e, tool::slice<char> type, html::script_value& out) {
  if (type != tool::make_slice("2d")) return false;
  xgraphics_canvas* ctx = ensure_context();
  html::document* d = script_document(v, e);
  if (!ctx || !d || !d->script_context.get()) return false;
  xcontext c(d);
  JSValue obj = graphics_to_js(c, ctx);
  if (!JS_IsObject(obj)) {
    JS_FreeValue(c, obj);
    return false;
  }
  // The object leaves as raw bits and is not freed here, so its reference passes on with out; the
  // failure path above frees its value itself.
  out.set(uint64_t(obj));
  return true;
}

bool canvas::invoke_drawing_callback(html::view& v, html::element* e, const drawing_callback& callback) {
  xgraphics_canvas* ctx = ensure_context();
  if (!ctx) return false;
  html::document* d = script_document(v, e);
  if (!d || !d->script_context.get()) return false;
  // The callback may run script that detaches the behavior and so empties the context member; this
  // extra handle keeps ctx valid for the flush below.
  tool::handle<xgraphics_canvas> hold(ctx);
  xcontext c(d);
  hvalue obj(graphics_to_js(c, ctx));
  if (callback(uint64_t(obj.value()))) {
    ctx->flush();
    // The weak handle is read again because the element may have gone during the callback.
    if (html::element* el = element.ptr()) el->refresh(&v);
  }
  return true;
}

bool canvas::get_width_attr(html::view&, html::element*, float& out) {
  out = width.is_defined() ? width._v : default_width;
  return true;
}

// Setting a size drops graphics and bitmap even when the value is unchanged, so earlier drawing is
// lost. The context itself stays, and its next drawing call makes a bitmap of the size then
// wanted.
bool canvas::set_width_attr(html::view&, html::element*, float w) {
  width = tool::float_v(w);
  if (context) context->detach();
  return true;
}

bool canvas::get_height_attr(html::view&, html::element*, float& out) {
  out = height.is_defined() ? height._v : default_height;
  return true;
}

bool canvas::set_height_attr(html::view&, html::element*, float h) {
  height = tool::float_v(h);
  if (context) context->detach();
  return true;
}

// Unlike get_width_attr, which answers the size as given, this answers view pixels cut to a whole
// number. The fallback of bitmap_size does not apply: a width of 0 gives 0 here although the
// bitmap is 300 pixels wide.
bool canvas::get_intrinsic_width(html::view& v, html::element*, int& out) {
  out = whole_pixels(v.to_pixels(width.is_defined() ? width._v : default_width, 0).x);
  return true;
}

bool canvas::get_intrinsic_height(html::view& v, html::element*, int& out) {
  out = whole_pixels(v.to_pixels(0, height.is_defined() ? height._v : default_height).y);
  return true;
}

bool canvas::draw_content(html::view*, html::element* e, gool::graphics* gx, gool::geom::point_t<int> at) {
  if (!context) return false;
  // take_image ends the pass, so the next drawing call opens a new graphics over the same bitmap.
  // The flag is cleared even when there is nothing to paint; otherwise request_repaint would stay
  // silent from then on.
  tool::handle<gool::image> bitmap = context->take_image();
  repaint_pending = false;
  if (!bitmap || !gx) return false;
  const gool::sizei dim = bitmap->dimension();
  // The whole bitmap is stretched to the laid-out box: 300 x 150 pixels in a box of 600 x 300 are
  // drawn at double size. Without layout data the bitmap keeps its own size.
  const gool::sizei box = e && e->ldata ? e->ldata->dim : dim;
  gx->draw_image_blended(bitmap, gool::rectf(float(at.x), float(at.y), float(at.x + box.x), float(at.y + box.y)),
                         gool::recti(0, 0, dim.x, dim.y), 255);
  return true;
}

// The first canvas in the element's behavior list decides. Its pass stays open after the flush,
// unlike with take_image, so a script can go on with the same graphics and path.
tool::handle<gool::image> canvas::element_image(html::element* e) {
  for (html::ctl* b = e ? e->behaviors.ptr() : nullptr; b; b = b->next.ptr())
    if (canvas* cv = dynamic_cast<canvas*>(b)) {
      xgraphics_canvas* ctx = cv->ensure_context();
      if (!ctx) return nullptr;
      // what the script drew since the last paint reaches the bitmap
      // before anyone reads it, painted or not, shown or not
      ctx->flush();
      return ctx->image;
    }
  return nullptr;
}

}  // namespace dvjs
