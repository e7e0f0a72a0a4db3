// The writers: PNG round trips exactly and passes pngcheck, WebP lossless
// round trips exactly through dwebp, JPEG reads back through djpeg close to
// the source, failures leave the output alone, and data URLs.
#include "engine/gool/gool_image_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/gool/gool_animated_image.h"
#include "engine/gool/gool_bitmap.h"
#include "engine/tool/tl_base64.h"
#include "tests/support/image_compare.h"
#include "tests/support/image_tools.h"
#include "tests/support/report_recorder.h"

namespace {

using namespace dravin_test;
using gool::argb;
using gool::bitmap;
using gool::sizei;

// A premultiplied picture of every kind of pixel: opaque, transparent and
// half-transparent colours whose straight values survive demultiplying.
tool::handle<bitmap> picture(int w, int h) {
  tool::handle<bitmap> b = new bitmap(sizei(w, h), true, true);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint8_t a = x % 4 == 0 ? 255 : x % 4 == 1 ? 0 : x % 4 == 2 ? 128 : 64;
      b->pixel(x, y) = argb(uint8_t(x * 5 + y), uint8_t(y * 9), uint8_t(100 + x), a).premultiplied();
    }
  return b;
}

std::vector<uint8_t> bytes_of(const tool::array<uint8_t>& a) { return std::vector<uint8_t>(a.begin(), a.end()); }

tool::handle<gool::image> load(const tool::array<uint8_t>& a) { return gool::image::load(a, "", nullptr); }

