// Async functions, async generators and async-from-sync iterators.
//
// An async function call keeps its frame in a collector-known record and
// runs until its first await; each await attaches two resumer functions to
// the awaited value's promise, and the reaction job re-enters the frame.
// An async generator answers each next/return/throw with a promise at once
// and queues the request; the drain runs the body for the oldest request
// until it must wait, and every yield, completion or error settles the
// oldest request.
#include "engine/jsengine/builtins/js_builtin_async.h"
#include "engine/jsengine/builtins/js_builtin_generator.h"
#include "engine/jsengine/builtins/js_builtin_helpers.h"
#include "engine/jsengine/builtins/js_builtin_promise.h"
#include "engine/jsengine/core/js_atom.h"
#include "engine/jsengine/core/js_call.h"
#include "engine/jsengine/core/js_class_ids.h"
#include "engine/jsengine/core/js_gc.h"
#include "engine/jsengine/core/js_list.h"
#include "engine/jsengine/core/js_object.h"
#include "engine/jsengine/core/js_realm.h"
#include "engine/jsengine/core/js_runtime.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/jsengine/interpreter/js_frame.h"
#include "engine/jsengine/interpreter/js_interp.h"

// The argument has to be a real array; for a pointer the division would give a meaningless count.
#define countof(tab) static_cast<int>(sizeof(tab) / sizeof((tab)[0]))

