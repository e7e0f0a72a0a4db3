/* The script engine's public interface: the value word, its tags and
   reference counting, runtimes, contexts, classes, jobs, atoms, strings and
   objects. One header for the engine, the script host and every binding; it
   compiles as C and as C++. A runtime and all its values belong to the
   thread that created the runtime. */
#ifndef DVJS_ENGINE_H
#define DVJS_ENGINE_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define JS_FORMAT_PRINTF(a, b) __attribute__((format(printf, a, b)))
#else
#define JS_FORMAT_PRINTF(a, b)
#endif

typedef int JS_BOOL;
typedef struct JSRuntime JSRuntime;
typedef struct JSContext JSContext;
typedef struct JSObject JSObject;
typedef struct JSModuleDef JSModuleDef;
typedef uint32_t JSClassID;
typedef uint32_t JSAtom;

/* ---- the value word ----------------------------------------------------------
   One 64-bit word. When bits 63..52 are not all zero it is a finite double
   stored as the complement of its IEEE-754 bits; otherwise bits 51..48 are
   the tag and bits 47..0 the payload. Tags 8..15 carry the full 48-bit
   address of a block that begins with a signed 32-bit reference count. */
typedef uint64_t JSValue;
typedef JSValue JSValueConst;

enum {
  JS_TAG_UNINITIALIZED = 0,
  JS_TAG_INT = 1,
  JS_TAG_BOOL = 2,
  JS_TAG_NULL = 3,
  JS_TAG_UNDEFINED = 4,
  JS_TAG_CATCH_OFFSET = 5,
  JS_TAG_EXCEPTION = 6,
  JS_TAG_FLOAT64 = 7,
  /* the tags below carry a reference-counted pointer */
  JS_TAG_OBJECT = 8,
  JS_TAG_FUNCTION_BYTECODE = 9,
  JS_TAG_MODULE = 10,
  JS_TAG_STRING = 11,
  JS_TAG_SYMBOL = 12,
  JS_TAG_BIG_FLOAT = 13,
  JS_TAG_BIG_INT = 14,
  JS_TAG_BIG_DECIMAL = 15
};

/* payloads of JS_TAG_FLOAT64 words for the doubles that cannot be stored
   complemented */
enum { JS_FLOAT64_PAYLOAD_NAN = 0, JS_FLOAT64_PAYLOAD_NEG_INF = 1, JS_FLOAT64_PAYLOAD_POS_INF = 2 };

typedef struct JSRefCountHeader {
  int ref_count;
} JSRefCountHeader;

#define JS_VALUE_PAYLOAD_MASK ((uint64_t)0xFFFFFFFFFFFFull)
#define JS_MKVAL(tag, val) (((uint64_t)(tag) << 48) | (uint64_t)(uint32_t)(val))
#define JS_MKPTR(tag, p) (((uint64_t)(tag) << 48) | ((uint64_t)(uintptr_t)(p)&JS_VALUE_PAYLOAD_MASK))

#define JS_UNINITIALIZED ((JSValue)0)
#define JS_FALSE JS_MKVAL(JS_TAG_BOOL, 0)
#define JS_TRUE JS_MKVAL(JS_TAG_BOOL, 1)
#define JS_NULL JS_MKVAL(JS_TAG_NULL, 0)
#define JS_UNDEFINED JS_MKVAL(JS_TAG_UNDEFINED, 0)
#define JS_EXCEPTION JS_MKVAL(JS_TAG_EXCEPTION, 0)
#define JS_NAN JS_MKVAL(JS_TAG_FLOAT64, JS_FLOAT64_PAYLOAD_NAN)

static inline int JS_VALUE_GET_TAG(JSValue v) {
  if ((v >> 52) != 0) return JS_TAG_FLOAT64;
  return (int)((v >> 48) & 0xF);
}
/* The tag test of every tag but JS_TAG_FLOAT64: a float word has bits above
   bit 51 set, so the top 16 bits equal the tag only for a value of that tag. */
#define JS_VALUE_HAS_TAG(v, tag) (((uint64_t)(v) >> 48) == (uint64_t)(tag))
static inline int32_t JS_VALUE_GET_INT(JSValue v) { return (int32_t)(uint32_t)v; }
static inline int JS_VALUE_GET_BOOL(JSValue v) { return (int)(uint32_t)v; }
static inline void* JS_VALUE_GET_PTR(JSValue v) { return (void*)(uintptr_t)(v & JS_VALUE_PAYLOAD_MASK); }

static inline double JS_VALUE_GET_FLOAT64(JSValue v) {
  double d;
  if ((v >> 52) != 0) {
    uint64_t bits = ~v;
    memcpy(&d, &bits, sizeof(d));
    return d;
  } else {
    uint64_t payload = v & JS_VALUE_PAYLOAD_MASK;
    uint64_t bits;
    if (payload == JS_FLOAT64_PAYLOAD_NAN)
      bits = 0x7FF8000000000000ull;
    else if (payload == JS_FLOAT64_PAYLOAD_POS_INF)
      bits = 0x7FF0000000000000ull;
    else
      bits = 0xFFF0000000000000ull;
    memcpy(&d, &bits, sizeof(d));
    return d;
  }
}

/* tags 8..15: bits 63..51 are exactly 0...01 */
#define JS_VALUE_HAS_REF_COUNT(v) (((uint64_t)(v) >> 51) == 1)

static inline JSValue JS_NewBool(JSContext* ctx, int val) {
  (void)ctx;
  return JS_MKVAL(JS_TAG_BOOL, val != 0);
}
static inline JSValue JS_NewInt32(JSContext* ctx, int32_t val) {
  (void)ctx;
  return JS_MKVAL(JS_TAG_INT, val);
}
static inline JSValue JS_NewCatchOffset(JSContext* ctx, int32_t val) {
  (void)ctx;
  return JS_MKVAL(JS_TAG_CATCH_OFFSET, val);
}

/* A double word with no integer test. */
static inline JSValue __JS_NewFloat64(JSContext* ctx, double d) {
  uint64_t bits;
  (void)ctx;
  memcpy(&bits, &d, sizeof(bits));
  if (((bits >> 52) & 0x7FF) != 0x7FF) return ~bits;
  if ((bits & 0x000FFFFFFFFFFFFFull) != 0) return JS_MKVAL(JS_TAG_FLOAT64, JS_FLOAT64_PAYLOAD_NAN);
  return JS_MKVAL(JS_TAG_FLOAT64, (bits >> 63) ? JS_FLOAT64_PAYLOAD_NEG_INF : JS_FLOAT64_PAYLOAD_POS_INF);
}

/* An integer word when the double converts to int32 and back to the very
   same bits (so -0, NaN and out-of-range numbers stay doubles). */
static inline JSValue JS_NewFloat64(JSContext* ctx, double d) {
  if (d >= -2147483648.0 && d <= 2147483647.0) {
    int32_t i = (int32_t)d;
    double back = (double)i;
    if (memcmp(&back, &d, sizeof(d)) == 0) return JS_MKVAL(JS_TAG_INT, i);
  }
  return __JS_NewFloat64(ctx, d);
}

static inline JSValue JS_NewInt64(JSContext* ctx, int64_t v) {
  if (v == (int32_t)v) return JS_MKVAL(JS_TAG_INT, (int32_t)v);
  return __JS_NewFloat64(ctx, (double)v);
}

static inline JSValue JS_NewUint32(JSContext* ctx, uint32_t v) {
  if (v <= 0x7FFFFFFF) return JS_MKVAL(JS_TAG_INT, (int32_t)v);
  return __JS_NewFloat64(ctx, (double)v);
}

