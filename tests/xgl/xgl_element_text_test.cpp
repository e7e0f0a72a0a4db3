// The vector back end's analysis of a text block's flow, end to end: the
// content collected by the engine's shared analysis and shaped in DejaVu
// Sans (fontconfig pinned to the DejaVu fonts), then walked by the flow's
// cursors and spaced by its letter spacing; long texts shaped a stretch at
// a time as HarfBuzz shapes them whole, and analysed within a small
// multiple of their records.
#include "engine/xgl/xgl_element_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/layout/text/html_text_block.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xgl/xgl_application.h"
#include "engine/xgl/xgl_window.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/peak_memory.h"
#include "tests/support/pixel_view.h"
#include "tests/support/xgl_surface.h"

namespace {

using html::tflow::text_flow;
using html::tflow::text_pos;

bool have_dejavu() {
  tool::handle<xgl::font> f = xgl::app_instance()->make_font(tool::ustring(u"DejaVu Sans"), 16, 400, false, 1, nullptr);
  return f && f->family_name() == u"DejaVu Sans";
}

struct dejavu_paragraph {
  dravin_test::dom_fixture dom;
  dravin_test::pixel_view v;
  html::element* p = dom.el("p", html::tag::T_P);
  html::style& ps = dravin_test::own_style(p);
  tool::handle<text_flow> flow = new text_flow;

  dejavu_paragraph() {
    v.set_app(xgl::app_instance());
    ps.display = 3;
    ps.font_family = u"DejaVu Sans";
    ps.font_size = dravin_test::len("16px");
  }
  html::text* text(const char16_t* chars) {
    html::text* t = dom.tx("t" + std::to_string(dom.held.size()), chars);
    p->append_child(t, nullptr);
    return t;
  }
  void fill() {
    tool::slice<tool::handle<html::node>> content;
    p->get_children(content);
    flow->is_initializing = true;
    flow->init_content(&v, p, content);
    flow->is_initializing = false;
  }
  std::vector<uint32_t> cluster_starts() const {
    std::vector<uint32_t> out;
    text_pos c;
    flow->seek(c, 0);
    out.push_back(c.pos);
    while (c.pos < uint32_t(flow->text.size()) && out.size() < 64) {
      flow->next_cluster(c);
      out.push_back(c.pos);
    }
    return out;
  }
};

// The application hands text blocks' flows to this back end, and elements
// of inline content become text blocks once it runs.
TEST(ElementText, ApplicationRegistersTheAnalyzer) {
  xgl::app_instance();
  EXPECT_EQ(html::tflow::text_flow_analyzer_fn(), &xgl::analyze_element_text);
  EXPECT_EQ(html::text_block_setup(), &html::text_block::setup_with_content);
}

// A window of this back end analyses its text blocks and draws their glyph
// runs itself, whatever analyzer the process has installed.
TEST(ElementText, WindowsAnalyseAndDrawTheirText) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  dejavu_paragraph f;
  f.text(u"Hi");
  tool::handle<xgl::window> w = new xgl::window(mswin::window_params());
  const html::tflow::text_flow_analyzer was = html::tflow::set_text_flow_analyzer(nullptr);
  tool::slice<tool::handle<html::node>> content;
  f.p->get_children(content);
  w->analyze_text_flow(f.p, *f.flow, content);
  html::tflow::set_text_flow_analyzer(was);
  ASSERT_EQ(f.flow->glyph_indices.size(), 2) << "shaped by the back end, not the shared collection";
  EXPECT_NE(f.flow->glyph_indices[0], 0);
  ASSERT_EQ(f.flow->runs.size(), 1);

  test::xgl_surface out(40, 24);
  gool::tflow::glyph_run run;
  run.font = f.flow->runs[0].font;
  run.first_glyph = 0;
  run.glyph_count = 2;
  w->draw_glyph_run(out.gfx, *f.flow, run, gool::pointf(2, 18), gool::argb(0, 0, 0, 255), nullptr);
  int inked = 0;
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 40; ++x) inked += out.pixel(x, y).a > 128;
  EXPECT_GT(inked, 20) << "the two glyphs reach the surface";
}

