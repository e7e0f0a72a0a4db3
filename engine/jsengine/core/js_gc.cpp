// The garbage collector: freeing at count zero through a work list, the
// trial-deletion cycle collector, weak-map entries, closure variable
// references, suspended frames, and the finalizers and mark functions of
// the built-in classes.
#include <stdlib.h>

#include "engine/jsengine/bignum/js_bigint.h"
#include "engine/jsengine/bignum/js_bignum.h"
#include "engine/jsengine/builtins/js_builtin_array.h"
#include "engine/jsengine/builtins/js_builtin_buffer.h"
#include "engine/jsengine/builtins/js_builtin_mapset.h"
#include "engine/jsengine/builtins/js_builtin_operators.h"
#include "engine/jsengine/builtins/js_builtin_proxy.h"
#include "engine/jsengine/builtins/js_builtin_regexp.h"
#include "engine/jsengine/compiler/js_bytecode.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_call.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_gc.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_persistent.h"
#include "engine/jsengine/core/js_prop_cache.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_collector.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"
#include "engine/jsengine/interpreter/js_interp_iter.h"
#include "engine/jsengine/interpreter/js_module.h"

static void reset_weak_ref(JSRuntime* rt, JSObject* p);

// ---- collector lists -------------------------------------------------------------------------

void add_gc_object(JSRuntime* rt, JSGCObjectHeader* h, JSGCObjectTypeEnum type) { js_gc_list_add(rt, h, type); }

JS_BOOL JS_IsLiveObject(JSRuntime* rt, JSValueConst obj) {
  (void)rt;
  if (JS_VALUE_GET_TAG(obj) != JS_TAG_OBJECT) return 0;
  return !JS_VALUE_GET_OBJ(obj)->free_mark;
}

// Whether val holds a collectable block (an object or a function's code).
static inline bool holds_gc_block(JSValueConst val) {
  // the two tags share all bits but the lowest, and a double's word has
  // bits above the tag's: one shift and compare tests both
  static_assert(JS_TAG_FUNCTION_BYTECODE == (JS_TAG_OBJECT | 1), "the block tags differ in the lowest bit");
  return (static_cast<uint64_t>(val) >> 49) == (JS_TAG_OBJECT >> 1);
}

// Whether sh's record says that all its entries are plain data properties
// (has_special_slots), so that a walk takes every slot as a value. Where
// the tests run, every entry is checked against it.
static inline bool plain_slots(JSShape* sh) {
  if (sh->has_special_slots) return false;
#ifndef NDEBUG
  const JSShapeProperty* prs = get_shape_prop(sh);
  for (int i = 0; i < sh->prop_count; i++) js_assert((prs[i].flags & JS_PROP_TMASK) == JS_PROP_NORMAL);
#endif
  return true;
}

// JS_MarkValue for the collector's own loops: the tag test stays in the
// loop, so that values without a block cost no call. `mark_func` is a
// JS_MarkFunc* or a stateless callable (then inlined at each child).
template <class Mark> static inline void mark_value(JSRuntime* rt, JSValueConst val, Mark mark_func) {
  if (holds_gc_block(val)) mark_func(rt, static_cast<JSGCObjectHeader*>(JS_VALUE_GET_PTR(val)));
}

void JS_MarkValue(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func) { mark_value(rt, val, mark_func); }

// The JS_MarkFunc* form of a walk's mark, for the class hooks and the marks
// that take one: a mark that holds state names its own (`plain`), a
// stateless callable converts.
template <class Mark> static inline JS_MarkFunc* plain_mark(Mark mark_func) {
  if constexpr (requires { Mark::plain; })
    return Mark::plain;
  else
    return +mark_func;
}

// ---- freeing ---------------------------------------------------------------------------------

// A value a dying block drops while the zero-count list is being freed: an
// object or code block it takes to zero joins the list here, with no call
// and no phase test (the phase is always DECREF there), and a text no atom
// names goes straight to its own free; other blocks take the general
// release.
static inline void release_now(JSRuntime* rt, JSValue v) {
  if (!JS_VALUE_HAS_REF_COUNT(v)) return;
  JSGCObjectHeader* h = static_cast<JSGCObjectHeader*>(JS_VALUE_GET_PTR(v));
  if (--h->ref_count != 0) return;
  if (holds_gc_block(v)) {
    list_del(&h->link);
    list_add_tail(&h->link, &rt->gc_zero_ref_count_list);
    // an array's elements lie in a block of their own, freed after the
    // blocks ahead of it on the list
    JSObject* p = reinterpret_cast<JSObject*>(h);
    if (h->gc_obj_type == JS_GC_OBJ_TYPE_JS_OBJECT && p->class_id == JS_CLASS_ARRAY)
      __builtin_prefetch(p->u.array.u.values);
  } else if (JS_VALUE_GET_TAG(v) == JS_TAG_STRING && !JS_VALUE_GET_STRING(v)->atom_type) {
    js_free_string_block(rt, JS_VALUE_GET_STRING(v));
  } else {
    __JS_FreeValueRT(rt, v);
  }
}

// The values dying blocks drop while the zero-count list is being freed,
// held back a little. A dying tree's blocks lie apart in memory, and each
// one's count is read only when its holder dies: released at once, every
// block would wait for memory in turn. A dropped value's block is asked for
// at once and the value waits here, behind at most RELEASE_HELD - 1 others;
// the oldest goes when the queue is full, its block in the cache by then.
// Nothing else reads a count while the list is freed, so the delay shows
// nowhere. Local to the freeing loop, so that its counters stay in
// registers.
struct ReleaseQueue {
  static constexpr uint32_t RELEASE_HELD = 16;  // about the fetches a core has in flight
  JSValue held[RELEASE_HELD];
  uint32_t dropped = 0;   // values taken in so far
  uint32_t released = 0;  // of them, those released

  void drop(JSRuntime* rt, JSValue v) {
    if (!JS_VALUE_HAS_REF_COUNT(v)) return;
    const char* block = static_cast<const char*>(JS_VALUE_GET_PTR(v));
    __builtin_prefetch(block, 1);
    if (holds_gc_block(v)) __builtin_prefetch(block + 64, 1);  // an object's slots
    JSValue* place = &held[dropped++ % RELEASE_HELD];
    if (dropped - released > RELEASE_HELD) {
      JSValue oldest = *place;
      *place = v;
      released++;
      release_now(rt, oldest);
    } else {
      *place = v;
    }
  }

  // Releases the held values, oldest first, until one of them brings a
  // block to the zero-count list; false when none is left.
  bool release_until_one_dies(JSRuntime* rt) {
    while (released != dropped) {
      release_now(rt, held[released++ % RELEASE_HELD]);
      if (!list_empty(&rt->gc_zero_ref_count_list)) return true;
    }
    return false;
  }
};

// Inlined into the loop that frees the zero-count list: a chain of dying
// objects saves and restores the registers once, not once an object.
__attribute__((always_inline)) static inline void free_object(JSRuntime* rt, JSObject* p, ReleaseQueue& queue) {
  if (p->persistent) js_release_persistent(rt, p, JS_MKPTR(JS_TAG_OBJECT, p));

  p->free_mark = 1;  // weak lookups and iterators test it

  JSShape* sh = p->shape;
  JSProperty* pr = p->prop;
  if (__builtin_expect(plain_slots(sh), 1)) {
    for (int i = 0, n = sh->prop_count; i < n; i++) queue.drop(rt, pr[i].value);
  } else {
    JSShapeProperty* prs = get_shape_prop(sh);
    for (int i = 0, n = sh->prop_count; i < n; i++, pr++, prs++) {
      // most slots hold plain values, released here without the call
      if (__builtin_expect((prs->flags & JS_PROP_TMASK) == JS_PROP_NORMAL, 1))
        queue.drop(rt, pr->value);
      else
        free_property(rt, pr, prs->flags);
    }
  }
  js_object_free_slots(rt, p);
  // A shape whose count reaches zero is freed at once.
  js_free_shape(rt, sh);
  p->shape = nullptr;
  p->prop = nullptr;

  if (p->first_weak_ref) reset_weak_ref(rt, p);

  // plain objects, the most freed, have no finalizer to look up, and an
  // array's elements go as its slots do
  if (p->class_id == JS_CLASS_ARRAY) {
    JSValue* values = p->u.array.u.values;
    for (uint32_t i = 0, n = p->u.array.count; i < n; i++) queue.drop(rt, values[i]);
    js_free_rt(rt, values);
  } else if (p->class_id != JS_CLASS_OBJECT) {
    if (JSClassFinalizer* finalizer = rt->class_array[p->class_id].finalizer) finalizer(rt, JS_MKPTR(JS_TAG_OBJECT, p));
  }

  remove_gc_object(&p->header);
  if (js_is_chunk_block(p)) {
    js_release_chunk_block(rt, p);
  } else {
    js_free_rt(rt, p);
  }
}

static inline void free_gc_object(JSRuntime* rt, JSGCObjectHeader* gp, ReleaseQueue& queue) {
  if (__builtin_expect(gp->gc_obj_type == JS_GC_OBJ_TYPE_JS_OBJECT, 1))
    free_object(rt, reinterpret_cast<JSObject*>(gp), queue);
  else if (gp->gc_obj_type == JS_GC_OBJ_TYPE_FUNCTION_BYTECODE)
    free_function_bytecode(rt, reinterpret_cast<JSFunctionBytecode*>(gp));
  else
    js_abort();
}

// Frees first a block whose count has just reached zero (still on the
// collector's list), then the zero-count list; blocks released meanwhile
// join that list, so a long chain dies without recursion. Out of line:
// inlined into __JS_FreeValueRT, it would make every release of a string
// save the registers an object's end needs.
__attribute__((noinline)) static void free_zero_refcount(JSRuntime* rt, JSGCObjectHeader* first) {
  rt->gc_phase = JS_GC_PHASE_DECREF;
  JSGCObjectHeader* p = first;
  ReleaseQueue queue;
  for (;;) {
    js_assert(p->ref_count == 0);
    free_gc_object(rt, p, queue);
    if (list_empty(&rt->gc_zero_ref_count_list) && !queue.release_until_one_dies(rt)) break;
    p = list_entry(rt->gc_zero_ref_count_list.next, JSGCObjectHeader, link);
  }
  rt->gc_phase = JS_GC_PHASE_NONE;
}

void __JS_FreeValueRT(JSRuntime* rt, JSValue v) {
  int tag = JS_VALUE_GET_TAG(v);
  switch (tag) {
    case JS_TAG_OBJECT:
    case JS_TAG_FUNCTION_BYTECODE: {
      JSGCObjectHeader* p = static_cast<JSGCObjectHeader*>(JS_VALUE_GET_PTR(v));
      // During the cycle removal the collector frees the block itself.
      if (rt->gc_phase == JS_GC_PHASE_NONE) {
        free_zero_refcount(rt, p);
      } else if (rt->gc_phase != JS_GC_PHASE_REMOVE_CYCLES) {
        list_del(&p->link);
        list_add(&p->link, &rt->gc_zero_ref_count_list);
      }
      break;
    }
    case JS_TAG_MODULE:
      // modules are freed only by the module code
      js_abort();
    case JS_TAG_STRING: {
      JSString* p = JS_VALUE_GET_STRING(v);
      if (p->atom_type)
        JS_FreeAtomStruct(rt, p);
      else
        js_free_string_block(rt, p);
      break;
    }
    case JS_TAG_SYMBOL: JS_FreeAtomStruct(rt, static_cast<JSAtomStruct*>(JS_VALUE_GET_PTR(v))); break;
    case JS_TAG_BIG_FLOAT:
    case JS_TAG_BIG_INT: {
      JSBigFloat* bf = static_cast<JSBigFloat*>(JS_VALUE_GET_PTR(v));
      bf_delete(&bf->num);
      js_free_rt(rt, bf);
      break;
    }
    case JS_TAG_BIG_DECIMAL: {
      JSBigDecimal* bf = static_cast<JSBigDecimal*>(JS_VALUE_GET_PTR(v));
      bfdec_delete(&bf->num);
      js_free_rt(rt, bf);
      break;
    }
    default: js_debug_printf("__JS_FreeValue: unknown tag=%d\n", tag); js_abort();
  }
}

