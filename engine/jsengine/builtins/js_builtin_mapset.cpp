// Map, Set, WeakMap and WeakSet: one table implementation (the record
// helpers shared with the collector are in js_gc.cpp) and one set of native
// functions whose magic tells the collection apart (0 Map, 1 Set, 2 WeakMap,
// 3 WeakSet), plus the Map and Set iterators.
#include "engine/jsengine/builtins/js_builtin_mapset.h"
#include "engine/jsengine/builtins/js_builtin_array.h"
#include "engine/jsengine/builtins/js_builtin_helpers.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_realm.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_interp_iter.h"

// The magic is a pair of flags and at the same time the offset from JS_CLASS_MAP, so WeakSet is 2
// | 1 = 3. The four class ids must stay consecutive and in this order.
enum { MAGIC_SET = 1, MAGIC_WEAK = 2 };

// the live record of the collection whose key is SameValueZero with key, or null
static JSMapRecord* map_find_record(JSContext* ctx, JSMapState* s, JSValueConst key) {
  // Only one bucket is searched, so equal keys must hash alike; the methods below pass their key
  // through map_normalize_key first. Deleted records have left their bucket and cannot be found,
  // even while an iterator still holds them.
  list_head* el;
  list_for_each(el, &s->buckets[map_bucket_index(s, map_hash_key(key))]) {
    JSMapRecord* mr = list_entry(el, JSMapRecord, hash_link);
    // the same word is the same key (a NaN word too: every NaN is one key)
    if (mr->key == key || js_same_value_zero(ctx, mr->key, key)) return mr;
  }
  return nullptr;
}

// Deletes a live record; one still held by an iterator or forEach stays in
// the order list as an empty placeholder until the hold is released.
static void map_delete_record(JSRuntime* rt, JSMapState* s, JSMapRecord* mr) {
  // js_map_clear walks the order list and can meet placeholders. Without this test their
  // references and record_count would be dropped a second time.
  if (mr->empty) return;
  list_del(&mr->hash_link);
  // A weak collection does not own its keys, so there is no key reference to release, only the
  // weak link to undo.
  if (s->is_weak)
    delete_weak_ref(rt, mr);
  else
    JS_FreeValueRT(rt, mr->key);
  JS_FreeValueRT(rt, mr->value);
  // This gives up the table's own reference. If an iterator holds the record too, the count goes
  // from 2 to 1 and the record stays linked in the order list, so the holder can still step on
  // from it.
  if (--mr->ref_count == 0) {
    list_del(&mr->link);
    js_free_rt(rt, mr);
  } else {
    mr->empty = 1;
    mr->key = JS_UNDEFINED;
    mr->value = JS_UNDEFINED;
  }
  // The count drops at once, also for a placeholder, so size reports live entries only.
  s->record_count--;
}

// ---- constructor ---------------------------------------------------------------------------------

