// Vertical margin collapsing: the one gap between two stacked boxes (or a
// box and its container's edge) made of the margins that meet there.
// Adjoining margins collapse to the largest positive less the largest
// negative, through a box into its first or last descendant when nothing
// separates them, and through a container's edge, where they are dropped
// and passed on to the container's own margin. Between siblings an "auto"
// margin counts as 12pt, the container's border-spacing sets a least gap,
// and a "*" margin makes the gap flexible. Margins meet exactly, in 64ths
// of a pixel (html_fine_pixels.h): the gap is rounded once, after.
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_fine_pixels.h"
#include "engine/html/layout/html_floats_ctx.h"
#include "engine/html/layout/html_layout_pass.h"
#include "engine/html/layout/html_list_marker.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

enum : int { TOP = 1, BOTTOM = 3 };

// No border on the side: its style is none, or its width is set and 0.
bool no_border(view* v, element* e, const style& rec, const layout_values& s, int side) {
  if (s.has_no_border_style(side)) return true;
  const short_length w = s.length(layout_values::BORDER + side);
  return w.is_defined() && pixel_reader(v, e, s).width(w, rec, layout_values::BORDER + side) == 0;
}

bool no_outer_padding(view* v, element* e, const style& rec, const layout_values& s, int side) {
  const short_length p = s.outer_padding(side);
  return p.is_undefined() || pixel_reader(v, e, s).width(p, rec, layout_values::PADDING + side) == 0;
}

// In the normal flow: not floated, not taken out by its position (a
// relative offset moves the painted box, not the flow), and, on the top
// side, not moved past a float by clearance (clearance parts a box's top
// margin from what is above it; its bottom margin still collapses).
bool in_flow(view* v, element* e, const layout_values& s, int side) {
  return s.float_code == 0 && (s.position == 0 || s.position == int(kw::position::relative)) &&
         (side != TOP || s.clear == 0 || !block::clears_a_float(v, e));
}

// Nothing on the side separates the box's margin from its content.
// Clearance parts the margin from what stands above the box, not from the
// box's first child: a cleared box's margin still takes its child's in.
bool open_side(view* v, element* e, const style& rec, int side) {
  const layout_values& s = rec.layout();
  return s.overflow_y <= 0 && in_flow(v, e, s, BOTTOM) && no_border(v, e, rec, s, side) &&
         no_outer_padding(v, e, rec, s, side);
}

bool through_edge(view* v, element* p, int side) {
  const style& rec = used_style_of(v, p);
  const layout_values& s = rec.layout();
  const auto d = kw::display(s.display);
  if (!open_side(v, p, rec, side) || (d != kw::display::block && d != kw::display::list_item)) return false;
  if (s.margin(side).is_share() || s.flow != 0) return false;
  // The line of an inside list marker stands between the top edge and the
  // first child.
  int marker_line = 0, marker_baseline = 0;
  if (side == TOP && inside_marker_line(v, p, marker_line, marker_baseline)) return false;
  // A last child's bottom margin reaches past its container's bottom only
  // while the container's height follows its content (or shares the free
  // room, as the body's does): a set height keeps the margin inside.
  if (side == BOTTOM) {
    const short_length h = s.length(layout_values::HEIGHT);
    if (!h.is_undefined() && !h.is_keyword(LK_AUTO) && !h.is_share()) return false;
  }
  element* parent = p->parent_element();
  return parent && used_style_of(v, parent).layout().flow == 0;
}

// A child's own border, padding and overflow stand between its margin and
// its content, not between its margin and its container's edge: they are
// tested where its margin collects its first (last) descendant's.
bool child_open(view* v, element* c, int side) {
  const layout_values& s = used_style_of(v, c).layout();
  return in_flow(v, c, s, side) && (s.flow == 0 || s.flow == flow_text);
}

// No room on the axis: not set, auto, or zero pixels.
bool no_room(view* v, element* e, const style& rec, const layout_values& s, int slot) {
  const short_length l = s.length(slot);
  return l.is_undefined() || l.is_keyword(LK_AUTO) || pixel_reader(v, e, s).height(l, rec, slot) == 0;
}

// How deep the emptiness search looks into nested boxes.
constexpr int empty_search_depth = 32;

bool holds_nothing(view* v, element* e, int depth);

