// Test support: a stand-in for the desktop's opener. It puts an executable
// "xdg-open" script into a scratch folder at the front of PATH; each run
// writes its argument count and arguments, one per line, into a numbered
// record file, which the test then reads.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/env_guard.h"

namespace dravin_test {

class fake_opener {
 public:
  explicit fake_opener(env_guard& env) {
    const std::string script = dir_.path() + "/xdg-open";
    std::ofstream(script) << "#!/bin/sh\n"
                             "n=$(ls \"" +
                                 dir_.path() +
                                 "\" | grep -c '^run-')\n"
                                 "out=\"" +
                                 dir_.path() +
                                 "/run-$n\"\n"
                                 "printf '%s\\n' \"$#\" \"$@\" > \"$out.tmp\"\n"
                                 "mv \"$out.tmp\" \"$out\"\n";
    chmod(script.c_str(), 0755);
    const char* path = getenv("PATH");
    env.set("PATH", dir_.path() + ":" + (path ? path : "/usr/bin:/bin"));
  }

  // The lines of run n (0 first), waiting for it to be written; empty
  // when it does not come within the time limit.
  std::vector<std::string> run(int n, std::chrono::seconds limit = std::chrono::seconds(30)) const {
    const std::string file = dir_.path() + "/run-" + std::to_string(n);
    const auto until = std::chrono::steady_clock::now() + limit;
    while (access(file.c_str(), R_OK) != 0) {
      if (std::chrono::steady_clock::now() > until) return {};
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Whether run n exists now.
  bool ran(int n) const { return access((dir_.path() + "/run-" + std::to_string(n)).c_str(), F_OK) == 0; }

 private:
  scratch_dir dir_;
};

}  // namespace dravin_test
