// Lifts: rewrites of the suite's files that undo one rule of the engine's
// dialect each, so that a test that fails only by the rule passes once its
// files are rewritten. A lift is named by the rule it undoes (the dialect
// table of docs/CSS.md) and is made of up to three parts:
//
// - a sheet rewrite, run over every linked style sheet and over the style
//   of a page (its style elements and style attributes);
// - a page rewrite, run over the markup of a page;
// - a first rule, put in a style element of its own first in the page's
//   head, so that the page's own rules win over it as they win over the
//   master style sheet.
//
// A set of lifts rewrites a file with each lift's parts in the order of the
// table (lifts()), the first rules joined in one style element. The runner
// paints a test and its references through the same set; a file neither a
// page (.htm, .html, .xht, .xhtml) nor a sheet (.css) is left as it is.
//
// Invariants: a rewrite leaves a file it has nothing to undo in as it was
// (so that a lift never changes a page its rule does not touch beyond its
// first rule), and every lift of the table undoes a rule that the dialect
// table names (the runner checks the names against it).
#pragma once

#include <string>
#include <vector>

namespace reftest {

enum class file_kind { page, sheet, other };
file_kind kind_of(const std::string& path);

struct lift {
  const char* rule;        // the dialect rule it undoes
  const char* first_rule;  // CSS put first in every page, or ""
  // `list`: the text is a style attribute's, one block of declarations
  std::string (*sheet)(const std::string& css, bool list);  // or null
  std::string (*page)(const std::string& markup);           // or null
};

// The table of lifts, in the order a set applies them.
const std::vector<lift>& lifts();
const lift* lift_for(const std::string& rule);

// The file's text under the set of lifts.
std::string lifted(const std::vector<const lift*>& set, const std::string& path, const std::string& text);

// The text of every style element and style attribute of a page through
// `rewrite` (an attribute's value is written back between double quotes,
// so a rewrite that adds a '"' must escape it).
std::string rewrite_page_styles(const std::string& markup, std::string (*rewrite)(const std::string&, bool list));

// The markup with `css` in a style element of its own first in its head
// (else first in its root element, else at its start).
std::string with_first_rule(const std::string& markup, const std::string& css);

}  // namespace reftest
