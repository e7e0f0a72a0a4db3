// html::debug_printf: the diagnostics of documents and style sheets ("<%s>
// element is not allowed at (%s(%d))\n", "unknown property ..."). The text
// goes to the debug output of the view the calling thread is serving, or,
// without one, to the host's debug callback, with a subsystem code (0 the
// markup, 2 the styles) and a severity code (1 a warning).
#pragma once

#include <cstdint>

namespace html {

// Subsystem codes of the diagnostics.
enum debug_channel : uint32_t { DEBUG_MARKUP = 0, DEBUG_EXPRESSIONS = 1, DEBUG_STYLES = 2 };

// Formats with the engine's formatter ("%S" takes a UTF-16 text).
void debug_printf(uint32_t subsystem, uint32_t severity, const char* fmt, ...);

}  // namespace html
