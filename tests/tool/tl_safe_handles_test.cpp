// The safe-handle table: handle values, slot reuse, a full table, use
// counts, duplicate chains, thread binding, freezing, enumeration and
// shutdown.
#include "engine/tool/shandles/tl_safe_handles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>
#include <vector>

#include "tests/support/report_recorder.h"

namespace {

// A counted object that tells when it dies.
struct probe : tool::resource {
  explicit probe(int* deaths = nullptr) : deaths_(deaths) {}
  ~probe() override {
    if (deaths_) ++*deaths_;
  }
  int* deaths_;
};

// An exposed class with its holder.
struct node : tool::resource, sh::shandle<node> {
  explicit node(int* deaths) : deaths_(deaths) {}
  ~node() override { ++*deaths_; }
  int* deaths_;
};

}  // namespace

template <> struct sh::kind_for<node> { static constexpr uint32_t value = sh::KIND_NODE; };

namespace {

class safe_handles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(sh::init()); }
  void TearDown() override { sh::set_frozen(false); }

  static sh::statistics_record stats() {
    sh::statistics_record r{};
    r.size = 40;
    EXPECT_TRUE(sh::statistics(&r));
    return r;
  }
};

// Runs in a fresh process: the sequence starts at 1 and there is no table
// before sh::init.
TEST(safe_handles_process, first_handle_and_no_table) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int bad = 0;
        probe p;
        if (sh::create(&p, 1) != 0 || sh::last_error() != sh::SH_ERR_NO_TABLE) bad |= 1;
        if (sh::use(0x80011000u) || sh::last_error() != sh::SH_ERR_NO_TABLE) bad |= 2;
        if (sh::set_frozen(true) || sh::last_error() != sh::SH_ERR_NO_TABLE) bad |= 4;
        if (sh::object_at(0) || sh::last_error() != sh::SH_ERR_NO_TABLE) bad |= 8;
        if (sh::shutdown()) bad |= 16;
        sh::init();
        const uint32_t h = sh::create(&p, 1);
        // Bit 31, sequence 1, kind 1, slot 0.
        if (h != 0x80011000u) bad |= 32;
        if (sh::object_at(0) != &p) bad |= 64;
        sh::close(h);
        std::exit(bad);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(safe_handles, handle_layout_and_slot_reuse) {
  probe a, b;
  const uint32_t h1 = sh::create(&a, 3);
  ASSERT_NE(h1, 0u);
  EXPECT_EQ(h1 & 0x80000000u, 0x80000000u);
  EXPECT_EQ(sh::kind_of(h1), 3u);
  EXPECT_EQ(h1 & 0xFFF, 0u);
  EXPECT_EQ(sh::object_of(h1), &a);
  EXPECT_TRUE(sh::is_valid(h1));
  EXPECT_EQ(sh::last_error(), sh::SH_OK);

  const uint32_t seq1 = (h1 >> 16) & 0x7FFF;
  ASSERT_TRUE(sh::close(h1));
  const uint32_t h2 = sh::create(&b, 3);
  EXPECT_EQ(h2 & 0xFFF, 0u);  // the freed slot
  EXPECT_EQ((h2 >> 16) & 0x7FFF, (seq1 + 1) & 0x7FFF);
  EXPECT_NE(h1, h2);
  EXPECT_FALSE(sh::is_valid(h1));
  EXPECT_EQ(sh::last_error(), sh::SH_ERR_INVALID_HANDLE);
  EXPECT_EQ(sh::object_of(h1), nullptr);
  EXPECT_FALSE(sh::close(h1));
  EXPECT_EQ(sh::object_of(h2), &b);

  EXPECT_FALSE(sh::is_valid(0));
  EXPECT_EQ(sh::last_error(), sh::SH_ERR_INVALID_HANDLE);
  EXPECT_EQ(sh::object_of(0), nullptr);

  // The kind bits of any value, without a table lookup.
  EXPECT_EQ(sh::kind_of(0x0000F000u), 15u);
  EXPECT_EQ(sh::kind_of(0x12345678u), 5u);
  EXPECT_EQ(sh::kind_of(0), 0u);
  EXPECT_EQ(sh::capacity(), 4096u);
  EXPECT_EQ(sh::kind_count(), 16u);
  EXPECT_EQ(sh::kind_limit(), 16u);

  // Only the caller bits of the flags are taken.
  const uint32_t h3 = sh::create_with_flags(&a, 2, 0, 0x00FF00FFu | sh::SH_NO_DUPLICATE | 0x01000000u);
  EXPECT_EQ(sh::flags_of(h3), sh::SH_NO_DUPLICATE | 0x01000000u);
  EXPECT_TRUE(sh::set_flags(h3, 0x02000003u));
  EXPECT_EQ(sh::flags_of(h3), sh::SH_NO_DUPLICATE | 0x03000000u);
  EXPECT_TRUE(sh::set_object(h3, &b));
  EXPECT_EQ(sh::object_of(h3), &b);
  EXPECT_EQ(sh::object_at(h3 & 0xFFF), &b);
  EXPECT_EQ(sh::object_at(4096), nullptr);
  EXPECT_EQ(sh::last_error(), sh::SH_ERR_BAD_INDEX);
  EXPECT_EQ(sh::object_at(4095), nullptr);
  EXPECT_EQ(sh::last_error(), sh::SH_ERR_BAD_INDEX);
  sh::close(h2);
  sh::close(h3);
}

