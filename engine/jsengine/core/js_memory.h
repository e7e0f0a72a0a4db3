// The runtime's memory: the default allocator with its accounting and limit,
// and array growth (js_memory.cpp). A runtime on the default allocator takes
// its small blocks from its chunks of blocks by size class (js_size_class.h);
// every block, of a chunk or of the C allocator, is charged with its usable
// size and MALLOC_OVERHEAD, so the collector's rhythm and the limit mean the
// same bytes whichever allocator holds a block.
#pragma once

#include <stdint.h>

#include "engine/jsengine/core/js_size_class.h"
#include "engine/jsengine/dvjs_engine.h"

#define MALLOC_OVERHEAD 8
// Blocks of the C allocator of at least this many bytes give their own
// whole pages back to the system when they are returned. Smaller ones keep
// them: the compiler's buffers and mid-sized strings come and go at a high
// rate, and each page given back would fault in again with the next block
// of its size (a quarter of the page faults of the code-load benchmark).
#define JS_LARGE_BLOCK_RETURN (256 * 1024)

// What a chunk's block of `block_size` bytes is charged.
static inline size_t js_block_charge(uint32_t block_size) { return block_size + MALLOC_OVERHEAD; }
// A freed block of a class's lender (js_size_class.h), charged by its size;
// null when the lender has none or the limit refuses it (a block of the
// class's own size may still fit).
static inline void* js_take_lent_block(JSMallocState* s, JSBlockHeap* h, int k) {
  JSBlockChunk* c = h->lenders[k];
  size_t charge = js_block_charge(c->block_size);
  if (!c->free || charge > s->malloc_limit || s->malloc_size > s->malloc_limit - charge) return nullptr;
  void* p = js_block_take_freed(c);
  s->malloc_count++;
  s->malloc_size += charge;
  return p;
}
// After a collection: gives back the spare chunks that stayed empty since
// the previous one, and the free pages inside the C heap. Small blocks live
// in their chunks, so the room large blocks leave in the C heap is no longer
// filled by small ones: collections and the return of large blocks hand it
// back rather than keep it resident. A runtime on its own allocator does
// nothing.
void js_give_back_free_pages(JSRuntime* rt);
extern const JSMallocFunctions js_def_malloc_funcs;
// Frees a block of the default allocator's C heap that outlived its runtime
// (one it reported as leaked): the block's header goes with it.
void js_free_leaked_block(void* ptr);
void* js_bf_realloc(void* opaque, void* ptr, size_t size);
void* lre_realloc(void* opaque, void* ptr, size_t size);
// Below this many bytes a growable array doubles; from it on, it grows by
// half (js_realloc_array).
constexpr int64_t JS_ARRAY_DOUBLING_BELOW = 4096;
int js_realloc_array(JSContext* ctx, void** parray, int elem_size, int* psize, int req_size);
int js_resize_array(JSContext* ctx, void** parray, int elem_size, int* psize, int req_size);
size_t js_malloc_usable_size_unknown(const void* ptr);
