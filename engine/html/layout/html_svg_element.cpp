/*
 * Turns SVG elements into paths with a transform and paint, on demand and within the memory bound
 * of their SVG. build_geometry is the centre: it returns at once while the style record is the
 * same and the dirty flag is clear, otherwise it gives back the old charge, takes a new one,
 * builds the shape and resolves the paint. Attribute changes, a reset and a released context set
 * the flag. What an element has taken is kept in its layout record beside the budget it came from,
 * so that exactly that much can be returned later.
 */
#include "engine/html/layout/html_svg_element.h"

#include "engine/gool/gool_application.h"
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/markup/html_svg_path_data.h"
#include "engine/html/style/html_element_context.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

using sizei = gool::geom::size_t<int>;

symbol_v href_attribute() {
  static const symbol_v s(gool::symbol_of(tool::string("xlink:href")).id());
  return s;
}

// What the shape builders read: the attributes (the use element's merged
// list for a use), the reference size of percentages; and the budget the
// commands and points of the shape are taken from, into the element's
// charge.
struct shape_input {
  view* v;
  element* e;
  const attribute_bag& attrs;
  sizei ref;
  svg_budget& budget;
  uint64_t& charge;

  // Takes n bytes (n within budget.available()).
  void spend(uint64_t n) const {
    // The charge grows only when the budget agreed, so it stays equal to what give_back must
    // return.
    if (budget.take(n)) charge += n;
  }

  bool has(int attr) const { return attrs.exists(symbol_v(attr)); }
  length_v length(int attr, const length_v& def = length_v()) const {
    const tool::ustring* t = attrs.value_of(symbol_v(attr));
    if (!t) return def;
    length_v l;
    l.parse(t->chars(), 0);
    // A length that does not parse, or that is a keyword, counts as missing and yields the
    // default.
    return l.is_defined() && l.unit != unit_type::keyword ? l : def;
  }
  float x(const length_v& l) const { return l.is_defined() ? pixels(v, e, l, ref).eval_x() : 0.0f; }
  float y(const length_v& l) const { return l.is_defined() ? pixels(v, e, l, ref).eval_y() : 0.0f; }
  float x(int attr) const { return x(length(attr)); }
  float y(int attr) const { return y(length(attr)); }
};

tool::handle<gool::path> new_path(view* v) {
  gool::application* a = v ? v->get_app() : nullptr;
  return a ? a->create_path() : tool::handle<gool::path>();
}

// An arc whose two ends coincide has no extent, so a full ellipse needs two halves: with cx 50 and
// rx 10 it runs from x = 40 to 60 and back to 40.
void two_arcs(gool::path& p, float cx, float cy, float rx, float ry) {
  p.begin_figure(gool::pointf(cx - rx, cy), true);
  p.arc_to(gool::pointf(cx + rx, cy), gool::sizef(rx, ry), 0, false, true);
  p.arc_to(gool::pointf(cx - rx, cy), gool::sizef(rx, ry), 0, false, true);
  p.close_figure();
}

bool even_odd(view* v, element* e) {
  return used_style_of(v, e).fill_rule.is_defined() && used_style_of(v, e).fill_rule.val() == 1;
}

