// Promises: the promise record, the pair of resolving functions, reactions
// and the two promise jobs, the Promise constructor with then, catch and
// finally, the static resolve, reject, all, allSettled, any and race, and
// the installer of the promise and async classes.
//
// Every job goes to the tail of the runtime's one job list; no promise
// callback runs synchronously inside then, resolve or reject (only the
// executor, inside the constructor, and a thenable's `then` getter, inside
// the resolve function).
#include "engine/jsengine/builtins/js_builtin_promise.h"
#include "engine/jsengine/builtins/js_builtin_array.h"
#include "engine/jsengine/builtins/js_builtin_async.h"
#include "engine/jsengine/builtins/js_builtin_helpers.h"
#include "engine/jsengine/builtins/js_builtin_regexp.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_call.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_conv.h"
#include "engine/jsengine/core/js_error.h"
#include "engine/jsengine/core/js_gc.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_realm.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_interp_iter.h"

namespace {

// Values of JSPromiseRecord::state. A record starts as pending and js_promise_settle moves it once
// to one of the other two, so a settled promise keeps its state and result.
enum JSPromiseStateEnum {
  JS_PROMISE_PENDING,
  JS_PROMISE_FULFILLED,
  JS_PROMISE_REJECTED,
};

// one registered callback of a promise
struct JSPromiseReaction {
  // Node in one of the two reaction lists of the promise record. A reaction built for an already
  // settled promise is queued and released without ever being linked.
  list_head link;
  JSValue capability[2];  // resolve and reject of the derived promise; may be undefined
  JSValue handler;        // a function, or undefined
};

// The state behind one promise object, stored as its opaque pointer and owned by it. Both lists
// are emptied when the promise settles; later reactions go straight to the job queue.
struct JSPromiseRecord {
  int state;               // JSPromiseStateEnum; changes once, from pending
  // The index doubles as the is_rejection flag, so settling picks the list to run with
  // reactions[is_rejection] and the list to drop with reactions[1 - is_rejection].
  list_head reactions[2];  // 0 fulfilment, 1 rejection; in registration order
  int is_handled;          // a reaction was ever added (decides the rejection tracker calls)
  // The fulfilment value or the rejection reason; undefined while the promise is pending.
  JSValue result;
};

// shared by the two functions of one resolving pair
struct JSResolveOnce {
  // One reference for each resolver function plus one held by js_promise_make_resolvers while it
  // builds the pair.
  int ref_count;
  // Set by the first call of either function. It can be true while the promise is still pending,
  // for example while a queued thenable job has yet to run.
  int already_resolved;
};

// Opaque data of one resolving function. Whether it resolves or rejects is not stored here but
// follows from the class id of the function object. It owns a reference to the promise and a share
// of the once record.
struct JSPromiseResolver {
  JSValue promise;
  JSResolveOnce* once;
};

// Returns null without throwing when the value is not a promise, so callers can also use it as a
// type test.
JSPromiseRecord* promise_record(JSValueConst obj) {
  return static_cast<JSPromiseRecord*>(JS_GetOpaque(obj, JS_CLASS_PROMISE));
}

// Releases the value and tells whether it was the exception value.
bool js_free_is_exception(JSContext* ctx, JSValue val) {
  // The test has to come before the release, since val may not be used after JS_FreeValue.
  bool r = JS_IsException(val);
  JS_FreeValue(ctx, val);
  return r;
}

// Releases the reaction's own references and its memory. It does not unlink, so a reaction that
// sits in a list must be removed with list_del first.
void free_reaction(JSRuntime* rt, JSPromiseReaction* rr) {
  JS_FreeValueRT(rt, rr->capability[0]);
  JS_FreeValueRT(rt, rr->capability[1]);
  JS_FreeValueRT(rt, rr->handler);
  js_free_rt(rt, rr);
}

void js_promise_finalizer(JSRuntime* rt, JSValue val) {
  JSPromiseRecord* s = static_cast<JSPromiseRecord*>(JS_VALUE_GET_OBJ(val)->u.opaque);
  // The record can be missing: js_promise_ctor creates the object first, and frees it without a
  // record when the allocation of the record fails.
  if (!s) return;
  for (int i = 0; i < 2; i++) {
    list_head *el, *el1;
    // The safe form of the loop saves the next node in el1, because the body frees the current
    // one.
    list_for_each_safe(el, el1, &s->reactions[i]) {
      JSPromiseReaction* rr = list_entry(el, JSPromiseReaction, link);
      list_del(&rr->link);
      free_reaction(rt, rr);
    }
  }
  JS_FreeValueRT(rt, s->result);
  js_free_rt(rt, s);
}

// Reports each reference the record owns to the cycle collector. It must cover the same values the
// finalizer releases; a promise is often part of a cycle, for instance when a handler closes over
// the promise it is registered on.
void js_promise_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func) {
  JSPromiseRecord* s = static_cast<JSPromiseRecord*>(JS_VALUE_GET_OBJ(val)->u.opaque);
  if (!s) return;
  for (int i = 0; i < 2; i++) {
    list_head* el;
    list_for_each(el, &s->reactions[i]) {
      JSPromiseReaction* rr = list_entry(el, JSPromiseReaction, link);
      JS_MarkValue(rt, rr->capability[0], mark_func);
      JS_MarkValue(rt, rr->capability[1], mark_func);
      JS_MarkValue(rt, rr->handler, mark_func);
    }
  }
  JS_MarkValue(rt, s->result, mark_func);
}

// Drops one share and frees the record with the last one. The record holds no JS values, so plain
// memory release is enough and the mark function has nothing to visit in it.
void resolve_once_release(JSRuntime* rt, JSResolveOnce* once) {
  if (--once->ref_count == 0) js_free_rt(rt, once);
}

void js_promise_resolver_finalizer(JSRuntime* rt, JSValue val) {
  JSPromiseResolver* s = static_cast<JSPromiseResolver*>(JS_VALUE_GET_OBJ(val)->u.opaque);
  // js_promise_make_resolvers frees a function object that has no opaque data yet when its
  // allocation fails.
  if (!s) return;
  resolve_once_release(rt, s->once);
  JS_FreeValueRT(rt, s->promise);
  js_free_rt(rt, s);
}

