// The range and selection writers over the forward range walk.
#include "engine/html/markup/html_range_writers.h"

#include "engine/html/dom/html_common_ancestors.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_range_walk.h"
#include "engine/html/dom/html_text.h"
#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_basic.h"

namespace html {

namespace {

const char start_fragment[] = "<!--StartFragment-->";
const char end_fragment[] = "<!--EndFragment-->";
const char crlf[] = "\r\n";

// A row, a row group or a table: its end joins the line end of the row it
// closes. A row group is known by its tag too, before a layout gives it
// its class.
bool is_table_part(view* v, element* e) {
  const int t = e->tag.val();
  return e->is_table_row_display(v) || e->is_table_body() || t == tag::T_TBODY || t == tag::T_THEAD ||
         t == tag::T_TFOOT || e->is_table_display(v);
}

// Whether a table cell follows the cell in its row.
bool next_cell(view* v, element* cell) {
  for (element* c = cell->next_element_sibling(); c; c = c->next_element_sibling())
    if (c->is_table_cell_display(v)) return true;
  return false;
}

bool holds(const bookmark& bm, bool (node::*kind)() const) { return bm.valid() && (bm.node.ptr()->*kind)(); }

// n (when an element) and its element ancestors below `stop`, innermost
// first; a document ends the chain.
void ancestor_chain(node* n, const node* stop, tool::array<element*>& out) {
  for (node* x = n; x && x != stop && !x->is_document(); x = x->parent_element())
    if (x->is_element()) out.push(static_cast<element*>(x));
}

// The elements whose start tags are written and whose end tags are not yet,
// innermost last: the writer closes only what it opened, in order, so the
// fragment stays well nested whatever the range's ends are.
class open_elements {
 public:
  explicit open_elements(ostream& out) : os(out) {}
  void open(element* e) {
    if (e->emit_start_tag(os, nullptr)) list.push(e);
  }
  // The start tags of n's ancestors below `stop`, outermost first, and
  // n's own.
  void open_chain(node* n, const node* stop) {
    tool::array<element*> chain;
    ancestor_chain(n, stop, chain);
    for (int i = chain.size() - 1; i >= 0; --i) open(chain[i]);
  }
  // The end tag of the innermost open element when it is e (an element the
  // writer did not open, or an empty one, writes none).
  void close(element* e) {
    if (!list.size() || list.last() != e) return;
    e->emit_end_tag(os, nullptr);
    list.pop(1);
  }
  // Closes the open elements inside `stop` (null: all of them).
  void close_inside(const element* stop) {
    while (list.size() && list.last() != stop) close(list.last());
  }

