// CSS keyframe animations: finding the definition, the segment walk with
// its directions, and the steps that write the segment's values.
#include <cmath>

#include "engine/html/base/html_debug.h"
#include "engine/html/base/html_names.h"
#include "engine/html/css/html_css_definitions.h"
#include "engine/html/css/html_css_values.h"
#include "engine/html/css/html_style_bag.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_element_context.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_style_setter.h"
#include "engine/html/style/html_transitions.h"
#include "engine/html/view/html_css_animators.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

// next_segment compares these numbers directly with the style's stored animation_direction value,
// so they must stay equal to what the style holds.
enum direction_code : int { DIR_NORMAL = 0, DIR_REVERSE = 1, DIR_ALTERNATE = 2, DIR_ALTERNATE_REVERSE = 3 };
enum play_state_code : int { PLAY_RUNNING = 0, PLAY_PAUSED = 1 };

// The first bag that knows the name wins: the style's own origin, then the element's document,
// then the master bag. A name defined in two of them is therefore taken from the earlier one.
tool::handle<keyframes> find_definition(const style* s, element* e, const tool::string& name) {
  const tool::ustring key = tool::ustring(name);
  if (s)
    if (style_bag* own = s->animation_origin.ptr())
      if (tool::handle<keyframes> k = own->find_keyframes(key)) return k;
  if (document* d = e ? e->get_document() : nullptr)
    if (tool::handle<keyframes> k = d->get_style_bag().find_keyframes(key)) return k;
  if (style_bag* master = master_style_bag())
    if (tool::handle<keyframes> k = master->find_keyframes(key)) return k;
  return nullptr;
}

// The keyframe's declarations written over `s`.
void apply_keyframe(view* v, element* e, const keyframes::frame& f, style* s) {
  element_context ctx(v, e->get_document(), e, s);
  for (const keyframes::property& p : f.properties)
    set_style_property(&ctx, s, p.id, tool::slice<tool::value>(p.values.head(), p.values.size()), nullptr);
  // Done once after the whole list is written, so the copy taken from `s` in next_segment starts
  // from refreshed layout data.
  s->refresh_layout();
}

const style* computed_style(element* e) { return e->cascaded_style.ptr(); }

}  // namespace

uint32_t css_std_animate_animator::start(view* v, element* e, const style* current, const style* previous) {
  element_ = e;
  if (frames) {
    // Frames that are already set skip the lookup, and the budget, duration and delay are kept as
    // they stand; only the walk starts over.
    segment_counter = 0;
  } else {
    const tool::string wanted = current ? current->animation_name : tool::string();
    if (!wanted.length()) return 0;
    anim_name = wanted;
    frames = find_definition(current, e, wanted);
    if (!frames) {
      debug_printf(2, 1, "keyframes: %s not found\n", wanted.c_str());
      return 0;
    }
    // Counted in 64 bits, with "infinite" a case of its own: the sum never
    // wraps, and fewer than two keyframes have no segment at all.
    const int count = current->animation_iteration_count.is_defined() ? current->animation_iteration_count.val() : 1;
    endless = count == infinite_count();
    const int64_t segments = frames->frames.size() - 1;
    const int64_t iterations = count < 0 ? 1 : count;
    // next_segment counts up before it tests, hence the extra 1. Three keyframes run twice give 2
    // * 2 + 1 = 5: counts 1 to 4 play and 5 ends the animation. A count of 0 gives 1, so nothing
    // plays.
    segment_budget = segments > 0 ? uint64_t(iterations * segments) + 1 : 1;
    if (segments <= 0) endless = false;
    duration = current->animation_duration.is_defined() ? uint32_t(current->animation_duration.val()) : 0;
    delay = current->animation_delay.is_defined() ? uint32_t(current->animation_delay.val()) : 0;
  }
  now = v->get_time();
  delay_end = now + delay;
  // A zero segment_end means that no segment exists yet: step then asks for one at once, and
  // next_segment anchors it at the current time.
  segment_start = segment_end = 0;
  animation::start(v, e, current, previous);
  return step(v, e, now);
}

