// Hostile pages in dvapp on a private X server. A trusted local page opens
// a page of a loopback peer (tests/support/hostile_peer.py) in a window of
// its own with `new Window({url})`; every page writes a heartbeat into its
// caption every 200 ms, the trusted one also how many of its own requests
// (one every 300 ms, to the same peer) were answered. Each hostile page
// must keep its heartbeat moving, stay under 1 GB and close when asked,
// while the trusted window beside it keeps its heartbeat and its requests.
// The margins are generous: the sanitizer build on a loaded machine is slow,
// and only movement is asserted, never a rate.
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/peer_process.h"
#include "tests/support/programs.h"
#include "tests/support/x11_requests.h"
#include "tests/support/x11_screen.h"
#include "tests/support/xvfb_server.h"

extern char** environ;

namespace {

using clock_type = std::chrono::steady_clock;

struct caption_window {
  Window id = 0;
  std::string name;
};

// The top-level windows whose caption starts with the prefix.
std::vector<caption_window> captioned(Display* d, const std::string& prefix) {
  std::vector<caption_window> out;
  Window root_ret = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  if (!XQueryTree(d, DefaultRootWindow(d), &root_ret, &parent, &children, &n)) return out;
  for (unsigned i = 0; i < n; ++i) {
    char* name = nullptr;
    if (XFetchName(d, children[i], &name) && name) {
      if (std::string(name).rfind(prefix, 0) == 0) out.push_back({children[i], name});
      XFree(name);
    }
  }
  if (children) XFree(children);
  return out;
}

// The numbers of a caption after its word: "trusted 12 5" gives {12, 5}.
std::vector<long> numbers_of(const std::string& caption) {
  std::istringstream in(caption);
  std::string word;
  in >> word;
  std::vector<long> out;
  long v;
  while (in >> v) out.push_back(v);
  return out;
}

// The resident memory of a process in bytes (0 when it cannot be read).
long long resident_bytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6) * 1024;
  return 0;
}

