// Shapes: the shared key tables of objects, the runtime's shape table, and
// the transitions that adding, changing and deleting properties cause.
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_gc.h"
#include "engine/jsengine/core/js_global_cache.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_prop_cache.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"

static uint32_t shape_hash(uint32_t h, uint32_t val) { return (h + val) * 0x9e370001; }

// A prototype address is folded into 32 bits for the initial hash.
static uint32_t shape_initial_hash(JSObject* proto) {
  uintptr_t a = reinterpret_cast<uintptr_t>(proto);
  return shape_hash(1, static_cast<uint32_t>(a ^ (a >> 32)));
}

// The bucket of a shape: the top bits of its hash.
static uint32_t get_shape_hash(uint32_t h, int hash_bits) { return h >> (32 - hash_bits); }

int init_shape_hash(JSRuntime* rt) {
  rt->shape_hash_bits = JS_SHAPE_INITIAL_HASH_BITS;
  rt->shape_hash_size = 1 << JS_SHAPE_INITIAL_HASH_BITS;
  rt->shape_hash_count = 0;
  rt->shape_hash = static_cast<JSShape**>(js_mallocz_rt(rt, sizeof(rt->shape_hash[0]) * rt->shape_hash_size));
  return rt->shape_hash ? 0 : -1;
}

static int resize_shape_hash(JSRuntime* rt, int new_shape_hash_bits) {
  int new_shape_hash_size = 1 << new_shape_hash_bits;
  JSShape** new_shape_hash = static_cast<JSShape**>(js_mallocz_rt(rt, sizeof(JSShape*) * new_shape_hash_size));
  if (!new_shape_hash) return -1;
  for (int i = 0; i < rt->shape_hash_size; i++) {
    JSShape* sh_next;
    for (JSShape* sh = rt->shape_hash[i]; sh; sh = sh_next) {
      sh_next = sh->shape_hash_next;
      uint32_t h = get_shape_hash(sh->hash, new_shape_hash_bits);
      sh->shape_hash_next = new_shape_hash[h];
      new_shape_hash[h] = sh;
    }
  }
  js_free_rt(rt, rt->shape_hash);
  rt->shape_hash_bits = new_shape_hash_bits;
  rt->shape_hash_size = new_shape_hash_size;
  rt->shape_hash = new_shape_hash;
  return 0;
}

static void js_shape_hash_link(JSRuntime* rt, JSShape* sh) {
  uint32_t h = get_shape_hash(sh->hash, rt->shape_hash_bits);
  sh->shape_hash_next = rt->shape_hash[h];
  rt->shape_hash[h] = sh;
  rt->shape_hash_count++;
}

static void js_shape_hash_unlink(JSRuntime* rt, JSShape* sh) {
  uint32_t h = get_shape_hash(sh->hash, rt->shape_hash_bits);
  JSShape** psh = &rt->shape_hash[h];
  while (*psh != sh) psh = &(*psh)->shape_hash_next;
  *psh = sh->shape_hash_next;
  rt->shape_hash_count--;
}

// Renumbers every shape of one list from the runtime's counter.
static void renumber_shapes(JSRuntime* rt, list_head* head) {
  list_head* el;
  list_for_each(el, head) {
    JSGCObjectHeader* gp = list_entry(el, JSGCObjectHeader, link);
    if (gp->gc_obj_type == JS_GC_OBJ_TYPE_SHAPE) reinterpret_cast<JSShape*>(gp)->id = ++rt->shape_id_last;
  }
}

// The objects of one list take their shapes' new identities.
static void resync_objects(JSRuntime* rt, list_head* head) {
  list_head* el;
  list_for_each(el, head) {
    JSGCObjectHeader* gp = list_entry(el, JSGCObjectHeader, link);
    if (gp->gc_obj_type != JS_GC_OBJ_TYPE_JS_OBJECT) continue;
    JSObject* p = reinterpret_cast<JSObject*>(gp);
    if (p->shape) js_object_sync_shape_id(rt, p);
  }
}