namespace {

// ---- async functions ------------------------------------------------------------------------------

// Drops the pending exception of a call whose failure is not reported.
void drop_result(JSContext* ctx, JSValue ret) {
  // Fetching the exception clears it from the context, so it does not show up as pending in code
  // that runs later.
  if (JS_IsException(ret))
    JS_FreeValue(ctx, JS_GetException(ctx));
  else
    JS_FreeValue(ctx, ret);
}

// Releases the frame but not the record, which resumers may still refer to. The flag makes a
// second call do nothing, and makes a resumer that fires later return at once.
void js_async_function_finish(JSRuntime* rt, JSAsyncFunctionRecord* s) {
  if (s->is_active) {
    async_func_free(rt, &s->func_state);
    s->is_active = false;
  }
}

// Fills resumers with the function for fulfilment at 0 and the one for rejection at 1. On -1 an
// exception is pending and the caller has nothing to release.
int js_async_function_make_resumers(JSContext* ctx, JSAsyncFunctionRecord* s, JSValue* resumers) {
  for (int i = 0; i < 2; i++) {
    // Adding i relies on the reject class id following directly after the resolve one;
    // js_async_function_resumer_call tells the two apart by that id.
    JSValue obj = JS_NewObjectProtoClass(ctx, ctx->function_proto, JS_CLASS_ASYNC_FUNCTION_RESOLVE + i);
    if (JS_IsException(obj)) {
      if (i == 1) JS_FreeValue(ctx, resumers[0]);
      return -1;
    }
    // Each resumer owns one count of the record. After js_async_function_call has dropped its own,
    // these counts are what keeps a waiting frame alive.
    s->header.ref_count++;
    JS_VALUE_GET_OBJ(obj)->u.async_function_data = s;
    resumers[i] = obj;
  }
  return 0;
}

// Ends the call with the pending exception as the rejection of its promise.
void js_async_function_reject(JSContext* ctx, JSAsyncFunctionRecord* s) {
  // Taking the error out of the context first lets the rejecting function run without a pending
  // exception.
  JSValue error = JS_GetException(ctx);
  JSValue ret = JS_Call(ctx, s->resolving_funcs[1], JS_UNDEFINED, 1, &error);
  JS_FreeValue(ctx, error);
  js_async_function_finish(ctx->rt, s);
  drop_result(ctx, ret);
}

// Runs the body from where it stands to its next await, return or throw.
// An uncaught error, or an await that cannot be set up, ends the call.
void js_async_function_step(JSContext* ctx, JSAsyncFunctionRecord* s) {
  // There are three outcomes: an exception, undefined for a return, or another value for an await.
  // In the last two the value concerned lies on top of the frame's stack.
  JSValue func_ret = async_func_resume(ctx, &s->func_state);
  if (JS_IsException(func_ret)) {
    js_async_function_reject(ctx, s);
    return;
  }
  JSStackFrame* sf = &s->func_state.frame;
  JSValue value = sf->cur_sp[-1];
  // The value now belongs to this function. Clearing the slot keeps the frame from releasing it
  // too, and leaves the place where a resumer puts the settled value.
  sf->cur_sp[-1] = JS_UNDEFINED;
  if (JS_IsUndefined(func_ret)) {
    // the body returned
    drop_result(ctx, JS_Call(ctx, s->resolving_funcs[0], JS_UNDEFINED, 1, &value));
    JS_FreeValue(ctx, value);
    js_async_function_finish(ctx->rt, s);
    return;
  }
  // an await: no derived promise is made for it
  JSValueConst arg = value;
  // A promise of the built-in constructor is used as it is and any other value is wrapped, so
  // awaiting 5 also continues from a reaction job and not at once.
  JSValue promise = js_promise_resolve(ctx, ctx->promise_ctor, 1, &arg, 0);
  JS_FreeValue(ctx, value);
  if (JS_IsException(promise)) {
    js_async_function_reject(ctx, s);
    return;
  }
  JSValue resumers[2];
  if (js_async_function_make_resumers(ctx, s, resumers) < 0) {
    JS_FreeValue(ctx, promise);
    js_async_function_reject(ctx, s);
    return;
  }
  // The undefined pair stands where the functions of a derived promise would go. The handlers are
  // in the order fulfilled, rejected.
  JSValueConst cap[2] = {JS_UNDEFINED, JS_UNDEFINED};
  JSValueConst handlers[2] = {resumers[0], resumers[1]};
  int ret = js_promise_add_reactions(ctx, promise, handlers, cap);
  JS_FreeValue(ctx, promise);
  // The local references are dropped on success and failure alike. After a failure the frame is
  // still active, so the rejection below can end the call properly.
  JS_FreeValue(ctx, resumers[0]);
  JS_FreeValue(ctx, resumers[1]);
  if (ret < 0) js_async_function_reject(ctx, s);
}

// ---- async generators --------------------------------------------------------------------------------

enum JSAsyncGeneratorStateEnum {
  // The parameters are set up but the body has not been entered; a return or throw request ends
  // the generator here without running any of it.
  JS_ASYNC_GENERATOR_STATE_SUSPENDED_START,
  // Stopped at a plain yield, where a throw request is raised as an exception.
  JS_ASYNC_GENERATOR_STATE_SUSPENDED_YIELD,
  // Stopped inside a yield*, where a throw request is passed in as a value with its type, leaving
  // the delegation code to deal with it.
  JS_ASYNC_GENERATOR_STATE_SUSPENDED_YIELD_STAR,
  // Also holds while the body waits at an await, so that new requests are queued and do not
  // re-enter the frame.
  JS_ASYNC_GENERATOR_STATE_EXECUTING,
  // The frame is gone and the operand of a return request is being awaited; requests behind it
  // wait in the queue.
  JS_ASYNC_GENERATOR_STATE_AWAITING_RETURN,
  // The frame is gone and requests are answered without running any code of the body.
  JS_ASYNC_GENERATOR_STATE_COMPLETED,
};

// One call of next, return or throw. It owns its four values and lives from
// js_async_generator_enqueue until it is settled or the generator is destroyed.
struct JSAsyncGeneratorRequest {
  list_head link;
  int completion_type;  // JS_RESUME_NEXT, JS_RESUME_RETURN or JS_RESUME_THROW
  JSValue result;       // the argument of the call
  JSValue promise;      // what the caller got
  // Index 0 resolves and 1 rejects, so a reject flag can serve as the index.
  JSValue resolving_funcs[2];
};

// Owned by the generator object through its opaque pointer and destroyed by its finalizer. A
// counted back pointer would make the object keep itself alive.
struct JSAsyncGeneratorRecord {
  JSObject* generator;              // back pointer, not counted
  int state;                        // JSAsyncGeneratorStateEnum
  JSAsyncFunctionState func_state;  // valid in the states before awaiting-return
  list_head queue;                  // of JSAsyncGeneratorRequest; the first is being worked for
};

// Tells whether func_state may be used or released. It reads the state, so a caller has to ask
// before it moves the state to completed.
bool frame_is_valid(const JSAsyncGeneratorRecord* s) {
  return s->state != JS_ASYNC_GENERATOR_STATE_COMPLETED && s->state != JS_ASYNC_GENERATOR_STATE_AWAITING_RETURN;
}

// The request must be off the queue already. It works from the runtime because the finalizer,
// which has no context, reaches it as well.
void free_request(JSRuntime* rt, JSAsyncGeneratorRequest* req) {
  JS_FreeValueRT(rt, req->result);
  JS_FreeValueRT(rt, req->promise);
  JS_FreeValueRT(rt, req->resolving_funcs[0]);
  JS_FreeValueRT(rt, req->resolving_funcs[1]);
  js_free_rt(rt, req);
}

// Releases waiting requests without settling their promises. It serves the finalizer as well as a
// creation that failed halfway.
void js_async_generator_destroy(JSRuntime* rt, JSAsyncGeneratorRecord* s) {
  list_head *el, *el1;
  // The safe form of the loop remembers the next link, since the current request is freed inside
  // it.
  list_for_each_safe(el, el1, &s->queue) {
    JSAsyncGeneratorRequest* req = list_entry(el, JSAsyncGeneratorRequest, link);
    list_del(&req->link);
    free_request(rt, req);
  }
  if (frame_is_valid(s)) async_func_free(rt, &s->func_state);
  js_free_rt(rt, s);
}

// Releases the frame before changing the state, as frame_is_valid would otherwise report it gone
// and it would leak. Closing twice is harmless.
void js_async_generator_close(JSContext* ctx, JSAsyncGeneratorRecord* s) {
  if (frame_is_valid(s)) async_func_free(ctx->rt, &s->func_state);
  s->state = JS_ASYNC_GENERATOR_STATE_COMPLETED;
}

void js_async_generator_settle_first(JSContext* ctx, JSAsyncGeneratorRecord* s, bool is_reject, JSValueConst value) {
  if (list_empty(&s->queue)) return;  // every request is settled exactly once
  JSAsyncGeneratorRequest* req = list_entry(s->queue.next, JSAsyncGeneratorRequest, link);
  // Unlinked before the call: settling a promise can run script that asks this generator for more,
  // and that must not find the same request at the head again.
  list_del(&req->link);
  drop_result(ctx, JS_Call(ctx, req->resolving_funcs[is_reject], JS_UNDEFINED, 1, &value));
  free_request(ctx->rt, req);
}

// The reason is borrowed; the caller still releases its own reference afterwards.
void js_async_generator_reject_first(JSContext* ctx, JSAsyncGeneratorRecord* s, JSValueConst reason) {
  js_async_generator_settle_first(ctx, s, true, reason);
}

void js_async_generator_resolve_first(JSContext* ctx, JSAsyncGeneratorRecord* s, JSValueConst value, bool done) {
  // js_create_iterator_result takes over a reference, hence the duplicate; the value passed in
  // remains the caller's.
  JSValue result = js_create_iterator_result(ctx, JS_DupValue(ctx, value), done);
  if (JS_IsException(result)) {
    // the result object could not be made: the request fails with that error
    JSValue error = JS_GetException(ctx);
    js_async_generator_reject_first(ctx, s, error);
    JS_FreeValue(ctx, error);
    return;
  }
  js_async_generator_settle_first(ctx, s, false, result);
  JS_FreeValue(ctx, result);
}

// Declared ahead because the two sides need each other: the drain sets up resumers, and a resumer
// calls the drain.
JSValue js_async_generator_resumer(JSContext* ctx, JSValueConst, int, JSValueConst* argv, int magic, JSValue* data);

// Two functions that resume the generator once a promise settles: magic 0
// / 1 after an await of the body, 2 / 3 after the operand of a return
// request of a completed generator.
int js_async_generator_make_resumers(JSContext* ctx, JSAsyncGeneratorRecord* s, JSValue* resumers, bool after_return) {
  // The function data carries the generator object and not the record; the resumer gets the record
  // back through the object's opaque pointer.
  JSValueConst gen = JS_MKPTR(JS_TAG_OBJECT, s->generator);
  for (int i = 0; i < 2; i++) {
    resumers[i] = JS_NewCFunctionData(ctx, js_async_generator_resumer, 1, i + 2 * after_return, 1, &gen);
    if (JS_IsException(resumers[i])) {
      if (i == 1) JS_FreeValue(ctx, resumers[0]);
      return -1;
    }
  }
  return 0;
}

// Returns 0 once both reactions are attached. A negative result leaves an exception pending, which
// the caller raises in the body or uses to reject the request.
int await_with_resumers(JSContext* ctx, JSAsyncGeneratorRecord* s, JSValueConst value, bool after_return) {
  JSValue promise = js_promise_resolve(ctx, ctx->promise_ctor, 1, &value, 0);
  if (JS_IsException(promise)) return -1;
  JSValue resumers[2];
  if (js_async_generator_make_resumers(ctx, s, resumers, after_return) < 0) {
    JS_FreeValue(ctx, promise);
    return -1;
  }
  JSValueConst cap[2] = {JS_UNDEFINED, JS_UNDEFINED};
  JSValueConst handlers[2] = {resumers[0], resumers[1]};
  int ret = js_promise_add_reactions(ctx, promise, handlers, cap);
  JS_FreeValue(ctx, promise);
  JS_FreeValue(ctx, resumers[0]);
  JS_FreeValue(ctx, resumers[1]);
  return ret;
}

int js_async_generator_await_value(JSContext* ctx, JSAsyncGeneratorRecord* s, JSValueConst value) {
  return await_with_resumers(ctx, s, value, false);
}

// Awaiting the operand means that return(p) on a finished generator answers with the value p
// settles to, not with p itself.
int js_async_generator_await_return(JSContext* ctx, JSAsyncGeneratorRecord* s, JSValueConst value) {
  return await_with_resumers(ctx, s, value, true);
}

// Works through the queue until it is empty or the body must wait.
void js_async_generator_drain(JSContext* ctx, JSAsyncGeneratorRecord* s) {
  // Each round serves the oldest request, and some rounds merely change the state and come back to
  // it. For return(5) before the start, round one closes the generator and round two, now in the
  // completed state, awaits 5 and leaves.
  while (!list_empty(&s->queue)) {
    JSAsyncGeneratorRequest* req = list_entry(s->queue.next, JSAsyncGeneratorRequest, link);
    // Points into the record and may be followed only while the frame is valid, which the
    // completed branches respect by not touching it.
    JSStackFrame* sf = &s->func_state.frame;
    switch (s->state) {
      case JS_ASYNC_GENERATOR_STATE_EXECUTING:
        // entered from an await resumer, which placed the settled value or
        // the exception
        break;
      // The resumer for the awaited operand settles the first request and drains the rest.
      case JS_ASYNC_GENERATOR_STATE_AWAITING_RETURN: return;
      case JS_ASYNC_GENERATOR_STATE_SUSPENDED_START:
        // The argument of the first next is not handed to the body, as there is no yield
        // expression yet to receive it.
        if (req->completion_type == JS_RESUME_NEXT) {
          s->func_state.throw_flag = false;
          s->state = JS_ASYNC_GENERATOR_STATE_EXECUTING;
          break;
        }
        // The request stays at the head, and the next round answers it under the completed state.
        js_async_generator_close(ctx, s);
        continue;
      case JS_ASYNC_GENERATOR_STATE_COMPLETED:
        if (req->completion_type == JS_RESUME_NEXT) {
          js_async_generator_resolve_first(ctx, s, JS_UNDEFINED, true);
        } else if (req->completion_type == JS_RESUME_RETURN) {
          // Set before the await is prepared, because resolving the operand can run script that
          // calls this generator. A nested drain then returns at once instead of serving this same
          // request.
          s->state = JS_ASYNC_GENERATOR_STATE_AWAITING_RETURN;
          if (js_async_generator_await_return(ctx, s, req->result) == 0) return;
          // The await could not be set up, so nothing will resume: the state goes back and the
          // request is rejected with the pending error.
          s->state = JS_ASYNC_GENERATOR_STATE_COMPLETED;
          JSValue error = JS_GetException(ctx);
          js_async_generator_reject_first(ctx, s, error);
          JS_FreeValue(ctx, error);
        } else {
          // The request's own value is lent to the call; the request is freed after the rejecting
          // function has returned.
          js_async_generator_reject_first(ctx, s, req->result);
        }
        continue;
      default: {
        // suspended at a yield or inside a delegation
        JSValue value = JS_DupValue(ctx, req->result);
        // At a plain yield the error is made pending and the flag tells the resume to raise it
        // there. JS_Throw takes over the duplicate.
        if (req->completion_type == JS_RESUME_THROW && s->state == JS_ASYNC_GENERATOR_STATE_SUSPENDED_YIELD) {
          JS_Throw(ctx, value);
          s->func_state.throw_flag = true;
        } else {
          // The slot that the yield left undefined receives the argument, and the completion type
          // goes on top of it. The code after the yield takes both, so a return request can still
          // run finally blocks.
          sf->cur_sp[-1] = value;
          sf->cur_sp[0] = JS_NewInt32(ctx, req->completion_type);
          sf->cur_sp++;
          s->func_state.throw_flag = false;
        }
        s->state = JS_ASYNC_GENERATOR_STATE_EXECUTING;
        break;
      }
    }
    // run the body (state executing)
    for (;;) {
      JSValue func_ret = async_func_resume(ctx, &s->func_state);
      if (JS_IsException(func_ret)) {
        // The error is taken out before the frame is released, and the generator is closed before
        // the request is settled, so that script run by settling sees a completed generator.
        JSValue error = JS_GetException(ctx);
        js_async_generator_close(ctx, s);
        js_async_generator_reject_first(ctx, s, error);
        JS_FreeValue(ctx, error);
        break;
      }
      // The yielded, awaited or returned value is moved out of the frame. The undefined left
      // behind marks the slot that the next resume fills.
      JSValue value = sf->cur_sp[-1];
      sf->cur_sp[-1] = JS_UNDEFINED;
      if (JS_IsUndefined(func_ret)) {
        // the body returned
        js_async_generator_close(ctx, s);
        js_async_generator_resolve_first(ctx, s, value, true);
        JS_FreeValue(ctx, value);
        break;
      }
      // Tells an await from the two kinds of yield.
      int code = JS_VALUE_GET_INT(func_ret);
      if (code == FUNC_RET_AWAIT) {
        int ret = js_async_generator_await_value(ctx, s, value);
        JS_FreeValue(ctx, value);
        // The state remains executing while waiting, which is why js_async_generator_enqueue
        // merely queues in the meantime.
        if (ret == 0) return;  // a resumer goes on later
        // the error is raised at the await
        s->func_state.throw_flag = true;
        // Resumes the body again with the exception pending, so that a try block around the await
        // can catch it.
        continue;
      }
      // The state changes before the promise is resolved, so the generator already counts as
      // suspended if resolving calls back into it.
      s->state = code == FUNC_RET_YIELD_STAR ? JS_ASYNC_GENERATOR_STATE_SUSPENDED_YIELD_STAR
                                             : JS_ASYNC_GENERATOR_STATE_SUSPENDED_YIELD;
      js_async_generator_resolve_first(ctx, s, value, false);
      JS_FreeValue(ctx, value);
      // Leaves the body's loop alone; the outer loop then takes the next request. Several next
      // calls queued during an await are thus answered in turn without another call from outside.
      break;
    }
  }
}

JSValue js_async_generator_resumer(JSContext* ctx, JSValueConst, int, JSValueConst* argv, int magic, JSValue* data) {
  JSAsyncGeneratorRecord* s = static_cast<JSAsyncGeneratorRecord*>(JS_GetOpaque(data[0], JS_CLASS_ASYNC_GENERATOR));
  if (!s) return JS_UNDEFINED;
  if (magic >= 2) {
    // the operand of a return request settled
    s->state = JS_ASYNC_GENERATOR_STATE_COMPLETED;
    // The operand's outcome answers the waiting request: magic 3 rejects with the reason, and
    // magic 2 resolves with the value and done set to true.
    if (!list_empty(&s->queue)) {
      if (magic & 1)
        js_async_generator_reject_first(ctx, s, argv[0]);
      else
        js_async_generator_resolve_first(ctx, s, argv[0], true);
    }
  } else {
    // an await of the body settled; only an executing frame is waiting
    if (s->state != JS_ASYNC_GENERATOR_STATE_EXECUTING) return JS_UNDEFINED;
    // The flag and the value go together: after a rejection the resume raises the pending
    // exception, otherwise it finds the settled value in the slot the await emptied.
    s->func_state.throw_flag = magic & 1;
    if (magic & 1)
      JS_Throw(ctx, JS_DupValue(ctx, argv[0]));
    else
      s->func_state.frame.cur_sp[-1] = JS_DupValue(ctx, argv[0]);
  }
  // After an await the drain takes its executing case and runs the body; after a return operand it
  // serves the requests that queued up meanwhile.
  js_async_generator_drain(ctx, s);
  return JS_UNDEFINED;
}

// next (magic 0), return (1) and throw (2): a promise for the request.
JSValue js_async_generator_enqueue(JSContext* ctx, JSValueConst this_val, int, JSValueConst* argv, int magic) {
  // Queues the call as a request and starts the drain if the body is not busy, so answers come in
  // call order even when the caller does not wait between calls.
  JSValue funcs[2];
  JSValue promise = JS_NewPromise(ctx, funcs);
  if (JS_IsException(promise)) return promise;
  JSAsyncGeneratorRecord* s = static_cast<JSAsyncGeneratorRecord*>(JS_GetOpaque(this_val, JS_CLASS_ASYNC_GENERATOR));
  // A wrong receiver is reported by rejecting the returned promise, not by throwing to the caller.
  if (!s) {
    JS_ThrowTypeError(ctx, "not an AsyncGenerator object");
    JSValue error = JS_GetException(ctx);
    drop_result(ctx, JS_Call(ctx, funcs[1], JS_UNDEFINED, 1, &error));
    JS_FreeValue(ctx, error);
    JS_FreeValue(ctx, funcs[0]);
    JS_FreeValue(ctx, funcs[1]);
    return promise;
  }
  JSAsyncGeneratorRequest* req = static_cast<JSAsyncGeneratorRequest*>(js_mallocz(ctx, sizeof(*req)));
  if (!req) {
    JS_FreeValue(ctx, promise);
    JS_FreeValue(ctx, funcs[0]);
    JS_FreeValue(ctx, funcs[1]);
    return JS_EXCEPTION;
  }
  req->completion_type = magic;
  req->result = JS_DupValue(ctx, argv[0]);
  req->promise = JS_DupValue(ctx, promise);
  // The two functions move into the request without being duplicated, so from here on they are
  // released along with it.
  req->resolving_funcs[0] = funcs[0];
  req->resolving_funcs[1] = funcs[1];
  // Has to be linked before draining, because the drain takes its work from the queue alone.
  list_add_tail(&req->link, &s->queue);
  // An executing body must not be entered again. The drain that is running, or the one a resumer
  // will start, gets to this request in time.
  if (s->state != JS_ASYNC_GENERATOR_STATE_EXECUTING) js_async_generator_drain(ctx, s);
  return promise;
}

// ---- async-from-sync iterators ---------------------------------------------------------------------------

struct JSAsyncFromSyncRecord {
  // Both values are owned by the record. return and throw are looked up on this iterator at each
  // call, unlike next.
  JSValue sync_iter;
  JSValue next_method;  // read once at creation
};

// {value, done} once the value has settled; data: done.
JSValue js_async_from_sync_unwrap(JSContext* ctx, JSValueConst, int, JSValueConst* argv, int, JSValue* data) {
  // argv[0] is the settled value. done was fixed when the step was taken, so it travels as
  // function data until then.
  return js_create_iterator_result(ctx, JS_DupValue(ctx, argv[0]), JS_ToBool(ctx, data[0]));
}

// next (magic 0), return (1), throw (2) of an async-from-sync iterator.
JSValue js_async_from_sync_iterator_next(JSContext* ctx, JSValueConst this_val, int argc, JSValueConst* argv,
                                         int magic) {
  // Calls the synchronous iterator and returns a promise for its result. Errors from the iterator
  // reject that promise; failing to create the promise or to attach the reactions is thrown.
  JSValue funcs[2];
  JSValue promise = JS_NewPromise(ctx, funcs);
  if (JS_IsException(promise)) return promise;
  JSAsyncFromSyncRecord* s =
      static_cast<JSAsyncFromSyncRecord*>(JS_GetOpaque(this_val, JS_CLASS_ASYNC_FROM_SYNC_ITERATOR));
  JSValue outcome, method, value;
  bool is_reject = false;
  int done;
  if (!s) {
    JS_ThrowTypeError(ctx, "not an Async-from-Sync Iterator");
    goto reject;
  }
  if (magic == JS_RESUME_NEXT) {
    method = JS_DupValue(ctx, s->next_method);
  } else {
    method = JS_GetProperty(ctx, s->sync_iter, magic == JS_RESUME_RETURN ? JS_ATOM_return : JS_ATOM_throw);
    if (JS_IsException(method)) goto reject;
    // Without a return method the promise resolves to the argument with done set to true; without
    // a throw method it is rejected with the argument.
    if (JS_IsUndefined(method) || JS_IsNull(method)) {
      if (magic == JS_RESUME_RETURN) {
        outcome = js_create_iterator_result(ctx, JS_DupValue(ctx, argv[0]), true);
        if (JS_IsException(outcome)) goto reject;
      } else {
        outcome = JS_DupValue(ctx, argv[0]);
        is_reject = true;
      }
      goto settle;
    }
  }
  // With argc 0 nothing is passed on, so the inner method can tell a missing argument from
  // undefined.
  value = JS_IteratorNext2(ctx, s->sync_iter, method, argc >= 1 ? 1 : 0, argv, &done);
  JS_FreeValue(ctx, method);
  if (JS_IsException(value)) goto reject;
  // 2 means that value is still the iterator's result object, whose done and value have to be
  // read. With 0 or 1 the value is already the bare one and done is final.
  if (done == 2) {
    bool is_done;
    JSValue obj = value;
    value = JS_IteratorGetCompleteValue(ctx, obj, &is_done);
    // Released before the check, since the result object is no longer needed whether or not
    // reading it worked.
    JS_FreeValue(ctx, obj);
    if (JS_IsException(value)) goto reject;
    done = is_done;
  }
  {
    JSValueConst arg = value;
    // The value may itself be a promise: looping with for await over an array that holds p yields
    // what p settles to.
    JSValue wrapper = js_promise_resolve(ctx, ctx->promise_ctor, 1, &arg, 0);
    JS_FreeValue(ctx, value);
    if (JS_IsException(wrapper)) goto reject;
    JSValueConst slot = JS_NewBool(ctx, done);
    JSValue unwrap = JS_NewCFunctionData(ctx, js_async_from_sync_unwrap, 1, 0, 1, &slot);
    int ret = -1;
    if (!JS_IsException(unwrap)) {
      // There is no rejection handler, so a rejected value passes straight on to the returned
      // promise through cap.
      JSValueConst handlers[2] = {unwrap, JS_UNDEFINED};
      // The returned promise's own functions serve as the capability, so the reaction settles it
      // directly and no extra promise is needed.
      JSValueConst cap[2] = {funcs[0], funcs[1]};
      ret = js_promise_add_reactions(ctx, wrapper, handlers, cap);
    }
    // Also reached when creating the function failed; releasing the exception marker does nothing.
    JS_FreeValue(ctx, unwrap);
    JS_FreeValue(ctx, wrapper);
    JS_FreeValue(ctx, funcs[0]);
    JS_FreeValue(ctx, funcs[1]);
    if (ret < 0) {
      JS_FreeValue(ctx, promise);
      return JS_EXCEPTION;
    }
    return promise;
  }
reject:
  // Turns the pending exception into the outcome and goes on into settle, which the branches with
  // a ready outcome enter directly.
  outcome = JS_GetException(ctx);
  is_reject = true;
settle:
  drop_result(ctx, JS_Call(ctx, funcs[is_reject], JS_UNDEFINED, 1, &outcome));
  JS_FreeValue(ctx, outcome);
  JS_FreeValue(ctx, funcs[0]);
  JS_FreeValue(ctx, funcs[1]);
  return promise;
}

// ---- prototypes ----------------------------------------------------------------------------------------

const JSCFunctionListEntry js_async_function_proto_funcs[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "AsyncFunction", JS_PROP_CONFIGURABLE),
};

