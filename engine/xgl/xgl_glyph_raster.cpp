/*
 * Turns glyphs into cached bitmaps with FreeType and composites runs of them onto a cairo image
 * surface. draw_font_glyphs places each glyph on a quarter-pixel grid, gets its bitmap from
 * glyph_raster::image (which calls render on a miss) and gathers neighbours into a batch. A batch
 * is drawn as one grey mask or with separate coverage per colour component, while colour glyphs
 * are painted one by one. Transforms other than a plain move, and targets that are not image
 * surfaces, go to cairo's own glyph drawing.
 */
#include "engine/xgl/xgl_glyph_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_LCD_FILTER_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>

#include "engine/xgl/xgl_canvas.h"
#include "engine/xgl/xgl_coverage.h"
#include "engine/xgl/xgl_font.h"

namespace xgl {

namespace {

// tan(12 degrees): the lean of an italic drawn from an upright face, as
// the cairo font leans it.
constexpr double oblique_slant = 0.21255656167002213;

bool vertical(subpixel_order o) { return o == subpixel_order::vrgb || o == subpixel_order::vbgr; }
bool reversed(subpixel_order o) { return o == subpixel_order::bgr || o == subpixel_order::vbgr; }

FT_LcdFilter ft_filter(lcd_filter f) {
  switch (f) {
    case lcd_filter::none: return FT_LCD_FILTER_NONE;
    case lcd_filter::light: return FT_LCD_FILTER_LIGHT;
    case lcd_filter::legacy: return FT_LCD_FILTER_LEGACY;
    default: return FT_LCD_FILTER_DEFAULT;
  }
}

// The slot's bitmap as an image of the kind; false for a pixel mode the
// raster does not draw.
bool take_bitmap(const FT_GlyphSlot slot, subpixel_order order, float scale, glyph_image& out) {
  const FT_Bitmap& b = slot->bitmap;
  out.left = slot->bitmap_left;
  out.top = slot->bitmap_top;
  out.scale = scale;
  // The pitch may exceed the width, because rows can be padded, and may be negative, so rows are
  // reached through signed arithmetic and copied one at a time into tightly packed pixels.
  const int pitch = b.pitch;
  auto row = [&](int y) { return b.buffer + ptrdiff_t(y) * pitch; };
  switch (b.pixel_mode) {
    case FT_PIXEL_MODE_GRAY:
      out.kind = glyph_image::coverage;
      out.width = int(b.width), out.rows = int(b.rows);
      out.pixels.resize(size_t(out.width) * size_t(out.rows));
      for (int y = 0; y < out.rows; ++y) std::copy_n(row(y), out.width, out.pixels.data() + size_t(y) * out.width);
      return true;
    case FT_PIXEL_MODE_MONO:
      out.kind = glyph_image::coverage;
      out.width = int(b.width), out.rows = int(b.rows);
      out.pixels.resize(size_t(out.width) * size_t(out.rows));
      // Spreads one bit per pixel, highest bit first, to 0 or 255: pixel 10 is in byte 1 under the
      // mask 0x80 >> 2, which is 0x20.
      for (int y = 0; y < out.rows; ++y)
        for (int x = 0; x < out.width; ++x)
          out.pixels[size_t(y) * out.width + x] = (row(y)[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
      return true;
    case FT_PIXEL_MODE_LCD:
    case FT_PIXEL_MODE_LCD_V: {
      const bool v = b.pixel_mode == FT_PIXEL_MODE_LCD_V;
      out.kind = glyph_image::components;
      // FreeType gives three samples per pixel, side by side or one above the other, so that
      // dimension is divided by 3.
      out.width = int(v ? b.width : b.width / 3), out.rows = int(v ? b.rows / 3 : b.rows);
      out.pixels.resize(size_t(out.width) * size_t(out.rows) * 3);
      const bool swap = reversed(order);
      for (int y = 0; y < out.rows; ++y)
        for (int x = 0; x < out.width; ++x) {
          uint8_t c[3];
          for (int k = 0; k < 3; ++k) c[k] = v ? row(y * 3 + k)[x] : row(y)[x * 3 + k];
          uint8_t* o = out.pixels.data() + (size_t(y) * out.width + x) * 3;
          // Stored in r, g, b order whatever the panel's order, so draw_components needs no
          // knowledge of it; only the outer two samples change places.
          o[0] = c[swap ? 2 : 0], o[1] = c[1], o[2] = c[swap ? 0 : 2];
        }
      return true;
    }
    case FT_PIXEL_MODE_BGRA:
      out.kind = glyph_image::colour;
      out.width = int(b.width), out.rows = int(b.rows);
      out.pixels.resize(size_t(out.width) * size_t(out.rows) * 4);
      // Four bytes per pixel are copied as they are, in the b, g, r, a order draw_colour hands to
      // cairo.
      for (int y = 0; y < out.rows; ++y)
        std::copy_n(row(y), size_t(out.width) * 4, out.pixels.data() + size_t(y) * out.width * 4);
      return true;
    default: return false;
  }
}

}  // namespace

// Loads the glyph, reshapes its outline where asked, rasterises it and copies the result to out.
// False means the face, the size, FreeType or the pixel mode did not allow it.
bool glyph_raster::render(uint16_t glyph, int phase, bool lcd, glyph_image& out) {
  FT_Face f = _face.raster_face();
  if (!f || !_face.set_raster_size(_size)) return false;
  const bool colour = _face.colour();
  lcd = lcd && _r.lcd();
  // Faces without colour skip embedded bitmaps, so their glyphs come from outlines, which can be
  // slanted, thickened and shifted.
  FT_Int32 flags = colour ? FT_LOAD_COLOR : FT_LOAD_NO_BITMAP;
  if (!_r.hinted()) {
    flags |= FT_LOAD_NO_HINTING;
  } else {
    // The hinting target should suit the way the glyph is rendered below. Slight hinting goes
    // before the component targets, so it also holds for component smoothing.
    if (_r.autohint) flags |= FT_LOAD_FORCE_AUTOHINT;
    if (!_r.antialias)
      flags |= FT_LOAD_TARGET_MONO;
    else if (_r.hints == hint_style::slight)
      flags |= FT_LOAD_TARGET_LIGHT;
    else if (lcd)
      flags |= vertical(_r.order) ? FT_LOAD_TARGET_LCD_V : FT_LOAD_TARGET_LCD;
    else
      flags |= FT_LOAD_TARGET_NORMAL;
  }
  if (FT_Load_Glyph(f, glyph, flags) != 0) return false;
  FT_GlyphSlot slot = f->glyph;
  // A glyph that came as a bitmap skips the slant, the bold and the phase shift, and is taken as
  // it is.
  if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_Outline* o = &slot->outline;
    if (_oblique) {
      // A 16.16 matrix that moves x by 0.2126 of y and leaves y alone: a point 100 units above the
      // baseline goes about 21 to the right.
      FT_Matrix lean = {0x10000, FT_Fixed(std::lround(oblique_slant * 0x10000)), 0, 0x10000};
      FT_Outline_Transform(o, &lean);
    }
    // Synthetic bold thickens the outline as desktop programs do (a 24th
    // of the em); the advances stay those of shaping.
    if (_r.embolden) {
      // The scaled em is in 26.6 units: at 24 pixels per em it is 1536, and a 24th of that is 64,
      // one whole pixel.
      const FT_Pos strength = FT_MulFix(f->units_per_EM, f->size->metrics.y_scale) / 24;
      FT_Outline_EmboldenXY(o, strength, strength);
    }
    // Outline units are 64ths of a pixel, so each phase step of 16 is a quarter pixel. The shift
    // has to precede rendering to show up in the coverage.
    FT_Outline_Translate(o, FT_Pos(phase) * 16, 0);
    FT_Render_Mode mode = FT_RENDER_MODE_NORMAL;
    if (!_r.antialias) {
      mode = FT_RENDER_MODE_MONO;
    } else if (lcd) {
      mode = vertical(_r.order) ? FT_RENDER_MODE_LCD_V : FT_RENDER_MODE_LCD;
      // A FreeType without the filter draws its own unfiltered components.
      FT_Library_SetLcdFilter(slot->library, ft_filter(_r.filter));
    }
    if (FT_Render_Glyph(slot, mode) != 0) return false;
  }
  // Colour bitmaps come in fixed sizes, so the drawing scales them: a strike of 128 pixels per em
  // used at size 32 gets 0.25. Everything else is already at its final size.
  float scale = 1;
  if (slot->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA && f->size && f->size->metrics.y_ppem)
    scale = _size / float(f->size->metrics.y_ppem);
  return take_bitmap(slot, _r.order, scale, out);
}

// Looks the bitmap up or renders it. Null means the glyph could not be rendered; that is not
// remembered, so the next request tries again.
const glyph_image* glyph_raster::image(uint16_t glyph, int phase, bool lcd) {
  phase &= 3;
  // Settled before the key is built, so that a request for components which the rendering does not
  // offer shares the grey entry.
  lcd = lcd && _r.lcd();
  // The glyph takes bits 0 to 15, the phase bits 16 and 17 and the component flag bit 18, so no
  // two combinations share a key.
  const uint32_t key = uint32_t(glyph) | uint32_t(phase) << 16 | (lcd ? 1u : 0u) << 18;
  auto it = _images.find(key);
  if (it != _images.end()) return &it->second;
  if (_images.size() >= max_glyph_images) _images.clear();
  glyph_image img;
  if (!render(glyph, phase, lcd, img)) return nullptr;
  return &_images.emplace(key, std::move(img)).first->second;
}

// Finds the leftmost and rightmost ink between two heights, measured from the baseline with y
// growing downwards. left and right are written only when ink is found.
bool glyph_raster::ink_across(uint16_t glyph, float top, float bottom, float& left, float& right) {
  const glyph_image* img = image(glyph, 0, false);
  if (!img || img->empty() || img->kind == glyph_image::components) return false;
  const int bpp = img->kind == glyph_image::colour ? 4 : 1;
  const float s = img->scale;
  // Starts as an inverted range, which stays inverted when no pixel passes the test and is caught
  // after the loop.
  int lo = img->width, hi = -1;
  for (int y = 0; y < img->rows; ++y) {
    // The row's extent below the baseline.
    const float y1 = (float(y) - float(img->top)) * s, y2 = y1 + s;
    // Rows that merely touch the band at its edge are left out. With top 10 and scale 1, row 0
    // spans -10 to -9.
    if (y2 <= top || y1 >= bottom) continue;
    const uint8_t* row = img->pixels.data() + size_t(y) * img->width * bpp;
    for (int x = 0; x < img->width; ++x)
      if (row[x * bpp + bpp - 1] > 32) {
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
  }
  if (hi < lo) return false;
  left = (float(img->left) + float(lo)) * s;
  // hi is the index of the last inked pixel, so one is added to reach its right edge.
  right = (float(img->left) + float(hi) + 1) * s;
  return true;
}

namespace {

// A glyph placed in device pixels: its image's top-left corner.
struct placed {
  const glyph_image* img;
  int x, y;
  double fx, fy;  // the unrounded origin, for colour images
};

// Images of the glyphs smoothed in one go take at most this many pixels.
constexpr int64_t max_batch_pixels = int64_t(1) << 20;

// Half-open rectangle in device pixels: x2 and y2 lie just outside it. The default value is empty.
struct box {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool empty() const { return x2 <= x1 || y2 <= y1; }
  int64_t area() const { return empty() ? 0 : int64_t(x2 - x1) * (y2 - y1); }
  box joined(const box& o) const {
    // An empty box adds nothing; without this test its corner at the origin would stretch the
    // first union.
    if (empty()) return o;
    return {std::min(x1, o.x1), std::min(y1, o.y1), std::max(x2, o.x2), std::max(y2, o.y2)};
  }
  // Boxes that do not overlap give x2 <= x1 or y2 <= y1, which empty() recognises, so no separate
  // test is needed.
  box met(const box& o) const {
    return {std::max(x1, o.x1), std::max(y1, o.y1), std::min(x2, o.x2), std::min(y2, o.y2)};
  }
};

box bounds(const placed& p) { return {p.x, p.y, p.x + p.img->width, p.y + p.img->rows}; }

// Overlapping glyphs add their coverage and stop at full: 200 and 100 give 255 instead of wrapping
// to 44.
uint8_t saturated(int v) { return uint8_t(v > 255 ? 255 : v); }

// Grey (or two-level) smoothing: the coverage of the batch in one mask.
void draw_coverage(canvas& c, const std::vector<placed>& batch, const box& area, const paint& pt) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, area.x2 - area.x1, area.y2 - area.y1);
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return;
  }
  uint8_t* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (const placed& p : batch) {
    // Clipped to the drawn area, so the pointers below stay within both the glyph's pixels and the
    // mask.
    const box b = bounds(p).met(area);
    const int channels = p.img->kind == glyph_image::components ? 3 : 1;
    for (int y = b.y1; y < b.y2; ++y) {
      const uint8_t* from = p.img->pixels.data() + (size_t(y - p.y) * p.img->width + (b.x1 - p.x)) * channels;
      uint8_t* to = data + ptrdiff_t(y - area.y1) * stride + (b.x1 - area.x1);
      for (int x = b.x1; x < b.x2; ++x, from += channels, ++to) {
        // An image with three components is averaged down to one grey value.
        const int v = channels == 1 ? from[0] : (from[0] + from[1] + from[2]) / 3;
        *to = saturated(*to + v);
      }
    }
  }
  // cairo has to be told that the pixels were written behind its back before it uses the surface.
  cairo_surface_mark_dirty(s);
  coverage_mask m;
  m.surface = s;
  m.area = recti(area.x1, area.y1, area.x2, area.y2);
  c.draw_mask(m, pt);
}

// Component smoothing over an opaque ground: each colour component of the
// ground keeps (1 - its coverage) and takes the colour's share of it, in
// two composites (the ground multiplied, then the colour added).
void draw_components(canvas& c, const std::vector<placed>& batch, const box& area, const paint& pt) {
  const int w = area.x2 - area.x1, h = area.y2 - area.y1;
  // Three coverage bytes per pixel, starting at zero so that glyphs can add to them.
  std::vector<uint8_t> cover(size_t(w) * size_t(h) * 3, 0);
  for (const placed& p : batch) {
    const box b = bounds(p).met(area);
    for (int y = b.y1; y < b.y2; ++y) {
      const uint8_t* from = p.img->pixels.data() + (size_t(y - p.y) * p.img->width + (b.x1 - p.x)) * 3;
      uint8_t* to = cover.data() + (size_t(y - area.y1) * w + (b.x1 - area.x1)) * 3;
      for (int k = 0; k < (b.x2 - b.x1) * 3; ++k) to[k] = saturated(to[k] + from[k]);
    }
  }
  cairo_surface_t* keep = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_t* add = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (cairo_surface_status(keep) == CAIRO_STATUS_SUCCESS && cairo_surface_status(add) == CAIRO_STATUS_SUCCESS) {
    uint8_t* kd = cairo_image_surface_get_data(keep);
    uint8_t* ad = cairo_image_surface_get_data(add);
    const int stride = cairo_image_surface_get_stride(keep);
    const int alpha = pt.color.a;
    const int colour[3] = {pt.color.r, pt.color.g, pt.color.b};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint8_t* m = cover.data() + (size_t(y) * w + x) * 3;
        uint8_t* k = kd + ptrdiff_t(y) * stride + x * 4;
        uint8_t* a = ad + ptrdiff_t(y) * stride + x * 4;
        int most = 0;
        for (int ch = 0; ch < 3; ++ch) {
          // Scales coverage by the paint's alpha, with 127 added to round to nearest. Full
          // coverage at alpha 128 gives 128: keep becomes 127, and a component of 255 adds 128, so
          // white over white stays 255.
          const int cov = (m[ch] * alpha + 127) / 255;
          // b, g, r bytes: component ch (r, g, b) sits at byte 2 - ch.
          k[2 - ch] = uint8_t(255 - cov);
          a[2 - ch] = uint8_t((colour[ch] * cov + 127) / 255);
          most = std::max(most, int(a[2 - ch]));
        }
        // An opaque multiplier makes the operator a plain product over an opaque ground and leaves
        // its alpha alone.
        k[3] = 255;
        // Premultiplied pixels may not have a component above their alpha, so alpha takes the
        // largest one.
        a[3] = uint8_t(most);
      }
    cairo_surface_mark_dirty(keep);
    cairo_surface_mark_dirty(add);
    cairo_t* cr = c.context();
    cairo_save(cr);
    // The area is in device pixels already, so the canvas's translation must not be applied a
    // second time.
    cairo_identity_matrix(cr);
    cairo_rectangle(cr, area.x1, area.y1, w, h);
    cairo_clip(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
    cairo_set_source_surface(cr, keep, area.x1, area.y1);
    cairo_paint(cr);
    // Has to follow the multiply; added first, the text's own colour would be multiplied down as
    // well.
    cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
    cairo_set_source_surface(cr, add, area.x1, area.y1);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  cairo_surface_destroy(keep);
  cairo_surface_destroy(add);
}

// Paints one bitmap with its own colours; from the paint it takes the operator and the alpha, not
// the colour.
void draw_colour(canvas& c, const placed& p, const paint& pt) {
  const glyph_image& img = *p.img;
  cairo_surface_t* s = cairo_image_surface_create_for_data(const_cast<uint8_t*>(img.pixels.data()), CAIRO_FORMAT_ARGB32,
                                                           img.width, img.rows, img.width * 4);
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_t* cr = c.context();
    cairo_save(cr);
    cairo_identity_matrix(cr);
    // Bearings are in bitmap pixels, so they are scaled before they are added to the origin. The
    // translation precedes the scaling so that it stays in device pixels.
    cairo_translate(cr, p.fx + img.left * img.scale, p.fy - img.top * img.scale);
    cairo_scale(cr, img.scale, img.scale);
    cairo_set_operator(cr, pt.op);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), img.scale < 1 ? CAIRO_FILTER_GOOD : CAIRO_FILTER_BILINEAR);
    cairo_paint_with_alpha(cr, pt.color.a / 255.0);
    cairo_restore(cr);
  }
  // The surface only borrows the glyph's pixels; destroying it leaves the cached image intact.
  cairo_surface_destroy(s);
}

}  // namespace

