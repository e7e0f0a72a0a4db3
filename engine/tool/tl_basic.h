// Element operations and small helpers of the utility library.
//
// Every container of the library (slices, arrays, strings, values, hash
// tables) copies, moves, constructs and destroys its elements only through
// tool::copy, tool::move, tool::move_within, tool::init and tool::destroy.
// The element type picks one of two forms at compile time:
//   - block form, for trivially copyable types (characters, integers,
//     floats, pointers, enumerations, plain records): one memcpy/memmove of
//     n * sizeof(T) bytes, zero-fill for initialisation, nothing to destroy;
//   - per-element form, for everything else (handles, strings, values):
//     the element's own assignment, constructor and destructor, once per
//     element, in ascending order.
// Both forms keep the same contract. Counts are unsigned 32-bit element
// counts, never byte counts. tool::copy and tool::move assign to elements
// that already exist; fresh storage is first run through tool::init.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "engine/tool/tl_assert.h"

static_assert(sizeof(void*) == 8, "the engine builds for 64-bit targets");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the engine builds for little-endian targets");

namespace tool {

// --- min, max, limit --------------------------------------------------------
// Both arguments by value; the second one wins on ties and whenever the
// comparison is false (NaN, +0.0 against -0.0).
template <class T> constexpr T max(T a, T b) { return a > b ? a : b; }
template <class T> constexpr T min(T a, T b) { return a < b ? a : b; }

// Clamps v to [lo, hi]; an empty or inverted interval yields lo.
template <class T> constexpr T limit(T v, T lo, T hi) {
  if (lo >= hi) return lo;
  if (v > hi) return hi;
  if (v < lo) return lo;
  return v;
}

// --- element kinds ----------------------------------------------------------
namespace detail {
struct block_kind {};    // copied and moved as bytes
struct element_kind {};  // copied, built and destroyed one element at a time

template <class T> using kind_of = std::conditional_t<std::is_trivially_copyable_v<T>, block_kind, element_kind>;

// Pointer comparisons of the overlap tests are done on addresses as
// unsigned integers, so that unrelated ranges compare without undefined
// behaviour and a null range needs no pointer arithmetic.
template <class T> inline uintptr_t addr(const T* p) { return reinterpret_cast<uintptr_t>(p); }
template <class T> inline uintptr_t addr_end(const T* p, uint32_t n) {
  return reinterpret_cast<uintptr_t>(p) + uintptr_t(n) * sizeof(T);
}

// True when the capacity of dst and the elements of src share any place;
// ranges that only touch do not overlap, and an empty range overlaps nothing.
template <class T> inline bool overlap(const T* dst, uint32_t dst_elements, const T* src, uint32_t elements) {
  return tool::max(addr(dst), addr(src)) < tool::min(addr_end(dst, dst_elements), addr_end(src, elements));
}

inline void report_overlap() { TOOL_REPORT("max(dst, src) >= min(dst + dst_elements, src + elements)"); }

template <class T> inline uint32_t copy(T* dst, uint32_t dst_elements, const T* src, uint32_t elements, block_kind) {
  const bool clash = overlap(dst, dst_elements, src, elements);
  if (clash) report_overlap();
  const uint32_t n = dst ? tool::min(dst_elements, elements) : 0;
  if (n) {
    // After an overlap report the bytes are still moved safely.
    if (clash)
      std::memmove(static_cast<void*>(dst), static_cast<const void*>(src), size_t(n) * sizeof(T));
    else
      std::memcpy(static_cast<void*>(dst), static_cast<const void*>(src), size_t(n) * sizeof(T));
  }
  return n;
}

// Element-wise assignment between ranges that may overlap: forwards when dst
// lies below src, backwards when above, nothing when they coincide.
template <class T> inline void move_elements(T* dst, const T* src, uint32_t n) {
  if (addr(dst) < addr(src)) {
    for (uint32_t i = 0; i < n; ++i) dst[i] = src[i];
  } else if (addr(src) < addr(dst)) {
    for (uint32_t i = n; i-- > 0;) dst[i] = src[i];
  }
}

template <class T> inline uint32_t copy(T* dst, uint32_t dst_elements, const T* src, uint32_t elements, element_kind) {
  const bool clash = overlap(dst, dst_elements, src, elements);
  if (clash) report_overlap();
  const uint32_t n = tool::min(dst_elements, elements);
  if (clash) {
    move_elements(dst, src, n);  // after the report, still no element is read after it was overwritten
  } else {
    for (uint32_t i = 0; i < n; ++i) dst[i] = src[i];
  }
  return n;
}
}  // namespace detail

// Copies min(dst_elements, elements) elements from src to dst, which must not
// overlap anywhere within the capacity of dst (an overlap is reported).
// Returns the number of elements written.
template <class T> inline uint32_t copy(T* dst, uint32_t dst_elements, const T* src, uint32_t elements) {
  return detail::copy(dst, dst_elements, src, elements, detail::kind_of<T>{});
}

// Copies n elements between ranges that may overlap.
template <class T> inline void move(T* dst, const T* src, uint32_t n) {
  if constexpr (std::is_trivially_copyable_v<T>) {
    if (n && dst != src) std::memmove(static_cast<void*>(dst), static_cast<const void*>(src), size_t(n) * sizeof(T));
  } else {
    if (!detail::overlap(dst, n, src, n))
      tool::copy(dst, n, src, n);
    else
      detail::move_elements(dst, src, n);
  }
}

// Moves `elements` elements inside one buffer of `size` live elements from
// index `from` to index `to`, clipped to the buffer. Returns the count moved.
template <class T> inline uint32_t move_within(T* dst, uint32_t size, uint32_t to, uint32_t from, uint32_t elements) {
  if (elements == 0) return 0;
  if (!TOOL_ASSERT(dst)) return 0;
  const int64_t source_end = tool::min<int64_t>(int64_t(from) + elements, size);
  const int64_t target_end = tool::min<int64_t>(int64_t(to) + elements, size);
  const uint32_t n = uint32_t(tool::max<int64_t>(0, tool::min<int64_t>(source_end - from, target_end - to)));
  TOOL_ASSERT(n == elements);
  if (n) tool::move(dst + to, dst + from, n);
  return n;
}

// Value-initialises n elements in place (zero for scalars and plain records).
template <class T> inline void init(T* p, uint32_t n) {
  if (!n) return;
  if constexpr (std::is_trivially_default_constructible_v<T> && std::is_trivially_copyable_v<T>) {
    std::memset(static_cast<void*>(p), 0, size_t(n) * sizeof(T));
  } else {
    for (uint32_t i = 0; i < n; ++i) ::new (static_cast<void*>(p + i)) T();
  }
}

// Runs the destructors of n elements, first to last; the storage stays.
template <class T> inline void destroy(T* p, uint32_t n) {
  if constexpr (!std::is_trivially_destructible_v<T>) {
    for (uint32_t i = 0; i < n; ++i) p[i].~T();
  } else {
    (void)p;
    (void)n;
  }
}

// The shared, writable element that bounds-checked access yields for an
// index out of range: one per element type, zero for scalars, built on first
// use (thread-safe) for class types and destroyed at exit.
template <class T> inline T& spare_element() {
  static T spare{};
  return spare;
}

// --- small helpers ----------------------------------------------------------
inline void zero_memory(void* p, size_t bytes) { std::memset(p, 0, bytes); }
template <class T> inline void clear(T* p) { zero_memory(static_cast<void*>(p), sizeof(T)); }

inline uint32_t hi_dword(uint64_t x) { return uint32_t(x >> 32); }
inline uint32_t lo_dword(uint64_t x) { return uint32_t(x); }
inline uint32_t rotl1(uint32_t x) { return (x << 1) | (x >> 31); }

// Difference of the first differing 16-bit units (as unsigned values), or 0.
inline int32_t text_compare(const char16_t* a, const char16_t* b) {
  for (;; ++a, ++b) {
    if (*a != *b) return int32_t(uint16_t(*a)) - int32_t(uint16_t(*b));
    if (*a == 0) return 0;
  }
}

inline uint32_t text_length(const char* s) { return uint32_t(std::strlen(s)); }
inline uint32_t text_length(const char16_t* s) {
  uint32_t n = 0;
  while (s[n]) ++n;
  return n;
}

// Character classes of single 16-bit characters. The engine never asks the
// C library (its answers depend on the process locale).
inline bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }
inline bool is_xdigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
// The Unicode White_Space set.
inline bool is_space(char16_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  if (c < 0x85) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}
// Letters, and letters or digits (tl_basic.cpp).
bool is_alpha(char16_t c);
bool is_alnum(char16_t c);

