#include "engine/html/view/html_view.h"

#include <utility>

#include "engine/gool/gool_graphics.h"
#include "engine/html/base/html_debug.h"
#include "engine/html/base/html_engine_options.h"
#include "engine/html/base/html_globals.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_event_names.h"
#include "engine/html/events/html_events.h"
#include "engine/html/markup/html_istream.h"
#include "engine/html/markup/html_tree_builder.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_style_record.h"
#include "engine/tool/tl_locale.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/tool/tl_ustring.h"

namespace html {

bool view::debug_mode_default = false;
uint32_t view::call_limit_ms = 20000;

namespace {

// The registry of views by native window handle, and its mutex. Both live
// until the process ends, so that views released by exit-time destructors
// still find them.
struct view_registry {
  tool::mutex lock;
  tool::hash_table<uintptr_t, tool::handle<view>> views{32};
};

view_registry& registry() {
  static view_registry* r = new view_registry();
  return *r;
}

} // namespace

// --- debug ring --------------------------------------------------------------------------------

void debug_ring::push(uint32_t subsystem, uint32_t severity, tool::slice<char16_t> text) {
  if (!cap) return;
  debug_message& m = items[write];
  m.subsystem = subsystem;
  m.severity = severity;
  m.text = tool::ustring(text);
  write = (write + 1) % cap;
  if (count < cap) ++count;
  else read = (read + 1) % cap;
}

// --- life ----------------------------------------------------------------------------------------

view::view()
    : logical_pixels(options().logical_pixels_default.load()),
      async_dispatch(tool::async::dispatch::current()),
      ui_thread(uv_thread_self()) {
  // Lengths inside calc() and the corner radii convert through the length
  // hook: the first view puts the element pixel evaluation behind it,
  // unless a host installed its own.
  if (!get_pixel_evaluator()) set_pixel_evaluator(evaluate_pixels);
}

void view::finalize() {
  // Whatever the view lets go of while it is destroyed may still need the
  // application object that made its graphics.
  const tool::handle<gool::application> keep(get_app());
  tool::resource::finalize();
}


void view::set_doc(document* d) {
  if (d) d->set_view(this);
  document_ = d;
}

element* view::root_element() { return doc(); }

void view::restyle_root() {
  if (document* d = doc()) d->reset_styles_deep();
}

// --- registry ------------------------------------------------------------------------------------

void view::on_attach(uintptr_t h) {
  view_registry& r = registry();
  tool::mutex_guard g(&r.lock);
  r.views[h] = this;
  iwindow::on_attach(h);
}

void view::on_detach(uintptr_t h) {
  view_registry& r = registry();
  tool::mutex_guard g(&r.lock);
  r.views.remove(h);
  iwindow::on_detach(h);
}

tool::handle<view> view::find_view(uintptr_t h) {
  view_registry& r = registry();
  tool::mutex_guard g(&r.lock);
  tool::handle<view> v;
  r.views.find(h, v);
  return v;
}

int view::registered_views() {
  view_registry& r = registry();
  tool::mutex_guard g(&r.lock);
  return r.views.size();
}

tool::array<tool::handle<view>> view::live_views() {
  view_registry& r = registry();
  tool::mutex_guard g(&r.lock);
  tool::array<tool::handle<view>> out;
  for (const tool::handle<view>& v : r.views.values()) out.push(v);
  return out;
}

view* view::current() { return current_view_slot.get(); }

current_view_guard::current_view_guard(view* v) : installed(v), previous(current_view_slot.get()) {
  current_view_slot.set(v);
}

current_view_guard::~current_view_guard() {
  // The slot holds no reference: a predecessor that only this guard keeps
  // would dangle once the guard lets it go.
  if (previous && previous->_ref_cntr > 1) current_view_slot.set(previous);
  else current_view_slot.set(nullptr);
  previous = nullptr;
  installed = nullptr;
}

// --- relations -----------------------------------------------------------------------------------

tool::array<tool::handle<view>> view::child_views(bool all) {
  tool::array<tool::handle<view>> out;
  for (const tool::handle<view>& v : live_views()) {
    if (v.ptr() == this || v->get_parent() != this) continue;
    if (all || !v->is_independent()) out.push(v);
  }
  return out;
}

iwindow* view::window_of_element(element* e) {
  if (!e) return nullptr;
  iwindow* found = nullptr;
  for (const tool::handle<view>& v : child_views(true))
    if (v->doc() == e) found = v.ptr();
  return found;
}

void view::close_child_views() {
  for (const tool::handle<view>& v : child_views(is_main_window())) v->destroy_window();
}

// --- debug output --------------------------------------------------------------------------------

void view::output_utf8(uint32_t subsystem, uint32_t severity, tool::slice<char> text) {
  const tool::ustring wide(text);
  output(subsystem, severity, wide.chars());
}

void view::output(uint32_t subsystem, uint32_t severity, tool::slice<char16_t> text) {
  if (primary_debug_sink) {
    const tool::handle<view_debug_output> sink = primary_debug_sink;
    sink->output(subsystem, severity, text);
    return;
  }
  default_output(subsystem, severity, text);
  if (is_debug_mode()) message_ring.push(subsystem, severity, text);
}

void view::default_output(uint32_t subsystem, uint32_t severity, tool::slice<char16_t> text) {
  if (secondary_debug_sink) {
    const tool::handle<view_debug_output> sink = secondary_debug_sink;
    sink->output(subsystem, severity, text);
  } else {
    tool::debug_output(subsystem, severity, text.start, text.length);
  }
}

void view::trace_element_chain(const char* caption, element* e) {
  debug_printf(DEBUG_MARKUP, 2, "%s\n", caption ? caption : "");
  bool first = true;
  for (element* p = e; p; p = p->parent_element()) {
    debug_printf(DEBUG_MARKUP, 2, "\t%s<%s", first ? "" : "in ", p->node_name().c_str());
    const tool::ustring id = p->get_id_attr();
    if (id.length()) debug_printf(DEBUG_MARKUP, 2, "#%S", id.c_str());
    const tool::ustring cls = p->get_class_attr();
    if (cls.length()) debug_printf(DEBUG_MARKUP, 2, ".%S", cls.c_str());
    debug_printf(DEBUG_MARKUP, 2, ">");
    first = false;
    if (p->is_document()) break;
  }
}

// --- window-level behaviors ----------------------------------------------------------------------

void view::attach_window_behavior(ctl* b) {
  if (!b) return;
  const tool::handle<ctl> held(b);
  b->attach(*this, doc());
  b->next = nullptr;
  if (!window_behaviors) {
    window_behaviors = b;
    return;
  }
  ctl* last = window_behaviors;
  while (last->next) last = last->next;
  last->next = b;
}

void view::detach_window_behaviors() {
  for (tool::handle<ctl> b = window_behaviors; b; b = tool::handle<ctl>(b->next)) b->detach(*this, doc());
  window_behaviors = nullptr;
}

namespace {

// Unlinks the first behavior of the chain that `match` accepts; the
// behavior keeps its own next handle, so a walk standing on it goes on.
template <class F> bool unlink_window_behavior(view* v, tool::handle<ctl>& head, document* d, F&& match) {
  tool::handle<ctl> prev;
  for (tool::handle<ctl> b = head; b; b = tool::handle<ctl>(b->next)) {
    if (match(b.ptr())) {
      b->detach(*v, d);
      if (prev) prev->next = b->next;
      else head = b->next;
      return true;
    }
    prev = b;
  }
  return false;
}

} // namespace

bool view::detach_window_behavior(ctl* b) {
  return unlink_window_behavior(this, window_behaviors, doc(), [b](ctl* c) { return c == b; });
}

bool view::detach_window_behavior_by_name(tool::slice<char> name) {
  return unlink_window_behavior(this, window_behaviors, doc(),
                                [name](ctl* c) { return c->get_name().chars() == name; });
}

bool view::handle_window_method_call(method_params& params) {
  for (tool::handle<ctl> b = window_behaviors; b; b = tool::handle<ctl>(b->next)) {
    if (b->is_subscribed(HANDLE_METHOD_CALL) && b->on_method_call(*this, nullptr, params)) return true;
  }
  return false;
}

bool view::handle_element_method_call(element* e, method_params& params) {
  return e && e->handle_method_call(this, params);
}

// --- events --------------------------------------------------------------------------------------

bool view::request_document_close(element* root, int reason) {
  event_behavior evt(root, root, DOCUMENT_CLOSE_REQUEST, reason);
  evt.data = get_close_request_data();
  send_event(evt);
  return !evt.is_default_prevented();
}

void view::post_functor(std::function<void()> task) {
  if (!task) return;
  post_functor(new tool::function_functor([task = std::move(task)] {
                 task();
                 return true;
               }),
               false);
}

// --- the UI thread -------------------------------------------------------------------------------

bool view::is_ui_thread() const {
  const uv_thread_t self = uv_thread_self();
  return uv_thread_equal(&self, &ui_thread) != 0;
}

void view::post_functor(tool::functor* f, bool replace) {
  if (!f) return;
  {
    tool::mutex_guard g(&queue_lock);
    if (replace) {
      for (const tool::handle<tool::functor>& q : posted_functors)
        if (q.ptr() == f) return;
    }
    posted_functors.push(f);
  }
  post_wakeup();
}

bool view::has_posted_functors() {
  tool::mutex_guard g(&queue_lock);
  return posted_functors.size() > 0;
}

int view::run_posted_functors() {
  tool::array<tool::handle<tool::functor>> batch;
  {
    tool::mutex_guard g(&queue_lock);
    batch.swap(posted_functors);
  }
  // Outside the lock: a functor may post again.
  for (const tool::handle<tool::functor>& f : batch) f->call();
  return batch.size();
}

bool view::run_on_ui_thread(std::function<bool()> task) {
  if (is_ui_thread()) return task ? task() : false;
  const tool::handle<tool::function_functor> f(new tool::function_functor(std::move(task)));
  post_functor(f, false);
  if (f->wait(call_limit_ms)) return f->result();
  TOOL_ASSERT(false);  // the UI thread did not answer in time
  return false;
}

void view::exec_on_ui_thread(std::function<bool()> fn, bool wait) {
  if (wait && is_ui_thread()) {
    // Queued behind the caller, the call could only time out.
    if (fn) fn();
    return;
  }
  const tool::handle<tool::function_functor> f(new tool::function_functor(std::move(fn)));
  post_functor(f, false);
  if (!wait) return;
  if (!f->wait(call_limit_ms)) TOOL_ASSERT(false);  // the UI thread did not answer in time
}

bool view::run_pending_async_work() { return async_dispatch ? async_dispatch->drain() : false; }

bool view::has_pending_async_work() { return async_dispatch ? async_dispatch->has_pending() : false; }

uint64_t view::get_ticks() { return tool::get_ticks(); }

gool::geom::size_t<int> view::get_ppi() {
  if (resolution.x > 0 && resolution.y > 0) return resolution;
  return gool::geom::size_t<int>(96, 96);
}

// --- animation frames ----------------------------------------------------------------------------

bool view::request_animation_frame() {
  const bool was = animation_frame_pending;
  animation_frame_pending = true;
  return !was;
}

bool view::on_animation_frame() {
  animation_frame_pending = false;
  if (has_animations()) on_animation_timer();
  return animation_frame_pending;
}

// --- fonts and language --------------------------------------------------------------------------

gool::font* view::get_font(style* st) {
  if (!st) return nullptr;
  if (st->font) return static_cast<gool::font*>(st->font.ptr());
  gool::application* a = get_app();
  if (!a) return nullptr;
  style* def = get_default_style();

  const tool::ustring family = st->font_family.length() ? a->resolve_font_family(st->font_family.chars())
                                                        : def->font_family;
  int64_t size = st->font_size.is_defined() ? st->font_size.to_pt() : def->font_size.to_pt();
  if (st->zoom.is_defined()) {
    // Wide, then clamped: a huge zoom or size must not wrap to a tiny font.
    const double zoomed = double(float(size) * st->zoom.val() + 0.5f);
    size = zoomed >= 2147483647.0 ? 2147483647 : zoomed <= -2147483648.0 ? -2147483647 - 1 : int64_t(zoomed);
  }
  const bool italic = st->font_style.is_defined() && st->font_style.val() != 0;
  const int weight = st->font_weight.is_defined() ? st->font_weight.val() : 400;
  const int mode = st->font_rendering_mode.is_defined() ? st->font_rendering_mode.val() : 0;
  const bool sub_pixel = mode != 1;
  const float res = mode == 2 ? 96.0f : float(get_ppi().y);
  const float px = float(size) * res / 72000.0f;

  tool::handle<gool::font> f = a->create_font(family, px, weight, italic, sub_pixel ? 1 : 0);
  if (!f) f = a->default_font();
  st->font = f.ptr();
  return f.ptr();
}

style* view::get_default_style() {
  if (default_style) return default_style;
  tool::handle<style> st(new style());
  st->font_family = tool::ustring(u"sans-serif");
  st->font_size.set(10, unit_type::pt);
  st->color = gool::color_v(gool::argb(0, 0, 0, 255));
  st->scroll_manner_x = tool::value();
  st->scroll_manner_y = tool::value();
  if (rtl) st->direction = 1;
  default_style = st;
  return default_style;
}

tool::ustring& view::get_default_language(tool::ustring& out) {
  static tool::ustring* tag = new tool::ustring();
  static tool::mutex* tag_lock = new tool::mutex();
  tool::mutex_guard g(tag_lock);
  if (!tag->length()) {
    tool::ustring lang, country;
    if (tool::get_language(lang, country, true) && lang.length()) {
      tool::ustring t = country.length() ? tool::ustring::format(u"%s-%s", lang.c_str(), country.c_str()) : lang;
      *tag = t.to_lower();
    }
  }
  out = *tag;
  return out;
}

tool::ustring& view::get_parent_language(tool::ustring& out) {
  if (view* p = get_parent()) return p->get_parent_language(out);
  out = tool::ustring();
  return out;
}

tool::ustring& view::get_language(tool::ustring& out) {
  if (language.length()) {
    out = language;
    return out;
  }
  return get_default_language(out);
}

void view::set_language(const tool::ustring& lang) {
  language = lang;
  if (document* d = doc()) {
    event_behavior evt(d, tool::make_slice(u"input-lang-change"));
    send_event(evt);
  }
}

gool::path_image* view::get_ellipsis_image() {
  if (ellipsis_image) return ellipsis_image;
  static const tool::string* path = new tool::string(
      "m 43.270863,74.083336 h -1.054195 v -1.152381 h 1.054195 z m -2.883535,0 h -1.054196 v -1.152381 h 1.054196 "
      "z m -2.883536,0 h -1.054196 v -1.152381 h 1.054196 z");
  ellipsis_image = new gool::path_image(*path);
  TOOL_ASSERT(ellipsis_image);
  return ellipsis_image;
}

// --- request delivery ----------------------------------------------------------------------------

void view::bind_request(request* rq, element* e) {
  if (e) {
    for (const tool::weak_handle<element>& c : rq->consumers)
      if (c.ptr() == e) return;
    rq->consumers.push(tool::weak_handle<element>(e));
    return;
  }
  if (rq->bound_to_view) return;
  rq->bound_to_view = true;
  rq->consumers.push(tool::weak_handle<element>());
  script_on_request_response(nullptr, rq);
}

bool view::load_document_from_request(request* rq) {
  if (!rq->data.size()) return true;
  tool::handle<document> d(new document(rq->url, tag_id(tag::T_HTML)));
  d->set_view(this);
  notify_document_created(d);
  istream in(tool::slice<unsigned char>(rq->data), tool::ustring(rq->url));
  parse_document(this, in, d);
  set_doc(d);
  rq->consumed = true;
  notify_document_ready(d, true);
  return true;
}

void view::notify_document_created(document* d) {
  event_behavior evt(d, tool::slice<char16_t>(u"document-created", 16));
  send_event(evt);
}

void view::notify_document_ready(document* d, bool) {
  event_behavior evt(d, tool::slice<char16_t>(u"document-ready", 14));
  send_event(evt);
}

namespace {

// Binds the request to the view with no element when the delivery ends,
// whichever way it ends.
class delivery_guard {
 public:
  delivery_guard(view* v, request* rq) : v(v), rq(rq) {}
  ~delivery_guard() {
    if (armed) v->bind_request(rq, nullptr);
  }
  delivery_guard(const delivery_guard&) = delete;
  delivery_guard& operator=(const delivery_guard&) = delete;
  bool armed = true;

