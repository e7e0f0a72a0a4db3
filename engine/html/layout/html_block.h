// The layout operations every flow layout shares, and the block classes.
//
// An element that takes part in layout has a layout class and a layout
// record. The class is not an object beside the element: the element
// itself is re-classed in place (reclass_as) into html::block or one of the
// flow classes derived from it. Every layout class has exactly the size of
// html::element and adds no fields, so handles to the element stay valid
// across a change of flow; the build keeps stores across the in-place
// construction (-fno-lifetime-dse). All layout state lives in the record
// the element's `ldata` holds: html::block::layout_data for the block flows.
//
// The element's flow (its computed "flow", else one chosen from its
// display) picks the class: make_layout runs the setup routine of the
// flow's class. A flow whose class the engine does not build is laid out
// as the default block, with a style warning on the view's debug output
// ("UNSUPPORTED FLOW TYPE on element div!") and the view's beep
// (view::beep).
//
// Widths and heights come in two passes: the width pass (the element's
// layout_width, reached through set_width) lays the children out at a width
// and answers the content height, cached per content width; the height
// pass (layout_height, reached through set_height) stores the final height
// and arranges the content vertically.
//
// Geometry is integer pixels; "*" weights are thousandths of a share ("1*"
// is 1000); an "auto" width of a block or list item counts as one share.
#pragma once

#include <array>
#include <climits>

#include <cstdint>
#include <new>

#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_floats_ctx.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_slice.h"

namespace html {

class style;

// Flow codes: the computed "flow" keywords and the flows chosen for tables,
// row groups and images. 6 and 18 and above have no keyword; a detached
// element or a fragment answers 18, which no setup routine makes.
enum flow_code : int {
  flow_default = 0,
  flow_vertical = 1,
  flow_horizontal = 2,
  flow_horizontal_wrap = 3,
  flow_vertical_wrap = 4,
  flow_grid = 5,
  flow_table = 7,
  flow_table_fixed = 8,
  flow_stack = 9,
  flow_text = 10,
  flow_table_row = 11,
  flow_table_body = 12,
  flow_columns = 13,
  flow_null = 14,
  flow_image = 15,
  flow_svg = 16,
  flow_svg_element = 17,
  flow_detached = 18,
};

// A vertical gap between two boxes as the flexible distribution takes it.
// All undefined: there is no gap (an undefined fixed part reads as 0).
struct gap_record {
  tool::int_v fixed;  // pixels
  tool::int_v max;    // upper bound; undefined in every gap the block builds
  tool::int_v flex;   // "*" weight, 1000 = "1*"
  // The exact gap lies this many 64ths beyond `fixed` (html_fine_pixels.h):
  // collapsed margins of fractional lengths; 0 in every other gap.
  int32_t fraction = 0;
};

// A length as a gap: a share is a flexible item of its weight from 0, any
// other length its pixels against the base along the axis, fixed.
gap_record to_gap(view* v, element* e, const length_v& l, gool::geom::size_t<int> base, bool horizontal = false);

// Two adjoining margins as one: the largest positive less the largest
// negative (20/30 gives 30, 20/-5 gives 15, -10/-4 gives -10).
int collapse_margin_pair(int a, int b);

// Any number of adjoining margins as one, added one at a time: the largest
// positive less the largest negative of them all (no order matters).
struct adjoining_margins {
  int pos = 0, neg = 0;
  void add(int m) {
    if (m > 0)
      pos = m > pos ? m : pos;
    else
      neg = -m > neg ? -m : neg;
  }
  // The margins of another set join this one: a set keeps its largest
  // positive and largest negative apart, so that a margin collapsed through
  // an empty box meets the margins beyond it as the margins themselves do.
  void add(const adjoining_margins& o) {
    pos = o.pos > pos ? o.pos : pos;
    neg = o.neg > neg ? o.neg : neg;
  }
  int value() const { return pos - neg; }
  bool operator==(const adjoining_margins& o) const { return pos == o.pos && neg == o.neg; }
  bool operator!=(const adjoining_margins& o) const { return !(*this == o); }
};

// The least width a box takes for its container's min-content width: a
// definite declared width, else its min-content width, and never below its
// min-width or its inner border and padding.
int min_width_bound(view* v, element* e);
// The width a box takes for its container's max-content width: a definite
// declared width, else its max-content width, held within its max-width
// and min-width.
int max_width_bound(view* v, element* e);

// The node itself or its nearest ancestor that is block-level or an inline
// box (inline-block, inline-table, floated or out of flow); null at the
// root (html_element_positioned.cpp).
node* nearest_block_ancestor(view* v, node* n);

// A run of content nodes (a slice over an array the caller owns).
using node_list = tool::slice<tool::handle<node>>;

// Makes the element's layout object for a flow code: runs the setup
// routine of the flow's class (the default block for a flow without one,
// reported). Stores the element's new record into `out_ldata` and answers
// the element (the same object, possibly re-classed).
element* make_layout(view* v, element* e, int flow, layout_data*& out_ldata);

// The text block's setup over a run of inline content:
// html::text_block::setup_with_content unless another is installed (tests
// of block layout put in a text layout of fixed line height). With none
// installed an element of inline content gets a block without layout
// children.
using text_block_setup_fn = element* (*)(view* v, element* e, node_list content);
text_block_setup_fn set_text_block_setup(text_block_setup_fn fn);
text_block_setup_fn text_block_setup();

// The inline run at the head of `list`: moves nodes to the result while the
// head is collapsed, is not an element, or, when `stop_at_elements` is
// false, is an inline-level element, one placed absolutely or fixed that
// is inline or stands in a text flow (`in_text`), or a float written after
// content of the run's lines (text or an inline-level element), which
// floats beside that content's line, or before such content that follows
// it ahead of any block, which floats in that content's first line.
node_list take_inline_run(view* v, node_list& list, bool stop_at_elements, bool in_text = false);
// Every node is blank text or collapsed (true for an empty run).
bool is_ignorable_run(view* v, node_list run);
// A synthetic TEXT element over an inline run, outside every child list
// (index_outside): the run's nodes stay children of their element and are
// the wrapper's content at the same time; its layout is left to be made.
tool::handle<element> make_wrapper(node_list run);
// Exactly one node, an element whose current computed display is
// inline-block.
bool is_single_inline_block(node_list run);
// Display table or inline-table, or flow table or table-fixed.
bool is_table_container(view* v, element* e);

// Keeps the view's formatting-context owner for one layout pass of an
// element: the element itself when it is a formatting root, else the owner
// already kept. The previous owner is put back when the scope ends, on
// every exit, so nested passes see their own owner.
class bfc_scope {
 public:
  bfc_scope(view* v, element* e);
  ~bfc_scope();
  bfc_scope(const bfc_scope&) = delete;
  bfc_scope& operator=(const bfc_scope&) = delete;

