// The interpreter on compiled functions built by hand (instruction
// sequences the compiler never emits: corrupted return positions, bad
// operands, suspension and resumption of frames) and on scripts where the
// host's hooks take part: interrupts, the debug hook, arguments objects
// seen from native code.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/compiler/js_compiler.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_gc.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_closure.h"
#include "engine/jsengine/interpreter/js_frame.h"
#include "tests/jsengine/script_support.h"

namespace {

using jstest::take_error;

// A compiled function written instruction by instruction.
struct hand_function {
  std::vector<uint8_t> code;
  std::vector<JSValue> cpool;  // taken over by make()
  int arg_count = 0;
  int var_count = 0;
  int stack_size = 16;
  int func_kind = JS_FUNC_NORMAL;

  hand_function& op(int opcode) {
    code.push_back(static_cast<uint8_t>(opcode));
    return *this;
  }
  hand_function& u8(int v) { return op(v); }
  hand_function& u16(int v) {
    code.push_back(static_cast<uint8_t>(v));
    code.push_back(static_cast<uint8_t>(v >> 8));
    return *this;
  }
  hand_function& u32(uint32_t v) {
    for (int i = 0; i < 4; i++) code.push_back(static_cast<uint8_t>(v >> (8 * i)));
    return *this;
  }
  int pos() const { return static_cast<int>(code.size()); }
  // patches the 32-bit jump offset at `at` to reach `target`
  void patch(int at, int target) {
    uint32_t v = static_cast<uint32_t>(target - at);
    for (int i = 0; i < 4; i++) code[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }

  // The function object. Like the compiler's records, the constant pool
  // and the code share one block with the record.
  JSValue make(JSContext* ctx) {
    size_t cpool_bytes = cpool.size() * sizeof(JSValue);
    size_t total = sizeof(JSFunctionBytecode) + cpool_bytes + code.size();
    auto* b = static_cast<JSFunctionBytecode*>(js_mallocz(ctx, total));
    b->header.ref_count = 1;
    add_gc_object(ctx->rt, &b->header, JS_GC_OBJ_TYPE_FUNCTION_BYTECODE);
    b->func_kind = func_kind;
    b->cpool = reinterpret_cast<JSValue*>(b + 1);
    b->cpool_count = static_cast<int>(cpool.size());
    for (size_t i = 0; i < cpool.size(); i++) b->cpool[i] = cpool[i];
    b->byte_code_buf = reinterpret_cast<uint8_t*>(b + 1) + cpool_bytes;
    b->byte_code_len = static_cast<int>(code.size());
    memcpy(b->byte_code_buf, code.data(), code.size());
    b->arg_count = static_cast<uint16_t>(arg_count);
    b->defined_arg_count = static_cast<uint16_t>(arg_count);
    b->var_count = static_cast<uint16_t>(var_count);
    b->stack_size = static_cast<uint16_t>(stack_size);
    b->realm = JS_DupContext(ctx);
    cpool.clear();
    return js_closure(ctx, JS_MKPTR(JS_TAG_FUNCTION_BYTECODE, b), nullptr, nullptr);
  }
};

class Interp : public jstest::script_fixture {
 protected:
  // Calls a hand-built function with no arguments: the result as text, or
  // "!Name: message".
  std::string call(hand_function& hf) {
    JSValue f = hf.make(ctx);
    EXPECT_FALSE(JS_IsException(f));
    JSValue r = JS_Call(ctx, f, JS_UNDEFINED, 0, nullptr);
    JS_FreeValue(ctx, f);
    if (JS_IsException(r)) return "!" + take_error(ctx);
    std::string s = jstest::utf8(ctx, r);
    JS_FreeValue(ctx, r);
    return s;
  }
  // Calls f with the arguments: the result as text, or "!" and the thrown
  // value's message.
  std::string call_value(JSValueConst f, JSValueConst this_obj, int argc, JSValue* argv) {
    JSValue r = JS_Call(ctx, f, this_obj, argc, argv);
    if (!JS_IsException(r)) {
      std::string s = jstest::utf8(ctx, r);
      JS_FreeValue(ctx, r);
      return s;
    }
    JSValue e = JS_GetException(ctx);
    JSValue message = JS_GetPropertyStr(ctx, e, "message");
    std::string s = "!" + jstest::utf8(ctx, message);
    JS_FreeValue(ctx, message);
    JS_FreeValue(ctx, e);
    return s;
  }
  // The global "odd": an object that acts as undefined, which the loose
  // tests take as equal to null and undefined only.
  void define_odd() {
    JSValue odd = JS_NewObject(ctx);
    JS_SetIsHTMLDDA(ctx, odd);
    JS_DefinePropertyValueStr(ctx, ctx->global_obj, "odd", odd, JS_PROP_C_W_E);
  }
};

// ---- failures of corrupted code -----------------------------------------------------------------------

TEST_F(Interp, InvalidOpcodesAreRejectedWithTheirPosition) {
  // the compiler's own field forms never reach final code
  for (int opcode : {0, int(OP_get_field), int(OP_get_field2), int(OP_put_field)}) {
    hand_function hf;
    hf.op(OP_push_1).op(opcode).op(OP_return);
    char expected[96];
    snprintf(expected, sizeof(expected), "!InternalError: invalid opcode: pc=1 opcode=0x%02x", opcode);
    EXPECT_EQ(call(hf), expected);
  }
  // a valid opcode with an operand no compiler writes
  hand_function hf;
  hf.op(OP_push_1).op(OP_special_object).u8(9).op(OP_return);
  EXPECT_EQ(call(hf), "!InternalError: invalid opcode: pc=1 opcode=0x0c");
}

TEST_F(Interp, FinallyReturnNeedsAPositionInsideTheCode) {
  hand_function out_of_range;
  out_of_range.op(OP_push_i32).u32(100000).op(OP_ret);
  EXPECT_EQ(call(out_of_range), "!InternalError: invalid ret value");
  hand_function not_int;
  not_int.op(OP_push_true).op(OP_ret);
  EXPECT_EQ(call(not_int), "!InternalError: invalid ret value");
  // the sound path: call_finally pushes the return position, ret jumps back
  hand_function ok;
  int at = ok.op(OP_gosub).pos();
  ok.u32(0).op(OP_push_i8).u8(7).op(OP_return);
  int fin = ok.pos();
  ok.op(OP_ret);
  ok.patch(at, fin);
  EXPECT_EQ(call(ok), "7");
}

TEST_F(Interp, ThrowErrorKinds) {
  struct {
    int kind;
    const char* expected;
  } cases[] = {
      {JS_THROW_VAR_RO, "!TypeError: 'length' is read-only"},
      {JS_THROW_VAR_REDECL, "!SyntaxError: redeclaration of 'length'"},
      {JS_THROW_VAR_UNINITIALIZED, "!ReferenceError: length is not initialized"},
      {JS_THROW_ERROR_DELETE_SUPER, "!ReferenceError: unsupported reference to 'super'"},
      {JS_THROW_ERROR_ITERATOR_THROW, "!TypeError: iterator does not have a throw method"},
      {7, "!InternalError: invalid throw var type 7"},
  };
  for (auto& c : cases) {
    hand_function hf;
    hf.op(OP_throw_error).u32(JS_ATOM_length).u8(c.kind);
    EXPECT_EQ(call(hf), c.expected);
  }
}

TEST_F(Interp, IteratorCloseReturnNeedsTheLoopValues) {
  hand_function hf;
  hf.op(OP_push_1).op(OP_push_2).op(OP_iterator_close_return).op(OP_return);
  EXPECT_EQ(call(hf), "!InternalError: iterator_close_return");
}

TEST_F(Interp, AppendNeedsAnIntegerIndex) {
  hand_function hf;
  hf.op(OP_array_from).u16(0).op(OP_push_true).op(OP_object).op(OP_append).op(OP_return);
  EXPECT_EQ(call(hf), "!InternalError: invalid index for append");
}

TEST_F(Interp, RegExpLiteralTakesTwoStrings) {
  hand_function bad;
  bad.op(OP_push_1).op(OP_push_const8).u8(0).op(OP_regexp).op(OP_return);
  bad.cpool.push_back(JS_NewString(ctx, "a+"));
  EXPECT_EQ(call(bad), "!TypeError: string expected");

  hand_function good;
  good.op(OP_push_const8).u8(0).op(OP_push_const8).u8(1).op(OP_regexp).op(OP_return);
  good.cpool.push_back(JS_NewString(ctx, "a+"));
  good.cpool.push_back(JS_NewString(ctx, "\x01\x02"));
  JSValue f = good.make(ctx);
  JSValue re = JS_Call(ctx, f, JS_UNDEFINED, 0, nullptr);
  JS_FreeValue(ctx, f);
  ASSERT_TRUE(JS_IsObject(re));
  JSObject* p = JS_VALUE_GET_OBJ(re);
  EXPECT_EQ(p->class_id, JS_CLASS_REGEXP);
  EXPECT_EQ(jstest::utf8(ctx, JS_MKPTR(JS_TAG_STRING, p->u.regexp.pattern)), "a+");
  EXPECT_EQ(jstest::own_flags(re, JS_ATOM_lastIndex), JS_PROP_WRITABLE);
  EXPECT_EQ(JS_VALUE_GET_INT(jstest::own_value(re, JS_ATOM_lastIndex)), 0);
  JS_FreeValue(ctx, re);
}

// ---- suspension and resumption --------------------------------------------------------------------------

// A generator body: start, yield 7, then return what the resumer sent. A
// catch marker around the yield returns a thrown value instead.
static hand_function generator_body() {
  hand_function hf;
  hf.func_kind = JS_FUNC_GENERATOR;
  hf.op(OP_initial_yield);
  int at = hf.op(OP_catch).pos();
  hf.u32(0);
  hf.op(OP_push_7).op(OP_yield);
  hf.op(OP_drop).op(OP_nip).op(OP_return);  // resume kind dropped, marker dropped
  int handler = hf.pos();
  hf.op(OP_return);  // the exception value
  hf.patch(at, handler);
  return hf;
}

TEST_F(Interp, SuspendedFrameResumes) {
  hand_function hf = generator_body();
  JSValue f = hf.make(ctx);
  EXPECT_EQ(JS_VALUE_GET_OBJ(f)->class_id, JS_CLASS_GENERATOR_FUNCTION);
  JSAsyncFunctionState s = {};
  ASSERT_EQ(async_func_init(ctx, &s, f, JS_UNDEFINED, 0, nullptr), 0);
  JS_FreeValue(ctx, f);

  // the start: suspended with undefined and an empty operand stack
  JSValue r = async_func_resume(ctx, &s);
  EXPECT_TRUE(JS_IsUndefined(r));
  EXPECT_EQ(ctx->rt->current_stack_frame, nullptr);
  ASSERT_NE(s.frame.cur_sp, nullptr);
  EXPECT_EQ(s.frame.cur_sp, s.frame.var_buf);

  // the yield: code 1, the yielded value on top of the saved stack
  r = async_func_resume(ctx, &s);
  EXPECT_EQ(JS_VALUE_GET_TAG(r), JS_TAG_INT);
  EXPECT_EQ(JS_VALUE_GET_INT(r), 1);
  EXPECT_EQ(JS_VALUE_GET_INT(s.frame.cur_sp[-1]), 7);

  // the state machine's side of a resumption: the sent value replaces the
  // yielded one and the resume kind goes on top
  s.frame.cur_sp[-1] = JS_NewString(ctx, "sent");
  s.frame.cur_sp[0] = JS_NewInt32(ctx, 0);
  s.frame.cur_sp++;
  r = async_func_resume(ctx, &s);
  EXPECT_EQ(jstest::utf8(ctx, r), "sent");
  JS_FreeValue(ctx, r);
  async_func_free(ctx->rt, &s);
}

TEST_F(Interp, ResumeWithThrowRaisesAtTheYield) {
  hand_function hf = generator_body();
  JSValue f = hf.make(ctx);
  JSAsyncFunctionState s = {};
  ASSERT_EQ(async_func_init(ctx, &s, f, JS_UNDEFINED, 0, nullptr), 0);
  JS_FreeValue(ctx, f);
  JS_FreeValue(ctx, async_func_resume(ctx, &s));
  JS_FreeValue(ctx, async_func_resume(ctx, &s));
  // the thrown value reaches the catch marker around the yield
  JS_Throw(ctx, JS_NewString(ctx, "thrown in"));
  s.throw_flag = 1;
  JSValue r = async_func_resume(ctx, &s);
  EXPECT_EQ(jstest::utf8(ctx, r), "thrown in");
  EXPECT_FALSE(jstest::exception_pending(ctx));
  JS_FreeValue(ctx, r);
  async_func_free(ctx->rt, &s);
}

TEST_F(Interp, GeneratorFunctionsGetAPrototypeAndAreNoConstructors) {
  hand_function hf = generator_body();
  JSValue f = hf.make(ctx);
  EXPECT_FALSE(JS_IsConstructor(ctx, f));
  JSValue proto = jstest::own_value(f, JS_ATOM_prototype);
  ASSERT_TRUE(JS_IsObject(proto));
  EXPECT_EQ(jstest::own_flags(f, JS_ATOM_prototype), JS_PROP_WRITABLE);
  JS_FreeValue(ctx, f);
}

// c + a * b with a float product adds at once: each triple of awkward
// values gives the value or error that the same sum of a product held in a
// variable gives.
TEST_F(Interp, ProductAddedAtOnceGivesWhatTheSeparateAddGives) {
  EXPECT_EQ(run("var vals = [1, -0, 0.5, -1.5, NaN, Infinity, -Infinity, 2 ** 53, 1e308, '2', 10n, undefined,\n"
                "  { valueOf() { return 0.25; } }, { valueOf() { throw new Error('from valueOf'); } }];\n"
                "function fused(c, a, b) { return c + a * b; }\n"
                "function held(c, a, b) { var t = a * b; return c + t; }\n"
                "function outcome(f, c, a, b) {\n"
                "  try { var r = f(c, a, b); return typeof r + ':' + (Object.is(r, -0) ? '-0' : String(r)); }\n"
                "  catch (e) { return e.name + ':' + e.message; }\n"
                "}\n"
                "var cases = 0, differ = 0;\n"
                "for (var c of vals) for (var a of vals) for (var b of vals) {\n"
                "  var x = outcome(fused, c, a, b), y = outcome(held, c, a, b);\n"
                "  cases++;\n"
                "  if (x !== y) { differ++; print(c, a, b, x, y); }\n"
                "}\n"
                "print(cases, differ, fused(-0, -0.5, 0), fused(1, 0.1, 0.2), fused(0.5, 1.5, 2.5), fused('s', 1.5, "
                "2.5));\n"),
            "2744 0 0 1.02 4.25 s3.75\n");
}

// An int32 shifted by a small constant or masked by a 16-bit one is taken
// with the constant's push: each operand and constant gives the value or
// error that the same operator on a constant held in a variable gives (the
// constants past the joined ranges included).
TEST_F(Interp, ShiftsAndMasksByConstantsGiveWhatTheSeparateOperatorGives) {
  EXPECT_EQ(run("var xs = [0, 1, -1, 12345, -12345, 2147483647, -2147483648, -0, 1.5, -7.9, 2 ** 40, NaN, '12',\n"
                "  10n, null, { valueOf() { return -3; } }, { valueOf() { throw new Error('from valueOf'); } }];\n"
                "var forms = [['>>', [0, 1, 5, 31, 32, 127, -1, -128]], ['<<', [0, 1, 5, 31, 32, 127, -1]],\n"
                "  ['&', [255, 4095, 32767, -129, -32768, 127]]];\n"
                "function outcome(f, x) {\n"
                "  try { var r = f(x); return typeof r + ':' + (Object.is(r, -0) ? '-0' : String(r)); }\n"
                "  catch (e) { return e.name + ':' + e.message; }\n"
                "}\n"
                "var cases = 0, differ = 0, seen = [];\n"
                "for (var [op, ks] of forms) for (var k of ks) {\n"
                "  var joined = new Function('x', 'return x ' + op + ' ' + k + ';');\n"
                "  var held = new Function('x', 'var t = ' + k + '; return x ' + op + ' t;');\n"
                "  for (var x of xs) {\n"
                "    var a = outcome(joined, x), b = outcome(held, x);\n"
                "    cases++;\n"
                "    if (a !== b) { differ++; print(x, op, k, a, b); }\n"
                "  }\n"
                "  seen.push(joined(-12345));\n"
                "}\n"
                "print(cases, differ, seen.join());\n"),
            "357 0 -12345,-6173,-386,-1,-12345,-1,-1,-12345,-12345,-24690,-395040,-2147483648,-12345,-2147483648,"
            "-2147483648,199,4039,20423,-12473,-32768,71\n");
}

// A test of one value (against null or undefined) or instanceof followed by
// a conditional jump takes the jump itself: each value and test gives the
// branch, value or error that the same test stored and tested afterwards
// gives, with short and long jumps on either result.
TEST_F(Interp, TestsThatTakeTheirJumpGiveWhatTheStoredTestGives) {
  EXPECT_EQ(run("function C() {} function D() {} D.prototype = Object.create(C.prototype);\n"
                "var B = C.bind(null), H = { [Symbol.hasInstance](v) { return v === 1; } };\n"
                "var P = new Proxy(C, {}), N = function () {}; N.prototype = 5;\n"
                "var vals = [null, undefined, 0, '', 'x', false, {}, [], new C(), new D(), Object.create(null),\n"
                "  new Proxy(new C(), {}), 1, NaN, Symbol.iterator, 10n];\n"
                "var tests = ['x === null', 'x !== null', 'x === undefined', 'x !== undefined', 'x == null',\n"
                "  'x != null', 'x instanceof C', '!(x instanceof C)', 'x instanceof D', 'x instanceof B',\n"
                "  'x instanceof H', 'x instanceof P', 'x instanceof N', 'x instanceof 3', 'x instanceof Object'];\n"
                "var long = 'r += \"' + 'y'.repeat(200) + '\".length;';\n"
                "function outcome(f, x) {\n"
                "  try { return String(f(x)); } catch (e) { return e.name + ':' + e.message; }\n"
                "}\n"
                "var cases = 0, differ = 0;\n"
                "for (var t of tests) {\n"
                "  var forms = [\n"
                "    ['if (' + t + ') return 1; return 2;', 'var c = ' + t + '; if (c) return 1; return 2;'],\n"
                "    ['return (' + t + ') ? 3 : 4;', 'var c = ' + t + '; return c ? 3 : 4;'],\n"
                "    ['var r = 0; if (' + t + ') { ' + long + ' } else { r = 5; } return r;',\n"
                "     'var r = 0, c = ' + t + '; if (c) { ' + long + ' } else { r = 5; } return r;'],\n"
                "    ['var r = 0; if (!(' + t + ')) { ' + long + ' } return r;',\n"
                "     'var r = 0, c = !(' + t + '); if (c) { ' + long + ' } return r;'],\n"
                "    ['return ' + t + ';', 'var c = ' + t + '; return c;']];\n"
                "  for (var [a, b] of forms) {\n"
                "    var joined = new Function('x', 'C', 'D', 'B', 'H', 'P', 'N', a);\n"
                "    var held = new Function('x', 'C', 'D', 'B', 'H', 'P', 'N', b);\n"
                "    for (var k = 0; k < vals.length; k++) {\n"
                "      var x = vals[k];\n"
                "      var u = outcome(function (x) { return joined(x, C, D, B, H, P, N); }, x);\n"
                "      var v = outcome(function (x) { return held(x, C, D, B, H, P, N); }, x);\n"
                "      cases++;\n"
                "      if (u !== v) { differ++; print(t, a, k, u, v); }\n"
                "    }\n"
                "  }\n"
                "}\n"
                "print(cases, differ);\n"),
            "1200 0\n");
}

// `x == null` and `x != null` test the value on the spot: each value gives
// what the general equality gives against a null read from a variable, as
// a value and as the condition of short and long jumps, also for a value
// made for the test alone (released by the test); and the values equal to
// null are exactly null, undefined and an object that acts as undefined.
TEST_F(Interp, LooseTestsAgainstNullGiveWhatTheGeneralEqualityGives) {
  define_odd();
  EXPECT_EQ(
      run("var vals = [null, undefined, 0, -0, NaN, '', 'null', false, true, {}, [], odd, function () {},\n"
          "  Symbol.iterator, 10n, 1.5, new Proxy({}, {}), Object.create(null)];\n"
          "var tests = [['x == null', 'x == n'], ['x != null', 'x != n'], ['[x] == null', '[x] == n'],\n"
          "  ['[x][0] != null', '[x][0] != n'], ['!(x == null)', '!(x == n)']];\n"
          "var long = 'r += \"' + 'y'.repeat(200) + '\".length;';\n"
          "var cases = 0, differ = 0;\n"
          "for (var [t, g] of tests) {\n"
          "  var forms = ['if (T) return 1; return 2;', 'return (T) ? 3 : 4;',\n"
          "    'var r = 0; if (T) { ' + long + ' } else { r = 5; } return r;',\n"
          "    'var k = 0; while (!(T) && k < 3) k++; return k;', 'return T;'];\n"
          "  for (var form of forms) {\n"
          "    var joined = new Function('x', 'n', form.replace('T', t));\n"
          "    var general = new Function('x', 'n', form.replace('T', g));\n"
          "    for (var k = 0; k < vals.length; k++) {\n"
          "      var a = joined(vals[k], null), b = general(vals[k], null);\n"
          "      cases++;\n"
          "      if (a !== b) { differ++; print(t, form, k, a, b); }\n"
          "    }\n"
          "  }\n"
          "}\n"
          "var eq = new Function('x', 'return x == null;'), ne = new Function('x', 'return x != null;');\n"
          "print(cases, differ, vals.map(eq).join(), vals.map(ne).join());\n"),
      "450 0 true,true,false,false,false,false,false,false,false,false,false,true,false,false,false,false,false,false "
      "false,false,true,true,true,true,true,true,true,true,true,false,true,true,true,true,true,true\n");
}

// A test of a value against a string constant (`x === 'ab'`, `x != '1'`,
// a switch's cases) gives what the same test gives against the string
// read from a variable, as a value and as the condition of short and long
// jumps: strings compare by their characters, whether made at run time or
// taken from the code, and a loose test of a number, a boolean or an
// object converts it first (its valueOf and toString run). The loose
// answers of each value against 'ab' and '1' are given too.
TEST_F(Interp, TestsAgainstStringConstantsGiveWhatTheGeneralEqualityGives) {
  define_odd();
  EXPECT_EQ(
      run("var calls = 0;\n"
          "var vals = ['ab', 'a' + 'ab'.slice(1), 'abc', '', '1', '01', 'AB', '\\u0101b', 'true',\n"
          "  new String('ab'), { toString() { calls++; return 'ab'; } }, { valueOf() { calls++; return 1; } }, "
          "['ab'],\n"
          "  1, 0, 1.0000001, NaN, true, false, null, undefined, odd, Symbol.iterator, 1n];\n"
          "var consts = [\"'ab'\", \"'1'\", \"''\", \"'true'\", \"'\\\\u0101b'\"];\n"
          "var long = 'r += \"' + 'y'.repeat(200) + '\".length;';\n"
          "var cases = 0, differ = 0;\n"
          "for (var c of consts) {\n"
          "  var k = eval(c);\n"
          "  var tests = [['x === ' + c, 'x === k'], ['x !== ' + c, 'x !== k'], ['x == ' + c, 'x == k'],\n"
          "    ['x != ' + c, 'x != k'], ['!(x == ' + c + ')', '!(x == k)']];\n"
          "  var forms = ['if (T) return 1; return 2;', 'return (T) ? 3 : 4;',\n"
          "    'var r = 0; if (T) { ' + long + ' } else { r = 5; } return r;',\n"
          "    'var n = 0; while (!(T) && n < 3) n++; return n;', 'return T;', 'var v = T; return v === true ? 7 : "
          "8;'];\n"
          "  var pairs = [];\n"
          "  for (var [t, g] of tests) for (var form of forms) pairs.push([form.replace('T', t), form.replace('T', "
          "g)]);\n"
          "  pairs.push(['switch (x) { case ' + c + ': return 1; case \"zz\": return 2; default: return 3; }',\n"
          "    'switch (x) { case k: return 1; case z: return 2; default: return 3; }']);\n"
          "  pairs.push(['var r = []; switch (x) { case \"zz\": r.push(2); case ' + c + ': r.push(1); default: "
          "r.push(3); }'\n"
          "    + ' return r.join();',\n"
          "    'var r = []; switch (x) { case z: r.push(2); case k: r.push(1); default: r.push(3); } return "
          "r.join();']);\n"
          "  for (var [a, b] of pairs) {\n"
          "    var joined = new Function('x', 'k', 'z', a), general = new Function('x', 'k', 'z', b);\n"
          "    for (var i = 0; i < vals.length; i++) {\n"
          "      var before = calls, u = String(joined(vals[i], k, 'zz')), ju = calls - before;\n"
          "      before = calls;\n"
          "      var w = String(general(vals[i], k, 'zz')), jw = calls - before;\n"
          "      cases++;\n"
          "      if (u !== w || ju !== jw) { differ++; print(a, i, u, w, ju, jw); }\n"
          "    }\n"
          "  }\n"
          "}\n"
          "var ab = new Function('x', \"return x == 'ab';\"), one = new Function('x', \"return x != '1';\");\n"
          "print(cases, differ);\n"
          "print(vals.map(ab).join());\n"
          "print(vals.map(one).join());\n"),
      "3840 0\n"
      "true,true,false,false,false,false,false,false,false,true,true,false,true,false,false,false,false,false,false,"
      "false,false,false,false,false\n"
      "true,true,true,true,false,true,true,true,true,true,true,false,true,false,true,true,true,false,true,true,true,"
      "true,true,false\n");
}

// ---- hooks of the host ----------------------------------------------------------------------------------

TEST_F(Interp, InterruptIsUncatchableAndSkipsFinally) {
  static int polls;
  // a plain jump, a comparison that takes its conditional jump itself, a local's step that
  // takes the loop's jump back itself
  for (const char* loop :
       {"while (true) {}", "var i = 0; while (i < 2000000000) i++;", "(function () { for (var i = 0; ; i++) {} })();",
        // tests of one value and instanceof that take their jump back themselves
        "(function () { var x = null; do {} while (x === null); })();",
        "(function () { var o = {}; do {} while (o instanceof Object); })();"}) {
    polls = 0;
    JS_SetInterruptHandler(
        rt, [](JSRuntime*, void*) { return ++polls >= 3 ? 1 : 0; }, nullptr);
    EXPECT_EQ(run(std::string("var fin = false; try { ") + loop +
                  " } catch (e) { print('caught'); } finally { fin = true; }"),
              "!InternalError: interrupted")
        << loop;
    JS_SetInterruptHandler(rt, nullptr, nullptr);
    EXPECT_EQ(run("print(fin);"), "false\n");
    EXPECT_GE(polls, 3);
  }
}

TEST_F(Interp, InterruptedErrorCanBeMadeCatchableAgain) {
  JS_SetInterruptHandler(
      rt, [](JSRuntime*, void*) { return 1; }, nullptr);
  ctx->interrupt_counter = 0;
  EXPECT_EQ(js_poll_interrupts(ctx), -1);
  EXPECT_TRUE(JS_IsUncatchableError(ctx, ctx->rt->current_exception));
  JS_ResetUncatchableError(ctx);
  EXPECT_FALSE(JS_IsUncatchableError(ctx, ctx->rt->current_exception));
  EXPECT_EQ(take_error(ctx), "InternalError: interrupted");
  JS_SetInterruptHandler(rt, nullptr, nullptr);
}

// Every call counts one step toward the interrupt poll, whichever road
// it takes from the call site: to the loop, to a native function, to a
// class's call handler (a bound function counts its own call and its
// target's), or back into a suspended generator (its next(), the resume,
// and the jump on how it was resumed at the yield). Ten calls of each kind against one, without a loop, whose jumps
// back would count too.
TEST_F(Interp, EveryCallCountsOneStep) {
  const char* prelude =
      "function f(a, b) { return a; } var o = { m: f }; var bound = f.bind(null); var nf = Math.abs;"
      "function* g() { yield 1; yield 2; yield 3; yield 4; yield 5; yield 6; yield 7; yield 8; yield 9; yield 10;"
      " yield 11; } var it = g(); function strict() { 'use strict'; return f(1); }";
  struct {
    const char* call;
    int steps;
  } rows[] = {
      {"f(1);", 1},      {"o.m(1);", 1},   {"nf(-1);", 1},   {"'ab'.charCodeAt(1);", 1},      {"bound(1);", 2},
      {"it.next();", 3}, {"strict();", 2}, {"(0, f)();", 1}, {"String.fromCharCode(65);", 1}, {"f.call(o, 1);", 2},
  };
  auto steps_of = [&](const std::string& src) {
    ctx->interrupt_counter = 1 << 30;
    EXPECT_EQ(run(src), "") << src;
    return (1 << 30) - ctx->interrupt_counter;
  };
  for (auto& row : rows) {
    std::string ten;
    for (int i = 0; i < 10; i++) ten += row.call;
    EXPECT_EQ(steps_of(prelude + ten) - steps_of(prelude + std::string(row.call)), 9 * row.steps) << row.call;
  }
  ctx->interrupt_counter = JS_INTERRUPT_COUNTER_INIT;
}

// The budget of steps runs out when the counter goes below zero: a run of
// S steps polls the handler once from any budget under S (also from far
// below zero, where the regular-expression executor may leave it) and not
// from a budget of S, whichever road the steps take (the loop's entry, a
// native call, jumps back, calls from script). The poll's step is counted
// once: after it the budget is the full one less the steps that followed.
// A handler that stops at a script function's entry leaves no frame behind.
TEST_F(Interp, TheStepBudgetRunsOutBelowZero) {
  ASSERT_EQ(run("function plain() { return 1; }"
                "function loop() { for (var i = 0; i < 5; i++) {} }"
                "function outer() { plain(); Math.abs(-1); plain(); }"),
            "");
  static int polls;
  static int stop;
  JS_SetInterruptHandler(
      rt,
      [](JSRuntime*, void*) {
        polls++;
        return stop;
      },
      nullptr);
  struct {
    const char* callee;  // a global function, or "abs" for Math.abs
  } rows[] = {{"plain"}, {"abs"}, {"loop"}, {"outer"}};
  for (auto& row : rows) {
    JSValue f;
    if (std::string(row.callee) == "abs") {
      JSValue math = JS_GetPropertyStr(ctx, ctx->global_obj, "Math");
      f = JS_GetPropertyStr(ctx, math, "abs");
      JS_FreeValue(ctx, math);
    } else {
      f = JS_GetPropertyStr(ctx, ctx->global_obj, row.callee);
    }
    JSValue arg = JS_NewInt32(ctx, -3);
    // runs f from the budget, answering the polls and the counter after
    auto run_from = [&](int budget) {
      polls = 0;
      ctx->interrupt_counter = budget;
      JSValue r = JS_Call(ctx, f, JS_UNDEFINED, 1, &arg);
      EXPECT_FALSE(JS_IsException(r)) << row.callee;
      JS_FreeValue(ctx, r);
      return ctx->interrupt_counter;
    };
    int steps = (1 << 30) - run_from(1 << 30);
    ASSERT_GE(steps, 1) << row.callee;
    ASSERT_LT(steps, 100) << row.callee;
    for (int budget : {steps, steps - 1, steps / 2, 0, -1, -100000}) {
      int after = run_from(budget);
      int expected_polls = budget >= steps ? 0 : 1;
      int expected_after =
          budget >= steps ? budget - steps : JS_INTERRUPT_COUNTER_INIT - (steps - std::max(budget, 0) - 1);
      EXPECT_EQ(polls, expected_polls) << row.callee << " from " << budget;
      EXPECT_EQ(after, expected_after) << row.callee << " from " << budget;
    }
    JS_FreeValue(ctx, f);
  }
  // a stop at the entry of a script function: no frame is left linked
  JSValue plain = JS_GetPropertyStr(ctx, ctx->global_obj, "plain");
  JSStackFrame* frames = rt->current_stack_frame;
  stop = 1;
  ctx->interrupt_counter = -1;
  JSValue r = JS_Call(ctx, plain, JS_UNDEFINED, 0, nullptr);
  stop = 0;
  EXPECT_TRUE(JS_IsException(r));
  EXPECT_EQ(take_error(ctx), "InternalError: interrupted");
  EXPECT_EQ(rt->current_stack_frame, frames);
  EXPECT_EQ(ctx->interrupt_counter, JS_INTERRUPT_COUNTER_INIT);
  JS_FreeValue(ctx, plain);
  JS_SetInterruptHandler(rt, nullptr, nullptr);
  ctx->interrupt_counter = JS_INTERRUPT_COUNTER_INIT;
}

struct hook_call {
  std::string file;
  int line, kind;
};
static std::vector<hook_call> hook_calls;

static void record_hook(JSContext* ctx, JSAtom file, int line, int, int kind) {
  const char* s = JS_AtomToCString(ctx, file);
  hook_calls.push_back({s ? s : "?", line, kind});
  JS_FreeCString(ctx, s);
}

TEST_F(Interp, DebuggerStatementReportsItsLine) {
  hook_calls.clear();
  JS_SetDebugHook(ctx, record_hook);
  // the line table's line of the instruction plus one: the compiler files
  // the statement under the line of the token before the keyword
  EXPECT_EQ(run("var a = 1;\ndebugger;\nvar b = 2;\ndebugger;\n"), "");
  std::vector<int> debugger_lines;
  for (auto& c : hook_calls)
    if (c.kind == 1) debugger_lines.push_back(c.line);
  EXPECT_EQ(debugger_lines, (std::vector<int>{2, 4}));
  EXPECT_EQ(hook_calls.back().file, "test.js");
  // no hook, no call
  JS_SetDebugHook(ctx, nullptr);
  hook_calls.clear();
  EXPECT_EQ(run("debugger;"), "");
  EXPECT_TRUE(hook_calls.empty());
}

TEST_F(Interp, LineMarkersReportToTheHookInDebugMode) {
  hook_calls.clear();
  JS_SetDebugMode(ctx, 1);
  JS_SetDebugHook(ctx, record_hook);
  EXPECT_EQ(run("var a = 1;\nvar b = 2;\nvar c = a + b;\n"), "");
  std::vector<int> lines;
  for (auto& c : hook_calls)
    if (c.kind == 0) lines.push_back(c.line);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), 3);
  for (size_t i = 1; i < lines.size(); i++) EXPECT_LE(lines[i - 1], lines[i]);
  JS_SetDebugHook(ctx, nullptr);
}