void __JS_FreeValue(JSContext* ctx, JSValue v) { __JS_FreeValueRT(ctx->rt, v); }

// ---- marking -----------------------------------------------------------------------------------

static void JS_MarkContext(JSRuntime* rt, JSContext* ctx, JS_MarkFunc* mark_func) {
  mark_value(rt, ctx->global_obj, mark_func);
  mark_value(rt, ctx->global_var_obj, mark_func);
  mark_value(rt, ctx->throw_type_error, mark_func);
  mark_value(rt, ctx->eval_obj, mark_func);
  mark_value(rt, ctx->array_proto_values, mark_func);
  for (int i = 0; i < JS_NATIVE_ERROR_COUNT; i++) mark_value(rt, ctx->native_error_proto[i], mark_func);
  for (int i = 0; i < rt->class_count; i++) mark_value(rt, ctx->class_proto[i], mark_func);
  mark_value(rt, ctx->iterator_proto, mark_func);
  mark_value(rt, ctx->async_iterator_proto, mark_func);
  mark_value(rt, ctx->promise_ctor, mark_func);
  mark_value(rt, ctx->array_ctor, mark_func);
  mark_value(rt, ctx->regexp_ctor, mark_func);
  mark_value(rt, ctx->function_ctor, mark_func);
  mark_value(rt, ctx->function_proto, mark_func);
  if (ctx->array_shape) mark_func(rt, &ctx->array_shape->header);
  if (ctx->object_shape) mark_func(rt, &ctx->object_shape->header);
  if (ctx->arguments_shape) mark_func(rt, &ctx->arguments_shape->header);
  if (ctx->regexp_result_shape) mark_func(rt, &ctx->regexp_result_shape->header);
  for (JSShape* sh : ctx->closure_shapes)
    if (sh) mark_func(rt, &sh->header);
  if (ctx->regexp_plain)
    for (JSValue v : ctx->regexp_plain->held) mark_value(rt, v, mark_func);
  for (auto& row : ctx->mapped_arguments_shapes)
    for (JSShape* sh : row)
      if (sh) mark_func(rt, &sh->header);
  js_mark_modules(rt, ctx, mark_func);
}

// The children of a function with script code: its home object or held
// shape, its detached variable references and its code.
template <class Mark> static inline void bytecode_function_children(JSRuntime* rt, JSObject* p, Mark mark_func) {
  if (JSObject* home = js_func_home_object(p)) mark_func(rt, &home->header);
  if (JSShape* held = js_func_held_shape(p)) mark_func(rt, &held->header);
  JSFunctionBytecode* b = p->u.func.function_bytecode;
  if (b) {
    JSVarRef** var_refs = p->u.func.var_refs;
    if (var_refs) {
      // attached references are reached through their frame
      for (int i = 0, n = b->closure_var_count; i < n; i++) {
        JSVarRef* var_ref = var_refs[i];
        if (var_ref && var_ref->is_detached) mark_func(rt, &var_ref->header);
      }
    }
    mark_func(rt, &b->header);
  }
}

// The child of a slot that holds no plain value (kind is not JS_PROP_NORMAL).
template <class Mark>
static inline void special_slot_children(JSRuntime* rt, JSProperty* pr, int kind, Mark mark_func) {
  switch (kind) {
    case JS_PROP_GETSET:
      if (JSObject* getter = pr->getset->getter) mark_func(rt, &getter->header);
      if (JSObject* setter = pr->getset->setter) mark_func(rt, &setter->header);
      break;
    case JS_PROP_VARREF:
      if (pr->var_ref->is_detached) mark_func(rt, &pr->var_ref->header);
      break;
    case JS_PROP_AUTOINIT: mark_func(rt, &js_autoinit_get_realm(pr)->header); break;
  }
}

template <class Mark> static inline void array_children(JSRuntime* rt, JSObject* p, Mark mark_func) {
  // the count and the elements read once: the children's count writes
  // could otherwise alias them
  const JSValue* values = p->u.array.u.values;
  for (uint32_t i = 0, n = p->u.array.count; i < n; i++) mark_value(rt, values[i], mark_func);
}

// The links of an object a walk follows: all of them, or only those that a
// collection's garbage keeps counted (garbage_children).
enum class gc_links { all, counted };

// The links of object p that its class adds to its slots' (object_children).
template <gc_links which, class Mark> static inline void class_children(JSRuntime* rt, JSObject* p, Mark mark_func) {
  switch (p->class_id) {
    case JS_CLASS_OBJECT: break;
    case JS_CLASS_BYTECODE_FUNCTION:
      if constexpr (which == gc_links::all)
        bytecode_function_children(rt, p, mark_func);
      else if (JSShape* held = js_func_held_shape(p))
        mark_func(rt, &held->header);
      break;
    case JS_CLASS_ARRAY:
    case JS_CLASS_ARGUMENTS:
      if constexpr (which == gc_links::all) array_children(rt, p, mark_func);
      break;
    default:
      if (JSClassGCMark* gc_mark = rt->class_array[p->class_id].gc_mark)
        gc_mark(rt, JS_MKPTR(JS_TAG_OBJECT, p), plain_mark(mark_func));
      break;
  }
}

template <gc_links which, class Mark> static inline void object_children(JSRuntime* rt, JSObject* p, Mark mark_func) {
  JSShape* sh = p->shape;
  // read just below: its line is at hand for an update made at once
  plain_mark(mark_func)(rt, &sh->header);
  // the count and the slots read once: the children's count writes
  // could otherwise alias them
  JSProperty* pr = p->prop;
  if (__builtin_expect(plain_slots(sh), 1)) {
    // values only: the garbage's links to them are left as the scan found them
    if constexpr (which == gc_links::all)
      for (int i = 0, n = sh->prop_count; i < n; i++) mark_value(rt, pr[i].value, mark_func);
    class_children<which>(rt, p, mark_func);
    return;
  }
  JSShapeProperty* prs = get_shape_prop(sh);
  for (int i = 0, n = sh->prop_count; i < n; i++, prs++, pr++) {
    int kind = prs->flags & JS_PROP_TMASK;
    // most slots hold plain values; a deleted one holds undefined
    if (kind == JS_PROP_NORMAL) {
      if constexpr (which == gc_links::all) mark_value(rt, pr->value, mark_func);
    } else {
      special_slot_children(rt, pr, kind, mark_func);
    }
  }
  class_children<which>(rt, p, mark_func);
}

// Applies mark_func to every collectable block gp holds a reference to.
// Each walk of a collection passes its own stateless callable, so that a
// child costs no call; the class hooks get its plain-function form. Plain
// objects, functions with script code and fast arrays, which make up most
// of a heap, are walked here without their hook.
template <class Mark> static void mark_children(JSRuntime* rt, JSGCObjectHeader* gp, Mark mark_func) {
  switch (gp->gc_obj_type) {
    case JS_GC_OBJ_TYPE_JS_OBJECT:
      object_children<gc_links::all>(rt, reinterpret_cast<JSObject*>(gp), mark_func);
      break;
    case JS_GC_OBJ_TYPE_FUNCTION_BYTECODE: {
      JSFunctionBytecode* b = reinterpret_cast<JSFunctionBytecode*>(gp);
      for (int i = 0; i < b->cpool_count; i++) mark_value(rt, b->cpool[i], mark_func);
      if (b->realm) mark_func(rt, &b->realm->header);
      if (b->ctor_shape) mark_func(rt, &b->ctor_shape->header);
      if (b->spare_closure) mark_func(rt, &b->spare_closure->header);
      break;
    }
    case JS_GC_OBJ_TYPE_VAR_REF: {
      JSVarRef* var_ref = reinterpret_cast<JSVarRef*>(gp);
      js_assert(var_ref->is_detached);
      mark_value(rt, var_ref->value, mark_func);  // pvalue points at it
      break;
    }
    case JS_GC_OBJ_TYPE_ASYNC_FUNCTION: {
      JSAsyncFunctionRecord* s = reinterpret_cast<JSAsyncFunctionRecord*>(gp);
      if (s->is_active) async_func_mark(rt, &s->func_state, plain_mark(mark_func));
      mark_value(rt, s->resolving_funcs[0], mark_func);
      mark_value(rt, s->resolving_funcs[1], mark_func);
      break;
    }
    case JS_GC_OBJ_TYPE_SHAPE: {
      JSShape* sh = reinterpret_cast<JSShape*>(gp);
      if (sh->proto) mark_func(rt, &sh->proto->header);
      if (sh->parent) mark_func(rt, &sh->parent->header);
      break;
    }
    case JS_GC_OBJ_TYPE_JS_CONTEXT: JS_MarkContext(rt, reinterpret_cast<JSContext*>(gp), plain_mark(mark_func)); break;
    default: js_abort();
  }
}

// The mark of a variable reference detached while a collection frees its
// garbage (a dying generator's frame ends): the decrement pass did not see
// it, so its holders drop it by its count. Such references stand first on
// the collector's list until the collection ends.
static constexpr uint8_t GC_MARK_DETACHED_NOW = 2;

// Whether a dying script function's link to var_ref is counted: a
// reference detached when the collection began is garbage or live, and
// its count is what the scan left.
static inline bool var_ref_link_counted(const JSVarRef* var_ref) {
  return !var_ref->is_detached || var_ref->header.mark == GC_MARK_DETACHED_NOW;
}

// The links of a collection's garbage that stay counted while it is freed.
// A link to an object or a function's code from a plain slot, from a fast
// array's or arguments object's element, from a detached variable
// reference (its value) or from a script function (its home object, its
// code and its detached variable references) is neither given its count
// back after the scan nor dropped when its holder dies
// (free_garbage_object, free_garbage_var_ref): garbage blocks die whatever
// their counts, and the count of a live block reached from garbage stays
// what the scan left, which no longer includes the garbage's links. Every
// other link (shapes, realms, what the class hooks name) gets its count
// back and is dropped as a block's end drops it, so that the blocks it
// names die by their counts.
template <class Mark> static void garbage_children(JSRuntime* rt, JSGCObjectHeader* gp, Mark mark_func) {
  switch (gp->gc_obj_type) {
    case JS_GC_OBJ_TYPE_VAR_REF: break;
    case JS_GC_OBJ_TYPE_JS_OBJECT:
      object_children<gc_links::counted>(rt, reinterpret_cast<JSObject*>(gp), mark_func);
      break;
    default: mark_children(rt, gp, mark_func); break;
  }
}

