// The animators a style change attaches to an element: CSS transitions
// (html::css_std_property_animator), CSS keyframe animations
// (html::css_std_animate_animator, also a script object "animation") and
// content-change effects (html::effect_animator and its worker).
//
// These classes fix the animators' identities (names, class names, event
// codes) and the decision, on every style change, of which to start,
// restart or stop (view::start_style_animations). Their stepping belongs to
// the animation engine; until it runs them, `start` answers 0, so that
// view::start_animation detaches an animator again at once.
//
// The keyframe animator's script methods ("cancel", "commitStyles",
// "finish", "pause", "play") and read-only properties ("currentTime",
// "startTime") go through one passport shared by every instance. A failure
// of the operation behind a method reaches the script as a script error
// carrying the message, never as an ordinary string result.
#pragma once

#include <cstdint>

#include "engine/html/base/html_asset.h"
#include "engine/html/view/html_animation.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_hash.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_tvalue.h"

namespace html {

class style;
class keyframes;

// CSS transitions of the element's changed properties.
class css_std_property_animator : public animation {
  TOOL_CLASS_ID("css_std_property_animator", animation)

 public:
  css_std_property_animator(style* from, style* to);
  ~css_std_property_animator() override;

  const char* name() const override { return "transition"; }
  uint32_t event_code() const override { return 161; }
  bool animates_style() const override { return true; }
  // The image the transition shows for the layer when it animates one;
  // otherwise the next animator's answer (null at the end of the chain).
  gool::image* fore_image() override;
  gool::image* back_image() override;
  // A transition never composes with another animator.
  virtual bool is_composite() const { return false; }

  tool::handle<style> from_style;
  tool::handle<style> to_style;
  tool::handle<gool::image> shown_fore;
  tool::handle<gool::image> shown_back;
};

// A CSS keyframe animation; scripts see it as an "animation" object.
class css_std_animate_animator : public animation, public dravin::om::asset<css_std_animate_animator> {
  TOOL_CLASS_ID("css_std_animation_animator", animation)

 public:
  css_std_animate_animator();
  ~css_std_animate_animator() override;

  const char* name() const override { return "animation"; }
  vom_asset_t* get_asset() override { return dravin::om::asset<css_std_animate_animator>::as_asset(); }
  bool stop_on_suspend(view* v, element* e) override { return false; }
  bool animates_style() const override { return true; }

  // The asset's life is the animator's reference count.
  int32_t asset_add_ref() override;
  int32_t asset_release() override;
  void asset_finalize() override {}
  const dravin::om::passport* asset_get_passport() override;
  static css_std_animate_animator* of_asset(vom_asset_t* a);

  // --- what scripts call (the animation engine refines them) ------------------------
  // True while the element lives and has a view: stops the animator there.
  virtual bool cancel();
  // True while the element lives and has a view: one step applied.
  virtual bool commit_styles();
  virtual bool finish();
  // Pausing is not offered: false.
  virtual bool pause() { return false; }
  virtual bool play();
  virtual int current_time() const { return current_ms; }
  virtual int start_time_ms() const { return started_ms; }

  tool::weak_handle<element> element_;
  tool::string anim_name;
  tool::handle<html::keyframes> frames;
  int current_ms = 0;
  int started_ms = 0;
};

// A content-change effect between two pictures of the element.
class effect_animator : public animation {
  TOOL_CLASS_ID("effect_animator", animation)

 public:
  effect_animator();
  ~effect_animator() override;

  const char* name() const override { return "effectAnimation"; }
  // The effect's running state follows a changed style; false when the
  // effect cannot go on (the caller then stops it).
  virtual bool update(view* v, element* e, style* current, style* previous) { return false; }
  // Whether the worker has taken over the drawing.
  virtual bool is_worker() const { return false; }

  tool::int_v phase;
};

// Keeps the effect animator's identity (class and class name).
class effect_animator_worker : public effect_animator {
 public:
  bool is_worker() const override { return true; }
};

// The element's first animator of each class, or null.
css_std_property_animator* find_property_animator(const element* e);
css_std_animate_animator* find_keyframes_animator(const element* e);
effect_animator* find_effect_animator(const element* e);

}  // namespace html
