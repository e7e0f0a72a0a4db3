#include "engine/html/behaviors/media/html_ctl_ds_video.h"

#include <cmath>

#include "engine/gool/gool_image_reader.h"
#include "engine/html/base/html_debug.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/resources/html_image_rec.h"
#include "engine/html/resources/html_trust.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"
#include "platform/base/pl_thread.h"

namespace html::behavior {

bool ds_video_ctl::run_without_clock = false;

namespace {

LONG clamp_long(LONG v, LONG low, LONG high) {
  if (low >= high) return low;
  return v > high ? high : v < low ? low : v;
}

void check(HRESULT hr) { TOOL_ASSERT(SUCCEEDED(hr)); }

// The loads of untrusted documents waiting on this thread, one inside the
// other (a window's load inside another's): past the bound a load waits
// without running the thread's windows, as a trusted one does.
thread_local int nested_loads = 0;
constexpr int max_nested_loads = 4;

}  // namespace

LONG volume_to_centibels(double v) {
  const int64_t n = int64_t(tool::truncate_to_int32(v * 10000.0)) - 10000;
  return clamp_long(LONG(n < -10000 ? -10000 : n > 0 ? 0 : n), -10000, 0);
}

LONG balance_to_centibels(double b) { return clamp_long(LONG(tool::truncate_to_int32(b * 10000.0)), -10000, 10000); }

LONGLONG seconds_to_media_time(double s) {
  const double t = s * 10.0 * 1000.0 * 1000.0;
  if (std::isnan(t)) return 0;
  if (t >= 9.2233720368547758e18) return INT64_MAX;
  if (t <= -9.2233720368547758e18) return INT64_MIN;
  return LONGLONG(t);
}

ds_video_ctl::~ds_video_ctl() {
  // The graph's threads call the renderer: they go first.
  if (graph) graph->Abort();
  if (opener.joinable()) opener.join();
  graph.reset();
  renderer.reset();
}

tool::string ds_video_ctl::get_behavior_name() const { return "video"; }

bool ds_video_ctl::init_graph() {
  graph.reset();
  renderer.reset();
  graph = std::make_unique<filter_graph>();
  renderer = std::make_unique<VideoRenderer>(this);
  if (FAILED(graph->AddFilter(renderer.get(), u"Dravin Video Renderer"))) return false;
  if (run_without_clock) graph->SetSyncSource(false);
  graph->SetPictureLimits(gool::decode_limits().max_side, gool::decode_limits().max_pixels);
  return true;
}

bool ds_video_ctl::load(const tool::url& url) {
  // A load inside a load's wait (another window's script reaching this
  // video) finds the graph busy.
  if (opening) return false;
  frames_charge.release();
  frames_over_budget = false;
  if (!init_graph() || !graph) return false;
  loaded = 0;
  const bool untrusted = element_ && document_trust(element_->get_document()) == trust::untrusted;
  tool::ustring name;
  if (url.is_local_file()) {
    // An untrusted document reads no local file.
    if (untrusted) return false;
    name = tool::url::file_url_to_path(url.src.chars());
  } else {
    name = tool::ustring(url.src);
  }
  frames_account = element_ ? image_pixel_account(element_->get_document()) : nullptr;
  {
    // The frame size is the new media's (none for a sound alone).
    std::lock_guard<std::mutex> hold(format_lock);
    format = BITMAPINFOHEADER{};
  }
  const HRESULT hr = open_media(name, untrusted);
  if (frames_over_budget) {
    const tool::string text = tool::string::format(
        "video \"%s\" is not played: the pictures of the document would keep more than %llu pixels decoded\n",
        url.src.c_str(), static_cast<unsigned long long>(frames_charge_limit));
    if (view_)
      view_->output_utf8(DEBUG_MARKUP, 1, text.chars());
    else
      tool::debug_output_printf(DEBUG_MARKUP, 1, "%s", text.c_str());
  }
  loaded = SUCCEEDED(hr) ? 1 : 0;
  if (loaded != 1) frames_charge.release();
  // A sound alone connects no frame format, which is what announces a
  // video: it is ready once open.
  if (loaded == 1 && get_frame_size().x == 0) notify_ready(1);
  return loaded == 1;
}

HRESULT ds_video_ctl::open_media(const tool::ustring& name, bool untrusted) {
  struct outcome {
    std::atomic<bool> done{false};
    HRESULT hr = E_FAIL;
  };
  const auto out = std::make_shared<outcome>();
  // Other windows run meanwhile: whatever they do, this video outlives the
  // wait.
  const tool::handle<ds_video_ctl> self(this);
  filter_graph* g = graph.get();
  const tool::handle<view> keep(view_);
  view* wake = view_;
  const bool started = platform::start_thread(opener, [g, out, name, wake] {
    out->hr = g->RenderFile(name.c_str());
    out->done = true;
    // The waiting loop below sleeps until a message comes.
    if (wake) wake->post_wakeup();
  });
  // the system refused the opener's thread: the load fails, the page goes on
  if (!started) return E_OUTOFMEMORY;
  opening = true;
  // An untrusted document's load keeps the thread's windows going while
  // the media opens, as its synchronous requests do; its own timers, input
  // and paints wait with it. A window without a loop waits as a trusted
  // document does, bounded by the graph's limit for an open or read.
  const int kind = wake ? wake->view_kind() : 0;
  const bool pumping = untrusted && (kind == 1 || kind == 2) && nested_loads < max_nested_loads;
  bool ended = false;
  if (pumping) {
    ++nested_loads;
    {
      const script_wait_scope held(wake);
      while (!out->done) {
        bool ok = true;
        // Asked to close, the window gone or the video detached meanwhile:
        // the load is given up.
        if (wake->script_wait.close_asked || !wake->run_event_loop(0, ok) || !attached) {
          ended = true;
          break;
        }
      }
    }
    --nested_loads;
  }
  if (ended || !attached) g->Abort();
  opener.join();
  opening = false;
  return ended || !attached ? E_FAIL : out->hr;
}

void ds_video_ctl::unload() {
  if (loaded != 1) return;
  frames_charge.release();
  if (graph) graph->Stop();
  if (renderer) renderer->detach_owner();
  swap_frame(nullptr);
  loaded = 0;
  graph.reset();
  renderer.reset();
  if (view_ && element_) view_->refresh_area(element_, gool::geom::rect_t<int>());
}

bool ds_video_ctl::play() {
  if (!graph || loaded != 1) return false;
  return SUCCEEDED(graph->Run());
}

void ds_video_ctl::stop() {
  if (!graph || loaded != 1) return;
  check(graph->Stop());
}

void ds_video_ctl::rewind() {
  if (!graph || loaded != 1) return;
  LONGLONG zero = 0;
  check(graph->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning));
}

