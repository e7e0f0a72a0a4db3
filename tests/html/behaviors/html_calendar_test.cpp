// The calendar behavior and its pages in the headless view: day grids
// against Python's calendar module (stored in data/date_oracles.txt),
// month, year and century pages, keys per page, paging that keeps the day,
// the wheel, zooming, the mode, script steps, the footer's today, a
// language change, and the month-view markup for scripts.
#include "engine/html/behaviors/calendar/html_ctl_calendar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/html/behaviors/calendar/html_month_view.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_element_edits.h"
#include "tests/support/date_fixture.h"

namespace {

using namespace html;
using behavior::calendar_ctl;
using dravin_test::DateFixture;
using dravin_test::utf8_of;

// Returns the stored lines that begin with the given word, or an empty list when the file cannot
// be opened. Callers therefore assert on the size first, as a loop over no lines would pass
// without checking anything.
std::vector<std::string> oracle_lines(const char* kind) {
  const char* src = std::getenv("DRAVIN_SOURCE_DIR");
  std::ifstream in(std::string(src ? src : ".") + "/tests/html/data/date_oracles.txt");
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);)
    if (line.rfind(kind, 0) == 0) out.push_back(line);
  return out;
}

// make_calendar() fills cal and ctl_, and the other helpers read them, so it has to come first in
// a test. Page helpers such as cells() look at the elements, while date() looks at the control's
// record. The two can differ when the page has no cell for the date.
class Calendar : public DateFixture {
 public:
  // Loads a fresh document with one calendar, whose attributes are pasted into the tag as they
  // are. The language sits on the outer div, so that a test can change it from outside the widget.
  calendar_ctl* make_calendar(const std::string& attrs, const std::string& around_lang = "en-GB") {
    make("<div lang=" + around_lang + " id=outer><widget type=calendar id=c " + attrs + "></widget></div>");
    cal = el("c");
    ctl_ = ctl_of<calendar_ctl>("c");
    EXPECT_TRUE(ctl_);
    // Empties the event record, so the next events() shows just what the test itself caused.
    events();
    return ctl_;
  }
  // Every cell as "value:classes" with the classes abbreviated (o off, t
  // today, p past, m other month/year/decade, c current).
  std::string cells() {
    tool::array<element*> tds;
    find_all(v, tds, cal, tool::make_slice(u"td"), false);
    std::string s;
    for (element* td : tds) {
      std::string cls;
      if (behavior::has_class(td, "off")) cls += "o";
      if (behavior::has_class(td, "today")) cls += "t";
      if (behavior::has_class(td, "past")) cls += "p";
      if (behavior::has_class(td, "other-month") || behavior::has_class(td, "other-year") ||
          behavior::has_class(td, "other-decade"))
        cls += "m";
      s += (s.size() ? " " : "") + utf8_of(td->attributes.get(symbol_v(ATTR_VALUE))) + ":" + cls;
    }
    return s;
  }
  // Gives "-" when no cell is current, which several tests expect as a proper result and not as a
  // failure.
  std::string current_cell() {
    element* c = find_first(v, cal, tool::make_slice(u"td:current"), false, false);
    return c ? utf8_of(c->attributes.get(symbol_v(ATTR_VALUE))) : "-";
  }
  // The record's text may name a day that does not exist, such as 2024-02-31 after paging from
  // January 31.
  std::string date() { return std::string(ctl_->date.to_text().c_str()); }
  std::string caption_text() {
    element* c = find_first(v, cal, tool::make_slice(u"caption"), false, false);
    return text_of(c);
  }
  std::string texts(const char16_t* selector) {
    tool::array<element*> found;
    find_all(v, found, cal, tool::make_slice(selector), false);
    std::string s;
    for (element* e : found) s += (s.size() ? "|" : "") + text_of(e);
    return s;
  }
  bool key(const char* name, uint32_t keys = 0) { return key_on(cal, ctl_, name, keys); }
  // The value is quoted in the selector because it starts with a digit. The result is null when
  // the page has no such cell.
  element* cell(const char* value) {
    const std::string sel = std::string("td[value='") + value + "']";
    return find_first(v, cal, tool::ustring(tool::string(sel.c_str())).chars(), false, false);
  }
  // Sends a press and then a release to the same target. Just the release's result is returned, so
  // a false from here means that the release was not taken.
  bool click(element* target) {
    mouse_on(cal, ctl_, 4, target);
    return mouse_on(cal, ctl_, 3, target);
  }