// Frees a garbage object found by a collection, its links dropped as
// garbage_children counts them. Dying blocks read an object only through a
// counted link (a class hook's), so one that no counted link holds goes at
// once; another stays until the collection ends, seen as an empty object of
// no class.
static void free_garbage_object(JSRuntime* rt, JSObject* p) {
  if (p->persistent) js_release_persistent(rt, p, JS_MKPTR(JS_TAG_OBJECT, p));
  p->free_mark = 1;

  JSShape* sh = p->shape;
  JSProperty* pr = p->prop;
  if (plain_slots(sh)) {
    for (int i = 0, n = sh->prop_count; i < n; i++)
      if (!holds_gc_block(pr[i].value)) JS_FreeValueRT(rt, pr[i].value);
  } else {
    JSShapeProperty* prs = get_shape_prop(sh);
    for (int i = 0, n = sh->prop_count; i < n; i++, pr++, prs++) {
      if ((prs->flags & JS_PROP_TMASK) != JS_PROP_NORMAL)
        free_property(rt, pr, prs->flags);
      else if (!holds_gc_block(pr->value))
        JS_FreeValueRT(rt, pr->value);
    }
  }
  js_object_free_slots(rt, p);
  js_free_shape(rt, sh);
  p->shape = nullptr;
  p->prop = nullptr;

  if (p->first_weak_ref) reset_weak_ref(rt, p);

  switch (p->class_id) {
    case JS_CLASS_OBJECT: break;
    case JS_CLASS_ARRAY:
    case JS_CLASS_ARGUMENTS: {
      JSValue* values = p->u.array.u.values;
      for (uint32_t i = 0, n = p->u.array.count; i < n; i++)
        if (!holds_gc_block(values[i])) JS_FreeValueRT(rt, values[i]);
      js_free_rt(rt, values);
      break;
    }
    case JS_CLASS_BYTECODE_FUNCTION: {
      if (JSShape* held = js_func_held_shape(p)) js_free_shape(rt, held);
      JSFunctionBytecode* b = p->u.func.function_bytecode;
      JSVarRef** var_refs = p->u.func.var_refs;
      if (b && var_refs) {
        for (int i = 0, n = b->closure_var_count; i < n; i++) {
          JSVarRef* var_ref = var_refs[i];
          if (var_ref && var_ref_link_counted(var_ref)) free_var_ref(rt, var_ref);
        }
        if (var_refs != js_object_block_extra(p)) js_free_rt(rt, var_refs);
      }
      break;
    }
    default:
      if (JSClassFinalizer* finalizer = rt->class_array[p->class_id].finalizer)
        finalizer(rt, JS_MKPTR(JS_TAG_OBJECT, p));
      break;
  }

  remove_gc_object(&p->header);
  if (p->header.ref_count != 0) {
    // dying blocks that drop it by its count may still read it
    p->class_id = 0;
    p->u.opaque = nullptr;
    p->u.func.var_refs = nullptr;
    p->u.func.home = 0;
    list_add_tail(&p->header.link, &rt->gc_zero_ref_count_list);
  } else if (js_is_chunk_block(p)) {
    js_release_chunk_block(rt, p);
  } else {
    js_free_rt(rt, p);
  }
}

// Frees the value of a garbage variable reference (detached) as
// garbage_children counts it; its block stays until the collection ends,
// as dying functions still read it.
static void free_garbage_var_ref(JSRuntime* rt, JSVarRef* var_ref) {
  if (!holds_gc_block(var_ref->value)) JS_FreeValueRT(rt, var_ref->value);
  var_ref->value = JS_UNDEFINED;
  list_del(&var_ref->header.link);
  list_add_tail(&var_ref->header.link, &rt->gc_zero_ref_count_list);
}

// ---- cycle collection --------------------------------------------------------------------------

// The three walks' operations on a child (lambdas without captures: inlined
// in mark_children, a plain function for the class hooks).
static constexpr auto gc_decref_child = [](JSRuntime*, JSGCObjectHeader* p) {
#ifndef NDEBUG
  // checked where the tests run: at every link of every collection, the
  // check is about 1 % of a program that collects often
  js_assert(p->ref_count > 0);
#endif
  p->ref_count--;
};

// Reachable from a block kept alive: a block the scan has already passed
// (mark 1) goes back to the live list, ahead of the scan.
static constexpr auto gc_scan_incref_child = [](JSRuntime* rt, JSGCObjectHeader* p) {
  p->ref_count++;
  if (p->ref_count == 1 && p->mark == 1) {
    list_del(&p->link);
    list_add_tail(&p->link, &rt->gc_obj_list);
    p->mark = 0;
  }
};

static constexpr auto gc_scan_incref_child2 = [](JSRuntime*, JSGCObjectHeader* p) { p->ref_count++; };

// The count updates of a walk's children, held back a little. A block's
// children lie apart in memory, and each update waits for its child's line:
// made at once, the walk would wait for each child in turn. A child is
// asked for when the walk meets it and waits here, behind at most HELD - 1
// others; the oldest is updated when a new one comes, its line at hand by
// then. Each walk's updates commute (every decrement of gc_decref, every
// increment of gc_scan and of the garbage's counted links), and a block the
// scan meets at zero with an increment still held is taken for garbage, then
// brought back by that increment as by any live holder the scan meets after
// it; the walk updates what it holds (flush) before it reads the counts as
// final or decides it has met every block. The class hooks update at once
// (`plain`): their children are few and the order does not matter.
template <class Update> struct ChildRing {
  static constexpr size_t HELD = 16;  // about the fetches a core has in flight
  JSGCObjectHeader* held[HELD] = {};  // null: a free place
  size_t next = 0;                    // the place of the oldest, the next to take

  void push(JSRuntime* rt, JSGCObjectHeader* p) {
    __builtin_prefetch(p, 1);
    JSGCObjectHeader* oldest = held[next];
    held[next] = p;
    next = (next + 1) % HELD;
    if (oldest) Update{}(rt, oldest);
  }

  // Updates every held child; false when none was held.
  bool flush(JSRuntime* rt) {
    bool any = false;
    for (JSGCObjectHeader*& p : held) {
      if (!p) continue;
      Update{}(rt, p);
      p = nullptr;
      any = true;
    }
    return any;
  }

  // The mark a walk passes to mark_children.
  struct Push {
    ChildRing* ring;
    static constexpr JS_MarkFunc* plain = +Update{};
    void operator()(JSRuntime* rt, JSGCObjectHeader* p) const { ring->push(rt, p); }
  };
  Push mark() { return Push{this}; }
};

// Asks for the slots of the block at list node el, whose first line the
// walk has just read: the walk visits it soon, and most of its children's
// addresses are there.
static inline void gc_prefetch_slots(const list_head* el) {
  constexpr size_t link = offsetof(JSGCObjectHeader, link);
  const JSGCObjectHeader* h = reinterpret_cast<const JSGCObjectHeader*>(reinterpret_cast<const char*>(el) - link);
  if (h->gc_obj_type == JS_GC_OBJ_TYPE_JS_OBJECT) __builtin_prefetch(reinterpret_cast<const JSObject*>(h)->prop);
}

// The walks of the whole list wait mostly on each block's first line: the
// next block's address is known as soon as the current one is read, so its
// lines are asked for while the current one's children are visited. A hint
// only: a block the walk moves meanwhile costs nothing but the fetch. The
// next block's first line is read here (for the one after), so its slots
// are asked for too, unless it is `end`, the node that ends the walk.
static inline void gc_prefetch_ahead(const list_head* el, const list_head* end, bool backward = false) {
  const list_head* next = backward ? el->prev : el->next;
  constexpr size_t link = offsetof(JSGCObjectHeader, link);
  __builtin_prefetch(reinterpret_cast<const char*>(next) - link + 64);
  if (next == end) return;
  // the one after: its address is in the next block's line, asked for one
  // step earlier
  __builtin_prefetch(reinterpret_cast<const char*>(backward ? next->prev : next->next) - link);
  gc_prefetch_slots(next);
}

// Visits every block between the list nodes start and end (the same node
// for a whole list) in no set order: from both ends at once. A walk along
// one chain of links waits a memory fetch per block whose line is not at
// hand, however early it asks for the next one (its address is in the
// block just fetched); two cursors going towards each other keep two such
// fetches in flight. A visit may move the block it is given, and blocks
// already visited, but no other. `pair` is shown each front and back block
// before their visits.
struct gc_no_pair {
  void operator()(JSGCObjectHeader*, JSGCObjectHeader*) const {}
};
template <class Visit, class Pair = gc_no_pair>
static inline void gc_walk_both_ends(list_head* start, list_head* end, Visit visit, Pair pair = {}) {
  list_head* front = start->next;
  list_head* back = end->prev;
  if (front == end) return;
  for (;;) {
    if (front == back) {
      visit(list_entry(front, JSGCObjectHeader, link));
      return;
    }
    list_head* after = front->next;
    list_head* before = back->prev;
    // neither cursor's next block lies past the other cursor
    gc_prefetch_ahead(front, end);
    gc_prefetch_ahead(back, start, true);
    pair(list_entry(front, JSGCObjectHeader, link), list_entry(back, JSGCObjectHeader, link));
    visit(list_entry(front, JSGCObjectHeader, link));
    visit(list_entry(back, JSGCObjectHeader, link));
    if (after == back) return;  // the cursors were neighbours
    front = after;
    back = before;
  }
}

// Blocks spread along the collector's list, taken by the decrement pass
// (which moves nothing) for the scan that follows it: the scan cuts the
// list before each of them into stretches that it walks side by side
// (gc_walk_stretches). Every `spacing`-th block from each end of the walk
// is kept; when either end's room is full, every other one goes and the
// spacing doubles, so a list of any length gives at least MAX / 2 of them
// per end, evenly spread.
struct GCWaypoints {
  static constexpr int MAX = 32;  // per end
  JSGCObjectHeader* front[MAX];   // in the list's order
  JSGCObjectHeader* back[MAX];    // in the list's reverse order
  int n = 0;                      // in each of front and back
  uint64_t spacing = 1;
  uint64_t step = 0;  // the walk's steps so far

  // Step `step` of the walk visits f from the front and b from the back.
  void take(JSGCObjectHeader* f, JSGCObjectHeader* b) {
    if (step++ % spacing != 0) return;
    if (n == MAX) {
      for (int i = 0; i < MAX / 2; i++) {
        front[i] = front[2 * i];
        back[i] = back[2 * i];
      }
      n = MAX / 2;
      spacing *= 2;
      if ((step - 1) % spacing != 0) return;
    }
    front[n] = f;
    back[n] = b;
    n++;
  }
};

// Subtracts the references that collectable blocks hold on each other, so
// that a block's count is what holds it from outside them. Nothing moves;
// every live block's mark is 0 between collections. Takes waypoints for
// the scan when given them.
static void gc_decref_taking(JSRuntime* rt, GCWaypoints* waypoints) {
  init_list_head(&rt->tmp_obj_list);
  uint64_t visited = 0;
  ChildRing<decltype(gc_decref_child)> ring;
  // The blocks reached wait a few visits before their own, their slots
  // asked for meanwhile (gc_prefetch_ahead): nothing moves, so the walk
  // may run ahead of its visits.
  constexpr size_t LAG = 8;
  JSGCObjectHeader* waiting[LAG] = {};
  size_t oldest = 0;
  auto visit_now = [rt, &visited, &ring](JSGCObjectHeader* p) {
    js_assert(p->mark == 0);
    mark_children(rt, p, ring.mark());
    ++visited;
  };
  auto visit = [&waiting, &oldest, &visit_now](JSGCObjectHeader* p) {
    JSGCObjectHeader* due = waiting[oldest];
    waiting[oldest] = p;
    oldest = (oldest + 1) % LAG;
    if (due) visit_now(due);
  };
  if (waypoints)
    gc_walk_both_ends(&rt->gc_obj_list, &rt->gc_obj_list, visit,
                      [waypoints](JSGCObjectHeader* f, JSGCObjectHeader* b) { waypoints->take(f, b); });
  else
    gc_walk_both_ends(&rt->gc_obj_list, &rt->gc_obj_list, visit);
  for (JSGCObjectHeader* p : waiting)
    if (p) visit_now(p);
  ring.flush(rt);
  rt->gc_blocks_visited += visited;
}

void gc_decref(JSRuntime* rt) { gc_decref_taking(rt, nullptr); }

