// The native console behind every context's global "console": one
// `xconsole` per process, wrapped by a Console object in each context.
//
// Its methods write lines with channel 3: "log" and "info" (severity 0),
// "warn" (1) and "error" (2) to the view's debug output through
// `context::print`; "print" (texts joined by ",", a comma only once the
// line is not empty) and "out" (channel, severity and an Array of values,
// "Array expected" for anything else) to the view's host output. Values
// that cannot be made text read "[object]". "assert" throws a plain Error
// after a false condition with messages: a format string formats the
// others, an object reads "{key: value, ... }", other messages are joined
// by ", ". "reportException" (exception, is rejection) writes the
// exception's text through the receiver's "error" (or "warn") and answers
// the empty text when that answered true, else the text, which the
// context's report then sends to the host output. The methods ignore
// `this`. The Console constructor (length 2) is not on the global object;
// scripts reach it as "constructor" of a Console object, and the objects
// it makes carry no native console.
//
// Without a view (an application context) "print" and "out" go to the
// fallback output, and "reportException" only answers the text.
#pragma once

#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_handle.h"

namespace dvjs {

class xconsole : public tool::resource {};

// The process-wide console, made on first use.
xconsole* console_instance();

// Registers the Console class in the context (no published constructor).
void init_console_class(JSContext* ctx);

// A new Console object over the console (one reference added); null for a
// null console, the exception marker when it cannot be made.
JSValue console_object(JSContext* ctx, xconsole* c);

}  // namespace dvjs
