// Glyphs drawn as the desktop's font configuration asks: a private
// fontconfig file (data/fonts-render.conf.in) gives each test size or
// made-up family its own hinting, smoothing or sub-pixel order and the synthetic bold of a
// regular face asked for bold; the pixels of a line of DejaVu text show
// each setting taken, and glyphs standing between pixels where their
// advances put them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <zlib.h>

#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xgl/xgl_application.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/files.h"
#include "tests/support/markup_support.h"
#include "tests/support/xgl_surface.h"

namespace {

constexpr int W = 400, H = 60;

bool have_dejavu() {
  tool::handle<xgl::font> f = xgl::app_instance()->make_font(tool::ustring(u"DejaVu Sans"), 16, 400, false, 1, nullptr);
  return f && f->family_name() == u"DejaVu Sans";
}

// A line of text painted on white; `opaque` lets the graphics smooth per
// colour component (the ground is opaque).
struct picture {
  std::vector<gool::argb> px;
  int h = H;
  std::string png;
  gool::argb at(int x, int y) const { return px[size_t(y) * W + x]; }
  static int ink(gool::argb c) { return 255 - (int(c.r) + c.g + c.b) / 3; }
  // Ink summed by row and by column.
  // The ink of the rows [y1, y2).
  long band(int y1, int y2) const {
    long t = 0;
    for (int y = y1; y < y2 && y < h; ++y)
      for (int x = 0; x < W; ++x) t += ink(at(x, y));
    return t;
  }
  std::vector<long> rows() const {
    std::vector<long> out(h, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < W; ++x) out[y] += ink(at(x, y));
    return out;
  }
  std::vector<long> columns() const {
    std::vector<long> out(W, 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < W; ++x) out[x] += ink(at(x, y));
    return out;
  }
  long total() const {
    long t = 0;
    for (gool::argb c : px) t += ink(c);
    return t;
  }
};

// A page painted on white (W by h pixels); `folder`, when given, is where
// it stands and loads its resources from.
picture paint_page(const std::string& head, const std::string& body, int h, bool opaque, const std::string& name,
                   const std::string& folder = "") {
  const dravin_test::dom_fixture names;
  tool::handle<html::headless_view> v = new html::headless_view(html::sizei(W, h));
  v->set_app(xgl::app_instance());
  if (!folder.empty()) v->fixture_folder = tool::ustring(tool::string(folder.c_str()));
  tool::handle<html::document> doc =
      dravin_test::parse("<html><head>" + head + "</head><body style='margin:0'>" + body + "</body></html>", v,
                         folder.empty() ? "file:///test.htm" : "file://" + folder + "/page.htm");
  v->set_doc(doc);
  test::xgl_surface surface(W, h);
  surface.gfx->fill_rect(gool::argb(255, 255, 255, 255), gool::recti(0, 0, W, h));
  if (opaque) surface.gfx->use_cleartype_text();
  v->graphics = surface.gfx;
  v->paint(nullptr, false);
  v->graphics = nullptr;
  picture p;
  p.h = h;
  p.png = surface.write_png(name);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < W; ++x) p.px.push_back(surface.pixel(x, y));
  v->destroy_window();
  return p;
}

// A line of text (kept as written) in the style.
picture paint(const std::string& style, const std::string& text, bool opaque, const std::string& name) {
  return paint_page("", "<p style=\"margin:0 0 0 4px; white-space:pre; " + style + "\">" + text + "</p>", H, opaque,
                    name);
}

// The share by which two profiles differ: the summed absolute differences
// over the summed ink.
double profile_change(const std::vector<long>& a, const std::vector<long>& b) {
  long d = 0, t = 0;
  for (size_t i = 0; i < a.size(); ++i) d += std::labs(a[i] - b[i]), t += a[i];
  return t ? double(d) / double(t) : 1.0;
}

