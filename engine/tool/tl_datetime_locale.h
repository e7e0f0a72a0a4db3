// Locale-dependent text of tool::date_time values: formatted dates and
// times, day and month names, the date order and separator, the first day
// of the week, the 12- or 24-hour clock and its designators; and C strftime
// formatting. The date, time and calendar controls and the script bindings
// call them.
//
// Each function names its locale by text (BCP-47, "en-US"); the empty name
// is the invariant locale. The value's tick count is read as it stands:
// no zone conversion happens here. Values before 1601 have no calendar
// fields for the platform and format as empty text.
//
// (tl_locale.h has the option-driven formatters with the locale first;
// these take the value first.)
#pragma once

#include <cstdint>

#include "engine/tool/tl_datetime.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace tool {

// Which parts format_locale writes.
enum : int { DT_PART_DATE = 1, DT_PART_TIME = 2 };

// The date (short or long form), the time (without or, in the long form,
// with seconds), or both joined by a space; at most 63 characters.
ustring format_locale(const date_time& dt, bool long_form, int parts, slice<char16_t> locale);
// The value formatted with a platform picture ("dddd, d MMMM yyyy",
// "HH:mm"); empty when the platform refuses it.
ustring format_date(const date_time& dt, slice<char16_t> picture, slice<char16_t> locale);
ustring format_time(const date_time& dt, slice<char16_t> picture, slice<char16_t> locale);

// The short date's order (0 month-day-year, 1 day-month-year, 2
// year-month-day) and its separator. Outputs the platform cannot answer are
// left as the caller set them.
void locale_date_order(slice<char16_t> locale, int& order, char16_t& separator);
// 0 Monday .. 6 Sunday; 0 when the platform has no answer.
int locale_first_day_of_week(slice<char16_t> locale);
// 1 for a 24-hour clock (0: 12-hour), 1 when the AM/PM designator precedes
// the time (0: follows), and the two designators. Outputs the platform cannot
// answer are left as the caller set them.
void locale_time_format(slice<char16_t> locale, int& clock_24, int& marker_first, ustring& am, ustring& pm);
// Index 0-6: abbreviated day names Monday to Sunday; 7-18: month names
// January to December; 19-30: abbreviated month names. A maximum length
// between 1 and 63 cuts the name. Other indexes give the empty text.
ustring locale_name(int index, int max_length, slice<char16_t> locale);

// C strftime over the value's calendar fields (to_tm), into 128 characters;
// empty when the result does not fit.
string strftime_format(const date_time& dt, const char* format);
ustring strftime_format(const date_time& dt, const char16_t* format);

}  // namespace tool
