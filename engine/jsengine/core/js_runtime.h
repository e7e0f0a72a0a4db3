// Runtimes and contexts (js_runtime.cpp): the runtime record (atoms, classes,
// the collector's lists, the stack budget, the pending exception, jobs, the
// shape table and the remembered lookups), the context record (a realm: its
// prototypes, constructors and global objects), jobs, interrupts and the
// native-stack check. A context is a collectable block owned by its runtime.
#pragma once

#include "engine/jsengine/bignum/js_bigint.h"
#include "engine/jsengine/bignum/js_bignum.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_debug.h"
#include "engine/jsengine/core/js_gc.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_memory.h"
#include "engine/jsengine/core/js_memory_account.h"
#include "engine/jsengine/core/js_size_class.h"
#include "engine/jsengine/dvjs_engine.h"

struct JSShape;
struct JSStackFrame;

// Shapes the runtime keeps after their last object went (js_shape.cpp),
// and the most properties a kept one may name: a kept shape holds its whole
// chain, each shape of which has a table as long as its own count, so a
// chain of many properties (objects filled with numbered keys one by one)
// would hold blocks in proportion to the square of its length.
#define JS_SHAPE_KEPT 4
#define JS_SHAPE_KEPT_MAX_PROPS 16

struct JSClass {
  uint32_t class_id;  // 0 marks a free slot
  JSAtom class_name;
  JSClassFinalizer* finalizer;
  JSClassGCMark* gc_mark;
  JSClassCall* call;
  const JSClassExoticMethods* exotic;
};

struct JSRuntime {
  JSMallocFunctions mf;
  JSMallocState malloc_state;
  JSBlockHeap block_heap;
  const char* rt_info;  // prefix of the leak report lines, null by default
  int leaks_quiet;      // JS_FreeRuntime frees what is left without reporting it

  int atom_hash_size;  // power of two
  int atom_count;
  int atom_size;
  int atom_count_resize;  // atom_count at which the hash table doubles
  uint32_t* atom_hash;
  JSAtomStruct** atom_array;  // a free entry holds next free index * 2 + 1
  int atom_free_index;        // 0 when the free list is empty

  int class_count;
  JSClass* class_array;

  list_head context_list;

  list_head gc_obj_list;
  list_head gc_zero_ref_count_list;
  list_head tmp_obj_list;
  uint8_t gc_phase;  // JSGCPhaseEnum
  size_t malloc_gc_threshold;
  // the collector's work so far: collections run and live or garbage
  // blocks their first walk visited (JS_GetCollectorWork)
  uint64_t gc_collections;
  uint64_t gc_blocks_visited;

  list_head string_list;  // every live string block, atoms included

  // native-stack check (the stack grows toward lower addresses)
  uintptr_t stack_size;   // budget in bytes; 0 switches the check off
  uintptr_t stack_top;    // position recorded by JS_UpdateStackTop
  uintptr_t stack_limit;  // lowest position running code may reach; 0: off
  uintptr_t stack_floor;  // lowest safe position of the thread's real stack

  JSValue current_exception;  // JS_NULL when none
  uint8_t in_out_of_memory;
  JSStackFrame* current_stack_frame;

  JSInterruptHandler* interrupt_handler;
  void* interrupt_opaque;
  // The script runs the host has begun (an entry with no frame running).
  uint64_t host_runs;
  JSHostPromiseRejectionTracker* host_promise_rejection_tracker;
  void* host_promise_rejection_tracker_opaque;

  list_head job_list;

  JSModuleNormalizeFunc* module_normalize_func;
  JSModuleLoaderFunc* module_loader_func;
  void* module_loader_opaque;

  uint8_t can_block;
  JSSharedArrayBufferFunctions sab_funcs;

  int shape_hash_bits;
  int shape_hash_size;
  int shape_hash_count;
  JSShape** shape_hash;
  uint32_t shape_id_last;  // the last shape identity handed out
  // Moves on whenever an object that is some shape's prototype changes its
  // identity word (js_object_id_changed); starts at 1, and an entry made
  // with 0 is never trusted without its chain's check.
  uint64_t proto_epoch;
  // Shapes whose last object went, kept for the next objects built alike,
  // oldest at kept_shape_next (js_shape.cpp), and while not 0 none is kept
  // (a release of kept ones, the runtime's end).
  JSShape* kept_shapes[JS_SHAPE_KEPT];
  uint32_t kept_shape_next;
  uint32_t kept_shapes_off;
  struct JSPropCacheEntry* prop_cache;         // the remembered property lookups (js_prop_cache.h)
  uint32_t prop_cache_mask;                    // property sets - 1
  uint32_t prop_cache_fills;                   // property entries written, and of them those that
  uint32_t prop_cache_clashes;                 // pushed out another site's, since the last count
  struct JSPropCacheEntry* prop_cache_shared;  // the same lookups by shape and key, for any site
  uint32_t prop_cache_shared_hits;             // lookups a full set found in the shared table
  struct JSRegExpHintTable* regexp_hints;      // what recent programs tell of their matches (or null)