const JSCFunctionListEntry js_async_iterator_proto_funcs[] = {
    JS_CFUNC_DEF("[Symbol.asyncIterator]", 0, js_iterator_proto_iterator),
};

// One function serves the three methods. The magic is the resume code, from which it chooses the
// inner method to call.
const JSCFunctionListEntry js_async_from_sync_iterator_proto_funcs[] = {
    JS_CFUNC_MAGIC_DEF("next", 1, js_async_from_sync_iterator_next, JS_RESUME_NEXT),
    JS_CFUNC_MAGIC_DEF("return", 1, js_async_from_sync_iterator_next, JS_RESUME_RETURN),
    JS_CFUNC_MAGIC_DEF("throw", 1, js_async_from_sync_iterator_next, JS_RESUME_THROW),
};

// The magic is stored as the request's completion_type and can end up on the body's stack, so the
// codes have to be those the interpreter expects.
const JSCFunctionListEntry js_async_generator_proto_funcs[] = {
    JS_CFUNC_MAGIC_DEF("next", 1, js_async_generator_enqueue, JS_RESUME_NEXT),
    JS_CFUNC_MAGIC_DEF("return", 1, js_async_generator_enqueue, JS_RESUME_RETURN),
    JS_CFUNC_MAGIC_DEF("throw", 1, js_async_generator_enqueue, JS_RESUME_THROW),
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "AsyncGenerator", JS_PROP_CONFIGURABLE),
};