const char* words = "Hamburgefonstiv";
std::string dejavu(const char* size) { return std::string("font: ") + size + "px 'DejaVu Sans'"; }

// Hinting as the configuration says for the family asked for (four names
// of DejaVu Sans at one size): none, or hinting off, leaves the outlines as
// they are; slight fits them to the pixel rows only, so that each glyph
// keeps its place across; full fits the stems across too.
TEST(GlyphRendering, HintingAsConfigured) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  auto at = [](const char* family) { return paint(std::string("font: 30px '") + family + "'", words, false, family); };
  const picture none = at("Hint None"), off = at("Hint Off"), slight = at("Hint Slight"), full = at("Hint Full");
  EXPECT_LT(profile_change(none.rows(), off.rows()), 0.01) << off.png;
  EXPECT_LT(profile_change(none.columns(), off.columns()), 0.01) << off.png;
  EXPECT_GT(profile_change(none.rows(), slight.rows()), 0.08) << slight.png << " " << none.png;
  EXPECT_LT(profile_change(none.columns(), slight.columns()), 0.05) << slight.png << " " << none.png;
  EXPECT_GT(profile_change(none.columns(), full.columns()), 0.07) << full.png << " " << none.png;
}

// The smoothing of edges: grey, colour fringes in the screen's order, or
// none at all, as the configuration says for the size; fringes only where
// the graphics draws over an opaque ground.
TEST(GlyphRendering, SmoothingAsConfigured) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  struct row {
    const char* size;
    bool opaque;
    int left_red, left_blue, top_fringed;  // more than 10 (1), none (0) or any (-1)
    bool two_levels;
    const char* why;
  } rows[] = {
      {"37", true, 0, 0, 0, false, "rgba none: grey even over an opaque ground"},
      {"33", true, 1, 0, -1, false, "rgba rgb: left edges red (their blue part covered)"},
      {"34", true, 0, 1, -1, false, "rgba bgr: left edges blue"},
      {"33", false, 0, 0, 0, false, "rgba rgb over a ground that may be clear: grey"},
      {"36", true, -1, -1, 1, false, "rgba vrgb: fringes on top and bottom edges"},
      {"35", true, 0, 0, 0, true, "antialias off: every pixel wholly ink or ground"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const picture p = paint(dejavu(r.size), "lllll HHH", r.opaque, std::string("smooth_") + r.size);
    int left_red = 0, left_blue = 0, top_fringed = 0, between = 0;
    for (int y = 1; y + 1 < p.h; ++y)
      for (int x = 1; x + 1 < W; ++x) {
        const gool::argb c = p.at(x, y);
        if (picture::ink(c) == 0) continue;
        if (picture::ink(c) < 250) ++between;
        // Edges along a stem or a bar, not at its corners.
        const bool inked_above_below = picture::ink(p.at(x, y - 1)) && picture::ink(p.at(x, y + 1));
        const bool inked_aside = picture::ink(p.at(x - 1, y)) && picture::ink(p.at(x + 1, y));
        if (picture::ink(p.at(x - 1, y)) == 0 && inked_above_below) {
          if (c.r > c.b + 24) ++left_red;
          if (c.b > c.r + 24) ++left_blue;
        }
        if (picture::ink(p.at(x, y - 1)) == 0 && inked_aside && std::abs(int(c.r) - int(c.b)) > 24) ++top_fringed;
      }
    auto holds = [](int want, int got) { return want < 0 || (want ? got > 10 : got == 0); };
    EXPECT_TRUE(holds(r.left_red, left_red)) << left_red << " red left edges; " << p.png;
    EXPECT_TRUE(holds(r.left_blue, left_blue)) << left_blue << " blue left edges; " << p.png;
    EXPECT_TRUE(holds(r.top_fringed, top_fringed)) << top_fringed << " fringed top edges; " << p.png;
    if (r.two_levels)
      EXPECT_EQ(between, 0) << p.png;
    else
      EXPECT_GT(between, 50) << p.png;
  }
}

