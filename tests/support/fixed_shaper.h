// Test support: a deterministic shaper that fills text flow records without
// fonts, so that tests of the flow's own logic (clusters, letter spacing,
// breaking, arrangement) never depend on a font.
//
// Every piece of text becomes one run at the level the test gives it. Each
// code unit is one glyph (id = the code unit) of the piece's fixed advance,
// except:
//  - a combining mark (U+0300-U+036F) joins the cluster before it: it keeps
//    its own glyph, and its cluster-map value is that of its base;
//  - a pair listed in `ligatures` is one glyph whose advance is the piece's;
//  - an inline element (`object`) is one position holding 0 with one glyph
//    (id 0) whose advance is the object's width.
//
// Break rules, position by position (bits of gool::tflow::line_breakpoint;
// both conditions start at "may not"):
//   U+0020, U+0009, U+3000   white space; a break can follow, unless the next
//                            position is white space as well
//   U+00A0                   white space; no break on either side
//   U+000A                   white space; a break must follow
//   U+00AD                   soft hyphen; a break can follow
//   '-'                      a break can follow, unless the next is '-'
//   an object                a break can come before and after it
// The condition "after" position i is mirrored as "before" position i + 1
// (a stronger condition wins). The last position keeps "may not" after it,
// unless it is a line feed.
#pragma once

#include <string>
#include <vector>

#include "engine/gool/gool_text_flow.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "engine/tool/tl_handle.h"

namespace dravin_test {

struct shaped_piece {
  std::u16string text;  // empty with `object` set: an inline element
  int level = 0;        // bidi level of the run
  float advance = 10;   // advance of each glyph (an object's width)
  tool::resource* node = nullptr;
  bool object = false;
  uint32_t node_offset = 0;
  int32_t source_delta = 0;  // the run's (gool::tflow::text_run)
};

struct fixed_shaper {
  // Two code units shaped into one glyph.
  std::vector<std::u16string> ligatures;

  // Replaces the flow's text, runs, break properties, cluster map and
  // glyph arrays; the placing advances start as the shaped ones.
  void shape(gool::tflow::text_flow_data& flow, const std::vector<shaped_piece>& pieces) const;
  // The break byte of every position of text (the rules above).
  static void mark_breaks(tool::slice<char16_t> text, tool::array<gool::tflow::line_breakpoint>& out);
};

// A text-flow analyzer (html::tflow::set_text_flow_analyzer) over the
// engine's own content collection: every run of the paragraph is shaped as
// one piece of the fixed shaper, with its node and source offset, at level
// 0 and a 10-pixel advance; an inline element is an object of
// `object_width` pixels; an empty paragraph is the single U+2009.
extern float object_width;
void analyze_fixed(html::view* v, html::element* e, html::tflow::text_flow& flow,
                   tool::slice<tool::handle<html::node>> content);
// Installs analyze_fixed for its lifetime.
struct fixed_analyzer_scope {
  fixed_analyzer_scope();
  ~fixed_analyzer_scope();
  html::tflow::text_flow_analyzer previous;
};

// One left-to-right run per piece of plain text of a 10-pixel advance.
std::vector<shaped_piece> plain_pieces(std::initializer_list<std::u16string> texts);

}  // namespace dravin_test
