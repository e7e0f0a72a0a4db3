// Map, Set, WeakMap and WeakSet: the collection's record and its entries
// (insertion order plus hash buckets; weak entries chained from the key
// object), the iterator record, and the record helpers the collector shares
// (defined in js_gc.cpp).
#pragma once

#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/dvjs_engine.h"

struct JSMapState;

struct JSMapRecord {
  int ref_count;  // the map's own hold plus one per iterator on the record
  int empty;      // deleted
  JSMapState* map;
  JSMapRecord* next_weak_ref;  // next weak record of the same key object
  list_head link;              // in map->records
  list_head hash_link;         // in its hash bucket
  JSValue key;
  JSValue value;
};

struct JSMapState {
  int is_weak;
  list_head records;  // every record in insertion order
  uint32_t record_count;
  list_head* buckets;  // the hash chains
  uint32_t bucket_count;
  uint32_t resize_threshold;  // record_count at which the buckets grow
};

struct JSMapIteratorData {
  JSValue map;  // the iterated collection; undefined once exhausted
  int kind;
  JSMapRecord* current;  // the record last returned, held
};

void delete_weak_ref(JSRuntime* rt, JSMapRecord* mr);
JSMapRecord* map_add_record(JSContext* ctx, JSMapState* s, JSValueConst key);
void map_decref_record(JSRuntime* rt, JSMapRecord* mr);
uint32_t map_hash_key(JSValueConst key);
// The bucket of a key hash. The bucket count is a power of two. The hash is
// mixed first: the hash of a small integer comes from the high word of its
// double, so its low bits alone would put keys 0 to 9,999 into a few dozen
// buckets.
static inline uint32_t map_bucket_index(const JSMapState* s, uint32_t h) {
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  return h & (s->bucket_count - 1);
}
JSValue map_normalize_key(JSContext* ctx, JSValueConst key);
