// The runtime's allocator: accounting, the memory limit, the wrappers and
// the growth of the engine's arrays, the pages returned blocks give back,
// and the out-of-memory error.
#include "tests/jsengine/js_test_support.h"
#include "tests/support/allocation_sweep.h"

#include "engine/jsengine/core/js_memory.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_size_class.h"
#include "engine/jsengine/dvjs_engine.h"

#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

using jstest::js_fixture;
using jstest::take_error;

using Memory = js_fixture;

TEST_F(Memory, LimitRefusesAllocationsPastIt) {
  JSMallocState* s = &rt->malloc_state;
  JS_SetMemoryLimit(rt, s->malloc_size + 100);
  EXPECT_EQ(js_malloc_rt(rt, 101), nullptr);
  size_t count = s->malloc_count;
  void* small = js_malloc_rt(rt, 50);
  ASSERT_NE(small, nullptr);
  EXPECT_EQ(s->malloc_count, count + 1);
  // shrinking never fails on the limit
  JS_SetMemoryLimit(rt, 0);
  void* shrunk = js_realloc_rt(rt, small, 10);
  ASSERT_NE(shrunk, nullptr);
  EXPECT_EQ(js_realloc_rt(rt, shrunk, 4096), nullptr);  // growth does
  JS_SetMemoryLimit(rt, SIZE_MAX);
  js_free_rt(rt, shrunk);
  EXPECT_EQ(s->malloc_count, count);
}

// A context with a budget: what its scripts take is charged to it (chunks
// of small blocks it starts, blocks of the C allocator), growth past it
// fails with "out of memory" (null when not even the error fits) while
// another context of the same runtime goes on, and what is given back
// leaves the account; a context sharing the budget draws on the same one.
TEST_F(Memory, AContextsBudgetRefusesItsGrowthOnly) {
  JSContext* hostile = JS_NewContext(rt);
  ASSERT_NE(hostile, nullptr);
  const size_t budget = 8u << 20;
  JS_SetContextMemoryBudget(hostile, budget);
  auto eval = [](JSContext* c, const std::string& src) {
    JSValue r = JS_Eval(c, src.c_str(), src.size(), "t.js", JS_EVAL_TYPE_GLOBAL);
    std::string out = JS_IsException(r) ? "!" + take_error(c) : jstest::utf8(c, r);
    JS_FreeValue(c, r);
    return out;
  };
  // what the hostile context holds goes from the native side: at its
  // budget it may not even compile the code that would let go
  auto drop = [&](JSContext* c, std::initializer_list<const char*> names) {
    JSValue g = JS_GetGlobalObject(c);
    for (const char* n : names) JS_SetPropertyStr(c, g, n, JS_NULL);
    JS_FreeValue(c, g);
    JS_RunGC(rt);
  };
  const struct {
    const char* why;
    const char* grow;
    bool gradual;  // grows up to the budget, not refused at once
  } rows[] = {
      {"one large block", "globalThis.big = new Array(4e6).fill(1);", false},
      {"a string doubled", "globalThis.s = 'x'; for (;;) s += s;", true},
      {"small objects linked", "globalThis.l = null; for (let i = 0; i < 1e8; ++i) l = {next: l, i};", true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    const std::string outcome = eval(hostile, std::string("globalThis.big = globalThis.s = globalThis.l = null;"
                                                          "try { ") +
                                                  r.grow + " 'grew' } catch (e) { String(e) }");
    EXPECT_TRUE(outcome == "InternalError: out of memory" || outcome == "null") << outcome;
    EXPECT_LE(JS_GetContextMemoryCharged(hostile), budget);
    if (r.gradual)
      EXPECT_GT(JS_GetContextMemoryCharged(hostile), budget / 8) << "its own growth is what it was charged";
    // the runtime's other context takes far more than the budget meanwhile
    EXPECT_EQ(eval(ctx,
                   "globalThis.mine = new Array(4e6).fill(2); for (let i = 0; i < 2e5; ++i) mine[i] = {i};"
                   " mine.length"),
              "4000000");
    drop(ctx, {"mine"});
    drop(hostile, {"big", "s", "l"});
    EXPECT_LT(JS_GetContextMemoryCharged(hostile), budget / 4) << "given back, taken off its account";
  }
  JSContext* frame = JS_NewContext(rt);
  JS_ShareContextMemoryBudget(frame, hostile);
  EXPECT_EQ(eval(frame, "try { globalThis.a = new Array(4e6).fill(1); 'grew' } catch (e) { String(e) }"),
            "InternalError: out of memory");
  drop(frame, {"a"});
  JS_FreeContext(frame);
  JS_FreeContext(hostile);
  JS_RunGC(rt);
}

TEST_F(Memory, ReallocationOfZeroBytes) {
  JSMallocState* s = &rt->malloc_state;
  size_t count = s->malloc_count, size = s->malloc_size;
  EXPECT_EQ(js_realloc_rt(rt, nullptr, 0), nullptr);
  EXPECT_EQ(s->malloc_count, count);
  EXPECT_EQ(s->malloc_size, size);
  void* p = js_malloc_rt(rt, 40);
  EXPECT_GT(s->malloc_size, size);
  EXPECT_EQ(js_realloc_rt(rt, p, 0), nullptr);  // frees
  EXPECT_EQ(s->malloc_count, count);
  EXPECT_EQ(s->malloc_size, size);
  // through the context a null answer for 0 bytes is no error
  void* q = js_malloc(ctx, 16);
  EXPECT_EQ(js_realloc(ctx, q, 0), nullptr);
  EXPECT_FALSE(jstest::exception_pending(ctx));
}

// Resident pages of the page-aligned range [first, first + bytes); pages
// no longer mapped count as not resident.
size_t resident_pages(uintptr_t first, size_t bytes) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> in(bytes / page);
  if (mincore(reinterpret_cast<void*>(first), bytes, in.data()) != 0) return 0;
  size_t n = 0;
  for (unsigned char c : in) n += c & 1;
  return n;
}

