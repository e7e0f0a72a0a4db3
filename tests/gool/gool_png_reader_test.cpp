// The PNG reader against independent decoders: a corpus of every colour
// type, bit depth, interlacing and transparency made by ImageMagick and
// netpbm and read back by pngtopam; animated PNGs made by apngasm and by
// hand (every disposal and blend) composed as ffmpeg composes them.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/gool/gool_animated_image.h"
#include "engine/gool/gool_codecs.h"
#include "engine/gool/gool_image.h"
#include "engine/gool/gool_image_reader.h"
#include "tests/support/image_compare.h"
#include "tests/support/image_tools.h"
#include "tests/support/peak_memory.h"

namespace {

using namespace dravin_test;

tool::handle<gool::image> load(const std::vector<uint8_t>& v) {
  return gool::image::load(tool::slice<uint8_t>(v.data(), uint32_t(v.size())), "", nullptr);
}

// --- Netpbm sources ---------------------------------------------------------------------------
constexpr int W = 37, H = 23;  // odd sizes reach every interlace pass and partial byte

// Channel c of pixel (x, y), 0-65535; alpha runs over the whole range,
// including 0 and the maximum.
uint32_t sample(int x, int y, int c) {
  // Each channel follows its own pattern, so swapped channels cannot match. The alpha is 0 in the
  // four leftmost columns and 65535 in the four rightmost (x from 33 to 36), with a pattern
  // between.
  switch (c) {
    case 0: return uint32_t((x * 1777 + y * 907) % 65536);
    case 1: return uint32_t((x * 331 + y * 2857 + 12345) % 65536);
    case 2: return uint32_t(((x ^ y) * 4093) % 65536);
    default: return x < 4 ? 0 : x > W - 5 ? 65535 : uint32_t((y * W + x) * 77 % 65536);
  }
}

// A PAM (depth 1 to 4) or, for depth 1 and 3 without `pam`, a PGM or PPM.
std::vector<uint8_t> netpbm(int depth, int maxval, bool pam = true) {
  std::string head;
  if (pam) {
    const char* type[] = {"", "GRAYSCALE", "GRAYSCALE_ALPHA", "RGB", "RGB_ALPHA"};
    head = "P7\nWIDTH " + std::to_string(W) + "\nHEIGHT " + std::to_string(H) + "\nDEPTH " + std::to_string(depth) +
           "\nMAXVAL " + std::to_string(maxval) + "\nTUPLTYPE " + type[depth] + "\nENDHDR\n";
  } else {
    head = std::string(depth == 1 ? "P5" : "P6") + "\n" + std::to_string(W) + " " + std::to_string(H) + "\n" +
           std::to_string(maxval) + "\n";
  }
  std::vector<uint8_t> v(head.begin(), head.end());
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x)
      for (int c = 0; c < depth; ++c) {
        // The last channel of a two- or four-channel picture is the alpha and draws on sample's
        // alpha pattern; without this, grey with alpha would take the green one.
        const int ch = (depth == 2 && c == 1) ? 3 : (depth == 4 && c == 3) ? 3 : c;
        // Scales 0-65535 down to 0-maxval, with 65535 reaching maxval exactly. The largest
        // product, 65535 * 65535 = 4294836225, still fits into 32 bits.
        const uint32_t s = sample(x, y, ch) * uint32_t(maxval) / 65535;
        // Netpbm stores samples as two bytes when maxval is above 255, the high one first.
        if (maxval > 255) v.push_back(uint8_t(s >> 8));
        v.push_back(uint8_t(s));
      }
  return v;
}

// A PPM of `colors` distinct colours (for palettes of 1 to 8 bits).
std::vector<uint8_t> few_colors(int colors) {
  std::string head = "P6\n" + std::to_string(W) + " " + std::to_string(H) + "\n255\n";
  std::vector<uint8_t> v(head.begin(), head.end());
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // 53 is odd, so i * 53 modulo 256 differs for each i below 256, and the red byte alone keeps
      // the colours apart.
      const int i = (x * 7 + y * 3) % colors;
      v.push_back(uint8_t(i * 53));
      v.push_back(uint8_t(i * 97));
      v.push_back(uint8_t(i * 31 + 40));
    }
  return v;
}

