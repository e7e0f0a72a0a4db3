// Decoding large photographs through the engine's reader chain against the
// bare codec library decoding the same bytes into BGRA, measured in the
// same run: PNG (libpng's simplified reader), JPEG (libjpeg-turbo straight
// to BGRA) and WebP (libwebp into a caller's buffer). After the runs the
// ratio (chain time / library time) of each format is printed; the goal is
// 1.2 at most.
//
// The photograph is made here: smooth light with fine texture and noise,
// 3000 x 2000 pixels, encoded by the engine's own writers (PNG, JPEG at
// quality 85, WebP at quality 80).
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "benchmarks/support/bm_times.h"
#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_image.h"

namespace {

constexpr int W = 3000, H = 2000;

struct photo {
  const char* name;
  uint32_t format;
  int param;
  std::vector<uint8_t> bytes;
};

std::vector<photo>& photos() {
  static std::vector<photo> p = [] {
    tool::handle<gool::bitmap> b = new gool::bitmap(gool::sizei(W, H), false, true);
    uint32_t seed = 12345;
    for (int y = 0; y < H; ++y) {
      gool::argb* row = b->row_for_write(y).start;
      for (int x = 0; x < W; ++x) {
        seed = seed * 1664525u + 1013904223u;
        const double light = 0.5 + 0.5 * std::sin(x * 0.002) * std::cos(y * 0.003);
        const double texture = 0.08 * std::sin(x * 0.11 + y * 0.07);
        const int noise = int(seed >> 28) - 8;
        auto ch = [&](double base) { return uint8_t(std::fmin(255, std::fmax(0, (base + texture) * 230 + noise))); };
        row[x] = gool::argb(ch(light), ch(light * 0.8 + 0.1), ch(0.6 - light * 0.4), 255);
      }
    }
    std::vector<photo> v = {
        {"png", gool::IMAGE_PNG, 0, {}}, {"jpeg", gool::IMAGE_JPG, 85, {}}, {"webp", gool::IMAGE_WEBP, 80, {}}};
    for (photo& ph : v) {
      tool::array<uint8_t> out;
      gool::image::save(b, out, ph.format, ph.param);
      ph.bytes.assign(out.begin(), out.end());
    }
    return v;
  }();
  return p;
}

void chain(benchmark::State& st, const photo* ph) {
  const tool::slice<uint8_t> data(ph->bytes.data(), uint32_t(ph->bytes.size()));
  for (auto _ : st) {
    tool::handle<gool::image> img = gool::image::load(data, "", nullptr);
    if (!img) st.SkipWithError("the chain did not decode the photo");
    benchmark::DoNotOptimize(img.ptr());
  }
}

void library(benchmark::State& st, const photo* ph) {
  for (auto _ : st) {
    uint8_t* out = static_cast<uint8_t*>(std::malloc(size_t(W) * H * 4));
    bool ok = false;
    if (ph->format == gool::IMAGE_PNG) {
      png_image img{};
      img.version = PNG_IMAGE_VERSION;
      if (png_image_begin_read_from_memory(&img, ph->bytes.data(), ph->bytes.size())) {
        img.format = PNG_FORMAT_BGRA;
        ok = png_image_finish_read(&img, nullptr, out, 0, nullptr) != 0;
      }
    } else if (ph->format == gool::IMAGE_JPG) {
      jpeg_decompress_struct cinfo;
      jpeg_error_mgr err;
      cinfo.err = jpeg_std_error(&err);
      jpeg_create_decompress(&cinfo);
      jpeg_mem_src(&cinfo, ph->bytes.data(), static_cast<unsigned long>(ph->bytes.size()));
      jpeg_read_header(&cinfo, TRUE);
      cinfo.out_color_space = JCS_EXT_BGRA;
      jpeg_start_decompress(&cinfo);
      while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW r = out + size_t(cinfo.output_scanline) * W * 4;
        jpeg_read_scanlines(&cinfo, &r, 1);
      }
      jpeg_finish_decompress(&cinfo);
      jpeg_destroy_decompress(&cinfo);
      ok = true;
    } else {
      ok = WebPDecodeBGRAInto(ph->bytes.data(), ph->bytes.size(), out, size_t(W) * H * 4, W * 4) != nullptr;
    }
    if (!ok) st.SkipWithError("the library did not decode the photo");
    benchmark::DoNotOptimize(out);
    std::free(out);
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (const photo& ph : photos()) {
    benchmark::RegisterBenchmark((std::string("chain/") + ph.name).c_str(), chain, &ph)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("library/") + ph.name).c_str(), library, &ph)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  dravin_bench::timing_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nratio (chain time / library time), goal <= 1.2:\n");
  for (const photo& ph : photos())
    dravin_bench::print_ratio(ph.name, reporter.time(std::string("chain/") + ph.name),
                              reporter.time(std::string("library/") + ph.name), 1.2);
  benchmark::Shutdown();
  return 0;
}
