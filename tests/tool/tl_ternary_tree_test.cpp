#include "engine/tool/tl_ternary_tree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TernaryTree, FoldingAndExactForms) {
  tool::ternary_tree<char, int> folded;
  tool::ternary_tree<char, int, false> exact;
  for (const char* k : {"width", "min-width", "Width"}) {
    folded.insert(k);
    exact.insert(k);
  }
  // The folding tree takes "Width" for "width"; the exact one keeps both.
  EXPECT_EQ(folded.items.size(), 2);
  EXPECT_EQ(exact.items.size(), 3);
  EXPECT_EQ(folded.find("WIDTH"), 1u);
  EXPECT_EQ(exact.find("WIDTH"), 0u);
  EXPECT_EQ(exact.find("Width"), 3u);
  EXPECT_EQ(exact.find("width"), 1u);
  EXPECT_EQ(exact.find("widt"), 0u);
  EXPECT_EQ(exact.find(""), 0u);
}

// A tree whose node links would pass 16 bits refuses the key and keeps
// every key it holds findable.
TEST(TernaryTree, FullTreeRefusesKeys) {
  tool::ternary_tree<char, int, false> t;
  std::string key;
  uint32_t added = 0;
  for (uint32_t i = 0;; ++i) {
    key = "k" + std::to_string(i) + std::string(40, 'x');
    const uint32_t n = t.insert(key.c_str());
    if (n == 0) break;
    EXPECT_EQ(n, ++added);
  }
  using tree = tool::ternary_tree<char, int, false>;
  EXPECT_LE(uint32_t(t.nodes.size()), tree::max_nodes);
  EXPECT_EQ(t.find(key.c_str()), 0u);  // nothing of the refused key was stored
  for (uint32_t i = 0; i < added; i += 97) {
    key = "k" + std::to_string(i) + std::string(40, 'x');
    EXPECT_EQ(t.find(key.c_str()), i + 1) << key;
  }
  EXPECT_EQ(t.insert("k0xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"), 1u);  // a present key is still found
}

}  // namespace
