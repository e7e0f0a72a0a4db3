// Colour values and colour models.
//
//   gool::argb     four straight channels, in memory blue, green, red, alpha
//                  (read as a little-endian word: 0xAARRGGBB); what painting,
//                  brushes, bitmaps and the back ends consume.
//   gool::color    the same colour packed into a 32-bit word 0xTTBBGGRR with
//                  the transparency TT = 255 - alpha, so a plain RGB word is
//                  an opaque colour.
//   gool::rgb      three opaque channels, for the HSL and HSV conversions.
//   gool::color_v  the 64-bit colour of style records: bit 63 is the kind,
//                  bits 0-31 the payload, the bits between are zero. Kind 0
//                  holds a gool::color; kind 1 an indirect colour: a
//                  system-colour code (in full, 0xFF000000 + n, or as its low
//                  byte n), with payload 0 the undefined colour, payload 3
//                  the current colour and payload 1 the marker of a null
//                  value with units 0xFFFF.
//
// The colour classes and helpers here are header-only: the utility library
// (which the gool library links) uses them for its colour values. The HSL
// and HSV conversions live in gool_types.cpp.
#pragma once

#include <cstdint>

#include "engine/tool/tl_basic.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_tvalue.h"
#include "engine/tool/tl_value_color.h"

namespace tool {
class value;
}

