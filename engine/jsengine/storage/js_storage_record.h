// The script storage's own record of one open Storage, and the operations
// its files share: value conversion (js_storage_values.cpp), persistent
// objects (js_storage_objects.cpp), array records (js_storage_arrays.cpp)
// and the script classes (js_storage_classes.cpp).
//
// An object bound to a storage carries the engine's persistence record:
// the js_storage, its 32-bit handle (kept in the record's pointer-sized
// handle field) and a status (1 not loaded, 2 loading, 3 loaded, 4
// modified). The handle table finds the js_bound of a handle, which names
// the one live object; it holds no references. A modified object is held by
// the storage (one reference in `dirty`) until it is written, so the
// engine's release hook only ever sees objects with nothing to write.
//
// Written and loaded objects keep their content: a commit costs what it
// writes, not a reload of what it wrote. What they hold is counted (the
// record bytes) against `residentBudget`; past it, a commit drops the
// content of the clean objects written or loaded longest ago (status 1
// again, loaded on next use), so a storage still holds far more than
// memory. Modified objects are never dropped.
#pragma once

#include <cstdint>

#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/storage/objstore/objstore.h"
#include "engine/tool/tl_array.h"

// What a written array holds beyond its elements: the pieces of its record
// as last written or read, and each element's value as written, so that
// the next write finds the pieces whose elements did not change
// (js_storage_arrays.cpp). Only arrays stored in pieces have one.
struct js_array_shadow;

// One bound object: the key and value of the handle table.
struct js_bound {
  oid_t handle = 0;
  void* object = nullptr;  // the live JSObject (not counted)
  uint64_t stamp = 0;      // when its content was last written or loaded; 0: not resident
  uint32_t bytes = 0;      // the record bytes its content stands for, while resident
  js_array_shadow* shadow = nullptr;
};

// Content past which a commit drops clean objects (record bytes).
constexpr uint64_t js_storage_default_resident_budget = 32u << 20;

struct js_storage {
  dbStore* db = nullptr;
  JSContext* ctx = nullptr;        // a counted reference, released at close
  dbHashTable* handles = nullptr;  // handle -> its js_bound
  JSValue classes = JS_UNDEFINED;  // class name -> prototype; undefined until registerClass
  JSValue root = JS_NULL;
  JSValue self = JS_UNDEFINED;  // the Storage object (not counted: it owns this record)
  tool::array<JSValue> dirty;   // modified objects, one reference each, until written
  int busy = 0;                 // sweeps in progress: commit and close wait for none
  // Resident content, oldest first: (handle, stamp) pairs; a pair whose
  // stamp is no longer its object's is stale and passed over.
  struct resident_entry {
    oid_t handle;
    uint64_t stamp;
  };
  tool::array<resident_entry> resident;
  int residentHead = 0;
  uint64_t residentBytes = 0, residentBudget = js_storage_default_resident_budget, clock = 0;
  uint32_t residentCount = 0;  // objects with a stamp
  // Records read and written (array pieces included), for measuring.
  uint64_t loads = 0, writes = 0;
};

// How a write reads an object: from a script call (getters run, as any
// property read), or from a collection, where no script may run (accessor
// properties are left out, and the class name is read from data properties
// only).
enum js_store_mode { js_store_script, js_store_quiet };

// --- errors (js_storage_classes.cpp) ---

// The database errors of one call: while the scope stands, the first error
// a store reports is kept for the call to raise, and every one waits. A
// call that raises (js_storage_throw_last) prints none of them: the script
// has the error to catch, and one it does not catch is reported as any
// uncaught error is. A call that ends without raising prints them on the
// standard error stream ("Storage error: %d - '%s'"), as an error no call
// catches is printed at once. The errors of an enclosing call come back
// when it ends. Scopes nest on the script thread, innermost last.
class js_storage_error_scope {
 public:
  js_storage_error_scope();
  ~js_storage_error_scope();
  js_storage_error_scope(const js_storage_error_scope&) = delete;
  js_storage_error_scope& operator=(const js_storage_error_scope&) = delete;
  bool failed() const;
  int code() const;  // 0 while none was reported
  // An error a store reported while the scope stands (the store's handler).
  void note(int code, const char* message);