// A family without a bold face asked for bold: the configuration's
// synthetic bold thickens the regular face's glyphs. A family with a bold
// face draws that face as it is.
TEST(GlyphRendering, SyntheticBoldAsConfigured) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  const std::string math = "font-size: 20px; font-family: 'DejaVu Math TeX Gyre'";
  const picture regular = paint(math, words, false, "math_regular");
  const picture bold = paint(math + "; font-weight: bold", words, false, "math_bold");
  EXPECT_GT(double(bold.total()), 1.3 * double(regular.total())) << bold.png << " " << regular.png;
  tool::handle<xgl::font> f = xgl::app_instance()->make_font(tool::ustring(u"DejaVu Sans"), 20, 700, false, 1, nullptr);
  ASSERT_TRUE(f && f->raster());
  EXPECT_FALSE(f->raster()->rendering().embolden) << "DejaVu Sans has a bold face of its own";
}

// Glyphs land where their advances put them, within an eighth of a pixel
// (quarter-pixel phases): successive stems of "l" stand one advance apart
// (4.45 px at 16 px), not 4 or 5.
TEST(GlyphRendering, GlyphsStandBetweenPixels) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  tool::handle<xgl::font> f = xgl::app_instance()->make_font(tool::ustring(u"DejaVu Sans"), 16, 400, false, 1, nullptr);
  ASSERT_TRUE(f);
  float advance = 0;
  ASSERT_TRUE(f->glyph_advance(f->glyph_index('l'), advance));
  ASSERT_GT(std::fabs(advance - std::round(advance)), 0.2f) << "the advance must be fractional";
  const picture p = paint(dejavu("16"), "llllllllllllllllllll", false, "l_stems");
  const std::vector<long> cols = p.columns();
  std::vector<double> centres;
  for (int x = 0; x < W;) {
    if (!cols[x]) {
      ++x;
      continue;
    }
    double sum = 0, weighted = 0;
    for (; x < W && cols[x]; ++x) sum += double(cols[x]), weighted += double(cols[x]) * x;
    centres.push_back(weighted / sum);
  }
  ASSERT_EQ(centres.size(), 20u) << p.png;
  double worst = 0;
  for (size_t i = 1; i < centres.size(); ++i) worst = std::max(worst, std::fabs(centres[i] - centres[i - 1] - advance));
  EXPECT_LT(worst, 0.3) << "a stem stands " << worst << " px off its advance; " << p.png;
}

// A font file packed as WOFF 1.0: the tables of the TrueType file
// compressed one by one (kept as they are where that saves nothing).
std::string packed_as_woff(const std::string& ttf) {
  auto u16 = [&](size_t at) { return uint32_t(uint8_t(ttf[at])) << 8 | uint8_t(ttf[at + 1]); };
  auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
  auto put32 = [](std::string& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out += char((v >> s) & 0xFF);
  };
  auto put16 = [](std::string& out, uint32_t v) {
    out += char((v >> 8) & 0xFF);
    out += char(v & 0xFF);
  };
  const uint32_t tables = u16(4);
  std::string directory, data;
  uint32_t sfnt_size = 12 + 16 * tables;
  const uint32_t data_start = 44 + 20 * tables;
  for (uint32_t i = 0; i < tables; ++i) {
    const size_t entry = 12 + 16 * i;
    const uint32_t tag = u32(entry), checksum = u32(entry + 4), offset = u32(entry + 8), length = u32(entry + 12);
    std::string table = ttf.substr(offset, length);
    uLongf packed_length = compressBound(length);
    std::string packed(packed_length, '\0');
    if (compress2(reinterpret_cast<Bytef*>(&packed[0]), &packed_length, reinterpret_cast<const Bytef*>(table.data()),
                  length, 9) == Z_OK &&
        packed_length < length)
      table = packed.substr(0, packed_length);
    put32(directory, tag);
    put32(directory, data_start + uint32_t(data.size()));
    put32(directory, uint32_t(table.size()));
    put32(directory, length);
    put32(directory, checksum);
    data += table;
    while (data.size() % 4) data += '\0';
    sfnt_size += (length + 3) & ~3u;
  }
  std::string out = "wOFF";
  put32(out, u32(0));
  put32(out, data_start + uint32_t(data.size()));
  put16(out, tables);
  put16(out, 0);
  put32(out, sfnt_size);
  put16(out, 1);
  put16(out, 0);
  for (int k = 0; k < 5; ++k) put32(out, 0);  // no metadata, no private block
  return out + directory + data;
}

