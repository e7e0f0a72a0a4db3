// Formatted text from script values, for console output and the bindings
// that print: `xcontext::format` (declared with the per-call context) and
// the HTML escaping of its "S" conversion.
//
// The format syntax: "%", any number of decimal digits, "." and "*", then
// one conversion letter - s S (text, S escaped for HTML), d i o x X u c C b
// (32-bit integers; "<NaN>" without a number), f g G e E (doubles; "<NaN>"
// for a failed conversion and for +Infinity), v V O (JSON text, V and O
// indented by two). "*" takes a value as width or precision (at least 1).
// Any other character ends the conversion, which is then printed as
// written; "%%" prints one "%". Values left over follow, each as text after
// one space.
//
// A width or precision (written or from "*") above `format_field_limit`
// counts as the limit, here and in `dvjs::printf`: a script's "%999999999d"
// must not ask for a gigabyte.
#pragma once

#include <cstdint>

#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_ustring.h"

namespace dvjs {

class xcontext;

constexpr int format_field_limit = 4096;

// The conversion text with every run of digits worth more than the limit
// written as the limit (a leading "0", the zero-fill flag, is kept).
tool::ustring bounded_conversion(const tool::ustring& conv);

// What a formatter does with the directives of a format; the scanner
// (`scan_format`) reads the format and calls it.
class format_directives {
 public:
  // A "*" in a directive: the width or precision it stands for, taken from
  // the formatter's values.
  virtual int32_t star() = 0;
  // A conversion letter ends a directive: appends its text and answers
  // true, or answers false when the letter is no conversion (the scanner
  // then prints the directive as written). `conv` is "%" with the digits,
  // "." and the numbers from "*" read so far, without the letter.
  virtual bool convert(tool::array<char16_t>& out, const tool::ustring& conv, char16_t letter) = 0;

 protected:
  ~format_directives() = default;
};

// Appends the format's text with each directive replaced: text up to a zero
// code unit or the end; "%%" gives "%"; a directive cut by the end or by a
// zero gives nothing.
void scan_format(tool::array<char16_t>& out, tool::slice<char16_t> fmt, format_directives& d);

// The "v" (compact), "V" and "O" (indented by two) directives: the value's
// JSON text (xcontext::to_json).
void json_directive(const xcontext& c, tool::array<char16_t>& out, char16_t letter, JSValueConst v);

// Appends the text with " & ' < > escaped as entities and every code unit
// below 32 as a decimal character reference.
void html_escape(tool::array<char16_t>& out, tool::slice<char16_t> text);

}  // namespace dvjs
