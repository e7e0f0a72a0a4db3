// Debug dumps and the leak report printed when a runtime is freed.
#include "tests/jsengine/js_test_support.h"

namespace {

using jstest::js_fixture;
using jstest::output_capture;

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
  EXPECT_EQ(dumped(__JS_NewFloat64(ctx, 1.0 / 3)), "0.33333333333333");
  EXPECT_EQ(dumped(JS_TRUE), "true");
  EXPECT_EQ(dumped(JS_NULL), "null");
  EXPECT_EQ(dumped(JS_UNDEFINED), "undefined");
  EXPECT_EQ(dumped(JS_UNINITIALIZED), "uninitialized");
  EXPECT_EQ(dumped(JS_EXCEPTION), "exception");
  EXPECT_EQ(dumped(JS_NewCatchOffset(ctx, 4)), "[unknown tag 5]");
  JSValue big = JS_NewBigInt(ctx);
  EXPECT_EQ(dumped(big), "0n");
  JS_FreeValue(ctx, big);
  JSValue dec = JS_NewBigDecimal(ctx);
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
  p->u.array.u.values = static_cast<JSValue*>(js_malloc(ctx, 2 * sizeof(JSValue)));
  p->u.array.u.values[0] = JS_NewInt32(ctx, 1);
  p->u.array.u.values[1] = JS_NewString(ctx, "two");
  p->u.array.count = 2;
  output.text.clear();
  JS_DumpObjectHeader(rt);
  JS_DumpObject(rt, p);
  char expected[512];
  snprintf(expected, sizeof(expected), "%14s %4s %4s %14s %10s %s\n%14p %4d %3d* %14p %10s [ 1, 1\"two\" ] { length: 0 }\n",
           "ADDRESS", "REFS", "SHRF", "PROTO", "CLASS", "PROPS", static_cast<void*>(p), 1,
           ctx->array_shape->header.ref_count, static_cast<void*>(p->shape->proto), "Array");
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
  rt->rt_info = "doc.htm";
  JSContext* ctx = JS_NewContext(rt);
  JS_NewString(ctx, "s");
  JS_NewAtom(ctx, "a1");
  JS_NewSymbolAtomRT(rt, "sym", 3);
  JSValue g = JS_NewSymbol(ctx, JS_VALUE_GET_STRING(JS_NewString(ctx, "gs")), JS_ATOM_TYPE_GLOBAL_SYMBOL);
  (void)g;
  void* block = js_malloc_rt(rt, 10);
  JS_FreeContext(ctx);
  JS_FreeRuntime(rt);
  free(block);
  const std::string& t = output.text;
  EXPECT_EQ(t.find("doc.htm:1: atom leakage: 1\"a1\":1 Symbol(1\"sym\"):1 Symbol.for(1\"gs\"):1\n"), 0u) << t;
  EXPECT_NE(t.find("doc.htm:1: string leakage: 1\"s\":1\n"), std::string::npos) << t;
  EXPECT_NE(t.find("doc.htm:1: Memory leak: "), std::string::npos) << t;
  EXPECT_NE(t.find(" bytes lost in 1 block\n"), std::string::npos) << t;
}

TEST(LeakReportDeathTest, LeakedObjectsAreListedAndStopTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        JS_SetDebugOutput(nullptr, nullptr);
        JSRuntime* rt = JS_NewRuntime();
        JSContext* ctx = JS_NewContext(rt);
        JSValue obj = JS_NewObject(ctx);
        (void)obj;
        JS_FreeContext(ctx);
        JS_FreeRuntime(rt);
      },
      "Object leaks:\n +ADDRESS +REFS +SHRF +PROTO +CLASS PROPS\n.* +1 +[0-9]+\\* +0x[0-9a-f]+ +Object \\{  \\}\n"
      "Secondary object leaks: [0-9]+\n"
      "Assertion failed: list_empty\\(&rt->gc_obj_list\\)");
}

} // namespace