 private:
  view* v_;
  tool::handle<element> previous_;
};

class block;

// Whether a block's list of layout children is still the one a walk began
// on. Reading a child's box may restyle it and redo the block's layout,
// which empties the list and lets its children go: a walk over the live
// list holds the child it reads, asks settled() after each read, and stops
// (to start again over a copy of the list) once it answers false. The
// guard holds the block's record, so the record outlives the walk; the
// list counts as changed when the block holds another record, or its
// record's children moved to other storage, changed length or moved on
// their epoch.
class children_guard {
 public:
  explicit children_guard(const block& b);
  children_guard(const children_guard&) = delete;
  children_guard& operator=(const children_guard&) = delete;
  bool settled() const;
  // The live list the walk reads while settled() holds.
  tool::slice<tool::handle<element>> children() const { return list_; }

 private:
  const block& block_;
  tool::handle<html::layout_data> record_;
  tool::slice<tool::handle<element>> list_;
  uint32_t epoch_ = 0;
};

class block : public element {
  TOOL_CLASS_ID("block", element)

 public:
  explicit block(tag_id t) : element(t) {}
  block(tool::reclass_t, tag_id t) : element(tool::reclass, t) {}

  // The record of the block flows: the layout children in layout order.
  class layout_data : public html::layout_data {
    TOOL_CLASS_ID("layout_data", html::layout_data)

   public:
    layout_data() = default;
    ~layout_data() override;
    // Every child's own layout is reset (last to first), the list emptied,
    // then the record itself.
    void reset() override;
    // Appends the child, adopts it when it has no parent yet, makes this
    // element its owner and numbers it, then makes its layout object.
    void add_child(view* v, element* parent, element* child) override;
    element* next_child(element* child) const override;
    element* prev_child(element* child) const override;

