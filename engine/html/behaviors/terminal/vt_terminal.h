// The terminal emulation core: the character screen of a text terminal, a
// grid of cells with attributes, a cursor, tab stops and the state a byte
// stream leaves behind. vt_write feeds it bytes; the interpreter
// (vt_interpreter.h) takes the controls, the rest is text, decoded as UTF-8
// (utf8_decoder.h) or, in special-graphics mode, mapped byte by byte
// (vt_graphics.h).
//
// The core is plain functions over plain records on the general-purpose heap
// and includes nothing of the engine, so it can be driven, swept for
// allocation failures and measured on its own. It never draws: it reports
// what it does through one callback, synchronously, from inside the entry
// points; a callback must not close the core it is told about.
//
// Records and their invariants, once vt_open has answered a core:
// - the screen has line_count >= 2 rows and column_count >= 2 columns;
//   lines[0..line_count) are valid, each exactly column_count cells wide;
// - the cursor is inside the screen after every entry point and every
//   handled control (vt_fix_cursor);
// - a cleared cell is a space with the default attributes (0), whatever the
//   current attributes are;
// - the tab line is column_count cells; a column is a tab stop when its
//   cell holds '*'.
// The field order of vt_point, vt_cell and vt_screen is part of the
// interface: readers index cells directly.
//
// Costs: writing a character is O(1); scrolling rotates line records, O(rows)
// pointer moves, and never copies or reallocates cells; a resize allocates
// the new screen before it gives up the old one, so that running out of
// memory leaves the core whole at its old size. A whole vt_write ends with at
// most one update and one move message; only a reset inside the stream
// (ESC c) reports earlier.
//
// Misuse: every entry point takes a core answered by vt_open and not yet
// closed; a core belongs to the thread that opened it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "utf8_decoder.h"

namespace html {

struct vt_point {
  uint32_t row;     // 0-based
  uint32_t column;  // 0-based
};

// One word of bit fields, low bit first; bits 23-31 are always 0. The
// default attributes are the word 0.
using vt_attributes = uint32_t;
enum vt_attribute_bit : uint32_t {
  vt_bold = 1u << 0,
  vt_dim = 1u << 1,
  vt_underline = 1u << 2,
  vt_blink = 1u << 3,
  vt_inverse = 1u << 4,
  vt_invisible = 1u << 5,
  vt_strikethrough = 1u << 6,
};
inline constexpr uint32_t vt_foreground_shift = 7;
inline constexpr uint32_t vt_background_shift = 15;
inline constexpr vt_attributes vt_foreground_mask = 0xFFu << vt_foreground_shift;
inline constexpr vt_attributes vt_background_mask = 0xFFu << vt_background_shift;

enum vt_color : uint8_t {
  vt_color_default = 0,
  vt_color_black = 1,
  vt_color_red = 2,
  vt_color_green = 3,
  vt_color_yellow = 4,
  vt_color_blue = 5,
  vt_color_magenta = 6,
  vt_color_cyan = 7,
  vt_color_white = 8,
};

inline vt_color vt_foreground_of(vt_attributes a) { return vt_color((a >> vt_foreground_shift) & 0xFF); }
inline vt_color vt_background_of(vt_attributes a) { return vt_color((a >> vt_background_shift) & 0xFF); }
inline vt_attributes vt_with_foreground(vt_attributes a, vt_color c) {
  return (a & ~vt_foreground_mask) | (vt_attributes(c) << vt_foreground_shift);
}
inline vt_attributes vt_with_background(vt_attributes a, vt_color c) {
  return (a & ~vt_background_mask) | (vt_attributes(c) << vt_background_shift);
}

struct vt_cell {
  uint32_t ch;  // a code point, or a character of the special-graphics map
  vt_attributes attributes;
};

// A row: the dirty flag, then exactly column_count cells in the same heap
// block (cells()).
struct alignas(vt_cell) vt_line {
  uint8_t dirty;

