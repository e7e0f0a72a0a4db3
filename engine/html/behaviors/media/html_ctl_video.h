// html::behavior::video_ctl: the base of the video behaviors. It binds a
// video to an element, holds the current frame as a 32-bit bitmap that the
// element paints as its foreground image, raises the video events on the
// element, finds its video coordinator when playback starts, and declares
// the playback operations each media back end implements (it is abstract).
//
// Events (behavior group, posted so that any thread may raise them; skipped
// while detached): 209 "video-ready", 210 "video-start", 211 "video-stop"
// (reason 1 at the end of the media), each with the element as target and
// source. When its own "video-start" sinks towards the element, the video
// sends "video-coordinate" (214) up from the element; a coordinator that
// answers is kept weakly and paces the repaints, otherwise the back end
// runs the behavior's own frame timer (start_frame_animation).
//
// Locking: `frame_lock` is recursive. Painting holds it while the element
// draws the frame; the named methods hold it for their whole call; back
// ends that write the frame on another thread hold it, or publish a new
// bitmap by swapping the handle under `frame_swap` (see swap_frame), which
// painting takes only for the copy of the handle.
// Attach reads "src": when present it is resolved against the document and
// loaded, and played when the element has "autoplay" (else it waits,
// stopped at its start, for a play). Every later change of "src" (the
// attribute, or the script's "src" property, which sets it) stops and
// unloads what played and loads the new source the same way; an empty or
// removed "src" leaves the video unloaded. Detach unloads.
#pragma once

#include <mutex>

#include "engine/gool/gool_bitmap.h"
#include "engine/html/behaviors/media/html_ctl_video_coordinator.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_control_types.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_animation.h"
#include "engine/tool/tl_url.h"

namespace html::behavior {

// An array value of the integers.
tool::value int_array_value(const tool::array<int>& items);

class video_ctl : public ctl, public animation {
 public:
  video_ctl() : ctl(0) {}
  ~video_ctl() override = default;

  // --- the playback operations of a back end -------------------------------------------
  virtual bool load(const tool::url& url) = 0;
  virtual void unload() = 0;
  virtual bool is_loaded() = 0;
  virtual bool is_ended() = 0;
  virtual double get_duration() = 0;
  virtual gool::geom::size_t<int> get_frame_size() = 0;
  virtual bool play() = 0;
  virtual void stop() = 0;
  virtual bool is_playing() = 0;
  virtual void rewind() = 0;
  virtual bool set_position(double seconds) = 0;
  virtual double get_position() = 0;
  virtual bool set_volume(double v) = 0;  // 0 silent .. 1 full
  virtual double get_volume() = 0;
  virtual bool set_balance(double b) = 0;  // -1 left .. 1 right
  virtual double get_balance() = 0;
  virtual void on_started() {}
  using animation::stop;

  // --- ctl --------------------------------------------------------------------------
  // The passport "video" (five methods, nine properties) and the named
  // methods "video..." and "audio..." (held under the frame lock).
  const dravin::om::passport* asset_get_passport() override;
  bool call_method(view& v, element* e, const char* name, const tool::value* argv, int argc,
                   tool::value& result) override;
  int get_ctl_type() const override { return CTL_IMAGE; }
  bool attach(view& v, element* e) override;
  void detach(view& v, element* e) override;
  void on_attribute_change(view& v, element* e, gool::symbol name) override;
  gool::image* get_content_image(view& v, element* e) override;
  bool draw_content(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) override;
  bool draw_foreground(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) override;
  bool is_focusable(const element* e) const override { return false; }
  element* get_content_root(element* e) override { return e; }
  bool on_behavior_event(view& v, element* e, event_behavior& evt) override;

  // --- animation --------------------------------------------------------------------
  const char* name() const override { return "video"; }
  bool stop_on_suspend(view*, element*) override { return false; }
  uint32_t start(view* v, element* e, const style*, const style*) override { return step(v, e, 0); }
  gool::image* fore_image() override { return current_frame().ptr(); }

  // --- members ----------------------------------------------------------------------
  // The script's "load": the text resolved against the element's document.
  bool load_url(tool::slice<char16_t> text);
  // What "src" names, loaded as attach and a change of "src" do.
  void load_source(element* e);
  void notify_ready(uint8_t reason) { post(EVENT_VIDEO_READY, reason); }
  void notify_started(uint8_t reason) { post(EVENT_VIDEO_START, reason); }
  void notify_stopped(uint8_t reason) { post(EVENT_VIDEO_STOP, reason); }
  bool has_coordinator() const { return coordinator.ptr() != nullptr; }
  bool start_frame_animation(view* v, element* e);
  bool stop_frame_animation(view* v, element* e);
  // [x, y, width, height] of the frame as drawn in the element's content box.
  tool::array<int> get_rendering_box();
  int get_frame_width() { return get_frame_size().x; }
  int get_frame_height() { return get_frame_size().y; }

  // The frame to paint, copied under the swap lock.
  tool::handle<gool::bitmap> current_frame();
  // Publishes a new frame bitmap (null drops it); the old one is released
  // after the lock, so painting that holds it keeps a valid bitmap.
  void swap_frame(tool::handle<gool::bitmap> next);

  view* view_ = nullptr;
  element* element_ = nullptr;
  tool::url src;
  gool::geom::rect_t<int> frame_rect;
  bool attached = false;
  std::recursive_mutex frame_lock;
  tool::weak_handle<element> coordinator;

 protected:
  void post(uint32_t code, uint8_t reason);

 private:
  std::mutex frame_swap;
  tool::handle<gool::bitmap> frame;
};

// Registers the video family's behaviors by name.
void init_video_behaviors();

}  // namespace html::behavior
