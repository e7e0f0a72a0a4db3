#include "engine/html/dom/html_positional_restyle.h"

#include "engine/html/dom/html_element.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"

namespace html {

namespace {

// Weak, so that a queued parent still dies with its last owner.
tool::array<tool::weak_handle<element>>& queued_parents() {
  thread_local tool::array<tool::weak_handle<element>> list;
  return list;
}

thread_local bool in_pass = false;

}  // namespace

void defer_positional_restyle(element* p) {
  if (!p || (p->flags.layout_bits & LF_POSITIONS_STALE)) return;
  p->flags.layout_bits |= LF_POSITIONS_STALE;
  queued_parents().push(tool::weak_handle<element>(p));
  ++positional_restyles_queued;
}

int restyle_positional_children() {
  if (in_pass) return 0;
  in_pass = true;
  tool::array<tool::weak_handle<element>> batch;
  batch.swap(queued_parents());
  positional_restyles_queued = 0;
  int reset = 0;
  for (const tool::weak_handle<element>& w : batch) {
    const tool::handle<element> p(w.ptr());
    if (!p) continue;
    p->flags.layout_bits &= ~LF_POSITIONS_STALE;
    // A reset may run a behavior's hook that edits this list: the children
    // are held while the pass walks them.
    const tool::array<tool::handle<node>> kids = p->children.copy();
    for (const tool::handle<node>& c : kids) {
      if (!c->is_element() || c->parent_element() != p) continue;
      element* e = static_cast<element*>(c.ptr());
      if (!(e->flags.bits & EF_NO_STYLE_SHARING)) continue;
      e->reset_styles_deep();
      ++reset;
    }
  }
  in_pass = false;
  return reset;
}

}  // namespace html
