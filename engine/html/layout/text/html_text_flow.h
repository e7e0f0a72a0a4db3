// html::tflow::text_flow: the layout record of a text block. It holds the
// paragraph's records (gool::tflow::text_flow_data: the text, its analysed
// runs, break properties, cluster map, shaped glyphs, placed pieces and
// lines) beside the content nodes they come from, and the cursor and
// measurement operations every other text-flow operation walks the text
// with.
//
// Content. `init_content` fills the flow once per content change while
// `is_initializing` is set: the nodes become the flow's, their owner the
// text block, and the view's back end analyses and shapes them
// (view::analyze_text_flow); letter spacing is then added to the shaped
// advances. An otherwise empty flow holds the single character U+2009.
//
// Clusters. A cluster is a maximal sequence of consecutive positions of one
// run whose cluster_map values are equal: the smallest unit the flow
// places, measures and breaks. A cursor (text_pos) always knows the run
// that contains its position once `seek` has made it consistent.
//
// Reset. `reset` empties every array, except while the flow is being built
// or laid out (`is_initializing`) or hit-tested (`is_locked`): an element
// that resets layouts while the flow is busy with it cannot pull the arrays
// from under it. Destroying a busy flow is reported.
//
// Runs and pieces refer to their nodes and mark styles as plain resources
// (the records live below the document layer); run_element, run_style,
// run_font, piece_element and inline_element read them back as document
// objects.
#pragma once

#include <cstdint>

#include "engine/gool/gool_text_flow.h"
#include "engine/html/dom/html_node.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"

namespace html {

class element;
class style;
class view;

// Caret geometry a text block hands its caller.
struct caret_metrics {
  float x1 = 0, x2 = 0;  // the caret's horizontal extent
  // The font's ascent and descent band around the baseline, clipped to the
  // line.
  int32_t glyph_top = 0, glyph_bottom = 0;
  int32_t line_top = 0, line_bottom = 0;
  int32_t line = 0;
  bool after = false;  // the caret stands after the character
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  tool::handle<element> elem;  // set by the text block
  // The caret stands at an element; the rectangle spans the whole line.
  bool at_element = false;
  // 0 from the flow; 1 from the element-wide caret geometry.
  int32_t source = 0;
  // The caret of a vertical line: its bar stands at y, not at x1.
  bool vertical = false;
  float y = 0;

