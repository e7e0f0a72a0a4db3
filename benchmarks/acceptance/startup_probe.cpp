// One measured start of a program on a page, for benchmarks/acceptance/
// startup.sh:
//
//   startup_probe dvapp PAGE [ARG...]   dvapp (this build's) on the page,
//                                       with the further arguments (a
//                                       back-end switch), on the X server of
//                                       $DISPLAY: from exec to the first
//                                       capture of its window that is not
//                                       one colour all over
//   startup_probe chromium PAGE W H     headless Chromium: from exec to its
//                                       screenshot of the page (W x H)
//                                       written whole
//
// Meanwhile the total PSS of the program's process tree is sampled from
// /proc every 10 ms; the largest sum is the peak. dvapp is sampled until
// 300 ms after its first paint, then ended; Chromium until it exits.
// Prints one line: "<ms> <peak KiB>"; exits 1 when the page never showed.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "benchmarks/acceptance/probe_spawn.h"
#include "tests/support/x11_windows.h"

extern char** environ;

namespace {

using steady = std::chrono::steady_clock;

// The "Pss:" kilobytes of a process (its smaps_rollup); 0 when it is gone.
long pss_kb(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("Pss:", 0) == 0) return std::atol(line.c_str() + 4);
  return 0;
}

// The total PSS of the process and all its descendants.
long tree_pss_kb(pid_t root) {
  std::map<pid_t, pid_t> parent;
  DIR* d = opendir("/proc");
  if (!d) return 0;
  while (dirent* e = readdir(d)) {
    const pid_t pid = pid_t(std::atoi(e->d_name));
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
    std::string text;
    std::getline(stat, text);
    // pid (name) state ppid ...: the name may hold spaces, so read after ')'.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &ppid) == 2) parent[pid] = pid_t(ppid);
  }
  closedir(d);
  long total = 0;
  for (const auto& [pid, up] : parent) {
    for (pid_t p = pid; p > 1; p = parent.count(p) ? parent[p] : 0)
      if (p == root) {
        total += pss_kb(pid);
        break;
      }
  }
  return total;
}

// Whether the window's part of the screen shows more than one colour.
bool painted(Display* d, Window w) {
  XImage* img = dravin_test::window_screen_image(d, w);
  if (!img) return false;
  const unsigned long first = XGetPixel(img, 0, 0) & 0xFFFFFF;
  bool other = false;
  for (int row = 0; row < img->height && !other; ++row)
    for (int col = 0; col < img->width && !other; ++col) other = (XGetPixel(img, col, row) & 0xFFFFFF) != first;
  XDestroyImage(img);
  return other;
}

// Whether a PNG file is there and whole (it ends with its IEND chunk).
bool png_written(const std::string& path) {
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  if (!f) return false;
  const std::streamoff size = f.tellg();
  if (size < 20) return false;
  f.seekg(size - 8);
  char tail[8];
  f.read(tail, 8);
  return std::memcmp(tail, "IEND\xAE\x42\x60\x82", 8) == 0;
}

int usage() {
  std::fprintf(stderr, "usage: startup_probe dvapp PAGE [ARG...] | startup_probe chromium PAGE WIDTH HEIGHT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string kind = argv[1], page = argv[2];
  const auto start = steady::now();
  const auto limit = start + std::chrono::seconds(60);
  long peak = 0;
  double ms = -1;
  if (kind == "dvapp") {
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
      std::fprintf(stderr, "startup_probe: no display\n");
      return 1;
    }
    std::vector<std::string> args = {DVAPP_PATH, page};
    for (int i = 3; i < argc; ++i) args.push_back(argv[i]);
    const pid_t pid = dravin_bench::spawn_quiet(args);
    if (pid < 0) return 1;
    auto stop_at = limit;
    while (steady::now() < stop_at) {
      peak = std::max(peak, tree_pss_kb(pid));
      if (ms < 0) {
        const Window w = dravin_test::find_engine_window(d, true);
        if (w && painted(d, w)) {
          ms = std::chrono::duration<double, std::milli>(steady::now() - start).count();
          stop_at = steady::now() + std::chrono::milliseconds(300);
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    XCloseDisplay(d);
  } else if (kind == "chromium" && argc >= 5) {
    std::string browser = "/usr/bin/chromium";
    char dir_template[] = "/tmp/startup_probe_XXXXXX";
    const std::string dir = mkdtemp(dir_template);
    const std::string shot = dir + "/shot.png";
    const pid_t pid = dravin_bench::spawn_quiet(
        {browser, "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars", "--force-device-scale-factor=1",
         "--window-size=" + std::string(argv[3]) + "," + argv[4], "--user-data-dir=" + dir + "/profile",
         "--screenshot=" + shot, "file://" + page});
    if (pid < 0) return 1;
    int status = 0;
    while (steady::now() < limit) {
      peak = std::max(peak, tree_pss_kb(pid));
      if (ms < 0 && png_written(shot)) ms = std::chrono::duration<double, std::milli>(steady::now() - start).count();
      if (waitpid(pid, &status, WNOHANG) == pid) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ms < 0 && png_written(shot)) ms = std::chrono::duration<double, std::milli>(steady::now() - start).count();
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, WNOHANG);
    std::system(("rm -rf '" + dir + "'").c_str());
  } else {
    return usage();
  }
  if (ms < 0) return 1;
  std::printf("%.1f %ld\n", ms, peak);
  return 0;
}