// The functions of one list forget their field instructions' lookups.
static void forget_field_sites(list_head* head) {
  list_head* el;
  list_for_each(el, head) {
    JSGCObjectHeader* gp = list_entry(el, JSGCObjectHeader, link);
    if (gp->gc_obj_type == JS_GC_OBJ_TYPE_FUNCTION_BYTECODE)
      js_field_sites_clear(reinterpret_cast<JSFunctionBytecode*>(gp));
  }
}

// Each context's plain-RegExp test remembers the identities of two shapes
// it read its slots from, and its append test those of a prototype chain:
// after a renumbering they are found again.
static void forget_context_ids(JSRuntime* rt) {
  list_head* el;
  list_for_each(el, &rt->context_list) {
    JSContext* ctx = list_entry(el, JSContext, link);
    if (ctx->regexp_plain) ctx->regexp_plain->ids[0] = ctx->regexp_plain->ids[1] = 0;
    ctx->append_chain_ids[0] = ctx->append_chain_ids[1] = 0;
  }
}

void js_shape_renew_id(JSRuntime* rt, JSShape* sh) {
  if (++rt->shape_id_last >= JS_SHAPE_ID_LIMIT) {
    // The identities wrapped around (the bits above the limit tell the
    // kinds of objects): every remembered lookup is forgotten (the
    // runtime's tables, each context's global bindings and each function's
    // own entries) and the live shapes are numbered again from 1, so that
    // no identity is held by two shapes.
    rt->shape_id_last = 0;
    js_prop_cache_clear(rt);
    js_global_cache_clear(rt);
    forget_context_ids(rt);
    forget_field_sites(&rt->gc_obj_list);
    forget_field_sites(&rt->tmp_obj_list);
    forget_field_sites(&rt->gc_zero_ref_count_list);
    renumber_shapes(rt, &rt->gc_obj_list);
    renumber_shapes(rt, &rt->tmp_obj_list);
    renumber_shapes(rt, &rt->gc_zero_ref_count_list);
    ++rt->shape_id_last;
    sh->id = rt->shape_id_last;
    resync_objects(rt, &rt->gc_obj_list);
    resync_objects(rt, &rt->tmp_obj_list);
    resync_objects(rt, &rt->gc_zero_ref_count_list);
    sh->adds_fact = JS_SHAPE_ADDS_UNKNOWN;
    return;
  }
  sh->id = rt->shape_id_last;
  // what an addition below it meets holds for one identity only
  sh->adds_fact = JS_SHAPE_ADDS_UNKNOWN;
}

JSShape* js_new_shape2(JSContext* ctx, JSObject* proto, int hash_size, int prop_size) {
  JSRuntime* rt = ctx->rt;
  // the table grows by one bit when it would be more than half full
  if (2 * (rt->shape_hash_count + 1) > rt->shape_hash_size) resize_shape_hash(rt, rt->shape_hash_bits + 1);
  void* sh_alloc = js_malloc(ctx, get_shape_size(hash_size, prop_size));
  if (!sh_alloc) return nullptr;
  memset(sh_alloc, 0, shape_hash_bytes(hash_size));
  JSShape* sh = get_shape_from_alloc(sh_alloc, hash_size);
  sh->header.ref_count = 1;
  add_gc_object(rt, &sh->header, JS_GC_OBJ_TYPE_SHAPE);
  if (proto) JS_DupValue(ctx, JS_MKPTR(JS_TAG_OBJECT, proto));
  sh->proto = proto;
  js_object_mark_prototype(proto);
  sh->prop_hash_mask = hash_size - 1;
  sh->prop_size = prop_size;
  sh->prop_count = 0;
  sh->deleted_prop_count = 0;
  sh->hash = shape_initial_hash(proto);
  sh->is_hashed = 1;
  sh->has_small_array_index = 0;
  sh->has_special_slots = 0;
  sh->shape_hash_next = nullptr;
  sh->parent = nullptr;
  sh->last_child = nullptr;
  sh->prior_child = nullptr;
  js_shape_renew_id(rt, sh);
  js_shape_hash_link(rt, sh);
  return sh;
}

