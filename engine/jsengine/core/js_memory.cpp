// Memory of a script runtime: the default allocator with its accounting and
// limit, and the runtime-level and context-level wrappers.
#include <limits.h>
#include <malloc.h>
#include <stdlib.h>

#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_memory.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A kept block is poisoned past its link word, so a use after its release
// is still reported; the link stays readable for the leak checker, which
// does not follow pointers held in poisoned memory.
#define BLOCK_POISON(p, n) ASAN_POISON_MEMORY_REGION(static_cast<char*>(p) + sizeof(void*), (n) - sizeof(void*))
#define BLOCK_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(static_cast<char*>(p) + sizeof(void*), (n) - sizeof(void*))
#else
#define BLOCK_POISON(p, n) ((void)(p), (void)(n))
#define BLOCK_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// ---- default allocator ---------------------------------------------------------------------

static size_t js_def_malloc_usable_size(const void* ptr) { return malloc_usable_size(const_cast<void*>(ptr)); }

static void* js_def_malloc(JSMallocState* s, size_t size) {
  // Callers never request zero bytes; reallocation handles 0 itself.
  js_assert(size != 0);
  if (size > s->malloc_limit || s->malloc_size > s->malloc_limit - size) return nullptr;
  void* ptr = malloc(size);
  if (!ptr) return nullptr;
  s->malloc_count++;
  s->malloc_size += js_def_malloc_usable_size(ptr) + MALLOC_OVERHEAD;
  return ptr;
}

static void js_def_free(JSMallocState* s, void* ptr) {
  if (!ptr) return;
  s->malloc_count--;
  s->malloc_size -= js_def_malloc_usable_size(ptr) + MALLOC_OVERHEAD;
  free(ptr);
}

static void* js_def_realloc(JSMallocState* s, void* ptr, size_t size) {
  if (!ptr) {
    if (size == 0) return nullptr;
    return js_def_malloc(s, size);
  }
  size_t old_size = js_def_malloc_usable_size(ptr);
  if (size == 0) {
    s->malloc_count--;
    s->malloc_size -= old_size + MALLOC_OVERHEAD;
    free(ptr);
    return nullptr;
  }
  // Only growth is charged against the limit: shrinking never fails on it.
  if (size > old_size) {
    size_t extra = size - old_size;
    if (extra > s->malloc_limit || s->malloc_size > s->malloc_limit - extra) return nullptr;
  }
  ptr = realloc(ptr, size);
  if (!ptr) return nullptr;
  s->malloc_size += js_def_malloc_usable_size(ptr) - old_size;
  return ptr;
}

const JSMallocFunctions js_def_malloc_funcs = {
    js_def_malloc,
    js_def_free,
    js_def_realloc,
    js_def_malloc_usable_size,
};

size_t js_malloc_usable_size_unknown(const void*) { return 0; }

void JS_SetMemoryLimit(JSRuntime* rt, size_t limit) { rt->malloc_state.malloc_limit = limit; }

// ---- the block cache ---------------------------------------------------------------------------
// The C allocator serves a request of n bytes from a chunk of
// max(32, n + 8 rounded up to 16) bytes whose usable size is the chunk
// less 8. A block is kept only when its usable size is exactly that of its
// class and handed out only for requests of that class, so every block
// handed out has the usable size the C allocator would have given.

static int block_class_of_request(size_t size) {
  if (size > 248) return -1;
  size_t chunk = size + 8 <= 32 ? 32 : (size + 8 + 15) & ~static_cast<size_t>(15);
  return static_cast<int>(chunk / 16) - 2;
}

static int block_class_of_usable(size_t usable) {
  if (usable < 24 || usable > 248 || ((usable + 8) & 15) != 0) return -1;
  return static_cast<int>((usable + 8) / 16) - 2;
}

static size_t block_class_usable(int k) { return static_cast<size_t>(k + 2) * 16 - 8; }

