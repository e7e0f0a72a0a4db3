// Variable and closure resolution and label resolution with the peephole
// optimiser: golden final code of small programs, and the final code of
// the constructs each rule exists for.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/jsengine/function_dump.h"
#include "tests/jsengine/js_test_support.h"
#include "tests/jsengine/script_support.h"
#include "tests/support/files.h"
#include "tests/support/report_recorder.h"

#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

namespace {

using jstest::js_fixture;
using jstest::script_fixture;

// The final code of the function with that name in a compiled script, or
// the compile error as "Name: message".
std::string code_of(JSContext* ctx, const std::string& src, const char* name = "f", int flags = 0) {
  JSValue f = jstest::compile_function(ctx, src, flags);
  if (JS_IsException(f)) return jstest::take_error(ctx);
  JSFunctionBytecode* b = jstest::function_named(ctx, f, name);
  std::string r = b ? jstest::final_code(ctx, b) : "<no such function>";
  JS_FreeValue(ctx, f);
  return r;
}

// ---- golden final code --------------------------------------------------------------------

TEST_F(js_fixture, golden_final_bytecode) {
  std::string dir = dravin_test::source_dir();
  if (dir.empty()) GTEST_SKIP() << "DRAVIN_SOURCE_DIR is not set";
  dir += "/tests/jsengine/golden_final/";
  bool update = getenv("DRAVIN_UPDATE_GOLDEN") != nullptr;
  for (const char* name : {"closures", "scopes", "peephole", "private_eval"}) {
    std::string src = dravin_test::read_text_file(dir + name + ".js");
    ASSERT_FALSE(src.empty()) << name;
    JSValue f = jstest::compile_function(ctx, src);
    ASSERT_FALSE(JS_IsException(f)) << name << ": " << jstest::take_error(ctx);
    std::string dump = jstest::dump_function(ctx, f);
    JS_FreeValue(ctx, f);
    std::string golden_path = dir + name + ".bc";
    if (update) {
      std::ofstream(golden_path, std::ios::binary) << dump;
      continue;
    }
    EXPECT_EQ(dump, dravin_test::read_text_file(golden_path)) << name;
  }
}

// ---- variable and closure resolution ----------------------------------------------------------

struct code_case {
  const char* src;
  const char* name;  // the function to look at
  const char* code;
};

TEST_F(js_fixture, scope_accesses_resolve_by_kind_and_place) {
  const code_case cases[] = {
      // a let read in its own scope is checked, a var is not
      {"function f() { let x = 1; return x; }", "f",
       "set_loc_uninitialized 0; push_1; put_loc0; get_loc_check 0; return"},
      {"function f() { var x = 1; g(); return x; }", "f",
       "push_1; put_loc0; get_var \"g\"; call0; drop; get_loc0; return"},
      {"function f(p) { p = 2; return p; }", "f", "push_2; set_arg0; return"},
      // from nested closures: a closure entry in every function on the way
      {"function f() { let a = 1; return function m() { return function i() { return a; }; }; }", "i",
       "get_var_ref_check 0; return"},
      {"function f() { var a = 1; return function g() { return a; }; }", "g", "get_var_ref0; return"},
      // writes to constants throw in place of the store
      {"function f() { const c = 1; c = 2; }", "f", "set_loc_uninitialized 0; push_1; put_loc0; throw_error \"c\",0"},
      {"(function f() { 'use strict'; f = 1; })", "f", "special_object 2; put_loc0; throw_error \"f\",0"},
      // sloppy: a compound assignment to the function's own name goes to a throw-away reference
      {"(function f() { f += 1; })", "f",
       "special_object 2; put_loc0; object; get_loc0; define_field \"f\"; push_atom_value \"f\"; get_ref_value; "
       "push_1; add; put_ref_value; return_undef"},
      // a global assignment in strict code checks the name before the right-hand side runs
      {"function f() { 'use strict'; x += g(); }", "f",
       "check_var \"x\"; get_var \"x\"; get_var \"g\"; call0; add; put_var_strict \"x\"; return_undef"},
      {"function f() { x += 1; }", "f", "get_var \"x\"; push_1; add; dup; put_var \"x\"; return_undef"},
      // delete of a declared variable is false, of anything else a run-time deletion
      {"function f(a) { var v; return [delete a, delete v, delete g]; }", "f",
       "push_false; push_false; delete_var \"g\"; array_from 3; return"},
      // an empty finally block loses its subroutine calls
      {"function f() { try { g(); } finally { } }", "f",
       "catch ->14; get_var \"g\"; call0; drop; drop; return_undef; throw"},
      // "a && b" as a condition jumps straight to the end of the whole chain
      {"function f(a, b, c) { if (a && b && c) g(); }", "f",
       "get_arg0; if_false8 ->16; get_arg1; if_false8 ->16; get_arg2; if_false8 ->16; get_var \"g\"; call0; drop; "
       "return_undef"},
  };
  for (const code_case& c : cases) EXPECT_EQ(code_of(ctx, c.src, c.name), c.code) << c.src;
}

// A name read again from the same scope resolves as it did the first time,
// and a name read from another scope is searched there anew: rows repeat an
// access after one that differs only in its scope, its kind (read, write,
// compound) or the run-time tests it needs.
TEST_F(js_fixture, repeated_accesses_resolve_as_the_first) {
  const code_case cases[] = {
      // the same name in a block, a catch clause and the body: each scope its own binding
      {"function f() { var x = 1; { let x = 2; g(x); } g(x); { g(x); } }", "f",
       "push_1; put_loc0; set_loc_uninitialized 1; push_2; put_loc1; get_var \"g\"; get_loc_check 1; call1; drop; "
       "get_var \"g\"; get_loc0; call1; drop; get_var \"g\"; get_loc0; call1; return_undef"},
      {"function f() { try { g(); } catch (e) { g(e); } g(e); try { g(); } catch (e) { g(e); } }", "f",
       "catch ->15; get_var \"g\"; call0; drop; drop; goto8 ->33; put_loc0; catch ->32; get_var \"g\"; get_loc0; "
       "call1; drop; drop; goto8 ->33; throw; get_var \"g\"; get_var \"e\"; call1; drop; catch ->59; get_var \"g\"; "
       "call0; drop; drop; return_undef; put_loc1; catch ->75; get_var \"g\"; get_loc1; call1; drop; drop; "
       "return_undef; throw"},
      {"function f(p) { g(p); { let p = 1; g(p); } g(p); }", "f",
       "get_var \"g\"; get_arg0; call1; drop; set_loc_uninitialized 0; push_1; put_loc0; get_var \"g\"; get_loc_check "
       "0; call1; drop; get_var \"g\"; get_arg0; call1; return_undef"},
      // a read then a write of a constant: the write throws, here and through a closure
      {"function f() { const c = 1; g(c); if (g()) c = 2; g(c); }", "f",
       "set_loc_uninitialized 0; push_1; put_loc0; get_var \"g\"; get_loc_check 0; call1; drop; get_var \"g\"; call0; "
       "if_false8 ->29; throw_error \"c\",0; get_var \"g\"; get_loc_check 0; call1; return_undef"},
      {"function f() { const c = 1; return () => { g(c); if (g()) c = 2; g(c); if (g()) c += 1; }; }", "() => {",
       "get_var \"g\"; get_var_ref_check 0; call1; drop; get_var \"g\"; call0; if_false8 ->24; throw_error \"c\",0; "
       "get_var \"g\"; get_var_ref_check 0; call1; drop; get_var \"g\"; call0; if_false8 ->48; throw_error \"c\",0; "
       "return_undef"},
      // a write to an outer constant first: no closure entry for it, the read after it makes one
      {"function f() { const c = 1; return function i() { if (g()) c = 2; return c; }; }", "i",
       "get_var \"g\"; call0; if_false8 ->14; throw_error \"c\",0; get_var_ref_check 0; return"},
      // each access under with tests the object, the first and every later one
      {"function f(o) { var v; g(v); with (o) { g(v); g(v); v = 1; } g(v); }", "f",
       "get_var \"g\"; get_loc0; call1; drop; get_arg0; set_loc_uninitialized 1; to_object; set_loc1; with_get_ref "
       "\"g\",->30,1; undefined; get_var \"g\"; get_loc1; with_get_var \"v\",->42,1; get_loc0; call_method 1; drop; "
       "get_loc1; with_get_ref \"g\",->63,1; undefined; get_var \"g\"; get_loc1; with_get_var \"v\",->75,1; get_loc0; "
       "call_method 1; drop; get_loc1; with_make_ref \"v\",->97,1; make_loc_ref \"v\",0; push_1; put_ref_value; "
       "get_var \"g\"; get_loc0; call1; return_undef"},
      // a function made inside a with body tests its parent's object, here and from an arrow within
      {"function f(o) { with (o) { return function i() { return v + v; }; } }", "i",
       "get_var_ref0; with_get_var \"v\",->16,1; get_var \"v\"; get_var_ref0; with_get_var \"v\",->32,1; get_var "
       "\"v\"; add; return"},
      {"function f(o) { with (o) { return function i() { let w = 1; return (() => v + w)(); }; } }", "() => v",
       "get_var_ref0; with_get_var \"v\",->16,1; get_var \"v\"; get_var_ref_check 1; add; return"},
      // a sloppy eval's variable object is tested on every access
      {"function f() { g(v); eval('var v = 1'); g(v); v = 2; }", "f",
       "special_object 3; put_loc3; push_this; put_loc2; special_object 1; put_loc0; special_object 5; put_loc1; "
       "get_loc1; with_get_var \"g\",->27,0; get_var \"g\"; get_loc1; with_get_var \"v\",->43,0; get_var \"v\"; call1; "
       "drop; get_loc1; with_get_var \"eval\",->61,0; get_var \"eval\"; push_atom_value \"var v = 1\"; eval 1,0; drop; "
       "get_loc1; with_get_var \"g\",->88,0; get_var \"g\"; get_loc1; with_get_var \"v\",->104,0; get_var \"v\"; "
       "call1; drop; get_loc1; with_make_ref \"v\",->122,0; make_var_ref \"v\"; push_2; put_ref_value; return_undef"},
      // arguments, this and new.target, read twice, here and from an arrow
      {"function f() { g(arguments, arguments, this, this, new.target, new.target); }", "f",
       "special_object 3; put_loc2; push_this; put_loc1; special_object 1; put_loc0; get_var \"g\"; get_loc_loc 0,0; "
       "get_loc_loc 1,1; get_loc_loc 2,2; call 6; return_undef"},
      {"function f() { return () => g(arguments, arguments, this, this); }", "() => g",
       "get_var \"g\"; get_var_ref0; get_var_ref0; get_var_ref1; get_var_ref1; tail_call 4"},
      // let in TDZ: every read checks
      {"function f() { g(y); g(y); let y = 1; g(y); }", "f",
       "set_loc_uninitialized 0; get_var \"g\"; get_loc_check 0; call1; drop; get_var \"g\"; get_loc_check 0; call1; "
       "drop; push_1; put_loc0; get_var \"g\"; get_loc_check 0; call1; return_undef"},
  };
  for (const code_case& c : cases) EXPECT_EQ(code_of(ctx, c.src, c.name), c.code) << c.src;
}

// The source of f(p0, p1) with n locals v0.., returning a function m that
// returns functions i and j that read every local and parameter (the
// parameters between the locals: a parameter and a local with the same
// index are different variables), i from two scopes.
std::string capture_source(int n) {
  std::string decl, reads;
  for (int k = 0; k < n; k++) {
    decl += (k ? ", v" : "var v") + std::to_string(k) + " = " + std::to_string(k + 10);
    reads += ", v" + std::to_string(k);
  }
  std::string all = "[p0" + reads + ", p1" + reads + ", p0, p1].join()";
  return "function f(p0, p1) { " + decl + "; return function m() { return [function i() { let r = " + all +
         "; { let z = 1; r += " + all + "; } return r; }, function j() { return " + all + "; }]; }; }";
}

// Every capture of one variable shares one closure entry in each function on
// the way, whether the function has few entries or many.
TEST_F(js_fixture, each_captured_variable_has_one_closure_entry) {
  for (int n : {1, 13, 14, 15, 16, 40}) {
    JSValue fun = jstest::compile_function(ctx, capture_source(n));
    ASSERT_FALSE(JS_IsException(fun)) << jstest::take_error(ctx);
    for (const char* name : {"i", "j", "m"}) {
      JSFunctionBytecode* b = jstest::function_named(ctx, fun, name);
      ASSERT_NE(b, nullptr) << name;
      EXPECT_EQ(b->closure_var_count, n + 2) << n << " " << name;
      // each entry names a different variable
      for (int a = 0; a < b->closure_var_count; a++) {
        for (int c = a + 1; c < b->closure_var_count; c++)
          EXPECT_NE(b->closure_var[a].var_name, b->closure_var[c].var_name) << n << " " << name;
      }
    }
    JS_FreeValue(ctx, fun);
  }
}

TEST_F(js_fixture, with_scopes_test_every_object_before_the_fallback) {
  // each name first tries the with object, then the global; the tests of
  // one access meet at one label after the fallback
  EXPECT_EQ(code_of(ctx, "function f(o) { with (o) { return y + z; } }"),
            "get_arg0; set_loc_uninitialized 0; to_object; set_loc0; with_get_var \"y\",->21,1; get_var \"y\"; "
            "get_loc0; with_get_var \"z\",->37,1; get_var \"z\"; add; return");
  // nested: the inner object (whose own expression was looked up in the
  // outer one), then the outer object, then the variable
  EXPECT_EQ(code_of(ctx, "function f(a, b) { let v; with (a) with (b) return v; }"),
            "set_loc_uninitialized 0; undefined; put_loc0; get_arg0; set_loc_uninitialized 1; to_object; set_loc1; "
            "with_get_var \"b\",->22,1; get_arg1; set_loc_uninitialized 2; to_object; set_loc2; "
            "with_get_var \"v\",->51,1; get_loc1; with_get_var \"v\",->51,1; get_loc_check 0; return");
  // assignment and calls through the object
  EXPECT_EQ(code_of(ctx, "function f(o) { with (o) { x = 1; h(); } }"),
            "get_arg0; set_loc_uninitialized 0; to_object; set_loc0; with_make_ref \"x\",->21,1; "
            "make_var_ref \"x\"; push_1; put_ref_value; get_loc0; with_get_ref \"h\",->40,1; undefined; "
            "get_var \"h\"; call_method 0; return_undef");
}

TEST_F(js_fixture, captured_variables_are_closed_at_the_end_of_their_scope) {
  // each iteration's closure keeps its own binding
  EXPECT_EQ(code_of(ctx, "function f() { for (let i = 0; i < 2; i++) g(() => i); }"),
            "set_loc_uninitialized 0; push_0; put_loc0; close_loc 0; get_loc_check 0; push_2; lt; if_false8 ->37; "
            "get_var \"g\"; fclosure8 #0; call1; drop; close_loc 0; get_loc_check 0; post_inc; put_loc_check 0; "
            "drop; goto8 ->8; close_loc 0; return_undef");
  // and so do the private names of a class evaluated in a loop
  std::string code = code_of(ctx, "function f() { for (;;) { class C { #p; m() { return this.#p; } } } }");
  EXPECT_NE(code.find("close_loc"), std::string::npos) << code;
}

TEST_F(js_fixture, private_names_resolve_by_kind) {
  const code_case cases[] = {
      {"class C { #f; t(o) { return o.#f; } }", "t(", "get_arg0; get_var_ref0; get_private_field; return"},
      {"class C { #f; t(o) { o.#f = 1; } }", "t(",
       "get_arg0; push_1; insert2; get_var_ref0; put_private_field; return_undef"},
      {"class C { #m() {} t(o) { return o.#m; } }", "t(", "get_arg0; get_var_ref0; check_brand; nip; return"},
      {"class C { #m() {} t(o) { o.#m(); } }", "t(",
       "get_arg0; get_var_ref0; check_brand; call_method 0; return_undef"},
      {"class C { #m() {} t(o) { o.#m = 1; } }", "t(", "get_arg0; push_1; insert2; throw_error \"#m\",0"},
      {"class C { get #g() {} t(o) { return o.#g; } }", "t(",
       "get_arg0; get_var_ref0; check_brand; tail_call_method 0"},
      {"class C { get #g() {} t(o) { o.#g = 1; } }", "t(", "get_arg0; push_1; insert2; throw_error \"#g\",0"},
      {"class C { set #s(v) {} t(o) { return o.#s; } }", "t(", "get_arg0; throw_error \"#s\",0"},
      {"class C { set #s(v) {} t(o) { o.#s = 1; } }", "t(",
       "get_arg0; push_1; insert2; get_var_ref1; swap; rot3r; check_brand; rot3l; call_method 1; drop; return_undef"},
  };
  for (const code_case& c : cases) EXPECT_EQ(code_of(ctx, c.src, c.name), c.code) << c.src;
  EXPECT_EQ(code_of(ctx, "class C { m() { return this.#nope; } }"), "SyntaxError: undefined private field '#nope'");
}

TEST_F(js_fixture, direct_eval_keeps_every_visible_variable) {
  JSValue fun = jstest::compile_function(ctx, "function f(a) { let b; { let c; eval('x'); } return () => a; }");
  ASSERT_FALSE(JS_IsException(fun)) << jstest::take_error(ctx);
  JSFunctionBytecode* b = jstest::function_named(ctx, fun, "f");
  ASSERT_NE(b, nullptr);
  std::string code = jstest::final_code(ctx, b);
  // the call names the first variable visible there (c, local 1) plus one
  EXPECT_NE(code.find("eval 1,2"), std::string::npos) << code;
  // every variable on that chain lives in a closure cell, closed with its scope
  EXPECT_NE(code.find("close_loc 1"), std::string::npos) << code;
  ASSERT_NE(b->vardefs, nullptr);
  const JSVarDef* vars = b->vardefs + b->arg_count;
  EXPECT_TRUE(vars[0].is_captured && vars[1].is_captured);
  // a sloppy function gets its variable object and the special variables eval may name
  EXPECT_NE(code.find("special_object 5"), std::string::npos) << code;  // the variable object
  EXPECT_NE(code.find("special_object 3"), std::string::npos) << code;  // new.target
  EXPECT_NE(code.find("special_object 1"), std::string::npos) << code;  // arguments
  JS_FreeValue(ctx, fun);
}

// ---- label resolution and the peephole rules ------------------------------------------------------

TEST_F(js_fixture, peephole_rules_give_their_final_code) {
  const code_case cases[] = {
      // a negated literal is a short constant; negated zero stays a negation
      {"function f() { return -5; }", "f", "push_i8 -5; return"},
      {"function f() { return -0; }", "f", "push_0; neg; return"},
      {"function f() { -7; return 1000; }", "f", "push_i16 1000; return"},
      {"function f() { return 100000; }", "f", "push_i32 100000; return"},
      // constant conditions: the dead branch goes with its atoms and labels
      {"function f() { if (true) a(); else b('gone'); }", "f", "get_var \"a\"; call0; drop; return_undef"},
      {"function f() { if (false) { a('gone'); } return 1; }", "f", "goto8 ->2; push_1; return"},
      {"function f() { while (null) g(); }", "f", "return_undef"},
      // calls whose result is returned reuse the frame
      {"function f(g) { return g(1); }", "f", "get_arg0; push_1; tail_call 1"},
      {"function f(o) { return o.m(1); }", "f", "get_arg0; get_field2_site \"m\",0; push_1; tail_call_method 1"},
      {"function f(g) { g(1, 2, 3); g(1, 2, 3, 4); }", "f",
       "get_arg0; push_1; push_2; push_3; call3; drop; get_arg0; push_1; push_2; push_3; push_4; call 4; "
       "return_undef"},
      // increments and additions of a local used as statements
      {"function f() { var i = 0; g(); i++; g(); ++i; g(); i--; g(); --i; }", "f",
       "push_0; put_loc0; get_var \"g\"; call0; drop; inc_loc 0; get_var \"g\"; call0; drop; inc_loc 0; "
       "get_var \"g\"; call0; drop; dec_loc 0; get_var \"g\"; call0; drop; dec_loc 0; return_undef"},
      {"function f() { var s = ''; g(); s += 'ab'; g(); s += ''; g(); s += 7; g(); s += s; }", "f",
       "push_empty_string; put_loc0; get_var \"g\"; call0; drop; push_atom_value \"ab\"; add_loc 0; "
       "get_var \"g\"; call0; drop; push_empty_string; add_loc 0; get_var \"g\"; call0; drop; push_7; "
       "add_loc 0; get_var \"g\"; call0; drop; get_loc0; add_loc 0; return_undef"},
      // a store whose value is read back at once keeps it
      {"function f() { var i = 0; i++; return i; }", "f", "push_0; set_loc0; inc; set_loc0; return"},
      {"function f(o) { o.p++; o[1]--; }", "f",
       "get_arg0; get_field2_site \"p\",0; inc; put_field_site \"p\",1; get_arg0; push_1; to_propkey2; dup2; "
       "get_array_el; "
       "dec; put_array_el; return_undef"},
      // typeof tests and comparisons with undefined and null
      {"function f(x) { return typeof x == 'undefined'; }", "f", "get_arg0; typeof_is_undefined; return"},
      {"function f(x) { return typeof x === 'function'; }", "f", "get_arg0; typeof_is_function; return"},
      {"function f(x) { return typeof x === 'string'; }", "f",
       "get_arg0; typeof; push_atom_value \"string\"; strict_eq; return"},
      {"function f(x) { if (typeof x != 'undefined') g(); }", "f",
       "get_arg0; typeof_is_undefined; if_true8 ->11; get_var \"g\"; call0; drop; return_undef"},
      {"function f(x) { return [x === null, x === void 0]; }", "f",
       "get_arg0; is_null; get_arg0; is_undefined; array_from 2; return"},
      {"function f(x) { if (x !== null) g(); }", "f",
       "get_arg0; is_null; if_true8 ->11; get_var \"g\"; call0; drop; return_undef"},
      // the length property has its own opcode; a key stored with a simple value needs no early conversion
      {"function f(a, o) { o[a] = 1; return a.length; }", "f",
       "get_arg1; get_arg0; push_1; put_array_el; get_arg0; get_length; return"},
      {"function f(a, o) { o[a] = g(); }", "f",
       "get_arg1; get_arg0; to_propkey2; get_var \"g\"; call0; put_array_el; return_undef"},
      // the prologue's store of `this` keeps it for the body's first read, unless a named read
      // follows (that read takes the local in place)
      {"function f(a) { return this.m(a); }", "f",
       "push_this; set_loc0; get_field2_site \"m\",0; get_arg0; tail_call_method 1"},
      {"function f() { g(this); return this; }", "f",
       "push_this; put_loc0; get_var \"g\"; get_loc0; call1; drop; get_loc0; return"},
      {"function f() { return this.p; }", "f", "push_this; put_loc0; get_loc0; get_field_site \"p\",0; return"},
      // two locals read in a row are one instruction, unless the second read is an update of its own
      // or a use of `arguments`
      {"function f(p, q) { var a = p, b = q; return a - b; }", "f",
       "get_arg0; put_loc0; get_arg1; put_loc1; get_loc_loc 0,1; sub; return"},
      {"function f() { var a = g(), o = g(); return a + o.p.q; }", "f",
       "get_var \"g\"; call0; put_loc0; get_var \"g\"; call0; put_loc1; get_loc_loc 0,1; get_field_site \"p\",0; "
       "get_field_site \"q\",1; add; return"},
      {"function f() { var a = 1, i = 0; return [a, (i++, i)]; }", "f",
       "push_1; put_loc0; push_0; put_loc1; get_loc0; inc_loc 1; get_loc1; array_from 2; return"},
      {"function f() { var t = 0; return t + arguments.length; }", "f",
       "push_0; set_loc0; get_arguments_length 1; add; return"},
      {"function f() { for (;;) if (this.m()) break; }", "f",
       "push_this; put_loc0; get_loc0; get_field2_site \"m\",0; call_method 0; if_true8 ->17; goto8 ->2; "
       "return_undef"},
      // a jump on !c is the opposite jump on c
      {"function f(x) { if (!x) g(); }", "f", "get_arg0; if_true8 ->10; get_var \"g\"; call0; drop; return_undef"},
      {"function f(a, b) { while (!(a < b)) a--; }", "f",
       "get_arg0; get_arg1; lt; if_true8 ->10; get_arg0; dec; put_arg0; goto8 ->0; return_undef"},
      {"function f(x) { return !x ? 1 : 2; }", "f", "get_arg0; if_true8 ->5; push_1; return; push_2; return"},
      {"function f(x) { var y = !x; if (y) g(); }", "f",
       "get_arg0; lnot; set_loc0; if_false8 ->12; get_var \"g\"; call0; drop; return_undef"},
  };
  for (const code_case& c : cases) EXPECT_EQ(code_of(ctx, c.src, c.name), c.code) << c.src;
}

// Reads of two locals in a row are one instruction (the peephole rows show
// which functions get it): each operator on pairs of awkward values gives
// the same value or error as the same operator on arguments, which are
// read one by one; a named read after the pair fails at its own line.
TEST_F(script_fixture, paired_reads_of_locals_give_what_separate_reads_give) {
  const char* src =
      "var ops = ['+', '-', '*', '/', '%', '**', '<', '<=', '>', '>=', '==', '===', '!=', '!==', '&', '|', '^',\n"
      "  '<<', '>>', '>>>', 'instanceof', 'in'];\n"
      "var vals = [1, -0, NaN, '7', 'ab', 2 ** 53, -(2 ** 31), 1.5, 10n, null, undefined, true, [], {}, Object,\n"
      "  { valueOf() { throw new Error('from valueOf'); } }, Symbol('s')];\n"
      "function outcome(f, p, q) {\n"
      "  try { var r = f(p, q); return typeof r + ':' + (Object.is(r, -0) ? '-0' : String(r)); }\n"
      "  catch (e) { return e.name + ':' + e.message; }\n"
      "}\n"
      "var cases = 0, differ = 0, threw = 0;\n"
      "for (var op of ops) {\n"
      "  var paired = new Function('p', 'q', 'var a = p, b = q; return a ' + op + ' b;');\n"
      "  var single = new Function('p', 'q', 'return p ' + op + ' q;');\n"
      "  for (var p of vals) for (var q of vals) {\n"
      "    var x = outcome(paired, p, q), y = outcome(single, p, q);\n"
      "    cases++;\n"
      "    if (x !== y) { differ++; print(op, x, y); }\n"
      "    if (/Error:/.test(x)) threw++;\n"
      "  }\n"
      "}\n"
      "print(cases, differ, threw > 200);\n"
      "function chain(p, q) {\n"
      "  var a = p, o = q;\n"
      "  return [a, o.k.j];\n"
      "}\n"
      "print(chain(1, { k: { j: 2 } }), chain('x', { k: { j: -0 } })[1] === 0);\n"
      "for (var q of [{ k: null }, { k: { get j() { throw new Error('getter'); } } }, { get k() { return 5; } }]) {\n"
      "  try { print(chain(0, q)); } catch (e) { print(e.message, e.stack.split('\\n')[e.message == 'getter' ? 1 : "
      "0]); }\n"
      "}\n";
  EXPECT_EQ(run(src),
            "6358 0 true\n"
            "1,2 true\n"
            "cannot read property 'j' of null     at chain (test.js:23)\n"
            "getter     at chain (test.js:23)\n"
            "0,\n");
}

// Nested if/else statements: each inner branch ends with a goto to the end
// of the enclosing one, which holds the next goto.
std::string nested_ifs(int depth) {
  std::string src = "function f(c) {";
  for (int i = 0; i < depth; i++) src += " if (c[" + std::to_string(i) + "]) {";
  src += " g();";
  for (int i = 0; i < depth; i++) src += " } else h(" + std::to_string(i) + ");";
  return src + " k(); }";
}

// The number of unconditional jumps of a function that land on another one.
int gotos_to_gotos(JSFunctionBytecode* b) {
  auto is_goto = [](int op) { return op == OP_goto8 || op == OP_goto16 || op == OP_goto; };
  const uint8_t* code = b->byte_code_buf;
  int n = 0;
  for (int pos = 0; pos < b->byte_code_len; pos += short_opcode_info(code[pos]).size) {
    int op = code[pos];
    if (!is_goto(op)) continue;
    int off = op == OP_goto8    ? get_i8(code + pos + 1)
              : op == OP_goto16 ? get_i16(code + pos + 1)
                                : get_i32(code + pos + 1);
    if (is_goto(code[pos + 1 + off])) n++;
  }
  return n;
}

// A script's own top level is finished at once, and the label pass takes its
// labels' places from the variable pass, where a function waiting for its
// first run reads them back from its code: the same statements run as a
// script and as a function body print the same. The rows put labels after
// long runs of instructions the variable pass copies as they stand, on both
// sides of the forward jumps' short-form limit, and a goto chain.
TEST_F(script_fixture, top_level_jumps_land_as_in_a_function_body) {
  std::string consts, more;
  for (int i = 0; i < 30; i++) consts += std::to_string(1000 + i) + ",";
  for (int i = 0; i < 15; i++) more += std::to_string(2000 + i) + ",";
  const std::string bodies[] = {
      "if (c) { g([" + consts + "]); } h();",
      "if (c) { g([" + consts + more + "]); } else { g(1); } h();",
      "if (c) { g([" + consts + consts + consts + "]); } h();",
      "h(c ? 0 : [" + consts + more + "], 1); h(c ? [" + more + "] : 0, 2); h(c || [" + consts + "]);",
      "for (i = 0; i < 3; i++) { if (i == 1) { g([" + consts + "]); continue; } g(i); } h();",
      "if (a) { if (b) { g(1, 2); } else { g(3); } } else { g(4); } h();",
      "k = 3; while (k) { k = k - 1; if (k) { g([" + more + "]); } }",
  };
  const std::string setup =
      "var out = ''; function g(x) { out += '<' + (x.length || x) + '>'; } function h(x, y) { out += '[' + x + ',' + y "
      "+ ']'; }\n";
  for (const std::string& body : bodies) {
    for (const char* flags : {"c = 0, a = 1, b = 0;", "c = 1, a = 0, b = 1;"}) {
      std::string as_script = run(setup + flags + "\n" + body + "\nprint(out);");
      std::string as_function = run(setup + flags + "\n(function () { " + body + " })();\nprint(out);");
      EXPECT_EQ(as_script, as_function) << flags << " " << body;
      EXPECT_EQ(as_script.find("Error"), std::string::npos) << as_script;
    }
  }
}

TEST_F(js_fixture, jump_chains_are_followed_at_most_ten_times) {
  // The innermost branch's goto starts a chain of depth - 1 further gotos,
  // the goto after its else branch one of depth - 2, and so on: a chain of
  // ten gotos is followed to its end, a longer one stops on the tenth's target.
  const int rows[][2] = {{11, 0}, {12, 1}, {14, 3}};
  for (const auto& row : rows) {
    JSValue fun = jstest::compile_function(ctx, nested_ifs(row[0]));
    ASSERT_FALSE(JS_IsException(fun)) << jstest::take_error(ctx);
    EXPECT_EQ(gotos_to_gotos(jstest::function_named(ctx, fun, "f")), row[1]) << row[0];
    JS_FreeValue(ctx, fun);
  }
}

TEST_F(js_fixture, jumps_take_the_shortest_form_that_fits) {
  auto calls = [](int n) {
    std::string body;
    for (int i = 0; i < n; i++) body += " h(1000);";  // 14 bytes in, 10 bytes out
    return body;
  };
  // forward over 12 calls: 168 bytes of input (goto16) but 120 of output (goto8)
  std::string code = code_of(ctx, "function f(c) { if (c) g(); else {" + calls(12) + "} k(); }");
  EXPECT_NE(code.find("goto8"), std::string::npos) << code;
  // over 20 calls (200 bytes of output) the goto keeps 16 bits
  code = code_of(ctx, "function f(c) { if (c) g(); else {" + calls(20) + "} k(); }");
  EXPECT_NE(code.find("goto16"), std::string::npos) << code;
  // a conditional jump has no 16-bit form: 12 calls shrink it to 8 bits, 20 leave 32
  code = code_of(ctx, "function f(c) { if (c) {" + calls(12) + "} }");
  EXPECT_EQ(code.compare(0, 19, "get_arg0; if_false8"), 0) << code;
  code = code_of(ctx, "function f(c) { if (c) {" + calls(20) + "} }");
  EXPECT_EQ(code.compare(0, 19, "get_arg0; if_false "), 0) << code;
  // backward: the loop's goto over 200 bytes takes 16 bits
  code = code_of(ctx, "function f(c) { while (c) {" + calls(20) + "} }");
  EXPECT_NE(code.find("goto16 ->0"), std::string::npos) << code;
}

TEST_F(js_fixture, debug_mode_keeps_line_markers) {
  const char* src = "function f() {\n  a();\n  b();\n}";
  EXPECT_EQ(code_of(ctx, src), "get_var \"a\"; call0; drop; get_var \"b\"; call0; return_undef");
  JS_SetDebugMode(ctx, 1);
  EXPECT_EQ(code_of(ctx, src),
            "line_num 2; get_var \"a\"; call0; drop; line_num 3; get_var \"b\"; call0; line_num 4; return_undef");
}

// ---- what the resolved code does ---------------------------------------------------------------

TEST_F(script_fixture, resolved_accesses_behave_when_run) {
  struct row {
    const char* src;
    const char* printed;
  } rows[] = {
      // each evaluation of a class in a loop keeps its own private names
      {"var objs = [], peeks = [];\n"
       "for (let i = 0; i < 2; i++) {\n"
       "  class C { #m() { return i; } static peek(o) { return o.#m(); } }\n"
       "  objs[i] = new C(); peeks[i] = C.peek;\n"
       "}\n"
       "print(peeks[0](objs[0]), peeks[1](objs[1]));\n"
       "try { peeks[0](objs[1]); } catch (e) { print(e.name); }",
       "0 1\nTypeError\n"},
      // a strict assignment to an undeclared global fails before its right-hand side runs
      {"'use strict'; var ran = false; function rhs() { ran = true; return 1; }\n"
       "try { undeclared_x += rhs(); } catch (e) { print(e.name, ran); }",
       "ReferenceError false\n"},
      {"function f() { sloppy_global += 1; sloppy_global2 = 3; } sloppy_global = 1; f(); print(sloppy_global, "
       "sloppy_global2);",
       "2 3\n"},
      // a function expression's own name: read-only in strict code, unchanged in sloppy code
      {"(function n() { 'use strict'; try { n = 1; } catch (e) { print(e.name); } })();", "TypeError\n"},
      {"(function n() { n = 1; print(typeof n); })();", "function\n"},
      {"function f() { const c = 1; try { c += g(); } catch (e) { print(e.name); } } function g() { print('no'); } "
       "f();",
       "TypeError\n"},
      // names in parameter expressions: the parameters and what is outside the function, never the body's
      // variables; names the function does not declare at all go outward
      {"var x = 'global', y = 'global';\n"
       "function f(a = () => x, b = y) { var x = 'body'; let y2 = 1; return [a(), b, x, typeof w, y2]; }\n"
       "function g(a = () => typeof q) { var q = 1; return [a(), q]; }\n"
       "function h(p, a = () => p) { var p; return [a(), p]; }\n"
       "function k(p) { var inner = 'k'; return function (a = () => inner + p) { var inner; return a(); }; }\n"
       "var z = 'global'; function fe(a = () => z) { eval(\"var z = 'eval'\"); return [a(), z]; }\n"
       "print(f(), g(), h(7), k(1)(), fe());",
       "global,global,body,undefined,1 undefined,1 7,7 k1 global,eval\n"},
      // forward jumps waiting for their labels while others are placed and patched (nested
      // conditions, a switch falling through, continue, break out of a loop and out of the switch)
      {"function f(a, b) { var s = ''; for (var i = 0; i < 4; i++) { switch ((a + i) % 4) {\n"
       "  case 0: if (b) { s += 'a'; if (i > 1) break; } else s += 'b';\n"
       "  case 1: s += (i && b) ? 'c' : 'd'; continue;\n"
       "  case 2: while (b--) { if (b == 2) break; s += 'e'; } break;\n"
       "  default: s += a > i ? (b ? 'f' : 'g') : 'h'; } s += '.'; } return s; }\n"
       "print(f(0, 1), f(1, 0), f(2, 5), f(3, 3));",
       "adce.h. d.h.a. ee.f.a.c f.acc.\n"},
      // with: the object first, the variables after; writes go where the name was found
      {"var o = { a: 1 }, a = 'outer', b = 'outer'; with (o) { a = 2; b = 3; print(a, b); } print(o.a, a, b, o.b);",
       "2 3\n2 outer 3 undefined\n"},
      {"function f(o) { var v = 'local'; with (o) { return v; } } print(f({}), f({ v: 'object' }));", "local object\n"},
      // peephole results keep their meaning
      {"function f(x) { print(typeof x == 'undefined', typeof x !== 'function', x === null, x === void 0); }\n"
       "f(); f(null); f(f);",
       "true true false true\nfalse true true false\nfalse false false false\n"},
      {"function f() { var i = 0, s = ''; for (; i < 3; i++) s += i; i--; --i; return s + i + (1 / -0); } print(f());",
       "0121-Infinity\n"},
      {"function fact(n, acc) { if (n <= 1) return acc; return fact(n - 1, acc * n); } print(fact(10, 1));",
       "3628800\n"},
      {"function f(c) { if (c && c.a && c.a.b) return 'deep'; return 'no'; } print(f({ a: { b: 1 } }), f({ a: {} }), "
       "f());",
       "deep no no\n"},
      {"function f() { try { return 'try'; } finally { print('finally'); } } print(f());", "finally\ntry\n"},
      // a local's step before the loop's jump back, past the largest int32 and through an object
      {"function f() { var s = 0, n = 0; for (var i = 0; i < 10; i++) s += i;\n"
       "  for (var j = 2147483645; j < 2147483650; j++) n++;\n"
       "  for (var k = { valueOf() { return 7; } }; k < 9; k++) n += 10;\n"
       "  return [s, n, j, k]; } print(f());",
       "45,25,2147483650,9\n"},
      // a jump on !c against the value !c held in a variable
      {"var vals = [0, -0, NaN, '', '0', 'a', null, undefined, {}, [], 0n, 1n, Symbol(), 1.5];\n"
       "function jump(x) { if (!x) return 'T'; return 'F'; }\n"
       "function held(x) { var n = !x; return n ? 'T' : 'F'; }\n"
       "function count(a, b) { var n = 0; while (!(a >= b)) { a++; n++; } return n; }\n"
       "print(vals.map(jump).join(''), vals.map(held).join(''), count(0, 5), count('1', 3), count(5, 0));\n"
       "try { if (!(1 < { valueOf() { throw new Error('from valueOf'); } })) print('no'); } catch (e) { "
       "print(e.message); }",
       "TTTTFFTTFFTFFF TTTTFFTTFFTFFF 5 2 0\nfrom valueOf\n"},
      // `this` kept by the prologue's store: boxed in sloppy code, as passed in strict code
      {"function who() { return typeof this; }\n"
       "function whoStrict() { 'use strict'; return typeof this; }\n"
       "function bits() { return this.toString(2); }\n"
       "function self() { g(this); return this; } function g() {}\n"
       "print(who.call(1), whoStrict.call(1), whoStrict.call(), bits.call(5), self.call(7) == 7, typeof self.call(7));",
       "object number undefined 101 true object\n"},
      // a forward jump over field accesses, which come out longer than they went in (their site
      // numbers): the short form only where the output's distance fits it
      {"var o = {}; o.a = o; var ok = [];\n"
       "for (var n = 12; n <= 30; n++) {\n"
       "  var f = new Function('c', 'o', 'var x = 0; if (c) { x = o' + '.a'.repeat(n) + '; } return x;');\n"
       "  ok.push(f(1, o) === o && f(0, o) === 0);\n"
       "}\n"
       "print(ok.every(Boolean));",
       "true\n"},
      {"out: for (var i = 0; i < 3; i++) { for (var j = 0; j < 3; j++) { if (j == 1) continue out; if (i == 2) break "
       "out; "
       "print(i, j); } }",
       "0 0\n1 0\n"},
      // the same names read again: from a block, a catch clause, a with body, after an eval, from class fields
      {"var x = 'g'; function f() { var s = x; { let x = 'b'; s += x + x; } try { throw 'c'; } catch (x) { s += x + x; "
       "} return s + x + x; } print(f());",
       "gbbccgg\n"},
      {"var v = 'global'; function f(o) { var r = [v]; with (o) { r.push(v, v); v = 'set'; r.push(v); } return r + ' ' "
       "+ "
       "v + ' ' + o.v; } print(f({ v: 'obj' }), f({}));",
       "global,obj,obj,set global set global,global,global,set set undefined\n"},
      {"var v = 'global'; function f() { var r = [v]; eval('var v = 1'); r.push(v, v); v = 2; return r + ',' + v; } "
       "print(f(), v);",
       "global,1,1,2 global\n"},
      {"function f(a) { let k = a; class C { p = k; q = k + k; static s = k; t = this.p + typeof u + typeof u; } "
       "return [new C().q, C.s, new C().t]; } print(f(2), f('x'));",
       "4,2,2undefinedundefined xx,x,xundefinedundefined\n"},
      {"function f() { g(); g(); let y = 1; function g() { return y; } } try { f(); } catch (e) { print(e.name); }",
       "ReferenceError\n"},
      {"function f() { const c = 1; var r = [c]; try { c = 2; } catch (e) { r.push(e.name); } r.push(c); return r; } "
       "print(f());",
       "1,TypeError,1\n"},
      {"function f() { return (() => arguments[0] + arguments[1] + arguments.length)(); } print(f(1, 2));", "5\n"},
      // a parameter and a local with the same index, captured among few and among many entries
      {"function few(p) { var v = 'v'; return () => p + v + p + v; }\n"
       "function many(p, q) { var a = 1, b = 2, c = 3, d = 4, e = 5, g = 6, h = 7, i = 8, j = 9, k = 10, l = 11, m = "
       "12,\n"
       "  n = 13, o = 14, r = 15, s = 16, t = 17, u = 18; return () => [p, q, a, b, c, d, e, g, h, i, j, k, l, m, n, "
       "o, r,\n"
       "  s, t, u, p, q, a, u].join(); }\n"
       "print(few('p')(), many('P', 'Q')());",
       "pvpv P,Q,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,P,Q,1,18\n"},
  };
  for (const row& r : rows) EXPECT_EQ(run(r.src), r.printed) << r.src;
}

}  // namespace