  // Plain pointers into the loaded document. Each make_calendar() call replaces them, and pointers
  // kept from an earlier call belong to the earlier document.
  element* cal = nullptr;
  calendar_ctl* ctl_ = nullptr;
};

TEST_F(Calendar, DayGridsMatchPythonsCalendar) {
  const std::vector<std::string> grids = oracle_lines("grid ");
  // Guards against missing or shortened data: at least seventy grids must be there.
  ASSERT_GE(grids.size(), 7u * 10);
  for (const std::string& line : grids) {
    std::istringstream in(line);
    std::string word;
    // A line holds the word "grid", year, month, first weekday counted from 0, the number of weeks
    // the month needs, and then the cells. The number of weeks has to be read here just to get to
    // the cells.
    int year, month, fd, rows;
    in >> word >> year >> month >> fd >> rows;
    std::string expected, c;
    // Joins the cells with single spaces, the form that cells() produces, and stops at the 42 that
    // the page shows.
    for (int i = 0; i < 42 && in >> c; ++i) expected += (expected.size() ? " " : "") + c;
    char value[16];
    std::snprintf(value, sizeof value, "%04d-%02d-01", year, month);
    // The stored weekday counts from 0 and the attribute from 1, hence the added one. The value is
    // the first of the month, which must then be the current cell.
    make_calendar(std::string("value=") + value + " firstdayofweek=" + std::to_string(fd + 1));
    // The caption and the weekday row come before the six rows of days.
    std::string got = cells();
    EXPECT_EQ(got, expected) << year << "-" << month << " first day " << fd;
    EXPECT_EQ(current_cell(), value);
  }
}

// This February has 28 days and begins on the page's first weekday, so it takes exactly four
// weeks. The page keeps its 42 cells all the same, and the remaining 14 run to March 14.
TEST_F(Calendar, FebruaryOf2015StartingOnSundayFillsFourRows) {
  make_calendar("value=2015-02-10 firstdayofweek=7");
  const std::string all = cells();
  // Row 1 starts on the 1st; rows 5 and 6 are March.
  EXPECT_EQ(all.substr(0, 13), "2015-02-01:op");
  EXPECT_NE(all.find("2015-02-28:op 2015-03-01:opm"), std::string::npos);
  EXPECT_EQ(all.substr(all.size() - 14), "2015-03-14:opm");
  EXPECT_EQ(texts(u"th"), "Sun|Mon|Tue|Wed|Thu|Fri|Sat");
}

