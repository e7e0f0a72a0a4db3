// Typing into a long text area in dvapp's real window on a private X
// server (Release build): a text area of 10,000 lines of 60 characters,
// keys sent through the XTest extension, the time from the key press to
// the end of the repaint that shows it (the first change of the text
// area's pixels, read through shared memory; the window presents each
// frame at once). Measured with the caret at the start, in the middle
// (the slider dragged halfway, then a click into the text) and at the end,
// and for ENTER in the middle (each followed by an untimed ARROW UP, so
// that every ENTER moves the text below the caret on the screen); prints
// the median and the 95th percentile of each against the bound (16 ms and
// 33 ms). Arguments: the keystrokes per case (60) and the private X
// server's display (:79).
//
// Memory: dvapp's resident size with the long text against the same page
// with an empty text area, per character of the text (bound 50 bytes),
// and its growth over 1,000 more keystrokes (it should stay flat).
//
// One long paragraph: a text area of one line of words (no line feed) of
// 1,000, 10,000 and 100,000 characters, a character typed in the middle of
// the screen; prints the median and 95th percentile per length and the
// growth exponent of the median over the lengths.
//
// The XTest library is bound at run time (libXtst.so.6, which xdotool
// already brings), so building needs no extra package. Xvfb must be
// installed.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "benchmarks/support/bm_process.h"

namespace {

using steady = std::chrono::steady_clock;

constexpr int LINES = 10000, LINE_CHARS = 60;
// The text area's box on the screen (the window sits at the origin, the
// page has no margins).
constexpr int AREA_X = 0, AREA_Y = 0, AREA_W = 600, AREA_H = 400;

std::string page(bool filled) {
  std::ostringstream p;
  p << "<html><head><style>"
       "body { margin: 0; }"
       "textarea { display: block; margin: 0; width: 600px; height: 400px; font: 14px monospace; }"
       "</style><script type=\"module\">"
       "let text = '';";
  if (filled)
    p << "const line = '0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVW';"  // 59 and a line break
         "for (let i = 0; i < "
      << LINES
      << "; ++i) text += line + '\\n';"
         "document.$('#ta').value = text;";
  p << "Window.this.caption = 'textarea bench: ready';"
       "</script></head><body><textarea id=ta></textarea></body></html>";
  return p.str();
}

// A text area holding one paragraph of `chars` characters: words of two to
// eight letters, no line feed, wrapped by the area's width.
std::string long_line_page(int chars) {
  std::ostringstream p;
  p << "<html><head><style>"
       "body { margin: 0; }"
       "textarea { display: block; margin: 0; width: 600px; height: 400px; font: 14px monospace; }"
       "</style><script type=\"module\">"
       "const words = ['alpha', 'be', 'gamma', 'delta', 'epsilon', 'zeta', 'eta', 'theta'];"
       "let text = ''; for (let i = 0; text.length < "
    << chars
    << "; ++i) text += words[i % 8] + ' ';"
       "document.$('#ta').value = text.slice(0, "
    << chars
    << ");"
       "Window.this.caption = 'textarea bench: ready';"
       "</script></head><body><textarea id=ta></textarea></body></html>";
  return p.str();
}

long rss_kb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.compare(0, 6, "VmRSS:") == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// XTest, bound at run time.
struct xtest {
  using key_fn = int (*)(Display*, unsigned, int, unsigned long);
  using button_fn = int (*)(Display*, unsigned, int, unsigned long);
  using motion_fn = int (*)(Display*, int, int, int, unsigned long);
  key_fn key = nullptr;
  button_fn button = nullptr;
  motion_fn motion = nullptr;
  bool bind() {
    void* lib = dlopen("libXtst.so.6", RTLD_NOW);
    if (!lib) return false;
    key = reinterpret_cast<key_fn>(dlsym(lib, "XTestFakeKeyEvent"));
    button = reinterpret_cast<button_fn>(dlsym(lib, "XTestFakeButtonEvent"));
    motion = reinterpret_cast<motion_fn>(dlsym(lib, "XTestFakeMotionEvent"));
    return key && button && motion;
  }
};

// The text area's pixels, read into shared memory.
class area_reader {
 public:
  explicit area_reader(Display* dpy) : _dpy(dpy) {
    _img = XShmCreateImage(dpy, DefaultVisual(dpy, 0), unsigned(DefaultDepth(dpy, 0)), ZPixmap, nullptr, &_info, AREA_W,
                           AREA_H);
    _info.shmid = shmget(IPC_PRIVATE, size_t(_img->bytes_per_line) * AREA_H, IPC_CREAT | 0600);
    _info.shmaddr = _img->data = static_cast<char*>(shmat(_info.shmid, nullptr, 0));
    _info.readOnly = False;
    XShmAttach(dpy, &_info);
    shmctl(_info.shmid, IPC_RMID, nullptr);
  }
  ~area_reader() {
    XShmDetach(_dpy, &_info);
    XDestroyImage(_img);
    shmdt(_info.shmaddr);
  }
  std::vector<char> read() {
    XShmGetImage(_dpy, DefaultRootWindow(_dpy), _img, AREA_X, AREA_Y, AllPlanes);
    return std::vector<char>(_img->data, _img->data + size_t(_img->bytes_per_line) * AREA_H);
  }
  // Whether the area shows more than a plain field (the text has come).
  bool shows_text() {
    read();
    int dark = 0;
    for (int y = 0; y < AREA_H; y += 3)
      for (int x = 0; x < AREA_W; x += 3)
        if ((XGetPixel(_img, x, y) & 0xFF) < 100) ++dark;
    return dark > 200;
  }