// Emoji draw from the colour emoji face: characters drawn as emoji by
// default, any character an emoji presentation selector follows (even one
// the paragraph's font has), with the rest of their sequence (a flag's
// second indicator, a keycap); a text presentation selector keeps the
// paragraph's font. Drawn, an emoji's pixels are in colour.
TEST(ElementText, EmojiFromTheColourFace) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  tool::handle<xgl::font> colour =
      xgl::app_instance()->make_font(tool::ustring(u"Noto Color Emoji"), 16, 400, false, 1, nullptr);
  if (!colour || colour->family_name() != u"Noto Color Emoji") GTEST_SKIP() << "Noto Color Emoji is not installed";
  struct row {
    const char16_t* text;
    uint32_t start, length;  // the code units drawn in colour, or length 0 for none
    const char* why;
  } rows[] = {
      {u"a \U0001F44D b", 2, 2, "thumbs up is drawn as an emoji by default"},
      {u"a \u2764\uFE0F b", 2, 2, "a heart the paragraph's font has, asked for as an emoji"},
      {u"a \u2764\uFE0E b", 0, 0, "a heart asked for as text"},
      {u"a \u2764 b", 0, 0, "a heart, text by default"},
      {u"a \U0001F1EB\U0001F1F7 b", 2, 4, "a flag: a pair of regional indicators"},
      {u"a 1\uFE0F\u20E3 b", 2, 3, "a keycap"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    dejavu_paragraph f;
    f.text(r.text);
    f.fill();
    uint32_t first = 0, count = 0;
    for (const gool::tflow::text_run& run : f.flow->runs)
      if (run.font && run.font->family_name() == u"Noto Color Emoji") {
        if (!count) first = run.start;
        count += run.length;
      }
    EXPECT_EQ(count, r.length);
    if (r.length) EXPECT_EQ(first, r.start);
  }

  // Drawn: the thumb's pixels are saturated colour, not grey.
  dejavu_paragraph f;
  f.text(u"\U0001F44D");
  f.fill();
  ASSERT_EQ(f.flow->runs.size(), 1);
  test::xgl_surface out(40, 30);
  out.gfx->fill_rect(gool::argb(255, 255, 255, 255), gool::recti(0, 0, 40, 30));
  gool::tflow::glyph_run run;
  run.font = f.flow->runs[0].font;
  run.first_glyph = 0;
  run.glyph_count = f.flow->runs[0].glyph_count;
  tool::handle<xgl::window> w = new xgl::window(mswin::window_params());
  w->draw_glyph_run(out.gfx, *f.flow, run, gool::pointf(2, 22), gool::argb(0, 0, 0, 255), nullptr);
  int coloured = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const gool::argb c = out.pixel(x, y);
      coloured += std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b}) > 80;
    }
  const std::string png = out.write_png("emoji_thumb");
  EXPECT_GT(coloured, 40) << png;
}

// Clusters from real shaping: a combining sequence and a ligature are one
// step each; white space is collapsed by the shared collection first.
TEST(ElementText, ClustersFromShaping) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  struct row {
    const char16_t* text;
    const char* paragraph;
    std::vector<uint32_t> starts;
  } rows[] = {
      {u"ae\u0301b",
       "ae\xcc\x81"
       "b",
       {0, 1, 3, 4}},
      {u"fish", "fish", {0, 2, 3, 4}},  // the fi ligature is one glyph
      {u"  a  b  ", "a b", {0, 1, 2, 3}},
  };
  for (const row& r : rows) {
    dejavu_paragraph f;
    f.text(r.text);
    f.fill();
    EXPECT_EQ(tool::to_utf8(tool::ustring(tool::slice<char16_t>(f.flow->text))), tool::string(r.paragraph));
    EXPECT_EQ(f.cluster_starts(), r.starts) << r.paragraph;
    text_pos from, to;
    f.flow->seek(from, 0);
    f.flow->seek(to, r.starts[1]);  // the first cluster has a width
    EXPECT_GT(f.flow->range_width(from, to), 0.f) << r.paragraph;
  }
}