const JSCFunctionListEntry js_async_generator_function_proto_funcs[] = {
    JS_PROP_STRING_DEF("[Symbol.toStringTag]", "AsyncGeneratorFunction", JS_PROP_CONFIGURABLE),
};

}  // namespace

// ---- call handlers, finalizers and marks of the classes ------------------------------------------------

JSValue js_async_function_call(JSContext* ctx, JSValueConst func_obj, JSValueConst this_obj, int argc,
                               JSValueConst* argv, int) {
  JSAsyncFunctionRecord* s = static_cast<JSAsyncFunctionRecord*>(js_mallocz(ctx, sizeof(*s)));
  if (!s) return JS_EXCEPTION;
  s->header.ref_count = 1;  // the creator's, dropped before returning
  // The collector has to know the record, since the frame, the promise functions and the resumers
  // can form a cycle through it.
  add_gc_object(ctx->rt, &s->header, JS_GC_OBJ_TYPE_ASYNC_FUNCTION);
  s->is_active = false;
  // Set before the promise is created, so that releasing the record after a failure there finds
  // defined values.
  s->resolving_funcs[0] = JS_UNDEFINED;
  s->resolving_funcs[1] = JS_UNDEFINED;
  JSValue promise = JS_NewPromise(ctx, s->resolving_funcs);
  if (JS_IsException(promise)) goto fail;
  if (async_func_init(ctx, &s->func_state, func_obj, this_obj, argc, argv)) goto fail;
  // Set once the frame exists; before this, releasing the record must not try to free a frame.
  s->is_active = true;
  // Runs the body up to its first await before the caller gets the promise. An error in it rejects
  // the promise instead of being thrown here.
  js_async_function_step(ctx, s);
  // If the body waits, the resumers hold the record; if it has ended, this can be the last count
  // and free it.
  js_async_function_release(ctx->rt, s);
  return promise;
fail:
  JS_FreeValue(ctx, promise);
  js_async_function_release(ctx->rt, s);
  return JS_EXCEPTION;
}

