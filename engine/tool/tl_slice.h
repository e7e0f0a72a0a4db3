// Slices: non-owning views {start, length} of contiguous elements, passed by
// value; writable slices; trimming, searching, wildcard matching, integer
// parsing and a separator tokenizer. Nothing here allocates.
//
// A slice stays valid only while the storage it views is neither freed nor
// reallocated. An element access out of range reports "false" and yields the
// element type's shared spare element (tool::spare_element).
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_basic.h"

namespace tool {

template <class T> struct slice {
  const T* start;
  uint32_t length;

  slice() : start(nullptr), length(0) {}
  slice(const T* s, uint32_t len) : start(s), length(len) {}
  // From a begin and an end pointer (a template, so that a literal 0 length
  // never reads as a null end pointer).
  template <class P>
  requires std::is_same_v<P, const T*> || std::is_same_v<P, T*> slice(const T* b, P e)
      : start(b), length(e > b ? uint32_t(e - b) : 0) {}
  // Over one element.
  explicit slice(const T& one) : start(&one), length(1) {}
  // Over a whole fixed-size array (all N elements, a terminator included).
  template <size_t N> explicit slice(const T (&arr)[N]) : start(arr), length(uint32_t(N)) {}

  uint32_t size() const { return length; }
  explicit operator bool() const { return length > 0; }
  const T* begin() const { return start; }
  const T* end() const { return start + length; }

  const T& operator[](uint32_t index) const {
    if (index < length) return start[index];
    TOOL_ASSERT(false);
    return spare_element<T>();
  }
  const T& last() const {
    if (length) return start[length - 1];
    TOOL_ASSERT(false);
    return spare_element<T>();
  }
  // The first element, or a default (zero) element when empty.
  T first() const { return length ? start[0] : T(); }

  // Returns the first element and drops it; a default element when empty.
  T pop_front() {
    if (!length) return T();
    T c = start[0];
    ++start;
    --length;
    return c;
  }
  // Drops the first element and returns the new first one (default when none).
  T advance() {
    if (length) {
      ++start;
      --length;
    }
    return length ? start[0] : T();
  }

  bool operator==(const slice& r) const {
    if (length != r.length) return false;
    if constexpr (std::is_integral_v<T>) {
      // Characters and integers: equal elements are equal bytes.
      return length == 0 || std::memcmp(start, r.start, size_t(length) * sizeof(T)) == 0;
    }
    const T* a = start + length;
    const T* b = r.start + length;
    while (a > start) {
      if (!(*--a == *--b)) return false;
    }
    return true;
  }
  bool operator!=(const slice& r) const { return !(*this == r); }

  bool starts_with(const slice& s) const {
    if (s.length > length) return false;
    return slice(start, s.length) == s;
  }
  bool ends_with(const slice& s) const {
    if (s.length > length) return false;
    return slice(start + length - s.length, s.length) == s;
  }
  bool ends_with(const T& v) const { return length && start[length - 1] == v; }

  int index_of(const T& v, uint32_t from = 0) const {
    for (uint32_t i = from; i < length; ++i)
      if (start[i] == v) return int(i);
    return -1;
  }
  int last_index_of(const T& v) const {
    for (uint32_t i = length; i-- > 0;)
      if (start[i] == v) return int(i);
    return -1;
  }
  int index_of(const slice& s, uint32_t from = 0) const {
    if (s.length == 0 || s.length > length) return -1;
    for (uint32_t i = from; uint64_t(i) + s.length <= length; ++i) {
      if (start[i] == s.start[0]) {
        uint32_t k = 1;
        while (k < s.length && start[i + k] == s.start[k]) ++k;
        if (k == s.length) return int(i);
      }
    }
    return -1;
  }
  int last_index_of(const slice& s) const {
    if (s.length == 0 || s.length > length) return -1;
    const T& tail = s.start[s.length - 1];
    for (uint32_t e = length; e-- > s.length - 1;) {
      if (start[e] == tail) {
        uint32_t k = 1;
        while (k < s.length && start[e - k] == s.start[s.length - 1 - k]) ++k;
        if (k == s.length) return int(e - s.length + 1);
      }
    }
    return -1;
  }
  bool contains(const T& v) const { return index_of(v) >= 0; }

  // Elements from `from` up to `to`, both clamped into the slice.
  slice operator()(int from, int to) const {
    const int len = int(tool::min<uint32_t>(length, 0x7FFFFFFF));
    from = tool::limit(from, 0, len);
    to = tool::limit(to, from, len);
    return slice(start + from, uint32_t(to - from));
  }
  // Elements from idx1 on; past the end, the empty slice at the end.
  slice operator()(uint32_t idx1) const {
    TOOL_ASSERT(idx1 <= size());
    if (idx1 < length) return slice(start + idx1, length - idx1);
    return slice(start + length, 0u);
  }
  // `len` elements from `pos`; a negative pos counts from the end, a negative
  // len means up to the end; anything out of range yields the default slice.
  slice sub(int pos, int len) const {
    const int64_t sz = length;
    int64_t s = pos, n = len;
    if (s < 0) s += sz;
    if (n < 0) n = sz - s;
    if (s < 0 || s >= sz || n < 0 || n > sz - s) return slice();
    return slice(start + s, uint32_t(n));
  }
  // Drops `front` elements at the start and `back` at the end.
  void prune(uint32_t front, uint32_t back) {
    front = tool::min(front, length);
    back = tool::min(back, length);
    const uint32_t old = length;
    start += front;
    length = front < old - back ? old - front - back : 0;
  }

  // The part before the first v; the whole slice when v is absent.
  slice head(const T& v) const {
    int i = index_of(v);
    return i < 0 ? *this : slice(start, uint32_t(i));
  }
  // The part after the last v; when absent the whole slice or the empty one.
  slice tail(const T& v, bool whole_if_absent) const {
    int i = last_index_of(v);
    if (i < 0) return whole_if_absent ? *this : slice(start + length, 0u);
    return slice(start + i + 1, length - uint32_t(i) - 1);
  }
  // Returns the part before the first delimiter and moves this slice past it;
  // without a delimiter returns everything and leaves this slice empty.
  slice chop(const T& v) {
    int i = index_of(v);
    return chop_at(i, 1);
  }
  slice chop(const slice& delim) {
    int i = index_of(delim);
    return chop_at(i, delim.length);
  }
  // head = the part before the delimiter, result = the part after it; when
  // the delimiter is absent head is the whole slice and the result empty.
  slice split(const slice& delim, slice& head) const {
    int i = index_of(delim);
    if (i < 0) {
      head = *this;
      return slice(start + length, 0u);
    }
    head = slice(start, uint32_t(i));
    const uint32_t after = uint32_t(i) + delim.length;
    return slice(start + after, length - after);
  }

  // Whole-text wildcard match against a zero-terminated pattern.
  bool match(const T* pattern) const;

 private:
  slice chop_at(int i, uint32_t delim_len) {
    if (i < 0) {
      slice all = *this;
      start += length;
      length = 0;
      return all;
    }
    slice before(start, uint32_t(i));
    const uint32_t skip = uint32_t(i) + delim_len;
    start += skip;
    length -= skip;
    return before;
  }
};

// A view over storage that may be written.
template <class T> struct writable_slice {
  T* start;
  uint32_t length;

  writable_slice() : start(nullptr), length(0) {}
  writable_slice(T* s, uint32_t len) : start(s), length(s ? len : 0) {}

  uint32_t size() const { return length; }
  explicit operator bool() const { return length > 0; }
  T* begin() const { return start; }
  T* end() const { return start + length; }
  operator slice<T>() const { return slice<T>(start, length); }

  T& operator[](uint32_t index) const {
    if (index < length) return start[index];
    TOOL_ASSERT(false);
    return spare_element<T>();
  }
  // Elements from idx1 on; past the end, the empty slice at the end.
  writable_slice operator()(uint32_t idx1) const {
    TOOL_ASSERT(idx1 <= size());
    if (idx1 < length) return writable_slice(start + idx1, length - idx1);
    return writable_slice(start + length, 0u);
  }

  // Copies as many elements of src as fit to the start of this slice
  // (overlapping storage is moved as by memmove) and returns the rest of the
  // target. A source longer than the target is reported and cut.
  writable_slice copy(slice<T> src) const {
    const uint32_t n = tool::min(length, src.length);
    TOOL_ASSERT(n >= src.length);
    if (n) {
      if (detail::overlap(start, n, src.start, n))
        tool::move(start, src.start, n);
      else
        tool::copy(start, n, src.start, n);
    }
    return writable_slice(start + n, length - n);
  }
  writable_slice copy(const T* p, uint32_t count) const { return copy(slice<T>(p, count)); }
  writable_slice copy_at(uint32_t index, slice<T> src) const { return (*this)(index).copy(src); }
  // Moves count elements inside this slice from index `from` to index `to`.
  uint32_t move(uint32_t to, uint32_t from, uint32_t count) const {
    return tool::move_within(start, length, to, from, count);
  }
  void fill(const T& v) const {
    for (uint32_t i = 0; i < length; ++i) start[i] = v;
  }
};

// --- construction from zero-terminated texts ---------------------------------
inline slice<char> make_slice(const char* s) { return s ? slice<char>(s, text_length(s)) : slice<char>(); }
inline slice<char16_t> make_slice(const char16_t* s) {
  return s ? slice<char16_t>(s, text_length(s)) : slice<char16_t>();
}

// --- trimming ----------------------------------------------------------------
namespace detail {
// Narrow text is UTF-8: only ASCII bytes can be white space, so trimming
// never cuts into a multi-byte sequence.
inline bool is_space_unit(char c) { return (unsigned char)c < 0x80 && is_space(char16_t(c)); }
inline bool is_space_unit(char16_t c) { return is_space(c); }
}  // namespace detail

template <class C> inline slice<C> trim_left(slice<C> s) {
  while (s.length && detail::is_space_unit(s.start[0])) {
    ++s.start;
    --s.length;
  }
  return s;
}
template <class C> inline slice<C> trim_right(slice<C> s) {
  while (s.length && detail::is_space_unit(s.start[s.length - 1])) --s.length;
  return s;
}
template <class C> inline slice<C> trim(slice<C> s) { return trim_right(trim_left(s)); }

// Lowers ASCII letters in place; other bytes stay as they are.
inline void to_lower(writable_slice<char> s) {
  for (uint32_t i = 0; i < s.length; ++i) s.start[i] = to_lower_char(s.start[i]);
}

// --- numbers -----------------------------------------------------------------
// Parses an optionally signed integer from the front of s and removes what it
// consumed (sign, white space, prefix, digits) from s. Radix 0 detects "0x"
// (16), a leading 0 (8) or decimal. A value outside the signed 32-bit range
// saturates to INT32_MIN or INT32_MAX: text never wraps into a value of the
// other sign or into INT32_MIN by negation. True, and out set, when a digit
// was read.
bool parse_int(slice<char16_t>& s, int& out, unsigned radix);
// The same reading with the digits accumulated (and wrapping) in U, uint32_t
// or uint64_t; `out` receives U's bit pattern, negated for a '-'. When
// `overflow` is given it tells whether the digits' magnitude left U's range.
template <class U> bool parse_integer(slice<char16_t>& s, U& out, unsigned radix, bool* overflow = nullptr);

// Parses a decimal floating-point number from the front of narrow text:
// leading white space, an optional sign, digits with an optional "." and
// fraction, and an optional exponent ("e" or "E", optional sign, digits).
// What was read is removed from s. False, with s and out untouched, when no
// digit was read. Values beyond the float range become infinities.
bool parse_float(slice<char>& s, float& out);
// The number at the front of a wide text, as the style readers read
// numbers: white space, one optional sign, digits, a "." (taken when it is
// the last character or is followed by anything but another "."), fraction
// digits and an exponent ("e" or "E", an optional sign, digits). Digits
// accumulate in a float (v * 10 + digit) and the decimal exponent scales the
// result once, by a power of ten squared up in float arithmetic; exponents
// above 1024 give an infinity and below -1021 a zero (both signed). An "e"
// without exponent digits gives back one character and the exponent is
// ignored. What was read is removed from s; with no digit at all `def` is
// returned and only the white space and the sign stay consumed.
float read_float(slice<char16_t>& s, float def);

// Decimal value of s, or def when s does not start with a number.
inline int to_int(slice<char16_t> s, int def = 0) {
  int v;
  return parse_int(s, v, 10) ? v : def;
}
// Value of a zero-terminated text, or 0.
inline int to_int(const char16_t* s, unsigned radix = 10) {
  slice<char16_t> t = make_slice(s);
  int v;
  return parse_int(t, v, radix) ? v : 0;
}

// --- wildcard matching -------------------------------------------------------
// Matches the whole text (up to its length or its first zero element) against
// a pattern of literals, '?' (any one), '#' (a digit), '*' (any run),
// '[...]' classes with ranges and a leading '^', and '\' escapes.
// 0 on a match, -1 otherwise.
int wildcard_match(slice<char> text, const char* pattern);
int wildcard_match(slice<char16_t> text, const char16_t* pattern);

template <class T> inline bool slice<T>::match(const T* pattern) const { return wildcard_match(*this, pattern) >= 0; }

// --- key traits of text slices -------------------------------------------------
template <> struct key_traits<slice<char>> {
  static uint32_t hash(const slice<char>& s) { return hash_text(s.start, s.length); }
  static bool equal(const slice<char>& a, const slice<char>& b) { return a == b; }
  static bool is_positional(const slice<char>& s) { return s.length == 0; }
};
template <> struct key_traits<slice<char16_t>> {
  static uint32_t hash(const slice<char16_t>& s) { return hash_text(s.start, s.length); }
  static bool equal(const slice<char16_t>& a, const slice<char16_t>& b) { return a == b; }
  static bool is_positional(const slice<char16_t>& s) { return s.length == 0; }
};

// --- tokenizer ---------------------------------------------------------------
// Splits a text at any of the separator characters. Consecutive separators
// give empty tokens, a trailing separator gives no empty last token.
template <class T> class tokenizer {
 public:
  tokenizer(slice<T> text, slice<T> seps)
      : separators(seps),
        position(text.start),
        token_start(text.start),
        end(text.start + text.length),
        token_end(text.start) {
    find_token_end();
  }

  bool next(slice<T>& token) {
    if (token_start >= end) return false;
    token = slice<T>(token_start, uint32_t(token_end - token_start));
    token_start = position;
    find_token_end();
    return true;
  }

  slice<T> separators;
  const T* position;
  const T* token_start;
  const T* end;
  const T* token_end;

 private:
  void find_token_end() {
    for (const T* p = position; p < end; ++p) {
      if (separators.contains(*p)) {
        token_end = p;
        position = p + 1;
        return;
      }
    }
    token_end = end;
    position = end;
  }
};

}  // namespace tool
