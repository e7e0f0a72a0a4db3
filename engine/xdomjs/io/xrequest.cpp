// `fetch`, "Request" and "Response".
#include "engine/xdomjs/io/xrequest.h"

#include <unistd.h>

#include <cstring>
#include <iterator>
#include <utility>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/resources/html_multipart_writer.h"
#include "engine/html/resources/html_request_headers.h"
#include "engine/html/resources/html_trust.h"
#include "engine/html/view/html_script_wait.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_async_io.h"
#include "engine/tool/tl_charsets.h"
#include "engine/tool/tl_mime.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/uv/sys_module.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xdoc_context.h"
#include "engine/xdomjs/xidle.h"
#include "engine/xdomjs/xmodules.h"
#include "engine/xdomjs/xparty.h"

namespace dvjs {

bool bytes_of(JSContext* ctx, JSValueConst v, tool::slice<unsigned char>& out) {
  uint8_t* data = nullptr;
  size_t size = 0;
  if (JS_TryGetArrayBuffer(ctx, v, &data, &size)) {
    out = tool::slice<unsigned char>(data, uint32_t(size));
    return true;
  }
  if (!JS_IsObject(v)) return false;
  size_t offset = 0, length = 0, element = 0;
  JSValue buffer = JS_GetTypedArrayBuffer(ctx, v, &offset, &length, &element);
  if (JS_IsException(buffer)) {
    JSValue e = JS_GetException(ctx);
    JS_FreeValue(ctx, e);
    return false;
  }
  data = JS_GetArrayBuffer(ctx, &size, buffer);
  JS_FreeValue(ctx, buffer);
  if (!data || offset > size || length > size - offset) {
    JSValue e = JS_GetException(ctx);
    JS_FreeValue(ctx, e);
    return false;
  }
  out = tool::slice<unsigned char>(data + offset, uint32_t(length));
  return true;
}

namespace {

JSClassID response_class_id;

void request_finalizer(JSRuntime*, JSValue v) {
  if (html::request* rq = static_cast<html::request*>(JS_GetOpaque(v, class_ids::request))) rq->release();
}

void response_finalizer(JSRuntime*, JSValue v) {
  if (html::request* rq = static_cast<html::request*>(JS_GetOpaque(v, response_class_id))) rq->release();
}

html::request* this_request(JSContext* ctx, JSValueConst v) {
  html::request* rq = static_cast<html::request*>(JS_GetOpaque(v, class_ids::request));
  if (!rq) JS_ThrowTypeError(ctx, "Request was deleted");
  return rq;
}

html::request* this_response(JSContext* ctx, JSValueConst v) {
  html::request* rq = static_cast<html::request*>(JS_GetOpaque(v, response_class_id));
  if (!rq) JS_ThrowTypeError(ctx, "Response was deleted");
  return rq;
}

// A value as UTF-8 text; "[object]" when it cannot be converted.
tool::string text_of(JSContext* ctx, JSValueConst v) {
  size_t len = 0;
  const char* s = JS_ToCStringLen(ctx, &len, v);
  if (!s) {
    JSValue e = JS_GetException(ctx);
    JS_FreeValue(ctx, e);
    return tool::string("[object]");
  }
  tool::string r(tool::slice<char>(s, uint32_t(len)));
  JS_FreeCString(ctx, s);
  return r;
}

JSValue new_text(JSContext* ctx, const tool::string& s) { return JS_NewStringLen(ctx, s.c_str(), size_t(s.length())); }

JSValue headers_object(JSContext* ctx, const html::header_list& headers) {
  JSValue o = JS_NewObject(ctx);
  for (int i = 0; i < headers.size() && !JS_IsException(o); ++i)
    JS_DefinePropertyValueStr(ctx, o, headers.key(i).c_str(), new_text(ctx, headers.value(i)), JS_PROP_C_W_E);
  return o;
}

// The bytes of an ArrayBuffer or of what a typed array views; false for
// anything else (nothing pending).

// --- building a request -------------------------------------------------------------------

// An HTTP token: what a method (or a header name) may be made of.
bool is_token(const tool::string& s) {
  if (!s.length()) return false;
  for (const char c : s.chars()) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    (c && strchr("!#$%&'*+-.^_`|~", c));
    if (!ok) return false;
  }
  return true;
}

// Text that would end a header line or the request line early.
bool breaks_line(const tool::string& s) {
  for (const char c : s.chars())
    if (c == '\r' || c == '\n' || c == '\0') return true;
  return false;
}

// Own enumerable string keys of an object, with their values.
struct own_fields {
  own_fields(JSContext* c, JSValueConst o) : ctx(c) {
    if (JS_GetOwnPropertyNames(ctx, &tab, &len, o, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY) < 0) {
      tab = nullptr;
      len = 0;
      failed = true;
    }
  }
  ~own_fields() {
    if (tab) JS_FreePropertyEnum(ctx, tab, len);
  }
  JSContext* ctx;
  JSPropertyEnum* tab = nullptr;
  uint32_t len = 0;
  bool failed = false;
};

bool set_headers(JSContext* ctx, html::request* rq, JSValueConst headers, bool untrusted) {
  html::header_list set;
  if (JS_IsObject(headers)) {
    own_fields f(ctx, headers);
    if (f.failed) return false;
    for (uint32_t i = 0; i < f.len; ++i) {
      hvalue v(JS_GetProperty(ctx, headers, f.tab[i].atom));
      if (JS_IsException(v)) return false;
      hvalue name(JS_AtomToString(ctx, f.tab[i].atom));
      const tool::string n = text_of(ctx, name), value = text_of(ctx, v);
      // a line break would let a value start a header (or a request) of its own
      if (breaks_line(n) || breaks_line(value)) {
        JS_ThrowTypeError(ctx, "header \"%s\" holds a line break or a zero character", n.c_str());
        return false;
      }
      // a page sets no header the engine or the connection owns, and in
      // "no-cors" mode none that another origin must allow
      if (untrusted && html::is_forbidden_request_header(n.chars(), value.chars())) continue;
      if (untrusted && rq->mode == html::request_mode::no_cors &&
          !html::is_cors_safelisted_request_header(n.chars(), value.chars()))
        continue;
      set[n] = value;
    }
  } else if (!JS_IsUndefined(headers) && !JS_IsNull(headers)) {
    JS_ThrowTypeError(ctx, "not an object");
    return false;
  }
  rq->request_headers = set;
  return true;
}

// An object body with at least one File field: a multipart form. A file
// that cannot be read fails the whole body, naming the file, rather than
// going out without it.
bool set_multipart_body(JSContext* ctx, html::request* rq, JSValueConst body, own_fields& f) {
  html::multipart_writer form(rq);
  for (uint32_t i = 0; i < f.len; ++i) {
    hvalue v(JS_GetProperty(ctx, body, f.tab[i].atom));
    if (JS_IsException(v)) return false;
    if (JS_IsUndefined(v)) continue;
    hvalue name_value(JS_AtomToString(ctx, f.tab[i].atom));
    const tool::string name = text_of(ctx, name_value);
    if (!fs_is_file(ctx, v)) {
      form.add_field(name.chars(), tool::utf8_to_ustring(text_of(ctx, v).chars()).chars());
      continue;
    }
    hvalue path_value(fs_file_path(ctx, v));
    const tool::string path = JS_IsString(path_value) ? text_of(ctx, path_value) : tool::string();
    sys_buffer content;
    const int rc = path.length() ? sys_read_whole_file(&content, path.c_str()) : UV_EBADF;
    if (rc != 0) {
      sys_buffer_free(&content);
      JS_ThrowTypeError(ctx, "cannot read file \"%s\" of field \"%s\": %s", path.c_str(), name.c_str(),
                        uv_strerror(rc));
      return false;
    }
    const int slash = path.chars().last_index_of('/');
    const tool::string file_name(path.chars()(slash + 1, int(path.length())));
    const tool::string mime = tool::mime_type_of_path(path.chars());
    form.add_file(name.chars(), tool::slice<unsigned char>(content.data, uint32_t(content.size)), file_name.chars(),
                  mime.chars());
    sys_buffer_free(&content);
  }
  return true;
}

bool set_body(JSContext* ctx, html::request* rq, JSValueConst body) {
  if (JS_IsUndefined(body) || JS_IsUninitialized(body)) return true;
  if (JS_IsString(body)) {
    const tool::string s = text_of(ctx, body);
    rq->data.push(reinterpret_cast<const unsigned char*>(s.c_str()), uint32_t(s.length()));
    return true;
  }
  tool::slice<unsigned char> bytes;
  if (bytes_of(ctx, body, bytes)) {
    rq->data.push(bytes);
    return true;
  }
  if (!JS_IsObject(body)) {
    JS_ThrowTypeError(ctx, "unsupported request body type");
    return false;
  }
  own_fields f(ctx, body);
  if (f.failed) return false;
  bool has_file = false;
  for (uint32_t i = 0; i < f.len && !has_file; ++i) {
    hvalue v(JS_GetProperty(ctx, body, f.tab[i].atom));
    if (JS_IsException(v)) return false;
    has_file = fs_is_file(ctx, v);
  }
  if (has_file) return set_multipart_body(ctx, rq, body, f);
  for (uint32_t i = 0; i < f.len; ++i) {
    hvalue v(JS_GetProperty(ctx, body, f.tab[i].atom));
    if (JS_IsException(v)) return false;
    if (JS_IsUndefined(v)) continue;
    hvalue name(JS_AtomToString(ctx, f.tab[i].atom));
    rq->params.push(tool::pair<tool::ustring, tool::ustring>(tool::utf8_to_ustring(text_of(ctx, name).chars()),
                                                             tool::utf8_to_ustring(text_of(ctx, v).chars())));
  }
  return true;
}

// One of init's enumerated fields: the value of the name it holds, left
// alone when it is absent (and, for a trusted page, when it is unknown);
// false with a TypeError pending otherwise.
template <class E, size_t N> bool read_enum(JSContext* ctx, JSValueConst init, const char* field,
                                            const std::pair<const char*, E> (&names)[N], E& out, bool untrusted) {
  hvalue v(JS_GetPropertyStr(ctx, init, field));
  if (JS_IsException(v)) return false;
  if (JS_IsUndefined(v)) return true;
  const tool::string name = text_of(ctx, v);
  for (const auto& n : names)
    if (name == n.first) {
      out = n.second;
      return true;
    }
  if (!untrusted) return true;
  JS_ThrowTypeError(ctx, "invalid %s \"%s\"", field, name.c_str());
  return false;
}

// The modes a script names (init's "mode" and "credentials"); false with a
// TypeError pending, in a context the engine does not trust, for a name the
// Fetch standard does not know or for "navigate", which no script asks for
// (a trusted page's modes change nothing, and other names are left alone).
bool read_modes(JSContext* ctx, JSValueConst init, html::request* rq, bool untrusted) {
  static const std::pair<const char*, html::request_mode> modes[] = {
      {"cors", html::request_mode::cors},
      {"no-cors", html::request_mode::no_cors},
      {"same-origin", html::request_mode::same_origin},
  };
  static const std::pair<const char*, html::credentials_mode> credentials[] = {
      {"omit", html::credentials_mode::omit},
      {"same-origin", html::credentials_mode::same_origin},
      {"include", html::credentials_mode::include},
  };
  return read_enum(ctx, init, "mode", modes, rq->mode, untrusted) &&
         read_enum(ctx, init, "credentials", credentials, rq->credentials, untrusted);
}

}  // namespace

