// Changes made under a transition effect, and the time-based animator that
// calls a step function once per frame.
//
// run_with_effect: without an effect the change runs at once and no
// animation is answered. With one, an effect animation of the effect's
// duration starts on the element and runs the change once as it starts;
// it ends when the duration has passed, running its end callbacks. The
// element shows its new look from the start: the old and new pictures are
// not blended, slid or scrolled.
//
// script_animator ("scriptAnimation"): every frame interval (16 ms unless
// set) it eases the progress - time since its start over the duration,
// 0 while open-ended - and calls the step; a false answer ends it. Once
// the duration has passed it calls the step a last time with the eased
// 1.0 and ends. Every end runs the end callbacks.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/html/style/html_style_parts.h"
#include "engine/html/view/html_animation.h"
#include "engine/tool/tl_tvalue.h"

namespace html {

class element;
class view;

using change_callback = std::function<bool(view*, element*)>;

// The running effect animation, or null when the change ran at once.
tool::handle<animation> run_with_effect(view* v, element* e, change_callback change, animated_effect* effect,
                                        int direction);

class script_animator : public animation {
  TOOL_CLASS_ID("script_animator", animation)

 public:
  using step_callback = std::function<bool(view*, element*, double)>;

  const char* name() const override { return "scriptAnimation"; }
  bool has_duration() const { return duration.is_defined(); }
  // Open-ended script animations outlive a hidden window.
  bool stop_on_suspend(view* v, element* e) override { return has_duration(); }
  uint32_t start(view* v, element* e, const style* current, const style* previous) override;
  uint32_t step(view* v, element* e, uint64_t now) override;
  void release_script_values() override {
    step_fn = nullptr;
    end_callbacks.clear();
  }

  ease::ease_function easing;
  step_callback step_fn;
  tool::int_v duration;        // milliseconds; undefined: open-ended
  tool::int_v frame_interval;  // milliseconds; undefined: 16
};

}  // namespace html
