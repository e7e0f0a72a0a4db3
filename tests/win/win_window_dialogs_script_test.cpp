// Window.selectFile and Window.selectFolder on a headless window, with a
// stand-in dialog program first on PATH: a script named "zenity" that
// records its arguments and prints the answer (or fails, as a cancelled
// dialog does), so the options, the dialog kinds and the URLs are checked
// through the window's real dialog call.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/win/win_window.h"
#include "tests/support/files.h"
#include "tests/support/script_window.h"

namespace {

class ScriptFileDialogs : public dravin_test::script_host_test {
 protected:
  void SetUp() override {
    dir = dravin_test::temp_dir("window_dialogs");
    const std::string program = dir + "/zenity";
    std::ofstream(program) << "#!/bin/sh\n"
                              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                  dir +
                                  "/args\"\n"
                                  "[ -f \"" +
                                  dir +
                                  "/answer\" ] || exit 1\n"
                                  "cat \"" +
                                  dir + "/answer\"\n";
    chmod(program.c_str(), 0755);
    const char* old = getenv("PATH");
    saved_path = old ? old : "";
    setenv("PATH", (dir + ":" + saved_path).c_str(), 1);
    open_host("<html><body></body></html>");
  }
  void TearDown() override {
    setenv("PATH", saved_path.c_str(), 1);
    dravin_test::script_host_test::TearDown();
  }
  void answer(const std::string& text) { std::ofstream(dir + "/answer") << text; }
  void cancel() { std::remove((dir + "/answer").c_str()); }
  std::string args() {
    std::ifstream in(dir + "/args");
    std::stringstream ss;
    ss << in.rdbuf();
    std::string s = ss.str();
    // arguments one a line; a line feed inside one (the separator) reads "\n"
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] != '\n')
        out += s[i];
      else if (i + 1 < s.size() && s[i + 1] == '\n')
        out += "\\n";
      else
        out += ' ';
    }
    return out;
  }
  std::string eval(const std::string& code) { return dravin_test::eval_in(host, code); }

  std::string dir, saved_path;
};

TEST_F(ScriptFileDialogs, SelectFileKindsAndAnswers) {
  struct dialog_case {
    const char* answer;  // null: cancelled
    const char* call;
    const char* result;
    const char* args;  // what the dialog program was given
  } cases[] = {
      {nullptr, "String(Window.this.selectFile({}))", "null",
       "--file-selection --title=Select file: --file-filter=All Files (*.*) | *.* "},
      {"/tmp/a b.txt\n", "Window.this.selectFile({})", "file:///tmp/a%20b.txt",
       "--file-selection --title=Select file: --file-filter=All Files (*.*) | *.* "},
      {"/tmp/x\n/tmp/y\n/tmp/z\n", "JSON.stringify(Window.this.selectFile({mode: 'open-multiple', caption: 'Pick'}))",
       R"(["file:///tmp/x","file:///tmp/y","file:///tmp/z"])",
       "--file-selection --multiple --separator=\\n --title=Pick --file-filter=All Files (*.*) | *.* "},
      {"/tmp/one\n", "typeof Window.this.selectFile({multiple: true})", "string", nullptr},
      {"/tmp/new\n",
       "Window.this.selectFile({mode: 'save', path: 'file:///tmp/old%20name.txt', filter: 'Text|*.txt;*.md'})",
       "file:///tmp/new.html", nullptr},
      {"/tmp/x\n", "String(Window.this.selectFile({filter: ''}))", "null", nullptr},
  };
  for (const dialog_case& dc : cases) {
    std::remove((dir + "/args").c_str());
    if (dc.answer)
      answer(dc.answer);
    else
      cancel();
    EXPECT_EQ(eval(dc.call), dc.result) << dc.call;
    if (dc.args) EXPECT_EQ(args(), dc.args) << dc.call;
  }
  // the save dialog starts at the URL's file and lists the filter's patterns
  answer("/tmp/new\n");
  eval("Window.this.selectFile({mode: 'save', path: 'file:///tmp/old%20name.txt', filter: 'Text|*.txt;*.md'})");
  EXPECT_NE(args().find("--save"), std::string::npos) << args();
  EXPECT_NE(args().find("--filename=/tmp/old name.txt"), std::string::npos) << args();
  EXPECT_NE(args().find("--file-filter=Text | *.txt *.md"), std::string::npos) << args();
}

TEST_F(ScriptFileDialogs, SelectFolder) {
  cancel();
  EXPECT_EQ(eval("JSON.stringify(Window.this.selectFolder({}))"), "\"\"");
  answer("/tmp/some dir\n");
  EXPECT_EQ(eval("Window.this.selectFolder({caption: 'Where', path: '/tmp'})"), "file:///tmp/some%20dir");
  EXPECT_NE(args().find("--directory"), std::string::npos) << args();
  EXPECT_NE(args().find("--title=Where"), std::string::npos) << args();
}

}  // namespace