  bf_context_t bf_ctx;
  JSNumericOperations bigint_ops;
  JSNumericOperations bigfloat_ops;
  JSNumericOperations bigdecimal_ops;
  uint32_t operator_count;

  JSValue jsx_func;
  JSValue jsx_translate_text;
  JSValue jsx_translate_node;
  JSValue jsx_translate_tags;
  const char* translation_file_name;
  int translation_line_no;
  char translation_context[256];
  JSJSXEntityResolver* jsx_entity_resolver;

  JSObjectDumpHook* object_dump_hook;
  JSNumberSuffixHook* number_suffix_hook;
  void* user_opaque;

  // The strings of one code unit below 256, shared by every value of that
  // text (js_new_string_char): each is made at its first use and holds one
  // count of its own until the runtime ends, so it is never changed in
  // place.
  struct JSString* char_strings[256];
};

struct JSFloatEnvState {
  limb_t prec;
  bf_flags_t flags;
  unsigned int status;
};

#define JS_ARGUMENTS_SHAPES 8
// The context's remembered global bindings (js_global_cache.h): sets of
// JS_GLOBAL_CACHE_WAYS entries, placed by the name's atom.
#define JS_GLOBAL_CACHE_SETS 128
#define JS_GLOBAL_CACHE_WAYS 2
// One remembered global binding: the name and the lexical scope's identity
// word lead, side by side, so that a lookup compares both as one word; then
// the global object's identity word (0 for a binding of the lexical scope
// itself), whether a write may not go straight to the binding, and the
// address of its value in its object's slots, which stay where they are
// while that object's identity word does (js_global_cache.h).
struct JSGlobalCacheEntry {
  JSAtom atom;  // JS_ATOM_NULL for a free entry
  uint32_t scope_id;
  uint32_t global_id;
  uint32_t read_only;  // 1 for a constant or a read-only property
  JSValue* value;
};
// Closures kept shapes for: four function kinds, each with "length" and
// "name" only or with "prototype" after them (js_closure.cpp).
#define JS_CLOSURE_SHAPES 8

struct JSContext {
  JSGCObjectHeader header;  // kind JS_GC_OBJ_TYPE_JS_CONTEXT
  JSRuntime* rt;
  // The budget its calls are charged to (JS_SetContextMemoryBudget), or
  // null.
  JSMemoryAccount* account;
  list_head link;  // in rt->context_list

  uint16_t binary_object_count;
  size_t binary_object_size;

  JSShape* array_shape;  // initial shape of arrays
  // The shared empty shape of objects of Object.prototype, held so that
  // every literal and new Object() starts from it without a search of the
  // shape table; null until the realm has its Object.prototype. Renewed
  // whenever the embedder sets that prototype (js_object_shape_renew).
  JSShape* object_shape;
  // The shapes of arguments objects as first built, so that the next ones
  // start complete: the unmapped form, and the mapped form by argument
  // count and count of parameters mapped (both below JS_ARGUMENTS_SHAPES).
  JSShape* arguments_shape;
  JSShape* mapped_arguments_shapes[JS_ARGUMENTS_SHAPES][JS_ARGUMENTS_SHAPES];
  // The shape of the result arrays of RegExp matches (length, groups,
  // index, input) as first built, or null.
  JSShape* regexp_result_shape;
  // The shapes of new closures as first built, by function kind and
  // whether they have a "prototype", so that the next ones start complete.
  JSShape* closure_shapes[JS_CLOSURE_SHAPES];

  JSValue* class_proto;  // one per class id, JS_NULL when unset
  JSValue function_proto;
  JSValue function_ctor;
  JSValue array_ctor;
  JSValue regexp_ctor;
  JSValue promise_ctor;
  JSValue native_error_proto[JS_NATIVE_ERROR_COUNT];
  JSValue iterator_proto;
  JSValue async_iterator_proto;
  JSValue array_proto_values;
  JSValue throw_type_error;
  JSValue eval_obj;

