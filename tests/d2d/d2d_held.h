// Test support of the Direct2D layer's tests: an interface pointer the
// test holds, released at the end of its scope.
#pragma once

namespace d2d_test_support {

template <class I> struct held {
  I* p = nullptr;
  held() = default;
  held(const held&) = delete;
  held& operator=(const held&) = delete;
  ~held() { reset(); }
  I* operator->() const { return p; }
  I* get() const { return p; }
  // For an out parameter (what was held goes first).
  I** put() {
    reset();
    return &p;
  }
  void** out() { return reinterpret_cast<void**>(put()); }
  void reset() {
    if (p) p->Release();
    p = nullptr;
  }
};

}  // namespace d2d_test_support
