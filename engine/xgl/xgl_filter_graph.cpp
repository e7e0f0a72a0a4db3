/*
 * Builds 4 x 5 colour matrices, and runs a chain of colour, blur and shadow steps over a layer's
 * pixels in place. The builder turns each filter call into one step pushed on its chain, and
 * apply() then hands the pixels from step to step, so a step reads what the one before it wrote.
 * Blurs choose among three methods by sigma; a shadow is drawn in a buffer of its own and goes
 * through the same blur. reach() foresees how far the result can spread, so its rounding and sigma
 * cap must stay in step with those of the pixel code.
 */
#include "engine/xgl/xgl_filter_graph.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace xgl {

namespace {

color_matrix identity() {
  color_matrix m{};
  // Channel i's own factor sits at i * 5 + i, so these four are the diagonal; the constant column
  // stays 0.
  m[0] = m[6] = m[12] = m[18] = 1;
  return m;
}

// (1 - x) times the identity plus x times the target matrix.
color_matrix blended(const color_matrix& target, float x) {
  const color_matrix id = identity();
  color_matrix m;
  // An x of 0 gives the identity and 1 the target; an x past 1 goes beyond the target, since
  // nothing is clamped here.
  for (int i = 0; i < 20; ++i) m[i] = float(double(id[i]) * (1 - double(x)) + double(target[i]) * x);
  return m;
}

// A row r, g, b of a matrix with the A row left as the identity's.
void set_rgb_row(color_matrix& m, int row, double r, double g, double b, double add = 0) {
  m[row * 5 + 0] = float(r);
  m[row * 5 + 1] = float(g);
  m[row * 5 + 2] = float(b);
  m[row * 5 + 3] = 0;
  m[row * 5 + 4] = float(add);
}

}  // namespace

color_matrix brightness_matrix(float x) {
  color_matrix m = identity();
  m[0] = m[6] = m[12] = x;
  return m;
}

color_matrix contrast_matrix(float x) {
  color_matrix m = identity();
  // This constant keeps middle grey where it is: 0.5 * x + (1 - x) / 2 is 0.5 for any x. With x =
  // 2 it is -0.5, so 0.75 becomes 1 and 0.25 becomes 0.
  const double add = (1 - double(x)) / 2;
  for (int row = 0; row < 3; ++row) {
    m[row * 5 + row] = x;
    m[row * 5 + 4] = float(add);
  }
  return m;
}

color_matrix grayscale_matrix(float x) {
  color_matrix m = identity();
  // The weights add up to 1 and x + rest is 1, so each row sums to 1 and greys keep their value at
  // any amount.
  const double rest = 1 - double(x);
  set_rgb_row(m, 0, 0.299 * x + rest, 0.587 * x, 0.114 * x);
  set_rgb_row(m, 1, 0.299 * x, 0.587 * x + rest, 0.114 * x);
  set_rgb_row(m, 2, 0.299 * x, 0.587 * x, 0.114 * x + rest);
  return m;
}

color_matrix hue_rotate_matrix(float t) {
  color_matrix m = identity();
  const float third = 1.0f / 3.0f;
  // Each row sums to c + 3k = 1, so greys do not move. At 120 degrees c = -0.5 and k = q = 0.5,
  // which makes the first row 0, 0, 1 and the second 1, 0, 0: pure red turns into pure green.
  const double c = std::cos(double(t));
  const double k = (1 - c) * double(third);
  const double q = std::sin(double(t)) * double(std::sqrt(third));
  set_rgb_row(m, 0, c + k, k - q, k + q);
  set_rgb_row(m, 1, k + q, c + k, k - q);
  set_rgb_row(m, 2, k - q, k + q, c + k);
  return m;
}

color_matrix invert_matrix(float x) {
  color_matrix full = identity();
  for (int row = 0; row < 3; ++row) {
    // At full amount a channel c becomes 1 - c. At x = 0.5 the blend has a factor of 0 and a
    // constant of 0.5, so every colour comes out middle grey.
    full[row * 5 + row] = -1;
    full[row * 5 + 4] = 1;
  }
  return blended(full, x);
}

