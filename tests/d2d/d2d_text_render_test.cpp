// Glyph runs on the Direct2D graphics: the application's glyph-run entry
// against the vector back end's drawing of the same run, text shadows
// (their passes and alphas), and the graphics as a DirectWrite text
// renderer. Pictures are drawn on transparent raw-bits graphics so the
// coverage of a pixel reads straight from its alpha.
#include <ft2build.h>
#include <gtest/gtest.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/d2d/d2d_application.h"
#include "engine/d2d/d2d_glyph_run.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xgl/xgl_font.h"
#include "engine/xgl/xgl_text_analysis.h"
#include "engine/xgl/xgl_typeface.h"
#include "tests/d2d/d2d_canvas.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/view_painting.h"
#include "tests/support/xgl_surface.h"

namespace {

using gool::argb;

constexpr const char* dejavu_file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const argb clear(0, 0, 0, 0);

tool::ustring w(const char16_t* s) { return tool::ustring(tool::make_slice(s)); }

class D2DTextRender : public ::testing::Test {
 protected:
  void SetUp() override {
    app = d2d::application::create();
    ASSERT_TRUE(app) << "the Direct2D application is made over the layer";
    factory = d2d_test::make_factory();
    ASSERT_TRUE(factory);
  }

  // A Direct2D font of DejaVu Sans and a flow of the text's glyphs at their
  // design advances.
  tool::handle<d2d::font> font(float size) {
    tool::handle<d2d::font> f = app->make_font(w(u"DejaVu Sans"), size, 400, false, 1);
    EXPECT_TRUE(f && f->font_face());
    return f;
  }
  void fill_flow(gool::tflow::text_flow_data& flow, d2d::font& f, const char16_t* text) {
    for (const char16_t* c = text; *c; ++c) {
      const uint16_t g = f.glyph_index(*c);
      float width = 0, height = 0;
      ASSERT_TRUE(f.glyph_size(g, width, height));
      flow.glyph_indices.push(g);
      flow.advances.push(width);
      flow.glyph_offsets.push(gool::tflow::glyph_offset());
    }
  }
  gool::tflow::glyph_run piece(d2d::font& f, uint32_t first, uint32_t count, uint8_t level = 0) {
    gool::tflow::glyph_run r;
    r.font = &f;
    r.first_glyph = first;
    r.glyph_count = count;
    r.bidi_level = level;
    return r;
  }

  // A run of the one glyph over the fixture's font and flow.
  bool one_glyph(float size, char16_t c, DWRITE_GLYPH_RUN& run) {
    glyph_font = font(size);
    const char16_t text[] = {c, 0};
    if (glyph_font) fill_flow(glyph_flow, *glyph_font, text);
    return glyph_font && d2d::dwrite_glyph_run(glyph_flow, piece(*glyph_font, 0, 1), run);
  }

  tool::handle<d2d::application> app;
  com::asset<ID2D1Factory1> factory;
  tool::handle<d2d::font> glyph_font;
  html::tflow::text_flow glyph_flow;
};

// A pixel averaged with its neighbours on the row: the vector back end
// places glyphs at quarter pixels and this one on whole pixels, so that
// the same outlines may stand up to half a pixel apart.
template <class A> argb across(A a, int x, int y, int wd) {
  int r = 0, g = 0, b = 0, al = 0, n = 0;
  for (int k = std::max(0, x - 1); k <= std::min(wd - 1, x + 1); ++k, ++n) {
    const argb c = a(k, y);
    r += c.r, g += c.g, b += c.b, al += c.a;
  }
  return argb(uint8_t(r / n), uint8_t(g / n), uint8_t(b / n), uint8_t(al / n));
}

// Pixels of two pictures differing by more than `level` in a channel,
// each pixel averaged with its neighbours on the row.
template <class A, class B> int differing(int wd, int ht, A a, B b, int level) {
  int n = 0;
  for (int y = 0; y < ht; ++y)
    for (int x = 0; x < wd; ++x) {
      const argb p = across(a, x, y, wd), q = across(b, x, y, wd);
      if (std::abs(p.r - q.r) > level || std::abs(p.g - q.g) > level || std::abs(p.b - q.b) > level ||
          std::abs(p.a - q.a) > level)
        ++n;
    }
  return n;
}

void write_png(d2d_test::pixels_canvas& c, int wd, int ht, const std::string& name) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, wd, ht);
  for (int y = 0; y < ht; ++y)
    for (int x = 0; x < wd; ++x) {
      const argb p = c.pixel(x, y);
      unsigned char* d = cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + x * 4;
      d[0] = p.b, d[1] = p.g, d[2] = p.r, d[3] = p.a;
    }
  cairo_surface_mark_dirty(s);
  cairo_surface_write_to_png(s, (d2d_test::png_dir() + "/d2d_text_" + name + ".png").c_str());
  cairo_surface_destroy(s);
}

