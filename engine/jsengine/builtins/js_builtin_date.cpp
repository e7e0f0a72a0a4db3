// The Date built-in: time values and calendar fields, the local-time offset,
// the constructor with its statics now and UTC, and the getters and setters
// of Date.prototype. A Date object keeps its time value (milliseconds since
// 1970-01-01 UTC, or NaN) in its object-data slot. The string forms and the
// parser live in js_builtin_date_text.cpp.
#include <math.h>
#include <time.h>

#include "engine/jsengine/builtins/js_builtin_date.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_realm.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

// ---- day arithmetic ------------------------------------------------------------------------------

static const int js_month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

static int64_t js_floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b) != 0 && ((a < 0) != (b < 0))) q--;
  return q;
}

static int64_t js_math_mod(int64_t a, int64_t b) {
  int64_t m = a % b;
  if (m != 0 && ((m < 0) != (b < 0))) m += b;
  return m;
}

static int64_t js_days_from_year(int64_t y) {
  return 365 * (y - 1970) + js_floor_div(y - 1969, 4) - js_floor_div(y - 1901, 100) + js_floor_div(y - 1601, 400);
}

static int64_t js_days_in_year(int64_t y) {
  int64_t n = 365;
  if (y % 4 == 0) n++;
  if (y % 100 == 0) n--;
  if (y % 400 == 0) n++;
  return n;
}

// The year of a day number; the day number becomes the day within that year.
static int64_t js_year_from_days(int64_t* pdays) {
  int64_t days = *pdays;
  int64_t y = js_floor_div(days * 10000, 3652425) + 1970;
  for (;;) {
    int64_t r = days - js_days_from_year(y);
    if (r < 0) {
      y--;
    } else if (r >= js_days_in_year(y)) {
      y++;
    } else {
      *pdays = r;
      return y;
    }
  }
}

double js_time_clip(double t) {
  if (t >= -8.64e15 && t <= 8.64e15) return trunc(t) + 0.0;  // + 0.0 turns -0 into +0
  return NAN;
}

// ---- clock and local offset ----------------------------------------------------------------------

static int64_t js_date_now_ms(void) {
  js_timeval tv;
  js_gettimeofday(&tv, nullptr);
  return tv.tv_sec * 1000 + tv.tv_usec / 1000;
}

// Minutes to add to local time to get UTC (positive west of Greenwich), as
// the system's time zone has it now, daylight saving included when in force
// at this moment. The time being converted is not consulted: every date is
// converted with the offset of the moment of the call.
static int js_get_timezone_offset(int64_t time) {
  (void)time;
  tzset();  // pick up a change of TZ since the last call
  time_t now = ::time(nullptr);
  struct tm tm;
  if (!localtime_r(&now, &tm)) return 0;
  return (int)(-tm.tm_gmtoff / 60);
}

// ---- time values and fields ----------------------------------------------------------------------

int js_date_get_fields(JSContext* ctx, JSValueConst obj, double fields[9], int is_local, int force) {
  double dval;
  if (JS_ThisTimeValue(ctx, &dval, obj)) return -1;
  // A time value outside the clipped range (only possible through the
  // embedding API) is as invalid as NaN: it has no calendar fields.
  if (!(dval >= -8.64e15 && dval <= 8.64e15)) {
    if (!force) return 0;
    dval = 0;
    is_local = 0;
  }
  int64_t ms = (int64_t)dval;
  int64_t tz = 0;
  if (is_local) {
    tz = -js_get_timezone_offset(ms);
    ms += tz * 60000;
  }
  int64_t h = js_math_mod(ms, 86400000);
  int64_t days = (ms - h) / 86400000;
  int64_t ms_part = h % 1000;
  h /= 1000;
  int64_t sec = h % 60;
  h /= 60;
  int64_t min = h % 60;
  h /= 60;
  int64_t wd = js_math_mod(days + 4, 7);
  int64_t y = js_year_from_days(&days);
  int i;
  for (i = 0; i < 11; i++) {
    int64_t md = js_month_days[i];
    if (i == 1) md += js_days_in_year(y) - 365;
    if (days < md) break;
    days -= md;
  }
  fields[0] = (double)y;
  fields[1] = i;
  fields[2] = (double)(days + 1);
  fields[3] = (double)h;
  fields[4] = (double)min;
  fields[5] = (double)sec;
  fields[6] = (double)ms_part;
  fields[7] = (double)wd;
  fields[8] = (double)tz;
  return 1;
}

