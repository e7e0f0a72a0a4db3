// The module "@storage" and its classes: Storage (one open database),
// Index (shown to scripts as "Storage.Index") and Storage.IndexIterator.
//
// Index keys are converted like stored values, without binding objects: a
// number held as a 32-bit integer is an integer key, other numbers float
// keys, BigInts long keys, Dates date keys, strings string keys. An integer
// given to a "float" or a "long" index is taken as that kind's (exact)
// value; any other mismatch of kinds is refused by the database ("Type of
// the key doesn't match index type", code 4).
//
// An iterator holds its Storage object: after close, or after its index
// changed, using it raises an Error instead of reading what is gone.
//
// A writable open makes the folders the file's path names that are missing
// (for the owner only, 0700), as it makes the file: an application keeps
// its store in a folder of its own below the user's data folder
// (env.path("appdata", ...)), which does not exist on its first run.
#include "engine/jsengine/storage/js_storage.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/jsengine/storage/js_storage_record.h"
#include "engine/jsengine/storage/objstore/db_btree.h"
#include "engine/tool/tl_debug_output.h"

namespace {

// The page pool of a storage `open` makes. Reads past the pool cost a
// copy from the system cache each, and a range of objects over a store of
// some ten megabytes mostly missed a pool of 4 MiB. The pool is one
// anonymous mapping: a page takes memory when it is first read into, so a
// small store costs what it reads.
constexpr size_t poolBytes = 16 << 20;

JSClassID storageClass, indexClass, iteratorClass;
js_storage_trust_check* trustCheck = nullptr;

// --- errors ---------------------------------------------------------------------------

// The first database error of the running call (the script thread's).
struct dbError {
  int code = 0;
  const char* message = nullptr;
};
thread_local dbError lastError;
// The innermost call catching errors (the script thread's), or null.
thread_local js_storage_error_scope* runningScope = nullptr;

void printStorageError(int code, const char* message) {
  std::fprintf(stderr, "Storage error: %d - '%s'\n", code, message);
}

// An error no call catches is printed at once; a call's waits for the call
// to end, which raises it or prints it.
void reportStorageError(int code, const char* message) {
  if (!lastError.code) lastError = {code, message};
  if (runningScope)
    runningScope->note(code, message);
  else
    printStorageError(code, message);
}

// Catches the database errors of one call.
using errorScope = js_storage_error_scope;

// An Error carrying the database's code and message.
JSValue throwDbError(JSContext* ctx, int code, const char* message) {
  JSValue err = JS_NewError(ctx);
  if (JS_IsException(err)) return err;
  JS_DefinePropertyValueStr(ctx, err, "message", JS_NewString(ctx, message ? message : "Storage failure"),
                            JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  JS_DefinePropertyValueStr(ctx, err, "code", JS_NewInt32(ctx, code), JS_PROP_C_W_E);
  return JS_Throw(ctx, err);
}

JSValue throwLastError(JSContext* ctx, const char* fallback) { return js_storage_throw_last(ctx, 3, fallback); }

// --- the storage record ----------------------------------------------------------------

js_storage* storageOf(JSContext* ctx, JSValueConst obj) {
  js_storage* s = static_cast<js_storage*>(JS_GetOpaque(obj, storageClass));
  if (!s) {
    if (JS_GetClassID(obj, nullptr) == storageClass) {
      JS_ThrowTypeError(ctx, "Storage is closed");
    } else {
      JS_ThrowTypeError(ctx, "Storage expected");
    }
  }
  return s;
}

bool checkIdle(JSContext* ctx, js_storage* s) {
  if (!s->busy) return true;
  JS_ThrowInternalError(ctx, "Storage is busy writing its objects");
  return false;
}

// Says how many records a collection at open or close freed, since an
// index never hung on the root is among them: a trace of the engine's,
// shown where debug output is asked for (dvapp --debug), never on the
// user's standard error.
void reportFreed(uint32_t freed) {
  if (freed)
    tool::debug_printf("Storage: %u record%s not reachable from the root freed\n", freed, freed == 1 ? "" : "s");
}

// Closes a storage: its objects are written and detached, the database
// committed and closed, the record freed. Answers false when writing or
// the database failed (the file then keeps its last committed state); a
// script exception (a getter that threw) leaves the storage open and
// answers -1. Without `save` nothing is written: the objects are
// detached as they are and the database goes back to its last commit
// (an application's "Don't save").
int closeStorage(JSContext* ctx, JSValueConst obj, js_storage* s, js_store_mode mode, bool save = true) {
  const int swept = save ? js_commit_sweep(ctx, s, mode) : 0;
  if (swept == -1) return -1;
  js_close_sweep(ctx, s, mode, save);
  JSRuntime* rt = JS_GetRuntime(ctx);
  JS_FreeValueRT(rt, s->root);
  JS_FreeValueRT(rt, s->classes);
  s->root = JS_NULL;
  s->classes = JS_UNDEFINED;
  bool clean = swept == 0;
  // an unwritten object would leave the others dangling; abandoned changes
  // go back to the last commit
  if (!clean || !save) objstore_rollback_store(s->db);
  clean = objstore_commit_store(s->db) && clean;
  // Nothing is held any more: what the root does not reach goes now.
  if (clean) reportFreed(objstore_collect_at_close(s->db));
  clean = objstore_close_store(s->db) && clean;
  s->db = nullptr;
  objstore_hash_free(s->handles);
  JSContext* own = s->ctx;
  delete s;
  JS_SetOpaque(obj, nullptr);
  JS_FreeContext(own);
  return clean ? 1 : 0;
}

void storageFinalizer(JSRuntime*, JSValue obj) {
  js_storage* s = static_cast<js_storage*>(JS_GetOpaque(obj, storageClass));
  if (!s) return;
  // Inside a collection: no script may run. Errors have been printed.
  errorScope errors;
  closeStorage(s->ctx, obj, s, js_store_quiet);
}

void storageMark(JSRuntime* rt, JSValueConst obj, JS_MarkFunc* mark) {
  if (js_storage* s = static_cast<js_storage*>(JS_GetOpaque(obj, storageClass))) {
    JS_MarkValue(rt, s->root, mark);
    JS_MarkValue(rt, s->classes, mark);
    js_storage_mark_shadows(rt, s, mark);
  }
}

// --- Storage methods -------------------------------------------------------------------

// close() and close({save: false}): the second abandons what changed
// since the last commit.
JSValue storageClose(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  js_storage* s = static_cast<js_storage*>(JS_GetOpaque(self, storageClass));
  if (!s) {
    if (JS_GetClassID(self, nullptr) != storageClass) return JS_ThrowTypeError(ctx, "Storage expected");
    return JS_UNDEFINED;  // closed already
  }
  bool save = true;
  if (argc > 0 && JS_IsObject(argv[0])) {
    JSValue v = JS_GetPropertyStr(ctx, argv[0], "save");
    if (JS_IsException(v)) return v;
    const int b = JS_IsUndefined(v) ? 1 : JS_ToBool(ctx, v);
    JS_FreeValue(ctx, v);
    if (b < 0) return JS_EXCEPTION;
    save = b;
  }
  if (!checkIdle(ctx, s)) return JS_EXCEPTION;
  errorScope errors;
  const int r = closeStorage(ctx, self, s, js_store_script, save);
  if (r < 0) return JS_EXCEPTION;
  if (r == 0) return throwLastError(ctx, "Failed to close the storage");
  return JS_TRUE;
}

// commit() and commit({repair: true}): the second writes also over damage
// the storage met (records that could not be read), the application having
// dropped or replaced what it lost.
JSValue storageCommit(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  js_storage* s = storageOf(ctx, self);
  if (!s || !checkIdle(ctx, s)) return JS_EXCEPTION;
  bool repair = false;
  if (argc > 0 && JS_IsObject(argv[0])) {
    JSValue r = JS_GetPropertyStr(ctx, argv[0], "repair");
    if (JS_IsException(r)) return r;
    const int b = JS_ToBool(ctx, r);
    JS_FreeValue(ctx, r);
    if (b < 0) return JS_EXCEPTION;
    repair = b;
  }
  errorScope errors;
  objstore_set_repair(s->db, repair);
  const int swept = js_commit_sweep(ctx, s, js_store_script);
  if (swept == -1) return JS_EXCEPTION;
  // An object that could not be written keeps the transaction open.
  if (swept != 0 || !objstore_commit_store(s->db)) return throwLastError(ctx, "Failed to commit the storage");
  return JS_UNDEFINED;
}

// compact(): commits, frees what no root and no live object reaches, and
// gives the file's free space back; answers the file's size in bytes.
JSValue storageCompact(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
  js_storage* s = storageOf(ctx, self);
  if (!s || !checkIdle(ctx, s)) return JS_EXCEPTION;
  errorScope errors;
  const int swept = js_commit_sweep(ctx, s, js_store_script);
  if (swept == -1) return JS_EXCEPTION;
  if (swept != 0 || !objstore_commit_store(s->db)) return throwLastError(ctx, "Failed to commit the storage");
  // The garbage first: compaction moves what it finds and frees nothing.
  objstore_collect_garbage(s->db);
  uint64_t size = 0;
  if (errors.failed() || !objstore_commit_store(s->db) || !objstore_compact_store(s->db, &size)) {
    return throwLastError(ctx, "Failed to compact the storage");
  }
  return JS_NewFloat64(ctx, double(size));
}

JSValue storageRegisterClass(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  js_storage* s = storageOf(ctx, self);
  if (!s) return JS_EXCEPTION;
  if (argc < 1 || !JS_IsConstructor(ctx, argv[0])) {
    return JS_ThrowTypeError(ctx, "reference to user defined class expected");
  }
  if (!JS_IsObject(s->classes)) {
    s->classes = JS_NewObjectProto(ctx, JS_NULL);
    if (JS_IsException(s->classes)) {
      s->classes = JS_UNDEFINED;
      return JS_EXCEPTION;
    }
  }
  // A native constructor has no script name: it goes under "undefined".
  JSValue name = JS_GetConstructorName(ctx, argv[0]);
  if (JS_IsException(name)) return name;
  const JSAtom key = JS_ValueToAtom(ctx, name);
  JS_FreeValue(ctx, name);
  if (key == JS_ATOM_NULL) return JS_EXCEPTION;
  JSValue proto = JS_GetPropertyStr(ctx, argv[0], "prototype");
  int r = -1;
  if (!JS_IsException(proto)) r = JS_SetPropertyInternal(ctx, s->classes, key, proto, s->classes, JS_PROP_THROW);
  JS_FreeAtom(ctx, key);
  return r < 0 ? JS_EXCEPTION : JS_UNDEFINED;
}

// Index key types: the text scripts use and the stored type.
struct keyType {
  const char* text;
  uint32_t type;
};
constexpr keyType keyTypes[] = {{"string", objstore_string_type},
                                {"integer", objstore_integer_type},
                                {"long", objstore_long_type},
                                {"float", objstore_float_type},
                                {"date", objstore_date_type}};

JSValue storageCreateIndex(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  js_storage* s = storageOf(ctx, self);
  if (!s) return JS_EXCEPTION;
  const char* text = JS_ToCString(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
  if (!text) return JS_EXCEPTION;
  const keyType* kt = nullptr;
  for (const keyType& k : keyTypes) {
    if (std::strcmp(k.text, text) == 0) kt = &k;
  }
  JS_FreeCString(ctx, text);
  if (!kt) return JS_ThrowTypeError(ctx, "invalid Index type");
  bool unique = true;
  if (argc > 1) {
    const int b = JS_ToBool(ctx, argv[1]);
    if (b < 0) return JS_EXCEPTION;
    unique = b;
  }
  errorScope errors;
  const oid_t index = objstore_index_create(s->db, kt->type, unique);
  if (index == 0) return throwLastError(ctx, "Failed to create the index");
  return js_object_for_handle(ctx, s, index, objstore_index_ref_type);
}

JSValue storageGetRoot(JSContext* ctx, JSValueConst self) {
  js_storage* s = static_cast<js_storage*>(JS_GetOpaque(self, storageClass));
  return s ? JS_DupValue(ctx, s->root) : JS_NULL;
}

JSValue storageSetRoot(JSContext* ctx, JSValueConst self, JSValueConst value) {
  js_storage* s = storageOf(ctx, self);
  if (!s || !checkIdle(ctx, s)) return JS_EXCEPTION;
  if (JS_IsNull(value) || JS_IsUndefined(value)) {
    // No root: the next writable open collects everything.
    JS_FreeValue(ctx, s->root);
    s->root = JS_NULL;
    objstore_set_root_handle(s->db, 0);
    return JS_UNDEFINED;
  }
  if (!JS_IsPersistable(value)) return JS_ThrowTypeError(ctx, "the root must be an Object, an Array or an Index");
  const oid_t handle = js_make_persistent(ctx, s, value);
  if (handle == 0) return JS_ThrowTypeError(ctx, "the root cannot be stored in this storage");
  JS_FreeValue(ctx, s->root);
  s->root = JS_DupValue(ctx, value);
  objstore_set_root_handle(s->db, handle);
  return js_store_if_modified(ctx, s, value, js_store_script) < 0 ? JS_EXCEPTION : JS_UNDEFINED;
}

// --- Index ---------------------------------------------------------------------------------

// The storage and handle of an Index receiver bound to an open storage.
js_storage* indexOf(JSContext* ctx, JSValueConst self, oid_t& handle) {
  if (JS_GetClassID(self, nullptr) != indexClass) {
    JS_ThrowTypeError(ctx, "Storage.Index expected");
    return nullptr;
  }
  void* st = nullptr;
  void* h = nullptr;
  if (!JS_GetPersistent(self, &st, &h) || !static_cast<js_storage*>(st)->db) {
    JS_ThrowTypeError(ctx, "the index's storage is closed");
    return nullptr;
  }
  handle = oid_t(reinterpret_cast<uintptr_t>(h));
  return static_cast<js_storage*>(st);
}

// A key converted for an index of `indexType`: the stored form, an integer
// widened to a float or long index's kind.
int toKey(JSContext* ctx, js_storage* s, JSValueConst v, uint32_t indexType, js_stored& key) {
  if (JS_VALUE_GET_TAG(v) == JS_TAG_INT && (indexType == objstore_float_type || indexType == objstore_long_type)) {
    const int32_t i = JS_VALUE_GET_INT(v);
    uint64_t bits;
    if (indexType == objstore_float_type) {
      const double d = i;
      std::memcpy(&bits, &d, 8);
    } else {
      bits = uint64_t(int64_t(i));
    }
    key.release();
    key.type = indexType;
    for (int b = 0; b < 8; ++b) key.scalar[b] = uint8_t(bits >> (8 * b));
    key.ptr = key.scalar;
    key.length = 8;
    return 0;
  }
  return js_to_stored(ctx, s, v, key, false);
}

uint32_t keyTypeOf(js_storage* s, oid_t index) { return objstore_index_key_type(s->db, index); }

JSValue objectsOf(JSContext* ctx, js_storage* s, const oid_t* found, uint32_t n, bool unique) {
  if (unique) return n ? js_object_for_handle(ctx, s, found[0], objstore_object_ref_type) : JS_UNDEFINED;
  JSValue arr = JS_NewArray(ctx);
  for (uint32_t i = 0; i < n && !JS_IsException(arr); ++i) {
    JSValue o = js_object_for_handle(ctx, s, found[i], objstore_object_ref_type);
    if (JS_IsException(o) || JS_DefinePropertyValueUint32(ctx, arr, i, o, JS_PROP_C_W_E) < 0) {
      JS_FreeValue(ctx, arr);
      arr = JS_EXCEPTION;
    }
  }
  return arr;
}

JSValue indexGet(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  oid_t index;
  js_storage* s = indexOf(ctx, self, index);
  if (!s) return JS_EXCEPTION;
  const uint32_t type = keyTypeOf(s, index);
  js_stored key;
  if (toKey(ctx, s, argc > 0 ? argv[0] : JS_UNDEFINED, type, key) < 0) return JS_EXCEPTION;
  oid_t* found = nullptr;
  const uint32_t n =
      objstore_index_find(s->db, index, key.type, key.ptr, key.length, true, key.ptr, key.length, true, &found);
  JSValue result = objectsOf(ctx, s, found, n, objstore_index_is_unique(s->db, index));
  objstore_index_free_found(s->db, found, n);
  return result;
}

JSValue indexSet(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  oid_t index;
  js_storage* s = indexOf(ctx, self, index);
  if (!s) return JS_EXCEPTION;
  JSValueConst obj = argc > 1 ? argv[1] : JS_UNDEFINED;
  if (!JS_IsPersistable(obj) || JS_IsArray(ctx, obj) > 0 || JS_GetClassID(obj, nullptr) == indexClass) {
    return JS_ThrowTypeError(ctx, "index can contain only plain objects");
  }
  bool replace = false;
  if (argc > 2) {
    const int b = JS_ToBool(ctx, argv[2]);
    if (b < 0) return JS_EXCEPTION;
    replace = b;
  }
  const uint32_t type = keyTypeOf(s, index);
  js_stored key;
  if (toKey(ctx, s, argv[0], type, key) < 0) return JS_EXCEPTION;
  const oid_t handle = js_make_persistent(ctx, s, obj);
  if (handle == 0) return JS_FALSE;
  if (js_store_if_modified(ctx, s, obj, js_store_script) < 0) return JS_EXCEPTION;
  return JS_NewBool(ctx, objstore_index_insert(s->db, index, key.ptr, key.type, key.length, handle, replace));
}

JSValue indexDelete(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  oid_t index;
  js_storage* s = indexOf(ctx, self, index);
  if (!s) return JS_EXCEPTION;
  if (argc < 1) return JS_ThrowTypeError(ctx, "no key to delete");
  oid_t object = 0;
  if (argc > 1 && !JS_IsUndefined(argv[1])) {
    // An object the storage does not hold is in no entry.
    if (!js_storage_bound_to(argv[1], s)) return JS_FALSE;
    object = js_storage_handle_of(argv[1]);
  }
  js_stored key;
  if (toKey(ctx, s, argv[0], keyTypeOf(s, index), key) < 0) return JS_EXCEPTION;
  return JS_NewBool(ctx, objstore_index_remove(s->db, index, key.ptr, key.type, key.length, object));
}

JSValue indexClear(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
  oid_t index;
  js_storage* s = indexOf(ctx, self, index);
  if (!s) return JS_EXCEPTION;
  objstore_index_clear(s->db, index);
  return JS_UNDEFINED;
}

JSValue indexLength(JSContext* ctx, JSValueConst self) {
  oid_t index;
  js_storage* s = indexOf(ctx, self, index);
  if (!s) return JS_EXCEPTION;
  if (index == 0) return JS_ThrowTypeError(ctx, "invalid Index");
  oid_t* found = nullptr;
  const uint32_t n = objstore_index_find(s->db, index, keyTypeOf(s, index), nullptr, 0, true, nullptr, 0, true, &found);
  objstore_index_free_found(s->db, found, n);
  return JS_NewUint32(ctx, n);
}

JSValue indexGetType(JSContext* ctx, JSValueConst self) {
  oid_t index;
  js_storage* s = indexOf(ctx, self, index);
  if (!s) return JS_EXCEPTION;
  const uint32_t type = keyTypeOf(s, index);
  for (const keyType& k : keyTypes) {
    if (k.type == type) return JS_NewString(ctx, k.text);
  }
  return JS_NULL;
}

JSValue indexUnique(JSContext* ctx, JSValueConst self) {
  oid_t index;
  js_storage* s = indexOf(ctx, self, index);
  if (!s) return JS_EXCEPTION;
  return JS_NewBool(ctx, objstore_index_is_unique(s->db, index));
}

// --- iterators -----------------------------------------------------------------------------

struct iteratorRecord {
  JSValue storage;  // the Storage object, held
  js_storage* record;
  dbTreeIterator* it;
};

void iteratorFinalizer(JSRuntime* rt, JSValue obj) {
  iteratorRecord* r = static_cast<iteratorRecord*>(JS_GetOpaque(obj, iteratorClass));
  if (!r) return;
  // The iterator owns nothing of the store: freeing it reads nothing.
  objstore_iterator_free(r->it);
  JS_FreeValueRT(rt, r->storage);
  js_free_rt(rt, r);
}

void iteratorMark(JSRuntime* rt, JSValueConst obj, JS_MarkFunc* mark) {
  if (iteratorRecord* r = static_cast<iteratorRecord*>(JS_GetOpaque(obj, iteratorClass))) {
    JS_MarkValue(rt, r->storage, mark);
  }
}

JSValue newIterator(JSContext* ctx, js_storage* s, oid_t index, uint32_t type, const js_stored* low, bool lowInc,
                    const js_stored* high, bool highInc, bool ascending) {
  errorScope errors;
  dbTreeIterator* it =
      objstore_iterator_create(s->db, index, type, low ? low->ptr : nullptr, low ? low->length : 0, lowInc,
                               high ? high->ptr : nullptr, high ? high->length : 0, highInc, ascending);
  if (!it) return throwLastError(ctx, "Failed to open an iterator");
  JSValue obj = JS_NewObjectClass(ctx, int(iteratorClass));
  iteratorRecord* r =
      JS_IsException(obj) ? nullptr : static_cast<iteratorRecord*>(js_mallocz(ctx, sizeof(iteratorRecord)));
  if (!r) {
    objstore_iterator_free(it);
    JS_FreeValue(ctx, obj);
    return JS_EXCEPTION;
  }
  r->storage = JS_DupValue(ctx, s->self);
  r->record = s;
  r->it = it;
  JS_SetOpaque(obj, r);
  return obj;
}

JSValue indexIterator(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
  oid_t index;
  js_storage* s = indexOf(ctx, self, index);
  if (!s) return JS_EXCEPTION;
  return newIterator(ctx, s, index, keyTypeOf(s, index), nullptr, true, nullptr, true, true);
}

JSValue indexSelect(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  oid_t index;
  js_storage* s = indexOf(ctx, self, index);
  if (!s) return JS_EXCEPTION;
  bool flags[3] = {true, true, true};  // ascending, minInclusive, maxInclusive
  for (int i = 0; i < 3; ++i) {
    if (argc > 2 + i) {
      const int b = JS_ToBool(ctx, argv[2 + i]);
      if (b < 0) return JS_EXCEPTION;
      flags[i] = b;
    }
  }
  const uint32_t type = keyTypeOf(s, index);
  js_stored low, high;
  const bool hasLow = argc > 0 && !JS_IsNull(argv[0]) && !JS_IsUndefined(argv[0]);
  const bool hasHigh = argc > 1 && !JS_IsNull(argv[1]) && !JS_IsUndefined(argv[1]);
  if ((hasLow && toKey(ctx, s, argv[0], type, low) < 0) || (hasHigh && toKey(ctx, s, argv[1], type, high) < 0)) {
    return JS_EXCEPTION;
  }
  // The bounds' own kind goes to the database, which refuses one that is
  // not the index's; without bounds, the index's own.
  const uint32_t boundType = hasLow ? low.type : hasHigh ? high.type : type;
  if (hasLow && hasHigh && low.type != high.type) {
    return throwDbError(ctx, 4, "Type of the key doesn't match index type");
  }
  return newIterator(ctx, s, index, boundType, hasLow ? &low : nullptr, flags[1], hasHigh ? &high : nullptr, flags[2],
                     flags[0]);
}

JSValue iteratorNext(JSContext* ctx, JSValueConst self, int, JSValueConst*, int* done, int) {
  iteratorRecord* r = static_cast<iteratorRecord*>(JS_GetOpaque(self, iteratorClass));
  if (!r) return JS_ThrowTypeError(ctx, "Storage.IndexIterator expected");
  js_storage* s = static_cast<js_storage*>(JS_GetOpaque(r->storage, storageClass));
  if (s != r->record || !s->db) return JS_ThrowTypeError(ctx, "the iterator's storage is closed");
  const oid_t handle = objstore_iterator_next(r->it);
  if (handle == 0) {
    if (objstore_iterator_invalidated(r->it)) {
      return JS_ThrowInternalError(ctx, "the index changed while it was being iterated");
    }
    *done = 1;
    return JS_UNDEFINED;
  }
  *done = 0;
  return js_object_for_handle(ctx, s, handle, objstore_object_ref_type);
}

JSValue iteratorSelf(JSContext* ctx, JSValueConst self, int, JSValueConst*) { return JS_DupValue(ctx, self); }

// --- the module ----------------------------------------------------------------------------

const JSCFunctionListEntry storageProto[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Storage", JS_PROP_CONFIGURABLE),
    JS_CFUNC_DEF("close", 1, storageClose),
    JS_CFUNC_DEF("commit", 0, storageCommit),
    JS_CFUNC_DEF("compact", 0, storageCompact),
    JS_CFUNC_DEF("createIndex", 2, storageCreateIndex),
    JS_CFUNC_DEF("registerClass", 1, storageRegisterClass),
    JS_CGETSET_DEF("root", storageGetRoot, storageSetRoot),
};

const JSCFunctionListEntry indexProto[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Storage.Index", JS_PROP_CONFIGURABLE),
    JS_CFUNC_DEF("delete", 2, indexDelete),
    JS_CFUNC_DEF("clear", 0, indexClear),
    JS_CFUNC_DEF("get", 1, indexGet),
    JS_CFUNC_DEF("set", 3, indexSet),
    JS_CFUNC_DEF("select", 5, indexSelect),
    JS_CGETSET_DEF("length", indexLength, nullptr),
    JS_CGETSET_DEF("unique", indexUnique, nullptr),
    JS_CGETSET_DEF("type", indexGetType, nullptr),
    JS_CFUNC_DEF("[Symbol.iterator]", 0, indexIterator),
};

const JSCFunctionListEntry iteratorProto[] = {
    JS_ITERATOR_NEXT_DEF("next", 0, iteratorNext, 0),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Storage.IndexIterator", JS_PROP_CONFIGURABLE),
    JS_CFUNC_DEF("[Symbol.iterator]", 0, iteratorSelf),
};

// The class ids, once per process; the classes, once per runtime; their
// prototypes, once per context.
bool registerClasses(JSContext* ctx) {
  static std::once_flag ids;
  std::call_once(ids, [] {
    JS_NewClassID(&storageClass);
    JS_NewClassID(&indexClass);
    JS_NewClassID(&iteratorClass);
    js_storage_install_hooks(indexClass);
  });
  JSRuntime* rt = JS_GetRuntime(ctx);
  struct cls {
    JSClassID id;
    JSClassDef def;
    const JSCFunctionListEntry* proto;
    int count;
  } classes[] = {
      {storageClass,
       {"Storage", storageFinalizer, storageMark, nullptr, nullptr},
       storageProto,
       int(std::size(storageProto))},
      {indexClass, {"Index", nullptr, nullptr, nullptr, nullptr}, indexProto, int(std::size(indexProto))},
      {iteratorClass,
       {"Storage.IndexIterator", iteratorFinalizer, iteratorMark, nullptr, nullptr},
       iteratorProto,
       int(std::size(iteratorProto))},
  };
  for (const cls& c : classes) {
    if (!JS_IsRegisteredClass(rt, c.id) && JS_NewClass(rt, c.id, &c.def) < 0) return false;
    JSValue have = JS_GetClassProto(ctx, c.id);
    const bool made = JS_IsObject(have);
    JS_FreeValue(ctx, have);
    if (made) continue;
    JSValue proto = JS_NewObject(ctx);
    if (JS_IsException(proto)) return false;
    JS_SetPropertyFunctionList(ctx, proto, c.proto, c.count);
    JS_SetClassProto(ctx, c.id, proto);
  }
  return true;
}

// The handles a storage's live objects hold: a collection keeps them, for
// the script may link any of them in again.
void heldHandles(void* arg, void (*hold)(void* sink, oid_t handle), void* sink) {
  struct visit {
    void (*hold)(void*, oid_t);
    void* sink;
  } v{hold, sink};
  objstore_hash_visit(
      static_cast<js_storage*>(arg)->handles,
      [](const void* key, size_t, void*, void* a) {
        oid_t handle;
        std::memcpy(&handle, key, sizeof handle);
        static_cast<visit*>(a)->hold(static_cast<visit*>(a)->sink, handle);
      },
      &v);
}

JSValue newStorage(JSContext* ctx, dbStore* db, bool writable) {
  if (!db) return throwLastError(ctx, "Failed to open the storage");
  if (!registerClasses(ctx)) {
    objstore_close_store(db);
    return JS_EXCEPTION;
  }
  // Records that the root no longer reaches go with the next commit; say
  // how many, since an index never hung on the root is among them.
  if (writable) reportFreed(objstore_collect_garbage(db));
  JSValue obj = JS_NewObjectClass(ctx, int(storageClass));
  if (JS_IsException(obj)) {
    objstore_close_store(db);
    return obj;
  }
  js_storage* s = new js_storage;
  s->db = db;
  s->ctx = JS_DupContext(ctx);
  s->handles = objstore_hash_create();
  s->self = obj;
  JS_SetOpaque(obj, s);
  // Records that become unreachable go within the session too, as the
  // storage writes.
  if (writable) objstore_set_auto_collect(db, heldHandles, s);
  if (const oid_t root = objstore_root_handle(db)) {
    s->root = js_object_for_handle(ctx, s, root, objstore_record_type(db, root));
  }
  return obj;
}

// Makes the missing folders above the file a path names; a failure is left
// to the open, which then reports it.
void storageMakeParentFolders(const char* path) {
  const std::string p(path);
  if (p.empty() || p[0] == '@') return;  // a segment list, not a file
  for (size_t slash = p.find('/', 1); slash != std::string::npos; slash = p.find('/', slash + 1)) {
    const std::string folder = p.substr(0, slash);
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) continue;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

JSValue storageOpen(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  if (trustCheck && !trustCheck(ctx)) {
    return JS_ThrowTypeError(ctx, "storage files are not available to an untrusted document");
  }
  const char* path = JS_ToCString(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
  if (!path) return JS_EXCEPTION;
  bool writable = true;
  if (argc > 1 && !JS_IsUndefined(argv[1])) {
    const int b = JS_ToBool(ctx, argv[1]);
    if (b < 0) {
      JS_FreeCString(ctx, path);
      return JS_EXCEPTION;
    }
    writable = b;
  }
  errorScope errors;
  if (writable) storageMakeParentFolders(path);
  dbStore* db = objstore_open_store(path, poolBytes, reportStorageError, writable);
  JS_FreeCString(ctx, path);
  return newStorage(ctx, db, writable);
}

const JSCFunctionListEntry moduleExports[] = {
    JS_CFUNC_DEF("open", 2, storageOpen),
};

int moduleInit(JSContext* ctx, JSModuleDef* m) {
  if (!registerClasses(ctx)) return -1;
  return JS_SetModuleExportList(ctx, m, moduleExports, int(std::size(moduleExports)));
}

}  // namespace

JSClassID js_storage_index_class() { return indexClass; }

JSModuleDef* js_storage_module_create(JSContext* ctx, const char* module_name) {
  JSModuleDef* m = JS_NewCModule(ctx, module_name, moduleInit);
  if (!m) return nullptr;
  JS_AddModuleExportList(ctx, m, moduleExports, int(std::size(moduleExports)));
  return m;
}

JSValue js_storage_open_file(JSContext* ctx, dbFile* file, bool writable, size_t pool) {
  errorScope errors;
  return newStorage(ctx, objstore_open_store_on(file, pool ? pool : poolBytes, reportStorageError, writable), writable);
}

void js_storage_set_trust_check(js_storage_trust_check* check) { trustCheck = check; }

js_storage_error_scope::js_storage_error_scope()
    : saved_code(lastError.code), saved_message(lastError.message), outer(runningScope) {
  lastError = {};
  runningScope = this;
}

js_storage_error_scope::~js_storage_error_scope() {
  runningScope = outer;
  lastError = {saved_code, saved_message};
  if (raised) return;
  for (const reported& r : errors) printStorageError(r.code, r.message);
}

void js_storage_error_scope::note(int code, const char* message) { errors.push(reported{code, message}); }

bool js_storage_error_scope::failed() const { return lastError.code != 0; }

int js_storage_error_scope::code() const { return lastError.code; }

JSValue js_storage_throw_last(JSContext* ctx, int code, const char* fallback) {
  // the script hears of what the call met: nothing more is printed of it
  if (runningScope) runningScope->raised = true;
  return lastError.code ? throwDbError(ctx, lastError.code, lastError.message) : throwDbError(ctx, code, fallback);
}
