// dvjs::iterator: the native side of the shared script class "Iterator"
// ("[Symbol.toStringTag]" "Iterator", "next", "[Symbol.iterator]"). A
// binding that iterates subclasses it; wrapping makes a new "Iterator"
// object holding one reference, and its "next" calls the native `next`,
// whose result object is what the script receives.
#pragma once

#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_handle.h"

namespace dvjs {

class iterator : public tool::resource {
 public:
  // The next iteration result: an object with "value", or with "done"
  // true once there is nothing left; the exception marker on failure.
  virtual JSValue next(JSContext* ctx) = 0;
};

// A new "Iterator" object over the iterator (the class is registered in
// the context on first use).
JSValue iterator_to_js(JSContext* ctx, iterator* it);

} // namespace dvjs
