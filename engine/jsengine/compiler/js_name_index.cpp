// The compiler's name index: open hashing of atoms with the items of each
// bucket chained newest first through `next`.
#include "engine/jsengine/compiler/js_name_index.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

#include <string.h>

namespace {

// The three per-item lists share one block (next, then names, then flags),
// so that a growth is one allocation.
bool grow_items(JSContext* ctx, JSNameIndex* ix) {
  int size = ix->size < 8 ? 8 : ix->size + ix->size / 2;
  const size_t n = static_cast<size_t>(size);
  auto* block = static_cast<uint8_t*>(js_malloc(ctx, n * (sizeof(int) + sizeof(JSAtom) + 1)));
  if (!block) return false;
  int* next = reinterpret_cast<int*>(block);
  auto* names = reinterpret_cast<JSAtom*>(block + n * sizeof(int));
  uint8_t* flags = block + n * (sizeof(int) + sizeof(JSAtom));
  const size_t count = static_cast<size_t>(ix->count);
  if (count) {
    memcpy(next, ix->next, count * sizeof(int));
    memcpy(names, ix->names, count * sizeof(JSAtom));
    memcpy(flags, ix->flags, count);
  }
  js_free(ctx, ix->next);
  ix->next = next;
  ix->names = names;
  ix->flags = flags;
  ix->size = size;
  return true;
}

// Rehashes every item into twice the buckets (at least 16); adding the
// items oldest first leaves each chain newest first.
bool grow_buckets(JSContext* ctx, JSNameIndex* ix) {
  int count = ix->bucket_count ? ix->bucket_count * 2 : 16;
  int* buckets = static_cast<int*>(js_realloc(ctx, ix->buckets, sizeof(int) * static_cast<size_t>(count)));
  if (!buckets) return false;
  ix->buckets = buckets;
  ix->bucket_count = count;
  for (int b = 0; b < count; b++) buckets[b] = -1;
  for (int i = 0; i < ix->count; i++) {
    int b = js_name_index_bucket(ix, ix->names[i]);
    ix->next[i] = buckets[b];
    buckets[b] = i;
  }
  return true;
}

}  // namespace

int js_name_index_add(JSContext* ctx, JSNameIndex* ix, JSAtom name) {
  if ((ix->count >= ix->size && !grow_items(ctx, ix)) || (ix->count >= ix->bucket_count && !grow_buckets(ctx, ix)))
    return -1;
  int i = ix->count++;
  int b = js_name_index_bucket(ix, name);
  ix->names[i] = name;
  ix->flags[i] = 0;
  ix->next[i] = ix->buckets[b];
  ix->buckets[b] = i;
  return 0;
}

void js_name_index_free(JSContext* ctx, JSNameIndex* ix) {
  if (ix->buckets) js_free(ctx, ix->buckets);
  if (ix->next) js_free(ctx, ix->next);  // the block of the item lists
  memset(ix, 0, sizeof(*ix));
}