// Visits every block of n stretches of a list, stretch i the blocks
// strictly between the nodes bounds[i] and bounds[i + 1], in no set order:
// a few stretches at a time, a block of each in turn, so that a fetch along
// each stretch's chain of links is in flight (gc_walk_both_ends keeps two).
// Each cursor reads a block's first line one turn after asking for it, and
// then asks for the next block's and for the block's slots, which it visits
// one turn later. A visit may move the block it is given, and blocks
// already visited, but no other; the bounds are nodes that nothing moves.
template <class Visit> static void gc_walk_stretches(list_head* const* bounds, int n, Visit visit) {
  constexpr int CURSORS = 8;
  struct Cursor {
    list_head* now;   // visited this turn
    list_head* next;  // its line asked for last turn
    list_head* end;
  };
  Cursor cursors[CURSORS];
  int taken = 0;  // stretches given to a cursor so far
  // Gives c the next stretch that has a block; false when none is left.
  auto begin = [bounds, n, &taken](Cursor& c) {
    while (taken < n) {
      list_head* start = bounds[taken];
      list_head* end = bounds[taken + 1];
      taken++;
      if (start->next == end) continue;
      c.now = start->next;
      c.next = c.now->next;
      c.end = end;
      __builtin_prefetch(reinterpret_cast<const char*>(c.next) - offsetof(JSGCObjectHeader, link));
      return true;
    }
    return false;
  };
  int live = 0;
  while (live < CURSORS && begin(cursors[live])) live++;
  while (live > 0) {
    for (int i = 0; i < live;) {
      Cursor& c = cursors[i];
      list_head* now = c.now;
      list_head* next = c.next;
      if (next != c.end) {
        // an unvisited block: no visit moves it, nor what follows it
        list_head* after = next->next;
        __builtin_prefetch(reinterpret_cast<const char*>(after) - offsetof(JSGCObjectHeader, link));
        gc_prefetch_slots(next);
        c.next = after;
      }
      c.now = next;
      visit(list_entry(now, JSGCObjectHeader, link));
      if (c.now == c.end && !begin(c)) {
        c = cursors[--live];
        continue;
      }
      i++;
    }
  }
}

// Nodes put into a list as blocks are appended to it, a cut after every
// `spacing`-th block, so that a walk of the list can take it in stretches
// side by side (gc_walk_stretches). When the room is full, every other cut
// goes and the spacing doubles: a list of any length gets at least MAX / 2
// evenly spread stretches once it is long enough. Blocks may leave the list
// meanwhile; the cuts stay until taken out.
struct GCListCuts {
  static constexpr int MAX = 64;
  list_head cut[MAX];  // the first n, in the list's order
  int n = 0;
  uint64_t spacing = 16;
  uint64_t appended = 0;

  // Block `appended` has just been appended to list.
  void after_append(list_head* list) {
    if (++appended % spacing != 0) return;
    if (n == MAX) {
      for (int i = 0; i < MAX; i += 2) list_del(&cut[i]);
      // the odd ones to the front, each into a place already free
      for (int i = 0; i < MAX / 2; i++) {
        list_add_tail(&cut[i], &cut[2 * i + 1]);
        list_del(&cut[2 * i + 1]);
      }
      n = MAX / 2;
      spacing *= 2;
      if (appended % spacing != 0) return;
    }
    list_add_tail(&cut[n++], list);
  }

  // The stretches of list: bounds[0 .. n + 1], the list's head at both ends.
  int bounds(list_head* list, list_head** out) {
    out[0] = list;
    for (int i = 0; i < n; i++) out[i + 1] = &cut[i];
    out[n + 1] = list;
    return n + 1;
  }

  void take_out() {
    for (int i = 0; i < n; i++) list_del(&cut[i]);
    n = 0;
  }
};

// One pass over the blocks: a block held from outside, or brought back,
// is live and gives its children their counts back; a block at zero is
// garbage so far and goes to tmp_obj_list (mark 1) until a live block
// reaches it. Blocks brought back are appended after a mark put at the end
// of the list, past the blocks the collection began with, so the pass
// meets them once those are done. The blocks the collection began with are
// walked in stretches cut before the waypoints, which stand where the
// decrement pass left them.
static void gc_scan(JSRuntime* rt, const GCWaypoints& waypoints) {
  ChildRing<decltype(gc_scan_incref_child)> ring;
  GCListCuts garbage_cuts;
  auto scan = [rt, &ring, &garbage_cuts](JSGCObjectHeader* p) {
    if (p->ref_count == 0) {
      list_del(&p->link);
      list_add_tail(&p->link, &rt->tmp_obj_list);
      garbage_cuts.after_append(&rt->tmp_obj_list);
      p->mark = 1;
    } else {
      mark_children(rt, p, ring.mark());
    }
  };
  list_head brought_back;
  list_add_tail(&brought_back, &rt->gc_obj_list);
  // the cuts, in the list's order: the front's waypoints, then the back's
  list_head cuts[2 * GCWaypoints::MAX];
  list_head* bounds[2 * GCWaypoints::MAX + 2];
  int n_cuts = 0;
  bounds[0] = &rt->gc_obj_list;
  for (int i = 0; i < waypoints.n; i++) bounds[++n_cuts] = &waypoints.front[i]->link;
  for (int i = waypoints.n - 1; i >= 0; i--) bounds[++n_cuts] = &waypoints.back[i]->link;
  for (int i = 1; i <= n_cuts; i++) {
    list_add_tail(&cuts[i - 1], bounds[i]);  // just before the waypoint
    bounds[i] = &cuts[i - 1];
  }
  bounds[n_cuts + 1] = &brought_back;
  gc_walk_stretches(bounds, n_cuts + 1, scan);
  for (int i = 0; i < n_cuts; i++) list_del(&cuts[i]);
  // The node last passed that stays: the mark, or a live block (mark 0),
  // which nothing moves. Its successor is read after each visit, so that
  // blocks brought back meanwhile are met; at the end of the list the held
  // increments are made, and the pass ends when they bring none back.
  list_head* passed = &brought_back;
  for (;;) {
    list_head* el = passed->next;
    if (el == &rt->gc_obj_list) {
      if (!ring.flush(rt)) break;
      el = passed->next;
      if (el == &rt->gc_obj_list) break;
    }
    JSGCObjectHeader* p = list_entry(el, JSGCObjectHeader, link);
    gc_prefetch_ahead(el, &rt->gc_obj_list);
    bool stays = p->ref_count != 0;
    scan(p);
    if (stays) passed = el;
  }
  list_del(&brought_back);
  // Give back the counts of the garbage's links that its freeing drops.
  // The cuts go before the garbage is freed: its finalizers may walk the list.
  ChildRing<decltype(gc_scan_incref_child2)> garbage_ring;
  list_head* garbage_bounds[GCListCuts::MAX + 2];
  int stretches = garbage_cuts.bounds(&rt->tmp_obj_list, garbage_bounds);
  gc_walk_stretches(garbage_bounds, stretches,
                    [rt, &garbage_ring](JSGCObjectHeader* p) { garbage_children(rt, p, garbage_ring.mark()); });
  garbage_cuts.take_out();
  garbage_ring.flush(rt);
}

static void gc_free_garbage_block(JSRuntime* rt, JSGCObjectHeader* p) {
  switch (p->gc_obj_type) {
    case JS_GC_OBJ_TYPE_JS_OBJECT: free_garbage_object(rt, reinterpret_cast<JSObject*>(p)); break;
    case JS_GC_OBJ_TYPE_FUNCTION_BYTECODE: free_function_bytecode(rt, reinterpret_cast<JSFunctionBytecode*>(p)); break;
    case JS_GC_OBJ_TYPE_VAR_REF: free_garbage_var_ref(rt, reinterpret_cast<JSVarRef*>(p)); break;
    default:
      // freed when their owners drop them
      list_del(&p->link);
      list_add_tail(&p->link, &rt->gc_zero_ref_count_list);
      break;
  }
}

static void gc_free_cycles(JSRuntime* rt) {
  rt->gc_phase = JS_GC_PHASE_REMOVE_CYCLES;
  // Each garbage block leaves the list as it is freed, and may take others
  // along (dropped by their counts): the list's ends are read afresh for
  // each block, the two ends freed in turn, so that a fetch along each of
  // its two chains is in flight (gc_walk_both_ends).
  list_head* garbage = &rt->tmp_obj_list;
  for (;;) {
    list_head* el = garbage->next;
    if (el == garbage) break;
    gc_prefetch_ahead(el, garbage);
    gc_prefetch_ahead(garbage->prev, garbage, true);
    gc_free_garbage_block(rt, list_entry(el, JSGCObjectHeader, link));
    el = garbage->prev;
    if (el == garbage) break;
    gc_free_garbage_block(rt, list_entry(el, JSGCObjectHeader, link));
  }
  rt->gc_phase = JS_GC_PHASE_NONE;

  gc_walk_both_ends(&rt->gc_zero_ref_count_list, &rt->gc_zero_ref_count_list, [rt](JSGCObjectHeader* p) {
    js_assert(p->gc_obj_type == JS_GC_OBJ_TYPE_JS_OBJECT || p->gc_obj_type == JS_GC_OBJ_TYPE_FUNCTION_BYTECODE ||
              p->gc_obj_type == JS_GC_OBJ_TYPE_VAR_REF);
    if (js_is_chunk_block(p))
      js_release_chunk_block(rt, p);
    else
      js_free_rt(rt, p);
  });
  init_list_head(&rt->gc_zero_ref_count_list);
  // references detached meanwhile take the mark of every live block
  for (list_head* el = rt->gc_obj_list.next; el != &rt->gc_obj_list; el = el->next) {
    JSGCObjectHeader* p = list_entry(el, JSGCObjectHeader, link);
    if (p->mark != GC_MARK_DETACHED_NOW) break;
    p->mark = 0;
  }
}

void JS_RunGC(JSRuntime* rt) {
  ++rt->gc_collections;
  js_shape_release_kept(rt);
  GCWaypoints waypoints;
  gc_decref_taking(rt, &waypoints);
  gc_scan(rt, waypoints);
  gc_free_cycles(rt);
  js_prop_cache_trim(rt);
}

// A collection that frees less than this share of the heap (1/8) is
// barren. After a barren collection that keeps at least JS_GC_BARREN_MIN
// bytes, the next waits for the heap to double and then grow by up to
// JS_GC_BARREN_EXTRA more (at most to triple).
static constexpr size_t JS_GC_BARREN_SHARE = 8;
static constexpr size_t JS_GC_BARREN_MIN = size_t{8} << 20;
static constexpr size_t JS_GC_BARREN_EXTRA = size_t{16} << 20;

void js_trigger_gc(JSRuntime* rt, size_t size) {
  // Never while blocks are being freed (a finalizer that allocates): the
  // frees in progress hold counts and blocks off the collector's list that
  // a collection would misread. The next allocation after them asks again.
  if (rt->gc_phase != JS_GC_PHASE_NONE) return;
  if (rt->malloc_state.malloc_size + size > rt->malloc_gc_threshold) {
    size_t before = rt->malloc_state.malloc_size;
    JS_RunGC(rt);
    js_give_back_free_pages(rt);
    size_t after = rt->malloc_state.malloc_size;
    // The next collection waits until the heap has doubled: each pass
    // visits every live block, so waiting for as much new memory as there
    // is live keeps the collector's share of the run at a fixed fraction.
    // A collection that found next to no garbage in a heap of some size (one
    // that grows with what the program keeps) waits a little longer, so
    // that a growing heap is walked less often; by a bounded amount, as a
    // collection that landed at the top of a passing build-up (a compiler's
    // tree, kept until its pass ends) finds it barren as well, and waiting
    // for three times that heap would triple the peak. A small heap is
    // cheap to walk and keeps the plain pace. The first collection that
    // finds more brings the pace back.
    size_t threshold = after * 2;
    bool barren = after >= before || before - after < before / JS_GC_BARREN_SHARE;
    if (barren && after >= JS_GC_BARREN_MIN) threshold += after < JS_GC_BARREN_EXTRA ? after : JS_GC_BARREN_EXTRA;
    rt->malloc_gc_threshold = threshold;
  }
}

