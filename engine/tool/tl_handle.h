// Reference-counted objects, strong handles and weak references.
//
// tool::resource is the root of nearly every engine object that outlives a
// call: a virtual table and a reference counter that starts at 0. Owners hold
// objects through tool::handle<T>; the release that brings the count to 0
// calls finalize (by default: delete the object) on the releasing thread.
// Counts change with atomic read-modify-write operations, so references may
// be taken and dropped on any thread; handles themselves are not
// synchronised.
//
// Weak references: an object with a tool::weakable base gets, on its first
// weak reference, a small counted tool::weak::proxy that points back at it.
// tool::weak_handle<T> holds the proxy, never the object; the object clears
// the proxy's pointer when it dies, after which every weak handle answers
// null.
//
// Class identifiers: an identifier is the address of a per-class static
// object, compared only. A class declares its identifier and its three
// overrides with TOOL_CLASS_ID(name_text, base), and callers test
// membership with tool::is_of_class<C>(p). No run-time type information is
// used.
#pragma once

#include <atomic>
#include <concepts>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_slice.h"

namespace tool {

// --- atomic counter -------------------------------------------------------------
inline int32_t atomic_increment(int32_t* p) { return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline int32_t atomic_decrement(int32_t* p) { return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline int32_t atomic_exchange(int32_t* p, int32_t v) { return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST); }

// Signed 32-bit counter: reads are plain loads; assignment, ++ and -- are
// atomic and return the new value (assignment: the counter).
class atomic_counter {
 public:
  // Leaves the storage as it is (in-place re-classing keeps the count).
  atomic_counter() = default;
  atomic_counter(int32_t v) : _v(v) {}
  atomic_counter(const atomic_counter&) = delete;
  atomic_counter& operator=(const atomic_counter&) = delete;

  atomic_counter& operator=(int32_t v) {
    atomic_exchange(&_v, v);
    return *this;
  }
  operator int32_t() const { return __atomic_load_n(&_v, __ATOMIC_RELAXED); }
  int32_t operator++() { return atomic_increment(&_v); }
  int32_t operator--() { return atomic_decrement(&_v); }
  // Adds one only while the counter is above zero; false once it reached
  // zero.
  bool increment_if_positive() {
    int32_t n = __atomic_load_n(&_v, __ATOMIC_SEQ_CST);
    while (n > 0)
      if (__atomic_compare_exchange_n(&_v, &n, n + 1, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) return true;
    return false;
  }

 private:
  int32_t _v;
};
static_assert(sizeof(atomic_counter) == 4);

// One-byte tag of the constructors that leave their fields as the storage
// holds them: a layout class built over a live object keeps its reference
// count, its weak proxy and its handles.
enum reclass_t : uint8_t { reclass };

using type_id_t = const void*;

// --- resource -------------------------------------------------------------------
class resource {
 public:
  resource() : _ref_cntr(0) {}
  // A copy never inherits the source's references.
  resource(const resource&) : _ref_cntr(0) {}
  explicit resource(reclass_t) {}
  // Assignment leaves the count alone: it belongs to this object's holders.
  resource& operator=(const resource&) { return *this; }
  virtual ~resource() { TOOL_ASSERT(_ref_cntr == 0); }

  virtual int32_t release() {
    TOOL_ASSERT(_ref_cntr > 0);
    const int32_t n = --_ref_cntr;
    if (n == 0) finalize();
    return n;
  }
  virtual int32_t add_ref() { return ++_ref_cntr; }
  // A reference taken only while others hold the object: false once its
  // count reached zero and it is being finalized, so that a weak reference
  // read on another thread never revives a dying object.
  bool add_ref_if_alive() { return _ref_cntr.increment_if_positive(); }
  virtual void before_finalize() {}
  virtual void finalize() {
    before_finalize();
    delete this;
  }
  virtual void on_context_release(void* ctx) {}
  virtual type_id_t type_id() const { return nullptr; }
  virtual bool is_of_type(type_id_t id) const { return id == nullptr; }
  virtual bool is_class_name(slice<char> name) const { return name == class_name(); }
  virtual slice<char> class_name() const { return make_slice("[native resource]"); }
  virtual bool get_interface(slice<char> name, void** out) {
    if (!(name == class_name())) return false;
    if (out) *out = this;
    return true;
  }

  atomic_counter _ref_cntr;
};

// Root of the class family of the classes derived from T, where T derives
// from resource_x<T>: is_of_type answers only for T's identifier.
template <class T> class resource_x : public resource {
 public:
  resource_x() = default;
  resource_x(const resource_x&) = default;
  explicit resource_x(reclass_t t) : resource(t) {}

  static type_id_t class_id() noexcept {
    static const char id = 0;
    return &id;
  }
  type_id_t type_id() const override { return T::class_id(); }
  bool is_of_type(type_id_t id) const override { return id == T::class_id(); }
  slice<char> class_name() const override { return make_slice("[native x-object]"); }
};

// Declares a class's own identifier, name and family test inside its body:
//   class bitmap : public image { TOOL_CLASS_ID("bitmap", image) ... };
#define TOOL_CLASS_ID(name_text, base_class)                                                                      \
 public:                                                                                                          \
  static ::tool::type_id_t class_id() noexcept {                                                                  \
    static const char id = 0;                                                                                     \
    return &id;                                                                                                   \
  }                                                                                                               \
  ::tool::type_id_t type_id() const override { return class_id(); }                                               \
  bool is_of_type(::tool::type_id_t id) const override { return id == class_id() || base_class::is_of_type(id); } \
  ::tool::slice<char> class_name() const override { return ::tool::make_slice(name_text); }

// Whether the object belongs to the family of class C (C or a class derived
// from it that keeps the chain of identifiers).
template <class C> inline bool is_of_class(const resource* p) { return p && p->is_of_type(C::class_id()); }

template <class T> class weak_handle;

// --- handle ---------------------------------------------------------------------
template <class T> class handle {
 public:
  using element_type = T;

  handle() : _p(nullptr) {}
  explicit handle(reclass_t) {}
  handle(T* p) : _p(nullptr) { set(p); }
  handle(const handle& h) : _p(nullptr) { set(h._p); }
  handle(handle&& h) noexcept : _p(h._p) { h._p = nullptr; }
  handle(const weak_handle<T>& w);
  ~handle() {
    if (_p) {
      _p->release();
      _p = nullptr;
    }
  }

  handle& operator=(const handle& h) {
    set(h._p);
    return *this;
  }
  handle& operator=(T* p) {
    set(p);
    return *this;
  }
  handle& operator=(handle&& h) noexcept {
    if (&h != this) {
      if (_p) _p->release();
      _p = h._p;
      h._p = nullptr;
    }
    return *this;
  }
  handle& operator=(const weak_handle<T>& w);

  T* ptr() const { return _p; }
  T* operator->() const { return _p; }
  operator T*() const { return _p; }
  bool is_null() const { return _p == nullptr; }
  explicit operator bool() const { return _p != nullptr; }

  // Same object, or two objects that T's own equality finds equal.
  bool operator==(const handle& h) const { return equal(_p, h._p); }
  bool operator==(T* p) const { return equal(_p, p); }

  void set(T* p) {
    if (p == _p) return;
    if (_p) _p->release();
    _p = p;
    if (p) p->add_ref();
  }

 private:
  static bool equal(const T* a, const T* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    if constexpr (requires(const T& x, const T& y) {
                    { x == y } -> std::convertible_to<bool>;
                  })
      return *a == *b;
    else
      return false;
  }

  T* _p;
};

template <class T> struct is_handle : std::false_type {};
template <class T> struct is_handle<handle<T>> : std::true_type {};
template <class T> inline constexpr bool is_handle_v = is_handle<T>::value;

// --- weak references ------------------------------------------------------------
class weakable;

namespace weak {

// Stands between an object and its weak references; outlives the object
// while weak handles exist.
class proxy {
 public:
  explicit proxy(weakable* target) : _ref_cntr(0), _wptr(target) {}
  proxy(const proxy&) = delete;
  proxy& operator=(const proxy&) = delete;
  virtual ~proxy() {
    TOOL_ASSERT(_wptr == nullptr);
    TOOL_ASSERT(_ref_cntr == 0);
  }
  virtual void finalize() { delete this; }
  virtual int32_t release() {
    TOOL_ASSERT(_ref_cntr > 0);
    const int32_t n = --_ref_cntr;
    if (n == 0) finalize();
    return n;
  }
  virtual int32_t add_ref() { return ++_ref_cntr; }

  weakable* ptr() const { return _wptr; }
  void ptr(weakable* w) {
    hold();
    _wptr = w;
    let_go();
  }
  // Held while a strong reference is taken from the target and while the
  // target's own destruction clears it: a reference taken on another
  // thread meets either a live target or none.
  void hold() {
    while (_guard.test_and_set(std::memory_order_acquire)) {
    }
  }
  void let_go() { _guard.clear(std::memory_order_release); }

  atomic_counter _ref_cntr;
  weakable* _wptr;
  std::atomic_flag _guard = ATOMIC_FLAG_INIT;
};

}  // namespace weak

// Base of every object that can be weakly referenced.
class weakable {
 public:
  weakable() = default;
  explicit weakable(reclass_t) : _p_ptr(reclass) {}
  // A copy is a new object: it gets its own proxy when first weakly
  // referenced, and never shares (or clears) the source's.
  weakable(const weakable&) {}
  weakable& operator=(const weakable&) { return *this; }
  ~weakable() {
    if (_p_ptr) _p_ptr->ptr(nullptr);
    _p_ptr = nullptr;
  }

  handle<weak::proxy> _p_ptr;
};

template <class T> class weak_handle {
 public:
  weak_handle() = default;
  // Over storage that already holds a live weak handle (in-place
  // re-classing of its owner): the proxy reference stays as it is.
  explicit weak_handle(reclass_t) : _proxy(reclass) {}
  weak_handle(T* p) { make(p); }
  weak_handle(const weak_handle&) = default;
  weak_handle& operator=(const weak_handle&) = default;
  ~weak_handle() = default;

  weak_handle& operator=(T* p) {
    weak_handle tmp(p);
    _proxy = std::move(tmp._proxy);
    return *this;
  }
  weak_handle& operator=(const handle<T>& h) { return *this = h.ptr(); }

  // The target, or null when empty or when the target is gone.
  T* ptr() const {
    if (!_proxy) return nullptr;
    weakable* w = _proxy->ptr();
    return w ? static_cast<T*>(w) : nullptr;
  }
  T* operator->() const { return ptr(); }
  operator T*() const { return ptr(); }
  bool is_null() const { return ptr() == nullptr; }
  // The target with a reference taken, or null when it is gone or being
  // finalized; safe on any thread.
  T* add_ref_target() const {
    if (!_proxy) return nullptr;
    _proxy->hold();
    weakable* w = _proxy->ptr();
    T* t = w ? static_cast<T*>(w) : nullptr;
    if (t) {
      if constexpr (std::is_base_of_v<resource, T>) {
        if (!t->add_ref_if_alive()) t = nullptr;
      } else {
        t->add_ref();
      }
    }
    _proxy->let_go();
    return t;
  }

 private:
  void make(T* p) {
    if (!p) return;
    weakable* o = static_cast<weakable*>(p);
    if (!o->_p_ptr) o->_p_ptr = new weak::proxy(o);
    TOOL_ASSERT(o->_p_ptr->ptr() == o);
    _proxy = o->_p_ptr;
  }

  handle<weak::proxy> _proxy;
};

template <class T> inline handle<T>::handle(const weak_handle<T>& w) : _p(w.add_ref_target()) {}
template <class T> inline handle<T>& handle<T>::operator=(const weak_handle<T>& w) {
  T* taken = w.add_ref_target();
  if (_p) _p->release();
  _p = taken;
  return *this;
}

}  // namespace tool