TEST_F(Calendar, MonthYearAndCenturyPages) {
  struct row {
    const char* mode;
    const char* caption;
    // Cells of the coarser pages hold full dates, so that choosing one sets the whole date. The
    // years page repeats month and day for 2019 to 2030, and the century page steps by ten years
    // with the last digit kept, from 1994 to 2104.
    const char* first_cell;
    const char* last_cell;
    const char* current;
  } rows[] = {
      {"months", "<May 2024 >", "2024-01-01:", "2024-12-01:", "-"},  // day 16: no month cell is current
      {"years", "<2019-2030>", "2019-05-16:m", "2030-05-16:m", "2024-05-16"},
      {"century", "<1990-2100>", "1994-05-16:m", "2104-05-16:m", "2024-05-16"},
  };
  for (const row& r : rows) {
    make_calendar(std::string("value=2024-05-16 mode=") + r.mode);
    const std::string all = cells();
    // The first cell is what precedes the first space, and the last is what follows the last one.
    EXPECT_EQ(all.substr(0, all.find(' ')), r.first_cell) << r.mode;
    EXPECT_EQ(all.substr(all.rfind(' ') + 1), r.last_cell) << r.mode;
    EXPECT_EQ(current_cell(), r.current) << r.mode;
    EXPECT_STREQ(ctl_->mode_name(), r.mode);
  }
  make_calendar("value=2024-05-16 mode=years");
  EXPECT_EQ(caption_text(), "2019-2030");
  EXPECT_NE(cells().find("2024-05-16:t"), std::string::npos);  // this year
  make_calendar("value=2024-05-16 mode=century");
  EXPECT_EQ(caption_text(), "1990-2100");
  EXPECT_NE(cells().find("2024-05-16:t"), std::string::npos);  // the 2020s, carrying the date's 4
  EXPECT_EQ(texts(u"td.decade:current"), "2020-\r\n2029");     // the line break of its <br>
  // On day 1 the date equals the value of its month cell, so unlike day 16 above it has a current
  // cell here.
  make_calendar("value=2024-05-01 mode=months");
  EXPECT_EQ(texts(u"td"), "Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sept|Oct|Nov|Dec");
  EXPECT_EQ(current_cell(), "2024-05-01");
  EXPECT_NE(cells().find("2024-05-01:t"), std::string::npos);
}

// The year cells share one month and day. February 29 does not exist in 2019, the page's first
// year, so it becomes March 1 there and the other cells follow, even the one for the leap year
// 2024.
TEST_F(Calendar, LeapDayInTheYearsPageCarriesMarchFirst) {
  make_calendar("value=2024-02-29 mode=years");
  EXPECT_EQ(cells().substr(0, 13), "2019-03-01:m ");
  EXPECT_EQ(current_cell(), "-");  // no cell holds February 29
  EXPECT_TRUE(click(cell("2021-03-01")));
  EXPECT_EQ(date(), "2021-03-01");
  EXPECT_EQ(deliver(), "146 c 0, 149 c 0");  // one page finer, then the notice
  EXPECT_STREQ(ctl_->mode_name(), "months");
  EXPECT_EQ(current_cell(), "2021-03-01");
}

// The page has four columns and shows twelve years, but neighbouring pages start ten years apart
// and overlap by two. Leaving it by ArrowDown keeps the column and not a distance of four years:
// 2028 is in the second column, and the second cell of the next page is 2030. Home and End go to
// the decade's own ends, 2020 and 2029, not to the outer cells 2019 and 2030.
TEST_F(Calendar, YearPageKeys) {
  struct row {
    const char* from;
    const char* key;
    const char* to;
    const char* page;  // the first and last cell of the page
  } rows[] = {
      {"2030-05-16", "ArrowRight", "2031-05-16", "2029 2040"}, {"2019-05-16", "ArrowLeft", "2018-05-16", "2009 2020"},
      {"2028-05-16", "ArrowDown", "2030-05-16", "2029 2040"},  // third row, second column
      {"2027-05-16", "ArrowDown", "2029-05-16", "2029 2040"},  // third row, first column
      {"2022-05-16", "ArrowUp", "2020-05-16", "2009 2020"},    // first row, last column
      {"2024-05-16", "ArrowRight", "2025-05-16", "2019 2030"}, {"2024-05-16", "Home", "2020-05-16", "2019 2030"},
      {"2024-05-16", "End", "2029-05-16", "2019 2030"},        {"2024-05-16", "PageDown", "2034-05-16", "2029 2040"},
  };
  for (const row& r : rows) {
    make_calendar("value=2024-05-16 mode=years");
    // Moves the date within the page already shown, which records no event: the check at the end
    // of the row finds just the key's.
    ctl_->set_text(*v, cal, tool::ustring(tool::string(r.from)).chars());
    // Within the page 2019-2030, whatever the cell.
    if (std::string(r.from) < "2031") ASSERT_EQ(current_cell(), r.from) << r.from;
    EXPECT_TRUE(key(r.key)) << r.key;
    EXPECT_EQ(date(), r.to) << r.from << " " << r.key;
    EXPECT_EQ(current_cell(), r.to) << r.from << " " << r.key;
    const std::string all = cells();
    // Takes the years of the first and last cell, the first four characters of each.
    EXPECT_EQ(all.substr(0, 4) + " " + all.substr(all.rfind(' ') + 1, 4), r.page) << r.from << " " << r.key;
    EXPECT_EQ(events(), "post 6 c c 1") << r.from << " " << r.key;
  }
}

