/*
 * Paints an element's content stage through an image kept in its layout data. The draw call looks
 * up the record, replaces it when the image's size differs from the client box, and composites the
 * result. With no record to show, the content stage goes straight onto the caller's graphics.
 */
#include "engine/html/paint/html_layer_cache.h"

#include "engine/gool/gool_application.h"
#include "engine/gool/gool_graphics.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/view/html_view.h"

namespace html {

layer_cache* layer_cache::of(const element* e) {
  if (!e || !e->ldata) return nullptr;
  return dynamic_cast<layer_cache*>(e->ldata->layer_cache());
}

void layer_cache::draw(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at, draw_flag flag,
                       bool animator) {
  const gool::geom::rect_t<int> box = e->client_rect(v);
  const gool::geom::size_t<int> size = box.size();
  gool::application* app = v ? v->get_app() : nullptr;
  const bool drawable = app && !box.empty() && uint64_t(size.x) * uint64_t(size.y) <= MAX_PIXELS;
  layer_cache* cache = drawable ? of(e) : nullptr;
  if (drawable && !(cache && cache->image && cache->image->dimension() == size)) {
    // The old record goes first, so a failure to make the new image or its graphics leaves no
    // picture of the wrong size behind.
    e->ldata->drop_layer_cache();
    cache = nullptr;
    tool::handle<layer_cache> fresh = new layer_cache;
    fresh->image = app->create_layer_image(size);
    fresh->origin = gool::geom::point_t<int>(-box.p1.x, -box.p1.y);
    tool::handle<gool::graphics> layer =
        fresh->image ? app->create_layer_graphics(fresh->image, gool::argb(CLEAR_GREY, CLEAR_GREY, CLEAR_GREY, 0))
                     : nullptr;
    if (layer) {
      layer->painted_root = gx->painted_root;
      // The box's top-left corner lands on the image's (0, 0).
      e->draw_content_stage(v, layer, fresh->origin, flag, false);
      layer = nullptr;
      e->ldata->keep_layer_cache(fresh.ptr());
      cache = fresh.ptr();
    }
  }
  if (!cache) {
    e->draw_content_stage(v, gx, at, flag, animator);
    return;
  }
  // A box starting at (2, 3) has the origin (-2, -3), so with `at` at (10, 10) the image lands at
  // (12, 13).
  const gool::geom::point_t<int> p1 = at - cache->origin;
  gx->draw_image_in_rect(cache->image,
                         gool::rectf(float(p1.x), float(p1.y), float(p1.x + size.x), float(p1.y + size.y)), 255);
}

}  // namespace html
