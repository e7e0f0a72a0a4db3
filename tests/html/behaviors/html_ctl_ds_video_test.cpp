// Played video: the playback graph against ffmpeg's own decode of clips it
// makes (every sample equal to ffmpeg's raw frame, the duration, a seek
// landing on ffmpeg -ss's frame, the end of the stream), the graph against
// damaged and lying media (refused, or its frames dropped), network
// playlists that list local files, the picture limits, the renderer
// filter's type and sample rules, and the "video" behavior on the headless
// view (its events with their reasons, the last frame against ffmpeg's
// BGRA decode, volume and balance, the wait of a load, the picture budget).
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/gool/gool_image_reader.h"
#include "engine/html/behaviors/media/html_ctl_ds_video.h"
#include "engine/html/behaviors/media/html_video_renderer.h"
#include "engine/html/resources/html_image_rec.h"
#include "tests/html/behaviors/frame_fixture.h"
#include "tests/support/image_tools.h"
#include "tests/support/peak_memory.h"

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

// A loopback HTTP server of fixed answers: each path's bytes, or, for a
// path it does not know, a connection held open without an answer until
// the server goes.
class loopback_server {
 public:
  explicit loopback_server(std::map<std::string, bytes> answers) : answers(std::move(answers)) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0)
      return;
    port = ntohs(a.sin_port);
    thread = std::thread([this] { serve(); });
  }
  ~loopback_server() {
    quit = true;
    if (thread.joinable()) thread.join();
    for (int c : held) close(c);
    if (fd >= 0) close(fd);
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
  std::atomic<int> asked{0};
  int port = 0;

 private:
  void serve() {
    while (!quit) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0) continue;
      const int c = accept(fd, nullptr, nullptr);
      if (c < 0) continue;
      std::string head;
      char buf[4096];
      while (head.find("\r\n\r\n") == std::string::npos) {
        pollfd q{c, POLLIN, 0};
        if (quit || poll(&q, 1, 1000) <= 0) break;
        const ssize_t got = read(c, buf, sizeof buf);
        if (got <= 0) break;
        head.append(buf, size_t(got));
      }
      ++asked;
      const size_t sp = head.find(' '), end = head.find(' ', sp + 1);
      const std::string path = sp == std::string::npos ? "" : head.substr(sp + 1, end - sp - 1);
      const auto it = answers.find(path);
      if (it == answers.end()) {
        held.push_back(c);  // never answered
        continue;
      }
      const std::string top =
          "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(it->second.size()) + "\r\nConnection: close\r\n\r\n";
      std::string all = top + std::string(it->second.begin(), it->second.end());
      for (size_t at = 0; at < all.size();) {
        const ssize_t put = send(c, all.data() + at, all.size() - at, MSG_NOSIGNAL);
        if (put <= 0) break;
        at += size_t(put);
      }
      close(c);
    }
  }
  std::map<std::string, bytes> answers;
  std::vector<int> held;
  std::atomic<bool> quit{false};
  std::thread thread;
  int fd = -1;
};

// Rewrites every `from` in the bytes into `to` (of the same length); how many.
int patch_all(bytes& b, const bytes& from, const bytes& to) {
  int n = 0;
  for (auto at = std::search(b.begin(), b.end(), from.begin(), from.end()); at != b.end();
       at = std::search(at + from.size(), b.end(), from.begin(), from.end())) {
    std::copy(to.begin(), to.end(), at);
    ++n;
  }
  return n;
}

// The offset of an MP4 box's type (the four letters) in the file, or -1.
long box_at(const bytes& b, const char* type) {
  const auto at = std::search(b.begin(), b.end(), type, type + 4);
  return at == b.end() ? -1 : long(at - b.begin());
}

