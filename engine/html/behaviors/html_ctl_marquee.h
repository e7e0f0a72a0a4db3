// html::behavior::marquee_ctl: the "marquee" behavior, which scrolls its
// element's content one pixel per animation step along one axis, by the
// element's scroll position. It is an animation of its element as well as
// a behavior: it starts after the element's first paint, steps every 48,
// 32 or 16 ms (slow, normal, fast) and ends after its play count ("scroll"
// and "slide" count a play when the content wraps around, "alternate" when
// it turns), 100 plays when the count is "infinite". Settings are read once
// at attach from "marquee", "marquee-direction", "marquee-speed",
// "marquee-play-count" and "marquee-style" (attribute, else style).
//
// The mouse steers it: the element is cut into eight zones along its axis;
// the middle two pause it, the outer ones run it towards their end, faster
// the further out; plays go on being counted but the limit is not applied
// while the mouse steers. An element of no size along the axis is one
// zone, the middle one (it pauses).
//
// "sticky-scroll" is registered by the same routine; its factory makes no
// behavior. UI thread only.
#pragma once

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_control_types.h"
#include "engine/html/view/html_animation.h"
#include "engine/tool/tl_tvalue.h"

namespace html::behavior {

// The ways a marquee runs.
enum marquee_style : int { MARQUEE_SCROLL = 0, MARQUEE_SLIDE = 1, MARQUEE_ALTERNATE = 2 };

// One step of a marquee's content position p (extent E, window W): moves
// p a pixel in the direction, wrapping or turning as the style says.
// Counts a play in `plays` when it wraps or turns (and for "alternate"
// inverts `forward`). Answers false, p put back, when `limit` is given and
// the plays reached it.
bool marquee_advance(int& p, int extent, int window, bool& forward, int style, int& plays, tool::int_v limit);
// The eighth of the element's size the pointer is in (0-7; below 0 or
// above 7 outside); a size of 0 or less gives the middle zone 4.
int marquee_zone(int pos, int size);
// The delay of a step at a speed: 48, 32, 16 ms, 0 for any other speed.
uint32_t marquee_delay(int speed);

class marquee_ctl : public ctl, public animation {
 public:
  marquee_ctl() = default;
  ~marquee_ctl() override = default;

  virtual void read_settings(view& v, element* e);

  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_NO_TYPE; }
  bool attach(view& v, element* e) override;
  void detach(view& v, element* e) override;
  // Posts the start when the marquee is not running; draws nothing.
  bool draw_content(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) override;
  element* get_content_root(element* e) override { return e; }
  bool on_mouse(view& v, element* e, event_mouse& evt) override;

  const char* name() const override { return "marquee"; }
  bool is_infinite() const { return play_count.is_undefined(); }
  uint32_t start(view* v, element* e, const style* current, const style* previous) override;
  uint32_t step(view* v, element* e, uint64_t now) override;

  // Whether this marquee is among the element's animations.
  bool is_running(element* e) const;

  element* element_ = nullptr;
  bool horizontal = true;
  tool::t_value<int, 0, -1, -2> hover_forward;  // 0 backward, 1 forward
  bool forward = true;
  int speed = 2;
  tool::int_v hover_speed;
  tool::int_v play_count;
  int plays = 0;
  tool::int_v run_style;
};

// Registers "sticky-scroll" (which makes no behavior) and "marquee".
void init_marquee_behaviors();

}  // namespace html::behavior
