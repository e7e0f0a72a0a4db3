// The vertical block layout at a width: the block's children from top to
// bottom, each with its used width and horizontal place, floats sent to the
// formatting context, positioned children registered, the margins between
// children collapsed; the content height is kept per content width. The
// height pass stores the final height and aligns the content, or shares
// the height among vertical "*" lengths. The pen runs in 64ths of a pixel
// (html_fine_pixels.h): each child's top is rounded once from it.
#include "engine/gool/gool_font.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_block_deferred.h"
#include "engine/html/layout/html_fine_pixels.h"
#include "engine/html/layout/html_floats_ctx.h"
#include "engine/html/layout/html_list_marker.h"
#include "engine/html/layout/text/html_text_dormancy.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

// The vertical "*" weights of a child: its height, top and bottom outer
// paddings, margins and borders.
int vertical_weights(const layout_values& s) {
  int w = s.length(layout_values::HEIGHT).flex_weight();
  for (int side : {1, 3})
    w += s.outer_padding(side).flex_weight() + s.margin(side).flex_weight() +
         s.length(layout_values::BORDER + side).flex_weight();
  return w;
}

// The gap exactly, in 64ths.
int64_t gap_fine(const gap_record& g) { return g.fixed.is_defined() ? fine::of(g.fixed._v, g.fraction) : 0; }
bool plain_gap(const gap_record& g) { return g.fixed.is_defined() && g.flex.val() == 0; }

// The margins that adjoin through empty children: an empty child's top and
// bottom margins touch, so every margin from the box before it to the box
// after it collapses into one gap, measured from where the run began.
struct margin_run : adjoining_margins {
  bool open = false;
  // The run holds the top margin of a box with clearance: it stays inside
  // the container, whose bottom edge it cannot pass.
  bool cleared = false;
  int64_t base_y = 0;  // the bottom edge of the box before the run, in 64ths
};

// A child with no height, no vertical border or padding and no layout
// children (or none that take a line or a box), whose margins may meet its
// neighbours' on both sides.
bool lets_margins_through(view* v, element* c, const layout_data& cl, int h) {
  return h == 0 && cl.offset_y() == 0 && cl.outer_bottom_inset() == 0 && cl.inner_height() == 0 &&
         (c->layout_child_count() == 0 || block::margins_pass_through(v, c)) && block::child_top_collapsible(v, c) &&
         block::child_bottom_collapsible(v, c);
}

// A child's used height h exactly, in 64ths: the content's exact height
// when h is the content's, else the declared height's when h is what it
// rounds to.
int64_t exact_height(view* v, element* c, const style& cs, const layout_data& cl, int h) {
  if (h == cl.dim_min.y.val()) return fine::of(h, cl.height_fraction);
  const short_length declared = cs.layout().length(layout_values::HEIGHT);
  return fine::of(h, fine::length_fraction(v, c, cs, declared, layout_values::HEIGHT, h));
}

// A line break is one line of its font.
int line_break_height(view* v, element* e) {
  gool::font* f = v ? v->get_font(e->get_style(v)) : nullptr;
  return f ? f->ascent + f->descent : 0;
}

// A table, a picture laid out as a block and a box in the flow that makes
// its own formatting context keep their border boxes off the margin boxes
// of the floats of the context they stand in.
bool avoids_floats(view* v, element* c, const layout_values& cv) {
  if (c->tag.val() == tag::T_BODY || c->tag.val() == tag::T_HTML) return false;
  if (tool::max(int(cv.overflow_x), int(cv.overflow_y)) > 0) return true;
  const auto display = kw::display(cv.display);
  if (display == kw::display::table || c->tag.val() == tag::T_FIELDSET) return true;
  gool::geom::size_t<int> natural;
  return (display == kw::display::block || display == kw::display::list_item) && c->natural_ratio(v, natural);
}

