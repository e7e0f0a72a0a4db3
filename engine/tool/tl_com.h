// The engine's side of the object model (platform/com/pl_com.h):
//
//   com::asset<I>   holds one interface pointer: taking a pointer adds a
//                   reference to it and releases the one held; reset and
//                   destruction release; member access on an empty holder
//                   reports "p != 0"; taking its address for an out
//                   parameter releases what it held first.
//   com::base<T, com::list<I1, com::list<I2, ..., com::list_nil>>>
//                   IUnknown for an engine object T (a tool::resource) that
//                   serves the listed interfaces: QueryInterface compares the
//                   asked id with IUnknown's and each listed interface's
//                   (I::iid) in the list's order and answers that face with
//                   one added reference and S_OK, else null and
//                   E_NOINTERFACE (E_POINTER without an out-pointer); AddRef
//                   and Release are the resource's count and answer its new
//                   value, so the last Release frees the object.
//   com::check(hr)  throws com::exception for a failed result, for the
//                   operation that made the calls to catch.
//
// Costs: QueryInterface walks the list once. The count follows the
// resource's own (locked increments where the resource has them).
#pragma once

#include <cstdint>

#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_handle.h"
#include "platform/com/pl_com.h"

namespace com {

struct list_nil {};
template <class I, class Next = list_nil> struct list {};

struct exception {
  HRESULT hr;
};
inline HRESULT check(HRESULT hr) {
  if (FAILED(hr)) throw exception{hr};
  return hr;
}

template <class I> class asset {
 public:
  asset() = default;
  explicit asset(I* q) : p(q) {
    if (p) p->AddRef();
  }
  asset(const asset& o) : asset(o.p) {}
  asset& operator=(const asset& o) {
    assign(o.p);
    return *this;
  }
  asset& operator=(I* q) {
    assign(q);
    return *this;
  }
  ~asset() { reset(); }

  void reset() {
    I* old = p;
    p = nullptr;
    if (old) old->Release();
  }
  I* get() const { return p; }
  explicit operator bool() const { return p != nullptr; }
  I* operator->() const {
    TOOL_ASSERT(p != 0);
    return p;
  }
  // For an out parameter: whatever was held goes first.
  I** operator&() {
    reset();
    return &p;
  }
  void** out() { return reinterpret_cast<void**>(&*this); }

 private:
  void assign(I* q) {
    if (q) q->AddRef();
    I* old = p;
    p = q;
    if (old) old->Release();
  }
  I* p = nullptr;
};

namespace detail {
template <class L> struct faces;
template <> struct faces<list_nil> {
  bool find(REFIID, void**) { return false; }
};
template <class I, class N> struct faces<list<I, N>> : I, faces<N> {
  bool find(REFIID riid, void** out) {
    if (riid == I::iid) {
      *out = static_cast<I*>(this);
      return true;
    }
    return faces<N>::find(riid, out);
  }
};
template <class L> struct first;
template <class I, class N> struct first<list<I, N>> { using type = I; };
}  // namespace detail

template <class T, class L> class base : public detail::faces<L> {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid == IUnknown::iid)
      *out = static_cast<typename detail::first<L>::type*>(this);
    else if (!detail::faces<L>::find(riid, out))
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ULONG(static_cast<T*>(this)->add_ref()); }
  ULONG Release() override { return ULONG(static_cast<T*>(this)->release()); }
};

}  // namespace com
