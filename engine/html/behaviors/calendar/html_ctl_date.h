// The "date" and "time" inputs: composite fields whose CAPTION child
// carries a masked edit (html_ctl_masked_edit.h) laid out by the locale of
// the element's language, followed by buttons (the date: one that opens a
// popup calendar; the time: "plus" and "minus").
//
// Each control hands its caption a group list through the caption's named
// method "mask", exchanges values with it as arrays (one item per group),
// and answers the caption's step requests (20) itself, so that dates step
// with calendar arithmetic (January 31, month up: 3, the day kept; years
// held to 0..9999) and times with clock arithmetic (23:59:59 up gives
// 00:00:00; 11 AM up 12 PM). The controls follow the caption's "input" and
// report their own: the date posts "input" (6), the time "input" (4).
//
// Values: the date a date value with units 16 at the instant its day
// begins in the element's zone ("timezone", else local), undefined while
// empty; the time a date value on today's date in that zone with units 22
// (18 with "no-seconds"). The date element carries "invalid" while its
// fields form no real day.
//
// The date's popup is created once as the element's last child: a POPUP
// holding a WIDGET with the "calendar" behavior; Enter, Ctrl+Down, the
// button and the script method "showPopup" open it, Enter and Tab close it
// and keep the chosen day, Escape restores the day shown at opening, a day
// clicked in it closes it with one "input". UI thread only.
#pragma once

#include "engine/html/behaviors/calendar/html_calendar_date.h"
#include "engine/html/dom/html_behavior.h"

namespace html::behavior {

// The locale data the fields are laid out by.
struct field_locale {
  int date_order = 1;  // 0 month-day-year, 1 day-month-year, 2 year-month-day
  char16_t separator = u'/';
  bool clock_24 = true;
  int marker_position = 0;  // 1 the designator before the time, 0 after
  tool::ustring am = tool::ustring(u"AM");
  tool::ustring pm = tool::ustring(u"PM");
  static field_locale of(element* e);
};

// A time of day; -1 in a part while unset. The hour is on the 24-hour
// clock.
struct time_of_day {
  explicit time_of_day(int64_t zone_offset = 0) : zone(zone_offset) {}
  bool is_valid() const {
    return hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
  }
  bool is_empty() const { return !is_valid(); }
  void set_now();
  void from_date_time(const tool::date_time& dt, int64_t zone_offset);
  // "now" (true) or "%d:%d[:%d]" (true, no range check); an empty or
  // unreadable text gives now and false.
  bool parse(tool::slice<char> text);
  bool parse(tool::slice<char16_t> text);

  int hour = -1;
  int minute = -1;
  int second = -1;
  int64_t zone = 0;
};

class date_ctl : public ctl {
 public:
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_DATE; }
  bool attach(view& v, element* e) override;
  bool is_focusable(const element* e) const override { return true; }
  bool get_value(view& v, element* e, tool::value& out) override;
  bool set_value(view& v, element* e, const tool::value& val) override;
  bool is_empty(element* e, bool& empty) override {
    empty = date.is_empty();
    return true;
  }
  bool call_method(view& v, element* e, const char* name, const tool::value* argv, int argc,
                   tool::value& result) override;
  void on_lang_change(view& v, element* e) override;
  bool on_behavior_event(view& v, element* e, event_behavior& evt) override;
  bool on_command(view& v, element* e, event_command& evt) override;
  bool on_focus(view& v, element* e, event_focus& evt) override;
  bool on_key(view& v, element* e, event_key& evt) override;
  bool on_mouse(view& v, element* e, event_mouse& evt) override;

  virtual bool request_popup(view& v, element* e, int, int) {
    show_popup(v, e);
    return true;
  }
  virtual void show_popup(view& v, element* e);
  virtual bool hide_popup(view& v, element* e);

  tool::value make_mask(view& v, element* e);
  void build_content(view& v, element* e);
  element* caption(element* e) const;
  element* button(element* e) const;
  bool read_caption(view& v, element* e, calendar_date& out);
  void write_caption(view& v, element* e, const calendar_date& d);
  void focus_caption(view& v, element* e, bool got, uint32_t cause);
  void set_date(view& v, element* e, const calendar_date& d) { write_caption(v, e, d); }
  bool date_from_attribute(element* e, calendar_date& d);
  element* get_popup(view& v, element* e, bool create);
  element* calendar_element(view& v, element* e);
  void take_calendar_date(view& v, element* calendar);
  void set_date_text(view& v, element* e, tool::slice<char16_t> text);
  // The value a record gives (units 16), undefined for an empty one.
  tool::value value_of(const calendar_date& d) const;

  calendar_date date;
  calendar_date date_at_popup;
  int64_t zone = 0;
  int date_order = 1;
  element* element_ = nullptr;

 private:
  bool step_date(view& v, element* e, event_behavior& evt);
};

class time_ctl : public ctl {
 public:
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_TIME; }
  bool attach(view& v, element* e) override;
  bool is_focusable(const element* e) const override { return true; }
  bool get_value(view& v, element* e, tool::value& out) override;
  bool set_value(view& v, element* e, const tool::value& val) override;
  bool is_empty(element* e, bool& empty) override {
    empty = time.is_empty();
    return true;
  }
  bool call_method(view& v, element* e, const char* name, const tool::value* argv, int argc,
                   tool::value& result) override;
  void on_lang_change(view& v, element* e) override;
  bool on_behavior_event(view& v, element* e, event_behavior& evt) override;
  bool on_command(view& v, element* e, event_command& evt) override;
  bool on_focus(view& v, element* e, event_focus& evt) override;
  bool on_key(view& v, element* e, event_key& evt) override;
  bool on_mouse(view& v, element* e, event_mouse& evt) override;
  virtual bool request_popup(view& v, element* e, int, int) { return false; }

  tool::value make_mask(view& v, element* e);
  void build_content(view& v, element* e);
  element* caption(element* e) const;
  element* plus_button(element* e) const;
  element* minus_button(element* e) const;
  bool read_caption(view& v, element* e, time_of_day& out);
  void write_caption(view& v, element* e, const time_of_day& t);
  void focus_caption(view& v, element* e, bool got, uint32_t cause);
  static bool no_seconds(element* e);
  static tool::value to_array(element* e, const time_of_day& t);
  // The record an array gives (unset on failure) and the group indices of
  // hour, minute and second.
  static time_of_day from_array(element* e, const tool::value& a, int* hour_at = nullptr, int* minute_at = nullptr,
                                int* second_at = nullptr);
  void set_time(view& v, element* e, const time_of_day& t);
  void time_from_attribute(element* e, time_of_day& t);
  void on_caption_change(view& v, element* e, int reason);
  void select_default_group(view& v, element* e);

  time_of_day time;
  int64_t zone = 0;
  element* element_ = nullptr;

 private:
  bool step_time(view& v, element* e, event_behavior& evt);
};

}  // namespace html::behavior
