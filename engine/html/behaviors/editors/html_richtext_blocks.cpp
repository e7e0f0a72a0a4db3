#include "engine/html/behaviors/editors/html_richtext_blocks.h"

#include "engine/html/behaviors/editing/html_block_format.h"
#include "engine/html/behaviors/editing/html_breaks.h"
#include "engine/html/behaviors/editing/html_indent.h"
#include "engine/html/behaviors/editing/html_list_format.h"
#include "engine/html/behaviors/editing/html_pre_format.h"
#include "engine/html/behaviors/editing/html_table_edit.h"
#include "engine/html/behaviors/editors/html_ctl_richtext.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/layout/html_block_table_body.h"

namespace html::behavior {

namespace {

bool starts_with(const tool::ustring& name, const char16_t* prefix, tool::ustring& arg) {
  const tool::slice<char16_t> p = tool::make_slice(prefix);
  if (!name.chars().starts_with(p)) return false;
  arg = tool::ustring(name.chars()(p.length, name.length()));
  return true;
}

// The attributes of a new list: a map's entries.
attribute_bag list_attributes(const tool::value& p) {
  attribute_bag out;
  if (!p.is_map()) return out;
  const tool::function_value* m = p.get_map();
  for (int i = 0; m && i < m->params.size(); ++i) {
    const tool::string name(m->params.key(i).to_string());
    if (name.length()) out.set(symbol_v(gool::symbol_of(name.chars()).val()), m->params.value(i).to_string());
  }
  return out;
}

element* enclosing_of_tag(richtext_ctl& rt, tag_id t) {
  const bookmark c = rt.caret();
  if (!c.valid()) return nullptr;
  for (element* x = c.node->nearest_element(); x && x != rt.root(); x = x->parent_element())
    if (x->tag.val() == t.val()) return x;
  return nullptr;
}

// The rectangle a table command applies to: the selected block of cells,
// else the caret's cell when the anchor is in none other.
bool table_rect(view& v, richtext_ctl& rt, const bookmark& anchor, const bookmark& caret, cell_rect* out = nullptr) {
  cell_rect r, other;
  element* t = rt.table.ptr();
  if (rt.update_kind(&v) == SELECTION_CELLS && t && t->is_table_body()) {
    r = cell_rect{static_cast<block_table_body*>(t), rt.rows.first, rt.rows.second, rt.columns.first,
                  rt.columns.second};
  } else {
    if (!caret_cell_rect(caret, r)) return false;
    if (anchor.valid() && anchor != caret &&
        !(caret_cell_rect(anchor, other) && other.section == r.section && other.row_first == r.row_first &&
          other.col_first == r.col_first))
      return false;
  }
  if (out) *out = r;
  return true;
}

}  // namespace

bool richtext_block_command(view& v, richtext_ctl& rt, event_command& evt, bool exec, bool& handled) {
  const tool::ustring& c = evt.command;
  const bool editable = rt.is_editable(rt.editing_root());
  auto state = [&](int s, bool answer) {
    evt.value = tool::value(s);
    handled = answer;
    return true;
  };
  const bookmark anchor = rt.anchor(), caret = rt.caret();
  if (c == tool::make_slice(u"edit:insert-break") || c == tool::make_slice(u"edit:insert-block-break") ||
      c == tool::make_slice(u"edit:insert-soft-break")) {
    // Lines of plain text know only the one break.
    if (rt.is_plain() && c != tool::make_slice(u"edit:insert-break")) return false;
    if (!exec || !editable) {
      handled = editable;
      return true;
    }
    if (c == tool::make_slice(u"edit:insert-break"))
      handled = rt.insert_break(v, anchor, caret);
    else if (c == tool::make_slice(u"edit:insert-block-break"))
      handled = split_paragraph(&v, rt.history, anchor, caret);
    else
      handled = insert_soft_break(&v, rt.history, anchor, caret);
    return true;
  }
  if (c == tool::make_slice(u"format:toggle-pre")) {
    if (rt.is_plain()) return false;
    const bool inside = caret_in_pre(rt);
    if (!exec) {
      const bool blocked = !blocks_share_parent(&v, rt, anchor, caret) || rt.is_readonly(rt.editing_root());
      return state((inside ? 1 : 0) | (blocked ? 2 : 0), true);
    }
    handled = editable && (inside ? remove_pre(&v, rt.history) : apply_pre(&v, rt.history));
    return true;
  }
  if (c == tool::make_slice(u"edit:merge-table-cells") || c == tool::make_slice(u"edit:split-table-cells")) {
    if (rt.is_plain()) return false;
    const bool merge = c == tool::make_slice(u"edit:merge-table-cells");
    cell_rect rect;
    const bool context = table_rect(v, rt, anchor, caret, &rect);
    const bool several = context && (rect.row_last > rect.row_first || rect.col_last > rect.col_first);
    const bool can = merge ? several : context && can_split_cells(rect);
    if (!exec) return state(editable && can ? 0 : 2, true);
    if (!editable || !can) return false;
    handled = merge ? merge_table_cells(&v, rt.history, rect) : split_table_cells(&v, rt.history, rect);
    return true;
  }
  const bool row_insert = c.chars().starts_with(tool::make_slice(u"edit:insert-table-row:"));
  const bool column_insert = c.chars().starts_with(tool::make_slice(u"edit:insert-table-column:"));
  const bool rows_delete = c == tool::make_slice(u"edit:delete-table-rows");
  const bool columns_delete = c == tool::make_slice(u"edit:delete-table-columns");
  if (row_insert || column_insert || rows_delete || columns_delete) {
    if (rt.is_plain()) return false;
    cell_rect rect;
    const bool context = table_rect(v, rt, anchor, caret, &rect);
    if (!exec) return state(editable && context ? 0 : 2, true);
    if (!editable || !context) return false;
    const bool after = c.chars().ends_with(tool::make_slice(u":after"));
    handled = row_insert      ? insert_table_row(&v, rt.history, rect, after)
              : column_insert ? insert_table_column(&v, rt.history, rect, after)
              : rows_delete   ? delete_table_rows(&v, rt.history, rect)
                              : delete_table_columns(&v, rt.history, rect);
    return true;
  }
  tool::ustring arg;
  if (starts_with(c, u"format:toggle-list:", arg)) {
    static const char16_t* const kinds[] = {u"ul", u"ol", u"dl", u"dir", u"menu"};
    bool known = false;
    for (const char16_t* k : kinds) known = known || arg == tool::make_slice(k);
    if (!known || rt.is_plain()) return false;
    const tag_id list = tag::symbol_of(tool::string(arg), true);
    const bool inside = range_in_list(&v, rt, anchor, caret, list);
    if (!exec) return state(inside ? 1 : 0, true);
    if (!editable) return false;
    handled = inside ? remove_list(&v, rt.history, anchor, caret, list)
                     : apply_list(&v, rt.history, anchor, caret, list, list_attributes(evt.value));
    return true;
  }
  if (c == tool::make_slice(u"format:indent") || c == tool::make_slice(u"format:unindent")) {
    if (rt.is_plain()) return false;
    const bool in = c == tool::make_slice(u"format:indent");
    if (!exec) {
      const bool cells = rt.update_kind(&v) == SELECTION_CELLS;
      const bool can = !cells && (in ? can_indent(&v, rt, anchor, caret) : can_unindent(&v, rt, anchor, caret));
      return state(can ? 0 : 2, in ? editable : true);
    }
    handled =
        editable && (in ? indent_range(&v, rt.history, anchor, caret) : unindent_range(&v, rt.history, anchor, caret));
    return true;
  }
  if (starts_with(c, u"format:morph-block:", arg)) {
    if (rt.is_plain()) return false;
    const tag_id t = tag::symbol_of(tool::string(arg), false);
    if (!t.is_defined() || t.val() <= 0) {
      handled = false;
      return true;
    }
    if (!exec) return state(morph_blocks(&v, rt, nullptr, t, false) ? 0 : 2, true);
    handled = editable && morph_blocks_step(&v, rt.history, t);
    return true;
  }
  if (starts_with(c, u"format:toggle-block:", arg)) {
    if (rt.is_plain()) return false;
    const tag_id t = tag::symbol_of(tool::string(arg), true);
    const bool inside = range_in_block(&v, rt, anchor, caret, t);
    if (!exec) {
      if (rt.update_kind(&v) == SELECTION_CELLS || !caret.valid()) return state(2, editable);
      return state(inside ? 1 : 0, editable);
    }
    handled = editable &&
              (inside ? reset_block(&v, rt.history, anchor, caret, t) : apply_block(&v, rt.history, anchor, caret, t));
    return true;
  }
  if (starts_with(c, u"format:pull-element:", arg)) {
    if (rt.is_plain()) return false;
    element* target = enclosing_of_tag(rt, tag::symbol_of(tool::string(arg), true));
    if (!exec) return state(target ? 0 : 2, editable);
    handled = editable && target && pull_element(&v, rt.history, target);
    return true;
  }
  return false;
}

}  // namespace html::behavior
