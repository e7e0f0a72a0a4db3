#include "engine/html/layout/html_table_anonymous.h"

#include "engine/html/base/html_names.h"
#include "engine/html/css/html_css_keywords.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/style/html_used_style.h"

namespace html {

namespace {

// What a node is to the boxes around it; `words` is text or an inline
// box, which flows in lines; `block` a block-level box in the flow that is
// no table part (a relatively positioned one too); `other` a float, a box
// placed absolutely, or a caption or column by its tag, each of which a
// table places by a rule of its own.
enum class part { other, blank, words, block, cell, row, section };

bool has_table_place_by_tag(const element* e) {
  const int t = e->tag.val();
  return t == tag::T_CAPTION || t == tag::T_COL || t == tag::T_COLGROUP;
}

part part_of(view* v, node* n) {
  if (!n->is_element()) {
    if (n->is_comment()) return part::blank;
    return n->is_text() && static_cast<text*>(n)->is_insignificant() ? part::blank : part::words;
  }
  element* e = static_cast<element*>(n);
  const layout_values& s = used_style_of(v, e).layout();
  if (s.is_collapsed()) return part::blank;
  if (s.float_code != 0 || s.position >= 2) return part::other;
  const auto d = kw::display(s.display);
  if (d == kw::display::table_cell) return part::cell;
  // By display only: the engine's own flows "table-row" and "table-body"
  // outside a table keep their rule (a block, with a diagnostic).
  if (d == kw::display::table_row) return part::row;
  if (d == kw::display::table_row_group) return part::section;
  if (e->is_inline_level(v)) return part::words;
  return has_table_place_by_tag(e) ? part::other : part::block;
}

tool::handle<element> make_box(int t, element* container, const tool::handle<node>* nodes, int count) {
  tool::handle<element> b = create_element(tag_id(t));
  b->slot = index_outside;
  b->flags.layout_bits |= LF_ANONYMOUS_BOX;
  b->parent = container;
  for (int i = 0; i < count; ++i) b->children.push(nodes[i]);
  return b;
}

// The cells of a row over nodes[0, count), pushed to `out`: its cells,
// and each run of other nodes between them (text, inline boxes, blocks,
// rows, sections; blank text inside the run kept) in one anonymous cell
// of `container`; blank nodes between cells are left out.
void push_row_cells(view* v, element* container, const tool::handle<node>* nodes, int count,
                    tool::array<tool::handle<node>>& out) {
  for (int k = 0; k < count;) {
    const part p = part_of(v, nodes[k]);
    if (p == part::cell || p == part::blank) {
      if (p == part::cell) out.push(nodes[k]);
      ++k;
      continue;
    }
    int last = k;
    for (int j = k + 1; j < count; ++j) {
      const part q = part_of(v, nodes[j]);
      if (q == part::cell) break;
      if (q != part::blank) last = j;
    }
    out.push(tool::handle<node>(make_box(tag::T_TD, container, nodes + k, last - k + 1).ptr()));
    k = last + 1;
  }
}

tool::handle<element> make_row(view* v, element* container, const tool::handle<node>* nodes, int count) {
  tool::handle<element> row = make_box(tag::T_TR, container, nodes, 0);
  tool::array<tool::handle<node>> cells;
  push_row_cells(v, container, nodes, count, cells);
  for (int i = 0; i < cells.size(); ++i) row->children.push(cells[i]);
  return row;
}

bool is_table_internal(part p) { return p == part::cell || p == part::row || p == part::section; }

}  // namespace

void row_cells(view* v, element* row, tool::array<tool::handle<element>>& cells) {
  tool::array<tool::handle<node>> content, out;
  row->collect_layout_content(v, content);
  push_row_cells(v, row, content.head(), content.size(), out);
  for (int i = 0; i < out.size(); ++i) cells.push(tool::handle<element>(static_cast<element*>(out[i].ptr())));
}

void wrap_table_parts(view* v, element* container, int flow, tool::array<tool::handle<node>>& content) {
  const bool in_block = flow == flow_default;
  const bool in_table = flow == flow_table || flow == flow_table_fixed;
  const bool in_section = flow == flow_table_body;
  if (!in_block && !in_table && !in_section) return;
  // An anonymous table or row holds what was wrapped already: whatever its
  // style turns out to be (a tree laid out without styles), it makes no
  // table around it again. An anonymous cell is a cell like any other: a
  // row or section it holds (a row group written inside a row) gets its
  // table, and that table makes no more, so the wrapping stops there.
  if (in_block && (container->flags.layout_bits & LF_ANONYMOUS_BOX) && container->tag.val() != tag::T_TD) return;
  // Where a node stands right, in the container's own terms: in a table,
  // cells, what flows in lines and blocks are out of place (a block joins
  // an anonymous row's cell in the table's grid, as a cell's content),
  // while floats, boxes placed absolutely, captions and columns keep the table's
  // rules; in a section only rows are in place, and the rest joins
  // anonymous rows.
  auto belongs = [&](part p) {
    if (in_block) return !is_table_internal(p);
    if (in_section) return p == part::row;
    return p != part::cell && p != part::words && p != part::block;
  };
  const int n = content.size();
  int first = 0;
  while (first < n) {
    const part p = part_of(v, content[first]);
    if (p != part::blank && !belongs(p)) break;
    ++first;
  }
  if (first == n) return;

  tool::array<tool::handle<node>> out;
  out.reserve(n);
  for (int i = 0; i < first; ++i) out.push(content[i]);
  for (int i = first; i < n;) {
    const part p = part_of(v, content[i]);
    if (p == part::blank || belongs(p)) {
      out.push(content[i++]);
      continue;
    }
    // The run: every node up to the last that belongs to it, the blank
    // ones between included.
    int last = i;
    for (int j = i + 1; j < n; ++j) {
      const part q = part_of(v, content[j]);
      if (q == part::blank) continue;
      if (belongs(q)) break;
      last = j;
    }
    const int count = last - i + 1;
    if (in_block)
      out.push(tool::handle<node>(make_box(tag::T_TABLE, container, content.head() + i, count).ptr()));
    else
      out.push(tool::handle<node>(make_row(v, container, content.head() + i, count).ptr()));
    i = last + 1;
  }
  content.swap(out);
}

}  // namespace html
