// The per-call handle: forwarded answers of the script context object and
// the shared helpers.
#include "engine/xdomjs/xcontext.h"

#include <cmath>
#include <cstring>

#include "engine/gool/gool_resolution.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_cors.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/style/html_length.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_ustring.h"

namespace dvjs {

// Borrows the script context of the document's own context object. With no document, or one
// without such an object, the handle stays empty.
xcontext::xcontext(html::document* d) : context(nullptr) {
  xcontext* c = d ? dynamic_cast<xcontext*>(d->script_context.get()) : nullptr;
  TOOL_ASSERT(c);
  if (c) context = c->context;
}

// Like the forwarders below, this asks the object that `host()` finds for the context and falls
// back to a neutral answer when there is none.
html::document* xcontext::get_document() const {
  xcontext* h = host();
  return h ? h->get_document() : nullptr;
}

html::view* xcontext::get_view() const {
  xcontext* h = host();
  return h ? h->get_view() : nullptr;
}

tool::async::dispatch* xcontext::get_dispatch() const {
  xcontext* h = host();
  return h ? h->get_dispatch() : nullptr;
}

// A missing host is expected once the context has closed, so the assertion fires only when it is
// missing for another reason. The assertion's value is part of the condition, and `&&` binds
// tighter than `?:`, so both must hold before the host is called.
uint64_t xcontext::next_id() {
  xcontext* h = host();
  return TOOL_ASSERT(h || closed()) && h ? h->next_id() : 0;
}

int xcontext::hold_detached(tool::handle<html::node> n) {
  xcontext* h = host();
  return TOOL_ASSERT((h || closed()) && "ptr") && h ? h->hold_detached(static_cast<tool::handle<html::node>&&>(n)) : 0;
}

html::document* xcontext::blank_document() {
  xcontext* h = host();
  return h ? h->blank_document() : nullptr;
}

// The caller gets either an array or the exception marker with an error pending, never an empty
// value, so it can return the result straight to the script.
JSValue xcontext::new_uint8_clamped_array(tool::slice<unsigned char> bytes) {
  xcontext* h = host();
  if (TOOL_ASSERT((h || closed()) && "ptr") && h) return h->new_uint8_clamped_array(bytes);
  return closed() ? throw_closed(context) : JS_ThrowInternalError(context, "no context");
}

JSValue xcontext::new_uint8_array(tool::slice<unsigned char> bytes) {
  xcontext* h = host();
  if (TOOL_ASSERT((h || closed()) && "ptr") && h) return h->new_uint8_array(bytes);
  return closed() ? throw_closed(context) : JS_ThrowInternalError(context, "no context");
}

void* xcontext::get_observer() {
  xcontext* h = host();
  return TOOL_ASSERT((h || closed()) && "ptr") && h ? h->get_observer() : nullptr;
}

void* xcontext::set_observer(void* o) {
  xcontext* h = host();
  return TOOL_ASSERT((h || closed()) && "ptr") && h ? h->set_observer(o) : nullptr;
}

tool::handle<tool::resource> xcontext::get_signal() {
  xcontext* h = host();
  return TOOL_ASSERT((h || closed()) && "ptr") && h ? h->get_signal() : tool::handle<tool::resource>();
}

tool::handle<tool::resource> xcontext::set_signal(tool::handle<tool::resource> s) {
  xcontext* h = host();
  return TOOL_ASSERT((h || closed()) && "ptr") && h ? h->set_signal(static_cast<tool::handle<tool::resource>&&>(s))
                                                    : tool::handle<tool::resource>();
}

// The answer is a reference, so something must exist even without a host. Each such call clears
// the shared scratch list, which also drops whatever an earlier caller on the thread put there.
tool::array<tool::handle<tool::resource>>& xcontext::signal_queue() {
  xcontext* h = host();
  if (TOOL_ASSERT((h || closed()) && "ptr") && h) return h->signal_queue();
  // without a context the effects have nowhere to live but a scratch list
  thread_local tool::array<tool::handle<tool::resource>> scratch;
  scratch.clear();
  return scratch;
}

tool::string xcontext::document_url() const {
  xcontext* h = host();
  return h ? h->document_url() : tool::string();
}

// The closed test has to come before the host lookup: a context without a host counts as trusted,
// and a closed one would otherwise get that answer.
html::trust xcontext::trust_level() const {
  // the script of a closed context has no document left to be trusted for
  if (closed()) return html::trust::untrusted;
  xcontext* h = host();
  return h ? h->trust_level() : html::trust::trusted;
}

// Party and origin follow the same order as the trust level: closed gives no origin, and only an
// open context without a host speaks for the application.
html::origin_id xcontext::party() const {
  if (closed()) return html::no_origin;
  xcontext* h = host();
  return h ? h->party() : html::application_party;
}

html::origin_id xcontext::origin() const {
  if (closed()) return html::no_origin;
  xcontext* h = host();
  return h ? h->origin() : html::application_party;
}

void xcontext::name_as_requester(html::request* rq) const {
  rq->doc = get_document();
  // The limit is combined with the one already on the request, so a request marked untrusted
  // earlier stays untrusted even when a trusted document sends it.
  rq->trust_limit = html::lowest(rq->trust_limit, trust_level());
  // the origin the page's requests name (html_cors.h), kept with the
  // request should the document go
  if (rq->trust_limit == html::trust::untrusted) rq->origin = html::serialized_origin(document_url().chars());
}

bool xcontext::load_module_file(tool::slice<char> url, tool::array<unsigned char>& out) {
  xcontext* h = host();
  return h ? h->load_module_file(url, out) : false;
}

tool::l2elem<tool::object_proxy>* xcontext::proxy_ring() {
  xcontext* h = host();
  return h ? h->proxy_ring() : nullptr;
}

// Without a host the task runs at once on the calling thread. An empty function is tested first,
// since calling one would throw.
bool xcontext::run_on_ui_thread(std::function<bool()> task) {
  xcontext* h = host();
  if (h) return h->run_on_ui_thread(static_cast<std::function<bool()>&&>(task));
  return task ? task() : false;
}

void xcontext::exec_on_ui_thread(std::function<bool()> task, bool wait) {
  xcontext* h = host();
  if (h) return h->exec_on_ui_thread(static_cast<std::function<bool()>&&>(task), wait);
  if (task) task();
}

namespace {

// The base of a module name: up to and including its last "/", or whole.
tool::string up_to_last_slash(tool::slice<char> s) {
  for (uint32_t i = s.length; i > 0; --i)
    if (s.start[i - 1] == '/') return tool::string(tool::slice<char>(s.start, i));
  return tool::string(s);
}

void output_text(const tool::string& text, uint32_t severity) {
  const tool::ustring w = tool::utf8_to_ustring(text.chars());
  tool::debug_output(3, severity, w.c_str(), uint32_t(w.length()));
}

}  // namespace

// Asks the resolver function registered for the context's party, passing the module name, the
// document's base and the importing module's base. `out` is written only when the resolver answers
// a string; with no resolver, an exception or another kind of answer it keeps its value and the
// result is false.
bool xcontext::resolve_module_url(tool::slice<char> base, tool::slice<char> module, tool::string& out) {
  xruntime& x = xruntime::of(context);
  const hvalue* own = x.value_of_party(x.module_url_resolvers, party(), false);
  if (!own || !JS_IsFunction(context, *own)) return false;
  // A handle of its own keeps the function alive during the call, even if the script registers
  // another resolver meanwhile.
  hvalue resolver = *own;
  const tool::string doc = document_url();
  hvalue r;
  try {
    r = call<hvalue>(resolver, JS_UNDEFINED, tool::string(module), up_to_last_slash(doc.chars()),
                     up_to_last_slash(base));
  } catch (const exec_exception&) {
    // Fetching the exception also clears it from the context, so the failed call leaves nothing
    // pending.
    hvalue e(JS_GetException(context));
    report_exception(e);
    return false;
  }
  if (!JS_IsString(r)) return false;
  out = from_js<tool::string>(r);
  return true;
}

// Gives the exception's text and, for Error objects, the stack on the following lines when it is
// not empty.
tool::string xcontext::exception_text(JSValueConst exception) const {
  tool::string text = from_js<tool::string>(exception);
  if (JS_IsError(context, exception)) {
    hvalue stack(JS_GetProperty(context, exception, atoms().stack));
    // Reading "stack" can run a script getter that throws. That second exception is dropped, so
    // reporting the first leaves no new one pending.
    if (JS_IsException(stack))
      JS_FreeValue(context, JS_GetException(context));
    else if (JS_ToBool(context, stack) > 0)
      text = text + tool::string("\n") + from_js<tool::string>(stack);
  }
  return text;
}

void xcontext::report_exception(JSValueConst exception) {
  if (xcontext* h = host()) return h->report_exception(exception);
  output_text(exception_text(exception), 2);
}

void xcontext::report_unhandled_rejection(JSValueConst reason) {
  if (xcontext* h = host()) return h->report_unhandled_rejection(reason);
  output_text(tool::string("Unhandled promise rejection: ") + exception_text(reason), 2);
}

// Without a host there is no place to remember the promise, so a rejection is reported at once;
// the later notice that it was handled then does nothing.
void xcontext::track_rejection(JSValueConst promise, JSValueConst reason, bool handled) {
  if (xcontext* h = host()) return h->track_rejection(promise, reason, handled);
  if (!handled) report_unhandled_rejection(reason);
}

void xcontext::report_rejections() {
  if (xcontext* h = host()) h->report_rejections();
}

void xcontext::report_exception_or_throw(JSValueConst exception) {
  if (xcontext* h = host()) return h->report_exception_or_throw(exception);
  output_text(exception_text(exception), 2);
}

namespace {

// A job of a document whose view a script's own wait holds waits with the
// view (html_script_wait.h).
JS_BOOL job_may_run(JSContext* ctx, void*) {
  html::view* v = xcontext(ctx).get_view();
  return !(v && v->held_by_script_wait());
}

}  // namespace

// Runs up to `max_jobs` jobs and answers the number of passes made. Each context that ran a job is
// held in `touched` until the end, so a job that drops the last other reference to its context
// cannot free it before the final scheduling.
int run_pending_jobs(JSRuntime* rt, int max_jobs) {
  int ran = 0;
  tool::array<hcontext> touched;
  // every pass counts, a failing one too, so one batch is bounded whatever
  // the jobs do
  for (; ran < max_jobs && JS_IsJobPending(rt); ++ran) {
    JSContext* jc = nullptr;
    const int r = JS_ExecutePendingJobIf(rt, &jc, &job_may_run, nullptr);
    if (!jc && r == 0) break;  // what is left waits with its views
    if (!jc) continue;         // nothing to report to
    bool seen = false;
    for (const hcontext& c : touched) seen = seen || static_cast<JSContext*>(c) == jc;
    if (!seen) touched.push(hcontext(jc));
    if (r < 0) {
      hvalue e(JS_GetException(jc));
      try {
        xcontext(jc).report_exception_or_throw(e);
      } catch (const exec_exception&) {
        // the reporter itself failed: the rest of the queue waits for the
        // next step
        ++ran;
        break;
      }
    }
  }
  // Jobs can remain after the limit or an early break, so every context seen is asked to schedule
  // what is still pending.
  for (const hcontext& c : touched) xcontext(static_cast<JSContext*>(c)).schedule_pending_jobs();
  return ran;
}

bool xcontext::try_get_int(JSValueConst v, int& out) {
  if (!is_int(v)) return false;
  out = JS_VALUE_GET_INT(v);
  return true;
}

// Tests the tag and converts nothing, so a numeric string such as "12" is refused. Numbers are
// stored either as integers or as doubles, hence the two cases; a double loses precision in the
// float.
bool xcontext::try_get_float(JSValueConst v, float& out) {
  if (JS_VALUE_GET_TAG(v) == JS_TAG_INT)
    out = float(JS_VALUE_GET_INT(v));
  else if (JS_VALUE_GET_TAG(v) == JS_TAG_FLOAT64)
    out = float(JS_VALUE_GET_FLOAT64(v));
  else
    return false;
  return true;
}

bool xcontext::try_get_text(JSValueConst v, tool::string& out) const {
  if (!JS_IsString(v)) return false;
  out = from_js<tool::string>(v);
  return true;
}

// `out` is written only on success, so a caller can preset a default and ignore the answer.
bool xcontext::try_get_color(JSValueConst v, gool::color_v& out) const {
  const gool::color_v c = from_js<gool::color_v>(v);
  if (c.is_undefined()) return false;
  out = c;
  return true;
}

bool xcontext::try_get_length(JSValueConst v, html::length_v& out) const {
  html::length_v l = from_js<html::length_v>(v);
  if (l.is_undefined()) return false;
  out = l;
  return true;
}

// Turns two corners into the shape that `form` names. The match is exact, and an unknown name
// gives the array of all four edges.
void xcontext::rect_to_js(hvalue& out, gool::resolution_provider* resolution, const char* form, rect_f r,
                          bool device_pixels) const {
  float x1 = r.p1.x, y1 = r.p1.y, x2 = r.p2.x, y2 = r.p2.y;
  if (!device_pixels && resolution) {
    // Device pixels become units of 1/96 inch, each axis by its own resolution: at 192 pixels per
    // inch an x of 200 becomes 200 * 96 / 192 = 100. An axis without a positive resolution is left
    // unscaled, which also avoids dividing by zero.
    const gool::geom::size_t<int> ppi = resolution->get_ppi();
    if (ppi.x > 0) x1 = x1 * 96 / float(ppi.x), x2 = x2 * 96 / float(ppi.x);
    if (ppi.y > 0) y1 = y1 * 96 / float(ppi.y), y2 = y2 * 96 / float(ppi.y);
  }
  // Sizes come out positive even when the corners are swapped: x1 = 30 and x2 = 10 give a width of
  // 20, while "left" still answers 30.
  const float w = std::fabs(x2 - x1), h = std::fabs(y2 - y1);
  auto numbers = [&](std::initializer_list<float> list) {
    JSValue arr = JS_NewArray(context);
    uint32_t i = 0;
    for (float f : list) JS_SetPropertyUint32(context, arr, i++, JS_NewFloat64(context, f));
    return arr;
  };
  auto is = [&](const char* name) { return strcmp(form, name) == 0; };
  JSValue v;
  if (is("rectw") || is("ltwh") || is("xywh"))
    v = numbers({x1, y1, w, h});
  else if (is("Rect"))
    v = dvjs::to_js<rect_f>(context, rect_f(x1, y1, x2, y2));
  else if (is("position"))
    v = numbers({x1, y1});
  else if (is("Point"))
    v = dvjs::to_js<point_f>(context, point_f(x1, y1));
  else if (is("dimension"))
    v = numbers({w, h});
  else if (is("Size"))
    v = dvjs::to_js<size_f>(context, size_f(w, h));
  else if (is("left"))
    v = JS_NewFloat64(context, x1);
  else if (is("top"))
    v = JS_NewFloat64(context, y1);
  else if (is("right"))
    v = JS_NewFloat64(context, x2);
  else if (is("bottom"))
    v = JS_NewFloat64(context, y2);
  else if (is("width"))
    v = JS_NewFloat64(context, w);
  else if (is("height"))
    v = JS_NewFloat64(context, h);
  else
    v = numbers({x1, y1, x2, y2});
  out = hvalue(v);
}

// Raises the assertion's text as a script Error and answers the exception marker. At most 255
// bytes are taken, and "message" is defined as non-enumerable, as on ordinary errors. `JS_Throw`
// takes over the error's reference.
JSValue om::assertion_error::raise(JSContext* ctx) {
  const char* m = what();
  const size_t n = strnlen(m, 255);
  JSValue e = JS_NewError(ctx);
  if (JS_IsException(e)) return e;
  JS_DefinePropertyValueStr(ctx, e, "message", JS_NewStringLen(ctx, m, n), JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE);
  return JS_Throw(ctx, e);
}

JSValue xcontext::throw_closed(JSContext* ctx) { return JS_ThrowInternalError(ctx, "script context closed"); }

// For callers that hold only the engine's context: the temporary handle finds the host, or writes
// to the debug output without one. The exception stays the caller's to free.
void report_js_exception(JSContext* ctx, JSValueConst exception) {
  xcontext c(ctx);
  c.report_exception(exception);
}

}  // namespace dvjs
