#include "engine/jsengine/storage/objstore/db_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/objstore_helpers.h"

namespace {

using objstore_test::read_file;
using objstore_test::temp_dir;

struct aligned_page {
  aligned_page() : p(static_cast<uint8_t*>(allocateBuffer(4096))) {}
  ~aligned_page() { freeBuffer(p, 4096); }
  uint8_t* p;
};

TEST(DbFile, TransfersWholePagesAndReportsShortReads) {
  temp_dir dir;
  const std::string path = dir.file("a.db");
  for (int flags : {0, int(dbFile::no_buffering), dbFile::no_buffering | dbFile::sequential}) {
    SCOPED_TRACE(flags);
    dbFile f;
    ASSERT_EQ(f.open(path.c_str(), flags | dbFile::truncate), 0);
    aligned_page page;
    std::memset(page.p, 0x5A, 4096);
    EXPECT_EQ(f.write(8192, page.p, 4096), 0);
    std::memset(page.p, 0, 4096);
    EXPECT_EQ(f.read(8192, page.p, 4096), 0);
    EXPECT_EQ(page.p[4095], 0x5A);
    // At the end of the file a read moves nothing: -1, which the pool turns
    // into a page of zeros.
    EXPECT_EQ(f.read(12288, page.p, 4096), dbFile::eof);
    // A hole before the written page reads as zeros.
    EXPECT_EQ(f.read(0, page.p, 4096), 0);
    EXPECT_EQ(page.p[0], 0);
    EXPECT_EQ(f.flush(), 0);
    EXPECT_EQ(f.setSize(4096), 0);
    EXPECT_EQ(f.read(4096, page.p, 4096), dbFile::eof);
    EXPECT_EQ(f.close(), 0);
    EXPECT_EQ(read_file(path).size(), 4096u);
  }
}

TEST(DbFile, WritesPagesFromSeparateBuffersInOneGo) {
  temp_dir dir;
  const std::string path = dir.file("pages.db");
  dbFile f;
  ASSERT_EQ(f.open(path.c_str(), dbFile::no_buffering), 0);
  aligned_page a, b, c;
  std::memset(a.p, 'a', 4096);
  std::memset(b.p, 'b', 4096);
  std::memset(c.p, 'c', 4096);
  uint8_t* pages[] = {a.p, b.p, c.p};
  EXPECT_EQ(f.writePages(8192, pages, 3), 0);
  // Runs at scattered positions, submitted together.
  uint8_t* one[] = {c.p};
  uint8_t* two[] = {b.p, a.p};
  const dbFile::pageRun runs[] = {{0, one, 1}, {40960, two, 2}, {24576, pages, 1}};
  EXPECT_EQ(f.writeRuns(runs, 3), 0);
  f.close();
  const std::vector<uint8_t> bytes = read_file(path);
  ASSERT_EQ(bytes.size(), 12u * 4096);
  struct row {
    size_t page;
    uint8_t want;
  } rows[] = {{0, 'c'}, {1, 0}, {2, 'a'}, {3, 'b'}, {4, 'c'}, {6, 'a'}, {10, 'b'}, {11, 'a'}};
  for (const row& r : rows) {
    EXPECT_EQ(bytes[r.page * 4096], r.want) << r.page;
    EXPECT_EQ(bytes[r.page * 4096 + 4095], r.want) << r.page;
  }
}

// The status flags (octal, as the system shows them) of this process's
// descriptor open on `path`; empty when none is.
std::string open_flags_of(const std::string& path) {
  const std::string wanted = std::filesystem::canonical(path).string();
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    if (std::filesystem::read_symlink(fd.path(), ec).string() != wanted) continue;
    const std::vector<uint8_t> info = read_file("/proc/self/fdinfo/" + fd.path().filename().string());
    const std::string text(info.begin(), info.end());
    const size_t at = text.find("flags:");
    if (at == std::string::npos) return std::string();
    const size_t start = text.find_first_not_of(" \t", at + 6);
    return text.substr(start, text.find('\n', start) - start);
  }
  return std::string();
}

