// How the script engine's costs grow with size, against node --jitless in the
// same run: strings built by repeated appends (a global, a local and an
// object property), Map and Set with integer and string keys, and array
// pushes, each at 10^4, 10^5 and 10^6 operations. Each script times its own
// work with Date.now() (process start-up is left out) and prints a check
// value that both engines must agree on; the best of a few runs is kept and
// the ratio dvjs/node of the times is printed (at most 3 is the goal for the
// string appends).
//
//   bm_js_growth [runs] [largest size]   (default 3 runs, 1000000)
//   DVJS_RUN=path  times this runner instead of the one built beside it
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bm_process.h"

namespace {

struct workload {
  const char* name;
  const char* body;  // runs with n set; leaves the check value in `check`
};

// Every body is a statement list run inside one function unless it names
// globals itself; `check` is printed with the time.
const workload workloads[] = {
    {"str += global",
     "g_s = ''; for (g_i = 0; g_i < n; g_i++) g_s += 'abcdefghijklmnopqrstuvwxyz0123'; "
     "check = g_s.length;"},
    {"str += local", "var s = ''; for (var i = 0; i < n; i++) s += '<td>' + i + '</td>'; check = s.length;"},
    {"str = str + x", "var s = ''; for (var i = 0; i < n; i++) s = s + 'x' + (i & 7); check = s.length;"},
    {"obj.str +=", "var o = { html: '' }; for (var i = 0; i < n; i++) o.html += '<li>' + i; check = o.html.length;"},
    {"Map int keys",
     "var m = new Map(); for (var i = 0; i < n; i++) m.set(i, i); var t = 0;"
     " for (var i = 0; i < n; i++) t += m.get(i); check = t + m.size;"},
    {"Map str keys",
     "var m = new Map(); for (var i = 0; i < n; i++) m.set('k' + i, i); var t = 0;"
     " for (var i = 0; i < n; i++) t += m.get('k' + i); check = t + m.size;"},
    {"Set add/has",
     "var s = new Set(); for (var i = 0; i < n; i++) s.add(i * 3); var t = 0;"
     " for (var i = 0; i < 3 * n; i++) if (s.has(i)) t++; check = t;"},
    {"array push",
     "var a = []; for (var i = 0; i < n; i++) a.push(i); var t = 0;"
     " for (var i = 0; i < n; i++) t += a[i]; check = t;"},
};

std::string script_for(const workload& w, long n) {
  std::string s = "var print = typeof print == 'function' ? print : console.log;\nvar g_s, g_i, check;\n";
  s += "function work(n) { " + std::string(w.body) + " }\n";
  s += "var t0 = Date.now(); work(" + std::to_string(n) + "); var ms = Date.now() - t0;\n";
  s += "print(ms + ' ' + check);\n";
  return s;
}

struct result {
  bool ok = false;
  double ms = 0;
  std::string check;
  std::string output;
};

result run_once(const std::string& cmd) {
  result r;
  if (!bm::run_command(cmd, &r.output)) return r;
  // the line "ms check" (a peer may print warnings around it)
  size_t pos = 0;
  while (pos < r.output.size()) {
    size_t end = r.output.find('\n', pos);
    if (end == std::string::npos) end = r.output.size();
    std::string line = r.output.substr(pos, end - pos);
    double ms;
    char check[256];
    if (sscanf(line.c_str(), "%lf %255s", &ms, check) == 2) {
      r.ok = true;
      r.ms = ms;
      r.check = check;
      break;
    }
    pos = end + 1;
  }
  return r;
}

result best_of(const std::string& cmd, int runs) {
  return bm::best_of<result>(
      runs, [&] { return run_once(cmd); }, [](const result& r) { return r.ms; });
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? atoi(argv[1]) : 3;
  if (runs < 1) runs = 1;
  long largest = argc > 2 ? atol(argv[2]) : 1000000;
  const char* runner = getenv("DVJS_RUN") ? getenv("DVJS_RUN") : DVJS_RUN_PATH;
  bool have_node = system("command -v node >/dev/null 2>&1") == 0;
  char dir_template[] = "/tmp/bm_js_growth.XXXXXX";
  const char* dir = mkdtemp(dir_template);
  if (!dir) {
    perror("mkdtemp");
    return 1;
  }
  printf("%-16s %9s %11s %11s %10s\n", "workload", "n", "dvjs ms", "node ms", "dvjs/node");
  int failures = 0;
  for (const workload& w : workloads) {
    for (long n = 10000; n <= largest; n *= 10) {
      std::string path = std::string(dir) + "/w.js";
      FILE* f = fopen(path.c_str(), "w");
      if (!f) return 1;
      std::string text = script_for(w, n);
      fwrite(text.data(), 1, text.size(), f);
      fclose(f);
      result dv = best_of(std::string(runner) + " " + path + " 2>&1", runs);
      result nd = have_node ? best_of("node --jitless " + path + " 2>&1", runs) : result{};
      if (!dv.ok) {
        printf("%-16s %9ld dvjs_run failed: %s\n", w.name, n, dv.output.c_str());
        failures++;
        continue;
      }
      printf("%-16s %9ld %11.0f", w.name, n, dv.ms);
      if (nd.ok) {
        // a time below the clock's resolution counts as 1 ms
        printf(" %11.0f %9.2fx", nd.ms, (dv.ms < 1 ? 1 : dv.ms) / (nd.ms < 1 ? 1 : nd.ms));
        if (nd.check != dv.check) {
          printf("  check differs: %s vs %s", dv.check.c_str(), nd.check.c_str());
          failures++;
        }
      } else {
        printf(" %11s %10s", "-", "-");
      }
      printf("\n");
      fflush(stdout);
      unlink(path.c_str());
    }
  }
  rmdir(dir);
  return failures ? 1 : 0;
}
