// What a document the engine does not trust can reach through the windows
// it opens and the requests it makes: a window has no more trust than the
// document that opened it, whatever it shows; what it loads is loaded for
// that document; and a data: document reads no local file. A trusted
// document keeps every one of these features. Runs in the no-display
// process of the window tests.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_pump.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xjs_runtime.h"
#include "tests/support/script_window.h"

namespace {

using dravin_test::eval_in;

// A script that records in Window.share.r what importing "@sys" gave: the
// type of its file system, or the refusal's message.
constexpr const char* probe_sys =
    "import('@sys').then((m) => { Window.share.r = typeof m.fs }, (e) => { Window.share.r = e.message })";

constexpr const char* refused = "\"@sys\" is not available to documents loaded from the network";

class WindowTrust : public dravin_test::script_host_test {
 protected:
  void SetUp() override {
    features = tool::runtime_features;
    tool::runtime_features = tool::RUNTIME_FILE_IO | tool::RUNTIME_SOCKET_IO | tool::RUNTIME_SYSINFO;
    open_host("<html><body>host</body></html>");
    const char* tmp = std::getenv("TMPDIR");
    std::string t = std::string(tmp && *tmp ? tmp : "/tmp") + "/dravin-trust-XXXXXX";
    ASSERT_TRUE(mkdtemp(t.data()));
    dir = t;
    secret = dir + "/secret.txt";
    FILE* f = std::fopen(secret.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("secret", f);
    std::fclose(f);
  }
  void TearDown() override {
    close_others();
    script_host_test::TearDown();
    tool::runtime_features = features;
    html::builtin_resource_hook = nullptr;
    std::remove(secret.c_str());
    ::rmdir(dir.c_str());
  }
  // The host shows a page of the URL, as a document loaded from it would.
  void show(const char* url) { dravin_test::load_markup(host, url, "<html><body>host</body></html>"); }
  // Runs the script in the host, lets the windows' jobs run, and answers
  // what the script left in Window.share.r: the host's, else, when the host
  // left it alone, what a window of another origin left in its own (each
  // origin has a Window.share of its own).
  std::string outcome_of(const std::string& script) {
    EXPECT_EQ(eval_in(host, "Window.share.r = 'nothing'; " + script + "; 0"), "0") << script;
    JSRuntime* rt = dvjs::xruntime::current().rt;
    while (dvjs::run_pending_jobs(rt) > 0) {
    }
    const std::string own = eval_in(host, "String(Window.share.r)");
    if (own != "nothing") return own;
    for (const tool::handle<html::view>& v : html::view::live_views()) {
      if (v.ptr() == host.ptr()) continue;
      const std::string theirs = eval_in(v, "Window.share.r === undefined ? '' : String(Window.share.r)");
      if (!theirs.empty() && theirs != "<none>") return theirs;
    }
    return own;
  }
  std::string file_url() const { return "file://" + secret; }
  // Closes every window but the host; a window left without a document
  // (its load refused) cannot be asked to close, so it is destroyed.
  void close_others() {
    eval_in(host, "for (const w of Window.all) if (w !== Window.this) w.close()");
    dravin_test::drain_messages(std::chrono::milliseconds(5));
    for (auto& v : html::view::live_views())
      if (v.ptr() != host.ptr()) v->destroy_window();
    dravin_test::drain_messages(std::chrono::milliseconds(5));
  }

  // A script the host runs from a page of the opener's URL, and what it
  // must leave in Window.share.r.
  struct opening {
    const char* opener;
    std::string script;
    const char* expected;
    const char* why;
  };
  template <size_t N> void check_openings(const opening (&rows)[N]) {
    for (const opening& r : rows) {
      show(r.opener);
      EXPECT_EQ(outcome_of(r.script), r.expected) << r.opener << ": " << r.why;
      close_others();
    }
  }

  uint32_t features = 0;
  std::string dir, secret;
};

// A window made from text, or from a virtual node, has the trust of the
// document that made it: the text of an untrusted document does not become
// trusted under an empty URL, and neither does a window its window makes.
TEST_F(WindowTrust, AWindowHasNoMoreTrustThanItsOpener) {
  const std::string child = std::string("<html><body><script>") + probe_sys + "</script></body></html>";
  const std::string open_text = "new Window({html: " + std::string("`") + child + "`})";
  // The inner page is text of the outer page's script: its "</script>" is
  // written "<\/script>" there.
  const std::string inner = std::string("<html><body><script>") + probe_sys + "<\\\\/script></body></html>";
  const std::string grandchild =
      "new Window({html: `<html><body><script>new Window({html: \\`" + inner + "\\`})</script></body></html>`})";
  const std::string from_node =
      std::string("new Window({html: <html><body><script>{\"") + probe_sys + "\"}</script></body></html>})";
  const std::string node_from_text =
      "new Window({html: `<html><body><script>new Window({html: JSX('html', null, "
      "[JSX('body', null, [JSX('script', null, [\"" +
      std::string(probe_sys) + "\"])])])})</script></body></html>`})";
  const opening rows[] = {
      {"file:///app/host.htm", open_text, "object", "a trusted document's window keeps its features"},
      {"file:///app/host.htm", from_node, "object", "and so does its window made from a node"},
      {"file:///app/host.htm", grandchild, "object", "and the window that window makes"},
      {"http://127.0.0.1:9/page.htm", open_text, refused, "a remote document's text under an empty URL"},
      {"http://127.0.0.1:9/page.htm", grandchild, refused, "the window a remote document's window makes"},
      {"http://127.0.0.1:9/page.htm", from_node, refused, "a node of a remote document"},
      {"http://127.0.0.1:9/page.htm", node_from_text, refused,
       "a node of the window a remote document made, under that window's empty URL"},
      {"data:text/html,<p>host</p>", open_text, refused, "a data: document's window"},
  };
  check_openings(rows);
}

// What a window loads by URL is loaded for the document that opened it: a
// remote document cannot have a local file shown in a window (or loaded
// into one) and read it back through the window's document.
TEST_F(WindowTrust, AWindowLoadsForItsOpener) {
  html::builtin_resource_hook = [](const tool::string& name) {
    tool::array<unsigned char> out;
    const std::string page = std::string("<html><body><script>") + probe_sys + "</script></body></html>";
    if (name == "probe.htm") out.push(reinterpret_cast<const unsigned char*>(page.data()), uint32_t(page.size()));
    return out;
  };
  const std::string url = file_url();
  const std::string read_opened =
      "const w = new Window({url: '" + url + "'}); Window.share.r = w.document ? w.document.innerText : 'none'";
  const std::string read_loaded = "const w = new Window({html: 'x'}); w.load('" + url +
                                  "'); Window.share.r = w.document ? w.document.innerText : 'none'";
  const opening rows[] = {
      {"file:///app/host.htm", read_opened, "secret", "a trusted document opens a local file"},
      {"file:///app/host.htm", read_loaded, "secret", "and loads one into its window"},
      {"http://127.0.0.1:9/page.htm", read_opened, "none", "a remote document's window gets no local file"},
      {"http://127.0.0.1:9/page.htm", read_loaded, "none", "nor does a window it loads"},
      {"data:text/html,<p>host</p>", read_opened, "none", "nor a data: document's"},
      {"file:///app/host.htm", "new Window({url: 'dravin:probe.htm'})", "object",
       "a built-in page a trusted document opens has its features"},
      {"http://127.0.0.1:9/page.htm", "new Window({url: 'dravin:probe.htm'})", refused,
       "a built-in page a remote document opens has the opener's trust"},
  };
  check_openings(rows);
}

// fetch asks the pump's rule, the same for every document the engine does
// not trust, data: and about: included.
TEST_F(WindowTrust, FetchReadsLocalFilesOnlyForTrustedDocuments) {
  const std::string read =
      "const r = fetch('" + file_url() + "', {sync: true}); Window.share.r = [r.status, r.text()].join()";
  struct row {
    const char* document;
    const char* expected;
    const char* why;
  } rows[] = {
      {"file:///app/host.htm", "200,secret", "a local document"},
      {"this://app/main.htm", "200,secret", "the application's archive"},
      {"http://127.0.0.1:9/page.htm", "13,", "a network document: EACCES"},
      {"data:text/html,<p>host</p>", "13,", "a data: document, which has no host and no port"},
      {"about:blank", "200,secret", "no content of its own: the trust of the host, who loaded it"},
  };
  for (const row& r : rows) {
    show(r.document);
    EXPECT_EQ(outcome_of(read), r.expected) << r.document << ": " << r.why;
  }
}

// A refused "@sys" (or any import that fails) leaves the other built-in
// modules importable: a document the engine does not trust hears each
// refusal in its own words, from the module or the function refused.
TEST_F(WindowTrust, AFailedImportLeavesTheBuiltInModules) {
  const std::string store = dir + "/notes.db";
  const std::string steps =
      "(async () => { const said = [];"
      " const step = async (f) => { try { said.push(await f()) } catch (e) { said.push(e.message) } };"
      " await step(async () => typeof (await import('FIRST')).fs);"
      " await step(async () => (await import('@storage')).open('" +
      store +
      "') ? 'opened' : 'not opened');"
      " await step(async () => typeof (await import('@dravin')).loadLibrary);"
      " await step(async () => (await import('@dravin')).loadLibrary('nothing-here'));"
      " Window.share.r = said.join(' | ') })()";
  auto with_first = [&](const char* first) {
    std::string s = steps;
    s.replace(s.find("FIRST"), 5, first);
    return s;
  };
  const std::string sys_refused = std::string(refused);
  struct row {
    const char* document;
    const char* first;
    std::string expected;
    const char* why;
  } rows[] = {
      {"http://127.0.0.1:9/page.htm", "@sys",
       sys_refused + " | storage files are not available to an untrusted document | function | "
                     "loadLibrary: native libraries load only for trusted documents",
       "after the refusal of \"@sys\", each refusal of its own"},
      {"file:///app/host.htm", "data:text/javascript,throw new Error(\\'boom\\')", "boom | opened | function | ",
       "a trusted document's failed import loses nothing either"},
  };
  for (const row& r : rows) {
    show(r.document);
    std::string got = outcome_of(with_first(r.first));
    // what loading a library that is not there gives is the platform's: only the start counts
    if (r.expected.back() == ' ') got = got.substr(0, r.expected.size());
    EXPECT_EQ(got, r.expected) << r.why;
  }
  std::remove(store.c_str());
}

// A JavaScript string literal of the text.
std::string js_text(const std::string& text) {
  std::string out = "'";
  for (char ch : text) {
    if (ch == '\\' || ch == '\'') out += '\\';
    if (ch == '\n')
      out += "\\n";
    else
      out += ch;
  }
  return out + "'";
}

// Opens a window on a data: document running the script; `more` adds keys
// to the creation parameters.
std::string open_data_window(const std::string& script, const std::string& more = "") {
  const std::string page = "<html><body>data<script>" + script + "</script></body></html>";
  return "new Window({url: 'data:text/html,' + encodeURIComponent(" + js_text(page) + ")" + more + "})";
}

// A script that records in Window.share.r whether code it makes from a
// function's constructor gets "@sys": that code runs in the function's realm.
std::string sys_through(const std::string& object) {
  return object +
         ".constructor.constructor(\"return import('@sys')\")()"
         ".then((m) => { Window.share.r = typeof m.fs }, (e) => { Window.share.r = e.message })";
}

// A data: document that a trusted document opens reaches no window but
// its own, and nothing of the opener's realm: neither its Window object
// (which the opener made) nor the parameters it was given hand over a
// constructor of the opener's. The opener still reaches the window.
TEST_F(WindowTrust, AnUntrustedWindowReachesNoWindowOfMoreTrust) {
  const std::string params = ", parameters: {n: 7, f() {}}";
  struct row {
    std::string script;
    const char* expected;
    const char* why;
  } rows[] = {
      {open_data_window("Window.share.r = Window.all.length + ' ' + Window.all.every((w) => w === Window.this)"),
       "1 true", "Window.all lists only the window itself, not the opener's"},
      {open_data_window("Window.share.r = String(Window.this.parent)"), "null", "the opener is no parent of its"},
      {open_data_window(sys_through("Window.this")), refused, "its Window object is of its own realm"},
      {open_data_window(
           "const p = Window.this.parameters; Window.share.r = [p.n, typeof p.f, p.constructor === Object]", params),
       "7,undefined,true", "the parameters arrive as a copy of their data, made in its realm"},
      {open_data_window(sys_through("Window.this.parameters"), params), refused,
       "and hand over nothing of the opener's"},
      {"const w = " + open_data_window("", params) +
           "; Window.share.r = [Window.all.length, w.document.$('body').innerText.slice(0, 4), w.parameters.n]",
       "2,data,7", "the opener still reaches the window, its document and its parameters"},
  };
  show("file:///app/host.htm");
  for (const row& r : rows) {
    EXPECT_EQ(outcome_of(r.script), r.expected) << r.why;
    close_others();
  }
}

// What the trusted opener gives a data: window, a page of another party, as
// its parameters reaches it as a copy of the data made in its own realm:
// shared and cyclic objects stay shared, dates, errors and bytes keep their
// kinds, functions and promises are left out, and nodes and windows it does
// not reach are null; a value nested, or sized, past the bounds arrives as
// nothing.
TEST_F(WindowTrust, ParametersCrossAsACopyOfTheirData) {
  struct row {
    const char* parameters;
    const char* read;
    const char* expected;
    const char* why;
  } rows[] = {
      {"(() => { const o = {n: 1}; o.self = o; return {o}; })()", "p.o.self === p.o && p.o.n", "1",
       "a cycle is one object"},
      {"(() => { const s = {}; return {x: s, y: s}; })()", "p.x === p.y", "true", "an object met twice is one copy"},
      {"{d: new Date(86400000)}", "p.d instanceof Date && p.d.getTime()", "86400000", "a date stays a date"},
      {"{u: new Uint16Array([1, 2, 3])}", "p.u instanceof Uint16Array && p.u.join()", "1,2,3",
       "a typed array keeps its kind and items"},
      {"{b: new Uint8Array([7, 8]).buffer}", "p.b instanceof ArrayBuffer && new Uint8Array(p.b).join()", "7,8",
       "a buffer its bytes"},
      {"{e: new TypeError('bad')}", "p.e instanceof Error && p.e.message", "bad", "an error its message"},
      {"{f() {}, q: Promise.resolve(1), n: 1}", "Object.keys(p).join()", "n", "functions and promises do not arrive"},
      {"{el: document.body, w: Window.this}", "[p.el, p.w].join()", ",",
       "the opener's element and window are none of the window's"},
      {"(() => { let a = []; for (let i = 0; i < 300; ++i) a = [a]; return {a}; })()", "String(p)", "null",
       "a value nested past the bound arrives as nothing"},
      {"{a: new Array(2 ** 23)}", "String(p)", "null", "and so does one of more values than a copy takes"},
  };
  show("file:///app/host.htm");
  for (const row& r : rows) {
    const std::string read = std::string("const p = Window.this.parameters; Window.share.r = String(") + r.read + ")";
    EXPECT_EQ(outcome_of(open_data_window(read, std::string(", parameters: ") + r.parameters)), r.expected)
        << r.parameters << ": " << r.why;
    close_others();
  }
}

// For an untrusted document a window of more trust does not exist: not in
// Window.all, and a Window object it holds of a window that comes to show a
// trusted document answers as a window that is gone.
TEST_F(WindowTrust, AWindowOfMoreTrustIsNoneOfAnUntrustedDocument) {
  show("http://127.0.0.1:9/page.htm");
  HWND h = mswin::create_window(0, WS_OVERLAPPEDWINDOW, 30, 40, 200, 100, nullptr, u"other");
  ASSERT_NE(h, nullptr);
  const tool::handle<mswin::window> other = mswin::window_from_hwnd(h);
  dravin_test::load_markup(other, "file:///app/other.htm", "<html><body>other</body></html>");
  EXPECT_EQ(outcome_of("Window.share.r = Window.all.length + ' ' + Window.all.includes(Window.this)"), "1 true")
      << "the application's trusted window is not listed";
  EXPECT_EQ(outcome_of("globalThis.made = new Window({html: '<p>made</p>'});"
                       "Window.share.r = Window.all.length"),
            "2")
      << "a window it made is";
  tool::handle<html::view> made;
  for (auto& v : html::view::live_views())
    if (v.ptr() != host.ptr() && v.ptr() != other.ptr()) made = v;
  ASSERT_TRUE(made);
  dravin_test::load_markup(made, "file:///app/shown.htm", "<html><body>shown</body></html>");
  EXPECT_EQ(outcome_of("Window.share.r = [made.isAlive, Window.all.length, made.close()]"), "false,1,false")
      << "once the window shows a trusted document";
  EXPECT_EQ(outcome_of("try { made.document } catch (e) { Window.share.r = e.message }"), "Window was deleted");
  EXPECT_EQ(eval_in(made, "Window.this.document.$('body').innerText"), "shown")
      << "the trusted document reaches its own window, whoever made it";
  made = nullptr;
  other->destroy_window();
}

// A window whose load was refused has no document to ask, and closes all
// the same when a script closes it.
TEST_F(WindowTrust, AWindowWithoutADocumentCloses) {
  show("http://127.0.0.1:9/page.htm");
  EXPECT_EQ(outcome_of("globalThis.refused = new Window({url: '" + file_url() +
                       "'}); Window.share.r = [String(refused.document), Window.all.length]"),
            "null,2");
  EXPECT_EQ(outcome_of("Window.share.r = refused.close()"), "true");
  dravin_test::drain_messages(std::chrono::milliseconds(20));
  EXPECT_EQ(outcome_of("Window.share.r = [refused.isAlive, Window.all.length]"), "false,1");
  EXPECT_EQ(html::view::live_views().size(), 1);
}

// The debugger module is the trusted documents' own; a window's requests
// reach the resource arrival handler its document set.
TEST_F(WindowTrust, TheDebugModuleIsForTrustedDocumentsAndHearsTheirRequests) {
  show("https://example.com/app.htm");
  EXPECT_EQ(outcome_of("import('@debug').then((d) => { Window.share.r = typeof d.sublimatedValue }, "
                       "(e) => { Window.share.r = e.message })"),
            "\"@debug\" is not available to documents loaded from the network");
  show("file:///app/index.htm");
  EXPECT_EQ(
      outcome_of(
          "Window.share.n = 0; import('@debug').then((d) => { Window.share.r = d.setResourceArrivalHandler((r) => {"
          " Window.share.r = (r instanceof Response) + ' ' + (++Window.share.n); }) })"),
      "true");
  tool::handle<html::request> rq(new html::request(tool::string("file:///app/style.css"), html::REQUEST_STYLE));
  rq->doc = host->doc();
  host->report_request(rq);
  EXPECT_EQ(eval_in(host, "String(Window.share.r)"), "true 1");
  // a handler that throws is reported; the request goes on
  EXPECT_EQ(outcome_of("import('@debug').then((d) => { d.setResourceArrivalHandler(() => { throw new Error('arrival"
                       " failed') }); Window.share.r = 'set' })"),
            "set");
  host->report_request(rq);
  EXPECT_EQ(eval_in(host, "String(Window.share.r)"), "set");
}

// A window of a state no window has, with parameters, is made (hidden) for
// every opener, and its parameters reach its maker's script.
TEST_F(WindowTrust, AnUnknownStateMakesAHiddenWindow) {
  for (const char* opener : {"file:///app/host.htm", "http://127.0.0.1:9/page.htm", "data:text/html,<p>host</p>"}) {
    show(opener);
    EXPECT_EQ(
        outcome_of("try { const w = new Window({url: 'about:blank', parameters: {a: 1}, state: 8});"
                   "Window.share.r = [w.state, w.parameters.a].join() } catch (e) { Window.share.r = e.message }"),
        "4,1")
        << opener;
    close_others();
  }
}

}  // namespace
