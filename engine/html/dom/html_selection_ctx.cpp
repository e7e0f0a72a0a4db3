/*
 * Finds the selection that governs an element, sorts what lies between its anchor and caret into a
 * kind, and answers questions about that range. set_caret and select store positions and drop the
 * cached kind; update_kind then has classify work it out again, moves the selected state between
 * elements and caches the result. classify tries a single enclosed element first, then a block of
 * table cells, then plain caret or text. For cells it asks the laid-out table section, and falls
 * back on cell_grid, which places cells from the markup. The range and cell queries rely on table,
 * rows, columns and selected as the last classification left them.
 */
#include "engine/html/dom/html_selection_ctx.h"

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_common_ancestors.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/layout/html_block_table_body.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_used_style.h"
#include "engine/tool/tl_assert.h"

namespace html {

// The nearest element wins: the behaviors of one element are asked in chain order before its
// parent's. Each behavior is passed the element it sits on, not the one the search began from.
selection_ctx* element::get_selection() {
  for (element* e = this; e; e = e->parent_element())
    for (ctl* b = e->behaviors.ptr(); b; b = b->next.ptr())
      if (selection_ctx* s = b->get_selection_ctx(e)) return s;
  return nullptr;
}

namespace {

// Either the element's own table type or its tag is enough, so a section that is not laid out as a
// table still counts; placed_block refuses such a section and cell_grid then serves it.
bool is_body(const element* e) {
  const int t = e->tag.val();
  return e->is_table_body() || t == tag::T_TBODY || t == tag::T_THEAD || t == tag::T_TFOOT;
}

bool is_row(const element* e) { return e->is_table_row() || e->tag.val() == tag::T_TR; }

int span_of(const element* cell, int attr) {
  // A value that does not parse as a number counts as 1, and the result is held to 1..1000: "0"
  // gives 1, "5000" gives 1000. This also bounds the loops that fill the grid.
  const tool::value n = tool::parse_number(tool::trim(cell->attributes.get(symbol_v(attr)).chars()), false);
  const int v = n.is_number() ? n.get_int(1) : 1;
  return v < 1 ? 1 : (v > 1000 ? 1000 : v);  // markup's own bound on spans
}

// The slots of a table body: for every row, the cell standing in each
// column (spans fill every slot they cover).
struct cell_grid {
  // Indexed by row, then column. Rows can differ in length, and a rowspan may add rows past the
  // last row element, so reads go through at, which answers null out of bounds.
  tool::array<tool::array<element*>> slots;