int inked(d2d_test::pixels_canvas& c, int wd, int ht) {
  int n = 0;
  for (int y = 0; y < ht; ++y)
    for (int x = 0; x < wd; ++x) n += c.pixel(x, y).a != 0;
  return n;
}

// The run drawn through the Direct2D application and through the vector
// back end's glyph-run drawing of the same flow: both rasterise the same
// unhinted outlines with grey antialiasing (the vector back end as the
// test's fontconfig file asks), so nothing but rounding and the vector
// back end's quarter-pixel placement may differ. A piece from glyph 10 on takes the flow's entries from there;
// a right-to-left piece stands left of its origin.
TEST_F(D2DTextRender, GlyphRunMatchesTheVectorBackEnd) {
  struct row {
    const char* name;
    uint32_t first, count;
    uint8_t level;
    float x;
  } rows[] = {
      {"whole run", 0, 26, 0, 4},
      {"from glyph 10", 10, 16, 0, 4},
      {"right to left", 0, 12, 1, 300},
  };
  tool::handle<d2d::font> f = font(24);
  ASSERT_TRUE(f);
  html::tflow::text_flow flow;
  fill_flow(flow, *f, u"Hamburgefonstiv quick jump");
  tool::handle<xgl::font> vf = new xgl::font();
  vf->size = 24;
  vf->set_face(xgl::typeface::from_file(dejavu_file, 0, "DejaVu Sans"));
  ASSERT_TRUE(vf->scaled_font());
  constexpr int W = 320, H = 48;
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    d2d_test::pixels_canvas direct(factory.get(), W, H, clear);
    app->draw_glyph_run(nullptr, direct.g(), flow, piece(*f, r.first, r.count, r.level), {r.x, 32.f},
                        argb(20, 40, 160, 255), nullptr);
    test::xgl_surface vector(W, H);
    xgl::draw_glyph_run(*vector.gfx, flow, *vf, r.first, r.count, r.level & 1, r.x, 32.f, argb(20, 40, 160, 255),
                        tool::slice<xgl::text_shadow>());
    ASSERT_GT(inked(direct, W, H), 300) << "the run is drawn";
    const int n = differing(
        W, H, [&](int x, int y) { return direct.pixel(x, y); }, [&](int x, int y) { return vector.pixel(x, y); }, 24);
    // Glyphs a quarter pixel apart still differ at their edges; a piece
    // drawn from the wrong glyph, place or direction differs wholly.
    EXPECT_LE(n, W * H / 20) << "pixels more than 24 levels apart";
    if (n > W * H / 20) {
      write_png(direct, W, H, std::string("direct_") + r.name);
      vector.write_png(std::string("d2d_text_vector_") + r.name);
    }
  }
}

TEST_F(D2DTextRender, PiecesOutsideTheFlowOrOfAnotherFontDrawNothing) {
  tool::handle<d2d::font> f = font(24);
  ASSERT_TRUE(f);
  html::tflow::text_flow flow;
  fill_flow(flow, *f, u"abc");
  tool::handle<xgl::font> other = new xgl::font();
  gool::tflow::glyph_run foreign = piece(*f, 0, 3);
  foreign.font = other.ptr();
  const gool::tflow::glyph_run pieces[] = {piece(*f, 1, 3), piece(*f, 0, 0), foreign};
  for (const gool::tflow::glyph_run& p : pieces) {
    d2d_test::pixels_canvas c(factory.get(), 64, 40, clear);
    app->draw_glyph_run(nullptr, c.g(), flow, p, {2.f, 30.f}, argb(0, 0, 0, 255), nullptr);
    EXPECT_EQ(inked(c, 64, 40), 0);
  }
}

// The premultiplied alpha after `layers` coats of `alpha` over nothing, as
// the target composites them.
int coats(int alpha, int layers) {
  int a = 0;
  for (int i = 0; i < layers; ++i) a = alpha + (a * (255 - alpha) + 127) / 255;
  return a;
}

