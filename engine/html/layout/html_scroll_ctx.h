// html::scroll_ctx: the scroll state of an element - the stored scroll
// position, the position its scrollbars were last given, and the
// scrollbars themselves. A scrollbar is either the element's own built-in
// one (a standard bar, or the overlay indicator for "scroll-indicator") or
// an external one (an element of its own bound to this element).
//
// The context places its own bars along the right (left for rtl) and bottom
// edges of the element's box, paints them over the content and offers them
// the element's mouse events before anything else; an external bar only
// follows the positions set on its axis.
#pragma once

#include "engine/gool/gool_geom.h"
#include "engine/html/behaviors/html_scrollbar.h"
#include "engine/html/behaviors/html_scrollbar_indicator.h"
#include "engine/tool/tl_handle.h"

namespace gool {
class graphics;
}

namespace html {

class element;
class view;
class event_mouse;

// What the scrolling code measures of a scrolled element: its scroll
// position, the size of its client box and the extent of its content.
struct scroll_geometry {
  gool::geom::point_t<int> pos;
  gool::geom::size_t<int> client;
  gool::geom::rect_t<int> extent;
};

// Where the wheel takes a scroll position: the position less the delta,
// held within the content (its rectangle already spanning the viewport)
// so that the viewport never leaves it; when the scrolling is animated the
// content may go a third of the viewport (integer division) past each end,
// which the animation takes back when it stops.
gool::geom::point_t<int> wheel_scroll_target(gool::geom::point_t<int> pos, gool::geom::point_t<int> delta,
                                             const gool::geom::rect_t<int>& content,
                                             gool::geom::size_t<int> viewport, bool animated);

class scroll_internals : public tool::resource {
 public:
  tool::handle<scrollbar> vsb;
  tool::handle<scrollbar> hsb;
  // The bars' boxes are up to date.
  bool bars_placed = false;
};

struct scroll_ctx {
  gool::geom::point_t<int> pos;
  gool::geom::point_t<int> shown_pos;
  tool::handle<scroll_internals> internals;

  scrollbar* vsb() const { return internals ? internals->vsb.ptr() : nullptr; }
  scrollbar* hsb() const { return internals ? internals->hsb.ptr() : nullptr; }
  // The element's own bars, or null.
  scrollbar* own_vsb() const { return is_built_in(vsb()) ? vsb() : nullptr; }
  scrollbar* own_hsb() const { return is_built_in(hsb()) ? hsb() : nullptr; }
  // The external scrollbars, or null.
  scrollbar* evsb() const { return vsb() && vsb()->is_external() ? vsb() : nullptr; }
  scrollbar* ehsb() const { return hsb() && hsb()->is_external() ? hsb() : nullptr; }
  bool has_external_scrollbars() const { return internals && (evsb() || ehsb()); }
  // Stores a scroll coordinate and moves the axis's scrollbar with it;
  // false when nothing changed.
  bool set_scroll_x(view* v, element* e, int p, bool flag);
  bool set_scroll_y(view* v, element* e, int p, bool flag);
  // Brings the horizontal (vertical) scrollbar to the range, visible length
  // and mode, making it when a mode is given (an indicator for mode 3, a
  // standard bar otherwise) and removing it for mode 0; true when anything
  // changed.
  bool update_h(view* v, gool::geom::range_t<int> range, int visible, int mode);
  bool update_v(view* v, gool::geom::range_t<int> range, int visible, int mode);

  // The thickness of the own bar of the axis, 0 without one.
  int v_bar_width(view* v, element* e) const;
  int h_bar_height(view* v, element* e) const;
  // Gives the own bars their boxes inside `area` (the element's box in its
  // own coordinates) and lays their parts out.
  void place_bars(view* v, element* e, const gool::geom::rect_t<int>& area, bool rtl);
  // The area less the bars that take room.
  gool::geom::rect_t<int> client_box(view* v, element* e, const gool::geom::rect_t<int>& area, bool rtl);
  // Paints the own bars, their boxes moved by `origin` (where the element's
  // own coordinates start on the graphics).
  void paint_bars(view* v, gool::graphics* gx, element* e, gool::geom::point_t<int> origin);
  // Offers a mouse event to the own bars: enter and leave notices to both,
  // then the vertical bar and, when it did not take it, the horizontal one.
  bool route_mouse(view* v, element* e, event_mouse& evt);
  // A point of the element's coordinates lies on one of the own bars.
  bool hit_test(gool::geom::point_t<int> at) const;
  void refresh_bars(view* v, element* e);
  // Gives an element timer to the own bars, horizontal first; true when
  // either took it.
  bool forward_timer(view* v, element* e, uint32_t id);
  // The bars' boxes must be placed again before they are drawn.
  void mark_unplaced() {
    if (internals) internals->bars_placed = false;
  }
};

// The element's pair of scrollbars as the mouse handling sees it.
namespace scrollbars {
// The element's own scrollbar parts take the event first (press, repeat,
// release, slider drag); true when a part took it.
bool on_mouse(scroll_ctx& pair, view* v, element* e, event_mouse& evt);
} // namespace scrollbars

} // namespace html
