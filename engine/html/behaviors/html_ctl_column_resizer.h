// html::behavior::column_resizer_ctl: the "column-resizer" behavior, on a
// table or an element around one, lets the user resize the columns by
// dragging the trailing edge of a header cell (a TH or TD of a row of
// THEAD): the left edge in a right-to-left cell, else the right one. The
// grab zone reaches at least 3 pixels to each side of the edge, ends
// included, or as far as the cell's hit area reaches beyond its box.
// Over the zone the east-west cursor shows; a main-button press there is
// taken in the sinking phase, before the cell sees it, and runs a nested
// loop of the window's events with the mouse captured strictly by the
// cell until the release. Each move writes the cell's run-time "width" in
// device pixels, held between its min-width and a set max-width, lays the
// table out again and posts "statechange" at the written cell.
//
// Not resizable: a cell whose min-width equals its max-width, and the last
// cell of its row in reading order when it or a cell before it is
// flexible. When the dragged cell or one before it is flexible, the next
// cell takes the change the other way. Double and triple clicks on an edge
// are sent as "doubleclick-gap" and "tripleclick-gap" at the cell and
// change nothing. The loop re-enters the window's dispatch: the behavior
// holds itself, and a capture taken away ends the drag at once. UI thread
// only.
#pragma once

#include "engine/gool/gool_geom.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_control_types.h"

namespace html::behavior {

class column_resizer_ctl : public ctl {
 public:
  column_resizer_ctl() = default;
  ~column_resizer_ctl() override = default;

  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_NO_TYPE; }
  bool attach(view& v, element* e) override { return ctl::attach(v, e); }
  void detach(view& v, element* e) override { cell = nullptr; }
  element* get_content_root(element* e) override { return e; }
  bool on_mouse(view& v, element* e, event_mouse& evt) override;
  // Every mouse event of a drag.
  virtual bool on_tracking_mouse(view& v, element* e, event_mouse& evt);

  // The header cell whose grab zone holds the point (the behavior
  // element's coordinates); sets `cell` and `grab_offset` on a hit.
  element* hit_test(view& v, element* e, element* target, gool::geom::point_t<int> at);
  // Runs the drag loop; false without a cell or when the capture was taken
  // away (`tracking` then stays set until a release or a buttonless move).
  bool track(view& v, element* e);

  bool tracking = false;
  tool::handle<element> cell;
  // Edge plus the cell's left frame width minus the pointer, in the cell.
  int grab_offset = 0;
};

// Registers the "column-resizer" factory.
void init_column_resizer_behavior();

}  // namespace html::behavior
