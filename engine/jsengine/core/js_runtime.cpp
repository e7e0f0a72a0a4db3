// Runtimes, contexts and the class registry; the job queue, the interrupt
// poll and the native-stack check.
#include <pthread.h>
#include <stdint.h>

#include <atomic>
#include <mutex>

#include "engine/jsengine/bignum/js_bigint.h"
#include "engine/jsengine/bignum/js_bignum.h"
#include "engine/jsengine/builtins/js_builtin_proxy.h"
#include "engine/jsengine/builtins/js_builtin_regexp.h"
#include "engine/jsengine/builtins/js_builtin_string.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_call.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_dump.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_gc.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_memory.h"
#include "engine/jsengine/core/js_memory_account.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_prop_cache.h"
#include "engine/jsengine/core/js_realm.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/core/js_size_class.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_arguments.h"
#include "engine/jsengine/interpreter/js_frame.h"
#include "engine/jsengine/interpreter/js_module.h"

// ---- class registry ----------------------------------------------------------------------

// Process-wide: a class's id is taken by the first runtime that registers
// it and its cell shared by every runtime after; runtimes start on several
// threads at once, so the cell is read and given its id under the lock
// (two threads that both found it empty would give it two ids).
static JSClassID js_class_id_next = JS_CLASS_INIT_COUNT;
static std::mutex js_class_id_lock;

// A cell that already holds an id is returned unchanged, so repeated calls with the same cell are
// harmless. Taking an id registers nothing: each runtime still needs JS_NewClass before it can use
// the class.
JSClassID JS_NewClassID(JSClassID* pclass_id) {
  std::lock_guard<std::mutex> g(js_class_id_lock);
  if (*pclass_id == 0) *pclass_id = js_class_id_next++;
  return *pclass_id;
}

// The bound is tested first because ids are process-wide and may lie beyond this runtime's array.
// A zero class_id marks a free slot, so id 0 never counts as registered.
JS_BOOL JS_IsRegisteredClass(JSRuntime* rt, JSClassID class_id) {
  return class_id < static_cast<JSClassID>(rt->class_count) && rt->class_array[class_id].class_id != 0;
}

// Returns -1 for an id of 65536 or more, for a slot already taken and when memory runs out. The
// caller keeps its own reference to name.
int JS_NewClass1(JSRuntime* rt, JSClassID class_id, const JSClassDef* class_def, JSAtom name) {
  if (class_id >= (1 << 16)) return -1;
  if (class_id < static_cast<JSClassID>(rt->class_count) && rt->class_array[class_id].class_id != 0) return -1;

  if (class_id >= static_cast<JSClassID>(rt->class_count)) {
    // Growing by half keeps repeated registrations from reallocating each time. With a count of
    // 100 and id 100 the candidates are 101 and 150, so 150 is used unless JS_CLASS_INIT_COUNT is
    // larger.
    int new_size = max_int(JS_CLASS_INIT_COUNT, max_int(class_id + 1, rt->class_count * 3 / 2));
    // Every context's prototype array grows first; arrays already grown
    // stay grown when a later step fails.
    list_head* el;
    // Code that walks class_proto trusts rt->class_count as its length, so every context must have
    // the longer array before the count rises. If a step fails, the old count still holds, and a
    // later attempt fills the same extra slots with JS_NULL again.
    list_for_each(el, &rt->context_list) {
      JSContext* ctx = list_entry(el, JSContext, link);
      JSValue* new_tab = static_cast<JSValue*>(js_realloc_rt(rt, ctx->class_proto, sizeof(JSValue) * new_size));
      if (!new_tab) return -1;
      for (int i = rt->class_count; i < new_size; i++) new_tab[i] = JS_NULL;
      ctx->class_proto = new_tab;
    }
    JSClass* new_class_array = static_cast<JSClass*>(js_realloc_rt(rt, rt->class_array, sizeof(JSClass) * new_size));
    if (!new_class_array) return -1;
    // Zeroed slots have class_id 0, which is what marks them as free for the tests above.
    memset(new_class_array + rt->class_count, 0, (new_size - rt->class_count) * sizeof(JSClass));
    rt->class_array = new_class_array;
    rt->class_count = new_size;
  }
  JSClass* cl = &rt->class_array[class_id];
  cl->class_id = class_id;
  // This reference belongs to the registry and is given back in JS_FreeRuntime.
  cl->class_name = JS_DupAtomRT(rt, name);
  // The pointers are copied out one by one, so class_def itself may be a temporary, as it is in
  // init_class_range. The exotic table is kept by address and must outlive the runtime.
  cl->finalizer = class_def->finalizer;
  cl->gc_mark = class_def->gc_mark;
  cl->call = class_def->call;
  cl->exotic = class_def->exotic;
  return 0;
}