static inline JS_BOOL JS_IsNumber(JSValueConst v) {
  int tag = JS_VALUE_GET_TAG(v);
  return tag == JS_TAG_INT || tag == JS_TAG_FLOAT64;
}
static inline JS_BOOL JS_IsUninitialized(JSValueConst v) { return JS_VALUE_HAS_TAG(v, JS_TAG_UNINITIALIZED); }
static inline JS_BOOL JS_IsNull(JSValueConst v) { return JS_VALUE_HAS_TAG(v, JS_TAG_NULL); }
static inline JS_BOOL JS_IsUndefined(JSValueConst v) { return JS_VALUE_HAS_TAG(v, JS_TAG_UNDEFINED); }
static inline JS_BOOL JS_IsException(JSValueConst v) { return JS_VALUE_HAS_TAG(v, JS_TAG_EXCEPTION); }
static inline JS_BOOL JS_IsObject(JSValueConst v) { return JS_VALUE_HAS_TAG(v, JS_TAG_OBJECT); }
static inline JS_BOOL JS_IsString(JSValueConst v) { return JS_VALUE_HAS_TAG(v, JS_TAG_STRING); }
static inline JS_BOOL JS_IsSymbol(JSValueConst v) { return JS_VALUE_HAS_TAG(v, JS_TAG_SYMBOL); }
static inline JS_BOOL JS_IsBool(JSValueConst v) { return JS_VALUE_HAS_TAG(v, JS_TAG_BOOL); }
JS_BOOL JS_IsEmptyString(JSValueConst v);

/* Releases a block whose count has reached zero. */
void __JS_FreeValue(JSContext* ctx, JSValue v);
void __JS_FreeValueRT(JSRuntime* rt, JSValue v);

/* Taking and dropping a reference are always inline in optimised code: a
   compiler that splits them off as a call (which it does in large
   functions) spends more on the call than the count costs. Unoptimised
   code keeps them out of line, as every inlined copy would take stack slots
   of its own in the caller's frame. */
#if defined(__OPTIMIZE__)
#define JS_REF_INLINE static inline __attribute__((always_inline))
#else
#define JS_REF_INLINE static inline
#endif
JS_REF_INLINE JSValue JS_DupValue(JSContext* ctx, JSValueConst v) {
  (void)ctx;
  if (JS_VALUE_HAS_REF_COUNT(v)) ((JSRefCountHeader*)JS_VALUE_GET_PTR(v))->ref_count++;
  return v;
}
JS_REF_INLINE JSValue JS_DupValueRT(JSRuntime* rt, JSValueConst v) {
  (void)rt;
  if (JS_VALUE_HAS_REF_COUNT(v)) ((JSRefCountHeader*)JS_VALUE_GET_PTR(v))->ref_count++;
  return v;
}
/* A count never goes below zero: the release that takes it to zero frees the
   block (one decrement that sets the flags, no separate compare). */
JS_REF_INLINE void JS_FreeValue(JSContext* ctx, JSValue v) {
  if (JS_VALUE_HAS_REF_COUNT(v)) {
    JSRefCountHeader* p = (JSRefCountHeader*)JS_VALUE_GET_PTR(v);
    if (--p->ref_count == 0) __JS_FreeValue(ctx, v);
  }
}
JS_REF_INLINE void JS_FreeValueRT(JSRuntime* rt, JSValue v) {
  if (JS_VALUE_HAS_REF_COUNT(v)) {
    JSRefCountHeader* p = (JSRefCountHeader*)JS_VALUE_GET_PTR(v);
    if (--p->ref_count == 0) __JS_FreeValueRT(rt, v);
  }
}

/* New big-number blocks holding zero; JS_EXCEPTION after "out of memory". */
JSValue JS_NewBigFloat(JSContext* ctx);
JSValue JS_NewBigInt(JSContext* ctx);
JSValue JS_NewBigDecimal(JSContext* ctx);

/* ---- memory ----------------------------------------------------------------------- */

struct JSMemoryAccount;

typedef struct JSMallocState {
  size_t malloc_count; /* live blocks */
  size_t malloc_size;  /* bytes charged for the live blocks */
  size_t malloc_limit; /* ceiling for malloc_size; all ones: no limit */
  void* opaque;        /* the embedder's pointer */
  /* the budget of the context whose call runs (JS_SetContextMemoryBudget);
     null while none has one */
  struct JSMemoryAccount* account;
} JSMallocState;

typedef struct JSMallocFunctions {
  void* (*js_malloc)(JSMallocState* s, size_t size);
  void (*js_free)(JSMallocState* s, void* ptr);
  void* (*js_realloc)(JSMallocState* s, void* ptr, size_t size);
  size_t (*js_malloc_usable_size)(const void* ptr);
} JSMallocFunctions;

void JS_SetMemoryLimit(JSRuntime* rt, size_t limit);
/* A budget of the memory a context's scripts may take, so that one
   context (a document) cannot take all a runtime shared with others has.
   While a call, an evaluation or a job of the context runs (JS_Call,
   JS_CallConstructor, JS_Eval, JS_EvalFunction, JS_ExecutePendingJob), what
   the runtime takes is charged to the context: the chunks of small blocks
   it starts (JS_CHUNK_SIZE each, whoever fills them after) and every block
   of the C allocator (to its end). Past the budget a request fails as one
   past the runtime's limit does: the script gets "out of memory". 0 removes
   the budget. Only a runtime on the default allocator keeps budgets. */
void JS_SetContextMemoryBudget(JSContext* ctx, size_t bytes);
/* The context charges the account of `with` (it keeps the budget of that
   one from then on, a frame's document sharing its window's, say). */
void JS_ShareContextMemoryBudget(JSContext* ctx, JSContext* with);
/* What is charged to the context's budget now (0 without one). */
size_t JS_GetContextMemoryCharged(JSContext* ctx);
void* js_malloc_rt(JSRuntime* rt, size_t size);
void js_free_rt(JSRuntime* rt, void* ptr);
void* js_realloc_rt(JSRuntime* rt, void* ptr, size_t size);
size_t js_malloc_usable_size_rt(JSRuntime* rt, const void* ptr);
void* js_mallocz_rt(JSRuntime* rt, size_t size);
void* js_malloc(JSContext* ctx, size_t size);
void js_free(JSContext* ctx, void* ptr);
void* js_realloc(JSContext* ctx, void* ptr, size_t size);
void* js_realloc2(JSContext* ctx, void* ptr, size_t size, size_t* pslack);
size_t js_malloc_usable_size(JSContext* ctx, const void* ptr);
void* js_mallocz(JSContext* ctx, size_t size);
char* js_strdup(JSContext* ctx, const char* str);
char* js_strndup(JSContext* ctx, const char* s, size_t n);

/* ---- runtimes ---------------------------------------------------------------------- */

typedef int JSInterruptHandler(JSRuntime* rt, void* opaque);
typedef void JSHostPromiseRejectionTracker(JSContext* ctx, JSValueConst promise, JSValueConst reason,
                                           JS_BOOL is_handled, void* opaque);
typedef char* JSModuleNormalizeFunc(JSContext* ctx, const char* module_base_name, const char* module_name,
                                    void* opaque);
typedef JSModuleDef* JSModuleLoaderFunc(JSContext* ctx, const char* module_name, void* opaque);
/* Text for a named character entity of JSX text (the name without "&" and
   ";"), valid until the next call; null when the host has none. */
typedef const char16_t* JSJSXEntityResolver(JSContext* ctx, const char* name);
/* Called by the object dump for a native object's opaque pointer. */
typedef void JSObjectDumpHook(JSClassID class_id, void* opaque);

typedef struct JSSharedArrayBufferFunctions {
  void* (*sab_alloc)(void* opaque, size_t size);
  void (*sab_free)(void* opaque, void* ptr);
  void (*sab_dup)(void* opaque, void* ptr);
  void* sab_opaque;
} JSSharedArrayBufferFunctions;

