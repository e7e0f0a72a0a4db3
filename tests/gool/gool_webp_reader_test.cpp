// The WebP reader against libwebp's own tools: still pictures made by
// cwebp and read back by dwebp, animations made by img2webp from frames the
// test knows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gool/gool_animated_image.h"
#include "engine/gool/gool_image.h"
#include "tests/support/image_compare.h"
#include "tests/support/image_tools.h"

namespace {

using namespace dravin_test;

// Answers an empty handle when the data is refused, which the damaged-data tests rely on. The
// slice points into v, so v has to outlive the call.
tool::handle<gool::image> load(const std::vector<uint8_t>& v) {
  return gool::image::load(tool::slice<uint8_t>(v.data(), uint32_t(v.size())), "", nullptr);
}

// A straight RGBA PAM of the size with a pattern, alpha 0 to 255 when asked.
std::vector<uint8_t> pam(int w, int h, bool alpha, int seed = 0) {
  // The text header ends with the newline after ENDHDR; the pixels follow at once as w * h * 4 raw
  // bytes.
  std::string head = "P7\nWIDTH " + std::to_string(w) + "\nHEIGHT " + std::to_string(h) +
                     "\nDEPTH 4\nMAXVAL 255\n"
                     "TUPLTYPE RGB_ALPHA\nENDHDR\n";
  std::vector<uint8_t> v(head.begin(), head.end());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Values wrap at 256: column 39 gives 351, stored as 95. The seed shifts red and green, so
      // frames with different seeds can be told apart.
      v.push_back(uint8_t(x * 9 + seed * 40));
      v.push_back(uint8_t(y * 13 + seed * 7));
      v.push_back(uint8_t((x + y) * 5));
      // Alpha rises from 0 in the first column to 255 in the last: with w 29, column 14 gets 14 *
      // 255 / 28 = 127. Testing x == 0 first also avoids dividing by zero when w is 1.
      v.push_back(alpha ? uint8_t(x == 0 ? 0 : (x * 255) / (w - 1)) : 255);
    }
  return v;
}

