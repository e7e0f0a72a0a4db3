// Reading CSS values from the token stream into tool::value items.
//
// A declaration's value is a list of tool::value items:
//   keywords       "none", "inherit", "auto": null values whose units say
//                  which (none_units, inherit_units, auto_units)
//   identifiers    strings with units 0xFFFF; quoted text: units 0
//   url(), library(), path(), icon(): strings with units 3, 5, 6 and 7
//   numbers        integers (units 0; resolutions "dpi": units 1), floats,
//                  lengths (number x 1000 and the unit), durations in
//                  seconds, angles in radians (units 0), colours
//   functions      function values (a name and the arguments, named ones
//                  under a symbol key)
//   calc()         a compiled expression held as an object value
//   comma groups   arrays with units 0 (followed by a comma) and 1 (the last
//                  group); slash pairs: arrays with units 3; a spread list
//                  (a constant of several values): units 4
// Two families of readers exist: the declaration reader (parse_value_list,
// parse_value) for property declarations, and the generic readers
// (read_value, read_statement_values, read_attribute_values,
// read_function_value) for at-rules, variables, attribute declarations,
// mixin arguments and function arguments. They differ where the comments
// say so.
//
// Constants ("@name") come from the scope bag given, else the document's
// bag, walking up the parents. Function values nested in arguments and
// slash pairs nested in arguments are bounded
// (selector_source::max_nesting); deeper text fails.
#pragma once

#include <cstdint>

#include "engine/gool/gool_types.h"
#include "engine/html/css/html_css_istream.h"
#include "engine/html/css/html_enum_value.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_value.h"