static JSValue js_map_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv, int magic) {
  JSValue obj = js_create_from_ctor(ctx, new_target, JS_CLASS_MAP + magic);
  if (JS_IsException(obj)) return obj;
  JSMapState* s = static_cast<JSMapState*>(js_mallocz(ctx, sizeof(*s)));
  if (!s) {
    JS_FreeValue(ctx, obj);
    return JS_EXCEPTION;
  }
  init_list_head(&s->records);
  s->is_weak = (magic & MAGIC_WEAK) != 0;
  s->buckets = static_cast<list_head*>(js_malloc(ctx, sizeof(list_head)));
  if (!s->buckets) {
    js_free(ctx, s);
    JS_FreeValue(ctx, obj);
    return JS_EXCEPTION;
  }
  init_list_head(&s->buckets[0]);
  s->bucket_count = 1;
  s->resize_threshold = 4;
  // From here on the state belongs to obj, and the fail label only has to free obj. Before this
  // line each failing step has to free s by hand.
  JS_VALUE_GET_OBJ(obj)->u.map_state = s;

  // The constructor is created with length 0, so no padded argument can be counted on and argc has
  // to be checked.
  JSValueConst iterable = argc > 0 ? argv[0] : JS_UNDEFINED;
  if (JS_IsUndefined(iterable) || JS_IsNull(iterable)) return obj;

  JSValue adder, iter = JS_UNDEFINED, next_method = JS_UNDEFINED;
  // The method is looked up once, through the object, so a subclass that overrides set or add
  // receives each initial entry. The lookup comes before the iterator is opened, and a missing
  // method therefore leaves nothing to close.
  adder = JS_GetProperty(ctx, obj, (magic & MAGIC_SET) ? JS_ATOM_add : JS_ATOM_set);
  if (JS_IsException(adder)) goto fail;
  if (!JS_IsFunction(ctx, adder)) {
    JS_ThrowTypeError(ctx, "set/add is not a function");
    goto fail;
  }
  iter = js_get_iterator(ctx, iterable, false);
  if (JS_IsException(iter)) goto fail;
  next_method = JS_GetProperty(ctx, iter, JS_ATOM_next);
  if (JS_IsException(next_method)) goto fail;
  for (;;) {
    int done;
    JSValue item = JS_IteratorNext(ctx, iter, next_method, 0, nullptr, &done);
    // An iterator whose own next step failed is not closed, hence fail. Errors that arise while an
    // item is being processed go to fail_close instead.
    if (JS_IsException(item)) goto fail;
    if (done) break;
    JSValue ret;
    if (magic & MAGIC_SET) {
      ret = JS_Call(ctx, adder, obj, 1, &item);
    } else {
      // Map and WeakMap need an object per entry: [["a", 1]] leads to set("a", 1), while an
      // iterable that yields the string "ab" ends in a TypeError.
      if (!JS_IsObject(item)) {
        JS_ThrowTypeErrorNotAnObject(ctx);
        JS_FreeValue(ctx, item);
        goto fail_close;
      }
      JSValue args[2];
      args[0] = JS_GetPropertyUint32(ctx, item, 0);
      // Element 1 is not read when reading element 0 threw, so the first exception stays the
      // pending one and no further getter runs.
      args[1] = JS_IsException(args[0]) ? JS_EXCEPTION : JS_GetPropertyUint32(ctx, item, 1);
      if (JS_IsException(args[1])) {
        JS_FreeValue(ctx, args[0]);
        JS_FreeValue(ctx, item);
        goto fail_close;
      }
      ret = JS_Call(ctx, adder, obj, 2, args);
      JS_FreeValue(ctx, args[0]);
      JS_FreeValue(ctx, args[1]);
    }
    JS_FreeValue(ctx, item);
    if (JS_IsException(ret)) goto fail_close;
    JS_FreeValue(ctx, ret);
  }
  JS_FreeValue(ctx, next_method);
  JS_FreeValue(ctx, iter);
  JS_FreeValue(ctx, adder);
  return obj;
fail_close:
  // the return method runs; the pending exception is kept
  JS_IteratorClose(ctx, iter, true);
// The locals that were not reached are still undefined, so every error path can share this
// release.
fail:
  JS_FreeValue(ctx, next_method);
  JS_FreeValue(ctx, iter);
  JS_FreeValue(ctx, adder);
  JS_FreeValue(ctx, obj);
  return JS_EXCEPTION;
}

// ---- prototype methods ---------------------------------------------------------------------------

static JSMapState* map_state_of(JSContext* ctx, JSValueConst this_val, int magic) {
  // The magic selects the exact class, so the Map version of a method does not accept a Set or a
  // WeakMap as `this`. It yields null for those, and the callers return JS_EXCEPTION.
  return static_cast<JSMapState*>(JS_GetOpaque2(ctx, this_val, JS_CLASS_MAP + magic));
}