 private:
  view* v;
  request* rq;
};

} // namespace

bool view::deliver_request(tool::handle<request> rq) {
  if (!rq) return false;
  const tool::handle<view> self(this);
  delivery_guard guard(this, rq);

  rq->done.exchange(1);
  rq->unregister();
  if (rq->consumed) return true;
  // The view the request was made for delivers it: its destination view
  // when it names a live one, else the view whose pump ran it.
  tool::handle<view> target(rq->dest_view.ptr());
  if (!target) target = rq->view.ptr();
  if (target && target.ptr() != this) return target->deliver_request(rq);

  tool::handle<element> dst(rq->dst.ptr());
  if (dst) {
    const ui_state pending(STATE_BUSY | STATE_INCOMPLETE);
    if (rq->data_type == REQUEST_DOCUMENT || rq->data_type == REQUEST_DATA) {
      // An element that received nothing stays incomplete.
      dst->clear_state(this, rq->data.size() ? pending : ui_state(STATE_BUSY));
    } else if (dst->has_state(pending)) {
      // What the pump marked when the load began, it clears now.
      dst->clear_state(this, pending);
      if (rq->data_type == REQUEST_STYLE)
        if (document* d = dst->get_document())
          if (d->pending_style_requests.val() > 0) d->pending_style_requests = d->pending_style_requests.val() - 1;
    }
  }

  load_archive_resource(rq);
  if (rq->run_callbacks() || rq->delivery_stopped) return false;
  if (handle_request(rq)) return false;
  if (rq->wait) return false;

  if (dst) {
    // An element taken out of its tree receives nothing.
    if (!dst->is_connected()) return false;
    bind_request(rq, dst);
    dst->on_data_arrived(this, rq);
    return rq->consumed;
  }
  if (rq->data_type == REQUEST_DOCUMENT) return load_document_from_request(rq);
  if (document* d = doc()) d->on_data_arrived(this, rq);
  return false;
}

// --- small operations the platform views replace ---------------------------------------------

bool view::commit_updates(bool paint) {
  flush_updates();
  layout_document();
  if (paint) update_window();
  return paint;
}

bool view::add_to_update_with(element* e, int kind, tool::resource* origin) {
  const tool::handle<tool::resource> keep(origin);
  add_to_update(e, kind);
  tool::mutex_guard g(&queue_lock);
  post_wakeup();
  return true;
}

bool view::draw_element_on(gool::graphics* gx, uint32_t, uint32_t, const recti& r, gool::argb fill) {
  if (!gx) return false;
  gx->fill_rect(fill, r);
  return true;
}

} // namespace html
