// The script runner as its users meet it: command lines with their
// standard output, what standard error must show and the exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/programs.h"

namespace {

// Starts the script runner as a child process and checks what it writes and how it ends. The
// fixture gives each test a fresh temporary folder of small scripts and removes it afterwards. One
// test walks a table of command lines, putting the folder's path in place of its marker and
// comparing each run with its row. The other builds the pipes and forks by hand, to give the
// program a standard output that nobody reads.
struct Case {
  const char* why;
  std::vector<std::string> args;  // "@DIR@" stands for the folder of the fixture files
  std::string input;              // standard input
  // 0 when the run reaches its end, 1 when an error or a rejection is left uncaught, 2 when the
  // command line or the program's file is refused.
  int status;
  const char* out;                   // the whole standard output; null: only out_has is checked
  std::vector<std::string> out_has;  // texts standard output contains
  std::vector<std::string> err_has;  // texts standard error contains
  size_t max_err_lines = 0;          // when not 0, standard error is at most this long
};

class DvjsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/dvjs_run_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    write("lib.mjs", "export const v = 42;\n");
    write("main.mjs", "import { v } from './lib.mjs';\nprint('main', v);\n");
    write("throws.js", "function f() {\n  missing();\n}\nprint(1);\nf();\n");
    write("bad.js", "let a = 1;\n\tlet b = );\n");
    mkdir((dir_ + "/folder.js").c_str(), 0700);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // The temporary stream closes at the end of the statement, so the file is complete before a
  // program is started on it.
  void write(const char* name, const char* text) { std::ofstream(dir_ + "/" + name) << text; }

  std::string dir_;
};

TEST_F(DvjsRun, CommandLines) {
  // A row that leaves out the last field keeps max_err_lines at 0. In the row on characters and
  // bytes, each accented letter takes two bytes: the final ';' is character 10 but byte 12.
  const Case cases[] = {
      {"the help lists every option on standard output",
       {"--help"},
       "",
       0,
       nullptr,
       {"usage: dvjs_run", "  -e TEXT", "  -  ", "  --module", "  --line N", "  --help", "  FILE"},
       {}},
      {"a text runs and print writes", {"-e", "print(1 + 1, 'x')"}, "", 0, "2 x\n", {}, {}},
      {"'-' reads the program from standard input", {"-"}, "print('from', 'stdin')", 0, "from stdin\n", {}, {}},
      {"an .mjs file is a module and its imports are found beside it", {"@DIR@/main.mjs"}, "", 0, "main 42\n", {}, {}},
      {"--module applies to -e: import.meta exists only in modules",
       {"--module", "-e", "import { v } from '@DIR@/lib.mjs'; print(typeof import.meta, v)"},
       "",
       0,
       "object 42\n",
       {},
       {}},
      {"a directory is no program", {"@DIR@/folder.js"}, "", 2, "", {}, {"folder.js: it is a directory"}},
      {"a missing file", {"@DIR@/none.js"}, "", 2, "", {}, {"cannot read", "none.js"}},
      {"a bad --line value", {"--line", "x", "-e", "1"}, "", 2, "", {}, {"--line needs a whole number", "'x'"}},
      {"--line with trailing junk", {"--line", "3z", "-e", "1"}, "", 2, "", {}, {"'3z'"}},
      {"--line without its value", {"-e", "1", "--line"}, "", 2, "", {}, {"--line needs a line number"}},
      {"an unknown option", {"--bogus", "-e", "1"}, "", 2, "", {}, {"unknown option '--bogus'"}},
      {"no program at all", {}, "", 2, "", {}, {"no program given", "--help"}},
      {"two programs", {"-e", "1", "-e", "2"}, "", 2, "", {}, {"one program at a time"}},
      {"an uncaught error shows its backtrace, numbered from --line",
       {"--line", "10", "@DIR@/throws.js"},
       "",
       1,
       "1\n",
       {},
       {"Uncaught ReferenceError: 'missing' is not defined\n    at f (@DIR@/throws.js:11)\n"
        "    at <script> (@DIR@/throws.js:14)\n"}},
      {"a syntax error points at its line and column, a tab kept as a tab",
       {"@DIR@/bad.js"},
       "",
       1,
       "",
       {},
       {"Uncaught SyntaxError: ", "\n    at @DIR@/bad.js:2:10\n    \tlet b = );\n    \t        ^\n"}},
      {"the column counts characters, not bytes",
       {"-e", "'\xC3\xA9\xC3\xA9'; 1 +;"},
       "",
       1,
       "",
       {},
       {"    at <cmdline>:1:10\n", "\n             ^\n"}},
      {"a promise rejected with no handler fails the run",
       {"-e", "Promise.reject(new RangeError('lost')); print('end')"},
       "",
       1,
       "end\n",
       {},
       {"Uncaught (in promise) RangeError: lost\n    at <script> (<cmdline>:1)"}},
      {"an error thrown in a job fails the run with the job's backtrace",
       {"-e", "Promise.resolve().then(function job() { throw new TypeError('late'); })"},
       "",
       1,
       "",
       {},
       {"Uncaught (in promise) TypeError: late\n    at job (<cmdline>:1)"}},
      {"a rejection handled before the jobs end is no failure",
       {"-e", "const p = Promise.reject(1); Promise.resolve().then(() => p.catch(e => print('caught', e)))"},
       "",
       0,
       "caught 1\n",
       {},
       {}},
      {"runaway recursion: the backtrace keeps its ends and counts the rest",
       {"-e", "function deep() { return deep() + 1; }\ndeep();"},
       "",
       1,
       "",
       {},
       {"    at deep (<cmdline>:1)\n", "frames left out\n    at deep (<cmdline>:1)\n",
        "    at <script> (<cmdline>:2)\n"},
       22},
  };
  auto expand = [&](std::string s) {
    // Each search starts again from the front; it ends because the folder's name never contains
    // the marker, whose length is the 5. The string is taken by value, so the table keeps its
    // markers.
    for (size_t at; (at = s.find("@DIR@")) != std::string::npos;) s.replace(at, 5, dir_);
    return s;
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {DVJS_RUN_PATH};
    for (const std::string& a : c.args) args.push_back(expand(a));
    const dravin_test::program_run r = dravin_test::run_program(args, c.input);
    EXPECT_EQ(r.status, c.status) << c.why << "\n" << r.err;
    // An empty string is not null: it demands that the program wrote nothing at all.
    if (c.out) {
      EXPECT_EQ(r.out, c.out) << c.why;
    }
    for (const std::string& s : c.out_has) EXPECT_NE(r.out.find(s), std::string::npos) << c.why << ": " << s;
    for (const std::string& s : c.err_has)
      EXPECT_NE(r.err.find(expand(s)), std::string::npos) << c.why << ": " << expand(s) << "\n" << r.err;
    if (c.max_err_lines) {
      // Lines are counted by their newlines. For the runaway recursion this proves that the middle
      // of the backtrace was really dropped, which the text searches alone would not.
      EXPECT_LE(size_t(std::count(r.err.begin(), r.err.end(), '\n')), c.max_err_lines) << c.why;
    }
  }
}

