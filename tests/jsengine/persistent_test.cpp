// Persistence records: statuses, the reading and modifying rules that load
// a stub through the storage, and the release hook when an object dies.
#include "tests/jsengine/js_test_support.h"

#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_persistent.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"

namespace {

using jstest::js_fixture;

// A fake storage records what the engine's persistence hooks do, and the tests compare that record
// with what they expect. Most tests attach a record to an object with JS_SetPersistent, trigger
// the engine through a rule call, a script or a property write, and then read the counters and
// statuses the hooks left in one global log. The fixture clears that log and installs the hooks
// before each test, while tests with several rounds clear it again between rounds. The last test
// runs without the fixture, to cover an engine that has no storage.
struct storage_log {
  int loads = 0;
  int releases = 0;
  int changes = 0;
  int status_seen_by_change = 0;
  int status_seen_by_loader = 0;
  std::string released_value;
};
storage_log storage;

int test_load(JSContext* ctx, JSValueConst obj) {
  storage.loads++;
  // Sampled before this hook sets any status itself, so a value of JS_PERSISTENT_LOADING shows
  // that the engine had marked the object before calling the loader.
  storage.status_seen_by_loader = js_is_persistent(obj, nullptr, nullptr);
  // The loader marks the object as loading, then fills it with ordinary
  // writes.
  JS_SetPersistentStatus(obj, JS_PERSISTENT_LOADING);
  JS_SetPropertyStr(ctx, obj, "filled", JS_NewInt32(ctx, 1));
  // Must come after the writes: a write to a loading object leaves it JS_PERSISTENT_MODIFIED, so
  // without this line a stub that was only read would end up looking changed.
  JS_SetPersistentStatus(obj, JS_PERSISTENT_LOADED);
  return 1;
}

void test_change(JSContext*, JSValueConst obj) {
  storage.changes++;
  // The engine updates the status before it calls this hook, so the tests expect
  // JS_PERSISTENT_MODIFIED here, not the status from before the write.
  storage.status_seen_by_change = JS_GetPersistent(obj, nullptr, nullptr);
}

int test_release(JSRuntime* rt, JSObject* p, JSValueConst obj) {
  storage.releases++;
  // the object is still whole when the storage writes it back
  JSValue v = jstest::own_value(obj, JS_ATOM_value);
  // Objects without a string under this key leave released_value as it was.
  if (JS_IsString(v)) storage.released_value = std::string(reinterpret_cast<char*>(js_str8(JS_VALUE_GET_STRING(v))));
  // Status 0 removes the record while the object is being destroyed.
  JS_SetPersistentRT(rt, obj, nullptr, nullptr, 0);
  (void)p;
  return 0;
}

class Persistence : public js_fixture {
 protected:
  void SetUp() override {
    js_fixture::SetUp();
    storage = {};
    // The leading 0 names no extra storage class, so only plain objects and arrays can be
    // persisted until a test installs other hooks.
    JSPersistentStorageHooks hooks = {0, test_load, test_release, test_change};
    JS_SetPersistentStorageHooks(&hooks);
  }
  void TearDown() override {
    // The hooks stay installed until the base teardown is done, so an object that dies during it
    // still reaches test_release.
    js_fixture::TearDown();
    JS_SetPersistentStorageHooks(nullptr);
  }
  // Only its address matters, as the identity of the storage; the value is never read.
  int storage_tag = 0;
};

TEST_F(Persistence, ReadingAStubLoadsItOnce) {
  JSValue obj = JS_NewObject(ctx);
  ASSERT_EQ(JS_SetPersistent(ctx, obj, &storage_tag, nullptr, JS_PERSISTENT_NOT_LOADED), 1);
  js_persistent_read_rule(ctx, JS_VALUE_GET_OBJ(obj));
  EXPECT_EQ(storage.loads, 1);
  EXPECT_EQ(js_is_persistent(obj, nullptr, nullptr), JS_PERSISTENT_LOADED);
  js_persistent_read_rule(ctx, JS_VALUE_GET_OBJ(obj));
  EXPECT_EQ(storage.loads, 1);
  JS_FreeValue(ctx, obj);
  EXPECT_EQ(storage.releases, 1);
}

TEST_F(Persistence, ReadingThePrototypeOfAStubLoadsIt) {
  // instanceof and getPrototypeOf look at the prototype, which a stub only
  // has once it is loaded.
  const char* reads[] = {"Object.getPrototypeOf(o)", "o instanceof Object"};
  for (const char* expr : reads) {
    storage = {};
    JSValue obj = JS_NewObject(ctx);
    JS_SetPersistent(ctx, obj, &storage_tag, nullptr, JS_PERSISTENT_NOT_LOADED);
    JSValue global = JS_GetGlobalObject(ctx);
    // The global takes over the only reference to obj, which is why obj is not freed here;
    // deleting the property below lets it go.
    JS_SetPropertyStr(ctx, global, "o", obj);
    JS_FreeValue(ctx, JS_Eval(ctx, expr, strlen(expr), "<read>", JS_EVAL_TYPE_GLOBAL));
    EXPECT_EQ(storage.loads, 1) << expr;
    JSAtom o = JS_NewAtom(ctx, "o");
    JS_DeleteProperty(ctx, global, o, 0);
    JS_FreeAtom(ctx, o);
    JS_FreeValue(ctx, global);
  }
}

TEST_F(Persistence, AFieldSiteOfManyKindsReadsAStubThroughTheLoader) {
  // the site answered for two kinds of objects holding its key in one slot,
  // and the stub holds it there too
  const char* kinds =
      "function A(v) { this.a = 0; this.x = v; } function B(v) { this.b = 0; this.x = v; }"
      "function rd(o) { return o.x; } rd(new A(1)); rd(new B(2)); var o = { c: 0, x: 3 };";
  // Both constructors put x second, after a or b, and o puts it second after c. The two warm-up
  // calls teach the read in rd both layouts before o becomes a stub.
  JS_FreeValue(ctx, JS_Eval(ctx, kinds, strlen(kinds), "<kinds>", JS_EVAL_TYPE_GLOBAL));
  JSValue global = JS_GetGlobalObject(ctx);
  JSValue obj = JS_GetPropertyStr(ctx, global, "o");
  ASSERT_EQ(JS_SetPersistent(ctx, obj, &storage_tag, nullptr, JS_PERSISTENT_NOT_LOADED), 1);
  JSValue r = JS_Eval(ctx, "rd(o)", 5, "<read>", JS_EVAL_TYPE_GLOBAL);
  // This is the check that catches a skipped loader: the slot already holds 3, so a fast path that
  // ignored the record would still return the right value, but with no load counted.
  EXPECT_EQ(storage.loads, 1);
  EXPECT_EQ(JS_VALUE_GET_TAG(r), JS_TAG_INT);
  EXPECT_EQ(JS_VALUE_GET_INT(r), 3);
  JS_FreeValue(ctx, r);
  JS_FreeValue(ctx, obj);
  JSAtom o = JS_NewAtom(ctx, "o");
  JS_DeleteProperty(ctx, global, o, 0);
  JS_FreeAtom(ctx, o);
  JS_FreeValue(ctx, global);
}

TEST_F(Persistence, ChangingAStubLoadsItThenMarksItModified) {
  JSValue arr = JS_NewArray(ctx);
  ASSERT_EQ(JS_SetPersistent(ctx, arr, &storage_tag, nullptr, JS_PERSISTENT_NOT_LOADED), 1);
  js_persistent_modify_rule(ctx, JS_VALUE_GET_OBJ(arr));
  EXPECT_EQ(storage.loads, 1);
  EXPECT_EQ(storage.status_seen_by_loader, JS_PERSISTENT_LOADING);
  // The loader left the status at JS_PERSISTENT_LOADED; the rule moves it on to modified only
  // after that.
  EXPECT_EQ(js_is_persistent(arr, nullptr, nullptr), JS_PERSISTENT_MODIFIED);

  JSValue obj = JS_NewObject(ctx);
  JS_SetPersistent(ctx, obj, &storage_tag, nullptr, JS_PERSISTENT_LOADED);
  js_persistent_modify_rule(ctx, JS_VALUE_GET_OBJ(obj));
  EXPECT_EQ(storage.loads, 1);  // a loaded object is not loaded again
  EXPECT_EQ(js_is_persistent(obj, nullptr, nullptr), JS_PERSISTENT_MODIFIED);
  JS_FreeValue(ctx, arr);
  JS_FreeValue(ctx, obj);
}

TEST_F(Persistence, TheChangeHookHearsOfEachFirstChangeButNotOfTheLoader) {
  // status before the change -> whether the storage hears of it
  struct row {
    int status;
    int changes;
    const char* why;
  } rows[] = {{JS_PERSISTENT_NOT_LOADED, 1, "a stub is loaded (its loader's writes unheard), then changed"},
              {JS_PERSISTENT_LOADED, 1, "a loaded object is changed"},
              {JS_PERSISTENT_MODIFIED, 0, "already changed: the storage holds it"},
              {JS_PERSISTENT_LOADING, 0, "a write by the loader itself"}};
  for (const row& r : rows) {
    storage = {};
    JSValue obj = JS_NewObject(ctx);
    JS_SetPersistent(ctx, obj, &storage_tag, nullptr, r.status);
    // For the stub row this one write runs the loader, whose own write of "filled" goes unheard,
    // and then reports the change once, so changes is 1 and not 2.
    JS_SetPropertyStr(ctx, obj, "x", JS_NewInt32(ctx, 2));
    EXPECT_EQ(storage.changes, r.changes) << r.why;
    if (r.changes) {
      EXPECT_EQ(storage.status_seen_by_change, JS_PERSISTENT_MODIFIED) << r.why;
    }
    EXPECT_EQ(JS_GetPersistent(obj, nullptr, nullptr), JS_PERSISTENT_MODIFIED) << r.why;
    JS_FreeValue(ctx, obj);
  }
  // Array methods and deletions are changes too.
  storage = {};
  JSValue arr = JS_NewArray(ctx);
  // The element is stored before the record is attached, so this write is not counted, and pop
  // then has something to remove.
  JS_SetPropertyUint32(ctx, arr, 0, JS_NewInt32(ctx, 1));
  JS_SetPersistent(ctx, arr, &storage_tag, nullptr, JS_PERSISTENT_LOADED);
  JSValue pop = JS_GetPropertyStr(ctx, arr, "pop");
  JS_FreeValue(ctx, JS_Call(ctx, pop, arr, 0, nullptr));
  JS_FreeValue(ctx, pop);
  JSValue obj = JS_NewObject(ctx);
  JS_SetPropertyStr(ctx, obj, "y", JS_NewInt32(ctx, 1));
  JS_SetPersistent(ctx, obj, &storage_tag, nullptr, JS_PERSISTENT_LOADED);
  JSAtom y = JS_NewAtom(ctx, "y");
  JS_DeleteProperty(ctx, obj, y, 0);
  JS_FreeAtom(ctx, y);
  // One change comes from pop and one from the deletion.
  EXPECT_EQ(storage.changes, 2);
  JS_FreeValue(ctx, arr);
  JS_FreeValue(ctx, obj);
}

TEST_F(Persistence, OnlyPlainObjectsArraysAndTheStorageClassArePersistable) {
  JSValue map = JS_NewObjectClass(ctx, JS_CLASS_MAP);
  // The prototype is borrowed from the context, so a reference is taken to match the free at the
  // end.
  JSValue fn = JS_DupValue(ctx, ctx->function_proto);
  for (JSValue v : {map, fn, JS_NewInt32(ctx, 1)}) {
    EXPECT_FALSE(js_is_persistable(v));
    EXPECT_FALSE(JS_IsPersistable(v));
    EXPECT_EQ(JS_SetPersistent(ctx, v, &storage_tag, nullptr, JS_PERSISTENT_LOADED), 0);
    EXPECT_EQ(js_is_persistent(v, nullptr, nullptr), 0);
  }
  // The same map is refused above and accepted below: what is persistable depends on the hooks
  // installed when asked, not on when the object was made.
  JSPersistentStorageHooks hooks = {JS_CLASS_MAP, test_load, test_release, test_change};
  JS_SetPersistentStorageHooks(&hooks);
  EXPECT_TRUE(js_is_persistable(map));
  JS_FreeValue(ctx, map);
  JS_FreeValue(ctx, fn);
}

TEST_F(Persistence, RecordsHoldStorageHandleAndStatus) {
  JSValue obj = JS_NewObject(ctx);
  // removing a record that does not exist changes nothing
  EXPECT_EQ(JS_SetPersistentRT(rt, obj, &storage_tag, nullptr, 0), 0);
  EXPECT_EQ(JS_VALUE_GET_OBJ(obj)->persistent, nullptr);
  int handle_tag = 0;
  ASSERT_EQ(JS_SetPersistent(ctx, obj, &storage_tag, &handle_tag, JS_PERSISTENT_MODIFIED), 1);
  void *s = nullptr, *h = nullptr;
  EXPECT_EQ(js_is_persistent(obj, &s, &h), JS_PERSISTENT_MODIFIED);
  EXPECT_EQ(s, &storage_tag);
  EXPECT_EQ(h, &handle_tag);
  // the storage keeps the address of the handle field and updates it there
  void** ref = JS_GetPersistentHandleRef(obj);
  *ref = nullptr;
  // Reading the handle again shows that the write through the reference changed the record itself.
  // Either out pointer may be null when the caller does not need it.
  js_is_persistent(obj, nullptr, &h);
  EXPECT_EQ(h, nullptr);
  JS_SetPersistentStatus(obj, JS_PERSISTENT_NOT_LOADED);
  EXPECT_EQ(js_is_persistent(obj, nullptr, nullptr), JS_PERSISTENT_NOT_LOADED);
  EXPECT_EQ(JS_SetPersistentRT(rt, obj, nullptr, nullptr, 0), 0);
  EXPECT_EQ(js_is_persistent(obj, nullptr, nullptr), 0);
  JS_FreeValue(ctx, obj);
  EXPECT_EQ(storage.releases, 0);  // no record: no release hook
}

TEST_F(Persistence, TheReleaseHookRunsFirstWhenTheObjectDies) {
  JSValue obj = JS_NewObject(ctx);
  JS_DefinePropertyValue(ctx, obj, JS_ATOM_value, JS_NewString(ctx, "payload"), JS_PROP_C_W_E);
  JS_SetPersistent(ctx, obj, &storage_tag, nullptr, JS_PERSISTENT_MODIFIED);
  JS_FreeValue(ctx, obj);
  EXPECT_EQ(storage.releases, 1);
  // The hook could read the property, so it ran before the object's properties were freed.
  EXPECT_EQ(storage.released_value, "payload");
}

TEST_F(Persistence, NoMemoryForARecordLeavesTheObjectOrdinary) {
  JSValue obj = JS_NewObject(ctx);
  // Setting the limit to the memory already in use makes the next allocation fail, which here is
  // the one for the record. The limit is lifted right after, so the checks and cleanup can
  // allocate.
  JS_SetMemoryLimit(rt, rt->malloc_state.malloc_size);
  EXPECT_EQ(JS_SetPersistent(ctx, obj, &storage_tag, nullptr, JS_PERSISTENT_LOADED), 0);
  JS_SetMemoryLimit(rt, SIZE_MAX);
  // Failure is reported by the 0 result alone, with no out-of-memory exception left pending.
  EXPECT_FALSE(jstest::exception_pending(ctx));
  EXPECT_EQ(js_is_persistent(obj, nullptr, nullptr), 0);
  JS_FreeValue(ctx, obj);
}

TEST(PersistenceWithoutStorage, ALoadWithoutAStorageAnswersNotPersistent) {
  // Capturing starts before the runtime exists and is checked after it is freed, so messages
  // printed during shutdown count too.
  jstest::output_capture output;
  JSRuntime* rt = JS_NewRuntime();
  JSContext* ctx = JS_NewContext(rt);
  JSValue obj = JS_NewObject(ctx);
  int tag;
  JS_SetPersistent(ctx, obj, &tag, nullptr, JS_PERSISTENT_NOT_LOADED);
  EXPECT_EQ(js_load_persistent(ctx, obj), -1);
  // The failed load does not stop the modify rule: the stub still ends up marked modified.
  js_persistent_modify_rule(ctx, JS_VALUE_GET_OBJ(obj));
  EXPECT_EQ(js_is_persistent(obj, nullptr, nullptr), JS_PERSISTENT_MODIFIED);
  JS_FreeValue(ctx, obj);  // the record goes with the object
  JS_FreeContext(ctx);
  JS_FreeRuntime(rt);
  EXPECT_EQ(output.text, "");
}

}  // namespace
