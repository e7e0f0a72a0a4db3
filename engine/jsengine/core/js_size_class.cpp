// Small blocks by size class: the process's chunk range, the chunks a heap
// takes from it and gives back, and the slow paths of taking and returning a
// block.
#include "engine/jsengine/core/js_size_class.h"

#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

#include "engine/jsengine/core/js_memory_account.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define CHUNK_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#else
#define CHUNK_POISON(p, n) ((void)(p), (void)(n))
#endif

uintptr_t js_block_region_start;
uintptr_t js_block_region_bytes;

// The first block of a chunk starts after its header, on a 16-byte line.
static constexpr size_t chunk_header_room = (sizeof(JSBlockChunk) + 15) & ~static_cast<size_t>(15);
static_assert(chunk_header_room <= 128, "the header leaves the chunk its blocks");
// How many classes up a class borrows from: their blocks are at most 64
// bytes larger than its own.
static constexpr int lend_reach = 2;
// How many chunks of a lending class's list a borrower looks at.
static constexpr int lend_look = 4;

// The stand-in current chunk of a class that has none: no free block, no
// room, so the first allocation takes the slow path. Only ever read.
static JSBlockChunk no_chunk = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0, 1, 0};

// ---- the process's chunks ------------------------------------------------------------------------

static pthread_once_t region_once = PTHREAD_ONCE_INIT;
static pthread_mutex_t region_lock = PTHREAD_MUTEX_INITIALIZER;
static char* region_fresh;  // the first chunk never handed out
static char* region_end;
// chunks given back, their pages released (a list of the C allocator, so
// that nothing of theirs stays resident)
static JSBlockChunk** region_free;
static size_t region_free_count;
static size_t region_free_room;

// Reserves the range once: address space only, its pages are made usable a
// chunk at a time. A process that cannot have a large range takes a smaller
// one (a tool running the engine may limit its mappings).
static void reserve_region() {
  for (size_t bytes = size_t(32) << 30; bytes >= size_t(1) << 30; bytes /= 2) {
    void* p = mmap(nullptr, bytes + JS_CHUNK_SIZE, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) continue;
    uintptr_t start = (reinterpret_cast<uintptr_t>(p) + JS_CHUNK_SIZE - 1) & ~static_cast<uintptr_t>(JS_CHUNK_SIZE - 1);
    region_fresh = reinterpret_cast<char*>(start);
    region_end = region_fresh + bytes;
    js_block_region_start = start;
    js_block_region_bytes = bytes;
#if defined(__SANITIZE_ADDRESS__)
    // the leak checker follows the pointers held in live blocks
    __lsan_register_root_region(region_fresh, bytes);
#endif
    return;
  }
}

// A chunk for a heap: one given back before (its pages usable), else the
// next one of the range, made usable now. Null when the range is used up.
static JSBlockChunk* take_chunk() {
  pthread_mutex_lock(&region_lock);
  if (region_free_count) {
    JSBlockChunk* c = region_free[--region_free_count];
    pthread_mutex_unlock(&region_lock);
    return c;
  }
  char* fresh = nullptr;
  if (region_fresh < region_end) {
    fresh = region_fresh;
    region_fresh += JS_CHUNK_SIZE;
  }
  pthread_mutex_unlock(&region_lock);
  if (!fresh || mprotect(fresh, JS_CHUNK_SIZE, PROT_READ | PROT_WRITE) != 0) return nullptr;
  return reinterpret_cast<JSBlockChunk*>(fresh);
}

// Gives an empty chunk back to the process, its pages back to the system.
// When the list of free chunks cannot grow, the chunk stays out of use.
static void give_back_chunk(JSBlockChunk* c) {
  madvise(c, JS_CHUNK_SIZE, MADV_DONTNEED);
  pthread_mutex_lock(&region_lock);
  if (region_free_count == region_free_room) {
    size_t room = region_free_room ? region_free_room * 2 : 256;
    auto* grown = static_cast<JSBlockChunk**>(realloc(region_free, room * sizeof(JSBlockChunk*)));
    if (grown) {
      region_free = grown;
      region_free_room = room;
    }
  }
  if (region_free_count < region_free_room) region_free[region_free_count++] = c;
  pthread_mutex_unlock(&region_lock);
}

// ---- heaps ---------------------------------------------------------------------------------------

static JSBlockChunk* take_spare(JSBlockHeap* h);

void js_block_heap_init(JSBlockHeap* h, bool on, JSMemoryAccount** account) {
  if (on) pthread_once(&region_once, reserve_region);
  h->on = on && js_block_region_bytes != 0;
  h->account = account;
  for (auto& cl : h->classes) {
    cl.current = &no_chunk;
    cl.partial = nullptr;
  }
  for (auto& l : h->lenders) l = &no_chunk;
  h->chunks = nullptr;
  h->chunk_count = 0;
  h->spare = nullptr;
  h->spare_old = nullptr;
  h->spare_count = 0;
  h->chunk_peak = 0;
  h->recent_peak = 0;
  h->yielded = 0;
}