JSValue js_async_function_resumer_call(JSContext* ctx, JSValueConst func_obj, JSValueConst, int argc,
                                       JSValueConst* argv, int) {
  JSObject* p = JS_VALUE_GET_OBJ(func_obj);
  // The object's union holds the record that js_async_function_make_resumers stored there.
  JSAsyncFunctionRecord* s = p->u.async_function_data;
  // only a frame stopped at an await can take the settled value
  if (!s || !s->is_active) return JS_UNDEFINED;
  bool is_reject = p->class_id == JS_CLASS_ASYNC_FUNCTION_REJECT;
  JSValueConst arg = argc > 0 ? argv[0] : JS_UNDEFINED;
  // A rejection is raised at the await as an exception, so the body can catch it; a fulfilled
  // value becomes the result of the await expression.
  s->func_state.throw_flag = is_reject;
  if (is_reject)
    JS_Throw(ctx, JS_DupValue(ctx, arg));
  else
    s->func_state.frame.cur_sp[-1] = JS_DupValue(ctx, arg);
  js_async_function_step(ctx, s);
  return JS_UNDEFINED;
}

JSValue js_async_generator_function_call(JSContext* ctx, JSValueConst func_obj, JSValueConst this_obj, int argc,
                                         JSValueConst* argv, int) {
  JSAsyncGeneratorRecord* s = static_cast<JSAsyncGeneratorRecord*>(js_mallocz(ctx, sizeof(*s)));
  if (!s) return JS_EXCEPTION;
  s->state = JS_ASYNC_GENERATOR_STATE_SUSPENDED_START;
  // The queue must be a valid empty list before anything can fail, because the clean-up walks it.
  init_list_head(&s->queue);
  if (async_func_init(ctx, &s->func_state, func_obj, this_obj, argc, argv)) {
    // Marks the frame as absent, so that the clean-up does not release one that was not set up.
    s->state = JS_ASYNC_GENERATOR_STATE_COMPLETED;
    goto fail;
  }
  {
    // the parameter set-up, up to the initial stop
    JSValue r = async_func_resume(ctx, &s->func_state);
    // An error while evaluating default parameters is thrown by the call itself, as there is no
    // request yet to reject.
    if (JS_IsException(r)) goto fail;
    JS_FreeValue(ctx, r);
    JSValue obj = js_create_from_ctor(ctx, func_obj, JS_CLASS_ASYNC_GENERATOR);
    if (JS_IsException(obj)) goto fail;
    s->generator = JS_VALUE_GET_OBJ(obj);
    // From here the object owns the record and its finalizer destroys it; before this the fail
    // path does so.
    JS_SetOpaque(obj, s);
    return obj;
  }
fail:
  js_async_generator_destroy(ctx->rt, s);
  return JS_EXCEPTION;
}

