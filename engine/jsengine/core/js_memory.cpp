// Memory of a script runtime: the default allocator with its accounting and
// limit, and the runtime-level and context-level wrappers.
#include <limits.h>
#include <malloc.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <mutex>

#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_memory.h"
#include "engine/jsengine/core/js_memory_account.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_size_class.h"
#include "engine/jsengine/dvjs_collector.h"
#include "engine/jsengine/dvjs_engine.h"

// ---- default allocator ---------------------------------------------------------------------
// Every block of the C allocator has a header of 16 bytes (the alignment
// stays the C allocator's) naming the budget it is charged to, so that the
// block is taken off that account whoever frees it.

namespace {

constexpr size_t block_head = 16;
struct head {
  JSMemoryAccount* account;
};
inline head* head_of(void* ptr) { return reinterpret_cast<head*>(static_cast<char*>(ptr) - block_head); }
inline size_t raw_usable(const void* raw) { return malloc_usable_size(const_cast<void*>(raw)) - block_head; }

}  // namespace

static size_t js_def_malloc_usable_size(const void* ptr) {
  return ptr ? raw_usable(static_cast<const char*>(ptr) - block_head) : 0;
}

static void* js_def_malloc(JSMallocState* s, size_t size) {
  // Callers never request zero bytes; reallocation handles 0 itself.
  js_assert(size != 0);
  if (size > s->malloc_limit || s->malloc_size > s->malloc_limit - size) return nullptr;
  JSMemoryAccount* a = s->account;
  if (!js_account_allows(a, size) || size > SIZE_MAX - block_head) return nullptr;
  char* raw = static_cast<char*>(malloc(size + block_head));
  if (!raw) return nullptr;
  const size_t usable = raw_usable(raw);
  reinterpret_cast<head*>(raw)->account = a;
  js_account_charge(a, usable);
  s->malloc_count++;
  s->malloc_size += usable + MALLOC_OVERHEAD;
  return raw + block_head;
}

void js_free_leaked_block(void* ptr) {
  if (ptr) free(head_of(ptr));
}

