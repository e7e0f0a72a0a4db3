// tool::native_functor_holder: a native callable carried inside a
// tool::value (as its resource). Script contexts show it as a callable
// "NativeFunctor" object; the engine's C interface makes holders over a
// host's invoke and release functions.
//
// A holder is counted: every value and script object that carries it holds
// one reference. `call` may be made from the thread that owns the value
// only; it may throw, and callers that cross C frames catch what it throws.
#pragma once

#include <cstdint>

#include "engine/tool/tl_handle.h"
// the holder and native_function are declared with the value
#include "engine/tool/tl_value.h"

namespace tool {

// The holder a value carries, or null.
inline native_functor_holder* native_functor_of(const value& v) {
  if (v.type() != value::t_resource) return nullptr;
  resource* r = v.get_resource();
  return r && r->is_of_type(native_functor_holder::class_id()) ? static_cast<native_functor_holder*>(r) : nullptr;
}

}  // namespace tool
