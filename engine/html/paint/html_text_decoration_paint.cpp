// The decoration lines of text: underline, line-through and overline of a
// piece and of the styles enclosing it, where and as thick as the face
// states them (its post and OS/2 tables), the underline skipping the ink
// of descenders, drawn solid, dotted, dashed or as a recoloured wave tile.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/gool/gool_application.h"
#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_font.h"
#include "engine/gool/gool_graphics.h"
#include "engine/gool/gool_image.h"
#include "engine/gool/gool_image_filter.h"
#include "engine/gool/gool_resources.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "engine/html/paint/html_text_draw.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {

namespace {

// text-decoration-line bits and text-decoration-style codes.
constexpr int LINE_UNDER = 1, LINE_OVER = 2, LINE_THROUGH = 4;
constexpr int STYLE_SOLID = 0, STYLE_DOUBLE = 1, STYLE_DOTTED = 2, STYLE_DASHED = 3, STYLE_WAVY = 4;

// The built-in wave tiles, one for a device pixel per pixel and one for
// every other scale, decoded on first use and kept until the thread ends
// (an image keeps what it draws with: each painting thread has its own),
// and the tile as last recoloured: the bitmap, the tile it was made from
// and the colour it was made for.
struct wave_tiles {
  tool::handle<gool::image> images[2];
  tool::handle<gool::image> tinted, source;
  gool::argb colour;
};
wave_tiles& waves() {
  thread_local wave_tiles w;
  return w;
}

tool::handle<gool::image>& wave_image(bool one_x) { return waves().images[one_x ? 0 : 1]; }

gool::image* load_wave(bool one_x) {
  tool::handle<gool::image>& held = wave_image(one_x);
  if (!held) {
    const tool::slice<uint8_t> data = gool::builtin_resource(one_x ? u"red-wave.png" : u"red-wave-2x.png");
    TOOL_ASSERT(data.length);
    if (data.length) held = gool::image::load(data, tool::string("wave.png"), nullptr);
  }
  return held.ptr();
}

void draw_wave(view* v, gool::graphics* gx, gool::geom::rect_t<int> r, gool::argb colour) {
  gool::application* app = v ? v->get_app() : nullptr;
  if (!app) return;
  const gool::geom::size_t<float> scale = v->to_pixels(1, 1);
  gool::image* source = load_wave(int(scale.y) == 1);
  wave_tiles& w = waves();
  if (!w.tinted || w.source.ptr() != source || w.colour != colour) {
    w.source = source;
    w.colour = colour;
    const tool::handle<gool::image_filter_colorize> tint = new gool::image_filter_colorize(colour);
    if (TOOL_ASSERT(source && "wave")) w.tinted = apply_image_filters(tint.ptr(), source);
  }
  gool::image* tile = w.tinted.ptr();
  if (!tile) return;
  const gool::sizei size = tile->dimension();
  if (size.x <= 0 || size.y <= 0) return;
  r.p2.y = r.p1.y + size.y;
  // The pattern keeps its phase along the line whatever the left edge.
  gx->draw_image(tile, r, gool::pointi(size.x - r.p1.x % size.x, 0));
}

}  // namespace

tool::handle<gool::image> apply_image_filters(const gool::image_filter* f, gool::image* img) {
  if (!img) return nullptr;
  if (!f || !img->is_bitmap()) return img;
  // The copy shares the pixels until the filters write them.
  tool::handle<gool::bitmap> copy = new gool::bitmap(*static_cast<gool::bitmap*>(img));
  f->apply(copy.ptr());
  return copy.ptr();
}

float decoration_thickness(view* v, element* e, const style& d, const gool::font* run_font, float stated) {
  if (d.text_decoration_thickness.is_defined()) return pixels(v, e, d.text_decoration_thickness).eval_y();
  // The face's own thickness, at least a pixel; a face that states none
  // takes a fifteenth of its size.
  if (stated > 0) return std::max(1.0f, std::round(stated));
  return std::ceil((run_font ? run_font->size : 0.0f) / 15.0f);
}

