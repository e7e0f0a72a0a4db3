/*
 * Feeds bytes to a libvterm instance and reads cells and the cursor back in the core's terms, rows
 * and columns counted from zero. The constructor prepares the emulator and its screen, write
 * advances them, and the readers query what the last write left.
 */
#include "tests/support/terminal_oracle.h"

#include <vterm.h>

namespace dravin_test {

struct terminal_oracle::state {
  VTerm* vt;
  VTermScreen* screen;
};

namespace {

// Answers the emulator sends back are not looked at.
void drop_output(const char*, size_t, void*) {}

// Palette entries 0 to 7 become 1 to 8, so index 3 gives 4; index 8 and up, or an RGB colour,
// gives -1. The default is tested first because libvterm marks it by a flag on an otherwise
// ordinary colour.
int color_number(const VTermColor& c, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return 0;
  if (VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx < 8) return c.indexed.idx + 1;
  return -1;
}

}  // namespace

terminal_oracle::terminal_oracle(int rows, int columns) : _s(new state) {
  _s->vt = vterm_new(rows, columns);
  vterm_set_utf8(_s->vt, 1);
  vterm_output_set_callback(_s->vt, drop_output, nullptr);
  _s->screen = vterm_obtain_screen(_s->vt);
  vterm_screen_reset(_s->screen, 1);
}

// Freeing the terminal also frees its screen, so just the struct is left to delete.
terminal_oracle::~terminal_oracle() {
  vterm_free(_s->vt);
  delete _s;
}

void terminal_oracle::write(std::string_view bytes) {
  vterm_input_write(_s->vt, bytes.data(), bytes.size());
  vterm_screen_flush_damage(_s->screen);
}

// Keeps the first code point of a cell; combining marks that follow it are dropped.
oracle_cell terminal_oracle::cell(int row, int column) const {
  VTermScreenCell c{};
  vterm_screen_get_cell(_s->screen, VTermPos{row, column}, &c);
  return oracle_cell{c.chars[0] ? c.chars[0] : uint32_t(' '),
                     c.attrs.bold != 0,
                     c.attrs.underline != 0,
                     c.attrs.blink != 0,
                     c.attrs.reverse != 0,
                     c.attrs.strike != 0,
                     color_number(c.fg, true),
                     color_number(c.bg, false)};
}

int terminal_oracle::cursor_row() const {
  VTermPos p;
  vterm_state_get_cursorpos(vterm_obtain_state(_s->vt), &p);
  return p.row;
}

int terminal_oracle::cursor_column() const {
  VTermPos p;
  vterm_state_get_cursorpos(vterm_obtain_state(_s->vt), &p);
  return p.col;
}

}  // namespace dravin_test
