/*
 * Drives a caller-supplied step function with eased progress and answers the milliseconds until
 * the next call, where 0 means the animation is over.
 */
#include "engine/html/view/html_script_animator.h"

#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_easing.h"
#include "engine/html/view/html_update_queue.h"
#include "engine/html/view/html_view.h"

namespace html {

uint32_t script_animator::start(view* v, element* e, const style*, const style*) { return step(v, e, start_time); }

uint32_t script_animator::step(view* v, element* e, uint64_t now) {
  const uint64_t elapsed = now > start_time ? now - start_time : 0;
  // A negative duration counts as 0, so the first step is already the last.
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
