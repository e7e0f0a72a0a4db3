/*
 * Builds the markup of one month's grid as a string: an optional caption, an optional weekday row,
 * then four to six weeks of day cells. One date walks through the whole grid, from the week start
 * on or before the 1st to the end of the week that holds the month's last day. The caller's
 * day_class and day_content hooks are asked once per cell, including cells of neighbouring months.
 */
#include "engine/html/behaviors/calendar/html_month_view.h"

#include <cstdio>

#include "engine/html/behaviors/calendar/html_calendar_date.h"
#include "engine/html/dom/html_element.h"
#include "engine/tool/tl_datetime_locale.h"
#include "engine/tool/tl_ustring.h"

namespace html::behavior {

namespace {

// Converts to UTF-8 without escaping, so the hooks' text becomes part of the markup, and
// day_content may return tags.
void append_text(markup_buffer& out, const tool::ustring& s) {
  const tool::string bytes = tool::to_utf8(s);
  out.append(tool::slice<char>(bytes.c_str(), uint32_t(bytes.length())));
}

}  // namespace

tool::ustring& month_view_html(tool::ustring& out, view* v, element* document_element, const month_view_request& rq) {
  const month_view_options& o = rq.options;
  const tool::ustring lang = o.language.length() || !document_element ? o.language : document_element->get_lang();
  tool::date_time s(rq.year, rq.month, 1);
  // Keeps the requested month for comparison, since s moves.
  const tool::date_time m(s);
  const int fd =
      o.first_day_of_week.is_defined() ? o.first_day_of_week.val() : tool::locale_first_day_of_week(lang.chars());
  const int n = o.day_of_week_length.is_defined() ? o.day_of_week_length.val() : 3;
  // Unless all three parts are given, year 0 stands in, so cells of later years get neither
  // "today" nor "past".
  const bool has_today = o.today_year.is_defined() && o.today_month.is_defined() && o.today_day.is_defined();
  const tool::date_time today = has_today ? tool::date_time(o.today_year.val(), o.today_month.val(), o.today_day.val())
                                          : tool::date_time(0, 1, 1);
  markup_buffer buf(false);
  buf.append("<div.month-view.n");
  buf.append_int(m.month());
  buf.append(">");
  if (o.show_month) {
    buf.append("<caption><span.month>");
    append_escaped(buf, tool::format_date(m, tool::make_slice(u"MMMM"), lang.chars()).chars());
    buf.append("</span>");
    if (o.show_year) {
      buf.append(" <span.year>");
      buf.append_int(m.year());
      buf.append("</span>");
    }
    buf.append("</caption>");
  }
  buf.append("<table><thead>");
  if (o.show_week_days) {
    buf.append("<tr.weekdays>");
    for (int i = 0; i < 7; ++i) {
      buf.append("<th.weekday>");
      append_escaped(buf, tool::locale_name((i + fd) % 7, n, lang.chars()).chars());
      buf.append("</th>");
    }
    buf.append("</tr>");
  }
  buf.append("</thead><tbody>");
  // Relies on day 0 rolling into the previous month. With the 1st on weekday 3 and fd 0 it takes
  // three steps; the bound ends the loop if fd matches no weekday.
  for (int i = 0; i < 35 && s.day_of_week() != fd; ++i) s.set_day(s.day() - 1);
  for (int row = 0; row < 6; ++row) {
    buf.append("<tr>");
    for (int col = 0; col < 7; ++col) {
      tool::date_time::fields f;
      s.to_fields(f);
      buf.append("<td.day");
      if (f.day_of_week > 4) buf.append(".off");
      if (s.time() == today.time())
        buf.append(".today");
      else if (s.time() < today.time())
        buf.append(".past");
      if (f.year != m.year() || f.month != m.month()) buf.append(".other-month");
      if (o.day_class) {
        const tool::ustring cls = o.day_class(f.day, f.month, f.year);
        // "holiday" becomes ".holiday", while ".a.b" goes in as it is.
        if (cls.length() && cls[0] != u'.') buf.append(".");
        append_text(buf, cls);
      }
      char date[48];
      // Also closes the td tag, so classes must be appended before it.
      std::snprintf(date, sizeof date, " date=\"%04d-%02d-%02d\" >", f.year, f.month, f.day);
      buf.append(date);
      if (o.day_content)
        append_text(buf, o.day_content(f.day, f.month, f.year));
      else
        buf.append_int(f.day);
      buf.append("</td>");
      s.set_day(f.day + 1);
    }
    buf.append("</tr>");
    // Here s is the next row's first day. A 31-day month starting in the last column needs all six
    // rows.
    if (s.year() != m.year() || s.month() != m.month()) break;
  }
  buf.append("</tbody></table></div>");
  out = buf.text();
  return out;
}

}  // namespace html::behavior