bool ds_video_ctl::set_position(double seconds) {
  if (!graph || loaded != 1) return false;
  const LONGLONG t = seconds_to_media_time(seconds);
  LONGLONG target = 0;
  const TIME_FORMAT media = TIME_FORMAT::MEDIA_TIME;
  graph->ConvertTimeFormat(&target, &media, t, &media);
  const HRESULT hr = graph->SetPositions(&target, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
  check(hr);
  return SUCCEEDED(hr);
}

double ds_video_ctl::get_position() {
  if (!graph || loaded != 1) return -1.0;
  LONGLONG now = 0, t = 0;
  const TIME_FORMAT media = TIME_FORMAT::MEDIA_TIME;
  check(graph->GetCurrentPosition(&now));
  check(graph->ConvertTimeFormat(&t, &media, now, &media));
  return double(t) / 10.0 / 1000.0 / 1000.0;
}

double ds_video_ctl::get_duration() {
  if (!graph || loaded != 1) return 0.0;
  LONGLONG d = 0, t = 0;
  const TIME_FORMAT media = TIME_FORMAT::MEDIA_TIME;
  check(graph->GetDuration(&d));
  check(graph->ConvertTimeFormat(&t, &media, d, &media));
  return double(t) / 10.0 / 1000.0 / 1000.0;
}

bool ds_video_ctl::set_volume(double v) {
  if (!graph || opening) return false;
  graph->put_Volume(volume_to_centibels(v));
  return true;
}

double ds_video_ctl::get_volume() {
  if (!graph || opening) return 0.0;
  LONG n = 0;
  if (FAILED(graph->get_Volume(&n))) n = 0;
  return (n + 10000) / 10000.0;
}

bool ds_video_ctl::set_balance(double b) {
  if (!graph || opening) return false;
  graph->put_Balance(balance_to_centibels(b));
  return true;
}

double ds_video_ctl::get_balance() {
  if (!graph || opening) return 0.0;
  LONG n = 0;
  graph->get_Balance(&n);
  return n / 10000.0;
}

bool ds_video_ctl::is_ended() { return !renderer || renderer->IsEndOfStream(); }

gool::geom::size_t<int> ds_video_ctl::get_frame_size() {
  if (loaded != 1) return gool::geom::size_t<int>(0, 0);
  std::lock_guard<std::mutex> hold(format_lock);
  return gool::geom::size_t<int>(std::abs(format.biWidth), std::abs(format.biHeight));
}

bool ds_video_ctl::set_media_format(gool::color_space code, const BITMAPINFOHEADER& header, bool is_rgb) {
  // The frames kept (the one shown and the one being written) are charged
  // to the document's pictures, whose budget images share; the account was
  // found on the UI thread, as this runs on the loader.
  gool::pixel_account* account = frames_account.ptr();
  const uint64_t frame_pixels =
      uint64_t(std::abs(int64_t(header.biWidth))) * uint64_t(std::abs(int64_t(header.biHeight)));
  if (account && !frames_charge.take(account, 2 * frame_pixels)) {
    frames_over_budget = true;
    frames_charge_limit = account->limit();
    return false;
  }
  bool changed;
  {
    std::lock_guard<std::mutex> hold(format_lock);
    changed = std::memcmp(&header, &format, sizeof header) != 0 || is_rgb != format_is_rgb || code != color_space;
    format = header;
    format_is_rgb = is_rgb;
    color_space = code;
    converter = nullptr;
    spare = nullptr;
  }
  swap_frame(nullptr);
  // A new format or size is announced; the same one again is not.
  if (changed) notify_ready(1);
  return true;
}

bool ds_video_ctl::create_frame_image() {
  // Under format_lock.
  if (format.biWidth == 0 || format.biHeight == 0) return false;
  const int w = std::abs(format.biWidth), h = std::abs(format.biHeight);
  if (uint64_t(w) * uint64_t(h) * 4 > (uint64_t(1) << 31)) return false;
  const gool::geom::size_t<int> size(w, h);
  if (!converter) {
    const gool::frame_layout layout =
        format_is_rgb ? gool::frame_layout::dib(w, format.biHeight, format.biBitCount / 8) : gool::frame_layout();
    converter = gool::create_color_space_converter(color_space, size, layout);
  }
  spare = new gool::bitmap(size, false, true);
  return converter && spare;
}

bool ds_video_ctl::render_frame(tool::slice<uint8_t> bytes) {
  if (!element_ || !view_) return false;
  tool::handle<gool::bitmap> target;
  {
    std::lock_guard<std::mutex> hold(format_lock);
    // The spare is reused only while nobody else (painting) holds it.
    if (!spare || spare->_ref_cntr != 1) {
      spare = nullptr;
      if (!create_frame_image()) return false;
    }
    target = spare;
    tool::writable_slice<uint8_t> px = target->get_blob();
    if (!converter || converter->dim() != target->dimension() ||
        px.length / 4 < uint64_t(target->dimension().x) * target->dimension().y)
      return false;
    if (!converter->convert(bytes, px.start)) return false;  // a short sample is declined
    // The frame shown before becomes the next spare.
    spare = current_frame();
    if (spare && spare->dimension() != target->dimension()) spare = nullptr;
  }
  swap_frame(target);
  return true;
}

void ds_video_ctl::on_started() {
  playing = 1;
  notify_started(0);
}

void ds_video_ctl::on_stopped(bool ended) {
  notify_stopped(ended ? 1 : 0);
  playing = 0;
}

uint32_t ds_video_ctl::step(view* v, element* e, uint64_t) {
  const tool::handle<gool::bitmap> f = current_frame();
  if (f && (f.ptr() != seen_frame || f->generation() != seen_generation)) {
    seen_frame = f.ptr();
    seen_generation = f->generation();
    if (v) v->refresh_area(e, gool::geom::rect_t<int>());
  }
  if (renderer && renderer->IsEndOfStream()) renderer->StopStreaming();
  return 16;
}

bool ds_video_ctl::on_behavior_event(view& v, element* e, event_behavior& evt) {
  const bool answer = video_ctl::on_behavior_event(v, e, evt);
  const uint32_t word = evt.code_word & ~uint32_t(HANDLED);
  if (word == (EVENT_VIDEO_START | SINKING))
    start_frame_animation(&v, e);
  else if (word == (EVENT_VIDEO_STOP | SINKING))
    stop_frame_animation(&v, e);
  return answer;
}

}  // namespace html::behavior