// Answers null for a tag that is no shape, when no path can be created, and for a shape that does
// not fit the budget.
tool::handle<gool::path> build_shape(int tag_value, const shape_input& in) {
  tool::handle<gool::path> p;
  switch (tag_value) {
    case tag::T_CIRCLE: {
      if (!(p = new_path(in.v))) return p;
      const float r = in.x(ATTR_R);
      two_arcs(*p, in.x(ATTR_CX), in.y(ATTR_CY), r, r);
      break;
    }
    case tag::T_ELLIPSE:
      if (!(p = new_path(in.v))) return p;
      two_arcs(*p, in.x(ATTR_CX), in.y(ATTR_CY), in.x(ATTR_RX), in.y(ATTR_RY));
      break;
    case tag::T_RECT: {
      if (!(p = new_path(in.v))) return p;
      const gool::pointf at(in.x(ATTR_X), in.y(ATTR_Y));
      const gool::sizef size(in.x(ATTR_WIDTH), in.y(ATTR_HEIGHT));
      if (in.has(ATTR_RX) || in.has(ATTR_RY)) {
        // A missing radius is copied from the other one: rx="4" alone rounds the corners by 4 both
        // ways.
        const length_v rx = in.length(ATTR_RX, in.length(ATTR_RY));
        const length_v ry = in.length(ATTR_RY, in.length(ATTR_RX));
        const gool::sizef r(in.x(rx), in.y(ry));
        const gool::sizef radii[4] = {r, r, r, r};
        p->add_rounded_rect(at, size, radii);
      } else {
        p->add_rect(at, size);
      }
      break;
    }
    case tag::T_LINE:
      if (!(p = new_path(in.v))) return p;
      p->reset();
      p->begin_figure(gool::pointf(in.x(ATTR_X1), in.y(ATTR_Y1)), false);
      p->line_to(gool::pointf(in.x(ATTR_X2), in.y(ATTR_Y2)));
      break;
    case tag::T_PATH: {
      if (!(p = new_path(in.v))) return p;
      p->reset();
      if (even_odd(in.v, in.e)) p->set_even_odd(true);
      svg_path_bound bound;
      // The parser is told what is left before anything is taken, so a path that is cut has cost
      // the budget nothing beyond the element itself.
      bound.limit = in.budget.available();
      svg_parse_path_data(*p, in.attrs.get(symbol_v(ATTR_D)).chars(), &bound);
      // A path that does not fit is left out whole.
      if (bound.cut) {
        in.budget.report_left_out();
        return nullptr;
      }
      in.spend(bound.bytes);
      break;
    }
    case tag::T_POLYLINE:
    case tag::T_POLYGON: {
      if (!(p = new_path(in.v))) return p;
      p->reset();
      if (even_odd(in.v, in.e)) p->set_even_odd(true);
      const tool::ustring text = in.attrs.get(symbol_v(ATTR_POINTS));
      svg_points_reader r{text.chars(), in.v, in.e, in.ref};
      gool::pointf first, last, pt;
      uint64_t n = 0;
      const uint64_t room = in.budget.available() / svg_bounds::point_bytes;
      while (r.next(pt)) {
        // Tested only once a further point has been read, so a list that fills the room exactly is
        // kept: with room for 3 points the third is stored and a fourth drops the shape.
        if (n == room) {
          in.budget.report_left_out();
          return nullptr;
        }
        if (n++ == 0) {
          p->begin_figure(pt, true);
          first = pt;
        } else {
          p->line_to(pt);
        }
        last = pt;
      }
      // A polygon is always closed, a polyline only when it ends exactly on its first point, as in
      // "0,0 10,0 0,0". With no points no figure was begun, so there is none to close.
      if (n && (tag_value == tag::T_POLYGON || (n > 1 && last == first))) p->close_figure();
      in.spend(n * svg_bounds::point_bytes);
      break;
    }
    default: break;
  }
  return p;
}

}  // namespace

// Writes out only when both coordinates were read, so an odd number at the end is dropped: "0,0
// 10" gives one point. Runs of blanks and commas count as one separator.
bool svg_points_reader::next(gool::pointf& out) {
  float c[2];
  for (int i = 0; i < 2; ++i) {
    while (text.length && (text[0] == ' ' || text[0] == ',' || text[0] == '\t' || text[0] == '\n' || text[0] == '\r'))
      text.prune(1, 0);
    length_v l;
    l.parse_prefix(text);
    if (!l.is_defined()) return false;
    c[i] = i == 0 ? pixels(v, e, l, ref).eval_x() : pixels(v, e, l, ref).eval_y();
  }
  out = gool::pointf(c[0], c[1]);
  return true;
}

gool::affine_mtx svg_style_transform(view* v, element* e) {
  gool::affine_mtx m;
  style* s = e->used_style(v);
  if (!s || !s->transforms) return m;
  element_context ctx(v, e, s);
  const auto& items = s->transforms->items;
  // The items are folded in from last to first, each given the matrix built so far; the order
  // matters because transforms do not commute.
  for (int i = items.size() - 1; i >= 0; --i)
    if (items[i]) m = items[i]->apply(e, &ctx, m);
  return m;
}

// Clearing the budget pointer makes a second call do nothing, so a reset after a release cannot
// return the same bytes twice.
void block_svg_element::layout_data::give_back() {
  if (charged) charged->give_back(charge);
  charged = nullptr;
  charge = 0;
}

void block_svg_element::layout_data::reset() {
  give_back();
  block::layout_data::reset();
  path = nullptr;
  fill = nullptr;
  stroke = nullptr;
  dirty = 1;
}

