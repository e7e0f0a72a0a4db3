// State changes of elements and what they set off: restyling from the
// layout container, the exclusive "current", focus leaving a disabled
// element, and the disabled and read-only notifications of the subtree.
#include "engine/gool/gool_names.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_walkers.h"
#include "engine/html/events/html_events.h"
#include "engine/html/style/html_first_style_wait.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

// The change a request of `bits` makes, widened by the pairs: the partner
// of a paired state changes with it.
ui_state widened_change(ui_state bits) {
  uint64_t change = bits;
  if ((change & STATE_EXPANDED) && (change & STATE_COLLAPSED)) {
    // both: both change
  } else if (change & STATE_COLLAPSED) {
    change |= STATE_EXPANDED;
  } else if (change & STATE_EXPANDED) {
    change |= STATE_COLLAPSED;
  }
  if (change & STATE_CHECKED)
    change |= STATE_UNCHECKED;
  else if (change & STATE_UNCHECKED)
    change |= STATE_CHECKED;
  return change;
}

// Restyle for a changed state that a selector tests on the element: the
// element's layout container is repainted and restyled with its subtree.
void restyle_from_container(view* v, element* e) {
  element* c = e->state_restyle_container();
  if (!c || !v) return;
  v->refresh_area(c, gool::geom::rect_t<int>());
  v->add_to_update(c, UPDATE_RESTYLE);
}

// The element and then every descendant element, in document order, each
// told directly (not through the traversal) of a state change.
void notify_subtree(view* v, element* root, uint32_t code, bool on) {
  for (element* e = root; e; e = next_element(root, e)) {
    tool::handle<element> hold(e);
    e->reset_style();
    event_behavior evt(e, e, code, on ? 1 : 0);
    e->on_behavior_event(v, evt);
  }
}

// A focus state changed: with a selector testing the element's states the
// block container is restyled now and the element's own style resolved
// again later; otherwise the element alone is restyled. A sibling-dependent
// style takes the next sibling along.
//
// Restyling repaints nothing by itself: the element's area is refreshed
// with its old look (the ring it loses reaches beyond its box) and again
// with its new style (the ring it gains), else a control that
// repaints nothing of its own on focus keeps its old ring on screen.
void restyle_after_focus_change(view* v, element* e, bool tested) {
  v->refresh_area(e, gool::geom::rect_t<int>());
  tool::handle<element> self(e);
  tool::weak_handle<view> wv(v);
  if (tested) {
    element* up = e->layout_parent();
    if (element* c = up ? up->find_block_container(true) : nullptr) v->restyle_now(c);
    v->post_functor([self, wv]() {
      view* pv = wv.ptr();
      if (!pv) return;
      pv->restyle_now(self);
      pv->refresh_area(self, gool::geom::rect_t<int>());
    });
  } else {
    v->restyle_now(e);
    v->refresh_area(e, gool::geom::rect_t<int>());
  }
  if (e->flags.bits & EF_SIBLING_DEPENDENT)
    if (element* next = e->next_element_sibling()) v->restyle_now(next);
}

}  // namespace

element* element::layout_container(bool by_owner) const {
  element* e = by_owner ? layout_parent() : parent_element();
  while (e) {
    element* up = by_owner ? e->layout_parent() : e->parent_element();
    if (e->is_block_container() || e->is_table_row() || !up) return e;
    e = up;
  }
  return nullptr;
}

element* element::state_restyle_container() const {
  element* c = layout_container(true);
  if (c && (flags.bits & EF_SIBLING_DEPENDENT) && c->parent_element()) c = c->parent_element();
  return c;
}

bool element::set_state(view* v, ui_state bits) {
  tool::handle<element> hold(this);
  // the attributes' state first, as every write of the state does
  init_state_from_attributes();
  if (state.intersects(bits)) return true;
  catch_up_document_styles(get_document());
  const ui_state change = widened_change(bits);
  if (v && (bits & (STATE_EXPANDED | STATE_COLLAPSED))) v->add_to_update(this, UPDATE_RELAYOUT);
  element* up = layout_parent();
  if (v && (bits & STATE_CURRENT) && !state.is_current() && up) {
    v->clear_current_among_children(up);
    v->post_event(event_behavior(this, this, 29, 0), true);
  }
  if (v && (bits & STATE_DISABLED) && up) {
    element* focus = v->get_focus_element();
    if (focus && focus->is_inside(this, true)) v->move_focus_to(up, FOCUS_BY_PROGRAM, false);
  }
  tool::handle<style> keep = c_style;
  state.add(bits);
  flags.bits |= EF_STATE_INITIALIZED;
  if (!get_document()) return false;
  if (style_state_mask.intersects(change)) {
    if (!(flags.bits & EF_KEEP_STYLES)) {
      restyle_from_container(v, this);
    } else if ((bits & STATE_DISABLED) && v) {
      v->refresh_area(this, gool::geom::rect_t<int>());
      v->restyle_now(this);
    }
  }
  if (bits & STATE_DISABLED) on_disabled_changed(v, true);
  if (bits & STATE_READ_ONLY) on_readonly_changed(v, true);
  return true;
}

