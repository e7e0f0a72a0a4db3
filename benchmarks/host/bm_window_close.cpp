// The memory a closed window gives back, in dvapp's real windows on a
// private X server (Release build; never under the sanitizers, whose
// allocator keeps freed memory on purpose). A page opens a window of
// 20,000 elements and 2 MB of text (10,000 rows of 200 characters, each
// row a DIV with a SPAN), lets it lay out and paint, closes it and waits
// until it has gone; then again, as many times as asked. dvapp's resident
// size is read from /proc after the page has started, while the first
// window is open, after the first close, after the last and after 5 s
// idle. Prints each, what each close gave back of what the window took,
// and the growth over the cycles (the goal: after a close the resident
// size is within 20 MB of the start, and flat over the cycles).
//
// Arguments: the cycles (20) and the private X server's display (:79).
// Xvfb must be installed.
#include <X11/Xlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "benchmarks/support/bm_process.h"
#include "benchmarks/support/bm_screen.h"

namespace {

using steady = std::chrono::steady_clock;

const char* const big_page =
    "<html><head><style>div.r { padding: 1px; border: 1px solid #ccc; } span { color: blue; }</style></head>"
    "<body><script>const parts = []; const text = 'x'.repeat(100);"
    "for (let i = 0; i < 10000; ++i) parts.push('<div class=r>' + i + ' ' + text + '<span>' + text + '</span></div>');"
    "document.body.insertAdjacentHTML('beforeend', parts.join(''));"
    "Window.share.opened = (Window.share.opened || 0) + 1;</script></body></html>";

// Opens and closes the window `cycles` times; the caption tells the
// benchmark where it is: "opened N" from when the Nth window's script has run;
// "closed N" once it has gone.
std::string main_page(int cycles) {
  return "<html><body><p>main</p><script>"
         "let n = 0; const want = " +
         std::to_string(cycles) +
         ";"
         "function later(f, ms) { setTimeout(f, ms) }"
         "function cycle() {"
         "  const w = new Window({url: 'big.htm', width: 600, height: 400});"
         "  const opened = () => { if ((Window.share.opened || 0) <= n) return later(opened, 20);"
         "    Window.this.caption = 'opened ' + (n + 1); later(close, 600); };"
         "  const close = () => { w.close(); gone(); };"
         "  const gone = () => { if (Window.all.length > 1) return later(gone, 20); ++n;"
         "    later(() => { Window.this.caption = 'closed ' + n; if (n < want) later(cycle, 600); }, 200); };"
         "  opened();"
         "}"
         "Window.this.caption = 'ready'; later(cycle, 500);"
         "</script></body></html>";
}

long rss_kb(pid_t pid) { return dravin_bench::status_kb(pid, "VmRSS:"); }

// The caption of a top-level window that starts with one of the words.
std::string caption(Display* dpy) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  std::string found;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) return found;
  for (unsigned i = 0; i < count && found.empty(); ++i) {
    char* name = nullptr;
    if (XFetchName(dpy, children[i], &name) && name) {
      const std::string s(name);
      if (s == "ready" || s.rfind("opened ", 0) == 0 || s.rfind("closed ", 0) == 0) found = s;
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

// Waits for the caption; false after a minute.
bool wait_caption(Display* dpy, const std::string& want) {
  const auto start = steady::now();
  while (steady::now() - start < std::chrono::seconds(60)) {
    if (caption(dpy) == want) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const int cycles = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 20;
  const char* display = argc > 2 ? argv[2] : ":79";
  const std::string xvfb = dravin_bench::find_program("Xvfb");
  if (xvfb.empty()) {
    std::printf("bm_window_close: Xvfb is not installed\n");
    return 0;
  }
  char tmpl[] = "/tmp/bm_window_close_XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  std::ofstream(dir + "/big.htm") << big_page;
  std::ofstream(dir + "/main.htm") << main_page(cycles);

  const pid_t server = dravin_bench::spawn_quiet({xvfb, display, "-screen", "0", "800x600x24", "-nolisten", "tcp"});
  Display* dpy = nullptr;
  for (int i = 0; i < 200 && !(dpy = XOpenDisplay(display)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  if (!dpy) {
    std::printf("bm_window_close: the X server did not start\n");
    kill(server, SIGTERM);
    return 1;
  }
  setenv("DISPLAY", display, 1);
  const pid_t app = dravin_bench::spawn_quiet({DVAPP_PATH, dir + "/main.htm"});
  long start = 0, open_first = 0, closed_first = 0, closed_last = 0, idle = 0, peak = 0;
  bool ok = wait_caption(dpy, "ready");
  if (ok) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    start = rss_kb(app);
  }
  for (int i = 1; ok && i <= cycles; ++i) {
    ok = wait_caption(dpy, "opened " + std::to_string(i));
    // The window lays out and paints after its script; the page closes it
    // 600 ms after it opened.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const long open = rss_kb(app);
    if (i == 1) open_first = open;
    if (open > peak) peak = open;
    ok = ok && wait_caption(dpy, "closed " + std::to_string(i));
    const long closed = rss_kb(app);
    if (i == 1) closed_first = closed;
    closed_last = closed;
  }
  if (ok) {
    std::this_thread::sleep_for(std::chrono::seconds(5));
    idle = rss_kb(app);
  }
  kill(app, SIGKILL);
  waitpid(app, nullptr, 0);
  XCloseDisplay(dpy);
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  if (!ok) {
    std::printf("bm_window_close: the page did not go through its cycles\n");
    return 1;
  }
  const auto mb = [](long kb) { return double(kb) / 1024.0; };
  std::printf("a window of 20,000 elements and 2 MB of text opened and closed %d times\n", cycles);
  std::printf("  resident at start %.1f MB, with the first window open %.1f MB (peak open %.1f MB)\n", mb(start),
              mb(open_first), mb(peak));
  std::printf("  after the first close %.1f MB, after the last %.1f MB, after 5 s idle %.1f MB\n", mb(closed_first),
              mb(closed_last), mb(idle));
  std::printf("  the first close gave back %.0f%% of what the window took; kept over the start: %.1f MB%s\n",
              100.0 * double(open_first - closed_first) / double(open_first - start), mb(closed_last - start),
              closed_last - start <= 20 * 1024 ? "" : "  (above the goal of 20 MB)");
  std::printf("  growth from the first close to the last: %.1f MB over %d cycles\n", mb(closed_last - closed_first),
              cycles - 1);
  return 0;
}
