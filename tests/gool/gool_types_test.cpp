/*
 * Pins down how gool colours are stored, resolved and converted, mainly with fixed numbers worked
 * out by hand. Three forms meet here: an argb with an alpha channel, a packed colour whose top
 * byte is transparency (255 minus alpha), and color_v, which holds either a packed colour or a
 * system code. Codes become colours through one replaceable global resolver, so a test that swaps
 * it has to put it back. The HSL and HSV conversions truncate, round, mask or clamp differently
 * from one another, and the expected values depend on those differences. The last test compares
 * the conversions with Python's colorsys over a grid.
 */
#include "engine/gool/gool_types.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <type_traits>

#include <sstream>
#include <string>

#include "tests/support/programs.h"
#include "tests/support/report_recorder.h"

namespace {

using gool::argb;
using gool::color_v;

::testing::AssertionResult is_argb(argb c, int r, int g, int b, int a) {
  // Returning an AssertionResult lets EXPECT_TRUE print the actual channels on a mismatch. They
  // are cast to int because 8-bit values would be streamed as characters.
  if (c.r == r && c.g == g && c.b == b && c.a == a) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a)
                                       << ")";
}

::testing::AssertionResult is_rgb(gool::rgb c, int r, int g, int b) {
  if (c.r == r && c.g == g && c.b == b) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}

// Restores the default resolver after a test replaced it.
struct resolver_scope {
  // Saved when the object is constructed, so the scope must be declared before the resolver is
  // replaced. The destructor then restores it on every way out of the test, an early return from a
  // failed ASSERT included.
  gool::system_color_resolver_t saved = gool::system_color_resolver;
  ~resolver_scope() { gool::system_color_resolver = saved; }
};

TEST(Argb, LayoutAndPacking) {
  // The memcpy into a uint32_t below relies on both properties: a trivially copyable type of
  // exactly four bytes.
  static_assert(std::is_trivially_copyable_v<argb> && sizeof(argb) == 4);
  static_assert(std::is_trivially_copyable_v<color_v> && sizeof(color_v) == 8);
  // In memory blue, green, red, alpha: 0xAARRGGBB as a little-endian word.
  const argb c(0x11, 0x22, 0x33, 0x44);
  uint32_t word;
  std::memcpy(&word, &c, 4);
  EXPECT_EQ(word, 0x44112233u);

  EXPECT_TRUE(is_argb(argb(), 0, 0, 0, 255));
  EXPECT_TRUE(is_argb(argb::transparent(), 0, 0, 0, 0));
  // The packed form holds red in the lowest byte and transparency in the highest. Opaque red
  // therefore has a top byte of 0, and alpha 128 becomes 255 - 128 = 127 = 0x7F.
  EXPECT_EQ(argb(255, 0, 0, 255).to_color(), 0x000000FFu);
  EXPECT_EQ(argb(0, 0, 255, 128).to_color(), 0x7FFF0000u);
  EXPECT_TRUE(is_argb(argb(gool::color(0xFF000000u)), 0, 0, 0, 0));
  EXPECT_TRUE(is_argb(argb(gool::color(0x80332211u)), 0x11, 0x22, 0x33, 127));
  for (uint32_t c : {0u, 0x00FFFFFFu, 0x12345678u, 0xFFFFFFFFu}) EXPECT_EQ(argb(gool::color(c)).to_color(), c);

  // The expected values fit (r + 2g + b) / 4 with the fraction dropped: pure green gives 510 / 4 =
  // 127 and red 100 gives 25. Alpha plays no part, as the last of the three has alpha 0.
  EXPECT_EQ(argb(255, 255, 255, 255).brightness(), 255u);
  EXPECT_EQ(argb(0, 255, 0, 255).brightness(), 127u);
  EXPECT_EQ(argb(100, 0, 0, 0).brightness(), 25u);
  EXPECT_TRUE(is_argb(argb(200, 100, 50, 255).premultiplied(), 200, 100, 50, 255));
  // Products are truncated: 51 * 128 / 255 is 25.6 and 25 is expected.
  EXPECT_TRUE(is_argb(argb(200, 100, 51, 128).premultiplied(), 100, 50, 25, 128));
  EXPECT_TRUE(is_argb(argb(200, 100, 50, 0).premultiplied(), 0, 0, 0, 0));
  EXPECT_EQ(argb(1, 2, 3, 4), argb(1, 2, 3, 4));
  EXPECT_NE(argb(1, 2, 3, 4), argb(1, 2, 3, 5));
}

