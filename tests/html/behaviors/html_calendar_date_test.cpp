// The calendar's date record and what the date behaviors share: the text
// reader, validity, today in far zones, the element's zone and first
// weekday, the locale-free number scanner and the escaping markup writer.
#include "engine/html/behaviors/calendar/html_calendar_date.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/tool/tl_datetime_locale.h"
#include "tests/support/date_fixture.h"

namespace {

using namespace html;
using behavior::calendar_date;
using dravin_test::DateFixture;

// The three numbers are expected after a failed parse too, because parse() leaves behind the
// fields it had read when it gave up.
struct parse_row {
  const char* text;
  bool ok;
  int year, month, day;
};

TEST(CalendarDate, ParsesDateTexts) {
  const parse_row rows[] = {
      {"2024-05-16", true, 2024, 5, 16},
      {"2024-02-29", true, 2024, 2, 29},
      {"2023-02-29", false, 2023, 2, 29},  // not a leap year
      {"2024-02-30", false, 2024, 2, 30},
      {"2024-04-31", false, 2024, 4, 31},
      {"2024-13-01", false, 2024, 13, 1},
      {"2024-05", true, 2024, 5, 0},  // year and month: true, still empty
      {"2024-00", false, 2024, 0, 0},
      {"2024-05-16T10:30", true, 2024, 5, 16},  // the scan stops after the day
      {"2024", false, 2024, 0, 0},
      {"", false, 0, 0, 0},
      {"may", false, 0, 0, 0},
      {"99999999999-01-01", false, 0, 0, 0},  // beyond the int range: no field
      {"2024-99999999999-01", false, 2024, 0, 0},
      {"30000-01-01", false, 30000, 1, 1},  // beyond the calendar's years
      {" 2024- 5- 7", true, 2024, 5, 7},    // white space before each number
      {"2024/05/16", false, 2024, 0, 0},
  };
  for (const parse_row& r : rows) {
    calendar_date d;
    // Result and fields are checked apart, since neither implies the other: "2023-02-29" returns
    // false but leaves 2023, 2 and 29, while "2024-05" returns true with a day of 0.
    EXPECT_EQ(d.parse(tool::make_slice(r.text)), r.ok) << r.text;
    EXPECT_EQ(d.year, r.year) << r.text;
    EXPECT_EQ(d.month, r.month) << r.text;
    EXPECT_EQ(d.day, r.day) << r.text;
    // is_empty() asks just whether a field is zero, so an impossible date such as 2024-02-30 is
    // not empty.
    EXPECT_EQ(d.is_empty(), r.day == 0 || r.month == 0 || r.year == 0) << r.text;
  }
}

// The count is how many numbers were read before the scan stopped. The separator doubles as the
// minus sign: in "-5-6" the first dash is a sign and the second separates, and in "1--2" the
// second dash can no longer separate. A number one past the int range ends the scan without being
// counted, so it never wraps.
TEST(CalendarDate, ScansNumbersWithoutOverflow) {
  struct row {
    const char* text;
    int count;
    int first;
  } rows[] = {
      {"12-7-1", 3, 12},
      {"-5-6", 2, -5},
      {"+7", 1, 7},
      {"2147483647", 1, 2147483647},
      {"-2147483648", 1, INT_MIN},
      {"2147483648", 0, 0},
      {"-2147483649", 0, 0},
      {"1-", 1, 1},
      {"x1", 0, 0},
      {"1--2", 2, 1},
  };
  for (const row& r : rows) {
    int out[3] = {0, 0, 0};
    EXPECT_EQ(behavior::scan_ints(tool::make_slice(r.text), '-', out, 3), r.count) << r.text;
    // With a count of 0 the first slot has no expected value.
    if (r.count) EXPECT_EQ(out[0], r.first) << r.text;
  }
}

// The date is taken from UTC plus the record's offset. Noon on May 16 at +14 hours is 02:00 on the
// 17th, and 11:00 at -12 hours is 23:00 on the 15th. The last two rows carry the shift across a
// year's end in both directions.
TEST(CalendarDate, TodayFollowsTheRecordsZone) {
  const int64_t hour = tool::date_time::ticks_per_second * 3600;
  struct row {
    int64_t now;  // UTC
    int64_t zone;
    int year, month, day;
  } rows[] = {
      {dravin_test::utc_ticks(2024, 5, 16, 12), 14 * hour, 2024, 5, 17},
      {dravin_test::utc_ticks(2024, 5, 16, 9, 59), 14 * hour, 2024, 5, 16},
      {dravin_test::utc_ticks(2024, 5, 16, 11), -12 * hour, 2024, 5, 15},
      {dravin_test::utc_ticks(2024, 5, 16, 12), -12 * hour, 2024, 5, 16},
      {dravin_test::utc_ticks(2024, 12, 31, 23), 14 * hour, 2025, 1, 1},
      {dravin_test::utc_ticks(2024, 1, 1, 1), -12 * hour, 2023, 12, 31},
  };
  for (const row& r : rows) {
    // Pins the clock, so that "today" and "now" do not depend on when the test runs.
    tool::date_time::fix_now(r.now);
    calendar_date d(r.zone);
    EXPECT_TRUE(d.parse(tool::make_slice("today")));
    // Packs the date into one number, 20240517 for May 17, so a single comparison covers all three
    // fields.
    EXPECT_EQ(d.year * 10000 + d.month * 100 + d.day, r.year * 10000 + r.month * 100 + r.day);
    calendar_date n(r.zone);
    EXPECT_TRUE(n.parse(tool::make_slice("now")));
    EXPECT_EQ(n.day, r.day);
  }
  // The pinned clock outlives the loop and would reach later tests. The checks above are EXPECTs,
  // which do not return early, so this line runs even after a failure.
  tool::date_time::release_now();
}

TEST(CalendarDate, ConvertsThroughTheZone) {
  // 5.5 hours are 19800 seconds, at 10,000,000 ticks each.
  const int64_t zone = 198000000000LL;  // +05:30
  const tool::date_time dt = calendar_date::to_date_time(2024, 5, 16, zone);
  // The day begins at 18:30 UTC the day before.
  EXPECT_EQ(dt.time(), dravin_test::utc_ticks(2024, 5, 15, 18, 30));
  calendar_date back;
  // Just the tick count is handed back, so the local day has to be recovered from the zone
  // argument. Without it the result would be May 15.
  back.from_date_time(tool::date_time(dt.time()), zone);
  EXPECT_EQ(back.to_text(), tool::string("2024-05-16"));
  EXPECT_EQ(back.zone, zone);
  calendar_date early;
  // The sign counts towards the four places of the year, which gives -001 and not -0001.
  early.year = -1;
  early.month = 3;
  early.day = 4;
  EXPECT_EQ(early.to_text(), tool::string("-001-03-04"));  // signed, never 4294967295
}

TEST(CalendarDate, EscapesAndWritesUtf8) {
  struct row {
    const char16_t* text;
    const char* bytes;
  } rows[] = {
      {u"a&<b>", "a&amp;&lt;b&gt;"},
      {u"\"'", "&quot;&apos;"},
      {u"\u00e9", "\xC3\xA9"},
      {u"\u20ac", "\xE2\x82\xAC"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},  // a pair is one character
      {u"x\xD800y", "x\xEF\xBF\xBDy"},      // a lone half is U+FFFD
      {u"\xDC00", "\xEF\xBF\xBD"},
  };
  for (const row& r : rows) {
    behavior::markup_buffer out(false);
    behavior::append_escaped(out, tool::make_slice(r.text));
    const tool::slice<uint8_t> b = out.finish();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.start), b.length), std::string(r.bytes));
    // The terminator lies one past the counted length, so it is not part of the compared bytes.
    EXPECT_EQ(b.start[b.length], 0);  // zero-terminated in memory
  }
  // With true the buffer holds three bytes before anything is appended. The rows above pass false
  // and show no such prefix.
  behavior::markup_buffer page(true);
  EXPECT_EQ(page.finish().length, 3u);
}

