// The date and time inputs in the headless view: their fields laid out by
// the locale (checked against ICU's patterns, stored in
// data/date_oracles.txt), values and units, calendar and clock steps, the
// buttons, a language change, and the date input's popup calendar.
#include "engine/html/behaviors/calendar/html_ctl_date.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/html/behaviors/calendar/html_ctl_calendar.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_element_edits.h"
#include "tests/support/date_fixture.h"

namespace {

using namespace html;
using behavior::date_ctl;
using behavior::masked_edit_ctl;
using behavior::time_ctl;
using dravin_test::DateFixture;
using dravin_test::printed;
using dravin_test::utf8_of;

struct locale_row {
  std::string tag;
  int order = 1;
  char16_t separator = u'/';
  bool clock_24 = true;
  bool marker_first = false;
  int first_day = 0;
  std::string am, pm;
};

std::string unhex(const std::string& h) {
  std::string s;
  for (size_t i = 0; i + 1 < h.size(); i += 2) s += char(std::stoi(h.substr(i, 2), nullptr, 16));
  return s;
}

std::vector<locale_row> icu_locales() {
  const char* src = std::getenv("DRAVIN_SOURCE_DIR");
  std::ifstream in(std::string(src ? src : ".") + "/tests/html/data/date_oracles.txt");
  std::vector<locale_row> out;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("locale ", 0) != 0) continue;
    std::istringstream f(line);
    std::string word, sep, am, pm;
    locale_row r;
    int c24, mf;
    f >> word >> r.tag >> r.order >> sep >> c24 >> mf >> r.first_day >> am >> pm;
    r.separator = char16_t(std::stoi(sep, nullptr, 16));
    r.clock_24 = c24 != 0;
    r.marker_first = mf != 0;
    r.am = unhex(am);
    r.pm = unhex(pm);
    out.push_back(r);
  }
  return out;
}

class DateInputs : public DateFixture {
 public:
  void make_inputs(const std::string& lang, const std::string& date_attrs = "", const std::string& time_attrs = "") {
    make("<div id=outer lang=" + lang + "><widget type=date id=d " + date_attrs + "></widget><widget type=time id=t " +
         time_attrs + "></widget><button id=after>a</button></div>");
    d = el("d");
    t = el("t");
    dc = ctl_of<date_ctl>("d");
    tc = ctl_of<time_ctl>("t");
    ASSERT_TRUE(dc);
    ASSERT_TRUE(tc);
    events();
  }
  element* caption(element* e) { return e->child_element(0); }
  masked_edit_ctl* masked(element* e) {
    for (ctl* b = caption(e)->behaviors.ptr(); b; b = b->next.ptr())
      if (auto* m = dynamic_cast<masked_edit_ctl*>(b)) return m;
    return nullptr;
  }
  // The groups' classes and the literals between them.
  std::string layout(element* e) {
    std::string s;
    for (int i = 0; i < caption(e)->children.size(); ++i) {
      node* n = caption(e)->children[i];
      if (n->is_element())
        s += "[" + utf8_of(static_cast<element*>(n)->attributes.get(symbol_v(ATTR_CLASS))) + "]";
      else
        s += utf8_of(n->get_text());
    }
    return s;
  }
  std::string shown(element* e) { return text_of(caption(e)); }
  std::string value_of(element* e) {
    tool::value out;
    v->get_element_value(e, out, 0);
    if (out.type() == tool::value::t_date) {
      tool::date_time dt = out.get_date();
      char buf[64];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d u%u", dt.year(), dt.month(), dt.day(), dt.hours(),
                    dt.minutes(), dt.seconds(), out.units());
      return buf;
    }
    return printed(out);
  }
  // Steps the caption's group by a key, as a user would.
  bool step(element* e, int group, const char* key) {
    masked(e)->select_group(*v, caption(e), group);
    html::event_key k(caption(e), 0, uint32_t(html::key_code_by_name(tool::make_slice(key))), 0);
    return masked(e)->on_key(*v, caption(e), k);
  }
  element* popup() { return find_first(v, d, tool::make_slice(u"popup"), false, false); }
  // The view shows and closes popups by their state here.
  void show_recorded_popups() {
    for (auto& s : v->shown_popups) s.popup->state.set_popup(true);
  }

  element* d = nullptr;
  element* t = nullptr;
  date_ctl* dc = nullptr;
  time_ctl* tc = nullptr;
};

