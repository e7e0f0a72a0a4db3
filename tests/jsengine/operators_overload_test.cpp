// Operator sets: every overloadable operator reaching the functions of an
// operator set, the choice between two sets (same set, pair tables of the
// newer set, own functions as the fall-back), mixing with primitive values
// and the errors of lookup and of Operators.create.
#include <string>

#include "tests/jsengine/builtin_case_table.h"

#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

namespace {

using jstest::script_case;

class operators_overload_test : public jstest::builtin_fixture {
 protected:
  void SetUp() override {
    builtin_fixture::SetUp();
    // what the host's script-context set-up adds to a new context
    JS_InitBigFloat(ctx);
    JS_InitBigDecimal(ctx);
    JS_InitOperators(ctx);
    JS_EnableBignumExt(ctx, 1);
    // V: every operator logs its name and arguments; "==" and "<" compare
    // the tags, so the argument order shows in the result
    ASSERT_EQ(value("var log = [];"
                    "function show(x) { return (x && x.tag) ? x.tag : typeof x + ':' + String(x); }"
                    "var names = ['+','-','*','/','%','**','|','&','^','<<','>>','>>>','==','<',"
                    "             'pos','neg','++','--','~'];"
                    "var vops = {};"
                    "names.forEach(function(n) { vops[n] = function(a, b) {"
                    "  log.push(n + ' ' + show(a) + (arguments.length > 1 ? ' ' + show(b) : ''));"
                    "  return n === '==' ? a.tag === b.tag : n === '<' ? a.tag < b.tag : 'r' + n; }; });"
                    "class V extends Operators(vops) { constructor(tag) { super(); this.tag = tag; } }"
                    "var a = new V('a'), b = new V('b');"
                    "function logged(f) { log = []; var r = f(); return String(r) + ' | ' + log.join(';'); }"
                    "'ok'"),
              "ok");
  }
};

TEST_F(operators_overload_test, every_operator_of_one_set) {
  const script_case cases[] = {
      {"logged(() => a + b)", "r+ | + a b"},
      {"logged(() => a - b)", "r- | - a b"},
      {"logged(() => a * b)", "r* | * a b"},
      {"logged(() => a / b)", "r/ | / a b"},
      {"logged(() => a % b)", "r% | % a b"},
      {"logged(() => a ** b)", "r** | ** a b"},
      {"logged(() => a | b)", "r| | | a b"},
      {"logged(() => a & b)", "r& | & a b"},
      {"logged(() => a ^ b)", "r^ | ^ a b"},
      {"logged(() => a << b)", "r<< | << a b"},
      {"logged(() => a >> b)", "r>> | >> a b"},
      // >>> never asks the operator sets: both objects become NaN, then 0
      {"logged(() => a >>> b)", "0 | "},
      {"logged(() => a == b)", "false | == a b"},
      {"logged(() => a != b)", "true | == a b"},
      {"logged(() => a == a)", "true | == a a"},
      // the one "<" function serves all four, swapping and inverting
      {"logged(() => a < b)", "true | < a b"},
      {"logged(() => a <= b)", "true | < b a"},
      {"logged(() => a > b)", "false | < b a"},
      {"logged(() => a >= b)", "false | < a b"},
      {"logged(() => b <= a)", "false | < a b"},
      {"logged(() => +a)", "rpos | pos a"},
      {"logged(() => -a)", "rneg | neg a"},
      {"logged(() => { var x = a; return ++x; })", "r++ | ++ a"},
      {"logged(() => { var x = a; return --x; })", "r-- | -- a"},
      {"logged(() => ~a)", "r~ | ~ a"},
      // strict equality and strings never ask
      {"logged(() => a === a)", "true | "},
      {"logged(() => 'x' + a)", "x[object Object] | "},
      {"logged(() => a == null)", "false | "},
  };
  run_cases(cases);
}

TEST_F(operators_overload_test, mixing_with_primitive_values) {
  const script_case cases[] = {
      // no pair entry for Number: the object's own function, the number
      // passed converted (ToNumeric for arithmetic, ToPrimitive for +)
      {"logged(() => a + 1)", "r+ | + a number:1"},
      {"logged(() => '2' * a)", "r* | * number:2 a"},
      {"logged(() => a + '2')", "[object Object]2 | "},
      {"logged(() => a < true)", "false | < a boolean:true"},
      {"logged(() => a + true)", "r+ | + a boolean:true"},
      {"logged(() => a == 'a')", "false | == a string:a"},
      // a pair description names the side where the other type stands
      {"class W extends Operators({ '+': (x, y) => 'W+W' },"
       "  { left: Number, '+': (x, y) => 'N+W ' + x, '*': (x, y) => 'N*W' },"
       "  { right: Number, '+': (x, y) => 'W+N ' + y }) {}"
       "var w = new W(); [w + 2, 2 + w, w + w, 3 * w, w + 1n].join()",
       "W+N 2,N+W 2,W+W,N*W,W+W"},
      // nothing for * with w on the left: own functions of both sides, then
      // the error naming the operator
      {"w * 3", "!TypeError: operator *: no function defined"},
      {"w - w", "!TypeError: operator -: no function defined"},
      {"-w", "!TypeError: no overloaded operator neg"},
      {"~w", "!TypeError: no overloaded operator ~"},
      // BigFloat and BigDecimal values have primitive sets too
      {"logged(() => a * BigFloat(2)).replace(/:.*/, '')", "r* | * a bigfloat"},
      {"logged(() => BigDecimal(3) - a)", "r- | - bigdecimal:3 a"},
  };
  run_cases(cases);
}

TEST_F(operators_overload_test, two_user_types) {
  // P is older than Q; Q describes the mixed pairs, each side separately
  ASSERT_EQ(value("class P extends Operators({ '*': (x, y) => 'P*P', '-': (x, y) => 'P-' }) {}"
                  "class Q extends Operators({ '*': (x, y) => 'Q*Q' },"
                  "  { left: P, '*': (x, y) => 'P*Q', '<': (x, y) => undefined },"
                  "  { right: P, '-': (x, y) => 'Q-P' }) {}"
                  "var p = new P(), q = new Q(); 'ok'"),
            "ok");
  const script_case cases[] = {
      {"[p * p, q * q, p * q].join()", "P*P,Q*Q,P*Q"},
      // q * p: Q's left table has no "*" for P: Q's own, then P's own
      {"q * p", "Q*Q"},
      {"[q - p, p - q].join()", "Q-P,P-"},
      // an undefined "<" result makes every relational operator false
      {"[p < q, p <= q, p > q, p >= q].join()", "false,false,false,false"},
  };
  run_cases(cases);
}

TEST_F(operators_overload_test, operator_set_creation_and_errors) {
  const script_case cases[] = {
      {"var s = Operators.create({ '+': function() {} }); protoOf(s) === null", "true"},
      {"Operators.create({ '+': 1 })", "!TypeError: not a function"},
      {"Operators.create({}, { '+': function() {} })", "!TypeError: left or right property must be present"},
      {"Operators.create({}, { left: Object })", "!TypeError: OperatorSet object expected"},
      {"Operators.create({}, { right: function() {} })", "!TypeError: OperatorSet object expected"},
      // a pair operator that is not a function
      {"Operators.create({}, { left: Number, '-': 'x' })", "!TypeError: not a function"},
      {"[Operators.length, Operators.create.length, Operators.updateBigIntOperators.length].join()", "1,1,2"},
      // the default sets of the primitive types have no functions
      {"var k = Object.getOwnPropertySymbols(Number.prototype);"
       " k.length === 1 && Object.getOwnPropertyDescriptor(Number.prototype, k[0]).writable",
       "false"},
      // a value whose operatorSet property is not a set
      {"var os = Object.getOwnPropertySymbols(Number.prototype)[0];"
       " var o = {}; o[os] = 1; o + 1",
       "!TypeError: OperatorSet object expected"},
      {"var o2 = {}; o2[os] = 1; -o2", "!TypeError: OperatorSet object expected"},
      // a getter that throws aborts the operator
      {"var o3 = {}; Object.defineProperty(o3, os, { get() { throw new RangeError('no'); } }); o3 * 2",
       "!RangeError: no"},
      {"Operators.updateBigIntOperators({ '/': 1 })", "!TypeError: not a function"},
      {"Operators.updateBigIntOperators({ '/': (x, y) => 1, '**': null })", "undefined"},
      // BigInt's own "/" serves the big-integer division of math mode
      {"Operators.updateBigIntOperators({ '/': (x, y) => 'div ' + x + ',' + y });"
       " var m1 = (function() { 'use math'; return 7 / 2; })();"
       " Operators.updateBigIntOperators({ '/': null });"
       " var m2 = (function() { 'use math'; return 7 / 2; })(); m1 + ' ' + (m2 !== m1)",
       "div 7,2 true"},
      // a function may take itself out of the set during its call
      {"Operators.updateBigIntOperators({ '/': function(x, y) {"
       "  Operators.updateBigIntOperators({ '/': null }); var g = []; for (var i = 0; i < 100; i++) g.push({});"
       "  return 'once ' + (x + y); } });"
       " (function() { 'use math'; var r1 = 7 / 2, r2 = 7 / 2; return r1 + ' ' + (r2 !== r1); })()",
       "once 9 true"},
  };
  run_cases(cases);
}

// The serial counter is bounded; an exhausted one refuses new sets.
TEST_F(operators_overload_test, too_many_operator_sets) {
  rt->operator_count = UINT32_MAX;
  EXPECT_EQ(value("Operators.create({})"), "!TypeError: too many operators");
  rt->operator_count = 1000;
  EXPECT_EQ(value("typeof Operators.create({})"), "object");
}

// Without the installer no set is consulted: objects convert as usual.
TEST_F(operators_overload_test, off_without_the_flag) {
  ctx->allow_operator_overloading = 0;
  EXPECT_EQ(value("logged(() => a * 2)"), "NaN | ");
  ctx->allow_operator_overloading = 1;
  EXPECT_EQ(value("logged(() => a * 2)"), "r* | * a number:2");
}

// A native table becomes a prototype's own operator set: its functions get
// the operands in source order, the set property is fixed, and a table the
// set cannot be made from leaves the prototype without one and nothing
// pending.
JSValue native_plus(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  std::string text = "plus ";
  for (int i = 0; i < argc; ++i) {
    JSValue tag = JS_GetPropertyStr(ctx, argv[i], "tag");
    const char* s = JS_ToCString(ctx, tag);
    text += s ? s : "?";
    JS_FreeCString(ctx, s);
    JS_FreeValue(ctx, tag);
  }
  return JS_NewString(ctx, text.c_str());
}
JSValue native_neg(JSContext* ctx, JSValueConst, int, JSValueConst*) { return JS_NewString(ctx, "negated"); }

TEST_F(operators_overload_test, SetOperatorsOnANativePrototype) {
  static const JSCFunctionListEntry ops[] = {
      JS_CFUNC_DEF("+", 2, native_plus),
      JS_CFUNC_DEF("neg", 1, native_neg),
  };
  static const JSCFunctionListEntry bad[] = {
      JS_PROP_STRING_DEF("+", "not a function", JS_PROP_CONFIGURABLE),
  };
  JSValue proto = JS_NewObject(ctx);
  JS_SetOperators(ctx, proto, ops, 2);
  JSValue broken = JS_NewObject(ctx);
  JS_SetOperators(ctx, broken, bad, 1);
  JSValue pending = JS_GetException(ctx);
  EXPECT_TRUE(JS_IsNull(pending));
  JS_FreeValue(ctx, pending);
  JS_SetOperators(ctx, JS_UNDEFINED, ops, 2);  // no target: nothing happens
  JSValue global = JS_GetGlobalObject(ctx);
  JS_SetPropertyStr(ctx, global, "NP", proto);
  JS_SetPropertyStr(ctx, global, "BP", broken);
  JS_FreeValue(ctx, global);
  const script_case cases[] = {
      {"var n = Object.create(NP); n.tag = 'n'; var m = Object.create(NP); m.tag = 'm'; n + m", "plus nm"},
      // the right operand's set serves when the left is a number
      {"2 + Object.assign(Object.create(NP), {tag: 'x'})", "plus undefinedx"},
      {"-n", "negated"},
      // no "*" in the table
      {"n * m", "!TypeError: operator *: no function defined"},
      {"var d = Object.getOwnPropertyDescriptor(NP, Symbol.operatorSet);"
       "[d.writable, d.enumerable, d.configurable].join()",
       "false,false,false"},
      {"Object.getOwnPropertySymbols(BP).length", "0"},
  };
  run_cases(cases);
}

}  // namespace
