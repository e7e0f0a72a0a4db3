// html::debug_printf: the diagnostics of documents and style sheets ("<%s>
// element is not allowed at (%s(%d))\n", "unknown property ..."). The text
// goes to the debug route when one is installed and takes it (the view
// installs the route to the debug output of the view the calling thread is
// serving), or else to the host's debug callback, with a subsystem code (0
// the markup, 2 the styles) and a severity code (1 a warning).
#pragma once

#include <cstdint>

namespace html {

// Subsystem codes of the diagnostics.
enum debug_channel : uint32_t { DEBUG_MARKUP = 0, DEBUG_EXPRESSIONS = 1, DEBUG_STYLES = 2 };

// Formats with the engine's formatter ("%S" takes a UTF-16 text).
void debug_printf(uint32_t subsystem, uint32_t severity, const char* fmt, ...);

// Where diagnostics go before the process debug output: the route answers
// true when it took the text (`length` UTF-16 units). One route for the
// process, installed by a layer above (the first view installs its own);
// null: none. Safe from any thread.
using debug_route = bool (*)(uint32_t subsystem, uint32_t severity, const char16_t* text, uint32_t length);
void set_debug_route(debug_route route);
debug_route installed_debug_route();

}  // namespace html