namespace gool {

// --- packed colours -----------------------------------------------------------------
using color = uint32_t;

inline constexpr color make_color(uint32_t r, uint32_t g, uint32_t b, uint32_t t) {
  return r | g << 8 | b << 16 | t << 24;
}
// Opaque; each channel masked to 8 bits.
inline constexpr color make_rgb(uint32_t r, uint32_t g, uint32_t b) {
  return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16;
}
inline constexpr uint32_t red(color c) { return c & 0xFF; }
inline constexpr uint32_t green(color c) { return (c >> 8) & 0xFF; }
inline constexpr uint32_t blue(color c) { return (c >> 16) & 0xFF; }
inline constexpr uint32_t transparency(color c) { return c >> 24; }

// --- system colours -----------------------------------------------------------------
// The low byte n of the system-colour codes 0xFF000000 + n that have a name
// in the colour syntax.
enum system_color : uint8_t {
  SYS_DESKTOPBACKGROUND = 0x01,
  SYS_ACTIVECAPTION = 0x02,
  SYS_CURRENTCOLOR = 0x03,
  SYS_WINDOW = 0x05,
  SYS_WINDOWTEXT = 0x08,
  SYS_ACTIVECAPTIONTEXT = 0x09,
  SYS_APPWORKSPACE = 0x0C,
  SYS_HIGHLIGHT = 0x0D,
  SYS_HIGHLIGHTTEXT = 0x0E,
  SYS_THREEDFACE = 0x0F,
  SYS_THREEDSHADOW = 0x10,
  SYS_GRAYTEXT = 0x11,
  SYS_THREEDTEXT = 0x12,
  SYS_INACTIVECAPTIONTEXT = 0x13,
  SYS_THREEDHIGHLIGHT = 0x14,
  SYS_THREEDDARKSHADOW = 0x15,
  SYS_THREEDLIGHT = 0x16,
  SYS_INFOTEXT = 0x17,
  SYS_INFOBACKGROUND = 0x18,
  SYS_INACTIVECAPTION = 0x1C,
  SYS_SCROLLBAR = 0x1F,
  SYS_THREEDLIGHTSHADOW = 0x20,
  SYS_INVERT = 0x21,
  SYS_MENUHIGHLIGHT = 0x22,
  SYS_MENUHIGHLIGHTTEXT = 0x23,
  SYS_WINDOWBORDER = 0x24,
  SYS_GRIDCOLOR = 0x25,
  SYS_WINDOW_ACCENT_COLOR = 0x26,
  SYS_WINDOW_ACCENT_TEXT_COLOR = 0x27,
  SYS_WINDOW_SYSTEM_BACKGROUND = 0x28,
  SYS_LAST = 0x30,
};

// A full system-colour code, 0xFF000000 + n (a type of its own, so that a
// code is never taken for a packed colour).
enum class system_color_code : uint32_t {};
inline constexpr system_color_code system_code(uint32_t n) { return system_color_code(0xFF000000u | (n & 0xFF)); }

// True for exactly the codes 0xFF000000 + n with n from 0 to 0x30; a fully
// transparent colour such as 0xFFFFFFFF is no system code.
inline constexpr bool is_system_color(uint32_t v) { return v >= 0xFF000000u && v <= 0xFF000030u; }

namespace detail {
// The system palette of this platform, indexed like the Windows GetSysColor
// indices (COLOR_SCROLLBAR 0 .. COLOR_MENUBAR 30), as colour references
// 0x00BBGGRR: a light scheme. The platform layer may install a resolver of
// its own (system_color_resolver) that answers from the desktop's theme.
enum sys_index : uint8_t {
  COLOR_SCROLLBAR = 0,
  COLOR_BACKGROUND = 1,
  COLOR_ACTIVECAPTION = 2,
  COLOR_INACTIVECAPTION = 3,
  COLOR_MENU = 4,
  COLOR_WINDOW = 5,
  COLOR_WINDOWFRAME = 6,
  COLOR_MENUTEXT = 7,
  COLOR_WINDOWTEXT = 8,
  COLOR_CAPTIONTEXT = 9,
  COLOR_ACTIVEBORDER = 10,
  COLOR_INACTIVEBORDER = 11,
  COLOR_APPWORKSPACE = 12,
  COLOR_HIGHLIGHT = 13,
  COLOR_HIGHLIGHTTEXT = 14,
  COLOR_BTNFACE = 15,
  COLOR_BTNSHADOW = 16,
  COLOR_GRAYTEXT = 17,
  COLOR_BTNTEXT = 18,
  COLOR_INACTIVECAPTIONTEXT = 19,
  COLOR_BTNHIGHLIGHT = 20,
  COLOR_3DDKSHADOW = 21,
  COLOR_3DLIGHT = 22,
  COLOR_INFOTEXT = 23,
  COLOR_INFOBK = 24,
  COLOR_HOTLIGHT = 26,
  COLOR_GRADIENTACTIVECAPTION = 27,
  COLOR_GRADIENTINACTIVECAPTION = 28,
  COLOR_MENUHILIGHT = 29,
  COLOR_MENUBAR = 30,
};
inline constexpr uint32_t sys_palette[31] = {
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000, 0x000000, 0x000000, 0xB4B4B4,
    0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0, 0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969,
    0xE3E3E3, 0x000000, 0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0,
};
inline constexpr uint32_t sys_color_ref(sys_index i) { return sys_palette[i]; }
}  // namespace detail

// Each of red, green and blue as (a + b) >> 1; opaque.
inline constexpr uint32_t average_colorref(uint32_t a, uint32_t b) {
  return make_rgb((red(a) + red(b)) >> 1, (green(a) + green(b)) >> 1, (blue(a) + blue(b)) >> 1);
}

// The colour reference (0x00BBGGRR) of a mapped system-colour code; every
// other value, the unmapped codes among them, comes back unchanged.
inline constexpr uint32_t system_colorref(uint32_t code) {
  using namespace detail;
  if (!is_system_color(code)) return code;
  switch (code & 0xFF) {
    case SYS_DESKTOPBACKGROUND: return sys_color_ref(COLOR_BACKGROUND);
    case SYS_ACTIVECAPTION: return sys_color_ref(COLOR_ACTIVECAPTION);
    case SYS_WINDOW: return sys_color_ref(COLOR_WINDOW);
    case SYS_WINDOWTEXT: return sys_color_ref(COLOR_WINDOWTEXT);
    case SYS_ACTIVECAPTIONTEXT: return sys_color_ref(COLOR_CAPTIONTEXT);
    case SYS_APPWORKSPACE: return sys_color_ref(COLOR_APPWORKSPACE);
    case SYS_HIGHLIGHT: return sys_color_ref(COLOR_HIGHLIGHT);
    case SYS_HIGHLIGHTTEXT: return sys_color_ref(COLOR_HIGHLIGHTTEXT);
    case SYS_THREEDFACE: return sys_color_ref(COLOR_BTNFACE);
    case SYS_THREEDSHADOW: return sys_color_ref(COLOR_BTNSHADOW);
    case SYS_GRAYTEXT: return sys_color_ref(COLOR_GRAYTEXT);
    case SYS_THREEDTEXT: return sys_color_ref(COLOR_BTNTEXT);
    case SYS_INACTIVECAPTIONTEXT: return sys_color_ref(COLOR_INACTIVECAPTIONTEXT);
    case SYS_THREEDHIGHLIGHT: return sys_color_ref(COLOR_BTNHIGHLIGHT);
    case SYS_THREEDDARKSHADOW: return sys_color_ref(COLOR_3DDKSHADOW);
    case SYS_THREEDLIGHT: return sys_color_ref(COLOR_3DLIGHT);
    case SYS_INFOTEXT: return sys_color_ref(COLOR_INFOTEXT);
    case SYS_INFOBACKGROUND: return sys_color_ref(COLOR_INFOBK);
    case SYS_INACTIVECAPTION: return sys_color_ref(COLOR_GRADIENTINACTIVECAPTION);
    case SYS_SCROLLBAR: return average_colorref(sys_color_ref(COLOR_BTNHIGHLIGHT), sys_color_ref(COLOR_BTNFACE));
    case SYS_THREEDLIGHTSHADOW: return average_colorref(sys_color_ref(COLOR_3DLIGHT), sys_color_ref(COLOR_BTNFACE));
    case SYS_MENUHIGHLIGHT: return sys_color_ref(COLOR_BTNFACE);
    case SYS_MENUHIGHLIGHTTEXT: return sys_color_ref(COLOR_BTNTEXT);
    case SYS_WINDOWBORDER: return sys_color_ref(COLOR_WINDOWFRAME);
    case SYS_GRIDCOLOR: return sys_color_ref(COLOR_BTNSHADOW);
    case SYS_WINDOW_ACCENT_COLOR: return sys_color_ref(COLOR_HIGHLIGHT);
    case SYS_WINDOW_ACCENT_TEXT_COLOR: return sys_color_ref(COLOR_HIGHLIGHTTEXT);
    default: return code;
  }
}

// --- argb ----------------------------------------------------------------------------
struct hsv;

struct argb {
  uint8_t b, g, r, a;

