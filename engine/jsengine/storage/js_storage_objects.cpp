// Persistent script objects: binding objects to records, writing modified
// ones, loading shells on first use, the commit and close sweeps, and the
// engine's persistence hooks.
//
// A record of an array is the empty class name and one field "." of the
// array type: its elements. A record of an object is its class name and one
// field "." of the map type: each own enumerable string-keyed property, the
// key as a string value (its whole UTF-8 text) and the value converted. The
// class name is "Object" unless the object's prototype has a script-defined
// constructor with a string name; an object read back gets the prototype
// registered under that name, if any.
//
// Arrays are recorded as js_storage_arrays.cpp says. A written object keeps
// its content (status 3) and counts as resident; a commit that leaves more
// resident than the budget drops the content of the clean objects written
// or loaded longest ago (each data property becomes undefined, status 1),
// and the next access loads them again. A write the database refuses keeps
// the content and status 4, and the storage keeps holding the object.
#include <cstring>

#include "engine/jsengine/storage/js_storage_record.h"
#include "engine/tool/tl_assert.h"

namespace {

constexpr int writeFailed = -2;

js_bound* lookup(js_storage* s, oid_t handle) {
  return static_cast<js_bound*>(objstore_hash_get(s->handles, &handle, 4));
}

void enter(js_storage* s, JSValueConst obj) {
  js_bound* b = new js_bound;
  b->handle = js_storage_handle_of(obj);
  b->object = JS_VALUE_GET_PTR(obj);
  objstore_hash_put(s->handles, &b->handle, 4, b);
}

// What a bound object's entry holds leaves with it.
void release(JSRuntime* rt, js_storage* s, js_bound* b) {
  if (b->stamp) {
    s->residentBytes -= b->bytes;
    --s->residentCount;
  }
  js_array_shadow_free(rt, b->shadow);
  delete b;
}

void forget(JSRuntime* rt, js_storage* s, JSValueConst obj) {
  const oid_t handle = js_storage_handle_of(obj);
  if (void* b = objstore_hash_remove(s->handles, &handle, 4)) release(rt, s, static_cast<js_bound*>(b));
}

void hold(JSContext* ctx, js_storage* s, JSValueConst obj) { s->dirty.push(JS_DupValue(ctx, obj)); }

// Detaches an object from its storage: out of the handle table, record freed.
void detach(JSRuntime* rt, js_storage* s, JSValueConst obj) {
  forget(rt, s, obj);
  JS_SetPersistentRT(rt, obj, nullptr, nullptr, 0);
}

js_storage* storageOf(JSValueConst obj, int* status = nullptr) {
  void* st = nullptr;
  const int st_status = JS_GetPersistent(obj, &st, nullptr);
  if (status) *status = st_status;
  return st_status ? static_cast<js_storage*>(st) : nullptr;
}

}  // namespace

int js_own_value(JSContext* ctx, JSValueConst obj, JSAtom atom, js_store_mode mode, JSValue& value, bool& data) {
  JSPropertyDescriptor desc;
  const int found = JS_GetOwnProperty(ctx, &desc, obj, atom);
  if (found <= 0) return found;
  data = !(desc.flags & JS_PROP_GETSET);
  if (data) {
    value = desc.value;
    return 1;
  }
  JS_FreeValue(ctx, desc.getter);
  JS_FreeValue(ctx, desc.setter);
  if (mode == js_store_quiet) return 0;
  value = JS_GetProperty(ctx, obj, atom);
  return JS_IsException(value) ? -1 : 1;
}

bool js_store_value(JSContext* ctx, js_storage* s, objstore_store_handle* h, JSValueConst v) {
  js_stored st;
  if (js_to_stored(ctx, s, v, st) < 0) return false;
  objstore_store_element(h, st.type, st.ptr, st.length);
  return true;
}