// Looks for an existing atom with this name before making one. Either way one reference is held
// here, and it is dropped at the end because JS_NewClass1 has taken its own.
int JS_NewClass(JSRuntime* rt, JSClassID class_id, const JSClassDef* class_def) {
  int len = static_cast<int>(strlen(class_def->class_name));
  JSAtom name = __JS_FindAtom(rt, class_def->class_name, len, JS_ATOM_TYPE_STRING);
  if (name == JS_ATOM_NULL) {
    name = __JS_NewAtomInit(rt, class_def->class_name, len, JS_ATOM_TYPE_STRING);
    if (name == JS_ATOM_NULL) return -1;
  }
  int ret = JS_NewClass1(rt, class_id, class_def, name);
  JS_FreeAtomRT(rt, name);
  return ret;
}

// Entry i of the table becomes class start + i. The single zeroed definition is reused, so call
// and exotic stay null for all of these classes until JS_NewRuntime2 sets the few that need them.
static int init_class_range(JSRuntime* rt, const JSClassShortDef* tab, int start, int count) {
  JSClassDef cd;
  memset(&cd, 0, sizeof(cd));
  for (int i = 0; i < count; i++) {
    cd.finalizer = tab[i].finalizer;
    cd.gc_mark = tab[i].gc_mark;
    if (JS_NewClass1(rt, start + i, &cd, tab[i].class_name) < 0) return -1;
  }
  return 0;
}

// The caller owns the returned reference. A class with no prototype set yields JS_NULL.
JSValue JS_GetClassProto(JSContext* ctx, JSClassID class_id) {
  js_assert(class_id < static_cast<JSClassID>(ctx->rt->class_count));
  return JS_DupValue(ctx, ctx->class_proto[class_id]);
}

// Takes over the caller's reference to obj. The slot gets its new value before the old one is
// freed, so anything that runs during that free sees a valid prototype. For JS_CLASS_OBJECT the
// shape is renewed last, when the new prototype is already in place.
void JS_SetClassProto(JSContext* ctx, JSClassID class_id, JSValue obj) {
  js_assert(class_id < static_cast<JSClassID>(ctx->rt->class_count));
  JSValue old = ctx->class_proto[class_id];
  ctx->class_proto[class_id] = obj;
  JS_FreeValue(ctx, old);
  if (class_id == JS_CLASS_OBJECT) js_object_shape_renew(ctx);
}

JSValue JS_GetClassName(JSContext* ctx, JSClassID class_id) {
  js_assert(class_id < static_cast<JSClassID>(ctx->rt->class_count));
  return JS_AtomToString(ctx, ctx->rt->class_array[class_id].class_name);
}

// ---- native stack ---------------------------------------------------------------------------

static __attribute__((noinline)) uintptr_t js_get_stack_pointer(void) {
  // Being noinline, this function has a frame of its own, so the address marks the depth of the
  // call that asked for it.
  return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
}

// The lowest position that the check lets running code reach on this
// thread's real stack: its low end plus a margin for raising the error.
static uintptr_t js_thread_stack_floor(void) {
  // A result of 0 means the bounds are unknown. It never raises the limit in update_stack_limit,
  // which then rests on the configured size alone.
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  void* addr = nullptr;
  size_t size = 0;
  int r = pthread_attr_getstack(&attr, &addr, &size);
  // Destroyed before the result is tested, so the attributes are released on the failure path too.
  pthread_attr_destroy(&attr);
  if (r != 0 || !addr) return 0;
  // A quarter of the stack, at most 64 KB: an 8 MB stack gives up 64 KB, a 128 KB stack 32 KB.
  size_t margin = size / 4;
  if (margin > 64 * 1024) margin = 64 * 1024;
  return reinterpret_cast<uintptr_t>(addr) + margin;
}

// Derives stack_limit from the size, top and floor. It must run again whenever one of them
// changes, since the limit is stored and not computed at each check.
static void update_stack_limit(JSRuntime* rt) {
  if (rt->stack_size == 0) {
    rt->stack_limit = 0;  // the check is off
    return;
  }
  // With top 1000000 and size 256000 the limit is 744000; a floor of 800000 would lift it to
  // 800000. A size that reaches past address zero gives 1, because the subtraction would wrap and
  // 0 would switch the check off.
  uintptr_t limit = rt->stack_top > rt->stack_size ? rt->stack_top - rt->stack_size : 1;
  if (limit < rt->stack_floor) limit = rt->stack_floor;
  rt->stack_limit = limit;
}

