// A native class described by property lists: methods, accessors,
// constants, nested objects, aliases and well-known symbols, installed
// lazily and behaving as the tables say.
#include "tests/jsengine/js_test_support.h"

#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_property.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

namespace {

using jstest::js_fixture;
using jstest::take_error;
using jstest::utf8;

// SetUp fills this in. The constructor stamps new objects with it, and the methods and accessors
// use it to check their receiver.
JSClassID point_class_id;

struct point {
  int x, y;
};

JSValue point_ctor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  // The prototype comes from new_target, so a derived target gives an object with the derived
  // prototype. With an undefined new_target, as in a plain call, the class prototype is used.
  JSValue obj = js_create_from_ctor(ctx, new_target, point_class_id);
  if (JS_IsException(obj)) return obj;
  point* pt = static_cast<point*>(js_malloc(ctx, sizeof(point)));
  // Zeroed first because a coordinate is converted only when its argument was passed: one argument
  // of 3 gives (3,0), and no arguments give (0,0).
  pt->x = pt->y = 0;
  if (argc > 0) JS_ToInt32(ctx, &pt->x, argv[0]);
  if (argc > 1) JS_ToInt32(ctx, &pt->y, argv[1]);
  // From here the object owns the record, and point_finalizer gives it back.
  JS_SetOpaque(obj, pt);
  return obj;
}

// A finalizer gets a runtime and no context, so memory taken with js_malloc is released through
// js_free_rt.
void point_finalizer(JSRuntime* rt, JSValue val) { js_free_rt(rt, JS_GetOpaque(val, point_class_id)); }

JSValue point_get(JSContext* ctx, JSValueConst this_val, int magic) {
  // On an object of another class this returns null with a TypeError already pending, so the
  // caller just passes the exception on.
  point* pt = static_cast<point*>(JS_GetOpaque2(ctx, this_val, point_class_id));
  if (!pt) return JS_EXCEPTION;
  return JS_NewInt32(ctx, magic == 0 ? pt->x : pt->y);
}

JSValue point_set(JSContext* ctx, JSValueConst this_val, JSValueConst val, int magic) {
  point* pt = static_cast<point*>(JS_GetOpaque2(ctx, this_val, point_class_id));
  if (!pt) return JS_EXCEPTION;
  int v;
  // Converted into a local first, so a value that can't become a number leaves the point as it
  // was.
  if (JS_ToInt32(ctx, &v, val)) return JS_EXCEPTION;
  (magic == 0 ? pt->x : pt->y) = v;
  return JS_UNDEFINED;
}

JSValue point_norm1(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  point* pt = static_cast<point*>(JS_GetOpaque2(ctx, this_val, point_class_id));
  if (!pt) return JS_EXCEPTION;
  return JS_NewInt32(ctx, abs(pt->x) + abs(pt->y));
}

// The factor is multiplied by the entry's magic, which is 1 for "scale". The result is argc, the
// number of arguments really passed, so a test can tell it from the padded argv: one argument
// returns 1 although argv[1] can be read.
JSValue point_scale(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic) {
  point* pt = static_cast<point*>(JS_GetOpaque2(ctx, this_val, point_class_id));
  if (!pt) return JS_EXCEPTION;
  // declared with length 2: the second argument is always there
  if (!JS_IsUndefined(argv[1])) return JS_ThrowTypeError(ctx, "one argument only");
  int f;
  if (JS_ToInt32(ctx, &f, argv[0])) return JS_EXCEPTION;
  pt->x *= f * magic;
  pt->y *= f * magic;
  return JS_NewInt32(ctx, argc);
}

JSValue point_to_primitive(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  point* pt = static_cast<point*>(JS_GetOpaque2(ctx, this_val, point_class_id));
  if (!pt) return JS_EXCEPTION;
  const char* hint = JS_ToCString(ctx, argv[0]);
  // Two int32 values take at most 11 characters each, so the text before the hint is at most 31
  // characters and leaves room for a hint of 32. The hints "string" and "default" fit easily.
  char buf[64];
  snprintf(buf, sizeof(buf), "Point(%d,%d)/%s", pt->x, pt->y, hint);
  JS_FreeCString(ctx, hint);
  return JS_NewString(ctx, buf);
}

// Stands behind two of the symbol entries, where the tests look at the property's name and
// attributes and don't call the function.
JSValue answer_name(JSContext* ctx, JSValueConst, int, JSValueConst*) { return JS_NewString(ctx, "it"); }

