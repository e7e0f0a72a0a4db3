// Children held back from layout (html_block_deferred.h): which blocks and
// children wait, how far a block's width pass reaches, and the children
// joining the layout as scrolling, drawing and geometry need them.
#include "engine/html/layout/html_block_deferred.h"

#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_scroll_ctx.h"
#include "engine/html/layout/text/html_text_dormancy.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_update_queue.h"
#include "engine/html/view/html_view.h"

namespace html {
namespace deferral {

namespace {

// The block's record when it is a block's own, else null.
block::layout_data* record_of(element* e) {
  if (!e || !e->is_block_class()) return nullptr;
  block::layout_data& d = static_cast<block*>(e)->block_data();
  return &d == e->ldata.ptr() ? &d : nullptr;
}

bool scrolls_vertically(view* v, element* e) { return used_style_of(v, e).layout().overflow_y > 1; }

// The element that scrolls the block's children: the block itself, or the
// document of a body that does not scroll.
element* scroller_of(view* v, element* b) {
  if (scrolls_vertically(v, b)) return b;
  return b->tag.val() == tag::T_BODY ? b->get_document() : nullptr;
}

// What the scroller of the block shows at once (never less than the view):
// the least a reach looks below a position.
int view_height(view* v, element* b) {
  const int vh = v ? v->get_client_size().y : 0;
  element* s = scroller_of(v, b);
  return s ? tool::max(vh, s->client_rect(v).height()) : vh;
}

// The deferring block whose children the scroller scrolls.
element* held_by(view* v, element* scroller) {
  if (record_of(scroller) && waiting(scroller)) return scroller;
  if (!scroller->is_document()) return nullptr;
  document* d = static_cast<document*>(scroller);
  element* body = d->get_body();
  return body && waiting(body) && scroller_of(v, body) == scroller ? body : nullptr;
}

// The bottom of the last child laid out, in the block's content
// coordinates; 0 without one.
int laid_out_bottom(const block::layout_data& d) {
  for (int i = d.children.size() - 1; i >= 0; --i) {
    const element* c = d.children[i].ptr();
    if (c && c->ldata && c->ldata.ptr() != element::null_layout_data())
      return c->ldata->pos.y + c->ldata->dim.y + c->ldata->outer_bottom_inset() + c->ldata->margin.bottom;
  }
  return 0;
}

// The child nodes a batch collects for `count` more children to join
// (about one text node between two children), at least a joining batch's.
int nodes_for(int count) {
  const int64_t n = 2 * int64_t(tool::max(count, joining_batch)) + 2;
  return n > INT32_MAX / 2 ? INT32_MAX / 2 : int(n);
}

// Brings the first `count` waiting children of the block into its layout
// (their layouts made), in order, collecting more as those collected run
// out. Answers how many joined.
int join(view* v, element* b, block::layout_data& d, int count) {
  int joined = 0;
  while (joined < count) {
    if (d.deferred_head >= d.deferred.size()) {
      if (!d.uncollected || !b->collect_more_layout_content(v, nodes_for(count - joined))) break;
      continue;
    }
    const tool::handle<element> c = d.deferred[d.deferred_head];
    d.deferred[d.deferred_head] = nullptr;
    ++d.deferred_head;
    d.add_child(v, b, c);
    ++joined;
  }
  if (d.deferred_head >= d.deferred.size()) {
    d.deferred.clear();
    d.deferred_head = 0;
  }
  // While any are left to collect, some child waits.
  while (d.deferred_count() == 0 && d.uncollected && b->collect_more_layout_content(v, nodes_for(joining_batch))) {
  }
  return joined;
}

// Collects the block's children on through the child `e` of it, when `e`
// is not collected yet.
void collect_through(view* v, element* b, block::layout_data& d, element* e) {
  while (d.uncollected && d.uncollected->parent_element() == b && e->index() >= d.uncollected->index())
    if (!b->collect_more_layout_content(v, nodes_for(e->index() - d.uncollected->index()))) break;
}

// Whether the child `e` of the block is one not collected yet.
bool uncollected_child(const block::layout_data& d, const element* b, const element* e) {
  const node* from = d.uncollected.ptr();
  return from && from->parent_element() == b && e->parent_element() == b && e->index() >= from->index();
}

// The block measured again where it stands after children joined; its
// parents follow when its sizes moved. In a layout pass the block is only
// asked to be measured again: the pass is running over it.
void measure_again(view* v, element* b) {
  if (!v) return;
  if (v->layout_passes) {
    b->request_update(v, UPDATE_RESIZE);
    return;
  }
  if (b->remeasure(v, false)) {
    // A block whose size does not follow its content (a layout boundary)
    // shows the new content height in its scroll range alone; any other's
    // parent measures it again (its own layout stands).
    if (b->is_layout_boundary(v)) {
      b->update_scrollbars(v);
      v->refresh_area(b, gool::geom::rect_t<int>());
      return;
    }
    if (element* p = b->layout_parent())
      p->request_update(v, UPDATE_RESIZE);
    else
      b->request_update(v, UPDATE_RESIZE);
    // The parents follow at once, so that a scroll range or a box read
    // next is the one the children make.
    update_queue* q = v->get_update_queue();
    if (q && !q->in_flush) v->commit_updates(false);
  }
  v->refresh_area(b, gool::geom::rect_t<int>());
}

// Where `e` waits: its index among its parent's waiting children, or -1;
// a child not collected yet waits at an index past every collected one.
int waiting_index(element* e, block::layout_data*& out) {
  out = nullptr;
  element* p = e ? e->parent_element() : nullptr;
  block::layout_data* d = record_of(p);
  if (d && uncollected_child(*d, p, e)) {
    out = d;
    return d->deferred.size();
  }
  if (!d || d->deferred_count() == 0) return -1;
  // A waiting child's layout index is where it will stand in `children`:
  // the children before the head have joined, one index each.
  const int k = e->flags.layout_index - (d->children.size() - d->deferred_head);
  if (k < d->deferred_head || k >= d->deferred.size() || d->deferred[k].ptr() != e) return -1;
  out = d;
  return k;
}

}  // namespace

bool may_defer(view* v, element* b) {
  // An editor walks and marks its paragraphs, and moves its caret through
  // them, as laid out: its paragraphs out of sight rest instead
  // (html_text_dormancy.h).
  if (!v || v->is_print_view() || b->is_document() || dormancy::in_edited_content(b)) return false;
  // A control (a virtual list, a list box) keeps and scrolls its items
  // itself.
  if (b->behaviors) return false;
  if (used_style_of(v, b).layout().flow != flow_default) return false;
  return b->tag.val() == tag::T_BODY || scrolls_vertically(v, b);
}

bool collects_lazily(view* v, element* b) {
  const document* d = b->get_document();
  return d && d->loaded_in_slices && may_defer(v, b);
}

int waiting_estimate(const element* b) {
  const block::layout_data* d = record_of(const_cast<element*>(b));
  if (!d) return 0;
  int n = d->deferred_count();
  if (const node* from = d->uncollected.ptr(); from && from->parent_element() == b && d->collected_nodes > 0) {
    const int64_t left = b->children.size() - from->index();
    n += int(left * d->collected_boxes / d->collected_nodes);
  }
  return n;
}

bool may_wait(view* v, element* b, node* n) {
  if (!n->is_element() || n->parent.ptr() != b) return false;
  element* e = static_cast<element*>(n);
  if (e->is_synthetic() || e->state.is_popup() || e->float_kind(v) != 0) return false;
  const layout_values& s = used_style_of(v, e).layout();
  return kw::display(s.display) == kw::display::block && s.position == 0 && !s.is_collapsed();
}

int waiting(const element* b) {
  block::layout_data* d = record_of(const_cast<element*>(b));
  return d ? d->deferred_count() : 0;
}

int reach_of(view* v, element* b) {
  const block::layout_data* d = record_of(b);
  const element* s = scroller_of(v, b);
  const int y = s ? s->scroll_pos().y : 0;
  const int shown = view_height(v, b);
  const int reach = y + 2 * shown;
  return d ? tool::max(reach, d->deferred_wanted_y) : reach;
}

void want_drawn(view* v, element* b, int y) {
  block::layout_data* d = record_of(b);
  if (!d || d->deferred_count() == 0 || y <= laid_out_bottom(*d)) return;
  const int want = y + view_height(v, b);
  if (want <= d->deferred_wanted_y) return;
  d->deferred_wanted_y = want;
  b->request_update(v, UPDATE_RESIZE);
}

bool held_children(view* v, element* scroller) { return v && scroller && held_by(v, scroller); }

void lay_out_for_scroll(view* v, element* scroller, int y, bool at_end) {
  element* b = v && scroller ? held_by(v, scroller) : nullptr;
  if (!b) return;
  block::layout_data& d = *record_of(b);
  if (at_end) {
    if (join(v, b, d, INT32_MAX)) measure_again(v, b);
    return;
  }
  const int reach = y + 2 * view_height(v, b);
  if (reach <= laid_out_bottom(d)) return;
  d.deferred_wanted_y = tool::max(d.deferred_wanted_y, reach);
  if (v->layout_passes) {
    b->request_update(v, UPDATE_RESIZE);
    return;
  }
  // The width pass goes on to the reach from where it stopped.
  measure_again(v, b);
}

bool wants_more(view* v, element* b) {
  const block::layout_data* d = record_of(b);
  return d && d->deferred_count() > 0 && reach_of(v, b) > laid_out_bottom(*d);
}

bool join_in_pass(view* v, element* b, int count) {
  block::layout_data* d = record_of(b);
  if (!d) return false;
  // Joining forgets the block's intrinsic widths; the pass keeps them and
  // widens them by the children that joined.
  const int_v_pair kept_min = d->dim_min, kept_max = d->dim_max;
  const int from = d->children.size();
  join(v, b, *d, count);
  d->dim_min = kept_min;
  d->dim_max = kept_max;
  const layout_values& s = used_style_of(v, b).layout();
  const int extra = s.sizing(true) != 0 || s.sizing(false) != 0 ? d->inner_width_extra() : 0;
  int mn = 0, mx = 0;
  int row = 0;
  for (int i = from; i < d->children.size(); ++i) block::widen_by_child(v, d->children[i].ptr(), mn, mx, row);
  bool wider = false;
  if (d->dim_min.x.is_defined() && mn + extra > d->dim_min.x.val()) {
    d->dim_min.x = mn + extra;
    wider = true;
  }
  if (d->dim_max.x.is_defined() && tool::max(mn, mx) + extra > d->dim_max.x.val())
    d->dim_max.x = tool::max(mn, mx) + extra;
  return wider;
}

bool lay_out_for_geometry(view* v, element* e) {
  if (!v) return false;
  bool any = false;
  // Children not collected yet are collected on to the element or the
  // ancestor of it: they then wait, or have joined when one of them could
  // not (the block is measured again then).
  for (element* a = e; a; a = a->parent_element()) {
    element* b = a->parent_element();
    block::layout_data* d = record_of(b);
    if (!d || !uncollected_child(*d, b, a)) continue;
    collect_through(v, b, *d, a);
    block::layout_data* waits_in = nullptr;
    if (waiting_index(a, waits_in) < 0) {
      measure_again(v, b);
      any = true;
    }
  }
  // The outermost waiting ancestor first: its block's children come before
  // the blocks inside it are asked.
  for (bool again = true; again;) {
    again = false;
    element* outer = nullptr;
    block::layout_data* outer_record = nullptr;
    int outer_index = -1;
    for (element* a = e; a; a = a->parent_element()) {
      block::layout_data* d = nullptr;
      const int k = waiting_index(a, d);
      if (k >= 0) {
        outer = a;
        outer_record = d;
        outer_index = k;
      }
    }
    if (!outer) break;
    element* b = outer->parent_element();
    join(v, b, *outer_record, outer_index - outer_record->deferred_head + 1);
    measure_again(v, b);
    any = again = true;
  }
  return any;
}

bool waits_in_parent(element* e) {
  block::layout_data* d = nullptr;
  return waiting_index(e, d) >= 0;
}

bool waits(element* e) {
  for (element* a = e; a; a = a->parent_element()) {
    block::layout_data* d = nullptr;
    if (waiting_index(a, d) >= 0) return true;
    // Above a box with a layout of its own nothing waits.
    if (a != e && a->ldata && a->ldata.ptr() != element::null_layout_data()) return false;
  }
  return false;
}

bool lay_out_all(view* v, element* b) {
  block::layout_data* d = record_of(b);
  if (!d || d->deferred_count() == 0) return false;
  join(v, b, *d, INT32_MAX);
  measure_again(v, b);
  return true;
}

}  // namespace deferral
}  // namespace html
