// Fuzz target of the script engine's value reader with data only (no
// compiled code): the input is read with and without object references.
// Whatever is read must write again, and that string must read back to a
// value that writes the very same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "engine/jsengine/dvjs_engine.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

JSContext* fuzz_context() {
  static JSContext* ctx = [] {
    JSRuntime* rt = JS_NewRuntime();
    JS_SetMemoryLimit(rt, size_t(256) << 20);
    return JS_NewContext(rt);
  }();
  return ctx;
}

void drop_exception(JSContext* ctx) { JS_FreeValue(ctx, JS_GetException(ctx)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  JSContext* ctx = fuzz_context();
  for (int flags : {0, JS_READ_OBJ_REFERENCE}) {
    JSValue v = JS_ReadObject(ctx, data, size, flags);
    if (JS_IsException(v)) {
      drop_exception(ctx);
      continue;
    }
    // the reference bit has the same value for both directions
    size_t n1 = 0, n2 = 0;
    uint8_t* b1 = JS_WriteObject(ctx, &n1, v, flags);
    JS_FreeValue(ctx, v);
    check(b1 != nullptr);
    JSValue v2 = JS_ReadObject(ctx, b1, n1, flags);
    check(!JS_IsException(v2));
    uint8_t* b2 = JS_WriteObject(ctx, &n2, v2, flags);
    JS_FreeValue(ctx, v2);
    check(b2 != nullptr && n1 == n2 && std::memcmp(b1, b2, n1) == 0);
    js_free(ctx, b1);
    js_free(ctx, b2);
  }
  // References make cycles, also in values dropped after a failure: collect
  // them before the input ends (a leak checker cannot follow the tagged
  // value words that hold big numbers).
  JS_RunGC(JS_GetRuntime(ctx));
  return 0;
}