void js_block_heap_release(JSBlockHeap* h) {
  while (h->chunks) {
    JSBlockChunk* c = h->chunks;
    h->chunks = c->all_next;
    // A chunk that still holds blocks stays as it is, out of use, as the C
    // allocator keeps a block nobody freed: what a leaked block points to
    // stays reachable for the leak checker, and a late reader finds the
    // block intact.
    if (c->live == 0) {
      js_account_uncharge(c->account, JS_CHUNK_SIZE);
      c->account = nullptr;
      give_back_chunk(c);
    }
  }
  while (JSBlockChunk* c = take_spare(h)) give_back_chunk(c);
  js_block_heap_init(h, false);
}

// ---- spare chunks --------------------------------------------------------------------------------

// The spares a heap keeps at a collection: half as many as its chunks in
// use (and at least JS_SPARE_CHUNKS_MIN), a quarter of those it found
// still empty at the one before. Spares hold whole pages where a chunk
// taken from the process faults in only what its blocks reach, which is
// why they are not kept without bound.
static uint32_t spares_within(const JSBlockHeap* h, uint32_t share) {
  return h->chunk_count / share > JS_SPARE_CHUNKS_MIN ? h->chunk_count / share : JS_SPARE_CHUNKS_MIN;
}

// The spares a heap keeps between collections: as many as leave its
// resident chunks within the most it had in use since the last one, or
// half its chunks in use where that is more. A heap whose use falls and
// rises again between two collections (a script that builds a structure,
// drops it and builds it again) serves the rise from its own pages instead
// of giving them back and faulting them in again; one that shrank for good
// holds no more than it recently used until the next collection trims it.
static uint32_t spares_between_collections(const JSBlockHeap* h) {
  uint32_t room = h->recent_peak - h->chunk_count;
  uint32_t half = spares_within(h, 2);
  return room > half ? room : half;
}

// An empty chunk becomes the newest spare; past the bound, the oldest
// spares go back.
static void keep_spare(JSBlockHeap* h, JSBlockChunk* c) {
  c->next = h->spare;
  h->spare = c;
  h->spare_count++;
  while (h->spare_count > spares_between_collections(h)) give_back_chunk(take_spare(h));
}

// A spare, the oldest first (the one a collection would give back next);
// null when there is none.
static JSBlockChunk* take_spare(JSBlockHeap* h) {
  JSBlockChunk** list = h->spare_old ? &h->spare_old : &h->spare;
  JSBlockChunk* c = *list;
  if (c) {
    *list = c->next;
    h->spare_count--;
  }
  return c;
}

void js_block_heap_age_spares(JSBlockHeap* h) {
  while (h->spare_old && h->spare_count > spares_within(h, 4)) {
    JSBlockChunk* c = h->spare_old;
    h->spare_old = c->next;
    h->spare_count--;
    give_back_chunk(c);
  }
  // what the rise since the last collection kept goes back past half the
  // chunks in use, the oldest first
  while (h->spare_count > spares_within(h, 2)) give_back_chunk(take_spare(h));
  h->recent_peak = h->chunk_count;
  // the old ones kept wait with the young ones for the next collection
  JSBlockChunk** tail = &h->spare;
  while (*tail) tail = &(*tail)->next;
  *tail = h->spare_old;
  h->spare_old = h->spare;
  h->spare = nullptr;
}

void js_block_heap_yield_spares(JSBlockHeap* h, size_t bytes) {
  h->yielded += bytes;
  // the room goes to the C heap, and the chunks' peak falls with it: at
  // the two heaps' peak a class borrows rather than take it back
  for (; h->yielded >= JS_CHUNK_SIZE && h->spare_count > JS_SPARE_CHUNKS_MIN; h->yielded -= JS_CHUNK_SIZE) {
    give_back_chunk(take_spare(h));
    h->chunk_peak--;
  }
  if (h->spare_count <= JS_SPARE_CHUNKS_MIN) h->yielded = 0;
}

static void list_unlink(JSBlockChunk** head, JSBlockChunk* c, JSBlockChunk* JSBlockChunk::*prev,
                        JSBlockChunk* JSBlockChunk::*next) {
  if (c->*prev)
    (c->*prev)->*next = c->*next;
  else
    *head = c->*next;
  if (c->*next) (c->*next)->*prev = c->*prev;
}

static void list_push(JSBlockChunk** head, JSBlockChunk* c, JSBlockChunk* JSBlockChunk::*prev,
                      JSBlockChunk* JSBlockChunk::*next) {
  c->*prev = nullptr;
  c->*next = *head;
  if (*head) (*head)->*prev = c;
  *head = c;
}