  // The bar the caret is drawn as: one device pixel of the element's view
  // wide (the view's horizontal DIP scale; 1 without an element or view),
  // from the caret coordinate rounded to whole pixels, spanning the glyph
  // band, or the whole line when the caret stands at an element
  // (html_text_block_hit.cpp).
  gool::geom::rect_t<int> bar_rect() const;
  // Moves every coordinate by (dx, dy): the extents and y (where a
  // vertical line's bar stands, as bar_rect reads it) along x, the bands
  // along y, and the rectangle.
  void move_by(int dx, int dy);
};

namespace tflow {

// The caret moves of text_flow::move_caret; codes 4 to 7 are the caller's.
enum caret_move : int {
  MOVE_LEFT = 0,
  MOVE_RIGHT = 1,
  MOVE_NEXT_CHAR = 2,
  MOVE_PREV_CHAR = 3,
  MOVE_LINE_START = 8,
  MOVE_LINE_END = 9,
  MOVE_TEXT_START = 10,
  MOVE_TEXT_END = 11,
};

// The undefined text position.
constexpr uint32_t no_pos = 0xFFFFFFFFu;

using gool::tflow::glyph_offset;
using gool::tflow::glyph_run;
using gool::tflow::line_breakpoint;
using gool::tflow::text_line;
using gool::tflow::text_mark;
using gool::tflow::text_pos;
using gool::tflow::text_run;

// The node a run or piece comes from.
inline node* run_node(const text_run& r) { return static_cast<node*>(r.node.ptr()); }
inline node* piece_node(const glyph_run& g) { return static_cast<node*>(g.node.ptr()); }
// The run's element: its node when that is an element, else the node's
// parent element. A run without node is reported and answers null.
element* run_element(const text_run& r);
element* piece_element(const glyph_run& g);
// The style of the run's text: without a mark, its element's used style
// (the view's default style when it has no element); under a mark, the
// element's style for that mark, asked once and cached in the run.
style* run_style(text_run& r, view* v);
// The view's font for run_style, made once and cached in the run.
gool::font* run_font(text_run& r, view* v);
// The atomic inline box a piece stands for: its node when the piece holds
// one glyph and the node is an element that does not flow as plain inline
// content; otherwise null.
element* inline_element(const glyph_run& g, view* v);
// The room an inline element's edge takes in its line: its margin, border
// and padding on its start side or its end side (left and right left to
// right, right and left right to left); `margin` gets the margin's part.
// Percentages are of `base`, the width of the block its lines are laid
// in (0 while intrinsic widths are measured, as browsers take them).
float inline_edge(view* v, element* e, bool end_side, int base, float* margin = nullptr);
// Whether an inline element's edges depend on the width of its block: a
// percentage or an expression among its side margins and paddings.
bool inline_edges_follow_width(view* v, element* e);
// Whether an inline element's start side is its right one.
bool starts_at_right(view* v, element* e);
// The inline elements between a node and the text block b that lays it
// out, outermost first (a piece's own atomic inline or line break left
// out); at most `most` of them, deeper ones dropped.
int inline_chain(view* v, node* n, element* b, element** out, int most);

class text_flow;

// The back end's analysis and shaping of a text block's flow: fills the
// flow's text, runs, break properties, cluster map, glyph ids, advances and
// offsets from the content nodes. The vector back end registers one when
// its application starts; view::analyze_text_flow calls it. Answers the
// previous one.
using text_flow_analyzer = void (*)(view* v, element* e, text_flow& flow, tool::slice<tool::handle<node>> content);
text_flow_analyzer set_text_flow_analyzer(text_flow_analyzer fn);
text_flow_analyzer text_flow_analyzer_fn();

// A stretch of one text node's own text, as an in-place edit of a flow
// hands it to the back end.
struct text_piece {
  tool::handle<node> n;
  uint32_t offset = 0;
  uint32_t length = 0;
};
// The back end's analysis and shaping of a stretch of a plain flow's
// content (text nodes of the text block, kept white space): fills `out`
// exactly as the full analyzer would fill a flow of those pieces alone,
// positions counted from the first piece, each run's node offset in its
// node. It is used only while the full analyzer it was registered beside
// is in force (set_text_range_analyzer records which one that is);
// view::analyze_text_range calls it.
using text_range_analyzer = void (*)(view* v, element* e, gool::tflow::text_flow_data& out,
                                     tool::slice<text_piece> pieces);
text_range_analyzer set_text_range_analyzer(text_range_analyzer fn);
// The range analyzer, or null when none is registered or the full
// analyzer in force is not the one it was registered beside.
text_range_analyzer text_range_analyzer_fn();

class text_flow : public layout_data, public gool::tflow::text_flow_data {
 public:
  text_flow() = default;
  ~text_flow() override;
  tool::slice<char> class_name() const override { return tool::make_slice("text_flow"); }

  void reset() override;

  // --- content --------------------------------------------------------------------------
  // Fills the flow for the text block e from its content nodes (see the
  // header comment). Reported, and done all the same, when the flow is
  // locked or not initialising.
  void init_content(view* v, element* e, tool::slice<tool::handle<node>> content);
  // The content nodes become the flow's and their owner the text block e
  // (its children's earlier owners dropped), nothing analysed.
  void adopt_content(element* e, tool::slice<tool::handle<node>> content);
  // Adds letter spacing to the last glyph of every cluster but the text's
  // last, skipping inline elements. Where two runs meet, the first one's
  // last cluster is spaced only when the second has the same style or a
  // style that defines a letter spacing of its own.
  void apply_letter_spacing(view* v, element* e);
  // Gives the start and end edges (margin, border and padding) of the
  // inline elements their room in the line, percentages of `base`: the
  // start edges of every element and its end edges lie on the sides its
  // direction gives (a right-to-left element starts at its right): the
  // start edges beside the run of its first line that bidi reordering
  // puts furthest to its start side, the end edges beside the run of its
  // last line furthest to its end side (the rightmost of a right-to-left
  // element's Latin words takes its start edges; so does the leftmost
  // piece of a left-to-right element whose later text an embedding moves
  // before its first), each beside that run's glyph on that side (a
  // left-to-right run's first glyph at its left, a right-to-left run's at
  // its right); a forced break (a line break box, a kept line feed) ends
  // a line, so the edges stay on the element's first and last lines. Runs of
  // nothing but format controls (a bidi embedding opening the element,
  // which takes the level around it) take no edges while the element has
  // other text. A text glyph takes the room into
  // its advance (moved over by the room at its left); an atomic inline's
  // glyph, whose advance line layout sets from its box, keeps its room in
  // `edge_rooms`, which line layout adds around the box. An element
  // without text or box gets no room. The room applied before is taken
  // out first, so the flow may be fitted to another base at any time.
  void apply_inline_edges(view* v, element* e, int base);
  // Applies the edges again for `base` when they depend on the block's
  // width and were taken of another one; the caller lays the lines out
  // after it.
  void fit_inline_edges(view* v, element* e, int base);
  // The room the edges of the elements around an atomic inline's glyph
  // take at its left and at its right; 0 for a glyph without any.
  void object_room(uint32_t glyph, float& left, float& right) const;
  // The room the edges beside a text glyph take inside its advance (the
  // end edge of an element whose text ends in a space, given to that
  // space); 0 for a glyph without any and for an atomic inline's glyph.
  float text_room(uint32_t glyph) const;

