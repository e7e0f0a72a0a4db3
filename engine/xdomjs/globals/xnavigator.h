// The global objects "navigator" (every context) and "CSS" (document
// contexts): plain objects over property tables built once.
//
// navigator: cookieEnabled (true), credentials and geolocation (null),
// language (the user's ISO 639 language), userAgent (the process-wide text
// of html::user_agent, "Dravin.JS/1.0.0.1 (...)" until a script sets it
// for the whole process), platform ("Linux") and vendor ("Dravin.JS"),
// both read-only. Defined configurable, not writable, not enumerable.
//
// CSS: supports(property, value) or supports(condition) evaluates an
// @supports condition (false when it cannot be read); getComputedStyle is
// the global one; set`...` (a template tag) parses its joined texts as the
// body of a style set and answers it as an Asset, null when nothing was
// made; a first argument that is no array: TypeError "Array expected".
#pragma once

#include "engine/jsengine/dvjs_engine.h"

namespace dvjs {

void register_navigator(JSContext* ctx);
void register_css_object(JSContext* ctx);

}  // namespace dvjs
