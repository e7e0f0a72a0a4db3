// Line breaking of a text flow: the paragraph's text broken greedily into
// lines at the text block's width, and its min-content and max-content
// widths.
//
// Breaking works on chunks: the stretch of clusters from one break
// opportunity to the next, its trailing white space measured apart. An
// inline element is a chunk of its own; a floated one is placed beside the
// current line, or deferred below it when it does not fit or another float
// waits already; an absolutely positioned one takes no room. Widths are
// sums of the shaped advances (nothing is shaped again): scripts and bidi
// levels play no part here, lines are reordered when they are arranged
// (html_text_flow_arrange.h). An inline element's width is its whole-pixel
// margin box; a line still takes it when the exact widths of its lengths
// (ems of a fractional font size, halves of an odd width) fit the block's
// exact width, so boxes that exactly fill a line do not wrap for their
// rounding.
//
// Of each position's break byte only the condition after it and the white
// space bit (through text_flow::is_space) are read.
//
// Style codes read from the text block's used style: white-space (0 normal,
// 1 nowrap, 2 pre, 3 pre-wrap: lines wrap under normal and pre-wrap, white
// space collapses under normal and nowrap), overflow-wrap and word-break
// (a long word is cut under break-word or break-all, but only where the
// text's own white-space wraps: a "nowrap" span keeps its words whole and
// overflows), direction, the text
// indent of the first line (taken from the line's start edge, after the
// floats placed in the line, and counted in the widest line), tab-size (8
// when not set; 0 gives tabs no width).
#pragma once

#include <cstdint>

#include "engine/gool/gool_geom.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"

namespace html {

class element;
class view;

namespace tflow {

// An inline element with flexible horizontal lengths met on a line, and
// its glyph.
struct flex_inline {
  tool::handle<element> elem;
  uint32_t glyph = 0;
};

// One measured chunk.
struct chunk {
  text_pos next;                      // the cursor after the chunk
  element* inline_element = nullptr;  // the chunk is this inline element
  float width = 0;                    // without its trailing white space
  float space = 0;                    // the trailing white space
  // How much wider the inline element's margin box is than its exact
  // width for its lengths being rounded to whole pixels one by one.
  float rounding = 0;
  bool must_break = false;  // a line break follows the chunk
};

// What filling one line finds: the free range of the line (floats placed
// on it narrow it), the floats deferred below it, its flexible inline
// elements, the width of the last chunk measured and the line's width
// without its trailing white space.
struct line_fill {
  gool::geom::range_t<int> x_range;
  tool::array<tool::handle<element>> deferred_left;
  tool::array<tool::handle<element>> deferred_right;
  // The floats placed beside the line while it was filled, in order: a
  // line laid again takes them back first.
  tool::array<tool::handle<element>> placed;
  tool::array<flex_inline> flex_items;
  float chunk_width = 0;
  float line_width = 0;

  void clear();
};

// Measures the chunk that begins at `cursor` (tabs count from line_start,
// and are placed there only with `place_tabs`);
// false only when the cursor is at or past the end of the text. A chunk
// always keeps its first cluster; a further cluster whose width would
// bring the chunk to `limit` or beyond is left for the next chunk.
// Whether the cluster at the cursor is white space that collapses away at
// a line's start: a space no wider than its font's, so one that carries
// the margin, border or padding of an inline box opening there keeps its
// place (and that box's edges with it).
bool space_collapses_at_line_start(text_flow& f, view* v, const text_pos& c);

bool next_chunk(text_flow& f, view* v, element* e, const text_pos& line_start, const text_pos& cursor, chunk& out,
                float limit, bool place_tabs = true);
// The width of the tabs between two cursors, each written into the placing
// advance of its glyph (unless `place` is false: measuring only): a tab
// reaches the next tab stop, the stops lying
// every tab-size space advances of the element's font from the line start
// (the clusters before it measured as shaped). Costs a walk from the line
// start.
float tab_width(text_flow& f, view* v, element* e, const text_pos& line_start, const text_pos& from, const text_pos& to,
                bool place = true);
// The advance of a tab at `x` from the line start: to the next multiple of
// `interval`, or the one after when that is less than half a `space` away;
// 0 for an interval of 0 (tab-size 0), which is never divided by.
float tab_stop_distance(float x, float interval, float space);
// Finds the chunks of the line at y that starts at `start` (no further
// than `end`), in the room the floats leave over its first `rows` rows;
// false when nothing was taken. `forced` takes the first chunk even when it
// overflows the line.
bool fill_line(text_flow& f, view* v, element* e, bool wrap, int y, const text_pos& start, uint32_t end, bool forced,
               text_pos& line_end, line_fill& line, int rows = 1);
// Lays out every line of the flow (placing floats met in the text) and
// answers the bottom of the content, inner bottom border and padding
// included; 0 for an empty text.
int layout_lines(text_flow& f, view* v, element* e);
// Lays out the lines of the text from `from` (a line's start) to `to`,
// from y, appending them and their pieces to the flow's records; answers
// the y below the last, rounded from the lines' exact pitches, and in
// `fraction` (when given) the 64ths the exact y lies beyond it
// (html_fine_pixels.h); the exact start lies `start_fraction` 64ths beyond
// y. The placing advances of those glyphs must start as the shaped ones.
int layout_line_range(text_flow& f, view* v, element* e, int y, const text_pos& from, uint32_t to,
                      int* fraction = nullptr, int start_fraction = 0);
// The lines among [from, to) that do not end with a line feed, the
// text's last line apart: the wrapped ones.
int count_soft_breaks(const text_flow& f, int from, int to);
// Whether lines laid out for one box width are those another box width
// gives: for a plain flow aligned to the left without wrapped lines, a
// width that is not narrower, or one whose line range still holds the
// widest hard line (intrinsics known). Lines of text that does not wrap
// never depend on the width.
bool lines_hold_at(const text_flow& f, view* v, element* e, int box_width);
// The widest hard line and the widest chunk of [from, to), each with the
// number of lines (chunks) of exactly that width; `from` starts a hard
// line and `to` ends one or is the text's length (only then does the
// text's last, unbroken line count). A tab's width counts from its hard
// line's start, so a stretch measures as the whole text's walk measures
// it. Measures only: no placing advance is written.
text_flow::extent_count measure_extent(text_flow& f, view* v, element* e, uint32_t from, uint32_t to);
// The min-content and max-content widths of an extent for a style: equal
// for text that does not wrap; the widest chunk (10 when long words may be
// cut) and the widest hard line for text that does.
void extent_widths(const text_flow::extent_count& x, const style& s, int& min_width, int& max_width);
// The flow's min-content and max-content widths (extent_widths of the
// whole text; 0 and 0 without runs), the extent kept in f.intrinsics.
void calc_intrinsic_widths(text_flow& f, view* v, element* e, int& min_width, int& max_width);

}  // namespace tflow
}  // namespace html