html::request* new_script_request(JSContext* ctx, const tool::string& url, int data_type) {
  const tool::string resolved = resolve_script_url(xcontext(ctx).document_url().chars(), url.chars());
  // a network URL the URL standard fails is no request at all (a port
  // above 65535 would otherwise reach another port)
  const tool::url parsed(resolved.chars());
  if (parsed.invalid) {
    JS_ThrowTypeError(ctx, "invalid URL \"%s\"", url.c_str());
    return nullptr;
  }
  const bool untrusted = xcontext(ctx).trust_level() == html::trust::untrusted;
  if (untrusted && parsed.is_network() && (parsed.username.length() || parsed.password.length())) {
    JS_ThrowTypeError(ctx, "the URL \"%s\" holds credentials", url.c_str());
    return nullptr;
  }
  html::request* rq = new html::request(resolved, data_type);
  rq->method = "GET";
  // a page reads another origin only where that origin allows it
  rq->mode = html::request_mode::cors;
  return rq;
}

namespace {

// The request of (input, init): a new one for a URL string, the very
// request of a "Request" object, then changed by init. Null with the
// exception pending; `wrong` names the refusal of another input.
tool::handle<html::request> build_request(JSContext* ctx, JSValueConst input, JSValueConst init, const char* wrong) {
  tool::handle<html::request> rq;
  const bool untrusted = xcontext(ctx).trust_level() == html::trust::untrusted;
  if (JS_IsString(input)) {
    rq = new_script_request(ctx, text_of(ctx, input), html::REQUEST_DATA);
    if (!rq) return nullptr;
  } else if (html::request* given = request_of(input)) {
    rq = given;
  } else {
    JS_ThrowTypeError(ctx, "%s", wrong);
    return nullptr;
  }
  if (!JS_IsObject(init)) return rq;
  hvalue method(JS_GetPropertyStr(ctx, init, "method"));
  if (JS_IsException(method)) return nullptr;
  tool::string m = JS_IsUndefined(method) ? tool::string("GET") : text_of(ctx, method);
  m.to_upper();
  // the method is written into the request line as it stands
  if (!is_token(m)) {
    JS_ThrowTypeError(ctx, "invalid request method \"%s\"", m.c_str());
    return nullptr;
  }
  if (untrusted && html::is_forbidden_method(m.chars())) {
    JS_ThrowTypeError(ctx, "the request method \"%s\" is forbidden", m.c_str());
    return nullptr;
  }
  tool::handle<html::request> keep(rq);
  const html::request_mode previous_mode = rq->mode;
  const html::credentials_mode previous_credentials = rq->credentials;
  if (!read_modes(ctx, init, rq, untrusted)) return nullptr;
  // an opaque request does only what a form or a picture could do
  if (untrusted && rq->mode == html::request_mode::no_cors && !html::is_cors_safelisted_method(m.chars())) {
    rq->mode = previous_mode;
    rq->credentials = previous_credentials;
    JS_ThrowTypeError(ctx, "the method \"%s\" is not allowed in \"no-cors\" mode", m.c_str());
    return nullptr;
  }
  hvalue headers(JS_GetPropertyStr(ctx, init, "headers"));
  if (JS_IsException(headers)) return nullptr;
  html::header_list previous = rq->request_headers;
  if (!set_headers(ctx, rq, headers, untrusted)) return nullptr;
  hvalue cache(JS_GetPropertyStr(ctx, init, "cache"));
  if (!JS_IsUndefined(cache)) {
    const tool::string c = text_of(ctx, cache);
    if (c == "no-cache" || c == "reload") rq->no_cache = true;
  }
  hvalue body(JS_GetPropertyStr(ctx, init, "body"));
  if (JS_IsException(body) || !set_body(ctx, rq, body)) {
    rq->request_headers = previous;
    return nullptr;
  }
  rq->method = m;
  return rq;
}

// --- issuing --------------------------------------------------------------------------------

// Set once the request was delivered; kept by the request's callback, so a
// synchronous fetch that stopped waiting leaves nothing behind on its stack.
class delivered_flag : public tool::resource {
 public:
  bool done = false;
};

}  // namespace

