// Small blocks by size class (js_size_class.cpp): a runtime on the default
// allocator takes its blocks of up to JS_BLOCK_MAX bytes (objects, shapes,
// strings, property arrays, closure variables and the other small records a
// script makes and drops at a high rate) from chunks of JS_CHUNK_SIZE bytes,
// each holding blocks of one size class. A block has no header: taking or
// returning one is a few instructions on its chunk's free list.
//
// The chunks lie in one address range that the process reserves once, so a
// range test tells a chunk's block from a block of the C allocator, and a
// block's chunk (its class, its free list, its runtime) is its address
// rounded down to the chunk size. A chunk belongs to one runtime, which uses
// it from one thread at a time; only handing chunks out and taking them back
// locks. A chunk whose blocks are all free leaves its class and is kept
// resident as a spare for the next class that needs one, so memory one class
// frees serves another without its pages faulting in again. The spares are
// bounded: between two collections they keep the heap's resident chunks
// within the most it had in use since the first of them (so a heap that
// fills and empties again between collections keeps its pages), or half
// the chunks in use where that is more; a collection leaves at most half
// the chunks in use and gives back those it found still empty past a
// quarter; the C heap's growth takes their room. Past that they go back to
// the process with their pages given back to the system. Since a class takes a spare
// before a chunk of the process, the heap's resident chunks never pass the
// most it ever had in use. Freed blocks also stay resident in a class that
// stops allocating: a class that would need a chunk of the process (no
// spare is left) while the heap holds the most chunks it ever has borrows
// instead a chunk with free blocks of one of the next two classes up. The
// lender's freed blocks then serve it inline, each charged by its real
// size, as they come back, until the lender has none left, is emptied, or
// the class has a freed block of its own again. When the range cannot be
// reserved or is used up, blocks come from the C allocator as before.
//
// Invariants: a class's current chunk is never on its list of chunks with
// free blocks; a chunk off both is full (every block handed out). A chunk's
// `listed` is set while it is current or listed. A chunk lends to at most
// one class (its `lent_to`), always a smaller one, and stays where it is in
// its own class meanwhile: both take its freed blocks, so a listed chunk
// may have none left (the class's next refill passes it by).
// Misuse: a block goes back to the runtime that made it (js_free_rt of that
// runtime); once back, its first word is the free list's link. Under
// AddressSanitizer a chunk's free and unused blocks are poisoned (a free
// block but its link), so a use after release or past a block's end is
// reported as for the C allocator's blocks.
#pragma once

#include <stddef.h>
#include <stdint.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define JS_BLOCK_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define JS_BLOCK_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#define JS_CHUNK_SIZE (8 * 1024)
#define JS_BLOCK_MAX 512
// 16 to 256 bytes by 16, then to 512 by 32
#define JS_BLOCK_CLASSES 24

struct JSBlockHeap;
struct JSMemoryAccount;

// The header at the start of every chunk.
struct JSBlockChunk {
  JSBlockHeap* heap;         // the owner's
  JSMemoryAccount* account;  // the budget charged for it while in use, or null
  JSBlockChunk* prev;        // in the class's list of chunks with free blocks
  JSBlockChunk* next;        // (next also links the heap's spare chunks)
  JSBlockChunk* all_prev;    // in the heap's list of every chunk it holds
  JSBlockChunk* all_next;
  void* free;     // freed blocks, linked through their first word
  char* fresh;    // the first block never handed out
  char* end;      // the end of the last whole block
  uint32_t live;  // blocks handed out
  uint32_t block_size;
  uint8_t size_class;
  uint8_t listed;
  uint8_t lent_to;  // the class it lends to, plus one; 0: none
};

struct JSBlockClass {
  JSBlockChunk* current;  // allocations come from here first; never null
  JSBlockChunk* partial;  // the other chunks with free blocks
};

// A runtime's chunks.
struct JSBlockHeap {
  bool on;  // the runtime uses the default allocator
  // Where the budget charged now is (the runtime's JSMallocState::account):
  // a chunk a class starts is charged to it, and none starts past it.
  JSMemoryAccount** account;
  JSBlockClass classes[JS_BLOCK_CLASSES];
  // per class, a larger class's chunk whose freed blocks serve when the
  // current one has none; never null
  JSBlockChunk* lenders[JS_BLOCK_CLASSES];
  JSBlockChunk* chunks;  // every chunk in use
  uint32_t chunk_count;  // the chunks on `chunks`
  // the most there have been, less the spares given back for the C heap's
  // growth; never below chunk_count + spare_count
  uint32_t chunk_peak;
  // the most chunks in use since the last collection (never below
  // chunk_count): the resident chunks the spares may fill up to
  uint32_t recent_peak;
  // Empty chunks kept resident for any class, linked through `next`: those
  // emptied since the last collection, then those that were already spare
  // at it (given back at the next one unless taken before).
  JSBlockChunk* spare;
  JSBlockChunk* spare_old;
  uint32_t spare_count;  // on both lists
  size_t yielded;        // bytes the C heap took since a spare last went back for them
};

// Spares a heap keeps whatever its size.
#define JS_SPARE_CHUNKS_MIN 4

// The process's chunk range (empty until the first heap is made, or when it
// could not be reserved).
extern uintptr_t js_block_region_start;
extern uintptr_t js_block_region_bytes;