namespace {

// Reads an own data property without running script; undefined when it is
// missing or an accessor.
JSValue quietData(JSContext* ctx, JSValueConst obj, const char* name) {
  const JSAtom atom = JS_NewAtom(ctx, name);
  JSPropertyDescriptor desc;
  JSValue v = JS_UNDEFINED;
  if (JS_GetOwnProperty(ctx, &desc, obj, atom) > 0) {
    if (desc.flags & JS_PROP_GETSET) {
      JS_FreeValue(ctx, desc.getter);
      JS_FreeValue(ctx, desc.setter);
    } else {
      v = desc.value;
    }
  }
  JS_FreeAtom(ctx, atom);
  return v;
}

// The class name of an object: the name of its constructor when that is a
// script-defined constructor, else "Object". A quiet write walks the
// prototypes' data properties only.
JSValue className(JSContext* ctx, JSValueConst obj, js_store_mode mode) {
  if (mode == js_store_script) return JS_GetClassNameOfInstance(ctx, obj);
  JSValue name = JS_UNDEFINED;
  JSValue proto = JS_GetPrototype(ctx, obj);
  while (JS_IsObject(proto) && JS_IsPersistable(proto)) {
    JSValue ctor = quietData(ctx, proto, "constructor");
    if (!JS_IsUndefined(ctor)) {
      JSValue own = quietData(ctx, ctor, "name");
      if (JS_IsString(own)) name = JS_GetConstructorName(ctx, ctor);
      JS_FreeValue(ctx, own);
      JS_FreeValue(ctx, ctor);
      break;
    }
    JSValue next = JS_GetPrototype(ctx, proto);
    JS_FreeValue(ctx, proto);
    proto = next;
  }
  JS_FreeValue(ctx, proto);
  return name;
}

int writeObject(JSContext* ctx, js_storage* s, JSValueConst obj, js_bound* b, js_store_mode mode) {
  JSValue cls = className(ctx, obj, mode);
  if (JS_IsException(cls)) return -1;
  const char* name = JS_IsString(cls) ? JS_ToCString(ctx, cls) : nullptr;
  JS_FreeValue(ctx, cls);
  struct nameGuard {
    JSContext* ctx;
    const char* name;
    ~nameGuard() {
      if (name) JS_FreeCString(ctx, name);
    }
  } ng{ctx, name};

  JSPropertyEnum* tab = nullptr;
  uint32_t n = 0;
  if (JS_GetOwnPropertyNames(ctx, &tab, &n, obj, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) < 0) return -1;
  // The entries first: a quiet write leaves accessors out, and the count
  // goes before them.
  struct entry {
    JSAtom atom;
    JSValue value;
    bool data;
  };
  tool::array<entry> entries;
  int result = 1;
  for (uint32_t i = 0; i < n && result > 0; ++i) {
    JSValue v = JS_UNDEFINED;
    bool data = false;
    const int r = js_own_value(ctx, obj, tab[i].atom, mode, v, data);
    if (r < 0) result = -1;
    if (r > 0) entries.push({tab[i].atom, v, data});
  }
  objstore_store_handle* h = result > 0 ? objstore_store_begin(s->db, b->handle, name ? name : "Object") : nullptr;
  if (result > 0 && !h) result = writeFailed;
  if (h) {
    objstore_store_field(h, ".", objstore_map_type, nullptr, uint32_t(entries.size()));
    for (const entry& e : entries) {
      JSValue key = JS_AtomToString(ctx, e.atom);
      const bool stored = !JS_IsException(key) && js_store_value(ctx, s, h, key) && js_store_value(ctx, s, h, e.value);
      JS_FreeValue(ctx, key);
      if (!stored) {
        result = -1;
        break;
      }
    }
    const uint32_t bytes = objstore_store_size(h);
    if (result < 0) {
      objstore_store_cancel(h);
    } else if (!objstore_store_end(h)) {
      result = writeFailed;
    } else {
      ++s->writes;
      js_storage_resident(s, b, bytes);
    }
  }
  for (const entry& e : entries) JS_FreeValue(ctx, e.value);
  JS_FreePropertyEnum(ctx, tab, n);
  return result;
}

// Lets go of an object's stored values (its content is in its record), at
// status 2 so that the engine's change hook does not hear of it: an array
// is emptied (so that no element read can pass over the load its length
// read runs), an object's data properties become undefined.
void dropContent(JSContext* ctx, JSValueConst obj) {
  JS_SetPersistentStatus(obj, JS_PERSISTENT_LOADING);
  if (JS_IsArray(ctx, obj) > 0) {
    if (JS_SetPropertyStr(ctx, obj, "length", JS_NewInt32(ctx, 0)) < 0) JS_FreeValue(ctx, JS_GetException(ctx));
    return;
  }
  JSPropertyEnum* tab = nullptr;
  uint32_t n = 0;
  if (JS_GetOwnPropertyNames(ctx, &tab, &n, obj, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) < 0) {
    JS_FreeValue(ctx, JS_GetException(ctx));
    return;
  }
  for (uint32_t i = 0; i < n; ++i) {
    JSPropertyDescriptor desc;
    if (JS_GetOwnProperty(ctx, &desc, obj, tab[i].atom) <= 0) continue;
    const bool data = !(desc.flags & JS_PROP_GETSET);
    JS_FreeValue(ctx, desc.value);
    JS_FreeValue(ctx, desc.getter);
    JS_FreeValue(ctx, desc.setter);
    if (data) JS_DefineProperty(ctx, obj, tab[i].atom, JS_UNDEFINED, JS_UNDEFINED, JS_UNDEFINED, JS_PROP_HAS_VALUE);
  }
  JS_FreePropertyEnum(ctx, tab, n);
}

// --- loading ---

// The first field of a record, which must be "." of the given type; null
// (and the handle ended) when it is not.
const char* firstField(objstore_load_handle*& h, uint32_t want, uint32_t& count) {
  const char* field = objstore_load_next_field(h);
  if (!field) {
    h = nullptr;  // the reading ended it
    return nullptr;
  }
  uint32_t type;
  objstore_load_value(h, &type, nullptr, &count);
  return std::strcmp(field, ".") == 0 && type == want ? field : nullptr;
}

bool loadObject(JSContext* ctx, js_storage* s, JSValueConst obj, objstore_load_handle*& h, const char* name) {
  if (*name && std::strcmp(name, "Object") != 0 && JS_IsObject(s->classes)) {
    JSValue proto = JS_GetPropertyStr(ctx, s->classes, name);
    if (JS_IsObject(proto)) JS_SetPrototype(ctx, obj, proto);
    JS_FreeValue(ctx, proto);
  }
  uint32_t count;
  if (!firstField(h, objstore_map_type, count)) return false;
  for (uint32_t i = 0; i < count; ++i) {
    if (!objstore_load_next_element(h)) return false;
    const JSAtom key = js_read_key(ctx, h);
    if (!objstore_load_next_element(h)) {
      JS_FreeAtom(ctx, key);
      return false;
    }
    JSValue v = js_read_value(ctx, s, h);
    if (JS_IsException(v)) {
      JS_FreeAtom(ctx, key);
      return false;
    }
    // An entry without a usable key is passed over.
    const int r = key == JS_ATOM_NULL ? (JS_FreeValue(ctx, v), 0)
                                      : JS_DefinePropertyValue(ctx, obj, key, v, JS_PROP_C_W_E | JS_PROP_THROW);
    JS_FreeAtom(ctx, key);
    if (r < 0) return false;
  }
  return true;
}

// The engine's load hook. A record that cannot be read raises an Error
// (the database's code and message: code 4 "Bad object record" for one
// that is damaged, which the store then counts as damage); the object
// keeps no part of it and stays not loaded, so every later use raises
// again instead of showing what was read before the damage.
int loadHook(JSContext* ctx, JSValueConst obj) {
  int status;
  js_storage* s = storageOf(obj, &status);
  if (!s) return JS_ThrowTypeError(ctx, "Storage is closed"), -1;
  if (JS_GetClassID(obj, nullptr) == js_storage_index_class()) return 1;
  if (status == JS_PERSISTENT_LOADED || status == JS_PERSISTENT_MODIFIED) return 0;
  js_bound* b = js_storage_bound(s, obj);
  if (!s->db || !b) return JS_ThrowTypeError(ctx, "Storage is closed"), -1;
  js_storage_error_scope errors;
  JS_SetPersistentStatus(obj, JS_PERSISTENT_LOADING);
  ++s->loads;
  bool loaded = false;
  if (objstore_load_handle* h = objstore_load_begin(s->db, b->handle)) {
    if (const char* name = objstore_load_class_name(h)) {
      if (JS_IsArray(ctx, obj) > 0) {
        loaded = js_load_array(ctx, s, obj, b, h);
      } else {
        const uint32_t bytes = objstore_load_size(h);
        loaded = loadObject(ctx, s, obj, h, name);
        if (loaded) js_storage_resident(s, b, bytes);
      }
    }
    if (h) objstore_load_end(h);
  }
  if (!loaded) {
    if (!JS_GetPersistent(obj, nullptr, nullptr)) return -1;
    // A script error (no memory for the content, say) is the script's to
    // see; anything else is the record's, damage unless the database
    // named another cause.
    JSValue pending = JS_GetException(ctx);  // null when nothing was thrown
    const bool thrown = !JS_IsNull(pending);
    dropContent(ctx, obj);
    JS_SetPersistentStatus(obj, JS_PERSISTENT_NOT_LOADED);
    if (thrown) {
      JS_Throw(ctx, pending);
      return -1;
    }
    if (!errors.failed()) objstore_report_error(s->db, dbBadObject, "Bad object record");
    js_storage_throw_last(ctx, dbBadObject, "Bad object record");
    return -1;
  }
  JS_SetPersistentStatus(obj, JS_PERSISTENT_LOADED);
  return 1;
}

// The engine's release hook: a dying object leaves its storage. Modified
// objects are held by the storage until written, so there is nothing to
// write here and no script runs inside the collection.
int releaseHook(JSRuntime* rt, JSObject*, JSValueConst obj) {
  int status;
  js_storage* s = storageOf(obj, &status);
  if (!s) return 0;
  TOOL_ASSERT(status != JS_PERSISTENT_MODIFIED);
  detach(rt, s, obj);
  return 0;
}

// The engine's change hook: the storage holds a modified object until a
// commit or close writes it.
void modifiedHook(JSContext* ctx, JSValueConst obj) {
  if (js_storage* s = storageOf(obj)) hold(ctx, s, obj);
}

}  // namespace

