/*
 * Pixel arithmetic on images of packed 8-bit premultiplied colour that carry their own position.
 * The hue and saturation builders produce matrices in the layout apply_color_matrix reads, and
 * that function rewrites its image in place, while the blur, shadow and composite return a new
 * image. The shadow tints first and then goes through the blur, which runs one kernel along the
 * rows and then the columns. No state is kept between calls, and each stage rounds back to bytes,
 * so chained stages accumulate rounding.
 */
#include "platform/d2d/pl_d2d_effect_kernels.h"

#include <algorithm>
#include <cmath>

namespace platform::d2d {

namespace {

uint8_t to_byte(double v) {
  // Written as a negated test so that NaN also gives 0 and never reaches lround.
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return uint8_t(std::lround(v));
}

double clamp01(double v) { return v > 0 ? (v < 1 ? v : 1) : 0; }

// Rows of a matrix that multiplies column vectors (out = M in) written into
// the row-vector layout.
matrix_5x4 from_rows(const double rows[3][3]) {
  // Starting from identity leaves alpha and the offset row untouched. The loop transposes:
  // rows[0][1], green's share of red, lands in m[4].
  matrix_5x4 m = identity_5x4();
  for (int out = 0; out < 3; ++out)
    for (int in = 0; in < 3; ++in) m[size_t(in * 4 + out)] = float(rows[out][in]);
  return m;
}

std::vector<double> gaussian_kernel(float sigma) {
  // Three sigmas each side: sigma 1 gives radius 3 and 7 weights. The count is always odd, so size
  // / 2 gives the radius back to the callers.
  const int radius = int(std::ceil(3 * double(sigma)));
  std::vector<double> k(static_cast<size_t>(2 * radius + 1));
  double total = 0;
  for (int i = -radius; i <= radius; ++i) {
    const double v = std::exp(-double(i) * i / (2 * double(sigma) * sigma));
    k[size_t(i + radius)] = v;
    total += v;
  }
  // Weights sum to 1, so a flat area keeps its value.
  for (double& v : k) v /= total;
  return k;
}

// One direction of the blur over `lines` lines of `length` pixels; pixel i
// of line l at base[l * line_step + i * pixel_step].
void blur_pass(uint32_t* base, int lines, int length, ptrdiff_t line_step, ptrdiff_t pixel_step,
               const std::vector<double>& k, bool clamp_edges) {
  const int radius = int(k.size() / 2);
  // The pass writes over its own input, so each line is copied first; otherwise later pixels would
  // read already blurred neighbours.
  std::vector<uint32_t> line(static_cast<size_t>(length));
  for (int l = 0; l < lines; ++l) {
    uint32_t* p = base + ptrdiff_t(l) * line_step;
    for (int i = 0; i < length; ++i) line[size_t(i)] = p[ptrdiff_t(i) * pixel_step];
    for (int i = 0; i < length; ++i) {
      double r = 0, g = 0, b = 0, a = 0;
      for (int j = -radius; j <= radius; ++j) {
        int at = i + j;
        if (at < 0 || at >= length) {
          // A skipped sample counts as transparent and its weight is not redistributed, so the
          // edges fade out.
          if (!clamp_edges) continue;
          at = std::clamp(at, 0, length - 1);
        }
        const uint32_t s = line[size_t(at)];
        const double f = k[size_t(j + radius)];
        r += f * red_of(s);
        g += f * green_of(s);
        b += f * blue_of(s);
        a += f * alpha_of(s);
      }
      const uint8_t oa = to_byte(a);
      // Premultiplied colour never exceeds its alpha.
      p[ptrdiff_t(i) * pixel_step] =
          pack(std::min(oa, to_byte(b)), std::min(oa, to_byte(g)), std::min(oa, to_byte(r)), oa);
    }
  }
}

}  // namespace

matrix_5x4 identity_5x4() {
  matrix_5x4 m{};
  m[0] = m[5] = m[10] = m[15] = 1;
  return m;
}

// Each row sums to 1 at every angle, so greys stay unchanged; 0 degrees gives identity.
matrix_5x4 hue_rotation_5x4(float degrees) {
  const double t = double(degrees) * 3.14159265358979323846 / 180;
  const double c = std::cos(t), s = std::sin(t);
  const double rows[3][3] = {
      {0.213 + c * 0.787 - s * 0.213, 0.715 - c * 0.715 - s * 0.715, 0.072 - c * 0.072 + s * 0.928},
      {0.213 - c * 0.213 + s * 0.143, 0.715 + c * 0.285 + s * 0.140, 0.072 - c * 0.072 - s * 0.283},
      {0.213 - c * 0.213 - s * 0.787, 0.715 - c * 0.715 + s * 0.715, 0.072 + c * 0.928 + s * 0.072}};
  return from_rows(rows);
}

// 1 gives identity; 0 makes the three rows equal, hence grey. Rows sum to 1, so greys hold for any
// value.
matrix_5x4 saturation_5x4(float sf) {
  const double s = sf, r = 1 - s;
  const double rows[3][3] = {{0.213 * r + s, 0.715 * r, 0.072 * r},
                             {0.213 * r, 0.715 * r + s, 0.072 * r},
                             {0.213 * r, 0.715 * r, 0.072 * r + s}};
  return from_rows(rows);
}

void apply_color_matrix(pixel_image& img, const matrix_5x4& m, matrix_alpha mode) {
  for (uint32_t& p : img.px) {
    const double a = alpha_of(p) / 255.0;
    double in[4] = {red_of(p) / 255.0, green_of(p) / 255.0, blue_of(p) / 255.0, a};
    // Zero alpha has no colour to recover, so it reads as black rather than dividing by zero.
    if (mode == matrix_alpha::PREMULTIPLIED)
      for (int i = 0; i < 3; ++i) in[i] = a > 0 ? in[i] / a : 0;
    double out[4];
    for (int c = 0; c < 4; ++c)
      out[c] = clamp01(in[0] * m[size_t(c)] + in[1] * m[size_t(4 + c)] + in[2] * m[size_t(8 + c)] +
                       in[3] * m[size_t(12 + c)] + m[size_t(16 + c)]);
    if (mode == matrix_alpha::PREMULTIPLIED) {
      p = pack(to_byte(out[2] * out[3] * 255), to_byte(out[1] * out[3] * 255), to_byte(out[0] * out[3] * 255),
               to_byte(out[3] * 255));
    } else {
      // Stored values stay valid premultiplied colour.
      const uint8_t oa = to_byte(out[3] * 255);
      p = pack(std::min(oa, to_byte(out[2] * 255)), std::min(oa, to_byte(out[1] * 255)),
               std::min(oa, to_byte(out[0] * 255)), oa);
    }
  }
}

pixel_image gaussian_blur(const pixel_image& in, float sigma, blur_border border) {
  // A zero, negative or NaN sigma returns the input unchanged, without growing it.
  if (!(sigma > 0) || in.empty()) return in;
  const std::vector<double> k = gaussian_kernel(std::min(sigma, max_blur_sigma));
  const int reach = int(k.size() / 2);
  pixel_image out;
  if (border == blur_border::HARD) {
    out = in;
  } else {
    // Room for the full reach on each side: a 10x10 image with sigma 1 becomes 16x16, its origin
    // moved by -3 on both axes.
    out = pixel_image(in.x - reach, in.y - reach, in.width + 2 * reach, in.height + 2 * reach);
    for (int row = 0; row < in.height; ++row)
      std::copy_n(in.px.begin() + ptrdiff_t(row) * in.width, in.width,
                  out.px.begin() + ptrdiff_t(row + reach) * out.width + reach);
  }
  const bool clamp = border == blur_border::HARD;
  blur_pass(out.px.data(), out.height, out.width, out.width, 1, k, clamp);
  // Swapping the steps makes columns the lines, so the same pass runs vertically over the first
  // result.
  blur_pass(out.px.data(), out.width, out.height, 1, out.width, k, clamp);
  return out;
}

pixel_image shadow_of(const pixel_image& in, float sigma, const std::array<float, 4>& rgba) {
  pixel_image s = in;
  const double ca = clamp01(rgba[3]);
  const double cr = clamp01(rgba[0]), cg = clamp01(rgba[1]), cb = clamp01(rgba[2]);
  for (uint32_t& p : s.px) {
    // Only the input's alpha matters. Alpha 128 with colour alpha 0.5 gives k of about 0.25,
    // stored as alpha 64; the straight colour is premultiplied by the same k.
    const double k = alpha_of(p) / 255.0 * ca;
    p = pack(to_byte(cb * 255 * k), to_byte(cg * 255 * k), to_byte(cr * 255 * k), to_byte(k * 255));
  }
  return gaussian_blur(s, sigma, blur_border::SOFT);
}

pixel_image composite_over(const pixel_image& bottom, const pixel_image& top) {
  // Returning early keeps an empty image's position from stretching the union below.
  if (bottom.empty()) return top;
  if (top.empty()) return bottom;
  const int x0 = std::min(bottom.x, top.x), y0 = std::min(bottom.y, top.y);
  const int x1 = std::max(bottom.x + bottom.width, top.x + top.width);
  const int y1 = std::max(bottom.y + bottom.height, top.y + top.height);
  pixel_image out(x0, y0, x1 - x0, y1 - y0);
  for (int gy = y0; gy < y1; ++gy)
    for (int gx = x0; gx < x1; ++gx) {
      // The union can exceed both images, so at is also asked for points outside either one.
      const uint32_t u = bottom.at(gx, gy), p = top.at(gx, gy);
      const double rest = 1 - alpha_of(p) / 255.0;
      out.px[size_t(gy - y0) * size_t(out.width) + size_t(gx - x0)] =
          pack(to_byte(blue_of(p) + blue_of(u) * rest), to_byte(green_of(p) + green_of(u) * rest),
               to_byte(red_of(p) + red_of(u) * rest), to_byte(alpha_of(p) + alpha_of(u) * rest));
    }
  return out;
}

}  // namespace platform::d2d