// The "info" entry below gives the length of this list as a literal 2, so adding or removing an
// entry means changing that number too.
const JSCFunctionListEntry point_info_funcs[] = {
    JS_PROP_STRING_DEF("kind", "cartesian", JS_PROP_ENUMERABLE),
    JS_PROP_INT32_DEF("dimensions", 2, 0),
};

const char long_name[] = "a_property_name_that_is_seventy_characters_long_abcdefghijklmnopqrs";

// Order matters for the alias: "norm1" is looked up while "manhattan" is being installed, so it
// has to come first. Names written as "[Symbol.x]" become properties keyed by the well-known
// symbol and not by that string.
const JSCFunctionListEntry point_proto_funcs[] = {
    JS_CGETSET_MAGIC_DEF("x", point_get, point_set, 0),
    JS_CGETSET_MAGIC_DEF("y", point_get, point_set, 1),
    JS_CFUNC_DEF("norm1", 0, point_norm1),
    JS_CFUNC_MAGIC_DEF("scale", 2, point_scale, 1),
    JS_ALIAS_DEF("manhattan", "norm1"),
    JS_CFUNC_DEF("[Symbol.toPrimitive]", 1, point_to_primitive),
    JS_CFUNC_DEF("[Symbol.iterator]", 0, answer_name),
    JS_CFUNC_DEF("[Symbol.hasInstance]", 1, answer_name),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Point", JS_PROP_CONFIGURABLE),
    JS_OBJECT_DEF("info", point_info_funcs, 2, JS_PROP_CONFIGURABLE),
    JS_PROP_DOUBLE_DEF("unit", 2.0, 0),
    JS_PROP_INT64_DEF("big", int64_t(1) << 40, 0),
    JS_PROP_INT64_DEF("small", 3, 0),
    JS_PROP_UNDEFINED_DEF("nothing", JS_PROP_WRITABLE),
    JS_CGETSET_DEF(long_name, nullptr, nullptr),
};

class FunctionLists : public js_fixture {
 protected:
  // The tests free neither value. The context holds proto as the class prototype, and the
  // constructor stays reachable through the global object.
  JSValue proto = JS_UNDEFINED, ctor = JS_UNDEFINED;
  void SetUp() override {
    js_fixture::SetUp();
    JS_FreeValue(ctx, ctx->global_obj);  // a global object of the test's own
    // This must be in place before the constructor is made, because "Point" is defined on whatever
    // global object the context has then.
    ctx->global_obj = JS_NewObject(ctx);
    JS_NewClassID(&point_class_id);
    // The class name given here is the one that shows up in the wrong-receiver error, "Point
    // object expected".
    static const JSClassDef def = {"Point", point_finalizer, nullptr, nullptr, nullptr};
    ASSERT_EQ(JS_NewClass(rt, point_class_id, &def), 0);
    proto = JS_NewObject(ctx);
    JS_SetPropertyFunctionList(ctx, proto, point_proto_funcs, sizeof(point_proto_funcs) / sizeof(point_proto_funcs[0]));
    // The installing call's result isn't read, so a failed entry is noticed through the pending
    // exception.
    ASSERT_FALSE(jstest::exception_pending(ctx));
    ctor = JS_NewGlobalCConstructor(ctx, "Point", point_ctor, 2, proto);
    JS_SetClassProto(ctx, point_class_id, proto);  // takes the reference
  }
  // An exception becomes "!" plus its message, so a failed read shows up in the comparison and
  // doesn't stay pending. Functions read this way are compared by their text, not by identity.
  std::string get(JSValueConst obj, const char* name) {
    JSValue v = JS_GetPropertyStr(ctx, obj, name);
    if (JS_IsException(v)) return "!" + take_error(ctx);
    std::string r = utf8(ctx, v);
    JS_FreeValue(ctx, v);
    return r;
  }
  // Gives the attributes as a script would see them, with a lazy member already made. A missing
  // property or a failed lookup gives -1, because 0 is a real answer: a property with no
  // attributes set.
  int flags(JSValueConst obj, JSAtom a) {
    JSPropertyDescriptor desc;
    int ret = JS_GetOwnProperty(ctx, &desc, obj, a);
    if (ret <= 0) return -1;
    js_free_desc(ctx, &desc);
    // Freeing the descriptor drops its references to the value, getter and setter; the plain flags
    // field can still be read.
    return desc.flags;
  }
  // For string keys. Symbol-keyed properties need the atom overload, since "[Symbol.iterator]"
  // passed here would be an ordinary string name.
  int flags(JSValueConst obj, const char* name) {
    JSAtom a = JS_NewAtom(ctx, name);
    int f = flags(obj, a);
    JS_FreeAtom(ctx, a);
    return f;
  }
};

