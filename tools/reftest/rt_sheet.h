// The declarations of a style sheet as the lifts read them (rt_lift.h):
// every "name: value" of a rule's block (inside conditional at-rules such
// as @media too) or of a style attribute's text, with where it stands, so
// that a lift can replace it. Comments and strings are passed over; a
// declaration ends at a ";" or at its block's "}" outside brackets and
// strings. The value keeps its text as written, "!important" taken off and
// noted.
//
// Costs: one pass over the text. Misuse: the offsets are the scanned
// text's.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace reftest {

struct css_declaration {
  std::string name;   // lower case
  std::string value;  // trimmed, without !important
  bool important = false;
  size_t start = 0, end = 0;  // the declaration's text, its ";" left out
  std::string selector;       // its rule's selector, trimmed ("" in a style attribute)
};

// The text with each declaration that `rewrite` answers for replaced by its
// answer (the declaration's whole text: name, value and all). `block` holds
// every declaration of the same block, in order. A style attribute's text
// is one block (`list` true).
using declaration_rewrite =
    std::function<std::optional<std::string>(const css_declaration& d, const std::vector<css_declaration>& block)>;
std::string rewrite_declarations(const std::string& css, bool list, const declaration_rewrite& rewrite);

// The value's items split at white space outside brackets and strings
// ("1px solid rgb(0, 0, 0)" gives three).
std::vector<std::string> value_items(const std::string& value);

// "name: value" with " !important" when the declaration is.
std::string declaration_text(const std::string& name, const std::string& value, bool important);

}  // namespace reftest
