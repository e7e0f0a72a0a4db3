// The date record of the calendar, date and time controls, and what they
// share: its text reader, today's date, the conversions to and from
// tool::date_time in a zone, the zone and first weekday an element asks
// for, and the byte buffer the calendar writes its markup into.
//
// A record holds wall-clock year, month and day in its zone (local time
// minus UTC, in 100-ns ticks); 0 in any of the three means "not set". The
// record never normalises itself: a calendar that pages from January 31
// holds February 31 until a cell is chosen, and is_valid tells such a
// record from a real day.
//
// Numbers in texts are read without the process locale and without
// overflow: a digit run outside the 32-bit range ends the reading there
// (scan_ints). UI thread only; nothing here keeps state between calls
// except the clock of tool::date_time::now.
#pragma once

#include <cstdint>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_datetime.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace html {
class element;
class view;
}  // namespace html

namespace html::behavior {

// Reads "%d<sep>%d<sep>..." like a C scanf of that format, but locale-free
// and safe: white space before each number is skipped, a number is an
// optional sign and decimal digits, and each separator must follow exactly.
// Stops at the first thing that does not fit or at a number outside the
// int range; answers how many numbers it stored (at most `count`), the
// numbers it read staying in `out`.
int scan_ints(tool::slice<char> text, char separator, int* out, int count);

class calendar_date {
 public:
  explicit calendar_date(int64_t zone_offset = 0) : zone(zone_offset) {}

  // Year, month or day not set.
  bool is_empty() const { return year == 0 || month == 0 || day == 0; }
  // Set, and a day of the calendar (2024-02-30 is not).
  bool is_valid() const;
  // Today as the record's zone sees it.
  void set_today();
  // "today" and "now" give today; otherwise "%d-%d-%d": true for year and
  // month (month 1-12, the day left 0) or for a valid date; whatever the
  // scan stored stays, also when false is answered.
  bool parse(tool::slice<char> text);
  bool parse(tool::slice<char16_t> text);
  // The day the value shows in the zone (the zone is kept).
  void from_date_time(const tool::date_time& dt, int64_t zone_offset);
  // The UTC instant at which the day begins in the zone (offset -zone).
  static tool::date_time to_date_time(int year, int month, int day, int64_t zone_offset);
  tool::date_time to_date_time() const { return to_date_time(year, month, day, zone); }
  // The full name of the record's month in the language.
  tool::ustring month_name(tool::slice<char16_t> lang) const;
  // "%04u-%02u-%02u" with the year written signed ("-001" for year -1).
  tool::string to_text() const;

  int32_t year = 0;
  int32_t month = 0;
  int32_t day = 0;
  int64_t zone = 0;
};

// The zone of the element's own "timezone" attribute ("local", "utc",
// "[+|-]h:mm"; any other text 0), else the local zone.
int64_t time_zone_of(view& v, element* e);
// The first day of the week, 0 Monday .. 6 Sunday: "firstdayofweek" of the
// element (the date input's, for the calendar in its popup) read as 1-7,
// else its language's first day.
int first_day_of_week(element* e);
// low < high and low <= value <= high.
inline bool in_range(int64_t value, int64_t low, int64_t high) { return low < high && low <= value && value <= high; }

// UTF-8 markup under construction. finish() answers the bytes, which are
// followed by a zero byte in memory that the length does not count.
class markup_buffer {
 public:
  // With a byte-order mark first (the calendar's pages), or empty.
  explicit markup_buffer(bool bom);
  void append(char c) { bytes.push(uint8_t(c)); }
  void append(const char* text);
  void append(tool::slice<char> text);
  void append_int(int64_t n);
  tool::slice<uint8_t> finish();
  // The bytes as engine text (the byte-order mark dropped).
  tool::ustring text();
  void clear(bool bom);

  tool::array<uint8_t> bytes;
};

// Appends the text as UTF-8 with the five markup characters escaped; a
// surrogate pair is one four-byte character, a lone half U+FFFD.
void append_escaped(markup_buffer& out, tool::slice<char16_t> text);

// Registers "calendar", "date" and "time", in that order.
void init_date_behaviors();

}  // namespace html::behavior