TEST_F(FunctionLists, TheClassBehavesAsItsTablesSay) {
  // the constructor is global, linked to its prototype
  EXPECT_EQ(get(ctx->global_obj, "Point"), get(proto, "constructor"));
  EXPECT_EQ(flags(ctx->global_obj, "Point"), JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  EXPECT_EQ(flags(proto, "constructor"), JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  EXPECT_EQ(flags(ctor, "prototype"), 0);
  JSValue args[2] = {JS_NewInt32(ctx, 3), JS_NewInt32(ctx, -4)};
  JSValue pt = JS_CallConstructor(ctx, ctor, 2, args);
  ASSERT_FALSE(JS_IsException(pt));
  EXPECT_EQ(JS_VALUE_GET_OBJ(pt)->class_id, point_class_id);
  // accessors
  EXPECT_EQ(get(pt, "x"), "3");
  // Replaces the -4 from the constructor, which is why norm1 gives 3 + 5 = 8 further down.
  EXPECT_EQ(JS_SetPropertyStr(ctx, pt, "y", JS_NewInt32(ctx, 5)), 1);
  EXPECT_EQ(get(pt, "y"), "5");
  // methods, the alias and magic
  JSAtom norm1 = JS_NewAtom(ctx, "norm1");
  JSValue r = JS_Invoke(ctx, pt, norm1, 0, nullptr);
  EXPECT_EQ(r, JS_NewInt32(ctx, 8));
  EXPECT_EQ(get(proto, "manhattan"), get(proto, "norm1"));
  JSAtom scale = JS_NewAtom(ctx, "scale");
  // args[0], the 3 used for x above, now serves as the factor: x becomes 3 * 3 = 9 and y becomes 5
  // * 3 = 15.
  EXPECT_EQ(JS_Invoke(ctx, pt, scale, 1, args), JS_NewInt32(ctx, 1));
  EXPECT_EQ(get(pt, "x"), "9");
  // a method called on the wrong object
  EXPECT_TRUE(JS_IsException(JS_Invoke(ctx, proto, norm1, 0, nullptr)));
  EXPECT_EQ(take_error(ctx), "TypeError: Point object expected");
  // conversions go through Symbol.toPrimitive
  EXPECT_EQ(utf8(ctx, pt), "Point(9,15)/string");
  JSValue n = JS_ToPrimitive(ctx, pt, HINT_NONE);
  EXPECT_EQ(utf8(ctx, n), "Point(9,15)/default");
  JS_FreeValue(ctx, n);
  JS_FreeAtom(ctx, norm1);
  JS_FreeAtom(ctx, scale);
  JS_FreeValue(ctx, pt);
}

TEST_F(FunctionLists, LazyMembersAndTheirAttributes) {
  // "norm1" was made when its alias was installed; "scale" is still unmade
  JSAtom norm1 = JS_NewAtom(ctx, "scale");
  // own_flags looks at the slot without making the function, so this check has to come before the
  // first read. The mask leaves just the bits for the kind of property.
  EXPECT_EQ(jstest::own_flags(proto, norm1) & JS_PROP_TMASK, JS_PROP_AUTOINIT);
  JSValue f1 = JS_GetProperty(ctx, proto, norm1);
  JSValue f2 = JS_GetProperty(ctx, proto, norm1);
  EXPECT_EQ(f1, f2);  // made once
  // Compared without the mask this time: after the first read the lazy marker must be gone,
  // leaving an ordinary data property.
  EXPECT_EQ(jstest::own_flags(proto, norm1), JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  EXPECT_EQ(get(f1, "name"), "scale");
  EXPECT_EQ(get(f1, "length"), "2");
  JS_FreeValue(ctx, f1);
  JS_FreeValue(ctx, f2);
  JS_FreeAtom(ctx, norm1);

  // well-known symbols: the name, and the two that are not writable
  EXPECT_EQ(flags(proto, JS_ATOM_Symbol_iterator), JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  JSValue it = JS_GetProperty(ctx, proto, JS_ATOM_Symbol_iterator);
  EXPECT_EQ(get(it, "name"), "[Symbol.iterator]");
  JS_FreeValue(ctx, it);
  // The table declares these two with the same macro as the iterator entry, so the stricter
  // attributes come from the installer recognising the symbol.
  EXPECT_EQ(flags(proto, JS_ATOM_Symbol_toPrimitive), JS_PROP_CONFIGURABLE);
  EXPECT_EQ(flags(proto, JS_ATOM_Symbol_hasInstance), 0);
  JSValue tag = JS_GetProperty(ctx, proto, JS_ATOM_Symbol_toStringTag);
  EXPECT_EQ(utf8(ctx, tag), "Point");
  JS_FreeValue(ctx, tag);

  // accessors are made at once, with their formatted names
  JSAtom x = JS_NewAtom(ctx, "x");
  JSPropertyDescriptor desc;
  ASSERT_EQ(JS_GetOwnProperty(ctx, &desc, proto, x), 1);
  EXPECT_EQ(desc.flags, JS_PROP_CONFIGURABLE | JS_PROP_GETSET);
  EXPECT_EQ(get(desc.getter, "name"), "get x");
  EXPECT_EQ(get(desc.setter, "name"), "set x");
  EXPECT_EQ(get(desc.setter, "length"), "1");
  js_free_desc(ctx, &desc);
  JS_FreeAtom(ctx, x);

  // constants: the float form, and the 64-bit value as a number
  JSAtom unit = JS_NewAtom(ctx, "unit"), big = JS_NewAtom(ctx, "big"), small = JS_NewAtom(ctx, "small");
  // Checked by tag because 2.0 would print as "2" whether it was stored as an integer or as a
  // float.
  EXPECT_EQ(JS_VALUE_GET_TAG(jstest::own_value(proto, unit)), JS_TAG_FLOAT64);
  // 2 to the power 40 is 1099511627776, too big for an int32, so it is held as a double. The entry
  // with 3 goes through the same macro and ends up as an int32.
  EXPECT_EQ(JS_VALUE_GET_FLOAT64(jstest::own_value(proto, big)), 1099511627776.0);
  EXPECT_EQ(jstest::own_value(proto, small), JS_NewInt32(ctx, 3));
  EXPECT_EQ(flags(proto, "unit"), 0);
  EXPECT_EQ(get(proto, "nothing"), "undefined");
  EXPECT_EQ(flags(proto, "nothing"), JS_PROP_WRITABLE);
  for (JSAtom a : {unit, big, small}) JS_FreeAtom(ctx, a);

  // the nested object is made on first access and filled from its list
  JSValue info = JS_GetPropertyStr(ctx, proto, "info");
  EXPECT_EQ(get(info, "kind"), "cartesian");
  EXPECT_EQ(flags(info, "kind"), JS_PROP_ENUMERABLE);
  EXPECT_EQ(get(info, "dimensions"), "2");
  JS_FreeValue(ctx, info);
  // an accessor entry without functions
  EXPECT_EQ(flags(proto, long_name), JS_PROP_CONFIGURABLE | JS_PROP_GETSET);
}

TEST_F(FunctionLists, AccessorNamesAreCut) {
  static const char name70[] = "seventy_characters_long_name_for_an_accessor_that_is_longer_than_63___";
  // The length matters: "get " takes 4 of the 63 characters, so a name must be longer than 59 to
  // be cut. Here 4 + 70 = 74 characters lose the last 11.
  static_assert(sizeof(name70) - 1 == 70, "70 characters");
  static const JSCFunctionListEntry list[] = {JS_CGETSET_MAGIC_DEF(name70, point_get, point_set, 0)};
  JSValue obj = JS_NewObject(ctx);
  JS_SetPropertyFunctionList(ctx, obj, list, 1);
  // The property is found under its full name, so the cut affects the function's name and not the
  // key.
  JSAtom a = JS_NewAtom(ctx, name70);
  JSPropertyDescriptor desc;
  ASSERT_EQ(JS_GetOwnProperty(ctx, &desc, obj, a), 1);
  std::string getter_name = get(desc.getter, "name");
  EXPECT_EQ(getter_name.size(), 63u);
  EXPECT_EQ(getter_name, ("get " + std::string(name70)).substr(0, 63));
  js_free_desc(ctx, &desc);
  JS_FreeAtom(ctx, a);
  JS_FreeValue(ctx, obj);
}

TEST_F(FunctionLists, ConstructorKinds) {
  // a constructor-or-function kind called plainly runs with this undefined
  JSValue pt = JS_Call(ctx, ctor, JS_UNDEFINED, 0, nullptr);
  ASSERT_FALSE(JS_IsException(pt));
  EXPECT_EQ(JS_VALUE_GET_OBJ(pt)->class_id, point_class_id);
  JS_FreeValue(ctx, pt);
  JSValue only = JS_NewGlobalCConstructorOnly(ctx, "PointOnly", point_ctor, 2, proto);
  // The native function is the same one ctor uses, so the refusal comes from the constructor-only
  // kind, before point_ctor runs.
  EXPECT_TRUE(JS_IsException(JS_Call(ctx, only, JS_UNDEFINED, 0, nullptr)));
  EXPECT_EQ(take_error(ctx), "TypeError: must be called with new");
  EXPECT_TRUE(JS_IsConstructor(ctx, only));
  // a new-target's prototype is used for the new object
  JSValue derived_proto = JS_NewObjectProto(ctx, proto);
  // Supplies a "prototype" and nothing more: when passed as new-target, its own native function
  // isn't called.
  JSValue target = JS_NewCFunction2(ctx, point_ctor, "Derived", 0, JS_CFUNC_constructor, 0);
  // Defining takes over a reference, hence the duplicate. Writable but not configurable is just
  // enough for the second definition below to replace the value; without writable it would be
  // refused.
  JS_DefinePropertyValue(ctx, target, JS_ATOM_prototype, JS_DupValue(ctx, derived_proto), JS_PROP_WRITABLE);
  pt = JS_CallConstructor2(ctx, only, target, 0, nullptr);
  EXPECT_EQ(JS_VALUE_GET_OBJ(pt)->shape->proto, JS_VALUE_GET_OBJ(derived_proto));
  JS_FreeValue(ctx, pt);
  // a new-target without an object "prototype": the class prototype of its realm
  JS_DefinePropertyValue(ctx, target, JS_ATOM_prototype, JS_NewInt32(ctx, 1), 0);
  pt = JS_CallConstructor2(ctx, only, target, 0, nullptr);
  EXPECT_EQ(JS_VALUE_GET_OBJ(pt)->shape->proto, JS_VALUE_GET_OBJ(proto));
  JS_FreeValue(ctx, pt);
  // every native function of one context is "the same function"
  EXPECT_TRUE(JS_IsSameFunction(ctx, only, ctor));
  EXPECT_FALSE(JS_IsSameFunction(ctx, only, proto));
  JS_FreeValue(ctx, derived_proto);
  JS_FreeValue(ctx, target);
}

TEST_F(FunctionLists, FunctionsWithData) {
  JSValue data[2] = {JS_NewString(ctx, "d0"), JS_NewInt32(ctx, 7)};
  // The trailing numbers are the declared length 3, the magic 4 and the count of data values 2.
  // The call below therefore builds "1u4d0": one argument, the other two undefined, magic 4, then
  // the first data value.
  JSValue f = JS_NewCFunctionData(
      ctx,
      [](JSContext* c, JSValueConst, int argc, JSValueConst* argv, int magic, JSValue* func_data) {
        // declared length 3, called with one argument
        std::string r = std::to_string(argc) + (JS_IsUndefined(argv[1]) && JS_IsUndefined(argv[2]) ? "u" : "d") +
                        std::to_string(magic) + utf8(c, func_data[0]);
        return JS_NewString(c, r.c_str());
      },
      3, 4, 2, data);
  // Dropped before the call on purpose: the function must hold its own reference for "d0" to be
  // readable later.
  JS_FreeValue(ctx, data[0]);
  JSValue arg = JS_NewInt32(ctx, 1);
  JSValue r = JS_Call(ctx, f, JS_UNDEFINED, 1, &arg);
  EXPECT_EQ(utf8(ctx, r), "1u4d0");
  JS_FreeValue(ctx, r);
  EXPECT_EQ(JS_GetCFunctionData(ctx, f, 1), JS_NewInt32(ctx, 7));
  // Index 2 is one past the last data value and gives undefined, not an error.
  EXPECT_EQ(JS_GetCFunctionData(ctx, f, 2), JS_UNDEFINED);
  EXPECT_FALSE(JS_IsConstructor(ctx, f));
  EXPECT_TRUE(JS_IsFunction(ctx, f));
  EXPECT_EQ(get(f, "length"), "3");
  JS_FreeValue(ctx, f);
}

}  // namespace
