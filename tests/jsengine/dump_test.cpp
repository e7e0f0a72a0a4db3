// Debug dumps and the leak report printed when a runtime is freed.
#include <malloc.h>

#include <regex>
#include <set>

#include "tests/jsengine/js_test_support.h"

#include "engine/jsengine/bignum/js_bigint.h"
#include "engine/jsengine/bignum/js_bignum.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_dump.h"
#include "engine/jsengine/core/js_gc.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_size_class.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"

namespace {

using jstest::js_fixture;
using jstest::output_capture;

// Checks the exact text of the short value and object dumps, the leak report printed by
// JS_FreeRuntime, and the counters behind the memory usage report. The dump and leak tests read
// what the engine prints from an output_capture, and dumped() clears that text before and after a
// call so that one check does not see another's output. The leak tests build their own runtime,
// because the report exists once that runtime has been freed. The memory usage tests first fill a
// JSMemoryUsage from a live runtime and then print it into a memory stream.
class Dumps : public js_fixture {
 protected:
  std::string dumped(JSValueConst v) {
    output.text.clear();
    JS_DumpValueShort(rt, v);
    std::string r = output.text;
    output.text.clear();
    return r;
  }
};

TEST_F(Dumps, ValuesPrintShort) {
  EXPECT_EQ(dumped(JS_NewInt32(ctx, -3)), "-3");
  EXPECT_EQ(dumped(__JS_NewFloat64(ctx, 0.1)), "0.1");
  EXPECT_EQ(dumped(__JS_NewFloat64(ctx, 1e21)), "1e+21");
  // Floats are printed with 14 significant digits, so a third is cut here and does not round-trip.
  EXPECT_EQ(dumped(__JS_NewFloat64(ctx, 1.0 / 3)), "0.33333333333333");
  EXPECT_EQ(dumped(JS_TRUE), "true");
  EXPECT_EQ(dumped(JS_NULL), "null");
  EXPECT_EQ(dumped(JS_UNDEFINED), "undefined");
  EXPECT_EQ(dumped(JS_UNINITIALIZED), "uninitialized");
  EXPECT_EQ(dumped(JS_EXCEPTION), "exception");
  // A catch offset has no text form, so the printer falls back to the tag number; the offset 4
  // itself does not appear.
  EXPECT_EQ(dumped(JS_NewCatchOffset(ctx, 4)), "[unknown tag 5]");
  JSValue big = JS_NewBigInt(ctx);
  EXPECT_EQ(dumped(big), "0n");
  JS_FreeValue(ctx, big);
  JSValue dec = JS_NewBigDecimal(ctx);
  // Flips the sign of the stored zero in place, which shows that the decimal printer keeps the
  // sign of a zero.
  bf_neg(&static_cast<JSBigDecimal*>(JS_VALUE_GET_PTR(dec))->num);
  EXPECT_EQ(dumped(dec), "-0m");
  JS_FreeValue(ctx, dec);
  JSValue obj = JS_NewObject(ctx);
  char expected[64];
  snprintf(expected, sizeof(expected), "[Object %p]", JS_VALUE_GET_PTR(obj));
  EXPECT_EQ(dumped(obj), expected);
  JS_FreeValue(ctx, obj);
  JSValue sym = JS_NewSymbolFromAtom(ctx, JS_ATOM_length, JS_ATOM_TYPE_SYMBOL);
  EXPECT_EQ(dumped(sym), "Symbol(length)");
  JS_FreeValue(ctx, sym);
}

TEST_F(Dumps, StringsShowTheirCountAndEscapes) {
  JSValue s = JS_NewString(ctx, "a'b\"\\\n\t");
  EXPECT_EQ(dumped(s), "1\"a'b\\\"\\\\\\n\\u0009\"");
  JSValue copy = JS_DupValue(ctx, s);
  // A second reference changes the count to 2 and the quotes to single ones, so now the apostrophe
  // is the character that needs escaping.
  EXPECT_EQ(dumped(s), "2'a\\'b\"\\\\\\n\\u0009'");
  JS_FreeValue(ctx, copy);
  JS_FreeValue(ctx, s);
  output.text.clear();
  JS_DumpString(rt, nullptr);
  EXPECT_EQ(output.text, "<null>");
  output.text.clear();
}

TEST_F(Dumps, ObjectLines) {
  JSValue arr = JS_NewArray(ctx);
  JSObject* p = JS_VALUE_GET_OBJ(arr);
  // The elements are stored by hand instead of through property writes, so the length property
  // stays 0 although two elements are printed. The array takes over the buffer and the string, and
  // freeing it releases both.
  p->u.array.u.values = static_cast<JSValue*>(js_malloc(ctx, 2 * sizeof(JSValue)));
  p->u.array.u.values[0] = JS_NewInt32(ctx, 1);
  p->u.array.u.values[1] = JS_NewString(ctx, "two");
  p->u.array.count = 2;
  output.text.clear();
  JS_DumpObjectHeader(rt);
  JS_DumpObject(rt, p);
  char expected[512];
  // Addresses and the count of the shared array shape differ from run to run, so the expected row
  // is built from the live objects.
  snprintf(expected, sizeof(expected),
           "%14s %4s %4s %14s %10s %s\n%14p %4d %3d* %14p %10s [ 1, 1\"two\" ] { length: 0 }\n", "ADDRESS", "REFS",
           "SHRF", "PROTO", "CLASS", "PROPS", static_cast<void*>(p), 1, ctx->array_shape->header.ref_count,
           static_cast<void*>(p->shape->proto), "Array");
  EXPECT_EQ(output.text, expected);
  output.text.clear();
  JS_FreeValue(ctx, arr);
}

TEST(LeakReport, StringsAndAtomsLeftBehindAreListedAndFreed) {
  output_capture output;
  JSRuntime* rt = JS_NewRuntime();
  JSContext* ctx = JS_NewContext(rt);
  JSValue leaked = JS_NewString(ctx, "left behind");
  (void)leaked;
  // The string and this atom are deliberately not released. The atom is a plain number, so it can
  // still be printed in the expected text after its runtime is gone.
  JSAtom atom = JS_NewAtom(ctx, "forgotten-atom");
  JS_FreeContext(ctx);
  JS_FreeRuntime(rt);
  char expected[256];
  snprintf(expected, sizeof(expected),
           "Atom leaks:\n"
           "        ID REFCNT NAME\n"
           "    %6u      1 1\"forgotten-atom\"\n"
           "String leaks:\n"
           "    REFCNT VALUE\n"
           "         1 1\"left behind\"\n",
           atom);
  EXPECT_EQ(output.text, expected);
}

TEST(LeakReport, WithARuntimeInfoPrefix) {
  output_capture output;
  JSRuntime* rt = JS_NewRuntime();
  // Setting rt_info switches the report from tables to single lines that start with this name and
  // list each entry as text:count.
  rt->rt_info = "doc.htm";
  JSContext* ctx = JS_NewContext(rt);
  JS_NewString(ctx, "s");
  JS_NewAtom(ctx, "a1");
  JS_NewSymbolAtomRT(rt, "sym", 3);
  JSValue g = JS_NewSymbol(ctx, JS_VALUE_GET_STRING(JS_NewString(ctx, "gs")), JS_ATOM_TYPE_GLOBAL_SYMBOL);
  (void)g;
  // A raw block that is neither string nor atom. The leaked strings and atoms are freed by the
  // teardown, so this is the one block left for the memory leak line.
  void* block = js_malloc_rt(rt, 10);
  JS_FreeContext(ctx);
  JS_FreeRuntime(rt);
  if (!js_is_chunk_block(block)) free(block);  // a chunk's block stays with its chunk
  const std::string& t = output.text;
  EXPECT_EQ(t.find("doc.htm:1: atom leakage: 1\"a1\":1 Symbol(1\"sym\"):1 Symbol.for(1\"gs\"):1\n"), 0u) << t;
  EXPECT_NE(t.find("doc.htm:1: string leakage: 1\"s\":1\n"), std::string::npos) << t;
  EXPECT_NE(t.find("doc.htm:1: Memory leak: "), std::string::npos) << t;
  EXPECT_NE(t.find(" bytes lost in 1 block\n"), std::string::npos) << t;
}

// An allocator that remembers its live blocks, so that a test can release
// what a runtime leaves allocated.
struct tracking_allocator {
  // The allocator callbacks are plain function pointers and the runtime is given no user pointer,
  // so the set is reached through a static. It must be set before the runtime is created.
  static inline std::set<void*>* live = nullptr;
  static void* alloc(JSMallocState* s, size_t size) {
    void* p = malloc(size);
    if (!p) return nullptr;
    s->malloc_count++;
    // Counts the usable size, not the requested one, because release() knows just the pointer and
    // must subtract the same amount.
    s->malloc_size += malloc_usable_size(p);
    live->insert(p);
    return p;
  }
  static void release(JSMallocState* s, void* p) {
    if (!p) return;
    s->malloc_count--;
    s->malloc_size -= malloc_usable_size(p);
    live->erase(p);
    free(p);
  }
  static void* realloc_(JSMallocState* s, void* p, size_t size) {
    if (!p) return size ? alloc(s, size) : nullptr;
    if (size == 0) {
      release(s, p);
      return nullptr;
    }
    // Must be read before realloc, after which p may no longer be valid.
    size_t old = malloc_usable_size(p);
    void* q = realloc(p, size);
    // On failure the old block is still allocated, so the set and the counters stay as they are.
    if (!q) return nullptr;
    // Erase comes before insert because realloc may return the same address; the other order would
    // then drop a live block from the set.
    live->erase(p);
    live->insert(q);
    // When a block shrinks, the unsigned difference wraps and the sum still comes out right: going
    // from 64 to 24 lowers the total by 40.
    s->malloc_size += malloc_usable_size(q) - old;
    return q;
  }
  static size_t usable(const void* p) { return malloc_usable_size(const_cast<void*>(p)); }
};

TEST(LeakReport, LeakedObjectsAreListedAndTheTeardownGoesOn) {
  output_capture output;
  std::set<void*> live;
  tracking_allocator::live = &live;
  const JSMallocFunctions mf = {tracking_allocator::alloc, tracking_allocator::release, tracking_allocator::realloc_,
                                tracking_allocator::usable};
  JSRuntime* rt = JS_NewRuntime2(&mf, nullptr);
  JSContext* ctx = JS_NewContext(rt);
  JSValue obj = JS_NewObject(ctx);
  (void)obj;
  JS_FreeContext(ctx);
  JS_FreeRuntime(rt);  // reports and returns
  EXPECT_TRUE(std::regex_search(output.text, std::regex("^Object leaks:\n +ADDRESS +REFS +SHRF +PROTO +CLASS PROPS\n"
                                                        ".* +1 +[0-9]+\\* +0x[0-9a-f]+ +Object \\{  \\}\n")))
      << output.text;
  EXPECT_NE(output.text.find("Memory leak: "), std::string::npos) << output.text;
  // the leaked blocks stay allocated: the object among them
  EXPECT_TRUE(live.count(JS_VALUE_GET_PTR(obj))) << "the leaked object was freed";
  // Uses plain free, since release() would update the counters of a runtime that is gone and erase
  // from the set while this loop walks it.
  for (void* p : live) free(p);
  tracking_allocator::live = nullptr;
}

// ---- memory usage -------------------------------------------------------------------------------------

std::string memory_report(const JSMemoryUsage* s, JSRuntime* rt) {
  char* buf = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&buf, &size);
  JS_DumpMemoryUsage(f, s, rt);
  // Closing the stream flushes it and settles buf and size, so it has to come before they are
  // read. The buffer then belongs to the caller.
  fclose(f);
  std::string r(buf, size);
  free(buf);
  return r;
}