TEST_F(Calendar, DayPageKeysAndPaging) {
  struct row {
    const char* from;
    const char* key;
    uint32_t keys;
    // The date and the current cell are listed apart because paging keeps the day number: January
    // 31 plus a month is recorded as 2024-02-31, for which the page has no cell. With Shift the
    // same keys move by a year.
    const char* to;
    const char* current;
  } rows[] = {
      {"2024-05-16", "ArrowRight", 0, "2024-05-17", "2024-05-17"},
      {"2024-05-16", "ArrowLeft", 0, "2024-05-15", "2024-05-15"},
      {"2024-05-16", "ArrowDown", 0, "2024-05-23", "2024-05-23"},
      {"2024-05-16", "ArrowUp", 0, "2024-05-09", "2024-05-09"},
      {"2024-05-31", "ArrowRight", 0, "2024-06-01", "2024-06-01"},  // refreshed for June
      {"2024-05-16", "Home", 0, "2024-05-01", "2024-05-01"},
      {"2024-05-16", "End", 0, "2024-05-31", "2024-05-31"},
      {"2024-05-16", "PageDown", 0, "2024-06-16", "2024-06-16"},
      {"2024-01-31", "PageDown", 0, "2024-02-31", "-"},  // the day is kept: nothing current
      {"2024-01-16", "PageUp", 0, "2023-12-16", "2023-12-16"},
      {"2024-12-16", "PageDown", 0, "2025-01-16", "2025-01-16"},
      {"2024-05-16", "PageDown", KEY_STATE_SHIFT, "2025-05-16", "2025-05-16"},
      {"2024-02-29", "PageUp", KEY_STATE_SHIFT, "2023-02-29", "-"},
  };
  for (const row& r : rows) {
    make_calendar(std::string("value=") + r.from);
    EXPECT_TRUE(key(r.key, r.keys)) << r.from << " " << r.key;
    EXPECT_EQ(date(), r.to) << r.from << " " << r.key;
    EXPECT_EQ(current_cell(), r.current) << r.from << " " << r.key;
  }
  make_calendar("value=2024-01-31");
  key("PageDown");
  // In this state the record still holds 31 as its day, yet the control calls itself empty because
  // the date is not valid.
  EXPECT_FALSE(ctl_->date.is_valid());
  bool empty = false;
  ctl_->is_empty(cal, empty);
  EXPECT_TRUE(empty);
  key("PageDown");
  EXPECT_EQ(date(), "2024-03-31");  // the day number survives a month without it
  EXPECT_EQ(current_cell(), "2024-03-31");
  EXPECT_EQ(texts(u"div.button"), "March|2024");
  // Enter in the day page goes on to the document; other keys too.
  EXPECT_FALSE(key("Enter"));
  EXPECT_FALSE(key("KeyA"));
}

