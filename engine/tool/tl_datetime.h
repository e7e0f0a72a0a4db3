// tool::date_time: the engine's date and time value.
//
// A value is a signed 64-bit count of 100-nanosecond ticks since
// 1601-01-01 00:00:00 of the proleptic Gregorian calendar, counted on the
// value's own wall clock, paired with the zone offset (in ticks) that was
// added to a UTC instant to give that count. The UTC instant is
// ticks - zone_offset; a value without a zone has offset 0.
//
// A time of day without a date is stored with the day count -584755, one day
// before 0000-01-01; it splits back to year 0, January 1, at its time.
//
// Text forms: ISO 8601 dates and times (parse_iso / emit_iso) and zone texts
// (parse_zone). Number text is read and written without the process locale.
#pragma once

#include <cstdint>
#include <ctime>

#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace tool {

class date_time {
 public:
  // Which parts a date text held (and which parts emit_iso writes).
  enum : uint32_t {
    DT_HAS_DATE = 1,
    DT_HAS_TIME = 2,
    DT_HAS_SECONDS = 4,
    DT_UTC = 0x10,
  };

  static constexpr int64_t ticks_per_second = 10000000;
  static constexpr int64_t ticks_per_day = 86400 * ticks_per_second;
  // Day number of 1601-01-01 counted from 0000-01-01 as day 0.
  static constexpr int32_t epoch_day = 584754;
  // Day count (from 1601-01-01) of a time of day without a date.
  static constexpr int32_t time_only_day = -584755;
  static constexpr int32_t min_year = -29000;
  static constexpr int32_t max_year = 29000;

  // The calendar breakdown. Splitting fills all eleven; composing reads the
  // first nine.
  struct fields {
    int32_t year = 0;
    int32_t month = 0;        // 1-12
    int32_t day = 0;          // 1-31
    int32_t hours = 0;        // 0-23
    int32_t minutes = 0;      // 0-59
    int32_t seconds = 0;      // 0-59
    int32_t millis = 0;       // 0-999
    int32_t micros = 0;       // 0-999, within the millisecond
    int32_t nanos = 0;        // 0-900 in steps of 100, within the microsecond
    int32_t day_of_year = 0;  // 0-365
    int32_t day_of_week = 0;  // 0 Monday .. 6 Sunday
  };

  // --- construction ---------------------------------------------------------
  date_time() : _ticks(0), _zone_offset(0) {}
  explicit date_time(int64_t time) : _ticks(time), _zone_offset(0) {}
  date_time(const date_time& o) : _ticks(o._ticks), _zone_offset(o._zone_offset) {}
  // Composes the fields with offset 0; a year outside -29000..29000 leaves
  // the value at tick 0.
  date_time(int year, int month, int day, int hours = 0, int minutes = 0, int seconds = 0, int millis = 0,
            int micros = 0, int nanos = 0);
  // Assignment copies the wall-clock ticks only: the target keeps its own
  // zone offset.
  date_time& operator=(const date_time& o) {
    _ticks = o._ticks;
    return *this;
  }

  // Milliseconds since 1601-01-01, offset 0.
  static date_time from_millis(int64_t ms);
  // Milliseconds between 1601-01-01 and 1970-01-01.
  static constexpr int64_t unix_epoch_ms = 11644473600000;
  // A count of milliseconds since 1970-01-01 UTC (the number a script date
  // holds), truncated toward zero, as a UTC value. False, with `out`
  // untouched, for NaN, the infinities and instants the tick count cannot
  // hold (before -27627-04-19 or after 30828-09-14, see unix_millis_range).
  static bool from_unix_millis(double ms, date_time& out);
  // The first and the last millisecond since 1970-01-01 that
  // from_unix_millis takes.
  static void unix_millis_range(int64_t& first, int64_t& last);
  // From the calendar part of a C time structure (no zone conversion).
  static date_time from_tm(const struct tm& t);

  // --- raw record ---------------------------------------------------------------
  int64_t time() const { return _ticks; }
  int64_t zone_offset() const { return _zone_offset; }

  // --- calendar ------------------------------------------------------------------
  void to_fields(fields& f) const;
  // Sets the ticks from the first nine fields; false, with the ticks
  // unchanged, for a year outside -29000..29000 or a result beyond the
  // 64-bit tick range. The zone offset is not touched.
  bool from_fields(const fields& f);
  bool set_fields(int year, int month, int day, int hours, int minutes, int seconds, int millis, int micros, int nanos);

  int year() const { return split().year; }
  int month() const { return split().month; }
  int day() const { return split().day; }
  int hours() const { return split().hours; }
  int minutes() const { return split().minutes; }
  int seconds() const { return split().seconds; }
  int millis() const { return split().millis; }
  int micros() const { return split().micros; }
  int nanos() const { return split().nanos; }
  int day_of_week() const { return split().day_of_week; }
  int day_of_year() const { return split().day_of_year; }