namespace {

// The synchronous waits of untrusted requesters under way on this thread.
thread_local int nested_waits = 0;

}  // namespace

bool load_and_wait(html::view* v, html::request* rq) {
  tool::handle<delivered_flag> flag(new delivered_flag());
  rq->add_callback([flag](html::request* done) {
    flag->done = true;
    done->progress_callbacks = nullptr;
    return false;
  });
  rq->wait = true;
  // An untrusted requester's wait keeps the thread's windows going (their
  // messages, timers and paints, the requester's own among them, as a
  // modal loop would): a server that never answers must not freeze the
  // trusted windows beside it. A window without a loop, or a wait nested
  // too deep (a timer of the page asking again inside the wait), waits as
  // a trusted one does: bounded by the limit, with nothing else running.
  const bool untrusted = html::requester_trust(rq) != html::trust::trusted;
  const int kind = v->view_kind();
  bool pumping = untrusted && (kind == 1 || kind == 2) && nested_waits < max_nested_sync_waits;
  if (pumping) ++nested_waits;
  // Whatever runs meanwhile, nothing else of the waiting view's documents
  // does: its timers, tasks, deliveries, jobs and window messages wait.
  const html::script_wait_scope held(v);
  v->load_request(rq);
  tool::async::dispatch* d = tool::async::dispatch::current();
  const uint64_t until = html::monotonic_msecs() + sync_fetch_limit_ms;
  const tool::handle<html::view> hold(v);
  bool ended = false;
  while (!flag->done && html::monotonic_msecs() < until && !v->script_wait.close_asked) {
    // the thread's idle step, pending script jobs and all, while other
    // windows go on; the dispatcher alone otherwise
    if (pumping)
      idle_step();
    else
      d->drain();
    if (flag->done) break;
    if (pumping) {
      bool ok = true;
      // false: the window is closing or gone; it is not kept waiting
      if (!v->run_event_loop(1, ok)) {
        ended = true;
        break;
      }
    } else {
      usleep(1000);
    }
  }
  if (pumping) --nested_waits;
  // asked to close: the window goes once the script has returned
  if (v->script_wait.close_asked) ended = true;
  return flag->done && !ended;
}

