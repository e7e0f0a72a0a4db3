// Test support for the script engine: a fixture with a runtime and a
// context whose debug output is captured, so that every test ends with an
// empty leak report, and small helpers to look at values.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/jsengine/builtins/js_builtin_buffer.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_exotic.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"

namespace jstest {

// Collects the engine's debug output.
struct output_capture {
  std::string text;
  output_capture() { JS_SetDebugOutput(sink, this); }
  ~output_capture() { JS_SetDebugOutput(nullptr, nullptr); }
  output_capture(const output_capture&) = delete;
  output_capture& operator=(const output_capture&) = delete;
  static void sink(void* opaque, const char* piece) { static_cast<output_capture*>(opaque)->text += piece; }
};

// The UTF-8 text of a value (converted by the engine), or "<exception>".
inline std::string utf8(JSContext* ctx, JSValueConst v) {
  size_t len;
  const char* s = JS_ToCStringLen(ctx, &len, v);
  if (!s) return "<exception>";
  std::string r(s, len);
  JS_FreeCString(ctx, s);
  return r;
}

// The 16-bit units of a string value.
inline std::u16string units(JSValueConst v) {
  JSString* p = JS_VALUE_GET_STRING(v);
  std::u16string r;
  for (uint32_t i = 0; i < p->len; i++) r += static_cast<char16_t>(string_get(p, i));
  return r;
}

// An own plain data property read straight from the object's slot.
inline JSValue own_value(JSValueConst obj, JSAtom atom) {
  JSProperty* pr;
  JSShapeProperty* prs = find_own_property(&pr, JS_VALUE_GET_OBJ(obj), atom);
  if (!prs || (prs->flags & JS_PROP_TMASK) != JS_PROP_NORMAL) return JS_UNINITIALIZED;
  return pr->value;
}

inline int own_flags(JSValueConst obj, JSAtom atom) {
  JSShapeProperty* prs = find_own_property1(JS_VALUE_GET_OBJ(obj), atom);
  return prs ? static_cast<int>(prs->flags) : -1;
}

// The pending exception, taken, as "Name: message" (the name read from the
// error's prototype), or "null" when null was thrown.
inline std::string take_error(JSContext* ctx) {
  JSValue e = JS_GetException(ctx);
  std::string r;
  if (JS_IsNull(e)) {
    r = "null";
  } else if (JS_IsObject(e)) {
    JSObject* proto = JS_VALUE_GET_OBJ(e)->shape->proto;
    JSValue name = proto ? own_value(JS_MKPTR(JS_TAG_OBJECT, proto), JS_ATOM_name) : JS_UNINITIALIZED;
    r = (JS_IsString(name) ? utf8(ctx, name) : std::string("?")) + ": " + utf8(ctx, own_value(e, JS_ATOM_message));
  } else {
    r = "<not an error>";
  }
  JS_FreeValue(ctx, e);
  return r;
}

// Calls the global function named fn with a memory limit a few bytes above
// what the runtime holds, then 8 bytes higher each time, until the call
// returns a value (given back; JS_EXCEPTION when no limit up to 64 KiB more
// sufficed). Every failed call must throw "out of memory" (or null, when
// the error object itself did not fit); failures counts them.
inline JSValue call_with_growing_limit(JSContext* ctx, const char* fn, int argc, JSValueConst* argv, int* failures) {
  JSRuntime* rt = JS_GetRuntime(ctx);
  JSValue global = JS_GetGlobalObject(ctx);
  JSValue f = JS_GetPropertyStr(ctx, global, fn);
  JS_FreeValue(ctx, global);
  JSValue r = JS_EXCEPTION;
  *failures = 0;
  for (size_t extra = 0; extra < 64 * 1024; extra += 8) {
    JS_SetMemoryLimit(rt, rt->malloc_state.malloc_size + extra);
    r = JS_Call(ctx, f, JS_UNDEFINED, argc, argv);
    JS_SetMemoryLimit(rt, SIZE_MAX);
    if (!JS_IsException(r)) break;
    JSValue e = JS_GetException(ctx);
    if (!JS_IsNull(e)) {
      EXPECT_EQ(utf8(ctx, e), "InternalError: out of memory") << extra;
    }
    JS_FreeValue(ctx, e);
    ++*failures;
  }
  JS_FreeValue(ctx, f);
  return r;
}

inline bool exception_pending(JSContext* ctx) { return !JS_IsNull(ctx->rt->current_exception); }

// A view of a class from Uint8ClampedArray to Float64Array (or a DataView)
// over an ArrayBuffer, linked into the buffer's list of views as the
// typed-array constructor links it.
inline JSValue make_typed_array(JSContext* ctx, JSClassID class_id, JSValueConst buffer, uint32_t offset,
                                uint32_t count) {
  JSValue obj = JS_NewObjectClass(ctx, class_id);
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  JSArrayBuffer* abuf = JS_VALUE_GET_OBJ(buffer)->u.array_buffer;
  int shift = class_id == JS_CLASS_DATAVIEW ? 0 : typed_array_size_log2(class_id);
  JSTypedArray* ta = static_cast<JSTypedArray*>(js_malloc(ctx, sizeof(JSTypedArray)));
  ta->obj = p;
  ta->buffer = JS_VALUE_GET_OBJ(JS_DupValue(ctx, buffer));
  ta->offset = offset;
  ta->length = count << shift;
  list_add_tail(&ta->link, &abuf->array_list);
  p->u.array.u1.typed_array = ta;
  p->u.array.u.uint8_ptr = abuf->data + offset;
  p->u.array.count = class_id == JS_CLASS_DATAVIEW ? 0 : count;
  return obj;
}

// The entry of another calling kind, as the generic member of the entry
// union (the way property lists store it).
template <typename F> JSCFunction* entry_of(F* f) {
  JSCFunctionType t;
  static_assert(sizeof(f) == sizeof(t), "one pointer");
  memcpy(&t, &f, sizeof(f));
  return t.generic;
}

// A native function from a plain C function or a capture-free lambda.
inline JSValue cfunc(JSContext* ctx, JSCFunction* fn, const char* name = "f", int length = 0) {
  return JS_NewCFunction2(ctx, fn, name, length, JS_CFUNC_generic, 0);
}

// A runtime and a context; the leak report of the runtime's end must be
// empty, and nothing else may be written to the debug output.
class js_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    rt = JS_NewRuntime();
    ASSERT_NE(rt, nullptr);
    ctx = JS_NewContext(rt);
    ASSERT_NE(ctx, nullptr);
  }
  void TearDown() override {
    if (ctx) JS_FreeContext(ctx);
    if (rt) JS_FreeRuntime(rt);
    EXPECT_EQ(output.text, "") << "the engine reported leaks or wrote diagnostics";
  }
  // A global gc() that runs a collection.
  void define_gc() {
    JSValue gc = JS_NewCFunction(
        ctx,
        [](JSContext* c, JSValueConst, int, JSValueConst*) {
          JS_RunGC(JS_GetRuntime(c));
          return JS_UNDEFINED;
        },
        "gc", 0);
    JS_DefinePropertyValueStr(ctx, ctx->global_obj, "gc", gc, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  }
  output_capture output;
  JSRuntime* rt = nullptr;
  JSContext* ctx = nullptr;
};

