// The virtual-key table: its entries against the mapping written out here
// key by key, the reverse lookup and the state query's edges.
#include "engine/html/behaviors/html_key_table.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using namespace html;

// The mapping as the platform's virtual keys name it; every key not here
// has no code.
std::map<uint32_t, int> expected_codes() {
  std::map<uint32_t, int> m;
  for (uint32_t vk = 0x30; vk <= 0x39; ++vk) m[vk] = int(vk);
  for (uint32_t vk = 0x41; vk <= 0x5A; ++vk) m[vk] = int(vk);
  for (uint32_t vk = 0x60; vk <= 0x69; ++vk) m[vk] = 320 + int(vk - 0x60);
  for (uint32_t vk = 0x70; vk <= 0x87; ++vk) m[vk] = 290 + int(vk - 0x70);
  const std::pair<uint32_t, int> named[] = {
      {0x08, 259}, {0x09, 258}, {0x0D, 257}, {0x12, 348}, {0x13, 284}, {0x14, 280}, {0x1B, 256}, {0x20, 32},
      {0x21, 266}, {0x22, 267}, {0x23, 269}, {0x24, 268}, {0x25, 263}, {0x26, 265}, {0x27, 262}, {0x28, 264},
      {0x2C, 283}, {0x2D, 260}, {0x2E, 261}, {0x5B, 343}, {0x5C, 347}, {0x5D, 349}, {0x6A, 332}, {0x6B, 334},
      {0x6D, 333}, {0x6E, 330}, {0x6F, 331}, {0x90, 282}, {0x91, 281}, {0xA0, 340}, {0xA1, 344}, {0xA2, 341},
      {0xA3, 345}, {0xA4, 342}, {0xA5, 346}, {0xBA, 59},  {0xBB, 61},  {0xBC, 44},  {0xBD, 45},  {0xBE, 46},
      {0xBF, 47},  {0xC0, 96},  {0xDB, 91},  {0xDC, 92},  {0xDD, 93},  {0xDE, 39},  {0xE5, 229},  // a key the input
                                                                                                  // method took
  };
  for (const auto& n : named) m[n.first] = n.second;
  return m;
}

class KeyTable : public ::testing::Test {
 public:
  void SetUp() override { init_key_table(); }
  void TearDown() override { init_key_table(); }
};

TEST_F(KeyTable, EveryEntry) {
  const std::map<uint32_t, int> want = expected_codes();
  std::set<int> seen;
  for (uint32_t vk = 0; vk < 512; ++vk) {
    const auto it = want.find(vk);
    EXPECT_EQ(int(key_table[vk]), it == want.end() ? 0 : it->second) << std::hex << vk;
    if (key_table[vk]) EXPECT_TRUE(seen.insert(key_table[vk]).second) << "code " << key_table[vk] << " twice";
  }
  EXPECT_EQ(seen.size(), want.size());
}

TEST_F(KeyTable, Edges) {
  struct row {
    uint32_t vk;
    int code;
  } rows[] = {{0x10, 0}, {0x11, 0}, {0x12, 348}, {0x0C, 0}, {0x6C, 0}, {0xAD, 0}, {256, 0}, {511, 0}, {512, 0}};
  for (const row& r : rows) EXPECT_EQ(key_table_code(r.vk), r.code) << std::hex << r.vk;
  struct back {
    int code;
    uint32_t vk;
  } backs[] = {{348, 0x12}, {259, 0x08}, {92, 0xDC}, {257, 0x0D}, {335, 0}, {336, 0}, {314, 0}, {0, 0}};
  for (const back& b : backs) EXPECT_EQ(key_table_virtual_key(int16_t(b.code)), b.vk) << b.code;
  // A code without a virtual key is never down.
  EXPECT_FALSE(key_table_state(335));
  EXPECT_FALSE(key_table_state(0));
}

// Until it is filled, the table knows no key; clearing empties all of it.
TEST_F(KeyTable, ClearedTableKnowsNoKey) {
  clear_key_table();
  for (uint32_t vk = 0; vk < 512; ++vk) ASSERT_EQ(key_table[vk], 0) << vk;
  EXPECT_EQ(key_table_code(0x41), 0);
  EXPECT_EQ(key_table_virtual_key(65), 0u);
}

}  // namespace
