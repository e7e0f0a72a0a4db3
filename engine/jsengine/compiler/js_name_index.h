// A name index of the compiler: the items of one growing list (a function's
// variables, its global declarations) by their atom, so that a declaration
// or an access finds the items of its name without walking the whole list.
//
// Items are numbered 0..count-1 in the order they were added and never
// removed; each keeps one flag byte for its owner. The items of one name are
// visited newest first. The index holds no atom reference: the list owns the
// names, the index only compares them.
#pragma once

#include <stdint.h>

#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

struct JSNameIndex {
  int* buckets;      // per bucket: the newest item hashed there, -1 none
  int bucket_count;  // a power of two, or 0 before the first item
  // The per-item lists, in one block that `next` points at:
  int* next;       // per item: the next older item of its bucket, -1 none
  JSAtom* names;   // per item: its name
  uint8_t* flags;  // per item: the owner's flag byte (0 when added)
  int size;        // room for items in next, names and flags
  int count;       // items indexed
};

// Adds item `count` named `name`: 0, or -1 with the out-of-memory error
// pending (the index is then as it was).
int js_name_index_add(JSContext* ctx, JSNameIndex* ix, JSAtom name);
// The bucket of `name` in an index with buckets. Atoms are small
// consecutive numbers: a multiplicative mix spreads them over the high
// bits, folded down into the bits the bucket mask keeps.
static inline int js_name_index_bucket(const JSNameIndex* ix, JSAtom name) {
  uint32_t h = static_cast<uint32_t>(name) * 0x9E3779B1u;
  h ^= h >> 16;
  return static_cast<int>(h & static_cast<uint32_t>(ix->bucket_count - 1));
}
// The newest item named `name`, or -1. In line, as the next one: every
// access the compiler resolves asks.
static inline int js_name_index_newest(const JSNameIndex* ix, JSAtom name) {
  if (!ix->count) return -1;
  int i = ix->buckets[js_name_index_bucket(ix, name)];
  while (i >= 0 && ix->names[i] != name) i = ix->next[i];
  return i;
}
// The next older item with the name of `item`, or -1.
static inline int js_name_index_older(const JSNameIndex* ix, int item) {
  const JSAtom name = ix->names[item];
  int i = ix->next[item];
  while (i >= 0 && ix->names[i] != name) i = ix->next[i];
  return i;
}
// Frees the index and leaves it empty (usable again).
void js_name_index_free(JSContext* ctx, JSNameIndex* ix);
