// html::scrollbar: the scroll bar an element shows along one axis. It is a
// counted object of the element's scroll context (html_scroll_ctx.h), not an
// element: the context gives it a box in the element's coordinates, a range
// and a position, and hands it mouse events, timers and the graphics to draw
// on. The bar lays its parts out (the two arrow buttons, the track on either
// side of the slider, the slider), resolves a style per part from a named
// style set of the document ("std-v-scrollbar" / "std-h-scrollbar" unless
// the element's "vertical-scrollbar" / "horizontal-scrollbar" names
// another), maps positions to slider offsets and back, and turns presses,
// ticks of a held button and slider drags into scroll events (group 8) that
// it sends to the element's scroll handler. It keeps no reference to the
// element or the view: every operation receives them.
//
// Lengths are device pixels. "Along" the bar is y for a vertical bar, x for
// a horizontal one; the bar's length is its box's extent along it, its
// thickness the extent across. The range is inclusive: max - min + 1
// positions of which `page` are visible, so the largest position is
// max + 1 - page.
#pragma once

#include <cstdint>

#include "engine/gool/gool_geom.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_tvalue.h"

namespace gool {
class graphics;
}

namespace html {

class element;
class view;
class event_mouse;
class style;

class scrollbar : public tool::resource {
 public:
  using rect = gool::geom::rect_t<int>;

  // Part ids: hit testing, part states and the style names ("base" ...).
  enum part_id : int {
    PART_BASE = 0,  // the track without a slider; "no part" as the hot part
    PART_NEXT = 1,
    PART_PREV = 2,
    PART_SLIDER = 3,
    PART_PREV_PAGE = 4,
    PART_NEXT_PAGE = 5,
    PART_CORNER = 6,
    PART_BACK = 7,
  };
  // Part states.
  enum { STATE_NORMAL = 1, STATE_HOT = 2, STATE_PRESSED = 3, STATE_DISABLED_PART = 4 };

  explicit scrollbar(bool vertical = true, bool reversed = false) : vertical(vertical), reversed(reversed) {}
  ~scrollbar() override;

  // --- the element side -------------------------------------------------------------------
  // Presses, releases, ticks of a held button, moves and the slider drag;
  // true when the bar took the event.
  virtual bool on_mouse(view* v, element* e, event_mouse& evt);
  // One of the element's scrolling timers fired; true keeps it running.
  // A standard bar has none (a held button repeats on the mouse ticks).
  virtual bool on_timer(view* v, element* e, uint32_t id) { return false; }
  // The scroll context is about to drop the bar.
  virtual void on_remove(view* v, element* e) {}
  // Recomputes the part lengths for the box, range and position.
  virtual void layout(view* v, element* e);
  virtual void set_range(view* v, element* e, int min, int max, int page, int step);
  virtual int get_position() const;
  // Stores the position, held within [min, max + 1 - page] unless
  // `unclamped`; false when it did not change. Nothing is redrawn.
  virtual bool set_position(view* v, int pos, bool unclamped);
  rect get_box() const { return box; }
  // Paints the parts into `bar` (the box on the graphics) and, for a
  // vertical bar, the corner into `corner` when it is not empty.
  virtual void draw(view* v, gool::graphics* gx, element* e, const rect& bar, const rect& corner);
  // Resolves the part styles again and repaints the bar's box.
  virtual void refresh(view* v, element* e);
  void set_box(const rect& r) { box = r; }
  rect& box_ref() { return box; }
  // An element of its own bound to the scrolled element.
  virtual bool is_external() const { return false; }
  // Thickness of a vertical (horizontal) bar: the "back" part's width
  // (height), else the "base" part's, else the view's system metric.
  virtual int bar_width(view* v, element* e);
  virtual int bar_height(view* v, element* e);
  // The thin overlay indicator (html_scrollbar_indicator.h).
  virtual bool is_overlay() const { return false; }
  bool is_indicator() const { return is_overlay(); }
  // Whether the bar may take room from the element's client box at all:
  // neither an external bar nor an overlay indicator does.
  bool takes_space() const { return !is_external() && !is_overlay(); }
  // The size of the bar's box.
  gool::geom::size_t<int> box_size() const { return gool::geom::size_t<int>(box.width(), box.height()); }
  virtual void on_mouse_enter(view* v, element* e) {}
  virtual void on_mouse_leave(view* v, element* e) {}
  // The part at a point of the element's coordinates; the point is not
  // tested against the box.
  int hit_test(gool::geom::point_t<int> at) const;
  // Drops the part styles, so that the next resolution makes them anew.
  void release_parts();
  int slider_start_for(view* v, element* e, int position, int thickness, int length);
  int position_for(view* v, element* e, int slider_start, int thickness, int length);
  int part_state(int part) const;
  // The same as element state bits: disabled, hover, active.
  uint64_t part_state_flags(int part) const;
  void update_part_styles(view* v, element* e);
  virtual int min_slider_length(view* v, element* e, int def);
  virtual int prev_button_length(view* v, element* e, int def);
  virtual int next_button_length(view* v, element* e, int def);
  // Sends the scroll command with the position (held within the range)
  // to the element's scroll handler.
  void notify(view* v, element* e, uint32_t cmd, int position, int part);

  // Takes room from the element's client box: every own standard bar (an
  // "auto" bar exists only while the content does not fit); never an
  // overlay.
  bool takes_room() const { return takes_space(); }
  // Seen at all: any own bar, the overlay included.
  bool is_shown() const { return !is_external(); }
  // The slider can move: the range holds more positions than a page.
  bool slider_can_move() const { return min < max && max - min + 1 > page; }
  // The bar's length and thickness from its box.
  int length() const { return vertical ? box.height() : box.width(); }
  int thickness() const { return vertical ? box.width() : box.height(); }
  // The largest position.
  int last_position() const;
  // The style of a part, or null.
  style* part_style(int part) const;

  // --- fields -------------------------------------------------------------------------------
  bool vertical;
  int min = 0, max = 100, page = 10, step = 1;
  // The position as last set (mirrored for a reversed bar).
  tool::int_v stored_position;
  int slider_length = 0;  // 0: no slider
  int slider_start = 0;   // from the bar's start, the "prev" button included
  int prev_length = 0, next_length = 0;
  int grip = 0;  // pointer offset inside the slider when it was pressed
  bool pressed = false;
  int hot_part = 0;
  rect box;
  bool reversed;
  // By part id.
  tool::handle<style> parts[8];
  bool styled_pressed = false;
  int styled_hot_part = -1;
  bool styled_slider_visible = false;
  tool::string styled_set_name;

  // The bar mode its scroll context last gave it (scroll_bar_mode).
  int mode = 0;

 protected:
  int styled_thickness(view* v, element* e, bool across_x);
  // The slider dragged so that its start is at `d` less the grip.
  void drag_slider(view* v, element* e, int d);
  // Where the pointer is along the bar, from the box's start.
  int offset_of(gool::geom::point_t<int> at) const { return vertical ? at.y - box.p1.y : at.x - box.p1.x; }
};

// A scrollbar of the element's own (not an external one).
inline bool is_built_in(const scrollbar* sb) { return sb && !sb->is_external(); }

}  // namespace html
