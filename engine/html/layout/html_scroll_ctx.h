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
#include "engine/html/layout/html_scrollbar.h"
#include "engine/html/layout/html_scrollbar_indicator.h"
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
                                             const gool::geom::rect_t<int>& content, gool::geom::size_t<int> viewport,
                                             bool animated);

class scroll_internals : public tool::resource {
 public:
  // The bar of each axis: the element's own, or an external one that
  // attached itself.
  tool::handle<scrollbar> v_bar;
  tool::handle<scrollbar> h_bar;
  // The bars' boxes are up to date.
  bool bars_placed = false;
};

// Bar modes from the overflow values: none (the bar is removed), a
// standard bar while the content does not fit ("auto"), a standard bar
// always ("scroll"), an overlay indicator while the content does not fit
// ("scroll-indicator"), and "the element's own overflow value of the
// axis" for callers that leave it to the style.
enum scroll_bar_mode : int {
  BAR_NONE = 0,
  BAR_AUTO = 1,
  BAR_ALWAYS = 2,
  BAR_INDICATOR = 3,
  BAR_FROM_STYLE = 4,
};

// The layout flags that make an axis follow its stored position rather
// than its own bar's (a scroll animation in progress on that axis).
inline constexpr uint32_t SCROLL_FLAG_Y = 0x10000;
inline constexpr uint32_t SCROLL_FLAG_X = 0x20000;

// Whether a behavior of the element keeps its vertical bar
// (ctl::owns_vertical_bar): a walk of the element's behaviors.
bool behavior_owns_vertical_bar(const element* e);

// The scroll mode an overflow keyword asks for ("scroll" 2, "auto" 3,
// "scroll-indicator" 5; anything else none).
int scroll_bar_mode_of(int overflow_code);

// The elastic clamp: a position past either end of [lo, hi - page] is
// shown as a smooth overshoot of at most page / 8; content shorter than
// the page always gives lo, and a page below 8 pixels overshoots nothing.
int elastic_position(int v, int lo, int hi, int page);

struct scroll_ctx {
  // The last positions asked for, before clamping, and the effective ones.
  int requested_x = 0, requested_y = 0;
  int x = 0, y = 0;
  tool::handle<scroll_internals> internals;

  scrollbar* vsb() const { return internals ? internals->v_bar.ptr() : nullptr; }
  scrollbar* hsb() const { return internals ? internals->h_bar.ptr() : nullptr; }
  // The element's own bars, or null.
  scrollbar* own_vsb() const { return is_built_in(vsb()) ? vsb() : nullptr; }
  scrollbar* own_hsb() const { return is_built_in(hsb()) ? hsb() : nullptr; }
  // The external scrollbars, or null.
  scrollbar* evsb() const { return vsb() && vsb()->is_external() ? vsb() : nullptr; }
  scrollbar* ehsb() const { return hsb() && hsb()->is_external() ? hsb() : nullptr; }
  bool has_external_scrollbars() const { return internals && (evsb() || ehsb()); }

  // Creates, keeps or removes the own bar of the axis and gives it the
  // content's range from min to max (its extent, so the bar's positions run
  // min .. max - page) with `page` visible: a bar is needed when min < max
  // and page < max - min, and "scroll" keeps one regardless. A
  // new bar is reversed when the element's content is aligned to the end
  // of the axis. True when the room bars take may have changed. Removing
  // a bar puts the axis back at its start, except the vertical axis of an
  // element whose behavior keeps the bar (its content position is its own).
  bool update_h_bar(view* v, element* e, int min, int max, int page, int mode);
  bool update_v_bar(view* v, element* e, int min, int max, int page, int mode);
  // The same, then the bar takes the position unclamped; false when no bar
  // is left.
  bool update_h_bar_at(view* v, element* e, int min, int max, int page, int pos, int mode);
  bool update_v_bar_at(view* v, element* e, int min, int max, int page, int pos, int mode);
  // Removes the own bar of the axis, resetting the axis to 0; true when
  // there was one.
  bool remove_h_bar(view* v, element* e);
  bool remove_v_bar(view* v, element* e);
  // Stores a bar (own or external) for the axis.
  void set_h_bar(scrollbar* bar);
  void set_v_bar(scrollbar* bar);

  // Scrolls the axis: the position held within the element's scroll range
  // (the elastic clamp when asked), the bar of the axis told; an element
  // without a scroll range ignores it. True when the requested or the
  // effective position or the bar's changed.
  bool set_scroll_x(view* v, element* e, int pos, bool elastic);
  bool set_scroll_y(view* v, element* e, int pos, bool elastic);
  // The same without any clamp (the position shown as asked: a scroll
  // animation carrying the content past its ends).
  bool set_scroll_unclamped(view* v, element* e, bool vertical, int pos);
  // The effective position, or the own bar's where an axis has one and its
  // flag is not set (nor, vertically, a behavior keeps the bar).
  gool::geom::point_t<int> scroll_position(const element* e) const;

  // The thickness of the own bar of the axis, 0 without one.
  int v_bar_width(view* v, element* e) const;
  int h_bar_height(view* v, element* e) const;
  // Gives the own bars their boxes inside `area` (the element's padding
  // box in its own coordinates, layout_data::padding_box, so that a bar
  // stands between the paddings and the border) along the far edges (the
  // left one for rtl) and lays
  // their parts out; external bars are laid out where they are. The
  // vertical bar of a scrolling table body follows the table's visible
  // area.
  void place_bars(view* v, element* e, const gool::geom::rect_t<int>& area, bool rtl);
  // The area less the bars that take room (own standard bars).
  gool::geom::rect_t<int> client_box(view* v, element* e, const gool::geom::rect_t<int>& area, bool rtl);
  // Paints the own bars, their boxes moved by `origin` (where the element's
  // own coordinates start on the graphics), each cut to the element's size.
  void paint_bars(view* v, gool::graphics* gx, element* e, gool::geom::point_t<int> origin, bool paint_h = true,
                  bool paint_v = true);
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

 private:
  bool update_bar(view* v, element* e, bool vertical, int min, int max, int page, int mode);
  bool remove_bar(view* v, element* e, bool vertical);
  bool set_scroll(view* v, element* e, bool vertical, int pos, bool elastic, bool unclamped);
};

// The element's pair of scrollbars as the mouse handling sees it.
namespace scrollbars {
// The element's own scrollbar parts take the event first (press, repeat,
// release, slider drag); true when a part took it.
bool on_mouse(scroll_ctx& pair, view* v, element* e, event_mouse& evt);
}  // namespace scrollbars

}  // namespace html