namespace html {

class document;
class style_bag;
class style_prop_list;

// --- the declaration reader ------------------------------------------------------------------
// Reads a declaration's value list up to ";" or "}" (not consumed) or the
// end of the text, appending to `out`. `important` becomes 1 at
// "!important". Mode 2 reads in list mode (the whole list is one last
// comma group). False for a malformed declaration, the stream then past
// its end.
bool parse_value_list(document* doc, const tool::string& base_url, selector_source& s, tool::array<tool::value>& out,
                      uint8_t& important, style_bag* scope, int mode);
// Reads one value and appends what it makes (nothing for ";", "}", ",",
// the end of the text and "!important").
bool parse_value(document* doc, const tool::string& base_url, selector_source& s, tool::array<tool::value>& out,
                 uint8_t& important, style_bag* scope);

// --- the generic readers ------------------------------------------------------------------------
// One token: names "true", "false", "null", colours, size keywords, else a
// plain string; constants (failing when undefined); numbers; url(),
// path(), icon(), library(); functions; colours. calc() fails here.
bool read_value(document* doc, const tool::string& base_url, selector_source& s, tool::value& out);
// Values up to the end of a statement (";" consumed, ")" and "}" given
// back), each appended with append_value. A constant replaces what was read
// before it. False after skipping a statement it cannot read (a comma is
// one).
bool read_statement_values(document* doc, const tool::string& base_url, selector_source& s, tool::value& out,
                           style_bag* bag = nullptr);
// As read_statement_values, for a variable's value, where commas split the
// values into comma groups, as a declaration's (arrays with units 0, the
// last 1), held in a spread list (units 4): a variable may hold a list.
bool read_variable_values(document* doc, const tool::string& base_url, selector_source& s, tool::value& out,
                          style_bag* bag = nullptr);
// As read_statement_values, but the end of the text fails, a constant
// replaces the whole result and ends the reading, and angles fail.
bool read_attribute_values(document* doc, const tool::string& base_url, selector_source& s, tool::value& out,
                           style_bag* bag = nullptr);
// Right after a function token: the arguments up to ")" into a function
// value named by the token.
bool read_function_value(document* doc, const tool::string& base_url, selector_source& s, tool::value& out);
// One argument up to "," or ")" (given back); `name` receives the name of
// a "name: value" argument.
bool read_function_argument(document* doc, const tool::string& base_url, selector_source& s, tool::ustring& name,
                            tool::value& out);
// Compiles the inner text of a calc() token and appends the compiled
// expression (an object value over a tool::eval::conduit) to `out`. A
// syntax error prints "%s at (%s(%d)\n" (channel 1, level 2) and answers
// false. `bag`, when given, answers the expression's "@name" constants.
bool read_calc_expression(document* owner, style_bag* bag, const tool::string& source_url, selector_source& s,
                          tool::slice<char16_t> text, tool::array<tool::value>& out);

// The first value of a text, read with read_value (the document's URL as
// source and base).
bool value_from_text(document* doc, tool::slice<char16_t> text, tool::value& out);
bool value_from_utf8(document* doc, tool::slice<char> text, tool::value& out);
// A bare name: "--x" a symbol; "none" the none value; a size keyword an
// integer whose units are the keyword unit and whose data is its code; a
// colour; else a symbol.
void value_from_name(tool::value& out, tool::slice<char16_t> name);
// Reads a property's value list from the stream and sets it into `target`
// (one item, or an array of units 0 of all): 0 done, 2 the text does not
// parse.
int apply_value_text(document* doc, style_prop_list* target, selector_source& s, int property_id);

// --- small constructors ------------------------------------------------------------------------
tool::value none_value();
tool::value inherit_value();
tool::value auto_value();
tool::value url_value(const tool::ustring& text);
tool::value path_value(const tool::ustring& text);
tool::value library_value(const tool::ustring& text);
tool::value icon_value(const tool::ustring& text);
tool::value resolution_value(int dpi);
// An array value over an existing array payload, with its units replaced.
tool::value array_value(tool::array_value* a, uint32_t units);
// The keyword length auto.
tool::value auto_length();
// The iteration count that stands for "infinite".
inline constexpr int infinite_count() { return -3; }
// Appends to a statement list: an array gets the item pushed; a defined
// single value first becomes a one-item array with units 4; an undefined
// list is replaced by the item.
void append_value(tool::value& list, const tool::value& item);

// --- tests on values -----------------------------------------------------------------------
// The inherit marker, or the keyword length inherit.
bool is_inherit_value(const tool::value& v);
bool is_none_value(const tool::value& v);
// The auto marker, or the keyword length auto.
bool is_auto_value(const tool::value& v);
// A length, a percentage length or the integer 0.
bool is_offset_value(const tool::value& v);
bool is_url_value(const tool::value& v);
bool is_library_value(const tool::value& v);
bool is_path_value(const tool::value& v);
bool is_icon_value(const tool::value& v);
bool is_selector_value(const tool::value& v);
bool is_angle_value(const tool::value& v);
bool is_length_value(const tool::value& v);
// A number, or a percentage length.
bool is_number_or_percent(const tool::value& v);
// True, with the number, for a number value.
bool value_to_float(float& out, const tool::value& v);

// --- function values -------------------------------------------------------------------------
// True when the value is a call of exactly that name (letter case matters)
// with exactly one argument (the first two forms) or two (the third); each
// argument's text then goes to its output (empty for an argument that is
// no string), as UTF-8 or as wide text. url(a, b) does not match the
// one-argument form; the outputs stay as they were on a mismatch.
bool match_function_value(const tool::value& v, const char16_t* name, tool::string& arg);
bool match_function_value(const tool::value& v, const char16_t* name, tool::ustring& arg);
bool match_function_value(const tool::value& v, const char16_t* name, tool::ustring& arg1, tool::ustring& arg2);
// For a call of that name with exactly one argument, the callback's answer
// on that argument; false for any other value.
bool call_with_function_argument(const tool::value& v, const char16_t* name, bool (*callback)(const tool::value&));

// --- colours and size keywords ---------------------------------------------------------------
// The colour of a text: "inherit" the inherit colour, "none" white with
// alpha 0, otherwise the lower-cased text as colour syntax; an empty or
// unknown text gives the undefined colour.
gool::color_v color_from_text(tool::slice<char16_t> text);
// The colour of a value: the inherit marker the inherit colour, the none
// marker transparent white, a colour value its colour, anything else the
// undefined colour.
gool::color_v color_from_value(const tool::value& v);
// Stores color_from_value and answers whether the colour is defined.
bool parse_color_value(gool::color_v& out, const tool::value& v);
// The length a dimension token's text or a size keyword gives ("*" alone
// is one share of free space), as html::length_v reads it; undefined when
// none.
tool::value length_from_text(tool::slice<char16_t> text);

// --- lengths ---------------------------------------------------------------------------------
// The value-to-length conversion (html::length_v::from_value): `mode` says
// what a bare number is (0 unitless, 1 px, 2 dip, 3 a fraction as percent).
bool length_from_value(length_v& out, const tool::value& v, int mode);
// The text of a length (html::length_v::to_string).
tool::ustring length_text(const length_v& l);

// --- variable references -----------------------------------------------------------------------
// A function value named "var", "color" or "length" whose first parameter
// is a string: its name (without a leading "--", as UTF-8) and, when there
// is a second parameter, the default. False, both unchanged, otherwise.
bool parse_var_reference(const tool::value& v, tool::string& name, tool::value& def);
// For every item of `other`: an undefined value removes the key from
// `map`, any other value is stored under its key.
void merge_value_map(tool::value& map, const tool::value& other);

}  // namespace html