void js_promise_resolver_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func) {
  JSPromiseResolver* s = static_cast<JSPromiseResolver*>(JS_VALUE_GET_OBJ(val)->u.opaque);
  if (s) JS_MarkValue(rt, s->promise, mark_func);
}

// ---- settling --------------------------------------------------------------------------------------

// Job: runs one reaction. argv: capability resolve, capability reject,
// handler, is-rejection, value.
JSValue js_promise_reaction_job(JSContext* ctx, int, JSValueConst* argv) {
  bool is_reject = JS_ToBool(ctx, argv[3]);
  JSValue outcome;
  // Without a handler the settlement passes through unchanged. A rejection is thrown again so that
  // it takes the same path as a handler that threw: with reason 5 and no rejection handler, idx
  // becomes 1 and the derived promise is rejected with 5.
  if (JS_IsUndefined(argv[2])) {
    outcome = JS_DupValue(ctx, argv[4]);
    if (is_reject) outcome = JS_Throw(ctx, outcome);
  } else {
    outcome = JS_Call(ctx, argv[2], JS_UNDEFINED, 1, &argv[4]);
  }
  // Index into argv of the capability function to call: 0 resolves the derived promise, 1 rejects
  // it. A rejection handler that returns normally leaves idx at 0, so the derived promise is then
  // resolved with what it returned.
  int idx = 0;
  if (JS_IsException(outcome)) {
    outcome = JS_GetException(ctx);
    idx = 1;
  }
  JSValue res = JS_UNDEFINED;
  // With an undefined capability there is no derived promise, and the outcome is dropped, even if
  // it was an exception.
  if (!JS_IsUndefined(argv[idx])) res = JS_Call(ctx, argv[idx], JS_UNDEFINED, 1, &outcome);
  JS_FreeValue(ctx, outcome);
  return res;
}

// The one place where a promise leaves the pending state. It stores the result, reports an
// unhandled rejection to the host, queues a job for each reaction of the matching side and drops
// the reactions of the other side. Anything that is not a pending promise is ignored. Both value
// and promise are borrowed.
void js_promise_settle(JSContext* ctx, JSValueConst promise, JSValueConst value, bool is_rejection) {
  JSPromiseRecord* s = promise_record(promise);
  if (!s || s->state != JS_PROMISE_PENDING) return;
  JS_FreeValue(ctx, s->result);
  s->result = JS_DupValue(ctx, value);
  // The state changes before the host tracker is called and before the jobs are queued, so a
  // nested attempt to settle the same promise returns at the check above.
  s->state = is_rejection ? JS_PROMISE_REJECTED : JS_PROMISE_FULFILLED;
  JSRuntime* rt = ctx->rt;
  // The false argument reports a rejection that has no reaction yet. If one is added later,
  // js_promise_add_reactions calls the tracker again with true.
  if (is_rejection && !s->is_handled && rt->host_promise_rejection_tracker)
    rt->host_promise_rejection_tracker(ctx, promise, value, false, rt->host_promise_rejection_tracker_opaque);
  list_head *el, *el1;
  list_for_each_safe(el, el1, &s->reactions[is_rejection]) {
    JSPromiseReaction* rr = list_entry(el, JSPromiseReaction, link);
    JSValueConst args[5] = {rr->capability[0], rr->capability[1], rr->handler, JS_NewBool(ctx, is_rejection), value};
    // a job that cannot be queued leaves the out-of-memory error pending
    JS_EnqueueJob(ctx, js_promise_reaction_job, 5, args);
    // The reaction is released right after its job is queued, which relies on the job holding its
    // own references to the arguments.
    list_del(&rr->link);
    free_reaction(rt, rr);
  }
  // These reactions can no longer run, since the state is final. Dropping them now frees their
  // handlers and derived functions instead of keeping them until the promise dies.
  list_for_each_safe(el, el1, &s->reactions[1 - is_rejection]) {
    JSPromiseReaction* rr = list_entry(el, JSPromiseReaction, link);
    list_del(&rr->link);
    free_reaction(rt, rr);
  }
}

// On success returns 0 and stores the resolve function in funcs[0] and the reject function in
// funcs[1], both owned by the caller. On failure returns -1 with nothing in funcs left to free.
int js_promise_make_resolvers(JSContext* ctx, JSValue* funcs, JSValueConst promise);

// Job: calls a thenable's `then` with fresh resolving functions of the
// promise. argv: promise, thenable, then.
JSValue js_promise_thenable_job(JSContext* ctx, int, JSValueConst* argv) {
  JSValue funcs[2];
  // A fresh pair is needed because the pair that received the thenable is already spent, and its
  // functions would now do nothing.
  if (js_promise_make_resolvers(ctx, funcs, argv[0]) < 0) return JS_EXCEPTION;
  JSValue res = JS_Call(ctx, argv[2], argv[1], 2, funcs);
  // A `then` that throws rejects the promise through the pair, not by settling directly. If it had
  // already called one of the two functions before throwing, the pair is spent and the error is
  // ignored.
  if (JS_IsException(res)) {
    JSValue error = JS_GetException(ctx);
    res = JS_Call(ctx, funcs[1], JS_UNDEFINED, 1, &error);
    JS_FreeValue(ctx, error);
  }
  JS_FreeValue(ctx, funcs[0]);
  JS_FreeValue(ctx, funcs[1]);
  return res;
}

// Rejects the promise with the pending exception (taken).
void reject_with_pending(JSContext* ctx, JSValueConst promise) {
  JSValue error = JS_GetException(ctx);
  js_promise_settle(ctx, promise, error, true);
  JS_FreeValue(ctx, error);
}