  vt_cell* cells() { return reinterpret_cast<vt_cell*>(this + 1); }
  const vt_cell* cells() const { return reinterpret_cast<const vt_cell*>(this + 1); }
};

struct vt_screen {
  uint32_t line_count;
  uint32_t column_count;
  vt_line** lines;  // line_count rows, row 0 first
};

enum vt_message {
  vt_msg_moved = 0,   // the cursor moved; data: the core's cursor (const vt_point*)
  vt_msg_update = 1,  // the screen changed; data: the core's screen (const vt_screen*)
  vt_msg_answer = 2,  // text to send back to the program; data: a NUL-terminated string
  vt_msg_bell = 3,    // the bell; data: null
  vt_msg_cursor = 4,  // cursor visibility; data: "t" shown, "f" hidden
};

struct vt_terminal;
using vt_callback = void (*)(vt_message message, vt_terminal* core, const void* data, void* user);

// The number of characters of a special-graphics map.
inline constexpr int vt_graphics_map_size = 31;

// The parser's states.
enum vt_parser_state : uint32_t {
  vt_state_text = 0,
  vt_state_escape = 1,   // after ESC
  vt_state_sequence = 2  // inside a parameter sequence
};
inline constexpr int vt_max_params = 8;

struct vt_terminal {
  vt_point cursor;
  vt_point saved_cursor;
  vt_attributes attributes;  // given to the characters written from now on
  vt_attributes saved_attributes;
  uint8_t dirty;     // something on the screen changed since vt_clean
  uint8_t graphics;  // special-graphics mode
  uint8_t ignored;   // the sequence being parsed has no effect
  vt_screen screen;
  vt_line* tabs;  // column_count cells; '*' marks a tab stop
  vt_callback callback;
  void* user;
  const char16_t* graphics_map;  // vt_graphics_map_size characters, not owned
  utf8_decoder decoder;
  uint32_t params[vt_max_params];
  uint32_t param_count;
  uint32_t current_param;  // the number being accumulated
  vt_parser_state state;
};

// --- entry points ---------------------------------------------------------------------

// A new core of rows x columns, or null when either is 0, when a first resize
// refuses the size (below 2 x 2) or when memory runs out. The map is kept,
// not owned; null takes the built-in one. The callback already receives an
// update and a move while vt_open runs.
vt_terminal* vt_open(uint32_t rows, uint32_t columns, vt_callback callback, void* user, const char16_t* graphics_map);
// Feeds bytes; length 0 means NUL-terminated. Ends with vt_notify(dirty,
// cursor moved during the call).
void vt_write(vt_terminal* t, const char* bytes, size_t length);
const vt_screen* vt_get_screen(const vt_terminal* t);
vt_point vt_get_cursor(const vt_terminal* t);
// The row, or null when it is negative or not below line_count.
vt_line* vt_get_line(vt_terminal* t, int32_t row);
// Clears every dirty flag; the painter calls it after it painted.
void vt_clean(vt_terminal* t);
// Sets the cursor (fixed into the screen) and reports an update and a move,
// unless the position is the cursor already.
void vt_move_cursor(vt_terminal* t, uint32_t row, uint32_t column);
// Back to the state of a fresh core, but for the size and the tab stops.
void vt_reset(vt_terminal* t);
// Resizes the screen; false for rows or columns below 2 and when memory runs
// out, the core then being as it was. Kept rows keep their cells; tab stops
// go back to every eighth column and the last one.
bool vt_resize(vt_terminal* t, uint32_t rows, uint32_t columns);
void vt_close(vt_terminal* t);

// --- primitives of the interpreter -----------------------------------------------------

// Message 1 with the screen when `update`, then message 0 with the cursor
// when `moved`.
void vt_notify(vt_terminal* t, bool update, bool moved);
void vt_fix_cursor(vt_terminal* t);
// Marks the line and the core dirty, then clears the cells [start, end) that
// are below column_count.
void vt_clear_cells(vt_terminal* t, vt_line* line, uint32_t start, uint32_t end);
// Clears the rows [first, first + count), stopping at line_count.
void vt_clear_lines(vt_terminal* t, uint32_t first, uint32_t count);
// Marks the core and the rows [first, end) dirty.
void vt_mark_dirty(vt_terminal* t, uint32_t first, uint32_t end);
// Writes one character at the cursor with the current attributes; the
// cursor advances, wrapping at once at the end of a row and scrolling the
// whole screen at the bottom.
void vt_write_char(vt_terminal* t, uint32_t ch);
// Scrolls the rows [row, line_count) up (or down) by n lines, n being
// limited to line_count - row - 1; the lines that come in are cleared.
void vt_scroll_up(vt_terminal* t, uint32_t row, uint32_t n);
void vt_scroll_down(vt_terminal* t, uint32_t row, uint32_t n);

// --- the heap -------------------------------------------------------------------------

// A hook for tests: when not negative, the number of further allocations the
// cores may make; the one after fails (and every later one while it stays
// 0). -1, the default, never fails.
extern long vt_allocation_countdown;

}  // namespace html