// Shadows of the "I" of DejaVu Sans at 160 px: its stem is a plain
// rectangle wider than the widest pass, so its middle gets the fills only
// and the ground beside it the outlines only.
TEST_F(D2DTextRender, ShadowPassesAndTheirAlpha) {
  DWRITE_GLYPH_RUN run{};
  ASSERT_TRUE(one_glyph(160, u'I', run));
  constexpr int W = 80, H = 170, row = 100;
  const argb black(0, 0, 0, 255);
  d2d_test::pixels_canvas plain(factory.get(), W, H, clear);
  plain.g()->render_target()->DrawGlyphRun({20, 160}, &run, plain.g()->solid_brush(black).get(),
                                           DWRITE_MEASURING_MODE_NATURAL);
  int left = 0, right = W - 1;
  while (left < W && plain.pixel(left, row).a < 128) ++left;
  while (right > 0 && plain.pixel(right, row).a < 128) --right;
  ASSERT_GT(right - left, 8) << "a wide stem";
  const int middle = (left + right) / 2;

  struct shadow_row {
    float radius;
    int pass_alpha;  // 0: the plain run
    int fills, outlines;
  } rows[] = {{0.4f, 0, 1, 0}, {0.6f, 127, 2, 1}, {4.0f, 31, 5, 4}};
  for (const shadow_row& r : rows) {
    SCOPED_TRACE(r.radius);
    d2d_test::pixels_canvas c(factory.get(), W, H, clear);
    d2d::draw_glyph_run_shadow(c.g(), &run, DWRITE_MEASURING_MODE_NATURAL, 20, 160, black, r.radius);
    if (!r.pass_alpha) {
      EXPECT_EQ(
          differing(
              W, H, [&](int x, int y) { return c.pixel(x, y); }, [&](int x, int y) { return plain.pixel(x, y); }, 0),
          0)
          << "the plain run in the shadow's colour";
      continue;
    }
    EXPECT_EQ(d2d::shadow_pass_alpha(255, r.outlines), r.pass_alpha);
    EXPECT_NEAR(c.pixel(middle, row).a, coats(r.pass_alpha, r.fills), 1) << "the fills alone in the stem";
    // Outside the stem: the widest outline reaches radius / 2 units out,
    // nothing beyond.
    const int reach = r.outlines / 2;
    EXPECT_GT(c.pixel(left - 1 - reach / 2, row).a, 0);
    EXPECT_EQ(c.pixel(left - 2 - reach, row).a, 0);
    EXPECT_EQ(c.pixel(right + 2 + reach, row).a, 0);
  }
}

// An outline effect of another party: its brushes and width as given.
class outline_effect final : public d2d::ITextOutlineEffect {
 public:
  outline_effect(ID2D1Brush* fill, ID2D1Brush* stroke, float width) : fill(fill), stroke(stroke), width(width) {}
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (riid != IUnknown::iid && riid != d2d::ITextOutlineEffect::iid) return E_NOINTERFACE;
    *out = static_cast<d2d::ITextOutlineEffect*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++count; }
  ULONG Release() override { return --count; }  // lives on the test's stack
  ID2D1Brush* fill_brush() override { return fill; }
  ID2D1Brush* stroke_brush() override { return stroke; }
  float stroke_width() override { return width; }
  ID2D1StrokeStyle* stroke_style() override { return nullptr; }
  ID2D1Brush* fill;
  ID2D1Brush* stroke;
  float width;
  ULONG count = 1;
};

TEST_F(D2DTextRender, TheGraphicsIsATextRenderer) {
  d2d_test::pixels_canvas c(factory.get(), 40, 40, clear);
  IDWriteTextRenderer* r = c.g();
  struct face_row {
    GUID iid;
    HRESULT answer;
  } faces[] = {{IUnknown::iid, S_OK},
               {IDWriteTextRenderer::iid, S_OK},
               {IDWritePixelSnapping::iid, E_NOINTERFACE},
               {ID2D1Brush::iid, E_NOINTERFACE}};
  for (const face_row& f : faces) {
    void* out = nullptr;
    EXPECT_EQ(r->QueryInterface(f.iid, &out), f.answer);
    if (out) {
      EXPECT_EQ(out, static_cast<void*>(r)) << "the one face";
      r->Release();
    }
  }
  const ULONG held = r->AddRef();
  EXPECT_EQ(r->Release(), held - 1) << "the graphics' own count";
  BOOL disabled = TRUE;
  EXPECT_EQ(r->IsPixelSnappingDisabled(nullptr, &disabled), S_OK);
  EXPECT_FALSE(disabled);
  const D2D1_MATRIX_3X2_F moved{2, 0, 0, 2, 3, 4};
  c.g()->render_target()->SetTransform(&moved);
  DWRITE_MATRIX m{};
  EXPECT_EQ(r->GetCurrentTransform(nullptr, &m), S_OK);
  EXPECT_EQ(m.m11, 2.f);
  EXPECT_EQ(m.dx, 3.f);
  EXPECT_EQ(m.dy, 4.f);
  c.g()->render_target()->SetDpi(144, 144);
  FLOAT ppd = 0;
  EXPECT_EQ(r->GetPixelsPerDip(nullptr, &ppd), S_OK);
  EXPECT_EQ(ppd, 1.5f);
  EXPECT_EQ(r->DrawInlineObject(nullptr, 0, 0, nullptr, FALSE, FALSE, nullptr), E_NOINTERFACE);
}

