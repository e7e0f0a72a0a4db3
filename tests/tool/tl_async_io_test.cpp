// The asynchronous dispatcher and its entities.
#include "engine/tool/tl_async_io.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/report_recorder.h"

using tool::handle;
using tool::async::dispatch;
using tool::async::entity;

namespace {

// An entity whose life is a libuv timer: active while the timer is open,
// dead once it has closed (or was never opened).
struct timer_entity : entity {
  uv_timer_t timer;
  bool opened = false, closing = false, closed = false;
  int stops = 0;
  int* deleted;

  timer_entity(dispatch* d, int* deleted_count) : entity(d), deleted(deleted_count) {}
  ~timer_entity() override { ++*deleted; }

  void open() {
    uv_timer_init(loop(), &timer);
    timer.data = this;
    uv_timer_start(
        &timer, [](uv_timer_t*) {}, 1000000, 0);
    opened = true;
  }
  void stop() override {
    ++stops;
    if (!opened || closing) return;
    closing = true;
    uv_close(reinterpret_cast<uv_handle_t*>(&timer),
             [](uv_handle_t* h) { static_cast<timer_entity*>(h->data)->closed = true; });
  }
  bool is_active() override { return opened && !closing; }
  bool is_dead() override { return !opened || closed; }
};

// An entity whose state the test sets.
struct flag_entity : entity {
  bool dead = false;
  int tag;
  int* deleted;
  flag_entity(dispatch* d, int t, int* deleted_count) : entity(d), tag(t), deleted(deleted_count) {}
  ~flag_entity() override { ++*deleted; }
  void stop() override {}
  bool is_active() override { return false; }
  bool is_dead() override { return dead; }
};

std::vector<entity*> ring_of(dispatch* d) {
  std::vector<entity*> out;
  d->for_each([&](entity* e) { out.push_back(e); });
  return out;
}

// Runs fn on a thread of its own and waits for it.
void on_thread(const std::function<void()>& fn) {
  std::thread t(fn);
  t.join();
}

}  // namespace

TEST(dispatch, one_dispatcher_per_thread) {
  dispatch* a = dispatch::current();
  handle<dispatch> keep_a(a);
  EXPECT_EQ(a, dispatch::current());
  dispatch* b = nullptr;
  on_thread([&] {
    handle<dispatch> keep_b(dispatch::current());
    b = keep_b.ptr();
    EXPECT_EQ(b, dispatch::current());
  });
  EXPECT_NE(a, b);
}

TEST(dispatch, drain_runs_queue_in_order_and_defers_posts_made_while_draining) {
  handle<dispatch> d(dispatch::current());
  EXPECT_FALSE(d->drain());  // nothing queued, nothing alive
  EXPECT_FALSE(d->has_pending());

  std::vector<int> ran;
  d->post([&] { ran.push_back(1); });
  d->post([&] {
    ran.push_back(2);
    d->post([&] { ran.push_back(4); });  // lands in the next drain
  });
  d->post([&] { ran.push_back(3); });
  EXPECT_TRUE(d->has_pending());
  EXPECT_TRUE(ran.empty());  // posting runs nothing
  EXPECT_TRUE(d->drain());
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_FALSE(d->drain());
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_FALSE(d->has_pending());
}

TEST(dispatch, loop_work_beyond_sixteen_passes_continues_in_next_drain) {
  handle<dispatch> d(dispatch::current());
  struct idler {
    uv_idle_t h;
    int calls = 0;
  } idle;
  uv_idle_init(d->loop(), &idle.h);
  idle.h.data = &idle;
  uv_idle_start(&idle.h, [](uv_idle_t* h) {
    idler* i = static_cast<idler*>(h->data);
    if (++i->calls == 40) uv_close(reinterpret_cast<uv_handle_t*>(h), nullptr);
  });
  EXPECT_TRUE(d->drain());
  EXPECT_EQ(idle.calls, 16);
  EXPECT_TRUE(d->drain());
  EXPECT_EQ(idle.calls, 32);
  EXPECT_FALSE(d->drain());  // the last calls, then the handle closes
  EXPECT_EQ(idle.calls, 40);
}

