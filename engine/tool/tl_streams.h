// Element output streams: an interface that accepts runs of elements, and
// its implementation that appends them to an array. Writers of text and
// bytes (JSON, base64) write through it.
#pragma once

#include <cstdint>

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_slice.h"

namespace tool {

template <class T> class stream_o {
 public:
  virtual ~stream_o() = default;
  // Accepts n elements; true when they were taken.
  virtual bool write(const T* p, uint32_t n) = 0;
  bool write(slice<T> s) { return write(s.start, s.length); }
  bool put(T c) { return write(&c, 1); }
};

// Appends to an array that it does not own.
template <class T> class mem_stream_o : public stream_o<T> {
 public:
  explicit mem_stream_o(array<T>& target) : _target(&target) {}
  using stream_o<T>::write;
  // False when the array could not grow to take the elements.
  bool write(const T* p, uint32_t n) override {
    const int64_t before = _target->size();
    _target->push(p, n);
    return int64_t(_target->size()) == before + n;
  }

 private:
  array<T>* _target;
};

}  // namespace tool