// The colour type, bit depth and interlace byte of a PNG's header.
std::string ihdr(const std::vector<uint8_t>& png) {
  // The signature, chunk length and type take 16 bytes and width and height 8 more, so the depth
  // is byte 24, the colour type 25 and the interlacing 28. A 4-bit interlaced grey picture gives
  // 0/4/i.
  if (png.size() < 29) return "?";
  return std::to_string(png[25]) + "/" + std::to_string(png[24]) + (png[28] ? "/i" : "");
}

TEST(PngReader, CorpusEqualsPngtopam) {
  for (const char* t : {"convert", "pnmtopng", "pngtopam"})
    if (!have_tool(t)) GTEST_SKIP() << t << " is not installed";
  scratch_dir dir;
  write_file(dir.path("rgba8.pam"), netpbm(4, 255));
  write_file(dir.path("rgba16.pam"), netpbm(4, 65535));
  write_file(dir.path("ga8.pam"), netpbm(2, 255));
  write_file(dir.path("ga16.pam"), netpbm(2, 65535));
  write_file(dir.path("g8.pgm"), netpbm(1, 255, false));
  write_file(dir.path("g16.pgm"), netpbm(1, 65535, false));
  write_file(dir.path("rgb8.ppm"), netpbm(3, 255, false));
  write_file(dir.path("rgb16.ppm"), netpbm(3, 65535, false));
  // The colour counts 2, 4, 16 and 200 lead to palettes of 1, 2, 4 and 8 bits.
  for (int n : {2, 4, 16, 200}) write_file(dir.path("c" + std::to_string(n) + ".ppm"), few_colors(n));

  struct Case {
    const char* name;
    std::string command;  // makes out.png in the folder
    const char* header;   // colour type / depth / interlace
    bool alpha;
  };
  const std::string d = dir.root() + "/";
  const std::string im = "convert -define png:exclude-chunks=date,time ";
  const Case cases[] = {
      {"grey 1 bit", im + d + "g8.pgm -depth 1 -define png:color-type=0 -define png:bit-depth=1 " + d + "out.png",
       "0/1", false},
      {"grey 2 bit", im + d + "g8.pgm -depth 2 -define png:color-type=0 -define png:bit-depth=2 " + d + "out.png",
       "0/2", false},
      {"grey 4 bit interlaced",
       im + d + "g8.pgm -depth 4 -interlace PNG -define png:color-type=0 -define png:bit-depth=4 " + d + "out.png",
       "0/4/i", false},
      {"grey 8 bit", im + d + "g8.pgm -define png:color-type=0 -define png:bit-depth=8 " + d + "out.png", "0/8", false},
      {"grey 16 bit", im + d + "g16.pgm -define png:color-type=0 -define png:bit-depth=16 " + d + "out.png", "0/16",
       false},
      {"RGB 8 bit", im + d + "rgb8.ppm -define png:color-type=2 -define png:bit-depth=8 " + d + "out.png", "2/8",
       false},
      {"RGB 8 bit interlaced", im + d + "rgb8.ppm -interlace PNG -define png:color-type=2 " + d + "out.png", "2/8/i",
       false},
      {"RGB 16 bit", im + d + "rgb16.ppm -define png:color-type=2 -define png:bit-depth=16 " + d + "out.png", "2/16",
       false},
      {"grey and alpha 8 bit", im + d + "ga8.pam -define png:color-type=4 -define png:bit-depth=8 " + d + "out.png",
       "4/8", true},
      {"grey and alpha 16 bit", im + d + "ga16.pam -define png:color-type=4 -define png:bit-depth=16 " + d + "out.png",
       "4/16", true},
      {"RGBA 8 bit", im + d + "rgba8.pam -define png:color-type=6 -define png:bit-depth=8 " + d + "out.png", "6/8",
       true},
      {"RGBA 8 bit interlaced", im + d + "rgba8.pam -interlace PNG -define png:color-type=6 " + d + "out.png", "6/8/i",
       true},
      {"RGBA 16 bit", im + d + "rgba16.pam -define png:color-type=6 -define png:bit-depth=16 " + d + "out.png", "6/16",
       true},
      {"palette 1 bit", "pnmtopng " + d + "c2.ppm > " + d + "out.png", "3/1", false},
      {"palette 2 bit", "pnmtopng " + d + "c4.ppm > " + d + "out.png", "3/2", false},
      {"palette 4 bit interlaced", "pnmtopng -interlace " + d + "c16.ppm > " + d + "out.png", "3/4/i", false},
      {"palette 8 bit", "pnmtopng " + d + "c200.ppm > " + d + "out.png", "3/8", false},
      {"palette with tRNS", "pnmtopng -transparent rgb:35/61/28 " + d + "c4.ppm > " + d + "out.png", "3/2", true},
      {"RGB with tRNS", "pnmtopng -force -transparent rgb:35/61/28 " + d + "c200.ppm > " + d + "out.png", "2/8", true},
      {"RGB 16 bit with tRNS", "pnmtopng -force -transparent rgb:0/2b/3039 " + d + "rgb16.ppm > " + d + "out.png",
       "2/16", true},
      {"grey with tRNS", "pnmtopng -force -transparent rgb:80/80/80 " + d + "g8.pgm > " + d + "out.png", "0/8", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(run(c.command), 0) << c.command;
    const std::vector<uint8_t> png = read_file(dir.path("out.png"));
    // Makes sure that the tool wrote the format the row is about; another choice by the tool would
    // leave that format untested with the row still passing.
    ASSERT_EQ(ihdr(png), c.header);
    std::string pam;
    // With -alphapam the reference carries an alpha channel for every picture, so one comparison
    // serves the rows with and without transparency.
    ASSERT_EQ(run("pngtopam -alphapam " + d + "out.png", &pam), 0);
    const rgba_image ref = read_netpbm(std::vector<uint8_t>(pam.begin(), pam.end()));
    tool::handle<gool::image> img = load(png);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->format, uint32_t(gool::IMAGE_PNG));
    ASSERT_TRUE(img->is_bitmap());
    gool::bitmap* b = static_cast<gool::bitmap*>(img.ptr());
    EXPECT_EQ(b->has_alpha(), c.alpha);
    EXPECT_TRUE(same_pixels(b, ref));
  }
}