    tool::array<tool::handle<element>> children;
    // The span of `children` from the first to the last child that is
    // neither positioned nor floated, as it was the last time it was asked
    // (block::flow_span): kept under the epoch of the list and the count
    // of width passes that laid it out; first > last when there is none.
    int flow_first = 0, flow_last = -1;
    uint32_t flow_epoch = 0, flow_passes = 0;
    bool flow_known = false;
    // The width passes that laid the children out (not the ones that found
    // the layout standing).
    uint32_t passes = 0;
    // Moves on at every change of `children` (filled, emptied, reordered):
    // a walk over the live list through calls that may restyle a child, and
    // so redo this layout, sees by it that the list it walks is gone
    // (children_guard).
    uint32_t children_epoch = 0;
    tool::int_v baseline_offset;
    // The width pass found vertical "*" lengths: the height pass shares the
    // height among them.
    uint8_t vertical_distribution = 0;
    // The children held back from layout (html_block_deferred.h): those of
    // `deferred` from `deferred_head` on follow `children`, in order, and
    // have no layout made; the ones before the head have joined `children`.
    tool::array<tool::handle<element>> deferred;
    int deferred_head = 0;
    // How far down (content coordinates) drawing asked the children to be
    // laid out: the next width pass lays them out at least to here.
    int deferred_wanted_y = 0;
    int deferred_count() const { return deferred.size() - deferred_head; }
    // A long list that collects its children as they join
    // (html_block_deferred.h): the first child node not looked at yet,
    // null once every one has been (or the list collects them all at
    // once); the nodes looked at, and the boxes they made (that joined or
    // wait), which estimate how many of the rest will wait.
    tool::handle<node> uncollected;
    int collected_nodes = 0;
    int collected_boxes = 0;
    // Where the width pass stopped while children wait, valid while that
    // pass's result stands: the next child's index, the pen, the margins
    // running through empty children, the weights and the min-content
    // width so far. A pass that finds more children in reach goes on from
    // here instead of laying out the ones before again.
    struct pen_state {
      bool valid = false;
      bool run_open = false;
      bool run_cleared = false;
      bool leading = false;
      int next = 0;
      int64_t y = 0, run_base_y = 0;
      int run_pos = 0, run_neg = 0;
      int flex = 0, stretch = 0, min_width = 0;
    } pen;
  };

  // The setup routine of flow 0.
  static element* setup(element* e);

  int layout_type() const override { return flow_default; }
  bool is_block_container() const override { return true; }
  bool is_block_layout() const override { return true; }
  void collect_layout_children(tool::array<tool::handle<element>>& out) const override;
  int layout_child_count() const override;
  element* layout_child_at(int n) const override;
  element* layout_neighbour(const element* c, bool next) const override;
  // Reads block_data().children in place, from the child's layout_index.
  // A class that lays out another list than that one overrides this too
  // (a copy of collect_layout_children is the element's own answer).
  bool spellcheck_layout_children(view* v, tool::spell_checker* checker, spell_walk& walk,
                                  const element* from) override;

  // Its own type test, else its layout record's.
  bool probe(tool::type_id_t id) const override { return is_of_type(id) || probe_layout(id); }
  bool is_block_class() const override { return true; }

  // The row model of caret navigation: each layout child is one row of
  // one element (html_block_rows.cpp).
  int row_count() const override;
  int rows_are_children() const override { return 1; }
  // Appends the child of that row.
  void row_elements(int row, tool::array<tool::handle<element>>& out) const override;
  // The layout children, replacing the array's content.
  void all_row_elements(tool::array<tool::handle<element>>& out) const override;
  // 0 to the larger of the width and the min-content width; true.
  bool row_x_range(view* v, gool::geom::range_t<int>& out) const override;
  // The row child's margin box across, in the block's content coordinates;
  // false without a view or for a row outside the list.
  bool row_y_range(int row, gool::geom::range_t<int>& out) const override;
  // The row of the child under (half the width, y); false when none is.
  bool row_at(view* v, int y, int& row) override;
  // Row 0 when there is one; `row` untouched otherwise.
  bool first_row(view* v, int unused, int& row) const override;
  // The row's child for a column of 0 or less, else null.
  element* item_at(int row, int column) const override;
  int column_count() const override { return 1; }
  // Column 0 for any x, once the block has layout children; false for
  // layouts whose columns are their own (column_count other than 1).
  bool column_at(view* v, int x, int& column) override;
  // Column 0 holds every layout child.
  void column_elements(int column, tool::array<tool::handle<element>>& out) const override;
  // Column 0 spans row_x_range, moved into the view.
  bool column_x_range(view* v, int column, gool::geom::range_t<int>& out) const override;