void* js_new_gc_block_slow(JSContext* ctx, size_t size) {
  js_trigger_gc(ctx->rt, size);
  return js_malloc(ctx, size);
}

// ---- weak references ----------------------------------------------------------------------------

JSValue map_normalize_key(JSContext* ctx, JSValueConst key) {
  // +0 and -0 stored as doubles become the integer 0
  if (JS_VALUE_GET_TAG(key) == JS_TAG_FLOAT64 && JS_VALUE_GET_FLOAT64(key) == 0.0) return JS_NewInt32(ctx, 0);
  return key;
}

static uint32_t map_hash_pointer(const void* ptr) {
  uintptr_t a = reinterpret_cast<uintptr_t>(ptr);
  return static_cast<uint32_t>(a ^ (a >> 32));
}

uint32_t map_hash_key(JSValueConst key) {
  uint32_t h;
  int tag = JS_VALUE_GET_TAG(key);
  switch (tag) {
    case JS_TAG_BOOL: h = static_cast<uint32_t>(JS_VALUE_GET_BOOL(key)); break;
    case JS_TAG_STRING: h = hash_string(JS_VALUE_GET_STRING(key), 0); break;
    case JS_TAG_OBJECT:
    case JS_TAG_SYMBOL: h = map_hash_pointer(JS_VALUE_GET_PTR(key)) * 3163; break;
    case JS_TAG_INT:
    case JS_TAG_FLOAT64: {
      double d = tag == JS_TAG_INT ? JS_VALUE_GET_INT(key) : JS_VALUE_GET_FLOAT64(key);
      uint64_t bits;
      memcpy(&bits, &d, sizeof(bits));
      if (d != d) bits = 0x7FF8000000000000ull;  // every NaN hashes alike
      h = (static_cast<uint32_t>(bits) ^ static_cast<uint32_t>(bits >> 32)) * 3163;
      tag = JS_TAG_FLOAT64;  // integers and doubles of one value hash alike
      break;
    }
    default: h = 0; break;
  }
  return h ^ static_cast<uint32_t>(tag);
}

// Grows the buckets; a failed reallocation keeps the old ones silently. The
// count stays a power of two: the bucket index masks the hash with count - 1,
// so buckets beyond a power of two would never be reached.
static void map_hash_resize(JSContext* ctx, JSMapState* s) {
  JSRuntime* rt = ctx->rt;
  uint32_t new_bucket_count = s->bucket_count == 1 ? 4 : s->bucket_count * 2;
  list_head* new_buckets = static_cast<list_head*>(js_realloc_rt(rt, s->buckets, sizeof(list_head) * new_bucket_count));
  if (!new_buckets) return;
  for (uint32_t i = 0; i < new_bucket_count; i++) init_list_head(&new_buckets[i]);
  s->buckets = new_buckets;
  s->bucket_count = new_bucket_count;
  list_head* el;
  list_for_each(el, &s->records) {
    JSMapRecord* mr = list_entry(el, JSMapRecord, link);
    if (!mr->empty) list_add_tail(&mr->hash_link, &new_buckets[map_bucket_index(s, map_hash_key(mr->key))]);
  }
  s->resize_threshold = new_bucket_count * 2;
}

JSMapRecord* map_add_record(JSContext* ctx, JSMapState* s, JSValueConst key) {
  JSMapRecord* mr = static_cast<JSMapRecord*>(js_malloc(ctx, sizeof(*mr)));
  if (!mr) return nullptr;
  mr->ref_count = 1;
  mr->map = s;
  mr->empty = 0;
  if (s->is_weak) {
    // The key is not counted: the record joins the key's chain instead.
    JSObject* p = JS_VALUE_GET_OBJ(key);
    mr->next_weak_ref = p->first_weak_ref;
    p->first_weak_ref = mr;
  } else {
    mr->next_weak_ref = nullptr;
    JS_DupValue(ctx, key);
  }
  mr->key = key;
  mr->value = JS_UNDEFINED;
  list_add_tail(&mr->hash_link, &s->buckets[map_bucket_index(s, map_hash_key(key))]);
  list_add_tail(&mr->link, &s->records);
  s->record_count++;
  if (s->record_count >= s->resize_threshold) map_hash_resize(ctx, s);
  return mr;
}

void delete_weak_ref(JSRuntime*, JSMapRecord* mr) {
  JSObject* p = JS_VALUE_GET_OBJ(mr->key);
  JSMapRecord** pmr = &p->first_weak_ref;
  JSMapRecord* mr1;
  for (;;) {
    mr1 = *pmr;
    js_assert(mr1 != NULL);
    if (mr1 == mr) break;
    pmr = &mr1->next_weak_ref;
  }
  *pmr = mr1->next_weak_ref;
}

// Run when a key object is freed: its weak records leave their maps.
static void reset_weak_ref(JSRuntime* rt, JSObject* p) {
  for (JSMapRecord* mr = p->first_weak_ref; mr; mr = mr->next_weak_ref) {
    JSMapState* s = mr->map;
    js_assert(s->is_weak);
    js_assert(!mr->empty);  // weak maps have no iterators
    list_del(&mr->hash_link);
    list_del(&mr->link);
    s->record_count--;
  }
  JSMapRecord* mr_next;
  for (JSMapRecord* mr = p->first_weak_ref; mr; mr = mr_next) {
    mr_next = mr->next_weak_ref;
    JS_FreeValueRT(rt, mr->value);
    js_free_rt(rt, mr);
  }
  p->first_weak_ref = nullptr;
}

void map_decref_record(JSRuntime* rt, JSMapRecord* mr) {
  if (--mr->ref_count == 0) {
    // the record was deleted while an iterator stood on it
    js_assert(mr->empty);
    list_del(&mr->link);
    js_free_rt(rt, mr);
  }
}

// ---- closure variable references ------------------------------------------------------------------

JSVarRef* get_var_ref(JSContext* ctx, JSStackFrame* sf, int var_idx, bool is_arg) {
  return js_frame_var_ref(ctx, sf, var_idx, is_arg);
}

// Gives var_ref its variable's value: a copy while the frame runs on, the
// slot's own reference when the frame ends (`ending`; the slot is left
// undefined for the frame's release). It is not yet on the collector's list.
static void take_var_ref_value(JSRuntime* rt, JSVarRef* var_ref, bool ending) {
  JSValue* slot = var_ref->pvalue;  // an attached reference points at its slot
  if (ending) {
    var_ref->value = *slot;
    *slot = JS_UNDEFINED;
  } else {
    var_ref->value = JS_DupValueRT(rt, *slot);
  }
  var_ref->pvalue = &var_ref->value;
  var_ref->is_detached = 1;
}

// A detached reference joins the collector's list (or, during the cycle
// removal, the list of those the collection no longer frees).
static void list_detached_var_ref(JSRuntime* rt, JSVarRef* var_ref) {
  js_gc_list_add(rt, &var_ref->header, JS_GC_OBJ_TYPE_VAR_REF);
  if (rt->gc_phase == JS_GC_PHASE_REMOVE_CYCLES) {
    list_del(&var_ref->header.link);
    list_add(&var_ref->header.link, &rt->gc_obj_list);
    var_ref->header.mark = GC_MARK_DETACHED_NOW;
  }
}

// Detaches var_ref from its frame with its variable's value.
static void detach_var_ref(JSRuntime* rt, JSVarRef* var_ref, bool ending) {
  take_var_ref_value(rt, var_ref, ending);
  list_detached_var_ref(rt, var_ref);
}

// Gives back the block of a reference no one holds any more.
static void release_var_ref_block(JSRuntime* rt, JSVarRef* var_ref) {
  // most references are chunk blocks: given back without a call
  if (js_is_chunk_block(var_ref))
    js_release_chunk_block(rt, var_ref);
  else
    js_free_rt(rt, var_ref);
}

// The bounds of the look at an ending frame's cycles: a frame with more
// captured variables, closures held in them or links between the two is
// left to the collector (each bound keeps the look a few hundred
// instructions at most).
enum {
  FRAME_CYCLE_MAX_REFS = 64,
  FRAME_CYCLE_MAX_CLOSURES = 16,
  FRAME_CYCLE_MAX_LINKS = 256,
};

// What the look at an ending frame's cycles gathers while the frame's
// references are detached, in the same walk: the references (each held once
// by the look), and the script functions their values are, with the number
// of references whose value each one is.
struct FrameCycleLook {
  JSVarRef* refs[FRAME_CYCLE_MAX_REFS];
  int8_t value_func[FRAME_CYCLE_MAX_REFS];  // the function a ref's value is, or -1
  JSObject* funcs[FRAME_CYCLE_MAX_CLOSURES];
  int func_links[FRAME_CYCLE_MAX_CLOSURES];  // links from refs' values
  int n_refs;
  int n_funcs;  // -1: more functions than the bound, their cycles left to the collector
};

// Adds var_ref, just detached, to the look as refs[n_refs] with one hold of
// the look's, and the function its value is, if it is one.
static inline void look_add_ref(FrameCycleLook* look, JSVarRef* var_ref) {
  int i = look->n_refs++;
  look->refs[i] = var_ref;
  var_ref->header.ref_count++;
  // a detached reference no longer reads its slot index: it names the
  // reference's place in refs while the links are counted
  var_ref->var_idx = static_cast<uint16_t>(i);
  look->value_func[i] = -1;
  JSValue v = var_ref->value;
  if (!JS_IsObject(v) || JS_VALUE_GET_OBJ(v)->class_id != JS_CLASS_BYTECODE_FUNCTION || look->n_funcs < 0) return;
  JSObject* p = JS_VALUE_GET_OBJ(v);
  int f = 0;
  while (f < look->n_funcs && look->funcs[f] != p) f++;
  if (f == look->n_funcs) {
    if (f == FRAME_CYCLE_MAX_CLOSURES) {
      look->n_funcs = -1;
      return;
    }
    look->funcs[f] = p;
    look->func_links[f] = 0;
    look->n_funcs++;
  }
  look->func_links[f]++;
  look->value_func[i] = static_cast<int8_t>(f);
}

// The look's one function, held by none but the frame's references: it is
// free unless a reference whose value it is has more holders than the
// function's own links to it. Most frames that leave a cycle have one
// function (an inner function that calls itself by name), and this needs no
// count of the links to the other references.
static bool single_function_free(const FrameCycleLook* look) {
  JSObject* p = look->funcs[0];
  JSVarRef* const* var_refs = p->u.func.var_refs;
  int n = var_refs ? p->u.func.function_bytecode->closure_var_count : 0;
  for (int i = 0; i < look->n_refs; i++) {
    if (look->value_func[i] != 0) continue;
    JSVarRef* r = look->refs[i];
    int holders = r->header.ref_count - 1;  // but the look's hold
    for (int k = 0; k < n && holders > 0; k++) holders -= var_refs[k] == r;
    if (holders > 0) return false;
  }
  return true;
}

