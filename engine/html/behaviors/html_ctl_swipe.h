// The drag behaviors: "swipe" (swipe_ctl) makes a drag with the main
// button scroll the element's content along the axes it has a scroll bar
// on, with inertia after the release, and reports a fast straight stroke
// along an axis without one as behavior event 176 (reason 4 left, 6 right,
// 8 up, 2 down), posted at the element under the press. "swipe-touch"
// (swipe_touch_ctl) holds the state and operations but takes no input.
//
// A stroke is a swipe when at least four steps were recorded and every one
// of them is straight (one axis more than three times the other) and fast
// (at most 800 ms a step horizontally, 200 ms vertically); one swipe per
// press, after which the press only scrolls. The last 16 steps are kept.
// Neither behavior takes the mouse events it sees: every handler answers
// false, so others see the whole drag. UI thread only.
#pragma once

#include "engine/gool/gool_geom.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_control_types.h"

namespace html::behavior {

// One step of a stroke: the previous position minus the current one, and
// the milliseconds since the previous step.
struct swipe_sample {
  int32_t dx = 0;
  int32_t dy = 0;
  uint32_t dt = 0;
};

// The newest samples first; a full ring drops its oldest.
class sample_ring {
 public:
  static constexpr int capacity = 16;
  void push(const swipe_sample& s);
  void clear() { count = 0; }
  int size() const { return count; }
  // Sample i, 0 the newest.
  const swipe_sample& operator[](int i) const { return items[(head - 1 - i + capacity) % capacity]; }

 private:
  swipe_sample items[capacity];
  int head = 0;
  int count = 0;
};

class swipe_touch_ctl : public ctl {
 public:
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_EXPANDABLE; }
  element* get_content_root(element* e) override { return e; }
  bool on_behavior_event(view&, element*, event_behavior&) override { return false; }

  void record_sample(view& v, gool::geom::point_t<int> pos);
  bool detect_swipe(view& v, element* e, bool h, bool vertical);
  bool scroll_by_last(view& v, element* e, bool h, bool vertical);
  // The mean of the newest n samples' velocities, each axis clamped to
  // [-3, 3] pixels a millisecond; (0, 0) without samples.
  gool::geom::point_t<float> average_velocity(int n) const;
  void fling(view& v, element* e);
  void end_gesture(view& v, element* e);

  bool pressed = false;
  bool scrolled = false;
  bool swiped = false;
  gool::geom::point_t<int> last_pos;
  int32_t last_time = 0;
  sample_ring samples;
  tool::handle<element> target;

 protected:
  void post_swipe(view& v, element* e, int reason);
};

class swipe_ctl : public swipe_touch_ctl {
 public:
  tool::string get_behavior_name() const override;
  bool on_mouse(view& v, element* e, event_mouse& evt) override;
};

// Registers "swipe" and "swipe-touch", in that order.
void init_swipe_behaviors();

}  // namespace html::behavior