// An allocator table whose blocks report a usable size rounded up to 32
// bytes, and which can be told to fail after a number of allocations.
struct test_allocator {
  static inline long fail_after = -1;  // -1: never fail
  static inline long live_blocks = 0;
  static inline long allocations = 0;  // blocks handed out since the start, freed or not
  static inline long growths = 0;      // reallocations to a larger block since the start

  static size_t rounded(size_t size) { return (size + 31) & ~size_t(31); }
  static void* block_of(void* user) { return static_cast<char*>(user) - 16; }
  static bool may_allocate() {
    if (fail_after < 0) return true;
    if (fail_after == 0) return false;
    fail_after--;
    return true;
  }
  static void* alloc(JSMallocState* s, size_t size) {
    if (!may_allocate()) return nullptr;
    size_t r = rounded(size);
    if (s->malloc_size + r > s->malloc_limit) return nullptr;
    char* b = static_cast<char*>(malloc(r + 16));
    if (!b) return nullptr;
    memcpy(b, &r, sizeof(r));
    s->malloc_count++;
    s->malloc_size += r;
    live_blocks++;
    allocations++;
    return b + 16;
  }
  static void release(JSMallocState* s, void* ptr) {
    if (!ptr) return;
    s->malloc_count--;
    s->malloc_size -= usable(ptr);
    live_blocks--;
    free(block_of(ptr));
  }
  static void* realloc_(JSMallocState* s, void* ptr, size_t size) {
    if (!ptr) return size ? alloc(s, size) : nullptr;
    if (size == 0) {
      release(s, ptr);
      return nullptr;
    }
    size_t old = usable(ptr);
    size_t r = rounded(size);
    if (r > old && !may_allocate()) return nullptr;
    if (r > old) growths++;
    char* b = static_cast<char*>(realloc(block_of(ptr), r + 16));
    if (!b) return nullptr;
    memcpy(b, &r, sizeof(r));
    s->malloc_size += r - old;
    return b + 16;
  }
  static size_t usable(const void* ptr) {
    size_t r;
    memcpy(&r, static_cast<const char*>(ptr) - 16, sizeof(r));
    return r;
  }
  static const JSMallocFunctions* table() {
    static const JSMallocFunctions mf = {alloc, release, realloc_, usable};
    return &mf;
  }
};

// A runtime and a context on the test allocator (failing nothing until a
// test sets fail_after); every test ends with nothing left allocated and an
// empty leak report.
class allocator_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    test_allocator::fail_after = -1;
    rt = JS_NewRuntime2(test_allocator::table(), nullptr);
    ASSERT_NE(rt, nullptr);
    ctx = JS_NewContext(rt);
    ASSERT_NE(ctx, nullptr);
  }
  void TearDown() override {
    test_allocator::fail_after = -1;
    if (ctx) JS_FreeContext(ctx);
    if (rt) JS_FreeRuntime(rt);
    EXPECT_EQ(output.text, "") << "the engine reported leaks or wrote diagnostics";
    EXPECT_EQ(test_allocator::live_blocks, 0);
  }
  output_capture output;
  JSRuntime* rt = nullptr;
  JSContext* ctx = nullptr;
};

}  // namespace jstest
