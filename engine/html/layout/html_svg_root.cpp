/*
 * Turns an SVG root's attributes into a record of size, viewbox and aspect flags, and lays the
 * root out as a box from that record. Attribute changes only mark the record dirty; the next
 * measure reads everything again, and the intrinsic size calls measure before they answer. Layout
 * then stores the box's dimensions, and the mapping between box and viewbox is computed from those
 * on each request, not cached. An image showing one element of an SVG document starts from a copy
 * of the document's record and rescales it.
 */
#include "engine/html/layout/html_svg_root.h"

#include <cmath>

#include "engine/gool/gool_resolution.h"
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_svg_element.h"
#include "engine/html/markup/html_svg_path_data.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

symbol_v aspect_attribute() {
  static const symbol_v s(gool::symbol_of(tool::string("preserveaspectratio")).id());
  return s;
}

// Matches a substring, not a whole word, which is how "xmin" and "ymax" are both found inside the
// single token "xminymax". The text must already be lowercase.
bool contains_word(const tool::ustring& lowered, const char16_t* word) {
  const tool::slice<char16_t> hay = lowered.chars();
  const size_t n = std::char_traits<char16_t>::length(word);
  if (n > hay.length) return false;
  for (size_t i = 0; i + n <= hay.length; ++i)
    if (std::char_traits<char16_t>::compare(hay.start + i, word, n) == 0) return true;
  return false;
}

// The attribute as a length, unitless numbers in the mode's unit, else the
// default.
length_v attr_length(const element* e, int attr, const length_v& def, int mode) {
  const tool::ustring* t = e->attributes.value_of(symbol_v(attr));
  if (!t) return def;
  length_v l;
  l.parse(t->chars(), mode);
  return l.is_defined() && l.unit != unit_type::keyword ? l : def;
}

}  // namespace

// "xMaxYMin slice" gives SLICE, X_MAX and Y_MIN, 0x8A; empty text gives both mid bits, 0x24, the
// same as the default.
svg_aspect_flags svg_aspect_flags::parse(tool::slice<char16_t> text) {
  tool::ustring low;
  for (char16_t c : text) low += char16_t(c >= 'A' && c <= 'Z' ? c + 32 : c);
  svg_aspect_flags f;
  if (contains_word(low, u"none")) {
    f.bits = NONE;
    return f;
  }
  f.bits = contains_word(low, u"slice") ? SLICE : 0;
  f.bits |= contains_word(low, u"xmin") ? X_MIN : contains_word(low, u"xmax") ? X_MAX : X_MID;
  f.bits |= contains_word(low, u"ymin") ? Y_MIN : contains_word(low, u"ymax") ? Y_MAX : Y_MID;
  return f;
}

gool::affine_mtx svg_aspect_flags::viewport_transform(const gool::rectf& vb, const gool::rectf& vp) const {
  // Returning here also keeps a zero width or height out of the divisions below.
  if (vb.p1.x >= vb.p2.x || vb.p1.y >= vb.p2.y) return gool::affine_mtx();
  const float vbw = std::fabs(vb.p2.x - vb.p1.x), vbh = std::fabs(vb.p2.y - vb.p1.y);
  const float vpw = std::fabs(vp.p2.x - vp.p1.x), vph = std::fabs(vp.p2.y - vp.p1.y);
  float sx = vpw / vbw, sy = vph / vbh;
  float tx = vp.p1.x, ty = vp.p1.y;
  // A viewbox of 100 by 50 on a 200 by 200 viewport has ratios 2 and 4. Fitting takes 2 and,
  // centred, moves y by (200 - 100) / 2 = 50; slicing takes 4 and moves x by (200 - 400) / 2 =
  // -100, so the overflow is shared by both sides. With NONE both ratios stay and no alignment
  // applies.
  if (!(bits & NONE)) {
    float s = (bits & SLICE) ? std::fmax(sx, sy) : std::fmin(sx, sy);
    if (bits & AT_MOST_ONE) s = std::fmin(s, 1.0f);
    if (bits & AT_LEAST_ONE) s = std::fmax(s, 1.0f);
    sx = sy = s;
    if (bits & X_MAX)
      tx += vpw - vbw * s;
    else if (!(bits & X_MIN))
      tx += (vpw - vbw * s) / 2;
    if (bits & Y_MAX)
      ty += vph - vbh * s;
    else if (!(bits & Y_MIN))
      ty += (vph - vbh * s) / 2;
  }
  gool::affine_mtx m = gool::affine_mtx::translation(-vb.p1.x, -vb.p1.y);
  m.multiply(gool::affine_mtx::scaling(sx, sy));
  m.multiply(gool::affine_mtx::translation(tx, ty));
  return m;
}

