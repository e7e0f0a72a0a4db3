// The script engine's internal header, shared by the engine's own files:
// the runtime and context records, the collector header and lists, atoms,
// strings, shapes and objects, the records of the built-in classes, and the
// internal routines each file offers the others.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "engine/jsengine/bignum/js_bignum.h"
#include "engine/jsengine/core/js_cutils.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/dvjs_engine.h"

static_assert(sizeof(void*) == 8, "the engine is built for 64-bit targets");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the engine is built for little-endian targets");

// ---- invariants and diagnostics ----------------------------------------------------

// A broken engine invariant: the expression text, file and line go to the
// debug output and the process stops.
[[noreturn]] void js_assert_fail(const char* expr, const char* file, int line);
#define js_assert(cond) ((cond) ? (void)0 : js_assert_fail(#cond, __FILE__, __LINE__))
// A fatal internal error (a value of a kind the engine never makes).
[[noreturn]] void js_abort(void);

// Formats one piece into a 2048-byte buffer (cut to it) and sends it to the
// debug output sink.
void js_debug_printf(const char* fmt, ...) JS_PRINTF_FORMAT(1, 2);

// ---- predefined atoms --------------------------------------------------------------

enum {
  __JS_ATOM_NULL = JS_ATOM_NULL,
#define DEF(name, str) JS_ATOM_##name,
#define DEF_PRIVATE(name, str) JS_ATOM_##name,
#define DEF_SYMBOL(name, str) JS_ATOM_##name,
#include "engine/jsengine/core/js_atom_list.h"
#undef DEF
#undef DEF_PRIVATE
#undef DEF_SYMBOL
  JS_ATOM_END,
};
static_assert(JS_ATOM_length == 52 && JS_ATOM_Private_brand == 216 && JS_ATOM_Symbol_toPrimitive == 217 &&
                  JS_ATOM_Symbol_tag == 231 && JS_ATOM_END == 232,
              "the predefined atoms keep their numbers");

#define JS_ATOM_TAG_INT (1U << 31)
#define JS_ATOM_MAX_INT (JS_ATOM_TAG_INT - 1)
#define JS_ATOM_MAX ((1U << 30) - 1)
#define JS_ATOM_HASH_MASK ((1U << 30) - 1)
#define JS_ATOM_HASH_SYMBOL 0
#define JS_ATOM_HASH_PRIVATE 1

enum JSAtomTypeEnum {
  JS_ATOM_TYPE_STRING = 1,
  JS_ATOM_TYPE_GLOBAL_SYMBOL,
  JS_ATOM_TYPE_SYMBOL,
  JS_ATOM_TYPE_PRIVATE,  // requested only; stored as a symbol with hash 1
};

enum JSAtomKindEnum {
  JS_ATOM_KIND_STRING,
  JS_ATOM_KIND_SYMBOL,
  JS_ATOM_KIND_PRIVATE,
};

// ---- class ids -------------------------------------------------------------------------

enum {
  JS_CLASS_OBJECT = 1,
  JS_CLASS_ARRAY,
  JS_CLASS_ERROR,
  JS_CLASS_NUMBER,
  JS_CLASS_STRING,
  JS_CLASS_BOOLEAN,
  JS_CLASS_SYMBOL,
  JS_CLASS_ARGUMENTS,
  JS_CLASS_MAPPED_ARGUMENTS,
  JS_CLASS_DATE,
  JS_CLASS_MODULE_NS,
  JS_CLASS_C_FUNCTION,
  JS_CLASS_BYTECODE_FUNCTION,
  JS_CLASS_BOUND_FUNCTION,
  JS_CLASS_C_FUNCTION_DATA,
  JS_CLASS_GENERATOR_FUNCTION,
  JS_CLASS_FOR_IN_ITERATOR,
  JS_CLASS_REGEXP,
  JS_CLASS_ARRAY_BUFFER,
  JS_CLASS_SHARED_ARRAY_BUFFER,
  JS_CLASS_UINT8C_ARRAY,
  JS_CLASS_INT8_ARRAY,
  JS_CLASS_UINT8_ARRAY,
  JS_CLASS_INT16_ARRAY,
  JS_CLASS_UINT16_ARRAY,
  JS_CLASS_INT32_ARRAY,
  JS_CLASS_UINT32_ARRAY,
  JS_CLASS_BIG_INT64_ARRAY,
  JS_CLASS_BIG_UINT64_ARRAY,
  JS_CLASS_FLOAT32_ARRAY,
  JS_CLASS_FLOAT64_ARRAY,
  JS_CLASS_DATAVIEW,
  JS_CLASS_BIG_INT,
  JS_CLASS_BIG_FLOAT,
  JS_CLASS_FLOAT_ENV,
  JS_CLASS_BIG_DECIMAL,
  JS_CLASS_OPERATOR_SET,
  JS_CLASS_MAP,
  JS_CLASS_SET,
  JS_CLASS_WEAKMAP,
  JS_CLASS_WEAKSET,
  JS_CLASS_MAP_ITERATOR,
  JS_CLASS_SET_ITERATOR,
  JS_CLASS_ARRAY_ITERATOR,
  JS_CLASS_STRING_ITERATOR,
  JS_CLASS_REGEXP_STRING_ITERATOR,
  JS_CLASS_GENERATOR,
  // registered by the intrinsic installers
  JS_CLASS_PROXY,
  JS_CLASS_PROMISE,
  JS_CLASS_PROMISE_RESOLVE_FUNCTION,
  JS_CLASS_PROMISE_REJECT_FUNCTION,
  JS_CLASS_ASYNC_FUNCTION,
  JS_CLASS_ASYNC_FUNCTION_RESOLVE,
  JS_CLASS_ASYNC_FUNCTION_REJECT,
  JS_CLASS_ASYNC_FROM_SYNC_ITERATOR,
  JS_CLASS_ASYNC_GENERATOR_FUNCTION,
  JS_CLASS_ASYNC_GENERATOR,
  JS_CLASS_INIT_COUNT,
};
static_assert(JS_CLASS_GENERATOR == 47 && JS_CLASS_PROXY == 48 && JS_CLASS_INIT_COUNT == 58,
              "the built-in class ids are fixed");

static inline bool js_class_has_bytecode(JSClassID class_id) {
  return class_id == JS_CLASS_BYTECODE_FUNCTION || class_id == JS_CLASS_GENERATOR_FUNCTION ||
         class_id == JS_CLASS_ASYNC_FUNCTION || class_id == JS_CLASS_ASYNC_GENERATOR_FUNCTION;
}
static inline bool js_class_is_typed_array(JSClassID class_id) {
  return class_id >= JS_CLASS_UINT8C_ARRAY && class_id <= JS_CLASS_FLOAT64_ARRAY;
}

// native error classes
enum JSErrorEnum {
  JS_EVAL_ERROR,
  JS_RANGE_ERROR,
  JS_REFERENCE_ERROR,
  JS_SYNTAX_ERROR,
  JS_TYPE_ERROR,
  JS_URI_ERROR,
  JS_INTERNAL_ERROR,
  JS_AGGREGATE_ERROR,
  JS_ASSERTION_ERROR,
  JS_NATIVE_ERROR_COUNT,
};

// ---- collector -----------------------------------------------------------------------------

enum JSGCObjectTypeEnum {
  JS_GC_OBJ_TYPE_JS_OBJECT,
  JS_GC_OBJ_TYPE_FUNCTION_BYTECODE,
  JS_GC_OBJ_TYPE_SHAPE,
  JS_GC_OBJ_TYPE_VAR_REF,
  JS_GC_OBJ_TYPE_ASYNC_FUNCTION,
  JS_GC_OBJ_TYPE_JS_CONTEXT,
};

enum JSGCPhaseEnum {
  JS_GC_PHASE_NONE,
  JS_GC_PHASE_DECREF,
  JS_GC_PHASE_REMOVE_CYCLES,
};

// The start of every collectable block.
struct JSGCObjectHeader {
  int ref_count;
  uint8_t gc_obj_type;  // JSGCObjectTypeEnum
  uint8_t mark;         // used by the collector only
  list_head link;
};

// ---- numeric-operation tables --------------------------------------------------------------

struct JSNumericOperations {
  JSValue (*to_string)(JSContext* ctx, JSValueConst val);
  JSValue (*from_string)(JSContext* ctx, const char* buf, int radix, int flags, slimb_t* pexponent);
  int (*unary_arith)(JSContext* ctx, JSValue* pres, int op, JSValue op1);
  int (*binary_arith)(JSContext* ctx, int op, JSValue* pres, JSValue op1, JSValue op2);
  int (*compare)(JSContext* ctx, int op, JSValue op1, JSValue op2);
  JSValue (*mul_pow10_to_float64)(JSContext* ctx, const bf_t* a, int64_t exponent);
  int (*mul_pow10)(JSContext* ctx, JSValue* sp);
};

// Fills every entry but compare with the refusing entries.
void set_dummy_numeric_ops(JSNumericOperations* ops);

// ---- big integers and the big-number runtime (js_bigint.cpp, js_builtin_bigint.cpp) ---------

