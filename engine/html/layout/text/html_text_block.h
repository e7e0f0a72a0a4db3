// html::text_block: the layout class of an element whose content is one
// paragraph of inline content (text nodes and inline elements) laid out in
// lines. Its flow code is flow_text. Like every layout class it is the
// element itself, re-classed in place; all its layout state is its record,
// a text flow (html::tflow::text_flow) with one flag of its own.
//
// The flow is built from the content once (init_flow, while the record is
// initialising) and kept until the record is reset; get_flow builds it
// again from the current content when it is neither built nor building. A
// paragraph of edited content far out of sight rests (html_text_dormancy.h):
// its record keeps its sizes and nodes but lets its shaped text go, and
// get_flow and shown_flow shape it again when something reads it. A
// change of width never rebuilds the flow: it only lays the lines out
// again, and a second pass at the same content width answers the height
// kept from the first.
//
// While the flow is building or laying out (is_initializing), the
// measurement operations do nothing and answer 0, so that a re-entrant call
// cannot disturb it; a reset asked of a busy flow is refused and reported.
#pragma once

#include <cstdint>

#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/text/html_text_flow.h"

namespace html {

// The selection and marked ranges painting draws a text block with
// (paint/html_text_draw.h).
struct text_selection_marks;

class text_block : public element {
  TOOL_CLASS_ID("text_block", element)

 public:
  // A new element of tag t with a record of its own (free-standing text).
  explicit text_block(tag_id t);
  // Re-stamps the element in place; creates no record.
  text_block(tool::reclass_t, tag_id t) : element(tool::reclass, t) {}

  // The record: a text flow, and whether spell checking has marked it.
  class layout_data : public tflow::text_flow {
   public:
    static ::tool::type_id_t class_id() noexcept {
      static const char id = 0;
      return &id;
    }
    ::tool::type_id_t type_id() const override { return class_id(); }
    // Its own tag only: a record of another class is never taken for one.
    bool is_of_type(::tool::type_id_t id) const override { return id == class_id(); }
    ::tool::slice<char> class_name() const override { return ::tool::make_slice("layout_data"); }
    bool is_class_name(tool::slice<char> name) const { return name == class_name(); }
    // Valid when the text is empty, or every intrinsic size is known and the
    // laid-out size is the one the size listeners heard of.
    bool is_valid() const override;
    // Also ends the rest: the next layout builds the flow anew.
    void reset() override;

    uint8_t spellcheck_done = 0;
    // The record rests: its sizes and nodes kept, its shaped text and
    // lines let go (html_text_dormancy.h).
    uint8_t resting = 0;
    // The view holds the block among the paragraphs a sweep looks at.
    uint8_t noted = 0;
    // The lines the record held when it came to rest (capped at 255).
    uint8_t rest_lines = 0;
    // The block's width pass or measurement is running: a sweep from a
    // layout nested in it leaves the record alone.
    uint8_t in_use = 0;
  };

  // The setup routine of flow_text: an element already a text block with
  // a text block record is answered as it is; otherwise it is marked as
  // having a layout, re-classed unless it already answers flow_text, and
  // given a fresh record.
  static element* setup(element* e);
  // setup, then init_flow over `content`: the text block setup that block
  // layout hands inline runs to.
  static element* setup_with_content(view* v, element* e, node_list content);

  // The record with its content built (rebuilt from the content when it
  // is neither built nor building, shaped again when it rests). A record of
  // another class is reported and replaced through setup.
  layout_data& get_flow(view* v);
  // The record for its sizes alone: a resting one as it rests, else
  // get_flow's.
  layout_data& measured_flow(view* v);
  // The record as a text flow whose shaped text is read (painting, a
  // node's box): woken when it rests; null when it is no text flow.
  tflow::text_flow* shown_flow(view* v);

  // --- rest (html_text_dormancy.h) --------------------------------------------------------
  bool is_resting() const;
  // Lets the flow's shaped text and lines go, keeping the record's sizes,
  // intrinsic widths, line width and nodes (the caller checked
  // dormancy::can_rest_now).
  void rest(view* v);
  // Shapes the text of a resting block again and lays its lines out at the
  // width they had, in the formatting context it lies in; a height that
  // came out otherwise is reported and the block measured again. False,
  // with nothing done, when it does not rest or its record is busy.
  bool wake(view* v);
  // Builds the flow from a slice of content nodes.
  void init_flow(view* v, node_list content);
  // Exactly one child, a text node with empty text.
  bool has_only_empty_text() const;
  // Resets the flow (not while it is building or hit-tested: reported and
  // left alone), then forgets the content's layout as any element does.
  void drop_content_layout(view* v);
  // The node of the flow's first (last) run, null without runs; the first
  // (last) child while the record is of another class.
  node* first_flow_node() const;
  node* last_flow_node() const;

