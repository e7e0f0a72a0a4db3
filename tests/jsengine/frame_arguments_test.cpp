// Functions whose `arguments` is only read make no arguments object. Each
// row's function runs beside a copy of itself that lets the object escape
// (so it is made at the entry, as it always was), on direct calls and calls
// through apply with fewer and more arguments than parameters, and must
// answer as the copy does; the row also says whether the function reads
// its frame, so a use the compiler should have turned away fails the row.
#include <string.h>

#include <string>
#include <vector>

#include "tests/jsengine/script_support.h"

#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/compiler/js_compiler.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/dvjs_engine.h"

namespace {

class FrameArguments : public jstest::script_fixture {
 protected:
  struct plan {
    bool reads_frame = false;   // one of the instructions that read the frame
    bool makes_object = false;  // an arguments object made at the entry
  };

  // What the code of the global function `name` does with `arguments`.
  plan plan_of(const char* name) {
    plan r;
    JSValue f = JS_GetPropertyStr(ctx, ctx->global_obj, name);
    EXPECT_TRUE(JS_IsFunction(ctx, f));
    JSFunctionBytecode* b = JS_VALUE_GET_OBJ(f)->u.func.function_bytecode;
    // the code of a function not yet run is made to be read
    EXPECT_EQ(js_bytecode_make_code(ctx, b), 0);
    for (int pos = 0; pos < b->byte_code_len; pos += short_opcode_info(b->byte_code_buf[pos]).size) {
      int op = b->byte_code_buf[pos];
      if (op == OP_get_arguments_length || op == OP_get_argument || op == OP_apply_arguments) r.reads_frame = true;
      if (op == OP_special_object && (b->byte_code_buf[pos + 1] == OP_SPECIAL_OBJECT_ARGUMENTS ||
                                      b->byte_code_buf[pos + 1] == OP_SPECIAL_OBJECT_MAPPED_ARGUMENTS))
        r.makes_object = true;
    }
    JS_FreeValue(ctx, f);
    return r;
  }

  // Every call of fn with each argument list, directly and through apply,
  // each answer as text.
  std::string answers(const char* fn, const std::vector<std::string>& lists) {
    std::string expr = "[";
    for (const std::string& l : lists) {
      expr += "show(function () { return " + std::string(fn) + "(" + l + "); }), ";
      expr += "show(function () { return " + std::string(fn) + ".apply(null, [" + l + "]); }), ";
    }
    return value(expr + "].join(' | ')");
  }

  static std::string with_escape(std::string src, const char* escape) {
    size_t at = src.find('@');
    return src.replace(at, 1, escape);
  }

