/*
 * Shows the screen of a character-grid core as one text element per row, and lets scripts write,
 * read and resize it. Data goes into the core, whose messages come back through on_core_message;
 * updates and cursor moves each become one pending posted call, so many writes can share a
 * rendering. Rendering sets the row texts, marks runs of equal attributes and then cleans the
 * core. The caret is a block drawn over the text and blinked by a timer. Attach opens the core,
 * detach closes it, and a generation counter voids calls posted before either.
 */
#include "engine/html/behaviors/html_ctl_terminal.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "engine/gool/gool_font.h"
#include "engine/gool/gool_graphics.h"
#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/behaviors/lists/html_ctl_select.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/events/html_events.h"
#include "engine/html/layout/text/html_text_marks.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"

namespace html::behavior {

namespace {

ctl_factory* terminal_factory = nullptr;

inline constexpr int INTERNAL_TIMER = 1;

// What the core's special-graphics map turns into: arrows, a block, a
// diamond, shades, degree and plus-minus, the box-drawing corners, cross,
// scan lines and tees, comparison signs, pi, not-equal, pound and bullet.
constexpr char16_t graphics_table[vt_graphics_map_size] = {
    u'\u2192', u'\u2190', u'\u2191', u'\u2193', u'\u25A0', u'\u25C6', u'\u2592', u'\u00B0',
    u'\u00B1', u'\u2592', u'\u2518', u'\u2510', u'\u250C', u'\u2514', u'\u253C', u'\u23BA',
    u'\u2500', u'\u2500', u'\u2500', u'\u23BD', u'\u251C', u'\u2524', u'\u2534', u'\u252C',
    u'\u2502', u'\u2264', u'\u2265', u'\u03C0', u'\u2260', u'\u00A3', u'\u2022'};

// Index 0 has an empty name, which terminal_marks_of leaves out, so an ordinary cell gets no
// colour mark.
constexpr const char* colour_names[] = {"", "black", "red", "green", "yellow", "blue", "magenta", "cyan", "white"};
constexpr const char* background_names[] = {"",
                                            "background-black",
                                            "background-red",
                                            "background-green",
                                            "background-yellow",
                                            "background-blue",
                                            "background-magenta",
                                            "background-cyan",
                                            "background-white"};

const char* colour_name(uint32_t n) { return n < 9 ? colour_names[n] : ""; }
const char* background_name(uint32_t n) { return n < 9 ? background_names[n] : ""; }

// The attribute bits and colours that show; bits 23-31 are never set.
constexpr vt_attributes shown_bits = vt_bold | vt_dim | vt_underline | vt_blink | vt_inverse | vt_invisible |
                                     vt_strikethrough | vt_foreground_mask | vt_background_mask;

// A space with a visible attribute, such as a coloured background, is not blank, and neither is a
// cell holding 0.
bool is_blank(const vt_line* line, uint32_t columns) {
  const vt_cell* c = line->cells();
  for (uint32_t i = 0; i < columns; ++i)
    if (c[i].ch != 32 || !terminal_same_attributes(c[i].attributes, 0)) return false;
  return true;
}

// The UTF-16 form of one cell; U+FFFD for a value with none.
int units_of(uint32_t ch, char16_t out[2]) {
  // Surrogate code points and values past U+10FFFF have no UTF-16 form of their own; one
  // replacement unit keeps the cell in the text.
  if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) {
    out[0] = u'\uFFFD';
    return 1;
  }
  if (ch < 0x10000) {
    out[0] = char16_t(ch);
    return 1;
  }
  // For U+1F600 the remainder is 0xF600: its high part 0x3D gives 0xD83D and its low ten bits
  // 0x200 give 0xDE00.
  ch -= 0x10000;
  out[0] = char16_t(0xD800 + (ch >> 10));
  out[1] = char16_t(0xDC00 + (ch & 0x3FF));
  return 2;
}
// Must agree with units_of, including one unit for each replaced value: mark_row and caret_offset
// use it to turn cells into text offsets, and a difference would shift the marks and the caret.
int unit_count(uint32_t ch) { return ch > 0xFFFF && ch <= 0x10FFFF ? 2 : 1; }

// The columns argument is the end index, not a count from the start cell. With stop_at_zero the
// text ends at the first empty cell, as read wants; render keeps such cells so that offsets still
// match the cells.
void row_text(const vt_line* line, uint32_t from, uint32_t columns, bool stop_at_zero, tool::array<char16_t>& out) {
  out.clear();
  const vt_cell* c = line->cells();
  char16_t u[2];
  for (uint32_t i = from; i < columns; ++i) {
    if (stop_at_zero && c[i].ch == 0) break;
    const int n = units_of(c[i].ch, u);
    out.push(u[0]);
    if (n == 2) out.push(u[1]);
  }
}

// A decimal integer with an optional sign, spaces around it allowed;
// unset when absent, empty or not a number. Values beyond 32 bits
// saturate.
tool::int_v integer_attribute(element* e, const gool::symbol& name) {
  const tool::ustring* t = e->attributes.value_of(name);
  if (!t) return tool::int_v();
  tool::slice<char16_t> s = tool::trim(t->chars());
  if (!s.length) return tool::int_v();
  size_t i = 0;
  bool negative = false;
  if (s[0] == u'-' || s[0] == u'+') {
    negative = s[0] == u'-';
    i = 1;
  }
  // A sign with no digit after it is not a number.
  if (i == s.length) return tool::int_v();
  int64_t n = 0;
  for (; i < s.length; ++i) {
    if (s[i] < u'0' || s[i] > u'9') return tool::int_v();
    // Once past INT_MAX the number stops growing, so it cannot overflow 64 bits, while the loop
    // goes on checking that the rest are digits.
    if (n <= INT_MAX) n = n * 10 + (s[i] - u'0');
  }
  if (negative) n = -n;
  // The two lowest words are the unset and inherited words.
  if (n <= INT_MIN + 1) n = INT_MIN + 2;
  if (n > INT_MAX) n = INT_MAX;
  return tool::int_v(int(n));
}

const gool::symbol& rows_attr() {
  static const gool::symbol s("rows");
  return s;
}
const gool::symbol& columns_attr() {
  static const gool::symbol s("columns");
  return s;
}
const gool::symbol& noime_attr() {
  static const gool::symbol s("noime");
  return s;
}

// Limits only from above; attach and size_core refuse sizes below 2 themselves.
int capped(int n) { return n > terminal_ctl::MAX_SIZE ? terminal_ctl::MAX_SIZE : n; }

}  // namespace

