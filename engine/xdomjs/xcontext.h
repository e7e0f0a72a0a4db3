// dvjs::xcontext: the per-call handle of the script host. A generated
// wrapper builds one on its stack for each call from script into native
// code; it is a virtual table and the borrowed engine context, and it
// answers - through the script context object stored as the engine
// context's opaque pointer (the document's `dvjs::context`, which derives
// from this class) - which document and view the running script belongs
// to. It also carries the conversion family of xconv.h as members.
//
// Forwarded operations ask the context object for the answer; without one
// (a bare engine context, as in tests of the conversions) they answer the
// neutral result, and reports go to the process-wide debug output. The
// script still running in the engine context of a closed context object
// gets the neutral answers too (no document, no view), without a report,
// and is trusted with nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>

#include "engine/html/resources/html_trust.h"
#include "engine/html/style/html_element_context.h"
#include "engine/jsengine/dvjs_engine.h"
#include "engine/tool/tl_string_t.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xjs_errors.h"
#include "engine/xdomjs/xjs_handles.h"
#include "engine/xdomjs/xjs_runtime.h"

namespace gool {
class resolution_provider;
}

namespace tool::async {
class dispatch;
}

namespace dvjs {

class xcontext : public html::context {
 public:
  explicit xcontext(JSContext* c) : context(c) {}
  // The engine context of the document's script context; the document must
  // have one.
  explicit xcontext(html::document* d);
  ~xcontext() override = default;
  xcontext(const xcontext&) = delete;
  xcontext& operator=(const xcontext&) = delete;

  operator JSContext*() const { return context; }

  // --- answers of the script context object ----------------------------------------------
  html::document* get_document() const override;
  html::view* get_view() const override;
  // The view's asynchronous dispatcher; null without a view.
  virtual tool::async::dispatch* get_dispatch() const;
  // The context's id counter: 1, 2, 3 ... never reused.
  virtual uint64_t next_id();
  // Keeps a node alive for scripts; 1 when it was taken.
  virtual int hold_detached(tool::handle<html::node> n);
  // The blank "about:blank" document that the `Document` prototype stands
  // for in this context, made on first use; null without a context object.
  virtual html::document* blank_document();
  // A node now keeps its script object of this context; the context lets
  // every such node release its object when it shuts down, so that a node
  // outside the tree does not keep its object (and the object it) for ever.
  virtual void note_bound_node(html::node* n) {}
  // A node the running script takes out of the tree, with what hangs below
  // it: the document context keeps it for its next sweep.
  virtual void note_removed(html::node* n) {}
  // The sweep of what scripts took out of the tree: the subtrees whose
  // script objects nothing could tell from new ones, and which nothing but
  // the tree reaches, let go of those objects and go (xdoc_context.h).
  // `done`: the script that ran has returned to the host.
  virtual void let_go_removed(bool done) {}
  // A Uint8Array (Uint8ClampedArray) over a copy of the bytes.
  virtual JSValue new_uint8_clamped_array(tool::slice<unsigned char> bytes);
  virtual JSValue new_uint8_array(tool::slice<unsigned char> bytes);
  // The signal bindings' dependency-tracking frame and running effect; the
  // setters answer what they replace.
  virtual void* get_observer();
  virtual void* set_observer(void* o);
  virtual tool::handle<tool::resource> get_signal();
  virtual tool::handle<tool::resource> set_signal(tool::handle<tool::resource> s);
  // The effects made in the context; they live as long as it.
  virtual tool::array<tool::handle<tool::resource>>& signal_queue();
  // Asks the module URL resolver a script of the context's party installed
  // for the URL of `module` imported from `base`; false when there is none
  // or it gave no string.
  virtual bool resolve_module_url(tool::slice<char> base, tool::slice<char> module, tool::string& out);
  // The URL of the context's document ("" without one).
  virtual tool::string document_url() const;
  // What the engine trusts the running script with (html_trust.h): its
  // document's trust; a context of no document at all (the application's
  // start script) is trusted, the script of a closed context is not.
  virtual html::trust trust_level() const;
  // Whom the running script acts for (xparty.h): its document context's
  // party; a context of no document at all acts for the application, the
  // script of a closed context for nobody (html::no_origin).
  virtual html::origin_id party() const;
  // The origin of the context's document; the application's party without
  // a document, no_origin for a closed context.
  virtual html::origin_id origin() const;
  // Names the context's document as the requester of a request made on its
  // behalf, and limits the request to the context's trust (which holds when
  // the document is gone); an untrusted one names the origin of the
  // context's document URL as its own (html_cors.h).
  void name_as_requester(html::request* rq) const;
  // The bytes of a module or script file; false when it cannot be had.
  virtual bool load_module_file(tool::slice<char> url, tool::array<unsigned char>& out);
  // Reports an exception no script can catch any more: the document
  // context hands it to the console; here, its text goes to the debug
  // output with channel 3.
  virtual void report_exception(JSValueConst exception);
  // The same report for the idle step: when the script reporter itself
  // throws, its exception is dropped unreported and exec_exception is
  // thrown, so that the step can end there.
  virtual void report_exception_or_throw(JSValueConst exception);
  virtual void report_unhandled_rejection(JSValueConst reason);
  // A promise was rejected with no handler (`handled` false), or got its
  // first handler afterwards (true). The document context keeps such
  // rejections until the script that made them and the jobs it queued have
  // run, then reports those still unhandled; here, an unhandled rejection
  // is reported at once.
  virtual void track_rejection(JSValueConst promise, JSValueConst reason, bool handled);
  // Reports the kept rejections that are still unhandled.
  virtual void report_rejections();
  // Runs the task on the UI thread of the context's view and answers its
  // answer: at once when the caller is on that thread, otherwise posted and
  // waited for within the view's call limit; false when the limit passed
  // (a task that runs after its caller stopped waiting must only touch what
  // it owns). Without a view, at once on the calling thread.
  virtual bool run_on_ui_thread(std::function<bool()> task);
  // Queues the task for the UI thread; with `wait`, waits as above. Without
  // a view, runs it at once.
  virtual void exec_on_ui_thread(std::function<bool()> task, bool wait);
  // Promise jobs never run where they arise: when the runtime has pending
  // jobs, the context's view is asked to wake its UI thread, whose idle
  // step runs them (run_pending_jobs). With no jobs left to run and no
  // script frame running, the rejections still unhandled are reported
  // (a native call inside a script leaves them to the script's return,
  // which may still attach their handlers). Called where a script has
  // returned to the host; with no script frame left running, the document
  // context first sweeps what the script took out of the tree.
  void schedule_pending_jobs();

