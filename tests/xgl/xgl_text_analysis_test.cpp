// Text analysis of the vector back end, driven from plain runs: the break
// rule, control characters, empty paragraphs, inline objects, runs that do
// not wrap, font fallback, shaping against HarfBuzz's own tool, and glyph
// runs drawn with their shadows.
#include "engine/xgl/xgl_text_analysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/tool/tl_script_class.h"
#include "engine/xgl/xgl_application.h"
#include "tests/support/xgl_surface.h"

namespace {

using gool::tflow::text_flow_data;

struct test_node : tool::resource {
  test_node(int style, float width) : style(style), width(width) {}
  int style;
  float width;
};

// A piece of content: text in a style (0 is the paragraph's own), or an
// inline object of a width (text null).
struct piece {
  const char16_t* text;
  int style = 0;
  float width = 0;
};

class plain_source : public xgl::text_source {
 public:
  plain_source(std::vector<piece> pieces, int styles = 2) : pieces(std::move(pieces)) {
    this->styles.resize(styles);
    for (xgl::text_style& s : this->styles) {
      s.font = xgl::app_instance()->make_font(tool::ustring(u"DejaVu Sans"), 16, 400, false, 1, nullptr);
      s.families = u"DejaVu Sans";
    }
  }
  const xgl::text_style& paragraph_style() override { return styles[0]; }
  tool::ustring language() override { return u"en"; }
  void walk(xgl::text_collector& out) override {
    for (const piece& p : pieces) {
      tool::handle<test_node> n = new test_node(p.style, p.width);
      nodes.push_back(n);
      if (p.text)
        out.append_text(n, tool::make_slice(p.text), 0, gool::tflow::text_mark(), 0);
      else
        out.append_object(n);
    }
  }
  bool is_single_empty_text() override { return pieces.size() == 1 && pieces[0].text && !*pieces[0].text; }
  const xgl::text_style& style_of(const gool::tflow::text_run& r) override {
    return r.node ? styles[static_cast<test_node*>(r.node.ptr())->style] : styles[0];
  }
  float object_width(const gool::tflow::text_run& r) override { return static_cast<test_node*>(r.node.ptr())->width; }