JSShape* js_new_shape(JSContext* ctx, JSObject* proto) {
  return js_new_shape2(ctx, proto, JS_PROP_INITIAL_HASH_SIZE, JS_PROP_INITIAL_SIZE);
}

static JSShape* clone_shape(JSContext* ctx, JSShape* sh1) {
  uint32_t hash_size = sh1->prop_hash_mask + 1;
  size_t size = get_shape_size(hash_size, sh1->prop_size);
  void* sh_alloc = js_malloc(ctx, size);
  if (!sh_alloc) return nullptr;
  memcpy(sh_alloc, get_alloc_from_shape(sh1), size);
  JSShape* sh = get_shape_from_alloc(sh_alloc, hash_size);
  sh->header.ref_count = 1;
  add_gc_object(ctx->rt, &sh->header, JS_GC_OBJ_TYPE_SHAPE);
  sh->is_hashed = 0;
  sh->parent = nullptr;
  sh->last_child = nullptr;
  sh->prior_child = nullptr;
  js_shape_renew_id(ctx->rt, sh);
  if (sh->proto) JS_DupValue(ctx, JS_MKPTR(JS_TAG_OBJECT, sh->proto));
  JSShapeProperty* pr = get_shape_prop(sh);
  for (int i = 0; i < sh->prop_count; i++, pr++) JS_DupAtom(ctx, pr->atom);
  return sh;
}

// A shape made from sh (held by it, or about to go) that sh names among
// its newest children is named no more.
static void forget_child(JSShape* sh, const JSShape* child) {
  if (sh->last_child == child) sh->last_child = nullptr;
  if (sh->prior_child == child) sh->prior_child = nullptr;
}

// A shape made from another one (it holds the shapes on its way) is kept a
// while when its last object goes, in place of being freed with the shapes
// only it holds: a program that makes objects of one kind one after
// another, each gone before the next (tokens, results, messages), then
// finds every shape of the next one, where it would make and drop them all
// each time. They are few (a kept shape pins the block it sits in, and
// the chain it holds), and the oldest goes when another comes; a collection
// lets go of them all first, so that what only they hold (prototypes, and
// the constructors these name) is collected as before.
static bool keep_shape(JSRuntime* rt, JSShape* sh) {
  // not while the collector frees garbage: the prototype may be dying
  if (!sh->is_hashed || !sh->parent || sh->prop_count > JS_SHAPE_KEPT_MAX_PROPS || rt->kept_shapes_off ||
      rt->gc_phase == JS_GC_PHASE_REMOVE_CYCLES)
    return false;
  if (const JSObject* proto = sh->proto) {
    // Each shape on the way holds the prototype: when nothing else does, no
    // later object can be made with it, and keeping would only keep it.
    int holders = 0;
    for (const JSShape* s = sh; s; s = s->parent) holders++;
    if (proto->header.ref_count <= holders) return false;
  }
  sh->header.ref_count = 1;
  uint32_t i = rt->kept_shape_next;
  rt->kept_shape_next = (i + 1) % JS_SHAPE_KEPT;
  JSShape* out = rt->kept_shapes[i];
  rt->kept_shapes[i] = sh;
  if (out) {
    // what the oldest one frees on its way is not kept in turn
    rt->kept_shapes_off++;
    js_free_shape(rt, out);
    rt->kept_shapes_off--;
  }
  return true;
}

void js_shape_release_kept(JSRuntime* rt) {
  rt->kept_shapes_off++;
  for (JSShape*& kept : rt->kept_shapes) {
    if (JSShape* sh = kept) {
      kept = nullptr;
      js_free_shape(rt, sh);
    }
  }
  rt->kept_shape_next = 0;
  rt->kept_shapes_off--;
}