  // Opaque black.
  constexpr argb() : b(0), g(0), r(0), a(255) {}
  constexpr argb(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) : b(blue), g(green), r(red), a(alpha) {}
  // From a packed colour 0xTTBBGGRR.
  constexpr explicit argb(color c)
      : b(uint8_t(c >> 16)), g(uint8_t(c >> 8)), r(uint8_t(c)), a(uint8_t(255 - (c >> 24))) {}
  // Resolves a system-colour code (see system_color_resolver).
  inline explicit argb(system_color_code code);

  // All four channels 0.
  static constexpr argb transparent() { return argb(0, 0, 0, 0); }
  // Red, green and blue 175 with alpha 0: a marker, never drawn, meaning
  // "keep what is there" (no initial fill; a reset that clears the canvas).
  static constexpr argb gray() { return argb(175, 175, 175, 0); }

  constexpr color to_color() const { return color(r) | color(g) << 8 | color(b) << 16 | color(255 - a) << 24; }
  // (r + 2g + b) >> 2, in 0..255.
  constexpr uint32_t brightness() const { return (uint32_t(r) + 2u * g + b) >> 2; }
  // Channels multiplied by alpha / 255 (integer division); opaque colours
  // come back unchanged.
  constexpr argb premultiplied() const {
    if (a == 255) return *this;
    return argb(uint8_t(r * a / 255), uint8_t(g * a / 255), uint8_t(b * a / 255), a);
  }
  // Hue (degrees), saturation and value of red, green and blue / 255 (the
  // alpha plays no part): a spread below 1e-5 gives hue and saturation 0;
  // otherwise s = spread / value and the hue in [0, 360) (gool_types.cpp).
  hsv to_hsv() const;
  // (77 r + 151 g + 28 b) >> 8, in 0..255.
  constexpr uint32_t luminance() const { return (77u * r + 151u * g + 28u * b) >> 8; }