TEST(Argb, PackedColourHelpers) {
  EXPECT_EQ(gool::make_color(1, 2, 3, 4), 0x04030201u);
  // Each argument is cut to its low 8 bits, so 0x1FF becomes 0xFF and 0x102 becomes 0x02 without
  // spilling into the next channel.
  EXPECT_EQ(gool::make_rgb(0x1FF, 0x102, 0x203), 0x000302FFu);
  EXPECT_EQ(gool::red(0x04030201u), 1u);
  EXPECT_EQ(gool::green(0x04030201u), 2u);
  EXPECT_EQ(gool::blue(0x04030201u), 3u);
  EXPECT_EQ(gool::transparency(0x04030201u), 4u);
  // Averaged channel by channel: blue (0xFF + 0x01) / 2 = 0x80 and red (0x10 + 0x30) / 2 = 0x20.
  // The blue sum is 256, which no longer fits 8 bits before the halving.
  EXPECT_EQ(gool::average_colorref(0x00FF0010u, 0x00010030u), 0x00800020u);
}

TEST(SystemColors, CodesAndMapping) {
  // The valid codes run from 0xFF000000 to 0xFF000030, both included. A bare number such as 5,
  // without the 0xFF top byte, is an ordinary colour.
  EXPECT_TRUE(gool::is_system_color(0xFF000000u));
  EXPECT_TRUE(gool::is_system_color(0xFF000030u));
  EXPECT_FALSE(gool::is_system_color(0xFF000031u));
  EXPECT_FALSE(gool::is_system_color(0xFFFFFFFFu));
  EXPECT_FALSE(gool::is_system_color(0x00000005u));

  // Unmapped codes and other values come back unchanged.
  for (uint32_t v : {0xFF000003u, 0xFF000021u, 0xFF000028u, 0xFF000030u, 0xFF000000u, 0x00123456u, 5u})
    EXPECT_EQ(gool::system_colorref(v), v) << std::hex << v;
  // Mapped codes give colour references (no transparency byte).
  for (uint32_t n : {0x01u, 0x02u, 0x05u, 0x08u, 0x09u, 0x0Cu, 0x0Du, 0x0Eu, 0x0Fu, 0x10u, 0x11u, 0x12u, 0x13u, 0x14u,
                     0x15u, 0x16u, 0x17u, 0x18u, 0x1Cu, 0x1Fu, 0x20u, 0x22u, 0x23u, 0x24u, 0x25u, 0x26u, 0x27u})
    EXPECT_EQ(gool::system_colorref(0xFF000000u + n) >> 24, 0u) << std::hex << n;
  // Codes that share a source, and the averaged ones.
  const auto ref = [](uint32_t n) { return gool::system_colorref(0xFF000000u + n); };
  EXPECT_EQ(ref(gool::SYS_WINDOW_ACCENT_COLOR), ref(gool::SYS_HIGHLIGHT));
  EXPECT_EQ(ref(gool::SYS_MENUHIGHLIGHT), ref(gool::SYS_THREEDFACE));
  EXPECT_EQ(ref(gool::SYS_MENUHIGHLIGHTTEXT), ref(gool::SYS_THREEDTEXT));
  EXPECT_EQ(ref(gool::SYS_GRIDCOLOR), ref(gool::SYS_THREEDSHADOW));
  EXPECT_EQ(ref(gool::SYS_SCROLLBAR),
            gool::average_colorref(ref(gool::SYS_THREEDHIGHLIGHT), ref(gool::SYS_THREEDFACE)));
  EXPECT_EQ(ref(gool::SYS_THREEDLIGHTSHADOW),
            gool::average_colorref(ref(gool::SYS_THREEDLIGHT), ref(gool::SYS_THREEDFACE)));

  // The default resolver reads the reference as a packed colour: mapped
  // codes are opaque, unmapped ones (invert among them) fully transparent.
  EXPECT_EQ(gool::default_system_color(0xFF000005u).a, 255);
  // Read as a packed colour, 0xFF000021 has red 0x21 and transparency 0xFF, hence alpha 255 - 255
  // = 0.
  EXPECT_TRUE(is_argb(gool::default_system_color(0xFF000021u), 0x21, 0, 0, 0));
  EXPECT_TRUE(is_argb(argb(gool::system_code(0x21)), 0x21, 0, 0, 0));
  // Code 0x28 differs from the plain packed reading, which would put 40 in red alone: here all
  // three channels are 40.
  EXPECT_TRUE(is_argb(argb(gool::system_code(0x28)), 40, 40, 40, 0));
}