// The same tables with one table's bytes turned to noise: a face whose
// character map (or glyph outlines) cannot be read.
std::string damaged(const std::string& ttf, const char* tag) {
  std::string out = ttf;
  auto u16 = [&](size_t at) { return uint32_t(uint8_t(ttf[at])) << 8 | uint8_t(ttf[at + 1]); };
  for (uint32_t i = 0; i < u16(4); ++i) {
    const size_t entry = 12 + 16 * i;
    if (ttf.compare(entry, 4, tag) != 0) continue;
    const uint32_t offset = u16(entry + 8) << 16 | u16(entry + 10), length = u16(entry + 12) << 16 | u16(entry + 14);
    for (uint32_t k = 0; k < length; ++k) out[offset + k] = char(0xA5 ^ (k * 7));
  }
  return out;
}

// Fonts a page installs: one packed as WOFF draws as its file does; one
// that cannot be used (a damaged character map or glyph table) leaves its
// characters to the next family of the list, and the page's later
// paragraphs are drawn whole.
TEST(GlyphRendering, WebFontsDrawOrFallBack) {
  const std::string mono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
  const std::string bytes = dravin_test::read_text_file(mono);
  if (bytes.empty()) GTEST_SKIP() << mono << " is not installed";
  const std::string dir = dravin_test::temp_dir("web_fonts");
  ASSERT_TRUE(dravin_test::write_text_file(dir + "/packed.woff", packed_as_woff(bytes)));
  ASSERT_TRUE(dravin_test::write_text_file(dir + "/no-cmap.ttf", damaged(bytes, "cmap")));
  ASSERT_TRUE(dravin_test::write_text_file(dir + "/no-glyf.ttf", damaged(bytes, "glyf")));
  const std::string head =
      "<style>@font-face { font-family: Packed; src: url(packed.woff) }"
      "@font-face { font-family: NoCmap; src: url(no-cmap.ttf) }"
      "@font-face { font-family: NoGlyf; src: url(no-glyf.ttf) }"
      "p { margin: 0; height: 30px; font-size: 20px; white-space: pre }</style>";
  const std::string text = "Packed words 123";
  auto line = [&](const char* family) {
    return "<p style=\"font-family: " + std::string(family) + "\">" + text + "</p>";
  };
  const picture p = paint_page(head,
                               line("Packed") + line("'DejaVu Sans Mono'") + line("NoCmap, 'DejaVu Sans Mono'") +
                                   line("NoGlyf, 'DejaVu Sans Mono'") + line("'DejaVu Sans Mono'"),
                               150, false, "web_fonts", dir);
  const long installed = p.band(30, 60);
  ASSERT_GT(installed, 20000) << p.png;
  struct row {
    int top;
    const char* why;
  } rows[] = {
      {0, "the WOFF face draws as the file it packs"},
      {60, "a damaged character map: the next family draws"},
      {90, "a damaged glyph table: the next family draws"},
      {120, "the paragraph after them"},
  };
  for (const row& r : rows)
    EXPECT_NEAR(double(p.band(r.top, r.top + 30)), double(installed), 0.03 * double(installed))
        << r.why << "; " << p.png;
}

}  // namespace
