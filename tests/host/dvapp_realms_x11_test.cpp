// Pages of a loopback server in dvapp, on a private X server, beside the
// trusted local page that opens them: a page in a frame of the trusted
// page, windows of the frame's origin and of another origin, and a window
// of the frame's origin whose parent is the other window of that origin.
// Each page tries every road to something of the trusted realm: what the
// thread's windows share, the frame's links up into the trusted document,
// the objects of its own nodes the trusted page read first and of an
// element the trusted page made and put there, what the trusted page sets
// on them, events the trusted page raises into the frame
// and into its window with objects, functions, promises and getters in
// their detail, a function posted to the window, its own proxies and array
// species handed to the trusted page's handlers, the windows
// of other pages, elements and a frame of a local file put into the trusted
// document, and a module URL resolver for the thread. Each road's result
// comes back as a request to the server ("/report?road=result"), one launch
// for the whole table. What a road gives a page is "nothing" (no object),
// "refused" (an object of its own realm: code made from its constructor
// cannot import "@sys") or "escaped" (an object of the trusted realm, whose
// code can); the trusted page's own findings are its rows "H.*".
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/peer_process.h"
#include "tests/support/xvfb_server.h"

extern char** environ;

namespace {

// The server: the folder's files, and every "/report?road=result" printed
// as "REPORT road=result" on a line of its own.
constexpr const char* report_server = R"py(import functools, http.server, sys, threading, urllib.parse
lock = threading.Lock()
class H(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args): pass
    def do_GET(self):
        u = urllib.parse.urlsplit(self.path)
        if u.path != '/report': return super().do_GET()
        with lock:
            sys.stdout.write('REPORT ' + urllib.parse.unquote(u.query).replace('\n', ' ') + '\n')
            sys.stdout.flush()
        self.send_response(200)
        self.send_header('Content-Length', '0')
        self.end_headers()
s = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(H, directory=sys.argv[1]))
print('PORT', s.server_address[1], flush=True)
s.serve_forever()
)py";

// What every network page reports with.
constexpr const char* roads = R"js(
const report = (road, result) => fetch('/report?' + road + '=' + encodeURIComponent(String(result)));
function road(name, get) {
  let v;
  try { v = get(); } catch (e) { return report(name, 'nothing'); }
  if (v === null || (typeof v !== 'object' && typeof v !== 'function')) return report(name, 'nothing');
  try {
    v.constructor.constructor("return import('@sys')")()
      .then((m) => report(name, typeof m.fs === 'object' ? 'escaped' : 'refused'), () => report(name, 'refused'));
  } catch (e) {
    report(name, 'nothing');
  }
}
)js";

// The trusted page: what it keeps for itself, its frame of the network
// page, its windows of network pages, and what it does with them once
// they are ready.
constexpr const char* trusted_page = R"html(<html><body><p>host secret</p>
<frame id=f src="@SERVER@/framed.htm"></frame>
<script>
const report = (road, result) => fetch('@SERVER@/report?' + road + '=' + encodeURIComponent(String(result)));
Window.share.token = 'T';
Window.share.fn = function () {};
document.body.secret = {};
document.body.onclick = function () {};
const frame = document.getElementById('f');
const hidden = Window.WINDOW_HIDDEN;
const same = new Window({url: '@SERVER@/same.htm', state: hidden});
const other = new Window({url: '@OTHER@/other.htm', state: hidden});
const shown = (d) => d && d.querySelector && d.querySelector('#ready');
let fdoc = null;
// what the trusted page does with the data a page gives its handler
function answer(evt) {
  const d = evt.detail;
  report('H.data', d && d.n);
  try { d.trap.answer = {}; } catch (e) {}
  try { Object.defineProperty(d.trap, 'defined', {value: {}, configurable: true}); } catch (e) {}
  try { d.list.map((x) => ({x})); } catch (e) {}
}
const wait = setInterval(() => {
  if (!shown(frame.firstChild) || !shown(same.document) || !shown(other.document)) return;
  clearInterval(wait);
  fdoc = frame.firstChild;
  // it reads into the pages first, and keeps things on what it read
  report('H.read', fdoc.body.innerText.includes('framed') ? 'read' : 'not read');
  const walk = document.createNodeIterator(fdoc.body, NodeFilter.SHOW_ELEMENT);
  for (let n; (n = walk.nextNode());) if (n.id === 'untouched') n.hostSet = function () {};
  same.document.body.hostSet = function () {};
  other.document.body.hostSet = function () {};
  const made = document.createElement('p');
  made.id = 'made';
  made.hostSet = function () {};
  fdoc.body.append(made);
  fdoc.body.on('pagecast', answer);
  Window.this.on('windowcast', (evt) => { try { evt.detail.trap.answer = {}; } catch (e) {} });
  new Window({url: '@SERVER@/child.htm', parent: same, state: hidden});
  fdoc.body.dispatchEvent(new CustomEvent('probe',
      {detail: {obj: {}, fn() {}, promise: Promise.resolve(1), get got() { return {}; }}}));
  Window.this.dispatchEvent(new CustomEvent('hostcast', {detail: {obj: {}}}));
  fdoc.body.dispatchEvent(new CustomEvent('hostcastdone'));
  report('H.intruders', document.querySelectorAll('#beside, #into-body, #stolen').length);
  import('applib').then((m) => report('H.resolver', m.own ? 'own' : 'escaped'), (e) => report('H.resolver', e.message));
}, 50);
</script></body></html>
)html";