TEST(SystemColors, AccentTextFollowsTheAccentBrightness) {
  resolver_scope scope;
  // Static storage lets the lambda below read it without a capture. The lambda reads it on each
  // call, so assigning a new accent takes effect without installing the resolver again.
  static argb accent;
  gool::system_color_resolver = [](uint32_t code) {
    return code == 0xFF000026u ? accent : gool::default_system_color(code);
  };
  // A light accent gets black text and a dark one white; the limit of 128 counts as light. The
  // last accent gives (0 + 2 * 120 + 215) / 4 = 113, so white.
  accent = argb(200, 200, 200, 255);  // brightness 200
  EXPECT_TRUE(is_argb(argb(gool::system_code(0x27)), 0, 0, 0, 255));
  accent = argb(128, 128, 128, 255);  // exactly 128: light
  EXPECT_TRUE(is_argb(argb(gool::system_code(0x27)), 0, 0, 0, 255));
  accent = argb(0, 120, 215, 255);  // brightness 113
  EXPECT_TRUE(is_argb(argb(gool::system_code(0x27)), 255, 255, 255, 255));
  // Every later resolution goes through the replacement.
  EXPECT_EQ(color_v(gool::SYS_WINDOW_ACCENT_COLOR).to_argb(), accent);
}

TEST(ColorV, WordLayoutAndKinds) {
  const color_v undefined;
  // Bit 63 is the kind and the low 32 bits are the payload. Undefined is kind 1 with payload 0, so
  // an all-zero word is not the undefined value.
  EXPECT_EQ(undefined.word(), 0x8000000000000000ull);
  EXPECT_TRUE(undefined.is_undefined());
  EXPECT_FALSE(undefined.is_defined());
  EXPECT_TRUE(undefined.is_transparent());
  EXPECT_TRUE(is_argb(undefined.to_argb(), 255, 255, 255, 0));
  // An int argument is taken as a system code, and code 0 is the undefined value, not black.
  EXPECT_EQ(color_v(0).word(), undefined.word());

  const color_v red(gool::color(0x000000FFu));
  EXPECT_EQ(red.word(), 0x00000000000000FFull);
  EXPECT_EQ(red.kind(), 0u);
  EXPECT_EQ(red.payload(), 0xFFu);
  EXPECT_FALSE(red.is_transparent());
  EXPECT_TRUE(is_argb(red.to_argb(), 255, 0, 0, 255));
  EXPECT_EQ(color_v(argb(0, 0, 255, 128)).word(), 0x7FFF0000ull);

  // A full code keeps its 0xFF top byte in the payload, while the enumerator below stores just
  // 0x0D. The two words differ although the colours agree, so equal words are not a test for equal
  // system colours.
  const color_v full(int(0xFF00000D));
  EXPECT_EQ(full.kind(), 1u);
  EXPECT_EQ(full.payload(), 0xFF00000Du);
  const color_v low(gool::SYS_HIGHLIGHT);
  EXPECT_EQ(low.word(), 0x800000000000000Dull);
  EXPECT_EQ(full.to_argb(), low.to_argb());  // both forms resolve alike
  EXPECT_EQ(low.to_argb(), gool::default_system_color(0xFF00000Du));
  EXPECT_FALSE(low.is_transparent());

  const color_v current(gool::SYS_CURRENTCOLOR);
  EXPECT_TRUE(current.is_current());
  // For system codes is_transparent() does not look at the resolved alpha: it is false here
  // although to_argb() gives alpha 0.
  EXPECT_FALSE(current.is_transparent());
  EXPECT_EQ(current.to_argb().a, 0);  // unmapped: transparent if it ever reaches the resolver

  // Alpha 0 is transparent for kind 0 only.
  EXPECT_TRUE(color_v(gool::color(0xFF000000u)).is_transparent());
  EXPECT_TRUE(color_v(gool::color(0xFFFFFFFFu)).is_transparent());
  // The top byte 0xFE leaves alpha 255 - 254 = 1, which already counts as visible.
  EXPECT_FALSE(color_v(gool::color(0xFE000000u)).is_transparent());
  EXPECT_FALSE(color_v(gool::SYS_INVERT).is_transparent());

  color_v c;
  c.set(3, 0x12345678u);  // the kind is one bit
  EXPECT_EQ(c.word(), 0x8000000012345678ull);
  // Clearing goes back to the undefined word, kind bit included, and not to zero.
  c.clear();
  EXPECT_TRUE(c.is_undefined());
  EXPECT_EQ(color_v::from_word(0x8000000000000003ull).is_current(), true);
  color_v d = red;
  d = d;
  EXPECT_EQ(d.word(), red.word());
}