// A block of the C allocator gives its own pages back to the system as it
// returns only from JS_LARGE_BLOCK_RETURN bytes on: a smaller one (a
// compiler's buffer, a mid-sized string) that gave them back would fault
// them in again at the next block of its size.
TEST_F(Memory, OnlyLargeBlocksGiveBackTheirPagesAsTheyReturn) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  struct block_case {
    size_t size;
    bool kept;  // its interior pages stay resident once it is freed
  };
  const block_case cases[] = {{64 * 1024, true}, {112 * 1024, true}, {JS_LARGE_BLOCK_RETURN + 64 * 1024, false}};
  for (const auto& c : cases) {
    auto* p = static_cast<char*>(js_malloc_rt(rt, c.size));
    ASSERT_NE(p, nullptr);
    ASSERT_FALSE(js_is_chunk_block(p));
    // a later block keeps the freed one from joining the heap's top
    void* after = js_malloc_rt(rt, 64 * 1024);
    memset(p, 0x5a, c.size);
    // the whole pages inside the block, clear of the allocator's records
    const uintptr_t first = (reinterpret_cast<uintptr_t>(p) + 2 * page - 1) & ~(page - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(p) + c.size - page) & ~(page - 1);
    const size_t bytes = last - first;
    ASSERT_EQ(resident_pages(first, bytes), bytes / page) << c.size;
    js_free_rt(rt, p);
    if (c.kept)
      EXPECT_EQ(resident_pages(first, bytes), bytes / page) << c.size;
    else
      EXPECT_EQ(resident_pages(first, bytes), 0u) << c.size;
    js_free_rt(rt, after);
  }
}

TEST_F(Memory, ContextWrappersThrowOutOfMemory) {
  JS_SetMemoryLimit(rt, rt->malloc_state.malloc_size + 64 * 1024);
  EXPECT_EQ(js_malloc(ctx, 1 << 20), nullptr);
  EXPECT_EQ(take_error(ctx), "InternalError: out of memory");
  EXPECT_EQ(js_mallocz(ctx, 1 << 20), nullptr);
  EXPECT_EQ(take_error(ctx), "InternalError: out of memory");
  void* p = js_malloc(ctx, 8);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(js_realloc(ctx, p, 1 << 20), nullptr);
  EXPECT_EQ(take_error(ctx), "InternalError: out of memory");
  EXPECT_EQ(js_strndup(ctx, "abc", 1 << 20), nullptr);
  EXPECT_EQ(take_error(ctx), "InternalError: out of memory");
  JS_SetMemoryLimit(rt, SIZE_MAX);
  js_free(ctx, p);  // the old block stayed valid
}

TEST_F(Memory, OutOfMemoryDoesNotRecurse) {
  // With no room at all, building the error fails too: the construction
  // gives up and null is left pending.
  JS_SetMemoryLimit(rt, rt->malloc_state.malloc_size);
  EXPECT_EQ(js_malloc(ctx, 16), nullptr);
  EXPECT_EQ(rt->in_out_of_memory, 0);
  JS_SetMemoryLimit(rt, SIZE_MAX);
  EXPECT_EQ(take_error(ctx), "null");
  // while the flag is set nothing is thrown at all
  JS_Throw(ctx, JS_NewInt32(ctx, 7));
  rt->in_out_of_memory = 1;
  EXPECT_EQ(JS_ThrowOutOfMemory(ctx), JS_EXCEPTION);
  rt->in_out_of_memory = 0;
  EXPECT_EQ(JS_GetException(ctx), JS_NewInt32(ctx, 7));
}

