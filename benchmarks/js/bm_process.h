// Running peer engines from the script-engine benchmarks: one command with
// its output collected, and the best of several runs.
#pragma once

#include <stdio.h>
#include <sys/wait.h>

#include <string>

namespace bm {

// Runs a shell command and collects what it writes to its standard output;
// true when it exited normally with status 0.
inline bool run_command(const std::string& cmd, std::string* output) {
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) return false;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) output->append(buf, n);
  int st = pclose(f);
  return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

// The fastest of `runs` results of run() (each with `ok` and a duration the
// `time` member gives); the first failure ends the series and is returned.
template <typename Result, typename Run, typename Time> Result best_of(int runs, Run run, Time time) {
  Result best;
  for (int i = 0; i < runs; i++) {
    Result r = run();
    if (!r.ok) return r;
    if (!best.ok || time(r) < time(best)) best = r;
  }
  return best;
}

}  // namespace bm