// The opaque pointer can be null for an object that was not given a record.
void js_async_generator_finalizer(JSRuntime* rt, JSValue val) {
  JSAsyncGeneratorRecord* s = static_cast<JSAsyncGeneratorRecord*>(JS_VALUE_GET_OBJ(val)->u.opaque);
  if (s) js_async_generator_destroy(rt, s);
}

// Reports the values the record owns, so the collector can find cycles through queued requests and
// the frame. The back pointer is left out: it is not counted, and reporting it would upset the
// reference counts.
void js_async_generator_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func) {
  JSAsyncGeneratorRecord* s = static_cast<JSAsyncGeneratorRecord*>(JS_VALUE_GET_OBJ(val)->u.opaque);
  if (!s) return;
  list_head* el;
  list_for_each(el, &s->queue) {
    JSAsyncGeneratorRequest* req = list_entry(el, JSAsyncGeneratorRequest, link);
    JS_MarkValue(rt, req->result, mark_func);
    JS_MarkValue(rt, req->promise, mark_func);
    JS_MarkValue(rt, req->resolving_funcs[0], mark_func);
    JS_MarkValue(rt, req->resolving_funcs[1], mark_func);
  }
  // A released frame must not be walked, hence the same test as in js_async_generator_destroy.
  if (frame_is_valid(s)) async_func_mark(rt, &s->func_state, mark_func);
}

