// tool::handle_pool<T>: an interning pool of counted objects. Equal
// requests get one shared object: the pool keeps a strong handle to every
// object it made, in insertion order, and hashes (hash, index) entries into
// a fixed number of buckets.
//
// T is a tool::resource. Objects are compared by content when T has
// `uint32_t hash() const` and `bool operator==(const T&) const` (equal
// objects must hash equally), else by identity. Interning a request by
// value stores a copy of the first request the pool did not find (T needs
// a copy constructor); interning an object by pointer keeps that object.
//
// The pool drops what nobody else holds from time to time: every 101st
// object it makes first runs a purge, which keeps (in their order, under new
// indices) the objects that have references besides the pool's and
// releases the rest. An index is therefore valid only until the next
// insertion. The table doubles its buckets whenever the objects reach
// four a bucket, so buckets stay short however many objects live; a bucket
// that still reaches 100 entries, or 20 after a purge (objects whose
// hashes collide), is reported (the pool goes on working).
//
// Not synchronised: a pool belongs to one thread.
#pragma once

#include <concepts>
#include <cstdint>
#include <new>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_basic.h"
#include "engine/tool/tl_handle.h"

namespace tool {

template <class T> class handle_pool {
 public:
  explicit handle_pool(int bucket_count = 32) : _bucket_count(bucket_count > 0 ? bucket_count : 1) {
    _buckets = new bucket[_bucket_count];
  }
  ~handle_pool() {
    clear();
    delete[] _buckets;
  }
  handle_pool(const handle_pool&) = delete;
  handle_pool& operator=(const handle_pool&) = delete;

  // The index of the object equal to the request; when there is none and
  // `create` is set, of a new copy of the request (after a purge every 101st
  // time), else -1. -1 also when the copy cannot be made.
  int intern(const T& request, bool create) {
    const uint32_t h = hash_of(request);
    bucket& b = _buckets[slot_of(h, _bucket_count)];
    if (b.size() >= 100) TOOL_REPORT("itotal < 100");
    for (const entry& e : b)
      if (e.hash == h && equal(*_elements[e.index], request)) return int(e.index);
    if (!create) return -1;
    if (++_insertions > 100) {
      _insertions = 0;
      purge();
    }
    T* made = new (std::nothrow) T(request);
    if (!made) return -1;
    grow_when_full();
    const int index = _elements.size();
    _elements.push(handle<T>(made));
    _buckets[slot_of(h, _bucket_count)].push(entry{h, uint32_t(index)});
    return index;
  }

  // The shared object equal to the request, made when missing.
  T* lookup(const T& request) {
    const int i = intern(request, true);
    return i < 0 ? nullptr : _elements[i].ptr();
  }

  // The pooled object equal to p, or p itself, now pooled (after a purge
  // every 101st time); null for null.
  handle<T> intern(T* p) {
    if (!p) return handle<T>();
    const handle<T> held(p);
    const uint32_t h = hash_of(*p);
    bucket& b = _buckets[slot_of(h, _bucket_count)];
    for (const entry& e : b)
      if (e.hash == h && equal(*_elements[e.index], *p)) return _elements[e.index];
    if (++_insertions > 100) {
      _insertions = 0;
      purge();
    }
    grow_when_full();
    bucket& into = _buckets[slot_of(h, _bucket_count)];
    into.push(entry{h, uint32_t(_elements.size())});
    _elements.push(held);
    return held;
  }

  // Drops the objects held by the pool alone; nothing changes when there
  // are none. Answers whether it dropped any.
  bool purge() {
    bool any = false;
    for (const handle<T>& h : _elements)
      if (int32_t(h->_ref_cntr) == 1) {
        any = true;
        break;
      }
    if (!any) return false;
    for (int i = 0; i < _bucket_count; ++i) _buckets[i].clear();
    array<handle<T>> taken;
    taken.swap(_elements);
    for (const handle<T>& h : taken) {
      if (int32_t(h->_ref_cntr) == 1) continue;
      const uint32_t hash = hash_of(*h);
      bucket& b = _buckets[slot_of(hash, _bucket_count)];
      b.push(entry{hash, uint32_t(_elements.size())});
      _elements.push(h);
      if (b.size() > 19) TOOL_REPORT("bucket.size() < 20");
    }
    return true;
  }

  // Releases every object.
  void clear() {
    for (int i = 0; i < _bucket_count; ++i) _buckets[i].clear();
    _elements.clear();
  }

  int size() const { return _elements.size(); }
  // The table's bucket count: the count asked for, doubled each time the
  // objects reach max_load a bucket.
  int bucket_count() const { return _bucket_count; }
  T* operator[](int index) const { return _elements[index].ptr(); }
  // How many entries one bucket holds (0 outside the range).
  int bucket_size(int i) const { return i >= 0 && i < _bucket_count ? _buckets[i].size() : 0; }

 private:
  static constexpr bool by_content = requires(const T& a, const T& b) {
    { a == b } -> std::convertible_to<bool>;
    { a.hash() } -> std::convertible_to<uint32_t>;
  };
  static uint32_t hash_of(const T& v) {
    if constexpr (by_content)
      return uint32_t(v.hash());
    else
      return key_traits<const T*>::hash(&v);
  }
  static bool equal(const T& a, const T& b) {
    if (&a == &b) return true;
    if constexpr (by_content)
      return a == b;
    else
      return false;
  }

  // The bucket of a hash: its bits mixed first, so that hashes which differ
  // only in their high bits (multiples of the bucket count) still spread.
  static uint32_t slot_of(uint32_t h, int count) {
    h ^= h >> 16;
    h *= 0x45d9f3bu;
    h ^= h >> 16;
    return h % uint32_t(count);
  }

  // The objects a bucket holds on average before the table doubles.
  static constexpr int max_load = 4;

  // Doubles the table once the objects reach max_load a bucket, so that a
  // pool of many live objects keeps short buckets (a lookup costs the same
  // however many it holds); the entries keep their indices.
  void grow_when_full() {
    if (_elements.size() < _bucket_count * max_load || _bucket_count > (1 << 24)) return;
    const int count = _bucket_count * 2;
    bucket* grown = new bucket[count];
    for (int i = 0; i < _bucket_count; ++i)
      for (const entry& e : _buckets[i]) grown[slot_of(e.hash, count)].push(e);
    delete[] _buckets;
    _buckets = grown;
    _bucket_count = count;
  }

  struct entry {
    uint32_t hash;
    uint32_t index;
  };
  using bucket = array<entry>;

  int _bucket_count;
  bucket* _buckets;
  array<handle<T>> _elements;
  uint32_t _insertions = 0;
};

}  // namespace tool