void js_free_shape0(JSRuntime* rt, JSShape* sh) {
  js_assert(sh->header.ref_count == 0);
  if (keep_shape(rt, sh)) return;
  if (sh->is_hashed) js_shape_hash_unlink(rt, sh);
  if (sh->proto) JS_FreeValueRT(rt, JS_MKPTR(JS_TAG_OBJECT, sh->proto));
  JSShapeProperty* pr = get_shape_prop(sh);
  for (int i = 0; i < sh->prop_count; i++, pr++) JS_FreeAtomRT(rt, pr->atom);
  JSShape* parent = sh->parent;
  if (parent) forget_child(parent, sh);
  remove_gc_object(&sh->header);
  js_free_rt(rt, get_alloc_from_shape(sh));
  // a chain is at most JS_SHAPE_PARENT_MAX_PROPS long
  if (parent) js_free_shape(rt, parent);
}

JSShape* find_hashed_shape_proto(JSRuntime* rt, JSObject* proto) {
  uint32_t h1 = shape_initial_hash(proto);
  uint32_t h = get_shape_hash(h1, rt->shape_hash_bits);
  for (JSShape* sh = rt->shape_hash[h]; sh; sh = sh->shape_hash_next) {
    if (sh->hash == h1 && sh->proto == proto && sh->prop_count == 0) return sh;
  }
  return nullptr;
}

static JSShape* find_hashed_shape_prop(JSRuntime* rt, JSShape* sh, JSAtom atom, int prop_flags) {
  uint32_t h1 = shape_hash(shape_hash(sh->hash, atom), prop_flags);
  uint32_t h = get_shape_hash(h1, rt->shape_hash_bits);
  int n = sh->prop_count;
  JSShapeProperty* prop = get_shape_prop(sh);
  for (JSShape* sh1 = rt->shape_hash[h]; sh1; sh1 = sh1->shape_hash_next) {
    if (sh1->hash != h1 || sh1->proto != sh->proto || sh1->prop_count != n + 1) continue;
    JSShapeProperty* prop1 = get_shape_prop(sh1);
    // a shape made from sh has sh's entries
    bool same = true;
    for (int i = 0; i < n && sh1->parent != sh; i++) {
      if (prop1[i].atom != prop[i].atom || prop1[i].flags != prop[i].flags) {
        same = false;
        break;
      }
    }
    if (same && prop1[n].atom == atom && prop1[n].flags == static_cast<uint32_t>(prop_flags)) return sh1;
  }
  return nullptr;
}

// Puts every live entry into its bucket again, in order of position.
static void rehash_entries(JSShape* sh, uint32_t hash_size) {
  memset(prop_hash_end(sh) - hash_size, 0, sizeof(uint32_t) * hash_size);
  JSShapeProperty* pr = get_shape_prop(sh);
  for (int i = 0; i < sh->prop_count; i++, pr++) {
    if (pr->atom != JS_ATOM_NULL) {
      uint32_t h = pr->atom & sh->prop_hash_mask;
      pr->hash_next = prop_hash_end(sh)[-static_cast<int64_t>(h) - 1];
      prop_hash_end(sh)[-static_cast<int64_t>(h) - 1] = i + 1;
    }
  }
}