  void SetUp() override {
    jstest::script_fixture::SetUp();
    run("function keep(o) {}\n"
        "function repr(v) {\n"
        "  if (Array.isArray(v)) return '[' + v.map(repr).join(',') + ']';\n"
        "  if (typeof v === 'string') return JSON.stringify(v);\n"
        "  if (typeof v === 'object' && v !== null) return Object.prototype.toString.call(v);\n"
        "  if (typeof v === 'number' && v === 0 && 1 / v < 0) return '-0';\n"
        "  return String(v);\n"
        "}\n"
        "function show(fn) { try { return repr(fn()); } catch (e) { return 'throws ' + e.name; } }\n"
        "function join() { return Array.prototype.join.call(arguments, '/') + ':' + arguments.length; }\n");
  }
};

TEST_F(FrameArguments, ReadsAnswerAsTheObjectWould) {
  struct row {
    const char* src;  // a function expression; "@" is where the copy lets the object escape
    std::vector<std::string> calls;
    bool reads_frame;
  };
  const std::vector<std::string> few_and_many = {"", "1", "1, 2", "1, 2, 3"};
  const std::vector<std::string> nine = {"", "1, 2", "1, 2, 3, 4, 5, 6, 7, 8", "1, 2, 3, 4, 5, 6, 7, 8, 9"};
  const row rows[] = {
      // sloppy functions with simple parameters: elements are the parameters below the count
      {"function (a, b) {@ return [arguments.length, arguments[0], arguments[1], arguments[2]]; }", few_and_many, true},
      {"function (a, b) {@ a = 'A'; b = 'B'; return [arguments[0], arguments[1], arguments.length]; }", few_and_many,
       true},
      {"function (a) {@ a = 1; return arguments.length; }", few_and_many, true},
      {"function (a) {@ return [arguments[(a = 'w', 0)], a]; }", few_and_many, true},
      {"function (a) {@ var set = function () { a = 'c'; }; set(); return [arguments[0], a]; }", few_and_many, true},
      {"function () {@ var s = 0; for (var i = 0; i < arguments.length; i++) s += arguments[i]; return s; }", nine,
       true},
      {"function () {@ return arguments[arguments.length - 1]; }", few_and_many, true},
      {"function (a) {@ { let k = 1; return arguments[k]; } }", few_and_many, true},
      // locals that only ever hold the object
      {"function () {@ var res = null; var a = arguments; for (var i = a.length - 1; i >= 0; i--) res = [a[i], res];"
       " return res; }",
       few_and_many, true},
      {"function (x) {@ var a = arguments; return [a[0], a.length, join.apply(null, a), arguments[1]]; }", few_and_many,
       true},
      {"function (x) {@ var a = arguments, b = a; return [b[0], a.length]; }", few_and_many, false},
      {"function (x) {@ var a = arguments; a = [5]; return a[0]; }", few_and_many, false},
      {"function (x) {@ var r = a; var a = arguments; return [r, a[0]]; }", few_and_many, false},
      {"function (x) {@ if (x) x++; var a = arguments; return a[0]; }", few_and_many, false},
      {"function (x) {@ for (var k = 0; k < 2; k++) { var a = arguments; } return a[0]; }", few_and_many, false},
      {"function (x) {@ var a = arguments; return (() => a[0])(); }", few_and_many, false},
      {"function (x) {@ var a = arguments; return typeof a; }", few_and_many, false},
      {"function (x) {'use strict';@ let a = arguments; return a[0]; }", few_and_many, false},
      // keys that are no index below the count read through the object
      {"function (a) {@ return [arguments[-1], arguments['0'], arguments[0.5], arguments[1e10], arguments['length'],"
       " arguments[NaN], typeof arguments[sym.iterator], arguments[2 - 1], arguments[4294967295], arguments[1.0]]; }",
       few_and_many, true},
      {"function (a) {@ Object.prototype[2] = 'p'; try { return [arguments[2], arguments[1], arguments[0]]; }"
       " finally { delete Object.prototype[2]; } }",
       few_and_many, true},
      // a getter finds the object made late, which later reads then go through
      {"function (a) {@ Object.defineProperty(Object.prototype, '7', { get() { return this; }, configurable: true });"
       " try { var o = arguments[7]; o[0] = 'set'; o.length = 5; return [a, arguments[0], arguments.length]; }"
       " finally { delete Object.prototype[7]; } }",
       few_and_many, true},
      // strict functions and those with a parameter list that is not simple keep the values as passed
      {"function (a, b) {'use strict';@ return [arguments[0], arguments[1], arguments.length]; }", few_and_many, true},
      {"function ({ x } = {}, b) {@ return [arguments.length, arguments[1], x]; }", {"", "{ x: 1 }, 2"}, true},
      {"function ([x], b) {@ return [arguments.length, arguments[1], x]; }", {"[1]", "[1], 2, 3"}, true},
      {"function (a) {'use strict';@ return [arguments[0], join.apply(null, arguments)]; }", few_and_many, true},
      // apply: the built-in one spreads the frame's values, anything else gets the object
      {"function (a) {@ return join.apply(this, arguments); }", nine, true},
      {"function (a, b) {@ a = 'A'; return join.apply(this, arguments); }", few_and_many, true},
      {"function (a, b) {@ var set = function () { b = 'late'; };"
       " return (function (x) { set(); return [x, arguments[1], arguments.length]; }).apply(this, arguments); }",
       few_and_many, true},
      {"function () {@ var old = Function.prototype.apply;"
       " Function.prototype.apply = function (t, l) { return 'mine ' + l.length + ' ' + repr(l); };"
       " try { return join.apply(null, arguments); } finally { Function.prototype.apply = old; } }",
       few_and_many, true},
      // a callee that writes its parameters: this frame sees its own values after the call, or in a
      // handler the call's throw reaches; a frame that ends with the call may lend its slots
      {"function (a, b) {@ var r = (function (x, y) { x = 'X'; y = [y]; return [x, y]; }).apply(this, arguments);"
       " return [r, a, b, arguments[0], arguments[1], arguments.length]; }",
       few_and_many, true},
      {"function (a) {@ try { (function (x) { x = 'X'; throw 0; }).apply(this, arguments); return; }"
       " catch (e) { return [a, arguments[0]]; } }",
       few_and_many, true},
      {"function (a) {@ try { (function (x) { x = 'X'; }).apply(this, arguments); }"
       " finally { return [a, arguments[0]]; } }",
       few_and_many, true},
      {"function (a) {@ return (function (x, y) { x = {}; y = 'Y' + x; return [x === arguments[0], y, "
       "arguments.length]; })"
       ".apply(this, arguments); }",
       few_and_many, true},
      {"function () {@ (function (x) { x = [x]; this.r = x; }).apply(this, arguments); }", few_and_many, true},
      {"function () {@ var o = { apply: Function.prototype.apply }; return o.apply(null, arguments); }", few_and_many,
       true},
      {"function () {@ var o = { get apply() { return function (t, l) { return 'got ' + l.length + repr(l); }; } };"
       " return o.apply(null, arguments); }",
       few_and_many, true},
      {"function () {@ return String.prototype.concat.call('x', arguments); }", few_and_many, true},
      {"function () {@ return Math.max.apply(null, arguments); }", few_and_many, true},
      // uses that need the object from the start
      {"function (a) {@ arguments[0] = 'set'; return a; }", few_and_many, false},
      {"function (a) {@ arguments[0]++; return a; }", few_and_many, false},
      {"function (a) {@ delete arguments[0]; return [a, arguments[0]]; }", few_and_many, false},
      {"function (a) {@ arguments.length = 0; return [a, arguments.length]; }", few_and_many, false},
      {"function (a) {@ return typeof arguments; }", few_and_many, false},
      {"function (a) {@ return typeof arguments.callee; }", few_and_many, false},
      {"function (a) {@ return (() => arguments[0])(); }", few_and_many, false},
      {"function (a) {@ return eval('arguments[0]'); }", few_and_many, false},
      {"function (a) {@ with ({}) return arguments[0]; }", few_and_many, false},
      {"function (a) {@ try { return arguments[0](); } catch (e) { return e.name; } }", {"", "function () {}"}, false},
      {"function (a) {@ return [...arguments].length; }", few_and_many, false},
      {"function (a) {@ return join(arguments); }", few_and_many, false},
      {"function (a) {@ return join.call(arguments, 1); }", few_and_many, false},
      {"function (a) {@ var n = 0; for (var v of arguments) n++; return n; }", few_and_many, false},
      {"function (a) {@ return arguments?.length; }", few_and_many, false},
      {"function (a) {@ return arguments[a ? 0 : 1]; }", few_and_many, false},
      {"function (a) {@ var arguments = [9]; return arguments[0]; }", few_and_many, false},
      {"function (a) {@ function arguments() {} return arguments.length; }", few_and_many, false},
      {"function (a, b = 2) {@ return [arguments[0], arguments[1], arguments.length]; }", few_and_many, false},
      // the rest parameter is stored over the values as passed
      {"function (a, ...r) {@ return [arguments.length, arguments[0], arguments[1], r.length]; }", few_and_many, false},
      {"function (a) {'use strict';@ a = 'A'; return arguments[0]; }", few_and_many, false},
      {"function (a) {'use strict';@ (function () { a; })(); return arguments[0]; }", few_and_many, false},
  };
  for (const row& r : rows) {
    ASSERT_EQ(run("var f = " + with_escape(r.src, "") + ";\nvar g = " + with_escape(r.src, " keep(arguments);")), "")
        << r.src;
    plan fp = plan_of("f");
    EXPECT_EQ(fp.reads_frame, r.reads_frame) << r.src;
    EXPECT_EQ(fp.makes_object, !r.reads_frame) << r.src;
    EXPECT_TRUE(plan_of("g").makes_object) << r.src;
    std::string expected = answers("g", r.calls);
    EXPECT_EQ(answers("f", r.calls), expected) << r.src;
    EXPECT_EQ(expected.find("!"), std::string::npos) << expected;
  }
}

// A method whose apply call is the last thing it does, the pattern of
// constructors that hand their arguments on, and a backtrace through it.
TEST_F(FrameArguments, ApplyPassesTheFrameOnAsApplyWould) {
  EXPECT_EQ(value("function Klass() { this.init.apply(this, arguments); }\n"
                  "Klass.prototype.init = function (x, y) { this.sum = x + y + arguments.length; };\n"
                  "var k = new Klass(3, 4, 5); [k.sum, Object.keys(k).join()].join()"),
            "10,sum");
  EXPECT_EQ(value("function tail() { 'use strict'; return join.apply(this, arguments); } tail(1, 2)"), "1/2:2");
  std::string stack = error_of(
      "function thrower() { throw new Error('deep'); }\n"
      "function passOn() { return thrower.apply(this, arguments); }\n"
      "passOn(1, 2);\n");
  EXPECT_NE(stack.find("at thrower (test.js:1)\n    at apply (native)\n    at passOn (test.js:2)"), std::string::npos)
      << stack;
  // a recursion through apply still ends in the stack check
  EXPECT_EQ(value("function deep() { return deep.apply(this, arguments); }"
                  " try { deep(1, 2); } catch (e) { e.name + ': ' + e.message }"),
            "InternalError: stack overflow");
  // a callee that is no function: apply's own error
  EXPECT_EQ(value("function bad() { return Function.prototype.apply.apply(1, arguments); }"
                  " try { bad(); } catch (e) { e.name + ': ' + e.message }"),
            "TypeError: not a function");
}

// A frame called from native code with values its caller keeps (a bound
// function's own values, an array's callback arguments) lends none of
// them through apply: its callee may overwrite its parameters, and must
// not release values that are not its own.
TEST_F(FrameArguments, ApplyLendsNoValueTheNativeCallerKeeps) {
  ASSERT_EQ(run("function take(a, b) { a = 0; b = 0; }\n"
                "function Klass() { this.init.apply(this, arguments); }\n"
                "Klass.prototype.init = take;\n"
                "function passOn() { take.apply(this, arguments); }\n"),
            "");
  const char* const rows[] = {
      "var B = Klass.bind(null, o, [o]); for (var i = 0; i < 4; i++) new B();",
      "var B = passOn.bind(null, o, [o]); for (var i = 0; i < 4; i++) B();",
      "var B = passOn.bind(null, o); for (var i = 0; i < 4; i++) B([o]);",
      "var a = [o, [o]]; for (var i = 0; i < 4; i++) a.forEach(passOn);",
      "var a = [o, [o]]; for (var i = 0; i < 4; i++) a.map(passOn);",
      "for (var i = 0; i < 4; i++) Reflect.construct(Klass, [o, [o]]);",
      "for (var i = 0; i < 4; i++) Reflect.apply(passOn, null, [o, [o]]);",
  };
  for (const char* src : rows) {
    EXPECT_EQ(value(std::string("(function () { var o = { v: 1 };\n") + src +
                    "\nvar ws = []; for (var i = 0; i < 50; i++) ws.push({ w: i });"
                    " return [o.v, typeof B === 'function' ? B.length : '-', ws[49].w].join(); })()"),
              std::string(strstr(src, "bind") ? "1,0,49" : "1,-,49"))
        << src;
  }
}

}  // namespace
