// The paint of SVG elements: bounds, fill and stroke brushes (solid, the
// gradient elements url(#id) names, CSS gradients) and the stroke geometry,
// resolved from the used style after every shape build.
//
// A linear gradient whose two points coincide has no direction: its area
// takes the last stop's colour (a solid brush), as SVG paints it, instead
// of dividing by a zero length.
#include <cmath>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_svg_depth.h"
#include "engine/html/layout/html_svg_element.h"
#include "engine/html/markup/html_svg_path_data.h"
#include "engine/html/paint/html_gradient_brush.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

symbol_v href_attribute() {
  static const symbol_v s(gool::symbol_of(tool::string("xlink:href")).id());
  return s;
}

int opacity_of(const opacity_v& o) { return o.is_defined() ? o.val() : 255; }

bool empty_rect(const gool::rectf& r) { return !(r.p2.x > r.p1.x) || !(r.p2.y > r.p1.y); }

void unite(gool::rectf& into, const gool::rectf& r) {
  if (empty_rect(r)) return;
  if (empty_rect(into)) {
    into = r;
    return;
  }
  into = gool::rectf(std::fmin(into.p1.x, r.p1.x), std::fmin(into.p1.y, r.p1.y), std::fmax(into.p2.x, r.p2.x),
                     std::fmax(into.p2.y, r.p2.y));
}

int larger_overflow(const style& s) {
  const int x = s.overflow_x.is_defined() ? s.overflow_x.val() : 0;
  const int y = s.overflow_y.is_defined() ? s.overflow_y.val() : 0;
  return x > y ? x : y;
}

bool is_svg_element(const element* e) { return e && e->is_of_type(block_svg_element::class_id()); }

// A reference that names an element: not empty, not "none" or "inherit".
bool names_element(const tool::string& ref) {
  return ref.length() && !(ref == tool::string("none")) && !(ref == tool::string("inherit"));
}

bool equal_ignoring_case(const tool::ustring& a, const char16_t* b) {
  const tool::slice<char16_t> s = a.chars();
  size_t i = 0;
  for (; i < s.length && b[i]; ++i) {
    char16_t c = s[i];
    if (c >= 'A' && c <= 'Z') c = char16_t(c + 32);
    if (c != b[i]) return false;
  }
  return i == s.length && !b[i];
}

bool is_dash_list(const tool::value& v) {
  if (!v.is_array()) return false;
  for (const tool::value& item : v.get_array()->elements)
    if (!item.is_number() && item.type() != tool::value::t_length) return false;
  return true;
}

}  // namespace

gool::argb svg_with_opacity(gool::argb c, int opacity) {
  if (opacity > 254) return c;
  if (opacity < 0) opacity = 0;
  c.a = uint8_t(opacity * int(c.a) / 256);
  return c;
}

tool::float_v svg_stop_offset(const element* stop) {
  const tool::ustring text = stop->attributes.get(symbol_v(ATTR_OFFSET));
  tool::slice<char16_t> t = text.chars();
  while (t.length && (t[0] == ' ' || t[0] == '\t' || t[0] == '\n' || t[0] == '\r')) t.prune(1, 0);
  tool::slice<char16_t> rest = t;
  float n = 0;
  if (!svg_read_number(rest, n)) return tool::float_v();
  if (rest.length && rest[0] == '%') n /= 100;
  return tool::float_v(n < 0 ? 0.0f : n > 1 ? 1.0f : n);
}

bool svg_collect_stops(view* v, tool::array<svg_gradient_stop>& out, element* gradient, uint32_t limit, bool* more) {
  bool percent = false;
  if (more) *more = false;
  for (element* c = gradient->first_element_child(); c; c = c->next_element_sibling()) {
    if (c->tag.val() != tag::T_STOP) continue;
    if (uint32_t(out.size()) >= limit) {
      if (more) *more = true;
      break;
    }
    svg_gradient_stop st;
    st.offset = svg_stop_offset(c);
    if (c->attributes.get(symbol_v(ATTR_OFFSET)).chars().length && st.offset.is_defined()) {
      const tool::ustring t = c->attributes.get(symbol_v(ATTR_OFFSET));
      for (char16_t ch : t.chars())
        if (ch == '%') percent = true;
    }
    const style& s = used_style_of(v, c);
    st.color = svg_with_opacity(s.resolved_color(s.stroke), opacity_of(s.stroke_opacity));
    out.push(st);
  }
  return percent;
}

