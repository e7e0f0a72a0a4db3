#include "engine/html/view/html_view.h"

#include <cstring>
#include <mutex>
#include <utility>

#include "engine/gool/gool_image_reader.h"
#include "engine/html/base/html_debug.h"
#include "engine/html/base/html_engine_options.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_selection_ctx.h"
#include "engine/html/events/html_events.h"
#include "engine/html/layout/html_svg_image.h"
#include "engine/html/layout/text/html_text_layout.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/view/html_behavior_libraries.h"
#include "engine/html/view/html_element_highlighter.h"
#include "engine/html/view/html_media_vars.h"
#include "engine/html/view/html_sliced_load.h"
#include "engine/html/view/html_view_callback.h"
#include "engine/html/view/html_view_poster.h"
#include "engine/tool/tl_functor.h"
#include "engine/tool/tl_locale.h"
#include "platform/display/pl_display.h"
#include "platform/window/pl_window.h"

namespace html {

bool view::debug_mode_default = false;
uint32_t view::call_limit_ms = 20000;

namespace {

// The diagnostics' route (html_debug.h): the view the calling thread is
// serving takes them, when there is one.
bool to_current_view(uint32_t subsystem, uint32_t severity, const char16_t* text, uint32_t length) {
  view* v = view::current();
  if (!v) return false;
  v->debug_output(subsystem, severity, tool::slice<char16_t>(text, length));
  return true;
}

}  // namespace

// --- life ----------------------------------------------------------------------------------------

view::view()
    : logical_pixels(options().logical_pixels_default.load()),
      async_dispatch(tool::async::dispatch::current()),
      ui_thread(uv_thread_self()) {
  // The process's hooks, set by the first view (views are made on several
  // threads at once). Lengths inside calc() and the corner radii convert
  // through the length hook: the element pixel evaluation goes behind it,
  // unless a host installed its own. Applications make text objects as the
  // views do. SVG data becomes an image only for a node a view shows.
  // Diagnostics go to the thread's current view, which only a view can be.
  static std::once_flag hooks;
  std::call_once(hooks, [] {
    if (!get_pixel_evaluator()) set_pixel_evaluator(evaluate_pixels);
    if (!gool::installed_text_layout_factory().make) install_text_layout_factory();
    if (!gool::svg_reader::parser) install_svg_image_reader();
    if (!installed_debug_route()) set_debug_route(&to_current_view);
  });
  media_vars = process_media_vars_copy();
}

void view::set_callback(view_callback* cb) { callback = cb; }

bool view::ask_callback_command(element* e, tool::slice<char16_t> command) {
  return callback && callback->on_command(command);
}

void view::finalize() {
  // Whatever the view lets go of while it is destroyed may still need the
  // application object that made its graphics.
  const tool::handle<gool::application> keep(get_app());
  // Other threads stop reaching the view before any of it goes.
  if (poster_) poster_->forget();
  tool::resource::finalize();
}

void view::set_doc(document* d) {
  // The animations belong to the document shown so far: they end with it
  // (their end callbacks and script functions let go of it).
  if (document_.ptr() != d) stop_animations();
  if (d) d->set_view(this);
  // A document the view shows animates its style changes from now on.
  if (d) d->transitions_enabled = true;
  const bool another = document_.ptr() != d;
  const tool::handle<document> gone = another ? document_ : tool::handle<document>();
  document_ = d;
  // The document the view stops showing lets go of the view: its elements'
  // behaviors (a host's handlers among them) are detached, as a removed
  // subtree's are.
  if (gone) gone->release_view_context(this);
  // What the window shows changed: all of it is painted again. A document
  // that arrives after the window was first painted (a remote one) would
  // otherwise wait for a resize.
  if (another && !(closing.is_defined() && closing.val())) invalidate_area(recti());
}

element* view::root_element() { return doc(); }

void view::restyle_root() {
  if (document* d = doc()) d->reset_styles_deep();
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

void view::add_embedded_window(iwindow* w) {
  if (!w) return;
  for (const tool::handle<iwindow>& x : embedded)
    if (x.ptr() == w) return;
  embedded.push(w);
}

bool view::remove_embedded_window(iwindow* w) {
  for (int i = 0; i < embedded.size(); ++i)
    if (embedded[i].ptr() == w) {
      embedded.remove(i);
      return true;
    }
  return false;
}

void view::close_child_views() {
  for (const tool::handle<view>& v : child_views(is_main_window())) v->destroy_window();
}

// --- behaviors by name ------------------------------------------------------------------------

tool::handle<ctl> view::create_behavior(element* e, tool::slice<char> name) {
  const tool::handle<view> hold(this);
  if (tool::handle<ctl> b = html::create_behavior(e, name)) return b;
  if (tool::handle<ctl> b = create_ext_behavior(e, name)) return b;
  view* up = get_parent();
  return up && up != this ? up->create_behavior(e, name) : tool::handle<ctl>();
}

bool view::call_native_method(const char* name, const tool::value* argv, int argc, tool::value& result) {
  if (!name) return false;
  const tool::handle<view> hold(this);
  for (tool::handle<ctl> b = window_behaviors; b; b = b->next)
    if (b->is_subscribed(EVENT_GROUP_SCRIPTING_CALL) && b->call_method(*this, nullptr, name, argv, argc, result))
      return true;
  return false;
}

bool view::call_behavior_method(element* e, const char* name, const tool::value* argv, int argc, tool::value& result) {
  if (!name) return false;
  const tool::handle<view> hold(this);
  const tool::handle<element> held(e);
  for (tool::handle<ctl> b = e ? e->behaviors : window_behaviors; b; b = b->next)
    if (b->call_method(*this, e, name, argv, argc, result)) return true;
  if (name[0] != '_') return false;
  if (e && strcmp(name, "_applied_style_rules_") == 0) {
    e->applied_style_rules(this, result);
    return true;
  }
  if (e && strcmp(name, "_used_style_properties_") == 0) {
    e->used_style_properties(this, result);
    return true;
  }
  if (e && strcmp(name, "_notifyWinEvent") == 0 && argc == 1 && argv && argv[0].is_int()) {
    NotifyWinEvent(DWORD(argv[0].get_int()), HWND(get_hwnd()), LONG(e->uid), 0);
    result = tool::value(true);
    return true;
  }
  return false;
}

tool::handle<ctl> view::create_ext_behavior(element* e, tool::slice<char> name) {
  // "name:library" addresses a behavior library; a plain name the host.
  if (name.index_of(':') >= 0) return create_library_behavior(e, name);
  return tool::handle<ctl>(callback ? callback->on_attach_behavior(e, tool::string(name)) : nullptr);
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
      if (prev)
        prev->next = b->next;
      else
        head = b->next;
      return true;
    }
    prev = b;
  }
  return false;
}

}  // namespace

