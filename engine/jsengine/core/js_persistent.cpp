// Persistence records of objects backed by the persistent storage, and the
// reading and modifying rules that load a stub before it is used.
#include "engine/jsengine/core/js_persistent.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"

static JSPersistentStorageHooks js_storage_hooks;

void JS_SetPersistentStorageHooks(const JSPersistentStorageHooks* hooks) {
  if (hooks)
    js_storage_hooks = *hooks;
  else
    memset(&js_storage_hooks, 0, sizeof(js_storage_hooks));
}

// Plain objects, arrays and the storage's own class may carry a record.
bool js_is_persistable(JSValueConst val) {
  if (JS_VALUE_GET_TAG(val) != JS_TAG_OBJECT) return false;
  JSClassID class_id = JS_VALUE_GET_OBJ(val)->class_id;
  return class_id == JS_CLASS_OBJECT || class_id == JS_CLASS_ARRAY ||
         (js_storage_hooks.storage_class_id != 0 && class_id == js_storage_hooks.storage_class_id);
}

JS_BOOL JS_IsPersistable(JSValueConst obj) { return js_is_persistable(obj); }

int JS_GetPersistent(JSValueConst obj, void** pstorage, void** phandle) {
  return js_is_persistent(obj, pstorage, phandle);
}

int js_is_persistent(JSValueConst val, void** pstorage, void** phandle) {
  if (!js_is_persistable(val)) return 0;
  JSPersistentRecord* rec = JS_VALUE_GET_OBJ(val)->persistent;
  if (!rec) return 0;
  if (pstorage) *pstorage = rec->storage;
  if (phandle) *phandle = rec->handle;
  return rec->status;
}

int JS_SetPersistentRT(JSRuntime* rt, JSValueConst obj, void* storage, void* handle, int status) {
  if (!js_is_persistable(obj)) return 0;
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  if (status == 0) {
    if (p->persistent) {
      js_free_rt(rt, p->persistent);
      p->persistent = nullptr;
      js_object_sync_kind(rt, p);
    }
    return 0;
  }
  if (!p->persistent) {
    p->persistent = static_cast<JSPersistentRecord*>(js_malloc_rt(rt, sizeof(JSPersistentRecord)));
    if (!p->persistent) return 0;  // the object stays ordinary; nothing thrown
    js_object_sync_kind(rt, p);
  }
  p->persistent->storage = storage;
  p->persistent->handle = handle;
  p->persistent->status = status;
  return 1;
}

int JS_SetPersistent(JSContext* ctx, JSValueConst obj, void* storage, void* handle, int status) {
  return JS_SetPersistentRT(ctx->rt, obj, storage, handle, status);
}

void** JS_GetPersistentHandleRef(JSValueConst val) {
  js_assert(js_is_persistable(val));
  JSObject* po = JS_VALUE_GET_OBJ(val);
  js_assert(po->persistent);
  return &po->persistent->handle;
}

void JS_SetPersistentStatus(JSValueConst val, int status) {
  js_assert(js_is_persistable(val));
  JSObject* po = JS_VALUE_GET_OBJ(val);
  js_assert(po->persistent);
  js_assert(status);
  po->persistent->status = status;
}

int js_load_persistent(JSContext* ctx, JSValueConst obj) {
  js_assert(js_is_persistable(obj));
  JSObject* p = JS_VALUE_GET_OBJ(obj);
  if (!p->persistent) return -1;
  if (!js_storage_hooks.load) return -1;
  const int r = js_storage_hooks.load(ctx, obj);
  // a loader that failed without saying why still fails the operation
  if (r < 0 && JS_IsNull(ctx->rt->current_exception)) JS_ThrowInternalError(ctx, "stored object cannot be loaded");
  return r;
}

int js_release_persistent(JSRuntime* rt, JSObject* p, JSValueConst obj) {
  if (js_storage_hooks.release) js_storage_hooks.release(rt, p, obj);
  // The record never outlives its object.
  if (p->persistent) {
    js_free_rt(rt, p->persistent);
    p->persistent = nullptr;
    js_object_sync_kind(rt, p);
  }
  return 0;
}

// The load a rule asks for: without a storage there is nothing to read,
// and nothing fails.
static int rule_load(JSContext* ctx, JSObject* p) {
  if (!js_storage_hooks.load) return 0;
  return js_load_persistent(ctx, JS_MKPTR(JS_TAG_OBJECT, p)) < 0 ? -1 : 0;
}

int js_persistent_read_rule(JSContext* ctx, JSObject* p) {
  if (p->persistent && p->persistent->status == JS_PERSISTENT_NOT_LOADED) return rule_load(ctx, p);
  return 0;
}

int js_persistent_modify_rule(JSContext* ctx, JSObject* p) {
  if (!p->persistent) return 0;
  const int was = p->persistent->status;
  if (was == JS_PERSISTENT_NOT_LOADED) {
    p->persistent->status = JS_PERSISTENT_LOADING;
    if (rule_load(ctx, p) < 0) {
      // nothing of a record that cannot be read is changed or written
      if (p->persistent) p->persistent->status = JS_PERSISTENT_NOT_LOADED;
      return -1;
    }
  }
  // Marked modified whether or not the change then succeeds. The loader's
  // own writes (status 2) are not changes the storage must hear of: it
  // sets status 3 when it is done.
  if (!p->persistent) return 0;
  p->persistent->status = JS_PERSISTENT_MODIFIED;
  if (was != JS_PERSISTENT_MODIFIED && was != JS_PERSISTENT_LOADING && js_storage_hooks.modified)
    js_storage_hooks.modified(ctx, JS_MKPTR(JS_TAG_OBJECT, p));
  return 0;
}