// A run drawn through the renderer by its drawing effect. One glyph at a
// whole-pixel origin: cairo shows glyphs at whole pixels, where an
// outline keeps its fractional place.
TEST_F(D2DTextRender, RunsAreDrawnByTheirDrawingEffect) {
  DWRITE_GLYPH_RUN run{};
  ASSERT_TRUE(one_glyph(60, u'H', run));
  constexpr int W = 110, H = 70;
  const argb red(200, 0, 0, 255);
  d2d_test::pixels_canvas plain(factory.get(), W, H, clear);
  plain.g()->render_target()->DrawGlyphRun({5, 60}, &run, plain.g()->solid_brush(red).get(),
                                           DWRITE_MEASURING_MODE_NATURAL);
  auto same_as_plain = [&](d2d_test::pixels_canvas& c, int level) {
    return differing(
        W, H, [&](int x, int y) { return c.pixel(x, y); }, [&](int x, int y) { return plain.pixel(x, y); }, level);
  };
  {
    d2d_test::pixels_canvas c(factory.get(), W, H, clear);
    com::asset<ID2D1SolidColorBrush> brush = c.g()->solid_brush(red);
    EXPECT_EQ(c.g()->DrawGlyphRun(nullptr, 5, 60, DWRITE_MEASURING_MODE_NATURAL, &run, nullptr, brush.get()), S_OK);
    EXPECT_EQ(same_as_plain(c, 0), 0) << "a brush effect draws the run in its colour";
  }
  {
    d2d_test::pixels_canvas c(factory.get(), W, H, clear);
    outline_effect other(nullptr, nullptr, 1);
    EXPECT_EQ(c.g()->DrawGlyphRun(nullptr, 5, 60, DWRITE_MEASURING_MODE_NATURAL, &run, nullptr, nullptr), S_OK);
    EXPECT_EQ(c.g()->DrawGlyphRun(nullptr, 5, 60, DWRITE_MEASURING_MODE_NATURAL, &run, nullptr, &other), S_OK);
    EXPECT_EQ(inked(c, W, H), 0) << "no effect, or an outline effect without brushes, draws nothing";
    EXPECT_EQ(other.count, 1u) << "the effect asked for is let go";
  }
  {
    d2d_test::pixels_canvas c(factory.get(), W, H, clear);
    com::asset<ID2D1SolidColorBrush> brush = c.g()->solid_brush(red);
    outline_effect filled(brush.get(), nullptr, 1);
    c.g()->DrawGlyphRun(nullptr, 5, 60, DWRITE_MEASURING_MODE_NATURAL, &run, nullptr, &filled);
    EXPECT_LE(same_as_plain(c, 24), W * H / 200) << "filled outlines cover the glyphs";
  }
  {
    d2d_test::pixels_canvas c(factory.get(), W, H, clear);
    com::asset<ID2D1SolidColorBrush> brush = c.g()->solid_brush(red);
    outline_effect stroked(nullptr, brush.get(), 1);
    c.g()->DrawGlyphRun(nullptr, 5, 60, DWRITE_MEASURING_MODE_NATURAL, &run, nullptr, &stroked);
    int left = 0;
    while (left < W && plain.pixel(left, 40).a < 128) ++left;
    int right = left;
    while (right < W && plain.pixel(right, 40).a >= 128) ++right;
    ASSERT_GT(right - left, 4);
    EXPECT_EQ(c.pixel((left + right) / 2, 40).a, 0) << "the stem's middle stays empty";
    EXPECT_GT(c.pixel(left, 40).a + c.pixel(left - 1, 40).a, 100) << "its edge is stroked";
  }
}