TEST(dispatch, empty_function_throws_but_strands_nothing) {
  handle<dispatch> d(dispatch::current());
  std::vector<int> ran;
  d->post([&] { ran.push_back(1); });
  d->post(std::function<void()>());
  d->post([&] { ran.push_back(3); });
  EXPECT_THROW(d->drain(), std::bad_function_call);
  EXPECT_EQ(ran, (std::vector<int>{1}));
  EXPECT_TRUE(d->has_pending());  // the block behind the empty one waits
  d->drain();
  EXPECT_EQ(ran, (std::vector<int>{1, 3}));

  // A poster that waits on an empty function is released all the same.
  std::atomic<bool> returned{false};
  std::thread poster([&] {
    d->post(std::function<void()>(), true);
    returned = true;
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  bool threw = false;
  while (!returned && std::chrono::steady_clock::now() < until) {
    try {
      d->drain();
    } catch (const std::bad_function_call&) {
      threw = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  poster.join();
  EXPECT_TRUE(threw);
  EXPECT_TRUE(returned);
}

TEST(dispatch, post_with_wait_returns_after_the_owner_ran_it) {
  handle<dispatch> d(dispatch::current());
  const auto owner = std::this_thread::get_id();
  std::atomic<bool> done{false};
  bool ran_on_owner = false, ran_before_return = false;
  std::thread poster([&] {
    bool ran = false;
    d->post(
        [&] {
          ran = true;
          ran_on_owner = std::this_thread::get_id() == owner;
        },
        true);
    ran_before_return = ran;
    done = true;
  });
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done && std::chrono::steady_clock::now() < until) {
    d->drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  poster.join();
  EXPECT_TRUE(ran_before_return);
  EXPECT_TRUE(ran_on_owner);

  // Waiting on the owner's own thread would never end: the function runs
  // at once.
  bool inline_ran = false;
  d->post([&] { inline_ran = true; }, true);
  EXPECT_TRUE(inline_ran);
}

TEST(dispatch, posts_from_eight_threads_run_once_in_order_on_the_owner) {
  handle<dispatch> d(dispatch::current());
  static std::mutex m;
  static std::condition_variable cv;
  static std::atomic<int> wakes;
  wakes = 0;
  const dispatch::host_hook_t previous = dispatch::set_notify_host([](dispatch*) {
    ++wakes;
    cv.notify_one();
  });

  constexpr int threads = 8, per_thread = 10000;
  const auto owner = std::this_thread::get_id();
  std::vector<int> last(threads, -1);
  std::vector<int> count(threads, 0);
  int total = 0;
  bool in_order = true, on_owner = true;
  std::vector<std::thread> posters;
  for (int t = 0; t < threads; ++t) {
    posters.emplace_back([&, t] {
      for (int i = 0; i < per_thread; ++i)
        d->post([&, t, i] {
          if (last[t] != i - 1) in_order = false;
          last[t] = i;
          ++count[t];
          ++total;
          if (std::this_thread::get_id() != owner) on_owner = false;
        });
    });
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (total < threads * per_thread && std::chrono::steady_clock::now() < until) {
    {
      std::unique_lock<std::mutex> lock(m);
      cv.wait_for(lock, std::chrono::milliseconds(20));
    }
    d->drain();
  }
  for (auto& p : posters) p.join();
  d->drain();
  dispatch::set_notify_host(previous);

  EXPECT_EQ(total, threads * per_thread);
  for (int t = 0; t < threads; ++t) {
    EXPECT_EQ(count[t], per_thread) << "thread " << t;
    EXPECT_EQ(last[t], per_thread - 1) << "thread " << t;
  }
  EXPECT_TRUE(in_order);
  EXPECT_TRUE(on_owner);
  EXPECT_GE(wakes.load(), 1);
}

TEST(dispatch, a_post_wakes_a_thread_that_waits_on_the_loop) {
  handle<dispatch> d(dispatch::current());
  const int fd = uv_backend_fd(d->loop());
  ASSERT_GE(fd, 0);
  d->drain();  // takes in the wake-up of loop() itself
  pollfd p{fd, POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 0), 0);

  bool ran = false;
  std::thread poster([&] { d->post([&] { ran = true; }); });
  p.revents = 0;
  EXPECT_EQ(poll(&p, 1, 10000), 1);  // woken by the post
  poster.join();
  d->drain();
  EXPECT_TRUE(ran);
  p.revents = 0;
  EXPECT_EQ(poll(&p, 1, 0), 0);  // the signal was taken in

  // A post made while the drain runs the queue is signalled anew, even
  // though the drain's own loop pass took in the signal it shared with the
  // first post.
  bool second = false;
  d->post([&] { d->post([&] { second = true; }); });
  EXPECT_TRUE(d->drain());
  p.revents = 0;
  EXPECT_EQ(poll(&p, 1, 0), 1);
  EXPECT_FALSE(d->drain());
  EXPECT_TRUE(second);
  p.revents = 0;
  EXPECT_EQ(poll(&p, 1, 0), 0);
}

TEST(entity, ring_runs_newest_first_and_find_gives_the_newest_match) {
  handle<dispatch> d(dispatch::current());
  int deleted = 0;
  handle<flag_entity> a(new flag_entity(d, 1, &deleted));
  handle<flag_entity> b(new flag_entity(d, 2, &deleted));
  handle<flag_entity> c(new flag_entity(d, 1, &deleted));
  EXPECT_EQ(ring_of(d), (std::vector<entity*>{c.ptr(), b.ptr(), a.ptr()}));
  EXPECT_EQ(d->find([](entity* e) { return static_cast<flag_entity*>(e)->tag == 1; }), c.ptr());
  EXPECT_EQ(d->find([](entity* e) { return static_cast<flag_entity*>(e)->tag == 2; }), b.ptr());
  EXPECT_EQ(d->find([](entity* e) { return static_cast<flag_entity*>(e)->tag == 9; }), nullptr);

  // Made without an owner: in no ring, deleted by its last release.
  {
    handle<flag_entity> lone(new flag_entity(nullptr, 5, &deleted));
    EXPECT_TRUE(lone->is_empty());
    lone->dead = true;
  }
  EXPECT_EQ(deleted, 1);
  EXPECT_EQ(ring_of(d).size(), 3u);

  a->dead = b->dead = c->dead = true;
  d->purge();  // all held: they only leave the ring
  EXPECT_TRUE(ring_of(d).empty());
  EXPECT_EQ(deleted, 1);
  a = nullptr;
  b = nullptr;
  c = nullptr;
  EXPECT_EQ(deleted, 4);
}

TEST(entity, dead_entity_nobody_holds_is_deleted_by_the_purge) {
  handle<dispatch> d(dispatch::current());
  int deleted = 0;
  flag_entity* e = new flag_entity(d, 0, &deleted);  // counter 0, in the ring
  d->purge();
  EXPECT_EQ(deleted, 0);  // not dead yet
  e->dead = true;
  EXPECT_FALSE(d->drain());
  EXPECT_EQ(deleted, 1);
  EXPECT_TRUE(ring_of(d).empty());
}

TEST(entity, releasing_an_active_entity_stops_it_and_the_purge_deletes_it_once_closed) {
  handle<dispatch> d(dispatch::current());
  int deleted = 0;
  timer_entity* raw;
  {
    handle<timer_entity> t(new timer_entity(d, &deleted));
    raw = t.ptr();
    t->open();
    EXPECT_TRUE(d->has_pending());
  }  // last release: stopped, still in the ring (its timer is closing)
  EXPECT_EQ(deleted, 0);
  EXPECT_EQ(raw->stops, 1);
  EXPECT_EQ(ring_of(d), (std::vector<entity*>{raw}));
  EXPECT_FALSE(d->drain());  // the close completes, the purge deletes it
  EXPECT_EQ(deleted, 1);
  EXPECT_TRUE(ring_of(d).empty());
}

TEST(dispatch, last_release_drains_and_stops_what_is_left) {
  int deleted = 0;
  std::vector<int> ran;
  on_thread([&] {
    handle<dispatch> d(dispatch::current());
    timer_entity* t = new timer_entity(d, &deleted);  // nobody holds it
    t->open();
    d->post([&] { ran.push_back(1); });
    d = nullptr;  // shutdown: the queue runs, the timer is stopped and deleted
    EXPECT_EQ(ran, (std::vector<int>{1}));
    EXPECT_EQ(deleted, 1);
    // The slot was cleared: this is a fresh dispatcher that works.
    handle<dispatch> again(dispatch::current());
    again->post([&] { ran.push_back(2); });
    again->drain();
  });
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(dispatch, release_elsewhere_leaves_that_threads_own_dispatcher_alone) {
  handle<dispatch> other;
  on_thread([&] { other = dispatch::current(); });  // that thread is over
  handle<dispatch> mine(dispatch::current());
  other = nullptr;  // the other thread's dispatcher ends here
  EXPECT_EQ(dispatch::current(), mine.ptr());
}

// The last hold on a dispatcher let go on another thread while its owner
// runs: the owner's loop may be in a pass, so the end waits for the owner's
// next current(), which then makes it a new, working dispatcher.
TEST(dispatch, last_release_elsewhere_ends_it_on_its_own_thread) {
  int deleted = 0;
  handle<dispatch> handed;
  std::mutex m;
  std::condition_variable cv;
  int step = 0;
  auto wait_for = [&](int s) {
    std::unique_lock<std::mutex> g(m);
    cv.wait(g, [&] { return step >= s; });
  };
  auto go = [&](int s) {
    {
      const std::lock_guard<std::mutex> g(m);
      step = s;
    }
    cv.notify_all();
  };
  int deleted_after_release = -1, deleted_after_current = -1;
  std::vector<int> ran;
  std::thread owner([&] {
    handle<dispatch> d(dispatch::current());
    (new timer_entity(d, &deleted))->open();
    handed = d;
    d = nullptr;
    go(1);
    wait_for(2);
    deleted_after_release = deleted;
    dispatch* fresh = dispatch::current();
    deleted_after_current = deleted;
    handle<dispatch> keep(fresh);
    keep->post([&] { ran.push_back(1); });
    keep->drain();
    EXPECT_EQ(dispatch::current(), fresh);
  });
  wait_for(1);
  handed = nullptr;  // the last hold, on this thread
  go(2);
  owner.join();
  EXPECT_EQ(deleted_after_release, 0) << "ended on the releasing thread";
  EXPECT_EQ(deleted_after_current, 1) << "not ended by its owner's next current()";
  EXPECT_EQ(ran, (std::vector<int>{1}));
}

// The last hold let go by a task inside a step of the owner's loop (a job
// that closes the last window): the step reads the dispatcher after the
// task, blocks and posts, so the end waits for the first current() after
// the step, in the owner's own order: inside the step, and in a nested
// one, current() gives the same dispatcher; the timer lives until then.
TEST(dispatch, last_release_inside_a_step_ends_it_at_the_next_current_after_it) {
  int deleted = 0;
  std::vector<int> ran;
  int deleted_in_step = -1, deleted_after_step = -1;
  on_thread([&] {
    dispatch* d = dispatch::current();
    handle<dispatch> held(d);
    (new timer_entity(d, &deleted))->open();
    d->queue_task([&] {
      dispatch::step_scope nested(dispatch::current());
      held = nullptr;  // the last hold
      EXPECT_EQ(dispatch::current(), d) << "ended inside the nested step";
    });
    d->post([&] { ran.push_back(1); });
    {
      const dispatch::step_scope step(d);
      EXPECT_TRUE(d->run_task());
      EXPECT_EQ(d->queued_tasks(), 0);
      d->drain();
      EXPECT_EQ(dispatch::current(), d);
      deleted_in_step = deleted;
    }
    dispatch* after = dispatch::current();  // the old one ends here
    deleted_after_step = deleted;
    handle<dispatch> keep(after);
    keep->post([&] { ran.push_back(2); });
    keep->drain();
  });
  EXPECT_EQ(deleted_in_step, 0) << "ended while the step still read it";
  EXPECT_EQ(deleted_after_step, 1) << "not ended by the current() after the step";
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

// A thread that ends with a dispatcher no one holds ends it: its loop is
// closed and what is left of its entities goes.
TEST(dispatch, a_thread_that_exits_ends_its_unheld_dispatcher) {
  int deleted = 0;
  on_thread([&] { (new timer_entity(dispatch::current(), &deleted))->open(); });
  EXPECT_EQ(deleted, 1);
}

TEST(dispatch, shutdown_names_an_entity_that_would_not_die) {
  struct stubborn : flag_entity {
    using flag_entity::flag_entity;
    tool::slice<char> class_name() const override {
      // Asked for its name once the purge has left it; it leaves the ring
      // here so that the test can delete it afterwards.
      const_cast<stubborn*>(this)->detach();
      return tool::make_slice("stubborn-entity");
    }
  };
  int deleted = 0;
  stubborn* s = nullptr;
  std::string out;
  on_thread([&] {
    handle<dispatch> d(dispatch::current());
    s = new stubborn(d, 0, &deleted);
    testing::internal::CaptureStdout();
    d = nullptr;
    out = testing::internal::GetCapturedStdout();
  });
  EXPECT_EQ(out, "stubborn-entity\n");
  EXPECT_EQ(deleted, 0);
  delete s;
  EXPECT_EQ(deleted, 1);
}
