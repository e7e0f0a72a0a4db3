// html::animation: the base of every animator that runs on an element (CSS
// transitions and keyframe animations, effects, animated images, script
// frames, smooth scrolling).
//
// An element keeps its running animations in a chain from its `animations`
// handle, the newest first, each holding the next. The view attaches an
// animation with view::start_animation: it stamps `start_time` with the
// view's clock, links the animation at the head of the chain, marks the
// element animating and calls `start`, whose answer is the delay of the
// first step (0: nothing to run, the animation is stopped at once). The
// view's driver then calls `step` with the clock whenever `next_time` has
// come, until `step` answers 0; view::stop_animation unlinks the
// animation (keeping the order of the others), calls `stop` and announces
// the end. Start and end are announced to the element by behavior events
// of `event_code` with reason 1 (start) and 0 (end), the `name` as data.
//
// Clocks are the view's 64-bit milliseconds.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/gool/gool_geom.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"

struct vom_asset_t;

namespace gool {
class graphics;
class image;
}  // namespace gool

namespace html {

class element;
class style;
class view;

class animation : public virtual tool::resource {
  TOOL_CLASS_ID("html::animation", tool::resource)

 public:
  // Runs when the animation stops: (view, element, the animation).
  using end_callback = std::function<void(view*, element*, animation*)>;

  animation() = default;
  ~animation() override = default;

  // The name announced with the start and end events.
  virtual const char* name() const { return "unknown"; }
  // The animation as scripts see it, when it has such a view.
  virtual vom_asset_t* get_asset() { return nullptr; }
  // Whether suspending the view's animation stops it.
  virtual bool stop_on_suspend(view* v, element* e) { return true; }
  // The behavior event code of its start and end events.
  virtual uint32_t event_code() const { return 160; }
  // Whether it changes the element's used style (which then is a private
  // copy of the computed style that apply_style writes into).
  virtual bool animates_style() const { return false; }
  // Milliseconds until the first step; 0 when there is nothing to run.
  virtual uint32_t start(view* v, element* e, const style* current, const style* previous) { return 0; }
  // One step at the clock; milliseconds until the next, 0 when finished.
  virtual uint32_t step(view* v, element* e, uint64_t now) { return 0; }
  // The animation stopped: the end callbacks run, first to last (an
  // empty one is passed over).
  virtual void stop(view* v, element* e);
  // Writes the animated values into the element's private used style; the
  // base passes the call down the chain. True when a value was written.
  virtual bool apply_style(view* v, element* e, style* s);
  // Draws the element (or its content) in place of its default drawing;
  // true when it did. The base draws nothing.
  virtual bool draw(view* v, gool::graphics* gx, element* e, gool::geom::point_t<int> at) { return false; }
  virtual bool draw_content(view* v, gool::graphics* gx, element* e, gool::geom::point_t<int> at) { return false; }
  // The script context that started it is closing: the script functions
  // it holds (steps, end callbacks) go; the base holds none.
  virtual void release_script_values() {}
  // The image to show as the element's foreground (background) image.
  virtual gool::image* fore_image() { return nullptr; }
  virtual gool::image* back_image() { return nullptr; }

  // The view's clock when the animation was attached, and when its next
  // step is due.
  uint64_t start_time = 0;
  uint64_t next_time = 0;
  tool::array<end_callback> end_callbacks;
  tool::handle<animation> next;
};

// The first animation of the element's chain of that type; null when none.
animation* find_animation(const element* e, tool::type_id_t type);

}  // namespace html
