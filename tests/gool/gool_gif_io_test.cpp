// The GIF decoder: crafted files for the rules of the format and the
// decoder's own choices, and a corpus made by gifsicle, ImageMagick, Pillow
// and the test's own writer, decoded frame by frame equal to Pillow's
// frames.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/gool/gool_animated_image.h"
#include "engine/gool/gool_image.h"
#include "engine/gool/gool_image_reader.h"
#include "tests/support/gif_builder.h"
#include "tests/support/image_compare.h"
#include "tests/support/image_tools.h"
#include "tests/support/report_recorder.h"

namespace {

using namespace dravin_test;
using gool::animated_image;
using gool::argb;
using bytes = std::vector<uint8_t>;

const bytes four = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255};  // black, red, green, blue

tool::handle<animated_image> decode(const bytes& v, bool* ok = nullptr) {
  tool::handle<gool::image> out;
  const bool r = gool::read_gif(v.data(), uint32_t(v.size()), out);
  if (ok) *ok = r;
  EXPECT_EQ(r, bool(out));
  if (!out) return nullptr;
  EXPECT_TRUE(tool::is_of_class<animated_image>(out));
  return static_cast<animated_image*>(out.ptr());
}

bytes fill(int n, uint8_t v) { return bytes(size_t(n), v); }

// Frame n as "delay/disposal@x,y".
std::string frame_text(animated_image* a, int n) {
  const animated_image::frame& f = a->frame_at(n);
  return std::to_string(f.delay) + "/" + std::to_string(f.disposal) + "@" + std::to_string(f.offset.x) + "," +
         std::to_string(f.offset.y);
}
std::string frames_text(animated_image* a) {
  std::string s;
  for (int i = 0; a && i < a->frame_count(); ++i) s += (i ? " " : "") + frame_text(a, i);
  return s;
}

TEST(GifDecoder, FramesDelaysAndDisposal) {
  struct row {
    bytes data;
    bool ok;
    std::string frames;
    int loops;
    const char* why;
  };
  const bytes px = fill(16, 1);
  const row rows[] = {
      {gif_builder(4, 4, four).control(0, 0).image(0, 0, 4, 4, px).bytes(), true, "100/0@0,0", 0,
       "a delay of 0 stays 100 ms"},
      {gif_builder(4, 4, four).image(0, 0, 4, 4, px).bytes(), true, "100/0@0,0", 0,
       "no control extension stays 100 ms, not -10"},
      {gif_builder(4, 4, four).control(0, 5).image(0, 0, 4, 4, px).bytes(), true, "50/0@0,0", 0, "5 is 50 ms"},
      {gif_builder(4, 4, four)
           .control(2, 3)
           .image(0, 0, 4, 4, px)
           .control(3, 4)
           .image(1, 2, 2, 2, fill(4, 2))
           .control(0, 6)
           .image(0, 0, 1, 1, {3})
           .bytes(),
       true, "30/0@0,0 40/2@1,2 60/3@0,0", 0, "each disposal goes with the frame after its picture"},
      {gif_builder(4, 4, four).loop(0).image(0, 0, 4, 4, px).image(0, 0, 4, 4, px).bytes(), true, "100/0@0,0 100/0@0,0",
       0, "a loop count of 0 is kept as 0"},
      {gif_builder(4, 4, four).loop(7).image(0, 0, 4, 4, px).bytes(), true, "100/0@0,0", 7, "a loop count"},
      {gif_builder(4, 4, four).loop(7).image(0, 0, 4, 4, px).bytes(false), true, "100/0@0,0", 0,
       "no trailer: the pictures count, the loop count does not"},
      {gif_builder(4, 4, four).control(1, 9).extension(0x01, "text").image(0, 0, 4, 4, px).bytes(), true, "100/0@0,0",
       0, "a plain text extension resets the control record"},
      {gif_builder(4, 4, four).extension(0xFE, "hello").image(0, 0, 4, 4, px).bytes(), true, "100/0@0,0", 0,
       "a comment is passed over"},
      {gif_builder(4, 4, four).loop(2).image(0, 0, 4, 4, px).extension(0x42, "?").image(0, 0, 4, 4, px).bytes(), true,
       "100/0@0,0", 2, "an unknown extension ends the blocks, which still keep their loop count"},
      {gif_builder(4, 4, four).image(0, 0, 4, 4, px).raw({'x'}).image(0, 0, 4, 4, px).bytes(), true, "100/0@0,0", 0,
       "an unknown block ends the data"},
      {gif_builder(4, 4, four).image(4, 0, 2, 2, fill(4, 1)).bytes(), false, "", 0,
       "a picture right of the screen fails the whole file"},
      {gif_builder(4, 4, four).image(0, 0, 4, 4, px).image(0, 9, 2, 2, fill(4, 1)).bytes(), false, "", 0,
       "so does a later one below it"},
      {gif_builder(4, 4, four).image(0, 0, 4, 4, fill(16, 5)).bytes(), false, "", 0,
       "an index outside the colour table fails"},
      {gif_builder(4, 4, four).image(0, 0, 4, 4, px, false, {}, 12).bytes(), false, "", 0,
       "a minimum code size of 12 fails at the first code"},
      {gif_builder(4, 4, four).image(0, 0, 4, 4, px, false, {}, 200).bytes(), false, "", 0,
       "a larger one too, without a shift past the word"},
      {gif_builder(4, 4, four).image(0, 0, 4, 4, px).bytes(), true, "100/0@0,0", 0, "GIF89a"},
      {gif_builder(4, 4, four, -1, "87a").image(0, 0, 4, 4, px).bytes(), true, "100/0@0,0", 0, "GIF87a"},
      {gif_builder(4, 4, four, -1, "88a").image(0, 0, 4, 4, px).bytes(), false, "", 0, "no other version"},
      {gif_builder(4, 4, four).bytes(), false, "", 0, "no picture at all"},
      {bytes{'G', 'I', 'F', '8', '9', 'a', 4, 0}, false, "", 0, "a short screen descriptor"},
  };
  for (const row& r : rows) {
    bool ok = false;
    tool::handle<animated_image> a = decode(r.data, &ok);
    EXPECT_EQ(ok, r.ok) << r.why;
    EXPECT_EQ(frames_text(a), r.frames) << r.why;
    if (a) {
      EXPECT_EQ(a->loop_count(), r.loops) << r.why;
    }
  }
}

