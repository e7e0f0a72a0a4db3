#include "engine/tool/tl_thread_slot.h"

#include <uv.h>

namespace tool::detail {

static_assert(sizeof(uv_key_t) == sizeof(uint32_t), "a thread key is one 32-bit word");

uint32_t thread_key_create() {
  uv_key_t key;
  if (uv_key_create(&key) != 0) return no_thread_key;
  uint32_t word;
  static_assert(sizeof word == sizeof key);
  __builtin_memcpy(&word, &key, sizeof word);
  return word;  // keys are small indexes, never the marker
}

static uv_key_t as_key(uint32_t word) {
  uv_key_t key;
  __builtin_memcpy(&key, &word, sizeof key);
  return key;
}

// libuv aborts the process itself when the release fails.
void thread_key_delete(uint32_t word) {
  uv_key_t key = as_key(word);
  uv_key_delete(&key);
}

void* thread_key_get(uint32_t word) {
  uv_key_t key = as_key(word);
  return uv_key_get(&key);
}

void thread_key_set(uint32_t word, void* p) {
  uv_key_t key = as_key(word);
  uv_key_set(&key, p);
}

}  // namespace tool::detail
