// The reference count of the geometries', sinks' and effects' objects: the
// interface I with AddRef and Release over an atomic count that starts at
// one (the creator's reference); the last Release deletes the object.
#pragma once

#include <atomic>

#include "platform/com/pl_com.h"

namespace platform::d2d {

template <class I> class ref_counted : public I {
 public:
  ref_counted() = default;
  ref_counted(const ref_counted&) = delete;
  ref_counted& operator=(const ref_counted&) = delete;
  virtual ~ref_counted() = default;

  ULONG AddRef() override { return ++_count; }
  ULONG Release() override {
    const ULONG n = --_count;
    if (!n) delete this;
    return n;
  }

 private:
  std::atomic<ULONG> _count{1};
};

}  // namespace platform::d2d
