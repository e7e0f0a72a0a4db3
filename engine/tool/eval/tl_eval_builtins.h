// What the expression language answers by itself, without its host: the
// global functions (int, float, min, max, limit, rgb, rgba, pixels, var,
// length, color), the string methods (toUpper, toLower, substr, compare,
// toUrl) and the `length` attribute of strings. The machine dispatches a
// call here when its callee is no function of the program.
#pragma once

#include "engine/tool/eval/tl_eval_vm.h"
#include "engine/tool/tl_value.h"

namespace tool::eval {

// The global function `id` with `argc` arguments; false for an id that is
// no global function. Raises "wrong number of arguments" (error 12).
bool call_builtin(vm& m, int id, int argc, const value* argv, value& result);
// The string method `id` of `s`; false when there is none (or compare is
// given no string).
bool call_string_method(int id, const ustring& s, int argc, const value* argv, value& result);
// The attribute `id` of a string: only `length`.
bool string_attribute(int id, const ustring& s, value& result);
// The text of a value in string operations: a string's characters, any
// other value's text form (empty for undefined).
ustring text_of(const value& v);
// The number of a value in floating-point arithmetic: a colour counts as
// its packed word, everything else as tool::value reads it.
double double_view(const value& v);
// Orders two texts by their UTF-16 units (a proper prefix first): -1, 0, 1.
int compare_texts(slice<char16_t> a, slice<char16_t> b);
// The URL value of a text: the text escaped as a path, as a string value of
// units string_url. url(...) literals and toUrl() make it.
value url_value(slice<char16_t> text);

}  // namespace tool::eval
