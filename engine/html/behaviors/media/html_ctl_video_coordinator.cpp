/*
 * Paces the repaints of videos inside one element with a single timer. A video finds it through a
 * search event, frame-ready events then start the timer, and each tick turns the frames announced
 * since the last one into one refresh. The flag running keeps the timer from being registered
 * twice, and a run of idle ticks ends it.
 */
#include "engine/html/behaviors/media/html_ctl_video_coordinator.h"

#include <cmath>
#include <stdexcept>

#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/behaviors/lists/html_ctl_select.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"

namespace html::behavior {

tool::handle<ctl_factory> the_video_coordinator_factory;

// Milliseconds per tick, truncated: 30 fps gives 33, 60 gives 16.
uint32_t video_tick_interval(float fps) {
  if (!(fps > 0.0f)) return 32;  // zero, negative and NaN
  const float ms = 1000.0f / fps;
  // As a float the limit rounds up to 2^32, so only values that fit reach the cast.
  return ms >= 4294967295.0f ? UINT32_MAX : uint32_t(ms);
}

tool::string video_coordinator_ctl::get_behavior_name() const {
  return factory_name(the_video_coordinator_factory, "video-coordinator");
}

// Accepts any number; a running timer takes up the new interval when its next step returns.
bool video_coordinator_ctl::set_fps(float fps) {
  interval = video_tick_interval(fps);
  return true;
}

bool video_coordinator_ctl::attach(view& v, element* e) {
  view_ = &v;
  element_ = e;
  float fps = 30.0f;
  e->get_attr_float(tool::make_slice("video-fps"), fps);
  set_fps(fps);
  return true;
}

void video_coordinator_ctl::detach(view& v, element* e) {
  if (view_ && element_) view_->stop_animation(element_, this);
  view_ = nullptr;
  element_ = nullptr;
}

bool video_coordinator_ctl::on_behavior_event(view& v, element* e, event_behavior& evt) {
  // Only a bubbling event nobody handled yet: the innermost coordinator.
  switch (evt.code_word) {
    // The replaced target is the answer: video_ctl compares it with its own element.
    case EVENT_VIDEO_COORDINATE: evt.target = e; return true;
    case EVENT_VIDEO_FRAME_READY:
      if (!running) {
        running = true;
        v.on_element_animation(e, this);
      }
      // After the start, so that its first step finds no frame pending.
      frame_pending = true;
      return true;
    default: return false;
  }
}

uint32_t video_coordinator_ctl::start(view* v, element* e, const style*, const style*) { return step(v, e, 0); }

// Ten empty ticks in a row are tolerated; the eleventh, about 363 ms at 33 ms each, ends the
// timer. Clearing running lets the next frame event start it again.
uint32_t video_coordinator_ctl::step(view* v, element* e, uint64_t) {
  if (frame_pending) {
    idle_ticks = 0;
    frame_pending = false;
    if (v) v->refresh_area(e, gool::geom::rect_t<int>());
  } else if (++idle_ticks > 10) {
    idle_ticks = 0;
    running = false;
    return 0;  // the view stops the animation, which calls stop
  }
  return interval;
}

// Resets everything, so a stop from outside, such as detach, also allows a fresh start.
void video_coordinator_ctl::stop(view* v, element* e) {
  idle_ticks = 0;
  frame_pending = false;
  running = false;
  animation::stop(v, e);
}

namespace {

int32_t pp_get_fps(vom_asset_t* a, dv_value* out) {
  return run_passport_value<video_coordinator_ctl>(
      a, out, [](video_coordinator_ctl& c) { return tool::value(double(c.get_fps())); });
}

// A value without a number falls back to 0, which gives the 32 ms interval.
int32_t pp_set_fps(vom_asset_t* a, dv_value* val) {
  return run_passport_setter<video_coordinator_ctl>(
      a, val, [](video_coordinator_ctl& c, tool::value& v) { return c.set_fps(float(v.get_double(0.0))); });
}

}  // namespace

const dravin::om::passport* video_coordinator_ctl::asset_get_passport() {
  static vom_property_def_t properties[1];
  static dravin::om::passport p{};
  // Filled once: windows on several threads ask at once.
  static const bool built = [] {
    properties[0] = passport_accessor("FPS", &pp_get_fps, &pp_set_fps);
    p.name = dravin::om::atom_of("videoCoordinator");
    p.methods = nullptr;
    p.n_methods = 0;
    p.properties = properties;
    p.n_properties = 1;
    return true;
  }();
  (void)built;
  return &p;
}

}  // namespace html::behavior
