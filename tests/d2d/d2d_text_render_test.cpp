// Glyph runs on the Direct2D graphics: the application's glyph-run entry
// against the vector back end's drawing of the same run, text shadows
// (their passes and alphas), and the graphics as a DirectWrite text
// renderer. Pictures are drawn on transparent raw-bits graphics so the
// coverage of a pixel reads straight from its alpha.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/d2d/d2d_application.h"
#include "engine/d2d/d2d_glyph_run.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "engine/html/style/html_style_record.h"
#include "tests/d2d/d2d_canvas.h"
#include "tests/support/xgl_surface.h"
#include "xgl/xgl_font.h"
#include "xgl/xgl_text_analysis.h"
#include "xgl/xgl_typeface.h"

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

// Pixels of two pictures differing by more than `level` in a channel.
template <class A, class B> int differing(int wd, int ht, A a, B b, int level) {
  int n = 0;
  for (int y = 0; y < ht; ++y)
    for (int x = 0; x < wd; ++x) {
      const argb p = a(x, y), q = b(x, y);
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
// unhinted outlines with grey antialiasing, so nothing but rounding may
// differ. A piece from glyph 10 on takes the flow's entries from there;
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
        W, H, [&](int x, int y) { return direct.pixel(x, y); }, [&](int x, int y) { return vector.pixel(x, y); }, 2);
    EXPECT_LE(n, W * H / 500) << "pixels more than 2 levels apart";
    if (n > W * H / 500) {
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

}  // namespace
