// dvjs::canvas: the behavior "graphics". It keeps a bitmap sized by the
// element's "width" and "height" attributes (300 x 150 pixels when unset,
// zero or negative) and hands scripts a Graphics object over it through
// getContext("2d") and canvasUpdate. Scripts may draw at any time: each
// drawing member makes sure a graphics exists over the bitmap and asks for
// one repaint; when the view paints the element the pass ends and the
// bitmap is drawn into the content box. A read of the bitmap
// (element_image) flushes the open pass into it first, so what was drawn
// is read whether the element was painted or not. The behavior is named
// "graphics", as the style names it, so that a style change that keeps
// the name keeps the behavior, its context and its bitmap.
//
// The drawing scale of an axis is bitmap pixels / the given size (a
// "width" of 120.5 gives 120 pixels drawn at 120 / 120.5); an axis whose
// size is unset, zero or negative draws at scale 1.
//
// The context keeps a plain pointer to the behavior; the behavior clears it
// when it goes, so a Graphics object a script kept afterwards draws nothing.
#pragma once

#include "engine/html/dom/html_behavior.h"
#include "engine/tool/tl_tvalue.h"
#include "engine/xdomjs/graphics/xgraphics.h"

namespace dvjs {

class canvas : public html::ctl {
 public:
  static constexpr int ctl_type = 39;
  // The view offers it size notifications (32) and bit 64, nothing else.
  static constexpr uint32_t subscription = 96;

  canvas(html::view* v, html::element* e);
  ~canvas() override;

  // The name the style attaches it by, so that a style change that keeps
  // "graphics" (display toggled, the element inserted) keeps the behavior,
  // its context and its bitmap.
  tool::string get_behavior_name() const override { return tool::string("graphics"); }
  int get_ctl_type() const override { return ctl_type; }
  bool attach(html::view& v, html::element* e) override;
  void detach(html::view& v, html::element* e) override;
  bool get_context(html::view& v, html::element* e, tool::slice<char> type, html::script_value& out) override;
  bool invoke_drawing_callback(html::view& v, html::element* e, const drawing_callback& callback) override;
  bool get_width_attr(html::view& v, html::element* e, float& out) override;
  bool set_width_attr(html::view& v, html::element* e, float w) override;
  bool get_height_attr(html::view& v, html::element* e, float& out) override;
  bool set_height_attr(html::view& v, html::element* e, float h) override;
  bool get_intrinsic_width(html::view& v, html::element* e, int& out) override;
  bool get_intrinsic_height(html::view& v, html::element* e, int& out) override;
  bool draw_content(html::view* v, html::element* e, gool::graphics* gx, gool::geom::point_t<int> at) override;

  // The context, made on first demand (the element laid out first); null
  // when the element or the view is gone.
  xgraphics_canvas* ensure_context();
  // The bitmap size in whole pixels.
  gool::sizei bitmap_size() const;
  // The scale that maps the given size onto the bitmap.
  gool::sizef drawing_scale(gool::sizei bitmap) const;
  // Asks the view once to repaint the element until it drew its content.
  void request_repaint();
  // The canvas bitmap of the element's canvas behavior when it has one
  // (empty while nothing was drawn), holding every drawing call made so
  // far: an open pass writes its pixels into it first; else null.
  static tool::handle<gool::image> element_image(html::element* e);

  tool::weak_handle<html::view> view;
  tool::weak_handle<html::element> element;
  tool::handle<xgraphics_canvas> context;
  bool repaint_pending = false;
  tool::float_v width;
  tool::float_v height;
};

// A number read at the start of an attribute text ("300px" gives 300);
// unset for an empty text or one that starts with no number.
tool::float_v canvas_size_attribute(tool::slice<char16_t> text);

}  // namespace dvjs
