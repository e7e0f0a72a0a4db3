// Test support: running the independent programs that some tests compare
// against (Python's standard library, mostly).
#pragma once

#include <string>

namespace dravin_test {

// The full path of an executable found on PATH, or an empty string.
std::string find_program(const char* name);

// Runs a shell command and collects its standard output; answers the exit
// status (-1 when the command could not be started).
int program_output(const std::string& command, std::string& out);

} // namespace dravin_test
