// html::behavior::lottie_ctl: the "lottie" behavior, a player of Lottie
// animations (JSON documents of vector layers and keyframes). The animation
// library parses the document and renders single frames; the player loads
// the document through the view's requests, owns the parsed animation, runs
// as an html::animation on the element and hands each rendered bitmap to
// the element as its foreground image. It draws nothing itself.
//
// Invariants:
// - `frame` is the next frame to render while playing, the frame shown
//   while stopped; with an animation loaded, frame, start_frame and
//   end_frame are below `frames` (> 0). An animation with no frames or no
//   size counts as not loaded: the previous one stays.
// - Rendering is double-buffered: each step shows the bitmap rendered one
//   step earlier and starts the next render on a worker thread; the
//   step that ends the range shows the last one rendered. At
//   most one render is in flight; the UI thread waits for it before it
//   shows, drops or replaces its bitmap, destroys the animation or detaches.
// - The step period is max(16, frame_interval / max(0.001, speed)) ms; a
//   step always advances exactly one frame.
// - Frame bitmaps are at most 4096 x 4096 pixels (sized in 64 bits); a
//   larger surface renders nothing.
// - Without the animation library (html_lottie_library.h) nothing loads:
//   the element shows no animation.
// - A document past the bounds of html_lottie_bounds.h (precomposition
//   depth, objects built) never reaches the library: the load changes
//   nothing, as for a document that does not parse.
// Costs: a fresh bitmap of surface_size per rendered frame; the JSON is
// parsed once per load (the library caches it under the URL).
// UI thread only; the render worker writes only into `next_image`.
// Misuse: the property override and script members need an animation
// loaded and answer false without one.
#pragma once

#include <cstdint>
#include <future>
#include <memory>

#include "engine/gool/gool_bitmap.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/behaviors/media/html_lottie_library.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_control_types.h"
#include "engine/html/view/html_animation.h"
#include "engine/tool/tl_value.h"

namespace html {
class request;
}

namespace html::behavior {

inline constexpr uint8_t LOTTIE_LOOP_REASON = 2;
inline constexpr int LOTTIE_MAX_SURFACE_SIDE = 4096;

// Numbers made integers: truncated, saturated to the unsigned range, NaN 0.
uint32_t lottie_saturated_ms(double ms);
// The delay between steps at the speed: max(16, interval / max(0.001,
// speed)), saturated; NaN speeds count as the minimum.
uint32_t lottie_step_delay(uint32_t frame_interval, float speed);

class lottie_ctl : public ctl, public animation {
 public:
  lottie_ctl();
  ~lottie_ctl() override;

  // --- ctl ---------------------------------------------------------------------------
  const dravin::om::passport* asset_get_passport() override;
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_IMAGE; }
  bool attach(view& v, element* e) override;
  void detach(view& v, element* e) override;
  void on_size(view& v, element* e) override { update_surface_size(); }
  void on_attribute_change(view& v, element* e, gool::symbol name) override;
  bool get_intrinsic_width(view& v, element* e, int& out) override;
  bool get_intrinsic_height(view& v, element* e, int& out) override;
  gool::image* get_content_image(view& v, element* e) override { return frame_image.ptr(); }

  // --- animation ---------------------------------------------------------------------
  const char* name() const override { return "lottieAnimation"; }
  // The view's sweep of transient animations leaves the player running.
  bool stop_on_suspend(view*, element*) override { return false; }
  uint32_t start(view* v, element* e, const style* current, const style* previous) override;
  uint32_t step(view* v, element* e, uint64_t now) override;
  void stop(view* v, element* e) override;
  gool::image* fore_image() override { return frame_image.ptr(); }

  // --- the player --------------------------------------------------------------------
  // Asks for the animation at the URL (UTF-8, used as given): false when it
  // is the URL asked for already; an empty URL drops the picture and stops.
  bool load_url(const tool::string& new_url);
  // Sets the range (an integer is a frame, a float a fraction; `to` is
  // exclusive, anything else means the whole animation) and starts.
  bool play(const tool::value& from, const tool::value& to);
  bool start_playback();
  bool stop_playback();
  // Shows frame n modulo `frames` at once (rendered synchronously).
  bool goto_frame(uint32_t n);
  // The completion of a load request: a document that parses replaces the
  // animation.
  void on_loaded(request* rq);
  void update_surface_size();
  // Overrides a property of the objects the key path selects with a
  // constant value (a colour, number, angle or pair): true when the library
  // got an override.
  bool update_property(const tool::ustring& path, tool::ustring property, tool::value value);
  // Applies the element's "PARAM" children (path, prop, value).
  void apply_params();
  bool loaded() const { return animation_ != nullptr; }

  view* view_ = nullptr;
  element* element_ = nullptr;
  tool::string url;
  bool loop = false;
  bool autoplay = false;
  float speed = 1.0f;
  bool playing = false;
  bool forward = true;
  uint32_t frame = 0;
  uint32_t frames = 0;
  uint32_t start_frame = 0;
  uint32_t end_frame = 0;
  uint32_t frame_interval = 0;
  uint32_t duration = 0;
  gool::geom::size_t<int> surface_size;
  lottie_animation_ptr animation_;
  std::future<void> pending_render;  // the render in flight on the worker
  tool::handle<gool::bitmap> frame_image;
  tool::handle<gool::bitmap> next_image;
  gool::geom::size_t<int> natural_size;

 private:
  bool render_frame(view* v, element* e);
  uint32_t step_delay() const { return lottie_step_delay(frame_interval, speed); }
  void wait_for_render();
  // Waits for the render in flight and shows its bitmap.
  void show_last_render();
  // A transparent bitmap of surface_size; null when the size is empty or
  // past the bound.
  tool::handle<gool::bitmap> new_frame_bitmap() const;
  void post_event(uint32_t code, uint8_t reason);
};

// Registers the "lottie" factory (kept for the process's life).
void init_lottie_behavior();
extern tool::handle<ctl_factory> the_lottie_factory;

}  // namespace html::behavior
