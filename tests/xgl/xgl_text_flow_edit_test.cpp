// Edits taken into a laid-out text flow in place, shaped in DejaVu Sans:
// after each edit the flow's records (text, runs, break properties,
// clusters, glyphs, placing advances, lines, pieces) and the block's
// measures must be those of a block built and laid out from scratch with
// the new text (the oracle). Flows that cannot be edited in place refuse,
// leaving the caller to build them again.
#include "engine/html/layout/text/html_text_flow_edit.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/layout/text/html_text_block.h"
#include "engine/xgl/xgl_application.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/pixel_view.h"

namespace {

using html::text_block;

bool have_dejavu() {
  tool::handle<xgl::font> f = xgl::app_instance()->make_font(tool::ustring(u"DejaVu Sans"), 14, 400, false, 1, nullptr);
  return f && f->family_name() == u"DejaVu Sans";
}

enum : int { PRE = 2, PRE_WRAP = 3 };

// A text area's shape: a block holding the content node and a node of one
// line feed, laid out 200 pixels wide, its own formatting root (its
// overflow hidden) unless told otherwise, in the line-height given.
struct area {
  area(dravin_test::dom_fixture& dom, dravin_test::pixel_view& v, const std::u16string& chars, int white_space,
       const char* name, bool own_root = true, const char* line_height = nullptr)
      : v(v) {
    e = dom.el(name);
    content = dom.tx(std::string(name) + "c", chars.c_str());
    tail = dom.tx(std::string(name) + "t", u"\n");
    e->append_child(content, nullptr);
    e->append_child(tail, nullptr);
    html::style& s = dravin_test::own_style(e);
    s.display = 3;
    s.white_space = white_space;
    s.font_family = u"DejaVu Sans";
    s.font_size = dravin_test::len("14px");
    if (own_root) s.overflow_x = s.overflow_y = 1;
    if (line_height) s.line_height = dravin_test::len(line_height);
    e->ensure_layout(&v);
    EXPECT_TRUE(e->is_text_block());
    e->layout_width(&v, 200);
  }
  text_block& block() { return *static_cast<text_block*>(e); }
  html::tflow::text_flow& flow() { return block().get_flow(&v); }
  // Replaces `removed` characters at `at` by `inserted` in the content
  // node, hands the edit to the block, then measures the block again at
  // its width, as a text area does (a word wider than the box widens the
  // lines' width).
  bool edit(uint32_t at, uint32_t removed, const std::u16string& inserted) {
    tool::array<char16_t>& c = content->chars;
    if (removed) c.remove(int(at), int(removed));
    if (!inserted.empty()) c.insert(int(at), inserted.data(), int(inserted.size()));
    if (!block().edit_in_place(&v, content, at, removed, uint32_t(inserted.size()))) return false;
    e->layout_width(&v, 200);
    return true;
  }
  std::u16string chars() const { return std::u16string(content->chars.head(), size_t(content->chars.size())); }

