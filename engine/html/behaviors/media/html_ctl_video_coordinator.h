// html::behavior::video_coordinator_ctl: the "video-coordinator" behavior,
// which paces the repainting of the videos inside its element. Videos look
// for it with "video-coordinate" (214) when they start and post
// "video-frame-ready" (215) for each new frame; instead of each video
// repainting itself, the coordinator repaints its whole element once per
// tick of its own timer animation.
//
// Invariants: the tick period is `interval` ms, 1000 / fps truncated (fps
// from "video-fps", attribute or style, default 30; "FPS" from scripts);
// zero, negative and non-numeric rates give 32 ms. The timer runs only while
// frames arrive: the first report starts it, the eleventh tick in a row
// without a report stops it. However many videos report between two ticks,
// the element is repainted once. The innermost coordinator above a video
// answers its search: an answered event is marked handled and outer ones
// see it no more.
// Costs: one repaint per tick while frames arrive; nothing while none do.
// UI thread only: videos on other threads reach it by posted events.
#pragma once

#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_control_types.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_animation.h"

namespace html::behavior {

// The tick of a frame rate: 1000 / fps in single precision, truncated (and
// saturated); 32 for rates that are not positive numbers.
uint32_t video_tick_interval(float fps);

class video_coordinator_ctl : public ctl, public animation {
 public:
  video_coordinator_ctl() : ctl(EVENT_GROUP_BEHAVIOR) {}

  const dravin::om::passport* asset_get_passport() override;
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_NO_TYPE; }
  bool attach(view& v, element* e) override;
  void detach(view& v, element* e) override;
  element* get_content_root(element* e) override { return e; }
  bool on_behavior_event(view& v, element* e, event_behavior& evt) override;

  const char* name() const override { return "video-coordinator"; }
  // The view's sweep of transient animations leaves the timer running.
  bool stop_on_suspend(view*, element*) override { return false; }
  uint32_t start(view* v, element* e, const style* current, const style* previous) override;
  uint32_t step(view* v, element* e, uint64_t now) override;
  void stop(view* v, element* e) override;

  bool set_fps(float fps);
  float get_fps() const { return 1000.0f / float(interval); }

  view* view_ = nullptr;
  element* element_ = nullptr;
  bool running = false;
  bool frame_pending = false;
  uint32_t interval = 33;
  uint32_t idle_ticks = 0;
};

// The "video-coordinator" factory, kept for the process's life.
extern tool::handle<ctl_factory> the_video_coordinator_factory;

}  // namespace html::behavior