double js_date_fields_to_time(const double fields[], int is_local) {
  double mn = fmod(fields[1], 12);
  if (mn < 0) mn += 12;
  double yd = trunc(fields[0] + floor(fields[1] / 12));
  // a year this far out lies beyond the clipped range whatever the other
  // fields hold; the bound keeps the integer day arithmetic exact
  if (!(yd >= -1e6 && yd <= 1e6) || !isfinite(mn)) return NAN;
  int64_t y = (int64_t)yd;
  int m = (int)mn;
  int64_t yday = js_days_from_year(y);
  for (int i = 0; i < m; i++) {
    yday += js_month_days[i];
    if (i == 1) yday += js_days_in_year(y) - 365;
  }
  double days = (double)yday + fields[2] - 1;
  double h = fields[3] * 3600000 + fields[4] * 60000 + fields[5] * 1000 + fields[6];
  double t = days * 86400000 + h;
  if (is_local) {
    // the offset does not depend on the time; only convert times that fit
    int64_t ti = (t >= -9e18 && t <= 9e18) ? (int64_t)t : 0;
    t += js_get_timezone_offset(ti) * 60000.0;
  }
  return t;
}

// fields 0-6 to a clipped time value (NaN possible)
static double js_date_set_fields(const double fields[], int is_local) {
  return js_time_clip(js_date_fields_to_time(fields, is_local));
}

// stores v in a Date object and returns it as a number value
static JSValue js_date_set_value(JSContext* ctx, JSValueConst this_val, double v) {
  if (JS_VALUE_GET_TAG(this_val) != JS_TAG_OBJECT || JS_VALUE_GET_OBJ(this_val)->class_id != JS_CLASS_DATE)
    return JS_ThrowTypeError(ctx, "not a Date object");
  JSValue val = JS_NewFloat64(ctx, v);
  JS_SetObjectData(ctx, this_val, JS_DupValue(ctx, val));
  return val;
}

// ---- getters and setters -------------------------------------------------------------------------

// magic: bits 0-3 local, bits 4-7 the field, 0x100 subtracts 1900 (getYear)
static JSValue js_date_get_field(JSContext* ctx, JSValueConst this_val, int, JSValueConst*, int magic) {
  double fields[9];
  int is_local = magic & 0x0F;
  int n = (magic >> 4) & 0x0F;
  int res = js_date_get_fields(ctx, this_val, fields, is_local, 0);
  if (res < 0) return JS_EXCEPTION;
  if (!res) return JS_NewFloat64(ctx, NAN);
  if (magic & 0x100) fields[0] -= 1900;
  return JS_NewFloat64(ctx, fields[n]);
}

// magic: bits 0-3 local, bits 4-7 one past the last field, bits 8-11 the
// first field
static JSValue js_date_set_field(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic) {
  double fields[9];
  int first_field = (magic >> 8) & 0x0F;
  int end_field = (magic >> 4) & 0x0F;
  int is_local = magic & 0x0F;
  int res = js_date_get_fields(ctx, this_val, fields, is_local, first_field == 0);
  if (res < 0) return JS_EXCEPTION;
  bool valid = res != 0;
  int n = min_int(argc, end_field - first_field);
  for (int i = 0; i < n; i++) {
    double a;
    if (JS_ToFloat64(ctx, &a, argv[i])) return JS_EXCEPTION;
    if (!isfinite(a)) valid = false;
    fields[first_field + i] = trunc(a);
  }
  // A date that was invalid when read stays as it is now: an argument's
  // conversion may have given it a new time, which must not be overwritten.
  if (!res) return JS_NewFloat64(ctx, NAN);
  double d = (valid && argc > 0) ? js_date_set_fields(fields, is_local) : NAN;
  return js_date_set_value(ctx, this_val, d);
}

