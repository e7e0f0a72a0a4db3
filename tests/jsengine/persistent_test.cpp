// Persistence records: statuses, the reading and modifying rules that load
// a stub through the storage, and the release hook when an object dies.
#include "tests/jsengine/js_test_support.h"

namespace {

using jstest::js_fixture;

struct storage_log {
  int loads = 0;
  int releases = 0;
  int status_seen_by_loader = 0;
  std::string released_value;
};
storage_log storage;

int test_load(JSContext*, JSValueConst obj) {
  storage.loads++;
  storage.status_seen_by_loader = js_is_persistent(obj, nullptr, nullptr);
  JS_SetPersistentStatus(obj, JS_PERSISTENT_LOADED);
  return 1;
}

int test_release(JSRuntime* rt, JSObject* p, JSValueConst obj) {
  storage.releases++;
  // the object is still whole when the storage writes it back
  JSValue v = jstest::own_value(obj, JS_ATOM_value);
  if (JS_IsString(v)) storage.released_value = std::string(reinterpret_cast<char*>(js_str8(JS_VALUE_GET_STRING(v))));
  JS_SetPersistentRT(rt, obj, nullptr, nullptr, 0);
  (void)p;
  return 0;
}

class Persistence : public js_fixture {
 protected:
  void SetUp() override {
    js_fixture::SetUp();
    storage = {};
    JSPersistentStorageHooks hooks = {0, test_load, test_release};
    JS_SetPersistentStorageHooks(&hooks);
  }
  void TearDown() override {
    js_fixture::TearDown();
    JS_SetPersistentStorageHooks(nullptr);
  }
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

TEST_F(Persistence, ChangingAStubLoadsItThenMarksItModified) {
  JSValue arr = JS_NewArray(ctx);
  ASSERT_EQ(JS_SetPersistent(ctx, arr, &storage_tag, nullptr, JS_PERSISTENT_NOT_LOADED), 1);
  js_persistent_modify_rule(ctx, JS_VALUE_GET_OBJ(arr));
  EXPECT_EQ(storage.loads, 1);
  EXPECT_EQ(storage.status_seen_by_loader, JS_PERSISTENT_LOADING);
  EXPECT_EQ(js_is_persistent(arr, nullptr, nullptr), JS_PERSISTENT_MODIFIED);

  JSValue obj = JS_NewObject(ctx);
  JS_SetPersistent(ctx, obj, &storage_tag, nullptr, JS_PERSISTENT_LOADED);
  js_persistent_modify_rule(ctx, JS_VALUE_GET_OBJ(obj));
  EXPECT_EQ(storage.loads, 1);  // a loaded object is not loaded again
  EXPECT_EQ(js_is_persistent(obj, nullptr, nullptr), JS_PERSISTENT_MODIFIED);
  JS_FreeValue(ctx, arr);
  JS_FreeValue(ctx, obj);
}

TEST_F(Persistence, OnlyPlainObjectsArraysAndTheStorageClassArePersistable) {
  JSValue map = JS_NewObjectClass(ctx, JS_CLASS_MAP);
  JSValue fn = JS_DupValue(ctx, ctx->function_proto);
  for (JSValue v : {map, fn, JS_NewInt32(ctx, 1)}) {
    EXPECT_FALSE(js_is_persistable(v));
    EXPECT_EQ(JS_SetPersistent(ctx, v, &storage_tag, nullptr, JS_PERSISTENT_LOADED), 0);
    EXPECT_EQ(js_is_persistent(v, nullptr, nullptr), 0);
  }
  JSPersistentStorageHooks hooks = {JS_CLASS_MAP, test_load, test_release};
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
  EXPECT_EQ(storage.released_value, "payload");
}

TEST_F(Persistence, NoMemoryForARecordLeavesTheObjectOrdinary) {
  JSValue obj = JS_NewObject(ctx);
  JS_SetMemoryLimit(rt, rt->malloc_state.malloc_size);
  EXPECT_EQ(JS_SetPersistent(ctx, obj, &storage_tag, nullptr, JS_PERSISTENT_LOADED), 0);
  JS_SetMemoryLimit(rt, SIZE_MAX);
  EXPECT_FALSE(jstest::exception_pending(ctx));
  EXPECT_EQ(js_is_persistent(obj, nullptr, nullptr), 0);
  JS_FreeValue(ctx, obj);
}

TEST(PersistenceWithoutStorage, ALoadWithoutAStorageAnswersNotPersistent) {
  jstest::output_capture output;
  JSRuntime* rt = JS_NewRuntime();
  JSContext* ctx = JS_NewContext(rt);
  JSValue obj = JS_NewObject(ctx);
  int tag;
  JS_SetPersistent(ctx, obj, &tag, nullptr, JS_PERSISTENT_NOT_LOADED);
  EXPECT_EQ(js_load_persistent(ctx, obj), -1);
  js_persistent_modify_rule(ctx, JS_VALUE_GET_OBJ(obj));
  EXPECT_EQ(js_is_persistent(obj, nullptr, nullptr), JS_PERSISTENT_MODIFIED);
  JS_FreeValue(ctx, obj);  // the record goes with the object
  JS_FreeContext(ctx);
  JS_FreeRuntime(rt);
  EXPECT_EQ(output.text, "");
}

} // namespace