// Serves set and add, and returns `this` so that calls can be chained.
static JSValue js_map_set(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv, int magic) {
  JSMapState* s = map_state_of(ctx, this_val, magic);
  if (!s) return JS_EXCEPTION;
  JSValue key = map_normalize_key(ctx, argv[0]);
  // Only an object has a lifetime that a weak entry could follow, so primitive keys are refused
  // here. get, has and delete merely fail to find them.
  if (s->is_weak && !JS_IsObject(key)) return JS_ThrowTypeErrorNotAnObject(ctx);
  // Sets keep their element as the key and leave the value undefined, which is why the iterator
  // and forEach take the key where a Map uses the value.
  JSValueConst value = (magic & MAGIC_SET) ? JS_UNDEFINED : argv[1];
  JSMapRecord* mr = map_find_record(ctx, s, key);
  // An existing key keeps its record and with it its place in the iteration order; only the value
  // is exchanged.
  if (mr) {
    JS_FreeValue(ctx, mr->value);
  } else {
    mr = map_add_record(ctx, s, key);
    if (!mr) return JS_EXCEPTION;
  }
  mr->value = JS_DupValue(ctx, value);
  return JS_DupValue(ctx, this_val);
}

static JSValue js_map_get(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv, int magic) {
  JSMapState* s = map_state_of(ctx, this_val, magic);
  if (!s) return JS_EXCEPTION;
  JSMapRecord* mr = map_find_record(ctx, s, map_normalize_key(ctx, argv[0]));
  // A missing key and a stored undefined look the same here; has tells them apart.
  return mr ? JS_DupValue(ctx, mr->value) : JS_UNDEFINED;
}

static JSValue js_map_has(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv, int magic) {
  JSMapState* s = map_state_of(ctx, this_val, magic);
  if (!s) return JS_EXCEPTION;
  return JS_NewBool(ctx, map_find_record(ctx, s, map_normalize_key(ctx, argv[0])) != nullptr);
}

static JSValue js_map_delete(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv, int magic) {
  JSMapState* s = map_state_of(ctx, this_val, magic);
  if (!s) return JS_EXCEPTION;
  JSMapRecord* mr = map_find_record(ctx, s, map_normalize_key(ctx, argv[0]));
  if (!mr) return JS_FALSE;
  map_delete_record(ctx->rt, s, mr);
  return JS_TRUE;
}

static JSValue js_map_clear(JSContext* ctx, JSValueConst this_val, int, JSValueConst*, int magic) {
  JSMapState* s = map_state_of(ctx, this_val, magic);
  if (!s) return JS_EXCEPTION;
  list_head *el, *el1;
  // The safe form of the loop fetches the next link first, because map_delete_record may free the
  // current record. Records held by running iterators remain as placeholders, so those iterators
  // can go on.
  list_for_each_safe(el, el1, &s->records) { map_delete_record(ctx->rt, s, list_entry(el, JSMapRecord, link)); }
  return JS_UNDEFINED;
}

static JSValue js_map_get_size(JSContext* ctx, JSValueConst this_val, int magic) {
  JSMapState* s = map_state_of(ctx, this_val, magic);
  if (!s) return JS_EXCEPTION;
  return JS_NewUint32(ctx, s->record_count);
}

static JSValue js_map_forEach(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic) {
  JSMapState* s = map_state_of(ctx, this_val, magic);
  if (!s) return JS_EXCEPTION;
  // the arguments are padded to the length (1) only
  JSValueConst func = argv[0], this_arg = argc > 1 ? argv[1] : JS_UNDEFINED;
  if (!JS_IsFunction(ctx, func)) return JS_ThrowTypeError(ctx, "not a function");
  // each visited record is held across the call, so the callback may
  // delete it (or anything else) safely
  list_head* el = s->records.next;
  // The next link is read only after the callback has returned, so entries appended during the
  // call are visited as well, while entries deleted before their turn are skipped as empty or are
  // gone from the list.
  while (el != &s->records) {
    JSMapRecord* mr = list_entry(el, JSMapRecord, link);
    if (mr->empty) {
      el = el->next;
      continue;
    }
    mr->ref_count++;
    JSValue args[3];
    // A Set passes its element twice, so the callback has the same parameters as for a Map. The
    // arguments carry references of their own, because a deletion inside the callback releases
    // those of the record.
    args[0] = JS_DupValue(ctx, (magic & MAGIC_SET) ? mr->key : mr->value);
    args[1] = JS_DupValue(ctx, mr->key);
    args[2] = JS_DupValue(ctx, this_val);
    JSValue ret = JS_Call(ctx, func, this_arg, 3, args);
    for (JSValue& a : args) JS_FreeValue(ctx, a);
    // The step has to come before the release: map_decref_record may free mr, and el is a link
    // inside it.
    el = el->next;
    map_decref_record(ctx->rt, mr);
    if (JS_IsException(ret)) return ret;
    JS_FreeValue(ctx, ret);
  }
  return JS_UNDEFINED;
}

