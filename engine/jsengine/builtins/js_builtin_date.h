// Date internals shared by the Date files: day arithmetic, the conversion
// between time values and calendar fields, the clock and the local offset.
// Fields (nine doubles): year, month 0-11, day 1-31, hours, minutes,
// seconds, milliseconds, day of week 0-6 (Sunday first), and the minutes to
// add to UTC to get the represented time (0 for UTC fields).
#pragma once

#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

// truncated toward zero within +-8.64e15 ms (-0 as +0), else NaN
double js_time_clip(double t);
// 1 valid, 0 invalid (NaN and no force), -1 with an exception pending
int js_date_get_fields(JSContext* ctx, JSValueConst obj, double fields[9], int is_local, int force);
// fields 0-6 to a time value, not yet clipped (NaN for a year far out of range)
double js_date_fields_to_time(const double fields[], int is_local);

// The string forms: magic bits 0-3 the parts (1 date, 2 time), bits 4-7 the
// format (0 UTC text, 1 local text, 2 ISO, 3 local numeric, 5 ISO local).
JSValue js_date_to_string(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic);
// Date.parse: a number value, NaN when the text is not accepted
JSValue js_date_parse(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