TEST_F(DateInputs, FieldsFollowTheLocalesOfIcu) {
  const std::vector<locale_row> rows = icu_locales();
  ASSERT_EQ(rows.size(), 6u);
  for (const locale_row& r : rows) {
    make_inputs(r.tag);
    const std::string sep = utf8_of(tool::ustring(tool::slice<char16_t>(&r.separator, 1)));
    const char* by_order[] = {"[month]S[day]S[year]", "[day]S[month]S[year]", "[year]S[month]S[day]"};
    std::string expected = by_order[r.order];
    for (size_t at; (at = expected.find('S')) != std::string::npos;) expected.replace(at, 1, sep);
    EXPECT_EQ(layout(d), expected) << r.tag;
    std::string times = r.clock_24
                            ? "[hour]:[minute]:[second]"
                            : (r.marker_first ? "[ampm] [hour]:[minute]:[second]" : "[hour]:[minute]:[second] [ampm]");
    EXPECT_EQ(layout(t), times) << r.tag;
    EXPECT_EQ(behavior::first_day_of_week(d), r.first_day) << r.tag;
    // 13:05:09 shows the locale's clock and designator texts.
    tc->set_value(*v, t, tool::value(u"13:05:09"));
    const std::string pm_time = r.clock_24 ? "13:05:09" : (r.marker_first ? r.pm + "  1:05:09" : " 1:05:09 " + r.pm);
    EXPECT_EQ(shown(t), pm_time) << r.tag;
    if (!r.clock_24) {
      tc->set_value(*v, t, tool::value(u"00:30:00"));
      EXPECT_NE(shown(t).find(r.am), std::string::npos) << r.tag << " " << shown(t);
      EXPECT_NE(shown(t).find("12:30"), std::string::npos) << r.tag << " " << shown(t);
    }
    dc->set_value(*v, d, tool::value(u"2024-05-16"));
    const char* dates[] = {"05S16S2024", "16S05S2024", "2024S05S16"};
    std::string date_text = dates[r.order];
    for (size_t at; (at = date_text.find('S')) != std::string::npos;) date_text.replace(at, 1, sep);
    EXPECT_EQ(shown(d), date_text) << r.tag;
  }
}

TEST_F(DateInputs, NoSecondsDropsTheSecondGroup) {
  make_inputs("en-GB", "", "no-seconds value='14:5'");
  EXPECT_EQ(layout(t), "[hour]:[minute]");
  EXPECT_EQ(shown(t), "14:05");
  EXPECT_EQ(value_of(t), "2024-05-16 14:05:00 u18");
  make_inputs("en-GB", "", "value='14:5' timezone=UTC");
  EXPECT_EQ(shown(t), "14:05:00");
  EXPECT_EQ(value_of(t), "2024-05-16 14:05:00 u22");
}

TEST_F(DateInputs, ValuesAndEmptiness) {
  make_inputs("en-GB");
  EXPECT_EQ(value_of(d), "undefined");
  EXPECT_TRUE(d->has_state(STATE_INVALID));
  EXPECT_EQ(value_of(t), "undefined");
  make_inputs("en-GB", "value=2024-02-30");
  EXPECT_EQ(shown(d), "  /  /    ");  // no such day: empty and invalid
  EXPECT_TRUE(d->has_state(STATE_INVALID));
  make_inputs("en-GB", "value=2024-02-29 timezone=UTC");
  EXPECT_FALSE(d->has_state(STATE_INVALID));
  EXPECT_EQ(value_of(d), "2024-02-29 00:00:00 u16");
  tool::value r;
  const tool::value arg(1);
  EXPECT_TRUE(dc->call_method(*v, d, "today", nullptr, 0, r));
  EXPECT_EQ(shown(d), "16/05/2024");
  EXPECT_FALSE(dc->call_method(*v, d, "today", &arg, 1, r));  // with an argument: not the control's
  EXPECT_TRUE(tc->set_value(*v, t, tool::value(u"garbage")));
  EXPECT_EQ(shown(t), "12:00:00");  // the current UTC time of day
  EXPECT_TRUE(tc->set_value(*v, t, tool::value(5)));
  EXPECT_EQ(value_of(t), "undefined");
  EXPECT_TRUE(dc->set_value(*v, d, tool::value(5)));
  EXPECT_EQ(value_of(d), "undefined");
}