// An empty chunk for class k: a spare one, else one from the process;
// null past the budget charged now, which it is charged to.
static JSBlockChunk* new_chunk(JSBlockHeap* h, int k) {
  JSMemoryAccount* a = h->account ? *h->account : nullptr;
  if (!js_account_allows(a, JS_CHUNK_SIZE)) return nullptr;
  JSBlockChunk* c = take_spare(h);
  if (!c) {
    c = take_chunk();
    if (!c) return nullptr;
  }
  uint32_t size = js_block_class_size(k);
  char* first = reinterpret_cast<char*>(c) + chunk_header_room;
  c->heap = h;
  c->account = a;
  js_account_charge(a, JS_CHUNK_SIZE);
  c->free = nullptr;
  c->fresh = first;
  c->end = first + (JS_CHUNK_SIZE - chunk_header_room) / size * size;
  c->live = 0;
  c->block_size = size;
  c->size_class = static_cast<uint8_t>(k);
  c->listed = 1;
  c->lent_to = 0;
  CHUNK_POISON(first, JS_CHUNK_SIZE - chunk_header_room);
  list_push(&h->chunks, c, &JSBlockChunk::all_prev, &JSBlockChunk::all_next);
  // (the C heap's growth may have lowered chunk_peak below recent_peak)
  if (++h->chunk_count > h->chunk_peak) h->chunk_peak = h->chunk_count;
  if (h->chunk_count > h->recent_peak) h->recent_peak = h->chunk_count;
  return c;
}

// Class k stops borrowing (no_chunk is never written).
static void stop_borrowing(JSBlockHeap* h, int k) {
  JSBlockChunk* c = h->lenders[k];
  if (c == &no_chunk) return;
  c->lent_to = 0;
  h->lenders[k] = &no_chunk;
}

// Makes a chunk with free blocks of one of the next classes up, lending to
// no other class, class k's lender; false when none is found.
static bool borrow_chunk(JSBlockHeap* h, int k) {
  int last = k + lend_reach < JS_BLOCK_CLASSES ? k + lend_reach : JS_BLOCK_CLASSES - 1;
  for (int j = k + 1; j <= last; j++) {
    JSBlockChunk* c = h->classes[j].partial;
    for (int n = 0; c && n < lend_look; n++, c = c->next) {
      if (c->lent_to || !c->free) continue;
      c->lent_to = static_cast<uint8_t>(k + 1);
      h->lenders[k] = c;
      return true;
    }
  }
  return false;
}

bool js_block_refill(JSBlockHeap* h, int k) {
  JSBlockClass* cl = &h->classes[k];
  // The current chunk is full: it leaves the class until one of its blocks
  // comes back. The next is one with free blocks, else a lender, else a new
  // one. A class borrows only at the heap's peak, when a new chunk would
  // come from the process: a spare is resident already, and below the peak
  // a chunk of the process costs no more memory than the heap has held, so
  // in both the class keeps blocks of its own size.
  JSBlockChunk* c = cl->current;
  if (c->free || c->fresh != c->end) return true;
  if (c != &no_chunk) c->listed = 0;
  if (!h->lenders[k]->free) stop_borrowing(h, k);
  // a listed chunk whose borrower took its last freed blocks is full too
  while ((c = cl->partial) != nullptr) {
    list_unlink(&cl->partial, c, &JSBlockChunk::prev, &JSBlockChunk::next);
    if (c->free) break;
    c->listed = 0;
  }
  if (!c) {
    cl->current = &no_chunk;
    if (h->lenders[k] == &no_chunk && h->spare_count == 0 && h->chunk_count >= h->chunk_peak && borrow_chunk(h, k))
      return true;
    c = new_chunk(h, k);
    if (!c) return false;
  }
  cl->current = c;
  return true;
}

void js_block_free_slow(JSBlockChunk* c) {
  JSBlockHeap* h = c->heap;
  JSBlockClass* cl = &h->classes[c->size_class];
  if (c->live == 0 && c != cl->current) {
    if (c->lent_to) h->lenders[c->lent_to - 1] = &no_chunk;
    if (c->listed) list_unlink(&cl->partial, c, &JSBlockChunk::prev, &JSBlockChunk::next);
    list_unlink(&h->chunks, c, &JSBlockChunk::all_prev, &JSBlockChunk::all_next);
    h->chunk_count--;
    js_account_uncharge(c->account, JS_CHUNK_SIZE);
    c->account = nullptr;
    keep_spare(h, c);
    return;
  }
  if (!c->listed) {
    // a full chunk has a free block again, and its class borrows no more
    list_push(&cl->partial, c, &JSBlockChunk::prev, &JSBlockChunk::next);
    c->listed = 1;
    stop_borrowing(h, c->size_class);
  }
}
