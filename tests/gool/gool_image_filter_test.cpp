// Filter chains: equality by kind, parameters and length; application in
// order; the ring of filtered copies a bitmap keeps.
#include "engine/gool/gool_image_filter.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/gool/gool_bitmap.h"
#include "engine/tool/tl_ustring.h"

namespace {

using gool::argb;
using gool::bitmap;
using gool::image_filter;
using gool::sizei;

tool::handle<image_filter> chain(std::initializer_list<image_filter*> filters) {
  tool::handle<image_filter> head;
  image_filter* tail = nullptr;
  for (image_filter* f : filters) {
    if (!tail)
      head = f;
    else
      tail->next = f;
    tail = f;
  }
  return head;
}

TEST(ImageFilterChains, Equality) {
  using gool::image_filter_colorize;
  using gool::image_filter_hue;
  using gool::image_filter_opacity;
  const argb red(255, 0, 0, 255);
  struct row {
    tool::handle<image_filter> a, b;
    bool equal;
    const char* why;
  };
  const row rows[] = {
      {chain({new image_filter_hue(10)}), chain({new image_filter_hue(10)}), true, "same kind and parameter"},
      {chain({new image_filter_hue(10)}), chain({new image_filter_hue(11)}), false, "another parameter"},
      {chain({new image_filter_hue(0.5f)}), chain({new image_filter_opacity(0.5f)}), false,
       "another kind with the same number"},
      {chain({new image_filter_colorize(red), new gool::image_filter_flip_x()}),
       chain({new image_filter_colorize(red), new gool::image_filter_flip_x()}), true, "equal chains"},
      {chain({new image_filter_colorize(red), new gool::image_filter_flip_x()}),
       chain({new image_filter_colorize(red)}), false, "one chain ends first"},
      {chain({new gool::image_filter_flip_x(), new gool::image_filter_flip_y()}),
       chain({new gool::image_filter_flip_y(), new gool::image_filter_flip_x()}), false, "another order"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(r.a->equal(*r.b), r.equal) << r.why;
    EXPECT_EQ(r.b->equal(*r.a), r.equal) << r.why;
  }
}

TEST(ImageFilterChains, AppliedInOrderToACachedCopy) {
  tool::handle<bitmap> b = new bitmap(sizei(1, 1), true, true);
  b->pixel(0, 0) = argb(0, 200, 0, 255);
  // Colorize red, then grey: a grey; the other way round: reddish.
  tool::handle<image_filter> first =
      chain({new gool::image_filter_colorize(argb(255, 0, 0, 255)), new gool::image_filter_saturation(0)});
  tool::handle<image_filter> second =
      chain({new gool::image_filter_saturation(0), new gool::image_filter_colorize(argb(255, 0, 0, 255))});
  const tool::handle<bitmap> one = static_cast<bitmap*>(b->filtered(first));
  const tool::handle<bitmap> two = static_cast<bitmap*>(b->filtered(second));
  EXPECT_EQ(one->pixel(0, 0).r, one->pixel(0, 0).g);
  EXPECT_GT(two->pixel(0, 0).r, two->pixel(0, 0).g);
  EXPECT_EQ(b->pixel(0, 0), argb(0, 200, 0, 255));  // the source keeps its pixels

  // The same chain value gives the same copy while the ring of eight holds
  // it; the ninth chain pushes out the oldest.
  tool::handle<image_filter> again =
      chain({new gool::image_filter_colorize(argb(255, 0, 0, 255)), new gool::image_filter_saturation(0)});
  for (int i = 0; i < 6; ++i) b->filtered(tool::handle<image_filter>(new gool::image_filter_hue(float(i))));
  EXPECT_EQ(b->filtered(again), one.ptr()) << "eight chains: all kept";
  b->filtered(tool::handle<image_filter>(new gool::image_filter_hue(6)));
  EXPECT_EQ(b->filtered(second), two.ptr()) << "the second is kept";
  EXPECT_NE(b->filtered(again), one.ptr()) << "the first, the oldest, is made again";
}

}  // namespace

namespace {

std::string text_of(const image_filter& f) {
  tool::ustring out;
  f.to_string(out);
  return std::string(tool::to_utf8(out).c_str());
}

// The text of one filter, and copies: a copy shares the rest of the chain,
// except a none filter's, which stands alone.
TEST(ImageFilterChains, TextAndCopies) {
  struct row {
    tool::handle<image_filter> f;
    const char* text;
    const char* why;
  } rows[] = {
      {new gool::image_filter_contrast_brightness_gamma(), "contrast-brightness-gamma(0.5,0.5,1.0)",
       "neutral by default"},
      {chain({new gool::image_filter_hue(45.9f), new gool::image_filter_flip_x()}), "hue(45)",
       "the first filter alone, the hue truncated"},
      {new gool::image_filter_hue(-10.5f), "hue(-10)", "towards zero"},
      {new gool::image_filter_color_schema_1(argb(255, 0, 0, 128)), "color-schema(rgba(255,0,0,50%))",
       "alpha in whole percent"},
      {new gool::image_filter_none(), "none", "none"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(text_of(*r.f), r.text) << r.why;
    tool::handle<image_filter> copy = r.f->clone();
    EXPECT_TRUE(copy->equal(*r.f)) << r.why;
    EXPECT_EQ(copy->next.ptr(), r.f->next.ptr()) << r.why;
  }
  tool::handle<image_filter> none = chain({new gool::image_filter_none(), new gool::image_filter_flip_y()});
  tool::handle<image_filter> alone = none->clone();
  EXPECT_FALSE(alone->next);
  EXPECT_EQ(std::string(tool::to_utf8(none->chain_text()).c_str()), "none flip-y()");
}

// The colorize filter through its own operations: its pixels, exactly, from
// premultiplied input to premultiplied output, and its identity as a value.
TEST(ColorizeFilter, PixelsTowardsTheTint) {
  const argb blue(0, 0, 255, 255);
  struct row {
    argb in, out;
    const char* why;
  } rows[] = {
      {argb(0, 0, 0, 255), argb(0, 0, 254, 255), "black becomes the tint times 255/256"},
      {argb(255, 255, 255, 255), argb(255, 255, 255, 255), "white stays white"},
      {argb(128, 128, 128, 255), argb(128, 128, 254, 255), "lightness 128 keeps its grey and takes blue"},
      {argb(0, 0, 0, 0), argb(0, 0, 0, 0), "a transparent pixel stays transparent"},
      // (64, 64, 64, 128) unpremultiplies to 128 each (64 * 256 / 128), is
      // tinted to (128, 128, 254) and premultiplied again by 128 / 255.
      {argb(64, 64, 64, 128), argb(64, 64, 127, 128), "translucent pixels go through straight colour"},
      // 200 * 256 / 100 is past 255: the unpremultiplied channel saturates.
      {argb(100, 100, 100, 100), argb(100, 100, 100, 100), "an out-of-range channel saturates at white"},
  };
  for (const row& r : rows) {
    tool::handle<bitmap> b = new bitmap(sizei(1, 1), true, true);
    b->pixel(0, 0) = r.in;
    tool::handle<gool::image_filter_colorize> f = new gool::image_filter_colorize();
    f->color = blue;
    const uint32_t g = b->generation();
    f->apply(b);
    const argb got = b->pixel(0, 0);
    EXPECT_EQ(got, r.out) << r.why << ": got " << int(got.r) << "," << int(got.g) << "," << int(got.b) << ","
                          << int(got.a);
    EXPECT_NE(b->generation(), g) << r.why << ": the pixels were written";
  }
}

TEST(ColorizeFilter, ValueIdentityAndText) {
  tool::handle<gool::image_filter_colorize> plain = new gool::image_filter_colorize();
  EXPECT_EQ(plain->color, argb(0, 0, 0, 255)) << "opaque black until set";
  EXPECT_FALSE(plain->shared);
  EXPECT_EQ(plain->type(), 3);
  EXPECT_EQ(plain->query_flags(), 0);

  tool::handle<gool::image_filter_colorize> a = new gool::image_filter_colorize(argb(255, 0, 0, 255));
  tool::handle<gool::image_filter_colorize> b = new gool::image_filter_colorize(argb(255, 0, 0, 255));
  tool::handle<gool::image_filter_colorize> c = new gool::image_filter_colorize(argb(255, 0, 0, 254));
  EXPECT_TRUE(a->equals(*b));
  EXPECT_EQ(a->hash(), b->hash()) << "equal filters hash alike";
  EXPECT_FALSE(a->equals(*c)) << "the alpha byte counts";
  EXPECT_NE(a->hash(), c->hash());

  a->shared = new gool::image_filter_none();
  tool::handle<image_filter> copy = a->clone();
  EXPECT_NE(copy.ptr(), a.ptr());
  EXPECT_EQ(copy->type(), 3);
  EXPECT_TRUE(copy->equals(*a));
  EXPECT_EQ(copy->shared.ptr(), a->shared.ptr()) << "a copy shares the shared resource";

  struct row {
    argb tint;
    const char* text;
  } rows[] = {
      {argb(255, 0, 0, 255), "colorize(rgb(255,0,0))"},
      {argb(0, 0, 255, 128), "colorize(rgba(0,0,255,50%))"},
  };
  for (const row& r : rows) EXPECT_EQ(text_of(gool::image_filter_colorize(r.tint)), r.text);
}

}  // namespace
