// The first style resolution that waits (see the header).
#include "engine/html/style/html_first_style_wait.h"

#include "engine/html/base/html_names.h"
#include "engine/html/css/html_rule_index.h"
#include "engine/html/css/html_style_bag.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/style/html_style_record.h"

namespace html {

namespace {

bool is_null(const style* s) { return !s || s == null_style(); }

// Properties whose value acts beyond the element's record when the record
// is made or compared: behaviors, script classes and aspects; style sets;
// images loaded; generated content; animations and transitions started
// against the previous record; the marks a resolution leaves on the parent
// (transforms, letter spacing).
bool acts_beyond_record(int id) {
  switch (id) {
    case CSS_BEHAVIOR:
    case CSS_PROTOTYPE:
    case CSS_ASPECT:
    case CSS_STYLE_SET:
    case CSS_STYLE_SET_BASE:
    case CSS_APPEARANCE:
    case CSS_CONTENT:
    case CSS_BACKGROUND:
    case CSS_BACKGROUND_IMAGE:
    case CSS_FOREGROUND:
    case CSS_FOREGROUND_IMAGE:
    case CSS_LIST_STYLE:
    case CSS_LIST_STYLE_IMAGE:
    case CSS_POPUP_ANIMATION:
    case CSS_VERTICAL_SCROLLBAR:
    case CSS_HORIZONTAL_SCROLLBAR:
    case CSS_CONTEXT_MENU:
    case CSS_TRANSFORM:
    case CSS_LETTER_SPACING: return true;
    default: return id >= CSS_TRANSITION && id <= CSS_ANIMATION_PLAY_STATE;
  }
}

bool acts_on_record_alone(const tool::array<prop_entry>& list) {
  for (const prop_entry& p : list)
    if (acts_beyond_record(p.id)) return false;
  return true;
}

// A property list (a rule's body, a tag's intrinsic style, presentational
// styles) whose declarations act on the record alone.
bool inert_list(const style_prop_list* l) {
  if (!l) return true;
  return !l->attributes.size() && !l->set_name.length() && !l->set_base_name.length() &&
         acts_on_record_alone(l->normal) && acts_on_record_alone(l->important);
}

// A rule that tests the element itself only and declares nothing that acts
// beyond its record.
bool inert_rule(const style_def* r) {
  if (!r || r->pseudo_element.is_defined() || r->previous || r->negation || r->sibling_combinator) return false;
  if (r->nth_child_step || r->nth_child_offset || r->nth_last_child_step || r->nth_last_child_offset) return false;
  if (r->only_child || r->first_of_type || r->last_of_type || r->only_of_type) return false;
  if (r->child_of_type_tag || r->children_of_type_tag || r->lang.length() || r->theme.length()) return false;
  // states worked out from the element's own children
  constexpr uint64_t by_children =
      uint64_t(STATE_HAS_CHILD) | uint64_t(STATE_HAS_CHILDREN) | uint64_t(STATE_NODE) | uint64_t(STATE_EMPTY);
  if (uint64_t(r->required_state) & by_children) return false;
  return inert_list(r->properties.ptr());
}

// A rule that needs a stored state bit the element lacks, the window
// root's state (only a document or a popup's root has it) or the document
// root's place cannot match it now; a change of state or place catches the
// element up before the rule could.
bool cannot_match_now(const style_def* r, const element* e) {
  const uint64_t wanted = uint64_t(r->required_state);
  if ((wanted & ~uint64_t(STATE_ROOT)) & ~effective_state_bits & ~uint64_t(e->state)) return true;
  if (!e->is_document() && !(e->flags.bits & EF_POPUP_ROOT) &&
      (wanted & (uint64_t(STATE_WINDOW_ROOT) | uint64_t(STATE_BLUR_BEHIND))))
    return true;
  if (wanted & uint64_t(STATE_ROOT)) {
    const element* p = e->parent_element();
    return p && !p->is_document();
  }
  return false;
}

// The rules of a bag that are not inert, indexed as the cascade indexes
// the bag's own: the test looks at these alone. Kept for the last few
// bags asked about, each as of the bags' change count and its rule count.
struct unsafe_rules {
  tool::weak_handle<style_bag> bag;
  uint32_t generation = 0;
  int count = -1;
  tool::array<tool::handle<style_def>> rules;
  rule_index index;
};

const unsafe_rules& unsafe_rules_of(const style_bag* bag) {
  constexpr int kept = 4;
  thread_local unsafe_rules cache[kept];
  thread_local int next = 0;
  unsafe_rules* slot = nullptr;
  for (unsafe_rules& u : cache)
    if (u.bag.ptr() == bag) slot = &u;
  if (!slot) {
    slot = &cache[next];
    next = (next + 1) % kept;
    slot->bag = const_cast<style_bag*>(bag);
    slot->count = -1;
  }
  const uint32_t now = style_bag_generation();
  if (slot->generation != now || slot->count != bag->rules.size()) {
    slot->rules.clear();
    for (const tool::handle<style_def>& r : bag->rules)
      if (!inert_rule(r.ptr())) slot->rules.push(r);
    slot->index.build(slot->rules);
    slot->generation = now;
    slot->count = bag->rules.size();
  }
  return *slot;
}

bool candidates_inert(const style_bag* bag, const element* e) {
  if (!bag || !bag->rules.size()) return true;
  const unsafe_rules& unsafe = unsafe_rules_of(bag);
  if (!unsafe.rules.size()) return true;
  thread_local tool::array<int> found;
  unsafe.index.candidates(e, found);
  for (int i : found) {
    const style_def* r = i >= 0 && i < unsafe.rules.size() ? unsafe.rules[i].ptr() : nullptr;
    if (!r || !cannot_match_now(r, e)) return false;
  }
  return true;
}

void clear_mark(element* e) { e->flags.layout_bits &= ~LF_FIRST_STYLE_WAITS; }

}  // namespace

bool first_style_waits(const element* e) { return e && (e->flags.layout_bits & LF_FIRST_STYLE_WAITS); }

namespace {
bool waiting_allowed = true;
}  // namespace

void let_first_styles_wait(bool allowed) { waiting_allowed = allowed; }

bool first_style_can_wait(element* e, view* v) {
  if (!waiting_allowed || !v || !e || e->is_document() || e->is_synthetic() || e->is_document_fragment() ||
      e->is_template() || e->is_svg())
    return false;
  if (e->flags.bits & (EF_CONTEXT_RELEASED | EF_MOUNT_PENDING | EF_WANTS_VISUAL_STATE_CHANGE)) return false;
  if (!is_null(e->c_style) || !is_null(e->cascaded_style) || !is_null(e->prev_style) || !is_null(e->shown_style))
    return false;
  if (e->behaviors || e->animations() || e->runtime_style() || e->generated_content()) return false;
  if (!e->is_connected() || e->attributes.exists(symbol_v(ATTR_STYLE))) return false;
  document* d = e->get_document();
  if (!d || d->is_document_fragment() || d->get_view() != v) return false;
  element* p = e->layout_parent();
  if (!p || p != e->parent_element() || p->is_synthetic() || is_null(p->c_style)) return false;
  if (!p->c_style->list_style_image.is_empty()) return false;
  if (e->style_set_in_force()) return false;
  if (!inert_list(tag::intrinsic_style_of(e->tag, true).ptr())) return false;
  if (e->attribute_styles(v, d)) return false;
  return candidates_inert(stock_style_bag(), e) && candidates_inert(&d->get_style_bag(), e);
}

void let_first_style_wait(element* e) {
  // What the resolution does to the state before the cascade, and the
  // "ready" its change reaction sets: selectors and scripts see the same
  // state as after a resolution.
  e->init_state_from_attributes();
  if (element* p = e->layout_parent()) inherit_direction_state(e, p);
  e->state |= STATE_READY;
  e->flags.layout_bits |= LF_FIRST_STYLE_WAITS;
  if (document* d = e->get_document()) d->first_styles_wait = true;
}

void inherit_direction_state(element* e, const element* p) {
  if (p->state & STATE_LTR)
    e->state = ui_state_with(e->state, STATE_LTR);
  else if (p->state & STATE_RTL)
    e->state = ui_state_with(e->state, STATE_RTL);
  if (p->state & STATE_CONTENT_EDITABLE) e->state = ui_state_with(e->state, STATE_CONTENT_EDITABLE);
}

void catch_up_first_style(element* e, view* v) {
  if (!first_style_waits(e)) return;
  clear_mark(e);
  if (!v) v = e->get_view();
  e->ensure_style_for(v, nullptr);
}

void catch_up_waiting_children(element* p, view* v) {
  if (!p || is_null(p->c_style)) return;
  for (int i = 0; i < p->children.size(); ++i) {
    node* c = p->children[i];
    if (c->is_element() && first_style_waits(static_cast<element*>(c)))
      catch_up_first_style(static_cast<element*>(c), v);
  }
}

void catch_up_document_styles(document* d) {
  if (!d || !d->first_styles_wait) return;
  d->first_styles_wait = false;
  view* v = d->get_view();
  tool::array<element*> pending;
  pending.push(d);
  tool::array<tool::handle<element>> waiting;
  while (pending.size()) {
    element* x = pending.pop();
    if (first_style_waits(x)) waiting.push(x);
    for (int i = x->children.size() - 1; i >= 0; --i)
      if (x->children[i]->is_element()) pending.push(static_cast<element*>(x->children[i].ptr()));
  }
  // Parents before children, as the document's order has them.
  for (int i = waiting.size() - 1; i >= 0; --i) catch_up_first_style(waiting[i], v);
}

namespace {

// Resolves the waiting elements of the subtree below `root`, parents
// first. A moved item is rarely more than a few elements deep: the
// elements still to visit stand on the machine stack while they are few.
void catch_up_below(element* root, view* v) {
  constexpr int near_size = 32;
  element* near[near_size];
  int near_count = 0;
  tool::array<element*> far;
  tool::array<tool::handle<element>> waiting;
  auto push_children = [&](element* x) {
    if (!x->children.element_size()) return;
    for (int i = x->children.size() - 1; i >= 0; --i) {
      node* c = x->children[i];
      if (!c->is_element()) continue;
      if (near_count < near_size && !far.size())
        near[near_count++] = static_cast<element*>(c);
      else
        far.push(static_cast<element*>(c));
    }
  };
  push_children(root);
  while (near_count || far.size()) {
    element* x = far.size() ? far.pop() : near[--near_count];
    if (first_style_waits(x)) waiting.push(x);
    push_children(x);
  }
  for (const tool::handle<element>& x : waiting) catch_up_first_style(x, v);
}

// The disabled and read-only state children take over from their
// ancestors: the stored bits of the element and every ancestor.
uint64_t passed_down_state(const element* e) {
  constexpr uint64_t passed_down = uint64_t(STATE_DISABLED) | uint64_t(STATE_READ_ONLY);
  uint64_t out = 0;
  for (; e; e = e->parent_element()) out |= uint64_t(e->state) & passed_down;
  return out;
}

// The new parent gives the moved element what the old one gave: the same
// record, the same stored state, the same disabled and read-only state
// (which children take over), no style set, the same document.
bool same_place(element* from, element* to) {
  if (!from || !to || from == to) return from == to;
  if (is_null(from->c_style) || from->c_style.ptr() != to->c_style.ptr()) return false;
  if (uint64_t(from->state) != uint64_t(to->state) || passed_down_state(from) != passed_down_state(to)) return false;
  if (to->style_set_in_force()) return false;
  return from->get_document() == to->get_document();
}

}  // namespace

first_style_move::first_style_move(element* to, element* moved, view* v) {
  if (!moved) return;
  if (moved->children.size()) catch_up_below(moved, v);
  if (!first_style_waits(moved)) return;
  element* from = moved->parent_element();
  if (!moved->is_connected() || !same_place(from, to)) {
    catch_up_first_style(moved, v);
    return;
  }
  // The detach that follows keeps the record's inputs: the mark is lifted
  // over it and put back once the element stands in its new place.
  clear_mark(moved);
  moved_ = moved;
}

first_style_move::~first_style_move() {
  if (moved_ && is_null(moved_->c_style) && moved_->is_connected()) moved_->flags.layout_bits |= LF_FIRST_STYLE_WAITS;
}

}  // namespace html