// Text nodes of one style are shaped as one text: a kerning pair whose
// letters stand in two nodes is set as in one node, and so is the text
// around a ligature whose letters two nodes hold (each node keeps its own
// glyphs there). Each node's positions map to its own glyphs.
TEST(ElementText, TextNodesOfOneStyleShapeAsOne) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  struct row {
    std::vector<const char16_t*> nodes;
    const char16_t* whole;
  } rows[] = {
      {{u"AV", u"AV"}, u"AVAV"},
      {{u"One T", u"wo"}, u"One Two"},
      {{u"Ty", u"P", u"e"}, u"TyPe"},
  };
  for (const row& r : rows) {
    dejavu_paragraph split, one;
    for (const char16_t* t : r.nodes) split.text(t);
    split.fill();
    one.text(r.whole);
    one.fill();
    const std::string what = tool::to_utf8(tool::ustring(r.whole)).c_str();
    ASSERT_EQ(split.flow->advances.size(), one.flow->advances.size()) << what;
    for (int i = 0; i < one.flow->advances.size(); ++i)
      EXPECT_FLOAT_EQ(split.flow->advances[i], one.flow->advances[i]) << what << " glyph " << i;
    ASSERT_EQ(split.flow->runs.size(), int(r.nodes.size())) << what;
    uint32_t glyph = 0;
    for (const gool::tflow::text_run& run : split.flow->runs) {
      EXPECT_EQ(run.first_glyph, glyph) << what;
      EXPECT_EQ(run.glyph_count, run.length) << what;
      for (uint32_t k = 0; k < run.length; ++k) EXPECT_EQ(split.flow->cluster_map[int(run.start + k)], k) << what;
      glyph += run.glyph_count;
    }
  }
  // a ligature over two nodes' letters: each node is shaped alone
  dejavu_paragraph lig;
  lig.text(u"f");
  lig.text(u"ish");
  lig.fill();
  ASSERT_EQ(lig.flow->runs.size(), 2);
  EXPECT_EQ(lig.flow->runs[0].glyph_count, 1u);
  EXPECT_EQ(lig.flow->runs[1].first_glyph, 1u);
  EXPECT_EQ(lig.flow->runs[1].glyph_count, 3u);
}

// Letter spacing lands on the shaped advances: every cluster but the last.
TEST(ElementText, LetterSpacingOnShapedAdvances) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  dejavu_paragraph plain, spaced;
  plain.text(u"abc");
  plain.fill();
  spaced.ps.letter_spacing = dravin_test::len("3px");
  spaced.p->flags.bits |= html::EF_LETTER_SPACING_USED;
  spaced.text(u"abc");
  spaced.fill();
  ASSERT_EQ(plain.flow->advances.size(), 3);
  ASSERT_EQ(spaced.flow->advances.size(), 3);
  const float added[] = {3, 3, 0};
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(spaced.flow->advances[i] - plain.flow->advances[i], added[i]) << i;
}

// An inline box is one position holding 0, one run and one glyph as wide
// as its box; an empty paragraph is the placeholder.
TEST(ElementText, InlineBoxAndPlaceholder) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  dejavu_paragraph f;
  f.text(u"a ");
  html::element* box = f.dom.el("box", html::tag::T_SPAN);
  f.p->append_child(box, nullptr);
  html::style& bs = dravin_test::own_style(box);
  bs.display = 2;
  f.text(u" b");
  f.fill();
  EXPECT_EQ(tool::ustring(tool::slice<char16_t>(f.flow->text)), tool::ustring(u"a \0 b", 5));
  int objects = 0;
  for (const gool::tflow::text_run& r : f.flow->runs)
    if (r.is_object(f.flow->text)) {
      ++objects;
      EXPECT_EQ(r.glyph_count, 1u);
      EXPECT_EQ(html::tflow::run_element(r), box);
      EXPECT_EQ(f.flow->advances[int(r.first_glyph)], float(box->ldata->dim.x));
    }
  EXPECT_EQ(objects, 1);

  dejavu_paragraph empty;
  empty.text(u"");
  empty.fill();
  EXPECT_TRUE(empty.flow->is_placeholder());
  EXPECT_EQ(empty.flow->glyph_indices.size(), 1);
}

// One glyph as the shaper gives it, in 64ths of a pixel.
struct shaped {
  uint32_t glyph, cluster;
  int advance, dx, dy;
  bool operator==(const shaped&) const = default;
};

// The text repeated to `units` code units.
std::u16string repeated(const char16_t* piece, size_t units) {
  std::u16string s;
  while (s.size() < units) s += piece;
  s.resize(units);
  return s;
}

