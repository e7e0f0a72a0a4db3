// The exchange pool: a share's exchanges that never end hold that share
// only, and a window's shares their window's bound, the others start at
// once; waiting work can be taken back; the shares of requests follow the
// requesting document (those of frames, their window's too).
#include "engine/html/resources/html_exchange_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_request.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/refused_threads.h"

namespace {

using html::exchange_pool;

// A gate the blocked work waits at until the test opens it (at the latest
// as it goes, so that a failed assertion does not leave work waiting).
struct gate {
  ~gate() { release(); }
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  void wait() {
    std::unique_lock<std::mutex> g(m);
    cv.wait(g, [&] { return open; });
  }
  void release() {
    {
      std::lock_guard<std::mutex> g(m);
      open = true;
    }
    cv.notify_all();
  }
};

template <class F> bool eventually(F done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return done();
}

// Fills a share with exchanges that wait at the gate (a silent server):
// true once all of them run, so that what is submitted next waits.
bool hold_share(exchange_pool& pool, const tool::string& share, gate& g) {
  auto blocked = std::make_shared<std::atomic<int>>(0);
  for (int i = 0; i < exchange_pool::max_per_share; ++i)
    pool.submit(share, 0, [blocked, &g] {
      ++*blocked;
      g.wait();
    });
  return eventually([&] { return blocked->load() == exchange_pool::max_per_share; });
}

// Eight exchanges of one share that never end (a silent server) run six at
// a time and keep two waiting; another share's work runs meanwhile, and the
// waiting ones run once theirs end.
TEST(ExchangePool, ASilentShareHoldsOnlyItself) {
  exchange_pool& pool = exchange_pool::shared();
  const tool::string silent("http://127.0.0.1:1"), other("file://");
  gate g;
  std::atomic<int> started{0}, finished{0};
  for (int i = 0; i < 8; ++i)
    pool.submit(silent, 0, [&] {
      ++started;
      g.wait();
      ++finished;
    });
  ASSERT_TRUE(eventually([&] { return started.load() == exchange_pool::max_per_share; }));
  EXPECT_EQ(pool.running(silent), exchange_pool::max_per_share);
  EXPECT_EQ(pool.waiting(silent), 8 - exchange_pool::max_per_share);
  std::atomic<int> ran{0};
  for (int i = 0; i < 20; ++i) pool.submit(other, 0, [&] { ++ran; });
  EXPECT_TRUE(eventually([&] { return ran.load() == 20; })) << "the other share was not held up";
  EXPECT_EQ(started.load(), exchange_pool::max_per_share) << "and the silent one took no more";
  g.release();
  EXPECT_TRUE(eventually([&] { return finished.load() == 8; }));
  EXPECT_EQ(pool.waiting(silent), 0);
  EXPECT_LE(pool.workers(), exchange_pool::max_workers);
}

// A window whose frames come from many origins, each with exchanges that
// never end, holds max_per_window workers in all, however many origins it
// has; another window's work starts at once, and the window's waiting work
// runs once its own end.
TEST(ExchangePool, AWindowOfManyOriginsHoldsOnlyItsBound) {
  exchange_pool& pool = exchange_pool::shared();
  const tool::string window("http://frames.test"), trusted("file:///app/main.htm");
  std::atomic<int> started{0}, finished{0};
  gate g;
  const int origins = 5, each = 8;
  for (int o = 0; o < origins; ++o)
    for (int i = 0; i < each; ++i)
      pool.submit(window + tool::string(" http://origin") + tool::string::format("%d", o) + tool::string(".test"),
                  window, 0, [&] {
                    ++started;
                    g.wait();
                    ++finished;
                  });
  ASSERT_TRUE(eventually([&] { return started.load() == exchange_pool::max_per_window; }));
  EXPECT_EQ(pool.running_in_window(window), exchange_pool::max_per_window);
  std::atomic<int> ran{0};
  for (int i = 0; i < 20; ++i) pool.submit(trusted, 0, [&] { ++ran; });
  EXPECT_TRUE(eventually([&] { return ran.load() == 20; })) << "the other window was not held up";
  EXPECT_EQ(started.load(), exchange_pool::max_per_window) << "and the frames' window took no more";
  g.release();
  EXPECT_TRUE(eventually([&] { return finished.load() == origins * each; }));
  EXPECT_TRUE(eventually([&] { return pool.running_in_window(window) == 0; }));
}

// Work still waiting is taken back by its id and never runs; the rest of
// its line runs once the share has room.
TEST(ExchangePool, WaitingWorkIsTakenBackBeforeItStarts) {
  exchange_pool& pool = exchange_pool::shared();
  const tool::string share("http://order.test");
  gate g;
  ASSERT_TRUE(hold_share(pool, share, g));
  std::mutex m;
  std::vector<int> order;
  for (int i = 0; i < 5; ++i)
    pool.submit(share, uint64_t(9000 + i), [&, i] {
      std::lock_guard<std::mutex> l(m);
      order.push_back(i);
    });
  EXPECT_TRUE(pool.cancel(9002));
  EXPECT_FALSE(pool.cancel(9002)) << "taken already";
  EXPECT_FALSE(pool.cancel(0));
  g.release();
  ASSERT_TRUE(eventually([&] {
    std::lock_guard<std::mutex> l(m);
    return order.size() == 4;
  }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::lock_guard<std::mutex> l(m);
  EXPECT_EQ(order.size(), 4u);
  std::vector<int> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<int>{0, 1, 3, 4}));
}

// A pool with no worker whose thread the system refuses takes no work:
// submit says so and nothing waits for a worker that will never come (the
// work waited for good, and its request with it); the first thread it is
// given serves the next submit. A pool that has workers goes on with them.
TEST(ExchangePool, WorkNoThreadCanRunIsGivenBack) {
  static exchange_pool& fresh = *new exchange_pool();  // its workers outlive the test
  const tool::string share("http://refused.test");
  bool ran = false;
  {
    dravin_test::refuse_threads refused;
    EXPECT_FALSE(fresh.submit(share, 77, [&] { ran = true; }));
    EXPECT_GT(refused.refused(), 0);
  }
  EXPECT_EQ(fresh.waiting(share), 0);
  EXPECT_EQ(fresh.workers(), 0);
  EXPECT_FALSE(fresh.cancel(77)) << "nothing of it is kept";
  std::atomic<bool> later{false};
  EXPECT_TRUE(fresh.submit(share, 78, [&] { later = true; }));
  EXPECT_TRUE(eventually([&] { return later.load(); }));
  EXPECT_FALSE(ran);
  // with a worker already there, a refused thread is no refusal of work
  ASSERT_TRUE(eventually([&] { return fresh.running(share) == 0; }));
  std::atomic<bool> third{false};
  {
    dravin_test::refuse_threads refused;
    EXPECT_TRUE(fresh.submit(share, 79, [&] { third = true; }));
  }
  EXPECT_TRUE(eventually([&] { return third.load(); }));
}

// Taking back waiting work looks at that work only, not at everything that
// waits (a page that starts and takes back many requests squared the cost:
// each cancel scanned every line), and the work left runs in its order.
TEST(ExchangePool, CancellingLooksAtTheCancelledWorkOnly) {
  exchange_pool& pool = exchange_pool::shared();
  const tool::string share("http://many.test");
  gate g;
  ASSERT_TRUE(hold_share(pool, share, g));
  const int count = 4000;
  std::mutex m;
  std::vector<int> order;
  for (int i = 0; i < count; ++i)
    pool.submit(share, uint64_t(20000 + i), [&, i] {
      std::lock_guard<std::mutex> l(m);
      order.push_back(i);
    });
  const uint64_t before = pool.cancel_steps;
  int taken = 0;
  // every odd one, the last first, and one from the front
  for (int i = count - 1; i > 0; i -= 2) taken += pool.cancel(uint64_t(20000 + i));
  taken += pool.cancel(20000);
  EXPECT_EQ(taken, count / 2 + 1);
  EXPECT_EQ(pool.cancel_steps - before, uint64_t(taken)) << "one job looked at per cancel";
  EXPECT_FALSE(pool.cancel(20001)) << "taken already";
  EXPECT_EQ(pool.waiting(share), count / 2 - 1);
  g.release();
  ASSERT_TRUE(eventually([&] {
    std::lock_guard<std::mutex> l(m);
    return int(order.size()) == count / 2 - 1;
  }));
  std::lock_guard<std::mutex> l(m);
  std::vector<int> sorted = order;
  std::sort(sorted.begin(), sorted.end());
  for (int k = 0; k < int(sorted.size()); ++k) ASSERT_EQ(sorted[k], 2 * k + 2);
}

// A request's share is the origin of the document that asked, else of the
// request's own URL.
TEST(ExchangePool, SharesFollowTheRequester) {
  tool::handle<html::request> rq = new html::request(tool::string("http://server.test:8080/a/b?c"), 0);
  EXPECT_STREQ(html::exchange_share_of(rq).c_str(), "http://server.test:8080");
  dravin_test::dom_fixture f;
  tool::handle<html::document> d = new html::document(tool::string("http://page.test/x/y.htm"), html::tag::T_HTML);
  rq->doc = d;
  EXPECT_STREQ(html::exchange_share_of(rq).c_str(), "http://page.test");
  tool::handle<html::request> other = new html::request(tool::string("http://elsewhere.test/z"), 0);
  other->doc = d;
  EXPECT_EQ(html::exchange_share_of(other), html::exchange_share_of(rq)) << "one page's requests share";
}

}  // namespace