void draw_font_glyphs(canvas& c, const font& f, const cairo_glyph_t* glyphs, int count, const paint& pt) {
  if (count <= 0) return;
  cairo_t* cr = c.context();
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  // Cached bitmaps fit only an unscaled, unrotated canvas; a translation can be added to the glyph
  // positions.
  const bool moved_only = m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0;
  glyph_raster* raster = f.raster();
  if (!raster || !moved_only || cairo_surface_get_type(cairo_get_group_target(cr)) != CAIRO_SURFACE_TYPE_IMAGE) {
    c.draw_glyphs(f.scaled_font(), glyphs, count, pt);
    return;
  }
  // draw_components works out each channel from one solid colour and its two composites stand for
  // the over operator, so a source pattern or another operator uses grey coverage.
  const bool lcd = pt.subpixel_text && raster->rendering().lcd() && pt.op == CAIRO_OPERATOR_OVER && !pt.source;
  const gool::recti clip = c.device_clip();
  const box seen{clip.p1.x, clip.p1.y, clip.p2.x, clip.p2.y};
  std::vector<placed> batch;
  box area;
  // Draws what has been gathered, cut to the clip, and resets the batch and its area together so
  // that the next glyph starts from an empty box.
  auto flush = [&] {
    const box drawn = area.met(seen);
    if (!batch.empty() && !drawn.empty()) {
      if (lcd)
        draw_components(c, batch, drawn, pt);
      else
        draw_coverage(c, batch, drawn, pt);
    }
    batch.clear();
    area = box();
  };
  for (int i = 0; i < count; ++i) {
    const double dx = glyphs[i].x + m.x0, dy = glyphs[i].y + m.y0;
    // Positions that are not finite or lie far outside are skipped, which keeps the conversions to
    // integers below in range.
    if (!std::isfinite(dx) || !std::isfinite(dy) || std::fabs(dx) > 1e7 || std::fabs(dy) > 1e7) continue;
    // Rounds to the nearest quarter pixel: 10.3 gives 41, hence whole 10 and phase 1.
    const int64_t quarters = int64_t(std::floor(dx * 4 + 0.5));
    // Division rounds towards zero, so negatives are handled apart to get the floor and keep phase
    // within 0 to 3: -0.3 gives quarters -1, whole -1 and phase 3.
    const int64_t whole = quarters >= 0 ? quarters / 4 : -((3 - quarters) / 4);
    const int phase = int(quarters - whole * 4);
    const glyph_image* img = raster->image(uint16_t(glyphs[i].index), phase, lcd);
    if (!img || img->empty()) continue;
    // Vertically the glyph snaps to whole pixels; phases exist only along x.
    const int baseline = int(std::floor(dy + 0.5));
    placed p{img, int(whole) + img->left, baseline - img->top, dx, double(baseline)};
    if (img->kind == glyph_image::colour) {
      draw_colour(c, p, pt);
      continue;
    }
    const box b = bounds(p);
    if (b.met(seen).empty()) continue;
    // Looks at the union before adding the glyph, since two small glyphs far apart can span a
    // large area. A single glyph above the limit still gets a batch of its own.
    if (!batch.empty() && area.joined(b).area() > max_batch_pixels) flush();
    batch.push_back(p);
    area = area.joined(b);
  }
  // The loop flushes only when a batch grows too large, so the last one is still waiting here.
  flush();
}

}  // namespace xgl
