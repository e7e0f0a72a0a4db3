// An element's answers to the accessibility layer: name, description,
// value, state, focus, children, neighbours and the element at a point;
// the behaviors first, then the attributes, the element's text and the
// tree.
#include "engine/gool/gool_names.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_used_style.h"

namespace html {

namespace {

const gool::symbol& aria_label() {
  static const gool::symbol s("aria-label");
  return s;
}
const gool::symbol& aria_labelledby() {
  static const gool::symbol s("aria-labelledby");
  return s;
}
const gool::symbol& aria_description() {
  static const gool::symbol s("aria-description");
  return s;
}
const gool::symbol& aria_describedby() {
  static const gool::symbol s("aria-describedby");
  return s;
}

// The element's text: its text runs, joined.
tool::ustring text_of(const element* e) {
  tool::array<char16_t> runs;
  e->append_text_run(runs, true);
  return tool::ustring(tool::slice<char16_t>(runs));
}

// The texts of the elements an id list names, resolved from e outward, in
// the order of the ids; ids that name nothing are left out.
tool::ustring texts_of_ids(view* v, element* e, const tool::ustring& ids) {
  tool::ustring out;
  tool::slice<char16_t> rest = ids.chars();
  while (rest.length) {
    uint32_t n = 0;
    while (n < rest.length && rest[n] != u' ') ++n;
    const tool::slice<char16_t> id(rest.start, n);
    rest.prune(n < rest.length ? n + 1 : n, 0);
    if (!id.length) continue;
    element* found = e->find_by_id(id, false, true);
    if (!found) found = e->find_nearest_by_id(id, nullptr, false);
    if (!found) continue;
    if (out.length()) out += u' ';
    tool::array<char16_t> text;
    found->collect_text(v, text);
    out += tool::slice<char16_t>(text);
  }
  return out;
}

// Steps 1 and 2 of the name and the description: the attribute itself,
// else the elements its id list names. `answered` tells whether either
// attribute decided.
bool from_aria(view* v, element* e, const gool::symbol& direct, const gool::symbol& ids, tool::ustring& out,
               bool& answered) {
  answered = true;
  const tool::ustring text = e->attributes.get(direct);
  if (text.length()) {
    out = text;
    return true;
  }
  if (e->attributes.exists(ids)) {
    out = texts_of_ids(v, e, e->attributes.get(ids));
    return out.length() > 0;
  }
  answered = false;
  return false;
}

}  // namespace

bool element::get_accessible_name(view* v, tool::ustring& out) {
  bool answered = false;
  const bool named = from_aria(v, this, aria_label(), aria_labelledby(), out, answered);
  if (answered) return named;
  const int t = get_control_type_for(v);
  if (t != CTL_NONE && t != CTL_NO_TYPE) {
    if (t == CTL_HYPERLINK || tag.val() == tag::T_BUTTON) {
      out = text_of(this);
      return true;
    }
    const tool::ustring id = attributes.get(ATTR_ID);
    if (id.length()) {
      if (element* label = find_nearest_by_for(id.chars(), nullptr)) {
        out = text_of(label);
        return true;
      }
    } else if (element* p = parent_element()) {
      if (p->get_control_type_for(v) == CTL_LABEL) {
        out = text_of(p);
        return true;
      }
    }
  }
  if (tag.val() == tag::T_OPTION)
    if (element* first = first_layout_child()) {
      out = text_of(first);
      return true;
    }
  return false;
}

bool element::get_accessible_description(view* v, tool::ustring& out) {
  bool answered = false;
  return from_aria(v, this, aria_description(), aria_describedby(), out, answered);
}

bool element::get_accessible_value(view* v, tool::ustring& out) {
  if (v)
    for (ctl* b = behaviors; b; b = b->next)
      if (b->get_value_text(*v, this, out)) return true;
  if (tag.val() != tag::T_OPTION) return false;
  int depth = 0;
  for (const element* p = parent_element(); p && p->tag.val() == tag::T_OPTION; p = p->parent_element()) ++depth;
  out = tool::ustring(tool::string::format("%d", depth));
  return true;
}

bool element::get_accessible_state_bits(view* v, ui_state& bits) {
  bits = effective_state();
  if (v)
    for (ctl* b = behaviors; b; b = b->next)
      if (b->get_state(*v, this, bits)) break;
  return true;
}

element* element::get_accessible_focus(view* v) {
  if (v)
    for (ctl* b = behaviors; b; b = b->next) {
      tool::handle<element> item;
      if (b->get_current_item(*v, this, item)) return item;
    }
  return has_state(STATE_FOCUS) ? this : nullptr;
}

bool element::claims_subtree(view* v) {
  if (v)
    for (ctl* b = behaviors; b; b = b->next)
      if (b->stops_ancestor_search(*v, this)) return true;
  return false;
}

bool element::collect_accessible_children(tool::array<tool::handle<node>>& out) {
  for (ctl* b = behaviors; b; b = b->next)
    if (b->get_accessible_children(this, out)) return false;
  // Over a copy of the list: nothing a test asks may disturb the walk.
  tool::array<tool::handle<node>> kids;
  for (const tool::handle<node>& n : children) kids.push(n);
  for (const tool::handle<node>& n : kids) {
    if (n->is_text()) {
      if (!n->is_insignificant()) out.push(n);
    } else if (n->is_element()) {
      const element* e = static_cast<const element*>(n.ptr());
      view* v = e->get_view();
      if (v && e->is_popup_capable(v)) out.push(n);
    }
  }
  return true;
}

element* element::get_related_element(int code) {
  const element* p = parent_element();
  switch (code) {
    case RELATION_UP: return p && p->is_block_layout() ? prev_layout_sibling() : nullptr;
    case RELATION_DOWN: return p && p->is_block_layout() ? next_layout_sibling() : nullptr;
    case RELATION_LEFT: return p && p->is_horizontal_flow() ? prev_layout_sibling() : nullptr;
    case RELATION_RIGHT: return p && p->is_horizontal_flow() ? next_layout_sibling() : nullptr;
    case RELATION_NEXT: return next_layout_sibling();
    case RELATION_PREVIOUS: return prev_layout_sibling();
    case RELATION_FIRST_CHILD: return first_layout_child();
    case RELATION_LAST_CHILD: return last_layout_child();
    default: return nullptr;
  }
}

element* element::accessible_hit_test(view* v, gool::geom::point_t<int> at) {
  element* e = find_element_at(v, at, HIT_POINTER, HIT_EXACT);
  if (!e || e == this) return e;
  if (element* block = e->nearest_block_level(v)) e = block;
  // An ancestor that presents its subtree as one object answers for it; a
  // popup ends the climb (its owner lies in another window).
  for (element* up = e->find_walk_parent(v); up && !up->state.is_popup(); up = up->find_walk_parent(v))
    if (up->claims_subtree(v)) return up;
  return e;
}

bool element::is_popup_capable(view* v) const {
  return is_visible_in(v) || tag.val() == tag::T_MENU || tag.val() == tag::T_POPUP;
}

tool::ustring element::get_role(view* v) const {
  if (attributes.exists(ATTR_ROLE)) return attributes.get(ATTR_ROLE);
  return v ? used_style_of(v, this).role : tool::ustring();
}

}  // namespace html
