// The utility library's debug output, and two byte-text searches.
//
// Debug output goes through one replaceable process-wide callback
// (tool::debug_output); its default writes to the debugger's channel, which
// on this platform is the process's standard error. tool::debug_printf is
// the front end of the engine's own traces (what a window, a popup or a
// layout pass is doing): they reach the callback under the subsystem
// DEBUG_ENGINE with severity DEBUG_INFO, and the default callback writes
// them only once traces were asked for (tool::show_traces), so that a
// program's standard error carries the warnings and errors its user should
// read and nothing else.
//
// tool::find_bytes searches bytes by the Boyer-Moore-Horspool method;
// tool::wildcard_match matches a whole 8-bit text against a pattern of '*',
// '?' and '[...]' sets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/tool/tl_slice.h"

namespace tool {

// The subsystem code of the engine's own messages, its traces being those
// of severity DEBUG_INFO (the other subsystems: 0 documents and elements,
// 1 style expressions, 2 style sheets, 3 scripts).
inline constexpr uint32_t DEBUG_ENGINE = 4;
// Severity codes.
enum debug_severity : uint32_t { DEBUG_INFO = 0, DEBUG_WARNING = 1, DEBUG_ERROR = 2 };

// The engine API's debug-output callback: (param, subsystem, severity, text,
// length in UTF-16 units). The text need not be zero-terminated.
using debug_output_func = void (*)(void* param, uint32_t subsystem, uint32_t severity, const char16_t* text,
                                   uint32_t length);

// Stores the callback and the parameter handed back to it. A null callback
// silences all output through tool::debug_output.
void set_debug_output(void* param, debug_output_func callback);
// The callback and parameter in force.
debug_output_func get_debug_output(void** param = nullptr);
// Calls the callback, when one is set, with the stored parameter.
void debug_output(uint32_t subsystem, uint32_t severity, const char16_t* text, uint32_t length);
// The initial callback: writes the first `length` units of the text to the
// debugger's channel, a trace (DEBUG_ENGINE, DEBUG_INFO) only while traces
// are shown. It reads nothing beyond them.
void default_debug_output(void* param, uint32_t subsystem, uint32_t severity, const char16_t* text, uint32_t length);
// Whether the initial callback writes traces (off at start; a host turns
// them on where debug output is asked for).
void show_traces(bool on);
bool traces_shown();
// Formats with the engine's formatter (narrow format, UTF-8 result; "%S"
// takes a UTF-16 text) and hands the text, as UTF-16, to tool::debug_output.
void debug_output_printf(uint32_t subsystem, uint32_t severity, const char* fmt, ...);
// A trace: formats into a 2048-byte buffer (a longer result is cut to 2047
// bytes) and hands the text to tool::debug_output with the subsystem
// DEBUG_ENGINE and severity DEBUG_INFO. "%S" takes a UTF-16 text.
void debug_printf(const char* fmt, ...);

// Writes UTF-16 text to the debugger's channel (standard error, as UTF-8, in
// one write).
void output_debug_string(slice<char16_t> text);

// The first occurrence of the pattern in the text, or null (also when the
// text is shorter than the pattern or either pointer is null). An empty
// pattern is found at the start of the text.
const char* find_bytes(const char* text, size_t text_length, const char* pattern, size_t pattern_length);
// As find_bytes over two zero-terminated texts; null when either is null.
const char* find_string(const char* text, const char* pattern);

// The start of the text when the whole text matches the pattern, else null.
// '*' matches any run, '?' any one character, "[...]" one character of a set
// ("[^...]" one outside it; ranges "a-z"; a '-' first or last, and a ']'
// right after "[" or "[^" closing an empty set). A mismatch, a set's
// included, resumes after the last '*'. An empty text never matches; a
// pattern with a '*' left over when the text ends fails.
const char* wildcard_match(const char* text, const char* pattern);

}  // namespace tool