  // --- conversions (xconv.h) ----------------------------------------------------------------
  template <class T> T from_js(JSValueConst v) const { return dvjs::from_js<T>(context, v); }
  template <class T> T from_arg(JSValueConst* argv, int argc) const { return dvjs::from_arg<T>(context, argv, argc); }
  template <class T> JSValue to_js(const T& v) const { return dvjs::to_js<T>(context, v); }

  // Reads a property and converts it; the forms with a default answer it
  // for an undefined property.
  template <class T> T get(const char* name, JSValueConst obj) const {
    hvalue v(JS_GetPropertyStr(context, obj, name));
    return from_js<T>(v);
  }
  template <class T> T get(const char* name, JSValueConst obj, const T& def) const {
    hvalue v(JS_GetPropertyStr(context, obj, name));
    if (JS_IsUndefined(v)) return def;
    return from_js<T>(v);
  }
  int get(JSAtom name, JSValueConst obj) const {
    hvalue v(JS_GetProperty(context, obj, name));
    return from_js<int>(v);
  }
  hvalue get_property(const char* name, JSValueConst obj) const {
    return hvalue(JS_GetPropertyStr(context, obj, name));
  }

  // Calls a script function with native arguments (converted by to_js;
  // held values pass with a reference of their own) and converts the result
  // to R. Pending jobs are scheduled whatever the outcome; a call that threw
  // throws exec_exception with the script's exception still pending.
  template <class R, class... A> R call(JSValueConst fn, JSValueConst self, const A&... args) {
    hvalue held[sizeof...(A) + 1] = {hvalue(to_js<A>(args))...};
    JSValue raw[sizeof...(A) + 1] = {held[0].value()};
    for (size_t i = 0; i < sizeof...(A); ++i) raw[i] = held[i];
    hvalue r(JS_Call(context, fn, self, int(sizeof...(A)), raw));
    schedule_pending_jobs();
    if (JS_IsException(r)) throw exec_exception();
    if constexpr (!std::is_void_v<R>) return from_js<R>(r);
  }

