// tool::string_t<T,U>: the engine's copy-on-write strings.
//
// Two instances exist: tool::ustring = string_t<char16_t,char> holds UTF-16
// text (everything the document, the styles and the scripts see), and
// tool::string = string_t<char,char16_t> holds bytes (UTF-8 text, ASCII names
// and keys). U names the other width, to and from which a string converts;
// the conversion between the widths is UTF-8 <-> UTF-16 (tl_ustring.h).
//
// A string is one pointer to a reference-counted character block:
//   {ref_count (int32), allocated (uint32), length (uint32), characters}
// with `allocated` + 1 characters, the one at index `length` always 0. Copies
// share the block (one atomic increment); a holder about to write makes the
// block its own first. A string without characters holds the shared empty
// block of its width, so "empty" and "holds the empty block" are one test.
// That block is constant data: it is never counted, released or written.
// A block with ref_count 1 belongs to one holder and may be written in place.
//
// The width conversions keep a leading byte-order mark (it is a character
// of the text); from_utf8 (tl_ustring.h) drops it, as a file reader wants.
//
// Lengths are limited to 0x7FFFFFFF characters; a longer result fails like
// an allocation failure (the string stays as it was, or comes out empty).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_basic.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"

namespace tool {

template <class T, class U> class string_t;
using string = string_t<char, char16_t>;
using ustring = string_t<char16_t, char>;

namespace detail {
// Width conversions (tl_ustring.cpp): UTF-16 to UTF-8 and UTF-8 to UTF-16,
// assigned into `out`. An empty source or a failed allocation gives the
// empty string.
void convert_width(string& out, slice<char16_t> in);
void convert_width(ustring& out, slice<char> in);
// The printf-style formatter into a new string (tl_printf.cpp).
string format_string(const char* fmt, va_list args);
ustring format_string(const char16_t* fmt, va_list args);
}  // namespace detail

template <class T, class U> class string_t {
  static_assert((std::is_same_v<T, char> && std::is_same_v<U, char16_t>) ||
                    (std::is_same_v<T, char16_t> && std::is_same_v<U, char>),
                "string_t exists for char/char16_t and char16_t/char only");

 public:
  using char_type = T;
  using other_type = string_t<U, T>;

  // The character block: a 12-byte header, the characters right behind it.
  struct block {
    int32_t ref_count;   // changed only with atomic operations
    uint32_t allocated;  // capacity in characters, terminator not counted
    uint32_t length;     // characters in use
    T* chars() { return reinterpret_cast<T*>(reinterpret_cast<char*>(this) + sizeof(block)); }
  };
  static_assert(sizeof(block) == 12);

  static constexpr uint32_t max_length = 0x7FFFFFFF;

  // --- construction -------------------------------------------------------------
  string_t() noexcept : _data(null_data()) {}
  // Over storage that already holds a live string (in-place re-classing of
  // its owner): the block pointer stays as it is.
  explicit string_t(reclass_t) noexcept {}
  string_t(const string_t& s) noexcept : _data(s._data) { add_ref(_data); }
  string_t(string_t&& s) noexcept : _data(s._data) { s._data = null_data(); }
  string_t(slice<T> s) : _data(null_data()) { set_copy(s.start, s.length); }
  // A null pointer gives the empty string.
  string_t(const T* s) : _data(null_data()) {
    const slice<T> t = make_slice(s);
    set_copy(t.start, t.length);
  }
  // Exactly n characters from s (no terminator scanning).
  string_t(const T* s, uint32_t n) : _data(null_data()) {
    if (s) set_copy(s, n);
  }
  // n copies of c.
  string_t(T c, uint32_t n);
  // The concatenation of two slices in one new block.
  string_t(slice<T> a, slice<T> b);
  // Conversions from the other width.
  string_t(const U* s) : _data(null_data()) { detail::convert_width(*this, make_slice(s)); }
  string_t(slice<U> s) : _data(null_data()) { detail::convert_width(*this, s); }
  string_t(const other_type& s) : _data(null_data()) { detail::convert_width(*this, s.chars()); }
  // Over a block held elsewhere (a string value), as one more holder of it;
  // a null block gives the empty string.
  explicit string_t(block* b) noexcept : _data(b ? b : null_data()) { add_ref(_data); }

  ~string_t() { release(_data, false); }

  // --- assignment ---------------------------------------------------------------
  string_t& operator=(const string_t& s) noexcept {
    share(s._data);
    return *this;
  }
  string_t& operator=(string_t&& s) noexcept {
    if (this != &s) {
      block* old = _data;
      _data = s._data;
      s._data = null_data();
      release(old, false);
    }
    return *this;
  }
  string_t& operator=(slice<T> s);
  string_t& operator=(const T* s) { return *this = make_slice(s); }
  string_t& operator=(const other_type& s) {
    detail::convert_width(*this, s.chars());
    return *this;
  }
  string_t& operator=(slice<U> s) {
    detail::convert_width(*this, s);
    return *this;
  }
  string_t& operator=(const U* s) { return *this = make_slice(s); }
  // Drops the characters; the string holds the shared empty block.
  void clear() {
    block* old = _data;
    _data = null_data();
    release(old, false);
  }

  // --- reading (never copies the block) --------------------------------------------
  int length() const { return int(_data->length); }
  int size() const { return int(_data->length); }
  // Never null: an empty string gives an empty zero-terminated text.
  const T* c_str() const { return _data->chars(); }
  operator const T*() const { return _data->chars(); }
  slice<T> chars() const { return slice<T>(_data->chars(), _data->length); }
  operator slice<T>() const { return chars(); }
  operator slice<unsigned char>() const requires std::is_same_v<T, char> {
    return slice<unsigned char>(reinterpret_cast<const unsigned char*>(_data->chars()), _data->length);
  }
  // One past the last character (at the terminator).
  const T* end() const { return _data->chars() + _data->length; }
  bool is_empty() const { return _data == null_data(); }
  bool is_defined() const { return _data != null_data(); }
  explicit operator bool() const { return is_defined(); }

  bool operator==(const string_t& s) const { return _data == s._data || chars() == s.chars(); }
  bool operator==(slice<T> s) const { return chars() == s; }
  // Compares the characters (never the addresses) with a zero-terminated text.
  bool operator==(const T* s) const { return chars() == make_slice(s); }

  // The ELF hash of the characters up to the first zero character.
  uint32_t hash() const { return hash_text(_data->chars(), _data->length); }
  // Wildcard match of the whole string against a zero-terminated pattern:
  // 0 on a match, -1 otherwise.
  int match_pos(const T* pattern) const { return wildcard_match(chars(), pattern); }
  bool like(const T* pattern) const { return match_pos(pattern) >= 0; }
  // This string when it is defined, else the other one.
  string_t value_or(const string_t& other) const { return is_defined() ? *this : other; }

  // A character for reading; a negative index counts from the end. An index
  // still outside the string reports and yields the shared spare character.
  const T& operator[](int index) const {
    if (index < 0) index += size();
    if (!TOOL_ASSERT(index >= 0 && index < size())) return spare_element<T>();
    return _data->chars()[index];
  }

  // --- writing ------------------------------------------------------------------
  // As above, but makes the block this string's own and returns a writable
  // reference.
  T& operator[](int index) {
    if (index < 0) index += size();
    if (!TOOL_ASSERT(index >= 0 && index < size())) return spare_element<T>();
    if (!make_unique()) return spare_element<T>();
    return _data->chars()[index];
  }
  // Makes the block unique and returns its characters for writing.
  T* buffer() {
    make_unique();
    return _data->chars();
  }
  // The current characters as a writable slice. The caller makes the block
  // unique (or has just allocated it) before writing through it.
  writable_slice<T> target() const {
    return is_empty() ? writable_slice<T>() : writable_slice<T>(_data->chars(), _data->length);
  }
  // Room for exactly n characters (the length becomes n), keeping the old
  // characters when `preserve` is set. n = 0 empties the string and answers
  // false; false also when the allocation fails (the string is unchanged).
  bool allocate(uint32_t n, bool preserve);
  bool resize(uint32_t n) { return allocate(n, true); }

  string_t& operator+=(slice<T> s);
  string_t& operator+=(T c) { return *this += slice<T>(&c, 1); }
  string_t operator+(slice<T> s) const {
    if (is_empty()) return string_t(s);
    if (!s.length) return *this;
    return string_t(chars(), s);
  }
  string_t operator+(const string_t& s) const {
    if (is_empty()) return s;
    if (s.is_empty()) return *this;
    return string_t(chars(), s.chars());
  }

  // Replaces every `from` up to the first zero character by `to`; returns
  // the count replaced (0 when the block could not be made unique).
  int replace(T from, T to);
  // Lower-cases in place: narrow strings ASCII letter by letter, wide strings
  // unit by unit through the engine's Unicode case map.
  string_t& to_lower();
  // Upper-cases ASCII letters in place (narrow strings).
  string_t& to_upper() requires std::is_same_v<T, char>;
  // Gives the string a block of its own when the block is shared. False
  // only when that copy could not be allocated (the string is unchanged).
  bool make_unique();

  void swap(string_t& s) noexcept {
    block* t = _data;
    _data = s._data;
    s._data = t;
  }

  // --- formatting (tl_printf.h) ------------------------------------------------------
  static string_t format(const T* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    string_t r = format_args(fmt, args);
    va_end(args);
    return r;
  }
  static string_t format_args(const T* fmt, va_list args) { return detail::format_string(fmt, args); }

  // --- block handover (string values) ------------------------------------------------
  block* get_data() const { return _data; }
  // One more holder of a block; the shared empty block and null are left alone.
  static void add_ref(block* b) {
    if (b && b != null_data()) atomic_increment(&b->ref_count);
  }
  // One holder less; the last one frees the block, first overwriting its
  // characters with zeros when `wipe` is set (secure strings).
  static void release(block* b, bool wipe);
  // The shared empty block of this width: never freed and never written
  // (it lives in read-only memory, so a stray write faults at once).
  static block* null_data() { return const_cast<block*>(&empty_storage.head); }
  // The reference count of a block (a plain read).
  static int32_t ref_count_of(const block* b) { return __atomic_load_n(&b->ref_count, __ATOMIC_RELAXED); }

 private:
  struct empty_block {
    block head;
    T terminator;
  };
  static_assert(offsetof(empty_block, terminator) == sizeof(block));
  static constexpr empty_block empty_storage = {{1, 0, 0}, 0};

  // Allocation of a block for n characters with count 1. Exact form: a
  // block of capacity n, zeroed unless the caller writes all n characters
  // at once. Growing form: capacity 1.5 n, not zeroed. Both yield the
  // shared empty block for n = 0 or on failure.
  static block* alloc_exact(uint32_t n, bool zeroed = true);
  static block* alloc_growing(uint32_t len);

  // Shares another block.
  void share(block* b) {
    if (b == _data) return;
    add_ref(b);
    block* old = _data;
    _data = b;
    release(old, false);
  }
  // Takes a new exact-form copy of n characters (construction).
  void set_copy(const T* s, uint32_t n);

  block* _data;
};

template <class T, class U> inline void swap(string_t<T, U>& a, string_t<T, U>& b) noexcept { a.swap(b); }

// Strings as keys of the hash tables and dictionaries; the empty string is
// the "no key" of a positional item.
template <class T, class U> struct key_traits<string_t<T, U>, void> {
  static uint32_t hash(const string_t<T, U>& s) { return s.hash(); }
  static bool equal(const string_t<T, U>& a, const string_t<T, U>& b) { return a == b; }
  static bool is_positional(const string_t<T, U>& s) { return s.is_empty(); }
};

// Both instances are compiled once, in tl_string_t.cpp.
extern template class string_t<char, char16_t>;
extern template class string_t<char16_t, char>;

}  // namespace tool
