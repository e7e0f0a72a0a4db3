// Text helpers of the host side: a UTF-16 text (pointer and length, ending
// early at a zero unit) and the wildcard matcher the host tests URLs with.
//
// Pattern elements: '*' any run (the empty one included), '?' one
// character, '#' one decimal digit '0'-'9' (a '#' in the text matches it
// too), '[...]' one character of a class ('^' negates; 'a-z' ranges; a
// leading '-' is an item; a class without ']' runs to the pattern's end),
// anything else that code unit, case-sensitively. Matching is anchored at
// both ends; on any mismatch, a failing class included, the latest star is
// retried one character further on.
#pragma once

#include <cstdint>
#include <cstring>

namespace dravin {

struct text {
  const char16_t* start = nullptr;
  uint32_t length = 0;
};

inline text text_of(const char16_t* s) {
  text t;
  if (!s) return t;
  t.start = s;
  while (s[t.length]) ++t.length;
  return t;
}

namespace detail {

// One bit per UTF-16 code unit.
struct code_unit_set {
  uint8_t bits[8192];
  void fill(bool on) { std::memset(bits, on ? 0xFF : 0, sizeof bits); }
  void set(char16_t c, bool on) {
    if (on)
      bits[c >> 3] = uint8_t(bits[c >> 3] | (1u << (c & 7)));
    else
      bits[c >> 3] = uint8_t(bits[c >> 3] & ~(1u << (c & 7)));
  }
  bool has(char16_t c) const { return (bits[c >> 3] >> (c & 7)) & 1; }
};

// Parses the class after '[' into `set`; returns the position after it.
inline const char16_t* parse_class(const char16_t* p, code_unit_set& set) {
  bool negated = false;
  if (*p == u'^') {
    negated = true;
    ++p;
  }
  set.fill(negated);
  const bool add = !negated;
  // A leading '-' is an item, and is read again below as the first one.
  if (*p == u'-') set.set(u'-', add);
  while (*p && *p != u']') {
    if (p[1] == u'-' && p[2]) {
      for (uint32_t c = p[0]; c <= p[2]; ++c) set.set(char16_t(c), add);
      p += 3;
    } else {
      set.set(*p, add);
      ++p;
    }
  }
  if (*p == u']') ++p;
  return p;
}

inline bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace detail

// 0 when the pattern matches the whole text, -1 otherwise.
inline int wildcard_find(text s, const char16_t* pattern) {
  if (!pattern) return -1;
  uint32_t end = 0;
  while (end < s.length && s.start[end]) ++end;
  uint32_t t = 0;
  const char16_t* p = pattern;
  const char16_t* rp = nullptr;
  uint32_t rt = 0;
  detail::code_unit_set set;
  for (;;) {
    while (*p == u'*') {
      ++p;
      rp = p;
      rt = t;
    }
    if (t == end) return *p == 0 ? 0 : -1;
    const char16_t c = s.start[t];
    bool ok = false;
    if (*p == u'[') {
      const char16_t* after = detail::parse_class(p + 1, set);
      if (set.has(c)) {
        ++t;
        p = after;
        continue;
      }
    } else if (*p && (*p == c || *p == u'?' || (*p == u'#' && detail::is_digit(c)))) {
      ok = true;
    }
    if (ok) {
      ++t;
      ++p;
      continue;
    }
    // A mismatch of any kind retries the latest star one character on.
    if (!rp) return -1;
    t = ++rt;
    p = rp;
  }
}

inline bool wildcard_test(text s, const char16_t* pattern) { return wildcard_find(s, pattern) >= 0; }

}  // namespace dravin
