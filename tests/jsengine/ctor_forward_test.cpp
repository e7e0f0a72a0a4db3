// Constructors whose body only hands its arguments to a method of the new
// object run without the dispatch loop. Each row runs its constructions
// with such a constructor and with a twin whose extra parameter keeps it
// from being recognised (so its frame runs), both made on the same line,
// and the two must answer alike: the frame list, errors, getters, apply
// replaced, the arguments object made late and prototypes that run code.
#include <string>

#include "tests/jsengine/script_support.h"

#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_ctor_forward.h"

namespace {

// probe(level): the debugger's list of the locals of the frame at that
// level, as JSON.
JSValue locals_at(JSContext* c, JSValueConst, int, JSValueConst* argv) {
  int level;
  if (JS_ToInt32(c, &level, argv[0])) return JS_EXCEPTION;
  JSValue locals = JS_GetLocalVariables(c, level);
  if (JS_IsException(locals)) return locals;
  JSValue text = JS_JSONStringify(c, locals, JS_UNDEFINED, JS_UNDEFINED);
  JS_FreeValue(c, locals);
  return text;
}

class CtorForward : public jstest::script_fixture {
 protected:
  // The kind js_construct_script found for the global function `name`.
  uint32_t kind_of(const char* name) {
    JSValue f = JS_GetPropertyStr(ctx, ctx->global_obj, name);
    EXPECT_TRUE(JS_IsFunction(ctx, f));
    uint32_t kind = JS_VALUE_GET_OBJ(f)->u.func.function_bytecode->ctor_forward & 0xff;
    JS_FreeValue(ctx, f);
    return kind;
  }