static JSValue js_date_set_year(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  double t, y;
  if (JS_ThisTimeValue(ctx, &t, this_val)) return JS_EXCEPTION;
  if (JS_ToFloat64(ctx, &y, argv[0])) return JS_EXCEPTION;
  if (isfinite(y)) {
    y = trunc(y);
    if (y >= 0 && y < 100) y += 1900;
  }
  JSValue arg = JS_NewFloat64(ctx, y);
  JSValue ret = js_date_set_field(ctx, this_val, 1, &arg, 0x011);
  JS_FreeValue(ctx, arg);
  return ret;
}

static JSValue js_date_get_time(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  double v;
  if (JS_ThisTimeValue(ctx, &v, this_val)) return JS_EXCEPTION;
  return JS_NewFloat64(ctx, v);
}

static JSValue js_date_set_time(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  double v, t;
  if (JS_ThisTimeValue(ctx, &v, this_val) || JS_ToFloat64(ctx, &t, argv[0])) return JS_EXCEPTION;
  return js_date_set_value(ctx, this_val, js_time_clip(t));
}

static JSValue js_date_get_timezone_offset(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  double v;
  if (JS_ThisTimeValue(ctx, &v, this_val)) return JS_EXCEPTION;
  if (isnan(v)) return JS_NewFloat64(ctx, NAN);
  int64_t ti = (v >= -9e18 && v <= 9e18) ? (int64_t)v : 0;
  return JS_NewInt64(ctx, js_get_timezone_offset(ti));
}

// ---- conversions ---------------------------------------------------------------------------------

static JSValue js_date_to_primitive(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  if (!JS_IsObject(this_val)) return JS_ThrowTypeError(ctx, "not an object");
  int hint = -1;
  if (JS_IsString(argv[0])) {
    JSAtom a = JS_ValueToAtom(ctx, argv[0]);
    if (a == JS_ATOM_NULL) return JS_EXCEPTION;
    switch (a) {
      case JS_ATOM_number:
      case JS_ATOM_integer: hint = HINT_NUMBER; break;
      case JS_ATOM_string:
      case JS_ATOM_default: hint = HINT_STRING; break;
      default: break;
    }
    JS_FreeAtom(ctx, a);
  }
  if (hint < 0) return JS_ThrowTypeError(ctx, "invalid hint");
  return JS_ToPrimitive(ctx, this_val, hint | HINT_FORCE_ORDINARY);
}

static JSValue js_date_to_json(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  JSValue obj = JS_ToObject(ctx, this_val);
  if (JS_IsException(obj)) return obj;
  JSValue tv = JS_ToPrimitive(ctx, obj, HINT_NUMBER);
  if (JS_IsException(tv)) {
    JS_FreeValue(ctx, obj);
    return tv;
  }
  JSValue ret;
  if (JS_IsNumber(tv)) {
    double d;
    JS_ToFloat64(ctx, &d, tv);
    if (!isfinite(d)) {
      JS_FreeValue(ctx, tv);
      JS_FreeValue(ctx, obj);
      return JS_NULL;
    }
  }
  JSValue method = JS_GetPropertyStr(ctx, obj, "toISOString");
  if (JS_IsException(method)) {
    ret = method;
  } else {
    if (JS_IsFunction(ctx, method))
      ret = JS_Call(ctx, method, obj, 0, nullptr);
    else
      ret = JS_ThrowTypeError(ctx, "object needs toISOString method");
    JS_FreeValue(ctx, method);
  }
  JS_FreeValue(ctx, tv);
  JS_FreeValue(ctx, obj);
  return ret;
}

// ---- constructor and statics ---------------------------------------------------------------------

// Reads up to seven arguments into fields (year, month, day, hours, minutes,
// seconds, milliseconds). Stops at the first non-finite value and answers 0
// (NaN time); 1 when all were finite; -1 on an exception. A year of 0 to 99
// means 1900 to 1999.
static int js_date_read_fields(JSContext* ctx, int argc, JSValueConst* argv, double fields[7]) {
  static const double defaults[7] = {0, 0, 1, 0, 0, 0, 0};
  for (int i = 0; i < 7; i++) fields[i] = defaults[i];
  int n = min_int(argc, 7);
  for (int i = 0; i < n; i++) {
    double a;
    if (JS_ToFloat64(ctx, &a, argv[i])) return -1;
    if (!isfinite(a)) return 0;
    fields[i] = trunc(a);
    if (i == 0 && fields[0] >= 0 && fields[0] < 100) fields[0] += 1900;
  }
  return 1;
}

