// What the whole-run benchmarks that watch a program's window need: the
// resident memory of a process tree, the screen of a private X server read
// through shared memory where the server offers it (so that polling holds
// the server up as little as it can), a PPM of it to look at, and a watch
// that samples the memory until a condition holds.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <dirent.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "benchmarks/support/bm_process.h"

namespace dravin_bench {

// A private X server on the display (":77") with one screen of the size
// ("800x600x24"), its process in `server`; the benchmark's connection to
// it, $DISPLAY pointed at it. Null, with the reason printed after `who`,
// when Xvfb is not installed or did not start.
inline Display* start_private_xvfb(const char* display, const char* screen, pid_t& server, const char* who) {
  const std::string xvfb = find_program("Xvfb");
  if (xvfb.empty()) {
    std::printf("%s: Xvfb is not installed\n", who);
    return nullptr;
  }
  server = spawn_quiet({xvfb, display, "-screen", "0", screen, "-nolisten", "tcp"});
  Display* dpy = nullptr;
  for (int i = 0; i < 200 && !(dpy = XOpenDisplay(display)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  if (!dpy) {
    std::printf("%s: Xvfb did not start\n", who);
    return nullptr;
  }
  setenv("DISPLAY", display, 1);
  return dpy;
}

inline long status_kb(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(status, line))
    if (line.compare(0, n, field) == 0) return std::atol(line.c_str() + n);
  return 0;
}

// Total resident kilobytes of the process and all its descendants, walked
// down through the children each of its threads started.
inline long tree_rss_kb(pid_t root) {
  long total = 0;
  std::vector<pid_t> todo{root};
  while (!todo.empty()) {
    const pid_t pid = todo.back();
    todo.pop_back();
    total += status_kb(pid, "VmRSS:");
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* d = opendir(tasks.c_str());
    if (!d) continue;
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream children(tasks + "/" + e->d_name + "/children");
      pid_t child = 0;
      while (children >> child) todo.push_back(child);
    }
    closedir(d);
  }
  return total;
}

// What watch saw: whether the condition held, when (ms from the start),
// and the largest resident size of the process tree on the way.
struct result {
  bool ok = false;
  double ms = 0;
  long peak_kb = 0;
};

// The whole screen, read into shared memory when the server has MIT-SHM,
// else with a plain XGetImage each time.
class screen_reader {
 public:
  explicit screen_reader(Display* dpy) : _dpy(dpy), _w(DisplayWidth(dpy, 0)), _h(DisplayHeight(dpy, 0)) {
    if (!XShmQueryExtension(dpy)) return;
    _shm = XShmCreateImage(dpy, DefaultVisual(dpy, 0), unsigned(DefaultDepth(dpy, 0)), ZPixmap, nullptr, &_info,
                           unsigned(_w), unsigned(_h));
    if (!_shm) return;
    _info.shmid = shmget(IPC_PRIVATE, size_t(_shm->bytes_per_line) * size_t(_h), IPC_CREAT | 0600);
    _info.shmaddr = _shm->data = static_cast<char*>(shmat(_info.shmid, nullptr, 0));
    _info.readOnly = False;
    if (_info.shmaddr == reinterpret_cast<char*>(-1) || !XShmAttach(dpy, &_info)) {
      XDestroyImage(_shm);
      _shm = nullptr;
    }
    shmctl(_info.shmid, IPC_RMID, nullptr);  // gone once both sides detach
  }
  ~screen_reader() {
    if (_plain) XDestroyImage(_plain);
    if (!_shm) return;
    XShmDetach(_dpy, &_info);
    XDestroyImage(_shm);
    shmdt(_info.shmaddr);
  }
  // The screen now; null when it cannot be read. Valid until the next call.
  XImage* read() {
    if (_shm) return XShmGetImage(_dpy, DefaultRootWindow(_dpy), _shm, 0, 0, AllPlanes) ? _shm : nullptr;
    if (_plain) XDestroyImage(_plain);
    _plain = XGetImage(_dpy, DefaultRootWindow(_dpy), 0, 0, unsigned(_w), unsigned(_h), AllPlanes, ZPixmap);
    return _plain;
  }

 private:
  Display* _dpy;
  int _w, _h;
  XShmSegmentInfo _info{};
  XImage* _shm = nullptr;
  XImage* _plain = nullptr;
};

// The screen as a binary PPM file.
inline void write_ppm(XImage* img, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << img->width << " " << img->height << "\n255\n";
  for (int y = 0; y < img->height; ++y)
    for (int x = 0; x < img->width; ++x) {
      const unsigned long p = XGetPixel(img, x, y);
      const char rgb[3] = {char((p >> 16) & 0xFF), char((p >> 8) & 0xFF), char(p & 0xFF)};
      out.write(rgb, 3);
    }
}

// Runs until done() or the time limit, sampling the tree's memory.
template <class F> result watch(pid_t pid, F done, std::chrono::seconds limit) {
  using steady = std::chrono::steady_clock;
  result r;
  const auto start = steady::now();
  while (steady::now() - start < limit) {
    r.peak_kb = std::max(r.peak_kb, tree_rss_kb(pid));
    if (done()) {
      r.ok = true;
      r.ms = std::chrono::duration<double, std::milli>(steady::now() - start).count();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // A last memory sample, then the program goes.
  r.peak_kb = std::max(r.peak_kb, tree_rss_kb(pid));
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return r;
}

}  // namespace dravin_bench
