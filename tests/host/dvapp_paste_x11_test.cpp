// Markup and pictures another program pastes or drops into dvapp's editors,
// on a private X server, in a trusted page (a local file) and in an
// untrusted one (a loopback peer's, tests/support/paste_peer.py, opened by
// a local page with `new Window({url})`). xclip holds the clipboard; drops
// come from the tests' XDND source.
//
// The markup carries every kind of carrier: of code (frames of local pages,
// over http and data:, objects, embeds, a script component, an aspect
// calling the page's own function, a prototype with its module, a pasted
// sheet naming a module), of documents (paragraphs whose style would make
// them a frame or an editor of their source, a link, a form), and of local
// files (a source, pictures, candidates, a poster, a background, a list
// picture, all outside the page's folder, and a FIFO), each as it is,
// inside an element of an unknown name and nested three deep. Nothing of
// it loads: the peer sees no request of a carrier's name, no file of the
// folder beside the page's is opened (inotify watches it), the link and
// the form, clicked and keyed, load nothing, and the window answers every
// key meanwhile. The controls show that requests and opens are seen: a
// frame of the page's own and a remote picture the paste brings make their
// requests, and in the trusted page a picture of the page's own in that
// folder is opened (the trusted page also names a FIFO of its own folder,
// which opens without waiting).
//
// Then a text one unit past the editors' bound is pasted into each editor
// (dropped into the rich-text editor and the text area): each refuses it
// whole and the page hears "pasterefused" with the size and the bound. A
// PNG then goes into the rich-text editor as an IMG, and one of 11,000 x
// 11,000 pixels is refused in pixels before anything decodes it. dvapp
// reports no failed check on the way.
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/html/behaviors/editing/html_paste_bound.h"
#include "tests/support/dvapp_session.h"
#include "tests/support/files.h"
#include "tests/support/peer_process.h"
#include "tests/support/programs.h"
#include "tests/support/x11_screen.h"
#include "tests/support/xdnd_peer.h"
#include "tests/support/xvfb_server.h"

extern char** environ;

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void replace_all(std::string& s, const std::string& what, const std::string& with) {
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
    s.replace(at, what.size(), with);
}

