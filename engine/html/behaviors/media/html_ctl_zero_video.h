// html::behavior::zero_video_ctl: a video whose frames the host pushes. It
// is two things at once: the video destination a host application holds
// (an object-model asset whose C record is dv_video_destination_class_t,
// sdk/include/dravin_video.h) and a video behavior (video_ctl) whose frame
// bitmap is what the host pushed. custom_video_ctl is the "custom-video"
// behavior, always fed by the host, with the script property
// "renderingSite" that hands scripts the destination.
//
// Invariants:
// - One reference count (tool::resource) governs both faces: the element,
//   the host and events each hold the object.
// - Pushes, stream changes, the repaint tick and painting run under the
//   video base's frame lock, so a frame is never painted half written.
// - Nothing is read past what a push hands over: a push whose data is
//   shorter than its frame, rows or region, and a region outside the frame,
//   is refused (false) and changes nothing.
// - Frames are at most 16384 pixels a side (sized in 64 bits).
// - `streaming` is 1 from begin_stream to end_stream; video-start is
//   posted once per stream, video-stop (reason 1) once at its end.
// Costs: a whole-frame push converts the frame once; memory in the
// bitmap's own format is adopted without a copy; a region converts only
// its pixels, and the repaint covers the union of the regions since the
// stream began.
// Threads: pushes and stream changes from any thread (events are posted);
// the bind, the rebind, the repaint tick and the media operations on the UI
// thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/gool/gool_video_convertor.h"
#include "engine/html/behaviors/media/html_ctl_video.h"
#include "sdk/include/dravin_video.h"

namespace dravin {

// The destination as the engine implements it: the C record whose table
// dispatches to these operations.
class video_destination : public vom_asset_t {
 public:
  virtual int32_t destination_add_ref() = 0;
  virtual int32_t destination_release() = 0;
  virtual bool destination_get_interface(const char* name, void** out) = 0;
  virtual const vom_passport_t* destination_get_passport() = 0;
  virtual bool is_attached() = 0;
  virtual bool begin_stream(int width, int height, int code, vom_asset_t* source) = 0;
  virtual bool end_stream() = 0;
  virtual bool push_frame(const uint8_t* data, uint32_t size) = 0;
  virtual bool push_frame_rows(const uint8_t* data, uint32_t size, uint32_t stride) = 0;
  virtual bool push_frame_memory(const uint8_t* data, uint32_t size, uint32_t stride, dv_video_release_func release,
                                 void* user) = 0;

 protected:
  virtual ~video_destination() = default;
};

class fragmented_video_destination : public video_destination {
 public:
  fragmented_video_destination();
  virtual bool push_frame_region(const uint8_t* data, uint32_t size, int x, int y, int width, int height) = 0;
  static fragmented_video_destination* from_asset(vom_asset_t* a) {
    return static_cast<fragmented_video_destination*>(a);
  }
  // The C table every destination's record points to.
  static const dv_video_destination_class_t destination_class;
};

}  // namespace dravin

namespace html::behavior {

inline constexpr int VIDEO_MAX_FRAME_SIDE = 16384;

class zero_video_ctl : public dravin::fragmented_video_destination, public video_ctl {
 public:
  zero_video_ctl() = default;
  ~zero_video_ctl() override;
  tool::string get_behavior_name() const override { return "video"; }

  // --- the destination face ------------------------------------------------------------
  int32_t destination_add_ref() override { return add_ref(); }
  int32_t destination_release() override { return release(); }
  // Only the two destination interface names.
  bool destination_get_interface(const char* name, void** out) override;
  const vom_passport_t* destination_get_passport() override { return nullptr; }
  bool is_attached() override;
  bool begin_stream(int width, int height, int code, vom_asset_t* source) override;
  bool end_stream() override;
  bool push_frame(const uint8_t* data, uint32_t size) override;
  bool push_frame_rows(const uint8_t* data, uint32_t size, uint32_t stride) override;
  bool push_frame_memory(const uint8_t* data, uint32_t size, uint32_t stride, dv_video_release_func release,
                         void* user) override;
  bool push_frame_region(const uint8_t* data, uint32_t size, int x, int y, int width, int height) override;
  virtual void notify_stream_stopped(uint8_t reason);
  vom_asset_t* destination() { return static_cast<vom_asset_t*>(static_cast<dravin::video_destination*>(this)); }

  // Sends the bind request (212) to the element twice, the second time with
  // the destination in the reason: true when the second send was handled.
  bool offer_to_host(view& v, element* e);

  // --- the behavior face: the media operations go to the host's source -----------------
  bool load(const tool::url&) override { return true; }
  void unload() override;
  bool is_loaded() override { return loaded.is_defined() && loaded.val() != 0; }
  bool is_ended() override;
  double get_duration() override;
  gool::geom::size_t<int> get_frame_size() override;
  bool play() override;
  void stop() override;
  bool is_playing() override { return streaming.load() == 1; }
  void rewind() override { set_position(0); }
  bool set_position(double seconds) override;
  double get_position() override;
  bool set_volume(double v) override;
  double get_volume() override;
  bool set_balance(double b) override;
  double get_balance() override;
  void on_started() override;
  using video_ctl::stop;

  void detach(view& v, element* e) override;
  bool on_behavior_event(view& v, element* e, event_behavior& evt) override;
  // The repaint tick: event 216, then a repaint of what changed.
  uint32_t step(view* v, element* e, uint64_t now) override;

  tool::handle<gool::color_space_converter> converter;
  // Converts one row of the stream's format (rows and regions).
  tool::handle<gool::color_space_converter> row_converter;
  gool::color_space code = gool::color_space::none;
  vom_asset_t* source = nullptr;  // held: one reference
  tool::int_v loaded;             // never set
  std::atomic<int> streaming{0};
  uint32_t seen_generation = 0;
  const gool::bitmap* seen_frame = nullptr;  // compared only
  gool::geom::rect_t<int> update_rect;       // empty until the first region
  bool update_rect_set = false;

 private:
  const dv_video_feed_class_t* feed() const;
  void set_source(vom_asset_t* s);
  // After a taken push: frame-ready to the coordinator.
  void frame_taken();
  // Converts the rows of data `stride` apart into the frame; false when the
  // format has no per-pixel size or a row is wider than the stride.
  bool convert_rows(gool::bitmap* f, const uint8_t* data, uint32_t size, uint32_t stride);
};

class custom_video_ctl : public zero_video_ctl {
 public:
  tool::string get_behavior_name() const override { return "custom-video"; }
  // "video" with the one read-only property "renderingSite", on both faces.
  const dravin::om::passport* asset_get_passport() override;
  const vom_passport_t* destination_get_passport() override { return asset_get_passport(); }
  // The rebind request (213) offers the destination again and is handled.
  bool on_behavior_event(view& v, element* e, event_behavior& evt) override;
};

// The frame's changed area (frame pixels) in the element's rendering box:
// scaled by box width / frame width on both axes, the far corner rounded.
gool::geom::rect_t<int> video_update_area(const gool::geom::rect_t<int>& update, const gool::geom::rect_t<int>& box,
                                          int frame_width);

// The bind request of the "video" factory: a host-fed video when the host
// takes the element's destination, else null.
ctl* try_host_video(element* e);
// The "custom-video" factory's create: null outside a view.
ctl* create_custom_video(element* e);

}  // namespace html::behavior