color_matrix opacity_matrix(float a) {
  color_matrix m = identity();
  // Only the alpha row changes: apply_matrix multiplies the colour by the new alpha when it stores
  // the pixel, so the premultiplied channels fade with it.
  m[18] = a;
  return m;
}

color_matrix saturate_matrix(float s) {
  color_matrix m = identity();
  // Every row sums to r + s = 1, which keeps greys. An s of 0 leaves the weighted grey; an s above
  // 1 makes r negative, and results outside 0-1 are clamped when the matrix is applied.
  const double r = 1 - double(s);
  set_rgb_row(m, 0, 0.213 * r + s, 0.715 * r, 0.072 * r);
  set_rgb_row(m, 1, 0.213 * r, 0.715 * r + s, 0.072 * r);
  set_rgb_row(m, 2, 0.213 * r, 0.715 * r, 0.072 * r + s);
  return m;
}

color_matrix sepia_matrix(float x) {
  color_matrix full = identity();
  // The first two rows sum to more than 1 (1.351 and 1.203) and the third to 0.937, so white
  // relies on the clamp in apply_matrix and ends as 1, 1, 0.937.
  set_rgb_row(full, 0, 0.393, 0.769, 0.189);
  set_rgb_row(full, 1, 0.349, 0.686, 0.168);
  set_rgb_row(full, 2, 0.272, 0.534, 0.131);
  return blended(full, x);
}

