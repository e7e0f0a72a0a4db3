#include "engine/gool/gool_graphics.h"

#include "engine/gool/gool_brush.h"

namespace gool {

namespace {

// The colour of a style colour, the current colour resolved to the text
// colour.
argb resolve(const color_v& c, const paint_style& style) {
  if (c.is_current()) {
    const color_v text = style.text_color();
    return text.is_current() || text.is_undefined() ? argb(0, 0, 0, 255) : text.to_argb();
  }
  return c.to_argb();
}

argb with_opacity(argb c, int opacity) {
  if (opacity < 0) return c;
  c.a = uint8_t(uint32_t(c.a) * uint32_t(opacity > 255 ? 255 : opacity) / 255);
  return c;
}

} // namespace

float prepare_stroke_fill(graphics* gfx, const paint_style& style, const rectf& dst, bool filled, int opacity,
                          float scale) {
  const color_v sc = style.stroke_color();
  const argb stroke = with_opacity(resolve(sc.is_defined() ? sc : style.text_color(), style), opacity);
  float width = filled ? 0.0f : 1.0f;
  const tool::float_v sw = style.stroke_width();
  if (sw.is_defined()) width = sw._v * scale;

  if (width > 0) {
    gfx->stroke_color(stroke);
    gfx->set_stroke_width(width);
    gfx->set_line_cap(style.stroke_line_cap());
    gfx->set_line_join(style.stroke_line_join(), 4.0f);
    gfx->set_dash_pattern(style.stroke_dash_array(), 0.0f);
  } else {
    gfx->stroke_color(argb::transparent());
  }

  if (const brush* b = style.fill_brush()) {
    b->apply_fill(gfx);
  } else {
    const color_v fc = style.fill_color();
    if (fc.is_defined()) gfx->fill_color(with_opacity(resolve(fc, style), opacity));
    else if (filled) gfx->fill_color(stroke);
    else gfx->fill_color(argb::transparent());
  }
  return width;
}

} // namespace gool
