// dvapp on pages whose painting or decoding costs what the page chooses,
// each made here by a small generator: a self-crossing path of 200,000
// commands, thirty boxes of blur(300px) (three of them moving), text of a
// thousand shadows, a progressive JPEG of 75,000 scans, and one page past
// each other bound (a thousand box shadows, a filter over a large layer, a
// gradient of a thousand stops and a tiny period, a stroke of millions of
// dashes, a clip path of 100,000 points). On each the window stays
// responsive: the page's 200 ms timer keeps writing the caption, the
// window closes when the desktop asks, and the process keeps under 1 GB.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/dvapp_session.h"
#include "tests/support/jpeg_scans.h"
#include "tests/support/x11_requests.h"
#include "tests/support/x11_screen.h"
#include "tests/support/xvfb_server.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Every page starts its timer as it is read: the caption counts ticks.
const char* const ticking =
    "<script>let ticks = 0; setInterval(() => { Window.this.caption = 'tick ' + (++ticks); }, 200);</script>";

std::string page(const std::string& style, const std::string& body) {
  return std::string("<html window-width=640 window-height=480><head>") + ticking + "<style>body { margin: 0 } " +
         style + "</style></head><body>" + body + "</body></html>";
}

std::string joined(const std::string& item, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += (i ? ", " : "") + item;
  return out;
}

std::string crossing_path(int commands, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> at(0, 10);
  std::ostringstream d;
  d.precision(3);
  d << "M5 5";
  for (int i = 0; i < commands; ++i) {
    switch (i % 3) {
      case 0: d << " L" << at(rng) << ' ' << at(rng); break;
      case 1:
        d << " C" << at(rng) << ' ' << at(rng) << ' ' << at(rng) << ' ' << at(rng) << ' ' << at(rng) << ' ' << at(rng);
        break;
      default:
        d << " A" << at(rng) << ' ' << at(rng) << " 0 " << (i / 3) % 2 << ' ' << (i / 6) % 2 << ' ' << at(rng) << ' '
          << at(rng);
    }
  }
  return d.str() + " Z";
}

// The files of one hostile page in the folder; the page's name.
using page_maker = std::function<std::string(const std::string& dir)>;

struct hostile {
  const char* name;
  page_maker make;
};

std::string write_page(const std::string& dir, const std::string& markup) {
  const std::string path = dir + "/page.htm";
  std::ofstream(path) << markup;
  return path;
}

const hostile pages[] = {
    {"self_crossing_path",
     [](const std::string& dir) {
       return write_page(dir, page("", "<svg width=400 height=400 viewBox='0 0 10 10'><path d='" +
                                           crossing_path(200000, 1) + "'/></svg>"));
     }},
    {"blur_boxes",
     [](const std::string& dir) {
       std::string boxes;
       for (int i = 0; i < 30; ++i) boxes += std::string("<div class='b") + (i < 3 ? " moving" : "") + "'></div>";
       return write_page(dir, page(".b { display: inline-block; width: 100px; height: 60px; margin: 4px; "
                                   "background: rgb(0,120,255); filter: blur(300px); } "
                                   ".moving { animation: slide 1s linear infinite; } "
                                   "@keyframes slide { from { margin-left: 4px } to { margin-left: 40px } }",
                                   boxes));
     }},
    {"text_shadow_layers",
     [](const std::string& dir) {
       return write_page(dir, page("p { font: 32px sans-serif; text-shadow: " + joined("3px 3px 20px red", 1000) + " }",
                                   "<p>A thousand shadows</p><p>and a second line of them</p>"));
     }},
    {"progressive_jpeg_scans",
     [](const std::string& dir) {
       const std::vector<uint8_t> jpg =
           dravin_test::repeat_last_scan(dravin_test::progressive_jpeg(256, 256, 63), 75000);
       std::ofstream(dir + "/scans.jpg", std::ios::binary)
           .write(reinterpret_cast<const char*>(jpg.data()), std::streamsize(jpg.size()));
       return write_page(dir, page("", "<img src='scans.jpg' alt='scans'><p>after the picture</p>"));
     }},
    {"box_shadow_layers",
     [](const std::string& dir) {
       return write_page(dir, page("div { width: 200px; height: 100px; margin: 100px; box-shadow: " +
                                       joined("5px 5px 250px rgb(0,0,0)", 1000) + " }",
                                   "<div></div>"));
     }},
    {"filter_large_layer",
     [](const std::string& dir) {
       std::string list;
       for (int i = 0; i < 200; ++i) list += " blur(3px)";
       return write_page(
           dir,
           page("div { width: 4000px; height: 4000px; background: rgb(0,160,0); filter:" + list + " }", "<div></div>"));
     }},
    {"gradient_tiny_period",
     [](const std::string& dir) {
       std::string stops;
       for (int i = 0; i < 1000; ++i)
         stops += "<stop offset='" + std::to_string(i / 999.0) + "' stop-color='rgb(" + std::to_string(i % 256) +
                  ",0," + std::to_string(255 - i % 256) + ")'/>";
       return write_page(dir, page("",
                                   "<svg width=640 height=480><linearGradient id=g gradientUnits=userSpaceOnUse "
                                   "x1=0 y1=0 x2=0.001 y2=0.0003>" +
                                       stops + "</linearGradient><rect width=640 height=480 fill='url(#g)'/></svg>"));
     }},
    {"dashed_stroke",
     [](const std::string& dir) {
       std::string d = "M0 0";
       for (int i = 0; i < 200; ++i) d += " L640 " + std::to_string(i * 2 + 1) + " L0 " + std::to_string(i * 2 + 2);
       return write_page(dir, page("",
                                   "<svg width=640 height=480><path fill=none stroke=black stroke-width=2 "
                                   "stroke-dasharray='0.01' d='" +
                                       d + "'/></svg>"));
     }},
    {"clip_path_points",
     [](const std::string& dir) {
       return write_page(dir,
                         page("#c { width: 600px; height: 440px; }",
                              "<div id=c></div><script>document.ready = function() {"
                              "  const c = document.querySelector('#c');"
                              "  const p = new Path2D(); let s = 1;"
                              "  const r = () => { s = (s * 1103515245 + 12345) % 2147483648; return s / 2147483648; };"
                              "  p.moveTo(300, 220); for (let i = 0; i < 100000; ++i) p.lineTo(r() * 600, r() * 440);"
                              "  p.closePath();"
                              "  c.paintBackground = function(gfx) {"
                              "    gfx.pushLayer(p); gfx.fillStyle = 'rgb(200,0,0)'; gfx.fillRect(0, 0, 600, 440);"
                              "    gfx.popLayer(); return true; };"
                              "  c.requestPaint();"
                              "};</script>"));
     }},
};