struct JSContext;
struct JSObject;
struct JSOperatorPairTable;
// The number record inside a big integer, big float or big decimal block
// (no reference taken).
bf_t* JS_GetBigInt(JSValueConst val);
bf_t* JS_GetBigFloat(JSValueConst val);
bfdec_t* JS_GetBigDecimal(JSValueConst val);
bool js_is_big_int(JSValueConst val);
bool js_is_big_float(JSValueConst val);
bool js_is_big_decimal(JSValueConst val);
// The canonical form of a fresh big integer (consumed): a negative zero
// loses its sign; with convert on, a value within +-(2^53 - 1) becomes an
// ordinary number. JS_CompactBigInt converts exactly in math mode.
JSValue JS_CompactBigInt1(JSContext* ctx, JSValue val, bool convert_to_safe_integer);
JSValue JS_CompactBigInt(JSContext* ctx, JSValue val);
// Text (consumed string) to a big integer: JS_NAN when the text is not a
// big integer literal; the Err form throws SyntaxError "invalid bigint
// literal" instead.
JSValue JS_StringToBigInt(JSContext* ctx, JSValue val);
JSValue JS_StringToBigIntErr(JSContext* ctx, JSValue val);
// Operand form: the record of the value (consumed) - the value's own one
// or one built in buf; null after throwing. Release with JS_FreeBigInt.
bf_t* JS_ToBigIntFree(JSContext* ctx, bf_t* buf, JSValue val);
void JS_FreeBigInt(JSContext* ctx, bf_t* a, bf_t* buf);
// The conversion of BigInt(x) (value consumed).
JSValue JS_ToBigIntCtorFree(JSContext* ctx, JSValue val);
// To big decimal (value consumed); allow_null_or_undefined reads null as 0
// and undefined as NaN.
JSValue JS_ToBigDecimalFree(JSContext* ctx, JSValue val, bool allow_null_or_undefined);
// Number-record views: JS_ToBigFloat answers the value's own record or one
// set into buf (the caller deletes a record built in buf); null after
// throwing. JS_ToBigDecimal answers a big decimal's record, else throws
// TypeError "bigdecimal expected" and answers null.
bf_t* JS_ToBigFloat(JSContext* ctx, bf_t* buf, JSValueConst val);
bfdec_t* JS_ToBigDecimal(JSContext* ctx, JSValueConst val);
// from_string entries of bigint_ops and bigdecimal_ops
JSValue js_string_to_bigint(JSContext* ctx, const char* buf, int radix, int flags, slimb_t* pexponent);
JSValue js_string_to_bigdecimal(JSContext* ctx, const char* buf, int radix, int flags, slimb_t* pexponent);
// binary_arith and compare entries of bigfloat_ops and bigdecimal_ops
// (bigint_ops shares js_compare_bigfloat)
int js_binary_arith_bigfloat(JSContext* ctx, int op, JSValue* pres, JSValue op1, JSValue op2);
int js_binary_arith_bigdecimal(JSContext* ctx, int op, JSValue* pres, JSValue op1, JSValue op2);
int js_compare_bigfloat(JSContext* ctx, int op, JSValue op1, JSValue op2);
int js_compare_bigdecimal(JSContext* ctx, int op, JSValue op1, JSValue op2);
// 0..6, or -1 after RangeError "invalid rounding mode"
int js_bigfloat_get_rnd_mode(JSContext* ctx, JSValueConst val);
// The BigFloat function (called, never constructed).
JSValue js_bigfloat_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv);
// The global Operators function and the constructor it returns.
JSValue js_global_operators(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
// The overloadable-operator index (0..18) of an operator opcode.
int get_ovop_from_opcode(int op);
// The function of operator op (0..13) in the row of the other set's
// serial; the first matching row answers, null when none.
JSObject* find_binary_op(const JSOperatorPairTable* def, uint32_t operator_index, int op);
// OP_post_inc / OP_post_dec: sp[-1] becomes ToNumeric of itself, sp[0] the
// stepped value; the caller then advances sp by one.
int js_post_inc_slow(JSContext* ctx, JSValue* sp, int op);
// ** of two numbers
double js_pow(double a, double b);
// The BigInt installer (js_realm.cpp calls it).
void JS_InitBigInt(JSContext* ctx);

// ---- runtime and context ------------------------------------------------------------------

struct JSString;
typedef JSString JSAtomStruct;
struct JSShape;
struct JSStackFrame;

struct JSClass {
  uint32_t class_id;  // 0 marks a free slot
  JSAtom class_name;
  JSClassFinalizer* finalizer;
  JSClassGCMark* gc_mark;
  JSClassCall* call;
  const JSClassExoticMethods* exotic;
};

// Small blocks freed through the default allocator, kept for the next
// allocation of the same size class (js_memory.cpp). Scripts free and
// allocate objects, property arrays and strings of a few sizes at a high
// rate, which the C allocator serves through its slower bins once its own
// per-thread cache is empty. A kept block is accounted as freed, so the
// memory figures and the limit read as without the cache.
#define JS_BLOCK_CACHE_CLASSES 15  // chunks of 32 to 256 bytes, 16 apart
#define JS_BLOCK_CACHE_DEPTH 1024  // blocks kept per class at most
struct JSBlockCache {
  bool on;  // the runtime uses the default allocator
  void* head[JS_BLOCK_CACHE_CLASSES];
  uint32_t count[JS_BLOCK_CACHE_CLASSES];
};

struct JSRuntime {
  JSMallocFunctions mf;
  JSMallocState malloc_state;
  JSBlockCache block_cache;
  const char* rt_info;  // prefix of the leak report lines, null by default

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
  uint32_t shape_id_last;                      // the last shape identity handed out
  struct JSPropCacheEntry* prop_cache;         // the remembered property lookups (js_prop_cache.h)
  uint32_t prop_cache_mask;                    // property sets - 1
  uint32_t prop_cache_fills;                   // property entries written, and of them those that
  uint32_t prop_cache_clashes;                 // pushed out another site's, since the last count
  struct JSPropCacheEntry* prop_cache_shared;  // the same lookups by shape and key, for any site
  uint32_t prop_cache_shared_hits;             // lookups a full set found in the shared table
  struct JSRegExpHintEntry* regexp_hints;      // what recent programs tell of their matches (or null)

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
};

struct JSFloatEnvState {
  limb_t prec;
  bf_flags_t flags;
  unsigned int status;
};

#define JS_ARGUMENTS_SHAPES 8

struct JSContext {
  JSGCObjectHeader header;  // kind JS_GC_OBJ_TYPE_JS_CONTEXT
  JSRuntime* rt;
  list_head link;  // in rt->context_list

  uint16_t binary_object_count;
  size_t binary_object_size;

  JSShape* array_shape;  // initial shape of arrays
  // The shapes of arguments objects as first built, so that the next ones
  // start complete: the unmapped form, and the mapped form by argument
  // count and count of parameters mapped (both below JS_ARGUMENTS_SHAPES).
  JSShape* arguments_shape;
  JSShape* mapped_arguments_shapes[JS_ARGUMENTS_SHAPES][JS_ARGUMENTS_SHAPES];
  // The shape of the result arrays of RegExp matches (length, groups,
  // index, input) as first built, or null.
  JSShape* regexp_result_shape;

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
  JSValue global_var_obj;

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

  JSValue (*compile_regexp)(JSContext* ctx, JSValueConst pattern, JSValueConst flags);
  JSValue (*eval_internal)(JSContext* ctx, JSValueConst this_obj, const char* input, size_t input_len,
                           const char* filename, int flags, int scope_idx, int first_line);
  // For the next evaluation only (the Function constructors): the byte
  // offsets where the parameter list's ")" and the body's "}" must stand, so
  // that no text passed in can end either part early; 0 when unused.
  size_t function_params_end;
  size_t function_body_end;
  // What js_regexp_is_plain last found: the shape identities of
  // RegExp.prototype and RegExp (0: nothing yet) and the slots of the
  // properties it checks there.
  uint32_t regexp_plain_ids[2];
  uint16_t regexp_plain_slots[12];
  JSDebugHook* debug_hook;
  int debug_mode;
  void* user_opaque;
  JSContextFinalizer* finalizer;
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

// ---- strings -------------------------------------------------------------------------------

#define JS_STRING_LEN_MAX ((1 << 30) - 1)

// One heap block: the header, then `len` bytes and a zero byte (8-bit), or
// `len` 16-bit units (16-bit). An atom is a string block too.
//
// A string built by repeated appends is out of line instead: the header is
// followed by a pointer to a JSStringStore, and the string's characters are
// the first `len` characters of the store (with no zero byte after them).
// Strings never change: an append writes only past the store's used part, so
// every string reading from a store keeps the characters it had.
struct JSString {
  JSRefCountHeader header;
  uint32_t len : 30;
  uint32_t out_of_line : 1;  // the characters are in a JSStringStore
  uint32_t is_wide_char : 1;
  uint32_t hash : 30;      // atom hash; 0 for a plain string
  uint32_t atom_type : 2;  // 0 for a plain string, else JSAtomTypeEnum
  uint32_t hash_next;      // atom chain, or a symbol's own number; for a plain
                           // string 1 when it is the result of a concatenation
  list_head link;          // in rt->string_list
};
static_assert(sizeof(JSString) % 8 == 0, "characters follow the header");

// The shared characters of out-of-line strings: a string that reads the
// whole used part can be extended in the spare room at its end.
struct JSStringStore {
  int ref_count;  // one per string reading from it
  uint32_t capacity;
  uint32_t used;
  uint32_t is_wide_char;
  // followed by `capacity` characters of 8 or 16 bits
};

static inline JSStringStore* js_string_store(const JSString* p) {
  JSStringStore* store;
  memcpy(&store, p + 1, sizeof(store));
  return store;
}
static inline uint8_t* js_str8(JSString* p) {
  return p->out_of_line ? reinterpret_cast<uint8_t*>(js_string_store(p) + 1) : reinterpret_cast<uint8_t*>(p + 1);
}
static inline const uint8_t* js_str8(const JSString* p) { return js_str8(const_cast<JSString*>(p)); }
static inline char16_t* js_str16(JSString* p) { return reinterpret_cast<char16_t*>(js_str8(p)); }
static inline const char16_t* js_str16(const JSString* p) { return reinterpret_cast<const char16_t*>(js_str8(p)); }
// The header of a flat string's characters.
static inline JSString* js_string_from_chars(const void* chars) {
  return const_cast<JSString*>(reinterpret_cast<const JSString*>(chars)) - 1;
}
static inline size_t js_string_block_size(uint32_t len, int is_wide) {
  return sizeof(JSString) + (static_cast<size_t>(len) << is_wide) + 1 - is_wide;
}

#define JS_VALUE_GET_STRING(v) (static_cast<JSString*>(JS_VALUE_GET_PTR(v)))

// A string under construction; lives on the caller's stack.
struct StringBuffer {
  JSContext* ctx;
  JSString* str;  // its len field is set only at the end
  int len;
  int size;
  int is_wide_char;
  int error_status;
};

// ---- shapes and objects -------------------------------------------------------------------

struct JSShapeProperty {
  uint32_t hash_next : 26;  // 1-based index of the next older entry of the bucket
  uint32_t flags : 6;       // JS_PROP_XXX
  JSAtom atom;              // JS_ATOM_NULL for a deleted entry
};

struct JSShape {
  JSGCObjectHeader header;  // kind JS_GC_OBJ_TYPE_SHAPE
  uint8_t is_hashed;        // in the runtime's shape table: shared, never changed in place
  uint8_t has_small_array_index;
  uint32_t hash;
  uint32_t prop_hash_mask;
  int prop_size;
  int prop_count;  // deleted entries included
  int deleted_prop_count;
  // Identity of the shape's content among live shapes: renewed by every
  // change of its entries, their flags or its prototype, so that a
  // remembered lookup naming it still holds (see js_prop_cache.h).
  uint32_t id;
  JSShape* shape_hash_next;
  JSObject* proto;
  // The shared shape this one was made from by adding its last entry,
  // held: objects built the same way then find every shape on their way in
  // the table instead of making and dropping one per object. Null for a
  // shape made otherwise.
  JSShape* parent;
  // Not held: the newest shape whose parent this one is, while it still
  // is, so that objects built alike take their next shape without a search
  // of the table. Cleared when that shape lets go of its parent.
  JSShape* last_child;
  // Not held, the same for the newest before last_child, so that objects
  // of two kinds built from one shape in turn (two object literals, two
  // constructors sharing a prototype) both find their next shape.
  JSShape* prior_child;
  // followed by prop_size JSShapeProperty entries
};

static inline JSShapeProperty* get_shape_prop(JSShape* sh) { return reinterpret_cast<JSShapeProperty*>(sh + 1); }
// Bucket h of the key table is the word h + 1 positions before the record.
static inline uint32_t* prop_hash_end(JSShape* sh) { return reinterpret_cast<uint32_t*>(sh); }

struct JSVarRef;
struct JSFunctionBytecode;
struct JSTypedArray;
struct JSMapRecord;

union JSProperty {
  JSValue value;
  struct {
    JSObject* getter;  // null when none
    JSObject* setter;
  } getset;
  JSVarRef* var_ref;
  struct {
    uintptr_t realm_and_id;  // owning context, lazy-init id in the low 2 bits
    void* opaque;
  } init;
};

#define JS_PROP_INITIAL_SIZE 2
// Shared shapes with fewer entries than this make a new shape for an added
// entry and hold the one they came from (JSShape::parent); larger ones, like
// objects used as tables, change in place when they are the only user.
#define JS_SHAPE_PARENT_MAX_PROPS 32
#define JS_PROP_INITIAL_HASH_SIZE 4
#define JS_SHAPE_INITIAL_HASH_BITS 4

struct JSPersistentRecord {
  void* storage;
  void* handle;
  int status;
};

// the data of a RegExp object: its source and its compiled program
struct JSRegExpRecord {
  JSString* pattern;
  JSString* bytecode;
};

struct JSObject {
  JSGCObjectHeader header;
  uint16_t class_id;
  uint8_t extensible : 1;
  uint8_t free_mark : 1;  // being freed by the collector: not live
  uint8_t is_exotic : 1;
  uint8_t fast_array : 1;
  uint8_t is_constructor : 1;
  uint8_t is_uncatchable_error : 1;
  uint8_t is_HTMLDDA : 1;
  // The slots the record's own block has room for, while the slots are
  // there (js_object_slots_inline): at least the shape's prop_size.
  uint8_t inline_room;
  // The identity of the shape (shape->id), kept beside the flags so that a
  // remembered lookup is checked without reading the shape: every change of
  // the shape or of its identity while this object holds it is copied here
  // (js_object_sync_shape_id).
  uint32_t shape_id;
  JSShape* shape;
  JSProperty* prop;
  // not null: the object is stored; read by every remembered lookup, so it
  // sits in the object's first line
  JSPersistentRecord* persistent;
  JSMapRecord* first_weak_ref;
  union {
    void* opaque;
    struct JSBoundFunction* bound_function;
    struct JSDataFunctionRecord* c_function_data_record;
    struct JSForInIterator* for_in_iterator;
    struct JSArrayBuffer* array_buffer;
    JSTypedArray* typed_array;  // DataView
    struct JSFloatEnvState* float_env;
    struct JSOperatorSet* operator_set;
    struct JSMapState* map_state;
    struct JSMapIteratorData* map_iterator_data;
    struct JSArrayIteratorData* array_iterator_data;
    struct JSRegExpStringIteratorData* regexp_string_iterator_data;
    struct JSGeneratorRecord* generator_data;
    struct JSProxyData* proxy_data;
    struct JSAsyncFunctionRecord* async_function_data;
    JSValue object_data;  // Number, String, Boolean, Symbol, Date, BigInt, BigFloat, BigDecimal
    struct {
      union {
        uint32_t size;
        JSTypedArray* typed_array;
      } u1;
      union {
        JSValue* values;
        void* ptr;
        uint8_t* uint8_ptr;
      } u;
      uint32_t count;
      uint32_t marker;  // Array only: the host's word (JS_SetArrayMarker), 0 when none
    } array;            // Array, Arguments, typed arrays
    struct {
      JSFunctionBytecode* function_bytecode;
      JSVarRef** var_refs;
      JSObject* home_object;
    } func;
    struct {
      JSContext* realm;
      JSCFunctionType c_function;
      uint8_t length;
      uint8_t cproto;
      int16_t magic;
    } cfunc;
    JSRegExpRecord regexp;
  } u;
};

// The object's copy of its shape's identity carries, in its top bits, how
// remembered named lookups may treat the object, so that the compare of the
// identity also tells the kind: shape identities stay below
// JS_SHAPE_ID_LIMIT, and two objects of one shape but of different kinds
// never compare equal.
// Named lookups belong to the general routine: stored, or exotic for more
// than the index keys of a fast Array or Arguments object.
#define JS_OBJECT_ID_OPAQUE (1u << 31)
// A fast Array or Arguments object: its index keys are the general routine's.
#define JS_OBJECT_ID_INDEXED (1u << 30)
#define JS_OBJECT_ID_KINDS (JS_OBJECT_ID_OPAQUE | JS_OBJECT_ID_INDEXED)
#define JS_SHAPE_ID_LIMIT JS_OBJECT_ID_INDEXED

// The kind bits of p from its flags.
static inline uint32_t js_object_id_kind(const JSObject* p) {
  if (p->persistent) return JS_OBJECT_ID_OPAQUE;
  if (!p->is_exotic) return 0;
  if (p->fast_array && (p->class_id == JS_CLASS_ARRAY || p->class_id == JS_CLASS_ARGUMENTS))
    return JS_OBJECT_ID_INDEXED;
  return JS_OBJECT_ID_OPAQUE;
}

// After the object took another shape or its shape took another identity.
static inline void js_object_sync_shape_id(JSObject* p) {
  p->shape_id = (p->shape_id & JS_OBJECT_ID_KINDS) | p->shape->id;
}
// After a change of the flags the kind bits are made from (stored or not,
// exotic, fast array).
static inline void js_object_sync_kind(JSObject* p) {
  p->shape_id = (p->shape_id & ~JS_OBJECT_ID_KINDS) | js_object_id_kind(p);
}

// An object made with room for at most this many property slots gets them
// in its own block, right after the record: one allocation (and one
// release) serves both. Slots that grow past the room move to a block of
// their own and stay there; slots that shrink stay where they are.
#define JS_OBJECT_INLINE_SLOTS 8
static inline JSProperty* js_object_inline_slots(JSObject* p) { return reinterpret_cast<JSProperty*>(p + 1); }
static inline bool js_object_slots_inline(JSObject* p) { return p->prop == js_object_inline_slots(p); }
// The slots of p resized from old_size to new_size entries, the first
// min(old_size, new_size) kept; null when out of memory (p->prop unchanged).
JSProperty* js_object_resize_slots(JSContext* ctx, JSObject* p, uint32_t old_size, uint32_t new_size);
// Releases p's slots (not their values); the record's own slots go with the record.
void js_object_free_slots(JSRuntime* rt, JSObject* p);
// p takes c as its shape, where p's shape names c among its two newest
// children (last_child, prior_child), its slots grown as c needs: c's new
// slot, or null when out of memory (nothing changed). c holds p's old shape
// as its parent, so the object's reference to it is never the last.
static inline JSProperty* js_object_take_child_shape(JSContext* ctx, JSObject* p, JSShape* c) {
  JSShape* sh = p->shape;
  if (c->prop_size != sh->prop_size && !js_object_resize_slots(ctx, p, sh->prop_size, c->prop_size)) return nullptr;
#ifndef NDEBUG
  js_assert(c->parent == sh && sh->header.ref_count > 1);
#endif
  sh->header.ref_count--;
  c->header.ref_count++;
  p->shape = c;
  js_object_sync_shape_id(p);
  return &p->prop[c->prop_count - 1];
}

#define JS_VALUE_GET_OBJ(v) (static_cast<JSObject*>(JS_VALUE_GET_PTR(v)))

static inline JSObject* get_proto_obj(JSValueConst proto_val) {
  return JS_VALUE_GET_TAG(proto_val) == JS_TAG_OBJECT ? JS_VALUE_GET_OBJ(proto_val) : nullptr;
}

// ---- opcodes ---------------------------------------------------------------------------------

enum OPCodeFormat {
#define FMT(f) OP_FMT_##f,
#include "engine/jsengine/compiler/js_opcode.h"
};

enum OPCodeEnum {
#define FMT(f)
#define DEF(id, size, n_pop, n_push, f) OP_##id,
#define def(id, size, n_pop, n_push, f)
#include "engine/jsengine/compiler/js_opcode.h"
  OP_COUNT,  // the run-time opcodes, short forms included
  // the compile-time opcodes overlap the short forms
  OP_TEMP_START = OP_nop + 1,
  OP___dummy = OP_TEMP_START - 1,
#define FMT(f)
#define DEF(id, size, n_pop, n_push, f)
#define def(id, size, n_pop, n_push, f) OP_##id,
#include "engine/jsengine/compiler/js_opcode.h"
  OP_TEMP_END,
};
static_assert(OP_nop == 182 && OP_COUNT == 252 && OP_TEMP_END - OP_TEMP_START == 14, "the opcode numbers are fixed");

struct JSOpCode {
  uint8_t size;  // in bytes, opcode included
  uint8_t n_pop;
  uint8_t n_push;
  uint8_t fmt;  // OPCodeFormat
};
// 263 entries: the run-time opcodes, the compile-time opcodes, the short forms
extern const JSOpCode opcode_info[OP_COUNT + (OP_TEMP_END - OP_TEMP_START)];
// The entry of an opcode of final code.
static inline const JSOpCode& short_opcode_info(int op) {
  return opcode_info[op >= OP_TEMP_START ? op + (OP_TEMP_END - OP_TEMP_START) : op];
}

// ---- closures, frames and compiled functions -----------------------------------------------

struct JSVarRef {
  JSGCObjectHeader header;  // kind JS_GC_OBJ_TYPE_VAR_REF once detached; its link
                            // chains an attached reference into its frame's list
  uint8_t is_detached;
  uint8_t is_arg;
  uint16_t var_idx;
  JSValue* pvalue;  // a slot of the running frame, or &value
  JSValue value;
};

struct JSStackFrame {
  JSStackFrame* prev_frame;
  JSValue cur_func;
  JSValue* arg_buf;
  JSValue* var_buf;
  list_head var_ref_list;  // attached closure variable references
  const uint8_t* cur_pc;
  int arg_count;
  int js_mode;
  JSValue* cur_sp;    // saved operand-stack top of a suspended frame; null while running
  JSValue* this_ptr;  // where the call's this value is; null when unknown
};

#define JS_MODE_STRICT (1 << 0)
#define JS_MODE_STRIP (1 << 1)
#define JS_MODE_MATH (1 << 2)

struct JSVarDef {
  JSAtom var_name;
  int scope_level;
  int scope_next;
  uint8_t is_const : 1;
  uint8_t is_lexical : 1;
  uint8_t is_captured : 1;
  uint8_t is_static_private : 1;  // a private name of a static class member
  uint8_t var_kind : 4;
  int func_pool_idx : 24;
};

struct JSClosureVar {
  uint8_t is_local : 1;
  uint8_t is_arg : 1;
  uint8_t is_const : 1;
  uint8_t is_lexical : 1;
  uint8_t var_kind : 4;
  uint16_t var_idx;
  JSAtom var_name;
};

// The most entries of a function's table of remembered field lookups: the
// field instructions name theirs by a 16-bit operand.
#define JS_FIELD_SITES_MAX 65536

struct JSFunctionBytecode {
  JSGCObjectHeader header;  // kind JS_GC_OBJ_TYPE_FUNCTION_BYTECODE
  uint8_t js_mode;
  uint8_t has_prototype : 1;
  uint8_t has_simple_parameter_list : 1;
  uint8_t is_derived_class_constructor : 1;
  uint8_t need_home_object : 1;
  uint8_t func_kind : 2;
  uint8_t new_target_allowed : 1;
  uint8_t super_call_allowed : 1;
  uint8_t super_allowed : 1;
  uint8_t arguments_allowed : 1;
  uint8_t has_debug : 1;
  uint8_t backtrace_barrier : 1;
  uint8_t read_only_bytecode : 1;
  uint8_t* byte_code_buf;
  int byte_code_len;
  JSAtom func_name;
  JSVarDef* vardefs;  // arguments then locals; null when stripped
  JSClosureVar* closure_var;
  uint16_t arg_count;
  uint16_t var_count;
  uint16_t defined_arg_count;
  uint16_t stack_size;
  JSContext* realm;
  JSValue* cpool;
  int cpool_count;
  int closure_var_count;
  // One remembered lookup per field instruction (get_field_site,
  // get_field2_site, put_field_site), named by its operand; the table is the
  // function's own, so a site finds its entry without a search. Null when
  // the code has no field instruction.
  struct JSPropCacheEntry* field_sites;
  uint32_t field_site_count;
  struct {
    JSAtom filename;
    int line_num;
    int source_len;
    int pc2line_len;
    uint8_t* pc2line_buf;
    char* source;
  } debug;  // valid when has_debug
};

// The frame state of a generator, async function or async generator.
struct JSAsyncFunctionState {
  JSValue this_val;
  int argc;
  int throw_flag;
  JSStackFrame frame;
};

// A suspended async function call (kind JS_GC_OBJ_TYPE_ASYNC_FUNCTION).
struct JSAsyncFunctionRecord {
  JSGCObjectHeader header;
  JSValue resolving_funcs[2];
  int is_active;  // func_state is valid
  JSAsyncFunctionState func_state;
};

enum JSGeneratorStateEnum {
  JS_GENERATOR_STATE_SUSPENDED_START,
  JS_GENERATOR_STATE_SUSPENDED_YIELD,
  JS_GENERATOR_STATE_SUSPENDED_YIELD_STAR,
  JS_GENERATOR_STATE_EXECUTING,
  JS_GENERATOR_STATE_COMPLETED,
};

struct JSGeneratorRecord {
  int state;                        // JSGeneratorStateEnum
  JSAsyncFunctionState func_state;  // valid unless completed
};

// ---- records of the built-in classes ------------------------------------------------------

struct JSBoundFunction {
  JSValue func_obj;
  JSValue this_val;
  int argc;
  JSValue argv[];
};

struct JSDataFunctionRecord {
  JSCFunctionData* func;
  uint8_t length;
  int data_len;
  int16_t magic;
  JSValue data[];
};

struct JSForInIterator {
  JSValue obj;
  int is_array;
  uint32_t array_length;
  uint32_t idx;
};

struct JSArrayBuffer {
  int byte_length;
  uint8_t detached;
  uint8_t shared;
  uint8_t* data;
  list_head array_list;  // the typed arrays and DataViews on the buffer
  void* opaque;
  JSFreeArrayBufferDataFunc* free_func;
};

struct JSTypedArray {
  list_head link;  // in the buffer's array_list
  JSObject* obj;
  JSObject* buffer;
  uint32_t offset;
  uint32_t length;
};

// the overloadable operators: 14 binary, 5 unary
#define JS_OVOP_COUNT 19
#define JS_OVOP_BINARY_COUNT 14

struct JSOperatorPairEntry {
  uint32_t serial;  // the other set's serial
  JSObject* ops[JS_OVOP_BINARY_COUNT];
};

struct JSOperatorPairTable {
  int count;
  JSOperatorPairEntry* tab;
};

struct JSOperatorSet {
  uint32_t serial;
  int is_primitive;
  JSObject* own_ops[JS_OVOP_COUNT];
  JSOperatorPairTable left_ops;
  JSOperatorPairTable right_ops;
};

struct JSMapState;

struct JSMapRecord {
  int ref_count;  // the map's own hold plus one per iterator on the record
  int empty;      // deleted
  JSMapState* map;
  JSMapRecord* next_weak_ref;  // next weak record of the same key object
  list_head link;              // in map->records
  list_head hash_link;         // in its hash bucket
  JSValue key;
  JSValue value;
};

struct JSMapState {
  int is_weak;
  list_head records;  // every record in insertion order
  uint32_t record_count;
  list_head* buckets;  // the hash chains
  uint32_t bucket_count;
  uint32_t resize_threshold;  // record_count at which the buckets grow
};

enum JSIteratorKindEnum {
  JS_ITERATOR_KIND_KEY,
  JS_ITERATOR_KIND_VALUE,
  JS_ITERATOR_KIND_KEY_AND_VALUE,
};

struct JSMapIteratorData {
  JSValue map;  // the iterated collection; undefined once exhausted
  int kind;
  JSMapRecord* current;  // the record last returned, held
};

struct JSArrayIteratorData {
  JSValue iterated;
  int kind;
  uint32_t index;
};

struct JSRegExpStringIteratorData {
  JSValue iterating_regexp;
  JSValue iterated_string;
  int global;
  int unicode;
  int done;
};

struct JSProxyData {
  JSValue target;
  JSValue handler;
  uint8_t is_func;
  uint8_t is_revoked;
};

// big-number blocks of tags 13 to 15
struct JSBigFloat {
  JSRefCountHeader header;
  bf_t num;
};
struct JSBigDecimal {
  JSRefCountHeader header;
  bfdec_t num;
};

// ---- memory (js_memory.cpp) ---------------------------------------------------------------

#define MALLOC_OVERHEAD 8
extern const JSMallocFunctions js_def_malloc_funcs;
// Gives every kept block of the runtime's block cache back to the C
// allocator (the runtime's release calls it last).
void js_block_cache_drain(JSRuntime* rt);
void* js_bf_realloc(void* opaque, void* ptr, size_t size);
void* lre_realloc(void* opaque, void* ptr, size_t size);
int js_realloc_array(JSContext* ctx, void** parray, int elem_size, int* psize, int req_size);
int js_resize_array(JSContext* ctx, void** parray, int elem_size, int* psize, int req_size);
size_t js_malloc_usable_size_unknown(const void* ptr);

// ---- runtime (js_runtime.cpp) --------------------------------------------------------------

int JS_NewClass1(JSRuntime* rt, JSClassID class_id, const JSClassDef* class_def, JSAtom name);
// Whether alloca_size more bytes below the caller's frame would pass the
// runtime's stack limit. Inline: the parser asks it for every token and the
// interpreter for every call.
static inline bool js_check_stack_overflow(JSRuntime* rt, size_t alloca_size) {
  if (rt->stack_limit == 0) return false;
  uintptr_t sp = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  return sp < alloca_size || sp - alloca_size < rt->stack_limit;
}
int js_poll_interrupts(JSContext* ctx);
int __js_poll_interrupts(JSContext* ctx);
// One step of a walk up a prototype chain that proxies answer: a chain of
// proxies need not end, so the walk polls the interrupt handler and, past
// JS_MAX_PROTOTYPE_STEPS steps, throws a RangeError. -1 with the exception
// set when the walk must stop; `steps` starts at 0.
inline constexpr uint32_t JS_MAX_PROTOTYPE_STEPS = 100000;
int js_prototype_step(JSContext* ctx, uint32_t* steps);
void JS_AddIntrinsicBasicObjects(JSContext* ctx);

// ---- collector (js_gc.cpp) ----------------------------------------------------------------

void add_gc_object(JSRuntime* rt, JSGCObjectHeader* h, JSGCObjectTypeEnum type);
void remove_gc_object(JSGCObjectHeader* h);
void js_trigger_gc(JSRuntime* rt, size_t size);
void gc_decref(JSRuntime* rt);
void delete_weak_ref(JSRuntime* rt, JSMapRecord* mr);
JSMapRecord* map_add_record(JSContext* ctx, JSMapState* s, JSValueConst key);
void map_decref_record(JSRuntime* rt, JSMapRecord* mr);
uint32_t map_hash_key(JSValueConst key);
// The bucket of a key hash. The bucket count is a power of two. The hash is
// mixed first: the hash of a small integer comes from the high word of its
// double, so its low bits alone would put keys 0 to 9,999 into a few dozen
// buckets.
static inline uint32_t map_bucket_index(const JSMapState* s, uint32_t h) {
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  return h & (s->bucket_count - 1);
}
JSValue map_normalize_key(JSContext* ctx, JSValueConst key);
JSVarRef* get_var_ref(JSContext* ctx, JSStackFrame* sf, int var_idx, bool is_arg);
void close_var_refs(JSRuntime* rt, JSStackFrame* sf);
void close_lexical_var(JSContext* ctx, JSStackFrame* sf, int idx, int is_arg);
void free_var_ref(JSRuntime* rt, JSVarRef* var_ref);
int async_func_init(JSContext* ctx, JSAsyncFunctionState* s, JSValueConst func_obj, JSValueConst this_obj, int argc,
                    JSValueConst* argv);
void async_func_mark(JSRuntime* rt, JSAsyncFunctionState* s, JS_MarkFunc* mark_func);
void async_func_free(JSRuntime* rt, JSAsyncFunctionState* s);
void js_async_function_release(JSRuntime* rt, JSAsyncFunctionRecord* s);
void free_generator_stack(JSContext* ctx, JSGeneratorRecord* s);
void js_free_shape(JSRuntime* rt, JSShape* sh);
// finalizers and mark functions of the built-in classes 1 to 47
struct JSClassShortDef {
  JSAtom class_name;
  JSClassFinalizer* finalizer;
  JSClassGCMark* gc_mark;
};
extern const JSClassShortDef js_std_class_def[];
void js_bytecode_function_finalizer(JSRuntime* rt, JSValue val);
void js_bytecode_function_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func);
// finalizers and marks of the classes that the intrinsic installers register
void js_proxy_finalizer(JSRuntime* rt, JSValue val);
void js_proxy_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func);
void js_async_function_resumer_finalizer(JSRuntime* rt, JSValue val);
void js_async_function_resumer_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func);
void free_function_bytecode(JSRuntime* rt, JSFunctionBytecode* b);
// Releases the atom operand of every instruction in a code buffer: final
// code (short opcodes) or code under compilation (the compile-time
// numbering). An instruction cut short by a failed append releases its atom,
// always the first operand, when that was written; a short-form opcode
// outside the table (corrupted code) ends the walk.
void js_free_code_atoms(JSRuntime* rt, const uint8_t* bc_buf, size_t bc_len, bool short_opcodes);

