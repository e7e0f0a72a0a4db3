// html::behavior::terminal_ctl: the "terminal" behavior, which shows the
// screen of a terminal emulation core (behaviors/terminal/vt_terminal.h)
// as text rows of its element. Scripts feed program output into the core
// through the passport "terminal" (`write`); the behavior mirrors the
// screen into the DOM, one "text" element per rendered row, each holding
// one text node with one UTF-16 unit per cell (two above U+FFFF, U+FFFD
// for a cell that has no UTF-16 form), and expresses the cells' attributes
// as named character marks ("red", "background-blue", "bold" ...) that the
// style set "std-terminal" turns into colours.
//
// Rendered rows: every row down to the last with content, plus the first
// blank row below it (row 0 alone on an empty screen); row elements
// beyond that are removed, so a cleared screen shows nothing of the old
// one. Rows whose core line is not dirty keep their marks; their text is
// compared before it is replaced.
//
// Deferred work: the core reports synchronously from inside `write`,
// `resize`, `clear` and `moveCaret`; the behavior queues at most one
// rendering and one caret update at a time on the view (view::post_functor)
// and posts "change" after each rendering, "statechange" after each caret
// update and the custom event "bell" when the core rings. A queued call
// holds the behavior and the view only weakly: it does nothing once the
// view is gone or the behavior was detached (or attached anew) since.
//
// Sizes: the "rows" and "columns" attributes (read at attach), `resize` and
// the element's width (on_size, while "columns" is unset: the client width
// over the digit-zero advance, 40 to 3000 columns, with 512 rows unless
// "rows" says otherwise) size the screen; every size is capped at 3000 and
// a size below 2 gives no core at attach and leaves the core as it is on
// a resize. With "rows" the element is that many rows high (the first
// row's height, the font's glyphs before there is one) where the style
// leaves its height to the behavior. Without a core the members do
// nothing: `write` answers false, `read` undefined, the sizes and caret
// read 0.
//
// The caret is a block over the caret cell, blinking every 500 ms while
// the element has the focus; the behavior translates no keys and forwards
// none of the core's answers (cursor reports, identification) or its
// cursor visibility: those are the page's business.
//
// UI thread only.
#pragma once

#include <cstdint>

#include "engine/gool/gool_geom.h"
#include "engine/html/behaviors/terminal/vt_terminal.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_tvalue.h"

namespace html {
class text;
}

namespace html::behavior {

// Registers the factory "terminal".
void init_terminal();

class terminal_ctl : public ctl {
 public:
  // The largest screen the behavior asks for, in rows and in columns.
  static constexpr int MAX_SIZE = 3000;
  static constexpr int DEFAULT_ROWS = 24;
  static constexpr int DEFAULT_COLUMNS = 80;
  // The rows of a screen sized by the element's width without "rows".
  static constexpr int WIDTH_SIZED_ROWS = 512;
  static constexpr int MIN_WIDTH_COLUMNS = 40;
  static constexpr uint32_t CARET_TIMER_ID = 0;
  static constexpr uint32_t CARET_BLINK_MS = 500;
  // The caret phases: no caret drawn (unset), black, white.
  static constexpr int CARET_BLACK = 1;
  static constexpr int CARET_WHITE = 2;

  terminal_ctl() : ctl(ALL_GROUPS) {}
  ~terminal_ctl() override;

  const dravin::om::passport* asset_get_passport() override;
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_TERMINAL; }
  bool attach(view& v, element* e) override;
  void detach(view& v, element* e) override;
  bool on_timer(view& v, element* e, uint32_t timer_id, uint32_t id_high, int timer_kind) override;
  void on_size(view& v, element* e) override;
  bool get_intrinsic_width(view& v, element* e, int& out) override;
  bool get_intrinsic_height(view& v, element* e, int& out) override;
  bool draw_foreground(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) override;
  bool set_value(view& v, element* e, const tool::value& val) override { return true; }
  bool get_value(view& v, element* e, tool::value& out) override { return true; }
  bool on_focus(view& v, element* e, event_focus& evt) override;
  // Whether focus arriving should open the input method.
  virtual bool wants_ime(view& v);

  // --- the script interface (each answers what the member returns) ------------------------
  // A string goes in as UTF-8, a byte block as it is; false for anything
  // else, and without a core.
  bool write(const tool::value& data);
  // The row's text from the column to its end (stopping at a cell that
  // holds 0), cut to the last whole character within `length` UTF-8 bytes
  // when given; undefined outside the screen and without a core.
  tool::value read(tool::int_v row, tool::int_v column, tool::int_v length) const;
  bool resize(int rows, int columns);
  bool clear();
  bool move_caret(int row, int column);
  // The core's screen size and cursor; 0 without a core.
  int row_count() const;
  int column_count() const;
  int cursor_row() const;
  int cursor_column() const;

  // --- rendering ----------------------------------------------------------------------------
  // The rows that become row elements: down to the last row with content
  // and one blank row more (never beyond the screen).
  uint32_t rendered_rows() const;
  void on_update(view& v);
  void on_moved(view& v);
  void render(view& v);
  // Marks the characters of a changed row with the names of their cells'
  // attributes; true when any run was marked.
  bool mark_row(view& v, text* t, const vt_line* line, uint32_t columns);
  // The UTF-16 offset of the caret cell in its row: one unit per cell
  // before it, two for a character above U+FFFF.
  int caret_offset() const;
  // The caret box in the element's coordinates; empty without a row.
  gool::geom::rect_t<int> caret_rect(view& v) const;
  bool caret_visible() const;
  void focus_changed(view& v, bool gained);

  element* _element = nullptr;
  vt_terminal* core = nullptr;
  tool::int_v rows;
  tool::int_v columns;
  tool::int_v caret_row;
  tool::int_v caret_column;
  bool moved_pending = false;
  bool update_pending = false;
  tool::int_v caret_phase;
  // Counts attachments: a queued call made for an earlier one does nothing.
  uint32_t generation = 0;

 private:
  static void on_core_message(vt_message message, vt_terminal* t, const void* data, void* user);
  void post_update();
  void post_moved();
  void ring_bell();
  // Queues one of the deferred calls when the element and the core exist
  // and the element is in a view; false when nothing was queued.
  bool post_call(void (terminal_ctl::*call)(view&));
  // Asks the core for rows x columns (each capped at MAX_SIZE); false, the
  // core untouched, below 2 rows or columns and without a core.
  bool size_core(int rows, int columns);
  void post(view& v, uint32_t code);
  // The digit-zero advance of the element's font (0 without one).
  float digit_advance(view& v) const;
  void refresh_caret(view& v);
};

// The mark names of one attribute word, in the order the behavior applies
// them (fewer than 10).
struct terminal_mark_names {
  const char* names[10];
  int count = 0;
};
terminal_mark_names terminal_marks_of(vt_attributes a);
// Whether two attribute words show alike (every attribute and colour).
bool terminal_same_attributes(vt_attributes a, vt_attributes b);

}  // namespace html::behavior
