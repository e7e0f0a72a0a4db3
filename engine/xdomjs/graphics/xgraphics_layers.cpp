// Graphics members that open and close layers: a rectangle with opacity
// and filter, a Path clip, an image mask, or one of the boxes of the
// context's element. Every layer opened here is counted in the graphics'
// current drawing state, so restore and the paint hooks close what a
// script left open, and popLayer closes only what was counted since the
// last save: never a layer of the painting around the script.
#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/graphics/xgraphics_image.h"
#include "engine/xdomjs/graphics/xgraphics_members.h"
#include "engine/xdomjs/graphics/xgraphics_path.h"

namespace dvjs {

namespace {

// Optional trailing arguments: a number is the opacity, anything else that
// is a string or an array the filter; the rest is ignored.
struct layer_options {
  uint8_t opacity = 255;
  hvalue filter;
};

bool is_filter_spec(xcontext& c, JSValueConst v) { return JS_IsString(v) || JS_IsArray(c, v) > 0; }

void take_option(xcontext& c, layer_options& o, JSValueConst v, bool filter_allowed) {
  if (JS_IsNumber(v))
    o.opacity = opacity_byte(c.from_js<double>(v));
  else if (filter_allowed && is_filter_spec(c, v))
    o.filter = hvalue(JS_DupValue(c, v));
}

// Filters compose unfiltered until the back ends build filter graphs from
// CSS filter lists: the layer keeps its shape and opacity.
gool::graphics::filter_fn filter_of(const layer_options& o) { return gool::graphics::filter_fn(); }

void count(gool::graphics* gx, bool pushed) {
  if (pushed) ++gx->registers().layers;
}

bool push_box(xcontext& c, xgraphics* g, gool::graphics* gx, const tool::string& name, const layer_options& o) {
  html::element* e = g->element.ptr();
  html::view* v = g->view.ptr();
  if (!e) throw om::type_error("layer shape is applicable only to element's graphics");
  gool::recti box;
  if (name == tool::string("border-box") || name == tool::string("background-area"))
    box = e->box_origin_in(v, html::SPACE_OWN);
  else if (name == tool::string("padding-box"))
    box = e->pos_in(v, html::SPACE_OWN);
  else if (name == tool::string("margin-box"))
    box = e->margin_box(v);
  else if (name == tool::string("client-box"))
    box = e->content_pos_in(v, html::SPACE_OWN);
  else if (name == tool::string("content-box") || name == tool::string("inner-box"))
    box = e->origin_in(v, html::SPACE_OWN);
  else
    throw om::type_error("unknown box specifier");
  // boxes are in device pixels: one unit is one device pixel meanwhile
  const gool::sizef p = g->pixels_per_dip();
  gx->scale(1 / p.x, 1 / p.y, 0, 0);
  const gool::rectf r(float(box.p1.x), float(box.p1.y), float(box.p2.x), float(box.p2.y));
  count(gx, gx->push_layer(r, o.opacity, filter_of(o)));
  gx->scale(p.x, p.y, 0, 0);
  return true;
}

}  // namespace

JSValue gx_push_layer(xcontext& c, xgraphics* g, int argc, JSValueConst* argv) {
  gool::graphics* gx = surface_of(c, g);
  if (!gx) return chained(c, g);
  layer_options o;
  if (argc >= 4 && argc <= 6) {
    if (argc > 4) take_option(c, o, argv[4], true);
    if (argc > 5) take_option(c, o, argv[5], true);
    static const char* const messages[4] = {"x shall be a number", "y shall be a number", "width shall be a number",
                                            "height shall be a number"};
    float n[4];
    for (int i = 0; i < 4; ++i) {
      if (!JS_IsNumber(argv[i])) throw om::type_error(messages[i]);
      n[i] = c.from_js<float>(argv[i]);
    }
    count(gx, gx->push_layer(gool::rectf(n[0], n[1], n[0] + n[2], n[1] + n[3]), o.opacity, filter_of(o)));
    return chained(c, g);
  }
  if (argc >= 1 && argc <= 2)
    if (xpath* p = path_object_of(argv[0])) {
      if (argc > 1) {
        if (!JS_IsNumber(argv[1])) throw om::type_error("opacity shall be a float");
        o.opacity = opacity_byte(c.from_js<double>(argv[1]));
      }
      if (p->path) count(gx, gx->push_clip_layer(p->path, o.opacity));
      return chained(c, g);
    }
  if (argc >= 2 && argc <= 3)
    if (gool::image* img = image_from_value(argv[0])) {
      if (argc > 2) {
        if (!JS_IsNumber(argv[2])) throw om::type_error("opacity shall be a float");
        o.opacity = opacity_byte(c.from_js<double>(argv[2]));
      }
      const bool as_is = JS_ToBool(c, argv[1]) > 0;
      // no mask layer without a mask
      if (tool::handle<gool::image> mask = img->get_bitmap(gx, img->dimension(), 0))
        count(gx, gx->push_mask_layer(mask, as_is, o.opacity));
      return chained(c, g);
    }
  if (argc >= 1 && argc <= 3 && JS_IsString(argv[0])) {
    if (argc > 2 && JS_IsNumber(argv[2])) o.opacity = opacity_byte(c.from_js<double>(argv[2]));
    if (argc > 1) {
      layer_options second;
      take_option(c, second, argv[1], true);
      if (JS_IsNumber(argv[1]) && !(argc > 2 && JS_IsNumber(argv[2]))) o.opacity = second.opacity;
      o.filter = second.filter;
    }
    push_box(c, g, gx, c.from_js<tool::string>(argv[0]), o);
    return chained(c, g);
  }
  throw om::type_error("unrecognized parameters");
}

JSValue gx_pop_layer(xcontext& c, xgraphics* g, int, JSValueConst*) {
  gool::graphics* gx = surface_of(c, g);
  if (gx && gx->registers().layers > 0) gx->pop_counted_layer();
  return chained(c, g);
}

}  // namespace dvjs
