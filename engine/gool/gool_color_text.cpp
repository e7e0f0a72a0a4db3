// Colour text: parsing, the colour-name table with its perfect hash, and
// printing; the bridge between colours and values.
#include "engine/gool/gool_color_text.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "engine/tool/tl_value.h"

namespace gool {

namespace {

struct color_name_row {
  const char* name;
  uint32_t length;
  uint32_t value;  // a packed colour 0x00BBGGRR, or a system-colour code
};

// asso_values, rows and slots: the table and its hash (see
// gen_color_names.py).
#include "engine/gool/gool_color_names.inc"

constexpr uint32_t min_name_length = 3;
constexpr uint32_t max_name_length = 24;
constexpr uint32_t slot_count = sizeof(slots) / sizeof(slots[0]);

// The row of a name, or null: one hash and one comparison.
const color_name_row* find_row(tool::slice<char> name) {
  const uint32_t len = name.length;
  if (len < min_name_length || len > max_name_length) return nullptr;
  const unsigned char* s = reinterpret_cast<const unsigned char*>(name.start);
  uint32_t key = len + asso_values[s[2] + 1] + asso_values[s[len - 1]];
  if (len >= 4) key += asso_values[s[3]];
  if (len >= 7) key += asso_values[s[6]];
  if (key >= slot_count) return nullptr;
  const int row = slots[key];
  if (row < 0) return nullptr;
  const color_name_row& r = rows[row];
  if (r.length != len || std::memcmp(r.name, name.start, len) != 0) return nullptr;
  return &r;
}

inline bool is_space_char(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the "#" forms: `count` conversions of `width` hexadecimal digits,
// each skipping leading white space as a scanf conversion does and taking up
// to `width` digits. The first conversion without a digit stops the reading;
// the channels not read keep their start values.
uint32_t scan_hex(tool::slice<char> s, uint32_t count, uint32_t width, int out[4]) {
  uint32_t read = 0;
  for (; read < count; ++read) {
    while (s.length && is_space_char(s.start[0])) s.pop_front();
    int v = 0;
    uint32_t digits = 0;
    while (digits < width && s.length && hex_value(s.start[0]) >= 0) {
      v = v * 16 + hex_value(s.pop_front());
      ++digits;
    }
    if (!digits) break;
    out[read] = v;
  }
  return read;
}

// A decimal integer after optional white space, without a sign; no digit
// reads as 0. `percent` tells whether a "%" follows the digits. The value
// saturates far above any channel value instead of overflowing.
int read_int(tool::slice<char> piece, bool& percent) {
  while (piece.length && is_space_char(piece.start[0])) piece.pop_front();
  int64_t v = 0;
  while (piece.length && piece.start[0] >= '0' && piece.start[0] <= '9')
    v = tool::min<int64_t>(v * 10 + (piece.pop_front() - '0'), 1000000000);
  percent = piece.length && piece.start[0] == '%';
  return int(v);
}

// A decimal number after optional white space: sign, digits, fraction,
// exponent; no number reads as `def`. `percent` as above.
double read_number(tool::slice<char> piece, double def, bool& percent) {
  while (piece.length && is_space_char(piece.start[0])) piece.pop_front();
  tool::slice<char> t = piece;
  bool negative = false;
  if (t.length && (t.start[0] == '-' || t.start[0] == '+')) negative = t.pop_front() == '-';
  const char* begin = t.start;
  uint32_t digits = 0;
  while (t.length && t.start[0] >= '0' && t.start[0] <= '9') t.pop_front(), ++digits;
  if (t.length && t.start[0] == '.') {
    t.pop_front();
    while (t.length && t.start[0] >= '0' && t.start[0] <= '9') t.pop_front(), ++digits;
  }
  if (!digits) {
    percent = false;
    return def;
  }
  if (t.length && (t.start[0] == 'e' || t.start[0] == 'E')) {
    tool::slice<char> e = t;
    e.pop_front();
    if (e.length && (e.start[0] == '-' || e.start[0] == '+')) e.pop_front();
    if (e.length && e.start[0] >= '0' && e.start[0] <= '9') {
      while (e.length && e.start[0] >= '0' && e.start[0] <= '9') e.pop_front();
      t = e;
    }
  }
  double v = 0;
  const auto r = std::from_chars(begin, t.start, v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Overflow or underflow: tell them apart by the exponent's sign.
    const char* e = begin;
    while (e < t.start && *e != 'e' && *e != 'E') ++e;
    v = (e + 1 < t.start && e[1] == '-') ? 0.0 : std::numeric_limits<double>::infinity();
  } else if (r.ec != std::errc()) {
    v = 0;
  }
  percent = t.length && t.start[0] == '%';
  return negative ? -v : v;
}

// A channel value clamped into 0..255 (trunc for numbers).
int clamp_channel(double v) {
  if (!(v > 0)) return 0;
  if (v >= 255) return 255;
  return int(v);
}

// The pieces between the commas of a function's argument list.
uint32_t split_pieces(tool::slice<char> args, tool::slice<char> out[], uint32_t max) {
  uint32_t n = 0;
  while (true) {
    const int comma = args.index_of(',');
    if (n < max) out[n] = comma < 0 ? args : tool::slice<char>(args.start, uint32_t(comma));
    ++n;
    if (comma < 0) break;
    args = args(uint32_t(comma) + 1);
  }
  return n;
}

// The text between "name(" and the final ")".
tool::slice<char> arguments(tool::slice<char> text, uint32_t prefix) {
  return tool::slice<char>(text.start + prefix, text.length - prefix - 1);
}

// r, g or b of rgb(...) and rgba(...): an integer, or a percentage of 255.
int rgb_channel(tool::slice<char> piece) {
  bool percent;
  const int64_t v = read_int(piece, percent);
  return clamp_channel(double(percent ? v * 255 / 100 : v));
}

color_v hsl_color(tool::slice<char> text, bool is_hsv) {
  tool::slice<char> p[3];
  if (split_pieces(arguments(text, 4), p, 3) < 3) return color_v();
  bool percent;
  const float hue = float(tool::limit(read_int(p[0], percent), 0, 360));
  const float a = float(tool::limit(read_int(p[1], percent), 0, 100)) / 100.0f;
  const float b = float(tool::limit(read_int(p[2], percent), 0, 100)) / 100.0f;
  if (is_hsv) {
    const rgb c(hsv(hue, a, b));
    return color_v(make_rgb(c.r, c.g, c.b));
  }
  const rgb c(hsl(tool::min(hue, 359.99f), a, b));
  return color_v(make_rgb(c.r, c.g, c.b));
}

}  // namespace

bool color_by_name(tool::slice<char> name, color_v& out) {
  const color_name_row* r = find_row(name);
  if (!r) return false;
  if (is_system_color(r->value))
    out.set(1, r->value & 0xFF);
  else
    out.set(0, r->value);
  return true;
}

color_v parse_color(tool::slice<char> text) {
  if (!text.length) return color_v();

  if (text.start[0] == '#') {
    const tool::slice<char> digits = text(1u);
    int ch[4] = {0, 0, 0, 255};
    switch (digits.length) {
      case 3:
      case 4: {
        // One digit per channel, doubled ("f" is 0xFF).
        const uint32_t n = scan_hex(digits, digits.length, 1, ch);
        for (uint32_t i = 0; i < n; ++i) ch[i] |= ch[i] << 4;
        break;
      }
      case 6:
      case 8: scan_hex(digits, digits.length / 2, 2, ch); break;
      default: return color_v();
    }
    color_v c;
    c.set(0, uint32_t(255 - ch[3]) << 24 | uint32_t(ch[2]) << 16 | uint32_t(ch[1]) << 8 | uint32_t(ch[0]));
    return c;
  }

  if (text.match("rgba(*,*,*,*)")) {
    tool::slice<char> p[4];
    if (split_pieces(arguments(text, 5), p, 4) < 4) return color_v();
    bool percent;
    const double f = read_number(p[3], 1.0, percent);
    const int alpha = clamp_channel(percent ? f * 255 / 100 : 255 * f);
    return color_v(
        argb(uint8_t(rgb_channel(p[0])), uint8_t(rgb_channel(p[1])), uint8_t(rgb_channel(p[2])), uint8_t(alpha)));
  }
  if (text.match("rgb(*,*,*)")) {
    tool::slice<char> p[3];
    if (split_pieces(arguments(text, 4), p, 3) < 3) return color_v();
    return color_v(argb(uint8_t(rgb_channel(p[0])), uint8_t(rgb_channel(p[1])), uint8_t(rgb_channel(p[2])), 255));
  }
  if (text.match("hsl(*,*,*)")) return hsl_color(text, false);
  if (text.match("hsv(*,*,*)")) return hsl_color(text, true);

  color_v c;
  color_by_name(text, c);
  return c;
}

tool::ustring color_to_string(color_v c) {
  if (c.is_undefined()) return tool::ustring();
  if (c.is_transparent()) return tool::ustring(u"transparent");
  const uint32_t p = c.payload();
  if (c.kind() == 1) {
    // An indirect colour prints as its name when it has one, so that the
    // text reads back as the same colour.
    const uint32_t code = 0xFF000000u | p;
    if (is_system_color(code) && (p <= 0xFF || p >= 0xFF000000u)) {
      for (const color_name_row& r : rows)
        if (r.value == (0xFF000000u | (p & 0xFF))) return tool::ustring(tool::slice<char>(r.name, r.length));
    }
  }
  const int alpha = 255 - int(transparency(p));
  if (alpha == 255) return tool::ustring::format(u"rgb(%d,%d,%d)", int(red(p)), int(green(p)), int(blue(p)));
  return tool::ustring::format(u"rgba(%d,%d,%d,%d%%)", int(red(p)), int(green(p)), int(blue(p)), alpha * 100 / 255);
}

// --- values -------------------------------------------------------------------------------
bool color_v::from_value(const tool::value& v) {
  switch (v.type()) {
    case tool::value::t_undefined: clear(); return true;
    case tool::value::t_null:
      if (v.units() == 0xFFFF) {
        set(1, 1);
        return true;
      }
      break;
    case tool::value::t_color: _w = v.get_color(); return true;
    default: break;
  }
  clear();
  return false;
}

color_v::color_v(const tool::value& v) : _w(kind_bit) {
  from_value(v);
  TOOL_ASSERT(!is_current());
}

tool::ustring print_color_value(const tool::value& v) { return color_to_string(color_v(v)); }

}  // namespace gool
