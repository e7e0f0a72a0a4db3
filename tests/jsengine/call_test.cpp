// Calls from native code and the helpers of the built-ins: the native
// function kinds, construction, bound functions, iterators, the object
// tests of the embedding API, iterator results, the JSON walks and the
// small tests of the built-ins.
#include <math.h>
#include <string.h>

#include "tests/jsengine/js_test_support.h"

#include "engine/jsengine/builtins/js_builtin_helpers.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_call.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_exotic.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"

namespace {

using jstest::cfunc;
using jstest::js_fixture;
using jstest::take_error;
using jstest::utf8;

// Fixture for tests that hold raw JSValue references. Its helpers turn a result into text, or into
// "!Name: message" when an exception is pending, so that one string comparison covers both
// outcomes. Values are reference counted by hand, so each test drops what it created, except what
// it handed over to a property or a consuming call.
class Calls : public js_fixture {
 protected:
  // Borrows obj and releases the property value itself. A missing property reads as "undefined",
  // the same text as a property that holds undefined.
  std::string get(JSValueConst obj, const char* name) {
    JSValue v = JS_GetPropertyStr(ctx, obj, name);
    if (JS_IsException(v)) return "!" + take_error(ctx);
    std::string r = utf8(ctx, v);
    JS_FreeValue(ctx, v);
    return r;
  }
  // Consumes v, which lets a test wrap a call directly, as in text(JS_Call(...)), without keeping
  // the result for a later free.
  std::string text(JSValue v) {
    if (JS_IsException(v)) return "!" + take_error(ctx);
    std::string r = utf8(ctx, v);
    JS_FreeValue(ctx, v);
    return r;
  }
  // a bound function over target with this and leading arguments
  JSValue bind(JSValueConst target, JSValueConst this_val, std::vector<JSValue> args) {
    // Assembles the bound function by hand instead of running the script-level bind. The target
    // and this are duplicated, so the caller keeps its own references; the elements of args are
    // moved in and must not be freed by the caller.
    JSValue bf_obj = JS_NewObjectProtoClass(ctx, ctx->function_proto, JS_CLASS_BOUND_FUNCTION);
    JSBoundFunction* bf =
        static_cast<JSBoundFunction*>(js_malloc(ctx, sizeof(JSBoundFunction) + args.size() * sizeof(JSValue)));
    bf->func_obj = JS_DupValue(ctx, target);
    bf->this_val = JS_DupValue(ctx, this_val);
    // No name is taken from the target here; bound names are tested through scripts in
    // BoundNamesOfBoundFunctions.
    bf->name_base = JS_UNDEFINED;
    bf->name_depth = 1;
    bf->argc = static_cast<int>(args.size());
    for (size_t i = 0; i < args.size(); i++) bf->argv[i] = args[i];
    // From here on the object carries the record, which is already filled in completely.
    JS_SetOpaque(bf_obj, bf);
    // A bound function can be constructed exactly when its target can, so the bit is copied from
    // the target.
    JS_SetConstructorBit(ctx, bf_obj, JS_IsConstructor(ctx, target));
    return bf_obj;
  }
};

// "argc:arg0,arg1,...|this"
JSValue describe_call(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  // Reads three arguments whatever argc says, so a function made from it must be declared with
  // length 3. argc is printed apart from them to show that filling up with undefined does not
  // change the count.
  std::string r = std::to_string(argc) + ":";
  for (int i = 0; i < 3; i++) r += (i ? "," : "") + utf8(ctx, argv[i]);
  r += "|" + utf8(ctx, this_val);
  return JS_NewString(ctx, r.c_str());
}

TEST_F(Calls, NativeFunctionKinds) {
  // declared length 3: the function always sees three arguments
  JSValue f = JS_NewCFunction2(ctx, describe_call, "describe", 3, JS_CFUNC_generic, 0);
  JSValue one = JS_NewString(ctx, "a");
  // One argument is passed to a function of length 3: argc remains 1 while the two missing slots
  // read as undefined. The this value 9 arrives unchanged.
  EXPECT_EQ(text(JS_Call(ctx, f, JS_NewInt32(ctx, 9), 1, &one)), "1:a,undefined,undefined|9");
  JS_FreeValue(ctx, one);
  EXPECT_TRUE(JS_IsFunction(ctx, f));
  EXPECT_FALSE(JS_IsConstructor(ctx, f));
  // A callable that is no constructor and a value that is no function at all fail with different
  // messages, so both are checked.
  EXPECT_TRUE(JS_IsException(JS_CallConstructor(ctx, f, 0, nullptr)));
  EXPECT_EQ(take_error(ctx), "TypeError: not a constructor");
  EXPECT_TRUE(JS_IsException(JS_CallConstructor(ctx, JS_NewInt32(ctx, 1), 0, nullptr)));
  EXPECT_EQ(take_error(ctx), "TypeError: not a function");
  EXPECT_TRUE(JS_IsException(JS_Call(ctx, JS_NewInt32(ctx, 1), JS_UNDEFINED, 0, nullptr)));
  EXPECT_EQ(take_error(ctx), "TypeError: not a function");
  JSValue plain = JS_NewObject(ctx);
  EXPECT_TRUE(JS_IsException(JS_Call(ctx, plain, JS_UNDEFINED, 0, nullptr)));
  EXPECT_EQ(take_error(ctx), "TypeError: not a function");

  // number functions: the arguments converted, the result an int32 when exact
  JSValue hyp = JS_NewCFunction2(ctx, jstest::entry_of(+[](double a, double b) { return hypot(a, b); }), "hypot", 2,
                                 JS_CFUNC_f_f_f, 0);
  // The string "3" is converted to a number before the native function runs, giving hypot(3, 4) =
  // 5.
  JSValue args[2] = {JS_NewString(ctx, "3"), JS_NewInt32(ctx, 4)};
  // The comparison is between value words, so it also checks the tag: a 5.0 left as a double would
  // not be equal to the int32 5.
  EXPECT_EQ(JS_Call(ctx, hyp, JS_UNDEFINED, 2, args), JS_NewInt32(ctx, 5));
  JS_FreeValue(ctx, args[0]);
  JSValue half = JS_NewCFunction2(ctx, jstest::entry_of(+[](double a) { return a / 2; }), "half", 1, JS_CFUNC_f_f, 0);
  // args + 1 skips the string, already freed, and passes the 4; the result 2 is exact and gets the
  // integer tag.
  JSValue r = JS_Call(ctx, half, JS_UNDEFINED, 1, args + 1);
  EXPECT_EQ(JS_VALUE_GET_TAG(r), JS_TAG_INT);
  JSValue sym_arg = JS_NewSymbolFromAtom(ctx, JS_ATOM_length, JS_ATOM_TYPE_SYMBOL);
  // A failing argument conversion must end the call with its error instead of handing a number to
  // the native function.
  EXPECT_TRUE(JS_IsException(JS_Call(ctx, half, JS_UNDEFINED, 1, &sym_arg)));
  EXPECT_EQ(take_error(ctx), "TypeError: cannot convert symbol to number");
  JS_FreeValue(ctx, sym_arg);

  // magic kinds
  JSValue m = JS_NewCFunction2(ctx, jstest::entry_of(+[](JSContext* c, JSValueConst, int, JSValueConst*, int magic) {
                                 return JS_NewInt32(c, magic);
                               }),
                               "m", 0, JS_CFUNC_generic_magic, 42);
  // The number given at creation comes back as the function's last parameter.
  EXPECT_EQ(JS_Call(ctx, m, JS_UNDEFINED, 0, nullptr), JS_NewInt32(ctx, 42));
  // a setter declared with length 0 and called without arguments still
  // gets its argument (undefined), never a read past the caller's array
  JSValue setter = JS_NewCFunction2(ctx, jstest::entry_of(+[](JSContext* c, JSValueConst, JSValueConst v) {
                                      return JS_NewBool(c, JS_IsUndefined(v));
                                    }),
                                    "s", 0, JS_CFUNC_setter, 0);
  EXPECT_EQ(JS_Call(ctx, setter, JS_UNDEFINED, 0, nullptr), JS_TRUE);
  // Both missing arguments become NaN, and the result is still a number, not an exception.
  EXPECT_TRUE(JS_IsNumber(JS_Call(ctx, hyp, JS_UNDEFINED, 0, nullptr)));
  // the number kinds declared shorter than what they read: the missing
  // arguments are undefined (NaN), and "length" stays the declared one
  JSValue nan_of = JS_NewCFunction2(ctx, jstest::entry_of(+[](double a) { return a; }), "n", 0, JS_CFUNC_f_f, 0);
  JSValue sum0 =
      JS_NewCFunction2(ctx, jstest::entry_of(+[](double a, double b) { return a + b; }), "s0", 0, JS_CFUNC_f_f_f, 0);
  JSValue sum1 =
      JS_NewCFunction2(ctx, jstest::entry_of(+[](double a, double b) { return a + b; }), "s1", 1, JS_CFUNC_f_f_f, 0);
  // NaN can be compared with EXPECT_EQ here because JS_NAN is one fixed value word; as doubles,
  // two NaNs would never be equal.
  EXPECT_EQ(JS_Call(ctx, nan_of, JS_UNDEFINED, 0, nullptr), JS_NAN);
  EXPECT_EQ(JS_Call(ctx, sum0, JS_UNDEFINED, 0, nullptr), JS_NAN);
  // One argument is given but two are read, so the sum is 4 + NaN.
  EXPECT_EQ(JS_Call(ctx, sum0, JS_UNDEFINED, 1, args + 1), JS_NAN);
  EXPECT_EQ(JS_Call(ctx, sum1, JS_UNDEFINED, 1, args + 1), JS_NAN);
  // Room for the extra arguments is the callee's affair: the script-visible length must still be
  // the number declared at creation.
  EXPECT_EQ(get(nan_of, "length"), "0");
  EXPECT_EQ(get(sum0, "length"), "0");
  EXPECT_EQ(get(sum1, "length"), "1");
  EXPECT_EQ(get(setter, "length"), "0");
  for (JSValue v : {f, plain, hyp, half, m, setter, nan_of, sum0, sum1}) JS_FreeValue(ctx, v);
}

// One native function calls another that throws, and the backtrace of the error must name both,
// innermost first.
TEST_F(Calls, NativeFramesAppearInBacktraces) {
  JSValue thrower = JS_NewCFunction2(
      ctx, [](JSContext* c, JSValueConst, int, JSValueConst*) { return JS_ThrowTypeError(c, "inside"); }, "thrower", 0,
      JS_CFUNC_generic, 0);
  JSValue outer = JS_NewCFunction2(
      ctx,
      [](JSContext* c, JSValueConst, int, JSValueConst* argv) {
        // Only the frame of outer exists at this point, since the test itself calls from outside
        // any script.
        EXPECT_EQ(JS_GetStackDepth(c), 1);
        return JS_Call(c, argv[0], JS_UNDEFINED, 0, nullptr);
      },
      "outer", 1, JS_CFUNC_generic, 0);
  EXPECT_TRUE(JS_IsException(JS_Call(ctx, outer, JS_UNDEFINED, 1, &thrower)));
  // Takes the error out of the context, so it has to be freed below like any other value.
  JSValue e = JS_GetException(ctx);
  EXPECT_EQ(get(e, "stack"), "    at thrower (native)\n    at outer (native)\n");
  EXPECT_EQ(get(e, "message"), "inside");
  EXPECT_EQ(rt->current_stack_frame, nullptr);  // the frames are gone again
  JS_FreeValue(ctx, e);
  JS_FreeValue(ctx, thrower);
  JS_FreeValue(ctx, outer);
}

// A native frame records its link, function, mode and arguments only; the
// readers of the frame list see it as native and take its caller's line
// from the caller's own record.
TEST_F(Calls, ReadersOfTheFrameListSeeANativeFrameAsNative) {
  // The callback is a plain function pointer and cannot capture, so it reports through a static.
  static std::string seen;
  JSValue probe = JS_NewCFunction2(
      ctx,
      [](JSContext* c, JSValueConst, int argc, JSValueConst*) {
        JSStackFrameInfo own{}, caller{};
        // Level 0 is the probe's own frame and level 1 the code that called it.
        JS_GetStackFrameInfo(c, 0, &own);
        JS_GetStackFrameInfo(c, 1, &caller);
        JSValue locals = JS_GetLocalVariables(c, 0), closure = JS_GetClosureVariables(c, 0);
        // Each calling script has an x in reach, so an undefined x shows that the caller's
        // variables are not passed off as the probe's locals.
        JSValue keys = JS_GetPropertyStr(c, locals, "x");
        seen = std::to_string(own.is_native) + "," + std::to_string(own.current_line) + " " +
               std::to_string(caller.is_native) + "," + std::to_string(caller.current_line) + " " +
               std::to_string(JS_IsUndefined(keys)) + std::to_string(JS_GetStackDepth(c)) + std::to_string(argc) +
               (is_strict_mode(c) ? "s" : "-") + (JS_GetCallSiteKey(c) != 0 ? "k" : "-");
        // The names in both frame records are references owned by the probe, so they are released
        // along with the variables.
        for (JSValue v :
             {own.function_name, own.file_name, caller.function_name, caller.file_name, locals, closure, keys})
          JS_FreeValue(c, v);
        return JS_UNDEFINED;
      },
      "probe", 2, JS_CFUNC_generic, 0);
  JSValue global = JS_GetGlobalObject(ctx);
  // The global object takes over the reference to probe, so the test does not free it.
  JS_SetPropertyStr(ctx, global, "probe", probe);
  JS_FreeValue(ctx, global);
  // The second row calls from strict code, yet the probe's own mode stays "-". In the third the
  // depth is 4: global code, forEach, the callback and the probe; the count is 0 although the
  // declared length is 2.
  struct {
    const char* src;
    const char* expected;
  } rows[] = {
      {"var x = 1;\nprobe(x);", "1,-1 0,2 121-k"},
      {"'use strict';\nfunction f(x) {\n\n  return probe(x, x, x);\n}\nf(1);", "1,-1 0,4 133-k"},
      {"[0].forEach(function (x) {\n  probe();\n});", "1,-1 0,2 140-k"},
  };
  for (auto& row : rows) {
    // Without the reset, a script that never reached the probe would be compared with the previous
    // row's text.
    seen.clear();
    JSValue r = JS_Eval(ctx, row.src, strlen(row.src), "t.js", JS_EVAL_TYPE_GLOBAL);
    EXPECT_FALSE(JS_IsException(r)) << take_error(ctx);
    JS_FreeValue(ctx, r);
    EXPECT_EQ(seen, row.expected) << row.src;
  }
}

// What a native function sees of its call, kind by kind: the argument
// count its caller passed, at least `length` arguments (the missing ones
// undefined; when none is missing, the caller's own array), its this or
// undefined, its magic, and a frame of its own that is gone again when it
// returns or throws.
std::string native_seen;
JSValue record_call(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic) {
  // The frame is read during the call because it is unlinked once the function returns.
  JSStackFrame* sf = ctx->rt->current_stack_frame;
  // Reads two arguments, so the length must be at least 2. A frame that disagrees with the
  // parameters adds words such as " frame argc"; the expected texts contain none, so each row also
  // checks the frame.
  native_seen += std::to_string(argc) + ":" + utf8(ctx, argv[0]) + "," + utf8(ctx, argv[1]) + "|" +
                 utf8(ctx, this_val) + "|" + std::to_string(magic) + (sf->argc == argc ? "" : " frame argc") +
                 (sf->arg_buf == argv ? "" : " frame args") + (JS_IsFunction(ctx, sf->cur_func) ? "" : " frame func");
  // Three arguments trigger an exception after recording, so the same rows cover the unwinding of
  // a frame on failure.
  if (argc > 2) return JS_ThrowTypeError(ctx, "three");
  return JS_NewInt32(ctx, argc);
}
// Serves the kinds that get no magic; -1 marks them in the recorded text.
JSValue record_plain(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv) {
  return record_call(ctx, this_val, argc, argv, -1);
}

// Runs each call expression against each function kind. The expected text is written for the
// generic kind and then adjusted for the others, so the rows need no column per kind.
TEST_F(Calls, NativeCallsGiveEachKindItsArgumentsAndFrame) {
  struct {
    JSCFunctionEnum kind;
    const char* name;
  } kinds[] = {{JS_CFUNC_generic, "generic"},
               {JS_CFUNC_generic_magic, "magic"},
               {JS_CFUNC_constructor_or_func, "either"},
               {JS_CFUNC_constructor_or_func_magic, "either_magic"},
               {JS_CFUNC_constructor, "ctor"}};
  JSValue global = JS_GetGlobalObject(ctx);
  for (auto& k : kinds) {
    bool magic = k.kind == JS_CFUNC_generic_magic || k.kind == JS_CFUNC_constructor_or_func_magic;
    // The magic 7 is given to all kinds, but only those whose signature has a magic parameter can
    // report it. Length 2 guarantees the two arguments that record_call reads.
    JSValue f = JS_NewCFunction2(ctx, magic ? jstest::entry_of(record_call) : record_plain, k.name, 2, k.kind, 7);
    JS_SetPropertyStr(ctx, global, k.name, f);
  }
  // The last row goes through map, which passes element, index and array: three arguments, so it
  // records "3:1,0" with this 5 and then throws.
  struct {
    const char* call;
    const char* expected;  // what each kind saw (generic, magic, either, either_magic, ctor) or its error
  } rows[] = {
      {"f()", "0:undefined,undefined|undefined|-1"}, {"f('a')", "1:a,undefined|undefined|-1"},
      {"f('a', 'b')", "2:a,b|undefined|-1"},         {"f('a', 'b', 'c')", "3:a,b|undefined|-1 !TypeError: three"},
      {"o.f('a', 'b')", "2:a,b|[object Object]|-1"}, {"f.call(5, 'a', 'b')", "2:a,b|5|-1"},
      {"f.apply(5, ['a'])", "1:a,undefined|5|-1"},   {"[1].map(f, 5).length", "3:1,0|5|-1 !TypeError: three"},
  };
  for (auto& row : rows) {
    for (auto& k : kinds) {
      bool magic = k.kind == JS_CFUNC_generic_magic || k.kind == JS_CFUNC_constructor_or_func_magic;
      bool either = k.kind == JS_CFUNC_constructor_or_func || k.kind == JS_CFUNC_constructor_or_func_magic;
      // Binds the kind both as a property of o and as the variable f, so that one row text works
      // as a method call or a plain call.
      std::string src = "var o = {f: " + std::string(k.name) + "}, f = " + k.name + "; " + row.call;
      native_seen.clear();
      JSValue r = JS_Eval(ctx, src.c_str(), src.size(), "t.js", JS_EVAL_TYPE_GLOBAL);
      // An error is appended behind what was recorded, as in "3:a,b|undefined|-1 !TypeError:
      // three": the function ran first and threw afterwards.
      std::string got = native_seen + (JS_IsException(r) ? " !" + take_error(ctx) : "");
      JS_FreeValue(ctx, r);
      // Checked after normal returns and after exceptions alike, since a frame left behind would
      // point into a stack area that is gone.
      EXPECT_EQ(rt->current_stack_frame, nullptr) << src;
      std::string want = row.expected;
      // This kind refuses a call without new, so the expected text is the same error for all rows.
      // The cut at '!' drops the space that was put before the message.
      if (k.kind == JS_CFUNC_constructor) {
        want = "!TypeError: must be called with new";
        if (got.find('!') != std::string::npos) got = got.substr(got.find('!'));
      } else {
        // Rewrites the magic part at the end: "1:a,undefined|5|-1" becomes "1:a,undefined|5|7".
        if (magic) want.replace(want.find("|-1"), 3, "|7");
        // called without new, these kinds get undefined for this
        if (either) {
          // Replaces what lies between the first two bars, the this part. In "2:a,b|5|-1" the
          // first bar is at 5, so a is 6 and one character is replaced, giving
          // "2:a,b|undefined|-1".
          size_t a = want.find('|') + 1;
          want.replace(a, want.find('|', a) - a, "undefined");
        }
      }
      EXPECT_EQ(got, want) << src;
    }
  }
  JS_FreeValue(ctx, global);
}

// A native function that calls itself through the call entry ends in the
// stack overflow error, whether it passes all its arguments or fewer.
TEST_F(Calls, NativeRecursionEndsInStackOverflow) {
  // With length 1, the count 0 takes the path that fills up missing arguments and the count 1 the
  // path that uses the caller's array. Both must check the stack.
  for (int argc : {0, 1}) {
    // The function receives itself as this, which gives it something to call without a capture. It
    // passes on the count it was given, so each level takes the same path as the first.
    JSValue self = JS_NewCFunction2(
        ctx,
        [](JSContext* c, JSValueConst this_val, int n, JSValueConst* argv) {
          return JS_Call(c, this_val, this_val, n, argv);
        },
        "self", 1, JS_CFUNC_generic, 0);
    JSValue arg = JS_NewInt32(ctx, 1);
    EXPECT_TRUE(JS_IsException(JS_Call(ctx, self, self, argc, &arg)));
    EXPECT_EQ(take_error(ctx), "InternalError: stack overflow") << argc;
    // However deep the recursion went, all frames must be unlinked by the time the error arrives.
    EXPECT_EQ(rt->current_stack_frame, nullptr);
    JS_FreeValue(ctx, self);
  }
}

TEST_F(Calls, BoundFunctions) {
  // This kind gets undefined for this when called without new, which is why the bound "self" does
  // not show up in the text below.
  JSValue target = JS_NewCFunction2(ctx, describe_call, "describe", 3, JS_CFUNC_constructor_or_func, 0);
  JSValue self = JS_NewString(ctx, "self");
  JSValue bound = bind(target, self, {JS_NewString(ctx, "b0")});
  // The bound function holds its own reference to self, so the test can drop its one before the
  // call.
  JS_FreeValue(ctx, self);
  JSValue arg = JS_NewString(ctx, "a0");
  // The bound argument comes first and the caller's follows, so the count is 2; the third slot is
  // filled up with undefined.
  EXPECT_EQ(text(JS_Call(ctx, bound, JS_UNDEFINED, 1, &arg)), "2:b0,a0,undefined|undefined");
  JS_FreeValue(ctx, arg);
  EXPECT_TRUE(JS_IsFunction(ctx, bound));
  EXPECT_TRUE(JS_IsSameFunction(ctx, bound, bound));

  // new on the bound function: the target is constructed with itself as
  // the new-target, and this is that new-target
  static JSValue seen_target;
  JSValue ctor = JS_NewCFunction2(
      ctx,
      [](JSContext* c, JSValueConst new_target, int, JSValueConst*) {
        // Stored without taking a reference: it is only compared for identity, while the test
        // still holds the object.
        seen_target = new_target;
        return JS_NewObject(c);
      },
      "C", 0, JS_CFUNC_constructor, 0);
  JSValue bound_ctor = bind(ctor, JS_UNDEFINED, {});
  // The target is a constructor, so bind has set the bit on the bound function too.
  ASSERT_TRUE(JS_IsConstructor(ctx, bound_ctor));
  JSValue obj = JS_CallConstructor(ctx, bound_ctor, 0, nullptr);
  EXPECT_EQ(seen_target, ctor);
  JS_FreeValue(ctx, obj);
  JSValue other = JS_NewObject(ctx);
  // With an explicit new-target different from the bound function, nothing is substituted and the
  // target sees other itself.
  obj = JS_CallConstructor2(ctx, bound_ctor, other, 0, nullptr);
  EXPECT_EQ(seen_target, other);
  JS_FreeValue(ctx, obj);
  for (JSValue v : {target, bound, ctor, bound_ctor, other}) JS_FreeValue(ctx, v);
}

// A bound function's name is "bound " and its target's name as the bind
// found it; binding again and again keeps each name in constant room (the
// text is made when read), so a loop of binds grows linearly.
TEST_F(Calls, BoundNamesOfBoundFunctions) {
  // Each row is a script whose last expression is the result, so rows can rebind, redefine or
  // delete names before reading them. Rows with several findings join them with commas.
  const struct {
    const char* src;
    const char* expected;
  } rows[] = {
      {"function foo() {} foo.bind().name", "bound foo"},
      {"function foo() {} foo.bind().bind().bind().name", "bound bound bound foo"},
      {"(() => 0).bind().bind().name", "bound bound "},
      {"[function () {}][0].bind().name", "bound "},
      // the name as it stood when bound: later changes of the target do not show
      {"function foo() {} var b = foo.bind(); Object.defineProperty(foo, 'name', {value: 'x'});"
       " var c = b.bind(); Object.defineProperty(b, 'name', {value: 'y'}); [b.name, c.name, c.bind().name].join()",
       "y,bound bound foo,bound bound bound foo"},
      // a name that is no string counts as empty; a getter runs once, at the bind
      {"function foo() {} Object.defineProperty(foo, 'name', {value: 7}); foo.bind().name", "bound "},
      {"var n = 0, f = function () {}; Object.defineProperty(f, 'name', {get() { ++n; return 'g' }});"
       " var b = f.bind().bind(); [b.name, b.name, n].join()",
       "bound bound g,bound bound g,1"},
      // an own, configurable, non-writable, non-enumerable data property, after "length"
      {"var b = function foo() {}.bind(); var d = Object.getOwnPropertyDescriptor(b, 'name');"
       " [d.value, d.writable, d.enumerable, d.configurable, Object.getOwnPropertyNames(b).join('/')].join()",
       "bound foo,false,false,true,length/name"},
      {"var b = function foo() {}.bind(); delete b.name; [b.hasOwnProperty('name'), b.bind().name].join()",
       "false,bound "},
      {"var f = function \u00e9t\u00e9() {}; f.bind().bind().name", "bound bound \u00e9t\u00e9"},
  };
  for (const auto& row : rows) {
    JSValue r = JS_Eval(ctx, row.src, strlen(row.src), "t.js", JS_EVAL_TYPE_GLOBAL);
    // text also turns an exception into a string, so a failing script shows its error in the
    // comparison.
    EXPECT_EQ(text(r), row.expected) << row.src;
  }
  // 4000 binds of binds: with each name stored whole they would hold 6 *
  // 4000^2 / 2 = 48 MB of names, here each bind holds the same small record
  JSMemoryUsage before, after;
  JS_ComputeMemoryUsage(rt, &before);
  const char* loop = "var f = function foo() {}; for (var i = 0; i < 4000; ++i) f = f.bind(null); f.name.length";
  // "bound " has 6 characters and "foo" has 3, so the full name is 6 * 4000 + 3 = 24003 long.
  // Reading it once also proves that the depth was counted right through the whole chain.
  EXPECT_EQ(text(JS_Eval(ctx, loop, strlen(loop), "t.js", JS_EVAL_TYPE_GLOBAL)), std::to_string(6 * 4000 + 3));
  JS_ComputeMemoryUsage(rt, &after);
  // The variable f keeps the whole chain alive for this second measurement. The limit allows 1024
  // bytes for each bind, about 4 MB, far below the 48 MB of names stored whole.
  EXPECT_LT(after.malloc_size - before.malloc_size, 4000 * 1024) << "about the objects alone";
}

// ---- iteration -------------------------------------------------------------------------------------------

JSValue count_to_two(JSContext* ctx, JSValueConst this_val, int, JSValueConst*, int* pdone, int) {
  // The counter lives in a property of the iterator, so a test can restart it by setting n. It is
  // always an int32 here, which needs no free.
  int n = JS_VALUE_GET_INT(JS_GetPropertyStr(ctx, this_val, "n"));
  // The counter advances on the finishing step as well, so further calls stay finished.
  JS_SetPropertyStr(ctx, this_val, "n", JS_NewInt32(ctx, n + 1));
  *pdone = n >= 2;
  return *pdone ? JS_UNDEFINED : JS_NewInt32(ctx, n);
}

// Runs one native step in both ways, through JS_IteratorNext and through an ordinary call, and
// then next functions that return result objects or something else.
TEST_F(Calls, IteratorSteps) {
  // a built-in step answers without result objects
  JSValue it = JS_NewObject(ctx);
  JS_SetPropertyStr(ctx, it, "n", JS_NewInt32(ctx, 0));
  // This function kind has its own signature: done is reported through a pointer and the plain
  // value is returned.
  JSValue next = JS_NewCFunction2(ctx, jstest::entry_of(count_to_two), "next", 0, JS_CFUNC_iterator_next, 0);
  JS_BOOL done;
  EXPECT_EQ(JS_IteratorNext(ctx, it, next, 0, nullptr, &done), JS_NewInt32(ctx, 0));
  EXPECT_FALSE(done);
  EXPECT_EQ(JS_IteratorNext(ctx, it, next, 0, nullptr, &done), JS_NewInt32(ctx, 1));
  // The third step reads n == 2, so it yields no value and sets done.
  EXPECT_EQ(JS_IteratorNext(ctx, it, next, 0, nullptr, &done), JS_UNDEFINED);
  EXPECT_TRUE(done);
  // called through the call path the step is wrapped in a result object
  JS_SetPropertyStr(ctx, it, "n", JS_NewInt32(ctx, 0));
  JSValue res = JS_Call(ctx, next, it, 0, nullptr);
  EXPECT_EQ(get(res, "value"), "0");
  EXPECT_EQ(get(res, "done"), "false");
  JS_FreeValue(ctx, res);

  // a scripted-style next answering result objects
  JSValue user_next = cfunc(ctx, [](JSContext* c, JSValueConst, int, JSValueConst*) {
    return js_create_iterator_result(c, JS_NewString(c, "v"), false);
  });
  // This next returns an object, which JS_IteratorNext takes apart, so the caller sees the same
  // value and flag as with the native kind.
  JSValue v = JS_IteratorNext(ctx, it, user_next, 0, nullptr, &done);
  EXPECT_EQ(utf8(ctx, v), "v");
  EXPECT_FALSE(done);
  JS_FreeValue(ctx, v);
  JSValue bad_next = cfunc(ctx, [](JSContext* c, JSValueConst, int, JSValueConst*) { return JS_NewInt32(c, 5); });
  EXPECT_TRUE(JS_IsException(JS_IteratorNext(ctx, it, bad_next, 0, nullptr, &done)));
  EXPECT_EQ(take_error(ctx), "TypeError: iterator must return an object");
  // After an error done is false, so a caller must test for the exception before it relies on the
  // flag.
  EXPECT_FALSE(done);
  for (JSValue x : {it, next, user_next, bad_next}) JS_FreeValue(ctx, x);
}

// The last argument of JS_IteratorClose says whether an exception is already pending. That decides
// which error is left when the return method throws as well.
TEST_F(Calls, ClosingIterators) {
  JSValue it = JS_NewObject(ctx);
  // An iterator without a return method needs no closing, and this is success.
  EXPECT_EQ(JS_IteratorClose(ctx, it, false), 0);  // no return method
  JS_SetPropertyStr(ctx, it, "return", cfunc(ctx, [](JSContext* c, JSValueConst, int, JSValueConst*) {
                      return JS_ThrowRangeError(c, "second");
                    }));
  // the first exception survives a throwing return method
  JS_ThrowTypeError(ctx, "first");
  // The result is -1 and the pending TypeError wins; the RangeError of the return method is
  // dropped.
  EXPECT_EQ(JS_IteratorClose(ctx, it, true), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: first");
  // With nothing pending beforehand, the error of the return method itself is reported.
  EXPECT_EQ(JS_IteratorClose(ctx, it, false), -1);
  EXPECT_EQ(take_error(ctx), "RangeError: second");
  JS_SetPropertyStr(ctx, it, "return",
                    cfunc(ctx, [](JSContext* c, JSValueConst, int, JSValueConst*) { return JS_NewInt32(c, 1); }));
  // A return method that succeeds must still answer with an object; the number 1 is an error of
  // its own.
  EXPECT_EQ(JS_IteratorClose(ctx, it, false), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: not an object");
  JS_FreeValue(ctx, it);
}

// Covers the property order of a result object, the way the interpreter splits one on its stack,
// the order of reading done and value, and the rest array.
TEST_F(Calls, IteratorResultsAndRestArrays) {
  JSValue r = js_create_iterator_result(ctx, JS_NewString(ctx, "x"), true);
  JSPropertyEnum* tab;
  uint32_t len;
  ASSERT_EQ(JS_GetOwnPropertyNames(ctx, &tab, &len, r, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY), 0);
  // Stops the test here on a wrong count, since the two entries are read right below.
  ASSERT_EQ(len, 2u);
  EXPECT_EQ(tab[0].atom, static_cast<JSAtom>(JS_ATOM_value));
  EXPECT_EQ(tab[1].atom, static_cast<JSAtom>(JS_ATOM_done));
  JS_FreePropertyEnum(ctx, tab, len);
  // the interpreter's split of a result: value replaces it, done follows
  JSValue stack[2] = {r, JS_UNDEFINED};
  // The pointer is one past the result, like a stack top: slot 0 is both input and output for the
  // value, and slot 1 receives done.
  EXPECT_EQ(js_iterator_get_value_done(ctx, stack + 1), 0);
  EXPECT_EQ(utf8(ctx, stack[0]), "x");
  EXPECT_EQ(stack[1], JS_TRUE);
  JS_FreeValue(ctx, stack[0]);
  stack[0] = JS_NewInt32(ctx, 1);
  // On failure the offending value stays in its slot, so the test still finds the 1 there.
  EXPECT_EQ(js_iterator_get_value_done(ctx, stack + 1), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: iterator must return an object");
  EXPECT_EQ(stack[0], JS_NewInt32(ctx, 1));

  // "done" first; its getter's error stops before "value"
  JSValue obj = JS_NewObject(ctx);
  JSAtom done = JS_ATOM_done;
  JS_DefinePropertyGetSet(
      ctx, obj, done,
      cfunc(ctx, [](JSContext* c, JSValueConst, int, JSValueConst*) { return JS_ThrowTypeError(c, "done"); }),
      JS_UNDEFINED, JS_PROP_CONFIGURABLE);
  JS_DefinePropertyGetSet(
      ctx, obj, JS_ATOM_value,
      cfunc(ctx, [](JSContext* c, JSValueConst, int, JSValueConst*) { return JS_ThrowTypeError(c, "value"); }),
      JS_UNDEFINED, JS_PROP_CONFIGURABLE);
  // Starts as true so that the false afterwards shows the function wrote the flag even though it
  // failed.
  bool is_done = true;
  EXPECT_TRUE(JS_IsException(JS_IteratorGetCompleteValue(ctx, obj, &is_done)));
  EXPECT_FALSE(is_done);
  // Both getters throw, so the message tells which one ran first.
  EXPECT_EQ(take_error(ctx), "TypeError: done");
  JS_FreeValue(ctx, obj);
  JSValue r2 = js_create_iterator_result(ctx, JS_UNDEFINED, false);
  JS_SetPropertyStr(ctx, r2, "done", JS_NewString(ctx, "0"));  // a non-empty string is true
  // The flag is false from the failed call above, so the true below comes from converting "0": a
  // non-empty string counts as true whatever it spells.
  JS_FreeValue(ctx, JS_IteratorGetCompleteValue(ctx, r2, &is_done));
  EXPECT_TRUE(is_done);
  JS_FreeValue(ctx, r2);

  JSValue args[3] = {JS_NewInt32(ctx, 1), JS_NewInt32(ctx, 2), JS_NewInt32(ctx, 3)};
  // Collects the arguments from index 1 up to the count 3, that is 2 and 3, into a new array whose
  // first element is therefore 2.
  JSValue rest = js_build_rest(ctx, 1, 3, args);
  EXPECT_EQ(get(rest, "length"), "2");
  EXPECT_EQ(get(rest, "0"), "2");
  JS_FreeValue(ctx, rest);
}

// ---- object tests ----------------------------------------------------------------------------------------------

TEST_F(Calls, ObjectTests) {
  // Throwing and fetching the exception is a short way to obtain a genuine Error object.
  JS_ThrowInternalError(ctx, "e");
  JSValue err = JS_GetException(ctx);
  EXPECT_TRUE(JS_IsError(ctx, err));
  EXPECT_FALSE(JS_IsUncatchableError(ctx, err));
  // The mark sits on the error object itself and can be set after the object was created.
  JS_SetUncatchableError(ctx, err, 1);
  EXPECT_TRUE(JS_IsUncatchableError(ctx, err));
  JSValue obj = JS_NewObject(ctx);
  EXPECT_FALSE(JS_IsError(ctx, obj));
  EXPECT_TRUE(JS_IsPlainObject(ctx, obj));
  EXPECT_FALSE(JS_IsPlainObject(ctx, err));
  // The bit alone makes a plain object pass as a constructor; for a value that is not an object,
  // setting it reports false.
  EXPECT_TRUE(JS_SetConstructorBit(ctx, obj, 1));
  EXPECT_TRUE(JS_IsConstructor(ctx, obj));
  EXPECT_FALSE(JS_SetConstructorBit(ctx, JS_NewInt32(ctx, 1), 1));

  JSValue arr = JS_NewArray(ctx);
  // Being an array is not enough: the answer turns to 1 only after the "tag" property is set.
  EXPECT_EQ(JS_IsArrayWithTag(ctx, arr), 0);
  JS_SetPropertyStr(ctx, arr, "tag", JS_NewString(ctx, "div"));
  EXPECT_EQ(JS_IsArrayWithTag(ctx, arr), 1);
  EXPECT_EQ(text(JS_GetTagProperty(ctx, arr)), "div");
  EXPECT_EQ(JS_IsArrayWithTag(ctx, obj), 0);

  JSValue f = cfunc(ctx, describe_call, "describe", 3);
  EXPECT_TRUE(JS_IsFunctionOfContext(ctx, f));
  // The second context shares the runtime but not the function, which belongs to the context it
  // was created in.
  JSContext* other = JS_NewContext(rt);
  EXPECT_FALSE(JS_IsFunctionOfContext(other, f));
  JS_FreeContext(other);

  // prototypes of primitives
  JSValue num_proto = JS_GetPrototype(ctx, JS_NewInt32(ctx, 1));
  // The prototype is the context's own object, but the call returns an owned reference that has to
  // be released.
  EXPECT_EQ(num_proto, ctx->class_proto[JS_CLASS_NUMBER]);
  JS_FreeValue(ctx, num_proto);
  // A value without a prototype gives null here, not an exception.
  EXPECT_EQ(JS_GetPrototype(ctx, JS_UNDEFINED), JS_NULL);
  JSValue p = JS_GetPrototype(ctx, obj);
  EXPECT_EQ(p, ctx->class_proto[JS_CLASS_OBJECT]);
  JS_FreeValue(ctx, p);
  // an object made from Object.prototype has no class name
  EXPECT_EQ(JS_GetClassNameOfInstance(ctx, obj), JS_UNDEFINED);
  EXPECT_EQ(JS_GetConstructorName(ctx, f), JS_UNDEFINED);  // not a script function
  int64_t len;
  EXPECT_EQ(JS_GetLength(ctx, &len, arr), 0);
  JSValue d = JS_GetDateProto(ctx);
  EXPECT_EQ(d, ctx->class_proto[JS_CLASS_DATE]);
  JS_FreeValue(ctx, d);
  for (JSValue v : {err, obj, arr, f}) JS_FreeValue(ctx, v);

  // Rounds towards minus infinity: -7 / 2 is -3.5 and gives -4, where the C++ division would give
  // -3. The exact -8 / 2 must not be rounded down further.
  EXPECT_EQ(floor_div64(-7, 2), -4);
  EXPECT_EQ(floor_div64(7, 2), 3);
  EXPECT_EQ(floor_div64(-8, 2), -4);
  JSValue s = JS_NewString(ctx, "xFebMa");
  const char months[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  // The result is a zero-based month, so "Feb" at offset 1 gives 1. At offset 4 only "Ma" is left,
  // too short for a three-letter name, and at offset 0 "xFe" matches none.
  EXPECT_EQ(string_get_month(JS_VALUE_GET_STRING(s), 1, months, 12), 1);
  EXPECT_EQ(string_get_month(JS_VALUE_GET_STRING(s), 4, months, 12), -1);  // two left
  EXPECT_EQ(string_get_month(JS_VALUE_GET_STRING(s), 0, months, 12), -1);
  JS_FreeValue(ctx, s);
  // 2^53 - 1 is the largest safe integer. 2^53 is refused because 2^53 + 1 has no double of its
  // own and rounds to the same value.
  EXPECT_TRUE(is_safe_integer(9007199254740991.0));
  EXPECT_FALSE(is_safe_integer(9007199254740992.0));
  EXPECT_FALSE(is_safe_integer(0.5));
  uint8_t buf[9] = {};
  // Writes at an odd address on purpose. The order is little-endian: the low byte 08 comes first,
  // at buf[1], and the high byte 01 last, at buf[8].
  put_u64(buf + 1, 0x0102030405060708ull);
  EXPECT_EQ(buf[1], 0x08);
  EXPECT_EQ(buf[8], 0x01);
}

// ---- helpers of the built-ins ------------------------------------------------------------------------------------

TEST_F(Calls, JsonReviverWalk) {
  // a reviver that drops "drop", doubles numbers and logs the keys it sees
  static std::string seen;
  // A static outlives the test, so it is emptied in case the test runs again in the same process.
  seen.clear();
  JSValue reviver = cfunc(ctx, [](JSContext* c, JSValueConst holder, int, JSValueConst* argv) -> JSValue {
    std::string key = utf8(c, argv[0]);
    seen += key + ";";
    // Returning undefined removes the property instead of storing undefined in it.
    if (key == "drop") return JS_UNDEFINED;
    if (JS_VALUE_GET_TAG(argv[1]) == JS_TAG_INT) return JS_NewInt32(c, 2 * JS_VALUE_GET_INT(argv[1]));
    if (key == "b") JS_SetPropertyStr(c, holder, "late", JS_NewInt32(c, 1));  // not visited
    return JS_DupValue(c, argv[1]);
  });
  JSValue root = JS_NewObject(ctx);
  JSValue obj = JS_NewObject(ctx);
  JS_SetPropertyStr(ctx, obj, "b", JS_NewInt32(ctx, 1));
  JS_SetPropertyStr(ctx, obj, "drop", JS_NewInt32(ctx, 2));
  JSValue arr = JS_NewArray(ctx);
  JS_SetPropertyUint32(ctx, arr, 0, JS_NewInt32(ctx, 3));
  JS_SetPropertyUint32(ctx, arr, 1, JS_NewInt32(ctx, 4));
  JS_SetPropertyStr(ctx, obj, "arr", arr);
  JS_SetPropertyStr(ctx, root, "obj", obj);
  JSValue holder = JS_NewObject(ctx);
  // The walk reads its value out of a holder, so the root needs an object around it. The holder
  // takes over root, which already owns obj and through it arr.
  JS_SetPropertyStr(ctx, holder, "", root);
  JSValue r = internalize_json_property(ctx, holder, JS_ATOM_empty_string, reviver);
  ASSERT_FALSE(JS_IsException(r));
  // Children are visited before their parent: the elements 0 and 1 precede arr, arr precedes obj,
  // and the root comes last, with a key that prints nothing before its semicolon.
  EXPECT_EQ(seen, "b;drop;0;1;arr;obj;;");
  JSValue o = JS_GetPropertyStr(ctx, r, "obj");
  EXPECT_EQ(get(o, "b"), "2");
  EXPECT_EQ(get(o, "drop"), "undefined");
  JSValue a = JS_GetPropertyStr(ctx, o, "arr");
  // The second element was 4 and is doubled. The array itself has no integer tag, so the reviver
  // hands it back as it is.
  EXPECT_EQ(get(a, "1"), "8");
  for (JSValue v : {a, o, r, holder, reviver}) JS_FreeValue(ctx, v);
}

TEST_F(Calls, JsonValueFilter) {
  // No replacer is set at first, so the cases up to the replacer test see only toJSON and the
  // filtering by kind.
  JSONStringifyContext jsc = {JS_UNDEFINED, JS_UNDEFINED, JS_UNDEFINED, JS_UNDEFINED, JS_UNDEFINED, nullptr};
  JSValue key = JS_NewString(ctx, "k");
  JSValue holder = JS_NewObject(ctx);
  // toJSON replaces the value and receives the key
  JSValue obj = JS_NewObject(ctx);
  JS_SetPropertyStr(ctx, obj, "toJSON", cfunc(ctx, [](JSContext* c, JSValueConst, int, JSValueConst* argv) {
                      return JS_ConcatStrings(c, JS_NewString(c, "json:"), JS_DupValue(c, argv[0]));
                    }));
  // js_json_check consumes the value passed in and returns an owned one, hence the duplicate: obj
  // is still needed for the final free.
  EXPECT_EQ(text(js_json_check(ctx, &jsc, holder, JS_DupValue(ctx, obj), key)), "json:k");
  // a toJSON that is not a function leaves the value
  JSValue obj2 = JS_NewObject(ctx);
  JS_SetPropertyStr(ctx, obj2, "toJSON", JS_NewInt32(ctx, 1));
  JSValue same = js_json_check(ctx, &jsc, holder, JS_DupValue(ctx, obj2), key);
  // The same object comes back, not a copy, so the comparison is by identity.
  EXPECT_EQ(same, obj2);
  JS_FreeValue(ctx, same);
  // skipped kinds
  JSValue f = cfunc(ctx, describe_call, "describe", 3);
  // Undefined is the answer for kinds that JSON leaves out: functions, undefined, symbols and here
  // also the decimal type. Numbers pass unchanged.
  EXPECT_EQ(js_json_check(ctx, &jsc, holder, JS_DupValue(ctx, f), key), JS_UNDEFINED);
  EXPECT_EQ(js_json_check(ctx, &jsc, holder, JS_UNDEFINED, key), JS_UNDEFINED);
  EXPECT_EQ(js_json_check(ctx, &jsc, holder, JS_NewSymbolFromAtom(ctx, JS_ATOM_length, JS_ATOM_TYPE_SYMBOL), key),
            JS_UNDEFINED);
  EXPECT_EQ(js_json_check(ctx, &jsc, holder, JS_NewBigDecimal(ctx), key), JS_UNDEFINED);
  EXPECT_EQ(js_json_check(ctx, &jsc, holder, JS_NewInt32(ctx, 3), key), JS_NewInt32(ctx, 3));
  // a replacer function sees the holder, the key and the value
  JSValue replacer = cfunc(ctx, [](JSContext* c, JSValueConst this_val, int, JSValueConst* argv) {
    // Encodes two checks in one number: the units tell whether this is an object, the tens carry
    // the value. A holder object and the value 3 give 1 + 10 * 3 = 31.
    return JS_NewInt32(c, JS_IsObject(this_val) + 10 * JS_VALUE_GET_INT(argv[1]));
  });
  // The context borrows the replacer; the test keeps the only reference and frees it at the end.
  jsc.replacer_func = replacer;
  EXPECT_EQ(js_json_check(ctx, &jsc, holder, JS_NewInt32(ctx, 3), key), JS_NewInt32(ctx, 31));
  for (JSValue v : {key, holder, obj, obj2, f, replacer}) JS_FreeValue(ctx, v);
}

// Reuses one object through most of the steps, so their order matters: each property set here
// changes what the later checks see.
TEST_F(Calls, SmallTestsOfTheBuiltIns) {
  // unscopables
  JSValue obj = JS_NewObject(ctx);
  JSAtom x = JS_NewAtom(ctx, "x");
  EXPECT_EQ(js_has_unscopable(ctx, obj, x), 0);
  JSValue uns = JS_NewObject(ctx);
  JS_SetPropertyStr(ctx, uns, "x", JS_NewInt32(ctx, 1));
  // The list object is handed over to obj, so uns is not among the values freed at the end.
  JS_SetProperty(ctx, obj, JS_ATOM_Symbol_unscopables, uns);
  EXPECT_EQ(js_has_unscopable(ctx, obj, x), 1);
  JS_FreeAtom(ctx, x);
  // regular expressions by Symbol.match or by class
  EXPECT_EQ(js_is_regexp(ctx, obj), 0);
  // An object that is not a regular expression passes, since the flag requirement does not apply
  // to it.
  EXPECT_EQ(check_regexp_g_flag(ctx, obj), 0);
  // A true Symbol.match is enough to make a plain object count as a regular expression, which from
  // now on subjects it to the flag check.
  JS_SetProperty(ctx, obj, JS_ATOM_Symbol_match, JS_TRUE);
  EXPECT_EQ(js_is_regexp(ctx, obj), 1);
  // The object has no flags property yet, and undefined cannot be searched for a "g".
  EXPECT_EQ(check_regexp_g_flag(ctx, obj), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: cannot convert to object");
  JS_SetPropertyStr(ctx, obj, "flags", JS_NewString(ctx, "im"));
  EXPECT_EQ(check_regexp_g_flag(ctx, obj), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: regexp must have the 'g' flag");
  JS_SetPropertyStr(ctx, obj, "flags", JS_NewString(ctx, "gi"));
  EXPECT_EQ(check_regexp_g_flag(ctx, obj), 0);
  JSValue re = JS_NewObjectClass(ctx, JS_CLASS_REGEXP);
  EXPECT_EQ(js_is_regexp(ctx, re), 1);
  EXPECT_NE(js_get_regexp(ctx, re, true), nullptr);
  // This test goes by the class, not by Symbol.match, so obj is refused although js_is_regexp
  // accepts it.
  EXPECT_EQ(js_get_regexp(ctx, obj, true), nullptr);
  EXPECT_EQ(take_error(ctx), "TypeError: RegExp object expected");
  // Symbol.match takes precedence over the class: set to false, it makes a real RegExp object
  // answer 0.
  JS_SetProperty(ctx, re, JS_ATOM_Symbol_match, JS_FALSE);
  EXPECT_EQ(js_is_regexp(ctx, re), 0);
  // the pending-element counter
  JSValue counter = JS_NewArray(ctx);
  // The count is kept in element 0 of an array. The function answers 1 only when the count reaches
  // zero: 2 to 1 gives 0, 1 to 0 gives 1, and going up to 1 again gives 0.
  JS_SetPropertyUint32(ctx, counter, 0, JS_NewInt32(ctx, 2));
  EXPECT_EQ(remainingElementsCount_add(ctx, counter, -1), 0);
  EXPECT_EQ(remainingElementsCount_add(ctx, counter, -1), 1);
  EXPECT_EQ(remainingElementsCount_add(ctx, counter, 1), 0);
  // argument checks
  EXPECT_EQ(check_function(ctx, obj), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: not a function");
  JSValue sym = JS_NewSymbolFromAtom(ctx, JS_ATOM_length, JS_ATOM_TYPE_SYMBOL);
  JSValue wrapper = JS_ToObject(ctx, sym);
  JSValue back = js_thisSymbolValue(ctx, wrapper);
  // The wrapper object gives back the very symbol it was made from, not a new one with the same
  // description.
  EXPECT_EQ(back, sym);
  JS_FreeValue(ctx, back);
  EXPECT_TRUE(JS_IsException(js_thisSymbolValue(ctx, obj)));
  EXPECT_EQ(take_error(ctx), "TypeError: not a symbol");
  EXPECT_TRUE(JS_IsException(js_throw_type_error(ctx, JS_UNDEFINED, 0, nullptr)));
  EXPECT_EQ(take_error(ctx), "TypeError: invalid property access");
  for (JSValue v : {obj, re, counter, sym, wrapper}) JS_FreeValue(ctx, v);
}

// The embedding API's instanceof and copy of own data properties: an
// invalid right operand throws, Symbol.hasInstance is honoured, excluded
// keys and non-enumerable properties are not copied.
TEST_F(Calls, InstanceOfAndCopyingDataProperties) {
  const char* src_text =
      "class A {} class B extends A {}"
      "var odd = { [Symbol.hasInstance](v) { return v === 1 } };"
      "var src = {a: 1, b: 2}; Object.defineProperty(src, 'hidden', {value: 3});"
      "[new B(), A, odd, src, {b: 0}]";
  JSValue r = JS_Eval(ctx, src_text, strlen(src_text), "<t>", JS_EVAL_TYPE_GLOBAL);
  ASSERT_FALSE(JS_IsException(r));
  JSValue b = JS_GetPropertyUint32(ctx, r, 0), a = JS_GetPropertyUint32(ctx, r, 1);
  JSValue odd = JS_GetPropertyUint32(ctx, r, 2), src = JS_GetPropertyUint32(ctx, r, 3);
  JSValue excluded = JS_GetPropertyUint32(ctx, r, 4);
  // B extends A, so A.prototype is on the chain of b. A itself is a function and does not have its
  // own prototype object on its chain.
  EXPECT_EQ(JS_IsInstanceOf(ctx, b, a), 1);
  EXPECT_EQ(JS_IsInstanceOf(ctx, a, a), 0);
  // The custom Symbol.hasInstance decides alone, so even a primitive on the left can be an
  // instance.
  EXPECT_EQ(JS_IsInstanceOf(ctx, JS_NewInt32(ctx, 1), odd), 1);
  // Three outcomes have to be told apart: 1, 0, and -1 with an exception pending, so a caller must
  // not treat the result as a plain truth value.
  EXPECT_EQ(JS_IsInstanceOf(ctx, b, JS_NewInt32(ctx, 5)), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: invalid 'instanceof' right operand");
  JSValue target = JS_NewObject(ctx);
  // Only the keys of excluded count: its b holds 0 and still keeps src.b from being copied. The
  // property hidden is left out because defineProperty makes properties non-enumerable by default.
  EXPECT_EQ(JS_CopyOwnDataProperties(ctx, target, src, excluded, 0), 0);
  EXPECT_EQ(get(target, "a"), "1");
  EXPECT_EQ(get(target, "b"), "undefined");
  EXPECT_EQ(get(target, "hidden"), "undefined");
  // The elements were read from r as separate references, so each is released besides the array.
  for (JSValue v : {r, b, a, odd, src, excluded, target}) JS_FreeValue(ctx, v);
}

}  // namespace