uint32_t js_storage_handle_of(JSValueConst obj) {
  void* handle = nullptr;
  JS_GetPersistent(obj, nullptr, &handle);
  return uint32_t(reinterpret_cast<uintptr_t>(handle));
}

bool js_storage_bound_to(JSValueConst obj, js_storage* s) { return s && storageOf(obj) == s; }

js_bound* js_storage_bound(js_storage* s, JSValueConst obj) {
  return js_storage_bound_to(obj, s) ? lookup(s, js_storage_handle_of(obj)) : nullptr;
}

void js_storage_resident(js_storage* s, js_bound* b, uint32_t bytes) {
  if (b->stamp) {
    s->residentBytes -= b->bytes;
  } else {
    ++s->residentCount;
  }
  b->bytes = bytes;
  b->stamp = ++s->clock;
  s->residentBytes += bytes;
  s->resident.push({b->handle, b->stamp});
  // Stale entries go once they outnumber the live ones.
  if (s->resident.size() - s->residentHead > 2 * int(s->residentCount) + 1024) {
    tool::array<js_storage::resident_entry> kept;
    for (int i = s->residentHead; i < s->resident.size(); ++i) {
      const js_storage::resident_entry& e = s->resident[i];
      const js_bound* live = lookup(s, e.handle);
      if (live && live->stamp == e.stamp) kept.push(e);
    }
    s->resident.swap(kept);
    s->residentHead = 0;
  }
}