// ---- iterators -----------------------------------------------------------------------------------

// magic: the collection (0 Map, 1 Set) in bits 0-1, the kind in bits 2-3
static JSValue js_create_map_iterator(JSContext* ctx, JSValueConst this_val, int, JSValueConst*, int magic) {
  // For the entries method of Set the magic is (2 << 2) | 1 = 9, which splits into collection 1
  // and kind 2.
  int collection = magic & 3;
  int kind = magic >> 2;
  if (!map_state_of(ctx, this_val, collection)) return JS_EXCEPTION;
  JSValue enum_obj = JS_NewObjectClass(ctx, JS_CLASS_MAP_ITERATOR + collection);
  if (JS_IsException(enum_obj)) return enum_obj;
  JSMapIteratorData* it = static_cast<JSMapIteratorData*>(js_malloc(ctx, sizeof(*it)));
  if (!it) {
    JS_FreeValue(ctx, enum_obj);
    return JS_EXCEPTION;
  }
  // The iterator keeps the collection alive until it is exhausted, so the record it stands on
  // cannot lose its list.
  it->map = JS_DupValue(ctx, this_val);
  it->kind = kind;
  it->current = nullptr;
  JS_VALUE_GET_OBJ(enum_obj)->u.map_iterator_data = it;
  return enum_obj;
}

static JSValue js_map_iterator_next(JSContext* ctx, JSValueConst this_val, int, JSValueConst*, int* pdone, int magic) {
  JSMapIteratorData* it = static_cast<JSMapIteratorData*>(JS_GetOpaque2(ctx, this_val, JS_CLASS_MAP_ITERATOR + magic));
  if (!it) {
    *pdone = false;
    return JS_EXCEPTION;
  }
  // An undefined map marks an iterator that has already run to its end; it keeps reporting done.
  if (JS_IsUndefined(it->map)) {
    *pdone = true;
    return JS_UNDEFINED;
  }
  JSMapState* s = static_cast<JSMapState*>(JS_GetOpaque(it->map, JS_CLASS_MAP + magic));
  js_assert(s != NULL);
  list_head* el;
  if (!it->current) {
    el = s->records.next;
  } else {
    // The record returned last time has been held since then, so its link is still valid even if
    // the script deleted the entry. The next link is read before the hold is released, since the
    // release may free the record.
    JSMapRecord* mr = it->current;
    el = mr->link.next;
    map_decref_record(ctx->rt, mr);  // the iterator leaves it
  }
  for (; el != &s->records; el = el->next) {
    JSMapRecord* mr = list_entry(el, JSMapRecord, link);
    if (mr->empty) continue;
    // The new record stays held until the following call, so between calls an unfinished iterator
    // holds the one entry it returned last.
    mr->ref_count++;
    it->current = mr;
    *pdone = false;
    if (it->kind == JS_ITERATOR_KIND_KEY) return JS_DupValue(ctx, mr->key);
    // A nonzero magic means Set, whose pairs repeat the element: entries of a Set holding 5 yields
    // [5, 5].
    JSValueConst value = magic ? mr->key : mr->value;
    if (it->kind == JS_ITERATOR_KIND_VALUE) return JS_DupValue(ctx, value);
    JSValue pair = JS_NewArray(ctx);
    if (JS_IsException(pair)) return pair;
    if (JS_DefinePropertyValueUint32(ctx, pair, 0, JS_DupValue(ctx, mr->key), JS_PROP_C_W_E) < 0 ||
        JS_DefinePropertyValueUint32(ctx, pair, 1, JS_DupValue(ctx, value), JS_PROP_C_W_E) < 0) {
      JS_FreeValue(ctx, pair);
      return JS_EXCEPTION;
    }
    return pair;
  }
  // exhausted for good: entries added later are not seen
  it->current = nullptr;
  // Dropping the reference lets the collection be freed even if the script keeps the finished
  // iterator.
  JS_FreeValue(ctx, it->map);
  it->map = JS_UNDEFINED;
  *pdone = true;
  return JS_UNDEFINED;
}

