// dvapp against a headless browser (chromium --headless) on one simple
// styled page (blocks, text, borders, backgrounds), in the same run:
//
// - start to first paint: dvapp from exec until a pixel of a coloured
//   block (the page's top bar) shows on the private X server (the screen
//   is read through shared memory where the server offers it, so that the
//   polling holds the server up as little as it can); chromium from exec
//   until its screenshot file exists;
// - peak memory: the largest total resident size of each program's process
//   tree (found through each process's list of children), sampled from
//   /proc alike, every 2 ms together with the test for the end.
//
// Prints both figures of both programs and the ratios (chromium / dvapp;
// the goal is 10 or more for both), and where the screen at dvapp's first
// paint was written (a PPM file, to look at). Without chromium only
// dvapp's figures are printed. Xvfb must be installed.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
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

namespace {

using dravin_bench::result;
using dravin_bench::screen_reader;
using dravin_bench::watch;
using dravin_bench::write_ppm;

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

// The top bar's background: a coloured block of the page.
constexpr unsigned long block_colour = 0x203040;

// Whether the screen shows the colour (every other pixel looked at).
bool shows_colour(XImage* img, unsigned long rgb) {
  if (!img) return false;
  for (int y = 0; y < img->height; y += 2)
    for (int x = 0; x < img->width; x += 2)
      if ((XGetPixel(img, x, y) & 0xFFFFFF) == rgb) return true;
  return false;
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/bm_host_XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string page_path = dir + "/page.htm";
  std::ofstream(page_path) << page;

  pid_t server = -1;
  Display* dpy = dravin_bench::start_private_xvfb(":77", "800x600x24", server, "bm_host_startup");
  if (!dpy) return 1;

  const std::string frame_path = dir + "/first_paint.ppm";
  result mine;
  {
    // The reader lets go of its shared memory before the display closes.
    screen_reader screen(dpy);
    const pid_t dv = dravin_bench::spawn_quiet({DVAPP_PATH, page_path});
    mine = watch(
        dv,
        [&] {
          XImage* img = screen.read();
          if (!shows_colour(img, block_colour)) return false;
          write_ppm(img, frame_path);
          return true;
        },
        std::chrono::seconds(30));
  }
  std::printf("dvapp: first paint %.1f ms, peak memory %ld KiB%s\n", mine.ms, mine.peak_kb,
              mine.ok ? "" : " (the page never showed)");
  if (mine.ok) std::printf("dvapp: the screen at the first paint is %s\n", frame_path.c_str());

  std::string chromium = dravin_bench::find_program("chromium");
  if (chromium.empty()) chromium = dravin_bench::find_program("chromium-browser");
  if (chromium.empty()) {
    std::printf("chromium: not installed, no ratio\n");
  } else {
    const std::string shot = dir + "/shot.png";
    std::vector<std::string> args{chromium, "--headless", "--disable-gpu", "--screenshot=" + shot,
                                  "--window-size=800,600"};
    if (geteuid() == 0) args.push_back("--no-sandbox");
    args.push_back("file://" + page_path);
    const pid_t peer = dravin_bench::spawn_quiet(args);
    struct stat st {};
    const result theirs = watch(
        peer, [&] { return ::stat(shot.c_str(), &st) == 0; }, std::chrono::seconds(60));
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