element* setup_svg_element_layout(view* v, element* e) { return block_svg_element::setup(v, e); }

element* block_svg_element::setup(view* v, element* e) {
  return setup_layout<block_svg_element, flow_svg_element, layout_data>(e);
}

// When the element has no record of this type, one static record shared by all elements is
// returned. Callers must compare its address with ldata before writing, or one element's data
// would show up in others.
block_svg_element::layout_data& block_svg_element::svg_data() const {
  static layout_data none;
  if (ldata && ldata->is_of_type(layout_data::class_id())) return *static_cast<layout_data*>(ldata.ptr());
  return none;
}

void block_svg_element::release_context(void* reason) {
  layout_data& d = svg_data();
  if (&d == ldata.ptr()) {
    d.give_back();
    d.path = nullptr;
    d.fill = nullptr;
    d.stroke = nullptr;
    d.dirty = 1;
  }
  block::release_context(reason);
}

bool block_svg_element::on_attr_changed(view* v, symbol_v name) {
  if (&svg_data() == ldata.ptr()) svg_data().dirty = 1;
  return block::on_attr_changed(v, name);
}

bool block_svg_element::on_attr_removed(view* v, symbol_v name) {
  if (&svg_data() == ldata.ptr()) svg_data().dirty = 1;
  return block::on_attr_removed(v, name);
}

void block_svg_element::build_geometry(view* v) {
  layout_data& d = svg_data();
  if (&d != ldata.ptr()) return;
  const style& s = used_style_of(v, this);
  if (d.built_style == &s && !d.dirty) return;
  d.built_style = &s;
  // Marked as built before the work starts, so an element without a root or without room is not
  // tried again on every draw, only after a new style record or a set dirty flag.
  d.dirty = 0;
  // The old charge goes back before the new one is taken; otherwise a rebuild would compete with
  // its own previous shape for room.
  d.give_back();
  if (s.transforms) d.transform = svg_style_transform(v, this);
  svg_root_data* rd = nullptr;
  element* root = find_svg_root(this, &rd);
  if (!root || !rd) return;
  svg_budget& budget = *svg_budget_of(root, *rd);
  if (!budget.take(svg_bounds::element_bytes)) {
    // Past the SVG's bound: no shape, no paint, no bounds.
    d.path = nullptr;
    d.fill = nullptr;
    d.stroke = nullptr;
    d.bounds = gool::rectf();
    return;
  }
  // The charge must be set before build_shape runs, which adds the bytes of commands or points to
  // it by reference.
  d.charged = &budget;
  d.charge = svg_bounds::element_bytes;
  // The reference size is cut to whole units: a viewbox 100.7 wide counts as 100.
  const sizei ref(int(rd->viewbox_size.x), int(rd->viewbox_size.y));
  const int t = tag.val();
  if (t == tag::T_USE) {
    d.path = nullptr;
    const tool::ustring href = attributes.get(href_attribute());
    // Only a reference into the same SVG is followed; a lone "#" names nothing.
    if (href.length() > 1 && href.chars()[0] == '#') {
      element* target = svg_element_by_id(root, href.chars().sub(1, int(href.length()) - 1));
      if (target && target != this) {
        // Merging works on a copy, so the element's own attributes stay as written. The target
        // supplies the tag, while lengths and the fill rule are resolved with this element's
        // style. A target that is a group gives no path.
        attribute_bag merged(attributes);
        merged.merge(target->attributes);
        d.path = build_shape(target->tag.val(), shape_input{v, this, merged, ref, budget, d.charge});
      }
    }
  } else if (t != tag::T_G && t != tag::T_SWITCH) {
    tool::handle<gool::path> p = build_shape(t, shape_input{v, this, attributes, ref, budget, d.charge});
    // For a shape tag even a null result is stored, so that a path which no longer fits does not
    // leave the previous one to be drawn.
    if (p || t == tag::T_PATH || t == tag::T_RECT || t == tag::T_CIRCLE || t == tag::T_ELLIPSE || t == tag::T_LINE ||
        t == tag::T_POLYLINE || t == tag::T_POLYGON)
      d.path = p;
  }
  resolve_paint(v, root->get_document());
}

gool::rectf block_svg_element::get_bounds(view* v) {
  // Bounds are part of what is built, so a stale element is rebuilt before they are read.
  build_geometry(v);
  return svg_data().bounds;
}

}  // namespace html