JSRuntime* JS_NewRuntime(void);
JSRuntime* JS_NewRuntime2(const JSMallocFunctions* mf, void* opaque);
/* Frees the runtime. What is still alive then (objects, atoms, strings,
   blocks) is reported to the debug output sink as leaks, unless the report
   was turned off (JS_SetLeakReport); either way the teardown goes on. */
void JS_FreeRuntime(JSRuntime* rt);
/* Whether JS_FreeRuntime reports what it finds left (on for a new runtime):
   a host asks for the report where its user wants it (a debug run). */
void JS_SetLeakReport(JSRuntime* rt, JS_BOOL on);
void JS_ClearRuntime(JSRuntime* rt);
void* JS_GetRuntimeOpaque(JSRuntime* rt);
void JS_SetRuntimeOpaque(JSRuntime* rt, void* opaque);
void JS_SetInterruptHandler(JSRuntime* rt, JSInterruptHandler* cb, void* opaque);
/* The runs of script the host has begun: calls, evaluations and jobs
   entered while no script frame runs (JS_Call, JS_CallConstructor,
   JS_Eval, JS_EvalFunction, JS_ExecutePendingJob). A call made from inside
   a running script (a native function calling back) is part of that run.
   The interrupt handler tells one run from the next by it. */
uint64_t JS_GetHostRunCount(JSRuntime* rt);
void JS_SetHostPromiseRejectionTracker(JSRuntime* rt, JSHostPromiseRejectionTracker* cb, void* opaque);
void JS_SetModuleLoaderFunc(JSRuntime* rt, JSModuleNormalizeFunc* module_normalize, JSModuleLoaderFunc* module_loader,
                            void* opaque);
void JS_SetCanBlock(JSRuntime* rt, JS_BOOL can_block);
void JS_SetSharedArrayBufferFunctions(JSRuntime* rt, const JSSharedArrayBufferFunctions* sf);
void JS_SetGCThreshold(JSRuntime* rt, size_t gc_threshold);
void JS_SetMaxStackSize(JSRuntime* rt, size_t stack_size);
void JS_UpdateStackTop(JSRuntime* rt);
void JS_SetJSXEntityResolver(JSRuntime* rt, JSJSXEntityResolver* resolver);
void JS_SetObjectDumpHook(JSRuntime* rt, JSObjectDumpHook* hook);

/* ---- contexts ----------------------------------------------------------------------- */

typedef void JSContextFinalizer(JSRuntime* rt, JSContext* ctx);
/* Debugger callback: file-name atom, line, bytecode position, kind 0
   (line marker) or 1 (computed from the position table). */
typedef void JSDebugHook(JSContext* ctx, JSAtom file_name, int line, int pc, int kind);

JSContext* JS_NewContext(JSRuntime* rt);
JSContext* JS_NewContextRaw(JSRuntime* rt);
JSContext* JS_DupContext(JSContext* ctx);
void JS_FreeContext(JSContext* ctx);
JSRuntime* JS_GetRuntime(JSContext* ctx);
void* JS_GetContextOpaque(JSContext* ctx);
void JS_SetContextOpaque(JSContext* ctx, void* opaque);
void JS_SetContextFinalizer(JSContext* ctx, JSContextFinalizer* finalizer);
void JS_SetDebugHook(JSContext* ctx, JSDebugHook* hook);
void JS_SetDebugMode(JSContext* ctx, int flag);
void JS_EnableBignumExt(JSContext* ctx, JS_BOOL enable);
/* True while the running function (or the script function that called the
   running native) is in math mode ("use math" in a context with the number
   extensions on): integer results then stay plain numbers within
   +-(2^53-1), as JS_NewBigInt64 and JS_NewBigUint64 give them. */
JS_BOOL JS_IsMathMode(JSContext* ctx);
/* The optional built-ins a host's script context adds after JS_NewContext,
   in this order, before it switches operator overloading on with
   JS_EnableBignumExt: BigFloat, BigDecimal and the operator sets (the
   global Operators and the default sets of the primitive prototypes). */
void JS_InitBigFloat(JSContext* ctx);
void JS_InitBigDecimal(JSContext* ctx);
void JS_InitOperators(JSContext* ctx);
JSContext* JS_GetFunctionRealm(JSContext* ctx, JSValueConst func_obj);
JSValue JS_GetGlobalObject(JSContext* ctx);
int JS_GetStackDepth(JSContext* ctx);
JSValueConst JS_GetActiveFunction(JSContext* ctx);

/* ---- classes ------------------------------------------------------------------------- */

typedef struct JSPropertyDescriptor {
  int flags;
  JSValue value;
  JSValue getter;
  JSValue setter;
} JSPropertyDescriptor;

typedef struct JSPropertyEnum {
  JS_BOOL is_enumerable;
  JSAtom atom;
} JSPropertyEnum;

/* Exotic behaviour of a class. define_own_property and has_property may
   answer 12345: not handled, the ordinary behaviour runs. */
#define JS_EXOTIC_NOT_HANDLED 12345
typedef struct JSClassExoticMethods {
  int (*get_own_property)(JSContext* ctx, JSPropertyDescriptor* desc, JSValueConst obj, JSAtom prop);
  int (*get_own_property_names)(JSContext* ctx, JSPropertyEnum** ptab, uint32_t* plen, JSValueConst obj);
  int (*delete_property)(JSContext* ctx, JSValueConst obj, JSAtom prop);
  int (*define_own_property)(JSContext* ctx, JSValueConst this_obj, JSAtom prop, JSValueConst val, JSValueConst getter,
                             JSValueConst setter, int flags);
  int (*has_property)(JSContext* ctx, JSValueConst obj, JSAtom atom);
  JSValue (*get_property)(JSContext* ctx, JSValueConst obj, JSAtom atom, JSValueConst receiver);
  int (*set_property)(JSContext* ctx, JSValueConst obj, JSAtom atom, JSValueConst value, JSValueConst receiver,
                      int flags);
} JSClassExoticMethods;

typedef struct JSGCObjectHeader JSGCObjectHeader;
typedef void JS_MarkFunc(JSRuntime* rt, JSGCObjectHeader* gp);
typedef void JSClassFinalizer(JSRuntime* rt, JSValue val);
typedef void JSClassGCMark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func);
#define JS_CALL_FLAG_CONSTRUCTOR (1 << 0)
#define JS_CALL_FLAG_COPY_ARGV (1 << 1)
#define JS_CALL_FLAG_GENERATOR (1 << 2)
typedef JSValue JSClassCall(JSContext* ctx, JSValueConst func_obj, JSValueConst this_val, int argc, JSValueConst* argv,
                            int flags);

typedef struct JSClassDef {
  const char* class_name;
  JSClassFinalizer* finalizer;
  JSClassGCMark* gc_mark;
  JSClassCall* call;
  const JSClassExoticMethods* exotic;
} JSClassDef;

JSClassID JS_NewClassID(JSClassID* pclass_id);
int JS_NewClass(JSRuntime* rt, JSClassID class_id, const JSClassDef* class_def);
JS_BOOL JS_IsRegisteredClass(JSRuntime* rt, JSClassID class_id);
JSValue JS_GetClassProto(JSContext* ctx, JSClassID class_id);
void JS_SetClassProto(JSContext* ctx, JSClassID class_id, JSValue obj);
JSValue JS_GetClassName(JSContext* ctx, JSClassID class_id);

/* ---- jobs ------------------------------------------------------------------------------ */

typedef JSValue JSJobFunc(JSContext* ctx, int argc, JSValueConst* argv);
int JS_EnqueueJob(JSContext* ctx, JSJobFunc* job_func, int argc, JSValueConst* argv);
JS_BOOL JS_IsJobPending(JSRuntime* rt);
int JS_ExecutePendingJob(JSRuntime* rt, JSContext** pctx);
/* As JS_ExecutePendingJob, for the oldest job whose context may_run accepts
   (every job when may_run is null); the jobs passed over keep their order.
   0, with *pctx null, when none may run. */
