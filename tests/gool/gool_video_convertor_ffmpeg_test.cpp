// Frames of every accepted video format, made by ffmpeg from one test
// picture, against ffmpeg's own conversion of the same bytes to BGRA
// (nearest chroma, accurate rounding: within 2 of the converters).
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/gool/gool_video_convertor.h"
#include "tests/support/image_tools.h"

namespace {

using namespace dravin_test;
using gool::color_space;
using bytes = std::vector<uint8_t>;

// The largest difference of a colour channel (alpha included).
int largest_difference(const bytes& a, const bytes& b) {
  if (a.size() != b.size()) return 256;
  int m = 0;
  for (size_t i = 0; i < a.size(); ++i) m = std::max(m, std::abs(int(a[i]) - int(b[i])));
  return m;
}

// YV12 is IYUV with the two chroma planes exchanged.
bytes swap_chroma_planes(const bytes& iyuv, int w, int h) {
  const size_t luma = size_t(w) * h, plane = size_t((w + 1) / 2) * ((h + 1) / 2);
  bytes out(iyuv.begin(), iyuv.begin() + luma);
  out.insert(out.end(), iyuv.begin() + luma + plane, iyuv.begin() + luma + 2 * plane);
  out.insert(out.end(), iyuv.begin() + luma, iyuv.begin() + luma + plane);
  return out;
}

// Tightly packed top-down rows laid out as a bottom-up DIB.
bytes as_dib(const bytes& rows, int w, int h, int pixel_bytes) {
  const size_t row = size_t(w) * pixel_bytes, stride = (row + 3) & ~size_t(3);
  bytes out(stride * h, 0xCC);
  for (int r = 0; r < h; ++r) std::copy_n(rows.begin() + row * r, row, out.begin() + stride * (h - 1 - r));
  return out;
}

// The frame of w x h that an even frame of (w + 1) x (h + 1) holds when its
// last luma column and row go and its chroma stays: odd sizes round the
// chroma up. (ffmpeg's own odd frames place their chroma samples by scaling,
// not by blocks, so they cannot be the reference.)
bytes odd_from_even(const bytes& even, color_space code, int w, int h) {
  const int ew = w + 1;
  if (code == color_space::yuy2) return bytes(even.begin(), even.begin() + size_t(ew / 2) * 4 * h);
  bytes out;
  for (int r = 0; r < h; ++r) out.insert(out.end(), even.begin() + size_t(r) * ew, even.begin() + size_t(r) * ew + w);
  out.insert(out.end(), even.begin() + size_t(ew) * (h + 1), even.end());
  return out;
}

bytes crop_pixels(const bytes& bgra, int from_w, int w, int h) {
  bytes out;
  for (int r = 0; r < h; ++r)
    out.insert(out.end(), bgra.begin() + size_t(r) * from_w * 4, bgra.begin() + (size_t(r) * from_w + w) * 4);
  return out;
}

// ffmpeg widens 5- and 6-bit channels by repeating their high bits; the
// converters leave the low bits 0 (31 becomes 248).
void clear_low_bits(bytes& bgra, color_space code) {
  if (code != color_space::rgb555 && code != color_space::rgb565) return;
  for (size_t i = 0; i < bgra.size(); i += 4) {
    bgra[i] &= 0xF8;
    bgra[i + 1] &= code == color_space::rgb565 ? 0xFC : 0xF8;
    bgra[i + 2] &= 0xF8;
  }
}

TEST(VideoConvertersAgainstFfmpeg, EveryFormatOfATestPicture) {
  if (!have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  scratch_dir dir;
  struct row {
    const char* pix_fmt;
    color_space code;
    bool yv12, dib;
    int pixel_bytes;  // 0: a YUV format
  };
  const row rows[] = {
      {"yuv420p", color_space::iyuv, false, false, 0},   {"yuv420p", color_space::yv12, true, false, 0},
      {"nv12", color_space::nv12, false, false, 0},      {"yuyv422", color_space::yuy2, false, false, 0},
      {"bgr24", color_space::rgb24, false, false, 3},    {"bgr24", color_space::rgb24, false, true, 3},
      {"rgb555le", color_space::rgb555, false, true, 2}, {"rgb565le", color_space::rgb565, false, false, 2},
      {"bgr0", color_space::rgb32, false, false, 4},     {"bgra", color_space::rgb32, false, true, 4},
  };
  for (const gool::geom::size_t<int> size : {gool::geom::size_t<int>(64, 48), gool::geom::size_t<int>(33, 17)}) {
    const std::string dims = std::to_string(size.x) + "x" + std::to_string(size.y);
    for (const row& r : rows) {
      const std::string why = std::string(r.pix_fmt) + " " + dims + (r.dib ? " bottom-up" : "");
      const bool odd_yuv = r.pixel_bytes == 0 && (size.x % 2 || size.y % 2);
      const int mw = odd_yuv ? size.x + 1 : size.x, mh = odd_yuv ? size.y + 1 : size.y;
      const std::string made = std::to_string(mw) + "x" + std::to_string(mh);
      const std::string raw = dir.path("frame.raw"), ref = dir.path("frame.bgra");
      // The picture goes through RGB first so that odd crops keep their size.
      ASSERT_EQ(run("ffmpeg -v error -y -f lavfi -i testsrc2=s=96x64:d=1 -frames:v 1 -vf format=rgb24,crop=" +
                    std::to_string(mw) + ":" + std::to_string(mh) + ":7:3 -pix_fmt " + r.pix_fmt + " -f rawvideo " +
                    quote(raw)),
                0)
          << why;
      ASSERT_EQ(
          run("ffmpeg -v error -y -f rawvideo -pix_fmt " + std::string(r.pix_fmt) + " -s " + made + " -i " +
              quote(raw) + " -sws_flags neighbor+accurate_rnd+full_chroma_int -pix_fmt bgra -f rawvideo " + quote(ref)),
          0)
          << why;
      bytes frame = read_file(raw);
      bytes want = read_file(ref);
      ASSERT_EQ(want.size(), size_t(mw) * mh * 4) << why;
      if (odd_yuv) {
        frame = odd_from_even(frame, r.code, size.x, size.y);
        want = crop_pixels(want, mw, size.x, size.y);
      }
      clear_low_bits(want, r.code);
      gool::frame_layout layout;
      if (r.yv12) frame = swap_chroma_planes(frame, size.x, size.y);
      if (r.dib) {
        frame = as_dib(frame, size.x, size.y, r.pixel_bytes);
        layout = gool::frame_layout::dib(size.x, size.y, r.pixel_bytes);
      }
      // A DIB needs no padding after its last row.
      const uint64_t frame_bytes = gool::color_space_frame_bytes(r.code, size, layout);
      ASSERT_TRUE(frame_bytes <= frame.size() && frame.size() - frame_bytes < 4) << why;
      tool::handle<gool::color_space_converter> c(gool::create_color_space_converter(r.code, size, layout));
      bytes got(want.size(), 0xEE);
      EXPECT_EQ(c->convert(tool::slice<uint8_t>(frame.data(), uint32_t(frame.size())), got.data()), frame_bytes) << why;
      EXPECT_LE(largest_difference(got, want), 2) << why;
    }
  }
}

}  // namespace
