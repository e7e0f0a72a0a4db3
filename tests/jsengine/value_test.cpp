// The value word: its layout, the number constructors, big-number blocks
// and reference counting, including pointers with high address bits.
#include <sys/mman.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/jsengine/js_test_support.h"

#include "engine/jsengine/bignum/js_bigint.h"
#include "engine/jsengine/bignum/js_bignum.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

namespace {

using jstest::js_fixture;

// Pins the 64-bit value word bit by bit: a tag in bits 48 to 51 with a payload below it, or a
// finite double stored as the complement of its bits. The ValueWord tests pass a null context, so
// the calls they make must work without a runtime, while the BigNumbers tests take ctx and rt from
// the fixture and allocate real blocks. Two helpers carry a double to and from its raw bits, so
// that NaN payloads and the sign of zero can be compared exactly.
uint64_t bits_of(double d) {
  uint64_t b;
  memcpy(&b, &d, sizeof(b));
  return b;
}
// memcpy keeps the bits as they are; a plain cast would convert the number, and reading through a
// cast pointer would break the aliasing rules.
double double_of(uint64_t b) {
  double d;
  memcpy(&d, &b, sizeof(d));
  return d;
}

// Tag 2 with payload 1 gives 0x0002000000000001. The all-zero word is uninitialized, so zeroed
// memory reads as that and not as undefined.
TEST(ValueWord, NamedConstantsHaveTheirWords) {
  EXPECT_EQ(JS_UNINITIALIZED, 0u);
  EXPECT_EQ(JS_FALSE, 0x0002000000000000u);
  EXPECT_EQ(JS_TRUE, 0x0002000000000001u);
  EXPECT_EQ(JS_NULL, 0x0003000000000000u);
  EXPECT_EQ(JS_UNDEFINED, 0x0004000000000000u);
  EXPECT_EQ(JS_EXCEPTION, 0x0006000000000000u);
  EXPECT_EQ(JS_NAN, 0x0007000000000000u);
  EXPECT_EQ(JS_NewCatchOffset(nullptr, 77), 0x000500000000004Du);
  // A nonzero int has to become payload 1: words are compared whole, so a payload of 5 would not
  // equal JS_TRUE.
  EXPECT_EQ(JS_NewBool(nullptr, 5), JS_TRUE);
}

TEST(ValueWord, DoublesRoundTripThroughTheComplementedForm) {
  const double finite[] = {1.0,
                           -2.0,
                           0.5,
                           -0.0,
                           0.0,
                           1e308,
                           -1e-308,
                           5e-324,
                           2147483648.0,
                           3.5,
                           std::numeric_limits<double>::max(),
                           std::numeric_limits<double>::denorm_min()};
  for (double d : finite) {
    // The double-underscore constructor is used because JS_NewFloat64 would turn 1.0 or -2.0 into
    // an integer word.
    JSValue v = __JS_NewFloat64(nullptr, d);
    EXPECT_EQ(v, ~bits_of(d)) << d;
    // A finite double has a zero among its eleven exponent bits, so its complement has a one at
    // bit 52 or above, where a tagged word has zeros. For 1.0, 0x3FF0000000000000 becomes
    // 0xC00FFFFFFFFFFFFF, and the shift leaves 0xC00.
    EXPECT_NE(v >> 52, 0u) << d;  // a finite double never looks like a tag
    EXPECT_EQ(JS_VALUE_GET_TAG(v), JS_TAG_FLOAT64);
    // Compared as bits because -0.0 == 0.0 would hide a lost sign.
    EXPECT_EQ(bits_of(JS_VALUE_GET_FLOAT64(v)), bits_of(d)) << d;
    EXPECT_FALSE(JS_VALUE_HAS_REF_COUNT(v));
  }
}

// Plain complementing would put negative NaNs and infinities among the tags: minus infinity,
// 0xFFF0000000000000, would become 0x000FFFFFFFFFFFFF and read as tag 15. These numbers get the
// float tag and a small payload instead: 0 for NaN, 1 for minus infinity, 2 for plus infinity.
TEST(ValueWord, NaNsAndInfinitiesUseTheFloatTag) {
  const uint64_t nans[] = {0x7FF8000000000000u, 0xFFF8000000000000u, 0x7FF0000000000001u, 0xFFFFFFFFFFFFFFFFu,
                           0x7FF4000000000abcu};
  for (uint64_t b : nans) {
    JSValue v = JS_NewFloat64(nullptr, double_of(b));
    // Sign and payload of a NaN are dropped, so one word stands for all of them and reads back as
    // the positive quiet NaN.
    EXPECT_EQ(v, JS_NAN) << std::hex << b;
    EXPECT_EQ(bits_of(JS_VALUE_GET_FLOAT64(v)), 0x7FF8000000000000u);
  }
  JSValue pinf = JS_NewFloat64(nullptr, INFINITY);
  JSValue ninf = JS_NewFloat64(nullptr, -INFINITY);
  EXPECT_EQ(pinf, JS_MKVAL(JS_TAG_FLOAT64, 2));
  EXPECT_EQ(ninf, JS_MKVAL(JS_TAG_FLOAT64, 1));
  EXPECT_EQ(JS_VALUE_GET_FLOAT64(pinf), INFINITY);
  EXPECT_EQ(JS_VALUE_GET_FLOAT64(ninf), -INFINITY);
  // any other float-tagged word reads as minus infinity
  EXPECT_EQ(JS_VALUE_GET_FLOAT64(JS_MKVAL(JS_TAG_FLOAT64, 7)), -INFINITY);
  // Only bit 32 of the payload is set; a decoder that looked at the low half alone would take this
  // word for NaN.
  EXPECT_EQ(JS_VALUE_GET_FLOAT64((uint64_t(JS_TAG_FLOAT64) << 48) | (1ull << 32)), -INFINITY);
}

// -0.0 stays a double because an int32 has no negative zero. The pairs around 2147483647 and
// -2147483648 fix both ends of the integer range.
TEST(ValueWord, NumberConstructorsPreferIntegersOnlyForExactInt32) {
  struct {
    double d;
    bool is_int;
  } cases[] = {{3.0, true},           {-0.0, false},          {0.0, true},  {2147483647.0, true}, {-2147483648.0, true},
               {2147483648.0, false}, {-2147483649.0, false}, {0.5, false}, {NAN, false},         {1e300, false}};
  for (const auto& c : cases) {
    JSValue v = JS_NewFloat64(nullptr, c.d);
    EXPECT_EQ(JS_VALUE_GET_TAG(v) == JS_TAG_INT, c.is_int) << c.d;
    if (c.is_int) {
      EXPECT_EQ(JS_VALUE_GET_INT(v), static_cast<int32_t>(c.d));
    }
  }
  // The literal is unsigned and arrives as 2147483648, one above INT32_MAX, so it must become a
  // double and not wrap to INT32_MIN.
  EXPECT_EQ(JS_NewInt64(nullptr, 0x80000000), __JS_NewFloat64(nullptr, 2147483648.0));
  EXPECT_EQ(JS_NewInt64(nullptr, -1), JS_MKVAL(JS_TAG_INT, -1));
  EXPECT_EQ(JS_NewInt64(nullptr, INT32_MIN), JS_MKVAL(JS_TAG_INT, INT32_MIN));
  EXPECT_EQ(JS_VALUE_GET_TAG(JS_NewInt64(nullptr, INT64_MAX)), JS_TAG_FLOAT64);
  EXPECT_EQ(JS_NewUint32(nullptr, 0x7FFFFFFF), JS_MKVAL(JS_TAG_INT, 0x7FFFFFFF));
  EXPECT_EQ(JS_NewUint32(nullptr, 0x80000000u), __JS_NewFloat64(nullptr, 2147483648.0));
  EXPECT_EQ(JS_VALUE_GET_FLOAT64(JS_NewUint32(nullptr, 0xFFFFFFFFu)), 4294967295.0);
  EXPECT_EQ(JS_VALUE_GET_INT(JS_NewInt32(nullptr, INT32_MIN)), INT32_MIN);
}

TEST(ValueWord, TypeTestsFollowTheTag) {
  EXPECT_TRUE(JS_IsNumber(JS_NewInt32(nullptr, 1)));
  EXPECT_TRUE(JS_IsNumber(JS_NAN));
  EXPECT_TRUE(JS_IsNumber(__JS_NewFloat64(nullptr, 1.5)));
  EXPECT_FALSE(JS_IsNumber(JS_TRUE));
  EXPECT_TRUE(JS_IsUninitialized(JS_UNINITIALIZED));
  EXPECT_TRUE(JS_IsNull(JS_NULL));
  EXPECT_TRUE(JS_IsUndefined(JS_UNDEFINED));
  EXPECT_TRUE(JS_IsException(JS_EXCEPTION));
  // Bit 3 of the tag decides: tags 8 to 15 are counted, tags 0 to 7 are immediate.
  for (int tag = 0; tag < 16; tag++) EXPECT_EQ(JS_VALUE_HAS_REF_COUNT(JS_MKVAL(tag, 0)), tag >= 8) << tag;

  // Each one-tag test answers as the tag does, for every tag with several
  // payloads and for floats at the edges of the complemented form (the
  // largest negative finite double sits just above the tags' range).
  std::vector<JSValue> words;
  for (int tag = 0; tag < 16; tag++) {
    if (tag == JS_TAG_FLOAT64) continue;  // its payloads are the three special numbers
    for (uint32_t payload : {0u, 1u, 0x80000000u, 0xFFFFFFFFu}) words.push_back(JS_MKVAL(tag, payload));
    // This address fills payload bits 4 to 46, which the 32-bit payloads leave zero, so a type
    // test that forgets to mask them fails.
    words.push_back(JS_MKPTR(tag, reinterpret_cast<void*>(uintptr_t(0x7FFFFFFFFFF0))));
  }
  const double doubles[] = {-std::numeric_limits<double>::max(),
                            -std::numeric_limits<double>::denorm_min(),
                            -0.0,
                            0.0,
                            std::numeric_limits<double>::max(),
                            -1.5,
                            1e-300,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
  // The largest negative double, 0xFFEFFFFFFFFFFFFF, becomes 0x0010000000000000, one above the
  // last word of tag 15.
  for (double d : doubles) words.push_back(__JS_NewFloat64(nullptr, d));
  for (JSValue v : words) {
    int tag = JS_VALUE_GET_TAG(v);
    EXPECT_EQ(JS_IsUninitialized(v), tag == JS_TAG_UNINITIALIZED) << std::hex << v;
    EXPECT_EQ(JS_IsNull(v), tag == JS_TAG_NULL) << std::hex << v;
    EXPECT_EQ(JS_IsUndefined(v), tag == JS_TAG_UNDEFINED) << std::hex << v;
    EXPECT_EQ(JS_IsException(v), tag == JS_TAG_EXCEPTION) << std::hex << v;
    EXPECT_EQ(JS_IsObject(v), tag == JS_TAG_OBJECT) << std::hex << v;
    EXPECT_EQ(JS_IsString(v), tag == JS_TAG_STRING) << std::hex << v;
    EXPECT_EQ(JS_IsSymbol(v), tag == JS_TAG_SYMBOL) << std::hex << v;
    EXPECT_EQ(JS_IsBool(v), tag == JS_TAG_BOOL) << std::hex << v;
    EXPECT_EQ(JS_IsNumber(v), tag == JS_TAG_INT || tag == JS_TAG_FLOAT64) << std::hex << v;
  }
}

TEST(ValueWord, PointersKeepAllFortyEightAddressBits) {
  // All three have bit 31 set, so a trip through a signed 32-bit integer would smear ones over the
  // upper half; the last two also lose bits if cut to 32.
  const uintptr_t addresses[] = {0x0000000080001000u, 0x00007FFFABCD1238u, 0x0000123480000010u};
  for (uintptr_t a : addresses) {
    for (int tag = JS_TAG_OBJECT; tag <= JS_TAG_BIG_DECIMAL; tag++) {
      JSValue v = JS_MKPTR(tag, reinterpret_cast<void*>(a));
      EXPECT_EQ(JS_VALUE_GET_TAG(v), tag);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(JS_VALUE_GET_PTR(v)), a);
      EXPECT_TRUE(JS_VALUE_HAS_REF_COUNT(v));
    }
  }
}

TEST(ValueWord, ReferenceCountsOfABlockAtAHighAddress) {
  // A counted block placed high in the address space: duplicating and
  // releasing through the value word reach it.
  void* hint = reinterpret_cast<void*>(uintptr_t(0x7E0000000000));
  // Without MAP_FIXED the address is only a hint and the kernel may choose another, hence the
  // check below that the page lies above 4 GB.
  void* page = mmap(hint, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  EXPECT_GE(reinterpret_cast<uintptr_t>(page), uintptr_t(1) << 32);
  auto* header = static_cast<JSRefCountHeader*>(page);
  // The page holds a bare count and no real object, so the count must not reach zero, where the
  // release would try to destroy it with a null context.
  header->ref_count = 5;
  JSValue v = JS_MKPTR(JS_TAG_OBJECT, page);
  EXPECT_EQ(JS_DupValue(nullptr, v), v);
  EXPECT_EQ(header->ref_count, 6);
  JS_FreeValue(nullptr, v);  // still above zero: nothing is freed
  EXPECT_EQ(header->ref_count, 5);
  munmap(page, 4096);
}

TEST(ValueWord, ImmediateValuesPassThroughDupAndFree) {
  const JSValue immediates[] = {
      JS_EXCEPTION, JS_UNDEFINED,    JS_NULL, JS_TRUE, JS_NewInt32(nullptr, 9), __JS_NewFloat64(nullptr, 2.5),
      JS_NAN,       JS_UNINITIALIZED};
  // Immediate words own nothing, so releasing one more often than it was duplicated is harmless.
  for (JSValue v : immediates) {
    EXPECT_EQ(JS_DupValue(nullptr, v), v);
    JS_FreeValue(nullptr, v);
    JS_FreeValue(nullptr, v);
    JS_FreeValueRT(nullptr, v);
  }
}

using BigNumbers = js_fixture;

TEST_F(BigNumbers, BlocksOfEachKindAreMadeCopiedAndFreed) {
  const struct {
    JSValue (*make)(JSContext*);
    int tag;
  } kinds[] = {
      {JS_NewBigInt, JS_TAG_BIG_INT}, {JS_NewBigFloat, JS_TAG_BIG_FLOAT}, {JS_NewBigDecimal, JS_TAG_BIG_DECIMAL}};
  for (const auto& k : kinds) {
    JSValue v = k.make(ctx);
    ASSERT_EQ(JS_VALUE_GET_TAG(v), k.tag);
    auto* h = static_cast<JSRefCountHeader*>(JS_VALUE_GET_PTR(v));
    EXPECT_EQ(h->ref_count, 1);
    // One cast serves all three kinds, which relies on num sitting at the same offset in each
    // block.
    const bf_t& num = static_cast<JSBigFloat*>(JS_VALUE_GET_PTR(v))->num;
    EXPECT_TRUE(bf_is_zero(&num));
    EXPECT_EQ(num.ctx, &rt->bf_ctx);
    // The duplicate is the same block with a count of 2, so both frees are needed, and h dangles
    // after the second.
    JSValue copy = JS_DupValue(ctx, v);
    EXPECT_EQ(h->ref_count, 2);
    JS_FreeValue(ctx, v);
    JS_FreeValue(ctx, copy);
  }
  // the refusing operation tables stand until big numbers are installed
  // (JS_NewContext installs BigInt: put its table back as it starts)
  set_dummy_numeric_ops(&rt->bigint_ops);
  rt->bigint_ops.compare = nullptr;
  JSValue b = JS_NewBigInt(ctx);
  EXPECT_TRUE(JS_IsException(JS_ToString(ctx, b)));
  EXPECT_EQ(jstest::take_error(ctx), "TypeError: unsupported operation");
  JSValue res = JS_UNDEFINED;
  // The operands are handed over even though the operation refuses: b goes in as a duplicate, so
  // the test keeps its own reference for the free at the end.
  EXPECT_EQ(rt->bigfloat_ops.binary_arith(ctx, 0, &res, JS_DupValue(ctx, b), JS_NewBigFloat(ctx)), -1);
  EXPECT_EQ(jstest::take_error(ctx), "TypeError: unsupported operation");
  // Unlike the two calls above, this refusal comes back as NaN and not as an exception.
  EXPECT_EQ(rt->bigdecimal_ops.from_string(ctx, "1", 10, 0, nullptr), JS_NAN);
  EXPECT_EQ(rt->bigint_ops.compare, nullptr);
  JS_FreeValue(ctx, b);
}

TEST_F(BigNumbers, OutOfMemoryGivesTheException) {
  // With the limit equal to what is already in use, the next allocation fails.
  JS_SetMemoryLimit(rt, rt->malloc_state.malloc_size);
  EXPECT_TRUE(JS_IsException(JS_NewBigInt(ctx)));
  // Lifted before the error is read, so that reading it has memory to work with.
  JS_SetMemoryLimit(rt, SIZE_MAX);
  EXPECT_EQ(jstest::take_error(ctx), "null");  // no room for the error either
}

}  // namespace
