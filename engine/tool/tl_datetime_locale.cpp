// Locale-dependent date and time text over the platform's national-language
// functions.
#include "engine/tool/tl_datetime_locale.h"

#include <cstring>
#include <ctime>

#include "engine/tool/tl_locale.h"
#include "engine/tool/tl_ustring.h"
#include "platform/nls/nls.h"

namespace tool {

namespace {

// The calendar fields of the tick count as it stands; false for ticks
// before 1601, which have none.
bool ticks_to_systemtime(const date_time& dt, SYSTEMTIME& st) {
  if (dt.time() < 0) return false;
  st = to_systemtime(date_time(dt.time()));
  return true;
}

// The text in a buffer up to its first zero, never past its end.
ustring buffer_text(const char16_t* buffer, uint32_t size) {
  uint32_t n = 0;
  while (n < size && buffer[n]) ++n;
  return ustring(buffer, n);
}

// The first character of a digit item as its value, or -1.
int digit_of(const char16_t* text) { return (text[0] >= u'0' && text[0] <= u'9') ? int(text[0] - u'0') : -1; }

}  // namespace

ustring format_locale(const date_time& dt, bool long_form, int parts, slice<char16_t> locale) {
  constexpr int size = 64;
  char16_t buffer[size] = {};
  SYSTEMTIME st;
  if (!ticks_to_systemtime(dt, st)) return ustring();
  const uint32_t lcid = locale_name_to_lcid(locale);
  int n = 0;
  if (parts & DT_PART_DATE)
    n = GetDateFormatW(lcid, long_form ? DATE_LONGDATE : DATE_SHORTDATE, &st, nullptr, buffer, size);
  if (parts & DT_PART_TIME) {
    // The time goes after the date and a space, in the room that is left.
    if (n) buffer[n - 1] = u' ';
    GetTimeFormatW(lcid, long_form ? 0 : TIME_NOSECONDS, &st, nullptr, buffer + n, size - 1 - n);
  }
  return buffer_text(buffer, size);
}

ustring format_date(const date_time& dt, slice<char16_t> picture, slice<char16_t> locale) {
  constexpr int size = 64;
  char16_t buffer[size] = {};
  SYSTEMTIME st;
  if (!ticks_to_systemtime(dt, st)) return ustring();
  const ustring pic(picture);
  const int n = GetDateFormatW(locale_name_to_lcid(locale), 0, &st, pic.c_str(), buffer, size);
  return n ? ustring(buffer, uint32_t(n - 1)) : ustring();
}

ustring format_time(const date_time& dt, slice<char16_t> picture, slice<char16_t> locale) {
  constexpr int size = 63;
  char16_t buffer[size] = {};
  SYSTEMTIME st;
  if (!ticks_to_systemtime(dt, st)) return ustring();
  const ustring pic(picture);
  const int n = GetTimeFormatW(locale_name_to_lcid(locale), 0, &st, pic.c_str(), buffer, size);
  return n ? ustring(buffer, uint32_t(n - 1)) : ustring();
}

void locale_date_order(slice<char16_t> locale, int& order, char16_t& separator) {
  const uint32_t lcid = locale_name_to_lcid(locale);
  char16_t order_text[2] = {};
  if (GetLocaleInfoW(lcid, LOCALE_IDATE, order_text, 2) && digit_of(order_text) >= 0) order = digit_of(order_text);
  char16_t separator_text[4] = {};
  if (GetLocaleInfoW(lcid, LOCALE_SDATE, separator_text, 4)) separator = separator_text[0];
}

int locale_first_day_of_week(slice<char16_t> locale) {
  char16_t text[2] = {};
  if (!GetLocaleInfoW(locale_name_to_lcid(locale), LOCALE_IFIRSTDAYOFWEEK, text, 2)) return 0;
  const int d = digit_of(text);
  return d >= 0 && d <= 6 ? d : 0;
}

void locale_time_format(slice<char16_t> locale, int& clock_24, int& marker_first, ustring& am, ustring& pm) {
  const uint32_t lcid = locale_name_to_lcid(locale);
  auto number = [lcid](uint32_t item, int& out) {
    char16_t word[2] = {};
    if (GetLocaleInfoW(lcid, item | LOCALE_RETURN_NUMBER, word, 2) != 2) return;
    uint32_t v;
    std::memcpy(&v, word, sizeof v);
    out = int(v);
  };
  number(LOCALE_ITIME, clock_24);
  number(LOCALE_ITIMEMARKPOSN, marker_first);
  char16_t text[12] = {};
  if (GetLocaleInfoW(lcid, LOCALE_S1159, text, 12)) am = buffer_text(text, 12);
  char16_t text2[12] = {};
  if (GetLocaleInfoW(lcid, LOCALE_S2359, text2, 12)) pm = buffer_text(text2, 12);
}

ustring locale_name(int index, int max_length, slice<char16_t> locale) {
  // Items 49-55 are the abbreviated day names, 56-67 the month names and
  // 68-79 the abbreviated month names.
  if (index < 0 || index > 30) return ustring();
  constexpr int size = 64;
  char16_t buffer[size] = {};
  if (!GetLocaleInfoW(locale_name_to_lcid(locale), uint32_t(49 + index), buffer, size)) return ustring();
  ustring name = buffer_text(buffer, size);
  // A day's name too long for the room is the locale's shortest form
  // (Hebrew's abbreviations all begin with the word for "day", so that
  // cutting them leaves seven equal names); only a name still too long
  // is cut.
  char16_t shortest[size] = {};
  if (max_length > 0 && index < 7 && name.length() > max_length &&
      GetLocaleInfoW(locale_name_to_lcid(locale), LOCALE_SSHORTESTDAYNAME1 + uint32_t(index), shortest, size))
    name = buffer_text(shortest, size);
  if (max_length > 0 && max_length < size && name.length() > max_length)
    name = ustring(name.c_str(), uint32_t(max_length));
  return name;
}

string strftime_format(const date_time& dt, const char* format) {
  struct tm t;
  dt.to_tm(t);
  char buffer[128];
  const size_t n = std::strftime(buffer, sizeof buffer, format ? format : "", &t);
  return string(buffer, uint32_t(n));
}

ustring strftime_format(const date_time& dt, const char16_t* format) {
  const string narrow = to_utf8(make_slice(format));
  return from_utf8(strftime_format(dt, narrow.c_str()));
}

}  // namespace tool