// --- crafted PNG and APNG ---------------------------------------------------------------------
void put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int s = 24; s >= 0; s -= 8) v.push_back(uint8_t(x >> s));
}

void chunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& body) {
  put32(png, uint32_t(body.size()));
  // The checksum of a PNG chunk covers the type and the body but not the length, so these two are
  // joined before it is taken.
  std::vector<uint8_t> tb(type, type + 4);
  tb.insert(tb.end(), body.begin(), body.end());
  png.insert(png.end(), tb.begin(), tb.end());
  put32(png, uint32_t(crc32(0, tb.data(), uInt(tb.size()))));
}

// 8-bit RGBA pixels as compressed PNG rows (filter 0).
std::vector<uint8_t> deflate_rows(int w, int h, const std::vector<uint32_t>& rgba) {
  std::vector<uint8_t> raw;
  for (int y = 0; y < h; ++y) {
    // Every PNG row begins with a byte naming its filter; 0 leaves the pixel bytes as they are.
    raw.push_back(0);
    for (int x = 0; x < w; ++x)
      for (int s = 24; s >= 0; s -= 8) raw.push_back(uint8_t(rgba[size_t(y) * w + x] >> s));
  }
  uLongf n = compressBound(uLong(raw.size()));
  std::vector<uint8_t> z(n);
  compress(z.data(), &n, raw.data(), uLong(raw.size()));
  z.resize(n);
  return z;
}

std::vector<uint8_t> ihdr_body(uint32_t w, uint32_t h, uint8_t color_type = 6) {
  std::vector<uint8_t> b;
  put32(b, w);
  put32(b, h);
  // After the sizes come bit depth 8, the colour type, and zeros for compression, filter method
  // and interlacing, 13 bytes in all.
  b.insert(b.end(), {8, color_type, 0, 0, 0});
  return b;
}

const uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// One animation frame as written to its fcTL chunk. The delay is num / den seconds. dispose is 0
// for none, 1 for background and 2 for previous; blend is 0 for source and 1 for over. spot is 64
// bits wide so that -1 stays apart from every 32-bit colour, including 0, the fully transparent
// one.
struct frame_spec {
  int w, h, x, y;
  uint16_t num, den;
  uint8_t dispose, blend;
  uint32_t fill;      // 0xRRGGBBAA
  int64_t spot = -1;  // a second colour for the top-left pixel, when not negative
};

// Builds a whole animated PNG. The first frame's pixels go into IDAT, which a reader without
// animation shows, and the others into fdAT. With default_image_apart an IDAT in opaque blue
// precedes the first fcTL, which puts it outside the animation, and each frame is an fdAT.
std::vector<uint8_t> apng(int w, int h, const std::vector<frame_spec>& frames, uint32_t plays = 0,
                          bool default_image_apart = false) {
  std::vector<uint8_t> png(signature, signature + 8);
  chunk(png, "IHDR", ihdr_body(uint32_t(w), uint32_t(h)));
  std::vector<uint8_t> actl;
  put32(actl, uint32_t(frames.size()));
  put32(actl, plays);
  chunk(png, "acTL", actl);
  // One count runs through fcTL and fdAT chunks together, IDAT taking no number: two frames give
  // fcTL 0, IDAT, fcTL 1, fdAT 2.
  uint32_t seq = 0;
  if (default_image_apart) chunk(png, "IDAT", deflate_rows(w, h, std::vector<uint32_t>(size_t(w) * h, 0x0000FFFFu)));
  for (size_t i = 0; i < frames.size(); ++i) {
    const frame_spec& f = frames[i];
    std::vector<uint8_t> fctl;
    put32(fctl, seq++);
    put32(fctl, uint32_t(f.w));
    put32(fctl, uint32_t(f.h));
    put32(fctl, uint32_t(f.x));
    put32(fctl, uint32_t(f.y));
    fctl.push_back(uint8_t(f.num >> 8)), fctl.push_back(uint8_t(f.num));
    fctl.push_back(uint8_t(f.den >> 8)), fctl.push_back(uint8_t(f.den));
    fctl.push_back(f.dispose), fctl.push_back(f.blend);
    chunk(png, "fcTL", fctl);
    // Frames of one content compress once (the hostile test repeats a
    // large frame many times).
    static std::map<std::tuple<int, int, uint32_t, int64_t>, std::vector<uint8_t>> compressed;
    // A frame without a size takes the whole image's.
    const int fw = f.w > 0 && f.h > 0 ? f.w : w, fh = f.w > 0 && f.h > 0 ? f.h : h;
    // The key uses the size after the substitution above, and operator[] adds an empty entry for a
    // new key, which the check below takes as not compressed yet.
    std::vector<uint8_t>& z = compressed[{fw, fh, f.fill, f.spot}];
    if (z.empty()) {
      std::vector<uint32_t> px(size_t(fw) * fh, f.fill);
      if (f.spot >= 0) px[0] = uint32_t(f.spot);
      z = deflate_rows(fw, fh, px);
    }
    if (i == 0 && !default_image_apart) {
      chunk(png, "IDAT", z);
    } else {
      std::vector<uint8_t> fd;
      put32(fd, seq++);
      fd.insert(fd.end(), z.begin(), z.end());
      chunk(png, "fdAT", fd);
    }
  }
  chunk(png, "IEND", {});
  return png;
}

// ffmpeg's frames of an animated PNG, fully composed.
std::vector<rgba_image> ffmpeg_frames(const scratch_dir& dir, const std::vector<uint8_t>& png, int w, int h) {
  write_file(dir.path("anim.png"), png);
  std::string raw;
  // With passthrough each frame comes out once, whatever its delay; repeated or dropped frames
  // would break the match by index.
  run("ffmpeg -v error -i " + dir.path("anim.png") + " -f rawvideo -pix_fmt rgba -fps_mode passthrough -", &raw);
  return split_frames(std::vector<uint8_t>(raw.begin(), raw.end()), w, h);
}