TEST_F(D2DTextRender, DecorationsFillTheirBand) {
  d2d_test::pixels_canvas c(factory.get(), 40, 30, clear);
  com::asset<ID2D1SolidColorBrush> brush = c.g()->solid_brush(argb(0, 0, 0, 255));
  DWRITE_UNDERLINE under{20,
                         1,
                         2,
                         0,
                         DWRITE_READING_DIRECTION_LEFT_TO_RIGHT,
                         DWRITE_FLOW_DIRECTION_TOP_TO_BOTTOM,
                         nullptr,
                         DWRITE_MEASURING_MODE_NATURAL};
  DWRITE_STRIKETHROUGH through{10,
                               2,
                               -6,
                               DWRITE_READING_DIRECTION_LEFT_TO_RIGHT,
                               DWRITE_FLOW_DIRECTION_TOP_TO_BOTTOM,
                               nullptr,
                               DWRITE_MEASURING_MODE_NATURAL};
  EXPECT_EQ(c.g()->DrawUnderline(nullptr, 5, 10, &under, brush.get()), S_OK);
  EXPECT_EQ(c.g()->DrawStrikethrough(nullptr, 5, 20, &through, brush.get()), S_OK);
  outline_effect not_a_brush(nullptr, nullptr, 0);
  EXPECT_EQ(c.g()->DrawUnderline(nullptr, 5, 25, &under, &not_a_brush), S_OK);
  std::string rows;
  for (int y = 9; y < 28; ++y) {
    for (int x = 3; x < 27; ++x) rows += c.pixel(x, y).a == 255 ? '#' : c.pixel(x, y).a ? '?' : '.';
    rows += '\n';
  }
  const std::string band(2, '.'), line = band + std::string(20, '#') + band + "\n", empty = std::string(24, '.') + "\n",
                                  part = band + std::string(10, '#') + std::string(12, '.') + "\n";
  std::string expected = empty + empty + empty + line + empty + part + part;  // y = 9 to 15
  for (int y = 16; y < 28; ++y) expected += empty;
  EXPECT_EQ(rows, expected) << "underline y 12, strikethrough y 14 and 15, nothing without a brush";
}

// A font of four glyphs made for the colour test: .notdef, "A" (a square
// of the em), and its two colour layers, the left half in palette entry
// 0 (red) and the right half in entry 1 (blue).
class font_bytes {
 public:
  std::vector<uint8_t> bytes;
  void u16(std::vector<uint8_t>& t, int v) {
    t.push_back(uint8_t((v >> 8) & 255));
    t.push_back(uint8_t(v & 255));
  }
  void u32(std::vector<uint8_t>& t, uint32_t v) {
    u16(t, int(v >> 16));
    u16(t, int(v & 0xFFFF));
  }
  void rect(std::vector<uint8_t>& t, int x0, int y0, int x1, int y1) {
    u16(t, 1);
    for (int v : {x0, y0, x1, y1}) u16(t, v);
    u16(t, 3);                                   // the last point of the contour
    u16(t, 0);                                   // no instructions
    for (int k = 0; k < 4; ++k) t.push_back(1);  // on the curve, 16-bit deltas
    for (int d : {x0, 0, x1 - x0, 0}) u16(t, d);
    for (int d : {y0, y1 - y0, 0, y0 - y1}) u16(t, d);
  }
  font_bytes() {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> tables;
    std::vector<uint8_t> t;
    // COLR: one base glyph of two layers.
    for (int v : {0, 1}) u16(t, v);
    for (uint32_t v : {14u, 20u}) u32(t, v);
    for (int v : {2, 1, 0, 2, 2, 0, 3, 1}) u16(t, v);
    tables.push_back({"COLR", t});
    t.clear();
    for (int v : {0, 2, 1, 2}) u16(t, v);
    u32(t, 14);
    u16(t, 0);
    for (uint8_t c : {0, 0, 255, 255, 255, 0, 0, 255}) t.push_back(c);  // b, g, r, a
    tables.push_back({"CPAL", t});
    t.clear();
    for (int v : {0, 1, 3, 1}) u16(t, v);
    u32(t, 12);
    for (int v : {4, 32, 0, 4, 4, 1, 0, 0x41, 0xFFFF, 0, 0x41, 0xFFFF, (1 - 0x41) & 0xFFFF, 1, 0, 0}) u16(t, v);
    tables.push_back({"cmap", t});
    std::vector<uint8_t> glyf;
    std::vector<uint32_t> loca{0, 0};
    rect(glyf, 0, 0, 1000, 1000);
    loca.push_back(uint32_t(glyf.size()));
    rect(glyf, 0, 0, 500, 1000);
    loca.push_back(uint32_t(glyf.size()));
    rect(glyf, 500, 0, 1000, 1000);
    loca.push_back(uint32_t(glyf.size()));
    tables.push_back({"glyf", glyf});
    t.clear();
    u32(t, 0x10000);
    u32(t, 0x10000);
    u32(t, 0);
    u32(t, 0x5F0F3CF5);
    for (int v : {11, 1000}) u16(t, v);
    for (int k = 0; k < 8; ++k) u16(t, 0);  // dates
    for (int v : {0, 0, 1000, 1000, 0, 8, 2, 1, 0}) u16(t, v);
    tables.push_back({"head", t});
    t.clear();
    u32(t, 0x10000);
    for (int v : {800, -200 & 0xFFFF, 0, 1000, 0, 0, 1000, 1, 0, 0, 0, 0, 0, 0, 0, 4}) u16(t, v);
    tables.push_back({"hhea", t});
    t.clear();
    for (int lsb : {0, 0, 0, 500}) u16(t, 1000), u16(t, lsb);  // each glyph's left side bearing is its xMin
    tables.push_back({"hmtx", t});
    t.clear();
    for (uint32_t v : loca) u32(t, v);
    tables.push_back({"loca", t});
    t.clear();
    u32(t, 0x10000);
    for (int v : {4, 4, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}) u16(t, v);
    tables.push_back({"maxp", t});
    t.clear();
    for (int v : {0, 0, 6}) u16(t, v);
    tables.push_back({"name", t});
    t.clear();
    u32(t, 0x30000);
    u32(t, 0);
    u16(t, -100 & 0xFFFF);
    u16(t, 50);
    for (int k = 0; k < 5; ++k) u32(t, 0);
    tables.push_back({"post", t});
    // The directory, then the tables at 4-byte boundaries.
    u32(bytes, 0x10000);
    for (int v : {int(tables.size()), 128, 3, int(tables.size()) * 16 - 128}) u16(bytes, v);
    uint32_t at = uint32_t(12 + 16 * tables.size());
    for (auto& [tag, data] : tables) {
      while (data.size() % 4) data.push_back(0);
      uint32_t sum = 0;
      for (size_t k = 0; k < data.size(); k += 4)
        sum += uint32_t(data[k]) << 24 | uint32_t(data[k + 1]) << 16 | uint32_t(data[k + 2]) << 8 | data[k + 3];
      bytes.insert(bytes.end(), tag.begin(), tag.end());
      u32(bytes, sum);
      u32(bytes, at);
      u32(bytes, uint32_t(data.size()));
      at += uint32_t(data.size());
    }
    for (auto& [tag, data] : tables) bytes.insert(bytes.end(), data.begin(), data.end());
  }
};