// ---- tables --------------------------------------------------------------------------------------

static const JSCFunctionListEntry js_map_funcs[] = {
    JS_CGETSET_DEF("[Symbol.species]", js_get_this, nullptr),
};

static const JSCFunctionListEntry js_map_proto_funcs[] = {
    JS_CFUNC_MAGIC_DEF("set", 2, js_map_set, 0),
    JS_CFUNC_MAGIC_DEF("get", 1, js_map_get, 0),
    JS_CFUNC_MAGIC_DEF("has", 1, js_map_has, 0),
    JS_CFUNC_MAGIC_DEF("delete", 1, js_map_delete, 0),
    JS_CFUNC_MAGIC_DEF("clear", 0, js_map_clear, 0),
    JS_CGETSET_MAGIC_DEF("size", js_map_get_size, nullptr, 0),
    JS_CFUNC_MAGIC_DEF("forEach", 1, js_map_forEach, 0),
    JS_CFUNC_MAGIC_DEF("values", 0, js_create_map_iterator, (JS_ITERATOR_KIND_VALUE << 2) | 0),
    JS_CFUNC_MAGIC_DEF("keys", 0, js_create_map_iterator, (JS_ITERATOR_KIND_KEY << 2) | 0),
    JS_CFUNC_MAGIC_DEF("entries", 0, js_create_map_iterator, (JS_ITERATOR_KIND_KEY_AND_VALUE << 2) | 0),
    JS_ALIAS_DEF("[Symbol.iterator]", "entries"),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Map", JS_PROP_CONFIGURABLE),
};

static const JSCFunctionListEntry js_map_iterator_proto_funcs[] = {
    JS_ITERATOR_NEXT_DEF("next", 0, js_map_iterator_next, 0),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Map Iterator", JS_PROP_CONFIGURABLE),
};

// values uses the key kind because the element is stored as the key. keys and the default iterator
// are aliases of it rather than functions of their own.
static const JSCFunctionListEntry js_set_proto_funcs[] = {
    JS_CFUNC_MAGIC_DEF("add", 1, js_map_set, MAGIC_SET),
    JS_CFUNC_MAGIC_DEF("has", 1, js_map_has, MAGIC_SET),
    JS_CFUNC_MAGIC_DEF("delete", 1, js_map_delete, MAGIC_SET),
    JS_CFUNC_MAGIC_DEF("clear", 0, js_map_clear, MAGIC_SET),
    JS_CGETSET_MAGIC_DEF("size", js_map_get_size, nullptr, MAGIC_SET),
    JS_CFUNC_MAGIC_DEF("forEach", 1, js_map_forEach, MAGIC_SET),
    JS_CFUNC_MAGIC_DEF("values", 0, js_create_map_iterator, (JS_ITERATOR_KIND_KEY << 2) | MAGIC_SET),
    JS_ALIAS_DEF("keys", "values"),
    JS_ALIAS_DEF("[Symbol.iterator]", "values"),
    JS_CFUNC_MAGIC_DEF("entries", 0, js_create_map_iterator, (JS_ITERATOR_KIND_KEY_AND_VALUE << 2) | MAGIC_SET),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Set", JS_PROP_CONFIGURABLE),
};

static const JSCFunctionListEntry js_set_iterator_proto_funcs[] = {
    JS_ITERATOR_NEXT_DEF("next", 0, js_map_iterator_next, MAGIC_SET),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Set Iterator", JS_PROP_CONFIGURABLE),
};