typedef JS_BOOL JSJobFilter(JSContext* ctx, void* opaque);
int JS_ExecutePendingJobIf(JSRuntime* rt, JSContext** pctx, JSJobFilter* may_run, void* opaque);
/* A new pending promise of the realm's Promise.prototype; new references to
   its resolve and reject functions go to resolving_funcs[0] and [1]. */
JSValue JS_NewPromise(JSContext* ctx, JSValue* resolving_funcs);

/* ---- garbage collection ------------------------------------------------------------- */

void JS_RunGC(JSRuntime* rt);
JS_BOOL JS_IsLiveObject(JSRuntime* rt, JSValueConst obj);
void JS_MarkValue(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func);

/* ---- persistence records -------------------------------------------------------------- */

enum { JS_PERSISTENT_NOT_LOADED = 1, JS_PERSISTENT_LOADING = 2, JS_PERSISTENT_LOADED = 3, JS_PERSISTENT_MODIFIED = 4 };

/* The persistent storage's side, registered once at start-up for the whole
   process: the class id of its own objects, its loader (fills a stub and
   sets status 3; a negative answer, with an exception pending, is a record
   that cannot be read, and the property operation that asked fails with
   that exception), its release hook (called first when an object with a
   record is freed; it removes the record) and its change hook, called with
   the object when a change (a property write or definition, a deletion, a
   modifying Array method) moves its status to 4 from 1 or 3; changes made
   while the object is being loaded (status 2) do not call it. Null restores
   "no storage". */
typedef struct JSPersistentStorageHooks {
  JSClassID storage_class_id;
  int (*load)(JSContext* ctx, JSValueConst obj);
  int (*release)(JSRuntime* rt, JSObject* p, JSValueConst obj);
  void (*modified)(JSContext* ctx, JSValueConst obj);
} JSPersistentStorageHooks;

void JS_SetPersistentStorageHooks(const JSPersistentStorageHooks* hooks);
/* Plain objects, arrays and objects of the storage's own class. */
JS_BOOL JS_IsPersistable(JSValueConst obj);
/* The status of the object's record (0 without one, or for a value that is
   not persistable); the storage and handle go to the out arguments, which
   may be null, when there is a record. */
int JS_GetPersistent(JSValueConst obj, void** pstorage, void** phandle);
int JS_SetPersistent(JSContext* ctx, JSValueConst obj, void* storage, void* handle, int status);
int JS_SetPersistentRT(JSRuntime* rt, JSValueConst obj, void* storage, void* handle, int status);
void** JS_GetPersistentHandleRef(JSValueConst obj);
void JS_SetPersistentStatus(JSValueConst obj, int status);

/* ---- atoms --------------------------------------------------------------------------- */

#define JS_ATOM_NULL 0

JSAtom JS_NewAtomLen(JSContext* ctx, const char* str, size_t len);
JSAtom JS_NewAtom(JSContext* ctx, const char* str);
JSAtom JS_NewAtomUInt32(JSContext* ctx, uint32_t n);
JSAtom JS_NewAtomInt64(JSContext* ctx, int64_t n);
JSValue JS_NewAtomString(JSContext* ctx, const char* str);
JSAtom JS_NewStringAtomRT(JSRuntime* rt, const char* str, int len);
JSAtom JS_NewSymbolAtomRT(JSRuntime* rt, const char* str, int len);
JSAtom JS_DupAtom(JSContext* ctx, JSAtom v);
JSAtom JS_DupAtomRT(JSRuntime* rt, JSAtom v);
void JS_FreeAtom(JSContext* ctx, JSAtom v);
void JS_FreeAtomRT(JSRuntime* rt, JSAtom v);
JSValue JS_AtomToValue(JSContext* ctx, JSAtom atom);
JSValue JS_AtomToString(JSContext* ctx, JSAtom atom);
const char* JS_AtomToCString(JSContext* ctx, JSAtom atom);

/* ---- strings ------------------------------------------------------------------------- */

JSValue JS_NewStringLen(JSContext* ctx, const char* buf, size_t buf_len);
JSValue JS_NewString(JSContext* ctx, const char* str);
const char* JS_ToCStringLen2(JSContext* ctx, size_t* plen, JSValueConst val, JS_BOOL cesu8);
const char* JS_ToCStringLen(JSContext* ctx, size_t* plen, JSValueConst val);
const char* JS_ToCString(JSContext* ctx, JSValueConst val);
void JS_FreeCString(JSContext* ctx, const char* ptr);
JSValue JS_ToString(JSContext* ctx, JSValueConst val);
JSValue JS_ToPropertyKey(JSContext* ctx, JSValueConst val);
JSValue JS_ToQuotedString(JSContext* ctx, JSValueConst val);

/* ---- objects ------------------------------------------------------------------------- */

/* property flags kept in a shape entry */
#define JS_PROP_CONFIGURABLE (1 << 0)
#define JS_PROP_WRITABLE (1 << 1)
#define JS_PROP_ENUMERABLE (1 << 2)
#define JS_PROP_C_W_E (JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE | JS_PROP_ENUMERABLE)
#define JS_PROP_LENGTH (1 << 3)
#define JS_PROP_TMASK (3 << 4)
#define JS_PROP_NORMAL (0 << 4)
#define JS_PROP_GETSET (1 << 4)
#define JS_PROP_VARREF (2 << 4)
#define JS_PROP_AUTOINIT (3 << 4)
/* flags that only travel in the flags argument of property operations */
#define JS_PROP_HAS_SHIFT 8
#define JS_PROP_HAS_CONFIGURABLE (1 << 8)
#define JS_PROP_HAS_WRITABLE (1 << 9)
#define JS_PROP_HAS_ENUMERABLE (1 << 10)
#define JS_PROP_HAS_GET (1 << 11)
#define JS_PROP_HAS_SET (1 << 12)
#define JS_PROP_HAS_VALUE (1 << 13)
#define JS_PROP_THROW (1 << 14)
#define JS_PROP_THROW_STRICT (1 << 15)
#define JS_PROP_NO_ADD (1 << 16)
#define JS_PROP_NO_EXOTIC (1 << 17)

JSValue JS_NewObjectProtoClass(JSContext* ctx, JSValueConst proto, JSClassID class_id);
JSValue JS_NewObjectClass(JSContext* ctx, int class_id);
JSValue JS_NewObjectProto(JSContext* ctx, JSValueConst proto);
JSValue JS_NewObject(JSContext* ctx);
JSValue JS_NewArray(JSContext* ctx);
/* A new Array of the `count` values, in order: the same array as JS_NewArray
   with each value defined at its index in turn, made in one allocation.
   The values are taken over (freed when the array cannot be made). */
JSValue JS_NewArrayFrom(JSContext* ctx, uint32_t count, JSValue* values);
JSValue JS_NewError(JSContext* ctx);
JSValue JS_NewDate(JSContext* ctx, double epoch_ms);
/* The opaque pointer of an object of a class of the embedder's (or a
   built-in class that keeps one). A plain object (class JS_CLASS_OBJECT)
   keeps none: setting it does nothing and it reads as null, since such an
   object may keep its properties where the pointer would be. */
void JS_SetOpaque(JSValue obj, void* opaque);
/* An Array's own 32-bit word for the host (an Array keeps its elements
   where other objects keep the opaque pointer, so JS_SetOpaque must not be
   used on one). Setting answers -1 for anything but an Array; reading
   answers 0 for anything but an Array and for an Array never marked. The
   word is not copied by any array operation. */
