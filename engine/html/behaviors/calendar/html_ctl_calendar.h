// html::behavior::calendar_ctl: the "calendar" behavior, a date picker that
// holds one date and shows it on one of four pages (days, months, years,
// decades; html_calendar_views.h).
//
// Attaching discards the element's own content and writes the page of the
// "value" attribute's date (today when it is missing or does not parse)
// on the page the "mode" attribute names ("days", "months", "years",
// "century"; anything else the days). Keys step the date by cells, rows
// and pages, Enter zooms in, the mouse picks and drags across cells, the
// wheel steps rows or, over the caption, pages. The calendar enforces no
// limits: paging keeps the day number, so January 31 pages to February 31,
// which no cell shows.
//
// Events, all posted, none replacing: "input" (6) with the reason of the
// change (0 a day clicked, 1 a key, 2 the wheel, a navigation button, the
// today field or a script step); 146 asks for another page (0 finer, 1 or
// 2 coarser) and is answered by the calendar itself; "statechange" (149)
// after a page switch. The value is a date (17: a date in UTC) at the
// instant the day begins in the calendar's zone ("timezone", else local).
//
// Scripts: the passport "calendar" (stepUp(n), stepDown(n), "mode").
// UI thread only.
#pragma once

#include "engine/html/behaviors/calendar/html_calendar_views.h"
#include "engine/html/dom/html_behavior.h"

namespace html::behavior {

class calendar_ctl : public ctl, public view_parent {
 public:
  enum mode_t : int { MODE_DAYS, MODE_MONTHS, MODE_YEARS, MODE_CENTURY };

  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_DATE; }
  const dravin::om::passport* asset_get_passport() override;
  bool attach(view& v, element* e) override;
  bool is_focusable(const element* e) const override;
  bool set_value(view& v, element* e, const tool::value& val) override;
  bool get_value(view& v, element* e, tool::value& out) override;
  bool set_text(view& v, element* e, tool::slice<char16_t> text) override;
  bool is_empty(element* e, bool& empty) override {
    empty = !date.is_valid();
    return true;
  }
  void on_lang_change(view& v, element* e) override;
  bool on_behavior_event(view& v, element* e, event_behavior& evt) override;
  bool on_key(view& v, element* e, event_key& evt) override;
  bool on_mouse(view& v, element* e, event_mouse& evt) override;

  virtual bool notify_state_change(view& v, element* e, int reason);
  virtual bool repaint(view& v, element* e);
  // The size measured after the last build.
  int measured_width() const { return width; }
  int measured_height() const { return height; }

  void zoom_out(view& v, element* e, int levels) override;
  void zoom_in(view& v, element* e) override;
  bool notify_change(view& v, element* e, int reason) override;
  element* cell_of(element* root, element* e) override;

  void build(view& v, element* e);
  // Sets the mode (and the current view) from its name; false, with the
  // day view, for any other text.
  bool parse_mode(tool::slice<char16_t> text);
  const char* mode_name() const;
  bool set_mode(view& v, element* e, tool::slice<char16_t> text);
  bool set_date(view& v, element* e, const calendar_date& d);
  void switch_view(view& v, element* e);
  void read_value_attribute(element* e, calendar_date& d);
  bool step_up(view& v, element* e, int n);
  bool step_down(view& v, element* e, int n) { return step_up(v, e, n); }

  element* element_ = nullptr;
  tool::handle<time_view> views[4];
  tool::handle<time_view> current;
  int mode = MODE_DAYS;
  bool pressed = false;
  int width = 0;
  int height = 0;
  int64_t zone = 0;

 private:
  void post(view& v, element* e, uint32_t code, int reason);
};

}  // namespace html::behavior
