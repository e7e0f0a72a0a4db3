// tool::handle_pool<T>: an interning pool of counted objects. Equal
// requests get one shared object: the pool keeps a strong handle to every
// object it made, in insertion order, and hashes (hash, index) entries into
// a fixed number of buckets.
//
// T is a tool::resource with a copy constructor (the pool stores a copy of
// the first request it did not find), `uint32_t hash() const` and
// `bool operator==(const T&) const`; equal objects must hash equally.
//
// The pool drops what nobody else holds from time to time: every 101st
// object it makes first runs a purge, which keeps (in their order, under new
// indices) the objects that have references besides the pool's and
// releases the rest. An index is therefore valid only until the next
// insertion. A bucket that reaches 100 entries, or 20 after a purge, is
// reported (the pool goes on working).
//
// Not synchronised: a pool belongs to one thread.
#pragma once

#include <cstdint>
#include <new>

#include "engine/tool/tl_array.h"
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
    const uint32_t h = request.hash();
    bucket& b = _buckets[h % uint32_t(_bucket_count)];
    if (b.size() >= 100) TOOL_REPORT("itotal < 100");
    for (const entry& e : b)
      if (e.hash == h && *_elements[e.index] == request) return int(e.index);
    if (!create) return -1;
    if (++_insertions > 100) {
      _insertions = 0;
      purge();
    }
    T* made = new (std::nothrow) T(request);
    if (!made) return -1;
    const int index = _elements.size();
    _elements.push(handle<T>(made));
    b.push(entry{h, uint32_t(index)});
    return index;
  }

  // The shared object equal to the request, made when missing.
  T* lookup(const T& request) {
    const int i = intern(request, true);
    return i < 0 ? nullptr : _elements[i].ptr();
  }

  // Drops the objects held by the pool alone; nothing changes when there
  // are none.
  void purge() {
    bool any = false;
    for (const handle<T>& h : _elements)
      if (int32_t(h->_ref_cntr) == 1) {
        any = true;
        break;
      }
    if (!any) return;
    for (int i = 0; i < _bucket_count; ++i) _buckets[i].clear();
    array<handle<T>> taken;
    taken.swap(_elements);
    for (const handle<T>& h : taken) {
      if (int32_t(h->_ref_cntr) == 1) continue;
      const uint32_t hash = h->hash();
      bucket& b = _buckets[hash % uint32_t(_bucket_count)];
      b.push(entry{hash, uint32_t(_elements.size())});
      _elements.push(h);
      if (b.size() > 19) TOOL_REPORT("bucket.size() < 20");
    }
  }

  // Releases every object.
  void clear() {
    for (int i = 0; i < _bucket_count; ++i) _buckets[i].clear();
    _elements.clear();
  }

  int size() const { return _elements.size(); }
  T* operator[](int index) const { return _elements[index].ptr(); }
  int bucket_count() const { return _bucket_count; }

 private:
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

} // namespace tool
