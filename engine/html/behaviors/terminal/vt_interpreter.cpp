#include "vt_interpreter.h"

#include <cstring>

namespace html {

namespace {

constexpr uint8_t esc = 0x1B;
constexpr uint32_t tab_stop_char = '*';

// The final bytes of the actions after ESC '[' (the at sign included).
constexpr const char sequence_finals[] = "ABCDEFGHIJKLMPSTXZbcdfghilmnsu@";
// The final bytes of the actions right after ESC.
constexpr const char escape_finals[] = "H78c";

// P0(i): the parameter, 0 when never given. P1(i): the same, 1 for 0.
uint32_t p0(const vt_terminal* t, int i) { return t->params[i]; }
uint32_t p1(const vt_terminal* t, int i) { return t->params[i] ? t->params[i] : 1; }

uint32_t at_most(uint64_t value, uint32_t limit) { return value < limit ? uint32_t(value) : limit; }

vt_line* cursor_line(vt_terminal* t) { return t->screen.lines[t->cursor.row]; }
bool is_tab_stop(const vt_terminal* t, uint32_t column) { return t->tabs->cells()[column].ch == tab_stop_char; }

void send(vt_terminal* t, vt_message message, const void* data) {
  if (t->callback) t->callback(message, t, data, t->user);
}

void tab_forward(vt_terminal* t) {
  const uint32_t last = t->screen.column_count - 1;
  do t->cursor.column++;
  while (t->cursor.column < last && !is_tab_stop(t, t->cursor.column));
}

void tab_back(vt_terminal* t) {
  while (t->cursor.column > 0) {
    t->cursor.column--;
    if (is_tab_stop(t, t->cursor.column)) break;
  }
}

void line_feed(vt_terminal* t) {
  if (t->cursor.row + 1 < t->screen.line_count)
    t->cursor.row++;
  else
    vt_scroll_up(t, 0, 1);
}

void save_cursor(vt_terminal* t) {
  t->saved_cursor = t->cursor;
  t->saved_attributes = t->attributes;
}

void restore_cursor(vt_terminal* t) {
  t->cursor = t->saved_cursor;
  t->attributes = t->saved_attributes;
}

void erase_display(vt_terminal* t, uint32_t how) {
  const vt_point c = t->cursor;
  const uint32_t rows = t->screen.line_count;
  if (how == 0) {
    vt_clear_cells(t, cursor_line(t), c.column, t->screen.column_count);
    vt_clear_lines(t, c.row + 1, rows - c.row - 1);
  } else if (how == 1) {
    vt_clear_lines(t, 0, c.row);
    vt_clear_cells(t, cursor_line(t), 0, c.column + 1);
  } else if (how == 2) {
    vt_clear_lines(t, 0, rows);
  }
}

void erase_line(vt_terminal* t, uint32_t how) {
  const uint32_t columns = t->screen.column_count;
  if (how == 0) {
    vt_clear_cells(t, cursor_line(t), t->cursor.column, columns);
  } else if (how == 1) {
    // Through the cursor column, but the last cell of the row is never
    // cleared this way.
    const uint32_t end = t->cursor.column + 1 < columns - 1 ? t->cursor.column + 1 : columns - 1;
    vt_clear_cells(t, cursor_line(t), 0, end);
  } else if (how == 2) {
    vt_clear_cells(t, cursor_line(t), 0, columns);
  }
}

void delete_chars(vt_terminal* t, uint32_t count) {
  const uint32_t columns = t->screen.column_count, column = t->cursor.column;
  const uint32_t n = at_most(count, columns - column);
  vt_cell* cells = cursor_line(t)->cells();
  std::memmove(cells + column, cells + column + n, size_t(columns - column - n) * sizeof(vt_cell));
  vt_clear_cells(t, cursor_line(t), columns - n, columns);
}

// The run from the cursor moves right, but the cell in the last column is
// never written by the move: it keeps what it held.
void insert_chars(vt_terminal* t, uint32_t count) {
  const uint32_t columns = t->screen.column_count, column = t->cursor.column;
  const uint32_t n = at_most(count, columns - column - 1);
  if (n == 0) return;
  vt_cell* cells = cursor_line(t)->cells();
  std::memmove(cells + column + n, cells + column, size_t(columns - column - n - 1) * sizeof(vt_cell));
  vt_clear_cells(t, cursor_line(t), column, column + n);
}

void erase_chars(vt_terminal* t, uint32_t count) {
  const uint32_t end = at_most(uint64_t(t->cursor.column) + count, t->screen.column_count);
  vt_clear_cells(t, cursor_line(t), t->cursor.column, end);
}

// Writes the character left of the cursor `count` times. Once the writing
// has scrolled the screen and then filled and scrolled away every row above
// the last, the rows above the last all hold the character and the last row
// is clear with the cursor at its start; from there every column_count
// further characters bring back the same screen. So only the remainder of
// the count past that point is written, and the screen and cursor are those
// of the whole count.
void repeat(vt_terminal* t, uint32_t count) {
  if (t->cursor.column == 0) return;
  const uint32_t ch = cursor_line(t)->cells()[t->cursor.column - 1].ch;
  const uint64_t rows = t->screen.line_count, columns = t->screen.column_count;
  const uint64_t to_first_scroll = rows * columns - (t->cursor.row * columns + t->cursor.column);
  const uint64_t settled = to_first_scroll + (rows - 1) * columns;
  uint64_t n = count;
  if (n > settled) n = settled + (n - settled) % columns;
  for (uint64_t i = 0; i < n; ++i) vt_write_char(t, ch);
}

// Writes v in decimal at p (at most 10 digits); answers the end.
char* put_decimal(char* p, uint32_t v) {
  char digits[10];
  int n = 0;
  do digits[n++] = char('0' + v % 10);
  while ((v /= 10) != 0);
  while (n) *p++ = digits[--n];
  return p;
}

void position_report(vt_terminal* t) {
  // "ESC [ row ; column R", 1-based, unsigned decimals.
  char text[2 + 10 + 1 + 10 + 2];
  char* p = text;
  *p++ = char(esc);
  *p++ = '[';
  p = put_decimal(p, t->cursor.row + 1);
  *p++ = ';';
  p = put_decimal(p, t->cursor.column + 1);
  *p++ = 'R';
  *p = 0;
  send(t, vt_msg_answer, text);
}

// The flags and the SGR codes that set and clear them.
constexpr struct {
  uint32_t on, off;
  vt_attribute_bit bit;
} rendition_flags[] = {
    {1, 22, vt_bold},    {2, 23, vt_dim},       {4, 24, vt_underline},     {5, 25, vt_blink},
    {7, 27, vt_inverse}, {8, 28, vt_invisible}, {9, 29, vt_strikethrough},
};

void select_rendition(vt_terminal* t, uint32_t code) {
  vt_attributes& a = t->attributes;
  for (const auto& f : rendition_flags) {
    if (code == f.on) a |= f.bit;
    if (code == f.off) a &= ~vt_attributes(f.bit);
  }
  if (code == 0) a = 0;
  if (code == 10) t->graphics = 0;
  if (code == 11) t->graphics = 1;
  if (code >= 30 && code <= 37) a = vt_with_foreground(a, vt_color(code - 30 + vt_color_black));
  if (code == 39) a = vt_with_foreground(a, vt_color_default);
  if (code >= 40 && code <= 47) a = vt_with_background(a, vt_color(code - 40 + vt_color_black));
  if (code == 49) a = vt_with_background(a, vt_color_default);
}

void sequence_action(vt_terminal* t, uint8_t final) {
  vt_point& c = t->cursor;
  const uint32_t rows = t->screen.line_count, columns = t->screen.column_count;
  switch (final) {
    case 'A': c.row = p1(t, 0) >= c.row ? 0 : c.row - p1(t, 0); break;
    case 'B': c.row = at_most(uint64_t(c.row) + p1(t, 0), rows - 1); break;
    case 'C': c.column = at_most(uint64_t(c.column) + p1(t, 0), columns - 1); break;
    case 'D':
      if (p1(t, 0) <= c.column) c.column -= p1(t, 0);
      break;
    case 'E':
      c.column = 0;
      c.row = at_most(uint64_t(c.row) + p1(t, 0), rows - 1);
      break;
    case 'F':
      c.column = 0;
      c.row = p1(t, 0) >= c.row ? 0 : c.row - p1(t, 0);
      break;
    case 'G': c.column = at_most(p1(t, 0) - 1, columns - 1); break;
    case 'd': c.row = at_most(p1(t, 0) - 1, rows - 1); break;
    case 'H':
    case 'f':
      c.row = p1(t, 0) - 1;
      c.column = p1(t, 1) - 1;
      break;
    case 'I': tab_forward(t); break;
    case 'J': erase_display(t, p0(t, 0)); break;
    case 'K': erase_line(t, p0(t, 0)); break;
    case 'L': vt_scroll_down(t, c.row, p1(t, 0)); break;
    case 'M': vt_scroll_up(t, c.row, p1(t, 0)); break;
    case 'P': delete_chars(t, p1(t, 0)); break;
    case 'S': vt_scroll_up(t, 0, p1(t, 0)); break;
    case 'T': vt_scroll_down(t, 0, p1(t, 0)); break;
    case 'X': erase_chars(t, p1(t, 0)); break;
    case 'Z': tab_back(t); break;
    case 'b': repeat(t, p1(t, 0)); break;
    case 'c': send(t, vt_msg_answer, "\033[?6c"); break;
    case 'g':
      if (p0(t, 0) == 3)
        for (uint32_t i = 0; i < columns; ++i) t->tabs->cells()[i] = vt_cell{' ', 0};
      break;
    case 'm':
      for (uint32_t i = 0; i < t->param_count; ++i) select_rendition(t, t->params[i]);
      break;
    case 'n':
      if (p0(t, 0) == 6) position_report(t);
      break;
    case 'h':
      if (p0(t, 0) == 25) send(t, vt_msg_cursor, "t");
      break;
    case 'l':
      if (p0(t, 0) == 25) send(t, vt_msg_cursor, "f");
      break;
    case 's': save_cursor(t); break;
    case 'u': restore_cursor(t); break;
    case '@': insert_chars(t, p1(t, 0)); break;
    default: break;  // 'i'
  }
}

void escape_action(vt_terminal* t, uint8_t final) {
  switch (final) {
    case 'H': t->tabs->cells()[t->cursor.column].ch = tab_stop_char; break;
    case '7': save_cursor(t); break;
    case '8': restore_cursor(t); break;
    default: vt_reset(t); break;  // 'c'
  }
}

void text_action(vt_terminal* t, uint8_t control) {
  switch (control) {
    case 0x07: send(t, vt_msg_bell, nullptr); break;
    case 0x08:
      if (t->cursor.column > 0) t->cursor.column--;
      break;
    case 0x09: tab_forward(t); break;
    case 0x0A: line_feed(t); break;
    default: t->cursor.column = 0; break;  // CR
  }
}

bool is_text_control(uint8_t byte) {
  return byte == 0x07 || byte == 0x08 || byte == 0x09 || byte == 0x0A || byte == 0x0D;
}

// `byte` is in `finals`, a NUL-terminated set; byte is never 0 here.
bool is_in(const char* finals, uint8_t byte) { return std::strchr(finals, byte) != nullptr; }

// A byte that matches nothing: the sequence ends and the byte is text.
bool no_match(vt_terminal* t) {
  vt_reset_parser(t);
  return false;
}

// An action entry: the last parameter is taken, the action runs unless the
// sequence is ignored, and the parser starts over.
template <class Action> bool act(vt_terminal* t, uint8_t byte, Action action) {
  vt_take_param(t);
  if (!t->ignored) action(t, byte);
  vt_fix_cursor(t);
  vt_reset_parser(t);
  return true;
}

}  // namespace

void vt_reset_parser(vt_terminal* t) {
  for (uint32_t& p : t->params) p = 0;
  t->param_count = 0;
  t->current_param = 0;
  t->ignored = 0;
  t->state = vt_state_text;
}

void vt_take_param(vt_terminal* t) {
  if (t->param_count < vt_max_params) t->params[t->param_count++] = t->current_param;
  t->current_param = 0;
}

bool vt_handle_byte(vt_terminal* t, uint8_t byte) {
  // NUL is padding: it has no effect anywhere, and never lands in a cell
  // (a reader of a row stops at a cell holding 0).
  if (byte == 0) return true;
  switch (t->state) {
    case vt_state_text:
      if (byte == esc) {
        t->state = vt_state_escape;
        return true;
      }
      if (is_text_control(byte)) return act(t, byte, text_action);
      return false;  // text; in this state the parser is reset already
    case vt_state_escape:
      if (byte == esc) return true;
      if (is_in(escape_finals, byte)) return act(t, byte, escape_action);
      if (byte == '+' || byte == '*' || byte == '(' || byte == ')') {
        // A character-set designation: parsed as a sequence, with no effect.
        t->ignored = 1;
        t->state = vt_state_sequence;
        return true;
      }
      if (byte == '[') {
        t->state = vt_state_sequence;
        return true;
      }
      return no_match(t);
    case vt_state_sequence:
      if (byte == esc) {
        // The parameters so far and the suppression pass to the next sequence.
        t->state = vt_state_escape;
        return true;
      }
      if (byte == ';') {
        vt_take_param(t);
        return true;
      }
      if (byte == '?') return true;  // a private marker, anywhere, without meaning
      if (byte >= '0' && byte <= '9') {
        t->current_param = t->current_param * 10u + uint32_t(byte - '0');
        return true;
      }
      if (is_in(sequence_finals, byte)) return act(t, byte, sequence_action);
      return no_match(t);
  }
  return no_match(t);
}

}  // namespace html