// --- marks ------------------------------------------------------------------------------------------

bool terminal_same_attributes(vt_attributes a, vt_attributes b) { return ((a ^ b) & shown_bits) == 0; }

// Gives at most nine names: six flags, then "inverse" and two colours. mark_row's array of ten
// relies on that.
terminal_mark_names terminal_marks_of(vt_attributes a) {
  terminal_mark_names m;
  auto add = [&m](const char* n) {
    if (*n) m.names[m.count++] = n;
  };
  if (a & vt_blink) add("blink");
  if (a & vt_bold) add("bold");
  if (a & vt_dim) add("dim");
  if (a & vt_invisible) add("invisible");
  if (a & vt_underline) add("underline");
  if (a & vt_strikethrough) add("strikethrough");
  const uint32_t fg = vt_foreground_of(a), bg = vt_background_of(a);
  // Inverse swaps the two colours, so the defaults need real names here: red text on the default
  // background becomes "inverse", "black" and "background-red".
  if (a & vt_inverse) {
    add("inverse");
    add(bg == vt_color_default ? "black" : colour_name(bg));
    add(fg == vt_color_default ? "background-white" : background_name(fg));
  } else {
    add(background_name(bg));
    add(colour_name(fg));
  }
  return m;
}

// --- the factory and attaching --------------------------------------------------------------------

void init_terminal() {
  terminal_factory = new list_factory<terminal_ctl>("terminal");
  ctl_factory::add(terminal_factory);
}

tool::string terminal_ctl::get_behavior_name() const { return factory_name(terminal_factory, "terminal"); }

// Closes the core if no detach did; detach nulls the pointer, so it is not closed twice.
terminal_ctl::~terminal_ctl() {
  if (core) vt_close(core);
}