TEST(ImageWriter, PngRoundTripIsExactAndClean) {
  tool::handle<bitmap> src = picture(23, 7);
  tool::array<uint8_t> out;
  const uint8_t prefix[3] = {1, 2, 3};
  out.push(prefix, 3);  // writers append
  const int n = gool::image::save(src, out, gool::IMAGE_PNG, 0);
  EXPECT_EQ(n, out.size());
  tool::array<uint8_t> png(tool::slice<uint8_t>(out.head() + 3, uint32_t(out.size() - 3)));
  tool::handle<gool::image> back = load(png);
  ASSERT_TRUE(back);
  const bitmap::pixel_view a = src->pixels(), b = static_cast<bitmap*>(back.ptr())->pixels();
  ASSERT_EQ(a.size, b.size);
  EXPECT_EQ(std::memcmp(a.ptr, b.ptr, size_t(a.size.x) * a.size.y * 4), 0);

  // A premultiplied (0, 0, 128, 128) pixel is written as RGBA (255, 0, 0, 128);
  // a transparent one as all zero.
  tool::handle<bitmap> one = new bitmap(sizei(2, 1), true, true);
  one->pixel(0, 0) = argb(128, 0, 0, 128);
  tool::array<uint8_t> one_png;
  ASSERT_GT(gool::image::save(one, one_png, gool::IMAGE_PNG, 0), 0);
  if (!have_tool("pngcheck") || !have_tool("pngtopam")) GTEST_SKIP() << "pngcheck or pngtopam is not installed";
  scratch_dir dir;
  write_file(dir.path("one.png"), bytes_of(one_png));
  write_file(dir.path("big.png"), bytes_of(png));
  EXPECT_EQ(run("pngcheck -q " + dir.path("one.png")), 0);
  EXPECT_EQ(run("pngcheck -q " + dir.path("big.png")), 0);
  std::string pam;
  ASSERT_EQ(run("pngtopam -alphapam " + dir.path("one.png"), &pam), 0);
  const rgba_image ref = read_netpbm(std::vector<uint8_t>(pam.begin(), pam.end()));
  ASSERT_TRUE(ref.ok());
  EXPECT_EQ(std::vector<uint8_t>(ref.at(0, 0), ref.at(0, 0) + 4), (std::vector<uint8_t>{255, 0, 0, 128}));
  EXPECT_EQ(std::vector<uint8_t>(ref.at(1, 0), ref.at(1, 0) + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
}

TEST(ImageWriter, WebpLosslessIsExactAndLossyClampsQuality) {
  tool::handle<bitmap> src = picture(19, 5);
  tool::array<uint8_t> out;
  const int n = gool::image::save(src, out, gool::IMAGE_WEBP, 0);
  ASSERT_GT(n, 0);
  EXPECT_EQ(n, out.size());
  if (have_tool("dwebp")) {
    scratch_dir dir;
    write_file(dir.path("out.webp"), bytes_of(out));
    std::string pam;
    ASSERT_EQ(run("dwebp -quiet " + dir.path("out.webp") + " -pam -o -", &pam), 0);
    // The file holds the straight colours, which premultiply back to the
    // stored pixels exactly (the colour under alpha 0 is the encoder's).
    EXPECT_TRUE(same_pixels(src, read_netpbm(std::vector<uint8_t>(pam.begin(), pam.end()))));
  }
  // Saved and read again, the picture keeps its colours: no darkening of
  // semi-transparent pixels from one save to the next.
  tool::handle<gool::image> back = load(out);
  ASSERT_TRUE(back);
  tool::array<uint8_t> again;
  ASSERT_GT(gool::image::save(back, again, gool::IMAGE_WEBP, 0), 0);
  tool::handle<gool::image> twice = load(again);
  const bitmap::pixel_view p1 = static_cast<bitmap*>(back.ptr())->pixels(),
                           p2 = static_cast<bitmap*>(twice.ptr())->pixels();
  EXPECT_EQ(std::memcmp(p1.ptr, p2.ptr, 19 * 5 * 4), 0);

  // Quality above 100 and below 0 is held to the range.
  tool::array<uint8_t> q150, q100, qm5, q0;
  gool::image::save(src, q150, gool::IMAGE_WEBP, 150);
  gool::image::save(src, q100, gool::IMAGE_WEBP, 100);
  gool::image::save(src, qm5, gool::IMAGE_WEBP, -5);
  gool::image::save(src, q0, gool::IMAGE_WEBP, 1);
  EXPECT_EQ(bytes_of(q150), bytes_of(q100));
  EXPECT_GT(qm5.size(), 0);
}

TEST(ImageWriter, JpegReadsBackCloseToTheSource) {
  tool::handle<bitmap> src = new bitmap(sizei(64, 48), false, true);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) src->pixel(x, y) = argb(uint8_t(x * 4), uint8_t(y * 5), uint8_t(128 + x - y), 255);
  tool::array<uint8_t> jpg;
  ASSERT_GT(gool::image::save(src, jpg, gool::IMAGE_JPG, 90), 0);
  EXPECT_EQ(jpg[0], 0xFF);
  EXPECT_EQ(jpg[1], 0xD8);
  EXPECT_EQ(jpg[jpg.size() - 2], 0xFF);
  EXPECT_EQ(jpg[jpg.size() - 1], 0xD9);
  if (!have_tool("djpeg")) GTEST_SKIP() << "djpeg is not installed";
  scratch_dir dir;
  write_file(dir.path("out.jpg"), bytes_of(jpg));
  std::string ppm;
  ASSERT_EQ(run("djpeg -pnm " + dir.path("out.jpg"), &ppm), 0);
  const rgba_image ref = read_netpbm(std::vector<uint8_t>(ppm.begin(), ppm.end()));
  ASSERT_EQ(ref.width, 64);
  double se = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) {
      const argb s = src->pixel(x, y);
      const uint8_t* r = ref.at(x, y);
      se += std::pow(s.r - r[0], 2) + std::pow(s.g - r[1], 2) + std::pow(s.b - r[2], 2);
    }
  const double psnr = 10 * std::log10(255.0 * 255.0 / (se / (64 * 48 * 3)));
  EXPECT_GT(psnr, 35.0);

  // A 1 x 1 picture is a whole file too, written through the small buffer.
  tool::handle<bitmap> one = new bitmap(sizei(1, 1), true, true);
  tool::array<uint8_t> tiny;
  ASSERT_GT(gool::image::save(one, tiny, gool::IMAGE_JPG, 50), 0);
  EXPECT_EQ(tiny[tiny.size() - 1], 0xD9);
}