uint32_t css_std_animate_animator::step(view* v, element* e, uint64_t at) {
  now = at;
  const style* computed = computed_style(e);
  // The cascaded style is asked, not the used one that the animation writes to. Once it names
  // another animation, this one ends.
  if (!computed || !(computed->animation_name == anim_name)) return 0;
  // A paused animation still answers 16 and not 0, so a return to running is noticed on a later
  // step.
  if (computed->animation_play_state.is_defined() && computed->animation_play_state.val() == PLAY_PAUSED) return 16;
  if (delay_end) {
    if (at < delay_end) return 16;
    delay_end = 0;
  }
  // At most one segment is taken per step, so a zero-length segment also uses up a step.
  if (at >= segment_end && !next_segment(v, e)) return 0;
  const uint64_t into = at > segment_start ? at - segment_start : 0;
  for (int i = properties.size() - 1; i >= 0; --i) step_property(properties.value(i), v, e, into);
  const int kind = apply_animated_style(v, e);
  // The largest kind seen is kept for stop, which announces it once more.
  if (kind > change_kind) change_kind = kind;
  delay = 0;
  return 16;
}

bool css_std_animate_animator::next_segment(view* v, element* e) {
  ++segment_counter;
  if (!endless && segment_counter >= segment_budget) return false;
  const int n = frames ? frames->frames.size() - 1 : 0;
  if (n <= 0) return false;
  // `i` is the segment within an iteration and `k` the iteration. With n = 2 and a counter of 4, i
  // = 1 and k = 1; under DIR_ALTERNATE that odd iteration runs backwards, from frame 1 to frame 0.
  const uint64_t i = (segment_counter - 1) % uint64_t(n), k = (segment_counter - 1) / uint64_t(n);
  int from = int(i), to = int(i) + 1;
  const style* computed = computed_style(e);
  const int dir = computed && computed->animation_direction.is_defined() ? computed->animation_direction.val() : 0;
  const bool odd = (k & 1) != 0;
  const bool backwards = dir == DIR_REVERSE || (dir == DIR_ALTERNATE && odd) || (dir == DIR_ALTERNATE_REVERSE && !odd);
  if (backwards) {
    from = n - int(i);
    to = n - (int(i) + 1);
  }
  const keyframes::frame& ff = frames->frames[from];
  const keyframes::frame& tf = frames->frames[to];
  const float span = std::fabs(tf.position - ff.position) * float(duration);
  const uint32_t length = span > 0 ? uint32_t(span) : 0;
  ease::ease_function easing =
      ease::ease_function::or_default(computed ? computed->animation_timing_function : ease::ease_function());
  // Later segments follow on from the previous end, not from `now`, so late ticks don't add up.
  // With an end of 1000, a length of 250 and a tick at 1010, the segment is 1000 to 1250 and the
  // step is 10 into it.
  if (segment_end) {
    segment_end += length;
    segment_start = segment_end - length;
  } else {
    segment_start = now;
    segment_end = now + length;
  }

  const tool::handle<style> a(style::create_unshared(e->get_style(v)));
  apply_keyframe(v, e, ff, a);
  // `b` starts as a copy of `a`, so a property that the ending keyframe doesn't declare keeps the
  // starting value and has equal ends.
  const tool::handle<style> b(style::create_unshared(a));
  apply_keyframe(v, e, tf, b);
  for (const keyframes::property& p : ff.properties)
    transition_longhands(p.id, [&](int id) {
      // The context may be left from an earlier segment under the same id, so its timing is reset
      // before the new ends are captured.
      property_ctx& c = properties[uint32_t(id)];
      c.property = uint32_t(id);
      c.duration = length;
      c.delay = 0;
      c.elapsed = 0;
      c.easing = easing;
      c.easing.reversed = backwards ? 1 : 0;
      capture_property(v, e, c, a, b, true);
    });
  return true;
}

void css_std_animate_animator::stop(view* v, element* e) {
  animation::stop(v, e);
  // With no change recorded there is nothing to restyle or announce.
  if (!change_kind || !v || !e) return;
  e->refresh(nullptr);
  v->add_to_update(e, update_kind(change_kind));
}

bool css_std_animate_animator::apply_style(view* v, element* e, style* s) {
  write_properties(v, e, properties, s);
  animation::apply_style(v, e, s);
  return true;
}

}  // namespace html
