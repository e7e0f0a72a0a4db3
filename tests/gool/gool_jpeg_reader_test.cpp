// JPEG decoding against djpeg (the same library's own tool, with its
// default settings): baseline, grey, progressive and restart-marked files
// made by cjpeg, through the chain's last reader and through the JPEG
// reader beside the chain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gool/gool_image.h"
#include "engine/gool/gool_image_reader.h"
#include "tests/support/exif_builder.h"
#include "tests/support/image_compare.h"
#include "tests/support/image_tools.h"
#include "tests/support/jpeg_scans.h"

namespace {

using namespace dravin_test;

std::vector<uint8_t> ppm(int w, int h) {
  std::string head = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
  std::vector<uint8_t> v(head.begin(), head.end());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      v.push_back(uint8_t(x * 4));
      v.push_back(uint8_t(y * 5));
      v.push_back(uint8_t(x < w / 2 ? 40 : 220));
    }
  return v;
}

// cjpeg's JPEG (out.jpg in the folder) of the w x h test picture; empty
// when cjpeg fails.
std::vector<uint8_t> cjpeg(const scratch_dir& dir, int w, int h, const std::string& options = "") {
  write_file(dir.path("src.ppm"), ppm(w, h));
  if (run("cjpeg " + options + " -outfile " + dir.path("out.jpg") + " " + dir.path("src.ppm")) != 0) return {};
  return read_file(dir.path("out.jpg"));
}

tool::handle<gool::image> chain(const std::vector<uint8_t>& v) {
  return gool::image::load(tool::slice<uint8_t>(v.data(), uint32_t(v.size())), "", nullptr);
}
tool::handle<gool::image> beside(const std::vector<uint8_t>& v) {
  gool::jpg_reader r(tool::slice<uint8_t>(v.data(), uint32_t(v.size())), "");
  return r.read(nullptr);
}

TEST(JpegReader, CorpusEqualsDjpeg) {
  for (const char* t : {"cjpeg", "djpeg"})
    if (!have_tool(t)) GTEST_SKIP() << t << " is not installed";
  scratch_dir dir;
  write_file(dir.path("src.ppm"), ppm(53, 41));
  const char* options[] = {"-quality 90", "-grayscale", "-progressive", "-restart 1 -sample 1x1",
                           "-quality 30 -sample 2x2"};
  for (const char* o : options) {
    SCOPED_TRACE(o);
    ASSERT_EQ(run(std::string("cjpeg ") + o + " -outfile " + dir.path("out.jpg") + " " + dir.path("src.ppm")), 0);
    std::string out;
    ASSERT_EQ(run("djpeg -pnm " + dir.path("out.jpg"), &out), 0);
    const rgba_image ref = read_netpbm(std::vector<uint8_t>(out.begin(), out.end()));
    const std::vector<uint8_t> jpg = read_file(dir.path("out.jpg"));
    // The chain: a bitmap with alpha, all opaque; the format is unknown.
    tool::handle<gool::image> img = chain(jpg);
    ASSERT_TRUE(img && img->is_bitmap());
    EXPECT_EQ(img->format, uint32_t(gool::IMAGE_UNKNOWN));
    EXPECT_STREQ(gool::image::mime_type(img->format), "image/unknown");
    EXPECT_TRUE(img->has_alpha());
    EXPECT_TRUE(same_pixels(static_cast<gool::bitmap*>(img.ptr()), ref));
    // Beside the chain: the same pixels without the alpha flag.
    tool::handle<gool::image> plain = beside(jpg);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->has_alpha());
    EXPECT_TRUE(same_pixels(static_cast<gool::bitmap*>(plain.ptr()), ref));
  }
}

// Each scan of a progressive picture passes over all its coefficients: a
// picture of more scans than the bound is refused, and the load says why;
// one of fewer decodes.
TEST(JpegReader, APictureOfTooManyScansIsRefused) {
  const int per_band = scans_a_band, most = int(gool::max_jpeg_scans);
  const int within = most / per_band - 1, past = most / per_band + 1;
  ASSERT_LE(per_band * (within + 1), most);
  ASSERT_GT(per_band * (past + 1), most);
  const std::vector<uint8_t> few = progressive_jpeg(64, 48, within), many = progressive_jpeg(64, 48, past);
  gool::decode_options o;
  tool::handle<gool::image> img =
      gool::image::load(tool::slice<uint8_t>(few.data(), uint32_t(few.size())), "", nullptr, &o);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->dimension(), gool::sizei(64, 48));
  EXPECT_FALSE(o.too_many_scans);
  img = gool::image::load(tool::slice<uint8_t>(many.data(), uint32_t(many.size())), "", nullptr, &o);
  EXPECT_FALSE(img);
  EXPECT_TRUE(o.too_many_scans);
}

TEST(JpegReader, CmykPictures) {
  if (!have_tool("convert")) GTEST_SKIP() << "convert is not installed";
  scratch_dir dir;
  ASSERT_EQ(run("convert -size 16x8 xc:'rgb(255,0,0)' -colorspace CMYK -quality 95 " + dir.path("cmyk.jpg")), 0);
  tool::handle<gool::image> img = chain(read_file(dir.path("cmyk.jpg")));
  ASSERT_TRUE(img);
  const gool::argb p = static_cast<gool::bitmap*>(img.ptr())->pixel(8, 4);
  EXPECT_GT(p.r, 230);
  EXPECT_LT(p.g, 25);
  EXPECT_LT(p.b, 25);
}