namespace {

JSValue fetch_sync(JSContext* ctx, html::view* v, html::request* rq) {
  if (!load_and_wait(v, rq)) return JS_FALSE;
  return response_to_js(ctx, rq);
}

// The rejection of a fetch that failed below HTTP: a TypeError naming the
// URL and the cause where it is known (a body that passed its bound or
// does not decode, a TLS refusal: "certificate expired", the rule of the
// engine that refused it), else the status (0 for an abort or a refused
// connection); its "request" the Request.
JSValue fetch_error(JSContext* ctx, html::request* rq) {
  const char* known = html::request_failure_text(rq->status);
  const char* why = known ? known : rq->failure.length() ? rq->failure.c_str() : nullptr;
  tool::string text;
  if (rq->refusal != html::net_refusal::none)
    text = tool::string::format("fetch of %s was refused: %s", rq->url.c_str(), html::refusal_text(rq->refusal));
  else if (why)
    text = tool::string::format("fetch of %s failed: %s", rq->url.c_str(), why);
  else
    text = tool::string::format("fetch of %s failed without an HTTP answer (status %d)", rq->url.c_str(), rq->status);
  // thrown and taken back: a TypeError of the context's own realm
  JS_ThrowTypeError(ctx, "%s", text.c_str());
  JSValue error = JS_GetException(ctx);
  JS_SetPropertyStr(ctx, error, "request", request_to_js(ctx, rq));
  return error;
}

JSValue fetch_async(JSContext* ctx, html::view* v, html::request* rq) {
  JSValue funcs[2];
  JSValue promise = JS_NewPromise(ctx, funcs);
  if (JS_IsException(promise)) return promise;
  hvalue resolve(funcs[0]), reject(funcs[1]);
  hcontext owner(ctx);
  rq->add_callback([owner, resolve, reject](html::request* done) mutable {
    // The request keeps its callbacks; what they hold of the script goes
    // now, or the request and the script objects over it would keep each
    // other alive. No progress can follow a completion either.
    const hcontext keep(std::move(owner));
    const hvalue on_success(std::move(resolve)), on_failure(std::move(reject));
    done->progress_callbacks = nullptr;
    JSContext* c = keep;
    if (!c) return false;
    const uint32_t status = uint32_t(done->status);
    // below HTTP (status 0 for an abort, negative codes) or no HTTP status at all
    const bool failed = !done->succeeded && (status < 100 || status >= 600);
    hvalue arg(failed ? fetch_error(c, done) : response_to_js(c, done));
    JSValue a = arg;
    hvalue r(JS_Call(c, failed ? JSValueConst(on_failure) : JSValueConst(on_success), JS_UNDEFINED, 1, &a));
    if (JS_IsException(r)) {
      hvalue e(JS_GetException(c));
      xcontext(c).report_exception(e);
    }
    xcontext(c).schedule_pending_jobs();
    return true;
  });
  v->load_request(rq);
  return promise;
}

JSValue js_fetch(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  JSValueConst input = argc > 0 ? argv[0] : JS_UNDEFINED;
  JSValueConst init = argc > 1 ? argv[1] : JS_UNDEFINED;
  tool::handle<html::request> rq = build_request(ctx, input, init, "url or request expected");
  if (!rq) return JS_EXCEPTION;
  xcontext c(ctx);
  html::view* v = c.get_view();
  if (!v) return JS_ThrowTypeError(ctx, "fetch: this script context has no view to load through");
  c.name_as_requester(rq);
  bool sync = false;
  if (JS_IsObject(init)) {
    hvalue s(JS_GetPropertyStr(ctx, init, "sync"));
    sync = JS_ToBool(ctx, s) > 0;
  }
  return sync ? fetch_sync(ctx, v, rq) : fetch_async(ctx, v, rq);
}

// --- Request --------------------------------------------------------------------------------

JSValue request_ctor(JSContext* ctx, JSValueConst new_target, int argc, JSValueConst* argv) {
  tool::handle<html::request> rq =
      build_request(ctx, argc > 0 ? argv[0] : JS_UNDEFINED, argc > 1 ? argv[1] : JS_UNDEFINED, "wrong input");
  if (!rq) return JS_EXCEPTION;
  JSValue o = construct_object(ctx, new_target, class_ids::request);
  if (JS_IsException(o)) return o;
  rq->add_ref();
  JS_SetOpaque(o, rq.ptr());
  return o;
}

JSValue request_tag(JSContext* ctx, JSValueConst self) {
  html::request* rq = this_request(ctx, self);
  return rq ? new_text(ctx, tool::string::format("Request(%s)", rq->url.c_str())) : JS_EXCEPTION;
}

JSValue request_get_cache(JSContext* ctx, JSValueConst self) {
  html::request* rq = this_request(ctx, self);
  return rq ? JS_NewBool(ctx, !rq->no_cache) : JS_EXCEPTION;
}

JSValue request_set_cache(JSContext* ctx, JSValueConst self, JSValueConst v) {
  html::request* rq = this_request(ctx, self);
  if (!rq) return JS_EXCEPTION;
  const int on = JS_ToBool(ctx, v);
  if (on < 0) return JS_EXCEPTION;
  rq->no_cache = !on;
  return JS_UNDEFINED;
}

JSValue request_context(JSContext* ctx, JSValueConst self) {
  html::request* rq = this_request(ctx, self);
  return rq ? JS_NewString(ctx, html::request_type_name(rq->data_type)) : JS_EXCEPTION;
}

JSValue request_destination(JSContext* ctx, JSValueConst self) {
  html::request* rq = this_request(ctx, self);
  if (!rq) return JS_EXCEPTION;
  if (rq->data_type == html::REQUEST_DOCUMENT) return JS_NewString(ctx, "document");
  const bool known = rq->data_type > html::REQUEST_DOCUMENT && rq->data_type <= html::REQUEST_AUDIO;
  return JS_NewString(ctx, known ? html::request_type_name(rq->data_type) : "");
}

JSValue request_headers(JSContext* ctx, JSValueConst self) {
  html::request* rq = this_request(ctx, self);
  return rq ? headers_object(ctx, rq->request_headers) : JS_EXCEPTION;
}

JSValue request_method(JSContext* ctx, JSValueConst self) {
  html::request* rq = this_request(ctx, self);
  return rq ? new_text(ctx, rq->method) : JS_EXCEPTION;
}

JSValue request_url(JSContext* ctx, JSValueConst self) {
  html::request* rq = this_request(ctx, self);
  return rq ? new_text(ctx, rq->url) : JS_EXCEPTION;
}

JSValue request_abort(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
  html::request* rq = this_request(ctx, self);
  if (!rq) return JS_EXCEPTION;
  rq->abort();
  return request_to_js(ctx, rq);
}

JSValue request_progress(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  html::request* rq = this_request(ctx, self);
  if (!rq) return JS_EXCEPTION;
  if (argc < 1 || !JS_IsFunction(ctx, argv[0])) return JS_FALSE;
  hvalue fn(JS_DupValue(ctx, argv[0]));
  hcontext owner(ctx);
  rq->add_progress_callback([owner, fn](html::request*, uint64_t received, uint64_t total) {
    JSContext* c = owner;
    JSValue args[2] = {JS_NewInt32(c, int32_t(received)), JS_NewInt32(c, int32_t(total))};
    hvalue r(JS_Call(c, fn, JS_UNDEFINED, 2, args));
    xcontext(c).schedule_pending_jobs();
    if (JS_IsException(r)) {
      hvalue e(JS_GetException(c));
      xcontext(c).report_exception(e);
      return false;
    }
    return JS_ToBool(c, r) > 0;
  });
  return JS_TRUE;
}

// A status argument: missing, null, undefined or not convertible gives the
// default.
int status_arg(JSContext* ctx, int argc, JSValueConst* argv, int index, int fallback) {
  if (argc <= index || JS_IsUndefined(argv[index]) || JS_IsNull(argv[index])) return fallback;
  int32_t s = 0;
  if (JS_ToInt32(ctx, &s, argv[index]) < 0) {
    JSValue e = JS_GetException(ctx);
    JS_FreeValue(ctx, e);
    return fallback;
  }
  return s;
}

JSValue request_fulfill(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  html::request* rq = this_request(ctx, self);
  if (!rq) return JS_EXCEPTION;
  tool::slice<unsigned char> bytes;
  if (argc < 1 || !bytes_of(ctx, argv[0], bytes)) bytes = tool::slice<unsigned char>();
  rq->data.clear();
  rq->data.push(bytes);
  rq->mime_type = argc > 1 && !JS_IsUndefined(argv[1]) ? text_of(ctx, argv[1]) : tool::string();
  rq->complete(status_arg(ctx, argc, argv, 2, 200));
  return request_to_js(ctx, rq);
}

JSValue request_reject(JSContext* ctx, JSValueConst self, int argc, JSValueConst* argv) {
  html::request* rq = this_request(ctx, self);
  if (!rq) return JS_EXCEPTION;
  rq->fail(status_arg(ctx, argc, argv, 0, 403));
  return request_to_js(ctx, rq);
}

const JSCFunctionListEntry request_proto[] = {
    DVJS_GETTER("[Symbol.toStringTag]", request_tag),
    {JS_DEF_ENTRY_("cache", JS_PROP_CONFIGURABLE | JS_PROP_ENUMERABLE, JS_DEF_CGETSET, 0),
     .u = {.getset = {{.getter = request_get_cache}, {.setter = request_set_cache}}}},
    DVJS_GETTER("context", request_context),
    DVJS_GETTER("destination", request_destination),
    DVJS_GETTER("headers", request_headers),
    DVJS_GETTER("method", request_method),
    DVJS_GETTER("url", request_url),
    JS_CFUNC_DEF("abort", 0, request_abort),
    JS_CFUNC_DEF("progress", 1, request_progress),
    JS_CFUNC_DEF("fulfill", 3, request_fulfill),
    JS_CFUNC_DEF("reject", 1, request_reject),
};

const JSClassDef request_class = {"Request", request_finalizer, nullptr, nullptr, nullptr};

// --- Response -------------------------------------------------------------------------------

JSValue response_ctor(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  return JS_ThrowTypeError(ctx, "Response objects come from fetch and cannot be constructed");
}

JSValue response_tag(JSContext* ctx, JSValueConst self) {
  html::request* rq = this_response(ctx, self);
  return rq ? new_text(ctx, tool::string::format("Response(%s)", rq->content_url.c_str())) : JS_EXCEPTION;
}

JSValue response_request(JSContext* ctx, JSValueConst self) {
  html::request* rq = this_response(ctx, self);
  return rq ? request_to_js(ctx, rq) : JS_EXCEPTION;
}

JSValue response_headers(JSContext* ctx, JSValueConst self) {
  html::request* rq = this_response(ctx, self);
  return rq ? headers_object(ctx, rq->response_headers) : JS_EXCEPTION;
}

// An opaque answer (html_cors.h) tells the page only that it came: status
// 0, not ok, no URL, no headers, no body (the pump emptied those).
bool is_opaque(const html::request* rq) { return rq->tainting == html::response_tainting::opaque; }

JSValue response_url(JSContext* ctx, JSValueConst self) {
  html::request* rq = this_response(ctx, self);
  if (!rq) return JS_EXCEPTION;
  return is_opaque(rq) ? JS_NewString(ctx, "") : new_text(ctx, rq->content_url);
}

JSValue response_ok(JSContext* ctx, JSValueConst self) {
  html::request* rq = this_response(ctx, self);
  return rq ? JS_NewBool(ctx, rq->succeeded && !is_opaque(rq)) : JS_EXCEPTION;
}

JSValue response_aborted(JSContext* ctx, JSValueConst self) {
  html::request* rq = this_response(ctx, self);
  return rq ? JS_NewBool(ctx, !rq->succeeded && rq->status == 0) : JS_EXCEPTION;
}

// "basic" for an answer of the page's own origin (and every answer of a
// trusted page), "cors" for another origin's that allowed it, "opaque"
// for one the page does not read.
JSValue response_type(JSContext* ctx, JSValueConst self) {
  html::request* rq = this_response(ctx, self);
  if (!rq) return JS_EXCEPTION;
  switch (rq->tainting) {
    case html::response_tainting::cors: return JS_NewString(ctx, "cors");
    case html::response_tainting::opaque: return JS_NewString(ctx, "opaque");
    default: return JS_NewString(ctx, "basic");
  }
}

JSValue response_redirected(JSContext* ctx, JSValueConst self) {
  html::request* rq = this_response(ctx, self);
  return rq ? JS_NewBool(ctx, rq->content_url != rq->url && !is_opaque(rq)) : JS_EXCEPTION;
}

JSValue response_status(JSContext* ctx, JSValueConst self) {
  html::request* rq = this_response(ctx, self);
  return rq ? JS_NewInt32(ctx, is_opaque(rq) ? 0 : rq->status) : JS_EXCEPTION;
}

JSValue response_mime_type(JSContext* ctx, JSValueConst self) {
  html::request* rq = this_response(ctx, self);
  if (!rq) return JS_EXCEPTION;
  if (!rq->mime_type.length()) {
    // guessed from the extension of the URL the data came from, and kept
    const tool::string url = rq->fetch_url();
    const int dot = url.chars().last_index_of('.');
    if (dot >= 0) rq->mime_type = tool::string(tool::mime_type_of_extension(url.chars()(dot + 1, int(url.length()))));
  }
  return new_text(ctx, rq->mime_type);
}

JSValue response_array_buffer(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
  html::request* rq = this_response(ctx, self);
  return rq ? JS_NewArrayBufferCopy(ctx, rq->data.head(), size_t(rq->data.size())) : JS_EXCEPTION;
}

JSValue response_null(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
  return this_response(ctx, self) ? JS_NULL : JS_EXCEPTION;
}

JSValue response_json(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
  html::request* rq = this_response(ctx, self);
  if (!rq) return JS_EXCEPTION;
  // the parser reads up to a zero byte; the data keep their length
  tool::array<char> text;
  text.push(reinterpret_cast<const char*>(rq->data.head()), uint32_t(rq->data.size()));
  text.push('\0');
  return JS_ParseJSON(ctx, text.head(), size_t(rq->data.size()), rq->content_url.c_str());
}

JSValue response_text(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
  html::request* rq = this_response(ctx, self);
  if (!rq) return JS_EXCEPTION;
  tool::ustring text;
  const tool::slice<unsigned char> bytes(rq->data.head(), uint32_t(rq->data.size()));
  if (!tool::decode_text(bytes, text, rq->charset.chars())) tool::decode_text(bytes, text, tool::slice<char>());
  return to_js<tool::ustring>(ctx, text);
}

const JSCFunctionListEntry response_proto[] = {
    DVJS_GETTER("[Symbol.toStringTag]", response_tag),
    DVJS_GETTER("request", response_request),
    DVJS_GETTER("headers", response_headers),
    DVJS_GETTER("url", response_url),
    DVJS_GETTER("ok", response_ok),
    DVJS_GETTER("aborted", response_aborted),
    DVJS_GETTER("redirected", response_redirected),
    DVJS_GETTER("type", response_type),
    DVJS_GETTER("status", response_status),
    DVJS_GETTER("mimeType", response_mime_type),
    JS_CFUNC_DEF("arrayBuffer", 0, response_array_buffer),
    JS_CFUNC_DEF("blob", 0, response_null),
    JS_CFUNC_DEF("formData", 0, response_null),
    JS_CFUNC_DEF("json", 0, response_json),
    JS_CFUNC_DEF("text", 0, response_text),
};

const JSClassDef response_class = {"Response", response_finalizer, nullptr, nullptr, nullptr};

}  // namespace

