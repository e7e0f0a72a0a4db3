// 720p video frames through the engine's frame converters against
// sws_scale converting the same bytes to BGRA, in the same run, for each
// accepted format. After the runs the ratio (converter time / sws_scale
// time) of each format is printed; the goal is 2 at most.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <string>
#include <vector>

#include "benchmarks/support/bm_times.h"
#include "engine/gool/gool_video_convertor.h"

namespace {

// Both sides write BGRA at this size, 1280 * 720 * 4 = 3,686,400 bytes a frame. Both numbers are
// even, so the half-size chroma planes of i420 and nv12 come out whole.
constexpr int W = 1280, H = 720;

// One pixel layout under the engine's code and FFmpeg's; the two must describe the same bytes, or
// the ratio compares different work.
struct format {
  const char* name;
  gool::color_space code;
  AVPixelFormat pix;
};
// FFmpeg's names give the byte order in memory, so rgb24 pairs with BGR24, blue first. The
// registered benchmarks keep pointers to these entries, which therefore must outlive the run.
const format formats[] = {
    {"i420", gool::color_space::iyuv, AV_PIX_FMT_YUV420P},      {"nv12", gool::color_space::nv12, AV_PIX_FMT_NV12},
    {"yuy2", gool::color_space::yuy2, AV_PIX_FMT_YUYV422},      {"rgb24", gool::color_space::rgb24, AV_PIX_FMT_BGR24},
    {"rgb565", gool::color_space::rgb565, AV_PIX_FMT_RGB565LE}, {"rgb32", gool::color_space::rgb32, AV_PIX_FMT_BGR0},
};

// A frame of varied bytes, as large as the format needs.
std::vector<uint8_t> frame_of(const format& f) {
  std::vector<uint8_t> v(size_t(gool::color_space_frame_bytes(f.code, gool::geom::size_t<int>(W, H))));
  uint32_t seed = 99;
  // The fixed seed gives both sides identical input. The top eight bits are taken because the low
  // bits of such a generator repeat after short periods.
  for (uint8_t& b : v) b = uint8_t((seed = seed * 1664525u + 1013904223u) >> 24);
  return v;
}

void converter(benchmark::State& st, const format* f) {
  const std::vector<uint8_t> in = frame_of(*f);
  std::vector<uint8_t> out(size_t(W) * H * 4);
  tool::handle<gool::color_space_converter> c(
      gool::create_color_space_converter(f->code, gool::geom::size_t<int>(W, H)));
  for (auto _ : st) {
    if (!c->convert(tool::slice<uint8_t>(in.data(), uint32_t(in.size())), out.data())) st.SkipWithError("declined");
    benchmark::DoNotOptimize(out.data());
  }
}

void scaler(benchmark::State& st, const format* f) {
  const std::vector<uint8_t> in = frame_of(*f);
  std::vector<uint8_t> out(size_t(W) * H * 4);
  // Equal source and target sizes leave only the format conversion to time; the setup stays
  // outside the loop.
  SwsContext* s = sws_getContext(W, H, f->pix, W, H, AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
  uint8_t* src[4];
  int src_stride[4];
  // This copies nothing: it points src into `in`. Alignment 1 means rows without padding, for i420
  // strides of 1280, 640 and 640.
  av_image_fill_arrays(src, src_stride, in.data(), f->pix, W, H, 1);
  uint8_t* dst[4] = {out.data(), nullptr, nullptr, nullptr};
  int dst_stride[4] = {W * 4, 0, 0, 0};
  for (auto _ : st) {
    sws_scale(s, src, src_stride, 0, H, dst, dst_stride);
    benchmark::DoNotOptimize(out.data());
  }
  sws_freeContext(s);
}

}  // namespace

int main(int argc, char** argv) {
  for (const format& f : formats) {
    benchmark::RegisterBenchmark((std::string("converter/") + f.name).c_str(), converter, &f)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("sws_scale/") + f.name).c_str(), scaler, &f)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  dravin_bench::timing_reporter reporter(true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nratio (converter time / sws_scale time), goal <= 2:\n");
  // The times exist only after the run, and are looked up by the names registered above, so both
  // spellings must agree.
  for (const format& f : formats)
    dravin_bench::print_ratio(f.name, reporter.time(std::string("converter/") + f.name),
                              reporter.time(std::string("sws_scale/") + f.name), 2.0);
  benchmark::Shutdown();
  return 0;
}
