// The script engine against two other small engines: each compute-bound
// script runs under dvjs_run, duk (duktape) and mujs in the same run; the
// best of a few whole-process timings is kept, the outputs must agree, and
// the ratio of each peer's time to dvjs_run's is printed (above 1: dvjs_run
// is faster). A peer that is not installed is skipped.
//
//   bm_js [runs]   (default 3)
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bm_process.h"

namespace {

struct timed_run {
  bool ok = false;
  double seconds = 0;
  std::string output;
};

double now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

timed_run run_once(const std::string& cmd) {
  timed_run r;
  double t0 = now();
  r.ok = bm::run_command(cmd, &r.output);
  r.seconds = now() - t0;
  return r;
}

timed_run best_of(const std::string& cmd, int runs) {
  return bm::best_of<timed_run>(
      runs, [&] { return run_once(cmd); }, [](const timed_run& r) { return r.seconds; });
}

bool installed(const char* exe) {
  std::string cmd = std::string("command -v ") + exe + " >/dev/null 2>&1";
  return system(cmd.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? atoi(argv[1]) : 3;
  if (runs < 1) runs = 1;
  const char* scripts[] = {"loops.js", "calls.js", "props.js", "closures.js"};
  struct engine {
    const char* name;
    std::string command;
    bool present;
  };
  std::vector<engine> engines = {
      {"dvjs_run", DVJS_RUN_PATH, true},
      {"duk", "duk", installed("duk")},
      {"mujs", "mujs", installed("mujs")},
  };
  printf("%-12s %10s %10s %10s %10s %10s\n", "script", "dvjs_run", "duk", "mujs", "duk/dvjs", "mujs/dvjs");
  int failures = 0;
  for (const char* script : scripts) {
    std::string path = std::string(BM_JS_SCRIPT_DIR) + "/" + script;
    std::vector<timed_run> results;
    for (auto& e : engines)
      results.push_back(e.present ? best_of(e.command + " " + path + " 2>&1", runs) : timed_run{});
    if (!results[0].ok) {
      printf("%-12s dvjs_run failed: %s\n", script, results[0].output.c_str());
      failures++;
      continue;
    }
    printf("%-12s %9.3fs", script, results[0].seconds);
    for (size_t i = 1; i < engines.size(); i++) {
      if (!engines[i].present || !results[i].ok)
        printf(" %10s", "-");
      else
        printf(" %9.3fs", results[i].seconds);
    }
    for (size_t i = 1; i < engines.size(); i++) {
      if (!engines[i].present || !results[i].ok) {
        printf(" %10s", "-");
      } else {
        printf(" %9.2fx", results[i].seconds / results[0].seconds);
        if (results[i].output != results[0].output) {
          printf("\n  output differs from %s: %s vs %s", engines[i].name, results[0].output.c_str(),
                 results[i].output.c_str());
          failures++;
        }
      }
    }
    printf("\n");
  }
  return failures ? 1 : 0;
}
