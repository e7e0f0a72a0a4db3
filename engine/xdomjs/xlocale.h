// The locale-formatting methods of script numbers and dates: Number's
// "toLocaleString" and Date's "toLocaleString", "toLocaleDateString" and
// "toLocaleTimeString", through the utility library's locale formatters.
//
// The optional first argument names the locale ("de-DE"); without one the
// user's language and country are used. A number keeps its digits and gets
// the locale's grouping and decimal sign (text the platform cannot format,
// such as exponents, NaN or infinities, stays as ToString gives it); a date
// shows the local time in the locale's short date and time forms. An
// invalid date reads "Invalid Date".
#pragma once

#include "engine/jsengine/dvjs_engine.h"

namespace dvjs {

// Replaces the methods on the context's Number and Date prototypes.
void install_locale_methods(JSContext* ctx);

} // namespace dvjs