 private:
  ostream& os;
  tool::array<element*> list;
};

// At a position before a character of a text (not a comment), the
// characters the walk would cross from there while it stays before the end,
// taken at once: the walk is moved to the position after the last of them,
// so that its next step leaves them behind. Empty elsewhere.
tool::slice<char16_t> take_text_run(each_in_range& walk, const bookmark& p) {
  if (!p.node->is_text() || p.after) return {};
  const text* t = static_cast<const text*>(p.node.ptr());
  const int from = p.pos.val();
  int stop = t->length();
  // A step crossing character k reaches (t, k, after): before an end in the
  // same text while 2k + 1 < 2 * pos + after.
  if (walk.end.node.ptr() == t) stop = tool::min(stop, (2 * walk.end.pos.val() + int(walk.end.after)) / 2);
  if (from < 0 || from >= stop) return {};
  walk.current = bookmark(const_cast<text*>(t), stop - 1, true);
  return tool::slice<char16_t>(t->chars.head() + from, uint32_t(stop - from));
}

}  // namespace

bool at_element_start(const bookmark& bm) { return holds(bm, &node::is_element) && bm.node->is_start_position(bm); }
bool at_element_end(const bookmark& bm) { return holds(bm, &node::is_element) && bm.node->is_end_position(bm); }
bool at_text_start(const bookmark& bm) { return holds(bm, &node::is_text) && bm.node->is_start_position(bm); }
bool at_text_end(const bookmark& bm) { return holds(bm, &node::is_text) && bm.node->is_end_position(bm); }
bool at_comment_start(const bookmark& bm) { return holds(bm, &node::is_comment) && bm.node->is_start_position(bm); }
bool at_comment_end(const bookmark& bm) { return holds(bm, &node::is_comment) && bm.node->is_end_position(bm); }

element* element_of(node* n) {
  if (!n) return nullptr;
  return n->is_element() ? static_cast<element*>(n) : n->parent_element();
}

void open_ancestors(node* n, const node* stop, ostream& os) {
  tool::array<element*> chain;
  ancestor_chain(n, stop, chain);
  for (int i = chain.size() - 1; i >= 0; --i) chain[i]->emit_start_tag(os, nullptr);
}

void close_ancestors(node* n, const node* stop, ostream& os) {
  tool::array<element*> chain;
  ancestor_chain(n, stop, chain);
  for (element* e : chain) e->emit_end_tag(os, nullptr);
}

void emit_range_html(ostream& os, const bookmark& start, const bookmark& end, element* root) {
  if (!start.valid() || !end.valid()) return;
  each_in_range walk(start, end, true);
  const bool marks = root != nullptr;
  node* cpn = start.node == end.node ? start.node.ptr() : common_ancestor(start.node, end.node);
  if (!cpn) return;
  bookmark p;
  if (!cpn->is_element()) {
    // Both ends in one text or comment: its characters alone.
    TOOL_ASSERT(cpn == start.node.ptr() && cpn == end.node.ptr());
    if (marks) os.put_markup(start_fragment);
    while (walk(p))
      if (walk.code_unit) os.put_char(walk.code_unit);
    if (marks) os.put_markup(end_fragment);
    return;
  }
  element* cp = static_cast<element*>(cpn);
  const element* above = cp->parent_element();
  const bool inside = root && above && above->is_descendant_of(root, true);

  // Whether the walk itself meets the start and the end of cp (and writes
  // its tags); the tags it does not write are written here when cp lies
  // inside the root or the walk writes the other one.
  bookmark cp_last = cp->last_position();
  cp_last.normalize();
  const bool walk_opens_cp = walk.start == cp->first_position();
  const bool walk_closes_cp = walk.end == cp_last;
  const bool open_cp_here = !walk_opens_cp && (inside || walk_closes_cp);

  open_elements open(os);
  bool in_comment = false;
  if (at_element_start(start) && start.node == cp) {
    if (marks) os.put_markup(start_fragment);
  } else if (at_text_start(start)) {
    if (open_cp_here) open.open(cp);
    if (marks) os.put_markup(start_fragment);
    open.open_chain(element_of(start.node), cp);
  } else if (at_element_start(start)) {
    // The walk writes the start tag of the element it starts at: only the
    // elements around it are opened here.
    if (open_cp_here) open.open(cp);
    if (marks) os.put_markup(start_fragment);
    open.open_chain(start.node->parent_element(), cp);
  } else {
    if (open_cp_here) open.open(cp);
    open.open_chain(element_of(start.node), cp);
    if (marks) os.put_markup(start_fragment);
    if (start.node->is_comment() && !at_comment_start(start)) {
      os.put_markup("<!--");
      in_comment = true;
    }
  }

  while (walk(p)) {
    if (walk.code_unit) os.put_char(walk.code_unit);
    // Inside a text only characters are written.
    // The walk yields valid positions only: the node answers for itself.
    node* n = p.node.ptr();
    if (n->is_element()) {
      if (n->is_start_position(p))
        open.open(static_cast<element*>(n));
      else if (n->is_end_position(p))
        open.close(static_cast<element*>(n));
    } else if (n->is_comment()) {
      if (n->is_start_position(p)) {
        os.put_markup("<!--");
        in_comment = !n->is_end_position(p);
        if (!in_comment) os.put_markup("-->");
      } else if (in_comment && n->is_end_position(p)) {
        os.put_markup("-->");
        in_comment = false;
      }
    } else {
      os.put_text(take_text_run(walk, p));
    }
  }

  if (in_comment) os.put_markup("-->");
  if (at_element_end(end) && end.node == cp) {
    if (marks) os.put_markup(end_fragment);
  } else if (at_text_end(end) || at_element_end(end)) {
    open.close_inside(cp);
    if (marks) os.put_markup(end_fragment);
  } else {
    if (marks) os.put_markup(end_fragment);
    open.close_inside(cp);
  }
  // cp last: open here or by the walk, and not closed by it.
  open.close_inside(nullptr);
}

void text_sink::put(char16_t c) {
  if (!enabled) return;
  if (collapse) {
    const bool space = tool::is_space(c);
    if (space && count == 0) {
      os->put_char(c);
      last_space = true;
    } else if (!space) {
      os->put_char(c);
      last_space = false;
    } else if (!last_space) {
      os->put_char(u' ');
      last_space = true;
    }
  } else {
    last_space = false;
    if (c == u'\n')
      os->put_markup(crlf);
    else
      os->put_char(c);
  }
  ++count;
}

void text_sink::put_string(tool::slice<char16_t> s) {
  if (!enabled) return;
  uint32_t i = 0;
  while (i < s.length) {
    // A run written as it is: no white space when folding, no U+000A
    // otherwise.
    uint32_t j = i;
    while (j < s.length && (collapse ? !tool::is_space(s[j]) : s[j] != u'\n')) ++j;
    if (j > i) {
      os->put_text(tool::slice<char16_t>(s.start + i, j - i));
      last_space = false;
      count += int(j - i);
    }
    if (j < s.length) put(s[j++]);
    i = j;
  }
}

namespace {

// The plain text of the range; `last_break` writes the line end of a block
// whose end the range takes in last (a cell's text stands without it).
void write_range_text(view* v, ostream& os, const bookmark& start, const bookmark& end, bool last_break) {
  tool::auto_state<bool> plain(os.escape, false);
  if (!start.valid() || !end.valid()) return;
  each_in_range walk(start, end, true);
  text_sink sink(os);
  if (element* e = element_of(start.node)) sink.collapse = e->collapses_white_space(v);
  node* cpn = start.node == end.node ? start.node->parent_element() : common_ancestor(start.node, end.node);
  if (!cpn) return;
  bookmark p;
  if (!cpn->is_element()) {
    TOOL_ASSERT(cpn == start.node.ptr() && cpn == end.node.ptr());
    while (walk(p))
      if (walk.code_unit) sink.put(walk.code_unit);
    if (walk.code_unit) sink.put(walk.code_unit);
    return;
  }
  // What goes between the content before and the next: a line end after a
  // block, a tab after a table cell that another cell follows. A table's
  // parts (rows, row groups, the table) join the line end of the row they
  // close instead of adding one each.
  enum class gap { none, tab, line };
  gap pending = gap::none;
  auto line_break = [&] {
    if (pending == gap::line) os.put_markup(crlf);
    if (pending == gap::tab) os.put_char(u'\t');
    pending = gap::none;
  };
  while (walk(p)) {
    const char16_t c = walk.code_unit;
    if (!p.node->is_element()) {
      if (c && p.node->is_text()) {
        line_break();
        sink.put(c);
      }
      const tool::slice<char16_t> run = take_text_run(walk, p);
      if (run.length) {
        line_break();
        sink.put_string(run);
      }
      continue;
    }
    if (p.node->is_start_position(p)) {
      element* e = static_cast<element*>(p.node.ptr());
      sink.collapse = e->collapses_white_space(v);
      sink.enabled = e->is_visible_to(v, nullptr);
      sink.last_space = true;
      if (e->is_br())
        os.put_markup(crlf);
      else if (e->get_control_type_for(v) == CTL_IMAGE)
        sink.put_string(e->attributes.get(ATTR_ALT).chars());
    } else if (p.node->is_end_position(p)) {
      element* e = static_cast<element*>(p.node.ptr());
      element* up = e->parent_element();
      const bool cell = e->is_table_cell_display(v);
      const bool part = !cell && is_table_part(v, e);
      if (!cell && !part) line_break();
      if (e->is_block_level(v) || cell || part) {
        if (up) {
          sink.collapse = up->collapses_white_space(v);
          sink.last_space = true;
        }
        // the row's end, not the cell's, ends the line
        if (cell)
          pending = sink.enabled && next_cell(v, e) ? gap::tab : gap::none;
        else if (sink.enabled)
          pending = gap::line;
      }
      if (up) sink.enabled = up->is_visible_to(v, nullptr);
    }
  }
  // a range that ends after a cell ends with the cell's text
  if (pending == gap::tab || !last_break) pending = gap::none;
  line_break();
  if (walk.code_unit) sink.put(walk.code_unit);
}

}  // namespace

void emit_range_text(view* v, ostream& os, const bookmark& start, const bookmark& end) {
  write_range_text(v, os, start, end, true);
}

void emit_cells_html(const cells_input& in) {
  const tool::handle<element> hold = in.holder;
  ostream& os = *in.os;
  os.put_markup("<table>").put_markup(start_fragment);
  bool row_open = false;
  int row = -1;
  for (const tool::handle<element>& cell : in.cells) {
    if (!cell) continue;
    const element* r = cell->parent_element();
    const int at = r ? r->index() : -1;
    if (!row_open || at != row) {
      if (row_open) os.put_markup("</tr>");
      os.put_markup("<tr>");
      row_open = true;
      row = at;
    }
    cell->emit(os, nullptr);
  }
  if (row_open) os.put_markup("</tr>");
  os.put_markup(end_fragment).put_markup("</table>");
}

void emit_cells_text(const cells_input& in) {
  const tool::handle<element> hold = in.holder;
  // the cells of one row joined by tabs, the rows by line ends, as a range
  // over the table writes them
  const element* row = nullptr;
  bool first = true;
  for (const tool::handle<element>& cell : in.cells) {
    if (!cell) continue;
    const element* r = cell->parent_element();
    if (!first) {
      if (r == row)
        in.os->put_char(u'\t');
      else
        in.os->put_markup(crlf);
    }
    first = false;
    row = r;
    write_range_text(in.v, *in.os, cell->first_position(), cell->last_position(), false);
  }
}

}  // namespace html