  // --- cursors --------------------------------------------------------------------------
  // Makes the cursor stand at pos in the run that contains it (the last run
  // when none does). Nothing at all without runs.
  void seek(text_pos& c, uint32_t pos) const;
  // To the first position of the next cluster (possibly the next run's, or
  // the text's length on the last run).
  void next_cluster(text_pos& c) const;
  // The glyph at the cursor: its run's first glyph plus the cluster map's
  // value; past the cluster map, one past the run's last glyph.
  uint32_t glyph_of(const text_pos& c) const;
  uint32_t glyph_at(uint32_t pos) const;
  // The shaped advances of the glyphs from glyph_of(from) to glyph_of(to).
  float range_width(const text_pos& from, const text_pos& to) const;
  // The first (last: the last) position of the n-th cluster, counted from 0;
  // past the last cluster, 0 (last: text length - 1).
  uint32_t cluster_pos(uint32_t n, bool last) const;
  // The atomic inline box the cursor stands on (laid out first), or null.
  element* inline_element_at(view* v, const text_pos& c) const;
  // A white-space position other than U+00A0.
  bool is_space(uint32_t pos) const;
  // The flow's text, an inline element's own text in its place (an empty
  // inline element's character left out). Answers
  // the number of runs.
  int append_text(view* v, tool::array<char16_t>& out) const;
  // The bookmark's position lies in text of this flow.
  bool contains_bookmark(const bookmark& bm) const;

  // --- positions and caret moves (html_text_flow_caret.cpp) -----------------------------
  // The text position of a DOM position of the text block t; `rtl` receives
  // whether the run it falls in is right to left. A position inside nested
  // content (an inline box) maps to the inline box's own position. A
  // position between runs of its node maps to the nearest end of one of
  // them; no_pos when the node has no run here.
  // A slot of t itself, (t, i, before) before its child i and (t, i, after)
  // after it, maps as the child's first (last) position does; no_pos in a
  // block without children.
  uint32_t bookmark_to_pos(element* t, const bookmark& q, bool& rtl, bool with_after) const;
  uint32_t slot_to_pos(element* t, const bookmark& q, bool& rtl, bool with_after) const;
  // The DOM position of a text position: with `after`, the character before
  // it with the after flag. Past the text, after its last character; at a
  // final line feed, after the character before it. Empty without text.
  bookmark pos_to_bookmark(uint32_t pos, bool after) const;
  // The last line starting at or before pos; 0 for pos 0 and the last line
  // for the text's length when no line does. False (reported) otherwise.
  bool line_of_pos(uint32_t pos, int& line) const;
  // The first position of the next (previous) cluster; the text length
  // after the last one and 0 before the first. False at the ends.
  bool next_caret_stop(uint32_t& pos) const;
  bool prev_caret_stop(uint32_t& pos) const;
  // The line's positions in visual order, runs as reorder_runs orders them
  // and a right-to-left run's positions from its last to its first, each
  // with rtl_bit set. False past the lines.
  static constexpr uint32_t rtl_bit = 0x80000000u;
  bool visual_positions(int line, tool::array<uint32_t>& out) const;
  // The caret at the visual start (end) of a line: before its first
  // visual position, after it for a right-to-left one; the line end stands
  // before a line feed that ends the line. False past the lines.
  bool line_start_pos(view* v, element* t, int line, bookmark& q) const;
  bool line_end_pos(view* v, element* t, int line, bookmark& q) const;
  // One caret stop to the left (right) on screen. A bookmark of no run
  // goes to the end of the last line (the start of the first).
  bool move_left(view* v, element* t, bookmark& q) const;
  bool move_right(view* v, element* t, bookmark& q) const;
  // The caret move of a caret_move code; `chars` (may be null) receives
  // the code units a move to the next character passes, the 0 of an inline
  // element left out. Codes the flow does not handle are reported and
  // leave q as it is. Answers whether q is valid afterwards (see the
  // table in the source for the moves that answer true regardless).
  bool move_caret(view* v, element* t, bookmark& q, int code, tool::array<char16_t>* chars) const;
  // Whether a caret stands at the position: an element position always; a
  // text position of this flow at a cluster boundary.
  bool is_caret_position(view* v, const bookmark& q) const;
  // Steps q backward until it is a caret position (or invalid); a retreat
  // that does not move ends the walk.
  void retreat_to_caret_position(view* v, bookmark& q) const;