  // Back from premultiplied: alpha 255 unchanged, alpha 0 all zero,
  // otherwise each colour channel v * 255 / alpha rounded up, at most 255.
  // Rounding up makes it the exact inverse of premultiplied() on what that
  // produces, so a picture saved and read again keeps its pixels.
  constexpr argb demultiplied() const {
    if (a == 255) return *this;
    if (a == 0) return argb(0, 0, 0, 0);
    auto up = [this](uint32_t v) { return uint8_t(tool::min<uint32_t>(255, (v * 255 + a - 1) / a)); };
    return argb(up(r), up(g), up(b), a);
  }

  // Back from premultiplied as uploads of pixels to GL take it: alpha 255
  // unchanged, alpha 0 all zero, otherwise each colour channel
  // v * 256 / alpha (integer division), at most 255. Not the inverse of
  // premultiplied(): a channel equal to alpha comes back as 255.
  constexpr argb unpremultiplied() const {
    if (a == 255) return *this;
    if (a == 0) return argb(0, 0, 0, 0);
    auto up = [this](uint32_t v) { return uint8_t(tool::min<uint32_t>(255, v * 256 / a)); };
    return argb(up(r), up(g), up(b), a);
  }

  constexpr bool operator==(const argb& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  constexpr bool operator!=(const argb& o) const { return !(*this == o); }
};
static_assert(sizeof(argb) == 4);

// The colour a moved towards b by t (0 gives a, 1 gives b; t is not limited),
// each channel a + (b - a) * t in double precision, truncated (and kept in
// 0..255). With equal alphas only red, green and blue move; with equal
// red, green and blue only alpha; otherwise both colours are premultiplied,
// all four channels move, and the result is un-premultiplied.
argb morph(argb a, argb b, double t);

// The process-wide resolver of system-colour codes. It starts as
// default_system_color; the platform layer may replace it once at start-up,
// before any window exists, and it is only read afterwards.
using system_color_resolver_t = argb (*)(uint32_t code);

// The colour of system_colorref (code), read as a packed colour: unmapped
// codes have the top byte 0xFF and so come out fully transparent.
inline argb default_system_color(uint32_t code) { return argb(color(system_colorref(code))); }

inline system_color_resolver_t system_color_resolver = &default_system_color;

inline argb::argb(system_color_code code) : b(0), g(0), r(0), a(255) {
  const uint32_t c = uint32_t(code);
  if (c == 0xFF000000u + SYS_WINDOW_ACCENT_TEXT_COLOR) {
    // Text on the accent colour: black on a light accent, white on a dark one.
    const argb accent = system_color_resolver(0xFF000000u + SYS_WINDOW_ACCENT_COLOR);
    *this = accent.brightness() >= 128 ? argb(0, 0, 0, 255) : argb(255, 255, 255, 255);
  } else if (c == 0xFF000000u + SYS_WINDOW_SYSTEM_BACKGROUND) {
    *this = argb(40, 40, 40, 0);
  } else {
    *this = system_color_resolver(c);
  }
}

// --- color_v -------------------------------------------------------------------------
class color_v {
 public:
  static constexpr uint64_t kind_bit = uint64_t(1) << 63;

  // The undefined colour.
  constexpr color_v() : _w(kind_bit) {}
  // Kind 1 with the int as payload (a full system-colour code); 0 gives the
  // undefined colour.
  constexpr color_v(int code) : _w(kind_bit | uint32_t(code)) {}
  // Kind 0: a packed colour.
  constexpr color_v(color c) : _w(c) {}
  constexpr color_v(argb c) : _w(c.to_color()) {}
  // Kind 1 with a system-colour byte as payload.
  constexpr color_v(system_color n) : _w(kind_bit | uint8_t(n)) {}
  // Copying copies the word (the type stays trivially copyable).
  constexpr color_v(const color_v& o) = default;
  constexpr color_v& operator=(const color_v& o) = default;
  // From a value (gool_color_text.cpp): see from_value; the current colour
  // is reported, since it must be replaced before a value becomes a colour.
  explicit color_v(const tool::value& v);
  // The colour of a raw 64-bit word (as stored in values and style records).
  static constexpr color_v from_word(uint64_t w) {
    color_v c;
    c._w = w;
    return c;
  }