  int layout_type() const override { return flow_text; }
  bool is_block_container() const override { return true; }
  bool is_text_block() const override { return true; }
  bool is_horizontal_flow() const override { return true; }
  element* nearest_text_block() const override { return const_cast<text_block*>(this); }

  // --- content questions ------------------------------------------------------------------
  // The ::before pseudo-element's text, the flow's (an inline box's own
  // text in its place), the ::after pseudo-element's; a pseudo-element
  // the flow holds gives its text once, through the flow.
  void collect_text(view* v, tool::array<char16_t>& out) override;
  // Some text in the element's own view; false outside a view.
  bool has_text(view* v) override;
  // The element's visit, then every node of the flow (a wrapper's flow
  // holds nodes of its parent).
  bool visit_nodes(node_visitor& vis) override;
  // The element's copy; a shallow copy without children gets one empty
  // text node, so that it is a paragraph a caret can stand in.
  tool::handle<element> clone_element(bool with_attributes, bool deep) const override;
  // Empty as the behaviors say, or holding only one empty text node.
  bool query_behaviors() override;
  // "aria-label", else the texts of the elements "aria-labelledby" names
  // (by id, in the text block and below it), else the text shown, trimmed.
  bool get_accessible_name(view* v, tool::ustring& out) override;
  // A text block that shows text takes the focus itself.
  bool ask_behaviors(tool::handle<element>& out) override;
  // An inline text block has its parent refreshed first.
  void refresh(view* v) override;
  // The elements among the flow's nodes, in flow order.
  void collect_layout_children(tool::array<tool::handle<element>>& out) const override;
  // A "::marker" element always flows as text.
  void adjust_style(view* v, document* d, style* s) override;
  // The element's offer to its children, then, unless spellcheck_done is
  // set or the budget is spent, sets it and checks the whole content
  // (spellcheck_range).
  void spellcheck(view* v, tool::spell_checker* checker, spell_walk& walk) override;
  // The text blocks that checked their content, counted on the thread:
  // what spell checking costs.
  static inline thread_local uint64_t blocks_spellchecked = 0;
  // The flows built from their content (a first layout, a change, a
  // wake), counted on the thread: how many paragraphs were shaped.
  static inline thread_local uint64_t flows_built = 0;
  // Takes the "misspell" marks off the text between the two positions,
  // then hands the checker the visible text of each text node met there,
  // node by node (a word split over two nodes reaches it as two pieces),
  // and marks each word it reports. Always true.
  bool spellcheck_range(view* v, tool::spell_checker* checker, const bookmark& start, const bookmark& end);
  // Clears spellcheck_done, then drops the layout as any element does.
  void drop_layout(view* v) override;

  // A text block standing in a line (an inline block of text, a button,
  // a one-line field) stands on its last line's baseline, so that its text
  // and the text around it share one baseline; one that scrolls, or has no
  // line yet, stands on its bottom as any block does; so does a box that
  // only clips (overflow hidden), but for a control (a field cuts its long
  // text), which keeps its text's baseline.
  void inline_metrics(view* v, int& ascent, int& descent, int& height) override;

  // --- measurement, layout and pagination --------------------------------------------------
  // min-content and max-content widths of the box, inner edges included.
  void calc_intrinsic_widths(view* v) override;
  // Lays the lines out for a box `w` wide (never narrower than the
  // min-content width unless overflow-x is "none" or the block runs right
  // to left, whose lines overflow at their left; nor than the max-content
  // width for text that does not wrap) and answers the content height.
  int layout_width(view* v, int w) override;
  // Stores the height; top, middle and bottom vertical alignment move the
  // content through scroll_pos (unless the element is a box in a line).
  // Answers the box width.
  int layout_height(view* v, int h) override;
  // Takes an edit of one of the flow's text nodes (`removed` code units at
  // `at` of n's own text replaced by `inserted`; n already holds its new
  // text) into the flow and its lines in place (tflow::edit_in_place), and
  // keeps the measured content height and intrinsic widths current. False,
  // with nothing changed, when the flow must be built again instead (then
  // drop_content_layout and measure the element again).
  bool edit_in_place(view* v, node* n, uint32_t at, uint32_t removed, uint32_t inserted);
  bool first_line_metrics(view* v, int& top, int& height, int& baseline) override;
  // False for a text block that clips or scrolls vertically.
  bool last_line_metrics(view* v, int& top, int& height, int& baseline) override;
  // Pages a text block crossing the end of the page line by line: each
  // line whose top is on the page and that ends above the page's end
  // carries the page's number, the first that ends below it goes into
  // `breaks`; lines whose top is above the page are an earlier page's. A
  // block wholly on the page gives every line its number (an earlier
  // page's tentative cut may have numbered some). Answers the lines placed.
  int paginate(view* v, gool::geom::range_t<int> page, gool::geom::range_t<int>& breaks, int& placed, int n) override;
  // The lowest foot of the lines on page n whose top is above `at` and
  // whose foot is below it; `at` when none.
  int page_overhang(view* v, int at, int n) override;
  void reset_pagination(view* v) override;