  // Places cells in document order, each at the first free column of its row. With A (rowspan 2)
  // and B in the first row and C in the second, A takes (0,0) and (1,0), B takes (0,1), and C
  // skips the slot A holds and lands at (1,1).
  explicit cell_grid(element* body) {
    int r = 0;
    for (const tool::handle<node>& n : body->children) {
      if (!n->is_element() || !is_row(static_cast<element*>(n.ptr()))) continue;
      element* row = static_cast<element*>(n.ptr());
      int c = 0;
      for (const tool::handle<node>& k : row->children) {
        if (!k->is_element() || !static_cast<element*>(k.ptr())->is_table_cell()) continue;
        element* cell = static_cast<element*>(k.ptr());
        while (at(r, c)) ++c;
        const int rs = span_of(cell, ATTR_ROWSPAN), cs = span_of(cell, ATTR_COLSPAN);
        for (int i = 0; i < rs; ++i)
          for (int j = 0; j < cs; ++j) put(r + i, c + j, cell);
        c += cs;
      }
      // Counts row elements alone, so text or other nodes between rows do not shift the numbering.
      ++r;
    }
  }
  element* at(int r, int c) const {
    if (r < 0 || r >= slots.size() || c < 0 || c >= slots[r].size()) return nullptr;
    return slots[r][c];
  }
  // Grows the grid as far as the slot needs; a cell put into a taken slot replaces the one there.
  void put(int r, int c, element* cell) {
    if (slots.size() <= r) slots.size(r + 1);
    if (slots[r].size() <= c) slots[r].size(c + 1);
    slots[r][c] = cell;
  }
  // The rows and columns the cell covers; false when it is not in the body.
  bool find(const element* cell, std::pair<int, int>& rs, std::pair<int, int>& cs) const {
    bool found = false;
    for (int r = 0; r < slots.size(); ++r)
      for (int c = 0; c < slots[r].size(); ++c) {
        if (slots[r][c] != cell) continue;
        // The first hit starts from an inverted range, so min and max take its slot as it is.
        // Until then the outputs are untouched, and a cell that is not found leaves them as they
        // were.
        if (!found) rs = cs = {1 << 30, -1};
        found = true;
        rs = {tool::min(rs.first, r), tool::max(rs.second, r)};
        cs = {tool::min(cs.first, c), tool::max(cs.second, c)};
      }
    return found;
  }
};

// The cell of the body that holds the node.
element* cell_in(element* body, node* n) {
  // Climbs past cells of nested tables, whose rows have another parent, to the cell whose row is a
  // direct child of this body.
  for (element* e = n->is_element() ? static_cast<element*>(n) : n->parent_element(); e; e = e->parent_element()) {
    element* row = e->parent_element();
    if (e->is_table_cell() && row && row->parent_element() == body) return e;
    if (e == body) break;
  }
  return nullptr;
}

// The element that two positions of one element enclose as a unit: the
// element itself from its start edge to its end edge, or the one element
// child between (P, i, before) and (P, i, after) or (P, i + 1, before).
element* enclosed_element(const bookmark& s, const bookmark& e) {
  // Expects s before e in document order. Equal positions enclose nothing, which lets classify
  // report them as a caret.
  if (s.node.ptr() != e.node.ptr() || !s.node->is_element() || s == e) return nullptr;
  element* p = static_cast<element*>(s.node.ptr());
  const int i = s.pos.val();
  if (!s.after && i >= 0 && i < p->children.size() && p->children[i]->is_element()) {
    // With an element as child 2, the range from (P, 2, before) to (P, 2, after) or to (P, 3,
    // before) encloses that child.
    const bool after_it = (e.pos.val() == i && e.after) || (e.pos.val() == i + 1 && !e.after);
    if (after_it) return static_cast<element*>(p->children[i].ptr());
  }
  // An element counts by its own edges just when it has no children; otherwise the same range
  // gives null here.
  if (p->is_start_position(s) && p->is_end_position(e) && !p->children.size()) return p;
  return nullptr;
}

bool has_element(const tool::array<tool::handle<element>>& list, const element* e) {
  for (const tool::handle<element>& x : list)
    if (x.ptr() == e) return true;
  return false;
}

// The block of cells between two cells of a section laid out as a table:
// the section's own placed grid answers, so the block covers what is drawn
// (spans cut to the grid's bounds stay cut). False when the section holds
// no grid or either cell is not placed in it.
bool placed_block(element* body, element* c1, element* c2, std::pair<int, int>& rows, std::pair<int, int>& columns,
                  tool::array<tool::handle<element>>& now) {
  if (!body->is_table_body()) return false;
  const block_table_body* tb = static_cast<const block_table_body*>(body);
  if (!tb->body_data()) return false;
  int r1 = 0, r1e = 0, k1 = 0, k1e = 0, r2 = 0, r2e = 0, k2 = 0, k2e = 0;
  // Both lookups must succeed before anything is written, so a false answer leaves rows, columns
  // and the list untouched for the fallback in classify.
  if (!tb->get_cell_extent(c1, r1, r1e, k1, k1e) || !tb->get_cell_extent(c2, r2, r2e, k2, k2e)) return false;
  rows = {tool::min(r1, r2), tool::max(r1e, r2e)};
  columns = {tool::min(k1, k2), tool::max(k1e, k2e)};
  for (int r = rows.first; r <= rows.second; ++r)
    for (int c = columns.first; c <= columns.second; ++c) {
      // The extent outputs are required by the call but not used. A spanning cell answers for
      // several slots, hence the duplicate test before it is added.
      int rf = 0, rl = 0, cf = 0, cl = 0;
      if (element* cell = tb->find_cell(r, c, rf, rl, cf, cl))
        if (!has_element(now, cell)) now.push(cell);
    }
  return true;
}

}  // namespace

std::pair<bookmark, bookmark> selection_ctx::ordered_range() const {
  if (anchor.valid() && caret.valid() && anchor < caret) return {anchor, caret};
  return {caret, anchor};
}

bool selection_ctx::draw_caret(view*, gool::graphics*, const caret_metrics&) {
  TOOL_ASSERT(false);
  return false;
}

bool selection_ctx::draw_caret_square(view*, gool::graphics*, const gool::geom::rect_t<int>&) {
  TOOL_ASSERT(false);
  return false;
}

bool selection_ctx::draw_marker(view*, gool::graphics*, const selection_marker&) {
  TOOL_ASSERT(false);
  return false;
}

void selection_ctx::set_caret(view* v, const bookmark& bm, bool extend) {
  // An undefined kind makes the next update_kind classify again. The marks on elements stay until
  // then.
  kind = tool::int_v();
  if (bm.valid()) {
    caret = bm;
    // The caret rectangle is offset by the host's place in the view: a host at x 100 and a
    // rectangle from 10 to 12 give 111. Without a host or a view the earlier point is kept.
    element* host = bm.node->is_element() ? static_cast<element*>(bm.node.ptr()) : bm.node->parent_element();
    if (host && v) {
      const gool::geom::rect_t<int> r = host->caret_rect(v, bm);
      const gool::geom::point_t<int> at = host->view_position(v);
      caret_point = gool::geom::point_t<int>(at.x + (r.p1.x + r.p2.x) / 2, at.y + (r.p1.y + r.p2.y) / 2);
    }
  } else if (!extend) {
    caret = bookmark();
  }
  // Must follow the caret's update, since it copies the new value. An invalid bookmark thus
  // empties both ends without extend, and changes neither with it.
  if (!extend) anchor = caret;
}

// Takes the caret first and the anchor second, stores both unchecked, and leaves caret_point as it
// was.
void selection_ctx::select(view* v, const bookmark& caret_at, const bookmark& anchor_at) {
  kind = tool::int_v();
  anchor = anchor_at;
  caret = caret_at;
}

element* selection_ctx::editing_root() { return owner.ptr(); }

int selection_ctx::classify(view* v, tool::array<tool::handle<element>>& now) {
  table = nullptr;
  if (!caret.valid() || !anchor.valid() || drop_pos.valid()) return SELECTION_NONE;
  const auto [s, e] = ordered_range();
  if (element* unit = enclosed_element(s, e)) {
    now.push(unit);
    return SELECTION_ELEMENT;
  }
  node* a = common_ancestor(s.node.ptr(), e.node.ptr());
  if (!a) return SELECTION_NONE;
  element* up = a->is_element() ? static_cast<element*>(a) : a->parent_element();
  // Two cells of one row meet at the row, so the search steps up to its body. Ends within one cell
  // meet at or below that cell and normally go on to be text or a caret.
  if (up && is_row(up)) up = up->parent_element();
  if (up && is_body(up)) {
    const cell_grid grid(up);
    element* c1 = cell_in(up, caret.node.ptr());
    element* c2 = cell_in(up, anchor.node.ptr());
    if (c1 && c2 && c1 != c2 && placed_block(up, c1, c2, rows, columns, now)) {
      table = up;
      return SELECTION_CELLS;
    }
    std::pair<int, int> r1, k1, r2, k2;
    if (c1 && c2 && c1 != c2 && grid.find(c1, r1, k1) && grid.find(c2, r2, k2)) {
      table = up;
      // The block is the bounding box of both cells: one on rows 0-1, column 0 and one at row 2,
      // column 2 give rows 0-2 and columns 0-2. A third cell that reaches past the box joins the
      // list but does not widen it.
      rows = {tool::min(r1.first, r2.first), tool::max(r1.second, r2.second)};
      columns = {tool::min(k1.first, k2.first), tool::max(k1.second, k2.second)};
      for (int r = rows.first; r <= rows.second; ++r)
        for (int c = columns.first; c <= columns.second; ++c)
          if (element* cell = grid.at(r, c))
            if (!has_element(now, cell)) now.push(cell);
      return SELECTION_CELLS;
    }
  }
  return anchor == caret ? SELECTION_CARET : SELECTION_TEXT;
}

int selection_ctx::update_kind(view* v) {
  // The cached kind is reused while both ends are valid, no drop position is shown and the
  // selected elements are connected. Once it turns stale, SELECTION_NONE is itself cached and
  // stays until the kind is dropped, so code that writes anchor or caret directly must reset kind
  // too.
  if (kind.is_defined()) {
    bool stale = !caret.valid() || !anchor.valid() || drop_pos.valid();
    for (const tool::handle<element>& e : selected)
      if (!e->is_connected()) stale = true;
    if (!stale) return kind.val();
    kind = SELECTION_NONE;
    return SELECTION_NONE;
  }
  tool::array<tool::handle<element>> now;
  const int k = classify(v, now);
  // SELECTION_NONE with valid ends, as when they share no ancestor, goes on below and clears the
  // old marks, because the new list is empty.
  if (k == SELECTION_NONE && (!caret.valid() || !anchor.valid() || drop_pos.valid())) {
    // nothing valid to mark: the earlier marks stay until a later
    // recomputation finds a selection again
    kind = k;
    return k;
  }
  // Compares the old and new lists so that an element in both gets no state change. The old list
  // is needed by both loops and is replaced after them.
  for (const tool::handle<element>& e : selected)
    if (!has_element(now, e)) e->clear_state(v, ui_state(STATE_SELECTED));
  for (const tool::handle<element>& e : now)
    if (!has_element(selected, e)) e->set_state(v, ui_state(STATE_SELECTED));
  selected = now;
  kind = k;
  TOOL_ASSERT(k != SELECTION_CELLS || table.ptr());
  return k;
}

bool selection_ctx::each_selected_element(view*, selected_element_visitor& visitor) {
  // Walks a copy whose handles keep the elements alive, so a visitor may change the selection
  // meanwhile.
  const tool::array<tool::handle<element>> list = selected;
  for (const tool::handle<element>& e : list) {
    bool stop = false;
    if (visitor.visit(e, stop)) return true;
    if (stop) break;
  }
  return false;
}

bool selection_ctx::covers_element(view* v, element* e) {
  if (!e || !anchor.valid() || !caret.valid()) return false;
  const auto [s, end] = ordered_range();
  const bookmark first = e->start_position(v);
  const bookmark last = e->end_position(v);
  return first.valid() && last.valid() && s <= first && last <= end;
}

bool selection_ctx::contains(view* v, const bookmark& bm) {
  if (!anchor.valid() || !caret.valid() || !bm.valid()) return false;
  // A block of more than one slot is tested by cell, since the document range between two cells
  // can run through cells outside the block. This does not call update_kind, so it sees the block
  // last classified.
  if ((caret.valid() || drop_pos.valid()) && table.ptr() &&
      (rows.second > rows.first || columns.second > columns.first)) {
    struct in_cell : selected_element_visitor {
      node* n;
      bool visit(element* cell, bool& stop) override {
        stop = n == cell || n->is_inside(cell, false);
        return stop;
      }
    } test;
    test.n = bm.node.ptr();
    return each_selected_element(v, test);
  }
  const auto [s, e] = ordered_range();
  // The end is exclusive, so a collapsed selection contains no position.
  return s <= bm && bm < e;
}

bool selection_ctx::intersects_element(view* v, element* el) {
  if (!el) return false;
  const auto [s, e] = ordered_range();
  if (!s.valid() || !e.valid()) return false;
  // The bounds differ: an element ending exactly at the start of the range counts, one starting
  // exactly at its end does not.
  return el->end_position(v) >= s && el->start_position(v) < e;
}

bool selection_ctx::concerns(view* v, element* e) {
  if (!e) return false;
  element* root = editing_root();
  // Without a root, owned tells two cases apart: a selection that had no owner set concerns any
  // element, while one whose owner is gone concerns none.
  if (!root) return !owned;
  return e->is_inside(root, true);
}

int selection_ctx::range_count(view* v) {
  const int k = update_kind(v);
  if (k == SELECTION_CELLS) return selected.size();
  return k == SELECTION_NONE ? 0 : 1;
}

std::pair<bookmark, bookmark> selection_ctx::range_at(view* v, int index) {
  const int k = update_kind(v);
  // The count goes through update_kind too, so an index that passes is in bounds for the selected
  // list. A block of four cells takes indices 0 to 3, each giving that cell's own start and end.
  if (index < 0 || index >= range_count(v)) return {};
  switch (k) {
    case SELECTION_CARET: return {caret, caret};
    case SELECTION_TEXT:
    case SELECTION_ELEMENT: return ordered_range();
    case SELECTION_CELLS: return {selected[index]->start_position(v), selected[index]->end_position(v)};
    default: return {};
  }
}

tool::ustring selection_ctx::selected_text(view* v) {
  if (!anchor.valid() || !caret.valid()) return tool::ustring();
  auto [s, e] = ordered_range();
  tool::array<int> end_path, scratch;
  // The end's path is taken once and compared at each step. The walk also stops when advance
  // fails, and zero units are left out of the text.
  e.path(end_path);
  tool::array<char16_t> out;
  bookmark at = s;
  char16_t unit = 0;
  while (at.is_before_path(end_path, scratch) && at.advance(unit))
    if (unit) out.push(unit);
  return tool::ustring(tool::slice<char16_t>(out.head(), out.size()));
}

bool expand_to_run(bookmark& start, bookmark& end, tool::ustring& text, bool (*test)(char16_t)) {
  if (!start.valid() || !start.node->is_text() || !test) return false;
  const html::text* t = static_cast<const html::text*>(start.node.ptr());
  const tool::array<char16_t>& chars = t->chars;
  int from = start.linear_pos();
  // A start at the very end of the text fails here, before any output is written.
  if (from < 0 || from >= chars.size() || !test(chars[from])) return false;
  int to = from;
  while (from > 0 && test(chars[from - 1])) --from;
  while (to < chars.size() && test(chars[to])) ++to;
  // For "ab12c" with a digit test and a start at 3, from becomes 2 and to becomes 4, so the run is
  // "12" and the end lies just past it.
  start = bookmark(start.node, from, false);
  end = bookmark(start.node, to, false);
  text = tool::ustring(tool::slice<char16_t>(chars.head() + from, to - from));
  return true;
}

gool::argb styled_selection_back_color(view* v, element* e, gool::argb fallback) {
  if (!e) return fallback;
  const style& s = used_style_of(v, e);
  return s.text_selection_background_color.is_defined() ? s.text_selection_background_color.to_argb() : fallback;
}

gool::argb styled_selection_text_color(view* v, element* e, gool::argb fallback) {
  if (!e) return fallback;
  const style& s = used_style_of(v, e);
  return s.text_selection_color.is_defined() ? s.text_selection_color.to_argb() : fallback;
}

bool selection_shows_in(node* n, const element* editor) {
  for (; n; n = n->parent_element()) {
    // Tested before the editor check, so an editor that is itself a button host answers false. A
    // node with no such host above it answers true even when the editor is not among its
    // ancestors.
    if (n->is_element() && (static_cast<element*>(n)->flags.layout_bits & LF_BUTTON_HOST)) return false;
    if (n == editor) return true;
  }
  return true;
}

}  // namespace html