bool terminal_ctl::attach(view& v, element* e) {
  _element = e;
  // Calls posted for an earlier attachment now return without clearing their pending flags. The
  // flags are therefore reset here, or no update or move would be posted again.
  ++generation;
  moved_pending = update_pending = false;
  // The members stay unset when the attribute is missing, even though the core gets a default
  // size: on_size and the intrinsic sizes need to know whether a size was asked for.
  rows = integer_attribute(e, rows_attr());
  columns = integer_attribute(e, columns_attr());
  const int r = capped(rows.val(DEFAULT_ROWS)), c = capped(columns.val(DEFAULT_COLUMNS));
  // The core reports while it opens, before it is stored here: those
  // reports cause nothing; the first rendering follows the first sizing or
  // write.
  if (r >= 2 && c >= 2) core = vt_open(uint32_t(r), uint32_t(c), &on_core_message, this, graphics_table);
  return true;
}

void terminal_ctl::detach(view& v, element* e) {
  if (core) vt_close(core);
  core = nullptr;
  if (_element) {
    // The timer is tied to the element, so it has to go before the element pointer is cleared.
    v.kill_element_timer(_element, CARET_TIMER_ID, 0, INTERNAL_TIMER);
    caret_phase = tool::int_v();
  }
  _element = nullptr;
  // Posted calls hold the behavior alive past this point; the new generation makes them do
  // nothing.
  ++generation;
}

// --- sizes ---------------------------------------------------------------------------------------

bool terminal_ctl::size_core(int r, int c) {
  r = capped(r);
  c = capped(c);
  // A refused size leaves the core and its screen as they were.
  if (!core || r < 2 || c < 2) return false;
  return vt_resize(core, uint32_t(r), uint32_t(c));
}

// Gives 0 without an element or a font, which on_size takes as a reason to keep the column count.
float terminal_ctl::digit_advance(view& v) const {
  gool::font* f = _element ? v.get_font(_element->get_style(&v)) : nullptr;
  return f ? f->zero_advance() : 0.0f;
}

void terminal_ctl::on_size(view& v, element* e) {
  // A column count from the attribute or from resize wins over the box; only an unset one follows
  // the element's width.
  if (!core || e != _element || columns.is_defined()) return;
  const float w = digit_advance(v);
  // A font whose digit rounds to no width keeps the column count.
  if (int(w + 0.5f) <= 0) return;
  // Whole cells of the advance itself: a rounded-down advance would make
  // rows wider than the element.
  const int n = tool::limit(int(float(e->client_rect(&v).width()) / w), MIN_WIDTH_COLUMNS, MAX_SIZE);
  // A change of height alone ends here, so the core is not resized for nothing.
  if (uint32_t(n) == vt_get_screen(core)->column_count) return;
  size_core(rows.val(WIDTH_SIZED_ROWS), n);
}

bool terminal_ctl::get_intrinsic_width(view& v, element* e, int& out) {
  // Without a column count the width decides the columns, so it cannot be derived from them in
  // turn.
  if (columns.is_undefined() || e != _element) return false;
  // Room for the whole row, however the advance rounds.
  out = int(std::ceil(digit_advance(v) * float(tool::max(0, columns.val()))));
  return true;
}

bool terminal_ctl::get_intrinsic_height(view& v, element* e, int& out) {
  if (e != _element) return false;
  // A row is one line of text, which may stand taller than the font's
  // glyphs (its line rounds up): the rows are as high as the first one,
  // so that the last of them is not cut. Before there is a row, the
  // glyphs' height.
  int row = 0;
  if (element* first = e->first_element_child()) row = first->min_content_height(&v);
  if (row <= 0) {
    gool::font* f = v.get_font(e->get_style(&v));
    row = f ? f->ascent_descent() : 0;
  }
  // An unset or negative row count gives a height of 0.
  out = row * tool::max(0, rows.val(0));
  return true;
}

// --- core messages and deferred calls -----------------------------------------------------------

void terminal_ctl::on_core_message(vt_message message, vt_terminal* t, const void* data, void* user) {
  // The user pointer is the one attach passed to vt_open. Updates and moves are only posted from
  // here, so no rendering runs inside the core's own report.
  terminal_ctl* self = static_cast<terminal_ctl*>(user);
  switch (message) {
    case vt_msg_moved: self->post_moved(); break;
    case vt_msg_update: self->post_update(); break;
    case vt_msg_bell: self->ring_bell(); break;
    // Answers and cursor visibility are the page's business.
    case vt_msg_answer:
    case vt_msg_cursor: break;
  }
}

