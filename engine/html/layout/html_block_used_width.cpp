// The used width of a block-level child: its width, min-width and
// max-width resolved in the container, then the container's width shared
// among its margins, borders, paddings and width when any of them is a
// "*" length. "auto" is where this engine differs from plain CSS: an
// auto-width block or list item is a width of one share, so it fills what
// its edges leave, and two "1*" side margins centre a box.
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_flex_distribution.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"

namespace html {

namespace {

enum : int { P_FIXED = 3 };
constexpr int no_limit = 0x7fffffff;

bool is_percent(const short_length& l) { return l.unit == unit_type::pr; }

// The share an "auto" side margin becomes (html_element_style.cpp).
bool is_auto_margin_share(const short_length& l) {
  static const int32_t auto_weight = length_v(0.01, unit_type::sp).flex_weight();
  return l.unit == unit_type::sp && l.flex_weight() == auto_weight;
}

// The child's min-content and max-content widths, measured only when a
// rule needs them. While `deferring`, a missing width is not measured: the
// width pass that asked is run again once the first pass has set the
// child's width, so the measurement sees it.
struct lazy_intrinsics {
  view* v;
  element* c;
  bool deferring = true;
  bool wanted = false;

  int get(bool max) {
    tool::int_v& slot = max ? c->ldata->dim_max.x : c->ldata->dim_min.x;
    if (!slot.is_defined()) {
      if (deferring) {
        wanted = true;
        return 0;
      }
      c->calc_intrinsic_widths(v);
    }
    return slot.val();
  }
  int min() { return get(false); }
  int max() { return get(true); }
};

}  // namespace

int block::calc_used_width(view* v, element* c, const style& given, gool::geom::size_t<int> container,
                           tool::int_v available) {
  // The "*" shares below write the child's edges and width.
  const float_box_watch watch(c);
  c->ensure_layout(v);
  if (c->ldata.ptr() == null_layout_data()) return 0;
  // Making the layout may have resolved the child's style anew: the record
  // the caller held may be gone.
  const style& cs = c->c_style.ptr() == &given ? given : used_style_of(v, c);
  const layout_values& cv = cs.layout();
  html::layout_data& d = *c->ldata;
  const edge_maxima hm = c->measure_horizontal_edges(v, container);
  c->measure_vertical_edges(v, container);
  if (cv.position == P_FIXED)
    if (document* doc = c->get_document()) container = doc->dim();

  const auto display = kw::display(cv.display);
  const bool floated = cv.float_code != 0;
  const int room = container.x - d.outer_left() - d.outer_right();
  auto px = [&](const short_length& l, int slot) { return pixel_reader(v, c, cv).width(l, cs, slot, container); };
  lazy_intrinsics in{v, c};
  const short_length width = cv.length(layout_values::WIDTH);
  const short_length mn = cv.length(layout_values::MIN_WIDTH);
  const short_length mx = cv.length(layout_values::MAX_WIDTH);
  const tool::int_v behavior = width.is_keyword(LK_AUTO) || mn.is_keyword(LK_AUTO) || mx.is_keyword(LK_AUTO)
                                   ? c->behavior_width(v)
                                   : tool::int_v();

  int flex = width.flex_weight();
  gool::geom::size_t<int> natural;
  int lo = d.inner_width_extra();
  int w = 0;
  int hi = no_limit;
  const int saved_width = d.dim.x;
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) {
      if (!in.wanted) break;
      in.deferring = false;
      d.dim.x = w;
    }
    const airborn_ctx* lifted = c->airborn();
    if (lifted && lifted->dim_x.is_defined()) {
      // A lifted element shown at a declared size keeps that width,
      // whatever its style says.
      w = lifted->dim_x.val();
    } else if (width.is_undefined() || width.is_keyword(LK_AUTO)) {
      if (width.is_keyword(LK_AUTO) && behavior.is_defined()) {
        w = behavior._v;
        if (display == kw::display::block || display == kw::display::list_item)
          hi = behavior._v, lo = 0, w = 0, flex = 1000;
      } else if (cv.position > 1 || floated || display == kw::display::inline_block ||
                 display == kw::display::inline_) {
        w = in.max();
        hi = tool::max(w, room);
      } else if ((display == kw::display::block || display == kw::display::list_item) && c->natural_ratio(v, natural)) {
        // A picture laid out as a block keeps the width it has inline: its
        // own, or the one its height and limits give it (element::used_width).
        w = c->used_width(v, container);
        lo = hi = w;
      } else if (display == kw::display::block || display == kw::display::list_item) {
        flex = 1000;
        w = 0;
      } else if (display == kw::display::table_cell) {
        flex = 1000;
        hi = tool::min(in.max(), container.x - d.offset_x() - d.outer_right_inset());
        lo = in.min();
        w = 0;
      } else if (display == kw::display::table) {
        flex = 1000;
        hi = in.max();
        lo = in.min();
      } else {
        w = 0;
      }
    } else if (width.is_keyword(LK_MIN_CONTENT)) {
      w = in.min();
    } else if (width.is_keyword(LK_MAX_CONTENT)) {
      w = in.max();
    } else if (width.unit == unit_type::sp) {
      flex = width.flex_weight();
      if (floated) hi = in.max() - d.outer_left() - d.outer_right();
      w = 0;
    } else {
      w = px(width, layout_values::WIDTH);
    }
  }
  d.dim.x = saved_width;
  in.deferring = false;

  if (mn.is_undefined()) {
    if (cv.overflow_x == -1) lo = in.min();
  } else {
    if (mn.is_keyword(LK_AUTO) && behavior.is_defined())
      lo = behavior._v;
    else if (mn.is_keyword(LK_AUTO) || mn.is_keyword(LK_MIN_CONTENT))
      lo = in.min();
    else if (mn.is_keyword(LK_MAX_CONTENT))
      lo = in.max();
    else if (!is_percent(mn) || container.x != 0)
      lo = px(mn, layout_values::MIN_WIDTH);
  }

  // "none" is no limit, as an undefined max-width is.
  if (mx.is_undefined() || mx.is_none()) {
    if (floated) hi = tool::min(tool::max(w, in.max()), room);
  } else if (mx.is_keyword(LK_AUTO)) {
    if (behavior.is_defined())
      hi = behavior._v;
    else if (display != kw::display::table && !floated && !cv.margin(0).is_share() && !cv.margin(2).is_share())
      hi = room;
    else
      hi = in.max();
  } else if (mx.is_keyword(LK_MAX_CONTENT)) {
    hi = in.max();
  } else if (mx.is_keyword(LK_MIN_CONTENT)) {
    hi = in.min();
  } else if (!is_percent(mx) || container.x != 0) {
    hi = px(mx, layout_values::MAX_WIDTH);
  }

  // A table is never narrower than its columns and their spacing, whatever
  // its width and min-width (a TABLE's own "overflow: none" says the same).
  if (c->is_table()) lo = tool::max(lo, in.min());
  w = lo >= hi ? lo : tool::limit(w, lo, hi);

  const element* parent = c->layout_parent();
  const int parent_flow = parent ? parent->layout_type() : -1;
  if ((display == kw::display::inline_ || display == kw::display::inline_block) && parent_flow == flow_text) return w;

  // A transformed child gets its transform with its width, so that hit
  // tests made before it is first painted map through it.
  auto refreshed = [&](int used) {
    if (cs.transforms && cs.transforms->items.size() > 0) c->refresh_transform(v);
    return used;
  };

  // Inside the vertical flows (and the stack) the edges flex with the
  // width; elsewhere only the width does.
  const bool edges_flex =
      parent_flow == -1 || parent_flow == flow_default || parent_flow == flow_vertical || parent_flow == flow_stack;
  const int free_space = available.is_defined() ? available._v : container.x;
  // An "auto" side margin (the smallest share, html_element_style.cpp) of
  // an auto-width block takes nothing while the width can still grow: the
  // block fills its container, and only what its maximum width leaves
  // goes to its auto margins, which so centre it.
  const bool auto_width_block =
      edges_flex && flex == 1000 && (width.is_undefined() || width.is_keyword(LK_AUTO)) && !behavior.is_defined() &&
      (display == kw::display::block || display == kw::display::list_item) && !floated && cv.position <= 1;
  const bool auto_left = auto_width_block && is_auto_margin_share(cv.margin(0));
  const bool auto_right = auto_width_block && is_auto_margin_share(cv.margin(2));
  const bool edges_fixed =
      !edges_flex ||
      ((auto_left || cv.margin(0).flex_weight() == 0) && cv.length(layout_values::BORDER + 0).flex_weight() == 0 &&
       cv.outer_padding(0).flex_weight() == 0 && cv.outer_padding(2).flex_weight() == 0 &&
       cv.length(layout_values::BORDER + 2).flex_weight() == 0 && (auto_right || cv.margin(2).flex_weight() == 0));
  if (edges_fixed && flex > 0) {
    // The width alone is flexible (an auto-width block, the commonest
    // case): the distribution below leaves every edge as it is and gives
    // the width what the edges leave of the space, held between its
    // minimum and its bound.
    if (auto_left) d.margin.left = 0;
    if (auto_right) d.margin.right = 0;
    const int edges = d.margin.left + d.outer_border.left + d.outer_padding.left + d.outer_padding.right +
                      d.outer_border.right + d.margin.right;
    // A container without room leaves the width as it is, but for the room
    // negative margins make in it: the width takes what they give.
    if (free_space == 0 && edges >= 0) return refreshed(w);
    const int share = free_space - edges;
    if (hi != no_limit && share >= tool::max(hi, w)) {
      const int used = tool::max(hi, w);
      const int left_over = share - used;
      if (auto_left && auto_right) {
        d.margin.left = left_over / 2;
        d.margin.right = left_over - left_over / 2;
      } else if (auto_left) {
        d.margin.left = left_over;
      } else if (auto_right) {
        d.margin.right = left_over;
      }
      return refreshed(used);
    }
    return refreshed(w >= share ? w : share);
  }
  // One distribution for every call: nothing below runs this function again
  // while it is in use.
  static thread_local flex_distribution fd;
  fd.clear();
  auto edge = [&](int pixels_now, const short_length& l, int max_at) {
    if (!edges_flex) return fd.add(pixels_now, tool::int_v(), 0);
    return fd.add(pixels_now, hm.at[max_at], l.flex_weight());
  };
  edge(d.margin.left, cv.margin(0), edge_maxima::MARGIN_1);
  edge(d.outer_border.left, cv.length(layout_values::BORDER + 0), edge_maxima::OUTER_BORDER_1);
  edge(d.outer_padding.left, cv.outer_padding(0), edge_maxima::OUTER_PADDING_1);
  fd.add(w, hi == no_limit ? tool::int_v() : tool::int_v(hi), flex);
  edge(d.outer_padding.right, cv.outer_padding(2), edge_maxima::OUTER_PADDING_2);
  edge(d.outer_border.right, cv.length(layout_values::BORDER + 2), edge_maxima::OUTER_BORDER_2);
  edge(d.margin.right, cv.margin(2), edge_maxima::MARGIN_2);
  if (fd.total_weight != 0) {
    fd.distribute(free_space, false);
    d.margin.left = fd.value_at(0);
    d.outer_border.left = border16(fd.value_at(1));
    d.outer_padding.left = fd.value_at(2);
    w = fd.value_at(3);
    d.outer_padding.right = fd.value_at(4);
    d.outer_border.right = border16(fd.value_at(5));
    d.margin.right = fd.value_at(6);
  }
  return refreshed(w);
}

}  // namespace html