// Call handler of both resolving functions. A rejection or a non-object value settles the promise
// at once; an object is examined for a callable `then` first. It returns undefined in each case,
// as errors turn into a rejection of the promise and are not thrown to the caller.
JSValue js_promise_resolver_call(JSContext* ctx, JSValueConst func_obj, JSValueConst, int argc, JSValueConst* argv,
                                 int) {
  JSObject* p = JS_VALUE_GET_OBJ(func_obj);
  JSPromiseResolver* s = static_cast<JSPromiseResolver*>(p->u.opaque);
  if (!s || s->once->already_resolved) return JS_UNDEFINED;
  // This must precede the lookup of `then` below, which can run a getter that calls one of the two
  // functions again.
  s->once->already_resolved = true;  // both functions of the pair are spent
  bool is_reject = p->class_id == JS_CLASS_PROMISE_REJECT_FUNCTION;
  JSValueConst resolution = argc > 0 ? argv[0] : JS_UNDEFINED;
  if (is_reject || !JS_IsObject(resolution)) {
    // A rejection reason is stored as it is, even if it is a promise or another thenable; the
    // `then` lookup is for resolving only.
    js_promise_settle(ctx, s->promise, resolution, is_reject);
    return JS_UNDEFINED;
  }
  // A promise resolved with itself would wait for its own settlement forever, so it is rejected
  // with a TypeError.
  if (js_same_value(ctx, resolution, s->promise)) {
    JS_ThrowTypeError(ctx, "promise self resolution");
    reject_with_pending(ctx, s->promise);
    return JS_UNDEFINED;
  }
  JSValue then = JS_GetProperty(ctx, resolution, JS_ATOM_then);
  if (JS_IsException(then)) {
    reject_with_pending(ctx, s->promise);
  } else if (!JS_IsFunction(ctx, then)) {
    // An object without a callable `then` is an ordinary value and fulfils the promise.
    js_promise_settle(ctx, s->promise, resolution, false);
  } else {
    // The promise stays pending until the job has called `then` and one of the fresh functions is
    // used. The `then` value read here is handed to the job, so the property is read once.
    JSValueConst args[3] = {s->promise, resolution, then};
    if (JS_EnqueueJob(ctx, js_promise_thenable_job, 3, args) < 0) reject_with_pending(ctx, s->promise);
  }
  JS_FreeValue(ctx, then);
  return JS_UNDEFINED;
}

int js_promise_make_resolvers(JSContext* ctx, JSValue* funcs, JSValueConst promise) {
  JSResolveOnce* once = static_cast<JSResolveOnce*>(js_mallocz(ctx, sizeof(*once)));
  if (!once) return -1;
  // Traced for a successful run: 1 here, 2 and 3 after the two functions, 2 after the final
  // release, and 0 when both functions have been finalized. The extra reference keeps the record
  // alive if the first function is freed on a failure.
  once->ref_count = 1;  // the creator's, dropped at the end
  int ret = 0;
  for (int i = 0; i < 2; i++) {
    // Relies on the reject class id directly following the resolve class id; i selects between
    // them, and js_promise_resolver_call later reads the choice back from the class id.
    JSValue obj = JS_NewObjectProtoClass(ctx, ctx->function_proto, JS_CLASS_PROMISE_RESOLVE_FUNCTION + i);
    if (JS_IsException(obj)) goto fail;
    {
      JSPromiseResolver* s = static_cast<JSPromiseResolver*>(js_mallocz(ctx, sizeof(*s)));
      if (!s) {
        JS_FreeValue(ctx, obj);
        goto fail;
      }
      s->promise = JS_DupValue(ctx, promise);
      s->once = once;
      once->ref_count++;
      // From here on the finalizer of obj releases the promise reference and the share of once, so
      // the later failure path needs to free obj alone.
      JS_SetOpaque(obj, s);
    }
    if (js_function_set_properties(ctx, obj, JS_ATOM_empty_string, 1) < 0) {
      JS_FreeValue(ctx, obj);
      goto fail;
    }
    funcs[i] = obj;
    continue;
  // Each jump here has already freed the current obj. For i == 1 the finished resolve function is
  // released as well, so the caller receives either both functions or none.
  fail:
    if (i == 1) JS_FreeValue(ctx, funcs[0]);
    ret = -1;
    break;
  }
  resolve_once_release(ctx->rt, once);
  return ret;
}

// ---- constructor and capabilities -------------------------------------------------------------------

JSValue js_promise_ctor(JSContext* ctx, JSValueConst new_target, int, JSValueConst* argv) {
  JSValueConst executor = argv[0];
  // The executor is checked before any object is created, so a bad argument fails without reading
  // the prototype from new_target.
  if (check_function(ctx, executor)) return JS_EXCEPTION;
  JSValue obj = js_create_from_ctor(ctx, new_target, JS_CLASS_PROMISE);
  if (JS_IsException(obj)) return obj;
  JSPromiseRecord* s = static_cast<JSPromiseRecord*>(js_mallocz(ctx, sizeof(*s)));
  if (!s) {
    JS_FreeValue(ctx, obj);
    return JS_EXCEPTION;
  }
  s->state = JS_PROMISE_PENDING;
  s->is_handled = false;
  init_list_head(&s->reactions[0]);
  init_list_head(&s->reactions[1]);
  s->result = JS_UNDEFINED;
  // The record is attached after its lists and result are valid, because from this point the
  // finalizer and the mark function walk them.
  JS_SetOpaque(obj, s);
  JSValue funcs[2];
  if (js_promise_make_resolvers(ctx, funcs, obj) < 0) {
    JS_FreeValue(ctx, obj);
    return JS_EXCEPTION;
  }
  JSValue ret = JS_Call(ctx, executor, JS_UNDEFINED, 2, funcs);
  // An executor that throws rejects the promise instead of failing the constructor. If it had
  // already called resolve or reject, the pair is spent and the error is dropped.
  if (JS_IsException(ret)) {
    JSValue error = JS_GetException(ctx);
    ret = JS_Call(ctx, funcs[1], JS_UNDEFINED, 1, &error);
    JS_FreeValue(ctx, error);
    if (JS_IsException(ret)) {
      JS_FreeValue(ctx, funcs[0]);
      JS_FreeValue(ctx, funcs[1]);
      JS_FreeValue(ctx, obj);
      return JS_EXCEPTION;
    }
  }
  JS_FreeValue(ctx, ret);
  JS_FreeValue(ctx, funcs[0]);
  JS_FreeValue(ctx, funcs[1]);
  return obj;
}

