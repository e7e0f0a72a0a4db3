// The eval entry and the compilation driver: the public entries and their
// flags, the "#!" line, line numbers, compile errors, running what was
// compiled earlier, direct and indirect eval, and allocation failures at
// every point of a compilation.
#include <gtest/gtest.h>

#include <string>

#include "tests/jsengine/function_dump.h"
#include "tests/jsengine/js_test_support.h"
#include "tests/jsengine/script_support.h"
#include "tests/support/allocation_sweep.h"

#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/compiler/js_eval.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"

namespace {

using jstest::js_fixture;
using jstest::script_fixture;

// The lineNumber of the pending error (taken) and its "Name: message".
std::string error_and_line(JSContext* ctx) {
  JSValue e = JS_GetException(ctx);
  JSValue line = JS_GetPropertyStr(ctx, e, "lineNumber");
  int32_t l = -1;
  if (JS_IsNumber(line)) JS_ToInt32(ctx, &l, line);
  JS_FreeValue(ctx, line);
  JS_Throw(ctx, e);
  return jstest::take_error(ctx) + " @" + std::to_string(l);
}

// ---- the entries without an interpreter ---------------------------------------------------------

TEST_F(js_fixture, eval_needs_an_evaluator) {
  ctx->eval_internal = nullptr;  // a context without the evaluator
  JSValue v = JS_Eval(ctx, "1", 1, "t.js", JS_EVAL_TYPE_GLOBAL);
  EXPECT_TRUE(JS_IsException(v));
  EXPECT_EQ(jstest::take_error(ctx), "TypeError: eval is not supported");
  // a value that is not a string is returned without compiling anything
  JSValue obj = JS_NewObject(ctx);
  v = JS_EvalObject(ctx, JS_UNDEFINED, obj, JS_EVAL_TYPE_INDIRECT, -1);
  EXPECT_EQ(JS_VALUE_GET_PTR(v), JS_VALUE_GET_PTR(obj));
  JS_FreeValue(ctx, v);
  JS_FreeValue(ctx, obj);
  v = JS_EvalObject(ctx, JS_UNDEFINED, JS_NewInt32(ctx, 7), JS_EVAL_TYPE_INDIRECT, -1);
  EXPECT_EQ(JS_VALUE_GET_TAG(v), JS_TAG_INT);
  EXPECT_EQ(JS_VALUE_GET_INT(v), 7);
}

TEST_F(js_fixture, compile_only_returns_the_script_function) {
  JS_AddIntrinsicEval(ctx);
  const char src[] = "var a = 1;\nfunction b() { return a; }";
  JSValue v = JS_Eval(ctx, src, sizeof(src) - 1, "co.js", JS_EVAL_TYPE_GLOBAL | JS_EVAL_FLAG_COMPILE_ONLY);
  ASSERT_EQ(JS_VALUE_GET_TAG(v), JS_TAG_FUNCTION_BYTECODE) << jstest::take_error(ctx);
  JSFunctionBytecode* b = jstest::bytecode_of(v);
  EXPECT_EQ(b->func_name, JSAtom(JS_ATOM__script_));
  EXPECT_TRUE(b->has_debug);
  EXPECT_FALSE(b->backtrace_barrier);
  JS_FreeValue(ctx, v);
  // strict, strip and barrier flags reach the record
  v = JS_Eval(ctx, src, sizeof(src) - 1, "co.js",
              JS_EVAL_FLAG_COMPILE_ONLY | JS_EVAL_FLAG_STRICT | JS_EVAL_FLAG_STRIP | JS_EVAL_FLAG_BACKTRACE_BARRIER);
  ASSERT_EQ(JS_VALUE_GET_TAG(v), JS_TAG_FUNCTION_BYTECODE);
  b = jstest::bytecode_of(v);
  EXPECT_EQ(b->js_mode, JS_MODE_STRICT | JS_MODE_STRIP);
  EXPECT_FALSE(b->has_debug);
  EXPECT_TRUE(b->backtrace_barrier);
  JS_FreeValue(ctx, v);
  // running something that is not compiled code
  v = JS_EvalFunction(ctx, JS_NewInt32(ctx, 1));
  EXPECT_TRUE(JS_IsException(v));
  EXPECT_EQ(jstest::take_error(ctx), "TypeError: bytecode function expected");
  v = JS_EvalFunction(ctx, JS_NewObject(ctx));
  EXPECT_EQ(jstest::take_error(ctx), "TypeError: bytecode function expected");
}

TEST_F(js_fixture, compile_errors_carry_the_text_line) {
  JS_AddIntrinsicEval(ctx);
  struct row {
    const char* src;
    int flags;
    int first_line;
    const char* error;
  } rows[] = {
      {"a;\nb;\nc d;", 0, 40, "SyntaxError: expecting ';' @42"},
      {"a;\n\n)", 0, 1, "SyntaxError: unexpected token in expression: ')' @3"},
      // the "#!" line counts as a line but is not compiled
      {"#!/usr/bin/env dvjs_run\nvar 1;", 0, 1, "SyntaxError: variable name expected @2"},
      {"#!\xE2\x80\xA8var 1;", 0, 1, "SyntaxError: variable name expected @2"},
      {"#!x\xFF\xFE\x80\r\nvar 1;", 0, 7, "SyntaxError: variable name expected @8"},
      {"#! the whole text", 0, 1, "ok"},
      {" #!x", 0, 1, "SyntaxError: invalid first character of private name @1"},
      {"class C { m() { return this.#q; } }", 0, 5, "SyntaxError: undefined private field '#q' @-1"},
      {"'use strict'; with (o) {}", 0, 1, "SyntaxError: invalid keyword: with @1"},
      {"with (o) {}", JS_EVAL_FLAG_STRICT, 1, "SyntaxError: invalid keyword: with @1"},
  };
  for (const row& r : rows) {
    JSValue v = JS_EvalWithLine(ctx, r.src, strlen(r.src), "ce.js", r.flags | JS_EVAL_FLAG_COMPILE_ONLY, r.first_line);
    std::string got = "ok";
    if (JS_IsException(v))
      got = error_and_line(ctx);
    else
      JS_FreeValue(ctx, v);
    EXPECT_EQ(got, r.error) << r.src;
  }
  // a module compiled alone is a module value
  JSValue v = JS_Eval(ctx, "export var x;", 13, "m.js", JS_EVAL_TYPE_MODULE | JS_EVAL_FLAG_COMPILE_ONLY);
  EXPECT_EQ(JS_VALUE_GET_TAG(v), JS_TAG_MODULE);
  JS_FreeValue(ctx, v);
}

TEST(eval_memory, every_allocation_failure_is_clean) {
  const char* src =
      "function f(a, b = 2) { let x = a; { let y; eval('x'); } return () => x + b; }\n"
      "class P { #v = 1; get #g() { return this.#v; } set #g(z) { this.#v = z; } m(o) { o.#g += 1; } }\n"
      "with (o) { q = r; } label: for (let i = 0; i < 3; i++) { if (i) continue label; try { t(); } finally { u(); } "
      "}\n"
      "var s = ''; for (var k in o) s += k; switch (s) { case 'a': break; default: s = typeof s == 'undefined'; }";
  jstest::output_capture output;
  jstest::test_allocator::fail_after = -1;
  JSRuntime* rt = JS_NewRuntime2(jstest::test_allocator::table(), nullptr);
  ASSERT_NE(rt, nullptr);
  JSContext* ctx = JS_NewContext(rt);
  ASSERT_NE(ctx, nullptr);
  JS_AddIntrinsicEval(ctx);
  const long runs = dravin_test::allocation_failure_sweep(
      jstest::test_allocator::fail_after, 20000, 600, 5,
      [&](long) {
        JSValue v = JS_Eval(ctx, src, strlen(src), "oom.js", JS_EVAL_FLAG_COMPILE_ONLY);
        // the nested functions' code, made at their first run, is made here
        for (int n = 1; !JS_IsException(v) && jstest::nested_function(v, n); n++) {
          if (js_bytecode_make_code(ctx, jstest::nested_function(v, n))) {
            JS_FreeValue(ctx, v);
            v = JS_EXCEPTION;
          }
        }
        return v;
      },
      [&](long n, JSValue v, bool) {
        if (JS_IsException(v)) {
          std::string e = jstest::take_error(ctx);
          EXPECT_TRUE(e == "InternalError: out of memory" || e == "null") << n << ": " << e;
        } else {
          // a compilation that succeeds leaves no error behind
          EXPECT_FALSE(jstest::exception_pending(ctx)) << n;
          EXPECT_EQ(JS_VALUE_GET_TAG(v), JS_TAG_FUNCTION_BYTECODE);
          JS_FreeValue(ctx, v);
        }
      });
  EXPECT_GT(runs, 150);  // every allocation of the compilation was made to fail
  JS_FreeContext(ctx);
  JS_FreeRuntime(rt);
  EXPECT_EQ(output.text, "");
  EXPECT_EQ(jstest::test_allocator::live_blocks, 0);
}

TEST(eval_memory, running_eval_code_fails_cleanly) {
  const char* src =
      "function f(a) { let b = a + 1; { let c = b; return eval('a + b + c') + (0, eval)('1'); } }\n"
      "f(1);";
  jstest::output_capture output;
  jstest::test_allocator::fail_after = -1;
  JSRuntime* rt = JS_NewRuntime2(jstest::test_allocator::table(), nullptr);
  ASSERT_NE(rt, nullptr);
  JSContext* ctx = JS_NewContext(rt);
  ASSERT_NE(ctx, nullptr);
  std::string printed;
  ASSERT_EQ(dvjs_run::setup_context(ctx, &printed), 0);
  const long runs = dravin_test::allocation_failure_sweep(
      jstest::test_allocator::fail_after, 20000, 400, 5,
      [&](long) { return JS_Eval(ctx, src, strlen(src), "run.js", JS_EVAL_TYPE_GLOBAL); },
      [&](long n, JSValue v, bool) {
        if (JS_IsException(v)) {
          std::string e = jstest::take_error(ctx);
          EXPECT_TRUE(e == "InternalError: out of memory" || e == "null") << n << ": " << e;
        } else {
          EXPECT_EQ(jstest::utf8(ctx, v), "6") << n;
          JS_FreeValue(ctx, v);
        }
      });
  EXPECT_GT(runs, 0);
  JS_FreeContext(ctx);
  JS_FreeRuntime(rt);
  EXPECT_EQ(output.text, "");
  EXPECT_EQ(jstest::test_allocator::live_blocks, 0);
}

// ---- compiled code that runs ----------------------------------------------------------------------

TEST_F(script_fixture, compiled_code_runs_later) {
  const char src[] = "var later = 6 * 7; later + 1";
  JSValue f = JS_Eval(ctx, src, sizeof(src) - 1, "later.js", JS_EVAL_FLAG_COMPILE_ONLY);
  ASSERT_EQ(JS_VALUE_GET_TAG(f), JS_TAG_FUNCTION_BYTECODE);
  EXPECT_EQ(value("typeof later"), "undefined");  // nothing ran yet
  JSValue r = JS_EvalFunction(ctx, f);
  ASSERT_FALSE(JS_IsException(r)) << jstest::take_error(ctx);
  EXPECT_EQ(jstest::utf8(ctx, r), "43");
  JS_FreeValue(ctx, r);
  EXPECT_EQ(value("later"), "42");
}

TEST_F(script_fixture, runtime_errors_report_the_text_line) {
  // the third line of a text whose first line is 40
  std::string e = error_of("var a = 1;\nvar b = 2;\nnull.x;\n", 40);
  EXPECT_EQ(e.substr(0, e.find('\n')), "TypeError: cannot read property 'x' of null") << e;
  EXPECT_NE(e.find("test.js:42"), std::string::npos) << e;
  // a "#!" line counts, whatever ends it
  e = error_of("#!/bin/x\n\nnull.x;");
  EXPECT_NE(e.find("test.js:3"), std::string::npos) << e;
  e = error_of("#!/bin/x\xE2\x80\xA9\nnull.x;");
  EXPECT_NE(e.find("test.js:3"), std::string::npos) << e;
  // in a function
  e = error_of("function f() {\n  return g();\n}\nf();", 10);
  EXPECT_NE(e.find("at f (test.js:11)"), std::string::npos) << e;
}

TEST_F(script_fixture, direct_eval_sees_the_variables_of_its_scope) {
  struct row {
    const char* src;
    const char* printed;
  } rows[] = {
      // the innermost binding wins: block over parameter, lexical over var
      {"function f(x) { let y = 1; { let x = 2; print(eval('x + y')); } print(eval('x')); } f(10);", "3\n10\n"},
      {"function f() { var v = 'var'; { let v = 'let'; print(eval('v')); } } f();", "let\n"},
      // closures of the caller, and writes through eval
      {"var g = 'global'; function f() { var c = 'closure'; return function () { return eval('c + g'); }; } "
       "print(f()());",
       "closureglobal\n"},
      {"function f() { var w = 1; eval('w = 5; var nw = 6'); print(w, nw); } f();", "5 6\n"},
      {"function f() { let w = 1; eval('w++'); return w; } print(f());", "2\n"},
      // this, arguments and the function's own name
      {"var o = { m() { return eval('this === o'); } }; print(o.m());", "true\n"},
      {"function f() { return eval('arguments.length'); } print(f(1, 2, 3));", "3\n"},
      // a var of eval code named arguments is the function's arguments binding
      {"function f() { eval('var arguments = 1'); return arguments; } print(f(2));", "1\n"},
      {"function f() { var g = () => arguments; eval('var arguments = 1'); return [arguments, g()]; } print(f(2));",
       "1,1\n"},
      {"function f() { eval('var arguments'); return arguments.length; } print(f(1, 2));", "2\n"},
      {"(function named() { print(eval('typeof named')); })();", "function\n"},
      // private names of the enclosing class
      {"class C { #p = 4; m() { return eval('this.#p'); } } print(new C().m());", "4\n"},
      // eval code is strict when its caller is
      {"function f() { 'use strict'; return eval('(function () { return this; })()'); } print(f());", "undefined\n"},
      {"function f() { 'use strict'; eval('var local = 1'); return typeof local; } print(f());", "undefined\n"},
      {"function f() { return eval('(function () { return typeof this; })()'); } print(f());", "object\n"},
      // a var of eval code may not redeclare a lexical variable of the caller; the error comes when it runs
      {"function f() { let x; print('before'); eval('var x = 1'); } f();",
       "before\n!SyntaxError: redeclaration of 'x'"},
      {"function f() { let x; eval('{ var y = 1; } print(y)'); } f();", "1\n"},
      // indirect eval sees only the global variables and is not strict
      {"var loc = 'global'; function f() { 'use strict'; var loc = 'local'; return (0, eval)('loc'); } "
       "print(f());",
       "global\n"},
      {"function f() { (0, eval)('var declared_by_eval = 1'); } f(); print(declared_by_eval);", "1\n"},
      // the completion value
      {"print(eval('1; if (true) { 2; } else { 3; }'), eval('var q = 5'), eval(''));", "2 undefined undefined\n"},
  };
  for (const row& r : rows) EXPECT_EQ(run(r.src), r.printed) << r.src;
}

TEST_F(script_fixture, errors_name_the_eval_code) {
  std::string e = error_of("function f() { eval('\\n null.p'); }\nf();");
  EXPECT_NE(e.find("at <eval> (<input>:2)"), std::string::npos) << e;
  EXPECT_NE(e.find("at f (test.js:1)"), std::string::npos) << e;
  e = error_of("null.p;");
  EXPECT_NE(e.find("at <script> (test.js:1)"), std::string::npos) << e;
  // a syntax error in eval code names "<input>"
  e = error_of("eval('\\n\\n)');");
  EXPECT_EQ(e.substr(0, e.find('\n')), "SyntaxError: unexpected token in expression: ')'") << e;
  EXPECT_NE(e.find("<input>:3"), std::string::npos) << e;
}

}  // namespace
