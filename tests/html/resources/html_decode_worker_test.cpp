// The decode worker when the system refuses its threads: a job runs on the
// calling thread instead of being lost with an exception that ended the
// process, and the worker makes its threads once the system lets it.
#include "engine/html/resources/html_decode_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/support/refused_threads.h"

namespace {

TEST(DecodeWorker, AJobRunsWhereItIsPushedWhileThreadsAreRefused) {
  // never destroyed, as the engine's workers: its threads may wait on it
  static html::decode_worker& worker = *new html::decode_worker(2);
  const std::thread::id here = std::this_thread::get_id();
  std::thread::id ran_on;
  {
    dravin_test::refuse_threads refused;
    worker.push([&] { ran_on = std::this_thread::get_id(); });
    EXPECT_EQ(refused.refused(), 2);
  }
  EXPECT_EQ(ran_on, here);
  std::atomic<bool> elsewhere{false};
  worker.push([&] { elsewhere = std::this_thread::get_id() != here; });
  worker.wait_idle();
  EXPECT_TRUE(elsewhere);
}

}  // namespace