// Makes the caller's present depth the top and reads the bounds of the calling thread's stack. A
// runtime that moves to another thread needs this call there before it runs code, or the limit
// still describes the old stack.
void JS_UpdateStackTop(JSRuntime* rt) {
  rt->stack_top = js_get_stack_pointer();
  rt->stack_floor = js_thread_stack_floor();
  update_stack_limit(rt);
}

// Keeps the recorded top and floor, so it need not run on the thread that executes script. A size
// of 0 turns the check off.
void JS_SetMaxStackSize(JSRuntime* rt, size_t stack_size) {
  rt->stack_size = stack_size;
  update_stack_limit(rt);
}

// ---- runtime -------------------------------------------------------------------------------

JSRuntime* JS_NewRuntime2(const JSMallocFunctions* mf, void* opaque) {
  // The runtime record is the first block its own accounting counts.
  JSMallocState ms;
  // The accounting state lives on the native stack at first, as the allocator needs one before
  // there is a runtime to hold it. It is copied into the record once that has been cleared.
  memset(&ms, 0, sizeof(ms));
  ms.opaque = opaque;
  ms.malloc_limit = SIZE_MAX;
  JSRuntime* rt = static_cast<JSRuntime*>(mf->js_malloc(&ms, sizeof(JSRuntime)));
  if (!rt) return nullptr;
  memset(rt, 0, sizeof(*rt));
  rt->mf = *mf;
  if (!rt->mf.js_malloc_usable_size) rt->mf.js_malloc_usable_size = js_malloc_usable_size_unknown;
  rt->malloc_state = ms;
  // The heap learns whether the host uses the default allocator, and gets the address of the
  // account field inside the runtime record. That record must therefore not move.
  js_block_heap_init(&rt->block_heap, mf->js_malloc == js_def_malloc_funcs.js_malloc, &rt->malloc_state.account);

  rt->malloc_gc_threshold = JS_DEFAULT_GC_THRESHOLD;
  bf_context_init(&rt->bf_ctx, js_bf_realloc, rt);
  set_dummy_numeric_ops(&rt->bigint_ops);
  set_dummy_numeric_ops(&rt->bigfloat_ops);
  set_dummy_numeric_ops(&rt->bigdecimal_ops);

  // A zeroed list head is not an empty list: walking it would follow a null pointer. All heads are
  // set before the first step that can fail, because JS_FreeRuntime walks them.
  init_list_head(&rt->context_list);
  init_list_head(&rt->gc_obj_list);
  init_list_head(&rt->gc_zero_ref_count_list);
  init_list_head(&rt->tmp_obj_list);
  rt->gc_phase = JS_GC_PHASE_NONE;
  init_list_head(&rt->string_list);
  init_list_head(&rt->job_list);

  // Valid before any failure path frees the half-built runtime.
  rt->current_exception = JS_NULL;
  rt->jsx_func = JS_UNDEFINED;
  rt->jsx_translate_text = JS_UNDEFINED;
  rt->jsx_translate_node = JS_UNDEFINED;
  rt->jsx_translate_tags = JS_UNDEFINED;
  rt->translation_file_name = nullptr;
  rt->translation_line_no = 0;
  rt->translation_context[0] = '\0';

  // Atoms come before classes, since the class table names its classes by atom. The call and
  // exotic hooks are set after the registration, which creates class_array and would overwrite
  // them with null.
  if (JS_InitAtoms(rt)) goto fail;
  if (init_class_range(rt, js_std_class_def, JS_CLASS_OBJECT, JS_CLASS_GENERATOR - JS_CLASS_OBJECT + 1)) goto fail;
  // the callable classes of native code; the interpreter runs script
  // functions itself
  rt->class_array[JS_CLASS_C_FUNCTION].call = js_call_c_function;
  rt->class_array[JS_CLASS_C_FUNCTION_DATA].call = js_c_function_data_call;
  rt->class_array[JS_CLASS_BOUND_FUNCTION].call = js_call_bound_function;
  rt->class_array[JS_CLASS_ARGUMENTS].exotic = &js_arguments_exotic_methods;
  rt->class_array[JS_CLASS_STRING].exotic = &js_string_exotic_methods;
  rt->class_array[JS_CLASS_MODULE_NS].exotic = &js_module_ns_exotic_methods;
  if (init_shape_hash(rt)) goto fail;
  rt->proto_epoch = 1;  // entries made with 0 never take it
  if (js_prop_cache_init(rt)) goto fail;

  rt->stack_size = JS_DEFAULT_STACK_SIZE;
  JS_UpdateStackTop(rt);
  return rt;

fail:
  // The ordinary teardown also undoes a partial set-up, so each field it reads must be valid, or
  // zero, from early on.
  JS_FreeRuntime(rt);
  return nullptr;
}

JSRuntime* JS_NewRuntime(void) { return JS_NewRuntime2(&js_def_malloc_funcs, nullptr); }

