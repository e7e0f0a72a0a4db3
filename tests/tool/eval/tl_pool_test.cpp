#include "engine/tool/eval/tl_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "engine/tool/tl_value.h"
#include "tests/support/report_recorder.h"

namespace {

TEST(Pool, EqualValuesShareAnIndexInFirstInternOrder) {
  tool::pool<tool::value> p(3);  // few buckets: collisions are the normal case
  struct row {
    tool::value v;
    int index;
  } rows[] = {
      {tool::value(1), 0},   {tool::value(u"one"), 1}, {tool::value(1), 0},  // the same integer
      {tool::value(1.5), 2}, {tool::value(u"one"), 1},                       // an equal string from another block
      {tool::value(2), 3},
  };
  for (const row& r : rows) EXPECT_EQ(p.intern(r.v), r.index);
  EXPECT_EQ(p.size(), 4);
  EXPECT_EQ(p.get(2), tool::value(1.5));
  EXPECT_EQ(p.find(tool::value(2)), 3);
  EXPECT_EQ(p.find(tool::value(99)), -1);  // find adds nothing
  EXPECT_EQ(p.size(), 4);
  {
    dravin_test::report_recorder rec;
    EXPECT_TRUE(p.get(4).is_undefined());
    EXPECT_EQ(rec.size(), 1u);
  }
  p.clear();
  EXPECT_EQ(p.size(), 0);
  EXPECT_EQ(p.intern(tool::value(2)), 0);  // indexes start again
}

// Values that compare equal as values but are not the same constant: a URL
// and a plain string of one text, texts that differ after a zero character.
TEST(Pool, ValuesPoolByKindUnitsAndWholeText) {
  tool::pool<tool::value> p(36);
  const char16_t nul_b[] = {u'a', 0, u'b'}, nul_c[] = {u'a', 0, u'c'};
  EXPECT_EQ(p.intern(tool::value(u"a")), 0);
  EXPECT_EQ(p.intern(tool::value(u"a", tool::value::string_url)), 1);
  EXPECT_EQ(p.intern(tool::value(tool::slice<char16_t>(nul_b, 3))), 2);
  EXPECT_EQ(p.intern(tool::value(tool::slice<char16_t>(nul_c, 3))), 3);
  EXPECT_EQ(p.intern(tool::value(tool::slice<char16_t>(nul_b, 3))), 2);
  EXPECT_EQ(p.intern(tool::value(1.0)), 4);  // a float is no int
  EXPECT_EQ(p.intern(tool::value(true)), 5);
  EXPECT_EQ(p.intern(tool::value(1)), 6);
}

TEST(Pool, WideStringsWithoutCase) {
  tool::pool<tool::ustring, tool::ustring_ignore_case> p(36);
  EXPECT_EQ(p.intern(tool::ustring(u"Content-Type")), 0);
  EXPECT_EQ(p.intern(tool::ustring(u"content-type")), 0);
  EXPECT_EQ(p.intern(tool::ustring(u"CONTENT-TYPE")), 0);
  EXPECT_EQ(p.intern(tool::ustring(u"ÄRGER")), 1);
  EXPECT_EQ(p.intern(tool::ustring(u"ärger")), 1);  // the engine's case map, not ASCII only
  EXPECT_EQ(p.intern(tool::ustring(u"content-typ")), 2);
  EXPECT_TRUE(p.get(0) == u"Content-Type");  // the first spelling is kept
}

// Equality that parks the calling thread inside the pool's lock until told
// to go on.
std::atomic<bool> inside{false}, go{false};
struct parking_traits {
  static uint32_t hash(const int&) { return 0; }
  static bool equal(const int& a, const int& b) {
    if (a == 2 || b == 2) {
      inside = true;
      while (!go) std::this_thread::yield();
    }
    return a == b;
  }
};

// Destroying a pool waits for an operation another thread runs in it.
TEST(Pool, DestructionWaitsForTheLock) {
  auto* p = new tool::pool<int, parking_traits>(1);
  p->intern(1);
  std::thread user([p] { p->intern(2); });  // compares 2 with 1: parks under the lock
  while (!inside) std::this_thread::yield();
  std::atomic<bool> destroyed{false};
  std::thread killer([p, &destroyed] {
    delete p;
    destroyed = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(destroyed);
  go = true;
  user.join();
  killer.join();
  EXPECT_TRUE(destroyed);
}

}  // namespace
