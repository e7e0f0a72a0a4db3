#include "engine/xgl/xgl_font.h"

#include "engine/tool/tl_ustring.h"
#include "engine/xgl/xgl_font_manager.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>

namespace xgl {

font::font(const font& o) : gool::font(o), _face(o._face) {}

glyph_raster* font::raster() const {
  if (_raster || !_face) return _raster.get();
  const glyph_rendering r =
      font_manager::instance()->rendering_of(*_face, tool::to_utf8(family.chars()), size, weight, italic);
  _raster = std::make_unique<glyph_raster>(*_face, size, r, italic && !_face->italic());
  return _raster.get();
}

font::~font() {
  if (_scaled) cairo_scaled_font_destroy(_scaled);
  if (_hb) hb_font_destroy(_hb);
}

void font::set_face(typeface* t) {
  if (_face.ptr() == t) return;
  _face = t;
  if (_scaled) cairo_scaled_font_destroy(_scaled);
  if (_hb) hb_font_destroy(_hb);
  _scaled = nullptr;
  _hb = nullptr;
  _raster.reset();
}

tool::ustring font::family_name() const {
  if (!_face) return family;
  tool::ustring out;
  out = _face->family();
  return out;
}

uint16_t font::glyph_index(uint32_t code_point) const { return _face ? _face->glyph_of(code_point) : 0; }

namespace {
// Shaping positions are 16.16 fixed-point pixels: in 26.6 each advance is
// off by up to 1/128 px, and a line of 60 glyphs drifts by a third of a
// pixel from where the desktop's other programs put its last glyph.
constexpr double unit = 1.0 / 65536;
float layout_pixels(hb_position_t v) { return float(double(v) * unit); }
// tan(12 degrees): the lean of an italic drawn from an upright face.
constexpr double oblique_slant = 0.21255656167002213;
}  // namespace

hb_font_t* font::hb_font() const {
  if (_hb || !_face || !_face->hb()) return _hb;
  _hb = hb_font_create(_face->hb());
  const int scale = int(std::lround(std::min(double(size), 16384.0) / unit));
  hb_font_set_scale(_hb, scale, scale);
  return _hb;
}

bool font::glyph_size(uint16_t glyph, float& width, float& height) const {
  hb_font_t* f = hb_font();
  hb_glyph_extents_t e;
  if (!f || !hb_font_get_glyph_extents(f, glyph, &e)) return false;
  width = float(e.width * unit);
  height = float(-e.height * unit);
  return true;
}

bool font::glyph_ink_across(uint16_t glyph, float top, float bottom, float& left, float& right) const {
  glyph_raster* r = raster();
  return r && glyph && r->ink_across(glyph, top, bottom, left, right);
}

bool font::glyph_advance(uint16_t glyph, float& out) const {
  hb_font_t* f = hb_font();
  if (!f || !glyph) return false;
  out = layout_pixels(hb_font_get_glyph_h_advance(f, glyph));
  return true;
}

namespace {

// The script HarfBuzz would guess for the whole text: that of its first
// character of a script of its own (neither common, inherited nor
// unknown). Every stretch of a long text is shaped in it, as the whole
// text would be.
hb_script_t text_script(tool::slice<char16_t> text) {
  hb_unicode_funcs_t* u = hb_unicode_funcs_get_default();
  for (uint32_t i = 0; i < text.length; ++i) {
    uint32_t cp = text[i];
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < text.length && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[++i] - 0xDC00);
    const hb_script_t s = hb_unicode_script(u, cp);
    if (s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN) return s;
  }
  return HB_SCRIPT_INVALID;
}

}  // namespace

