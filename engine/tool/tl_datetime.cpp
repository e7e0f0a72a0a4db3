// tool::date_time: calendar arithmetic, zones, the current time and the
// ISO 8601 text forms.
#include "engine/tool/tl_datetime.h"
#include <atomic>

#include <time.h>
#include <charconv>
#include <cstring>
#include <limits>

#include "engine/tool/tl_printf.h"
#include "engine/tool/tl_ustring.h"

namespace tool {

namespace {

// Division and remainder rounding toward negative infinity.
inline int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
inline int64_t floor_mod(int64_t a, int64_t b) { return a - floor_div(a, b) * b; }

// Days of a common year before each month; index 0 and 1 hold 0, index 13
// the whole year.
const int32_t month_start[14] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

// Days in 400, 100 (the first century of a cycle has one more), 4 and 1
// years.
constexpr int64_t days_400 = 146097;
constexpr int64_t days_100 = 36524;
constexpr int64_t days_4 = 1461;
constexpr int64_t days_1 = 365;

}  // namespace

// --- construction -----------------------------------------------------------------

date_time::date_time(int year, int month, int day, int hours, int minutes, int seconds, int millis, int micros,
                     int nanos)
    : _ticks(0), _zone_offset(0) {
  set_fields(year, month, day, hours, minutes, seconds, millis, micros, nanos);
}

date_time date_time::from_millis(int64_t ms) {
  int64_t t;
  // Beyond the tick range the count saturates rather than wrapping.
  if (__builtin_mul_overflow(ms, int64_t(10000), &t))
    t = ms < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  return date_time(t);
}

void date_time::unix_millis_range(int64_t& first, int64_t& last) {
  // Whole milliseconds of the tick range: the first one up, the last down.
  first = std::numeric_limits<int64_t>::min() / 10000 - unix_epoch_ms;
  last = std::numeric_limits<int64_t>::max() / 10000 - unix_epoch_ms;
}

bool date_time::from_unix_millis(double ms, date_time& out) {
  int64_t first, last;
  unix_millis_range(first, last);
  // Compared as doubles before any conversion: NaN fails both tests, and
  // both ends are below 2^53, so they compare exactly.
  if (!(ms >= double(first) - 1.0 && ms <= double(last) + 1.0)) return false;
  const int64_t whole = int64_t(ms);  // toward zero, within (first - 1, last + 1)
  if (whole < first || whole > last) return false;
  out._ticks = (whole + unix_epoch_ms) * 10000;
  out._zone_offset = 0;
  return true;
}

date_time date_time::from_tm(const struct tm& t) {
  date_time dt;
  fields f;
  f.year = t.tm_year + 1900;
  f.month = t.tm_mon + 1;
  f.day = t.tm_mday;
  f.hours = t.tm_hour;
  f.minutes = t.tm_min;
  f.seconds = t.tm_sec;
  dt.from_fields(f);
  return dt;
}

// --- splitting ------------------------------------------------------------------------
// The day count is taken with floor division, so instants before 1601 split
// into the proleptic Gregorian calendar with the second of the day in
// 0..86399; the day count of a time of day without a date splits to
// 0000-01-01.
void date_time::to_fields(fields& f) const {
  const int64_t t = _ticks;
  const int64_t s = floor_div(t, ticks_per_second);
  // The remainder taken directly: s * ticks_per_second leaves the 64-bit
  // range for the earliest ticks.
  const int64_t rem = t % ticks_per_second;
  const int64_t frac = rem < 0 ? rem + ticks_per_second : rem;
  const int64_t d = floor_div(s, 86400);
  const int64_t sec = s - d * 86400;

  int64_t n = d == time_only_day ? 0 : d + epoch_day;
  f.day_of_week = int32_t(floor_mod(n - 2, 7));

  const int64_t q400 = floor_div(n, days_400);
  n -= q400 * days_400;  // 0 .. 146096

  int64_t q100 = (n - 1) / days_100;
  int64_t q4, r;
  bool leap_cycle;  // the four-year cycle starts with a leap year
  if (q100 != 0) {
    n = (n - 1) % days_100;
    q4 = (n + 1) / days_4;
    if (q4 != 0) {
      r = (n + 1) % days_4;
      leap_cycle = true;
    } else {
      r = n;
      leap_cycle = false;
    }
  } else {
    q4 = n / days_4;
    r = n % days_4;
    leap_cycle = true;
  }

  int64_t q1;
  if (leap_cycle) {
    q1 = (r - 1) / days_1;
    if (q1 != 0) r = (r - 1) % days_1;
  } else {
    q1 = r / days_1;
    r %= days_1;
  }

  f.day_of_year = int32_t(r);
  f.year = int32_t(400 * q400 + 100 * q100 + 4 * q4 + q1);

  bool done = false;
  if (q1 == 0 && leap_cycle) {
    if (r == 59) {
      f.month = 2;
      f.day = 29;
      done = true;
    } else if (r >= 60) {
      --r;
    }
  }
  if (!done) {
    ++r;
    int32_t month = int32_t(r / 32 + 1);
    while (r > month_start[month + 1]) ++month;
    f.month = month;
    f.day = int32_t(r - month_start[month]);
  }

  if (sec == 0) {
    f.hours = f.minutes = f.seconds = 0;
  } else {
    f.seconds = int32_t(sec % 60);
    f.minutes = int32_t((sec / 60) % 60);
    f.hours = int32_t(sec / 3600);
  }
  if (frac == 0) {
    f.millis = f.micros = f.nanos = 0;
  } else {
    f.nanos = int32_t((frac % 10) * 100);
    f.micros = int32_t((frac / 10) % 1000);
    f.millis = int32_t((frac / 10) / 1000);
  }
}

// --- composing ------------------------------------------------------------------------
bool date_time::from_fields(const fields& f) {
  if (f.year > max_year || f.year < min_year) return false;

  // Smaller units carry into larger ones; every step keeps the total, so a
  // unit outside its range moves the result by exactly its amount. The
  // nanoseconds round half up to whole ticks.
  int64_t h = floor_div(int64_t(f.nanos) + 50, 100);
  int64_t micros = int64_t(f.micros) + h / 10;
  h %= 10;
  int64_t millis = int64_t(f.millis) + micros / 1000;
  micros %= 1000;
  int64_t seconds = int64_t(f.seconds) + millis / 1000;
  millis %= 1000;
  int64_t minutes = int64_t(f.minutes) + seconds / 60;
  seconds %= 60;
  int64_t hours = int64_t(f.hours) + minutes / 60;
  minutes %= 60;
  int64_t day = int64_t(f.day) + hours / 24;
  hours %= 24;

  int64_t days;
  if (f.year == 0 && f.month == 0 && f.day == 0) {
    days = time_only_day;  // a day carried from the hours is dropped
  } else {
    // Floor division keeps negative years on the same calendar as positive
    // ones; for years from 0 up it is the plain quotient.
    const int64_t y = f.year;
    const int32_t m = tool::limit(f.month, 1, 12);
    days = y * 365 + floor_div(y, 4) - floor_div(y, 100) + floor_div(y, 400) + month_start[m] + day;
    if (f.month != 0) {
      if (m <= 2 && is_leap_year(f.year)) days -= 1;
      days -= epoch_day;
    }
  }

  // The tick count, refused when it leaves the 64-bit range.
  int64_t secs, t;
  if (__builtin_mul_overflow(days, int64_t(86400), &secs)) return false;
  if (__builtin_add_overflow(secs, hours * 3600 + minutes * 60 + seconds, &secs)) return false;
  if (__builtin_mul_overflow(secs, ticks_per_second, &t)) return false;
  if (__builtin_add_overflow(t, millis * 10000 + micros * 10 + h, &t)) return false;
  _ticks = t;
  return true;
}

bool date_time::set_fields(int year, int month, int day, int hours, int minutes, int seconds, int millis, int micros,
                           int nanos) {
  fields f;
  f.year = year;
  f.month = month;
  f.day = day;
  f.hours = hours;
  f.minutes = minutes;
  f.seconds = seconds;
  f.millis = millis;
  f.micros = micros;
  f.nanos = nanos;
  return from_fields(f);
}

// --- field setters ----------------------------------------------------------------------
#define DT_FIELD_SETTER(name, member) \
  bool date_time::name(int v) {       \
    fields f = split();               \
    f.member = v;                     \
    return from_fields(f);            \
  }
DT_FIELD_SETTER(set_year, year)
DT_FIELD_SETTER(set_day, day)
DT_FIELD_SETTER(set_hours, hours)
DT_FIELD_SETTER(set_minutes, minutes)
DT_FIELD_SETTER(set_seconds, seconds)
DT_FIELD_SETTER(set_millis, millis)
DT_FIELD_SETTER(set_micros, micros)
DT_FIELD_SETTER(set_nanos, nanos)
#undef DT_FIELD_SETTER

bool date_time::set_month(unsigned m) {
  fields f = split();
  // m / 12 is below 2^29, so the sum stays far inside 32 bits for any year
  // a split can give; composing then refuses what is out of range.
  int64_t year = int64_t(f.year) + int64_t(m / 12);
  int32_t month = int32_t(m % 12);
  if (month == 0) {
    month = 12;
    --year;
  }
  if (year > max_year || year < min_year) return false;
  f.year = int32_t(year);
  f.month = month;
  return from_fields(f);
}

bool date_time::is_leap_year(int year) {
  if (year % 4 != 0) return false;
  if (year % 100 != 0) return true;
  return year % 400 == 0;
}

int date_time::days_in_month(int year, int month) {
  switch (month) {
    case 2: return is_leap_year(year) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    case 1:
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 12: return 31;
    default: return 0;
  }
}

// --- zones and the clock ------------------------------------------------------------------
int64_t date_time::local_offset() {
  // The offset in force now (daylight saving included), from the zone the
  // process is configured with; tzset re-reads TZ so a change is seen.
  tzset();
  const time_t now = ::time(nullptr);
  struct tm lt;
  std::memset(&lt, 0, sizeof(lt));
  if (!localtime_r(&now, &lt)) return 0;
  return int64_t(lt.tm_gmtoff) * ticks_per_second;
}

int64_t date_time::zone_offset(bool positive, unsigned hours, unsigned minutes) {
  const int64_t secs = int64_t(hours) * 3600 + int64_t(minutes) * 60;  // below 2^44
  int64_t t;
  // An offset beyond the tick range saturates rather than wrapping.
  if (__builtin_mul_overflow(secs, ticks_per_second, &t)) t = std::numeric_limits<int64_t>::max();
  return positive ? t : -t;
}

namespace {
std::atomic<bool> now_fixed{false};
std::atomic<int64_t> fixed_now_ticks{0};
}  // namespace

void date_time::fix_now(int64_t utc_ticks) {
  fixed_now_ticks = utc_ticks;
  now_fixed = true;
}

void date_time::release_now() { now_fixed = false; }

date_time date_time::now(bool utc) {
  if (now_fixed) {
    date_time fixed(fixed_now_ticks.load());
    if (!utc) fixed.to_local();
    return fixed;
  }
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  // Seconds from 1601-01-01 to 1970-01-01; the clock is read to the
  // millisecond, as the system time of the engine always was.
  const int64_t unix_to_1601 = 11644473600LL;
  date_time dt((int64_t(ts.tv_sec) + unix_to_1601) * ticks_per_second + int64_t(ts.tv_nsec / 1000000) * 10000);
  if (!utc) dt.to_local();
  return dt;
}

bool date_time::to_tm(struct tm& t) const {
  std::memset(&t, 0, sizeof(t));
  const fields f = split();
  t.tm_year = f.year - 1900;
  t.tm_mon = f.month - 1;
  t.tm_mday = f.day;
  t.tm_hour = f.hours;
  t.tm_min = f.minutes;
  t.tm_sec = f.seconds;
  t.tm_wday = (f.day_of_week + 1) % 7;
  t.tm_yday = f.day_of_year;
  return true;
}

// --- ISO 8601 text ---------------------------------------------------------------------------
namespace {

inline bool is_space_char(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Decimal digits after optional white space, no sign, accumulated in 32
// bits that wrap. False, with the slice untouched, when there is no digit.
bool read_uint(slice<char>& s, uint32_t& out) {
  slice<char> t = s;
  while (t.length && is_space_char(t.start[0])) t.pop_front();
  if (!t.length || t.start[0] < '0' || t.start[0] > '9') return false;
  uint32_t v = 0;
  while (t.length && t.start[0] >= '0' && t.start[0] <= '9') v = v * 10u + uint32_t(t.pop_front() - '0');
  out = v;
  s = t;
  return true;
}

// A decimal number after optional white space: sign, digits, "." and a
// fraction, "e"/"E" and a signed exponent. An exponent outside -1021..1024
// gives infinity. False, with the slice untouched, when no digit was read.
bool read_float(slice<char>& s, float& out) {
  slice<char> t = s;
  while (t.length && is_space_char(t.start[0])) t.pop_front();
  bool negative = false;
  if (t.length && (t.start[0] == '-' || t.start[0] == '+')) negative = t.pop_front() == '-';
  const char* digits = t.start;
  uint32_t n = 0;
  while (t.length && t.start[0] >= '0' && t.start[0] <= '9') t.pop_front(), ++n;
  if (t.length && t.start[0] == '.') {
    t.pop_front();
    while (t.length && t.start[0] >= '0' && t.start[0] <= '9') t.pop_front(), ++n;
  }
  if (n == 0) return false;
  const char* mantissa_end = t.start;
  int64_t exponent = 0;
  if (t.length && (t.start[0] == 'e' || t.start[0] == 'E')) {
    slice<char> e = t;
    e.pop_front();
    bool eneg = false;
    if (e.length && (e.start[0] == '-' || e.start[0] == '+')) eneg = e.pop_front() == '-';
    if (e.length && e.start[0] >= '0' && e.start[0] <= '9') {
      while (e.length && e.start[0] >= '0' && e.start[0] <= '9') {
        exponent = tool::min<int64_t>(exponent * 10 + (e.pop_front() - '0'), 100000);
      }
      if (eneg) exponent = -exponent;
      t = e;
    }
  }
  double v;
  if (exponent < -1021 || exponent > 1024) {
    v = std::numeric_limits<double>::infinity();
  } else {
    const auto r = std::from_chars(digits, t.start, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
      v = exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (r.ec != std::errc() || r.ptr != t.start) {
      // "12." or ".5" forms that from_chars reads partly: read the mantissa
      // alone and scale it.
      const auto m = std::from_chars(digits, mantissa_end, v, std::chars_format::fixed);
      if (m.ec != std::errc()) v = 0.0;
    }
  }
  if (negative) v = -v;
  if (v > std::numeric_limits<float>::max())
    out = std::numeric_limits<float>::infinity();
  else if (v < -std::numeric_limits<float>::max())
    out = -std::numeric_limits<float>::infinity();
  else
    out = float(v);
  s = t;
  return true;
}

}  // namespace

date_time date_time::parse_iso(slice<char> text, uint32_t& dtyp) {
  dtyp = 0;
  slice<char> s = trim(text);
  fields f;
  uint32_t flags = 0;
  uint32_t a = 0;
  enum { finish_plain, finish_utc, finish_offset, finish_fail } finish = finish_fail;

  auto zone_or_fail = [&]() {
    // After a date, a time or seconds: the end, "Z"/"z" or a signed offset.
    if (!s.length) return finish_plain;
    const char c = s.start[0];
    if (c == 'Z' || c == 'z') return finish_utc;
    if (c == '+' || c == '-') return finish_offset;
    return finish_fail;
  };

  do {
    if (!read_uint(s, a)) break;
    bool time_next = false;
    if (s.length && s.start[0] == ':') {
      f.hours = int32_t(a);
      time_next = true;
    } else {
      uint32_t month, day;
      if (s.pop_front() != '-' || !read_uint(s, month)) break;
      if (s.pop_front() != '-' || !read_uint(s, day)) break;
      f.year = int32_t(a);
      f.month = int32_t(month);
      f.day = int32_t(day);
      flags |= DT_HAS_DATE;
      if (!s.length) {
        finish = finish_plain;
        break;
      }
      const char c = s.start[0];
      if (c == 'T' || c == 't' || c == ' ') {
        s.pop_front();
        uint32_t hours;
        if (!read_uint(s, hours)) break;
        f.hours = int32_t(hours);
        time_next = true;
      }
    }
    if (time_next) {
      uint32_t minutes;
      if (s.pop_front() != ':' || !read_uint(s, minutes)) break;
      f.minutes = int32_t(minutes);
      flags |= DT_HAS_TIME;
      const auto z = zone_or_fail();
      if (z != finish_fail) {
        finish = z;
        break;
      }
      float secs;
      if (s.pop_front() != ':' || !read_float(s, secs)) break;
      // Seconds that do not fit the field (or are infinite) do not read.
      if (!(secs > -2147483648.0f && secs < 2147483648.0f)) break;
      flags |= DT_HAS_SECONDS;
      f.seconds = int32_t(secs);
      f.millis = int32_t(int64_t(secs * 1000.0f) % 1000);
    }
    finish = zone_or_fail();
  } while (false);

  if (finish == finish_fail) return date_time();

  date_time r;
  const bool composed = r.from_fields(f);
  if (finish == finish_utc) {
    flags |= DT_UTC;
  } else if (finish == finish_offset) {
    const int64_t sign = s.pop_front() == '-' ? -1 : 1;
    uint32_t oh = 0, om = 0;
    if (!read_uint(s, oh)) return date_time();
    if (s.length) {
      if (s.pop_front() != ':' || !read_uint(s, om) || s.length) return date_time();
    }
    // An offset beyond the tick range does not read.
    int64_t offset;
    if (__builtin_mul_overflow(int64_t(oh) * 3600 + int64_t(om) * 60, ticks_per_second, &offset)) return date_time();
    if (composed && __builtin_sub_overflow(r._ticks, sign * offset, &r._ticks)) return date_time();
    flags |= DT_UTC;
  }
  dtyp = flags;
  return r;
}

date_time date_time::parse_iso(slice<char16_t> text, uint32_t& dtyp) {
  const string utf8 = to_utf8(text, false);
  return parse_iso(utf8.chars(), dtyp);
}

string date_time::emit_iso(uint32_t dtyp) const {
  const int64_t m = local_offset_ms() / 60000;
  const int sign = m < 0 ? '-' : '+';
  const int64_t am = m < 0 ? -m : m;
  const int zm = int(am % 60);
  const int zh = int((am / 60) % 60);

  date_time c(*this);
  if (dtyp & DT_UTC) c.to_local();
  const fields f = c.split();

  if (dtyp & DT_UTC) {
    switch (dtyp & 0xF) {
      case 2: return string::format("%02d:%02d%c%02d:%02d", f.hours, f.minutes, sign, zh, zm);
      case 3:
        return string::format("%04d-%02d-%02dT%02d:%02d%c%02d:%02d", f.year, f.month, f.day, f.hours, f.minutes, sign,
                              zh, zm);
      case 6: return string::format("%02d:%02d:%02d%c%02d:%02d", f.hours, f.minutes, f.seconds, sign, zh, zm);
      case 7:
        return string::format("%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", f.year, f.month, f.day, f.hours, f.minutes,
                              f.seconds, sign, zh, zm);
      default: return string::format("%04d-%02d-%02d%c%02d:%02d", f.year, f.month, f.day, sign, zh, zm);
    }
  }
  switch (dtyp & 0xF) {
    case 2: return string::format("%02d:%02d", f.hours, f.minutes);
    case 3: return string::format("%04d-%02d-%02dT%02d:%02d", f.year, f.month, f.day, f.hours, f.minutes);
    case 6: return string::format("%02d:%02d:%02d", f.hours, f.minutes, f.seconds);
    case 7:
      return string::format("%04d-%02d-%02dT%02d:%02d:%02d", f.year, f.month, f.day, f.hours, f.minutes, f.seconds);
    default: return string::format("%04d-%02d-%02d", f.year, f.month, f.day);
  }
}

int64_t date_time::parse_zone(slice<char> text) {
  if (text == make_slice("local")) return local_offset();
  if (text == make_slice("utc") || text == make_slice("UTC")) return 0;
  slice<char> s = text;
  bool positive = true;
  if (s.length && s.start[0] == '-') {
    positive = false;
    s.pop_front();
  } else if (s.length && s.start[0] == '+') {
    s.pop_front();
  }
  uint32_t h, m;
  if (!read_uint(s, h)) return 0;
  if (s.pop_front() != ':') return 0;
  if (!read_uint(s, m) || s.length) return 0;
  return zone_offset(positive, h, m);
}

// --- start-up self-check ------------------------------------------------------------------------
unsigned date_time_self_check::run(reader read) {
  unsigned failed = 0;
  auto check = [&failed](bool ok) {
    if (!ok) ++failed;
  };
  {
    uint32_t dtyp = 0;
    date_time dt = read(make_slice("2001-08-31T04:24:14Z"), dtyp);
    check(TOOL_ASSERT(
        dtyp == (date_time::DT_HAS_DATE | date_time::DT_HAS_TIME | date_time::DT_HAS_SECONDS | date_time::DT_UTC)));
    check(TOOL_ASSERT(dt.year() == 2001));
    check(TOOL_ASSERT(dt.month() == 8));
    check(TOOL_ASSERT(dt.day() == 31));
    check(TOOL_ASSERT(dt.hours() == 4));
    check(TOOL_ASSERT(dt.minutes() == 24));
    check(TOOL_ASSERT(dt.seconds() == 14));
  }
  {
    uint32_t dtyp = 0;
    date_time dt = read(make_slice("2001-08-31"), dtyp);
    check(TOOL_ASSERT(dtyp == date_time::DT_HAS_DATE));
    check(TOOL_ASSERT(dt.year() == 2001));
    check(TOOL_ASSERT(dt.month() == 8));
    check(TOOL_ASSERT(dt.day() == 31));
    check(TOOL_ASSERT(dt.hours() == 0));
    check(TOOL_ASSERT(dt.minutes() == 0));
    check(TOOL_ASSERT(dt.seconds() == 0));
    check(TOOL_ASSERT(dt.emit_iso(dtyp) == "2001-08-31"));
  }
  {
    uint32_t dtyp = 0;
    date_time dt = read(make_slice("12:01"), dtyp);
    check(TOOL_ASSERT(dtyp == date_time::DT_HAS_TIME));
    check(TOOL_ASSERT(dt.emit_iso(dtyp) == "12:01"));
  }
  {
    uint32_t dtyp = 0;
    date_time dt = read(make_slice("1970-01-01T00:00:00.5Z"), dtyp);
    check(TOOL_ASSERT(dt.year() == 1970));
    check(TOOL_ASSERT(dt.month() == 1));
    check(TOOL_ASSERT(dt.day() == 1));
    check(TOOL_ASSERT(dt.hours() == 0));
    check(TOOL_ASSERT(dt.minutes() == 0));
    check(TOOL_ASSERT(dt.seconds() == 0));
    check(TOOL_ASSERT(dt.millis() == 500));
  }
  return failed;
}

date_time_self_check::date_time_self_check() { run(static_cast<reader>(&date_time::parse_iso)); }

namespace {
const date_time_self_check the_self_check;
}  // namespace

}  // namespace tool