void put32(bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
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

// Damaged containers as attackers make them: each is refused (the probe
// finds no pixel format for its stream), none ends the process.
TEST(PlaybackGraph, DamagedContainersAreRefused) {
  if (!have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  scratch_dir dir;
  const std::string mp4 = make_clip(dir, "a.mp4", "-c:v libx264 -pix_fmt yuv420p -movflags +faststart");
  const std::string mov = make_clip(dir, "a.mov", "-c:v mjpeg -q:v 20");
  ASSERT_FALSE(mp4.empty() || mov.empty());
  const bytes clip = read_file(mp4);
  const long moov = box_at(clip, "moov") - 4, stts = box_at(clip, "stts") - 4, stco = box_at(clip, "stco") - 4,
             stsz = box_at(clip, "stsz") - 4;
  ASSERT_TRUE(moov >= 0 && stts > moov && stco > moov && stsz > moov);
  struct row {
    const char* name;
    std::function<bytes()> make;
  } rows[] = {
      {"a 64-bit moov size",
       [&] {
         bytes b = clip;
         put32(b, size_t(moov), 1);  // the size follows in 64 bits
         const bytes large = {0x40, 0, 0, 0, 0, 0, 0, 0};
         b.insert(b.begin() + moov + 8, large.begin(), large.end());
         return b;
       }},
      {"a truncated moov", [&] { return bytes(clip.begin(), clip.begin() + stts); }},
      {"chunk offsets past the end",
       [&] {
         bytes b = clip;
         const uint32_t n = uint32_t(b[size_t(stco) + 12]) << 24 | uint32_t(b[size_t(stco) + 13]) << 16 |
                            uint32_t(b[size_t(stco) + 14]) << 8 | b[size_t(stco) + 15];
         for (uint32_t k = 0; k < n; ++k) put32(b, size_t(stco) + 16 + 4 * k, 0x7fffff00u + k);
         return b;
       }},
      {"a sample-size table of 10^6 entries",
       [&] {
         bytes b = clip;
         put32(b, size_t(stsz) + 12, 0);
         put32(b, size_t(stsz) + 16, 1000000);
         return b;
       }},
      {"MJPEG frames of 16000 x 16000",
       [&] {
         bytes b = read_file(mov);
         const int n = patch_all(b, {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x30, 0x00, 0x40},
                                 {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x3E, 0x80, 0x3E, 0x80});
         EXPECT_EQ(n, 10) << "every frame's size";
         return b;
       }},
  };
  for (const row& r : rows) {
    const std::string path = dir.path("damaged.mp4");
    ASSERT_TRUE(write_file(path, r.make())) << r.name;
    recording_renderer rec;
    filter_graph g;
    g.AddFilter(&rec, u"recorder");
    const std::u16string name(path.begin(), path.end());
    EXPECT_EQ(g.RenderFile(name.c_str()), VFW_E_CANNOT_RENDER) << r.name;
    EXPECT_EQ(g.Run(), VFW_E_NOT_CONNECTED) << r.name;
  }
}

// PNG's check of a chunk's type and data.
uint32_t png_crc(const uint8_t* p, size_t n) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// A video of 6 KB whose PNG frames each declare 16000 x 16000 is refused
// without the probe decoding a frame of a gigabyte.
TEST(PlaybackGraph, FramesThatDeclareAGigabyteAreNotDecoded) {
  if (!have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  scratch_dir dir;
  const std::string path = make_clip(dir, "png.mov", "-c:v png");
  ASSERT_FALSE(path.empty());
  bytes b = read_file(path);
  int frames = 0;
  for (long at = box_at(b, "IHDR"); at >= 0 && size_t(at) + 21 <= b.size(); ++frames) {
    put32(b, size_t(at) + 4, 16000);
    put32(b, size_t(at) + 8, 16000);
    put32(b, size_t(at) + 17, png_crc(&b[size_t(at)], 17));
    const auto next = std::search(b.begin() + at + 4, b.end(), "IHDR", "IHDR" + 4);
    at = next == b.end() ? -1 : long(next - b.begin());
  }
  ASSERT_EQ(frames, 10);
  ASSERT_TRUE(write_file(path, b));
  recording_renderer rec;
  filter_graph g;
  g.AddFilter(&rec, u"recorder");
  const std::u16string name(path.begin(), path.end());
  HRESULT hr = S_OK;
  const int64_t grew = peak_growth_kib([&] { hr = g.RenderFile(name.c_str()); });
  EXPECT_EQ(hr, VFW_E_CANNOT_RENDER);
  if (grew >= 0) EXPECT_LT(grew, 128 * 1024) << "KiB at the peak";
}

// A frame past the picture limits is refused before anything decodes.
TEST(PlaybackGraph, FramesPastThePictureLimitsAreRefused) {
  if (!have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  scratch_dir dir;
  const std::string clip = make_clip(dir, "a.webm", "-c:v libvpx -pix_fmt yuv420p");
  ASSERT_FALSE(clip.empty());
  struct row {
    uint32_t max_side;
    uint64_t max_pixels;
    HRESULT rendered;
  } rows[] = {
      {64, 64 * 48, S_OK},
      {63, uint64_t(1) << 27, VFW_E_CANNOT_RENDER},
      {24000, 64 * 48 - 1, VFW_E_CANNOT_RENDER},
  };
  for (const row& r : rows) {
    recording_renderer rec;
    filter_graph g;
    g.AddFilter(&rec, u"recorder");
    g.SetPictureLimits(r.max_side, r.max_pixels);
    const std::u16string name(clip.begin(), clip.end());
    EXPECT_EQ(g.RenderFile(name.c_str()), r.rendered) << r.max_side << " " << r.max_pixels;
  }
}

// WebMs whose container says another size than their 320 x 240 frames
// have: one past the picture limits is refused, the others play with
// their frames dropped, none read as the container's size.
TEST(PlaybackGraph, FramesOfAnotherSizeThanTheContainerSaysAreDropped) {
  if (!have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  scratch_dir dir;
  const std::string path = dir.path("lie.webm");
  ASSERT_EQ(run("ffmpeg -v error -y -f lavfi -i testsrc2=s=320x240:r=10:d=1 -c:v libvpx -b:v 50k " + quote(path)), 0);
  const bytes clip = read_file(path);
  struct row {
    uint8_t width[2];  // the track's width and height as the container says them
    uint8_t height;
    HRESULT rendered;
  } rows[] = {
      {{0xFF, 0xFE}, 0xFF, VFW_E_CANNOT_RENDER},  // 65534 x 255
      {{0x02, 0x80}, 0xFF, S_OK},                 // 640 x 255
      {{0x00, 0xA0}, 0x78, S_OK},                 // 160 x 120
  };
  for (const row& r : rows) {
    bytes b = clip;
    ASSERT_EQ(patch_all(b, {0xB0, 0x82, 0x01, 0x40}, {0xB0, 0x82, r.width[0], r.width[1]}), 1) << "the track's width";
    ASSERT_EQ(patch_all(b, {0xBA, 0x81, 0xF0}, {0xBA, 0x81, r.height}), 1) << "the track's height";
    ASSERT_TRUE(write_file(path, b));
    recording_renderer rec;
    filter_graph g;
    g.AddFilter(&rec, u"recorder");
    g.SetSyncSource(false);
    const std::u16string name(path.begin(), path.end());
    const int width = r.width[0] << 8 | r.width[1];
    const HRESULT hr = g.RenderFile(name.c_str());
    EXPECT_EQ(hr, r.rendered) << width;
    if (FAILED(hr)) continue;
    ASSERT_EQ(g.Run(), S_OK);
    ASSERT_TRUE(wait_for([&] { return rec.IsEndOfStream(); })) << width;
    g.Stop();
    EXPECT_TRUE(rec.samples.empty()) << width;
    int dropped = 0;
    rec.get_FramesDroppedInRenderer(&dropped);
    EXPECT_EQ(dropped, 10) << width;
  }
}

// A playlist served over the network plays its network segments, never a
// local file it lists.
TEST(PlaybackGraph, NetworkPlaylistsOpenNoLocalFile) {
  if (!have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  scratch_dir dir;
  const std::string segment = dir.path("local.ts");
  ASSERT_EQ(run("ffmpeg -v error -y -f lavfi -i testsrc2=s=124x76:r=10:d=2 -c:v libx264 -pix_fmt yuv420p -f mpegts " +
                quote(segment)),
            0);
  auto playlist = [](const std::string& entry) {
    const std::string text =
        "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXTINF:2.0,\n" + entry + "\n#EXT-X-ENDLIST\n";
    return bytes(text.begin(), text.end());
  };
  std::map<std::string, bytes> answers{{"/seg.ts", read_file(segment)}, {"/local.m3u8", playlist("file://" + segment)}};
  loopback_server server(answers);
  ASSERT_GT(server.port, 0);
  // the same server's own segment, by its full URL
  loopback_server listing({{"/seg.ts", read_file(segment)}, {"/net.m3u8", playlist(server.url("/seg.ts"))}});
  ASSERT_GT(listing.port, 0);
  struct row {
    std::string url;
    bool renders;
  } rows[] = {{listing.url("/net.m3u8"), true}, {server.url("/local.m3u8"), false}};
  for (const row& r : rows) {
    recording_renderer rec;
    filter_graph g;
    g.AddFilter(&rec, u"recorder");
    g.SetSyncSource(false);
    const std::u16string name(r.url.begin(), r.url.end());
    const HRESULT hr = g.RenderFile(name.c_str());
    EXPECT_EQ(SUCCEEDED(hr), r.renders) << r.url;
    if (SUCCEEDED(hr)) {
      ASSERT_EQ(g.Run(), S_OK);
      ASSERT_TRUE(wait_for([&] { return rec.IsEndOfStream(); })) << r.url;
      g.Stop();
      EXPECT_EQ(rec.samples.size(), 20u) << r.url;
    } else {
      EXPECT_TRUE(rec.samples.empty()) << r.url;
    }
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

// Attached with "src" and "autoplay", the video loads, announces its
// format (209, reason 1), starts (210) and at its end, within one frame step, stops with
// reason 1; the last frame shows ffmpeg's last frame.
TEST_F(PlayedVideo, PlaysToTheEnd) {
  if (!have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  scratch_dir dir;
  const std::string clip = make_clip(dir, "clip.webm", "-c:v libvpx -pix_fmt yuv420p");
  ASSERT_FALSE(clip.empty());
  page("<div id=v src=clip.webm autoplay></div>", "file://" + dir.root() + "/page.htm", {{"v", "video"}});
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

// An untrusted page's load of media that never comes runs the thread's
// windows while it waits, its own view held, until it is given up.
TEST_F(PlayedVideo, AnUntrustedLoadRunsTheWindowsWhileItWaits) {
  if (!have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  scratch_dir dir;
  const std::string clip = make_clip(dir, "clip.webm", "-c:v libvpx -pix_fmt yuv420p");
  ASSERT_FALSE(clip.empty());
  loopback_server server({{"/clip.webm", read_file(clip)}});
  ASSERT_GT(server.port, 0);
  page("<div id=v></div>", server.url("/page.htm"), {{"v", "video"}});
  ds_video_ctl* b = video();
  int turns = 0, held = 0;
  v->kind = 1;
  v->turn = [&](int) {
    ++turns;
    if (v->held_by_script_wait()) ++held;
    if (turns == 40) v->script_wait.close_asked = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return true;
  };
  struct row {
    const char* path;
    bool loads;
  } rows[] = {{"/never.webm", false}, {"/clip.webm", true}};
  for (const row& r : rows) {
    turns = held = 0;
    v->script_wait.close_asked = false;
    tool::value result;
    const tool::value url(tool::ustring(tool::string(r.path)));
    ASSERT_TRUE(b->call_method(*v, el("v"), "videoLoad", &url, 1, result));
    EXPECT_EQ(result.get_bool(), r.loads) << r.path;
    EXPECT_EQ(held, turns) << r.path << ": the page's own view waits";
    if (!r.loads) EXPECT_EQ(turns, 40) << r.path << ": the windows ran until the close request";
    if (r.loads) EXPECT_EQ(b->get_frame_size(), gool::geom::size_t<int>(64, 48));
  }
  EXPECT_FALSE(v->held_by_script_wait());
  v->script_wait.close_asked = false;
  v->turn = nullptr;
  v->kind = 0;
}

// The frames a video keeps are charged to the document's pictures: a
// second video that does not fit beside the first is refused until the
// first unloads; a frame past the limits of one picture never loads.
TEST_F(PlayedVideo, FramesAreChargedToTheDocumentsPictures) {
  if (!have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  scratch_dir dir;
  ASSERT_FALSE(make_clip(dir, "clip.webm", "-c:v libvpx -pix_fmt yuv420p").empty());
  const gool::image_limits before = gool::decode_limits();
  gool::decode_limits().max_view_pixels = 3 * 64 * 48;
  page("<div id=v></div><div id=w></div>", "file://" + dir.root() + "/page.htm", {{"v", "video"}, {"w", "video"}});
  auto second = static_cast<ds_video_ctl*>(el("w")->find_behavior(tool::make_slice("video")));
  const tool::value url(tool::ustring(u"clip.webm"));
  auto load = [&](ds_video_ctl* b, const char* id) {
    tool::value r;
    EXPECT_TRUE(b->call_method(*v, el(id), "videoLoad", &url, 1, r));
    return r.get_bool();
  };
  gool::pixel_account* account = image_pixel_account(doc);
  ASSERT_TRUE(account);
  EXPECT_TRUE(load(video(), "v"));
  EXPECT_EQ(account->used(), 2u * 64 * 48) << "the shown frame and the one being written";
  EXPECT_FALSE(load(second, "w"));
  EXPECT_EQ(account->used(), 2u * 64 * 48);
  video()->unload();
  EXPECT_EQ(account->used(), 0u);
  EXPECT_TRUE(load(second, "w"));
  second->unload();
  gool::decode_limits().max_pixels = 64 * 48 - 1;
  EXPECT_FALSE(load(video(), "v")) << "past the limit of one picture";
  EXPECT_EQ(account->used(), 0u);
  gool::decode_limits() = before;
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