void js_block_cache_drain(JSRuntime* rt) {
  JSBlockCache* c = &rt->block_cache;
  for (int k = 0; k < JS_BLOCK_CACHE_CLASSES; k++) {
    while (c->head[k]) {
      void* p = c->head[k];
      BLOCK_UNPOISON(p, block_class_usable(k));
      c->head[k] = *static_cast<void**>(p);
      free(p);
    }
    c->count[k] = 0;
  }
  c->on = false;
}

// ---- runtime-level wrappers: null on failure, nothing thrown ---------------------------------

// Hands out a kept block of class k (there is one), charged as a new block.
static void* take_kept_block(JSRuntime* rt, int k) {
  JSBlockCache* c = &rt->block_cache;
  JSMallocState* s = &rt->malloc_state;
  void* p = c->head[k];
  size_t usable = block_class_usable(k);
  BLOCK_UNPOISON(p, usable);
  c->head[k] = *static_cast<void**>(p);
  c->count[k]--;
  s->malloc_count++;
  s->malloc_size += usable + MALLOC_OVERHEAD;
  return p;
}

void* js_malloc_rt(JSRuntime* rt, size_t size) {
  JSBlockCache* c = &rt->block_cache;
  if (c->on && size != 0) {
    int k = block_class_of_request(size);
    if (k >= 0 && c->head[k]) {
      // the same limit test as the default allocator's
      JSMallocState* s = &rt->malloc_state;
      if (size > s->malloc_limit || s->malloc_size > s->malloc_limit - size) return nullptr;
      return take_kept_block(rt, k);
    }
  }
  return rt->mf.js_malloc(&rt->malloc_state, size);
}

void js_free_rt(JSRuntime* rt, void* ptr) {
  JSBlockCache* c = &rt->block_cache;
  if (c->on && ptr) {
    size_t usable = malloc_usable_size(ptr);
    int k = block_class_of_usable(usable);
    if (k >= 0 && c->count[k] < JS_BLOCK_CACHE_DEPTH) {
      JSMallocState* s = &rt->malloc_state;
      s->malloc_count--;
      s->malloc_size -= usable + MALLOC_OVERHEAD;
      *static_cast<void**>(ptr) = c->head[k];
      c->head[k] = ptr;
      c->count[k]++;
      BLOCK_POISON(ptr, usable);
      return;
    }
    // the default allocator's release, with the size already read
    JSMallocState* s = &rt->malloc_state;
    s->malloc_count--;
    s->malloc_size -= usable + MALLOC_OVERHEAD;
    free(ptr);
    return;
  }
  rt->mf.js_free(&rt->malloc_state, ptr);
}

void* js_realloc_rt(JSRuntime* rt, void* ptr, size_t size) {
  JSBlockCache* c = &rt->block_cache;
  if (c->on && ptr && size != 0) {
    // A small block moving to another class takes a kept block of that
    // class when there is one: the C allocator would copy it as well, and
    // the figures and the limit read as for its reallocation.
    size_t usable = malloc_usable_size(ptr);
    int k = block_class_of_request(size);
    if (k >= 0 && c->head[k] && block_class_of_usable(usable) >= 0 && size > usable) {
      JSMallocState* s = &rt->malloc_state;
      size_t extra = size - usable;
      if (extra > s->malloc_limit || s->malloc_size > s->malloc_limit - extra) return nullptr;
      void* p = take_kept_block(rt, k);
      memcpy(p, ptr, usable);
      js_free_rt(rt, ptr);
      return p;
    }
  }
  return rt->mf.js_realloc(&rt->malloc_state, ptr, size);
}

size_t js_malloc_usable_size_rt(JSRuntime* rt, const void* ptr) { return rt->mf.js_malloc_usable_size(ptr); }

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

// Growth step of the engine's growable arrays: at least by half, plus the
// whole elements that the allocator's slack holds.
int js_realloc_array(JSContext* ctx, void** parray, int elem_size, int* psize, int req_size) {
  // grown by half, and to at least 8 items at first: the compiler's lists
  // (variables, scopes, labels, jumps) start empty and mostly stay short
  int64_t grown = static_cast<int64_t>(*psize) * 3 / 2;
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
