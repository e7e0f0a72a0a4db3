// The runtime's memory: the default allocator with its accounting and limit,
// its cache of small freed blocks, and array growth (js_memory.cpp). Kept
// blocks count as freed, so the figures and the limit read as without the
// cache.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

// Small blocks freed through the default allocator, kept for the next
// allocation of the same size class (js_memory.cpp). Scripts free and
// allocate objects, property arrays and strings of a few sizes at a high
// rate, which the C allocator serves through its slower bins once its own
// per-thread cache is empty. A kept block is accounted as freed, so the
// memory figures and the limit read as without the cache.
#define JS_BLOCK_CACHE_CLASSES 15  // chunks of 32 to 256 bytes, 16 apart
#define JS_BLOCK_CACHE_DEPTH 1024  // blocks kept per class at most
struct JSBlockCache {
  bool on;  // the runtime uses the default allocator
  void* head[JS_BLOCK_CACHE_CLASSES];
  uint32_t count[JS_BLOCK_CACHE_CLASSES];
};

#define MALLOC_OVERHEAD 8
extern const JSMallocFunctions js_def_malloc_funcs;
// Gives every kept block of the runtime's block cache back to the C
// allocator (the runtime's release calls it last).
void js_block_cache_drain(JSRuntime* rt);
void* js_bf_realloc(void* opaque, void* ptr, size_t size);
void* lre_realloc(void* opaque, void* ptr, size_t size);
int js_realloc_array(JSContext* ctx, void** parray, int elem_size, int* psize, int req_size);
int js_resize_array(JSContext* ctx, void** parray, int elem_size, int* psize, int req_size);
size_t js_malloc_usable_size_unknown(const void* ptr);