TEST_F(safe_handles, full_table_and_wrapped_search) {
  probe p;
  std::vector<uint32_t> hs;
  for (uint32_t i = 0; i < sh::capacity(); ++i) {
    const uint32_t h = sh::create(&p, 1);
    ASSERT_NE(h, 0u);
    ASSERT_EQ(h & 0xFFF, i);
    hs.push_back(h);
  }
  EXPECT_EQ(sh::create(&p, 1), 0u);
  EXPECT_EQ(sh::last_error(), sh::SH_ERR_TABLE_FULL);
  EXPECT_EQ(sh::create(&p, 1), 0u);  // answered from the full flag
  EXPECT_EQ(stats().live, 4096u);

  ASSERT_TRUE(sh::close(hs[1234]));
  const uint32_t again = sh::create(&p, 1);
  EXPECT_EQ(again & 0xFFF, 1234u);
  hs[1234] = again;
  EXPECT_EQ(sh::create(&p, 1), 0u);

  // Free slots 0 and 100; the hint sits at 100 after the second free, the
  // creation after it searches 101..4095, then wraps around to slot 0.
  ASSERT_TRUE(sh::close(hs[0]));
  ASSERT_TRUE(sh::close(hs[100]));
  EXPECT_EQ(stats().next_free, 100u);
  const uint32_t a = sh::create(&p, 1);
  EXPECT_EQ(a & 0xFFF, 100u);
  const uint32_t b = sh::create(&p, 1);
  EXPECT_EQ(b & 0xFFF, 0u);
  hs[100] = a;
  hs[0] = b;
  for (uint32_t h : hs) EXPECT_TRUE(sh::close(h));
  EXPECT_EQ(stats().live, 0u);
  EXPECT_EQ(stats().created, 4096u + 3u);
}