void* JS_GetRuntimeOpaque(JSRuntime* rt) { return rt->user_opaque; }
void JS_SetRuntimeOpaque(JSRuntime* rt, void* opaque) { rt->user_opaque = opaque; }

// A non-zero result from cb stops the running script at the next poll; a null cb turns polling of
// the host off.
void JS_SetInterruptHandler(JSRuntime* rt, JSInterruptHandler* cb, void* opaque) {
  rt->interrupt_handler = cb;
  rt->interrupt_opaque = opaque;
}

uint64_t JS_GetHostRunCount(JSRuntime* rt) { return rt->host_runs; }

void JS_SetHostPromiseRejectionTracker(JSRuntime* rt, JSHostPromiseRejectionTracker* cb, void* opaque) {
  rt->host_promise_rejection_tracker = cb;
  rt->host_promise_rejection_tracker_opaque = opaque;
}

void JS_SetModuleLoaderFunc(JSRuntime* rt, JSModuleNormalizeFunc* module_normalize, JSModuleLoaderFunc* module_loader,
                            void* opaque) {
  rt->module_normalize_func = module_normalize;
  rt->module_loader_func = module_loader;
  rt->module_loader_opaque = opaque;
}

void JS_SetCanBlock(JSRuntime* rt, JS_BOOL can_block) { rt->can_block = can_block != 0; }

// The table is copied by value, so sf need not outlive the call.
void JS_SetSharedArrayBufferFunctions(JSRuntime* rt, const JSSharedArrayBufferFunctions* sf) { rt->sab_funcs = *sf; }

void JS_SetGCThreshold(JSRuntime* rt, size_t gc_threshold) { rt->malloc_gc_threshold = gc_threshold; }

void JS_SetJSXEntityResolver(JSRuntime* rt, JSJSXEntityResolver* resolver) { rt->jsx_entity_resolver = resolver; }

void JS_SetObjectDumpHook(JSRuntime* rt, JSObjectDumpHook* hook) { rt->object_dump_hook = hook; }

// Drops the values the runtime itself holds and discards waiting jobs without running them. Each
// slot is reset after its free, so a second call, such as the one JS_FreeRuntime makes, releases
// nothing twice.
void JS_ClearRuntime(JSRuntime* rt) {
  JS_FreeValueRT(rt, rt->jsx_func);
  rt->jsx_func = JS_UNDEFINED;
  JS_FreeValueRT(rt, rt->jsx_translate_text);
  rt->jsx_translate_text = JS_UNDEFINED;
  JS_FreeValueRT(rt, rt->jsx_translate_node);
  rt->jsx_translate_node = JS_UNDEFINED;
  JS_FreeValueRT(rt, rt->jsx_translate_tags);
  rt->jsx_translate_tags = JS_UNDEFINED;
  JS_FreeValueRT(rt, rt->current_exception);
  rt->current_exception = JS_NULL;

  list_head *el, *el1;
  // The safe form of the loop is needed because each entry is freed inside it. Entries are not
  // unlinked one by one; the head is reset afterwards instead.
  list_for_each_safe(el, el1, &rt->job_list) {
    JSJobEntry* e = list_entry(el, JSJobEntry, link);
    for (int i = 0; i < e->argc; i++) JS_FreeValueRT(rt, e->argv[i]);
    js_free_rt(rt, e);
  }
  init_list_head(&rt->job_list);

  // Last, so that cycles reachable only from the values and jobs just dropped can be collected.
  JS_RunGC(rt);
}

// Prints an atom for the leak report so that kinds with equal text can be told apart: text x
// appears bare for a string, and inside Symbol.for(), Symbol() or Private() for the others. The
// hash field separates ordinary symbols from private names.
static void js_dump_atom_text(JSRuntime* rt, JSAtomStruct* p) {
  switch (p->atom_type) {
    case JS_ATOM_TYPE_STRING: JS_DumpString(rt, p); break;
    case JS_ATOM_TYPE_GLOBAL_SYMBOL:
      js_debug_printf("Symbol.for(");
      JS_DumpString(rt, p);
      js_debug_printf(")");
      break;
    case JS_ATOM_TYPE_SYMBOL:
      if (p->hash == JS_ATOM_HASH_SYMBOL) {
        js_debug_printf("Symbol(");
        JS_DumpString(rt, p);
        js_debug_printf(")");
      } else {
        js_debug_printf("Private(");
        JS_DumpString(rt, p);
        js_debug_printf(")");
      }
      break;
  }
}