  // With a baseline of its own the block stands in a line on it: the
  // ascent reaches from its outer top to the baseline (html_block_metrics.cpp).
  // Without one, a block of the default or vertical flow whose overflow is
  // visible stands on the baseline of the last line it holds in the normal
  // flow, found down through its blocks; else on its bottom margin edge.
  void inline_metrics(view* v, int& ascent, int& descent, int& height) override;
  // The bottom of the box for a block that clips or scrolls vertically;
  // else the first in-flow, unfloated child's baseline; else the
  // element's.
  float baseline(view* v) override;

  // The block's record, or the shared empty one while the element holds a
  // record of another type (a document before its first layout).
  layout_data& block_data() const;

  // --- the vertical block layout -----------------------------------------------------------
  // The min-content and max-content widths of the block's box (its inner
  // border and padding included), from its in-flow children and floats;
  // kept until the record's intrinsics are reset.
  void calc_intrinsic_widths(view* v) override;
  // Widens the min-content and max-content widths `mn` and `mx` (margin
  // boxes) by an in-flow child's; a collapsed, out-of-flow or popup child
  // leaves them. `row` carries the widest widths of the floats standing
  // side by side just before the child (0 at a block's first child).
  static void widen_by_child(view* v, element* c, int& mn, int& mx, int& row);
  // widen_by_child for a child the width pass has just laid out: its
  // horizontal edges stay those of its layout (the measure reads them
  // without a container).
  static void widen_by_laid_out_child(view* v, element* c, int& mn, int& mx, int& row);
  // Sets the block's intrinsic widths from its children's, `mn` and `mx`,
  // its floats' and its inner edges; `laid_out`: the width pass has just
  // laid the block out, and its edges stay those of that layout.
  void set_intrinsic_widths(view* v, int mn, int mx, bool laid_out = false);
  // The width pass: lays the children out from top to bottom at the box
  // width `w` (widths, horizontal places, floats, collapsed margins) and
  // answers the content height. A second pass at the same content width
  // answers the kept height without visiting a child. A plain block of
  // edited content whose intrinsic widths are unknown measures them child
  // by child as each is laid out (widen_by_laid_out_child), and lays its
  // children out again when a float, a change of the list or a scrolling
  // box narrower than its content asks for the measure first.
  int layout_width(view* v, int w) override;
  // The height pass: shares the height among vertical "*" lengths when the
  // width pass found some (distribute_height), else apply_height.
  int layout_height(view* v, int h) override;
  // Stores the height and aligns the content vertically when the client
  // height changed.
  int apply_height(view* v, int h);
  // Shares the client height among the children's gaps, edges and heights
  // by their "*" weights, places every child at its share and aligns the
  // whole vertically. Answers the box width.
  int distribute_height(view* v, int h);
  // Runs at the start of each width pass; nothing for a block.
  virtual void before_layout(view* v, int w) {}

  // --- drawing the content (html_block_paint.cpp) ---------------------------------------------
  // Blocks of this many children or more draw through the search below.
  static constexpr int clipped_drawing_threshold = 9;
  // The content of a vertical block: below clipped_drawing_threshold
  // children, or without a clip rectangle in untransformed coordinates,
  // every in-flow child is tested and drawn one by one (draw_children);
  // otherwise draw_children_clipped. The other flows keep the element's
  // drawing (their children do not stand in increasing y).
  void draw_content(view* v, gool::graphics* gx, gool::geom::point_t<int> at, draw_flag flag) override;
  // The stacking context's lower layer, then the searchable children from
  // the first whose painted extent reaches the clip's top (first_child_
  // reaching): a child without a transform whose painted extent starts
  // at or below the clip's bottom ends the walk, one wholly beside the clip
  // is skipped; the others are drawn with their outlines. Then the upper
  // layer. Costs O(log n) probes plus the children drawn: the search and
  // the walk read the live list under a children_guard and hold only the
  // children drawn; a layout redone meanwhile starts them again over a
  // copy of the list.
  void draw_children_clipped(view* v, gool::graphics* gx, gool::geom::point_t<int> at,
                             const gool::geom::rect_t<int>& clip);
  // The children draw_children_clipped held alive while drawing, counted
  // on the thread: what a repaint of a long block costs besides drawing.
  static inline thread_local uint64_t children_held_for_drawing = 0;

