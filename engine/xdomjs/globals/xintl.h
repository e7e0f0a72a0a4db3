// The global "Intl": Collator (compare by the locale's collation at a
// sensitivity: base, accent, case, variant), DateTimeFormat (format of a
// Date's UTC moment by dateStyle/timeStyle, each a style name or a
// picture; monthView, the markup of a month grid), NumberFormat (decimal
// or the locale's currency form). Collator may be called without new; the
// others are constructors only. Without a locale the view's language is
// used, else the user's.
//
// Failures: compare on anything but a Collator, TypeError "Collator
// instance required"; format without a Date, "Date expected"; monthView
// with a year or month that is no number, "int expected"; a monthView
// callback's exception ends the call and reaches the caller. Other
// members called on a foreign `this` fall back to the default locale and
// style (DateTimeFormat's format then gives "").
#pragma once

#include "engine/jsengine/dvjs_engine.h"

namespace dvjs {

// Makes "Intl" with its three classes and sets it on the global object.
void register_intl(JSContext* ctx);

}  // namespace dvjs
