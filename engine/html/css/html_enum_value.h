// html::enum_v<E>: the stored code of an enumerated property, bound to the
// property's keyword table (html_css_keywords.h); and the small value
// constructors that intrinsic styles, value parsers and behaviors share.
//
// A code is a nullable 32-bit word: 0x80000000 undefined (not set),
// 0x80000001 "inherit", anything else a code of the table (a code without
// a keyword, such as the image flow 15, is still a valid code).
#pragma once

#include <cstdint>

#include "engine/html/css/html_css_keywords.h"
#include "engine/html/style/html_length.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_tvalue.h"
#include "engine/tool/tl_value.h"

namespace html {

// The units of the null values that stand for keywords.
inline constexpr uint32_t inherit_units = 0xFFFF;
inline constexpr uint32_t none_units = 0xAFEE;
inline constexpr uint32_t auto_units = 0xAFEF;
inline constexpr uint32_t cancel_units = 0xAFED;

// The keyword "none" as a text, narrow and wide.
extern const tool::string none_name;
extern const tool::ustring none_uname;

template <class E> class enum_v : public tool::int_v {
 public:
  using code_type = E;

  enum_v() = default;
  enum_v(int code) : tool::int_v(code) {}
  enum_v(E code) : tool::int_v(int(code)) {}
  // Starts undefined and sets the code from the value (see set).
  explicit enum_v(const tool::value& v) { set(v); }

  // E's keyword table.
  static const enum_def& definition() { return enum_def_of<E>(); }

  // The code; 0 when undefined; the inherit word as it is.
  int val() const { return is_undefined() ? 0 : _v; }
  bool is(E code) const { return _v == int(code); }

  // Sets the code from a parsed value, the first rule that applies
  // deciding: undefined: false; the inherit marker: inherit; the none and
  // auto markers: the keywords "none" and "auto" when the table has them;
  // an enumerated value of this table: its code; a string: its text as a
  // keyword; an integer: stored as the code. Otherwise false, the code
  // unchanged.
  bool set(const tool::value& v) {
    if (v.is_undefined()) return false;
    if (v.is_null()) {
      if (v.units() == inherit_units) {
        _v = inherit_value();
        return true;
      }
      if (v.units() == none_units) return set_keyword(tool::make_slice(u"none"));
      if (v.units() == auto_units) return set_keyword(tool::make_slice(u"auto"));
      return false;
    }
    if (v.is_enum(definition())) {
      _v = v.get_enum();
      return true;
    }
    if (v.is_string()) {
      const tool::ustring text = v.get_string();
      return set_keyword(text.chars());
    }
    if (v.is_int()) {
      _v = v.to_int();
      return true;
    }
    return false;
  }
  // Sets the code from a keyword (ignoring case; "inherit" included).
  bool set_keyword(tool::slice<char16_t> keyword) { return definition().parse(*this, keyword); }

  // Flag lists ("font-variant-ligatures", "text-decoration-line") add to
  // the code rather than replace it (tool::t_value::merge: a code of 0
  // clears, any other is ORed in). One value: parsed as by set into a
  // fresh code, then merged; false, this code unchanged, when it does not
  // parse.
  bool merge_keyword(const tool::value& v) {
    enum_v one;
    if (!one.set(v)) return false;
    merge(one);
    return true;
  }
  // Every item that parses is merged, in order; true when any did. The
  // code is not cleared first, so a later declaration adds to an earlier
  // one unless it holds a keyword of code 0.
  bool merge_keywords(tool::slice<tool::value> items) {
    int taken = 0;
    enum_v acc;
    for (const tool::value& v : items) {
      if (!acc.merge_keyword(v)) continue;
      merge(acc);
      ++taken;
    }
    return taken > 0;
  }
  // Undefined: the undefined value; inherit: the inherit marker; otherwise
  // an enumerated value (kind 20) of the code and this table.
  tool::value to_value() const {
    if (is_undefined()) return tool::value();
    if (is_inherit()) return tool::value::make_raw(tool::value::t_null, inherit_units, 0);
    return tool::value::make_enum(definition(), val());
  }
  operator tool::value() const { return to_value(); }
  // The keyword of the code ("" undefined, "inherit", "{unknown}").
  const char16_t* name() const { return enum_def::name_of(*this, definition()); }
};

// The family text "inherit" that "font-family: inherit" and the "font"
// shorthand store: one string made on first use and shared for the
// process's life.
tool::string inherit_text();

// A "scroll-manner" value ("scroll-manner", "scroll-manner-x", "-y", and
// the second item of "overflow"): the none and inherit markers and a
// function value named exactly "scroll-manner" (with whatever parameters it
// has) are copied into `dst`; anything else answers false, `dst` unchanged.
bool set_scroll_manner(tool::value& dst, const tool::value& v);

// Length values (kind 8): number x 1000 in the unit.
tool::value length_dip(uint64_t n);
tool::value length_em(uint64_t n);
tool::value length_em(double x);
tool::value length_flex(uint64_t n);
tool::value length_percent(uint64_t n);
tool::value length_px(uint64_t n);
// A percentage length (unit 3) holding n x 1000, stored directly.
tool::value percent_value(int n);
// A length of the keyword unit holding a keyword code (11 auto, 13
// min-content, 14 max-content, 16 cover, 17 contain, ...).
length_v keyword_length(int code);
// The values the style property getters answer: an enumerated value (kind
// 20) of a code and its keyword table; a length (kind 8) of the keyword
// unit holding a keyword code; whether a value is an object proxy (kind
// 13) with a unit word of 0, a bare object.
tool::value make_enum_value(int code, const enum_def& table);
tool::value make_keyword_length(int code);
bool is_bare_object(const tool::value& v);
// A function value (kind 11) with the name and no parameters.
tool::value named_function_value(const tool::ustring& name);

}  // namespace html
