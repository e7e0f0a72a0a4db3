// "Audio".
#include "engine/xdomjs/io/xaudio.h"

#include <iterator>
#include <unordered_map>

#include "engine/html/resources/html_request.h"
#include "engine/html/resources/html_trust.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_url.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xdoc_context.h"
#include "engine/xdomjs/xjs_handles.h"

namespace dvjs {

// Sits in the context's proxy ring for its sound: when the document's
// context closes, it stops the sound.
class audio_closer : public tool::object_proxy {
 public:
  explicit audio_closer(xaudio* a) : owner(a) {}
  void detach() override {
    if (!owner) return;
    const tool::handle<xaudio> keep(owner);
    owner = nullptr;
    keep->document_closed();
  }
  xaudio* owner;
};

namespace {

JSClassID audio_class_id;

void audio_finalizer(JSRuntime*, JSValue v) {
  if (xaudio* a = static_cast<xaudio*>(JS_GetOpaque(v, audio_class_id))) a->release();
}

xaudio* this_audio(JSContext* ctx, JSValueConst v) {
  xaudio* a = static_cast<xaudio*>(JS_GetOpaque(v, audio_class_id));
  if (!a) JS_ThrowTypeError(ctx, "Audio was deleted");
  return a;
}

JSValue wrap_audio(JSContext* ctx, xaudio* a) { return wrap_resource(ctx, audio_class_id, a); }

// A new promise and its two functions.
JSValue new_promise(JSContext* ctx, hvalue& resolve, hvalue& reject) {
  JSValue funcs[2];
  JSValue promise = JS_NewPromise(ctx, funcs);
  if (JS_IsException(promise)) return promise;
  resolve = hvalue(funcs[0]);
  reject = hvalue(funcs[1]);
  return promise;
}

// Calls a resolving or rejecting function; what a script reaction throws
// is reported and goes no further.
void settle(JSContext* ctx, const hvalue& fn, JSValueConst arg) {
  JSValue a = JS_DupValue(ctx, arg);
  hvalue held(a);
  hvalue r(JS_Call(ctx, fn, JS_UNDEFINED, 1, &a));
  if (JS_IsException(r)) {
    hvalue e(JS_GetException(ctx));
    xcontext(ctx).report_exception(e);
  }
  xcontext(ctx).schedule_pending_jobs();
}

// The argument as text (undefined: empty); false with the conversion's
// exception pending.
bool url_text(JSContext* ctx, JSValueConst v, tool::string& out) {
  if (JS_IsUndefined(v)) return true;
  size_t len = 0;
  const char* s = JS_ToCStringLen(ctx, &len, v);
  if (!s) return false;
  out = tool::string(tool::slice<char>(s, uint32_t(len)));
  JS_FreeCString(ctx, s);
  return true;
}

// Exactly "file:", case and all: "FILE:" takes the request route.
bool is_file_url(const tool::string& url) { return url.chars().starts_with(tool::make_slice("file:")); }

JSValue load_file(JSContext* ctx, html::view* v, const tool::string& url) {
  hvalue resolve, reject;
  JSValue promise = new_promise(ctx, resolve, reject);
  if (JS_IsException(promise)) return promise;
  const tool::ustring path = tool::url::file_url_to_path(url.chars());
  hcontext owner(ctx);
  v->post_function([owner, resolve, reject, path]() {
    JSContext* c = owner;
    if (!c) return;
    xcontext x(c);
    tool::handle<xaudio> a(new xaudio(x));
    if (a->file.open(path.chars())) {
      a->bytes = tool::slice<uint8_t>(static_cast<const uint8_t*>(a->file.data), uint32_t(a->file.length));
      hvalue o(wrap_audio(c, a.ptr()));
      settle(c, resolve, o);
    } else {
      hvalue status(JS_NewInt32(c, 404));
      settle(c, reject, status);
    }
  });
  return promise;
}

JSValue load_request(JSContext* ctx, html::view* v, const tool::string& url) {
  xcontext c(ctx);
  const tool::string resolved = resolve_script_url(c.document_url().chars(), url.chars());
  tool::handle<html::request> rq(new html::request(resolved, html::REQUEST_AUDIO));
  rq->method = "GET";
  c.name_as_requester(rq);
  hvalue resolve, reject;
  JSValue promise = new_promise(ctx, resolve, reject);
  if (JS_IsException(promise)) return promise;
  hcontext owner(ctx);
  rq->add_callback([owner, resolve, reject](html::request* done) mutable {
    // What the callback holds of the script goes now: the request keeps
    // its callbacks.
    const hcontext keep(std::move(owner));
    const hvalue on_success(std::move(resolve)), on_failure(std::move(reject));
    JSContext* cx = keep;
    if (!cx) return false;
    if (done->succeeded) {
      xcontext x(cx);
      tool::handle<xaudio> a(new xaudio(x));
      a->download.swap(done->data);
      a->bytes = a->download;
      hvalue o(wrap_audio(cx, a.ptr()));
      settle(cx, on_success, o);
    } else {
      hvalue status(JS_NewInt32(cx, done->status));
      settle(cx, on_failure, status);
    }
    return true;
  });
  v->load_request(rq);
  return promise;
}

// --- the class's functions -------------------------------------------------------------------------

JSValue audio_ctor(JSContext*, JSValueConst, int, JSValueConst*) { return JS_UNDEFINED; }

JSValue audio_load(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return xaudio::load(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
}

JSValue audio_play(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
  const tool::handle<xaudio> a(this_audio(ctx, self));
  return a ? a->play_by_script(ctx) : JS_EXCEPTION;
}

JSValue audio_stop(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
  const tool::handle<xaudio> a(this_audio(ctx, self));
  if (!a) return JS_EXCEPTION;
  xcontext c(ctx);
  return JS_NewBool(ctx, a->stop_by_script(c));
}

JSValue audio_pause(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
  const tool::handle<xaudio> a(this_audio(ctx, self));
  return a ? JS_NewBool(ctx, a->pause()) : JS_EXCEPTION;
}

JSValue audio_resume(JSContext* ctx, JSValueConst self, int, JSValueConst*) {
  const tool::handle<xaudio> a(this_audio(ctx, self));
  return a ? JS_NewBool(ctx, a->resume()) : JS_EXCEPTION;
}

// The number of a setter's value; false with TypeError "number expected"
// pending when it has none.
bool number_arg(JSContext* ctx, JSValueConst v, double& out) {
  if (JS_ToFloat64(ctx, &out, v) == 0) return true;
  hvalue e(JS_GetException(ctx));
  JS_ThrowTypeError(ctx, "number expected");
  return false;
}

JSValue audio_get_progress(JSContext* ctx, JSValueConst self) {
  const tool::handle<xaudio> a(this_audio(ctx, self));
  if (!a) return JS_EXCEPTION;
  float p = 0;
  return a->get_progress(p) ? JS_NewFloat64(ctx, p) : JS_UNDEFINED;
}

JSValue audio_set_progress(JSContext* ctx, JSValueConst self, JSValueConst v) {
  const tool::handle<xaudio> a(this_audio(ctx, self));
  if (!a) return JS_EXCEPTION;
  double ignored = 0;
  return number_arg(ctx, v, ignored) ? JS_UNDEFINED : JS_EXCEPTION;
}

JSValue audio_get_volume(JSContext* ctx, JSValueConst self) {
  const tool::handle<xaudio> a(this_audio(ctx, self));
  if (!a) return JS_EXCEPTION;
  // A stopped sound answers the gain its next play applies.
  float v = 0;
  return JS_NewFloat64(ctx, a->get_volume(v) ? v : a->volume_setting());
}

JSValue audio_set_volume(JSContext* ctx, JSValueConst self, JSValueConst v) {
  const tool::handle<xaudio> a(this_audio(ctx, self));
  if (!a) return JS_EXCEPTION;
  double volume = 0;
  if (!number_arg(ctx, v, volume)) return JS_EXCEPTION;
  a->set_volume(float(volume));
  return JS_UNDEFINED;
}

const JSClassDef audio_class = {"Audio", audio_finalizer, nullptr, nullptr, nullptr};

}  // namespace

// --- the native object -------------------------------------------------------------------------------

xaudio::xaudio(xcontext& c) : document(c.get_document()), _end_cell(std::make_shared<end_cell>(end_cell{this})) {
  if (tool::l2elem<tool::object_proxy>* ring = c.proxy_ring()) {
    _closer = new audio_closer(this);
    _closer->next = ring->next;
    _closer->prev = ring;
    ring->next->prev = _closer.ptr();
    ring->next = _closer.ptr();
  }
}

xaudio::~xaudio() {
  if (_closer) {
    static_cast<audio_closer*>(_closer.ptr())->owner = nullptr;
    _closer->unlink();
  }
  // The device goes before what it plays from; then no end task finds
  // the sound.
  tool::audio::stop();
  _end_cell->sound = nullptr;
}

JSValue xaudio::load(JSContext* ctx, JSValueConst url_value) {
  tool::string url;
  if (!url_text(ctx, url_value, url)) return JS_EXCEPTION;
  xcontext c(ctx);
  html::view* v = c.get_view();
  if (!v) return JS_ThrowTypeError(ctx, "Audio.load: this script context has no view to load through");
  // An untrusted document's "file:" URL goes to the loader, which refuses it.
  if (is_file_url(url) && c.trust_level() == html::trust::trusted) return load_file(ctx, v, url);
  return load_request(ctx, v, url);
}

namespace {

// The sounds of each document that hold a playing reference.
thread_local std::unordered_map<const html::document*, int> pending_plays;

}  // namespace

int xaudio::pending_plays_of(const html::document* d) {
  const auto it = pending_plays.find(d);
  return it == pending_plays.end() ? 0 : it->second;
}

JSValue xaudio::play_by_script(JSContext* ctx) {
  hvalue resolve, reject;
  JSValue promise = new_promise(ctx, resolve, reject);
  if (JS_IsException(promise)) return promise;
  xcontext c(ctx);
  // A play still pending ends here, as a stop ends it: its promise
  // resolves, and this one waits for the sound started again.
  failure = nullptr;
  if (std::function<void(xcontext*)> before = std::move(completion)) {
    completion = nullptr;
    before(&c);
  }
  if (!_playing_held && pending_plays_of(document.ptr()) >= max_pending_plays) {
    hvalue code(JS_NewInt32(ctx, too_many_plays));
    settle(ctx, reject, code);
    return promise;
  }
  tool::handle<xaudio> self(this);
  completion = [resolve, self](xcontext* x) {
    JSContext* cx = x->context;
    if (!cx) return;
    hvalue o(wrap_audio(cx, self.ptr()));
    settle(cx, resolve, o);
  };
  failure = [reject](JSContext* cx, int result) {
    hvalue code(JS_NewInt32(cx, result));
    settle(cx, reject, code);
  };
  html::view* v = c.get_view();
  if (_playing_held && v) {
    // Playing already: the sound starts again once per turn of the loop,
    // however often the script asks within it (opening the device again
    // for every call held the window for seconds).
    if (!_restart_queued) {
      _restart_queued = true;
      v->post_function([self]() { self->restart_on_ui_thread(); });
    }
    return promise;
  }
  start_playing(ctx);
  return promise;
}

void xaudio::start_playing(JSContext* ctx) {
  tool::array<uint8_t> copy;
  copy.push(bytes);
  // The poster of the view that shows the document, taken while no device
  // plays (a sound playing still is stopped first): the audio thread
  // reaches nothing else.
  tool::audio::stop();
  html::view* v = xcontext(ctx).get_view();
  _poster = v ? v->poster() : nullptr;
  const int r = play(std::move(copy));
  if (r == started) {
    if (!_playing_held) {
      _playing_held = true;
      _counted_in = document.ptr();
      ++pending_plays[_counted_in];
      add_ref();
    }
    return;
  }
  const tool::handle<xaudio> keep(this);
  drop_playing();
  completion = nullptr;
  // the play's promise rejects with the result instead
  if (std::function<void(JSContext*, int)> failed = std::move(failure)) {
    failure = nullptr;
    failed(ctx, r);
  }
}

void xaudio::restart_on_ui_thread() {
  const tool::handle<xaudio> keep(this);
  _restart_queued = false;
  html::document* d = document.ptr();
  // stopped meanwhile (its promise settled), or its document gone
  if (!_playing_held || !completion || !d || !dynamic_cast<xcontext*>(d->script_context.get())) return;
  xcontext c(d);
  if (c.context) start_playing(c.context);
}

void xaudio::drop_playing() {
  if (!_playing_held) return;
  _playing_held = false;
  const auto it = pending_plays.find(_counted_in);
  if (it != pending_plays.end() && --it->second <= 0) pending_plays.erase(it);
  _counted_in = nullptr;
  release();
}

bool xaudio::stop() {
  const tool::handle<xaudio> keep(this);
  tool::audio::stop();
  drop_playing();
  return true;
}

bool xaudio::stop_by_script(xcontext& c) {
  const tool::handle<xaudio> keep(this);
  stop();
  std::function<void(xcontext*)> done = std::move(completion);
  completion = nullptr;
  failure = nullptr;
  if (done) done(&c);
  return true;
}

void xaudio::on_end() {
  html::view_poster* poster = _poster.ptr();
  if (!poster) return;
  const std::shared_ptr<end_cell> cell = _end_cell;
  poster->post([cell]() {
    if (xaudio* a = cell->sound) a->ended_on_ui_thread();
  });
}

void xaudio::ended_on_ui_thread() {
  const tool::handle<xaudio> keep(this);
  std::function<void(xcontext*)> done = std::move(completion);
  completion = nullptr;
  failure = nullptr;
  html::document* d = document.ptr();
  if (d && done && dynamic_cast<xcontext*>(d->script_context.get())) {
    xcontext c(d);
    if (c.context) done(&c);
  }
  done = nullptr;
  drop_playing();
}

void xaudio::document_closed() {
  const tool::handle<xaudio> keep(this);
  stop();
  completion = nullptr;
  failure = nullptr;
  _poster = nullptr;
}

void register_audio_class(JSContext* ctx) {
  static const JSCFunctionListEntry proto[] = {
      JS_PROP_STRING_DEF("[Symbol.toStringTag]", "Audio", JS_PROP_CONFIGURABLE),
      JS_CFUNC_DEF("play", 1, audio_play),
      JS_CFUNC_DEF("stop", 0, audio_stop),
      JS_CFUNC_DEF("pause", 0, audio_pause),
      JS_CFUNC_DEF("resume", 0, audio_resume),
      DVJS_ACCESSOR("progress", audio_get_progress, audio_set_progress),
      DVJS_ACCESSOR("volume", audio_get_volume, audio_set_volume),
  };
  static const JSCFunctionListEntry statics[] = {
      JS_CFUNC_DEF("load", 1, audio_load),
  };
  class_spec spec{&audio_class_id, &audio_class, proto, int(std::size(proto)), statics, int(std::size(statics))};
  spec.ctor = audio_ctor;
  spec.ctor_length = 2;
  spec.ctor_kind = JS_CFUNC_constructor;
  spec.flags = publish_fixed;
  hvalue ctor(register_class(ctx, spec));
}

}  // namespace dvjs
