// Big integers: the operators and the BigInt built-ins against known values
// and against GMP (random operands of up to a few hundred bits, both
// signs), text in every radix, the conversions and canonical form of the
// runtime, the big-float and big-decimal table entries, and the runtime
// side of operator overloading.
#include <gmp.h>

#include <cmath>
#include <random>

#include "tests/jsengine/builtin_case_table.h"

#include "engine/jsengine/bignum/js_bigint.h"
#include "engine/jsengine/bignum/js_bignum.h"
#include "engine/jsengine/builtins/js_builtin_operators.h"
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/dvjs_engine.h"

namespace {

using jstest::script_case;

// Adds text helpers to the inherited fixture, so that direct calls of runtime functions can be
// checked in the notation the script tables use, where a leading "!" marks an exception. The
// tables go through run_cases, the GMP comparisons build a script and compare its value() with
// text_of, and the runtime tests pass owned values to text_free.
class bigint_test : public jstest::builtin_fixture {
 protected:
  // GMP's text of z in a radix, as the engine writes it (lowercase digits)
  static std::string text_of(const mpz_t z, int radix = 10) {
    // With a null buffer, GMP allocates the text itself through its current allocation functions,
    // so the block has to go back through the matching free function and not through a plain
    // free().
    char* s = mpz_get_str(nullptr, radix, z);
    std::string r(s);
    void (*free_func)(void*, size_t);
    mp_get_memory_functions(nullptr, nullptr, &free_func);
    // GMP's free function also wants the size of the block, which for mpz_get_str is the string
    // length plus the terminating zero. The text is already copied into r by now.
    free_func(s, r.size() + 1);
    return r;
  }
  // the pending exception as "Name: message"
  std::string error() { return jstest::take_error(ctx); }
  // a value's text and release
  std::string text_free(JSValue v) {
    // An exception value holds no reference, so there is nothing to free on this path; the details
    // come from the context's pending exception.
    if (JS_IsException(v)) return "!" + error();
    // The "n" suffix keeps a big integer apart from a number with the same digits: the big integer
    // 16 reads "16n", while a failed parse that yields a number reads "NaN". The tag and text must
    // be read before the release below.
    std::string r = JS_VALUE_GET_TAG(v) == JS_TAG_BIG_INT ? jstest::utf8(ctx, v) + "n" : jstest::utf8(ctx, v);
    JS_FreeValue(ctx, v);
    return r;
  }
};

// Each row pairs a script with the text of its result. Division and shift round differently: -7n /
// 2n truncates -3.5 to -3, while -5n >> 1n floors -2.5 to -3. Likewise (-(2n ** 200n) - 1n) >>
// 199n is slightly below -2 and floors to -3. For the bitwise rows, -5n & 0xffn keeps the low
// eight bits of the two's-complement form, 256 - 5 = 251. The increment row starts at 2^53 + 1,
// which a double cannot hold, so a detour through numbers would show.
TEST_F(bigint_test, operator_table) {
  const script_case cases[] = {
      // division and remainder truncate; the remainder has the dividend's sign
      {"[7n / 2n, -7n / 2n, 7n / -2n, -7n % 2n, 7n % -2n, -6n % 3n].join()", "3,-3,-3,-1,1,0"},
      {"1n / 0n", "!RangeError: invalid operation"},
      {"1n % 0n", "!RangeError: invalid operation"},
      {"[2n ** 100n, 0n ** 0n, (-2n) ** 3n, 1n ** 1000000n].join()", "1267650600228229401496703205376,1,-8,1"},
      {"2n ** -1n", "!RangeError: invalid operation"},
      // shifts: >> floors, a negative count reverses, huge counts saturate
      {"[-1n >> 1n, -5n >> 1n, 5n >> 1n, 1n << -1n, 5n << 2n, -5n << -1n].join()", "-1,-3,2,0,20,-3"},
      {"[-1n >> 100000000000n, 5n >> 100000000000n, 0n << 100000000000n, 7n << -(2n ** 64n)].join()", "-1,0,0,0"},
      {"(-(2n ** 200n) - 1n) >> 199n", "-3"},
      {"1n << 100000000000n", "!RangeError: integer overflow"},
      // bitwise on the two's-complement infinite-width form
      {"[-5n & 0xffn, -1n | 5n, -1n ^ 5n, ~1n, ~-1n, -(2n ** 64n) & (2n ** 64n + 1n)].join()",
       "251,-1,-6,-2,0,18446744073709551616"},
      {"[-0n, -(0n), 0n * -1n].map(String).join()", "0,0,0"},
      {"Object.is(-0n, 0n)", "true"},
      {"+1n", "!TypeError: bigint argument with unary +"},
      // mixing with numbers
      {"1n + 1", "!TypeError: cannot convert to bigint"},
      {"1n + true", "!TypeError: cannot convert to bigint"},
      {"1n * 1.5", "!TypeError: cannot convert to bigint"},
      {"1n << 2", "!TypeError: both operands must be bigint"},
      {"1n >>> 0n", "!TypeError: bigint operands are forbidden for >>>"},
      {"1n + '2' + 3n", "123"},
      // comparisons with numbers and strings
      {"[1n < 1.5, 2n > 1.5, 1n == 1, 1n === 1, 2n ** 64n > 2 ** 64, 2n ** 64n == 2 ** 64].join()",
       "true,true,true,false,false,true"},
      {"[1n < NaN, 1n >= NaN, 1n == NaN, 1n < Infinity, -1n > -Infinity].join()", "false,false,false,true,true"},
      {"[1n == '1', 1n == ' 0x1 ', 1n < '2', 2n > '1', 1n == '1.0', 1n < 'x', 1n >= 'x'].join()",
       "true,true,true,true,false,false,false"},
      {"[0n == '', 0n == false, 1n == true, 1n == Object(1n), 1n === Object(1n)].join()", "true,true,true,true,false"},
      // increments keep big integers
      {"var x = 9007199254740993n; x++; ++x; x-- + ''", "9007199254740995"},
      {"var s = '5'; var old = s++; typeof old + old + s", "number56"},
      {"typeof 1n + typeof Object(1n)", "bigintobject"},
  };
  run_cases(cases);
}

// asIntN(8, 255n) reduces modulo 256 and, as 255 is at least 128, subtracts 256 to give -1. The
// division variants differ in rounding: edivrem(-7n, -2n) is 4,1 because 4 * -2 + 1 = -7, and
// fdivrem(7n, -2n) is -4,-1 because -4 * -2 - 1 = 7. In the DataView row, -2n is stored big-endian
// as seven 0xff bytes and 0xfe; read little-endian, 0xfe becomes the top byte, giving -(2^56) - 1.
TEST_F(bigint_test, builtin_table) {
  const script_case cases[] = {
      {"[BigInt.asUintN(8, -1n), BigInt.asIntN(8, 255n), BigInt.asIntN(0, 5n), BigInt.asUintN(0, -5n)].join()",
       "255,-1,0,0"},
      {"[BigInt.asUintN(64, -1n), BigInt.asIntN(64, 2n ** 63n), BigInt.asIntN(1, 1n), BigInt.asIntN(65, 2n ** 64n)]"
       ".join()",
       "18446744073709551615,-9223372036854775808,-1,-18446744073709551616"},
      {"BigInt.asUintN(-1, 1n)", "!RangeError: invalid array index"},
      {"BigInt.asIntN(3, 1)", "!TypeError: cannot convert to bigint"},
      {"[BigInt.tdiv(-7n, 2n), BigInt.fdiv(-7n, 2n), BigInt.cdiv(7n, 2n), BigInt.ediv(-7n, 2n)].join()", "-3,-4,4,-4"},
      {"BigInt.edivrem(-7n, 2n) + ';' + BigInt.edivrem(-7n, -2n) + ';' + BigInt.fdivrem(7n, -2n)", "-4,1;4,1;-4,-1"},
      {"BigInt.tdiv(1n, 0n)", "!RangeError: invalid operation"},
      {"BigInt.tdiv(true, 1n)", "1"},
      {"BigInt.tdiv(7, 2)", "!TypeError: cannot convert to bigint"},
      {"BigInt.sqrt(17n) + ';' + BigInt.sqrtrem(17n) + ';' + BigInt.sqrt(10n ** 40n)", "4;4,1;100000000000000000000"},
      {"BigInt.sqrt(-1n)", "!RangeError: invalid operation"},
      {"[BigInt.floorLog2(1n), BigInt.floorLog2(0n), BigInt.floorLog2(-8n), BigInt.floorLog2(2n ** 100n)].join()",
       "0,-1,-1,100"},
      {"[BigInt.ctz(8n), BigInt.ctz(0n), BigInt.ctz(-(2n ** 70n))].join()", "3,-1,70"},
      // the BigInt function
      {"[BigInt(' 0x10 '), BigInt(''), BigInt('-12'), BigInt('0b101'), BigInt(2 ** 60), BigInt(-0), BigInt(true)]"
       ".join()",
       "16,0,-12,5,1152921504606846976,0,1"},
      {"BigInt('1.5')", "!SyntaxError: invalid bigint literal"},
      {"BigInt('-0x10')", "!SyntaxError: invalid bigint literal"},
      {"BigInt(1.5)", "!RangeError: cannot convert to bigint: not an integer"},
      {"BigInt(NaN)", "!RangeError: cannot convert NaN or Infinity to bigint"},
      {"BigInt(-Infinity)", "!RangeError: cannot convert NaN or Infinity to bigint"},
      {"BigInt(undefined)", "!TypeError: cannot convert to bigint"},
      {"BigInt(Symbol())", "!TypeError: cannot convert to bigint"},
      {"new BigInt(1)", "!TypeError: not a constructor"},
      {"BigInt({valueOf() { return 7; }})", "7"},
      // prototype
      {"[(255n).toString(16), (-255n).toString(2), (10n).toString(undefined), Object(3n).valueOf()].join()",
       "ff,-11111111,10,3"},
      {"(1n).toString(37)", "!RangeError: radix must be between 2 and 36"},
      {"(-12345678901234567890n).toLocaleString()", "-12345678901234567890"},
      {"BigInt.prototype.toLocaleString.call(1)", "!TypeError: not a bigint"},
      {"BigInt.prototype.valueOf.call(1)", "!TypeError: not a bigint"},
      {"Object.prototype.toString.call(1n)", "[object BigInt]"},
      {"BigInt.length + BigInt.asIntN.length + BigInt.sqrt.length + BigInt.prototype.toString.length", "4"},
      // conversions elsewhere in the engine
      {"JSON.stringify({a: 1n})", "!TypeError: bigint are forbidden in JSON.stringify"},
      {"Number(2n ** 64n) + ',' + Number(-5n) + ',' + String(-(2n ** 70n))",
       "18446744073709552000,-5,-1180591620717411303424"},
      {"1n + 1 === 2", "!TypeError: cannot convert to bigint"},
      {"({[10n]: 1})['10'] + [5n].indexOf(5n) + new Map([[1n, 2]]).get(1n)", "3"},
      {"var a = new BigInt64Array([1n, -1n, 2n ** 63n]); [a[1], a[2], new BigUint64Array(a.buffer)[1]].join()",
       "-1,-9223372036854775808,18446744073709551615"},
      {"new BigInt64Array([1])", "!TypeError: cannot convert to bigint"},
      {"var d = new DataView(new ArrayBuffer(8)); d.setBigInt64(0, -2n); d.getBigUint64(0) + ',' + d.getBigInt64(0, "
       "true)",
       "18446744073709551614,-72057594037927937"},
      {"new DataView(new ArrayBuffer(8)).setBigUint64(0, 1)", "!TypeError: cannot convert to bigint"},
  };
  run_cases(cases);
}

// + - * / % & | ^ << >> and the comparisons of random operands, checked
// against GMP.
TEST_F(bigint_test, arithmetic_against_gmp) {
  // Both generators have fixed seeds, so every run sees the same operands. This one chooses sizes,
  // signs and shifts; the GMP state supplies the bits of the operands.
  std::mt19937_64 rng(1234);
  gmp_randstate_t state;
  gmp_randinit_default(state);
  gmp_randseed_ui(state, 99);
  mpz_t a, b, r;
  mpz_inits(a, b, r, nullptr);
  for (int i = 0; i < 150; i++) {
    // An mpz_t parameter decays to a pointer, so the lambda writes straight into the caller's a or
    // b.
    auto pick = [&](mpz_t z) {
      // The range is 1 to 300 bits, enough to cover operands within one machine word as well as
      // ones that span several.
      uint64_t bits = 1 + rng() % 300;
      if (rng() % 2)
        mpz_rrandomb(z, state, bits);  // long runs of ones and zeros
      else
        mpz_urandomb(z, state, bits);
      // Negating a zero leaves zero, so no negative zero can reach the script text.
      if (rng() % 2) mpz_neg(z, z);
    };
    pick(a);
    pick(b);
    // Forces a zero divisor in 15 of the 150 rounds. A short random operand can be zero as well,
    // which is why the division branch below tests the value of b and not the round number.
    if (i % 10 == 0) mpz_set_ui(b, 0);
    unsigned shift = static_cast<unsigned>(rng() % 200);
    std::string sa = text_of(a), sb = text_of(b), sh = std::to_string(shift);
    std::string expected;
    // Joins with commas to match the script's join(). No added text is empty, so an empty
    // accumulator means the first item. The order of the add calls must stay that of the array in
    // the script.
    auto add = [&](const std::string& s) { expected += (expected.empty() ? "" : ",") + s; };
    mpz_add(r, a, b);
    add(text_of(r));
    mpz_sub(r, a, b);
    add(text_of(r));
    mpz_mul(r, a, b);
    add(text_of(r));
    // GMP raises a fatal error on division by zero, so these calls must be skipped then. The tdiv
    // family is the one that matches the language: the quotient truncates and the remainder takes
    // the dividend's sign.
    if (mpz_sgn(b) != 0) {
      mpz_tdiv_q(r, a, b);
      add(text_of(r));
      mpz_tdiv_r(r, a, b);
      add(text_of(r));
    } else {
      // Two placeholders, one for the quotient and one for the remainder, keep the list aligned
      // with the script, whose d() returns 'x' when the division throws.
      add("x");
      add("x");
    }
    // GMP's logical functions treat a negative operand as two's complement with endless sign
    // extension, the same model as the script operators, so no masking is needed.
    mpz_and(r, a, b);
    add(text_of(r));
    mpz_ior(r, a, b);
    add(text_of(r));
    mpz_xor(r, a, b);
    add(text_of(r));
    mpz_mul_2exp(r, a, shift);
    add(text_of(r));
    // A right shift rounds toward minus infinity, so the floor variant is required: -5 shifted by
    // 1 must give -3, where the truncating one would give -2.
    mpz_fdiv_q_2exp(r, a, shift);
    add(text_of(r));
    // The operations above write only to r, so a and b still hold the operands. Only the sign of
    // the result has a meaning, hence the comparisons with 0 below.
    int c = mpz_cmp(a, b);
    add(c < 0 ? "true" : "false");
    add(c >= 0 ? "true" : "false");
    add(c == 0 ? "true" : "false");
    // The shift count gets an "n" suffix too, because shifting a big integer by a plain number
    // throws. Only / and % are wrapped in d(), so an exception from another operator spoils the
    // whole result and fails the comparison.
    std::string src = "var a = " + sa + "n, b = " + sb + "n, k = " + sh +
                      "n; function d(f) { try { return f(); } catch (e) { return 'x'; } }"
                      " [a + b, a - b, a * b, d(() => a / b), d(() => a % b), a & b, a | b, a ^ b, a << k, a >> k,"
                      " a < b, a >= b, a == b].join()";
    ASSERT_EQ(value(src), expected) << src;
  }
  mpz_clears(a, b, r, nullptr);
  gmp_randclear(state);
}

// toString in every radix against GMP's text, and back through the
// literal reader where the language has a prefix for the radix.
TEST_F(bigint_test, text_in_every_radix_round_trips) {
  gmp_randstate_t state;
  gmp_randinit_default(state);
  gmp_randseed_ui(state, 7);
  mpz_t z;
  mpz_init(z);
  for (int i = 0; i < 12; i++) {
    // The sizes run from 1 to 408 bits in steps of 37, so they do not line up with word
    // boundaries; odd rounds are negated below.
    mpz_urandomb(z, state, 1 + i * 37);
    if (i % 2) mpz_neg(z, z);
    std::string dec = text_of(z);
    for (int radix = 2; radix <= 36; radix++) {
      // The parentheses matter for negative values: without them the minus would apply to the
      // string that toString returns and turn it into a number.
      std::string src = "(" + dec + "n).toString(" + std::to_string(radix) + ")";
      ASSERT_EQ(value(src), text_of(z, radix)) << src;
    }
    // prefixed forms read back to the same value
    mpz_abs(z, z);
    // The sign is dropped first because a prefixed string with a minus is a syntax error for
    // BigInt(), as the '-0x10' row of the built-in table shows.
    std::string abs_dec = text_of(z);
    for (auto [radix, prefix] : {std::pair{2, "0b"}, {8, "0o"}, {16, "0x"}}) {
      // Two readers are tried: BigInt() gets the engine's own toString digits behind the prefix,
      // and the source parser gets a literal made from GMP's digits. Both print in decimal, so
      // each must equal abs_dec.
      std::string src = "var t = (" + abs_dec + "n).toString(" + std::to_string(radix) + "); [BigInt('" + prefix +
                        "' + t), " + prefix + text_of(z, radix) + "n].join()";
      ASSERT_EQ(value(src), abs_dec + "," + abs_dec) << src;
    }
  }
  mpz_clear(z);
  gmp_randclear(state);
}

// Under 'use math' an integer result is a number up to 2^53 - 1 and a big integer from 2^53 on, so
// asUintN(60, -1n), which is 2^60 - 1, stays big. Mixed operands such as 5n - 7 and BigInt.tdiv(7,
// 2) are accepted here, though the built-in table expects a TypeError for the latter.
TEST_F(bigint_test, math_mode_makes_integers_one_family) {
  // Must come before the scripts are run. The extension alone does not change the types: the last
  // row has no directive and still expects "bigint".
  JS_EnableBignumExt(ctx, 1);
  const script_case cases[] = {
      {"'use math'; typeof 9007199254740991n + ' ' + typeof 9007199254740992n", "number bigint"},
      {"'use math'; typeof BigInt(9007199254740991) + ' ' + typeof BigInt.asUintN(60, -1n)", "number bigint"},
      {"'use math'; 5n - 7", "-2"},
      {"'use math'; BigInt.tdiv(7, 2)", "3"},
      {"typeof 9007199254740991n", "bigint"},
  };
  run_cases(cases);
}

TEST_F(bigint_test, runtime_conversions) {
  // JS_NewBigInt64 outside math mode always gives a big integer
  EXPECT_EQ(text_free(JS_NewBigInt64(ctx, (int64_t(1) << 53) - 1)), "9007199254740991n");
  // The largest unsigned value shows that the sign bit is not misread; as a signed number it would
  // come out as -1.
  EXPECT_EQ(text_free(JS_NewBigUint64(ctx, UINT64_MAX)), "18446744073709551615n");
  // compaction clears the sign of a negative zero in place
  JSValue z = JS_NewBigInt(ctx);
  // Writes the record directly to make a zero with its sign set, a state that the canonical form
  // of a big integer excludes.
  bf_set_zero(JS_GetBigInt(z), 1);
  z = JS_CompactBigInt1(ctx, z, false);
  EXPECT_EQ(JS_GetBigInt(z)->sign, 0);
  // with convert on a safe value becomes a number, a larger one stays
  z = JS_CompactBigInt1(ctx, z, true);
  // The value is now a plain int without a reference, so z needs no release.
  EXPECT_EQ(JS_VALUE_GET_TAG(z), JS_TAG_INT);
  // 2^53 is one above the largest safe integer, 2^53 - 1, and so the smallest positive value that
  // has to stay big.
  JSValue big = JS_NewBigInt64(ctx, int64_t(1) << 53);
  big = JS_CompactBigInt1(ctx, big, true);
  EXPECT_EQ(text_free(big), "9007199254740992n");

  EXPECT_EQ(text_free(JS_StringToBigInt(ctx, JS_NewString(ctx, "   "))), "0n");
  EXPECT_EQ(text_free(JS_StringToBigInt(ctx, JS_NewString(ctx, "0x10"))), "16n");
  // Bad text is not an exception for this function: it answers NaN, which lets a caller tell a
  // failed parse from a thrown error. The Err variant in the next check throws instead.
  EXPECT_EQ(text_free(JS_StringToBigInt(ctx, JS_NewString(ctx, "1.5"))), "NaN");
  EXPECT_EQ(text_free(JS_StringToBigIntErr(ctx, JS_NewString(ctx, "1.5"))), "!SyntaxError: invalid bigint literal");

  // Storage for operands that are not big integers themselves. The conversion returns either this
  // buffer or the record inside the value, and null on failure, so JS_FreeBigInt is given both
  // pointers to tell the two cases apart.
  bf_t buf;
  EXPECT_EQ(JS_ToBigIntFree(ctx, &buf, JS_NewInt32(ctx, 3)), nullptr);
  EXPECT_EQ(error(), "TypeError: cannot convert to bigint");
  bf_t* a = JS_ToBigIntFree(ctx, &buf, JS_TRUE);
  ASSERT_EQ(a, &buf);
  int64_t v;
  bf_get_int64(&v, a, 0);
  EXPECT_EQ(v, 1);
  JS_FreeBigInt(ctx, a, &buf);
  // a big integer answers its own record and keeps its reference until freed
  JSValue n = JS_NewBigInt64(ctx, -5);
  a = JS_ToBigIntFree(ctx, &buf, n);
  // Since the pointer leads into n itself, n must not be freed separately; the JS_FreeBigInt call
  // below gives up its reference.
  EXPECT_EQ(a, JS_GetBigInt(n));
  JS_FreeBigInt(ctx, a, &buf);
  // the 64-bit form wraps modulo 2^64
  EXPECT_EQ(JS_ToBigInt64Free(ctx, &v, JS_StringToBigInt(ctx, JS_NewString(ctx, "18446744073709551617"))), 0);
  // The input is 2^64 + 1, which leaves 1 after the wrap.
  EXPECT_EQ(v, 1);
  EXPECT_EQ(JS_ToBigInt64Free(ctx, &v, JS_NewFloat64(ctx, 1.0)), -1);
  // The output held 1 from the previous call, so a 0 here proves that the failing conversion
  // writes it as well.
  EXPECT_EQ(v, 0);
  EXPECT_EQ(error(), "TypeError: cannot convert to bigint");

  EXPECT_EQ(text_free(JS_ToBigIntCtorFree(ctx, JS_NewFloat64(ctx, 1.5))),
            "!RangeError: cannot convert to bigint: not an integer");
  EXPECT_EQ(text_free(JS_ToBigIntCtorFree(ctx, JS_NewFloat64(ctx, NAN))),
            "!RangeError: cannot convert NaN or Infinity to bigint");
  // The double is exactly 2^60, so every digit is expected although the value lies far above the
  // safe integer range.
  EXPECT_EQ(text_free(JS_ToBigIntCtorFree(ctx, JS_NewFloat64(ctx, 1152921504606846976.0))), "1152921504606846976n");
  EXPECT_EQ(text_free(JS_ToBigIntCtorFree(ctx, JS_NULL)), "!TypeError: cannot convert to bigint");

  // The last argument decides what undefined becomes: a NaN when true, a TypeError when false, as
  // the check further down shows.
  JSValue d = JS_ToBigDecimalFree(ctx, JS_UNDEFINED, true);
  ASSERT_EQ(JS_VALUE_GET_TAG(d), JS_TAG_BIG_DECIMAL);
  EXPECT_TRUE(bfdec_is_nan(JS_GetBigDecimal(d)));
  JS_FreeValue(ctx, d);
  EXPECT_EQ(text_free(JS_ToBigDecimalFree(ctx, JS_UNDEFINED, false)), "!TypeError: cannot convert to bigdecimal");
  d = JS_ToBigDecimalFree(ctx, JS_NewInt32(ctx, -12), false);
  int i32;
  bfdec_get_int32(&i32, JS_GetBigDecimal(d));
  EXPECT_EQ(i32, -12);
  JS_FreeValue(ctx, d);
  // Unlike the Free variant used just above, this one does not convert an int: it returns null and
  // leaves a TypeError pending.
  EXPECT_EQ(JS_ToBigDecimal(ctx, JS_NewInt32(ctx, 1)), nullptr);
  EXPECT_EQ(error(), "TypeError: bigdecimal expected");
}

TEST_F(bigint_test, big_float_and_decimal_entries) {
  // Returns an owned value. The arithmetic and comparison calls below take over their operands,
  // which is why none of them is freed in this test.
  auto bigfloat_of = [&](double x) {
    JSValue v = JS_NewBigFloat(ctx);
    bf_set_float64(JS_GetBigFloat(v), x);
    return v;
  };
  // Consumes its argument, so each result can be checked and released in one expression.
  auto as_double = [&](JSValue v) {
    double x = -1;
    bf_get_float64(JS_GetBigFloat(v), &x, BF_RNDN);
    JS_FreeValue(ctx, v);
    return x;
  };
  JSValue res;
  // division by zero is no error for big floats: the result is an infinity
  ASSERT_EQ(js_binary_arith_bigfloat(ctx, OP_div, &res, bigfloat_of(1), JS_NewInt32(ctx, 0)), 0);
  EXPECT_EQ(as_double(res), INFINITY);
  // The two remainders differ for a negative dividend: OP_math_mod gives -7 + 4 * 2 = 1, while
  // OP_mod below truncates the quotient to -3 and leaves -7 + 3 * 2 = -1.
  ASSERT_EQ(js_binary_arith_bigfloat(ctx, OP_math_mod, &res, bigfloat_of(-7), JS_NewInt32(ctx, 2)), 0);
  EXPECT_EQ(as_double(res), 1);
  ASSERT_EQ(js_binary_arith_bigfloat(ctx, OP_mod, &res, bigfloat_of(-7), JS_NewInt32(ctx, 2)), 0);
  EXPECT_EQ(as_double(res), -1);
  // An exponent of zero gives 1 even for a NaN base.
  ASSERT_EQ(js_binary_arith_bigfloat(ctx, OP_pow, &res, bigfloat_of(NAN), JS_NewInt32(ctx, 0)), 0);
  EXPECT_EQ(as_double(res), 1);
  // comparisons with NaN are all false; the greater forms swap operands
  for (int op : {OP_lt, OP_lte, OP_gt, OP_gte, OP_eq})
    EXPECT_EQ(js_compare_bigfloat(ctx, op, bigfloat_of(NAN), bigfloat_of(NAN)), 0) << op;
  // Comparisons answer 1 for true and 0 for false; the big-decimal ones below also show -1 for a
  // pending exception. The operands may be of different numeric kinds, here a big float with an
  // int, a double or a big integer.
  EXPECT_EQ(js_compare_bigfloat(ctx, OP_gt, bigfloat_of(2), JS_NewInt32(ctx, 1)), 1);
  EXPECT_EQ(js_compare_bigfloat(ctx, OP_gte, bigfloat_of(1), JS_NewFloat64(ctx, 1.5)), 0);
  EXPECT_EQ(js_compare_bigfloat(ctx, OP_lte, JS_NewBigInt64(ctx, 3), bigfloat_of(3)), 1);

  // big decimals: a non-zero status is the mapped error
  auto dec = [&](int v) { return JS_ToBigDecimalFree(ctx, JS_NewInt32(ctx, v), false); };
  // Division by zero is an error here, in contrast to the big-float case above, and its message
  // differs from the one big integers give.
  EXPECT_EQ(js_binary_arith_bigdecimal(ctx, OP_div, &res, dec(1), dec(0)), -1);
  EXPECT_EQ(error(), "RangeError: division by zero");
  // Arithmetic does not promote a plain int to a big decimal, so one operand of the wrong kind is
  // enough to fail.
  EXPECT_EQ(js_binary_arith_bigdecimal(ctx, OP_add, &res, dec(1), JS_NewInt32(ctx, 1)), -1);
  EXPECT_EQ(error(), "TypeError: bigdecimal expected");
  ASSERT_EQ(js_binary_arith_bigdecimal(ctx, OP_math_mod, &res, dec(-7), dec(2)), 0);
  int i32;
  bfdec_get_int32(&i32, JS_GetBigDecimal(res));
  EXPECT_EQ(i32, 1);
  JS_FreeValue(ctx, res);
  ASSERT_EQ(js_binary_arith_bigdecimal(ctx, OP_pow, &res, dec(2), dec(10)), 0);
  bfdec_get_int32(&i32, JS_GetBigDecimal(res));
  EXPECT_EQ(i32, 1024);
  JS_FreeValue(ctx, res);
  // A negative exponent is rejected, and no fraction is produced for it.
  EXPECT_EQ(js_binary_arith_bigdecimal(ctx, OP_pow, &res, dec(2), dec(-1)), -1);
  EXPECT_EQ(error(), "RangeError: invalid operation");
  // Comparisons do convert their operands, unlike the arithmetic above: null acts as 0 and is
  // below 1, undefined becomes NaN and is not even equal to itself, and text that does not parse
  // gives -1 with the error pending.
  EXPECT_EQ(js_compare_bigdecimal(ctx, OP_lt, JS_NULL, dec(1)), 1);
  EXPECT_EQ(js_compare_bigdecimal(ctx, OP_eq, JS_UNDEFINED, JS_UNDEFINED), 0);
  EXPECT_EQ(js_compare_bigdecimal(ctx, OP_lt, JS_NewString(ctx, "1x"), dec(1)), -1);
  EXPECT_EQ(error(), "SyntaxError: invalid bigdecimal literal");

  // 6 is the highest rounding mode accepted; 7 is the first value beyond the range.
  EXPECT_EQ(js_bigfloat_get_rnd_mode(ctx, JS_NewInt32(ctx, 6)), 6);
  EXPECT_EQ(js_bigfloat_get_rnd_mode(ctx, JS_NewInt32(ctx, 7)), -1);
  EXPECT_EQ(error(), "RangeError: invalid rounding mode");

  // the BigFloat function keeps every digit of a big integer
  JSValue big = JS_StringToBigInt(ctx, JS_NewString(ctx, "123456789012345678901234567890"));
  // An undefined first argument stands for a plain call without new. The integer needs 97 bits,
  // more than the 53 of a double, so a conversion through a double would lose digits. The argument
  // is only borrowed: big is still compared and freed afterwards.
  JSValue f = js_bigfloat_constructor(ctx, JS_UNDEFINED, 1, &big);
  ASSERT_EQ(JS_VALUE_GET_TAG(f), JS_TAG_BIG_FLOAT);
  EXPECT_EQ(bf_cmp(JS_GetBigFloat(f), JS_GetBigInt(big)), 0);
  JS_FreeValue(ctx, f);
  JS_FreeValue(ctx, big);
  JSValue obj = JS_NewObject(ctx);
  // An object in the new-target position imitates a call with new, which is refused before any
  // argument is looked at, as there are none.
  EXPECT_EQ(text_free(js_bigfloat_constructor(ctx, obj, 0, nullptr)), "!TypeError: not a constructor");
  JS_FreeValue(ctx, obj);
  JSValue s = JS_NewString(ctx, "1.5x");
  EXPECT_EQ(text_free(js_bigfloat_constructor(ctx, JS_UNDEFINED, 1, &s)), "!SyntaxError: invalid bigfloat literal");
  JS_FreeValue(ctx, s);
}

// The descriptor row ends in a comma because the operator set has a null prototype, and join()
// prints null as nothing. For an instance of T, the first getPrototypeOf gives T.prototype and
// only the second reaches Ops.prototype.
TEST_F(bigint_test, operators_function_makes_a_constructor_with_the_set) {
  JSValue f = js_global_operators(ctx, JS_UNDEFINED, 0, nullptr);
  ASSERT_FALSE(JS_IsException(f)) << error();
  // Setting the property takes over the reference to f, so it is not freed here. The global name
  // is what lets the scripts below reach the constructor.
  JS_SetPropertyStr(ctx, ctx->global_obj, "Ops", f);
  const script_case cases[] = {
      {"Ops.name + Ops.length + (Ops.prototype.constructor === Ops)", "Operators0true"},
      {"var d = Object.getOwnPropertyDescriptor(Ops.prototype, Object.getOwnPropertySymbols(Ops.prototype)[0]);"
       " [d.writable, d.enumerable, d.configurable, typeof d.value, Object.getPrototypeOf(d.value)].join()",
       "true,false,true,object,"},
      {"var pd = Object.getOwnPropertyDescriptor(Ops, 'prototype'); [pd.writable, pd.configurable].join()",
       "false,false"},
      {"class T extends Ops { constructor(x) { super(1, 2); this.x = x; } } var t = new T(3);"
       " [Object.getPrototypeOf(Object.getPrototypeOf(t)) === Ops.prototype, t.x].join()",
       "true,3"},
      {"Ops()", "!TypeError: must be called with new"},
  };
  run_cases(cases);
}

TEST_F(bigint_test, operator_numbering_pair_lookup_power_and_postfix_step) {
  // Several opcodes share one overload number: both remainder opcodes map to 4 and the four
  // ordering comparisons to 13, so a single user function serves each group.
  EXPECT_EQ(get_ovop_from_opcode(OP_math_mod), 4);
  EXPECT_EQ(get_ovop_from_opcode(OP_mod), 4);
  for (int op : {OP_lt, OP_lte, OP_gt, OP_gte}) EXPECT_EQ(get_ovop_from_opcode(op), 13);
  EXPECT_EQ(get_ovop_from_opcode(OP_neq), 12);
  EXPECT_EQ(get_ovop_from_opcode(OP_not), 18);
  EXPECT_EQ(get_ovop_from_opcode(OP_shr), 11);
  EXPECT_EQ(get_ovop_from_opcode(OP_plus), 14);

  // A made-up address is enough because the lookup just hands the pointer back; it must never be
  // dereferenced or released.
  JSObject* f1 = reinterpret_cast<JSObject*>(0x1000);
  JSOperatorPairEntry rows[2] = {};
  // Both rows get the same serial on purpose, so that the checks can tell which of the duplicates
  // answers.
  rows[0].serial = 5;
  rows[1].serial = 5;
  rows[1].ops[3] = f1;
  JSOperatorPairTable def = {0, rows};
  // The count is 0 here, so the rows must be ignored although the second one would match.
  EXPECT_EQ(find_binary_op(&def, 5, 3), nullptr);
  def.count = 2;
  // the first matching row answers even when its slot is empty
  EXPECT_EQ(find_binary_op(&def, 5, 3), nullptr);
  rows[0].ops[3] = f1;
  EXPECT_EQ(find_binary_op(&def, 5, 3), f1);
  EXPECT_EQ(find_binary_op(&def, 6, 3), nullptr);

  // The C library's pow returns 1 for these three inputs, while the language requires NaN, so
  // js_pow has to treat them itself.
  EXPECT_TRUE(std::isnan(js_pow(1, INFINITY)));
  EXPECT_TRUE(std::isnan(js_pow(-1, -INFINITY)));
  EXPECT_TRUE(std::isnan(js_pow(1, NAN)));
  EXPECT_EQ(js_pow(NAN, 0), 1);
  EXPECT_EQ(js_pow(2, 0.5), std::sqrt(2.0));

  // Models the interpreter's operand stack. The call gets a pointer one past the operand, replaces
  // the operand at sp[-1] with its old numeric value and writes the stepped value to sp[0].
  JSValue stack[2];
  stack[0] = JS_NewString(ctx, "5");
  ASSERT_EQ(js_post_inc_slow(ctx, stack + 1, OP_post_inc), 0);
  // The old value is the converted number 5 and not the string "5", as the postfix operator
  // requires.
  EXPECT_EQ(JS_VALUE_GET_TAG(stack[0]), JS_TAG_INT);
  EXPECT_EQ(JS_VALUE_GET_INT(stack[0]), 5);
  EXPECT_EQ(JS_VALUE_GET_INT(stack[1]), 6);
  // Both slots held plain ints, so they can be overwritten without a release.
  stack[0] = JS_NewBigInt64(ctx, -1);
  ASSERT_EQ(js_post_inc_slow(ctx, stack + 1, OP_post_dec), 0);
  EXPECT_EQ(text_free(stack[0]), "-1n");
  EXPECT_EQ(text_free(stack[1]), "-2n");
  stack[0] = eval_value("Symbol('s')");
  EXPECT_EQ(js_post_inc_slow(ctx, stack + 1, OP_post_inc), -1);
  // On failure the operand is already consumed and its slot reads undefined, so cleaning up the
  // stack afterwards cannot release the symbol a second time.
  EXPECT_TRUE(JS_IsUndefined(stack[0]));
  // Searching backwards from position 0 can only match at the start, so this checks the error's
  // type and leaves the message open.
  EXPECT_EQ(error().rfind("TypeError:", 0), 0u);
}

}  // namespace
