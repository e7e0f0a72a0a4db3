// Paragraphs of edited content at rest (html_text_dormancy.h): which text
// blocks may rest, the view's list of those holding shaped text, and the
// sweeps that let the ones out of reach go.
#include "engine/html/layout/text/html_text_dormancy.h"

#include "engine/html/layout/text/html_text_block.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {
namespace dormancy {

namespace {

text_block::layout_data* record_of(text_block* b) {
  html::layout_data* d = b->ldata.ptr();
  if (!d || !d->is_of_type(text_block::layout_data::class_id())) return nullptr;
  return static_cast<text_block::layout_data*>(d);
}

// Whether lines laid out again outside the layout meet the floats they met
// in it: the formatting context the block lies in holds none.
bool meets_no_float(view* v, element* b) {
  element* root = b;
  while (root && !root->is_formatting_root(v)) root = root->layout_parent();
  if (!root || !root->ldata) return false;
  const floats_ctx* f = root->ldata->floats();
  return !f || f->is_empty();
}

// The block lies more than one view height above or below what the view
// shows.
bool out_of_reach(view* v, element* b, int shown) {
  const int top = b->view_position(v).y - b->ldata->offset_y();
  const int bottom = top + b->ldata->dim.y + b->ldata->offset_y() + b->ldata->outer_bottom_inset();
  return bottom < -shown || top > 2 * shown;
}

}  // namespace

bool in_edited_content(element* e) {
  for (element* a = e; a; a = a->parent_element())
    if (a->has_state(ui_state(STATE_CONTENT_EDITABLE))) return true;
  return false;
}

bool may_rest(view* v, text_block* b) {
  if (!v || v->is_print_view() || !b || b->behaviors || b->is_synthetic() || b->slot == index_outside) return false;
  element* parent = b->layout_parent();
  if (!parent || b->parent_element() != parent || b->state.is_popup()) return false;
  if (b->flows_inline(v) || b->is_out_of_flow(v) || b->float_kind(v) != 0) return false;
  return in_edited_content(b);
}

namespace {

// The record holds laid-out lines and nothing is using it.
bool record_at_rest(text_block::layout_data* d) {
  if (!d || d->resting || d->is_initializing || d->is_locked || d->in_use || !d->valid) return false;
  if (d->lines.size() == 0 || d->lines_key < 0 || !d->dim_min.x.is_defined() || !d->dim_min.y.is_defined())
    return false;
  return !(d->floats() && !d->floats()->is_empty());
}

}  // namespace

bool can_rest_now(view* v, text_block* b) {
  return record_at_rest(record_of(b)) && may_rest(v, b) && meets_no_float(v, b);
}

void note_shaped(view* v, text_block* b) {
  text_block::layout_data* d = record_of(b);
  if (!d || d->noted || !may_rest(v, b)) return;
  d->noted = 1;
  v->shaped_paragraphs.push(tool::handle<element>(b));
}

int sweep(view* v) {
  if (!v) return 0;
  tool::array<tool::handle<element>>& held = v->shaped_paragraphs;
  const int shown = v->get_client_size().y;
  if (held.size() == 0 || shown <= 0) return 0;
  int rested = 0, kept = 0;
  for (int i = 0; i < held.size(); ++i) {
    const tool::handle<element> e = held[i];
    text_block* b = e && e->is_text_block() ? static_cast<text_block*>(e.ptr()) : nullptr;
    text_block::layout_data* d = b && b->get_view() == v ? record_of(b) : nullptr;
    bool keep = false;
    if (d && !d->resting && may_rest(v, b)) {
      // A block still building, or without lines yet, waits for the next
      // sweep.
      keep = true;
      if (record_at_rest(d) && out_of_reach(v, b, shown) && meets_no_float(v, b)) {
        b->rest(v);
        ++rested;
        keep = false;
      }
    }
    if (keep) {
      held[kept++] = e;
    } else if (b && record_of(b)) {
      record_of(b)->noted = 0;
    }
  }
  held.size(kept);
  // The next sweep between a layout's children is due when as many more
  // were built as stay held.
  v->shaped_sweep_at = tool::max(sweep_after, 2 * kept);
  v->shaped_kept = kept;
  return rested;
}

void sweep_if_due(view* v) {
  if (v && v->shaped_paragraphs.size() > tool::max(sweep_after, v->shaped_sweep_at)) sweep(v);
}

void sweep_if_shaped(view* v) {
  if (v && v->shaped_paragraphs.size() > v->shaped_kept) sweep(v);
}

}  // namespace dormancy
}  // namespace html