bool element::clear_state(view* v, ui_state bits) {
  tool::handle<element> hold(this);
  document* d = get_document();
  init_state_from_attributes();
  flags.bits |= EF_STATE_INITIALIZED;
  if (!d) {
    state.remove(bits);
    return false;
  }
  uint64_t wanted = bits;
  if (v && (wanted & STATE_OWNS_FOCUS) && v->doc() == this && v->is_window_active()) wanted &= ~STATE_OWNS_FOCUS;
  if (v && (wanted & STATE_OWNS_POPUP) && v->popup_anchored_at(this)) wanted &= ~STATE_OWNS_POPUP;
  if (state.is_disjoint(wanted)) return true;
  catch_up_document_styles(d);
  const ui_state change = widened_change(wanted);
  if (state.is_popup() && (wanted & STATE_POPUP)) {
    if (v) v->update_popup_of(this, false);
    if (wanted == STATE_POPUP) return true;  // the popup's closing clears the bit
  }
  tool::handle<style> keep = c_style;
  if (style_state_mask.intersects(change) && !(flags.bits & EF_KEEP_STYLES)) restyle_from_container(v, this);
  state.remove(wanted);
  if (wanted & STATE_DISABLED) on_disabled_changed(v, false);
  if (wanted & STATE_READ_ONLY) on_readonly_changed(v, false);
  return true;
}

void element::on_disabled_changed(view* v, bool disabled) {
  if (!v) return;
  v->refresh_area(this, gool::geom::rect_t<int>());
  tool::handle<element> self(this);
  tool::weak_handle<view> wv(v);
  v->post_functor([self, wv, disabled]() {
    view* pv = wv.ptr();
    if (!pv) return;
    tool::handle<view> hold_view(pv);
    notify_subtree(pv, self, 18, disabled);
    pv->enable_popup_window_of(self, !disabled);
  });
}

void element::on_readonly_changed(view* v, bool readonly) {
  if (v) notify_subtree(v, this, 27, readonly);
}

bool element::request_set_state(ui_state bits, view* v) {
  if (!bits) return false;
  uint64_t wanted = bits;
  if (v && (wanted & STATE_FOCUS)) {
    wanted &= ~STATE_FOCUS;
    v->set_focus_element(this, FOCUS_BY_PROGRAM, false);
  }
  init_state_from_attributes();
  flags.bits |= EF_STATE_INITIALIZED;
  if (v && (wanted & (STATE_CURRENT | STATE_CHECKED))) {
    for (tool::handle<element> e = this; e; e = e->layout_parent())
      for (tool::handle<ctl> b = e->behaviors; b; b = b->next)
        if (b->set_element_state(*v, e, this, wanted)) return true;
  }
  if (!v) {
    state.add(wanted);
    return false;
  }
  return set_state(v, wanted);
}

bool element::request_clear_state(ui_state bits, view* v) {
  if (!bits) return false;
  init_state_from_attributes();
  flags.bits |= EF_STATE_INITIALIZED;
  if (v && (bits & (STATE_CURRENT | STATE_CHECKED))) {
    for (tool::handle<element> e = this; e; e = e->layout_parent())
      for (tool::handle<ctl> b = e->behaviors; b; b = b->next)
        if (b->clear_element_state(*v, e, this, bits)) return true;
  }
  if (!v) {
    state.remove(bits);
    return false;
  }
  return clear_state(v, bits);
}

bool element::focus_gained(view* v, bool by_keyboard) {
  state.set_focus(true);
  if (by_keyboard) state.set_tab_focus(true);
  if (!get_document() || !v) return false;
  restyle_after_focus_change(v, this, style_state_mask.intersects(state));
  return true;
}

bool element::focus_lost(view* v) {
  if (!get_document() || !v) return false;
  const bool displayed = !is_collapsed_now() || state.is_popup();
  const bool tested = style_state_mask.intersects(state);
  state.set_focus(false);
  state.set_tab_focus(false);
  state.set_active(false);
  restyle_after_focus_change(v, this, displayed && tested);
  return true;
}

bool element::is_style_disabled() const {
  static const gool::symbol disabled_name("-disabled");
  tool::value v;
  if (!c_style || !c_style->find_custom_property(disabled_name, v)) return false;
  return !(v.is_bool() && !v.get_bool());
}

element* find_enabled_target(view* v, element* e) {
  element* candidate = nullptr;
  for (element* p = e; p; p = p->layout_parent()) {
    if (!candidate) candidate = p;
    if (p->state.is_disabled() || p->is_style_disabled()) candidate = nullptr;
  }
  return candidate;
}

void view::clear_current_among_children(element* parent) {
  if (!parent) return;
  tool::handle<element> hold(parent);
  for (int i = 0; i < parent->children.size(); ++i) {
    node* n = parent->children[i];
    if (!n->is_element()) continue;
    element* c = static_cast<element*>(n);
    if (c->state.is_current()) c->clear_state(this, STATE_CURRENT);
  }
}

}  // namespace html
