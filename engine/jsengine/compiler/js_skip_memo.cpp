// The parser's memory of bracket look-aheads (open addressing, linear probes).
#include "engine/jsengine/compiler/js_skip_memo.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

// Keeps scan answers in a hash table keyed by bracket position and lexical context. Init only
// picks the first size; the table itself is allocated by the first add. Find and add walk the same
// probe sequence from the same hash, so a free slot ends a search. Nothing is removed singly,
// which keeps those sequences unbroken until the whole table is freed.
static uint32_t slot_of(uint32_t position, uint32_t context, uint32_t mask) {
  uint64_t h = (static_cast<uint64_t>(position) ^ (static_cast<uint64_t>(context) << 48)) * 0x9E3779B97F4A7C15ull;
  return static_cast<uint32_t>(h >> 32) & mask;
}

void js_skip_memo_init(JSSkipMemo* m, size_t source_len) {
  *m = JSSkipMemo{};
  // Doubling from 64 keeps the size a power of two, as the masks need: 10000 source bytes give
  // 512, since 256 * 32 is still below 10000.
  uint32_t first = JS_SKIP_MEMO_FIRST_MIN;
  while (first < JS_SKIP_MEMO_FIRST_MAX && static_cast<size_t>(first) * 32 < source_len) first *= 2;
  m->first_capacity = first;
}

const JSSkipMemoAnswer* js_skip_memo_find(const JSSkipMemo* m, size_t position, uint32_t context) {
  // The bound keeps position + 1 from wrapping to 0, the mark of a free slot.
  if (!m->entries || position >= UINT32_MAX) return nullptr;
  uint32_t mask = m->capacity - 1;
  uint32_t key = static_cast<uint32_t>(position) + 1;
  for (uint32_t i = slot_of(key, context, mask);; i = (i + 1) & mask) {
    const JSSkipMemoEntry& e = m->entries[i];
    if (e.position == 0) return nullptr;
    // Points into the table, so a later add that grows it, or a free, leaves the pointer dangling.
    if (e.position == key && e.context == context) return &e.answer;
  }
}

// Whether the entry took a free slot (false: it replaced its own key's).
static bool insert(JSSkipMemoEntry* entries, uint32_t mask, const JSSkipMemoEntry& entry) {
  for (uint32_t i = slot_of(entry.position, entry.context, mask);; i = (i + 1) & mask) {
    JSSkipMemoEntry& e = entries[i];
    if (e.position == 0) {
      e = entry;
      return true;
    }
    if (e.position == entry.position && e.context == entry.context) {
      e.answer = entry.answer;
      return false;
    }
  }
}

void js_skip_memo_add(JSContext* ctx, JSSkipMemo* m, size_t position, uint32_t context,
                      const JSSkipMemoAnswer& answer) {
  if (position >= UINT32_MAX) return;  // past what an entry holds: scanned again when met
  // kept at most half full, so that probes stay short and one is always free
  if ((m->count + 1) * 2 > m->capacity) {
    // With 64 slots, the 33rd answer brings growth to 128.
    uint32_t capacity = m->capacity ? m->capacity * 2 : m->first_capacity ? m->first_capacity : JS_SKIP_MEMO_FIRST_MIN;
    // Doubling 2^31 wraps to 0.
    if (capacity == 0) return;
    auto* entries =
        static_cast<JSSkipMemoEntry*>(js_mallocz_rt(ctx->rt, sizeof(JSSkipMemoEntry) * static_cast<size_t>(capacity)));
    // The old table stays in use, still findable.
    if (!entries) return;
    // Slots depend on the mask, so entries are hashed anew; count is unchanged.
    for (uint32_t i = 0; i < m->capacity; i++)
      if (m->entries[i].position) insert(entries, capacity - 1, m->entries[i]);
    js_free_rt(ctx->rt, m->entries);
    m->entries = entries;
    m->capacity = capacity;
  }
  JSSkipMemoEntry entry{static_cast<uint32_t>(position) + 1, context, answer};
  if (insert(m->entries, m->capacity - 1, entry)) m->count++;
}

void js_skip_memo_free(JSContext* ctx, JSSkipMemo* m) {
  js_free_rt(ctx->rt, m->entries);
  m->entries = nullptr;
  // first_capacity survives, so a later add would start again at that size.
  m->capacity = 0;
  m->count = 0;
}