// Queues a member call on the view. It answers false when there is no element, core or view, so
// the caller's pending flag stays clear and a later message can try again.
bool terminal_ctl::post_call(void (terminal_ctl::*call)(view&)) {
  view* v = _element && core ? _element->get_view() : nullptr;
  if (!v) return false;
  // The strong handle keeps the behavior until the call has run, while the view is held weakly and
  // checked first. The generation rejects a call made for an earlier attachment.
  const tool::handle<ctl> self(this);
  const tool::weak_handle<view> weak(v);
  const uint32_t made_for = generation;
  v->post_functor([self, weak, made_for, call]() {
    const tool::handle<view> alive(weak.ptr());
    terminal_ctl* t = static_cast<terminal_ctl*>(self.ptr());
    if (!alive || t->generation != made_for) return;
    (t->*call)(*alive);
  });
  return true;
}

void terminal_ctl::post_update() {
  // While a call is queued, further messages add nothing: it will render the screen as it stands
  // when it runs.
  if (!update_pending) update_pending = post_call(&terminal_ctl::on_update);
}

void terminal_ctl::post_moved() {
  if (!moved_pending) moved_pending = post_call(&terminal_ctl::on_moved);
}

// The bell depends on no screen content, so its event is posted at once, without a deferred call
// or a pending flag.
void terminal_ctl::ring_bell() {
  view* v = _element && core ? _element->get_view() : nullptr;
  if (!v) return;
  event_behavior bell(_element, tool::make_slice(u"bell"));
  v->post_event(bell, true);
}

void terminal_ctl::post(view& v, uint32_t code) {
  event_behavior evt(_element, _element, code, 0);
  v.post_event(evt, true);
}

void terminal_ctl::on_update(view& v) {
  // Cleared before any work, so that a message arriving during the rendering can queue another
  // call.
  update_pending = false;
  if (!_element || !core) return;
  // Rendering reads the dirty flags of the lines, so it has to come before the core is cleaned.
  // The change event goes last, when the rows already show the new text.
  render(v);
  vt_clean(core);
  post(v, EVENT_CHANGE);
}

void terminal_ctl::on_moved(view& v) {
  moved_pending = false;
  if (!_element || !core) return;
  const vt_point p = vt_get_cursor(core);
  // The caret position is a copy taken here; until the first move arrives it is unset and
  // caret_visible answers false.
  caret_row = int(p.row);
  caret_column = int(p.column);
  if (const int n = _element->element_count()) {
    // The cursor may stand below the last rendered row, as trailing blank rows are left out: with
    // 5 rows and the cursor in row 20, the row at index 4 is scrolled to.
    element* row = _element->child_element(tool::min(int(p.row), n - 1));
    v.request_scroll_into_view(row, false, 0);
  }
  refresh_caret(v);
  post(v, EVENT_STATE_CHANGE);
}

// --- rendering ------------------------------------------------------------------------------------

uint32_t terminal_ctl::rendered_rows() const {
  if (!core) return 0;
  const vt_screen* s = vt_get_screen(core);
  uint32_t limit = s->line_count;
  while (limit > 0 && is_blank(s->lines[limit - 1], s->column_count)) --limit;
  // One blank row is kept below the last used one: text in the first 3 of 24 lines gives 4 rows,
  // an empty screen 1, and text in the last line all 24.
  return tool::min(limit + 1, s->line_count);
}