TEST_F(Memory, StrndupCopiesAndTerminates) {
  char* empty = js_strndup(ctx, "xyz", 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty[0], '\0');
  js_free(ctx, empty);
  char* part = js_strndup(ctx, "hello world", 5);
  EXPECT_STREQ(part, "hello");
  js_free(ctx, part);
  char* all = js_strdup(ctx, "copy");
  EXPECT_STREQ(all, "copy");
  js_free(ctx, all);
}

// A runtime over an allocator whose blocks are rounded to 32 bytes, so that
// the slack is known.
class RoundedAllocator : public ::testing::Test {
 protected:
  void SetUp() override {
    jstest::test_allocator::fail_after = -1;
    rt = JS_NewRuntime2(jstest::test_allocator::table(), nullptr);
    ASSERT_NE(rt, nullptr);
    ctx = JS_NewContext(rt);
    ASSERT_NE(ctx, nullptr);
  }
  void TearDown() override {
    JS_FreeContext(ctx);
    JS_FreeRuntime(rt);
    EXPECT_EQ(output.text, "");
    EXPECT_EQ(jstest::test_allocator::live_blocks, 0);
  }
  jstest::output_capture output;
  JSRuntime* rt = nullptr;
  JSContext* ctx = nullptr;
};

TEST_F(RoundedAllocator, ResizeArrayGrowsByItsStepAndUsesTheSlack) {
  int32_t* arr = nullptr;
  int size = 0;
  // empty array, request 1: room for 1, plus whole elements of slack
  ASSERT_EQ(js_resize_array(ctx, reinterpret_cast<void**>(&arr), 4, &size, 1), 0);
  EXPECT_EQ(size, 8);  // 4 bytes asked, 32 usable
  js_free(ctx, arr);

  arr = nullptr;
  size = 0;
  ASSERT_EQ(js_realloc_array(ctx, reinterpret_cast<void**>(&arr), 20, &size, 10), 0);
  EXPECT_EQ(size, 11);  // 200 bytes asked, 224 usable: one more element
  size = 10;            // pretend 10 elements are allocated
  void* before = arr;
  EXPECT_EQ(js_resize_array(ctx, reinterpret_cast<void**>(&arr), 20, &size, 10), 0);
  EXPECT_EQ(size, 10);
  EXPECT_EQ(arr, before);
  js_free(ctx, arr);

  // Each row: element size, elements allocated, elements asked for, elements
  // after. Below JS_ARRAY_DOUBLING_BELOW bytes an array doubles, from it on it
  // grows by half; a request past the step is taken as it stands; the
  // allocator's slack (blocks rounded to 32 bytes) adds whole elements.
  struct row {
    int elem_size, size, request, after;
  };
  const row rows[] = {
      {20, 10, 11, 20},       // 400 bytes, 416 usable
      {24, 8, 9, 16},         // 384 bytes
      {24, 170, 171, 340},    // 4080 bytes: doubled, 8160 bytes
      {24, 171, 172, 256},    // 4104 bytes: by half, 6144 bytes
      {20, 10, 30, 30},       // 600 bytes, 608 usable
      {8, 1000, 1001, 1500},  // 8000 bytes: by half
  };
  for (const row& r : rows) {
    std::vector<uint8_t> bytes(static_cast<size_t>(r.elem_size) * r.size);
    for (size_t i = 0; i < bytes.size(); i++) bytes[i] = static_cast<uint8_t>(i * 13 + 5);
    void* a = js_malloc(ctx, bytes.size());
    ASSERT_NE(a, nullptr);
    memcpy(a, bytes.data(), bytes.size());
    int n = r.size;
    ASSERT_EQ(js_resize_array(ctx, &a, r.elem_size, &n, r.request), 0);
    EXPECT_EQ(n, r.after) << r.elem_size << " x " << r.size << " asked " << r.request;
    EXPECT_EQ(memcmp(a, bytes.data(), bytes.size()), 0) << r.elem_size << " x " << r.size;
    js_free(ctx, a);
  }

  size_t slack = 99;
  void* p = js_realloc2(ctx, nullptr, 33, &slack);
  EXPECT_EQ(slack, 31u);
  js_free(ctx, p);
}