// The executor of a new capability: stores the two functions it is given
// in its data slots.
JSValue js_promise_capability_executor(JSContext* ctx, JSValueConst, int, JSValueConst* argv, int, JSValue* data) {
  for (int i = 0; i < 2; i++) {
    // A slot counts as unset while it holds undefined, so a constructor that first calls the
    // executor with two undefined arguments may call it again with the real functions.
    if (!JS_IsUndefined(data[i])) return JS_ThrowTypeError(ctx, "resolving function already set");
    data[i] = JS_DupValue(ctx, argv[i]);
  }
  return JS_UNDEFINED;
}

// A new promise of the constructor (the intrinsic one when it is undefined)
// and new references to its resolving functions.
JSValue js_promise_new_capability(JSContext* ctx, JSValue* funcs, JSValueConst ctor) {
  JSValueConst slots[2] = {JS_UNDEFINED, JS_UNDEFINED};
  JSValue executor = JS_NewCFunctionData(ctx, js_promise_capability_executor, 2, 0, 2, slots);
  if (JS_IsException(executor)) return executor;
  JSValue promise;
  if (JS_IsUndefined(ctor)) {
    JSValueConst arg = executor;
    promise = js_promise_ctor(ctx, JS_UNDEFINED, 1, &arg);
  } else {
    promise = JS_CallConstructor(ctx, ctor, 1, &executor);
  }
  if (JS_IsException(promise)) {
    JS_FreeValue(ctx, executor);
    return promise;
  }
  // The slots are read from the function's own record, since the executor writes there and not to
  // the local slots array.
  JSValue* data = JS_VALUE_GET_OBJ(executor)->u.c_function_data_record->data;
  for (int i = 0; i < 2; i++) {
    // A foreign constructor may not have called the executor, or may have passed it something that
    // cannot be called. Both cases end here with an exception.
    if (check_function(ctx, data[i])) {
      JS_FreeValue(ctx, promise);
      JS_FreeValue(ctx, executor);
      return JS_EXCEPTION;
    }
  }
  // New references are taken because the slots lose theirs when the executor is freed on the next
  // line.
  for (int i = 0; i < 2; i++) funcs[i] = JS_DupValue(ctx, data[i]);
  JS_FreeValue(ctx, executor);
  return promise;
}

// ---- prototype methods ---------------------------------------------------------------------------------

JSValue js_promise_then(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  if (!JS_GetOpaque2(ctx, this_val, JS_CLASS_PROMISE)) return JS_EXCEPTION;
  // The undefined default makes js_promise_new_capability take its direct path for the intrinsic
  // promise when no species constructor is given.
  JSValue ctor = js_species_constructor(ctx, this_val, JS_UNDEFINED);
  if (JS_IsException(ctor)) return ctor;
  JSValue funcs[2];
  JSValue promise = js_promise_new_capability(ctx, funcs, ctor);
  JS_FreeValue(ctx, ctor);
  if (JS_IsException(promise)) return promise;
  int ret = js_promise_add_reactions(ctx, this_val, argv, funcs);
  // The reactions hold their own references to the functions, so the local ones are released on
  // success and on failure.
  JS_FreeValue(ctx, funcs[0]);
  JS_FreeValue(ctx, funcs[1]);
  if (ret < 0) {
    JS_FreeValue(ctx, promise);
    return JS_EXCEPTION;
  }
  return promise;
}

// Looks `then` up as a property, so an overridden `then` is honoured and the receiver need not be
// a real promise.
JSValue js_promise_catch(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  JSValueConst args[2] = {JS_UNDEFINED, argv[0]};
  return JS_Invoke(ctx, this_val, JS_ATOM_then, 2, args);
}

// Gives back the original fulfilment value after on-finally has finished, ignoring the argument it
// is called with.
JSValue js_promise_finally_pass_value(JSContext* ctx, JSValueConst, int, JSValueConst*, int, JSValue* data) {
  return JS_DupValue(ctx, data[0]);
}

// Throws the original rejection reason again, so the promise returned by the inner `then` is
// rejected with it. JS_Throw takes over the reference, hence the duplicate.
JSValue js_promise_finally_rethrow(JSContext* ctx, JSValueConst, int, JSValueConst*, int, JSValue* data) {
  return JS_Throw(ctx, JS_DupValue(ctx, data[0]));
}

// One side of finally (magic 0 after fulfilment, 1 after rejection); data:
// constructor, on-finally.
JSValue js_promise_finally_step(JSContext* ctx, JSValueConst, int, JSValueConst* argv, int magic, JSValue* data) {
  JSValue res = JS_Call(ctx, data[1], JS_UNDEFINED, 0, nullptr);
  // An error thrown by on-finally replaces the original outcome.
  if (JS_IsException(res)) return res;
  JSValueConst res_arg = res;
  // The callback's result is wrapped in a promise so that the chain waits for it. With an original
  // value of 7, a callback promise fulfilled with 9 still yields 7, because then_func ignores the
  // 9; one rejected with 9 rejects the chain with 9, because no rejection handler is passed to
  // `then`.
  JSValue promise = js_promise_resolve(ctx, data[0], 1, &res_arg, 0);
  JS_FreeValue(ctx, res);
  if (JS_IsException(promise)) return promise;
  JSValue then_func =
      JS_NewCFunctionData(ctx, magic == 0 ? js_promise_finally_pass_value : js_promise_finally_rethrow, 0, 0, 1, argv);
  if (JS_IsException(then_func)) {
    JS_FreeValue(ctx, promise);
    return then_func;
  }
  JSValueConst then_arg = then_func;
  // JS_InvokeFree also releases promise, so it is not freed again here.
  JSValue ret = JS_InvokeFree(ctx, promise, JS_ATOM_then, 1, &then_arg);
  JS_FreeValue(ctx, then_func);
  return ret;
}

