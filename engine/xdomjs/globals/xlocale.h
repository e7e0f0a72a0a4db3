// The locale-formatting methods of script numbers and dates: Number's
// "toLocaleString" and Date's "toLocaleString", "toLocaleDateString" and
// "toLocaleTimeString", through the utility library's locale formatters.
//
// Dates: an optional locale string first, then options: "timeZone" "UTC"
// keeps UTC (any other zone is local time), "format" a picture
// ("yyyy-MM-dd", "HH:mm") that wins over "dateStyle"/"timeStyle", whose
// "short" or "medium" give the short forms ("long", "full", anything else
// the long ones, with seconds). An invalid date gives "".
//
// Numbers: the first argument is the locale (as text, whatever it is),
// then options: "style" "currency" with "currency" as the symbol (fixed
// separators "." and ",", two decimals unless told), and
// "maximumFractionDigits", held to 0-100. The digits are the number
// printed with that many decimals (6 without); the locale then groups
// them; non-finite numbers read as ToString gives them.
//
// Without a locale the calling document's language is used, else the
// view's, else the user's. A `this` that is no number: TypeError "number
// expected".
#pragma once

#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_string_t.h"

namespace dvjs {

// Replaces the methods on the context's Number and Date prototypes, then
// makes "Intl" (xintl.h).
void install_locale_methods(JSContext* ctx);

// The locale of a call without one: the calling document's language (with
// `document_first`), else the view's, else the user's language and country.
tool::ustring default_locale(JSContext* ctx, bool document_first);
// An option of an options object as text; empty when missing.
tool::ustring option_text(JSContext* ctx, JSValueConst options, const char* name);

}  // namespace dvjs
