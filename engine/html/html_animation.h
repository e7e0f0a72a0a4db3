// html::animation: an animator running on an element (a transition, a
// keyframe animation, an effect). The element keeps its style animators
// in a chain from its `animations` handle, each holding the next.
//
// An animator that steps on its own clock is started on an element with
// `view::start_animation`: the view asks `start` for the delay of the first
// step, then calls `step` whenever the delay has passed, with the view's
// clock in milliseconds, until `step` answers 0; then, or when the element
// or its timers go first, the view calls `stop` once.
#pragma once

#include <cstdint>

#include "engine/gool/gool_geom.h"
#include "engine/tool/tl_handle.h"

namespace gool {
class graphics;
}

namespace html {

class element;
class style;
class view;

class animation : public virtual tool::resource {
 public:
  animation() = default;
  ~animation() override = default;

  // Whether the animator changes the element's style (then the element's
  // used style is a private copy the animator writes into).
  virtual bool changes_style() const { return false; }
  // Writes the animated values into the element's private used style.
  virtual void apply_style(view* v, element* e, style* s) {}

  // The animator's name for diagnostics.
  virtual const char* name() const { return "animation"; }
  // Whether nothing is left for the animator to do right now.
  virtual bool is_idle() const { return true; }
  // Milliseconds until the first step; 0 does not start it.
  virtual uint32_t start(view* v, element* e) { return 0; }
  // One step at the clock; milliseconds until the next, 0 to end.
  virtual uint32_t step(view* v, element* e, uint64_t clock) { return 0; }
  // The animation ended or was removed from the element.
  virtual void stop(view* v, element* e) {}
  // Draws the element in place of its layers (the whole element, or only
  // its content); true when it did, and the default drawing is skipped.
  // The base draws nothing.
  virtual bool draw(view* v, gool::graphics* gx, element* e, gool::geom::point_t<int> at) { return false; }
  virtual bool draw_content(view* v, gool::graphics* gx, element* e, gool::geom::point_t<int> at) { return false; }

  tool::handle<animation> next;
};

} // namespace html