bool svg_read_viewbox(tool::slice<char16_t> text, gool::pointf& origin, gool::sizef& size) {
  float* fields[4] = {&origin.x, &origin.y, &size.x, &size.y};
  bool all = true;
  // A failed number does not end the loop, so the result can be false with some fields already
  // changed.
  for (float* f : fields) {
    float n = 0;
    if (svg_read_number(text, n))
      *f = n;
    else
      all = false;
  }
  return all;
}

void svg_root_data::read_attributes(view* v, element* e) {
  dirty = 0;
  const style& s = used_style_of(v, e);
  measured_style = &s;
  const gool::geom::size_t<int> base(e->available_width(v), e->available_height(v));
  const length_v two_px(2.0, unit_type::ppx);
  position.x = pixels(v, e, attr_length(e, ATTR_X, two_px, 0), base).eval_x();
  position.y = pixels(v, e, attr_length(e, ATTR_Y, two_px, 0), base).eval_y();
  size.x = pixels(v, e, attr_length(e, ATTR_WIDTH, s.width, 2), base).eval_x();
  size.y = pixels(v, e, attr_length(e, ATTR_HEIGHT, s.height, 2), base).eval_y();
  gool::resolution_provider& rp = v ? static_cast<gool::resolution_provider&>(*v) : gool::default_resolution_provider();
  // From here on the record is in DIPs, which is why svg_natural_pixels converts back to device
  // pixels.
  if (rp.px_in_dips()) {
    const gool::geom::size_t<float> p = rp.to_dips(position.x, position.y);
    const gool::geom::size_t<float> z = rp.to_dips(size.x, size.y);
    position = gool::pointf(p.x, p.y);
    size = gool::sizef(z.x, z.y);
  }
  // Written as a negated test so that NaN also becomes 100. It must come before the viewbox is
  // read, because the size may stand in for it.
  if (!(size.x > 0)) size.x = 100;
  if (!(size.y > 0)) size.y = 100;
  read_viewbox_of(e);
}

void svg_root_data::read_viewbox_of(const element* e) {
  if (const tool::ustring* vb = e->attributes.value_of(symbol_v(ATTR_VIEWBOX))) {
    svg_read_viewbox(vb->chars(), viewbox_origin, viewbox_size);
    if (viewbox_size.x > 0 && viewbox_size.y > 0)
      aspect = svg_aspect_flags::parse(e->attributes.get(aspect_attribute()).chars());
  } else if (size.x > 0 && size.y > 0) {
    viewbox_size = size;
  }
}

void svg_root_data::measure_fragment(view* v, document* doc, tool::slice<char16_t> id) {
  svg_document* sd = doc && doc->is_of_type(svg_document::class_id()) ? static_cast<svg_document*>(doc) : nullptr;
  if (!sd) return;
  // Styles are compared by address only. The id takes no part in the test, so a caller that
  // switches to another id must set dirty first.
  if (&used_style_of(v, sd) == measured_style && !dirty && !sd->svg_record.dirty) return;
  dirty = 0;
  sd->measure(v);
  *this = sd->svg_record;
  measured_style = &used_style_of(v, sd);
  const element* e = static_cast<const element*>(sd)->find_by_id(id, true, false);
  // When the id is not found, the record stays that of the whole document.
  if (!e) return;
  read_viewbox_of(e);
  // The divisors come from the document's own record, since this one's viewbox has just been
  // replaced. A document 100 wide with a viewbox 200 wide shows an element whose viewbox is 50
  // wide at 50 / 200 * 100 = 25.
  const svg_root_data& d = sd->svg_record;
  if (d.viewbox_size.x > 0) size.x = viewbox_size.x / d.viewbox_size.x * d.size.x;
  if (d.viewbox_size.y > 0) size.y = viewbox_size.y / d.viewbox_size.y * d.size.y;
}

element* find_svg_root(const element* e, svg_root_data** out) {
  for (element* p = const_cast<element*>(e); p; p = p->parent_element()) {
    if (p->is_of_type(block_svg::class_id())) {
      if (out) {
        // The element is returned even when its layout data is missing or of another class; the
        // record is then null, so callers must test both.
        block_svg* r = static_cast<block_svg*>(p);
        *out = r->ldata && r->ldata->is_of_type(block_svg::layout_data::class_id()) ? &r->svg_data() : nullptr;
      }
      return p;
    }
    if (p->is_of_type(svg_document::class_id())) {
      if (out) *out = &static_cast<svg_document*>(p)->svg_record;
      return p;
    }
  }
  if (out) *out = nullptr;
  return nullptr;
}

element* svg_element_by_id(element* root, tool::slice<char16_t> id) {
  if (!root || !id.length) return nullptr;
  if (document* d = root->get_document()) {
    element* e = d->find_by_id(tool::ustring(id));
    // With duplicate ids the document may answer with an element outside this root, so its
    // ancestors are walked to confirm it; otherwise the subtree search below decides.
    if (e && e != root && e->attributes.get(symbol_v(ATTR_ID)).chars() == id)
      for (element* p = e->parent_element(); p; p = p->parent_element())
        if (p == root) return e;
  }
  return root->find_by_id(id, false, false);
}