// --- the pixel steps -----------------------------------------------------------------------------
namespace {

uint8_t to_byte(double v) {
  // Written as a negated test so that a NaN gives 0 too and never reaches lround.
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return uint8_t(std::lround(v));
}

// A NaN fails the first test and becomes 0.
double clamp01(double v) { return v > 0 ? (v < 1 ? v : 1) : 0; }

void apply_matrix(const color_matrix& m, argb* pixels, int w, int h, int stride) {
  for (int y = 0; y < h; ++y) {
    argb* row = pixels + ptrdiff_t(y) * stride;
    for (int x = 0; x < w; ++x) {
      argb& p = row[x];
      const double a = p.a / 255.0;
      // The matrix works on unpremultiplied colour; a transparent pixel
      // has none and is taken as black.
      const double in[4] = {a > 0 ? p.r / 255.0 / a : 0, a > 0 ? p.g / 255.0 / a : 0, a > 0 ? p.b / 255.0 / a : 0, a};
      double out[4];
      // All four rows read the saved input, so no row sees a channel another row has already
      // changed.
      for (int row_i = 0; row_i < 4; ++row_i) {
        const float* f = &m[row_i * 5];
        out[row_i] = clamp01(f[0] * in[0] + f[1] * in[1] + f[2] * in[2] + f[3] * in[3] + f[4]);
      }
      // The colours are scaled by the clamped new alpha, which keeps them premultiplied and none
      // above p.a.
      p.a = to_byte(out[3] * 255);
      p.r = to_byte(out[0] * out[3] * 255);
      p.g = to_byte(out[1] * out[3] * 255);
      p.b = to_byte(out[2] * out[3] * 255);
    }
  }
}

// Small blurs: the sampled Gaussian itself, at most 2 * 12 + 1 taps.
constexpr float direct_sigma = 4;
// Larger ones: three box passes (each line's running sum, a cost per pixel
// that does not grow with the sigma); past this sigma on an image shrunk by
// a power of two, blurred there and stretched back.
constexpr float shrink_sigma = 32;

std::vector<float> gaussian_kernel(float sigma) {
  const int radius = int(std::ceil(3 * double(sigma)));
  std::vector<float> k(static_cast<std::size_t>(2 * radius + 1));
  double total = 0;
  for (int i = -radius; i <= radius; ++i) {
    const double v = std::exp(-double(i) * i / (2 * double(sigma) * sigma));
    k[std::size_t(i + radius)] = float(v);
    total += v;
  }
  // Cutting the tails off at 3 sigma changes the sum, so the weights are divided by it; otherwise
  // a flat area would change its brightness.
  for (float& v : k) v = float(v / total);
  return k;
}

// One direction of the blur: `lines` lines of `length` pixels, pixel i of
// line l at base[l * line_step + i * pixel_step]; samples past an end take
// the end pixel.
void blur_pass(argb* base, int lines, int length, ptrdiff_t line_step, ptrdiff_t pixel_step,
               const std::vector<float>& k) {
  const int radius = int(k.size() / 2);
  // The pass writes over its own input, so each line is copied first and samples are read from the
  // copy.
  std::vector<argb> line(static_cast<std::size_t>(length));
  for (int l = 0; l < lines; ++l) {
    argb* p = base + ptrdiff_t(l) * line_step;
    for (int i = 0; i < length; ++i) line[std::size_t(i)] = p[ptrdiff_t(i) * pixel_step];
    for (int i = 0; i < length; ++i) {
      double r = 0, g = 0, b = 0, a = 0;
      for (int j = -radius; j <= radius; ++j) {
        const argb& s = line[std::size_t(std::clamp(i + j, 0, length - 1))];
        const double f = k[std::size_t(j + radius)];
        r += f * s.r;
        g += f * s.g;
        b += f * s.b;
        a += f * s.a;
      }
      argb& o = p[ptrdiff_t(i) * pixel_step];
      // The alpha has to be stored before the colours, which are capped by it.
      o.a = to_byte(a);
      // Premultiplied colour never exceeds its alpha.
      o.r = std::min(o.a, to_byte(r));
      o.g = std::min(o.a, to_byte(g));
      o.b = std::min(o.a, to_byte(b));
    }
  }
}

// The radii of three boxes whose passes make up a Gaussian of the sigma:
// widths wl and wl + 2 (odd), as many of each as bring the variance nearest.
void box_radii(double sigma, int out[3]) {
  // The width three equal boxes would need; it is rarely an odd whole number, so two odd widths
  // around it are mixed. For sigma 5 it is about 10.05, giving wl = 9, wu = 11, m = 2 and radii 4,
  // 4, 5.
  const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
  int wl = int(std::floor(ideal));
  if (wl % 2 == 0) --wl;
  if (wl < 1) wl = 1;
  const int wu = wl + 2;
  const double m = std::round((12 * sigma * sigma - 3.0 * wl * wl - 12.0 * wl - 9) / (-4.0 * wl - 4));
  for (int i = 0; i < 3; ++i) out[i] = ((i < m) ? wl : wu) / 2;
}

// One box pass of the radius over the lines, as blur_pass lays them out.
void box_pass(argb* base, int lines, int length, ptrdiff_t line_step, ptrdiff_t pixel_step, int radius,
              std::vector<argb>& line) {
  // A radius of 0 is a box one pixel wide, which changes nothing.
  if (radius <= 0 || length <= 0) return;
  line.resize(size_t(length));
  const uint64_t width = uint64_t(2 * radius + 1);
  // Sums times this, shifted down 32, divide by the width.
  const uint64_t inverse = ((uint64_t(1) << 32) + width / 2) / width;
  for (int l = 0; l < lines; ++l) {
    argb* p = base + ptrdiff_t(l) * line_step;
    for (int i = 0; i < length; ++i) line[size_t(i)] = p[ptrdiff_t(i) * pixel_step];
    auto at = [&](int64_t i) -> const argb& { return line[size_t(std::clamp<int64_t>(i, 0, length - 1))]; };
    uint64_t sr = 0, sg = 0, sb = 0, sa = 0;
    // The window of pixel 0, in which the offsets before the line count the first pixel again and
    // again.
    for (int64_t j = -radius; j <= radius; ++j) {
      const argb& q = at(j);
      sr += q.r, sg += q.g, sb += q.b, sa += q.a;
    }
    const uint64_t half = uint64_t(1) << 31;
    for (int i = 0; i < length; ++i) {
      argb& o = p[ptrdiff_t(i) * pixel_step];
      o.a = uint8_t(std::min<uint64_t>(255, (sa * inverse + half) >> 32));
      o.r = uint8_t(std::min<uint64_t>(o.a, (sr * inverse + half) >> 32));
      o.g = uint8_t(std::min<uint64_t>(o.a, (sg * inverse + half) >> 32));
      o.b = uint8_t(std::min<uint64_t>(o.a, (sb * inverse + half) >> 32));
      // Slides the window from pixel i to i + 1: the pixel entering on the right is added, the one
      // leaving on the left taken off. Both come from the copy, as the line itself is already
      // partly overwritten.
      const argb& in = at(int64_t(i) + radius + 1);
      const argb& out = at(int64_t(i) - radius);
      sr += in.r, sg += in.g, sb += in.b, sa += in.a;
      sr -= out.r, sg -= out.g, sb -= out.b, sa -= out.a;
    }
  }
}

void box_blur(double sigma, argb* pixels, int w, int h, ptrdiff_t stride) {
  int radii[3];
  box_radii(sigma, radii);
  std::vector<argb> line;
  for (int r : radii) box_pass(pixels, h, w, stride, 1, r, line);
  // The same pass down the columns: the steps are swapped, so there are w lines of h pixels, each
  // a stride apart.
  for (int r : radii) box_pass(pixels, w, h, 1, stride, r, line);
}

// One box pass over lines of four-channel float pixels, laid out as
// box_pass lays its pixels out (steps counted in pixels).
void box_pass_float(float* base, int lines, int length, ptrdiff_t line_step, ptrdiff_t pixel_step, int radius,
                    std::vector<float>& line) {
  if (radius <= 0 || length <= 0) return;
  // Four floats a pixel, which is why each step counted in pixels is multiplied by 4 below.
  line.resize(size_t(length) * 4);
  const double width = 2.0 * radius + 1;
  for (int l = 0; l < lines; ++l) {
    float* p = base + ptrdiff_t(l) * line_step * 4;
    for (int i = 0; i < length; ++i)
      for (int c = 0; c < 4; ++c) line[size_t(i) * 4 + size_t(c)] = p[ptrdiff_t(i) * pixel_step * 4 + c];
    auto at = [&](int64_t i) { return &line[size_t(std::clamp<int64_t>(i, 0, length - 1)) * 4]; };
    double sum[4] = {0, 0, 0, 0};
    for (int64_t j = -radius; j <= radius; ++j)
      for (int c = 0; c < 4; ++c) sum[c] += at(j)[c];
    for (int i = 0; i < length; ++i) {
      float* o = p + ptrdiff_t(i) * pixel_step * 4;
      const float* in = at(int64_t(i) + radius + 1);
      const float* out = at(int64_t(i) - radius);
      for (int c = 0; c < 4; ++c) {
        // The mean is stored before the sum moves on, so pixel i gets its own window.
        o[c] = float(sum[c] / width);
        sum[c] += in[c] - out[c];
      }
    }
  }
}

// A large blur on the image shrunk by `k` (the mean of each k x k block,
// kept in floats so that no rounding shows when it is stretched), blurred
// there by three box passes, stretched back bilinearly over the pixels.
void shrunk_blur(double sigma, int k, argb* pixels, int w, int h, ptrdiff_t stride) {
  // Rounded up so that a partial block at the right or bottom gets a pixel: a width of 101 with k
  // = 4 gives 26, the last covering one column.
  const int sw = (w + k - 1) / k, sh = (h + k - 1) / k;
  std::vector<float> small(size_t(sw) * size_t(sh) * 4);
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) {
      double sum[4] = {0, 0, 0, 0};
      int n = 0;
      for (int yy = y * k; yy < std::min(h, (y + 1) * k); ++yy)
        for (int xx = x * k; xx < std::min(w, (x + 1) * k); ++xx) {
          const argb& q = pixels[ptrdiff_t(yy) * stride + xx];
          sum[0] += q.r, sum[1] += q.g, sum[2] += q.b, sum[3] += q.a, ++n;
        }
      float* o = &small[(size_t(y) * size_t(sw) + size_t(x)) * 4];
      // Dividing by the pixels really counted keeps partial blocks at the edge from darkening.
      for (int c = 0; c < 4; ++c) o[c] = float(sum[c] / n);
    }
  int radii[3];
  // One small pixel stands for k, so the sigma shrinks by the same factor.
  box_radii(sigma / k, radii);
  std::vector<float> line;
  for (int r : radii) box_pass_float(small.data(), sh, sw, sw, 1, r, line);
  for (int r : radii) box_pass_float(small.data(), sw, sh, 1, sw, r, line);
  for (int y = 0; y < h; ++y) {
    // Maps pixel centres to block centres. With k = 4, row 5 lands at 5.5 / 4 - 0.5 = 0.875,
    // between small rows 0 and 1; row 0 would land at -0.375 and is held at 0.
    const double fy = std::clamp((y + 0.5) / k - 0.5, 0.0, double(sh - 1));
    const int y0 = int(fy), y1 = std::min(y0 + 1, sh - 1);
    const double ty = fy - y0;
    for (int x = 0; x < w; ++x) {
      const double fx = std::clamp((x + 0.5) / k - 0.5, 0.0, double(sw - 1));
      const int x0 = int(fx), x1 = std::min(x0 + 1, sw - 1);
      const double tx = fx - x0;
      const float* p00 = &small[(size_t(y0) * size_t(sw) + size_t(x0)) * 4];
      const float* p01 = &small[(size_t(y0) * size_t(sw) + size_t(x1)) * 4];
      const float* p10 = &small[(size_t(y1) * size_t(sw) + size_t(x0)) * 4];
      const float* p11 = &small[(size_t(y1) * size_t(sw) + size_t(x1)) * 4];
      double v[4];
      for (int c = 0; c < 4; ++c)
        v[c] = (p00[c] * (1 - tx) + p01[c] * tx) * (1 - ty) + (p10[c] * (1 - tx) + p11[c] * tx) * ty;
      argb& o = pixels[ptrdiff_t(y) * stride + x];
      o.a = to_byte(v[3]);
      o.r = std::min(o.a, to_byte(v[0]));
      o.g = std::min(o.a, to_byte(v[1]));
      o.b = std::min(o.a, to_byte(v[2]));
    }
  }
}

