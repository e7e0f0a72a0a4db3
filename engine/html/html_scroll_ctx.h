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

// Where the wheel takes a scroll position: the position less the delta,
// held within the content (its rectangle already spanning the viewport)
// so that the viewport never leaves it; when the scrolling is animated the
// content may go a third of the viewport (integer division) past each end,
// which the animation takes back when it stops.
gool::geom::point_t<int> wheel_scroll_target(gool::geom::point_t<int> pos, gool::geom::point_t<int> delta,
                                             const gool::geom::rect_t<int>& content,
                                             gool::geom::size_t<int> viewport, bool animated);

class scrollbar : public tool::resource {
 public:
  virtual int get_position() const { return position; }
  // Moves the thumb; false when the position did not change.
  virtual bool set_position(view* v, int pos, bool flag);
  // An element of its own bound to the scrolled element.
  virtual bool is_external() const { return false; }
  // Takes the content range, the visible length and the mode (1 shown
  // while the content exceeds the visible length, 2 always, 3 an indicator
  // over the content); true when any of them changed.
  virtual bool update(view* v, gool::geom::range_t<int> range, int visible, int mode);
  // Takes room from the element's client box: always in mode 2, in mode 1
  // while the content exceeds the visible length.
  bool takes_room() const { return mode == 2 || (mode == 1 && content.length() > visible); }
  // Seen at all: taking room, or an indicator over the content.
  bool is_shown() const { return takes_room() || (mode == 3 && content.length() > visible); }
  // One of the element's scrolling timers fired (the auto-repeat of a held
  // button or arrow); true when the scrollbar took it. A scrollbar that
  // repeats nothing takes none.
  virtual bool on_timer(view* v, element* e, uint32_t id) { return false; }
  int position = 0;
  gool::geom::range_t<int> content;
  int visible = 0;
  int mode = 0;
};

// A scrollbar of the element's own (not an external one).
inline bool is_built_in(const scrollbar* sb) { return sb && !sb->is_external(); }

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
  // Brings the horizontal (vertical) scrollbar to the range, visible length
  // and mode, making it when a mode is given and removing it for mode 0;
  // true when anything changed.
  bool update_h(view* v, gool::geom::range_t<int> range, int visible, int mode);
  bool update_v(view* v, gool::geom::range_t<int> range, int visible, int mode);
};

} // namespace html
