// Splitting an element in two at a child position and joining an element
// with its next sibling: the editing primitives whose inverse an undo step
// applies (a merge answers where a split would cut again).
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_ui_state.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_error.h"

namespace html {

void refuse_merge(const char* expression, int line) {
  tool::debug_printf("ASSERTION: %s at %s(%d)\n", expression, "engine/html/html-dom", line);
  throw tool::exception(expression);
}

namespace {

// The tag of the element that continues a split one: an element the engine
// made (a paragraph it implied) continues as a P, but a TEXT run of
// pre-formatted or terminal content stays a TEXT.
tag_id continuation_tag(const element* e) {
  const bool made_by_engine = (e->flags.bits & EF_IS_SYNTHETIC) || e->state.is_synthetic();
  if (!made_by_engine) return e->tag;
  const element* p = e->parent_element();
  if (e->tag.val() == tag::T_TEXT && p && (p->tag.val() == tag::T_PLAINTEXT || p->tag.val() == tag::T_TERMINAL))
    return e->tag;
  return tag_id(tag::T_P);
}

}  // namespace

tool::handle<node> element::split_at(view* v, int32_t at, bool force) {
  element* p = parent_element();
  const int n = children.size();
  if (!p || !(force || (at > 0 && at < n))) return tool::handle<node>();
  at = tool::limit(at, 0, n);
  tool::handle<element> tail = create_element(continuation_tag(this));
  tail->attributes = attributes;
  tail->attributes.remove(symbol_v(ATTR_ID));
  tool::array<tool::handle<node>> moved;
  for (int i = at; i < n; ++i) moved.push(children[i]);
  // Appending takes the children out of this list.
  if (moved.size()) tail->append_children(moved(0, moved.size()), nullptr);
  drop_layout(nullptr);
  p->number_children();
  p->insert_child(p->children.get_index(static_cast<node*>(this)) + 1, tail, v);
  return tail.ptr();
}

int element::merge_with_next(view* v) {
  node* next = next_sibling();
  if (!next || !next->is_element()) refuse_merge("nn && nn->is_element()", __LINE__);
  const tool::handle<element> ne(static_cast<element*>(next));
  if (ne->tag.val() != tag.val()) refuse_merge("ne->tag == tag", __LINE__);
  const int before = children.size();
  if (element* p = parent_element()) p->remove_child(ne, true, v);
  tool::array<tool::handle<node>> moved;
  for (const tool::handle<node>& c : ne->children) moved.push(c);
  if (moved.size()) append_children(moved(0, moved.size()), v);
  return before;
}

}  // namespace html
