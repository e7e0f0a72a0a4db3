// The big-number library against GMP on long integers: the exact product of
// two n-digit numbers, and the integer quotient and remainder of a 2n-digit
// number by an n-digit one, for n = 10^4 and 10^6 decimal digits. The ratio
// (library time / GMP time) of each pair is printed; the goal is within 10
// times at 10^6 digits.
#include <benchmark/benchmark.h>
#include <gmp.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "benchmarks/support/bm_times.h"
#include "engine/jsengine/bignum/js_bignum.h"

namespace {

// The one callback serves the library's allocations, growth and frees. A null ptr makes realloc
// allocate afresh, and size 0 is handled apart because what realloc does with it differs between C
// libraries.
void* plain_realloc(void*, void* ptr, size_t size) {
  if (size == 0) {
    free(ptr);
    return nullptr;
  }
  return realloc(ptr, size);
}

// The operands of one size, in both libraries.
struct operands {
  // Each bf_t keeps a pointer to this context, so an operands object has to stay at one address
  // while its numbers live.
  bf_context_t ctx;
  bf_t a, b, num;  // num has twice the digits of a and b
  mpz_t za, zb, znum;
  int digits;
  explicit operands(int d) : digits(d) {
    bf_context_init(&ctx, plain_realloc, nullptr);
    bf_init(&ctx, &a);
    bf_init(&ctx, &b);
    bf_init(&ctx, &num);
    mpz_inits(za, zb, znum, nullptr);
    gmp_randstate_t st;
    gmp_randinit_default(st);
    // Seeding with the digit count gives the same operands on every run.
    gmp_randseed_ui(st, static_cast<unsigned long>(d));
    mpz_t bound;
    mpz_init(bound);
    mpz_ui_pow_ui(bound, 10, static_cast<unsigned long>(d));
    mpz_urandomm(za, st, bound);
    mpz_urandomm(zb, st, bound);
    // Setting the bit below the bound's top one rules out short values and a zero divisor: for d =
    // 1 the bound 10 takes 4 bits, bit 2 is set, and the value lies between 4 and 13.
    mpz_setbit(za, mpz_sizeinbase(bound, 2) - 2);  // full length
    mpz_setbit(zb, mpz_sizeinbase(bound, 2) - 2);
    // Squaring the bound gives 10^(2d), the range for the dividend.
    mpz_mul(bound, bound, bound);
    mpz_urandomm(znum, st, bound);
    mpz_setbit(znum, mpz_sizeinbase(bound, 2) - 2);
    mpz_clear(bound);
    gmp_randclear(st);
    set(&a, za);
    set(&b, zb);
    set(&num, znum);
  }
  // The numbers release their limbs through the context, so it is ended after them.
  ~operands() {
    bf_delete(&a);
    bf_delete(&b);
    bf_delete(&num);
    bf_context_end(&ctx);
    mpz_clears(za, zb, znum, nullptr);
  }
  // Copies a non-negative integer limb by limb, least significant first. The limb count rounds up:
  // with 64-bit limbs, 33,220 bits need 520.
  static void set(bf_t* r, const mpz_t z) {
    size_t n = (mpz_sizeinbase(z, 2) + LIMB_BITS - 1) / LIMB_BITS;
    bf_resize(r, n);
    memset(r->tab, 0, n * sizeof(limb_t));
    mpz_export(r->tab, nullptr, -1, sizeof(limb_t), 0, 0, z);
    r->sign = 0;
    // The mantissa is a fraction scaled by 2^expn, so an exponent of all the limbs' bits makes the
    // array read as an integer. Normalizing then shifts out leading zero bits and lowers the
    // exponent to match; infinite precision keeps the value exact.
    r->expn = static_cast<slimb_t>(n * LIMB_BITS);
    bf_normalize_and_round(r, BF_PREC_INF, BF_RNDZ | BF_FLAG_WIDE_EXP);
  }
};

// Built on first use, before the timed loop, and kept until the process ends, so both libraries
// work on the same numbers.
operands& sized(int digits) {
  static std::map<int, operands*> all;
  operands*& o = all[digits];
  if (!o) o = new operands(digits);
  return *o;
}

void engine_mul(benchmark::State& st, int digits) {
  operands& o = sized(digits);
  bf_t r;
  bf_init(&o.ctx, &r);
  for (auto _ : st) {
    // The product is exact at infinite precision, so any status bit counts as a failure.
    if (bf_mul(&r, &o.a, &o.b, BF_PREC_INF, BF_RNDZ | BF_FLAG_WIDE_EXP)) st.SkipWithError("bf_mul failed");
    benchmark::DoNotOptimize(r.tab);
  }
  bf_delete(&r);
}

void gmp_mul(benchmark::State& st, int digits) {
  operands& o = sized(digits);
  mpz_t r;
  mpz_init(r);
  for (auto _ : st) {
    mpz_mul(r, o.za, o.zb);
    benchmark::DoNotOptimize(r);
  }
  mpz_clear(r);
}

void engine_div(benchmark::State& st, int digits) {
  operands& o = sized(digits);
  bf_t q, r;
  bf_init(&o.ctx, &q);
  bf_init(&o.ctx, &r);
  for (auto _ : st) {
    // Rounding towards zero matches mpz_tdiv_qr below. Only running out of memory counts as a
    // failure here.
    if (bf_divrem(&q, &r, &o.num, &o.a, BF_PREC_INF, BF_RNDZ | BF_FLAG_WIDE_EXP, BF_RNDZ) & BF_ST_NO_MEMORY)
      st.SkipWithError("bf_divrem failed");
    benchmark::DoNotOptimize(q.tab);
  }
  bf_delete(&q);
  bf_delete(&r);
}

void gmp_div(benchmark::State& st, int digits) {
  operands& o = sized(digits);
  mpz_t q, r;
  mpz_inits(q, r, nullptr);
  for (auto _ : st) {
    mpz_tdiv_qr(q, r, o.znum, o.za);
    benchmark::DoNotOptimize(q);
  }
  mpz_clears(q, r, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<int> sizes = {10000, 1000000};
  for (int d : sizes) {
    // These names are the keys by which the ratio loop finds the times again, so both places must
    // build them alike.
    const std::string n = std::to_string(d);
    benchmark::RegisterBenchmark(("bignum_mul/" + n).c_str(), engine_mul, d)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("gmp_mul/" + n).c_str(), gmp_mul, d)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("bignum_div/" + n).c_str(), engine_div, d)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("gmp_div/" + n).c_str(), gmp_div, d)->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // both libraries run on one thread: CPU time is the steadier figure
  dravin_bench::timing_reporter reporter(true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nratio (library time / GMP time), goal <= 10 at 10^6 digits:\n");
  // Only 10^6 digits has a finite goal; HUGE_VAL leaves the smaller size without one.
  for (int d : sizes)
    for (const char* op : {"mul", "div"})
      dravin_bench::print_ratio(std::string(op) + " 10^" + std::to_string(std::lround(std::log10(d))) + " digits",
                                reporter.time(std::string("bignum_") + op + "/" + std::to_string(d)),
                                reporter.time(std::string("gmp_") + op + "/" + std::to_string(d)),
                                d >= 1000000 ? 10 : HUGE_VAL);
  benchmark::Shutdown();
  return 0;
}