class ElementDates : public DateFixture {};

// A text that is present but not understood means UTC, not the local zone: "+05" lacks its minutes
// and "+05:30x" has a tail, so both give 0. The sign may be left out, as in "5:00".
TEST_F(ElementDates, ZonesOfTheTimezoneAttribute) {
  struct row {
    const char* text;
    int64_t zone;
  } rows[] = {
      {"UTC", 0},
      {"utc", 0},
      {"+05:30", 198000000000LL},
      {"-03:00", -108000000000LL},
      {"5:00", 180000000000LL},
      {"GMT", 0},
      {"+05", 0},
      {"+05:30x", 0},
  };
  for (const row& r : rows) {
    make(std::string("<div id=d timezone='") + r.text + "'></div>");
    EXPECT_EQ(behavior::time_zone_of(*v, el("d")), r.zone) << r.text;
  }
  // The local offset is used in three cases: the word local, no attribute at all, and an empty
  // attribute.
  make("<div id=d timezone=local></div><div id=n></div><div id=e timezone=''></div>");
  EXPECT_EQ(behavior::time_zone_of(*v, el("d")), tool::date_time::local_offset());
  EXPECT_EQ(behavior::time_zone_of(*v, el("n")), tool::date_time::local_offset());
  EXPECT_EQ(behavior::time_zone_of(*v, el("e")), tool::date_time::local_offset());
}

// The attribute counts 1 to 7 from Monday and the result 0 to 6, so "3" gives 2. White space
// around the digit is accepted, while a tail, a sign or a number outside the range falls back to
// the language.
TEST_F(ElementDates, FirstDayOfWeekTexts) {
  // A Sunday-first language, so that falling back shows.
  const int en_us = tool::locale_first_day_of_week(tool::make_slice(u"en-US"));
  ASSERT_EQ(en_us, 6);
  struct row {
    const char* text;
    int day;
  } rows[] = {
      {"1", 0}, {"7", 6}, {" 7 ", 6}, {"3", 2}, {"0", en_us}, {"8", en_us}, {"7a", en_us}, {"", en_us}, {"-1", en_us},
  };
  for (const row& r : rows) {
    make(std::string("<div id=d lang=en-US firstdayofweek='") + r.text + "'></div>");
    EXPECT_EQ(behavior::first_day_of_week(el("d")), r.day) << "'" << r.text << "'";
  }
  // The calendar of a date input's popup asks the input.
  // (An INPUT holds no markup children: the popup is put in by hand, as
  // the date input does.)
  make("<div lang=en-US><input id=i firstdayofweek=1><div id=d firstdayofweek=1></div></div>");
  // Both owners carry firstdayofweek=1. Through the popup the input's attribute is found and gives
  // 0, but the plain div's is passed over and the language decides.
  for (const char* owner : {"i", "d"}) {
    tool::handle<element> popup = create_element(tag_id(tag::T_POPUP));
    tool::handle<element> widget = create_element(tag_id(tag::T_WIDGET));
    popup->append_child(widget, nullptr);
    el(owner)->append_child(popup, v);
    EXPECT_EQ(behavior::first_day_of_week(widget), owner[0] == 'i' ? 0 : en_us) << owner;
  }
}

}  // namespace