TEST(JpegReader, RefusedData) {
  if (!have_tool("cjpeg")) GTEST_SKIP() << "cjpeg is not installed";
  scratch_dir dir;
  const std::vector<uint8_t> jpg = cjpeg(dir, 64, 64);
  ASSERT_FALSE(jpg.empty());
  // Cut in half: refused by both readers (no grey fill of the rest).
  const std::vector<uint8_t> half(jpg.begin(), jpg.begin() + long(jpg.size() / 2));
  EXPECT_FALSE(chain(half));
  EXPECT_FALSE(beside(half));
  // Not a JPEG: the reader beside the chain declines at once.
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0};
  EXPECT_FALSE(beside(png));
  // A frame header of 65500 x 65500 exceeds the side limit.
  std::vector<uint8_t> huge = jpg;
  for (size_t i = 2; i + 9 < huge.size(); ++i)
    if (huge[i] == 0xFF && (huge[i + 1] == 0xC0 || huge[i + 1] == 0xC2)) {
      huge[i + 5] = 0xFF, huge[i + 6] = 0xDC, huge[i + 7] = 0xFF, huge[i + 8] = 0xDC;
      break;
    }
  EXPECT_FALSE(chain(huge));
}

tool::handle<gool::image> drawn_at(const std::vector<uint8_t>& v, gool::sizei drawn, gool::decode_options& o) {
  o.drawn = drawn;
  return gool::image::load(tool::slice<uint8_t>(v.data(), uint32_t(v.size())), "", nullptr, &o);
}

TEST(JpegReader, PicturesDecodeAtTheSizeTheyAreDrawn) {
  // Scaled by the smallest eighth that still covers the drawn size, pixel
  // for pixel as djpeg -scale decodes them; a drawn size the picture does
  // not exceed keeps it whole.
  for (const char* t : {"cjpeg", "djpeg"})
    if (!have_tool(t)) GTEST_SKIP() << t << " is not installed";
  scratch_dir dir;
  const std::vector<uint8_t> jpg = cjpeg(dir, 403, 301, "-quality 90");
  ASSERT_FALSE(jpg.empty());
  struct row {
    gool::sizei drawn;
    int eighths;  // 8: whole
    const char* why;
  };
  const row rows[] = {
      {gool::sizei(50, 20), 1, "an eighth (51 x 38) covers it"},
      {gool::sizei(51, 38), 1, "exactly an eighth"},
      {gool::sizei(52, 10), 2, "a pixel wider than an eighth: a quarter"},
      {gool::sizei(10, 113), 3, "the rows decide: 3/8 is 152 x 113"},
      {gool::sizei(10, 114), 4, "a row more: a half"},
      {gool::sizei(353, 264), 7, "seven eighths"},
      {gool::sizei(354, 10), 8, "wider than seven eighths: whole"},
      {gool::sizei(403, 301), 8, "drawn at its own size"},
      {gool::sizei(2000, 2000), 8, "drawn larger: whole"},
      {gool::sizei(), 8, "no drawn size: whole"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    gool::decode_options o;
    tool::handle<gool::image> img = drawn_at(jpg, r.drawn, o);
    ASSERT_TRUE(img && img->is_bitmap());
    std::string out;
    ASSERT_EQ(run("djpeg -pnm -scale " + std::to_string(r.eighths) + "/8 " + dir.path("out.jpg"), &out), 0);
    EXPECT_TRUE(
        same_pixels(static_cast<gool::bitmap*>(img.ptr()), read_netpbm(std::vector<uint8_t>(out.begin(), out.end()))));
    EXPECT_EQ(o.reduced_from, r.eighths < 8 ? gool::sizei(403, 301) : gool::sizei());
  }
}

TEST(JpegReader, ScaledPicturesAreTurnedUprightAndChargedAsDecoded) {
  if (!have_tool("cjpeg")) GTEST_SKIP() << "cjpeg is not installed";
  scratch_dir dir;
  const std::vector<uint8_t> plain = cjpeg(dir, 403, 301, "-quality 90");
  ASSERT_FALSE(plain.empty());
  // Orientation 6: stored 403 x 301, upright 301 x 403. The drawn size is
  // upright; the reader scales what is stored.
  std::vector<uint8_t> turned = plain;
  const std::vector<uint8_t> app1 = exif_builder(true).orientation(0, 6).app1();
  turned.insert(turned.begin() + 2, app1.begin(), app1.end());
  gool::decode_options o;
  tool::handle<gool::image> img = drawn_at(turned, gool::sizei(38, 51), o);
  ASSERT_TRUE(img);
  EXPECT_EQ(img->dimension(), gool::sizei(38, 51));
  EXPECT_EQ(o.reduced_from, gool::sizei(301, 403));

  // An account with room for the eighth only: the picture drawn small
  // decodes (and is charged what it holds); drawn whole, it is refused.
  tool::handle<gool::pixel_account> a = new gool::pixel_account(51 * 38);
  gool::decode_options small;
  small.account = a;
  img = drawn_at(plain, gool::sizei(40, 30), small);
  ASSERT_TRUE(img);
  EXPECT_EQ(a->used(), uint64_t(51 * 38));
  img = nullptr;
  gool::decode_options whole;
  whole.account = a;
  EXPECT_FALSE(drawn_at(plain, gool::sizei(), whole));
  EXPECT_TRUE(whole.over_budget);
  EXPECT_EQ(a->used(), 0u);
}

}  // namespace