// ---- arguments objects seen from native code -------------------------------------------------------------

TEST_F(Interp, RedefiningAnUnmappedElementMakesAnOrdinaryObject) {
  JSValue args = eval_value("(function () { 'use strict'; return arguments; })(1, 2, 3)");
  ASSERT_TRUE(JS_IsObject(args));
  JSObject* p = JS_VALUE_GET_OBJ(args);
  EXPECT_EQ(p->class_id, JS_CLASS_ARGUMENTS);
  EXPECT_TRUE(p->fast_array);
  ASSERT_EQ(JS_DefinePropertyValue(ctx, args, __JS_AtomFromUInt32(0), JS_NewInt32(ctx, 10), JS_PROP_CONFIGURABLE), 1);
  EXPECT_FALSE(p->fast_array);
  for (int i = 0; i < 3; i++) {
    JSValue v = JS_GetPropertyUint32(ctx, args, i);
    EXPECT_EQ(JS_VALUE_GET_INT(v), i == 0 ? 10 : i + 1);
  }
  EXPECT_EQ(jstest::own_flags(args, __JS_AtomFromUInt32(0)), JS_PROP_CONFIGURABLE);
  EXPECT_EQ(jstest::own_flags(args, __JS_AtomFromUInt32(1)), JS_PROP_C_W_E);
  // callee: an accessor that throws, neither enumerable nor configurable
  EXPECT_EQ(jstest::own_flags(args, JS_ATOM_callee), JS_PROP_GETSET);
  JS_FreeValue(ctx, args);
}

