/*
 * Turns lengths into device pixels along two paths that must agree. The pixels object evaluates
 * any unit, with its result bounded by eval() and then rounded by width() and height(). The
 * pixel_reader remembers the px mode, resolution and zoom, answers the common units inline, and
 * leaves the rest to slow(), which builds a pixels. A change to rounding, zoom or percentages on
 * one path therefore has to be made on the other as well.
 */
#include "engine/html/style/html_pixels.h"

#include <cmath>

#include "engine/gool/gool_resolution.h"
#include "engine/html/base/html_mul_div.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_calc_env.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/eval/tl_conduit.h"

namespace html {

const int font_size_table[7] = {75, 100, 120, 140, 180, 240, 360};

namespace {

// Gives 0 without a layout record or while the size is undefined, so a min-content or max-content
// length read before measurement counts as nothing.
float layout_size_of(const element* e, bool max, bool horizontal) {
  if (!e || !e->ldata) return 0;
  const int_v_pair& p = max ? e->ldata->dim_max : e->ldata->dim_min;
  const tool::int_v& v = horizontal ? p.x : p.y;
  return v.is_defined() ? float(v._v) : 0.0f;
}

}  // namespace

namespace {
gool::resolution_provider& provider_of(view* v) {
  if (v) return *v;
  return gool::default_resolution_provider();
}
}  // namespace

void pixel_reader::ask_px_mode() { px_in_dips = provider_of(v).px_in_dips() ? 1 : 0; }

void pixel_reader::ask_ppi() {
  ppi = provider_of(v).get_ppi();
  have_ppi = true;
}

void pixel_reader::ask_zoom() {
  // Set first, so that each early return below leaves "no zoom" as a remembered answer and the
  // styles are not read again.
  zoom_known = 0;
  element* parent = e ? e->parent_element() : nullptr;
  if (!parent) return;
  // The element's own zoom first: most set none, and then the parent's
  // style is not read.
  const layout_values& own = used_style_of(v, e).layout();
  if (!(own.flags & layout_values::ZOOM_SET)) return;
  const layout_values& ps = used_style_of(v, parent).layout();
  // The factor is the parent's zoom, not the element's own: an own zoom of 2 under a parent's 1.5
  // gives 1.5.
  if (ps.flags & layout_values::ZOOM_SET) {
    zoom_known = 1;
    zoom = ps.zoom;
  }
}

// pixels::percent_of_width and percent_of_height.
float pixel_reader::percent(float p, gool::geom::size_t<int> base, bool horizontal) {
  int b = horizontal ? base.x : base.y;
  // A base of 0 is taken as missing, so a parentless element whose box really is 0 wide is
  // measured against the screen box too.
  if (b == 0 && e && !e->parent_element() && v)
    b = horizontal ? v->get_screen_box().width() : v->get_screen_box().height();
  return float(b) * p / 100.0f;
}

// The result is already bounded and rounded by pixels, so width() and height() of the reader
// return it unchanged.
int pixel_reader::slow(const length_v& l, gool::geom::size_t<int> base, bool horizontal) {
  pixels px(v, e, l, base);
  return horizontal ? px.width() : px.height();
}

// The reader lives for this one call, so nothing is remembered between calls; code measuring many
// lengths of one element should hold a reader itself.
int pixel_width(view* v, element* e, const length_v& l, gool::geom::size_t<int> base) {
  return pixel_reader(v, e).width(l, base);
}

int pixel_height(view* v, element* e, const length_v& l, gool::geom::size_t<int> base) {
  return pixel_reader(v, e).height(l, base);
}

pixels::pixels(view* v, element* e, const length_v& l, gool::geom::size_t<int> b)
    : pview(v), elem(e), len(l), base(b) {}

pixels::~pixels() = default;

gool::resolution_provider& pixels::provider() const {
  if (pview) return *pview;
  return gool::default_resolution_provider();
}

// Reads from the full style records what pixel_reader::ask_zoom reads from the packed flags; the
// two conditions have to stay equal.
float pixels::zoomed(float v) const {
  if (!elem) return v;
  element* parent = elem->parent_element();
  if (!parent) return v;
  const style& own = used_style_of(pview, elem);
  const style& ps = used_style_of(pview, parent);
  if (own.zoom.is_defined() && ps.zoom.is_defined()) return v * ps.zoom._v;
  return v;
}

// Takes thousandths of a point, hence 72000 to the inch: 12pt arrives as 12000 and at 96 ppi gives
// 16 pixels. Unlike DIPs, the result is not rounded before the zoom.
float pixels::points_to_pixels(double pt1000, bool horizontal) {
  const gool::geom::size_t<int> ppi = provider().ppi();
  return zoomed(float(pt1000) / 72000.0f * float(horizontal ? ppi.x : ppi.y));
}

float pixels::dips_to_pixels(double d, bool horizontal) {
  const gool::geom::size_t<float> px = provider().to_pixels(float(d), float(d));
  // Rounding before the zoom matters: 1 DIP at 144 ppi is 1.5 pixels, rounds to 2, and under a
  // zoom of 1.5 becomes 3 rather than 2.25.
  return zoomed(float(round_to_int(horizontal ? px.x : px.y)));
}

// The font size in thousandths of a point: the element's, or for rem its
// document's (the element's own without a document); 0 when the size is
// not absolute yet.
float pixels::font_points(bool of_document) const {
  if (!elem) return 0;
  const element* source = elem;
  if (of_document)
    if (document* d = elem->get_document()) source = d;
  const length_v& fs = used_style_of(pview, source).font_size;
  switch (fs.unit) {
    case unit_type::pt: return float(fs.num());
    // A size an author gives in another absolute unit (16px, the common
    // case) is measured as the font itself is, then taken to points.
    case unit_type::px:
    case unit_type::dip:
    case unit_type::ppx:
    case unit_type::in:
    case unit_type::cm:
    case unit_type::mm:
    case unit_type::pc: {
      const gool::geom::size_t<int> ppi = provider().ppi();
      if (ppi.y <= 0) return 0;
      pixels size(pview, const_cast<element*>(source), fs, base);
      // None of the units listed above comes back to font_points, so this evaluation cannot
      // recurse endlessly. With px as device pixels at 96 ppi, 16px gives 16 * 72000 / 96 = 12000,
      // which is 12pt.
      return size.unbounded_eval(false) * 72000.0f / float(ppi.y);
    }
    default: return 0;
  }
}

// On false `out` is left untouched, so callers have to test the result before using it.
bool expression_result_pixels(const tool::value& result, float& out) {
  if (result.is_length())
    out = float(double(result._i()) / 1000);
  else if (result.is_int())
    out = float(result._i());
  else
    return false;
  return true;
}

float pixels::eval(bool horizontal) { return bounded_pixels(unbounded_eval(horizontal)); }

// Stored numbers are thousandths of their unit, which is why the branches divide by 1000, or by
// 100000 for percentages. The result may still be infinite or NaN; eval() bounds it.
float pixels::unbounded_eval(bool horizontal) {
  const double number = double(len.num());
  switch (len.unit) {
    case unit_type::ex:
      // The x-height of the element's font; half an em where the font
      // cannot tell.
      if (pview && elem) {
        gool::font* f = pview->get_font(const_cast<style*>(&used_style_of(pview, elem)));
        // The font's ex_height is preferred and x_height stands in when that is not positive; if
        // neither is, control falls through to the em arithmetic with a divisor of 2000.
        const float x = f ? (f->ex_height > 0 ? f->ex_height : float(f->x_height)) : 0.0f;
        if (x > 0) return x * float(number / 1000);
      }
      [[fallthrough]];
    case unit_type::em:
    case unit_type::rem: {
      const double fs = font_points(len.unit == unit_type::rem);
      if (fs == 0) return 0;
      // The product is 64-bit and the division truncates, as the integer
      // evaluation does.
      const int64_t pt1000 = int64_t(len.num()) * int64_t(fs) / (len.unit == unit_type::ex ? 2000 : 1000);
      return points_to_pixels(double(pt1000), horizontal);
    }
    case unit_type::in: return points_to_pixels(number * 72, horizontal);
    // Centimetres go to thousandths of a point: 2.54cm is 2540 * 7200 / 254 = 72000, one inch.
    case unit_type::cm: return points_to_pixels(mul_div(len.num(), 7200, 254), horizontal);
    case unit_type::mm: return points_to_pixels(mul_div(len.num(), 7200, 2540), horizontal);
    case unit_type::pt: return points_to_pixels(number, horizontal);
    case unit_type::pc: return points_to_pixels(number * 12, horizontal);
    case unit_type::px:
      if (provider().px_in_dips()) return dips_to_pixels(number / 1000, horizontal);
      return float(number / 1000);
    case unit_type::dip: return dips_to_pixels(number / 1000, horizontal);
    // Device pixels skip the zoom, while a bare number, otherwise measured the same way, takes it.
    case unit_type::ppx: return float(number / 1000);
    case unit_type::number: return zoomed(float(number / 1000));
    case unit_type::ch: {
      if (!pview || !elem) return 0;
      gool::font* f = pview->get_font(const_cast<style*>(&used_style_of(pview, elem)));
      return f ? f->zero_advance() * float(number / 1000) : 0.0f;
    }
    case unit_type::pr:
      // These calls are virtual: image_position_pixels changes what a percentage means by
      // overriding them, and only this unit goes through them.
      return horizontal ? percent_of_width(float(number / 1000)) : percent_of_height(float(number / 1000));
    case unit_type::pr_width: return float(number) * float(elem ? elem->dim().x : 0) / 100000.0f;
    case unit_type::pr_height: {
      // Horizontally the element's present height serves. Vertically the references are tried in
      // order: a definite height from the style, the base, then the max-content height.
      if (horizontal) return float(number) * float(elem ? elem->dim().y : 0) / 100000.0f;
      if (!elem) return 0;
      const length_v& h = used_style_of(pview, elem).height;
      if (h.is_definite()) {
        pixels own(pview, elem, h, elem->dim());
        return float(number) * zoomed(own.eval_y()) / 100000.0f;
      }
      // The integer division drops fractions: 12.5% of a base of 100 is 12500 * 100 / 100000 = 12.
      if (base.y > 0) return float(int64_t(base.y) * int64_t(len.num()) / 100000);
      // Without a definite height or a base the element's max-content
      // height is the reference; the percentage applies to it like it
      // does everywhere else.
      return float(number) * layout_size_of(elem, true, false) / 100000.0f;
    }
    case unit_type::pr_view_width:
    case unit_type::pr_view_height:
    case unit_type::pr_view_min:
    case unit_type::pr_view_max: {
      if (pview) pview->viewport_units_used = 1;
      const gool::geom::size_t<int> vs = provider().viewport_size();
      int side = vs.x;
      if (len.unit == unit_type::pr_view_height)
        side = vs.y;
      else if (len.unit == unit_type::pr_view_min)
        side = tool::min(vs.x, vs.y);
      else if (len.unit == unit_type::pr_view_max)
        side = tool::max(vs.x, vs.y);
      return float(number) * float(side) / 100000.0f;
    }
    case unit_type::expression: {
      auto* c = dynamic_cast<tool::eval::conduit*>(len.expression());
      // The cast also gives null when the expression is of another kind, so such a length measures
      // 0.
      if (!c || !elem) return 0;
      const tool::value r = eval_expression(elem, pview, c, horizontal, horizontal ? base.x : base.y);
      float px = 0;
      return expression_result_pixels(r, px) ? px : 0.0f;
    }
    case unit_type::keyword:
      switch (len.num()) {
        case LK_NONE:
        case LK_AUTO: return 0;
        // The 1, 2 and 3 DIPs are repeated in pixel_reader::quick; both lists have to stay alike.
        case LK_THIN: return dips_to_pixels(1, horizontal);
        case LK_MEDIUM: return dips_to_pixels(2, horizontal);
        case LK_THICK: return dips_to_pixels(3, horizontal);
        case LK_MIN_CONTENT: return layout_size_of(elem, false, horizontal);
        case LK_MAX_CONTENT: return layout_size_of(elem, true, horizontal);
        default: return zoomed(float(provider().system_metric(len.num())));
      }
    case unit_type::size_step: TOOL_REPORT("false"); return 0;
    default: return 0;
  }
}

float pixels::eval_x() { return eval(true); }
float pixels::eval_y() { return eval(false); }

float pixels::percent_of_width(float p) {
  int b = base.x;
  if (b == 0 && elem && !elem->parent_element() && pview) b = pview->get_screen_box().width();
  return float(b) * p / 100.0f;
}

float pixels::percent_of_height(float p) {
  int b = base.y;
  if (b == 0 && elem && !elem->parent_element() && pview) b = pview->get_screen_box().height();
  return float(b) * p / 100.0f;
}

int pixels::width() { return round_to_int(eval_x()); }
int pixels::height() { return round_to_int(eval_y()); }

// The qualified call avoids the virtual one, which would recurse. Since width() calls eval_x()
// virtually, it answers whole DIPs on this type: 3 device pixels at 144 ppi are 2.
float dips::eval_x() { return pixels::eval_x() * 96.0f / float(provider().ppi().x); }
float dips::eval_y() { return pixels::eval_y() * 96.0f / float(provider().ppi().y); }

// The same share of the image is taken off: 50% in a box of 200 with an image of 80 gives 100 - 40
// = 60. There is no fallback to the screen box here.
float image_position_pixels::percent_of_width(float p) {
  return float(base.x) * p / 100.0f - float(image_size.x) * p / 100.0f;
}

float image_position_pixels::percent_of_height(float p) {
  return float(base.y) * p / 100.0f - float(image_size.y) * p / 100.0f;
}

length_v calc_font_size(view* v, element* e, const length_v& size, const length_v& parent_size) {
  auto* c = dynamic_cast<tool::eval::conduit*>(size.expression());
  if (!c || !e) return length_v();
  // An element without a parent is its own judge.
  element* judge = e->parent_element() ? e->parent_element() : e;
  const int base = pixel_height(v, judge, parent_size);
  float px = 0;
  if (!expression_result_pixels(eval_expression(judge, v, c, false, base), px)) return length_v();
  // Negative results become 0, as a NaN does. 24 pixels at 96 ppi are then stored as 24 * 72 / 96
  // = 18 points.
  px = tool::max(0.0f, bounded_pixels(px));
  // Device pixels to thousandths of a point, as the font-size resolution
  // takes device pixels.
  return length_v(double(px) * 72.0 / double(provider_of(v).ppi().y), unit_type::pt);
}

float evaluate_pixels(view* v, element* e, const length_v& l, int b, bool horizontal) {
  pixels px(v, e, l, gool::geom::size_t<int>(b, b));
  return horizontal ? px.eval_x() : px.eval_y();
}

}  // namespace html