TEST(ImageWriter, FailuresWriteNothing) {
  tool::array<uint8_t> out;
  const uint8_t keep[2] = {7, 7};
  out.push(keep, 2);
  tool::handle<gool::animated_image> anim = new gool::animated_image(sizei(4, 4));
  anim->add_frame(picture(4, 4), 10, 0, gool::pointi(), 1);
  {
    dravin_test::report_recorder rec;
    EXPECT_EQ(gool::image::save(picture(2, 2), out, gool::IMAGE_GIF, 0), 0);
    EXPECT_TRUE(rec.only("false"));
  }
  EXPECT_EQ(gool::image::save(anim, out, gool::IMAGE_PNG, 0), 0);
  EXPECT_EQ(gool::image::save(anim, out, gool::IMAGE_JPG, 90), 0);
  EXPECT_EQ(gool::image::save(anim, out, gool::IMAGE_WEBP, 0), 0);
  tool::handle<bitmap> empty = new bitmap(sizei(0, 0), true, true);
  EXPECT_EQ(gool::image::save(empty, out, gool::IMAGE_PNG, 0), 0);
  // Sides the JPEG format cannot hold: the library's error is caught.
  tool::handle<bitmap> wide = new bitmap(sizei(70000, 1), false, true);
  EXPECT_EQ(gool::image::save(wide, out, gool::IMAGE_JPG, 90), 0);
  EXPECT_EQ(out.size(), 2);
}

TEST(ImageWriter, EncodedBytesAndDataUrls) {
  // A bitmap made in memory encodes itself as PNG once.
  tool::handle<bitmap> b = picture(3, 2);
  EXPECT_EQ(b->format, uint32_t(gool::IMAGE_UNKNOWN));
  const tool::string url = b->to_data_url();
  EXPECT_EQ(b->format, uint32_t(gool::IMAGE_PNG));
  const std::string u(url.c_str());
  ASSERT_EQ(u.substr(0, 22), "data:image/png;base64,");
  tool::array<uint8_t> decoded;
  tool::mem_stream_o<uint8_t> sink(decoded);
  tool::base64_decode(tool::slice<char>(u.c_str() + 22, uint32_t(u.size() - 22)), sink);
  EXPECT_EQ(bytes_of(decoded), bytes_of(b->encoded_bytes));
  const uint8_t* first = b->get_encoded_bytes().start;
  EXPECT_EQ(b->get_encoded_bytes().start, first);  // not encoded again

  // Another kind keeps what it holds: an SVG picture's bytes.
  class svg_like : public gool::image {
   public:
    tool::handle<bitmap> render_bitmap(gool::graphics*, sizei, uint32_t) override { return nullptr; }
  };
  tool::handle<svg_like> s = new svg_like();
  const char text[] = "<svg/>";
  s->encoded_bytes.push(reinterpret_cast<const uint8_t*>(text), 6);
  s->format = gool::IMAGE_SVG;
  EXPECT_EQ(std::string(s->to_data_url().c_str()), "data:image/svg;base64,PHN2Zy8+");
  s->format = gool::IMAGE_UNKNOWN;
  EXPECT_EQ(std::string(s->to_data_url().c_str()), "");

  // Base64 lines hold 80 characters: 60 bytes make one full line.
  s->format = gool::IMAGE_PNG;
  s->encoded_bytes.clear();
  for (int i = 0; i < 61; ++i) s->encoded_bytes.push(uint8_t(i));
  const std::string long_url(s->to_data_url().c_str());
  const std::string body = long_url.substr(long_url.find(',') + 1);
  EXPECT_EQ(body.find('\n'), 80u);
  EXPECT_EQ(body.size(), 81u + 4u);  // the last group, padded, with no line feed after it
}

}  // namespace
