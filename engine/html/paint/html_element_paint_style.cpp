/*
 * Turns an element's used style into the stroke and fill answers that the graphics asks for while
 * drawing a vector image. The constructor evaluates lengths and builds the gradient brush once,
 * while colours are read from the style at each call. apply_path_paint wraps both steps for a
 * single drawing.
 */
#include "engine/html/paint/html_element_paint_style.h"

#include "engine/html/paint/html_gradient_brush.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_style_record.h"

namespace html {

element_paint_style::element_paint_style(view* v, element* e, const style& s, const gool::geom::rect_t<int>& dst)
    : _s(s) {
  if (s.stroke_width.is_defined()) _stroke_width = pixels(v, e, s.stroke_width).eval_x();
  // The keyword codes of stroke-linecap and stroke-linejoin are the
  // graphics' own.
  if (s.stroke_linecap.is_defined()) _cap = gool::line_cap(s.stroke_linecap.val());
  if (s.stroke_linejoin.is_defined()) _join = gool::line_join(s.stroke_linejoin.val());
  if (s.stroke_dasharray.is_array()) {
    for (const tool::value& item : s.stroke_dasharray.get_array()->elements) {
      const float d = pixels(v, e, length_v(item)).eval_x();
      if (d < 0) {
        // A negative length makes the whole pattern invalid: solid.
        _dashes.clear();
        // Later items are not read: 4, -1, 2 pushes 4, clears it at -1 and stops, leaving the
        // array empty.
        break;
      }
      _dashes.push(d);
    }
  }
  if (s.stroke_miterlimit.is_defined()) _miter = s.stroke_miterlimit.val();
  // Only an offset in pixels is honoured; other kinds start at 0.
  if (s.stroke_dashoffset.unit == unit_type::px) _dash_offset = float(s.stroke_dashoffset.num()) / 1000.0f;
  // Without a gradient _fill stays unset, leaving fill_color() to describe the fill.
  if (s.fill_gradient) make_gradient_brush(_fill, v, dst, e, s.fill_gradient.ptr());
}

float apply_path_paint(gool::graphics* gx, view* v, element* e, const style& s, int width, int height, bool solid,
                       int opacity, float scale) {
  const gool::geom::rect_t<int> box(0, 0, width, height);
  const element_paint_style ps(v, e, s, box);
  // Opacity of 255 or more is passed as -1, while 128 goes through unchanged.
  return gool::prepare_stroke_fill(gx, ps, gool::rectf(box), solid, opacity >= 255 ? -1 : opacity, scale);
}

// These read through the reference _s, so the style must outlive this object.
gool::color_v element_paint_style::stroke_color() const { return _s.stroke; }
gool::color_v element_paint_style::text_color() const { return _s.color; }
gool::color_v element_paint_style::fill_color() const { return _s.fill; }

}  // namespace html
