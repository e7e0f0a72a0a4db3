// The document at the end of every behavior event's bubbling and of every
// key nobody took: hyperlinks become navigation requests and are carried
// out (anchors in the document, the desktop's opener, named frames here or
// in an enclosing document, the view or the hosting frame), "command"
// attributes become commands, close and unload requests reach the
// document's behaviors (an unload its frames too, whose documents unload
// first), focus requests are carried out, and the arrow, page, Home and
// End keys scroll.
//
// Code 146 is not the document's to answer: the view's access keys and a
// script's click() send it as an activation that a behavior may take, and
// go on with the element's own action when nobody does.
#include "engine/html/base/html_debug.h"
#include "engine/html/css/html_css_escape.h"
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_walkers.h"
#include "engine/html/events/html_edit_commands.h"
#include "engine/html/events/html_event_dispatch.h"
#include "engine/html/events/html_events.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/resources/html_trust.h"
#include "engine/html/resources/html_url.h"
#include "engine/html/view/html_view.h"
#include "engine/html/view/html_window.h"
#include "engine/tool/tl_url.h"
#include "platform/shell/pl_shell.h"

namespace html {

namespace {

// The keys that scroll, with the scroll command each sends and its axis.
struct scroll_key {
  uint32_t key;
  uint32_t command;
  bool vertical;
};
const scroll_key scroll_keys[] = {
    {KEY_ARROW_RIGHT, SCROLL_CODE_STEP_PLUS, false},
    {KEY_ARROW_LEFT, SCROLL_CODE_STEP_MINUS, false},
    {KEY_ARROW_DOWN, SCROLL_CODE_STEP_PLUS, true},
    {KEY_ARROW_UP, SCROLL_CODE_STEP_MINUS, true},
    {KEY_PAGE_UP, SCROLL_CODE_PAGE_MINUS, true},
    {KEY_PAGE_DOWN, SCROLL_CODE_PAGE_PLUS, true},
    {KEY_HOME, SCROLL_CODE_HOME, true},
    {KEY_END, SCROLL_CODE_END, true},
};
// The scroll event's source: the keyboard.

// A behavior event of the document on the document, offered to the
// document's own behaviors.
bool tell_own_behaviors(view* v, document* d, uint32_t code, const tool::value& data, bool& result) {
  event_behavior evt(d, d, code, 0);
  evt.data = data;
  v->call_behaviors_behavior_event(d, evt);
  result = (evt.code_word & DEFAULT_PREVENTED) != 0;  // a refused close
  return evt.is_handled();
}

// The frames of a document that unloads (not those inside the documents
// they show, which their own frames tell) unload the documents they show,
// so that each of those hears its own "beforeunload" and "unload" before
// the document holding it hears "unload".
void unload_frames_of(view* v, document* d) {
  tool::array<tool::handle<element>> frames;
  each_element walk(d);
  element* e = nullptr;
  while (walk(e)) {
    if (!e->find_behavior_by_type(CTL_FRAME)) continue;
    frames.push(e);
    walk.skip = true;
  }
  for (const tool::handle<element>& f : frames) {
    event_behavior unloading(f, f, EVENT_DOCUMENT_UNLOADING, 0);
    v->call_behaviors_behavior_event(f, unloading);
  }
}

// A request for the document content of a frame or of a hosting frame.
bool request_into(view* v, document* from, element* destination, const tool::string& url) {
  tool::handle<request> rq = new request(url, REQUEST_DOCUMENT);
  rq->dst = destination;
  rq->doc = from;
  v->request_data(rq);
  return true;
}

}  // namespace

bool document::open_with_system(html::view* v, const tool::string& url) {
  // Only a trusted document may hand a link to the desktop's opener: a
  // page from the network must not start programs or open local files.
  if (document_trust(this) != trust::trusted) {
    debug_printf(DEBUG_MARKUP, 2, "link target \"@system\" refused: %s is not a trusted document\n",
                 get_url().src.c_str());
    return false;
  }
  const tool::ustring file = tool::url::file_url_to_path(url.chars());
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.lpVerb = u"open";
  info.lpFile = file.c_str();
  info.nShow = SW_SHOWNORMAL;
  return ShellExecuteExW(&info) && reinterpret_cast<uintptr_t>(info.hInstApp) > 32;
}

bool document::navigate(html::view* v, event_behavior& evt) {
  const tool::string url(evt.data.get_item(tool::value(tool::ustring(u"url"))).to_string());
  const tool::ustring target = evt.data.get_item(tool::value(tool::ustring(u"target"))).to_string();
  if (!url.length() || url == "#") return false;
  // A document shown by a frame behavior leaves its links to the frame.
  if (element* host = parent_element())
    if (host->find_behavior_by_type(CTL_FRAME)) return false;
  // A bare fragment: the first element of the document with that id or
  // name.
  tool::url parsed;
  parsed.parse(url.chars());
  if (parsed.anchor.length() && !parsed.hostname.length() && !parsed.port && !parsed.path.length()) {
    const tool::ustring name(tool::url::unescape(parsed.anchor.chars()));
    if (fragment_target(v, name.chars())) return go_to_fragment(v, name.chars());
  }
  if (target.length()) {
    if (target == u"@system" || target == u"system") return open_with_system(v, url);
    // "_blank", "_top" and the like are other handlers' to take.
    if (target[0] == u'_') return false;
    const tool::ustring sel =
        css_selector_with(u"frame[id=%s],frame[name=%s],iframe[id=%s],iframe[name=%s]", target.chars());
    // This document first, then each one that hosts the frame holding it.
    for (document* d = this; d;) {
      if (element* frame = find_first(v, d, sel.chars(), false, false)) return request_into(v, this, frame, url);
      element* host = d->parent_element();
      d = host ? host->get_document() : nullptr;
    }
  }
  if (is_view_root()) return v->navigate_to(url);
  if (element* host = parent_element()) return request_into(v, this, host, url);
  return false;
}

element* document::fragment_target(html::view* v, tool::slice<char16_t> name) {
  if (!name.length) return nullptr;
  const tool::ustring sel = css_selector_with(u"[id=%s],[name=%s]", name);
  return find_first(v, this, sel.chars(), false, false);
}

void document::set_fragment(tool::slice<char16_t> name) {
  fragment = tool::ustring(name);
  ++fragment_changes;
}

bool document::go_to_fragment(html::view* v, tool::slice<char16_t> name) {
  set_fragment(name);
  if (!v) return false;
  if (element* e = fragment_target(v, name)) {
    v->request_scroll_into_view(e, true, 0);
    return true;
  }
  tool::ustring lower(name);
  lower.to_lower();
  if (name.length && lower != u"top") return false;
  v->set_scroll_pos(gool::geom::point_t<int>(0, 0), this, SCROLL_MODE_BY_MANNER, true, false);
  return true;
}

bool document::on_behavior_event(html::view* v, event_behavior& evt) {
  if (element::on_behavior_event(v, evt)) return true;
  // The document acts at the end of the bubbling, on what nobody took.
  if (evt.is_sinking() || evt.is_handled()) return false;
  const uint32_t code = evt.event_code();
  const bool addressed_here = evt.target.ptr() == this;
  bool result = false;
  switch (code) {
    case EVENT_DOCUMENT_CLOSE_REQUEST:
      if (!addressed_here) return false;
      tell_own_behaviors(v, this, EVENT_DOCUMENT_CLOSE_REQUESTED, evt.data, result);
      if (!result) return false;
      evt.code_word |= DEFAULT_PREVENTED;
      return true;
    case EVENT_DOCUMENT_BEFORE_UNLOAD:
      if (!addressed_here) return false;
      tell_own_behaviors(v, this, EVENT_DOCUMENT_UNLOADING, evt.data, result);
      unload_frames_of(v, this);
      return false;
    case EVENT_HYPERLINK_CLICK: {
      element* link = evt.target;
      if (!link) return false;
      const tool::string href(link->attributes.get(ATTR_HREF));
      const tool::string url = resolve_url(href.chars(), get_url().src.chars());
      tool::ustring target = link->attributes.get(ATTR_TARGET);
      if (!link->attributes.exists(ATTR_TARGET) && !link->get_attr_or_style(tool::make_slice("target"), target))
        target = tool::ustring();
      event_behavior nav(link, link, EVENT_NAVIGATE, evt.reason);
      nav.data = tool::value::make_map();
      nav.data.set_item(tool::value(tool::ustring(u"url")), tool::value(tool::ustring(url)));
      nav.data.set_item(tool::value(tool::ustring(u"target")), tool::value(target));
      return v->send_event(nav);
    }
    case EVENT_NAVIGATE: return navigate(v, evt);
    case EVENT_BUTTON_CLICK:
    case EVENT_MENU_ITEM_CLICK: {
      element* e = evt.target;
      if (!e) return false;
      const tool::ustring command = e->attributes.get(ATTR_COMMAND);
      if (!command.length()) return false;
      return exec_command(v, evt.source ? evt.source.ptr() : e, e, command, tool::value());
    }
    case EVENT_FOCUS_REQUEST:
      if (!evt.target) return false;
      v->set_focus_element(evt.target, FOCUS_BY_PROGRAM, false);
      return true;
    default: return false;
  }
}

bool document::on_key(html::view* v, event_key& evt) {
  if (element::on_key(v, evt)) return true;
  // Keys nobody took, down, reaching a root document (at the end of the
  // bubbling: a key-down's code word is then KEY_DOWN alone).
  if (evt.code_word != KEY_DOWN || parent_element()) return false;
  // A key nobody took closes the popups, but not the one it was typed in
  // (Tab between the fields of a popup form).
  dismiss_popups(v, evt.target);
  for (const scroll_key& k : scroll_keys) {
    if (k.key != evt.key_code) continue;
    // The focus element scrolls the box it is in, in a frame's document
    // too; with no focus in the document the box under the pointer does
    // (a table in a scrolling box that was clicked), as the wheel would;
    // an element outside this document's tree leaves it to the document.
    element* target = v->get_focus_element();
    if (!target || target == this) target = v->get_hover_element();
    if (!target || !target->is_descendant_of(this, true)) target = this;
    event_scroll scroll(target, k.command, k.vertical, 0, SCROLL_SOURCE_KEYBOARD, int(evt.key_code));
    return dispatch_scroll(v, target, scroll);
  }
  return false;
}

bool document::query_command(html::view* v, element* e, element* target, const tool::ustring& name,
                             const tool::value& value, tool::value& result) {
  result = tool::value();
  if (!v || !target) return false;
  event_command evt(target, e);
  evt.code_word = COMMAND_CHECK;
  evt.command = name;
  evt.value = value;
  event_dispatcher<event_command> d(v);
  if (!d.run(target, evt, true)) return false;
  result = (evt.code_word & COMMAND_REFUSED) ? tool::value(2) : evt.value;
  return true;
}

void document::dismiss_popups(html::view* v, element* keep) {
  for (int i = v->popup_window_count() - 1; i >= 0; --i) {
    iwindow* w = v->popup_window_at(i);
    if (!w || w->get_window_state() != WINDOW_SHOWN) continue;
    element* root = w->root_element();
    if (keep && root && keep->is_inside(root, true)) continue;
    v->update_popup_of(root, false);
  }
}

}  // namespace html
