// Locale-formatted numbers and dates for scripts.
#include "engine/xdomjs/globals/xlocale.h"

#include <cmath>

#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_datetime_locale.h"
#include "engine/tool/tl_locale.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/globals/xintl.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xjs_errors.h"

namespace dvjs {

namespace {

// Milliseconds from 1601-01-01 to 1970-01-01.
constexpr int64_t epoch_gap_ms = 11644473600000LL;

// The most fractional digits a number is written with: beyond it printf
// writes digits that carry no information, and an unbounded precision
// would let a script ask for gigabytes of zeros.
constexpr int max_fraction_digits = 100;

// Converts `this` to a number, prints it with a fixed count of decimals, then lets the platform
// group that text for the locale. Option values are read before the finite test, so an error from
// converting them is raised for NaN too.
JSValue number_to_locale(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  double d = 0;
  if (JS_ToFloat64(ctx, &d, self) < 0) {
    // The conversion's own exception is discarded, so the script sees one fixed message whatever
    // `this` was.
    JS_FreeValue(ctx, JS_GetException(ctx));
    return JS_ThrowTypeError(ctx, "number expected");
  }
  try {
    tool::ustring locale = argc > 0 ? from_js<tool::ustring>(ctx, argv[0]) : tool::ustring();
    bool currency = false;
    // -1 means no digit count was given, which is different from 0, a request for no decimals.
    int digits = -1;
    tool::ustring symbol;
    if (argc > 1 && JS_IsObject(argv[1])) {
      currency = option_text(ctx, argv[1], "style") == tool::ustring(u"currency");
      hvalue m(JS_GetPropertyStr(ctx, argv[1], "maximumFractionDigits"));
      // Null has to be excluded by hand, because JS_ToInt32 would turn it into 0 and drop all
      // decimals.
      if (!JS_IsUndefined(m.value()) && !JS_IsNull(m.value())) {
        int32_t n = 0;
        // Values are clamped, not refused: -3 gives 0 and 500 gives 100. A value that cannot be
        // converted leaves digits at -1 and its exception is cleared.
        if (JS_ToInt32(ctx, &n, m.value()) == 0)
          digits = n < 0 ? 0 : (n > max_fraction_digits ? max_fraction_digits : n);
        else
          JS_FreeValue(ctx, JS_GetException(ctx));
      }
      symbol = option_text(ctx, argv[1], "currency");
    }
    if (!locale.length()) locale = default_locale(ctx, true);
    // non-finite numbers have no digits for the platform to group
    if (!std::isfinite(d)) return JS_ToString(ctx, self);
    // Rounding happens here: 1234.5 becomes "1234.500000" without a count and "1234.50" with 2.
    // The formatters below get text, not the double.
    const tool::string fixed = tool::string::format("%.*f", digits >= 0 ? digits : 6, d);
    const tool::ustring text(fixed);
    tool::number_format nf;
    if (currency) {
      // Without a count the text still carries six decimals, and this precision asks the formatter
      // for two.
      nf.precision = digits >= 0 ? unsigned(digits) : 2u;
      nf.leading_zero = 1;
      nf.decimal_sep = u".";
      nf.grouping_sep = u",";
      nf.negative_order = 0u;
      nf.positive_order = 0u;
      nf.currency = symbol;
      const tool::ustring out = tool::format_currency(locale.chars(), text.chars(), &nf);
      return to_js<tool::ustring>(ctx, out.length() ? out : text);
    }
    if (digits >= 0) nf.precision = unsigned(digits);
    // The format structure is passed only when a digit count was given. Otherwise null leaves the
    // number of decimals to format_number.
    const tool::ustring out = tool::format_number(locale.chars(), text.chars(), digits >= 0 ? &nf : nullptr);
    return to_js<tool::ustring>(ctx, out.length() ? out : text);
  } catch (om::error& e) {
    return e.raise(ctx);
  }
}

// parts: tool::DT_PART_DATE, tool::DT_PART_TIME or both.
JSValue date_to_locale(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv, int parts) {
  double ms = 0;
  // A Date converts to its milliseconds. A plain number as `this` is accepted in the same way and
  // taken as milliseconds since 1970.
  if (JS_ToFloat64(ctx, &ms, self) < 0) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return JS_ThrowTypeError(ctx, "number expected");
  }
  try {
    tool::ustring locale;
    bool local = true;
    bool long_form = true;
    // Index of the options argument: 0 when the call starts with an options object, 1 after a
    // locale string.
    int at = 0;
    if (argc > 0 && JS_IsString(argv[0])) {
      locale = from_js<tool::ustring>(ctx, argv[0]);
      at = 1;
    }
    tool::ustring picture;
    if (at < argc && JS_IsObject(argv[at])) {
      JSValueConst o = argv[at];
      // Only the exact text "UTC" keeps UTC. "utc" or a named zone gives local time.
      local = option_text(ctx, o, "timeZone") != tool::ustring(u"UTC");
      picture = option_text(ctx, o, "format");
      // The style options are not even read when a picture is given.
      if (!picture.length()) {
        auto shortens = [&](const char* name) {
          const tool::ustring v = option_text(ctx, o, name);
          return v == tool::ustring(u"medium") || v == tool::ustring(u"short");
        };
        // Only the styles of the requested parts count. Both parts share one flag, so in
        // toLocaleString a dateStyle of "short" shortens the time as well.
        if ((parts & tool::DT_PART_DATE) && shortens("dateStyle")) long_form = false;
        if ((parts & tool::DT_PART_TIME) && shortens("timeStyle")) long_form = false;
      }
    }
    // Tested before the cast below, since NaN has no integer value.
    if (!std::isfinite(ms)) return JS_NewString(ctx, "");
    if (!locale.length()) locale = default_locale(ctx, true);
    tool::date_time dt = tool::date_time::from_millis(int64_t(ms) + epoch_gap_ms);
    // Must come before formatting, because the formatters get no zone and write the fields of dt
    // as they stand.
    if (local) dt.to_local();
    if (picture.length()) {
      // A picture goes to format_time only when the time alone was asked for. With both parts it
      // goes to format_date.
      const tool::ustring out = parts == tool::DT_PART_TIME ? tool::format_time(dt, picture.chars(), locale.chars())
                                                            : tool::format_date(dt, picture.chars(), locale.chars());
      return to_js<tool::ustring>(ctx, out);
    }
    return to_js<tool::ustring>(ctx, tool::format_locale(dt, long_form, parts, locale.chars()));
  } catch (om::error& e) {
    return e.raise(ctx);
  }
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
  // The constructor is looked up on the global object, so the built-ins must exist before this
  // runs. If no prototype object is found, nothing is installed.
  hvalue c(JS_GetPropertyStr(ctx, global, ctor));
  hvalue proto(JS_GetPropertyStr(ctx, c, "prototype"));
  if (!JS_IsObject(proto)) return;
  // Each definition takes over the new function value, so nothing is freed in the loop.
  for (const method& m : tab)
    JS_DefinePropertyValueStr(ctx, proto, m.name, JS_NewCFunction(ctx, m.fn, m.name, 0),
                              JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
}

}  // namespace

tool::ustring default_locale(JSContext* ctx, bool document_first) {
  xcontext c(ctx);
  // The document is asked only when document_first is set. An empty language falls through to the
  // next source instead of ending the search.
  if (html::document* d = document_first ? c.get_document() : nullptr) {
    const tool::ustring lang = d->get_lang();
    if (lang.length()) return lang;
  }
  if (html::view* v = c.get_view()) {
    tool::ustring lang;
    v->get_language(lang);
    if (lang.length()) return lang;
  }
  tool::ustring language, country;
  // An empty result means that no source knew a language, and callers pass it on to the formatters
  // as it is.
  if (!tool::get_language(language, country, true) || !language.length()) return tool::ustring();
  // "en" with "US" gives "en-US", and without a country just "en".
  return country.length() ? language + tool::ustring(u"-") + country : language;
}

tool::ustring option_text(JSContext* ctx, JSValueConst options, const char* name) {
  // Callers cannot tell a missing option from an empty one. Null is not treated as missing: it
  // goes through the text conversion like any other value.
  hvalue v(JS_GetPropertyStr(ctx, options, name));
  if (JS_IsUndefined(v.value()) || JS_IsException(v.value())) return tool::ustring();
  return from_js<tool::ustring>(ctx, v.value());
}

void install_locale_methods(JSContext* ctx) {
  hvalue global(JS_GetGlobalObject(ctx));
  install_on(ctx, global, "Number", number_methods);
  install_on(ctx, global, "Date", date_methods);
  register_intl(ctx);
}

}  // namespace dvjs
