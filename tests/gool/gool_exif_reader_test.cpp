// The EXIF orientation reader: crafted segments for its rules and its
// bounds, and JPEGs tagged by exiftool loaded upright through the image
// chain, equal to what Pillow's exif_transpose makes of them.
#include "engine/gool/gool_exif_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gool/gool_image.h"
#include "tests/support/exif_builder.h"
#include "tests/support/image_compare.h"
#include "tests/support/image_tools.h"

namespace {

using namespace dravin_test;
using bytes = std::vector<uint8_t>;

// Starting at -1, which no row expects, shows that the reader stores an orientation even where it
// returns false: those rows expect 0. The return value goes to reached when the caller asks for
// it.
int orientation_of(const bytes& v, bool* reached = nullptr) {
  int o = -1;
  const bool r = gool::exif_reader().orientation(tool::slice<uint8_t>(v.data(), uint32_t(v.size())), o);
  if (reached) *reached = r;
  return o;
}

// Takes bare TIFF bytes, so a test can overwrite some of them before the Exif header and the APP1
// segment (marker 0xE1) go round them.
bytes with_tiff(const bytes& tiff) {
  return jpeg_frame({exif_builder::segment(0xE1, exif_builder::with_header(tiff))});
}

TEST(ExifReader, Rules) {
  // These two only encode entry values. Their byte order has to match that of the builder holding
  // the entry, so be.u32 goes with exif_builder(false).
  exif_builder le(true), be(false);
  struct row {
    bytes data;
    // What the reader returns. True with orientation 0 is a JPEG that was walked through without a
    // usable tag; false with 0 is data where that walk failed.
    bool reached;
    int orientation;
    const char* why;
  };
  bytes cut = jpeg_frame({exif_builder(true).orientation(0, 6).app1()});
  cut.resize(cut.size() - 14);  // before the start of scan
  // Start of image, then an APP0 marker with length 0x0001. A JPEG segment length counts its own
  // two bytes, so 2 is the least possible, and 1 - 2 in unsigned arithmetic would wrap to a huge
  // payload size.
  bytes tiny_segment = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x01};
  // Built big-endian so that only the two order-mark bytes are wrong: the reader's fallback order
  // still finds 3 in the rest.
  bytes xx = exif_builder(false).orientation(0, 3).tiff();
  xx[0] = 'X';
  xx[1] = 'Y';
  const row rows[] = {
      {{0x89, 'P', 'N', 'G', 13, 10, 26, 10}, false, 0, "not a JPEG"},
      {{'G', 'I', 'F', '8', '9', 'a'}, false, 0, "not a JPEG either"},
      {jpeg_frame({}), true, 0, "a JPEG without EXIF data"},
      {jpeg_frame({exif_builder(true).orientation(0, 6).app1()}), true, 6, "SHORT 6 in IFD0, little-endian"},
      {jpeg_frame({exif_builder(false).orientation(0, 8).app1()}), true, 8, "big-endian"},
      {with_tiff(xx), true, 3, "any order mark other than II is big-endian"},
      {cut, false, 0, "cut before the start of scan: not applied"},
      {tiny_segment, false, 0, "a segment length of 1"},
      {jpeg_frame({exif_builder::segment(0xE0, bytes(20, 0)), exif_builder(true).orientation(0, 5).app1()}), true, 5,
       "other segments are passed over"},
      {jpeg_frame({exif_builder(true).entry(0, 0x112, 2, 2, {'6', 0}).app1()}), true, 0, "ASCII is no number"},
      {jpeg_frame({exif_builder(true).orientation(0, 9).app1()}), true, 0, "9 is out of range"},
      {jpeg_frame({exif_builder(true).entry(0, 0x112, 6, 1, {0xFF}).app1()}), true, 0, "SBYTE -1 is out of range"},
      {jpeg_frame({exif_builder(true).entry(0, 0x112, 4, 1, le.u32(7)).app1()}), true, 7, "LONG"},
      {jpeg_frame({exif_builder(false)
                       .entry(0, 0x112, 5, 1,
                              [&] {
                                // Numerator first, then denominator. 13/2 is 6.5, and rounding up
                                // would give 7, which is a valid orientation too, so the row tells
                                // truncation from rounding.
                                bytes v = be.u32(13);
                                exif_builder::append(v, be.u32(2));
                                return v;
                              }())
                       .app1()}),
       true, 6, "RATIONAL 13/2 truncates to 6"},
      {jpeg_frame({exif_builder(true).entry(0, 0x112, 10, 1, bytes(8, 0)).app1()}), true, 0, "a zero denominator"},
      {jpeg_frame({exif_builder(false).entry(0, 0x112, 11, 1, be.f32(4.5f)).app1()}), true, 4,
       "FLOAT in the file's (big-endian) order"},
      {jpeg_frame({exif_builder(false).entry(0, 0x112, 12, 1, be.f64(2.0)).app1()}), true, 2,
       "DOUBLE in the file's order"},
      {jpeg_frame({exif_builder(true).entry(0, 0x112, 12, 1, le.f64(1e300)).app1()}), true, 0,
       "a huge DOUBLE is out of range, not an overflow"},
      {jpeg_frame({exif_builder(true).orientation(1, 3).app1()}), true, 3, "in the Exif sub-directory"},
      {jpeg_frame({exif_builder(true).orientation(2, 7).app1()}), true, 7, "in the Interoperability directory"},
      {jpeg_frame({exif_builder(true).orientation(0, 2).orientation(1, 4).app1()}), true, 2, "IFD0's tag wins"},
      {jpeg_frame({exif_builder(true).entry(0, 0x112, 13, 1, le.u16(6)).app1()}), true, 0, "type 13 is skipped"},
      {jpeg_frame({exif_builder(true).entry(0, 0x112, 3, 70000, le.u16(6)).app1()}), true, 0,
       "a count above 65536 is skipped"},
  };
  for (const row& r : rows) {
    bool reached = false;
    EXPECT_EQ(orientation_of(r.data, &reached), r.orientation) << r.why;
    EXPECT_EQ(reached, r.reached) << r.why;
  }
}

