// The vector application's fonts: family resolution, memory fonts, the
// font cache, fallback fonts and shaping, against the system's fontconfig
// set-up (the Debian font packages the setup script installs).
#include "engine/xgl/xgl_application.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine/tool/tl_ustring.h"

namespace {

tool::ustring w(const char* s) { return tool::ustring(tool::string(s)); }
std::string narrow(const tool::ustring& s) { return tool::to_utf8(s).c_str(); }

// The file fontconfig answers for a family; empty when it is not installed
// under that exact name.
std::string font_file(const char* family) {
  const std::string cmd = std::string("fc-list -f '%{file}\\n' '") + family +
                          ":style=Book' 2>/dev/null; fc-list -f '%{file}\\n' '" + family +
                          ":style=Regular' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  char line[1024] = {};
  if (!p || !fgets(line, sizeof line, p.get())) return {};
  std::string s(line);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

xgl::application* app() { return xgl::app_instance(); }

// What fontconfig itself answers for a name (its substitutions applied):
// the file fc-match prints, or its first family; empty without the tool.
std::string fc_match(const char* family, const char* format) {
  const std::string cmd = std::string("fc-match -f '") + format + "' '" + family + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
  char line[1024] = {};
  if (!p || !fgets(line, sizeof line, p.get())) return {};
  return line;
}
std::string matched_file(const char* family) { return fc_match(family, "%{file}"); }

TEST(XglApplicationFonts, FamilyResolution) {
  const std::string def = narrow(app()->default_family_name());
  struct row {
    const char* list;
    std::string want;
    const char* why;
  } rows[] = {
      {"!, DejaVu Serif", narrow(xgl::last_resort_family), "\"!\" ends the list"},
      {"system", def, "\"system\" is the default family"},
      {"SYSTEM-x; DejaVu Serif", "DejaVu Serif", "only the exact \"system\" is special"},
      {" No Such Family ;DejaVu Serif ", "DejaVu Serif", "items are trimmed; missing families are skipped"},
      {"No Such Family", narrow(xgl::last_resort_family), "nothing resolves: the last resort"},
  };
  for (const row& r : rows) EXPECT_EQ(narrow(app()->resolve_font_family(w(r.list).chars())), r.want) << r.why;
}

// The file of the face a CSS family list ends in.
std::string chosen_file(const char* list) {
  tool::handle<xgl::font> f = app()->make_font(app()->resolve_font_family(w(list).chars()), 16, 400, false, 1, nullptr);
  return f && f->face() ? std::string(f->face()->file().c_str()) : std::string();
}

// A family counts when fontconfig binds the name to an installed face of
// the same metrics, as the desktop does: the face chosen is fc-match's.
// The generic names reach the same faces through their well-known
// families (here the Liberation faces, where fontconfig's own choice for
// "sans-serif" and "serif" may be another face), but "monospace" takes
// fontconfig's own choice for it, as the desktop's programs draw it.
TEST(XglApplicationFonts, MetricAliasesCountAsTheirFamily) {
  if (matched_file("Arial").find("Liberation") == std::string::npos)
    GTEST_SKIP() << "fontconfig does not map Arial to Liberation Sans here";
  for (const char* name : {"Arial", "Helvetica", "Times New Roman", "Courier New", "Arial,serif"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(chosen_file(name), matched_file(name));
  }
  struct generic {
    const char* name;
    const char* alias;  // the name whose fc-match face it reaches here
  } generics[] = {{"sans-serif", "Arial"},
                  {"serif", "Times New Roman"},
                  {"monospace", "monospace"},
                  {"No Such Family 42,serif", "Times New Roman"}};
  for (const generic& g : generics) {
    SCOPED_TRACE(g.name);
    EXPECT_EQ(chosen_file(g.name), matched_file(g.alias));
  }
  struct row {
    const char* list;
    std::string want;  // the family the list resolves to
    const char* why;
  } rows[] = {
      {"Arial, DejaVu Serif", "Arial", "an alias is not skipped"},
      {"Helvetica, serif", "Helvetica", "nor is a second alias of the same face"},
      {"No Such Family 42, Courier New, serif", "Courier New", "a name nothing binds falls to the next"},
      {"No Such Family 42", narrow(xgl::last_resort_family), "fontconfig's fallback for it is not a binding"},
  };
  for (const row& r : rows) EXPECT_EQ(narrow(app()->resolve_font_family(w(r.list).chars())), r.want) << r.why;
  EXPECT_EQ(chosen_file("No Such Family 42, Courier New"), matched_file("Courier New"));
}

TEST(XglApplicationFonts, MemoryFontsPickTheNearestStyle) {
  const std::string file = font_file("DejaVu Sans");
  if (file.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  const std::vector<uint8_t> bytes = read_file(file);
  const tool::slice<uint8_t> b(bytes.data(), uint32_t(bytes.size()));
  const tool::ustring fam = w("Memory Family A");
  ASSERT_TRUE(app()->add_memory_font(fam, 300, false, b));
  ASSERT_TRUE(app()->add_memory_font(fam, 700, false, b));
  // Bytes that are no font are still registered (without a face).
  const uint8_t junk[] = {1, 2, 3, 4};
  EXPECT_TRUE(app()->add_memory_font(w("Memory Family B"), 400, false, tool::slice<uint8_t>(junk, 4)));
  gool::application::memory_font mf;
  ASSERT_TRUE(app()->find_memory_font(w("Memory Family B"), 400, false, mf));
  EXPECT_FALSE(mf.face);

  struct row {
    int weight;
    bool italic;
    int want_weight;
    bool want_italic;
    const char* why;
  } rows[] = {
      {500, false, 300, false, "equal distances: the first registered"},
      {700, true, 700, false, "no italic: the weight decides"},
  };
  for (const row& r : rows) {
    ASSERT_TRUE(app()->find_memory_font(fam, r.weight, r.italic, mf)) << r.why;
    EXPECT_EQ(mf.weight, r.want_weight) << r.why;
    EXPECT_EQ(mf.italic, r.want_italic) << r.why;
    EXPECT_TRUE(mf.face) << r.why;
  }
  ASSERT_TRUE(app()->add_memory_font(fam, 400, true, b));
  ASSERT_TRUE(app()->find_memory_font(fam, 700, true, mf));
  EXPECT_EQ(mf.weight, 400);  // 300 away beats the italic flag's 10000
  // The same style again keeps the first bytes and answers true.
  EXPECT_TRUE(app()->add_memory_font(fam, 300, false, tool::slice<uint8_t>(junk, 4)));
  ASSERT_TRUE(app()->find_memory_font(fam, 300, false, mf));
  EXPECT_EQ(mf.data.size(), int(bytes.size()));

  // A memory family resolves as written and gives its fonts their face.
  EXPECT_EQ(narrow(app()->resolve_font_family(fam.chars())), "Memory Family A");
  tool::handle<gool::font> f = app()->create_font(fam, 12, 700, false, 1);
  ASSERT_TRUE(f);
  EXPECT_EQ(narrow(f->family_name()), "DejaVu Sans");
  EXPECT_TRUE(f->has_glyph('A'));
}

// The columns of a glyph's ink in the top and the bottom quarter of its
// rows, drawn at (20, 60) into a 100 x 100 white picture.
struct ink_lean {
  double top = 0, bottom = 0;  // mean ink column of the band
};
ink_lean glyph_lean(xgl::font& f, char32_t c) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 100, 100);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_scaled_font(cr, f.scaled_font());
  cairo_glyph_t g{f.glyph_index(c), 20, 60};
  cairo_show_glyphs(cr, &g, 1);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  int first = 100, last = -1;
  auto dark = [&](int x, int y) {
    const uint32_t px =
        reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s))[x];
    return (px & 0xFF) < 128;
  };
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x)
      if (dark(x, y)) first = std::min(first, y), last = std::max(last, y);
  ink_lean out;
  const int band = (last - first + 1) / 4;
  auto mean = [&](int y1, int y2) {
    double sum = 0;
    int n = 0;
    for (int y = y1; y < y2; ++y)
      for (int x = 0; x < 100; ++x)
        if (dark(x, y)) sum += x, ++n;
    return n ? sum / n : 0;
  };
  if (band > 0) out = ink_lean{mean(first, first + band), mean(last + 1 - band, last + 1)};
  cairo_surface_destroy(s);
  return out;
}

