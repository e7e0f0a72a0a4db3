// Arrays: the fast element vector, appending, conversion to ordinary
// properties, the length rules and the services of the array built-ins.
#include <math.h>

#include "tests/jsengine/js_test_support.h"
#include "tests/jsengine/script_support.h"

#include "engine/jsengine/core/js_array.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_property.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"

namespace {

using jstest::cfunc;
using jstest::js_fixture;
using jstest::take_error;
using jstest::utf8;

class Arrays : public js_fixture {
 protected:
  JSValue array_of(int n, int first = 0) {
    JSValue a = JS_NewArray(ctx);
    for (int i = 0; i < n; i++) JS_SetPropertyUint32(ctx, a, i, JS_NewInt32(ctx, first + i));
    return a;
  }
  JSObject* obj(JSValueConst v) { return JS_VALUE_GET_OBJ(v); }
  std::string length(JSValueConst a) {
    JSValue v = JS_GetProperty(ctx, a, JS_ATOM_length);
    std::string r = utf8(ctx, v);
    JS_FreeValue(ctx, v);
    return r;
  }
  int set_length(JSValueConst a, JSValue len, int flags = JS_PROP_THROW) {
    return JS_SetPropertyInternal(ctx, a, JS_ATOM_length, len, a, flags);
  }
};

// valueOf answers 2, then 3, ... on successive calls
JSValue counting_value_of(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  static int calls = 0;
  (void)this_val;
  return JS_NewInt32(ctx, 2 + calls++ % 2);
}

TEST_F(Arrays, LengthValues) {
  JSValue a = array_of(3);
  const struct {
    double value;
    const char* error;  // null: accepted
  } table[] = {
      {1.5, "RangeError: invalid array length"},
      {-1, "RangeError: invalid array length"},
      {4294967296.0, "RangeError: invalid array length"},
      {NAN, "RangeError: invalid array length"},
      {INFINITY, "RangeError: invalid array length"},
      {4294967295.0, nullptr},
      {-0.0, nullptr},
      {2, nullptr},
  };
  for (const auto& t : table) {
    int ret = set_length(a, JS_NewFloat64(ctx, t.value));
    if (t.error) {
      EXPECT_EQ(ret, -1) << t.value;
      EXPECT_EQ(take_error(ctx), t.error);
    } else {
      EXPECT_EQ(ret, 1) << t.value;
    }
  }
  EXPECT_EQ(length(a), "2");
  EXPECT_EQ(set_length(a, JS_NewString(ctx, "3")), 1);
  EXPECT_EQ(length(a), "3");
  EXPECT_EQ(set_length(a, JS_NewString(ctx, "x")), -1);
  EXPECT_EQ(take_error(ctx), "RangeError: invalid array length");
  EXPECT_EQ(set_length(a, JS_TRUE), 1);
  EXPECT_EQ(length(a), "1");

  // the two conversions of an object must agree; its valueOf runs twice
  JSValue changing = JS_NewObject(ctx);
  JS_DefinePropertyValue(ctx, changing, JS_ATOM_valueOf, cfunc(ctx, counting_value_of), JS_PROP_C_W_E);
  EXPECT_EQ(set_length(a, JS_DupValue(ctx, changing)), -1);
  EXPECT_EQ(take_error(ctx), "RangeError: invalid array length");
  JS_FreeValue(ctx, changing);

  // the array constructor's conversion: numbers only
  uint32_t len;
  EXPECT_EQ(JS_ToArrayLengthFree(ctx, &len, JS_NewString(ctx, "7"), true), 0);
  EXPECT_EQ(len, 7u);
  EXPECT_EQ(JS_ToArrayLengthFree(ctx, &len, JS_NewFloat64(ctx, 7.5), true), -1);
  EXPECT_EQ(take_error(ctx), "RangeError: invalid array length");
  JS_FreeValue(ctx, a);
}

TEST_F(Arrays, ShrinkingAndNonConfigurableElements) {
  // a fast array: the values go, the array stays fast
  JSValue a = array_of(5);
  JSValue held = JS_NewObject(ctx);
  JS_SetPropertyUint32(ctx, a, 4, JS_DupValue(ctx, held));
  EXPECT_EQ(set_length(a, JS_NewInt32(ctx, 0)), 1);
  EXPECT_TRUE(obj(a)->fast_array);
  EXPECT_EQ(obj(a)->u.array.count, 0u);
  EXPECT_EQ(obj(held)->header.ref_count, 1);  // released by the array
  JS_FreeValue(ctx, held);
  JS_FreeValue(ctx, a);

  // elements 0..9 with 5 not configurable: the shrink stops above it
  a = array_of(10);
  ASSERT_EQ(JS_DefinePropertyValueUint32(ctx, a, 5, JS_NewInt32(ctx, 5), JS_PROP_ENUMERABLE | JS_PROP_WRITABLE), 1);
  EXPECT_FALSE(obj(a)->fast_array);
  EXPECT_EQ(set_length(a, JS_NewInt32(ctx, 2), 0), 0);
  EXPECT_EQ(length(a), "6");
  EXPECT_EQ(set_length(a, JS_NewInt32(ctx, 2)), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: not configurable");
  JSValue v;
  EXPECT_EQ(JS_TryGetPropertyInt64(ctx, a, 6, &v), 0);
  EXPECT_EQ(JS_TryGetPropertyInt64(ctx, a, 5, &v), 1);
  JS_FreeValue(ctx, a);

  // few elements far apart: the two-pass scan
  a = JS_NewArray(ctx);
  JS_DefinePropertyValueUint32(ctx, a, 5, JS_NewInt32(ctx, 5), JS_PROP_ENUMERABLE);
  JS_DefinePropertyValueUint32(ctx, a, 500, JS_NewInt32(ctx, 500), JS_PROP_C_W_E);
  JS_DefinePropertyValueUint32(ctx, a, 900, JS_NewInt32(ctx, 900), JS_PROP_C_W_E);
  EXPECT_EQ(length(a), "901");
  EXPECT_EQ(set_length(a, JS_NewInt32(ctx, 1), 0), 0);
  EXPECT_EQ(length(a), "6");
  EXPECT_EQ(JS_TryGetPropertyInt64(ctx, a, 500, &v), 0);
  EXPECT_EQ(JS_TryGetPropertyInt64(ctx, a, 5, &v), 1);
  JS_FreeValue(ctx, a);
}

TEST_F(Arrays, ReadOnlyLength) {
  JSValue a = array_of(2);
  ASSERT_EQ(JS_DefineProperty(ctx, a, JS_ATOM_length, JS_UNDEFINED, JS_UNDEFINED, JS_UNDEFINED, JS_PROP_HAS_WRITABLE),
            1);
  EXPECT_EQ(jstest::own_flags(a, JS_ATOM_length), JS_PROP_LENGTH);
  // appending: silent in sloppy code, the read-only error in strict code
  EXPECT_EQ(JS_SetPropertyValue(ctx, a, JS_NewInt32(ctx, 2), JS_NewInt32(ctx, 1), JS_PROP_THROW_STRICT), 0);
  JSStackFrame strict = {};
  strict.js_mode = JS_MODE_STRICT;
  rt->current_stack_frame = &strict;
  EXPECT_EQ(JS_SetPropertyValue(ctx, a, JS_NewInt32(ctx, 2), JS_NewInt32(ctx, 1), JS_PROP_THROW_STRICT), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: 'length' is read-only");
  rt->current_stack_frame = nullptr;
  // a bad length is reported before the read-only test
  EXPECT_EQ(set_length(a, JS_NewFloat64(ctx, 1.5)), -1);
  EXPECT_EQ(take_error(ctx), "RangeError: invalid array length");
  EXPECT_EQ(set_length(a, JS_NewInt32(ctx, 1)), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: 'length' is read-only");
  // defining the same length again is accepted
  EXPECT_EQ(JS_DefinePropertyValue(ctx, a, JS_ATOM_length, JS_NewInt32(ctx, 2), 0), 1);
  EXPECT_EQ(length(a), "2");
  JS_FreeValue(ctx, a);
}

TEST_F(Arrays, FastVectorGrowthAndAppending) {
  JSValue a = JS_NewArray(ctx);
  JSObject* p = obj(a);
  ASSERT_EQ(expand_fast_array(ctx, p, 10), 0);
  p->u.array.u1.size = 10;  // exactly full after ten
  for (int i = 0; i < 10; i++) ASSERT_EQ(JS_SetPropertyUint32(ctx, a, i, JS_NewInt32(ctx, i)), 1);
  EXPECT_EQ(p->u.array.u1.size, 10u);
  ASSERT_EQ(JS_SetPropertyUint32(ctx, a, 10, JS_NewInt32(ctx, 10)), 1);
  EXPECT_GE(p->u.array.u1.size, 15u);
  EXPECT_EQ(length(a), "11");

  // once Object.prototype has an integer key, appending takes the general
  // path and the array gives up its vector
  JSValue b = array_of(3);
  EXPECT_TRUE(obj(b)->fast_array);
  JS_DefinePropertyValueUint32(ctx, ctx->class_proto[JS_CLASS_OBJECT], 7, JS_NewInt32(ctx, 0), JS_PROP_C_W_E);
  ASSERT_EQ(JS_SetPropertyUint32(ctx, b, 3, JS_NewInt32(ctx, 3)), 1);
  EXPECT_EQ(length(b), "4");
  JS_DeletePropertyInt64(ctx, ctx->class_proto[JS_CLASS_OBJECT], 7, 0);
  // a hole then a write beyond it
  ASSERT_EQ(JS_SetPropertyUint32(ctx, a, 20, JS_NewInt32(ctx, 20)), 1);
  EXPECT_FALSE(p->fast_array);
  EXPECT_EQ(length(a), "21");
  JS_FreeValue(ctx, a);
  JS_FreeValue(ctx, b);
}

// A new array, however made (a literal of each size, the constructor, the
// built-ins that return one), is a fast array of the realm's prototype whose
// every later change (appends, holes, a shorter or longer length, a
// non-index key, a setter of Array.prototype's that a definition ignores)
// behaves as an array's: each row's script builds `a`, changes it and shows
// it; the row also says whether a is still fast at the end.
TEST_F(Arrays, NewArraysBehaveAsArraysFromTheStart) {
  const struct {
    const char* src;
    const char* expected;
    bool fast;
  } rows[] = {
      {"a = []; a.push(1, 2); a", "[1,2] 2", true},
      {"a = [7]; a[1] = 8; a", "[7,8] 2", true},
      {"a = [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]; a.length = 3; a", "[0,1,2] 3", true},
      {"a = new Array(); a[2] = 'x'; a", "[null,null,\"x\"] 3", false},
      {"a = Array.of(1, 2, 3); a.length = 5; a", "[1,2,3,null,null] 5", true},
      {"a = 'p q r'.split(' '); a.tag = 1; a", "[\"p\",\"q\",\"r\"] 3", true},
      {"a = [1, 2].concat([3]); a.shift(); a", "[2,3] 2", true},
      {"a = [1, 2, 3].map(function (v) { return v * 2; }); a.pop(); a", "[2,4] 2", true},
      {"Object.defineProperty(Array.prototype, 0, {set: function (v) { throw 1; }, configurable: true});"
       "a = [5, 6]; delete Array.prototype[0]; a",
       "[5,6] 2", true},
      {"a = [1, 2, 3]; Object.freeze(a); try { a.push(4); } catch (e) {} a", "[1,2,3] 3", false},
  };
  for (const auto& r : rows) {
    std::string src = std::string(r.src) +
                      "; JSON.stringify(a) + ' ' + a.length + ' ' + Array.isArray(a) + ' ' +"
                      " (Object.getPrototypeOf(a) === Array.prototype)";
    JSValue v = JS_Eval(ctx, src.c_str(), src.size(), "<t>", JS_EVAL_TYPE_GLOBAL);
    ASSERT_FALSE(JS_IsException(v)) << r.src << ": " << take_error(ctx);
    EXPECT_EQ(utf8(ctx, v), std::string(r.expected) + " true true") << r.src;
    JS_FreeValue(ctx, v);
    JSValue a = JS_GetPropertyStr(ctx, ctx->global_obj, "a");
    EXPECT_EQ(obj(a)->fast_array, r.fast) << r.src;
    JS_FreeValue(ctx, a);
  }
}

// An array literal out of memory while its array or its elements are made
// fails with "out of memory" and keeps nothing: each limit a few bytes above
// the last fails later, up to the one where the array is made whole.
TEST_F(Arrays, RunningOutOfMemoryInAnArrayLiteralFailsCleanly) {
  const char* src = "function mk(i) { return [i, 1, 2, 3, 4, 5, 6, 7, 8, 9]; } mk(0);";
  JSValue res = JS_Eval(ctx, src, strlen(src), "<t>", JS_EVAL_TYPE_GLOBAL);
  ASSERT_FALSE(JS_IsException(res)) << take_error(ctx);
  JS_FreeValue(ctx, res);
  JSValue arg = JS_NewInt32(ctx, 42);
  int failed = 0;
  JSValue a = jstest::call_with_growing_limit(ctx, "mk", 1, &arg, &failed);
  ASSERT_FALSE(JS_IsException(a));
  EXPECT_GT(failed, 1);  // the array, then its elements
  EXPECT_TRUE(obj(a)->fast_array);
  EXPECT_EQ(length(a), "10");
  JSValue first = JS_GetPropertyUint32(ctx, a, 0);
  EXPECT_EQ(utf8(ctx, first), "42");
  JS_FreeValue(ctx, first);
  JS_FreeValue(ctx, a);
}

// An Array that left the fast state takes its vector back once its own
// properties are again exactly a writable length and its elements, all
// plain data, with the prototype of new arrays: each row builds the global
// a, shows it, appends and shows it again (the same answers either way);
// the row also says whether a is fast at the end.
class FilledArrays : public jstest::script_fixture {
 protected:
  JSObject* global_a() {
    JSValue a = JS_GetPropertyStr(ctx, ctx->global_obj, "a");
    JSObject* p = JS_VALUE_GET_TAG(a) == JS_TAG_OBJECT ? JS_VALUE_GET_OBJ(a) : nullptr;
    JS_FreeValue(ctx, a);
    return p;
  }
};

TEST_F(FilledArrays, TakeTheirVectorBackOnlyWhenNothingElseIsOwn) {
  struct row {
    const char* src;
    const char* expected;
    bool fast;
  };
  const row rows[] = {
      {"var a = []; for (var i = 5; i >= 0; i--) a[i] = i * 2;",
       "0,2,4,6,8,10|0,1,2,3,4,5|6 0,2,4,6,8,10,p|0,1,2,3,4,5,6|7", true},
      {"var a = [0, 1, 2]; a[4] = 4; a[3] = 3;", "0,1,2,3,4|0,1,2,3,4|5 0,1,2,3,4,p|0,1,2,3,4,5|6", true},
      {"var a = [0, 1, 2, 3]; delete a[1]; a[1] = 'b';", "0,b,2,3|0,1,2,3|4 0,b,2,3,p|0,1,2,3,4|5", true},
      {"var a = []; a[1] = 1; Object.defineProperty(a, 0, { value: 0, writable: true, enumerable: true, "
       "configurable: true });",
       "0,1|0,1|2 0,1,p|0,1,2|3", true},
      {"var a = []; a.x = 1; a[1] = 1; a[0] = 0;", "0,1|0,1,x|2 0,1,p|0,1,2,x|3", false},
      {"var a = []; a[1] = 1; Object.defineProperty(a, 0, { value: 0, writable: true, configurable: true });",
       "0,1|1|2 0,1,p|1,2|3", false},
      {"var a = []; Object.defineProperty(a, 1, { get() { return 'g'; }, enumerable: true, configurable: true }); "
       "a[0] = 0;",
       "0,g|0,1|2 0,g,p|0,1,2|3", false},
      {"var a = []; a.length = 4; a[1] = 1; a[0] = 0;", "0,1,,|0,1|4 0,1,,,p|0,1,4|5", false},
      {"class S extends Array {} var a = new S(); a[1] = 1; a[0] = 0;", "0,1|0,1|2 0,1,p|0,1,2|3", false},
      {"var a = []; a[1] = 1; Object.setPrototypeOf(a, Object.create(Array.prototype)); a[0] = 0;",
       "0,1|0,1|2 0,1,p|0,1,2|3", false},
  };
  for (const row& r : rows) {
    std::string shown = "a.join() + '|' + Object.keys(a).join() + '|' + a.length";
    EXPECT_EQ(value(std::string(r.src) + " var before = " + shown + "; a.push('p'); before + ' ' + " + shown),
              r.expected)
        << r.src;
    JSObject* p = global_a();
    ASSERT_NE(p, nullptr) << r.src;
    EXPECT_EQ(p->fast_array, r.fast) << r.src;
  }
  // a read-only length keeps the array slow, and its append still throws
  EXPECT_EQ(value("var a = []; a[2] = 2; a[1] = 1; Object.defineProperty(a, 'length', { writable: false }); "
                  "a[0] = 0; try { a.push(3); } catch (e) { a.join() + ' ' + e.name }"),
            "0,1,2 TypeError");
  EXPECT_FALSE(global_a()->fast_array);
  // an array that is unfit with fitting counts (a named property beside a
  // filled hole) is walked again only once its shape has doubled: appends
  // stay constant time
  EXPECT_EQ(value("var a = []; a.x = 1; a[2] = 2; a[1] = 1; a.length"), "3");
  EXPECT_EQ(global_a()->u.array.u1.size, 8u);
  EXPECT_EQ(value("for (var i = 3; i < 103; i++) a[i] = i; a.length + ' ' + a[102]"), "103 102");
  EXPECT_FALSE(global_a()->fast_array);
  EXPECT_EQ(global_a()->u.array.u1.size, 128u);
}

TEST_F(Arrays, DeletingElements) {
  JSValue a = array_of(4);
  EXPECT_EQ(JS_DeletePropertyInt64(ctx, a, 3, 0), 1);
  EXPECT_TRUE(obj(a)->fast_array);
  EXPECT_EQ(obj(a)->u.array.count, 3u);
  EXPECT_EQ(length(a), "4");  // a trailing hole
  EXPECT_EQ(JS_DeletePropertyInt64(ctx, a, 0, 0), 1);
  EXPECT_FALSE(obj(a)->fast_array);
  JSPropertyEnum* tab;
  uint32_t len;
  ASSERT_EQ(JS_GetOwnPropertyNames(ctx, &tab, &len, a, JS_GPN_STRING_MASK), 0);
  ASSERT_EQ(len, 3u);  // 1, 2, length
  EXPECT_EQ(tab[0].atom, __JS_AtomFromUInt32(1));
  EXPECT_EQ(tab[1].atom, __JS_AtomFromUInt32(2));
  JS_FreePropertyEnum(ctx, tab, len);
  // an element defined with other attributes converts; the values stay
  JSValue b = array_of(3, 1);
  ASSERT_EQ(JS_DefinePropertyValueUint32(ctx, b, 2, JS_NewInt32(ctx, 3), JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE), 1);
  EXPECT_FALSE(obj(b)->fast_array);
  for (int i = 0; i < 3; i++) EXPECT_EQ(JS_GetPropertyUint32(ctx, b, i), JS_NewInt32(ctx, i + 1));
  JS_FreeValue(ctx, a);
  JS_FreeValue(ctx, b);
}

// An array made slow by an element past its vector takes its vector back
// once its entries are its indexes below its length again, and one whose
// length is the largest int (its last index 2^31 - 2) is reckoned without
// overflow on the way.
TEST_F(Arrays, SlowArraysRegainTheirVector) {
  JSValue a = JS_NewArray(ctx);
  ASSERT_EQ(JS_SetPropertyUint32(ctx, a, 3, JS_NewInt32(ctx, 3)), 1);
  EXPECT_FALSE(obj(a)->fast_array);
  for (int i = 0; i < 3; i++) ASSERT_EQ(JS_SetPropertyUint32(ctx, a, i, JS_NewInt32(ctx, i)), 1);
  EXPECT_TRUE(obj(a)->fast_array);
  EXPECT_EQ(length(a), "4");
  for (int i = 0; i < 4; i++) EXPECT_EQ(JS_GetPropertyUint32(ctx, a, i), JS_NewInt32(ctx, i));

  JSValue b = JS_NewArray(ctx);
  for (int64_t k = 2; k <= int64_t{1} << 32; k *= 2)
    ASSERT_EQ(JS_SetPropertyInt64(ctx, b, k - 2, JS_NewInt32(ctx, 1)), 1);
  EXPECT_FALSE(obj(b)->fast_array);
  EXPECT_EQ(length(b), "4294967295");
  EXPECT_EQ(JS_GetPropertyUint32(ctx, b, 2147483646), JS_NewInt32(ctx, 1));
  JS_FreeValue(ctx, a);
  JS_FreeValue(ctx, b);
}

TEST_F(Arrays, SortComparison) {
  // without a comparator the strings decide, and equal keys keep their order
  JSValue vals[5] = {JS_NewInt32(ctx, 10), JS_NewInt32(ctx, 9), JS_NewInt32(ctx, 1), JS_NewString(ctx, "1"),
                     JS_NewInt32(ctx, 9)};
  ValueSlot slots[5];
  for (int i = 0; i < 5; i++) slots[i] = {vals[i], nullptr, i};
  array_sort_context sc = {ctx, 0, 0, JS_UNDEFINED};
  rqsort(slots, 5, sizeof(ValueSlot), js_array_cmp_generic, &sc);
  ASSERT_EQ(sc.exception, 0);
  int64_t order[5];
  for (int i = 0; i < 5; i++) order[i] = slots[i].pos;
  EXPECT_EQ(std::vector<int64_t>(order, order + 5), std::vector<int64_t>({2, 3, 0, 1, 4}));
  for (auto& s : slots) {
    if (s.str) JS_FreeValue(ctx, JS_MKPTR(JS_TAG_STRING, s.str));
    JS_FreeValue(ctx, s.val);
  }

  // a comparator answering NaN makes every pair equal: the order stays
  JSValue nan_cmp = cfunc(ctx, [](JSContext* c, JSValueConst, int, JSValueConst*) { return JS_NewFloat64(c, NAN); });
  ValueSlot s2[3] = {
      {JS_NewInt32(ctx, 3), nullptr, 0}, {JS_NewInt32(ctx, 1), nullptr, 1}, {JS_NewInt32(ctx, 2), nullptr, 2}};
  array_sort_context sc2 = {ctx, 0, 1, nan_cmp};
  rqsort(s2, 3, sizeof(ValueSlot), js_array_cmp_generic, &sc2);
  EXPECT_EQ(s2[0].pos, 0);
  EXPECT_EQ(s2[2].pos, 2);
  // a throwing comparator: remembered, every later comparison answers 0
  JSValue bad = cfunc(ctx, [](JSContext* c, JSValueConst, int, JSValueConst*) { return JS_ThrowTypeError(c, "cmp"); });
  array_sort_context sc3 = {ctx, 0, 1, bad};
  EXPECT_EQ(js_array_cmp_generic(&s2[0], &s2[1], &sc3), 0);
  EXPECT_EQ(sc3.exception, 1);
  EXPECT_EQ(take_error(ctx), "TypeError: cmp");
  JS_FreeValue(ctx, nan_cmp);
  JS_FreeValue(ctx, bad);
}

TEST_F(Arrays, ArgumentLists) {
  uint32_t len;
  EXPECT_EQ(build_arg_list(ctx, &len, JS_NewInt32(ctx, 1)), nullptr);
  EXPECT_EQ(take_error(ctx), "TypeError: not a object");
  JSValue empty = JS_NewArray(ctx);
  JSValue* tab = build_arg_list(ctx, &len, empty);
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(len, 0u);
  free_arg_list(ctx, tab, len);
  JS_FreeValue(ctx, empty);

  JSValue big = JS_NewArray(ctx);
  set_length(big, JS_NewInt32(ctx, 65536));
  tab = build_arg_list(ctx, &len, big);
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(len, 65536u);
  EXPECT_EQ(tab[65535], JS_UNDEFINED);
  free_arg_list(ctx, tab, len);
  set_length(big, JS_NewInt32(ctx, 65537));
  EXPECT_EQ(build_arg_list(ctx, &len, big), nullptr);
  EXPECT_EQ(take_error(ctx), "InternalError: too many arguments");
  JS_FreeValue(ctx, big);

  // an array-like object is read index by index
  JSValue like = JS_NewObject(ctx);
  JS_SetPropertyStr(ctx, like, "length", JS_NewInt32(ctx, 2));
  JS_SetPropertyStr(ctx, like, "1", JS_NewString(ctx, "second"));
  tab = build_arg_list(ctx, &len, like);
  ASSERT_EQ(len, 2u);
  EXPECT_EQ(tab[0], JS_UNDEFINED);
  EXPECT_EQ(utf8(ctx, tab[1]), "second");
  free_arg_list(ctx, tab, len);
  JS_FreeValue(ctx, like);
}

// The argument list of a mapped arguments object (a sloppy function's)
// holds what reading each element gives: a parameter's current value, a
// getter's answer, a prototype's element; each function runs twice, the
// second time on the arguments shape kept from the first.
class MappedArgumentLists : public jstest::script_fixture {};

TEST_F(MappedArgumentLists, HoldWhatEachElementReads) {
  struct row {
    const char* src;
    const char* expected;
  };
  const row rows[] = {
      {"function f(a, b) { a = 'A'; return show.apply(null, arguments); } f(1, 2, 3)", "A,2,3"},
      {"function f(a, b) { arguments[1] = 'B'; return show.apply(null, arguments) + '|' + b; } f(1, 2, 3)", "1,B,3|B"},
      {"function f(a) { Object.defineProperty(arguments, '0', { get() { return 'g'; } });"
       " return show.apply(null, arguments); } f(1, 2)",
       "g,2"},
      {"function f(a, b) { delete arguments[0]; return show.apply(null, arguments); } f(1, 2)", ",2"},
      {"function f(a, b) { arguments.length = 1; return show.apply(null, arguments); } f(1, 2)", "1"},
      {"function f(a) { arguments.length = 3; return show.apply(null, arguments); } f(1, 2)", "1,2,"},
      {"function f() { return show.apply(null, arguments); } f('x', 'y')", "x,y"},
      {"function f(a, b) { Object.defineProperty(arguments, '1', { value: 'v', writable: false }); b = 'lost';"
       " return show.apply(null, arguments); } f(1, 2)",
       "1,v"},
      {"function f() { Object.prototype[2] = 'p'; arguments.length = 3; var r = show.apply(null, arguments);"
       " delete Object.prototype[2]; return r; } f(1, 2)",
       "1,2,p"},
      {"function f() { return show.apply(null, arguments); } f()", ""},
      {"function f(a) { return show.apply(null, arguments); } f(1, 2, 3, 4, 5, 6, 7, 8, 9, 10)",
       "1,2,3,4,5,6,7,8,9,10"},
      // eight values fit the caller's room, nine take a block
      {"function f(a) { return show.apply(null, arguments); } f(1, 2, 3, 4, 5, 6, 7, 8)", "1,2,3,4,5,6,7,8"},
      {"function f(a) { return show.apply(null, arguments); } f(1, 2, 3, 4, 5, 6, 7, 8, 9)", "1,2,3,4,5,6,7,8,9"},
      {"function f() { 'use strict'; return show.apply(null, arguments); } f(1, 2, 3, 4, 5, 6, 7, 8, 9)",
       "1,2,3,4,5,6,7,8,9"},
      {"function f() { return show.apply(null, [1, 2, 3, 4, 5, 6, 7, 8, 9]) + '|' + show.apply(null, [1, 2]); } f()",
       "1,2,3,4,5,6,7,8,9|1,2"},
      // a read that throws part way releases the values read before it
      {"function f(a) { Object.defineProperty(arguments, '2', { get() { throw 'x'; } });"
       " try { return show.apply(null, arguments); } catch (e) { return 'caught ' + e; } } f({}, {}, 3)",
       "caught x"},
      {"function f(a) { Object.defineProperty(arguments, '9', { get() { throw 'y'; } });"
       " try { return show.apply(null, arguments); } catch (e) { return 'caught ' + e; } }"
       " f({}, {}, 3, 4, 5, 6, 7, 8, 9, 10)",
       "caught y"},
      // a length that is no longer the first entry, an accessor, a string
      {"function f(a, b) { delete arguments.length; arguments.length = 2; return show.apply(null, arguments); }"
       " f(1, 2, 3)",
       "1,2"},
      {"function f(a) { Object.defineProperty(arguments, 'length', { get() { return 2; } });"
       " return show.apply(null, arguments); } f(1, 2, 3)",
       "1,2"},
      {"function f(a) { arguments.length = '2'; return show.apply(null, arguments); } f(1, 2, 3)", "1,2"},
      {"function f() { 'use strict'; delete arguments.length; return show.apply(null, arguments); } f(1, 2)", ""},
      // deletions compacted the entries: an element now comes first
      {"function f() { delete arguments.length; for (var i = 0; i < 11; i++) delete arguments[i];"
       " return show.apply(null, arguments) + '|' + arguments[11]; }"
       " f(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19)",
       "|11"},
      // an element added again after its deletion comes after the others
      {"function f(a, b) { delete arguments[1]; arguments[1] = 'late'; b = 'unseen';"
       " return show.apply(null, arguments); } f(1, 2)",
       "1,late"},
  };
  run("function show() { return Array.prototype.join.call(arguments, ','); }");
  for (const row& r : rows) {
    JS_SetPropertyStr(ctx, ctx->global_obj, "caseText", JS_NewString(ctx, r.src));
    EXPECT_EQ(value("var r = []; for (var k = 0; k < 2; k++) r.push((0, eval)(caseText)); r.join(' ~ ')"),
              std::string(r.expected) + " ~ " + r.expected)
        << r.src;
  }
}

// The length of an array-like as the built-ins read it: an own data
// property is taken as it stands; a getter, an inherited length, a proxy's
// answer and lengths that need converting go through the general read.
class ArrayLikeLengths : public jstest::script_fixture {};

TEST_F(ArrayLikeLengths, ReadAsTheGeneralReadGivesThem) {
  struct row {
    const char* src;
    const char* expected;
  };
  const row rows[] = {
      {"var o = { length: 2, 0: 'a', 1: 'b', 2: 'c' }; Array.prototype.join.call(o)", "a,b"},
      {"var o = { get length() { return 2; }, 0: 'x', 1: 'y', 2: 'z' }; Array.prototype.join.call(o)", "x,y"},
      {"var o = Object.create({ length: 2 }); o[0] = 'i'; o[1] = 'j'; Array.prototype.join.call(o)", "i,j"},
      {"Array.prototype.join.call({ length: -1, 0: 'n' }) + '|' + Array.prototype.join.call({ length: 1.7, 0: 'f' })",
       "|f"},
      {"var p = new Proxy({ 0: 'q' }, { get(t, k) { return k === 'length' ? 1 : t[k]; } }); "
       "Array.prototype.join.call(p)",
       "q"},
      {"(function () { delete arguments.length; return Array.prototype.slice.call(arguments).length; })(1, 2)", "0"},
      {"(function () { arguments.length = 1; return Math.max.apply(null, arguments); })(1, 9)", "1"},
      {"var a = [1, 2]; a.length = 4; Function.prototype.apply.call(function () { return arguments.length; }, null, a)",
       "4"},
  };
  for (const row& r : rows) EXPECT_EQ(value(r.src), r.expected) << r.src;
}

TEST_F(Arrays, ArrayLikesAndSpreading) {
  JSValue vals[2] = {JS_NewInt32(ctx, 1), JS_NewString(ctx, "two")};
  JSValue like = JS_NewArrayLike(ctx, 2, vals);
  JS_FreeValue(ctx, vals[1]);
  EXPECT_EQ(JS_IsArray(ctx, like), 1);
  EXPECT_EQ(jstest::own_flags(like, JS_ATOM_length), JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  EXPECT_EQ(utf8(ctx, JS_GetPropertyUint32(ctx, like, 0)), "1");
  JSValue two = JS_GetPropertyUint32(ctx, like, 1);
  EXPECT_EQ(utf8(ctx, two), "two");
  JS_FreeValue(ctx, two);
  EXPECT_EQ(JS_VALUE_GET_OBJ(like)->shape->proto, JS_VALUE_GET_OBJ(ctx->class_proto[JS_CLASS_OBJECT]));
  EXPECT_EQ(JS_isConcatSpreadable(ctx, like), 1);
  JSValue plain = JS_NewObject(ctx);
  EXPECT_EQ(JS_isConcatSpreadable(ctx, plain), 0);
  JS_SetProperty(ctx, plain, JS_ATOM_Symbol_isConcatSpreadable, JS_NewInt32(ctx, 1));
  EXPECT_EQ(JS_isConcatSpreadable(ctx, plain), 1);
  EXPECT_EQ(JS_isConcatSpreadable(ctx, JS_NewInt32(ctx, 1)), 0);
  JS_FreeValue(ctx, plain);
  JS_FreeValue(ctx, like);
  JSValue a = array_of(2);
  JSValue* values;
  uint32_t count;
  EXPECT_TRUE(JS_GetFastArray(ctx, a, &values, &count));
  EXPECT_EQ(count, 2u);
  EXPECT_TRUE(js_is_fast_array(ctx, a));
  int64_t len;
  EXPECT_EQ(JS_GetLength(ctx, &len, a), 0);
  EXPECT_EQ(len, 2);
  JS_FreeValue(ctx, a);
}

// The host's word on an Array lives beside its elements: marking must not
// disturb them, and the word must survive the array growing and turning into
// a slow array.
TEST_F(Arrays, HostMarkerWord) {
  JSValue a = array_of(3, 10);
  EXPECT_EQ(JS_GetArrayMarker(a), 0u);  // never marked
  EXPECT_EQ(JS_SetArrayMarker(a, 0xAFED), 0);
  EXPECT_EQ(JS_GetArrayMarker(a), 0xAFEDu);
  EXPECT_EQ(length(a), "3");
  for (int i = 3; i < 40; i++) JS_SetPropertyUint32(ctx, a, i, JS_NewInt32(ctx, i));  // the vector grows
  JSValue v = JS_GetPropertyUint32(ctx, a, 2);
  EXPECT_EQ(utf8(ctx, v), "12");
  JS_FreeValue(ctx, v);
  JS_SetPropertyStr(ctx, a, "extra", JS_NewInt32(ctx, 1));
  JS_DeleteProperty(ctx, a, JS_NewAtomUInt32(ctx, 5), 0);  // a hole: no longer a fast array
  EXPECT_EQ(JS_GetArrayMarker(a), 0xAFEDu);
  JS_FreeValue(ctx, a);

  const struct {
    JSValue v;
    const char* why;
  } refused[] = {
      {JS_NewObject(ctx), "a plain object keeps its opaque pointer there"},
      {JS_NewInt32(ctx, 1), "not an object"},
  };
  for (const auto& r : refused) {
    EXPECT_EQ(JS_SetArrayMarker(r.v, 1), -1) << r.why;
    EXPECT_EQ(JS_GetArrayMarker(r.v), 0u) << r.why;
    JS_FreeValue(ctx, r.v);
  }
}

}  // namespace