TEST(ExifReader, Bounds) {
  exif_builder le(true);
  // An entry whose value lies outside the TIFF data, by an offset that
  // would wrap 32 bits when the size is added, is skipped.
  bytes tiff = exif_builder(true).entry(0, 0x112, 3, 4, le.u16(6)).tiff();
  // The directory starts after the 8-byte TIFF header; 2 bytes of entry count and 8 bytes of tag,
  // type and count follow, so the value field is bytes 18 to 21. Four SHORTs take 8 bytes, too
  // many for that 4-byte field, so it holds an offset. 0xFFFFFFF8 + 8 wraps to 0 in 32 bits and
  // would pass a plain end-within-data check.
  tiff[8 + 2 + 8] = 0xF8;  // the value offset 0xFFFFFFF8 (little-endian)
  tiff[8 + 2 + 9] = tiff[8 + 2 + 10] = tiff[8 + 2 + 11] = 0xFF;
  EXPECT_EQ(orientation_of(with_tiff(tiff)), 0);

  // An APP1 segment too short for its own TIFF header reads nothing.
  for (size_t n = 4; n < 20; ++n) {
    bytes payload = exif_builder::with_header(exif_builder(true).orientation(0, 6).tiff());
    // The cut comes before the segment is built, so the JPEG around it stays well formed and
    // reached is still true. Lengths 4 to 19 end inside the 6-byte Exif identifier, the 8-byte
    // TIFF header, the entry count or the first directory entry.
    payload.resize(n);
    bool reached = false;
    EXPECT_EQ(orientation_of(jpeg_frame({exif_builder::segment(0xE1, payload)}), &reached), 0) << n;
    EXPECT_TRUE(reached);
  }

  // Sub-directories that point back at themselves nest at most four deep,
  // and a directory full of such pointers is read a bounded number of
  // times (unbounded, this would be 4000^4 directory reads).
  exif_builder loop(true);
  // Tag 0x8769 points to the Exif sub-directory, and offset 8 is this same directory, so each
  // entry leads back to all 4000. At 12 bytes an entry they take 48000 bytes, which still fits a
  // segment's 16-bit length.
  for (int i = 0; i < 4000; ++i) loop.entry(0, 0x8769, 4, 1, le.u32(8));
  EXPECT_EQ(orientation_of(jpeg_frame({loop.app1()})), 0);
}

// --- through the chain, against Pillow -------------------------------------------------------------
const char* pillow_script = R"(
import struct, sys
from PIL import Image, ImageOps
d = sys.argv[1]
if sys.argv[2] == 'make':
    im = Image.new('RGB', (40, 24))
    for y in range(24):
        for x in range(40):
            im.putpixel((x, y), (x * 6, y * 10, 200 if x < 8 and y < 6 else 40))
    im.save(d + '/base.jpg', quality=95)
    sys.exit(0)