  JSValue global_obj;
  JSValue global_var_obj;  // an object in every context (JS_NewContextRaw)

  uint64_t random_state;
  bf_context_t* bf_ctx;
  JSFloatEnvState fp_env;
  uint8_t bignum_ext;
  uint8_t allow_operator_overloading;

  int interrupt_counter;

  list_head loaded_modules;
  // module graph walks loading requested modules: a module compiled by the
  // loader meanwhile is left for the walk to resolve, so that a chain of
  // imports does not nest compiles
  int module_resolve_walks;
  int debug_mode;

  JSValue (*compile_regexp)(JSContext* ctx, JSValueConst pattern, JSValueConst flags);
  JSValue (*eval_internal)(JSContext* ctx, JSValueConst this_obj, const char* input, size_t input_len,
                           const char* filename, int flags, int scope_idx, int first_line);
  // For the next evaluation only (the Function constructors): the byte
  // offsets where the parameter list's ")" and the body's "}" must stand, so
  // that no text passed in can end either part early; 0 when unused.
  size_t function_params_end;
  size_t function_body_end;
  // What js_regexp_is_plain last found (made at its first use, else null)
  // and the slots of the properties it checks.
  struct JSRegExpPlainMemo* regexp_plain;
  uint16_t regexp_plain_slots[12];
  JSDebugHook* debug_hook;
  // The identity words of the last two-object prototype chain found to
  // take no index key (js_fast_append_allowed), 0 while none is known.
  uint32_t append_chain_ids[2];
  void* user_opaque;
  JSContextFinalizer* finalizer;
  JSGlobalCacheEntry global_cache[JS_GLOBAL_CACHE_SETS * JS_GLOBAL_CACHE_WAYS];
};

// What js_regexp_is_plain last found: the shape identities of
// RegExp.prototype and RegExp (0: nothing yet) and, once the checked
// properties were all found built-in (known), each one's contents then, with the object each names held (so that no
// other object takes its address while remembered) and marked by the collector.
struct JSRegExpPlainMemo {
  uint32_t ids[2];
  bool known;
  uint64_t words[12][2];
  uint64_t mask[12][2];  // the bits of each one's words that count
  JSValue held[12];
};

#define JS_INTERRUPT_COUNTER_INIT 10000
// A budget for ordinary recursion (a few thousand script frames); the check
// never lets code come closer than a margin to the thread's real stack end.
#define JS_DEFAULT_STACK_SIZE (1024 * 1024)
#define JS_DEFAULT_GC_THRESHOLD (256 * 1024)

struct JSJobEntry {
  list_head link;
  JSContext* ctx;  // the context the job runs in; no reference held
  JSJobFunc* job_func;
  int argc;
  JSValue argv[];
};

int JS_NewClass1(JSRuntime* rt, JSClassID class_id, const JSClassDef* class_def, JSAtom name);
// Whether alloca_size more bytes below the caller's frame would pass the
// runtime's stack limit. Inline: the parser asks it for every token and the
// interpreter for every call.
static inline bool js_check_stack_overflow(JSRuntime* rt, size_t alloca_size) {
  if (rt->stack_limit == 0) return false;
  uintptr_t sp = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  return sp < alloca_size || sp - alloca_size < rt->stack_limit;
}
// Polls the interrupt handler now and gives the counter a new budget:
// nonzero when the handler asks to stop (the exception is then set).
int __js_poll_interrupts(JSContext* ctx);
// Counts one step towards the next poll: true when the budget has run
// out, that is when the counter has gone below zero (the regular-expression
// executor counts many steps at once and may leave it far below). Below
// zero and not at it, so that a step is one subtract of the counter in
// memory whose sign the jump tests; every call and jump of the interpreter
// counts one.
static inline bool js_interrupt_step_due(JSContext* ctx) { return --ctx->interrupt_counter < 0; }
// Counts one step towards the next call of the interrupt handler: nonzero
// when the handler asks to stop (the exception is then set). Inline: every
// construction and the long loops of the built-ins count their steps.
static inline int js_poll_interrupts(JSContext* ctx) {
  if (js_interrupt_step_due(ctx)) return __js_poll_interrupts(ctx);
  return 0;
}
// One step of a walk up a prototype chain that proxies answer: a chain of
// proxies need not end, so the walk polls the interrupt handler and, past
// JS_MAX_PROTOTYPE_STEPS steps, throws a RangeError. -1 with the exception
// set when the walk must stop; `steps` starts at 0.
inline constexpr uint32_t JS_MAX_PROTOTYPE_STEPS = 100000;
int js_prototype_step(JSContext* ctx, uint32_t* steps);

