// The engine's invariant checks and its debug output: a broken invariant
// stops the process after naming the expression, file and line on the debug
// output sink (JS_SetDebugOutput); the engine builds only for 64-bit
// little-endian targets.
#pragma once

#include "engine/jsengine/core/js_cutils.h"

static_assert(sizeof(void*) == 8, "the engine is built for 64-bit targets");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the engine is built for little-endian targets");

// A broken engine invariant: the expression text, file and line go to the
// debug output and the process stops.
[[noreturn]] void js_assert_fail(const char* expr, const char* file, int line);
#define js_assert(cond) ((cond) ? (void)0 : js_assert_fail(#cond, __FILE__, __LINE__))
// A fatal internal error (a value of a kind the engine never makes).
[[noreturn]] void js_abort(void);

// Formats one piece into a 2048-byte buffer (cut to it) and sends it to the
// debug output sink.
void js_debug_printf(const char* fmt, ...) JS_PRINTF_FORMAT(1, 2);
