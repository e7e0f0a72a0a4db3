// html::behavior::month_view_html: the markup of one month as a table of
// days, for scripts that draw calendars of their own (the script module's
// calendar function fills the request).
//
// Unlike the calendar's day page it carries each day's date in a "date"
// attribute, lets the caller add classes and content per day (inserted
// as given: the caller answers for well-formed markup), and ends the grid
// after the week in which the month ends (at most 6 rows). Without a
// "today" no cell is marked today or past.
#pragma once

#include <functional>

#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_tvalue.h"

namespace html {
class element;
class view;
}  // namespace html

namespace html::behavior {

struct month_view_options {
  tool::int_v today_year, today_month, today_day;
  // 0 Monday .. 6 Sunday; unset: the language's first day.
  tool::int_v first_day_of_week;
  // Characters of the weekday names; unset: 3.
  tool::int_v day_of_week_length;
  // Empty: the document element's language.
  tool::ustring language;
  bool show_week_days = false;
  bool show_month = false;
  bool show_year = false;
  // (day, month 1-12, year) -> extra classes / the cell's content; unset
  // or an empty answer adds nothing (content: the day number).
  std::function<tool::ustring(int, int, int)> day_class;
  std::function<tool::ustring(int, int, int)> day_content;
};

struct month_view_request {
  int year = 0;
  int month = 1;  // 1-12
  month_view_options options;
};

tool::ustring& month_view_html(tool::ustring& out, view* v, element* document_element, const month_view_request& rq);

}  // namespace html::behavior
