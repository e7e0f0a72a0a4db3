// Memory-mapped files and the file-system queries.
#include "engine/tool/tl_filesystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/tool/tl_async_io.h"
#include "engine/tool/tl_mm_file.h"
#include "engine/tool/tl_url.h"
#include "engine/tool/tl_ustring.h"

namespace {

// Converts by length, so a zero unit inside the text would not cut the result short.
std::string u8(const tool::ustring& t) {
  const tool::string s = tool::to_utf8(t);
  return std::string(s.c_str(), size_t(s.length()));
}
std::string u8(tool::slice<char16_t> t) { return u8(tool::ustring(t)); }
// Calls such as w(path).chars() use a temporary, which lives until the end of the full statement;
// use the slice within that statement and do not keep it.
tool::ustring w(const std::string& s) { return tool::utf8_to_ustring(tool::slice<char>(s.data(), uint32_t(s.size()))); }

// A scratch folder, removed with everything in it at the end.
class scratch : public ::testing::Test {
 protected:
  // An unset or empty TMPDIR falls back to /tmp. mkdtemp writes the final name into the pattern
  // itself, so the pattern has to be a writable string.
  void SetUp() override {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/dravin-fs-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // Links resolved, so that final paths compare equal.
    char real[PATH_MAX];
    ASSERT_NE(realpath(pattern.c_str(), real), nullptr);
    dir = real;
  }
  void TearDown() override {
    const std::string cmd = "rm -rf '" + dir + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  // The stream is a temporary, closed at the end of its statement, so the bytes are in the file
  // before the path is returned.
  std::string put(const std::string& name, const std::string& bytes) {
    const std::string p = dir + "/" + name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  static std::string read(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  // Returns -1 where stat fails, which keeps a missing file apart from an empty one.
  static long long size_of(const std::string& p) {
    struct stat st;
    return stat(p.c_str(), &st) == 0 ? (long long)st.st_size : -1;
  }

  std::string dir;
};

using mm_file = scratch;

TEST_F(mm_file, missing_empty_and_folder) {
  // One object goes through all the failures, so each open also shows that the one before left it
  // usable.
  tool::mm_file f;
  const std::string missing = dir + "/none.bin";
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(f.open(w(missing).chars()), nullptr);
  // The number is errno in hexadecimal; 2 is ENOENT.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ERROR: mm file open <" + missing + "> failed 2\n");
  EXPECT_FALSE(f.is_open());

  // An empty file cannot be mapped: no result and no message.
  const std::string empty = put("empty.bin", "");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(f.open(w(empty).chars()), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // The empty file did open before mapping was given up, so its descriptor must have been
  // released.
  EXPECT_EQ(f.file, -1);

  // A folder is not a file (EISDIR, 0x15).
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(f.open(w(dir).chars()), nullptr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "ERROR: mm file open <" + dir + "> failed 15\n");
  // Closing an object that holds nothing does no harm, and may be repeated.
  f.close();
  f.close();
}

TEST_F(mm_file, reads_a_file_named_by_a_url) {
  const std::string content = "mapped \x01\x02 bytes";
  const std::string real = put("my file #1.bin", content);
  ASSERT_EQ(symlink(real.c_str(), (dir + "/link.bin").c_str()), 0);

  tool::mm_file f;
  // The URL names the link and not its target, so the path check below can tell whether the link
  // was followed.
  const tool::string u = tool::url::path_to_url(tool::make_slice((dir + "/link.bin").c_str()));
  const void* p = f.open(w(std::string(u.c_str())).chars());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(f.length, content.size());
  EXPECT_EQ(std::string(static_cast<const char*>(p), size_t(f.length)), content);
  EXPECT_TRUE(f.read_only);
  EXPECT_EQ(u8(f.path), real);  // the final path: the link resolved

  // The escaped URL of a name with a space and a number sign opens it too.
  const tool::string u2 = tool::url::path_to_url(tool::make_slice(real.c_str()));
  // The number sign has to be escaped, or the rest of the name would be read as a fragment.
  EXPECT_NE(std::string(u2.c_str()).find("my%20file%20%231.bin"), std::string::npos);
  tool::mm_file g;
  ASSERT_NE(g.open(w(std::string(u2.c_str())).chars()), nullptr);
  EXPECT_EQ(u8(g.path), real);
  EXPECT_EQ(g.reserve(100), nullptr);  // not open for writing

  // Reopening the same object closes the first mapping.
  ASSERT_NE(g.open(w(real).chars()), nullptr);
  g.close();
  EXPECT_EQ(g.data, nullptr);
  EXPECT_EQ(g.file, -1);
}

TEST_F(mm_file, writing_maps_what_is_needed_and_cuts_to_length) {
  const std::string path = dir + "/out.bin";
  tool::mm_file f;
  // The second argument opens for writing and creates the file, which does not exist yet.
  void* p = f.open(w(path).chars(), true);
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(f.read_only);
  EXPECT_LE(f.mapping, uint64_t(1) << 20);  // not a fixed giant room
  EXPECT_GT(f.mapping, 0u);

  // Grow well past the first room, writing as we go.
  const uint64_t total = 700 * 1024 + 17;
  uint64_t written = 0;
  while (written < total) {
    const uint64_t chunk = tool::min<uint64_t>(100000, total - written);
    // reserve takes the total size wanted, not the growth. The base is fetched again each round
    // because growing may move the mapping, so a pointer from an earlier round must not be kept.
    uint8_t* base = static_cast<uint8_t*>(f.reserve(written + chunk));
    ASSERT_NE(base, nullptr);
    ASSERT_GE(f.mapping, written + chunk);
    for (uint64_t i = 0; i < chunk; ++i) base[written + i] = uint8_t((written + i) * 31);
    written += chunk;
    // close cuts the file to this length; without it the bytes written would be lost or the spare
    // room kept.
    f.length = written;
  }
  f.close();
  EXPECT_EQ(size_of(path), (long long)total);
  const std::string back = read(path);
  ASSERT_EQ(back.size(), total);
  bool same = true;
  // Recomputes the byte from its position, so a chunk written to the wrong place or lost in a
  // remapping shows up. The loop ends at the first difference.
  for (uint64_t i = 0; i < total && same; ++i) same = uint8_t(back[i]) == uint8_t(i * 31);
  EXPECT_TRUE(same);

  // Writing replaces an existing file; with nothing written it ends empty.
  ASSERT_NE(f.open(w(path).chars(), true), nullptr);
  // length was left at 0, so the old contents are gone and no spare room remains.
  f.close();
  EXPECT_EQ(size_of(path), 0);

  // A length beyond what was mapped is cut to the mapping.
  ASSERT_NE(f.open(w(path).chars(), true), nullptr);
  std::memcpy(f.data, "abc", 3);
  // The mapping is larger than the three bytes copied; length is what brings the file down to 3.
  f.length = 3;
  f.close();
  EXPECT_EQ(read(path), "abc");
}

TEST_F(mm_file, home_urls_open_beside_the_program) {
  char exe[PATH_MAX];
  // readlink adds no terminator, so one byte is held back for the zero set below.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  ASSERT_GT(n, 0);
  exe[n] = 0;
  std::string folder(exe);
  // Keeps the final slash, so the name can be appended directly.
  folder.resize(folder.rfind('/') + 1);
  // The process id keeps runs that share the program's folder from using the same file.
  const std::string name = "dravin-home-test-" + std::to_string(getpid()) + ".txt";
  std::ofstream(folder + name) << "home";
  tool::mm_file f;
  const void* p = f.open(w("home://" + name).chars());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::string(static_cast<const char*>(p), 4), "home");
  f.close();
  std::remove((folder + name).c_str());
}

using filesystem = scratch;

TEST_F(filesystem, is_file_and_patterns) {
  put("a.txt", "a");
  mkdir((dir + "/sub").c_str(), 0755);
  EXPECT_TRUE(tool::filesystem::is_file(w(dir + "/a.txt").chars()));
  EXPECT_TRUE(tool::filesystem::is_file(tool::make_slice((dir + "/a.txt").c_str())));
  EXPECT_FALSE(tool::filesystem::is_file(w(dir + "/sub").chars()));
  EXPECT_FALSE(tool::filesystem::is_file(w(dir).chars()));
  EXPECT_FALSE(tool::filesystem::is_file(w(dir + "/").chars()));
  EXPECT_FALSE(tool::filesystem::is_file(w(dir + "/none").chars()));
  EXPECT_FALSE(tool::filesystem::is_file(tool::slice<char16_t>()));
  // Patterns: the first match decides.
  EXPECT_TRUE(tool::filesystem::is_file(w(dir + "/*.txt").chars()));
  // A question mark stands for one character, so this fits "a.txt".
  EXPECT_TRUE(tool::filesystem::is_file(w(dir + "/?.t?t").chars()));
  // "sub" is the sole match and it is a folder.
  EXPECT_FALSE(tool::filesystem::is_file(w(dir + "/s*").chars()));
  EXPECT_FALSE(tool::filesystem::is_file(w(dir + "/*").chars()));  // "." comes first
  EXPECT_FALSE(tool::filesystem::is_file(w(dir + "/*.png").chars()));
}

TEST(filesystem_mime, extensions_and_names) {
  struct mime_case {
    const char16_t* arg;
    const char* type;
  };
  // The last dot decides, so "x.tar.gz" is looked up as gz, and case is ignored. A dot in a folder
  // name does not count: "a.b/noext" has no extension.
  const mime_case cases[] = {
      {u"picture.png", "image/png"},
      {u".png", "image/png"},
      {u"/a.b/c.PNG", "image/png"},
      {u".HTML", "text/html"},
      {u"x.tar.gz", "application/x-gzip"},
      {u"noext", nullptr},
      {u"a.b/noext", nullptr},
      {u"", nullptr},
      {u".", nullptr},
      {u"x.unknownext", nullptr},
  };
  for (const mime_case& c : cases) {
    SCOPED_TRACE(u8(tool::make_slice(c.arg)));
    // Starts with a marker text, because a failed lookup must leave the output as it was.
    tool::ustring out = u"untouched";
    const bool found = tool::filesystem::mime_type(tool::make_slice(c.arg), out);
    EXPECT_EQ(found, c.type != nullptr);
    EXPECT_EQ(u8(out), c.type ? c.type : "untouched");
  }
}

struct listed {
  std::string name, label;
  int flags;
};

// Collects what list reports, in the order reported. A stop_after of 0 means no limit.
std::vector<listed> list_all(const tool::ustring& pattern, int* count = nullptr, size_t stop_after = 0) {
  std::vector<listed> out;
  auto record = [&](tool::slice<char16_t> name, tool::slice<char16_t> label, int flags) {
    out.push_back({u8(name), u8(label), flags});
    // The entry is stored before the answer is given, so the one that stops the listing is still
    // counted: a limit of 3 gives three entries.
    return stop_after == 0 || out.size() < stop_after;
  };
  const int n = tool::filesystem::list(pattern.chars(), record);
  if (count) *count = n;
  return out;
}

TEST_F(filesystem, list_pattern_with_flags) {
  using namespace tool::filesystem;
  put("a.txt", "a");
  put("b.TXT", "b");
  put(".hidden", "h");
  put("ro.txt", "r");
  chmod((dir + "/ro.txt").c_str(), 0444);
  mkdir((dir + "/sub").c_str(), 0755);
  // A pipe is neither a file nor a folder, and is listed with the system flag.
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0644), 0);

  int count = 0;
  // "*.*" takes in names without a dot too, such as "pipe" and "sub".
  const std::vector<listed> all = list_all(w(dir + "/*.*"), &count);
  // Compared index by index below, so the listing has to come sorted by name, with the two dot
  // folders included.
  const std::vector<std::pair<std::string, int>> expect = {
      {".", entry_folder}, {"..", entry_folder},   {".hidden", entry_hidden},   {"a.txt", 0},
      {"b.TXT", 0},        {"pipe", entry_system}, {"ro.txt", entry_read_only}, {"sub", entry_folder},
  };
  ASSERT_EQ(all.size(), expect.size());
  EXPECT_EQ(count, int(expect.size()));
  for (size_t i = 0; i < expect.size(); ++i) {
    EXPECT_EQ(all[i].name, expect[i].first);
    EXPECT_EQ(all[i].flags, expect[i].second) << all[i].name;
    EXPECT_EQ(all[i].label, "");
  }

  // Case-sensitive patterns, a file URL, a single name, a stopping callback.
  std::vector<listed> txt = list_all(w(dir + "/*.txt"));
  // "b.TXT" is left out, since patterns respect case.
  ASSERT_EQ(txt.size(), 2u);
  EXPECT_EQ(txt[0].name, "a.txt");
  EXPECT_EQ(txt[1].name, "ro.txt");
  const tool::string u = tool::url::path_to_url(tool::make_slice((dir + "/*.txt").c_str()));
  EXPECT_EQ(list_all(w(u.c_str())).size(), 2u);
  std::vector<listed> one = list_all(w(dir + "/sub"));
  ASSERT_EQ(one.size(), 1u);
  // Without a wildcard the folder itself is the entry, not its contents.
  EXPECT_EQ(one[0].flags, entry_folder);
  list_all(w(dir + "/*"), &count, 3);
  EXPECT_EQ(count, 3);
  EXPECT_EQ(list_all(w(dir + "/*.none"), &count).size(), 0u);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(tool::filesystem::list(tool::slice<char16_t>(), [](auto, auto, int) { return true; }), 0);
}

TEST(filesystem_list, mounted_file_systems) {
  using namespace tool::filesystem;
  int count = 0;
  // This pattern at the root lists the mounted file systems and not the entries of the root
  // folder.
  const std::vector<listed> mounts = list_all(tool::ustring(u"/*.*"), &count);
  ASSERT_FALSE(mounts.empty());
  EXPECT_EQ(count, int(mounts.size()));
  bool root = false;
  for (const listed& m : mounts) {
    EXPECT_TRUE(m.flags & entry_folder);
    // No flag other than folder and read-only may be set.
    EXPECT_EQ(m.flags & ~(entry_folder | entry_read_only), 0);
    EXPECT_FALSE(m.label.empty());
    if (m.name == "/") root = true;
  }
  EXPECT_TRUE(root);
  list_all(tool::ustring(u"file:///*.*"), &count, 1);
  EXPECT_EQ(count, 1);
}

TEST_F(filesystem, scan_with_and_without_stat) {
  put("one.txt", "1");
  put("two.bin", "22");
  mkdir((dir + "/sub").c_str(), 0755);
  // The target does not exist, so the link can be listed but not followed by a stat.
  ASSERT_EQ(symlink((dir + "/gone").c_str(), (dir + "/dangling").c_str()), 0);

  struct seen {
    std::string name;
    uv_dirent_type_t type;
    uint64_t size;
  };
  std::vector<seen> got;
  auto collect = [&](tool::filesystem::dir_entry& e) { got.push_back({u8(e.name), e.type, e.stat.st_size}); };
  // The pointer leads into got, so it is good only until the next scan or clear changes the
  // vector.
  auto find = [&](const std::string& n) -> const seen* {
    for (const seen& s : got)
      if (s.name == n) return &s;
    return nullptr;
  };

  // Without a trailing slash, stat-ing each entry: the dangling link is skipped.
  EXPECT_EQ(tool::filesystem::scan(w(dir).chars(), collect, true), 3);
  ASSERT_EQ(got.size(), 3u);
  ASSERT_NE(find("one.txt"), nullptr);
  EXPECT_EQ(find("one.txt")->size, 1u);
  EXPECT_EQ(find("one.txt")->type, UV_DIRENT_FILE);
  EXPECT_EQ(find("two.bin")->size, 2u);
  EXPECT_EQ(find("sub")->type, UV_DIRENT_DIR);
  EXPECT_EQ(find("dangling"), nullptr);

  // collect appends, so the first scan's entries have to go before the second.
  got.clear();
  const tool::string u = tool::url::path_to_url(tool::make_slice((dir + "/").c_str()));
  // Nothing is stat-ed now, so the dangling link counts as a fourth entry and shows its own type.
  EXPECT_EQ(tool::filesystem::scan(w(u.c_str()).chars(), collect, false), 4);
  ASSERT_NE(find("dangling"), nullptr);
  EXPECT_EQ(find("dangling")->type, UV_DIRENT_LINK);
  EXPECT_EQ(find("one.txt")->size, 0u);  // not stat-ed

  // A failure comes back as a negative libuv code in place of the count.
  EXPECT_EQ(tool::filesystem::scan(w(dir + "/none").chars(), collect, false), UV_ENOENT);
}

}  // namespace
