// The Date string forms and Date.parse. Formatting uses fixed English names
// and fixed layouts (the "locale" forms are one fixed numeric layout); the
// parser reads the ISO-like form and the two text layouts the engine prints.
#include <math.h>
#include <stdarg.h>
#include <stdio.h>

#include "engine/jsengine/builtins/js_builtin_date.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"

static const char js_month_names[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
static const char js_day_names[] = "SunMonTueWedThuFriSat";

// Appends formatted text at *ppos in buf (size bytes). The position moves
// by the count the formatter returns but never past the last byte, so a text
// that did not fit can neither run off the buffer nor leave it unterminated.
JS_PRINTF_FORMAT(4, 5)
static void js_date_put(char* buf, size_t size, size_t* ppos, const char* fmt, ...) {
  if (*ppos >= size) return;
  va_list ap;
  va_start(ap, fmt);
  int n = format_to_buffer_va(buf + *ppos, size - *ppos, fmt, ap);
  va_end(ap);
  if (n < 0) return;
  *ppos += (size_t)n;
  if (*ppos >= size) *ppos = size - 1;
}

JSValue js_date_to_string(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic) {
  if (magic == 0x23 && argc > 0 && JS_ToBool(ctx, argv[0])) magic = 0x53;
  int fmt = (magic >> 4) & 0x0F;
  int part = magic & 0x0F;
  double fields[9];
  int res = js_date_get_fields(ctx, this_val, fields, fmt & 1, 0);
  if (res < 0) return JS_EXCEPTION;
  if (!res) {
    if (fmt == 2) return JS_ThrowRangeError(ctx, "Date value is NaN");
    return JS_NewString(ctx, "Invalid Date");
  }
  int year = (int)fields[0];
  int month = (int)fields[1];
  int day = (int)fields[2];
  int h = (int)fields[3];
  int m = (int)fields[4];
  int s = (int)fields[5];
  int ms = (int)fields[6];
  int wd = (int)fields[7];
  int tz = (int)fields[8];
  int year_width = year < 0 ? 5 : 4;

  char buf[64];
  size_t pos = 0;
  buf[0] = '\0';
  if (part & 1) {
    switch (fmt) {
      case 0:
        js_date_put(buf, sizeof buf, &pos, "%.3s, %02d %.3s %0*d ", js_day_names + wd * 3, day,
                    js_month_names + month * 3, year_width, year);
        break;
      case 1:
        js_date_put(buf, sizeof buf, &pos, "%.3s %.3s %02d %0*d", js_day_names + wd * 3, js_month_names + month * 3,
                    day, year_width, year);
        if (part == 3) js_date_put(buf, sizeof buf, &pos, " ");
        break;
      case 2:
      case 5:
        if (year >= 0 && year <= 9999)
          js_date_put(buf, sizeof buf, &pos, "%04d", year);
        else
          js_date_put(buf, sizeof buf, &pos, "%+07d", year);
        js_date_put(buf, sizeof buf, &pos, "-%02d-%02dT", month + 1, day);
        break;
      case 3:
        js_date_put(buf, sizeof buf, &pos, "%02d/%02d/%0*d", month + 1, day, year_width, year);
        if (part == 3) js_date_put(buf, sizeof buf, &pos, ", ");
        break;
    }
  }
  if (part & 2) {
    switch (fmt) {
      case 0: js_date_put(buf, sizeof buf, &pos, "%02d:%02d:%02d GMT", h, m, s); break;
      case 1: {
        js_date_put(buf, sizeof buf, &pos, "%02d:%02d:%02d GMT", h, m, s);
        char sign = tz >= 0 ? '+' : '-';
        int off = tz >= 0 ? tz : -tz;
        js_date_put(buf, sizeof buf, &pos, "%c%02d%02d", sign, off / 60, off % 60);
        break;
      }
      case 2: js_date_put(buf, sizeof buf, &pos, "%02d:%02d:%02d.%03dZ", h, m, s, ms); break;
      case 3:
        js_date_put(buf, sizeof buf, &pos, "%02d:%02d:%02d %cM", (h + 11) % 12 + 1, m, s, h < 12 ? 'A' : 'P');
        break;
      case 5: {
        js_date_put(buf, sizeof buf, &pos, "%02d:%02d:%02d.%03d", h, m, s, ms);
        char sign = tz >= 0 ? '+' : '-';
        int off = tz >= 0 ? tz : -tz;
        js_date_put(buf, sizeof buf, &pos, "%c%02d:%02d", sign, off / 60, off % 60);
        break;
      }
    }
  }
  return JS_NewStringLen(ctx, buf, pos);
}

// ---- the scanner ---------------------------------------------------------------------------------
// Each reading operation answers 0 and advances *pp, or -1 leaving *pp where
// it was. Spaces are U+0020 only; digits are 0-9 only.

// Digit values stop growing here: a field this large lies far outside every
// valid date, and the bound keeps the 64-bit arithmetic from overflowing.
static const int64_t js_date_digits_cap = INT64_C(100000000000000000);

static bool js_date_is_digit(int c) { return c >= '0' && c <= '9'; }

static void js_date_skip_spaces(const JSString* sp, int* pp) {
  while (*pp < (int)sp->len && string_get(sp, *pp) == ' ') (*pp)++;
}

static void js_date_skip_non_spaces(const JSString* sp, int* pp) {
  while (*pp < (int)sp->len && string_get(sp, *pp) != ' ') (*pp)++;
}

static int js_date_get_digits(const JSString* sp, int* pp, int64_t* pval) {
  int p = *pp;
  int64_t v = 0;
  while (p < (int)sp->len && js_date_is_digit(string_get(sp, p))) {
    if (v < js_date_digits_cap) v = v * 10 + (string_get(sp, p) - '0');
    p++;
  }
  if (p == *pp) return -1;
  *pval = v;
  *pp = p;
  return 0;
}

static int js_date_get_fixed_digits(const JSString* sp, int* pp, int n, int64_t* pval) {
  int p = *pp;
  int64_t v = 0;
  for (int i = 0; i < n; i++) {
    if (p >= (int)sp->len || !js_date_is_digit(string_get(sp, p))) return -1;
    v = v * 10 + (string_get(sp, p) - '0');
    p++;
  }
  *pval = v;
  *pp = p;
  return 0;
}

// One or more digits: the first three give the milliseconds (missing ones
// count as 0), a fourth digit of 5 or more rounds up, the rest are ignored.
static int js_date_get_milliseconds(const JSString* sp, int* pp, int64_t* pval) {
  int p = *pp;
  int64_t v = 0;
  int mul = 100;
  while (p < (int)sp->len && js_date_is_digit(string_get(sp, p))) {
    int c = string_get(sp, p) - '0';
    if (mul >= 1)
      v += c * mul;
    else if (mul == 0 && c >= 5)
      v += 1;
    mul = mul >= 1 ? mul / 10 : -1;
    p++;
  }
  if (p == *pp) return -1;
  *pval = v;
  *pp = p;
  return 0;
}

// An optional sign, then one or more digits; "-" with the value 0 fails.
static int js_date_get_signed_digits(const JSString* sp, int* pp, int64_t* pval) {
  int p = *pp;
  int sign = 0;
  if (p < (int)sp->len) {
    int c = string_get(sp, p);
    if (c == '+' || c == '-') {
      sign = c;
      p++;
    }
  }
  int64_t v;
  if (js_date_get_digits(sp, &p, &v)) return -1;
  if (sign == '-') {
    if (v == 0) return -1;
    v = -v;
  }
  *pval = v;
  *pp = p;
  return 0;
}

// Spaces, then a three-letter month name (as in the table, case-sensitive):
// the month index 0-11.
static int js_date_get_month(const JSString* sp, int* pp, int64_t* pval) {
  int p = *pp;
  js_date_skip_spaces(sp, &p);
  if ((int)sp->len - p < 3) return -1;
  for (int n = 0; n < 12; n++) {
    int i;
    for (i = 0; i < 3; i++) {
      if (string_get(sp, p + i) != js_month_names[n * 3 + i]) break;
    }
    if (i == 3) {
      *pval = n;
      *pp = p + 3;
      return 0;
    }
  }
  return -1;
}

static bool js_date_match(const JSString* sp, int* pp, int c) {
  if (*pp < (int)sp->len && string_get(sp, *pp) == c) {
    (*pp)++;
    return true;
  }
  return false;
}

// "+hhmm" or "-hhmm" in the text form, "+hh:mm", "+hhmm" in the ISO form
// (colon allowed): minutes east of UTC.
static int js_date_get_offset(const JSString* sp, int* pp, bool colon_allowed, int64_t* poff) {
  int p = *pp;
  if (p >= (int)sp->len) return -1;
  int sign = string_get(sp, p);
  if (sign != '+' && sign != '-') return -1;
  p++;
  int64_t hh, mm;
  if (js_date_get_fixed_digits(sp, &p, 2, &hh)) return -1;
  if (colon_allowed) js_date_match(sp, &p, ':');
  if (js_date_get_fixed_digits(sp, &p, 2, &mm)) return -1;
  int64_t off = hh * 60 + mm;
  *poff = sign == '-' ? -off : off;
  *pp = p;
  return 0;
}

// The ISO-like form: fields[] gets the seven fields, *plocal and *poffset
// the zone. 0 or -1.
static int js_date_parse_iso(const JSString* sp, int64_t fields[7], bool* plocal, int64_t* poffset) {
  static const char separators[] = "--T::.";
  int p = 0;
  int len = (int)sp->len;
  if (js_date_get_signed_digits(sp, &p, &fields[0])) return -1;
  int i;
  for (i = 1; i < 7 && p < len; i++) {
    if (string_get(sp, p) != separators[i - 1]) break;
    p++;
    int r = i == 6 ? js_date_get_milliseconds(sp, &p, &fields[i]) : js_date_get_digits(sp, &p, &fields[i]);
    if (r) return -1;
  }
  // local when the hours were read; a date-only text is UTC
  *plocal = i > 3;
  fields[1] -= 1;
  if (p < len) {
    int c = string_get(sp, p);
    if (c == '+' || c == '-') {
      int rest = len - p - 1;
      if (rest != 4 && !(rest == 5 && string_get(sp, p + 3) == ':')) return -1;
      if (js_date_get_offset(sp, &p, rest == 5, poffset)) return -1;
      *plocal = false;
    } else if (c == 'Z') {
      p++;
      *plocal = false;
    } else {
      return -1;
    }
  }
  return p == len ? 0 : -1;
}

// The text forms the engine prints: "Tue Jan 02 2024 10:00:00 GMT+0100"
// and "Tue, 02 Jan 2024 10:00:00 GMT". 0 or -1.
static int js_date_parse_text(const JSString* sp, int64_t fields[7], int64_t* poffset) {
  int p = 0;
  int len = (int)sp->len;
  js_date_skip_non_spaces(sp, &p);  // the leading word, normally the weekday
  js_date_skip_spaces(sp, &p);
  if (p >= len) return -1;
  if (js_date_is_digit(string_get(sp, p))) {
    if (js_date_get_digits(sp, &p, &fields[2]) || js_date_get_month(sp, &p, &fields[1])) return -1;
  } else {
    if (js_date_get_month(sp, &p, &fields[1])) return -1;
    js_date_skip_spaces(sp, &p);
    if (js_date_get_digits(sp, &p, &fields[2])) return -1;
  }
  js_date_skip_spaces(sp, &p);
  if (js_date_get_signed_digits(sp, &p, &fields[0])) return -1;
  js_date_skip_spaces(sp, &p);
  if (js_date_get_digits(sp, &p, &fields[3]) || !js_date_match(sp, &p, ':') || js_date_get_digits(sp, &p, &fields[4]) ||
      !js_date_match(sp, &p, ':') || js_date_get_digits(sp, &p, &fields[5]))
    return -1;
  // the zone: the first sign of the rest; the words around it are ignored
  while (p < len) {
    int c = string_get(sp, p);
    if (c == '+' || c == '-') return js_date_get_offset(sp, &p, false, poffset);
    p++;
  }
  return 0;
}

JSValue js_date_parse(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  JSValue s = JS_ToString(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
  if (JS_IsException(s)) return s;
  const JSString* sp = JS_VALUE_GET_STRING(s);
  int64_t fields[7] = {0, 1, 1, 0, 0, 0, 0};
  int64_t offset = 0;
  bool is_local = false;
  int res;
  int c = sp->len > 0 ? string_get(sp, 0) : -1;
  if (js_date_is_digit(c) || c == '+' || c == '-')
    res = js_date_parse_iso(sp, fields, &is_local, &offset);
  else
    res = js_date_parse_text(sp, fields, &offset);
  JS_FreeValue(ctx, s);
  double t = NAN;
  if (res == 0) {
    double fields1[7];
    for (int i = 0; i < 7; i++) fields1[i] = (double)fields[i];
    // the zone offset moves the time before it is clipped, so that a text
    // naming an in-range instant near the limits reads back
    t = js_time_clip(js_date_fields_to_time(fields1, is_local) - (double)offset * 60000);
  }
  return JS_NewFloat64(ctx, t);
}