void apply_blur(float sigma, argb* pixels, int w, int h, int stride) {
  // A sigma of zero, below zero or NaN leaves the pixels as they are.
  if (!(sigma > 0)) return;
  sigma = std::min(sigma, max_blur_sigma);
  if (sigma <= direct_sigma) {
    const std::vector<float> k = gaussian_kernel(sigma);
    blur_pass(pixels, h, w, stride, 1, k);
    blur_pass(pixels, w, h, 1, stride, k);
    return;
  }
  if (sigma <= shrink_sigma) {
    box_blur(sigma, pixels, w, h, stride);
    return;
  }
  // Shrunk so that the sigma left lies between 16 and 32 pixels.
  int k = 1;
  while (sigma / (2 * k) >= 16) k *= 2;
  // Here sigma is above 32, so k is at least 2: sigma 33 gives k = 2 and 16.5 left, sigma 256
  // gives k = 16 and 16 left.
  shrunk_blur(sigma, k, pixels, w, h, stride);
}

void apply_shadow(const filter_step& s, argb* pixels, int w, int h, int stride) {
  // An offset that is not finite counts as 0, and the clamp comes before the conversion so that a
  // huge one still fits an int.
  const auto whole = [](float v) { return std::isfinite(v) ? int(std::lround(std::clamp(v, -1e6f, 1e6f))) : 0; };
  const int dx = whole(s.dx), dy = whole(s.dy);
  std::vector<argb> shadow(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  const double ca = s.color.a / 255.0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int sx = x - dx, sy = y - dy;
      // Outside the layer the shadow's source is transparent, unlike the blur, which repeats the
      // edge pixel.
      const uint8_t a = sx >= 0 && sy >= 0 && sx < w && sy < h ? pixels[ptrdiff_t(sy) * stride + sx].a : 0;
      const double k = a / 255.0 * ca;
      argb& o = shadow[std::size_t(y) * std::size_t(w) + std::size_t(x)];
      // The shadow colour is not premultiplied, so its channels are scaled by k here. An input
      // alpha of 128 under a colour alpha of 128 gives k of about 0.25 and a stored alpha of 64.
      o.a = to_byte(k * 255);
      o.r = to_byte(s.color.r * k);
      o.g = to_byte(s.color.g * k);
      o.b = to_byte(s.color.b * k);
    }
  // The shadow buffer has no padding between rows, so its stride is w and not the layer's.
  apply_blur(s.sigma, shadow.data(), w, h, w);
  // The input over its shadow.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      argb& p = pixels[ptrdiff_t(y) * stride + x];
      const argb& u = shadow[std::size_t(y) * std::size_t(w) + std::size_t(x)];
      // The share of the shadow that shows through, taken from the input's alpha before p.a is
      // overwritten below.
      const double rest = 1 - p.a / 255.0;
      p.r = to_byte(p.r + u.r * rest);
      p.g = to_byte(p.g + u.g * rest);
      p.b = to_byte(p.b + u.b * rest);
      p.a = to_byte(p.a + u.a * rest);
    }
}