// A text far longer than a stretch shapes to the very glyphs HarfBuzz
// gives it shaped in one piece: kerned pairs, ligatures and combining
// marks across the stretches' ends, a joining right-to-left script, a
// word longer than a stretch, and a script that shows only after a
// stretch of digits.
TEST(ElementText, LongTextsShapeAsInOnePiece) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  tool::handle<xgl::font> font =
      xgl::app_instance()->make_font(tool::ustring(u"DejaVu Sans"), 16, 400, false, 1, nullptr);
  ASSERT_TRUE(font && font->face() && font->face()->hb());
  const size_t units = 3 * xgl::font::shaping_stretch + 101;
  struct row {
    std::u16string text;
    bool rtl;
    const char* why;
  } rows[] = {
      {repeated(u"AVAWAY To Wa fifl office ", units), false, "kerning and ligatures"},
      {repeated(u"AVToWaYoffi", units), false, "one word, kerned and ligated"},
      {repeated(u"AV", units), false, "one word, every pair kerned"},
      {repeated(u"f", units), false, "one word of ligatures"},
      {repeated(u"e\u0301a\u0308 o\u0323\u0302", units), false, "combining marks"},
      {repeated(u"\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 ", units), true,
       "joined Arabic words"},
      {repeated(u"0123 ", 5000) + repeated(u"\u03B1\u03B2\u03B3 ", units - 5000), false,
       "Greek after digits: the script of the whole text"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    const tool::slice<char16_t> text(r.text.data(), uint32_t(r.text.size()));
    std::vector<shaped> got;
    const int n = font->text_to_glyphs(text, r.rtl, "en", [&](const xgl::shaped_glyph& g) {
      got.push_back({g.glyph, g.cluster, int(std::lround(double(g.advance) * 65536)),
                     int(std::lround(double(g.dx) * 65536)), int(std::lround(-double(g.dy) * 65536))});
    });
    hb_font_t* hf = hb_font_create(font->face()->hb());
    // Positions in 16.16 pixels, as the font shapes.
    const int scale = int(std::lround(double(font->size) * 65536));
    hb_font_set_scale(hf, scale, scale);
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(text.start), int(text.length), 0, int(text.length));
    hb_buffer_set_direction(buf, r.rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_set_language(buf, hb_language_from_string("en", -1));
    hb_buffer_guess_segment_properties(buf);
    hb_shape(hf, buf, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);
    std::vector<shaped> want;
    for (unsigned k = 0; k < count; ++k) {
      const unsigned i = r.rtl ? count - 1 - k : k;
      want.push_back({info[i].codepoint, info[i].cluster, pos[i].x_advance, pos[i].x_offset, pos[i].y_offset});
    }
    hb_buffer_destroy(buf);
    hb_font_destroy(hf);
    EXPECT_EQ(n, int(want.size()));
    ASSERT_EQ(got.size(), want.size());
    size_t differ = 0;
    while (differ < got.size() && got[differ] == want[differ]) ++differ;
    EXPECT_EQ(differ, got.size()) << "the first glyph that differs";
  }
}

// A paragraph of one text node of millions of units, in short words or as
// one word, is analysed and shaped within a small multiple of the records
// it keeps (text, breaks, cluster map, glyphs, advances and offsets, some
// 25 bytes a unit of Latin text): the shaper never holds the whole text at
// once, and nothing is kept per unit beyond the records.
TEST(ElementText, ALongTextIsShapedWithinFewBytesAUnit) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  const size_t units = 4u << 20;
  for (const char16_t* piece : {u"abcd ", u"abcde"}) {
    SCOPED_TRACE(tool::to_utf8(tool::ustring(piece)).c_str());
    dejavu_paragraph f;
    const std::u16string text = repeated(piece, units);
    f.text(text.c_str());
    const int64_t kib = dravin_test::peak_growth_kib([&] { f.fill(); });
    if (kib < 0) GTEST_SKIP() << "the kernel keeps no resettable peak of resident memory";
    ASSERT_EQ(f.flow->text.size(), int(units));
    ASSERT_EQ(f.flow->glyph_indices.size(), int(units)) << "a glyph a letter and a space";
    int stray = 0;
    for (int i = 0; i < int(units); ++i) stray += f.flow->cluster_map[i] != uint32_t(i);
    EXPECT_EQ(stray, 0) << "positions whose cluster is not their own glyph";
    EXPECT_LT(double(kib) * 1024 / double(units), 48.0) << "bytes a unit at the peak";
  }
}

}  // namespace