int resize_properties(JSContext* ctx, JSShape** psh, JSObject* p, uint32_t count) {
  JSShape* sh = *psh;
  uint32_t new_size = max_uint32(count, sh->prop_size * 3 / 2);
  // The shape's block is taken before the object's slots grow, and the
  // shape says it has more entries only once both are done: a failure
  // leaves the sizes consistent and the slots where they were, which the
  // remembered global bindings rely on (an object's slots move only with
  // a new identity word).
  uint32_t old_hash_size = sh->prop_hash_mask + 1;
  uint32_t new_hash_size = old_hash_size;
  while (new_hash_size < new_size) new_hash_size = 2 * new_hash_size;
  if (new_hash_size != old_hash_size) {
    // a new block with a larger key table
    JSShape* old_sh = sh;
    void* sh_alloc = js_malloc(ctx, get_shape_size(new_hash_size, new_size));
    if (!sh_alloc) return -1;
    if (p && !js_object_resize_slots(ctx, p, sh->prop_size, new_size)) {
      js_free(ctx, sh_alloc);
      return -1;
    }
    sh = get_shape_from_alloc(sh_alloc, new_hash_size);
    list_del(&old_sh->header.link);
    memcpy(sh, old_sh, sizeof(JSShape) + sizeof(JSShapeProperty) * old_sh->prop_count);
    list_add_tail(&sh->header.link, &ctx->rt->gc_obj_list);
    sh->prop_hash_mask = new_hash_size - 1;
    rehash_entries(sh, new_hash_size);
    js_free(ctx, get_alloc_from_shape(old_sh));
  } else {
    // only the entries grow; a failure of the slots after that leaves a
    // larger block (which *psh then names) with the sizes it had
    list_del(&sh->header.link);
    void* sh_alloc = js_realloc(ctx, get_alloc_from_shape(sh), get_shape_size(new_hash_size, new_size));
    if (!sh_alloc) {
      list_add_tail(&sh->header.link, &ctx->rt->gc_obj_list);
      return -1;
    }
    sh = get_shape_from_alloc(sh_alloc, new_hash_size);
    list_add_tail(&sh->header.link, &ctx->rt->gc_obj_list);
    *psh = sh;
    if (p && !js_object_resize_slots(ctx, p, sh->prop_size, new_size)) return -1;
  }
  *psh = sh;
  sh->prop_size = new_size;
  return 0;
}

int compact_properties(JSContext* ctx, JSObject* p) {
  JSShape* sh = p->shape;
  js_assert(!sh->is_hashed);
  int new_size = max_int(JS_PROP_INITIAL_SIZE, sh->prop_count - sh->deleted_prop_count);
  js_assert(new_size <= sh->prop_size);
  uint32_t new_hash_size = sh->prop_hash_mask + 1;
  while (new_hash_size / 2 >= static_cast<uint32_t>(new_size)) new_hash_size /= 2;
  uint32_t new_hash_mask = new_hash_size - 1;

  JSShape* old_sh = sh;
  void* sh_alloc = js_malloc(ctx, get_shape_size(new_hash_size, new_size));
  if (!sh_alloc) return -1;
  sh = get_shape_from_alloc(sh_alloc, new_hash_size);
  list_del(&old_sh->header.link);
  memcpy(sh, old_sh, sizeof(JSShape));
  list_add_tail(&sh->header.link, &ctx->rt->gc_obj_list);
  memset(prop_hash_end(sh) - new_hash_size, 0, sizeof(uint32_t) * new_hash_size);

  JSShapeProperty* old_pr = get_shape_prop(old_sh);
  JSShapeProperty* pr = get_shape_prop(sh);
  JSProperty* prop = p->prop;
  int j = 0;
  for (int i = 0; i < old_sh->prop_count; i++, old_pr++) {
    if (old_pr->atom == JS_ATOM_NULL) continue;
    pr->atom = old_pr->atom;
    pr->flags = old_pr->flags;
    uint32_t h = old_pr->atom & new_hash_mask;
    pr->hash_next = prop_hash_end(sh)[-static_cast<int64_t>(h) - 1];
    prop_hash_end(sh)[-static_cast<int64_t>(h) - 1] = j + 1;
    prop[j] = prop[i];
    j++;
    pr++;
  }
  js_assert(j == (sh->prop_count - sh->deleted_prop_count));
  sh->prop_hash_mask = new_hash_mask;
  sh->prop_size = new_size;
  sh->deleted_prop_count = 0;
  sh->prop_count = j;
  js_shape_renew_id(ctx->rt, sh);
  p->shape = sh;
  js_object_sync_shape_id(ctx->rt, p);
  js_free(ctx, get_alloc_from_shape(old_sh));

  // the slots shrink too; a failed shrink keeps the larger array
  if (!js_object_slots_inline(p)) {
    JSProperty* new_prop = static_cast<JSProperty*>(js_realloc_rt(ctx->rt, p->prop, sizeof(JSProperty) * new_size));
    if (new_prop) p->prop = new_prop;
  }
  return 0;
}