void js_storage_trim(JSContext* ctx, js_storage* s) {
  while (s->residentBytes > s->residentBudget && s->residentHead < s->resident.size()) {
    const js_storage::resident_entry e = s->resident[s->residentHead++];
    js_bound* b = lookup(s, e.handle);
    if (!b || b->stamp != e.stamp) continue;
    JSValue obj = JS_MKPTR(JS_TAG_OBJECT, b->object);
    int status;
    if (storageOf(obj, &status) != s || status != JS_PERSISTENT_LOADED) continue;
    if (JS_GetClassID(obj, nullptr) == js_storage_index_class()) continue;
    // Held while its values go: one of them may hold the last reference to
    // it (a cycle waiting for the collector).
    obj = JS_DupValue(ctx, obj);
    s->residentBytes -= b->bytes;
    --s->residentCount;
    b->stamp = 0;
    b->bytes = 0;
    js_array_shadow* shadow = b->shadow;
    b->shadow = nullptr;
    dropContent(ctx, obj);
    js_array_shadow_free(JS_GetRuntime(ctx), shadow);
    JS_SetPersistentStatus(obj, JS_PERSISTENT_NOT_LOADED);
    JS_FreeValue(ctx, obj);
  }
  if (s->residentHead > 1024 && s->residentHead > s->resident.size() / 2) {
    s->resident.remove(0, s->residentHead);
    s->residentHead = 0;
  }
}

oid_t js_make_persistent(JSContext* ctx, js_storage* s, JSValueConst obj) {
  if (!JS_IsPersistable(obj) || !s->db) return 0;
  int status;
  js_storage* t = storageOf(obj, &status);
  if (t == s) return js_storage_handle_of(obj);
  if (JS_GetClassID(obj, nullptr) == js_storage_index_class()) return 0;  // its tree lives in another file
  if (t) {
    // Moving from another storage: the object takes its content along.
    if (status == JS_PERSISTENT_NOT_LOADED) {
      if (loadHook(ctx, obj) < 0) return 0;
    } else if (status == JS_PERSISTENT_MODIFIED) {
      if (js_store_if_modified(ctx, t, obj, js_store_script) < 0) return 0;
    }
    detach(JS_GetRuntime(ctx), t, obj);
  }
  const oid_t handle = objstore_new_handle(s->db);
  if (handle == 0) return 0;
  if (!JS_SetPersistent(ctx, obj, s, reinterpret_cast<void*>(uintptr_t(handle)), JS_PERSISTENT_MODIFIED)) {
    objstore_free_object(s->db, handle);
    return 0;
  }
  enter(s, obj);
  hold(ctx, s, obj);
  return handle;
}