// Texts and dates that name no day of the calendar leave the input empty
// and invalid, with a diagnostic naming the text; values at the ends of the
// tick range pass through any zone without wrapping.
TEST_F(DateInputs, ValuesBeyondTheCalendarAreRefused) {
  make_inputs("en-GB", "timezone=+14:00", "timezone=-12:00");
  const struct {
    const char* text;
    const char* diagnostic;
  } rows[] = {
      {"99999999-01-01", "input date: \"99999999-01-01\" is no day of years -29000 to 29000, months 1 to 12"},
      {"2020-13-01", "input date: \"2020-13-01\" is no day of years -29000 to 29000, months 1 to 12"},
      {"2020-00-10", "input date: \"2020-00-10\""},
      {"2024-02-30", "input date: \"2024-02-30\""},
      {"-29001-01-01", "input date: \"-29001-01-01\""},
  };
  for (const auto& r : rows) {
    ASSERT_TRUE(dc->set_value(*v, d, tool::value(u"2024-05-16")));
    dravin_test::diagnostics diag;
    EXPECT_TRUE(dc->set_value(*v, d, tool::value(tool::ustring(tool::string(r.text)))));
    EXPECT_EQ(value_of(d), "undefined") << r.text;
    EXPECT_TRUE(d->has_state(STATE_INVALID)) << r.text;
    EXPECT_EQ(shown(d), "  /  /    ") << r.text;
    EXPECT_NE(diag.text().find(r.diagnostic), std::string::npos) << diag.text();
  }
  for (const int64_t ticks : {INT64_MAX, INT64_MIN}) {
    EXPECT_TRUE(dc->set_value(*v, d, tool::value::make_date(ticks, tool::date_time::DT_UTC)));
    EXPECT_EQ(value_of(d), "undefined") << ticks;  // years past 29000 are no calendar's
    EXPECT_TRUE(tc->set_value(*v, t, tool::value::make_date(ticks, tool::date_time::DT_UTC)));
  }
  EXPECT_TRUE(dc->set_value(*v, d, tool::value(u"29000-12-31")));
  EXPECT_EQ(shown(d), "31/12/29000");
}

TEST_F(DateInputs, DateSteps) {
  struct row {
    const char* value;
    int group;  // en-GB: day 0, month 1, year 2
    const char* key;
    const char* shown;
  } rows[] = {
      {"2024-01-31", 1, "ArrowUp", "31/03/2024"},  // February 31 carries into March
      {"2024-12-10", 1, "ArrowUp", "10/01/2024"},  // the year is left alone
      {"2024-01-10", 1, "ArrowDown", "10/12/2024"}, {"2024-05-31", 0, "ArrowUp", "01/05/2024"},
      {"2024-03-01", 0, "ArrowDown", "29/03/2024"},  // the last day of February, in the day group only
      {"9999-05-16", 2, "ArrowUp", "16/05/9999"},   {"0001-05-16", 2, "ArrowDown", "16/05/0000"},
      {"2024-05-16", 2, "Home", "16/05/0000"},      {"2024-05-16", 2, "End", "16/05/9999"},
      {"2024-05-16", 0, "End", "31/05/2024"},       {"2024-05-16", 1, "Home", "16/01/2024"},
  };
  for (const row& r : rows) {
    make_inputs("en-GB", std::string("value=") + r.value);
    EXPECT_TRUE(step(d, r.group, r.key)) << r.value << " " << r.key;
    EXPECT_EQ(shown(d), r.shown) << r.value << " " << r.key;
  }
  make_inputs("en-GB");
  tool::value parts = tool::value::make_array(0);
  parts.push(tool::value());
  parts.push(tool::value(2));
  parts.push(tool::value(2024));
  v->set_element_value(caption(d), parts, 0);
  EXPECT_TRUE(step(d, 0, "ArrowUp"));
  EXPECT_EQ(shown(d), "29/02/2024");  // an empty day up: the month's days
  v->set_element_value(caption(d), parts, 0);
  EXPECT_TRUE(step(d, 0, "ArrowDown"));
  EXPECT_EQ(shown(d), "01/02/2024");
  events();
  EXPECT_TRUE(step(d, 2, "ArrowUp"));
  EXPECT_NE(events().find("post 6 d d 1"), std::string::npos);
}

