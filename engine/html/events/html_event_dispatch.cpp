// The view's event entries: behavior events, and the mouse and exchange
// passes, which move the event's position into each element's coordinates.
#include "engine/html/events/html_event_dispatch.h"

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_selection_ctx.h"
#include "engine/html/view/html_element_highlighter.h"
#include "engine/html/view/html_sliced_load.h"
#include "engine/html/view/html_view_callback.h"
#include "engine/html/view/html_view_poster.h"
#include "engine/tool/tl_functor.h"

namespace html {

// Out of line: the view's handles need the classes they hold.
view::~view() {
  // A view destroyed without being released (finalize) forgets its poster
  // here.
  if (poster_) poster_->forget();
}

// The order of these checks is the route of events: an open popup reports to its popup owner, then
// an explicit event parent wins over the owner, and the tree parent comes last. Both the sinking
// and the bubbling walks climb by it, so an event may leave the tree's own ancestry.
element* element::event_parent() const {
  if (state.is_popup())
    if (element* o = popup_owner()) return o;
  if (element* n = explicit_event_parent()) return n;
  if (element* o = owner.ptr()) return o;
  return parent.ptr();
}

// The element counts as inside itself, and null is inside nothing. An element that is not
// connected is still compared, but the climb ends there.
bool is_inside_owner(const element* e, const element* owner) {
  for (const element* cur = e; cur; cur = cur->is_connected() ? cur->parent_element() : nullptr)
    if (cur == owner) return true;
  return false;
}

bool view::send_event(event_behavior& evt) {
  before_send_event(evt);
  event_dispatcher<event_behavior> d(this);
  element* target = evt.target;
  if (!target) return d.run(nullptr, evt, false);
  if (evt.bubbles()) {
    // An unhandled event ends here; only a handled one goes on to the hover re-check, and then
    // only if the cursor has moved since the last recorded mouse position.
    if (!d.run(target, evt, false)) return false;
    gool::geom::point_t<int> at;
    if (get_cursor_pos(at) && !(at.x == last_mouse_pos.x && at.y == last_mouse_pos.y))
      handle_mouse(0xFFF, 0, 0, at, 4);  // the hover re-check
    return true;
  }
  // Without bubbling the target alone is told, bypassing the view's handler and the window
  // behaviors, and held because its handler may drop it.
  tool::handle<element> hold(target);
  if (target->on_behavior_event(this, evt)) evt.set_handled();
  return evt.is_handled();
}

bool dispatch_scroll(view* v, element* target, event_scroll& evt) {
  if (!v) return false;
  event_dispatcher<event_scroll> d(v);
  // Makes the walk climb even when the event says it does not bubble.
  d.whole_chain = true;
  return d.run(target, evt, true);
}

void view::send_held_event(tool::handle<event_behavior> evt) {
  if (evt) send_event(*evt);
}

namespace {

// The sink and bubble of the mouse and exchange families: always the whole
// chain, each element offered the event at its own coordinates.
template <class T> void offer_at(view* v, element* e, T& evt, element** first) {
  tool::handle<element> hold(e);
  // Computed afresh from the view position for each element, so offsets never add up along the
  // chain.
  evt.pos = e->event_point_in(v, evt.pos_view);
  if (!event_family<T>::to_element(e, v, evt)) return;
  evt.set_handled();
  if (first && !*first) *first = e;
}

// The route is fixed before the first handler runs: for c inside b inside a, the chain is c, b, a
// and is offered backwards as a, b, c. With `recheck`, an element that a handler has since moved
// out of the view is skipped.
template <class T> bool sink_at(view* v, element* e, element* stop, T& evt, element** first, bool recheck) {
  if (!e || e == stop || e->get_view() != v) return false;
  tool::array<tool::handle<element>> chain;
  for (element* cur = e; cur && cur != stop && cur->get_view() == v; cur = cur->event_parent()) chain.push(cur);
  for (int i = chain.size() - 1; i >= 0; --i)
    if (!recheck || chain[i]->get_view() == v) offer_at(v, chain[i].ptr(), evt, first);
  return evt.is_handled();
}

template <class T> bool bubble_at(view* v, element* e, element* stop, T& evt, element** first) {
  // Unlike sinking, the next parent is read after the handler returns, so a tree edit changes the
  // rest of the route.
  for (tool::handle<element> cur = e; cur && cur.ptr() != stop; cur = cur->event_parent()) {
    if (cur->get_view() != v) break;
    offer_at(v, cur.ptr(), evt, first);
  }
  return evt.is_handled();
}

template <class T> bool dispatch_at(view* v, element* e, T& evt, bool recheck) {
  // A button in a disabled group inside a form yields the form; with no enabled ancestor left,
  // nobody is offered the event.
  tool::handle<element> target = find_enabled_target(v, e);
  if (!target) return false;
  tool::handle<view> hold(v);
  evt.code_word |= SINKING;
  if (event_family<T>::to_handler(*v, *v, target, evt)) evt.set_handled();
  offer_to_window_behaviors(v, v->doc(), evt);
  sink_at(v, target.ptr(), nullptr, evt, nullptr, recheck);
  evt.code_word &= ~uint32_t(SINKING);
  bubble_at(v, target.ptr(), nullptr, evt, nullptr);
  offer_to_window_behaviors(v, v->doc(), evt);
  if (event_family<T>::to_handler(*v, *v, target, evt)) evt.set_handled();
  return evt.is_handled();
}

}  // namespace

bool view::send_mouse_event(element* e, event_mouse& evt) {
  if (!e || !e->get_view()) return false;
  element* owner = event_owner.ptr();
  // The owner replaces an outside target altogether, whereas event_dispatcher::run offers the
  // event to the owner first and may still go on to the target.
  if (owner && !e->is_inside(owner, true)) e = owner;
  return dispatch_mouse_event(e, evt);
}

bool view::dispatch_mouse_event(element* e, event_mouse& evt) { return dispatch_at(this, e, evt, true); }

bool view::dispatch_exchange_event(element* e, event_exchange& evt) { return dispatch_at(this, e, evt, false); }

// `first` is written only while it points to null, so clear it beforehand; passing the same one to
// the bubble keeps the earliest handler of both.
bool view::sink_mouse_event(element* e, element* stop, event_mouse& evt, element** first) {
  return sink_at(this, e, stop, evt, first, true);
}

bool view::bubble_mouse_event(element* e, element* stop, event_mouse& evt, element** first) {
  return bubble_at(this, e, stop, evt, first);
}

bool view::sink_exchange_event(element* e, element* stop, event_exchange& evt, element** first) {
  return sink_at(this, e, stop, evt, first, false);
}

bool view::bubble_exchange_event(element* e, element* stop, event_exchange& evt, element** first) {
  return bubble_at(this, e, stop, evt, first);
}

}  // namespace html