// A family with an upright face only still draws italic text: the face
// leans; the upright request and the advances are untouched.
TEST(XglApplicationFonts, ItalicFromAnUprightFaceLeans) {
  const std::string file = font_file("DejaVu Sans");
  if (file.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  const std::vector<uint8_t> bytes = read_file(file);
  const tool::ustring fam = w("Upright Only");
  ASSERT_TRUE(app()->add_memory_font(fam, 400, false, tool::slice<uint8_t>(bytes.data(), uint32_t(bytes.size()))));
  tool::handle<xgl::font> upright = app()->make_font(fam, 48, 400, false, 1, nullptr);
  tool::handle<xgl::font> italic = app()->make_font(fam, 48, 400, true, 1, nullptr);
  ASSERT_TRUE(upright && italic && upright->face() && italic->face());
  EXPECT_FALSE(italic->face()->italic()) << "the family has no italic face";
  const ink_lean straight = glyph_lean(*upright, U'l'), leaning = glyph_lean(*italic, U'l');
  EXPECT_NEAR(straight.top, straight.bottom, 0.5) << "an upright l stands straight";
  // The l is about 36 pixels high: its top quarter sits some 6 pixels
  // right of its bottom quarter at 12 degrees.
  EXPECT_GT(leaning.top - leaning.bottom, 4.0);
  EXPECT_LT(leaning.top - leaning.bottom, 9.0);
  float wu = 0, hu = 0, wi = 0, hi = 0;
  // The shaping font is the upright one: the same ink boxes.
  ASSERT_TRUE(upright->glyph_size(upright->glyph_index(U'l'), wu, hu));
  ASSERT_TRUE(italic->glyph_size(italic->glyph_index(U'l'), wi, hi));
  EXPECT_EQ(wu, wi);
}

TEST(XglApplicationFonts, FontCacheSharesAndPurges) {
  tool::handle<gool::font> a = app()->create_font(w("DejaVu Sans"), 12, 400, false, 1);
  EXPECT_EQ(a, app()->create_font(w("DejaVu Sans"), 12, 400, false, 1));
  EXPECT_NE(a, app()->create_font(w("dejavu sans"), 12, 400, false, 1));  // family case counts
  EXPECT_NE(a, app()->create_font(w("DejaVu Sans"), 12, 400, false, 2));  // so does the mode
  int ascent = 0, descent = 0, xh = 0;
  a->get_metrics(ascent, descent, xh, 40);  // the font's own size, whatever is asked
  EXPECT_GT(ascent, 8);
  EXPECT_LT(ascent, 16);
  EXPECT_GT(descent, 1);
}

TEST(XglApplicationFonts, TheHundredAndFirstFontPurges) {
  // The font cache's own type over fonts: of 100 fonts, the 50 held
  // elsewhere survive the purge the 101st makes, in order, and the new
  // font comes after them.
  tool::handle_pool<xgl::font> cache(32);
  std::vector<tool::handle<xgl::font>> held;
  auto request = [](float size) {
    xgl::font f;
    f.family = w("DejaVu Sans");
    f.size = size;
    return f;
  };
  for (int i = 0; i < 100; ++i) {
    xgl::font* f = cache.lookup(request(10.0f + float(i)));
    if (i % 2) held.push_back(f);
  }
  ASSERT_EQ(cache.size(), 100);
  EXPECT_EQ(cache.intern(request(500), true), 50);
  ASSERT_EQ(cache.size(), 51);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(cache[i], held[size_t(i)].ptr()) << i;
  EXPECT_EQ(cache[50]->size, 500);
}

TEST(XglApplicationFonts, FallbackFonts) {
  tool::handle<xgl::font> base = app()->make_font(w("DejaVu Sans"), 16, 400, false, 1, nullptr);
  ASSERT_TRUE(base);
  tool::handle<xgl::font> out;
  // A control character is looked up as a space: any font will do.
  EXPECT_TRUE(app()->get_fallback_font(out, w("DejaVu Sans").chars(), *base, w("en").chars(), 0, 0x01));
  ASSERT_TRUE(out);
  EXPECT_EQ(out->size, 16);

  if (font_file("Noto Sans CJK SC").empty() && font_file("Noto Sans CJK JP").empty())
    GTEST_SKIP() << "Noto Sans CJK is not installed: no CJK fallback to check";
  out = nullptr;
  EXPECT_TRUE(app()->get_fallback_font(out, w("DejaVu Sans").chars(), *base, w("zh").chars(), 2, 0x4E2D));
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->has_glyph(0x4E2D));
  EXPECT_NE(narrow(out->family_name()).find("CJK"), std::string::npos) << narrow(out->family_name());
}