int JS_SetArrayMarker(JSValueConst obj, uint32_t marker);
uint32_t JS_GetArrayMarker(JSValueConst obj);
void* JS_GetOpaque(JSValueConst obj, JSClassID class_id);
void* JS_GetOpaque2(JSContext* ctx, JSValueConst obj, JSClassID class_id);
JSClassID JS_GetClassID(JSValueConst obj, void** popaque);
int JS_SetObjectData(JSContext* ctx, JSValueConst obj, JSValue val);
int JS_IsArray(JSContext* ctx, JSValueConst val);
int JS_IsExtensible(JSContext* ctx, JSValueConst obj);
/* Whether nothing could tell the object from a new instance of its class
   made in ctx: the caller holds its only reference, it has no own property
   (private names and deleted entries included), it is extensible, its
   prototype is ctx's prototype of the class, it is no key of a weak map or
   set and it is not bound to the persistent storage. 0 for a non-object. */
int JS_IsUnobservedInstance(JSContext* ctx, JSValueConst obj);
/* Whether the caller holds the object's only reference and nothing else
   reaches it: no weak map, set or reference, and no binding to the
   persistent storage (what it holds does not matter). 0 for a non-object. */
int JS_IsSolelyHeld(JSContext* ctx, JSValueConst obj);
JS_BOOL JS_IsFunction(JSContext* ctx, JSValueConst val);
JS_BOOL JS_IsDate(JSContext* ctx, JSValueConst val, double* pvalue);
int JS_ThisTimeValue(JSContext* ctx, double* valp, JSValueConst this_val);
int JS_SetPrototype(JSContext* ctx, JSValueConst obj, JSValueConst proto_val);
uint8_t* JS_GetArrayBuffer(JSContext* ctx, size_t* psize, JSValueConst obj);

/* native functions */
typedef JSValue JSCFunction(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv);
typedef JSValue JSCFunctionMagic(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic);
typedef JSValue JSCFunctionData(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic,
                                JSValue* func_data);

/* calling kinds of native functions */
typedef enum JSCFunctionEnum {
  JS_CFUNC_generic,
  JS_CFUNC_generic_magic,
  /* generic, and given the call's flags (JS_CALL_FLAG_*) where the magic
     kind gets its number: a call without JS_CALL_FLAG_COPY_ARGV passes
     values its caller owns and frees after the call, which the function
     may hand on in place to a callee that writes its parameters */
  JS_CFUNC_generic_flags,
  JS_CFUNC_constructor,
  JS_CFUNC_constructor_magic,
  JS_CFUNC_constructor_or_func,
  JS_CFUNC_constructor_or_func_magic,
  JS_CFUNC_f_f,
  JS_CFUNC_f_f_f,
  JS_CFUNC_getter,
  JS_CFUNC_setter,
  JS_CFUNC_getter_magic,
  JS_CFUNC_setter_magic,
  JS_CFUNC_iterator_next
} JSCFunctionEnum;

/* The entry points of native functions, one member per calling kind. */
typedef union JSCFunctionType {
  JSCFunction* generic;
  JSValue (*generic_magic)(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic);
  JSCFunction* constructor;
  JSValue (*constructor_magic)(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv, int magic);
  JSCFunction* constructor_or_func;
  JSValue (*constructor_or_func_magic)(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int magic);
  double (*f_f)(double);
  double (*f_f_f)(double, double);
  JSValue (*getter)(JSContext* ctx, JSValueConst this_val);
  JSValue (*setter)(JSContext* ctx, JSValueConst this_val, JSValueConst val);
  JSValue (*getter_magic)(JSContext* ctx, JSValueConst this_val, int magic);
  JSValue (*setter_magic)(JSContext* ctx, JSValueConst this_val, JSValueConst val, int magic);
  JSValue (*iterator_next)(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int* pdone, int magic);
  JSValue (*generic_flags)(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv, int flags);
  void* ptr;
} JSCFunctionType;

JSValue JS_NewCFunction2(JSContext* ctx, JSCFunction* func, const char* name, int length, JSCFunctionEnum cproto,
                         int magic);
JSValue JS_NewCFunction(JSContext* ctx, JSCFunction* func, const char* name, int length);
/* A native function of a magic kind, prototype Function.prototype. */
static inline JSValue JS_NewCFunctionMagic(JSContext* ctx, JSCFunctionMagic* func, const char* name, int length,
                                           JSCFunctionEnum cproto, int magic) {
  JSCFunctionType ft;
  ft.generic_magic = func;
  return JS_NewCFunction2(ctx, ft.generic, name, length, cproto, magic);
}
JSValue JS_NewCFunctionData(JSContext* ctx, JSCFunctionData* func, int length, int magic, int data_len,
                            JSValueConst* data);
JSValue JS_GetCFunctionData(JSContext* ctx, JSValueConst func, int index);
JSValue JS_NewGlobalCConstructor(JSContext* ctx, const char* name, JSCFunction* func, int length, JSValueConst proto);
JSValue JS_NewGlobalCConstructorOnly(JSContext* ctx, const char* name, JSCFunction* func, int length,
                                     JSValueConst proto);
void JS_NewGlobalCConstructor2(JSContext* ctx, JSValue func_obj, const char* name, JSValueConst proto);
void JS_SetConstructor(JSContext* ctx, JSValueConst func_obj, JSValueConst proto);
void JS_SetConstructor2(JSContext* ctx, JSValueConst func_obj, JSValueConst proto, int proto_flags, int ctor_flags);
JS_BOOL JS_IsSameFunction(JSContext* ctx, JSValueConst a, JSValueConst b);
/* The instanceof operator: 1 when val is an instance of ctor, 0 when not,
   -1 with an exception pending (ctor neither callable nor carrying
   Symbol.hasInstance). */
int JS_IsInstanceOf(JSContext* ctx, JSValueConst val, JSValueConst ctor);
/* Copies the own enumerable properties of source (string and symbol keys,
   in own-key order) that excluded (an object, or undefined) does not have
   into target: written with setprop, else defined as data properties.
   0, or -1 with an exception pending. */
int JS_CopyOwnDataProperties(JSContext* ctx, JSValueConst target, JSValueConst source, JSValueConst excluded,
                             JS_BOOL setprop);
JS_BOOL JS_SameValue(JSContext* ctx, JSValueConst a, JSValueConst b);
/* Makes the runtime's JSX builder a native function named "JSX" of length
   3 (tag, attributes object, children array); the runtime keeps the only
   reference to the returned function. */
JSValue JS_SetJSXFunction(JSContext* ctx, JSCFunction* func);

/* ---- property lists ------------------------------------------------------------------
   Static tables that describe the members of a native class or module.
   Functions, strings and nested objects become lazily made properties. */

#define JS_DEF_CFUNC 0
#define JS_DEF_CGETSET 1
#define JS_DEF_CGETSET_MAGIC 2
#define JS_DEF_PROP_STRING 3
#define JS_DEF_PROP_INT32 4
#define JS_DEF_PROP_INT64 5
#define JS_DEF_PROP_DOUBLE 6
#define JS_DEF_PROP_UNDEFINED 7
#define JS_DEF_OBJECT 8
#define JS_DEF_ALIAS 9

typedef struct JSCFunctionListEntry {
  const char* name; /* "[Symbol.xxx]" names a well-known symbol */
  uint8_t prop_flags;
  uint8_t def_type;
  int16_t magic;
  union {
    struct {
      uint8_t length;
      uint8_t cproto;
      JSCFunctionType cfunc;
    } func;
    struct {
      JSCFunctionType get;
      JSCFunctionType set;
    } getset;
    const char* str;
    int32_t i32;
    int64_t i64;
    double f64;
    struct {
      const struct JSCFunctionListEntry* tab;
      int len;
    } prop_list;
    struct {
      const char* name;
      int base; /* -1 the object itself, 0 the global object, 1 Array.prototype */
    } alias;
  } u;
} JSCFunctionListEntry;

/* Every field is named so that the tables compile as C and as C++. */
#define JS_DEF_ENTRY_(n, flags, type, m) .name = n, .prop_flags = (flags), .def_type = (type), .magic = (m)
#define JS_CFUNC_DEF(n, length, func1)                                                 \
  {                                                                                    \
    JS_DEF_ENTRY_(n, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE, JS_DEF_CFUNC, 0), .u = { \
      .func = {length, JS_CFUNC_generic, {.generic = func1}}                           \
    }                                                                                  \
  }