 private:
  friend JSValue js_storage_throw_last(JSContext* ctx, int code, const char* fallback);
  struct reported {
    int code = 0;
    const char* message = nullptr;  // one of the store's fixed texts
  };
  int saved_code;
  const char* saved_message;
  js_storage_error_scope* outer;
  tool::array<reported> errors;
  bool raised = false;
};
// Throws an Error carrying the first error of the running scope (its
// "code" and "message"), else one of the code and the fallback text; the
// scope's errors are then the script's, never printed.
JSValue js_storage_throw_last(JSContext* ctx, int code, const char* fallback);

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
// The js_bound of a bound object of this storage; null otherwise.
js_bound* js_storage_bound(js_storage* s, JSValueConst obj);
// Counts an object's content as resident from now on, standing for
// `bytes` record bytes (replacing what it counted before).
void js_storage_resident(js_storage* s, js_bound* b, uint32_t bytes);
// Drops the content of clean objects, oldest first, until the resident
// content is within the budget.
void js_storage_trim(JSContext* ctx, js_storage* s);
// Binds an Object, an Array or an Index to the storage; its handle, 0 when
// it cannot be bound.
oid_t js_make_persistent(JSContext* ctx, js_storage* s, JSValueConst obj);
// Writes a modified object; it keeps its content and goes to status 3. A
// failed write keeps the content and status 4. -1 with an exception
// pending (a getter threw), 0 when the database refused the write, 1 when
// written or nothing to do.
int js_store_if_modified(JSContext* ctx, js_storage* s, JSValueConst obj, js_store_mode mode);
// Writes every modified object of the storage, again until no write binds
// a new one. 0, or -1 with an exception pending.
int js_commit_sweep(JSContext* ctx, js_storage* s, js_store_mode mode);
// A commit sweep (unless `write` is false: the changes are abandoned),
// then every bound object of the storage is detached.
int js_close_sweep(JSContext* ctx, js_storage* s, js_store_mode mode, bool write = true);
// The live object of a handle, or a new shell bound to it: a plain object
// or an array with status 1, an Index with status 3.
JSValue js_object_for_handle(JSContext* ctx, js_storage* s, oid_t handle, uint32_t refType);
// The value of an own property for a write: a data property's value, an
// accessor's result (a script write) or nothing (a quiet one: 0 answered).
// 1 with the value (a reference the caller frees), 0 when there is none to
// store, -1 on an exception.
int js_own_value(JSContext* ctx, JSValueConst obj, JSAtom atom, js_store_mode mode, JSValue& value, bool& data);
// Packs a converted value; false on an exception.
bool js_store_value(JSContext* ctx, js_storage* s, objstore_store_handle* h, JSValueConst v);
// Registers the engine's persistence hooks (once per process).
void js_storage_install_hooks(JSClassID indexClass);

// --- array records (js_storage_arrays.cpp) ---

// The elements an array record of one piece holds at most; a longer array
// is stored in pieces of at most this many.
constexpr uint32_t js_array_piece_elements = 256;
// Writes a modified array: whole, or the pieces that changed and the head.
// 1 when written, -1 with an exception pending, 0 when the database
// refused a write (reported).
int js_write_array(JSContext* ctx, js_storage* s, JSValueConst arr, js_bound* b, js_store_mode mode);
// Fills an array from the load handle of its record (either form); false
// when the record is bad (reported) or an element cannot be set. The
// handle may be ended (then null).
bool js_load_array(JSContext* ctx, js_storage* s, JSValueConst arr, js_bound* b, objstore_load_handle*& h);
// Frees what an array's shadow holds.
void js_array_shadow_free(JSRuntime* rt, js_array_shadow* shadow);
// Marks the values every shadow of the storage holds, for the collector
// (the Storage object's mark: a cycle through a shadow is collectable).
void js_storage_mark_shadows(JSRuntime* rt, js_storage* s, JS_MarkFunc* mark);

// --- classes (js_storage_classes.cpp) ---

JSClassID js_storage_index_class();