tool::handle<gool::brush> block_svg_element::reference_brush(view* v, tool::slice<char16_t> id) {
  svg_root_data* rd = nullptr;
  element* root = find_svg_root(this, &rd);
  if (!root || !rd) return nullptr;
  element* g = svg_element_by_id(root, id);
  if (!g) return nullptr;
  const int t = g->tag.val();
  if (t != tag::T_LINEARGRADIENT && t != tag::T_RADIALGRADIENT) return nullptr;
  const bool user_space = equal_ignoring_case(g->attributes.get(symbol_v(ATTR_GRADIENTUNITS)), u"userspaceonuse");
  gool::rectf box(0, 0, rd->viewbox_size.x, rd->viewbox_size.y);
  if (!user_space) {
    const gool::rectf b = svg_data().bounds;
    if (!empty_rect(b)) box = b;
  }
  // The stops: from the element the gradient's href names, else its own.
  element* stops_from = g;
  const tool::ustring href = g->attributes.get(href_attribute());
  if (href.length() > 1 && href.chars()[0] == '#')
    if (element* other = svg_element_by_id(root, href.chars().sub(1, int(href.length()) - 1))) stops_from = other;
  // The stops come out of the SVG's budget, at most max_stops of them.
  layout_data& own = svg_data();
  const uint64_t room = own.charged ? own.charged->available() / svg_bounds::stop_bytes : 0;
  const uint32_t limit = room < svg_budget::max_stops ? uint32_t(room) : svg_budget::max_stops;
  tool::array<svg_gradient_stop> stops;
  bool more = false;
  svg_collect_stops(v, stops, stops_from, limit, &more);
  const uint64_t taken = uint64_t(stops.size()) * svg_bounds::stop_bytes;
  if (own.charged && own.charged->take(taken)) own.charge += taken;
  if (more) {
    if (limit == svg_budget::max_stops)
      own.charged->report_stops_cut(id);
    else if (own.charged)
      own.charged->report_left_out();
  }

  const gool::geom::size_t<int> ref(int(box.p2.x - box.p1.x), int(box.p2.y - box.p1.y));
  const int mode = user_space ? 0 : 3;
  auto read = [&](int attr, const char* def, bool horizontal) {
    length_v l;
    const tool::ustring* text = g->attributes.value_of(symbol_v(attr));
    if (text) l.parse(text->chars(), mode);
    if (!l.is_defined() || l.unit == unit_type::keyword) l.parse(tool::ustring(def).chars(), 0);
    pixels px(v, g, l, ref);
    return horizontal ? px.eval_x() + box.p1.x : px.eval_y() + box.p1.y;
  };
  // Bounding-box fractions are percentages of the box; the box itself is
  // the float rectangle the bounds give.
  const bool has_transform = g->used_style(v) && g->used_style(v)->transforms;
  const gool::affine_mtx m = has_transform ? svg_style_transform(v, g) : gool::affine_mtx();
  tool::handle<gool::gradient_brush> brush;
  if (t == tag::T_RADIALGRADIENT) {
    const gool::pointf c(read(ATTR_CX, "50%", true), read(ATTR_CY, "50%", false));
    const float r = read(ATTR_R, "50%", true) - box.p1.x;
    gool::radial_brush* rb = new gool::radial_brush(c, gool::sizef(r, r), gool::sizef(0, 0));
    if (has_transform) rb->set_transform(m);
    brush = rb;
  } else {
    gool::pointf start(read(ATTR_X1, "0%", true), read(ATTR_Y1, "0%", false));
    gool::pointf end(read(ATTR_X2, "100%", true), read(ATTR_Y2, "0%", false));
    if (has_transform) {
      // The colour lines stay perpendicular to the transformed direction:
      // the normal is carried by the linear part and the end moved back
      // onto the line through the transformed start along it.
      const gool::pointf n(end.y - start.y, start.x - end.x);
      const gool::pointf nm(n.x * m.sx + n.y * m.shx, n.x * m.shy + n.y * m.sy);
      const gool::pointf s2 = m.apply(start), e2 = m.apply(end);
      const gool::pointf d(e2.x - s2.x, e2.y - s2.y);
      const float nn = nm.x * nm.x + nm.y * nm.y;
      const float nd = nm.x * d.x + nm.y * d.y;
      start = s2;
      end = nn > 0 ? gool::pointf(e2.x - nm.x * nd / nn, e2.y - nm.y * nd / nn) : e2;
    }
    if (!(std::fabs(end.x - start.x) > 0 || std::fabs(end.y - start.y) > 0) || !std::isfinite(end.x) ||
        !std::isfinite(end.y)) {
      // No direction: the last stop's colour over the whole area.
      if (!stops.size()) return nullptr;
      return new gool::solid_brush(stops.last().color);
    }
    brush = new gool::linear_brush(start, end);
  }
  for (const svg_gradient_stop& st : stops) brush->add_stop(st.offset, st.color);
  return brush.ptr();
}