// Puts a new collectable block on the collector's list (add_gc_object,
// inline for the paths that make objects at a high rate).
static inline void js_gc_list_add(JSRuntime* rt, JSGCObjectHeader* h, JSGCObjectTypeEnum type) {
  h->mark = 0;
  h->gc_obj_type = static_cast<uint8_t>(type);
  list_add_tail(&h->link, &rt->gc_obj_list);
}

// The block of a new collectable object of `size` bytes (at most
// JS_BLOCK_MAX), charged as js_malloc charges it, with the collector's
// trigger folded in: while the heap stays below the collection threshold
// (and the limit) and the block's class has room in its current chunk or a
// freed block in its lender, the block is taken inline; otherwise js_new_gc_block_slow runs the collector when it is
// due and allocates (null with "out of memory" thrown).
void* js_new_gc_block_slow(JSContext* ctx, size_t size);
static inline void* js_new_gc_block(JSContext* ctx, size_t size) {
  JSRuntime* rt = ctx->rt;
  JSMallocState* s = &rt->malloc_state;
  int k = js_block_class(size);
  size_t bs = js_block_charge(js_block_class_size(k));
  if (__builtin_expect(
          rt->block_heap.on && s->malloc_size + bs <= rt->malloc_gc_threshold && s->malloc_size + bs <= s->malloc_limit,
          1)) {
    if (void* p = js_block_take(rt->block_heap.classes[k].current)) {
      s->malloc_count++;
      s->malloc_size += bs;
      return p;
    }
    if (void* p = js_take_lent_block(s, &rt->block_heap, k)) return p;
  }
  return js_new_gc_block_slow(ctx, size);
}

// A block of `size` bytes (at most JS_BLOCK_MAX) charged and held to the
// limit as js_malloc takes it, inline while its class has one at hand in its
// current chunk, with no collection run: for the records made and dropped
// beside objects at their rate (closure variable references). Null with
// "out of memory" thrown.
static inline void* js_malloc_small(JSContext* ctx, size_t size) {
  JSRuntime* rt = ctx->rt;
  JSMallocState* s = &rt->malloc_state;
  int k = js_block_class(size);
  size_t bs = js_block_charge(js_block_class_size(k));
  if (__builtin_expect(rt->block_heap.on && s->malloc_size + bs <= s->malloc_limit, 1)) {
    if (void* p = js_block_take(rt->block_heap.classes[k].current)) {
      s->malloc_count++;
      s->malloc_size += bs;
      return p;
    }
  }
  return js_malloc(ctx, size);
}

// Gives a chunk's block (js_is_chunk_block holds) of rt back to its chunk,
// uncharged as it was charged. Inline for the paths that free objects at a
// high rate; js_free_rt takes any block.
static inline void js_release_chunk_block(JSRuntime* rt, void* ptr) {
  JSBlockChunk* c = js_chunk_of(ptr);
#ifndef NDEBUG
  js_assert(c->heap == &rt->block_heap);
#endif
  JSMallocState* s = &rt->malloc_state;
  s->malloc_count--;
  // kept a scalar update: the compiler would otherwise pair the two
  // counters in one vector operation that costs several times the
  // instructions
  __asm__("" : "+m"(s->malloc_count));
  s->malloc_size -= js_block_charge(c->block_size);
  js_block_free(ptr);
}

// Runs f with what the runtime takes charged to the context's budget (the
// entry points of calls, evaluations and jobs; the loop's own calls keep
// the account their entry set). Nothing is set when the account charged
// now is the context's already (none, for contexts without a budget). An
// entry with no frame running begins a run of the host's, which it counts
// (JS_GetHostRunCount).
template <class F> inline auto js_charged_to(JSContext* ctx, F&& f) {
  if (!ctx->rt->current_stack_frame) ++ctx->rt->host_runs;
  JSMemoryAccount** slot = &ctx->rt->malloc_state.account;
  if (*slot == ctx->account) [[likely]]
    return f();
  js_account_scope scope(slot, ctx->account);
  return f();
}