static JSValue js_date_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  double val;
  if (JS_IsUndefined(new_target)) argc = 0;  // called as a function: the arguments are ignored
  if (argc == 0) {
    val = (double)js_date_now_ms();
  } else if (argc == 1) {
    JSValue v = argv[0];
    if (JS_VALUE_GET_TAG(v) == JS_TAG_OBJECT && JS_VALUE_GET_OBJ(v)->class_id == JS_CLASS_DATE &&
        JS_IsNumber(JS_VALUE_GET_OBJ(v)->u.object_data)) {
      if (JS_ThisTimeValue(ctx, &val, v)) return JS_EXCEPTION;
    } else {
      v = JS_ToPrimitive(ctx, v, HINT_NONE);
      if (JS_IsException(v)) return v;
      if (JS_IsString(v)) {
        JSValue num = js_date_parse(ctx, JS_UNDEFINED, 1, &v);
        JS_FreeValue(ctx, v);
        if (JS_IsException(num)) return num;
        v = num;
      }
      if (JS_ToFloat64Free(ctx, &val, v)) return JS_EXCEPTION;
    }
    val = js_time_clip(val);
  } else {
    double fields[7];
    int res = js_date_read_fields(ctx, argc, argv, fields);
    if (res < 0) return JS_EXCEPTION;
    val = res ? js_date_set_fields(fields, 1) : NAN;
  }
  JSValue obj = js_create_from_ctor(ctx, new_target, JS_CLASS_DATE);
  if (JS_IsException(obj)) return obj;
  JS_SetObjectData(ctx, obj, JS_NewFloat64(ctx, val));
  if (JS_IsUndefined(new_target)) {
    JSValue s = js_date_to_string(ctx, obj, 0, nullptr, 0x13);
    JS_FreeValue(ctx, obj);
    return s;
  }
  return obj;
}

static JSValue js_date_now(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  return JS_NewInt64(ctx, js_date_now_ms());
}

static JSValue js_date_utc(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  if (argc == 0) return JS_NewFloat64(ctx, NAN);
  double fields[7];
  int res = js_date_read_fields(ctx, argc, argv, fields);
  if (res < 0) return JS_EXCEPTION;
  return JS_NewFloat64(ctx, res ? js_date_set_fields(fields, 0) : NAN);
}

// ---- installation --------------------------------------------------------------------------------

static const JSCFunctionListEntry js_date_funcs[] = {
    JS_CFUNC_DEF("now", 0, js_date_now),
    JS_CFUNC_DEF("parse", 1, js_date_parse),
    JS_CFUNC_DEF("UTC", 7, js_date_utc),
};

