/*
 * Builds the calendar's pages as markup and turns clicks, key steps and page turns on them into a
 * new date in the shared parent record. rebuild has the view's render write caption, table and
 * footer into a buffer, then replaces the element's content with the result. The link between page
 * and date is the text in each cell's "value": select looks for the cell whose value equals the
 * new date, and a click parses the value back. A move that leaves the page must therefore call
 * update before select, or there is no cell to mark and nobody is notified. update is a rebuild
 * except for days, whose existing cells are rewritten in place.
 */
#include "engine/html/behaviors/calendar/html_calendar_views.h"

#include <cstdio>
#include <cstring>

#include "engine/html/base/html_names.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/dom/html_walkers.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_datetime_locale.h"
#include "engine/tool/tl_ustring.h"

namespace html::behavior {

namespace {

tool::ustring widen(const char* s) { return tool::utf8_to_ustring(tool::make_slice(s)); }
// ASCII digits and signs, one unit each.
tool::ustring widen_n(const char* from, const char* to) {
  // The buffer bounds the copy: units past the 48th are dropped. The callers pass short number
  // texts that fit.
  char16_t units[48];
  uint32_t n = 0;
  for (const char* p = from; p < to && n < 48; ++p) units[n++] = char16_t(*p);
  return tool::ustring(tool::slice<char16_t>(units, n));
}

element* query(view& v, element* root, const char* selector) {
  const tool::ustring sel = widen(selector);
  return find_first(&v, root, sel.chars(), false, false);
}

// The pages write their own cells, so the cells a turn looks for are found
// by walking the page rather than through selectors parsed afresh on every
// turn: the first element of the tag, in document order, that `pick`
// accepts.
template <typename Pick> element* first_of(element* page, int t, Pick pick) {
  for (element* c = next_element(page, page); c; c = next_element(page, c))
    if (c->tag.val() == t && pick(c)) return c;
  return nullptr;
}
template <typename Pick> element* first_cell(element* page, Pick pick) { return first_of(page, tag::T_TD, pick); }

// The caption's month or year button.
element* caption_button(element* page, const char* which) {
  return first_of(page, tag::T_DIV, [&](element* d) { return has_class(d, "button") && has_class(d, which); });
}

// Looks at the state rather than a class, because select marks the chosen cell with STATE_CURRENT
// only. Null when the page was just rebuilt and nothing has been selected on it yet.
element* current_cell(element* page) {
  return first_cell(page, [](element* c) { return c->has_state(ui_state(STATE_CURRENT)); });
}

// The comparison is on text, not on numbers, so cells must be written with the same zero padding
// as to_text: March 5 is found as 2024-03-05, never as 2024-3-5.
element* cell_with_value(element* page, const calendar_date& d) {
  const tool::ustring wanted = widen(d.to_text().c_str());
  return first_cell(page, [&](element* c) { return c->attributes.get(symbol_v(ATTR_VALUE)) == wanted; });
}

// The page's rows of cells after its row of weekday names, in order.
tool::array<element*> day_rows(element* page) {
  // Weekday names are TH cells, so the first TD of the page lies in the first row of days, and its
  // following siblings are the rest. A page without a TD gives an empty array.
  tool::array<element*> rows;
  element* cell = first_cell(page, [](element*) { return true; });
  element* first = cell ? cell->parent_element() : nullptr;
  for (element* r = first; r; r = r->next_element_sibling())
    if (r->tag.val() == tag::T_TR) rows.push(r);
  return rows;
}

// "%04d-%02d-%02d" and "%d" without the formatter's cost: a page turn writes
// 42 of each.
void put_number(char*& out, int n, int width) {
  // Digits are collected from the last to the first and written out reversed. With n = 7 and width
  // 2 one digit is collected, one zero pads it, and "07" comes out. `out` is left after the last
  // character and no zero byte is written, so the caller must use that pointer as the end.
  char digits[12];
  int len = 0;
  // Negating as unsigned keeps the magnitude defined for the smallest int too, whose positive
  // value does not fit an int.
  unsigned u = n < 0 ? 0u - unsigned(n) : unsigned(n);
  // The body runs before the test so that 0 still yields one digit.
  do digits[len++] = char('0' + u % 10), u /= 10;
  while (u);
  if (n < 0) *out++ = '-';
  for (int i = len; i < width; ++i) *out++ = '0';
  while (len) *out++ = digits[--len];
}

// The value text has no zone, so the caller supplies it. What parse answers is not looked at: a
// text it cannot read leaves the unread parts at 0.
calendar_date parse_value(element* cell, int64_t zone) {
  calendar_date d(zone);
  d.parse(cell->attributes.get(symbol_v(ATTR_VALUE)).chars());
  return d;
}

// Reads the fields back from a date_time after arithmetic on it, so a day carried over a month's
// end comes out as a real date: January 32 is read as February 1.
calendar_date record_of(const tool::date_time& dt, int64_t zone) {
  calendar_date d(zone);
  d.year = dt.year();
  d.month = dt.month();
  d.day = dt.day();
  return d;
}

// Midnight of today in the zone, as a wall date.
tool::date_time today_in(int64_t zone) {
  // Built from year, month and day alone, like the grid's own days, so that comparing time()
  // values compares whole days and the hour plays no part.
  calendar_date t(zone);
  t.set_today();
  return tool::date_time(t.year, t.month, t.day);
}

void append_value(markup_buffer& out, int y, int m, int d) {
  // Three ints of at most 11 characters and two hyphens make 35, so the buffer cannot be outgrown.
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
  out.append(buf);
}

void append_ustring(markup_buffer& out, const tool::ustring& s) { append_escaped(out, s.chars()); }

}  // namespace

// Compares whole words of the attribute, case-sensitively. In "day off today" the name "day"
// matches the first word, and it would not match "today" alone because the lengths differ. A null
// element or a missing attribute answers false, so callers may pass a target or parent that is
// null.
bool has_class(const element* e, const char* name) {
  const tool::ustring* text = e ? e->attributes.value_of(symbol_v(ATTR_CLASS)) : nullptr;
  if (!text) return false;
  const size_t n = std::strlen(name);
  const char16_t* s = text->c_str();
  const uint32_t len = uint32_t(text->length());
  for (uint32_t i = 0; i < len;) {
    while (i < len && tool::is_space(s[i])) ++i;
    uint32_t j = i;
    while (j < len && !tool::is_space(s[j])) ++j;
    if (j - i == n) {
      bool same = true;
      // Each byte of the name is widened to one unit, so names are meant to be plain ASCII.
      for (size_t k = 0; k < n && same; ++k) same = s[i + k] == char16_t(uint8_t(name[k]));
      if (same) return true;
    }
    i = j;
  }
  return false;
}

// --- the base ---------------------------------------------------------------------------------

void time_view::rebuild(view& v, element* e, const calendar_date& d) {
  markup_buffer out(true);
  calendar_date shown = d;
  // Only the local copy falls back to today, in the record's own zone; the parent's date is left
  // as it was.
  if (!shown.is_valid()) shown.set_today();
  render(v, e, shown, out);
  const tool::ustring text = out.text();
  v.set_element_html(e, text.chars(), replace_content);
}

void time_view::emit_caption(element* e, const calendar_date& d, markup_buffer& out) {
  // Mirroring swaps the classes and not the meaning: "prev" still goes back in time wherever it
  // stands, so on_nav needs no knowledge of the direction.
  const bool rtl = e->is_rtl(nullptr);
  out.append("<caption>");
  out.append(rtl ? "<div.next.nav></div>" : "<div.prev.nav></div>");
  render_caption(e, out, d);
  out.append(rtl ? "<div.prev.nav></div>" : "<div.next.nav></div>");
  out.append("</caption>");
}

void time_view::emit_footer(element* e, const calendar_date& d, markup_buffer& out) {
  // Only the zone of the shown date is used: the footer holds today's date whichever page is open.
  calendar_date today(d.zone);
  today.set_today();
  // The label has no text of its own: a colon after nothing would stand
  // alone beside the date (at its left in a right-to-left calendar).
  out.append("<footer><label></label><div.today>");
  const tool::date_time dt(today.year, today.month, today.day);
  append_ustring(out, tool::format_locale(dt, false, tool::DT_PART_DATE, e->get_lang().chars()));
  out.append("</div></footer>");
}

void time_view::select(view& v, element* e, const calendar_date& d, int reason) {
  // The old mark is cleared before the new cell is looked up, so at most one cell stays current,
  // even when the new date has no cell on the page.
  if (element* old = current_cell(e)) old->clear_state(&v, STATE_CURRENT);
  parent->date = d;
  element* cell = cell_with_value(e, d);
  // The date has already been stored at this point; without a cell only the mark and the notice
  // are left out.
  if (!cell) return;
  cell->set_state(&v, STATE_CURRENT);
  if (reason != -1) parent->notify_change(v, e, reason);
}

bool time_view::on_track(view& v, element* e, element* cell, int reason) {
  // Headings and the caption are cells to the parent's cell_of as well, so the class test keeps a
  // drag across them from changing the date.
  if (!cell || !has_class(cell, cell_class())) return false;
  return select_cell_value(v, e, cell, reason);
}

bool time_view::select_cell_value(view& v, element* e, element* cell, int reason) {
  select(v, e, parse_value(cell, parent->date.zone), reason);
  return true;
}

bool time_view::on_nav(view& v, element* e, element* target) {
  // Both classes are required. The page turn passes reason 2, so it notifies the parent if the new
  // date has a cell.
  if (has_class(target, "prev") && has_class(target, "nav")) {
    page(v, e, -1, 2);
    return true;
  }
  if (has_class(target, "next") && has_class(target, "nav")) {
    page(v, e, +1, 2);
    return true;
  }
  return false;
}

// --- days -------------------------------------------------------------------------------------

tool::date_time day_view::grid_start(element* e, const calendar_date& d) {
  // Steps back one day at a time, relying on set_day(0) to reach the last day of the month before.
  // March 1, 2024 is a Friday (4); with Monday (0) first, four steps end on February 26. The day
  // of `d` is not used, so a record holding February 31 still gives February's grid. The bound of
  // 35 ends the loop even if no weekday equals fd.
  const int fd = first_day_of_week(e);
  tool::date_time s(d.year, d.month, 1);
  for (int i = 0; i < 35 && s.day_of_week() != fd; ++i) s.set_day(s.day() - 1);
  return s;
}

void day_view::render_caption(element* e, markup_buffer& out, const calendar_date& d) {
  out.append("<div .month .button month=");
  out.append_int(d.month);
  out.append(" >");
  append_ustring(out, d.month_name(e->get_lang().chars()));
  out.append("</div><div .year .button>");
  out.append_int(d.year);
  out.append("</div>");
}

void day_view::render(view& v, element* e, const calendar_date& d, markup_buffer& out) {
  const int fd = first_day_of_week(e);
  const tool::date_time today = today_in(d.zone);
  const tool::ustring lang = e->get_lang();
  emit_caption(e, d, out);
  out.append("<table><tbody><tr>");
  for (int i = 0; i < 7; ++i) {
    out.append("<th .weekday>");
    // The names are rotated to the first weekday: with fd = 6 the columns ask for 6, 0, 1 and so
    // on up to 5.
    append_ustring(out, tool::locale_name((i + fd) % 7, 3, lang.chars()));
    out.append("</th>");
  }
  out.append("</tr>");
  tool::date_time s = grid_start(e, d);
  days_in_month = 0;
  // Six rows always hold the month: at most 6 days come before the 1st, and 6 + 31 = 37 is within
  // 42. The fixed size is also what lets update reuse the cells for any other month.
  for (int row = 0; row < 6; ++row) {
    out.append("<tr>");
    for (int col = 0; col < 7; ++col) {
      const tool::date_time::fields f = [&] {
        tool::date_time::fields x;
        s.to_fields(x);
        return x;
      }();
      out.append("<td .day");
      // Weekdays count from Monday as 0, so 5 and 6 are Saturday and Sunday.
      if (f.day_of_week > 4) out.append(" .off");
      if (s.time() == today.time())
        out.append(" .today");
      else if (s.time() < today.time())
        out.append(" .past");
      // The cells run in date order, so the last assignment leaves the month's last day, which
      // go_last needs. For February 2024 that is 29.
      if (f.year == d.year && f.month == d.month)
        days_in_month = f.day;
      else
        out.append(" .other-month");
      out.append(" value=");
      append_value(out, f.year, f.month, f.day);
      out.append(" >");
      out.append_int(f.day);
      out.append("</td>");
      // One past the month's end carries into the next month, so the walk needs no month lengths.
      s.set_day(f.day + 1);
    }
    out.append("</tr>");
  }
  out.append("</tbody></table>");
  emit_footer(e, d, out);
}

namespace {

// The characters of a cell: its text node rewritten in place (a new one
// only when the cell holds something else).
void put_cell_text(view& v, element* cell, tool::slice<char16_t> t) {
  node* first = cell->children.size() == 1 ? cell->children[0].ptr() : nullptr;
  if (first && first->is_text())
    static_cast<text*>(first)->replace_characters(t, nullptr);
  else
    cell->set_text_content(&v, t);
}

}  // namespace

void day_view::update(view& v, element* e, const calendar_date& d) {
  // Only year and month of `d` count for the grid and the captions, so a day the month does not
  // have does no harm here. The current mark is not touched: the old cell keeps it, under its new
  // value, until the select that follows moves it.
  tool::date_time s = grid_start(e, d);
  const tool::date_time today = today_in(d.zone);
  if (element* b = caption_button(e, "month")) b->set_text_content(&v, d.month_name(e->get_lang().chars()).chars());
  if (element* b = caption_button(e, "year")) {
    const tool::ustring y = widen(std::to_string(d.year).c_str());
    b->set_text_content(&v, y.chars());
  }
  days_in_month = 0;
  // The cells' attributes and texts are written straight into the cells;
  // the page is restyled and laid out once afterwards, not per cell.
  const tool::array<element*> rows = day_rows(e);
  for (int i = 0; i < 6; ++i) {
    element* row = i < rows.size() ? rows[i] : nullptr;
    // Guards against a page of another view: the month page has rows of four cells, so the loop
    // ends at the first row and days_in_month stays 0, which holds back the event below.
    if (!TOOL_ASSERT(row && (row->element_count() >= 6))) break;
    for (int c = 0, n = row->element_count(); c < n; ++c) {
      element* cell = row->child_element(c);
      tool::date_time::fields f;
      s.to_fields(f);
      // Filled by put_number, which moves `end` along; 35 characters is the most three ints and
      // two hyphens take.
      char value[48], *end = value;
      put_number(end, f.year, 4);
      *end++ = '-';
      put_number(end, f.month, 2);
      *end++ = '-';
      put_number(end, f.day, 2);
      cell->attributes.set(symbol_v(ATTR_VALUE), widen_n(value, end));
      char day_text[16], *day_end = day_text;
      put_number(day_end, f.day, 1);
      put_cell_text(v, cell, widen_n(day_text, day_end).chars());
      // These words must stay in step with the classes render writes, since clicks and style rules
      // see cells from both.
      std::string cls = "day";
      if (f.day_of_week > 4) cls += " off";
      if (s.time() == today.time())
        cls += " today";
      else if (s.time() < today.time())
        cls += " past";
      if (f.year != d.year || f.month != d.month)
        cls += " other-month";
      else
        days_in_month = f.day;
      const tool::ustring wanted = widen(cls.c_str());
      if (cell->attributes.get(symbol_v(ATTR_CLASS)) != wanted) cell->attributes.set(symbol_v(ATTR_CLASS), wanted);
      s.set_day(f.day + 1);
    }
  }
  e->drop_layout_tree(&v, true);
  v.add_to_update(e, UPDATE_RELAYOUT);
  v.refresh_area(e, gool::geom::rect_t<int>());
  if (days_in_month == 0) return;  // not a day page: no notice
  // Sent from inside the update, while page and step have yet to call select. A handler therefore
  // meets the new cells but still the old date in the parent.
  event_behavior evt(e, e, EVENT_STATE_CHANGE, 0);
  v.send_event(evt);
}

bool day_view::on_click(view& v, element* e, element* cell, event_mouse& evt, int reason) {
  element* target = evt.target.ptr();
  // The navigation buttons lie inside the caption, so they are tested first; otherwise a click on
  // one would be taken as a click on the caption and zoom out.
  if (on_nav(v, e, target)) return true;
  if (!cell) return false;
  if (has_class(cell, "day")) return select_cell_value(v, e, cell, reason);
  // A weekday heading ends here: the click is consumed and nothing changes.
  if (cell->tag.val() != tag::T_CAPTION) return true;
  // The click may land on something inside the year button, hence the look at the target's parent.
  // The year skips the months page (2 levels); anywhere else in the caption goes up one.
  const bool on_year = has_class(target, "year") || (target && has_class(target->parent_element(), "year"));
  parent->zoom_out(v, e, on_year ? 2 : 1);
  return true;
}

void day_view::go_first(view& v, element* e, int reason) {
  // The month stays the same, so the cell is already on the page and no update is needed.
  calendar_date d = parent->date;
  d.day = 1;
  select(v, e, d, reason);
}

void day_view::go_last(view& v, element* e, int reason) {
  calendar_date d = parent->date;
  // Uses the count left by the latest render or update, so this page must be the one showing the
  // parent's month.
  d.day = days_in_month;
  select(v, e, d, reason);
}

void day_view::step(view& v, element* e, int n, int reason) {
  const calendar_date& date = parent->date;
  tool::date_time s(date.year, date.month, date.day);
  // set_day carries over month ends in both directions: January 28 plus 7 becomes February 4. The
  // month then differs, and the page is rewritten before the new cell is selected.
  s.set_day(s.day() + n);
  const calendar_date moved = record_of(s, date.zone);
  if (moved.month != date.month) update(v, e, moved);
  select(v, e, moved, reason);
}

void day_view::page(view& v, element* e, int direction, int reason) {
  // The day is kept as it is. From January 31, 2024 the record becomes February 31, no cell
  // carries 2024-02-31, and so select stores it without a mark or a notice.
  calendar_date d = parent->date;
  if (direction < 0) {
    if (--d.month < 1) {
      d.month = 12;
      --d.year;
    }
  } else if (++d.month > 12) {
    d.month = 1;
    ++d.year;
  }
  update(v, e, d);
  select(v, e, d, reason);
}

void day_view::page_far(view& v, element* e, int direction, int reason) {
  calendar_date d = parent->date;
  // As in page, the day is not adjusted: February 29, 2024 moves to a 2025 date that has no cell.
  d.year += direction < 0 ? -1 : 1;
  update(v, e, d);
  select(v, e, d, reason);
}

// --- months -----------------------------------------------------------------------------------

void month_view::render_caption(element* e, markup_buffer& out, const calendar_date& d) {
  out.append("<div .year .button>");
  out.append_int(d.year);
  out.append("</div>");
}

void month_view::render(view& v, element* e, const calendar_date& d, markup_buffer& out) {
  const tool::date_time now = tool::date_time::now(true);
  const tool::ustring lang = e->get_lang();
  // Starting on the 1st keeps set_month from spilling into a later month, since every month has a
  // day 1.
  tool::date_time s(d.year, 1, 1);
  emit_caption(e, d, out);
  out.append("<table><tbody>");
  for (int row = 0; row < 3; ++row) {
    out.append("<tr>");
    for (int col = 0; col < 4; ++col) {
      out.append("<td .month");
      if (s.year() == now.year() && s.month() == now.month()) out.append(" .today");
      out.append(" value=");
      append_value(out, s.year(), s.month(), 1);
      out.append(" >");
      append_ustring(out, tool::format_date(s, tool::make_slice(u"MMM"), lang.chars()));
      out.append("</td>");
      s.set_month(unsigned(s.month() + 1));
    }
    out.append("</tr>");
  }
  out.append("</tbody></table>");
  emit_footer(e, d, out);
}

bool month_view::on_click(view& v, element* e, element* cell, event_mouse& evt, int reason) {
  if (on_nav(v, e, evt.target.ptr())) return true;
  if (!cell) return false;
  if (has_class(cell, "month")) {
    // The click only narrows the choice, so select is told -1 and nobody is notified. zoom_in
    // comes last because it changes the page, and the date it goes by must be stored by then.
    const calendar_date d = parse_value(cell, parent->date.zone);
    parent->date = d;
    select(v, e, d, -1);
    parent->zoom_in(v, e);
    return true;
  }
  if (cell->tag.val() == tag::T_CAPTION) parent->zoom_out(v, e, 1);
  return true;
}

void month_view::go_first(view& v, element* e, int reason) {
  // Takes the date from the first cell itself, which render fills with January 1 of the shown
  // year.
  element* cell = query(v, e, "table tr:first-child > td:first-child");
  if (!TOOL_ASSERT(cell)) return;
  select(v, e, parse_value(cell, parent->date.zone), reason);
}

void month_view::go_last(view& v, element* e, int reason) {
  element* cell = query(v, e, "tr:nth-last-child(1) > td:nth-last-child(1)");
  if (!TOOL_ASSERT(cell)) return;
  select(v, e, parse_value(cell, parent->date.zone), reason);
}

void month_view::step(view& v, element* e, int n, int reason) {
  const calendar_date& date = parent->date;
  int m = date.month + n;
  int y = date.year;
  // Whole years are carried by hand: November 2024 plus 3 gives month 14, hence February 2025;
  // January 2024 minus 4 gives -3, hence September 2023.
  while (m > 12) {
    m -= 12;
    ++y;
  }
  while (m < 1) {
    m += 12;
    --y;
  }
  const tool::date_time s(y, m, date.day);
  const calendar_date moved = record_of(s, date.zone);
  // The page covers one year, so a move within it needs no rebuild.
  if (moved.year != date.year) update(v, e, moved);
  select(v, e, moved, reason);
}

void month_view::page(view& v, element* e, int direction, int reason) {
  calendar_date d = parent->date;
  d.year += direction < 0 ? -1 : 1;
  update(v, e, d);
  select(v, e, d, reason);
}

// --- years and decades ------------------------------------------------------------------------

template <int N> void year_switcher<N>::render_caption(element* e, markup_buffer& out, const calendar_date& d) {
  // For 2024 the caption reads 2019-2030 with N = 1 and 1990-2100 with N = 10, the first numbers
  // of the first and last cells, margins included.
  const int f = first_year(d);
  out.append(N == 1 ? "<div .decade .button>" : "<div .century .button>");
  out.append_int(f);
  out.append("-");
  out.append_int(f + 11 * N);
  out.append("</div>");
}

template <int N> void year_switcher<N>::render(view& v, element* e, const calendar_date& d, markup_buffer& out) {
  const tool::date_time now = tool::date_time::now(true);
  const int f = first_year(d);
  // The last digit of the year is added to each decade's value: from 2024 the cell 2010-2019
  // carries 2014. The cell of the date's own decade thus carries the date itself, which is how
  // select finds it.
  const int k = d.year % 10;
  tool::date_time s(f, d.month, d.day);
  emit_caption(e, d, out);
  out.append("<table><tbody>");
  for (int row = 0; row < 3; ++row) {
    out.append("<tr>");
    for (int col = 0; col < 4; ++col) {
      const int y = s.year();
      if (N == 1) {
        out.append("<td .year");
        if (y == now.year()) out.append(" .today");
        // Marks the two marginal cells, 2019 and 2030 on the page of 2024. They keep the "year"
        // class as well, so a click on them works like on the others.
        if (y == f || y >= f + 11) out.append(" .other-year");
        out.append(" value=");
        append_value(out, y, s.month(), s.day());
        out.append(" >");
        out.append_int(y);
        out.append("</td>");
      } else {
        out.append("<td .decade");
        if (now.year() >= y && now.year() <= y + 9) out.append(" .today");
        // The margins again, now ten years apart: 1990 and 2100 on the page of 2024.
        if (y == f || y >= f + 110) out.append(" .other-decade");
        out.append(" value=");
        append_value(out, y + k, s.month(), s.day());
        out.append(" >");
        out.append_int(y);
        out.append("-<br>");
        out.append_int(y + 9);
        out.append("</td>");
      }
      s.set_year(y + N);
    }
    out.append("</tr>");
  }
  out.append("</tbody></table>");
  this->emit_footer(e, d, out);
}

template <int N> bool year_switcher<N>::on_click(view& v, element* e, element* cell, event_mouse& evt, int reason) {
  if (this->on_nav(v, e, evt.target.ptr())) return true;
  if (!cell) return false;
  if (has_class(cell, this->cell_class())) {
    // Stored silently with -1, as in the months page, before the finer page opens on it.
    const calendar_date d = parse_value(cell, this->parent->date.zone);
    this->parent->date = d;
    this->select(v, e, d, -1);
    this->parent->zoom_in(v, e);
    return true;
  }
  if (cell->tag.val() == tag::T_CAPTION) {
    // The century page has no coarser page.
    if (N != 1) return false;
    this->parent->zoom_out(v, e, 1);
  }
  return true;
}

template <int N> void year_switcher<N>::page(view& v, element* e, int direction, int reason) {
  calendar_date& d = this->parent->date;
  // A page turn moves by 10 cells although the page has 12, because neighbouring pages share their
  // two marginal cells.
  d.year += (direction < 0 ? -10 : 10) * N;
  const calendar_date copy = d;
  this->update(v, e, copy);
  this->select(v, e, copy, reason);
}

template <int N> void year_switcher<N>::step(view& v, element* e, int n, int reason) {
  bool first = false, last = false, last_row_first = false, first_row_last = false;
  // The position must be read before the date changes, since it describes the page on screen.
  // Without a current cell all four flags stay false.
  if (element* cur = query(v, e, "td:current")) {
    element* row = cur->parent_element();
    const int col = cur->element_index();
    const int r = row ? row->element_index() : -1;
    first = r == 0 && col == 0;
    last = r == 2 && col == 3;
    last_row_first = r == 2 && col == 0;
    first_row_last = r == 0 && col == 3;
  }
  // At the corners the date belongs to the neighbouring page by first_year. On the page 2019-2030
  // the year 2030 gives f = 2029, so 2031 would pass the range test below although it is not on
  // screen; the flag forces the page turn.
  const bool force = (last && n > 0) || (first && n < 0);
  calendar_date& date = this->parent->date;
  const int f = first_year(date);
  date.year += n * N;
  if (f <= date.year && date.year <= f + 11 * N && !force) {
    const calendar_date copy = date;
    this->select(v, e, copy, reason);
    return;
  }
  // Pages overlap by two cells, so a step by a row must give up two to stay in its column. From
  // 2028, in the second column, n = 4 gives 2032, then 2030, which is in the second column of the
  // page 2029-2040. At the opposite corner the step stays on the same page and no correction
  // applies.
  if (n > 1 && !first)
    date.year -= 2 * N;
  else if (n < -1 && !last)
    date.year += 2 * N;
  const calendar_date copy = date;
  // Here the target is a marginal cell, whose own year would open the wrong page. From 2027, n = 4
  // ends on 2029, which by itself shows 2019-2030; going on to 2033 brings up 2029-2040, and 2029
  // is then selected as its first cell.
  if ((last_row_first && n > 1) || (first_row_last && n < -1)) {
    calendar_date further = copy;
    further.year += n * N;
    this->update(v, e, further);
    this->select(v, e, copy, reason);
    return;
  }
  this->update(v, e, copy);
  this->select(v, e, copy, reason);
}

// The member templates are defined only in this source file, so each N in use has to be
// instantiated here, or other sources fail to link.
template class year_switcher<1>;
template class year_switcher<10>;

void year_view::go_first(view& v, element* e, int reason) {
  calendar_date d = parent->date;
  // Skips the marginal cell: first_year of 2024 is 2019, so the decade starts at 2020.
  d.year = first_year(d) + 1;
  select(v, e, d, reason);
}

void year_view::go_last(view& v, element* e, int reason) {
  calendar_date d = parent->date;
  // Stops before the other margin, at 2029 for the same page.
  d.year = first_year(d) + 10;
  select(v, e, d, reason);
}

void century_view::go_first(view& v, element* e, int reason) {
  calendar_date d = parent->date;
  d.year = first_year(d) + 10;
  select(v, e, d, reason);
}

void century_view::go_last(view& v, element* e, int reason) {
  calendar_date d = parent->date;
  d.year = first_year(d) + 100;
  select(v, e, d, reason);
}

}  // namespace html::behavior