void js_async_from_sync_iterator_finalizer(JSRuntime* rt, JSValue val) {
  JSAsyncFromSyncRecord* s = static_cast<JSAsyncFromSyncRecord*>(JS_VALUE_GET_OBJ(val)->u.opaque);
  if (!s) return;
  JS_FreeValueRT(rt, s->sync_iter);
  JS_FreeValueRT(rt, s->next_method);
  js_free_rt(rt, s);
}

// Must name the same values that the finalizer releases; a field added to the record has to go
// into both.
void js_async_from_sync_iterator_mark(JSRuntime* rt, JSValueConst val, JS_MarkFunc* mark_func) {
  JSAsyncFromSyncRecord* s = static_cast<JSAsyncFromSyncRecord*>(JS_VALUE_GET_OBJ(val)->u.opaque);
  if (!s) return;
  JS_MarkValue(rt, s->sync_iter, mark_func);
  JS_MarkValue(rt, s->next_method, mark_func);
}

JSValue js_async_from_sync_iterator_new(JSContext* ctx, JSValueConst sync_iter) {
  // Read first, so that a throwing getter ends the call before anything was allocated.
  JSValue next_method = JS_GetProperty(ctx, sync_iter, JS_ATOM_next);
  if (JS_IsException(next_method)) return next_method;
  JSValue obj = JS_NewObjectProtoClass(ctx, ctx->class_proto[JS_CLASS_ASYNC_FROM_SYNC_ITERATOR],
                                       JS_CLASS_ASYNC_FROM_SYNC_ITERATOR);
  if (JS_IsException(obj)) {
    JS_FreeValue(ctx, next_method);
    return obj;
  }
  JSAsyncFromSyncRecord* s = static_cast<JSAsyncFromSyncRecord*>(js_malloc(ctx, sizeof(*s)));
  if (!s) {
    // The object has no record yet, and its finalizer accepts that, so next_method has to be
    // released separately.
    JS_FreeValue(ctx, obj);
    JS_FreeValue(ctx, next_method);
    return JS_EXCEPTION;
  }
  // The iterator is borrowed from the caller and so duplicated, while the reference from the
  // property read simply moves into the record.
  s->sync_iter = JS_DupValue(ctx, sync_iter);
  s->next_method = next_method;
  JS_SetOpaque(obj, s);
  return obj;
}

