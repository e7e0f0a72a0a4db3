// Code made at a function's first run: a function nested in a script or in
// another function has its variables resolved with its parent (what it
// captures, every early error) and its final code made when it first runs.
// Each test checks that the code of the functions it names still waits where
// the script has not run them, and that what the script sees is the same as
// with code made at once: errors at load, captured values, source text, stack
// lines, another realm's call, streams and memory failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "tests/jsengine/script_support.h"

#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

namespace {

class LazyCode : public jstest::script_fixture {
 protected:
  // Whether the global function name still waits for its code.
  bool waits(const char* name) {
    JSValue f = JS_GetPropertyStr(ctx, ctx->global_obj, name);
    JSFunctionBytecode* b = JS_GetFunctionBytecode(f);
    bool r = b && b->waiting_code && !b->byte_code_buf;
    JS_FreeValue(ctx, f);
    return r;
  }
};

// Freeing code releases the atom of each instruction that holds one, in the
// numbering of the code (under compilation, as it waits for its first run,
// or final), short and long code alike, and the atom of a last instruction
// cut short by a failed append when its atom was written.
TEST_F(LazyCode, FreedCodeReleasesEachAtomOperandOnce) {
  JSAtom a = JS_NewAtom(ctx, "freed_code_atom_operand");
  ASSERT_FALSE(__JS_AtomIsConst(a));
  auto refs = [&] { return rt->atom_array[a]->header.ref_count; };
  struct row {
    bool final_code;
    int count;     // instructions that hold the atom
    int cut;       // bytes of one more such instruction at the end (0: none)
    int released;  // references the walk gives back
  };
  const row rows[] = {
      {false, 3, 0, 3}, {false, 40, 0, 40}, {false, 40, 5, 41}, {false, 40, 6, 41}, {false, 40, 3, 40},
      {true, 3, 0, 3},  {true, 60, 0, 60},  {true, 60, 5, 61},  {true, 60, 9, 61},  {true, 60, 4, 60},
  };
  for (const row& r : rows) {
    // compile-time code: scope_get_var (atom, scope: 7 bytes) after an
    // enter_scope, whose byte is a short push in final code; final code:
    // with_get_var (atom, label, flag: 10 bytes) after a push_0
    const uint8_t op = r.final_code ? OP_with_get_var : OP_scope_get_var;
    const size_t size = r.final_code ? 10 : 7;
    std::vector<uint8_t> code;
    auto put_atom_op = [&](size_t bytes) {
      uint8_t ins[10] = {op};
      memcpy(ins + 1, &a, 4);
      code.insert(code.end(), ins, ins + bytes);
    };
    for (int i = 0; i < r.count; i++) {
      if (r.final_code) {
        code.push_back(OP_push_0);
      } else {
        code.insert(code.end(), {static_cast<uint8_t>(OP_enter_scope), 0, 0});
      }
      put_atom_op(size);
    }
    // the cut instruction stands whole in memory: only the code's length cuts it
    size_t len = code.size();
    if (r.cut) {
      put_atom_op(size);
      len += static_cast<size_t>(r.cut);
    }
    for (int i = 0; i < r.released; i++) JS_DupAtom(ctx, a);
    int before = refs();
    js_free_code_atoms(rt, code.data(), len, r.final_code);
    EXPECT_EQ(before - refs(), r.released) << r.final_code << " " << r.count << " " << r.cut;
  }
  JS_FreeAtom(ctx, a);
}

// A script that fails to compile runs nothing: the errors inside functions
// that nobody calls are found when it is loaded.
TEST_F(LazyCode, EarlyErrorsInsideUncalledFunctionsAreReportedAtLoad) {
  struct row {
    const char* body;  // put inside two nested functions that are never called
    const char* error;
  } rows[] = {
      {"return 1 +;", "!SyntaxError: unexpected token in expression: ';'"},
      {"class C { m() { return this.#x; } }", "!SyntaxError: undefined private field '#x'"},
      {"'use strict'; with (o) {}", "!SyntaxError: invalid keyword: with"},
      {"let a; let a;", "!SyntaxError: invalid redefinition of lexical identifier"},
      {"break;", "!SyntaxError: break must be inside loop or switch"},
      {"'use strict'; var eval;", "!SyntaxError: invalid variable name in strict mode"},
      {"class D extends Object { constructor() { super(); } m() { super(); } }",
       "!SyntaxError: super() is only valid in a derived class constructor"},
  };
  for (const row& r : rows) {
    std::string src = std::string("print('ran'); function f() { function g() { ") + r.body + " } }";
    EXPECT_EQ(run(src), r.error) << r.body;
  }
  // the same bodies without the fault load, and their functions wait
  EXPECT_EQ(run("function f() { function g() { return 1 + 2; } }"), "");
  EXPECT_TRUE(waits("f"));
}

// A function whose code is made late reads and writes the variables it
// captured when it was created, as they are when it runs.
TEST_F(LazyCode, LateCodeCapturesTheVariablesOfItsParents) {
  struct row {
    const char* src;
    const char* printed;
  } rows[] = {
      // every kind of variable, changed after the closure was made
      {"function outer(p) { var a = 1; let b = 2; const c = 3; function inner() { return [p, a, b, c].join(); }"
       " a = 10; b = 20; p = 0; return inner; } print(outer(5)());",
       "0,10,20,3\n"},
      // closures of one scope share it
      {"function mk() { var n = 0; return { inc() { return ++n; }, get() { return n; } }; }"
       " var o = mk(); o.inc(); o.inc(); print(o.get());",
       "2\n"},
      // one binding per iteration
      {"var fs = []; function loop() { for (let i = 0; i < 3; i++) fs.push(function () { return i; }); }"
       " loop(); print(fs.map(function (f) { return f(); }).join());",
       "0,1,2\n"},
      // through a function in between that has not run when the value changes
      {"function a() { var x = 'x0'; function b() { return function c() { return x; }; } x = 'x1'; return b; }"
       " print(a()()());",
       "x1\n"},
      {"function o() { var x = 1; let y = 2; return function () { return eval('x + y'); }; } print(o()());", "3\n"},
      {"function o() { var obj = { x: 5 }; var x = 1; with (obj) { return function () { return x; }; } }"
       " print(o()());",
       "5\n"},
      {"function o() { return () => arguments[0] + this.k; } print(o.call({ k: 2 }, 1)());", "3\n"},
      {"var base = { hi() { return 'base'; } };"
       " var obj = { __proto__: base, hi() { return () => super.hi() + '!'; } }; print(obj.hi()());",
       "base!\n"},
      {"function mk() { class C { #v = 1; #m() { return this.#v + 1; } get() { return () => this.#m(); } }"
       " return new C(); } print(mk().get()());",
       "2\n"},
      {"var f = function fact(n) { return n ? n * fact(n - 1) : 1; }; print(f(5));", "120\n"},
      {"function o() { var k = 1; function* g() { yield k; yield k + 1; } k = 5; return g; }"
       " print([...o()()].join());",
       "5,6\n"},
      {"function o() { var k = 1; async function g() { return k; } k = 4; return g; }"
       " o()().then(function (v) { print(v); });",
       "4\n"},
      // first run by a construction
      {"function o() { var d = 7; function P(x) { this.x = x; this.d = d; } return P; }"
       " var P = o(); var p = new P(1); print(p.x + p.d);",
       "8\n"},
      // a variable that eval adds to the parent after the closure was made
      {"function o() { function g() { return typeof z; } eval('var z = 1'); return g; } print(o()());", "number\n"},
      {"function o(a, f = () => a) { var a = 2; return f(); } print(o(1));", "1\n"},
  };
  for (const row& r : rows) {
    run(r.src);
    JSContext* job_ctx;
    while (JS_ExecutePendingJob(rt, &job_ctx) > 0) {
    }
    EXPECT_EQ(printed, r.printed) << r.src;
  }
  // a function that was not called still waits, beside one that was
  run("function outer2() { function inner() { return 1; } return inner; } var got = outer2();");
  EXPECT_FALSE(waits("outer2"));
  EXPECT_TRUE(waits("got"));
  EXPECT_EQ(value("got()"), "1");
  EXPECT_FALSE(waits("got"));
}

// The source text and the stack lines of late code are those of code made
// at once; reading the text makes no code.
TEST_F(LazyCode, SourceTextAndStackLinesOfLateCode) {
  run("function outer() { function g(a, b) { /* note */ return a; } return g; } var g = outer();");
  EXPECT_EQ(value("g.toString()"), "function g(a, b) { /* note */ return a; }");
  EXPECT_EQ(value("g.length + ':' + g.name"), "2:g");
  EXPECT_TRUE(waits("g"));

  std::string error = error_of(
      "function outer() {\n"
      "  return function inner() {\n"
      "    var x = 1;\n"
      "      throw new Error('x' + x);\n"
      "  };\n"
      "}\n"
      "outer()();\n");
  EXPECT_EQ(error,
            "Error: x1\n"
            "    at inner (test.js:4)\n"
            "    at <script> (test.js:7)\n");
}

// What the line hook of a debugger sees of late code: each line it steps
// through and the line of a debugger statement, as for code made at once.
struct hook_call {
  int line;
  int kind;  // 0 a line marker, 1 a debugger statement
};
std::vector<hook_call> hook_calls;

void record_hook(JSContext*, JSAtom, int line, int, int kind) { hook_calls.push_back({line, kind}); }

TEST_F(LazyCode, DebuggerSeesTheLinesOfLateCode) {
  hook_calls.clear();
  JS_SetDebugMode(ctx, 1);
  JS_SetDebugHook(ctx, record_hook);
  run("function late() {\n"
      "  var x = 1;\n"
      "  debugger;\n"
      "  return x;\n"
      "}\n");
  EXPECT_TRUE(waits("late"));
  hook_calls.clear();
  EXPECT_EQ(value("late()"), "1");
  std::vector<int> markers, statements;
  for (const hook_call& c : hook_calls) (c.kind == 0 ? markers : statements).push_back(c.line);
  EXPECT_EQ(statements, (std::vector<int>{3}));
  for (int line : {2, 4}) EXPECT_NE(std::find(markers.begin(), markers.end(), line), markers.end()) << line;
  JS_SetDebugHook(ctx, nullptr);
  JS_SetDebugMode(ctx, 0);
}

// Code first run from another realm's call is made in the function's own
// realm: its names and errors are those of the realm it was made in.
TEST_F(LazyCode, FirstRunFromAnotherRealm) {
  run("function mk() { return function late(x) { if (x) throw new TypeError('t'); return Array; }; }"
      " var late = mk();");
  ASSERT_TRUE(waits("late"));
  JSContext* other = JS_NewContext(rt);
  ASSERT_NE(other, nullptr);
  JSValue late = JS_GetPropertyStr(ctx, ctx->global_obj, "late");
  JSValue arg = JS_FALSE;
  JSValue got = JS_Call(other, late, JS_UNDEFINED, 1, &arg);
  JSValue own_array = JS_GetPropertyStr(ctx, ctx->global_obj, "Array");
  JSValue other_array = JS_GetPropertyStr(other, other->global_obj, "Array");
  ASSERT_TRUE(JS_IsObject(got));
  EXPECT_EQ(JS_VALUE_GET_PTR(got), JS_VALUE_GET_PTR(own_array));
  EXPECT_NE(JS_VALUE_GET_PTR(got), JS_VALUE_GET_PTR(other_array));
  arg = JS_TRUE;
  JSValue thrown = JS_Call(other, late, JS_UNDEFINED, 1, &arg);
  EXPECT_TRUE(JS_IsException(thrown));
  JSValue e = JS_GetException(other);
  JSValue own_type_error = JS_GetPropertyStr(ctx, ctx->global_obj, "TypeError");
  EXPECT_EQ(JS_IsInstanceOf(ctx, e, own_type_error), 1);
  for (JSValue v : {e, own_type_error, own_array, other_array, got, late}) JS_FreeValue(ctx, v);
  JS_FreeContext(other);
}

// A function expression called where it is made has its code made with its
// parent's; any other waits for its first run.
TEST_F(LazyCode, FunctionsCalledWhereTheyAreMadeGetTheirCodeAtOnce) {
  struct row {
    const char* src;
    bool waits;
  } rows[] = {
      {"(function () { return 1; })();", false},
      {"(function f() { return 1; })();", false},
      {"!function () {}();", false},
      {"(() => 2)();", false},
      {"var v = function () {}(3);", false},
      {"var g = function () {};", true},
      {"(function () {}).call(this);", true},
      {"f(function () {});", true},
      {"function d() {} d();", true},
  };
  for (const row& r : rows) {
    JSValue fun = JS_Eval(ctx, r.src, strlen(r.src), "once.js", JS_EVAL_TYPE_GLOBAL | JS_EVAL_FLAG_COMPILE_ONLY);
    ASSERT_FALSE(JS_IsException(fun)) << r.src;
    JSFunctionBytecode* script = static_cast<JSFunctionBytecode*>(JS_VALUE_GET_PTR(fun));
    JSFunctionBytecode* first = nullptr;
    for (int i = 0; i < script->cpool_count && !first; i++)
      if (JS_VALUE_GET_TAG(script->cpool[i]) == JS_TAG_FUNCTION_BYTECODE)
        first = static_cast<JSFunctionBytecode*>(JS_VALUE_GET_PTR(script->cpool[i]));
    ASSERT_NE(first, nullptr) << r.src;
    EXPECT_EQ(first->waiting_code != nullptr, r.waits) << r.src;
    JS_FreeValue(ctx, fun);
  }
}

// A stream of compiled code holds final code: the code still waiting is made
// when it is written, and the read functions run.
TEST_F(LazyCode, StreamsHoldTheCodeOfEveryFunction) {
  const char* src = "function outer() { var k = 2; return function (x) { return x * k; }; } outer()(21);";
  JSValue fun = JS_Eval(ctx, src, strlen(src), "stream.js", JS_EVAL_TYPE_GLOBAL | JS_EVAL_FLAG_COMPILE_ONLY);
  ASSERT_FALSE(JS_IsException(fun));
  JSFunctionBytecode* script = static_cast<JSFunctionBytecode*>(JS_VALUE_GET_PTR(fun));
  JSFunctionBytecode* outer = nullptr;
  for (int i = 0; i < script->cpool_count; i++)
    if (JS_VALUE_GET_TAG(script->cpool[i]) == JS_TAG_FUNCTION_BYTECODE)
      outer = static_cast<JSFunctionBytecode*>(JS_VALUE_GET_PTR(script->cpool[i]));
  ASSERT_NE(outer, nullptr);
  EXPECT_NE(outer->waiting_code, nullptr);
  size_t size;
  uint8_t* buf = JS_WriteObject(ctx, &size, fun, JS_WRITE_OBJ_BYTECODE);
  ASSERT_NE(buf, nullptr);
  EXPECT_EQ(outer->waiting_code, nullptr);
  JS_FreeValue(ctx, fun);
  JSValue back = JS_ReadObject(ctx, buf, size, JS_READ_OBJ_BYTECODE);
  js_free(ctx, buf);
  ASSERT_FALSE(JS_IsException(back));
  JSValue result = JS_EvalFunction(ctx, back);
  EXPECT_EQ(jstest::utf8(ctx, result), "42");
  JS_FreeValue(ctx, result);
}

// A call whose code cannot be made for want of memory fails with that error
// and leaves the function as it was: the next call makes the code and runs.
class LazyCodeMemory : public jstest::allocator_fixture {};

TEST_F(LazyCodeMemory, CodeThatCannotBeMadeIsMadeByTheNextCall) {
  const char* src = "function late(a) { let s = 0; for (let i = 0; i < a; i++) s += i; return s; } late";
  JSValue late = JS_Eval(ctx, src, strlen(src), "oom.js", JS_EVAL_TYPE_GLOBAL);
  ASSERT_FALSE(JS_IsException(late));
  ASSERT_NE(JS_GetFunctionBytecode(late)->waiting_code, nullptr);
  JSValue arg = JS_NewInt32(ctx, 4);
  // each allocation of the first call fails in turn
  int failures = 0;
  for (long n = 0; n < 1000; n++) {
    jstest::test_allocator::fail_after = n;
    JSValue r = JS_Call(ctx, late, JS_UNDEFINED, 1, &arg);
    jstest::test_allocator::fail_after = -1;
    if (!JS_IsException(r)) {
      EXPECT_EQ(JS_VALUE_GET_INT(r), 6);
      break;
    }
    failures++;
    // null where even the error object could not be made
    std::string e = jstest::take_error(ctx);
    EXPECT_TRUE(e == "InternalError: out of memory" || e == "null") << n << ": " << e;
    EXPECT_NE(JS_GetFunctionBytecode(late)->waiting_code, nullptr) << n;
  }
  EXPECT_GT(failures, 3);
  EXPECT_EQ(JS_GetFunctionBytecode(late)->waiting_code, nullptr);
  JSValue r = JS_Call(ctx, late, JS_UNDEFINED, 1, &arg);
  EXPECT_EQ(JS_VALUE_GET_INT(r), 6);
  JS_FreeValue(ctx, late);
}

}  // namespace
