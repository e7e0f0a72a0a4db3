// Painting the laid-out text of a text block: html::draw_text_flow paints
// every placed piece (glyph run) of a text flow - its colour chosen, its
// inline background, the selection or marked range, the glyphs, their
// decorations and the highlighter's mark - and draws the inline boxes that
// stand in the lines (inline-blocks, images) through their own drawing
// entry. All the work happens in one html::text_draw_ctx on the stack.
//
// Positions. Pieces are read in the flow's coordinates and drawn at the
// origin given: a piece's x is its left edge when it runs left to right,
// its right edge when it runs right to left; y is the baseline, chosen by
// the piece's vertical alignment exactly as the line layout placed it.
// Selection and marked ranges are glyph positions of the flow.
//
// Colours are resolved only when a piece's style differs from the one
// before, the inline background and the highlighter test only then (or
// when the node changes); pieces are split by value, without allocating.
#pragma once

#include <cstdint>

#include "engine/gool/gool_geom.h"
#include "engine/gool/gool_text_flow.h"
#include "engine/gool/gool_types.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_tvalue.h"

namespace gool {
class font;
class graphics;
class image;
class image_filter;
}  // namespace gool

namespace html {

class element;
class node;
class style;
class view;

namespace tflow {
class text_flow;

// The width of a piece: the placing advances of its glyphs.
float run_width(const text_flow& flow, const gool::tflow::glyph_run& run);
// The piece's horizontal extent: (x, x + width) left to right, (x - width,
// x) right to left.
gool::geom::range_t<float> run_extent(const text_flow& flow, const gool::tflow::glyph_run& run);
// The style of the piece's text: its mark's style when it carries one,
// else the used style of its element.
style* run_style(const gool::tflow::glyph_run& run, view* v);
// The inline background of a piece of text: its mark style's own
// background colour when defined; else, walking from the element that
// holds the node (an element node itself) up through the layout parents
// to (not including) the text block and stopping at the first element
// that is not laid out inline, the first defined background colour met;
// else undefined.
gool::color_v run_background_color(const gool::tflow::glyph_run& run, view* v, element* block);
// Whether the same walk meets `target`.
bool run_in_highlight(const gool::tflow::glyph_run& run, view* v, element* block, element* target);
// The line's vertical span (top, top + height), moved down by `dy`.
gool::geom::range_t<int> line_span(const gool::tflow::text_line& line, int dy = 0);
// Cuts the piece (a copy) at the first glyph whose cumulative advance from
// its first glyph exceeds `width` (never the first glyph with
// `keep_first`): its glyph count becomes that glyph's index. Answers where
// the kept part ends: x plus the advance kept, minus it right to left
// (html_text_overflow_paint.cpp).
float cut_run(gool::tflow::glyph_run& run, const text_flow& flow, float width, bool keep_first);
// The total width of the pieces.
float runs_width(const text_flow& flow, tool::slice<gool::tflow::glyph_run> runs);

}  // namespace tflow

// What a text block's selection drawing asks the text painting to mark.
// Ranges are glyph positions [start, end), empty when start >= end.
struct text_selection_marks {
  gool::argb background;   // the fill behind selected glyphs
  gool::argb box_overlay;  // the fill laid over a wholly selected inline box
  // The colour of selected glyphs; a zero alpha keeps their own colour.
  gool::argb selected_text = gool::argb::transparent();
  uint32_t sel_start = 0, sel_end = 0;
  // The second range and the fill laid over it (a zero alpha: the
  // selection's background).
  uint32_t mark_start = 0, mark_end = 0;
  gool::argb mark = gool::argb::transparent();
  // The second range is underlined in the text's colour (text an input
  // method composes), with a heavier line under its clause (clause_start to
  // clause_end: the part the method converts).
  bool underline = false;
  uint32_t clause_start = 0, clause_end = 0;

  bool has_selection() const { return sel_start < sel_end; }
  bool has_mark() const { return mark_start < mark_end; }
};

// The thickness of a decoration line of the decorating style `d`: its
// text-decoration-thickness in pixels for the element (a float, not
// rounded), else the thickness the face states for the line (`stated`,
// rounded, at least a pixel), else ceil(size / 15) of the font of the
// run's style.
float decoration_thickness(view* v, element* e, const style& d, const gool::font* run_font, float stated);
// One decoration line of the style's text-decoration-style in the integer
// rectangle: solid and double one bar, dotted dashes of ceil(t) with gaps
// twice as long, dashed dashes of 2 ceil(t) and gaps of 4 ceil(t), wavy the
// built-in wave tile recoloured and repeated along the rectangle from its
// left edge (as high as the tile). The colour is the style's
// text-decoration-color, or `text` when that is unset or currentcolor; a
// colour of zero alpha draws nothing.
void draw_decoration_line(view* v, element* e, const style& d, gool::graphics* gx, const gool::geom::rect_t<int>& r,
                          float t, gool::argb text);
// The image filtered by the chain: a new bitmap copy with each filter
// applied in order; the image itself when it cannot be filtered.
tool::handle<gool::image> apply_image_filters(const gool::image_filter* f, gool::image* img);

// Paints the flow of the text block `e` with the flow's (0, 0) at `origin`;
// with `marks`, the selection and marked range they give (text overflow is
// then never marked). Without `box_outlines` the inline boxes are drawn
// without their outlines (the block draws them afterwards).
void draw_text_flow(view* v, element* e, tflow::text_flow& flow, gool::graphics* gx, gool::geom::point_t<int> origin,
                    const text_selection_marks* marks, bool box_outlines = true);

class text_draw_ctx {
 public:
  using glyph_run = gool::tflow::glyph_run;
  using span = gool::geom::range_t<int>;