#define JS_CFUNC_MAGIC_DEF(n, length, func1, m)                                        \
  {                                                                                    \
    JS_DEF_ENTRY_(n, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE, JS_DEF_CFUNC, m), .u = { \
      .func = {length, JS_CFUNC_generic_magic, {.generic_magic = func1}}               \
    }                                                                                  \
  }
#define JS_CFUNC_SPECIAL_DEF(n, length, kind, func1)                                   \
  {                                                                                    \
    JS_DEF_ENTRY_(n, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE, JS_DEF_CFUNC, 0), .u = { \
      .func = {length, JS_CFUNC_##kind, {.kind = func1}}                               \
    }                                                                                  \
  }
#define JS_ITERATOR_NEXT_DEF(n, length, func1, m)                                      \
  {                                                                                    \
    JS_DEF_ENTRY_(n, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE, JS_DEF_CFUNC, m), .u = { \
      .func = {length, JS_CFUNC_iterator_next, {.iterator_next = func1}}               \
    }                                                                                  \
  }
#define JS_CGETSET_DEF(n, fgetter, fsetter)                           \
  {                                                                   \
    JS_DEF_ENTRY_(n, JS_PROP_CONFIGURABLE, JS_DEF_CGETSET, 0), .u = { \
      .getset = {{.getter = fgetter}, {.setter = fsetter}}            \
    }                                                                 \
  }
#define JS_CGETSET_MAGIC_DEF(n, fgetter, fsetter, m)                        \
  {                                                                         \
    JS_DEF_ENTRY_(n, JS_PROP_CONFIGURABLE, JS_DEF_CGETSET_MAGIC, m), .u = { \
      .getset = {{.getter_magic = fgetter}, {.setter_magic = fsetter}}      \
    }                                                                       \
  }
#define JS_PROP_STRING_DEF(n, cstr, flags)                              \
  {                                                                     \
    JS_DEF_ENTRY_(n, flags, JS_DEF_PROP_STRING, 0), .u = {.str = cstr } \
  }
#define JS_PROP_INT32_DEF(n, val, flags)                              \
  {                                                                   \
    JS_DEF_ENTRY_(n, flags, JS_DEF_PROP_INT32, 0), .u = {.i32 = val } \
  }
#define JS_PROP_INT64_DEF(n, val, flags)                              \
  {                                                                   \
    JS_DEF_ENTRY_(n, flags, JS_DEF_PROP_INT64, 0), .u = {.i64 = val } \
  }
#define JS_PROP_DOUBLE_DEF(n, val, flags)                              \
  {                                                                    \
    JS_DEF_ENTRY_(n, flags, JS_DEF_PROP_DOUBLE, 0), .u = {.f64 = val } \
  }
#define JS_PROP_UNDEFINED_DEF(n, flags)                                 \
  {                                                                     \
    JS_DEF_ENTRY_(n, flags, JS_DEF_PROP_UNDEFINED, 0), .u = {.i32 = 0 } \
  }
#define JS_OBJECT_DEF(n, tab, len, flags)                                      \
  {                                                                            \
    JS_DEF_ENTRY_(n, flags, JS_DEF_OBJECT, 0), .u = {.prop_list = {tab, len} } \
  }
#define JS_ALIAS_DEF(n, from)                                                                               \
  {                                                                                                         \
    JS_DEF_ENTRY_(n, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE, JS_DEF_ALIAS, 0), .u = {.alias = {from, -1} } \
  }
#define JS_ALIAS_BASE_DEF(n, from, base)                                                                      \
  {                                                                                                           \
    JS_DEF_ENTRY_(n, JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE, JS_DEF_ALIAS, 0), .u = {.alias = {from, base} } \
  }

void JS_SetPropertyFunctionList(JSContext* ctx, JSValueConst obj, const JSCFunctionListEntry* tab, int len);
/* Gives a native class its own operators: the table's functions ("+", "-",
   "*", "/", "%", "**", "|", "&", "^", "<<", ">>", ">>>", "==", "<", "pos",
   "neg", "++", "--", "~") become an operator set, as Operators.create makes
   it from an object holding them, defined on `obj` (a prototype) under
   Symbol.operatorSet, not writable, enumerable or configurable. Nothing is
   reported: when the set cannot be made the exception is cleared and `obj`
   is left without one; a non-object `obj` is ignored. */
void JS_SetOperators(JSContext* ctx, JSValueConst obj, const JSCFunctionListEntry* tab, int len);

/* ---- properties ------------------------------------------------------------------------
   Operations answer -1 (exception pending), 0 (refused) or 1 (done); a
   refusal throws instead when the flags hold JS_PROP_THROW, or
   JS_PROP_THROW_STRICT while strict code runs. Write and define
   operations whose value argument is not JSValueConst take it over. */

JSValue JS_GetPropertyInternal(JSContext* ctx, JSValueConst obj, JSAtom prop, JSValueConst this_obj,
                               JS_BOOL throw_ref_error);
JSValue JS_GetProperty(JSContext* ctx, JSValueConst this_obj, JSAtom prop);
JSValue JS_GetPropertyStr(JSContext* ctx, JSValueConst this_obj, const char* prop);
JSValue JS_GetPropertyUint32(JSContext* ctx, JSValueConst this_obj, uint32_t idx);
JSValue JS_GetPropertyInt64(JSContext* ctx, JSValueConst obj, int64_t idx);
JSValue JS_GetTagProperty(JSContext* ctx, JSValueConst obj);
int JS_GetOwnProperty(JSContext* ctx, JSPropertyDescriptor* desc, JSValueConst obj, JSAtom prop);
int JS_HasProperty(JSContext* ctx, JSValueConst obj, JSAtom prop);

int JS_SetPropertyInternal(JSContext* ctx, JSValueConst obj, JSAtom prop, JSValue val, JSValueConst this_obj,
                           int flags);
int JS_SetProperty(JSContext* ctx, JSValueConst this_obj, JSAtom prop, JSValue val);
int JS_SetPropertyStr(JSContext* ctx, JSValueConst this_obj, const char* prop, JSValue val);
int JS_SetPropertyUint32(JSContext* ctx, JSValueConst this_obj, uint32_t idx, JSValue val);
int JS_SetPropertyInt64(JSContext* ctx, JSValueConst this_obj, int64_t idx, JSValue val);

int JS_DefineProperty(JSContext* ctx, JSValueConst this_obj, JSAtom prop, JSValueConst val, JSValueConst getter,
                      JSValueConst setter, int flags);
int JS_DefinePropertyValue(JSContext* ctx, JSValueConst this_obj, JSAtom prop, JSValue val, int flags);
int JS_DefinePropertyValueStr(JSContext* ctx, JSValueConst this_obj, const char* prop, JSValue val, int flags);
int JS_DefinePropertyValueUint32(JSContext* ctx, JSValueConst this_obj, uint32_t idx, JSValue val, int flags);
int JS_DefinePropertyValueInt64(JSContext* ctx, JSValueConst this_obj, int64_t idx, JSValue val, int flags);
int JS_DefinePropertyGetSet(JSContext* ctx, JSValueConst this_obj, JSAtom prop, JSValue getter, JSValue setter,
                            int flags);
int JS_DefinePropertyDesc(JSContext* ctx, JSValueConst this_obj, JSAtom prop, JSValueConst desc, int flags);
int JS_DeleteProperty(JSContext* ctx, JSValueConst obj, JSAtom prop, int flags);
int JS_PreventExtensions(JSContext* ctx, JSValueConst obj);

/* own-key filters */
#define JS_GPN_STRING_MASK (1 << 0)
#define JS_GPN_SYMBOL_MASK (1 << 1)
#define JS_GPN_PRIVATE_MASK (1 << 2)
#define JS_GPN_ENUM_ONLY (1 << 4)
#define JS_GPN_SET_ENUM (1 << 5)

int JS_GetOwnPropertyNames(JSContext* ctx, JSPropertyEnum** ptab, uint32_t* plen, JSValueConst obj, int flags);
void JS_FreePropertyEnum(JSContext* ctx, JSPropertyEnum* tab, uint32_t len);

/* ---- conversions ------------------------------------------------------------------------ */

int JS_ToBool(JSContext* ctx, JSValueConst val); /* -1 for the exception value */
int JS_ToInt32(JSContext* ctx, int32_t* pres, JSValueConst val);
int JS_ToUint32(JSContext* ctx, uint32_t* pres, JSValueConst val);
int JS_ToInt64(JSContext* ctx, int64_t* pres, JSValueConst val);
int JS_ToInt64Ext(JSContext* ctx, int64_t* pres, JSValueConst val);
int JS_ToIndex(JSContext* ctx, uint64_t* plen, JSValueConst val);
int JS_ToFloat64(JSContext* ctx, double* pres, JSValueConst val);
int JS_ToBigInt64(JSContext* ctx, int64_t* pres, JSValueConst val);
JSValue JS_ToNumber(JSContext* ctx, JSValueConst val);
JSValue JS_ToObject(JSContext* ctx, JSValueConst val);
JSValue JS_ToPrimitive(JSContext* ctx, JSValueConst val, int hint);
JSAtom JS_ValueToAtom(JSContext* ctx, JSValueConst val);
JSValue JS_NewBigInt64(JSContext* ctx, int64_t v);
JSValue JS_NewBigUint64(JSContext* ctx, uint64_t v);

/* The host's hook for numeric literals that end in a unit suffix: given the
   number read so far and the position behind its digits, it stores its
   value, moves the position past the unit and answers non-zero; or it
   answers 0 and leaves the position. */
typedef int JSNumberSuffixHook(JSContext* ctx, double num, const char** pp, JSValue* pval);
void JS_SetNumberSuffixHook(JSRuntime* rt, JSNumberSuffixHook* hook);

/* ---- evaluation ------------------------------------------------------------------------------ */

/* Eval flags: the type in bits 0-1, then the options. The source text must
   have a zero byte after its last character. */
#define JS_EVAL_TYPE_GLOBAL (0 << 0)
#define JS_EVAL_TYPE_MODULE (1 << 0)
#define JS_EVAL_TYPE_DIRECT (2 << 0)
#define JS_EVAL_TYPE_INDIRECT (3 << 0)
#define JS_EVAL_TYPE_MASK (3 << 0)
#define JS_EVAL_FLAG_STRICT (1 << 3)
#define JS_EVAL_FLAG_STRIP (1 << 4)
#define JS_EVAL_FLAG_COMPILE_ONLY (1 << 5)
#define JS_EVAL_FLAG_BACKTRACE_BARRIER (1 << 6)

/* Global code or a module; the global object is this. */
JSValue JS_Eval(JSContext* ctx, const char* input, size_t input_len, const char* filename, int eval_flags);
JSValue JS_EvalThis(JSContext* ctx, JSValueConst this_obj, const char* input, size_t input_len, const char* filename,
                    int eval_flags);
/* The same with the line number of the text's first line. */
JSValue JS_EvalWithLine(JSContext* ctx, const char* input, size_t input_len, const char* filename, int eval_flags,
                        int first_line);
/* Runs what JS_EVAL_FLAG_COMPILE_ONLY returned; takes over the value. */
JSValue JS_EvalFunction(JSContext* ctx, JSValue fun_obj);
/* Installs the compiler as the context's evaluator. */
void JS_AddIntrinsicEval(JSContext* ctx);

/* JSON text to a value; the text must be followed by a zero byte.
   JS_PARSE_JSON_EXT accepts the extended syntax (single quotes, names
   without quotes, comments, trailing commas, "+" and number prefixes). */
#define JS_PARSE_JSON_EXT (1 << 0)
JSValue JS_ParseJSON(JSContext* ctx, const char* buf, size_t buf_len, const char* filename);
JSValue JS_ParseJSON2(JSContext* ctx, const char* buf, size_t buf_len, const char* filename, int flags);
/* The JSON text of a value (a string), undefined, or the exception. */
JSValue JS_JSONStringify(JSContext* ctx, JSValueConst obj, JSValueConst replacer, JSValueConst space0);

/* ---- value serialisation -----------------------------------------------------------------
   One value to one self-contained byte string and back. The writer's string
   is allocated by the runtime's allocator and freed with js_free; on failure
   it answers null with the exception pending. The reader answers the value
   or JS_EXCEPTION; *pleft_over receives the count of bytes after the value.
   Only data is read unless JS_READ_OBJ_BYTECODE is given: compiled code is
   not verified, so only callers that trust the bytes may allow it. */
#define JS_WRITE_OBJ_BYTECODE (1 << 0)  /* compiled functions and modules */
#define JS_WRITE_OBJ_BSWAP (1 << 1)     /* byte-swapped output */
#define JS_WRITE_OBJ_SAB (1 << 2)       /* SharedArrayBuffers (same process only) */
#define JS_WRITE_OBJ_REFERENCE (1 << 3) /* shared objects and cycles as references */
#define JS_READ_OBJ_BYTECODE (1 << 0)
#define JS_READ_OBJ_ROM_DATA (1 << 1) /* the bytes outlive the functions read: code used in place */
#define JS_READ_OBJ_SAB (1 << 2)
#define JS_READ_OBJ_REFERENCE (1 << 3)
uint8_t* JS_WriteObject(JSContext* ctx, size_t* psize, JSValueConst obj, int flags);
/* Also hands out the data blocks of the SharedArrayBuffers written (a list
   the caller frees with js_free). */
uint8_t* JS_WriteObject2(JSContext* ctx, size_t* psize, JSValueConst obj, int flags, uint8_t*** psab_tab,
                         size_t* psab_tab_len);
JSValue JS_ReadObject(JSContext* ctx, const uint8_t* buf, size_t buf_len, int flags);
JSValue JS_ReadObject2(JSContext* ctx, const uint8_t* buf, size_t buf_len, int flags, size_t* pleft_over);

/* ---- calls and iteration ------------------------------------------------------------------ */

JSValue JS_Call(JSContext* ctx, JSValueConst func_obj, JSValueConst this_obj, int argc, JSValueConst* argv);
JSValue JS_CallFree(JSContext* ctx, JSValue func_obj, JSValueConst this_obj, int argc, JSValueConst* argv);
JSValue JS_Invoke(JSContext* ctx, JSValueConst this_val, JSAtom atom, int argc, JSValueConst* argv);
JSValue JS_InvokeFree(JSContext* ctx, JSValue this_val, JSAtom atom, int argc, JSValueConst* argv);
JSValue JS_CallConstructor(JSContext* ctx, JSValueConst func_obj, int argc, JSValueConst* argv);
JSValue JS_CallConstructor2(JSContext* ctx, JSValueConst func_obj, JSValueConst new_target, int argc,
                            JSValueConst* argv);
JSValue JS_IteratorNext(JSContext* ctx, JSValueConst enum_obj, JSValueConst method, int argc, JSValueConst* argv,
                        JS_BOOL* pdone);
int JS_IteratorClose(JSContext* ctx, JSValueConst enum_obj, JS_BOOL is_exception_pending);

/* ---- object tests and accessors ------------------------------------------------------------- */

JS_BOOL JS_IsConstructor(JSContext* ctx, JSValueConst val);
JS_BOOL JS_SetConstructorBit(JSContext* ctx, JSValueConst func_obj, JS_BOOL val);
JS_BOOL JS_IsError(JSContext* ctx, JSValueConst val);
JS_BOOL JS_IsUncatchableError(JSContext* ctx, JSValueConst val);
void JS_SetIsHTMLDDA(JSContext* ctx, JSValueConst obj);
JS_BOOL JS_IsPlainObject(JSContext* ctx, JSValueConst val);
int JS_IsArrayWithTag(JSContext* ctx, JSValueConst val);
JS_BOOL JS_IsFunctionOfContext(JSContext* ctx, JSValueConst val);
JSValue JS_GetPrototype(JSContext* ctx, JSValueConst val);
JSValue JS_GetPrototypeFree(JSContext* ctx, JSValue val);
JSValue JS_GetDateProto(JSContext* ctx);
JSValue JS_GetConstructorName(JSContext* ctx, JSValueConst val);
JSValue JS_GetClassNameOfInstance(JSContext* ctx, JSValueConst obj);
JS_BOOL JS_GetFastArray(JSContext* ctx, JSValueConst obj, JSValue** arrpp, uint32_t* countp);
int JS_GetLength(JSContext* ctx, int64_t* pres, JSValueConst obj);
JSValue JS_NewArrayLike(JSContext* ctx, int count, JSValueConst* values);
void JS_SetObjectOpaque(JSObject* p, void* opaque);

/* ---- array buffers and typed arrays ---------------------------------------------------------- */

typedef void JSFreeArrayBufferDataFunc(JSRuntime* rt, void* opaque, void* ptr);
JSValue JS_NewArrayBuffer(JSContext* ctx, uint8_t* buf, size_t len, JSFreeArrayBufferDataFunc* free_func, void* opaque,
                          JS_BOOL is_shared);
JSValue JS_NewArrayBufferCopy(JSContext* ctx, const uint8_t* buf, size_t len);
void JS_DetachArrayBuffer(JSContext* ctx, JSValueConst obj);
JS_BOOL JS_TryGetArrayBuffer(JSContext* ctx, JSValueConst obj, uint8_t** pdata, size_t* psize);
JSValue JS_GetTypedArrayBuffer(JSContext* ctx, JSValueConst obj, size_t* pbyte_offset, size_t* pbyte_length,
                               size_t* pbytes_per_element);
JS_BOOL JS_GetTypedArrayType(JSContext* ctx, JSValueConst obj, uint8_t* ptype);

/* ---- memory usage ---------------------------------------------------------------------------- */

typedef struct JSMemoryUsage {
  int64_t malloc_size, malloc_limit, memory_used_size;
  int64_t malloc_count;
  int64_t memory_used_count;
  int64_t atom_count, atom_size;
  int64_t string_count, string_size;
  int64_t obj_count, obj_size;
  int64_t prop_count, prop_size;
  int64_t shape_count, shape_size;
  int64_t js_func_count, js_func_size, js_func_code_size;
  int64_t js_func_pc2line_count, js_func_pc2line_size;
  int64_t c_func_count, array_count;
  int64_t fast_array_count, fast_array_elements;
  int64_t binary_object_count, binary_object_size;
} JSMemoryUsage;

void JS_ComputeMemoryUsage(JSRuntime* rt, JSMemoryUsage* s);
void JS_DumpMemoryUsage(FILE* fp, const JSMemoryUsage* s, JSRuntime* rt);

/* ---- errors -------------------------------------------------------------------------- */

JSValue JS_Throw(JSContext* ctx, JSValue obj);
JSValue JS_GetException(JSContext* ctx);
JSValue JS_ThrowSyntaxError(JSContext* ctx, const char* fmt, ...) JS_FORMAT_PRINTF(2, 3);
JSValue JS_ThrowTypeError(JSContext* ctx, const char* fmt, ...) JS_FORMAT_PRINTF(2, 3);
JSValue JS_ThrowReferenceError(JSContext* ctx, const char* fmt, ...) JS_FORMAT_PRINTF(2, 3);
JSValue JS_ThrowRangeError(JSContext* ctx, const char* fmt, ...) JS_FORMAT_PRINTF(2, 3);
JSValue JS_ThrowInternalError(JSContext* ctx, const char* fmt, ...) JS_FORMAT_PRINTF(2, 3);
JSValue JS_ThrowAssertionError(JSContext* ctx, const char* fmt, ...) JS_FORMAT_PRINTF(2, 3);
JSValue JS_ThrowOutOfMemory(JSContext* ctx);
void JS_SetUncatchableError(JSContext* ctx, JSValueConst val, JS_BOOL flag);
/* Clears the uncatchable mark of the pending exception, if it has one. */
void JS_ResetUncatchableError(JSContext* ctx);

/* ---- stack inspection for the debugging module ----------------------------------------------
   Levels count frames from the innermost (0). */

typedef struct JSStackFrameInfo {
  int is_native;         /* 1: the frame's function has no bytecode */
  JSValue function_name; /* own "name" when a plain string, else undefined */
  int first_line;
  JSValue file_name; /* string, or undefined */
  int current_line;  /* -1 when unknown */
} JSStackFrameInfo;

int JS_GetStackFrameInfo(JSContext* ctx, int level, JSStackFrameInfo* info);
JSValue JS_BuildStackFrameList(JSContext* ctx, const uint8_t* pc);
JSValue JS_GetLocalVariables(JSContext* ctx, int level);
JSValue JS_GetClosureVariables(JSContext* ctx, int level);
int64_t JS_GetCallSiteKey(JSContext* ctx);
JSAtom JS_GetScriptOrModuleName(JSContext* ctx, int n_stack_levels);

/* ---- modules ----------------------------------------------------------------------------
   A module record is made by compiling a module source (JS_EVAL_TYPE_MODULE with
   JS_EVAL_FLAG_COMPILE_ONLY gives a module value; JS_VALUE_GET_PTR is the record)
   or by JS_NewCModule. Records stay in their context until it is freed. */

typedef int JSModuleInitFunc(JSContext* ctx, JSModuleDef* m);
/* A native module: its exports are declared with JS_AddModuleExport(List) and
   filled by init_func (JS_SetModuleExport(List)) when it is evaluated. */
JSModuleDef* JS_NewCModule(JSContext* ctx, const char* name_str, JSModuleInitFunc* func);
int JS_AddModuleExport(JSContext* ctx, JSModuleDef* m, const char* name_str);
int JS_AddModuleExportList(JSContext* ctx, JSModuleDef* m, const JSCFunctionListEntry* tab, int len);
int JS_SetModuleExport(JSContext* ctx, JSModuleDef* m, const char* export_name, JSValue val);
int JS_SetModuleExportList(JSContext* ctx, JSModuleDef* m, const JSCFunctionListEntry* tab, int len);
/* The current value of a linked module's local export (by its local name). */
JSValue JS_GetModuleExportValue(JSContext* ctx, JSModuleDef* m, const char* name);
JSAtom JS_GetModuleName(JSContext* ctx, JSModuleDef* m);
JSValue JS_GetImportMeta(JSContext* ctx, JSModuleDef* m);
/* Loads (relative to base name, or unchanged when it is null), links and
   evaluates a module; the record, or null with an exception pending. */
JSModuleDef* JS_RunModule(JSContext* ctx, const char* basename, const char* filename);
/* Loads, links and evaluates a module relative to the calling script; its
   namespace, or undefined with the exception pending. */
JSValue JS_ImportModule(JSContext* ctx, const char* name);
/* True when the source (zero-terminated) begins with an import or export
   declaration. */
JS_BOOL JS_DetectModule(const char* input, size_t input_len);

/* ---- diagnostics --------------------------------------------------------------------- */

/* Every leak report and debug dump of the engine goes to one output sink;
   each call delivers one formatted piece of text. Null restores the default
   sink (standard error). */
typedef void JSDebugOutputFunc(void* opaque, const char* text);
void JS_SetDebugOutput(JSDebugOutputFunc* func, void* opaque);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* DVJS_ENGINE_H */
