// What a page from the network may take of dvapp, in its real windows on a
// private X server (Release build), against a loopback peer of hostile
// pages (tests/support/hostile_peer.py). A trusted local page, whose 50 ms
// timer notes its longest gap, opens the network page:
//   - sixty fetches of an endless body at once, in a window of its own;
//   - forty style sheets of an endless body, in a window of its own;
//   - a frame of the trusted page whose document is an endless body;
//   - a frame of a document of 16 MiB, within every bound, and a window of
//     one: each is read and styled in slices (html_sliced_load.h).
// Per case: the process's resident memory before the page and at its peak
// while the page loads (sampled every 10 ms), the growth against the
// page's budget (256 MiB), the time until the loads ended, and the trusted
// timer's longest gap meanwhile (the goal: under 100 ms).
//
// Arguments: after "--display", the private X server's display (:79).
// Xvfb and python3 must be installed.
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "benchmarks/support/bm_process.h"
#include "benchmarks/support/bm_screen.h"
#include "tests/support/peer_process.h"

namespace {

using steady = std::chrono::steady_clock;

constexpr long long page_budget = 256LL << 20;

struct load_case {
  const char* name;
  // The script that starts the load (`base` is the peer's address).
  const char* start;
  // How many endless bodies it loads: the loads have ended when the peer
  // saw that many of them hung up on (0: a finite load, measured for 8 s).
  int bodies;
};

// The trusted page: its timer, then the case's load once the timer runs
// evenly, until the peer has seen the bodies hung up on. Reports
// "result: loading", then "result: gap=MS took=MS" on standard error.
std::string trusted_page(const load_case& c, const std::string& base) {
  return "<html><body><p>trusted</p><script>\nconst base = '" + base + "', bodies = " + std::to_string(c.bodies) +
         ";\n" + R"(
let last = Date.now(), longest = 0, loading = false, even = 0, started = 0;
setInterval(() => {
  const now = Date.now();
  even = now - last < 80 ? even + 1 : 0;
  if (loading) longest = Math.max(longest, now - last);
  last = now;
}, 50);
function when(ready, then) {
  if (!ready()) return setTimeout(() => when(ready, then), 10);
  then();
}
when(() => even >= 10, async () => {
  const at = +(await (await fetch(base + '/ended?0')).text());
  console.log("result: loading");
  loading = true;
  started = last = Date.now();
)" + c.start +
         R"(
  if (bodies) await (await fetch(base + '/ended?' + (at + bodies))).text();
  else await new Promise(done => setTimeout(done, 8000));
  loading = false;
  longest = Math.max(longest, Date.now() - last);
  console.log("result: gap=" + longest + " took=" + (Date.now() - started));
});
</script></body></html>)";
}

const load_case cases[] = {
    {"60 endless fetches",
     "  globalThis.w = new Window({url: base + '/fetches', x: 300, y: 0, width: 200, height: 100});\n", 60},
    {"40 endless style sheets",
     "  globalThis.w = new Window({url: base + '/sheets', x: 300, y: 0, width: 200, height: 100});\n", 40},
    {"a frame of an endless body",
     "  const f = document.createElement('frame');\n"
     "  f.setAttribute('src', base + '/endless-page');\n"
     "  document.body.append(f);\n",
     1},
    // within the bounds: read and styled in slices
    {"a frame of a 16 MiB document",
     "  const f = document.createElement('frame');\n"
     "  f.setAttribute('src', base + '/long-page?16');\n"
     "  document.body.append(f);\n",
     0},
    {"a window of a 16 MiB document",
     "  globalThis.w = new Window({url: base + '/long-page?16', x: 300, y: 0, width: 200, height: 100});\n", 0},
};

struct figures {
  long long before = 0, peak = 0;
  long gap = -1, took = -1;
};

std::string read_file(const std::string& path) {
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

figures run(const load_case& c, const std::string& base, const std::string& dir, int n) {
  const std::string page = dir + "/trusted" + std::to_string(n) + ".htm";
  const std::string log = dir + "/err" + std::to_string(n) + ".txt";
  std::ofstream(page) << trusted_page(c, base);
  figures f;
  const pid_t pid = dravin_bench::spawn_logged({DVAPP_PATH, page}, log);
  if (pid <= 0) return f;
  const auto end = steady::now() + std::chrono::minutes(3);
  while (steady::now() < end && waitpid(pid, nullptr, WNOHANG) == 0) {
    const std::string s = read_file(log);
    const long long rss = static_cast<long long>(dravin_bench::status_kb(pid, "VmRSS:")) * 1024;
    if (s.find("result: loading") == std::string::npos) {
      f.before = rss;
    } else {
      f.peak = std::max(f.peak, rss);
      const size_t at = s.find("result: gap=");
      if (at != std::string::npos) {
        std::sscanf(s.c_str() + at, "result: gap=%ld took=%ld", &f.gap, &f.took);
        break;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const char* display = ":79";
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--display") == 0 && i + 1 < argc) display = argv[++i];
  dravin_test::child peer;
  const std::string root = DRAVIN_SOURCE_ROOT;
  const int port = dravin_test::start_port_peer(peer, {"/usr/bin/python3", root + "/tests/support/hostile_peer.py"});
  if (port <= 0) {
    std::fprintf(stderr, "bm_network_budget: python3 could not start the peer\n");
    return 1;
  }
  pid_t server = -1;
  Display* dpy = dravin_bench::start_private_xvfb(display, "800x600x24", server, "bm_network_budget");
  if (!dpy) {
    if (server <= 0) return 0;
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    return 1;
  }
  char tmpl[] = "/tmp/bm_network_budget_XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  std::printf("a network page's loads of endless bodies beside a trusted window's 50 ms timer\n");
  std::printf("  %-28s %9s %9s %9s %8s %10s %12s\n", "case", "RSS MiB", "peak MiB", "growth", "budget", "took ms",
              "longest gap");
  bool ok = true;
  int n = 0;
  for (const load_case& c : cases) {
    const figures f = run(c, base, dir, n++);
    if (f.gap < 0) {
      std::printf("  %-28s did not report (see %s/err%d.txt)\n", c.name, dir.c_str(), n - 1);
      ok = false;
      continue;
    }
    const long long growth = f.peak > f.before ? f.peak - f.before : 0;
    std::printf("  %-28s %9lld %9lld %9lld %7.0f%% %10ld %9ld ms%s\n", c.name, f.before >> 20, f.peak >> 20,
                growth >> 20, 100.0 * double(growth) / double(page_budget), f.took, f.gap,
                f.gap < 100 ? "" : "  (over 100 ms)");
    std::fflush(stdout);
  }
  XCloseDisplay(dpy);
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  return ok ? 0 : 1;
}