// Standard output a pipe whose reader has gone (the program's output into
// "head", which has ended): the print that cannot be written throws an
// Error the script catches, and the run goes on to its end instead of
// ending with SIGPIPE.
TEST_F(DvjsRun, APrintIntoAClosedPipeThrows) {
  int out[2], err[2];
  // Close-on-exec removes the original descriptors when the program starts; the copies made by
  // dup2 do not inherit the flag and stay open as 1 and 2.
  ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(err, O_CLOEXEC), 0);
  close(out[0]);  // nobody reads the program's output
  // The loop would print 588,890 bytes, far more than a small output buffer holds, so a write has
  // to reach the pipe. Standard output being lost, the caught text travels in the last error,
  // which goes to standard error.
  const char* script =
      "let caught = 'nothing';\n"
      "try { for (let i = 0; i < 100000; ++i) print(i); } catch (e) { caught = e.constructor.name + ': ' + e.message; "
      "}\n"
      "throw new Error('after the print: ' + caught);\n";
  const pid_t pid = fork();
  if (pid == 0) {
    // the program starts with SIGPIPE at its default, as from a shell
    signal(SIGPIPE, SIG_DFL);
    dup2(out[1], 1);
    dup2(err[1], 2);
    execl(DVJS_RUN_PATH, DVJS_RUN_PATH, "-e", script, static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit skips the exit handlers and buffers copied from the test
    // process, and 127 cannot pass for the expected 1.
    _exit(127);
  }
  ASSERT_GT(pid, 0);
  close(out[1]);
  // While the parent held this write end, the read loop below would never see the end of the file.
  close(err[1]);
  std::string errors;
  char buf[4096];
  // Drained before waitpid: a program blocked on a full error pipe would never exit, and the wait
  // would hang.
  for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;) errors.append(buf, size_t(n));
  close(err[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // Death by SIGPIPE shows up here, as a signal and not as an exit status.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 1) << errors;
  EXPECT_NE(errors.find("after the print: Error: print: Broken pipe"), std::string::npos) << errors;
}

}  // namespace
