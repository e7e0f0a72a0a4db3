#include "engine/tool/tl_scanf.h"

#include <charconv>
#include <type_traits>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_basic.h"

namespace tool {

namespace {

constexpr int max_token = 512;             // characters of a number token
constexpr int default_text_width = 65535;  // %s and %[ without a width

// Space, tab, line feed, vertical tab, form feed and carriage return.
inline bool is_ws(uint32_t c) { return c == ' ' || (c >= 9 && c <= 13); }
inline bool is_dec(uint32_t c) { return c >= '0' && c <= '9'; }
inline int digit_value(uint32_t c) {
  if (c >= '0' && c <= '9') return int(c - '0');
  if (c >= 'a' && c <= 'z') return int(c - 'a' + 10);
  if (c >= 'A' && c <= 'Z') return int(c - 'A' + 10);
  return 99;
}

// The value of an integer token: optional sign, for radix 16 an optional
// "0x", then digits; 32-bit arithmetic that wraps, a "-" negating the
// result (as the C library's conversions do, unsigned ones included).
uint32_t token_integer(const char* p, uint32_t radix) {
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  if (radix == 16 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digit_value(uint8_t(p[2])) < 16) p += 2;
  uint32_t v = 0;
  for (; *p; ++p) {
    const int d = digit_value(uint8_t(*p));
    if (d >= int(radix)) break;
    v = v * radix + uint32_t(d);
  }
  return negative ? 0u - v : v;
}

// The value of a floating token (sign, digits, '.', digits, exponent).
double token_double(const char* p, int n) {
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') {
    ++p;
    --n;
  }
  double v = 0;
  const auto r = std::from_chars(p, p + n, v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Beyond the range of a double: infinity when the number's decimal
    // magnitude is above 0, zero when below.
    int64_t magnitude = 0;
    bool seen_point = false, seen_digit = false;
    int64_t exponent = 0;
    for (int i = 0; i < n; ++i) {
      const char c = p[i];
      if (c == '.') {
        seen_point = true;
      } else if (c == 'e' || c == 'E') {
        const bool neg = p[i + 1] == '-';
        for (int k = i + 1; k < n; ++k)
          if (is_dec(uint8_t(p[k])) && exponent < 100000) exponent = exponent * 10 + (p[k] - '0');
        if (neg) exponent = -exponent;
        break;
      } else if (!seen_digit) {
        if (c != '0') {
          seen_digit = true;
        } else if (seen_point) {
          --magnitude;
        }
      } else if (!seen_point) {
        ++magnitude;
      }
    }
    v = magnitude + exponent > 0 ? __builtin_inf() : 0.0;
  }
  return negative ? -v : v;
}

template <class CT> class scanner {
  using UT = std::make_unsigned_t<CT>;

 public:
  scanner(scanf_input_stream& in, scanf_output_stream& out) : _in(in), _out(out) {}

  int run(const CT* f) {
    if (!f || !*f) return 0;
    for (;;) {
      const uint32_t c = UT(*f);
      if (is_ws(c)) {
        while (is_ws(UT(*f))) ++f;
        int ch;
        do {
          ch = get();
        } while (is_ws(uint32_t(ch)));
        unget(ch);
        continue;
      }
      if (c == 0) break;
      if (c == '%' && f[1] == '%') {
        if (get() != '%') break;
        f += 2;
        continue;
      }
      if (c == '%') {
        if (!conversion(f)) break;
        continue;
      }
      if (uint32_t(get()) != c) break;  // the mismatching character stays consumed
      ++f;
    }
    return _count;
  }

 private:
  int get() {
    const int c = _in.read_char();
    if (c) ++_consumed;
    return c;
  }
  void unget(int c) {
    if (c) {
      _in.push_back(c);
      --_consumed;
    }
  }

  // A token of at most `width` characters, starting with the current
  // character `_ch`. accept() takes the current character and reads the
  // next unless the width is used up; finish() pushes back the first
  // character that does not belong.
  struct token {
    char text[max_token + 1];
    int n = 0;
    int width = max_token;
    bool full = false;
  };
  void accept(token& t) {
    t.text[t.n++] = char(_ch);
    if (t.n >= t.width) {
      t.full = true;
      _ch = 0;
    } else {
      _ch = get();
    }
  }
  void finish(token& t) {
    t.text[t.n] = 0;
    if (!t.full) unget(_ch);
  }
  bool at(const token& t, uint32_t c) const { return !t.full && uint32_t(_ch) == c; }
  bool at_digit(const token& t, uint32_t radix) const {
    return !t.full && _ch > 0 && _ch < 128 && digit_value(uint32_t(_ch)) < int(radix);
  }

  bool float_token(token& t, bool& integral) {
    int digits = 0;
    integral = true;
    if (at(t, '+') || at(t, '-')) accept(t);
    while (at_digit(t, 10)) {
      accept(t);
      ++digits;
    }
    if (at(t, '.')) {
      integral = false;
      accept(t);
      while (at_digit(t, 10)) {
        accept(t);
        ++digits;
      }
    }
    if (digits == 0) {
      finish(t);
      return false;
    }
    if (at(t, 'e') || at(t, 'E')) {
      integral = false;
      accept(t);
      if (at(t, '+') || at(t, '-')) accept(t);
      int exp_digits = 0;
      while (at_digit(t, 10)) {
        accept(t);
        ++exp_digits;
      }
      if (exp_digits == 0) {
        finish(t);
        return false;
      }
    }
    finish(t);
    return true;
  }

  bool integer_token(token& t, uint32_t conv, uint32_t& radix) {
    bool sign = false;
    if (at(t, '+') || at(t, '-')) {
      accept(t);
      sign = true;
    }
    if ((conv == 'x' || conv == 'X') && at(t, '0')) {
      accept(t);
      if (at(t, 'x') || at(t, 'X')) accept(t);
    } else if (conv == 'i') {
      if (at(t, '0')) {
        accept(t);
        if (at(t, 'x') || at(t, 'X')) {
          accept(t);
          radix = 16;
        } else {
          radix = 8;
        }
      } else {
        radix = 10;
      }
    }
    while (at_digit(t, radix)) accept(t);
    finish(t);
    return t.n > (sign ? 1 : 0);
  }

  // The collected characters, followed by a zero that is not counted.
  void deliver_text(array<CT>& chars) {
    const uint32_t n = uint32_t(chars.size());
    chars.push(CT(0));
    if constexpr (std::is_same_v<CT, char>)
      _out.put_str(chars.head(), n);
    else
      _out.put_wstr(chars.head(), n);
  }

  // The characters of a %[ set: a table for codes below 256 and ranges for
  // the others.
  struct scan_set {
    bool table[256] = {};
    array<pair<uint32_t, uint32_t>> wide;
    bool negated = false;
    void add(uint32_t from, uint32_t to) {
      for (uint32_t c = from; c <= to && c < 256; ++c) table[c] = true;
      if (to >= 256) wide.push(pair<uint32_t, uint32_t>(tool::max<uint32_t>(from, 256), to));
    }
    bool has(uint32_t c) const {
      bool in = false;
      if (c < 256) {
        in = table[c];
      } else {
        for (const auto& r : wide)
          if (c >= r.first && c <= r.second) in = true;
      }
      return in != negated;
    }
  };

  // Reads the set after '[' up to its closing ']'; false when the format
  // ends first.
  static bool parse_set(const CT*& f, scan_set& set) {
    if (UT(*f) == '^') {
      set.negated = true;
      ++f;
    }
    if (UT(*f) == ']') {
      set.add(']', ']');
      ++f;
    }
    while (UT(*f) != ']') {
      if (!*f) return false;
      const uint32_t x = UT(*f);
      if (UT(f[1]) == '-') {
        const uint32_t y = UT(f[2]);
        if (y != 0 && y != ']' && y >= x) {
          set.add(x, y);
          f += 3;
        } else {
          set.add(x, x);
          set.add('-', '-');
          f += 2;  // scanning goes on at y
        }
        continue;
      }
      set.add(x, x);
      ++f;
    }
    ++f;
    return true;
  }

  bool conversion(const CT*& f) {
    ++f;  // '%'
    bool suppress = false;
    if (UT(*f) == '*') {
      suppress = true;
      ++f;
    }
    int width = -1;
    if (is_dec(UT(*f))) {
      int64_t w = 0;
      while (is_dec(UT(*f))) {
        if (w < 0x7FFFFFFF) w = w * 10 + (UT(*f) - '0');
        ++f;
      }
      width = int(tool::min<int64_t>(w, 0x7FFFFFFF));
    }
    uint32_t size = 0;
    if (UT(*f) == 'L' || UT(*f) == 'h' || UT(*f) == 'l') size = UT(*f++);
    const uint32_t conv = UT(*f);
    if (!conv) return false;
    ++f;

    enum { k_float, k_number, k_integer, k_string, k_chars, k_set, k_count } kind;
    switch (conv) {
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G': kind = k_float; break;
      case 'N': kind = k_number; break;
      case 'd':
      case 'i':
      case 'u':
      case 'o':
      case 'x':
      case 'X':
      case 'b': kind = k_integer; break;
      case 's': kind = k_string; break;
      case 'c': kind = k_chars; break;
      case '[': kind = k_set; break;
      case 'n': kind = k_count; break;
      default: return false;  // %p and every other letter end the scan
    }
    if (width == 0 && kind != k_count) return false;

    if (kind == k_count) {
      if (!suppress) {
        if (size == 'h')
          _out.put_short_count(int16_t(_consumed));
        else if (size == 'l')
          _out.put_long_count(int32_t(_consumed));
        else
          _out.put_count(int32_t(_consumed));
      }
      return true;
    }
    if (kind == k_chars || kind == k_set) {
      _ch = get();
    } else {
      do {
        _ch = get();
      } while (is_ws(uint32_t(_ch)));
    }
    if (_ch == 0) return false;

    switch (kind) {
      case k_float:
      case k_number: {
        token t;
        t.width = width < 0 || width > max_token ? max_token : width;
        bool integral;
        if (!float_token(t, integral)) return false;
        if (suppress) return true;
        if (kind == k_number && integral) {
          _out.put_count(int32_t(token_integer(t.text, 10)));
        } else {
          const double v = token_double(t.text, t.n);
          if (size == 'l' || size == 'L')
            _out.put_double(v);
          else
            _out.put_float(float(v));
        }
        break;
      }
      case k_integer: {
        token t;
        t.width = width < 0 || width > max_token ? max_token : width;
        uint32_t radix = conv == 'x' || conv == 'X' ? 16 : conv == 'b' ? 2 : conv == 'o' ? 8 : 10;
        if (!integer_token(t, conv, radix)) return false;
        if (suppress) return true;
        const uint32_t v = token_integer(t.text, radix);
        if (size == 'l')
          _out.put_long(int32_t(v));
        else if (size == 'h')
          _out.put_ushort(uint16_t(v));
        else
          _out.put_int(int32_t(v));
        break;
      }
      case k_string: {
        const int w = width < 0 ? default_text_width : width;
        array<CT> chars;
        for (;;) {
          chars.push(CT(_ch));
          if (chars.size() >= w) break;
          _ch = get();
          if (_ch == 0 || is_ws(uint32_t(_ch))) {
            unget(_ch);
            break;
          }
        }
        if (suppress) return true;
        deliver_text(chars);
        break;
      }
      case k_chars: {
        const int w = width < 0 ? 1 : width;
        array<CT> chars;
        chars.push(CT(_ch));
        while (chars.size() < w) {
          _ch = get();
          if (_ch == 0) break;
          chars.push(CT(_ch));
        }
        if (suppress) return true;
        deliver_text(chars);
        break;
      }
      case k_set: {
        scan_set set;
        if (!parse_set(f, set)) return false;
        if (!set.has(uint32_t(_ch))) {
          unget(_ch);
          return false;
        }
        const int w = width < 0 ? default_text_width : width;
        array<CT> chars;
        for (;;) {
          chars.push(CT(_ch));
          if (chars.size() >= w) break;
          _ch = get();
          if (_ch == 0 || !set.has(uint32_t(_ch))) {
            unget(_ch);
            break;
          }
        }
        if (suppress) return true;
        deliver_text(chars);
        break;
      }
      default: return false;
    }
    ++_count;
    return true;
  }

  scanf_input_stream& _in;
  scanf_output_stream& _out;
  int _count = 0;     // values delivered
  int _consumed = 0;  // input characters consumed
  int _ch = 0;        // the current input character
};

}  // namespace

int scanf(scanf_input_stream& in, scanf_output_stream& out, const char16_t* format) {
  return scanner<char16_t>(in, out).run(format);
}

int scanf(scanf_input_stream& in, scanf_output_stream& out, const char* format) {
  return scanner<char>(in, out).run(format);
}

}  // namespace tool