rectf grown(const rectf& r, float by) { return rectf(r.p1.x - by, r.p1.y - by, r.p2.x + by, r.p2.y + by); }

// Whole pixels the blur can spread, under the same cap as apply_blur: sigma 1.5 gives 5, and any
// sigma from 256 up gives 768.
float spread_of(float sigma) { return sigma > 0 ? std::ceil(3 * std::min(sigma, max_blur_sigma)) : 0; }

}  // namespace

rectf filter_paint::reach(const rectf& area) const {
  rectf r = area;
  // Growth adds up in step order. An x range of 0 to 100 through a blur of sigma 2 becomes -6 to
  // 106; a shadow with dx = 10 and sigma 1 then covers 1 to 119, and the union is -6 to 119.
  for (const filter_step& s : steps) {
    if (s.kind == filter_step::BLUR) {
      r = grown(r, spread_of(s.sigma));
    } else if (s.kind == filter_step::DROP_SHADOW) {
      // Rounded as apply_shadow rounds its offset, or the area could miss a row or column of the
      // shadow.
      const float dx = std::isfinite(s.dx) ? std::round(s.dx) : 0, dy = std::isfinite(s.dy) ? std::round(s.dy) : 0;
      const rectf moved = grown(rectf(r.p1.x + dx, r.p1.y + dy, r.p2.x + dx, r.p2.y + dy), spread_of(s.sigma));
      r = rectf(std::min(r.p1.x, moved.p1.x), std::min(r.p1.y, moved.p1.y), std::max(r.p2.x, moved.p2.x),
                std::max(r.p2.y, moved.p2.y));
    }
  }
  return r;
}

