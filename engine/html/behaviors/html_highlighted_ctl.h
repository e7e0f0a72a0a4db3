// html::behavior::highlighted_ctl: the view's highlighter
// (html_element_highlighter.h), the behavior "highlighter" that marks one
// element of the view (an inspection tool pointing at it). It is in no
// registry: each view owns one instance, made on the first highlight
// request and kept for the view's life (view::highlight_element), and
// moves it from element to element, detaching it from the old one before
// attaching it to the new one, so it is attached to at most one element at
// a time.
//
// Drawing: over the element's own foreground (the element still draws
// it), the picture scaled into the element's outer box (its box grown by
// the outer edges: paddings, borders and margins); text painting also lays
// the picture, tiled, over every run of text inside the element.
//
// The picture is the built-in resource "highlight.png", decoded the first
// time it is asked for and kept with the highlighter. Missing resource
// data fails the check "data.length", undecodable data the check "fore".
#pragma once

#include "engine/gool/gool_image.h"
#include "engine/html/view/html_element_highlighter.h"
#include "engine/tool/tl_handle.h"

namespace html {

class element;

namespace behavior {

class highlighted_ctl : public element_highlighter {
 public:
  highlighted_ctl() = default;
  explicit highlighted_ctl(element* marked) { target = marked; }

  tool::string get_behavior_name() const override { return tool::string("highlighter"); }
  int get_ctl_type() const override { return CTL_NO_TYPE; }
  bool is_atomic(element*) override { return false; }
  bool attach(view& v, element* e) override;
  void detach(view& v, element* e) override;
  // Draws the picture and answers false: the element draws its own
  // foreground as well.
  bool draw_foreground(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) override;

  // The picture; null (reported) when the built-in resource is missing or
  // is not a picture.
  gool::image* image() override;

 private:
  tool::handle<gool::image> _image;
  bool _image_loaded = false;
};

}  // namespace behavior
}  // namespace html
