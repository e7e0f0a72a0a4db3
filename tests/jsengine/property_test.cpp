// The property core: reading along the prototype chain, writing with
// setters and read-only properties, definition with its attribute and
// refusal rules, deletion, private fields and the order of own keys.
#include "tests/jsengine/js_test_support.h"

#include "engine/jsengine/core/js_array.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_funclist.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_persistent.h"
#include "engine/jsengine/core/js_property.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"

namespace {

using jstest::js_fixture;
using jstest::take_error;
using jstest::test_allocator;
using jstest::utf8;

// Drives the engine's property functions straight through the C API and, where caches, proxies or
// compiled code matter, through scripts run with JS_Eval. The fixture's helpers turn results into
// plain texts, flag words and key lists, so an expectation can be written as a literal; an error
// becomes a text with "!" in front. An expected exception is taken with take_error right after the
// call that raised it, which leaves none pending for the next step. References are counted by
// hand: a value given to a define-value or set call passes to that call, while JS_DefineProperty
// leaves its arguments with the caller.
class Properties : public js_fixture {
 protected:
  // The atom comes with a reference that the caller gives back with JS_FreeAtom.
  JSAtom atom(const char* name) { return JS_NewAtom(ctx, name); }
  // reads a property and gives its text, or the error
  std::string get(JSValueConst obj, const char* name) {
    // This is a full read, so it runs getters, walks prototypes and makes a lazy property. Checks
    // that must not disturb the property use jstest::own_flags or jstest::own_value instead.
    JSValue v = JS_GetPropertyStr(ctx, obj, name);
    if (JS_IsException(v)) return "!" + take_error(ctx);
    std::string r = utf8(ctx, v);
    JS_FreeValue(ctx, v);
    return r;
  }
  // Answers -1 both for an absent property (ret 0) and for an error (ret below 0). A property with
  // no attribute set gives 0, so "there but frozen" and "not there" stay distinct.
  int flags_of(JSValueConst obj, const char* name) {
    JSAtom a = atom(name);
    JSPropertyDescriptor desc;
    int ret = JS_GetOwnProperty(ctx, &desc, obj, a);
    JS_FreeAtom(ctx, a);
    if (ret <= 0) return -1;
    // A filled descriptor holds references to its value, getter and setter. It is filled only when
    // the property was found, so the early return above has nothing to release.
    js_free_desc(ctx, &desc);
    return desc.flags;
  }
  // the own keys as texts, symbols as "@description"
  std::vector<std::string> keys(JSValueConst obj, int flags = JS_GPN_STRING_MASK | JS_GPN_SYMBOL_MASK) {
    JSPropertyEnum* tab;
    uint32_t len;
    std::vector<std::string> r;
    // The default flags leave out JS_GPN_ENUM_ONLY, so non-enumerable keys are listed too. On
    // failure the table is not set, hence the return before the loop and before the free at the
    // end.
    if (JS_GetOwnPropertyNames(ctx, &tab, &len, obj, flags) < 0) {
      r.push_back("!" + take_error(ctx));
      return r;
    }
    for (uint32_t i = 0; i < len; i++) {
      JSValue k = JS_AtomToValue(ctx, tab[i].atom);
      // A symbol cannot be converted to a string implicitly, which would throw a TypeError, so its
      // description is read from the atom. Other keys, integer ones included, convert as ordinary
      // values.
      if (JS_IsSymbol(k)) {
        char buf[64];
        r.push_back(std::string("@") + JS_AtomGetStr(ctx, buf, sizeof(buf), tab[i].atom));
      } else {
        r.push_back(utf8(ctx, k));
      }
      JS_FreeValue(ctx, k);
    }
    // Releases the atoms in the table together with the table itself; the texts in r are copies
    // and outlive it.
    JS_FreePropertyEnum(ctx, tab, len);
    return r;
  }
  // The flags are the complete attribute set: a bit left out makes that attribute false, even on
  // an existing property. Gives 1 when done, 0 when refused and -1 when an exception was thrown.
  // The reference to val is used up in every case, so callers pass fresh values inline.
  int define(JSValueConst obj, const char* name, JSValue val, int flags) {
    JSAtom a = atom(name);
    int ret = JS_DefinePropertyValue(ctx, obj, a, val, flags);
    JS_FreeAtom(ctx, a);
    return ret;
  }
};

using Strs = std::vector<std::string>;

// ---- reading -------------------------------------------------------------------------------------------

TEST_F(Properties, ReadingPrimitivesNamesTheProperty) {
  JSAtom x = atom("x");
  EXPECT_TRUE(JS_IsException(JS_GetProperty(ctx, JS_NULL, x)));
  EXPECT_EQ(take_error(ctx), "TypeError: cannot read property 'x' of null");
  EXPECT_TRUE(JS_IsException(JS_GetProperty(ctx, JS_UNDEFINED, x)));
  EXPECT_EQ(take_error(ctx), "TypeError: cannot read property 'x' of undefined");
  // JS_SetProperty gives an int, not a value; the conditional maps a negative result to
  // JS_EXCEPTION so that the check reads like the two above it.
  EXPECT_TRUE(JS_IsException(JS_SetProperty(ctx, JS_NULL, x, JS_NewInt32(ctx, 1)) < 0 ? JS_EXCEPTION : JS_UNDEFINED));
  EXPECT_EQ(take_error(ctx), "TypeError: cannot set property 'x' of null");
  // a global lookup of a missing name
  JSValue global = JS_NewObject(ctx);
  // The final true asks for a ReferenceError when the whole chain lacks the name. Without it a
  // missing property reads as undefined, as the string checks below show.
  EXPECT_TRUE(JS_IsException(JS_GetPropertyInternal(ctx, global, x, global, true)));
  EXPECT_EQ(take_error(ctx), "ReferenceError: 'x' is not defined");
  JS_FreeValue(ctx, global);
  JS_FreeAtom(ctx, x);

  // strings answer their characters and length; other keys go to String.prototype
  JSValue s = JS_NewString(ctx, "abc");
  // Index 1 of "abc" is "b"; index 3 is past the last character, so the lookup moves on to the
  // prototype, which has no "3" yet.
  EXPECT_EQ(get(s, "1"), "b");
  EXPECT_EQ(get(s, "3"), "undefined");
  EXPECT_EQ(get(s, "length"), "3");
  JSValue proto = ctx->class_proto[JS_CLASS_STRING];
  ctx->class_proto[JS_CLASS_STRING] = JS_NewObject(ctx);
  define(ctx->class_proto[JS_CLASS_STRING], "3", JS_NewString(ctx, "from proto"), JS_PROP_C_W_E);
  EXPECT_EQ(get(s, "3"), "from proto");
  JS_FreeValue(ctx, ctx->class_proto[JS_CLASS_STRING]);
  ctx->class_proto[JS_CLASS_STRING] = proto;
  JS_FreeValue(ctx, s);
  // a number without a Number prototype reads undefined
  EXPECT_EQ(get(JS_NewInt32(ctx, 5), "x"), "undefined");
}

// A getter that answers the text of its receiver's "tag".
JSValue receiver_tag(JSContext* ctx, JSValueConst this_val, int, JSValueConst*) {
  // The read gives a new reference, which becomes the getter's result. Looking up "tag" on
  // this_val shows which object was passed as the receiver.
  return JS_GetPropertyStr(ctx, this_val, "tag");
}

// Both objects have a "tag", and only the prototype has the getter "who". The text read therefore
// tells whether the getter got the object the read began at or the one it was found on.
TEST_F(Properties, GettersSeeTheReceiverAndPrototypesAreWalked) {
  JSValue proto = JS_NewObject(ctx);
  JSValue getter = JS_NewCFunction2(ctx, receiver_tag, "g", 0, JS_CFUNC_generic, 0);
  JSAtom a = atom("who");
  // The getter's reference passes to this call, so the test does not free it later.
  // JS_DefineProperty, used in the definition tests, works the other way round.
  ASSERT_EQ(JS_DefinePropertyGetSet(ctx, proto, a, getter, JS_UNDEFINED, JS_PROP_CONFIGURABLE), 1);
  define(proto, "tag", JS_NewString(ctx, "proto"), JS_PROP_C_W_E);
  JSValue obj = JS_NewObjectProto(ctx, proto);
  define(obj, "tag", JS_NewString(ctx, "receiver"), JS_PROP_C_W_E);
  EXPECT_EQ(get(obj, "who"), "receiver");
  EXPECT_EQ(get(proto, "who"), "proto");
  EXPECT_EQ(JS_HasProperty(ctx, obj, a), 1);
  EXPECT_EQ(JS_HasProperty(ctx, obj, JS_ATOM_length), 0);
  // A primitive gives a plain 0 here rather than an exception, unlike the script operator "in",
  // which throws for a non-object.
  EXPECT_EQ(JS_HasProperty(ctx, JS_NewInt32(ctx, 1), a), 0);

  // writing where the prototype has a getter only
  EXPECT_EQ(JS_SetPropertyInternal(ctx, obj, a, JS_NewInt32(ctx, 1), obj, 0), 0);
  // The same refusal through JS_SetProperty, which asks for an exception, so the result is -1
  // instead of 0.
  EXPECT_EQ(JS_SetProperty(ctx, obj, a, JS_NewInt32(ctx, 1)), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: no setter for property");
  EXPECT_EQ(flags_of(obj, "who"), -1);  // nothing created on the receiver
  JS_FreeAtom(ctx, a);
  JS_FreeValue(ctx, obj);
  JS_FreeValue(ctx, proto);
}

TEST_F(Properties, LazyPropertiesAreMadeOnFirstAccessOnly) {
  // The entry is static because a lazy property refers to it until its first read and it must
  // still exist then.
  static const JSCFunctionListEntry list[] = {JS_PROP_STRING_DEF("lazy", "made", JS_PROP_C_W_E)};
  JSValue obj = JS_NewObject(ctx);
  JS_SetPropertyFunctionList(ctx, obj, list, 1);
  JSAtom a = atom("lazy");
  // the test without a descriptor leaves it unmade
  EXPECT_EQ(JS_GetOwnPropertyInternal(ctx, nullptr, JS_VALUE_GET_OBJ(obj), a), 1);
  EXPECT_EQ(jstest::own_flags(obj, a) & JS_PROP_TMASK, JS_PROP_AUTOINIT);
  EXPECT_EQ(keys(obj), Strs({"lazy"}));  // listing does not make it either
  EXPECT_EQ(jstest::own_flags(obj, a) & JS_PROP_TMASK, JS_PROP_AUTOINIT);
  EXPECT_EQ(get(obj, "lazy"), "made");
  // The whole flag word is compared here, not just the kind bits: once made, the property is
  // ordinary data with the attributes from its entry and no trace of the lazy kind.
  EXPECT_EQ(jstest::own_flags(obj, a), JS_PROP_C_W_E);
  JS_FreeAtom(ctx, a);
  JS_FreeValue(ctx, obj);
}

// ---- writing -------------------------------------------------------------------------------------------

TEST_F(Properties, ReadOnlyPrototypePropertiesBlockAssignment) {
  JSValue proto = JS_NewObject(ctx);
  define(proto, "ro", JS_NewInt32(ctx, 1), JS_PROP_ENUMERABLE);
  JSValue obj = JS_NewObjectProto(ctx, proto);
  JSAtom ro = atom("ro");
  // The three flag settings differ only in how the refusal is told: 0 gives the result 0,
  // JS_PROP_THROW gives -1 with an exception, and JS_PROP_THROW_STRICT chooses between the two by
  // the mode of the running code.
  EXPECT_EQ(JS_SetPropertyInternal(ctx, obj, ro, JS_NewInt32(ctx, 2), obj, 0), 0);
  EXPECT_FALSE(jstest::exception_pending(ctx));
  EXPECT_EQ(JS_SetPropertyInternal(ctx, obj, ro, JS_NewInt32(ctx, 2), obj, JS_PROP_THROW), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: 'ro' is read-only");
  // strict code throws, sloppy code does not
  EXPECT_EQ(JS_SetPropertyInternal(ctx, obj, ro, JS_NewInt32(ctx, 2), obj, JS_PROP_THROW_STRICT), 0);
  JSStackFrame strict = {};
  strict.js_mode = JS_MODE_STRICT;
  // The strictness is read from the runtime's current frame, so a zeroed frame with only its mode
  // set is enough to stand for strict code. The runtime then points at a local variable, and the
  // pointer must be cleared before that variable goes away.
  rt->current_stack_frame = &strict;
  EXPECT_EQ(JS_SetPropertyInternal(ctx, obj, ro, JS_NewInt32(ctx, 2), obj, JS_PROP_THROW_STRICT), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: 'ro' is read-only");
  rt->current_stack_frame = nullptr;
  // The refused writes above left no own property on the receiver, and the read below still finds
  // the prototype's 1.
  EXPECT_EQ(keys(obj), Strs());
  EXPECT_EQ(get(obj, "ro"), "1");

  // a writable prototype property: the receiver gets its own
  define(proto, "w", JS_NewInt32(ctx, 1), JS_PROP_C_W_E);
  // The write of 5 lands on obj as a new property with all three attributes; the prototype keeps
  // its 1 and is merely hidden by it.
  EXPECT_EQ(JS_SetPropertyStr(ctx, obj, "w", JS_NewInt32(ctx, 5)), 1);
  EXPECT_EQ(get(obj, "w"), "5");
  EXPECT_EQ(get(proto, "w"), "1");
  EXPECT_EQ(flags_of(obj, "w"), JS_PROP_C_W_E);

  // a non-extensible receiver
  EXPECT_EQ(JS_PreventExtensions(ctx, obj), 1);
  // JS_SetPropertyStr throws on refusal, so a name that would have to be added gives -1.
  // Preventing extensions stops additions only, as the write to the existing "w" below shows.
  EXPECT_EQ(JS_SetPropertyStr(ctx, obj, "new", JS_NewInt32(ctx, 1)), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: object is not extensible");
  EXPECT_EQ(JS_SetPropertyStr(ctx, obj, "w", JS_NewInt32(ctx, 6)), 1);  // existing ones still change
  // a global-style write that must not create
  JSAtom missing = atom("missing");
  // JS_PROP_NO_ADD raises the ReferenceError by itself; JS_PROP_THROW is not set in this call.
  EXPECT_EQ(JS_SetPropertyInternal(ctx, proto, missing, JS_NewInt32(ctx, 1), proto, JS_PROP_NO_ADD), -1);
  EXPECT_EQ(take_error(ctx), "ReferenceError: 'missing' is not defined");
  JS_FreeAtom(ctx, missing);
  JS_FreeAtom(ctx, ro);
  JS_FreeValue(ctx, obj);
  JS_FreeValue(ctx, proto);
}

// The nearest prototype that has the property decides a write: a writable
// data property there makes the receiver its own, whatever prototypes
// further up hold (a setter, a read-only property), for every form of write.
TEST_F(Properties, TheNearestPrototypesWritablePropertyDecidesAWrite) {
  // The chain is fresh object, near, above. Going on past near would reach a setter for "x", which
  // would log the value, or a read-only "y", which would refuse the write; stopping at near, whose
  // properties are writable, gives the fresh object its own property.
  const char* setup =
      "'use strict'; var log = [];"
      "var above = { set x(v) { log.push(v); } }; Object.defineProperty(above, 'y', { value: 0 });"
      "var near = Object.create(above);"
      "for (var n of ['x', 'y']) Object.defineProperty(near, n, { value: 1, writable: true });"
      "function fresh() { return Object.create(near); }";
  // K stands for the key's name
  const char* writes[] = {"o.K = 5", "o[k] = 5", "Reflect.set(o, k, 5)", "Object.assign(o, { [k]: 5 })", "o[k] += 4"};
  // The script is run for its global variables: log, near and fresh stay on the context's global
  // object and are used by the evaluations in the loop.
  JS_FreeValue(ctx, JS_Eval(ctx, setup, strlen(setup), "<setup>", JS_EVAL_TYPE_GLOBAL));
  for (const char* key : {"x", "y"}) {
    for (const char* w : writes) {
      std::string write = w;
      // Only the first form contains K: for the key "y" it becomes "o.y = 5", an access by a name
      // fixed in the code. The other forms go through the variable k and so take the computed-key
      // path.
      size_t at = write.find('K');
      if (at != std::string::npos) write.replace(at, 1, key);
      // Strict mode turns a refused write into an exception instead of silence, and the log is
      // emptied so that its length counts this write alone.
      std::string src = "'use strict'; log.length = 0; var k = '" + std::string(key) + "'; var o = fresh(); " + write +
                        "; [Object.getOwnPropertyNames(o).join(), o[k], log.length, near[k]].join(' ')";
      JSValue v = JS_Eval(ctx, src.c_str(), src.size(), "<t>", JS_EVAL_TYPE_GLOBAL);
      std::string got = JS_IsException(v) ? "!" + take_error(ctx) : utf8(ctx, v);
      JS_FreeValue(ctx, v);
      // For "x" the expected text is "x 5 0 1": the key is now the object's own, it reads 5, the
      // setter further up was not called, and near still holds 1. The last form reaches 5 by
      // adding 4 to the inherited 1.
      EXPECT_EQ(got, std::string(key) + " 5 0 1") << write;
    }
  }
}

TEST_F(Properties, SettersGetTheValueAndTheReceiver) {
  // The setter is a lambda turned into a plain C function pointer, so it cannot capture; static
  // storage is what it can reach. Being static, the log must also be cleared at the start of a
  // repeated run.
  static std::string log;
  log.clear();
  JSValue setter = JS_NewCFunction2(
      ctx,
      [](JSContext* c, JSValueConst this_val, int, JSValueConst* argv) {
        // The flag prints as 1 or 0, so "v@1" means the value "v" arrived with an object as
        // receiver, and "p@0" means "p" arrived with a primitive.
        log += utf8(c, argv[0]) + "@" + std::to_string(JS_IsObject(this_val));
        return JS_UNDEFINED;
      },
      "s", 1, JS_CFUNC_generic, 0);
  JSValue obj = JS_NewObject(ctx);
  JSAtom a = atom("acc");
  JS_DefinePropertyGetSet(ctx, obj, a, JS_UNDEFINED, setter, JS_PROP_CONFIGURABLE);
  EXPECT_EQ(JS_SetProperty(ctx, obj, a, JS_NewString(ctx, "v")), 1);
  EXPECT_EQ(log, "v@1");
  // a primitive receiver starts the walk at its prototype
  JSValue num_proto = ctx->class_proto[JS_CLASS_NUMBER];
  // The slot takes a reference of its own, as it is freed separately before the original prototype
  // is put back; obj is still freed at the end.
  ctx->class_proto[JS_CLASS_NUMBER] = JS_DupValue(ctx, obj);
  EXPECT_EQ(JS_SetPropertyInternal(ctx, JS_NewInt32(ctx, 3), a, JS_NewString(ctx, "p"), JS_NewInt32(ctx, 3), 0), 1);
  EXPECT_EQ(log, "v@1p@0");
  // no setter found: nothing to create on a primitive
  JSAtom b = atom("b");
  // The walk ends without finding "b", so the write comes back to the receiver. That is a number
  // and can hold no property, and JS_PROP_THROW makes the refusal an exception.
  EXPECT_EQ(
      JS_SetPropertyInternal(ctx, JS_NewInt32(ctx, 3), b, JS_NewInt32(ctx, 1), JS_NewInt32(ctx, 3), JS_PROP_THROW), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: not an object");
  JS_FreeValue(ctx, ctx->class_proto[JS_CLASS_NUMBER]);
  ctx->class_proto[JS_CLASS_NUMBER] = num_proto;
  JS_FreeAtom(ctx, a);
  JS_FreeAtom(ctx, b);
  JS_FreeValue(ctx, obj);
}

TEST_F(Properties, WritesMarkPersistentObjectsModifiedEvenWhenRefused) {
  // Only the address matters: it serves as a non-null mark for the object's storage.
  static int storage_tag;
  JSValue obj = JS_NewObject(ctx);
  define(obj, "ro", JS_NewInt32(ctx, 1), 0);
  // The status is set back to loaded before each probe, so a later "modified" can come only from
  // the one operation in between. The property "ro" is defined before this call so that its
  // creation does not count as a change.
  JS_SetPersistent(ctx, obj, &storage_tag, nullptr, JS_PERSISTENT_LOADED);
  JSAtom ro = atom("ro");
  EXPECT_EQ(JS_SetPropertyInternal(ctx, obj, ro, JS_NewInt32(ctx, 2), obj, 0), 0);
  EXPECT_EQ(js_is_persistent(obj, nullptr, nullptr), JS_PERSISTENT_MODIFIED);
  JS_SetPersistentStatus(obj, JS_PERSISTENT_LOADED);
  // The property is not configurable, so the deletion is refused with 0 and the property stays;
  // the object is marked modified all the same.
  EXPECT_EQ(JS_DeleteProperty(ctx, obj, ro, 0), 0);
  EXPECT_EQ(js_is_persistent(obj, nullptr, nullptr), JS_PERSISTENT_MODIFIED);
  // reads do not
  JS_SetPersistentStatus(obj, JS_PERSISTENT_LOADED);
  EXPECT_EQ(get(obj, "ro"), "1");
  EXPECT_EQ(js_is_persistent(obj, nullptr, nullptr), JS_PERSISTENT_LOADED);
  // Takes the tag and the status off again before the object is released.
  JS_SetPersistent(ctx, obj, nullptr, nullptr, 0);
  JS_FreeAtom(ctx, ro);
  JS_FreeValue(ctx, obj);
}

TEST_F(Properties, GlobalVariableStores) {
  // The context owns both objects, so the old ones are released before their fields are replaced.
  // The new ones belong to the context from then on, which is why the test does not free them.
  JS_FreeValue(ctx, ctx->global_obj);  // global objects of the test's own
  JS_FreeValue(ctx, ctx->global_var_obj);
  ctx->global_obj = JS_NewObject(ctx);
  ctx->global_var_obj = JS_NewObject(ctx);
  JSAtom lex = atom("lex"), fixed = atom("fixed"), g = atom("g");
  // The uninitialized marker stands for a "let" variable whose declaration has not run yet.
  // Lexical variables live in global_var_obj, apart from the properties of global_obj.
  JS_DefinePropertyValue(ctx, ctx->global_var_obj, lex, JS_UNINITIALIZED, JS_PROP_WRITABLE);
  // A lexical variable without the writable attribute behaves as a constant.
  JS_DefinePropertyValue(ctx, ctx->global_var_obj, fixed, JS_NewInt32(ctx, 1), 0);
  // With a last argument of 0 this is an ordinary assignment, which must not reach a variable
  // still uninitialized.
  EXPECT_EQ(JS_SetGlobalVar(ctx, lex, JS_NewInt32(ctx, 1), 0), -1);
  EXPECT_EQ(take_error(ctx), "ReferenceError: lex is not initialized");
  // A last argument of 1 marks the initialization by the declaration itself, so the uninitialized
  // marker is replaced instead of causing an error.
  EXPECT_EQ(JS_SetGlobalVar(ctx, lex, JS_NewInt32(ctx, 7), 1), 0);
  EXPECT_EQ(jstest::own_value(ctx->global_var_obj, lex), JS_NewInt32(ctx, 7));
  EXPECT_EQ(JS_SetGlobalVar(ctx, fixed, JS_NewInt32(ctx, 2), 0), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: 'fixed' is read-only");
  // not a lexical variable: a property of the global object, created in
  // sloppy code, refused in strict code
  EXPECT_EQ(JS_SetGlobalVar(ctx, g, JS_NewInt32(ctx, 3), 0), 0);
  EXPECT_EQ(jstest::own_value(ctx->global_obj, g), JS_NewInt32(ctx, 3));
  JSAtom h = atom("h");
  JSStackFrame strict = {};
  strict.js_mode = JS_MODE_STRICT;
  rt->current_stack_frame = &strict;
  // The name "h" is in neither object. The strict frame alone makes this fail where the store to
  // "g" above created a property.
  EXPECT_EQ(JS_SetGlobalVar(ctx, h, JS_NewInt32(ctx, 3), 0), -1);
  EXPECT_EQ(take_error(ctx), "ReferenceError: 'h' is not defined");
  rt->current_stack_frame = nullptr;
  for (JSAtom a : {lex, fixed, g, h}) JS_FreeAtom(ctx, a);
}

// ---- definition ---------------------------------------------------------------------------------------

TEST_F(Properties, DefinitionAttributesAndRefusals) {
  JSValue obj = JS_NewObject(ctx);
  JSAtom x = atom("x");
  // a new key: the attributes not given are false
  ASSERT_EQ(JS_DefineProperty(ctx, obj, x, JS_NewInt32(ctx, 1), JS_UNDEFINED, JS_UNDEFINED, JS_PROP_HAS_VALUE), 1);
  EXPECT_EQ(flags_of(obj, "x"), 0);
  // frozen: the same value is accepted, another refused
  const int HV = JS_PROP_HAS_VALUE;
  EXPECT_EQ(JS_DefineProperty(ctx, obj, x, JS_NewInt32(ctx, 1), JS_UNDEFINED, JS_UNDEFINED, HV), 1);
  // The stored 1 and the new 2 differ, and the property can be neither written nor reconfigured.
  // Without JS_PROP_THROW the answer is 0 with no exception pending; the next call adds the flag
  // and gets -1.
  EXPECT_EQ(JS_DefineProperty(ctx, obj, x, JS_NewInt32(ctx, 2), JS_UNDEFINED, JS_UNDEFINED, HV), 0);
  EXPECT_FALSE(jstest::exception_pending(ctx));
  EXPECT_EQ(JS_DefineProperty(ctx, obj, x, JS_NewInt32(ctx, 2), JS_UNDEFINED, JS_UNDEFINED, HV | JS_PROP_THROW), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: property is not configurable");
  EXPECT_EQ(get(obj, "x"), "1");

  // Each row builds a fresh property with the value 1 and the first flags, applies one definition
  // to it and compares the result: 1 for accepted, 0 for refused.
  const struct {
    int prop_flags;  // the existing property's attributes
    // A HAS_ bit says that the request mentions an attribute, and the plain bit gives its value.
    // JS_PROP_HAS_CONFIGURABLE alone thus means "configurable: false", which a non-configurable
    // property accepts because nothing changes; with JS_PROP_CONFIGURABLE added it asks for true
    // and is refused.
    int define_flags;
    bool accessor;  // define a getter instead of a value
    int expect;
  } table[] = {
      // configurable: anything goes
      {JS_PROP_CONFIGURABLE, JS_PROP_HAS_ENUMERABLE | JS_PROP_ENUMERABLE, false, 1},
      {JS_PROP_CONFIGURABLE, JS_PROP_HAS_GET, true, 1},
      // not configurable: no configurable true, no enumerable change, no kind change
      {0, JS_PROP_HAS_CONFIGURABLE | JS_PROP_CONFIGURABLE, false, 0},
      {0, JS_PROP_HAS_CONFIGURABLE, false, 1},
      {0, JS_PROP_HAS_ENUMERABLE | JS_PROP_ENUMERABLE, false, 0},
      {JS_PROP_ENUMERABLE, JS_PROP_HAS_ENUMERABLE | JS_PROP_ENUMERABLE, false, 1},
      {0, JS_PROP_HAS_GET, true, 0},
      // not configurable but writable: the value and writable false may change
      {JS_PROP_WRITABLE, JS_PROP_HAS_VALUE, false, 1},
      {JS_PROP_WRITABLE, JS_PROP_HAS_WRITABLE, false, 1},
      // not configurable, not writable: writable true is refused
      {0, JS_PROP_HAS_WRITABLE | JS_PROP_WRITABLE, false, 0},
      {0, JS_PROP_HAS_WRITABLE, false, 1},
  };
  JSValue getter = JS_NewCFunction2(ctx, receiver_tag, "g", 0, JS_CFUNC_generic, 0);
  for (const auto& t : table) {
    JSValue o = JS_NewObject(ctx);
    ASSERT_EQ(JS_DefinePropertyValue(ctx, o, x, JS_NewInt32(ctx, 1), t.prop_flags), 1);
    // The value 9 and the getter are passed regardless, but count only when the row's flags
    // mention them. The call does not take over the getter's reference, so one function object
    // serves the whole table.
    int ret = JS_DefineProperty(ctx, o, x, JS_NewInt32(ctx, 9), t.accessor ? getter : JS_UNDEFINED, JS_UNDEFINED,
                                t.define_flags);
    EXPECT_EQ(ret, t.expect) << t.prop_flags << " " << t.define_flags;
    JS_FreeValue(ctx, o);
  }
  // a non-configurable accessor accepts only its own getter
  JSValue acc = JS_NewObject(ctx);
  // The flags mention only a getter, so the new accessor is not configurable.
  JS_DefineProperty(ctx, acc, x, JS_UNDEFINED, getter, JS_UNDEFINED, JS_PROP_HAS_GET);
  EXPECT_EQ(JS_DefineProperty(ctx, acc, x, JS_UNDEFINED, getter, JS_UNDEFINED, JS_PROP_HAS_GET), 1);
  // The same C function is used, but this is a second function object, and the comparison goes by
  // object identity. The accessor therefore refuses it.
  JSValue other = JS_NewCFunction2(ctx, receiver_tag, "h", 0, JS_CFUNC_generic, 0);
  EXPECT_EQ(JS_DefineProperty(ctx, acc, x, JS_UNDEFINED, other, JS_UNDEFINED, JS_PROP_HAS_GET | JS_PROP_THROW), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: property is not configurable");
  // a configurable accessor becomes a data property and back
  JSValue cfg = JS_NewObject(ctx);
  JS_DefineProperty(ctx, cfg, x, JS_UNDEFINED, getter, JS_UNDEFINED,
                    JS_PROP_HAS_GET | JS_PROP_HAS_CONFIGURABLE | JS_PROP_CONFIGURABLE);
  // Being configurable is what allows the change of kind. The slot gives up its accessor pair and
  // holds the value 4.
  EXPECT_EQ(JS_DefinePropertyValue(ctx, cfg, x, JS_NewInt32(ctx, 4), JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE), 1);
  EXPECT_EQ(flags_of(cfg, "x"), JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE);
  EXPECT_EQ(get(cfg, "x"), "4");
  JS_DefineProperty(ctx, cfg, x, JS_UNDEFINED, getter, JS_UNDEFINED, JS_PROP_HAS_GET);
  // The definition mentioned just the getter, so configurable is kept from the data property.
  // Writable is gone because an accessor has no such attribute.
  EXPECT_EQ(flags_of(cfg, "x"), JS_PROP_CONFIGURABLE | JS_PROP_GETSET);

  for (JSValue v : {obj, getter, acc, other, cfg}) JS_FreeValue(ctx, v);
  JS_FreeAtom(ctx, x);
}

TEST_F(Properties, DescriptorObjects) {
  JSValue obj = JS_NewObject(ctx);
  JSValue desc = JS_NewObject(ctx);
  JSAtom x = atom("x");
  define(desc, "value", JS_NewInt32(ctx, 3), JS_PROP_C_W_E);
  // The number 1 is taken as true, so descriptor fields go through the usual truth conversion.
  // Writable and configurable are missing from the object and come out false.
  define(desc, "enumerable", JS_NewInt32(ctx, 1), JS_PROP_C_W_E);
  EXPECT_EQ(JS_DefinePropertyDesc(ctx, obj, x, desc, JS_PROP_THROW), 1);
  EXPECT_EQ(flags_of(obj, "x"), JS_PROP_ENUMERABLE);
  EXPECT_EQ(get(obj, "x"), "3");
  define(desc, "get", JS_NewInt32(ctx, 1), JS_PROP_C_W_E);
  // By now x is neither configurable nor writable, yet the error is about the descriptor: the
  // object is read and checked before the target property is looked at.
  EXPECT_EQ(JS_DefinePropertyDesc(ctx, obj, x, desc, JS_PROP_THROW), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: invalid getter");
  // An undefined getter is a valid one, so the function check passes and the clash between "get"
  // and the "value" still in the object comes to light.
  define(desc, "get", JS_UNDEFINED, JS_PROP_C_W_E);
  EXPECT_EQ(JS_DefinePropertyDesc(ctx, obj, x, desc, JS_PROP_THROW), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: cannot have setter/getter and value or writable");
  JSValue d2 = JS_NewObject(ctx);
  define(d2, "set", JS_NewString(ctx, "no"), JS_PROP_C_W_E);
  EXPECT_EQ(JS_DefinePropertyDesc(ctx, obj, x, d2, JS_PROP_THROW), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: invalid setter");
  EXPECT_EQ(JS_DefinePropertyDesc(ctx, obj, x, JS_NewInt32(ctx, 1), JS_PROP_THROW), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: not an object");
  JS_FreeAtom(ctx, x);
  for (JSValue v : {obj, desc, d2}) JS_FreeValue(ctx, v);
}

TEST_F(Properties, IndexDefinitionsAtLargeIndexes) {
  JSValue obj = JS_NewObject(ctx);
  // 2 to the power 32 is 4294967296, one more than an unsigned 32-bit integer can hold and beyond
  // the largest array index. The key therefore has to be kept as its decimal text, and the checks
  // look it up by that text.
  const int64_t big = int64_t(1) << 32;
  ASSERT_EQ(JS_DefinePropertyValueInt64(ctx, obj, big, JS_NewInt32(ctx, 1), JS_PROP_ENUMERABLE), 1);
  EXPECT_EQ(flags_of(obj, "4294967296"), JS_PROP_ENUMERABLE);
  JSValue obj2 = JS_NewObject(ctx);
  // The last argument carries no attributes here: 0 still gives a property with all three set,
  // whereas the call above takes the attribute set itself.
  ASSERT_EQ(JS_CreateDataPropertyIndex(ctx, obj2, big, JS_NewInt32(ctx, 1), 0), 1);
  EXPECT_EQ(flags_of(obj2, "4294967296"), JS_PROP_C_W_E);
  JSValue v;
  EXPECT_EQ(JS_TryGetPropertyInt64(ctx, obj2, big, &v), 1);
  EXPECT_EQ(v, JS_NewInt32(ctx, 1));
  // An absent index gives 0 and sets v to undefined, so the caller need not set it beforehand. The
  // result tells a missing property from one that holds undefined.
  EXPECT_EQ(JS_TryGetPropertyInt64(ctx, obj2, int64_t(1) << 40, &v), 0);
  EXPECT_EQ(v, JS_UNDEFINED);
  EXPECT_EQ(JS_DeletePropertyInt64(ctx, obj2, big, 0), 1);
  EXPECT_EQ(keys(obj2), Strs());
  JS_FreeValue(ctx, obj);
  JS_FreeValue(ctx, obj2);
}

// ---- deletion --------------------------------------------------------------------------------------------

TEST_F(Properties, DeletionRefusalsAndCompaction) {
  JSValue obj = JS_NewObject(ctx);
  define(obj, "fixed", JS_NewInt32(ctx, 1), 0);
  JSAtom fixed = atom("fixed");
  EXPECT_EQ(JS_DeleteProperty(ctx, obj, fixed, 0), 0);
  EXPECT_EQ(JS_DeleteProperty(ctx, obj, fixed, JS_PROP_THROW), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: could not delete property");
  JSAtom absent = atom("absent");
  // Deleting a name that is not there counts as success, even with JS_PROP_THROW.
  EXPECT_EQ(JS_DeleteProperty(ctx, obj, absent, JS_PROP_THROW), 1);
  // Null cannot be converted to an object, and that is an exception even with flags 0, unlike the
  // refusal for "fixed" above.
  EXPECT_EQ(JS_DeleteProperty(ctx, JS_NULL, absent, 0), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: cannot convert to object");
  JS_FreeAtom(ctx, absent);
  JS_FreeAtom(ctx, fixed);
  JS_FreeValue(ctx, obj);

  // deleting 8 of 16 compacts the shape; the others keep their order
  JSValue o = JS_NewObject(ctx);
  std::vector<JSAtom> atoms;
  for (int i = 0; i < 16; i++) {
    atoms.push_back(JS_NewAtom(ctx, ("p" + std::to_string(i)).c_str()));
    JS_DefinePropertyValue(ctx, o, atoms.back(), JS_NewInt32(ctx, i), JS_PROP_C_W_E);
  }
  // Removes the even-numbered keys p0, p2 and so on up to p14, so the gaps are spread through the
  // table rather than gathered at one end.
  for (int i = 0; i < 8; i++) EXPECT_EQ(JS_DeleteProperty(ctx, o, atoms[i * 2], 0), 1);
  // The shape is fetched after the deletions, since a deletion may give the object another shape
  // and an earlier pointer could be stale.
  JSShape* sh = JS_VALUE_GET_OBJ(o)->shape;
  EXPECT_EQ(sh->prop_count, 8);
  EXPECT_EQ(sh->deleted_prop_count, 0);
  EXPECT_EQ(keys(o), Strs({"p1", "p3", "p5", "p7", "p9", "p11", "p13", "p15"}));
  // The last key is checked for its value as well: compaction moves values together with their
  // keys, and a mismatch would show up here.
  EXPECT_EQ(get(o, "p15"), "15");
  for (JSAtom a : atoms) JS_FreeAtom(ctx, a);
  JS_FreeValue(ctx, o);
}

// ---- own keys --------------------------------------------------------------------------------------------

TEST_F(Properties, OwnKeysComeIntegersStringsSymbols) {
  JSValue obj = JS_NewObject(ctx);
  JSAtom desc = JS_NewAtom(ctx, "sym");
  JSValue sym = JS_NewSymbolFromAtom(ctx, desc, JS_ATOM_TYPE_SYMBOL);
  JS_FreeAtom(ctx, desc);
  // The definitions are deliberately out of order: a string, an index, the symbol, then more of
  // both. The listing can only come out right if the engine sorts the groups itself.
  define(obj, "b", JS_NewInt32(ctx, 1), JS_PROP_C_W_E);
  define(obj, "2", JS_NewInt32(ctx, 0), JS_PROP_C_W_E);
  JSAtom sym_atom = JS_ValueToAtom(ctx, sym);
  JS_DefinePropertyValue(ctx, obj, sym_atom, JS_NewInt32(ctx, 1), JS_PROP_C_W_E);
  define(obj, "a", JS_NewInt32(ctx, 1), JS_PROP_C_W_E);
  define(obj, "1", JS_NewInt32(ctx, 0), JS_PROP_C_W_E);
  define(obj, "4294967295", JS_NewInt32(ctx, 0), JS_PROP_C_W_E);  // not an index: a string key
  define(obj, "4294967294", JS_NewInt32(ctx, 0), 0);              // the largest index, not enumerable
  // Indexes ascend by value whatever their order of creation, so 4294967294 comes third although
  // it was defined last. The string keys keep their creation order: b, a, 4294967295.
  EXPECT_EQ(keys(obj), Strs({"1", "2", "4294967294", "b", "a", "4294967295", "@sym"}));
  EXPECT_EQ(keys(obj, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY), Strs({"1", "2", "b", "a", "4294967295"}));
  EXPECT_EQ(keys(obj, JS_GPN_SYMBOL_MASK), Strs({"@sym"}));
  // the array of keys, of values, of pairs
  JSValue arr = JS_GetOwnPropertyNames2(ctx, obj, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY, 1);
  // Five enumerable string keys give five elements, 0 to 4. "length" appears as well because the
  // helper also lists non-enumerable keys.
  EXPECT_EQ(keys(arr), Strs({"0", "1", "2", "3", "4", "length"}));
  // The enumerable keys run 1, 2, b, a, 4294967295, so position 3 belongs to "a", whose value is
  // 1. The indexes hold 0, which tells them apart from their neighbours.
  EXPECT_EQ(get(arr, "3"), "1");
  JS_FreeValue(ctx, arr);
  arr = JS_GetOwnPropertyNames2(ctx, obj, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY, 2);
  // The same position 3 in the array of pairs is ["a", 1].
  JSValue pair = JS_GetPropertyUint32(ctx, arr, 3);
  EXPECT_EQ(get(pair, "0"), "a");
  EXPECT_EQ(get(pair, "1"), "1");
  JS_FreeValue(ctx, pair);
  JS_FreeValue(ctx, arr);
  JS_FreeAtom(ctx, sym_atom);
  JS_FreeValue(ctx, sym);

  // an array with extra properties: its elements, then length, then the rest
  JSValue array = JS_NewArray(ctx);
  JS_SetPropertyUint32(ctx, array, 0, JS_NewString(ctx, "x"));
  JS_SetPropertyUint32(ctx, array, 1, JS_NewString(ctx, "y"));
  define(array, "z", JS_NewInt32(ctx, 1), JS_PROP_C_W_E);
  // A named property goes into the shape and leaves the vector of elements alone.
  EXPECT_TRUE(JS_VALUE_GET_OBJ(array)->fast_array);
  EXPECT_EQ(keys(array), Strs({"0", "1", "length", "z"}));
  // and after it gave up its fast vector, with a late small index
  define(array, "5", JS_NewInt32(ctx, 1), JS_PROP_C_W_E);
  define(array, "3", JS_NewInt32(ctx, 1), JS_PROP_C_W_E);
  EXPECT_FALSE(JS_VALUE_GET_OBJ(array)->fast_array);
  EXPECT_EQ(keys(array), Strs({"0", "1", "3", "5", "length", "z"}));
  EXPECT_EQ(keys(JS_NewInt32(ctx, 1)), Strs({"!TypeError: not an object"}));
  JS_FreeValue(ctx, array);
  JS_FreeValue(ctx, obj);

  // a String object lists its characters
  JSValue text = JS_NewString(ctx, "ab");
  JSValue str = JS_ToObject(ctx, text);
  JS_FreeValue(ctx, text);
  JS_VALUE_GET_OBJ(str)->is_exotic = 1;  // as the String class's handlers make it
  EXPECT_EQ(keys(str), Strs({"0", "1", "length"}));
  JS_FreeValue(ctx, str);
}

// An exotic class that reports two keys of its own and answers "not
// handled" from its definition and has-property handlers.
struct exotic_class : Properties {
  // Static because the handlers are static functions and the id is needed both in SetUp, where it
  // is assigned, and in the test body.
  static inline JSClassID class_id = 0;
  // Gives 1 when the name belongs to the handler and 0 when it does not. The descriptor may be
  // null, when only presence is asked, and must then not be touched.
  static int get_own(JSContext* c, JSPropertyDescriptor* desc, JSValueConst, JSAtom prop) {
    char buf[64];
    std::string name = JS_AtomGetStr(c, buf, sizeof(buf), prop);
    if (name != "virt" && name != "hidden") return 0;
    if (desc) {
      // "virt" can be listed and written, "hidden" neither; the listing and write tests rest on
      // this difference.
      desc->flags = name == "virt" ? JS_PROP_ENUMERABLE | JS_PROP_WRITABLE : 0;
      // A new string is made on each call, and its reference goes to whoever asked for the
      // descriptor.
      desc->value = JS_NewString(c, "virtual");
      desc->getter = desc->setter = JS_UNDEFINED;
    }
    return 1;
  }
  // The table and its atoms pass to the caller, which is why the table comes from js_malloc and
  // each atom has a reference of its own. The zero in each entry makes no claim about
  // enumerability; that is learned through get_own.
  static int get_names(JSContext* c, JSPropertyEnum** ptab, uint32_t* plen, JSValueConst) {
    JSPropertyEnum* tab = static_cast<JSPropertyEnum*>(js_malloc(c, 2 * sizeof(JSPropertyEnum)));
    tab[0] = {0, JS_NewAtom(c, "virt")};
    tab[1] = {0, JS_NewAtom(c, "hidden")};
    *ptab = tab;
    *plen = 2;
    return 0;
  }
  // This answer hands the definition back to the engine, which carries on as for an ordinary
  // object.
  static int define_own(JSContext*, JSValueConst, JSAtom, JSValueConst, JSValueConst, JSValueConst, int) {
    return JS_EXOTIC_NOT_HANDLED;
  }
  static int has(JSContext*, JSValueConst, JSAtom) { return JS_EXOTIC_NOT_HANDLED; }
  void SetUp() override {
    // The base set-up comes first, as it provides the runtime in which the class is registered.
    Properties::SetUp();
    // Both tables are static because the registered class refers to the handlers for as long as
    // the runtime uses it.
    static const JSClassExoticMethods em = {get_own, get_names, nullptr, define_own, has, nullptr, nullptr};
    static const JSClassDef def = {"Exotic", nullptr, nullptr, nullptr, &em};
    // The id must be assigned before JS_NewClass registers the class under it.
    JS_NewClassID(&class_id);
    ASSERT_EQ(JS_NewClass(rt, class_id, &def), 0);
  }
};

TEST_F(exotic_class, HandlersAnswerAndNotHandledFallsThrough) {
  JSValue obj = JS_NewObjectClass(ctx, class_id);
  ASSERT_TRUE(JS_VALUE_GET_OBJ(obj)->is_exotic);
  define(obj, "own", JS_NewInt32(ctx, 1), JS_PROP_C_W_E);  // 12345: an ordinary property is added
  EXPECT_EQ(get(obj, "own"), "1");
  EXPECT_EQ(get(obj, "virt"), "virtual");
  JSAtom a = atom("own");
  EXPECT_EQ(JS_HasProperty(ctx, obj, a), 1);  // 12345 lets the own properties decide
  JS_FreeAtom(ctx, a);
  a = atom("virt");
  EXPECT_EQ(JS_HasProperty(ctx, obj, a), 1);
  // the handler's keys follow the shape's, enumerability asked of them
  EXPECT_EQ(keys(obj), Strs({"own", "virt", "hidden"}));
  // "hidden" drops out because get_own reports it without the enumerable attribute.
  EXPECT_EQ(keys(obj, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY), Strs({"own", "virt"}));
  // a write finds the writable handler property and defines the value on
  // the receiver: a new own property with no attribute set
  EXPECT_EQ(JS_SetProperty(ctx, obj, a, JS_NewInt32(ctx, 2)), 1);
  EXPECT_EQ(get(obj, "virt"), "2");
  EXPECT_EQ(jstest::own_flags(obj, a), 0);
  JS_FreeAtom(ctx, a);
  // "virt" now appears twice, once from the object's shape and once from the handler: the two
  // lists are joined without removing duplicates.
  EXPECT_EQ(keys(obj), Strs({"own", "virt", "virt", "hidden"}));
  // Both "virt" entries disappear, as the object's own property is found before the handler is
  // asked, and it is not enumerable.
  EXPECT_EQ(keys(obj, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY), Strs({"own"}));
  // a non-extensible exotic object refuses new properties
  JS_PreventExtensions(ctx, obj);
  EXPECT_EQ(define(obj, "late", JS_NewInt32(ctx, 1), JS_PROP_C_W_E | JS_PROP_THROW), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: object is not extensible");
  JS_FreeValue(ctx, obj);
}

// ---- private fields ------------------------------------------------------------------------------------------

TEST_F(Properties, PrivateFields) {
  JSValue obj = JS_NewObject(ctx);
  JSAtom desc = JS_NewAtom(ctx, "#x");
  JSValue name = JS_NewSymbolFromAtom(ctx, desc, JS_ATOM_TYPE_PRIVATE);
  JS_FreeAtom(ctx, desc);
  // Setting a private field does not create it; the field has to be defined first.
  EXPECT_EQ(JS_SetPrivateField(ctx, obj, name, JS_NewInt32(ctx, 1)), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: private class field '#x' does not exist");
  // Success is 0 here, not the 1 that ordinary property definition gives.
  EXPECT_EQ(JS_DefinePrivateField(ctx, obj, name, JS_NewInt32(ctx, 1)), 0);
  // A second definition is refused and the value stays, so changing a field is left to
  // JS_SetPrivateField, as the next write of 3 shows.
  EXPECT_EQ(JS_DefinePrivateField(ctx, obj, name, JS_NewInt32(ctx, 2)), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: private class field '#x' already exists");
  EXPECT_EQ(JS_SetPrivateField(ctx, obj, name, JS_NewInt32(ctx, 3)), 0);
  EXPECT_EQ(JS_GetPrivateField(ctx, obj, name), JS_NewInt32(ctx, 3));
  EXPECT_EQ(keys(obj), Strs());  // private keys are not listed by default
  EXPECT_EQ(keys(obj, JS_GPN_PRIVATE_MASK).size(), 1u);
  EXPECT_TRUE(JS_IsException(JS_GetPrivateField(ctx, obj, JS_NewInt32(ctx, 1))));
  EXPECT_EQ(take_error(ctx), "TypeError: not a symbol");
  // A string is passed because it is reference-counted: if the failing path kept it, the leak
  // report would show it, which an integer could not do.
  EXPECT_EQ(JS_DefinePrivateField(ctx, JS_NewInt32(ctx, 1), name, JS_NewString(ctx, "released")), -1);
  EXPECT_EQ(take_error(ctx), "TypeError: not an object");
  JS_FreeValue(ctx, name);
  JS_FreeValue(ctx, obj);
}

// ---- accessor pairs and lazy words ---------------------------------------------------------------------------

// An accessor's slot points to the pair of its functions and a lazy
// property's slot is one word: each row changes accessors the ways a
// program can (defined, redefined in part, turned into data and back,
// deleted, frozen, on a prototype read through the caches, through a
// proxy, with the collector running) and reads what came of it; the
// fixture's leak report must stay empty.
TEST_F(Properties, AccessorPairsFollowEveryChangeOfTheirProperty) {
  // Gives the scripts the gc() function that several rows call.
  define_gc();
  struct row {
    const char* name;
    const char* src;
    const char* expected;
  };
  // The rows share one context, so global variables and changed built-ins carry over; each row
  // sets up its own variables, and those altering RegExp.prototype stand last. Some results are
  // sums. The getter redefined mid-loop is read 25 times as 1 (i from 0 to 24) and 25 times as
  // 100, giving 2525. The kept cycles are 0, 10, up to 90, giving 450. In the collector row, even
  // objects hold their index, object 1 is deleted and reads as an empty text, and object 3 still
  // has its getter.
  const row rows[] = {
      {"a literal's getter and setter",
       "var o = {v: 1, get x() { return this.v * 10; }, set x(a) { this.v = a; }}; o.x = 4; [o.x, o.v].join()", "40,4"},
      {"a getter redefined alone keeps the setter",
       "var log = []; var o = {}; Object.defineProperty(o, 'x', {get() { return 1; }, set(v) { log.push(v); },"
       " configurable: true}); Object.defineProperty(o, 'x', {get() { return 2; }}); o.x = 7;"
       "[o.x, log.join(), typeof Object.getOwnPropertyDescriptor(o, 'x').set].join()",
       "2,7,function"},
      {"a setter redefined alone keeps the getter",
       "var log = []; var o = {}; Object.defineProperty(o, 'x', {get() { return 1; }, configurable: true});"
       "Object.defineProperty(o, 'x', {set(v) { log.push(v); }}); o.x = 8; [o.x, log.join()].join()",
       "1,8"},
      {"data made an accessor, data again, then an accessor with a setter only",
       "var o = {x: 1, y: 2}; Object.defineProperty(o, 'x', {get() { return 'g'; }}); var a = o.x;"
       "Object.defineProperty(o, 'x', {value: 3, writable: true}); var b = o.x; o.x = 4; var c = o.x;"
       "Object.defineProperty(o, 'x', {set(v) { this.y = v; }}); o.x = 5;"
       "[a, b, c, String(o.x), o.y, Object.keys(o).join('')].join()",
       "g,3,4,undefined,5,xy"},
      {"an accessor deleted, then data of its name",
       "var o = {get x() { return 1; }, z: 0}; delete o.x; var had = 'x' in o; o.x = 2;"
       "[had, o.x, JSON.stringify(o)].join()",
       "false,2,{\"z\":0,\"x\":2}"},
      {"a frozen accessor takes only its own getter",
       "var g = function () { return 'g'; }; var o = {}; Object.defineProperty(o, 'x', {get: g, configurable: true});"
       "Object.freeze(o); var r = []; try { Object.defineProperty(o, 'x', {get() {}}); } catch (e) {"
       " r.push(e.constructor.name); } Object.defineProperty(o, 'x', {get: g}); r.push(o.x, Object.isFrozen(o));"
       "r.join()",
       "TypeError,g,true"},
      {"a prototype's getter read through the caches, redefined mid-loop",
       "var P = {}; Object.defineProperty(P, 'x', {get() { return 1; }, configurable: true});"
       "var o = Object.create(P); var s = 0; for (var i = 0; i < 50; i++) { s += o.x;"
       " if (i == 24) Object.defineProperty(P, 'x', {get() { return 100; }}); } s",
       "2525"},
      {"a prototype's setter written through the caches, redefined mid-loop",
       "var P = {}; var log = []; Object.defineProperty(P, 'x', {set(v) { log.push('a' + v); }, configurable: true});"
       "var o = Object.create(P); for (var i = 0; i < 4; i++) { o.x = i;"
       " if (i == 1) Object.defineProperty(P, 'x', {set(v) { log.push('b' + v); }}); }"
       "log.join() + ',' + o.hasOwnProperty('x')",
       "a0,a1,b2,b3,false"},
      {"a prototype's accessor made data mid-loop",
       "var P = {get x() { return 1; }}; var o = Object.create(P); var s = [];"
       "for (var i = 0; i < 4; i++) { s.push(o.x); if (i == 1) Object.defineProperty(P, 'x', {value: 'd'}); }"
       "s.join()",
       "1,1,d,d"},
      {"a getter that throws part-way",
       "var n = 0; var o = {get x() { if (++n == 3) throw new Error('third'); return n; }}; var r = [];"
       "try { for (;;) r.push(o.x); } catch (e) { r.push(e.message); } r.join()",
       "1,2,third"},
      {"an accessor defined and described through a proxy",
       "var t = {}; var p = new Proxy(t, {}); Object.defineProperty(p, 'x', {get() { return 'pg'; },"
       " configurable: true}); var d = Object.getOwnPropertyDescriptor(p, 'x');"
       "[t.x, typeof d.get, d.set, Object.getOwnPropertyDescriptor(t, 'x').get === d.get].join()",
       "pg,function,,true"},
      {"cycles through getters kept while reachable, collected after",
       "function mk(i) { var o = {get me() { return o; }, i: i}; return o; } var keep = [];"
       "for (var i = 0; i < 100; i++) { var o = mk(i); if (i % 10 == 0) keep.push(o); } gc(); var s = 0;"
       "for (var j = 0; j < keep.length; j++) s += keep[j].me.me.i; keep = o = null; gc(); s",
       "450"},
      {"a pair's functions live as long as the pair",
       "var o = {}; (function () { var secret = 'kept'; Object.defineProperty(o, 'x', {get: function () {"
       " return secret; }, configurable: true}); })(); gc(); var a = o.x;"
       "Object.defineProperty(o, 'x', {get: function () { return 'new'; }}); gc(); a + ',' + o.x",
       "kept,new"},
      {"the collector while an accessor is made data and deleted",
       "var os = []; for (var i = 0; i < 30; i++) { var o = {get x() { return os; }}; os.push(o); }"
       "for (var i = 0; i < 30; i += 2) Object.defineProperty(os[i], 'x', {value: i}); gc();"
       "for (var i = 1; i < 30; i += 4) delete os[i].x; gc();"
       "[os[0].x, os[2].x, os[1].x, os[3].x === os].join()",
       "0,2,,true"},
      {"a strict function's arguments throw from callee on every call",
       "function f() { 'use strict'; try { arguments.callee; return 'read'; } catch (e) {"
       " var d = Object.getOwnPropertyDescriptor(arguments, 'callee'); return e.constructor.name + (d.get === d.set);"
       " } } [f(), f(1), f(1, 2)].join()",
       "TypeErrortrue,TypeErrortrue,TypeErrortrue"},
      {"a built-in getter read and called",
       "var m = new Map([[1, 2]]); var g = Object.getOwnPropertyDescriptor(Map.prototype, 'size').get;"
       "[m.size, g.call(m), new Uint8Array(3).length].join()",
       "1,1,3"},
      {"the regular expressions' remembered built-ins see a getter redefined in place",
       "var a = 'aXa'.replace(/a/g, 'b'); Object.defineProperty(RegExp.prototype, 'global', {get() { return false; },"
       " configurable: true}); var b = 'aXa'.replace(/a/g, 'b'); a + ',' + b",
       "bXb,bXa"},
      {"the regular expressions' remembered built-ins see a lazy method replaced",
       "var a = 'aXa'.replace(/a/, 'b'); RegExp.prototype.exec = function () { return null; };"
       "var b = 'aXa'.replace(/a/, 'b'); a + ',' + b",
       "bXa,aXa"},
  };
  for (const row& r : rows) {
    JSValue v = JS_Eval(ctx, r.src, strlen(r.src), "<t>", JS_EVAL_TYPE_GLOBAL);
    // An exception becomes a text beginning with "!", so a row that throws fails with its error
    // message shown instead of stopping the loop.
    std::string got = JS_IsException(v) ? "!" + take_error(ctx) : utf8(ctx, v);
    JS_FreeValue(ctx, v);
    EXPECT_EQ(got, r.expected) << r.name;
  }
}

// The lazy properties of a realm (its built-ins, a bound function's name)
// read, redefined, deleted, frozen or described before their first read,
// each row in a realm of its own; a lazy property is made in the realm that
// defined it, whichever realm reads it.
TEST_F(Properties, LazyRealmPropertiesBeforeTheirFirstRead) {
  struct row {
    const char* name;
    const char* src;
    const char* expected;
  };
  // Most rows touch the property before anything has read it, so the operation meets it in its
  // lazy form. In "redefined" the request mentions only a value, so writable must survive from the
  // lazy entry and reads true. In the last row two binds of foo give two prefixes, "bound bound
  // foo".
  const row rows[] = {
      {"redefined",
       "Object.defineProperty(Math, 'max', {value: 7}); [Math.max,"
       " Object.getOwnPropertyDescriptor(Math, 'max').writable].join()",
       "7,true"},
      {"deleted", "var d = delete JSON.stringify; [d, typeof JSON.stringify, 'stringify' in JSON].join()",
       "true,undefined,false"},
      {"made an accessor", "Object.defineProperty(Array.prototype, 'map', {get() { return 'g'; }}); [].map", "g"},
      {"read through a prototype in a loop, then assigned",
       "var s = ''; for (var i = 0; i < 3; i++) s += typeof [].indexOf; Array.prototype.indexOf = 5; s + [].indexOf",
       "functionfunctionfunction5"},
      {"described",
       "var d = Object.getOwnPropertyDescriptor(Object, 'keys');"
       "[typeof d.value, d.value.name, d.enumerable, d.writable].join()",
       "function,keys,false,true"},
      {"frozen with its object", "Object.freeze(Reflect); [typeof Reflect.apply, Object.isFrozen(Reflect)].join()",
       "function,true"},
      {"a bound function's name",
       "function foo() {} var b = foo.bind(null); Object.defineProperty(b, 'name', {value: 'x'});"
       "b.name + ',' + foo.bind(null).bind(null).name",
       "x,bound bound foo"},
  };
  for (const row& r : rows) {
    // The rows replace, delete or freeze built-ins, so each gets a new context in the same
    // runtime; it starts with its built-ins unread, and the fixture's own context stays as it was.
    JSContext* c = JS_NewContext(rt);
    ASSERT_NE(c, nullptr);
    JSValue v = JS_Eval(c, r.src, strlen(r.src), "<t>", JS_EVAL_TYPE_GLOBAL);
    std::string got = JS_IsException(v) ? "!" + take_error(c) : utf8(c, v);
    JS_FreeValue(c, v);
    // The result has been copied into a string and released, so nothing of the row is still held
    // when its context goes.
    JS_FreeContext(c);
    EXPECT_EQ(got, r.expected) << r.name;
  }
  // another realm's method, first read from this one, is made in its own
  JSContext* other = JS_NewContext(rt);
  ASSERT_NE(other, nullptr);
  JSValue other_global = JS_GetGlobalObject(other);
  // The reference from JS_GetGlobalObject passes to this property, so other_global is not freed
  // here.
  JS_SetPropertyStr(ctx, ctx->global_obj, "other", other_global);
  const char src[] =
      "var f = other.Array.prototype.lastIndexOf; [typeof f, f === [].lastIndexOf,"
      " Object.getPrototypeOf(f) === other.Function.prototype].join()";
  // The size without the closing zero byte is the length of the script.
  JSValue v = JS_Eval(ctx, src, sizeof src - 1, "<t>", JS_EVAL_TYPE_GLOBAL);
  // The function differs from this realm's lastIndexOf, and its prototype is the other realm's
  // Function.prototype: being first read from here did not move it.
  EXPECT_EQ(JS_IsException(v) ? "!" + take_error(ctx) : utf8(ctx, v), "function,false,true");
  JS_FreeValue(ctx, v);
  JS_FreeContext(other);
}

// Running out of memory where an accessor's pair or a lazy property's
// record is made, or anywhere after in the same definition, throws the
// engine's out-of-memory error and leaves the object as it was: each row
// fails every allocation in turn until its change goes through.
class OutOfMemory : public jstest::allocator_fixture {
 protected:
  // The pending exception, taken: the out-of-memory error, or null when the
  // error itself found no memory (every allocation after the failing one
  // fails too).
  bool out_of_memory_thrown() {
    std::string e = take_error(ctx);
    return e == "InternalError: out of memory" || e == "null";
  }
};

TEST_F(OutOfMemory, APairOrALazyRecordFailsWithNothingChanged) {
  JSValue getter = JS_NewCFunction2(ctx, receiver_tag, "g", 0, JS_CFUNC_generic, 0);
  JSAtom x = JS_NewAtom(ctx, "x");
  // Static so that the capture-free lambda below can name it, and so that the entry outlives the
  // lazy property that refers to it.
  static const JSCFunctionListEntry entry = JS_PROP_STRING_DEF("x", "made", JS_PROP_C_W_E);
  struct row {
    const char* name;
    // the object before the change, and the change
    void (*prepare)(JSContext*, JSValueConst obj, JSAtom x, JSValueConst getter);
    // The result is that of the definition called: 1 when done, negative when it threw.
    int (*change)(JSContext*, JSValueConst obj, JSAtom x, JSValueConst getter);
    int flags_before;      // -1: no property before
    const char* expected;  // the property read after the change (the getter reads "tag")
  };
  const row rows[] = {
      {"an accessor added", [](JSContext*, JSValueConst, JSAtom, JSValueConst) {},
       [](JSContext* c, JSValueConst obj, JSAtom a, JSValueConst g) {
         return JS_DefineProperty(c, obj, a, JS_UNDEFINED, g, g,
                                  JS_PROP_HAS_GET | JS_PROP_HAS_SET | JS_PROP_HAS_CONFIGURABLE | JS_PROP_CONFIGURABLE);
       },
       -1, "t"},
      {"data made an accessor",
       [](JSContext* c, JSValueConst obj, JSAtom a, JSValueConst) {
         JS_DefinePropertyValue(c, obj, a, JS_NewInt32(c, 1), JS_PROP_C_W_E);
       },
       [](JSContext* c, JSValueConst obj, JSAtom a, JSValueConst g) {
         return JS_DefineProperty(c, obj, a, JS_UNDEFINED, g, JS_UNDEFINED, JS_PROP_HAS_GET);
       },
       JS_PROP_C_W_E, "t"},
      {"a lazy property with an entry of its own", [](JSContext*, JSValueConst, JSAtom, JSValueConst) {},
       [](JSContext* c, JSValueConst obj, JSAtom a, JSValueConst) {
         return JS_DefineAutoInitProperty(c, obj, a, JS_AUTOINIT_ID_PROP, const_cast<JSCFunctionListEntry*>(&entry),
                                          JS_PROP_C_W_E);
       },
       -1, "made"},
  };
  for (const row& r : rows) {
    bool done = false;
    // The round number is how many allocations succeed before the first one fails: round 0 fails
    // the very first, round 1 the second, and so on until the change needs no more than n. The
    // limit of 100 ends the loop should the change keep failing.
    for (long n = 0; !done && n < 100; n++) {
      // A new object each round, so what one failed attempt did cannot influence the next.
      JSValue obj = JS_NewObject(ctx);
      // a hashed shape, shared with the next object: a change must copy it
      r.prepare(ctx, obj, x, getter);
      JSValue twin = JS_NewObject(ctx);
      r.prepare(ctx, twin, x, getter);
      // Failure is switched on just for the change. The preparation above and the checks below
      // need memory of their own.
      test_allocator::fail_after = n;
      int ret = r.change(ctx, obj, x, getter);
      // Must come before any check, since taking the error as text allocates too.
      test_allocator::fail_after = -1;
      if (ret < 0) {
        EXPECT_TRUE(out_of_memory_thrown()) << r.name << " at " << n;
        EXPECT_EQ(jstest::own_flags(obj, x), r.flags_before) << r.name << " at " << n;
        // The row that starts from data must still hold its 1: the slot may not be overwritten
        // before everything the accessor needs has been allocated.
        if (r.flags_before >= 0) EXPECT_EQ(jstest::own_value(obj, x), JS_NewInt32(ctx, 1)) << r.name << " at " << n;
      } else {
        done = true;
        EXPECT_EQ(ret, 1) << r.name;
        EXPECT_NE(jstest::own_flags(obj, x), r.flags_before) << r.name;
        // The tag is added after the change, when memory is available again, so the accessor rows
        // read "t" through receiver_tag. The lazy row ignores it and reads "made".
        JS_DefinePropertyValueStr(ctx, obj, "tag", JS_NewString(ctx, "t"), JS_PROP_C_W_E);
        JSValue v = JS_GetProperty(ctx, obj, x);
        EXPECT_EQ(utf8(ctx, v), r.expected) << r.name;
        JS_FreeValue(ctx, v);
      }
      JS_FreeValue(ctx, twin);
      JS_FreeValue(ctx, obj);
    }
    // Stays false if the change did not succeed within the limit, which would otherwise pass
    // unnoticed.
    EXPECT_TRUE(done) << r.name;
  }
  JS_FreeAtom(ctx, x);
  JS_FreeValue(ctx, getter);
}

// A strict function's arguments object takes a pair for its callee on every
// call: a call failing at any allocation throws out of memory and leaks
// nothing, and the next call sees a whole object.
TEST_F(OutOfMemory, StrictArgumentsFailAnywhereWithNothingLeft) {
  const char src[] =
      "function f(a) { 'use strict'; var d = Object.getOwnPropertyDescriptor(arguments, 'callee');"
      " return arguments.length + ',' + (d.get === d.set) + ',' + typeof d.get; } f(); f(1);";
  // The script also calls f twice, so whatever the first calls set up is there before the loop
  // starts counting allocations.
  JS_FreeValue(ctx, JS_Eval(ctx, src, sizeof src - 1, "<t>", JS_EVAL_TYPE_GLOBAL));
  JSValue f = JS_GetPropertyStr(ctx, ctx->global_obj, "f");
  // Integers carry no reference count, so the arguments need no release.
  JSValue args[] = {JS_NewInt32(ctx, 1), JS_NewInt32(ctx, 2)};
  bool done = false;
  for (long n = 0; !done && n < 200; n++) {
    // Covers the whole call, so a later round fails at a later point: making the arguments object,
    // the descriptor or the result text.
    test_allocator::fail_after = n;
    JSValue v = JS_Call(ctx, f, JS_UNDEFINED, 2, args);
    test_allocator::fail_after = -1;
    if (JS_IsException(v)) {
      EXPECT_TRUE(out_of_memory_thrown()) << n;
    } else {
      done = true;
      // Two arguments were passed, so the length is 2. Getter and setter of "callee" are one and
      // the same function, hence "true,function".
      EXPECT_EQ(utf8(ctx, v), "2,true,function");
    }
    // Runs in both branches, as freeing the exception marker does nothing.
    JS_FreeValue(ctx, v);
  }
  EXPECT_TRUE(done);
  JS_FreeValue(ctx, f);
}

}  // namespace