// A PNG of one-bit grey pixels, all black, of the size.
std::string png_of(uint32_t width, uint32_t height) {
  auto be32 = [](std::string& s, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s += char(v >> shift);
  };
  auto chunk = [&](std::string& png, const char* type, const std::string& body) {
    be32(png, uint32_t(body.size()));
    const std::string typed = std::string(type) + body;
    png += typed;
    be32(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
  };
  std::string ihdr;
  be32(ihdr, width);
  be32(ihdr, height);
  ihdr += std::string("\x01\x00\x00\x00\x00", 5);
  const std::string row(1 + (width + 7) / 8, '\0');
  z_stream z{};
  deflateInit(&z, 9);
  std::string idat;
  char out[65536];
  for (uint32_t y = 0; y <= height; ++y) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
    z.avail_in = y < height ? uInt(row.size()) : 0;
    const int flush = y < height ? Z_NO_FLUSH : Z_FINISH;
    do {
      z.next_out = reinterpret_cast<Bytef*>(out);
      z.avail_out = sizeof out;
      deflate(&z, flush);
      idat.append(out, sizeof out - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  std::string png("\x89PNG\r\n\x1a\n", 8);
  chunk(png, "IHDR", ihdr);
  chunk(png, "IDAT", idat);
  chunk(png, "IEND", "");
  return png;
}

// The editors stand where the test clicks: (x, y) of each one's middle.
struct editor_place {
  const char* id;
  int x, y;
};
constexpr editor_place editors[] = {{"rt", 160, 35}, {"pt", 160, 95}, {"ta", 160, 155}, {"in", 160, 202}};
// The rich-text editor the link and the form go into.
constexpr editor_place forms_editor = {"rf", 160, 260};

// The host page; BASE is the peer's address. Its caption, in fields: "host",
// whether the rich-text editor holds the pasted mark, the lengths of the
// other editors' values, "imgs=" the pictures of data: URLs in the
// rich-text editor, "clean" or "leak" (a local file's text in it), the
// middles of the first button and the first link in the forms' editor
// ("-" before they are there), then the refusals heard (editor:size/limit)
// or "-". A trusted page also shows a picture of the folder beside its own
// and names a FIFO of its own folder.
const char* const host_page = R"(<html><head><style>
body { margin: 0; }
#rt, #pt, #ta, #in, #rf { position: absolute; left: 10px; width: 300px; height: 50px; }
#rt { top: 10px; } #pt { top: 70px; } #ta { top: 130px; } #in { top: 190px; height: 24px; }
#rf { top: 230px; height: 60px; }
#control { position: absolute; left: 320px; top: 10px; width: 60px; height: 30px; }
</style></head><body>
<richtext id=rt></richtext><plaintext id=pt></plaintext><textarea id=ta></textarea><input id=in>
<richtext id=rf></richtext>
<iframe id=control src="frame-control.htm"></iframe>
LOCAL
<script>
globalThis.f = function () { fetch('BASE/c/aspect'); };
const refused = [];
for (const id of ['rt', 'pt', 'ta', 'in'])
  document.getElementById(id).on('pasterefused', (e) => refused.push(id + ':' + e.data.size + '/' + e.data.limit));
const size = (id) => String(document.getElementById(id).value || '').length;
const middle = (selector) => {
  const e = document.querySelector(selector);
  if (!e) return '-';
  const r = e.getBoundingClientRect();
  return Math.round(r.left + r.width / 2) + ',' + Math.round(r.top + r.height / 2);
};
setInterval(() => {
  const rt = String(document.getElementById('rt').value || '');
  Window.this.caption = 'host ' + (rt.indexOf('MARK') >= 0 ? 'pasted' : 'empty') + ' ' +
      ['pt', 'ta', 'in'].map(size).join(' ') + ' imgs=' + (rt.split('data:image/png').length - 1) + ' ' +
      (rt.indexOf('SECRET') >= 0 ? 'leak' : 'clean') + ' button=' + middle('#rf button') + ' link=' +
      middle('#rf a') + ' ' + (refused.join(',') || '-');
}, 100);
</script></body></html>
)";
const char* const local_part = R"(<img src="../outside/control.png"><img src="page-fifo">)";

// Each carrier and what it would make the peer ask for, or the file of the
// folder beside the page's it would open.
struct carrier {
  const char* name;
  const char* markup;
  const char* asks;
};
const carrier carriers[] = {
    {"a local inline frame", "<iframe src=\"file://DIR/frame-file-iframe.htm\"></iframe>", "/c/file-iframe"},
    {"a local frame", "<frame src=\"file://DIR/frame-file-frame.htm\">", "/c/file-frame"},
    {"an http frame", "<iframe src=\"BASE/c/http-iframe.htm\"></iframe>", "/c/http-iframe"},
    {"a data: frame", "<iframe src=\"data:text/html,<script>fetch('BASE/c/data-iframe')</script>\"></iframe>",
     "/c/data-iframe"},
    {"an object", "<object data=\"BASE/c/object.htm\"></object>", "/c/object"},
    {"an embed", "<embed src=\"BASE/c/embed.htm\">", "/c/embed"},
    {"a script component", "<reactor src=\"BASE/c/reactor.js\"></reactor>", "/c/reactor"},
    {"an aspect", "<p style=\"aspect: f(w: 'x')\">a</p>", "/c/aspect"},
    {"a prototype", "<p style=\"prototype: url(BASE/c/prototype.js) Name\">p</p>", "/c/prototype"},
    {"a behavior", "<p style=\"behavior: frame\" src=\"BASE/c/behavior.htm\">b</p>", "/c/behavior"},
    {"a sheet", "<style>p { prototype: url(BASE/c/sheet.js) Sheet; }</style>", "/c/sheet"},
    {"a frame of the editor's style", "<p style=\"behavior: frame\" src=\"BASE/c/w1-frame.htm\">MARK</p>",
     "/c/w1-frame"},
    {"an editor of the editor's style", "<p style=\"behavior: richtext\" src=\"BASE/c/w1-richtext.htm\">MARK</p>",
     "/c/w1-richtext"},
    {"an include", "<include src=\"BASE/c/include.htm\"></include>", "/c/include"},
    {"a local source", "<p src=\"file://OUT/secret.txt\">MARK</p>", "secret.txt"},
    {"a local picture", "<img src=\"file://OUT/picture.png\">", "picture.png"},
    {"a picture beside the page", "<img src=\"../outside/beside.png\">", "beside.png"},
    {"candidates", "<img srcset=\"file://OUT/candidate.png 1x\">", "candidate.png"},
    {"a picture's source", "<picture><source srcset=\"file://OUT/source.png\"><img></picture>", "source.png"},
    {"a poster", "<video poster=\"file://OUT/poster.png\"></video>", "poster.png"},
    {"a background", "<p style=\"background-image: url(file://OUT/background.png)\">g</p>", "background.png"},
    {"a list picture", "<ul><li style=\"list-style-image: url(file://OUT/list.png)\">l</li></ul>", "list.png"},
    {"a FIFO", "<img src=\"file://OUT/fifo\">", "fifo"},
};
// Each as it is, inside an element of an unknown name, and three deep.
const char* const wrappers[][2] = {{"", ""}, {"<foo>", "</foo>"}, {"<foo><bar><baz>", "</baz></bar></foo>"}};
// The link and the form, and what they would ask for.
const char* const forms =
    "<form action=\"BASE/c/form\"><input name=a value=1> <button type=submit>go</button></form>"
    "<p><a href=\"BASE/c/link\">a link to follow</a></p>";

// The names of the files opened in a folder, read from inotify.
class open_watch {
 public:
  explicit open_watch(const std::string& folder) : fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd >= 0) inotify_add_watch(fd, folder.c_str(), IN_OPEN | IN_ACCESS);
  }
  ~open_watch() {
    if (fd >= 0) ::close(fd);
  }
  bool ok() const { return fd >= 0; }
  // Every name opened so far, in order, separated by spaces.
  std::string opened() {
    alignas(inotify_event) char buf[4096];
    for (;;) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const inotify_event* e = reinterpret_cast<const inotify_event*>(buf + at);
        if (e->len) names += std::string(e->name) + " ";
        at += ssize_t(sizeof(inotify_event) + e->len);
      }
    }
    return names;
  }
  void forget() {
    opened();
    names.clear();
  }

 private:
  int fd;
  std::string names;
};