TEST_F(DateInputs, TimeSteps) {
  struct row {
    const char* lang;
    const char* value;
    int group;
    const char* key;
    const char* shown;
  } rows[] = {
      {"en-GB", "23:59:59", 2, "ArrowUp", " 0:00:00"},  // hours have no leading zero
      {"en-GB", "23:59:59", 1, "ArrowUp", " 0:00:59"},    {"en-GB", "23:10:00", 0, "ArrowUp", " 0:10:00"},
      {"en-GB", "00:00:00", 2, "ArrowDown", "23:59:59"},  {"en-GB", "10:20:30", 0, "End", "23:20:30"},
      {"en-GB", "10:20:30", 1, "Home", "10:00:30"},       {"en-US", "11:15:00", 0, "ArrowUp", "12:15:00 PM"},
      {"en-US", "23:15:00", 0, "ArrowUp", "12:15:00 AM"}, {"en-US", "00:30:00", 1, "ArrowUp", "12:31:00 AM"},
  };
  for (const row& r : rows) {
    make_inputs(r.lang, "", std::string("value=") + r.value);
    EXPECT_TRUE(step(t, r.group, r.key)) << r.value << " " << r.key;
    EXPECT_EQ(shown(t), r.shown) << r.lang << " " << r.value << " " << r.key;
  }
  // The AM/PM group steps by its own rules.
  make_inputs("en-US", "", "value=09:00:00");
  EXPECT_TRUE(step(t, 3, "ArrowUp"));
  EXPECT_EQ(shown(t), " 9:00:00 PM");
  // The minus button on 00:00 in the hour group.
  make_inputs("en-GB", "", "value=00:00:00");
  masked(t)->select_group(*v, caption(t), 0);
  event_behavior press(t->child_element(2), t->child_element(2), 1, 0);
  EXPECT_TRUE(tc->on_behavior_event(*v, t, press));
  EXPECT_EQ(shown(t), "23:00:00");
  event_behavior plus(t->child_element(1), t->child_element(1), 1, 0);
  EXPECT_TRUE(tc->on_behavior_event(*v, t, plus));
  EXPECT_EQ(shown(t), " 0:00:00");
}

TEST_F(DateInputs, DefaultGroupAndNow) {
  make_inputs("en-GB", "", "value=10:20:30 default-group=min timezone=+02:00");
  event_focus in(t, nullptr, 1, FOCUS_BY_KEY_FORWARD, false);
  EXPECT_TRUE(tc->on_focus(*v, t, in));
  EXPECT_TRUE(caption(t)->has_state(STATE_CURRENT));
  tool::value r;
  EXPECT_TRUE(tc->call_method(*v, t, "now", nullptr, 0, r));
  EXPECT_EQ(shown(t), "14:00:00");  // 12:00 UTC in the element's zone
  make_inputs("en-GB", "", "value=10:20:30 default-group=nothing");
  EXPECT_TRUE(tc->on_focus(*v, t, in));
  EXPECT_EQ(masked(t)->current, 0);  // keyboard focus-in: the first group
}

// Each input is one Tab stop: the caption and buttons it made take none.
TEST_F(DateInputs, EachInputIsOneTabStop) {
  make_inputs("en-GB");
  std::vector<std::string> seen;
  for (element* from = nullptr; seen.size() < 4;) {
    bool wrapped = false;
    from = v->find_focus_target(0, from, wrapped);
    seen.push_back(from ? utf8_of(from->get_id_attr()) : "-");
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"d", "t", "after", "d"}));
}

TEST_F(DateInputs, ExistingPartsAreKept) {
  make(
      "<div lang=en-GB><widget type=time id=t><caption id=c></caption><button/><button/></widget>"
      "<widget type=date id=d><caption id=dc></caption><button id=b /></widget></div>");
  EXPECT_EQ(el("t")->child_element(0), el("c"));
  EXPECT_EQ(text_of(el("c")), "");  // no group list for the time's own parts
  EXPECT_EQ(el("d")->child_element(0), el("dc"));
  EXPECT_EQ(text_of(el("dc")), "  /  /    ");  // the date's get a fresh one
}

TEST_F(DateInputs, ALanguageChangeRebuildsAndKeeps) {
  make_inputs("en-GB", "value=2024-05-16", "value=13:05:00");
  set_attr(el("outer"), symbol_v(ATTR_LANG), tool::ustring(u"en-US"), v);
  EXPECT_EQ(shown(d), "05/16/2024");
  EXPECT_EQ(shown(t), " 1:05:00 PM");
}