// A glyph of COLR layers: the application with DirectWrite 4 draws each
// layer in its palette colour; the plain application draws the base
// glyph in the text's colour.
TEST_F(D2DTextRender, ColourLayersDrawInTheirPaletteColours) {
  ASSERT_NE(dynamic_cast<d2d::application_plus*>(app.ptr()), nullptr);
  font_bytes font_file;
  ASSERT_TRUE(app->add_memory_font(w(u"Layers"), 400, false,
                                   tool::slice<uint8_t>(font_file.bytes.data(), uint32_t(font_file.bytes.size()))));
  tool::handle<d2d::font> f = app->make_font(w(u"Layers"), 40, 400, false, 1);
  ASSERT_TRUE(f && f->font_face());
  html::tflow::text_flow flow;
  fill_flow(flow, *f, u"AA");
  ASSERT_EQ(flow.glyph_indices[0], 1);
  constexpr int W = 100, H = 50;
  const argb text(0, 120, 0, 255);
  struct probe {
    int x;
    argb plus, plain;
  } probes[] = {
      {14, argb(255, 0, 0, 255), text},  // the first square's left half
      {34, argb(0, 0, 255, 255), text},  // its right half
      {54, argb(255, 0, 0, 255), text},  // the second square, at its own place
      {74, argb(0, 0, 255, 255), text}, {94, clear, clear},
  };
  d2d_test::pixels_canvas colour(factory.get(), W, H, clear);
  app->draw_glyph_run(nullptr, colour.g(), flow, piece(*f, 0, 2), {4.f, 45.f}, text, nullptr);
  d2d_test::pixels_canvas plain(factory.get(), W, H, clear);
  app->application::draw_glyph_run(nullptr, plain.g(), flow, piece(*f, 0, 2), {4.f, 45.f}, text, nullptr);
  for (const probe& p : probes) {
    SCOPED_TRACE(p.x);
    EXPECT_EQ(d2d_test::text(colour.pixel(p.x, 25)), d2d_test::text(p.plus));
    EXPECT_EQ(d2d_test::text(plain.pixel(p.x, 25)), d2d_test::text(p.plain));
  }
}

