// Small blocks by size class: which requests a chunk serves and how they are
// charged, reuse, moves between classes, empty chunks passing to another
// class, and runtimes on other allocators or in other threads.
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
