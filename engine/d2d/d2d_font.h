// d2d::font: a font request of the Direct2D back end with the DirectWrite
// font chosen for it and, made from that on first need, its font face.
//
// Fonts are made by the application's font cache as copies of a request
// (a copy keeps the request and the key's DirectWrite references, not the
// metrics) and are usable once set up (d2d::application::setup_font),
// which finds the DirectWrite font and stores the metrics through
// set_dwrite_font. `extra` holds the cap height in pixels as a float.
//
// Glyph queries go to DirectWrite; a failing call is reported
// ("SUCCEEDED(hr)") and answered as "no glyph" (false, 0). Code points up
// to U+0020 count as present in every font.
#pragma once

#include "engine/gool/gool_font.h"
#include "engine/tool/tl_com.h"
#include "platform/d2d/pl_dwrite.h"

namespace d2d {

class font : public gool::font {
 public:
  font() = default;
  font(const font& key);
  ~font() override;

  bool has_glyph(uint32_t code_point) const override;
  uint16_t glyph_index(uint32_t code_point) const override;
  // The glyph's advance width and height at the font's size: design
  // metrics, or for `mode` 0 the GDI-compatible ones at the screen's
  // pixels per DIP (classic measuring).
  bool glyph_size(uint16_t glyph, float& width, float& height) const override;
  // The advance width of glyph_size; false for glyph 0 (the character is
  // missing) and without a face. Tab stops and the "ch" unit read it.
  bool glyph_advance(uint16_t glyph, float& out) const override;
  // The stored metrics once the font is set up (the size is not read);
  // before that, the design metrics rounded at `size` (0: the font's own
  // size), not stored.
  void get_metrics(int& out_ascent, int& out_descent, int& out_x_height, float size) const override;

  // Takes the DirectWrite font (never null): stores it, drops the old face,
  // sets the metrics at the font's size (ascent truncated, ascent +
  // descent the rounded line height, x-height rounded, the cap height as
  // a float) and makes the face.
  void set_dwrite_font(IDWriteFont* f);
  IDWriteFont* dwrite_font() const { return _dwrite_font.get(); }
  // The face, made from the DirectWrite font on first use; null without
  // one.
  IDWriteFontFace* font_face() const;
  void drop_dwrite_objects();

 private:
  com::asset<IDWriteFont> _dwrite_font;
  mutable com::asset<IDWriteFontFace> _font_face;
};

}  // namespace d2d