// A search that found no font for a character is remembered, so text of
// such characters (random bytes decoded) walks the installed families once
// per character and style, not once per run and layout; the memory is
// bounded and goes with the font caches.
TEST(XglApplicationFonts, AFailedFallbackSearchIsRemembered) {
  tool::handle<xgl::font> base = app()->make_font(w("DejaVu Sans"), 16, 400, false, 1, nullptr);
  ASSERT_TRUE(base);
  app()->drop_font_caches();
  const uint32_t nowhere = 0x10FFFD;  // the last private-use character: no installed font has it
  tool::handle<xgl::font> out;
  ASSERT_FALSE(app()->get_fallback_font(out, w("DejaVu Sans").chars(), *base, w("en").chars(), 0, nowhere));
  EXPECT_TRUE(out) << "the search made candidates";
  EXPECT_EQ(app()->missing_glyph_count(), 1);
  out = nullptr;
  EXPECT_FALSE(app()->get_fallback_font(out, w("DejaVu Sans").chars(), *base, w("en").chars(), 0, nowhere));
  EXPECT_FALSE(out) << "answered from memory, no search";
  EXPECT_EQ(app()->missing_glyph_count(), 1);
  // another style is another search
  tool::handle<xgl::font> bold = app()->make_font(w("DejaVu Sans"), 16, 700, false, 1, nullptr);
  EXPECT_FALSE(app()->get_fallback_font(out, w("DejaVu Sans").chars(), *bold, w("en").chars(), 0, nowhere));
  EXPECT_EQ(app()->missing_glyph_count(), 2);
  app()->drop_font_caches();
  EXPECT_EQ(app()->missing_glyph_count(), 0);
}

