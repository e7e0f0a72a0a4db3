// Test support: running programs, the engine's own tools and the
// independent programs that some tests compare against (Python's standard
// library, mostly).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace dravin_test {

// The full path of an executable found on PATH, or an empty string.
std::string find_program(const char* name);

// Runs a shell command and collects its standard output; answers the exit
// status (-1 when the command could not be started).
int program_output(const std::string& command, std::string& out);

// What a program run by run_program left.
struct program_run {
  int status = -1;  // the exit status; -1 when it could not start or a signal ended it
  std::string out;  // its standard output
  std::string err;  // its standard error
};

// Runs the program at args[0] with the other arguments (no shell), feeding
// `input` to its standard input, and collects both of its outputs.
program_run run_program(const std::vector<std::string>& args, const std::string& input = std::string());

// The "name=value" lines of a program's output, by name (a later line of a
// name wins); lines without "=" are left out.
std::map<std::string, std::string> named_lines(const std::string& out);
// The same with every value read as a whole number (0 for one that is not).
std::map<std::string, long> named_numbers(const std::string& out);

}  // namespace dravin_test