TEST_F(DateInputs, ThePopupCalendar) {
  make_inputs("en-GB", "value=2024-05-16 timezone=UTC");
  // Enter opens it; the calendar gets the field's date.
  EXPECT_TRUE(key_on(d, dc, "Enter"));
  ASSERT_TRUE(popup());
  ASSERT_EQ(v->shown_popups.size(), 1u);
  EXPECT_EQ(v->shown_popups[0].anchor, d);
  EXPECT_EQ(v->shown_popups[0].rq.placement, 18u);
  show_recorded_popups();
  element* cal = popup()->first_element_child();
  ASSERT_TRUE(cal);
  EXPECT_EQ(utf8_of(cal->attributes.get(symbol_v(ATTR_VALUE))), "2024-05-16");
  EXPECT_EQ(v->focus, cal);
  EXPECT_FALSE(caption(d)->has_state(STATE_CURRENT));
  behavior::calendar_ctl* cc = nullptr;
  for (ctl* b = cal->behaviors.ptr(); b; b = b->next.ptr())
    if (auto* c = dynamic_cast<behavior::calendar_ctl*>(b)) cc = c;
  ASSERT_TRUE(cc);
  // Keys go to the calendar; a key change updates the field and keeps the
  // popup open.
  EXPECT_TRUE(key_on(d, dc, "PageDown"));
  events();
  event_behavior change(cal, cal, 23 | SINKING, 1);
  EXPECT_TRUE(dc->on_behavior_event(*v, d, change));
  EXPECT_EQ(shown(d), "16/06/2024");
  EXPECT_TRUE(change.is_default_prevented());  // the calendar's own "input" is dropped
  EXPECT_EQ(events(), "post 6 d d 0");
  // Escape closes it and restores the date shown at opening.
  EXPECT_TRUE(key_on(d, dc, "Escape"));
  EXPECT_EQ(v->popup_updates.size(), 1u);
  EXPECT_EQ(shown(d), "16/05/2024");
  popup()->state.set_popup(false);
  // Ctrl+Down opens it again, without a second popup.
  EXPECT_TRUE(key_on(d, dc, "ArrowDown", KEY_STATE_CONTROL));
  EXPECT_EQ(d->element_count(), 3);
  show_recorded_popups();
  // A day clicked: the field takes it, the popup is asked to close, one
  // "input" of the field.
  element* day = find_first(v, cal, tool::make_slice(u"td[value='2024-05-20']"), false, false);
  ASSERT_TRUE(day);
  day->set_state(v, STATE_CURRENT);
  find_first(v, cal, tool::make_slice(u"td[value='2024-05-16']"), false, false)->clear_state(v, STATE_CURRENT);
  events();
  event_behavior click(cal, cal, 23 | SINKING, 0);
  EXPECT_TRUE(dc->on_behavior_event(*v, d, click));
  EXPECT_EQ(shown(d), "20/05/2024");
  // (The caption, focused again, selects its first group: 149.)
  EXPECT_EQ(events(), "post 158 ? ? 0, post 149 ? ? 0, post 6 d d 0");
  EXPECT_EQ(v->focus, d);
  // Tab closes it and is left to focus navigation.
  EXPECT_FALSE(key_on(d, dc, "Tab"));
  EXPECT_EQ(v->popup_updates.size(), 2u);
  popup()->state.set_popup(false);
  // The button opens it.
  EXPECT_TRUE(mouse_on(d, dc, 4, d->child_element(1)));
  EXPECT_EQ(v->shown_popups.size(), 3u);
}

TEST_F(DateInputs, AReadOnlyFieldKeepsItsDate) {
  make_inputs("en-GB", "value=2024-05-16 readonly");
  tool::value ignored;
  EXPECT_TRUE(dc->call_method(*v, d, "showPopup", nullptr, 0, ignored));
  show_recorded_popups();
  element* cal = popup()->first_element_child();
  events();
  event_behavior click(cal, cal, 23 | SINKING, 0);
  EXPECT_TRUE(dc->on_behavior_event(*v, d, click));
  EXPECT_EQ(shown(d), "16/05/2024");
  EXPECT_EQ(events(), "post 158 ? ? 0, post 149 ? ? 0, post 6 d d 0");  // closed all the same
}

TEST_F(DateInputs, AnEmptyFieldOpensACalendarOfItsOwn) {
  make_inputs("en-GB");
  dc->show_popup(*v, d);
  element* cal = popup()->first_element_child();
  EXPECT_FALSE(cal->attributes.exists(symbol_v(ATTR_VALUE)));
  EXPECT_EQ(utf8_of(cal->attributes.get(symbol_v(ATTR_TYPE))), "calendar");
}

}  // namespace