  // --- hit testing over the stacked children (html_block_hit.cpp) ---------------------------
  // A child takes part in the searches below ("searchable") when it is not
  // shown in a popup, not floated (its formatting context answers for
  // floats), not positioned (its stacking context answers) and visible.
  // The children of a vertical block stand in increasing y, so the sorted
  // searches halve the list: O(log n) probes of a child's rectangle for n
  // children, skipping unsearchable children as they meet them.
  // Each child a search reads is counted in the view's children_visited.
  struct child_search {
    view* v = nullptr;
    tool::slice<tool::handle<element>> children;
    // Set when `children` is the block's live list: each read holds its
    // child, and a list changed by the read ends the search (no answer,
    // `unsettled` set).
    const children_guard* guard = nullptr;
    bool unsettled = false;
    int y = 0;
    // Probe the children by their painted extent (drawing) instead of the
    // rectangle that answers the mouse (hit testing).
    bool painted = false;
    // The last probed child whose vertical extent holds y.
    tool::handle<element> holding;
    // The indexes a searchable child may stand between (flow_span): the
    // search and the drawing walk keep inside them.
    int first = 0, last = INT_MAX;
  };
  static bool is_searchable(view* v, element* c);
  // The first and the last index of the layout children that are neither
  // positioned nor floated (first > last when none is): a searchable child
  // stands between them. Worked out once per list and width pass, so a
  // search over a block of many positioned children costs no walk over
  // them.
  void flow_span(view* v, int& first, int& last);
  // The first searchable child that does not end above y (its bottom is
  // past y, rectangles being exclusive at the bottom); -1 when none.
  static int first_child_reaching(child_search& s);
  // The searchable child whose vertical extent holds y; -1 when none.
  static int child_containing_y(child_search& s);
  // The child under a point of the block's content coordinates by a walk
  // over every child, topmost (last) first. With HIT_EXACT the first child
  // that answers wins; otherwise only the child nearest to the point (by
  // its margin box, a tie going to the later child) is asked.
  element* find_child_at(view* v, gool::geom::point_t<int> at, hit_mode mode, hit_flag flag);
  // The same by the sorted search: with HIT_EXACT only the child whose
  // vertical extent holds the point, when its mouse rectangle holds it;
  // otherwise the child holding the point's y, else the first one below.
  element* find_child_at_sorted(view* v, gool::geom::point_t<int> at, hit_mode mode, hit_flag flag);
  // The vertical flows (default and vertical) search sorted; the other flow
  // classes keep the element's walk.
  element* find_child_element_at(view* v, gool::geom::point_t<int> inner, hit_mode mode, hit_flag flag) override;
  // The caret position nearest to a point of the block's coordinates: the
  // answer of the block-level element under (or nearest to) the point;
  // above the first child the first child's, below the last the last's;
  // else before or after the whole block by the side of its centre the
  // point is on.
  bookmark position_at(view* v, gool::geom::point_t<int> at, bool exact) override;

  // --- one child laid out again alone (html_block_child_relayout.cpp) -----------------------
  // What a child of a vertical block was before a change of its content
  // or style: its box, the margins it collapses with its neighbours and
  // what it gave the block's intrinsic widths. Not known when the child is
  // no plain block-level box in the flow of a laid-out block of the default
  // flow without floats or vertical "*" shares.
  struct child_before {
    using edge_set = std::array<int, 4>;
    bool known = false;
    gool::geom::point_t<int> pos;
    gool::geom::size_t<int> dim;
    frame4<int32_t> margin;
    edge_set edges{};
    int8_t height_fraction = 0, top_fraction = 0;
    adjoining_margins top_margin, bottom_margin;
    int least = 0, most = 0;
  };
  static child_before child_state(view* v, element* c);
  // Lays the child out again (its layout dropped, its style resolved anew)
  // at its place and width, when that leaves its box, its edges, its
  // collapsed margins and its exact height as they were and its content
  // fits its width: the block and its other children keep their layouts,
  // a greater max-content width of the child goes up the blocks above it
  // (to the first that does not grow, a layout boundary or the document)
  // and the child is repainted. False otherwise, or when the block's
  // min-content width would move or its max-content width shrink: the
  // caller lays the block out again. Costs the child's layout.
  static bool relayout_child_in_place(view* v, element* c, const child_before& was);
  // The children relayout_child_in_place laid out alone, counted on the
  // thread: what an edit inside one paragraph costs.
  static inline thread_local uint64_t children_relaid_alone = 0;
  // The children the width passes and the intrinsic widths of vertical
  // blocks went through, counted on the thread: what laying out a long
  // block costs.
  static inline thread_local uint64_t children_laid_out = 0;