// Needs a core, which on_update has checked. Existing row elements are reused by index, so a row
// keeps its element from one rendering to the next.
void terminal_ctl::render(view& v) {
  const vt_screen* s = vt_get_screen(core);
  const uint32_t n = rendered_rows();
  tool::array<char16_t> chars;
  bool rows_changed = false;
  for (uint32_t j = 0; j < n; ++j) {
    const vt_line* line = s->lines[j];
    row_text(line, 0, s->column_count, false, chars);
    // The text is set on every row, but marks are redone only for a dirty line or a row whose text
    // node is new and has none yet.
    bool changed = line->dirty != 0;
    text* t = nullptr;
    if (element* row = _element->child_element(int(j))) {
      node* first = row->first_child();
      if (first && first->is_text()) {
        t = static_cast<text*>(first);
        t->set_text(tool::slice<char16_t>(chars), &v);
      } else {
        // Something else took the row's place: it gets a text node again.
        tool::handle<text> fresh = new text(tool::slice<char16_t>(chars));
        row->insert_child(0, fresh, &v);
        t = fresh;
        changed = true;
      }
    } else {
      tool::handle<element> fresh = create_element(tag_id(tag::T_TEXT));
      tool::handle<text> content = new text(tool::slice<char16_t>(chars));
      // The row is filled before it joins the terminal, so it enters the tree with its text in
      // place.
      fresh->append_child(content, nullptr);
      _element->append_child(fresh, &v);
      // Styled at once: a row without a style would flow as inline
      // content of the terminal instead of as a line of its own.
      fresh->ensure_subtree_styles(&v);
      t = content;
      rows_changed = true;
      changed = true;
    }
    if (changed) mark_row(v, t, line, s->column_count);
  }
  // Rows below the rendered ones would show a screen that is gone.
  if (element* extra = _element->child_element(int(n))) {
    // Takes out the first surplus row and everything after it, as when the screen was cleared or
    // its last lines became blank.
    _element->remove_children(extra->index(), INT_MAX, &v);
    rows_changed = true;
  }
  // Rows that came or went change the terminal's layout children, which
  // it makes when it is laid out anew.
  if (rows_changed) _element->drop_layout(&v);
}

// Walks the cells and hands each run of equal visible attributes to apply. Cells and text offsets
// are counted apart, because a cell may take two units: "a", U+1F600 and "b" start at 0, 1 and 3.
// The text must already hold this line, or the offsets would not fit.
bool terminal_ctl::mark_row(view& v, text* t, const vt_line* line, uint32_t columns) {
  const vt_cell* c = line->cells();
  bool marked = false;
  auto apply = [&](vt_attributes a, int from, int to) {
    if (from >= to) return;
    if (terminal_same_attributes(a, 0)) {
      // A plain run: only characters that still carry marks need writing.
      bool any = false;
      for (int i = from; i < to && !any; ++i) any = !t->char_marks(i).is_empty();
      if (!any) return;
    }
    // For a plain run the list is empty, and applying it takes off the marks left there.
    const terminal_mark_names m = terminal_marks_of(a);
    tool::string names[10];
    for (int i = 0; i < m.count; ++i) names[i] = tool::string(m.names[i]);
    apply_marks(&v, bookmark(t, from, false), bookmark(t, to, false), tool::slice<tool::string>(names, size_t(m.count)),
                true);
    marked = marked || m.count > 0;
  };
  // Starting with the first cell's own attributes means the first comparison never closes an empty
  // run.
  vt_attributes run = columns ? c[0].attributes : 0;
  int start = 0, at = 0;
  for (uint32_t i = 0; i < columns; ++i) {
    if (!terminal_same_attributes(c[i].attributes, run)) {
      apply(run, start, at);
      run = c[i].attributes;
      start = at;
    }
    at += unit_count(c[i].ch);
  }
  // The end counts as one more cell of the default attributes; a last
  // plain run loses any marks an earlier screen left on it.
  apply(run, start, at);
  return marked;
}

// --- the caret ------------------------------------------------------------------------------------

bool terminal_ctl::caret_visible() const {
  // Also false for a read-only terminal, which therefore asks for no input method and does not
  // blink.
  return _element && caret_row.is_defined() && _element->get_state().is_focus() && !is_readonly(_element);
}

// Turns the caret's cell column into an offset in the row's text. After U+1F600 and "a", column 2
// is offset 3. The column is held to the screen's width, so no cell past the line is read.
int terminal_ctl::caret_offset() const {
  const int r = tool::max(0, caret_row.val(0)), col = tool::max(0, caret_column.val(0));
  int offset = 0;
  if (const vt_line* line = core ? vt_get_line(core, r) : nullptr) {
    const uint32_t cells = tool::min(uint32_t(col), vt_get_screen(core)->column_count);
    for (uint32_t i = 0; i < cells; ++i) offset += unit_count(line->cells()[i].ch);
  }
  return offset;
}