TEST(ColorModels, HslConversions) {
  const gool::hsl red(gool::rgb(255, 0, 0));
  EXPECT_FLOAT_EQ(red.h, 0);
  EXPECT_FLOAT_EQ(red.s, 1);
  // Lightness is halved in whole units: (255 + 0) / 2 drops to 127, so pure red lies just under
  // 0.5.
  EXPECT_FLOAT_EQ(red.l, 127.0f / 255.0f);
  const gool::hsl grey(gool::rgb(100, 100, 100));
  EXPECT_FLOAT_EQ(grey.s, 0);
  EXPECT_FLOAT_EQ(grey.l, 100.0f / 255.0f);
  // Light colours divide by 512 - max - min.
  const gool::hsl pale(gool::rgb(255, 200, 200));
  // Here max is 255 and min 200: the spread of 55 is divided by 512 - 255 - 200 = 57.
  EXPECT_FLOAT_EQ(pale.s, 55.0f / 57.0f);
  EXPECT_FLOAT_EQ(gool::hsl(gool::rgb(0, 0, 255)).h, 240);
  EXPECT_FLOAT_EQ(gool::hsl(gool::rgb(0, 255, 0)).h, 120);
  // With red largest, the hue starts as 60 * (0 - 128) / 255, about -30, and 360 is added to keep
  // it from being negative.
  EXPECT_FLOAT_EQ(gool::hsl(gool::rgb(255, 0, 128)).h, 360 - 60 * 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(gool::hsl(argb(0, 255, 0, 7)).h, 120);
  // Ties for the largest channel go to red.
  EXPECT_FLOAT_EQ(gool::hsl(gool::rgb(255, 255, 0)).h, 60);

  EXPECT_TRUE(is_rgb(gool::rgb(gool::hsl(0, 1, 0.5f)), 255, 0, 0));
  EXPECT_TRUE(is_rgb(gool::rgb(gool::hsl(120, 1, 0.5f)), 0, 255, 0));
  EXPECT_TRUE(is_rgb(gool::rgb(gool::hsl(240, 1, 0.25f)), 0, 0, 128));  // 0.5 * 256 rounds to 128
  EXPECT_TRUE(is_rgb(gool::rgb(gool::hsl(200, 1, 0)), 0, 0, 0));
  EXPECT_TRUE(is_rgb(gool::rgb(gool::hsl(0, 0, 1)), 255, 255, 255));

  dravin_test::report_recorder rec;
  // A hue of 360 is out of range: the conversion reports it and answers black. The reported
  // condition is on a hue scaled to one turn, where 360 becomes 1 and fails h < 1.
  EXPECT_TRUE(is_rgb(gool::rgb(gool::hsl(360, 1, 0.5f)), 0, 0, 0));
  EXPECT_TRUE(rec.only("h >= 0 && h < 1"));
}

TEST(ColorModels, HsvOfAColourIgnoresItsAlpha) {
  struct {
    gool::argb c;
    // Saturation is the spread divided by the largest channel, and value is that channel over 255:
    // (100, 50, 50) gives 50 / 100 = 0.5 and 100 / 255.
    float h, s, v;
  } rows[] = {
      {gool::argb(0, 255, 0, 7), 120, 1, 1},
      {gool::argb(0, 0, 128, 255), 240, 1, 128 / 255.0f},
      {gool::argb(255, 0, 128, 0), 360 - 60 * 128.0f / 255.0f, 1, 1},
      {gool::argb(200, 200, 200, 255), 0, 0, 200 / 255.0f},  // grey: no spread
      {gool::argb(100, 50, 50, 255), 0, 0.5f, 100 / 255.0f},
  };
  for (auto& r : rows) {
    const gool::hsv m = r.c.to_hsv();
    EXPECT_FLOAT_EQ(m.h, r.h) << int(r.c.r) << "," << int(r.c.g) << "," << int(r.c.b);
    EXPECT_FLOAT_EQ(m.s, r.s);
    EXPECT_FLOAT_EQ(m.v, r.v);
  }
}

TEST(ColorModels, HsvConversions) {
  const gool::hsv red(gool::rgb(255, 0, 0));
  EXPECT_FLOAT_EQ(red.h, 0);
  EXPECT_FLOAT_EQ(red.s, 1);
  EXPECT_FLOAT_EQ(red.v, 1);
  const gool::hsv black(0, 0, 0);
  EXPECT_FLOAT_EQ(black.v, 0);
  // Three ints are read as RGB channels, three floats as hue, saturation and value, so the
  // literal's type decides the meaning. Masking turns these into (0, 0, 255).
  const gool::hsv blue(0x100, 0x100, 0x1FF);  // channels masked to 8 bits
  EXPECT_FLOAT_EQ(blue.h, 240);
  EXPECT_FLOAT_EQ(blue.s, 1);
  EXPECT_FLOAT_EQ(gool::hsv(255, 0, 128).h, 360 - 60 * 128.0f / 255.0f);

  EXPECT_TRUE(is_rgb(gool::rgb(gool::hsv(120.0f, 1.0f, 1.0f)), 0, 255, 0));
  // HSV scales by 255 and truncates, so 0.5 gives 127, whereas HSL above turns the same 0.5 into
  // 128.
  EXPECT_TRUE(is_rgb(gool::rgb(gool::hsv(0.0f, 0.0f, 0.5f)), 127, 127, 127));
  EXPECT_TRUE(is_rgb(gool::rgb(gool::hsv(300.0f, 0.5f, 1.0f)), 255, 127, 255));
  float r, g, b;
  gool::hsv(60.0f, 1.0f, 0.5f).to_rgb(r, g, b);
  EXPECT_FLOAT_EQ(r, 0.5f);
  EXPECT_FLOAT_EQ(g, 0.5f);
  EXPECT_FLOAT_EQ(b, 0);

  // An excessive hue is held just below a full turn and not wrapped: 400 becomes 359.99, not 40.
  const gool::hsv clamped(400.0f, 2.0f, -1.0f);
  EXPECT_FLOAT_EQ(clamped.h, 359.99f);
  EXPECT_FLOAT_EQ(clamped.s, 1);
  EXPECT_FLOAT_EQ(clamped.v, 0);

  // Round trips through both models stay close for every hue sextant.
  for (int h = 0; h < 360; h += 15) {
    // Steps of 15 degrees hit every sextant border as well as its inside. One channel unit is
    // about 60 / 255 = 0.24 degrees at full saturation, so one degree of tolerance covers the
    // 8-bit rounding.
    const gool::rgb c(gool::hsv(float(h), 1.0f, 1.0f));
    const gool::hsv back(c);
    EXPECT_NEAR(back.h, h, 1.0) << h;
    const gool::rgb c2(gool::hsl(float(h), 1.0f, 0.5f));
    EXPECT_NEAR(gool::hsl(c2).h, h, 1.0) << h;
  }
}

TEST(ColorModels, RgbClampsAndResolves) {
  // This constructor clamps where make_rgb() and the int form of hsv mask: 300 becomes 255, while
  // masking would give 44.
  EXPECT_TRUE(is_rgb(gool::rgb(300, -5, 128), 255, 0, 128));
  EXPECT_EQ(gool::rgb(1, 2, 3).to_color(), 0x00030201u);
  EXPECT_TRUE(is_rgb(gool::rgb(argb(1, 2, 3, 0)), 1, 2, 3));
  EXPECT_TRUE(is_rgb(gool::rgb(color_v(gool::color(0x80030201u))), 1, 2, 3));
  // The undefined colour resolves to white with alpha 0, and dropping the alpha leaves plain
  // white.
  EXPECT_TRUE(is_rgb(gool::rgb(color_v()), 255, 255, 255));
}

TEST(ColorStop, DefaultIsOpaqueBlackWithoutPosition) {
  const gool::color_stop s;
  EXPECT_TRUE(is_argb(s.color, 0, 0, 0, 255));
  EXPECT_TRUE(s.position.is_undefined());
}

TEST(ColorFunctions, EightNames) {
  const auto names = gool::color_function_names();
  // Has to stop the test on a mismatch, since the loop below indexes all eight entries. The names
  // are compared by position, so their order is part of what is checked.
  ASSERT_EQ(names.length, 8u);
  const char16_t* expect[] = {u"rgb", u"rgba", u"color", u"hsl", u"hsv", u"tint", u"morph", u"currentcolor"};
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(names[i] == tool::make_slice(expect[i])) << i;
}

TEST(ColorArithmetic, Luminance) {
  EXPECT_EQ(argb(255, 255, 255, 255).luminance(), 255u);
  // Green weighs about 0.59 here (150 / 255), against one half in brightness(), so the two
  // measures are not interchangeable.
  EXPECT_EQ(argb(0, 255, 0, 255).luminance(), 150u);
  EXPECT_EQ(argb(0, 0, 0, 255).luminance(), 0u);
}

TEST(ColorArithmetic, Morph) {
  struct {
    const char* why;
    argb a, b;
    double t;
    int r, g, bl, al;
  } cases[] = {
      // Different alphas and colours: premultiplied, moved, un-premultiplied.
      {"opaque red to transparent blue", argb(255, 0, 0, 255), argb(0, 0, 255, 0), 0.5, 255, 0, 0, 127},
      {"same alpha: only the colour", argb(255, 0, 0, 100), argb(0, 0, 255, 100), 0.25, 191, 0, 63, 100},
      {"same colour: only alpha", argb(10, 20, 30, 0), argb(10, 20, 30, 255), 0.5, 10, 20, 30, 127},
      {"t = 0", argb(1, 2, 3, 255), argb(200, 100, 50, 255), 0, 1, 2, 3, 255},
      {"t = 1", argb(1, 2, 3, 255), argb(200, 100, 50, 255), 1, 200, 100, 50, 255},
      {"t beyond 1 stays in range", argb(0, 100, 200, 255), argb(255, 100, 0, 255), 2, 255, 100, 0, 255},
      {"negative t stays in range", argb(0, 100, 200, 255), argb(255, 100, 0, 255), -1, 0, 100, 255, 255},
  };
  // Results are truncated: 255 - 0.25 * 255 = 191.25 gives 191. In the first row the transparent
  // blue adds nothing once premultiplied, so the colour stays red. The channels are limited, not
  // t: at t = -1 blue moves from 200 to 400 and is cut to 255, while t held at 0 would leave 200.
  for (auto& c : cases) EXPECT_TRUE(is_argb(gool::morph(c.a, c.b, c.t), c.r, c.g, c.bl, c.al)) << c.why;
}

// The colour models against Python's colorsys, within one unit: every
// channel of a coarse RGB grid to HSV and back, and HSL to RGB. Of RGB to
// HSL the hue and the lightness are compared everywhere and the saturation
// below the middle lightness, where both divide by max + min (above it the
// engine divides by 512 - max - min where colorsys divides by 510).
TEST(ColorModels, AgreeWithColorsys) {
  const std::string python = dravin_test::find_program("python3");
  if (python.empty()) GTEST_SKIP() << "python3 is not installed";
  // Each output line carries 15 numbers in the order the reading loop expects. The script is
  // passed to the shell in single quotes, so it must not contain one itself.
  const char* script =
      "import colorsys\n"
      "for r in range(0, 256, 51):\n"
      " for g in range(0, 256, 51):\n"
      "  for b in range(0, 256, 17):\n"
      "   h, l, s = colorsys.rgb_to_hls(r / 255, g / 255, b / 255)\n"
      "   hv, sv, vv = colorsys.rgb_to_hsv(r / 255, g / 255, b / 255)\n"
      "   x = colorsys.hls_to_rgb(h, l, s)\n"
      "   y = colorsys.hsv_to_rgb(hv, sv, vv)\n"
      "   print(r, g, b, h * 360, l, s, hv * 360, sv, vv, *[c * 255 for c in x + y])\n";
  std::string out;
  ASSERT_EQ(dravin_test::program_output("'" + python + "' -c '" + script + "'", out), 0);
  // One unit of a channel, and the rounding noise of the reference.
  const double unit = 1.0 + 1e-9;
  std::istringstream lines(out);
  int r, g, b, rows = 0;
  // h, l, s follow colorsys's order, with lightness before saturation; gool::hsl takes saturation
  // first.
  double h, l, s, hv, sv, vv, x[3], y[3];
  // Compares around the circle: remainder() brings the difference into -180 to 180, so 359.8 and
  // 0.1 count as 0.3 apart.
  auto hue_near = [](double a, double b) { return std::fabs(std::remainder(a - b, 360.0)) <= 1.0; };
  while (lines >> r >> g >> b >> h >> l >> s >> hv >> sv >> vv >> x[0] >> x[1] >> x[2] >> y[0] >> y[1] >> y[2]) {
    ++rows;
    SCOPED_TRACE(std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b));
    const gool::rgb c(r, g, b);
    const gool::hsl ours(c);
    // A grey has no hue of its own, so there is nothing meaningful to compare.
    if (r != g || g != b) {
      EXPECT_TRUE(hue_near(ours.h, h)) << ours.h << " vs " << h;
    }
    EXPECT_NEAR(ours.l * 255, l * 255, 1.0);
    if (ours.l < 0.5f) {
      EXPECT_NEAR(ours.s * 255, s * 255, 1.0);
    }
    const gool::hsv ov(c);
    if (sv > 0) {
      EXPECT_TRUE(hue_near(ov.h, hv)) << ov.h << " vs " << hv;
    }
    EXPECT_NEAR(ov.s * 255, sv * 255, 1.0);
    EXPECT_NEAR(ov.v * 255, vv * 255, 1.0);
    // Back to RGB from the same model coordinates colorsys used.
    const gool::rgb from_hsl(gool::hsl(float(std::fmod(h, 360.0)), float(s), float(l)));
    // fmod keeps the hue below 360, which the HSL conversion would report and turn into black.
    // Truncating a channel can cost almost a full unit, hence the tolerance.
    EXPECT_NEAR(from_hsl.r, x[0], unit);
    EXPECT_NEAR(from_hsl.g, x[1], unit);
    EXPECT_NEAR(from_hsl.b, x[2], unit);
    const gool::rgb from_hsv(gool::hsv(float(std::fmod(hv, 360.0)), float(sv), float(vv)));
    EXPECT_NEAR(from_hsv.r, y[0], unit);
    EXPECT_NEAR(from_hsv.g, y[1], unit);
    EXPECT_NEAR(from_hsv.b, y[2], unit);
  }
  // The reading loop ends quietly at the first incomplete or unreadable row; the count shows that
  // the whole grid was compared: 6 reds, 6 greens and 16 blues, 576 rows.
  EXPECT_EQ(rows, 6 * 6 * 16);
}

}  // namespace