TEST(GifDecoder, TruncatedData) {
  const bytes one = gif_builder(6, 6, four).image(0, 0, 6, 6, fill(36, 1)).bytes(false);
  const bytes two = gif_builder(6, 6, four).image(0, 0, 6, 6, fill(36, 1)).image(0, 0, 6, 6, fill(36, 2)).bytes();
  // Header and screen, table, descriptor: data that stop there give a
  // picture of index 0 (no code size byte means no data).
  const size_t first_data = 13 + 12 + 10;
  // Cut anywhere, the decoder reads only what is there: nothing before the
  // first picture's data begin; the first picture alone when the second is cut
  // off before it starts; both with the trailer cut off.
  for (size_t n = 0; n < two.size(); ++n) {
    bool ok = false;
    tool::handle<animated_image> a = decode(bytes(two.begin(), two.begin() + long(n)), &ok);
    if (n < first_data) {
      EXPECT_FALSE(ok) << n;
    }
    if (ok) {
      EXPECT_LE(a->frame_count(), 2) << n;
    }
    if (n == one.size()) {
      EXPECT_EQ(frames_text(a), "100/0@0,0");
    }
    if (n == two.size() - 1) {
      EXPECT_EQ(frames_text(a), "100/0@0,0 100/0@0,0");
    }
  }
  // A picture whose data stop before its pixels fails the file.
  const bytes cut(two.begin(), two.begin() + long(first_data + 3));
  EXPECT_TRUE(decode(bytes(two.begin(), two.begin() + long(first_data))));
  EXPECT_FALSE(decode(cut));
}