  // --- hit tests and caret geometry (html_text_flow_hit.cpp) ----------------------------
  // Coordinates are the flow's: the origin at the text block's content.
  // The caret position nearest to a point; empty with no lines, in a gap
  // between lines, or without pieces (reported).
  bookmark hit_test(view* v, gool::geom::point_t<int> at);
  // The node under a point: a text piece's node or what an inline box's
  // subtree answers. Null off every piece.
  node* element_at(view* v, gool::geom::point_t<int> at, int mode, int flag);
  // The caret geometry at a glyph; a glyph past the last stands at its far
  // edge with no width. False only without pieces.
  bool caret_metrics_at(uint32_t glyph, caret_metrics& k) const;
  // The caret geometry of a DOM position of the text block t. After a line
  // feed the caret goes to the next line's start and the rectangle is left
  // as k held it.
  void caret_rect(view* v, element* t, const bookmark& q, caret_metrics& k) const;
  // The glyphs a selection between a and b covers in this flow; false for
  // an invalid end and for a selection that neither touches nor spans t.
  bool selection_glyph_range(view* v, element* t, const bookmark& a, const bookmark& b, uint32_t& first,
                             uint32_t& last) const;
  // The first of the lines [from, to) whose bottom lies below y; -1 when
  // none does. Costs a binary search.
  int first_line_below(int y, int from, int to) const;
  // The piece holding glyph g, else the first ending just before it; -1
  // when none does.
  int find_glyph_run(uint32_t g) const;
  // The first (last) position of the cluster holding glyph g, counted as
  // the cluster whose glyph range holds it.
  uint32_t cluster_of_glyph(uint32_t g, bool last) const;
  // The first (last) caret position of an element: a text block's text
  // start (end) move, else its own start (end) position.
  static bookmark first_caret_position(view* v, element* e);
  static bookmark last_caret_position(view* v, element* e);

 private:
  bool line_list(int line, element* t, tool::array<uint32_t>& list, bookmark& q) const;

 public:
  // --- editing in place (html_text_flow_edit.cpp) ---------------------------------------
  // Called after the content is built: decides whether the flow is plain
  // and whether it is the block's own text (below), and records where each
  // node's text starts in a plain one.
  void note_plain_content(view* v, element* e);

  // --- fields ---------------------------------------------------------------------------
  // The content nodes in document order: text nodes and inline elements.
  tool::array<tool::handle<node>> nodes;
  // The room inline edges take beside glyphs (apply_inline_edges), one
  // entry per glyph that has some, in glyph order.
  struct edge_room {
    uint32_t glyph = 0;
    float left = 0, right = 0;
    bool object = false;  // an atomic inline's glyph: not in its advance
  };
  tool::array<edge_room> edge_rooms;
  // Per run (parallel to `runs` when the flow has inline elements, else
  // empty): the elements of the run's chain (inline_chain), bit k for
  // depth k, whose start edges and whose end edges stand beside the run.
  struct run_edge {
    uint16_t opens = 0, closes = 0;
  };
  tool::array<run_edge> run_edges;
  // The width the edges' percentages were taken of, and whether any edge
  // has one.
  int edges_base = 0;
  bool edges_follow_width = false;
  // Set while hit testing walks into inline elements.
  bool is_locked = false;

  // A plain flow holds only text nodes that are children of its text
  // block, in a style that keeps white space, transforms no text, adds no
  // letter spacing and runs left to right; its text is the nodes' text
  // unchanged (position = node_starts[i] + offset in node i), no run is
  // marked and every bidi level is 0. Only a plain flow is edited in
  // place; anything else is built again.
  bool plain = false;
  tool::array<uint32_t> node_starts;
  // Every run is unmarked text of a text node that is a child of the text
  // block (plain or not): the whole text is in the block's own style, so
  // nothing of it is drawn far outside its line.
  bool own_text = false;
  // The width the lines were broken against (the box width during the
  // last line layout) and the content width they were laid out for (the
  // text block's width pass; -1 before any).
  int lines_width = 0;
  int lines_key = -1;
  // The lines that end where the text does not break by force (wrapped
  // lines).
  int soft_breaks = 0;
  // What the intrinsic widths were measured from: the widest hard line and
  // the widest chunk, each with the number of lines (chunks) that reach
  // it, so that an edit can tell whether the widest one may have gone.
  struct extent_count {
    float widest_line = 0;
    int widest_lines = 0;
    float widest_chunk = 0;
    int widest_chunks = 0;
  };
  extent_count intrinsics;
  bool intrinsics_known = false;
};

}  // namespace tflow
}  // namespace html