  std::vector<piece> pieces;
  std::vector<xgl::text_style> styles;
  std::vector<tool::handle<test_node>> nodes;
};

bool have_dejavu() {
  tool::handle<xgl::font> f = xgl::app_instance()->make_font(tool::ustring(u"DejaVu Sans"), 16, 400, false, 1, nullptr);
  return f && f->family_name() == u"DejaVu Sans";
}

// The conditions of every position: "before/after" digits.
std::string breaks(const text_flow_data& f) {
  std::string before, after;
  for (const gool::tflow::line_breakpoint& b : f.breakpoints) {
    before += char('0' + b.before());
    after += char('0' + b.after());
  }
  return before + "/" + after;
}

TEST(XglTextAnalysis, BreakRule) {
  struct row {
    const char16_t* text;
    const char* want;  // before/after
    const char* why;
  } rows[] = {
      {u"a\r\nb", "2221/2232", "a break must follow the line feed, not the carriage return before it"},
      {u"a\rb", "221/232", "a lone carriage return"},
      {u"ab\n", "222/222", "nothing follows the last line feed"},
      {u"a b", "221/212", "after the space, not before it"},
      {u"a\u00A0b", "222/222", "a no-break space holds its neighbours together"},
      {u"a-b", "221/212", "after punctuation"},
      {u"a,b", "222/222", "a comma between letters holds, as in a name"},
      {u"a, b", "2221/2212", "after the space after a comma"},
      {u"3.14", "2222/2222", "a number holds together"},
      {u"a--b", "2221/2212", "only after the last of two hyphens"},
      {u"a_b", "222/222", "connector punctuation joins"},
  };
  for (const row& r : rows) {
    plain_source src({{r.text}});
    text_flow_data f;
    ASSERT_TRUE(xgl::analyze_text(src, f));
    EXPECT_EQ(breaks(f), r.want) << r.why;
  }
  plain_source soft({{u"a\u00ADb c"}});
  text_flow_data f;
  ASSERT_TRUE(xgl::analyze_text(soft, f));
  EXPECT_TRUE(f.breakpoints[1].is_soft_hyphen());
  EXPECT_TRUE(f.breakpoints[3].is_whitespace());
  EXPECT_FALSE(f.breakpoints[2].is_whitespace());
}

// A span that does not wrap keeps only its mandatory breaks.
TEST(XglTextAnalysis, NowrapRunsLoseTheirBreaks) {
  plain_source src({{u"x "}, {u"a b\nc", 1}, {u" z"}});
  src.styles[1].white_space = 1;
  text_flow_data f;
  ASSERT_TRUE(xgl::analyze_text(src, f));
  EXPECT_EQ(breaks(f), "221222221/212223212");
  src.styles[1].white_space = 3;  // pre-wrap wraps
  ASSERT_TRUE(xgl::analyze_text(src, f));
  EXPECT_EQ(breaks(f), "221212121/212123212");
}

TEST(XglTextAnalysis, RunsControlsObjectsAndEmptyParagraphs) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  struct row {
    std::vector<piece> pieces;
    const char* runs;  // start+length, "z" for zero width, "o" for an object
    const char* why;
  } rows[] = {
      {{{u"a\tb"}}, "0+1 1+1z 2+1", "a tab is split off, with no width"},
      {{{u"a\r\n\tb"}}, "0+1 1+3z 4+1", "one run for a stretch of controls"},
      {{{u"ab"}, {nullptr, 0, 25}, {u"c"}}, "0+2 2+1o 3+1", "an inline object is one position"},
      {{{u""}}, "0+1", "an empty text node gives a thin space"},
      {{{u"a"}, {u"\tb", 1}}, "0+1 1+1z 2+1", "splits keep the runs in logical order"},
  };
  for (const row& r : rows) {
    plain_source src(r.pieces);
    text_flow_data f;
    ASSERT_TRUE(xgl::analyze_text(src, f));
    std::string runs;
    for (const gool::tflow::text_run& run : f.runs) {
      if (!runs.empty()) runs += " ";
      runs += std::to_string(run.start) + "+" + std::to_string(run.length);
      if (run.is_no_visual()) runs += "z";
      if (run.is_object(f.text)) runs += "o";
      // Every run has its glyphs, and zero-width runs draw with no width.
      EXPECT_GE(run.glyph_count, 1u) << r.why;
      for (uint32_t g = 0; g < run.glyph_count; ++g) {
        const float adv = f.advances[int(run.first_glyph + g)];
        if (run.is_no_visual())
          EXPECT_EQ(adv, 0.0f) << r.why;
        else if (run.is_object(f.text))
          EXPECT_EQ(adv, 25.0f) << r.why;
        else
          EXPECT_GT(adv, 0.0f) << r.why;
      }
    }
    EXPECT_EQ(runs, r.runs) << r.why;
    EXPECT_EQ(f.cluster_map.size(), f.text.size()) << r.why;
    EXPECT_EQ(f.placing_advances().length, uint32_t(f.advances.size())) << r.why;
  }
  plain_source empty({{u""}});
  text_flow_data f;
  ASSERT_TRUE(xgl::analyze_text(empty, f));
  EXPECT_TRUE(f.is_placeholder());
  EXPECT_EQ(f.glyph_indices.size(), 1);
}

// Runs take their levels from their direction and their characters, and
// split where the level changes; each piece is shaped in its own direction.
TEST(XglTextAnalysis, RunsSplitAtLevelChanges) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  struct row {
    std::vector<piece> pieces;
    bool rtl;
    const char* runs;  // start+length:level
    const char* why;
  } rows[] = {
      {{{u"ab"}}, true, "0+2:2", "Latin in a right-to-left paragraph is not right to left"},
      {{{u"ab \u05D0\u05D1"}}, false, "0+3:0 3+2:1", "Hebrew after Latin is split off, right to left"},
      {{{u"\u05D0 ab"}}, true, "0+2:1 2+2:2", "Latin after Hebrew in a right-to-left paragraph"},
      {{{u"a"}, {u"\tb", 1}}, true, "0+1:2 1+1:1 2+1:2", "a tab sits at the paragraph's level"},
  };
  for (const row& r : rows) {
    plain_source src(r.pieces);
    src.styles[0].rtl = src.styles[1].rtl = r.rtl;
    text_flow_data f;
    ASSERT_TRUE(xgl::analyze_text(src, f));
    std::string runs;
    for (const gool::tflow::text_run& run : f.runs) {
      if (!runs.empty()) runs += " ";
      runs += std::to_string(run.start) + "+" + std::to_string(run.length) + ":" + std::to_string(run.level());
      EXPECT_GE(run.glyph_count, 1u) << r.why;
    }
    EXPECT_EQ(runs, r.runs) << r.why;
  }
}

