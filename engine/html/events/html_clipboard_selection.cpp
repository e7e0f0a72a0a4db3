#include "engine/html/events/html_clipboard_selection.h"

#include "engine/html/dom/html_bookmark.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_selection_ctx.h"
#include "engine/html/events/html_clipboard_access.h"
#include "engine/html/events/html_clipboard_format.h"
#include "engine/html/markup/html_ostream.h"
#include "engine/html/markup/html_range_writers.h"
#include "platform/clipboard/pl_clipboard.h"

namespace html::clipboard {

namespace {

// What a copy takes of the selection: a block of table cells, a stretch
// of the document (a text range, or one element selected as a unit), or
// nothing (no selection, a bare caret, a drop position being shown).
enum class copied { nothing, range, cells };

copied what_is_copied(view* v, selection_ctx* sel) {
  if (!sel) return copied::nothing;
  switch (sel->update_kind(v)) {
    case SELECTION_CELLS: return copied::cells;
    case SELECTION_TEXT:
    case SELECTION_ELEMENT: return sel->is_empty() ? copied::nothing : copied::range;
    default: return copied::nothing;
  }
}

// The selected cells with the table that holds them, for the cell writers.
cells_input cells_of(view* v, selection_ctx* sel, ostream& os) {
  cells_input in;
  in.v = v;
  in.os = &os;
  in.holder = sel->table.ptr();
  in.cells = tool::slice<tool::handle<element>>(sel->selected.head(), sel->selected.size());
  return in;
}

// The element the selection belongs to: its owner while that lives, else
// the element holding the start of its range.
element* container_of(selection_ctx* sel) {
  if (sel->owned)
    if (element* e = sel->owner.ptr()) return e;
  return element_of(sel->start().node.ptr());
}

// The payload of the markup written so far, with the document's URL as
// its source.
void payload_of(const ostream_8& os, const document* d, tool::array<uint8_t>& out) {
  const tool::string url = d ? d->get_url().src : tool::string();
  make_html_format(tool::slice<uint8_t>(os.bytes.head(), uint32_t(os.bytes.size())), url.chars(), out);
}

}  // namespace

void html_of_selection(view* v, selection_ctx* sel, tool::array<uint8_t>& out) {
  out.clear();
  const copied what = what_is_copied(v, sel);
  if (what == copied::nothing) return;
  ostream_8 os;
  if (what == copied::cells) {
    // The cells' table is held by the writer while it runs.
    const tool::handle<element> table = sel->table.ptr();
    if (!table || !sel->selected.size()) return;
    emit_cells_html(cells_of(v, sel, os));
    payload_of(os, table->get_document(), out);
    return;
  }
  element* container = container_of(sel);
  if (!container) return;
  emit_range_html(os, sel->start(), sel->end(), container);
  payload_of(os, sel->start().node->get_document(), out);
}

void html_of_range(view* v, const bookmark& start, const bookmark& end, tool::array<uint8_t>& out) {
  out.clear();
  if (!start.valid() || !end.valid()) return;
  document* d = start.node->get_document();
  if (!d) return;
  const bool ordered = start <= end;
  ostream_8 os;
  emit_range_html(os, ordered ? start : end, ordered ? end : start, d);
  payload_of(os, d, out);
}

void text_of_selection(view* v, selection_ctx* sel, tool::array<char16_t>& out) {
  ostream_w os;
  // The text of anything but a cell block is that of the range between
  // the ends, whatever the kind.
  if (what_is_copied(v, sel) == copied::cells)
    emit_cells_text(cells_of(v, sel, os));
  else if (sel && !sel->is_empty())
    emit_range_text(v, os, sel->start(), sel->end());
  out.clear();
  out.swap(os.units);
}

void put_selection(view* v, selection_ctx* sel) {
  html_format_id();
  empty();
  tool::array<char16_t> text;
  text_of_selection(v, sel, text);
  tool::array<uint8_t> payload;
  html_of_selection(v, sel, payload);
  if (!OpenClipboard(nullptr)) return;
  set_text(tool::slice<char16_t>(text));
  if (payload.length()) set_html(tool::slice<uint8_t>(payload));
  CloseClipboard();
}

}  // namespace html::clipboard