// Tears down in order of dependence: objects while their classes still exist, class names before
// atoms are checked, atoms before the remaining strings, and the record itself last. The host
// should have freed its contexts and values before this call.
void JS_FreeRuntime(JSRuntime* rt) {
  list_head *el, *el1;

  js_regexp_hints_free(rt);
  // from here on every shape goes with its last holder
  rt->kept_shapes_off++;
  JS_ClearRuntime(rt);
  // Quiet mode suppresses only the printing; the same blocks are freed either way.
  const bool report = !rt->leaks_quiet;

  // Object leaks: the decrement pass leaves only the references that come
  // from outside the collected graph.
  {
    list_for_each(el, &rt->gc_obj_list) list_entry(el, JSGCObjectHeader, link)->mark = 0;
    // Afterwards the counts are no longer real ones. If the host still holds A and A refers to B,
    // A keeps 1 and is dumped, while B falls to 0 and is only counted as secondary.
    gc_decref(rt);
    bool header_done = false;
    list_for_each(el, &rt->gc_obj_list) {
      JSGCObjectHeader* p = list_entry(el, JSGCObjectHeader, link);
      if (p->ref_count != 0 && report) {
        if (!header_done) {
          js_debug_printf("Object leaks:\n");
          JS_DumpObjectHeader(rt);
          header_done = true;
        }
        JS_DumpGCObject(rt, p);
      }
    }
    int count = 0;
    list_for_each(el, &rt->gc_obj_list) {
      if (list_entry(el, JSGCObjectHeader, link)->ref_count == 0) count++;
    }
    // Objects with a zero count may sit on this second list after the decrement pass, so both
    // lists are counted.
    list_for_each(el, &rt->tmp_obj_list) {
      if (list_entry(el, JSGCObjectHeader, link)->ref_count == 0) count++;
    }
    if (count != 0 && report) js_debug_printf("Secondary object leaks: %d\n", count);
  }
  // A host that leaked objects must still be able to exit: the report
  // above names them; they stay allocated and the teardown goes on.

  js_free_char_strings(rt);

  // classes
  for (int i = 0; i < rt->class_count; i++) {
    JSClass* cl = &rt->class_array[i];
    // Without this release the atoms naming classes would show up as leaks in the check below.
    if (cl->class_id != 0) JS_FreeAtomRT(rt, cl->class_name);
  }
  js_free_rt(rt, rt->class_array);

  bf_context_end(&rt->bf_ctx);

  // Atom leaks: every run-time atom still present, and every predefined
  // atom whose count is not its own single reference.
  {
    bool header_done = false;
    for (int i = 0; i < rt->atom_size; i++) {
      JSAtomStruct* p = rt->atom_array[i];
      if (atom_is_free(p) || !report) continue;
      if (i >= JS_ATOM_END || p->header.ref_count != 1) {
        if (!header_done) {
          header_done = true;
          // With rt_info set, a kind of leak is reported on one line in source-position style;
          // otherwise a table is printed, its header once before the first entry.
          if (rt->rt_info)
            js_debug_printf("%s:1: atom leakage:", rt->rt_info);
          else
            js_debug_printf("Atom leaks:\n    %6s %6s %s\n", "ID", "REFCNT", "NAME");
        }
        if (rt->rt_info)
          js_debug_printf(" ");
        else
          js_debug_printf("    %6u %6u ", i, p->header.ref_count);
        js_dump_atom_text(rt, p);
        if (rt->rt_info)
          js_debug_printf(":%u", p->header.ref_count);
        else
          js_debug_printf("\n");
      }
    }
    if (rt->rt_info && header_done) js_debug_printf("\n");
  }

  // free the atoms
  for (int i = 0; i < rt->atom_size; i++) {
    JSAtomStruct* p = rt->atom_array[i];
    if (!atom_is_free(p)) {
      // Unlinked before the free, so that the list the atom is on never leads into freed memory.
      list_del(&p->link);
      js_free_rt(rt, p);
    }
  }
  js_free_rt(rt, rt->atom_array);
  js_free_rt(rt, rt->atom_hash);
  js_free_rt(rt, rt->shape_hash);
  js_prop_cache_free(rt);

  // String leaks: each listed string is freed (and named when reported).
  if (!list_empty(&rt->string_list)) {
    if (report) {
      if (rt->rt_info)
        js_debug_printf("%s:1: string leakage:", rt->rt_info);
      else
        js_debug_printf("String leaks:\n    %6s %s\n", "REFCNT", "VALUE");
    }
    list_for_each_safe(el, el1, &rt->string_list) {
      JSString* str = list_entry(el, JSString, link);
      if (report) {
        if (rt->rt_info)
          js_debug_printf(" ");
        else
          js_debug_printf("    %6u ", str->header.ref_count);
        JS_DumpString(rt, str);
        if (rt->rt_info)
          js_debug_printf(":%u", str->header.ref_count);
        else
          js_debug_printf("\n");
      }
      js_free_string_block(rt, str);
    }
    if (report && rt->rt_info) js_debug_printf("\n");
  }

  {
    JSMallocState* s = &rt->malloc_state;
    // The runtime record is itself one counted block, so a count of 1 means nothing was lost. Its
    // size and its block are taken off the figures printed.
    if (s->malloc_count > 1 && report) {
      if (rt->rt_info) js_debug_printf("%s:1: ", rt->rt_info);
      // The last argument picks the plural ending: a count of 2 is one lost block and indexes the
      // empty tail of the literal, while a count of 3 prints "2 blocks".
      js_debug_printf("Memory leak: %llu bytes lost in %llu block%s\n",
                      static_cast<unsigned long long>(s->malloc_size - sizeof(JSRuntime)),
                      static_cast<unsigned long long>(s->malloc_count - 1), &"s"[s->malloc_count == 2]);
    }
  }

  // chunks holding leaked blocks stay, out of use
  js_block_heap_release(&rt->block_heap);
  // The record is freed through a copy of its final accounting state.
  JSMallocState ms = rt->malloc_state;
  rt->mf.js_free(&ms, rt);
}

