#include "engine/tool/tl_thread_slot.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct thing {
  int n;
};

TEST(ThreadSlot, EachThreadSeesOnlyWhatItStored) {
  tool::thread_slot<thing> slot;
  ASSERT_TRUE(slot.is_usable());
  EXPECT_EQ(slot.get(), nullptr);
  thing mine{1}, theirs{2};
  slot.set(&mine);
  thing* seen_by_new_thread = &theirs;
  thing* after_set = nullptr;
  std::thread t([&] {
    seen_by_new_thread = slot.get();  // a thread that never stored reads null
    slot.set(&theirs);
    after_set = slot.get();
  });
  t.join();
  EXPECT_EQ(seen_by_new_thread, nullptr);
  EXPECT_EQ(after_set, &theirs);
  EXPECT_EQ(slot.get(), &mine);
  slot.set(nullptr);
  EXPECT_EQ(slot.get(), nullptr);
  EXPECT_EQ(mine.n, 1);  // the slot never touches what it points to
}

TEST(ThreadSlot, SlotsAreIndependentAndKeysAreReleased) {
  thing a{1}, b{2};
  for (int round = 0; round < 2000; ++round) {  // more than the system's key limit: each is given back
    tool::thread_slot<thing> x, y;
    ASSERT_TRUE(x.is_usable() && y.is_usable()) << round;
    x.set(&a);
    y.set(&b);
    ASSERT_EQ(x.get(), &a);
    ASSERT_EQ(y.get(), &b);
  }
  // A fresh slot that reuses a released key starts null again.
  tool::thread_slot<thing> fresh;
  EXPECT_EQ(fresh.get(), nullptr);
}

}  // namespace