// The box itself, its content aside: a block in the flow with no height,
// border or padding between its margins; with `clearance_aside`, whether
// it would be one if it cleared nothing.
bool box_passes(view* v, element* c, const style& rec, const layout_values& s, bool clearance_aside = false) {
  const auto d = kw::display(s.display);
  if (d != kw::display::block || !in_flow(v, c, s, clearance_aside ? BOTTOM : TOP) || s.overflow_y > 0 ||
      (s.flow != 0 && s.flow != flow_text))
    return false;
  if (!no_room(v, c, rec, s, layout_values::HEIGHT) || !no_room(v, c, rec, s, layout_values::MIN_HEIGHT)) return false;
  for (int side : {TOP, BOTTOM})
    if (!no_border(v, c, rec, s, side) || !no_outer_padding(v, c, rec, s, side)) return false;
  return true;
}

// A block whose margins adjoin through it (block::margins_pass_through).
// The box's own part depends on its plain style alone and is kept through
// a pass (the walks through runs of empty boxes ask it of each box several
// times); its content is looked at every time.
bool holds_nothing_as_box(view* v, element* c, int depth) {
  const style& rec = used_style_of(v, c);
  const layout_values& s = rec.layout();
  const uint64_t gen = (s.flags & layout_values::PLAIN_VERTICAL) ? layout_pass_generation(v) : 0;
  vertical_edge_memo* memo =
      c->ldata.ptr() && c->ldata.ptr() != element::null_layout_data() ? &c->ldata->vertical_memo : nullptr;
  bool passes;
  if (memo && memo->holds(gen, s.serial, vertical_edge_memo::BOX_PASSES)) {
    passes = memo->box_passes;
  } else {
    passes = box_passes(v, c, rec, s);
    if (memo && memo->keep_under(gen, s.serial)) {
      memo->box_passes = passes;
      memo->have |= vertical_edge_memo::BOX_PASSES;
    }
  }
  return passes && holds_nothing(v, c, depth + 1);
}

// An inline element that puts nothing on its line: no horizontal margin,
// border or padding, nothing generated, and no content that holds
// something. Line breaks, pictures and atomic boxes always hold something.
bool inline_holds_nothing(view* v, element* c, int depth) {
  const style& rec = used_style_of(v, c);
  const layout_values& s = rec.layout();
  if (kw::display(s.display) != kw::display::inline_ || (s.flow != 0 && s.flow != flow_text)) return false;
  const int t = c->tag.val();
  if (t == tag::T_BR || t == tag::T_IMG) return false;
  for (int side : {0, 2})
    if (!no_room(v, c, rec, s, layout_values::MARGIN + side) || !no_border(v, c, rec, s, side) ||
        !no_room(v, c, rec, s, layout_values::PADDING + side))
      return false;
  return holds_nothing(v, c, depth + 1);
}

// The element's content takes neither a line nor a box.
bool holds_nothing(view* v, element* e, int depth) {
  if (depth > empty_search_depth) return false;
  if (const css_content* pc = e->generated_content())
    if (pc->before || pc->after || pc->generated) return false;
  const bool collapsible_space = used_style_of(v, e).layout().white_space <= 1;
  for (const tool::handle<node>& h : e->children) {
    node* n = h.ptr();
    if (n->is_comment()) continue;
    if (n->is_text()) {
      if (!collapsible_space || !n->is_insignificant()) return false;
      continue;
    }
    if (!n->is_element()) return false;
    element* c = static_cast<element*>(n);
    const layout_values& cs = used_style_of(v, c).layout();
    // Floats and positioned boxes are out of the flow: they take no line.
    if (cs.is_collapsed() || cs.float_code != 0 || !(cs.position == 0 || cs.position == int(kw::position::relative)))
      continue;
    if (c->is_inline_level(v) ? !inline_holds_nothing(v, c, depth) : !holds_nothing_as_box(v, c, depth)) return false;
  }
  return true;
}

// The element's own margin on the side, exactly (64ths).
int own_margin(const layout_data& d, int side) {
  return int(side == TOP ? fine::of(d.margin.top, d.margin_top_fraction)
                         : fine::of(d.margin.bottom, d.margin_bottom_fraction));
}

// An empty leaf box of the walk whose edges and own emptiness this pass has
// kept: what measuring it and testing it (measure_vertical_edges, then
// margins_pass_through, then layout_child_count) would do and answer, its
// edges written back, without working them out again. Null when any of
// that may come out otherwise: the box is no plain set-up leaf, lets no
// margins through, or was not kept under the pass and its style.
layout_data* kept_empty_leaf(view* v, element* c, const layout_values& s) {
  const uint64_t gen = (s.flags & layout_values::PLAIN_VERTICAL) ? layout_pass_generation(v) : 0;
  if (gen == 0 || (c->flags.bits & (EF_LAYOUT_FROZEN | EF_CREATING_LAYOUT)) || !c->has_layout()) return nullptr;
  layout_data& d = *c->ldata;
  if (!d.valid || !(c->flags.bits & EF_LAYOUT_SET_UP) || (c->flags.layout_bits & LF_LISTED_FLOAT)) return nullptr;
  const vertical_edge_memo& m = d.vertical_memo;
  if (!m.holds(gen, s.serial, vertical_edge_memo::EDGES) || !m.holds(gen, s.serial, vertical_edge_memo::BOX_PASSES) ||
      !m.box_passes)
    return nullptr;
  // Nothing inside: no content that could hold something, no pseudo-element.
  if (c->children.size() != 0 || c->generated_content() || c->layout_child_count() != 0) return nullptr;
  m.write_back(d);
  return &d;
}