TEST(XglApplicationFonts, FallbackListsFollowScriptAndLanguage) {
  struct row {
    const char* lang;
    int script;
    bool serif;
    const char* want;
    const char* why;
  } rows[] = {
      {"zh-tw", 3, false, "Meiryo UI,メイリオ UI,Yu Gothic UI,!", "Kana ignores the language"},
      {"zh-TW", 2, false, "Microsoft YaHei UI,微软雅黑,SimSun-ExtB,!", "the language test is case-sensitive"},
      {"zh-hant", 2, true, "MingLiU,名流,MingLiU-ExtB,名流-ExtB,!", "Traditional Chinese by its script subtag"},
      {"ja", 2, false, "Meiryo UI,メイリオ UI,Yu Gothic UI,!", "Japanese Han"},
      {"he", 5, true, "Narkisim,!", "Hebrew"},
      {"en", 0, true, "Times New Roman,!", "other scripts"},
      {"en", 1, false, "Segoe UI,Arial,!", "Cyrillic takes the Latin lists"},
  };
  for (const row& r : rows)
    EXPECT_EQ(narrow(tool::ustring(xgl::script_fallback_families(w(r.lang).chars(), r.script, r.serif))), r.want)
        << r.why;
}

TEST(XglFontShaping, GlyphsAndAdvancesMatchTheShapingTool) {
  const std::string file = font_file("DejaVu Sans");
  if (file.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  // At a size of one pixel per font unit the advances are the font's own,
  // which is what the shaping tool prints.
  tool::handle<xgl::typeface> face = xgl::typeface::from_file(tool::string(file.c_str()), 0, tool::string());
  ASSERT_TRUE(face);
  struct row {
    const char* text;
    const char* why;
  } rows[] = {
      {"office", "a ligature is one glyph over several code units"},
      {"A\xF0\x9D\x90\x80x", "a surrogate pair is one cluster"},
      {"Yo W.A.V", "kerning moves advances"},
  };
  for (const row& r : rows) {
    xgl::font f;
    f.size = float(face->units_per_em());
    f.set_face(face);
    std::string ours = "[";
    const tool::ustring text = w(r.text);
    f.text_to_glyphs(text.chars(), false, nullptr, [&](const xgl::shaped_glyph& g) {
      if (ours.size() > 1) ours += "|";
      ours +=
          std::to_string(g.glyph) + "=" + std::to_string(g.cluster) + "+" + std::to_string(int(std::lround(g.advance)));
    });
    ours += "]";
    const std::string cmd = "hb-shape --no-glyph-names --utf8-clusters " + file + " '" + r.text + "' 2>/dev/null";
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), pclose);
    char line[4096] = {};
    if (!p || !fgets(line, sizeof line, p.get())) GTEST_SKIP() << "hb-shape is not installed";
    std::string theirs(line);
    while (!theirs.empty() && theirs.back() == '\n') theirs.pop_back();
    // The tool counts clusters in UTF-8 bytes and ours are UTF-16 units:
    // the glyphs and advances are compared.
    const std::regex strip("=[0-9]+");
    EXPECT_EQ(std::regex_replace(ours, strip, ""), std::regex_replace(theirs, strip, "")) << r.why;
  }
}

