// JPEG decoding against djpeg (the same library's own tool, with its
// default settings): baseline, grey, progressive and restart-marked files
// made by cjpeg, through the chain's last reader and through the JPEG
// reader beside the chain.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gool/gool_image.h"
#include "engine/gool/gool_image_reader.h"
#include "tests/support/image_compare.h"
#include "tests/support/image_tools.h"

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
  const char* options[] = {"-quality 90", "-grayscale", "-progressive", "-restart 1 -sample 1x1", "-quality 30 -sample 2x2"};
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
  write_file(dir.path("src.ppm"), ppm(64, 64));
  ASSERT_EQ(run("cjpeg -outfile " + dir.path("out.jpg") + " " + dir.path("src.ppm")), 0);
  const std::vector<uint8_t> jpg = read_file(dir.path("out.jpg"));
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

} // namespace