double filter_paint::work(double pixels) const {
  double per_pixel = 0;
  // Two colour steps and a blur make 6 a pixel; the sigma plays no part in the estimate.
  for (const filter_step& s : steps) per_pixel += s.kind == filter_step::COLOR_MATRIX ? 1 : 4;
  return per_pixel * pixels;
}

void filter_paint::apply(argb* pixels, int width, int height, int stride) const {
  // No pixels or an empty size does nothing, so the steps can count on at least one pixel when
  // they clamp to the last index.
  if (!pixels || width <= 0 || height <= 0) return;
  for (const filter_step& s : steps) {
    switch (s.kind) {
      case filter_step::COLOR_MATRIX: apply_matrix(s.matrix, pixels, width, height, stride); break;
      case filter_step::BLUR: apply_blur(s.sigma, pixels, width, height, stride); break;
      case filter_step::DROP_SHADOW: apply_shadow(s, pixels, width, height, stride); break;
    }
  }
}

// --- the builder ----------------------------------------------------------------------------------
bool filter_graph_builder::add(const color_matrix& m) {
  filter_step s;
  s.kind = filter_step::COLOR_MATRIX;
  s.matrix = m;
  chain->steps.push(s);
  return true;
}

bool filter_graph_builder::blur(float sigma) {
  filter_step s;
  s.kind = filter_step::BLUR;
  s.sigma = sigma;
  chain->steps.push(s);
  return true;
}

bool filter_graph_builder::drop_shadow(float dx, float dy, float sigma, float spread, argb color) {
  filter_step s;
  s.kind = filter_step::DROP_SHADOW;
  s.dx = dx;
  s.dy = dy;
  s.sigma = sigma;
  s.color = color;
  chain->steps.push(s);
  return true;
}

tool::handle<filter_paint> make_filter_paint(const gool::graphics::filter_fn& description) {
  filter_graph_builder builder;
  // The description is tested first, so an empty one leaves the fresh chain without steps, and the
  // caller still gets a chain object.
  if (description) description(&builder);
  return builder.chain;
}

}  // namespace xgl