int add_shape_property(JSContext* ctx, JSShape** psh, JSObject* p, JSAtom atom, int prop_flags) {
  JSRuntime* rt = ctx->rt;
  JSShape* sh = *psh;
  uint32_t new_shape_hash = 0;
  if (sh->is_hashed) {
    js_shape_hash_unlink(rt, sh);
    new_shape_hash = shape_hash(shape_hash(sh->hash, atom), prop_flags);
  }
  if (sh->prop_count >= sh->prop_size) {
    if (resize_properties(ctx, psh, p, sh->prop_count + 1)) {
      // the unchanged shape (perhaps in a larger block) goes back under
      // its old hash
      sh = *psh;
      if (sh->is_hashed) js_shape_hash_link(rt, sh);
      return -1;
    }
    sh = *psh;
  }
  if (sh->is_hashed) {
    sh->hash = new_shape_hash;
    js_shape_hash_link(rt, sh);
  }
  js_shape_renew_id(rt, sh);
  if (p && p->shape == sh) js_object_sync_shape_id(ctx->rt, p);
  JSShapeProperty* pr = &get_shape_prop(sh)[sh->prop_count++];
  pr->atom = JS_DupAtom(ctx, atom);
  pr->flags = prop_flags;
  js_shape_note_kind(sh, prop_flags);
  sh->has_small_array_index |= __JS_AtomIsTaggedInt(atom);
  // chain the entry into the bucket of its atom
  uint32_t h = atom & sh->prop_hash_mask;
  uint32_t* hash_next = &prop_hash_end(sh)[-static_cast<int64_t>(h) - 1];
  pr->hash_next = *hash_next;
  *hash_next = sh->prop_count;
  return 0;
}

// A shape about to change in place no longer extends its parent by one
// entry: the link goes.
static void drop_parent(JSRuntime* rt, JSShape* sh) {
  if (JSShape* parent = sh->parent) {
    forget_child(parent, sh);
    sh->parent = nullptr;
    js_free_shape(rt, parent);
  }
}

// add_property past its most frequent case.
[[gnu::noinline]] static JSProperty* add_property_other(JSContext* ctx, JSObject* p, JSAtom prop, int prop_flags) {
  JSShape* sh = p->shape;
  if (sh->is_hashed) {
    // another object built the same way may already have the next shape
    JSShape* new_sh = find_hashed_shape_prop(ctx->rt, sh, prop, prop_flags);
    if (new_sh && new_sh->parent == sh) js_shape_name_child(sh, new_sh);
    if (new_sh) {
      if (new_sh->prop_size != sh->prop_size && !js_object_resize_slots(ctx, p, sh->prop_size, new_sh->prop_size))
        return nullptr;
      p->shape = js_dup_shape(new_sh);
      js_object_sync_shape_id(ctx->rt, p);
      js_free_shape(ctx->rt, sh);
      return &p->prop[new_sh->prop_count - 1];
    }
    if (sh->prop_count < JS_SHAPE_PARENT_MAX_PROPS) {
      // the next shape is made beside this one, which it holds in place of
      // the object
      new_sh = clone_shape(ctx, sh);
      if (!new_sh) return nullptr;
      new_sh->is_hashed = 1;
      js_shape_hash_link(ctx->rt, new_sh);
      if (add_shape_property(ctx, &new_sh, p, prop, prop_flags)) {
        js_free_shape(ctx->rt, new_sh);
        return nullptr;
      }
      new_sh->parent = sh;
      js_shape_name_child(sh, new_sh);
      p->shape = new_sh;
      js_object_sync_shape_id(ctx->rt, p);
      return &p->prop[new_sh->prop_count - 1];
    }
    if (sh->header.ref_count != 1) {
      // a shared shape is cloned; the clone is hashed too
      new_sh = clone_shape(ctx, sh);
      if (!new_sh) return nullptr;
      new_sh->is_hashed = 1;
      js_shape_hash_link(ctx->rt, new_sh);
      js_free_shape(ctx->rt, p->shape);
      p->shape = new_sh;
      js_object_sync_shape_id(ctx->rt, p);
    }
  }
  js_assert(p->shape->header.ref_count == 1);
  drop_parent(ctx->rt, p->shape);
  if (add_shape_property(ctx, &p->shape, p, prop, prop_flags)) return nullptr;
  return &p->prop[p->shape->prop_count - 1];
}

