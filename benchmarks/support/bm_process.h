// What the whole-run benchmarks need of other programs: a program found on
// the PATH, and one started with its output thrown away or its errors kept
// in a file.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace dravin_bench {

// The program's full path on the PATH; empty when it is not there.
inline std::string find_program(const char* name) {
  const char* path = getenv("PATH");
  std::stringstream ss(path ? path : "");
  std::string dir;
  while (std::getline(ss, dir, ':')) {
    const std::string p = dir + "/" + name;
    if (access(p.c_str(), X_OK) == 0) return p;
  }
  return std::string();
}

// Starts args[0] (a path) with the arguments, its standard output sent to
// /dev/null and its standard error to the file at `errors` (made or
// emptied); -1 when it could not start.
inline pid_t spawn_logged(const std::vector<std::string>& args, const std::string& errors) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// Starts args[0] (a path) with the arguments, its standard output and error
// sent to /dev/null; -1 when it could not start.
inline pid_t spawn_quiet(const std::vector<std::string>& args) { return spawn_logged(args, "/dev/null"); }

}  // namespace dravin_bench