// A large block's room is given back as it returns: the C heap keeps it
// resident otherwise until a block of its size needs it, and the small
// blocks that used to fill it take their chunks now. Only the block's own
// whole pages go, before it is freed (the C heap's records at its two ends
// stay): giving back every free page of the C heap would walk all of it,
// and the pages of what else it freed (a document's nodes share it) would
// come back as faults the next time it grows.
static void give_back_large(void* ptr, size_t size) {
  if (size < JS_LARGE_BLOCK_RETURN) return;
  static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE) > 0 ? sysconf(_SC_PAGESIZE) : 4096);
  // Room at the start for the free block's links, at the end for the size
  // the next block records.
  const uintptr_t first = (reinterpret_cast<uintptr_t>(ptr) + 64 + page - 1) & ~(page - 1);
  const uintptr_t last = (reinterpret_cast<uintptr_t>(ptr) + size - 64) & ~(page - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

static void js_def_free(JSMallocState* s, void* ptr) {
  if (!ptr) return;
  head* h = head_of(ptr);
  size_t size = raw_usable(h);
  s->malloc_count--;
  s->malloc_size -= size + MALLOC_OVERHEAD;
  js_account_uncharge(h->account, size);
  give_back_large(h, size + block_head);
  free(h);
}

static void* js_def_realloc(JSMallocState* s, void* ptr, size_t size) {
  if (!ptr) {
    if (size == 0) return nullptr;
    return js_def_malloc(s, size);
  }
  head* h = head_of(ptr);
  JSMemoryAccount* a = h->account;
  size_t old_size = raw_usable(h);
  if (size == 0) {
    s->malloc_count--;
    s->malloc_size -= old_size + MALLOC_OVERHEAD;
    js_account_uncharge(a, old_size);
    give_back_large(h, old_size + block_head);
    free(h);
    return nullptr;
  }
  // Only growth is charged against the limit and the block's budget:
  // shrinking never fails on them.
  if (size > old_size) {
    size_t extra = size - old_size;
    if (extra > s->malloc_limit || s->malloc_size > s->malloc_limit - extra) return nullptr;
    if (!js_account_allows(a, extra) || size > SIZE_MAX - block_head) return nullptr;
  }
  // A block that moves is freed inside realloc: its pages stay with the C
  // heap.
  char* raw = static_cast<char*>(realloc(h, size + block_head));
  if (!raw) return nullptr;
  const size_t new_size = raw_usable(raw);
  s->malloc_size += new_size - old_size;
  js_account_resize(a, old_size, new_size);
  return raw + block_head;
}

const JSMallocFunctions js_def_malloc_funcs = {
    js_def_malloc,
    js_def_free,
    js_def_realloc,
    js_def_malloc_usable_size,
};

size_t js_malloc_usable_size_unknown(const void*) { return 0; }

void JS_SetMemoryLimit(JSRuntime* rt, size_t limit) { rt->malloc_state.malloc_limit = limit; }

// ---- budgets of contexts --------------------------------------------------------------------------

void js_account_uncharge(JSMemoryAccount* a, size_t bytes) {
  if (!a) return;
  a->charged -= bytes;
  js_account_release(a);
}

void js_account_release(JSMemoryAccount* a) {
  if (a && --a->refs == 0) free(a);
}

void JS_SetContextMemoryBudget(JSContext* ctx, size_t bytes) {
  if (!ctx->rt->block_heap.on && bytes) return;  // another allocator keeps no accounts
  if (!bytes) {
    if (ctx->account) ctx->account->budget = SIZE_MAX;
    return;
  }
  if (!ctx->account) {
    auto* a = static_cast<JSMemoryAccount*>(malloc(sizeof(JSMemoryAccount)));
    if (!a) return;
    a->charged = 0;
    a->refs = 1;
    ctx->account = a;
  }
  ctx->account->budget = bytes;
}

void JS_ShareContextMemoryBudget(JSContext* ctx, JSContext* with) {
  if (!with->account || ctx->account == with->account) return;
  js_account_release(ctx->account);
  ctx->account = with->account;
  ctx->account->refs++;
}

size_t JS_GetContextMemoryCharged(JSContext* ctx) { return ctx->account ? ctx->account->charged : 0; }

void JS_GiveBackFreeHeapPages(void) {
  // The first call readies the C library's heap where no allocation did
  // (another allocator serves them, a sanitizer's): two threads doing so
  // together walk half-made lists.
  static std::once_flag first;
  bool done = false;
  std::call_once(first, [&done] {
    malloc_trim(0);
    done = true;
  });
  if (!done) malloc_trim(0);
}

void js_give_back_free_pages(JSRuntime* rt) {
  if (!rt->block_heap.on) return;
  js_block_heap_age_spares(&rt->block_heap);
  JS_GiveBackFreeHeapPages();
}

// ---- runtime-level wrappers: null on failure, nothing thrown ---------------------------------
// A request of 1 to JS_BLOCK_MAX bytes of a runtime on the default allocator
// takes a block of its size class, charged (js_block_charge) and held to the
// limit like any block; only when no chunk can be had does the C allocator
// serve it.

static inline bool limit_refuses(const JSMallocState* s, size_t size) {
  return size > s->malloc_limit || s->malloc_size > s->malloc_limit - size;
}

static inline bool is_small_request(size_t size) { return size - 1 < JS_BLOCK_MAX; }

// The slow path of take_block: the current chunk has no freed block.
static inline void* take_block_slow(JSRuntime* rt, int k) {
  JSBlockHeap* h = &rt->block_heap;
  JSBlockClass* cl = &h->classes[k];
  JSMallocState* s = &rt->malloc_state;
  do {
    if (void* p = js_block_take(cl->current)) {
      s->malloc_count++;
      s->malloc_size += js_block_charge(js_block_class_size(k));
      return p;
    }
    if (void* p = js_take_lent_block(s, h, k)) return p;
  } while (js_block_refill(h, k));
  return nullptr;
}

// A block of class k, or its lender's a little larger, charged by its size;
// null when no chunk can be had.
static inline void* take_block(JSRuntime* rt, int k) {
  JSBlockClass* cl = &rt->block_heap.classes[k];
  JSMallocState* s = &rt->malloc_state;
  JSBlockChunk* c = cl->current;
  void* p = c->free;
  if (__builtin_expect(p != nullptr, 1)) {
    JS_BLOCK_UNPOISON(p, c->block_size);
    c->free = *static_cast<void**>(p);
    c->live++;
    s->malloc_count++;
    s->malloc_size += js_block_charge(js_block_class_size(k));
    return p;
  }
  return take_block_slow(rt, k);
}

static void release_block(JSRuntime* rt, void* ptr) { js_release_chunk_block(rt, ptr); }

// A block about to be taken from the C heap takes the room of spare chunks:
// they go back first, so that the two heaps together stay within what they
// held.
static inline void yield_spares_to(JSRuntime* rt, size_t bytes) {
  if (rt->block_heap.spare_count > JS_SPARE_CHUNKS_MIN) js_block_heap_yield_spares(&rt->block_heap, bytes);
}

// A block of the C allocator, the spares giving way first. Out of line, so
// that js_malloc_rt's short path saves no register for the yield's call.
[[gnu::noinline]] static void* malloc_c_heap(JSRuntime* rt, size_t size) {
  yield_spares_to(rt, size);
  return rt->mf.js_malloc(&rt->malloc_state, size);
}

// A small request whose class's current chunk has no freed block: a fresh
// or lent block, else a block of the C allocator.
[[gnu::noinline]] static void* malloc_small_slow(JSRuntime* rt, size_t size, int k) {
  if (limit_refuses(&rt->malloc_state, js_block_charge(js_block_class_size(k)))) return nullptr;
  if (void* p = take_block_slow(rt, k)) return p;
  return malloc_c_heap(rt, size);
}

void* js_malloc_rt(JSRuntime* rt, size_t size) {
  if (rt->block_heap.on && is_small_request(size)) {
    // the short path: a freed block of the class's current chunk (the
    // charge, at most JS_BLOCK_MAX and some, cannot wrap the count)
    int k = js_block_class(size);
    JSMallocState* s = &rt->malloc_state;
    size_t charge = js_block_charge(js_block_class_size(k));
    JSBlockChunk* c = rt->block_heap.classes[k].current;
    void* p = c->free;
    if (__builtin_expect(p != nullptr && s->malloc_size + charge <= s->malloc_limit, 1)) {
      JS_BLOCK_UNPOISON(p, c->block_size);
      c->free = *static_cast<void**>(p);
      c->live++;
      s->malloc_count++;
      s->malloc_size += charge;
      return p;
    }
    return malloc_small_slow(rt, size, k);
  }
  return malloc_c_heap(rt, size);
}

void js_free_rt(JSRuntime* rt, void* ptr) {
  // nothing to give back: a compiled function frees many lists it never
  // grew, and the test is cheaper than the call through the allocator
  if (!ptr) return;
  if (js_is_chunk_block(ptr)) {
    release_block(rt, ptr);
    return;
  }
  rt->mf.js_free(&rt->malloc_state, ptr);
}

void* js_realloc_rt(JSRuntime* rt, void* ptr, size_t size) {
  if (!ptr) return size ? js_malloc_rt(rt, size) : nullptr;
  if (!js_is_chunk_block(ptr)) {
    if (rt->block_heap.spare_count > JS_SPARE_CHUNKS_MIN) {
      size_t old_size = rt->mf.js_malloc_usable_size(ptr);
      if (size > old_size) yield_spares_to(rt, size - old_size);
    }
    return rt->mf.js_realloc(&rt->malloc_state, ptr, size);
  }
  if (size == 0) {
    release_block(rt, ptr);
    return nullptr;
  }
  // A block whose class the new size keeps stays; another class or a large
  // block takes the contents. Only growth is held to the limit, and a
  // shrink that finds no room elsewhere stays where it is.
  uint32_t old_size = js_chunk_of(ptr)->block_size;
  int k = is_small_request(size) ? js_block_class(size) : -1;
  if (k >= 0 && js_block_class_size(k) == old_size) return ptr;
  size_t new_size = k >= 0 ? js_block_class_size(k) : size;
  if (new_size > old_size && limit_refuses(&rt->malloc_state, new_size - old_size)) return nullptr;
  void* q = k >= 0 ? take_block(rt, k) : nullptr;
  if (!q && size > old_size) {
    yield_spares_to(rt, size);
    q = rt->mf.js_malloc(&rt->malloc_state, size);
  }
  if (!q) return size > old_size ? nullptr : ptr;
  memcpy(q, ptr, size < old_size ? size : old_size);
  release_block(rt, ptr);
  return q;
}

size_t js_malloc_usable_size_rt(JSRuntime* rt, const void* ptr) {
  if (js_is_chunk_block(ptr)) return js_chunk_of(ptr)->block_size;
  return rt->mf.js_malloc_usable_size(ptr);
}

void* js_mallocz_rt(JSRuntime* rt, size_t size) {
  void* ptr = js_malloc_rt(rt, size);
  if (!ptr) return nullptr;
  return memset(ptr, 0, size);
}

// The allocation hooks of the big-number context (opaque: the runtime) and
// of the regular-expression engine (opaque: the context).
void* js_bf_realloc(void* opaque, void* ptr, size_t size) {
  return js_realloc_rt(static_cast<JSRuntime*>(opaque), ptr, size);
}

void* lre_realloc(void* opaque, void* ptr, size_t size) {
  return js_realloc_rt(static_cast<JSContext*>(opaque)->rt, ptr, size);
}

// ---- context-level wrappers: they throw "out of memory" on failure --------------------------

void* js_malloc(JSContext* ctx, size_t size) {
  void* ptr = js_malloc_rt(ctx->rt, size);
  if (!ptr) {
    JS_ThrowOutOfMemory(ctx);
    return nullptr;
  }
  return ptr;
}

void* js_mallocz(JSContext* ctx, size_t size) {
  void* ptr = js_mallocz_rt(ctx->rt, size);
  if (!ptr) {
    JS_ThrowOutOfMemory(ctx);
    return nullptr;
  }
  return ptr;
}

void js_free(JSContext* ctx, void* ptr) { js_free_rt(ctx->rt, ptr); }

void* js_realloc(JSContext* ctx, void* ptr, size_t size) {
  void* ret = js_realloc_rt(ctx->rt, ptr, size);
  if (!ret && size != 0) {
    JS_ThrowOutOfMemory(ctx);
    return nullptr;
  }
  return ret;
}

void* js_realloc2(JSContext* ctx, void* ptr, size_t size, size_t* pslack) {
  void* ret = js_realloc_rt(ctx->rt, ptr, size);
  if (!ret && size != 0) {
    JS_ThrowOutOfMemory(ctx);
    return nullptr;
  }
  if (pslack) {
    size_t new_size = js_malloc_usable_size_rt(ctx->rt, ret);
    *pslack = new_size > size ? new_size - size : 0;
  }
  return ret;
}

size_t js_malloc_usable_size(JSContext* ctx, const void* ptr) { return js_malloc_usable_size_rt(ctx->rt, ptr); }

// Growth step of the engine's growable arrays: doubled while below
// JS_ARRAY_DOUBLING_BELOW bytes and by half from there on, at least to the
// request, plus the whole elements that the allocator's slack holds.
int js_realloc_array(JSContext* ctx, void** parray, int elem_size, int* psize, int req_size) {
  // to at least 8 items at first: the compiler's lists (variables, scopes,
  // labels, jumps) start empty and mostly stay short; those that do not (a
  // function's labels run to a hundred and more) are moved fewer times
  int64_t grown = static_cast<int64_t>(*psize) * elem_size < JS_ARRAY_DOUBLING_BELOW
                      ? static_cast<int64_t>(*psize) * 2
                      : static_cast<int64_t>(*psize) * 3 / 2;
  if (grown < 8) grown = 8;
  int64_t new_size = req_size > grown ? req_size : grown;
  if (new_size > INT_MAX) new_size = INT_MAX;
  size_t slack;
  void* new_array = js_realloc2(ctx, *parray, static_cast<size_t>(new_size) * elem_size, &slack);
  if (!new_array) return -1;
  new_size += slack / static_cast<size_t>(elem_size);
  if (new_size > INT_MAX) new_size = INT_MAX;
  *psize = static_cast<int>(new_size);
  *parray = new_array;
  return 0;
}

int js_resize_array(JSContext* ctx, void** parray, int elem_size, int* psize, int req_size) {
  if (req_size > *psize) return js_realloc_array(ctx, parray, elem_size, psize, req_size);
  return 0;
}

char* js_strndup(JSContext* ctx, const char* s, size_t n) {
  char* ptr = static_cast<char*>(js_malloc(ctx, n + 1));
  if (!ptr) return nullptr;
  if (n) memcpy(ptr, s, n);
  ptr[n] = '\0';
  return ptr;
}

char* js_strdup(JSContext* ctx, const char* str) { return js_strndup(ctx, str, strlen(str)); }