// Pool pages travel through the system cache whatever the flags: a page the
// pool let go is read back from memory, not from the device, and the flush
// still reaches the device.
TEST(DbFile, PagesGoThroughTheSystemCache) {
  temp_dir dir;
  const std::string path = dir.file("cached.db");
  for (int flags : {0, int(dbFile::no_buffering), dbFile::no_buffering | dbFile::sequential}) {
    SCOPED_TRACE(flags);
    dbFile f;
    ASSERT_EQ(f.open(path.c_str(), flags), 0);
    const std::string octal = open_flags_of(path);
    ASSERT_FALSE(octal.empty());
    EXPECT_EQ(std::stoul(octal, nullptr, 8) & unsigned(O_DIRECT), 0u) << octal;
    // An odd position and size, which a transfer past the cache refuses.
    const char text[] = "seven bytes";
    EXPECT_EQ(f.write(4097, text, 7), 0);
    char back[8] = {};
    EXPECT_EQ(f.read(4097, back, 7), 0);
    EXPECT_STREQ(back, "seven b");
    EXPECT_EQ(f.flush(), 0);
  }
}

TEST(DbFile, OneWriterOrManyReaders) {
  temp_dir dir;
  const std::string path = dir.file("locked.db");
  dbFile writer, second, reader, reader2;
  ASSERT_EQ(writer.open(path.c_str(), dbFile::no_buffering), 0);
  // The exclusive lock refuses a second writer and readers beside it.
  EXPECT_EQ(second.open(path.c_str(), 0), EWOULDBLOCK);
  EXPECT_EQ(reader.open(path.c_str(), dbFile::read_only), EWOULDBLOCK);
  // Truncating needs the lock first: the writer's file is left as it is.
  aligned_page page;
  std::memset(page.p, 1, 4096);
  ASSERT_EQ(writer.write(0, page.p, 4096), 0);
  EXPECT_EQ(second.open(path.c_str(), dbFile::truncate), EWOULDBLOCK);
  EXPECT_EQ(read_file(path).size(), 4096u);
  writer.close();
  EXPECT_EQ(reader.open(path.c_str(), dbFile::read_only), 0);
  EXPECT_EQ(reader2.open(path.c_str(), dbFile::read_only), 0);
  EXPECT_EQ(second.open(path.c_str(), 0), EWOULDBLOCK);
  // A read-only file cannot be written.
  EXPECT_NE(reader.write(0, page.p, 4096), 0);
}

TEST(DbFile, ReadOnlyNeedsAnExistingFileAndTruncateEmpties) {
  temp_dir dir;
  dbFile f;
  EXPECT_EQ(f.open(dir.file("missing.db").c_str(), dbFile::read_only), ENOENT);
  objstore_test::write_file(dir.file("full.db"), std::vector<uint8_t>(10000, 7));
  // Truncate is ignored for a read-only file.
  ASSERT_EQ(f.open(dir.file("full.db").c_str(), dbFile::read_only | dbFile::truncate), 0);
  f.close();
  EXPECT_EQ(read_file(dir.file("full.db")).size(), 10000u);
  ASSERT_EQ(f.open(dir.file("full.db").c_str(), dbFile::truncate), 0);
  f.close();
  EXPECT_EQ(read_file(dir.file("full.db")).size(), 0u);
  // Paths of any length: no 260-character limit.
  std::string deep = dir.path();
  while (deep.size() < 400) deep += "/" + std::string(40, 'd');
  std::filesystem::create_directories(deep);
  EXPECT_EQ(f.open((deep + "/long.db").c_str(), 0), 0);
}

TEST(DbFile, ErrorTexts) {
  char buf[128];
  struct row {
    int status;
    const char* want;
  } rows[] = {
      {0, "No error"},
      {dbFile::eof, "Transfer less bytes than specified"},
      {ENOENT, "No such file or directory"},
      {99999, "unknown error 99999"},  // a number the system has no text for
  };
  for (const row& r : rows) {
    dbFile::errorText(r.status, buf, sizeof buf);
    EXPECT_STREQ(buf, r.want);
  }
}

TEST(DbFile, BuffersArePageAlignedAndZeroed) {
  uint8_t* p = static_cast<uint8_t*>(allocateBuffer(3 * 4096));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 4096, 0u);
  for (int i = 0; i < 3 * 4096; ++i) ASSERT_EQ(p[i], 0);
  freeBuffer(p, 3 * 4096);
  EXPECT_EQ(allocateBuffer(0), nullptr);
}

}  // namespace
