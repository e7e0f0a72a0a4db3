// Iteration (js_interp_iter.cpp): the for-in enumerator's record and the
// iterator of a value.
#pragma once

#include "engine/jsengine/dvjs_engine.h"

struct JSForInIterator {
  JSValue obj;
  int is_array;
  uint32_t array_length;
  uint32_t idx;
};

// The iterator of a value (value[Symbol.iterator](), or the async form).
JSValue js_get_iterator(JSContext* ctx, JSValueConst obj, bool is_async);
