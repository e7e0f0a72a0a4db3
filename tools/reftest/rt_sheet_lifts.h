// The lifts of the engine's reading of sheet text (rt_lift.h's table names
// them): each writes a sheet (or a style attribute's declarations, `list`)
// again so that the engine reads it as CSS 2.1 reads the original, for its
// own rule of the dialect only, and leaves every other token as written:
//
// - css-escapes: an escape is written as the engine reads it: a hex escape
//   as its six digits (no white space after it to lose), any other escaped
//   character as itself.
// - css-tokens: what CSS reads as one token is written so: at-rule,
//   function, property and media names in lower case; an unquoted url()
//   quoted; a declaration that CSS cannot read for a token of its own (a
//   dimension of an unknown unit, two numbers without space between them,
//   a bad url or string) and a rule whose selector holds a class or id
//   that is no identifier are left out; a string's escaped newline goes.
// - sheet-recovery: only what CSS keeps of a faulty sheet is written: a
//   declaration that is not a name, a colon and a value without blocks is
//   left out, as are unknown at-rules and an @import or @charset where
//   CSS ignores it; the end of the text closes what is open.
// - important-one-token: "!" and "important" written apart are joined.
// - pseudo-class-case: pseudo-class and pseudo-element names in lower case.
// - empty-id-selector: a rule whose selector holds a "#" without a name is
//   left out.
// - refused-value-resets: a declaration of a colour, border, padding,
//   margin, size, font-size, line-height or background property whose
//   value CSS 2.1 cannot use is left out (CSS ignores it; the engine would
//   let it replace what came before).
// - charset-names: an encoding label of the registry that the engine's
//   table lacks is written as the table's name of the encoding (in
//   @charset, and in a page's meta, link and XML declarations).
#pragma once

#include <string>

namespace reftest {

std::string escapes_as_engine_reads(const std::string& css, bool list);
std::string tokens_as_css_reads(const std::string& css, bool list);
std::string recovered_as_css_does(const std::string& css, bool list);
std::string important_joined(const std::string& css, bool list);
std::string pseudo_classes_lowered(const std::string& css, bool list);
std::string empty_ids_dropped(const std::string& css, bool list);
std::string usable_values_only(const std::string& css, bool list);
std::string charsets_named_as_table(const std::string& css, bool list);
std::string page_charsets_named_as_table(const std::string& markup);
std::string families_as_css_reads(const std::string& css, bool list);
std::string fractional_z_index_dropped(const std::string& css, bool list);

// The x-height of the suite's face in em (Ahem's), which the ex lift writes.
constexpr double suite_x_height = 0.8;
std::string ex_as_suite_face(const std::string& css, bool list);

}  // namespace reftest