TEST_F(Calendar, RefreshingTheDayPageKeepsItsCells) {
  make_calendar("value=2024-05-16");
  // Kept across the page change to compare the element itself, not its content.
  element* first = find_first(v, cal, tool::make_slice(u"td"), false, false);
  EXPECT_TRUE(key("PageDown"));
  // The same elements, rewritten: June 2024 starts on a Saturday.
  EXPECT_EQ(find_first(v, cal, tool::make_slice(u"td"), false, false), first);
  // With Monday first, the week holding Saturday, June 1 begins on May 27.
  EXPECT_EQ(cells().substr(0, 13), "2024-05-27:m ");
  EXPECT_EQ(texts(u"div.button"), "June|2024");
  EXPECT_EQ(events(), "149 c c 0, post 6 c c 1");  // the refresh is told at once
  // The whole attribute is compared, so a class left from the cell's former day, April 29, would
  // show. That day lay before today and May 27 does not.
  EXPECT_EQ(utf8_of(first->attributes.get(symbol_v(ATTR_CLASS))), "day other-month");
}

// Zooming is posted, so deliver() has to run before the mode is read. Choosing a day changes the
// date at once and posts its notice with reason 0.
TEST_F(Calendar, ClicksZoomAndTheWheel) {
  make_calendar("value=2024-05-16");
  EXPECT_TRUE(click(cell("2024-05-20")));
  EXPECT_EQ(date(), "2024-05-20");
  EXPECT_EQ(events(), "post 6 c c 0");
  // The caption's month button: one page up; the year button: two.
  EXPECT_TRUE(click(find_first(v, cal, tool::make_slice(u"div.month"), false, false)));
  EXPECT_EQ(deliver(), "146 c 1, 149 c 0");
  EXPECT_STREQ(ctl_->mode_name(), "months");
  // The date is May 20 and month cells stand for the first of their month, so none is current.
  // Enter zooms in all the same.
  EXPECT_EQ(current_cell(), "-");
  EXPECT_TRUE(key("Enter"));  // zooms in again
  EXPECT_EQ(deliver(), "146 c 0, 149 c 0");
  EXPECT_STREQ(ctl_->mode_name(), "days");
  EXPECT_TRUE(click(find_first(v, cal, tool::make_slice(u"div.year"), false, false)));
  deliver();
  EXPECT_STREQ(ctl_->mode_name(), "years");
  EXPECT_TRUE(click(find_first(v, cal, tool::make_slice(u"caption"), false, false)));
  deliver();
  EXPECT_STREQ(ctl_->mode_name(), "century");
  EXPECT_FALSE(click(find_first(v, cal, tool::make_slice(u"caption"), false, false)));  // none coarser

  // A fresh calendar brings back the day page after the zooming above.
  make_calendar("value=2024-05-16");
  element* day = cell("2024-05-16");
  // What the wheel moves depends on the cell under it: a week over a day, a month or a year over
  // the caption's buttons. The direction differs too, as -1 goes forward over a day but back over
  // the year button.
  EXPECT_TRUE(mouse_on(cal, ctl_, 6, day, -1));
  EXPECT_EQ(date(), "2024-05-23");  // down a week
  EXPECT_TRUE(mouse_on(cal, ctl_, 6, find_first(v, cal, tool::make_slice(u"div.month"), false, false), 1));
  EXPECT_EQ(date(), "2024-06-23");
  EXPECT_TRUE(mouse_on(cal, ctl_, 6, find_first(v, cal, tool::make_slice(u"div.year"), false, false), -1));
  EXPECT_EQ(date(), "2023-06-23");
  EXPECT_FALSE(mouse_on(cal, ctl_, 6, cal, -1));  // no cell
  // Drops what the wheel recorded, so the check below sees the button's events alone.
  events();
  // The navigation buttons page with reason 2.
  EXPECT_TRUE(click(find_first(v, cal, tool::make_slice(u"div.next.nav"), false, false)));
  EXPECT_EQ(date(), "2023-07-23");
  EXPECT_EQ(events(), "149 c c 0, post 6 c c 2");
}

