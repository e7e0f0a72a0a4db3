// html::pixels: a length bound to one element in one view and a base box,
// answering device pixels along either axis. Layout, measurement and
// drawing build one on the stack whenever they need a length in pixels.
//
// - Point-based units (in, cm, mm, pt, pc, em, ex, rem) become thousandths
//   of a point and then pixels at the view's resolution: pt / 72 * ppi.
// - px are DIPs (1/96 inch) when the view says CSS pixels scale with the
//   resolution, else device pixels; DIP values are rounded to whole device
//   pixels before the zoom applies.
// - The zoom factor: when the element has a parent and both its style and
//   its parent's style define "zoom", the parent's zoom multiplies the
//   point-based, DIP, number and system-metric results.
// - Percentages (pr) are of the base box; a missing base on the root falls
//   back to the view's screen box, on any other element it gives 0.
// - Viewport units mark the view's viewport_units_used.
// - min-content and max-content read the element's layout record.
//
// html::dips answers the same in DIPs; html::image_position_pixels answers
// percentages as the position of an image inside the box (box minus image).
//
// Nothing fails: a missing piece (an em while the font size is not in
// points, a percentage without a base) gives 0. The view may be null: the
// process-wide resolution provider stands in for it.
//
// Every answer lies within plus or minus max_length_pixels, and NaN is 0:
// the conversions below hold their results there, however the length was
// computed.
#pragma once

#include <cstdint>

#include "engine/gool/gool_geom.h"
#include "engine/html/base/html_mul_div.h"
#include "engine/html/style/html_layout_values.h"
#include "engine/html/style/html_length.h"
#include "engine/tool/tl_handle.h"

namespace gool {
class resolution_provider;
}

namespace html {

class element;
class view;

// The largest length in pixels a style yields. A px length holds at most
// 2^31 - 1 thousandths, so 2147483 whole pixels; larger results (a calc()
// whose arithmetic overflowed to infinity, a million inches, a zoom of 1e39)
// measure like that length. Layout adds a box's margins, borders, paddings
// and size in int, and the drawing back end keeps coordinates in 24.8 fixed
// point: both stay far from their limits.
inline constexpr float max_length_pixels = 2147483.0f;

// A pixel result held within max_length_pixels; NaN gives 0.
inline float bounded_pixels(float px) {
  if (!(px == px)) return 0;
  return px > max_length_pixels ? max_length_pixels : px < -max_length_pixels ? -max_length_pixels : px;
}

// The same, to the nearest integer (halves away from zero).
inline int bounded_whole_pixels(float px) { return round_to_int(bounded_pixels(px)); }

// The pixels of what a calc() expression gave (html::eval_expression): a
// length (thousandths of its unit, ppx after the evaluation) or an
// integer; false for anything else (undefined after a division by zero,
// text, null).
bool expression_result_pixels(const tool::value& result, float& out);

struct pixels {
  pixels(view* v, element* e, const length_v& l, gool::geom::size_t<int> base = gool::geom::size_t<int>());
  virtual ~pixels();

  virtual float eval_x();
  virtual float eval_y();
  virtual float percent_of_width(float p);
  virtual float percent_of_height(float p);
  // eval_x / eval_y to the nearest integer, halves away from zero.
  int width();
  int height();

  view* pview;
  tool::handle<element> elem;
  length_v len;
  gool::geom::size_t<int> base;

 protected:
  gool::resolution_provider& provider() const;
  // The length along the axis, held within max_length_pixels.
  float eval(bool horizontal);
  float unbounded_eval(bool horizontal);
  // A point value (thousandths) in pixels for the axis, zoomed.
  float points_to_pixels(double pt1000, bool horizontal);
  // A DIP value rounded to device pixels for the axis, zoomed.
  float dips_to_pixels(double dips, bool horizontal);
  float zoomed(float v) const;
  float font_points(bool of_document) const;
};

struct dips : pixels {
  using pixels::pixels;
  float eval_x() override;
  float eval_y() override;
};

struct image_position_pixels : pixels {
  image_position_pixels(view* v, element* e, const length_v& l, gool::geom::size_t<int> base,
                        gool::geom::size_t<int> image)
      : pixels(v, e, l, base), image_size(image) {}
  float percent_of_width(float p) override;
  float percent_of_height(float p) override;
  gool::geom::size_t<int> image_size;
};

// pixels(v, e, l, base).width() and .height(), answered without building
// the object for the lengths layout meets most (unset, px, device pixels,
// percentages, DIPs, the border keywords); every other length goes
// through pixels.
int pixel_width(view* v, element* e, const length_v& l, gool::geom::size_t<int> base = gool::geom::size_t<int>());
int pixel_height(view* v, element* e, const length_v& l, gool::geom::size_t<int> base = gool::geom::size_t<int>());

// Many lengths of one element in one view, each answered as pixel_width
// and pixel_height answer it; the view's px mode and resolution and the
// element's zoom are asked once, when a length first needs them. For the
// span of one measurement: nothing they depend on may change meanwhile.
class pixel_reader {
 public:
  pixel_reader(view* v, element* e) : v(v), e(e) {}
  // The same, given the packed values of the element's used style: when
  // they set no zoom, the element's zoom is known to be none without
  // asking (a zoom applies only where the element sets one itself).
  pixel_reader(view* v, element* e, const layout_values& own) : v(v), e(e) {
    if (!(own.flags & layout_values::ZOOM_SET)) zoom_known = 0;
  }
  int width(const length_v& l, gool::geom::size_t<int> base = gool::geom::size_t<int>()) {
    float f;
    if (quick(l, base, true, f)) return bounded_whole_pixels(f);
    return slow(l, base, true);
  }
  int height(const length_v& l, gool::geom::size_t<int> base = gool::geom::size_t<int>()) {
    float f;
    if (quick(l, base, false, f)) return bounded_whole_pixels(f);
    return slow(l, base, false);
  }
  // A length of the element's packed layout values (html_layout_values.h):
  // a whole one is answered from its unit and payload, any other from the
  // record's length of the slot. The record `s` is the one the values
  // belong to.
  int width(const short_length& l, const style& s, int slot, gool::geom::size_t<int> base = gool::geom::size_t<int>()) {
    return packed(l, s, slot, base, true);
  }
  int height(const short_length& l, const style& s, int slot,
             gool::geom::size_t<int> base = gool::geom::size_t<int>()) {
    return packed(l, s, slot, base, false);
  }
  // A whole px length, given by its payload (thousandths), along the axis:
  // what width() and height() answer for it.
  int whole_px(int32_t value, bool horizontal) {
    // Zero pixels are zero at any resolution and zoom.
    if (value == 0) return 0;
    if (px_in_dips < 0) ask_px_mode();
    if (!px_in_dips) return bounded_whole_pixels(float(double(value) / 1000));
    return whole_dips(double(value) / 1000, horizontal);
  }

