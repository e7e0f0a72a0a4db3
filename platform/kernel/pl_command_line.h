// The process command line, as one wide string and split into arguments.
//
// Linux hands a program its arguments already split; the command line is
// made from them (/proc/self/cmdline) by quoting each one so that
// CommandLineToArgvW gives the same arguments back. Splitting follows the
// usual rules: the program path ends at the first blank unless it is
// quoted (no escapes in it); later arguments are separated by blanks,
// quotes group, 2n backslashes before a quote become n and the quote
// groups, 2n+1 backslashes before a quote become n and a literal quote,
// other backslashes are literal, and a doubled quote inside a quoted run is
// a literal quote.
#pragma once

#include "platform/base/pl_types.h"

typedef void* HLOCAL;

// The command line; the string lives for the rest of the process (or until
// platform::set_command_line replaces it).
LPWSTR GetCommandLineW();
// The arguments of a command line as one block: an array of `*count`
// pointers to zero-terminated strings, freed as a whole with LocalFree. An
// empty line gives the program's path alone. Null (and no count) for a null
// count pointer.
LPWSTR* CommandLineToArgvW(LPCWSTR line, int* count);
// Frees a block made by CommandLineToArgvW; null for success.
HLOCAL LocalFree(HLOCAL block);

namespace platform {

// Replaces the command line that GetCommandLineW answers (null: the
// process's own again). For tests and for hosts that start the engine with
// a line of their own.
void set_command_line(const WCHAR* line);

}  // namespace platform
