// What a page's script reads back and what dvapp says about it, in dvapp on
// a private X server: an element's style properties as an author's code
// compares and stores them, and what the storage says of the records a
// close freed (the engine's debug output, on dvapp's standard error only
// with --debug), and what it says of an ordinary session (a rejection a
// handler takes, a field shown after it started hidden). The pages write what they found into the caption, which the
// test reads. GoogleTest comes before the X headers, whose macros would otherwise rename its declarations.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/dvapp_session.h"
#include "tests/support/files.h"
#include "tests/support/programs.h"
#include "tests/support/xvfb_server.h"

namespace {

using dravin_test::wait_until;

class DvappScriptReads : public ::testing::Test {
 protected:
  void SetUp() override {
    if (server.display().empty()) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    dir = dravin_test::temp_dir("dvapp_script_reads");
  }
  void write(const std::string& name, const std::string& text) { std::ofstream(dir + "/" + name) << text; }
  // dvapp on index.htm (the options before it, its standard error to
  // `err_path` when given), shown; null (the test failed) when it does not
  // come.
  std::unique_ptr<dravin_test::dvapp_session> open(std::vector<std::string> options = {},
                                                   const std::string& err_path = std::string()) {
    auto app = std::make_unique<dravin_test::dvapp_session>(server.display(), DVAPP_PATH, dir + "/index.htm", options,
                                                            err_path);
    if (!app->shown()) {
      ADD_FAILURE() << "no window";
      return nullptr;
    }
    return app;
  }
  // The caption once it starts with the prefix; the last one seen when it
  // never does.
  std::string caption_starting(dravin_test::dvapp_session& app, const std::string& prefix) {
    wait_until([&] { return app.caption().rfind(prefix, 0) == 0; }, std::chrono::seconds(30));
    return app.caption();
  }

  dravin_test::xvfb_server server{640, 480};
  std::string dir;
};

// A style property set as "18px" reads back as what compares and stores
// as that text: == with the text, String(), a template and JSON.stringify
// give "18px" (JSON the quoted text), and a colour stores as its text too.
TEST_F(DvappScriptReads, StylePropertiesReadBackAsTheirCssText) {
  write("index.htm",
        "<html><head><title>style</title><script>\n"
        "document.ready = function() {\n"
        "  const s = document.body.style;\n"
        "  s.fontSize = '18px';\n"
        "  s.color = '#ff0000';\n"
        "  const size = document.body.style.fontSize;\n"
        "  Window.this.caption = 'style: eq=' + (size == '18px') + ' text=' + String(size) + ' template=' +\n"
        "      `${size}` + ' json=' + JSON.stringify({fontSize: size, color: s.color});\n"
        "};\n"
        "</script></head><body>text</body></html>\n");
  const auto app = open();
  ASSERT_TRUE(app);
  EXPECT_EQ(caption_starting(*app, "style: "),
            "style: eq=true text=18px template=18px json={\"fontSize\":\"18px\",\"color\":\"#ff0000\"}");
}

// A storage closed with an index that the root does not reach frees two
// records; what it freed is a trace of the engine, on dvapp's standard
// error with --debug only, never in what the user of a plain run reads.
TEST_F(DvappScriptReads, WhatAStorageFreedIsDebugOutputOnly) {
  write("index.htm",
        "<html><head><title>storage</title><script type=module>\n"
        "import {open} from '@storage';\n"
        "const s = open('" +
            dir +
            "/data.db');\n"
            "const kept = s.createIndex('string'), lost = s.createIndex('string');\n"
            "kept.set('a', {v: 1}); lost.set('b', {v: 2});\n"
            "s.root = {kept};\n"
            "s.close();\n"
            "Window.this.caption = 'storage: closed';\n"
            "</script></head><body>storage</body></html>\n");
  const char* const line = "Storage: 2 records not reachable from the root freed";
  const struct run {
    std::vector<std::string> options;
    bool shown;
  } runs[] = {{{}, false}, {{"--debug"}, true}};
  for (const run& r : runs) {
    std::remove((dir + "/data.db").c_str());
    const std::string err_path = dir + "/stderr.txt";
    {
      const auto app = open(r.options, err_path);
      ASSERT_TRUE(app);
      ASSERT_EQ(caption_starting(*app, "storage: "), "storage: closed");
    }
    const std::string err = dravin_test::read_text_file(err_path);
    EXPECT_EQ(err.find(line) != std::string::npos, r.shown)
        << (r.options.empty() ? "plain run" : "--debug") << ", standard error:\n"
        << err;
  }
}

// An ordinary session says nothing the page need not hear, and still says
// what it must: each page below is clicked, typed into (XTest) and read,
// and dvapp's standard error must hold the lines the row expects and none
// of those it must not.
TEST_F(DvappScriptReads, DiagnosticsSayWhatIsWrongAndNothingElse) {
  struct row {
    const char* what;
    std::string body;  // the page's body, its script included
    const char* keys;  // typed after a click at (20, 20); null: none
    const char* caption;
    std::vector<std::string> said, unsaid;
  };
  const row rows[] = {
      {"a play that fails at once, its rejection taken by the handler passed to then; another not taken",
       "<script>\n"
       "let sound = null;\n"
       "Audio.load('noise.bin').then((a) => { sound = a; });\n"
       "document.on('click', () => {\n"
       "  sound.play().then(() => {}, (code) => { Window.this.caption = 'done: taken ' + code; });\n"
       "  Promise.reject('nobody takes this');\n"
       "});\n"
       "</script>",
       nullptr,
       "done: taken -1",
       {"Unhandled promise rejection: nobody takes this"},
       {"Unhandled promise rejection: -1"}},
      {"a field that starts hidden, shown and typed into",
       "<input id=f style='display:none'>\n"
       "<script>\n"
       "document.on('click', () => { const f = document.$('#f'); f.style.display = 'inline-block'; f.focus(); });\n"
       "document.on('keyup', () => { Window.this.caption = 'done: ' + document.$('#f').value; });\n"
       "</script>",
       "5",
       "done: 5",
       {},
       {"Wrong DOM model", "was rejected"}},
  };
  std::ofstream(dir + "/noise.bin") << "these bytes are no sound at all";
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    write("index.htm", "<html window-width=560 window-height=480><head><title>diagnostics</title></head><body>" +
                           r.body + "</body></html>\n");
    const std::string err_path = dir + "/stderr.txt";
    {
      const auto app = open({}, err_path);
      ASSERT_TRUE(app);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      const dravin_test::program_run click = app->click(20, 20);
      ASSERT_EQ(click.status, 0) << click.err;
      if (r.keys) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        dravin_test::press_keys({r.keys});
      }
      EXPECT_EQ(caption_starting(*app, "done: "), r.caption);
    }
    const std::string err = dravin_test::read_text_file(err_path);
    for (const std::string& line : r.said) EXPECT_NE(err.find(line), std::string::npos) << line << " in:\n" << err;
    for (const std::string& line : r.unsaid) EXPECT_EQ(err.find(line), std::string::npos) << line << " in:\n" << err;
  }
}

}  // namespace
