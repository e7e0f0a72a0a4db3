// dvapp against a headless browser (chromium --headless) on one simple
// styled page (blocks, text, borders, backgrounds), in the same run:
//
// - start to first paint: dvapp from exec until a pixel of the page's
//   colour (the root's background, the part of the page dvapp paints
//   today) shows on the private X server (polled with Xlib);
//   chromium from exec until its screenshot file exists;
// - peak memory: the largest total resident size of each program's process
//   tree, sampled from /proc every 5 ms alike.
//
// Prints both figures of both programs and the ratios (chromium / dvapp;
// the goal is 10 or more for both). Without chromium only dvapp's figures
// are printed. Xvfb must be installed.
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
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using steady = std::chrono::steady_clock;

const char* const page =
    "<html><head><style>"
    "html { background-color: rgb(32, 128, 192); }"
    "body { margin: 0; font: 14px sans-serif; }"
    ".bar { height: 40px; background-color: #203040; color: white; border-bottom: 2px solid #101820; }"
    ".block { margin: 12px; padding: 8px; border: 1px solid #888; background-color: #f0f0f0; }"
    "p { margin: 4px 0; }"
    "</style></head><body><div class='bar'>A simple page</div>"
    "<div class='block'><p>Blocks, text, borders and backgrounds.</p><p>Second line.</p></div>"
    "<div class='block'><p>Another block.</p></div></body></html>";

pid_t spawn(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  std::vector<std::string> copy = args;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// Total resident kilobytes of the process and all its descendants.
long tree_rss_kb(pid_t root) {
  std::map<pid_t, pid_t> parent;
  std::map<pid_t, long> rss;
  DIR* d = opendir("/proc");
  if (!d) return 0;
  while (dirent* e = readdir(d)) {
    const pid_t pid = pid_t(std::atoi(e->d_name));
    if (pid <= 0) continue;
    std::ifstream status("/proc/" + std::string(e->d_name) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("PPid:", 0) == 0) parent[pid] = pid_t(std::atoi(line.c_str() + 5));
      if (line.rfind("VmRSS:", 0) == 0) rss[pid] = std::atol(line.c_str() + 6);
    }
  }
  closedir(d);
  long total = 0;
  for (const auto& [pid, kb] : rss) {
    for (pid_t p = pid; p > 1; p = parent.count(p) ? parent[p] : 0)
      if (p == root) {
        total += kb;
        break;
      }
  }
  return total;
}

struct result {
  bool ok = false;
  double ms = 0;
  long peak_kb = 0;
};

bool block_colour_shown(Display* dpy) {
  const int w = DisplayWidth(dpy, 0), h = DisplayHeight(dpy, 0);
  XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), 0, 0, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
  if (!img) return false;
  bool found = false;
  for (int y = 0; y < h && !found; y += 2)
    for (int x = 0; x < w && !found; x += 2) found = (XGetPixel(img, x, y) & 0xFFFFFF) == 0x2080C0;
  XDestroyImage(img);
  return found;
}

// Runs until done() or the time limit, sampling the tree's memory.
template <class F> result watch(pid_t pid, F done, std::chrono::seconds limit) {
  result r;
  const auto start = steady::now();
  while (steady::now() - start < limit) {
    r.peak_kb = std::max(r.peak_kb, tree_rss_kb(pid));
    if (done()) {
      r.ok = true;
      r.ms = std::chrono::duration<double, std::milli>(steady::now() - start).count();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A last memory sample, then the program goes.
  r.peak_kb = std::max(r.peak_kb, tree_rss_kb(pid));
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return r;
}

std::string find_program(const char* name) {
  std::string path = getenv("PATH") ? getenv("PATH") : "";
  std::stringstream ss(path);
  std::string dir;
  while (std::getline(ss, dir, ':')) {
    const std::string p = dir + "/" + name;
    if (access(p.c_str(), X_OK) == 0) return p;
  }
  return std::string();
}

} // namespace

int main() {
  char tmpl[] = "/tmp/bm_host_XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string page_path = dir + "/page.htm";
  std::ofstream(page_path) << page;

  const std::string xvfb = find_program("Xvfb");
  if (xvfb.empty()) {
    std::printf("bm_host_startup: Xvfb is not installed\n");
    return 1;
  }
  const pid_t server = spawn({xvfb, ":77", "-screen", "0", "800x600x24", "-nolisten", "tcp"});
  Display* dpy = nullptr;
  for (int i = 0; i < 200 && !(dpy = XOpenDisplay(":77")); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(25));
  if (!dpy) {
    std::printf("bm_host_startup: Xvfb did not start\n");
    return 1;
  }
  setenv("DISPLAY", ":77", 1);

  const pid_t dv = spawn({DVAPP_PATH, page_path});
  const result mine = watch(dv, [&] { return block_colour_shown(dpy); }, std::chrono::seconds(30));
  std::printf("dvapp: first paint %.1f ms, peak memory %ld KiB%s\n", mine.ms, mine.peak_kb,
              mine.ok ? "" : " (the page never showed)");

  std::string chromium = find_program("chromium");
  if (chromium.empty()) chromium = find_program("chromium-browser");
  if (chromium.empty()) {
    std::printf("chromium: not installed, no ratio\n");
  } else {
    const std::string shot = dir + "/shot.png";
    std::vector<std::string> args{chromium, "--headless", "--disable-gpu", "--screenshot=" + shot,
                                  "--window-size=800,600"};
    if (geteuid() == 0) args.push_back("--no-sandbox");
    args.push_back("file://" + page_path);
    const pid_t peer = spawn(args);
    struct stat st {};
    const result theirs = watch(peer, [&] { return ::stat(shot.c_str(), &st) == 0; }, std::chrono::seconds(60));
    std::printf("chromium: screenshot %.1f ms, peak memory %ld KiB%s\n", theirs.ms, theirs.peak_kb,
                theirs.ok ? "" : " (no screenshot)");
    if (mine.ok && theirs.ok && mine.ms > 0 && mine.peak_kb > 0)
      std::printf("ratio (chromium / dvapp): start to first paint %.2fx, peak memory %.2fx (goal 10x each)\n",
                  theirs.ms / mine.ms, double(theirs.peak_kb) / double(mine.peak_kb));
  }
  XCloseDisplay(dpy);
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  return 0;
}
