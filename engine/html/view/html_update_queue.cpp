// The update queue: merged requests, the flush, the measure walks and
// passes, scroll requests, restyling and batches of edits.
#include "engine/html/view/html_update_queue.h"

#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_block_deferred.h"
#include "engine/html/layout/html_block_table_body.h"
#include "engine/html/layout/html_z_ctx.h"

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_walkers.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {

update_queue::update_queue() : items(32) {}

update_queue::~update_queue() = default;

// --- requests ----------------------------------------------------------------------------------

void update_queue::add_to_update(view* v, element* e, update_kind kind) {
  if (!e) return;
  if (!e->is_connected()) {
    e->drop_layout(nullptr);
    e->refresh(nullptr);
    return;
  }
  add(v, e, kind);
}

void update_queue::add(view* v, element* e, update_kind kind) {
  if (!e || kind == UPDATE_NONE || e->get_view() != v) return;
  if (kind == UPDATE_RESTYLE) {
    e->restyle(v);
    return;
  }
  enqueue(v, e, kind);
}

update_queue::qitem& update_queue::enqueue(view* v, element* e, update_kind kind) {
  if (is_idle() && v) v->request_idle();
  bool created = false;
  qitem& item = items.get_or_create(uintptr_t(e), created);
  if (created) {
    item.element = e;
    item.kind = kind;
  } else if (item.kind < kind) {
    item.kind = kind;
  }
  item.restyle_subtree = true;
  return item;
}

void update_queue::add_children_change(view* v, element* e) {
  if (!e) return;
  if (!e->is_connected()) {
    add_to_update(v, e, UPDATE_RELAYOUT);
    return;
  }
  if (e->get_view() != v) return;
  // A request pending before keeps the restyle it asked for.
  const qitem* pending = items.get(uintptr_t(e), false);
  const bool whole_subtree = pending && pending->restyle_subtree;
  enqueue(v, e, UPDATE_RELAYOUT).restyle_subtree = whole_subtree;
}

void update_queue::clear() {
  _set.clear();
  items.clear();
  restyle_roots.clear();
}

// --- the flush ---------------------------------------------------------------------------------

namespace {

// Whether the element stands in a document its load in slices holds out
// of layout (html_sliced_load.h): nothing of it is laid out, to update or to resolve.
bool held_in_slices(element* e) {
  const document* d = e->get_document();
  return d && d->held_in_slices;
}

}  // namespace

namespace {

// Sets a flag for a scope and puts the old value back on every exit.
struct flag_scope {
  bool& flag;
  bool saved;
  explicit flag_scope(bool& f) : flag(f), saved(f) { flag = true; }
  ~flag_scope() { flag = saved; }
};

}  // namespace

void update_queue::flush(view* v) {
  if (in_flush || !v) return;
  tool::handle<view> hold(v);
  flag_scope busy(in_flush);
  // Children whose places changed are restyled before anything is laid out.
  settle_positional_styles();
  // Restyled elements ask for their updates before the requests are taken.
  resolve_restyled(v);
  tool::array<qitem> batch = items.values();
  items.clear();
  for (const qitem& item : batch) process_item(v, item);

  if (!measure_pending(v)) TOOL_REPORT("_set.size() == 0");

  tool::array<scroll_request> pending = scrolls;
  scrolls.clear();
  // Scrolling asks where the element lies: in the laid-out document, not
  // the one before the updates just carried out.
  if (pending.size())
    if (document* d = v->doc(); d && !d->has_valid_layout()) v->layout_document();
  for (const scroll_request& r : pending) {
    tool::handle<element> e = r.element.ptr();
    if (!e || e->get_view() != v) continue;
    if (r.into_view != 255)
      v->scroll_to_view(e, r.into_view != 0, r.options);
    else
      e->scroll_to_now(v, r.pos, r.options, r.flag != 0);
  }
  if (processed) {
    v->check_hover(true);
    processed = 0;
  }
  v->replace_popups();
  if (!is_idle()) v->request_idle();
}

void update_queue::process_item(view* v, const qitem& item) {
  element* e = item.element;
  // A document its load in slices holds is laid out whole when released.
  if (!e || !e->is_connected() || held_in_slices(e)) return;
  ++processed;
  switch (item.kind) {
    case UPDATE_RESTYLE: e->re_resolve_style(v); break;
    case UPDATE_REPOSITION:
      // Its stacking context places it again: the blocks it was placed
      // against stand as they did, so nothing else would tell the record.
      z_ctx::note_item_change(e);
      if (element* c = e->containing_layout(v)) {
        c->reset_layout_cache(v);
        measure_up(v, c);
      } else {
        measure_up(v, e);
      }
      break;
    case UPDATE_RESIZE:
      z_ctx::note_item_change(e);
      if (e->in_text_block())
        relayout(v, e);
      else
        measure_up(v, e);
      break;
    case UPDATE_RELAYOUT: relayout(v, e, item.restyle_subtree); break;
    default: {  // a redraw, and any kind the queue does not know
      // A positioned box redrawn for a new look (an animation step): its
      // stacking context looks at what it reaches again.
      z_ctx::note_item_change(e);
      element* c = e->layout_parent() ? e->layout_parent()->find_block_container(true) : nullptr;
      if (!c) return;
      v->refresh_area(c, gool::geom::rect_t<int>());
      e->restyle(v);
      break;
    }
  }
}

// --- measuring ---------------------------------------------------------------------------------

namespace {

// "::marker" and "::shade" only note that they must be measured again.
bool pseudo_shortcut(view* v, element* e) {
  const pseudo_element_kind kind = e->pseudo_kind();
  uint32_t pending = 0;
  if (kind == PSEUDO_MARKER)
    pending = LF_MARKER_PLACED;
  else if (kind == PSEUDO_SHADE)
    pending = LF_SHADE_PLACED;
  else
    return false;
  e->flags.layout_bits &= ~pending;
  e->invalidate_measure(v);
  return true;
}

void mark_stale(view* v, element* e) {
  e->invalidate_measure(v);
  e->flags.bits &= ~EF_LAYOUT_SET_UP;
}

}  // namespace

void update_queue::relayout(view* v, element* e, bool whole_subtree) {
  if (pseudo_shortcut(v, e)) return;
  // A child of a long list that waits out of its layout, or anything inside
  // one, takes its new style and is laid out when it joins: no box moves
  // now (html_block_deferred.h). One that may no longer wait goes the
  // common way, which lays its block out again.
  if (deferral::waits(e)) {
    if (whole_subtree)
      e->restyle(v);
    else
      restyle_alone(v, e);
    if (!deferral::waits_in_parent(e) || deferral::may_wait(v, e->parent_element(), e)) return;
  }
  // A cell of a laid-out table whose change leaves its column and row as
  // they were is laid out again alone, and only its row repainted.
  if (element* row = e->layout_parent(); row && row->is_table_row() && !e->is_inline_level(v)) {
    if (whole_subtree)
      e->restyle(v);
    else
      restyle_alone(v, e);
    e->drop_layout(v);
    e->flags.bits &= ~EF_LAYOUT_SET_UP;
    if (block_table_body::relayout_cell_in_place(v, e)) {
      v->refresh_area(row, gool::geom::rect_t<int>());
      return;
    }
    mark_stale(v, row);
    element* start = row;
    if (element* p = e->parent_element(); p && p != row) {
      mark_stale(v, p);
      start = p;
    }
    measure_parents(v, start);
    return;
  }
  // A row whose children were replaced keeps its place when its new cells
  // stand in its slots one for one and leave its columns and its height
  // as they were: they are laid out alone, and only the row repainted.
  bool restyled = false;
  if (element* section = e->layout_parent(); e->is_table_row() && section && section->is_table_body()) {
    if (whole_subtree)
      e->restyle(v);
    else
      restyle_alone(v, e);
    restyled = true;
    if (block_table_body::relayout_row_cells_in_place(v, e)) {
      v->refresh_area(e, gool::geom::rect_t<int>());
      return;
    }
  }
  // A paragraph of a laid-out block whose box stays as it was is laid out
  // again alone: the block and the paragraphs after it keep their layouts.
  if (!restyled && !e->is_layout_boundary(v)) {
    const block::child_before was = block::child_state(v, e);
    if (was.known) {
      if (whole_subtree)
        e->restyle(v);
      else
        restyle_alone(v, e);
      restyled = true;
      e->drop_layout(v);
      e->flags.bits &= ~EF_LAYOUT_SET_UP;
      if (block::relayout_child_in_place(v, e, was)) return;
    }
  }
  element* start = e;
  if (!e->is_layout_boundary(v)) {
    element* o = e->layout_parent();
    if (o) {
      mark_stale(v, o);
      start = o;
    }
    element* p = e->parent_element();
    if (p && p != o) {
      mark_stale(v, p);
      start = p;
    }
  }
  if (!restyled && whole_subtree)
    e->restyle(v);
  else if (!restyled)
    restyle_alone(v, e);
  e->drop_layout(v);
  e->flags.bits &= ~EF_LAYOUT_SET_UP;
  if (e->is_inline_level(v)) {
    if (element* b = e->enclosing_block()) {
      b->reset_measurement(v, false);
      b->flags.bits &= ~EF_LAYOUT_SET_UP;
      start = b;
    }
  }
  measure_parents(v, start);
}

namespace {

void add_unique(tool::array<tool::handle<element>>& set, element* e) {
  for (const tool::handle<element>& h : set)
    if (h.ptr() == e) return;
  set.push(e);
}

}  // namespace

bool update_queue::find_pending_ancestor(element* e, tool::handle<element>& out) const {
  for (const tool::handle<element>& h : _set) {
    if (h && e->is_descendant_of(h, false)) {
      out = h;
      return true;
    }
  }
  return false;
}

// The walk of measure_up and measure_parents; `from_parent` starts above
// the element and drops a popup's layout instead of its measurement.
static void walk_up(update_queue& q, view* v, element* e, bool from_parent) {
  tool::handle<element> pending;
  if (q.find_pending_ancestor(e, pending)) {
    for (element* cur = e; cur; cur = cur->layout_parent()) {
      if (cur->state.is_popup()) {
        cur->invalidate_measure(v);
        add_unique(q._set, cur);
        return;
      }
      if (cur == pending.ptr()) return;
      cur->invalidate_measure(v);
    }
    return;
  }
  for (element* cur = from_parent ? e->layout_parent() : e; cur; cur = cur->layout_parent()) {
    if (cur->state.is_popup()) {
      if (from_parent)
        cur->drop_layout(v);
      else
        cur->invalidate_measure(v);
      add_unique(q._set, cur);
      return;
    }
    if (cur != e && cur->is_layout_boundary(v)) {
      v->refresh_area(cur, gool::geom::rect_t<int>());
      cur->invalidate_measure(v);
      q._set.push(cur);
      return;
    }
    cur->invalidate_measure(v);
  }
  if (document* d = v->doc()) {
    v->refresh_window();
    d->invalidate_measure(v);
    q._set.push(d);
  }
}

void update_queue::measure_up(view* v, element* e) {
  if (!pseudo_shortcut(v, e)) walk_up(*this, v, e, false);
}

void update_queue::measure_parents(view* v, element* e) {
  if (!pseudo_shortcut(v, e)) walk_up(*this, v, e, true);
}

bool update_queue::measure_pending(view* v) {
  for (int pass = 0; pass < max_measure_passes && _set.size(); ++pass) {
    work.clear();
    work.swap(_set);
    for (int i = 0; i < work.size(); ++i) {
      tool::handle<element> h = work[i];
      if (!h || h->get_view() != v) continue;
      h->resolve_style_tree(v);
      // Making the layout may drop and resolve the style again (the
      // document's does): read it only afterwards.
      h->ensure_layout(v);
      const style* s = h->c_style.ptr();
      element* p = h->layout_parent();
      if (h->state.is_popup() && p && h->get_document()) {
        v->refresh_area(h, gool::geom::rect_t<int>());
        v->measure_popup(h);
        v->refresh_area(h, gool::geom::rect_t<int>());
        continue;
      }
      const int position = s ? s->position.val() : 0;
      if (position > 1 &&
          ((s->top.is_defined() && s->bottom.is_defined()) || (s->left.is_defined() && s->right.is_defined()))) {
        if (!s->is_collapsed() && s->visibility.val() == 0) h->relayout_in_place(v);
        v->refresh_area(h, gool::geom::rect_t<int>());
        continue;
      }
      if (position > 1) {
        if (element* c = h->layout_parent()) c->relayout_in_place(v);
        continue;
      }
      if (s && s->is_collapsed()) continue;
      if (p) {
        if (p->is_table_row()) h = p;
        if (h->is_table_row() && h->layout_parent()) h = h->layout_parent();
        if (h->is_table_body() && h->layout_parent()) h = h->layout_parent();
      }
      // The boundary is laid out again where it stands, at the size it
      // has (its size does not follow its content), once per boundary and
      // pass: the document's own pass stops above a boundary whose
      // ancestors are still valid, so until the next paint its content
      // would have no layout, and whatever asks where an element inside it
      // lies (a popup placed at its anchor, a caret, a scroll into view)
      // would skip the content's boxes. (The document itself is laid out
      // at the view's size after the flush, and a boundary that a running
      // scroll animation lets wait by its parent's pass, as they were.)
      v->update(false);
      if (!h->is_document() && !h->has_valid_layout() && !(h->flags.bits & EF_DELAY_MEASUREMENT_ALLOWED) && h->ldata &&
          h->ldata.ptr() != element::null_layout_data() && h->ldata->dim.x > 0 && h->ldata->dim.y > 0) {
        const gool::geom::size_t<int> size = h->ldata->dim;
        h->set_width(v, size.x);
        h->set_height(v, size.y);
      }
      v->refresh_area(h, gool::geom::rect_t<int>());
    }
  }
  work.clear();
  return _set.size() == 0;
}

// --- scrolling ---------------------------------------------------------------------------------

void update_queue::request_scroll_into_view(element* e, bool into_view, uint32_t options) {
  for (scroll_request& r : scrolls) {
    if (r.element.ptr() == e) {
      r.into_view = into_view ? 1 : 0;
      r.options = options;
      return;
    }
  }
  scroll_request r;
  r.element = e;
  r.into_view = into_view ? 1 : 0;
  r.options = options;
  scrolls.push(r);
}

void update_queue::request_scroll_to(element* e, gool::geom::point_t<int> pos, uint32_t options, uint8_t flag) {
  for (scroll_request& r : scrolls) {
    if (r.element.ptr() == e) {
      r.into_view = 255;
      r.pos = pos;
      r.options = options;
      r.flag = flag;
      return;
    }
  }
  scroll_request r;
  r.element = e;
  r.pos = pos;
  r.options = options;
  r.flag = flag;
  scrolls.push(r);
}

bool update_queue::covers(const element* e) const {
  for (const qitem& item : items.values())
    if (item.element && e->is_descendant_of(item.element, true)) return true;
  return false;
}

// --- restyling ---------------------------------------------------------------------------------

bool update_queue::restyle_now(view* v, element* e) {
  if (!e) return false;
  note_restyle_root(v, e);
  return restyle_subtree(e);
}

void update_queue::note_restyle_root(view* v, element* e) {
  // A restyle made by a flush's own work (a relayout, a redraw) is laid
  // out or drawn by that work: only a restyle from outside is remembered.
  if (in_flush) return;
  bool inside = false;
  for (int i = restyle_roots.size() - 1; i >= 0; --i) {
    element* root = restyle_roots[i].ptr();
    if (!root) {
      restyle_roots.remove(i);
    } else if (e->is_descendant_of(root, true)) {
      inside = true;
    } else if (root->is_descendant_of(e, false)) {
      restyle_roots.remove(i);
    }
  }
  if (inside) return;
  if (!restyle_roots.size() && v) v->request_idle();
  if (restyle_roots.size() >= max_restyle_roots) {
    document* d = e->get_document();
    restyle_roots.clear();
    if (d) e = d;
  }
  restyle_roots.push(tool::weak_handle<element>(e));
}

void update_queue::resolve_restyled(view* v) {
  // Resolving may restyle again (a style that starts an animation, a
  // behavior that sets a state): a few rounds take what it adds.
  for (int round = 0; round < 4 && restyle_roots.size(); ++round) {
    tool::array<tool::handle<element>> roots;
    for (const tool::weak_handle<element>& r : restyle_roots)
      if (element* e = r.ptr(); e && e->get_view() == v && e->is_connected() && !held_in_slices(e)) roots.push(e);
    restyle_roots.clear();
    for (const tool::handle<element>& root : roots) {
      for (tool::handle<element> x = root.ptr(); x && x->get_view() == v;) {
        if (!x->has_layout()) {
          x = next_element(root, x);
          continue;
        }
        const style* s = x->used_style(v);
        x = s && s->is_collapsed() ? next_element_after(root, x) : next_element(root, x);
      }
    }
  }
}

bool update_queue::restyle_subtree(element* e) {
  // An element whose styles were never resolved (nor its subtree's) is
  // resolved by the next measure anyway. The walk keeps no recursion, so a
  // deep tree restyles like a flat one; children drop their styles before
  // their parents.
  auto unresolved = [](const element* x) {
    return x->c_style.ptr() == null_style() || x->cascaded_style.ptr() == null_style();
  };
  if (unresolved(e)) return false;
  tool::array<tool::handle<element>> order;
  for (element* x = e; x;) {
    if (unresolved(x)) {
      x = next_element_after(e, x);
      continue;
    }
    order.push(x);
    x = next_element(e, x);
  }
  for (int i = order.size() - 1; i >= 0; --i) order[i]->reset_style();
  return true;
}

void update_queue::restyle_alone(view* v, element* e) {
  if (e->c_style.ptr() == null_style() || e->cascaded_style.ptr() == null_style()) return;
  const tool::handle<style> was(e->c_style);
  e->reset_style();
  e->used_style(v);
  const style* now = e->c_style.ptr();
  if (was.ptr() != now && !(*was == *now)) restyle_now(v, e);
}

// --- batches of edits --------------------------------------------------------------------------

bool update_queue::push_element(element* e) {
  if (element_stack.size() && element_stack.last().element.ptr() == e) return false;
  element_stack.push(stacked_element{e, 0});
  return true;
}

namespace {

// An element inside the root of a batch lost its layout: the root's own
// relayout at the batch's end keeps what it finds laid out, so the
// element's surroundings are marked as a relayout of the element marks
// them. Its layout parent and the block that holds its lines (its
// parent, or for an inline element the first ancestor that is not inline)
// lay themselves out anew, and every element from there up to the root
// measures again instead of keeping its size.
void measure_in_batch(view* v, element* edited, element* root, bool inline_level) {
  if (element* o = edited->layout_parent()) mark_stale(v, o);
  element* p = edited->parent_element();
  if (inline_level)
    while (p && p != root && p->is_inline_level(v)) p = p->parent_element();
  if (!p) return;
  mark_stale(v, p);
  while (p != root && (p = p->parent_element())) p->invalidate_measure(v);
}

}  // namespace

void update_queue::pop_element(view* v) {
  if (!element_stack.size()) return;
  stacked_element top = element_stack.pop();
  if (!top.change_mask || !top.element) return;
  top.element->renumber_children();
  // An open batch that absorbed changes and holds this one's root lays
  // that root out when it ends, this root with it; any other batch leaves
  // this root to its own relayout.
  element* cover = nullptr;
  for (const stacked_element& s : element_stack)
    if (s.change_mask && s.element && top.element->is_descendant_of(s.element, true)) {
      cover = s.element;
      break;
    }
  if (!cover) {
    if (v) {
      v->add_to_update(top.element, UPDATE_RELAYOUT);
      v->note_children_changed(top.element, top.change_mask);
    }
    return;
  }
  const bool inline_level = top.element->is_inline_level(v);
  top.element->drop_layout(v);
  measure_in_batch(v, top.element, cover, inline_level);
}

void view::flush_updates() {
  if (update_queue* q = get_update_queue()) q->flush(this);
}

bool view::restyle_now(element* e) {
  update_queue* q = get_update_queue();
  return q && q->restyle_now(this, e);
}

bool view::is_inside_update() {
  update_queue* q = get_update_queue();
  return q && q->element_stack.size();
}

bool update_queue::absorb_change(element* e, uint32_t mask) {
  if (!element_stack.size()) return true;
  stacked_element& top = element_stack.last();
  if (e->is_connected() && e != top.element.ptr() && !e->is_descendant_of(top.element, false)) return true;
  top.change_mask |= mask;
  // a connected element here is the batch's root or lies inside it
  const bool inner = e->is_connected() && e != top.element.ptr();
  const bool inline_level = inner && e->is_inline_level(e->get_view());
  e->drop_layout(nullptr);
  e->refresh(nullptr);
  if (inner) measure_in_batch(e->get_view(), e, top.element, inline_level);
  return false;
}

view_stack_guard::view_stack_guard(view* v, element* e) : _view(v), _pushed(false) {
  if (update_queue* q = v ? v->get_update_queue() : nullptr) _pushed = q->push_element(e);
}

view_stack_guard::~view_stack_guard() {
  if (!_pushed) return;
  if (update_queue* q = _view->get_update_queue()) q->pop_element(_view);
}

// --- the input scope ---------------------------------------------------------------------------

event_scope::event_scope(html::view* v, html::element* e, bool skip_flush, bool forced)
    : view(v),
      element(e ? e : (v ? v->get_hover_element() : nullptr)),
      saved_depth(0),
      no_flush(skip_flush),
      force(forced) {
  if (update_queue* q = v ? v->get_update_queue() : nullptr) {
    saved_depth = q->event_depth;
    ++q->event_depth;
  }
}

event_scope::~event_scope() {
  html::view* v = view.ptr();
  update_queue* q = v ? v->get_update_queue() : nullptr;
  if (!q) return;
  tool::handle<html::view> hold(v);
  q->event_depth = saved_depth;
  if (saved_depth != 0 && !force) return;
  q->event_depth = 0;
  if (no_flush) return;
  q->flush(v);
  if (q->check_hover && element) v->check_hover(true);
  q->check_hover = false;
}

}  // namespace html
