// The operators on values: which form a result takes (integer or float
// word, the sign of zero), the slow paths for big numbers and math mode,
// and the failures of the operator routines.
#include <math.h>

#include <string>

#include "tests/jsengine/script_support.h"

#include "engine/jsengine/bignum/js_bignum.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_operators.h"

namespace {

using jstest::take_error;

class Operators : public jstest::script_fixture {
 protected:
  // The tag of a script's completion value and the value as text.
  std::string shape(const char* src) {
    JSValue v = eval_value(src);
    if (JS_IsException(v)) return "!";
    std::string r;
    switch (JS_VALUE_GET_TAG(v)) {
      case JS_TAG_INT: r = "int "; break;
      case JS_TAG_FLOAT64:
        r = signbit(JS_VALUE_GET_FLOAT64(v)) && JS_VALUE_GET_FLOAT64(v) == 0 ? "float -" : "float ";
        break;
      case JS_TAG_STRING: r = "string "; break;
      case JS_TAG_BOOL: r = "bool "; break;
      default: r = "other "; break;
    }
    r += jstest::utf8(ctx, v);
    JS_FreeValue(ctx, v);
    return r;
  }

  void set_global(const char* name, JSValue v) {
    JS_DefinePropertyValueStr(ctx, ctx->global_obj, name, v, JS_PROP_C_W_E);
  }
};

TEST_F(Operators, ResultForms) {
  struct {
    const char* src;
    const char* expected;
  } cases[] = {
      {"0.5 + 0.5", "float 1"},  // a float sum stays a float
      {"2 ** 10", "int 1024"},   // the power is normalised
      {"-7 % 2", "int -1"},
      {"7 % -2", "int 1"},
      {"7 % 0", "float NaN"},
      {"-4 % 2", "float -0"},
      {"1 / 2", "float 0.5"},
      {"6 / 3", "int 2"},
      {"0 * -5", "float -0"},
      {"-5 * 0", "float -0"},
      {"var z = 0; -z", "float -0"},
      {"var m = -2147483647 - 1; -m", "float 2147483648"},
      {"2147483647 + 1", "float 2147483648"},
      {"var i = 2147483647; ++i", "float 2147483648"},
      {"65536 * 65536", "float 4294967296"},
      {"-1 >>> 0", "float 4294967295"},
      {"5 >>> 1", "int 2"},
      {"1 << 33", "int 2"},
      {"1 + null", "int 1"},
      {"1 + void 0", "float NaN"},
      {"'1' + 2", "string 12"},
      {"~'5'", "int -6"},
      {"+'3'", "int 3"},
      {"1 ** (1 / 0)", "float NaN"},
      {"(-1) ** -(1 / 0)", "float NaN"},
      {"var s = 'ab'; s += 1; s", "string ab1"},
      {"var n = 1; n += 0.5; n", "float 1.5"},
      {"var p = '2'; p++; p", "int 3"},
  };
  for (auto& c : cases) EXPECT_EQ(shape(c.src), c.expected) << c.src;
}

// The instructions of one family share their code or their slow path and
// tell themselves apart by their opcode: each one keeps its own operation,
// on the fast path and on the slow one (an object's valueOf, called once).
TEST_F(Operators, EachInstructionOfAFamilyKeepsItsOwnOperation) {
  struct {
    const char* src;
    const char* expected;
  } cases[] = {
      // the small constants, each its own body
      {"[-1, 0, 1, 2, 3, 4, 5, 6, 7].join()", "-1,0,1,2,3,4,5,6,7"},
      {"var t = 0; t += -1; t += 7; t -= 6; t", "0"},
      // the first four arguments and closure variables, stored and set
      {"(function (a, b, c, d) { var s = '' + (a = 10) + (b = 11) + (c = 12) + (d = 13);"
       " a = 20; b = 21; c = 22; d = 23; return s + ',' + a + b + c + d; })()",
       "10111213,20212223"},
      {"(function () { var a, b, c, d; function g() { var s = '' + (a = 1) + (b = 2) + (c = 3) + (d = 4);"
       " a = 5; b = 6; c = 7; d = 8; return s; } return g() + ',' + a + b + c + d; })()",
       "1234,5678"},
      // calls of zero to four arguments, and a call in return position
      {"function h() { return arguments.length; } function k(x) { return h(x, x); }"
       " [h(), h(1), h(1, 2), h(1, 2, 3), h(1, 2, 3, 4), k(1)].join()",
       "0,1,2,3,4,2"},
      // equal and not equal: integers, the cases with no conversion, the slow one
      {"var q = 1, r = 2; [q == 1, q != 1, q == r, q != r, q == q ? 'y' : 'n', q != q ? 'y' : 'n'].join()",
       "true,false,false,true,y,n"},
      {"[null == void 0, null != void 0, 0.5 == 0.5, 0.5 != 0.5, NaN == NaN, NaN != NaN, 'a' == 'a', 'a' != "
       "'a'].join()",
       "true,false,true,false,false,true,true,false"},
      {"var n = 0, o = { valueOf() { n++; return 3; } }; [o == 3, o != 3, o == 4, o != 4, n].join()",
       "true,false,false,true,4"},
      {"var q = 1; [q === 1, q !== 1, q === 2, q !== 2, 0 === -0, 0 !== -0, NaN === NaN, NaN !== NaN,"
       " 'ab' === 'a' + 'b', 'ab' !== 'a' + 'b', q !== 1 ? 'y' : 'n'].join()",
       "true,false,false,true,true,false,false,true,true,false,n"},
      // a local stepped up and down, past the int range into doubles
      {"(function () { var i = 0, j = 10, k = 2147483647, m = -2147483648, f = 0.5;"
       " i++; j--; k++; m--; f++; return [i, j, k, m, f].join(); })()",
       "1,9,2147483648,-2147483649,1.5"},
      {"(function () { var n = 0, o = { valueOf() { n++; return 4; } }, p = o; o++; p--; return [o, p, n].join(); })()",
       "5,3,2"},
      // the old value kept below the stepped one
      {"(function () { var a = 5, k = 2147483647, m = -2147483648, f = 1.5;"
       " return [a++, a, a--, a, k++, k, m--, m, f++, f--, f].join(); })()",
       "5,6,6,5,2147483647,2147483648,-2147483648,-2147483649,1.5,2.5,1.5"},
      {"var n = 0, o = { valueOf() { n++; return 4; } }, p = o, r = [o++, p--]; r.push(o, p, n); r.join()",
       "4,4,5,3,2"},
      // the slow paths of the arithmetic, bitwise and comparing operators
      {"var n = 0, o = { valueOf() { n++; return 6; } };"
       " [o - 1, o * 2, o / 4, o % 4, o ** 2, -o, +o, ~o, o & 3, o | 1, o ^ 2, o << 1, o >> 1, o >>> 1,"
       " o < 7, o <= 5, o > 5, o >= 7, n].join()",
       "5,12,1.5,2,36,-6,6,-7,2,7,4,12,3,3,true,false,true,false,18"},
      {"['b' < 'a', 'b' <= 'b', 'b' > 'a', 'a' >= 'b', 1.5 | 0, -1.5 & 3, 2.5 ^ 1, 2 ** 31 | 0].join()",
       "false,true,true,false,1,3,3,-2147483648"},
      // the type tests
      {"var u, f = function () {}; [typeof u === 'undefined', typeof f === 'undefined',"
       " typeof f === 'function', typeof u === 'function'].join()",
       "true,false,true,false"},
      // a global read that finds no binding: a typeof reads undefined, a plain read throws
      {"typeof zz_not_declared", "undefined"},
      {"zz_not_declared", "!ReferenceError: 'zz_not_declared' is not defined"},
  };
  for (auto& c : cases) EXPECT_EQ(value(c.src), c.expected) << c.src;
}

// x | 0 leaves an int32 as it is without the or; every other value still
// converts (a double to its int32, -0 to 0, an object's valueOf once, a
// BigInt throws), and a 0 that another path of the code pushes before the
// same or still ors.
TEST_F(Operators, OrWithZeroKeepsAnInt32AndConvertsTheRest) {
  struct {
    const char* src;
    const char* expected;
  } cases[] = {
      {"var x = 5; x | 0", "int 5"},
      {"var x = -2147483648; x | 0", "int -2147483648"},
      {"var x = 1.5; x | 0", "int 1"},
      {"var x = -0; x | 0", "int 0"},
      {"var x = NaN; x | 0", "int 0"},
      {"var x = 4294967296 + 7; x | 0", "int 7"},
      {"var x = 2147483648; x | 0", "int -2147483648"},
      {"var x = '12'; x | 0", "int 12"},
      {"var x = undefined; x | 0", "int 0"},
      {"var n = 0, o = { valueOf() { n++; return 9.75; } }; (o | 0) + n * 100", "int 109"},
      {"var x = 1n; x | 0", "!"},
      {"var x = 6, c = true; x | (c ? 1 : 0)", "int 7"},
      {"var x = 6, c = false; x | (c ? 1 : 0)", "int 6"},
      {"var x = 6.5, c = false; x | (c ? 1 : 0)", "int 6"},
      {"var x = 3; 0 | x", "int 3"},
      {"(function (a) { var s = 0; for (var i = 0; i < a.length; i++) s = (s + a[i]) | 0; return s; })"
       "([2147483647, 1, 5.5, -3])",
       "int -2147483645"},
  };
  for (auto& c : cases) EXPECT_EQ(shape(c.src), c.expected) << c.src;
}

// An int32 shifted right or masked by a constant of 1 to 7 takes the
// operation with the push of the constant; every other value still takes
// the operator's conversion.
TEST_F(Operators, ShiftOrMaskBySmallConstantConvertsAsTheOperator) {
  struct {
    const char* src;
    const char* expected;
  } cases[] = {
      {"var x = 1000, y = -1000; [x >> 1, x >> 2, x >> 3, x >> 4, x >> 5, x >> 6, x >> 7,"
       " y >> 1, y >> 2, y >> 7].join()",
       "string 500,250,125,62,31,15,7,-500,-250,-8"},
      {"var x = 255, y = -8; [x & 1, x & 2, x & 3, x & 4, x & 5, x & 6, x & 7, y & 7, y & 1, (x - 1) & 1].join()",
       "string 1,2,3,4,5,6,7,0,0,0"},
      {"var x = -2147483647 - 1; x >> 7", "int -16777216"},
      {"var x = 7.5; x >> 1", "int 3"},
      {"var x = -0; x & 1", "int 0"},
      {"var x = NaN; x >> 2", "int 0"},
      {"var x = 4294967296 + 12; x >> 2", "int 3"},
      {"var x = '13'; x & 5", "int 5"},
      {"var n = 0, o = { valueOf() { n++; return 22; } }; (o >> 1) + (o & 6) + n * 100", "int 217"},
      {"var x = 1n; x >> 1", "!"},
      {"var x = 1n; x & 1", "!"},
      {"var x = 12, c = false; x >> (c ? 2 : 1)", "int 6"},
      {"var x = 12, c = true; x & (c ? 4 : 3)", "int 4"},
      {"var x = 3; 1 >> x", "int 0"},
      {"var x = 6; 3 & x", "int 2"},
  };
  for (auto& c : cases) EXPECT_EQ(shape(c.src), c.expected) << c.src;
}

TEST_F(Operators, TypeofOfEveryTag) {
  set_global("bi", JS_NewBigInt64(ctx, 3));
  set_global("bf", JS_NewBigFloat(ctx));
  set_global("bd", JS_NewBigDecimal(ctx));
  JSValue odd = JS_NewObject(ctx);
  JS_SetIsHTMLDDA(ctx, odd);
  set_global("odd", odd);
  EXPECT_EQ(run("print(typeof bi, typeof bf, typeof bd, typeof odd, odd == null, odd == void 0, odd === null);"),
            "bigint bigfloat bigdecimal undefined true true false\n");
}

// Strings of every make compare by their characters, as values and as the
// condition of a jump: atoms of the code, concatenations, 16-bit strings of
// 8-bit characters, strings read from an appended store, a string made an
// atom in place by its use as a key.
TEST_F(Operators, StringsCompareByTheirCharacters) {
  JSValue wide = js_new_string16_len(ctx, u"abc", 3);
  ASSERT_TRUE(JS_VALUE_GET_STRING(wide)->is_wide_char);
  set_global("w", wide);
  ASSERT_EQ(run("var a = 'ab', s = a + 'c', t = 'abc', u = a + 'd';"
                "var L = ''; for (var i = 0; i < 300; i++) L += 'x';"
                "var R = 'x'.repeat(300);"
                "var k = a + 'z', o = {}; o[k] = 1;"),
            "");
  struct {
    const char* expr;
    bool expected;
  } cases[] = {
      {"s === t", true},
      {"t === s", true},
      {"s !== t", false},
      {"s === u", false},
      {"s === a", false},
      {"t === 'abd'", false},
      {"t === 'abc'", true},
      {"w === t", true},
      {"s === w", true},
      {"w !== 'abd'", true},
      {"L === R", true},
      {"L === R.slice(1) + 'y'", false},
      {"L + 'y' === R + 'y'", true},
      {"k === a + 'z'", true},
      {"k === Object.keys(o)[0]", true},
      {"'' === a.slice(0, 0)", true},
      {"s == t", true},
      {"s != u", true},
  };
  for (const auto& c : cases) {
    std::string want = c.expected ? "bool true" : "bool false";
    EXPECT_EQ(shape(c.expr), want) << c.expr;
    EXPECT_EQ(shape((std::string("(") + c.expr + ") ? true : false").c_str()), want) << c.expr << " as a condition";
  }
}

TEST_F(Operators, BigIntMixingRules) {
  set_global("big", JS_NewBigInt64(ctx, 1));
  struct {
    const char* src;
    const char* expected;
  } cases[] = {
      {"big << 2", "!TypeError: both operands must be bigint"},
      {"big >>> 0", "!TypeError: bigint operands are forbidden for >>>"},
      {"0 >>> big", "!TypeError: bigint operands are forbidden for >>>"},
      // the arithmetic of big ints goes through the runtime's bigint_ops
      {"big + big", "2"},
      {"-big", "-1"},
      {"big < 2", "true"},
      {"big + 1", "!TypeError: cannot convert to bigint"},
      // a string that is no big int literal compares false
      {"big < 'x'", "false"},
      {"big == 'x'", "false"},
      {"big === 1", "false"},
      {"big === big", "true"},
  };
  for (auto& c : cases) EXPECT_EQ(value(c.src), c.expected) << c.src;
}

TEST_F(Operators, MathModeTakesTheBigIntegerPaths) {
  // the operands come from outside, so that only the operators are in
  // math-mode code
  JS_EnableBignumExt(ctx, 1);
  const struct {
    const char* name;
    JSValue v;
  } globals[] = {{"i0", JS_NewInt32(ctx, 0)},        {"i2", JS_NewInt32(ctx, 2)},       {"i3", JS_NewInt32(ctx, 3)},
                 {"i4", JS_NewInt32(ctx, 4)},        {"i5", JS_NewInt32(ctx, 5)},       {"i7", JS_NewInt32(ctx, 7)},
                 {"i33", JS_NewInt32(ctx, 33)},      {"i40", JS_NewInt32(ctx, 40)},     {"im7", JS_NewInt32(ctx, -7)},
                 {"big", JS_NewInt32(ctx, 1 << 30)}, {"f15", __JS_NewFloat64(ctx, 1.5)}};
  for (auto& g : globals) set_global(g.name, g.v);
  struct {
    const char* src;
    const char* expected;
  } cases[] = {
      // small integer results stay on the fast path
      {"'use math'; i3 * i4", "12"},
      {"'use math'; i3 - i7", "-4"},
      {"'use math'; i5 & i3", "1"},
      {"'use math'; i3 < i4", "true"},
      // results outside the exact range, and the operators that give big
      // results, go to the big integers (a safe result is a number again)
      {"'use math'; typeof (big * big) + (big * big)", "bigint1152921504606846976"},
      {"'use math'; typeof (i5 / i2)", "bigfloat"},  // no BigFloat built-ins here to print it
      {"'use math'; typeof (i2 ** i3) + (i2 ** i3)", "number8"},
      {"'use math'; i2 << i33", "17179869184"},
      {"'use math'; i2 >> i40", "0"},
      {"'use math'; ~i3", "-4"},  // the integer fast path has no math-mode case
      {"'use math'; ~f15", "-2"},
      // a float that is no safe integer keeps the float path
      {"'use math'; var x = f15; x++; x", "2.5"},
      {"'use math'; i7 % i0", "!RangeError: division by zero"},
      {"'use math'; im7 % i3", "2"},
      // outside math mode the same operands stay numbers
      {"i5 / i2", "2.5"},
      {"i2 << i33", "4"},
  };
  for (auto& c : cases) EXPECT_EQ(value(c.src), c.expected) << c.src;
}

TEST_F(Operators, ConversionFailuresLeaveNothingBehind) {
  EXPECT_EQ(run("var o = { valueOf() { throw 'v'; } }; try { o + 1; } catch (e) { print(e); }"
                " try { 1 - o; } catch (e) { print(e); } try { o < 1; } catch (e) { print(e); }"
                " try { o == 1; } catch (e) { print(e); } try { ~o; } catch (e) { print(e); }"
                " try { o++; } catch (e) { print(e); } try { o >>> 1; } catch (e) { print(e); }"),
            "v\nv\nv\nv\nv\nv\nv\n");
  // the left operand is converted first
  EXPECT_EQ(run("var log = ''; var a = { valueOf() { log += 'a'; return 1; } };"
                " var b = { valueOf() { log += 'b'; return 2; } }; a * b; b < a; a == 1; print(log);"),
            "abbaa\n");
}

TEST_F(Operators, SymbolsDoNotConvert) {
  EXPECT_EQ(value("sym.iterator + 1"), "!TypeError: cannot convert symbol to number");
  EXPECT_EQ(value("'' + sym.iterator"), "!TypeError: cannot convert symbol to string");
  EXPECT_EQ(value("sym.iterator == sym.iterator"), "true");
}

TEST_F(Operators, ThrowBignumStatus) {
  struct {
    int status;
    const char* expected;
  } cases[] = {
      {BF_ST_DIVIDE_BY_ZERO, "RangeError: division by zero"},
      {BF_ST_INVALID_OPERATION, "RangeError: invalid operation"},
      {BF_ST_OVERFLOW, "RangeError: integer overflow"},
      {BF_ST_NO_MEMORY | BF_ST_DIVIDE_BY_ZERO, "InternalError: out of memory"},
  };
  for (auto& c : cases) {
    EXPECT_TRUE(JS_IsException(js_throw_bignum_status(ctx, c.status)));
    EXPECT_EQ(take_error(ctx), c.expected);
  }
}

}  // namespace
