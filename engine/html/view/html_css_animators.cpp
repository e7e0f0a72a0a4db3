// The style-driven animators: their identities, the keyframe animator's
// script face, and the decision a style change makes about them.
#include "engine/html/view/html_css_animators.h"

#include <stdexcept>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_style_getter.h"
#include "engine/html/style/html_style_parts.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_error.h"

namespace html {

// --- transitions --------------------------------------------------------------------------------

// --- keyframe animations ------------------------------------------------------------------------

css_std_animate_animator::css_std_animate_animator() : properties(32) {}
css_std_animate_animator::~css_std_animate_animator() = default;

int32_t css_std_animate_animator::asset_add_ref() { return animation::add_ref(); }
int32_t css_std_animate_animator::asset_release() { return animation::release(); }

// The animator has two bases, so the asset's address need not be the animator's own. The
// conversion has to go through from_asset and the cast, never through a reinterpretation of the
// pointer.
css_std_animate_animator* css_std_animate_animator::of_asset(vom_asset_t* a) {
  if (!a) return nullptr;
  return static_cast<css_std_animate_animator*>(dravin::om::asset<css_std_animate_animator>::from_asset(a));
}

namespace {

// A script can hold the animator longer than the element lives. The weak handle then gives null,
// and an element without a view counts as gone too, so callers may use e->get_view() unchecked.
element* live_element_with_view(const css_std_animate_animator* a) {
  element* e = a->element_.ptr();
  return e && e->get_view() ? e : nullptr;
}

// One script call: the animator's operation, its answer as a script value;
// the operation's own failure becomes a script error with its message.
template <class R> int32_t script_call(vom_asset_t* thing, dv_value* result, R (*op)(css_std_animate_animator*)) {
  css_std_animate_animator* a = css_std_animate_animator::of_asset(thing);
  if (!a || !result) return 0;
  // The operation runs before the assignment, so when it throws, the result slot keeps its former
  // value. Only std::runtime_error is translated; other exceptions pass through as they are.
  try {
    *reinterpret_cast<tool::value*>(result) = tool::value(op(a));
  } catch (const std::runtime_error& e) {
    throw tool::error(e.what());
  }
  return 1;
}

// The operation is a template argument, so each instance is a plain function that fits the method
// table without captured state. The argument count and arguments are ignored.
template <bool (*Op)(css_std_animate_animator*)>
int32_t method_thunk(vom_asset_t* thing, uint32_t, const dv_value*, dv_value* result) {
  return script_call<bool>(thing, result, Op);
}

template <int (*Op)(css_std_animate_animator*)> int32_t getter_thunk(vom_asset_t* thing, dv_value* out) {
  return script_call<int>(thing, out, Op);
}

bool do_cancel(css_std_animate_animator* a) { return a->cancel(); }
bool do_commit(css_std_animate_animator* a) { return a->commit_styles(); }
bool do_finish(css_std_animate_animator* a) { return a->finish(); }
bool do_pause(css_std_animate_animator* a) { return a->pause(); }
bool do_play(css_std_animate_animator* a) { return a->play(); }
int do_current(css_std_animate_animator* a) { return a->current_time(); }
int do_start(css_std_animate_animator* a) { return a->start_time_ms(); }

// The passport points into this object's own arrays, so the object must stay where it was built; a
// copy's passport would still refer to the arrays of the original.
struct animation_passport {
  vom_method_def_t methods[5];
  vom_property_def_t properties[2];
  dravin::om::passport pp{};
  animation_passport() {
    const struct {
      const char* name;
      int32_t (*func)(vom_asset_t*, uint32_t, const dv_value*, dv_value*);
    } m[] = {{"cancel", method_thunk<do_cancel>},
             {"commitStyles", method_thunk<do_commit>},
             {"finish", method_thunk<do_finish>},
             {"pause", method_thunk<do_pause>},
             {"play", method_thunk<do_play>}};
    for (int i = 0; i < 5; ++i) methods[i] = vom_method_def_t{nullptr, dravin::om::atom_of(m[i].name), 0, m[i].func};
    properties[0] = vom_property_def_t{};
    properties[0].kind = VOM_PROP_ACCESSOR;
    properties[0].name = dravin::om::atom_of("currentTime");
    properties[0].u.accessor.getter = getter_thunk<do_current>;
    // The copy carries the accessor kind over, so only the name and getter change. No setter is
    // filled in for either property, which keeps both read-only.
    properties[1] = properties[0];
    properties[1].name = dravin::om::atom_of("startTime");
    properties[1].u.accessor.getter = getter_thunk<do_start>;
    pp.name = dravin::om::atom_of("animation");
    pp.methods = methods;
    pp.n_methods = 5;
    pp.properties = properties;
    pp.n_properties = 2;
  }
};

}  // namespace

const dravin::om::passport* css_std_animate_animator::asset_get_passport() {
  // Made once, under the thread-safe initialisation of a local static.
  static const animation_passport shared;
  return &shared.pp;
}

bool css_std_animate_animator::cancel() {
  element* e = live_element_with_view(this);
  if (!e) return false;
  view* v = e->get_view();
  v->stop_animation(e, this);
  v->update_window();
  return true;
}

bool css_std_animate_animator::commit_styles() {
  element* e = live_element_with_view(this);
  if (!e) return false;
  view* v = e->get_view();
  // The step's answer is dropped, so the result is true even when this step finds the animation at
  // its end.
  step(v, e, v->get_time());
  return true;
}

bool css_std_animate_animator::finish() {
  element* e = live_element_with_view(this);
  if (!e) return false;
  view* v = e->get_view();
  v->stop_animation(e, this);
  // Called for its effect of resolving the style; the answer is not needed. Unlike cancel, nothing
  // here asks for a window update.
  e->get_style(v);
  return true;
}

bool css_std_animate_animator::play() {
  element* e = live_element_with_view(this);
  if (!e) return false;
  // A running animator is not started again: linked twice, the chain
  // would lead back to itself and no walk over it would end.
  for (animation* p = e->animations(); p; p = p->next.ptr())
    if (p == this) return false;
  e->get_view()->on_element_animation(e, this);
  return true;
}

// --- finding -------------------------------------------------------------------------------------

css_std_property_animator* find_property_animator(const element* e) {
  return static_cast<css_std_property_animator*>(find_animation(e, css_std_property_animator::class_id()));
}

css_std_animate_animator* find_keyframes_animator(const element* e) {
  return static_cast<css_std_animate_animator*>(find_animation(e, css_std_animate_animator::class_id()));
}

effect_animator* find_effect_animator(const element* e) {
  // The worker class declares no class id of its own, so a running worker is found here as an
  // effect_animator.
  return static_cast<effect_animator*>(find_animation(e, effect_animator::class_id()));
}

// --- the decision on a style change ----------------------------------------------------------------

namespace {

// "No transitions" comes in three forms: a null list, the shared none instance and a list without
// items. Null styles are accepted and answer false.
bool has_transitions(const style* s) {
  return s && s->transitions && s->transitions.ptr() != transition_def::none_instance() &&
         s->transitions->items.size() > 0;
}

// Compared by address with the shared null style. A null pointer is not "unstyled", so callers
// test for it separately.
bool is_unstyled(const style* s) { return s == null_style(); }

bool has_effect(const style* s) { return s && s->transition_effect && s->transition_effect->effect != 0; }

void resolve_if_unstyled(view* v, element* e) {
  if (is_unstyled(e->c_style)) e->resolve_style(v, e->get_document(), false, false);
}

}  // namespace

// Decides in order: a blend effect excludes the rest, while a transition and a keyframe animation
// may both start from one change. True only means that there was an element, not that anything
// started.
bool view::start_style_animations(element* e, style* previous, int level) {
  if (!e) return false;
  // Starting, stopping and resolving below may replace the element's style, so the handles keep
  // the element and both compared styles alive, and "current" stays the style this decision began
  // with.
  const tool::handle<element> keep(e);
  const tool::handle<style> current(e->c_style);
  const tool::handle<style> before(previous);

  if (has_effect(current) && level == 2) {
    if (effect_animator* running = find_effect_animator(e)) {
      // A worker's retarget always answers true, so a style change made by its own mutator does
      // not stop it. When an ordinary effect declines, it is stopped and no new one starts in this
      // call.
      if (!running->retarget(this, e, current, before)) stop_animation(e, running);
    } else {
      tool::handle<effect_animator> a(new effect_animator());
      a->state = 0;
      start_animation(e, a, current, before);
    }
    return true;
  }

  // The null and unstyled tests must come before needs_transition, which reads both styles; they
  // also keep an element's first style from being animated. If the list remains but no listed
  // property differs, neither branch runs and a running transition continues undisturbed.
  if (has_transitions(current) && before && !is_unstyled(before) &&
      css_std_property_animator::needs_transition(current->transitions, before, current)) {
    // The old animator goes first, since find_property_animator answers only the first of its
    // class and a second one in the chain would be missed by later stops.
    if (css_std_property_animator* running = find_property_animator(e)) stop_animation(e, running);
    tool::handle<css_std_property_animator> a(new css_std_property_animator(before, current));
    start_animation(e, a, current, before);
    resolve_if_unstyled(this, e);
  } else if (has_transitions(before) && !has_transitions(current)) {
    if (css_std_property_animator* running = find_property_animator(e)) stop_animation(e, running);
    resolve_if_unstyled(this, e);
  }

  // A null or unstyled predecessor counts as inactive, so an element whose first style names an
  // animation takes the plain start branch.
  const bool was_active = before && !is_unstyled(before) && before->has_animation();
  const bool is_active = current && current->has_animation();
  auto start_keyframes = [&]() {
    tool::handle<css_std_animate_animator> a(new css_std_animate_animator());
    // The element and name are set before start_animation, so that they are in place when the
    // animator's start and steps run.
    a->element_ = e;
    a->anim_name = current->animation_name;
    start_animation(e, a, current, before);
  };
  if (was_active && is_active) {
    // Only the name is compared: going from "spin" to "spin" with another duration leaves the
    // running animator alone, while "spin" to "fade" stops it and starts a new one.
    if (!(before->animation_name == current->animation_name)) {
      if (css_std_animate_animator* running = find_keyframes_animator(e)) stop_animation(e, running);
      start_keyframes();
    }
  } else if (is_active) {
    start_keyframes();
  } else if (was_active) {
    if (css_std_animate_animator* running = find_keyframes_animator(e)) stop_animation(e, running);
  }
  return true;
}

}  // namespace html
