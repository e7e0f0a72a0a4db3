#include "engine/tool/tl_slice.h"

#include <charconv>
#include <limits>

namespace tool {

// The integer reading shared by parse_int (32-bit) and parse_int64 (64-bit):
// the accumulator wraps in U, and the result is U's bit pattern.
template <class U> bool parse_integer(slice<char16_t>& s, U& out, unsigned radix, bool* overflow) {
  if (!s.length) return false;
  const char16_t* p = s.start;
  const char16_t* const e = s.start + s.length;
  bool negative = false;
  // The sign comes before any white space.
  if (*p == u'-') {
    negative = true;
    ++p;
  } else if (*p == u'+') {
    ++p;
  }
  while (p < e && is_space(*p)) ++p;

  uint32_t digits = 0;
  if (radix) {
    if (radix == 16 && e - p >= 2 && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X')) p += 2;
  } else if (p < e && *p == u'0') {
    ++p;
    ++digits;
    if (p + 1 < e && (*p == u'x' || *p == u'X') && is_xdigit(p[1])) {
      ++p;
      radix = 16;
    } else {
      radix = 8;
    }
  } else {
    radix = 10;
  }

  U v = 0;
  bool wrapped = false;
  // Whether v * r + d leaves U's range.
  auto exceeds = [](U v, unsigned r, U d) { return v > (U(~U(0)) - d) / r; };
  if (radix == 16) {
    for (; p < e && is_xdigit(*p); ++p, ++digits) {
      const char16_t c = *p;
      const U d = c <= u'9' ? U(c - u'0') : U((c & ~0x20) - u'A' + 10);
      wrapped |= exceeds(v, 16, d);
      v = v * 16 + d;
    }
  } else {
    for (; p < e && *p >= u'0' && *p <= u'9'; ++p, ++digits) {
      const U d = U(*p - u'0');
      if (d >= radix) break;
      wrapped |= exceeds(v, radix, d);
      v = v * radix + d;
    }
  }
  if (overflow) *overflow = wrapped;

  s = slice<char16_t>(p, uint32_t(e - p));
  if (!digits) return false;
  out = negative ? U(0) - v : v;
  return true;
}
template bool parse_integer<uint32_t>(slice<char16_t>&, uint32_t&, unsigned, bool*);
template bool parse_integer<uint64_t>(slice<char16_t>&, uint64_t&, unsigned, bool*);

float read_float(slice<char16_t>& s, float def) {
  const char16_t* p = s.start;
  const char16_t* const e = s.start + s.length;
  while (p < e && is_space(*p)) ++p;
  bool negative = false;
  if (p < e && (*p == u'-' || *p == u'+')) negative = *p++ == u'-';
  const char16_t* const number = p;
  auto digit = [&](const char16_t* q) { return q < e && *q >= u'0' && *q <= u'9'; };
  float v = 0;
  int exponent = 0;
  bool any = false;
  for (; digit(p); ++p, any = true) v = v * 10 + float(*p - u'0');
  if (p < e && *p == u'.' && (p + 1 == e || p[1] != u'.')) {
    ++p;
    for (; digit(p); ++p, any = true, --exponent) v = v * 10 + float(*p - u'0');
  }
  if (!any) {
    s = slice<char16_t>(number, uint32_t(e - number));
    return def;
  }
  if (p < e && (*p == u'e' || *p == u'E')) {
    const char16_t* q = p + 1;
    bool exp_negative = false;
    if (q < e && (*q == u'-' || *q == u'+')) exp_negative = *q++ == u'-';
    if (digit(q)) {
      int x = 0;
      // More digits than any exponent needs only push it further out of range.
      for (; digit(q); ++q) x = x < 100000 ? x * 10 + (*q - u'0') : x;
      exponent += exp_negative ? -x : x;
      p = q;
    } else {
      p = q - 1;
    }
  }
  if (exponent > 1024) {
    v = __builtin_inff();
  } else if (exponent < -1021) {
    v = 0;
  } else if (exponent) {
    float scale = 1, ten = 10;
    for (unsigned n = unsigned(exponent < 0 ? -exponent : exponent); n; n >>= 1, ten *= ten)
      if (n & 1) scale *= ten;
    v = exponent > 0 ? v * scale : v / scale;
  }
  s = slice<char16_t>(p, uint32_t(e - p));
  return negative ? -v : v;
}

bool parse_int(slice<char16_t>& s, int& out, unsigned radix) {
  const bool negative = s.length && s.start[0] == u'-';
  uint64_t v;
  bool overflow = false;
  if (!parse_integer(s, v, radix, &overflow)) return false;
  // The magnitude past the signed 32-bit range saturates: a negated or
  // scaled result of a wrapped one would be undefined for every caller.
  const uint64_t magnitude = negative ? uint64_t(0) - v : v;
  const uint64_t limit = negative ? uint64_t(INT32_MAX) + 1 : uint64_t(INT32_MAX);
  if (overflow || magnitude > limit)
    out = negative ? INT32_MIN : INT32_MAX;
  else
    out = negative ? int32_t(-int64_t(magnitude)) : int32_t(magnitude);
  return true;
}

bool parse_float(slice<char>& s, float& out) {
  const char* p = s.start;
  const char* const e = s.start + s.length;
  while (p < e && is_space(char16_t(uint8_t(*p)))) ++p;
  const char* const number = p;
  if (p < e && (*p == '-' || *p == '+')) ++p;
  uint32_t digits = 0;
  while (p < e && *p >= '0' && *p <= '9') ++p, ++digits;
  if (p < e && *p == '.') {
    ++p;
    while (p < e && *p >= '0' && *p <= '9') ++p, ++digits;
  }
  if (!digits) return false;
  // An exponent counts only when it has digits ("2e" is 2 followed by "e").
  if (p < e && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q < e && (*q == '-' || *q == '+')) ++q;
    if (q < e && *q >= '0' && *q <= '9') {
      while (q < e && *q >= '0' && *q <= '9') ++q;
      p = q;
    }
  }
  // Converted locale-free in double precision, then rounded once to float.
  const char* first = *number == '+' ? number + 1 : number;
  double v = 0;
  const auto r = std::from_chars(first, p, v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: the exponent's sign decides.
    const bool negative = *number == '-';
    const char* x = first;
    while (x < p && *x != 'e' && *x != 'E') ++x;
    const bool tiny = x + 1 < p && x[1] == '-';
    v = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    if (negative) v = -v;
  }
  out = float(v);
  s = slice<char>(p, uint32_t(e - p));
  return true;
}

namespace {

// Matching of one '[...]' class. `p` points just after the '['. Returns the
// pattern position after the class (after its ']', or at the terminator).
template <class C> const C* match_class(const C* p, C ch, bool& member) {
  using U = std::make_unsigned_t<C>;
  const U c = U(ch);
  bool negate = false;
  bool listed = false;
  if (*p == C('^')) {
    negate = true;
    ++p;
  }
  if (*p == C('-')) {
    listed |= c == U('-');
    ++p;
  }
  while (*p && *p != C(']')) {
    if (*p == C('\\') && p[1]) {
      listed |= c == U(p[1]);
      p += 2;
    } else if (p[1] == C('-') && p[2] && p[2] != C(']')) {
      const U lo = U(p[0]), hi = U(p[2]);
      listed |= lo <= c && c <= hi;
      p += 3;
    } else {
      listed |= c == U(*p);
      ++p;
    }
  }
  if (*p == C(']')) ++p;
  member = negate ? !listed : listed;
  return p;
}

template <class C> int match(slice<C> text, const C* pattern) {
  const C* t = text.start;
  const C* te = text.start;
  for (uint32_t i = 0; i < text.length && text.start[i]; ++i) ++te;  // ends at the first zero
  static const C empty_pattern[1] = {C(0)};
  const C* p = pattern ? pattern : empty_pattern;

  const C* star_p = nullptr;  // pattern just after the last '*'
  const C* star_t = nullptr;  // text position where that '*' was met

  for (;;) {
    if (*p == C('*')) {
      star_p = ++p;
      star_t = t;
      continue;
    }
    if (t == te) return *p == 0 ? 0 : -1;

    const C c = *t;
    bool ok = false;
    const C* next = p;
    if (*p == 0) {
      ok = false;  // pattern exhausted while text remains
    } else if (*p == C('\\')) {
      if (p[1]) {
        ok = c == p[1];
        next = p + 2;
      }
    } else if (*p == C('[') && p[1] != C(']')) {
      next = match_class(p + 1, c, ok);
    } else if (*p == C('?')) {
      ok = true;
      next = p + 1;
    } else if (*p == C('#')) {
      ok = c >= C('0') && c <= C('9');
      next = p + 1;
    } else {
      ok = c == *p;
      next = p + 1;
    }

    if (ok) {
      ++t;
      p = next;
      continue;
    }
    if (!star_p) return -1;
    // Let the last '*' take one more character and try again from there.
    t = ++star_t;
    p = star_p;
  }
}

}  // namespace

int wildcard_match(slice<char> text, const char* pattern) { return match(text, pattern); }
int wildcard_match(slice<char16_t> text, const char16_t* pattern) { return match(text, pattern); }

}  // namespace tool