  // --- hit tests and caret geometry (html_text_block_hit.cpp) -----------------------------
  // The node the flow finds under the point (its element: a text's
  // parent), else what an in-flow inline box of the flow answers.
  element* find_child_element_at(view* v, gool::geom::point_t<int> inner, hit_mode mode, hit_flag flag) override;
  // The caret position nearest to a point of the element's coordinates
  // (re-measured first when the layout is not valid): the only empty text
  // child's start, else the flow's hit test. Empty when `exact` is set
  // and nothing of the element is under the point.
  bookmark position_at(view* v, gool::geom::point_t<int> at, bool exact) override;
  // The caret geometry of a position, in the element's coordinates: the
  // flow's when the position lies inside the element; else, and for a
  // flow without runs, the element-wide one (a zero-width caret at the
  // box's left edge for an empty flow). False without a valid layout.
  bool get_caret_metrics(view* v, const bookmark& q, caret_metrics& k);
  gool::geom::rect_t<int> caret_rect(view* v, const bookmark& bm) override;
  // The caret bar of the same geometry (caret_metrics::bar_rect).
  gool::geom::rect_t<int> caret_bar_rect(view* v, const bookmark& bm) override;
  // A position of the flow's text stands between two clusters.
  bool is_caret_stop(view* v, const bookmark& bm) override;
  // A caret move of the flow (tflow::caret_move); a position of the element
  // itself moves as any element's does.
  bool move_caret(view* v, bookmark& q, int code, tool::array<char16_t>* chars);
  // The position lies in the flow's text; never for a BR.
  bool contains_position(view* v, const bookmark& q);

  // --- painting (html_text_block_paint.cpp) ------------------------------------------------
  // The text through draw_selection while the view's selection has a
  // caret or drop position, is no element or cell selection and concerns
  // the block (selection_ctx::concerns), else plain, between the lower and
  // the upper layer of the block's stacking context (a positioned
  // paragraph holds its positioned inline children there). A block whose
  // overflow clips draws inside its content clip (nothing when that is
  // empty) and, when the clip layer was pushed, draws the outlines of its
  // inline boxes after the text (draw_after_children) instead of with each
  // box. The first block with text drawn while a sticky-scroll probe is
  // open, at the clip's vertical range, becomes the probe's result.
  void draw_content(view* v, gool::graphics* gx, gool::geom::point_t<int> at, draw_flag flag) override;
  // The step after the text inside the block's clip layer: the outline of
  // every inline box the text draws (not positioned, drawable), at its
  // place from the content origin.
  void draw_after_children(view* v, gool::graphics* gx, gool::geom::point_t<int> at);
  // The flow without selection marks, from the content origin.
  void draw_text(view* v, gool::graphics* gx, gool::geom::point_t<int> at);
  // The flow with the selection's glyph range and colours and its second
  // range (plain when neither reaches into it), then, for a selection that
  // keeps a caret state (an editor's), its caret when its drop position,
  // else its caret, stands in the block: the block's caret metrics of that
  // position (get_caret_metrics) moved into the graphics' coordinates go to
  // selection_ctx::draw_caret. A caret standing elsewhere, or one whose
  // geometry the block cannot give, may be an element's (draw_block_caret).
  void draw_selection(view* v, gool::graphics* gx, gool::geom::point_t<int> at, selection_ctx* sel) override;
  // draw_selection, the inline boxes' outlines drawn with the boxes only
  // when `box_outlines` is set.
  void draw_selection_of(view* v, gool::graphics* gx, gool::geom::point_t<int> at, selection_ctx* sel,
                         bool box_outlines);
  // The glyph range of the selection's second range (the composition's
  // ends, in either order) and its colour; false when it does not reach
  // into the flow.
  bool second_range_marks(view* v, selection_ctx* sel, text_selection_marks& out);
  // The selection's glyph range in the flow; false when it does not reach
  // into it.
  bool selection_marks(view* v, selection_ctx* sel, text_selection_marks& out);
};

static_assert(sizeof(text_block) == sizeof(element), "a layout class adds no fields to the element");

// The caret geometry of a position at an element as a whole: its box in
// view coordinates, the line band 0 to 10, `after` when the position is
// after the element's last child; the source is 1. Always true.
bool element_caret_metrics(view* v, element* e, const bookmark& q, caret_metrics& k);

// Makes the "::marker" pseudo-element of a list item as a text block over
// `text` (the list item its parent and owner, not one of its children) and
// stores it in `out`.
void create_list_marker(tool::handle<element>& out, view* v, const tool::ustring& text, element* list_item);

}  // namespace html
