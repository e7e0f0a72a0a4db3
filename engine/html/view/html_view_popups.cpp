// The view's popup list: looking records up, closing popups and forgetting
// the records whose windows have gone. The list is walked by index from the
// newest record down, and each index is checked against the list's current
// length, because closing a popup may shorten the list under the walk.
#include <mutex>

#include "engine/html/dom/html_common_ancestors.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_functor.h"

namespace html {

namespace {

bool inside(const element* e, const element* of) { return e && of && e->is_inside(of, true); }

}  // namespace

iwindow* view::find_popup_by_element(element* e) {
  if (!e) return nullptr;
  std::lock_guard<std::recursive_mutex> hold(pump_lock);
  for (int i = popups.size() - 1; i >= 0; --i)
    if (popups[i] && popups[i]->root_element() == e) return popups[i].ptr();
  return nullptr;
}

bool view::element_popup_is_open(element* e) {
  return e && e->state.is_popup() && is_open_popup(find_popup_by_element(e));
}

element* view::popup_anchor_of(element* e) {
  if (!e) return nullptr;
  for (int i = popups.size() - 1; i >= 0 && i < popups.size(); --i) {
    iwindow* w = popups[i].ptr();
    if (is_open_popup(w) && w->root_element() == e) return w->get_anchor_element();
  }
  return nullptr;
}

void view::close_popups_outside(element* e) {
  if (!e) return;
  const tool::handle<element> hold_e(e);
  std::lock_guard<std::recursive_mutex> hold(pump_lock);
  for (int i = popups.size() - 1; i >= 0; --i) {
    if (i >= popups.size()) continue;
    iwindow* w = popups[i].ptr();
    if (!is_open_popup(w)) continue;
    const tool::handle<element> root = w->root_element();
    if (!root) continue;
    // The owner chain: the element, its ancestors, and from the root of a
    // popup on to the popup's anchor.
    bool on_chain = false;
    for (element* x = e; x && !on_chain; x = x->layout_parent()) {
      on_chain = x == root.ptr();
      if (!on_chain && x->state.is_popup())
        if (element* anchor = popup_anchor_of(x); anchor && anchor != x) {
          x = anchor;
          on_chain = x == root.ptr();
        }
    }
    if (!on_chain) update_popup_of(root, false);
  }
}

void view::close_owned_popups(element* e) {
  if (!e) return;
  const tool::handle<element> hold_e(e);
  std::lock_guard<std::recursive_mutex> hold(pump_lock);
  for (int i = popups.size() - 1; i >= 0; --i) {
    if (i >= popups.size()) continue;
    const tool::handle<iwindow> w = popups[i];
    if (!is_open_popup(w)) continue;
    const tool::handle<element> root = w->root_element();
    // Never on behalf of an element the popup contains.
    if (!root || inside(e, root)) continue;
    element* anchor = w->get_anchor_element();
    if (anchor && inside(anchor, e)) {
      close_owned_popups(root);
      update_popup_of(root, false);
    }
  }
}

bool view::update_popup_of(element* e, bool keep_focus) {
  if (!e) return true;

  const tool::handle<element> hold_e(e);
  const tool::handle<view> self(this);
  close_owned_popups(e);
  const tool::handle<iwindow> w = find_popup_by_element(e);
  tool::handle<element> target(e);
  if (w) {
    target = w->get_anchor_element();
    if (!keep_focus) {
      w->set_owner(nullptr);
    } else if (tool::handle<element> owner = w->get_owner(); owner && owner->is_connected()) {
      post_functor([self, owner] { self->set_focus_element(owner, FOCUS_BY_PROGRAM, false); });
    }
    if (tool::handle<element> old = hover_element.ptr(); old && inside(old, e)) {
      hover_element = get_popup_anchor(w->root_element());
      // Mouse-leave through the old hover's chain below the element,
      // sinking, then bubbling.
      event_mouse leave(old, MOUSE_LEAVE, pointi(0, 0), 0, 0, 0);
      element* stop = e;
      leave.code_word = SINKING | MOUSE_LEAVE;
      sink_mouse_event(old, stop, leave);
      leave.code_word = MOUSE_LEAVE;
      bubble_mouse_event(old, stop, leave);
    }
  }
  // The popup's events name the popup as their target and its anchor as
  // their source, as the behaviors that show popups read them.
  send_popup_event(target ? target.ptr() : e, e, EVENT_POPUP_DISMISSING, 0);
  e->shown_style = nullptr;
  if (w) close_popup_window(w);
  return true;
}

bool view::close_popups_of(element* e) {
  if (!e) return true;
  const tool::handle<element> hold(e);
  close_owned_popups(e);
  if (e->state.is_popup() && is_open_popup(find_popup_by_element(e))) update_popup_of(e, false);
  return true;
}

bool view::close_all_popups() {
  if (tool::handle<document> d = doc()) close_popups_of(d);
  return true;
}

bool view::close_popups_later() {
  if (popups_closing_later) return true;
  popups_closing_later = true;
  const tool::weak_handle<view> weak(this);
  return post_task(new tool::function_functor([weak] {
                     if (tool::handle<view> v = weak.ptr()) {
                       v->popups_closing_later = false;
                       v->close_all_popups();
                     }
                     return true;
                   }),
                   true);
}

void view::post_visibility_change(element* e, bool visible) {
  if (e) post_event(event_behavior(e, e, EVENT_VISUAL_STATE_CHANGE, visible ? 1 : 0), true);
}

void view::update_window_of(element* e) {
  flush_updates();
  for (element* x = e; x; x = x->layout_parent())
    if (iwindow* w = find_popup_by_element(x)) {
      w->update_window();
      return;
    }
  update_window();
}

bool view::forget_window(iwindow* w) {
  std::lock_guard<std::recursive_mutex> hold(pump_lock);
  int index = -1;
  for (int i = 0; i < popups.size() && index < 0; ++i)
    if (popups[i].ptr() == w) index = i;
  if (index < 0) {
    TOOL_REPORT("idx >= 0");
    return false;
  }
  const tool::handle<view> self(this);
  const tool::handle<iwindow> record(w);
  tool::handle<element> anchor = w->get_anchor_element();
  tool::handle<element> owner = w->get_owner();
  const tool::handle<element> root = w->root_element();
  if (anchor) anchor->debug_print("forget_window anchor");
  if (root && inside(hover_element.ptr(), root)) hover_element = anchor;
  if (root) {
    root->state.set_popup(false);
    root->drop_layout(this);
    root->reset_styles_deep();
    refresh(root, false);
  }
  if (anchor && anchor->get_view() != this) anchor = nullptr;
  if (owner && owner->get_view() != this) owner = nullptr;
  popups.remove(index);
  if (anchor) {
    // The anchor owns a popup while another open record is anchored at it.
    bool still_anchored = false;
    for (const tool::handle<iwindow>& other : popups)
      still_anchored |= is_open_popup(other) && other->get_anchor_element() == anchor.ptr();
    if (!still_anchored) {
      anchor->state.set_owns_popup(false);
      anchor->reset_style();
      refresh(anchor, false);
    }
  }
  if (root) {
    document* d = root->get_document();
    if (!d) d = doc();
    const int kept = d ? d->out_of_flow_roots.get_index(root.ptr()) : -1;
    if (kept >= 0) {
      d->out_of_flow_roots.remove(kept);
      root->release_context(nullptr);
    } else {
      close_owned_popups(root);
    }
    send_popup_event(anchor ? anchor.ptr() : root.ptr(), root, EVENT_POPUP_DISMISSED, 0);
  }
  if (anchor && anchor->state.is_hover()) {
    const tool::handle<element> under = find_element_at(last_mouse_pos, true);
    if (under && !under->is_descendant_of(anchor, true)) {
      node* common = common_ancestor(anchor, under);
      element* stop = common ? common->nearest_element() : nullptr;
      event_mouse leave(under, MOUSE_LEAVE, last_mouse_pos, 0, 0, 0);
      leave.code_word = SINKING | MOUSE_LEAVE;
      sink_mouse_event(anchor, stop, leave);
      leave.code_word = MOUSE_LEAVE;
      bubble_mouse_event(anchor, stop, leave);
    }
  }
  if (owner && owner->is_focusable(this)) {
    post_functor([self, owner] { self->set_focus_element(owner, FOCUS_BY_PROGRAM, false); });
  } else if (root) {
    // A popup closed with the focus inside it (by a click on the page where
    // nothing takes the focus, by Escape, by script, or by a dialog it
    // opened) hands the focus to its anchor, so that no key reaches an
    // element no longer shown. Looked at once the closing is done: a click
    // that closed it may have focused what it pressed meanwhile.
    // Weak: a view that is never pumped again must not be kept by its own
    // queue, nor the popup's elements.
    const tool::weak_handle<view> weak(this);
    const tool::weak_handle<element> closed(root.ptr()), back(anchor.ptr());
    post_functor([weak, closed, back] {
      const tool::handle<view> v = weak.ptr();
      const tool::handle<element> r = closed.ptr(), a = back.ptr();
      element* f = v ? v->focus_element.ptr() : nullptr;
      if (!f || !r || f->get_view() != v.ptr() || !inside(f, r) || r->state.is_popup()) return;
      if (a && a->is_connected() && a->is_focusable(v))
        v->set_focus_element(a, FOCUS_BY_PROGRAM, false);
      else
        v->set_focus_element(nullptr, FOCUS_BY_PROGRAM, false);
    });
  }
  return true;
}

}  // namespace html