int font::text_to_glyphs(tool::slice<char16_t> text, bool rtl, const char* language, const glyph_sink& sink) const {
  hb_font_t* f = hb_font();
  if (!f || !text.length) return 0;
  hb_buffer_t* buf = hb_buffer_create();
  const hb_script_t script = text.length > shaping_stretch ? text_script(text) : HB_SCRIPT_INVALID;
  const hb_language_t lang = language && *language ? hb_language_from_string(language, -1) : nullptr;
  int total = 0;
  uint32_t from = 0, stretch = shaping_stretch;
  while (from < text.length) {
    const uint32_t rest = text.length - from;
    const bool whole = rest <= stretch + stretch_lookahead;
    const uint32_t length = whole ? rest : stretch + stretch_lookahead;
    hb_buffer_clear_contents(buf);
    // The whole text is the stretch's context: what stands just before
    // and after it shapes its ends as it shapes them in the whole.
    hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(text.start), int(text.length), from, int(length));
    hb_buffer_set_direction(buf, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    if (script != HB_SCRIPT_INVALID) hb_buffer_set_script(buf, script);
    if (lang) hb_buffer_set_language(buf, lang);
    hb_buffer_guess_segment_properties(buf);
    hb_shape(f, buf, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);
    // A right-to-left buffer comes out in visual order; the flow keeps
    // glyphs in logical order (k counts logically, at(k) is its index).
    auto at = [&](unsigned k) { return rtl ? n - 1 - k : k; };
    unsigned take = n;
    uint32_t next = text.length;
    if (!whole) {
      // The stretch's glyphs are kept up to the last cluster that starts
      // within the stretch proper and where the shaper says a break
      // changes nothing on either side; the text goes on from there.
      take = 0;
      for (unsigned k = n; k-- > 1;) {
        const hb_glyph_info_t& g = info[at(k)];
        if (g.cluster == info[at(k - 1)].cluster || g.cluster > from + stretch || g.cluster <= from) continue;
        if (hb_glyph_info_get_glyph_flags(&g) & HB_GLYPH_FLAG_UNSAFE_TO_BREAK) continue;
        take = k;
        next = g.cluster;
        break;
      }
      if (take == 0) {
        // Nowhere safe to cut: a longer stretch, at worst the whole rest.
        stretch *= 2;
        continue;
      }
    }
    for (unsigned k = 0; k < take; ++k) {
      const unsigned i = at(k);
      shaped_glyph g;
      g.glyph = info[i].codepoint > 0xFFFF ? 0 : uint16_t(info[i].codepoint);
      g.advance = layout_pixels(pos[i].x_advance);
      g.dx = layout_pixels(pos[i].x_offset);
      g.dy = -layout_pixels(pos[i].y_offset);
      g.cluster = info[i].cluster;
      sink(g);
    }
    total += int(take);
    from = next;
    stretch = shaping_stretch;
  }
  hb_buffer_destroy(buf);
  return total;
}

namespace {

// The ink top of "x" with light hinting at `px` pixels, in its own size
// object of the face, so that the size the face had (cairo's) stays.
bool hinted_x_height(FT_Face f, float px, float& out) {
  FT_Size before = f->size, mine = nullptr;
  if (!before || !(px > 0) || FT_New_Size(f, &mine) != 0) return false;
  bool ok = false;
  if (FT_Activate_Size(mine) == 0 && FT_Set_Char_Size(f, 0, FT_F26Dot6(std::lround(double(px) * 64)), 72, 72) == 0 &&
      FT_Load_Char(f, 'x', FT_LOAD_TARGET_LIGHT) == 0 && f->glyph && f->glyph->metrics.horiBearingY > 0) {
    out = float(f->glyph->metrics.horiBearingY) / 64;
    ok = true;
  }
  FT_Activate_Size(before);
  FT_Done_Size(mine);
  return ok;
}

}  // namespace

