// The script side of resource requests: the global `fetch`, the classes
// "Request" and "Response" over one html::request, and the script hooks
// through which a view lets scripts watch and serve its requests.
//
// A "Request" or "Response" object holds one reference to its request;
// every conversion makes a new object, so several may share a request.
// `fetch` issues through the calling context's view: asynchronously (a
// promise of a "Response"; a failure below HTTP - status 0, an abort, a
// refused connection, a body past its bound or one that does not decode
// (html::request_failure) - rejects with a TypeError naming the URL and the
// status or the cause, whose "request" is the "Request") or, with a true "sync"
// in its init object, by waiting until the request is delivered (at most
// 60 s, see load_and_wait; then `false`). A context without a view has
// nowhere to issue: `fetch` throws a TypeError. A script's requests are in
// "cors" mode (init's "mode" and "credentials" may say otherwise); in a
// context the engine does not trust the origin rules of html_cors.h hold
// for them, the forbidden request headers a page sets are dropped, and a
// forbidden method or a URL holding credentials throws. A refused request
// rejects with "fetch of URL was refused: " and the rule. "type" of a
// Response is "basic", "cors" or "opaque" (which reads as status 0, not
// ok, with no URL, headers or body).
//
// Everything here runs on the thread of the script context.
#pragma once

#include "engine/html/resources/html_request.h"
#include "engine/jsengine/dvjs_engine.h"

namespace html {
class element;
class view;
}  // namespace html

namespace dvjs {

// Registers "Request" (with the global function "fetch", which issues
// Requests) and "Response" on the context's global object; the last does
// both.
void register_request_class(JSContext* ctx);
void register_response_class(JSContext* ctx);
void register_request_classes(JSContext* ctx);

// New script objects for a request (null for none).
JSValue request_to_js(JSContext* ctx, html::request* rq);
JSValue response_to_js(JSContext* ctx, html::request* rq);
// The request of a "Request" object, or null.
html::request* request_of(JSValueConst v);
// A script's new request for a URL, resolved against the calling
// context's document, method GET, in "cors" mode (html_cors.h); null with
// a TypeError pending for a network URL the URL standard fails, or, in a
// context the engine does not trust, for one that holds credentials.
html::request* new_script_request(JSContext* ctx, const tool::string& url, int data_type);

// How long a synchronous fetch waits for its request.
constexpr int sync_fetch_limit_ms = 60000;
// How many waits of untrusted requesters may nest while the thread's
// windows keep running.
constexpr int max_nested_sync_waits = 4;
// Starts the request through the view and waits, within that limit, for
// its delivery; false when it did not come (or the window closed while it
// waited). The wait of a requester the engine does not trust, in a real
// window, runs the thread's message loop meanwhile, so other windows stay
// alive; a trusted one only runs the dispatcher. Either way the waiting
// view is held (html_script_wait.h): nothing else of its documents runs
// until the wait ends, and a close request of its window ends the wait
// (false).
bool load_and_wait(html::view* v, html::request* rq);

// The script hooks of a view's requests: the target is the element's
// script object (none made yet, or one another party's realm made:
// nothing happens, xparty.h) or, without an element,
// `window_object`; its "onrequest" (or, for a response, its
// "onrequestresponse") function is called with a new "Request" (or
// "Response") for the request. An exception of the handler is reported
// through the document's context and loading goes on.
void call_request_hook(html::view* v, html::element* e, html::request* rq, bool response, JSValueConst window_object);

}  // namespace dvjs
