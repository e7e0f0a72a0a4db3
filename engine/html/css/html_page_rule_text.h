// html::read_page_rule_block: reads the declarations of a `@page` block
// (the text between its braces) into a page rule.
//
// Taken: `size` as a paper name (A3, A4, A5, B4, B5, JIS-B4, JIS-B5,
// letter, legal, ledger), optionally with `portrait` or `landscape`, as one
// or two absolute lengths (the first the width; one length makes a
// square), or `auto` (the printer's paper: no size declared); `margin`
// with one to four lengths (top, right, bottom, left as for any box) and
// `margin-top`, `margin-right`, `margin-bottom`, `margin-left`. Lengths
// are absolute (in, cm, mm, Q, pt, pc, px at 96 to the inch; a bare 0).
// A declaration that is not understood (a relative length, a negative
// margin, an unknown name or property) is skipped alone and named in
// `skipped`, each followed by "; ", so the caller can report it; what the
// block declares well is taken.
#pragma once

#include "engine/html/dom/html_page_rule.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace html {

void read_page_rule_block(tool::slice<char16_t> block, page_rule& into, tool::string& skipped);

}  // namespace html