bool font::metrics(font_metrics& out) const {
  FT_Face f = _face ? _face->ft_face() : nullptr;
  if (!f || !f->units_per_EM) return false;
  const float k = size / float(f->units_per_EM);
  out.top = -float(f->bbox.yMax) * k;
  out.bottom = -float(f->bbox.yMin) * k;
  out.ascent = -float(f->ascender) * k;
  out.descent = -float(f->descender) * k;
  out.leading = float(f->height - (f->ascender - f->descender)) * k;
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  // A face whose OS/2 table asks for its typographic metrics (bit 7 of
  // fsSelection, USE_TYPO_METRICS) is set by them: its horizontal header
  // may hold the reach of tall glyphs (a math face's is three ems).
  constexpr FT_UShort use_typo_metrics = 1u << 7;
  if (os2 && os2->version != 0xFFFF && (os2->fsSelection & use_typo_metrics) &&
      os2->sTypoAscender - os2->sTypoDescender > 0) {
    out.ascent = -float(os2->sTypoAscender) * k;
    out.descent = -float(os2->sTypoDescender) * k;
    out.leading = float(std::max<FT_Short>(os2->sTypoLineGap, 0)) * k;
  }
  if (f->underline_thickness > 0) {
    out.underline_thickness = float(f->underline_thickness) * k;
    // FreeType gives the line's centre (the post table its top).
    out.underline_offset = -float(f->underline_position) * k;
  }
  if (os2 && os2->version != 0xFFFF && os2->yStrikeoutSize > 0) {
    out.strikeout_thickness = float(os2->yStrikeoutSize) * k;
    out.strikeout_offset = float(os2->yStrikeoutPosition) * k - out.strikeout_thickness / 2;
  }
  // Without the table's x-height, the top of "x" as light hinting puts it
  // on the pixel grid at the size (what screens show); a face without "x"
  // takes half the ascent.
  if (os2 && os2->version >= 2 && os2->sxHeight > 0)
    out.x_height = float(os2->sxHeight) * k;
  else if (!hinted_x_height(f, size, out.x_height))
    out.x_height = -out.ascent / 2;
  // Without the table's capital height, the ink height of "H" (in font
  // units, unscaled) stands for it; a face without "H" takes 70% of the
  // ascent.
  if (os2 && os2->version >= 2 && os2->sCapHeight > 0) {
    out.cap_height = float(os2->sCapHeight) * k;
  } else if (FT_Load_Char(f, 'H', FT_LOAD_NO_SCALE) == 0 && f->glyph && f->glyph->metrics.height > 0) {
    out.cap_height = float(f->glyph->metrics.height) * k;
  } else {
    out.cap_height = -out.ascent * 0.7f;
  }
  return true;
}

cairo_scaled_font_t* font::scaled_font() const {
  if (_scaled || !_face) return _scaled;
  cairo_matrix_t fm, ctm;
  cairo_matrix_init_scale(&fm, size, size);
  // An italic request that found only an upright face leans that face by
  // 12 degrees; shaping and advances stay the upright ones.
  if (italic && !_face->italic()) fm.xy = -double(size) * oblique_slant;
  cairo_matrix_init_identity(&ctm);
  // Where cairo draws the glyphs (a target that is no image, or a
  // transformed one), it draws them as the configuration asks too; the
  // advances stay unhinted.
  const glyph_raster* r = raster();
  const glyph_rendering g = r ? r->rendering() : glyph_rendering();
  cairo_font_options_t* o = cairo_font_options_create();
  static const cairo_hint_style_t hints[] = {CAIRO_HINT_STYLE_NONE, CAIRO_HINT_STYLE_SLIGHT, CAIRO_HINT_STYLE_MEDIUM,
                                             CAIRO_HINT_STYLE_FULL};
  static const cairo_subpixel_order_t orders[] = {CAIRO_SUBPIXEL_ORDER_DEFAULT, CAIRO_SUBPIXEL_ORDER_RGB,
                                                  CAIRO_SUBPIXEL_ORDER_BGR, CAIRO_SUBPIXEL_ORDER_VRGB,
                                                  CAIRO_SUBPIXEL_ORDER_VBGR};
  cairo_font_options_set_hint_style(o, g.hinted() ? hints[int(g.hints)] : CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(o, g.antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  cairo_font_options_set_subpixel_order(o, orders[int(g.order)]);
  _scaled = cairo_scaled_font_create(_face->cairo_face(), &fm, &ctm, o);
  cairo_font_options_destroy(o);
  if (cairo_scaled_font_status(_scaled) != CAIRO_STATUS_SUCCESS) {
    cairo_scaled_font_destroy(_scaled);
    _scaled = nullptr;
  }
  return _scaled;
}

}  // namespace xgl
