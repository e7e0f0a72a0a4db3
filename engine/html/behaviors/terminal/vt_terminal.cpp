#include "vt_terminal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "vt_graphics.h"
#include "vt_interpreter.h"

namespace html {

long vt_allocation_countdown = -1;

namespace {

constexpr uint32_t cleared_char = ' ';
constexpr uint32_t tab_stop_char = '*';

void* heap_allocate(size_t size) {
  if (vt_allocation_countdown == 0) return nullptr;
  if (vt_allocation_countdown > 0) vt_allocation_countdown--;
  return std::malloc(size);
}

// A line of `columns` cells, not cleared; null when memory runs out.
vt_line* allocate_line(uint32_t columns) {
  void* block = heap_allocate(sizeof(vt_line) + size_t(columns) * sizeof(vt_cell));
  if (!block) return nullptr;
  vt_line* line = new (block) vt_line;
  line->dirty = 0;
  return line;
}

void clear_span(vt_cell* cells, uint32_t start, uint32_t end) {
  for (uint32_t i = start; i < end; ++i) cells[i] = vt_cell{cleared_char, 0};
}

void set_default_tabs(vt_terminal* t) {
  const uint32_t columns = t->screen.column_count;
  vt_cell* cells = t->tabs->cells();
  clear_span(cells, 0, columns);
  for (uint32_t c = 0; c < columns; c += 8) cells[c].ch = tab_stop_char;
  cells[columns - 1].ch = tab_stop_char;
}

// Frees what a failed resize had allocated: the new rows from `first` on
// (the rows before it are the old records, kept) and the new tab line.
void drop_new_screen(vt_line** lines, uint32_t first, uint32_t end, vt_line* tabs) {
  for (uint32_t i = first; i < end; ++i) std::free(lines[i]);
  std::free(lines);
  std::free(tabs);
}

}  // namespace

// --- entry points ---------------------------------------------------------------------

vt_terminal* vt_open(uint32_t rows, uint32_t columns, vt_callback callback, void* user, const char16_t* graphics_map) {
  if (rows == 0 || columns == 0) return nullptr;
  void* block = heap_allocate(sizeof(vt_terminal));
  if (!block) return nullptr;
  std::memset(block, 0, sizeof(vt_terminal));
  vt_terminal* t = static_cast<vt_terminal*>(block);
  t->graphics_map = graphics_map ? graphics_map : vt_default_graphics_map;
  t->callback = callback;
  t->user = user;
  if (!vt_resize(t, rows, columns)) {
    vt_close(t);
    return nullptr;
  }
  return t;
}

void vt_write(vt_terminal* t, const char* bytes, size_t length) {
  if (length == 0) length = std::strlen(bytes);
  const vt_point before = t->cursor;
  for (size_t i = 0; i < length; ++i) {
    const uint8_t byte = uint8_t(bytes[i]);
    if (vt_handle_byte(t, byte)) continue;
    if (t->graphics) {
      vt_write_char(t, vt_map_graphic(t, byte));
      continue;
    }
    uint32_t ch;
    if (utf8_decoder_feed(&t->decoder, byte, &ch)) vt_write_char(t, ch);
  }
  vt_notify(t, t->dirty != 0, t->cursor.row != before.row || t->cursor.column != before.column);
}

const vt_screen* vt_get_screen(const vt_terminal* t) { return &t->screen; }

vt_point vt_get_cursor(const vt_terminal* t) { return t->cursor; }

vt_line* vt_get_line(vt_terminal* t, int32_t row) {
  if (row < 0 || uint32_t(row) >= t->screen.line_count) return nullptr;
  return t->screen.lines[row];
}

void vt_clean(vt_terminal* t) {
  for (uint32_t r = 0; r < t->screen.line_count; ++r) t->screen.lines[r]->dirty = 0;
  t->dirty = 0;
}

void vt_move_cursor(vt_terminal* t, uint32_t row, uint32_t column) {
  if (t->cursor.row == row && t->cursor.column == column) return;
  t->cursor = vt_point{row, column};
  vt_fix_cursor(t);
  vt_notify(t, true, true);
}

void vt_reset(vt_terminal* t) {
  t->graphics = 0;
  t->cursor = t->saved_cursor = vt_point{0, 0};
  vt_reset_parser(t);
  t->attributes = t->saved_attributes = 0;
  utf8_decoder_reset(&t->decoder);
  vt_clear_lines(t, 0, t->screen.line_count);
  if (t->callback) t->callback(vt_msg_cursor, t, "t", t->user);
  vt_notify(t, true, true);
}

bool vt_resize(vt_terminal* t, uint32_t rows, uint32_t columns) {
  if (rows < 2 || columns < 2) return false;
  vt_screen& s = t->screen;
  const uint32_t kept = rows < s.line_count ? rows : s.line_count;
  const bool same_width = columns == s.column_count;

  // Everything new first, so that running out of memory leaves the old
  // screen untouched: the row array, the tab line, and a record for every
  // row that changes width or is added (a kept row of the same width keeps
  // its record).
  vt_line** lines = static_cast<vt_line**>(heap_allocate(size_t(rows) * sizeof(vt_line*)));
  vt_line* tabs = allocate_line(columns);
  if (!lines || !tabs) {
    std::free(lines);
    std::free(tabs);
    return false;
  }
  const uint32_t first_new = same_width ? kept : 0;
  for (uint32_t r = 0; r < first_new; ++r) lines[r] = s.lines[r];
  for (uint32_t r = first_new; r < rows; ++r) {
    lines[r] = allocate_line(columns);
    if (!lines[r]) {
      drop_new_screen(lines, first_new, r, tabs);
      return false;
    }
  }

  // Then the old screen goes: kept rows move into their new records (cells
  // keep their position; new cells on the right are cleared), dropped rows
  // are freed from the bottom.
  const uint32_t copied = columns < s.column_count ? columns : s.column_count;
  for (uint32_t r = first_new; r < rows; ++r) {
    vt_cell* cells = lines[r]->cells();
    if (r < kept) {
      std::memcpy(cells, s.lines[r]->cells(), size_t(copied) * sizeof(vt_cell));
      clear_span(cells, copied, columns);
    } else {
      clear_span(cells, 0, columns);
    }
  }
  for (uint32_t r = first_new; r < s.line_count; ++r) std::free(s.lines[r]);
  std::free(s.lines);
  std::free(t->tabs);

  s.lines = lines;
  s.line_count = rows;
  s.column_count = columns;
  t->tabs = tabs;
  set_default_tabs(t);
  vt_fix_cursor(t);
  vt_mark_dirty(t, 0, rows);
  vt_notify(t, true, true);
  return true;
}

void vt_close(vt_terminal* t) {
  std::free(t->tabs);
  for (uint32_t r = 0; r < t->screen.line_count; ++r) std::free(t->screen.lines[r]);
  std::free(t->screen.lines);
  std::free(t);
}

// --- primitives -----------------------------------------------------------------------

void vt_notify(vt_terminal* t, bool update, bool moved) {
  if (!t->callback) return;
  if (update) t->callback(vt_msg_update, t, &t->screen, t->user);
  if (moved) t->callback(vt_msg_moved, t, &t->cursor, t->user);
}

void vt_fix_cursor(vt_terminal* t) {
  if (t->cursor.row >= t->screen.line_count) t->cursor.row = t->screen.line_count - 1;
  if (t->cursor.column >= t->screen.column_count) t->cursor.column = t->screen.column_count - 1;
}

void vt_clear_cells(vt_terminal* t, vt_line* line, uint32_t start, uint32_t end) {
  line->dirty = 1;
  t->dirty = 1;
  if (end > t->screen.column_count) end = t->screen.column_count;
  clear_span(line->cells(), start, end);
}

void vt_clear_lines(vt_terminal* t, uint32_t first, uint32_t count) {
  const uint64_t end = uint64_t(first) + count;
  for (uint64_t r = first; r < end && r < t->screen.line_count; ++r)
    vt_clear_cells(t, t->screen.lines[r], 0, t->screen.column_count);
}

void vt_mark_dirty(vt_terminal* t, uint32_t first, uint32_t end) {
  t->dirty = 1;
  for (uint32_t r = first; r < end; ++r) t->screen.lines[r]->dirty = 1;
}

void vt_write_char(vt_terminal* t, uint32_t ch) {
  vt_line* line = t->screen.lines[t->cursor.row];
  line->cells()[t->cursor.column] = vt_cell{ch, t->attributes};
  line->dirty = 1;
  t->dirty = 1;
  if (t->cursor.column < t->screen.column_count - 1) {
    t->cursor.column++;
    return;
  }
  t->cursor.column = 0;
  if (++t->cursor.row < t->screen.line_count) return;
  t->cursor.row = t->screen.line_count - 1;
  vt_scroll_up(t, 0, 1);
}

namespace {

// n limited to the rows from `row` to the bottom, less one.
uint32_t scroll_count(const vt_terminal* t, uint32_t row, uint32_t n) {
  const uint32_t room = row < t->screen.line_count ? t->screen.line_count - row - 1 : 0;
  return n < room ? n : room;
}

}  // namespace

void vt_scroll_up(vt_terminal* t, uint32_t row, uint32_t n) {
  n = scroll_count(t, row, n);
  if (n == 0) return;
  vt_line** lines = t->screen.lines;
  const uint32_t count = t->screen.line_count;
  // The n records that leave at the top come back at the bottom, cleared.
  std::rotate(lines + row, lines + row + n, lines + count);
  for (uint32_t r = count - n; r < count; ++r) vt_clear_cells(t, lines[r], 0, t->screen.column_count);
  vt_mark_dirty(t, row, count);
}

void vt_scroll_down(vt_terminal* t, uint32_t row, uint32_t n) {
  n = scroll_count(t, row, n);
  if (n == 0) return;
  vt_line** lines = t->screen.lines;
  const uint32_t count = t->screen.line_count;
  std::rotate(lines + row, lines + count - n, lines + count);
  for (uint32_t r = row; r < row + n; ++r) vt_clear_cells(t, lines[r], 0, t->screen.column_count);
  vt_mark_dirty(t, row, count);
}

}  // namespace html
