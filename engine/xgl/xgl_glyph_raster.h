// xgl::glyph_rendering and xgl::glyph_raster: how a face's glyphs become
// pixels at a size, as the desktop's font configuration asks for that face
// (hinting, smoothing, the screen's sub-pixel order, synthetic bold), and
// the glyph images a font draws with, placed at quarter pixels.
//
// A glyph is rasterized by the back end itself rather than by cairo, whose
// image compositor puts each glyph on a whole pixel (a stem of a text whose
// advances are 4.37 px then steps 4 or 5 px). Its image is taken at one of
// four horizontal phases (0, 1/4, 1/2, 3/4 px) so that every glyph lands
// within an eighth of a pixel of where layout put it; vertically glyphs
// stand on whole pixels, the baseline on the grid. Advances stay those of
// shaping whatever the hinting: slight hinting moves outlines vertically
// only, and full hinting reshapes a glyph in its own cell.
//
// Costs: a glyph is rendered once per font, phase and kind of image and
// kept with its font (glyph_raster holds at most max_glyph_images images
// and starts again when full). Colour glyphs (emoji faces of fixed-size
// colour bitmaps) are kept at their strike's size and scaled when drawn.
//
// Misuse: a raster is the font's own (one size, one face) and is used on
// the UI thread only, like the typeface it reads.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/xgl/xgl_typeface.h"

namespace xgl {

class font;
class canvas;
struct paint;

// The configuration's hint styles, lightest first.
enum class hint_style : uint8_t { none, slight, medium, full };
// The order of the screen's colour components; none draws grey.
enum class subpixel_order : uint8_t { none, rgb, bgr, vrgb, vbgr };
enum class lcd_filter : uint8_t { none, standard, light, legacy };

// What the configuration says for one face at one size. The defaults are
// those of a configuration that says nothing: grey, slightly hinted.
struct glyph_rendering {
  bool antialias = true;
  bool hinting = true;
  bool autohint = false;
  bool embolden = false;
  hint_style hints = hint_style::slight;
  subpixel_order order = subpixel_order::none;
  lcd_filter filter = lcd_filter::standard;

  bool hinted() const { return hinting && hints != hint_style::none; }
  bool lcd() const { return antialias && order != subpixel_order::none; }
  bool operator==(const glyph_rendering& o) const {
    return antialias == o.antialias && hinting == o.hinting && autohint == o.autohint && embolden == o.embolden &&
           hints == o.hints && order == o.order && filter == o.filter;
  }
};

// One glyph's image. Coverage images hold a byte a pixel; component images
// three (red, green, blue coverage, already in that order whatever the
// screen's); colour images four (premultiplied b, g, r, a). `left` and
// `top` place the image's top-left corner from the glyph's origin in
// whole pixels (top upwards); a colour image is `scale` times its pixels.
struct glyph_image {
  enum kind_t : uint8_t { coverage, components, colour };
  kind_t kind = coverage;
  int left = 0, top = 0, width = 0, rows = 0;
  float scale = 1;
  std::vector<uint8_t> pixels;
  bool empty() const { return width <= 0 || rows <= 0; }
};

class glyph_raster {
 public:
  // The images kept before the raster starts again.
  static constexpr size_t max_glyph_images = 4096;

  // `oblique` leans an upright face as an italic (12 degrees).
  glyph_raster(const typeface& face, float size, const glyph_rendering& r, bool oblique)
      : _face(face), _size(size), _r(r), _oblique(oblique) {}

  // The glyph's image at the phase (quarters of a pixel, 0-3), in
  // components when `lcd` and the rendering says so, else in coverage;
  // colour when the face draws the glyph in colour. Null when FreeType
  // cannot load it.
  const glyph_image* image(uint16_t glyph, int phase, bool lcd);
  const glyph_rendering& rendering() const { return _r; }

  // The horizontal reach of the glyph's ink within the band of rows
  // [top, bottom) (pixels, downwards from the baseline), from its pen
  // position at phase 0; false when no ink lies there.
  bool ink_across(uint16_t glyph, float top, float bottom, float& left, float& right);

 private:
  bool render(uint16_t glyph, int phase, bool lcd, glyph_image& out);

  const typeface& _face;
  float _size;
  glyph_rendering _r;
  bool _oblique;
  std::unordered_map<uint32_t, glyph_image> _images;
};

// Draws the glyphs (user-space positions) with the font on the canvas:
// through the font's own raster where the target is an image under a
// translation, through cairo otherwise (a printed page keeps its text as
// text). Component smoothing needs an opaque ground, a solid colour and
// plain drawing: elsewhere the glyphs are grey.
void draw_font_glyphs(canvas& c, const font& f, const cairo_glyph_t* glyphs, int count, const paint& pt);

}  // namespace xgl