JSValue js_promise_finally(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  JSValueConst on_finally = argv[0];
  if (!JS_IsObject(this_val)) return JS_ThrowTypeErrorNotAnObject(ctx);
  JSValue ctor = js_species_constructor(ctx, this_val, ctx->promise_ctor);
  if (JS_IsException(ctor)) return ctor;
  JSValue then_funcs[2];
  // A value that cannot be called is passed on for both sides. The built-in `then` treats it as a
  // missing handler, so the outcome passes through.
  if (!JS_IsFunction(ctx, on_finally)) {
    then_funcs[0] = JS_DupValue(ctx, on_finally);
    then_funcs[1] = JS_DupValue(ctx, on_finally);
  } else {
    JSValueConst data[2] = {ctor, on_finally};
    for (int i = 0; i < 2; i++) {
      // The loop index becomes the magic number of js_promise_finally_step: 0 for the fulfilment
      // handler, 1 for the rejection handler.
      then_funcs[i] = JS_NewCFunctionData(ctx, js_promise_finally_step, 1, i, 2, data);
      if (JS_IsException(then_funcs[i])) {
        if (i == 1) JS_FreeValue(ctx, then_funcs[0]);
        JS_FreeValue(ctx, ctor);
        return JS_EXCEPTION;
      }
    }
  }
  JS_FreeValue(ctx, ctor);
  JSValueConst args[2] = {then_funcs[0], then_funcs[1]};
  JSValue ret = JS_Invoke(ctx, this_val, JS_ATOM_then, 2, args);
  JS_FreeValue(ctx, then_funcs[0]);
  JS_FreeValue(ctx, then_funcs[1]);
  return ret;
}

// ---- combinators -----------------------------------------------------------------------------------------

enum {
  COMBINE_ALL,
  COMBINE_ALL_SETTLED,
  COMBINE_ANY,
  COMBINE_REJECT_SIDE = 4,  // the rejection side of allSettled
};

// An AggregateError holding the values array as "errors"; it has no message.
JSValue js_aggregate_error_new(JSContext* ctx, JSValueConst errors) {
  JSValue obj = JS_NewObjectProtoClass(ctx, ctx->native_error_proto[JS_AGGREGATE_ERROR], JS_CLASS_ERROR);
  if (JS_IsException(obj)) return obj;
  if (JS_DefinePropertyValue(ctx, obj, JS_ATOM_errors, JS_DupValue(ctx, errors),
                             JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE) < 0) {
    JS_FreeValue(ctx, obj);
    return JS_EXCEPTION;
  }
  return obj;
}

// The element function of all, allSettled and any. data: already-called,
// index, values, the capability function to call at the end, the shared
// remaining-count array.
JSValue js_promise_combinator_element(JSContext* ctx, JSValueConst, int, JSValueConst* argv, int magic, JSValue* data) {
  bool already_called = JS_ToBool(ctx, data[0]);
  int index;
  if (JS_ToInt32(ctx, &index, data[1])) return JS_EXCEPTION;
  if (already_called) return JS_UNDEFINED;
  // The flag is written into this function's own data slot, so a repeated call of the same
  // function returns early and neither stores a value nor counts down again.
  JS_FreeValue(ctx, data[0]);
  data[0] = JS_TRUE;
  int kind = magic & 3;
  bool reject_side = (magic & COMBINE_REJECT_SIDE) != 0;
  JSValue item;
  // The settlement is wrapped as {status, value} or {status, reason}; the other kinds store the
  // plain argument.
  if (kind == COMBINE_ALL_SETTLED) {
    item = JS_NewObject(ctx);
    if (JS_IsException(item)) return item;
    if (JS_DefinePropertyValue(ctx, item, JS_ATOM_status, JS_NewAtomString(ctx, reject_side ? "rejected" : "fulfilled"),
                               JS_PROP_C_W_E) < 0 ||
        JS_DefinePropertyValue(ctx, item, reject_side ? JS_ATOM_reason : JS_ATOM_value, JS_DupValue(ctx, argv[0]),
                               JS_PROP_C_W_E) < 0) {
      JS_FreeValue(ctx, item);
      return JS_EXCEPTION;
    }
  } else {
    item = JS_DupValue(ctx, argv[0]);
  }
  // The item goes to the index its input had, not to the end, so the result keeps the input order
  // whatever order the promises settle in. The call takes over the reference to item.
  if (JS_DefinePropertyValueUint32(ctx, data[2], static_cast<uint32_t>(index), item, JS_PROP_C_W_E) < 0)
    return JS_EXCEPTION;
  int is_zero = remainingElementsCount_add(ctx, data[4], -1);
  if (is_zero < 0) return JS_EXCEPTION;
  // The last outstanding element delivers the result. For `any` this means that every input was
  // rejected, so the collected reasons are wrapped in an AggregateError and data[3] is the reject
  // function; otherwise data[3] is the resolve function.
  if (is_zero) {
    JSValue values;
    if (kind == COMBINE_ANY) {
      values = js_aggregate_error_new(ctx, data[2]);
      if (JS_IsException(values)) return values;
    } else {
      values = JS_DupValue(ctx, data[2]);
    }
    JSValue ret = JS_Call(ctx, data[3], JS_UNDEFINED, 1, &values);
    JS_FreeValue(ctx, values);
    if (JS_IsException(ret)) return ret;
    JS_FreeValue(ctx, ret);
  }
  return JS_UNDEFINED;
}

// Turns the pending exception into the rejection of the capability; the
// exception value when the reject function itself throws.
JSValue reject_capability(JSContext* ctx, JSValue promise, JSValueConst reject) {
  JSValue error = JS_GetException(ctx);
  JSValue ret = JS_Call(ctx, reject, JS_UNDEFINED, 1, &error);
  JS_FreeValue(ctx, error);
  if (JS_IsException(ret)) {
    JS_FreeValue(ctx, promise);
    return ret;
  }
  JS_FreeValue(ctx, ret);
  return promise;
}