// Places child c of `container` (its content width cw and height ch)
// beside the floats: its border box, whose top is at `top` in the
// container's coordinates, goes where the floats beside it leave room
// for it. An auto width shrinks to the room (a table's never below its
// min-content width), its margins taken from the container's edges
// unless a float covers them; a given width stays and moves right off a
// left float, or left off a right one when its left margin is auto. Where
// there is no room the box moves down to the next float edge that leaves
// some. Gives the border box's new top; the child's width and horizontal
// place are set, its height is h on return.
int place_beside_floats(view* v, block* container, element* c, const style& cs, int cw, int ch, int top, int& h) {
  floats_ctx* f = v->bfc_root ? v->bfc_root->get_floats(v, false) : nullptr;
  if (!f || f->is_empty()) return top;
  layout_data& cl = *c->ldata;
  const layout_values& cv = cs.layout();
  const short_length width = cv.length(layout_values::WIDTH);
  const bool auto_width = width.is_undefined() || width.is_keyword(LK_AUTO);
  const gool::geom::point_t<int> at = container->position_in(v->bfc_root);
  const int x0 = container->block_data().inner_left();
  const int edges = cl.offset_x() + cl.outer_right_inset();
  // A table never gets narrower than its min-content width; any other box
  // takes what room there is and clips or overflows what does not fit.
  const bool table = kw::display(cv.display) == kw::display::table;
  const int least = tool::max(1, edges + (table ? cl.dim_min.x.val() : 0));
  // The border box where the floats would not matter.
  const int left0 = auto_width ? x0 + cl.margin.left : cl.pos.x - cl.offset_x();
  const int right0 = auto_width ? x0 + cw - cl.margin.right : left0 + cl.dim.x + edges;
  // Every pass either fits or moves below a float edge; the context holds
  // few floats beside any one box.
  for (int pass = 0; pass < 16; ++pass) {
    const int bh = h + cl.offset_y() + cl.outer_bottom_inset();
    // The box's rows are [top, top + bh); a float's bottom is the first
    // row below it, where clearance puts a box: the band starts one row
    // lower, so that a float ending at the box's top leaves it alone.
    const int y1 = top + at.y + 1, y2 = tool::max(y1, top + at.y + bh - 1);
    const floats_ctx::range r = f->available_range(v, y1, y2, container);
    const int a = tool::max(r.start - at.x, x0), b = tool::min(r.end - at.x, x0 + cw);
    int left = left0, right = right0;
    bool fits;
    if (auto_width) {
      left = tool::max(left0, a);
      right = tool::min(right0, b);
      fits = right - left >= least;
      if (fits && (left != left0 || right != right0)) {
        const int w = block::calc_used_width(v, c, cs, gool::geom::size_t<int>(cw, ch),
                                             tool::int_v(right - left + cl.margin.left + cl.margin.right));
        c->set_width(v, w);
        const int nh = c->used_height_in_flow(v, cw);
        if (nh > h) {
          // Taller at its narrower width: the band it takes may meet
          // another float.
          h = nh;
          const int nbh = h + cl.offset_y() + cl.outer_bottom_inset();
          const floats_ctx::range n = f->available_range(v, y1, tool::max(y1, top + at.y + nbh - 1), container);
          if (tool::max(n.start - at.x, x0) > a || tool::min(n.end - at.x, x0 + cw) < b) continue;
        }
        h = nh;
      }
    } else {
      const int bw = right0 - left0;
      if (left < a) left = a;
      if (left + bw > b && cv.margin(0).is_share()) left = tool::max(a, b - bw);
      right = left + bw;
      fits = left >= a && right <= b;
    }
    if (fits || (a <= x0 && b >= x0 + cw)) {
      c->set_pos_x(left + cl.offset_x());
      return top;
    }
    // The band fits one row below the edge it names: the box's top is at
    // that edge.
    const int below = f->next_fit_y(v, y1, y2, auto_width ? least : tool::max(1, right0 - left0), container) - 1 - at.y;
    if (below <= top) break;
    top = below;
  }
  c->set_pos_x((auto_width ? tool::max(left0, x0) : left0) + cl.offset_x());
  return top;
}
}  // namespace

