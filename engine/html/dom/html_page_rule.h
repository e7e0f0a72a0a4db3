// html::page_rule: what a document's style sheets ask of the paper it is
// printed on (`@page { size: ...; margin: ... }`), in points (72 to the
// inch), so that a pager can take it at any printer's resolution.
//
// Invariants: a declared size has both sides above zero; each margin side
// is either declared (zero or more) or not, and an undeclared side leaves
// the page template's own edge where the template puts it. A later @page
// replaces only what it declares (the sheets' order decides).
//
// Costs: a few numbers per document. Misuse: none; every reader checks
// `has_size` and `has_margin` first.
#pragma once

namespace html {

struct page_rule {
  bool has_size = false;
  float width_pt = 0;
  float height_pt = 0;
  // top, right, bottom, left
  bool has_margin[4] = {false, false, false, false};
  float margin_pt[4] = {0, 0, 0, 0};

  bool declares_margin() const { return has_margin[0] || has_margin[1] || has_margin[2] || has_margin[3]; }
  bool empty() const { return !has_size && !declares_margin(); }
};

}  // namespace html
