// Runtimes and contexts: the class registry, jobs, interrupts, the stack
// check, realms of functions and the basic objects of a new context.
#include <pthread.h>

#include "tests/jsengine/js_test_support.h"

#include "engine/jsengine/bignum/js_bignum.h"
#include "engine/jsengine/builtins/js_builtin_proxy.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_call.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/core/js_shape.h"
#include "engine/jsengine/core/js_string.h"
#include "engine/jsengine/dvjs_engine.h"

// C linkage keeps the name unmangled, so that this C++ test links against a function compiled as
// C.
extern "C" int dvjs_c_header_check(void);

namespace {

using jstest::js_fixture;
using jstest::take_error;
using jstest::utf8;

TEST(PublicHeader, CompilesAsC) { EXPECT_EQ(dvjs_c_header_check(), 1); }

using Classes = js_fixture;

TEST_F(Classes, RegisteringPastTheRegistryGrowsEveryContext) {
  JSContext* ctx2 = JS_NewContext(rt);
  // Ids 0 to 57 fill the registry, which makes 58 the first id that forces it to grow. The numbers
  // below depend on this starting size.
  ASSERT_EQ(rt->class_count, 58);
  JSClassDef def = {"Widget", nullptr, nullptr, nullptr, nullptr};
  ASSERT_EQ(JS_NewClass(rt, 58, &def), 0);
  EXPECT_EQ(rt->class_count, 87);  // max(58, 59, 58 * 3 / 2)
  // Each context has its own prototype array, so growing the registry has to extend them all. New
  // slots must read as null, because later lookups and releases treat them as values.
  for (JSContext* c : {ctx, ctx2}) {
    for (int i = 58; i < 87; i++) EXPECT_EQ(c->class_proto[i], JS_NULL);
  }
  EXPECT_TRUE(JS_IsRegisteredClass(rt, 58));
  EXPECT_FALSE(JS_IsRegisteredClass(rt, 59));
  // An id beyond the registry's end is answered with false, so the bound is tested before the slot
  // is read.
  EXPECT_FALSE(JS_IsRegisteredClass(rt, 1000));
  EXPECT_EQ(JS_NewClass(rt, 58, &def), -1);  // the slot is taken
  EXPECT_EQ(JS_NewClass(rt, 1, &def), -1);
  // 65536 is the first id that does not fit in 16 bits.
  EXPECT_EQ(JS_NewClass(rt, 65536, &def), -1);
  JSValue name = JS_GetClassName(ctx, 58);
  EXPECT_EQ(utf8(ctx, name), "Widget");
  JS_FreeValue(ctx, name);
  // a class id past the new size grows to id + 1
  ASSERT_EQ(JS_NewClass(rt, 200, &def), 0);
  // Growing by half would give only 87 * 3 / 2 = 130 slots, too few for id 200, so the requested
  // id decides the size.
  EXPECT_EQ(rt->class_count, 201);
  JS_FreeContext(ctx2);
}

TEST_F(Classes, BuiltInClassNames) {
  const struct {
    int id;
    const char* name;
  } cases[] = {{1, "Object"},       {9, "Arguments"},
               {11, "Object"},      {12, "Function"},
               {15, "Function"},    {21, "Uint8ClampedArray"},
               {35, "BigFloatEnv"}, {46, "RegExp String Iterator"},
               {47, "Generator"},   {48, "Object"}};
  for (const auto& c : cases) {
    JSValue name = JS_GetClassName(ctx, c.id);
    EXPECT_EQ(utf8(ctx, name), c.name);
    JS_FreeValue(ctx, name);
  }
  // 48 (proxies) is registered by the context's Proxy installer, once per runtime
  JSContext* second = JS_NewContext(rt);
  // The second context runs the installer again on a runtime where the class already exists, and
  // that must not disturb the registration.
  EXPECT_TRUE(JS_IsRegisteredClass(rt, JS_CLASS_PROXY));
  JS_FreeContext(second);
}

TEST(ClassIds, TakenOnceFromTheProcessWideCounter) {
  JSClassID a = 0, b = 0;
  JSClassID first = JS_NewClassID(&a);
  // The counter is shared by the whole process and other tests may have taken ids, so only the
  // lower bound is fixed.
  EXPECT_GE(first, 58u);
  EXPECT_EQ(JS_NewClassID(&a), first);      // already holds an id: unchanged
  EXPECT_EQ(JS_NewClassID(&b), first + 1);  // the counter did not advance
}

TEST_F(Classes, ClassPrototypesTakeAndReleaseReferences) {
  JSValue proto = JS_NewObject(ctx);
  // The class slot takes over the reference it is given, hence the duplicate. The count of 3 below
  // is the local value, the slot and the value returned by JS_GetClassProto, which the caller must
  // release.
  JS_SetClassProto(ctx, JS_CLASS_DATE, JS_DupValue(ctx, proto));
  JSValue got = JS_GetClassProto(ctx, JS_CLASS_DATE);
  EXPECT_EQ(got, proto);
  EXPECT_EQ(JS_VALUE_GET_OBJ(proto)->header.ref_count, 3);
  JS_FreeValue(ctx, got);
  JS_SetClassProto(ctx, JS_CLASS_DATE, JS_NULL);  // releases the previous one
  EXPECT_EQ(JS_VALUE_GET_OBJ(proto)->header.ref_count, 1);
  JS_FreeValue(ctx, proto);
}

using Jobs = js_fixture;

// Jobs are plain function pointers without captures, so they report through this shared log; a
// test clears it before use.
std::string job_log;

JSValue log_job(JSContext* ctx, int argc, JSValueConst* argv) {
  for (int i = 0; i < argc; i++) job_log += utf8(ctx, argv[i]);
  return JS_UNDEFINED;
}

JSValue failing_job(JSContext* ctx, int, JSValueConst*) { return JS_ThrowRangeError(ctx, "job failed"); }

JSValue enqueuing_job(JSContext* ctx, int, JSValueConst*) {
  JSValue c = JS_NewString(ctx, "C");
  // Enqueued while another job runs, the new entry goes to the tail, behind jobs already waiting.
  // The queue takes its own reference of the argument, so the local one can be released at once.
  JS_EnqueueJob(ctx, log_job, 1, &c);
  JS_FreeValue(ctx, c);
  job_log += "B";
  return JS_UNDEFINED;
}

TEST_F(Jobs, RunInEnqueueingOrder) {
  // Starts out non-null to show that running an empty queue overwrites it with null.
  JSContext* out = ctx;
  EXPECT_FALSE(JS_IsJobPending(rt));
  EXPECT_EQ(JS_ExecutePendingJob(rt, &out), 0);
  EXPECT_EQ(out, nullptr);

  job_log.clear();
  JSValue a = JS_NewString(ctx, "A");
  ASSERT_EQ(JS_EnqueueJob(ctx, log_job, 1, &a), 0);
  EXPECT_EQ(JS_VALUE_GET_STRING(a)->header.ref_count, 2);  // the entry holds its own reference
  JS_FreeValue(ctx, a);
  ASSERT_EQ(JS_EnqueueJob(ctx, enqueuing_job, 0, nullptr), 0);
  ASSERT_EQ(JS_EnqueueJob(ctx, failing_job, 0, nullptr), 0);
  EXPECT_TRUE(JS_IsJobPending(rt));
  EXPECT_EQ(JS_ExecutePendingJob(rt, &out), 1);
  EXPECT_EQ(out, ctx);
  EXPECT_EQ(JS_ExecutePendingJob(rt, &out), 1);
  EXPECT_EQ(job_log, "AB");
  EXPECT_EQ(JS_ExecutePendingJob(rt, &out), -1);  // the exception stays pending
  // Taking the error also clears it, so the last job starts with no exception pending. The order
  // is A, then B (which enqueues C), then the failure, then C: a failed job does not stop the
  // queue.
  EXPECT_EQ(take_error(ctx), "RangeError: job failed");
  EXPECT_EQ(JS_ExecutePendingJob(rt, &out), 1);  // the job enqueued meanwhile runs last
  EXPECT_EQ(job_log, "ABC");
  EXPECT_EQ(JS_ExecutePendingJob(rt, &out), 0);
}

TEST_F(Jobs, ClearingTheRuntimeDiscardsPendingJobs) {
  JSValue obj = JS_NewObject(ctx);
  // After the local release below, the queue entry holds the only reference to the object, so
  // discarding the job must also release its arguments.
  JS_EnqueueJob(ctx, log_job, 1, &obj);
  JS_FreeValue(ctx, obj);
  JS_ClearRuntime(rt);
  JS_ClearRuntime(rt);  // safe more than once
  EXPECT_FALSE(JS_IsJobPending(rt));
}

using Interrupts = js_fixture;

int handler_calls = 0;
int stop_now(JSRuntime*, void* opaque) {
  handler_calls++;
  // The answer is read through the opaque pointer, so the test can change it without installing
  // the handler again.
  return *static_cast<int*>(opaque);
}

TEST_F(Interrupts, AHandlerThatAnswersNonZeroStopsWithAnUncatchableError) {
  int answer = 0;
  JS_SetInterruptHandler(rt, stop_now, &answer);
  handler_calls = 0;
  // 25000 polls at one call per 10000 make two or three calls, depending on where the counter
  // stands at the start; the bounds leave some slack.
  for (int i = 0; i < 25000; i++) ASSERT_EQ(js_poll_interrupts(ctx), 0);
  EXPECT_GE(handler_calls, 2);
  EXPECT_LE(handler_calls, 4);  // once per 10000 polls
  answer = 1;
  int polls = 0;
  while (js_poll_interrupts(ctx) == 0) ASSERT_LE(++polls, 10000);
  // Fetching the exception passes ownership to the test and clears it from the context. The
  // uncatchable mark is a flag on the error object itself, so it can be inspected and removed
  // afterwards.
  JSValue e = JS_GetException(ctx);
  EXPECT_TRUE(JS_VALUE_GET_OBJ(e)->is_uncatchable_error);
  EXPECT_EQ(utf8(ctx, jstest::own_value(e, JS_ATOM_message)), "interrupted");
  JS_SetUncatchableError(ctx, e, 0);
  EXPECT_FALSE(JS_VALUE_GET_OBJ(e)->is_uncatchable_error);
  JS_FreeValue(ctx, e);
  // The poll that stopped execution also reloaded the counter, and nothing has polled since.
  EXPECT_EQ(ctx->interrupt_counter, JS_INTERRUPT_COUNTER_INIT);
}

using Contexts = js_fixture;

int finalizer_runs = 0;
void count_finalizer(JSRuntime*, JSContext*) { finalizer_runs++; }

TEST_F(Contexts, FreeingDropsOneReferenceAndTheFinalizerRunsAtTheLast) {
  JSContext* c = JS_NewContext(rt);
  JS_SetContextFinalizer(c, count_finalizer);
  finalizer_runs = 0;
  // The count is recorded rather than assumed to be 1, because the context's own objects refer
  // back to it.
  int refs = c->header.ref_count;
  EXPECT_EQ(JS_DupContext(c), c);
  JS_FreeContext(c);
  EXPECT_EQ(c->header.ref_count, refs);
  EXPECT_EQ(finalizer_runs, 0);
  JS_FreeContext(c);
  // the basic objects hold the context through Function.prototype: the
  // collector frees it
  JS_RunGC(rt);
  EXPECT_EQ(finalizer_runs, 1);
}

TEST_F(Contexts, TheBasicObjectsOfARawContext) {
  JSValue object_proto = ctx->class_proto[JS_CLASS_OBJECT];
  ASSERT_TRUE(JS_IsObject(object_proto));
  EXPECT_EQ(JS_VALUE_GET_OBJ(object_proto)->shape->proto, nullptr);

  JSObject* fp = JS_VALUE_GET_OBJ(ctx->function_proto);
  EXPECT_EQ(fp->class_id, JS_CLASS_C_FUNCTION);
  EXPECT_EQ(fp->shape->proto, JS_VALUE_GET_OBJ(object_proto));
  EXPECT_EQ(fp->u.cfunc.realm, ctx);
  EXPECT_FALSE(fp->is_constructor);
  EXPECT_EQ(ctx->class_proto[JS_CLASS_BYTECODE_FUNCTION], ctx->function_proto);
  EXPECT_EQ(jstest::own_value(ctx->function_proto, JS_ATOM_length), JS_NewInt32(ctx, 0));
  EXPECT_EQ(utf8(ctx, jstest::own_value(ctx->function_proto, JS_ATOM_name)), "");
  EXPECT_EQ(jstest::own_flags(ctx->function_proto, JS_ATOM_name), JS_PROP_CONFIGURABLE);
  EXPECT_TRUE(JS_IsFunction(ctx, ctx->function_proto));

  // The order matters: each name is matched by index with its prototype in native_error_proto.
  const char* names[] = {"EvalError", "RangeError",    "ReferenceError", "SyntaxError",     "TypeError",
                         "URIError",  "InternalError", "AggregateError", "Assertion failed"};
  for (int i = 0; i < JS_NATIVE_ERROR_COUNT; i++) {
    JSValue p = ctx->native_error_proto[i];
    EXPECT_EQ(JS_VALUE_GET_OBJ(p)->shape->proto, JS_VALUE_GET_OBJ(ctx->class_proto[JS_CLASS_ERROR]));
    EXPECT_EQ(utf8(ctx, jstest::own_value(p, JS_ATOM_name)), names[i]);
    EXPECT_EQ(utf8(ctx, jstest::own_value(p, JS_ATOM_message)), "");
    EXPECT_EQ(jstest::own_flags(p, JS_ATOM_name), JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  }

  JSObject* ap = JS_VALUE_GET_OBJ(ctx->class_proto[JS_CLASS_ARRAY]);
  EXPECT_EQ(ap->class_id, JS_CLASS_ARRAY);
  EXPECT_TRUE(ap->fast_array);
  // The shape for arrays is prepared in advance with "length" as its sole property. The mask of 3
  // means four hash buckets, as a mask is the bucket count minus one. The length is neither
  // enumerable nor configurable.
  JSShape* sh = ctx->array_shape;
  ASSERT_NE(sh, nullptr);
  EXPECT_EQ(sh->proto, ap);
  EXPECT_TRUE(sh->is_hashed);
  EXPECT_EQ(sh->prop_hash_mask, 3u);
  EXPECT_EQ(sh->prop_count, 1);
  EXPECT_EQ(get_shape_prop(sh)[0].atom, static_cast<JSAtom>(JS_ATOM_length));
  EXPECT_EQ(get_shape_prop(sh)[0].flags, static_cast<uint32_t>(JS_PROP_WRITABLE | JS_PROP_LENGTH));
  // 113 bits of precision with 15 exponent bits is the IEEE 754 quadruple format.
  EXPECT_EQ(ctx->fp_env.prec, 113u);
  EXPECT_EQ(bf_get_exp_bits(ctx->fp_env.flags), 15);
  // the Array built-ins keep a second reference of the constructor
  EXPECT_TRUE(JS_IsFunction(ctx, ctx->array_ctor));
}

using Realms = js_fixture;

JSValue noop(JSContext*, JSValueConst, int, JSValueConst*) { return JS_UNDEFINED; }

// A bound function object over a target, built as the Function built-ins do.
JSValue make_bound(JSContext* ctx, JSValueConst target) {
  JSValue obj = JS_NewObjectProtoClass(ctx, ctx->function_proto, JS_CLASS_BOUND_FUNCTION);
  // The record is zeroed, so it starts with no bound arguments. Once set as the opaque it belongs
  // to the function object, including the duplicated target reference.
  auto* bf = static_cast<JSBoundFunction*>(js_mallocz(ctx, sizeof(JSBoundFunction)));
  bf->func_obj = JS_DupValue(ctx, target);
  bf->this_val = JS_UNDEFINED;
  JS_SetOpaque(obj, bf);
  return obj;
}

TEST_F(Realms, FunctionRealmsFollowTargets) {
  JSContext* other = JS_NewContext(rt);
  JSValue f = JS_NewCFunction2(other, noop, "f", 0, JS_CFUNC_generic, 0);
  // The realm is the context that created the function, not the one that asks. A bound function
  // passes the question on to its target, while plain objects and non-objects fall back to the
  // asking context.
  EXPECT_EQ(JS_GetFunctionRealm(ctx, f), other);
  JSValue bound = make_bound(ctx, f);
  EXPECT_EQ(JS_GetFunctionRealm(ctx, bound), other);
  EXPECT_EQ(JS_GetFunctionRealm(ctx, JS_NewInt32(ctx, 3)), ctx);
  JSValue plain = JS_NewObject(ctx);
  EXPECT_EQ(JS_GetFunctionRealm(ctx, plain), ctx);

  // a bound function over a revoked proxy
  ASSERT_TRUE(JS_IsRegisteredClass(rt, JS_CLASS_PROXY));  // by the context's Proxy installer
  JSValue proxy = JS_NewObjectProtoClass(ctx, JS_NULL, JS_CLASS_PROXY);
  EXPECT_EQ(JS_GetFunctionRealm(ctx, proxy), ctx);  // no record yet
  auto* pd = static_cast<JSProxyData*>(js_mallocz(ctx, sizeof(JSProxyData)));
  pd->target = JS_DupValue(ctx, f);
  pd->handler = JS_NewObject(ctx);
  JS_SetOpaque(proxy, pd);
  EXPECT_EQ(JS_GetFunctionRealm(ctx, proxy), other);
  pd->is_revoked = 1;
  JSValue bound_proxy = make_bound(ctx, proxy);
  // The lookup goes through the bound function to the proxy. Revocation gives null with an
  // exception pending instead of the fallback context, so callers have to check for null.
  EXPECT_EQ(JS_GetFunctionRealm(ctx, bound_proxy), nullptr);
  EXPECT_EQ(take_error(ctx), "TypeError: revoked proxy");

  for (JSValue v : {f, bound, plain, proxy, bound_proxy}) JS_FreeValue(ctx, v);
  JS_FreeContext(other);
}

using StackCheck = js_fixture;

// Recurses until the stack check answers, as the engine's recursive
// operations do.
int recurse(JSContext* ctx, int depth, int* max_depth) {
  // Volatile keeps the compiler from dropping the array, so each level really uses at least 256
  // bytes of stack.
  volatile char frame[256];
  frame[0] = static_cast<char>(depth);
  if (js_check_stack_overflow(ctx->rt, 0)) {
    JS_ThrowStackOverflow(ctx);
    *max_depth = depth;
    return -1;
  }
  int r = recurse(ctx, depth + 1, max_depth);
  // Adds zero, so the -1 travels up unchanged. Reading the frame after the call keeps the
  // recursion from being turned into a loop, which would never exhaust the stack.
  return r + frame[0] - frame[0];
}

TEST_F(StackCheck, DeepRecursionRaisesStackOverflow) {
  int depth = 0;
  EXPECT_EQ(recurse(ctx, 0, &depth), -1);
  EXPECT_GT(depth, 100);
  EXPECT_EQ(take_error(ctx), "InternalError: stack overflow");
  // the budget is measured from the recorded top
  EXPECT_EQ(rt->stack_size, uintptr_t(JS_DEFAULT_STACK_SIZE));
  // The stack grows downwards, so the limit lies below the top. The distance may be smaller than
  // the budget when the real stack is smaller, hence "at most" and not "equal".
  EXPECT_LE(rt->stack_top - rt->stack_limit, uintptr_t(JS_DEFAULT_STACK_SIZE));
}

TEST_F(StackCheck, ASizeOfZeroSwitchesTheCheckOff) {
  JS_SetMaxStackSize(rt, 0);
  // No address lies below a limit of zero, so even a request of 1 TiB (1 << 40) passes. With a
  // budget of 64 KiB the same request is refused.
  EXPECT_EQ(rt->stack_limit, 0u);
  EXPECT_FALSE(js_check_stack_overflow(rt, 0));
  EXPECT_FALSE(js_check_stack_overflow(rt, size_t(1) << 40));
  JS_SetMaxStackSize(rt, 64 * 1024);
  EXPECT_NE(rt->stack_limit, 0u);
  EXPECT_TRUE(js_check_stack_overflow(rt, size_t(1) << 40));
}

struct thread_result {
  int depth = 0;
  std::string error;
};

// On a thread with a small stack a budget larger than the stack is clamped
// to the thread's real stack.
void* small_stack_thread(void* arg) {
  auto* res = static_cast<thread_result*>(arg);
  // The runtime is created, used and freed on this thread, so the stack it measures is this
  // thread's own. The error text is copied out before the context goes away.
  JSRuntime* rt = JS_NewRuntime();
  JSContext* ctx = JS_NewContext(rt);
  // 64 MiB is far more than the 1 MiB the thread is given. Without the clamp, the recursion would
  // run off the real stack before the check answered.
  JS_SetMaxStackSize(rt, 64 * 1024 * 1024);
  recurse(ctx, 0, &res->depth);
  res->error = take_error(ctx);
  JS_FreeContext(ctx);
  JS_FreeRuntime(rt);
  return nullptr;
}

TEST(StackCheckThread, BudgetIsClampedToTheRealStack) {
  jstest::output_capture output;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 1024 * 1024);
  pthread_t th;
  thread_result res;
  ASSERT_EQ(pthread_create(&th, &attr, small_stack_thread, &res), 0);
  // The thread writes into the local result, so it must have ended before the fields are read.
  pthread_join(th, nullptr);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(res.error, "InternalError: stack overflow");
  EXPECT_GT(res.depth, 100);
  EXPECT_EQ(output.text, "");
}

TEST_F(Contexts, OpaquesHooksAndFlags) {
  int tag;
  JS_SetRuntimeOpaque(rt, &tag);
  EXPECT_EQ(JS_GetRuntimeOpaque(rt), &tag);
  JS_SetContextOpaque(ctx, &tag);
  EXPECT_EQ(JS_GetContextOpaque(ctx), &tag);
  EXPECT_EQ(JS_GetRuntime(ctx), rt);
  JS_SetDebugMode(ctx, 1);
  EXPECT_EQ(ctx->debug_mode, 1);
  // A non-zero argument is stored as plain 1, so 5 does not survive as such.
  JS_EnableBignumExt(ctx, 5);
  EXPECT_EQ(ctx->bignum_ext, 1);
  JS_SetCanBlock(rt, 1);
  EXPECT_EQ(rt->can_block, 1);
  JS_SetGCThreshold(rt, 12345);
  EXPECT_EQ(rt->malloc_gc_threshold, 12345u);
  // No script is running, so the depth is zero and there is no active function to return.
  EXPECT_EQ(JS_GetStackDepth(ctx), 0);
  EXPECT_EQ(JS_GetActiveFunction(ctx), JS_UNDEFINED);
  EXPECT_EQ(rt->jsx_func, JS_UNDEFINED);
  EXPECT_EQ(rt->translation_file_name, nullptr);
}

}  // namespace