TEST(WebpReader, StillPicturesEqualDwebp) {
  for (const char* t : {"cwebp", "dwebp", "convert"})
    if (!have_tool(t)) GTEST_SKIP() << t << " is not installed";
  scratch_dir dir;
  write_file(dir.path("alpha.pam"), pam(29, 17, true));
  write_file(dir.path("opaque.pam"), pam(29, 17, false));
  ASSERT_EQ(run("convert " + dir.path("alpha.pam") + " " + dir.path("alpha.png")), 0);
  ASSERT_EQ(run("convert " + dir.path("opaque.pam") + " " + dir.path("opaque.png")), 0);
  struct Case {
    const char* name;
    std::string options, source;
    // Whether the loaded bitmap must report alpha. The opaque source has an alpha channel too, but
    // it is 255 throughout.
    bool alpha;
  };
  // The -exact option keeps the colours under fully transparent pixels, which cwebp may otherwise
  // change. What the lossy cases lose does not matter, since the reader and dwebp decode the same
  // file.
  const Case cases[] = {
      {"lossy", "-q 80", "opaque.png", false},
      {"lossy with alpha", "-q 80", "alpha.png", true},
      {"lossless", "-lossless", "opaque.png", false},
      {"lossless with alpha", "-lossless -exact", "alpha.png", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(run("cwebp -quiet " + c.options + " " + dir.path(c.source) + " -o " + dir.path("out.webp")), 0);
    std::string out;
    // PAM output keeps the alpha channel, and "-o -" sends it to standard output, where run()
    // collects it.
    ASSERT_EQ(run("dwebp -quiet " + dir.path("out.webp") + " -pam -o -", &out), 0);
    tool::handle<gool::image> img = load(read_file(dir.path("out.webp")));
    // Has to hold before the cast below, which does no check of its own.
    ASSERT_TRUE(img && img->is_bitmap());
    EXPECT_EQ(img->format, uint32_t(gool::IMAGE_WEBP));
    auto* b = static_cast<gool::bitmap*>(img.ptr());
    EXPECT_EQ(b->has_alpha(), c.alpha);
    EXPECT_TRUE(same_pixels(b, read_netpbm(std::vector<uint8_t>(out.begin(), out.end()))));
  }
  // Lossless with alpha: straight (200, 100, 0, 128) is kept as (100, 50, 0, 128).
  std::string p = "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
  std::vector<uint8_t> px(p.begin(), p.end());
  px.insert(px.end(), {200, 100, 0, 128});
  write_file(dir.path("one.pam"), px);
  ASSERT_EQ(run("convert " + dir.path("one.pam") + " " + dir.path("one.png")), 0);
  ASSERT_EQ(run("cwebp -quiet -lossless -exact " + dir.path("one.png") + " -o " + dir.path("one.webp")), 0);
  tool::handle<gool::image> one_img = load(read_file(dir.path("one.webp")));
  ASSERT_TRUE(one_img);
  // The colours are multiplied by alpha: 200 * 128 / 255 is 100.4 and 100 * 128 / 255 is 50.2, so
  // rounding and truncation agree on 100 and 50.
  EXPECT_EQ(static_cast<gool::bitmap*>(one_img.ptr())->pixel(0, 0), gool::argb(100, 50, 0, 128));
}

TEST(WebpReader, AnimationFramesEqualTheirSources) {
  for (const char* t : {"img2webp", "convert"})
    if (!have_tool(t)) GTEST_SKIP() << t << " is not installed";
  scratch_dir dir;
  std::string args;
  std::vector<rgba_image> sources;
  // Three different values, so that a delay attached to the wrong frame shows up.
  const int delays[] = {100, 50, 200};
  for (int i = 0; i < 3; ++i) {
    // Each source is decoded from the very bytes that become frame i. f.pam is overwritten on
    // every round, while the numbered PNGs stay for img2webp.
    const std::vector<uint8_t> p = pam(21, 13, true, i);
    sources.push_back(read_netpbm(p));
    write_file(dir.path("f.pam"), p);
    const std::string f = dir.path("f" + std::to_string(i) + ".png");
    ASSERT_EQ(run("convert " + dir.path("f.pam") + " " + f), 0);
    // img2webp applies -d to the frames that follow it, so each delay goes before its file.
    args += " -d " + std::to_string(delays[i]) + " " + f;
  }
  // A count of 0 means endless looping in WebP, and loop_count() is expected to pass it on as 0.
  for (int loops : {3, 0}) {
    SCOPED_TRACE(loops);
    ASSERT_EQ(run("img2webp -loop " + std::to_string(loops) + " -lossless" + args + " -o " + dir.path("anim.webp")), 0);
    const std::vector<uint8_t> bytes = read_file(dir.path("anim.webp"));
    tool::handle<gool::image> img = load(bytes);
    ASSERT_TRUE(img && tool::is_of_class<gool::animated_image>(img));
    EXPECT_EQ(img->format, uint32_t(gool::IMAGE_WEBP));
    auto* a = static_cast<gool::animated_image*>(img.ptr());
    EXPECT_EQ(a->loop_count(), loops);
    ASSERT_EQ(a->frame_count(), 3);
    // Static, so frame_image() gets the same address for every frame and in both rounds.
    static const int client = 0;
    for (int i = 0; i < 3; ++i) {
      const gool::animated_image::frame& f = a->frame_at(i);
      EXPECT_EQ(f.delay, delays[i]);
      EXPECT_EQ(f.disposal, 0u);
      EXPECT_EQ(f.blend, 1);
      EXPECT_EQ(f.offset, gool::pointi());
      // Each stored frame is expected to cover the whole 21 x 13 canvas from its origin, so it can
      // be compared with its source directly.
      EXPECT_EQ(f.img->dimension(), gool::sizei(21, 13));
      EXPECT_TRUE(same_pixels(a->frame_image(i, &client), sources[size_t(i)])) << "frame " << i;
    }
    // A damaged last frame spoils the whole animation.
    std::vector<uint8_t> damaged(bytes.begin(), bytes.end() - 10);
    EXPECT_FALSE(load(damaged));
  }
}

TEST(WebpReader, DamagedData) {
  // Twelve bytes of RIFF header with a broken WEBP tag are declined.
  const std::vector<uint8_t> riff = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'E', 'B', 'Q'};
  EXPECT_FALSE(load(riff));
  // Comes after the header check, which needs no tools and so runs on every machine.
  if (!have_tool("cwebp") || !have_tool("convert")) GTEST_SKIP() << "cwebp or convert is not installed";
  scratch_dir dir;
  write_file(dir.path("p.pam"), pam(40, 30, false));
  ASSERT_EQ(run("convert " + dir.path("p.pam") + " " + dir.path("p.png")), 0);
  ASSERT_EQ(run("cwebp -quiet -q 70 " + dir.path("p.png") + " -o " + dir.path("p.webp")), 0);
  // The cuts below leave the start of the file intact, so the header still looks like WebP and the
  // refusal has to come from the missing data, whether half of it or the last 5 bytes.
  const std::vector<uint8_t> good = read_file(dir.path("p.webp"));
  // A still picture whose data does not decode is refused, not shown blank.
  for (size_t cut : {good.size() / 2, good.size() - 5})
    EXPECT_FALSE(load(std::vector<uint8_t>(good.begin(), good.begin() + long(cut)))) << cut;
}

}  // namespace