// Shared body of all, allSettled and any. Each input is passed through the constructor's resolve,
// and its `then` gets functions that record the outcome and count down. Errors after the
// capability exists reject the returned promise instead of being thrown.
JSValue js_promise_combinator(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv, int magic) {
  if (!JS_IsObject(this_val)) return JS_ThrowTypeErrorNotAnObject(ctx);
  JSValue funcs[2];
  JSValue promise = js_promise_new_capability(ctx, funcs, this_val);
  if (JS_IsException(promise)) return promise;
  // All values released at the common exit start as undefined, so a jump there is valid from any
  // point. They are declared ahead of the first goto because C++ does not allow a jump past an
  // initialization.
  JSValue resolve_fn = JS_UNDEFINED, iter = JS_UNDEFINED, next_method = JS_UNDEFINED;
  JSValue values = JS_UNDEFINED, remaining = JS_UNDEFINED;
  JSValue result;
  int index = 0;
  // `resolve` is read once, before iteration starts, and the same function is used for each item.
  resolve_fn = JS_GetProperty(ctx, this_val, JS_ATOM_resolve);
  if (JS_IsException(resolve_fn) || check_function(ctx, resolve_fn)) goto reject;
  iter = js_get_iterator(ctx, argv[0], false);
  if (JS_IsException(iter)) goto reject;
  next_method = JS_GetProperty(ctx, iter, JS_ATOM_next);
  if (JS_IsException(next_method)) goto reject;
  values = JS_NewArray(ctx);
  if (JS_IsException(values)) goto reject;
  remaining = JS_NewArray(ctx);
  if (JS_IsException(remaining)) goto reject;
  // The count lives in element 0 of an array so that all element functions share it. It starts at
  // 1 for the loop itself: with two inputs it goes 1, 2, 3, drops to 2 after the loop and reaches
  // 0 with the second settled element.
  if (JS_DefinePropertyValueUint32(ctx, remaining, 0, JS_NewInt32(ctx, 1), JS_PROP_C_W_E) < 0) goto reject;
  for (;;) {
    JS_BOOL done;
    JSValue item = JS_IteratorNext(ctx, iter, next_method, 0, nullptr, &done);
    // An error from the iterator itself goes to reject without closing the iterator; errors in
    // handling an item it has delivered go through close_and_reject.
    if (JS_IsException(item)) goto reject;
    if (done) break;
    JSValueConst item_arg = item;
    JSValue next_promise = JS_Call(ctx, resolve_fn, this_val, 1, &item_arg);
    JS_FreeValue(ctx, item);
    if (JS_IsException(next_promise)) goto close_and_reject;
    {
      // Filled in the order js_promise_combinator_element reads it. For `any` the final function
      // is the reject function, as its count reaches zero when all inputs have failed. The array
      // holds borrowed values.
      JSValueConst data[5] = {JS_FALSE, JS_NewInt32(ctx, index), values, funcs[magic == COMBINE_ANY ? 1 : 0],
                              remaining};
      JSValue handlers[2] = {JS_UNDEFINED, JS_UNDEFINED};
      JSValue elem = JS_NewCFunctionData(ctx, js_promise_combinator_element, 1, magic, 5, data);
      bool failed = JS_IsException(elem);
      if (!failed) {
        if (magic == COMBINE_ALL_SETTLED) {
          handlers[0] = elem;
          handlers[1] =
              JS_NewCFunctionData(ctx, js_promise_combinator_element, 1, magic | COMBINE_REJECT_SIDE, 5, data);
          failed = JS_IsException(handlers[1]);
        } else if (magic == COMBINE_ANY) {
          // The first fulfilled input resolves the result directly, without an element function.
          handlers[0] = JS_DupValue(ctx, funcs[0]);
          handlers[1] = elem;
          // Puts undefined at this index first; the element function overwrites it with the
          // rejection reason.
          failed =
              JS_DefinePropertyValueUint32(ctx, values, static_cast<uint32_t>(index), JS_UNDEFINED, JS_PROP_C_W_E) < 0;
        } else {
          handlers[0] = elem;
          // The first rejected input rejects the result directly, and the remaining inputs no
          // longer change it.
          handlers[1] = JS_DupValue(ctx, funcs[1]);
        }
      }
      // Counted before `then` is invoked, because a foreign `then` may call its handler
      // synchronously. The count then goes from 1 to 2 and back to 1, and the result is not
      // delivered while the loop is still running.
      if (!failed) failed = remainingElementsCount_add(ctx, remaining, 1) < 0;
      if (failed) {
        JS_FreeValue(ctx, next_promise);
        JS_FreeValue(ctx, handlers[0]);
        JS_FreeValue(ctx, handlers[1]);
        goto close_and_reject;
      }
      JSValueConst then_args[2] = {handlers[0], handlers[1]};
      JSValue ret = JS_InvokeFree(ctx, next_promise, JS_ATOM_then, 2, then_args);
      JS_FreeValue(ctx, handlers[0]);
      JS_FreeValue(ctx, handlers[1]);
      if (js_free_is_exception(ctx, ret)) goto close_and_reject;
    }
    index++;
  }
  {
    // Gives up the loop's own count. It reaches zero here if there were no inputs or if all
    // handlers ran synchronously; an empty input therefore resolves all and allSettled with an
    // empty array and rejects `any` with an AggregateError that has no entries.
    int is_zero = remainingElementsCount_add(ctx, remaining, -1);
    if (is_zero < 0) goto reject;
    if (is_zero) {
      if (magic == COMBINE_ANY) {
        JSValue error = js_aggregate_error_new(ctx, values);
        if (JS_IsException(error)) goto reject;
        JS_FreeValue(ctx, values);
        values = error;
      }
      JSValueConst arg = values;
      JSValue ret = JS_Call(ctx, funcs[magic == COMBINE_ANY ? 1 : 0], JS_UNDEFINED, 1, &arg);
      if (js_free_is_exception(ctx, ret)) goto reject;
    }
  }
  result = promise;
  goto done;
close_and_reject:
  // Gives the iterator the chance to clean up, as it was left before it was done. The true
  // argument says that an exception is pending, which reject_capability then picks up.
  JS_IteratorClose(ctx, iter, true);
reject:
  result = reject_capability(ctx, promise, funcs[1]);
done:
  JS_FreeValue(ctx, remaining);
  JS_FreeValue(ctx, values);
  JS_FreeValue(ctx, next_method);
  JS_FreeValue(ctx, iter);
  JS_FreeValue(ctx, resolve_fn);
  JS_FreeValue(ctx, funcs[0]);
  JS_FreeValue(ctx, funcs[1]);
  return result;
}