// ---- installer (the async steps of JS_InitPromise) -------------------------------------------------------

void js_init_async_prototypes(JSContext* ctx) {
  // AsyncFunction.prototype and the AsyncFunction constructor (no global)
  JSValue async_func_proto = JS_NewObjectProto(ctx, ctx->function_proto);
  // The context takes over the reference to the prototype. The local variable is still used below
  // but is not released.
  JS_SetClassProto(ctx, JS_CLASS_ASYNC_FUNCTION, async_func_proto);
  JSValue ctor = js_new_function_kind_ctor(ctx, "AsyncFunction", 2);
  JS_SetPropertyFunctionList(ctx, async_func_proto, js_async_function_proto_funcs,
                             countof(js_async_function_proto_funcs));
  // Links the two both ways: prototype on the constructor with no flags, so it is fixed, and
  // constructor on the prototype as configurable. The latter keeps the constructor alive once the
  // local reference is dropped.
  JS_SetConstructor2(ctx, ctor, async_func_proto, 0, JS_PROP_CONFIGURABLE);
  JS_FreeValue(ctx, ctor);

  // %AsyncIteratorPrototype%
  JS_FreeValue(ctx, ctx->async_iterator_proto);
  // Has to come before the two prototypes below, which inherit from it.
  ctx->async_iterator_proto = JS_NewObject(ctx);
  JS_SetPropertyFunctionList(ctx, ctx->async_iterator_proto, js_async_iterator_proto_funcs,
                             countof(js_async_iterator_proto_funcs));

  // the async-from-sync iterator prototype
  JSValue proto = JS_NewObjectProto(ctx, ctx->async_iterator_proto);
  JS_SetClassProto(ctx, JS_CLASS_ASYNC_FROM_SYNC_ITERATOR, proto);
  JS_SetPropertyFunctionList(ctx, proto, js_async_from_sync_iterator_proto_funcs,
                             countof(js_async_from_sync_iterator_proto_funcs));

  // the AsyncGenerator prototype
  JSValue async_gen_proto = JS_NewObjectProto(ctx, ctx->async_iterator_proto);
  JS_SetClassProto(ctx, JS_CLASS_ASYNC_GENERATOR, async_gen_proto);
  JS_SetPropertyFunctionList(ctx, async_gen_proto, js_async_generator_proto_funcs,
                             countof(js_async_generator_proto_funcs));

  // AsyncGeneratorFunction.prototype and its constructor (no global)
  JSValue async_gen_func_proto = JS_NewObjectProto(ctx, ctx->function_proto);
  JS_SetClassProto(ctx, JS_CLASS_ASYNC_GENERATOR_FUNCTION, async_gen_func_proto);
  ctor = js_new_function_kind_ctor(ctx, "AsyncGeneratorFunction", 3);
  JS_SetPropertyFunctionList(ctx, async_gen_func_proto, js_async_generator_function_proto_funcs,
                             countof(js_async_generator_function_proto_funcs));
  // Here the generator function prototype takes the constructor's role: its prototype property is
  // the AsyncGenerator prototype, whose constructor property points back to it. Both links are
  // configurable.
  JS_SetConstructor2(ctx, async_gen_func_proto, async_gen_proto, JS_PROP_CONFIGURABLE, JS_PROP_CONFIGURABLE);
  JS_SetConstructor2(ctx, ctor, async_gen_func_proto, 0, JS_PROP_CONFIGURABLE);
  JS_FreeValue(ctx, ctor);
}
