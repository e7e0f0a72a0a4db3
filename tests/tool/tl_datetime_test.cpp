/*
 * Checks date_time, a signed 64-bit count of 100-nanosecond ticks from 1601-01-01 with a zone
 * offset kept beside it. The tests compose values from calendar fields, split them back, carry and
 * shift them, and compare ticks or fields; a Python script supplies reference values for the
 * calendar. ISO text is read into a value plus a set of flags, and the same flags steer how the
 * value is written again. Local conversions and zoned output depend on the zone of the process, so
 * those tests fix it with zone_scope first.
 */
#include "engine/tool/tl_datetime.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <sstream>
#include <string>

#include "tests/support/programs.h"
#include "tests/support/report_recorder.h"
#include "tests/support/zone_scope.h"

namespace {

using tool::date_time;
using tool::make_slice;

constexpr int64_t tps = date_time::ticks_per_second;
constexpr int64_t tpd = date_time::ticks_per_day;
// 1970-01-01 00:00:00 as a tick count.
constexpr int64_t unix_epoch = 116444736000000000LL;

// Expected values stop at milliseconds. Micros and nanos are left out, so a test that cares about
// them has to read them or compare time() itself.
struct ymd {
  int year, month, day, hours, minutes, seconds, millis;
};

ymd fields_of(const date_time& dt) {
  date_time::fields f;
  dt.to_fields(f);
  return {f.year, f.month, f.day, f.hours, f.minutes, f.seconds, f.millis};
}

::testing::AssertionResult same(const date_time& dt, ymd e) {
  const ymd g = fields_of(dt);
  if (g.year == e.year && g.month == e.month && g.day == e.day && g.hours == e.hours && g.minutes == e.minutes &&
      g.seconds == e.seconds && g.millis == e.millis)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << g.year << "-" << g.month << "-" << g.day << " " << g.hours << ":"
                                       << g.minutes << ":" << g.seconds << "." << g.millis << ", expected " << e.year
                                       << "-" << e.month << "-" << e.day << " " << e.hours << ":" << e.minutes << ":"
                                       << e.seconds << "." << e.millis;
}

using dravin_test::zone_scope;

// --- calendar -------------------------------------------------------------------------

// Random instants of years 1-9999 split and composed against Python's
// datetime (a different implementation of the proleptic Gregorian calendar).
TEST(DateTime, SplitsAndComposesLikePythonAcrossYears1To9999) {
  // Without Python there is nothing to compare with, so the test skips rather than fails.
  const std::string python = dravin_test::find_program("python3");
  if (python.empty()) GTEST_SKIP() << "python3 is not installed";
  if (dravin_test::source_dir().empty()) GTEST_SKIP() << "DRAVIN_SOURCE_DIR is not set";
  const std::string cmd =
      "'" + python + "' '" + dravin_test::source_dir() + "/tests/tool/datetime_reference.py' 20010831 4000";
  std::string out;
  ASSERT_EQ(dravin_test::program_output(cmd, out), 0);

  std::istringstream lines(out);
  long long ticks;
  int y, mo, d, h, mi, s, us, wd, yd;
  int count = 0;
  // Reading stops at the first record that does not parse, so garbled output ends the loop
  // quietly; the count check after it catches that.
  while (lines >> ticks >> y >> mo >> d >> h >> mi >> s >> us >> wd >> yd) {
    ++count;
    // A sub-microsecond digit that Python cannot hold.
    const int extra = int((ticks / 10) % 10 + 10) % 10;
    // A microsecond is ten ticks, so the added digit of 0 to 9 stays within the same microsecond.
    // Adding 10 before the last remainder keeps it non-negative before 1601: ticks of -30 give -3
    // + 10 = 7, and t is -23.
    const int64_t t = int64_t(ticks) + extra;
    date_time::fields f;
    date_time(t).to_fields(f);
    SCOPED_TRACE(std::to_string(y) + "-" + std::to_string(mo) + "-" + std::to_string(d));
    ASSERT_EQ(f.year, y);
    ASSERT_EQ(f.month, mo);
    ASSERT_EQ(f.day, d);
    ASSERT_EQ(f.hours, h);
    ASSERT_EQ(f.minutes, mi);
    ASSERT_EQ(f.seconds, s);
    // Python reports the whole fraction as one number up to 999999, which is split here into
    // millis and micros.
    ASSERT_EQ(f.millis * 1000 + f.micros, us);
    ASSERT_EQ(f.nanos, extra * 100);
    ASSERT_EQ(f.day_of_week, wd);
    ASSERT_EQ(f.day_of_year, yd);

    date_time back;
    // Composing from the reference fields must lead back to the exact tick, which shows that
    // splitting and composing are inverses.
    ASSERT_TRUE(back.set_fields(y, mo, d, h, mi, s, us / 1000, us % 1000, extra * 100));
    ASSERT_EQ(back.time(), t);
  }
  EXPECT_GE(count, 4000);
}

TEST(DateTime, KnownInstants) {
  // 2001-08-31 04:24:14 is a Friday, day 242 of its year.
  const date_time d(2001, 8, 31, 4, 24, 14);
  EXPECT_EQ(d.time(), 126437054540000000LL);
  EXPECT_TRUE(same(d, {2001, 8, 31, 4, 24, 14, 0}));
  // Weekdays count from Monday as 0, so Friday is 4.
  EXPECT_EQ(d.day_of_week(), 4);
  // Days of the year count from 0: the seven months before August have 212 days, and 30 more reach
  // the 31st.
  EXPECT_EQ(d.day_of_year(), 242);
  EXPECT_EQ(d.zone_offset(), 0);

  EXPECT_EQ(date_time(1601, 1, 1).time(), 0);
  EXPECT_EQ(date_time(int64_t(0)).day_of_week(), 0);
  EXPECT_TRUE(same(date_time(unix_epoch), {1970, 1, 1, 0, 0, 0, 0}));

  // Leap years: 2000 is one, 1900 and 2100 are not.
  EXPECT_EQ(date_time(2000, 2, 29).day_of_year(), 59);
  // 31 + 28 = 59, the same index that February 29 has in 2000, so the missing leap day shows here.
  EXPECT_EQ(date_time(2100, 3, 1).day_of_year(), 59);
  EXPECT_EQ(date_time(1900, 3, 1).day_of_year(), 59);
  EXPECT_TRUE(same(date_time(2000, 2, 29), {2000, 2, 29, 0, 0, 0, 0}));
  EXPECT_EQ(date_time::days_in_month(2000, 2), 29);
  EXPECT_EQ(date_time::days_in_month(1900, 2), 28);
  EXPECT_EQ(date_time::days_in_month(2001, 4), 30);
  EXPECT_EQ(date_time::days_in_month(2001, 12), 31);
  // A month outside 1 to 12 has 0 days instead of being carried into a neighbouring year.
  EXPECT_EQ(date_time::days_in_month(2001, 13), 0);
  EXPECT_EQ(date_time::days_in_month(2001, 0), 0);
  EXPECT_TRUE(date_time::is_leap_year(0));
  EXPECT_FALSE(date_time::is_leap_year(-1));

  // Sub-second fields and the rounding of nanoseconds to whole ticks.
  date_time::fields f;
  date_time(2001, 1, 1, 0, 0, 0, 123, 456, 749).to_fields(f);
  EXPECT_EQ(f.millis, 123);
  EXPECT_EQ(f.micros, 456);
  EXPECT_EQ(f.nanos, 700);
  // Nanoseconds round to the nearest tick with halves going up: 749 gives 7 ticks, 750 gives 8.
  // 950 gives 10 ticks, which is a whole microsecond and carries into micros.
  EXPECT_EQ(date_time(2001, 1, 1, 0, 0, 0, 0, 0, 750).nanos(), 800);
  EXPECT_EQ(date_time(2001, 1, 1, 0, 0, 0, 0, 0, 950).micros(), 1);
}

TEST(DateTime, TimeOfDayWithoutDate) {
  const date_time t(0, 0, 0, 12, 1);
  // A date of 0, 0, 0 puts the time on the reserved day time_only_day, which splits as January 1
  // of year 0. The fields therefore look like those of a real date there, and the tick count tells
  // the two apart.
  EXPECT_EQ(t.time(), int64_t(date_time::time_only_day) * tpd + (12 * 3600 + 60) * tps);
  EXPECT_TRUE(same(t, {0, 1, 1, 12, 1, 0, 0}));
  EXPECT_TRUE(t.has_time());
  // Midnight without a date stays on the same day; a carried day is dropped.
  EXPECT_TRUE(same(date_time(0, 0, 0, 0, 0), {0, 1, 1, 0, 0, 0, 0}));
  // 25 hours would move to the next day and lose the marker, so the value wraps to 01:00 on the
  // reserved day.
  EXPECT_EQ(date_time(0, 0, 0, 25, 0).time(), date_time(0, 0, 0, 1, 0).time());
  // Year 0 is not the marker: it has a day count of its own.
  EXPECT_TRUE(same(date_time(0, 1, 1, 12, 1), {0, 1, 1, 12, 1, 0, 0}));
  EXPECT_EQ(date_time(0, 1, 1).time(), int64_t(-date_time::epoch_day) * tpd);
}

TEST(DateTime, MonthZeroCountsDaysFromTheEpochWithoutAdjustment) {
  // year * 365 + year / 4 - year / 100 + year / 400 + day days after 1601.
  date_time d;
  // For year 1 the quotients are all 0, which leaves 365 + 5 days. Month 0 is thus not the
  // December before, as it is for set_month(0).
  ASSERT_TRUE(d.set_fields(1, 0, 5, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(d.time(), (365 + 5) * tpd);
}

TEST(DateTime, BeforeSixteenOhOneAndNegativeYears) {
  // One tick before 1601 is the last tick of 1600.
  date_time::fields f;
  // Splitting has to round down, not toward zero: tick -1 belongs to the day before, with 900 ns
  // as its last digit and Sunday as its weekday.
  date_time(int64_t(-1)).to_fields(f);
  EXPECT_EQ(f.year, 1600);
  EXPECT_EQ(f.month, 12);
  EXPECT_EQ(f.day, 31);
  EXPECT_EQ(f.hours, 23);
  EXPECT_EQ(f.nanos, 900);
  EXPECT_EQ(f.day_of_week, 6);
  // Negative years round-trip on the proleptic calendar.
  for (int y : {-1, -4, -100, -400, -401, -9999, -27000}) {
    for (int m : {1, 2, 3, 12}) {
      // The last day of year -1 is the day of a time without a date.
      if (y == -1 && m == 12) continue;
      const int last = date_time::days_in_month(y, m);
      const date_time d(y, m, last, 13, 14, 15);
      EXPECT_TRUE(same(d, {y, m, last, 13, 14, 15, 0})) << y << "-" << m;
      // The start of a month plus its length must be the start of the next, so no day is lost or
      // doubled at a border. December needs the following year.
      EXPECT_EQ(date_time(y, m, 1).time() + int64_t(last) * tpd,
                m == 12 ? date_time(y + 1, 1, 1).time() : date_time(y, m + 1, 1).time());
    }
  }
}

TEST(DateTime, ComposingRefusesOutOfRange) {
  date_time d(2001, 5, 10);
  const int64_t before = d.time();
  // 30000 and -29001 are outside the accepted years, and a refusal leaves the value as it was.
  EXPECT_FALSE(d.set_year(30000));
  EXPECT_FALSE(d.set_year(-29001));
  EXPECT_EQ(d.time(), before);
  EXPECT_TRUE(d.set_year(29000));
  EXPECT_TRUE(same(d, {29000, 5, 10, 0, 0, 0, 0}));
  // Within the year range a tick count beyond 64 bits is refused, not
  // wrapped: the far negative years and huge carried units.
  date_time e(2001, 5, 10);
  EXPECT_FALSE(e.set_year(-29000));
  // INT_MAX days are about 1.9e21 ticks, while a signed 64-bit count ends near 9.2e18.
  EXPECT_FALSE(e.set_day(INT_MAX));
  EXPECT_FALSE(e.set_hours(INT_MIN));
  EXPECT_EQ(date_time(30000, 1, 1).time(), 0);  // constructors leave tick 0
}

TEST(DateTime, SettersCarry) {
  struct row {
    // The lambdas capture nothing, so they convert to plain function pointers and fit in the
    // table.
    bool (*apply)(date_time&);
    ymd expect;
  };
  // Starting from 2001-05-10 08:30, a field out of its range moves the larger ones: month 25 is
  // two years and one month, giving January 2003, and May 32 is June 1. Taking one microsecond off
  // leaves 08:29:59.999999, of which the comparison sees 999 ms.
  const row rows[] = {
      {[](date_time& d) { return d.set_month(13); }, {2002, 1, 10, 8, 30, 0, 0}},
      {[](date_time& d) { return d.set_month(0); }, {2000, 12, 10, 8, 30, 0, 0}},
      {[](date_time& d) { return d.set_month(12); }, {2001, 12, 10, 8, 30, 0, 0}},
      {[](date_time& d) { return d.set_month(25); }, {2003, 1, 10, 8, 30, 0, 0}},
      {[](date_time& d) { return d.set_day(32); }, {2001, 6, 1, 8, 30, 0, 0}},
      {[](date_time& d) { return d.set_day(0); }, {2001, 4, 30, 8, 30, 0, 0}},
      {[](date_time& d) { return d.set_hours(-1); }, {2001, 5, 9, 23, 30, 0, 0}},
      {[](date_time& d) { return d.set_hours(24); }, {2001, 5, 11, 0, 30, 0, 0}},
      {[](date_time& d) { return d.set_minutes(61); }, {2001, 5, 10, 9, 1, 0, 0}},
      {[](date_time& d) { return d.set_seconds(-1); }, {2001, 5, 10, 8, 29, 59, 0}},
      {[](date_time& d) { return d.set_millis(1500); }, {2001, 5, 10, 8, 30, 1, 500}},
      {[](date_time& d) { return d.set_micros(-1); }, {2001, 5, 10, 8, 29, 59, 999}},
      {[](date_time& d) { return d.set_nanos(-100); }, {2001, 5, 10, 8, 29, 59, 999}},
      {[](date_time& d) { return d.set_year(2004); }, {2004, 5, 10, 8, 30, 0, 0}},
  };
  for (const row& r : rows) {
    date_time d(2001, 5, 10, 8, 30);
    d.to_zone(3 * 3600 * tps);
    const int64_t offset = d.zone_offset();
    // to_zone moved the clock to 11:30, so the starting time is assigned again. The three-hour
    // offset stays in place, and the setter must not disturb it.
    d = date_time(2001, 5, 10, 8, 30);  // assignment keeps the offset
    EXPECT_TRUE(r.apply(d));
    EXPECT_TRUE(same(d, r.expect));
    EXPECT_EQ(d.zone_offset(), offset);
  }
  date_time jan(2001, 1, 31);
  EXPECT_TRUE(jan.set_day(32));
  EXPECT_TRUE(same(jan, {2001, 2, 1, 0, 0, 0, 0}));
  // February 29 does not exist in 2005, so the day carries into March 1 instead of being clipped
  // to the 28th.
  date_time leap(2004, 2, 29);
  EXPECT_TRUE(leap.set_year(2005));
  EXPECT_TRUE(same(leap, {2005, 3, 1, 0, 0, 0, 0}));
}

TEST(DateTime, MillisTmAndHasTime) {
  EXPECT_EQ(date_time::from_millis(1234).time(), 12340000);
  EXPECT_EQ(date_time::from_millis(1234).zone_offset(), 0);
  EXPECT_EQ(date_time(2001, 8, 31).has_time(), false);
  // One millisecond past midnight is enough to count as having a time.
  EXPECT_EQ(date_time(2001, 8, 31, 0, 0, 0, 1).has_time(), true);

  struct tm t;
  const date_time d(2001, 8, 31, 4, 24, 14, 999);
  EXPECT_TRUE(d.to_tm(t));
  // The C structure counts years from 1900 and months from 0, so 2001 is 101 and August is 7.
  EXPECT_EQ(t.tm_year, 101);
  EXPECT_EQ(t.tm_mon, 7);
  EXPECT_EQ(t.tm_mday, 31);
  EXPECT_EQ(t.tm_hour, 4);
  EXPECT_EQ(t.tm_min, 24);
  EXPECT_EQ(t.tm_sec, 14);
  EXPECT_EQ(t.tm_wday, 5);  // Friday, counted from Sunday
  EXPECT_EQ(t.tm_yday, 242);
  EXPECT_EQ(t.tm_isdst, 0);
  // Back from the structure: the sub-second part is gone.
  EXPECT_EQ(date_time::from_tm(t).time(), date_time(2001, 8, 31, 4, 24, 14).time());
}

// A script date's number becomes ticks only where the 64-bit count holds
// it; NaN, the infinities and the far years of a script's range (to
// 275760) are refused rather than wrapped or cut.
TEST(DateTime, UnixMillisecondsWithinTheTickRange) {
  int64_t first = 0, last = 0;
  date_time::unix_millis_range(first, last);
  // The division cuts toward zero, so both ends are whole milliseconds inside the tick range. They
  // stay below 2^53, so the table can hold them as doubles and step exactly one millisecond
  // outside.
  EXPECT_EQ(first, INT64_MIN / 10000 - date_time::unix_epoch_ms);
  EXPECT_EQ(last, INT64_MAX / 10000 - date_time::unix_epoch_ms);
  EXPECT_TRUE(same(date_time(INT64_MAX / 10000 * 10000), {30828, 9, 14, 2, 48, 5, 477}));
  EXPECT_EQ(date_time(INT64_MIN).year(), -27627);  // the earliest tick splits too
  const struct {
    double ms;
    bool taken;
    int64_t ticks;
  } rows[] = {
      {0, true, unix_epoch},
      {1.9, true, unix_epoch + 10000},  // toward zero, as a time value is cut
      {-1.9, true, unix_epoch - 10000},
      {double(first), true, (first + date_time::unix_epoch_ms) * 10000},
      {double(last), true, (last + date_time::unix_epoch_ms) * 10000},
      {double(first) - 1, false, 0},
      {double(last) + 1, false, 0},
      {8.64e15, false, 0},
      {-8.64e15, false, 0},
      {1e300, false, 0},
      {std::numeric_limits<double>::quiet_NaN(), false, 0},
      {std::numeric_limits<double>::infinity(), false, 0},
      {-std::numeric_limits<double>::infinity(), false, 0},
  };
  for (const auto& r : rows) {
    // The target starts with a recognisable tick and an offset of one second, giving 42 + tps on
    // the clock. A refusal must keep both, and a conversion must replace both, with the offset
    // back at 0.
    date_time d(int64_t(42));
    d.to_zone(tps);
    EXPECT_EQ(date_time::from_unix_millis(r.ms, d), r.taken) << r.ms;
    EXPECT_EQ(d.time(), r.taken ? r.ticks : 42 + tps) << r.ms << ": refused leaves the value";
    EXPECT_EQ(d.zone_offset(), r.taken ? 0 : tps) << r.ms;
    if (r.taken) EXPECT_EQ(d.unix_millis(), int64_t(r.ms)) << r.ms;
  }
}

// A value at an end of the tick range stays at that end through any zone
// shift instead of wrapping to the other end.
TEST(DateTime, ZoneShiftsSaturate) {
  date_time top(INT64_MAX);
  top.to_zone(3600 * tps);
  EXPECT_EQ(top.time(), INT64_MAX);
  // The offset is recorded in full although the ticks could not move, so taking it off again lands
  // an hour below the end. Saturation is not undone by going back to UTC.
  EXPECT_EQ(top.utc_millis(), (INT64_MAX - 3600 * tps) / 10000);
  top.to_utc();
  EXPECT_EQ(top.time(), INT64_MAX - 3600 * tps);
  date_time bottom(INT64_MIN);
  bottom.to_zone_negated(3600 * tps);
  EXPECT_EQ(bottom.time(), INT64_MIN);
  // These hours and minutes far exceed the tick range, so the offset itself is cut to INT64_MAX
  // before it is applied.
  bottom.to_zone(date_time::zone_offset(true, UINT_MAX, UINT_MAX));  // a saturated offset
  EXPECT_EQ(bottom.zone_offset(), INT64_MAX);
  date_time odd(int64_t(5));
  // The negative of INT64_MIN does not fit in 64 bits and becomes INT64_MAX; adding that to 5 then
  // saturates the time as well.
  odd.to_zone_negated(INT64_MIN);
  EXPECT_EQ(odd.zone_offset(), INT64_MAX);
  EXPECT_EQ(odd.time(), INT64_MAX);
}

// --- zones and the clock -----------------------------------------------------------------

TEST(DateTime, ZonesFollowTheProcessZone) {
  // In such a zone string the sign is the reverse of the usual one: -2 means ahead of UTC, and
  // +5:30 below means behind it.
  zone_scope tz("XYZ-2");  // two hours ahead of UTC, no daylight saving
  EXPECT_EQ(date_time::local_offset(), 2 * 3600 * tps);
  EXPECT_EQ(date_time::local_offset_ms(), 2 * 3600 * 1000);

  const date_time utc(2001, 8, 31, 4, 24, 14);
  date_time d = utc;
  const int64_t ms = d.utc_millis();
  d.to_local();
  EXPECT_TRUE(same(d, {2001, 8, 31, 6, 24, 14, 0}));
  EXPECT_EQ(d.zone_offset(), 2 * 3600 * tps);
  // Moving to another zone changes the wall clock but not the instant.
  EXPECT_EQ(d.utc_millis(), ms);
  date_time plain;
  plain = d;  // the wall-clock ticks, the target's own offset 0
  EXPECT_EQ(plain.time(), d.time());
  EXPECT_EQ(plain.zone_offset(), 0);
  d.to_utc();
  EXPECT_EQ(d.time(), utc.time());
  EXPECT_EQ(d.zone_offset(), 0);

  d.to_zone(-5 * 3600 * tps);
  EXPECT_TRUE(same(d, {2001, 8, 30, 23, 24, 14, 0}));
  // The new offset replaces the old one rather than adding to it. Minus 90 minutes negated is 90
  // ahead of UTC, so 04:24 becomes 05:54 whatever the zone was before.
  d.to_zone_negated(-90 * 60 * tps);
  EXPECT_TRUE(same(d, {2001, 8, 31, 5, 54, 14, 0}));
  EXPECT_EQ(d.zone_offset(), 90 * 60 * tps);

  zone_scope west("ABC+5:30");
  EXPECT_EQ(date_time::local_offset(), -(5 * 3600 + 30 * 60) * tps);
}

TEST(DateTime, NowReadsTheClock) {
  zone_scope tz("XYZ-3");
  // time() reads a coarse clock that may lag the precise one by a tick, so
  // the bounds take a second on each side from the precise clock's seconds.
  auto seconds = [] {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return int64_t(t.tv_sec);
  };
  const int64_t before = (seconds() - 1) * tps + unix_epoch;
  // The readings must lie between the two bounds in this order, or a slow run could put them
  // outside.
  const date_time u = date_time::now(true);
  const date_time l = date_time::now(false);
  const int64_t after = (seconds() + 2) * tps + unix_epoch;
  EXPECT_GE(u.time(), before);
  EXPECT_LE(u.time(), after);
  EXPECT_EQ(u.zone_offset(), 0);
  EXPECT_EQ(l.zone_offset(), 3 * 3600 * tps);
  // The local reading holds wall-clock ticks, so its offset comes off before it is compared with
  // UTC bounds.
  EXPECT_GE(l.time() - l.zone_offset(), before);
  EXPECT_LE(l.time() - l.zone_offset(), after);
  EXPECT_EQ(u.time() % 10000, 0);  // read to the millisecond
}

// --- ISO text ------------------------------------------------------------------------------

TEST(DateTimeIso, ParseTable) {
  const uint32_t D = date_time::DT_HAS_DATE, T = date_time::DT_HAS_TIME, S = date_time::DT_HAS_SECONDS,
                 Z = date_time::DT_UTC;
  struct row {
    const char* text;
    uint32_t dtyp;
    ymd expect;
  };
  // A zone is subtracted, so 04:24+02:00 is stored as 02:24 UTC. Without a colon the digits are
  // read as hours: -0230 adds 230 hours, or 9 days and 14 hours, and ends at 18:24 on September 9.
  // Seconds are read as a floating number, so 05e1 is 50 and -5 steps back into the minute before.
  // Text after Z is ignored, while other trailing characters make the parse fail.
  const row rows[] = {
      {"2001-08-31T04:24:14Z", D | T | S | Z, {2001, 8, 31, 4, 24, 14, 0}},
      {"2001-08-31", D, {2001, 8, 31, 0, 0, 0, 0}},
      {"12:01", T, {0, 1, 1, 12, 1, 0, 0}},
      {"2001-08-31 04:24", D | T, {2001, 8, 31, 4, 24, 0, 0}},
      {"2001-08-31t04:24", D | T, {2001, 8, 31, 4, 24, 0, 0}},
      {"2001-08-31T04:24+02:00", D | T | Z, {2001, 8, 31, 2, 24, 0, 0}},
      {"2001-08-31T04:24+02", D | T | Z, {2001, 8, 31, 2, 24, 0, 0}},
      {"2001-08-31T04:24-0230", D | T | Z, {2001, 9, 9, 18, 24, 0, 0}},  // 230 hours
      {"2001-08-31T04:24:14-05:30", D | T | S | Z, {2001, 8, 31, 9, 54, 14, 0}},
      {"2001-08-31Z", D | Z, {2001, 8, 31, 0, 0, 0, 0}},
      {"2001-08-31+01:00", D | Z, {2001, 8, 30, 23, 0, 0, 0}},
      {"12:01:30.25", T | S, {0, 1, 1, 12, 1, 30, 250}},
      {"12:01Zjunk", T | Z, {0, 1, 1, 12, 1, 0, 0}},
      {"1970-01-01T00:00:00.5Z", D | T | S | Z, {1970, 1, 1, 0, 0, 0, 500}},
      {"  2001-08-31T04:24 \n", D | T, {2001, 8, 31, 4, 24, 0, 0}},
      {"2001-8-1", D, {2001, 8, 1, 0, 0, 0, 0}},
      {"2001-08-31T04:24:05e1", D | T | S, {2001, 8, 31, 4, 24, 50, 0}},
      {"12:01:-5", T | S, {0, 1, 1, 12, 0, 55, 0}},
      // Failures: dtyp 0 and the zero value.
      {"12:01x", 0, {1601, 1, 1, 0, 0, 0, 0}},
      {"-0005-01-01", 0, {1601, 1, 1, 0, 0, 0, 0}},
      {"2001/08/31", 0, {1601, 1, 1, 0, 0, 0, 0}},
      {"", 0, {1601, 1, 1, 0, 0, 0, 0}},
      {"2001", 0, {1601, 1, 1, 0, 0, 0, 0}},
      {"2001-08", 0, {1601, 1, 1, 0, 0, 0, 0}},
      {"2001-08-31T", 0, {1601, 1, 1, 0, 0, 0, 0}},
      {"2001-08-31T04", 0, {1601, 1, 1, 0, 0, 0, 0}},
      {"2001-08-31T04:", 0, {1601, 1, 1, 0, 0, 0, 0}},
      {"12:01:", 0, {1601, 1, 1, 0, 0, 0, 0}},
      {"12:01:30x", 0, {1601, 1, 1, 0, 0, 0, 0}},
      {"2001-08-31x", 0, {1601, 1, 1, 0, 0, 0, 0}},
      {"2001-08-31T04:24+", 0, {1601, 1, 1, 0, 0, 0, 0}},
      {"2001-08-31T04:24+02:", 0, {1601, 1, 1, 0, 0, 0, 0}},
      {"2001-08-31T04:24+02:00x", 0, {1601, 1, 1, 0, 0, 0, 0}},
      {"2001-08-31T04:24+02x", 0, {1601, 1, 1, 0, 0, 0, 0}},
      // Numbers that do not fit: seconds beyond 32 bits, an offset beyond
      // the tick range.
      {"12:01:1e10", 0, {1601, 1, 1, 0, 0, 0, 0}},
      {"12:01:1e5000", 0, {1601, 1, 1, 0, 0, 0, 0}},
      {"2001-08-31T04:24+4000000000", 0, {1601, 1, 1, 0, 0, 0, 0}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    // The odd start value shows that the parser writes the flags even when it fails.
    uint32_t dtyp = 12345;
    const date_time dt = date_time::parse_iso(make_slice(r.text), dtyp);
    EXPECT_EQ(dtyp, r.dtyp);
    EXPECT_TRUE(same(dt, r.expect));
    EXPECT_EQ(dt.zone_offset(), 0);
    // Field comparison ends at milliseconds, so a failed parse is also checked for the exact zero
    // tick.
    if (r.dtyp == 0) {
      EXPECT_EQ(dt.time(), 0);
    }
  }
}

TEST(DateTimeIso, YearOutOfRangeKeepsTheFlags) {
  // The text is well formed but its year cannot be stored, so the flags describe the text while
  // the value is tick 0. Flags other than 0 therefore do not prove that a date was stored.
  uint32_t dtyp = 0;
  const date_time dt = date_time::parse_iso(make_slice("30000-01-01T10:00+01:00"), dtyp);
  EXPECT_EQ(dtyp, date_time::DT_HAS_DATE | date_time::DT_HAS_TIME | date_time::DT_UTC);
  EXPECT_EQ(dt.time(), 0);
  // Digits beyond 32 bits wrap (4294967297 reads as 1).
  const date_time w = date_time::parse_iso(make_slice("4294967297-01-01"), dtyp);
  EXPECT_EQ(dtyp, date_time::DT_HAS_DATE);
  EXPECT_EQ(w.year(), 1);
}

TEST(DateTimeIso, WideTextIsReadAsUtf8) {
  uint32_t dtyp = 0;
  const date_time dt = date_time::parse_iso(make_slice(u" 2001-08-31T04:24:14Z "), dtyp);
  // 23 is the sum of the four flags: 1 for the date, 2 for the time, 4 for seconds and 16 for UTC.
  EXPECT_EQ(dtyp, 23u);
  EXPECT_TRUE(same(dt, {2001, 8, 31, 4, 24, 14, 0}));
  // A letter outside ASCII after the day is a stray character like the x in the table above, so
  // the parse fails.
  date_time::parse_iso(make_slice(u"2001-08-31\u00e9"), dtyp);
  EXPECT_EQ(dtyp, 0u);
}

TEST(DateTimeIso, EmitTable) {
  zone_scope tz("XYZ-2");
  const date_time d(2001, 8, 31, 4, 24, 14, 750);
  struct row {
    uint32_t dtyp;
    const char* text;
  };
  // Without the 0x10 bit the stored clock is written as it is; with it the time is shifted to the
  // process zone, 04:24 to 06:24, and the offset appended. The seconds bit has no effect without
  // the time bit, and no flags at all still give the date. The 750 ms are dropped from the text.
  const row rows[] = {
      {0, "2001-08-31"},
      {1, "2001-08-31"},
      {2, "04:24"},
      {3, "2001-08-31T04:24"},
      {4, "2001-08-31"},
      {5, "2001-08-31"},
      {6, "04:24:14"},
      {7, "2001-08-31T04:24:14"},
      {0x10, "2001-08-31+02:00"},
      {0x11, "2001-08-31+02:00"},
      {0x12, "06:24+02:00"},
      {0x13, "2001-08-31T06:24+02:00"},
      {0x16, "06:24:14+02:00"},
      {0x17, "2001-08-31T06:24:14+02:00"},
  };
  for (const row& r : rows) EXPECT_STREQ(d.emit_iso(r.dtyp).c_str(), r.text) << r.dtyp;

  // A zone behind UTC, with minutes; a zone without offset writes +00:00.
  {
    // The inner scope changes the zone for this block. 04:24:14 less 5:30 falls on the evening
    // before, so the date has to change too.
    zone_scope west("ABC+5:30");
    EXPECT_STREQ(d.emit_iso(0x17).c_str(), "2001-08-30T22:54:14-05:30");
  }
  {
    zone_scope utc("UTC0");
    EXPECT_STREQ(d.emit_iso(0x17).c_str(), "2001-08-31T04:24:14+00:00");
  }
}

TEST(DateTimeIso, ParseThenEmitRoundTrips) {
  zone_scope tz("XYZ-2");
  // Zoned output uses the process zone and not the one in the text, so the zoned samples carry
  // +02:00 to match the scope above. The year 1 sample needs its padding to four digits.
  for (const char* text : {"2001-08-31", "12:01", "23:59:58", "2001-08-31T04:24", "0001-01-01T00:00:00",
                           "9999-12-31T23:59:59", "2001-08-31T06:24:14+02:00", "06:24+02:00"}) {
    uint32_t dtyp = 0;
    const date_time dt = date_time::parse_iso(make_slice(text), dtyp);
    EXPECT_STREQ(dt.emit_iso(dtyp).c_str(), text);
  }
}

TEST(DateTimeIso, ParseZone) {
  zone_scope tz("XYZ-2");
  struct row {
    const char* text;
    int64_t offset;
  };
  // A zone without a sign is ahead of UTC, and a blank may follow the sign. Text that does not
  // parse gives 0, the same result as UTC, so the return value cannot report a bad zone.
  const row rows[] = {
      {"UTC", 0},
      {"utc", 0},
      {"Utc", 0},
      {"local", 2 * 3600 * tps},
      {"-05:30", -(5 * 3600 + 30 * 60) * tps},
      {"+01:15", (3600 + 15 * 60) * tps},
      {"03:00", 3 * 3600 * tps},
      {"- 3:00", -3 * 3600 * tps},
      {"03:00x", 0},
      {"03", 0},
      {"03:", 0},
      {"", 0},
  };
  for (const row& r : rows) EXPECT_EQ(date_time::parse_zone(make_slice(r.text)), r.offset) << r.text;
  // The first argument is true for ahead of UTC and false for behind; hours and minutes carry no
  // sign.
  EXPECT_EQ(date_time::zone_offset(true, 2, 30), (2 * 3600 + 30 * 60) * tps);
  EXPECT_EQ(date_time::zone_offset(false, 1, 0), -3600 * tps);
  EXPECT_EQ(date_time::zone_offset(true, 0xFFFFFFFFu, 0), INT64_MAX);  // saturates
}

// --- start-up self-check ----------------------------------------------------------------------

TEST(DateTimeSelfCheck, PassesWithTheReader) {
  dravin_test::report_recorder rec;
  // parse_iso accepts narrow and wide text in these tests; the cast picks the form whose address
  // is passed.
  EXPECT_EQ(tool::date_time_self_check::run(static_cast<tool::date_time_self_check::reader>(&date_time::parse_iso)),
            0u);
  EXPECT_EQ(rec.size(), 0u);
  tool::date_time_self_check again;  // the constructor runs the same checks
  EXPECT_EQ(rec.size(), 0u);
}

// A reader that loses the seconds and the zone reports the checks that
// depend on them, with the tested expressions as their texts.
TEST(DateTimeSelfCheck, ReportsWhatABrokenReaderGetsWrong) {
  dravin_test::report_recorder rec;
  const auto broken = [](tool::slice<char> text, uint32_t& dtyp) {
    date_time d = date_time::parse_iso(text, dtyp);
    // Three separate losses, the seconds, the milliseconds and the UTC flag, account for the three
    // failed checks expected below.
    d.set_seconds(0);
    d.set_millis(0);
    dtyp &= ~uint32_t(date_time::DT_UTC);
    return d;
  };
  EXPECT_EQ(tool::date_time_self_check::run(broken), 3u);
  EXPECT_EQ(rec.size(), 3u);
  EXPECT_TRUE(rec.saw(
      "dtyp == (date_time::DT_HAS_DATE | date_time::DT_HAS_TIME | date_time::DT_HAS_SECONDS | date_time::DT_UTC)"));
  EXPECT_TRUE(rec.saw("dt.seconds() == 14"));
  EXPECT_TRUE(rec.saw("dt.millis() == 500"));
  for (const auto& r : rec.reports()) EXPECT_EQ(r.file, "engine/tool/tl_datetime");

  // Clearing the recorder keeps reports of the first run from satisfying the lookups for the
  // second.
  rec.clear();
  // This reader finds nothing in whatever it is given, so its year is 1601 and its flags are 0,
  // and checks on fields, flags and written text fail together.
  const auto empty = [](tool::slice<char>, uint32_t& dtyp) {
    dtyp = 0;
    return date_time();
  };
  EXPECT_GT(tool::date_time_self_check::run(empty), 10u);
  EXPECT_TRUE(rec.saw("dt.year() == 2001"));
  EXPECT_TRUE(rec.saw("dtyp == date_time::DT_HAS_TIME"));
  EXPECT_TRUE(rec.saw("dt.emit_iso(dtyp) == \"12:01\""));
}

}  // namespace
