/*
 * Exercises the in-memory bitmap through its public calls: construction, sharing of the pixel
 * store, colour arithmetic, clipped copying, flips, cached derivatives, import and export of raw
 * pixels, and the named list. A typical test builds a source with ramp, whose pixels encode their
 * own position, runs one operation, then checks single pixels through pixel() or the whole store
 * through words(). Two counters give evidence that pixels cannot: the generation, read before an
 * operation and compared afterwards, and the live bitmap count, measured against a baseline.
 * Several checks depend on order, because reading the pixels of a lazy bitmap creates them.
 */
#include "engine/gool/gool_bitmap.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gool/gool_application.h"
#include "engine/gool/gool_pixmap_view.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/report_recorder.h"

namespace {

using gool::argb;
using gool::bitmap;
using gool::pointi;
using gool::recti;
using gool::sizei;

// A bitmap of the size whose pixel (x, y) is (x, y, x + y, 255).
tool::handle<bitmap> ramp(int w, int h) {
  tool::handle<bitmap> b = new bitmap(sizei(w, h), true, true);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->pixel(x, y) = argb(uint8_t(x), uint8_t(y), uint8_t(x + y), 255);
  return b;
}

// Copies the store out as packed 32-bit words, so a vector taken earlier keeps its contents when
// the bitmap is changed later. The length comes from the view and assumes rows without padding.
// Calling this also makes the pixels of a bitmap that has none yet.
std::vector<uint32_t> words(bitmap* b) {
  const bitmap::pixel_view v = b->pixels();
  const uint32_t* p = reinterpret_cast<const uint32_t*>(v.ptr);
  return std::vector<uint32_t>(p, p + size_t(v.size.x) * size_t(v.size.y));
}

TEST(Bitmap, InitialPixelsAndValidity) {
  tool::handle<bitmap> with_alpha = new bitmap(sizei(3, 2), true, true);
  tool::handle<bitmap> opaque = new bitmap(sizei(3, 2), false, true);
  EXPECT_EQ(words(with_alpha), std::vector<uint32_t>(6, 0u));
  EXPECT_EQ(words(opaque), std::vector<uint32_t>(6, 0xFF000000u));
  EXPECT_TRUE(with_alpha->is_valid());
  EXPECT_TRUE(with_alpha->has_alpha());
  EXPECT_FALSE(opaque->has_alpha());
  // Three pixels of four bytes: rows carry no padding, which words() relies on.
  EXPECT_EQ(with_alpha->stride(), 12);

  // Pixels made on first access, with the fill of the alpha flag.
  tool::handle<bitmap> lazy = new bitmap(sizei(2, 2), false, false);
  // Must be asked before words(), since reading the pixels is what makes the bitmap valid.
  EXPECT_FALSE(lazy->is_valid());
  EXPECT_EQ(words(lazy), std::vector<uint32_t>(4, 0xFF000000u));
  EXPECT_TRUE(lazy->is_valid());

  tool::handle<bitmap> empty = new bitmap(sizei(0, 0), true, true);
  EXPECT_FALSE(empty->is_valid());
  EXPECT_EQ(empty->pixels().ptr, nullptr);
  // An empty bitmap has no row 0, and a bitmap two rows high has neither a row 2 nor a row -1.
  // Each request yields an empty slice, so a caller that loops over the length writes nothing.
  EXPECT_TRUE(empty->row_for_write(0).length == 0);
  EXPECT_TRUE(with_alpha->row_for_write(2).length == 0);
  EXPECT_TRUE(with_alpha->row_for_write(-1).length == 0);
  EXPECT_EQ(with_alpha->class_name(), tool::make_slice("bitmap"));
  EXPECT_TRUE(tool::is_of_class<gool::image>(with_alpha));
  // with_alpha was constructed first, so this pins that a later bitmap gets the larger id.
  EXPECT_GT(opaque->id(), with_alpha->id());
}

TEST(Bitmap, CopiesSharePixelsAndGenerationsCount) {
  tool::handle<bitmap> a = ramp(4, 4);
  tool::handle<bitmap> b = new bitmap(*a);
  const uint32_t g0 = b->generation();
  // Written through b but read back through a in the next line: the copy constructor shares the
  // pixels instead of duplicating them.
  b->pixel(1, 1) = argb(9, 9, 9, 255);
  EXPECT_EQ(a->pixel(1, 1), argb(9, 9, 9, 255));  // one pixel store
  b->get_blob();
  EXPECT_GT(b->generation(), g0);
  // Taken after get_blob, so that the comparison below isolates the effect of get_blob_or_create.
  const uint32_t g1 = b->generation();
  b->get_blob_or_create();  // read access leaves the generation
  EXPECT_EQ(b->generation(), g1);

  std::vector<argb> px(16, argb(1, 2, 3, 255));
  // The bitmap has 4 * 4 = 16 pixels, and a slice of 15 is refused.
  EXPECT_FALSE(b->set_pixels(tool::slice<argb>(px.data(), 15)));
  EXPECT_TRUE(b->set_pixels(tool::slice<argb>(px.data(), 16)));
  EXPECT_EQ(b->pixel(3, 3), argb(1, 2, 3, 255));
  EXPECT_NE(a->pixel(3, 3), argb(1, 2, 3, 255));  // set_pixels gave b a store of its own
}

TEST(Bitmap, PremultiplyDemultiplyFill) {
  tool::handle<bitmap> b = new bitmap(sizei(3, 1), true, true);
  b->pixel(0, 0) = argb(255, 128, 0, 128);
  b->pixel(1, 0) = argb(128, 0, 0, 128);
  b->pixel(2, 0) = argb(10, 20, 30, 0);
  b->premultiply();
  // Each channel becomes channel * alpha / 255, truncated: 255 * 128 / 255 = 128 and 128 * 128 /
  // 255 = 64.
  EXPECT_EQ(b->pixel(0, 0), argb(128, 64, 0, 128));
  // With alpha 0 the colour itself is lost, so demultiply could not bring 10, 20, 30 back.
  EXPECT_EQ(b->pixel(2, 0), argb(0, 0, 0, 0));
  // Written again because premultiply has already reduced this red to 64. From 64 the
  // demultiplication would give 64 * 256 / 128 = 128 and never reach the cap.
  b->pixel(1, 0) = argb(128, 0, 0, 128);
  b->demultiply();
  EXPECT_EQ(b->pixel(1, 0), argb(255, 0, 0, 128));  // 128 * 256 / 128 capped at 255

  tool::handle<bitmap> opaque = new bitmap(sizei(1, 1), false, true);
  opaque->pixel(0, 0) = argb(1, 2, 3, 7);
  opaque->premultiply();
  // Without an alpha channel the stored 7 is not used as a factor: the colours stay and the alpha
  // byte becomes 255.
  EXPECT_EQ(opaque->pixel(0, 0), argb(1, 2, 3, 255));

  // fill stores the premultiplied colour, fill_rect the colour as given.
  b->fill(argb(200, 100, 50, 128));
  // 200 * 128 / 255 = 100.4, 100 * 128 / 255 = 50.2 and 50 * 128 / 255 = 25.1, all truncated.
  EXPECT_EQ(b->pixel(2, 0), argb(100, 50, 25, 128));
  const uint32_t g = b->generation();
  // The rectangle is clipped to the 3 x 1 bitmap and leaves x = 1 and 2 of row 0. Pixel (0, 0)
  // therefore keeps the colour from fill, and the call returns the new generation, one higher.
  EXPECT_EQ(b->fill_rect(recti(1, -5, 9, 9), argb(200, 100, 50, 128)), g + 1);
  EXPECT_EQ(b->pixel(0, 0), argb(100, 50, 25, 128));
  EXPECT_EQ(b->pixel(1, 0), argb(200, 100, 50, 128));
}

TEST(Bitmap, CopyAndBlend) {
  struct Case {
    const char* why;
    argb src, dst, blended;
  };
  // Sources are premultiplied, so blending adds the source to the destination scaled by (255 -
  // alpha) / 255. For half red over white the scaled white is 255 * 127 / 255 = 127, which gives
  // red 128 + 127 = 255, green and blue 0 + 127 = 127, and alpha 128 + 127 = 255.
  const Case cases[] = {
      {"alpha 0 leaves the destination", argb(0, 0, 0, 0), argb(10, 20, 30, 200), argb(10, 20, 30, 200)},
      {"alpha 255 replaces", argb(1, 2, 3, 255), argb(10, 20, 30, 40), argb(1, 2, 3, 255)},
      {"premultiplied half red over white", argb(128, 0, 0, 128), argb(255, 255, 255, 255), argb(255, 127, 127, 255)},
      {"half over transparent keeps the source", argb(100, 50, 0, 128), argb(0, 0, 0, 0), argb(100, 50, 0, 128)},
  };
  for (const Case& c : cases) {
    // A fresh pair for each row keeps one case from colouring the next.
    tool::handle<bitmap> s = new bitmap(sizei(1, 1), true, true), d = new bitmap(sizei(1, 1), true, true);
    s->pixel(0, 0) = c.src;
    d->pixel(0, 0) = c.dst;
    d->blend(s, pointi(), recti(0, 0, 1, 1));
    EXPECT_EQ(d->pixel(0, 0), c.blended) << c.why;
  }

  // Clipping on both sides: the source part that lands inside is copied to
  // where it belongs, also when the destination point is negative.
  tool::handle<bitmap> src = ramp(4, 4);
  tool::handle<bitmap> dst = new bitmap(sizei(3, 3), true, true);
  // Source (x, y) lands on (x - 1, y + 1). Source column 0 falls off the left edge, source rows 2
  // and 3 fall off the bottom, and row 0 of the destination is not reached, which is why it stays
  // transparent.
  dst->copy(src, pointi(-1, 1), recti(0, 0, 4, 4));
  EXPECT_EQ(dst->pixel(0, 1), src->pixel(1, 0));
  EXPECT_EQ(dst->pixel(2, 2), src->pixel(3, 1));
  EXPECT_EQ(dst->pixel(0, 0), argb::transparent());
  const uint32_t g = dst->generation();
  EXPECT_EQ(dst->copy(src, pointi(5, 5), recti(0, 0, 4, 4)), g + 1);  // nothing lands, generation still moves
}

TEST(Bitmap, SolidColourTest) {
  tool::handle<bitmap> b = new bitmap(sizei(4, 4), true, true);
  b->fill_rect(recti(0, 0, 4, 4), argb(5, 6, 7, 255));
  b->pixel(3, 3) = argb(0, 0, 0, 255);
  argb out;
  // The right and bottom edges are exclusive, so this rectangle stops short of the odd pixel at
  // (3, 3), while the 4 x 4 one below includes it.
  EXPECT_TRUE(b->is_solid_color(recti(0, 0, 3, 3), out));
  EXPECT_EQ(out, argb(5, 6, 7, 255));
  EXPECT_FALSE(b->is_solid_color(recti(0, 0, 4, 4), out));
  // Nothing of this rectangle lies inside the bitmap. That counts as solid, and out is overwritten
  // with transparent instead of keeping the colour found earlier.
  EXPECT_TRUE(b->is_solid_color(recti(10, 10, 20, 20), out));
  EXPECT_EQ(out, argb::transparent());
}

TEST(Bitmap, FlipsAndTransposeInPlace) {
  tool::handle<bitmap> b = ramp(3, 2);
  b->flip_x();
  // Row 1 of the ramp starts as x = 0, 1, 2, so after the horizontal flip its first pixel is the
  // one made at (2, 1). The vertical flip then carries that same pixel up to (0, 0).
  EXPECT_EQ(b->pixel(0, 1), argb(2, 1, 3, 255));
  b->flip_y();
  EXPECT_EQ(b->pixel(0, 0), argb(2, 1, 3, 255));
  tool::handle<bitmap> t = ramp(3, 2);
  t->transpose();
  EXPECT_EQ(t->dimension(), sizei(2, 3));
  // Coordinates are swapped on the read side only: the pixel made at (x, y) is now at (y, x).
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(t->pixel(y, x), argb(uint8_t(x), uint8_t(y), uint8_t(x + y), 255));
}

TEST(Bitmap, CachedMirrorAndTransposeLeaveTheSource) {
  tool::handle<bitmap> b = ramp(3, 2);
  const std::vector<uint32_t> before = words(b);
  // m and t are plain pointers that hold no reference. They are usable only while b keeps its
  // cached copies, so neither is dereferenced after release_device_data below.
  bitmap* m = static_cast<bitmap*>(b->mirrored());
  bitmap* t = static_cast<bitmap*>(b->transposed());
  EXPECT_EQ(words(b), before);
  EXPECT_EQ(m->pixel(0, 0), b->pixel(2, 0));
  EXPECT_EQ(t->dimension(), sizei(2, 3));
  EXPECT_EQ(t->pixel(1, 2), b->pixel(2, 1));
  // Asking again must return the same object, not an equal one.
  EXPECT_EQ(b->mirrored(), m);
  EXPECT_EQ(b->transposed(), t);
  b->release_device_data();
  // Only presence is checked. Comparing with m would prove nothing, because a newly made mirror
  // could land at the old address.
  EXPECT_NE(b->mirrored(), nullptr);
}

// Adds a constant to the red channel; filters of one amount are equal.
class red_shift : public gool::image_filter {
  TOOL_CLASS_ID("red_shift", image_filter)
 public:
  explicit red_shift(int n) : n(n) {}
  gool::image_filter* clone() const override { return new red_shift(*this); }
  void to_string(tool::ustring& out) const override { out += tool::ustring::format(u"red-shift(%d)", n); }
  int type() const override { return 100; }
  // Equality and hash both rest on n alone. Two separate objects with the same amount can thus
  // share one cached result, and equal filters hash alike as a cache lookup by value needs.
  bool equals(const gool::image_filter& o) const override { return static_cast<const red_shift&>(o).n == n; }
  uint32_t hash() const override { return uint32_t(n); }
  void apply_one(bitmap* target) const override {
    ++applied;
    const sizei s = target->dimension();
    // The sum is cut to a byte, so red 250 shifted by 10 would wrap to 4. The small ramps and
    // amounts used below stay far from that.
    for (int y = 0; y < s.y; ++y)
      for (int x = 0; x < s.x; ++x) target->pixel(x, y).r = uint8_t(target->pixel(x, y).r + n);
  }
  int n;
  // Shared by all instances, so it counts real filter runs whichever object did them. A test that
  // reads it has to reset it first.
  static inline int applied = 0;
};

TEST(Bitmap, FilteredCopiesAreCachedByValue) {
  tool::handle<bitmap> b = ramp(2, 2);
  red_shift::applied = 0;
  tool::handle<red_shift> f1 = new red_shift(10), f1b = new red_shift(10);
  gool::image* r1 = b->filtered(f1);
  // f1b is another object with the same amount, so this is a cache hit and applied stays at 1.
  EXPECT_EQ(b->filtered(f1b), r1);
  EXPECT_EQ(red_shift::applied, 1);
  EXPECT_EQ(static_cast<bitmap*>(r1)->pixel(1, 0).r, 11);
  EXPECT_EQ(b->pixel(1, 0).r, 1);  // the source keeps its pixels
  // Without a filter the bitmap itself is returned, not a copy.
  EXPECT_EQ(b->filtered(nullptr), b.ptr());
  // Eight newer filters push the first one out.
  std::vector<tool::handle<red_shift>> more;
  // The amounts 20 to 27 differ from each other and from 10, so every round is a miss: 1 + 8 = 9
  // runs. The first result is gone by then, and asking for f1 again makes the tenth.
  for (int i = 0; i < 8; ++i) {
    more.push_back(new red_shift(20 + i));
    b->filtered(more.back());
  }
  EXPECT_EQ(red_shift::applied, 9);
  b->filtered(f1);
  EXPECT_EQ(red_shift::applied, 10);
}

TEST(Bitmap, DibAndImageData) {
  gool::dib32 dib(2, 2);
  dib.row(0).start[0] = argb(200, 100, 0, 128);
  dib.row(1).start[1] = argb(1, 2, 3, 255);
  {
    dravin_test::report_recorder rec;
    // A 2 x 2 DIB has rows 0 and 1. Row 2 is reported with the text of the failed condition and
    // comes back empty.
    EXPECT_EQ(dib.row(2).length, 0u);
    EXPECT_TRUE(rec.only("r < int(_height)"));
  }
  tool::handle<bitmap> b = bitmap::make_bitmap_from_dib(dib, true);
  // The DIB holds straight colours and the bitmap premultiplied ones, so the import scales: 200 *
  // 128 / 255 = 100.
  EXPECT_EQ(b->pixel(0, 0), argb(100, 50, 0, 128));
  EXPECT_EQ(b->pixel(1, 1), argb(1, 2, 3, 255));

  gool::image::image_data data;
  data.size = sizei(1, 1);
  // One pixel as straight bytes in the order red, green, blue, alpha; the constructor
  // premultiplies it just as the DIB import does.
  const uint8_t rgba[4] = {200, 100, 0, 128};
  data.bytes.push(rgba, 4);
  tool::handle<bitmap> from_data = new bitmap(data);
  EXPECT_EQ(from_data->pixel(0, 0), argb(100, 50, 0, 128));
}

TEST(Bitmap, RegionExportIsStraightRgba) {
  tool::handle<bitmap> b = ramp(100, 100);
  // Premultiplied half red. The export undoes the factor, 128 * 256 / 128 = 256 capped at 255,
  // while alpha stays 128.
  b->pixel(10, 10) = argb(128, 0, 0, 128);
  tool::handle<gool::image::image_data> d = b->to_image_data(recti(gool::pointi(10, 10), sizei(20, 20)));
  ASSERT_EQ(d->size, sizei(20, 20));
  ASSERT_EQ(d->bytes.size(), 20 * 20 * 4);
  EXPECT_EQ(d->bytes[0], 255);  // demultiplied red
  EXPECT_EQ(d->bytes[3], 128);
  // Byte index in the exported 20 x 20 block: row 5, column 3, four bytes a pixel, so 412. Adding
  // the region's origin (10, 10) gives image pixel (13, 15), whose blue is 13 + 15 = 28.
  const int i = (5 * 20 + 3) * 4;  // pixel (13, 15) of the image
  EXPECT_EQ(d->bytes[i], 13);
  EXPECT_EQ(d->bytes[i + 1], 15);
  EXPECT_EQ(d->bytes[i + 2], 28);
  // A region wholly outside still returns an object, only with no bytes.
  EXPECT_EQ(b->to_image_data(recti(200, 200, 300, 300))->bytes.size(), 0);
}

TEST(Bitmap, LiveListAndImageCaches) {
  tool::handle<dravin_test::test_application> a = new dravin_test::test_application();
  // A baseline, since the checks need only differences and the process may hold other bitmaps.
  const int before = gool::live_bitmap_count();
  {
    tool::handle<bitmap> b = ramp(2, 2);
    tool::handle<bitmap> none = new bitmap(sizei(0, 3), true, true);
    EXPECT_EQ(gool::live_bitmap_count(), before + 1);  // the empty one stays out
    b->mirrored();
    EXPECT_EQ(gool::live_bitmap_count(), before + 2);
    // The application finds b through the live list and drops the mirror cached on it; b itself
    // stays.
    a->drop_image_caches();
    EXPECT_EQ(gool::live_bitmap_count(), before + 1);  // the cached mirror went
  }
  EXPECT_EQ(gool::live_bitmap_count(), before);
  tool::handle<bitmap> made;
  a->create_bitmap(made, sizei(0, 0));
  // A size of 0 x 0 still hands back a bitmap object with alpha, but having no pixels it is not
  // counted as live.
  EXPECT_TRUE(made->has_alpha());
  EXPECT_EQ(gool::live_bitmap_count(), before);
}

class counting_list : public gool::bitmap_list {
 public:
  tool::handle<bitmap> create(const tool::ustring& name, uint32_t flag) override {
    // Counted before the name is examined, so failed creations show up in the total as well.
    ++made;
    if (name == u"missing") return nullptr;
    return new bitmap(sizei(1, 1), true, true);
  }
  int made = 0;
};

TEST(Bitmap, NamedListCreatesOnce) {
  tool::handle<counting_list> l = new counting_list();
  bitmap* a = l->get(u"a", 0);
  EXPECT_NE(a, nullptr);
  EXPECT_EQ(l->get(u"a", 0), a);
  EXPECT_EQ(l->get(u"missing", 0), nullptr);
  EXPECT_EQ(l->get(u"missing", 0), nullptr);  // a failed creation is not tried again
  // One call for "a" and one for "missing", although each name was asked for twice.
  EXPECT_EQ(l->made, 2);
}

// Filling and the compatible copy, by generation and by the exact bytes
// stored.
TEST(Bitmap, FillCreateCompatibleAndLinks) {
  struct row {
    bool alpha, allocate;
    argb colour;
    bool has_pixels_after;
    uint32_t generations;
    uint32_t word;  // every pixel afterwards (when there are pixels)
    const char* why;
  } rows[] = {
      {true, false, argb(1, 2, 3, 255), false, 0, 0, "no pixels yet: nothing is made, the generation stays"},
      {true, true, argb(200, 100, 50, 128), true, 2, 0x80643219u,
       "premultiplied by alpha / 255, truncating: (100, 50, 25, 128); taken and written: two generations"},
      {true, true, argb(200, 100, 50, 255), true, 2, 0xFFC86432u, "an opaque colour is stored as it is"},
  };
  for (const row& r : rows) {
    tool::handle<bitmap> b = new bitmap(sizei(2, 2), r.alpha, r.allocate);
    const uint32_t g = b->generation();
    b->fill(r.colour);
    // Checked before words() is called, because words() would itself create the pixels that the
    // first row expects to be absent.
    EXPECT_EQ(b->has_pixels(), r.has_pixels_after) << r.why;
    EXPECT_EQ(b->generation() - g, r.generations) << r.why;
    if (r.has_pixels_after) {
      // The words hold alpha, red, green, blue from the top byte down: 0x80, 100 = 0x64, 50 =
      // 0x32, 25 = 0x19.
      EXPECT_EQ(words(b), std::vector<uint32_t>(4, r.word)) << r.why;
    }
  }

  tool::handle<bitmap> opaque = new bitmap(sizei(1, 1), false, true);
  tool::handle<gool::image> made = opaque->create_compatible(sizei(3, 2));
  ASSERT_TRUE(made);
  bitmap* c = static_cast<bitmap*>(made.ptr());
  EXPECT_FALSE(c->has_alpha());
  EXPECT_TRUE(c->has_pixels()) << "the pixels are made at once";
  EXPECT_EQ(words(c), std::vector<uint32_t>(6, 0xFF000000u)) << "opaque black without alpha";
  tool::handle<gool::image> clear = ramp(1, 1)->create_compatible(sizei(2, 1));
  EXPECT_EQ(words(static_cast<bitmap*>(clear.ptr())), std::vector<uint32_t>(2, 0u)) << "transparent with alpha";
  // A size whose bytes do not fit 32 bits cannot be had: no bitmap rather
  // than one without pixels.
  EXPECT_FALSE(tool::handle<gool::image>(opaque->create_compatible(sizei(0x10000, 0x10000))));

  // The link list and the raster cache are filled by hand so that drop_links has something to
  // remove; it must clear both.
  c->device_links.push(new bitmap::link());
  c->raster_cache = new gool::image_filter_none();
  c->drop_links();
  EXPECT_EQ(c->device_links.size(), 0);
  EXPECT_FALSE(c->raster_cache);
}

TEST(Bitmap, ShadowBitmapAndPixmapView) {
  tool::handle<gool::shadow_bitmap> s = new gool::shadow_bitmap(sizei(3, 2));
  EXPECT_TRUE(s->has_alpha());
  EXPECT_EQ(words(s), std::vector<uint32_t>(6, 0u)) << "transparent pixels made at once";
  EXPECT_EQ(s->expansion.insets, recti());
  EXPECT_EQ(s->expansion.center_mode, 0);
  EXPECT_EQ(s->top_left_shift, pointi());
  EXPECT_EQ(s->bottom_right_shift, pointi());
  // The type test looks at the actual class: a shadow bitmap answers to its own id, a plain bitmap
  // does not.
  EXPECT_TRUE(s->is_of_type(gool::shadow_bitmap::class_id()));
  EXPECT_FALSE(ramp(1, 1)->is_of_type(gool::shadow_bitmap::class_id()));

  uint32_t px[6] = {};
  struct row {
    uint32_t length;
    sizei size;
    bool kept;
    const char* why;
  } rows[] = {
      {6, sizei(3, 2), true, "the slice covers the size exactly"},
      {5, sizei(3, 2), false, "too short a slice would be read past its end"},
      {0, sizei(0x10000, 0x10000), false, "sides whose product wraps 32 bits to 0 do not match an empty slice"},
  };
  for (const row& r : rows) {
    dravin_test::report_recorder rec;
    // The recorder has to exist before the view, because the constructor is what reports a
    // mismatch. A refused slice leaves pixels null. In the last row 0x10000 * 0x10000 is 2^32,
    // which in 32 bits would be 0 and equal the slice length.
    const gool::pixmap_view v(tool::writable_slice<uint32_t>(px, r.length), r.size);
    EXPECT_EQ(v.pixels != nullptr, r.kept) << r.why;
    EXPECT_EQ(rec.only("pixels_dim.x * pixels_dim.y == pixels.size()"), !r.kept) << r.why;
  }
}

}  // namespace