// A mark and its base are one cluster: both code units map to its glyph.
TEST(XglTextAnalysis, ClustersFollowTheShaper) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  plain_source src({{u"e\u0301x"}});
  text_flow_data f;
  ASSERT_TRUE(xgl::analyze_text(src, f));
  ASSERT_EQ(f.cluster_map.size(), 3);
  EXPECT_EQ(f.cluster_map[0], 0);
  EXPECT_EQ(f.cluster_map[1], 0);
  EXPECT_EQ(f.cluster_map[2], f.runs[0].glyph_count - 1);
}

// Text whose glyphs all stand on their pens keeps no offsets; a mark the
// shaper moves onto its base gives every glyph its offset, the others'
// zero.
TEST(XglTextAnalysis, OffsetsKeptOnlyForMovedGlyphs) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  plain_source plain({{u"Paragraph 12 holds words enough to fill a line."}});
  text_flow_data f;
  ASSERT_TRUE(xgl::analyze_text(plain, f));
  EXPECT_GT(f.glyph_indices.size(), 40);
  EXPECT_EQ(f.glyph_offsets.size(), 0);
  // No precomposed letter stands for x with a dot below: the mark is placed.
  plain_source marked({{u"ab x̣ cd"}});
  text_flow_data g;
  ASSERT_TRUE(xgl::analyze_text(marked, g));
  ASSERT_EQ(g.glyph_offsets.size(), g.glyph_indices.size());
  int moved = 0;
  for (const gool::tflow::glyph_offset& o : g.glyph_offsets)
    if (o.advance_offset != 0 || o.ascender_offset != 0) ++moved;
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(g.glyph_offsets[0].advance_offset, 0);
}

// Glyph ids and advances are HarfBuzz's own, as its shaping tool prints
// them: at 16 px the font is scaled to 1048576 (16.16 pixels).
TEST(XglTextAnalysis, ShapingMatchesHbShape) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  FILE* which = popen("command -v hb-shape && fc-match -f '%{file}' 'DejaVu Sans'", "r");
  char buf[512] = {};
  std::string out;
  while (which && fgets(buf, sizeof buf, which)) out += buf;
  if (which) pclose(which);
  const size_t nl = out.find('\n');
  if (nl == std::string::npos) GTEST_SKIP() << "hb-shape (libharfbuzz-bin) is not installed";
  const std::string file = out.substr(nl + 1);
  const char* text = "Hello, w\xC3\xB6rld AV";
  FILE* hb =
      popen(("hb-shape --font-size=1048576 --no-glyph-names --no-clusters '" + file + "' '" + text + "'").c_str(), "r");
  std::string line;
  while (hb && fgets(buf, sizeof buf, hb)) line += buf;
  if (hb) pclose(hb);
  std::vector<std::pair<int, int>> want;  // glyph, advance
  for (size_t p = line.find_first_of("[|"); p != std::string::npos; p = line.find('|', p + 1)) {
    int g = 0, adv = 0;
    if (std::sscanf(line.c_str() + p + 1, "%d+%d", &g, &adv) == 2) want.emplace_back(g, adv);
  }
  ASSERT_FALSE(want.empty()) << line;
  plain_source src({{u"Hello, w\u00F6rld AV"}});
  text_flow_data f;
  ASSERT_TRUE(xgl::analyze_text(src, f));
  ASSERT_EQ(size_t(f.glyph_indices.size()), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(f.glyph_indices[int(i)], want[i].first) << i;
    EXPECT_EQ(std::lround(double(f.advances[int(i)]) * 65536), want[i].second) << i;
  }
}

TEST(XglTextAnalysis, FallbackFontsTakeWhatTheRunsFontLacks) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  plain_source src({{u"a\u4E2D\u6587b"}});
  tool::handle<xgl::font> probe;
  if (!xgl::app_instance()->get_fallback_font(probe, tool::make_slice(u"DejaVu Sans"), *src.styles[0].font,
                                              tool::make_slice(u"en"), tool::SCRIPT_HAN, 0x4E2D) ||
      !probe || !probe->has_glyph(0x4E2D))
    GTEST_SKIP() << "no font for Han characters is installed (fonts-noto-cjk)";
  text_flow_data f;
  ASSERT_TRUE(xgl::analyze_text(src, f));
  ASSERT_EQ(f.runs.size(), 3);
  EXPECT_EQ(f.runs[1].start, 1u);
  EXPECT_EQ(f.runs[1].length, 2u);
  EXPECT_NE(f.runs[1].font.ptr(), f.runs[0].font.ptr());
  EXPECT_EQ(f.runs[2].font.ptr(), f.runs[0].font.ptr());
  EXPECT_TRUE(f.runs[1].font->has_glyph(0x6587));
}