template <class F> bool wait_for(F done, std::chrono::milliseconds limit) {
  const auto end = clock_type::now() + limit;
  while (clock_type::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return done();
}

class DvappHostile : public ::testing::TestWithParam<const char*> {
 protected:
  static void SetUpTestSuite() {
    // each instantiation is a suite of its own: one display and one peer serve them all
    if (own || port > 0) return;
    own = dravin_test::start_suite_display(server, 1024, 768);
    if (own) XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    port = dravin_test::start_port_peer(peer, {"/usr/bin/python3", dravin_test::support_file("hostile_peer.py")});
    silence_sound_output();
  }
  // The pages' sounds play on ALSA's null output, whatever this machine
  // has: dvapp inherits the configuration through its environment.
  static void silence_sound_output() {
    static const std::string conf = dravin_test::temp_dir("dvapp_hostile_sound") + "/null.conf";
    std::ofstream(conf) << "</usr/share/alsa/alsa.conf>\npcm.!default { type null }\n";
    setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
  }
  void SetUp() override {
    if (!own) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    ASSERT_GT(port, 0) << "python3 could not start the peer";
    dir = dravin_test::temp_dir("dvapp_hostile");
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
  // dvapp with the trusted page opening the peer's page; with `printer`,
  // dvapp_print_host on the back end that prints, with a test printer (A4,
  // 300 dpi) writing its jobs as PDFs into the test's folder.
  void start(const std::string& path, bool printer = false) {
    const std::string base = "http://127.0.0.1:" + std::to_string(port);
    std::ofstream(dir + "/trusted.htm")
        << "<html><body><p>trusted</p><script>\n"
           "let beats = 0, answered = 0;\n"
           "setInterval(() => { Window.this.caption = 'trusted ' + (++beats) + ' ' + answered; }, 200);\n"
           "setInterval(() => { fetch('"
        << base
        << "/ok').then(r => r.text()).then(t => { if (t === 'ok') ++answered; }).catch(() => 0); }, 300);\n"
           "globalThis.hostile = new Window({url: '"
        << base << path
        << "', x: 400, y: 0, width: 320, height: 240});\n"
           "</script></body></html>\n";
    std::string prog = DVAPP_PATH, file = dir + "/trusted.htm";
    std::string host = DVAPP_PRINT_HOST_PATH, spec = "Test printer|iso_a4_210x297mm|300|" + dir + "/printed.pdf";
    char* plain[] = {prog.data(), file.data(), nullptr};
    std::string gfx = "dravin-gfx=d2d";
    char* printing[] = {host.data(), spec.data(), gfx.data(), file.data(), nullptr};
    char** argv = printer ? printing : plain;
    ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
  }
  // The first numbers of the first window captioned with the prefix; empty
  // while there is none.
  std::vector<long> read(const std::string& prefix) {
    const std::vector<caption_window> w = captioned(own, prefix + " ");
    return w.empty() ? std::vector<long>() : numbers_of(w[0].name);
  }
  // Waits until the window's first number (and, for the trusted window, its
  // second: the answered requests) has moved on by `steps`.
  bool moves_on(const std::string& prefix, int steps, std::chrono::seconds limit, int field = 0) {
    std::vector<long> start;
    if (!wait_for([&] { return int((start = read(prefix)).size()) > field; }, limit)) return false;
    return wait_for(
        [&] {
          const std::vector<long> now = read(prefix);
          return int(now.size()) > field && now[size_t(field)] >= start[size_t(field)] + steps;
        },
        limit);
  }

  // The hostile page (started) keeps its heartbeat, the trusted window
  // its heartbeat and requests, the process stays under 1 GB, and the
  // hostile window closes when asked while the trusted one goes on.
  void keeps_going(const std::string& path);

  static inline dravin_test::xvfb_server* server = nullptr;
  static inline Display* own = nullptr;
  static inline dravin_test::child peer;
  static inline int port = -1;
  std::string dir;
  pid_t pid = -1;
};

void DvappHostile::keeps_going(const std::string& path) {
  ASSERT_TRUE(moves_on("trusted", 1, std::chrono::seconds(90))) << "the trusted window never beat";
  ASSERT_TRUE(moves_on("hostile", 3, std::chrono::seconds(90))) << path << ": the hostile page's heartbeat stopped";
  EXPECT_TRUE(moves_on("trusted", 3, std::chrono::seconds(30))) << path << ": the trusted heartbeat stopped";
  EXPECT_TRUE(moves_on("trusted", 2, std::chrono::seconds(30), 1)) << path << ": the trusted requests stopped";
  // a while longer: what grows, grows
  EXPECT_TRUE(moves_on("hostile", 10, std::chrono::seconds(60))) << path;
  const long long rss = resident_bytes(pid);
  EXPECT_GT(rss, 0);
  EXPECT_LT(rss, 1LL << 30) << path << ": " << (rss >> 20) << " MiB";
  // the close request ends the hostile window; the trusted one goes on
  const std::vector<caption_window> hostile = captioned(own, "hostile ");
  ASSERT_FALSE(hostile.empty());
  for (const caption_window& w : hostile) dravin_test::send_close_request(own, w.id);
  EXPECT_TRUE(wait_for([&] { return captioned(own, "hostile ").empty(); }, std::chrono::seconds(30)))
      << path << ": the hostile window did not close";
  EXPECT_TRUE(moves_on("trusted", 3, std::chrono::seconds(30))) << path << ": the trusted window stopped";
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << path << ": dvapp ended";
}

TEST_P(DvappHostile, KeepsItsHeartbeatAndTheTrustedWindowsRequestsAndClosesWhenAsked) {
  start(GetParam());
  keeps_going(GetParam());
}

// A pager of an untrusted page given 10^5 page-breaking paragraphs, printed
// on each "paginationend" and loaded again, beside the trusted window, in
// a host with a printer: the document is refused before its layout (its
// paginations end with no pages; a job then prints the template's one
// page) and the page and the trusted window keep going as every hostile
// page must.
TEST_F(DvappHostile, APagerOfAHundredThousandPagesKeepsGoing) {
  start("/print-pages", true);
  std::vector<long> said;
  ASSERT_TRUE(wait_for([&] { return (said = read("hostile")).size() == 4 && said[1] >= 2; }, std::chrono::seconds(120)))
      << "the pager's paginations never ended twice";
  EXPECT_EQ(said[2], 0) << "the last pagination's pages";
  keeps_going("/print-pages");
}

INSTANTIATE_TEST_SUITE_P(Pages, DvappHostile,
                         ::testing::Values("/self?0", "/mutual-a", "/frames", "/timers", "/deep", "/bind",
                                           "/attributes", "/numbers", "/pings", "/sync", "/pending", "/origins",
                                           "/text-words", "/text-word", "/text-huge", "/doubled"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name;
                           for (const char* c = info.param; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

// A paint hook that waits for a synchronous request finishes painting with
// its element in place: the timer it armed, which removes the element, runs
// after the wait (the window's own timers wait with its script).
TEST_F(DvappHostile, APaintHooksWaitKeepsThePagesTimersOut) {
  start("/paint-wait");
  std::string caption;
  ASSERT_TRUE(wait_for(
      [&] {
        const std::vector<caption_window> w = captioned(own, "waited ");
        if (!w.empty()) caption = w[0].name;
        return caption.find("timer") != std::string::npos;
      },
      std::chrono::seconds(60)))
      << "the page never painted or its timer never ran: " << caption;
  EXPECT_EQ(caption.substr(0, 34), "waited painted late in place,timer") << caption;
}

// Pages of many frames, and of many fonts and plays.
std::string bounded_page_name(const ::testing::TestParamInfo<const char*>& info) {
  std::string name;
  for (const char* c = info.param; *c; ++c)
    if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
  return name;
}
INSTANTIATE_TEST_SUITE_P(Bounded, DvappHostile,
                         ::testing::Values("/spellings", "/breadth", "/font-faces", "/plays", "/sheets", "/fetches"),
                         bounded_page_name);

// Sixty fetches of an endless body at once: each is refused as past the
// page's budget (a TypeError), none ends any other way, and the process
// never holds much more than the budget (256 MiB) meanwhile.
TEST_F(DvappHostile, EndlessFetchesAreRefusedAtThePagesBudget) {
  start("/fetches");
  std::vector<long> said;
  long long peak = 0;
  const bool ended = wait_for(
      [&] {
        peak = std::max(peak, resident_bytes(pid));
        said = read("hostile");
        return said.size() == 3 && said[1] + said[2] >= 60;
      },
      std::chrono::seconds(120));
  ASSERT_TRUE(ended) << "the fetches never all ended: " << (said.size() == 3 ? said[1] + said[2] : -1);
  EXPECT_EQ(said[1], 60) << "refused as past the budget";
  EXPECT_EQ(said[2], 0) << "ended otherwise";
  EXPECT_LT(peak, 1LL << 30) << (peak >> 20) << " MiB";
}

// SIGTERM ends dvapp promptly while a page's forty style sheets load
// endless bodies (their parsing held the thread for a minute and more).
TEST_F(DvappHostile, SigtermEndsAPageOfEndlessSheetsPromptly) {
  start("/sheets");
  ASSERT_TRUE(moves_on("hostile", 2, std::chrono::seconds(90))) << "the page never beat";
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  const bool gone = wait_for([&] { return waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(20));
  EXPECT_TRUE(gone) << "dvapp still runs 20 s after SIGTERM";
  if (gone) pid = -1;
}

// Pages of 12,000 paragraphs (430 KB) from the network, past the size that
// loads in slices, in three frames and two windows of a trusted page whose 20 ms
// timer counts its ticks and looks at them: while a frame's or a window's
// page is still being read and styled (its document there, its last script
// not yet run) the trusted timer goes on ticking, and then the page is
// whole: every paragraph, its three scripts run in order, its script class
// bound in the middle, its last paragraph where its first ones' spacing
// puts it, its title the window's caption. A frame given another page
// while it reads the first shows the second whole, the first read no
// further; a frame taken out of the page and a window closed while they
// read end without harm.
TEST_F(DvappHostile, LargeNetworkPagesLoadInSlicesWhileTheTrustedTimerRuns) {
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  std::ofstream(dir + "/trusted.htm") << "<html><body><p>trusted</p><script>\nconst base = '" << base << "';\n"
                                      << R"(
const expected = 12000 + 1;
let ticks = 0;
const partial = { f1: 0, win: 0 };
const done = { f1: 0, win: 0, f2: 0, f3: 0, w2: 0 };
let f2_old = null;
function frame(src) {
  const f = document.createElement('frame');
  f.setAttribute('src', src);
  f.style.height = '120px';
  document.body.append(f);
  return f;
}
// a document there whose last script has not run
function loading(d) { return !!d && (!d.body || d.body.getAttribute('order') === null); }
// 1 when the page is whole, else which check failed
function verdict(d) {
  const ps = d.querySelectorAll('p');
  if (ps.length !== expected) return 2;
  if (d.body.getAttribute('order') !== '1,2,3') return 3;
  if (d.getElementById('bound').getAttribute('mounted') !== 'yes') return 4;
  // the paragraphs are alike: their spacing over the first half puts the
  // last one, within a pixel's rounding
  const first = ps[0].offsetTop, half = ps.length >> 1, pitch = (ps[half].offsetTop - first) / half;
  if (!(pitch > 0) || Math.abs(ps[ps.length - 1].offsetTop - first - (ps.length - 1) * pitch) > 2) return 5;
  return 1;
}
const f1 = frame(base + '/scripted-page?12&f1');
const f2 = frame(base + '/scripted-page?12&f2');
const f3 = frame(base + '/scripted-page?12&f3');
globalThis.w = new Window({url: base + '/scripted-page?12&w', x: 400, y: 0, width: 320, height: 240});
globalThis.w2 = new Window({url: base + '/scripted-page?12&w2', x: 400, y: 300, width: 320, height: 240});
setInterval(() => {
  ++ticks;
  const d1 = f1.frame && f1.frame.document;
  if (!done.f1 && loading(d1)) ++partial.f1;
  else if (!done.f1 && d1) done.f1 = verdict(d1);
  const dw = w.isAlive ? w.document : null;
  if (!done.win && loading(dw)) ++partial.win;
  else if (!done.win && dw) done.win = verdict(dw);
  const d2 = f2.frame && f2.frame.document;
  if (!f2_old && loading(d2)) {
    f2_old = d2;
    f2.setAttribute('src', base + '/scripted-page?12&f2again');
  } else if (f2_old && !done.f2 && d2 && d2 !== f2_old && !loading(d2)) {
    done.f2 = verdict(d2) === 1 && f2_old.querySelectorAll('p').length < expected && loading(f2_old) ? 1 : 6;
  }
  const d3 = f3.isConnected && f3.frame && f3.frame.document;
  if (!done.f3 && loading(d3)) {
    f3.remove();
    done.f3 = 1;
  }
  const d4 = w2.isAlive ? w2.document : null;
  if (!done.w2 && loading(d4)) {
    w2.close();
    done.w2 = 1;
  }
  Window.this.caption = 'sliced ' + ticks + ' ' + partial.f1 + ' ' + done.f1 + ' ' + partial.win + ' ' + done.win + ' ' +
                        done.f2 + ' ' + done.f3 + ' ' + done.w2;
}, 20);
</script></body></html>
)";
  std::string prog = DVAPP_PATH, file = dir + "/trusted.htm";
  char* argv[] = {prog.data(), file.data(), nullptr};
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
  std::vector<long> said;
  const bool ended = wait_for(
      [&] {
        said = read("sliced");
        return said.size() == 8 && said[2] && said[4] && said[5] && said[6] && said[7];
      },
      std::chrono::seconds(120));
  ASSERT_TRUE(ended) << "the pages never all loaded: " << ::testing::PrintToString(said);
  EXPECT_GE(said[1], 2) << "trusted ticks while the framed page was read";
  EXPECT_EQ(said[2], 1) << "the framed page (2: paragraphs, 3: script order, 4: class, 5: layout)";
  EXPECT_GE(said[3], 2) << "trusted ticks while the window's page was read";
  EXPECT_EQ(said[4], 1) << "the window's page";
  EXPECT_EQ(said[5], 1) << "the frame given another page while it read";
  EXPECT_FALSE(captioned(own, "scripted").empty()) << "the window's caption is its page's title";
  // the trusted page goes on
  EXPECT_TRUE(moves_on("sliced", 10, std::chrono::seconds(30)));
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "dvapp ended";
}

// Animations past the animation library's bounds, an archive past the
// document's budget and one within it, loaded again and again.
INSTANTIATE_TEST_SUITE_P(Animations, DvappHostile,
                         ::testing::Values("/lottie-deep", "/lottie-wide", "/lottie-copies", "/zip-bomb",
                                           "/zip-inflate"),
                         bounded_page_name);

// Video from an untrusted page: a playlist that lists a local file, and
// loads of media that never comes or comes a byte a second.
INSTANTIATE_TEST_SUITE_P(VideoPages, DvappHostile, ::testing::Values("/video-local", "/video-slow"), bounded_page_name);

// The untrusted page's video of a playlist listing a local file loads
// nothing, however often it asks: no video loaded, no "videoready" nor
// "videostart", no width (its caption's second number).
TEST_F(DvappHostile, AnUntrustedPlaylistPlaysNoLocalFile) {
  start("/video-local");
  ASSERT_TRUE(moves_on("hostile", 15, std::chrono::seconds(90))) << "the page's heartbeat stopped";
  const std::vector<long> now = read("hostile");
  ASSERT_EQ(now.size(), 2u);
  EXPECT_EQ(now[1], 0) << "the page saw the local file's video";
}

// WebGL from an untrusted page (source size, live programs, build time, a
// draw that runs for seconds and the restored context).
INSTANTIATE_TEST_SUITE_P(WebGLPages, DvappHostile, ::testing::Values("/webgl"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param + 1); });

}  // namespace