  // Formats the values after the format (xformat.h); throws
  // om::type_error "int expected" when a "*" value is no integer.
  void format(tool::ustring& out, tool::slice<char16_t> fmt, int argc, JSValueConst* argv) const;
  // The value's JSON text ("undefined" when it has none, "[object]" when
  // it cannot be written), indented by `indent` spaces when not 0.
  void to_json(tool::ustring& out, JSValueConst v, int indent) const;

  static bool is_exception(JSValueConst v) { return JS_IsException(v); }
  bool is_function(JSValueConst v) const { return JS_IsFunction(context, v); }
  static bool is_object(JSValueConst v) { return JS_IsObject(v); }
  static bool is_string(JSValueConst v) { return JS_IsString(v); }

  // Typed tests of the bindings.
  static bool is_int(JSValueConst v) { return JS_VALUE_GET_TAG(v) == JS_TAG_INT; }
  static bool is_bool(JSValueConst v) { return JS_IsBool(v); }
  static bool is_number(JSValueConst v) { return JS_IsNumber(v) || JS_VALUE_GET_TAG(v) == JS_TAG_BIG_INT; }
  bool is_tagged_array(JSValueConst v) const { return JS_IsArrayWithTag(context, v) > 0; }
  static bool try_get_int(JSValueConst v, int& out);
  static bool try_get_float(JSValueConst v, float& out);
  bool try_get_text(JSValueConst v, tool::string& out) const;
  bool try_get_color(JSValueConst v, gool::color_v& out) const;
  bool try_get_length(JSValueConst v, html::length_v& out) const;

  // A rectangle of device pixels (x1, y1, x2, y2) in the script form the
  // name asks for: "xywh" (also "rectw", "ltwh"), "Rect", "position",
  // "Point", "dimension", "Size", one of its sides or "width"/"height", else
  // [x1, y1, x2, y2]. Unless `device_pixels`, coordinates are first made
  // device-independent with the resolution's dots per inch.
  void rect_to_js(hvalue& out, gool::resolution_provider* resolution, const char* form, rect_f r,
                  bool device_pixels) const;

  hvalue global_object() const { return hvalue(JS_GetGlobalObject(context)); }
  binding_atoms& atoms() const { return xruntime::of(context).atoms; }

  // The script context object of an engine context, or null. A context
  // object that has closed is null too: the script still running in its
  // engine context (the rest of the call that replaced its document, a job
  // queued before, a function another context kept) has no document, view
  // or reports any more.
  static xcontext* host_of(JSContext* ctx) {
    xcontext* h = static_cast<xcontext*>(JS_GetContextOpaque(ctx));
    return h && h->context ? h : nullptr;
  }
  // Whether the engine context's script context object has closed. The
  // natives a closed context calls fail with throw_closed's error, so that
  // such a script neither acts on the view it had nor keeps running on
  // answers meant for a live one. One load and a test: every wrapped call
  // asks.
  static bool is_closed(JSContext* ctx) {
    const xcontext* h = static_cast<const xcontext*>(JS_GetContextOpaque(ctx));
    return h && !h->context;
  }
  // Throws the InternalError "script context closed"; the exception marker.
  static JSValue throw_closed(JSContext* ctx);

  // The text of an exception for reports: an Error's "message" and, when
  // there is one, a line feed and its "stack"; "exception" for a thrown
  // value that is no Error.
  tool::string exception_text(JSValueConst exception) const;

  // The ring of the context's object proxies (null: the proxies of this
  // context stay in no ring).
  virtual tool::l2elem<tool::object_proxy>* proxy_ring();

  JSContext* context;

 private:
  xcontext* host() const {
    xcontext* h = host_of(context);
    return h == this ? nullptr : h;
  }
  // A per-call handle over the engine context of a closed context: its
  // forwards answer neutrally without a report, and it is trusted for
  // nothing.
  bool closed() const { return context && is_closed(context); }
};

// The engine context's exception, handed to its context's report.
void report_js_exception(JSContext* ctx, JSValueConst exception);

// The idle step's share of script work: runs at most `max_jobs` pending
// jobs of the runtime, oldest first (the jobs of every context of the
// runtime in one queue; the jobs of a context whose view a script's own wait
// holds stay queued, in order, until it ends), reporting the exception of a job that threw
// through its context; a job whose context is not given back is not
// reported. A reporter that throws ends the batch. Then each context that
// ran a job wakes its view again while jobs remain, or reports its
// unhandled rejections. Answers how many jobs were taken, failing ones
// included.
int run_pending_jobs(JSRuntime* rt, int max_jobs = 10);

}  // namespace dvjs