TEST(GifDecoder, Pixels) {
  // Without a global table the default palette: 0 black, 1 light grey,
  // 2 red, 3 green, 255 (0, 4, 4); the screen's size code sets how many
  // entries count.
  tool::handle<animated_image> a = decode(gif_builder(5, 1, {}, 7).image(0, 0, 5, 1, {0, 1, 2, 3, 255}).bytes());
  ASSERT_TRUE(a);
  tool::handle<gool::bitmap> b = a->frame_bitmap(0);
  EXPECT_FALSE(b->has_alpha());
  const argb want[5] = {argb(0, 0, 0, 255), argb(0xF8, 0xF8, 0xF8, 255), argb(0xF8, 0, 0, 255), argb(0, 0xF8, 0, 255),
                        argb(0, 4, 4, 255)};
  for (int x = 0; x < 5; ++x) EXPECT_EQ(b->pixel(x, 0), want[x]) << x;
  EXPECT_FALSE(decode(gif_builder(5, 1, {}, 0).image(0, 0, 5, 1, {0, 1, 2, 3, 255}).bytes()))
      << "size code 0: two colours";

  // A transparent index makes a bitmap with alpha, transparent black there;
  // a local table replaces the global one.
  a = decode(gif_builder(3, 1, four)
                 .control(0, 0, 2)
                 .image(0, 0, 3, 1, {1, 2, 3}, false, {9, 9, 9, 8, 8, 8, 7, 7, 7, 6, 6, 6})
                 .bytes());
  ASSERT_TRUE(a);
  b = a->frame_bitmap(0);
  EXPECT_TRUE(b->has_alpha());
  EXPECT_EQ(b->pixel(0, 0), argb(8, 8, 8, 255));
  EXPECT_EQ(b->pixel(1, 0), argb(0, 0, 0, 0));
  EXPECT_EQ(b->pixel(2, 0), argb(6, 6, 6, 255));

  // Interlaced rows come back in place: height 1, and height 5 whose rows
  // arrive as 0, 4, 2, 1, 3.
  for (int h : {1, 5, 9, 17}) {
    bytes rows;
    for (int y = 0; y < h; ++y) rows.insert(rows.end(), 2, uint8_t(y % 4));
    a = decode(gif_builder(2, h, four).image(0, 0, 2, h, rows, true).bytes());
    ASSERT_TRUE(a) << h;
    b = a->frame_bitmap(0);
    for (int y = 0; y < h; ++y)
      EXPECT_EQ(b->pixel(1, y), argb(four[3 * (y % 4)], four[3 * (y % 4) + 1], four[3 * (y % 4) + 2], 255))
          << "height " << h << " row " << y;
  }

  // A long run that fills the code table (and clears it) decodes exactly.
  bytes big;
  for (int i = 0; i < 200 * 150; ++i) big.push_back(uint8_t((i * 7 + i / 200) % 4));
  a = decode(gif_builder(200, 150, four).image(0, 0, 200, 150, big, false, {}, 2).bytes());
  ASSERT_TRUE(a);
  b = a->frame_bitmap(0);
  int bad = 0;
  for (int i = 0; i < 200 * 150; ++i) bad += b->pixel(i % 200, i / 200).r != four[3 * big[size_t(i)]];
  EXPECT_EQ(bad, 0);
}

TEST(GifDecoder, Limits) {
  // The screen and every picture come out of one budget: a tiny file that
  // claims a 65535 x 65535 screen is refused before anything is made, and
  // so are frames that together pass the limit.
  EXPECT_FALSE(decode(gif_builder(65535, 65535, four).image(0, 0, 1, 1, {1}).bytes()));
  const gool::image_limits saved = gool::decode_limits();
  gool::decode_limits().max_pixels = 100 + 3 * 25;
  gif_builder g(10, 10, four);
  for (int i = 0; i < 4; ++i) g.image(0, 0, 5, 5, fill(25, 1));
  EXPECT_FALSE(decode(g.bytes()));
  gif_builder three(10, 10, four);
  for (int i = 0; i < 3; ++i) three.image(0, 0, 5, 5, fill(25, 1));
  EXPECT_TRUE(decode(three.bytes()));
  gool::decode_limits() = saved;

  // The handle must come in empty.
  report_recorder rec;
  tool::handle<gool::image> out = new gool::bitmap(gool::sizei(1, 1), false, true);
  const bytes v = gif_builder(1, 1, four).image(0, 0, 1, 1, {1}).bytes();
  EXPECT_TRUE(gool::read_gif(v.data(), uint32_t(v.size()), out));
  EXPECT_TRUE(rec.only("pimg == nullptr"));
}

