// The four pages of a calendar: the days of a month, the months of a year,
// the years of a decade and the decades of a century.
//
// A view writes its page as markup that replaces the calendar element's
// content (caption, table, footer), marks the cell of the calendar's date
// "current", and turns clicks, drags, key steps and page turns into a new
// date. Views keep no date of their own: they read and write the date of
// their parent (the calendar) and ask it to change pages or to tell the
// document. The page left in the element is always the last one a view
// wrote; the day view alone also remembers how many days its month has.
//
// The markup is a styling contract: cells are "td" with the classes day,
// month, year or decade (plus off, today, past, other-month, other-year,
// other-decade), each carrying its date in "value" ("%04d-%02d-%02d", the
// year signed); the caption holds div.prev.nav, the view's buttons and
// div.next.nav (mirrored right to left); the footer a div.today.
//
// Moving the day page to another month rewrites the existing cells in
// place (texts, values, classes only where they differ) instead of parsing
// a new page. Reasons: -1 notifies nobody, any other value goes to the
// parent's notify_change. UI thread only.
#pragma once

#include "engine/html/behaviors/calendar/html_calendar_date.h"
#include "engine/tool/tl_handle.h"

namespace html {
class element;
class event_mouse;
class view;
}  // namespace html

namespace html::behavior {

class time_view;

// What a view asks of its calendar.
class view_parent {
 public:
  virtual ~view_parent() = default;
  // A coarser page, `levels` (1 or 2) steps up.
  virtual void zoom_out(view& v, element* e, int levels) = 0;
  // The next finer page.
  virtual void zoom_in(view& v, element* e) = 0;
  // The user changed the date.
  virtual bool notify_change(view& v, element* e, int reason) = 0;
  // The nearest TD, TH or CAPTION at or above `e`, below `root`; or null.
  virtual element* cell_of(element* root, element* e) = 0;

  calendar_date date;
};

class time_view : public tool::resource {
 public:
  explicit time_view(view_parent* p) : parent(p) {}

  virtual void render(view& v, element* e, const calendar_date& d, markup_buffer& out) = 0;
  virtual bool on_click(view& v, element* e, element* cell, event_mouse& evt, int reason) = 0;
  // Makes the cell under a pressed button current.
  virtual bool on_track(view& v, element* e, element* cell, int reason);
  virtual void render_caption(element* e, markup_buffer& out, const calendar_date& d) = 0;
  virtual void go_last(view& v, element* e, int reason) = 0;
  virtual void go_first(view& v, element* e, int reason) = 0;
  // Moves the date by n cells.
  virtual void step(view& v, element* e, int n, int reason) = 0;
  virtual void page(view& v, element* e, int direction, int reason) = 0;
  virtual void page_far(view& v, element* e, int direction, int reason) = 0;
  virtual int columns() { return 4; }
  // Shows the page that holds the date (a rebuild unless a view does
  // better).
  virtual void update(view& v, element* e, const calendar_date& d) { rebuild(v, e, d); }
  // The date becomes the parent's and its cell (when the page has one)
  // current; a found cell is notified with the reason.
  virtual void select(view& v, element* e, const calendar_date& d, int reason);
  // The class of the view's cells.
  virtual const char* cell_class() const = 0;

  // Writes the page of the date (today when it is not valid) into the
  // element.
  void rebuild(view& v, element* e, const calendar_date& d);
  void emit_caption(element* e, const calendar_date& d, markup_buffer& out);
  void emit_footer(element* e, const calendar_date& d, markup_buffer& out);

  view_parent* parent;

 protected:
  // Selects the date a cell carries in its "value".
  bool select_cell_value(view& v, element* e, element* cell, int reason);
  // The navigation buttons: true when the target was one (the page turned).
  bool on_nav(view& v, element* e, element* target);
};

class day_view : public time_view {
 public:
  using time_view::time_view;
  void render(view& v, element* e, const calendar_date& d, markup_buffer& out) override;
  bool on_click(view& v, element* e, element* cell, event_mouse& evt, int reason) override;
  void render_caption(element* e, markup_buffer& out, const calendar_date& d) override;
  void go_last(view& v, element* e, int reason) override;
  void go_first(view& v, element* e, int reason) override;
  void step(view& v, element* e, int n, int reason) override;
  void page(view& v, element* e, int direction, int reason) override;
  void page_far(view& v, element* e, int direction, int reason) override;
  int columns() override { return 7; }
  // Rewrites the cells of the page the last rebuild left, then sends
  // "statechange" (149) at once.
  void update(view& v, element* e, const calendar_date& d) override;
  const char* cell_class() const override { return "day"; }
  // The first day of the grid: the month's 1st, moved back to the first
  // day of the week.
  static tool::date_time grid_start(element* e, const calendar_date& d);

  int days_in_month = 0;
};

class month_view : public time_view {
 public:
  using time_view::time_view;
  void render(view& v, element* e, const calendar_date& d, markup_buffer& out) override;
  bool on_click(view& v, element* e, element* cell, event_mouse& evt, int reason) override;
  void render_caption(element* e, markup_buffer& out, const calendar_date& d) override;
  void go_last(view& v, element* e, int reason) override;
  void go_first(view& v, element* e, int reason) override;
  void step(view& v, element* e, int n, int reason) override;
  void page(view& v, element* e, int direction, int reason) override;
  void page_far(view& v, element* e, int direction, int reason) override { page(v, e, direction, reason); }
  const char* cell_class() const override { return "month"; }
};

// Pages of 12 cells of N years each (N = 1 or 10): the first cell of the
// page of year y is y / (10 N) * (10 N) - N, so each page's two marginal
// cells hold years of the neighbouring decades or centuries.
template <int N> class year_switcher : public time_view {
 public:
  using time_view::time_view;
  static int first_year(const calendar_date& d) { return d.year / (10 * N) * (10 * N) - N; }
  bool on_click(view& v, element* e, element* cell, event_mouse& evt, int reason) override;
  void step(view& v, element* e, int n, int reason) override;
  void page(view& v, element* e, int direction, int reason) override;
  void page_far(view& v, element* e, int direction, int reason) override { page(v, e, direction, reason); }
  void render(view& v, element* e, const calendar_date& d, markup_buffer& out) override;
  void render_caption(element* e, markup_buffer& out, const calendar_date& d) override;
};

class year_view : public year_switcher<1> {
 public:
  using year_switcher<1>::year_switcher;
  void go_last(view& v, element* e, int reason) override;
  void go_first(view& v, element* e, int reason) override;
  const char* cell_class() const override { return "year"; }
};

class century_view : public year_switcher<10> {
 public:
  using year_switcher<10>::year_switcher;
  void go_last(view& v, element* e, int reason) override;
  void go_first(view& v, element* e, int reason) override;
  const char* cell_class() const override { return "decade"; }
};

// Whether the element's "class" attribute lists the class.
bool has_class(const element* e, const char* name);

}  // namespace html::behavior
