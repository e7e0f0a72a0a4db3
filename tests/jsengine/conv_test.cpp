// Type conversions: to primitives through an object's methods, to numbers
// from text, the integer forms, booleans, wrapper objects, property keys,
// the identity tests and the throw-or-false rule.
#include <math.h>

#include "tests/jsengine/js_test_support.h"

#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_exotic.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_number.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"

namespace {

using jstest::cfunc;
using jstest::js_fixture;
using jstest::take_error;
using jstest::utf8;

// Adds two helpers to the base fixture: one installs a native function as a method on a test
// object, the other folds a number conversion, errors included, into one string, so that a table
// row needs a single comparison.
class Conversions : public js_fixture {
 protected:
  // an object whose named method answers the given value (an object
  // answer is a fresh object)
  void method(JSValueConst obj, JSAtom name, JSCFunction* fn) {
    // The property is created configurable and writable, so a later call with the same name
    // replaces the method. The tests rely on this to change one object's answers step by step.
    JS_DefinePropertyValue(ctx, obj, name, cfunc(ctx, fn), JS_PROP_C_W_E);
  }
  // Takes over the reference in v, so a caller that still needs its value passes a duplicate. A
  // failed conversion comes back as "!" followed by the error text, which keeps it apart from
  // numeric results such as "NaN".
  std::string number(JSValue v) {
    JSValue n = JS_ToNumberFree(ctx, v);
    if (JS_IsException(n)) return "!" + take_error(ctx);
    char buf[JS_DTOA_RADIX_BUF_SIZE];
    // The converted number may be held as an int or as a double, and the tag says which accessor
    // is valid.
    double d = JS_VALUE_GET_TAG(n) == JS_TAG_INT ? JS_VALUE_GET_INT(n) : JS_VALUE_GET_FLOAT64(n);
    // The comparison d == 0 holds for both zeros, so the sign bit has to be read to report
    // negative zero. The "-0" row of the text table depends on this branch.
    if (d == 0 && signbit(d)) return "-0";
    js_dtoa1(buf, d, 10, 0, JS_DTOA_VAR_FORMAT);
    return buf;
  }
};

JSValue answer_5(JSContext* c, JSValueConst, int, JSValueConst*) { return JS_NewInt32(c, 5); }
JSValue answer_text(JSContext* c, JSValueConst, int, JSValueConst*) { return JS_NewString(c, "text"); }
JSValue answer_object(JSContext* c, JSValueConst, int, JSValueConst*) { return JS_NewObject(c); }
// answers the hint it was given
JSValue answer_hint(JSContext* c, JSValueConst, int, JSValueConst* argv) { return JS_DupValue(c, argv[0]); }

// The steps build on one another: o and p are redefined in place between checks, so each
// expectation holds for the methods installed at that point and the blocks can't be reordered
// freely.
TEST_F(Conversions, ToPrimitiveOrder) {
  // no methods at all
  JSValue bare = JS_NewObjectProto(ctx, JS_NULL);
  // With a null prototype the object inherits neither toString nor valueOf, so no candidate is
  // left to call and the conversion fails.
  EXPECT_TRUE(JS_IsException(JS_ToPrimitive(ctx, bare, HINT_NUMBER)));
  EXPECT_EQ(take_error(ctx), "TypeError: toPrimitive");
  // toString answers an object, valueOf 5: a string hint still gives 5
  JSValue o = JS_NewObject(ctx);
  method(o, JS_ATOM_toString, answer_object);
  method(o, JS_ATOM_valueOf, answer_5);
  // The answer is a small integer, which carries no reference count, so the result can be compared
  // in place without being released.
  EXPECT_EQ(JS_ToPrimitive(ctx, o, HINT_STRING), JS_NewInt32(ctx, 5));
  // both plain: the hint decides which runs first
  method(o, JS_ATOM_toString, answer_text);
  EXPECT_EQ(utf8(ctx, o), "text");  // the string conversion prefers toString
  // Without a hint an ordinary object is treated as under the number hint: valueOf runs first and
  // gives 5, though toString would give "text".
  EXPECT_EQ(JS_ToPrimitive(ctx, o, HINT_NONE), JS_NewInt32(ctx, 5));
  EXPECT_EQ(number(JS_DupValue(ctx, o)), "5");
  // a non-function property is skipped
  JS_DefinePropertyValue(ctx, o, JS_ATOM_valueOf, JS_NewInt32(ctx, 1), JS_PROP_C_W_E);
  // valueOf is now the integer 1, which can't be called. The conversion neither fails nor returns
  // that 1, but goes on to toString. The resulting string is owned here and must be released.
  JSValue prim = JS_ToPrimitive(ctx, o, HINT_NUMBER);
  EXPECT_EQ(utf8(ctx, prim), "text");
  JS_FreeValue(ctx, prim);
  // Symbol.toPrimitive decides alone and receives the hint's name
  JSValue p = JS_NewObject(ctx);
  method(p, JS_ATOM_Symbol_toPrimitive, answer_hint);
  method(p, JS_ATOM_valueOf, answer_5);
  // The loop passes its index as the hint, so the order of these names has to match the numeric
  // values of the hint constants: 0 string, 1 number, 2 none, which the method sees as "default".
  const char* names[] = {"string", "number", "default"};
  for (int hint = 0; hint < 3; hint++) {
    JSValue r = JS_ToPrimitive(ctx, p, hint);
    EXPECT_EQ(utf8(ctx, r), names[hint]);
    JS_FreeValue(ctx, r);
  }
  // skipped when forced to the ordinary order
  EXPECT_EQ(JS_ToPrimitive(ctx, p, HINT_NUMBER | HINT_FORCE_ORDINARY), JS_NewInt32(ctx, 5));
  // null counts as absent; an object answer is an error
  JS_DefinePropertyValue(ctx, p, JS_ATOM_Symbol_toPrimitive, JS_NULL, JS_PROP_C_W_E);
  EXPECT_EQ(JS_ToPrimitive(ctx, p, HINT_NUMBER), JS_NewInt32(ctx, 5));
  method(p, JS_ATOM_Symbol_toPrimitive, answer_object);
  // In the ordinary order an object answer leads on to the next method. Here it ends the
  // conversion, even though p still has a valueOf that would give 5.
  EXPECT_TRUE(JS_IsException(JS_ToPrimitive(ctx, p, HINT_NUMBER)));
  EXPECT_EQ(take_error(ctx), "TypeError: toPrimitive");
  // a throwing method's error comes through
  method(p, JS_ATOM_Symbol_toPrimitive,
         [](JSContext* c, JSValueConst, int, JSValueConst*) { return JS_ThrowRangeError(c, "mine"); });
  EXPECT_TRUE(JS_IsException(JS_ToPrimitive(ctx, p, HINT_NUMBER)));
  EXPECT_EQ(take_error(ctx), "RangeError: mine");
  for (JSValue v : {bare, o, p}) JS_FreeValue(ctx, v);
}

TEST_F(Conversions, NumbersFromText) {
  // Expected values are written as number() prints them. Prefixed forms take no sign, so "-0x10"
  // is NaN while "-1.5e3" is fine, and a prefix needs digits, so "0x" is NaN. A leading zero
  // doesn't mean octal: "017" is 17, while "0o17" is 15. Surrounding white space is dropped,
  // including the two non-ASCII characters written as UTF-8 bytes, but anything else left over
  // spoils the whole text.
  const struct {
    const char* text;
    const char* value;
  } table[] = {
      {"", "0"},
      {"   ", "0"},
      {" 0x1F ", "31"},
      {"0b101", "5"},
      {"0o17", "15"},
      {"12px", "NaN"},
      {"1_000", "NaN"},
      {"017", "17"},
      {"-0", "-0"},
      {"+5", "5"},
      {" -1.5e3\t", "-1500"},
      {"Infinity", "Infinity"},
      {"-Infinity", "-Infinity"},
      {"infinity", "NaN"},
      {"1e1000", "Infinity"},
      {"0x", "NaN"},
      {".5", "0.5"},
      {"5.", "5"},
      {"-0x10", "NaN"},
      {"\xc2\xa0 7 \xe2\x80\xa8", "7"},
      {"7\xe2\x80\x8b", "NaN"},  // U+200B is no space
  };
  for (const auto& t : table) EXPECT_EQ(number(JS_NewString(ctx, t.text)), t.value) << t.text;
  // The explicit length keeps the zero byte inside the string. Built from a plain C string, the
  // text would end at that byte and convert to 1.
  EXPECT_EQ(number(JS_NewStringLen(ctx, "1\0", 2)), "NaN");
  EXPECT_EQ(number(JS_UNDEFINED), "NaN");
  EXPECT_EQ(number(JS_NULL), "0");
  EXPECT_EQ(number(JS_TRUE), "1");
  JSAtom d = JS_NewAtom(ctx, "s");
  EXPECT_EQ(number(JS_NewSymbolFromAtom(ctx, d, JS_ATOM_TYPE_SYMBOL)), "!TypeError: cannot convert symbol to number");
  JS_FreeAtom(ctx, d);
  EXPECT_EQ(number(JS_NewBigInt64(ctx, 1)), "!TypeError: cannot convert bigint to number");
  JSValue big = JS_NewBigInt64(ctx, 1);
  // The numeric conversion lets a big integer through where the number conversion just above
  // rejects it. Just the tag of the returned value is looked at, so its reference is still
  // outstanding.
  EXPECT_EQ(JS_VALUE_GET_TAG(JS_ToNumericFree(ctx, JS_DupValue(ctx, big))), JS_TAG_BIG_INT);
  // Two releases match two references: the one from creation and the duplicate that went through
  // the numeric conversion.
  JS_FreeValue(ctx, big);
  JS_FreeValue(ctx, big);
  EXPECT_EQ(number(JS_NewBigFloat(ctx)), "!TypeError: cannot convert bigfloat to number");
  EXPECT_EQ(number(JS_NewBigDecimal(ctx)), "!TypeError: cannot convert bigdecimal to number");
}

TEST_F(Conversions, IntegerForms) {
  // Both powers of two are exact as doubles. two63 is one more than INT64_MAX, so it is the first
  // positive value that the wrapping and saturating 64-bit forms treat differently.
  const double two32 = 4294967296.0, two63 = 9223372036854775808.0;
  // i32 and i64 keep the low bits, while sat32 and sat64 stop at the nearest limit. For 1e10,
  // 10000000000 - 2 * 4294967296 = 1410065408 is the wrapped 32-bit result, and the saturated one
  // is INT32_MAX. Infinities wrap to 0 but saturate to a limit; NaN is 0 in all four columns. 4096
  // is the gap between doubles just above 2^64, so that row is the nearest larger double, and its
  // low 64 bits are 4096.
  const struct {
    double d;
    int32_t i32, sat32;
    int64_t i64, sat64;
  } table[] = {
      {two32 + 1, 1, INT32_MAX, int64_t(two32) + 1, int64_t(two32) + 1},
      {-1.5, -1, -1, -1, -1},
      {2147483648.0, INT32_MIN, INT32_MAX, 2147483648LL, 2147483648LL},
      {-2147483649.0, INT32_MAX, INT32_MIN, -2147483649LL, -2147483649LL},
      {NAN, 0, 0, 0, 0},
      {INFINITY, 0, INT32_MAX, 0, INT64_MAX},
      {-INFINITY, 0, INT32_MIN, 0, INT64_MIN},
      {1e10, 1410065408, INT32_MAX, 10000000000LL, 10000000000LL},
      {two63, 0, INT32_MAX, INT64_MIN, INT64_MAX},
      {18446744073709551616.0 + 4096, 4096, INT32_MAX, 4096, INT64_MAX},
      {-0.0, 0, 0, 0, 0},
  };
  for (const auto& t : table) {
    int32_t i32;
    int sat32;
    int64_t i64, sat64;
    JSValue v = JS_NewFloat64(ctx, t.d);
    EXPECT_EQ(JS_ToInt32(ctx, &i32, v), 0);
    EXPECT_EQ(i32, t.i32) << t.d;
    EXPECT_EQ(JS_ToInt32Sat(ctx, &sat32, v), 0);
    EXPECT_EQ(sat32, t.sat32) << t.d;
    EXPECT_EQ(JS_ToInt64(ctx, &i64, v), 0);
    EXPECT_EQ(i64, t.i64) << t.d;
    EXPECT_EQ(JS_ToInt64Sat(ctx, &sat64, v), 0);
    EXPECT_EQ(sat64, t.sat64) << t.d;
  }
  uint32_t u32;
  // The 32-bit pattern is kept and read as unsigned, so -1 becomes 2^32 - 1.
  EXPECT_EQ(JS_ToUint32(ctx, &u32, JS_NewInt32(ctx, -1)), 0);
  EXPECT_EQ(u32, 0xffffffffu);
  int32_t i32;
  JSValue text = JS_NewString(ctx, "12");
  EXPECT_EQ(JS_ToInt32(ctx, &i32, text), 0);
  EXPECT_EQ(i32, 12);
  JS_FreeValue(ctx, text);
  JSAtom d = JS_NewAtom(ctx, "s");
  JSValue sym = JS_NewSymbolFromAtom(ctx, d, JS_ATOM_TYPE_SYMBOL);
  JS_FreeAtom(ctx, d);
  EXPECT_EQ(JS_ToInt32(ctx, &i32, sym), -1);
  // i32 held 12 from the conversion before, so this shows that a failing call also writes its
  // output, setting it to 0, besides returning -1.
  EXPECT_EQ(i32, 0);
  EXPECT_EQ(take_error(ctx), "TypeError: cannot convert symbol to number");
  JS_FreeValue(ctx, sym);

  // clamps of relative positions: len 10
  int c32;
  // The last three arguments are the lower limit, the upper limit and the offset added to negative
  // input. So -1 becomes -1 + 10 = 9, -15 becomes -5 and is raised to 0, and 13 is lowered to 10.
  EXPECT_EQ(JS_ToInt32Clamp(ctx, &c32, JS_NewInt32(ctx, -1), 0, 10, 10), 0);
  EXPECT_EQ(c32, 9);
  JS_ToInt32Clamp(ctx, &c32, JS_NewInt32(ctx, -15), 0, 10, 10);
  EXPECT_EQ(c32, 0);
  JS_ToInt32Clamp(ctx, &c32, JS_NewInt32(ctx, 13), 0, 10, 10);
  EXPECT_EQ(c32, 10);
  int64_t c64;
  // The same rules in 64 bits with double input: the fraction is dropped first, so 2.7 gives 2,
  // and -20 + 10 = -10 is raised to 0.
  const struct {
    double v;
    int64_t r;
  } clamps[] = {{-1, 9}, {-20, 0}, {15, 10}, {2.7, 2}};
  for (const auto& c : clamps) {
    EXPECT_EQ(JS_ToInt64Clamp(ctx, &c64, JS_NewFloat64(ctx, c.v), 0, 10, 10), 0);
    EXPECT_EQ(c64, c.r) << c.v;
  }
  // Lengths are clamped rather than rejected: negative input and NaN give 0, and 2^60 is cut to
  // 2^53 - 1. The conversion takes over each value, so the string in this table needs no release
  // afterwards.
  const struct {
    JSValue v;
    int64_t len;
  } lengths[] = {{JS_NewInt32(ctx, -5), 0},
                 {JS_NewFloat64(ctx, 1152921504606846976.0), 9007199254740991LL},
                 {JS_NewString(ctx, "7"), 7},
                 {JS_UNDEFINED, 0},
                 {JS_NewFloat64(ctx, NAN), 0}};
  for (const auto& l : lengths) {
    EXPECT_EQ(JS_ToLengthFree(ctx, &c64, l.v), 0);
    EXPECT_EQ(c64, l.len);
  }
  uint64_t idx;
  EXPECT_EQ(JS_ToIndex(ctx, &idx, JS_NewFloat64(ctx, -0.0)), 0);
  EXPECT_EQ(idx, 0u);
  // 2^53 is one past the largest accepted index. Unlike the length conversion above, an index out
  // of range is an error and isn't clamped.
  EXPECT_EQ(JS_ToIndex(ctx, &idx, JS_NewFloat64(ctx, 9007199254740992.0)), -1);
  EXPECT_EQ(take_error(ctx), "RangeError: invalid array index");
  EXPECT_EQ(JS_ToIndex(ctx, &idx, JS_NewInt32(ctx, -1)), -1);
  EXPECT_EQ(take_error(ctx), "RangeError: invalid array index");

  // Ties go to the even neighbour: 0.5 gives 0, 1.5 and 2.5 both give 2, and 3.5 gives 4. Adding
  // one half and truncating would turn 2.5 into 3. NaN counts as 0.
  const struct {
    double v;
    int r;
  } clamp8[] = {{-3, 0}, {NAN, 0}, {300, 255}, {2.5, 2}, {3.5, 4}, {254.6, 255}, {0.5, 0}, {1.5, 2}};
  for (const auto& c : clamp8) {
    int32_t r;
    EXPECT_EQ(JS_ToUint8ClampFree(ctx, &r, JS_NewFloat64(ctx, c.v)), 0);
    EXPECT_EQ(r, c.r) << c.v;
  }
  int64_t b64;
  JSValue big = JS_NewBigInt64(ctx, INT64_MIN);
  // This form accepts a big integer, which the plain number conversion refuses, and the smallest
  // 64-bit value comes through unchanged.
  EXPECT_EQ(JS_ToInt64Ext(ctx, &b64, big), 0);
  EXPECT_EQ(b64, INT64_MIN);
  JS_FreeValue(ctx, big);
}

TEST_F(Conversions, BooleansObjectsAndKeys) {
  EXPECT_EQ(JS_ToBoolFree(ctx, JS_AtomToString(ctx, JS_ATOM_empty_string)), 0);
  for (double d : {static_cast<double>(NAN), 0.0, -0.0}) EXPECT_EQ(JS_ToBool(ctx, JS_NewFloat64(ctx, d)), 0);
  EXPECT_EQ(JS_ToBool(ctx, JS_NewFloat64(ctx, 0.5)), 1);
  // The result has three states: the exception marker gives -1, so a caller that tests just for
  // non-zero would take a failure for true.
  EXPECT_EQ(JS_ToBool(ctx, JS_EXCEPTION), -1);
  JSValue obj = JS_NewObject(ctx);
  EXPECT_EQ(JS_ToBool(ctx, obj), 1);
  // The mark changes the truth value of this very object from 1 to 0, an exception to the rule
  // that objects are true.
  JS_SetIsHTMLDDA(ctx, obj);
  EXPECT_EQ(JS_ToBool(ctx, obj), 0);
  JS_FreeValue(ctx, obj);
  EXPECT_EQ(JS_ToBoolFree(ctx, JS_NewBigInt64(ctx, 0)), 0);
  EXPECT_EQ(JS_ToBoolFree(ctx, JS_NewBigInt64(ctx, 3)), 1);

  // wrappers
  JSValue s = JS_NewString(ctx, "ab");
  JSValue w = JS_ToObject(ctx, s);
  EXPECT_EQ(JS_VALUE_GET_OBJ(w)->class_id, JS_CLASS_STRING);
  EXPECT_EQ(jstest::own_value(w, JS_ATOM_length), JS_NewInt32(ctx, 2));
  // No flag is set, so the wrapper's length can't be written, enumerated or reconfigured.
  EXPECT_EQ(jstest::own_flags(w, JS_ATOM_length), 0);
  EXPECT_EQ(js_string_obj_get_length(ctx, w), 2u);
  JS_FreeValue(ctx, w);
  JS_FreeValue(ctx, s);
  // An integer and a double differ in their internal tag but share one wrapper class. The values
  // are handed over to the conversion below, so releasing the wrapper is all the cleanup needed.
  const struct {
    JSValue v;
    int class_id;
  } wrappers[] = {{JS_NewInt32(ctx, 1), JS_CLASS_NUMBER},
                  {JS_NewFloat64(ctx, 0.5), JS_CLASS_NUMBER},
                  {JS_TRUE, JS_CLASS_BOOLEAN},
                  {JS_NewBigInt64(ctx, 1), JS_CLASS_BIG_INT}};
  for (const auto& t : wrappers) {
    JSValue o = JS_ToObjectFree(ctx, t.v);
    EXPECT_EQ(JS_VALUE_GET_OBJ(o)->class_id, t.class_id);
    JS_FreeValue(ctx, o);
  }
  for (JSValue bad : {JS_NULL, JS_UNDEFINED}) {
    EXPECT_TRUE(JS_IsException(JS_ToObject(ctx, bad)));
    EXPECT_EQ(take_error(ctx), "TypeError: cannot convert to object");
  }

  // keys: integers need no string; other numbers are their text
  size_t strings_before = 0;
  list_head* el;
  // Counts the strings the runtime has on its list before the key is made; an equal count
  // afterwards shows that the integer key left no new string behind.
  list_for_each(el, &rt->string_list) strings_before++;
  // An integer key is encoded in the atom itself and has no reference count, which is why it isn't
  // freed, unlike the text keys below.
  EXPECT_EQ(JS_ValueToAtom(ctx, JS_NewInt32(ctx, 7)), __JS_AtomFromUInt32(7));
  size_t strings_after = 0;
  list_for_each(el, &rt->string_list) strings_after++;
  EXPECT_EQ(strings_after, strings_before);
  JSAtom a = JS_ValueToAtom(ctx, JS_NewFloat64(ctx, 7.5));
  char buf[64];
  EXPECT_STREQ(JS_AtomGetStr(ctx, buf, sizeof(buf), a), "7.5");
  JS_FreeAtom(ctx, a);
  a = JS_ValueToAtom(ctx, JS_NewInt32(ctx, -1));
  EXPECT_STREQ(JS_AtomGetStr(ctx, buf, sizeof(buf), a), "-1");
  JS_FreeAtom(ctx, a);
  JSValue k = JS_NewObject(ctx);
  JS_DefinePropertyValue(ctx, k, JS_ATOM_toString, cfunc(ctx, answer_text), JS_PROP_C_W_E);
  // An object used as a key is first turned into a string through its toString. k is borrowed here
  // and is released separately from the atom.
  a = JS_ValueToAtom(ctx, k);
  EXPECT_STREQ(JS_AtomGetStr(ctx, buf, sizeof(buf), a), "text");
  JS_FreeAtom(ctx, a);
  JS_FreeValue(ctx, k);
  // This variant refuses null, whereas the locale conversion in the next test turns null into the
  // text "null".
  EXPECT_TRUE(JS_IsException(JS_ToStringCheckObject(ctx, JS_NULL)));
  EXPECT_EQ(take_error(ctx), "TypeError: null or undefined are forbidden");
}

TEST_F(Conversions, LocaleStringsAndQuoting) {
  JSValue r = JS_ToLocaleStringFree(ctx, JS_NULL);
  EXPECT_EQ(utf8(ctx, r), "null");
  JS_FreeValue(ctx, r);
  JSValue o = JS_NewObject(ctx);
  JS_DefinePropertyValue(ctx, o, JS_ATOM_toLocaleString, cfunc(ctx, answer_5), JS_PROP_C_W_E);
  // The call takes over o, so there is no release for it, and the method's integer answer isn't
  // turned into a string.
  EXPECT_EQ(JS_ToLocaleStringFree(ctx, o), JS_NewInt32(ctx, 5));  // the answer as it is
  // A null prototype leaves the object without toLocaleString, so the lookup yields nothing
  // callable. The temporary object is handed over to the call, and so isn't freed here after the
  // failure either.
  EXPECT_TRUE(JS_IsException(JS_ToLocaleStringFree(ctx, JS_NewObjectProto(ctx, JS_NULL))));
  EXPECT_EQ(take_error(ctx), "TypeError: not a function");
  r = JS_ToQuotedStringFree(ctx, JS_NewString(ctx, "a\"b"));
  // The quotes become part of the result and the inner quote gets a backslash: three characters go
  // in, six come out.
  EXPECT_EQ(utf8(ctx, r), "\"a\\\"b\"");
  JS_FreeValue(ctx, r);
}

TEST_F(Conversions, IdentityTests) {
  // The underscored constructor keeps the double representation, where the plain one may store a
  // whole number as an integer. That lets the check below compare integer 1 with double 1.0 across
  // two different tags.
  JSValue nan = JS_NAN, pz = JS_NewFloat64(ctx, 0.0), nz = __JS_NewFloat64(ctx, -0.0), one = JS_NewInt32(ctx, 1);
  EXPECT_TRUE(js_same_value(ctx, nan, nan));
  EXPECT_FALSE(js_same_value(ctx, pz, nz));
  EXPECT_TRUE(js_same_value_zero(ctx, pz, nz));
  EXPECT_TRUE(js_same_value(ctx, one, __JS_NewFloat64(ctx, 1.0)));
  // Strict equality differs from the same-value test in two cases: NaN isn't equal to itself, and
  // the two zeros are equal.
  EXPECT_FALSE(js_strict_eq2(ctx, nan, nan, JS_EQ_STRICT));
  EXPECT_TRUE(js_strict_eq2(ctx, pz, nz, JS_EQ_STRICT));
  // Two separately created strings compare equal by content, whereas the two empty objects below
  // are told apart by identity.
  JSValue s1 = JS_NewString(ctx, "same"), s2 = JS_NewString(ctx, "same");
  EXPECT_TRUE(js_same_value(ctx, s1, s2));
  EXPECT_FALSE(js_same_value(ctx, s1, one));
  JSValue o1 = JS_NewObject(ctx), o2 = JS_NewObject(ctx);
  EXPECT_TRUE(js_same_value(ctx, o1, o1));
  EXPECT_FALSE(js_same_value(ctx, o1, o2));
  EXPECT_TRUE(JS_SameValue(ctx, JS_NULL, JS_NULL));
  EXPECT_FALSE(JS_SameValue(ctx, JS_NULL, JS_UNDEFINED));
  JSValue b1 = JS_NewBigInt64(ctx, 5), b2 = JS_NewBigInt64(ctx, 5), b3 = JS_NewBigInt64(ctx, -5);
  EXPECT_TRUE(js_same_value(ctx, b1, b2));
  EXPECT_FALSE(js_same_value(ctx, b1, b3));
  // the interpreter's slow path leaves the boolean in the lower slot
  JSValue stack[2] = {JS_DupValue(ctx, s1), JS_DupValue(ctx, s2)};
  // The pointer passed is one past the top operand, so the result lands in stack[0]. The last
  // argument asks for the negated test: equal strings give false here, and NaN against NaN gives
  // true below.
  EXPECT_EQ(js_strict_eq_slow(ctx, stack + 2, true), 0);
  EXPECT_EQ(stack[0], JS_FALSE);
  JSValue stack2[2] = {JS_NAN, JS_NAN};
  js_strict_eq_slow(ctx, stack2 + 2, true);
  EXPECT_EQ(stack2[0], JS_TRUE);
  for (JSValue v : {s1, s2, o1, o2, b1, b2, b3}) JS_FreeValue(ctx, v);
}

TEST_F(Conversions, ThrowOrFalse) {
  EXPECT_EQ(JS_ThrowTypeErrorOrFalse(ctx, 0, "x"), 0);
  // The strict flag raises an error when strict code is running. No frame is installed yet, so the
  // call quietly returns 0. The plain throw flag below raises regardless of mode.
  EXPECT_EQ(JS_ThrowTypeErrorOrFalse(ctx, JS_PROP_THROW_STRICT, "x"), 0);
  EXPECT_FALSE(jstest::exception_pending(ctx));
  EXPECT_EQ(JS_ThrowTypeErrorOrFalse(ctx, JS_PROP_THROW, "x %d", 3), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: x 3");
  JSStackFrame strict = {};
  strict.js_mode = JS_MODE_STRICT | JS_MODE_MATH;
  // The runtime now points at a local variable, so the pointer has to be cleared again before this
  // test returns. The mode checks and the conversions up to that reset depend on this frame.
  rt->current_stack_frame = &strict;
  EXPECT_TRUE(is_strict_mode(ctx));
  EXPECT_TRUE(is_math_mode(ctx));
  EXPECT_EQ(JS_ThrowTypeErrorReadOnly(ctx, JS_PROP_THROW_STRICT, JS_ATOM_length), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: 'length' is read-only");
  // in math mode small big integers are plain numbers
  EXPECT_EQ(JS_NewBigInt64(ctx, 7), JS_NewInt32(ctx, 7));
  int64_t v;
  // Under the math-mode frame a double is accepted and truncated towards zero, so -2.5 gives -2.
  EXPECT_EQ(JS_ToBigInt64Free(ctx, &v, JS_NewFloat64(ctx, -2.5)), 0);
  EXPECT_EQ(v, -2);
  rt->current_stack_frame = nullptr;
  EXPECT_FALSE(is_strict_mode(ctx));
  // With the frame gone a plain number is refused, even a whole one such as 3, while a boolean
  // still converts.
  EXPECT_EQ(JS_ToBigInt64Free(ctx, &v, JS_NewInt32(ctx, 3)), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: cannot convert to bigint");
  EXPECT_EQ(JS_ToBigInt64Free(ctx, &v, JS_TRUE), 0);
  EXPECT_EQ(v, 1);
  // a string is read as a big-integer literal
  EXPECT_EQ(JS_ToBigInt64Free(ctx, &v, JS_NewString(ctx, "12")), 0);
  EXPECT_EQ(v, 12);
  // A fraction isn't a big-integer literal, so this is a syntax error, not a truncation to 1. A
  // blank string, by contrast, reads as 0 below.
  EXPECT_EQ(JS_ToBigInt64Free(ctx, &v, JS_NewString(ctx, "1.5")), -1);
  EXPECT_EQ(take_error(ctx), "SyntaxError: invalid bigint literal");
  EXPECT_EQ(JS_ToBigInt64Free(ctx, &v, JS_NewString(ctx, "  ")), 0);
  EXPECT_EQ(v, 0);
}

}  // namespace
