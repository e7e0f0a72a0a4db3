// tool::pool<T,Traits>: an interning pool of values (counted objects are
// pooled by tool::handle_pool, tl_handle_pool.h).
//
// A pool keeps each distinct value once, in the order values were first
// interned; the value's index in that order is its identity and never
// changes until the pool is cleared. Equal values (as Traits says) share one
// index. The hash buckets are fixed at construction: an array of
// `bucket_count` bucket arrays allocated as one block, each entry holding a
// value's hash and index.
//
// Every operation takes the pool's own lock, so one pool may be filled and
// read from several threads; values are copied in and out under it, never
// handed out by reference. Destruction takes the lock as well and so waits
// for an operation another thread is running.
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_basic.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_unicode.h"
#include "engine/tool/tl_unicode_text.h"
#include "engine/tool/tl_util.h"
#include "engine/tool/tl_value.h"

namespace tool {

// How a pool hashes and compares its values: by default the key traits of
// the type (tl_basic.h; the strings and the variant value have theirs).
template <class T> struct pool_traits {
  static uint32_t hash(const T& v) { return key_traits<T>::hash(v); }
  static bool equal(const T& a, const T& b) { return key_traits<T>::equal(a, b); }
};

// Values are pooled by kind, units and content alike: the string "a" and
// the URL "a" are two constants, and so are texts that differ only after a
// zero character (the value's own equality looks at neither).
template <> struct pool_traits<value> {
  static uint32_t hash(const value& v) { return hash_combine(v.hash(), v.units()); }
  static bool equal(const value& a, const value& b) {
    if (a.type() != b.type() || a.units() != b.units()) return false;
    if (a.is_string()) return a.get_string().chars() == b.get_string().chars();
    return a == b;
  }
};

// Wide strings compared without case: equal when they have the same length
// and the same characters after the engine's case map.
struct ustring_ignore_case {
  static uint32_t hash(const ustring& s) {
    uint32_t h = 2166136261u;
    for (char16_t c : s.chars()) h = (h ^ uint32_t(to_lower_char(c))) * 16777619u;
    return h;
  }
  static bool equal(const ustring& a, const ustring& b) { return equal_ignore_case(a.chars(), b.chars()); }
};

template <class T, class Traits = pool_traits<T>> class pool {
 public:
  explicit pool(uint32_t n) : bucket_count(n ? n : 1), buckets(new array<entry>[bucket_count]) {}
  virtual ~pool() {
    {
      mutex_guard guard(&lock);
      for (uint32_t i = 0; i < bucket_count; ++i) buckets[i].clear();
      items.clear();
    }
    delete[] buckets;
  }
  pool(const pool&) = delete;
  pool& operator=(const pool&) = delete;

  // The index of the value equal to v, adding a copy of v when the pool has
  // none; -1 when the pool could not grow.
  int intern(const T& v) {
    const uint32_t h = Traits::hash(v);
    mutex_guard guard(&lock);
    array<entry>& b = buckets[h % bucket_count];
    const int found = scan(b, h, v);
    if (found >= 0) return found;
    const int index = items.push(v);
    if (index >= 0) b.push(entry{h, index});
    return index;
  }
  // The index of the value equal to v, or -1; adds nothing.
  int find(const T& v) const {
    const uint32_t h = Traits::hash(v);
    mutex_guard guard(&lock);
    return scan(buckets[h % bucket_count], h, v);
  }
  // A copy of the value at an index; out of range a default value (reported).
  T get(int index) const {
    mutex_guard guard(&lock);
    if (!TOOL_ASSERT(index >= 0 && index < items.size())) return T();
    return items[index];
  }
  int size() const {
    mutex_guard guard(&lock);
    return items.size();
  }
  // Forgets every value; indexes start again at 0.
  void clear() {
    mutex_guard guard(&lock);
    for (uint32_t i = 0; i < bucket_count; ++i) buckets[i].clear();
    items.clear();
  }

 private:
  struct entry {
    uint32_t hash;
    int32_t index;
  };
  static_assert(sizeof(entry) == 8);

  int scan(const array<entry>& b, uint32_t h, const T& v) const {
    for (const entry& e : b)
      if (e.hash == h && Traits::equal(items[e.index], v)) return e.index;
    return -1;
  }

  const uint32_t bucket_count;
  array<entry>* const buckets;
  array<T> items;
  mutable mutex lock;
};

}  // namespace tool