bool view::detach_window_behavior(ctl* b) {
  return unlink_window_behavior(this, window_behaviors, doc(), [b](ctl* c) { return c == b; });
}

bool view::detach_window_behavior_by_name(tool::slice<char> name) {
  return unlink_window_behavior(this, window_behaviors, doc(),
                                [name](ctl* c) { return c->get_behavior_name().chars() == name; });
}

bool view::handle_window_method_call(method_params& params) {
  for (tool::handle<ctl> b = window_behaviors; b; b = tool::handle<ctl>(b->next)) {
    if (b->is_subscribed(EVENT_GROUP_METHOD_CALL) && b->handle_method_call(*this, nullptr, params)) return true;
  }
  return false;
}

bool view::handle_element_method_call(element* e, method_params& params) {
  return e && e->handle_method_call(this, params);
}

// --- events --------------------------------------------------------------------------------------

bool view::request_document_close(element* root, int reason) {
  event_behavior evt(root, root, EVENT_DOCUMENT_CLOSE_REQUEST, reason);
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

  const tool::ustring family =
      st->font_family.length() ? a->resolve_font_family(st->font_family.chars()) : def->font_family;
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
  const float px = tool::limit(float(size) * res / 72000.0f, 0.0f, max_font_pixels);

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

// --- small operations the platform views replace ---------------------------------------------

void view::beep(uint32_t sound_type) { MessageBeep(sound_type); }

bool view::commit_updates(bool paint) {
  flush_updates();
  layout_document();
  if (paint) update_window();
  return paint;
}

bool view::add_to_update_with(element* e, update_kind kind, tool::resource* origin) {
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

}  // namespace html