// The largest strike's picture of a glyph as FreeType reads it from the
// font file (its own PNG decoder): premultiplied b, g, r, a rows, where
// they sit from the pen (left, and top above the baseline) in strike
// pixels, and the strike's size in pixels per em.
struct strike_picture {
  int width = 0, height = 0, left = 0, top = 0;
  double ppem = 0;
  std::vector<uint8_t> bgra;
  argb at(int x, int y) const {
    const uint8_t* p = &bgra[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return argb(p[2], p[1], p[0], p[3]);
  }
};

bool read_strike(const char* file, uint32_t code_point, uint16_t& glyph, double& design_advance, int& units_per_em,
                 strike_picture& out) {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&lib) != 0) return false;
  bool ok = FT_New_Face(lib, file, 0, &face) == 0 && face->num_fixed_sizes > 0;
  int best = 0;
  for (int i = 1; ok && i < face->num_fixed_sizes; ++i)
    if (face->available_sizes[i].y_ppem > face->available_sizes[best].y_ppem) best = i;
  FT_Fixed advance = 0;
  const auto* head = ok ? static_cast<TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD)) : nullptr;
  ok = ok && head && FT_Select_Size(face, best) == 0 && (glyph = uint16_t(FT_Get_Char_Index(face, code_point))) != 0 &&
       FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) == 0 &&
       FT_Load_Glyph(face, glyph, FT_LOAD_COLOR | FT_LOAD_RENDER) == 0 &&
       face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_BGRA;
  if (ok) {
    const FT_Bitmap& b = face->glyph->bitmap;
    out.width = int(b.width);
    out.height = int(b.rows);
    out.left = face->glyph->bitmap_left;
    out.top = face->glyph->bitmap_top;
    out.ppem = double(face->available_sizes[best].y_ppem) / 64.0;
    for (int y = 0; y < out.height; ++y)
      out.bgra.insert(out.bgra.end(), b.buffer + y * b.pitch, b.buffer + y * b.pitch + out.width * 4);
    design_advance = double(advance);
    units_per_em = head->Units_Per_EM;
  }
  if (face) FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return ok;
}

// The box of a picture's pixels of more than a little alpha, and the mean
// premultiplied b, g, r, a over it.
struct ink {
  int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
  double mean[4] = {0, 0, 0, 0};
};
template <class P> ink ink_of(int wd, int ht, P pixel) {
  ink k;
  for (int y = 0; y < ht; ++y)
    for (int x = 0; x < wd; ++x)
      if (pixel(x, y).a > 8) {
        k.x0 = std::min(k.x0, x), k.y0 = std::min(k.y0, y);
        k.x1 = std::max(k.x1, x), k.y1 = std::max(k.y1, y);
      }
  if (k.x1 < k.x0) return k;
  for (int y = k.y0; y <= k.y1; ++y)
    for (int x = k.x0; x <= k.x1; ++x) {
      const argb p = pixel(x, y);
      k.mean[0] += p.b, k.mean[1] += p.g, k.mean[2] += p.r, k.mean[3] += p.a;
    }
  for (double& m : k.mean) m /= double(k.x1 - k.x0 + 1) * double(k.y1 - k.y0 + 1);
  return k;
}