// Hands the same resolving pair to the `then` of each input, so the first one to settle decides
// the result and later calls find the pair spent. No count is needed; with an empty input nothing
// calls the pair and an intrinsic promise stays pending.
JSValue js_promise_race(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv) {
  if (!JS_IsObject(this_val)) return JS_ThrowTypeErrorNotAnObject(ctx);
  JSValue funcs[2];
  JSValue promise = js_promise_new_capability(ctx, funcs, this_val);
  if (JS_IsException(promise)) return promise;
  JSValue resolve_fn = JS_UNDEFINED, iter = JS_UNDEFINED, next_method = JS_UNDEFINED;
  JSValue result;
  resolve_fn = JS_GetProperty(ctx, this_val, JS_ATOM_resolve);
  if (JS_IsException(resolve_fn) || check_function(ctx, resolve_fn)) goto reject;
  iter = js_get_iterator(ctx, argv[0], false);
  if (JS_IsException(iter)) goto reject;
  next_method = JS_GetProperty(ctx, iter, JS_ATOM_next);
  if (JS_IsException(next_method)) goto reject;
  for (;;) {
    JS_BOOL done;
    JSValue item = JS_IteratorNext(ctx, iter, next_method, 0, nullptr, &done);
    if (JS_IsException(item)) goto reject;
    if (done) break;
    JSValueConst item_arg = item;
    JSValue next_promise = JS_Call(ctx, resolve_fn, this_val, 1, &item_arg);
    JS_FreeValue(ctx, item);
    if (JS_IsException(next_promise)) goto close_and_reject;
    JSValueConst then_args[2] = {funcs[0], funcs[1]};
    JSValue ret = JS_InvokeFree(ctx, next_promise, JS_ATOM_then, 2, then_args);
    // The iterator is closed here because it still has items to give; an error from
    // JS_IteratorNext above skips this step.
    if (js_free_is_exception(ctx, ret)) goto close_and_reject;
  }
  result = promise;
  goto done;
close_and_reject:
  JS_IteratorClose(ctx, iter, true);
reject:
  result = reject_capability(ctx, promise, funcs[1]);
done:
  JS_FreeValue(ctx, next_method);
  JS_FreeValue(ctx, iter);
  JS_FreeValue(ctx, resolve_fn);
  JS_FreeValue(ctx, funcs[0]);
  JS_FreeValue(ctx, funcs[1]);
  return result;
}

// the [Symbol.species] getter: the constructor itself
JSValue js_get_this(JSContext* ctx, JSValueConst this_val) { return JS_DupValue(ctx, this_val); }

// resolve and reject share one function; its magic number is the index of the capability function
// to call.
const JSCFunctionListEntry js_promise_funcs[] = {
    JS_CFUNC_MAGIC_DEF("resolve", 1, js_promise_resolve, 0),
    JS_CFUNC_MAGIC_DEF("reject", 1, js_promise_resolve, 1),
    JS_CFUNC_MAGIC_DEF("all", 1, js_promise_combinator, COMBINE_ALL),
    JS_CFUNC_MAGIC_DEF("allSettled", 1, js_promise_combinator, COMBINE_ALL_SETTLED),
    JS_CFUNC_MAGIC_DEF("any", 1, js_promise_combinator, COMBINE_ANY),
    JS_CFUNC_DEF("race", 1, js_promise_race),
    JS_CGETSET_DEF("[Symbol.species]", js_get_this, nullptr),
};

const JSCFunctionListEntry js_promise_proto_funcs[] = {
    JS_CFUNC_DEF("then", 2, js_promise_then),
    JS_CFUNC_DEF("catch", 1, js_promise_catch),
    JS_CFUNC_DEF("finally", 1, js_promise_finally),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Promise", JS_PROP_CONFIGURABLE),
};

// Classes 49 to 57, registered once per runtime.
struct promise_class_def {
  JSAtom name;
  JSClassFinalizer* finalizer;
  JSClassGCMark* gc_mark;
  JSClassCall* call;
};

// The row position is the class id minus JS_CLASS_PROMISE, so the order must match the order of
// the class ids. The assertion below catches a wrong number of rows but not swapped ones.
const promise_class_def js_promise_class_defs[] = {
    {JS_ATOM_Promise, js_promise_finalizer, js_promise_mark, nullptr},
    {JS_ATOM_PromiseResolveFunction, js_promise_resolver_finalizer, js_promise_resolver_mark, js_promise_resolver_call},
    {JS_ATOM_PromiseRejectFunction, js_promise_resolver_finalizer, js_promise_resolver_mark, js_promise_resolver_call},
    {JS_ATOM_AsyncFunction, js_bytecode_function_finalizer, js_bytecode_function_mark, js_async_function_call},
    {JS_ATOM_AsyncFunctionResolve, js_async_function_resumer_finalizer, js_async_function_resumer_mark,
     js_async_function_resumer_call},
    {JS_ATOM_AsyncFunctionReject, js_async_function_resumer_finalizer, js_async_function_resumer_mark,
     js_async_function_resumer_call},
    {JS_ATOM_empty_string, js_async_from_sync_iterator_finalizer, js_async_from_sync_iterator_mark, nullptr},
    {JS_ATOM_AsyncGeneratorFunction, js_bytecode_function_finalizer, js_bytecode_function_mark,
     js_async_generator_function_call},
    {JS_ATOM_AsyncGenerator, js_async_generator_finalizer, js_async_generator_mark, nullptr},
};
static_assert(sizeof(js_promise_class_defs) / sizeof(js_promise_class_defs[0]) ==
                  JS_CLASS_ASYNC_GENERATOR - JS_CLASS_PROMISE + 1,
              "one entry per class from Promise to AsyncGenerator");

}  // namespace

// ---- services of the other built-ins and the host -------------------------------------------------

