// The animators a style change attaches to an element: CSS transitions
// (html::css_std_property_animator), CSS keyframe animations
// (html::css_std_animate_animator, also a script object "animation") and
// content-change effects (html::effect_animator and its worker).
//
// These classes fix the animators' identities (names, class names, event
// codes) and the decision, on every style change, of which to start,
// restart or stop (view::start_style_animations).
//
// The keyframe animator's script methods ("cancel", "commitStyles",
// "finish", "pause", "play") and read-only properties ("currentTime",
// "startTime") go through one passport shared by every instance. A failure
// of the operation behind a method reaches the script as a script error
// carrying the message, never as an ordinary string result.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/gool/gool_morphing_image.h"
#include "engine/html/base/html_asset.h"
#include "engine/html/style/html_style_parts.h"
#include "engine/html/view/html_animation.h"
#include "engine/html/view/html_property_step.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_tvalue.h"

namespace html {

class style;
class keyframes;

// CSS transitions of the element's changed properties. One context per
// property of the new style's transition list (html_property_step.h);
// every step moves each context, then writes the values of the whole
// chain into the element's private used style and asks the view for the
// update the difference needs. The animator finishes once no context
// runs; stopping it asks for one more update of the largest change kind
// it produced, so the element styles again without its values.
class css_std_property_animator : public animation {
  TOOL_CLASS_ID("css_std_property_animator", animation)

 public:
  using property_ctx = html::property_ctx;

  css_std_property_animator(style* old_style, style* new_style);
  ~css_std_property_animator() override;

  const char* name() const override { return "transition"; }
  uint32_t event_code() const override { return 161; }
  bool animates_style() const override { return true; }
  // Captures every listed property between the two styles and answers the
  // first step at the view's clock (0 without a transition list).
  uint32_t start(view* v, element* e, const style* current, const style* previous) override;
  // 16 while a property runs, else 0.
  uint32_t step(view* v, element* e, uint64_t now) override;
  // The base stop, then the update of the largest change kind seen.
  void stop(view* v, element* e) override;
  // The current values over `s`, then the rest of the chain's; true.
  bool apply_style(view* v, element* e, style* s) override;
  // The morph image of the layer when it animates one; otherwise the
  // next animator's answer (null at the end of the chain).
  gool::image* fore_image() override;
  gool::image* back_image() override;
  // A transition never composes with another animator.
  virtual bool is_composite() const { return false; }
  // Starts the running properties over towards the new style from where
  // they stand; answers the largest duration + delay.
  uint32_t retarget(view* v, element* e, style* new_style, style* old_style);

  // Whether a listed property differs between the two styles.
  static bool needs_transition(const transition_def* def, const style* old_style, const style* new_style);
  // Captures one property of the list between the styles.
  void init_property(view* v, element* e, const transition_item& item, property_ctx& ctx, const style* old_style,
                     const style* new_style);

  tool::handle<transition_def> transitions;
  uint64_t now = 0;
  bool finished = false;
  int change_kind = 0;
  tool::dictionary<uint32_t, property_ctx> properties;
  tool::handle<gool::morphing_image> back_morph;
  tool::handle<gool::morphing_image> fore_morph;
  tool::handle<style> old_style;
  tool::handle<style> new_style;

  // The pass again over the used record the last pass left, when that is
  // still the element's, held by nothing else, unedited since (its packed
  // values' serial) and copied from the computed record the element has
  // now (by address and serial), and every property goes straight into a
  // field (width, height, left, top, opacity): only those fields are
  // written, through the setter's own conversions, and the change kind is
  // the one the whole-record comparison gives for them. Answers -1 where
  // any of that fails, and the caller makes the record anew.
  int rewrite_in_place(view* v, element* e);
  // Notes the record a whole pass made, for rewrite_in_place.
  void note_pass_record(const element* e, const style* written);

