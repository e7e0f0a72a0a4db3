#include "engine/jsengine/storage/objstore/db_multi_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/objstore_helpers.h"

namespace {

using objstore_test::read_file;
using objstore_test::temp_dir;

// Bytes that tell every position apart.
std::vector<uint8_t> pattern(size_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t((i * 131 + seed * 7 + (i >> 12)) & 0xFF);
  return v;
}

// Where a byte of the address space is expected: segment file and position.
struct place {
  int segment;
  uint64_t at;
};

void check_layout(dbFile& set, const std::vector<std::string>& files, uint32_t pos, size_t n,
                  place (*where)(uint64_t)) {
  const std::vector<uint8_t> data = pattern(n, pos);
  uint8_t* buf = static_cast<uint8_t*>(allocateBuffer(n));
  std::copy(data.begin(), data.end(), buf);
  ASSERT_EQ(set.write(pos, buf, n), 0);
  std::fill(buf, buf + n, 0);
  ASSERT_EQ(set.read(pos, buf, n), 0);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), buf));
  freeBuffer(buf, n);
  ASSERT_EQ(set.flush(), 0);
  std::vector<std::vector<uint8_t>> bytes;
  for (const std::string& f : files) bytes.push_back(read_file(f));
  for (size_t i = 0; i < n; i += 512) {
    const place p = where(pos + i);
    ASSERT_LT(p.at, bytes[p.segment].size()) << "byte " << pos + i;
    EXPECT_EQ(bytes[p.segment][p.at], data[i]) << "byte " << pos + i;
  }
}

TEST(DbMultiFile, SegmentsFollowEachOther) {
  temp_dir dir;
  const std::vector<std::string> files = {dir.file("s0"), dir.file("s1"), dir.file("s2")};
  // 100 pages, then a segment whose data starts 4096 bytes into its file,
  // then a size-less last segment that takes the rest.
  const dbSegmentDescription d[] = {{files[0].c_str(), 100, 0}, {files[1].c_str(), 10, 4096}, {files[2].c_str(), 0, 0}};
  dbMultiFile set;
  ASSERT_EQ(set.open(3, d, dbFile::no_buffering), 0);
  // A transfer across the first boundary is split in two; one across the
  // second lands past the offset of the middle segment.
  check_layout(set, files, 100 * 4096 - 8192, 16384, [](uint64_t p) -> place {
    if (p < 409600) return {0, p};
    if (p < 409600 + 40960) return {1, p - 409600 + 4096};
    return {2, p - 450560};
  });
  check_layout(set, files, 409600 + 40960 - 4096, 3 * 4096, [](uint64_t p) -> place {
    if (p < 409600 + 40960) return {1, p - 409600 + 4096};
    return {2, p - 450560};
  });
  EXPECT_EQ(set.setSize(0), 0);  // does nothing
  EXPECT_EQ(set.close(), 0);
  EXPECT_EQ(set.segmentCount(), 0);
}

TEST(DbMultiFile, ASizelessSegmentInTheMiddleHoldsNothing) {
  temp_dir dir;
  const std::vector<std::string> files = {dir.file("a"), dir.file("b"), dir.file("c")};
  const dbSegmentDescription d[] = {{files[0].c_str(), 2, 0}, {files[1].c_str(), 0, 0}, {files[2].c_str(), 0, 0}};
  dbMultiFile set;
  ASSERT_EQ(set.open(3, d, 0), 0);
  check_layout(set, files, 4096, 8192, [](uint64_t p) -> place { return p < 8192 ? place{0, p} : place{2, p - 8192}; });
  EXPECT_TRUE(read_file(files[1]).empty());
}

TEST(DbMultiFile, AFailingSegmentClosesTheOthers) {
  temp_dir dir;
  const std::string good = dir.file("good"), missing = dir.file("no/such/folder");
  const dbSegmentDescription d[] = {{missing.c_str(), 1, 0}, {good.c_str(), 0, 0}};
  dbMultiFile set;
  EXPECT_EQ(set.open(2, d, 0), ENOENT);
  // The good segment was closed again: a writer can take it.
  dbFile f;
  EXPECT_EQ(f.open(good.c_str(), 0), 0);
}

TEST(DbRaidFile, StripesBlocksOverTheSegments) {
  temp_dir dir;
  {
    // Two files, 1 MiB blocks: position 1 MiB is at 0 of the second file,
    // position 2 MiB at 1 MiB of the first.
    const std::vector<std::string> files = {dir.file("r0"), dir.file("r1")};
    const dbSegmentDescription d[] = {{files[0].c_str(), 0, 0}, {files[1].c_str(), 0, 0}};
    dbRaidFile set(1 << 20);
    ASSERT_EQ(set.open(2, d, dbFile::no_buffering), 0);
    check_layout(set, files, (1 << 20) - 4096, (1 << 20) + 8192, [](uint64_t p) -> place {
      const uint64_t block = p >> 20;
      return {int(block % 2), (block / 2) * (1 << 20) + (p & 0xFFFFF)};
    });
  }
  {
    // Three files, 64 KiB blocks, the second one's data 8192 bytes in.
    const std::vector<std::string> files = {dir.file("t0"), dir.file("t1"), dir.file("t2")};
    const dbSegmentDescription d[] = {{files[0].c_str(), 0, 0}, {files[1].c_str(), 0, 8192}, {files[2].c_str(), 0, 0}};
    dbRaidFile set(65536);
    ASSERT_EQ(set.open(3, d, 0), 0);
    check_layout(set, files, 65536 * 2 - 4096, 65536 * 3, [](uint64_t p) -> place {
      const uint64_t block = p / 65536;
      const int s = int(block % 3);
      return {s, (block / 3) * 65536 + (s == 1 ? 8192 : 0) + p % 65536};
    });
  }
}

}  // namespace