gool::geom::rect_t<int> terminal_ctl::caret_rect(view& v) const {
  if (!_element || !core) return gool::geom::rect_t<int>();
  element* row = _element->child_element(tool::max(0, caret_row.val(0)));
  node* first = row ? row->first_child() : nullptr;
  // The row may not be rendered yet, or may no longer begin with text; an empty box then means
  // there is nothing to draw.
  if (!first || !first->is_text()) return gool::geom::rect_t<int>();
  // The block over the caret cell: the glyph box of its first unit.
  gool::geom::rect_t<int> box = bookmark(first, caret_offset(), false).glyph_rect(&v);
  if (box.empty()) return box;
  const gool::geom::point_t<int> origin = _element->view_position(&v);
  // The glyph box is made relative to the terminal, because draw_foreground adds its own drawing
  // origin to it.
  return box += gool::geom::point_t<int>(-origin.x, -origin.y);
}

void terminal_ctl::refresh_caret(view& v) {
  if (_element) v.refresh_area(_element, caret_rect(v));
}

bool terminal_ctl::draw_foreground(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) {
  if (!v || !gx || e != _element) return false;
  const int phase = caret_phase.val(0);
  if (phase != CARET_BLACK && phase != CARET_WHITE) return false;
  const gool::geom::rect_t<int> r = caret_rect(*v);
  if (r.empty()) return false;
  // The phase picks the colour of a solid block, so blinking alternates black and white instead of
  // showing and hiding the caret.
  gx->fill_rect(phase == CARET_BLACK ? gool::argb(0, 0, 0, 255) : gool::argb(255, 255, 255, 255), r + at);
  return false;
}

void terminal_ctl::focus_changed(view& v, bool gained) {
  if (!_element) return;
  if (gained) {
    if (caret_visible()) {
      // Starts white, and each timer tick then switches the colour.
      caret_phase = CARET_WHITE;
      v.set_element_timer(_element, CARET_BLINK_MS, CARET_TIMER_ID, 0, INTERNAL_TIMER);
    } else {
      // No timer runs in this case, so the phase stays as set until the focus changes again.
      caret_phase = CARET_BLACK;
    }
  } else {
    caret_phase = tool::int_v();
    v.kill_element_timer(_element, CARET_TIMER_ID, 0, INTERNAL_TIMER);
  }
  refresh_caret(v);
}

bool terminal_ctl::on_timer(view& v, element* e, uint32_t timer_id, uint32_t id_high, int timer_kind) {
  // Timers of the element with another id or kind are left to others.
  if (!_element || e != _element || timer_id != CARET_TIMER_ID || id_high != 0 || timer_kind != INTERNAL_TIMER)
    return false;
  if (caret_visible()) {
    caret_phase = caret_phase.val(0) == CARET_WHITE ? CARET_BLACK : CARET_WHITE;
    refresh_caret(v);
    return true;
  }
  // The caret may have stopped being visible since the timer was set, for example when the element
  // became read-only; the phase is dropped and the answer is false.
  caret_phase = tool::int_v();
  refresh_caret(v);
  return false;
}

// The "noime" attribute counts by its presence, whatever its value.
bool terminal_ctl::wants_ime(view& v) { return caret_visible() && !_element->attributes.exists(noime_attr()); }

bool terminal_ctl::on_focus(view& v, element* e, event_focus& evt) {
  if (!_element || e != _element) return false;
  // Each notice is handled once, as it bubbles.
  if (evt.code_word & SINKING) return false;
  switch (evt.code_word & EVENT_CODE_MASK) {
    case FOCUS_OUT:
    case FOCUS_LOST: focus_changed(v, false); return false;
    case FOCUS_IN:
    case FOCUS_GOT:
      // The input method answer goes back to the sender through the event itself.
      evt.wants_ime = wants_ime(v);
      focus_changed(v, true);
      return false;
    case FOCUS_REQUEST: {
      element* target = evt.target.ptr();
      // Only a request aimed at something inside the terminal, such as a row, is redirected to the
      // terminal, so the focus stays on the element that owns the caret.
      if (!target || target == _element || !target->is_descendant_of(_element, false)) return false;
      evt.target = _element;
      return true;
    }
    default: return false;
  }
}