void draw_decoration_line(view* v, element* e, const style& d, gool::graphics* gx, const gool::geom::rect_t<int>& r,
                          float t, gool::argb text) {
  if (!gx) return;
  const int n = int(std::ceil(t));
  const gool::color_v c = d.text_decoration_color;
  const gool::argb colour = c.is_undefined() || c.is_current() ? text : c.to_argb();
  if (colour.a == 0) return;
  switch (style_code(d.text_decoration_style)) {
    case STYLE_SOLID:
    case STYLE_DOUBLE: gx->fill_rect(colour, r); break;
    case STYLE_DOTTED: gx->draw_dashed_hline(r, colour, n, n + 2 * n, tool::int_v()); break;
    case STYLE_DASHED: gx->draw_dashed_hline(r, colour, 2 * n, 2 * n + 4 * n, tool::int_v()); break;
    case STYLE_WAVY: draw_wave(v, gx, r, colour); break;
    default: break;
  }
}

void text_draw_ctx::draw_decorations(float x, float y, const glyph_run& run) {
  const float w = tflow::run_width(*flow, run);
  const float x1 = run_rtl ? x - w : x, x2 = run_rtl ? x : x + w;
  const gool::font* font = v->get_font(run_style.ptr());
  const float ascent = font ? float(font->ascent) : 0.0f;
  node* n = tflow::piece_node(run);
  element* e = n ? n->parent_element() : nullptr;
  tool::handle<style> d = run_style;
  const auto line = [&](float from, float to, float top, float bottom, float t) {
    const gool::geom::rect_t<int> r{int(from), int(top), int(to), int(bottom)};
    draw_decoration_line(v, e, *d, gfx, r, t, text_argb);
  };
  // An underline skips the ink of the glyphs that cross it (descenders),
  // leaving a gap of its thickness on each side (at least a pixel).
  const auto underline = [&](float top, float bottom, float t) {
    std::vector<std::pair<float, float>> gaps;
    const gool::font* glyphs = run.font.ptr() ? run.font.ptr() : font;
    const tool::array<float>& a = flow->layout_advances.size() ? flow->layout_advances : flow->advances;
    const float margin = std::max(1.0f, t);
    double pen = 0;
    for (uint32_t i = 0; glyphs && i < run.glyph_count; ++i) {
      const uint32_t k = run.first_glyph + i;
      if (k >= uint32_t(flow->glyph_indices.size()) || k >= uint32_t(a.size())) break;
      const float advance = a[int(k)];
      if (run_rtl) pen -= advance;
      float left = 0, right = 0;
      if (glyphs->glyph_ink_across(flow->glyph_indices[int(k)], top - y, bottom - y, left, right))
        gaps.push_back({x + float(pen) + left - margin, x + float(pen) + right + margin});
      if (!run_rtl) pen += advance;
    }
    std::sort(gaps.begin(), gaps.end());
    float from = x1;
    for (const auto& g : gaps) {
      if (g.first > from) line(from, std::min(g.first, x2), top, bottom, t);
      from = std::max(from, g.second);
      if (from >= x2) break;
    }
    if (from < x2) line(from, x2, top, bottom, t);
  };
  while (e && d) {
    const int lines = style_code(d->text_decoration_line);
    if (lines == 0) break;
    if (lines & LINE_UNDER) {
      const float t = decoration_thickness(v, e, *d, font, font ? font->underline_thickness : 0);
      // The face's underline, its top at least a pixel below the baseline.
      const float top = font && font->underline_thickness > 0
                            ? y + std::max(1.0f, std::round(font->underline_offset - t / 2))
                            : y + t;
      underline(top, top + t, t);
    }
    if (lines & LINE_THROUGH) {
      const float t = decoration_thickness(v, e, *d, font, font ? font->strikeout_thickness : 0);
      const float top = font && font->strikeout_thickness > 0 ? y - std::round(font->strikeout_offset + t / 2)
                                                              : y - float(int(ascent) / 3);
      line(x1, x2, top, top + t, t);
    }
    if (lines & LINE_OVER) {
      const float t = decoration_thickness(v, e, *d, font, font ? font->underline_thickness : 0);
      line(x1, x2, y - ascent, y - ascent + t, t);
    }
    // Up: from the piece's own style to its element's, then from each
    // element to its parent's.
    if (e->get_style(v) == d.ptr()) {
      e = e->parent_element();
      if (!e) break;
    }
    d = e->get_style(v);
  }
}

}  // namespace html