// The margin at the element's edge: its own, and those of the nested boxes
// at that edge its margins adjoin through, down to empty_search_depth
// levels (as the emptiness search: a chain built deeper by script than
// that would cost the square of its depth at every level's layout).
void collect(view* v, element* e, int side, adjoining_margins& set, int& flex, int depth = 0) {
  const layout_values& s = used_style_of(v, e).layout();
  set = adjoining_margins();
  set.add(own_margin(*e->ldata, side));
  flex = s.margin(side).flex_weight();
  if (e->is_document() || depth > empty_search_depth) return;
  // Without layout children nothing lies beyond the box's own margin, which
  // is the answer whether or not the edge would let margins through: the
  // walks through runs of empty boxes ask this of every one of them.
  const int n = e->layout_child_count();
  if (n == 0) return;
  const bool through = side == TOP ? block::can_collapse_through_top(v, e) : block::can_collapse_through_bottom(v, e);
  // Lines hold no margins at their edge: an inline box's vertical margins
  // stay inside its line, whether or not text comes before it.
  if (!through || s.flow != 0 || e->is_text_block()) return;
  // The first (last) child of the flow: generated markers and other
  // pseudo-elements outside the layout children do not separate margins.
  // Empty children at the edge let the margins beyond them through too.
  // Every margin met joins the one set: a positive and a negative margin
  // of an empty box do not cancel before they meet the others.
  for (int k = 0; k < n; ++k) {
    element* inner = e->layout_child_at(side == TOP ? k : n - 1 - k);
    if (!inner) break;
    // Shares the edge (block::child_top_collapsible, child_bottom_collapsible)
    // and clears nothing.
    const layout_values& is = used_style_of(v, inner).layout();
    // A float or a box taken out of the flow by its position stands
    // beside the flow: the margins beyond it still meet at the edge.
    if (is.float_code != 0 || (is.position != 0 && is.position != int(kw::position::relative))) continue;
    if (!in_flow(v, inner, is, side) || (is.flow != 0 && is.flow != flow_text)) break;
    // The margins after an empty box with clearance collapse with its top
    // margin, which clearance parts from the box's container: none of them
    // reaches the container's bottom edge.
    if (side == BOTTOM && is.clear != 0 && block::cleared_box_passes(v, inner)) {
      set = adjoining_margins();
      set.add(own_margin(*e->ldata, side));
      return;
    }
    if (const layout_data* leaf = kept_empty_leaf(v, inner, is)) {
      set.add(own_margin(*leaf, TOP));
      set.add(own_margin(*leaf, BOTTOM));
      continue;
    }
    // The descendant's own pass may not have run yet: its margins are
    // measured here so that the first layout collapses them too.
    inner->measure_vertical_edges(v, gool::geom::size_t<int>());
    if (block::margins_pass_through(v, inner)) {
      // A box without layout children adds its own two margins, just
      // measured: the runs of empty boxes are walked several times a
      // layout, and each of them is nearly always such a leaf.
      if (inner->layout_child_count() == 0) {
        set.add(own_margin(*inner->ldata, TOP));
        set.add(own_margin(*inner->ldata, BOTTOM));
        continue;
      }
      // Its own margins and whatever its empty content holds.
      adjoining_margins top, bottom;
      int f2 = 0;
      collect(v, inner, TOP, top, f2, depth + 1);
      collect(v, inner, BOTTOM, bottom, f2, depth + 1);
      set.add(top);
      set.add(bottom);
      continue;
    }
    adjoining_margins beyond;
    int f2 = 0;
    collect(v, inner, side, beyond, f2, depth + 1);
    set.add(beyond);
    break;
  }
}

// 12pt as a vertical length of the element, in 64ths.
int auto_margin(view* v, element* e) { return int(fine::of(pixels(v, e, length_v(12, unit_type::pt)).height())); }

}  // namespace

