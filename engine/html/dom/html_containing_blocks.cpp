// The elements that contain, place and root an element: its formatting
// root, containing block, placing parent and popup root, and its two
// out-of-flow pseudo-elements.
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

enum : int { POSITION_STATIC = 0, POSITION_ABSOLUTE = 2, POSITION_FIXED = 3 };

int position_of(view* v, const element* e) { return style_code(used_style_of(v, e).position); }

// A table row hands what it holds to its own layout parent.
bool is_row(view* v, const element* e) { return e->is_table_row() || e->is_table_row_display(v); }

// Content laid out as part of an enclosing text block's lines.
bool is_inline_in_text(view* v, const element* e) {
  if (!e->is_inline_level(v)) return false;
  const element* up = e->layout_parent();
  return up && up->is_text_block();
}

}  // namespace

element* element::formatting_root(view* v) {
  for (element* p = layout_parent(); p; p = p->layout_parent())
    if (p->is_formatting_root(v)) return p;
  return get_document();
}

element* element::popup_root() const {
  if (view* v = get_view())
    if (document* d = v->doc()) return d;
  return get_document();
}

element* element::containing_block(view* v) {
  if (!parent_element()) return nullptr;
  if (state.is_popup()) return popup_root();
  const int position = position_of(v, this);
  if (position == POSITION_FIXED) return get_document();
  // An absolute box is placed against the nearest positioned ancestor, as
  // pages expect, whichever stacking context draws it.
  if (position == POSITION_ABSOLUTE) return nearest_positioned_ancestor(v);
  element* up = layout_parent();
  if (up && up->is_svg()) {
    for (element* a = up; a; a = a->layout_parent())
      if (a->is_svg_root() || a->tag.val() == tag::T_SVG) return a;
    return up;
  }
  if (float_kind(v) != 0) return formatting_root(v);
  for (element* a = up; a; a = a->layout_parent())
    if (!is_inline_in_text(v, a) && !is_row(v, a)) return a;
  return nullptr;
}

element* element::placing_parent(view* v) {
  if (state.is_popup()) {
    if (v && v->doc()) return v->doc();
    return get_document();
  }
  const int position = position_of(v, this);
  if (position == POSITION_FIXED) return get_document();
  if (position != POSITION_STATIC) return get_positioned_parent(v);
  if (float_kind(v) != 0) return formatting_root(v);
  element* up = layout_parent();
  if (up && is_row(v, up)) return up->layout_parent();
  return up;
}

element* element::marker_element() const {
  const css_content* pc = generated_content();
  return pc ? pc->marker.ptr() : nullptr;
}

element* element::shade_element() const {
  const css_content* pc = generated_content();
  return pc ? pc->shade.ptr() : nullptr;
}

}  // namespace html
