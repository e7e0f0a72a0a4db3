// html::behavior::ds_video_ctl: the "video" behavior that plays a media
// file or URL through the playback graph (platform/dshow) and its own
// renderer filter (VideoRenderer), converting each decoded frame into the
// base's frame bitmap.
//
// Frames: the streaming thread converts each sample into a bitmap that
// painting does not hold (a spare, reused while nobody else holds it) and
// publishes it by swap_frame; a format change only drops the frames, so a
// bitmap being painted stays alive and whole. The UI thread's frame step
// repaints when the published bitmap or its generation moved, and ends the
// streaming at the end of the media ("video-stop" reason 1).
// Units: positions are seconds (media time counts 100 ns, saturated into
// 64 bits, NaN as 0); volume 0..1 maps linearly onto -10000..0 hundredths
// of a decibel, balance -1..1 onto -10000..10000.
// Local URLs open as POSIX paths; other URLs go to the graph as they are.
// An untrusted document's "file:" URL loads nothing, and the graph lets
// no network source open a local file (pl_dshow.h).
// Loading: the graph opens and probes the media on a worker thread while
// load waits. An untrusted document's load runs the thread's other
// windows meanwhile (a nested loop, its own view held as for a script's
// synchronous request; a close request gives the load up, which then
// fails); a trusted one waits alone. Either wait ends with the graph's
// limit of 10 s without progress. A media of sound alone connects no
// frame format: its frame size is 0 x 0, and "video-ready" is posted once
// it is open.
// Budgets: frames are refused past the picture limits of one image
// (gool::decode_limits) and the two frames a video keeps are charged to
// the document's pictures (html::image_pixel_account); a load they do not
// fit in fails and says so on the view's debug output.
#pragma once

#include <memory>
#include <thread>

#include "engine/gool/gool_pixel_account.h"
#include "engine/gool/gool_video_convertor.h"
#include "engine/html/behaviors/media/html_ctl_video.h"
#include "engine/html/behaviors/media/html_video_renderer.h"
#include "platform/dshow/pl_dshow.h"

namespace html::behavior {

// Hundredths of a decibel of a volume and a balance, saturated (NaN as 0).
LONG volume_to_centibels(double v);
LONG balance_to_centibels(double b);
// Seconds as media time (100 ns), saturated (NaN as 0).
LONGLONG seconds_to_media_time(double s);

class ds_video_ctl : public video_ctl {
 public:
  ds_video_ctl() = default;
  ~ds_video_ctl() override;

  tool::string get_behavior_name() const override;

  bool load(const tool::url& url) override;
  void unload() override;
  bool is_loaded() override { return loaded == 1; }
  bool is_ended() override;
  double get_duration() override;
  gool::geom::size_t<int> get_frame_size() override;
  bool play() override;
  void stop() override;
  bool is_playing() override { return playing == 1; }
  void rewind() override;
  bool set_position(double seconds) override;
  double get_position() override;
  bool set_volume(double v) override;
  double get_volume() override;
  bool set_balance(double b) override;
  double get_balance() override;
  void on_started() override;
  using video_ctl::stop;

  virtual void on_stopped(bool ended);

  bool on_behavior_event(view& v, element* e, event_behavior& evt) override;
  uint32_t step(view* v, element* e, uint64_t now) override;

  bool init_graph();
  // RenderFile on the worker, waited for as the header says.
  HRESULT open_media(const tool::ustring& name, bool untrusted);
  bool set_media_format(gool::color_space code, const BITMAPINFOHEADER& header, bool is_rgb);
  // On the streaming thread: one sample's bytes into a frame.
  bool render_frame(tool::slice<uint8_t> bytes);

  // Runs the graph without a reference clock (samples at once), as tests do.
  static bool run_without_clock;

  std::unique_ptr<filter_graph> graph;
  std::unique_ptr<VideoRenderer> renderer;
  std::atomic<int> loaded{255};  // 255: never loaded
  bool opening = false;          // a load waits for the worker
  std::thread opener;
  tool::handle<gool::pixel_account> frames_account;  // the document's pictures
  gool::pixel_charge frames_charge;
  bool frames_over_budget = false;
  uint64_t frames_charge_limit = 0;
  std::atomic<int> playing{255};  // 255: never played
  BITMAPINFOHEADER format{};
  bool format_is_rgb = false;
  uint32_t seen_generation = 0;
  gool::bitmap* seen_frame = nullptr;  // compared only, never followed
  gool::color_space color_space = gool::color_space::none;

 private:
  bool create_frame_image();
  std::mutex format_lock;  // the format and converter between the two threads
  tool::handle<gool::color_space_converter> converter;
  tool::handle<gool::bitmap> spare;
};

}  // namespace html::behavior