 private:
  const style* pass_record = nullptr;
  uint64_t pass_record_serial = 0;
  const style* pass_base = nullptr;
  uint64_t pass_base_serial = 0;
};

// The used-style pass the CSS animators share after they stepped: the
// element's used style becomes a private copy of its computed style, the
// chain writes its values into it, and the view hears of the change (an
// update of its kind, or a repaint of the element). Answers the kind.
int apply_animated_style(view* v, element* e);
// The passes keep the records they let go of for the next passes of the
// same tick; this lets go of them (the view does after each tick and when
// its animations stop), so that nothing a record refers to (images,
// script values) outlives the animations.
void release_kept_style_records();
// Takes the context's from, to and current values of its property from
// the two styles (the capture table of transitions; `keyframe` drops the
// transition-only rules: the transparent fill-in of a missing box shadow
// and the special forms of pictures, offsets, opacity and position).
void capture_property(view* v, element* e, property_ctx& c, const style* was, const style* now, bool keyframe);
// Writes the contexts' current values (last to first) into `s`.
void write_properties(view* v, element* e, tool::dictionary<uint32_t, property_ctx>& props, style* s);

// A CSS keyframe animation; scripts see it as an "animation" object.
//
// The named @keyframes (from the style's own style bag, the document's,
// then the master sheet's) is walked as segments between neighbouring
// keyframes; each segment captures the properties its from keyframe
// declares between the used style with that keyframe applied and the
// same with the to keyframe applied, and steps them like transitions.
// "reverse", and "alternate" / "alternate-reverse" on their iterations,
// run a segment backwards with the easing mirrored. A paused play state
// holds the values and lets the clock run, so the animation resumes where
// the clock has got to. The number of segments is iterations x
// (keyframes - 1) in 64 bits; "infinite" never ends by itself and fewer
// than two keyframes end at the first step.
class css_std_animate_animator : public animation, public dravin::om::asset<css_std_animate_animator> {
  TOOL_CLASS_ID("css_std_animation_animator", animation)

 public:
  using property_ctx = html::property_ctx;

  css_std_animate_animator();
  ~css_std_animate_animator() override;

  const char* name() const override { return "animation"; }
  vom_asset_t* get_asset() override { return dravin::om::asset<css_std_animate_animator>::as_asset(); }
  bool stop_on_suspend(view* v, element* e) override { return false; }
  bool animates_style() const override { return true; }
  // Finds the keyframes (a restart keeps them and only rewinds); 0 when
  // the style names none or the definition is missing (reported).
  uint32_t start(view* v, element* e, const style* current, const style* previous) override;
  // 16 while running, 0 once the segments are spent or the element's
  // style names another animation.
  uint32_t step(view* v, element* e, uint64_t now) override;
  // The base stop; then, when a step changed the style, the element's
  // styles are resolved again and it is updated.
  void stop(view* v, element* e) override;
  bool apply_style(view* v, element* e, style* s) override;
  // Begins the next segment; false once the budget is spent.
  bool next_segment(view* v, element* e);

  // The asset's life is the animator's reference count.
  int32_t asset_add_ref() override;
  int32_t asset_release() override;
  void asset_finalize() override {}
  const dravin::om::passport* asset_get_passport() override;
  static css_std_animate_animator* of_asset(vom_asset_t* a);

  // --- what scripts call ----------------------------------------------------------------
  // Each answers false, doing nothing, when the element is gone or has no
  // view. "cancel" stops the animator and updates the window at once;
  // "commitStyles" runs one step at the clock; "finish" stops it and
  // resolves the element's style; "play" starts it again from its first
  // segment. Pausing is not offered: false.
  virtual bool cancel();
  virtual bool commit_styles();
  virtual bool finish();
  virtual bool pause() { return false; }
  virtual bool play();
  // The next step's time and the start time, in the 32 bits scripts read.
  virtual int current_time() const { return int(uint32_t(next_time)); }
  virtual int start_time_ms() const { return int(uint32_t(start_time)); }