class DvappHostilePaint : public ::testing::TestWithParam<hostile> {
 protected:
  static void SetUpTestSuite() { own = dravin_test::start_suite_display(server, 800, 600); }
  void SetUp() override {
    if (!own) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    char made[] = "/tmp/dvapp_hostile_XXXXXX";
    if (mkdtemp(made)) dir = made;
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    if (!dir.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  }
  static inline dravin_test::xvfb_server* server = nullptr;
  static inline Display* own = nullptr;
  std::string dir;
};

long peak_kib(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

TEST_P(DvappHostilePaint, TheWindowKeepsAnsweringAndClosesWhenAsked) {
  const hostile& h = GetParam();
  const std::string file = h.make(dir);
  dravin_test::dvapp_session s(server->display(), DVAPP_PATH, file);
  ASSERT_TRUE(s.shown(std::chrono::seconds(60))) << "the window never showed";
  // The first tick, then the ticks after it, a few seconds of them: none
  // far behind the one before.
  auto tick = [&] {
    const std::string c = s.caption();
    return c.rfind("tick ", 0) == 0 ? std::atoi(c.c_str() + 5) : 0;
  };
  ASSERT_TRUE(dravin_test::wait_until([&] { return tick() > 0; }, std::chrono::seconds(30)))
      << "the timer never wrote the caption: \"" << s.caption() << "\"";
  int last = tick();
  auto last_change = clock_type::now();
  std::chrono::milliseconds longest(0);
  const auto end = clock_type::now() + std::chrono::seconds(10);
  while (clock_type::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int now = tick();
    if (now != last) {
      longest =
          std::max(longest, std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - last_change));
      last = now;
      last_change = clock_type::now();
    }
  }
  longest = std::max(longest, std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - last_change));
  const std::string shot = std::string("dvapp_hostile_") + h.name + ".png";
  s.save_png(s.grab(640, 480), 640, 480, shot);
  // A tick is 200 ms; a frame holds the next one up a little (under the
  // sanitizers on a loaded machine, some seconds): a window that froze
  // stands still for the whole watch.
  EXPECT_LT(longest.count(), 6000) << "the caption stood still that long; see " << shot;
  const long peak = peak_kib(s.pid);
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, 1024L * 1024) << "peak memory in KiB";
  // The desktop's close request ends the program.
  dravin_test::send_close_request(s.own, s.win);
  int status = 0;
  const bool ended =
      dravin_test::wait_until([&] { return waitpid(s.pid, &status, WNOHANG) == s.pid; }, std::chrono::seconds(10));
  EXPECT_TRUE(ended) << "the window did not close when asked";
  if (ended) s.pid = -1;
}

INSTANTIATE_TEST_SUITE_P(Pages, DvappHostilePaint, ::testing::ValuesIn(pages),
                         [](const ::testing::TestParamInfo<hostile>& i) { return std::string(i.param.name); });

}  // namespace
