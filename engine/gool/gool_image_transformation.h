// The pixel operations of the image filters: each rewrites a bitmap's
// pixels in place.
//
// The colour operations work pixel by pixel, in memory order, on the
// unpremultiplied colour: a pixel of alpha 255 is used as it is, any other
// has each channel taken to min(255, c * 256 / alpha) (0 for alpha 0),
// changed, then multiplied back by alpha / 255. Luminance is
// (77 red + 151 green + 28 blue) >> 8. Parameters from outside (styles,
// scripts) may be anything: floats are converted to integers saturating,
// NaN as 0.
#pragma once

#include "engine/gool/gool_types.h"

namespace gool {

class bitmap;

// A premultiplied pixel back to straight colours the filters' way: alpha
// 255 as it is, alpha 0 all zero, else min(255, c * 256 / alpha).
inline argb unpremultiplied(argb p) {
  if (p.a == 255) return p;
  if (p.a == 0) return argb(0, 0, 0, 0);
  auto up = [a = uint32_t(p.a)](uint32_t c) { return uint8_t(c * 256 / a > 255 ? 255 : c * 256 / a); };
  return argb(up(p.r), up(p.g), up(p.b), p.a);
}

// Towards the colour by how dark each pixel is: channel = (C * (255 - Y)
// >> 8) + Y. Black becomes the colour (times 255/256), white stays.
void colorize_pixels(bitmap* b, argb c);
// Contrast, brightness and gamma: with k = contrast * 256 and
// b = brightness * 256 - 128 (0.5 and 0.5 are neutral), each channel
// becomes (ch - 128) * k / 128 + 128, plus b, clamped, and through the
// gamma curve (i / 256)^gamma * 256 unless gamma is 1.
void adjust_pixels(bitmap* b, float contrast, float brightness, float gamma);
// Rows reversed; rows top to bottom. The pixel values stay.
void flip_pixels_x(bitmap* b);
void flip_pixels_y(bitmap* b);
// The hue (degrees) or the saturation (0 to 1) of every pixel set to the
// value, through HSV; alpha stays.
void set_pixels_hue(bitmap* b, float hue);
void set_pixels_saturation(bitmap* b, float saturation);
// Every alpha times the opacity (0 to 1, as o = opacity * 255: alpha * o
// >> 8); the bitmap is then marked as having alpha. Opacity 1 changes
// nothing.
void set_pixels_opacity(bitmap* b, float opacity);
// Recolours by luminance through a palette of 256 colours running from
// transparent black through the five colours (entries 51, 102, 153, 204
// and 255 are the colours themselves); grey pixels take the palette colour,
// strongly coloured pixels keep their own.
void map_pixels_to_scheme5(bitmap* b, const argb colors[5]);
// The five-colour scheme of five shades of the colour, from dark to light.
void map_pixels_to_scheme1(bitmap* b, argb c);

// The palette the five-colour scheme uses (exposed for its tests).
void scheme5_palette(const argb colors[5], argb palette[256]);

}  // namespace gool