TEST_F(Interp, MappedArgumentsAliasTheParameters) {
  JSValue r =
      eval_value("var keep; function f(a, b) { keep = arguments; a = 'A'; arguments[1] = 'B'; return b; } f(1, 2, 3);");
  EXPECT_EQ(jstest::utf8(ctx, r), "B");
  JS_FreeValue(ctx, r);
  // after the frame ended, the elements still hold the last values
  EXPECT_EQ(run("print(keep[0], keep[1], keep[2], keep.length);"), "A B 3 3\n");
  JSValue keep = JS_GetPropertyStr(ctx, ctx->global_obj, "keep");
  EXPECT_EQ(JS_VALUE_GET_OBJ(keep)->class_id, JS_CLASS_MAPPED_ARGUMENTS);
  EXPECT_EQ(jstest::own_flags(keep, JS_ATOM_length), JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  JS_FreeValue(ctx, keep);
}

// ---- frames --------------------------------------------------------------------------------------------

TEST_F(Interp, FramesUnlinkOnEveryExit) {
  EXPECT_EQ(run("function f(n) { if (n == 0) throw 'x'; return f(n - 1); } try { f(5); } catch (e) {}"), "");
  EXPECT_EQ(ctx->rt->current_stack_frame, nullptr);
  EXPECT_EQ(run("function g() { return 1; } g();"), "");
  EXPECT_EQ(ctx->rt->current_stack_frame, nullptr);
}

// A frame reads the caller's arguments in place when the call passes at
// least as many as the function declares, and copies them otherwise or when
// a native caller passes its own array; its locals start undefined whatever
// an earlier frame left at the same place.
TEST_F(Interp, FramesTakeTheirArgumentsAndLocalsAsTheCallGivesThem) {
  struct {
    const char* src;
    const char* expected;
  } cases[] = {
      // fewer, as many and more arguments than declared
      {"function f(a, b, c) { return [a, b, c, arguments.length].join('/'); } [f(1), f(1, 2, 3), f()].join(' ')",
       "1///1 1/2/3/3 ///0"},
      {"function f(a) { return [a, arguments[1], arguments[2], arguments.length].join('/'); } f(1, 'b', {})",
       "1/b/[object Object]/3"},
      // writes to parameters, copied or in place, leave the caller's values alone
      {"function f(a, b) { a = 'x'; b = 'y'; return a + b; } var o = {}; [f(o), f(), f(o, o, o), typeof o].join()",
       "xy,xy,xy,object"},
      {"function f(a, b) { a = 0; b = null; return 1; } var p = 5, q = 'q'; [p, q, f(p, q), f(p), p, q].join()",
       "5,q,1,1,5,q"},
      // the same function called with different counts in turn, recursively
      {"function f(n, acc) { if (n == 0) return acc === undefined ? 'u' : acc;"
       "  return n % 2 ? f(n - 1, (acc || 0) + n, 'x') : f(n - 1, acc); }"
       "[f(5), f(4), f(0)].join()",
       "9,4,u"},
      // locals read before any write, after a frame that filled them at the same depth
      {"function fill() { var a = 1, b = {}, c = 'c', d = [1]; return a; }"
       "function read() { var a, b, c, d; return [typeof a, typeof b, typeof c, typeof d].join(); }"
       "fill(); read()",
       "undefined,undefined,undefined,undefined"},
      {"function fill(x, y) { var a = x, b = y; return 0; } function read(x) { var a, b; return [x, a, b].join('/'); }"
       "fill({}, 'z'); [read(), read(1, 2, 3)].join(' ')",
       "// 1//"},
      // a lexical variable is still in its dead zone before its declaration
      {"function fill() { var a = 1, b = 2; return a + b; } function tdz() { try { return x; } catch (e) { return "
       "e.name; } "
       "let x = 1; } fill(); tdz()",
       "ReferenceError"},
  };
  for (auto& c : cases) EXPECT_EQ(value(c.src), c.expected) << c.src;

  // A native caller's array is never written: the frame copies it.
  JSValue f = eval_value("(function (a, b) { a = null; b = 'b'; return typeof a + typeof b; })");
  ASSERT_FALSE(JS_IsException(f));
  JSValue obj = JS_NewObject(ctx);
  int refs = JS_VALUE_GET_OBJ(obj)->header.ref_count;
  for (int argc = 0; argc <= 3; argc++) {
    JSValue argv[3] = {obj, obj, obj};
    JSValue r = JS_Call(ctx, f, JS_UNDEFINED, argc, argv);
    EXPECT_EQ(jstest::utf8(ctx, r), "objectstring") << argc;
    JS_FreeValue(ctx, r);
    for (int i = 0; i < 3; i++) EXPECT_EQ(argv[i], obj) << argc << " " << i;
    EXPECT_EQ(JS_VALUE_GET_OBJ(obj)->header.ref_count, refs) << argc;
  }
  JS_FreeValue(ctx, f);

  // A frame releases exactly what it holds: its copies of the arguments and
  // its locals, never the caller's values it reads in place, whatever the
  // function declares (none, fewer, as many or more than passed).
  const char* holders[] = {
      "(function () { var k = {}; return 1; })",
      "(function (a) { var k = a, l = [a]; return 1; })",
      "(function (a, b, c, d) { var k = d; return 1; })",
      "(function (o) { function g(a, b) { var k = a, l = b; return 1; } return g(o, o) + g(o, o, o) + g(o) + g(); })",
  };
  for (const char* src : holders) {
    JSValue h = eval_value(src);
    ASSERT_FALSE(JS_IsException(h)) << src;
    for (int argc = 0; argc <= 3; argc++) {
      JSValue argv[3] = {obj, obj, obj};
      JS_FreeValue(ctx, JS_Call(ctx, h, JS_UNDEFINED, argc, argc ? argv : nullptr));
      EXPECT_EQ(JS_VALUE_GET_OBJ(obj)->header.ref_count, refs) << src << " " << argc;
    }
    JS_FreeValue(ctx, h);
  }
  JS_FreeValue(ctx, obj);
}

// A frame's list of captured variables exists only from its first capture:
// ending a loop's variable, borrowing the frame's arguments for an apply and
// returning all work on a frame that never made one, on a frame whose
// captures were all ended before, and on a frame that captures late.
TEST_F(Interp, FramesCaptureTheirVariablesFromTheFirstClosureOn) {
  struct {
    const char* src;
    const char* expected;
  } cases[] = {
      // loop variables ended each turn, captured only in the last turn or never
      {"function f() { var fs = []; for (let i = 0; i < 3; i++) { if (i == 2) fs.push(() => i); } return fs[0](); } "
       "f()",
       "2"},
      {"function f() { var s = 0; for (let i = 0; i < 3; i++) { if (i > 5) (() => i)(); s += i; } return s; } f()",
       "3"},
      // every capture ended in the loop, then one more made after it
      {"function f(a) { var fs = []; for (let i = 0; i < 2; i++) fs.push(() => i); let k = a;"
       "  fs.push(() => k); k++; return fs.map(g => g()).join(); } [f(5), f(7)].join(' ')",
       "0,1,6 0,1,8"},
      // the frame's own arguments lent to an apply, before and after a capture, in a loop whose captures ended
      {"function g() { return [].join.call(arguments, '/'); }"
       "function f(a, b) { var r = [g.apply(null, arguments)];"
       "  for (let i = 0; i < 2; i++) { var h = () => i + a; } r.push(g.apply(null, arguments), h());"
       "  a = 'z'; r.push(g.apply(null, arguments), h()); return r.join(' '); } f(1, 2)",
       "1/2 1/2 2 z/2 1z"},
      // a capture made by a frame that earlier called others which captured and returned
      {"function mk(x) { return () => x; } function f(n) { var s = mk(n)(); let y = n * 2; var g = () => y;"
       "  y++; return [s, g(), mk(0)()].join(); } [f(1), f(2)].join(' ')",
       "1,3,0 2,5,0"},
      // a generator's frame, which keeps its list across suspensions
      {"function* gen() { yield 1; let v = 2; var f = () => v; yield f(); v = 3; yield f(); }"
       "[...gen()].join()",
       "1,2,3"},
  };
  for (auto& c : cases) EXPECT_EQ(value(c.src), c.expected) << c.src;
  EXPECT_EQ(ctx->rt->current_stack_frame, nullptr);
}

// A method call releases what it left on the operand stack once each: its
// receiver, its method and its arguments, whatever the method does with
// them (keeps them in an arguments object, a rest array or a closure,
// removes itself, throws) and whatever the receiver is (an object, a
// number, a temporary object whose last holder is the call).
TEST_F(Interp, MethodCallsReleaseTheirReceiverMethodAndArgumentsOnce) {
  struct {
    const char* src;
    const char* expected;
  } cases[] = {
      {"(function (o, f) { o.m = f; var r = [o.m(), o.m(o), o.m(o, f, 1, 'x')]; delete o.m; return r.join(); })",
       "0,1,4"},
      // kept by the callee past the call
      {"(function (o, f) { o.m = function () { return arguments; }; var a = o.m(o, f); delete o.m;"
       "  return a.length + (a[0] === o) + (a[1] === f); })",
       "4"},
      {"(function (o, f) { o.m = function (x, ...rest) { return rest; }; var a = o.m(1, o, f); delete o.m;"
       "  return a.length + (a[1] === f); })",
       "3"},
      {"(function (o, f) { o.m = function (x, y = o) { return () => [x, y]; }; var g = o.m(f); delete o.m;"
       "  var p = g(); return (p[0] === f) + (p[1] === o); })",
       "2"},
      // the method's last holder is the call itself
      {"(function (o, f) { o.m = function (a) { delete o.m; return f(a, o); }; return o.m(o) + typeof o.m; })",
       "2undefined"},
      // thrown across the call
      {"(function (o, f) { o.m = function (a) { throw a; }; try { o.m(o); } catch (e) { delete o.m; return e === o; } "
       "})",
       "true"},
      // a number and a temporary object as receivers
      {"(function (o, f) { Number.prototype.m = f; var r = (5).m(o, o); delete Number.prototype.m; return r; })", "2"},
      {"(function (o, f) { return ({ v: o, m(a) { return (this.v === a) + f(a); } }).m(o); })", "2"},
  };
  JSValue obj = JS_NewObject(ctx);
  JSValue f = eval_value("(function () { return arguments.length; })");
  ASSERT_FALSE(JS_IsException(f));
  int obj_refs = JS_VALUE_GET_OBJ(obj)->header.ref_count;
  int f_refs = JS_VALUE_GET_OBJ(f)->header.ref_count;
  for (auto& c : cases) {
    JSValue h = eval_value(c.src);
    ASSERT_FALSE(JS_IsException(h)) << c.src;
    JSValue argv[2] = {obj, f};
    EXPECT_EQ(call_value(h, JS_UNDEFINED, 2, argv), c.expected) << c.src;
    JS_FreeValue(ctx, h);
    JS_RunGC(ctx->rt);
    EXPECT_EQ(JS_VALUE_GET_OBJ(obj)->header.ref_count, obj_refs) << c.src;
    EXPECT_EQ(JS_VALUE_GET_OBJ(f)->header.ref_count, f_refs) << c.src;
  }
  JS_FreeValue(ctx, f);
  JS_FreeValue(ctx, obj);
}

// A frame that copies its arguments (the call passes fewer than the
// function declares) releases the copies at every end: a return, a throw,
// an unwinding from the stack's limit, whatever the body made of them (an
// arguments object, a rest array, defaults, a closure, an error's stack).
TEST_F(Interp, FramesThatCopiedTheirArgumentsReleaseThemAtEveryEnd) {
  struct {
    const char* src;
    const char* expected;
  } cases[] = {
      {"(function (a, b, c) { var k = [a, b]; return typeof c; })", "undefined"},
      {"(function (a, b, c) { var k = a; throw new Error('e'); })", "!e"},
      {"(function (a, b, c) { var k = a; return new Error('s').stack.split('\\n').length > 1; })", "true"},
      {"(function (a, b, c) { var k = arguments; return k.length + (k[0] === a); })", "2"},
      {"(function (a, b, c, ...r) { return r.length + (a === this.o); })", "1"},
      {"(function (a, b = a, c = [b]) { return c[0] === a; })", "true"},
      {"(function (a, b, c) { var g = () => a; return g() === a; })", "true"},
      {"(function f(a, b, c) { try { return f(a); } catch (e) { return e.message; } })", "stack overflow"},
  };
  JSValue obj = JS_NewObject(ctx);
  JS_SetPropertyStr(ctx, ctx->global_obj, "o", JS_DupValue(ctx, obj));
  int refs = JS_VALUE_GET_OBJ(obj)->header.ref_count;
  for (auto& c : cases) {
    JSValue h = eval_value(c.src);
    ASSERT_FALSE(JS_IsException(h)) << c.src;
    EXPECT_EQ(call_value(h, ctx->global_obj, 1, &obj), c.expected) << c.src;
    JS_FreeValue(ctx, h);
    JS_RunGC(ctx->rt);
    EXPECT_EQ(JS_VALUE_GET_OBJ(obj)->header.ref_count, refs) << c.src;
  }
  EXPECT_EQ(ctx->rt->current_stack_frame, nullptr);
  JS_FreeValue(ctx, obj);
}

// The frame of a generator or async function ends through the state
// machine, which keeps its slots while it is suspended and frees them once:
// at a return before or after a suspension, at a throw, at the generator's
// return(), in a try whose finally runs.
TEST_F(Interp, SuspendableFramesReturnThroughTheirStateMachine) {
  struct {
    const char* src;
    const char* expected;
  } cases[] = {
      {"function* g() { var o = [1, 2]; return o.length; } var it = g(); var r = it.next(); [r.value, r.done].join()",
       "2,true"},
      {"function* g(a) { var k = { v: a }; yield k.v; return k.v + 1; } var it = g(1);"
       "[it.next().value, it.next().value, it.next().done].join()",
       "1,2,true"},
      {"function* g() { var o = {}; try { yield 1; } finally { o.f = 1; } } var it = g(); it.next();"
       "JSON.stringify(it.return(5))",
       "{\"value\":5,\"done\":true}"},
      {"function* g() { var o = { m: 'e' }; yield 1; throw new Error(o.m); } var it = g(); it.next();"
       "try { it.next(); } catch (e) { e.message + it.next().done }",
       "etrue"},
      {"function* g() { var o = [7]; try { return o[0]; } finally { o.push(8); } } g().next().value", "7"},
  };
  for (auto& c : cases) EXPECT_EQ(value(c.src), c.expected) << c.src;
  EXPECT_EQ(run("async function f(a) { var o = { v: a }; await null; return o.v * 2; }"
                "async function e() { var o = {}; await o; throw 'x'; }"
                "async function* ag() { var o = [3]; yield o[0]; return o.length; }"
                "f(4).then(print); e().catch(print);"
                "var it = ag(); it.next().then(r => print(r.value)).then(() => it.next()).then(r => print(r.value, "
                "r.done));"),
            "");
  ASSERT_EQ(dvjs_run::drain_jobs(ctx->rt, nullptr), 0);
  EXPECT_EQ(printed, "8\nx\n3\n1 true\n");
  EXPECT_EQ(ctx->rt->current_stack_frame, nullptr);
}

// Function.prototype.call hands a script caller's values on in place, as
// the direct call does, and copies those of native callers (a bound call's
// own arguments, apply's list, the embedding's array): callees here write
// their parameters after closures captured them.
TEST_F(Interp, CallHandsOnItsArgumentsAsTheDirectCallWould) {
  const char* prelude =
      "var call = Function.prototype.call, o = {};"
      "function w(a, b) { var g = function () { return a + '/' + b; }; a = 'A'; b = {};"
      "  return typeof this + ':' + g() + ':' + arguments.length; }"
      "function s(a) { 'use strict'; a = 0; return typeof this; }"
      "function thr(a) { a = {}; throw new Error('in ' + typeof a); }";
  struct {
    const char* src;
    const char* expected;
  } cases[] = {
      {"w.call(o, o, o)", "object:A/[object Object]:2"},
      {"w.call(o)", "object:A/[object Object]:0"},
      {"w.call(1, o, o, o, o)", "object:A/[object Object]:4"},
      {"w.call()", "object:A/[object Object]:0"},
      {"call.call(w, o, 'p', 'q')", "object:A/[object Object]:2"},
      {"call.apply(w, [o, 'p'])", "object:A/[object Object]:1"},
      {"Reflect.apply(call, w, ['t', 1, 2])", "object:A/[object Object]:2"},
      {"var bw = call.bind(w, null, o); [bw(), bw(), bw('x', 'y'), typeof o].join()",
       "object:A/[object Object]:1,object:A/[object Object]:1,object:A/[object Object]:3,object"},
      {"[s.call('t', 1), s.call(undefined), s.call(o, o)].join()", "string,undefined,object"},
      {"Math.max.call(null, 3, 9, 4)", "9"},
      {"w.bind('b', 1).call('ignored', 2)", "object:A/[object Object]:2"},
      {"function* gen(a) { a = 2; yield a; } gen.call(o, 1).next().value", "2"},
      {"class K { constructor(x) { this.x = x; } } K.call({}, 1)",
       "!TypeError: class constructors must be invoked with 'new'"},
      {"call.call(5, o)", "!TypeError: not a function"},
      {"try { thr.call(o, o); } catch (e) { e.stack }",
       "    at thr (test.js:1)\n    at call (native)\n    at <script> (test.js:1)\n"},
  };
  for (auto& c : cases) EXPECT_EQ(value(std::string(prelude) + c.src), c.expected) << c.src;

  // The embedding's array stays as it was, its counts too.
  JSValue w = eval_value("w");
  JSValue call = eval_value("call");
  JSValue obj = JS_NewObject(ctx);
  int refs = JS_VALUE_GET_OBJ(obj)->header.ref_count;
  for (int argc = 0; argc <= 3; argc++) {
    JSValue argv[3] = {obj, obj, obj};
    JSValue r = JS_Call(ctx, call, w, argc, argv);
    EXPECT_FALSE(JS_IsException(r)) << argc;
    JS_FreeValue(ctx, r);
    for (int i = 0; i < 3; i++) EXPECT_EQ(argv[i], obj) << argc << " " << i;
    EXPECT_EQ(JS_VALUE_GET_OBJ(obj)->header.ref_count, refs) << argc;
  }
  for (JSValue v : {w, call, obj}) JS_FreeValue(ctx, v);
}

// Makes v the global variable name of ctx (v's reference goes with it).
static void set_global(JSContext* ctx, const char* name, JSValue v) {
  JSValue global = JS_GetGlobalObject(ctx);
  JS_SetPropertyStr(ctx, global, name, v);
  JS_FreeValue(ctx, global);
}

// Every frame record holds the count its call passed: a native function's
// frame before its arguments are padded to its length, a script frame
// whether it reads the caller's values in place or copies them, and a
// generator's frame again each time it resumes. The probe answers its own
// frame's count and its caller's.
TEST_F(Interp, FramesRecordTheArgumentCountTheirCallPassed) {
  JSValue probe = JS_NewCFunction(
      ctx,
      [](JSContext* c, JSValueConst, int, JSValueConst*) -> JSValue {
        JSStackFrame* own = c->rt->current_stack_frame;
        std::string s =
            std::to_string(own->argc) + "/" + (own->prev_frame ? std::to_string(own->prev_frame->argc) : "-");
        return JS_NewString(c, s.c_str());
      },
      "probe", 3);
  set_global(ctx, "probe", probe);
  struct {
    const char* src;
    const char* expected;
  } cases[] = {
      // the native frame's own count, under, at and over its length of 3
      {"[probe(), probe(1), probe(1, 2, 3), probe(1, 2, 3, 4, 5)].join(' ')", "0/0 1/0 3/0 5/0"},
      // script frames: fewer than declared (copied), as many, more (in place)
      {"function f(a, b, c) { return probe(1); } [f(), f(1), f(1, 2, 3), f(1, 2, 3, 4)].join(' ')", "1/0 1/1 1/3 1/4"},
      // entered from native callers, which pass their own arrays
      {"function f(a, b) { return probe(); } var b = f.bind(null, 'x');"
       "[f.call(null, 1), f.apply(null, [1, 2, 3]), Reflect.apply(f, null, []), b(), b(1, 2)].join(' ')",
       "0/1 0/3 0/0 0/1 0/3"},
      {"function C(a, b, c) { this.r = probe(); } [new C(1).r, new C(1, 2, 3, 4).r, Reflect.construct(C, [1, 2]).r]"
       ".join(' ')",
       "0/1 0/4 0/2"},
      // a generator frame, at its start and after each resume
      {"function* g(a, b, c) { yield probe(); yield probe(1, 2); } var it = g(1);"
       "[it.next().value, it.next().value, g(1, 2, 3, 4).next().value].join(' ')",
       "0/1 2/1 0/4"},
      // what scripts read of the count agrees with the record
      {"function f(a, b, c) { return [arguments.length, ((...r) => r.length)(...arguments)].join(); }"
       "[f(), f(1), f(1, 2, 3, 4), f.apply(null, [1, 2])].join(' ')",
       "0,0 1,1 4,4 2,2"},
  };
  for (auto& c : cases) EXPECT_EQ(value(c.src), c.expected) << c.src;
}

// An exception or a return out of a for-of loop unwinds the operand stack
// down to its bottom, just past the frame's locals: a handler or loop whose
// mark lies at the bottom is found, the locals keep their values, the values
// above are released and each open iterator is closed once, also in a
// generator's frame after it resumed.
TEST_F(Interp, UnwindingStopsAtTheFramesLocals) {
  struct {
    const char* src;
    const char* expected;
  } cases[] = {
      {"function f() { var a = { v: 1 }, b = [2], c = 'c'; try { [a, b, {}, (() => { throw 0; })()]; } catch (e) {"
       "} return [a.v, b[0], c].join(); } f()",
       "1,2,c"},
      {"function f(p, q) { var a = [p], b = { q }; for (var i = 0; i < 3; i++) { try { a.push(b, [i], (() => { throw "
       "i; })()); } catch (e) { a.push(e); } } return [a.length, a[0], a[3], b.q].join(); } f('p', 'q')",
       "4,p,2,q"},
      {"var closed = 0; function it() { var n = 0; return { [Symbol.iterator]() { return this; },"
       "  next() { return { value: n++, done: false }; }, return() { closed++; return {}; } }; }"
       "function f() { var a = { k: 'a' }, b = [it()]; for (const x of it()) { for (const y of b[0]) {"
       "  if (y == 2) return [a.k, x, y, closed].join(); } } }"
       "var r = f(); r + ' ' + closed",
       "a,0,2,0 2"},
      {"function* g() { var a = { v: 'a' }, b = [1]; for (;;) { try { yield [a, b, (() => { throw 'x'; })()]; } catch "
       "(e) {"
       "  yield a.v + b[0] + e; } } } var it = g(); [it.next().value, it.next().value, it.next().value].join()",
       "a1x,a1x,a1x"},
      {"function f() { var a = 'kept'; try { null.x; } catch (e) { return a + ' ' + e.name; } } f()", "kept TypeError"},
  };
  for (auto& c : cases) EXPECT_EQ(value(c.src), c.expected) << c.src;
}

// The debugger's list of a script frame's locals shows the frame's this
// value (none for the global object), also for a frame entered from native
// code, a constructor's and a generator's after it resumed. The probe lists
// its caller's.
TEST_F(Interp, TheDebuggerSeesEachScriptFramesThisValue) {
  JSValue probe = JS_NewCFunction(
      ctx,
      [](JSContext* c, JSValueConst, int, JSValueConst*) -> JSValue {
        JSValue locals = JS_GetLocalVariables(c, 1);
        if (JS_IsException(locals)) return locals;
        JSValue t = JS_GetPropertyStr(c, locals, "this");
        JS_FreeValue(c, locals);
        if (JS_IsUndefined(t)) return JS_NewString(c, "none");
        JSValue s = JS_ToString(c, t);
        JS_FreeValue(c, t);
        return s;
      },
      "probe", 0);
  set_global(ctx, "probe", probe);
  struct {
    const char* src;
    const char* expected;
  } cases[] = {
      {"var o = { toString() { return 'o'; }, m() { return probe(); } }; o.m()", "o"},
      {"function f() { return probe(); } [f(), f.call('s'), f.apply(7), f.bind(true)()].join()", "none,s,7,true"},
      {"function f() { 'use strict'; return probe(); } [f(), f.call(null), f.call(5)].join()", "none,null,5"},
      {"function C() { this.r = probe(); } C.prototype.toString = () => 'c'; new C().r", "c"},
      // a derived constructor has no this before super() makes it
      {"class A {} class B extends A { constructor() { var t = probe(); super(); this.t = t; } }"
       " B.prototype.toString = () => 'b'; new B().t",
       "none"},
      {"function* g() { yield probe(); yield probe(); } var it = g.call('gen'); [it.next().value, it.next().value]"
       ".join()",
       "gen,gen"},
      {"probe()", "none"},
  };
  for (auto& c : cases) EXPECT_EQ(value(c.src), c.expected) << c.src;
}

TEST_F(Interp, DeepRecursionEndsInStackOverflow) {
  EXPECT_EQ(run("var depth = 0; function d() { depth++; d(); } d();"), "!InternalError: stack overflow");
  EXPECT_EQ(run("print(depth > 100);"), "true\n");
  // so does a construction that constructs again
  EXPECT_EQ(run("var depthC = 0; function C() { depthC++; new C(); } new C();"), "!InternalError: stack overflow");
  EXPECT_EQ(run("print(depthC > 100);"), "true\n");
  // and a recursion through a native function and back
  EXPECT_EQ(run("var depthN = 0; function dn() { depthN++; [0].forEach(dn); } dn();"),
            "!InternalError: stack overflow");
  EXPECT_EQ(run("print(depthN > 100);"), "true\n");
  // a smaller budget stops sooner
  JS_SetMaxStackSize(rt, 64 * 1024);
  EXPECT_EQ(run("var depth2 = 0; function d2() { depth2++; d2(); } try { d2(); } catch (e) { print(depth2 < depth); }"),
            "true\n");
  JS_SetMaxStackSize(rt, JS_DEFAULT_STACK_SIZE);
}

// ---- the inline cases of the instructions ---------------------------------------------------------------

// Each instruction computes its common operand kinds inline and hands the
// rest to the general routines; both roads must give the same answers.
TEST_F(Interp, InlineCasesAgreeWithTheGeneralRules) {
  struct {
    const char* src;
    const char* expected;
  } cases[] = {
      // integers mixed with floats; the sign of zero survives
      {"var a = 1, b = 0.5; [a + b, b - a, a * b, a / b, b / a].join()", "1.5,-0.5,0.5,2,0.5"},
      {"var a = 0, b = -1.5; 1 / (a * b)", "-Infinity"},
      {"var a = 3, b = 0.0; [a / b, -a / b].join()", "Infinity,-Infinity"},
      {"var a = '2', b = 0.5; [a + b, a - b, a * b].join()", "20.5,1.5,1"},
      // bitwise operators on floats: truncated, then taken modulo 2^32
      {"var x = 4294967301.5, y = -2147483649; [x | 0, y | 0, x & 7, y ^ 1].join()", "5,2147483647,5,2147483646"},
      {"var x = 2147483648, y = -1.5; [x >> 1, x << 1, y >>> 0, x >>> 31, ~x, ~y].join()",
       "-1073741824,0,4294967295,1,2147483647,0"},
      {"var h = 1e20, n = NaN, i = Infinity; [h | 0, n | 0, i & 1, 1 << 32.7, ~h].join()",
       "1661992960,0,0,1,-1661992961"},
      // steps of floats, of the integer limits and of strings
      {"var x = 1.5, y = 2147483647, z = -2147483648; x++; y++; z--; [x, y, z].join()", "2.5,2147483648,-2147483649"},
      {"var x = 0.5, y = 2147483647, s = '5'; [x++, x, y++, y, s--, s].join()", "0.5,1.5,2147483647,2147483648,5,4"},
      {"var x = -0.5; var r = [--x, ++x, x--]; r.push(x); r.join()", "-1.5,-0.5,-0.5,-1.5"},
      // strict and loose equality
      {"var o = {}, p = {}, n = NaN, z = -0; [o === o, o === p, n === n, z === 0, 1 === 1.0, null === undefined, "
       "'a' + 'b' === 'ab', 1 === '1', o !== p].join()",
       "true,false,false,true,true,false,true,false,true"},
      {"var o = {}, u; [null == u, null == 0, u == false, o == o, o == null, u != o, 1 == 1.0, '1' == 1, "
       "true == 1, NaN == NaN, Symbol.iterator == Symbol.iterator].join()",
       "true,false,false,true,false,true,true,true,true,false,true"},
      // instanceof reads a constructor's current "prototype", also where its constructions found it
      {"function E() {} var e1 = new E(); E.prototype = {}; var e2 = new E(); var F = E.bind(null);"
       " [e1 instanceof E, e2 instanceof E, new E() instanceof E, e2 instanceof F, {} instanceof E].join()",
       "false,true,true,true,false"},
      // `new` of script functions: only constructors construct, a derived class makes its this through
      // super(), whose new.target gives the prototype
      {"var r = [], C = class {}, o = { m() {} }; for (var f of [() => 1, o.m, function* () {}, async function () {}])"
       " { try { new f(); r.push('made'); } catch (e) { r.push(e.name); } } try { C(); } catch (e) { r.push(e.name); }"
       " class A { constructor(x) { this.t = new.target.name; this.x = x; } } class B extends A {"
       " constructor() { super(7); this.y = 1; } } class D extends A { constructor(x) { this.y = x; } } var b = new "
       "B();"
       " for (var i = 0; i < 3; i++) { try { new D(1); r.push('made'); } catch (e) { r.push(e.name); } } function F(a) "
       "{ this.a = a; return 5; }"
       " function G() { return [1]; } r.push(b.t, b.x, b.y, Object.getPrototypeOf(b) === B.prototype, new F(2).a,"
       " new G().length, new C() instanceof C); r.join()",
       "TypeError,TypeError,TypeError,TypeError,TypeError,ReferenceError,ReferenceError,ReferenceError,B,7,1,true,"
       "2,1,true"},
      // lengths, and named properties of arrays and arguments objects
      {"var a = [1, 2, 3], s = 'abcd'; a.length = 5; [a.length, s.length, (function () { return arguments.length; "
       "})(1, 2)].join()",
       "5,4,2"},
      {"var a = [1]; a.tag = 7; Object.defineProperty(Array.prototype, 'g', { get() { return 'G'; }, configurable: "
       "true }); "
       "var r = [a.tag, a.g, a.push === Array.prototype.push, a.nothing]; delete Array.prototype.g; r.join()",
       "7,G,true,"},
      // writes: an own writable property, then the cases the general write handles
      {"var o = { a: 1 }; o.a = 2; var f = Object.freeze({ a: 1 }); f.a = 5; var a = [1, 2, 3]; a.length = 1; "
       "var log = []; var s = { set v(x) { log.push(x); } }; s.v = 9; [o.a, f.a, a.length, a[1], log].join()",
       "2,1,1,,9"},
      {"'use strict'; var f = Object.freeze({ a: 1 }); try { f.a = 2; 'no error'; } catch (e) { e instanceof "
       "TypeError; }",
       "true"},
      // integer keys of objects that are no fast arrays
      {"var o = {}; o[0] = 'a'; var p = Object.create(o); p[1] = 'own'; var f = Object.freeze({ 0: 'x' }); f[0] = 'y'; "
       "var g = {}; Object.defineProperty(g, 3, { get() { return 'G'; } }); var t = new Int8Array(2); t[1] = 300; "
       "var m = (function (a) { arguments[0] = 'c'; return a; })('x'); [o[0], p[0], p[1], o[1], f[0], g[3], t[1], "
       "m].join()",
       "a,a,own,,x,G,44,c"},
      // index reads of arrays out of the fast state (written from the top down) and past the end of fast
      // ones: holes, the prototypes' index properties and getters, a proxy or a String object on the chain
      {"var a = []; a[3] = 'd'; a[1] = 'b'; Array.prototype[2] = 'P'; var r = [a[0], a[1], a[2], a[3], a[4], [7][2]]; "
       "delete Array.prototype[2]; r.join()",
       ",b,P,d,,P"},
      {"var a = []; a[5] = 1; Object.defineProperty(a, 2, { get() { return 'own'; } }); "
       "Object.defineProperty(Object.prototype, 9, { get() { return 'G'; }, configurable: true }); "
       "var r = [a[2], a[9], [0][9]]; delete Object.prototype[9]; r.join()",
       "own,G,G"},
      {"var a = []; a[5] = 1; Object.setPrototypeOf(a, new Proxy([], { get(t, k) { return 'p' + String(k); } })); "
       "var s = Object.create(new String('xyz')); [a[3], a[5], s[1], s[4]].join()",
       "p3,1,y,"},
      // int32 sums and differences that overflow become exact floats;
      // compound additions to a local with floats, mixed numbers and strings
      {"var a = 2147483647, b = -2147483648; [a + 1, b - 1, a + a, b + b, b - a, 1 - b].join()",
       "2147483648,-2147483649,4294967294,-4294967296,-4294967295,2147483649"},
      {"(function () { var s = 0, f = 0.5, m = 1, t = 'x', o = { valueOf() { return 3; } };"
       "  for (var i = 0; i < 3; i++) { s += 2147483647; f += 0.25; m += 0.5; t += i; o += 1; }"
       "  return [s, f, m, t, o].join(); })()",
       "6442450941,1.25,2.5,x012,6"},
      // a string's units by index, and its other index keys read from the prototypes
      {"var s = 'ab\\u0101'; String.prototype[3] = 'P'; Object.defineProperty(String.prototype, 4, { get() { return "
       "'G'; }, configurable: true }); var r = [s[0], s[1], s[2].charCodeAt(0), s[3], s[4], s[-1], s[1.5], s['1'], "
       "s[2147483647]]; delete String.prototype[3]; delete String.prototype[4]; r.join()",
       "a,b,257,P,G,,,b,"},
      // String.fromCharCode of one integer, of other numbers and texts, and a replaced one
      {"var f = String.fromCharCode, r = [f(65), f(0x141).charCodeAt(0), f(65 + 65536), f(-191).charCodeAt(0), "
       "String.fromCharCode(66.7), String.fromCharCode('67'), String.fromCharCode(72, 73), String.fromCharCode(0) "
       "=== '\\0', String.fromCharCode(255).charCodeAt(0)]; var saved = String.fromCharCode; "
       "String.fromCharCode = function (c) { return 'own' + c; }; r.push(String.fromCharCode(65)); "
       "String.fromCharCode = saved; r.push(({ f: String.prototype.charCodeAt }).f(0)); r.join()",
       "A,321,A,65345,B,C,HI,true,255,own65,91"},
      // elements added at an array's end, and the additions the general write makes: a length past the
      // count, frozen, sealed, closed and fixed-length arrays, setters and read-only elements on the chain
      {"var a = [], b = [1, 2, 3]; for (var i = 0; i < 40; i++) a[i] = i * 2; b.length = 5; b[3] = 'x'; "
       "var f = Object.freeze([1]); f[1] = 2; var s = Object.seal([1]); s[1] = 2; var n = [1]; "
       "Object.preventExtensions(n); n[1] = 2; var w = [1, 2]; Object.defineProperty(w, 'length', { writable: "
       "false }); w[2] = 3; [a.length, a[39], b.length, b[3], f.length, s.length, n.length, w.length, w[2]].join()",
       "40,78,5,x,1,1,1,2,"},
      {"var log = ''; Object.defineProperty(Array.prototype, 2, { set(v) { log += 'A' + v; }, configurable: true }); "
       "var a = [0, 1]; a[2] = 'x'; delete Array.prototype[2]; Object.defineProperty(Object.prototype, 1, { set(v) "
       "{ log += 'O' + v; }, configurable: true }); var b = [0]; b[1] = 'y'; delete Object.prototype[1]; var c = [0]; "
       "Object.setPrototypeOf(c, Object.freeze(Object.create(Array.prototype, { 1: { value: 'P' } }))); c[1] = 'z'; "
       "var d = []; d[0] = 'd'; [a.length, a[2], b.length, b[1], c.length, c[1], d.length, d[0], log].join()",
       "2,,1,,1,P,1,d,AxOy"},
      {"'use strict'; var r = [], f = Object.freeze([1]), w = [1]; try { f[1] = 2; r.push('no error'); } catch (e) { "
       "r.push(e.name); } Object.defineProperty(w, 'length', { writable: false }); try { w[1] = 2; r.push('no "
       "error'); } catch (e) { r.push(e.name); } r.join()",
       "TypeError,TypeError"},
      // integer typed arrays: wrapped or clamped stores, reads past the end
      {"var a = new Uint8ClampedArray(3), b = new Int16Array(2), c = new Uint16Array(2), d = new Int8Array(1); "
       "a[0] = 300; a[1] = -5; a[2] = 7; b[0] = 40000; c[0] = -1; c[1] = 65537; d[0] = 200; "
       "[a[0], a[1], a[2], b[0], c[0], c[1], d[0], a[5], b[-1]].join()",
       "255,0,7,-25536,65535,1,-56,,"},
  };
  for (auto& c : cases) EXPECT_EQ(value(c.src), c.expected) << c.src;
}

// Instructions that share one body for a family (the constants, the calls
// by count, the stores to numbered slots, the tests and their negations,
// the steps up and down, the slow paths of the operators) each act on
// their own opcode, read again at their start, whichever member or other
// instruction ran just before: members alternate in every row, each one
// right after a sibling or after an instruction of another family.
TEST_F(Interp, MembersOfAFamilyEachActOnTheirOwnOpcode) {
  struct {
    const char* src;
    const char* expected;
  } cases[] = {
      {"[7, 0, 6, 1, 5, 2, 4, 3].join()", "7,0,6,1,5,2,4,3"},
      {"function f() { return arguments.length; } [f(1, 2, 3), f(), f(1, 2), f(1), f(), f(1, 2, 3)].join()",
       "3,0,2,1,0,3"},
      {"(function (a, b, c, d) { d = 4; a = 1; c = 3; b = 2; var r = [a, b, c, d]; a = b = c = d = 0; "
       "return r.concat([a, b, c, d]).join(); })()",
       "1,2,3,4,0,0,0,0"},
      {"(function () { var a, b, c, d; (function () { c = 3; a = 1; d = 4; b = 2; })(); "
       "var g = function () { d = c = b = a = 9; }; g(); return [a, b, c, d].join(); })()",
       "9,9,9,9"},
      {"var o = {}, n = null, u; [o == n, o != n, n == u, n != u, 1 != 1, 1 == 1, 2 != 3, 'a' == 'a', 'a' != "
       "'a'].join()",
       "false,true,true,false,false,true,true,true,false"},
      {"var o = {}, r = []; if (o === o) r.push(1); if (o !== o) r.push(2); if (1 !== 2) r.push(3); "
       "if (1 === 2) r.push(4); if ('a' !== 'b') r.push(5); [r.join(), 1 === 1, 1 !== 1, 'x' === 'x'].join()",
       "1,3,5,true,false,true"},
      {"var i = 5, r = []; r.push(i++, i--, i--, i++, i); for (var k = 0; k < 3; k++) { i++; i--; i--; } "
       "r.push(i); r.join()",
       "5,6,5,4,5,2"},
      {"var o = { v: 1 }, r = []; r.push(o.v++, o.v--, o.v--, o.v++, o.v); r.join()", "1,2,1,0,1"},
      {"var a = '6', b = '3', o = { valueOf() { return 2; } }; [a - b, a * b, a / b, a % b, a ** o, o - a, "
       "a | o, a & b, a ^ o, a << o, -a >> o, -a >>> 28].join()",
       "3,18,2,0,36,-4,6,2,4,24,-2,15"},
      {"var a = 'b', b = 'a', r = []; r.push(a < b, a > b, a <= b, a >= b, b < a, b >= a); "
       "if (a < b) r.push('lt'); if (a >= b) r.push('ge'); r.join()",
       "false,true,false,true,true,false,ge"},
      {"var s = '4'; [-s, +s, ~s, !s, -s, ~s].join()", "-4,4,-5,false,-4,-5"},
      {"var u, f = function () {}, r = []; r.push(typeof u == 'undefined', typeof f == 'function', "
       "typeof f == 'undefined', typeof u == 'function'); r.join()",
       "true,true,false,false"},
  };
  for (auto& c : cases) EXPECT_EQ(value(c.src), c.expected) << c.src;
}

// A named read that its entry does not answer (get_field_site after a
// value the frame keeps or after any other instruction, get_field2_site
// before a call) takes the answer of the miss or of the general routine:
// the first reads at each site, getters, proxies, primitives' methods,
// shapes that change every time, and a read that throws, whose value the
// catch sees instead.
TEST_F(Interp, NamedReadsThatMissTheirEntryGiveTheGeneralAnswer) {
  struct {
    const char* src;
    const char* expected;
  } cases[] = {
      {"var o = { a: { b: 2 } }; [o.a.b, (o).a.b, [o][0].a.b].join()", "2,2,2"},
      {"var g = { get v() { return 'got'; } }, r = []; for (var i = 0; i < 3; i++) r.push(g.v, [g][0].v); r.join()",
       "got,got,got,got,got,got"},
      {"var p = new Proxy({}, { get(t, k) { return 'p' + String(k); } }); [p.x, [p][0].y, p.toString].join()",
       "px,py,ptoString"},
      {"var s = 'abc', n = 2.5, t = true; [s.toUpperCase(), n.toFixed(1), t.toString(), s.length, 'xy'.charAt(1)]"
       ".join()",
       "ABC,2.5,true,3,y"},
      {"var r = []; for (var i = 0; i < 6; i++) { var o = {}; o['k' + i] = i; o.v = i * 10; r.push(o.v, [o][0].v); } "
       "r.join()",
       "0,0,10,10,20,20,30,30,40,40,50,50"},
      {"var o = { m() { return this.n; }, n: 7 }, r = []; for (var i = 0; i < 3; i++) { r.push(o.m()); "
       "o = Object.create(o); } r.join()",
       "7,7,7"},
      {"var bad = { get v() { throw new Error('in getter'); } }, r = []; try { r.push(bad.v); } catch (e) { "
       "r.push(e.message); } try { r.push([null][0].v); } catch (e) { r.push(e.name); } try { bad.v.m(); } "
       "catch (e) { r.push(e.message); } r.join()",
       "in getter,TypeError,in getter"},
  };
  for (auto& c : cases) EXPECT_EQ(value(c.src), c.expected) << c.src;
}

// An element read or write that takes an inline path drops its receiver's
// reference itself: a temporary receiver (a fast array, a typed array of
// each width, an array out of the fast state, a plain object with an index
// key) is freed by the instruction, and nothing else is.
TEST_F(Interp, ElementAccessesReleaseTheirReceiver) {
  EXPECT_EQ(value("function make(k) { var o = {}; o[k] = k; return o; }"
                  "function slow(n) { var a = []; a[n] = n; a.x = 1; return a; }"
                  "function work() { var s = 0, t = 0; for (var i = 0; i < 40; i++) {"
                  "  s += [i, 1][1] + new Int32Array([i, 2])[1] + new Float64Array([0.5, 3])[1] + slow(3)[3] +"
                  "       make(7)[7];"
                  "  t += new Uint8Array(4)[5] + make(2)[5] + new Uint32Array([4294967295])[0];"
                  "  [0, 0][1] = i; new Float32Array(2)[1] = 0.5; new Int16Array(2)[0] = i; make(4)[4] = i;"
                  "  slow(2)[2] = i; }"
                  "  return s + ' ' + t; } work()"),
            "640 NaN");
  JS_RunGC(rt);
  JSMemoryUsage before, after;
  JS_ComputeMemoryUsage(rt, &before);
  // no collection after: the count alone must have freed every temporary
  EXPECT_EQ(value("work()"), "640 NaN");
  JS_ComputeMemoryUsage(rt, &after);
  EXPECT_EQ(after.obj_count, before.obj_count);
}

// The instructions that call nothing on their fast paths record their
// position only before a slow path that may run other code: a callee's
// backtrace still shows the caller at the line of the instruction that
// called out. Each case calls out from line 4 of f (the line of "@").
TEST_F(Interp, CalleesSeeTheLineOfTheInstructionThatCalledOut) {
  const char* cases[] = {
      "var o = { get g() { return thrower(); } }; var x = o;\n@ x.g",     // a getter from a read
      "var o = { set s(v) { thrower(); } };\n@ o.s = 1",                  // a setter from a write
      "var o = { get k() { return thrower(); } }, key = 'k';\n@ o[key]",  // a getter by computed key
      "var o = { set k(v) { thrower(); } }, key = 'k';\n@ o[key] = 1",    // a setter by computed key
      "var v = { valueOf: thrower }, n = 1;\n@ n + v",                    // conversions of the operators
      "var v = { valueOf: thrower }, n = 1;\n@ n - v",
      "var v = { valueOf: thrower }, n = 1;\n@ n < v",
      "var v = { valueOf: thrower }, n = 1;\n@ n == v",
      "var v = { valueOf: thrower };\n@ ~v",
      "var v = { valueOf: thrower };\n@ v++",
      "var v = { valueOf: thrower }, n = 1;\n@ n += v",
      "var v = { valueOf: thrower };\n@ -v",
      "var v = { valueOf: thrower };\n@ v | 1",
      "var v = [1];\n@ v.map(thrower)",                     // a native callee
      "\n@ globalGetter",                                   // a global accessor
      "var o = { m(a) { return thrower(); } };\n@ o.m(1)",  // a script method
      // a native method whose error gets its stack as it leaves the caller
      "var o = { m: noStack };\n@ o.m(1, 2)",
  };
  JSValue no_stack = JS_NewCFunction(
      ctx, [](JSContext* c, JSValueConst, int, JSValueConst*) -> JSValue { return JS_Throw(c, JS_NewError(c)); },
      "noStack", 0);
  JS_DefinePropertyValueStr(ctx, ctx->global_obj, "noStack", no_stack, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  JSValue getter = JS_NewCFunction(
      ctx,
      [](JSContext* c, JSValueConst, int, JSValueConst*) -> JSValue {
        return JS_ThrowTypeError(c, "from native code");
      },
      "globalGetter", 0);
  JSAtom name = JS_NewAtom(ctx, "globalGetter");
  ASSERT_GE(JS_DefinePropertyGetSet(ctx, ctx->global_obj, name, getter, JS_UNDEFINED, JS_PROP_CONFIGURABLE), 0);
  JS_FreeAtom(ctx, name);
  for (const char* c : cases) {
    std::string body = c;
    body.replace(body.find('@'), 1, "  return ");
    std::string src = "function thrower() { throw new Error('x'); }\nfunction f() {\n  " + body +
                      ";\n}\ntry { f(); } catch (e) { print(e.stack); }";
    std::string stack = run(src);
    size_t at = stack.find("at f (test.js:");
    ASSERT_NE(at, std::string::npos) << src << "\n" << stack;
    EXPECT_EQ(stack.substr(at, 16), "at f (test.js:4)") << src << "\n" << stack;
  }
}

}  // namespace