TEST(GifDecoder, ThroughTheChain) {
  // Format 3; one picture covering the screen is its own bitmap, one that
  // does not is placed on a transparent screen.
  auto load = [](const bytes& v) {
    return gool::image::load(tool::slice<uint8_t>(v.data(), uint32_t(v.size())), "t.gif", nullptr);
  };
  tool::handle<gool::image> img = load(gif_builder(2, 2, four).image(0, 0, 2, 2, {1, 2, 3, 0}).bytes());
  ASSERT_TRUE(img && img->is_bitmap());
  EXPECT_EQ(img->format, uint32_t(gool::IMAGE_GIF));
  img = load(gif_builder(4, 3, four).image(1, 1, 2, 2, {1, 2, 3, 0}).bytes());
  ASSERT_TRUE(img && img->is_bitmap());
  auto* b = static_cast<gool::bitmap*>(img.ptr());
  EXPECT_EQ(b->dimension(), gool::sizei(4, 3));
  EXPECT_EQ(b->pixel(0, 0), argb(0, 0, 0, 0));
  EXPECT_EQ(b->pixel(1, 1), argb(255, 0, 0, 255));
  EXPECT_EQ(b->pixel(2, 2), argb(0, 0, 0, 255));
  img = load(gif_builder(2, 2, four).image(0, 0, 2, 2, fill(4, 1)).image(0, 0, 2, 2, fill(4, 2)).bytes());
  ASSERT_TRUE(img && tool::is_of_class<animated_image>(img));
  EXPECT_EQ(img->format, uint32_t(gool::IMAGE_GIF));
}

// --- against Pillow -----------------------------------------------------------------------------
// Pillow composes the frames of a GIF as the engine's animated images do
// where the two agree on the rules: pictures that start on the whole
// screen (or with transparency), and disposal to the background only with a
// transparent index (Pillow otherwise paints the background colour). The
// corpus keeps to that.
const char* pillow_script = R"(
import struct, sys
from PIL import Image, ImageSequence
d = sys.argv[1]
pal = [0,0,0, 255,0,0, 0,255,0, 0,0,255, 255,255,0, 255,255,255] + [0] * (250 * 3)
def frame(i, w, h):
    im = Image.new('P', (w, h), 0)
    im.putpalette(pal)
    for y in range(h):
        for x in range(w):
            im.putpixel((x, y), (x * 3 + y * 5 + i) % 6 if (x + y + i) % 4 else 0)
    return im
fr = [frame(i, 23, 17) for i in range(4)]
fr[0].save(d + '/pil_disposal2.gif', save_all=True, append_images=fr[1:], duration=[30, 40, 50, 60], disposal=2,
           transparency=0, loop=3)
fr[0].save(d + '/pil_disposal1.gif', save_all=True, append_images=fr[1:], duration=70, disposal=1, transparency=0)
fr[0].save(d + '/pil_opaque.gif', save_all=True, append_images=fr[1:], duration=20)
for name in sys.argv[2:]:
    out = open(d + '/' + name + '.frames', 'wb')
    try:
        im = Image.open(d + '/' + name)
        frames = [f.convert('RGBA').tobytes() for f in ImageSequence.Iterator(im)]
        out.write(struct.pack('<III', len(frames), im.size[0], im.size[1]))
        for f in frames:
            out.write(f)
    except Exception:
        out.write(struct.pack('<III', 0, 0, 0))
)";

std::vector<rgba_image> pillow_frames(const bytes& dump) {
  std::vector<rgba_image> out;
  if (dump.size() < 12) return out;
  auto u32 = [&dump](size_t at) {
    return uint32_t(dump[at]) | uint32_t(dump[at + 1]) << 8 | uint32_t(dump[at + 2]) << 16 |
           uint32_t(dump[at + 3]) << 24;
  };
  const uint32_t n = u32(0), w = u32(4), h = u32(8);
  const size_t frame = size_t(w) * h * 4;
  for (uint32_t i = 0; i < n && 12 + (i + 1) * frame <= dump.size(); ++i) {
    rgba_image f;
    f.width = int(w);
    f.height = int(h);
    f.rgba.assign(dump.begin() + long(12 + i * frame), dump.begin() + long(12 + (i + 1) * frame));
    out.push_back(f);
  }
  return out;
}

