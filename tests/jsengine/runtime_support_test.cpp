// The small support routines of the runtime and the compiler: number
// predicates and makers, digit values, the refusing numeric-operation
// tables, the atom table's growth, the number-suffix hook, setters that are
// missing, backtrace names, the zero-count work list and the object index
// of the compiled-code writer.
#include <math.h>

#include <string>
#include <vector>

#include "tests/jsengine/script_support.h"

#include "engine/jsengine/bignum/js_bigint.h"
#include "engine/jsengine/bignum/js_bignum.h"
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_runtime_support.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"

namespace {

using jstest::take_error;
using Support = jstest::script_fixture;

TEST_F(Support, NewUint32ChoosesTheWordForm) {
  // The split lies at the signed 32-bit limit: 0x7FFFFFFF (2147483647) still fits the integer tag,
  // while 0x80000000 would turn negative there and so becomes a double. A double holds each 32-bit
  // integer exactly, which is why the value check can compare with ==.
  struct {
    uint32_t v;
    int tag;
  } cases[] = {{0, JS_TAG_INT}, {0x7FFFFFFF, JS_TAG_INT}, {0x80000000u, JS_TAG_FLOAT64}, {0xFFFFFFFFu, JS_TAG_FLOAT64}};
  for (auto& c : cases) {
    JSValue v = JS_NewUint32(ctx, c.v);
    EXPECT_EQ(JS_VALUE_GET_TAG(v), c.tag);
    double d;
    JS_ToFloat64(ctx, &d, v);
    EXPECT_EQ(d, static_cast<double>(c.v));
  }
}

TEST_F(Support, NegativeNumberTest) {
  JSValue neg_big = JS_NewBigInt64(ctx, -5), zero_big = JS_NewBigInt64(ctx, 0);
  JSValue neg_zero_big = JS_NewBigInt(ctx);  // a zero whose sign flag is set
  // JS_NewBigInt gives a positive zero, so the flag is forced by hand to build a zero that a test
  // of the sign bit alone would call negative.
  static_cast<JSBigFloat*>(JS_VALUE_GET_PTR(neg_zero_big))->num.sign = 1;
  struct {
    JSValue v;
    bool expected;
  } cases[] = {
      {__JS_NewFloat64(ctx, -0.0), true},
      {JS_NewInt32(ctx, -1), true},
      {__JS_NewFloat64(ctx, -INFINITY), true},
      {neg_big, true},
      {JS_NewInt32(ctx, 0), false},
      {JS_NAN, false},
      {__JS_NewFloat64(ctx, -NAN), false},
      {zero_big, false},
      {neg_zero_big, false},
      {JS_NewBool(ctx, 1), false},
      {JS_NULL, false},
  };
  // Negative zero counts as negative only as a double. A BigInt zero does not, whatever its sign
  // flag says, and a NaN does not even with its sign bit set.
  for (auto& c : cases) EXPECT_EQ(js_is_negative_number(ctx, c.v), c.expected);
  JS_FreeValue(ctx, neg_big);
  JS_FreeValue(ctx, zero_big);
  JS_FreeValue(ctx, neg_zero_big);
}

// 36 is the answer for "no digit". It is one above the largest digit value (z is 35), so it is out
// of range in bases up to 36. The characters '/', '@' and '{' sit directly beside the ranges 0-9,
// A-Z and a-z, where an off-by-one bound would show.
TEST_F(Support, DigitValues) {
  struct {
    int c, v;
  } cases[] = {{'0', 0},  {'9', 9},  {'a', 10}, {'A', 10}, {'z', 35},
               {'Z', 35}, {'/', 36}, {'{', 36}, {'@', 36}, {0, 36}};
  for (auto& c : cases) EXPECT_EQ(to_digit(c.c), c.v) << c.c;
}

TEST_F(Support, CompareUnitsOfTwoWidths) {
  const char16_t a[] = u"ab";
  const uint8_t b[] = "ac";
  // The result is the difference of the first unlike units, 'b' - 'c' = -1, not just a sign; the
  // 16-bit pair below gives 'z' - 'b' = 24. With a length of 1 the unlike second units are not
  // reached.
  EXPECT_EQ(memcmp16_8(a, b, 2), -1);
  EXPECT_EQ(memcmp16_8(a, b, 1), 0);
  const char16_t c[] = u"az";
  EXPECT_EQ(memcmp16(c, a, 2), 'z' - 'b');
}

TEST_F(Support, RefusingNumericTables) {
  JSRuntime* r = ctx->rt;
  EXPECT_TRUE(JS_IsException(r->bigfloat_ops.to_string(ctx, JS_UNDEFINED)));
  EXPECT_EQ(take_error(ctx), "TypeError: unsupported operation");
  // Unlike the other refusing entries, parsing raises no exception: it answers NaN, so no error is
  // taken here.
  JSValue v = r->bigfloat_ops.from_string(ctx, "1", 10, 0, nullptr);
  EXPECT_EQ(JS_VALUE_GET_TAG(v), JS_TAG_FLOAT64);
  EXPECT_TRUE(isnan(JS_VALUE_GET_FLOAT64(v)));
  JSValue sp[2] = {JS_UNDEFINED, JS_UNDEFINED};
  // The pointer passed is just past the two slots, like the top of an operand stack whose operands
  // lie below it.
  EXPECT_EQ(r->bigint_ops.mul_pow10(ctx, sp + 2), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: unsupported operation");
  JSValue res;
  EXPECT_EQ(r->bigdecimal_ops.binary_arith(ctx, OP_add, &res, JS_NewString(ctx, "held"), JS_NewString(ctx, "too")),
            -1);  // both operands released
  EXPECT_EQ(take_error(ctx), "TypeError: unsupported operation");
  EXPECT_EQ(r->bigfloat_ops.compare, nullptr);  // BigFloat is not installed here
}

TEST_F(Support, AtomTableGrowsAndKeepsEveryNumber) {
  JSRuntime* r = ctx->rt;
  // the table doubles from 256 buckets when a string atom brings the count
  // to half the number of buckets
  auto expected_size = [r] {
    // Traced for the final count of 1030: it is at least 128, 256, 512 and 1024, so the size
    // doubles to 512, 1024, 2048 and 4096, and stops there because 1030 is below 2048.
    int size = 256;
    while (r->atom_count >= size / 2) size *= 2;
    return size;
  };
  EXPECT_EQ(r->atom_hash_size, expected_size());
  std::vector<JSAtom> made;
  // The array keeps the symbols, and with them their atoms, alive until the end of the test.
  // Without an owner their numbers would be released and reused during the loop.
  JSValue syms = JS_NewArray(ctx);
  int n = 0;
  while (r->atom_count < 1030) {
    char name[32];
    snprintf(name, sizeof(name), "growth_atom_%d", n);
    if (n % 7 == 0) {
      // symbols take numbers but never enter the hash table
      JSValue s = JS_NewSymbolFromAtom(ctx, JS_ATOM_empty_string, JS_ATOM_TYPE_SYMBOL);
      JS_SetPropertyUint32(ctx, syms, static_cast<uint32_t>(n), s);
    } else {
      made.push_back(JS_NewAtom(ctx, name));
      // Checked only after a string atom. A symbol can bring the count to the threshold and leave
      // the table at its old size until the next string arrives.
      EXPECT_EQ(r->atom_hash_size, expected_size());
    }
    n++;
  }
  EXPECT_EQ(r->atom_hash_size, 4096);
  for (int i = 1; i < r->atom_size; i++) {
    JSAtomStruct* p = r->atom_array[i];
    // A free slot holds no atom, so it has to be passed over before its entry is used as one.
    if (atom_is_free(p)) continue;
    // Growth may relink the buckets but must not renumber: atoms held elsewhere are plain numbers,
    // so each live entry, string or symbol, has to map back to its own slot.
    EXPECT_EQ(js_get_atom_index(r, p), i);
  }
  for (JSAtom a : made) JS_FreeAtom(ctx, a);
  JS_FreeValue(ctx, syms);
}

TEST_F(Support, NumberSuffixHook) {
  // The hook's contract: answer 0 and leave the text position alone to decline, or move the
  // position past the suffix, store the value and answer 1. Here "10ms" becomes 10 / 1000 = 0.01,
  // and adding 1 gives 1.01.
  JS_SetNumberSuffixHook(rt, [](JSContext* c, double num, const char** pp, JSValue* pval) -> int {
    if (strncmp(*pp, "ms", 2) != 0) return 0;
    *pp += 2;
    *pval = JS_NewFloat64(c, num / 1000);
    return 1;
  });
  EXPECT_EQ(value("10ms + 1"), "1.01");
  // a declined suffix goes on to the number reader's own suffixes
  EXPECT_EQ(value("12px").substr(0, 13), "!SyntaxError:");
  // With the hook removed, the suffix accepted a moment ago is a syntax error again.
  JS_SetNumberSuffixHook(rt, nullptr);
  EXPECT_EQ(value("10ms").substr(0, 13), "!SyntaxError:");
}

TEST_F(Support, MissingSetter) {
  JSValue obj = eval_value("({ get g() { return 1; } })");
  ASSERT_TRUE(JS_IsObject(obj));
  JSAtom g = JS_NewAtom(ctx, "g");
  // silently ignored without the throw flags
  EXPECT_EQ(JS_SetPropertyInternal(ctx, obj, g, JS_NewInt32(ctx, 2), obj, 0), 0);
  // This flag throws only for strict-mode callers. The call comes straight from C++ with no script
  // running, so it is as quiet as the call without flags.
  EXPECT_EQ(JS_SetPropertyInternal(ctx, obj, g, JS_NewInt32(ctx, 2), obj, JS_PROP_THROW_STRICT), 0);
  EXPECT_EQ(JS_SetPropertyInternal(ctx, obj, g, JS_NewInt32(ctx, 2), obj, JS_PROP_THROW), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: no setter for property");
  JS_FreeAtom(ctx, g);
  JS_FreeValue(ctx, obj);
}

TEST_F(Support, BacktraceNamesNeverRunCode) {
  // Static because a lambda used as a plain C function pointer cannot capture locals. It outlives
  // the test body, hence the explicit reset.
  static int getter_calls;
  getter_calls = 0;
  const char* names[] = {"getter", "number", "empty", "missing"};
  for (const char* kind : names) {
    JSValue f = eval_value("(function named() {\n  null.x;\n})");
    ASSERT_TRUE(JS_IsObject(f));
    std::string k = kind;
    if (k == "getter") {
      JSValue getter = JS_NewCFunction(
          ctx,
          [](JSContext*, JSValueConst, int, JSValueConst*) {
            getter_calls++;
            return JS_UNDEFINED;
          },
          "g", 0);
      // The definition takes its own reference of the getter, so the local one is released right
      // after.
      JS_DefineProperty(ctx, f, JS_ATOM_name, JS_UNDEFINED, getter, JS_UNDEFINED,
                        JS_PROP_HAS_GET | JS_PROP_HAS_CONFIGURABLE | JS_PROP_CONFIGURABLE);
      JS_FreeValue(ctx, getter);
    } else if (k == "number") {
      JS_DefinePropertyValue(ctx, f, JS_ATOM_name, JS_NewInt32(ctx, 5), JS_PROP_CONFIGURABLE);
    } else if (k == "empty") {
      JS_DefinePropertyValue(ctx, f, JS_ATOM_name, JS_NewString(ctx, ""), JS_PROP_CONFIGURABLE);
    } else {
      JS_DeleteProperty(ctx, f, JS_ATOM_name, 0);
    }
    JSValue r = JS_Call(ctx, f, JS_UNDEFINED, 0, nullptr);
    EXPECT_TRUE(JS_IsException(r));
    JSValue e = JS_GetException(ctx);
    JSValue stack = JS_GetProperty(ctx, e, JS_ATOM_stack);
    // The 28 characters end just after the file name's colon, leaving the line number out. The
    // source names the function "named", so <anonymous> shows that the altered property decides.
    EXPECT_EQ(jstest::utf8(ctx, stack).substr(0, 28), "    at <anonymous> (test.js:") << kind;
    JS_FreeValue(ctx, stack);
    JS_FreeValue(ctx, e);
    JS_FreeValue(ctx, f);
  }
  EXPECT_EQ(getter_calls, 0);
}

TEST_F(Support, LongChainsAreFreedWithoutRecursion) {
  // Dropping the head releases the first object, which releases the next, and so on 200000 times.
  // Nested calls would need stack for each link; the work list keeps the depth constant, and
  // reaching the print shows the chain was survived.
  EXPECT_EQ(run("var head = null; for (var i = 0; i < 200000; i++) head = { next: head }; head = null;"
                " print('freed');"),
            "freed\n");
}

TEST_F(Support, ObjectIndexOfTheWriter) {
  JSObjectList list;
  js_object_list_init(&list);
  std::vector<JSValue> objs;
  for (int i = 0; i < 9; i++) objs.push_back(JS_NewObject(ctx));
  EXPECT_EQ(js_object_list_find(ctx, &list, JS_VALUE_GET_OBJ(objs[0])), -1);
  for (int i = 0; i < 9; i++) {
    ASSERT_EQ(js_object_list_add(ctx, &list, JS_VALUE_GET_OBJ(objs[i])), 0);
    // the buckets are never fewer than the entries: 4, then 8, then 16
    uint32_t expected = i < 4 ? 4 : i < 8 ? 8 : 16;
    EXPECT_EQ(list.hash_size, expected) << i;
    // All earlier objects are looked up again after each insertion, since a resize must rebuild
    // the buckets without changing an index. The fifth and ninth objects, at i = 4 and i = 8, are
    // the ones that force it.
    for (int j = 0; j <= i; j++) EXPECT_EQ(js_object_list_find(ctx, &list, JS_VALUE_GET_OBJ(objs[j])), j);
  }
  JSValue other = JS_NewObject(ctx);
  EXPECT_EQ(js_object_list_find(ctx, &list, JS_VALUE_GET_OBJ(other)), -1);
  JS_FreeValue(ctx, other);
  js_object_list_end(ctx, &list);
  for (JSValue v : objs) JS_FreeValue(ctx, v);
}

TEST_F(Support, BignumBlockHoldsZero) {
  JSBigFloat* p = js_new_bignum_block(ctx);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->header.ref_count, 1);
  EXPECT_TRUE(bf_is_zero(&p->num));
  EXPECT_EQ(p->num.sign, 0);
  // The block carries no value tag of its own; wrapping it as a BigInt lets the ordinary release
  // drop its single reference.
  JS_FreeValue(ctx, JS_MKPTR(JS_TAG_BIG_INT, p));
}

}  // namespace