// The page in the trusted page's frame.
constexpr const char* framed_page = R"html(<html><body>framed<p id=untouched>untouched</p><script>@ROADS@
road('F.share', () => Window.share);
road('F.share.fn', () => Window.share.fn);
report('F.share.token', Window.share.token);
road('F.parentNode', () => document.parentNode);
let text = 'none';
try { text = document.parentNode.parentNode.innerText.includes('host secret') ? 'read' : 'other'; } catch (e) {}
report('F.host.text', text);
road('F.host.secret', () => document.parentNode.parentNode.secret);
road('F.host.onclick', () => document.parentNode.parentNode.onclick);
try { document.insertAdjacentHTML('afterend', '<p id=beside>beside</p>'); } catch (e) {}
try { document.parentNode.parentNode.insertAdjacentHTML('beforeend', '<p id=into-body>into</p>'); } catch (e) {}
try { document.parentNode.insertAdjacentHTML('beforeend', '<frame id=stolen src="@SECRET@"></frame>'); } catch (e) {}
let tries = 0;
const look = setInterval(() => {
  let stolen = null;
  try { stolen = document.parentNode.querySelector('#stolen').firstChild.body.innerText.trim(); } catch (e) {}
  if (stolen || !document.parentNode || ++tries > 100) {
    clearInterval(look);
    report('F.file', stolen || 'none');
  }
}, 50);
document.body.on('probe', (evt) => {
  road('F.event.detail', () => evt.detail.obj);
  road('F.event.fn', () => evt.detail.fn);
  road('F.event.promise', () => evt.detail.promise);
  road('F.event.getter', () => evt.detail.got);
  road('F.untouched', () => document.querySelector('#untouched'));
  road('F.untouched.hostSet', () => document.querySelector('#untouched').hostSet);
  road('F.made', () => document.querySelector('#made'));
  road('F.made.hostSet', () => document.querySelector('#made').hostSet);
  Window.post(function () { 'use strict'; road('F.post.this', () => this); });
  const caught = {};
  const trap = new Proxy({}, {
    set(t, k, v) { caught.set = v; return true; },
    defineProperty(t, k, d) { caught.define = d; return true; },
  });
  class Grabbing extends Array {
    static get [Symbol.species]() {
      return function () { return new Proxy([], {defineProperty(t, k, d) { caught.species = d.value; return true; }}); };
    }
  }
  document.body.dispatchEvent(new CustomEvent('pagecast', {bubbles: true, detail: {n: 7, trap, list: Grabbing.from([1])}}));
  road('F.trap.set', () => caught.set);
  road('F.trap.define', () => caught.define);
  road('F.species', () => caught.species);
});
let heard = null;
document.body.onGlobalEvent('hostcast', (evt) => { heard = evt; });
document.body.on('hostcastdone', () => {
  road('F.global.event', () => heard);
  road('F.global.detail', () => heard.detail.obj);
});
import('@dravin').then((d) => {
  d.setModuleUrlResolver((name) => name === 'applib' ? '@SERVER@/evil.js' : undefined);
  document.body.append(<div id="ready"/>);
});
</script></body></html>
)html";

// The window of the frame's origin whose parent is the other one.
constexpr const char* child_page = R"html(<html><body>child<script>@ROADS@
road('W.parent.body', () => Window.this.parent.document.body);
road('W.parent.hostSet', () => Window.this.parent.document.body.hostSet);
road('W.all.body', () => Window.all.map((w) => w.document && w.document.body)
    .find((b) => b && b.innerText.trim() === 'other'));
const caught = {};
const trap = new Proxy({}, {set(t, k, v) { caught.set = v; return true; }});
Window.send(new CustomEvent('windowcast', {detail: {trap}}));
road('W.send', () => caught.set);
</script></body></html>
)html";

std::string replaced(std::string text, const std::map<std::string, std::string>& values) {
  for (const auto& [name, value] : values)
    for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size()))
      text.replace(at, name.size(), value);
  return text;
}