TEST(RuntimeAccounting, UnknownUsableSizeChargesOnlyTheOverhead) {
  jstest::output_capture output;
  static JSMallocFunctions mf = *jstest::test_allocator::table();
  mf.js_malloc_usable_size = nullptr;
  JSRuntime* rt = JS_NewRuntime2(&mf, nullptr);
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(js_malloc_usable_size_rt(rt, rt), 0u);
  JSContext* ctx = JS_NewContext(rt);
  size_t slack = 5;
  void* p = js_realloc2(ctx, nullptr, 10, &slack);
  EXPECT_EQ(slack, 0u);
  js_free(ctx, p);
  JS_FreeContext(ctx);
  JS_FreeRuntime(rt);
  EXPECT_EQ(output.text, "");
  EXPECT_EQ(jstest::test_allocator::live_blocks, 0);
}

TEST(RuntimeAccounting, TheRuntimeRecordIsTheFirstCountedBlock) {
  JSRuntime* rt = JS_NewRuntime();
  // everything the runtime allocated is counted, its own record included
  EXPECT_GT(rt->malloc_state.malloc_count, 1u);
  EXPECT_EQ(rt->malloc_state.malloc_limit, SIZE_MAX);
  EXPECT_EQ(rt->malloc_gc_threshold, size_t(256 * 1024));
  JS_FreeRuntime(rt);
}

TEST(RuntimeAccounting, LeakedBlocksAreReportedWithTheirSize) {
  // a small block (a chunk's) and a large one (the C allocator's)
  for (const std::vector<size_t>& sizes : {std::vector<size_t>{100}, std::vector<size_t>{100, 1000}}) {
    jstest::output_capture output;
    JSRuntime* rt = JS_NewRuntime();
    std::vector<void*> leaked;
    for (size_t size : sizes) {
      leaked.push_back(js_malloc_rt(rt, size));
      memset(leaked.back(), 0x5a, size);
    }
    // only the leaked blocks and the record remain once the runtime's own
    // blocks are freed
    size_t lost = 0;
    for (void* p : leaked) lost += js_malloc_usable_size_rt(rt, p) + MALLOC_OVERHEAD;
    size_t record = js_malloc_usable_size_rt(rt, rt) + MALLOC_OVERHEAD;
    JS_FreeRuntime(rt);
    char expected[128];
    snprintf(expected, sizeof(expected), "Memory leak: %zu bytes lost in %zu block%s\n",
             lost + record - sizeof(JSRuntime), sizes.size(), sizes.size() == 1 ? "" : "s");
    EXPECT_EQ(output.text, expected);
    // A leaked block stays intact after the release, a chunk's as the C
    // allocator's: what it points to must stay reachable for the leak checker.
    for (size_t i = 0; i < sizes.size(); i++) {
      const auto* bytes = static_cast<const unsigned char*>(leaked[i]);
      EXPECT_EQ(bytes[0], 0x5a) << sizes[i];
      EXPECT_EQ(bytes[sizes[i] - 1], 0x5a) << sizes[i];
    }
    for (void* p : leaked)
      if (!js_is_chunk_block(p)) js_free_leaked_block(p);
  }
}

TEST(RuntimeCreation, EveryFailurePointLeavesNothingBehind) {
  jstest::output_capture output;
  bool created = false;
  for (long n = 0; !created && n < 2000; n++) {
    jstest::test_allocator::fail_after = n;
    JSRuntime* rt = JS_NewRuntime2(jstest::test_allocator::table(), nullptr);
    jstest::test_allocator::fail_after = -1;
    if (rt) {
      created = true;
      JS_FreeRuntime(rt);
    }
    ASSERT_EQ(jstest::test_allocator::live_blocks, 0) << "after failing at allocation " << n;
  }
  EXPECT_TRUE(created);
  EXPECT_EQ(output.text, "");
}

TEST(RuntimeCreation, ContextCreationFailuresAreCleanedUp) {
  jstest::output_capture output;
  JSRuntime* rt = nullptr;
  const long runs = dravin_test::allocation_failure_sweep(
      jstest::test_allocator::fail_after, 2000, 2000, 1,
      [&](long n) {
        // the runtime is made whole; only the context's allocations fail
        jstest::test_allocator::fail_after = -1;
        rt = JS_NewRuntime2(jstest::test_allocator::table(), nullptr);
        jstest::test_allocator::fail_after = n;
        return rt ? JS_NewContext(rt) : nullptr;
      },
      [&](long n, JSContext* ctx, bool) {
        if (ctx) JS_FreeContext(ctx);
        if (rt) JS_FreeRuntime(rt);
        EXPECT_EQ(jstest::test_allocator::live_blocks, 0) << "after failing at allocation " << n;
        EXPECT_EQ(output.text, "") << "after failing at allocation " << n;
      });
  EXPECT_GT(runs, 0);
}

}  // namespace