TEST(GifDecoder, EqualsPillowFrameByFrame) {
  const std::string py = pillow_python();
  if (py.empty()) GTEST_SKIP() << "Python with Pillow is not installed";
  for (const char* t : {"gifsicle", "convert"})
    if (!have_tool(t)) GTEST_SKIP() << t << " is not installed";
  scratch_dir dir;
  auto at = [&dir](const std::string& n) { return quote(dir.path(n)); };

  // ImageMagick: a still picture, an animation of whole frames with local
  // colour tables and delays of their own.
  // (Without dithering ImageMagick writes these in a blink.)
  ASSERT_EQ(run("convert -size 31x23 gradient:red-blue +dither -colors 64 " + at("im_still.gif")), 0);
  ASSERT_EQ(run("convert -size 31x23 gradient:yellow-green " + at("g2.png") +
                " && convert -seed 4 -size 31x23 "
                "plasma:fractal " +
                at("g3.png") + " && convert +dither -delay 7 " + at("im_still.gif") + " -delay 13 " + at("g2.png") +
                " -delay 25 " + at("g3.png") + " -loop 2 " + at("im_anim.gif")),
            0);
  // gifsicle: interlaced; optimised into offset pictures with transparency;
  // colour-reduced; merged with a local table per frame; disposal to the
  // background over a transparent picture.
  ASSERT_EQ(run("gifsicle -i " + at("im_still.gif") + " > " + at("gs_interlaced.gif")), 0);
  ASSERT_EQ(run("gifsicle -O2 " + at("im_anim.gif") + " > " + at("gs_optimised.gif")), 0);
  ASSERT_EQ(run("gifsicle --colors 8 -i " + at("im_anim.gif") + " > " + at("gs_reduced.gif")), 0);
  ASSERT_EQ(run("gifsicle --delay 9 --loopcount=4 " + at("im_still.gif") + " " + at("gs_reduced.gif") + " > " +
                at("gs_merged.gif")),
            0);

  // The test's own writer: offset pictures over a transparent first
  // picture, disposals 2 and 3 with a transparent index, an interlaced
  // picture with a local table. (Pillow has its own palette for files
  // without any colour table, so the engine's is tested on its own.)
  bytes rows;
  for (int i = 0; i < 12 * 9; ++i) rows.push_back(uint8_t(i % 7 == 0 ? 0 : 1 + i % 3));
  write_file(dir.path("own_disposals.gif"), gif_builder(12, 9, four)
                                                .control(2, 5, 0)
                                                .image(0, 0, 12, 9, rows)
                                                .control(3, 5, 0)
                                                .image(3, 2, 5, 5, fill(25, 2))
                                                .control(1, 5, 0)
                                                .image(1, 1, 3, 6, fill(18, 3))
                                                .control(0, 5, 0)
                                                .image(6, 4, 6, 5, fill(30, 0))
                                                .bytes());
  write_file(dir.path("own_interlaced_local.gif"),
             gif_builder(12, 9, four)
                 .image(0, 0, 12, 9, rows, true, {1, 2, 3, 40, 50, 60, 70, 80, 90, 200, 210, 220})
                 .bytes());

  const char* names[] = {"im_still.gif",      "im_anim.gif",       "gs_interlaced.gif", "gs_optimised.gif",
                         "gs_reduced.gif",    "gs_merged.gif",     "own_disposals.gif", "own_interlaced_local.gif",
                         "pil_disposal2.gif", "pil_disposal1.gif", "pil_opaque.gif"};
  write_file(dir.path("dump.py"), bytes(pillow_script, pillow_script + std::string(pillow_script).size()));
  std::string cmd = py + " " + at("dump.py") + " " + at("");
  for (const char* n : names) cmd += std::string(" ") + n;
  ASSERT_EQ(run(cmd), 0);

  for (const char* n : names) {
    SCOPED_TRACE(n);
    const std::vector<rgba_image> want = pillow_frames(read_file(dir.path(std::string(n) + ".frames")));
    ASSERT_FALSE(want.empty()) << "Pillow could not read it";
    const bytes data = read_file(dir.path(n));
    tool::handle<animated_image> a = decode(data);
    ASSERT_TRUE(a);
    ASSERT_EQ(a->frame_count(), int(want.size()));
    static const int client = 0;
    for (int i = 0; i < a->frame_count(); ++i) {
      tool::handle<gool::bitmap> canvas = a->frame_image(i, &client);
      EXPECT_TRUE(same_pixels(canvas, want[size_t(i)])) << "frame " << i;
    }
  }
}

}  // namespace