TEST_F(Calendar, TheFootersTodayAndScriptSteps) {
  // The date lies in another year, so that going to today has to refresh the page as well as move
  // the date. That is why 149 comes before the notice.
  make_calendar("value=2023-01-10");
  element* today = find_first(v, cal, tool::make_slice(u"footer div.today"), false, false);
  ASSERT_TRUE(today);
  // Written in the order of day, month and year, as en-GB has it.
  EXPECT_EQ(text_of(today), "16/05/2024");
  EXPECT_TRUE(click(today));
  EXPECT_EQ(date(), "2024-05-16");
  EXPECT_EQ(current_cell(), "2024-05-16");
  EXPECT_EQ(events(), "149 c c 0, post 6 c c 2");
  EXPECT_TRUE(ctl_->step_down(*v, cal, 2));  // stepDown(2) goes forward by two
  EXPECT_EQ(date(), "2024-05-18");
  EXPECT_TRUE(ctl_->step_down(*v, cal, -1));
  EXPECT_EQ(date(), "2024-05-17");
  // Both steps stay within May, so no page refresh is recorded between the two notices.
  EXPECT_EQ(events(), "post 6 c c 2, post 6 c c 2");
}

TEST_F(Calendar, ModesValuesAndTexts) {
  // An unknown mode in the markup falls back to the day page, whereas set_mode() answers an
  // unknown name with false.
  make_calendar("value=2024-05-16 mode=sideways");
  EXPECT_STREQ(ctl_->mode_name(), "days");
  EXPECT_TRUE(ctl_->set_mode(*v, cal, tool::make_slice(u"years")));
  EXPECT_EQ(caption_text(), "2019-2030");
  EXPECT_FALSE(ctl_->set_mode(*v, cal, tool::make_slice(u"weeks")));
  EXPECT_EQ(caption_text(), "2019-2030");  // the page stays ...
  EXPECT_TRUE(key("ArrowRight"));
  EXPECT_EQ(date(), "2024-05-17");  // ... while the keys act as in the day page,
  EXPECT_EQ(current_cell(), "-");   // which has no cell on this page
  EXPECT_EQ(events(), "");

  make_calendar("value=2024-05-17");
  tool::value val;
  ctl_->get_value(*v, cal, val);
  EXPECT_EQ(val.type(), uint32_t(tool::value::t_date));
  EXPECT_EQ(val.units(), 17u);
  // Text and value treat bad input differently. set_text() refuses an impossible date and leaves
  // the old one, while set_value() accepts a string it cannot read and goes to today.
  EXPECT_FALSE(ctl_->set_text(*v, cal, tool::make_slice(u"2024-02-30")));
  EXPECT_EQ(date(), "2024-05-17");
  EXPECT_TRUE(ctl_->set_value(*v, cal, tool::value(u"garbage")));
  EXPECT_EQ(date(), "2024-05-16");  // today
  EXPECT_TRUE(ctl_->set_value(*v, cal, tool::value::make_date(dravin_test::utc_ticks(2020, 2, 3, 5), 17)));
  EXPECT_EQ(date(), "2020-02-03");
  // One refresh for each of the two values set. The refused text recorded nothing.
  EXPECT_EQ(events(), "149 c c 0, 149 c c 0");  // the page refreshes; no "input"
  make_calendar("value=nonsense");
  EXPECT_EQ(date(), "2024-05-16");
}

TEST_F(Calendar, AttachDiscardsTheMarkupInside) {
  make("<widget type=calendar id=c value=2024-05-16><p id=p>old</p></widget>");
  EXPECT_FALSE(el("p"));
  // The widget's children are now the calendar's own, beginning with the caption.
  EXPECT_EQ(el("c")->child_element(0)->tag.val(), int(tag::T_CAPTION));
}

