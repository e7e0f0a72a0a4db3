// BMP, ICO and CUR decoding against ImageMagick's reading of the same
// files (made by ImageMagick in every bit depth it writes, with RLE and
// with alpha), and hand-made icons with a transparency mask.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gool/gool_codecs.h"
#include "engine/gool/gool_image.h"
#include "tests/support/image_compare.h"
#include "tests/support/image_tools.h"

namespace {

using namespace dravin_test;

// Goes through the general image loader, so recognising the format is tested along with decoding.
// Refused data gives an empty handle.
tool::handle<gool::image> load(const std::vector<uint8_t>& v) {
  return gool::image::load(tool::slice<uint8_t>(v.data(), uint32_t(v.size())), "", nullptr);
}

// Builds a PAM picture as input for convert. Channels step by 7 and 11 and by the product x * y,
// cut to a byte, so that swapped rows, columns or channels show up. With alpha, the first three
// columns are fully transparent and the rest rise by 8 a column: x = 3 gives 24, x = 26 gives 208.
std::vector<uint8_t> pam(int w, int h, bool alpha) {
  std::string head = "P7\nWIDTH " + std::to_string(w) + "\nHEIGHT " + std::to_string(h) +
                     "\nDEPTH 4\nMAXVAL 255\n"
                     "TUPLTYPE RGB_ALPHA\nENDHDR\n";
  std::vector<uint8_t> v(head.begin(), head.end());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      v.push_back(uint8_t(x * 7));
      v.push_back(uint8_t(y * 11));
      v.push_back(uint8_t(x * y));
      v.push_back(alpha ? uint8_t(x < 3 ? 0 : x * 8) : 255);
    }
  return v;
}