int block::layout_width(view* v, int width) {
  const layout_values& s = used_style_of(v, this).layout();
  layout_data& d = block_data();
  if (&d != ldata.ptr()) return 0;
  const bool changed = d.notified_dim.x != width;
  d.dim.x = width;
  const gool::geom::size_t<int> client = client_rect(v).size();
  int cw = client.x - d.inner_width_extra();
  const int ch = client.y - d.inner_height();

  // The pass before stands; when children that wait are in reach, the
  // pass goes on from where it stopped (html_block_deferred.h).
  bool resume = false;
  if (d.dim_min.x.is_defined() && d.dim_min.y.is_defined() && d.layout_dim.x == cw) {
    if (!deferral::wants_more(v, this)) {
      if (changed) align_overflow_horizontally(v);
      return d.dim_min.y._v;
    }
    resume = d.pen.valid && d.pen.next == d.children.size();
  }
  d.pen.valid = false;
  ++d.passes;
  d.layout_dim = gool::geom::size_t<int>(cw, 0);
  d.dim_min.y = tool::int_v();
  d.dim_max.y = tool::int_v();

  if (tag.val() == tag::T_BR) {
    const int h = line_break_height(v, this);
    d.dim.y = h;
    d.layout_dim.y = h;
    d.dim_max.y = h;
    d.dim_min.y = h;
    d.height_fraction = 0;
    return h;
  }

  // A plain block of edited content measures each child once the child
  // is laid out, not all of them before the first: a paragraph set up at
  // rest (html_text_dormancy.h) is then shaped once, for its widths and its
  // lines together, instead of once to be measured and again to be laid
  // out. (The other layouts measure otherwise.)
  const bool widens = s.overflow_x >= 2 && !is_document();
  const bool measure_in_pass = !d.dim_min.x.is_defined() &&
                               (layout_type() == flow_default || layout_type() == flow_vertical) &&
                               dormancy::in_edited_content(this);
  if (!measure_in_pass && (!d.dim_min.x.is_defined() || (flags.layout_bits & LF_PERCENT_WIDTH_BASE)))
    calc_intrinsic_widths(v);
  // A scrolling block lays its content out at least at its min-content
  // width; a document at its window's width, so that its paragraphs wrap
  // inside the window and only what cannot wrap (a long preformatted line)
  // runs past it.
  // (Measured in the pass, it is laid out again when it turns out wider.)
  if (widens && !measure_in_pass) cw = tool::max(cw, d.dim_min.x.val());
  int mw = measure_in_pass ? 0 : d.dim_min.x.val();
  // The children's intrinsic widths as measure_in_pass gathers them.
  struct measured {
    int mn = 0, mx = 0, row = 0;
    // A float met, or a change of the list, leaves them to a measure
    // before a second pass.
    bool sound = true;
  } in_pass;
  // How far right the children's border boxes reach: a child that a
  // right-to-left block aligns at its right overflows past the right edge
  // when its margins ask for more room than there is (a negative end
  // margin), and what it draws there must stay within the painted extent.
  int right_reach = 0;
  before_layout(v, width);

  int n = d.children.size();
  // The pen starts where the box's exact top lies below its whole one.
  const int start = d.top_fraction;
  int64_t y = fine::of(d.inner_top()) + start;
  // An inside list marker before a block stands in a line of its own.
  int marker_line = 0, marker_baseline = 0;
  if (inside_marker_line(v, this, marker_line, marker_baseline)) y += fine::of(marker_line);
  const int x0 = d.inner_left();
  int flex = 0, stretch = 0;
  element* prev = nullptr;
  margin_run run;
  // While every child so far let its margins through and the first one's
  // passed out through the top edge, the margins of the next pass out too
  // (collect_top_margin gave them to this block's own margin).
  bool leading = false;
  const bfc_scope scope(v, this);
  int first = 0;
  if (resume) {
    // The floats of the children laid out stay where they were placed.
    y = d.pen.y;
    first = d.pen.next;
    prev = first > 0 ? d.children[first - 1].ptr() : nullptr;
    run.open = d.pen.run_open;
    run.cleared = d.pen.run_cleared;
    run.base_y = d.pen.run_base_y;
    run.pos = d.pen.run_pos;
    run.neg = d.pen.run_neg;
    leading = d.pen.leading;
    flex = d.pen.flex;
    stretch = d.pen.stretch;
    mw = tool::max(mw, d.pen.min_width);
    // What the children laid out reach stays painted.
    right_reach = d.extent.x.is_defined() ? d.extent.x.val() : 0;
  } else if (d.floats()) {
    d.floats()->reset(v);
  }
  const int halign = s.halign;
  const gool::geom::size_t<int> zero;

  // Children that wait join while the pen is above the reach
  // (html_block_deferred.h).
  const int64_t reach = d.deferred_count() ? fine::of(deferral::reach_of(v, this)) : 0;
  const int64_t y_first = fine::of(d.inner_top()) + start;
  bool wider = false;
  for (int i = first;; ++i) {
    if (i >= n || i >= d.children.size()) {
      if (i != n || i != d.children.size() || d.deferred_count() == 0 || y >= reach) break;
      wider = deferral::join_in_pass(v, this, deferral::joining_batch) || wider;
      n = d.children.size();
      if (i >= n) break;
    }
    ++children_laid_out;
    // Paragraphs of edited content laid out so far and out of reach let
    // their shaped text go (html_text_dormancy.h).
    dormancy::sweep_if_due(v);
    tool::handle<element> keep = d.children[i];
    element* c = keep.ptr();
    // Whatever way the child's turn ends, a pass that measures as it goes
    // measures it then.
    struct widen_after_turn {
      view* v;
      element* c;
      measured* m;
      ~widen_after_turn() {
        if (m) block::widen_by_laid_out_child(v, c, m->mn, m->mx, m->row);
      }
    } widen{v, c, measure_in_pass ? &in_pass : nullptr};
    // Making the layout may resolve the child's style anew: read it after.
    c->ensure_layout(v);
    const style& cs = used_style_of(v, c);
    const layout_values& cv = cs.layout();
    if (cv.is_collapsed()) continue;
    if (c->ldata.ptr() == null_layout_data()) continue;
    html::layout_data& cl = *c->ldata;

    if (const int side = c->float_side(v)) {
      in_pass.sound = false;
      c->measure_horizontal_edges(v, d.dim);
      c->measure_vertical_edges(v, d.dim);
      // A float's percentage width is of the content box it floats in.
      c->set_width(v, c->used_width(v, gool::geom::size_t<int>(cw, ch)));
      c->set_height(v, c->used_height_in_flow(v, cw));
      mw = tool::max(mw, min_width_bound(v, c));
      // Its top stands where the next block's would, below the block
      // before it and that block's bottom margin, as exactly as the flow
      // keeps its pen: a margin of a fraction of a pixel rounds once.
      int margin = 0, weight = 0;
      if (prev) collect_bottom_margin(v, prev, margin, weight);
      const int64_t fy = y + margin;
      if (v) v->place_float(c, fine::whole(fy), this, side != 1, fine::fraction(fy));
      // A relatively positioned float is painted by its stacking context
      // among the other positioned boxes, in tree order.
      if (cv.position == 1) c->register_positioned(v);
      continue;
    }

    const int w = calc_used_width(v, c, cs, gool::geom::size_t<int>(cw, ch), tool::int_v());
    const int position = cv.position;
    if (position >= 1) c->register_positioned(v);
    if (position >= 2) {
      // Out of the flow: placed where it would have started, below the
      // margin of the block before it, taking no room. A right-to-left
      // block starts it at its right edge: the margin box's left edge
      // stands there, and placing the box (place_positioned) takes its
      // width to the left of it.
      // Margins that adjoin through empty boxes before it count once: a run
      // that passes out through the top leaves the pen where it is, an open
      // run puts it where the run's set of margins ends.
      int64_t at = y;
      if (run.open && !leading) {
        at = run.base_y + run.value();
      } else if (!leading) {
        int margin = 0, weight = 0;
        if (prev) collect_bottom_margin(v, prev, margin, weight);
        at = y + margin;
      }
      const int start_x = style_code(used_style_of(v, this).direction) == 1 ? x0 + cw : 0;
      c->set_pos(gool::geom::point_t<int>(start_x + cl.outer_left(), fine::whole(at) + cl.outer_top()));
      continue;
    }
    if (kw::visibility(cv.visibility) == kw::visibility::collapse) {
      c->set_width(v, w);
      cl.dim.y = 0;
      continue;
    }
    if (c->is_in_popup()) continue;

    flex += vertical_weights(cv);
    // calc_used_width measured the vertical edges already, from the same
    // style (they take no container).
    const gap_record gap = collapse_margins(v, this, prev, c);
    const int64_t y_before_gap = y;
    if (!prev)
      leading = can_collapse_through_top(v, this) && child_top_collapsible(v, c) && gap_fine(gap) == 0;
    else if (leading && !(plain_gap(gap) && child_top_collapsible(v, c)))
      leading = false;
    if (leading) {
      run.open = false;
    } else if (run.open && plain_gap(gap)) {
      adjoining_margins m;
      int f = 0;
      collect_top_margins(v, c, m, f);
      run.add(m);
      y = run.base_y + run.value();
    } else {
      run.open = false;
      y += gap_fine(gap);
    }
    if (cv.clear != 0 && v && v->bfc_root) {
      // Clearance only ever moves a box down: floats that end above the pen
      // leave it where it is.
      if (floats_ctx* f = v->bfc_root->get_floats(v, false)) {
        const int64_t below = f->exact_clearance(v, this, cv.clear);
        // A first child whose margin would have passed out through the top
        // stands, without clearance, at the content's top: clearance puts
        // its border edge at the float's bottom, its margin inside that.
        if (!prev && can_collapse_through_top(v, this) && clears_a_float(v, c))
          y = tool::max(y_before_gap, below);
        else
          y = tool::max(y, below);
      }
    }
    y += fine::of(cl.offset_y()) + cl.outer_top_fraction;
    c->set_pos_y(fine::whole(y));
    if (cl.top_fraction != fine::fraction(y)) {
      // The content's edges round otherwise from a new exact top.
      cl.top_fraction = fine::fraction(y);
      cl.dim_min.y = tool::int_v();
    }

    int free = cw - w - cl.outer_left() - cl.outer_right();
    if (free < 0 && s.overflow_x == -1) free = 0;
    switch (halign) {
      case 1: c->set_pos_x(cl.outer_left() + x0); break;
      case 2: c->set_pos_x(cl.outer_left() + x0 + free / 2); break;
      case 3: c->set_pos_x(cl.outer_left() + x0 + free); break;
      default: break;
    }
    c->set_width(v, w);
    mw = tool::max(mw, min_width_bound(v, c));
    right_reach = tool::max(right_reach, cl.pos.x + w + cl.outer_right_inset());
    int h = c->used_height_in_flow(v, cw);
    const floats_ctx* beside = v && v->bfc_root ? v->bfc_root->get_floats(v, false) : nullptr;
    if (beside && !beside->is_empty() && avoids_floats(v, c, cv)) {
      const int border_top = fine::whole(y) - cl.offset_y();
      const int placed = place_beside_floats(v, this, c, cs, cw, ch, border_top, h);
      if (placed != border_top) {
        // Below the floats it had no room beside: its content's edges
        // round from the new whole top.
        y = fine::of(placed + cl.offset_y());
        c->set_pos_y(fine::whole(y));
        if (cl.top_fraction != 0) {
          cl.top_fraction = 0;
          cl.dim_min.y = tool::int_v();
          h = c->used_height_in_flow(v, cw);
        }
      }
    }
    y += exact_height(v, c, cs, cl, h);
    const tool::int_v bound = c->max_height_limit(v, zero);
    stretch += tool::max(0, bound.val() - h);
    y += fine::of(cl.outer_bottom_inset()) + cl.outer_bottom_fraction;
    const bool through = lets_margins_through(v, c, cl, h);
    if (leading) {
      // The run passes out through the top: nothing of it stays inside.
      leading = through;
    } else if (through && plain_gap(gap)) {
      if (!run.open) {
        run = margin_run();
        run.open = true;
        run.base_y = y_before_gap;
        // A first child's run starts at the content's top edge.
        adjoining_margins m;
        int f = 0;
        if (prev) {
          collect_bottom_margins(v, prev, m, f);
          run.add(m);
        }
        collect_top_margins(v, c, m, f);
        run.add(m);
      }
      adjoining_margins m;
      int f = 0;
      collect_bottom_margins(v, c, m, f);
      run.add(m);
    } else if (h == 0 && cl.offset_y() == 0 && cl.outer_bottom_inset() == 0 && cl.inner_height() == 0 &&
               cleared_box_passes(v, c)) {
      // An empty box moved down by clearance: its top margin stands above
      // its border edge, and its bottom margin and those after it collapse
      // with that margin, the run starting at the margin's top.
      adjoining_margins top, bottom;
      int f = 0;
      collect_top_margins(v, c, top, f);
      collect_bottom_margins(v, c, bottom, f);
      run = margin_run();
      run.open = true;
      run.cleared = true;
      run.base_y = y - top.value();
      run.add(top);
      run.add(bottom);
    } else {
      run.open = false;
    }
    prev = c;
    if (flex == 0)
      c->set_height(v, h);
    else
      cl.dim.y = h;
  }
  if (measure_in_pass) {
    if (!in_pass.sound || n != d.children.size()) {
      // The floats' widths are theirs once placed, and a list that changed
      // is measured again: the widths first, then the pass again.
      calc_intrinsic_widths(v);
      d.layout_dim.x = -1;
      return layout_width(v, width);
    }
    set_intrinsic_widths(v, in_pass.mn, in_pass.mx, true);
    if (widens && d.dim_min.x.val() > cw) {
      // Content that cannot wrap into the width the children were laid out
      // at: again at the min-content width.
      d.dim_min.y = tool::int_v();
      d.layout_dim.x = -1;
      return layout_width(v, width);
    }
    mw = tool::max(mw, d.dim_min.x.val());
  }
  if (wider && s.overflow_x >= 2 && d.dim_min.x.val() > cw) {
    // Children that joined cannot wrap into the width the others were laid
    // out at: the content is laid out again at the new min-content width.
    d.dim_min.y = tool::int_v();
    d.layout_dim.x = -1;
    return layout_width(v, width);
  }
  // The children that wait stand in for the average height of those laid
  // out, each; the pen is kept for the pass that lays them out.
  if (const int waiting = deferral::waiting_estimate(this); waiting > 0 && d.children.size() > 0) {
    d.pen.valid = prev == (d.children.size() ? d.children.last().ptr() : nullptr);
    d.pen.next = d.children.size();
    d.pen.y = y;
    d.pen.run_open = run.open;
    d.pen.run_cleared = run.cleared;
    d.pen.run_base_y = run.base_y;
    d.pen.run_pos = run.pos;
    d.pen.run_neg = run.neg;
    d.pen.leading = leading;
    d.pen.flex = flex;
    d.pen.stretch = stretch;
    d.pen.min_width = mw;
    y += (y - y_first) / d.children.size() * waiting;
  }
  if (prev && !used_style_of(v, prev).layout().is_collapsed()) {
    const gap_record gap = collapse_margins(v, this, prev, nullptr);
    // Children that all let their margins through gave them to the top.
    if (leading) {
    } else if (run.open) {
      // A run of empty last children passes out through the bottom edge
      // with the margin before it (the container's collected bottom margin
      // holds them all) whenever that edge lets margins through, even when
      // the run's own last margins are zero.
      const bool passes_out = !run.cleared && can_collapse_through_bottom(v, this) && child_bottom_collapsible(v, prev);
      // A run that holds a cleared box's top margin stays inside whole.
      y = run.base_y + ((plain_gap(gap) || run.cleared) && !passes_out ? run.value() : 0);
    } else {
      y += gap_fine(gap);
    }
  }
  y += fine::of(d.inner_bottom());
  if (d.floats() && !d.floats()->is_empty())
    y = tool::max(y, d.floats()->exact_clearance(v, this, floats_ctx::CLEAR_BOTH));

  const int height = fine::whole(y);
  d.dim_min.y = height;
  // The exact height, from the exact top: within (-1, 1) of the whole one.
  d.height_fraction = int8_t(fine::fraction(y) - start);
  d.dim_max.y = height + stretch;
  d.extent.y = height;
  d.vertical_distribution = 0;
  if (flex != 0) {
    const floats_ctx* f = v ? v->get_bfc_floats() : nullptr;
    d.vertical_distribution = f && !f->is_empty() ? 0 : 1;
  }
  d.extent.x = tool::max(mw, right_reach);
  return height;
}

int block::layout_height(view* v, int h) {
  if (block_data().vertical_distribution) return distribute_height(v, h);
  return apply_height(v, h);
}

int block::apply_height(view* v, int h) {
  layout_data& d = block_data();
  if (&d != ldata.ptr()) return h;
  d.dim.y = h;
  const int c = client_rect(v).height();
  if (d.layout_dim.y == c) return h;
  d.layout_dim.y = c;
  align_content_vertically(v);
  return h;
}

}  // namespace html
