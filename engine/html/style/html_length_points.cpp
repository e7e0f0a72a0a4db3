// Lengths to points and to whole pixels without an element: the font-size
// resolution and the integer readers of code that has no element at hand.
#include "engine/gool/gool_resolution.h"
#include "engine/html/base/html_mul_div.h"
#include "engine/html/style/html_length.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

// Thousandths of a point in whole device pixels at the provider's
// vertical resolution.
int points_to_pixels(int32_t pt1000, gool::resolution_provider& rp) { return mul_div(pt1000, rp.ppi().y, 72000); }

// Callers widen to 64 bits before multiplying, so a product too large for a payload stops at the
// 32-bit limit instead of wrapping to the other sign.
int32_t saturate(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v); }

// The point value (thousandths) of an absolute unit, or false.
bool absolute_points(const length_v& l, int32_t& out) {
  // The ratios give 72 points an inch: 2.54cm is 2540 * 7200 / 254 = 72000, and 25.4mm is 25400 *
  // 7200 / 2540, the same. `out` is written only when the answer is true.
  switch (l.unit) {
    case unit_type::in: out = saturate(int64_t(l.num()) * 72); return true;
    case unit_type::cm: out = mul_div(l.num(), 7200, 254); return true;
    case unit_type::mm: out = mul_div(l.num(), 7200, 2540); return true;
    case unit_type::pt: out = l.num(); return true;
    case unit_type::pc: out = saturate(int64_t(l.num()) * 12); return true;
    case unit_type::dip: out = mul_div(l.num(), 72, 96); return true;
    default: return false;
  }
}

// Relies on the seven size codes being consecutive: callers subtract LK_XX_SMALL from a code that
// passes and index font_size_table with the result, 0 to 6.
bool is_font_size_keyword(int code) { return code >= LK_XX_SMALL && code <= LK_XX_LARGE; }

}  // namespace

// Each case either leaves points in `pts`, leaves device pixels in `device` for the shared
// conversion at the end, or returns early with the length already final. The base's payload is
// read as thousandths of a point without checking its unit, so resolve the base first.
void length_v::to_points(view* v, const length_v& base_font) {
  gool::resolution_provider& rp = v ? static_cast<gool::resolution_provider&>(*v) : gool::default_resolution_provider();
  const int32_t base_points = base_font.num();
  int32_t device = 0;  // thousandths of a device pixel, for the cases that end there
  bool in_device = false;
  int32_t pts = 0;
  switch (unit) {
    case unit_type::em:
    // Both factors are in thousandths, so one thousand is divided out: 1.5em of 12pt is 1500 *
    // 12000 / 1000 = 18000. Percent divides by a further 100, ex by a further 2.
    case unit_type::rem: pts = mul_div(num(), base_points, 1000); break;
    case unit_type::ex: pts = mul_div(num(), base_points, 2000); break;
    case unit_type::pr: pts = mul_div(num(), base_points, 100000); break;
    case unit_type::size_step: {
      // The table is in tenths of a point. The search stops at the first entry not below the base,
      // or at 7 when all are smaller; the limit after adding the step keeps the index within 0 to
      // 6.
      const int tenths = base_font.pt_tenths();
      int i = 0;
      while (i < 7 && font_size_table[i] < tenths) ++i;
      i = tool::limit(i + num(), 0, 6);
      pts = font_size_table[i] * 100;
      break;
    }
    case unit_type::keyword:
      if (is_font_size_keyword(num())) {
        pts = font_size_table[num() - LK_XX_SMALL] * 100;
      } else if (num() == LK_INHERIT) {
        *this = base_font;
        // The copy brings the base's unit and bounds along, so the final set_raw must not run.
        return;
      } else {
        // Every other keyword is asked of the provider as a system metric in whole pixels, scaled
        // here to thousandths.
        device = saturate(int64_t(rp.system_metric(num())) * 1000);
        in_device = true;
      }
      break;
    case unit_type::px:
      // With px as dips, 16px is 16000 * 72 / 96 = 12000, 12pt at any resolution; otherwise the
      // result depends on the provider's ppi.
      if (rp.px_in_dips())
        pts = mul_div(num(), 72, 96);
      else
        device = num(), in_device = true;
      break;
    case unit_type::pr_view_width:
    case unit_type::pr_view_height:
    case unit_type::pr_view_min:
    case unit_type::pr_view_max: {
      if (v) v->viewport_units_used = 1;
      const gool::geom::size_t<int> vs = rp.viewport_size();
      int side = vs.x;
      if (unit == unit_type::pr_view_height)
        side = vs.y;
      else if (unit == unit_type::pr_view_min)
        side = tool::min(vs.x, vs.y);
      else if (unit == unit_type::pr_view_max)
        side = tool::max(vs.x, vs.y);
      // The payload is thousandths of a percent, so dividing by 100 leaves thousandths of a pixel:
      // 50vw of 1000 is 50000 * 1000 / 100 = 500000.
      device = mul_div(num(), side, 100);
      in_device = true;
      break;
    }
    case unit_type::number:
    case unit_type::ppx: device = num(), in_device = true; break;
    case unit_type::sp:
    case unit_type::ch:
    case unit_type::undefined: *this = base_font; return;
    case unit_type::expression: TOOL_REPORT("false"); return;
    case unit_type::pr_width:
    case unit_type::pr_height: return;
    default:
      if (!absolute_points(*this, pts)) return;
      break;
  }
  // Uses the vertical resolution, as points_to_pixels does: 20 device pixels at 96 ppi give 20000
  // * 72 / 96 = 15000, 15pt.
  if (in_device) pts = mul_div(device, 72, rp.ppi().y);
  // Clears first, so a resolved length loses its bounds, even one that was already in pt.
  set_raw(unit_type::pt, pts);
}

