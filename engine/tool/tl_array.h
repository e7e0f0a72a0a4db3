// tool::array<T>: the engine's growable sequence, and the ring buffer and the
// inline working buffer built on it.
//
// An array is one pointer, null until it first holds something, to a heap
// block: a header of three 32-bit fields {ref_count, size, allocated}
// followed by `allocated` places of T, the first `size` of them live. Copying
// an array copies its elements; emptying it keeps its block. The block's
// atomic count serves holders that share one block explicitly (share(),
// array(block*), add_ref): writes through any holder are seen by all, and a
// growth moves only the growing array to a new block.
//
// Elements are built, copied, moved and destroyed through the element
// operations of tl_basic.h. An access out of range reports and yields the
// element type's spare element; it never faults.
//
// A block of plain (trivially copyable) elements that no other holder shares
// grows with realloc; any other block grows into a fresh copy.
//
// Sources that lie inside the array itself (push(a[0]), insert of a slice of
// the same array, size(n, a[1]), ...) are safe: a source inside the block is
// kept alive, or copied first, across a growth or a shift.
#pragma once

#include <concepts>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <utility>

#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_basic.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"

namespace tool {

// Largest heap block of an array, header included. Element counts stay below
// 2^31 as well, so that signed 32-bit indexes reach every element.
inline constexpr uint64_t max_array_block_bytes = uint64_t(1) << 32;

// A 32-bit count of an array block's header. Its storage is an enumeration,
// a type that element stores through an int* or unsigned* cannot alias, so
// the compiler may keep a count in a register across a loop of pushes
// instead of reading it back after every element written.
struct block_count {
  enum class stored : uint32_t {};
  stored v;
  operator uint32_t() const { return uint32_t(v); }
  block_count& operator=(uint32_t n) {
    v = stored(n);
    return *this;
  }
  uint32_t operator--() {
    v = stored(uint32_t(v) - 1);
    return uint32_t(v);
  }
};

namespace detail {
template <class T, bool = is_handle_v<T>> struct handled { using type = void; };
template <class T> struct handled<T, true> { using type = typename T::element_type; };
}  // namespace detail
// The object type a handle element holds; void for other element types.
template <class T> using handled_type = typename detail::handled<T>::type;

template <class T> class array {
 public:
  // The heap block's header; the elements follow it.
  struct block {
    atomic_counter ref_count;
    block_count size;
    block_count allocated;
  };
  // The elements start 16 bytes into the block (the 12-byte header, padded):
  // aligned for any element type up to 16-byte alignment and for vector loads.
  static constexpr size_t elements_offset = 16;
  static constexpr uint64_t max_elements =
      tool::min<uint64_t>(0x7FFFFFFF, (max_array_block_bytes - elements_offset) / sizeof(T));

  // --- construction, assignment, destruction -------------------------------------
  array() : _data(nullptr) {}
  // Over storage that already holds a live array (in-place re-classing of
  // its owner): the block pointer stays as it is.
  explicit array(reclass_t) {}
  explicit array(int n) : _data(nullptr) { size(n); }
  explicit array(slice<T> s) : _data(nullptr) {
    if (set_size(s.length) && s.length) tool::copy(head(), s.length, s.start, s.length);
  }
  // Over a given block, as one more holder of it.
  explicit array(block* b) : _data(b) { add_ref(b); }
  array(const array& a) : _data(nullptr) { *this = a; }
  array(array&& a) noexcept : _data(a._data) { a._data = nullptr; }
  ~array() { release_data(); }

  array& operator=(const array& a) {
    if (&a == this) return *this;
    size(a.length());
    if (_data && a._data) target().copy(slice<T>(a));
    return *this;
  }
  array& operator=(array&& a) noexcept {
    if (&a != this) {
      release_data();
      _data = a._data;
      a._data = nullptr;
    }
    return *this;
  }
  array& operator=(slice<T> s) {
    if (s.length && owns(s.start)) {
      // A run of this array's own elements: resizing first would destroy
      // elements that are still to be read.
      array tmp(s);
      return *this = tmp;
    }
    size(int(tool::min<uint64_t>(s.length, 0x7FFFFFFF)));
    if (_data && s.length) target().copy(s);
    return *this;
  }
  void swap(array& a) {
    if (&a != this) std::swap(_data, a._data);
  }

  // --- block sharing ------------------------------------------------------------------
  block* get_block() const { return _data; }
  // One more holder of the block (a null block is left alone).
  static void add_ref(block* b) {
    if (b) ++b->ref_count;
  }
  // One holder less; the last one destroys the live elements and frees it.
  static void release(block* b) {
    if (b && --b->ref_count == 0) {
      tool::destroy(elements(b), b->size);
      b->size = 0;
      std::free(b);
    }
  }
  // Holds another array's block instead of its own.
  void share(const array& other) {
    if (other._data == _data) return;
    release_data();
    _data = other._data;
    add_ref(_data);
  }

  // --- size and access --------------------------------------------------------------------
  int size() const { return _data ? int(_data->size) : 0; }
  int length() const { return size(); }
  void size(int n) { set_size(uint32_t(n < 0 ? 0 : n)); }
  void size(int n, const T& fill) {
    const uint32_t old = uint32_t(size());
    const uint32_t want = uint32_t(n < 0 ? 0 : n);
    block_pin keep(owns(&fill) ? _data : nullptr);
    if (!set_size(want)) return;
    T* e = head();
    for (uint32_t i = old; i < want; ++i) e[i] = fill;
  }
  void clear() { size(0); }
  void reserve(int n) {
    const int sz = size();
    if (n <= sz || (_data && uint32_t(n) <= _data->allocated)) return;
    set_size(uint32_t(n));
    set_size(uint32_t(sz));
  }

  T* head() const { return _data ? elements(_data) : nullptr; }
  T* begin() const { return head(); }
  T* end() const { return _data ? elements(_data) + _data->size : nullptr; }

  T& operator[](int index) {
    const int sz = size();
    if (__builtin_expect(TOOL_ASSERT(index >= 0 && index < sz), 1)) return elements(_data)[index];
    return spare_element<T>();
  }
  const T& operator[](int index) const {
    if (__builtin_expect(TOOL_ASSERT(index >= 0 && index < size()), 1)) return elements(_data)[index];
    return spare_element<T>();
  }
  T& first() {
    if (TOOL_ASSERT(size() > 0)) return elements(_data)[0];
    return spare_element<T>();
  }
  const T& first() const {
    if (size() > 0) return elements(_data)[0];
    TOOL_ASSERT(false);
    return spare_element<T>();
  }
  T& last() {
    if (TOOL_ASSERT(size() > 0)) return elements(_data)[_data->size - 1];
    return spare_element<T>();
  }
  const T& last() const {
    if (TOOL_ASSERT(size() > 0)) return elements(_data)[_data->size - 1];
    return spare_element<T>();
  }
  T last(const T& fallback) const { return size() > 0 ? elements(_data)[_data->size - 1] : fallback; }

  operator slice<T>() const { return size() ? slice<T>(head(), uint32_t(size())) : slice<T>(); }
  writable_slice<T> target() const { return writable_slice<T>(head(), uint32_t(size())); }
  slice<T> operator()(int from, int to) const { return slice<T>(*this)(from, to); }

  // --- adding -----------------------------------------------------------------------------
  // Appends v; returns its index (-1 when the block could not grow).
  int push(const T& v) {
    if constexpr (small_plain) {
      // Small plain elements: v is read before a growth can free the block it
      // may lie in. Every way into the next push has just read the block
      // pointer, so a loop of pushes keeps it in a register (and the count's
      // store-to-load round trip stays short) instead of reading it afresh.
      const T val = v;
      block* d = _data;
      if (__builtin_expect(!d || d->size >= d->allocated, 0)) {
        grow_for_push();
        d = _data;
        if (!d || d->size >= d->allocated) return -1;  // the growth failed
      }
      const uint32_t n = d->size;
      elements(d)[n] = val;
      d->size = n + 1;
      return int(n);
    } else {
      if (block* d = _data) {
        const uint32_t n = d->size;
        if (n < d->allocated) {
          // Room in the block: v, a live element or not, stays where it is.
          T* p = elements(d) + n;
          if constexpr (zero_initialised) {
            *p = v;  // the element first, so the count is the last store
            d->size = n + 1;
          } else {
            tool::init(p, 1);
            d->size = n + 1;
            *p = v;
          }
          return int(n);
        }
      }
      return push_growing(v);
    }
  }
  array& operator<<(const T& v) {
    push(v);
    return *this;
  }
  void push(const T* p, uint32_t n) {
    if (!n) return;
    if constexpr (zero_initialised) {
      // Room in the block for plain elements from elsewhere: copied straight
      // in (the places need no zeroing first, they are written at once).
      block* d = _data;
      if (d && d->allocated - d->size >= n && !owns(p)) {
        std::memcpy(static_cast<void*>(elements(d) + d->size), p, size_t(n) * sizeof(T));
        d->size = d->size + n;
        return;
      }
    }
    const uint32_t old = uint32_t(size());
    block_pin keep(owns(p) ? _data : nullptr);
    if (!set_size(uint64_t(old) + n)) return;
    tool::copy(head() + old, n, p, n);
  }
  void push(slice<T> s) { push(s.start, s.length); }
  // Appends count copies of v.
  void push(const T& v, int count) {
    if (count <= 0) return;
    const uint64_t want = uint64_t(size()) + uint64_t(count);
    if (want > 0x7FFFFFFF) {
      set_size(want);  // reports the failed growth
      return;
    }
    size(int(want), v);
  }

  // Inserts v at index (a negative index inserts at the front, an index at or
  // past the end appends); returns where v went, -1 when the block could not
  // grow.
  int insert(int index, const T& v) {
    if (owns(&v)) {
      T copy(v);  // the shift below would move v itself
      return insert(index, copy);
    }
    if (index < 0) index = 0;
    const uint32_t sz = uint32_t(size());
    if (uint32_t(index) >= sz) return push(v);
    if (!set_size(uint64_t(sz) + 1)) return -1;
    T* e = head();
    tool::move(e + index + 1, e + index, sz - uint32_t(index));
    e[index] = v;
    return index;
  }
  void insert(int index, const T* p, int count) {
    if (!TOOL_ASSERT(count > 0)) return;
    if (owns(p)) {
      array copy(slice<T>(p, uint32_t(count)));
      if (copy.size() == count) insert(index, copy.head(), count);
      return;
    }
    if (index < 0) index = 0;
    const uint32_t sz = uint32_t(size());
    if (uint32_t(index) >= sz) {
      push(p, uint32_t(count));
      return;
    }
    if (!set_size(uint64_t(sz) + uint32_t(count))) return;
    T* e = head();
    tool::move(e + index + count, e + index, sz - uint32_t(index));
    tool::copy(e + index, uint32_t(count), p, uint32_t(count));
  }
  void insert(int index, slice<T> s) { insert(index, s.start, int(tool::min<uint32_t>(s.length, 0x7FFFFFFF))); }
  void insert(int index, const T& v, int count) {
    if (count <= 0) return;
    if (owns(&v)) {
      T copy(v);
      insert(index, copy, count);
      return;
    }
    if (index < 0) index = 0;
    const uint32_t sz = uint32_t(size());
    if (uint32_t(index) >= sz) {
      push(v, count);
      return;
    }
    if (!set_size(uint64_t(sz) + uint32_t(count))) return;
    T* e = head();
    tool::move(e + index + count, e + index, sz - uint32_t(index));
    for (int i = 0; i < count; ++i) e[index + i] = v;
  }

  // Assigns v to the elements from `from` up to `to` - 1, limited to the array.
  void fill(int from, int to, const T& v) {
    const int sz = size();
    from = tool::limit(from, 0, sz);
    to = tool::limit(to, 0, sz);
    T* e = head();
    for (int i = from; i < to; ++i) e[i] = v;
  }

  // --- removing ---------------------------------------------------------------------------
  // Removes element index and returns it (a default T when out of range).
  T remove(int index) {
    if (!TOOL_ASSERT(index >= 0 && index < size())) return T();
    if (!_data) return T();
    T* e = elements(_data);
    T r = e[index];
    const uint32_t ns = --_data->size;
    if (uint32_t(index) < ns) tool::move(e + index, e + index + 1, ns - uint32_t(index));
    tool::destroy(e + ns, 1);
    return r;
  }
  // Removes count elements from at on; a count past the end is cut.
  void remove(int at, int n) {
    const int64_t index = at, count = n;
    if (!TOOL_ASSERT(index >= 0 && ((index + count) <= length()))) {
      if (index < 0 || index >= length()) return;
    }
    if (!_data || count <= 0) return;
    const uint32_t len = _data->size;
    const uint32_t cnt = uint32_t(tool::min<int64_t>(count, int64_t(len) - index));
    const uint32_t ns = len - cnt;
    T* e = elements(_data);
    _data->size = ns;
    if (uint32_t(index) < ns) tool::move(e + index, e + index + cnt, ns - uint32_t(index));
    tool::destroy(e + ns, cnt);
  }
  // Removes and returns the last element (a default T when empty).
  T pop() {
    if (!TOOL_ASSERT(size() > 0)) return T();
    T r = std::move(elements(_data)[_data->size - 1]);
    drop_last();
    return r;
  }
  // Moves the last element to out. For arrays of int, pop(n) and pop(out)
  // cannot be told apart by an int variable: call pop(n) with a value.
  bool pop(T& out) {
    if (!TOOL_ASSERT(size() > 0)) return false;
    out = std::move(elements(_data)[_data->size - 1]);
    drop_last();
    return true;
  }
  // Removes n elements from the end.
  void pop(int n) {
    if (!TOOL_ASSERT(n >= 0 && n <= size())) n = tool::limit(n, 0, size());
    if (n <= 0) return;
    // Shrinks in place: never the growth path, which a caller popping from a
    // full array could otherwise be compiled to reach.
    const uint32_t keep = uint32_t(size() - n);
    tool::destroy(elements(_data) + keep, uint32_t(n));
    _data->size = keep;
  }
  T pop_front() {
    if (!TOOL_ASSERT(size() > 0)) return T();
    return remove(0);
  }

  // --- searching, comparing, hashing ----------------------------------------------------------
  // Index of the first element equal to e (for handles: holding the same
  // object), or -1.
  int get_index(const T& e) const {
    return find_first([&e](const T& x) { return same(x, e); });
  }
  // Index of the first element that holds object p (arrays of handles).
  template <class U>
  requires(is_handle_v<T>&& std::is_convertible_v<const U*, const handled_type<T>*>) int get_index(const U* p) const {
    const handled_type<T>* o = p;
    return find_first([o](const T& x) { return x.ptr() == o; });
  }
  // Index of the first element for which pred answers true, or -1.
  template <class F>
  requires std::is_invocable_r_v<bool, F&, const T&>
  int get_index(F pred) const { return find_first(pred); }

  // Over arrays of handles: whether cb answers true for a handle to some
  // element. The walk holds the block, so cb may change the array.
  template <class F>
  requires is_handle_v<T>
  bool any(F&& cb) const {
    block* b = _data;
    if (!b) return false;
    add_ref(b);
    bool found = false;
    for (uint32_t i = 0; i < b->size; ++i) {
      T h = elements(b)[i];
      if (cb(h)) {
        found = true;
        break;
      }
    }
    release(b);
    return found;
  }

  bool operator==(const array& a) const {
    const int n = size();
    if (n != a.size()) return false;
    const T* x = head();
    const T* y = a.head();
    for (int i = 0; i < n; ++i)
      if (!(x[i] == y[i])) return false;
    return true;
  }
  bool operator!=(const array& a) const { return !(*this == a); }

  // Ordering of index paths (arrays of signed integers): a longer path lies
  // after its prefix unless its next index is negative.
  bool operator>(const array& rs) const requires(std::is_integral_v<T>&& std::is_signed_v<T>) {
    return compare(rs, false);
  }
  bool operator>=(const array& rs) const requires(std::is_integral_v<T>&& std::is_signed_v<T>) {
    return compare(rs, true);
  }
  bool operator<(const array& rs) const requires(std::is_integral_v<T>&& std::is_signed_v<T>) { return !(*this >= rs); }
  bool operator<=(const array& rs) const requires(std::is_integral_v<T>&& std::is_signed_v<T>) { return !(*this > rs); }

  uint32_t hash() const {
    uint32_t seed = uint32_t(size());
    const T* e = head();
    for (int i = 0; i < size(); ++i) seed = hash_combine(seed, key_traits<T>::hash(e[i]));
    return seed;
  }

 protected:
  // The only place where blocks are allocated. False (and "d" reported) when
  // the block could not grow; the array then keeps its block and size.
  // Destroys the last element of a non-empty array. Shrinking by one never
  // allocates, so it does not go through set_size's growing paths.
  void drop_last() {
    const uint32_t last = uint32_t(_data->size) - 1;
    tool::destroy(elements(_data) + last, 1);
    _data->size = last;
  }
  bool set_size(uint64_t n) {
    const uint32_t old = _data ? _data->size : 0;
    if (n == old) return true;
    if (n < old) {
      tool::destroy(elements(_data) + n, old - uint32_t(n));
      _data->size = uint32_t(n);
      return true;
    }
    if (_data && n <= _data->allocated) {
      tool::init(elements(_data) + old, uint32_t(n) - old);
      _data->size = uint32_t(n);
      return true;
    }
    uint64_t cap = _data ? uint64_t(_data->allocated) * 3 / 2 : tool::max<uint64_t>(2, n);
    cap = tool::max(cap, n);
    if (cap > max_elements && n <= max_elements) cap = max_elements;
    if constexpr (zero_initialised) {
      // A block of plain elements that no one else holds can be resized in
      // place: nothing can tell it from a fresh copy.
      if (_data && _data->ref_count == 1 && cap <= max_elements) {
        block* d = reallocate(_data, uint32_t(cap));
        if (!TOOL_ASSERT(d)) return false;
        tool::init(elements(d) + old, uint32_t(n) - old);
        d->size = uint32_t(n);
        _data = d;
        return true;
      }
    }
    block* d = cap <= max_elements ? allocate(uint32_t(cap)) : nullptr;
    if (!TOOL_ASSERT(d)) return false;
    T* ne = elements(d);
    // A fresh block is zero-filled, which is already the initial value of
    // plain element types.
    if constexpr (!zero_initialised) tool::init(ne, uint32_t(n));
    d->size = uint32_t(n);
    if (_data) {
      tool::copy(ne, uint32_t(n), elements(_data), old);
      release(_data);
    }
    _data = d;
    return true;
  }

 private:
  static constexpr bool zero_initialised =
      std::is_trivially_default_constructible_v<T> && std::is_trivially_copyable_v<T>;
  // Elements that push copies by value on its fast path.
  static constexpr bool small_plain = zero_initialised && sizeof(T) <= 16;

  static T* elements(block* b) { return reinterpret_cast<T*>(reinterpret_cast<char*>(b) + elements_offset); }

  static block* allocate(uint32_t alloc_num) {
    static_assert(alignof(T) <= alignof(std::max_align_t), "over-aligned array elements");
    if (!TOOL_ASSERT(alloc_num)) return nullptr;
    void* mem = std::calloc(1, elements_offset + size_t(alloc_num) * sizeof(T));
    if (!mem) return nullptr;
    block* b = ::new (mem) block;
    b->ref_count = 1;
    b->size = 0;
    b->allocated = alloc_num;
    return b;
  }

  // Grows an unshared block of plain elements to alloc_num places; null
  // (and the block untouched) when that is not possible.
  static block* reallocate(block* b, uint32_t alloc_num) {
    void* mem = std::realloc(static_cast<void*>(b), elements_offset + size_t(alloc_num) * sizeof(T));
    if (!mem) return nullptr;
    block* d = static_cast<block*>(mem);
    d->allocated = alloc_num;
    return d;
  }

  void release_data() {
    block* b = _data;
    _data = nullptr;
    release(b);
  }

  // Whether p points into this array's block.
  bool owns(const T* p) const {
    if (!_data) return false;
    const uintptr_t a = detail::addr(p), lo = detail::addr(elements(_data));
    return a >= lo && a < detail::addr_end(elements(_data), _data->allocated);
  }

  // Keeps a block (and its live elements) alive while an operation reads
  // from it after the array may have moved to a new block.
  struct block_pin {
    block* b;
    explicit block_pin(block* bb) : b(bb) { add_ref(b); }
    ~block_pin() { release(b); }
    block_pin(const block_pin&) = delete;
    block_pin& operator=(const block_pin&) = delete;
  };

  // Room for one more element at the end; false (reported) when the block
  // could not grow. The size stays as it was.
  __attribute__((noinline)) bool grow_for_push() {
    const uint32_t old = uint32_t(size());
    if (!set_size(uint64_t(old) + 1)) return false;
    _data->size = old;
    return true;
  }
  __attribute__((noinline)) int push_growing(const T& v) {
    const uint32_t old = uint32_t(size());
    block_pin keep(owns(&v) ? _data : nullptr);
    if (!set_size(uint64_t(old) + 1)) return -1;
    head()[old] = v;
    return int(old);
  }

  static bool same(const T& a, const T& b) {
    if constexpr (is_handle_v<T>)
      return a.ptr() == b.ptr();
    else
      return a == b;
  }

  // Linear search, eight elements per pass while eight remain.
  template <class F> int find_first(F&& pred) const {
    const T* e = head();
    const int n = size();
    int i = 0;
    for (; i + 8 <= n; i += 8) {
      if (pred(e[i])) return i;
      if (pred(e[i + 1])) return i + 1;
      if (pred(e[i + 2])) return i + 2;
      if (pred(e[i + 3])) return i + 3;
      if (pred(e[i + 4])) return i + 4;
      if (pred(e[i + 5])) return i + 5;
      if (pred(e[i + 6])) return i + 6;
      if (pred(e[i + 7])) return i + 7;
    }
    for (; i < n; ++i)
      if (pred(e[i])) return i;
    return -1;
  }

  bool compare(const array& rs, bool or_equal) const {
    TOOL_ASSERT(size() && rs.size());
    const int ln = size(), rn = rs.size();
    const int n = tool::min(ln, rn);
    const T* a = head();
    const T* b = rs.head();
    for (int i = 0; i < n; ++i)
      if (a[i] != b[i]) return a[i] > b[i];
    if (ln < rn) return b[n] < 0;
    if (ln > rn) return a[n] >= 0;
    return or_equal;
  }

  block* _data;
};

// --- ring buffer ----------------------------------------------------------------------
// A queue of a fixed number of places that overwrites its oldest element when
// full. The places are the elements of the underlying array, whose size is
// the capacity and never changes after construction.
template <class T> class ring_buffer : protected array<T> {
  using super = array<T>;

 public:
  explicit ring_buffer(int capacity, const T& fill = T()) {
    super::size(capacity, fill);
    _read = _write = super::head();
  }
  ring_buffer(const ring_buffer&) = delete;
  ring_buffer& operator=(const ring_buffer&) = delete;

  // Queues a copy of v; returns the number of queued elements (0 when the
  // capacity is 0).
  int push(const T& v) {
    const int cap = super::size();
    if (cap == 0) return 0;
    *_write = v;
    _write = step(_write);
    if (_full) {
      _read = step(_read);  // the oldest element was just overwritten
    } else if (++_size == cap) {
      _full = true;
    }
    return _size;
  }
  // Takes the oldest element (a default T when nothing is queued).
  T pop() {
    TOOL_ASSERT(super::size());
    TOOL_ASSERT(_size > 0);
    if (_size <= 0) return T();
    T r = *_read;
    _read = step(_read);
    --_size;
    _full = false;
    return r;
  }
  void clear() {
    const int cap = super::size();
    super::size(0);
    super::size(cap);
    _read = _write = super::head();
    _size = 0;
    _full = false;
  }
  // The i-th queued element from the oldest, wrapping at the end of the
  // places. The index is not compared with the number queued; an index
  // outside the places reports and yields the spare element.
  T& operator[](int i) {
    T* first = super::head();
    const int read_at = int(_read - first);
    int place = read_at + i;
    if (_read >= _write) {
      const int k = super::size() - read_at;
      if (i >= k) place = i - k;
    }
    return super::operator[](place);
  }

  T* _read = nullptr;   // oldest queued element
  T* _write = nullptr;  // place of the next element
  int _size = 0;        // number of queued elements
  bool _full = false;   // set while every place is taken

 private:
  T* step(T* p) {
    ++p;
    return p == super::end() ? super::head() : p;
  }
};

// --- inline buffer ----------------------------------------------------------------------
// A working buffer that keeps up to N elements inside itself and uses a heap
// array only for larger sizes. Its users read and write through view().
template <class T, int N> class inline_buffer {
 public:
  explicit inline_buffer(uint32_t n = 0) : _inline(), _heap(), _view() { size(n); }
  inline_buffer(const inline_buffer&) = delete;
  inline_buffer& operator=(const inline_buffer&) = delete;

  // Sizes the buffer: the inline places for n <= N, the heap array above.
  // The heap array keeps its block once allocated.
  void size(uint32_t n) {
    if (n > uint32_t(N)) {
      _heap.size(int(tool::min<uint32_t>(n, 0x7FFFFFFF)));
      _view = writable_slice<T>(_heap.head(), uint32_t(_heap.size()));
    } else {
      _heap.size(0);
      _view = writable_slice<T>(_inline, n);
    }
  }
  uint32_t size() const { return _view.length; }
  T* head() const { return _view.start; }
  T& operator[](uint32_t i) const { return _view[i]; }
  writable_slice<T> view() const { return _view; }
  operator slice<T>() const { return _view; }

 private:
  T _inline[N];
  array<T> _heap;
  writable_slice<T> _view;
};

}  // namespace tool
