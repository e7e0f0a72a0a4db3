// Test support for running scripts: a fixture whose context is prepared by
// the script runner's set-up (global objects, eval, print), a capture of
// what print writes, and helpers that give a script's outcome as text.
#pragma once

#include <string>

#include "tests/jsengine/js_test_support.h"
#include "tools/dvjs_run/dvjs_run_lib.h"

#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

namespace jstest {

class script_fixture : public js_fixture {
 protected:
  void SetUp() override {
    js_fixture::SetUp();
    ASSERT_EQ(dvjs_run::setup_context(ctx, &printed), 0);
    // the well-known symbols, which scripts cannot name before the Symbol
    // built-in exists
    JSValue sym = JS_NewObject(ctx);
    JS_DefinePropertyValueStr(ctx, sym, "iterator", JS_AtomToValue(ctx, JS_ATOM_Symbol_iterator), JS_PROP_C_W_E);
    JS_DefinePropertyValueStr(ctx, sym, "unscopables", JS_AtomToValue(ctx, JS_ATOM_Symbol_unscopables), JS_PROP_C_W_E);
    JS_DefinePropertyValueStr(ctx, sym, "hasInstance", JS_AtomToValue(ctx, JS_ATOM_Symbol_hasInstance), JS_PROP_C_W_E);
    JS_DefinePropertyValueStr(ctx, sym, "toPrimitive", JS_AtomToValue(ctx, JS_ATOM_Symbol_toPrimitive), JS_PROP_C_W_E);
    JS_DefinePropertyValueStr(ctx, ctx->global_obj, "sym", sym, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
    // protoOf(v): the prototype of a value
    JSValue proto_of = JS_NewCFunction(
        ctx, [](JSContext* c, JSValueConst, int, JSValueConst* argv) { return JS_GetPrototype(c, argv[0]); }, "protoOf",
        1);
    JS_DefinePropertyValueStr(ctx, ctx->global_obj, "protoOf", proto_of, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  }

  // What the script printed, then "!" and the error's "Name: message" when
  // it threw.
  std::string run(const std::string& src, int first_line = 1) {
    printed.clear();
    std::string error;
    if (dvjs_run::run_text(ctx, src, "test.js", first_line, &error) < 0) {
      // the first line of the description only: the backtrace varies
      printed += "!" + error.substr(0, error.find('\n'));
    }
    return printed;
  }

  // The completion value of a script as text, or "!Name: message".
  std::string value(const std::string& src) {
    std::string error, val;
    if (dvjs_run::run_text(ctx, src, "test.js", 1, &error, &val) < 0) return "!" + error.substr(0, error.find('\n'));
    return val;
  }

  // The full description of the error a script throws (with its stack).
  std::string error_of(const std::string& src, int first_line = 1) {
    std::string error;
    if (dvjs_run::run_text(ctx, src, "test.js", first_line, &error) == 0) return "<no error>";
    return error;
  }

  // The completion value itself (a new reference), the exception value
  // when the script threw (the error is then taken and dropped).
  JSValue eval_value(const std::string& src) {
    JSValue v = JS_Eval(ctx, src.c_str(), src.size(), "test.js", JS_EVAL_TYPE_GLOBAL);
    if (JS_IsException(v)) JS_FreeValue(ctx, JS_GetException(ctx));
    return v;
  }

  std::string printed;
};

}  // namespace jstest