methods = {2: Image.Transpose.FLIP_LEFT_RIGHT, 3: Image.Transpose.ROTATE_180, 4: Image.Transpose.FLIP_TOP_BOTTOM,
           5: Image.Transpose.TRANSPOSE, 6: Image.Transpose.ROTATE_270, 7: Image.Transpose.TRANSVERSE,
           8: Image.Transpose.ROTATE_90}
for arg in sys.argv[2:]:
    name, where, o = arg.split(':')
    im = Image.open(d + '/' + name)
    if where == 'ifd0':
        up = ImageOps.exif_transpose(im)
    else:  # Pillow's transpose reads IFD0 only: turn it by the orientation written elsewhere
        up = im.transpose(methods[int(o)]) if int(o) in methods else im
    up = up.convert('RGBA')
    open(d + '/' + name + '.rgba', 'wb').write(struct.pack('<II', up.size[0], up.size[1]) + up.tobytes())
)";

// Pillow draws one base picture, exiftool tags copies of it, Pillow writes each copy upright as
// raw RGBA, and the engine's load of the same copy is compared with that.
TEST(ExifReader, UprightLikePillow) {
  const std::string py = pillow_python();
  if (py.empty()) GTEST_SKIP() << "Python with Pillow is not installed";
  if (!have_tool("exiftool")) GTEST_SKIP() << "exiftool is not installed";
  scratch_dir dir;
  // The range ends at the string's length, so the terminating zero stays out of the script file.
  write_file(dir.path("p.py"), bytes(pillow_script, pillow_script + std::string(pillow_script).size()));
  // The base is 40 x 24 with a gradient and one odd corner, so a wrong turn or mirror changes the
  // size or the pixels.
  ASSERT_EQ(run(py + " " + quote(dir.path("p.py")) + " " + quote(dir.root()) + " make"), 0);

  // Orientations 1-8, little- and big-endian, in IFD0 and in the Exif
  // sub-directory: one exiftool run for all.
  std::string args, expect;
  std::vector<std::string> names;
  // 8 orientations, 2 byte orders and 2 directories make 32 files, named like IIifd06.jpg. The
  // names hold no colon, since the script splits its arguments on it.
  for (int o = 1; o <= 8; ++o)
    for (const char* order : {"II", "MM"})
      for (const char* where : {"ifd0", "exif"}) {
        const std::string name = std::string(order) + where + std::to_string(o) + ".jpg";
        ASSERT_EQ(run("cp " + quote(dir.path("base.jpg")) + " " + quote(dir.path(name))), 0);
        // An exiftool argument file has one argument per line, and -execute ends each command. -n
        // makes the orientation a plain number instead of a description. The path is not quoted
        // because no shell reads these lines.
        args += std::string("-n\n-ExifByteOrder=") + order + "\n" +
                (std::string(where) == "ifd0" ? "-IFD0" : "-ExifIFD") + ":Orientation=" + std::to_string(o) +
                "\n-overwrite_original\n" + dir.path(name) + "\n-execute\n";
        // The leading space separates each item from the one before, and the first from the
        // directory on the command line.
        expect += " " + name + ":" + where + ":" + std::to_string(o);
        names.push_back(name);
      }
  write_file(dir.path("args"), bytes(args.begin(), args.end()));
  ASSERT_EQ(run("exiftool -q -@ " + quote(dir.path("args"))), 0);
  // Has to follow the exiftool run: exif_transpose turns a picture by the tag found in the file.
  ASSERT_EQ(run(py + " " + quote(dir.path("p.py")) + " " + quote(dir.root()) + expect), 0);

  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const bytes data = read_file(dir.path(name));
    const bytes ref = read_file(dir.path(name + ".rgba"));
    // The reference starts with width and height as 32-bit little-endian numbers. The check
    // protects the indexing and the begin() + 8 below.
    ASSERT_GT(ref.size(), 8u);
    rgba_image want;
    // The low two bytes are enough for these sizes: 40 x 24, or 24 x 40 for orientations 5 to 8,
    // which swap the sides.
    want.width = int(ref[0] | ref[1] << 8);
    want.height = int(ref[4] | ref[5] << 8);
    want.rgba.assign(ref.begin() + 8, ref.end());
    tool::handle<gool::image> img =
        gool::image::load(tool::slice<uint8_t>(data.data(), uint32_t(data.size())), "", nullptr);
    // The static_cast below relies on is_bitmap() having been checked here.
    ASSERT_TRUE(img && img->is_bitmap());
    // Both decode with libjpeg-turbo; a step of rounding is allowed.
    EXPECT_TRUE(same_pixels(static_cast<gool::bitmap*>(img.ptr()), want, 2));
  }
}

}  // namespace