int length_v::pixels_int(const length_v& base_font, int base_width, int base_height, bool vertical,
                         gool::resolution_provider* given) const {
  gool::resolution_provider& rp = given ? *given : gool::default_resolution_provider();
  int32_t pts = 0;
  switch (unit) {
    case unit_type::em:
    case unit_type::ex: {
      const int64_t div = unit == unit_type::ex ? 2000 : 1000;
      // A pt base stays in thousandths of a point until the last step. Any other base is first
      // reduced to whole pixels, 0 if it needs a base itself, and the scaled result is truncated.
      if (base_font.unit == unit_type::pt)
        return points_to_pixels(saturate(int64_t(num()) * base_font.num() / div), rp);
      return saturate(int64_t(base_font.pixels_int_or(0)) * num() / div);
    }
    // Integer division drops the fraction, unlike whole_units, which rounds away from zero: 33.3%
    // of 100 is 33.
    case unit_type::pr: return saturate(int64_t(vertical ? base_height : base_width) * num() / 100000);
    case unit_type::pr_width: return saturate(int64_t(base_width) * num() / 100000);
    case unit_type::pr_height: return saturate(int64_t(base_height) * num() / 100000);
    case unit_type::pr_view_width:
    case unit_type::pr_view_height:
    case unit_type::pr_view_min:
    case unit_type::pr_view_max: {
      if (!given) return 0;
      const gool::geom::size_t<int> vs = given->viewport_size();
      int side = vs.x;
      if (unit == unit_type::pr_view_height)
        side = vs.y;
      else if (unit == unit_type::pr_view_min)
        side = tool::min(vs.x, vs.y);
      else if (unit == unit_type::pr_view_max)
        side = tool::max(vs.x, vs.y);
      return saturate(int64_t(side) * num() / 100000);
    }
    case unit_type::keyword:
      // Medium is a line thickness here, between thin and thick, not the font size that to_points
      // makes of the same code.
      switch (num()) {
        case LK_THIN: return int(rp.to_pixels(1, 1).y);
        case LK_MEDIUM: return int(rp.to_pixels(2, 2).y);
        case LK_THICK: return int(rp.to_pixels(3, 3).y);
        default: return rp.system_metric(num());
      }
    case unit_type::px:
      if (rp.px_in_dips()) return points_to_pixels(mul_div(num(), 72, 96), rp);
      return whole_units(num());
    case unit_type::ppx: return whole_units(num());
    case unit_type::size_step: TOOL_REPORT("false"); return 0;
    case unit_type::expression: TOOL_REPORT("0"); return 0;
    default:
      if (absolute_points(*this, pts)) return points_to_pixels(pts, rp);
      return 0;
  }
}

int length_v::pixels_int_or(int def) const {
  gool::resolution_provider& rp = gool::default_resolution_provider();
  int32_t pts = 0;
  switch (unit) {
    case unit_type::keyword:
      // The thickness cases must come before the font-size test, because LK_MEDIUM also lies in
      // the font-size range and would otherwise be looked up in the table.
      switch (num()) {
        case LK_THIN: return 1;
        case LK_MEDIUM: return 2;
        case LK_THICK: return 3;
        default:
          if (is_font_size_keyword(num())) return points_to_pixels(font_size_table[num() - LK_XX_SMALL] * 100, rp);
          // Only the metric codes reach the provider; others, such as auto, give the caller's
          // default.
          if (num() >= LK_SYSTEM_SCROLLBAR_HEIGHT && num() <= LK_WINDOW_FRAME_WIDTH) return rp.system_metric(num());
          return def;
      }
    case unit_type::px:
    case unit_type::number:
    // All three units count as device pixels here, without asking px_in_dips.
    case unit_type::ppx: return whole_units(num());
    case unit_type::size_step: TOOL_REPORT("false"); return 0;
    default:
      if (absolute_points(*this, pts)) return points_to_pixels(pts, rp);
      // Reached by relative units, percentages, viewport units, shares, expressions and undefined
      // lengths.
      return def;
  }
}

}  // namespace html
