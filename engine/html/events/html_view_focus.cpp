// Mouse capture, the event owner, the focus and the tab order of a view.
//
// The focus moves only through set_focus, which asks first (a handler may
// refuse or retarget the request), then tells the losing side, switches,
// and tells the gaining side, in a fixed order; a handler that moves the
// focus elsewhere meanwhile wins. While the window is disabled a request is
// only remembered, to be replayed when the window is enabled again.
#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_walkers.h"
#include "engine/html/events/html_event_dispatch.h"
#include "engine/html/events/html_events.h"
#include "engine/html/style/html_element_display.h"
#include "engine/html/view/html_update_queue.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_functor.h"

namespace html {

namespace {

// Focus-in and focus-out travel between the focus and the deepest element
// that holds both the old and the new focus: the behaviors there and above
// keep the focus within them, and hear nothing. The page's scripts hear
// both on every change, at that element and each one above it up to the
// document, capturing from the top and bubbling back up.
void notify_scripts_above(view* v, element* common, event_focus& evt, bool sinking) {
  tool::array<tool::handle<element>> chain;
  for (element* e = common; e && e->get_view() == v; e = e->event_parent()) chain.push(e);
  if (sinking)
    for (int i = chain.size() - 1; i >= 0; --i) v->fire_script_event(chain[i], evt);
  else
    for (const tool::handle<element>& e : chain) v->fire_script_event(e, evt);
}

// The advance request of tab navigation: the cause carries the direction,
// with this bit when the order wrapped around.
inline constexpr uint32_t FOCUS_WRAPPED = 0x8000;

// In this view's tree: the document itself, or an element connected to it.
bool in_view(view* v, element* e) {
  return e && (static_cast<element*>(v->doc()) == e || e->is_connected()) && e->get_view() == v;
}

// The element's topmost ancestor (itself without a parent).
element* topmost_of(element* e) {
  while (element* p = e->parent_element()) e = p;
  return e;
}

}  // namespace

// --- capture and event owner ---------------------------------------------------------------------

void view::set_capture(element* e) {
  capture_element = e;
  strict_capture = false;
  capture_for_part = false;
  if (!e) check_hover(false);
}

void view::set_strict_capture(element* e) {
  set_capture(e);
  strict_capture = true;
}

void view::set_capture_for_part(element* e) {
  set_strict_capture(e);
  capture_for_part = e != nullptr;
}

void view::release_capture(element* e) {
  if (get_capture() == e) set_capture(nullptr);
}

void view::set_event_owner(element* e) {
  set_capture(nullptr);
  if (e && static_cast<element*>(doc()) == e) e = nullptr;
  update(false);
  event_owner = e;
  element* f = focus_element.ptr();
  if (f && e && !f->is_descendant_of(e, false)) move_focus(8);
}

// --- focus ----------------------------------------------------------------------------------------

element* view::common_layout_parent(element* a, element* b) {
  if (!a || !b) return nullptr;
  if (a == b) return a->layout_parent();
  if (a->get_view() != this || b->get_view() != this) return nullptr;
  for (element* x = a; x; x = x->layout_parent())
    for (element* y = b; y; y = y->layout_parent())
      if (x == y) return x;
  return nullptr;
}

int view::top_window_kind() {
  if (is_print_view()) return 0;
  return get_window_type() == WINDOW_DIALOG ? 2 : 1;
}

bool view::set_focus_element(element* e, uint32_t cause, bool forced) {
  tool::handle<view> self(this);
  const tool::int_v was = setting_focus;
  setting_focus = 1;
  const bool r = set_focus(e, cause, forced);
  setting_focus = was;
  return r;
}

bool view::move_focus_to(element* e, uint32_t cause, bool forced) {
  tool::handle<view> self(this);
  tool::weak_handle<view> weak(this);
  tool::handle<element> target(e);
  post_task(new tool::function_functor([weak, target, cause, forced] {
              if (tool::handle<view> v = weak) v->set_focus(target, cause, forced);
              return true;
            }),
            true);
  return true;
}

element* view::focus_delegate_of(element* e, bool displayed_only) {
  if (!e) return e;
  const tool::ustring for_text = e->attributes.get(ATTR_FOR);
  if (!for_text.length()) return e;
  static const gool::symbol at_attr("at");
  const tool::ustring at_text = e->attributes.get(at_attr);
  element* scope = e->get_document();
  if (at_text.length()) scope = find_closest_within(this, topmost_of(e), e, at_text.chars());
  if (!scope) return e;
  element* found = find_first_in_subtree(this, scope, for_text.chars(), displayed_only);
  // A bare name in "for" names an element by id, as labels do.
  if (!found) {
    tool::ustring by_id;
    by_id += char16_t(u'#');
    by_id += for_text;
    found = find_first_in_subtree(this, scope, by_id.chars(), displayed_only);
  }
  return found ? found : e;
}

void view::on_focus_changed(element* e, bool entered) {
  if (entered || !e) return;
  // Focus that moves into a popup of the element stays with it (a context
  // menu takes the focus from the element that opened it): the walk goes
  // on from a shown popup's root to its anchor.
  int popups_crossed = 0;
  for (element* x = focus_element.ptr(); x;) {
    if (x == e) return;
    element* anchor = popups_crossed < popups.size() ? popup_anchor_of(x) : nullptr;
    if (anchor) ++popups_crossed;
    x = anchor ? anchor : x->layout_parent();
  }
  close_owned_popups(e);
}

bool view::set_focus(element* req, uint32_t cause, bool forced) {
  tool::handle<view> self(this);
  tool::handle<element> el(req);
  if (el && !forced && el->state.is_focus() && el.ptr() == focus_element.ptr()) return true;
  if (el && !in_view(this, el)) return true;
  if (!accepts_input()) {
    remembered_focus = el.ptr();
    return false;
  }
  update(false);
  tool::handle<element> old = focus_element;
  if (old && !in_view(this, old)) {
    focus_element = nullptr;
    old = nullptr;
  }
  event_dispatcher<event_focus> d(this);
  if (el) {
    event_focus request(el, old, FOCUS_REQUEST, cause, forced);
    if (d.run(el, request, true)) {
      if (request.is_default_prevented()) return true;
      el = request.target;
      focus_redirected = 1;
    }
    element* delegate = focus_delegate_of(el, true);
    if (delegate != el.ptr()) {
      el = delegate;
      focus_redirected = 1;
    }
  }
  const bool named = req != nullptr;
  element* root = doc();
  while (el && el.ptr() != root) {
    if (el->is_focusable(this)) break;
    element* anchor = el->state.is_popup() ? popup_owner_of(el) : nullptr;
    el = anchor ? anchor : el->parent_element();
  }
  // The document takes the focus only when nothing else can: a request
  // that found no focusable element leaves an existing focus alone.
  if (el && el.ptr() == root && !root->is_focusable(this)) el = nullptr;
  if (el.ptr() == old.ptr() && !forced) {
    if (el && !el->state.is_focus()) el->focus_gained(this, false);
    return true;
  }
  if (named && !el && old) return true;
  if (named && !el && !old) el = root;
  element* common = common_layout_parent(el, old);

  if (old && old->get_view() == this) {
    event_focus out(old, el, FOCUS_OUT, cause, forced);
    out.code_word |= SINKING;
    notify_scripts_above(this, common, out, true);
    d.sink(old, common, out);
    out.code_word &= ~uint32_t(SINKING);
    d.bubble(old, common, out);
    notify_scripts_above(this, common, out, false);
    if (out.is_default_prevented()) return true;
    if (focus_element.ptr() != old.ptr()) return true;
  }
  focus_element = el.ptr();
  const bool text_now = accepts_text_input(this, el);
  const bool text_before = accepts_text_input(this, old);
  if (text_now != text_before) {
    const char16_t notice[1] = {char16_t(1)};
    ask_callback_command(el, tool::slice<char16_t>(notice, text_now ? 1 : 0));
  }
  on_focus_changed(old, false);
  bool wants_ime = false;
  if (el) {
    tool::handle<element> now = focus_element;
    event_focus in(now, old, FOCUS_IN, cause, forced);
    in.code_word |= SINKING;
    notify_scripts_above(this, common, in, true);
    d.sink(now, common, in);
    in.code_word &= ~uint32_t(SINKING);
    d.bubble(now, common, in);
    notify_scripts_above(this, common, in, false);
    if (remembered_focus.ptr() != now.ptr() && !el->state.is_popup()) request_scroll_into_view(el, false, 0);
    remembered_focus = focus_element.ptr();
    wants_ime = !in.is_default_prevented() && in.wants_ime;
    on_focus_changed(el, true);
  }
  if (old) {
    event_focus blur(old, el, 3, cause, forced);
    d.run(old, blur, true);
    old->focus_lost(this);
  }
  if (tool::handle<element> now = focus_element) {
    event_focus got(now, old, 2, cause, forced);
    d.run(now, got, true);
    // Either notice may ask for the input method: asking on focus-in must
    // not be undone by a got-focus that nobody answered.
    wants_ime = wants_ime || (!got.is_default_prevented() && got.wants_ime);
  }
  enable_ime(wants_ime);
  return true;
}

void view::notify_window_focus_handlers(event_focus& evt) {
  element* root = doc();
  for (tool::handle<ctl> b = window_behaviors; b; b = b->next)
    if (b->is_subscribed(EVENT_GROUP_FOCUS) && b->on_focus(*this, root, evt)) evt.set_handled();
}

bool view::set_initial_focus(bool set) {
  document* d = doc();
  if (!d) return false;
  tool::handle<element> candidate = remembered_focus;
  if (!set) {
    set_focus_element(nullptr, FOCUS_BY_PROGRAM, true);
    event_focus evt(focus_element.ptr(), candidate, 0, FOCUS_BY_PROGRAM, true);
    notify_window_focus_handlers(evt);
    return true;
  }
  if (setting_focus.is_defined() && setting_focus.val()) return true;
  uint32_t cause = FOCUS_BY_PROGRAM;
  if (!candidate || !candidate->get_document()) {
    candidate = find_first_in_subtree(this, d, tool::make_slice(u"[autofocus]"), true);
    // A dialog opens on its first field that takes typing, its text
    // selected as when the keyboard comes to it, so that what is typed
    // replaces it and Enter answers it; without one, on its default button.
    if (!candidate && top_window_kind() == 2 && (candidate = first_text_field(d))) cause = FOCUS_BY_KEY_FORWARD;
    if (!candidate && top_window_kind() == 2)
      candidate = find_first_in_subtree(this, d, tool::make_slice(u"[role='default-button']"), true);
  }
  if (!candidate) {
    move_focus(8);
    event_focus evt(focus_element.ptr(), nullptr, 1, FOCUS_BY_PROGRAM, true);
    notify_window_focus_handlers(evt);
    return true;
  }
  set_focus_element(candidate, cause, false);
  event_focus evt(focus_element.ptr(), candidate, 1, FOCUS_BY_PROGRAM, true);
  notify_window_focus_handlers(evt);
  return true;
}

// --- the tab order --------------------------------------------------------------------------------

namespace {

struct focus_order_item {
  element* e;
  int32_t key;
  int32_t order;
};

bool before(const focus_order_item& a, const focus_order_item& b) {
  return a.key != b.key ? a.key < b.key : a.order < b.order;
}

// Elements with a positive tab index first, lowest first, then the rest in
// document order. Discovery is in document order, so only the few
// positive indexes move.
void sort_order(tool::array<focus_order_item>& items) {
  for (int i = 1; i < items.size(); ++i) {
    const focus_order_item x = items[i];
    int j = i - 1;
    while (j >= 0 && before(x, items[j])) {
      items[j + 1] = items[j];
      --j;
    }
    items[j + 1] = x;
  }
}

// The tab order under the root (the root itself not in it): the
// displayed, visible, focusable elements with a tab index of 0 or more,
// sorted.
tool::array<focus_order_item> tab_order_of(view* v, element* root, element* resume = nullptr,
                                           int32_t* resume_at = nullptr) {
  tool::array<focus_order_item> order;
  int32_t next_order = 1;
  for (element* e = root; e;) {
    // Where the walk meets `resume`: the order the next stop after it takes.
    if (resume_at && e == resume) *resume_at = next_order;
    if ((!is_displayed(v, e) && !e->state.is_popup()) || skips_focus_walk(e)) {
      e = e == root ? nullptr : next_element_after(root, e);
      continue;
    }
    const tool::int_v t = tab_index_of(e);
    if (t.is_defined() && e->is_focusable(v) && e != root && t.val() >= 0 && is_visible_up_to(v, e, nullptr))
      order.push(focus_order_item{e, t.val() ? t.val() : INT32_MAX, next_order++});
    e = next_element(root, e);
  }
  sort_order(order);
  return order;
}

// The group a radio button belongs to, as its behavior groups it: the
// radios of one "name" under the nearest form, fieldset, popup or body,
// or the unnamed radios of one parent. Null for an element that is no
// radio.
struct radio_group {
  element* scope = nullptr;
  tool::ustring name;
  bool operator==(const radio_group& o) const { return scope == o.scope && name == o.name; }
};

radio_group group_of(element* e) {
  radio_group g;
  if (!e || !e->find_behavior(tool::make_slice("radio"))) return g;
  g.name = ctl::get_attr_string(e, tool::make_slice("name"));
  if (!g.name.length()) {
    g.scope = e->parent_element();
    return g;
  }
  for (element* p = e->parent_element(); p; p = p->parent_element()) {
    g.scope = p;
    const int t = p->tag.val();
    if (t == tag::T_FORM || t == tag::T_FIELDSET || t == tag::T_BODY || p->state.is_popup()) break;
  }
  return g;
}

// The stops of Tab and Shift+Tab, as desktop forms have them: a menu bar
// is none (F10, Alt and its access keys reach it), and a group of radios
// is one, its checked member or else the member the walk meets first,
// the arrows moving within it; the walk leaves the group of the element it
// starts from. The element it starts from stays, to count from.
tool::array<focus_order_item> tab_stops(const tool::array<focus_order_item>& order, element* from, bool backward) {
  const radio_group own = group_of(from);
  tool::array<radio_group> groups;
  for (const focus_order_item& it : order) groups.push(group_of(it.e));
  tool::array<focus_order_item> out;
  for (int i = 0; i < order.size(); ++i) {
    element* e = order[i].e;
    const radio_group& g = groups[i];
    if (e == from || (!g.scope && !e->find_behavior(tool::make_slice("menu-bar")))) {
      out.push(order[i]);
      continue;
    }
    if (!g.scope || (own.scope && g == own)) continue;
    // the group's stop: its checked member, else its first (last) one
    int stop = -1;
    for (int j = 0; j < order.size(); ++j) {
      if (!(groups[j] == g)) continue;
      if (order[j].e->state.is_checked()) {
        stop = j;
        break;
      }
      if (stop < 0 || backward) stop = j;
    }
    if (stop == i) out.push(order[i]);
  }
  return out;
}

}  // namespace

element* view::find_focus_target(uint32_t direction, element* from, bool& wrapped) {
  if (!from) {
    element* f = focus_element.ptr();
    from = f && f->get_view() == this ? f : remembered_focus.ptr();
  }
  element* root = event_owner.ptr();
  if (!root) root = doc();
  wrapped = false;
  int32_t resume_at = 0;
  tool::array<focus_order_item> order = tab_order_of(this, root, focus_resume.ptr(), &resume_at);
  // The first and last stops are Tab's too: a window's first focus is its
  // first control, not the menu bar above it.
  if (direction == 0 || direction == 1) order = tab_stops(order, from, direction == 1);
  if (direction == 2 || direction == 8 || direction == 3 || direction == 9)
    order = tab_stops(order, nullptr, direction == 3 || direction == 9);
  if (!order.size()) {
    if (!root) return nullptr;
    order.push(focus_order_item{root, 0, 1});
  }
  int index = -1;
  for (int i = order.size() - 1; i >= 0; --i)
    if (from && order[i].e == from) {
      index = i;
      break;
    }
  // A focused element that a script took away leaves its place: Tab goes
  // on to the stop after it, Shift+Tab to the one before it, instead of
  // starting over.
  if (index < 0 && resume_at > 0 && from && !from->is_connected() && (direction == 0 || direction == 1)) {
    int after = 0;
    while (after < order.size() && !(order[after].key == INT32_MAX && order[after].order >= resume_at)) ++after;
    index = direction == 0 ? after - 1 : after;
  }
  const int last = order.size() - 1;
  switch (direction) {
    case 0:
      index = index < 0 ? 0 : index + 1;
      if (index > last) {
        wrapped = true;
        if (!focus_wraps()) return nullptr;
        index = 0;
      }
      break;
    case 1:
      index = index < 0 ? last : index - 1;
      if (index < 0) {
        wrapped = true;
        if (!focus_wraps()) return nullptr;
        index = last;
      }
      break;
    case 2:
    case 8: index = 0; break;
    case 3:
    case 9: index = last; break;
    default:
      if (index < 0) return nullptr;
      break;
  }
  return order[index].e;
}

element* view::first_text_field(element* root) {
  for (const focus_order_item& i : tab_order_of(this, root))
    if (accepts_text_input(this, i.e)) return i.e;
  return nullptr;
}

bool view::move_focus(uint32_t direction) {
  tool::handle<view> self(this);
  bool wrapped = false;
  tool::handle<element> target = find_focus_target(direction, nullptr, wrapped);
  tool::handle<element> current = focus_element;
  event_focus advance(current, target, FOCUS_ADVANCE_REQUEST, direction | (wrapped ? FOCUS_WRAPPED : 0), false);
  event_dispatcher<event_focus> d(this);
  if (d.run(target, advance, true)) return false;
  uint32_t cause = FOCUS_BY_PROGRAM;
  switch (direction) {
    case 0:
    case 2: cause = FOCUS_BY_KEY_FORWARD; break;
    case 1:
    case 3: cause = FOCUS_BY_KEY_BACKWARD; break;
    default: break;
  }
  if ((direction == 0 || direction == 1) && wrapped && on_focus_wrap(direction == 0)) return true;
  if (target.ptr() == current.ptr()) return false;
  return set_focus_element(target, cause, false);
}

}  // namespace html
