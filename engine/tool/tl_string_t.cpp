#include "engine/tool/tl_string_t.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/tool/tl_unicode_text.h"

namespace tool {

namespace {
inline uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }
}  // namespace

template <class T, class U> typename string_t<T, U>::block* string_t<T, U>::alloc_exact(uint32_t n, bool zeroed) {
  if (n == 0 || n > max_length) return null_data();
  const size_t bytes = sizeof(block) + (size_t(n) + 1) * sizeof(T);
  void* mem = zeroed ? std::calloc(1, bytes) : std::malloc(bytes);
  if (!mem) return null_data();
  block* b = ::new (mem) block;
  b->ref_count = 1;
  b->allocated = n;
  b->length = n;
  b->chars()[n] = 0;
  return b;
}

template <class T, class U> typename string_t<T, U>::block* string_t<T, U>::alloc_growing(uint32_t len) {
  if (len == 0 || len > max_length) return null_data();
  // 1.5 times the length in 32-bit arithmetic; when the product wraps the
  // result falls below len and the exact length is taken instead.
  uint32_t to_allocate = uint32_t(len * 3u) / 2u;
  if (to_allocate < len) to_allocate = len;
  TOOL_ASSERT(to_allocate >= len);
  void* mem = std::malloc(sizeof(block) + (size_t(to_allocate) + 1) * sizeof(T));
  if (!mem) return null_data();
  block* b = ::new (mem) block;
  b->ref_count = 1;
  b->allocated = to_allocate;
  b->length = len;
  b->chars()[len] = 0;
  return b;
}

template <class T, class U> void string_t<T, U>::release(block* b, bool wipe) {
  if (!b || b == null_data()) return;
  // A count of 1 is this holder's own: no other holder exists that could
  // change it meanwhile, so the block goes without an atomic write (the
  // acquiring read orders it after the other holders' last releases).
  if (__atomic_load_n(&b->ref_count, __ATOMIC_ACQUIRE) == 1 || atomic_decrement(&b->ref_count) == 0) {
    if (wipe && b->length) explicit_bzero(b->chars(), size_t(b->length) * sizeof(T));
    std::free(b);
  }
}

template <class T, class U> void string_t<T, U>::set_copy(const T* s, uint32_t n) {
  block* b = alloc_exact(n, false);
  if (b == null_data()) return;
  std::memcpy(b->chars(), s, size_t(n) * sizeof(T));
  release(_data, false);
  _data = b;
}

template <class T, class U> string_t<T, U>::string_t(T c, uint32_t n) : _data(null_data()) {
  block* b = alloc_exact(n, false);
  if (b == null_data()) return;
  T* p = b->chars();
  for (uint32_t i = 0; i < n; ++i) p[i] = c;
  _data = b;
}

template <class T, class U> string_t<T, U>::string_t(slice<T> a, slice<T> b) : _data(null_data()) {
  const uint64_t n = uint64_t(a.length) + b.length;
  if (n > max_length) return;
  block* d = alloc_exact(uint32_t(n), false);
  if (d == null_data()) return;
  if (a.length) std::memcpy(d->chars(), a.start, size_t(a.length) * sizeof(T));
  if (b.length) std::memcpy(d->chars() + a.length, b.start, size_t(b.length) * sizeof(T));
  _data = d;
}

template <class T, class U> bool string_t<T, U>::allocate(uint32_t n, bool preserve) {
  if (n == 0) {
    clear();
    return false;
  }
  block* d = _data;
  // An unshared block with room is reused in place (the shared empty block
  // has no room). Characters before n stay; nothing beyond n is cleared.
  if (n <= d->allocated && ref_count_of(d) <= 1) {
    d->length = n;
    d->chars()[n] = 0;
    return true;
  }
  block* nb = d == null_data() ? alloc_exact(n) : alloc_growing(n);
  if (nb == null_data()) return false;
  if (preserve) writable_slice<T>(nb->chars(), n).copy(slice<T>(d->chars(), d->length));
  _data = nb;
  release(d, false);
  return true;
}

template <class T, class U> bool string_t<T, U>::make_unique() {
  block* d = _data;
  if (d == null_data() || ref_count_of(d) <= 1) return true;
  block* nb = alloc_exact(d->length, false);
  if (nb == null_data()) return false;
  std::memcpy(nb->chars(), d->chars(), size_t(d->length) * sizeof(T));
  _data = nb;
  // Other holders may have let go meanwhile: the last one frees the block.
  release(d, false);
  return true;
}

template <class T, class U> string_t<T, U>& string_t<T, U>::operator=(slice<T> s) {
  block* d = _data;
  const uintptr_t first = address(d->chars());
  const uintptr_t terminator = address(d->chars() + d->length);
  const bool inside =
      s.start && address(s.start) >= first && address(s.start) + uintptr_t(s.length) * sizeof(T) <= terminator;
  if (inside) {
    if (ref_count_of(d) <= 1) {
      // Unshared: move the characters to the front and shorten in place.
      const uint32_t from = uint32_t(s.start - d->chars());
      if (s.length) writable_slice<T>(d->chars(), d->length).move(0, from, s.length);
      allocate(s.length, false);
    } else {
      // Shared: the other holders keep the old block.
      block* nb = alloc_exact(s.length, false);
      if (s.length && nb == null_data()) return *this;
      if (s.length) std::memcpy(nb->chars(), s.start, size_t(s.length) * sizeof(T));
      _data = nb;
      release(d, false);
    }
    return *this;
  }
  if (allocate(s.length, false)) target().copy(s);
  return *this;
}

template <class T, class U> string_t<T, U>& string_t<T, U>::operator+=(slice<T> s) {
  if (!s.length) return *this;
  block* d = _data;
  const uint32_t old = d->length;
  const uint64_t n = uint64_t(old) + s.length;
  if (n > max_length) return *this;
  // A slice of this string's own characters must outlive the old block when
  // the string moves to a new one: hold the old block until it is copied.
  block* pin = nullptr;
  const bool inside = address(s.start) >= address(d->chars()) && address(s.start) < address(d->chars() + d->length);
  if (inside && !(n <= d->allocated && ref_count_of(d) <= 1)) {
    pin = d;
    add_ref(pin);
  }
  if (allocate(uint32_t(n), true)) target().copy_at(old, s);
  release(pin, false);
  return *this;
}

template <class T, class U> int string_t<T, U>::replace(T from, T to) {
  if (!make_unique()) return 0;
  int count = 0;
  T* p = _data->chars();
  for (uint32_t i = 0; i < _data->length && p[i]; ++i) {
    if (p[i] == from) {
      p[i] = to;
      ++count;
    }
  }
  return count;
}

template <class T, class U> string_t<T, U>& string_t<T, U>::to_lower() {
  if (is_empty() || !make_unique()) return *this;
  if constexpr (std::is_same_v<T, char>)
    tool::to_lower(target());
  else
    lowercase_in_place(target());
  return *this;
}

template <class T, class U> string_t<T, U>& string_t<T, U>::to_upper() requires std::is_same_v<T, char> {
  if (is_empty() || !make_unique()) return *this;
  T* p = _data->chars();
  for (uint32_t i = 0; i < _data->length; ++i) p[i] = to_upper_char(p[i]);
  return *this;
}

template class string_t<char, char16_t>;
template class string_t<char16_t, char>;

}  // namespace tool