// ---- persistence (js_persistent.cpp) -------------------------------------------------------

bool js_is_persistable(JSValueConst val);
int js_is_persistent(JSValueConst val, void** pstorage, void** phandle);
int js_load_persistent(JSContext* ctx, JSValueConst obj);
int js_release_persistent(JSRuntime* rt, JSObject* p, JSValueConst obj);
// The reading and modifying rules that the property operations and the
// modifying Array methods apply before they look at or change an object.
void js_persistent_read_rule(JSContext* ctx, JSObject* p);
void js_persistent_modify_rule(JSContext* ctx, JSObject* p);

// ---- atoms (js_atom.cpp) --------------------------------------------------------------------

static inline bool __JS_AtomIsConst(JSAtom v) { return static_cast<int32_t>(v) < JS_ATOM_END; }
static inline bool __JS_AtomIsTaggedInt(JSAtom v) { return (v & JS_ATOM_TAG_INT) != 0; }
static inline JSAtom __JS_AtomFromUInt32(uint32_t v) { return v | JS_ATOM_TAG_INT; }
static inline uint32_t __JS_AtomToUInt32(JSAtom atom) { return atom & ~JS_ATOM_TAG_INT; }
static inline bool atom_is_free(const JSAtomStruct* p) { return (reinterpret_cast<uintptr_t>(p) & 1) != 0; }
static inline JSAtomStruct* atom_set_free(uint32_t v) {
  return reinterpret_cast<JSAtomStruct*>((static_cast<uintptr_t>(v) << 1) | 1);
}
static inline uint32_t atom_get_free(const JSAtomStruct* p) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p) >> 1);
}

