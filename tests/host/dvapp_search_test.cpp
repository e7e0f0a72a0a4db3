// The start-file search over temporary folders, against the recording main
// table: which document loads into the one main window, or which script
// runs windowless, for the start files next to the program, the command
// line and an attached archive.
#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/stat.h>
#include <fstream>
#include <string>
#include <vector>

#include "host/dvapp_search.h"
#include "tests/support/files.h"
#include "tests/support/host_table.h"

namespace {

using items = std::vector<std::pair<std::string, std::string>>;

// One row of the decision table: what lies on disk, on the command line and in the archive, and
// what the search must then do. Loads are compared as a whole list, so their order and number
// count. An empty script also means that the result must not report the script road.
struct search_case {
  const char* why;
  std::vector<std::string> next_to_program;  // files; a trailing '/' makes a folder
  std::vector<std::string> in_current;       // files of the current folder
  std::vector<std::string> args;             // after argument 0
  items attached;                            // the attached archive (none when empty)
  std::vector<std::string> loads;            // expected loads ("@" stands for the program's folder,
                                             // "%" for the current folder)
  std::string script;                        // expected script, same stand-ins; empty for none
  int windows;                               // main windows made
};

// Creates one entry of a case. "main.htm/" makes only a folder, while "sub/page.htm" makes the
// folder "sub" and then the file in it. Only the part before the first slash is created, so a name
// can go one folder deep.
void make(const std::string& folder, const std::string& name) {
  const std::string path = folder + "/" + name;
  if (!name.empty() && name.back() == '/') {
    ::mkdir(path.c_str(), 0755);
    // Without this return a folder's name would go on to be opened as a file.
    return;
  }
  const size_t slash = name.find('/');
  if (slash != std::string::npos) ::mkdir((folder + "/" + name.substr(0, slash)).c_str(), 0755);
  // The stream is a temporary, so the file is written and closed when the statement ends. Scripts
  // get the same text as pages, since the tests look only at which file is picked.
  std::ofstream(path) << "<html></html>";
}

std::string expand(const std::string& s, const std::string& home, const std::string& cwd) {
  if (s.empty()) return s;
  // Files go to the engine by their full paths; only archive names are URLs.
  if (s[0] == '@') return home + s.substr(1);
  if (s[0] == '%') return cwd + s.substr(1);
  return s;
}

// The pointers lead into the strings of text, so text must outlive the result and must not grow or
// change meanwhile. No null entry ends the list; callers pass its size as the argument count.
std::vector<char*> argv_of(std::vector<std::string>& text) {
  std::vector<char*> argv;
  for (std::string& a : text) argv.push_back(a.data());
  return argv;
}

// A search from the program's folder `home` over the arguments and the
// archives, with the recording table and the archive holder emptied.
dravin::search_input fresh_search(const std::string& home, std::vector<char*>& argv,
                                  const std::vector<uint8_t>& attached, const std::vector<uint8_t>& about) {
  // The recording table and the archive holder are shared by the whole process, so what an earlier
  // case left behind would otherwise count in this one.
  dravin_test::host_table().clear();
  dravin::app_archive::instance().close();
  dravin::search_input in;
  // The returned input only points at argv and the two archives, so the caller has to keep them
  // alive and unchanged until the search is over.
  in.argc = int(argv.size());
  in.argv = argv.data();
  // The home is passed with its closing slash, which the test folders' names lack.
  in.home = tool::utf8_to_ustring(tool::make_slice((home + "/").c_str()));
  in.attached = dravin::byte_view{attached.data(), uint32_t(attached.size())};
  in.about_image = dravin::byte_view{about.data(), uint32_t(about.size())};
  return in;
}

TEST(DvappSearch, DecisionTable) {
  dravin_test::host_table_state& rec = dravin_test::host_table();
  // Packed once, outside the loop, because every case's input points into this buffer.
  const std::vector<uint8_t> about = dravin_test::pack_archive({{"about.htm", "<html>about</html>"}});
  const search_case cases[] = {
      {"the start files are tried in their order: main.htm before index.html",
       {"index.html", "main.htm"},
       {},
       {},
       {},
       {"@/main.htm"},
       "",
       1},
      {"run.js comes first and runs windowless", {"run.js", "dvapp.html"}, {}, {}, {}, {}, "@/run.js", 0},
      {"a folder named main.htm is passed over", {"main.htm/", "index.htm"}, {}, {}, {}, {"@/index.htm"}, "", 1},
      {"patterns are case-sensitive: b.HTM does not qualify, c.html does",
       {},
       {"a.txt", "b.HTM", "c.html"},
       {"a.txt", "b.HTM", "c.html"},
       {},
       {"%/c.html"},
       "",
       1},
      {"the first qualifying argument wins, a script included",
       {},
       {"x.js", "y.htm"},
       {"x.js", "y.htm"},
       {},
       {},
       "%/x.js",
       0},
      {"any argument turns the search next to the program off",
       {"main.htm"},
       {},
       {"--debug"},
       {},
       {"this://app/about.htm"},
       "",
       1},
      {"arguments naming missing files open the about application",
       {},
       {},
       {"gone.htm", "gone.js"},
       {},
       {"this://app/about.htm"},
       "",
       1},
      {"a relative argument resolves against the current folder",
       {},
       {"sub/page.htm"},
       {"sub/page.htm"},
       {},
       {"%/sub/page.htm"},
       "",
       1},
      {"an attached archive's main.htm comes before its index.htm",
       {"main.htm"},
       {},
       {"x.htm"},
       {{"main.htm", "m"}, {"index.htm", "i"}},
       {"this://app/main.htm"},
       "",
       1},
      {"an attached run.js runs windowless before main.htm",
       {},
       {},
       {},
       {{"run.js", "1"}, {"main.htm", "m"}},
       {},
       "this://app/run.js",
       0},
      {"an empty attached run.js does not count",
       {},
       {},
       {},
       {{"run.js", ""}, {"main.htm", "m"}},
       {"this://app/main.htm"},
       "",
       1},
      {"an archive without start documents falls through to the arguments, in the same window",
       {},
       {"page.htm"},
       {"page.htm"},
       {{"other.htm", "o"}},
       {"this://app/main.htm", "this://app/index.htm", "%/page.htm"},
       "",
       1},
  };
  // The current folder belongs to the whole process, so it is saved here and put back after the
  // last case for the tests that follow.
  char old_cwd[4096];
  ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
  for (const search_case& c : cases) {
    // Home and current folder are separate, so a file found in the wrong one gives a different
    // path and fails the comparison.
    const std::string home = dravin_test::temp_dir("dvapp_home");
    const std::string cwd = dravin_test::temp_dir("dvapp_cwd");
    for (const std::string& f : c.next_to_program) make(home, f);
    for (const std::string& f : c.in_current) make(cwd, f);
    // This has to come before the search, which resolves relative arguments against the current
    // folder.
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    // Argument 0 is always there, so a case without arguments still passes a count of 1. Its path
    // is not the program's folder used here; that comes from the input's home.
    std::vector<std::string> arg_text{"/opt/dvapp"};
    arg_text.insert(arg_text.end(), c.args.begin(), c.args.end());
    std::vector<char*> argv = argv_of(arg_text);
    // A case without an archive passes no bytes at all, which is different from an archive without
    // entries.
    const std::vector<uint8_t> attached =
        c.attached.empty() ? std::vector<uint8_t>() : dravin_test::pack_archive(c.attached);
    const dravin::search_input in = fresh_search(home, argv, attached, about);
    const dravin::search_result r = dravin::run_start_search(in);

    std::vector<std::string> want_loads;
    for (const std::string& l : c.loads) want_loads.push_back(expand(l, home, cwd));
    // The list holds attempts, not successes. In the last case the archive has only other.htm, yet
    // main.htm and index.htm are each tried before the argument's page.
    EXPECT_EQ(rec.texts("load"), want_loads) << c.why;
    const std::vector<std::string> execs = rec.texts("exec");
    if (c.script.empty()) {
      EXPECT_TRUE(execs.empty()) << c.why;
    } else {
      EXPECT_EQ(execs, std::vector<std::string>{expand(c.script, home, cwd)}) << c.why;
    }
    // Counts the windows created, not the documents loaded: the last case makes three loads but
    // must create one window.
    EXPECT_EQ(int(rec.texts("create").size()), c.windows) << c.why;
    EXPECT_EQ(r.script_road, !c.script.empty()) << c.why;
    // The script road leaves no window to end. Otherwise the window is ended here, so that none
    // lives on into the next case.
    if (r.window) dravin_test::end_host_window(r.window, false);
    // Closed while this case's archive bytes still exist; they go away at the end of the pass.
    dravin::app_archive::instance().close();
  }
  ASSERT_EQ(chdir(old_cwd), 0);
}

// A damaged attached archive starts nothing: not what is left of it, not
// the start files next to the program, not the arguments, not the about
// application; the search answers exit status 1.
TEST(DvappSearch, ADamagedArchiveStartsNothing) {
  dravin_test::host_table_state& rec = dravin_test::host_table();
  const std::vector<uint8_t> about = dravin_test::pack_archive({{"about.htm", "a"}});
  std::string page(3000, 'p');
  const std::vector<uint8_t> whole = dravin_test::pack_archive({{"main.htm", page}});
  // Drops the last 100 bytes, so the packed archive must be at least that long.
  const std::vector<uint8_t> cut(whole.begin(), whole.end() - 100);
  // The two kinds of damage reach the search differently: the first row passes the shortened bytes
  // and no flag, the others pass no bytes and only the flag.
  struct row {
    const char* why;
    std::vector<uint8_t> attached;
    bool trailer_gone;
    std::vector<std::string> args;
  } rows[] = {
      {"an archive cut short behind a trailer made to match", cut, false, {}},
      {"what is left of an archive whose trailer is gone", {}, true, {}},
      {"the same with a page named on the command line", {}, true, {"page.htm"}},
  };
  char old_cwd[4096];
  ASSERT_NE(getcwd(old_cwd, sizeof old_cwd), nullptr);
  for (const row& r : rows) {
    const std::string home = dravin_test::temp_dir("dvapp_home");
    // Both files exist and the current folder is the home itself, so a search that went on after
    // the damage would find something to load on either road.
    make(home, "index.htm");
    make(home, "page.htm");
    ASSERT_EQ(chdir(home.c_str()), 0);
    std::vector<std::string> arg_text{"/opt/dvapp"};
    arg_text.insert(arg_text.end(), r.args.begin(), r.args.end());
    std::vector<char*> argv = argv_of(arg_text);
    dravin::search_input in = fresh_search(home, argv, r.attached, about);
    // Set after fresh_search, which builds a new input and does not fill in this field.
    in.attached_damaged = r.trailer_gone;
    const dravin::search_result res = dravin::run_start_search(in);
    EXPECT_TRUE(res.refused) << r.why;
    EXPECT_EQ(res.exit_code, 1) << r.why;
    EXPECT_EQ(res.window, nullptr) << r.why;
    EXPECT_TRUE(rec.texts("load").empty()) << r.why;
    EXPECT_TRUE(rec.texts("exec").empty()) << r.why;
    EXPECT_TRUE(rec.texts("create").empty()) << r.why;
    if (res.window) dravin_test::end_host_window(res.window, false);
    dravin::app_archive::instance().close();
  }
  ASSERT_EQ(chdir(old_cwd), 0);
}

// The script road hands the script's exit code back; the window road makes
// the window with the host's flags, and with debugging in debug mode.
TEST(DvappSearch, ExitCodeAndWindowFlags) {
  dravin_test::host_table_state& rec = dravin_test::host_table();
  const std::string home = dravin_test::temp_dir("dvapp_home");
  make(home, "run.js");
  std::string prog = "/opt/dvapp";
  // Argument 0 stands alone, so the search next to the program stays on and can find run.js.
  char* argv[] = {prog.data()};
  const std::vector<uint8_t> about = dravin_test::pack_archive({{"about.htm", "a"}});
  // A want_flags of 0 marks the script rows, where the window check is skipped. The two window
  // rows differ by 512: 150 + 512 = 662.
  struct row {
    const char* why;
    bool script_there;
    bool debug;
    int32_t exec_answer;
    int want_code;
    uintptr_t want_flags;
  } rows[] = {
      {"the script's loop code is the search's result", true, false, 3, 3, 0},
      {"a script that never ran the loop gives 0", true, false, 0, 0, 0},
      {"the main window's flags", false, false, 0, 0, 150},
      {"debug mode adds debugging to the flags", false, true, 0, 0, 662},
  };
  for (const row& r : rows) {
    rec.clear();
    // Set after the clear and before the search, so that it is the answer this row's script run
    // gets.
    rec.exec_answer = r.exec_answer;
    dravin::search_input in;
    in.argc = 1;
    in.argv = argv;
    in.debug = r.debug;
    // A home that does not exist offers no start file, so the search falls back to the about
    // application and has to make a window whose flags can be checked.
    in.home =
        tool::utf8_to_ustring(tool::make_slice(((r.script_there ? home : std::string("/nonexistent")) + "/").c_str()));
    in.about_image = dravin::byte_view{about.data(), uint32_t(about.size())};
    const dravin::search_result res = dravin::run_start_search(in);
    EXPECT_EQ(res.exit_code, r.want_code) << r.why;
    // The window must be the first thing asked of the engine, so its flags are read from the front
    // of the recording.
    if (r.want_flags) {
      ASSERT_EQ(rec.calls.front().what, "create") << r.why;
      EXPECT_EQ(rec.calls.front().a, r.want_flags) << r.why;
      EXPECT_EQ(rec.calls.front().b, 0u) << r.why << ": no frame rectangle";
    }
    // The row's debug value also picks the order of the ending, so the two window rows cover both
    // orders.
    if (res.window) dravin_test::end_host_window(res.window, r.debug);
    dravin::app_archive::instance().close();
  }
}

}  // namespace