static inline bool js_is_chunk_block(const void* p) {
  return reinterpret_cast<uintptr_t>(p) - js_block_region_start < js_block_region_bytes;
}
static inline JSBlockChunk* js_chunk_of(const void* p) {
  return reinterpret_cast<JSBlockChunk*>(reinterpret_cast<uintptr_t>(p) & ~static_cast<uintptr_t>(JS_CHUNK_SIZE - 1));
}
// The class of a request of 1 to JS_BLOCK_MAX bytes, and its block size,
// reckoned.
constexpr int js_block_class_reckoned(size_t size) {
  return size <= 256 ? static_cast<int>((size + 15) >> 4) - 1 : static_cast<int>((size - 256 + 31) >> 5) + 15;
}
constexpr uint32_t js_block_class_size_reckoned(int k) {
  return k < 16 ? static_cast<uint32_t>(k + 1) * 16 : 256 + static_cast<uint32_t>(k - 15) * 32;
}
// The same looked up: the class of each 16-byte granule of a request (its
// size rounded up to 16, over 16; the 0th serves no request), and the
// block size of each class.
struct JSBlockClassTables {
  uint8_t class_of_granule[JS_BLOCK_MAX / 16 + 1];
  uint16_t class_size[JS_BLOCK_CLASSES];
};
constexpr JSBlockClassTables js_make_block_class_tables() {
  JSBlockClassTables t{};
  for (size_t g = 1; g <= JS_BLOCK_MAX / 16; g++)
    t.class_of_granule[g] = static_cast<uint8_t>(js_block_class_reckoned(g * 16));
  for (int k = 0; k < JS_BLOCK_CLASSES; k++) t.class_size[k] = static_cast<uint16_t>(js_block_class_size_reckoned(k));
  return t;
}
inline constexpr JSBlockClassTables js_block_class_tables = js_make_block_class_tables();
// A size known only at run time (an object's room, a string's length, a
// growing array) takes its class and block size in two loads in place of
// the two-sided reckoning; a constant one folds the reckoning away.
static inline int js_block_class(size_t size) {
  if (__builtin_constant_p(size)) return js_block_class_reckoned(size);
  return js_block_class_tables.class_of_granule[(size + 15) >> 4];
}
static inline uint32_t js_block_class_size(int k) {
  if (__builtin_constant_p(k)) return js_block_class_size_reckoned(k);
  return js_block_class_tables.class_size[k];
}

// Makes an empty heap; `on` tells whether it hands out blocks at all;
// `account` is where the budget charged now is found (may be null).
void js_block_heap_init(JSBlockHeap* h, bool on, JSMemoryAccount** account = nullptr);
// Gives every chunk without blocks handed out back to the process; one that
// still holds some (leaked ones) is kept out of use for good.
void js_block_heap_release(JSBlockHeap* h);
// After a collection: gives back the spares that stayed empty since the
// previous one, past a quarter of the chunks in use, and any past half of
// them; the others wait for the next. The most in use since then starts
// again from the chunks in use.
void js_block_heap_age_spares(JSBlockHeap* h);
// `bytes` taken from the C heap take the room of spares (beyond
// JS_SPARE_CHUNKS_MIN): one goes back for every JS_CHUNK_SIZE bytes taken,
// so that the two heaps together hold no more than before, and the heap's
// peak falls by as many chunks.
void js_block_heap_yield_spares(JSBlockHeap* h, size_t bytes);
// Gives class k blocks to hand out once its current chunk and its lender
// have none: its next chunk with free blocks, else a lender (while it has
// no lender with freed blocks), else a new chunk; false when no chunk can
// be had. Costs a walk of at most a few chunks of the two classes up.
bool js_block_refill(JSBlockHeap* h, int k);
// A freed block's chunk that was full or is now empty.
void js_block_free_slow(JSBlockChunk* c);

// A block of chunk c: a freed one first, else the next never handed out;
// null when c has neither.
static inline void* js_block_take(JSBlockChunk* c) {
  void* p = c->free;
  if (__builtin_expect(p != nullptr, 1)) {
    JS_BLOCK_UNPOISON(p, c->block_size);
    c->free = *static_cast<void**>(p);
  } else if (c->fresh != c->end) {
    p = c->fresh;
    c->fresh += c->block_size;
    JS_BLOCK_UNPOISON(p, c->block_size);
  } else {
    return nullptr;
  }
  c->live++;
  return p;
}

// A freed block of chunk c, or null.
static inline void* js_block_take_freed(JSBlockChunk* c) {
  void* p = c->free;
  if (p) {
    JS_BLOCK_UNPOISON(p, c->block_size);
    c->free = *static_cast<void**>(p);
    c->live++;
  }
  return p;
}

// Returns a chunk's block (js_is_chunk_block holds) to its chunk.
static inline void js_block_free(void* p) {
  JSBlockChunk* c = js_chunk_of(p);
  *static_cast<void**>(p) = c->free;
  c->free = p;
#if defined(__SANITIZE_ADDRESS__)
  ASAN_POISON_MEMORY_REGION(static_cast<char*>(p) + sizeof(void*), c->block_size - sizeof(void*));
#endif
  if (__builtin_expect(--c->live == 0 || !c->listed, 0)) js_block_free_slow(c);
}
