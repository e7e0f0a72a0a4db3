// The text block: its setup, the building and rebuilding of its flow, and
// its measurement, layout and pagination.
#include "engine/html/layout/text/html_text_block.h"

#include "engine/gool/gool_font.h"
#include "engine/html/base/html_names.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_document_pagination.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/text/html_text_dormancy.h"
#include "engine/html/layout/text/html_text_flow_edit.h"
#include "engine/html/layout/text/html_text_flow_lines.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_debug_output.h"

namespace html {

namespace {

bool is_text_block_data(const html::layout_data* d) { return d && d->is_of_type(text_block::layout_data::class_id()); }

// Lines are broken against the element's box width: for one pass it is
// widened to the width the lines must take, and put back after.
struct box_width_scope {
  html::layout_data& d;
  int was;
  box_width_scope(html::layout_data& l, int w) : d(l), was(l.dim.x) { d.dim.x = w; }
  ~box_width_scope() { d.dim.x = was; }
};

// The record is in use for one pass of the block: a sweep of resting
// paragraphs leaves it alone.
struct in_use_scope {
  text_block::layout_data* d;
  explicit in_use_scope(html::layout_data* l)
      : d(is_text_block_data(l) ? static_cast<text_block::layout_data*>(l) : nullptr) {
    if (d) ++d->in_use;
  }
  ~in_use_scope() {
    if (d) --d->in_use;
  }
  in_use_scope(const in_use_scope&) = delete;
  in_use_scope& operator=(const in_use_scope&) = delete;
};

// Shown as a box within a line: inline-block, inline-table, or out of flow.
bool shown_as_line_box(view* v, const element* e) {
  const auto d = keyword_code<kw::display>(used_style_of(v, e).display);
  return d == kw::display::inline_block || d == kw::display::inline_table || e->is_out_of_flow(v);
}

}  // namespace

bool text_block::layout_data::is_valid() const {
  // A resting record holds no text but stands for some.
  if (text.size() == 0 && !resting) return true;
  return dim_min.x.is_defined() && dim_min.y.is_defined() && dim_max.x.is_defined() && dim_max.y.is_defined() &&
         layout_dim == notified_dim;
}

void text_block::layout_data::reset() {
  text_flow::reset();
  if (!is_initializing && !is_locked) resting = 0;
}

text_block::text_block(tag_id t) : element(t) { ldata = new layout_data; }

element* text_block::setup(element* e) { return setup_layout<text_block, flow_text, layout_data>(e); }

element* text_block::setup_with_content(view* v, element* e, node_list content) {
  element* r = setup(e);
  text_block* b = static_cast<text_block*>(r);
  // A paragraph that may rest is shaped when its layout first reads its
  // text: loading a long document shapes a few paragraphs at a time, and
  // those out of sight rest before the next are shaped.
  if (dormancy::may_rest(v, b) && is_text_block_data(b->ldata.ptr())) {
    layout_data& d = static_cast<layout_data&>(*b->ldata);
    if (!d.is_initializing && !d.is_locked) {
      d.release_records();
      d.adopt_content(b, content);
      d.reset_intrinsics();
      d.intrinsics_known = false;
      d.lines_key = -1;
      d.resting = 1;
      return r;
    }
  }
  b->init_flow(v, content);
  return r;
}

void text_block::init_flow(view* v, node_list content) {
  layout_data& d = static_cast<layout_data&>(*ldata);
  {
    const initializing_scope busy(d);
    d.resting = 0;
    d.init_content(v, this, content);
  }
  ++flows_built;
  dormancy::note_shaped(v, this);
}

text_block::layout_data& text_block::get_flow(view* v) {
  if (!is_text_block_data(ldata.ptr())) {
    TOOL_ASSERT(false);
    setup(this);
  }
  layout_data& d = static_cast<layout_data&>(*ldata);
  if (!d.valid && !d.is_initializing) {
    tool::array<tool::handle<node>> content;
    collect_layout_content(v, content);
    init_flow(v, node_list(content.head(), content.size()));
  } else if (d.resting) {
    wake(v);
  }
  return d;
}

text_block::layout_data& text_block::measured_flow(view* v) {
  if (is_text_block_data(ldata.ptr())) {
    layout_data& d = static_cast<layout_data&>(*ldata);
    if (d.resting) return d;
  }
  return get_flow(v);
}

tflow::text_flow* text_block::shown_flow(view* v) {
  if (is_text_block_data(ldata.ptr())) {
    if (static_cast<layout_data&>(*ldata).resting) wake(v);
    return static_cast<layout_data*>(ldata.ptr());
  }
  return ldata ? dynamic_cast<tflow::text_flow*>(ldata.ptr()) : nullptr;
}

bool text_block::is_resting() const {
  return is_text_block_data(ldata.ptr()) && static_cast<const layout_data&>(*ldata).resting;
}

void text_block::rest(view* v) {
  if (!is_text_block_data(ldata.ptr())) return;
  layout_data& d = static_cast<layout_data&>(*ldata);
  if (d.resting || d.is_initializing || d.is_locked) return;
  d.rest_lines = uint8_t(tool::min(d.lines.size(), 255));
  // The arrays give their memory back: a long document's paragraphs out
  // of sight hold none.
  d.release_records();
  d.edge_rooms = tool::array<tflow::text_flow::edge_room>();
  d.run_edges = tool::array<tflow::text_flow::run_edge>();
  d.node_starts = tool::array<uint32_t>();
  d.resting = 1;
}

namespace {

// The view's formatting-context owner for lines laid out outside a layout
// pass: the nearest formatting root at or above the block.
struct context_root_scope {
  view* v;
  tool::handle<element> previous;
  context_root_scope(view* pv, element* e) : v(pv), previous(pv->bfc_root) {
    element* root = e;
    while (root && !root->is_formatting_root(v)) root = root->layout_parent();
    if (root) v->bfc_root = root;
  }
  ~context_root_scope() { v->bfc_root = previous; }
  context_root_scope(const context_root_scope&) = delete;
  context_root_scope& operator=(const context_root_scope&) = delete;
};

}  // namespace

bool text_block::wake(view* v) {
  if (!v || !is_text_block_data(ldata.ptr())) return false;
  const tool::handle<html::layout_data> keep(ldata);
  layout_data& d = static_cast<layout_data&>(*ldata);
  if (!d.resting || d.is_initializing || d.is_locked) return false;
  // What the rest kept stands for the same content: the measured widths,
  // and the width the lines were broken at.
  const tflow::text_flow::extent_count intrinsics = d.intrinsics;
  const bool intrinsics_known = d.intrinsics_known;
  const int key = d.lines_key, width = d.lines_width, height = d.dim_min.y.val();
  // A paragraph set up at rest has no lines yet: its layout makes them.
  const bool laid_out = key >= 0 && d.dim_min.y.is_defined();
  tool::array<tool::handle<node>> content;
  collect_layout_content(v, content);
  init_flow(v, node_list(content.head(), content.size()));
  d.intrinsics = intrinsics;
  d.intrinsics_known = intrinsics_known;
  if (!laid_out) return true;
  int h;
  {
    const context_root_scope root(v, this);
    const box_width_scope lines_at(d, width);
    h = tflow::layout_lines(d, v, this);
  }
  d.lines_key = key;
  d.lines_width = width;
  if (h != height) {
    tool::debug_printf("WARNING:a paragraph woken from its rest is %d pixels high, not %d\n", h, height);
    d.dim_min.y = h;
    d.dim_max.y = h;
    request_update(v, UPDATE_RESIZE);
  }
  return true;
}

namespace {

// Whether a flow holds text, not only inline boxes: the walk stops at the
// first run of text, the first or second run of a control with a caption,
// so a baseline query stays as cheap as before.
bool holds_text(const tflow::text_flow& f) {
  const tool::slice<char16_t> chars(f.text.head(), uint32_t(f.text.size()));
  for (const tflow::text_run& r : f.runs)
    if (!r.is_object(chars)) return true;
  return false;
}

}  // namespace

void text_block::inline_metrics(view* v, int& ascent, int& descent, int& height) {
  if (is_resting()) wake(v);
  const int oy = style_code(used_style_of(v, this).overflow_y);
  const bool scrolls =
      oy != int(kw::overflow::visible) && oy != int(kw::overflow::hidden) && oy != int(kw::overflow::none);
  // A box that clips its content stands on its bottom margin edge, its
  // lines being cut off from the line around it; a control keeps its
  // text's baseline however it clips, as text beside a field expects.
  const bool clips = oy == int(kw::overflow::hidden) && !behaviors;
  if (scrolls || clips || !is_text_block_data(ldata.ptr())) {
    element::inline_metrics(v, ascent, descent, height);
    return;
  }
  const layout_data& d = static_cast<const layout_data&>(*ldata);
  if (behaviors && children.size() == 0 && !holds_text(d)) {
    // A control without text of its own (a check box, a radio button,
    // whose line holds only the box its mark is drawn in) stands on its
    // bottom margin edge, as browsers stand them, whatever its size.
    element::inline_metrics(v, ascent, descent, height);
    return;
  }
  const box_insets e = box_edges(v);
  const bool has_line = d.lines.size() && d.lines.last().height > 0;
  int base = 0;
  if (has_line) {
    base = d.lines.last().y + d.lines.last().baseline;
  } else if (has_only_empty_text() && v) {
    // An empty field: its baseline where its first line's will be, from
    // its font and line height.
    const style& s = used_style_of(v, this);
    gool::font* f = v->get_font(const_cast<style*>(&s));
    if (!f) {
      element::inline_metrics(v, ascent, descent, height);
      return;
    }
    const int glyphs = f->ascent_descent();
    int line = glyphs;
    if (s.line_height.is_defined() && !s.line_height.is_keyword(LK_AUTO)) {
      pixels font_size(v, this, s.font_size);
      const int fs = int(font_size.eval_y());
      line = int(pixels(v, this, s.line_height, gool::geom::size_t<int>(fs, fs)).eval_y());
    }
    base = (line - glyphs) / 2 + f->ascent;
  } else {
    // No text to share a baseline with (the empty box a check mark is
    // drawn in): the bottom, as any block.
    element::inline_metrics(v, ascent, descent, height);
    return;
  }
  height = e.top + dim().y + e.bottom;
  ascent = tool::limit(e.top + d.inner_top() + base - content_scroll_offset().y, 0, height);
  descent = height - ascent;
}

bool text_block::has_only_empty_text() const {
  return children.size() == 1 && children[0]->is_text() &&
         static_cast<const text*>(children[0].ptr())->chars.size() == 0;
}

void text_block::drop_content_layout(view* v) {
  if (v && is_text_block_data(ldata.ptr())) {
    layout_data& d = static_cast<layout_data&>(*ldata);
    if (d.is_initializing || d.is_locked)
      tool::debug_printf("WARNING:recursive text_block::drop_content_layout(view* pv) call\n");
    else
      d.reset();
  }
  reset_intrinsics();
}

node* text_block::first_flow_node() const {
  if (!is_text_block_data(ldata.ptr())) return children.size() ? children[0].ptr() : nullptr;
  const layout_data& d = static_cast<const layout_data&>(*ldata);
  return d.runs.size() ? tflow::run_node(d.runs[0]) : nullptr;
}

node* text_block::last_flow_node() const {
  if (!is_text_block_data(ldata.ptr())) return children.size() ? children.last().ptr() : nullptr;
  const layout_data& d = static_cast<const layout_data&>(*ldata);
  return d.runs.size() ? tflow::run_node(d.runs.last()) : nullptr;
}

void text_block::collect_layout_children(tool::array<tool::handle<element>>& out) const {
  if (!is_text_block_data(ldata.ptr())) return;
  const layout_data& d = static_cast<const layout_data&>(*ldata);
  for (int i = 0; i < d.nodes.size(); ++i)
    if (d.nodes[i]->is_element()) out.push(tool::handle<element>(static_cast<element*>(d.nodes[i].ptr())));
}

void text_block::adjust_style(view* v, document* d, style* s) {
  if (tag.val() == tag::T_MARKER) s->flow.code = tool::int_v(flow_text);
  element::adjust_style(v, d, s);
}

void text_block::drop_layout(view* v) {
  const tool::handle<html::layout_data> keep(ldata);
  if (is_text_block_data(keep.ptr())) static_cast<layout_data*>(keep.ptr())->spellcheck_done = 0;
  element::drop_layout(v);
}

// --- content questions ----------------------------------------------------------------------
void text_block::collect_text(view* v, tool::array<char16_t>& out) {
  const css_content* pc = generated_content();
  layout_data& d = get_flow(v);
  // The pseudo-elements are content nodes of the flow, whose text the flow
  // gives already: only one the flow does not hold adds its own.
  auto in_flow = [&](const element* e) {
    for (int i = 0; i < d.nodes.size(); ++i)
      if (d.nodes[i].ptr() == e) return true;
    return false;
  };
  if (pc && pc->before && !in_flow(pc->before)) pc->before->collect_text(v, out);
  d.append_text(v, out);
  if (pc && pc->after && !in_flow(pc->after)) pc->after->collect_text(v, out);
}

bool text_block::has_text(view* v) {
  if (!get_view()) return false;
  return element::has_text(v);
}

bool text_block::visit_nodes(node_visitor& vis) {
  if (element::visit_nodes(vis)) return true;
  if (!is_text_block_data(ldata.ptr())) return false;
  const layout_data& d = static_cast<const layout_data&>(*ldata);
  for (int i = 0; i < d.nodes.size(); ++i)
    if (vis.visit(d.nodes[i].ptr())) return true;
  return false;
}

tool::handle<element> text_block::clone_element(bool with_attributes, bool deep) const {
  tool::handle<element> copy = element::clone_element(with_attributes, deep);
  if (!deep && copy && copy->children.size() == 0) {
    tool::handle<node> t(new text(tool::slice<char16_t>()));
    t->attach(copy, 0);
    copy->children.push(t);
  }
  return copy;
}

bool text_block::query_behaviors() { return element::query_behaviors() || has_only_empty_text(); }

bool text_block::get_accessible_name(view* v, tool::ustring& out) {
  tool::ustring label;
  if (get_attr_or_style(tool::make_slice("aria-label"), label) && label.length()) {
    out = label;
    return true;
  }
  tool::ustring ids;
  if (get_attr_or_style(tool::make_slice("aria-labelledby"), ids)) {
    tool::ustring name;
    tool::slice<char16_t> rest = ids.chars();
    while (rest.length) {
      uint32_t n = 0;
      while (n < rest.length && rest[n] != u' ') ++n;
      const tool::slice<char16_t> id(rest.start, n);
      rest = n < rest.length ? tool::slice<char16_t>(rest.start + n + 1, rest.length - n - 1) : tool::slice<char16_t>();
      element* e = id.length ? find_by_id(id, true, false) : nullptr;
      if (!e) continue;
      const tool::ustring t = e->get_text();
      const tool::slice<char16_t> trimmed = tool::trim(t.chars());
      if (name.length()) name += char16_t(u' ');
      name += trimmed;
    }
    if (name.length()) {
      out = name;
      return true;
    }
  }
  if (!has_text(v) && !is_focusable(v)) return element::get_accessible_name(v, out);
  tool::array<char16_t> text;
  collect_text(v, text);
  out = tool::ustring(tool::trim(tool::slice<char16_t>(text.head(), uint32_t(text.size()))));
  return out.length() > 0;
}

bool text_block::ask_behaviors(tool::handle<element>& out) {
  if (has_text(get_view())) {
    out = nullptr;
    return true;
  }
  return element::ask_behaviors(out);
}

void text_block::refresh(view* v) {
  // The display the element has now: refreshing resolves nothing.
  element* p = parent_element();
  if (p && c_style && keyword_code<kw::display>(c_style->display) == kw::display::inline_) p->refresh(v);
  element::refresh(v);
}

// --- measurement ------------------------------------------------------------------------------
void text_block::calc_intrinsic_widths(view* v) {
  const tool::handle<html::layout_data> keep(ldata);
  const in_use_scope using_record(keep.ptr());
  const bool was_resting = is_resting();
  layout_data& d = get_flow(v);
  if (d.is_initializing) return;
  const style& s = used_style_of(v, this);
  if (s.box_sizing_code(true) > 0 || s.box_sizing_code(false) > 0) {
    // The inner edges count inside the declared size: measure them first.
    element* p = parent_element();
    const gool::geom::size_t<int> ref = p && p->ldata ? p->ldata->dim : v->viewport_size();
    measure_horizontal_edges(v, ref);
    measure_vertical_edges(v, ref);
  }
  int mn = 0, mx = 0;
  tflow::calc_intrinsic_widths(d, v, this, mn, mx);
  d.dim_min.x = mn + d.inner_width_extra();
  d.dim_max.x = mx + d.inner_width_extra();
  // Woken only to be measured (a long document's widths are those of all
  // its paragraphs), a paragraph rests again: the layout that places it
  // shapes it when it makes its lines.
  if (was_resting && d.in_use == 1 && !d.is_locked && ldata.ptr() == keep.ptr()) rest(v);
}

int text_block::layout_width(view* v, int width) {
  const style& s = used_style_of(v, this);
  // A resting paragraph answers from its sizes while its lines stand.
  const tool::handle<html::layout_data> keep(ldata);
  const in_use_scope using_record(keep.ptr());
  layout_data& d = measured_flow(v);
  if (d.is_initializing) return 0;
  d.dim.x = width;
  int w = client_rect(v).width();
  // Lines are laid out at least at the min-content width, so that what
  // cannot wrap overflows the box at its end: the right end left to
  // right. A right-to-left block keeps its own width, and its line
  // arrangement aligns a line that overflows it to its start, so that it
  // overflows at its left.
  const bool widens = style_code(s.overflow_x) != -1 && style_code(s.direction) != 1;
  if (widens && d.dim_min.x.is_defined()) w = tool::max(w, d.dim_min.x._v);
  // The lines kept are those of this width: either the last pass was at
  // it, or the lines were laid out for it (the height pass records the
  // client width, which a box widened to its min-content width exceeds).
  const bool same_lines = d.layout_dim.x == w || (d.lines_key == w && d.lines_width == tool::max(width, w));
  if (d.dim_min.x.is_defined() && d.dim_min.y.is_defined() && same_lines) return d.dim_min.y._v;
  // A resting paragraph of one line that the new width still holds whole
  // keeps resting: the same line, laid out at this width when it wakes.
  if (d.resting && d.rest_lines == 1 && d.lines_key >= 0 && d.dim_min.x.is_defined() && d.dim_min.y.is_defined() &&
      d.dim_max.x.is_defined() && !d.edges_follow_width && !(flags.layout_bits & LF_PERCENT_WIDTH_BASE) &&
      d.dim_max.x.val() - d.inner_width_extra() <= w) {
    d.layout_dim = gool::geom::size_t<int>(w, 0);
    d.lines_width = tool::max(width, w);
    d.lines_key = w;
    return d.dim_min.y.val();
  }
  if (d.resting) wake(v);
  if (!d.dim_min.x.is_defined() || (flags.layout_bits & LF_PERCENT_WIDTH_BASE)) {
    calc_intrinsic_widths(v);
    if (widens) w = tool::max(w, d.dim_min.x.val());
  }
  // Lines that never wrap (nowrap, pre) are laid out at their max-content
  // width in the same way: left to right only, so that a right-to-left
  // block's unwrapped lines overflow at its left.
  const int ws = style_code(s.white_space);
  if (widens && (ws == 1 || ws == 2)) w = tool::max(w, d.dim_max.x.val());
  // Lines that this width would break the same way are kept.
  if (d.dim_min.y.is_defined() && d.lines_key >= 0 && is_formatting_root(v) &&
      !(d.floats() && !d.floats()->is_empty()) && tflow::lines_hold_at(d, v, this, tool::max(width, w))) {
    d.layout_dim = gool::geom::size_t<int>(w, 0);
    d.lines_width = tool::max(width, w);
    d.lines_key = w;
    return d.dim_min.y.val();
  }
  const bfc_scope scope(v, this);
  if (d.floats()) d.floats()->reset(v);
  d.layout_dim = gool::geom::size_t<int>(w, 0);
  int h;
  {
    const box_width_scope lines_at(d, tool::max(width, w));
    d.lines_width = tool::max(width, w);
    d.lines_key = w;
    h = tflow::layout_lines(d, v, this);
  }
  if (d.floats() && !d.floats()->is_empty()) {
    const int cleared = tool::max(h, d.floats()->clearance(v, this, 3));
    if (cleared != h) d.height_fraction = 0;
    h = cleared;
  }
  d.dim_max.y = h;
  d.dim_min.y = h;
  return h;
}

int text_block::layout_height(view* v, int height) {
  layout_data& d = measured_flow(v);
  if (d.is_initializing) return 0;
  d.dim.y = height;
  // The lines stand in the box by its content alignment: "vertical-align"
  // of a block, which a box in a line (an inline block) takes for its own
  // place in the line instead; "content-vertical-align" of any box (a
  // single-line field taller than its line has its text in the middle).
  const style& s = used_style_of(v, this);
  const bool content_aligned = s.content_vertical_align.is_defined() && !s.content_vertical_align.is_inherit();
  if (content_aligned || !shown_as_line_box(v, this)) {
    auto va = keyword_code<kw::vertical_align>(content_aligned ? s.content_vertical_align : s.vertical_align);
    if (va == kw::vertical_align::auto_) va = kw::vertical_align::baseline;
    const int k = d.dim_min.y.val();
    if (va == kw::vertical_align::top)
      d.scroll_pos.y = 0;
    else if (va == kw::vertical_align::middle)
      d.scroll_pos.y = (k - height) / 2;
    else if (va == kw::vertical_align::bottom)
      d.scroll_pos.y = k - height;
  }
  d.layout_dim = client_rect(v).size();
  return d.dim.x;
}

bool text_block::edit_in_place(view* v, node* n, uint32_t at, uint32_t removed, uint32_t inserted) {
  if (!v || !is_text_block_data(ldata.ptr())) return false;
  layout_data& d = static_cast<layout_data&>(*ldata);
  if (d.resting && !wake(v)) return false;
  // Only a formatting root's lines are known to meet no float but its own.
  if (!d.dim_min.x.is_defined() || !d.dim_min.y.is_defined() || !is_formatting_root(v) ||
      (d.floats() && !d.floats()->is_empty()))
    return false;
  const bfc_scope scope(v, this);
  tflow::flow_edit edit;
  {
    const box_width_scope lines_at(d, d.lines_width);
    if (!tflow::edit_in_place(d, v, this, n, at, removed, inserted, edit)) return false;
  }
  d.dim_min.x = edit.min_width + d.inner_width_extra();
  d.dim_max.x = edit.max_width + d.inner_width_extra();
  d.dim_min.y = d.dim_min.y.val() + edit.dy;
  d.dim_max.y = d.dim_min.y;
  return true;
}

bool text_block::first_line_metrics(view* v, int& top, int& height, int& baseline) {
  if (!has_valid_layout()) {
    element* self = this;
    self->remeasure(v, false);
    // Measured again, the element may be laid out as another kind of box
    // (a child that no longer flows inline, such as a menu shown as a
    // popup): it answers as that kind.
    if (!self->is_text_block()) return self->first_line_metrics(v, top, height, baseline);
  }
  layout_data& d = get_flow(v);
  if (d.lines.size() == 0) return false;
  top = d.lines[0].y;
  height = d.lines[0].height;
  baseline = d.lines[0].baseline;
  return true;
}

bool text_block::last_line_metrics(view* v, int& top, int& height, int& baseline) {
  if (style_code(used_style_of(v, this).overflow_y) >= 1) return false;
  layout_data& d = get_flow(v);
  if (d.lines.size() == 0) return false;
  top = d.lines.last().y;
  height = d.lines.last().height;
  baseline = d.lines.last().baseline;
  return true;
}

// --- pagination -------------------------------------------------------------------------------
int text_block::paginate(view* v, gool::geom::range_t<int> page, gool::geom::range_t<int>& breaks, int& placed, int n) {
  layout_data& d = get_flow(v);
  if (d.lines.size() == 0) return element::paginate(v, page, breaks, placed, n);
  gool::geom::range_t<int> box;
  switch (fit_page(v, page, breaks, placed, true, box)) {
    case page_fit::below: d.first_page = d.last_page = 0; return 0;
    case page_fit::next_page: d.first_page = d.last_page = page16(n + 1); return 0;
    case page_fit::whole:
      // Every line is this page's, whatever an earlier page's tentative
      // cut recorded before a break higher up moved the block down.
      d.first_page = d.last_page = page16(n);
      for (int i = 0; i < d.lines.size(); ++i) d.lines[i].page = page16(n);
      document_pagination::note_lines_placed(this);
      placed += 1;
      return 1;
    case page_fit::crossing: break;
    default: return 0;
  }
  if (d.first_page == 0) d.first_page = page16(n);
  const int shift = view_position(v).y - d.scroll_pos.y;
  // Only the lines placed on this page count for it: the lines of earlier
  // pages neither count as placed here nor keep the block on this page. A
  // line belongs to the page its top is on: an earlier page ended at a
  // line's top or at a box below the line, which rounded line heights may
  // let the line overlap by a pixel.
  int k = 0;
  bool stopped = false;
  for (int i = 0; i < d.lines.size(); ++i) {
    tflow::text_line& l = d.lines[i];
    const gool::geom::range_t<int> lr(l.y + shift, l.y + l.height + shift);
    if (lr.start < page.start) continue;
    if (lr.end > page.end) {
      range_union(breaks, lr);
      stopped = true;
      break;
    }
    l.page = page16(n);
    ++k;
  }
  if (!stopped && k > 0) d.last_page = page16(n);
  if (k > 0) document_pagination::note_lines_placed(this);
  placed += k;
  return k;
}

int text_block::page_overhang(view* v, int at, int n) {
  if (!is_text_block_data(ldata.ptr())) return at;
  layout_data& d = get_flow(v);
  if (d.lines.size() == 0) return at;
  gool::geom::rect_t<int> r = margin_box(v);
  r += view_position(v);
  if (r.p1.y >= at || r.p2.y <= at) return at;
  const int shift = view_position(v).y - d.scroll_pos.y;
  int lowest = at;
  for (int i = 0; i < d.lines.size(); ++i) {
    const tflow::text_line& l = d.lines[i];
    if (l.page == page16(n) && l.y + shift < at && l.y + l.height + shift > at)
      lowest = tool::max(lowest, l.y + l.height + shift);
  }
  return lowest;
}

void text_block::reset_pagination(view* v) {
  element::reset_pagination(v);
  if (!is_text_block_data(ldata.ptr())) return;
  layout_data& d = static_cast<layout_data&>(*ldata);
  for (int i = 0; i < d.lines.size(); ++i) d.lines[i].page = 0;
}

// --- list markers -----------------------------------------------------------------------------
void create_list_marker(tool::handle<element>& out, view* v, const tool::ustring& text, element* list_item) {
  tool::handle<element> marker = create_element(tag_id(tag::T_MARKER));
  if (text.length()) {
    tool::handle<node> t(new html::text(text.chars()));
    t->attach(marker, 0);
    marker->children.push(t);
  }
  // The list item holds the marker without listing it among its children.
  marker->parent = list_item;
  marker->set_owner(list_item);
  // Generated content: editing treats a position inside it as outside the
  // editable text.
  marker->flags.bits |= EF_IS_SYNTHETIC;
  element* tb = text_block::setup_with_content(v, marker, node_list(marker->children.head(), marker->children.size()));
  out = tb;
}

}  // namespace html