JSProperty* add_property(JSContext* ctx, JSObject* p, JSAtom prop, int prop_flags) {
  JSShape* sh = p->shape;
  // objects built alike most often take a shape their shape already names
  if (sh->is_hashed) {
    if (JSShape* c = js_shape_repeated_addition(sh, prop, prop_flags)) return js_object_take_child_shape(ctx, p, c);
  }
  return add_property_other(ctx, p, prop, prop_flags);
}

JSShapeProperty* find_own_property(JSProperty** ppr, JSObject* p, JSAtom atom) {
  JSShape* sh = p->shape;
  uint32_t h = prop_hash_end(sh)[-static_cast<int64_t>(atom & sh->prop_hash_mask) - 1];
  JSShapeProperty* prop = get_shape_prop(sh);
  while (h) {
    JSShapeProperty* pr = &prop[h - 1];
    if (pr->atom == atom) {
      *ppr = &p->prop[h - 1];
      return pr;
    }
    h = pr->hash_next;
  }
  *ppr = nullptr;
  return nullptr;
}

JSShapeProperty* find_own_property1(JSObject* p, JSAtom atom) {
  JSProperty* pr;
  return find_own_property(&pr, p, atom);
}

int js_shape_prepare_update(JSContext* ctx, JSObject* p, JSShapeProperty** pprs) {
  JSShape* sh = p->shape;
  if (!sh->is_hashed) {
    // the caller changes the shape in place
    js_shape_renew_id(ctx->rt, sh);
    js_object_sync_shape_id(ctx->rt, p);
    return 0;
  }
  if (sh->header.ref_count != 1) {
    ptrdiff_t idx = pprs ? *pprs - get_shape_prop(sh) : 0;
    sh = clone_shape(ctx, p->shape);
    if (!sh) return -1;
    js_free_shape(ctx->rt, p->shape);
    p->shape = sh;
    if (pprs) *pprs = get_shape_prop(sh) + idx;
  } else {
    // the sole owner takes its shape out of the table
    js_shape_hash_unlink(ctx->rt, sh);
    sh->is_hashed = 0;
    drop_parent(ctx->rt, sh);
    js_shape_renew_id(ctx->rt, sh);
  }
  js_object_sync_shape_id(ctx->rt, p);
  return 0;
}

int js_update_property_flags(JSContext* ctx, JSObject* p, JSShapeProperty** pprs, int flags) {
  if (static_cast<uint32_t>(flags) != (*pprs)->flags) {
    if (js_shape_prepare_update(ctx, p, pprs)) return -1;
    (*pprs)->flags = flags;
  }
  return 0;
}

void set_value(JSContext* ctx, JSValue* pval, JSValue new_val) {
  // the old value is released last: its release may run code that reads
  // the slot
  JSValue old_val = *pval;
  *pval = new_val;
  JS_FreeValue(ctx, old_val);
}

void free_property(JSRuntime* rt, JSProperty* pr, int prop_flags) {
  switch (prop_flags & JS_PROP_TMASK) {
    case JS_PROP_GETSET: js_free_accessor_pair(rt, pr->getset); break;
    case JS_PROP_VARREF: free_var_ref(rt, pr->var_ref); break;
    case JS_PROP_AUTOINIT: js_autoinit_free(rt, pr->init); break;
    default: JS_FreeValueRT(rt, pr->value); break;
  }
}
