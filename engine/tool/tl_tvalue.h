// tool::t_value<T, default, null, special>: a 32-bit scalar that can also be
// "not set".
//
// One field, the held word. Two reserved words: `null` means not set and
// `special` is a second state (for integers, the style keyword "inherit").
// val() answers `default` for both; is_defined() is true for every word but
// `null`. A default-constructed scalar is null. Where an instance has no
// second state, `special` equals `null`.
#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>

#include "engine/tool/tl_enum_def.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_unicode_text.h"

namespace tool {

template <class T, T Default, T Null, T Special> class t_value {
  static_assert(sizeof(T) == 4, "t_value holds one 32-bit word");

 public:
  using value_type = T;
  static constexpr T default_value = Default;

  t_value() : _v(Null) {}
  // Over storage that already holds a scalar (in-place re-classing of its
  // owner): the word stays as it is.
  explicit t_value(reclass_t) {}
  // Holds the word as it is: no check against the reserved words.
  t_value(T v) : _v(v) {}
  t_value(const t_value&) = default;
  t_value& operator=(const t_value&) = default;
  t_value& operator=(T v) {
    _v = v;
    return *this;
  }

  // The word, or the default when it is null or special.
  T val() const { return (_v == Null || _v == Special) ? Default : _v; }
  // The word unless it is null (a special word comes back as it is).
  T val(T fallback) const { return _v == Null ? fallback : _v; }

  bool is_defined() const { return !(_v == Null); }
  bool is_undefined() const { return _v == Null; }
  bool is_inherit() const { return _v == Special; }

  static constexpr T null_value() { return Null; }
  static constexpr T inherit_value() { return Special; }

  // Nothing when the other is null; otherwise a null scalar first becomes 0,
  // then a non-zero other is ORed in and a zero other sets it to 0.
  void merge(const t_value& other) requires std::is_integral_v<T> {
    if (other._v == Null) return;
    if (_v == Null) _v = 0;
    if (other._v != 0)
      _v = T(_v | other._v);
    else
      _v = 0;
  }

  // The held word itself.
  T _v;
};

// The instances in use.
// Style and view values, enumerated keywords ("inherit" is special).
using int_v = t_value<int, 0, int(0x80000000u), int(0x80000001u)>;
// Tag and symbol ids, cached hashes, number-format fields.
using uint_v = t_value<unsigned, 0u, 0xFFFFFFFFu, 0xFFFFFFFEu>;
// Window and view settings that read 255 while unset.
using uint255_v = t_value<unsigned, 255u, 0xFFFFFFFFu, 0xFFFFFFFEu>;
// Settings and number-format fields that are unset at 255.
using byte_v = t_value<unsigned, 0u, 255u, 0xFFFFFFFFu>;
// Floating-point settings: +infinity is null; there is no second state.
using float_v = t_value<float, 0.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity()>;
// List-marker values.
using marker_v = t_value<int, 0, -32768, -32768>;
using marker_max_v = t_value<int, 0, 0x7FFFFFFF, 0x7FFFFFFF>;

// --- enumerated keywords ----------------------------------------------------------------
// The text of an enumerated scalar: empty when null, "inherit" when special,
// the name of the first item with the value, else "{unknown}".
template <class S> slice<char16_t> to_name(const S& v, slice<html::enum_def::item> items) {
  if (v.is_undefined()) return slice<char16_t>();
  if (v.is_inherit()) return make_slice(u"inherit");
  const int32_t x = int32_t(v.val());
  for (const html::enum_def::item& it : items)
    if (it.value == x) return make_slice(it.name);
  return make_slice(u"{unknown}");
}

// Reads a keyword of the definition, ignoring case: "inherit" sets the
// special word, an item's name sets its value. False, with `out` unchanged,
// for any other text.
template <class S> bool parse(slice<char16_t> text, const html::enum_def& def, S& out) {
  if (equal_ignore_case(text, u"inherit")) {
    out = S(S::inherit_value());
    return true;
  }
  for (const html::enum_def::item& it : def.items) {
    if (equal_ignore_case(text, it.name)) {
      out = S(typename S::value_type(it.value));
      return true;
    }
  }
  return false;
}

// Reads space-separated flag keywords of the definition and merges each into
// `v`; true when at least one of them was a keyword.
template <class S> bool parse_flags(slice<char16_t> text, const html::enum_def& def, S& v) {
  bool any = false;
  tokenizer<char16_t> words(text, make_slice(u" "));
  slice<char16_t> word;
  while (words.next(word)) {
    S one;
    if (!parse(word, def, one)) continue;
    v.merge(one);
    any = true;
  }
  return any;
}

}  // namespace tool

namespace html {

template <class S> bool enum_def::parse(S& out, tool::slice<char16_t> keyword) const {
  return tool::parse(keyword, *this, out);
}

template <class S> const char16_t* enum_def::name_of(const S& v, const enum_def& def) {
  const tool::slice<char16_t> n = tool::to_name(v, def.items);
  return n.start ? n.start : u"";
}

// The flags a text names, for an attribute such as "window-blurbehind"
// ("dark source-desktop"): starting from an undefined holder, every
// space-separated name of E's definition is merged in (a non-zero value is
// ORed in, a zero value such as "none" resets the holder to 0); words that
// are no name are skipped, so a text without a known name leaves the holder
// undefined.
template <class E> tool::int_v flags_from_text(tool::slice<char16_t> text) {
  tool::int_v holder;
  tool::parse_flags(text, enum_def_of<E>(), holder);
  return holder;
}

}  // namespace html