  dravin_test::pixel_view& v;
  html::element* e = nullptr;
  html::text* content = nullptr;
  html::text* tail = nullptr;
};

// A glyph's offset: none stored reads as zero (a flow keeps its offsets
// only once a glyph has one).
gool::tflow::glyph_offset offset_of(const gool::tflow::text_flow_data& f, int glyph) {
  return glyph < f.glyph_offsets.size() ? f.glyph_offsets[glyph] : gool::tflow::glyph_offset();
}

// The first difference between the two blocks' records, or "".
std::string difference(area& edited, area& fresh) {
  html::tflow::text_flow& a = edited.flow();
  html::tflow::text_flow& b = fresh.flow();
  std::ostringstream out;
  auto node_name = [](const area& x, const tool::handle<tool::resource>& n) {
    return n.ptr() == x.content ? "content" : n.ptr() == x.tail ? "tail" : "other";
  };
  auto same = [&](auto&& what, int i, bool equal) {
    if (!equal && out.tellp() == 0) out << what << " " << i;
  };
  same("text size", 0, a.text.size() == b.text.size());
  for (int i = 0; i < a.text.size() && i < b.text.size(); ++i) same("text", i, a.text[i] == b.text[i]);
  same("runs", b.runs.size(), a.runs.size() == b.runs.size());
  for (int i = 0; i < a.runs.size() && i < b.runs.size(); ++i) {
    const auto &x = a.runs[i], &y = b.runs[i];
    same("run", i,
         x.start == y.start && x.length == y.length && x.node_offset == y.node_offset &&
             x.first_glyph == y.first_glyph && x.glyph_count == y.glyph_count && x.analysis == y.analysis &&
             x.font == y.font && std::string(node_name(edited, x.node)) == node_name(fresh, y.node));
  }
  same("breakpoints", 0, a.breakpoints.size() == b.breakpoints.size());
  for (int i = 0; i < a.breakpoints.size() && i < b.breakpoints.size(); ++i)
    same("breakpoint", i, a.breakpoints[i].bits == b.breakpoints[i].bits);
  same("cluster map", 0, a.cluster_map.size() == b.cluster_map.size());
  for (int i = 0; i < a.cluster_map.size() && i < b.cluster_map.size(); ++i)
    same("cluster", i, a.cluster_map[i] == b.cluster_map[i]);
  same("glyphs", b.glyph_indices.size(), a.glyph_indices.size() == b.glyph_indices.size());
  for (int i = 0; i < a.glyph_indices.size() && i < b.glyph_indices.size(); ++i)
    same("glyph", i,
         a.glyph_indices[i] == b.glyph_indices[i] && a.advances[i] == b.advances[i] &&
             a.placing_advances()[uint32_t(i)] == b.placing_advances()[uint32_t(i)] &&
             offset_of(a, i).advance_offset == offset_of(b, i).advance_offset &&
             offset_of(a, i).ascender_offset == offset_of(b, i).ascender_offset);
  same("lines", b.lines.size(), a.lines.size() == b.lines.size());
  for (int i = 0; i < a.lines.size() && i < b.lines.size(); ++i) {
    const auto &x = a.lines[i], &y = b.lines[i];
    same("line", i,
         x.y == y.y && x.top_fraction == y.top_fraction && x.baseline == y.baseline && x.height == y.height &&
             x.first_glyph_run == y.first_glyph_run && x.last_glyph_run == y.last_glyph_run && x.start == y.start &&
             x.end == y.end);
  }
  same("pieces", b.glyph_runs.size(), a.glyph_runs.size() == b.glyph_runs.size());
  for (int i = 0; i < a.glyph_runs.size() && i < b.glyph_runs.size(); ++i) {
    const auto &x = a.glyph_runs[i], &y = b.glyph_runs[i];
    same("piece", i,
         x.x == y.x && x.first_glyph == y.first_glyph && x.glyph_count == y.glyph_count && x.line == y.line &&
             x.bidi_level == y.bidi_level && x.font == y.font &&
             std::string(node_name(edited, x.node)) == node_name(fresh, y.node));
  }
  const html::layout_data &da = *edited.e->ldata, &db = *fresh.e->ldata;
  same("min-content width", db.dim_min.x.val(), da.dim_min.x.val() == db.dim_min.x.val());
  same("max-content width", db.dim_max.x.val(), da.dim_max.x.val() == db.dim_max.x.val());
  same("content height", db.dim_min.y.val(), da.dim_min.y.val() == db.dim_min.y.val());
  same("content height's fraction", db.height_fraction, da.height_fraction == db.height_fraction);
  return out.str();
}

// Ten short lines, one wrapping line, ten short lines.
std::u16string sample() {
  std::u16string s;
  for (int i = 0; i < 10; ++i) s += u"line " + std::u16string(1, char16_t(u'a' + i)) + u" of text\n";
  s += u"a long line that wraps over the width of the block more than once\n";
  for (int i = 0; i < 10; ++i) s += u"more " + std::u16string(1, char16_t(u'k' + i)) + u" text\n";
  return s;
}

struct edit_step {
  int at;  // negative: from the content's end
  uint32_t removed;
  std::u16string inserted;
};

struct edit_row {
  const char* name;
  int white_space;
  std::vector<edit_step> steps;
};

// Each row's edits, one after the other, each checked against a block
// built from scratch with the text so far, in the line-height given.
void check_edits(const std::u16string& text, const std::vector<edit_row>& rows, const char* line_height = nullptr) {
  for (const edit_row& r : rows) {
    SCOPED_TRACE(r.name);
    dravin_test::dom_fixture dom;
    dravin_test::pixel_view v;
    v.set_app(xgl::app_instance());
    area edited(dom, v, text, r.white_space, "e", true, line_height);
    for (const edit_step& s : r.steps) {
      const uint32_t at = s.at >= 0 ? uint32_t(s.at) : uint32_t(int(edited.content->chars.size()) + 1 + s.at);
      ASSERT_TRUE(edited.edit(at, s.removed, s.inserted));
      area fresh(dom, v, edited.chars(), r.white_space, "f", true, line_height);
      EXPECT_EQ(difference(edited, fresh), "");
    }
  }
}

// Each edit at once in the font's own line height (16.3 pixels for 14
// pixels of DejaVu Sans) and in a fractional line-height: the lines below
// an edit are placed where their exact sum puts them, as a full layout
// places them.
class FlowEdits : public ::testing::TestWithParam<const char*> {};

TEST_P(FlowEdits, EditsLeaveTheRecordsAFullBuildGives) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  const char* line_height = GetParam()[0] ? GetParam() : nullptr;
  const std::u16string text = sample();
  const int middle = int(text.find(u"line e")) + 3;
  const int wrapping = int(text.find(u"a long line")) + 10;
  check_edits(text,
              {
                  {"a character in a line", PRE_WRAP, {{middle, 0, u"x"}}},
                  {"typing a word", PRE_WRAP, {{middle, 0, u"a"}, {middle + 1, 0, u"b"}, {middle + 2, 0, u" "}}},
                  {"a line feed splits a line", PRE_WRAP, {{middle, 0, u"\n"}}},
                  {"line feeds at a line's start", PRE_WRAP, {{middle - 3, 0, u"\n"}, {middle - 3, 0, u"\n"}}},
                  {"removing a line feed joins lines", PRE_WRAP, {{middle - 4, 1, u""}}},
                  {"removing whole lines", PRE_WRAP, {{middle - 3, 30, u""}}},
                  {"replacing across lines with lines", PRE_WRAP, {{middle, 25, u"one\ntwo\n\nthree"}}},
                  {"the wrapping line wraps more", PRE_WRAP, {{wrapping, 0, u"and even more words here "}}},
                  {"the wrapping line wraps less", PRE_WRAP, {{wrapping, 30, u""}}},
                  {"the widest line narrows", PRE, {{wrapping, 40, u""}}},
                  {"the widest line widens", PRE, {{wrapping, 0, u"wider still "}}},
                  {"at the content's end", PRE_WRAP, {{-1, 0, u"end"}, {-1, 0, u"\n"}, {-1, 0, u"z"}}},
                  {"the last line goes", PRE_WRAP, {{-13, 12, u""}}},
                  {"a tab in wrapping text", PRE_WRAP, {{middle, 0, u"\t"}, {middle + 1, 0, u"x"}}},
                  {"characters of a fallback font", PRE_WRAP, {{middle, 0, u"\u4e2d\u6587"}}},
                  {"a surrogate pair", PRE_WRAP, {{middle, 0, u"\U0001F600"}}},
                  {"many line feeds, then none",
                   PRE_WRAP,
                   {{middle, 0, u"\n\n\n\n\n\n\n"}, {middle, 7, u""}, {middle, 0, u"\n"}}},
              },
              line_height);
}

