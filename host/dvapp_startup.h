// dvapp's start-up: the engine's process options, the debug decision, the
// argument list for scripts, the start-file search, then (on the window
// road) showing the main window unless its document's root carries a
// non-empty "window-state", and the engine's message loop.
#pragma once

#include "host/dvapp_search.h"

namespace dravin {

// Byte-equal; false when either is null.
bool equal_strings(const char* a, const char* b);
// Equal ignoring ASCII case; false when either is null.
bool equal_strings_nocase(const char* a, const char* b);

// Debug mode: the variable "dvapp-debug" equal to "on" in any case, or an
// argument (argument 0 included) that is exactly "--debug".
bool debug_requested(const char* env_value, int argc, char** argv);

// The whole start-up after the signal handler: returns the process's exit
// code. `attached`, `attached_damaged` and `about_image` as in
// search_input.
int run_dvapp(int argc, char** argv, byte_view attached, byte_view about_image, bool attached_damaged = false);

}  // namespace dravin