TEST_F(safe_handles, use_counts_pin_the_object) {
  int deaths = 0;
  tool::handle<probe> keep(new probe(&deaths));
  const uint32_t h = sh::create(keep.ptr(), 1);
  EXPECT_EQ(keep->_ref_cntr, 1);
  EXPECT_TRUE(sh::use(h));
  EXPECT_TRUE(sh::use(h));
  EXPECT_EQ(keep->_ref_cntr, 2);  // one reference for the pin, whatever its depth
  EXPECT_FALSE(sh::close(h));     // in use
  EXPECT_EQ(sh::last_error(), sh::SH_ERR_IN_USE);
  EXPECT_FALSE(sh::set_object(h, nullptr));
  EXPECT_EQ(sh::duplicate(h), 0u);
  EXPECT_EQ(sh::last_error(), sh::SH_ERR_IN_USE);
  EXPECT_TRUE(sh::unuse(h));
  EXPECT_EQ(keep->_ref_cntr, 2);
  EXPECT_TRUE(sh::unuse(h));
  EXPECT_EQ(keep->_ref_cntr, 1);
  {
    dravin_test::report_recorder rec;
    EXPECT_FALSE(sh::unuse(h));
    EXPECT_TRUE(rec.only("false"));
  }
  EXPECT_TRUE(sh::close(h));

  // A pin keeps an object alive that nobody else holds; the last unpin
  // destroys it.
  probe* alone = new probe(&deaths);
  const uint32_t h2 = sh::create(alone, 1);
  EXPECT_TRUE(sh::use(h2));
  EXPECT_TRUE(sh::unuse(h2));
  EXPECT_EQ(deaths, 1);
  EXPECT_TRUE(sh::close(h2));

  // force_close drops the pin once and closes.
  probe* pinned = new probe(&deaths);
  const uint32_t h3 = sh::create(pinned, 1);
  sh::use(h3);
  sh::use(h3);
  EXPECT_TRUE(sh::force_close(h3));
  EXPECT_EQ(deaths, 2);
  EXPECT_FALSE(sh::is_valid(h3));
  const uint32_t h4 = sh::create(keep.ptr(), 1);
  EXPECT_FALSE(sh::force_close(h4));
  EXPECT_FALSE(sh::is_valid(h4));
  EXPECT_EQ(keep->_ref_cntr, 1);

  // A handle without an object can be used, unused and closed.
  const uint32_t h5 = sh::create(nullptr, 1);
  EXPECT_TRUE(sh::use(h5));
  EXPECT_FALSE(sh::close(h5));
  EXPECT_TRUE(sh::unuse(h5));
  EXPECT_TRUE(sh::close(h5));
}

TEST_F(safe_handles, holder_creates_lazily_and_closes_on_destruction) {
  int deaths = 0;
  node* n = new node(&deaths);
  tool::handle<node> keep(n);
  const uint32_t h = n->handle();
  EXPECT_EQ(sh::kind_of(h), uint32_t(sh::KIND_NODE));
  EXPECT_EQ(n->handle(), h);
  EXPECT_EQ(sh::shandle<node>::resolve(h), n);
  EXPECT_EQ(sh::shandle<node>::resolve((h & ~0xF000u) | 0x2000u), nullptr);  // wrong kind

  // The last reference goes while the handle is pinned: the release happens
  // under the table's lock and the holder closes its handle re-entrantly.
  EXPECT_TRUE(sh::use(h));
  keep = nullptr;
  EXPECT_EQ(deaths, 0);
  EXPECT_TRUE(sh::unuse(h));
  EXPECT_EQ(deaths, 1);
  EXPECT_FALSE(sh::is_valid(h));
  EXPECT_EQ(sh::shandle<node>::resolve(h), nullptr);
  EXPECT_EQ(stats().live, 0u);
}

TEST_F(safe_handles, thread_binding) {
  tool::handle<probe> held(new probe());  // pins take and drop references
  probe& p = *held;
  const uint32_t bound = sh::create_with_flags(&p, 1, 0, sh::SH_THREAD_BOUND);
  const uint32_t free_h = sh::create(&p, 1);
  bool other_use = true, other_valid = true, other_object = true, other_close = true, free_use = false;
  uint32_t err = 0;
  std::thread t([&] {
    other_use = sh::use(bound);
    err = sh::last_error();
    other_valid = sh::is_valid(bound);
    other_object = sh::object_of(bound) != nullptr;
    other_close = sh::close(bound);
    free_use = sh::use(free_h) && sh::unuse(free_h);
  });
  t.join();
  EXPECT_FALSE(other_use);
  EXPECT_EQ(err, sh::SH_ERR_NOT_PERMITTED);
  EXPECT_FALSE(other_valid);
  EXPECT_FALSE(other_object);
  EXPECT_FALSE(other_close);
  EXPECT_TRUE(free_use);
  EXPECT_TRUE(sh::use(bound));
  EXPECT_TRUE(sh::unuse(bound));
  EXPECT_TRUE(sh::close(bound));
  EXPECT_TRUE(sh::close(free_h));
}