 private:
  int packed(const short_length& l, const style& s, int slot, gool::geom::size_t<int> base, bool horizontal) {
    float f;
    // The commonest length: quick's px case, without rounding twice what
    // already is whole.
    if (l.whole && l.unit == unit_type::px) return whole_px(l.value, horizontal);
    if (l.whole && quick(l.unit, l.value, base, horizontal, f)) return bounded_whole_pixels(f);
    const length_v& full = length_of(s, slot);
    if (quick(full, base, horizontal, f)) return bounded_whole_pixels(f);
    return slow(full, base, horizontal);
  }
  bool quick(const length_v& l, gool::geom::size_t<int> base, bool horizontal, float& out) {
    return quick(l.unit, l.num(), base, horizontal, out);
  }
  // pixels::eval for the lengths it answers without an object, in the
  // same arithmetic; false for every other length.
  bool quick(unit_type unit, int32_t num, gool::geom::size_t<int> base, bool horizontal, float& out) {
    const double number = double(num);
    switch (unit) {
      case unit_type::undefined: out = 0; return true;
      case unit_type::px:
        // Zero pixels are zero at any resolution and zoom.
        if (number == 0) {
          out = 0;
          return true;
        }
        if (px_in_dips < 0) ask_px_mode();
        out = px_in_dips ? dips(number / 1000, horizontal) : float(number / 1000);
        return true;
      case unit_type::keyword:
        switch (num) {
          case LK_NONE:
          case LK_AUTO: out = 0; return true;
          case LK_THIN: out = dips(1, horizontal); return true;
          case LK_MEDIUM: out = dips(2, horizontal); return true;
          case LK_THICK: out = dips(3, horizontal); return true;
          default: return false;
        }
      case unit_type::dip:
        if (number == 0) {
          out = 0;
          return true;
        }
        out = dips(number / 1000, horizontal);
        return true;
      case unit_type::ppx: out = float(number / 1000); return true;
      case unit_type::pr: out = percent(float(number / 1000), base, horizontal); return true;
      default: return false;
    }
  }
  // pixels::dips_to_pixels: the provider's to_pixels, rounded, zoomed.
  float dips(double d, bool horizontal) {
    if (!have_ppi) ask_ppi();
    const float x = float(d);
    const float px = horizontal ? x * float(ppi.x) / 96 : x * float(ppi.y) / 96;
    return zoomed(float(round_to_int(px)));
  }
  // bounded_whole_pixels(dips(d, horizontal)). Without a zoom the second
  // rounding changes nothing: below 2^24 a float holds every integer, and
  // the bound lies below that.
  int whole_dips(double d, bool horizontal) {
    if (!have_ppi) ask_ppi();
    const float x = float(d);
    const float px = horizontal ? x * float(ppi.x) / 96 : x * float(ppi.y) / 96;
    const int32_t n = round_to_int(px);
    if (zoom_known < 0) ask_zoom();
    return bounded_whole_pixels(zoom_known ? float(n) * zoom : float(n));
  }
  // pixels::zoomed.
  float zoomed(float x) {
    if (zoom_known < 0) ask_zoom();
    return zoom_known ? x * zoom : x;
  }
  float percent(float p, gool::geom::size_t<int> base, bool horizontal);
  int slow(const length_v& l, gool::geom::size_t<int> base, bool horizontal);
  void ask_px_mode();
  void ask_ppi();
  void ask_zoom();

  view* v;
  element* e;
  int8_t px_in_dips = -1;  // -1 not asked yet
  bool have_ppi = false;
  gool::geom::size_t<int> ppi;
  int8_t zoom_known = -1;  // -1 not asked yet, 0 no zoom, 1 zoom by `zoom`
  float zoom = 1;
};

// A calc() font size of the element as points (unit pt), evaluated as its
// parent sees lengths, so that em and percentages inside it are of the
// parent's font size (`parent_size`), as they are in every relative font
// size. The pixels it gives are held within 0 and max_length_pixels and
// taken at the view's vertical resolution. Undefined when the expression
// gives no number of pixels (1px / 0): the declaration is then invalid,
// and the caller keeps the parent's size.
length_v calc_font_size(view* v, element* e, const length_v& size, const length_v& parent_size);

// The font-size keyword table in tenths of a point, xx-small to xx-large.
extern const int font_size_table[7];

// The pixel evaluation in the form of the length conversions' hook
// (html::set_pixel_evaluator): a base of `base` both ways.
float evaluate_pixels(view* v, element* e, const length_v& l, int base, bool horizontal);

}  // namespace html
