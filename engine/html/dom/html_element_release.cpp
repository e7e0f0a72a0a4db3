// Letting go of what ties an element to a view: the view forgets it as a
// popup, a placed element, the hovered element and an item of a stacking
// context, and a subtree that leaves for good gives up its animations,
// behaviors, layout data, attached resources and styles.
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/events/html_events.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_animation.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

bool context_live(const element* e) {
  return e && !(e->flags.bits & EF_CONTEXT_RELEASED) && !(e->flags.layout_bits & LF_VIEW_RELEASED);
}

// The steps of one element's release that come before its children's.
// The element's script object and its script listeners stay: a script
// that still holds the element may insert it again and expects the same
// object with its handlers; they go with the script context's release.
void release_before_children(view* v, element* e) {
  v->on_element_releasing(e);
  if (e->animations()) v->stop_animation(e, nullptr);
  element_leaves_view(v, e, false);
}

// The steps that come after its children's.
void release_after_children(view* v, element* e) {
  e->detach_behaviors(v);
  // The attached resources hear of the view with their one-argument
  // notification, as a script context's release tells them of the context.
  const tool::array<tool::handle<tool::resource>> extras = e->extras();
  for (const tool::handle<tool::resource>& x : extras) x->on_context_release(v);
  if (e->ldata) e->drop_layout(nullptr);
  v->on_element_released(e);
  e->c_style = null_style();
  e->cascaded_style = null_style();
  e->prev_style = null_style();
  e->shown_style = null_style();
  e->flags.layout_bits &= ~LF_FIRST_STYLE_WAITS;
  e->set_stacking_owner(nullptr);
  if (e->extras().size()) e->kept_extras().clear();
}

}  // namespace

void element_leaves_view(view* v, element* e, bool removing) {
  if (!v || !e) return;
  const tool::handle<element> keep(e);
  if (e->state.is_popup() || e->state.is_owns_popup() || removing) v->close_popups_of(e);
  // A shown popup that leaves the view takes its own window along.
  if (e->state.is_popup()) v->update_popup_of(e, false);
  if (e->airborn()) v->clear_airborn(e);
  element* p = e->parent_element();
  // The focus leaving with the subtree keeps its place for the keys.
  if (removing)
    if (element* f = v->get_focus_element(); f && f->is_descendant_of(e, true)) {
      element* after = nullptr;
      for (element* a = e; a && !after; a = a->parent_element()) after = a->next_element_sibling();
      v->focus_resume = after;
    }
  if (e->state.is_hover() && context_live(p)) {
    const tool::handle<element> hold(p);
    event_mouse evt(e, MOUSE_LEAVE | SINKING, gool::geom::point_t<int>(), 0, 0, 4);
    v->set_hover_element(p);
    v->sink_mouse_event(e, nullptr, evt);
    evt.code_word = MOUSE_LEAVE;
    v->bubble_mouse_event(e, nullptr, evt);
  }
  // A relayout of the parent repaints it too.
  if (!v->is_inside_update() && context_live(p)) v->add_to_update(p, UPDATE_RELAYOUT);
  if (element* owner = e->stacking_owner(); context_live(owner)) {
    const tool::handle<element> hold(owner);
    v->add_to_update(owner, UPDATE_RESIZE);
    v->unstack(owner, e);
  }
}

void element::release_view_context(view* v) {
  if (!v || (flags.layout_bits & LF_VIEW_RELEASED)) return;
  // Parents before their children for the first steps, children before
  // their parents for the rest, without recursion: a subtree of any depth
  // is released like a flat one.
  struct step {
    tool::handle<element> e;
    tool::handle<layout_data> held;
    bool expanded;
  };
  tool::array<step> pending;
  pending.push(step{tool::handle<element>(this), tool::handle<layout_data>(), false});
  while (pending.size()) {
    if (pending.last().expanded) {
      const tool::handle<element> e = pending.last().e;
      pending.pop();
      release_after_children(v, e);
      continue;
    }
    pending.last().expanded = true;
    const tool::handle<element> e = pending.last().e;
    pending.last().held = e->ldata;
    e->flags.layout_bits |= LF_VIEW_RELEASED;
    release_before_children(v, e);
    auto visit = [&](node* n) {
      if (!n) return;
      if (!n->is_element()) return;
      element* c = static_cast<element*>(n);
      if (c->flags.layout_bits & LF_VIEW_RELEASED) return;
      pending.push(step{tool::handle<element>(c), tool::handle<layout_data>(), false});
    };
    for (int i = e->children.size() - 1; i >= 0; --i) visit(e->children[i]);
    if (css_content* gc = e->generated_content()) {
      visit(gc->shade);
      visit(gc->marker);
      visit(gc->after);
      visit(gc->before);
    }
  }
}

}  // namespace html