// ---- contexts -------------------------------------------------------------------------------

JSContext* JS_NewContextRaw(JSRuntime* rt) {
  JSContext* ctx = static_cast<JSContext*>(js_mallocz_rt(rt, sizeof(JSContext)));
  // The block is zeroed, so the optional pointers of the context, such as its cached shapes, start
  // as null, and JS_FreeContext can test them.
  if (!ctx) return nullptr;
  ctx->header.ref_count = 1;
  add_gc_object(rt, &ctx->header, JS_GC_OBJ_TYPE_JS_CONTEXT);

  ctx->class_proto = static_cast<JSValue*>(js_malloc_rt(rt, sizeof(JSValue) * rt->class_count));
  // Undone by hand, because JS_FreeContext relies on ctx->rt and on the link into context_list,
  // neither of which is set yet.
  if (!ctx->class_proto) {
    remove_gc_object(&ctx->header);
    js_free_rt(rt, ctx);
    return nullptr;
  }
  ctx->rt = rt;
  list_add_tail(&ctx->link, &rt->context_list);
  ctx->bf_ctx = &rt->bf_ctx;
  // A precision of 113 bits with 15 exponent bits is the IEEE 754 binary128 format, here with
  // rounding to nearest and subnormal numbers.
  ctx->fp_env.prec = 113;
  ctx->fp_env.flags = bf_set_exp_bits(15) | BF_RNDN | BF_FLAG_SUBNORMAL;
  // The array comes uninitialised from the allocator. It must hold valid values before the basic
  // objects are installed, since JS_SetClassProto frees whatever a slot held before.
  for (int i = 0; i < rt->class_count; i++) ctx->class_proto[i] = JS_NULL;
  ctx->array_ctor = JS_NULL;
  ctx->regexp_ctor = JS_NULL;
  ctx->promise_ctor = JS_NULL;
  init_list_head(&ctx->loaded_modules);

  JS_AddIntrinsicBasicObjects(ctx);
  // the lexical scope of the top-level bindings exists in every context,
  // so that a global variable's lookup needs no test for it
  ctx->global_var_obj = JS_NewObjectProto(ctx, JS_NULL);
  // By now the context is linked and its fields are valid, so the ordinary release can undo all of
  // it.
  if (JS_IsException(ctx->global_var_obj)) {
    JS_FreeContext(ctx);
    return nullptr;
  }
  return ctx;
}

// JS_NewContext (a context with its intrinsic objects) is in js_realm.cpp,
// beside the installers it runs.

JSContext* JS_DupContext(JSContext* ctx) {
  ctx->header.ref_count++;
  return ctx;
}

