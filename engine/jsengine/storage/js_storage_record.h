// The script storage's own record of one open Storage, and the operations
// its files share: value conversion (js_storage_values.cpp), persistent
// objects (js_storage_objects.cpp) and the script classes
// (js_storage_classes.cpp).
//
// An object bound to a storage carries the engine's persistence record:
// the js_storage, its 32-bit handle (kept in the record's pointer-sized
// handle field) and a status (1 not loaded, 2 loading, 3 loaded, 4
// modified). The handle table finds the one live object of a handle; it
// holds no references. A modified object is held by the storage (one
// reference in `dirty`) until it is written, so the engine's release hook
// only ever sees objects with nothing to write.
#pragma once

#include <cstdint>

#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/storage/objstore/objstore.h"
#include "engine/tool/tl_array.h"

struct js_storage {
  dbStore* db = nullptr;
  JSContext* ctx = nullptr;        // a counted reference, released at close
  dbHashTable* handles = nullptr;  // handle -> live bound object
  JSValue classes = JS_UNDEFINED;  // class name -> prototype; undefined until registerClass
  JSValue root = JS_NULL;
  JSValue self = JS_UNDEFINED;  // the Storage object (not counted: it owns this record)
  tool::array<JSValue> dirty;   // modified objects, one reference each, until written
  int busy = 0;                 // sweeps in progress: commit and close wait for none
  // Records read and written, for measuring.
  uint64_t loads = 0, writes = 0;
};

// How a write reads an object: from a script call (getters run, as any
// property read), or from a collection, where no script may run (accessor
// properties are left out, and the class name is read from data properties
// only).
enum js_store_mode { js_store_script, js_store_quiet };

// --- values (js_storage_values.cpp) ---

// A script value's stored form: a type code of objstore.h and its payload.
// Text and bytes may point into a converted string, released with the
// record (or into the value itself); everything else lies in `scalar`.
struct js_stored {
  uint32_t type = objstore_string_type;
  uint8_t scalar[8] = {};
  const void* ptr = scalar;
  uint32_t length = 0;

  js_stored() = default;
  js_stored(const js_stored&) = delete;
  js_stored& operator=(const js_stored&) = delete;
  ~js_stored() { release(); }
  void release();

  JSContext* ctx = nullptr;
  const char* text = nullptr;  // from JS_ToCStringLen
  uint8_t* marked = nullptr;   // a marked copy of the text
};

// Converts a value; an object it refers to is bound to the storage (and
// becomes modified), unless `bind` is false (index keys): an object not
// bound then gives a reference to handle 0. 0, or -1 with an exception
// pending.
int js_to_stored(JSContext* ctx, js_storage* s, JSValueConst v, js_stored& out, bool bind = true);
// The script value of the load handle's current value; JS_EXCEPTION (with
// an error pending) for an array, a map or an unknown type.
JSValue js_read_value(JSContext* ctx, js_storage* s, objstore_load_handle* h);
// The atom of the current value as a property key; JS_ATOM_NULL when it is
// no key.
JSAtom js_read_key(JSContext* ctx, objstore_load_handle* h);

// --- persistent objects (js_storage_objects.cpp) ---

uint32_t js_storage_handle_of(JSValueConst obj);
bool js_storage_bound_to(JSValueConst obj, js_storage* s);
// Binds an Object, an Array or an Index to the storage; its handle, 0 when
// it cannot be bound.
oid_t js_make_persistent(JSContext* ctx, js_storage* s, JSValueConst obj);
// Writes a modified object; `drop` then sets its values to undefined and
// its status to 1 (the next access loads it again). A failed write keeps
// the content and status 4. -1 with an exception pending (a getter threw),
// 0 when the database refused the write, 1 when written or nothing to do.
int js_store_if_modified(JSContext* ctx, js_storage* s, JSValueConst obj, js_store_mode mode, bool drop);
// Writes every modified object of the storage, again until no write binds
// a new one. 0, or -1 with an exception pending.
int js_commit_sweep(JSContext* ctx, js_storage* s, js_store_mode mode);
// A commit sweep, then every bound object of the storage is detached.
int js_close_sweep(JSContext* ctx, js_storage* s, js_store_mode mode);
// The live object of a handle, or a new shell bound to it: a plain object
// or an array with status 1, an Index with status 3.
JSValue js_object_for_handle(JSContext* ctx, js_storage* s, oid_t handle, uint32_t refType);
// Registers the engine's persistence hooks (once per process).
void js_storage_install_hooks(JSClassID indexClass);

// --- classes (js_storage_classes.cpp) ---

JSClassID js_storage_index_class();