  // --- shared by every flow layout ---------------------------------------------------------
  // The width of a child box placed in a container of `container` size,
  // with `available` (the container width when undefined) shared among the
  // child's "*" edges and width. Writes the child's edges, may compute its
  // intrinsic widths, leaves its dim width as found.
  static int calc_used_width(view* v, element* child, const style& cs, gool::geom::size_t<int> container,
                             tool::int_v available);
  // The vertical gap between `prev` and `next` (either may be null: the
  // container's top or bottom edge) inside `container`.
  static gap_record collapse_margins(view* v, element* container, element* prev, element* next);
  // An element's bottom (top) margin collapsed with its last (first)
  // descendants' margins, exactly, in 64ths of a pixel (html_fine_pixels.h);
  // `flex` the element's own "*" weight.
  static void collect_bottom_margin(view* v, element* e, int& margin, int& flex);
  static void collect_top_margin(view* v, element* e, int& margin, int& flex);
  // The same margins as a set, their largest positive and largest negative
  // kept apart: what joins the margins beyond them.
  static void collect_bottom_margins(view* v, element* e, adjoining_margins& margins, int& flex);
  static void collect_top_margins(view* v, element* e, adjoining_margins& margins, int& flex);
  // Whether a last (first) child's margin may pass through the container's
  // bottom (top) edge.
  static bool can_collapse_through_bottom(view* v, element* container);
  static bool can_collapse_through_top(view* v, element* container);
  // Whether a last (first) child may share its margin with its container.
  static bool child_bottom_collapsible(view* v, element* child);
  static bool child_top_collapsible(view* v, element* child);
  // Whether a box's own top and bottom margins adjoin, so that the margins
  // before and after it collapse through it: an in-flow block without
  // height, vertical border or padding that makes no formatting context and
  // holds nothing that takes a line or a box (no text but collapsible
  // white space, only inline elements without horizontal edges that hold
  // nothing themselves, and such empty blocks). Read from the style and the
  // content, so it may be asked before the box is laid out; a tree deeper
  // than the search bound counts as holding something.
  static bool margins_pass_through(view* v, element* box);
  // Whether the element's "clear" moves it past a float of the formatting
  // context being laid out: one on a side it clears that reaches below the
  // top of the element's container. Only such clearance keeps its margins
  // from collapsing; a clear with nothing to clear changes nothing.
  static bool clears_a_float(view* v, element* e);
  // Whether a box that clears a float would let margins through but for
  // its clearance: its own top and bottom margins still adjoin, and those
  // after it collapse with them, but none of them adjoins its container's
  // top or, through the box, its container's bottom.
  static bool cleared_box_passes(view* v, element* box);
};

// The flow "vertical": laid out across as a block, its height shared among
// the children's gaps, edges and heights ("*" lengths absorb the free
// height). html::document derives from it.
class block_vertical : public block {
  TOOL_CLASS_ID("block_vertical", block)

 public:
  explicit block_vertical(tag_id t) : block(t) {}
  block_vertical(tool::reclass_t, tag_id t) : block(tool::reclass, t) {}

  // The setup routine of flow 1.
  static element* setup(element* e);

  int layout_type() const override { return flow_vertical; }
  // The height is always shared among the vertical "*" lengths.
  int layout_height(view* v, int h) override { return distribute_height(v, h); }
};

static_assert(sizeof(block) == sizeof(element), "a layout class adds no fields to the element");
static_assert(sizeof(block_vertical) == sizeof(element), "a layout class adds no fields to the element");

// Re-stamps an element in place as layout class L (of the element's size):
// the element keeps its address, references, links, attributes, children
// and state, and answers as an L from now on.
template <class L> L* reclass_as(element* e) {
  static_assert(sizeof(L) == sizeof(element), "a layout class adds no fields to the element");
  const tag_id t = e->tag;
  return ::new (static_cast<void*>(e)) L(tool::reclass, t);
}

// The setup routine of layout class L with flow code F and record type D:
// an element already of flow F with a record of type D is answered as it
// is; otherwise it is marked as having a layout, re-classed unless it
// already answers F, and given a fresh D.
template <class L, int F, class D> element* setup_layout(element* e) {
  if (e->layout_type() == F && e->ldata && e->ldata->is_of_type(D::class_id())) return e;
  e->flags.bits |= EF_HAS_LAYOUT;
  const bool carried = e->flags.layout_bits & LF_FLOAT_CHAIN;
  element* r = e->layout_type() == F ? e : reclass_as<L>(e);
  // A fresh record starts at position 0: a float it carried has moved.
  if (carried) note_float_geometry_change();
  r->ldata = new D;
  return r;
}

}  // namespace html
