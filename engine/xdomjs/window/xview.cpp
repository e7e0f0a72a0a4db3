#include "engine/xdomjs/window/xview.h"

#include "engine/html/dom/html_attribute_change.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_ui_state.h"
#include "engine/html/events/html_events.h"
#include "engine/xdomjs/io/xrequest.h"
#include "engine/xdomjs/window/xwindow.h"
#include "engine/xdomjs/xclass.h"
#include "engine/xdomjs/xdoc_context.h"
#include "engine/xdomjs/xjs_runtime.h"
#include "engine/xdomjs/xmodules.h"

namespace dvjs {

namespace {
template <size_t N> tool::slice<char16_t> word(const char16_t (&s)[N]) {
  return tool::slice<char16_t>(s, uint32_t(N - 1));
}
}  // namespace

// Every window of a thread uses the thread's script runtime.
xview::xview() {
  xruntime::current().add_user();
  runtime_user = true;
}

xview::~xview() = default;

html::trust xview::content_trust() {
  html::document* d = doc();
  return d ? d->trust_level : maker_trust;
}

void xview::leave_runtime() {
  if (!runtime_user) return;
  runtime_user = false;
  xruntime::current().release();
}

bool xview::send_window_event(tool::slice<char16_t> name, int reason) {
  html::event_behavior evt{name};
  evt.reason = reason;
  return send_event(evt);
}

bool xview::post_window_event(tool::slice<char16_t> name, int reason) {
  html::event_behavior evt{name};
  evt.reason = reason;
  return post_event(evt, true);
}

void xview::on_size_changed() { send_window_event(word(u"size")); }

void xview::on_move() {
  replace_popups();
  send_window_event(word(u"move"));
}

void xview::on_window_state_changed() {
  html::view::on_window_state_changed();
  post_window_event(word(u"statechange"));
}

bool xview::on_activate(int reason) {
  bool changed = false;
  if (html::document* d = doc()) {
    // The root of an active window owns the focus; its style may depend on it.
    changed = reason ? d->set_state(this, html::STATE_OWNS_FOCUS) : d->clear_state(this, html::STATE_OWNS_FOCUS);
  }
  post_window_event(word(u"activate"), reason);
  return changed;
}

void xview::on_replacement_start() {
  lock_hover_check();
  post_window_event(word(u"replacementstart"));
}

void xview::on_replacement_end() {
  unlock_hover_check();
  post_window_event(word(u"replacementend"));
}

bool xview::update_media() {
  html::view::update_media();
  post_window_event(word(u"mediachange"));
  return true;
}

void xview::on_space_change() {
  update_media();
  post_window_event(word(u"spacechange"));
}

void xview::on_resolution_change(int dpi) {
  if (dpi > 0) set_ppi(gool::geom::size_t<int>(dpi, dpi));
  if (html::document* d = doc()) add_to_update(d, html::UPDATE_RESTYLE);
  invalidate_area(html::recti());
  post_window_event(word(u"resolutionchange"));
}

namespace {

// The Window object the scripts of the window's document have (made only
// when the window has one at all): a document of less trust than the
// window's own object hears of requests through its own.
hvalue window_object_of_document(xview* w, html::element* e) {
  if (e || !w->has_script_object()) return hvalue();
  html::document* d = w->doc();
  JSContext* ctx = d ? document_context(d) : nullptr;
  return ctx ? hvalue(view_to_js(ctx, w)) : hvalue();
}

}  // namespace

void xview::script_on_request(html::element* e, html::request* rq) {
  call_request_hook(this, e, rq, false, window_object_of_document(this, e));
}

void xview::script_on_request_response(html::element* e, html::request* rq) {
  call_request_hook(this, e, rq, true, window_object_of_document(this, e));
}

}  // namespace dvjs