element* setup_svg_layout(view* v, element* e) { return block_svg::setup(v, e); }

element* block_svg::setup(view* v, element* e) { return setup_layout<block_svg, flow_svg, layout_data>(e); }

block_svg::layout_data& block_svg::svg_data() const {
  // One static record stands in for all elements without layout data of this class, so whatever is
  // written to it is shared between them.
  static layout_data none;
  if (ldata && ldata->is_of_type(layout_data::class_id())) return *static_cast<layout_data*>(ldata.ptr());
  return none;
}

bool block_svg::on_attr_changed(view* v, symbol_v name) {
  svg_data().dirty = 1;
  return block::on_attr_changed(v, name);
}

bool block_svg::on_attr_removed(view* v, symbol_v name) {
  svg_data().dirty = 1;
  return block::on_attr_removed(v, name);
}

void block_svg::measure(view* v) {
  layout_data& d = svg_data();
  if (&d != ldata.ptr()) return;
  auto publish = [&d] {
    d.dim_min.x = 0;
    d.dim_min.y = 0;
    d.dim_max.x = svg_layout_side(d.size.x);
    d.dim_max.y = svg_layout_side(d.size.y);
  };
  // Restores the minimum and maximum from the stored size even when the early return follows; the
  // second call publishes the freshly read size.
  publish();
  if (&used_style_of(v, this) == d.measured_style && !d.dirty) return;
  d.read_attributes(v, this);
  publish();
}

// The range is tested before the cast because converting an out-of-range float to int is
// undefined. 20.7 gives 20, 1e38 gives 16384, and NaN gives 0.
int svg_layout_side(float size) {
  if (!(size > 0)) return 0;
  return size < float(svg_max_layout_side) ? int(size) : svg_max_layout_side;
}

tool::int_v svg_natural_pixels(view* v, float dips, bool horizontal) {
  if (!(dips > 0)) return tool::int_v();
  gool::resolution_provider& rp = v ? static_cast<gool::resolution_provider&>(*v) : gool::default_resolution_provider();
  // Both axes are converted because the resolution may differ between them; the flag picks one.
  const gool::geom::size_t<float> px = rp.to_pixels(dips, dips);
  return tool::int_v(svg_layout_side(horizontal ? px.x : px.y));
}

tool::int_v block_svg::get_intrinsic_width(view* v) {
  measure(v);
  return svg_natural_pixels(v, svg_data().viewbox_size.x, true);
}

tool::int_v block_svg::get_intrinsic_height(view* v) {
  measure(v);
  return svg_natural_pixels(v, svg_data().viewbox_size.y, false);
}

// Returns the content height, which does not depend on the width given. The record is updated in
// place by measure, so the reference taken before it stays current.
int block_svg::layout_width(view* v, int w) {
  layout_data& d = svg_data();
  measure(v);
  if (w != d.dim.x) {
    d.dim.x = w;
    const gool::geom::rect_t<int> c = client_rect(v);
    d.layout_dim.x = c.p2.x - c.p1.x;
    d.dim_min.y = 0;
  }
  return svg_layout_side(d.size.y);
}

int block_svg::layout_height(view* v, int h) {
  layout_data& d = svg_data();
  if (h != d.dim.y) {
    d.dim.y = h;
    const gool::geom::rect_t<int> c = client_rect(v);
    d.layout_dim.y = c.p2.y - c.p1.y;
  }
  // The counterpart of layout_width: it answers with the stored width and does not measure, so the
  // width has to be laid out first.
  return d.dim.x;
}

gool::affine_mtx block_svg::content_transform() const {
  const layout_data& d = svg_data();
  // Uses the laid-out box, not the measured size, so the result is meaningful only after both
  // layout calls have stored their dimensions.
  return d.aspect.viewport_transform(d.viewbox_rect(), gool::rectf(0, 0, float(d.dim.x), float(d.dim.y)));
}

// Truncation goes toward zero and loses the fraction, so a round trip may not return the same
// point: at scale 2 with no offset, 5 becomes 2 and comes back as 4.
gool::geom::point_t<int> block_svg::svg_from_box(gool::geom::point_t<int> p) {
  const gool::pointf q = content_transform().inverse_apply(gool::pointf(float(p.x), float(p.y)));
  return gool::geom::point_t<int>(int(q.x), int(q.y));
}

gool::geom::point_t<int> block_svg::svg_to_box(gool::geom::point_t<int> p) {
  const gool::pointf q = content_transform().apply(gool::pointf(float(p.x), float(p.y)));
  return gool::geom::point_t<int>(int(q.x), int(q.y));
}

}  // namespace html