void block_svg_element::resolve_paint(view* v, document* doc) {
  layout_data& d = svg_data();
  if (&d != ldata.ptr()) return;
  const style& s = used_style_of(v, this);
  // Bounds: the shape grown by the last stroke width, then (unless the
  // element clips) its SVG children's, gathered without recursion: each
  // child answers for its own subtree when its geometry is built.
  d.bounds = gool::rectf();
  if (d.path) {
    const gool::rectf b = d.path->bounds();
    const float w = d.stroke_width;
    d.bounds = gool::rectf(b.p1.x - w, b.p1.y - w, b.p2.x + w, b.p2.y + w);
  }
  svg_depth_scope depth;
  if (larger_overflow(s) <= 0 && !depth.too_deep()) {
    for (element* c = first_element_child(); c; c = c->next_element_sibling()) {
      if (!is_svg_element(c)) continue;
      block_svg_element* se = static_cast<block_svg_element*>(c);
      se->build_geometry(v);
      unite(d.bounds, se->svg_data().bounds);
    }
  }
  d.transform = s.transforms ? svg_style_transform(v, this) : gool::affine_mtx();

  d.fill = nullptr;
  // "none" holds while no colour of its own replaced it (the colour path of
  // the presentation attributes leaves the reference as it was).
  const tool::string& fref = s.fill_ref;
  const bool no_fill = fref == tool::string("none") && s.fill.is_transparent();
  if (!no_fill) {
    if (names_element(fref)) {
      const tool::ustring id(fref.chars());
      d.fill = reference_brush(v, id.chars());
    } else if (s.fill_gradient && !(fref == tool::string("inherit"))) {
      tool::handle<gool::brush> b;
      const gool::geom::rect_t<int> r(int(d.bounds.p1.x), int(d.bounds.p1.y), int(d.bounds.p2.x), int(d.bounds.p2.y));
      make_gradient_brush(b, v, r, this, s.fill_gradient.ptr());
      d.fill = b;
    }
    if (!d.fill && s.fill.is_defined())
      d.fill = new gool::solid_brush(svg_with_opacity(s.resolved_color(s.fill), opacity_of(s.fill_opacity)));
  }

  d.stroke = nullptr;
  const tool::string& sref = s.stroke_ref;
  const bool no_stroke = sref == tool::string("none") && s.stroke.is_transparent();
  if (!no_stroke && names_element(sref)) {
    const tool::ustring id(sref.chars());
    d.stroke = reference_brush(v, id.chars());
  }
  if (!d.stroke && s.stroke.is_defined() && !no_stroke)
    d.stroke = new gool::solid_brush(svg_with_opacity(s.resolved_color(s.stroke), opacity_of(s.stroke_opacity)));

  if (d.stroke) {
    d.stroke_width = s.stroke_width.is_defined() ? pixels(v, this, s.stroke_width).eval_x() : 1.0f;
    d.line_cap = s.stroke_linecap.is_defined() ? s.stroke_linecap.val() : 0;
    d.line_join = s.stroke_linejoin.is_defined() ? s.stroke_linejoin.val() : 0;
    d.miter_limit = s.stroke_miterlimit.is_defined() ? s.stroke_miterlimit.val() : 4.0f;
    // A list of numbers and lengths is the dash pattern (an odd one used
    // twice); anything else (an unresolved inherit marker among the items)
    // is no list and leaves the pattern as it was.
    if (is_dash_list(s.stroke_dasharray)) {
      d.dashes.clear();
      for (const tool::value& item : s.stroke_dasharray.get_array()->elements)
        d.dashes.push(item.is_number() ? float(item.get_double()) : pixels(v, this, length_v(item)).eval_x());
      if (d.dashes.size() % 2) {
        const int n = d.dashes.size();
        for (int i = 0; i < n; ++i) d.dashes.push(d.dashes[i]);
      }
    }
    d.dash_offset = s.stroke_dashoffset.is_defined() ? pixels(v, this, s.stroke_dashoffset).eval_x() : 0.0f;
  }
  if (!d.fill && !d.stroke) d.fill = new gool::solid_brush(s.resolved_color(s.color));
  (void)doc;
}

}  // namespace html