  // Makes the global constructors `fast` (from src) and `slow` (src with
  // a parameter added), each on the first line of its own script.
  void make_pair(const std::string& src) {
    std::string slow = src;
    slow.replace(slow.find("()"), 2, "(unused)");
    // both anonymous, as backtraces name them
    ASSERT_EQ(run("var fast = [" + src + "][0];"), "");
    ASSERT_EQ(run("var slow = [" + slow + "][0];"), "");
  }
};

TEST_F(CtorForward, OnlyAForwardingBodyIsRecognised) {
  struct row {
    const char* src;
    uint32_t kind;
  };
  const row rows[] = {
      {"function () { this.initialize.apply(this, arguments); }", JS_CTOR_FORWARD_DROP},
      {"function () { 'use strict'; this.initialize.apply(this, arguments); }", JS_CTOR_FORWARD_DROP},
      {"function () { return this.initialize.apply(this, arguments); }", JS_CTOR_FORWARD_RETURN},
      {"function () { this.init.call(this, arguments); }", JS_CTOR_FORWARD_DROP},
      {"function (a) { this.initialize.apply(this, arguments); }", JS_CTOR_FORWARD_NONE},
      {"function () { this.initialize.apply(this, arguments); this.k = 1; }", JS_CTOR_FORWARD_NONE},
      {"function () { this.initialize.apply(null, arguments); }", JS_CTOR_FORWARD_NONE},
      {"function () { this.a.b.apply(this, arguments); }", JS_CTOR_FORWARD_NONE},
      {"function () { this.initialize.apply(this, arguments); return 1; }", JS_CTOR_FORWARD_NONE},
  };
  for (const row& r : rows) {
    ASSERT_EQ(run(std::string("var C = ") + r.src +
                  "; C.prototype.initialize = C.prototype.init = function () {};"
                  " C.prototype.a = { b: function () {} }; new C(); new C();"),
              "")
        << r.src;
    EXPECT_EQ(kind_of("C"), r.kind) << r.src;
  }
}

TEST_F(CtorForward, ConstructionsAnswerAsTheFrameWould) {
  struct row {
    const char* make;  // the constructor's source
    const char* test;  // a function of the constructor C giving text
  };
  const char* drop = "function () { this.initialize.apply(this, arguments); }";
  const char* ret = "function () { return this.initialize.apply(this, arguments); }";
  const row rows[] = {
      {drop,
       "function (C) { C.prototype.initialize = function (a, b) { this.s = a + b + arguments.length; }; var"
       " o; for (var i = 0; i < 3; i++) o = new C(1, 2, i); return o.s + ' ' + Object.keys(o); }"},
      // the frame list inside the method, and an error's through it
      {drop,
       "function (C) { C.prototype.initialize = function () { this.st = new Error('x').stack; }; var o; for"
       " (var i = 0; i < 3; i++) o = new C(); return o.st; }"},
      {drop,
       "function (C) { C.prototype.initialize = function (n) { if (n) throw new Error('deep'); }; var r ="
       " []; for (var i = 0; i < 3; i++) try { new C(i); } catch (e) { r.push(e.stack); } return"
       " r.join('|'); }"},
      {drop,
       "function (C) { C.prototype.initialize = JSON.parse; var r = []; for (var i = 0; i < 3; i++) try {"
       " new C('{'); } catch (e) { r.push(e.name, e.stack); } return r.join('|'); }"},
      // reads that run code or find no function
      {drop,
       "function (C) { var n = 0; Object.defineProperty(C.prototype, 'initialize', { get: function () {"
       " n++; return function (x) { this.x = x; }; } }); var o; for (var i = 0; i < 3; i++) o = new C(i);"
       " return o.x + ' ' + n; }"},
      {drop,
       "function (C) { var log = []; Object.setPrototypeOf(C.prototype, new Proxy({}, { get: function (t,"
       " k) { log.push(String(k)); return function (x) { this.x = x; }; } })); var o; for (var i = 0; i <"
       " 3; i++) o = new C(i); return o.x + ' ' + log; }"},
      {drop,
       "function (C) { var r = []; C.prototype.initialize = 3; for (var i = 0; i < 3; i++) try { new C(); }"
       " catch (e) { r.push(e.name + ': ' + e.message); } delete C.prototype.initialize; for (var i = 0; i"
       " < 3; i++) try { new C(); } catch (e) { r.push(e.name + ': ' + e.message); } return r.join(); }"},
      {drop,
       "function (C) { var r = []; C.prototype.initialize = class { constructor() { this.k = 1; } }; for"
       " (var i = 0; i < 3; i++) try { new C(); } catch (e) { r.push(e.name + ': ' + e.message); } return"
       " r.join(); }"},
      // the method replaced between constructions, on the object's own
      // prototype and below it
      {drop,
       "function (C) { var r = []; C.prototype.initialize = function () { this.v = 'a'; }; for (var i = 0;"
       " i < 6; i++) { if (i == 2) C.prototype.initialize = function () { this.v = 'b'; }; if (i == 4) {"
       " var p = Object.create(C.prototype); p.initialize = function () { this.v = 'c'; }; C.prototype = p;"
       " } r.push(new C().v); } return r.join(); }"},
      // apply replaced on the method, or for every function
      {drop,
       "function (C) { var f = function (x) { this.x = x; }; f.apply = function (t, l) { t.x = 'own ' +"
       " l.length + ' ' + Object.prototype.toString.call(l); }; C.prototype.initialize = f; var o; for (var"
       " i = 0; i < 3; i++) o = new C(1, 2); return o.x; }"},
      {drop,
       "function (C) { C.prototype.initialize = function (x) { this.x = x; }; var old ="
       " Function.prototype.apply; var o; try { Function.prototype.apply = function (t, l) { t.x = 'mine '"
       " + l[0] + ' ' + l.length; }; for (var i = 0; i < 3; i++) o = new C(i, 9); } finally {"
       " Function.prototype.apply = old; } return o.x; }"},
      // a method that is no script function
      {drop,
       "function (C) { C.prototype.initialize = function (a, b) { this.ab = [this.t, a, b].join(); }.bind({"
       " t: 'b' }); var o; for (var i = 0; i < 3; i++) o = new C(1, i); return String(o.ab) + ' ' +"
       " Object.keys(o); }"},
      {drop,
       "function (C) { C.prototype.initialize = Array.prototype.push; var o; for (var i = 0; i < 3; i++) o"
       " = new C(1, i); return o.length + ' ' + o[1]; }"},
      // the answer of the method: dropped, or returned when it is an object
      {drop,
       "function (C) { C.prototype.initialize = function () { return { other: 1 }; }; var o; for (var i ="
       " 0; i < 3; i++) o = new C(); return Object.keys(o) + ' ' + (o instanceof C); }"},
      {ret,
       "function (C) { C.prototype.initialize = function (k) { if (k) return { other: k }; this.own = 1;"
       " return 5; }; var r = []; for (var i = 0; i < 4; i++) { var o = new C(i & 1); r.push(Object.keys(o)"
       " + (o instanceof C)); } return r.join(); }"},
      // another new.target, a derived class, and a recursion that ends in the stack check
      {drop,
       "function (C) { C.prototype.initialize = function (x) { this.x = x; this.nt = new.target; };"
       " function Other() {} Other.prototype.initialize = C.prototype.initialize; var o; for (var i = 0; i"
       " < 3; i++) o = Reflect.construct(C, [i], Other); return o.x + ' ' + (o instanceof Other) + ' ' +"
       " o.nt; }"},
      {drop,
       "function (C) { C.prototype.initialize = function (x) { this.x = x; }; class D extends C {"
       " constructor(x) { super(x, 1); this.d = 1; } } var o; for (var i = 0; i < 3; i++) o = new D(i);"
       " return Object.keys(o) + ' ' + (o instanceof D); }"},
      {drop,
       "function (C) { var depth = 0; C.prototype.initialize = function () { depth++; new C(); }; try { new"
       " C(); } catch (e) { return e.name + ': ' + e.message + ' ' + (depth > 100); } }"},
  };
  for (const row& r : rows) {
    make_pair(r.make);
    std::string test = std::string("(") + r.test + ")";
    std::string expected = value(test + "(slow)");
    EXPECT_EQ(value(test + "(fast)"), expected) << r.test;
    EXPECT_NE(kind_of("fast"), JS_CTOR_FORWARD_NONE) << r.test;
    EXPECT_EQ(kind_of("slow"), JS_CTOR_FORWARD_NONE) << r.test;
    EXPECT_EQ(expected.find('!'), std::string::npos) << expected;
  }
}

// The frame is counted as one step of the interrupt budget, as the loop's
// entry counts it, and the debugger sees its locals as the frame has them
// at the call: this in its local, the arguments one not yet made.
TEST_F(CtorForward, TheFrameCountsItsStepAndShowsItsLocals) {
  make_pair("function () { this.initialize.apply(this, arguments); }");
  ASSERT_EQ(run("fast.prototype.initialize = slow.prototype.initialize = function (a) { this.a = a; };"
                " new fast(0); new fast(0); new slow(0);"),
            "");
  int used[2];
  const char* ctors[] = {"fast", "slow"};
  for (int i = 0; i < 2; i++) {
    std::string src = std::string("new ") + ctors[i] + "(1);";
    ctx->interrupt_counter = 1000000;
    ASSERT_EQ(run(src), "");
    used[i] = 1000000 - ctx->interrupt_counter;
  }
  EXPECT_EQ(used[0], used[1]);

  JS_SetPropertyStr(ctx, ctx->global_obj, "probe", JS_NewCFunction(ctx, locals_at, "probe", 1));
  // the probe's caller is the method (level 1), then apply's frame and the
  // constructor's
  EXPECT_EQ(value("fast.prototype.initialize = function (a) { this.a = a; this.seen = probe(3); };"
                  " var o; for (var i = 0; i < 3; i++) o = new fast(i); o.seen"),
            "{\"this\":{\"a\":2}}");
}

}  // namespace
