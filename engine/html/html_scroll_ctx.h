// html::scroll_ctx: the scroll state of an element - the stored scroll
// position, the position its scrollbars were last given, and the
// scrollbars themselves. A scrollbar is either the element's own built-in
// one or an external one (an element of its own bound to this element).
#pragma once

#include "engine/gool/gool_geom.h"
#include "engine/tool/tl_handle.h"

namespace html {

class element;
class view;

// What the scrolling code measures of a scrolled element: its scroll
// position, the size of its client box and the extent of its content.
struct scroll_geometry {
  gool::geom::point_t<int> pos;
  gool::geom::size_t<int> client;
  gool::geom::rect_t<int> extent;
};

class scrollbar : public tool::resource {
 public:
  virtual int get_position() const { return position; }
  // Moves the thumb; false when the position did not change.
  virtual bool set_position(view* v, int pos, bool flag);
  // An element of its own bound to the scrolled element.
  virtual bool is_external() const { return false; }
  int position = 0;
};

class scroll_internals : public tool::resource {
 public:
  tool::handle<scrollbar> vsb;
  tool::handle<scrollbar> hsb;
};

struct scroll_ctx {
  gool::geom::point_t<int> pos;
  gool::geom::point_t<int> shown_pos;
  tool::handle<scroll_internals> internals;

  scrollbar* vsb() const { return internals ? internals->vsb.ptr() : nullptr; }
  scrollbar* hsb() const { return internals ? internals->hsb.ptr() : nullptr; }
  // The external scrollbars, or null.
  scrollbar* evsb() const { return vsb() && vsb()->is_external() ? vsb() : nullptr; }
  scrollbar* ehsb() const { return hsb() && hsb()->is_external() ? hsb() : nullptr; }
  bool has_external_scrollbars() const { return internals && (evsb() || ehsb()); }
  // Stores a scroll coordinate and moves the axis's scrollbar with it;
  // false when nothing changed.
  bool set_scroll_x(view* v, element* e, int p, bool flag);
  bool set_scroll_y(view* v, element* e, int p, bool flag);
};

} // namespace html
