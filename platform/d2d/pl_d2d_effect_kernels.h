// The pixel work of the built-in effects, over plain pixel arrays: colour
// matrices, the hue rotation and saturation matrices, the Gaussian blur,
// the shadow and the source-over composite.
//
// Pixels are 32-bit premultiplied B8G8R8A8 words (alpha in the top byte),
// rows packed without padding; an image also has the position of its top
// left pixel, since blurs and shadows grow past their input and an offset
// moves it. Every step rounds to bytes, as an 8-bit intermediate does.
//
// A colour matrix is 5 rows of 4: the row vector (R, G, B, A, 1) times the
// matrix gives (R', G', B', A'); element [row * 4 + column]. In the
// premultiplied alpha mode the matrix sees unpremultiplied colour (a
// transparent pixel as black) and its result is premultiplied again; in the
// straight mode it works on the stored values as they are. Results are
// clamped to 0-1.
//
// Costs: a matrix is one pass; a blur of sigma s is two passes of
// 2 ceil(3 s) + 1 taps (s at most max_blur_sigma).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::d2d {

struct pixel_image {
  int x = 0, y = 0;  // where the top left pixel lies
  int width = 0, height = 0;
  std::vector<uint32_t> px;  // width * height words

  pixel_image() = default;
  pixel_image(int x0, int y0, int w, int h)
      : x(x0), y(y0), width(w), height(h), px(size_t(w > 0 ? w : 0) * size_t(h > 0 ? h : 0)) {}
  uint32_t at(int gx, int gy) const {
    const int lx = gx - x, ly = gy - y;
    return lx >= 0 && ly >= 0 && lx < width && ly < height ? px[size_t(ly) * size_t(width) + size_t(lx)] : 0;
  }
  bool empty() const { return width <= 0 || height <= 0; }
};

inline constexpr uint32_t pack(uint8_t b, uint8_t g, uint8_t r, uint8_t a) {
  return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24;
}
inline constexpr uint8_t blue_of(uint32_t p) { return uint8_t(p); }
inline constexpr uint8_t green_of(uint32_t p) { return uint8_t(p >> 8); }
inline constexpr uint8_t red_of(uint32_t p) { return uint8_t(p >> 16); }
inline constexpr uint8_t alpha_of(uint32_t p) { return uint8_t(p >> 24); }

using matrix_5x4 = std::array<float, 20>;

enum class matrix_alpha : uint8_t { PREMULTIPLIED, STRAIGHT };

// Larger standard deviations blur as this one (the taps grow with it).
inline constexpr float max_blur_sigma = 256;

matrix_5x4 identity_5x4();
// The hue turned by the angle (degrees) about the luminance weights 0.213,
// 0.715, 0.072; the saturation scaled by s over the same weights.
matrix_5x4 hue_rotation_5x4(float degrees);
matrix_5x4 saturation_5x4(float s);

void apply_color_matrix(pixel_image& img, const matrix_5x4& m, matrix_alpha mode);

// The blur of the image. Soft borders take everything outside as
// transparent and grow the image by the blur's reach on every side; hard
// borders keep the image's extent and take samples past its edges from the
// edge pixel.
enum class blur_border : uint8_t { SOFT, HARD };
pixel_image gaussian_blur(const pixel_image& in, float sigma, blur_border border);

// The shadow the image casts: its alpha times the colour (straight, 0-1
// components), blurred with soft borders.
pixel_image shadow_of(const pixel_image& in, float sigma, const std::array<float, 4>& rgba);

// `top` drawn over `bottom`, over the union of their extents.
pixel_image composite_over(const pixel_image& bottom, const pixel_image& top);

}  // namespace platform::d2d
