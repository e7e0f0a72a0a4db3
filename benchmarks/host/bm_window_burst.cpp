// Closing many windows at once in dvapp's real windows on a private X
// server (Release build). For each count asked (25, 50, 100, 200), a page
// opens that many windows (a small form and a script each), waits until
// they have loaded and its own 20 ms timer runs evenly again, then closes
// them all in one loop. Prints, per count, the time to open them, the time
// from the close loop until the page's window is the only one left, and
// the longest interval between two ticks of the page's timer meanwhile;
// then the growth of the close time from the second count to the last
// against the growth of the count (the goal: the same, closes linear in
// their number, and the timer's longest interval short of the whole close).
//
// Arguments: the counts (25 50 100 200) and, after "--display", the
// private X server's display (:78). Xvfb must be installed.
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

namespace {

// A window of a few styled rows its script makes, each with a field and a
// button, and a cycle of script objects over them.
const char* const window_page = R"(<html><head><style>
  div.r { padding: 1px; border: 1px solid #ddd } span { color: teal }
</style></head><body><script>
const rows = [];
for (let i = 0; i < 8; ++i) rows.push("<div class=r><span>" + i + "</span> <input value=" + i + "> <button>go</button></div>");
document.body.insertAdjacentHTML("beforeend", rows.join(""));
const kept = {count: document.body.children.length};
kept.again = kept;
Window.share.opened = (Window.share.opened || 0) + 1;
</script></body></html>)";

// Reports "result: open=MS close=MS gap=MS" on its standard error.
std::string main_page(int count) {
  return "<html><body><p>main</p><script>\nconst count = " + std::to_string(count) + ";\n" + R"(
let last = Date.now(), longest = 0, closing = false, even = 0;
setInterval(() => {
  const now = Date.now();
  even = now - last < 40 ? even + 1 : 0;
  if (closing) longest = Math.max(longest, now - last);
  last = now;
}, 20);
const windows = [];
const started = Date.now();
let opened = 0;
for (let i = 0; i < count; ++i) windows.push(new Window({url: "window.htm", width: 160, height: 120}));
function when(ready, then) {
  if (!ready()) return setTimeout(() => when(ready, then), 5);
  then();
}
when(() => (Window.share.opened || 0) >= count && (opened = opened || Date.now()) && even >= 10, () => {
  closing = true;
  last = Date.now();
  const start = Date.now();
  for (const w of windows) w.close();
  windows.length = 0;
  when(() => Window.all.length === 1, () => {
    const end = Date.now();
    closing = false;
    longest = Math.max(longest, end - last);
    console.log("result: open=" + (opened - started) + " close=" + (end - start) + " gap=" + longest);
    Window.this.close();
  });
});
</script></body></html>)";
}

struct figures {
  long open = -1, close = -1, gap = -1;
};

// Runs dvapp on the page, its standard error into `log`; the figures it
// reported, or -1s after five minutes or a failure.
figures run(const std::string& page, const std::string& log) {
  const pid_t pid = dravin_bench::spawn_logged({DVAPP_PATH, page}, log);
  figures f;
  if (pid <= 0) return f;
  const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(5);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return f;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::stringstream text;
  text << std::ifstream(log).rdbuf();
  const std::string s = text.str();
  const size_t at = s.find("result: ");
  if (at != std::string::npos)
    std::sscanf(s.c_str() + at, "result: open=%ld close=%ld gap=%ld", &f.open, &f.close, &f.gap);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  const char* display = ":78";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--display") == 0 && i + 1 < argc)
      display = argv[++i];
    else if (std::atoi(argv[i]) > 0)
      counts.push_back(std::atoi(argv[i]));
  }
  if (counts.empty()) counts = {25, 50, 100, 200};
  pid_t server = -1;
  Display* dpy = dravin_bench::start_private_xvfb(display, "800x600x24", server, "bm_window_burst");
  if (!dpy) {
    if (server <= 0) return 0;
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    return 1;
  }
  char tmpl[] = "/tmp/bm_window_burst_XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  std::ofstream(dir + "/window.htm") << window_page;
  std::printf("windows opened by a page, then closed in one loop (ms)\n");
  std::printf("  %8s %8s %8s %18s\n", "windows", "open", "close", "longest timer gap");
  std::vector<figures> all;
  bool ok = true;
  for (int n : counts) {
    const std::string page = dir + "/main" + std::to_string(n) + ".htm";
    std::ofstream(page) << main_page(n);
    const figures f = run(page, dir + "/err" + std::to_string(n) + ".txt");
    all.push_back(f);
    if (f.close < 0) {
      std::printf("  %8d  the page did not report (see %s/err%d.txt)\n", n, dir.c_str(), n);
      ok = false;
      continue;
    }
    std::printf("  %8d %8ld %8ld %18ld\n", n, f.open, f.close, f.gap);
  }
  XCloseDisplay(dpy);
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  if (ok && counts.size() >= 2 && all[1].close > 0)
    std::printf("  %d to %d windows: %.1f times the windows, %.1f times the close time\n", counts[1], counts.back(),
                double(counts.back()) / counts[1], double(all.back().close) / double(all[1].close));
  return ok ? 0 : 1;
}
