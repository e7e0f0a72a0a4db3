// Date: the constructor and its statics, the field getters and setters, the
// conversions, the string forms and Date.parse, under pinned time zones
// (a fixed zone east of UTC, UTC itself, zones west of UTC and on a half
// hour, and a zone with daylight saving time).
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <string>

#include "tests/jsengine/builtin_case_table.h"

namespace {

using jstest::script_case;

// Evaluates small scripts against an engine whose process runs in a chosen time zone and compares
// the resulting text with the expected text; a leading "!" in a table row stands for a thrown
// error and its message. SetUp saves TZ and pins a zone before it starts the base fixture, and
// TearDown stops the base fixture before it puts TZ back. The table tests rely on that pinned
// zone, one hour east of UTC. Later tests call set_zone again while the engine is running, so
// local conversions have to follow the change.
class date_test : public jstest::builtin_fixture {
 protected:
  void SetUp() override {
    const char* tz = getenv("TZ");
    // An unset TZ and an empty one mean different things to the C library, so the two are kept
    // apart and TearDown can restore either.
    had_tz = tz != nullptr;
    // Copied right away, because the setenv in set_zone may invalidate the pointer that getenv
    // returned.
    if (tz) saved_tz = tz;
    // POSIX zone strings count the hours to add to local time to reach UTC, so the sign is the
    // reverse of the printed one: "CET-1" prints as GMT+0100.
    set_zone("CET-1");  // one hour east of UTC, no daylight saving
    jstest::builtin_fixture::SetUp();
  }
  void TearDown() override {
    jstest::builtin_fixture::TearDown();
    if (had_tz)
      setenv("TZ", saved_tz.c_str(), 1);
    else
      unsetenv("TZ");
    // Changing the variable is not enough for localtime_r, which need not look at TZ again; tzset
    // makes the C library read it.
    tzset();
  }
  // Acts on the whole process, not just on this fixture, which is why TearDown has to undo it.
  static void set_zone(const char* tz) {
    setenv("TZ", tz, 1);
    tzset();
  }
  bool had_tz = false;
  std::string saved_tz;
};

// Fields are converted from left to right, and a non-finite one ends the conversion: after a month
// of Infinity, or a year of NaN in Date.UTC, the valueOf of the next argument is not called. An
// eighth argument is ignored, even one that would throw. An exception from a field that is
// converted reaches the caller.
TEST_F(date_test, constructor_and_statics) {
  // Years are cut to integers before 0 to 99 are moved to the 1900s, so 99.9 gives 1999 and 100
  // stays 100. Hour 24 on 31 January is local midnight of 1 February, which is 23:00 UTC the day
  // before. A time of -0.5 becomes plain 0, not -0. The limit is 8.64e15 milliseconds on either
  // side of 1970; one more gives NaN.
  const script_case cases[] = {
      {"new Date(2024, 0, 31, 24).toISOString()", "2024-01-31T23:00:00.000Z"},
      {"new Date(99, 0).getFullYear() + ' ' + new Date(99.9, 0).getFullYear() + ' ' + new Date(100, 0).getFullYear()",
       "1999 1999 100"},
      {"var n = 0; var d = new Date(2024, Infinity, {valueOf() { n++; return 1; }}); isNaN(d.getTime()) + ' ' + n",
       "true 0"},
      {"new Date(2024, 0, 1, 0, 0, 0, 0, {valueOf() { throw 1; }}).getDate()", "1"},
      {"new Date(2024, {valueOf() { throw new RangeError('conv'); }})", "!RangeError: conv"},
      {"Date.UTC(2024)", "1704067200000"},
      {"Date.UTC(-271821, 3, 20)", "-8640000000000000"},
      {"Date.UTC(275760, 8, 13, 0, 0, 0, 1)", "NaN"},
      {"Date.UTC() + ' ' + Date.UTC(NaN, {valueOf() { throw 1; }})", "NaN NaN"},
      {"Date.UTC(2024, 1e20) + ' ' + Date.UTC(1e300) + ' ' + Date.UTC(2024, 0, -1e300)", "NaN NaN NaN"},
      {"Date.UTC(2024, -1, 1) === Date.UTC(2023, 11, 1)", "true"},
      {"new Date(new Date(5)).getTime() + ' ' + new Date(8.64e15).getTime() + ' ' + new Date(8.64e15 + 1).getTime()",
       "5 8640000000000000 NaN"},
      {"Object.is(new Date(-0.5).getTime(), 0) + ' ' + new Date(1.9).getTime()", "true 1"},
      {"new Date('2024-01-02').getTime() + ' ' + new Date(true).getTime()", "1704153600000 1"},
      {"new Date({[sym.toPrimitive]() { return '2024-01-02T10:00Z'; }}).getTime()", "1704189600000"},
      {"typeof Date() + ' ' + typeof Date(2020, 1) + ' ' + Date(2020, 1).length", "string string 33"},
      {"var a = Date.now(); var b = new Date().getTime(); typeof a + ' ' + (b >= a) + ' ' + (a > 1.7e12)",
       "number true true"},
      {"class D extends Date {}; var d = new D(0); (d instanceof D) + ' ' + d.getTime()", "true 0"},
      {"Date.length + ' ' + Date.UTC.length + ' ' + Date.parse.length + ' ' + Date.prototype.setHours.length",
       "7 7 1 4"},
      {"Object.prototype.toString.call(Date.prototype) + ' ' + (Date.prototype.toGMTString === "
       "Date.prototype.toUTCString)",
       "[object Object] true"},
  };
  // Date called without new ignores its arguments and returns the current time as text. Its length
  // of 33 is 16 for "Thu Jan 01 1970 ", 9 for "01:00:00 " and 8 for "GMT+0100".
  run_cases(cases);
}

// A setter reads the stored time before it converts its arguments. With a start of NaN it returns
// NaN and stores nothing, so the 7 set from inside valueOf survives; with a start of 0 it computes
// 3600000 from that 0 and overwrites the NaN set meanwhile. The year setters differ: they treat
// NaN as time 0, so an invalid date becomes valid again. If a conversion throws, the date keeps
// its old time.
TEST_F(date_test, getters_and_setters) {
  // Fields out of range carry over: month -1 of 2024 is December 2023, day 32 of January is 1
  // February, and 29 February moved to 2023 becomes 1 March. setUTCHours(1, 2, 3, 4) from 0 is
  // 3600000 + 120000 + 3000 + 4 = 3723004. A setter called without arguments makes the date NaN.
  const script_case cases[] = {
      {"var d = new Date(2024, 5, 1); d.getYear() + ' ' + d.getMonth() + ' ' + d.getDate() + ' ' + d.getDay()",
       "124 5 1 6"},
      {"var d = new Date(2024, 5, 1); d.setYear(99); d.getFullYear()", "1999"},
      {"var d = new Date(2024, 5, 1); d.setYear(2000.7); d.getFullYear()", "2000"},
      {"var d = new Date(NaN); d.setYear(2001); d.toISOString()", "2000-12-31T23:00:00.000Z"},
      {"var d = new Date(2024, 5, 1); d.setHours() + ' ' + d.getTime()", "NaN NaN"},
      {"var d = new Date(NaN); d.setFullYear(2020); d.toISOString()", "2019-12-31T23:00:00.000Z"},
      {"var d = new Date(NaN); d.setUTCFullYear(2020, 1); d.toISOString()", "2020-02-01T00:00:00.000Z"},
      {"var d = new Date(NaN); d.setMonth(5)", "NaN"},
      {"var d = new Date(NaN); d.setUTCHours({valueOf() { d.setTime(7); return 1; }}) + ' ' + d.getTime()", "NaN 7"},
      {"var d = new Date(0); d.setUTCHours({valueOf() { d.setTime(NaN); return 1; }})", "3600000"},
      {"var d = new Date(2024, 2, 15); d.setMonth(-1); d.getFullYear() + ' ' + d.getMonth()", "2023 11"},
      {"var d = new Date(2024, 2, 15); d.setMonth(12); d.getFullYear() + ' ' + d.getMonth()", "2025 0"},
      {"var d = new Date(2024, 1, 29); d.setFullYear(2023); d.getMonth() + ' ' + d.getDate()", "2 1"},
      {"new Date(0).getUTCDay() + ' ' + new Date(-1).getUTCDay() + ' ' + new Date(-1).getUTCFullYear()", "4 3 1969"},
      {"var d = new Date(0); d.setUTCHours(1, 2, 3, 4)", "3723004"},
      {"var d = new Date(0); d.setUTCHours(1, 2, 3, 4, 5)", "3723004"},
      {"var d = new Date(0); d.setUTCMinutes(1, NaN); d.getTime()", "NaN"},
      {"var d = new Date(0); try { d.setUTCMinutes(5, {valueOf() { throw 1; }}); } catch (e) {} d.getTime()", "0"},
      {"var d = new Date(0); d.setMilliseconds(-1) + ' ' + d.getUTCFullYear()", "-1 1969"},
      {"var d = new Date(0); d.setUTCDate(32); d.getUTCMonth() + ' ' + d.getUTCDate()", "1 1"},
      {"var d = new Date(0); d.setTime(8.64e15 + 1) + ' ' + d.setTime('12') + ' ' + d.setTime()", "NaN 12 NaN"},
      {"new Date(2024, 0, 1).getTimezoneOffset() + ' ' + new Date(NaN).getTimezoneOffset()", "-60 NaN"},
      {"new Date(NaN).getHours() + ' ' + new Date(NaN).getUTCDay()", "NaN NaN"},
      {"Date.prototype.getTime.call({})", "!TypeError: not a Date object"},
      {"Date.prototype.getTime.call(Date.prototype)", "!TypeError: not a Date object"},
      {"Date.prototype.getHours.call(5)", "!TypeError: not a Date object"},
      {"Date.prototype.setHours.call({}, 1)", "!TypeError: not a Date object"},
      {"var n = 0; try { Date.prototype.setTime.call({}, {valueOf() { n++; }}); } catch (e) { n += e.message }",
       "0not a Date object"},
      {"Date.prototype.setYear.call({}, 1)", "!TypeError: not a Date object"},
      {"Date.prototype.getTimezoneOffset.call({})", "!TypeError: not a Date object"},
      {"var d = new Date(8.64e15); d.setUTCMilliseconds(1)", "NaN"},
      {"var d = new Date(-8.64e15); d.getUTCFullYear() + ' ' + d.getUTCMonth() + ' ' + d.getUTCDate()", "-271821 3 20"},
      {"var d = new Date(8.64e15); d.getUTCFullYear() + ' ' + d.getUTCMonth() + ' ' + d.getUTCDate()", "275760 8 13"},
  };
  // The receiver is checked before the argument is converted: in the setTime row n is still 0 when
  // the message is added to it, hence "0not a Date object". Date.prototype is itself no date and
  // is refused like a plain object.
  run_cases(cases);
}

// The default hint of a date is text, so + joins strings, and "GMT+0100" followed by 1 reads
// "GMT+01001". Subtraction and < ask for a number and work on milliseconds. Hint names are matched
// exactly: "integer" counts as a number, "Number" is refused.
TEST_F(date_test, conversions) {
  // toJSON first turns its receiver into a primitive with the number hint. A number that isn't
  // finite gives null without a call to toISOString, so an invalid date yields null where
  // toISOString would throw. Other receivers need just a toISOString method, not a real date.
  const script_case cases[] = {
      {"new Date(0)[sym.toPrimitive]('integer') + ' ' + new Date(0)[sym.toPrimitive]('number')", "0 0"},
      {"new Date(0)[sym.toPrimitive]('default')", "Thu Jan 01 1970 01:00:00 GMT+0100"},
      {"new Date(0)[sym.toPrimitive]('string')", "Thu Jan 01 1970 01:00:00 GMT+0100"},
      {"new Date(0)[sym.toPrimitive](1)", "!TypeError: invalid hint"},
      {"new Date(0)[sym.toPrimitive]('Number')", "!TypeError: invalid hint"},
      {"new Date(0)[sym.toPrimitive]()", "!TypeError: invalid hint"},
      {"Date.prototype[sym.toPrimitive].call(1, 'number')", "!TypeError: not an object"},
      {"Date.prototype[sym.toPrimitive].call({valueOf() { return 7; }}, 'number')", "7"},
      {"(new Date(0) + 1) + ' ' + (new Date(5) - 1) + ' ' + (new Date(5) < new Date(6))",
       "Thu Jan 01 1970 01:00:00 GMT+01001 4 true"},
      {"String(new Date(NaN).toJSON())", "null"},
      {"new Date(0).toJSON()", "1970-01-01T00:00:00.000Z"},
      {"Date.prototype.toJSON.call({toISOString() { return 'x'; }})", "x"},
      {"Date.prototype.toJSON.call({valueOf() { return Infinity; }, toISOString() { return 'x'; }}) === null", "true"},
      {"Date.prototype.toJSON.call({})", "!TypeError: object needs toISOString method"},
      {"Date.prototype.toJSON.call(null)", "!TypeError: cannot convert to object"},
      {"JSON.stringify({d: new Date(Date.UTC(2024, 0, 2))})", "{\"d\":\"2024-01-02T00:00:00.000Z\"}"},
  };
  run_cases(cases);
}

// toISOString takes an argument here: a true value prints local time with its offset, while 0 or
// none prints UTC with Z. On an invalid date the local form returns "Invalid Date", whereas the
// plain form throws a RangeError.
TEST_F(date_test, string_forms) {
  // The ISO form writes years outside 0 to 9999 with a sign and six digits; the other forms write
  // a negative year as a minus and four digits, such as -0044. Year 0 has to be set through
  // setUTCFullYear, because Date.UTC(0, 0, 1) means 1900. In the twelve-hour clock both 0:30 and
  // 12:30 show as 12:30, told apart by AM and PM.
  const script_case cases[] = {
      {"var d = new Date(Date.UTC(2024, 0, 2, 9, 5, 3, 7)); [d.toISOString(), d.toUTCString(), d.toGMTString(),"
       " d.toString(), d.toDateString(), d.toTimeString(), d.toLocaleString(), d.toLocaleDateString(),"
       " d.toLocaleTimeString(), d.toISOString(true), d.toISOString(0)].join('|')",
       "2024-01-02T09:05:03.007Z|Tue, 02 Jan 2024 09:05:03 GMT|Tue, 02 Jan 2024 09:05:03 GMT|"
       "Tue Jan 02 2024 10:05:03 GMT+0100|Tue Jan 02 2024|10:05:03 GMT+0100|01/02/2024, 10:05:03 AM|"
       "01/02/2024|10:05:03 AM|2024-01-02T10:05:03.007+01:00|2024-01-02T09:05:03.007Z"},
      {"var r = [], ds = [new Date(2024, 0, 2, 0, 30), new Date(2024, 0, 2, 12, 30), new Date(2024, 0, 2, 23, 15),"
       " new Date(2024, 0, 2, 11, 59, 59)]; for (var d of ds) r.push(d.toLocaleTimeString()); r.join('|')",
       "12:30:00 AM|12:30:00 PM|11:15:00 PM|11:59:59 AM"},
      {"new Date(Date.UTC(10000, 0, 1)).toISOString()", "+010000-01-01T00:00:00.000Z"},
      {"new Date(Date.UTC(-1, 0, 1)).toISOString()", "-000001-01-01T00:00:00.000Z"},
      {"new Date(Date.UTC(0, 0, 1)).toISOString()", "1900-01-01T00:00:00.000Z"},
      {"var d = new Date(0); d.setUTCFullYear(0); d.toISOString()", "0000-01-01T00:00:00.000Z"},
      {"var d = new Date(0); d.setUTCFullYear(-44, 2, 15); d.toUTCString().slice(12) + '|' + "
       "d.toLocaleDateString()",
       "-0044 00:00:00 GMT|03/15/-0044"},
      {"new Date(-8.64e15).toISOString() + ' ' + new Date(8.64e15).toISOString()",
       "-271821-04-20T00:00:00.000Z +275760-09-13T00:00:00.000Z"},
      {"var d = new Date(NaN); [d.toString(), d.toUTCString(), d.toDateString(), d.toLocaleString(),"
       " d.toISOString(true), String(d)].join('|')",
       "Invalid Date|Invalid Date|Invalid Date|Invalid Date|Invalid Date|Invalid Date"},
      {"new Date(NaN).toISOString()", "!RangeError: Date value is NaN"},
      {"Date.prototype.toString.call({})", "!TypeError: not a Date object"},
      {"Date.prototype.toISOString.call(1, true)", "!TypeError: not a Date object"},
  };
  run_cases(cases);
}

// Two layouts are accepted. In the ISO-like one a date alone is UTC, while a date with a time and
// no offset is local: 10:00 in this zone is 09:00 UTC, 1704186000000. In the text one a missing
// offset means UTC. The offset needs four digits; the ISO-like layout allows a colon in it, the
// text layout does not. Characters left over after an ISO-like date make the result NaN.
TEST_F(date_test, parse_table) {
  // Fields that are too large carry over instead of failing: month 13 is the next January, 30
  // February 2024 is 1 March, 24:00 is the next midnight. Numbers with far too many digits give
  // NaN. Fraction digits count by position, so .5 is 500 ms and .05 is 50 ms, and the rest is
  // rounded: .9995 is 999.5 ms, which moves on to the next full second.
  const script_case cases[] = {
      {"Date.parse('2024-01-02')", "1704153600000"},
      {"Date.parse('2024-01-02T10:00')", "1704186000000"},
      {"Date.parse('2024-01-02T10:00Z')", "1704189600000"},
      {"Date.parse('2024-01-02T10:00+01:00') + ' ' + Date.parse('2024-01-02T10:00+0100')",
       "1704186000000 1704186000000"},
      {"Date.parse('2024-01-02T10:00-00:30')", "1704191400000"},
      {"Date.parse('2024-01-02 10:00') + ' ' + Date.parse('2024-01-02T') + ' ' + Date.parse('2024-01-02T10:00+01')",
       "NaN NaN NaN"},
      {"Date.parse('2024-01-02T10:00+01:000') + ' ' + Date.parse('2024-01-02T10:00+01-00') + ' ' +"
       " Date.parse('2024-01-02T10:00Zx') + ' ' + Date.parse('2024-01-02x')",
       "NaN NaN NaN NaN"},
      {"Date.parse('2024-01-02T10:00:00.9995Z')", "1704189601000"},
      {"Date.parse('2024-01-02T10:00:00.5Z') + ' ' + Date.parse('2024-01-02T10:00:00.05Z') + ' ' +"
       " Date.parse('2024-01-02T10:00:00.1234Z')",
       "1704189600500 1704189600050 1704189600123"},
      {"Date.parse('2024-01-02T10:00:00.Z')", "NaN"},
      {"Date.parse('-000000-01-01') + ' ' + Date.parse('+002024-01-01') + ' ' + Date.parse('2024-13-01')",
       "NaN 1704067200000 1735689600000"},
      {"Date.parse('2024') + ' ' + Date.parse('2024-02') + ' ' + Date.parse('-1-01-01') + ' ' + Date.parse('1-1-1')",
       "1704067200000 1706745600000 -62198755200000 -62135596800000"},
      {"Date.parse('2024-01-02T24:00Z') + ' ' + Date.parse('2024-02-30')", "1704240000000 1709251200000"},
      {"Date.parse('99999999999999999999999999-01-01') + ' ' + Date.parse('2024-01-99999999999999999999999')",
       "NaN NaN"},
      {"Date.parse('Tue Jan 02 2024 10:00:00 GMT+0100 (CET)')", "1704186000000"},
      {"Date.parse('Tue, 02 Jan 2024 10:00:00 GMT')", "1704189600000"},
      {"Date.parse('Tue Jan 02 2024 10:00:00') + ' ' + Date.parse('Xyz   Jan   02   2024   10:00:00')",
       "1704189600000 1704189600000"},
      {"Date.parse('Tue Jan 02 2024 10:00:00 GMT-0130') + ' ' + Date.parse('Tue Jan 02 2024 10:00:00 GMT+01:00')",
       "1704195000000 NaN"},
      {"Date.parse('Jan 02 2024 10:00:00') + ' ' + Date.parse('Tue Jan 02 2024') + ' ' +"
       " Date.parse('Tue jan 02 2024 10:00:00') + ' ' + Date.parse('Tue Jan 02 2024 10:00')",
       "NaN NaN NaN NaN"},
      {"Date.parse('') + ' ' + Date.parse('Tue') + ' ' + Date.parse('Tue ') + ' ' + Date.parse()", "NaN NaN NaN NaN"},
      {"Date.parse({toString() { return '2024'; }})", "1704067200000"},
      {"Date.parse({toString() { throw new RangeError('text'); }})", "!RangeError: text"},
      {"Date.parse('\\u{0661}024-01-01') + ' ' + Date.parse('2024\\u2010' + '01-01')", "NaN NaN"},
  };
  // The text layout needs some word in the weekday's place but doesn't check it, so "Xyz" passes,
  // as do repeated spaces. The month name must match in case, and the seconds must be present.
  // Digits and hyphens from outside ASCII are not taken for the plain ones.
  run_cases(cases);
}

// Every form the engine prints reads back to the same time (to the second
// where the form has no milliseconds), in zones east and west of UTC, on a
// half hour and with daylight saving time.
TEST_F(date_test, printed_forms_parse_back) {
  // "EST5" and "XST+3:45" lie west of UTC despite the missing or positive sign. The last entry
  // adds summer time from the last Sunday of March to the last Sunday of October.
  for (const char* zone : {"CET-1", "UTC0", "EST5", "XST+3:45", "CET-1CEST,M3.5.0,M10.5.0/3"}) {
    set_zone(zone);
    // The script collects a label for each failed round trip, so an empty string means success. s
    // is t rounded down to a full second; the double remainder keeps that right for negative
    // times, as for -1, where it yields 999 and s = -1000. At the ends of the range the local text
    // can lie beyond the limit, so the parser has to apply the offset before it checks the range.
    EXPECT_EQ(
        value("var bad = [];"
              "for (var t of [0, -1, 1704189903007, -62198755200000 + 12345, Date.UTC(-44, 2, 15, 23, 59, 59, 999),"
              " 8.64e15, -8.64e15, Date.UTC(10000, 0, 1)]) {"
              "  var d = new Date(t), s = t - (((t % 1000) + 1000) % 1000);"
              "  if (Date.parse(d.toISOString()) !== t) bad.push('iso ' + t);"
              "  if (Date.parse(d.toISOString(true)) !== t) bad.push('isolocal ' + t);"
              "  if (Date.parse(d.toString()) !== s) bad.push('text ' + t);"
              "  if (Date.parse(d.toUTCString()) !== s) bad.push('utc ' + t);"
              "  if (new Date(d.toString()).getTime() !== s) bad.push('ctor ' + t); }"
              "bad.join()"),
        "")
        << zone;
  }
}

TEST_F(date_test, other_zones) {
  set_zone("UTC0");
  // With an offset of zero the local ISO form still writes +00:00, not Z.
  EXPECT_EQ(value("var d = new Date(0); [d.toString(), d.getTimezoneOffset(), d.toISOString(true),"
                  " Date.parse('1970-01-01T00:00'), new Date(1970, 0).getTime()].join('|')"),
            "Thu Jan 01 1970 00:00:00 GMT+0000|0|1970-01-01T00:00:00.000+00:00|0|0");
  set_zone("EST5");
  // Midnight UTC is 19:00 of the previous day here, so weekday, month and year change as well:
  // Wednesday, day 3, in 1969. Read as local time, midnight of 1 January is 5 hours after time 0,
  // 18000000 ms.
  EXPECT_EQ(value("var d = new Date(0); [d.toString(), d.getTimezoneOffset(), d.toISOString(true), d.getDay(),"
                  " d.toLocaleString(), Date.parse('1970-01-01T00:00')].join('|')"),
            "Wed Dec 31 1969 19:00:00 GMT-0500|300|1969-12-31T19:00:00.000-05:00|3|12/31/1969, 07:00:00 PM|"
            "18000000");
  set_zone("XST-5:30");
  // The offset is 330 minutes east; getTimezoneOffset counts west as positive and returns -330,
  // the opposite of the printed +0530.
  EXPECT_EQ(value("var d = new Date(0); [d.toTimeString(), d.getTimezoneOffset(), d.toISOString(true),"
                  " Date.parse(d.toString())].join('|')"),
            "05:30:00 GMT+0530|-330|1970-01-01T05:30:00.000+05:30|0");
  set_zone("XST+3:45");
  // A western offset with minutes shows that the sign stands once in front: 225 minutes print as
  // -0345, and 24:00 less 3:45 is 20:15.
  EXPECT_EQ(value("new Date(0).toTimeString() + '|' + new Date(0).toISOString(true)"),
            "20:15:00 GMT-0345|1969-12-31T20:15:00.000-03:45");
}

// Under a zone with daylight saving time, every date is converted with the
// offset in force now, whatever its season.
TEST_F(date_test, daylight_saving_zone_uses_current_offset) {
  set_zone("CET-1CEST,M3.5.0,M10.5.0/3");
  time_t now = time(nullptr);
  struct tm tm;
  ASSERT_TRUE(localtime_r(&now, &tm));
  // tm_gmtoff holds seconds east of UTC, while getTimezoneOffset returns minutes west of it, hence
  // the minus and the division.
  int offset = static_cast<int>(-tm.tm_gmtoff / 60);  // -60 in winter, -120 in summer
  std::string expected = std::to_string(offset);
  // The January and the July date are held to the same number, so whatever the season of the run,
  // one of them differs from what the C library would give for that date.
  EXPECT_EQ(value("new Date(2024, 0, 15).getTimezoneOffset()"), expected);
  EXPECT_EQ(value("new Date(2024, 6, 15).getTimezoneOffset()"), expected);
  // Local noon minus UTC noon has the sign of getTimezoneOffset: two hours east, local noon is
  // 10:00 UTC and the difference is -120 minutes. The constructor and the parser must agree on it.
  EXPECT_EQ(value("(new Date(2024, 6, 15, 12).getTime() - Date.UTC(2024, 6, 15, 12)) / 60000 + ' ' +"
                  " (Date.parse('2024-01-15T12:00') - Date.UTC(2024, 0, 15, 12)) / 60000"),
            expected + " " + expected);
  // Fields are set and read back with the same offset, so 12:34 comes back unchanged even if that
  // offset is wrong for July.
  EXPECT_EQ(value("var d = new Date(2024, 6, 15, 12, 34); d.getHours() + ':' + d.getMinutes() + ' ' +"
                  " (Date.parse(d.toString()) === d.getTime())"),
            "12:34 true");
}

// The printed forms and the local-time entries of the parse table under UTC
// and under a zone with daylight saving time (whose offset is the one in force
// now, for summer and winter dates alike).
TEST_F(date_test, forms_and_parse_table_under_utc_and_a_daylight_saving_zone) {
  for (const char* zone : {"UTC0", "CET-1CEST,M3.5.0,M10.5.0/3"}) {
    set_zone(zone);
    time_t now = time(nullptr);
    struct tm tm;
    ASSERT_TRUE(localtime_r(&now, &tm));
    int east = static_cast<int>(tm.tm_gmtoff / 60);  // 0, 60 or 120
    char gmt[16], iso[16];
    // The plus sign can be fixed because neither zone lies west of UTC.
    snprintf(gmt, sizeof gmt, "+%02d%02d", east / 60, east % 60);
    snprintf(iso, sizeof iso, "+%02d:%02d", east / 60, east % 60);
    char hour[16];
    // 9 plus 0, 1 or 2 stays before noon on the same day, so the same two digits serve the 24-hour
    // forms and the twelve-hour one, which can keep its AM.
    snprintf(hour, sizeof hour, "%02d", 9 + east / 60);
    std::string h = hour;
    // 2024-07-15T09:05:03.007Z and 2024-01-15T09:05:03.007Z
    EXPECT_EQ(value("[Date.UTC(2024, 6, 15, 9, 5, 3, 7), Date.UTC(2024, 0, 15, 9, 5, 3, 7)].map(t => {"
                    " var d = new Date(t); return [d.toString(), d.toTimeString(), d.toLocaleString(),"
                    " d.toISOString(true), d.toUTCString(), d.toISOString()].join('|'); }).join('#')"),
              "Mon Jul 15 2024 " + h + ":05:03 GMT" + gmt + "|" + h + ":05:03 GMT" + gmt + "|07/15/2024, " + h +
                  ":05:03 AM|2024-07-15T" + h + ":05:03.007" + iso +
                  "|Mon, 15 Jul 2024 09:05:03 GMT|2024-07-15T09:05:03.007Z#"
                  "Mon Jan 15 2024 " +
                  h + ":05:03 GMT" + gmt + "|" + h + ":05:03 GMT" + gmt + "|01/15/2024, " + h +
                  ":05:03 AM|2024-01-15T" + h + ":05:03.007" + iso +
                  "|Mon, 15 Jan 2024 09:05:03 GMT|2024-01-15T09:05:03.007Z")
        << zone;
    // the ISO-like forms with a time but no offset read as local time; the
    // text layout without an offset, the date-only form and forms with an
    // offset do not
    std::string shift = std::to_string(east * 60000);
    EXPECT_EQ(value("[Date.parse('2024-07-15T10:00'), Date.parse('2024-01-15T10:00:00.5'),"
                    " Date.parse('Mon Jul 15 2024 10:00:00'), new Date(2024, 0, 15, 10).getTime()]"
                    ".map((t, i) => [Date.UTC(2024, 6, 15, 10), Date.UTC(2024, 0, 15, 10, 0, 0, 500),"
                    " Date.UTC(2024, 6, 15, 10), Date.UTC(2024, 0, 15, 10)][i] - t).join()"),
              shift + "," + shift + ",0," + shift)
        << zone;
    // None of these may depend on the zone. 10:00 UTC is 1721037600000, and the same hour at
    // GMT+0100 is 3600000 less.
    EXPECT_EQ(value("[Date.parse('2024-07-15'), Date.parse('2024-07-15T10:00Z'),"
                    " Date.parse('Mon Jul 15 2024 10:00:00 GMT+0100'), Date.parse('Mon, 15 Jul 2024 10:00:00 GMT')]"
                    ".join()"),
              "1721001600000,1721037600000,1721034000000,1721037600000")
        << zone;
  }
}

// A time value beyond the clipped range can only come through the embedding
// API; such a date has no calendar fields and reads as invalid.
TEST_F(date_test, unclipped_time_from_the_api_reads_as_invalid) {
  JS_SetPropertyStr(ctx, ctx->global_obj, "big", JS_NewDate(ctx, 1e300));
  // getTime returns the stored number as it is, whereas the calendar getter and the text form
  // treat it as invalid. setMonth returns NaN and stores nothing, so the second getTime still
  // shows 1e+300.
  EXPECT_EQ(value("[big.getFullYear(), big.toString(), big.getTime(), big.setMonth(1), big.getTime()].join('|')"),
            "NaN|Invalid Date|1e+300|NaN|1e+300");
  // The year setter starts from time 0, as it does for NaN, so the result is midnight UTC of 1
  // January 2024 and the date is usable again.
  EXPECT_EQ(value("big.setUTCFullYear(2024)"), "1704067200000");
}

}  // namespace
