// Locale-formatted numbers and dates for scripts.
#include "engine/xdomjs/xlocale.h"

#include <cmath>

#include "engine/tool/tl_datetime_locale.h"
#include "engine/tool/tl_locale.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/xconv.h"

namespace dvjs {

namespace {

// Milliseconds from 1601-01-01 to 1970-01-01.
constexpr int64_t epoch_gap_ms = 11644473600000LL;

// A first argument that is not a string is ignored, as if none were given. Language "de" with
// country "AT" gives "de-AT"; without a country the language stands alone.
tool::ustring locale_of(JSContext* ctx, int argc, JSValueConst* argv) {
  if (argc > 0 && JS_IsString(argv[0])) return from_js<tool::ustring>(ctx, argv[0]);
  tool::ustring language, country;
  if (!tool::get_language(language, country, true) || !language.length()) return tool::ustring();
  return country.length() ? language + tool::ustring(u"-") + country : language;
}

JSValue number_to_locale(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  double d = 0;
  if (JS_ToFloat64(ctx, &d, self) < 0) return JS_EXCEPTION;
  // The formatter works on the engine's own decimal text, not on the double, so 1234.5 goes in as
  // "1234.5" and no digits are added or rounded on the way.
  JSValue text = JS_ToString(ctx, self);
  // Here the text itself is the result and its reference passes to the caller, so it must not be
  // freed; on the path below it is freed once copied.
  if (JS_IsException(text) || !std::isfinite(d)) return text;
  const tool::ustring digits = from_js<tool::ustring>(ctx, text);
  JS_FreeValue(ctx, text);
  const tool::ustring locale = locale_of(ctx, argc, argv);
  return to_js<tool::ustring>(ctx, tool::format_number(locale.chars(), digits.chars(), nullptr));
}

// parts: tool::DT_PART_DATE, tool::DT_PART_TIME or both.
JSValue date_to_locale(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv, int parts) {
  double ms = 0;
  // Scripts can call the method with any receiver, so the check comes before the time value is
  // used.
  if (!JS_IsDate(ctx, self, &ms)) return JS_ThrowTypeError(ctx, "Date expected");
  // An invalid date holds NaN, and converting NaN to int64_t is undefined behaviour, so this test
  // has to precede the cast below.
  if (!std::isfinite(ms)) return JS_NewString(ctx, "Invalid Date");
  // Script time counts from 1970 and is moved to the 1601 base: time 0 becomes 11644473600000. The
  // shift is done in UTC, and the change to local time follows.
  tool::date_time dt = tool::date_time::from_millis(int64_t(ms) + epoch_gap_ms);
  dt.to_local();
  const tool::ustring locale = locale_of(ctx, argc, argv);
  return to_js<tool::ustring>(ctx, tool::format_locale(dt, false, parts, locale.chars()));
}

JSValue js_date_to_locale_string(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  return date_to_locale(ctx, self, argc, argv, tool::DT_PART_DATE | tool::DT_PART_TIME);
}
JSValue js_date_to_locale_date_string(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  return date_to_locale(ctx, self, argc, argv, tool::DT_PART_DATE);
}
JSValue js_date_to_locale_time_string(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  return date_to_locale(ctx, self, argc, argv, tool::DT_PART_TIME);
}

struct method {
  const char* name;
  JSCFunction* fn;
};
const method number_methods[] = {{"toLocaleString", number_to_locale}};
const method date_methods[] = {
    {"toLocaleString", js_date_to_locale_string},
    {"toLocaleDateString", js_date_to_locale_date_string},
    {"toLocaleTimeString", js_date_to_locale_time_string},
};

// Replaces the built-in methods: writable and configurable, not enumerable.
template <size_t N> void install_on(JSContext* ctx, JSValueConst global, const char* ctor, const method (&tab)[N]) {
  hvalue c(JS_GetPropertyStr(ctx, global, ctor));
  hvalue proto(JS_GetPropertyStr(ctx, c, "prototype"));
  // If the global constructor is gone or its "prototype" is not an object, nothing is installed
  // for that class.
  if (!JS_IsObject(proto)) return;
  // Defining the property takes over the new function's reference, so nothing is freed here. Each
  // function reports a length of 0, although a locale argument is accepted.
  for (const method& m : tab)
    JS_DefinePropertyValueStr(ctx, proto, m.name, JS_NewCFunction(ctx, m.fn, m.name, 0),
                              JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
}

} // namespace

// The constructors are looked up by name on the global object, so the built-in Number and Date
// must already be there when this runs.
void install_locale_methods(JSContext* ctx) {
  hvalue global(JS_GetGlobalObject(ctx));
  install_on(ctx, global, "Number", number_methods);
  install_on(ctx, global, "Date", date_methods);
}

} // namespace dvjs
