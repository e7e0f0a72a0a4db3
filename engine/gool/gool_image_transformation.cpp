/*
 * Recolours, fades or mirrors a bitmap in place. Each colour operation hands a small function to
 * each_pixel, which passes it straight colours and stores its result premultiplied. The one-colour
 * scheme derives five shades and goes on through the five-colour one, which blends pixels with a
 * 256-entry palette indexed by luminance. Nothing is kept between calls, and a null bitmap is
 * ignored.
 */
#include "engine/gool/gool_image_transformation.h"

#include <cmath>

#include "engine/gool/gool_bitmap.h"
#include "engine/tool/tl_assert.h"

namespace gool {

namespace {

// A float to an int, saturating; NaN is 0.
int saturate(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return -2147483647 - 1;
  return int(v);
}

inline uint8_t clamp255(int64_t v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

inline argb premultiply(argb p) {
  if (p.a == 255) return p;
  return argb(uint8_t(p.r * p.a / 255), uint8_t(p.g * p.a / 255), uint8_t(p.b * p.a / 255), p.a);
}

// The weights add up to 256, so white gives exactly 255 and the result fits a 256-entry table.
inline int luminance(argb p) { return (77 * p.r + 151 * p.g + 28 * p.b) >> 8; }

// Calls f on every unpremultiplied pixel and stores what it gives,
// premultiplied by its alpha.
template <class F> void each_pixel(bitmap* b, F f) {
  if (!b) return;
  const bitmap::pixel_view v = b->pixels();
  if (!v.ptr) return;
  tool::writable_slice<uint8_t> bytes = b->get_blob();  // marks the pixels written
  argb* p = reinterpret_cast<argb*>(bytes.start);
  for (size_t i = 0, n = size_t(v.size.x) * size_t(v.size.y); i < n; ++i) p[i] = premultiply(f(unpremultiplied(p[i])));
}

// An HSV colour to channels, each the integer part of x * 255 (clamped, for
// saturations out of range).
argb from_hsv(const hsv& c, uint8_t alpha) {
  const rgb v(c);
  return argb(v.r, v.g, v.b, alpha);
}

}  // namespace

void colorize_pixels(bitmap* b, argb c) {
  each_pixel(b, [c](argb p) {
    // No clamp is needed: C * m >> 8 is at most m, and m + y is 255. With C = 200, black gives 200
    // * 255 >> 8 = 199.
    const int y = luminance(p), m = 255 - y;
    return argb(uint8_t(((c.r * m) >> 8) + y), uint8_t(((c.g * m) >> 8) + y), uint8_t(((c.b * m) >> 8) + y), p.a);
  });
}

void adjust_pixels(bitmap* b, float contrast, float brightness, float gamma) {
  // 64-bit, since a saturated k times a channel difference, or a saturated brightness less 128,
  // can overflow an int.
  const int64_t k = saturate(double(contrast) * 256);
  const int64_t bright = int64_t(saturate(double(brightness) * 256)) - 128;
  const bool with_gamma = gamma != 1.0f;
  int table[256];
  // -1 marks a gamma entry not computed yet, so pow runs at most once for each level.
  for (int& t : table) t = -1;
  auto channel = [&](int ch) -> uint8_t {
    int64_t v = ch;
    if (k != 128) v = (v - 128) * k / 128 + 128;
    if (bright != 0) v += bright;
    if (!with_gamma) return clamp255(v);
    const int i = clamp255(v);
    if (table[i] < 0) table[i] = clamp255(saturate(std::pow(float(i) / 256.0f, gamma) * 256.0f));
    return uint8_t(table[i]);
  };
  each_pixel(b, [&](argb p) { return argb(channel(p.r), channel(p.g), channel(p.b), p.a); });
}

void flip_pixels_x(bitmap* b) {
  if (b) b->flip_x();
}

void flip_pixels_y(bitmap* b) {
  if (b) b->flip_y();
}

void set_pixels_hue(bitmap* b, float hue) {
  each_pixel(b, [hue](argb p) {
    hsv c = p.to_hsv();
    c.h = hue;
    return from_hsv(c, p.a);
  });
}

void set_pixels_saturation(bitmap* b, float saturation) {
  each_pixel(b, [saturation](argb p) {
    hsv c = p.to_hsv();
    c.s = saturation;
    return from_hsv(c, p.a);
  });
}

void set_pixels_opacity(bitmap* b, float opacity) {
  if (!b) return;
  const float clamped = opacity > 1 ? 1.0f : opacity > 0 ? opacity : 0.0f;  // NaN: 0
  const int o = int(clamped * 255);
  // Not only a shortcut: 255 * 255 >> 8 is 254, so full opacity would otherwise make opaque pixels
  // slightly transparent.
  if (o == 255) return;
  each_pixel(b, [o](argb p) {
    p.a = uint8_t((p.a * o) >> 8);
    return p;
  });
  b->set_alpha_flag(true);
}

void scheme5_palette(const argb colors[5], argb palette[256]) {
  for (int i = 0; i <= 51; ++i) {
    const argb& c = colors[0];
    palette[i] = argb(uint8_t(c.r * i / 51), uint8_t(c.g * i / 51), uint8_t(c.b * i / 51), uint8_t(c.a * i / 51));
  }
  // Each segment starts one past its base and reaches the next colour at n = 51; 52 + 4 * 51
  // entries fill the palette.
  for (int seg = 0; seg < 4; ++seg) {
    const argb& a = colors[seg];
    const argb& z = colors[seg + 1];
    const int base = 51 * (seg + 1);
    for (int i = base + 1; i <= base + 51; ++i) {
      const int n = i - base;
      auto mix = [n](int from, int to) { return uint8_t(from + (to - from) * n / 51); };
      palette[i] = argb(mix(a.r, z.r), mix(a.g, z.g), mix(a.b, z.b), mix(a.a, z.a));
    }
  }
}

void map_pixels_to_scheme5(bitmap* b, const argb colors[5]) {
  argb palette[256];
  scheme5_palette(colors, palette);
  each_pixel(b, [&palette](argb p) {
    const int grey_idx = luminance(p);
    if (!TOOL_ASSERT(grey_idx < 256)) return p;
    const int dr = p.r - p.g, dg = p.g - p.b, db = p.b - p.r;
    // Distance from grey: 0 takes the palette colour, 16 or more keeps the pixel's own. (120, 80,
    // 80) gives 3200 / 768 = 4, so w = 64: a quarter its own colour, three quarters the palette's.
    const int q = (dr * dr + dg * dg + db * db) / 768;
    const int w = q <= 16 ? q * 16 : 256;
    const argb s = palette[grey_idx];
    auto mix = [w](int sc, int pc) { return uint8_t(sc + (((pc - sc) * w) >> 8)); };
    return argb(mix(s.r, p.r), mix(s.g, p.g), mix(s.b, p.b), p.a);
  });
}

void map_pixels_to_scheme1(bitmap* b, argb c) {
  const hsv base = c.to_hsv();
  argb colors[5];
  for (int i = 0; i < 5; ++i) {
    // t runs from 51/256 to 255/256 and is averaged with the colour's own value, so a value of 1
    // gives shades from about 0.6 to 1.0.
    const float t = float(51 * (i + 1)) / 256.0f;
    const rgb shade(hsv(base.h, base.s, (base.v + t) / 2));
    colors[i] = argb(shade.r, shade.g, shade.b, 255);
  }
  map_pixels_to_scheme5(b, colors);
}

}  // namespace gool
