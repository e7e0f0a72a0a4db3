// Played video: the playback graph against ffmpeg's own decode of clips it
// makes (every sample equal to ffmpeg's raw frame, the duration, a seek
// landing on ffmpeg -ss's frame, the end of the stream), the renderer
// filter's type and sample rules, and the "video" behavior on the headless
// view (its events with their reasons, the last frame against ffmpeg's
// BGRA decode, volume and balance).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/html/behaviors/media/html_ctl_ds_video.h"
#include "engine/html/behaviors/media/html_video_renderer.h"
#include "tests/html/behaviors/frame_fixture.h"
#include "tests/support/image_tools.h"

namespace {

using namespace html;
using namespace dravin_test;
using behavior::ds_video_ctl;
using behavior::VideoRenderer;
using bytes = std::vector<uint8_t>;

// Makes a one-second clip of 64 x 48 at 10 frames a second.
std::string make_clip(const scratch_dir& dir, const std::string& name, const std::string& codec) {
  const std::string path = dir.path(name);
  const int rc = run("ffmpeg -v error -y -f lavfi -i testsrc2=s=64x48:r=10:d=1 " + codec + " " + quote(path));
  return rc == 0 ? path : std::string();
}

// ffmpeg's frames of the clip in a raw pixel format.
bytes ffmpeg_frames(const std::string& clip, const std::string& pix_fmt, const std::string& before = "",
                    const std::string& after = "") {
  scratch_dir out;
  const std::string raw = out.path("frames.raw");
  run("ffmpeg -v error -y " + before + " -i " + quote(clip) + " " + after +
      " -sws_flags neighbor+accurate_rnd+full_chroma_int -f rawvideo -pix_fmt " + pix_fmt + " " + quote(raw));
  return read_file(raw);
}

// A renderer that takes every type and keeps each sample's valid bytes.
class recording_renderer : public CBaseVideoRenderer {
 public:
  HRESULT CheckMediaType(const CMediaType* mt) override {
    offered = mt->subtype;
    return S_OK;
  }
  HRESULT DoRenderSample(IMediaSample* s) override {
    BYTE* p = nullptr;
    s->GetPointer(&p);
    std::lock_guard<std::mutex> hold(lock);
    samples.emplace_back(p, p + s->GetActualDataLength());
    starts.push_back(s->start);
    EXPECT_GE(s->GetSize(), s->GetActualDataLength());
    return S_OK;
  }
  HRESULT OnStartStreaming() override {
    ++started;
    return S_OK;
  }
  HRESULT OnStopStreaming() override {
    stopped_at_end.push_back(IsEndOfStream());
    return S_OK;
  }
  MEDIASUBTYPE offered = MEDIASUBTYPE::None;
  std::mutex lock;
  std::vector<bytes> samples;
  std::vector<REFERENCE_TIME> starts;
  int started = 0;
  std::vector<bool> stopped_at_end;
};

bool wait_for(const std::function<bool()>& done) {
  for (int i = 0; i < 2000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return done();
}

TEST(PlaybackGraph, SamplesEqualFfmpegsDecode) {
  if (!have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  scratch_dir dir;
  struct row {
    const char* name;
    const char* codec;
    const char* pix_fmt;  // the decoder's format, handed over as it is
    MEDIASUBTYPE subtype;
  } rows[] = {
      {"a.mp4", "-c:v libx264 -pix_fmt yuv420p -g 5", "yuv420p", MEDIASUBTYPE::IYUV},
      {"a.webm", "-c:v libvpx -pix_fmt yuv420p -g 5", "yuv420p", MEDIASUBTYPE::IYUV},
      {"a.ogg", "-c:v libtheora -pix_fmt yuv420p -g 5", "yuv420p", MEDIASUBTYPE::IYUV},
      {"rgb.nut", "-c:v rawvideo -pix_fmt bgr24", "bgr24", MEDIASUBTYPE::RGB24},
      {"yuy.nut", "-c:v rawvideo -pix_fmt yuyv422", "yuyv422", MEDIASUBTYPE::YUY2},
      {"nv.nut", "-c:v rawvideo -pix_fmt nv12", "nv12", MEDIASUBTYPE::NV12},
      {"p444.mp4", "-c:v libx264 -pix_fmt yuv444p", "yuv420p", MEDIASUBTYPE::I420},  // scaled to I420
  };
  for (const row& r : rows) {
    const std::string clip = make_clip(dir, r.name, r.codec);
    ASSERT_FALSE(clip.empty()) << r.name;
    recording_renderer rec;
    filter_graph g;
    ASSERT_EQ(g.AddFilter(&rec, u"recorder"), S_OK);
    g.SetSyncSource(false);
    const std::u16string name(clip.begin(), clip.end());
    ASSERT_EQ(g.RenderFile(name.c_str()), S_OK) << r.name;
    EXPECT_EQ(rec.offered, r.subtype) << r.name;
    LONGLONG duration = 0;
    g.GetDuration(&duration);
    EXPECT_NEAR(double(duration), 1e7, 1e6) << r.name << ": within a frame";
    ASSERT_EQ(g.Run(), S_OK);
    ASSERT_TRUE(wait_for([&] { return rec.IsEndOfStream(); })) << r.name;
    g.Stop();
    EXPECT_EQ(rec.started, 1);
    EXPECT_EQ(rec.stopped_at_end, std::vector<bool>{true}) << r.name;
    const bytes want = ffmpeg_frames(clip, r.pix_fmt);
    ASSERT_EQ(rec.samples.size(), 10u) << r.name;
    const size_t frame = want.size() / 10;
    for (size_t i = 0; i < rec.samples.size(); ++i) {
      if (r.subtype == MEDIASUBTYPE::I420) {
        // The scaler's chroma filter is not ffmpeg's: sizes only.
        EXPECT_EQ(rec.samples[i].size(), frame) << r.name << " frame " << i;
        continue;
      }
      EXPECT_TRUE(rec.samples[i] == bytes(want.begin() + frame * i, want.begin() + frame * (i + 1)))
          << r.name << " frame " << i;
      EXPECT_EQ(rec.starts[i], LONGLONG(i) * 1000000) << r.name;
    }
  }
}

// A seek decodes from the key frame before the target and shows from the
// target on: the first sample is ffmpeg -ss's first frame.
TEST(PlaybackGraph, SeeksStartAtTheTargetsFrame) {
  if (!have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  scratch_dir dir;
  const std::string clip = make_clip(dir, "s.mp4", "-c:v libx264 -pix_fmt yuv420p -g 4");
  ASSERT_FALSE(clip.empty());
  for (const double at : {0.0, 0.35, 0.6, 0.9}) {
    recording_renderer rec;
    filter_graph g;
    g.AddFilter(&rec, u"recorder");
    g.SetSyncSource(false);
    const std::u16string name(clip.begin(), clip.end());
    ASSERT_EQ(g.RenderFile(name.c_str()), S_OK);
    LONGLONG t = LONGLONG(at * 1e7);
    ASSERT_EQ(g.SetPositions(&t, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning), S_OK);
    LONGLONG now = -1;
    g.GetCurrentPosition(&now);
    EXPECT_EQ(now, t);
    g.Run();
    ASSERT_TRUE(wait_for([&] { return rec.IsEndOfStream(); })) << at;
    g.Stop();
    const bytes want = ffmpeg_frames(clip, "yuv420p", "-ss " + std::to_string(at), "-frames:v 1");
    ASSERT_FALSE(rec.samples.empty()) << at;
    EXPECT_TRUE(rec.samples[0] == want) << "seek to " << at;
    EXPECT_EQ(rec.samples.size(), size_t(10 - int(std::ceil(at * 10 - 1e-9)))) << at;
  }
}

TEST(PlaybackGraph, FilesThatDoNotRender) {
  scratch_dir dir;
  write_file(dir.path("junk.mp4"), bytes(1000, 0x41));
  struct row {
    std::string name;
  } rows[] = {{dir.path("junk.mp4")}, {dir.path("missing.webm")}, {"gopher://example.invalid/a.mp4"}};
  for (const row& r : rows) {
    recording_renderer rec;
    filter_graph g;
    g.AddFilter(&rec, u"recorder");
    const std::u16string name(r.name.begin(), r.name.end());
    EXPECT_TRUE(FAILED(g.RenderFile(name.c_str()))) << r.name;
    EXPECT_EQ(g.Run(), VFW_E_NOT_CONNECTED) << r.name;
  }
}

// The renderer filter's acceptance, connection and sample rules.
TEST(VideoRendererFilter, TypesAndSamples) {
  VideoRenderer f(nullptr);
  struct row {
    MEDIATYPE major;
    MEDIASUBTYPE sub;
    FORMAT_TYPE format;
    HRESULT check;
  } rows[] = {
      {MEDIATYPE::Stream, MEDIASUBTYPE::YUY2, FORMAT_TYPE::VideoInfo, S_OK},
      {MEDIATYPE::Video, MEDIASUBTYPE::RGB8, FORMAT_TYPE::VideoInfo, E_FAIL},
      {MEDIATYPE::Audio, MEDIASUBTYPE::IYUV, FORMAT_TYPE::VideoInfo, E_FAIL},
      {MEDIATYPE::Video, MEDIASUBTYPE::I420, FORMAT_TYPE::VideoInfo2, S_OK},
      {MEDIATYPE::Video, MEDIASUBTYPE::RGB32, FORMAT_TYPE::None, E_FAIL},
  };
  for (const row& r : rows) {
    CMediaType mt;
    mt.majortype = r.major;
    mt.subtype = r.sub;
    mt.formattype = r.format;
    EXPECT_EQ(f.CheckMediaType(&mt), r.check) << int(r.sub);
  }
  EXPECT_EQ(f.CheckMediaType(nullptr), E_POINTER);
  EXPECT_EQ(behavior::color_space_of(MEDIASUBTYPE::I420), gool::color_space::iyuv);
  EXPECT_EQ(behavior::color_space_of(MEDIASUBTYPE::IYUV), gool::color_space::iyuv);
  EXPECT_EQ(behavior::color_space_of(MEDIASUBTYPE::RGB32), gool::color_space::rgb32);

  // The header comes from offset 72 of a VideoInfo2 block.
  VIDEOINFOHEADER2 v2{};
  v2.bmiHeader.biSize = 40;
  v2.bmiHeader.biWidth = 8;
  v2.bmiHeader.biHeight = -6;
  CMediaType mt;
  mt.subtype = MEDIASUBTYPE::RGB32;
  mt.formattype = FORMAT_TYPE::VideoInfo2;
  mt.set_format(v2);
  EXPECT_EQ(f.SetMediaType(&mt), S_OK);
  EXPECT_EQ(f.header.biWidth, 8);
  EXPECT_EQ(f.header.biHeight, -6);
  mt.format.clear();
  EXPECT_EQ(f.SetMediaType(&mt), E_INVALIDARG) << "no format block";
  v2.bmiHeader.biSize = 44;
  mt.set_format(v2);
  EXPECT_EQ(f.SetMediaType(&mt), E_INVALIDARG) << "a header of another size";
  // Without an owner samples are refused.
  BYTE data[16] = {};
  IMediaSample s;
  s.pointer = data;
  s.size = s.actual = 16;
  EXPECT_EQ(f.DoRenderSample(&s), E_FAIL);
}

class PlayedVideo : public frames::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    behavior::init_video_behaviors();
    ds_video_ctl::run_without_clock = true;
  }
  void TearDown() override {
    ds_video_ctl::run_without_clock = false;
    FrameTest::TearDown();
  }
  ds_video_ctl* video() { return static_cast<ds_video_ctl*>(el("v")->find_behavior(tool::make_slice("video"))); }
  std::string posted_events() {
    std::string out;
    for (const auto& e : v->posted) {
      const auto& b = static_cast<const event_behavior&>(*e);
      out += std::to_string(b.code_word) + ":" + std::to_string(b.reason) + " ";
    }
    return out;
  }
};

// Attached with "src", the video loads, announces its format (209, reason
// 1), starts (210) and at its end, within one frame step, stops with
// reason 1; the last frame shows ffmpeg's last frame.
TEST_F(PlayedVideo, PlaysToTheEnd) {
  if (!have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  scratch_dir dir;
  const std::string clip = make_clip(dir, "clip.webm", "-c:v libvpx -pix_fmt yuv420p");
  ASSERT_FALSE(clip.empty());
  page("<div id=v src=clip.webm></div>", "file://" + dir.root() + "/page.htm", {{"v", "video"}});
  ds_video_ctl* b = video();
  ASSERT_TRUE(b);
  EXPECT_TRUE(b->is_loaded());
  EXPECT_EQ(b->get_frame_size(), gool::geom::size_t<int>(64, 48));
  EXPECT_NEAR(b->get_duration(), 1.0, 0.1);
  ASSERT_TRUE(wait_for([&] { return b->renderer && b->renderer->IsEndOfStream(); }));
  EXPECT_TRUE(b->is_playing());
  EXPECT_EQ(posted_events(), "209:1 210:0 ");
  v->posted.clear();
  EXPECT_EQ(b->step(v, el("v"), 0), 16u);
  EXPECT_EQ(posted_events(), "211:1 ");
  EXPECT_TRUE(b->is_ended());
  EXPECT_FALSE(b->is_playing());
  b->step(v, el("v"), 0);
  EXPECT_EQ(posted_events(), "211:1 ") << "later steps change nothing";

  const bytes all = ffmpeg_frames(clip, "bgra");
  ASSERT_EQ(all.size(), size_t(64 * 48 * 4 * 10));
  const bytes want(all.end() - 64 * 48 * 4, all.end());  // the tenth frame
  const tool::handle<gool::bitmap> shown = b->current_frame();
  ASSERT_TRUE(shown);
  ASSERT_EQ(shown->dimension(), gool::geom::size_t<int>(64, 48));
  const tool::slice<uint8_t> px = shown->get_blob_or_create();
  ASSERT_EQ(px.length, want.size());
  int worst = 0;
  for (uint32_t i = 0; i < px.length; ++i) worst = std::max(worst, std::abs(int(px[i]) - int(want[i])));
  EXPECT_LE(worst, 2);

  // Unloading drops the frame and repaints the element.
  v->repaints.clear();
  b->unload();
  EXPECT_FALSE(b->is_loaded());
  EXPECT_FALSE(b->current_frame());
  EXPECT_EQ(v->repaints, std::vector<element*>{el("v")});
  EXPECT_FALSE(b->play());
  EXPECT_FALSE(b->set_position(1));
  EXPECT_EQ(b->get_position(), -1.0);
  EXPECT_EQ(b->get_duration(), 0.0);
}

TEST_F(PlayedVideo, VolumeAndBalance) {
  if (!have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  scratch_dir dir;
  ASSERT_FALSE(make_clip(dir, "clip.mp4", "-c:v libx264 -pix_fmt yuv420p").empty());
  page("<div id=v></div>", "file://" + dir.root() + "/page.htm", {{"v", "video"}});
  ds_video_ctl* b = video();
  tool::value r;
  const tool::value url(tool::ustring(u"clip.mp4"));
  ASSERT_TRUE(b->call_method(*v, el("v"), "videoLoad", &url, 1, r));
  EXPECT_TRUE(r.get_bool());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct row {
    const char* name;
    double given;
    LONG centibels;
    double read;
  } rows[] = {
      {"audioVolume", 0.25, -7500, 0.25},     {"audioVolume", 2.0, 0, 1.0},      {"audioVolume", -1.0, -10000, 0.0},
      {"audioVolume", 0.5, -5000, 0.5},       {"audioVolume", 1e300, 0, 1.0},    {"audioVolume", nan, -10000, 0.0},
      {"audioBalance", -2.0, -10000, -1.0},   {"audioBalance", 1.0, 10000, 1.0}, {"audioBalance", nan, 0, 0.0},
      {"audioBalance", -1e300, -10000, -1.0},
  };
  for (const row& x : rows) {
    const tool::value arg(x.given);
    ASSERT_TRUE(b->call_method(*v, el("v"), x.name, &arg, 1, r));
    EXPECT_EQ(r.get_double(), x.read) << x.name << " " << x.given;
    LONG n = 1;
    if (std::string(x.name) == "audioVolume")
      b->graph->get_Volume(&n);
    else
      b->graph->get_Balance(&n);
    EXPECT_EQ(n, x.centibels) << x.name << " " << x.given;
  }
  EXPECT_EQ(behavior::seconds_to_media_time(nan), 0);
  EXPECT_EQ(behavior::seconds_to_media_time(1e300), INT64_MAX);
  EXPECT_EQ(behavior::seconds_to_media_time(2.5), 25000000);
}

// A document from the network reads no local file, by "src" or by script.
TEST_F(PlayedVideo, AnUntrustedDocumentLoadsNoLocalFile) {
  if (!have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  scratch_dir dir;
  const std::string clip = make_clip(dir, "clip.webm", "-c:v libvpx -pix_fmt yuv420p");
  ASSERT_FALSE(clip.empty());
  page("<div id=v src='file://" + clip + "'></div>", "http://example.invalid/page.htm", {{"v", "video"}});
  ds_video_ctl* b = video();
  EXPECT_FALSE(b->is_loaded());
  tool::value r;
  const tool::value url(tool::ustring(tool::string(("file://" + clip).c_str())));
  ASSERT_TRUE(b->call_method(*v, el("v"), "videoLoad", &url, 1, r));
  EXPECT_FALSE(r.get_bool());
  EXPECT_TRUE(v->posted.empty()) << "no format was announced";
}

// The renderer hands over the sample's valid bytes, not its buffer: a
// short frame in a large buffer is declined instead of read past its end.
TEST_F(PlayedVideo, SamplesPassTheirValidLength) {
  page("<div id=v></div>", "file:///site/page.htm", {{"v", "video"}});
  ds_video_ctl* b = video();
  VideoRenderer f(b);
  VIDEOINFOHEADER vih{};
  vih.bmiHeader.biSize = 40;
  vih.bmiHeader.biWidth = 4;
  vih.bmiHeader.biHeight = 2;
  CMediaType mt;
  mt.subtype = MEDIASUBTYPE::IYUV;
  mt.set_format(vih);
  EXPECT_EQ(f.SetMediaType(&mt), S_FALSE) << "the owner took the format";
  std::vector<BYTE> buffer(64, 128);
  IMediaSample s;
  s.pointer = buffer.data();
  s.size = 64;
  s.actual = 11;  // a 4 x 2 IYUV frame takes 12
  EXPECT_EQ(f.DoRenderSample(&s), S_OK);
  EXPECT_FALSE(b->current_frame());
  s.actual = 12;
  EXPECT_EQ(f.DoRenderSample(&s), S_FALSE);
  EXPECT_TRUE(b->current_frame());
  // A format change drops the frame; the one painting holds stays whole.
  const tool::handle<gool::bitmap> painted = b->current_frame();
  vih.bmiHeader.biWidth = 2;
  mt.set_format(vih);
  f.SetMediaType(&mt);
  EXPECT_FALSE(b->current_frame());
  EXPECT_EQ(painted->dimension(), gool::geom::size_t<int>(4, 2));
  EXPECT_EQ(posted_events(), "209:1 209:1 ");
  f.detach_owner();
  EXPECT_EQ(f.DoRenderSample(&s), E_FAIL) << "a late sample after the owner left";
}

}  // namespace