  tool::weak_handle<element> element_;
  uint32_t duration = 0;
  uint32_t delay = 0;
  uint64_t now = 0;
  uint64_t segment_start = 0, segment_end = 0;
  uint64_t delay_end = 0;  // 0 once the delay is over
  uint64_t segment_counter = 0;
  uint64_t segment_budget = 0;  // segments + 1
  bool endless = false;         // "infinite": the budget is never reached
  int change_kind = 0;
  tool::string anim_name;
  tool::handle<html::keyframes> frames;
  tool::dictionary<uint32_t, property_ctx> properties;
};

// A blend effect: the element is painted twice into bitmaps, with its old
// and its new look, and for the effect's duration the two pictures are
// cross-faded ("blend", "blend-atop": the whole element, through draw) or
// slid, slid over, removed or scrolled (kinds 3-18: the content layer,
// through draw_content) in place of the element's own painting.
//
// State: 0 entering the new look with the new style's effect, 1 the same
// running backwards, 2 leaving the old look with the old style's effect, 3
// that one backwards. A state change back to the look the effect comes
// from reverses it from where it stands (retarget); any other look makes
// the drawing stop (the element paints that look at once) and, when it
// carries an effect, the restyle step removes the animator.
class effect_animator : public animation {
  TOOL_CLASS_ID("effect_animator", animation)

 public:
  effect_animator();
  ~effect_animator() override;

  const char* name() const override { return "effectAnimation"; }
  uint32_t start(view* v, element* e, const style* current, const style* previous) override;
  // Repaints the snapshot area; 16 until the end time has passed, then 0.
  uint32_t step(view* v, element* e, uint64_t now) override;
  bool draw(view* v, gool::graphics* gx, element* e, gool::geom::point_t<int> at) override {
    return draw_frame(v, gx, e, at, 0);
  }
  bool draw_content(view* v, gool::graphics* gx, element* e, gool::geom::point_t<int> at) override {
    return draw_frame(v, gx, e, at, 1);
  }
  // The pictures at the eased progress of the last step; false (the
  // element paints itself) unless the hook is the effect's pass, both
  // pictures exist, the end has not come, an easing is set and the
  // element still shows the look the state expects.
  bool draw_frame(view* v, gool::graphics* gx, element* e, gool::geom::point_t<int> origin, int hook);
  // The element's state changed again: true when it went back to the look
  // the effect comes from (the effect then runs backwards from here).
  virtual bool retarget(view* v, element* e, style* new_style, style* old_style);
  virtual void apply_old_look(view* v, element* e);
  virtual void apply_new_look(view* v, element* e);
  virtual bool has_preset_effect() const { return false; }
  // The two snapshots (the whole element, or its content layer).
  void snapshot_whole(view* v, element* e);
  void snapshot_content(view* v, element* e);
  // Whether the worker has taken over the drawing.
  virtual bool is_worker() const { return false; }

  tool::handle<animated_effect> effect;
  uint8_t pass = 0;
  tool::int_v state;
  ease::ease_function easing;
  uint32_t duration = 0;
  tool::handle<gool::image> old_picture, new_picture;
  tool::handle<style> old_style, new_style;
  gool::geom::point_t<int> offset;
  gool::geom::size_t<int> size;
  uint64_t start_ms = 0, now = 0, end = 0;

 private:
  void snapshot(view* v, element* e, bool whole);
  bool paint_picture(view* v, element* e, gool::image* into, gool::geom::point_t<int> pos, bool whole);
};

// The effect of a change made by a function (change_with_effect): the
// mutator makes the new look between the two snapshots.
class effect_animator_worker : public effect_animator {
 public:
  using mutator = std::function<bool(view*, element*)>;
  effect_animator_worker() = default;
  effect_animator_worker(mutator m, animated_effect* fx, int direction_state);
  bool is_worker() const override { return true; }
  bool retarget(view*, element*, style*, style*) override { return true; }
  void apply_old_look(view*, element*) override {}
  void apply_new_look(view* v, element* e) override;
  bool has_preset_effect() const override { return true; }
  void release_script_values() override {
    change = nullptr;
    end_callbacks.clear();
  }

  mutator change;
};

// Changes the element through the mutator: animated by a worker when the
// view's animations are on and an effect is given or the element's used
// style has one (the running worker is answered); otherwise the mutator
// runs at once on the view's element stack, the updates are committed and
// no animation is answered.
tool::handle<animation> change_with_effect(view* v, element* e, effect_animator_worker::mutator m, animated_effect* fx,
                                           int direction_state);

// The element's first animator of each class, or null.
css_std_property_animator* find_property_animator(const element* e);
css_std_animate_animator* find_keyframes_animator(const element* e);
effect_animator* find_effect_animator(const element* e);

}  // namespace html
