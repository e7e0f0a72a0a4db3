// Date internals shared by the Date files: day arithmetic, the conversion
// between time values and calendar fields, the clock and the local offset.
// Fields (nine doubles): year, month 0-11, day 1-31, hours, minutes,
// seconds, milliseconds, day of week 0-6 (Sunday first), and the minutes to
// add to UTC to get the represented time (0 for UTC fields).
#pragma once

#include "engine/jsengine/js_internal.h"

int64_t js_days_from_year(int64_t y);
int64_t js_days_in_year(int64_t y);
int64_t js_year_from_days(int64_t* pdays);
// truncated toward zero within +-8.64e15 ms (-0 as +0), else NaN
double js_time_clip(double t);
int64_t js_date_now_ms(void);
// minutes, UTC minus local, as in force at the moment of the call
int js_get_timezone_offset(int64_t time);
// 1 valid, 0 invalid (NaN and no force), -1 with an exception pending
int js_date_get_fields(JSContext* ctx, JSValueConst obj, double fields[9], int is_local, int force);
// fields 0-6 to a time value, not yet clipped (NaN for a year far out of range)
double js_date_fields_to_time(const double fields[], int is_local);
// fields 0-6 to a clipped time value (NaN possible)
double js_date_set_fields(const double fields[], int is_local);
// stores v in a Date object and returns it as a number value
JSValue js_date_set_value(JSContext* ctx, JSValueConst this_val, double v);

// The string forms: magic bits 0-3 the parts (1 date, 2 time), bits 4-7 the
// format (0 UTC text, 1 local text, 2 ISO, 3 local numeric, 5 ISO local).
JSValue js_date_to_string(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic);
// Date.parse: a number value, NaN when the text is not accepted
JSValue js_date_parse(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