TEST(BmpReader, CorpusEqualsImageMagick) {
  if (!have_tool("convert")) GTEST_SKIP() << "convert is not installed";
  scratch_dir dir;
  write_file(dir.path("alpha.pam"), pam(27, 19, true));
  write_file(dir.path("opaque.pam"), pam(27, 19, false));
  struct Case {
    const char* name;
    // The options go between the source and the target on the command line, and the prefix of the
    // target selects the header version to write.
    std::string options, source, target;
  };
  const Case cases[] = {
      {"24 bit", "-type TrueColor", "opaque.pam", "BMP3:out.bmp"},
      {"32 bit with alpha (version 5 header)", "", "alpha.pam", "BMP:out.bmp"},
      {"8 bit palette", "-type Palette -colors 200", "opaque.pam", "BMP3:out.bmp"},
      {"8 bit RLE", "-type Palette -colors 120 -compress RLE", "opaque.pam", "BMP3:out.bmp"},
      {"4 bit palette", "-type Palette -colors 12", "opaque.pam", "BMP3:out.bmp"},
      {"1 bit", "-monochrome", "opaque.pam", "BMP3:out.bmp"},
      {"16 bit", "-define bmp:subtype=RGB565", "opaque.pam", "BMP:out.bmp"},
      {"OS/2 header", "-type TrueColor", "opaque.pam", "BMP2:out.bmp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Runs inside the scratch directory since the table uses bare file names. Each case overwrites
    // out.bmp.
    ASSERT_EQ(run("cd " + quote(dir.root()) + " && convert " + c.source + " " + c.options + " " + c.target), 0);
    std::string ref;
    // The reference is read back from the BMP just written, not from the PAM source. Colours lost
    // to a small palette or to 16 bits are lost on both sides, so only the decoding is compared.
    ASSERT_EQ(run("convert " + dir.path("out.bmp") + " -depth 8 pam:-", &ref), 0);
    tool::handle<gool::image> img = load(read_file(dir.path("out.bmp")));
    // Established before the cast to bitmap below.
    ASSERT_TRUE(img && img->is_bitmap());
    EXPECT_EQ(img->format, uint32_t(gool::IMAGE_UNKNOWN));
    EXPECT_TRUE(
        same_pixels(static_cast<gool::bitmap*>(img.ptr()), read_netpbm(std::vector<uint8_t>(ref.begin(), ref.end()))));
  }
}

TEST(BmpReader, IconsTakeTheirFirstImage) {
  if (!have_tool("convert")) GTEST_SKIP() << "convert is not installed";
  scratch_dir dir;
  write_file(dir.path("alpha.pam"), pam(32, 32, true));
  // The 32 pixel image is listed first, so it is the entry that both load and the [0] reference
  // must pick.
  ASSERT_EQ(run("convert " + dir.path("alpha.pam") + " -define icon:auto-resize=32,16 " + dir.path("out.ico")), 0);
  std::string ref;
  // Quoted because the shell would treat the square brackets as a pattern.
  ASSERT_EQ(run("convert " + quote(dir.path("out.ico") + "[0]") + " -depth 8 pam:-", &ref), 0);
  const std::vector<uint8_t> ico = read_file(dir.path("out.ico"));
  tool::handle<gool::image> img = load(ico);
  ASSERT_TRUE(img);
  EXPECT_TRUE(
      same_pixels(static_cast<gool::bitmap*>(img.ptr()), read_netpbm(std::vector<uint8_t>(ref.begin(), ref.end()))));
  gool::icon_directory dirs;
  ASSERT_TRUE(gool::read_icon_directory(tool::slice<uint8_t>(ico.data(), uint32_t(ico.size())), dirs));
  EXPECT_EQ(dirs.type, 1);
  // The directory lists both sizes even though load decodes just one.
  EXPECT_EQ(dirs.entries.size(), 2);
}

// A 4 x 2 cursor of 4-bit colours: the colour bits, then the mask that makes
// the second column transparent.
std::vector<uint8_t> hand_made_cursor() {
  // A 40-byte header: width 4, height 4, one plane, 4 bits a pixel. The height counts colour rows
  // and mask rows together, so a picture of 2 rows says 4.
  std::vector<uint8_t> dib = {40, 0, 0, 0, 4, 0, 0, 0, 4, 0, 0, 0, 1, 0, 4, 0};
  dib.resize(40, 0);
  for (int i = 0; i < 16; ++i) {  // palette: index i is (i * 16) red
    dib.push_back(0), dib.push_back(0), dib.push_back(uint8_t(i * 16)), dib.push_back(0);
  }
  // Rows bottom-up, two pixels a byte, padded to 4 bytes.
  dib.insert(dib.end(), {0x12, 0x34, 0, 0, 0x56, 0x78, 0, 0});
  // Mask rows: bit 1 (second pixel) set.
  dib.insert(dib.end(), {0x40, 0, 0, 0, 0x40, 0, 0, 0});
  // The 6-byte directory header (type 2, one entry) and the start of its entry: 4 x 2 pixels, hot
  // spot (3, 1). Eight more bytes follow, the size and the offset in little-endian order, so the
  // image begins at 6 + 16 = 22.
  std::vector<uint8_t> cur = {0, 0, 2, 0, 1, 0, 4, 2, 0, 0, 3, 0, 1, 0};
  const uint32_t size = uint32_t(dib.size()), offset = 22;
  for (int s = 0; s < 32; s += 8) cur.push_back(uint8_t(size >> s));
  for (int s = 0; s < 32; s += 8) cur.push_back(uint8_t(offset >> s));
  cur.insert(cur.end(), dib.begin(), dib.end());
  return cur;
}

TEST(BmpReader, MaskedIconsAndCursors) {
  const std::vector<uint8_t> cur = hand_made_cursor();
  gool::icon_directory d;
  ASSERT_TRUE(gool::read_icon_directory(tool::slice<uint8_t>(cur.data(), uint32_t(cur.size())), d));
  EXPECT_EQ(d.type, 2);
  EXPECT_EQ(d.entries[0].hot_x, 3);
  EXPECT_EQ(d.entries[0].hot_y, 1);
  tool::handle<gool::image> img = load(cur);
  ASSERT_TRUE(img);
  auto* b = static_cast<gool::bitmap*>(img.ptr());
  EXPECT_EQ(b->dimension(), gool::sizei(4, 2));
  // The second stored row is 0x56 0x78, giving palette indices 5, 6, 7, 8. Index 5 is red 5 * 16 =
  // 80. The mask bit 0x40 then clears the second pixel of either row.
  EXPECT_EQ(b->pixel(0, 0), gool::argb(5 * 16, 0, 0, 255));  // the top row is the last stored
  EXPECT_EQ(b->pixel(1, 0), gool::argb(0, 0, 0, 0));
  EXPECT_EQ(b->pixel(3, 1), gool::argb(4 * 16, 0, 0, 255));

  // An entry whose image lies past the data is refused.
  std::vector<uint8_t> cut(cur.begin(), cur.end() - 1);
  EXPECT_FALSE(load(cut));
}

}  // namespace
