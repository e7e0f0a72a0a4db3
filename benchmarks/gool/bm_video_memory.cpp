// The memory a long 720p video plays in: a 10-minute clip of 1280 x 720 at
// 25 frames a second with a sine sound (H.264 and Vorbis in Matroska, made
// once with ffmpeg), played in real time through the playback graph on its
// reference clock, each frame converted into a 32-bit bitmap by the
// engine's converter as the video behavior does, the sound on ALSA's null
// output.
//
// Prints the frames drawn and dropped and the heap's growth over the start
// after the first minute and at the end; the goal: no frame dropped, and
// the growth at the end within 2 MB of the growth after the first minute
// (flat over the length). DRAVIN_BM_VIDEO_SECONDS shortens the clip.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_video_convertor.h"
#include "platform/dshow/pl_dshow.h"

namespace {

size_t heap_in_use() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// Converts every sample into a bitmap, as the video behavior's renderer.
class converting_renderer : public CBaseVideoRenderer {
 public:
  HRESULT CheckMediaType(const CMediaType* mt) override {
    return mt->subtype == MEDIASUBTYPE::IYUV || mt->subtype == MEDIASUBTYPE::I420 ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
  }
  HRESULT SetMediaType(const CMediaType* mt) override {
    VIDEOINFOHEADER vh{};
    if (mt->cbFormat() < sizeof vh) return E_FAIL;
    std::memcpy(&vh, mt->pbFormat(), sizeof vh);
    const VIDEOINFOHEADER* v = &vh;
    size = gool::geom::size_t<int>(v->bmiHeader.biWidth, std::abs(v->bmiHeader.biHeight));
    converter = gool::create_color_space_converter(gool::color_space::iyuv, size);
    frame = new gool::bitmap(size, false, true);
    return S_OK;
  }
  HRESULT DoRenderSample(IMediaSample* s) override {
    BYTE* p = nullptr;
    s->GetPointer(&p);
    const tool::writable_slice<uint8_t> px = frame->writable_pixels();
    converter->convert(tool::slice<uint8_t>(p, uint32_t(s->GetActualDataLength())), px.start);
    return S_OK;
  }
  gool::geom::size_t<int> size;
  tool::handle<gool::color_space_converter> converter;
  tool::handle<gool::bitmap> frame;
};

std::string make_clip(int seconds) {
  const char* t = std::getenv("TMPDIR");
  const std::string dir = std::string(t ? t : "/tmp");
  const std::string clip = dir + "/bm_video_720p_" + std::to_string(seconds) + ".mkv";
  const std::string conf = dir + "/bm_video_null.conf";
  std::ofstream(conf) << "</usr/share/alsa/alsa.conf>\npcm.!default { type null }\n";
  setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
  if (std::ifstream(clip).good()) return clip;
  const std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc2=s=1280x720:r=25:d=" + std::to_string(seconds) +
                          " -f lavfi -i sine=frequency=440:duration=" + std::to_string(seconds) +
                          " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 50 -c:a libvorbis " + clip;
  if (std::system(cmd.c_str()) != 0) return std::string();
  return clip;
}

void bm_video_memory(benchmark::State& state) {
  const char* s = std::getenv("DRAVIN_BM_VIDEO_SECONDS");
  const int seconds = s ? std::max(10, std::atoi(s)) : 600;
  const std::string clip = make_clip(seconds);
  if (clip.empty()) {
    state.SkipWithError("ffmpeg could not make the clip");
    return;
  }
  for (auto _ : state) {
    converting_renderer r;
    filter_graph g;
    g.AddFilter(&r, u"converter");
    const std::u16string name(clip.begin(), clip.end());
    if (g.RenderFile(name.c_str()) != S_OK) {
      state.SkipWithError("the graph did not render the clip");
      return;
    }
    const size_t base = heap_in_use();
    size_t after_minute = 0, peak = base;
    const auto start = std::chrono::steady_clock::now();
    g.Run();
    while (!r.IsEndOfStream()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const size_t now = heap_in_use();
      if (now > peak) peak = now;
      if (!after_minute && std::chrono::steady_clock::now() - start > std::chrono::seconds(std::min(60, seconds / 2)))
        after_minute = peak - base;
    }
    g.Stop();
    const size_t at_end = peak > base ? peak - base : 0;
    int drawn = 0, dropped = 0;
    r.get_FramesDrawn(&drawn);
    r.get_FramesDroppedInRenderer(&dropped);
    std::printf(
        "clip %d s: frames drawn %d, dropped %d; heap growth after the first %d s %.2f MB, at the end %.2f MB\n",
        seconds, drawn, dropped, std::min(60, seconds / 2), after_minute / 1048576.0, at_end / 1048576.0);
    state.counters["dropped"] = dropped;
    state.counters["growth_mb"] = at_end / 1048576.0;
  }
}
BENCHMARK(bm_video_memory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