 private:
  Display* _dpy;
  XShmSegmentInfo _info{};
  XImage* _img = nullptr;
};

class session {
 public:
  session(Display* dpy, const xtest& xt, const std::string& page_path) : _dpy(dpy), _xt(xt), _screen(dpy) {
    _pid = dravin_bench::spawn_quiet({DVAPP_PATH, page_path});
  }
  ~session() {
    kill(_pid, SIGKILL);
    waitpid(_pid, nullptr, 0);
  }
  pid_t pid() const { return _pid; }
  // Waits until the area shows text (or, for an empty field, a while) and
  // then stays the same.
  bool settle(bool expect_text) {
    const auto start = steady::now();
    while (steady::now() - start < std::chrono::seconds(60)) {
      if (!expect_text || _screen.shows_text()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return quiet(std::chrono::milliseconds(800));
  }
  // Waits until the area stays unchanged for `still`.
  bool quiet(std::chrono::milliseconds still) {
    std::vector<char> last = _screen.read();
    auto since = steady::now();
    const auto start = steady::now();
    while (steady::now() - start < std::chrono::seconds(30)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::vector<char> now = _screen.read();
      if (now != last) {
        last.swap(now);
        since = steady::now();
      } else if (steady::now() - since >= still) {
        return true;
      }
    }
    return false;
  }
  void click(int x, int y) {
    _xt.motion(_dpy, 0, x, y, 0);
    _xt.button(_dpy, 1, 1, 0);
    _xt.button(_dpy, 1, 0, 0);
    XSync(_dpy, False);
  }
  void drag(int x1, int y1, int x2, int y2) {
    _xt.motion(_dpy, 0, x1, y1, 0);
    _xt.button(_dpy, 1, 1, 0);
    XSync(_dpy, False);
    for (int i = 1; i <= 10; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      _xt.motion(_dpy, 0, x1 + (x2 - x1) * i / 10, y1 + (y2 - y1) * i / 10, 0);
      XSync(_dpy, False);
    }
    _xt.button(_dpy, 1, 0, 0);
    XSync(_dpy, False);
  }
  void key(KeySym sym, KeySym modifier = 0) {
    const unsigned mod = modifier ? XKeysymToKeycode(_dpy, modifier) : 0;
    const unsigned kc = XKeysymToKeycode(_dpy, sym);
    if (mod) _xt.key(_dpy, mod, 1, 0);
    _xt.key(_dpy, kc, 1, 0);
    _xt.key(_dpy, kc, 0, 0);
    if (mod) _xt.key(_dpy, mod, 0, 0);
    XSync(_dpy, False);
  }
  // One keystroke: milliseconds from the press to the first change of the
  // area; negative when nothing changed within a second.
  double timed_key(KeySym sym) {
    const std::vector<char> before = _screen.read();
    const unsigned kc = XKeysymToKeycode(_dpy, sym);
    const auto start = steady::now();
    _xt.key(_dpy, kc, 1, 0);
    _xt.key(_dpy, kc, 0, 0);
    XFlush(_dpy);
    while (steady::now() - start < std::chrono::seconds(1))
      if (_screen.read() != before) return std::chrono::duration<double, std::milli>(steady::now() - start).count();
    return -1;
  }

 private:
  Display* _dpy;
  const xtest& _xt;
  area_reader _screen;
  pid_t _pid = -1;
};

struct stats {
  double median = 0, p95 = 0;
  int missed = 0;
};

stats summarise(std::vector<double> ms, int missed) {
  stats s;
  s.missed = missed;
  if (ms.empty()) return s;
  std::sort(ms.begin(), ms.end());
  s.median = ms[ms.size() / 2];
  s.p95 = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
  return s;
}

// `count` timed keystrokes with a pause between them (the caret's blink
// restarts at each key, so it never changes the area in between). With
// `back`, an untimed key after each (ARROW UP after ENTER keeps the caret
// on its screen line: an ENTER on the last visible line below blank lines
// only scrolls them, which changes no pixel).
stats measure(session& s, KeySym sym, int count, KeySym back = 0) {
  std::vector<double> ms;
  int missed = 0;
  for (int i = 0; i < count; ++i) {
    const double t = s.timed_key(sym);
    if (t < 0)
      ++missed;
    else
      ms.push_back(t);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    if (back) {
      s.key(back);
      s.quiet(std::chrono::milliseconds(100));
    }
  }
  return summarise(ms, missed);
}

void report(const char* what, const stats& s) {
  std::printf("%-22s median %6.2f ms (%.2f of 16 ms)   95th %6.2f ms (%.2f of 33 ms)%s\n", what, s.median,
              s.median / 16.0, s.p95, s.p95 / 33.0, s.missed ? "   (some keys showed nothing)" : "");
}

}  // namespace

int main(int argc, char** argv) {
  const int samples = argc > 1 ? std::max(10, std::atoi(argv[1])) : 60;
  char tmpl[] = "/tmp/bm_textarea_XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  std::ofstream(dir + "/full.htm") << page(true);
  std::ofstream(dir + "/empty.htm") << page(false);

  const std::string xvfb = dravin_bench::find_program("Xvfb");
  if (xvfb.empty()) {
    std::printf("bm_textarea: Xvfb is not installed\n");
    return 1;
  }
  // The private server's display: the second argument, else :79.
  const char* display = argc > 2 ? argv[2] : ":79";
  const pid_t server = dravin_bench::spawn_quiet({xvfb, display, "-screen", "0", "800x600x24", "-nolisten", "tcp"});
  Display* dpy = nullptr;
  for (int i = 0; i < 200 && !(dpy = XOpenDisplay(display)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  xtest xt;
  if (!dpy || !XShmQueryExtension(dpy) || !xt.bind()) {
    std::printf("bm_textarea: no X server with MIT-SHM and XTest\n");
    return 1;
  }
  setenv("DISPLAY", display, 1);
  std::printf("a text area of %d lines of %d characters, %d keystrokes per case\n", LINES, LINE_CHARS, samples);

  long empty_kb = 0;
  {
    session s(dpy, xt, dir + "/empty.htm");
    s.settle(false);
    s.click(100, 100);
    s.quiet(std::chrono::milliseconds(300));
    empty_kb = rss_kb(s.pid());
  }
  {
    session s(dpy, xt, dir + "/full.htm");
    if (!s.settle(true)) std::printf("bm_textarea: the page did not settle\n");
    const long full_kb = rss_kb(s.pid());
    s.click(100, 100);
    s.key(XK_Home, XK_Control_L);
    s.quiet(std::chrono::milliseconds(300));
    report("start: a character", measure(s, XK_a, samples));
    // The slider halfway down its track, then a click into the text.
    s.drag(AREA_W - 6, 16, AREA_W - 6, AREA_H / 2);
    s.quiet(std::chrono::milliseconds(300));
    s.click(100, 200);
    s.quiet(std::chrono::milliseconds(300));
    report("middle: a character", measure(s, XK_a, samples));
    report("middle: ENTER", measure(s, XK_Return, samples, XK_Up));
    s.key(XK_End, XK_Control_L);
    s.quiet(std::chrono::milliseconds(300));
    report("end: a character", measure(s, XK_a, samples));
    const double chars = double(LINES) * LINE_CHARS;
    std::printf("memory: empty text area %ld KiB, with the text %ld KiB: %.1f bytes a character (bound 50, %.2f)\n",
                empty_kb, full_kb, double(full_kb - empty_kb) * 1024.0 / chars,
                double(full_kb - empty_kb) * 1024.0 / chars / 50.0);
    // Each key waits for its own repaint, so that none is still queued
    // when the size is read.
    const long before = rss_kb(s.pid());
    for (int i = 0; i < 1000; ++i) s.timed_key(XK_b);
    s.quiet(std::chrono::milliseconds(500));
    const long after = rss_kb(s.pid());
    std::printf("memory: 1,000 more keystrokes grew it by %ld KiB (%.1f bytes a keystroke)\n", after - before,
                double(after - before) * 1024.0 / 1000.0);
  }
  // One long paragraph at three lengths: a character typed into its
  // middle of the screen (near the paragraph's start), the median per size
  // and its growth exponent over the sizes (0 is flat: the key reshapes
  // the words it changes).
  const int lengths[3] = {1000, 10000, 100000};
  double medians[3] = {0, 0, 0};
  for (int i = 0; i < 3; ++i) {
    const std::string path = dir + "/line" + std::to_string(lengths[i]) + ".htm";
    std::ofstream(path) << long_line_page(lengths[i]);
    session s(dpy, xt, path);
    if (!s.settle(true)) std::printf("bm_textarea: the page did not settle\n");
    s.click(100, 200);
    s.quiet(std::chrono::milliseconds(300));
    const stats st = measure(s, XK_a, samples);
    medians[i] = st.median;
    const std::string what = "one line of " + std::to_string(lengths[i]);
    report(what.c_str(), st);
    std::remove(path.c_str());
  }
  if (medians[0] > 0 && medians[2] > 0)
    std::printf("one long line: growth exponent of the median from 1,000 to 100,000 characters %.2f\n",
                std::log(medians[2] / medians[0]) / std::log(100.0));
  XCloseDisplay(dpy);
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  std::remove((dir + "/full.htm").c_str());
  std::remove((dir + "/empty.htm").c_str());
  rmdir(dir.c_str());
  return 0;
}