// Case mapping of single 8-bit characters: ASCII letters only, every other
// byte (0x80-0xFF included) comes back unchanged.
inline char to_lower_char(char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }
inline char to_upper_char(char c) { return (c >= 'a' && c <= 'z') ? char(c - ('a' - 'A')) : c; }

// --- hashing ---------------------------------------------------------------
// The integer mix of 32-bit keys.
inline uint32_t hash_uint32(uint32_t x) {
  x += ~(x << 16);
  x ^= x >> 5;
  x += x << 3;
  x ^= x >> 13;
  x += ~(x << 9);
  x ^= x >> 17;
  return x;
}

// Mixes hash v into seed (composite keys, whole containers).
inline uint32_t hash_combine(uint32_t seed, uint32_t v) { return v + (seed << 6) + (seed >> 2) + 0x9E3779B9u; }

// The ELF hash of a text, up to its length or its first zero character.
// Narrow characters enter as signed 8-bit values, wide ones as unsigned
// 16-bit values. Each step is h = (h << 4) + c; g = h & 0xF0000000;
// h ^= g >> 24 (when g is not zero); h &= ~g - written here without the
// branch, which changes nothing when g is zero.
inline uint32_t elf_step(uint32_t h, uint32_t c) {
  h = (h << 4) + c;
  const uint32_t g = h & 0xF0000000u;
  return (h ^ (g >> 24)) & ~g;
}
inline uint32_t hash_text(const char* s, uint32_t n) {
  uint32_t h = 0;
  for (uint32_t i = 0; i < n && s[i]; ++i) h = elf_step(h, uint32_t(int32_t(int8_t(s[i]))));
  return h;
}
inline uint32_t hash_text(const char16_t* s, uint32_t n) {
  uint32_t h = 0;
  for (uint32_t i = 0; i < n && s[i]; ++i) h = elf_step(h, uint32_t(uint16_t(s[i])));
  return h;
}

