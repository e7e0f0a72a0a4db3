#include "engine/tool/tl_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// The orders that trip a quicksort up (sorted, reversed, all equal, few
// distinct values, organ pipe) and random ones, of sizes around the
// insertion-sort threshold and well above it, against std::sort.
TEST(QuickSort, SortsLikeStdSort) {
  std::mt19937 rng(20240531);
  const struct {
    const char* name;
    int (*make)(int i, int n, std::mt19937& rng);
  } shapes[] = {
      {"sorted", [](int i, int, std::mt19937&) { return i; }},
      {"reversed", [](int i, int n, std::mt19937&) { return n - i; }},
      {"equal", [](int, int, std::mt19937&) { return 7; }},
      {"few values", [](int, int, std::mt19937& r) { return int(r() % 3); }},
      {"organ pipe", [](int i, int n, std::mt19937&) { return i < n / 2 ? i : n - i; }},
      {"random", [](int, int, std::mt19937& r) { return int(r() % 1000); }},
  };
  for (const auto& shape : shapes) {
    for (int n : {0, 1, 2, 9, 10, 11, 57, 1000, 20000}) {
      std::vector<int> v(n);
      for (int i = 0; i < n; ++i) v[i] = shape.make(i, n, rng);
      std::vector<int> expect = v;
      std::sort(expect.begin(), expect.end());
      tool::quick_sort(v.data(), n, [](int a, int b) { return a < b; });
      EXPECT_EQ(v, expect) << shape.name << " " << n;
    }
  }
  // A descending order by the predicate.
  std::vector<std::string> words = {"b", "a", "c", "ab"};
  tool::quick_sort(words.data(), int(words.size()), [](const std::string& a, const std::string& b) { return a > b; });
  EXPECT_EQ(words, (std::vector<std::string>{"c", "b", "ab", "a"}));
}

}  // namespace
