// Script timers, animation frames and the frame animator.
#include "engine/xdomjs/globals/xtimers.h"

#include <cstddef>

#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"
#include "engine/xdomjs/document/xnode.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xdoc_context.h"
#include "engine/xdomjs/xjs_errors.h"

namespace dvjs {

namespace {

context* script_context(JSContext* ctx) { return dynamic_cast<context*>(xcontext::host_of(ctx)); }

// A timer of the kind: the id, 0 without a document or a view, or the
// exception marker.
JSValue set_timer(JSContext* ctx, int argc, JSValueConst* argv, const char* name, uint32_t kind, int32_t min_delay,
                  bool takes_delay) {
  int32_t delay = 0;
  if (takes_delay && argc > 1 && JS_ToInt32(ctx, &delay, argv[1]) < 0) return JS_EXCEPTION;
  if (xcontext::is_closed(ctx)) return xcontext::throw_closed(ctx);
  context* c = script_context(ctx);
  html::document* d = c ? c->get_document() : nullptr;
  html::view* v = c ? c->get_view() : nullptr;
  if (!d || !v) return JS_NewInt32(ctx, 0);
  const JSValueConst fn = argc > 0 ? argv[0] : JS_UNDEFINED;
  if (!JS_IsFunction(ctx, fn)) return JS_ThrowTypeError(ctx, "%s: not a function", name);
  const int32_t ms = takes_delay ? (delay > min_delay ? delay : min_delay) : min_delay;
  // a document at its limit gets no more (and no id is used up)
  if (v->script_timers.pending_for(d) >= max_pending_timers) return JS_NewInt32(ctx, 0);
  // made before the id is taken: a refused timer consumes none
  const tool::handle<html::timer_function> callback(new (JS_GetRuntime(ctx)) timer_callback(hvalue(ctx, fn)));
  if (!callback) return JS_ThrowOutOfMemory(ctx);
  const uint64_t id = c->next_id();
  v->set_script_timer(d, uint32_t(ms), id, kind, callback.ptr());
  return JS_NewInt64(ctx, int64_t(id));
}

JSValue clear_timer(JSContext* ctx, int argc, JSValueConst* argv, uint32_t kind) {
  const JSValueConst v = argc > 0 ? argv[0] : JS_UNDEFINED;
  if (!JS_IsNumber(v) && JS_VALUE_GET_TAG(v) != JS_TAG_BIG_INT) return JS_FALSE;
  int64_t id = 0;
  try {
    id = from_js<int64_t>(ctx, v);
  } catch (om::error& e) {
    return e.raise(ctx);
  }
  context* c = script_context(ctx);
  html::document* d = c ? c->get_document() : nullptr;
  html::view* view = c ? c->get_view() : nullptr;
  if (!d || !view) return JS_FALSE;
  html::timer_def* current = view->current_timer;
  if (kind == html::SCRIPT_INTERVAL && current && current->kind == html::SCRIPT_INTERVAL &&
      current->id == uint64_t(id) && current->element.ptr() == d)
    current->kind = html::DEFAULT_TIMER;
  view->kill_script_timer(d, uint64_t(id), kind);
  return JS_TRUE;
}

}  // namespace

// --- timers ---------------------------------------------------------------------------------------

namespace {

// The runtime a block was charged to, in front of the object (its size
// keeps the object at the allocator's alignment).
struct alignas(std::max_align_t) charge_header {
  JSRuntime* rt;
};

}  // namespace

void* timer_callback::operator new(size_t size, JSRuntime* rt) noexcept {
  // the view's queue entry is memory the timer takes too: charged here
  // with the record
  void* block = js_malloc_rt(rt, sizeof(charge_header) + size + html::script_timer_queue::bytes_per_timer());
  if (!block) return nullptr;
  static_cast<charge_header*>(block)->rt = rt;
  return static_cast<charge_header*>(block) + 1;
}

void timer_callback::operator delete(void* p) {
  if (!p) return;
  charge_header* h = static_cast<charge_header*>(p) - 1;
  js_free_rt(h->rt, h);
}

void timer_callback::operator delete(void* p, JSRuntime*) { operator delete(p); }

bool timer_callback::fire(html::view* v, html::element* e) {
  v->run_async_work();
  html::document* d = e ? e->get_document() : nullptr;
  if (!d || d != e || d->get_view() != v || d->script_context.is_empty()) return false;
  context* c = context_of(d);
  if (!c || !c->has_engine_context()) return false;
  JSContext* ctx = c->xcontext::context;
  if (!JS_IsFunction(ctx, function.value())) return false;
  const hvalue fn = function;  // the record may go while the script runs
  try {
    hvalue self(node_object(ctx, d));
    c->call<void>(fn.value(), self.value());
  } catch (const exec_exception&) {
    c->report_pending_exception();
    return false;
  }
  return v->current_timer && v->current_timer->kind == html::SCRIPT_INTERVAL;
}

JSValue js_set_timeout(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return set_timer(ctx, argc, argv, "setTimeout", html::SCRIPT_TIMEOUT, 1, true);
}
JSValue js_set_interval(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return set_timer(ctx, argc, argv, "setInterval", html::SCRIPT_INTERVAL, 16, true);
}
JSValue js_post(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return set_timer(ctx, argc, argv, "post", html::SCRIPT_TIMEOUT, 1, false);
}
JSValue js_clear_timeout(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return clear_timer(ctx, argc, argv, html::SCRIPT_TIMEOUT);
}
JSValue js_clear_interval(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  return clear_timer(ctx, argc, argv, html::SCRIPT_INTERVAL);
}

// --- animation frames -----------------------------------------------------------------------------

JSValue js_request_animation_frame(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  const JSValueConst fn = argc > 0 ? argv[0] : JS_UNDEFINED;
  if (!JS_IsFunction(ctx, fn)) return JS_ThrowTypeError(ctx, "requestAnimationFrame: not a function");
  if (xcontext::is_closed(ctx)) return xcontext::throw_closed(ctx);
  context* c = script_context(ctx);
  if (!c) return JS_NewInt32(ctx, 0);
  return JS_NewInt64(ctx, int64_t(c->request_animation_frame(hvalue(ctx, fn))));
}

JSValue js_cancel_animation_frame(JSContext* ctx, JSValueConst, int argc, JSValueConst* argv) {
  int64_t id = 0;
  try {
    id = from_js<int64_t>(ctx, argc > 0 ? argv[0] : JS_UNDEFINED);
  } catch (om::error& e) {
    return e.raise(ctx);
  }
  context* c = script_context(ctx);
  return JS_NewBool(ctx, c && c->cancel_animation_frame(id));
}

uint64_t context::request_animation_frame(const hvalue& fn) {
  html::document* d = get_document();
  html::view* v = get_view();
  if (!d || !v) return 0;
  auto* a = dynamic_cast<script_frame_animator*>(animator.ptr());
  if (!a) {
    tool::handle<script_frame_animator> fresh(new script_frame_animator());
    animator = fresh.ptr();
    if (!v->on_element_animation(d, fresh.ptr())) {
      animator = nullptr;
      return 0;
    }
    a = fresh.ptr();
  } else if (const uint64_t id = a->pending_id(fn)) {
    // the very function object only: closures of one code are different
    // callbacks, each of which runs
    return id;
  }
  if (int(a->ids_by_function.size()) >= script_frame_animator::max_pending) return 0;
  return a->add(next_id(), fn);
}

bool context::cancel_animation_frame(int64_t id) {
  auto* a = dynamic_cast<script_frame_animator*>(animator.ptr());
  return a && id > 0 && a->cancel(uint64_t(id));
}

uint64_t script_frame_animator::pending_id(const hvalue& fn) const {
  const auto found = ids_by_function.find(JS_VALUE_GET_PTR(fn.value()));
  return found == ids_by_function.end() ? 0 : found->second;
}

uint64_t script_frame_animator::add(uint64_t id, const hvalue& fn) {
  if (int(ids_by_function.size()) >= max_pending) return 0;
  frame f;
  f.id = id;
  f.function = fn;
  frames.push(f);
  ids_by_function[JS_VALUE_GET_PTR(fn.value())] = id;
  return id;
}

bool script_frame_animator::cancel(uint64_t id) {
  // ids only grow, so the pending frames are sorted by id; a cancelled one
  // stays in its place without its function until swept (below) or the
  // step passes it
  int lo = 0, hi = frames.size();
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (frames[mid].id < id)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo == frames.size() || frames[lo].id != id || !JS_IsObject(frames[lo].function.value())) return false;
  ids_by_function.erase(JS_VALUE_GET_PTR(frames[lo].function.value()));
  frames[lo].function = hvalue();
  // Cancelled frames at the end leave at once, and the rest once they
  // outnumber the pending ones: a page that requests and cancels without
  // a step between keeps a list of what is pending, not of every request
  // (each sweep is paid for by the cancels before it).
  while (frames.size() && !JS_IsObject(frames.last().function.value())) frames.pop(1);
  const int pending = int(ids_by_function.size());
  if (frames.size() - pending > pending) {
    int kept = 0;
    for (int i = 0; i < frames.size(); ++i)
      if (JS_IsObject(frames[i].function.value())) {
        if (kept != i) frames[kept] = frames[i];
        ++kept;
      }
    frames.pop(frames.size() - kept);
  }
  return true;
}