int JS_InitAtoms(JSRuntime* rt);
JSAtom __JS_NewAtomInit(JSRuntime* rt, const char* str, int len, int atom_type);
JSAtom __JS_FindAtom(JSRuntime* rt, const char* str, size_t len, int atom_type);
// One step of the atom table's text hash; a text's hash starts from its atom
// type and takes each character in turn (then JS_ATOM_HASH_MASK).
static inline uint32_t js_atom_hash_step(uint32_t h, uint32_t c) { return h * 263 + c; }
// The string atom of an 8-bit text that is no array index, whose hash the
// caller took while reading it (js_atom_hash_step from JS_ATOM_TYPE_STRING,
// masked); JS_ATOM_NULL with the error pending when it cannot be made.
JSAtom js_new_atom_hashed(JSContext* ctx, const char* str, size_t len, uint32_t hash);
JSAtom JS_NewAtomStr(JSContext* ctx, JSString* p);
void JS_FreeAtomStruct(JSRuntime* rt, JSAtomStruct* p);
int js_get_atom_index(JSRuntime* rt, JSAtomStruct* p);
JSValue JS_NewSymbol(JSContext* ctx, JSString* p, int atom_type);
JSValue JS_NewSymbolFromAtom(JSContext* ctx, JSAtom descr, int atom_type);
JSAtom js_symbol_to_atom(JSContext* ctx, JSValue val);
const char* JS_AtomGetStrRT(JSRuntime* rt, char* buf, int buf_size, JSAtom atom);
const char* JS_AtomGetStr(JSContext* ctx, char* buf, int buf_size, JSAtom atom);
bool JS_AtomIsArrayIndex(JSContext* ctx, uint32_t* pval, JSAtom atom);
JSValue JS_AtomIsNumericIndex1(JSContext* ctx, JSAtom atom);
int JS_AtomIsNumericIndex(JSContext* ctx, JSAtom atom);
int JS_AtomGetKind(JSContext* ctx, JSAtom v);
bool JS_AtomSymbolHasDescription(JSContext* ctx, JSAtom v);
bool JS_AtomIsSymbolOrPrivate(JSContext* ctx, JSAtom v);
int num_keys_cmp(const void* p1, const void* p2, void* opaque);
uint32_t hash_string(const JSString* str, uint32_t h);
#define ATOM_GET_STR_BUF_SIZE 64

// ---- strings (js_string.cpp) -----------------------------------------------------------------