TEST_F(Calendar, ALanguageChangeKeepsTheDate) {
  make_calendar("value=2024-05-16 timezone=UTC", "en-GB");
  // Moves the date away from the value attribute. If the language change read the attribute again,
  // the date would go back to May 16 and the checks below would fail.
  key("ArrowRight");
  EXPECT_EQ(texts(u"div.button"), "May|2024");
  set_attr(el("outer"), symbol_v(ATTR_LANG), tool::ustring(u"de-DE"), v);
  EXPECT_EQ(date(), "2024-05-17");
  EXPECT_EQ(current_cell(), "2024-05-17");
  EXPECT_EQ(texts(u"div.button"), "Mai|2024");
  EXPECT_EQ(texts(u"th").substr(0, 2), "Mo");
  set_attr(el("outer"), symbol_v(ATTR_DIR), tool::ustring(u"rtl"), v);
  // Looked up after the change of direction, since the page may have been built anew. From right
  // to left the "next" button is the caption's first child.
  element* caption = find_first(v, cal, tool::make_slice(u"caption"), false, false);
  EXPECT_TRUE(behavior::has_class(caption->child_element(0), "next"));
  EXPECT_EQ(date(), "2024-05-17");
}

// --- the month view for scripts --------------------------------------------------------------------

std::string month_markup(int year, int month, const behavior::month_view_options& o) {
  behavior::month_view_request rq;
  rq.year = year;
  rq.month = month;
  rq.options = o;
  tool::ustring out;
  behavior::month_view_html(out, nullptr, nullptr, rq);
  return utf8_of(out);
}

// The "date" attributes of the markup's cells, row by row.
std::vector<std::vector<std::string>> month_rows(const std::string& markup) {
  std::vector<std::vector<std::string>> rows;
  // The row of weekday names is written as <tr.weekdays>, which this search does not match, so
  // just rows of days are collected.
  for (size_t at = markup.find("<tr>"); at != std::string::npos; at = markup.find("<tr>", at + 1)) {
    rows.emplace_back();
    const size_t end = markup.find("</tr>", at);
    // The row's end bounds the search, otherwise the dates of later rows would be added to this
    // one. The 6 skips date=" and the 10 is the length of a date.
    for (size_t d = markup.find("date=\"", at); d != std::string::npos && d < end; d = markup.find("date=\"", d + 1))
      rows.back().push_back(markup.substr(d + 6, 10));
  }
  return rows;
}

TEST(MonthView, RowsMatchPythonsCalendar) {
  const std::vector<std::string> grids = oracle_lines("grid ");
  ASSERT_FALSE(grids.empty());
  for (const std::string& line : grids) {
    std::istringstream in(line);
    std::string word;
    int year, month, fd, rows;
    in >> word >> year >> month >> fd >> rows;
    std::vector<std::string> cells;
    // Cuts off the colon and the class letters, since the script markup is compared by dates
    // alone.
    for (std::string c; in >> c;) cells.push_back(c.substr(0, 10));
    behavior::month_view_options o;
    o.language = tool::ustring(u"en-GB");
    // This option counts from 0 like the stored grids, so nothing is added here, unlike for the
    // widget's attribute.
    o.first_day_of_week = fd;
    const auto got = month_rows(month_markup(year, month, o));
    // The script markup has just the weeks that the month touches, four for February 2015 starting
    // on Sunday, and not the widget's fixed six. The assertion has to stop the test on a mismatch,
    // because the loop below indexes the rows.
    ASSERT_EQ(int(got.size()), rows) << year << "-" << month << " " << fd;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < 7; ++c) EXPECT_EQ(got[r][c], cells[r * 7 + c]) << year << "-" << month << " " << fd;
  }
}

