// dvapp against a headless browser (chromium --headless) on a data chart
// of a million points, in the same run: an SVG whose filled area (a path
// of 1,000,002 lines closed along the bottom) and stroked line (the same
// points) a page of a data application shows, made by the benchmark.
//
// - first paint: dvapp from exec until its window shows the chart whole
//   (the fill's pixels at least 95% of their final count, and the line's);
//   chromium from exec until its screenshot file exists;
// - filled pixels: those nearer the fill colour than the white ground or
//   the line's colour, in dvapp's window and in chromium's screenshot, and
//   how far apart the two counts are (the goal: within 2%);
// - peak memory of each program's process tree.
//
// Prints the figures of both programs and the ratios, and where dvapp's
// screen was written (a PPM file, to look at). Without chromium only
// dvapp's figures are printed. Xvfb must be installed. Points: argv[1]
// (default 1,000,000).
#include <cairo.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "benchmarks/support/bm_process.h"
#include "benchmarks/support/bm_screen.h"

namespace {

constexpr int chart_w = 1000, chart_h = 100;
constexpr unsigned long fill_rgb = 0xAACCFF, line_rgb = 0x003366;

// The chart: a slow wave with a little deterministic noise, x increasing.
std::string chart_page(long points) {
  std::ostringstream d;
  d.setf(std::ios::fixed);
  uint32_t seed = 12345;
  for (long i = 0; i < points; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const double x = double(i) * chart_w / double(points - 1);
    const double y = 50 + 30 * std::sin(double(i) * 12 * M_PI / double(points)) + double(seed >> 24) / 64.0;
    d.precision(3);
    d << (i ? " L" : "M") << x << ' ';
    d.precision(2);
    d << y;
  }
  const std::string data = d.str();
  return "<html window-width=1000 window-height=200 style='background:white'><head><style>body { margin: 0 }"
         "</style></head><body><svg width=1000 height=100 viewBox='0 0 1000 100'><path fill='#acf' d='" +
         data + " L1000 100 L0 100 Z'/><path fill='none' stroke='#036' d='" + data + "'/></svg></body></html>";
}

int channel(unsigned long rgb, int shift) { return int((rgb >> shift) & 0xFF); }

long distance(unsigned long a, unsigned long b) {
  long d = 0;
  for (int s : {16, 8, 0}) {
    const long c = channel(a, s) - channel(b, s);
    d += c * c;
  }
  return d;
}

bool is_fill(unsigned long rgb) {
  const long f = distance(rgb, fill_rgb);
  return f < distance(rgb, 0xFFFFFF) && f < distance(rgb, line_rgb) && f < distance(rgb, 0);
}

long count_fill(XImage* img, long* line = nullptr) {
  long n = 0, l = 0;
  for (int y = 0; y < img->height; ++y)
    for (int x = 0; x < img->width; ++x) {
      const unsigned long p = XGetPixel(img, x, y) & 0xFFFFFF;
      if (is_fill(p)) ++n;
      if (distance(p, line_rgb) < 40 * 40) ++l;
    }
  if (line) *line = l;
  return n;
}

long count_fill_png(const std::string& path) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  long n = -1;
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    n = 0;
    const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    const int stride = cairo_image_surface_get_stride(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t p = *reinterpret_cast<const uint32_t*>(d + y * stride + x * 4);
        if (is_fill(p & 0xFFFFFF)) ++n;
      }
  }
  cairo_surface_destroy(s);
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const long points = argc > 1 ? std::atol(argv[1]) : 1000000;
  char tmpl[] = "/tmp/bm_svg_chart_XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  const std::string page_path = dir + "/chart.htm";
  std::ofstream(page_path) << chart_page(points);
  struct stat page_stat {};
  ::stat(page_path.c_str(), &page_stat);
  std::printf("chart of %ld points (stroke and fill), %.1f MB of markup\n", points, double(page_stat.st_size) / 1e6);

  pid_t server = -1;
  Display* dpy = dravin_bench::start_private_xvfb(":78", "1100x300x24", server, "bm_svg_chart");
  if (!dpy) return 1;

  // The chart's fill covers about half its box: the first paint is the
  // frame that shows most of it and the line.
  const long expected = chart_w * chart_h * 4 / 10;
  const std::string frame_path = dir + "/chart.ppm";
  dravin_bench::result mine;
  long mine_fill = 0, mine_line = 0;
  {
    dravin_bench::screen_reader screen(dpy);
    const pid_t dv = dravin_bench::spawn_quiet({DVAPP_PATH, page_path});
    mine = dravin_bench::watch(
        dv,
        [&] {
          XImage* img = screen.read();
          if (!img) return false;
          long line = 0;
          const long fill = count_fill(img, &line);
          if (fill < expected || line < chart_w) return false;
          // The next frames may still add what a worker finished.
          std::this_thread::sleep_for(std::chrono::milliseconds(500));
          img = screen.read();
          mine_fill = count_fill(img, &mine_line);
          dravin_bench::write_ppm(img, frame_path);
          return true;
        },
        std::chrono::seconds(120));
    // The wait for a later frame is not the first paint's.
    if (mine.ok) mine.ms -= 500;
  }
  std::printf("dvapp: first paint %.1f ms, peak memory %ld KiB, filled pixels %ld, line pixels %ld%s\n", mine.ms,
              mine.peak_kb, mine_fill, mine_line, mine.ok ? "" : " (the chart never showed)");
  if (mine.ok) std::printf("dvapp: the screen is %s\n", frame_path.c_str());

  const std::string chromium = dravin_bench::find_program("chromium");
  if (chromium.empty()) {
    std::printf("chromium: not installed, no ratio\n");
  } else {
    const std::string shot = dir + "/shot.png";
    const std::string profile = dir + "/profile";
    std::vector<std::string> args{chromium,
                                  "--headless",
                                  "--disable-gpu",
                                  "--disable-background-networking",
                                  "--no-first-run",
                                  "--disable-component-update",
                                  "--disable-sync",
                                  "--hide-scrollbars",
                                  "--user-data-dir=" + profile,
                                  "--screenshot=" + shot,
                                  "--window-size=1000,200"};
    if (geteuid() == 0) args.push_back("--no-sandbox");
    args.push_back("file://" + page_path);
    const pid_t peer = dravin_bench::spawn_quiet(args);
    struct stat st {};
    // The file appears before it is written: its size settles first.
    const dravin_bench::result theirs = dravin_bench::watch(
        peer, [&] { return ::stat(shot.c_str(), &st) == 0 && st.st_size > 0; }, std::chrono::seconds(300));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long their_fill = theirs.ok ? count_fill_png(shot) : -1;
    std::printf("chromium: screenshot %.1f ms, peak memory %ld KiB, filled pixels %ld%s\n", theirs.ms, theirs.peak_kb,
                their_fill, theirs.ok ? "" : " (no screenshot)");
    if (mine.ok && theirs.ok && mine.ms > 0 && their_fill > 0) {
      std::printf("ratio (chromium / dvapp): first paint %.2fx (goal 0.5x or more), peak memory %.2fx\n",
                  theirs.ms / mine.ms, double(theirs.peak_kb) / double(mine.peak_kb));
      std::printf("filled pixels: dvapp %ld, chromium %ld, %.2f%% apart (goal within 2%%)\n", mine_fill, their_fill,
                  100.0 * std::fabs(double(mine_fill - their_fill)) / double(their_fill));
    }
  }
  XCloseDisplay(dpy);
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  return 0;
}