JSValue request_to_js(JSContext* ctx, html::request* rq) { return wrap_resource(ctx, class_ids::request, rq); }
JSValue response_to_js(JSContext* ctx, html::request* rq) { return wrap_resource(ctx, response_class_id, rq); }

html::request* request_of(JSValueConst v) {
  return class_ids::request ? static_cast<html::request*>(JS_GetOpaque(v, class_ids::request)) : nullptr;
}

void register_request_class(JSContext* ctx) {
  class_spec spec{&class_ids::request, &request_class, request_proto, int(std::size(request_proto))};
  spec.ctor = request_ctor;
  spec.flags = publish_replaceable;
  JS_FreeValue(ctx, register_class(ctx, spec));
  hvalue global(JS_GetGlobalObject(ctx));
  JS_DefinePropertyValueStr(ctx, global, "fetch", JS_NewCFunction(ctx, js_fetch, "fetch", 2),
                            JS_PROP_CONFIGURABLE | JS_PROP_WRITABLE);
}

void register_response_class(JSContext* ctx) {
  class_spec spec{&response_class_id, &response_class, response_proto, int(std::size(response_proto))};
  spec.ctor = response_ctor;
  spec.flags = publish_replaceable;
  JS_FreeValue(ctx, register_class(ctx, spec));
}

