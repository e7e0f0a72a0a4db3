// Small blocks by size class: which requests a chunk serves and how they are
// charged, reuse, moves between classes, empty chunks passing to another
// class, freed blocks lent to a smaller class, the spare chunks' bound and
// give-back, and runtimes on other allocators or in other threads.
#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <set>
#include <thread>
#include <vector>

#include "tests/jsengine/js_test_support.h"

#include "engine/jsengine/core/js_memory.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_size_class.h"
#include "engine/jsengine/dvjs_engine.h"

namespace {

using jstest::js_fixture;

using SizeClass = js_fixture;

TEST_F(SizeClass, RequestsTakeABlockOfTheirClass) {
  JSMallocState* s = &rt->malloc_state;
  // Each case reads a block of its own class: with spare chunks about, no
  // class borrows from the ones above, as it would at the heap's peak
  // (where a fresh runtime's heap may stand).
  std::vector<void*> warm;
  for (size_t i = 0; i < 2 * JS_CHUNK_SIZE / 16; i++) warm.push_back(js_malloc_rt(rt, 16));
  for (void* p : warm) js_free_rt(rt, p);
  struct size_case {
    size_t size;
    size_t block;  // the block a chunk gives; 0: the C allocator serves it
  };
  const size_case cases[] = {
      {1, 16},    {16, 16},   {17, 32},   {88, 96},   {216, 224}, {256, 256},
      {257, 288}, {300, 320}, {511, 512}, {512, 512}, {513, 0},   {4000, 0},
  };
  for (const auto& c : cases) {
    size_t count = s->malloc_count, size = s->malloc_size;
    void* p = js_malloc_rt(rt, c.size);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(js_is_chunk_block(p), c.block != 0) << c.size;
    memset(p, 0x5a, js_malloc_usable_size_rt(rt, p));
    if (c.block) {
      EXPECT_EQ(js_malloc_usable_size_rt(rt, p), c.block) << c.size;
      // charged as the C allocator charges a block of that usable size
      EXPECT_EQ(s->malloc_size - size, c.block + MALLOC_OVERHEAD) << c.size;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << c.size;
    }
    EXPECT_EQ(s->malloc_count, count + 1) << c.size;
    js_free_rt(rt, p);
    EXPECT_EQ(s->malloc_count, count) << c.size;
    EXPECT_EQ(s->malloc_size, size) << c.size;
    // the freed block serves the next request of its class, and the limit
    // holds for it like for a new one
    void* q = js_malloc_rt(rt, c.size);
    if (c.block) {
      EXPECT_EQ(q, p) << c.size;
    }
    js_free_rt(rt, q);
    JS_SetMemoryLimit(rt, s->malloc_size + (c.block ? c.block + MALLOC_OVERHEAD : c.size) - 1);
    EXPECT_EQ(js_malloc_rt(rt, c.size), nullptr) << c.size;
    JS_SetMemoryLimit(rt, SIZE_MAX);
    EXPECT_EQ(s->malloc_count, count) << c.size;
  }
}

// Every request size of a chunk, as a size known only at run time (looked
// up) and as the allocator serves it: the class is the smallest whose
// blocks hold the request, and the block is that class's, charged by it.
TEST_F(SizeClass, EverySmallSizeTakesTheSmallestClassThatHoldsIt) {
  JSMallocState* s = &rt->malloc_state;
  // a spare chunk about for every class, so that none borrows from the
  // ones above
  std::vector<void*> warm;
  for (size_t i = 0; i < 2 * JS_BLOCK_CLASSES * JS_CHUNK_SIZE / 16; i++) warm.push_back(js_malloc_rt(rt, 16));
  for (void* p : warm) js_free_rt(rt, p);
  for (size_t n = 1; n <= JS_BLOCK_MAX; n++) {
    volatile size_t unknown = n;  // a size the compiler cannot see
    const size_t size = unknown;
    int k = js_block_class(size);
    ASSERT_GE(k, 0) << size;
    ASSERT_LT(k, JS_BLOCK_CLASSES) << size;
    volatile int kv = k;
    uint32_t block = js_block_class_size(kv);
    EXPECT_EQ(block, js_block_class_size_reckoned(k)) << size;
    EXPECT_GE(block, size) << size;
    if (k > 0) EXPECT_LT(js_block_class_size(kv - 1), size) << size;
    size_t used = s->malloc_size;
    void* p = js_malloc_rt(rt, size);
    ASSERT_NE(p, nullptr) << size;
    EXPECT_EQ(js_malloc_usable_size_rt(rt, p), block) << size;
    EXPECT_EQ(s->malloc_size - used, block + MALLOC_OVERHEAD) << size;
    js_free_rt(rt, p);
  }
}

// A block reallocated within its class stays; into another class or past
// the largest one its contents move; only growth meets the limit.
TEST_F(SizeClass, ReallocationMovesBetweenClasses) {
  JSMallocState* s = &rt->malloc_state;
  size_t count = s->malloc_count, size = s->malloc_size;
  auto* p = static_cast<uint8_t*>(js_malloc_rt(rt, 40));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 40; i++) p[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(js_realloc_rt(rt, p, 48), p);  // the same class
  // one byte short of the growth: refused, the block stays
  JS_SetMemoryLimit(rt, s->malloc_size + (120 - 48) - 1);
  EXPECT_EQ(js_realloc_rt(rt, p, 120), nullptr);
  JS_SetMemoryLimit(rt, SIZE_MAX);
  auto* q = static_cast<uint8_t*>(js_realloc_rt(rt, p, 120));
  ASSERT_NE(q, nullptr);
  EXPECT_NE(q, p);
  EXPECT_EQ(js_malloc_usable_size_rt(rt, q), 128u);
  for (int i = 0; i < 40; i++) EXPECT_EQ(q[i], i);
  EXPECT_EQ(s->malloc_size, size + 128 + MALLOC_OVERHEAD);
  // a shrink never fails on the limit
  JS_SetMemoryLimit(rt, 0);
  auto* r = static_cast<uint8_t*>(js_realloc_rt(rt, q, 20));
  JS_SetMemoryLimit(rt, SIZE_MAX);
  ASSERT_NE(r, nullptr);
  for (int i = 0; i < 20; i++) EXPECT_EQ(r[i], i);
  // past the largest class: a block of the C allocator
  auto* big = static_cast<uint8_t*>(js_realloc_rt(rt, r, 2000));
  ASSERT_NE(big, nullptr);
  EXPECT_FALSE(js_is_chunk_block(big));
  for (int i = 0; i < 20; i++) EXPECT_EQ(big[i], i);
  EXPECT_EQ(s->malloc_count, count + 1);
  EXPECT_EQ(js_realloc_rt(rt, big, 0), nullptr);  // frees
  EXPECT_EQ(s->malloc_count, count);
  EXPECT_EQ(s->malloc_size, size);
}

// The chunks of a class whose blocks are all freed serve another class.
TEST_F(SizeClass, EmptyChunksServeAnotherClass) {
  const size_t per_chunk = JS_CHUNK_SIZE / 64;
  std::vector<void*> blocks;
  std::set<JSBlockChunk*> first;
  for (size_t i = 0; i < 3 * per_chunk; i++) {
    blocks.push_back(js_malloc_rt(rt, 64));
    first.insert(js_chunk_of(blocks.back()));
  }
  ASSERT_GE(first.size(), 3u);
  for (void* p : blocks) js_free_rt(rt, p);
  blocks.clear();
  size_t shared = 0;
  for (size_t i = 0; i < 3 * per_chunk; i++) {
    blocks.push_back(js_malloc_rt(rt, 176));
    if (first.count(js_chunk_of(blocks.back()))) shared++;
  }
  EXPECT_GT(shared, 0u);
  for (void* p : blocks) js_free_rt(rt, p);
}

// At the heap's peak, a class without free blocks of its own borrows the
// freed blocks of one of the next two classes up, through js_malloc_rt and
// through the collectable objects' inline path alike: each block is of the
// class or of its lender, charged by its size, handed out once; a lent block
// the limit refuses leaves the request to the class's own block; every
// block goes back to its chunk, and the lender's chunks serve their own
// class again.
TEST(SizeClassHeap, FreedBlocksOfTheNextClassesUpServeAtThePeak) {
  jstest::output_capture output;
  const size_t request = 160;
  struct lend_case {
    size_t lender;  // the class whose freed blocks are left behind
    bool lends;     // whether requests of 160 bytes take them
    bool object;    // taken as a collectable object's block
  };
  const lend_case cases[] = {
      {176, true, false}, {192, true, false}, {208, false, false}, {176, true, true}, {208, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "lender " << c.lender << (c.object ? " object" : ""));
    // a runtime of its own: its heap has just reached its peak
    JSRuntime* rt = JS_NewRuntime();
    ASSERT_NE(rt, nullptr);
    JSContext* ctx = JS_NewContext(rt);
    ASSERT_NE(ctx, nullptr);
    JSMallocState* s = &rt->malloc_state;
    rt->malloc_gc_threshold = SIZE_MAX;
    size_t count = s->malloc_count, size = s->malloc_size;
    const size_t per_chunk = JS_CHUNK_SIZE / c.lender;
    std::vector<void*> kept, freed;
    std::set<void*> kept_set;
    std::set<JSBlockChunk*> lenders;
    for (size_t i = 0; i < 4 * per_chunk; i++) {
      auto* p = static_cast<uint8_t*>(js_malloc_rt(rt, c.lender));
      ASSERT_NE(p, nullptr);
      lenders.insert(js_chunk_of(p));
      if (i % 2) {
        freed.push_back(p);
      } else {
        memset(p, 0xa5, c.lender);
        kept.push_back(p);
        kept_set.insert(p);
      }
    }
    for (void* p : freed) js_free_rt(rt, p);
    // blocks of the lenders' chunks that are not the test's
    std::map<JSBlockChunk*, uint32_t> held;
    for (JSBlockChunk* chunk : lenders) held[chunk] = chunk->live;
    for (void* p : kept) held[js_chunk_of(p)]--;
    // more requests than the empty chunks kept and the lenders' free blocks
    // serve
    std::vector<void*> taken;
    std::set<void*> taken_set;
    size_t borrowed = 0;
    bool limit_tried = false;
    for (size_t i = 0; i < 12 * JS_CHUNK_SIZE / request; i++) {
      size_t before = s->malloc_size;
      void* p = c.object ? js_new_gc_block(ctx, request) : js_malloc_rt(rt, request);
      ASSERT_NE(p, nullptr);
      ASSERT_TRUE(js_is_chunk_block(p));
      size_t block = js_malloc_usable_size_rt(rt, p);
      // its own class or one of the next two (whoever left them)
      EXPECT_TRUE(block == request || block == 176 || block == 192) << block;
      EXPECT_EQ(s->malloc_size - before, block + MALLOC_OVERHEAD);
      EXPECT_TRUE(taken_set.insert(p).second && !kept_set.count(p)) << "handed out twice";
      memset(p, 0x5a, block);
      taken.push_back(p);
      if (!lenders.count(js_chunk_of(p))) continue;
      borrowed++;
      if (!limit_tried) {
        // a lent block over the limit: the class's own block still fits
        limit_tried = true;
        JS_SetMemoryLimit(rt, s->malloc_size + request + MALLOC_OVERHEAD);
        void* q = c.object ? js_new_gc_block(ctx, request) : js_malloc_rt(rt, request);
        JS_SetMemoryLimit(rt, SIZE_MAX);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(js_malloc_usable_size_rt(rt, q), request);
        EXPECT_TRUE(taken_set.insert(q).second);
        taken.push_back(q);
      }
    }
    if (c.lends) {
      EXPECT_GE(borrowed, per_chunk / 2);
    } else {
      EXPECT_EQ(borrowed, 0u);
    }
    for (void* p : kept) {
      auto* b = static_cast<uint8_t*>(p);
      EXPECT_TRUE(b[0] == 0xa5 && b[c.lender - 1] == 0xa5) << "a kept block was overwritten";
    }
    for (void* p : taken) js_free_rt(rt, p);
    // every lent block is back: a lender's chunk holds the kept blocks and
    // what it held besides
    for (void* p : kept) held[js_chunk_of(p)]++;
    for (JSBlockChunk* chunk : lenders) EXPECT_EQ(chunk->live, held[chunk]);
    // the lenders' chunks take blocks of their own class again
    for (size_t i = 0; i < freed.size(); i++) {
      void* p = js_malloc_rt(rt, c.lender);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(js_malloc_usable_size_rt(rt, p), c.lender);
      kept.push_back(p);
    }
    for (void* p : kept) js_free_rt(rt, p);
    EXPECT_EQ(s->malloc_count, count);
    EXPECT_EQ(s->malloc_size, size);
    JS_FreeContext(ctx);
    JS_FreeRuntime(rt);
  }
  EXPECT_EQ(output.text, "");
}

// Where each chunk of a heap stands: the spare lists walked, residency read
// from the system. A chunk emptied by the test is a spare (resident) or
// given back (no page resident), never both and never neither, unless it is
// still its class's current chunk; a chunk in use keeps its blocks.
struct chunk_census {
  JSBlockHeap* h;
  std::set<JSBlockChunk*> spares;
  explicit chunk_census(JSBlockHeap* heap) : h(heap) {
    size_t n = 0;
    for (JSBlockChunk* list : {h->spare, h->spare_old})
      for (JSBlockChunk* c = list; c; c = c->next, n++) spares.insert(c);
    EXPECT_EQ(n, h->spare_count);
    EXPECT_EQ(spares.size(), n) << "a spare listed twice";
  }
  static bool resident(JSBlockChunk* c) {
    unsigned char pages[JS_CHUNK_SIZE / 4096 + 1] = {};
    EXPECT_EQ(mincore(c, JS_CHUNK_SIZE, pages), 0);
    bool any = false;
    for (size_t i = 0; i < JS_CHUNK_SIZE / static_cast<size_t>(sysconf(_SC_PAGESIZE)); i++) any |= pages[i] & 1;
    return any;
  }
  // (a given-back chunk's header is never read: that would fault it in)
  void check_emptied(JSBlockChunk* c, const char* step) const {
    for (const JSBlockClass& cl : h->classes)
      if (c == cl.current) return;
    bool spare = spares.count(c) != 0;
    EXPECT_NE(spare, !resident(c)) << step << ": an emptied chunk is " << (spare ? "spare but given back" : "lost");
  }
};

// Empty chunks stay resident as spares up to their bound (between
// collections the most in use since the last one; at a collection half the
// chunks in use), a collection gives back the old ones past a quarter,
// blocks of the C heap take the room of spares; no chunk is lost, none in
// use is given back.
TEST_F(SizeClass, SpareChunksStayWithinTheirBound) {
  JSBlockHeap* h = &rt->block_heap;
  ASSERT_TRUE(h->on);
  JSMallocState* s = &rt->malloc_state;
  const size_t count = s->malloc_count;
  const uint32_t min_spares = JS_SPARE_CHUNKS_MIN;
  // 512-byte blocks grouped by chunk; only chunks holding nothing but the
  // test's blocks are used
  std::map<JSBlockChunk*, std::vector<uint8_t*>> by_chunk;
  std::vector<uint8_t*> others;
  const uint32_t wanted = h->chunk_count + 80;
  while (true) {
    auto* p = static_cast<uint8_t*>(js_malloc_rt(rt, 512));
    ASSERT_NE(p, nullptr);
    by_chunk[js_chunk_of(p)].push_back(p);
    size_t mine = 0;
    for (auto& [c, blocks] : by_chunk) mine += c->live == blocks.size() && !c->free && c->fresh == c->end ? 1 : 0;
    if (mine >= wanted) break;
  }
  std::vector<JSBlockChunk*> emptied, kept;
  for (auto& [c, blocks] : by_chunk) {
    if (c->live != blocks.size() || c == h->classes[c->size_class].current) {
      others.insert(others.end(), blocks.begin(), blocks.end());
      continue;
    }
    for (uint8_t* b : blocks) memset(b, static_cast<int>(reinterpret_cast<uintptr_t>(c) >> 13), 512);
    (kept.size() < 24 ? kept : emptied).push_back(c);
  }
  // more than half of what will stay in use, so that the bound is reached
  ASSERT_GT(2 * emptied.size(), h->chunk_count - emptied.size());
  auto check = [&](const char* step) {
    chunk_census census(h);
    for (JSBlockChunk* c : emptied) census.check_emptied(c, step);
    for (JSBlockChunk* c : kept) {
      EXPECT_TRUE(chunk_census::resident(c)) << step << ": a chunk in use given back";
      EXPECT_EQ(census.spares.count(c), 0u) << step;
      for (uint8_t* b : by_chunk[c])
        ASSERT_EQ(b[511], static_cast<uint8_t>(reinterpret_cast<uintptr_t>(c) >> 13)) << step;
    }
  };
  auto bound = [&](uint32_t n) { return n > min_spares ? n : min_spares; };

  // chunk by chunk: between collections every emptied chunk stays, the
  // resident chunks never passing the most in use since the last one
  const uint32_t resident = h->chunk_count + h->spare_count;
  ASSERT_LE(resident, h->recent_peak);
  for (JSBlockChunk* c : emptied) {
    std::vector<uint8_t*> blocks = by_chunk[c];
    for (uint8_t* b : blocks) js_free_rt(rt, b);
    ASSERT_EQ(h->chunk_count + h->spare_count, resident);
  }
  check("freed");
  {
    chunk_census census(h);
    for (JSBlockChunk* c : emptied) ASSERT_EQ(census.spares.count(c), 1u) << "an emptied chunk given back";
  }

  // refilled before a collection, the classes take those spares back, no
  // chunk of the process
  const uint32_t peak_before = h->chunk_peak;
  std::vector<void*> refill;
  while (h->spare_count > min_spares) refill.push_back(js_malloc_rt(rt, 512));
  EXPECT_EQ(h->chunk_count + h->spare_count, resident);
  EXPECT_EQ(h->chunk_peak, peak_before);
  for (void* b : refill) js_free_rt(rt, b);
  EXPECT_EQ(h->chunk_count + h->spare_count, resident);
  check("refilled and freed");

  // the first collection leaves half the chunks in use, the next gives
  // back the old ones past a quarter
  js_block_heap_age_spares(h);
  EXPECT_EQ(h->spare_count, bound(h->chunk_count / 2));
  EXPECT_EQ(h->recent_peak, h->chunk_count);
  check("aged once");
  uint32_t spares = h->spare_count;
  js_block_heap_age_spares(h);
  EXPECT_EQ(h->spare_count, bound(h->chunk_count / 4));
  check("aged twice");

  // the C heap's blocks take the room of a spare for each chunk's worth of
  // bytes, counted across blocks, never the last few spares
  // (and the heap's peak falls with them: their room is the C heap's now)
  spares = h->spare_count;
  const uint32_t peak = h->chunk_peak;
  ASSERT_GE(spares, min_spares + 3);
  js_block_heap_yield_spares(h, 2 * JS_CHUNK_SIZE - 1);
  EXPECT_EQ(h->spare_count, spares - 1);
  EXPECT_EQ(h->chunk_peak, peak - 1);
  void* medium = js_malloc_rt(rt, 1024);
  ASSERT_NE(medium, nullptr);
  EXPECT_FALSE(js_is_chunk_block(medium));
  EXPECT_EQ(h->spare_count, spares - 2);
  EXPECT_EQ(h->chunk_peak, peak - 2);
  js_free_rt(rt, medium);
  check("yielded");
  void* large = js_malloc_rt(rt, h->spare_count * JS_CHUNK_SIZE);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(h->spare_count, min_spares);
  EXPECT_EQ(h->chunk_peak, peak - spares + min_spares);
  check("large block");
  js_free_rt(rt, large);

  for (JSBlockChunk* c : kept)
    for (uint8_t* b : by_chunk[c]) js_free_rt(rt, b);
  for (uint8_t* b : others) js_free_rt(rt, b);
  emptied.insert(emptied.end(), kept.begin(), kept.end());
  kept.clear();
  check("all freed");
  EXPECT_EQ(s->malloc_count, count);
}

// A runtime on an allocator of its own never takes a chunk's block.
TEST(SizeClassHeap, OtherAllocatorsKeepTheirBlocks) {
  jstest::output_capture output;
  JSRuntime* rt = JS_NewRuntime2(jstest::test_allocator::table(), nullptr);
  ASSERT_NE(rt, nullptr);
  void* p = js_malloc_rt(rt, 64);
  EXPECT_FALSE(js_is_chunk_block(p));
  js_free_rt(rt, p);
  JS_FreeRuntime(rt);
  EXPECT_EQ(jstest::test_allocator::live_blocks, 0);
  EXPECT_EQ(output.text, "");
}

// Runtimes in several threads take chunks from the process's range at once:
// every block stays its runtime's and the figures come back to their start.
TEST(SizeClassHeap, RuntimesInThreadsShareTheRange) {
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; t++) {
    threads.emplace_back([t, &failures] {
      JSRuntime* rt = JS_NewRuntime();
      size_t count = rt->malloc_state.malloc_count;
      for (int round = 0; round < 20; round++) {
        std::vector<uint32_t*> blocks;
        for (int i = 0; i < 3000; i++) {
          auto* p = static_cast<uint32_t*>(js_malloc_rt(rt, 16 + (i % 31) * 16));
          if (!p || js_chunk_of(p)->heap != &rt->block_heap) failures[t]++;
          *p = static_cast<uint32_t>(i * 7 + t);
          blocks.push_back(p);
        }
        for (int i = 0; i < 3000; i++) {
          if (*blocks[i] != static_cast<uint32_t>(i * 7 + t)) failures[t]++;
          js_free_rt(rt, blocks[i]);
        }
      }
      if (rt->malloc_state.malloc_count != count) failures[t]++;
      JS_FreeRuntime(rt);
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; t++) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