TEST_F(safe_handles, freezing) {
  tool::handle<probe> held(new probe());  // pins take and drop references
  probe& p = *held;
  const uint32_t h = sh::create(&p, 1);
  const uint32_t h2 = sh::create(&p, 1);
  EXPECT_TRUE(sh::set_frozen(true));
  EXPECT_FALSE(sh::use(h));
  EXPECT_EQ(sh::last_error(), sh::SH_ERR_FROZEN);
  EXPECT_FALSE(sh::is_valid(h));
  EXPECT_EQ(sh::duplicate(h), 0u);
  EXPECT_FALSE(sh::set_flags(h, 0x01000000u));
  EXPECT_EQ(sh::object_at(h & 0xFFF), nullptr);
  EXPECT_EQ(sh::last_error(), sh::SH_ERR_FROZEN);
  EXPECT_EQ(sh::object_of(h), &p);        // still answers
  const uint32_t h3 = sh::create(&p, 1);  // creation still works
  EXPECT_NE(h3, 0u);
  EXPECT_TRUE(sh::close(h2));  // and so does closing
  EXPECT_FALSE(sh::enumerate([](uint32_t, uintptr_t) { return true; }, 0));
  EXPECT_EQ(sh::last_error(), sh::SH_ERR_FROZEN);
  EXPECT_FALSE(sh::set_frozen(false));
  EXPECT_TRUE(sh::use(h));
  EXPECT_TRUE(sh::unuse(h));
  sh::close(h);
  sh::close(h3);
}

TEST_F(safe_handles, statistics_record) {
  sh::statistics_record r{};
  r.size = 39;
  EXPECT_FALSE(sh::statistics(&r));
  EXPECT_EQ(sh::last_error(), sh::SH_ERR_BAD_ARGUMENT);
  EXPECT_FALSE(sh::statistics(nullptr));
  probe p;
  const uint32_t h = sh::create(&p, 1);
  const uint32_t d = sh::duplicate(h);
  const sh::statistics_record s = stats();
  EXPECT_EQ(s.size, 40u);
  EXPECT_EQ(s.created, 2u);
  EXPECT_EQ(s.duplicates_created, 1u);
  EXPECT_EQ(s.live, 2u);
  EXPECT_EQ(s.live_duplicates, 1u);
  EXPECT_EQ(s.broken_links, 0u);
  EXPECT_EQ(s.next_free, 2u);
  sh::close(d);
  sh::close(h);
}