// Each frame of the animation as one client sees it, demultiplied, equals
// ffmpeg's frame; `tolerance` covers the rounding of half-transparent
// blends, which ffmpeg does on straight alpha.
void expect_same_frames(gool::animated_image* a, const std::vector<rgba_image>& ref, int tolerance) {
  // The loop below indexes ref by frame number, so a difference in count has to end the check
  // here.
  ASSERT_EQ(size_t(a->frame_count()), ref.size());
  static const int client = 0;
  for (int i = 0; i < a->frame_count(); ++i) {
    tool::handle<gool::bitmap> canvas = a->frame_image(i, &client);
    tool::handle<gool::bitmap> straight = new gool::bitmap(*canvas);
    // demultiply changes pixels in place, so it runs on a second bitmap filled from the canvas.
    // The comparison needs it because ffmpeg's rgba output is straight alpha.
    straight->set_pixels(
        tool::slice<gool::argb>(canvas->pixels().ptr, uint32_t(canvas->dimension().x * canvas->dimension().y)));
    straight->demultiply();
    EXPECT_TRUE(same_pixels(straight, ref[size_t(i)], tolerance, false)) << "frame " << i;
  }
}

TEST(PngReader, AnimationsComposeLikeFfmpeg) {
  if (!have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  scratch_dir dir;
  const uint32_t red = 0xFF0000FF, blue = 0x0000FFFF, green = 0x00FF00FF, half_white = 0xFFFFFF80, clear = 0;
  struct Case {
    const char* name;
    std::vector<frame_spec> frames;
    bool default_apart;
  };
  // In the first two rows red fills the 8 by 6 canvas. When the blue frame is disposed to
  // background its 3 by 2 area turns transparent before green appears; disposed to previous, red
  // returns there. In the blend row the clear top-left pixel drawn over leaves the red at (2,1),
  // while drawn as source it replaces what was there and leaves a hole at (1,2).
  const Case cases[] = {
      {"disposal to background after an offset frame",
       {{8, 6, 0, 0, 1, 10, 0, 0, red}, {3, 2, 2, 1, 1, 10, 1, 0, blue}, {2, 2, 5, 3, 1, 10, 0, 0, green}},
       false},
      {"disposal to previous after an offset frame",
       {{8, 6, 0, 0, 1, 10, 0, 0, red}, {3, 2, 2, 1, 1, 10, 2, 0, blue}, {2, 2, 5, 3, 1, 10, 0, 0, green}},
       false},
      {"previous over previous",
       {{8, 6, 0, 0, 1, 10, 0, 0, red},
        {3, 3, 1, 1, 1, 10, 2, 0, blue},
        {3, 3, 3, 2, 1, 10, 2, 0, green},
        {2, 2, 0, 4, 1, 10, 0, 0, blue}},
       false},
      {"blend over and source",
       {{8, 6, 0, 0, 1, 10, 0, 0, red},
        {4, 4, 2, 1, 1, 10, 0, 1, half_white, clear},
        {4, 4, 1, 2, 1, 10, 0, 0, half_white, clear}},
       false},
      {"a first frame disposed to previous clears",
       {{8, 6, 0, 0, 1, 10, 2, 0, green}, {2, 2, 3, 3, 1, 10, 0, 0, blue}},
       false},
      {"a default image outside the animation",
       {{8, 6, 0, 0, 1, 10, 0, 0, red}, {2, 2, 1, 1, 1, 10, 0, 0, green}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> png = apng(8, 6, c.frames, 0, c.default_apart);
    tool::handle<gool::image> img = load(png);
    ASSERT_TRUE(img);
    ASSERT_TRUE(tool::is_of_class<gool::animated_image>(img));
    expect_same_frames(static_cast<gool::animated_image*>(img.ptr()), ffmpeg_frames(dir, png, 8, 6), 2);
  }
}

TEST(PngReader, ApngasmAnimation) {
  for (const char* t : {"apngasm", "ffmpeg", "convert"})
    if (!have_tool(t)) GTEST_SKIP() << t << " is not installed";
  scratch_dir dir;
  std::string frames;
  for (int i = 1; i <= 4; ++i) {
    const std::string f = dir.path("f" + std::to_string(i) + ".png");
    // Frame i has a red level of 50 * i behind it and a half-transparent rectangle from x = 3 * i
    // to 3 * i + 6, so each frame differs from the last in colour and place.
    ASSERT_EQ(run("convert -size 24x16 xc:'rgb(" + std::to_string(i * 50) +
                  ",20,200)' -fill 'rgba(255,0,0,0.5)' -draw 'rectangle " + std::to_string(i * 3) + ",2 " +
                  std::to_string(i * 3 + 6) + ",9' " + f),
              0);
    frames += " " + f;
  }
  ASSERT_EQ(run("apngasm " + dir.path("anim.png") + frames + " 3 20"), 0);
  const std::vector<uint8_t> png = read_file(dir.path("anim.png"));
  tool::handle<gool::image> img = load(png);
  ASSERT_TRUE(img && tool::is_of_class<gool::animated_image>(img));
  auto* a = static_cast<gool::animated_image*>(img.ptr());
  expect_same_frames(a, ffmpeg_frames(dir, png, 24, 16), 2);
  EXPECT_EQ(a->frame_at(1).delay, 150);  // 3/20 s
  EXPECT_EQ(a->loop_count(), 0);
}

TEST(PngReader, FrameRecords) {
  // Delays, the shift of each frame's disposal into the next record, the
  // blend mapping, loop counts and frame sizes.
  const std::vector<frame_spec> frames = {
      {4, 4, 0, 0, 1, 10, 1, 0, 0xFF0000FF},    // 100 ms, background, source
      {2, 2, 1, 1, 0, 0, 2, 1, 0x00FF00FF},     // 0/0: 1 ms, previous, over
      {2, 2, 0, 0, 7, 0, 0, 0, 0x0000FFFF},     // 7/0: 70 ms
      {0, 0, 0, 0, 1, 3000, 0, 1, 0x0000FFFF},  // 1/3000 is 0 ms: 1 ms; an empty size takes the whole image
  };
  tool::handle<gool::image> img = load(apng(4, 4, frames, 3));
  ASSERT_TRUE(img && tool::is_of_class<gool::animated_image>(img));
  auto* a = static_cast<gool::animated_image*>(img.ptr());
  ASSERT_EQ(a->frame_count(), 4);
  EXPECT_EQ(a->loop_count(), 3);
  // A denominator of 0 stands for 100, so 7/0 is 7/100 s = 70 ms. 0/0 and 1/3000 s (a third of a
  // millisecond) both come to 0 ms and are raised to 1.
  const int delays[] = {100, 1, 70, 1};
  // A record holds what is to be done with the frame before it, as the APNG value plus 1. The
  // file's values 1, 2, 0, 0 give 1 + 1 = 2, 2 + 1 = 3 and 0 + 1 = 1 in records 1 to 3; record 0
  // has no frame before it and holds 0, and the last frame's value appears nowhere.
  const uint32_t disposals[] = {0, 2, 3, 1};
  // The records turn the file's values round: source, 0 in the file, is 1 here and over is 0.
  const int blends[] = {1, 0, 1, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(a->frame_at(i).delay, delays[i]) << i;
    EXPECT_EQ(a->frame_at(i).disposal, disposals[i]) << i;
    EXPECT_EQ(a->frame_at(i).blend, blends[i]) << i;
  }
  EXPECT_EQ(a->frame_at(1).offset, gool::pointi(1, 1));
  EXPECT_EQ(a->frame_bitmap(3)->dimension(), gool::sizei(4, 4));
  EXPECT_EQ(load(apng(4, 4, frames, 0))->format, uint32_t(gool::IMAGE_PNG));
}

TEST(PngReader, GammaAndSignature) {
  // A linear picture (gAMA 1.0) is brought to the screen's gamma 2.2.
  std::vector<uint8_t> png(signature, signature + 8);
  chunk(png, "IHDR", ihdr_body(2, 1));
  std::vector<uint8_t> gama;
  // gAMA stores the gamma times 100000, so this is 1.0.
  put32(gama, 100000);
  chunk(png, "gAMA", gama);
  chunk(png, "IDAT", deflate_rows(2, 1, {0x404040FF, 0xC0C0C0FF}));
  chunk(png, "IEND", {});
  tool::handle<gool::image> img = load(png);
  ASSERT_TRUE(img);
  gool::bitmap* b = static_cast<gool::bitmap*>(img.ptr());
  for (int x = 0; x < 2; ++x) {
    const double v = x ? 0xC0 : 0x40;
    // 64 becomes 255 * (64 / 255)^(1 / 2.2), about 136, and 192 about 224, so a reader that
    // ignored the chunk would miss by far more than the 1 allowed.
    EXPECT_NEAR(b->pixel(x, 0).r, 255 * std::pow(v / 255, 1 / 2.2), 1.0);
  }
  // A changed first byte is no PNG, and nothing else takes it.
  std::vector<uint8_t> broken = png;
  broken[0] = 0;
  EXPECT_FALSE(load(broken));
  // Cut short anywhere in its data: refused.
  for (size_t n = 9; n < png.size(); n += 5)
    EXPECT_FALSE(load(std::vector<uint8_t>(png.begin(), png.begin() + long(n)))) << n;
}

TEST(PngReader, HostileHeadersAreRefusedCheaply) {
  // A 100000 x 100000 header refuses before any pixel is allocated.
  std::vector<uint8_t> png(signature, signature + 8);
  chunk(png, "IHDR", ihdr_body(100000, 100000));
  chunk(png, "IDAT", deflate_rows(1, 1, {0}));
  chunk(png, "IEND", {});
  EXPECT_FALSE(load(png));

  // Many frames of the largest size the limits allow: the budget of one
  // image (the canvas and every frame) runs out after the first frames.
  gool::image_limits saved = gool::decode_limits();
  // 18 million pixels: the 9 million of the canvas and 9 million of the first frame use it up, so
  // the second frame is already too much.
  gool::decode_limits().max_pixels = 3000 * 3000 * 2;
  std::vector<frame_spec> frames(50, frame_spec{3000, 3000, 0, 0, 1, 10, 0, 0, 0x11223344});
  EXPECT_FALSE(load(apng(3000, 3000, frames)));
  gool::decode_limits() = saved;
}

// The size a stream declares, read from its header alone: what a paste
// measures before anything decodes.
TEST(PngReader, TheDeclaredSizeWithoutDecoding) {
  // A refusal and a size become one string, so a row can state either; w and h count only when
  // png_size returns true.
  auto size_of = [](const std::vector<uint8_t>& png) {
    uint32_t w = 0, h = 0;
    const bool ok = gool::png_size(tool::slice<uint8_t>(png.data(), uint32_t(png.size())), w, h);
    return ok ? std::to_string(w) + "x" + std::to_string(h) : std::string("none");
  };
  std::vector<uint8_t> huge(signature, signature + 8);
  chunk(huge, "IHDR", ihdr_body(11000, 11000));  // no pixel data at all
  std::vector<uint8_t> no_signature = huge;
  // Only the second byte of the signature changes, so the header after it is still whole and the
  // refusal must come from the signature.
  no_signature[1] = 'Q';
  std::vector<uint8_t> other_first(signature, signature + 8);
  // IHDR has to be the first chunk; here a valid one of 2 by 2 comes second and does not count.
  chunk(other_first, "gAMA", {0, 0, 0, 1});
  chunk(other_first, "IHDR", ihdr_body(2, 2));
  std::vector<uint8_t> empty(signature, signature + 8);
  chunk(empty, "IHDR", ihdr_body(0, 5));
  const struct {
    const char* what;
    std::vector<uint8_t> png;
    const char* size;
  } rows[] = {
      {"a header alone", huge, "11000x11000"},
      {"a header cut short", std::vector<uint8_t>(huge.begin(), huge.begin() + 20), "none"},
      {"no signature", no_signature, "none"},
      {"another chunk first", other_first, "none"},
      {"no pixels", empty, "none"},
  };
  for (const auto& r : rows) EXPECT_EQ(size_of(r.png), r.size) << r.what;
}

// A chunk whose length field says more than the data hold.
void lying_chunk(std::vector<uint8_t>& png, const char* type, uint32_t length, const std::vector<uint8_t>& body) {
  put32(png, length);
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), body.begin(), body.end());
  put32(png, 0);
}

TEST(PngReader, ChunkLengthsAreCheckedAgainstTheData) {
  // A chunk length near 2^31 in a file of a few hundred bytes: refused
  // without the library allocating (and touching) what the length says.
  const std::vector<uint8_t> text(80, 'x');
  struct row {
    const char* type;
    uint32_t length;
    bool before_image_data;
    const char* why;
  };
  // 0x7FFFFFF0 is just under 2^31 - 1, the greatest length PNG allows, and 0x80000010 is above it,
  // so both sides of that limit are tried.
  const row rows[] = {
      {"tEXt", 0x7FFFFFF0u, true, "a text chunk before the image data"},
      {"zTXt", 0x7FFFFFF0u, true, "a compressed text chunk"},
      {"iCCP", 0x40000000u, true, "a colour profile"},
      {"prVt", 0x7FFFFFF0u, true, "a private chunk the library does not know"},
      {"tEXt", 0x7FFFFFF0u, false, "a text chunk after the image data"},
      {"tEXt", 0x80000010u, true, "a length past 2^31"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    std::vector<uint8_t> png(signature, signature + 8);
    chunk(png, "IHDR", ihdr_body(1, 1));
    if (!r.before_image_data) chunk(png, "IDAT", deflate_rows(1, 1, {0x11223344}));
    std::vector<uint8_t> body(text);
    // tEXt and zTXt bodies begin with a keyword and a zero byte; with these in place the length is
    // what is wrong, and not a missing keyword.
    if (r.type[0] == 't' || r.type[0] == 'z') body.insert(body.begin(), {'C', 'o', 'm', 'm', 'e', 'n', 't', 0});
    lying_chunk(png, r.type, r.length, body);
    tool::handle<gool::image> img;
    const int64_t grew = peak_growth_kib([&] { img = load(png); });
    // A negative growth means that the peak cannot be measured; this test is about memory, so it
    // then ends as skipped.
    if (grew < 0) GTEST_SKIP() << "the kernel keeps no resettable peak of resident memory";
    EXPECT_FALSE(img);
    // 64 MiB is far below the 1 or 2 GiB that the lengths claim, yet leaves room for ordinary
    // noise in the measure.
    EXPECT_LT(grew, 64 * 1024) << "KiB at the peak";
  }
}

TEST(PngReader, TextChunksAreSkippedUnread) {
  // Text never reaches the picture. Honest text chunks, many of them, and
  // compressed ones that each inflate to 15 MiB (a file of 600 KiB that the
  // library would otherwise inflate to 600 MiB and keep) leave the picture
  // as it is, at no cost.
  std::vector<uint8_t> inflated(15u << 20, 'a');
  uLongf n = compressBound(uLong(inflated.size()));
  // The keyword, its closing zero, and a second zero for the compression method (deflate), as zTXt
  // wants them before the compressed text.
  std::vector<uint8_t> bomb = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};
  std::vector<uint8_t> z(n);
  compress2(z.data(), &n, inflated.data(), uLong(inflated.size()), 9);
  bomb.insert(bomb.end(), z.begin(), z.begin() + long(n));
  struct row {
    const char* type;
    std::vector<uint8_t> body;
    int count;
  };
  const row rows[] = {
      {"tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'a', 'b', 'c'}, 300},
      {"zTXt", bomb, 40},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.type);
    std::vector<uint8_t> png(signature, signature + 8);
    chunk(png, "IHDR", ihdr_body(1, 1));
    for (int i = 0; i < r.count; ++i) chunk(png, r.type, r.body);
    // The pixel is red 0x20, green 0x40 and blue 0x60; checking the blue afterwards shows that the
    // image data behind all the text was reached.
    chunk(png, "IDAT", deflate_rows(1, 1, {0x204060FF}));
    chunk(png, "IEND", {});
    tool::handle<gool::image> img;
    const int64_t grew = peak_growth_kib([&] { img = load(png); });
    ASSERT_TRUE(img && img->is_bitmap());
    EXPECT_EQ(static_cast<gool::bitmap*>(img.ptr())->pixel(0, 0).b, 0x60);
    // Where the peak cannot be measured only the memory check is left out; the picture was checked
    // already.
    if (grew >= 0) {
      EXPECT_LT(grew, 64 * 1024) << "KiB at the peak";
    }
  }
}

}  // namespace