// The advance a font answers for one glyph is the one shaping gives it:
// tab stops and the "ch" unit are measured with it.
TEST(XglFontShaping, GlyphAdvanceIsTheShapedAdvance) {
  const std::string file = font_file("DejaVu Sans");
  if (file.empty()) GTEST_SKIP() << "DejaVu Sans is not installed";
  tool::handle<xgl::typeface> face = xgl::typeface::from_file(tool::string(file.c_str()), 0, tool::string());
  ASSERT_TRUE(face);
  for (const char* text : {" ", "0", "W"}) {
    SCOPED_TRACE(text);
    xgl::font f;
    f.size = 16;
    f.set_face(face);
    float shaped = -1;
    f.text_to_glyphs(w(text).chars(), false, nullptr, [&](const xgl::shaped_glyph& g) { shaped = g.advance; });
    float advance = -1;
    ASSERT_TRUE(f.glyph_advance(f.glyph_index(uint32_t(text[0])), advance));
    EXPECT_GT(advance, 0);
    EXPECT_FLOAT_EQ(advance, shaped);
  }
  xgl::font f;
  f.size = 16;
  f.set_face(face);
  EXPECT_GT(f.space_advance(), 0);
  EXPECT_GT(f.zero_advance(), f.space_advance()) << "in DejaVu Sans a digit is wider than a space";
  float none = -1;
  EXPECT_FALSE(f.glyph_advance(0, none)) << "no glyph, no advance";
}

}  // namespace