TEST_F(safe_handles, duplicate_rules) {
  int deaths = 0;
  tool::handle<probe> obj(new probe(&deaths));
  const uint32_t s = sh::create(obj.ptr(), 4);
  const uint32_t d1 = sh::duplicate(s);
  ASSERT_NE(d1, 0u);
  EXPECT_EQ(sh::kind_of(d1), 4u);
  EXPECT_TRUE(sh::is_duplicate(d1));
  EXPECT_FALSE(sh::is_duplicate(s));
  EXPECT_TRUE(sh::is_shared(s));
  EXPECT_TRUE(sh::is_shared(d1));
  EXPECT_EQ(sh::object_of(d1), obj.ptr());
  EXPECT_EQ(sh::object_at(d1 & 0xFFF), obj.ptr());
  EXPECT_EQ(sh::duplicate_count(s), 1);
  EXPECT_EQ(sh::duplicate_count(d1), 1);

  // Shared entries refuse a new object and the no-duplicate flag.
  EXPECT_FALSE(sh::set_object(s, nullptr));
  EXPECT_FALSE(sh::set_object(d1, nullptr));
  EXPECT_FALSE(sh::set_flags(s, sh::SH_NO_DUPLICATE));
  EXPECT_EQ(sh::last_error(), sh::SH_ERR_NOT_PERMITTED);
  const uint32_t lone = sh::create_with_flags(obj.ptr(), 4, 0, sh::SH_NO_DUPLICATE);
  EXPECT_EQ(sh::duplicate(lone), 0u);
  EXPECT_EQ(sh::last_error(), sh::SH_ERR_NOT_PERMITTED);
  EXPECT_EQ(sh::duplicate_count(lone), -1);
  EXPECT_EQ(sh::last_error(), sh::SH_ERR_BAD_ARGUMENT);

  // A pin through a duplicate holds the source's object, and an entry with
  // duplicates unpins like any other.
  EXPECT_EQ(obj->_ref_cntr, 1);
  EXPECT_TRUE(sh::use(d1));
  EXPECT_EQ(obj->_ref_cntr, 2);
  EXPECT_TRUE(sh::unuse(d1));
  EXPECT_EQ(obj->_ref_cntr, 1);
  EXPECT_TRUE(sh::use(s));
  EXPECT_EQ(obj->_ref_cntr, 2);
  EXPECT_TRUE(sh::unuse(s));
  EXPECT_EQ(obj->_ref_cntr, 1);
  EXPECT_TRUE(sh::use(d1));
  EXPECT_TRUE(sh::force_close(d1));
  EXPECT_EQ(obj->_ref_cntr, 1);
  EXPECT_FALSE(sh::is_shared(s));
  EXPECT_EQ(sh::duplicate_count(s), -1);
  sh::close(s);
  sh::close(lone);
  EXPECT_EQ(deaths, 0);
}