void block::collect_bottom_margins(view* v, element* e, adjoining_margins& margins, int& flex) {
  collect(v, e, BOTTOM, margins, flex);
}
void block::collect_top_margins(view* v, element* e, adjoining_margins& margins, int& flex) {
  collect(v, e, TOP, margins, flex);
}
void block::collect_bottom_margin(view* v, element* e, int& margin, int& flex) {
  adjoining_margins set;
  collect(v, e, BOTTOM, set, flex);
  margin = set.value();
}
void block::collect_top_margin(view* v, element* e, int& margin, int& flex) {
  adjoining_margins set;
  collect(v, e, TOP, set, flex);
  margin = set.value();
}
bool block::can_collapse_through_bottom(view* v, element* p) { return through_edge(v, p, BOTTOM); }
bool block::can_collapse_through_top(view* v, element* p) { return through_edge(v, p, TOP); }
bool block::child_bottom_collapsible(view* v, element* c) { return child_open(v, c, BOTTOM); }
bool block::child_top_collapsible(view* v, element* c) { return child_open(v, c, TOP); }
bool block::margins_pass_through(view* v, element* c) { return holds_nothing_as_box(v, c, 0); }
bool block::cleared_box_passes(view* v, element* c) {
  const style& rec = used_style_of(v, c);
  const layout_values& s = rec.layout();
  return s.clear != 0 && box_passes(v, c, rec, s, true) && holds_nothing(v, c, 1) && clears_a_float(v, c);
}

namespace {

// Whether a float on one of the sides comes before `e` among the layout
// children of its container and is not in the context yet: the margins at
// the container's top are collected before its children are laid out, and
// such a float will start where those margins would put the box, so the
// box clears it.
bool unplaced_float_before(view* v, element* container, element* e, int sides, const floats_ctx* f) {
  const int n = container->layout_child_count();
  for (int k = 0; k < n; ++k) {
    element* c = container->layout_child_at(k);
    if (!c || c == e) break;
    const int side = c->float_side(v);
    if (side == 0 || !(sides & (side == 1 ? floats_ctx::CLEAR_LEFT : floats_ctx::CLEAR_RIGHT))) continue;
    if (!f) return true;
    const tool::array<tool::handle<element>>& list = side == 1 ? f->left_floats : f->right_floats;
    bool listed = false;
    for (const tool::handle<element>& placed : list) listed = listed || placed.ptr() == c;
    if (!listed) return true;
  }
  return false;
}

}  // namespace

bool block::clears_a_float(view* v, element* e) {
  const int sides = used_style_of(v, e).layout().clear;
  if (sides == 0 || !v) return false;
  // The floats of the formatting context the box flows in, whichever pass
  // asks: a container's emptiness is also asked from its parent's pass,
  // where the view's current root is another context.
  element* root = e->formatting_root(v);
  if (!root) return false;
  const floats_ctx* f = root->get_floats(v, false);
  element* container = e->layout_parent();
  if (f && !f->is_empty() && f->exact_clearance(v, container, sides) > 0) return true;
  return container && unplaced_float_before(v, container, e, sides, f);
}

gap_record block::collapse_margins(view* v, element* k, element* a, element* b) {
  gap_record r;
  if (!a && !b) return r;
  adjoining_margins met;
  int fa = 0, fb = 0;
  if (a) collect_bottom_margins(v, a, met, fa);
  adjoining_margins below;
  if (b) collect_top_margins(v, b, below, fb);
  met.add(below);
  int flex = tool::max(fa, fb);
  int px = met.value();
  if (flex == 0) {
    // A first (last) child's margin passes through the container's edge:
    // it belongs to the container's own margin, not to a gap inside it. A
    // negative one as well: the container's collected margin holds it, so
    // a gap would move the child by it a second time.
    if (!a && px != 0 && can_collapse_through_top(v, k) && child_top_collapsible(v, b)) return gap_record();
    if (!b && px != 0 && can_collapse_through_bottom(v, k) && child_bottom_collapsible(v, a)) return gap_record();
    if (a && b) {
      if (used_style_of(v, b).layout().margin(TOP).is_keyword(LK_AUTO)) met.add(auto_margin(v, b));
      if (used_style_of(v, a).layout().margin(BOTTOM).is_keyword(LK_AUTO)) met.add(auto_margin(v, a));
      px = met.value();
    }
  }
  const length_v& spacing = used_style_of(v, k).border_spacing_y;
  if (spacing.is_defined() && a && b) {
    if (spacing.unit == unit_type::sp) {
      flex = tool::max(flex, spacing.flex_weight());
      px = collapse_margin_pair(px, 0);
    } else {
      px = collapse_margin_pair(px, int(fine::of(pixels(v, k, spacing, k->ldata->dim).height())));
    }
  }
  r.fixed = fine::whole(px);
  r.fraction = fine::fraction(px);
  r.flex = flex;
  return r;
}

}  // namespace html