  // Each setter splits the value, replaces one field and composes again.
  // Values outside a field's range carry into the larger units.
  bool set_year(int v);
  // Month m of the current year: the year grows by m / 12 and the month is
  // m mod 12, a remainder of 0 meaning December of the year before (12 stays
  // in the year, 13 is January of the next, 0 December of the previous).
  bool set_month(unsigned m);
  bool set_day(int v);
  bool set_hours(int v);
  bool set_minutes(int v);
  bool set_seconds(int v);
  bool set_millis(int v);
  bool set_micros(int v);
  bool set_nanos(int v);

  static bool is_leap_year(int year);
  // 0 for a month outside 1..12.
  static int days_in_month(int year, int month);
  // True when the ticks are not a whole number of days.
  bool has_time() const { return _ticks % ticks_per_day != 0; }

  // --- zones -----------------------------------------------------------------------
  // The local zone offset in force now, in ticks (and in milliseconds).
  static int64_t local_offset();
  static int64_t local_offset_ms() { return local_offset() / 10000; }
  // (positive ? 1 : -1) * (hours * 3600 + minutes * 60) seconds, in ticks.
  static int64_t zone_offset(bool positive, unsigned hours, unsigned minutes);

  // The shifts between zones saturate at the ends of the tick range
  // rather than wrap: a value near an end stays at that end.
  void to_utc() {
    _ticks = shifted(_ticks, _zone_offset, false);
    _zone_offset = 0;
  }
  void to_local() { to_zone(local_offset()); }
  void to_zone(int64_t offset) {
    to_utc();
    _zone_offset = offset;
    _ticks = shifted(_ticks, offset, true);
  }
  void to_zone_negated(int64_t amount) {
    to_utc();
    _zone_offset = amount == INT64_MIN ? INT64_MAX : -amount;
    _ticks = shifted(_ticks, amount, false);
  }
  // The UTC instant in milliseconds since 1601-01-01, truncated toward zero.
  int64_t utc_millis() const { return shifted(_ticks, _zone_offset, false) / 10000; }
  // The UTC instant in milliseconds since 1970-01-01, truncated toward
  // zero; every value has one, well inside a double's exact integers.
  int64_t unix_millis() const { return utc_millis() - unix_epoch_ms; }

  // The current time: UTC, or converted to the local zone unless `utc`.
  static date_time now(bool utc);
  // A fixed clock for programs that must see one day (the headless view's
  // clock sets it): while fixed, now() answers this UTC instant in ticks
  // instead of reading the system clock. Process-wide.
  static void fix_now(int64_t utc_ticks);
  static void release_now();

  // Fills a C time structure (cleared first; Sunday is weekday 0). Always
  // true.
  bool to_tm(struct tm& t) const;

  // --- ISO 8601 text ------------------------------------------------------------------
  // Reads "YYYY-MM-DD", "hh:mm[:ss[.fff]]" or both joined by "T", "t" or a
  // space, followed by an optional "Z"/"z" or a signed "hh[:mm]" offset;
  // white space around the text is ignored. `dtyp` receives the DT_* bits
  // of the parts present. Text that does not read gives dtyp 0 and the zero
  // value. A text with a zone gives a UTC value (offset 0).
  static date_time parse_iso(slice<char> text, uint32_t& dtyp);
  static date_time parse_iso(slice<char16_t> text, uint32_t& dtyp);
  // Writes the parts that `dtyp` selects; with DT_UTC the value is shown in
  // the local zone, followed by the local offset in force now ("+02:00").
  string emit_iso(uint32_t dtyp) const;

  // "local" gives the local offset, "utc" and "UTC" 0, "[+|-]hh:mm" that
  // offset; anything else 0.
  static int64_t parse_zone(slice<char> text);

 private:
  fields split() const {
    fields f;
    to_fields(f);
    return f;
  }
  // ticks + amount (or - amount), held at the ends of the 64-bit range.
  static int64_t shifted(int64_t ticks, int64_t amount, bool add) {
    int64_t r;
    if (!(add ? __builtin_add_overflow(ticks, amount, &r) : __builtin_sub_overflow(ticks, amount, &r))) return r;
    return (add ? amount > 0 : amount < 0) ? INT64_MAX : INT64_MIN;
  }

  int64_t _ticks;
  int64_t _zone_offset;
};

// The start-up check of the ISO reader and writer. One static instance runs
// it when the library is loaded; a failed check is reported through the
// check hook with the tested expression.
struct date_time_self_check {
  using reader = date_time (*)(slice<char> text, uint32_t& dtyp);
  date_time_self_check();
  // Runs every check with the given reader; returns the number that failed.
  static unsigned run(reader read);
};

}  // namespace tool
