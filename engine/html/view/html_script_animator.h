// The time-based animator that calls a step function once per frame
// ("scriptAnimation"): every frame interval (16 ms unless set) it eases the
// progress - time since its start over the duration, 0 while open-ended -
// and calls the step; a false answer ends it. Once the duration has
// passed it calls the step a last time with the eased 1.0 and ends. Every
// end runs the end callbacks. Only one with a duration ends when the
// window is hidden.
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
