/*
 * Each key lands in one chain picked by its hash modulo chainCount, and put, get and remove walk
 * that chain comparing entries through sameKey. Entries are heap nodes owned by the table; keys
 * and values stay the caller's, so removing or clearing frees only the nodes.
 */
#include "engine/jsengine/storage/objstore/db_hashtab.h"

#include <cstring>

#include "engine/tool/tl_assert.h"

dbHashTable::dbHashTable() { std::memset(chains, 0, sizeof chains); }

dbHashTable::~dbHashTable() { clear(); }

uint32_t dbHashTable::hashKey(const void* key, size_t keySize) {
  const uint8_t* p = static_cast<const uint8_t*>(key);
  uint32_t h = 0;
  // Bytes 1, 2, 3 give 1, then 4^2 = 6, then 24^3 = 27. A byte followed by 16 others is shifted
  // out entirely, so long keys with equal last 16 bytes share a chain.
  for (size_t i = 0; i < keySize; ++i) h = (h << 2) ^ p[i];
  return h;
}

namespace {
bool sameKey(const dbHashTable::entry* e, uint32_t h, const void* key, size_t keySize) {
  // The size test lets an empty key come with a null pointer, which memcmp must not get.
  return e->hash == h && e->keySize == keySize && (keySize == 0 || std::memcmp(e->key, key, keySize) == 0);
}
}  // namespace

void dbHashTable::put(const void* key, size_t keySize, void* value) {
  const uint32_t h = hashKey(key, keySize);
  entry** chain = &chains[h % chainCount];
  for (entry* e = *chain; e; e = e->next) {
    if (sameKey(e, h, key, keySize)) {
      // The entry keeps its first key pointer, so those earlier bytes must outlive it, not the
      // ones passed now.
      e->value = value;
      return;
    }
  }
  *chain = new entry{*chain, value, key, keySize, h};
}

void* dbHashTable::get(const void* key, size_t keySize) const {
  const uint32_t h = hashKey(key, keySize);
  for (entry* e = chains[h % chainCount]; e; e = e->next) {
    if (sameKey(e, h, key, keySize)) return e->value;
  }
  return nullptr;
}

void* dbHashTable::remove(const void* key, size_t keySize) {
  const uint32_t h = hashKey(key, keySize);
  // link addresses the pointer that leads to the entry, so a chain's head needs no special case.
  for (entry** link = &chains[h % chainCount]; *link; link = &(*link)->next) {
    entry* e = *link;
    if (sameKey(e, h, key, keySize)) {
      *link = e->next;
      void* value = e->value;
      delete e;
      TOOL_ASSERT(!get(key, keySize));
      return value;
    }
  }
  return nullptr;
}

void dbHashTable::visit(void (*f)(const void*, size_t, void*, void*), void* arg) const {
  for (int i = int(chainCount) - 1; i >= 0; --i) {
    for (entry *e = chains[i], *next; e; e = next) {
      next = e->next;
      f(e->key, e->keySize, e->value, arg);
    }
  }
}

void dbHashTable::drain(void (*f)(const void*, size_t, void*, void*), void* arg) {
  for (int i = int(chainCount) - 1; i >= 0; --i) {
    while (entry* e = chains[i]) {
      // Unlinking first lets f use the table: what it adds to this chain or a lower one is drained
      // too.
      chains[i] = e->next;
      f(e->key, e->keySize, e->value, arg);
      delete e;
    }
  }
}

void dbHashTable::clear() {
  for (uint32_t i = 0; i < chainCount; ++i) {
    while (entry* e = chains[i]) {
      chains[i] = e->next;
      delete e;
    }
  }
}