// key_traits<K>: how the hash tables, dictionaries and container hashes
// treat a key or element type:
//   static uint32_t hash(const K&)           the key's hash;
//   static bool equal(const K&, const K&)     key equality;
//   static bool is_positional(const K&)       whether the key is the "no key"
//       of a positional dictionary item (an empty string, an undefined value).
// A type plugs in by specialising tool::key_traits for itself (in its own
// header, before any container of it is used). The integer, pointer and
// text-slice instances live here and in tl_slice.h.
template <class K, class = void> struct key_traits;

template <class K> struct key_traits<K, std::enable_if_t<std::is_integral_v<K> && (sizeof(K) <= 4)>> {
  static uint32_t hash(K k) { return hash_uint32(uint32_t(k)); }
  static bool equal(K a, K b) { return a == b; }
  static bool is_positional(K) { return false; }  // every integer is a key
};

template <class K> struct key_traits<K, std::enable_if_t<std::is_integral_v<K> && (sizeof(K) == 8)>> {
  static uint32_t hash(K k) {
    return hash_combine(hash_uint32(lo_dword(uint64_t(k))), hash_uint32(hi_dword(uint64_t(k))));
  }
  static bool equal(K a, K b) { return a == b; }
  static bool is_positional(K) { return false; }
};

template <class K> struct key_traits<K, std::enable_if_t<std::is_enum_v<K>>> {
  using U = std::underlying_type_t<K>;
  static uint32_t hash(K k) { return key_traits<U>::hash(U(k)); }
  static bool equal(K a, K b) { return a == b; }
  static bool is_positional(K) { return false; }
};

template <class P> struct key_traits<P*> {
  static uint32_t hash(const P* p) { return key_traits<uint64_t>::hash(uint64_t(uintptr_t(p))); }
  static bool equal(const P* a, const P* b) { return a == b; }
  static bool is_positional(const P* p) { return p == nullptr; }
};

// --- small templates --------------------------------------------------------
template <class T1, class T2> struct pair {
  T1 first;
  T2 second;
  pair() : first(), second() {}
  pair(const T1& f, const T2& s) : first(f), second(s) {}
  bool operator==(const pair& o) const { return first == o.first && second == o.second; }
};

// Saves a variable's value, sets a new one, and restores the saved value at
// the end of the scope.
template <class T> class auto_state {
 public:
  auto_state(T& variable, T new_value) : _saved(), _var(&variable) {
    _saved = variable;
    variable = new_value;
  }
  ~auto_state() noexcept { *_var = _saved; }
  auto_state(const auto_state&) = delete;
  auto_state& operator=(const auto_state&) = delete;

 private:
  T _saved;
  T* _var;
};

// Runs a callable once at the end of the scope.
template <class F> class scope_exit {
 public:
  explicit scope_exit(F&& f) : _f(std::move(f)), _armed(false) { _armed = true; }
  scope_exit(scope_exit&& o) : _f(std::move(o._f)), _armed(o._armed) { o._armed = false; }
  ~scope_exit() {
    if (_armed) _f();
  }
  scope_exit(const scope_exit&) = delete;
  scope_exit& operator=(const scope_exit&) = delete;

 private:
  F _f;
  bool _armed;
};

template <class F> inline scope_exit<std::decay_t<F>> on_scope_exit(F&& f) {
  return scope_exit<std::decay_t<F>>(std::decay_t<F>(std::forward<F>(f)));
}

}  // namespace tool