// An emoji of a font of colour bitmaps alone (PNG strikes, no outlines):
// the system collection holds the family, its face measures the glyph,
// the colour runs name the PNG form, and the application with DirectWrite
// 4 draws the strike's picture scaled to the em: its box and its mean
// colour are FreeType's reading of the same strike within a little
// filtering. A swapped channel or a picture drawn elsewhere fails.
TEST_F(D2DTextRender, AnEmojiOfColourBitmapsDrawsItsPicture) {
  constexpr const char* emoji_file = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
  ASSERT_TRUE(std::filesystem::exists(emoji_file)) << "tools/setup.sh installs fonts-noto-color-emoji";
  ASSERT_NE(dynamic_cast<d2d::application_plus*>(app.ptr()), nullptr);
  constexpr float size = 48;
  constexpr uint32_t grinning = 0x1F600;
  uint16_t glyph = 0;
  double design_advance = 0;
  int upem = 0;
  strike_picture strike;
  ASSERT_TRUE(read_strike(emoji_file, grinning, glyph, design_advance, upem, strike));

  tool::handle<d2d::font> f = app->make_font(w(u"Noto Color Emoji"), size, 400, false, 1);
  ASSERT_TRUE(f && f->font_face()) << "the colour bitmap family is in the system collection";
  ASSERT_EQ(f->glyph_index(grinning), glyph);
  float advance = 0, height = 0;
  ASSERT_TRUE(f->glyph_size(glyph, advance, height));
  EXPECT_NEAR(advance, design_advance * size / upem, 0.01);

  html::tflow::text_flow flow;
  flow.glyph_indices.push(glyph);
  flow.advances.push(advance);
  flow.glyph_offsets.push(gool::tflow::glyph_offset());
  DWRITE_GLYPH_RUN run{};
  ASSERT_TRUE(d2d::dwrite_glyph_run(flow, piece(*f, 0, 1), run));
  com::asset<IDWriteColorGlyphRunEnumerator1> runs;
  auto* plus = static_cast<d2d::application_plus*>(app.ptr());
  ASSERT_EQ(plus->dwrite_factory4->TranslateColorGlyphRun({8, 60}, &run, nullptr, DWRITE_GLYPH_IMAGE_FORMATS(255),
                                                          DWRITE_MEASURING_MODE_NATURAL, nullptr, 0, &runs),
            S_OK);
  BOOL more = FALSE;
  ASSERT_TRUE(SUCCEEDED(runs->MoveNext(&more)) && more);
  const DWRITE_COLOR_GLYPH_RUN1* colour = nullptr;
  ASSERT_EQ(runs->GetCurrentRun(&colour), S_OK);
  EXPECT_EQ(colour->glyphImageFormat, DWRITE_GLYPH_IMAGE_FORMATS_PNG);
  ASSERT_TRUE(SUCCEEDED(runs->MoveNext(&more)));
  EXPECT_FALSE(more) << "one glyph, one run";

  constexpr int W = 80, H = 80;
  constexpr float pen_x = 8, baseline = 60;
  d2d_test::pixels_canvas c(factory.get(), W, H, clear);
  app->draw_glyph_run(nullptr, c.g(), flow, piece(*f, 0, 1), {pen_x, baseline}, argb(0, 0, 0, 255), nullptr);
  c.finish();
  const ink drawn = ink_of(W, H, [&](int x, int y) { return c.bitmap->pixel(x, y); });
  const ink own = ink_of(strike.width, strike.height, [&](int x, int y) { return strike.at(x, y); });
  ASSERT_GE(drawn.x1, drawn.x0) << "the emoji drew nothing";
  ASSERT_GE(own.x1, own.x0);
  // The strike's ink box scaled to the em and placed from the pen.
  const double scale = size / strike.ppem;
  const struct {
    const char* edge;
    double got, want;
  } edges[] = {
      {"left", drawn.x0, pen_x + (strike.left + own.x0) * scale},
      {"right", drawn.x1 + 1, pen_x + (strike.left + own.x1 + 1) * scale},
      {"top", drawn.y0, baseline - (strike.top - own.y0) * scale},
      {"bottom", drawn.y1 + 1, baseline - (strike.top - own.y1 - 1) * scale},
  };
  for (const auto& e : edges) EXPECT_NEAR(e.got, e.want, 1.5) << e.edge;
  // Scaling down softens the rim, so the coverage is a little lower; the
  // colour under it (each channel against the coverage) stays.
  EXPECT_NEAR(drawn.mean[3], own.mean[3], 12.0) << "coverage";
  const char* names[] = {"blue", "green", "red"};
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(drawn.mean[k] / drawn.mean[3], own.mean[k] / own.mean[3], 0.03) << names[k];
  EXPECT_GT((own.mean[2] - own.mean[0]) / own.mean[3], 0.3) << "the face is yellow: the check tells channels apart";
  write_png(c, W, H, "emoji");
}

// The style's text shadows under the run, in list order, each at its
// offset; "currentcolor" is the style's colour, not the run's.
TEST_F(D2DTextRender, TextShadowsOfTheStyleInListOrder) {
  const dravin_test::dom_fixture names;  // the tag names the parser knows
  tool::handle<html::headless_view> v = new html::headless_view(html::sizei(200, 100));
  const std::string page =
      "<html><body><p id=p style='color: rgb(0,0,255); text-shadow: 8px 0 currentcolor, 11px 0 rgb(255,0,0)'>I</p>"
      "</body></html>";
  ASSERT_TRUE(
      v->load_document_bytes(tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(page.data()), uint32_t(page.size())),
                             tool::string("test:shadows.htm")));
  html::element* p = v->doc()->find_by_id(w(u"p"));
  ASSERT_NE(p, nullptr);
  html::style* st = p->used_style(v);
  DWRITE_GLYPH_RUN run{};
  ASSERT_TRUE(one_glyph(80, u'I', run));
  gool::tflow::glyph_run g = piece(*glyph_font, 0, 1);
  g.node = p;
  constexpr int W = 80, H = 90, row = 40;
  const argb green(0, 160, 0, 255);
  d2d_test::pixels_canvas c(factory.get(), W, H, clear);
  app->draw_glyph_run(v, c.g(), glyph_flow, g, {10.f, 80.f}, green, st);
  int left = 0;
  while (left < W && !(c.pixel(left, row).g > 128)) ++left;
  int right = left;
  while (right < W && c.pixel(right + 1, row).g > 128) ++right;
  ASSERT_GE(right - left, 5) << "a stem wider than the shadows' overlap";
  struct probe {
    int x;
    argb expected;
  } probes[] = {{left + 2, green},
                {left + 9, argb(0, 0, 255, 255)},   // the first shadow alone
                {left + 12, argb(255, 0, 0, 255)},  // both: the second on top
                {right + 10, argb(255, 0, 0, 255)},
                {right + 13, clear}};
  for (const probe& q : probes) EXPECT_EQ(d2d_test::text(c.pixel(q.x, row)), d2d_test::text(q.expected)) << q.x - left;
  test::close_view_page(v.ptr());
}

}  // namespace