JSString* js_alloc_string_rt(JSRuntime* rt, int max_len, int is_wide_char);
JSString* js_alloc_string(JSContext* ctx, int max_len, int is_wide_char);
void js_free_string(JSRuntime* rt, JSString* str);
// Frees a plain string whose count reached zero.
void js_free_string_block(JSRuntime* rt, JSString* str);
// A string whose characters follow its header: str itself, or a copy that
// replaces it (str is consumed); null when the copy fails.
JSString* js_flat_string(JSRuntime* rt, JSString* str);
JSValue js_new_string8_len(JSContext* ctx, const char* buf, int len);
JSValue js_new_string16_len(JSContext* ctx, const char16_t* buf, int len);
JSValue js_new_string8(JSContext* ctx, const char* buf);
JSValue js_new_string_char(JSContext* ctx, uint16_t c);
JSValue js_sub_string(JSContext* ctx, JSString* p, int start, int end);
int64_t string_advance_index(JSString* p, int64_t index, bool unicode);
int js_string_memcmp(const JSString* p1, const JSString* p2, int len);
int js_string_compare(JSContext* ctx, const JSString* p1, const JSString* p2);
int memcmp16(const char16_t* s1, const char16_t* s2, int len);
int memcmp16_8(const char16_t* s1, const uint8_t* s2, int len);
static inline int string_get(const JSString* p, int idx) {
  return p->is_wide_char ? js_str16(p)[idx] : js_str8(p)[idx];
}
int string_getc(const JSString* p, int* pidx);
int string_get_hex(const JSString* p, int k, int n);
int string_indexof_char(const JSString* p, int c, int from);
int to_digit(int c);
JSValue JS_ToStringFree(JSContext* ctx, JSValue val);
JSValue JS_ToStringCheckObject(JSContext* ctx, JSValueConst val);
JSValue JS_ConcatString1(JSContext* ctx, const JSString* p1, const JSString* p2);
JSValue JS_ConcatStrings(JSContext* ctx, JSValue op1, JSValue op2);
JSValue JS_ConcatString3(JSContext* ctx, const char* str1, JSValue str2, const char* str3);

int string_buffer_init2(JSContext* ctx, StringBuffer* s, int size, int is_wide);
int string_buffer_init(JSContext* ctx, StringBuffer* s, int size);
void string_buffer_free(StringBuffer* s);
int string_buffer_putc8(StringBuffer* s, uint32_t c);
int string_buffer_putc16(StringBuffer* s, uint32_t c);
int string_buffer_putc(StringBuffer* s, uint32_t c);
int string_buffer_write8(StringBuffer* s, const uint8_t* p, int len);
int string_buffer_write16(StringBuffer* s, const char16_t* p, int len);
int string_buffer_puts8(StringBuffer* s, const char* str);
int string_buffer_concat(StringBuffer* s, const JSString* p, uint32_t from, uint32_t to);
int string_buffer_concat_value(StringBuffer* s, JSValueConst v);
int string_buffer_concat_value_free(StringBuffer* s, JSValue v);
int string_buffer_fill(StringBuffer* s, int c, int count);
JSValue string_buffer_end(StringBuffer* s);

// URI helpers of the global functions
bool isURIReserved(int c);
bool isURIUnescaped(int c, bool isComponent);
bool isUnescaped(int c);
int encodeURI_hex(StringBuffer* b, int c);
int hex_decode(JSContext* ctx, JSString* p, int k);

// ---- numbers to text (js_number.cpp) ---------------------------------------------------------

#define JS_DTOA_BUF_SIZE 128
// The radix form of a non-integer can be long (more than a thousand binary
// digits): js_dtoa1 needs a buffer of this size when the radix is not 10.
#define JS_DTOA_RADIX_BUF_SIZE 2400
enum {
  JS_DTOA_VAR_FORMAT = 0,
  JS_DTOA_FIXED_FORMAT = 1,
  JS_DTOA_FRAC_FORMAT = 2,
  JS_DTOA_FORCE_EXP = 4,
};
void js_dtoa1(char* buf, double d, int radix, int n_digits, int flags);
JSValue js_dtoa(JSContext* ctx, double d, int radix, int n_digits, int flags);

// ---- shapes and objects (js_shape.cpp, js_object.cpp) ------------------------------------------

int init_shape_hash(JSRuntime* rt);
JSShape* js_new_shape2(JSContext* ctx, JSObject* proto, int hash_size, int prop_size);
JSShape* js_new_shape(JSContext* ctx, JSObject* proto);
// A new object of the class with the shape sh (consumed: one reference
// passes to the object); its property slots are not set.
JSValue JS_NewObjectFromShape(JSContext* ctx, JSShape* sh, JSClassID class_id);
// The same with room for at least room slots in the object's own block
// (JS_NewObjectFromShape gives the shape's prop_size), as far as
// JS_OBJECT_INLINE_SLOTS: additions up to the room move nothing.
JSValue js_new_object_from_shape_room(JSContext* ctx, JSShape* sh, JSClassID class_id, uint32_t room);
JSShape* js_dup_shape(JSShape* sh);
JSShape* find_hashed_shape_proto(JSRuntime* rt, JSObject* proto);
int resize_properties(JSContext* ctx, JSShape** psh, JSObject* p, uint32_t count);
int compact_properties(JSContext* ctx, JSObject* p);
int add_shape_property(JSContext* ctx, JSShape** psh, JSObject* p, JSAtom atom, int prop_flags);
JSProperty* add_property(JSContext* ctx, JSObject* p, JSAtom prop, int prop_flags);
JSShapeProperty* find_own_property(JSProperty** ppr, JSObject* p, JSAtom atom);
JSShapeProperty* find_own_property1(JSObject* p, JSAtom atom);
int js_shape_prepare_update(JSContext* ctx, JSObject* p, JSShapeProperty** pprs);
// Gives sh a fresh identity; its old one no longer matches any remembered lookup.
void js_shape_renew_id(JSRuntime* rt, JSShape* sh);
int js_update_property_flags(JSContext* ctx, JSObject* p, JSShapeProperty** pprs, int flags);
void set_value(JSContext* ctx, JSValue* pval, JSValue new_val);
void free_property(JSRuntime* rt, JSProperty* pr, int prop_flags);
// A shape block: the key-table buckets (padded to 8 bytes at their front),
// the record, then the entries.
static inline size_t shape_hash_bytes(size_t hash_size) { return (hash_size * sizeof(uint32_t) + 7) & ~size_t(7); }
static inline size_t get_shape_size(size_t hash_size, size_t prop_size) {
  return shape_hash_bytes(hash_size) + sizeof(JSShape) + prop_size * sizeof(JSShapeProperty);
}
static inline void* get_alloc_from_shape(JSShape* sh) {
  return reinterpret_cast<uint8_t*>(sh) - shape_hash_bytes(sh->prop_hash_mask + 1);
}
static inline JSShape* get_shape_from_alloc(void* sh_alloc, size_t hash_size) {
  return reinterpret_cast<JSShape*>(static_cast<uint8_t*>(sh_alloc) + shape_hash_bytes(hash_size));
}
static inline JSContext* js_autoinit_get_realm(JSProperty* pr) {
  return reinterpret_cast<JSContext*>(pr->init.realm_and_id & ~static_cast<uintptr_t>(3));
}
static inline int js_autoinit_get_id(JSProperty* pr) { return static_cast<int>(pr->init.realm_and_id & 3); }

int JS_SetPrototypeInternal(JSContext* ctx, JSValueConst obj, JSValueConst proto_val, bool throw_flag);
JSValue JS_NewCFunction3(JSContext* ctx, JSCFunction* func, const char* name, int length, JSCFunctionEnum cproto,
                         int magic, JSValueConst proto_val);
int js_function_set_properties(JSContext* ctx, JSValueConst func_obj, JSAtom name, int len);
int js_proxy_isArray(JSContext* ctx, JSValueConst obj);

// ---- errors (js_error.cpp) ------------------------------------------------------------------

JSValue JS_ThrowError(JSContext* ctx, JSErrorEnum error_num, const char* fmt, va_list ap);
JSValue JS_ThrowStackOverflow(JSContext* ctx);
JSValue JS_ThrowTypeErrorInvalidClass(JSContext* ctx, int class_id);
JSValue JS_ThrowTypeErrorNotAnObject(JSContext* ctx);
JSValue JS_ThrowTypeErrorDetachedArrayBuffer(JSContext* ctx);
JSValue JS_ThrowTypeErrorRevokedProxy(JSContext* ctx);
int js_throw_URIError(JSContext* ctx, const char* fmt, ...) JS_PRINTF_FORMAT(2, 3);
void build_backtrace(JSContext* ctx, JSValueConst error_obj, const char* filename, int line_num, int backtrace_flags);
#define JS_BACKTRACE_FLAG_SKIP_FIRST_LEVEL (1 << 0)
#define JS_BACKTRACE_FLAG_SINGLE_LEVEL (1 << 1)
int find_line_num(JSContext* ctx, JSFunctionBytecode* b, uint32_t pc_value);
JSFunctionBytecode* JS_GetFunctionBytecode(JSValueConst val);

// ---- the eval entry (js_eval.cpp) ---------------------------------------------------------------------