// Marks in func_held every function held from outside, directly or through
// the others and the frame's references; false when the links are past the
// look's bound (the cycles are then left to the collector).
static bool other_functions_free(const FrameCycleLook* look, bool* func_held) {
  int n_funcs = look->n_funcs, n_refs = look->n_refs;
  JSVarRef* const* refs = look->refs;
  const int8_t* value_func = look->value_func;
  // the links from each function not held to the frame's references, a
  // function's from links_of[f] up to links_of[f + 1]
  int ref_links[FRAME_CYCLE_MAX_REFS];  // links from the functions
  for (int i = 0; i < n_refs; i++) ref_links[i] = 0;
  uint8_t link_ref[FRAME_CYCLE_MAX_LINKS];
  int links_of[FRAME_CYCLE_MAX_CLOSURES + 1];
  int n_links = 0;
  for (int f = 0; f < n_funcs; f++) {
    links_of[f] = n_links;
    JSObject* p = look->funcs[f];
    JSVarRef** var_refs = p->u.func.var_refs;
    if (func_held[f] || !var_refs) continue;
    for (int k = 0, n = p->u.func.function_bytecode->closure_var_count; k < n; k++) {
      // a reference of the frame has its place in refs as its slot index
      JSVarRef* r = var_refs[k];
      if (!r) continue;
      int i = r->var_idx;
      if (i >= n_refs || refs[i] != r) continue;
      if (n_links == FRAME_CYCLE_MAX_LINKS) return false;
      link_ref[n_links++] = static_cast<uint8_t>(i);
      ref_links[i]++;
    }
  }
  links_of[n_funcs] = n_links;

  // What a held block reaches among them is held too: a reference newly
  // held passes it on to its value at once, and a function newly held waits
  // in `work` to pass it on to its references. One count of each reference
  // is the look's hold.
  bool ref_held[FRAME_CYCLE_MAX_REFS];
  int8_t work[FRAME_CYCLE_MAX_CLOSURES];
  int n_work = 0;
  for (int i = 0; i < n_refs; i++) {
    ref_held[i] = refs[i]->header.ref_count - 1 > ref_links[i];
    int f = value_func[i];
    if (ref_held[i] && f >= 0 && !func_held[f]) {
      func_held[f] = true;
      work[n_work++] = static_cast<int8_t>(f);
    }
  }
  while (n_work) {
    int f = work[--n_work];
    for (int l = links_of[f]; l < links_of[f + 1]; l++) {
      int i = link_ref[l];
      if (ref_held[i]) continue;
      ref_held[i] = true;
      int g = value_func[i];
      if (g >= 0 && !func_held[g]) {
        func_held[g] = true;
        work[n_work++] = static_cast<int8_t>(g);
      }
    }
  }
  return true;
}

// An ending frame often leaves a cycle behind: a script function held in
// one of the frame's captured variables that captures that variable itself
// (an inner function that calls itself by name, or inner functions that
// call each other). Such blocks are garbage as soon as the frame is gone,
// yet only a collection would find them, after the whole live heap has
// been walked. This counts the links among the frame's references (all just
// detached) and the script functions their values hold: a block whose count
// is more than the links from the others is held from outside, and so is
// every block it reaches among them; the rest is a cycle nothing else holds,
// freed here by cutting its references' links to the functions. Only the
// links of the functions not held from outside are counted: a reference one
// of the others holds has more count than the links counted, so it is held
// from the start.
static void free_frame_cycles(JSRuntime* rt, FrameCycleLook* look) {
  int n_funcs = look->n_funcs, n_refs = look->n_refs;
  JSVarRef* const* refs = look->refs;
  const int8_t* value_func = look->value_func;
  if (n_funcs <= 0) return;
  // most frames' functions are held from outside (returned, stored, passed on)
  bool func_held[FRAME_CYCLE_MAX_CLOSURES];
  bool any_free = false;
  for (int f = 0; f < n_funcs; f++) {
    func_held[f] = look->funcs[f]->header.ref_count > look->func_links[f];
    any_free |= !func_held[f];
  }
  if (!any_free) return;
  if (n_funcs == 1 ? !single_function_free(look) : !other_functions_free(look, func_held)) return;

  // Every link to a free function comes from a free reference: taking those
  // values out first leaves the functions' counts to the links taken, so
  // that releasing them frees the functions and, through them, the
  // references, whatever order the releases run in.
  JSValue taken[FRAME_CYCLE_MAX_REFS];
  int n_taken = 0;
  for (int i = 0; i < n_refs; i++) {
    if (value_func[i] < 0 || func_held[value_func[i]]) continue;
    taken[n_taken++] = refs[i]->value;
    refs[i]->value = JS_UNDEFINED;
  }
  for (int t = 0; t < n_taken; t++) JS_FreeValueRT(rt, taken[t]);
}

// Every reference of an ending suspended frame takes a copy of its
// variable's value; the frame's list is not used afterwards.
void close_var_refs(JSRuntime* rt, JSStackFrame* sf) {
  list_head *el, *el1;
  list_for_each_safe(el, el1, js_frame_var_refs(sf)) {
    detach_var_ref(rt, list_entry(el, JSVarRef, header.link), false);
  }
}

// Makes f, a closure about to die with the frame that made it, a spare
// closure of its code (js_closure takes one back in place of a new object)
// when its code has fewer than JS_SPARE_CLOSURES_MAX and f is still as its
// code's closures are made: its own shape (checked when it is taken), its
// "length", no home object or remembered shape, extensible, never a
// prototype, not stored, not weakly held, its references in its own block.
// A spare drops its references and its hold on its code (which its holders
// keep); the code holds the newest spare and each spare the one before in
// its home field, a link the collector and the end of a function already
// count. The caller passes the spare the slots' last reference. False,
// with nothing changed, otherwise.
static bool keep_spare_closure(JSRuntime* rt, JSObject* f) {
  JSFunctionBytecode* b = f->u.func.function_bytecode;
  // the class of a plain function (no generator, no async function)
  if (b->header.ref_count < 2 || f->class_id != JS_CLASS_BYTECODE_FUNCTION || f->u.func.home || f->first_weak_ref ||
      f->persistent || !f->extensible || f->is_prototype || f->u.func.var_refs != js_object_block_extra(f) ||
      f->shape->prop_count < 2 || f->prop[0].value != JS_NewInt32(nullptr, b->defined_arg_count))
    return false;
  int spares = 0;
  for (JSObject* s = b->spare_closure; s; s = js_func_home_object(s))
    if (++spares == JS_SPARE_CLOSURES_MAX) return false;
  JSVarRef** var_refs = f->u.func.var_refs;
  for (int k = 0, n = b->closure_var_count; k < n; k++) {
    free_var_ref(rt, var_refs[k]);
    var_refs[k] = nullptr;
  }
  f->u.func.function_bytecode = nullptr;
  b->header.ref_count--;
  f->u.func.home = reinterpret_cast<uintptr_t>(b->spare_closure);
  b->spare_closure = f;
  return true;
}

// The mark a reference of an ending frame takes while the frame's end
// looks at whether one function alone holds them all: no collection runs
// then, and the mark is taken off before anything else can read it.
static constexpr uint8_t FRAME_END_MARK = 1;

// Takes FRAME_END_MARK off the references of the list head.
static void unmark_frame_refs(list_head* head) {
  list_head* el;
  list_for_each(el, head) list_entry(el, JSVarRef, header.link)->header.mark = 0;
}

// Releases the slots of the ending frame sf and true, when the frame's
// captured variables hold one script function, only they hold it, and it
// alone holds every reference of the frame (an inner function that calls
// itself by name, made and called in the frame): releasing the slots then
// frees the function, and the references go before it does, still
// attached, as detaching them and looking at the cycle would free them.
// False, with nothing changed, in any other case. Costs a walk of the
// frame's references and of the function's.
static bool end_frame_with_its_function(JSRuntime* rt, JSInterpFrame* sf) {
  list_head* head = &sf->var_ref_list;
  JSValue* slots = interp_frame_slots(sf);  // the slots the frame releases
  JSObject* f = nullptr;
  int n_refs = 0, f_slots = 0;  // the references, those whose variable holds f
  list_head* el;
  list_for_each(el, head) {
    JSVarRef* var_ref = list_entry(el, JSVarRef, header.link);
    // one holder each, which must be f
    if (var_ref->header.ref_count != 1 || n_refs == FRAME_CYCLE_MAX_REFS) break;
    JSValue v = *var_ref->pvalue;
    if (JS_IsObject(v) && JS_VALUE_GET_OBJ(v)->class_id == JS_CLASS_BYTECODE_FUNCTION) {
      if ((f && f != JS_VALUE_GET_OBJ(v)) || var_ref->pvalue < slots || var_ref->pvalue >= sf->cur_sp) break;
      f = JS_VALUE_GET_OBJ(v);
      f_slots++;
    }
    var_ref->header.mark = FRAME_END_MARK;
    n_refs++;
  }
  bool fits = el == head && f && f->u.func.var_refs && f->u.func.function_bytecode->closure_var_count <= 256;
  // the released slots must be all that hold f: those of its variables,
  // else (another variable or the operand stack) as many as it has holders
  if (fits && f->header.ref_count != f_slots) {
    int held = 0;
    for (JSValue* v = slots; v < sf->cur_sp; v++) held += JS_IsObject(*v) && JS_VALUE_GET_OBJ(*v) == f;
    fits = f->header.ref_count == held;
  }
  // each reference has one holder, and so appears once at most among f's:
  // f holds them all once it is found to hold as many of them
  uint8_t link_at[FRAME_CYCLE_MAX_REFS];
  int links = 0;
  if (fits) {
    JSVarRef* const* var_refs = f->u.func.var_refs;
    int n = f->u.func.function_bytecode->closure_var_count;
    for (int k = 0; k < n && links < n_refs; k++)
      if (var_refs[k] && var_refs[k]->header.mark == FRAME_END_MARK) link_at[links++] = static_cast<uint8_t>(k);
    fits = links == n_refs;
  }
  if (!fits) {
    unmark_frame_refs(head);
    return false;
  }
  // f's links are its references' last: they go before f does, without
  // the calls its end would make for them
  JSVarRef** var_refs = f->u.func.var_refs;
  for (int l = 0; l < links; l++) {
    JSVarRef* var_ref = var_refs[link_at[l]];
    var_refs[link_at[l]] = nullptr;
    list_del(&var_ref->header.link);
    release_var_ref_block(rt, var_ref);
  }
  js_assert(list_empty(head));
  // the slots' references to f are its last: the spare, if f becomes it,
  // takes one of them
  bool spare = keep_spare_closure(rt, f);
  if (spare) f->header.ref_count = 1;
  for (JSValue* v = slots; v < sf->cur_sp; v++) {
    JSValue val = *v;
    *v = JS_UNDEFINED;
    if (spare && JS_IsObject(val) && JS_VALUE_GET_OBJ(val) == f) continue;
    JS_FreeValueRT(rt, val);
  }
  return true;
}

void end_frame_var_refs(JSRuntime* rt, JSInterpFrame* sf) {
  if (rt->gc_phase == JS_GC_PHASE_NONE && end_frame_with_its_function(rt, sf)) return;
  FrameCycleLook look;
  look.n_refs = 0;
  look.n_funcs = 0;
  // While a collection runs it owns every count, and a frame with more
  // references than the look's bound leaves them to it: their references
  // join the collector's list at once. The look's own references join it
  // only if they outlive the frame's end, as most do not (no collection
  // starts while values are released: js_trigger_gc waits for the frees,
  // so none can misread them meanwhile). The look holds its references
  // while the slots go (a function a slot alone held may take the last
  // link to one of them with it).
  bool looking = rt->gc_phase == JS_GC_PHASE_NONE;
  list_head* head = js_frame_var_refs(sf);
  list_head *el, *el1;
  list_for_each_safe(el, el1, head) {
    JSVarRef* var_ref = list_entry(el, JSVarRef, header.link);
    take_var_ref_value(rt, var_ref, true);
    if (looking && look.n_refs == FRAME_CYCLE_MAX_REFS) {
      looking = false;
      for (int i = 0; i < look.n_refs; i++) {
        look.refs[i]->header.ref_count--;  // a closure still holds it
        list_detached_var_ref(rt, look.refs[i]);
      }
    }
    if (looking)
      look_add_ref(&look, var_ref);
    else
      list_detached_var_ref(rt, var_ref);
  }
  // the functions the slots held no longer count as held from outside
  for (JSValue* v = interp_frame_slots(sf); v < sf->cur_sp; v++) {
    JSValue val = *v;
    *v = JS_UNDEFINED;
    JS_FreeValueRT(rt, val);
  }
  if (!looking) return;
  free_frame_cycles(rt, &look);
  // A reference held only here is freed without joining the list; one
  // held elsewhere joins it before this hold goes. A value released here
  // may drop another reference's outside counts, never this hold, so a
  // reference still waiting is never freed meanwhile.
  for (int i = 0; i < look.n_refs; i++) {
    JSVarRef* var_ref = look.refs[i];
    if (var_ref->header.ref_count == 1) {
      JS_FreeValueRT(rt, var_ref->value);
      release_var_ref_block(rt, var_ref);
    } else {
      var_ref->header.ref_count--;
      list_detached_var_ref(rt, var_ref);
    }
  }
}

