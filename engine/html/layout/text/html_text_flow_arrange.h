// Arranging one line of a text flow: the line's runs put in visual order,
// the line aligned or justified, flexible inline elements sized, the
// line's ascent and descent measured from fonts, line-height, baseline
// shifts and vertical alignment, one placed piece (gool::tflow::glyph_run)
// appended per run and one text_line per line, and the line's inline
// elements placed vertically. Hit testing, caret geometry and painting
// read what is appended here.
//
// A piece's x is its left edge when it runs left to right and its right
// edge when it runs right to left. Trailing white space of a line is not
// placed when white space collapses (except in the placeholder flow).
//
// A box of the line placed absolutely or fixed takes no room; its static
// place is where the line has come to when its display is an inline one,
// else the line's start edge (x1) at the line's top, or below the line
// when content comes before it there, as the block it would have been.
//
// Codes: text-align after resolution 1 left, 2 center, 3 right, 4 justify;
// vertical-align 0 auto, 1 top, 2 middle, 3 bottom, 4 sub, 5 super,
// 6 baseline, 7 text-top, 8 text-bottom, 9 text-middle.
#pragma once

#include <cstdint>

#include "engine/html/layout/text/html_text_flow.h"
#include "engine/html/layout/text/html_text_flow_lines.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_slice.h"

namespace html {

class element;
class style;
class view;

namespace tflow {

// Visual order of a line's runs; up to 100 entries without allocating.
using run_order = tool::inline_buffer<uint32_t, 100>;

// Places the line [start, end) in the free range [x1, x2) at y; line_width
// is its width without trailing white space. Answers in `line_pitch` how
// far below y the next line starts, in 64ths of a pixel
// (html_fine_pixels.h): the line's height (ascent plus descent) as its
// line-height gives it before rounding, when one style's band sets it,
// else the whole height. Always true.
bool arrange_line(text_flow& f, view* v, element* e, bool collapse, int y, int x1, int x2, float line_width,
                  tool::slice<flex_inline> flex_items, const text_pos& start, const text_pos& end, int64_t& line_pitch);
// The visual order of `count` runs from `first`, by their bidi levels
// (gool_text_reorder.h); `order` is sized to `count`.
void reorder_runs(const text_flow& f, uint32_t first, uint32_t count, run_order& order);
// Widens the white-space clusters of the line so that it fills [x1, x2);
// nothing when the line has no such cluster or the addition per cluster
// would exceed the font size of the element's style.
void justify(text_flow& f, view* v, element* e, int x1, int x2, const text_pos& start, const text_pos& end);
// Shares the line's free space among the flexible inline elements: seven
// items each (left margin, border, padding, width, right padding, border,
// margin), written back into their layout records and into the placing
// advance of their glyphs.
void distribute_flex(text_flow& f, view* v, element* e, int x1, int x2, tool::slice<flex_inline> flex_items,
                     float line_width);
// text-align against direction and the "left-to-right" mapping: 1..4.
int resolve_text_align(const style& s);
// The vertical-align code an atomic inline box is measured by: middle for
// a box with flexible vertical lengths or a display other than
// inline-block, inline-table, inline and contents; else its
// vertical-align (baseline when not set).
int inline_box_valign(const style& s);

}  // namespace tflow
}  // namespace html