// Weak collections offer neither size, clear, forEach nor iterators, so a script cannot observe
// which entries are still alive.
static const JSCFunctionListEntry js_weak_map_proto_funcs[] = {
    JS_CFUNC_MAGIC_DEF("set", 2, js_map_set, MAGIC_WEAK),
    JS_CFUNC_MAGIC_DEF("get", 1, js_map_get, MAGIC_WEAK),
    JS_CFUNC_MAGIC_DEF("has", 1, js_map_has, MAGIC_WEAK),
    JS_CFUNC_MAGIC_DEF("delete", 1, js_map_delete, MAGIC_WEAK),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "WeakMap", JS_PROP_CONFIGURABLE),
};

static const JSCFunctionListEntry js_weak_set_proto_funcs[] = {
    JS_CFUNC_MAGIC_DEF("add", 1, js_map_set, MAGIC_WEAK | MAGIC_SET),
    JS_CFUNC_MAGIC_DEF("has", 1, js_map_has, MAGIC_WEAK | MAGIC_SET),
    JS_CFUNC_MAGIC_DEF("delete", 1, js_map_delete, MAGIC_WEAK | MAGIC_SET),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "WeakSet", JS_PROP_CONFIGURABLE),
};

// Works on real arrays only. Given a pointer it would still compile but yield a wrong count, which
// is why the tables below store each length beside its pointer.
#define countof(tab) static_cast<int>(sizeof(tab) / sizeof((tab)[0]))

struct map_proto_table {
  const JSCFunctionListEntry* tab;
  int len;
};

// The index is the collection's magic, so the order has to match both the class ids and the magic
// values written in the method tables.
static const map_proto_table js_map_proto_tables[4] = {
    {js_map_proto_funcs, countof(js_map_proto_funcs)},
    {js_set_proto_funcs, countof(js_set_proto_funcs)},
    {js_weak_map_proto_funcs, countof(js_weak_map_proto_funcs)},
    {js_weak_set_proto_funcs, countof(js_weak_set_proto_funcs)},
};

static const map_proto_table js_map_iterator_proto_tables[2] = {
    {js_map_iterator_proto_funcs, countof(js_map_iterator_proto_funcs)},
    {js_set_iterator_proto_funcs, countof(js_set_iterator_proto_funcs)},
};

void JS_InitMapSet(JSContext* ctx) {
  for (int i = 0; i < 4; i++) {
    char buf[ATOM_GET_STR_BUF_SIZE];
    // The global name is taken from the registered class, so class_array must be filled in for the
    // four classes before this runs. The name may lie in buf and is valid only within this round.
    const char* name = JS_AtomGetStr(ctx, buf, sizeof(buf), ctx->rt->class_array[JS_CLASS_MAP + i].class_name);
    ctx->class_proto[JS_CLASS_MAP + i] = JS_NewObject(ctx);
    JS_SetPropertyFunctionList(ctx, ctx->class_proto[JS_CLASS_MAP + i], js_map_proto_tables[i].tab,
                               js_map_proto_tables[i].len);
    JSValue ctor = JS_NewCFunctionMagic(ctx, js_map_constructor, name, 0, JS_CFUNC_constructor_magic, i);
    // If one constructor cannot be created, that global is left out and the remaining collections
    // are still set up.
    if (JS_IsException(ctor)) continue;
    // Only Map and Set get the species getter; the two weak constructors have no static entries.
    if (i < 2) JS_SetPropertyFunctionList(ctx, ctor, js_map_funcs, countof(js_map_funcs));
    JS_NewGlobalCConstructor2(ctx, ctor, name, ctx->class_proto[JS_CLASS_MAP + i]);
  }
  for (int i = 0; i < 2; i++) {
    // The iterator prototypes inherit from the shared iterator_proto, which therefore has to exist
    // before this function is called.
    ctx->class_proto[JS_CLASS_MAP_ITERATOR + i] = JS_NewObjectProto(ctx, ctx->iterator_proto);
    JS_SetPropertyFunctionList(ctx, ctx->class_proto[JS_CLASS_MAP_ITERATOR + i], js_map_iterator_proto_tables[i].tab,
                               js_map_iterator_proto_tables[i].len);
  }
}