INSTANTIATE_TEST_SUITE_P(LineHeights, FlowEdits, ::testing::Values("", "117%", "20px"));

// One long paragraph of words (a text area of one line): edits inside it
// shape the words around them again and join the line's runs as a full
// build makes them.
std::u16string long_line(int words) {
  std::u16string s = u"first\n";
  static const char16_t* const w[] = {u"alpha", u"be", u"gamma", u"delta,", u"e", u"zeta-eta", u"theta"};
  for (int i = 0; i < words; ++i) s += std::u16string(w[i % 7]) + u" ";
  return s + u"end\nlast";
}

TEST(FlowEdit, EditsInsideALongLine) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  const std::u16string text = long_line(300);
  const int middle = int(text.find(u"gamma", 900)) + 2;
  const int line_start = int(text.find(u"alpha"));
  check_edits(
      text,
      {
          {"typing inside a word", PRE_WRAP, {{middle, 0, u"x"}, {middle + 1, 0, u"y"}, {middle, 2, u""}}},
          {"a space splits a word, then goes", PRE_WRAP, {{middle, 0, u" "}, {middle, 1, u""}}},
          {"removing a space joins words", PRE_WRAP, {{middle + 3, 1, u""}, {middle + 3, 0, u"  "}}},
          {"at the line's start and end", PRE_WRAP, {{line_start, 0, u"go "}, {line_start, 1, u""}, {-9, 0, u" tail"}}},
          {"a line feed splits the line", PRE_WRAP, {{middle, 0, u"\n"}, {middle, 1, u""}}},
          {"replacing words", PRE_WRAP, {{middle - 10, 25, u"other words here"}}},
          {"a fallback font inside the line", PRE_WRAP, {{middle, 0, u"\u4e2d\u6587"}, {middle, 2, u""}}},
          {"text that does not wrap", PRE, {{middle, 0, u"wider "}, {middle, 6, u""}}},
      });
}