void close_lexical_var(JSContext* ctx, JSStackFrame* sf, int idx, int is_arg) {
  list_head *el, *el1;
  list_for_each_safe(el, el1, js_frame_var_refs(sf)) {
    JSVarRef* var_ref = list_entry(el, JSVarRef, header.link);
    if (idx == var_ref->var_idx && var_ref->is_arg == is_arg) {
      list_del(&var_ref->header.link);
      detach_var_ref(ctx->rt, var_ref, false);
    }
  }
}

void free_var_ref0(JSRuntime* rt, JSVarRef* var_ref) {
  // a garbage reference whose counted holders are gone: the collection
  // frees it, once its other holders no longer read it
  if (rt->gc_phase == JS_GC_PHASE_REMOVE_CYCLES && var_ref->header.mark == 1) return;
  if (var_ref->is_detached) {
    JS_FreeValueRT(rt, var_ref->value);
    remove_gc_object(&var_ref->header);
  } else {
    list_del(&var_ref->header.link);  // still on its frame's list
  }
  release_var_ref_block(rt, var_ref);
}

// ---- suspended frames ------------------------------------------------------------------------------

int async_func_init(JSContext* ctx, JSAsyncFunctionState* s, JSValueConst func_obj, JSValueConst this_obj, int argc,
                    JSValueConst* argv) {
  JSStackFrame* sf = &s->frame;
  // made at once, never left null: the loop's return then sends this frame
  // down its rare path, where it keeps its slots for the state machine
  init_list_head(&sf->var_ref_list);
  JSObject* p = JS_VALUE_GET_OBJ(func_obj);
  JSFunctionBytecode* b = p->u.func.function_bytecode;
  if (js_bytecode_make_code(ctx, b)) return -1;
  sf->js_mode = b->js_mode;
  sf->cur_pc = b->byte_code_buf;
  int arg_buf_len = max_int(b->arg_count, argc);
  int local_count = arg_buf_len + b->var_count + b->stack_size;
  sf->arg_buf = static_cast<JSValue*>(js_malloc(ctx, sizeof(JSValue) * max_int(local_count, 1)));
  if (!sf->arg_buf) return -1;
  sf->cur_func = JS_DupValue(ctx, func_obj);
  s->this_val = JS_DupValue(ctx, this_obj);
  s->argc = argc;
  sf->argc = argc;
  sf->var_buf = sf->arg_buf + arg_buf_len;
  sf->cur_sp = sf->var_buf + b->var_count;  // the operand stack starts empty
  for (int i = 0; i < argc; i++) sf->arg_buf[i] = JS_DupValue(ctx, argv[i]);
  int n = arg_buf_len + b->var_count;
  for (int i = argc; i < n; i++) sf->arg_buf[i] = JS_UNDEFINED;
  return 0;
}

void async_func_mark(JSRuntime* rt, JSAsyncFunctionState* s, JS_MarkFunc* mark_func) {
  JSStackFrame* sf = &s->frame;
  mark_value(rt, sf->cur_func, mark_func);
  mark_value(rt, s->this_val, mark_func);
  // A running frame's slots are not marked: it cannot be part of a
  // removable cycle.
  if (sf->cur_sp) {
    for (JSValue* sp = sf->arg_buf; sp < sf->cur_sp; sp++) mark_value(rt, *sp, mark_func);
  }
}

void async_func_free(JSRuntime* rt, JSAsyncFunctionState* s) {
  JSStackFrame* sf = &s->frame;
  close_var_refs(rt, sf);
  if (sf->arg_buf) {
    // a running function is never freed
    js_assert(sf->cur_sp != NULL);
    for (JSValue* sp = sf->arg_buf; sp < sf->cur_sp; sp++) JS_FreeValueRT(rt, *sp);
    js_free_rt(rt, sf->arg_buf);
  }
  JS_FreeValueRT(rt, sf->cur_func);
  JS_FreeValueRT(rt, s->this_val);
}

// Drops one reference to a suspended async call; the last one ends its
// frame and frees the record.
void js_async_function_release(JSRuntime* rt, JSAsyncFunctionRecord* s) {
  if (--s->header.ref_count == 0) {
    if (s->is_active) {
      async_func_free(rt, &s->func_state);
      s->is_active = 0;
    }
    JS_FreeValueRT(rt, s->resolving_funcs[0]);
    JS_FreeValueRT(rt, s->resolving_funcs[1]);
    remove_gc_object(&s->header);
    js_free_rt(rt, s);
  }
}

static void free_generator_stack_rt(JSRuntime* rt, JSGeneratorRecord* s) {
  if (s->state == JS_GENERATOR_STATE_COMPLETED) return;
  async_func_free(rt, &s->func_state);
  s->state = JS_GENERATOR_STATE_COMPLETED;
}

void free_generator_stack(JSContext* ctx, JSGeneratorRecord* s) { free_generator_stack_rt(ctx->rt, s); }

// ---- finalizers and mark functions of the built-in classes ---------------------------------------

static JSObject* obj_of(JSValueConst val) { return JS_VALUE_GET_OBJ(val); }

static void free_object_ptr(JSRuntime* rt, JSObject* p) {
  if (p) JS_FreeValueRT(rt, JS_MKPTR(JS_TAG_OBJECT, p));
}
static void mark_object_ptr(JSRuntime* rt, JSObject* p, JS_MarkFunc* mark_func) {
  if (p) mark_func(rt, &p->header);
}

// Runs only from free_object, for an arguments object (an array's elements
// go there inline, and a collection ends its garbage arrays itself), so
// the elements join the zero-count list as slots do.
static void js_array_finalizer(JSRuntime* rt, JSValue val) {
  JSObject* p = obj_of(val);
  JSValue* values = p->u.array.u.values;
  for (uint32_t i = 0, n = p->u.array.count; i < n; i++) release_now(rt, values[i]);
  js_free_rt(rt, values);
}

static void js_array_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func) {
  array_children(rt, obj_of(val), mark_func);
}

static void js_object_data_finalizer(JSRuntime* rt, JSValue val) {
  JSObject* p = obj_of(val);
  JS_FreeValueRT(rt, p->u.object_data);
  p->u.object_data = JS_UNDEFINED;
}

static void js_object_data_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func) {
  mark_value(rt, obj_of(val)->u.object_data, mark_func);
}

static void js_c_function_finalizer(JSRuntime*, JSValue val) {
  JSObject* p = obj_of(val);
  if (p->u.cfunc.realm) JS_FreeContext(p->u.cfunc.realm);
}

static void js_c_function_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func) {
  JSObject* p = obj_of(val);
  if (p->u.cfunc.realm) mark_func(rt, &p->u.cfunc.realm->header);
}

void js_bytecode_function_finalizer(JSRuntime* rt, JSValue val) {
  JSObject* p = obj_of(val);
  free_object_ptr(rt, js_func_home_object(p));
  if (JSShape* held = js_func_held_shape(p)) js_free_shape(rt, held);
  JSFunctionBytecode* b = p->u.func.function_bytecode;
  if (b) {
    JSVarRef** var_refs = p->u.func.var_refs;
    if (var_refs) {
      for (int i = 0; i < b->closure_var_count; i++) free_var_ref(rt, var_refs[i]);
      if (var_refs != js_object_block_extra(p)) js_free_rt(rt, var_refs);
    }
    JS_FreeValueRT(rt, JS_MKPTR(JS_TAG_FUNCTION_BYTECODE, b));
  }
}

void js_bytecode_function_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func) {
  bytecode_function_children(rt, obj_of(val), mark_func);
}

static void js_bound_function_finalizer(JSRuntime* rt, JSValue val) {
  JSBoundFunction* bf = obj_of(val)->u.bound_function;
  if (!bf) return;
  JS_FreeValueRT(rt, bf->func_obj);
  JS_FreeValueRT(rt, bf->this_val);
  JS_FreeValueRT(rt, bf->name_base);
  for (int i = 0; i < bf->argc; i++) JS_FreeValueRT(rt, bf->argv[i]);
  js_free_rt(rt, bf);
}

static void js_bound_function_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func) {
  JSBoundFunction* bf = obj_of(val)->u.bound_function;
  if (!bf) return;
  mark_value(rt, bf->func_obj, mark_func);
  mark_value(rt, bf->this_val, mark_func);
  for (int i = 0; i < bf->argc; i++) mark_value(rt, bf->argv[i], mark_func);
}

static void js_c_function_data_finalizer(JSRuntime* rt, JSValue val) {
  JSDataFunctionRecord* s = obj_of(val)->u.c_function_data_record;
  if (!s) return;
  for (int i = 0; i < s->data_len; i++) JS_FreeValueRT(rt, s->data[i]);
  js_free_rt(rt, s);
}

static void js_c_function_data_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func) {
  JSDataFunctionRecord* s = obj_of(val)->u.c_function_data_record;
  if (!s) return;
  for (int i = 0; i < s->data_len; i++) mark_value(rt, s->data[i], mark_func);
}

static void js_for_in_iterator_finalizer(JSRuntime* rt, JSValue val) {
  JSForInIterator* it = obj_of(val)->u.for_in_iterator;
  if (!it) return;
  JS_FreeValueRT(rt, it->obj);
  js_free_rt(rt, it);
}

static void js_for_in_iterator_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func) {
  JSForInIterator* it = obj_of(val)->u.for_in_iterator;
  if (it) mark_value(rt, it->obj, mark_func);
}

static void js_regexp_finalizer(JSRuntime* rt, JSValue val) {
  JSObject* p = obj_of(val);
  if (p->u.regexp.bytecode) JS_FreeValueRT(rt, JS_MKPTR(JS_TAG_STRING, p->u.regexp.bytecode));
  if (p->u.regexp.pattern) JS_FreeValueRT(rt, JS_MKPTR(JS_TAG_STRING, p->u.regexp.pattern));
}

static void js_array_buffer_finalizer(JSRuntime* rt, JSValue val) {
  JSArrayBuffer* abuf = obj_of(val)->u.array_buffer;
  if (!abuf) return;
  // Views may still be linked to the buffer: each unlinks itself when it is
  // finalized and finds the buffer alive.
  if (abuf->shared && rt->sab_funcs.sab_free) {
    rt->sab_funcs.sab_free(rt->sab_funcs.sab_opaque, abuf->data);
  } else if (abuf->free_func) {
    abuf->free_func(rt, abuf->opaque, abuf->data);
  }
  js_free_rt(rt, abuf);
}

static void js_typed_array_finalizer(JSRuntime* rt, JSValue val) {
  JSTypedArray* ta = obj_of(val)->u.typed_array;
  if (!ta) return;
  // During a collection the buffer may die first: then its list is gone.
  if (JS_IsLiveObject(rt, JS_MKPTR(JS_TAG_OBJECT, ta->buffer))) list_del(&ta->link);
  JS_FreeValueRT(rt, JS_MKPTR(JS_TAG_OBJECT, ta->buffer));
  js_free_rt(rt, ta);
}

