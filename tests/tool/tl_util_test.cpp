/*
 * Checks that tool::mutex can be taken again by the thread that holds it, keeps other threads out,
 * and is released by its guard when a scope ends, also through an exception. A contender thread
 * tries to take the lock and fulfils a promise once it has been in and out, so a timed wait on the
 * future shows whether it is blocked. The mutex has to be fully unlocked before a contender is
 * destroyed, because its destructor joins the thread.
 */
#include "engine/tool/tl_util.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Starts a thread that locks m, records that it got in, and unlocks.
struct contender {
  std::atomic<bool> entered{false};
  std::promise<void> done;
  std::thread t;
  explicit contender(tool::mutex& m) {
    // Started in the body, after the flag and the promise it uses have been constructed.
    t = std::thread([this, &m] {
      m.lock();
      entered = true;
      m.unlock();
      done.set_value();
    });
  }
  ~contender() { t.join(); }
};

TEST(Mutex, ReentersOnOneThreadAndExcludesAnother) {
  tool::mutex& g = tool::global_mutex();
  EXPECT_EQ(&g, &tool::global_mutex());
  g.lock();
  g.lock();  // the holder re-enters without blocking
  {
    contender other(g);
    std::future<void> f = other.done.get_future();
    EXPECT_EQ(f.wait_for(100ms), std::future_status::timeout);
    EXPECT_FALSE(other.entered);
    g.unlock();
    EXPECT_EQ(f.wait_for(100ms), std::future_status::timeout);
    EXPECT_FALSE(other.entered);  // still held once
    g.unlock();
    EXPECT_EQ(f.wait_for(30s), std::future_status::ready);
    EXPECT_TRUE(other.entered);
  }
}

TEST(Mutex, GuardUnlocksOnEveryWayOut) {
  tool::mutex m;
  auto locked_and_throw = [&m] {
    tool::mutex_guard g(&m);
    tool::mutex_guard again(&m);
    throw std::runtime_error("x");
  };
  EXPECT_THROW(locked_and_throw(), std::runtime_error);
  { tool::mutex_guard g(&m); }
  contender other(m);
  std::future<void> f = other.done.get_future();
  const bool free = f.wait_for(30s) == std::future_status::ready;
  EXPECT_TRUE(free);
  if (!free) m.unlock();  // let the contender finish rather than hang
}

TEST(Mutex, ProtectsACounterAcrossThreads) {
  tool::mutex m;
  long counter = 0;
  std::thread ts[4];
  for (auto& t : ts) {
    t = std::thread([&] {
      for (int i = 0; i < 20000; ++i) {
        tool::mutex_guard g(&m);
        // Would deadlock on a mutex without re-entry. Four threads of 20000 steps give 80000.
        tool::mutex_guard nested(&m);
        ++counter;
      }
    });
  }
  for (auto& t : ts) t.join();
  EXPECT_EQ(counter, 80000);
}

}  // namespace