// Only the release of the last reference goes past the first test; each JS_DupContext needs one
// matching call.
void JS_FreeContext(JSContext* ctx) {
  JSRuntime* rt = ctx->rt;
  if (--ctx->header.ref_count > 0) return;
  js_assert(ctx->header.ref_count == 0);

  // The host's finalizer runs first, while the global object and the prototypes are still there
  // for it to use.
  if (ctx->finalizer) ctx->finalizer(rt, ctx);
  js_free_modules(ctx, JS_FREE_MODULE_ALL);

  JS_FreeValueRT(rt, ctx->global_obj);
  JS_FreeValueRT(rt, ctx->global_var_obj);
  JS_FreeValueRT(rt, ctx->throw_type_error);
  JS_FreeValueRT(rt, ctx->eval_obj);
  JS_FreeValueRT(rt, ctx->array_proto_values);
  for (int i = 0; i < JS_NATIVE_ERROR_COUNT; i++) JS_FreeValueRT(rt, ctx->native_error_proto[i]);
  // The array is as long as rt->class_count, because JS_NewClass1 lengthens it in every listed
  // context. Freeing the context before it is unlinked keeps that true here.
  for (int i = 0; i < rt->class_count; i++) JS_FreeValueRT(rt, ctx->class_proto[i]);
  js_free_rt(rt, ctx->class_proto);
  JS_FreeValueRT(rt, ctx->iterator_proto);
  JS_FreeValueRT(rt, ctx->async_iterator_proto);
  JS_FreeValueRT(rt, ctx->promise_ctor);
  JS_FreeValueRT(rt, ctx->array_ctor);
  JS_FreeValueRT(rt, ctx->regexp_ctor);
  if (ctx->regexp_plain) {
    for (JSValue v : ctx->regexp_plain->held) JS_FreeValueRT(rt, v);
    js_free_rt(rt, ctx->regexp_plain);
    ctx->regexp_plain = nullptr;
  }
  JS_FreeValueRT(rt, ctx->function_ctor);
  JS_FreeValueRT(rt, ctx->function_proto);

  // Shapes made on demand may be null. The ones present each hold a reference owned by the
  // context.
  if (ctx->array_shape) js_free_shape(rt, ctx->array_shape);
  if (ctx->object_shape) js_free_shape(rt, ctx->object_shape);
  if (ctx->arguments_shape) js_free_shape(rt, ctx->arguments_shape);
  if (ctx->regexp_result_shape) js_free_shape(rt, ctx->regexp_result_shape);
  for (JSShape* sh : ctx->closure_shapes)
    if (sh) js_free_shape(rt, sh);
  for (auto& row : ctx->mapped_arguments_shapes)
    for (JSShape* sh : row)
      if (sh) js_free_shape(rt, sh);

  list_del(&ctx->link);
  remove_gc_object(&ctx->header);
  // If the runtime is charging this context's account at the moment, it must let go before the
  // account is released, or the free of ctx below would be charged to a dead account.
  if (rt->malloc_state.account == ctx->account) rt->malloc_state.account = nullptr;
  js_account_release(ctx->account);
  js_free_rt(rt, ctx);
}

JSRuntime* JS_GetRuntime(JSContext* ctx) { return ctx->rt; }
void* JS_GetContextOpaque(JSContext* ctx) { return ctx->user_opaque; }
void JS_SetContextOpaque(JSContext* ctx, void* opaque) { ctx->user_opaque = opaque; }
void JS_SetContextFinalizer(JSContext* ctx, JSContextFinalizer* finalizer) { ctx->finalizer = finalizer; }
void JS_SetDebugHook(JSContext* ctx, JSDebugHook* hook) { ctx->debug_hook = hook; }
void JS_SetDebugMode(JSContext* ctx, int flag) { ctx->debug_mode = flag; }

// The stored flag is inverted, so the zeroed record of a new runtime reports leaks by default.
void JS_SetLeakReport(JSRuntime* rt, JS_BOOL on) { rt->leaks_quiet = on ? 0 : 1; }
void JS_EnableBignumExt(JSContext* ctx, JS_BOOL enable) { ctx->bignum_ext = enable != 0; }

JSValue JS_GetGlobalObject(JSContext* ctx) { return JS_DupValue(ctx, ctx->global_obj); }

// Finds the context a function belongs to. Bound functions and proxies are followed to their
// target, so a bound proxy of a script function ends at the realm of its bytecode. Non-objects and
// other classes give the caller's context. The result is borrowed; null means an exception is
// pending, as for a revoked proxy.
JSContext* JS_GetFunctionRealm(JSContext* ctx, JSValueConst func_obj) {
  if (JS_VALUE_GET_TAG(func_obj) != JS_TAG_OBJECT) return ctx;
  JSObject* p = JS_VALUE_GET_OBJ(func_obj);
  switch (p->class_id) {
    case JS_CLASS_C_FUNCTION: return p->u.cfunc.realm;
    case JS_CLASS_BYTECODE_FUNCTION:
    case JS_CLASS_GENERATOR_FUNCTION:
    case JS_CLASS_ASYNC_FUNCTION:
    case JS_CLASS_ASYNC_GENERATOR_FUNCTION: return p->u.func.function_bytecode->realm;
    case JS_CLASS_PROXY: {
      JSProxyData* s = p->u.proxy_data;
      if (!s) return ctx;
      if (s->is_revoked) {
        JS_ThrowTypeErrorRevokedProxy(ctx);
        return nullptr;
      }
      return JS_GetFunctionRealm(ctx, s->target);
    }
    case JS_CLASS_BOUND_FUNCTION: return JS_GetFunctionRealm(ctx, p->u.bound_function->func_obj);
    default: return ctx;
  }
}

