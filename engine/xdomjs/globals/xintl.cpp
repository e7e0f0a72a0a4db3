/*
 * Builds the script object "Intl" and the classes Collator, DateTimeFormat and NumberFormat on it.
 * A constructor reads locale and options into a small reference-counted native object, which
 * make_object ties to the script object and the class finalizer releases. The methods fetch that
 * object back through native, which checks the class id, and hand its settings to the tool
 * formatters or the month view builder. C++ errors thrown on the way are caught at the edge of
 * each script-facing function and raised as script exceptions. The class ids are shared by all
 * contexts, and register_intl must run before objects can be made.
 */
#include "engine/xdomjs/globals/xintl.h"

#include <cmath>

#include "engine/html/behaviors/calendar/html_month_view.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_datetime.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_locale.h"
#include "engine/xdomjs/globals/xlocale.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xjs_errors.h"
#include "platform/nls/nls.h"

namespace dvjs {

namespace {

// Added to a script Date's milliseconds, which count from 1970, before date_time::from_millis
// takes them. A Date of 0 therefore becomes 11644473600000. xlocale.cpp holds the same constant,
// and the two must agree.
constexpr int64_t epoch_gap_ms = 11644473600000LL;

// Sensitivity is 0 for base, 1 for accent and 2 for case. The default 3 stays for every other
// text, "variant" and a missing option included.
struct x_collator : tool::resource {
  tool::ustring locale;
  int sensitivity = 3;
};
// An empty style means that part is left out of the output, so an object made without options
// formats every date as "".
struct x_datetime_format : tool::resource {
  tool::ustring locale, date_style, time_style;
};
// Style 1 selects the currency form and 0 the plain decimal form.
struct x_number_format : tool::resource {
  tool::ustring locale;
  int style = 0;
};

// These stay 0 until registration, which gets their addresses through register_one. native treats
// 0 as "no such class yet".
JSClassID collator_id = 0, datetime_id = 0, number_id = 0;

// Gives a borrowed pointer with no reference added. JS_GetOpaque answers null for an object of
// another class or a value that is no object, and callers use that to detect a foreign `this`.
template <class T> T* native(JSValueConst v, JSClassID id) {
  return id ? static_cast<T*>(JS_GetOpaque(v, id)) : nullptr;
}

// Drops the reference the script object held. The pointer is null when the object dies before
// JS_SetOpaque ran. The id is a pointer parameter, so its value is read when the finalizer runs
// and not when the template is instantiated.
template <class T, JSClassID* Id> void finalize(JSRuntime*, JSValue obj) {
  if (T* n = native<T>(obj, *Id)) n->release();
}

// An object of the class with the new target's prototype (the class
// prototype without one) holding the native object.
template <class T> JSValue make_object(JSContext* ctx, JSValueConst new_target, JSClassID id, T* n) {
  // The new target is undefined when Collator is called as a plain function. There is then no
  // subclass prototype to look up, and the class prototype serves.
  JSValue obj = JS_IsUndefined(new_target) ? JS_NewObjectClass(ctx, int(id)) : construct_object(ctx, new_target, id);
  // make_object takes over the caller's reference in both outcomes: here it is released, below it
  // passes to the script object. The caller must not touch n afterwards.
  if (JS_IsException(obj)) {
    n->release();
    return obj;
  }
  JS_SetOpaque(obj, n);
  return obj;
}

// Answers false for a value that is no Date and also for an invalid Date, whose time is NaN. The
// finite test has to come before the cast, because converting NaN to an integer is undefined.
// `out` is written only on success.
bool date_of(JSContext* ctx, JSValueConst v, tool::date_time& out) {
  double ms = 0;
  if (!JS_IsDate(ctx, v, &ms) || !std::isfinite(ms)) return false;
  out = tool::date_time::from_millis(int64_t(ms) + epoch_gap_ms);
  return true;
}

// --- Collator --------------------------------------------------------------------------------

JSValue collator_construct(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  try {
    auto* n = new x_collator();
    n->add_ref();
    const bool has_locale = argc > 0 && JS_IsString(argv[0]);
    // Without a leading locale string the options move to the first place: Collator({sensitivity:
    // "base"}) reads argv[0] as options, while Collator("de", {...}) reads argv[1].
    JSValueConst options = has_locale ? (argc > 1 ? argv[1] : JS_UNDEFINED) : (argc > 0 ? argv[0] : JS_UNDEFINED);
    // False skips the document's language, so the fallback starts with the view's.
    n->locale = has_locale ? from_js<tool::ustring>(ctx, argv[0]) : default_locale(ctx, false);
    if (JS_IsObject(options)) {
      const tool::ustring s = option_text(ctx, options, "sensitivity");
      // The match is exact and case-sensitive, so "Base" keeps the default 3.
      if (s == tool::ustring(u"base"))
        n->sensitivity = 0;
      else if (s == tool::ustring(u"accent"))
        n->sensitivity = 1;
      else if (s == tool::ustring(u"case"))
        n->sensitivity = 2;
    }
    return make_object(ctx, new_target, collator_id, n);
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

JSValue collator_compare(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  try {
    // A missing argument compares as empty text. Both conversions come before the receiver test,
    // so an error thrown by a conversion wins over "Collator instance required".
    const tool::ustring a = argc > 0 ? from_js<tool::ustring>(ctx, argv[0]) : tool::ustring();
    const tool::ustring b = argc > 1 ? from_js<tool::ustring>(ctx, argv[1]) : tool::ustring();
    x_collator* n = native<x_collator>(self, collator_id);
    if (!n) throw om::type_error("Collator instance required");
    return JS_NewInt32(ctx, tool::collate(n->locale.chars(), n->sensitivity, a.chars(), b.chars()));
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

// --- DateTimeFormat ------------------------------------------------------------------------

JSValue datetime_construct(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  try {
    auto* n = new x_datetime_format();
    n->add_ref();
    // A first argument that is no string is ignored here and does not move the options, unlike in
    // Collator. They are read from argv[1] alone.
    n->locale = argc > 0 && JS_IsString(argv[0]) ? from_js<tool::ustring>(ctx, argv[0]) : default_locale(ctx, false);
    if (argc > 1 && JS_IsObject(argv[1])) {
      n->date_style = option_text(ctx, argv[1], "dateStyle");
      n->time_style = option_text(ctx, argv[1], "timeStyle");
    }
    return make_object(ctx, new_target, datetime_id, n);
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

JSValue datetime_format(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  try {
    tool::date_time dt;
    // The argument is tested before the receiver, so a call without a valid Date throws even on a
    // foreign `this`.
    if (argc < 1 || !date_of(ctx, argv[0], dt)) throw om::type_error("Date expected");
    x_datetime_format* n = native<x_datetime_format>(self, datetime_id);
    if (!n) return JS_NewString(ctx, "");
    tool::ustring text;
    // The date part always precedes the time part. The space is added only after a non-empty date
    // text, so a time style alone gives no leading blank.
    if (n->date_style.length()) text = tool::format_date(n->locale.chars(), dt, n->date_style.chars());
    if (n->time_style.length()) {
      if (text.length()) text += u' ';
      text += tool::format_time(n->locale.chars(), dt, n->time_style.chars());
    }
    return to_js<tool::ustring>(ctx, text);
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

// A missing argument reads as 0, while a string such as "5" is refused because the type is tested
// before conversion. Fractions are cut toward zero: 3.7 gives 3.
int int_arg(JSContext* ctx, int argc, JSValueConst* argv, int i) {
  if (i >= argc) return 0;
  int32_t v = 0;
  if (!JS_IsNumber(argv[i]) || JS_ToInt32(ctx, &v, argv[i]) < 0) throw om::type_error("int expected");
  return v;
}

// An optional integer option: undefined or unconvertible leaves it unset,
// null reads as 0.
void int_option(JSContext* ctx, JSValueConst o, const char* name, tool::int_v& out) {
  hvalue v(JS_GetPropertyStr(ctx, o, name));
  if (JS_IsUndefined(v.value()) || JS_IsException(v.value())) return;
  int32_t n = 0;
  if (JS_ToInt32(ctx, &n, v.value()) < 0) {
    // Takes the pending exception off the context and frees it, so the call goes on as if the
    // option were absent.
    JS_FreeValue(ctx, JS_GetException(ctx));
    return;
  }
  out = n;
}

// Only undefined keeps the default already in `out`. Null, 0 and "" turn the option off, by the
// script rules for truth.
void bool_option(JSContext* ctx, JSValueConst o, const char* name, bool& out) {
  hvalue v(JS_GetPropertyStr(ctx, o, name));
  if (JS_IsUndefined(v.value()) || JS_IsException(v.value())) return;
  out = JS_ToBool(ctx, v.value()) > 0;
}

// A day callback: (day, month from 0, year) -> text; its exception ends
// the whole call.
std::function<tool::ustring(int, int, int)> day_callback(JSContext* ctx, JSValueConst fn) {
  // The lambda captures this holder by copy, so the function value travels with the std::function
  // stored in the request.
  hvalue held(ctx, fn);
  return [ctx, held](int day, int month, int year) {
    // The month view counts months from 1 and scripts from 0, so January goes out as 1 - 1 = 0.
    // Integer values are not reference-counted, so the array needs no freeing after the call.
    JSValue args[3] = {JS_NewInt32(ctx, day), JS_NewInt32(ctx, month - 1), JS_NewInt32(ctx, year)};
    hvalue r(JS_Call(ctx, held.value(), JS_NULL, 3, args));
    // Thrown as a C++ exception to unwind through month_view_html up to the catch in
    // datetime_month_view, which raises it in the script again.
    if (JS_IsException(r.value())) throw om::js_error(hvalue(JS_EXCEPTION));
    return from_js<tool::ustring>(ctx, r.value());
  };
}

JSValue datetime_month_view(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  try {
    xcontext c(ctx);
    html::behavior::month_view_request rq;
    rq.year = int_arg(ctx, argc, argv, 0);
    // Script months start at 0 and the request's at 1: monthView(2024, 0) asks for month 1. A
    // missing month reads as 0 and so means January too.
    rq.month = int_arg(ctx, argc, argv, 1) + 1;
    x_datetime_format* n = native<x_datetime_format>(self, datetime_id);
    rq.options.language = n ? n->locale : default_locale(ctx, false);
    if (argc > 2 && JS_IsObject(argv[2])) {
      JSValueConst o = argv[2];
      hvalue today(JS_GetPropertyStr(ctx, o, "today"));
      tool::date_time t;
      // A missing or invalid "today" leaves the request's own values for the three fields. No
      // local-time conversion is made: a Date of 1704067200000 gives 2024, 1, 1.
      if (date_of(ctx, today.value(), t)) {
        const SYSTEMTIME st = tool::to_systemtime(t);
        rq.options.today_year = int(st.wYear);
        rq.options.today_month = int(st.wMonth);
        rq.options.today_day = int(st.wDay);
      }
      hvalue dc(JS_GetPropertyStr(ctx, o, "dayClass"));
      if (JS_IsFunction(ctx, dc.value())) rq.options.day_class = day_callback(ctx, dc.value());
      hvalue dn(JS_GetPropertyStr(ctx, o, "dayContent"));
      if (JS_IsFunction(ctx, dn.value())) rq.options.day_content = day_callback(ctx, dn.value());
      // The helpers write only when the option is present, so defaults set by the request type
      // survive.
      int_option(ctx, o, "firstDayOfWeek", rq.options.first_day_of_week);
      int_option(ctx, o, "dayOfWeekLength", rq.options.day_of_week_length);
      bool_option(ctx, o, "showWeekDays", rq.options.show_week_days);
      bool_option(ctx, o, "showMonth", rq.options.show_month);
      bool_option(ctx, o, "showYear", rq.options.show_year);
    }
    html::view* v = c.get_view();
    html::document* d = c.get_document();
    tool::ustring out;
    html::behavior::month_view_html(out, v, d, rq);
    return to_js<tool::ustring>(ctx, out);
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

// --- NumberFormat --------------------------------------------------------------------------

JSValue number_construct(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  try {
    auto* n = new x_number_format();
    n->add_ref();
    n->locale = argc > 0 && JS_IsString(argv[0]) ? from_js<tool::ustring>(ctx, argv[0]) : default_locale(ctx, false);
    // Any other style text leaves the decimal form.
    if (argc > 1 && JS_IsObject(argv[1]) && option_text(ctx, argv[1], "style") == tool::ustring(u"currency"))
      n->style = 1;
    return make_object(ctx, new_target, number_id, n);
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

JSValue number_format(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  try {
    JSValueConst v = argc > 0 ? argv[0] : JS_UNDEFINED;
    // A string is answered unchanged and is never parsed as a number. The duplicate is needed
    // because the engine takes ownership of the returned value.
    if (JS_IsString(v)) return JS_DupValue(ctx, v);
    const tool::ustring text = from_js<tool::ustring>(ctx, v);
    x_number_format* n = native<x_number_format>(self, number_id);
    const tool::ustring locale = n ? n->locale : default_locale(ctx, false);
    const tool::ustring out = n && n->style == 1 ? tool::format_currency(locale.chars(), text.chars(), nullptr)
                                                 : tool::format_number(locale.chars(), text.chars(), nullptr);
    // When the formatter yields nothing, the value's plain text is answered, so the script does
    // not get an empty result for a value that has text.
    return to_js<tool::ustring>(ctx, out.length() ? out : text);
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

// QuickJS reads the bracketed name as the well-known symbol, not as a property with that literal
// name.
const JSCFunctionListEntry collator_proto[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Collator", JS_PROP_CONFIGURABLE),
    JS_CFUNC_DEF("compare", 2, collator_compare),
};
const JSCFunctionListEntry datetime_proto[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "DateTimeFormat", JS_PROP_CONFIGURABLE),
    JS_CFUNC_DEF("format", 1, datetime_format),
    JS_CFUNC_DEF("monthView", 3, datetime_month_view),
};
const JSCFunctionListEntry number_proto[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "NumberFormat", JS_PROP_CONFIGURABLE),
    JS_CFUNC_DEF("format", 1, number_format),
};

// N is deduced from the table, so adding a method to a prototype list needs no count to be
// changed.
template <size_t N> void register_one(JSContext* ctx, JSValueConst intl, JSClassID* id, const JSClassDef* def,
                                      const JSCFunctionListEntry (&proto)[N], JSCFunction* ctor, JSCFunctionEnum kind) {
  class_spec spec{id, def};
  spec.proto_funcs = proto;
  spec.proto_count = int(N);
  spec.ctor = ctor;
  spec.ctor_length = 2;
  spec.ctor_kind = kind;
  spec.flags = publish_fixed;
  JS_FreeValue(ctx, register_class(ctx, spec, intl));
}

}  // namespace

void register_intl(JSContext* ctx) {
  // The definitions are static so that they outlive the call. Each pairs a native type with its
  // own id, and the two template arguments must match what the constructor stores.
  static const JSClassDef number_def = {"NumberFormat", &finalize<x_number_format, &number_id>, nullptr, nullptr,
                                        nullptr};
  static const JSClassDef datetime_def = {"DateTimeFormat", &finalize<x_datetime_format, &datetime_id>, nullptr,
                                          nullptr, nullptr};
  static const JSClassDef collator_def = {"Collator", &finalize<x_collator, &collator_id>, nullptr, nullptr, nullptr};
  JSValue intl = JS_NewObject(ctx);
  if (JS_IsException(intl)) return;
  register_one(ctx, intl, &number_id, &number_def, number_proto, &number_construct, JS_CFUNC_constructor);
  register_one(ctx, intl, &datetime_id, &datetime_def, datetime_proto, &datetime_construct, JS_CFUNC_constructor);
  // The one class callable without new. This kind is what lets an undefined new target reach
  // make_object.
  register_one(ctx, intl, &collator_id, &collator_def, collator_proto, &collator_construct,
               JS_CFUNC_constructor_or_func);
  hvalue global(JS_GetGlobalObject(ctx));
  // JS_SetPropertyStr takes over the reference to intl, so it is not freed here.
  JS_SetPropertyStr(ctx, global.value(), "Intl", intl);
}

}  // namespace dvjs