// --- the script interface -------------------------------------------------------------------------

bool terminal_ctl::write(const tool::value& data) {
  // Text goes in as UTF-8 and byte values unchanged. Empty data of an accepted type still answers
  // true; false means there is no core or the value holds no text or bytes.
  if (!core) return false;
  if (data.is_string()) {
    const tool::string bytes = tool::to_utf8(data.get_string());
    // Length 0 would mean "up to a NUL" to the core.
    if (bytes.length()) vt_write(core, bytes.c_str(), bytes.length());
    return true;
  }
  if (data.type() == tool::value::t_bytes) {
    const tool::array<unsigned char> bytes = data.get_bytes();
    if (bytes.size()) vt_write(core, reinterpret_cast<const char*>(bytes.head()), size_t(bytes.size()));
    return true;
  }
  // A script's byte block (an ArrayBuffer, a typed array) comes as a proxy
  // of the script object.
  tool::slice<unsigned char> viewed;
  if (tool::object_proxy* p = data.is_object_proxy() ? data.get_object_proxy() : nullptr) {
    if (!p->get_bytes(viewed)) return false;
    if (viewed.length) vt_write(core, reinterpret_cast<const char*>(viewed.start), size_t(viewed.length));
    return true;
  }
  return false;
}

tool::value terminal_ctl::read(tool::int_v row, tool::int_v column, tool::int_v length) const {
  if (!core) return tool::value();
  const vt_point p = vt_get_cursor(core);
  // A missing row or column means the cursor's, so a call without arguments reads from the cursor
  // to the end of the text in its line.
  const int r = row.val(int(p.row)), c = column.val(int(p.column));
  const vt_screen* s = vt_get_screen(core);
  // A position outside the screen gives an undefined value, unlike an empty cell, which gives an
  // empty string.
  if (r < 0 || uint32_t(r) >= s->line_count || c < 0 || uint32_t(c) >= s->column_count) return tool::value();
  tool::array<char16_t> chars;
  row_text(s->lines[r], uint32_t(c), s->column_count, true, chars);
  if (length.is_defined()) {
    // Whole characters within `length` bytes of the UTF-8 form.
    const int64_t budget = tool::max(0, length.val());
    int64_t used = 0;
    int keep = 0;
    while (keep < chars.size()) {
      const char16_t u = chars[keep];
      // A surrogate pair is four bytes in UTF-8 and is kept or dropped whole. With a length of 3,
      // "aé€" gives "aé": 1 and 2 bytes fit, and the 3 of the last character do not.
      const bool pair = u >= 0xD800 && u <= 0xDBFF && keep + 1 < chars.size();
      const int bytes = pair ? 4 : u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
      if (used + bytes > budget) break;
      used += bytes;
      keep += pair ? 2 : 1;
    }
    chars.size(keep);
  }
  return tool::value(tool::ustring(tool::slice<char16_t>(chars)));
}

bool terminal_ctl::resize(int r, int c) {
  // Storing the numbers makes them count like the attributes: the intrinsic sizes follow them, and
  // on_size no longer fits the columns to the box.
  rows = capped(r);
  columns = capped(c);
  size_core(r, c);
  return true;
}

bool terminal_ctl::clear() {
  if (core) vt_reset(core);
  return true;
}

bool terminal_ctl::move_caret(int r, int c) {
  // Negative positions are raised to 0 first, since the cast to unsigned would turn -1 into
  // 4294967295.
  if (core) vt_move_cursor(core, uint32_t(tool::max(0, r)), uint32_t(tool::max(0, c)));
  return true;
}

// These four ask the core at each call and give 0 without one, so they may be ahead of the rows on
// show while an update is pending.
int terminal_ctl::row_count() const { return core ? int(vt_get_screen(core)->line_count) : 0; }
int terminal_ctl::column_count() const { return core ? int(vt_get_screen(core)->column_count) : 0; }
int terminal_ctl::cursor_row() const { return core ? int(vt_get_cursor(core).row) : 0; }
int terminal_ctl::cursor_column() const { return core ? int(vt_get_cursor(core).column) : 0; }