// A key in a long line analyses and shapes the words around it, not the
// line: the characters analysed per edit stay a few words' worth at any
// length of the line (a full build of the line takes all of them).
TEST(FlowEdit, AKeyInALongLineShapesTheWordsAroundIt) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  const struct { int words; } sizes[] = {{200}, {2000}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(size.words);
    dravin_test::dom_fixture dom;
    dravin_test::pixel_view v;
    v.set_app(xgl::app_instance());
    area a(dom, v, long_line(size.words), PRE_WRAP, "e");
    const uint32_t at = uint32_t(a.chars().find(u"gamma", a.chars().size() / 2)) + 2;
    const struct {
      uint32_t at, removed;
      const char16_t* inserted;
      const char* what;
    } keys[] = {{at, 0, u"x", "a letter"}, {at + 1, 0, u" ", "a space"}, {at + 1, 1, u"", "a deletion"}};
    for (const auto& k : keys) {
      const uint64_t before = html::tflow::analysed_characters();
      ASSERT_TRUE(a.edit(k.at, k.removed, k.inserted)) << k.what;
      const uint64_t analysed = html::tflow::analysed_characters() - before;
      EXPECT_GE(analysed, 1u) << k.what;
      EXPECT_LE(analysed, 24u) << k.what;
    }
  }
}

// Without wrapped lines a block widened (or narrowed) to a word wider than
// its box keeps its lines; they must be the lines a full layout gives.
TEST(FlowEdit, AWordWiderThanTheBoxKeepsOrRedoesTheLines) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  std::u16string text;
  for (int i = 0; i < 12; ++i) text += u"short line " + std::u16string(1, char16_t(u'a' + i)) + u"\n";
  const int middle = int(text.find(u"line e")) + 3;
  const std::u16string word = u"abcdefghijklmnopqrstuvwxyzabcdefghijklmn";
  check_edits(text, {
                        {"it grows", PRE_WRAP, {{middle, 0, word}, {middle, 0, u"x"}, {middle, 0, u"y"}}},
                        {"it shrinks", PRE_WRAP, {{middle, 0, word}, {middle, 20, u""}, {middle, 30, u""}}},
                        {"a space lets it wrap", PRE_WRAP, {{middle, 0, word}, {middle + 20, 0, u" "}}},
                        {"text that does not wrap", PRE, {{middle, 0, word}, {middle, 10, u""}}},
                    });
}

// Flows whose edit could reach beyond the lines around it are built again.
TEST(FlowEdit, FlowsThatAreNotPlainRefuse) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  dravin_test::dom_fixture dom;
  dravin_test::pixel_view v;
  v.set_app(xgl::app_instance());
  const std::u16string text = sample();
  {
    area a(dom, v, text, PRE_WRAP, "rtl");
    EXPECT_FALSE(a.edit(3, 0, u"\u05d0")) << "a right-to-left letter";
  }
  {
    area a(dom, v, text, 0, "collapsing");
    EXPECT_FALSE(a.edit(3, 0, u"x")) << "collapsing white space";
  }
  {
    area a(dom, v, u"one-line", PRE_WRAP, "whole");
    EXPECT_FALSE(a.edit(3, 0, u"x")) << "the stretch is the whole text: a line of one word";
  }
  {
    // Its lines could meet the floats of the formatting context it is in.
    html::element* outer = dom.el("outer");
    dravin_test::own_style(outer).overflow_x = 1;
    outer->ensure_layout(&v);
    v.bfc_root = outer;
    area a(dom, v, text, PRE_WRAP, "inner", false);
    EXPECT_FALSE(a.edit(3, 0, u"x")) << "not its own formatting root";
    v.bfc_root = nullptr;
  }
}

}  // namespace
