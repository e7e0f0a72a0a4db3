// The engine's debug output sink and its invariant checks.
#include <stdio.h>
#include <stdlib.h>

#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/dvjs_engine.h"

namespace {

// Formats debug text on the stack and passes it to one process-wide sink, which is stderr until
// JS_SetDebugOutput replaces it; a failed assertion reports through that sink before aborting.
void default_debug_output(void*, const char* text) { fputs(text, stderr); }

JSDebugOutputFunc* debug_output_func = default_debug_output;
void* debug_output_opaque = nullptr;

}  // namespace

void JS_SetDebugOutput(JSDebugOutputFunc* func, void* opaque) {
  debug_output_func = func ? func : default_debug_output;
  // The opaque belongs to the caller's sink, so falling back to stderr clears it too.
  debug_output_opaque = func ? opaque : nullptr;
}

void js_debug_printf(const char* fmt, ...) {
  char buf[2048];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof(buf), fmt, ap);
  va_end(ap);
  debug_output_func(debug_output_opaque, buf);
}

void js_assert_fail(const char* expr, const char* file, int line) {
  js_debug_printf("Assertion failed: %s (%s:%d)\n", expr, file, line);
  abort();
}

void js_abort(void) { abort(); }
