#include "engine/jsengine/storage/objstore/db_segment_config.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/support/objstore_helpers.h"

namespace {

using objstore_test::temp_dir;

struct parsed {
  const char* error;
  std::unique_ptr<dbSegmentConfig> config;
};

parsed parse(const temp_dir& dir, const std::string& text) {
  const std::string path = dir.file("@config");
  objstore_test::write_file(path, std::vector<uint8_t>(text.begin(), text.end()));
  parsed p{nullptr, std::make_unique<dbSegmentConfig>()};
  p.error = dbReadSegmentConfig(path.c_str(), *p.config);
  return p;
}

std::string many(int n, const char* suffix) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "seg" + std::to_string(i) + suffix;
  return s;
}

TEST(DbSegmentConfig, Accepts) {
  temp_dir dir;
  struct seg {
    const char* name;
    uint32_t pages, offset;
  };
  struct row {
    std::string text;
    bool raid;
    uint32_t block;
    std::vector<seg> segments;
  } rows[] = {
      // sized segments, the last one size-less: a segmented file
      {"first 100\nsecond", false, 1 << 20, {{"first", 100, 0}, {"second", 0, 0}}},
      // white space of every kind, and an offset cut from the name
      {"\ta[4096] 10 \r\n  b  20\fc", false, 1 << 20, {{"a", 10, 4096}, {"b", 20, 0}, {"c", 0, 0}}},
      // a size-less first name stripes with the default block size
      {"x y", true, 1 << 20, {{"x", 0, 0}, {"y", 0, 0}}},
      // the block size entry is no segment
      {".RaidBlockSize 65536 p q r", true, 65536, {{"p", 0, 0}, {"q", 0, 0}, {"r", 0, 0}}},
      // one segment never stripes
      {"only", false, 1 << 20, {{"only", 0, 0}}},
      // 64 segments are the most
      {many(64, " 1 "), false, 1 << 20, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text.substr(0, 40));
    const parsed p = parse(dir, r.text);
    ASSERT_EQ(p.error, nullptr) << p.error;
    EXPECT_EQ(p.config->raid, r.raid);
    EXPECT_EQ(p.config->raidBlockSize, r.block);
    if (r.segments.empty()) {
      EXPECT_EQ(p.config->nSegments, 64);
      continue;
    }
    ASSERT_EQ(p.config->nSegments, int(r.segments.size()));
    for (size_t i = 0; i < r.segments.size(); ++i) {
      EXPECT_STREQ(p.config->segments[i].name, r.segments[i].name);
      EXPECT_EQ(p.config->segments[i].pages, r.segments[i].pages);
      EXPECT_EQ(p.config->segments[i].offset, r.segments[i].offset);
    }
  }
}

TEST(DbSegmentConfig, Refuses) {
  temp_dir dir;
  struct row {
    std::string text;
    const char* error;
  } rows[] = {
      {"", "File should have at least one segment"},
      {".RaidBlockSize 65536", "File should have at least one segment"},
      {"a 100 b 0", "Invalid segment size"},
      {"a b 100", "segment size should not be specified for raid"},
      {"a 100 b c", "Segment size was not specified"},
      {many(64, " 1 ") + "extra 1", "Too much segments"},
      {many(64, " 1 ") + ".RaidBlockSize 4096", "Too much segments"},
      // What the format cannot hold: sizes that would wrap 32-bit
      // positions, offsets beyond them, block sizes striping cannot use,
      // and names longer than the name buffer.
      {"a -5 b", "Invalid segment size"},
      {"a 1048576 b", "Invalid segment size"},
      {"a 99999999999999999999999 b", "Invalid segment size"},
      {"a[4294967296] 10", "Invalid segment offset"},
      {"a[x] 10", "Invalid segment offset"},
      {"a[12]z 10", "Invalid segment offset"},
      {".RaidBlockSize a b", "Invalid raid block size"},
      {".RaidBlockSize", "Invalid raid block size"},
      {".RaidBlockSize 4294967296 a b", "Invalid raid block size"},
      {".RaidBlockSize 0 a b", "Invalid segment size"},
      {std::string(1024, 'n') + " 10", "Segment name is too long"},
      {"a 10 " + std::string(5000, '7'), "Segment name is too long"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text.substr(0, 60));
    const parsed p = parse(dir, r.text);
    ASSERT_NE(p.error, nullptr);
    EXPECT_STREQ(p.error, r.error);
    EXPECT_EQ(p.config->nSegments, 0);
  }
  dbSegmentConfig config;
  EXPECT_STREQ(dbReadSegmentConfig(dir.file("@absent").c_str(), config), "Failed to open database configuration file");
  // A name of exactly 1023 bytes still fits.
  EXPECT_EQ(parse(dir, std::string(1023, 'n') + " 10").error, nullptr);
}

}  // namespace