// The invisible format characters DejaVu Sans lacks (bidi controls, the
// zero-width space, the word joiner, the byte order mark) stay in the
// run's font: they draw nothing, and a fallback face would give the line
// its own ascent and descent.
TEST(XglTextAnalysis, InvisibleFormatCharactersKeepTheRunsFont) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  const char16_t* rows[] = {
      u"TE\u202ETSET\u202CST",  u"a\u2067b\u2069c",      u"a\u200Fb\u200Ec", u"a\u061Cb",
      u"a\u200Bb\u2060c\uFEFF", u"\u202Aab\u202B\u202D",
  };
  for (const char16_t* text : rows) {
    SCOPED_TRACE(tool::to_utf8(tool::ustring(text)).c_str());
    plain_source src({{text}});
    text_flow_data f;
    ASSERT_TRUE(xgl::analyze_text(src, f));
    for (int i = 0; i < f.runs.size(); ++i) EXPECT_EQ(f.runs[i].font.ptr(), src.styles[0].font.ptr()) << "run " << i;
  }
}

TEST(XglTextAnalysis, PenPositions) {
  text_flow_data f;
  for (float a : {10.0f, 20.0f, 30.0f}) f.advances.push(a);
  float pens[3];
  xgl::glyph_pen_positions(f, 0, 3, true, pens);
  EXPECT_EQ(pens[0], -10);
  EXPECT_EQ(pens[1], -30);
  EXPECT_EQ(pens[2], -60);
  xgl::glyph_pen_positions(f, 1, 2, false, pens);
  EXPECT_EQ(pens[0], 0);
  EXPECT_EQ(pens[1], 20);
}

// A solid shadow is the glyphs again at its offset; a blurred one spreads
// outside the glyph shapes and leaves them empty.
TEST(XglTextAnalysis, GlyphRunsWithShadows) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  plain_source src({{u"II"}});
  src.styles[0].font = xgl::app_instance()->make_font(tool::ustring(u"DejaVu Sans"), 48, 700, false, 1, nullptr);
  text_flow_data f;
  ASSERT_TRUE(xgl::analyze_text(src, f));
  const xgl::font& font = *static_cast<const xgl::font*>(f.runs[0].font.ptr());

  test::xgl_surface solid(120, 80);
  const xgl::text_shadow offset[] = {{20, 0, 0, gool::argb(255, 0, 0, 255)}};
  xgl::draw_glyph_run(*solid.gfx, f, font, 0, f.runs[0].glyph_count, false, 10, 60, gool::argb(0, 0, 255, 255),
                      tool::slice<xgl::text_shadow>(offset));
  solid.write_png("xgl_text_shadow_solid");
  // The first stem is text; 20 px further right the shadow shows where the
  // text does not cover it.
  const int stem_x = 10 + int(f.advances[0] / 2), stem_y = 40;
  EXPECT_EQ(solid.pixel(stem_x, stem_y).b, 255);
  gool::argb shadow = solid.pixel(stem_x + int(f.advances[0]) + 20, stem_y);
  EXPECT_EQ(shadow.r, 255);

  test::xgl_surface blurred(120, 80);
  const xgl::text_shadow soft[] = {{0, 0, 4, gool::argb(255, 0, 0, 255)}};
  xgl::draw_glyph_run(*blurred.gfx, f, font, 0, f.runs[0].glyph_count, false, 10, 60, gool::argb(0, 0, 0, 0),
                      tool::slice<xgl::text_shadow>(soft));
  blurred.write_png("xgl_text_shadow_blurred");
  // Inside the stem nothing is left; beside it a soft edge.
  EXPECT_LT(blurred.pixel(stem_x, stem_y).a, 40);
  int edge = 0;
  for (int x = stem_x - 12; x < stem_x; ++x) edge = std::max(edge, int(blurred.pixel(x, stem_y).a));
  EXPECT_GT(edge, 40);
  EXPECT_LT(edge, 255);
}

}  // namespace