uint32_t script_frame_animator::step(html::view*, html::element* e, uint64_t clock) {
  if (ids_by_function.empty()) {
    frames.clear();
    return 0;
  }
  TOOL_ASSERT(processing_frames.size() == 0);
  frames.swap(processing_frames);
  ids_by_function.clear();
  html::document* d = e ? e->get_document() : nullptr;
  context* c = d && !d->script_context.is_empty() ? context_of(d) : nullptr;
  if (c && c->has_engine_context()) {
    JSContext* ctx = c->xcontext::context;
    const tool::handle<script_frame_animator> self(this);
    hvalue global(JS_GetGlobalObject(ctx));
    for (int i = 0; i < processing_frames.size(); ++i) {
      const hvalue fn = processing_frames[i].function;
      if (!JS_IsObject(fn.value())) continue;  // cancelled
      try {
        c->call<void>(fn.value(), global.value(), double(clock));
      } catch (const exec_exception&) {
        c->report_pending_exception();
      }
    }
  }
  processing_frames.clear();
  return 8;
}

void script_frame_animator::stop(html::view*, html::element* e) {
  frames.clear();
  processing_frames.clear();
  ids_by_function.clear();
  html::document* d = e ? e->get_document() : nullptr;
  context* c = d && !d->script_context.is_empty() ? context_of(d) : nullptr;
  if (!c) return;
  TOOL_ASSERT(!c->animator.ptr() || c->animator.ptr() == this);
  if (c->animator.ptr() == this) c->animator = nullptr;
}

}  // namespace dvjs
