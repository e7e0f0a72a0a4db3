// Window.selectFile and Window.selectFolder on a headless window, through
// the desktop's ways in turn: a stand-in portal on a private session bus,
// else a stand-in dialog program on PATH, which names only the test's folder
// so that a dialog program the machine has is never found (a script named
// "zenity" or "kdialog" that records its arguments and prints the answer, or
// fails as a cancelled dialog does), else nothing, which the debug output
// says. The options, the dialog kinds and the URLs are checked through the
// window's real dialog call.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/tool/tl_debug_output.h"
#include "engine/win/win_desktop_portal.h"
#include "engine/win/win_window.h"
#include "tests/support/files.h"
#include "tests/support/peer_process.h"
#include "tests/support/script_window.h"

namespace {

// Writes an executable stand-in for the dialog program `name` into `dir`.
void write_dialog_program(const std::string& dir, const std::string& name) {
  const std::string program = dir + "/" + name;
  std::ofstream(program) << "#!/bin/sh\n"
                            "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                dir +
                                "/args\"\n"
                                "[ -f \"" +
                                dir +
                                "/answer\" ] || exit 1\n"
                                "/bin/cat \"" +
                                dir + "/answer\"\n";
  chmod(program.c_str(), 0755);
}

// Saves an environment variable and puts it back.
struct saved_env {
  std::string name, value;
  bool had;
  explicit saved_env(const char* n) : name(n), had(getenv(n) != nullptr) {
    if (had) value = getenv(n);
  }
  ~saved_env() {
    if (had)
      setenv(name.c_str(), value.c_str(), 1);
    else
      unsetenv(name.c_str());
  }
};

class ScriptFileDialogs : public dravin_test::script_host_test {
 protected:
  void SetUp() override {
    dir = dravin_test::temp_dir("window_dialogs");
    write_dialog_program(dir, "zenity");
    // No portal of the machine's: only the tests' own is asked.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    unsetenv("XDG_RUNTIME_DIR");
    // The stand-ins only: a dialog program the machine has is never found.
    setenv("PATH", dir.c_str(), 1);
    open_host("<html><body></body></html>");
  }
  void TearDown() override { dravin_test::script_host_test::TearDown(); }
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

