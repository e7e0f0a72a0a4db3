// The view's own answers to what its window tells it: a move, activation,
// and a notice every behavior of an element hears.
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/view/html_view.h"

namespace html {

void view::on_move() { replace_popups(); }

bool view::on_activate(bool active) {
  const tool::handle<view> self(this);
  if (const tool::handle<document> d = doc()) {
    if (active) {
      // Asked before the state changes: the new state restyles the
      // document, and a window whose layout was already stale waits for
      // its next paint.
      const bool valid = d->ldata && d->ldata->is_valid();
      d->set_state(this, STATE_OWNS_FOCUS);
      if (valid) update_window();
    } else {
      d->clear_state(this, STATE_OWNS_FOCUS);
    }
  }
  invalidate_area(recti());
  return false;
}

void view::notify_behaviors(element* e) {
  if (!e) return;
  const tool::handle<element> hold(e);
  for (tool::handle<ctl> b = e->behaviors.ptr(); b; b = b->next.ptr()) b->on_element_notification(*this, e);
}

}  // namespace html
