// Decimal big floats: the edge cases of their rounding, arithmetic and
// conversions, then random operations against Python's decimal module (run as
// a python3 subprocess; skipped when python3 is absent).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/jsengine/bignum_support.h"
#include "tests/support/programs.h"

using namespace bignum_test;

namespace {

// Checks decimal big floats in two ways: fixed cases with worked answers, and 3000 random
// operations compared with a Python subprocess. Operands come from text through the fixture or
// straight from digits into limbs, and results are read back as text or in a canonical "sign
// digits exponent" form that the Python script prints too. The random test runs the library first,
// collects one request line and one answer per operation, then sends all requests to a single
// process and compares by index. The tests of the fixture share its context, whose allocator
// counts live blocks, so a leak in an operation shows up at teardown.
class BignumDecimal : public ::testing::Test {
 protected:
  context c;
  // Initialised from c, so c has to stay declared before it.
  bf_context_t* ctx = &c.ctx;
  void TearDown() override {
    // Blocks held by the context's cache count as live, so the cache is emptied before the count
    // is checked. The numbers of a test body are locals and are already freed by now.
    bf_clear_cache(ctx);
    EXPECT_EQ(c.al.live, 0) << "blocks left allocated";
  }
  // a decimal from its text, exactly
  void set(bfdec_t* r, const char* text) {
    const char* next;
    bfdec_atof(r, text, &next, BF_PREC_INF, BF_RNDZ);
    // The parser leaves next at the first character it did not use, so a misspelt literal is
    // caught here instead of being tested as a shorter number.
    ASSERT_EQ(*next, 0) << text;
  }
  std::string text(const bfdec_t* a) {
    size_t len;
    // The text is allocated through the context, so it has to go back through bf_free; otherwise
    // the teardown count would stay above zero.
    char* s = bfdec_ftoa(&len, a, 0, BF_FMT_FREE);
    if (!s) return "<null>";
    std::string r(s, len);
    bf_free(ctx, s);
    return r;
  }
};

// The canonical form of a decimal as "sign digits exponent" (value
// 0.digits × 10^exponent, no trailing zero digits), built from the limbs.
std::string canonical(const bfdec_t* a) {
  // The exponent field doubles as the tag for NaN, infinity and zero. These are sorted out before
  // the limbs are read, as they have no digits to print.
  if (a->expn == BF_EXP_NAN) return "nan";
  std::string sign = a->sign ? "-" : "+";
  if (a->expn == BF_EXP_INF) return sign + "inf";
  if (a->expn == BF_EXP_ZERO) return sign + "0";
  std::string digits;
  char buf[32];
  // The most significant limb is the last one, so the walk goes downwards to produce the digits in
  // reading order.
  for (limb_t i = a->len; i-- > 0;) {
    // A limb holds 19 decimal digits. Padding keeps its leading zeros: a lower limb of 5 must add
    // 0000000000000000005, or the digits after it would move up.
    snprintf(buf, sizeof buf, "%019llu", static_cast<unsigned long long>(a->tab[i]));
    digits += buf;
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  // 2.5 gives "+25 1", that is 0.25 × 10^1, and 0.3 gives "+3 0". Dropping trailing zeros makes
  // the form independent of how many low zero limbs a record carries.
  return sign + digits + " " + std::to_string(a->expn);
}

// A decimal 0.digits × 10^exp with the given sign, set from its limbs.
void set_digits(bfdec_t* r, bool negative, std::string digits, int64_t exp) {
  // Zero is marked by an empty digit string; it keeps its sign, and exp is ignored.
  if (digits.empty()) {
    bfdec_set_zero(r, negative);
    return;
  }
  while (digits.size() % LIMB_DIGITS) digits += '0';
  // The digits now fill whole limbs. "25" with exponent 1 becomes 25 and 17 zeros in one limb,
  // which reads as 0.25 × 10^1 = 2.5. The caller must pass a non-zero first digit, because nothing
  // here normalises the top limb.
  limb_t n = digits.size() / LIMB_DIGITS;
  bfdec_resize(r, n);
  // The first 19 digits go to the highest index, the reverse of the walk in canonical.
  for (limb_t i = 0; i < n; i++) r->tab[n - 1 - i] = std::stoull(digits.substr(i * LIMB_DIGITS, LIMB_DIGITS));
  r->sign = negative;
  r->expn = exp;
}

// Status values are compared exactly, so a result of 0 also states that no inexact flag was
// raised.
TEST_F(BignumDecimal, RoundingAndArithmeticEdgeCases) {
  num a(ctx), b(ctx), r(ctx);
  // 0.1 + 0.2 is exactly 0.3
  set(&a, "0.1");
  set(&b, "0.2");
  // One digit of precision is enough, as the exact sum has a single significant digit; a binary
  // float could not give status 0 here.
  EXPECT_EQ(bfdec_add(&r, &a, &b, 1, BF_RNDN), 0);
  EXPECT_EQ(text(&r), "0.3");
  // 1/3
  set(&a, "1");
  set(&b, "3");
  EXPECT_EQ(bfdec_div(&r, &a, &b, 5, BF_RNDN), BF_ST_INEXACT);
  EXPECT_EQ(text(&r), "0.33333");
  // With BF_FLAG_POINT_PREC the precision counts digits after the decimal point instead of
  // significant digits. For 1/3 the two counts coincide, so 2 gives 0.33.
  EXPECT_EQ(bfdec_div(&r, &a, &b, 2, BF_RNDN | BF_FLAG_POINT_PREC), BF_ST_INEXACT);
  EXPECT_EQ(text(&r), "0.33");
  // Unbounded precision works for a quotient whose digits end. 1/3 never ends and is refused with
  // NaN, while 10/4 below gives 2.5 exactly.
  EXPECT_EQ(bfdec_div(&r, &a, &b, BF_PREC_INF, BF_RNDN), BF_ST_INVALID_OPERATION);
  EXPECT_TRUE(bfdec_is_nan(&r));
  set(&a, "10");
  set(&b, "4");
  EXPECT_EQ(bfdec_div(&r, &a, &b, BF_PREC_INF, BF_RNDN), 0);
  EXPECT_EQ(text(&r), "2.5");
  set(&b, "0");
  EXPECT_EQ(bfdec_div(&r, &a, &b, 10, BF_RNDN), BF_ST_DIVIDE_BY_ZERO);
  EXPECT_EQ(r->expn, BF_EXP_INF);
  // rounding to integers
  struct {
    const char* in;
    int mode;
    const char* out;
    // Ties separate the two nearest modes: 2.5 goes to 2 under BF_RNDN, which picks the even
    // neighbour, and to 3 under BF_RNDNA, which goes away from zero. 0.4 lies below 1, so it
    // reports underflow besides inexact.
    int status;
  } rint_cases[] = {
      {"2.5", BF_RNDN, "2", BF_ST_INEXACT},
      {"3.5", BF_RNDN, "4", BF_ST_INEXACT},
      {"2.5", BF_RNDNA, "3", BF_ST_INEXACT},
      {"3.5", BF_RNDNA, "4", BF_ST_INEXACT},
      {"0.4", BF_RNDN, "0", BF_ST_UNDERFLOW | BF_ST_INEXACT},
      {"-2.1", BF_RNDD, "-3", BF_ST_INEXACT},
      {"7", BF_RNDN, "7", 0},
  };
  for (auto& t : rint_cases) {
    set(&r, t.in);
    EXPECT_EQ(bfdec_rint(&r, t.mode), t.status) << t.in;
    EXPECT_EQ(text(&r), t.out) << t.in;
  }
  // a carry into a new leading digit
  set(&r, "999999999.5");
  // The tenth digit is a 5 with nothing after it, a tie. The ninth digit is an odd 9, so the value
  // rounds up and the carry runs through all nines: the digits collapse to a single 1 and the
  // exponent grows from 9 to 10.
  EXPECT_EQ(bfdec_round(&r, 9, BF_RNDN), BF_ST_INEXACT);
  EXPECT_EQ(canonical(&r), "+1 10");
  // 1 + 1e-20 at 30 digits is exact
  set(&a, "1");
  set(&b, "1e-20");
  // The sum needs 21 digits, more than the 19 of one limb but fewer than the 30 allowed, so
  // nothing is lost.
  EXPECT_EQ(bfdec_add(&r, &a, &b, 30, BF_RNDN), 0);
  EXPECT_EQ(text(&r), "1.00000000000000000001");
  // square roots
  set(&a, "2");
  EXPECT_EQ(bfdec_sqrt(&r, &a, 10, BF_RNDN), BF_ST_INEXACT);
  EXPECT_EQ(text(&r), "1.414213562");
  set(&a, "4");
  EXPECT_EQ(bfdec_sqrt(&r, &a, 10, BF_RNDN), 0);
  EXPECT_EQ(text(&r), "2");
  set(&a, "0.04");
  EXPECT_EQ(bfdec_sqrt(&r, &a, 10, BF_RNDN), 0);
  EXPECT_EQ(text(&r), "0.2");
  // Unlike division, the square root refuses unbounded precision even where the root is exact: a
  // is still 0.04, whose root is 0.2.
  EXPECT_EQ(bfdec_sqrt(&r, &a, BF_PREC_INF, BF_RNDN), BF_ST_INVALID_OPERATION);
  EXPECT_TRUE(bfdec_is_nan(&r));
  // integer division
  num q(ctx);
  set(&a, "-7");
  set(&b, "2");
  // Euclidean division keeps the remainder non-negative: -7 = -4 × 2 + 1, where truncation would
  // give -3 and -1.
  EXPECT_EQ(bfdec_divrem(&q, &r, &a, &b, BF_PREC_INF, BF_RNDZ, BF_DIVREM_EUCLIDEAN), 0);
  EXPECT_EQ(text(&q), "-4");
  EXPECT_EQ(text(&r), "1");
  // powers
  set(&a, "1.5");
  // The power takes no precision and is exact: 1.5^5 = 7.59375.
  EXPECT_EQ(bfdec_pow_ui(&r, &a, 5), 0);
  EXPECT_EQ(text(&r), "7.59375");
  // overflow is an infinity in every mode
  set(&a, "9e100");
  // The square is 8.1e201, beyond the range that 8 exponent bits allow. The binary bf_round stops
  // at the largest finite value when rounding toward zero; the decimal code gives infinity there
  // as well.
  EXPECT_EQ(bfdec_mul(&r, &a, &a, 10, BF_RNDZ | bf_set_exp_bits(8)), BF_ST_OVERFLOW | BF_ST_INEXACT);
  EXPECT_EQ(r->expn, BF_EXP_INF);
}

TEST_F(BignumDecimal, IntegerConversions) {
  num a(ctx);
  struct {
    const char* in;
    int want;
    // The fraction is cut off before the range is tested, so 2147483647.9 still fits and reports
    // nothing. Values out of range saturate with BF_ST_OVERFLOW, where the binary bf_get_int32
    // reports BF_ST_INVALID_OPERATION.
    int status;
  } cases[] = {
      {"2147483647.9", INT32_MAX, 0},
      {"2147483648", INT32_MAX, BF_ST_OVERFLOW},
      {"-2147483648", INT32_MIN, 0},
      {"-2147483649", INT32_MIN, BF_ST_OVERFLOW},
      {"-12.7", -12, 0},
      {"0.5", 0, 0},
      {"1e12", INT32_MAX, BF_ST_OVERFLOW},
  };
  for (auto& t : cases) {
    set(&a, t.in);
    int v;
    EXPECT_EQ(bfdec_get_int32(&v, &a), t.status) << t.in;
    EXPECT_EQ(v, t.want) << t.in;
  }
  bfdec_set_si(&a, INT64_MIN);
  EXPECT_EQ(text(&a), "-9223372036854775808");
  // This value has 20 digits and therefore needs two limbs; the 19 digits of 2^63 above fit in
  // one.
  bfdec_set_ui(&a, UINT64_MAX);
  EXPECT_EQ(text(&a), "18446744073709551615");
  bfdec_set_nan(&a);
  int v;
  // NaN reports no error, so a caller that cares has to test for it first.
  EXPECT_EQ(bfdec_get_int32(&v, &a), 0);
}

// Every decimal operation fails cleanly wherever an allocation fails: NaN
// and BF_ST_NO_MEMORY, nothing leaked (the fixture counts live blocks).
TEST_F(BignumDecimal, AllocationFailuresGiveNaNAndLeakNothing) {
  num a(ctx), b(ctx);
  std::string digits;
  // The digits cycle through 1 to 9 without a zero, so none of the 37 limbs of a is trivial. The
  // operands are built while allocation still works.
  for (int i = 0; i < 700; i++) digits += static_cast<char>('1' + (i * 7) % 9);
  set_digits(&a, false, digits, 300);
  set_digits(&b, true, digits.substr(0, 400), 20);
  // One signature for all operations lets a single loop drive them; captureless lambdas convert to
  // these function pointers. The context is needed by the division, which makes its own quotient.
  typedef int op_t(bfdec_t*, const bfdec_t*, const bfdec_t*, bf_context_t*);
  op_t* ops[] = {
      [](bfdec_t* r, const bfdec_t* a, const bfdec_t* b, bf_context_t*) { return bfdec_add(r, a, b, 500, BF_RNDN); },
      [](bfdec_t* r, const bfdec_t* a, const bfdec_t* b, bf_context_t*) { return bfdec_mul(r, a, b, 500, BF_RNDN); },
      [](bfdec_t* r, const bfdec_t* a, const bfdec_t* b, bf_context_t*) { return bfdec_div(r, a, b, 500, BF_RNDN); },
      [](bfdec_t* r, const bfdec_t* a, const bfdec_t* b, bf_context_t*) { return bfdec_sqrt(r, a, 500, BF_RNDN); },
      [](bfdec_t* r, const bfdec_t* a, const bfdec_t* b, bf_context_t* s) {
        // The quotient is local, so its blocks are returned before the teardown count. Freeing
        // still works after a failure because the allocator handles size 0 before it looks at its
        // limit.
        num q(s);
        return bfdec_divrem(&q, r, a, b, BF_PREC_INF, BF_RNDZ, BF_RNDN);
      },
  };
  for (size_t oi = 0; oi < sizeof(ops) / sizeof(ops[0]); oi++) {
    bool succeeded = false;
    // k allocations are allowed to succeed and the next one fails. Counting up from 0 until the
    // operation gets through visits each of its allocation points in turn.
    for (long k = 0; k < 1000 && !succeeded; k++) {
      num r(ctx);
      // The result starts as 1, so the NaN expected after a failure must have been written by the
      // operation itself. This has to come before the limit is set, as it may allocate.
      bfdec_set_ui(&r, 1);
      c.al.fail_after = k;
      int st = ops[oi](&r, &a, &b, ctx);
      c.al.fail_after = -1;
      if (st & BF_ST_NO_MEMORY) {
        EXPECT_TRUE(bfdec_is_nan(&r)) << "operation " << oi << " failure " << k;
      } else {
        // Success with k = 0 would mean that no allocation was tried, and the loop would have
        // tested nothing.
        EXPECT_GT(k, 0) << "operation " << oi << " allocates nothing";
        succeeded = true;
      }
    }
    EXPECT_TRUE(succeeded) << "operation " << oi;
  }
}

// ---- against Python's decimal module -------------------------------------------------------------

const char kOracle[] = R"PY(
import sys
from decimal import *
modes = [ROUND_HALF_EVEN, ROUND_DOWN, ROUND_FLOOR, ROUND_CEILING, ROUND_HALF_UP, ROUND_UP]
def canon(d):
    if d.is_nan(): return "nan"
    s = "-" if d.is_signed() else "+"
    if d.is_infinite(): return s + "inf"
    if d.is_zero(): return s + "0"
    t = d.as_tuple()
    digits = "".join(map(str, t.digits)).rstrip("0")
    return s + digits + " " + str(d.adjusted() + 1)
for line in sys.stdin:
    f = line.split()
    op, prec, mode = f[0], int(f[1]), modes[int(f[2])]
    c = Context(prec=max(prec, 1), rounding=mode, Emax=MAX_EMAX, Emin=MIN_EMIN, traps=[])
    big = Context(prec=5000, rounding=mode, Emax=MAX_EMAX, Emin=MIN_EMIN, traps=[])
    a = Decimal(f[3])
    b = Decimal(f[4]) if len(f) > 4 else None
    ctx = c
    if op == "add": r = c.add(a, b)
    elif op == "sub": r = c.subtract(a, b)
    elif op == "mul": r = c.multiply(a, b)
    elif op == "div": r = c.divide(a, b)
    elif op == "sqrt": r = c.sqrt(a)
    elif op == "round": r = c.create_decimal(a)
    elif op == "fix":
        ctx = big
        r = big.quantize(a, Decimal(1).scaleb(-prec))
    elif op == "divint":
        ctx = big
        r = big.divide_int(a, b)
    elif op == "rem":
        ctx = big
        r = big.remainder(a, b)
    elif op == "remnear":
        ctx = big
        r = big.remainder_near(a, b)
    elif op == "parse":
        r = c.create_decimal(f[3])
    elif op == "text":
        # the text must hold the value rounded to prec digits (all of them
        # for a free format, prec 0), with exactly prec digits when fixed
        ctx = big
        t = Decimal(f[4])
        want = a if prec == 0 else c.create_decimal(a)
        good = t == want and t.is_signed() == want.is_signed()
        if prec and not t.is_zero() and len(t.as_tuple().digits) != prec: good = False
        r = Decimal(0) if good else Decimal(1)
    print(canon(r), 1 if ctx.flags[Inexact] else 0)
)PY";

// One operand in the two shapes the random test needs: digits for set_digits and text for Python.
// A change to one after the record is built must be made in the other too.
struct dec_operand {
  bool negative;
  std::string digits;  // no leading zero; empty for zero
  int64_t exp;
  std::string python() const {
    if (digits.empty()) return negative ? "-0" : "0";
    // Digits "25" with exponent 1 give "0.25E1", the same reading as in set_digits.
    return std::string(negative ? "-" : "") + "0." + digits + "E" + std::to_string(exp);
  }
};

dec_operand random_operand(generator& g, size_t max_digits, int64_t exp_range) {
  dec_operand o;
  o.negative = g.below(2);
  size_t n = 1 + g.below(max_digits);
  int style = static_cast<int>(g.below(4));
  for (size_t i = 0; i < n; i++) {
    // Style 0 is mostly zeros and style 1 mostly nines, which provokes long carries and borrows;
    // the other two styles are uniform.
    int d = style == 0   ? (g.below(5) ? 0 : static_cast<int>(g.below(10)))
            : style == 1 ? (g.below(5) ? 9 : static_cast<int>(g.below(10)))
                         : static_cast<int>(g.below(10));
    o.digits += static_cast<char>('0' + d);
  }
  // A non-zero first digit keeps the top limb normalised, as set_digits requires, and guarantees
  // that the operand is not zero.
  o.digits[0] = static_cast<char>('1' + g.below(9));
  while (!o.digits.empty() && o.digits.back() == '0' && g.below(2)) o.digits.pop_back();
  // Uniform over -exp_range to exp_range, both ends included.
  o.exp = static_cast<int64_t>(g.below(2 * exp_range + 1)) - exp_range;
  return o;
}

// Runs the oracle on the lines; returns its output lines, or false when
// python3 cannot run it.
bool run_oracle(const std::vector<std::string>& lines, std::vector<std::string>* out) {
  const char* tmp = getenv("TMPDIR");
  std::string dir = tmp && *tmp ? tmp : "/tmp";
  std::string script = dir + "/bignum_decimal_XXXXXX";
  std::string input = dir + "/bignum_decimal_in_XXXXXX";
  // mkstemp replaces the X characters in the string itself, so script and input hold the real
  // names from here on.
  int fd1 = mkstemp(&script[0]);
  int fd2 = mkstemp(&input[0]);
  if (fd1 < 0 || fd2 < 0) return false;
  close(fd1);
  close(fd2);
  // The stream is a temporary that closes at the end of the statement; the block below does the
  // same for the input. Both files must be fully written before python3 opens them.
  std::ofstream(script) << kOracle;
  {
    std::ofstream in(input);
    for (auto& l : lines) in << l << "\n";
  }
  // Error output is merged into the normal output, so a Python traceback reaches the caller's
  // failure message.
  std::string cmd = "python3 " + script + " < " + input + " 2>&1";
  std::string text;
  const bool ok = dravin_test::program_output(cmd, text) == 0;
  // Splits at newlines: a last line without one is kept, and a final newline adds no empty entry.
  for (size_t at = 0; at < text.size();) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    out->push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  unlink(script.c_str());
  unlink(input.c_str());
  return ok;
}

TEST_F(BignumDecimal, RandomOperationsAgreeWithPythonDecimal) {
  if (system("python3 -c 'import decimal' >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 with decimal is absent";
  // The order must match the list of modes in the Python script, as only the index is sent:
  // BF_RNDNA at index 4 pairs with ROUND_HALF_UP.
  const int modes[] = {BF_RNDN, BF_RNDZ, BF_RNDD, BF_RNDU, BF_RNDNA, BF_RNDA};
  // The index of a name is also the case number in the switch below, and the ranges tested there,
  // such as 7 to 9 for integer division, depend on this order.
  const char* ops[] = {"add", "sub", "mul", "div", "sqrt", "round", "fix", "divint", "rem", "remnear", "parse", "text"};
  generator g(300);
  std::vector<std::string> lines, got;
  for (int i = 0; i < 3000; i++) {
    int op = static_cast<int>(g.below(12));
    int mode_index = op == 4 ? 0 : static_cast<int>(g.below(6));  // the module's square root rounds half-even
    // Three times in four the precision is 1 to 25 digits, otherwise 1 to 120.
    limb_t prec = 1 + g.below(g.below(4) ? 25 : 120);
    bool long_operands = g.below(8) == 0;
    // exponents far apart now and then, to cross the limb and shift cases
    int64_t range = g.below(10) == 0 ? 200 : 25;
    dec_operand a = random_operand(g, long_operands ? 200 : 40, range);
    dec_operand b = random_operand(g, long_operands ? 120 : 40, range);
    if (g.below(8) == 0) b = a;  // cancellation, exact quotients
    // (a zero dividend gives the quotient +0 here whatever the signs, where
    // the module keeps the sign of the division)
    if (g.below(10) == 0 && (op < 7 || op > 9)) a.digits.clear();
    if (op >= 7 && op <= 9) {  // integer division: moderate quotients
      // With a below 10^29 and b at least 0.1, the quotient stays below 10^30, far within the 5000
      // digits of the script's large context.
      a.exp = static_cast<int64_t>(g.below(30));
      b.exp = static_cast<int64_t>(g.below(20));
    }
    // Here the precision counts digits after the decimal point, so 0 is allowed and means rounding
    // to an integer.
    if (op == 6) prec = g.below(30);
    num x(ctx), y(ctx), r(ctx), q(ctx);
    set_digits(&x, a.negative, a.digits, a.exp);
    set_digits(&y, b.negative, b.digits, b.exp);
    int mode = modes[mode_index];
    int st = 0;
    std::string extra;
    switch (op) {
      case 0: st = bfdec_add(&r, &x, &y, prec, mode); break;
      case 1: st = bfdec_sub(&r, &x, &y, prec, mode); break;
      case 2: st = bfdec_mul(&r, &x, &y, prec, mode); break;
      case 3:
        if (b.digits.empty()) b.digits = "7", set_digits(&y, b.negative, b.digits, b.exp);
        st = bfdec_div(&r, &x, &y, prec, mode);
        break;
      case 4:
        // The sign is cleared in the operand as well as in the record, because the line sent to
        // Python is made from the operand.
        a.negative = false;
        x->sign = 0;
        st = bfdec_sqrt(&r, &x, prec, mode);
        break;
      case 5:
        // Rounding works in place, so x is copied first.
        bfdec_set(&r, &x);
        st = bfdec_round(&r, prec, mode);
        break;
      case 6:
        bfdec_set(&r, &x);
        st = bfdec_round(&r, prec, mode | BF_FLAG_POINT_PREC);
        break;
      case 7:
      case 8:
      case 9:
        if (b.digits.empty()) b.digits = "3", set_digits(&y, b.negative, b.digits, b.exp);
        // Rounding the quotient to nearest gives the remainder of remainder_near; truncation
        // serves both divint and rem.
        st = bfdec_divrem(&q, &r, &x, &y, BF_PREC_INF, BF_RNDZ, op == 9 ? BF_RNDN : BF_RNDZ);
        if (op == 7) bfdec_set(&r, &q);
        break;
      case 10: {
        // the text the module reads, read by the parser at a precision
        const char* next;
        st = bfdec_atof(&r, a.python().c_str(), &next, prec, mode);
        break;
      }
      case 11: {
        // fixed and free formats: the module reads the text back
        bool free_format = g.below(3) == 0;
        size_t len;
        char* s = bfdec_ftoa(&len, &x, free_format ? 0 : prec, (free_format ? BF_FMT_FREE : BF_FMT_FIXED) | mode);
        ASSERT_NE(s, nullptr);
        extra = s;
        bf_free(ctx, s);
        // Precision 0 tells the script to demand the full value back, where a fixed format must
        // equal the value rounded to prec digits and show exactly that many.
        if (free_format) prec = 0;
        break;
      }
    }
    std::string want_line;
    if (op == 11)
      lines.push_back(std::string(ops[op]) + " " + std::to_string(prec) + " " + std::to_string(mode_index) + " " +
                      a.python() + " " + extra);
    else
      lines.push_back(std::string(ops[op]) + " " + std::to_string(prec) + " " + std::to_string(mode_index) + " " +
                      a.python() + " " + b.python());
    // what the module must answer
    if (op == 11)
      got.push_back("+0 0");
    else if (op >= 7)
      got.push_back(canonical(&r) + " " + (op <= 9 ? "0" : (st & BF_ST_INEXACT) ? "1" : "0"));
    else
      got.push_back(canonical(&r) + " " + ((st & BF_ST_INEXACT) ? "1" : "0"));
  }
  std::vector<std::string> want;
  ASSERT_TRUE(run_oracle(lines, &want)) << (want.empty() ? "" : want.back());
  // Answers are matched to requests by position, so an extra or lost line would shift all later
  // comparisons.
  ASSERT_EQ(want.size(), lines.size()) << (want.empty() ? "" : want.back());
  int failures = 0;
  // Stops after ten differences, so that one broken operation does not flood the log.
  for (size_t i = 0; i < lines.size() && failures < 10; i++) {
    if (want[i] != got[i]) {
      ADD_FAILURE() << lines[i] << "\n want " << want[i] << "\n got  " << got[i];
      failures++;
    }
  }
}

}  // namespace