// A string is compiled and run as "<input>"; any other value is returned.
// Direct eval: JS_EVAL_TYPE_DIRECT with the scope index of the call.
JSValue JS_EvalObject(JSContext* ctx, JSValueConst this_obj, JSValueConst val, int flags, int scope_idx);
// Evaluates the text of one function expression in parentheses made by the
// Function constructors: its parameter list must end with the ")" at byte
// params_end and its body with the "}" at byte body_end (SyntaxError
// otherwise).
JSValue js_eval_function_text(JSContext* ctx, const char* input, size_t input_len, size_t params_end, size_t body_end);
// The global eval function: indirect eval of its first argument.
JSValue js_global_eval(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
// A function object made from a compiled function (js_closure.cpp); takes
// over bfunc.
JSValue js_closure(JSContext* ctx, JSValue bfunc, JSVarRef** cur_var_refs, JSStackFrame* sf);

// ---- dumps (js_dump.cpp) ------------------------------------------------------------------------

void JS_DumpValueShort(JSRuntime* rt, JSValueConst val);
void JS_DumpString(JSRuntime* rt, const JSString* p);
void JS_DumpObjectHeader(JSRuntime* rt);
void JS_DumpObject(JSRuntime* rt, JSObject* p);
void JS_DumpGCObject(JSRuntime* rt, JSGCObjectHeader* p);

// ---- conversions (js_conv.cpp) ------------------------------------------------------------------

enum {
  HINT_STRING = 0,
  HINT_NUMBER = 1,
  HINT_NONE = 2,
  HINT_FORCE_ORDINARY = 0x10,  // skip Symbol.toPrimitive
};
enum JSToNumberHintEnum {
  TON_FLAG_NUMBER,   // big numbers are refused
  TON_FLAG_NUMERIC,  // big numbers pass through
};
enum JSStrictEqModeEnum {
  JS_EQ_STRICT,
  JS_EQ_SAME_VALUE,
  JS_EQ_SAME_VALUE_ZERO,
};

bool is_strict_mode(JSContext* ctx);
bool is_math_mode(JSContext* ctx);
JSValue JS_ToPrimitiveFree(JSContext* ctx, JSValue val, int hint);
JSValue JS_ToNumberFree(JSContext* ctx, JSValue val);
JSValue JS_ToNumericFree(JSContext* ctx, JSValue val);
JSValue JS_ToNumeric(JSContext* ctx, JSValueConst val);
int JS_ToFloat64Free(JSContext* ctx, double* pres, JSValue val);
int JS_ToInt32Free(JSContext* ctx, int32_t* pres, JSValue val);
int JS_ToUint32Free(JSContext* ctx, uint32_t* pres, JSValue val);
int JS_ToInt32Sat(JSContext* ctx, int* pres, JSValueConst val);
int JS_ToInt32Clamp(JSContext* ctx, int* pres, JSValueConst val, int min, int max, int min_offset);
int JS_ToInt64SatFree(JSContext* ctx, int64_t* pres, JSValue val);
int JS_ToInt64Sat(JSContext* ctx, int64_t* pres, JSValueConst val);
int JS_ToInt64Clamp(JSContext* ctx, int64_t* pres, JSValueConst val, int64_t min, int64_t max, int64_t neg_offset);
int JS_ToLengthFree(JSContext* ctx, int64_t* plen, JSValue val);
int JS_ToUint8ClampFree(JSContext* ctx, int32_t* pres, JSValue val);
int JS_ToBoolFree(JSContext* ctx, JSValue val);
JSValue JS_ToObjectFree(JSContext* ctx, JSValue val);
JSValue JS_ToLocaleStringFree(JSContext* ctx, JSValue val);
JSValue JS_ToQuotedStringFree(JSContext* ctx, JSValue val);
int skip_spaces(const char* pc);
bool lre_is_space(int c);
bool js_strict_eq2(JSContext* ctx, JSValue op1, JSValue op2, JSStrictEqModeEnum eq_mode);
bool js_same_value(JSContext* ctx, JSValueConst op1, JSValueConst op2);
bool js_same_value_zero(JSContext* ctx, JSValueConst op1, JSValueConst op2);
int js_strict_eq_slow(JSContext* ctx, JSValue* sp, bool is_neq);
int JS_ToBigInt64Free(JSContext* ctx, int64_t* pres, JSValue val);

// throw-or-false helpers of the property operations
int JS_ThrowTypeErrorOrFalse(JSContext* ctx, int flags, const char* fmt, ...) JS_PRINTF_FORMAT(3, 4);
int JS_ThrowTypeErrorReadOnly(JSContext* ctx, int flags, JSAtom atom);
JSValue JS_ThrowTypeErrorAtom(JSContext* ctx, const char* fmt, JSAtom atom);
JSValue JS_ThrowSyntaxErrorAtom(JSContext* ctx, JSAtom atom, const char* fmt);
JSValue JS_ThrowTypeErrorPrivateNotFound(JSContext* ctx, JSAtom atom);
JSValue JS_ThrowTypeErrorNotASymbol(JSContext* ctx);
JSValue JS_ThrowSyntaxErrorVarRedeclaration(JSContext* ctx, JSAtom prop);
JSValue JS_ThrowReferenceErrorNotDefined(JSContext* ctx, JSAtom name);
JSValue JS_ThrowReferenceErrorUninitialized(JSContext* ctx, JSAtom name);

// ---- property reading (js_property_read.cpp) ------------------------------------------------------

JSValue JS_GetPrototypePrimitive(JSContext* ctx, JSValueConst val);
JSValue JS_GetPropertyValue(JSContext* ctx, JSValueConst this_obj, JSValue prop);
int JS_GetOwnPropertyInternal(JSContext* ctx, JSPropertyDescriptor* desc, JSObject* p, JSAtom prop);
void js_free_desc(JSContext* ctx, JSPropertyDescriptor* desc);
int JS_AutoInitProperty(JSContext* ctx, JSObject* p, JSAtom prop, JSProperty* pr, JSShapeProperty* prs);

// ---- property writing (js_property_write.cpp) -----------------------------------------------------

int JS_SetPropertyValue(JSContext* ctx, JSValueConst this_obj, JSValue prop, JSValue val, int flags);
int JS_SetGlobalVar(JSContext* ctx, JSAtom prop, JSValue val, int flag);

// ---- property definition, deletion and own keys (js_property_define.cpp) ---------------------------

bool check_define_prop_flags(int prop_flags, int flags);
int JS_CreateProperty(JSContext* ctx, JSObject* p, JSAtom prop, JSValueConst val, JSValueConst getter,
                      JSValueConst setter, int flags);
int JS_DefinePropertyValueValue(JSContext* ctx, JSValueConst this_obj, JSValue prop, JSValue val, int flags);
// A field of an object literal or a class instance: the enumerable,
// configurable, writable data property prop of obj with the value val
// (consumed), as JS_DefinePropertyValue with JS_PROP_THROW makes it; a plain
// extensible object without that own property takes it directly. 1, or -1
// with an exception.
int js_define_field(JSContext* ctx, JSValueConst obj, JSAtom prop, JSValue val);
int JS_CreateDataPropertyIndex(JSContext* ctx, JSValueConst this_obj, int64_t idx, JSValue val, int flags);
int js_obj_to_desc(JSContext* ctx, JSPropertyDescriptor* d, JSValueConst desc);
int delete_property(JSContext* ctx, JSObject* p, JSAtom atom);
int JS_DeletePropertyInt64(JSContext* ctx, JSValueConst obj, int64_t idx, int flags);
int JS_DefinePrivateField(JSContext* ctx, JSValueConst obj, JSValueConst name, JSValue val);
JSValue JS_GetPrivateField(JSContext* ctx, JSValueConst obj, JSValueConst name);
int JS_SetPrivateField(JSContext* ctx, JSValueConst obj, JSValueConst name, JSValue val);
int JS_GetOwnPropertyNamesInternal(JSContext* ctx, JSPropertyEnum** ptab, uint32_t* plen, JSObject* p, int flags);
JSValue JS_GetOwnPropertyNames2(JSContext* ctx, JSValueConst obj1, int flags, int kind);

// ---- property lists, lazy properties and native functions (js_funclist.cpp) ------------------------

enum JSAutoInitIDEnum {
  JS_AUTOINIT_ID_PROTOTYPE,
  JS_AUTOINIT_ID_MODULE_NS,
  JS_AUTOINIT_ID_PROP,
};
int JS_DefineAutoInitProperty(JSContext* ctx, JSValueConst this_obj, JSAtom prop, JSAutoInitIDEnum id, void* opaque,
                              int flags);
JSValue js_autoinit_instantiate(JSContext* realm, JSObject* p, JSAtom atom, int id, void* opaque);

// ---- calls (js_call.cpp) ----------------------------------------------------------------------------

JSValue JS_CallInternal(JSContext* caller_ctx, JSValueConst func_obj, JSValueConst this_obj, JSValueConst new_target,
                        int argc, JSValueConst* argv, int flags);
JSValue JS_CallConstructorInternal(JSContext* ctx, JSValueConst func_obj, JSValueConst new_target, int argc,
                                   JSValueConst* argv, int flags);
JSValue js_call_c_function(JSContext* ctx, JSValueConst func_obj, JSValueConst this_obj, int argc, JSValueConst* argv,
                           int flags);
JSValue js_call_bound_function(JSContext* ctx, JSValueConst func_obj, JSValueConst this_obj, int argc,
                               JSValueConst* argv, int flags);
JSValue js_c_function_data_call(JSContext* ctx, JSValueConst func_obj, JSValueConst this_val, int argc,
                                JSValueConst* argv, int flags);
JSValue* build_arg_list(JSContext* ctx, uint32_t* plen, JSValueConst array_arg);
void free_arg_list(JSContext* ctx, JSValue* tab, uint32_t len);
JSValue JS_IteratorNext2(JSContext* ctx, JSValueConst enum_obj, JSValueConst method, int argc, JSValueConst* argv,
                         int* pdone);
JSValue js_build_rest(JSContext* ctx, int first, int argc, JSValueConst* argv);
int js_iterator_get_value_done(JSContext* ctx, JSValue* sp);
JSObject* get_typed_array(JSContext* ctx, JSValueConst this_val, bool is_dataview);
JSRegExpRecord* js_get_regexp(JSContext* ctx, JSValueConst obj, bool throw_error);
// What regex_scan_hints tells of a compiled program, remembered by the
// runtime for recent programs, for a run over text_len characters (a short
// text gets only what is known already); null when it tells nothing or
// nothing could be remembered.
const struct RegexHints* js_regexp_hints(JSContext* ctx, JSString* program, int64_t text_len);
// Whether rx is a RegExp of the realm that the symbol methods may run
// directly: its only own property is lastIndex, a writable data property
// holding a number, and the properties of RegExp.prototype and RegExp that
// they read (the flag getters, exec, constructor, Symbol.match,
// Symbol.species) are the built-in ones. Reading them the general way then
// runs no script and has no effect.
bool js_regexp_is_plain(JSContext* ctx, JSValueConst rx);
// Lets go of the remembered programs.
void js_regexp_hints_free(JSRuntime* rt);
int64_t floor_div64(int64_t a, int64_t b);
int string_get_month(JSString* sp, int p, const char* month_names, int count);
bool is_safe_integer(double d);
void put_u64(uint8_t* tab, uint64_t val);

// ---- arrays (js_array.cpp) --------------------------------------------------------------------------

int JS_ToArrayLengthFree(JSContext* ctx, uint32_t* plen, JSValue val, bool is_array_ctor);
int set_array_length(JSContext* ctx, JSObject* p, JSValue val, int flags);
int add_fast_array_element(JSContext* ctx, JSObject* p, JSValue val, int flags);
// Whether an element written at the end of the fast array p is appended
// directly: p is extensible and its prototypes are fast arrays or plain
// objects without index properties (no setter or read-only element there).
bool js_fast_append_allowed(JSObject* p);
int expand_fast_array(JSContext* ctx, JSObject* p, uint32_t new_len);
int convert_fast_array_to_array(JSContext* ctx, JSObject* p);
int JS_TryGetPropertyInt64(JSContext* ctx, JSValueConst obj, int64_t idx, JSValue* pval);
int JS_isConcatSpreadable(JSContext* ctx, JSValueConst obj);
bool js_is_fast_array(JSContext* ctx, JSValueConst obj);
int js_get_length32(JSContext* ctx, uint32_t* pres, JSValueConst obj);
int js_get_length64(JSContext* ctx, int64_t* pres, JSValueConst obj);
// a slot of the generic array sort
struct ValueSlot {
  JSValue val;
  JSString* str;  // the cached string form, null until needed
  int64_t pos;    // position before sorting
};
struct array_sort_context {
  JSContext* ctx;
  int exception;
  int has_method;
  JSValueConst method;
};
int js_array_cmp_generic(const void* a, const void* b, void* opaque);

// ---- exotic objects (js_exotic.cpp) -------------------------------------------------------------------

JSProxyData* get_proxy_method(JSContext* ctx, JSValue* pmethod, JSValueConst obj, JSAtom name);
int find_prop_key(const JSPropertyEnum* tab, int n, JSAtom atom);
uint32_t js_string_obj_get_length(JSContext* ctx, JSValueConst obj);
bool typed_array_is_detached(JSContext* ctx, JSObject* p);
int validate_typed_array(JSContext* ctx, JSValueConst this_val);
int typed_array_size_log2(JSClassID class_id);
int js_typed_array_get_length_internal(JSContext* ctx, JSValueConst obj);
JSValue js_typed_array_set_internal(JSContext* ctx, JSValueConst dst, JSValueConst src, JSValueConst off);
typedef JSValue (*TypedArrayElementReader)(JSContext* ctx, const void* ptr);
extern const TypedArrayElementReader js_typed_array_readers[JS_CLASS_FLOAT64_ARRAY - JS_CLASS_UINT8C_ARRAY + 1];
typedef int (*TypedArrayElementCompare)(const void* a, const void* b, void* opaque);
extern const TypedArrayElementCompare js_typed_array_comparators[JS_CLASS_FLOAT64_ARRAY - JS_CLASS_UINT8C_ARRAY + 1];
struct TA_sort_context {
  JSContext* ctx;
  int exception;
  JSValueConst array_ptr;
  JSValueConst cmp;
  TypedArrayElementReader getfun;
  uint8_t* array_ptr_data;
  int elt_size;
};
int js_TA_cmp_generic(const void* a, const void* b, void* opaque);
int js_cmp_doubles(double x, double y);
JSValue js_shared_array_buffer_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv);
JSValue js_throw_type_error(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_create_from_ctor(JSContext* ctx, JSValueConst ctor, int class_id);
JSValue js_array_buffer_constructor3(JSContext* ctx, JSValueConst new_target, uint64_t len, JSClassID class_id,
                                     uint8_t* buf, JSFreeArrayBufferDataFunc* free_func, void* opaque, bool alloc_flag);
JSValue js_array_buffer_constructor2(JSContext* ctx, JSValueConst new_target, uint64_t len, JSClassID class_id);
void js_array_buffer_free(JSRuntime* rt, void* opaque, void* ptr);

// ---- helpers of the built-ins (js_builtin_helpers.cpp) -------------------------------------------------

JSValue js_create_iterator_result(JSContext* ctx, JSValue val, bool done);
JSValue JS_IteratorGetCompleteValue(JSContext* ctx, JSValueConst obj, bool* pdone);
JSValue internalize_json_property(JSContext* ctx, JSValueConst holder, JSAtom name, JSValueConst reviver);
// the state of one JSON serialisation
struct JSONStringifyContext {
  JSValueConst replacer_func;
  JSValue stack;
  JSValue property_list;
  JSValue gap;
  JSValue empty;
  StringBuffer* b;
};
JSValue js_json_check(JSContext* ctx, JSONStringifyContext* jsc, JSValueConst holder, JSValue val, JSValueConst key);
int js_has_unscopable(JSContext* ctx, JSValueConst obj, JSAtom atom);
int js_is_regexp(JSContext* ctx, JSValueConst obj);
int remainingElementsCount_add(JSContext* ctx, JSValueConst resolve_element_env, int addend);

// ---- text to numbers (js_number.cpp) ------------------------------------------------------------------

#define ATOD_INT_ONLY (1 << 0)
#define ATOD_ACCEPT_BIN_OCT (1 << 2)
#define ATOD_ACCEPT_LEGACY_OCTAL (1 << 4)
#define ATOD_ACCEPT_UNDERSCORES (1 << 5)
#define ATOD_ACCEPT_SUFFIX (1 << 6)
#define ATOD_TYPE_MASK (3 << 7)
#define ATOD_TYPE_FLOAT64 (0 << 7)
#define ATOD_TYPE_BIG_INT (1 << 7)
#define ATOD_TYPE_BIG_FLOAT (2 << 7)
#define ATOD_TYPE_BIG_DECIMAL (3 << 7)
#define ATOD_MODE_BIGINT (1 << 9)
#define ATOD_ACCEPT_PREFIX_AFTER_SIGN (1 << 10)

JSValue js_atof(JSContext* ctx, const char* str, const char** pp, int radix, int flags);
JSValue js_atof2(JSContext* ctx, const char* str, const char** pp, int radix, int flags, slimb_t* pexponent);
static inline bool is_digit(int c) { return c >= '0' && c <= '9'; }
int js_get_radix(JSContext* ctx, JSValueConst val);

// ---- errors (js_error.cpp) ------------------------------------------------------------------------------

int lre_check_stack_overflow(void* opaque, size_t alloca_size);
int lre_check_interrupt(void* opaque, int steps);
int check_function(JSContext* ctx, JSValueConst obj);
int check_regexp_g_flag(JSContext* ctx, JSValueConst regexp);
JSValue js_thisSymbolValue(JSContext* ctx, JSValueConst this_val);

// ---- strings that need property access (js_string.cpp) -----------------------------------------------------

JSValue js_string___GetSubstitution(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_string_constructor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv);
JSValue js_string_CodePointRange(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);

// ---- the interpreter (js_interp*.cpp, js_closure.cpp, js_arguments.cpp, js_operators.cpp) ---------------

// Re-enters a suspended generator or async frame (JS_CALL_FLAG_GENERATOR).
JSValue async_func_resume(JSContext* ctx, JSAsyncFunctionState* s);
// Fills a new function object with the record (taken over) and its closure
// variables; on failure the object is released.
JSValue js_closure2(JSContext* ctx, JSValue func_obj, JSFunctionBytecode* b, JSVarRef** cur_var_refs, JSStackFrame* sf);
// The arguments objects of a call's real arguments.
JSValue js_build_arguments(JSContext* ctx, int argc, JSValueConst* argv);
JSValue js_build_mapped_arguments(JSContext* ctx, int argc, JSValueConst* argv, JSStackFrame* sf, int arg_count);
// The exotic behaviour of class 8, installed by JS_NewRuntime2.
extern const JSClassExoticMethods js_arguments_exotic_methods;
// The exotic behaviour of class 5 (String objects), installed by JS_NewRuntime2.
extern const JSClassExoticMethods js_string_exotic_methods;
// The iterator of a value (value[Symbol.iterator](), or the async form).
JSValue js_get_iterator(JSContext* ctx, JSValueConst obj, bool is_async);
// apply: magic 0 call, 1 construct (argv[0] is the new-target), 2 call
// refusing a missing argument list.
JSValue js_function_apply(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic);
int js_instanceof(JSContext* ctx, JSValueConst val, JSValueConst obj);
int js_ordinary_instanceof(JSContext* ctx, JSValueConst val, JSValueConst obj);
// Function.prototype[Symbol.hasInstance] (js_builtin_function.cpp)
JSValue js_function_hasInstance(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
// Copies the own enumerable properties of source that excluded does not
// have (definitions, or writes with setprop).
int JS_CopyDataProperties(JSContext* ctx, JSValueConst target, JSValueConst source, JSValueConst excluded,
                          bool setprop);
// A native function object with that entry point and magic.
bool js_is_cfunction(JSContext* ctx, JSValueConst val, const void* func, int magic);

// The operator slow paths: the operands on the operand stack below sp (two,
// or one for the unary forms), consumed; the result in the first operand's
// slot; -1 with the slots cleared after an exception.
JSValue js_throw_bignum_status(JSContext* ctx, int status);
double js_math_pow(double a, double b);
int js_operator_add(JSContext* ctx, JSValue* sp);
int js_operator_arith(JSContext* ctx, JSValue* sp, int op);
int js_operator_bitwise(JSContext* ctx, JSValue* sp, int op);
int js_operator_ushr(JSContext* ctx, JSValue* sp);
int js_operator_compare(JSContext* ctx, JSValue* sp, int op);
int js_operator_loose_eq(JSContext* ctx, JSValue* sp, bool is_neq);
int js_operator_unary(JSContext* ctx, JSValue* sp, int op);
int js_operator_not(JSContext* ctx, JSValue* sp);
// v -> old new, through ToNumeric and the unary path.
int js_operator_post_step(JSContext* ctx, JSValue* sp, int op);
// Strict equality of two consumed values.
bool js_strict_equal(JSContext* ctx, JSValue op1, JSValue op2);

// Runtime and compiler support (js_runtime_support.cpp). True for a
// negative number key: -0, -Infinity, negative integers and big numbers
// (a big int zero is not negative).
bool js_is_negative_number(JSContext* ctx, JSValueConst val);
// A big-number block holding +0 with one reference; null after the
// out-of-memory error. The compiled-code reader fills it with a constant.
JSBigFloat* js_new_bignum_block(JSContext* ctx);
// The compiled-code writer's index of the objects it has written: an
// object's number is its position; a hash over the pointers finds it.
struct JSObjectListEntry {
  JSObject* obj;
  uint32_t hash_next;  // next entry of the same bucket, UINT32_MAX ends
};
struct JSObjectList {
  JSObjectListEntry* object_tab;
  uint32_t object_count;
  uint32_t object_size;
  uint32_t* hash_table;  // UINT32_MAX marks an empty bucket
  uint32_t hash_size;    // 0 while empty, else a power of two of at least 4
};
void js_object_list_init(JSObjectList* s);
int js_object_list_add(JSContext* ctx, JSObjectList* s, JSObject* obj);
int js_object_list_find(JSContext* ctx, JSObjectList* s, JSObject* obj);
void js_object_list_end(JSContext* ctx, JSObjectList* s);

// Services that the interpreter calls in the built-ins and the module system.
// Operator sets: -1 exception, 0 not handled, 1 handled (*pres set).
int js_overload_binary(JSContext* ctx, JSValue* pres, JSValueConst left, JSValueConst right, int op, bool is_numeric,
                       int hint);
int js_overload_unary(JSContext* ctx, JSValue* pres, JSValueConst operand, int op);
// The array iterator: Array.prototype.values (magic 1) and its next.
JSValue js_create_array_iterator(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic);
JSValue js_array_iterator_next(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int* pdone,
                               int magic);
// The async-from-sync iterator of for-await over a sync iterable.
JSValue js_async_from_sync_iterator_new(JSContext* ctx, JSValueConst sync_iter);
// Modules: the import.meta object of the running code's module (TypeError
// "import.meta not supported in this context" outside one) and import().
JSValue js_import_meta(JSContext* ctx);
JSValue js_dynamic_import(JSContext* ctx, JSValueConst specifier);

// ---- modules (js_module.cpp) ----------------------------------------------------------------------
//
// A module record (JSModuleDef) is one allocation, reference-counted like the
// blocks of the pointer tags (a module value, tag JS_TAG_MODULE, holds one
// reference; the context's list holds the first, so a value's release never
// frees the record), linked into the context's `loaded_modules` in creation
// order. Records are freed only by js_free_modules. Its fields, in order:
//   ref_count            starts at 1
//   module_name          the normalised name (atom); for compiled sources the file name
//   link                 membership in ctx->loaded_modules
//   req_module_entries   one per distinct module name imported or re-exported from:
//                        {module_name atom, module record, null until resolved}
//   export_entries       {u.local {var_idx: closure variable of the module function,
//                        var_ref: the module variable, null until linked} |
//                        u.req_module_idx for re-exports; export_type local (0) or
//                        indirect (1); local_name (for a re-export the name in the
//                        other module, "*" for `export * as ns from`); export_name}
//   star_export_entries  indexes into req_module_entries (`export * from`)
//   import_entries       {var_idx: closure variable receiving the binding,
//                        import_name ("*" for a namespace import), req_module_idx}
//   module_ns            the namespace object, undefined until first asked for
//   func_obj             the module function's bytecode, then its function object;
//                        undefined after evaluation
//   init_func            native modules only: fills the exports at evaluation
//   resolved, func_created, instantiated, evaluated   progress flags, each step once
//   eval_mark            set while the module is being evaluated (cuts cycles)
//   names_visited        set while the export names of a namespace are gathered
//   eval_has_exception, eval_exception   the evaluation threw that value
//   meta_obj             the import.meta object, undefined until first asked for
// The arrays carry a count and an allocated size each (js_resize_array).

enum JSExportTypeEnum {
  JS_EXPORT_TYPE_LOCAL,
  JS_EXPORT_TYPE_INDIRECT,
};

struct JSReqModuleEntry {
  JSAtom module_name;
  JSModuleDef* module;  // null until resolved
};

struct JSExportEntry {
  union {
    struct {
      int var_idx;        // closure variable of the module function
      JSVarRef* var_ref;  // the module variable, null until created
    } local;
    int req_module_idx;  // re-exports
  } u;
  JSExportTypeEnum export_type;
  JSAtom local_name;
  JSAtom export_name;
};

struct JSImportEntry {
  int var_idx;  // the closure variable that receives the binding
  JSAtom import_name;
  int req_module_idx;
};

struct JSModuleDef {
  int ref_count;
  JSAtom module_name;
  list_head link;

  JSReqModuleEntry* req_module_entries;
  int req_module_entries_count;
  int req_module_entries_size;

  JSExportEntry* export_entries;
  int export_entries_count;
  int export_entries_size;

  int32_t* star_export_entries;
  int star_export_entries_count;
  int star_export_entries_size;

  JSImportEntry* import_entries;
  int import_entries_count;
  int import_entries_size;

  JSValue module_ns;
  JSValue func_obj;
  JSModuleInitFunc* init_func;
  uint8_t resolved;
  uint8_t func_created;
  uint8_t instantiated;
  uint8_t evaluated;
  uint8_t eval_mark;
  uint8_t eval_has_exception;
  uint8_t names_visited;  // set while a namespace's names are gathered
  JSValue eval_exception;
  JSValue meta_obj;
};

// which records js_free_modules frees
enum JSFreeModuleEnum {
  JS_FREE_MODULE_ALL,
  JS_FREE_MODULE_NOT_RESOLVED,
  JS_FREE_MODULE_NOT_EVALUATED,
};

JSModuleDef* js_new_module_def(JSContext* ctx, JSAtom name);
// Frees one record whatever its reference count; records that requested it
// forget it and resolve again.
void js_free_module_def(JSContext* ctx, JSModuleDef* m);
void js_free_modules(JSContext* ctx, JSFreeModuleEnum flag);
void js_mark_modules(JSRuntime* rt, JSContext* ctx, JS_MarkFunc* mark_func);
int js_resolve_module(JSContext* ctx, JSModuleDef* m);
// Evaluates a module value (consumed): its graph is created, linked and
// evaluated; a failure frees the records not yet evaluated.
JSValue js_evaluate_module_value(JSContext* ctx, JSValue module_val);
// The exotic hooks of namespace objects: an export is present even while
// its binding is uninitialized.
extern const JSClassExoticMethods js_module_ns_exotic_methods;
// The value of lazy-property id 1: the namespace of the module in opaque.
JSValue js_module_ns_autoinit(JSContext* ctx, void* opaque);

// ---- realm set-up (js_realm.cpp) and the Object, Function, Error, Symbol and
// Reflect built-ins (js_builtin_object.cpp, js_builtin_function.cpp,
// js_builtin_symbol.cpp, js_builtin_reflect.cpp) --------------------------------------------

// The installers run by JS_NewContext; the base objects' steps of each family
// are in the family's file.
void js_init_object(JSContext* ctx);
void js_init_function_and_errors(JSContext* ctx);
void js_init_reflect(JSContext* ctx);
void js_init_symbol(JSContext* ctx);
// The [Symbol.iterator] / [Symbol.asyncIterator] of the iterator prototypes:
// returns this.
JSValue js_iterator_proto_iterator(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
// Object functions that Reflect (magic 1) and the realm set-up share.
JSValue js_object_getPrototypeOf(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic);
JSValue js_object_defineProperty(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic);
JSValue js_object_isExtensible(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic);
JSValue js_object_preventExtensions(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic);
JSValue js_object_getOwnPropertyDescriptor(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv,
                                           int magic);
JSValue js_object_seal(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int freeze_flag);
// The error prototype table applied by the basic objects; the names of the
// native errors in index order.
extern const JSCFunctionListEntry js_error_proto_funcs[3];
extern const char* const js_native_error_names[JS_NATIVE_ERROR_COUNT];

// ---- Proxy, JSON, Number, Boolean and Math (js_builtin_proxy.cpp, js_builtin_json.cpp,
// js_json_parse.cpp, js_builtin_number.cpp, js_builtin_math.cpp) --------------------------------

void JS_InitProxy(JSContext* ctx);
void JS_InitJSON(JSContext* ctx);
// the Date constructor and Date.prototype (js_builtin_date.cpp)
void JS_InitDate(JSContext* ctx);
// RegExp, its prototype and the match iterator prototype; the compiler hook
// for literals (js_builtin_regexp.cpp, js_builtin_regexp_symbol.cpp)
void JS_InitRegExp(JSContext* ctx);
JSValue js_regexp_literal_object(JSContext* ctx, JSValueConst ctor, JSValue pattern, JSValue bc);
JSValue js_species_constructor(JSContext* ctx, JSValueConst obj, JSValueConst default_ctor);
JSValue js_regexp_exec(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
// RegExpExec: a callable exec property, else the built-in exec
JSValue JS_RegExpExec(JSContext* ctx, JSValueConst r, JSValueConst s);
// The symbol methods and the match iterator prototype (js_builtin_regexp_symbol.cpp).
JSValue js_regexp_Symbol_match(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_regexp_Symbol_matchAll(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_regexp_Symbol_replace(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_regexp_Symbol_search(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_regexp_Symbol_split(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
void js_regexp_init_string_iterator(JSContext* ctx);
// Number and Boolean (installed with the base objects)
void js_init_number_boolean(JSContext* ctx);
// the random seed, then the global Math (installed with the base objects)
void js_init_math(JSContext* ctx);
// String and the String Iterator prototype, installed with the base objects
// (js_builtin_string.cpp)
void js_init_string(JSContext* ctx);
// String.prototype.normalize, installed after Date and eval
void JS_InitStringNormalize(JSContext* ctx);
// the proxy handlers that the generic object services call
JSValue js_proxy_get_prototype(JSContext* ctx, JSValueConst obj);
int js_proxy_set_prototype(JSContext* ctx, JSValueConst obj, JSValueConst proto_val, bool throw_flag);
int js_proxy_is_extensible(JSContext* ctx, JSValueConst obj);
int js_proxy_prevent_extensions(JSContext* ctx, JSValueConst obj);
// the radix argument of toString: 2 to 36, else RangeError; -1 on exception
int js_read_radix(JSContext* ctx, JSValueConst val);
// a string between double quotes with the JSON escapes
JSValue js_string_quote_json(JSContext* ctx, JSValueConst val);

// ---- promises, generators and async functions (js_builtin_promise.cpp,
// js_builtin_generator.cpp, js_builtin_async.cpp) --------------------------------------------

void JS_InitPromise(JSContext* ctx);
// the resume kinds that the code after a yield dispatches on
enum { JS_RESUME_NEXT, JS_RESUME_RETURN, JS_RESUME_THROW };
// GeneratorFunction (magic 1), AsyncFunction (2), AsyncGeneratorFunction (3):
// the Function constructor's entry point under that name, with the Function
// constructor as prototype
JSValue js_new_function_kind_ctor(JSContext* ctx, const char* name, int magic);
// the Generator and GeneratorFunction prototypes and the call handler of
// generator functions, installed with the base objects
void js_init_generator_prototypes(JSContext* ctx);
// the AsyncFunction, AsyncGenerator and async iterator prototypes (run by
// JS_InitPromise)
void js_init_async_prototypes(JSContext* ctx);
// Promise.resolve (magic 0) / Promise.reject (magic 1) with `this` as the
// constructor: a promise of that constructor for argv[0]
JSValue js_promise_resolve(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic);
// Attaches handlers[2] to a Promise object; their outcome settles cap[2]
// (either may be undefined: the outcome is then dropped). 0 or -1.
int js_promise_add_reactions(JSContext* ctx, JSValueConst promise, JSValueConst* handlers, JSValueConst* cap);
// Rejects a pending Promise object with the reason.
void js_promise_reject_with(JSContext* ctx, JSValueConst promise, JSValueConst reason);
// the classes 49 to 57 that JS_InitPromise registers
void js_async_generator_finalizer(JSRuntime* rt, JSValue val);
void js_async_generator_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func);
void js_async_from_sync_iterator_finalizer(JSRuntime* rt, JSValue val);
void js_async_from_sync_iterator_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func);
JSValue js_async_function_call(JSContext* ctx, JSValueConst func_obj, JSValueConst this_obj, int argc,
                               JSValueConst* argv, int flags);
JSValue js_async_function_resumer_call(JSContext* ctx, JSValueConst func_obj, JSValueConst this_obj, int argc,
                                       JSValueConst* argv, int flags);
JSValue js_async_generator_function_call(JSContext* ctx, JSValueConst func_obj, JSValueConst this_obj, int argc,
                                         JSValueConst* argv, int flags);

// ---- global functions and the keyed collections (js_builtin_global.cpp,
// js_builtin_mapset.cpp) ------------------------------------------------------------------------

JSValue js_global_parseInt(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_global_parseFloat(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_global_isNaN(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_global_isFinite(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
// magic 0: decodeURI / encodeURI, magic 1: the Component forms
JSValue js_global_decodeURI(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic);
JSValue js_global_encodeURI(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic);
JSValue js_global_escape(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_global_unescape(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
// __date_clock: microseconds since 1970 with millisecond resolution
JSValue js_global_date_clock(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
// Map, Set, WeakMap, WeakSet and the two collection iterator prototypes
void JS_InitMapSet(JSContext* ctx);

// ---- ArrayBuffer, SharedArrayBuffer, typed arrays and DataView (js_builtin_buffer.cpp,
// js_builtin_typed_array.cpp, js_builtin_typed_array_methods.cpp, js_builtin_dataview.cpp) ---------

// ArrayBuffer, SharedArrayBuffer, %TypedArray%, the eleven typed arrays, DataView
void JS_InitTypedArrays(JSContext* ctx);
void js_init_array_buffers(JSContext* ctx);
void js_init_dataview(JSContext* ctx);
// obj.constructor[Symbol.species], undefined when either is absent
JSValue js_buffer_species_constructor(JSContext* ctx, JSValueConst obj);
// the record of an ArrayBuffer or SharedArrayBuffer; null after "%s object expected"
JSArrayBuffer* js_array_buffer_record(JSContext* ctx, JSValueConst obj);
// the view getters: magic 0 typed arrays, 1 DataView
JSValue js_typed_array_get_buffer(JSContext* ctx, JSValueConst this_val, int is_dataview);
JSValue js_typed_array_get_byteLength(JSContext* ctx, JSValueConst this_val, int is_dataview);
JSValue js_typed_array_get_byteOffset(JSContext* ctx, JSValueConst this_val, int is_dataview);
// 0, or -1 after "not a TypedArray" / "ArrayBuffer is detached"
int js_typed_array_require(JSContext* ctx, JSValueConst obj);
// links a view record (the buffer reference taken over) and sets count and data
int js_typed_array_attach(JSContext* ctx, JSValueConst obj, JSValue buffer, uint32_t offset, uint32_t len);
// a typed array from the species constructor of the exemplar
JSValue js_typed_array_species_create(JSContext* ctx, JSValueConst exemplar, int argc, JSValueConst* argv);
// the methods of %TypedArray%.prototype that work on the element storage
void js_typed_array_add_methods(JSContext* ctx, JSValueConst proto);

// ---- arrays: constructor, element helpers, searching, sorting and the array
// iterator (js_builtin_array.cpp, js_builtin_array_search.cpp,
// js_builtin_array_iter.cpp) -----------------------------------------------------------------------------

// Array.prototype's table and the Array constructor; array_proto_values;
// the Array Iterator prototype (all installed with the base objects)
void js_init_array(JSContext* ctx);
void js_init_array_values(JSContext* ctx);
void js_init_array_iterator(JSContext* ctx);
// An object of class Array with its fast flag set: its element vector and
// count (count is not compared with length).
bool js_get_fast_array(JSContext* ctx, JSValueConst obj, JSValue** arrpp, uint32_t* countp);
// The [Symbol.species] getter of the built-in constructors: `this` itself.
JSValue js_get_this(JSContext* ctx, JSValueConst this_val);
JSValue js_array_species_create(JSContext* ctx, JSValueConst obj, JSValueConst len_val);
// Methods the typed arrays share: magic 8 to 12 (every, some, forEach, map,
// filter) and 8 to 9 (reduce, reduceRight) select their typed-array form.
JSValue js_array_every(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic);
JSValue js_array_reduce(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic);
JSValue js_array_find(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int mode);
JSValue js_array_includes(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_array_indexOf(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_array_lastIndexOf(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_array_join(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int to_locale);
JSValue js_array_toString(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
// Object.prototype.toString itself (Array.prototype.toString falls back on it).
JSValue js_object_toString(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
JSValue js_array_flatten(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int map);
JSValue js_array_sort(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
// The typed-array species construction (with the exemplar's species and the
// given arguments), from the typed-array built-ins.
JSValue js_typed_array_species_create(JSContext* ctx, JSValueConst exemplar, int argc, JSValueConst* argv);

// ---- BigFloat, BigFloatEnv, BigDecimal and operator sets (js_builtin_bigfloat.cpp,
// js_builtin_bigdecimal.cpp, js_builtin_operators.cpp) ------------------------------------------

// A new OperatorSet object: argv[0] holds the own operators, each further
// argument a pair description ({left: T, ...} or {right: T, ...});
// is_primitive marks the default sets of the primitive types.
JSValue js_operator_set_new(JSContext* ctx, int argc, JSValueConst* argv, bool is_primitive);
// The own function of operator op (an opcode) of the set found on holder,
// called with both operands converted by ToNumeric: -1 exception, 0 not
// handled, 1 handled (*pres set).
int js_overload_binary_own(JSContext* ctx, JSValue* pres, JSValueConst holder, JSValueConst op1, JSValueConst op2,
                           int op);
// ** of two big decimals: the exponent must be a non-negative integer of
// 32 bits; returns the library status.
int js_bfdec_pow(bfdec_t* r, const bfdec_t* a, const bfdec_t* b);
// The installers that the host's script-context set-up calls after
// JS_NewContext, in this order (then it sets math mode on).
void JS_InitBigFloat(JSContext* ctx);
void JS_InitBigDecimal(JSContext* ctx);
void JS_InitOperators(JSContext* ctx);
