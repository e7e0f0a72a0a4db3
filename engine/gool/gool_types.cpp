// The HSL and HSV colour models and their conversions to and from RGB.
//
// The two models quantise differently: HSL rounds on a scale of 256 and
// clamps, HSV truncates on a scale of 255.
#include "engine/gool/gool_types.h"

#include <cmath>
#include <limits>

namespace gool {

// RGB to HSL, on the byte values as floats. Ties for the largest channel go
// to red, then green. The lightness is first taken as a whole byte value.
hsl::hsl(const rgb& c) : h(0), s(0), l(0) {
  const float r = c.r, g = c.g, b = c.b;
  float mx = r;
  int source = 0;
  if (g > mx) {
    mx = g;
    source = 1;
  }
  if (b > mx) {
    mx = b;
    source = 2;
  }
  const float mn = tool::min(r, tool::min(g, b));
  const int lightness = int((mx + mn) / 2);
  l = float(lightness) / 255.0f;
  if (mx == mn) return;
  const float d = mx - mn;
  s = lightness < 128 ? d / (mx + mn) : d / (512 - mx - mn);
  float hue;
  if (source == 0)
    hue = (g - b) / d;
  else if (source == 1)
    hue = 2 + (b - r) / d;
  else
    hue = 4 + (r - g) / d;
  hue *= 60;
  if (hue < 0) hue += 360;
  h = hue;
}

namespace {
// round(x * 256), halves away from zero, clamped into 0..255.
int hsl_channel(double x) {
  const double y = std::round(x * 256.0);
  if (!(y > 0)) return 0;
  if (y > 255) return 255;
  return int(y);
}
// trunc(x * 255); the rgb constructor clamps.
int hsv_channel(float x) {
  const float y = x * 255.0f;
  if (!(y > 0)) return 0;
  if (y > 255) return 255;
  return int(y);
}
}  // namespace

// HSL to RGB in double precision. The hue must lie in [0, 360); any other
// hue (360 among them) gives black after the report.
rgb::rgb(const hsl& c) : b(0), g(0), r(0) {
  const double h = double(c.h) / 360.0;
  if (!TOOL_ASSERT(h >= 0 && h < 1)) return;
  const double s = c.s, l = c.l;
  const double v = l <= 0.5 ? l * (1 + s) : l + s - l * s;
  if (!(v > 0)) return;
  const double m = 2 * l - v;
  const double sv = (v - m) / v;
  const double h6 = h * 6;
  const int sextant = int(h6);
  const double fract = h6 - sextant;
  const double vsf = v * sv * fract;
  const double mid1 = m + vsf, mid2 = v - vsf;
  double rr, gg, bb;
  switch (sextant) {
    case 0:
      rr = v;
      gg = mid1;
      bb = m;
      break;
    case 1:
      rr = mid2;
      gg = v;
      bb = m;
      break;
    case 2:
      rr = m;
      gg = v;
      bb = mid1;
      break;
    case 3:
      rr = m;
      gg = mid2;
      bb = v;
      break;
    case 4:
      rr = mid1;
      gg = m;
      bb = v;
      break;
    case 5:
      rr = v;
      gg = m;
      bb = mid2;
      break;
    default: return;
  }
  r = uint8_t(hsl_channel(rr));
  g = uint8_t(hsl_channel(gg));
  b = uint8_t(hsl_channel(bb));
}

hsv::hsv(float hue, float saturation, float value)
    : h(tool::limit(hue, 0.0f, 359.99f)), s(tool::limit(saturation, 0.0f, 1.0f)), v(tool::limit(value, 0.0f, 1.0f)) {}

hsv argb::to_hsv() const { return hsv::from_floats(float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f); }

hsv::hsv(int red, int green, int blue) : hsv(argb(uint8_t(red), uint8_t(green), uint8_t(blue), 255).to_hsv()) {}

void hsv::from_rgb(float red, float green, float blue) {
  v = tool::max(red, tool::max(green, blue));
  const float d = v - tool::min(red, tool::min(green, blue));
  if (double(d) < 0.00001) {
    s = 0;
    h = 0;
    return;
  }
  if (!(v > 0)) {
    s = 0;
    h = std::numeric_limits<float>::quiet_NaN();
    return;
  }
  s = d / v;
  float hue;
  if (red >= v)
    hue = (green - blue) / d;
  else if (green >= v)
    hue = 2 + (blue - red) / d;
  else
    hue = 4 + (red - green) / d;
  hue *= 60;
  if (hue < 0) hue += 360;
  h = hue;
}

hsv hsv::from_floats(float red, float green, float blue) {
  hsv c;
  c.from_rgb(red, green, blue);
  return c;
}

void hsv::to_rgb(float& red, float& green, float& blue) const {
  if (s <= 0) {
    red = green = blue = v;
    return;
  }
  const float hh = (h >= 360 ? 0.0f : h) / 60;
  // The sextant is taken as a float, so a hue outside [0, 360) (set on the
  // fields directly) cannot make an out-of-range integer conversion.
  const float fi = std::trunc(hh);
  const float f = hh - fi;
  const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  const int i = (fi >= 0 && fi < 6) ? int(fi) : -1;
  switch (i) {
    case 0:
      red = v;
      green = t;
      blue = p;
      break;
    case 1:
      red = q;
      green = v;
      blue = p;
      break;
    case 2:
      red = p;
      green = v;
      blue = t;
      break;
    case 3:
      red = p;
      green = q;
      blue = v;
      break;
    case 4:
      red = t;
      green = p;
      blue = v;
      break;
    default:
      red = v;
      green = p;
      blue = q;
      break;
  }
}

argb morph(argb a, argb b, double t) {
  auto mix = [t](uint8_t x, uint8_t y) {
    const double v = double(x) + (double(y) - double(x)) * t;
    // Outside [0, 1] the channel would leave the byte: keep it in range.
    if (!(v > 0)) return uint8_t(0);
    return v >= 255 ? uint8_t(255) : uint8_t(v);
  };
  if (a.a == b.a) return argb(mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), a.a);
  if (a.r == b.r && a.g == b.g && a.b == b.b) return argb(a.r, a.g, a.b, mix(a.a, b.a));
  const argb pa = a.premultiplied(), pb = b.premultiplied();
  return argb(mix(pa.r, pb.r), mix(pa.g, pb.g), mix(pa.b, pb.b), mix(pa.a, pb.a)).demultiplied();
}

rgb::rgb(const hsv& c) : b(0), g(0), r(0) {
  float fr, fg, fb;
  c.to_rgb(fr, fg, fb);
  *this = rgb(hsv_channel(fr), hsv_channel(fg), hsv_channel(fb));
}

}  // namespace gool
