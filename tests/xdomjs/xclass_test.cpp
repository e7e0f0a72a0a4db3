// Class registration: one class id per process, prototypes and
// constructors of each context its own, the publication flags, subclasses,
// constructor kinds and built-in modules with and without a default export.
#include "engine/xdomjs/xclass.h"

#include <gtest/gtest.h>

#include "engine/xdomjs/xconv.h"
#include "tests/support/xdomjs_fixture.h"

namespace {

// Registers four classes and two built-in modules in fresh script contexts, then checks from
// script what became visible. The ids are shared by the whole process and start at 0, while
// prototypes and constructors belong to a context. So each test builds its own host and passes its
// context to register_all before it evaluates anything.
JSClassID fixed_id = 0, open_id = 0, child_id = 0, value_id = 0;
const JSClassDef fixed_def = {"Fixed", nullptr, nullptr, nullptr, nullptr};
const JSClassDef open_def = {"Open", nullptr, nullptr, nullptr, nullptr};
const JSClassDef child_def = {"Child", nullptr, nullptr, nullptr, nullptr};
const JSClassDef value_def = {"Pair", nullptr, nullptr, nullptr, nullptr};

JSValue hello(JSContext* ctx, JSValueConst, int, JSValueConst*) { return JS_NewString(ctx, "hello"); }
// Returns a plain number instead of an object, so the same 2 shows up whether script writes Pair()
// or new Pair().
JSValue pair_ctor(JSContext* ctx, JSValueConst, int, JSValueConst*) { return JS_NewInt32(ctx, 2); }
const JSCFunctionListEntry fixed_proto[] = {JS_CFUNC_DEF("hello", 0, hello)};
const JSCFunctionListEntry fixed_static[] = {JS_PROP_INT32_DEF("ANSWER", 42, 0)};
const JSCFunctionListEntry module_funcs[] = {JS_CFUNC_DEF("hello", 0, hello), JS_PROP_INT32_DEF("two", 2, 0)};

// The order matters: the subclass needs both the id and the published constructor of Fixed, so
// Fixed is registered first. Each register_class call hands back a reference that is released
// here.
void register_all(JSContext* ctx) {
  dvjs::class_spec fixed{&fixed_id, &fixed_def, fixed_proto, 1, fixed_static, 1};
  fixed.ctor = dvjs::js_constructor<&fixed_id>;
  JS_FreeValue(ctx, dvjs::register_class(ctx, fixed));
  dvjs::class_spec open{&open_id, &open_def};
  open.ctor = dvjs::js_constructor<&open_id>;
  open.flags = dvjs::publish_replaceable;
  JS_FreeValue(ctx, dvjs::register_class(ctx, open));
  // a subclass published on its parent's constructor under a short name
  dvjs::class_spec child{&child_id, &child_def};
  // Copied by value, so fixed_id must already be assigned. Child brings no function table of its
  // own; hello reaches its instances through this parent.
  child.parent = fixed_id;
  child.ctor = dvjs::js_constructor<&child_id>;
  child.publish_name = "Kid";
  dvjs::hvalue global(JS_GetGlobalObject(ctx));
  dvjs::hvalue fixed_ctor(JS_GetPropertyStr(ctx, global, "Fixed"));
  // The third argument is the object that receives the name, which makes the class Fixed.Kid
  // instead of a global.
  JS_FreeValue(ctx, dvjs::register_class(ctx, child, fixed_ctor));
  dvjs::class_spec pair{&value_id, &value_def};
  pair.ctor = pair_ctor;
  pair.ctor_kind = JS_CFUNC_constructor_or_func;
  JS_FreeValue(ctx, dvjs::register_class(ctx, pair));
  // The last argument adds a default export, an object carrying the same table: d.hello() and the
  // named hello() both work.
  dvjs::register_module(ctx, "@both", module_funcs, 2, true);
  dvjs::register_module(ctx, "@named", module_funcs, 2, false);
}

TEST(Registration, EachContextHasItsOwnPrototypes) {
  dravin_test::test_host one, two;
  register_all(one.context);
  // Kept before the second registration, so that a newly assigned id would show as a difference.
  const JSClassID id = fixed_id;
  register_all(two.context);
  EXPECT_EQ(fixed_id, id);  // one id per process

  dvjs::hvalue a(JS_GetClassProto(one.context, fixed_id)), b(JS_GetClassProto(two.context, fixed_id));
  EXPECT_NE(JSValue(a), JSValue(b));
  // an object of one document's class is no instance of the other's
  dvjs::hvalue obj(JS_NewObjectClass(one.context, int(fixed_id)));
  dvjs::hvalue global_two = two.global_object();
  // JS_SetPropertyStr consumes the value it is given, while obj still owns its reference, hence
  // the duplicate.
  JS_SetPropertyStr(two.context, global_two, "foreign", JS_DupValue(two.context, obj));
  EXPECT_EQ(two.eval("foreign instanceof Fixed"), "false");
  EXPECT_EQ(one.eval("new Fixed() instanceof Fixed && new Fixed().hello()"), "hello");
  EXPECT_EQ(one.eval("Fixed.ANSWER + ':' + (Fixed.prototype.constructor === Fixed)"), "42:true");
}

TEST(Registration, FlagsDecideWhetherAConstructorCanBeReplaced) {
  dravin_test::test_host host;
  register_all(host.context);
  const struct {
    const char* code;
    const char* expected;
  } cases[] = {
      {"Fixed = 1; typeof Fixed", "function"},  // flags 1: not writable
      {"'use strict'; try { Fixed = 1; 'replaced' } catch (e) { e.name }", "TypeError"},
      {"Open = 1; typeof Open", "number"},  // flags 3: a script may replace it
      {"new Fixed.Kid() instanceof Fixed", "true"},
      {"new Fixed.Kid().hello()", "hello"},
      {"typeof Child", "undefined"},  // published under its short name only
      {"class Mine extends Fixed {}; Object.getPrototypeOf(new Mine()) === Mine.prototype", "true"},
      {"Pair() + ':' + new Pair()", "2:2"},  // callable with and without new
      {"try { Fixed() } catch (e) { e.name }", "TypeError"},
  };
  // All rows share one context and run in order, so a global that one row replaces, such as Open,
  // stays replaced for later rows.
  for (const auto& c : cases) EXPECT_EQ(host.eval(c.code), c.expected) << c.code;
}

TEST(Registration, ModulesExportTheirTables) {
  dravin_test::test_host host;
  register_all(host.context);
  // A global var, so that code inside a module can push to it.
  host.eval("var log = [];");
  const struct {
    const char* code;
    const char* expected;
  } cases[] = {
      {"import d, {hello, two} from '@both'; log.push(d.hello() + d.two + hello() + two);", "hello2hello2"},
      {"import {hello} from '@named'; log.push(hello());", "hello"},
      {"import d from '@named'; log.push('default');", ""},
      {"import x from '@missing'; log.push('loaded');", ""},
  };
  for (const auto& c : cases) {
    // Emptied for each row. A failed import stops the module before its body runs, so nothing is
    // pushed and join() gives the empty text.
    host.eval("log = []");
    host.eval_module(c.code, "m.js");
    EXPECT_EQ(host.eval("log.join()"), c.expected) << c.code;
  }
  // The loop ignores what eval_module returns; here the returned error text itself is compared.
  EXPECT_EQ(host.eval_module("import x from '@missing';", "n.js"),
            "throw: ReferenceError: Unknown built-in module '@missing'");
}

}  // namespace