  text_draw_ctx(view* v, element* e, tflow::text_flow* flow, gool::graphics* gx, gool::geom::point_t<int> origin,
                const text_selection_marks* marks);
  text_draw_ctx(const text_draw_ctx&) = delete;
  text_draw_ctx& operator=(const text_draw_ctx&) = delete;

  // Paints the whole flow: right to left blocks from the last piece to the
  // first. Of a plain flow (html_text_flow.h) in a style without text
  // shadows, drawn without a transform, only the pieces of the lines that
  // come within a line's height of the graphics' clip rectangle are drawn.
  void draw();
  // The pieces draw paints, as an inclusive index range (empty: last <
  // first).
  void shown_pieces(int& first, int& last) const;
  // Paints one piece; always false.
  bool draw_run(const glyph_run& run);
  // The piece's inline background over its font's ascent and descent.
  void draw_run_background(float x, float y, const glyph_run& run, gool::color_v color);
  // The glyphs in text_argb, then their decorations.
  void draw_glyphs(float x, float y, const glyph_run& run);
  // The highlighter's image tiled over the piece's ascent-to-descent band.
  void draw_highlight_mark(float x, float y, const glyph_run& run);
  // The piece split by the selection: head, selected middle (its fill,
  // then its glyphs in the selection's text colour), tail.
  void draw_selected_run(float x, float y, const glyph_run& run, span line);
  // The piece split by the marked range: the middle's glyphs first, the
  // fill over them (the mark's colour, else the selection's).
  void draw_marked_run(float x, float y, const glyph_run& run, span line);
  // The composition's underline under the glyphs first to end of the run
  // drawn from x (heavier where the clause is).
  void draw_composition_underline(float x, float y, const glyph_run& run, uint32_t first, uint32_t end);
  // The decoration lines of a piece (html_text_decoration_paint.cpp): those
  // of the piece's own style, then of each enclosing element's style for
  // as long as each has lines; underline, line-through, overline in that
  // order, each over the piece's extent at the baseline y.
  void draw_decorations(float x, float y, const glyph_run& run);
  // The text-overflow road (html_text_overflow_paint.cpp), taken by draw
  // when no selection is drawn and the flow overflows its box under a
  // style that asks for a mark. `width` is the box width W; the limit is
  // W - 0.85 em of the block's font.
  // Left to right: the pieces that end before the limit are drawn, the
  // first that does not is cut there (its first glyph kept when nothing
  // else was drawn) and followed by the dots.
  void draw_ellipsis(tool::slice<glyph_run> runs, int width);
  // Vertical overflow: pieces on lines from visible_lines on are not
  // drawn; the dots follow the last piece of the visible lines that ends
  // before the limit, pieces after it are dropped whole.
  void draw_ellipsis_in_lines(tool::slice<glyph_run> runs, int width);
  // Right to left: whole pieces from the end until one reaches into the
  // kept room at the left edge, which is cut; a "…" laid out in the
  // block's style stands left of the cut.
  void draw_ellipsis_rtl(tool::slice<glyph_run> runs, int width);
  // Path-ellipsis: the pieces from the last "/" (else the last "\") on,
  // right-aligned to the box, the pieces before them through
  // draw_ellipsis in the room left. False, nothing drawn, without a
  // separator.
  bool draw_path_ellipsis();
  // The room kept for the mark: 0.85 em of the block's font.
  float ellipsis_reserve() const;
  // The view's ellipsis picture (three dots on one baseline) 0.6375 em
  // wide, as high as the picture's proportions make it, standing on
  // baseline_y from ex + 2, filled in the text colour.
  void draw_dots(float ex);

  view* v;
  element* element_;
  tflow::text_flow* flow;
  gool::graphics* gfx;
  gool::geom::point_t<int> origin;
  const text_selection_marks* marks;
  // The inline boxes are followed by their outlines.
  bool box_outlines = true;
  tool::handle<style> run_style;
  gool::color_v text_color;
  gool::color_v override_color;
  gool::argb text_argb = gool::argb(0, 0, 0, 255);
  gool::color_v run_background;
  tool::handle<style> block_style;
  bool rtl = false;
  bool run_rtl = false;
  node* last_node = nullptr;
  bool highlighted = false;
  int32_t overflow_mode = 0;
  tool::int_v visible_lines;
  int32_t box_width = 0, box_height = 0;
  int32_t x_shift = 0;
  float baseline_y = 0;
  float line_height = 0;

 private:
  void draw_all_runs();
  // The boxes of the inline elements that paint one around their text (a
  // border, or a background over a padding or beside a side margin), one
  // on each line they reach, for pieces [first, last]: from their font's
  // ascent to its descent around their baseline, grown by their padding
  // and border; the start side is drawn on their first line only, the end
  // side on their last (their boxes are sliced at line ends), each on the
  // side its element's direction gives it. The sides stand in the room
  // the flow gave the edges (text_flow::apply_inline_edges), inside their
  // margins, percentages of the width the flow took them of. Enclosing
  // elements first.
  void draw_inline_boxes(int first, int last);
  void draw_cut_run_with_dots(const glyph_run& run, float avail, bool keep_first);
  // A copy of the piece over glyphs [first, first + count).
  static glyph_run part(const glyph_run& run, uint32_t first, uint32_t count);
  // The piece's glyphs before `s` (drawn when asked): answers x moved past
  // them.
  float draw_head(float x, float y, const glyph_run& run, uint32_t s, bool drawn);
  // The piece's band from its font's ascent to its descent at (x, y).
  gool::geom::rect_t<int> glyph_band(float x, float y, const glyph_run& run) const;
};

}  // namespace html