TEST(MonthView, OptionsShapeTheMarkup) {
  behavior::month_view_options plain;
  plain.language = tool::ustring(u"en-GB");
  plain.first_day_of_week = 0;
  const std::string m = month_markup(2024, 5, plain);
  // The first 48 characters show that the head is written even when it is empty.
  EXPECT_EQ(m.substr(0, 48), "<div.month-view.n5><table><thead></thead><tbody>");
  EXPECT_EQ(m.find("caption"), std::string::npos);
  // No today is set in these options, so no cell can be marked as today or as past.
  EXPECT_EQ(m.find(".today"), std::string::npos);
  EXPECT_EQ(m.find(".past"), std::string::npos);
  EXPECT_NE(m.find("<td.day.other-month date=\"2024-04-29\" >29</td>"), std::string::npos);
  EXPECT_NE(m.find("<td.day.off date=\"2024-05-04\" >4</td>"), std::string::npos);
  // With Monday first, May 2024 spans April 29 to June 2, which is 35 days.
  EXPECT_EQ(month_rows(m).size(), 5u);  // May 27 - June 2 ends it

  // Copied from the plain options, so the language stays and just the differences are set.
  behavior::month_view_options full = plain;
  full.show_month = full.show_year = full.show_week_days = true;
  full.today_year = 2024;
  full.today_month = 5;
  full.today_day = 16;
  full.day_of_week_length = 1;
  full.first_day_of_week = 6;
  // The class may be returned with or without its leading dot, as "holiday" and ".x" both end up
  // as one class in the tag. An empty string adds none.
  full.day_class = [](int d, int, int) {
    return d == 1 ? tool::ustring(u"holiday") : d == 2 ? tool::ustring(u".x") : tool::ustring();
  };
  // The returned text goes into the cell as markup: the <b> for day 16 is found again unescaped.
  full.day_content = [](int d, int, int) { return d == 16 ? tool::ustring(u"<b>16</b>") : tool::ustring(u"&"); };
  const std::string f = month_markup(2024, 5, full);
  EXPECT_NE(f.find("<caption><span.month>May</span> <span.year>2024</span></caption>"), std::string::npos);
  // A length of 1 cuts the weekday names to one letter, and a first day of 6 puts Sunday in front.
  EXPECT_NE(f.find("<tr.weekdays><th.weekday>S</th><th.weekday>M</th>"), std::string::npos);
  EXPECT_NE(f.find("<td.day.today date=\"2024-05-16\" ><b>16</b></td>"), std::string::npos);
  EXPECT_NE(f.find("<td.day.past.holiday date=\"2024-05-01\" >"), std::string::npos);
  EXPECT_NE(f.find("<td.day.past.x date=\"2024-05-02\" >"), std::string::npos);
  // April 28 is a Sunday before today and outside May, so it shows the order in which the built-in
  // classes are written.
  EXPECT_NE(f.find("<td.day.off.past.other-month date=\"2024-04-28\" >"), std::string::npos);

  behavior::month_view_options year_only = plain;
  year_only.show_year = true;  // without the month: no caption
  EXPECT_EQ(month_markup(2024, 5, year_only).find("caption"), std::string::npos);
}

}  // namespace

namespace {

using namespace html;

class CalendarInput : public DateFixture {};

// Presses and releases reach the calendar through the view's own mouse
// input, at the place the day cell is laid out.
TEST_F(CalendarInput, APressOnADayThroughTheViewChoosesIt) {
  make("<div lang=en-GB><widget type=calendar id=c value=2024-05-16></widget></div>");
  element* cal = el("c");
  element* day = find_first(v, cal, tool::make_slice(u"td[value='2024-05-20']"), false, false);
  ASSERT_TRUE(day);
  // The box is taken in view coordinates, the same space in which on_mouse() receives its point.
  // Aiming at the middle keeps the point off the borders shared with neighbouring cells.
  const gool::geom::rect_t<int> box = day->box_pos_in(v, SPACE_VIEW);
  const pointi at(box.left() + box.width() / 2, box.top() + box.height() / 2);
  // Press and release go to the same point, and the view has to find the day cell from it. The
  // Calendar tests instead name the target themselves.
  v->on_mouse(4, 1, 0, at, 4);
  v->on_mouse(3, 1, 0, at, 4);
  behavior::calendar_ctl* c = ctl_of<behavior::calendar_ctl>("c");
  ASSERT_TRUE(c);
  EXPECT_EQ(std::string(c->date.to_text().c_str()), "2024-05-20");
}

}  // namespace
