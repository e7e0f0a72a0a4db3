// Lines of text blocks as headless Chromium lays out the same paragraphs
// (the numbers in the tables): the height and baseline of a line of
// `line-height: normal` from the face's own metrics (the horizontal
// header's ascent and descent, or the typographic ones where the face's
// OS/2 table asks for them, each rounded, with the line gap shared out
// around them), where a narrow paragraph breaks its words, the visual
// order of a line of mixed directions, and where Japanese lines break
// under each `line-break` value (the "break" rows of
// tests/host/data/chromium_carets.txt, recorded by
// tools/caret_oracles/chromium_carets.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/html/dom/html_document.h"
#include "engine/html/layout/text/html_text_block.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xgl/xgl_application.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/xgl_surface.h"

namespace {

// A paragraph laid out in a headless view, its flow at hand.
struct laid_out {
  const dravin_test::dom_fixture names;
  tool::handle<html::headless_view> v = new html::headless_view(html::sizei(300, 200));
  tool::handle<html::document> doc;
  test::xgl_surface surface{300, 200};
  explicit laid_out(const std::string& paragraph) {
    v->set_app(xgl::app_instance());
    doc = dravin_test::parse("<html><body style='margin:0'>" + paragraph + "</body></html>", v, "file:///test.htm");
    v->set_doc(doc);
    v->graphics = surface.gfx;
    v->paint(nullptr, false);
    v->graphics = nullptr;
  }
  ~laid_out() { v->destroy_window(); }
  const html::tflow::text_flow* flow() {
    html::element* a = doc->find_by_id(tool::ustring(u"a"));
    if (!a || a->layout_type() != html::flow_text) return nullptr;
    return &static_cast<html::text_block*>(a)->get_flow(v);
  }
};

// Words that hold together in a 120 px paragraph of 16 px DejaVu Sans:
// Chromium breaks each only at its spaces.
TEST(LineLayout, NarrowParagraphsBreakWhereChromiumDoes) {
  struct row {
    const char* text;
    int lines;  // Chromium's
  } rows[] = {
      {"www.example.com", 1},       {"3.14159265358979", 1}, {"see www.example.com now", 3},
      {"pi is 3.14159 exactly", 2}, {"well-known words", 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    laid_out page(std::string("<p id=a style=\"margin:0; width:120px; font: 16px 'DejaVu Sans'\">") + r.text + "</p>");
    const html::tflow::text_flow* flow = page.flow();
    ASSERT_TRUE(flow);
    EXPECT_EQ(int(flow->lines.size()), r.lines);
  }
}

// The line's characters from left to right as drawn: each piece's text
// (right-to-left pieces reversed), the pieces by their left edges.
std::u16string visual_line(const html::tflow::text_flow& f, int line) {
  const gool::tflow::text_line& l = f.lines[line];
  std::vector<std::pair<float, std::u16string>> pieces;
  for (int i = l.first_glyph_run; i <= l.last_glyph_run; ++i) {
    const gool::tflow::glyph_run& g = f.glyph_runs[i];
    std::u16string text;
    double width = 0;
    for (uint32_t k = 0; k < g.glyph_count; ++k) width += f.placing_advances()[g.first_glyph + k];
    for (const gool::tflow::text_run& r : f.runs)
      for (uint32_t p = r.start; p < r.start + r.length; ++p) {
        const uint32_t glyph = r.first_glyph + f.cluster_map[int(p)];
        if (glyph >= g.first_glyph && glyph < g.first_glyph + g.glyph_count) text += f.text[int(p)];
      }
    if (g.is_rtl()) std::reverse(text.begin(), text.end());
    pieces.push_back({g.is_rtl() ? g.x - float(width) : g.x, text});
  }
  std::sort(pieces.begin(), pieces.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::u16string out;
  for (const auto& p : pieces) out += p.second;
  return out;
}

std::string utf8(const std::u16string& s) {
  return tool::to_utf8(tool::ustring(tool::slice<char16_t>(s.data(), uint32_t(s.size())))).c_str();
}

// Runs of the other direction in an inline box read as Chromium draws
// them: the box's text embedded a level above the paragraph's (its
// isolate for a `dir` attribute), the spaces around it kept where they
// stand.
TEST(LineLayout, EmbeddedDirectionsInOrder) {
  struct row {
    const char* markup;
    const char16_t* visual;  // from left to right
  } rows[] = {
      {"<p id=a dir=rtl>\u05E9\u05DC\u05D5\u05DD <span dir=ltr>abc def</span> \u05E2\u05D5\u05DC\u05DD "
       "\u05E8\u05D1</p>",
       u"\u05D1\u05E8 \u05DD\u05DC\u05D5\u05E2 abc def \u05DD\u05D5\u05DC\u05E9"},
      {"<p id=a dir=rtl>\u05E9\u05DC\u05D5\u05DD <span style='direction:ltr; unicode-bidi:embed'>abc def</span> "
       "\u05E8\u05D1</p>",
       u"\u05D1\u05E8 abc def \u05DD\u05D5\u05DC\u05E9"},
      {"<p id=a>abc <span dir=rtl>\u05E9\u05DC\u05D5\u05DD \u05E8\u05D1</span> def</p>",
       u"abc \u05D1\u05E8 \u05DD\u05D5\u05DC\u05E9 def"},
      {"<p id=a>abc <span dir=rtl>1 2</span> def</p>", u"abc 2 1 def"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.markup);
    laid_out page(std::string("<div style=\"width:290px; font: 16px 'DejaVu Sans'\">") + r.markup + "</div>");
    const html::tflow::text_flow* flow = page.flow();
    ASSERT_TRUE(flow);
    ASSERT_EQ(flow->lines.size(), 1);
    EXPECT_EQ(utf8(visual_line(*flow, 0)), utf8(r.visual));
  }
}

TEST(LineLayout, NormalLinesAsChromiumMeasuresThem) {
  struct row {
    const char* family;
    int size, height, baseline;  // Chromium's line height and baseline
  } rows[] = {
      {"DejaVu Math TeX Gyre", 12, 14, 11}, {"DejaVu Math TeX Gyre", 16, 19, 14}, {"DejaVu Math TeX Gyre", 24, 29, 21},
      {"Liberation Serif", 13, 16, 12},     {"Liberation Serif", 16, 18, 14},     {"Liberation Serif", 24, 27, 21},
      {"Liberation Sans", 12, 14, 11},      {"Liberation Sans", 24, 28, 22},      {"DejaVu Sans", 16, 19, 15},
      {"DejaVu Sans", 20, 24, 19},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.family) + " " + std::to_string(r.size) + "px");
    tool::handle<xgl::font> f =
        xgl::app_instance()->make_font(tool::ustring(tool::string(r.family)), 16, 400, false, 1, nullptr);
    if (!f || f->family_name() != tool::ustring(tool::string(r.family))) GTEST_SKIP() << r.family << " is missing";
    laid_out page("<p id=a style=\"margin:0; line-height:normal; font: " + std::to_string(r.size) + "px '" + r.family +
                  "'\">Hxg</p>");
    const html::tflow::text_flow* flow = page.flow();
    ASSERT_TRUE(flow);
    ASSERT_EQ(flow->lines.size(), 1);
    EXPECT_EQ(int(flow->lines[0].height), r.height);
    EXPECT_EQ(int(flow->lines[0].baseline), r.baseline);
  }
}

// With `line-height: normal` a line grows by the ascent and descent of the
// fallback faces its characters are drawn from (a Devanagari run in a
// DejaVu Sans paragraph), to Chromium's heights; faces no taller than the
// paragraph's (the emoji face, DejaVu's own Arabic) change nothing, and a
// line height of the author's keeps the band it asks for.
TEST(LineLayout, FallbackFacesGrowNormalLines) {
  struct row {
    const char16_t* text;
    int size, height;  // Chromium's
    const char* line_height;
  } rows[] = {
      {u"abc", 16, 19, "normal"},
      {u"abc \u0915\u093F\u0924\u093E\u092C", 16, 22, "normal"},
      {u"abc \u0915\u093F\u0924\u093E\u092C", 24, 32, "normal"},
      {u"abc \u0915\u093F\u0924\u093E\u092C", 24, 20, "20px"},
      {u"abc \U0001F44D", 24, 28, "normal"},
      {u"abc \u0627\u0644\u0639\u0631\u0628\u064A\u0629", 16, 19, "normal"},
  };
  for (const row& r : rows) {
    const std::string text = utf8(r.text);
    SCOPED_TRACE(text + " " + std::to_string(r.size) + "px, line-height " + r.line_height);
    laid_out page("<p id=a style=\"margin:0; font: " + std::to_string(r.size) +
                  "px 'DejaVu Sans'; line-height: " + r.line_height + "\">" + text + "</p>");
    const html::tflow::text_flow* flow = page.flow();
    ASSERT_TRUE(flow);
    ASSERT_EQ(flow->lines.size(), 1);
    EXPECT_EQ(int(flow->lines[0].height), r.height);
  }
}

// An inline block whose content is blocks stands on the baseline of its
// last line box in the normal flow, as CSS sets an inline block's
// baseline: with every line 20 px high, the line holding it is as high as
// the box itself, where the box's bottom on the baseline would add the
// line's descent below it. One that clips its overflow stands on its
// bottom.
TEST(LineLayout, InlineBlocksOfBlocksStandOnTheirLastLineBox) {
  struct row {
    const char* content;  // of the inline block #b
    const char* style;    // of #b, after display: inline-block
    bool on_last_line;
    const char* why;
  } rows[] = {
      {"<div>x</div>bcd", "", true, "a block, then text"},
      {"<div style='visibility:hidden'>x</div>bcd", "", true, "a hidden block still holds a line box"},
      {"<div>x</div><div>bcd</div>", "", true, "the last block's line"},
      {"<div>x</div><div><div>bcd</div></div>", "", true, "a line box nested in blocks"},
      {"<div>bcd</div><div style='height:10px'></div>", "", true, "an empty block after the last line box"},
      {"<div>x</div><div style='position:absolute'>y</div>", "", true, "a box placed absolutely holds none"},
      {"bcd", "", true, "text of its own"},
      {"<div>x</div>bcd", "overflow:hidden", false, "a box that clips stands on its bottom"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    laid_out page(std::string("<div id=p style=\"font: 16px/20px 'DejaVu Sans'\">a<span id=b "
                              "style=\"display:inline-block;") +
                  r.style + "\">" + r.content + "</span>e</div>");
    html::element* p = page.doc->find_by_id(tool::ustring(u"p"));
    html::element* b = page.doc->find_by_id(tool::ustring(u"b"));
    ASSERT_TRUE(p && b && p->ldata && b->ldata);
    const int box = b->ldata->dim.y, line = p->ldata->dim.y;
    if (r.on_last_line)
      EXPECT_EQ(line, box);
    else
      EXPECT_GT(line, box);
  }
}

// Japanese text broken as Chromium breaks it in 20 px Noto Sans CJK JP,
// block by block of the recorded widths, languages and line-break values:
// a line may start with a small kana or "ー" unless the value is strict,
// in Japanese text with the wave dash unless it is strict, with an
// iteration mark under loose (in Japanese text also with a centred dot, a
// wide postfix, a hyphen after an ideograph, and after a wide prefix), and
// between any two characters under anywhere.
TEST(LineLayout, JapaneseLinesBreakAsChromiumBreaksThem) {
  tool::handle<xgl::font> f =
      xgl::app_instance()->make_font(tool::ustring(u"Noto Sans CJK JP"), 20, 400, false, 1, nullptr);
  ASSERT_TRUE(f && f->family_name() == tool::ustring(u"Noto Sans CJK JP")) << "Noto Sans CJK JP is missing";
  const char* source = std::getenv("DRAVIN_SOURCE_DIR");
  ASSERT_NE(source, nullptr) << "DRAVIN_SOURCE_DIR is not set";
  std::ifstream oracle(std::string(source) + "/tests/host/data/chromium_carets.txt");
  ASSERT_TRUE(oracle) << "tests/host/data/chromium_carets.txt";
  struct block {
    std::string lang, value, width, text, lines;
  };
  std::vector<block> blocks;
  for (std::string line; std::getline(oracle, line);) {
    std::vector<std::string> cols;
    std::istringstream in(line);
    for (std::string c; std::getline(in, c, '\t');) cols.push_back(c);
    if (cols.size() == 6 && cols[0] == "break") blocks.push_back({cols[1], cols[2], cols[3], cols[4], cols[5]});
  }
  ASSERT_GE(blocks.size(), 50u);
  // One page holds every block.
  std::string markup;
  for (size_t i = 0; i < blocks.size(); ++i)
    markup += "<div id=b" + std::to_string(i) + " lang=" + blocks[i].lang + " style=\"width:" + blocks[i].width +
              "px; line-break:" + blocks[i].value + "; font: 20px 'Noto Sans CJK JP'\">" + blocks[i].text + "</div>";
  laid_out page(markup);
  for (size_t i = 0; i < blocks.size(); ++i) {
    const block& b = blocks[i];
    SCOPED_TRACE(b.lang + ", line-break: " + b.value + ", " + b.width + " px: " + b.text);
    html::element* e = page.doc->find_by_id(tool::ustring(tool::string(("b" + std::to_string(i)).c_str())));
    ASSERT_TRUE(e && e->layout_type() == html::flow_text);
    const html::tflow::text_flow& flow = static_cast<html::text_block*>(e)->get_flow(page.v);
    std::u16string lines;
    for (int k = 0; k < flow.lines.size(); ++k) {
      if (k) lines += u" / ";
      for (uint32_t p = flow.lines[k].start; p < flow.lines[k].end && p < uint32_t(flow.text.size()); ++p)
        lines += flow.text[int(p)];
    }
    EXPECT_EQ(utf8(lines), b.lines);
  }
}

}  // namespace