static const JSCFunctionListEntry js_date_proto_funcs[] = {
    JS_CFUNC_DEF("valueOf", 0, js_date_get_time),
    JS_CFUNC_MAGIC_DEF("toString", 0, js_date_to_string, 0x13),
    JS_CFUNC_DEF("[Symbol.toPrimitive]", 1, js_date_to_primitive),
    JS_CFUNC_MAGIC_DEF("toUTCString", 0, js_date_to_string, 0x03),
    JS_ALIAS_DEF("toGMTString", "toUTCString"),
    JS_CFUNC_MAGIC_DEF("toISOString", 0, js_date_to_string, 0x23),
    JS_CFUNC_MAGIC_DEF("toDateString", 0, js_date_to_string, 0x11),
    JS_CFUNC_MAGIC_DEF("toTimeString", 0, js_date_to_string, 0x12),
    JS_CFUNC_MAGIC_DEF("toLocaleString", 0, js_date_to_string, 0x33),
    JS_CFUNC_MAGIC_DEF("toLocaleDateString", 0, js_date_to_string, 0x31),
    JS_CFUNC_MAGIC_DEF("toLocaleTimeString", 0, js_date_to_string, 0x32),
    JS_CFUNC_DEF("getTimezoneOffset", 0, js_date_get_timezone_offset),
    JS_CFUNC_DEF("getTime", 0, js_date_get_time),
    JS_CFUNC_MAGIC_DEF("getYear", 0, js_date_get_field, 0x101),
    JS_CFUNC_MAGIC_DEF("getFullYear", 0, js_date_get_field, 0x01),
    JS_CFUNC_MAGIC_DEF("getUTCFullYear", 0, js_date_get_field, 0x00),
    JS_CFUNC_MAGIC_DEF("getMonth", 0, js_date_get_field, 0x11),
    JS_CFUNC_MAGIC_DEF("getUTCMonth", 0, js_date_get_field, 0x10),
    JS_CFUNC_MAGIC_DEF("getDate", 0, js_date_get_field, 0x21),
    JS_CFUNC_MAGIC_DEF("getUTCDate", 0, js_date_get_field, 0x20),
    JS_CFUNC_MAGIC_DEF("getHours", 0, js_date_get_field, 0x31),
    JS_CFUNC_MAGIC_DEF("getUTCHours", 0, js_date_get_field, 0x30),
    JS_CFUNC_MAGIC_DEF("getMinutes", 0, js_date_get_field, 0x41),
    JS_CFUNC_MAGIC_DEF("getUTCMinutes", 0, js_date_get_field, 0x40),
    JS_CFUNC_MAGIC_DEF("getSeconds", 0, js_date_get_field, 0x51),
    JS_CFUNC_MAGIC_DEF("getUTCSeconds", 0, js_date_get_field, 0x50),
    JS_CFUNC_MAGIC_DEF("getMilliseconds", 0, js_date_get_field, 0x61),
    JS_CFUNC_MAGIC_DEF("getUTCMilliseconds", 0, js_date_get_field, 0x60),
    JS_CFUNC_MAGIC_DEF("getDay", 0, js_date_get_field, 0x71),
    JS_CFUNC_MAGIC_DEF("getUTCDay", 0, js_date_get_field, 0x70),
    JS_CFUNC_DEF("setTime", 1, js_date_set_time),
    JS_CFUNC_MAGIC_DEF("setMilliseconds", 1, js_date_set_field, 0x671),
    JS_CFUNC_MAGIC_DEF("setUTCMilliseconds", 1, js_date_set_field, 0x670),
    JS_CFUNC_MAGIC_DEF("setSeconds", 2, js_date_set_field, 0x571),
    JS_CFUNC_MAGIC_DEF("setUTCSeconds", 2, js_date_set_field, 0x570),
    JS_CFUNC_MAGIC_DEF("setMinutes", 3, js_date_set_field, 0x471),
    JS_CFUNC_MAGIC_DEF("setUTCMinutes", 3, js_date_set_field, 0x470),
    JS_CFUNC_MAGIC_DEF("setHours", 4, js_date_set_field, 0x371),
    JS_CFUNC_MAGIC_DEF("setUTCHours", 4, js_date_set_field, 0x370),
    JS_CFUNC_MAGIC_DEF("setDate", 1, js_date_set_field, 0x231),
    JS_CFUNC_MAGIC_DEF("setUTCDate", 1, js_date_set_field, 0x230),
    JS_CFUNC_MAGIC_DEF("setMonth", 2, js_date_set_field, 0x131),
    JS_CFUNC_MAGIC_DEF("setUTCMonth", 2, js_date_set_field, 0x130),
    JS_CFUNC_DEF("setYear", 1, js_date_set_year),
    JS_CFUNC_MAGIC_DEF("setFullYear", 3, js_date_set_field, 0x031),
    JS_CFUNC_MAGIC_DEF("setUTCFullYear", 3, js_date_set_field, 0x030),
    JS_CFUNC_DEF("toJSON", 1, js_date_to_json),
};

#define countof(tab) static_cast<int>(sizeof(tab) / sizeof((tab)[0]))

void JS_InitDate(JSContext* ctx) {
  ctx->class_proto[JS_CLASS_DATE] = JS_NewObject(ctx);
  JS_SetPropertyFunctionList(ctx, ctx->class_proto[JS_CLASS_DATE], js_date_proto_funcs, countof(js_date_proto_funcs));
  JSValue date_obj = JS_NewGlobalCConstructor(ctx, "Date", js_date_constructor, 7, ctx->class_proto[JS_CLASS_DATE]);
  JS_SetPropertyFunctionList(ctx, date_obj, js_date_funcs, countof(js_date_funcs));
}
