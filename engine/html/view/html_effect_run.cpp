/*
 * Applies element changes, either at once or through timed animations handed to the view, and
 * opens popups. Both animators share one contract: start and step answer the milliseconds to wait
 * until the next step, and 0 means finished. Both measure time from the start_time they inherit.
 */
#include "engine/html/view/html_effect_run.h"

#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_easing.h"
#include "engine/html/view/html_update_queue.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

class effect_animator : public animation {
 public:
  // A zero duration becomes 1, since start answers it and 0 would mean finished.
  effect_animator(change_callback c, uint32_t ms) : change(std::move(c)), duration(ms ? ms : 1) {}
  const char* name() const override { return "effect"; }
  uint32_t start(view* v, element* e, const style*, const style*) override {
    if (change) change(v, e);
    return duration;
  }
  uint32_t step(view* v, element* e, uint64_t now) override {
    const uint64_t end = start_time + duration;
    // With a duration of 200, a step 50 ms after the start answers 150.
    return now >= end ? 0 : uint32_t(end - now);
  }
  void release_script_values() override {
    change = nullptr;
    end_callbacks.clear();
  }
  change_callback change;
  uint32_t duration;
};

}  // namespace

tool::handle<animation> run_with_effect(view* v, element* e, change_callback change, animated_effect* effect,
                                        int direction) {
  (void)direction;  // the direction would orient the effect's picture
  if (!effect || !v || !e) {
    // the change's edits reach the view as one change of the element
    view_stack_guard batch(v, e);
    if (change) change(v, e);
    return nullptr;
  }
  tool::handle<animation> a(new effect_animator(std::move(change), effect->duration));
  if (!v->on_element_animation(e, a)) return nullptr;
  return a;
}

// The first step runs at once with zero elapsed time, so a zero or negative duration finishes
// here.
uint32_t script_animator::start(view* v, element* e, const style*, const style*) { return step(v, e, start_time); }

uint32_t script_animator::step(view* v, element* e, uint64_t now) {
  // A time before the start counts as 0; the unsigned subtraction would otherwise wrap to a huge
  // value.
  const uint64_t elapsed = now > start_time ? now - start_time : 0;
  if (duration.is_defined() && elapsed >= uint64_t(duration.val() < 0 ? 0 : duration.val())) {
    if (step_fn) step_fn(v, e, ease::apply(easing, 1.0f));
    return 0;
  }
  double progress = 0;
  // 100 ms into a duration of 400 gives 0.25 before easing.
  if (duration.is_defined() && duration.val() > 0) progress = double(elapsed) / double(duration.val());
  progress = ease::apply(easing, float(progress));
  if (!step_fn || !step_fn(v, e, progress)) return 0;
  return frame_interval.is_defined() && frame_interval.val() > 0 ? uint32_t(frame_interval.val()) : 16;
}

}  // namespace html

namespace html {

bool view::show_popup(element* popup, element* anchor, const popup_request&) {
  if (!popup) return false;
  // Without an anchor, the popup keeps the owner it already had.
  if (anchor) popup->set_popup_owner(anchor);
  return update_popup_of(popup, true);
}

}  // namespace html
