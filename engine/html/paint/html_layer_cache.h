// html::layer_cache: the cached content stage of an element whose style
// asks for its own layer ("layer: force").
//
// The record lives in the element's layout data (layout_data::layer_cache)
// and holds one image of the element's client box (its box less the
// scrollbars that take room) with the origin it was drawn for: the negated
// top-left corner of that box. draw renders the content stage into a new
// image once and from then on composites the image at the same place, at
// full opacity, as long as the box keeps its size; a new size makes a new
// image. The content inside the image is drawn without the element's
// running animation (its animator would draw a moving picture into a still
// one). The stages before and after the content stage (background,
// scrollbars, a clipping border, foreground) are drawn by the caller on
// every paint.
//
// Invariants: a record in the layout data always holds a drawn image; an
// image that could not be drawn (no graphics) leaves the record, so that a
// later paint never composites blank content. Content outside the client
// box is not part of the picture.
//
// Costs: one content stage per image; each repaint of an unchanged element
// one image composite. The image is bounded: a box of more than
// MAX_PIXELS pixels (counted in 64 bits), an empty box, a view without an
// application object, or an application that makes no image or no
// graphics, draws the content stage directly with the caller's animator
// flag, as if the element had no layer.
//
// Dropping: element::drop_cached_drawing releases the record; the view's
// refresh of an area of the element or of anything inside it does that
// for every ancestor on the way (html_view_refresh.cpp), and a reset of
// the layout data drops it too.
#pragma once

#include <cstdint>

#include "engine/gool/gool_geom.h"
#include "engine/gool/gool_image.h"
#include "engine/html/dom/html_element.h"
#include "engine/tool/tl_handle.h"

namespace html {

class view;

class layer_cache : public tool::resource {
 public:
  // Layers larger than this many pixels are drawn directly.
  static constexpr uint64_t MAX_PIXELS = uint64_t(4096) * 4096;
  // The colour a new layer image starts from: transparent.
  static constexpr uint8_t CLEAR_GREY = 175;

  // Draws the content stage of `e` at `at` on `gx` through the element's
  // cached image (see above). `animator` is the caller's flag that lets a
  // running animation of the element draw the content; it reaches only
  // the direct road.
  static void draw(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at, draw_flag flag, bool animator);
  // The element's record; null when it keeps none.
  static layer_cache* of(const element* e);

  tool::handle<gool::image> image;
  gool::geom::point_t<int> origin;
};

}  // namespace html