// A source with three duplicates (one made from a duplicate), closed in
// each of the 24 orders: after every close the family stays whole.
TEST_F(safe_handles, duplicate_chains_closed_in_every_order) {
  probe obj;
  std::vector<int> order = {0, 1, 2, 3};
  int runs = 0;
  do {
    ASSERT_TRUE(sh::init());
    uint32_t h[4];
    h[0] = sh::create(&obj, 5);
    h[1] = sh::duplicate(h[0]);
    h[2] = sh::duplicate(h[0]);
    h[3] = sh::duplicate(h[1]);
    for (uint32_t x : h) ASSERT_NE(x, 0u);
    std::vector<uint32_t> alive(h, h + 4);
    for (int k : order) {
      SCOPED_TRACE(::testing::Message() << "order " << order[0] << order[1] << order[2] << order[3] << " closing "
                                        << k);
      ASSERT_TRUE(sh::close(h[k]));
      alive.erase(std::find(alive.begin(), alive.end(), h[k]));
      EXPECT_FALSE(sh::is_valid(h[k]));
      int sources = 0;
      for (uint32_t a : alive) {
        EXPECT_TRUE(sh::is_valid(a));
        EXPECT_EQ(sh::object_of(a), &obj);
        EXPECT_EQ(sh::is_shared(a), alive.size() > 1);
        EXPECT_EQ(sh::duplicate_count(a), alive.size() > 1 ? int32_t(alive.size() - 1) : -1);
        if (!sh::is_duplicate(a)) ++sources;
      }
      if (!alive.empty()) {
        EXPECT_EQ(sources, 1);
      }
      const sh::statistics_record s = stats();
      EXPECT_EQ(s.live, alive.size());
      EXPECT_EQ(s.live_duplicates, alive.empty() ? 0u : alive.size() - 1);
      EXPECT_EQ(s.broken_links, 0u);
    }
    ++runs;
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(runs, 24);
}

TEST_F(safe_handles, enumeration) {
  tool::handle<probe> held(new probe());  // pins take and drop references
  probe& p = *held;
  std::vector<uint32_t> made;
  for (int i = 0; i < 5; ++i) made.push_back(sh::create(&p, 1));
  sh::close(made[2]);
  made.erase(made.begin() + 2);

  std::vector<uint32_t> seen;
  EXPECT_TRUE(sh::enumerate(
      [](uint32_t h, uintptr_t user) {
        reinterpret_cast<std::vector<uint32_t>*>(user)->push_back(h);
        return true;
      },
      reinterpret_cast<uintptr_t>(&seen)));
  EXPECT_EQ(seen, made);
  // A complete walk leaves the table frozen.
  EXPECT_FALSE(sh::use(made[0]));
  EXPECT_EQ(sh::last_error(), sh::SH_ERR_FROZEN);
  sh::set_frozen(false);

  // A visitor that stops thaws the table.
  int visits = 0;
  EXPECT_FALSE(sh::enumerate([](uint32_t, uintptr_t user) { return ++*reinterpret_cast<int*>(user) < 2; },
                             reinterpret_cast<uintptr_t>(&visits)));
  EXPECT_EQ(visits, 2);
  EXPECT_TRUE(sh::use(made[0]));
  EXPECT_TRUE(sh::unuse(made[0]));

  EXPECT_FALSE(sh::enumerate(nullptr, 0));
  EXPECT_EQ(sh::last_error(), sh::SH_ERR_BAD_ARGUMENT);
  for (uint32_t h : made) sh::close(h);
}

TEST_F(safe_handles, shutdown_frees_every_slot_and_freezes) {
  int deaths = 0;
  tool::handle<probe> obj(new probe(&deaths));
  const uint32_t a = sh::create(obj.ptr(), 1);
  const uint32_t d = sh::duplicate(a);
  sh::duplicate(d);
  const uint32_t pinned = sh::create(obj.ptr(), 2);
  sh::use(pinned);
  for (int i = 0; i < 50; ++i) sh::create(nullptr, 3);
  EXPECT_EQ(obj->_ref_cntr, 2);

  EXPECT_TRUE(sh::shutdown());
  const sh::statistics_record s = stats();
  EXPECT_EQ(s.live, 0u);
  EXPECT_EQ(s.live_duplicates, 0u);
  EXPECT_EQ(s.broken_links, 0u);
  EXPECT_FALSE(sh::is_valid(a));
  EXPECT_EQ(sh::last_error(), sh::SH_ERR_INVALID_HANDLE);
  EXPECT_EQ(sh::object_of(pinned), nullptr);
  // Frozen: a second shutdown does nothing.
  EXPECT_FALSE(sh::shutdown());
  const uint32_t after = sh::create(nullptr, 1);
  EXPECT_FALSE(sh::use(after));
  EXPECT_EQ(sh::last_error(), sh::SH_ERR_FROZEN);
  // No reference was released: the pinned object keeps its pin.
  EXPECT_EQ(obj->_ref_cntr, 2);
  obj->release();
  EXPECT_EQ(deaths, 0);
}

// Handles made and closed from many threads at once stay consistent.
TEST_F(safe_handles, concurrent_create_and_close) {
  tool::handle<probe> held(new probe());  // pins take and drop references
  probe& p = *held;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&p] {
      for (int i = 0; i < 2000; ++i) {
        const uint32_t h = sh::create(&p, 1);
        const uint32_t d = sh::duplicate(h);
        sh::use(d);
        sh::unuse(d);
        sh::close(h);
        sh::close(d);
      }
    });
  }
  for (auto& t : threads) t.join();
  const sh::statistics_record s = stats();
  EXPECT_EQ(s.live, 0u);
  EXPECT_EQ(s.live_duplicates, 0u);
  EXPECT_EQ(s.created, 16000u);
  EXPECT_EQ(s.broken_links, 0u);
}

}  // namespace
