/*
 * Checks the helpers that report on the host and wrap its files, shell, clock and feature flags.
 * Where the answer depends on the machine, the expected value comes straight from the platform
 * (readlink, getcwd, uname, getpwuid) and is compared with what the helper returns. Where it
 * depends on input, a table of cases drives one loop. Wide strings pass through two small
 * converters so that comparisons are made on plain UTF-8. Tests that touch process-wide state,
 * such as environment variables or the feature mask, set it up themselves before the first check.
 */
#include "engine/tool/tl_sysinfo.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <string>

#include "engine/tool/tl_ustring.h"
#include "tests/platform/env_guard.h"
#include "tests/platform/fake_opener.h"

namespace {

using dravin_test::env_guard;
using dravin_test::scratch_dir;

// The copy is made through c_str(), so the result ends at the first zero character.
std::string utf8(const tool::ustring& s) { return std::string(tool::to_utf8(s).c_str()); }
tool::ustring wide(const std::string& s) {
  return tool::utf8_to_ustring(tool::slice<char>(s.data(), uint32_t(s.size())));
}

std::string exe_path() {
  // readlink writes no terminating zero, so the string is built from the returned length. A failed
  // call gives an empty string, which the caller asserts against before using it.
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// --- version -------------------------------------------------------------------------
// A system of a given version, for the detection steps.
struct fixed_version : tool::detail::os_version_test {
  DWORD major, minor, build;
  WORD sp;
  // The service pack comes before the build here, although the fields are declared the other way
  // round. Both are integers, so swapped arguments would still compile.
  fixed_version(DWORD ma, DWORD mi, WORD s, DWORD b) : major(ma), minor(mi), build(b), sp(s) {}
  // Compares part by part, and the first part that differs decides. Version 10.0 passes
  // at_least(6, 1, 1) on 10 > 6 although its service pack is 0, while 6.1 without a service pack
  // fails the same test on 0 >= 1.
  bool at_least(DWORD ma, DWORD mi, WORD s) const override {
    if (major != ma) return major > ma;
    if (minor != mi) return minor > mi;
    return sp >= s;
  }
  // The build is compared alone, without regard to major and minor.
  bool build_at_least(DWORD b) const override { return build >= b; }
};

TEST(OsVersion, DetectionSteps) {
  const struct {
    DWORD major, minor;
    WORD sp;
    DWORD build;
    int code;
    const char* name;
  } cases[] = {
      {10, 0, 0, 22631, 340, "Windows-11.1"}, {10, 0, 0, 22621, 340, "Windows-11.1"},
      {10, 0, 0, 22000, 339, "Windows-11"},   {10, 0, 0, 19045, 338, "Windows-10.2"},
      {10, 0, 0, 18362, 338, "Windows-10.2"}, {10, 0, 0, 17763, 337, "Windows-10.1"},
      {10, 0, 0, 17133, 336, "Windows-10"},   {6, 3, 0, 9600, 321, "Windows-8.1"},
      {6, 2, 0, 9200, 320, "Windows-8"},      {6, 1, 1, 7601, 305, "Windows-7.1"},
      {6, 1, 0, 7600, 304, "Windows-7"},      {6, 0, 2, 6002, 288, "Windows-Vista"},
      {5, 2, 2, 3790, 275, "Windows-XP"},  // 5.2 is never told apart: no "Windows-2003"
      {5, 1, 3, 2600, 275, "Windows-XP"},     {5, 0, 4, 2195, 274, "Windows-2000"},
  };
  // Pairs of rows with one code mark a range of builds: 18362 and 19045 both give 338, while 17763
  // gives 337. Each code is also turned back into its name, which ties the two functions together.
  for (const auto& c : cases) {
    const int code = tool::detail::detect_os_version(fixed_version(c.major, c.minor, c.sp, c.build));
    EXPECT_EQ(code, c.code) << c.major << "." << c.minor << "." << c.build;
    EXPECT_STREQ(tool::os_version_name(code), c.name);
  }
}

TEST(OsVersion, ThisPlatformIsTheNewestKnown) {
  EXPECT_EQ(tool::detect_os_version(), tool::WIN_11_1);
  EXPECT_EQ(tool::get_os_version(), 340);
  // Asked twice on purpose: a repeated call has to give the same answer as the first.
  EXPECT_EQ(tool::get_os_version(), 340);
  EXPECT_STREQ(tool::get_os_name(), "Linux");
  EXPECT_STREQ(tool::get_platform_name(), "Linux");
  // Code 276 has a name although no row of the detection table yields it. 341 is one past the
  // newest code, 340, and falls back to "Unknown" just as 0 does.
  EXPECT_STREQ(tool::os_version_name(276), "Windows-2003");
  EXPECT_STREQ(tool::os_version_name(0), "Unknown");
  EXPECT_STREQ(tool::os_version_name(341), "Unknown");
}

// --- standard folders ----------------------------------------------------------------------
TEST(KnownFolders, NamesToIndexes) {
  const struct {
    const char* name;
    int index;
  } cases[] = {
      {"applications", 1},
      {"appdata", 2},
      {"appData", 2},
      {"USER_APPDATA", 2},
      {"home", 3},
      {"USER_HOME", 3},
      {"desktop", 4},
      {"downloads", 5},
      {"DOWNLOADS", 5},
      {"documents", 6},
      {"USER_DOCUMENTS", 6},
      {"music", 7},
      {"videos", 8},
      {"pictures", 9},
      {"root", 10},
      // Exact and case-sensitive: anything else is index 0.
      {"AppData", 0},
      {"Home", 0},
      {"Downloads", 0},
      {"home ", 0},
      {"", 0},
      {"temp", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(tool::known_folder_id(tool::make_slice(c.name)), c.index) << c.name;
}

TEST(KnownFolders, PathsUnderAFakeHome) {
  env_guard env;
  scratch_dir dir;
  const std::string home = dir.path() + "/h";
  // Values from the machine running the test would otherwise replace the defaults under the fake
  // home. The videos variable gets its own value further down, so this loop has to come first.
  for (const char* v : {"XDG_DESKTOP_DIR", "XDG_DOCUMENTS_DIR", "XDG_MUSIC_DIR", "XDG_PICTURES_DIR", "XDG_VIDEOS_DIR"})
    env.unset(v);
  env.set("HOME", home);
  env.set("XDG_CONFIG_HOME", dir.path() + "/cfg");
  env.set("XDG_DATA_HOME", dir.path() + "/data");
  // Given with a trailing "/" and expected without one, while the videos folder is given without
  // and expected with it. The two rows pin down that downloads follows a different rule from its
  // neighbours.
  env.set("XDG_DOWNLOAD_DIR", dir.path() + "/dl/");
  env.set("XDG_VIDEOS_DIR", dir.path() + "/my videos");
  const struct {
    int index;
    std::string path;
  } cases[] = {
      {0, home + "/Desktop/"},
      {1, "/usr/bin/"},
      {2, dir.path() + "/data/"},
      {3, home + "/"},
      {4, home + "/Desktop/"},
      {5, dir.path() + "/dl"},  // as the platform gives it: no trailing "/"
      {6, home + "/Documents/"},
      {7, home + "/Music/"},
      {8, dir.path() + "/my videos/"},
      {9, home + "/Pictures/"},
      {10, "/"},  // no file-system path
  };
  for (const auto& c : cases) EXPECT_EQ(utf8(tool::get_known_folder(c.index)), c.path) << c.index;
  // Indexes on either side of the range 0 to 10 give the desktop folder, the same answer as index
  // 0.
  EXPECT_EQ(utf8(tool::get_known_folder(-3)), home + "/Desktop/");
  EXPECT_EQ(utf8(tool::get_known_folder(11)), home + "/Desktop/");
}

// --- paths -------------------------------------------------------------------------------
TEST(Paths, ExecutableAndHomeFolder) {
  const std::string exe = exe_path();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(utf8(tool::get_executable_path()), exe);
  // The + 1 keeps the slash, so "/t/bin/x" gives "/t/bin/" and a relative name can be appended
  // directly.
  const std::string folder = exe.substr(0, exe.rfind('/') + 1);
  EXPECT_EQ(utf8(tool::get_home_dir(tool::ustring(u"res/a.htm"))), folder + "res/a.htm");
  EXPECT_EQ(std::string(tool::get_home_dir(tool::string("res/a.htm")).c_str()), folder + "res/a.htm");
  // An absolute path comes back as it is, backslashes included; so does
  // a relative one with a backslash, which is a file-name character here.
  EXPECT_EQ(utf8(tool::get_home_dir(tool::ustring(u"/x\\y/z"))), "/x\\y/z");
  EXPECT_EQ(utf8(tool::get_home_dir(tool::ustring(u"a\\b"))), folder + "a\\b");
  // Relative to another module: the folder of a built-in platform module.
  const HMODULE k = LoadLibraryExW(u"/usr/lib/kernel32.dll", nullptr, 0);
  EXPECT_EQ(utf8(tool::get_home_dir(tool::ustring(u"x.dat"), k)), "/usr/lib/x.dat");
}

TEST(Paths, RelativeAndAbsolute) {
  EXPECT_TRUE(tool::is_relative_path(tool::ustring(u"a/b")));
  // An empty path counts as relative, since it has no leading "/".
  EXPECT_TRUE(tool::is_relative_path(tool::ustring()));
  EXPECT_FALSE(tool::is_relative_path(tool::ustring(u"/a")));
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  const struct {
    const char16_t* in;
    std::string out;
  } cases[] = {
      {u"/a/b/../c", "/a/c"},
      {u"/a/b/../c/", "/a/c/"},  // a folder keeps its trailing "/"
      {u"/a//./b/", "/a/b/"},
      {u"rel/x", std::string(cwd) + "/rel/x"},
      {u"", ""},  // the platform cannot make one: the input comes back
  };
  for (const auto& c : cases) EXPECT_EQ(utf8(tool::get_absolute_path(tool::ustring(c.in))), c.out);
  // The input is more than three times MAX_PATH, yet it collapses to two characters. A buffer
  // fixed at MAX_PATH for the intermediate form would fail here even though the result is short.
  const std::string long_path = "/" + std::string(3 * MAX_PATH, 'p') + "/../q";
  EXPECT_EQ(utf8(tool::get_absolute_path(wide(long_path))), "/q");
}

TEST(Paths, Split) {
  const struct {
    const char* path;
    const char* dir;
    const char* name;
    const char* ext;
  } cases[] = {
      {"/a/b/c.txt", "/a/b/", "c", ".txt"},
      {"c", "", "c", ""},
      {"/a.b/c", "/a.b/", "c", ""},
      {"a/b.tar.gz", "a/", "b.tar", ".gz"},
      {"/x/.bashrc", "/x/", "", ".bashrc"},
      {"dir/", "dir/", "", ""},
      {"", "", "", ""},
      {"a\\b.c", "", "a\\b", ".c"},
  };
  for (const auto& c : cases) {
    // The drive starts as "x" so that the check for empty proves the call clears it, not merely
    // that it leaves it alone.
    tool::string drive("x"), dir, name, ext;
    tool::split_path(c.path, drive, dir, name, ext);
    EXPECT_TRUE(drive.is_empty()) << c.path;
    EXPECT_STREQ(dir.c_str(), c.dir) << c.path;
    EXPECT_STREQ(name.c_str(), c.name) << c.path;
    EXPECT_STREQ(ext.c_str(), c.ext) << c.path;
    tool::ustring wdrive(u"x"), wdir, wname, wext;
    // The temporary wide string lives until the end of this statement, so its c_str() stays valid
    // throughout the call.
    tool::split_path(wide(c.path).c_str(), wdrive, wdir, wname, wext);
    EXPECT_TRUE(wdrive.is_empty());
    EXPECT_EQ(utf8(wdir), c.dir);
    EXPECT_EQ(utf8(wname), c.name);
    EXPECT_EQ(utf8(wext), c.ext);
  }
}

// --- names -------------------------------------------------------------------------------
TEST(Names, ComputerAndUser) {
  struct utsname u;
  ASSERT_EQ(uname(&u), 0);
  const std::string node = u.nodename;
  // With no dot, find gives npos and substr keeps the whole name. "box.lan" gives "box".
  const std::string host = node.substr(0, node.find('.'));
  std::string fqdn = node;
  // Linux reports "(none)" when no domain is set. A node "box" with domain "lan" makes "box.lan";
  // a node that already has a dot is taken as complete.
  if (node.find('.') == std::string::npos && std::string(u.domainname) != "(none)" && u.domainname[0])
    fqdn = node + "." + u.domainname;
  EXPECT_EQ(utf8(tool::get_computer_name(false)), host);
  EXPECT_EQ(utf8(tool::get_computer_name(true)), fqdn);
  const struct passwd* pw = getpwuid(geteuid());
  ASSERT_NE(pw, nullptr);
  EXPECT_EQ(utf8(tool::get_user_name()), pw->pw_name);
}

// --- shell ------------------------------------------------------------------------------
TEST(ShellOpen, ANameWithSpacesAndSemicolonsIsOneArgument) {
  env_guard env;
  dravin_test::fake_opener opener(env);
  scratch_dir dir;
  const std::string file = dir.path() + "/my report; rm -rf ~ #1.txt";
  // The stream is a temporary, so the file is closed and present on disk before the next line asks
  // to open it.
  std::ofstream(file) << "x";
  ASSERT_TRUE(tool::shell_open(wide(file)));
  const std::vector<std::string> run = opener.run(0);
  // The record holds the argument count followed by the arguments. A name split at its spaces
  // would give a larger count and more entries.
  ASSERT_EQ(run.size(), 2u);
  EXPECT_EQ(run[0], "1");
  EXPECT_EQ(run[1], file);
  // A missing file is not handed to the opener.
  EXPECT_FALSE(tool::shell_open(wide(dir.path() + "/missing.txt")));
  EXPECT_FALSE(opener.ran(1));
}

// --- files --------------------------------------------------------------------------------
TEST(Files, OpenWidePaths) {
  scratch_dir dir;
  const tool::ustring path = wide(dir.path() + "/\xD0\xB6\xD1\x83\xD1\x80\xD0\xBD\xD0\xB0\xD0\xBB.txt");
  const int fd = tool::open_file(path, O_CREAT | O_WRONLY | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "abc", 3), 3);
  close(fd);
  FILE* f = tool::open_stream(path, tool::ustring(u"rb"));
  ASSERT_NE(f, nullptr);
  // Zero-filled and larger than the three bytes read, so the string comparison below finds a
  // terminator.
  char buf[8] = {};
  EXPECT_EQ(fread(buf, 1, sizeof buf, f), 3u);
  fclose(f);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(tool::open_file(wide(dir.path() + "/none"), O_RDONLY, 0), -1);
  EXPECT_EQ(tool::open_stream(wide(dir.path() + "/none"), tool::ustring(u"r")), nullptr);
}

// --- clock --------------------------------------------------------------------------------
TEST(Clock, UptimeNeverDecreases) {
  uint64_t last = tool::uptime_us();
  for (int i = 0; i < 1000; ++i) {
    const uint64_t now = tool::uptime_us();
    ASSERT_GE(now, last);
    last = now;
  }
  const uint64_t ms = tool::uptime_ms();
  usleep(3000);
  // The sleep lasts at least 3 ms; asking for 2 leaves a millisecond of slack.
  EXPECT_GE(tool::uptime_ms(), ms + 2);
  EXPECT_GE(tool::get_ticks(), ms);
}

TEST(ClockDeathTest, FirstReadingIsZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process: no earlier reading
  // The exit status carries the result out of the child process: 0 when the very first reading is
  // zero, 1 otherwise.
  EXPECT_EXIT(_exit(tool::uptime_ms() == 0 ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(Clock, StopwatchArithmeticDoesNotOverflow) {
  // A monotonic clock of nanoseconds reads some 10^16 after a few hours of
  // uptime: count x 10^6 would overflow 64 bits.
  tool::stopwatch w;
  EXPECT_EQ(w.frequency, 1000000000);
  w.start_count = 9000000000000000;  // 2.5 hours
  // The difference has to be taken before scaling: 1500000000 ns become 1500000 us, whereas
  // 9000000000000000 x 1000000 does not fit in 64 bits.
  EXPECT_EQ(w.elapsed_us_at(9000000000000000 + 1500000000), 1500000);
  w.start_count = 4000000000000000000;  // 127 years
  EXPECT_EQ(w.elapsed_us_at(4000000000000000000 + 2000), 2);
  tool::stopwatch started(true);
  EXPECT_GE(started.elapsed_us(), 0);
  EXPECT_GE(started.last_count, started.start_count);
}

// --- runtime features ---------------------------------------------------------------------
TEST(RuntimeFeatures, AnyCommonBit) {
  // The mask is global, so it is put back at the end. EXPECT checks carry on after a failure and
  // reach that line; an ASSERT here could return before it.
  const uint32_t saved = tool::runtime_features;
  tool::runtime_features = 0;
  EXPECT_FALSE(tool::is_feature_allowed(tool::RUNTIME_FILE_IO));
  tool::runtime_features = tool::RUNTIME_FILE_IO | tool::RUNTIME_SYSINFO;
  EXPECT_TRUE(tool::is_feature_allowed(tool::RUNTIME_FILE_IO));
  EXPECT_FALSE(tool::is_feature_allowed(tool::RUNTIME_SOCKET_IO));
  // One shared bit is enough: the socket bit is clear, but the sysinfo bit is set. A request for 0
  // shares no bit with anything and is refused.
  EXPECT_TRUE(tool::is_feature_allowed(tool::RUNTIME_SOCKET_IO | tool::RUNTIME_SYSINFO));
  EXPECT_FALSE(tool::is_feature_allowed(0));
  tool::runtime_features = saved;
}

}  // namespace