TEST_F(Dumps, MemoryUsageCountsWhatLives) {
  JSMemoryUsage before;
  JS_ComputeMemoryUsage(rt, &before);
  EXPECT_EQ(before.malloc_limit, -1);
  EXPECT_EQ(before.malloc_count, static_cast<int64_t>(rt->malloc_state.malloc_count));
  int64_t objects = 0;
  list_head* el;
  // Adds 1 for each header of type 0, an independent count of the objects to compare with
  // obj_count.
  list_for_each(el, &rt->gc_obj_list) objects += list_entry(el, JSGCObjectHeader, link)->gc_obj_type == 0;
  EXPECT_EQ(before.obj_count, objects);
  EXPECT_GT(before.c_func_count, 0);
  EXPECT_EQ(before.atom_count, rt->atom_count);

  // an array of three, one string shared by two elements
  JSValue arr = JS_NewArray(ctx);
  JSValue s = JS_NewString(ctx, "shared text");
  // The first slot gets its own reference and the second takes over the original, so freeing the
  // array releases the string completely.
  JS_SetPropertyUint32(ctx, arr, 0, JS_DupValue(ctx, s));
  JS_SetPropertyUint32(ctx, arr, 1, s);
  JS_SetPropertyUint32(ctx, arr, 2, JS_NewInt32(ctx, 3));
  JSMemoryUsage after;
  JS_ComputeMemoryUsage(rt, &after);
  EXPECT_EQ(after.obj_count, before.obj_count + 1);
  EXPECT_EQ(after.array_count, before.array_count + 1);
  EXPECT_EQ(after.fast_array_count, before.fast_array_count + 1);
  EXPECT_EQ(after.fast_array_elements, before.fast_array_elements + 3);
  EXPECT_EQ(after.string_count, before.string_count + 1);  // two halves of one block
  // 11 is the length of "shared text"; the block is counted once although two elements refer to
  // it.
  EXPECT_EQ(after.string_size - before.string_size, static_cast<int64_t>(js_string_block_size(11, 0)));
  EXPECT_GT(after.memory_used_size, before.memory_used_size);

  std::string report = memory_report(&after, rt);
  EXPECT_EQ(report.find("Dravin script engine memory usage -- version 1.0, 64-bit, malloc limit: -1\n\n"), 0u)
      << report;
  EXPECT_NE(report.find("\nJSObject classes\n"), std::string::npos);
  EXPECT_TRUE(std::regex_search(report, std::regex("\n +[0-9]+   2 Array\n")));
  EXPECT_TRUE(std::regex_search(report, std::regex("\n +[0-9]+  12 Function\n")));
  EXPECT_EQ(report.find(" none\n"), std::string::npos);
  EXPECT_NE(report.find("NAME                    COUNT     SIZE\n"), std::string::npos);
  // The newline before and the space after pin the whole row name, so "arrays" cannot match inside
  // "  fast arrays".
  for (const char* row : {"memory allocated", "memory used", "atoms", "strings", "objects", "  properties", "  shapes",
                          "C functions", "arrays", "  fast arrays", "  elements"})
    EXPECT_NE(report.find("\n" + std::string(row) + " "), std::string::npos) << row;
  EXPECT_EQ(report.find("bytecode functions"), std::string::npos);
  EXPECT_EQ(report.find("binary objects"), std::string::npos);
  JS_FreeValue(ctx, arr);

  // without a runtime: only the banner and the counter table
  report = memory_report(&after, nullptr);
  EXPECT_EQ(report.find("JSObject classes"), std::string::npos);
  EXPECT_NE(report.find("\nNAME "), std::string::npos);
}

TEST(MemoryUsage, ARuntimeWithoutObjects) {
  JSRuntime* rt = JS_NewRuntime();
  JSMemoryUsage s;
  JS_ComputeMemoryUsage(rt, &s);
  EXPECT_EQ(s.obj_count, 0);
  char* buf = nullptr;
  size_t size = 0;
  FILE* f = open_memstream(&buf, &size);
  JS_DumpMemoryUsage(f, &s, rt);
  fclose(f);
  std::string report(buf, size);
  free(buf);
  // With no context there are no objects, so the class heading is followed directly by the blank
  // line before the counter table, and the zero object counter gets no row.
  EXPECT_NE(report.find("\nJSObject classes\n\nNAME"), std::string::npos) << report;
  EXPECT_EQ(report.find("\nobjects "), std::string::npos);
  JS_FreeRuntime(rt);
}

}  // namespace