static void js_typed_array_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func) {
  JSTypedArray* ta = obj_of(val)->u.typed_array;
  if (ta) mark_func(rt, &ta->buffer->header);
}

static void js_float_env_finalizer(JSRuntime* rt, JSValue val) { js_free_rt(rt, obj_of(val)->u.float_env); }

static void free_binary_operator_def(JSRuntime* rt, JSOperatorPairTable* def) {
  for (int j = 0; j < def->count; j++) {
    for (int i = 0; i < JS_OVOP_BINARY_COUNT; i++) free_object_ptr(rt, def->tab[j].ops[i]);
  }
  js_free_rt(rt, def->tab);
}

static void js_operator_set_finalizer(JSRuntime* rt, JSValue val) {
  JSOperatorSet* opset = obj_of(val)->u.operator_set;
  if (!opset) return;
  for (int i = 0; i < JS_OVOP_COUNT; i++) free_object_ptr(rt, opset->own_ops[i]);
  free_binary_operator_def(rt, &opset->left_ops);
  free_binary_operator_def(rt, &opset->right_ops);
  js_free_rt(rt, opset);
}

static void js_operator_set_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func) {
  JSOperatorSet* opset = obj_of(val)->u.operator_set;
  if (!opset) return;
  for (int i = 0; i < JS_OVOP_COUNT; i++) mark_object_ptr(rt, opset->own_ops[i], mark_func);
  JSOperatorPairTable* defs[2] = {&opset->left_ops, &opset->right_ops};
  for (JSOperatorPairTable* def : defs) {
    for (int j = 0; j < def->count; j++) {
      for (int i = 0; i < JS_OVOP_BINARY_COUNT; i++) mark_object_ptr(rt, def->tab[j].ops[i], mark_func);
    }
  }
}

static void js_map_finalizer(JSRuntime* rt, JSValue val) {
  JSMapState* s = obj_of(val)->u.map_state;
  if (!s) return;
  list_head *el, *el1;
  list_for_each_safe(el, el1, &s->records) {
    JSMapRecord* mr = list_entry(el, JSMapRecord, link);
    if (!mr->empty) {
      if (s->is_weak)
        delete_weak_ref(rt, mr);
      else
        JS_FreeValueRT(rt, mr->key);
      JS_FreeValueRT(rt, mr->value);
    }
    js_free_rt(rt, mr);
  }
  js_free_rt(rt, s->buckets);
  js_free_rt(rt, s);
}

static void js_map_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func) {
  JSMapState* s = obj_of(val)->u.map_state;
  if (!s) return;
  list_head* el;
  list_for_each(el, &s->records) {
    JSMapRecord* mr = list_entry(el, JSMapRecord, link);
    if (!s->is_weak) mark_value(rt, mr->key, mark_func);
    mark_value(rt, mr->value, mark_func);
  }
}

static void js_map_iterator_finalizer(JSRuntime* rt, JSValue val) {
  JSMapIteratorData* it = obj_of(val)->u.map_iterator_data;
  if (!it) return;
  // During a collection the map may be finalized before its iterator.
  if (JS_IsLiveObject(rt, it->map) && it->current) map_decref_record(rt, it->current);
  JS_FreeValueRT(rt, it->map);
  js_free_rt(rt, it);
}

static void js_map_iterator_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func) {
  JSMapIteratorData* it = obj_of(val)->u.map_iterator_data;
  if (it) mark_value(rt, it->map, mark_func);
}

static void js_array_iterator_finalizer(JSRuntime* rt, JSValue val) {
  JSArrayIteratorData* it = obj_of(val)->u.array_iterator_data;
  if (!it) return;
  JS_FreeValueRT(rt, it->iterated);
  js_free_rt(rt, it);
}

static void js_array_iterator_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func) {
  JSArrayIteratorData* it = obj_of(val)->u.array_iterator_data;
  if (it) mark_value(rt, it->iterated, mark_func);
}

static void js_regexp_string_iterator_finalizer(JSRuntime* rt, JSValue val) {
  JSRegExpStringIteratorData* it = obj_of(val)->u.regexp_string_iterator_data;
  if (!it) return;
  JS_FreeValueRT(rt, it->iterating_regexp);
  JS_FreeValueRT(rt, it->iterated_string);
  js_free_rt(rt, it);
}

static void js_regexp_string_iterator_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func) {
  JSRegExpStringIteratorData* it = obj_of(val)->u.regexp_string_iterator_data;
  if (!it) return;
  mark_value(rt, it->iterating_regexp, mark_func);
  mark_value(rt, it->iterated_string, mark_func);
}

static void js_generator_finalizer(JSRuntime* rt, JSValue val) {
  JSGeneratorRecord* s = obj_of(val)->u.generator_data;
  if (!s) return;
  free_generator_stack_rt(rt, s);
  js_free_rt(rt, s);
}

static void js_generator_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func) {
  JSGeneratorRecord* s = obj_of(val)->u.generator_data;
  if (!s || s->state == JS_GENERATOR_STATE_COMPLETED) return;
  async_func_mark(rt, &s->func_state, mark_func);
}

void js_proxy_finalizer(JSRuntime* rt, JSValue val) {
  JSProxyData* s = obj_of(val)->u.proxy_data;
  if (!s) return;
  JS_FreeValueRT(rt, s->target);
  JS_FreeValueRT(rt, s->handler);
  js_free_rt(rt, s);
}

void js_proxy_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func) {
  JSProxyData* s = obj_of(val)->u.proxy_data;
  if (!s) return;
  mark_value(rt, s->target, mark_func);
  mark_value(rt, s->handler, mark_func);
}

void js_async_function_resumer_finalizer(JSRuntime* rt, JSValue val) {
  JSAsyncFunctionRecord* s = obj_of(val)->u.async_function_data;
  if (s) js_async_function_release(rt, s);
}

void js_async_function_resumer_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func) {
  JSAsyncFunctionRecord* s = obj_of(val)->u.async_function_data;
  if (s) mark_func(rt, &s->header);
}

// Classes 1 to 47, registered with every runtime.
const JSClassShortDef js_std_class_def[] = {
    {JS_ATOM_Object, nullptr, nullptr},                                                      // 1
    {JS_ATOM_Array, js_array_finalizer, js_array_mark},                                      // 2
    {JS_ATOM_Error, nullptr, nullptr},                                                       // 3
    {JS_ATOM_Number, js_object_data_finalizer, js_object_data_mark},                         // 4
    {JS_ATOM_String, js_object_data_finalizer, js_object_data_mark},                         // 5
    {JS_ATOM_Boolean, js_object_data_finalizer, js_object_data_mark},                        // 6
    {JS_ATOM_Symbol, js_object_data_finalizer, js_object_data_mark},                         // 7
    {JS_ATOM_Arguments, js_array_finalizer, js_array_mark},                                  // 8
    {JS_ATOM_Arguments, nullptr, nullptr},                                                   // 9 mapped
    {JS_ATOM_Date, js_object_data_finalizer, js_object_data_mark},                           // 10
    {JS_ATOM_Object, nullptr, nullptr},                                                      // 11 module namespace
    {JS_ATOM_Function, js_c_function_finalizer, js_c_function_mark},                         // 12
    {JS_ATOM_Function, js_bytecode_function_finalizer, js_bytecode_function_mark},           // 13
    {JS_ATOM_Function, js_bound_function_finalizer, js_bound_function_mark},                 // 14
    {JS_ATOM_Function, js_c_function_data_finalizer, js_c_function_data_mark},               // 15
    {JS_ATOM_GeneratorFunction, js_bytecode_function_finalizer, js_bytecode_function_mark},  // 16
    {JS_ATOM_ForInIterator, js_for_in_iterator_finalizer, js_for_in_iterator_mark},          // 17
    {JS_ATOM_RegExp, js_regexp_finalizer, nullptr},                                          // 18
    {JS_ATOM_ArrayBuffer, js_array_buffer_finalizer, nullptr},                               // 19
    {JS_ATOM_SharedArrayBuffer, js_array_buffer_finalizer, nullptr},                         // 20
    {JS_ATOM_Uint8ClampedArray, js_typed_array_finalizer, js_typed_array_mark},              // 21
    {JS_ATOM_Int8Array, js_typed_array_finalizer, js_typed_array_mark},                      // 22
    {JS_ATOM_Uint8Array, js_typed_array_finalizer, js_typed_array_mark},                     // 23
    {JS_ATOM_Int16Array, js_typed_array_finalizer, js_typed_array_mark},                     // 24
    {JS_ATOM_Uint16Array, js_typed_array_finalizer, js_typed_array_mark},                    // 25
    {JS_ATOM_Int32Array, js_typed_array_finalizer, js_typed_array_mark},                     // 26
    {JS_ATOM_Uint32Array, js_typed_array_finalizer, js_typed_array_mark},                    // 27
    {JS_ATOM_BigInt64Array, js_typed_array_finalizer, js_typed_array_mark},                  // 28
    {JS_ATOM_BigUint64Array, js_typed_array_finalizer, js_typed_array_mark},                 // 29
    {JS_ATOM_Float32Array, js_typed_array_finalizer, js_typed_array_mark},                   // 30
    {JS_ATOM_Float64Array, js_typed_array_finalizer, js_typed_array_mark},                   // 31
    {JS_ATOM_DataView, js_typed_array_finalizer, js_typed_array_mark},                       // 32
    {JS_ATOM_BigInt, js_object_data_finalizer, js_object_data_mark},                         // 33
    {JS_ATOM_BigFloat, js_object_data_finalizer, js_object_data_mark},                       // 34
    {JS_ATOM_BigFloatEnv, js_float_env_finalizer, nullptr},                                  // 35
    {JS_ATOM_BigDecimal, js_object_data_finalizer, js_object_data_mark},                     // 36
    {JS_ATOM_OperatorSet, js_operator_set_finalizer, js_operator_set_mark},                  // 37
    {JS_ATOM_Map, js_map_finalizer, js_map_mark},                                            // 38
    {JS_ATOM_Set, js_map_finalizer, js_map_mark},                                            // 39
    {JS_ATOM_WeakMap, js_map_finalizer, js_map_mark},                                        // 40
    {JS_ATOM_WeakSet, js_map_finalizer, js_map_mark},                                        // 41
    {JS_ATOM_Map_Iterator, js_map_iterator_finalizer, js_map_iterator_mark},                 // 42
    {JS_ATOM_Set_Iterator, js_map_iterator_finalizer, js_map_iterator_mark},                 // 43
    {JS_ATOM_Array_Iterator, js_array_iterator_finalizer, js_array_iterator_mark},           // 44
    {JS_ATOM_String_Iterator, js_array_iterator_finalizer, js_array_iterator_mark},          // 45
    {JS_ATOM_RegExp_String_Iterator, js_regexp_string_iterator_finalizer, js_regexp_string_iterator_mark},  // 46
    {JS_ATOM_Generator, js_generator_finalizer, js_generator_mark},                                         // 47
};
static_assert(sizeof(js_std_class_def) / sizeof(js_std_class_def[0]) == JS_CLASS_GENERATOR,
              "one row per built-in class 1 to 47");

JS_BOOL JS_IsCollecting(JSRuntime* rt) { return rt->gc_phase != JS_GC_PHASE_NONE; }

void JS_GetCollectorWork(JSRuntime* rt, uint64_t* collections, uint64_t* blocks_visited) {
  if (collections) *collections = rt->gc_collections;
  if (blocks_visited) *blocks_visited = rt->gc_blocks_visited;
}

void JS_GiveBackFreeMemory(JSRuntime* rt) {
  if (rt->gc_phase == JS_GC_PHASE_NONE) js_give_back_free_pages(rt);
}