int js_store_if_modified(JSContext* ctx, js_storage* s, JSValueConst obj, js_store_mode mode) {
  int status;
  if (storageOf(obj, &status) != s || status != JS_PERSISTENT_MODIFIED || !s->db) return 1;
  if (JS_GetClassID(obj, nullptr) == js_storage_index_class()) {
    JS_SetPersistentStatus(obj, JS_PERSISTENT_LOADED);
    return 1;
  }
  js_bound* b = js_storage_bound(s, obj);
  if (!b) return 0;
  int r;
  if (JS_IsArray(ctx, obj) > 0) {
    r = js_write_array(ctx, s, obj, b, mode);
    if (r == 0) r = writeFailed;
  } else {
    r = writeObject(ctx, s, obj, b, mode);
  }
  // A getter may have moved the object to another storage meanwhile.
  if (r > 0 && storageOf(obj) == s) JS_SetPersistentStatus(obj, JS_PERSISTENT_LOADED);
  return r == writeFailed ? 0 : r;
}

int js_commit_sweep(JSContext* ctx, js_storage* s, js_store_mode mode) {
  ++s->busy;
  int result = 0;
  tool::array<JSValue> unwritten;
  // Writing binds the objects a record refers to; they join `dirty` and are
  // written in the next pass.
  while (s->dirty.size() > 0) {
    tool::array<JSValue> pass;
    pass.swap(s->dirty);
    for (int i = 0; i < pass.size(); ++i) {
      const int r = result < 0 ? -1 : js_store_if_modified(ctx, s, pass[i], mode);
      if (r < 0 && result == 0) result = -1;
      if (r == 0 && result == 0) result = writeFailed;
      if (r <= 0) {
        unwritten.push(pass[i]);  // still modified: still held
      } else {
        JS_FreeValue(ctx, pass[i]);
      }
    }
    if (result < 0) break;
  }
  for (const JSValue& v : unwritten) s->dirty.push(v);
  if (result == 0) js_storage_trim(ctx, s);
  --s->busy;
  return result;
}

int js_close_sweep(JSContext* ctx, js_storage* s, js_store_mode mode, bool write) {
  const int result = write ? js_commit_sweep(ctx, s, mode) : 0;
  ++s->busy;
  struct drain {
    JSRuntime* rt;
    js_storage* s;
  } d{JS_GetRuntime(ctx), s};
  objstore_hash_drain(
      s->handles,
      [](const void*, size_t, void* value, void* arg) {
        const drain* d = static_cast<const drain*>(arg);
        js_bound* b = static_cast<js_bound*>(value);
        JS_SetPersistentRT(d->rt, JS_MKPTR(JS_TAG_OBJECT, b->object), nullptr, nullptr, 0);
        release(d->rt, d->s, b);
      },
      &d);
  s->resident.clear();
  s->residentHead = 0;
  tool::array<JSValue> held;
  held.swap(s->dirty);
  for (const JSValue& v : held) JS_FreeValue(ctx, v);
  --s->busy;
  return result;
}

JSValue js_object_for_handle(JSContext* ctx, js_storage* s, oid_t handle, uint32_t refType) {
  if (js_bound* live = lookup(s, handle)) return JS_DupValue(ctx, JS_MKPTR(JS_TAG_OBJECT, live->object));
  JSValue obj = refType == objstore_array_ref_type   ? JS_NewArray(ctx)
                : refType == objstore_index_ref_type ? JS_NewObjectClass(ctx, int(js_storage_index_class()))
                                                     : JS_NewObject(ctx);
  if (JS_IsException(obj)) return obj;
  const int status = refType == objstore_index_ref_type ? JS_PERSISTENT_LOADED : JS_PERSISTENT_NOT_LOADED;
  if (JS_SetPersistent(ctx, obj, s, reinterpret_cast<void*>(uintptr_t(handle)), status)) enter(s, obj);
  return obj;
}

void js_storage_install_hooks(JSClassID indexClass) {
  const JSPersistentStorageHooks hooks = {indexClass, loadHook, releaseHook, modifiedHook};
  JS_SetPersistentStorageHooks(&hooks);
}