void register_request_classes(JSContext* ctx) {
  register_request_class(ctx);
  register_response_class(ctx);
}

void call_request_hook(html::view* v, html::element* e, html::request* rq, bool response, JSValueConst window_object) {
  if (!rq) return;
  html::document* d = e ? e->get_document() : v ? v->doc() : nullptr;
  JSContext* ctx = d ? document_context(d) : nullptr;
  if (!ctx) return;
  hvalue target;
  if (e) {
    if (e->script_object.is_void() || e->script_object.is_undefined()) return;
    // the handlers of the document's party alone: another party's object is
    // called with nothing of this realm's (xparty.h)
    if (e->script_party != party_of(ctx)) return;
    target = hvalue(JS_DupValue(ctx, JSValue(e->script_object.word())));
  } else {
    target = hvalue(JS_DupValue(ctx, window_object));
  }
  if (!JS_IsObject(target)) return;
  hvalue fn(JS_GetPropertyStr(ctx, target, response ? "onrequestresponse" : "onrequest"));
  if (!JS_IsFunction(ctx, fn)) return;
  hvalue arg(response ? response_to_js(ctx, rq) : request_to_js(ctx, rq));
  JSValue a = arg;
  hvalue r(JS_Call(ctx, fn, target, 1, &a));
  xcontext c(ctx);
  if (JS_IsException(r)) {
    hvalue ex(JS_GetException(ctx));
    c.report_exception(ex);
  }
  c.schedule_pending_jobs();
}

}  // namespace dvjs
