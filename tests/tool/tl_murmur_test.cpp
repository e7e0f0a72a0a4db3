#include "engine/tool/tl_murmur.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Published MurmurHash3 x86_32 check values.
TEST(Murmur3, KnownVectors) {
  const struct {
    const char* text;
    uint32_t length;
    uint32_t seed;
    uint32_t hash;
  } cases[] = {
      {"", 0, 0, 0x00000000},
      {"", 0, 1, 0x514E28B7},
      {"", 0, 0xFFFFFFFF, 0x81F16F39},
      {"\0\0\0\0", 4, 0, 0x2362F9DE},
      {"aaaa", 4, 0x9747B28C, 0x5A97808A},
      {"aaa", 3, 0x9747B28C, 0x283E0130},
      {"aa", 2, 0x9747B28C, 0x5D211726},
      {"a", 1, 0x9747B28C, 0x7FA09EA6},
      {"abcd", 4, 0x9747B28C, 0xF0478627},
      {"abc", 3, 0x9747B28C, 0xC84A62DD},
      {"ab", 2, 0x9747B28C, 0x74875592},
      {"Hello, world!", 13, 0x9747B28C, 0x24884CBA},
      {"The quick brown fox jumps over the lazy dog", 43, 0x9747B28C, 0x2FA826CD},
  };
  for (const auto& c : cases) EXPECT_EQ(tool::murmur3_32(c.text, c.length, c.seed), c.hash) << c.text;
}

TEST(Murmur3, SliceHashCoversEveryByteWithSeed37) {
  const char text[] = "abcdefg";
  EXPECT_EQ(tool::slice_hash(tool::slice<char>(text, 7u)), tool::murmur3_32(text, 7, 37));
  const uint32_t words[] = {1, 2, 3};
  EXPECT_EQ(tool::slice_hash(tool::slice<uint32_t>(words, 3u)), tool::murmur3_32(words, 12, 37));
  // Arrays that differ only past their first `length` bytes hash apart.
  const uint32_t other[] = {1, 2, 4};
  EXPECT_NE(tool::slice_hash(tool::slice<uint32_t>(words, 3u)), tool::slice_hash(tool::slice<uint32_t>(other, 3u)));
  EXPECT_EQ(tool::slice_hash(tool::slice<char>()), tool::murmur3_32(nullptr, 0, 37));
}

}  // namespace