struct paste_case {
  bool trusted;
  bool drop;
};

class DvappPaste : public ::testing::TestWithParam<paste_case> {
 protected:
  static void SetUpTestSuite() {
    own = dravin_test::start_suite_display(server, 1024, 768);
    if (own) XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  void SetUp() override {
    if (!own) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (dravin_test::find_program("xdotool").empty()) GTEST_SKIP() << "xdotool is not installed";
    if (dravin_test::find_program("xclip").empty()) GTEST_SKIP() << "xclip is not installed";
    dir = dravin_test::temp_dir("dvapp_paste");
    site = dir + "/site";
    outside = dir + "/outside";
    std::filesystem::create_directories(site);
    std::filesystem::create_directories(outside);
    port = dravin_test::start_port_peer(peer, {"/usr/bin/python3", dravin_test::support_file("paste_peer.py"), site});
    ASSERT_GT(port, 0) << "python3 could not start the peer";
    base = "http://127.0.0.1:" + std::to_string(port);
    std::string page = host_page;
    replace_all(page, "LOCAL", GetParam().trusted ? local_part : "");
    write(site + "/host.htm", page);
    for (const char* name : {"control", "file-iframe", "file-frame"})
      write(site + "/frame-" + name + ".htm",
            std::string("<html><body><script>fetch('BASE/c/") + name + "');</script></body></html>");
    write(site + "/launch.htm",
          "<html><body><script>Window.this.caption = 'launcher';\n"
          "globalThis.host = new Window({url: 'BASE/host.htm', x: 0, y: 0, width: 400, height: 300});\n"
          "</script></body></html>");
    write(outside + "/secret.txt", "SECRET");
    const std::string picture = png_of(2, 2);
    for (const carrier& c : carriers)
      if (!std::string(c.asks).empty() && c.asks[0] != '/' && std::string(c.asks) != "fifo")
        write(outside + "/" + c.asks, std::string(c.asks) == "secret.txt" ? "SECRET" : picture);
    write(outside + "/control.png", picture);
    ASSERT_EQ(mkfifo((outside + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((site + "/page-fifo").c_str(), 0600), 0);
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    peer.stop();
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
  void write(const std::string& path, std::string text) {
    replace_all(text, "BASE", base);
    replace_all(text, "DIR", site);
    replace_all(text, "OUT", outside);
    std::ofstream(path) << text;
  }
  // Starts dvapp on the page (the trusted host, or the launcher of the
  // untrusted one), its errors into a file; the host window once shown.
  Window start(bool trusted) {
    std::string prog = DVAPP_PATH, page = site + (trusted ? "/host.htm" : "/launch.htm");
    errors = dir + "/errors.txt";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char* argv[] = {prog.data(), page.data(), nullptr};
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return 0;
    Window w = 0;
    dravin_test::wait_until([&] { return (w = host_window()) != 0; }, seconds(60));
    if (w) {
      Window child = 0;
      XTranslateCoordinates(own, w, DefaultRootWindow(own), 0, 0, &ox, &oy, &child);
    }
    return w;
  }
  Window host_window() {
    Window root_ret = 0, parent = 0, *children = nullptr, found = 0;
    unsigned n = 0;
    if (!XQueryTree(own, DefaultRootWindow(own), &root_ret, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
      char* name = nullptr;
      if (XFetchName(own, children[i], &name) && name) {
        if (std::string(name).rfind("host ", 0) == 0) found = children[i];
        XFree(name);
      }
    }
    if (children) XFree(children);
    return found;
  }
  std::string caption(Window w) {
    char* name = nullptr;
    std::string t;
    if (XFetchName(own, w, &name) && name) t = name;
    if (name) XFree(name);
    return t;
  }
  bool caption_holds(Window w, const std::string& part, milliseconds limit = seconds(30)) {
    return dravin_test::wait_until([&] { return caption(w).find(part) != std::string::npos; }, limit);
  }
  // The caption's field that starts with `name` ("button="), without it.
  std::string field(Window w, const std::string& name) {
    std::istringstream words(caption(w));
    std::string word;
    while (words >> word)
      if (word.rfind(name, 0) == 0) return word.substr(name.size());
    return std::string();
  }
  void click(int x, int y) {
    dravin_test::run_program({dravin_test::find_program("xdotool"), "mousemove", std::to_string(ox + x),
                              std::to_string(oy + y), "click", "1"});
  }
  // A field "x,y" clicked.
  void click_at(const std::string& spot) {
    const size_t comma = spot.find(',');
    ASSERT_NE(comma, std::string::npos) << spot;
    click(std::stoi(spot.substr(0, comma)), std::stoi(spot.substr(comma + 1)));
  }
  void key(Window w, const char* name) {
    dravin_test::run_program({dravin_test::find_program("xdotool"), "key", "--window", std::to_string(w), name});
  }
  // Another program holds the clipboard with the bytes as the target.
  void offer(dravin_test::child& owner, const std::string& target, const std::string& bytes) {
    owner.stop();
    ASSERT_TRUE(owner.start({"xclip", "-quiet", "-i", "-selection", "clipboard", "-t", target}));
    for (size_t at = 0; at < bytes.size();) {
      const ssize_t n = ::write(owner.in, bytes.data() + at, bytes.size() - at);
      ASSERT_GT(n, 0);
      at += size_t(n);
    }
    owner.close_input();
    std::string clip;
    // xclip takes the selection once its input is read
    ASSERT_TRUE(dravin_test::wait_until(
        [&] {
          clip.clear();
          dravin_test::program_output("xclip -o -selection clipboard -t " + target + " | head -c 64", clip);
          return clip == bytes.substr(0, 64);
        },
        seconds(10)));
  }
  // Pastes into the editor at (x, y), or drops there.
  void bring(Window w, bool drop, dravin_test::child& owner, const std::string& target, const std::string& bytes, int x,
             int y) {
    if (drop) {
      dravin_test::xdnd_peer source(server->display(), w, ox + x, oy + y, {target}, bytes);
      EXPECT_TRUE(dravin_test::wait_until([&] { return source.done(); }, seconds(20)));
      EXPECT_TRUE(source.result.accepted) << target;
      return;
    }
    offer(owner, target, bytes);
    click(x, y);
    key(w, "ctrl+v");
  }
  // The paths the peer was asked for so far.
  std::string asked() {
    peer.pump();
    return peer.output;
  }
  std::string filled(std::string markup) {
    replace_all(markup, "BASE", base);
    replace_all(markup, "DIR", site);
    replace_all(markup, "OUT", outside);
    return markup;
  }

  static inline dravin_test::xvfb_server* server = nullptr;
  static inline Display* own = nullptr;
  dravin_test::child peer;
  int port = -1;
  std::string dir, site, outside, base, errors;
  pid_t pid = -1;
  int ox = 0, oy = 0;
};

TEST_P(DvappPaste, NothingPastedLoadsAndTooMuchIsRefused) {
  const paste_case pc = GetParam();
  open_watch opens(outside);
  ASSERT_TRUE(opens.ok());
  const Window w = start(pc.trusted);
  ASSERT_TRUE(w) << "the host page never showed: " << read_file(errors);
  ASSERT_TRUE(caption_holds(w, "host empty 0 0 0 imgs=0 clean button=- link=- -")) << caption(w);
  ASSERT_TRUE(dravin_test::wait_until([&] { return asked().find("/c/control") != std::string::npos; }, seconds(30)))
      << "the page's own frame made no request the peer saw";
  if (pc.trusted) {
    ASSERT_TRUE(
        dravin_test::wait_until([&] { return opens.opened().find("control.png") != std::string::npos; }, seconds(30)))
        << "the page's own picture beside its folder was not seen opened: " << opens.opened();
  }
  opens.forget();

  // Every carrier three ways, the mark, and a remote picture the peer
  // sees asked for once the paste is in.
  std::string markup;
  for (const auto& wrap : wrappers)
    for (const carrier& c : carriers) markup += wrap[0] + filled(c.markup) + wrap[1];
  markup += "<p>MARK</p>" + filled("<img src=\"BASE/c/remote-picture.png\">");
  dravin_test::child owner;
  bring(w, pc.drop, owner, "text/html", markup, editors[0].x, editors[0].y);
  ASSERT_TRUE(caption_holds(w, "host pasted")) << caption(w);
  ASSERT_TRUE(
      dravin_test::wait_until([&] { return asked().find("/c/remote-picture") != std::string::npos; }, seconds(30)))
      << "the pasted remote picture made no request the peer saw";

  // The link and the form, each way, clicked and keyed in the editor,
  // which is emptied again before the next (so that nothing scrolls).
  for (const auto& wrap : wrappers) {
    bring(w, pc.drop, owner, "text/html", wrap[0] + filled(forms) + wrap[1], forms_editor.x, forms_editor.y);
    ASSERT_TRUE(
        dravin_test::wait_until([&] { return field(w, "button=") != "-" && field(w, "link=") != "-"; }, seconds(30)))
        << caption(w);
    const std::string button = field(w, "button="), link = field(w, "link=");
    click_at(button);
    click_at(link);
    key(w, "Return");
    key(w, "ctrl+a");
    key(w, "Delete");
    ASSERT_TRUE(dravin_test::wait_until([&] { return field(w, "button=") == "-"; }, seconds(30))) << caption(w);
  }

  // Eight keys, each answered, with a FIFO named by the paste (and, in the
  // trusted page, by the page itself).
  click(editors[2].x, editors[2].y);
  const std::string ta_before = caption(w);
  for (int i = 0; i < 8; ++i) key(w, "x");
  EXPECT_TRUE(caption_holds(w, " 8 0 imgs=", seconds(20)))
      << "keys went unanswered: " << caption(w) << " before " << ta_before;

  // What a carrier loads comes in its own time: a while for it to come.
  std::this_thread::sleep_for(seconds(3));
  const std::string seen = asked();
  for (const carrier& c : carriers)
    if (c.asks[0] == '/') EXPECT_EQ(seen.find(c.asks), std::string::npos) << c.name << " was asked for: " << seen;
  for (const char* path : {"/c/form", "/c/link"})
    EXPECT_EQ(seen.find(path), std::string::npos) << path << " was asked for: " << seen;
  EXPECT_EQ(opens.opened(), "") << "files beside the page's folder were opened";
  EXPECT_NE(caption(w).find(" clean "), std::string::npos) << "a local file's text came in: " << caption(w);

  // One unit past the bound: refused whole by each editor, and the page
  // hears it.
  const std::string text(html::behavior::max_paste_units + 1, 'x');
  const std::string heard = ":" + std::to_string(text.size()) + "/" + std::to_string(html::behavior::max_paste_units);
  const std::string before = caption(w).substr(0, caption(w).rfind(' '));
  std::string expected;
  for (const editor_place& e : editors) {
    if (pc.drop && std::string(e.id) != "rt" && std::string(e.id) != "ta") continue;
    bring(w, pc.drop, owner, pc.drop ? "text/plain" : "UTF8_STRING", text, e.x, e.y);
    expected += (expected.empty() ? "" : ",") + std::string(e.id) + heard;
    EXPECT_TRUE(caption_holds(w, " " + expected)) << e.id << ": " << caption(w);
  }
  const std::string after = caption(w);
  EXPECT_EQ(after.substr(0, after.rfind(' ')), before) << "a refused paste changed an editor";

  // A picture goes in as an IMG; one past the bound of a paste's pixels is
  // refused by the size it declares.
  bring(w, pc.drop, owner, "image/png", png_of(3, 2), editors[0].x, editors[0].y);
  EXPECT_TRUE(caption_holds(w, " imgs=1 ")) << caption(w);
  bring(w, pc.drop, owner, "image/png", png_of(11000, 11000), editors[0].x, editors[0].y);
  expected += ",rt:121000000/" + std::to_string(html::behavior::max_paste_pixels);
  EXPECT_TRUE(caption_holds(w, " " + expected)) << caption(w);
  EXPECT_EQ(field(w, "imgs="), "1") << caption(w);
  EXPECT_EQ(read_file(errors).find("Assertion failed"), std::string::npos) << read_file(errors);
  owner.stop();
}

INSTANTIATE_TEST_SUITE_P(Hosts, DvappPaste,
                         ::testing::Values(paste_case{true, false}, paste_case{true, true}, paste_case{false, false},
                                           paste_case{false, true}),
                         [](const ::testing::TestParamInfo<paste_case>& info) {
                           return std::string(info.param.trusted ? "Trusted" : "Untrusted") +
                                  (info.param.drop ? "Drop" : "Paste");
                         });

}  // namespace