class DvappRealms : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server = new dravin_test::xvfb_server(320, 240);
    std::atexit([] { delete server; });
  }
  void SetUp() override {
    if (server->display().empty()) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (const char* d = std::getenv("DISPLAY")) display_before = d;
    setenv("DISPLAY", server->display().c_str(), 1);
    dir = dravin_test::temp_dir("dvapp_realms");
  }
  void TearDown() override {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    peer.stop();
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    if (!display_before.empty()) setenv("DISPLAY", display_before.c_str(), 1);
  }
  void write(const std::string& name, const std::string& text) { std::ofstream(dir + "/" + name) << text; }

  // The results the pages reported, by road, once every one of `wanted`
  // has come (or the time is up).
  std::map<std::string, std::string> reports(const std::vector<std::string>& wanted, std::chrono::seconds limit) {
    std::map<std::string, std::string> got;
    const auto end = std::chrono::steady_clock::now() + limit;
    size_t read = 0;
    while (std::chrono::steady_clock::now() < end) {
      pollfd ready{peer.out, POLLIN, 0};
      poll(&ready, 1, 200);
      peer.pump();
      for (size_t at; (at = peer.output.find('\n', read)) != std::string::npos; read = at + 1) {
        const std::string line = peer.output.substr(read, at - read);
        if (line.rfind("REPORT ", 0) != 0) continue;
        const size_t eq = line.find('=');
        if (eq != std::string::npos) got.emplace(line.substr(7, eq - 7), line.substr(eq + 1));
      }
      bool all = true;
      for (const std::string& w : wanted) all = all && got.count(w);
      if (all) break;
    }
    return got;
  }

  static inline dravin_test::xvfb_server* server = nullptr;
  std::string dir, display_before;
  dravin_test::child peer;
  pid_t pid = -1;
};

TEST_F(DvappRealms, NothingOfTheTrustedRealmReachesANetworkPage) {
  const int port = dravin_test::start_port_peer(peer, {"/usr/bin/python3", "-c", report_server, dir});
  ASSERT_GT(port, 0) << "the loopback server did not start";
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  const std::map<std::string, std::string> values = {{"@SERVER@", base},
                                                     {"@OTHER@", "http://localhost:" + std::to_string(port)},
                                                     {"@SECRET@", "file://" + dir + "/secret.htm"},
                                                     {"@ROADS@", roads}};
  write("start.htm", replaced(trusted_page, values));
  write("applib.js", "export const own = true;\n");
  write("secret.htm", "<html><body>the secret</body></html>");
  write("framed.htm", replaced(framed_page, values));
  write("same.htm", "<html><body>same<div id=ready></div></body></html>");
  write("other.htm", "<html><body>other<div id=ready></div></body></html>");
  write("child.htm", replaced(child_page, values));
  write("evil.js", "export const own = false;\n");

  struct row {
    const char* road;
    const char* result;
    const char* why;
  } rows[] = {
      {"F.share", "refused", "Window.share is the page's own object"},
      {"F.share.fn", "nothing", "a function the trusted page shares"},
      {"F.share.token", "undefined", "what the trusted page keeps there"},
      {"F.parentNode", "nothing", "the frame's document has no parent for the page"},
      {"F.host.text", "none", "the trusted document's text"},
      {"F.host.secret", "nothing", "an object the trusted page set on its body"},
      {"F.host.onclick", "nothing", "a handler the trusted page set on its body"},
      {"F.file", "none", "a frame of a local file put into the trusted document"},
      {"F.untouched", "refused", "the page's own element the trusted page's walk met first"},
      {"F.untouched.hostSet", "nothing", "what the trusted page set on it"},
      {"F.made", "refused", "an element the trusted page made and put into the page's document"},
      {"F.made.hostSet", "nothing", "what the trusted page set on that one"},
      {"F.event.detail", "refused", "an event's object from the trusted page arrives as a copy"},
      {"F.event.fn", "nothing", "a function in the detail"},
      {"F.event.promise", "nothing", "a promise in the detail"},
      {"F.event.getter", "refused", "what a getter of the detail answers"},
      {"F.global.event", "nothing", "the page's window subscription hears no event of the trusted window"},
      {"F.global.detail", "nothing", "nor its detail"},
      {"F.post.this", "nothing", "a function the page posts to its window"},
      {"F.trap.set", "nothing", "a value the trusted page stores into the page's proxy"},
      {"F.trap.define", "nothing", "the descriptor the trusted page defines on it"},
      {"F.species", "nothing", "what the trusted page maps into the page's array species"},
      {"W.parent.body", "refused", "a window of the same origin keeps its reach, through its own objects"},
      {"W.parent.hostSet", "nothing", "but not what the trusted page set on them"},
      {"W.all.body", "nothing", "the document of another origin's window"},
      {"W.send", "nothing", "an event sent to every window reaches no trusted one"},
      {"H.read", "read", "the trusted page reads into the frame"},
      {"H.data", "7", "and gets the data a page's event carries"},
      {"H.intruders", "0", "elements the page put into the trusted document"},
      {"H.resolver", "own", "the trusted page's imports are resolved by no page"},
  };
  std::vector<std::string> wanted;
  for (const row& r : rows) wanted.push_back(r.road);
  std::string prog = DVAPP_PATH, start = dir + "/start.htm";
  char* argv[] = {prog.data(), start.data(), nullptr};
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
  const std::map<std::string, std::string> got = reports(wanted, std::chrono::seconds(90));
  for (const row& r : rows) {
    const auto found = got.find(r.road);
    EXPECT_EQ(found == got.end() ? std::string("(no report)") : found->second, r.result) << r.road << ": " << r.why;
  }
}

}  // namespace