int JS_GetStackDepth(JSContext* ctx) {
  int depth = 0;
  for (JSStackFrame* sf = ctx->rt->current_stack_frame; sf; sf = sf->prev_frame) depth++;
  return depth;
}

// The value is borrowed from the top frame: the caller must not free it, and must duplicate it to
// keep it beyond that frame. Undefined when nothing is running.
JSValueConst JS_GetActiveFunction(JSContext* ctx) {
  JSStackFrame* sf = ctx->rt->current_stack_frame;
  return sf ? sf->cur_func : JS_UNDEFINED;
}

// ---- jobs ----------------------------------------------------------------------------------

int JS_EnqueueJob(JSContext* ctx, JSJobFunc* job_func, int argc, JSValueConst* argv) {
  JSRuntime* rt = ctx->rt;
  // The arguments sit in the same block behind the entry, so three of them add 3 * sizeof(JSValue)
  // and one free releases everything.
  JSJobEntry* e = static_cast<JSJobEntry*>(js_malloc(ctx, sizeof(*e) + argc * sizeof(JSValue)));
  if (!e) return -1;
  // Only the pointer is stored, with no reference taken: the context has to stay alive until the
  // job has run or been discarded.
  e->ctx = ctx;
  e->job_func = job_func;
  e->argc = argc;
  for (int i = 0; i < argc; i++) e->argv[i] = JS_DupValue(ctx, argv[i]);
  list_add_tail(&e->link, &rt->job_list);
  return 0;
}

JS_BOOL JS_IsJobPending(JSRuntime* rt) { return !list_empty(&rt->job_list); }

int JS_ExecutePendingJob(JSRuntime* rt, JSContext** pctx) { return JS_ExecutePendingJobIf(rt, pctx, nullptr, nullptr); }

int JS_ExecutePendingJobIf(JSRuntime* rt, JSContext** pctx, JSJobFilter* may_run, void* opaque) {
  // The oldest job first; a job enqueued meanwhile goes behind all others.
  JSJobEntry* e = nullptr;
  // Jobs the filter refuses keep their places. With A1, B1, A2 queued and only context B allowed,
  // B1 runs and A1 stays ahead of A2. A null filter takes the head of the queue.
  for (list_head* at = rt->job_list.next; at != &rt->job_list; at = at->next) {
    JSJobEntry* candidate = list_entry(at, JSJobEntry, link);
    if (!may_run || may_run(candidate->ctx, opaque)) {
      e = candidate;
      break;
    }
  }
  if (!e) {
    if (pctx) *pctx = nullptr;
    return 0;
  }
  // Unlinked before it runs, because the job may itself enqueue, run or clear jobs and must not
  // meet its own entry.
  list_del(&e->link);
  JSContext* ctx = e->ctx;
  // Memory the job allocates is charged to the context that enqueued it, not to whichever one was
  // active before.
  JSValue res = js_charged_to(ctx, [&] { return e->job_func(ctx, e->argc, e->argv); });
  for (int i = 0; i < e->argc; i++) JS_FreeValue(ctx, e->argv[i]);
  // Read before the result is freed. Returns 1 for a job that ran, 0 when none could and -1 when
  // it threw; the exception is left pending, and pctx names the context in both cases where a job
  // ran.
  int ret = JS_IsException(res) ? -1 : 1;
  JS_FreeValue(ctx, res);
  js_free(ctx, e);
  if (pctx) *pctx = ctx;
  return ret;
}

// ---- interrupts ----------------------------------------------------------------------------

int __js_poll_interrupts(JSContext* ctx) {
  JSRuntime* rt = ctx->rt;
  // Reset before the handler is asked, so a full interval passes until the next slow poll whatever
  // the handler answers.
  ctx->interrupt_counter = JS_INTERRUPT_COUNTER_INIT;
  if (rt->interrupt_handler && rt->interrupt_handler(rt, rt->interrupt_opaque)) {
    // The error cannot be caught by script code.
    JS_ThrowInternalError(ctx, "interrupted");
    JS_SetUncatchableError(ctx, ctx->rt->current_exception, 1);
    return -1;
  }
  return 0;
}

// Called once per step of a prototype walk, with a counter the caller starts at 0. The bound ends
// chains that would never finish, and the poll lets the host stop a slow one. A non-zero result
// means an exception is pending and the walk must end.
int js_prototype_step(JSContext* ctx, uint32_t* steps) {
  if (++*steps > JS_MAX_PROTOTYPE_STEPS) {
    JS_ThrowRangeError(ctx, "prototype chain too long");
    return -1;
  }
  return js_poll_interrupts(ctx);
}
