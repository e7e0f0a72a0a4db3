// The children-changed events of an object's list of children: removals
// from the last to the first, then additions from the first on, each index
// right when told; a gone child (null) is removed and matches nothing; the
// work stays linear in the two lists however long they are.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/win/win_atspi_child_changes.h"

namespace {

using mswin::atspi::child_changes;
using mswin::atspi::diff_children;

// A list of children from a string: each letter a child, '.' a gone one
// (told lists only: a present child is always there).
tool::array<const void*> list_of(const char* letters) {
  static char identities[26];
  tool::array<const void*> out;
  for (const char* p = letters; *p; ++p) out.push(*p == '.' ? nullptr : &identities[*p - 'a']);
  return out;
}

std::vector<int> values(const tool::array<int>& a) { return std::vector<int>(a.head(), a.head() + a.size()); }

// The told list with the changes applied in the order clients hear them.
std::string applied(const char* was, const char* now, const child_changes& c) {
  std::string list = was;
  for (int i : c.removed) list.erase(size_t(i), 1);
  for (int i : c.added) list.insert(size_t(i), 1, now[i]);
  return list;
}

TEST(AtspiChildChanges, RemovalsLastFirstThenAdditionsInOrder) {
  struct Row {
    const char* was;
    const char* now;
    std::vector<int> removed;
    std::vector<int> added;
    const char* why;
  } rows[] = {
      {"abc", "abc", {}, {}, "unchanged"},
      {"", "", {}, {}, "empty both"},
      {"", "ab", {}, {0, 1}, "first children"},
      {"ab", "", {1, 0}, {}, "all removed"},
      {"abc", "ac", {1}, {}, "one removed in the middle"},
      {"abc", "abdc", {}, {2}, "one inserted in the middle"},
      {"abcd", "bxd", {2, 0}, {1}, "removals and an addition"},
      {"abc", "cab", {}, {}, "reordered: no child came or went"},
      {"a.c", "ac", {1}, {}, "a gone child is removed"},
      {"a.c", "abc", {1}, {1}, "a gone child is removed where a new one takes its place"},
      {"ab", "ba", {}, {}, "swapped"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.why);
    const child_changes c = diff_children(list_of(r.was), list_of(r.now));
    EXPECT_EQ(values(c.removed), r.removed);
    EXPECT_EQ(values(c.added), r.added);
    // Whatever the client held, what it holds after the events has the
    // same children as now (the order of kept children is not told).
    std::string after = applied(r.was, r.now, c), want = r.now;
    after.erase(std::remove(after.begin(), after.end(), '.'), after.end());
    std::sort(after.begin(), after.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(after, want);
  }
}

TEST(AtspiChildChanges, WorkIsLinearInTheLists) {
  // A document's body of 20,000 rows: unchanged, one row added at the end,
  // one removed at the front. Comparing every told child with every present
  // one made 400 million comparisons a step.
  constexpr int rows = 20000;
  std::vector<char> nodes(rows + 1);
  tool::array<const void*> was, now, appended, shifted;
  for (int i = 0; i < rows; ++i) was.push(&nodes[size_t(i)]);
  now = was;
  appended = was;
  appended.push(&nodes[rows]);
  for (int i = 1; i < rows; ++i) shifted.push(&nodes[size_t(i)]);
  struct Row {
    const tool::array<const void*>* now;
    int removed, added;
    const char* why;
  } cases[] = {{&now, 0, 0, "unchanged"}, {&appended, 0, 1, "one added"}, {&shifted, 1, 0, "one removed"}};
  for (const Row& r : cases) {
    SCOPED_TRACE(r.why);
    const child_changes c = diff_children(was, *r.now);
    EXPECT_EQ(c.removed.size(), r.removed);
    EXPECT_EQ(c.added.size(), r.added);
    EXPECT_LE(c.probes, 4 * int64_t(was.size() + r.now->size()));
  }
  EXPECT_LE(diff_children(was, now).probes, int64_t(rows));
}

}  // namespace