  constexpr uint64_t word() const { return _w; }
  constexpr void clear() { _w = kind_bit; }
  constexpr void set(uint32_t kind, uint32_t payload) { _w = uint64_t(payload) | uint64_t(kind & 1) << 63; }
  constexpr uint32_t kind() const { return uint32_t(_w >> 63); }
  constexpr uint32_t payload() const { return uint32_t(_w); }

  constexpr bool is_undefined() const { return kind() == 1 && payload() == 0; }
  constexpr bool is_defined() const { return !is_undefined(); }
  constexpr bool is_current() const { return kind() == 1 && payload() == SYS_CURRENTCOLOR; }
  // The undefined colour and kind-0 colours with alpha 0; no other indirect
  // colour.
  constexpr bool is_transparent() const {
    if (is_undefined()) return true;
    if (kind() == 1) return false;
    return payload() >= 0xFF000000u;
  }

  // Sets the colour from a value and answers whether the value was one: an
  // undefined value gives the undefined colour, a null with units 0xFFFF the
  // kind-1 marker 1, a colour value its word; anything else the undefined
  // colour and false (gool_color_text.cpp).
  bool from_value(const tool::value& v);

  // Kind 0: the packed colour. Undefined: white with alpha 0. Other kind-1
  // colours: the system colour of payload | 0xFF000000.
  argb to_argb() const {
    if (kind() == 0) return argb(color(payload()));
    if (payload() == 0) return argb(255, 255, 255, 0);
    return argb(system_color_code(payload() | 0xFF000000u));
  }

 private:
  uint64_t _w;
};
static_assert(sizeof(color_v) == 8);
// Values carry the same word and read its layout themselves.
static_assert(color_v::kind_bit == tool::color_kind_bit && color_v().word() == tool::undefined_color_word);

// --- colour models (gool_types.cpp) --------------------------------------------------------
struct hsl;
struct hsv;

// An opaque three-channel colour.
struct rgb {
  uint8_t b, g, r;

  rgb() : b(0), g(0), r(0) {}
  // Each channel clamped into 0..255.
  rgb(int red, int green, int blue)
      : b(uint8_t(tool::limit(blue, 0, 255))),
        g(uint8_t(tool::limit(green, 0, 255))),
        r(uint8_t(tool::limit(red, 0, 255))) {}
  explicit rgb(argb c) : b(c.b), g(c.g), r(c.r) {}
  explicit rgb(const color_v& c) : rgb(c.to_argb()) {}
  explicit rgb(const hsl& c);
  explicit rgb(const hsv& c);

  color to_color() const { return make_rgb(r, g, b); }
};

// Hue in degrees [0, 360), saturation and lightness in [0, 1].
struct hsl {
  float h, s, l;
  hsl(float hue, float saturation, float lightness) : h(hue), s(saturation), l(lightness) {}
  explicit hsl(const rgb& c);
  explicit hsl(argb c) : hsl(rgb(c)) {}
};

// Hue in degrees, saturation and value in [0, 1].
struct hsv {
  float h, s, v;
  // Hue limited to [0, 359.99], saturation and value to [0, 1].
  hsv(float hue, float saturation, float value);
  // From 8-bit channels (each masked to 8 bits), as argb::to_hsv.
  hsv(int red, int green, int blue);
  explicit hsv(const rgb& c) : hsv(int(c.r), int(c.g), int(c.b)) {}
  // From red, green and blue as floats, not limited: the largest is the
  // value; a spread below 0.00001 gives hue and saturation 0; a spread with
  // no positive largest (only negative input has one) saturation 0 and hue
  // NaN.
  static hsv from_floats(float red, float green, float blue);
  // The colour as floats, [0, 1] for a hue in [0, 360) and saturation and
  // value in [0, 1]; fields set out of range are not limited.
  void to_rgb(float& red, float& green, float& blue) const;

 private:
  hsv() : h(0), s(0), v(0) {}
  void from_rgb(float red, float green, float blue);
};

// A colour of a gradient and its position (undefined: +infinity).
struct color_stop {
  argb color;
  tool::float_v position;
};

// --- colour functions ---------------------------------------------------------------------
// The names of the colour functions of style values: the utility library's
// list, which its values use to recognise a colour not evaluated yet.
using tool::color_function_names;

}  // namespace gool