  std::string dir;
  saved_env path{"PATH"}, bus{"DBUS_SESSION_BUS_ADDRESS"}, runtime{"XDG_RUNTIME_DIR"};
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

// Without zenity the dialog is kdialog's, with its own argument vector.
TEST_F(ScriptFileDialogs, KdialogWhenThereIsNoZenity) {
  std::remove((dir + "/zenity").c_str());
  write_dialog_program(dir, "kdialog");
  answer("/tmp/k one\n/tmp/k two\n");
  EXPECT_EQ(eval("JSON.stringify(Window.this.selectFile({mode: 'open-multiple', caption: 'Pick', "
                 "filter: 'HTML|*.htm;*.html|All|*.*'}))"),
            R"(["file:///tmp/k%20one","file:///tmp/k%20two"])");
  EXPECT_EQ(args(), "--title Pick --getopenfilename --multiple --separate-output . *.htm *.html|HTML *.*|All ");
  answer("/tmp/saved\n");
  EXPECT_EQ(eval("Window.this.selectFile({mode: 'save', path: 'file:///tmp/a.txt', filter: 'Text|*.txt'})"),
            "file:///tmp/saved.html");
  EXPECT_EQ(args(), "--title Select file: --getsavefilename /tmp/a.txt *.txt|Text ");
  answer("/tmp/folder\n");
  EXPECT_EQ(eval("Window.this.selectFolder({path: '/tmp'})"), "file:///tmp/folder");
  EXPECT_EQ(args(), "--title Select folder: --getexistingdirectory /tmp ");
  cancel();
  EXPECT_EQ(eval("String(Window.this.selectFile({}))"), "null");
}

struct recorded_output {
  std::string text;
  static void take(void* param, uint32_t subsystem, uint32_t severity, const char16_t* text, uint32_t length) {
    if (subsystem == tool::DEBUG_ENGINE && severity == tool::DEBUG_WARNING)
      static_cast<recorded_output*>(param)->text += tool::to_utf8(tool::slice<char16_t>(text, length)).c_str();
  }
};

// With no way at all the dialog answers undefined (a cancelled one answers
// null, or an empty folder), and the window and the debug output say why.
TEST_F(ScriptFileDialogs, NoDialogProgramIsSaid) {
  std::remove((dir + "/zenity").c_str());
  recorded_output out;
  void* param = nullptr;
  const tool::debug_output_func previous = tool::get_debug_output(&param);
  tool::set_debug_output(&out, &recorded_output::take);
  const std::string file = eval("String(Window.this.selectFile({}))");
  const std::string folder = eval("String(Window.this.selectFolder({}))");
  tool::set_debug_output(param, previous);
  EXPECT_EQ(file, "undefined");
  EXPECT_EQ(folder, "undefined");
  EXPECT_EQ(out.text, std::string(mswin::missing_dialog_text) + "\n" + mswin::missing_dialog_text + "\n");
}

// A running portal is asked first, over the session bus: the request's
// title and options as the portal got them, its answer as URLs, and no
// dialog program started.
TEST_F(ScriptFileDialogs, PortalIsAskedFirst) {
  dravin_test::child daemon, portal;
  const std::string address = "unix:path=" + dir + "/bus";
  // The bus and the stand-in portal run on the system's programs (its
  // Python has the bus module); the dialog programs stay the test's own.
  setenv("PATH", "/usr/bin:/bin", 1);
  if (!daemon.start({"dbus-daemon", "--session", "--nofork", "--address=" + address}))
    GTEST_SKIP() << "dbus-daemon is not installed";
  for (int i = 0; i < 200 && !std::ifstream(dir + "/bus").good(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
  ASSERT_TRUE(portal.start({"python3", std::string(DRAVIN_SOURCE_DIR) + "/tests/win/data/fake_portal.py", dir}));
  setenv("PATH", dir.c_str(), 1);
  ASSERT_TRUE(portal.wait_for("ready\n")) << portal.output;
  const auto call = [&] {
    std::ifstream in(dir + "/call");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  struct portal_case {
    const char* answer;  // null: cancelled
    const char* script;
    const char* result;
    const char* call;
  } cases[] = {
      {"file:///tmp/p%20one file:///tmp/two",
       "JSON.stringify(Window.this.selectFile({mode: 'open-multiple', "
       "caption: 'Pick', filter: 'HTML|*.htm;*.html'}))",
       R"(["file:///tmp/p%20one","file:///tmp/two"])",
       R"({"method": "OpenFile", "options": {"filters": [["HTML", [[0, "*.htm"], [0, "*.html"]]]], "modal": true, )"
       R"("multiple": true}, "title": "Pick"})"},
      {"file:///tmp/new", "Window.this.selectFile({mode: 'save', path: 'file:///tmp/d/old.txt', filter: 'Text|*.txt'})",
       "file:///tmp/new.html",
       R"({"method": "SaveFile", "options": {"current_folder": "bytes:/tmp/d\u0000", "current_name": "old.txt", )"
       R"("filters": [["Text", [[0, "*.txt"]]]], "modal": true}, "title": "Select file:"})"},
      {"file:///tmp/f", "Window.this.selectFolder({path: '/tmp'})", "file:///tmp/f",
       R"({"method": "OpenFile", "options": {"current_folder": "bytes:/tmp\u0000", "directory": true, "modal": true}, )"
       R"("title": "Select folder:"})"},
      {nullptr, "String(Window.this.selectFile({}))", "null", nullptr},
      // Another host's file is nothing here.
      {"file://elsewhere/x", "String(Window.this.selectFile({}))", "null", nullptr},
  };
  for (const portal_case& pc : cases) {
    if (pc.answer)
      answer(pc.answer);
    else
      cancel();
    EXPECT_EQ(eval(pc.script), pc.result) << pc.script;
    if (pc.call) EXPECT_EQ(call(), pc.call) << pc.script;
  }
  EXPECT_FALSE(std::ifstream(dir + "/args").good()) << "a dialog program ran: " << args();
}

TEST(DesktopPortal, FileUris) {
  const struct {
    const char* uri;
    const char* path;
  } rows[] = {
      {"file:///a%20b/c%C3%A9", "/a b/c\xC3\xA9"},
      {"file://localhost/x", "/x"},
      {"file://host/x", ""},
      {"http://x/y", ""},
      {"file:///bad%2", ""},
      {"file:///nul%00x", ""},
      {"file:///%zz", ""},
  };
  for (const auto& r : rows) EXPECT_EQ(mswin::path_of_file_uri(r.uri), r.path) << r.uri;
}

}  // namespace