JSValue js_promise_resolve(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv, int magic) {
  if (!JS_IsObject(this_val)) return JS_ThrowTypeErrorNotAnObject(ctx);
  // A promise whose constructor property is this very constructor is returned as it is. Rejecting
  // skips this, so a promise given as the reason is wrapped in a new rejected promise.
  if (magic == 0 && promise_record(argv[0])) {
    JSValue ctor = JS_GetProperty(ctx, argv[0], JS_ATOM_constructor);
    if (JS_IsException(ctor)) return ctor;
    bool same = js_same_value(ctx, ctor, this_val);
    JS_FreeValue(ctx, ctor);
    if (same) return JS_DupValue(ctx, argv[0]);
  }
  JSValue funcs[2];
  JSValue promise = js_promise_new_capability(ctx, funcs, this_val);
  if (JS_IsException(promise)) return promise;
  JSValue ret = JS_Call(ctx, funcs[magic], JS_UNDEFINED, 1, argv);
  JS_FreeValue(ctx, funcs[0]);
  JS_FreeValue(ctx, funcs[1]);
  if (JS_IsException(ret)) {
    JS_FreeValue(ctx, promise);
    return ret;
  }
  JS_FreeValue(ctx, ret);
  return promise;
}

// Creates a pending intrinsic promise for native code. The caller owns the returned promise and
// both resolving functions, and must release all three.
JSValue JS_NewPromise(JSContext* ctx, JSValue* resolving_funcs) {
  return js_promise_new_capability(ctx, resolving_funcs, JS_UNDEFINED);
}

// Registers a fulfilment and a rejection handler in one step. handlers and cap are borrowed pairs,
// index 0 for fulfilment or resolve and 1 for rejection or reject; cap may hold undefined when no
// derived promise is wanted.
int js_promise_add_reactions(JSContext* ctx, JSValueConst promise, JSValueConst* handlers, JSValueConst* cap) {
  JSPromiseRecord* s = promise_record(promise);
  if (!s) {
    JS_ThrowTypeErrorInvalidClass(ctx, JS_CLASS_PROMISE);
    return -1;
  }
  JSPromiseReaction* rr[2];
  for (int i = 0; i < 2; i++) {
    rr[i] = static_cast<JSPromiseReaction*>(js_mallocz(ctx, sizeof(JSPromiseReaction)));
    if (!rr[i]) {
      if (i == 1) js_free(ctx, rr[0]);
      return -1;
    }
    rr[i]->capability[0] = JS_DupValue(ctx, cap[0]);
    rr[i]->capability[1] = JS_DupValue(ctx, cap[1]);
    // Anything that cannot be called is stored as undefined, the one form js_promise_reaction_job
    // recognises as a missing handler.
    rr[i]->handler = JS_IsFunction(ctx, handlers[i]) ? JS_DupValue(ctx, handlers[i]) : JS_UNDEFINED;
  }
  int ret = 0;
  // Both reactions are linked while the outcome is open. Settling later runs one of them and drops
  // the other.
  if (s->state == JS_PROMISE_PENDING) {
    list_add_tail(&rr[0]->link, &s->reactions[0]);
    list_add_tail(&rr[1]->link, &s->reactions[1]);
  } else {
    JSRuntime* rt = ctx->rt;
    bool rejected = s->state == JS_PROMISE_REJECTED;
    // The host may have been told earlier that this rejection had no handler; the true argument
    // reports that it has one now. is_handled limits this to the first reaction.
    if (rejected && !s->is_handled && rt->host_promise_rejection_tracker)
      rt->host_promise_rejection_tracker(ctx, promise, s->result, true, rt->host_promise_rejection_tracker_opaque);
    // The promise has already settled, so the matching reaction is queued as a job instead of
    // being linked. The handler thus runs asynchronously here too.
    JSPromiseReaction* r = rr[rejected];
    JSValueConst args[5] = {r->capability[0], r->capability[1], r->handler, JS_NewBool(ctx, rejected), s->result};
    ret = JS_EnqueueJob(ctx, js_promise_reaction_job, 5, args);
    free_reaction(rt, rr[0]);
    free_reaction(rt, rr[1]);
  }
  // A reaction that could not be queued does not count as handling the promise.
  if (ret == 0) s->is_handled = true;
  return ret;
}

// Settles directly, without a resolving pair and its once flag. A promise that is still pending is
// rejected even if its own pair has been spent; a settled one is left alone.
void js_promise_reject_with(JSContext* ctx, JSValueConst promise, JSValueConst reason) {
  js_promise_settle(ctx, promise, reason, true);
}

// ---- installer ------------------------------------------------------------------------------------------

void JS_InitPromise(JSContext* ctx) {
  JSRuntime* rt = ctx->rt;
  // Classes belong to the runtime while the prototype and the constructor belong to the context. A
  // further context on the same runtime skips the registration and still gets its own objects.
  if (!JS_IsRegisteredClass(rt, JS_CLASS_PROMISE)) {
    JSClassDef cd = {};
    for (int i = 0; i <= JS_CLASS_ASYNC_GENERATOR - JS_CLASS_PROMISE; i++) {
      const promise_class_def& d = js_promise_class_defs[i];
      cd.finalizer = d.finalizer;
      cd.gc_mark = d.gc_mark;
      cd.call = d.call;
      JS_NewClass1(rt, JS_CLASS_PROMISE + i, &cd, d.name);
    }
  }
  JSValue proto = JS_NewObject(ctx);
  JS_SetClassProto(ctx, JS_CLASS_PROMISE, proto);
  JS_SetPropertyFunctionList(ctx, proto, js_promise_proto_funcs,
                             sizeof(js_promise_proto_funcs) / sizeof(js_promise_proto_funcs[0]));
  JSValue ctor = JS_NewCFunction2(ctx, js_promise_ctor, "Promise", 1, JS_CFUNC_constructor, 0);
  JS_FreeValue(ctx, ctx->promise_ctor);
  // The context keeps its own reference to the intrinsic constructor, which js_promise_finally
  // uses as the default species; a script that replaces the global Promise does not affect it.
  ctx->promise_ctor = JS_DupValue(ctx, ctor);
  JS_SetPropertyFunctionList(ctx, ctor, js_promise_funcs, sizeof(js_promise_funcs) / sizeof(js_promise_funcs[0]));
  JS_NewGlobalCConstructor2(ctx, ctor, "Promise", proto);
  js_init_async_prototypes(ctx);
}