namespace {

tool::value arg(uint32_t argc, const dv_value* argv, uint32_t i) { return passport_argument(argc, argv, i); }
tool::int_v int_argument(const tool::value& v) { return passport_integer(v); }
// Common path of the script entry points: run_passport_value is given the asset, the result slot
// and a function that works on the terminal.
template <class F> int32_t member(vom_asset_t* a, dv_value* result, F&& f) {
  return run_passport_value<terminal_ctl>(a, result, f);
}

int32_t pp_write(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  const tool::value data = arg(argc, argv, 0);
  return member(a, result, [&](terminal_ctl& t) { return tool::value(t.write(data)); });
}
int32_t pp_read(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  // An argument that gives no integer stays unset here, so that read can put the cursor position
  // or no limit in its place; resize and moveCaret use 0 instead.
  const tool::int_v r = int_argument(arg(argc, argv, 0)), c = int_argument(arg(argc, argv, 1)),
                    n = int_argument(arg(argc, argv, 2));
  return member(a, result, [&](terminal_ctl& t) { return t.read(r, c, n); });
}
int32_t pp_resize(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  const int r = int_argument(arg(argc, argv, 0)).val(0), c = int_argument(arg(argc, argv, 1)).val(0);
  return member(a, result, [&](terminal_ctl& t) { return tool::value(t.resize(r, c)); });
}
int32_t pp_clear(vom_asset_t* a, uint32_t, const dv_value*, dv_value* result) {
  return member(a, result, [](terminal_ctl& t) { return tool::value(t.clear()); });
}
int32_t pp_move_caret(vom_asset_t* a, uint32_t argc, const dv_value* argv, dv_value* result) {
  const int r = int_argument(arg(argc, argv, 0)).val(0), c = int_argument(arg(argc, argv, 1)).val(0);
  return member(a, result, [&](terminal_ctl& t) { return tool::value(t.move_caret(r, c)); });
}
int32_t pp_rows(vom_asset_t* a, dv_value* out) {
  return member(a, out, [](terminal_ctl& t) { return tool::value(t.row_count()); });
}
int32_t pp_columns(vom_asset_t* a, dv_value* out) {
  return member(a, out, [](terminal_ctl& t) { return tool::value(t.column_count()); });
}
int32_t pp_caret_row(vom_asset_t* a, dv_value* out) {
  return member(a, out, [](terminal_ctl& t) { return tool::value(t.cursor_row()); });
}
int32_t pp_caret_column(vom_asset_t* a, dv_value* out) {
  return member(a, out, [](terminal_ctl& t) { return tool::value(t.cursor_column()); });
}

}  // namespace

// All terminals share one table. It is static because the passport points into the method and
// property arrays, and callers keep using the returned pointer after this function ends.
const dravin::om::passport* terminal_ctl::asset_get_passport() {
  static vom_method_def_t methods[5];
  static vom_property_def_t properties[4];
  static dravin::om::passport p{};
  // Filled once: windows on several threads ask at once.
  static const bool built = [] {
    using dravin::om::atom_of;
    // The number is the count of arguments the entry point reads, so it has to change together
    // with that function.
    methods[0] = {nullptr, atom_of("write"), 1, &pp_write};
    methods[1] = {nullptr, atom_of("read"), 3, &pp_read};
    methods[2] = {nullptr, atom_of("resize"), 2, &pp_resize};
    methods[3] = {nullptr, atom_of("clear"), 0, &pp_clear};
    methods[4] = {nullptr, atom_of("moveCaret"), 2, &pp_move_caret};
    // The accessors get no setter: scripts change the size through resize and the caret through
    // moveCaret.
    properties[0] = passport_accessor("rows", &pp_rows, nullptr);
    properties[1] = passport_accessor("columns", &pp_columns, nullptr);
    properties[2] = passport_accessor("caretRow", &pp_caret_row, nullptr);
    properties[3] = passport_accessor("caretColumn", &pp_caret_column, nullptr);
    p.name = atom_of("terminal");
    p.methods = methods;
    // The counts must match the arrays declared above, so a new method or property means changing
    // both.
    p.n_methods = 5;
    p.properties = properties;
    p.n_properties = 4;
    return true;
  }();
  (void)built;
  return &p;
}

}  // namespace html::behavior
