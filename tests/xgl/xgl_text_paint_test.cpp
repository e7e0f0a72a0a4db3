// Text painting in pixels on the vector back end: a page of paragraphs
// laid out in DejaVu Sans and painted off screen, its glyphs, inline
// backgrounds, a selection, mixed writing directions and a picture in the
// text read back from the surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_selection_ctx.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/text/html_text_block.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xgl/xgl_application.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/report_recorder.h"
#include "tests/support/xgl_surface.h"

namespace {

bool have_dejavu() {
  tool::handle<xgl::font> f = xgl::app_instance()->make_font(tool::ustring(u"DejaVu Sans"), 16, 400, false, 1, nullptr);
  return f && f->family_name() == u"DejaVu Sans";
}

// A selection whose colours a page can tell apart from its text.
class blue_selection : public html::selection_ctx {
 public:
  gool::argb selection_back_color(html::view*) override { return gool::argb(0, 0, 255, 255); }
  gool::argb selection_text_color(html::view*) override { return gool::argb(255, 255, 255, 255); }
};

struct text_page {
  dravin_test::dom_fixture names;
  html::text_block_setup_fn previous = html::set_text_block_setup(&html::text_block::setup_with_content);
  tool::handle<html::headless_view> v = new html::headless_view(html::sizei(300, 120));
  tool::handle<html::document> doc;
  test::xgl_surface surface{300, 120};

  // `folder`, when given, is where the page stands and its resources are
  // loaded from.
  explicit text_page(const std::string& body, const std::string& folder = "") {
    v->set_app(xgl::app_instance());
    if (!folder.empty()) v->fixture_folder = tool::ustring(tool::string(folder.c_str()));
    doc = dravin_test::parse("<html><body style='margin:0; font: 20px \"DejaVu Sans\"'>" + body + "</body></html>", v,
                             folder.empty() ? "file:///test.htm" : "file://" + folder + "/page.htm");
    v->set_doc(doc);
  }
  ~text_page() {
    v->destroy_window();
    html::set_text_block_setup(previous);
  }
  void paint() {
    surface.gfx->fill_rect(gool::argb(255, 255, 255, 255), gool::recti(0, 0, 300, 120));
    v->graphics = surface.gfx;
    v->paint(nullptr, false);
    v->graphics = nullptr;
  }
  // Pixels of the row band [y1, y2) matching a test.
  template <class F> int count(int y1, int y2, F test) {
    int n = 0;
    for (int y = y1; y < y2; ++y)
      for (int x = 0; x < 300; ++x)
        if (test(surface.pixel(x, y))) ++n;
    return n;
  }
};

bool reddish(gool::argb c) { return c.r > 150 && c.g < 100 && c.b < 100; }
bool yellow(gool::argb c) { return c.r > 240 && c.g > 240 && c.b < 20; }
bool blue(gool::argb c) { return c.b > 240 && c.r < 20 && c.g < 20; }
bool white_on_blue(gool::argb c) { return c.b > 240 && c.r > 100 && c.g > 100 && c.r < 250; }

TEST(TextPaint, GlyphsBackgroundsAndSelectionInPixels) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  text_page page(
      "<p id=a style='margin:0; color: rgb(200,0,0)'>Hello <span style='background:yellow'>world</span></p>"
      "<p id=b style='margin:0'>select this</p>");
  page.paint();
  const std::string png = page.surface.write_png("text_paint");
  // Each paragraph is one line of about 23 pixels: red glyphs and the
  // span's background on the first, none on the second.
  EXPECT_GT(page.count(0, 24, reddish), 40) << png;
  EXPECT_GT(page.count(0, 24, yellow), 300) << png;
  EXPECT_EQ(page.count(26, 120, reddish), 0) << png;
  EXPECT_EQ(page.count(0, 120, blue), 0) << png;

  // "this" selected: a blue fill behind white glyphs on the second line.
  html::element* b = page.doc->find_by_id(tool::ustring(u"b"));
  ASSERT_TRUE(b && b->children.size() == 1);
  tool::handle<html::selection_ctx> sel = new blue_selection;
  sel->anchor = html::bookmark(b->children[0], 7, false);
  sel->caret = html::bookmark(b->children[0], 11, false);
  page.v->selection = sel;
  page.paint();
  const std::string selected = page.surface.write_png("text_paint_selected");
  EXPECT_GT(page.count(24, 50, blue), 300) << selected;
  EXPECT_GT(page.count(24, 50, white_on_blue), 10) << selected;
  EXPECT_EQ(page.count(0, 24, blue), 0) << selected;
}

// Decoration lines along painted text (20-pixel DejaVu Sans: lines where
// and as thick as the face's post and OS/2 tables put them, at least a
// pixel): where each line lies, how far it reaches, how an inline
// element's own line joins its paragraph's, the underline's gaps where
// descenders cross it, and the wavy tile.
TEST(TextPaint, DecorationLines) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  auto dark = [](gool::argb c) { return c.r < 90 && c.g < 90 && c.b < 90; };
  // The rows where the colour runs across at least `across` pixels, and
  // where those rows start and end.
  struct band {
    int first = -1, last = -1, left = 1000, right = -1;
  };
  auto lines_of = [](text_page& page, auto test, int across) {
    band b;
    for (int y = 0; y < 40; ++y) {
      int run = 0, best = 0, end = 0;
      for (int x = 0; x < 300; ++x) {
        run = test(page.surface.pixel(x, y)) ? run + 1 : 0;
        if (run > best) best = run, end = x;
      }
      if (best < across) continue;
      if (b.first < 0) b.first = y;
      b.last = y;
      b.left = std::min(b.left, end - best + 1);
      b.right = std::max(b.right, end);
    }
    return b;
  };
  struct row {
    const char* decoration;
    int top, bottom;  // the rows the line covers: [top, bottom]
    const char* why;
  } rows[] = {
      {"underline", 20, 20, "the face's underline: a pixel thick, a pixel below the baseline (19)"},
      {"line-through", 14, 14, "the face's strikeout: a pixel thick, 5 px above the baseline"},
      {"overline", 0, 0, "at the top of the ascent, as thick as the underline"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    text_page page(std::string("<p style='margin:0; line-height:24px; text-decoration:") + r.decoration +
                   "'>mmmm mmmm</p>");
    page.paint();
    const band b = lines_of(page, dark, 60);
    const std::string png = page.surface.write_png(std::string("decoration_") + r.decoration);
    EXPECT_EQ(b.first, r.top) << png;
    EXPECT_EQ(b.last, r.bottom) << png;
    EXPECT_EQ(b.left, 0) << png;  // from the start of the text to its end
    EXPECT_GT(b.right, 100) << png;
  }
  {
    text_page page("<p style='margin:0; line-height:24px'>mmmm mmmm</p>");
    page.paint();
    EXPECT_EQ(lines_of(page, dark, 60).first, -1) << "no decoration, no line";
  }
  {
    // The span underlines itself and carries its paragraph's line-through;
    // the paragraph's own text has the line-through alone.
    text_page page(
        "<p style='margin:0; line-height:24px; text-decoration:line-through'>mmmm "
        "<span style='text-decoration:underline'>mmmm</span></p>");
    page.paint();
    const std::string png = page.surface.write_png("decoration_nested");
    int through_left = 1000, under_left = 1000;
    for (int x = 0; x < 300; ++x) {
      if (dark(page.surface.pixel(x, 14)) && dark(page.surface.pixel(x, 13))) through_left = std::min(through_left, x);
      if (dark(page.surface.pixel(x, 20)) && !dark(page.surface.pixel(x, 21))) under_left = std::min(under_left, x);
    }
    EXPECT_LE(through_left, 2) << png;  // from the first glyph on
    EXPECT_GT(under_left, 40) << png;
    EXPECT_LT(under_left, 200) << png;
  }
  {
    // The underline skips the ink of descenders: unbroken under "mmmm",
    // broken under each "g" (with a gap of at least a pixel on each side
    // of its tail), and the glyphs' ink below the baseline stays clear.
    text_page page("<p style='margin:0; line-height:24px; text-decoration:underline'>mmmm gggg</p>");
    page.paint();
    const std::string png = page.surface.write_png("decoration_skip_ink");
    const int space = 80;  // between the words: "mmmm" is some 70 px wide
    int pieces_under_g = 0, dark_under_m = 0, m_width = 0;
    bool in_piece = false;
    for (int x = 0; x < 300; ++x) {
      const bool d = dark(page.surface.pixel(x, 20));
      if (x < space) {
        dark_under_m += d;
        m_width += dark(page.surface.pixel(x, 10)) || d;
      } else if (d && !in_piece) {
        ++pieces_under_g;
      }
      in_piece = d;
    }
    EXPECT_GE(dark_under_m, 66) << png;
    EXPECT_GE(pieces_under_g, 4) << "a piece of the line between each two tails; " << png;
  }
  {
    // Right to left, the line runs from the right edge back over the text.
    text_page page("<p style='margin:0; line-height:24px; direction:rtl; text-decoration:underline'>mmmm</p>");
    page.paint();
    const band b = lines_of(page, dark, 30);
    EXPECT_EQ(b.right, 299) << page.surface.write_png("decoration_rtl");
    EXPECT_GT(b.left, 150);
  }
  {
    // Wavy: the built-in tile recoloured to the decoration's colour.
    text_page page(
        "<p style='margin:0; line-height:30px; text-decoration:underline wavy; "
        "text-decoration-color: rgb(0,0,255)'>mmmm mmmm</p>");
    page.paint();
    const std::string png = page.surface.write_png("decoration_wavy");
    EXPECT_GT(page.count(20, 30, [](gool::argb c) { return c.b > 150 && c.r < 120 && c.g < 120; }), 40) << png;
    EXPECT_EQ(page.count(0, 30, reddish), 0) << png;
  }
}

// The graphics' text rendering decides: grey smoothing leaves black text
// on white grey, sub-pixel smoothing gives its edges colour fringes.
TEST(TextPaint, SubpixelTextOnlyWhereTheGraphicsAsksForIt) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  text_page page("<p style='margin:0'>Smooth edges</p>");
  auto fringed = [](gool::argb c) { return std::abs(c.r - c.g) > 16 || std::abs(c.g - c.b) > 16; };
  page.paint();
  EXPECT_FALSE(page.surface.gfx->is_cleartype_text());
  EXPECT_EQ(page.count(0, 30, fringed), 0) << page.surface.write_png("text_grey");
  // Over an opaque ground the configuration decides: it says rgba none
  // here (as most desktops do), so the glyphs stay grey; the rendering
  // tests show the fringes of a configuration that asks for them.
  page.surface.gfx->use_cleartype_text();
  page.paint();
  EXPECT_EQ(page.count(0, 30, fringed), 0) << page.surface.write_png("text_subpixel");
}

}  // namespace

namespace {

// Mixed scripts read as they are written, whatever the paragraph's
// direction: runs in the order a reader takes them, glyphs of a word in
// its own script's direction (each case was checked against Chromium's
// rendering of the same paragraph).
TEST(TextPaint, MixedDirectionsReadAsWritten) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  struct row {
    const char* paragraph;
    bool red_left;     // the red run stands left of the blue one
    bool heavy_right;  // the blue word's big letters stand on its right
    const char* why;
  } rows[] = {
      {"<p style='margin:0; direction:rtl'><span style='color:red'>ab</span>"
       "<span style='color:blue'>iiiiiiMMMM</span></p>",
       true, true, "Latin in a right-to-left paragraph reads left to right"},
      {"<p style='margin:0'><span style='color:red'>\u05D5\u05D5</span>"
       "<span style='color:blue'>\u05D9\u05D9\u05D9\u05D9\u05D9\u05D9\u05E9\u05E9\u05E9\u05E9</span></p>",
       false, false, "Hebrew in a left-to-right paragraph reads right to left"},
      {"<p style='margin:0; direction:rtl'><span style='color:red'>\u05D5\u05D5\u05D5\u05D5</span> "
       "<span style='color:blue'>iiiiiiMMMM</span></p>",
       false, true, "Hebrew first, then Latin, in a right-to-left paragraph"},
  };
  int case_number = 0;
  for (const row& r : rows) {
    text_page page(r.paragraph);
    page.paint();
    const std::string png = page.surface.write_png("text_mixed_" + std::to_string(++case_number));
    // Centres of the red and the blue ink; the blue word's small letters
    // come first, so its ink is heavier on the side where it ends.
    double red_x = 0, blue_x = 0;
    int red_n = 0, blue_n = 0, blue_min = 300, blue_max = -1;
    auto is_red = [](gool::argb c) { return c.r > 150 && c.g < 100 && c.b < 100; };
    auto is_blue = [](gool::argb c) { return c.b > 150 && c.r < 100 && c.g < 100; };
    for (int y = 0; y < 26; ++y)
      for (int x = 0; x < 300; ++x) {
        const gool::argb c = page.surface.pixel(x, y);
        if (is_red(c)) red_x += x, ++red_n;
        if (is_blue(c)) {
          blue_x += x, ++blue_n;
          blue_min = std::min(blue_min, x);
          blue_max = std::max(blue_max, x);
        }
      }
    ASSERT_GT(red_n, 10) << r.why << " " << png;
    ASSERT_GT(blue_n, 10) << r.why << " " << png;
    EXPECT_EQ(red_x / red_n < blue_x / blue_n, r.red_left) << r.why << " " << png;
    // The blue ink of each end quarter (how much blue stands over the
    // white, edges included, whatever the smoothing).
    const int quarter = (blue_max - blue_min + 1) / 4;
    auto blue_ink = [](gool::argb c) { return std::max(0, int(c.b) - int(c.r)); };
    int left = 0, right = 0;
    for (int y = 0; y < 26; ++y)
      for (int k = 0; k < quarter; ++k) {
        left += blue_ink(page.surface.pixel(blue_min + k, y));
        right += blue_ink(page.surface.pixel(blue_max - k, y));
      }
    EXPECT_EQ(right > left, r.heavy_right)
        << r.why << " (blue ink " << left << " on the left, " << right << " on the right) " << png;
  }
}

}  // namespace

namespace {

// A picture inside running text, with spaces on both sides, is drawn at
// its place in the line, between the words around it.
TEST(TextPaint, PictureBetweenWords) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  text_page page(
      "<p style='margin:0; color: rgb(200,0,0)'>ab <img src='wide.png' style='width:40px; height:20px'> cd</p>",
      dravin_test::source_dir() + "/tests/html/data/images");
  page.paint();
  const std::string png = page.surface.write_png("text_picture");
  auto picture = [](gool::argb c) { return c.r == 40 && c.g == 120 && c.b == 200; };
  EXPECT_GT(page.count(0, 30, picture), 40 * 20 * 9 / 10) << png;
  // Red words on both sides of it.
  int left = 300, right = -1;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 300; ++x)
      if (picture(page.surface.pixel(x, y))) left = std::min(left, x), right = std::max(right, x);
  int red_before = 0, red_after = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 300; ++x)
      if (reddish(page.surface.pixel(x, y))) {
        if (x < left)
          ++red_before;
        else if (x > right)
          ++red_after;
      }
  EXPECT_GT(red_before, 10) << png;
  EXPECT_GT(red_after, 10) << png;
}

// A list-style-image stands for the bullet: the picture centred in the
// marker column, outside before the item, across the middle of its first
// line.
TEST(TextPaint, ListStyleImage) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  text_page page(
      "<ul style='margin:0; padding-left:40px; line-height:20px; list-style-image: url(wide.png)'>"
      "<li id=i>item</li></ul>",
      dravin_test::source_dir() + "/tests/html/data/images");
  page.paint();
  const std::string png = page.surface.write_png("list_image");
  html::element* item = page.doc->find_by_id(tool::ustring(u"i"));
  gool::geom::rect_t<int> box;
  ASSERT_TRUE(item && item->list_marker_rect(page.v, box));
  // 200 x 100: x = 0 - (40 + 200) / 2 in the item, y = (20 - 100) / 2.
  EXPECT_EQ(box, gool::geom::rect_t<int>(-120, -40, 80, 60));
  auto picture = [](gool::argb c) { return c.r == 40 && c.g == 120 && c.b == 200; };
  EXPECT_TRUE(picture(page.surface.pixel(20, 50))) << png;
  EXPECT_FALSE(picture(page.surface.pixel(125, 50))) << png;
}

}  // namespace

namespace {

// Text longer than a text node holds (the markup reader cuts it into TEXT
// elements of at most 32,767 units) and text nodes of any length made by
// a script: the paragraph keeps every character on its lines, gets their
// height, places a line's glyphs in pieces that abut, and its last
// characters are painted where the lines put them.
TEST(TextPaint, LongTextLaysOutAndPaints) {
  if (!have_dejavu()) GTEST_SKIP() << "DejaVu Sans is not installed";
  enum placing { plain, pre, in_inline };
  struct row {
    const char* why;
    int length;
    const char16_t* word;  // repeated to the length
    bool by_markup;        // else the paragraph's one text node is set to it
    placing how;
  } rows[] = {
      {"markup, 40,000 units: two TEXT elements", 40000, u"abcd ", true, plain},
      {"markup, 100,000 units: four TEXT elements", 100000, u"abcd ", true, plain},
      {"markup inside an inline element, 40,000 units", 40000, u"abcd ", true, in_inline},
      {"one text node of 40,000 units", 40000, u"abcd ", false, plain},
      {"one text node of 100,000 units", 100000, u"abcd ", false, plain},
      {"one word of 100,000 units: a run of more glyphs than 16 bits count", 100000, u"abcde", false, plain},
      {"one line of 40,000 units: more glyphs than one piece holds", 40000, u"abcd ", false, pre},
      {"one right-to-left line of 39,999 units, ending in a letter", 39999, u"\u05D0\u05D1\u05D2\u05D3 ", false, pre},
  };
  // One row's checks; a failed assertion ends the row alone.
  auto check = [](const row& r) {
    std::u16string text;
    while (int(text.size()) < r.length) text += r.word;
    text.resize(size_t(r.length));
    const tool::ustring wide(tool::slice<char16_t>(text.data(), uint32_t(text.size())));
    const std::string content = r.by_markup ? tool::to_utf8(wide).c_str() : "x";
    text_page page(
        "<div id=s style='height:120px; overflow:hidden'><p id=a style='margin:0; line-height:20px; "
        "color:rgb(200,0,0); " +
        std::string(r.how == pre ? "white-space:pre" : "") + "'>" +
        (r.how == in_inline ? "<b>" + content + "</b>" : content) + "</p></div>");
    html::element* a = page.doc->find_by_id(tool::ustring(u"a"));
    html::element* s = page.doc->find_by_id(tool::ustring(u"s"));
    ASSERT_TRUE(a && s);
    if (!r.by_markup) {
      ASSERT_TRUE(a->children.size() == 1 && a->children[0]->is_text());
      a->children[0]->set_text(wide.chars(), page.v);
    }
    page.paint();
    ASSERT_EQ(a->layout_type(), html::flow_text);
    const html::tflow::text_flow& f = static_cast<html::text_block*>(a)->get_flow(page.v);
    // Every character is on a line (the text's trailing space collapses).
    const uint32_t shown = uint32_t(text.size()) - (text.back() == u' ' && r.how != pre ? 1 : 0);
    ASSERT_EQ(uint32_t(f.text.size()), shown);
    ASSERT_GT(f.line_count(), 0);
    EXPECT_EQ(f.lines[0].start, 0u);
    EXPECT_EQ(f.lines.last().end, shown);
    for (int i = 1; i < f.line_count(); ++i) ASSERT_EQ(f.lines[i].start, f.lines[i - 1].end) << "line " << i;
    EXPECT_EQ(a->dim().y, 20 * f.line_count());

    // Each line's pieces hold fewer glyphs than a piece may, cover the
    // line's glyphs once and stand edge to edge from the left edge. `end_x`: where the
    // text's last glyph ends (its left edge in a right-to-left piece).
    // Summed in double, as layout sums them: over 40,000 glyphs a float
    // sum drifts by pixels.
    auto width_of = [&](const gool::tflow::glyph_run& g) {
      double w = 0;
      for (uint32_t k = 0; k < g.glyph_count; ++k) w += f.placing_advances()[g.first_glyph + k];
      return float(w);
    };
    float end_x = 0;
    bool end_rtl = false;
    uint32_t last_glyph = 0;
    for (const gool::tflow::text_line& l : f.lines) {
      std::vector<std::pair<float, float>> extents;
      std::vector<std::pair<uint32_t, uint32_t>> glyphs;
      for (int i = l.first_glyph_run; i <= l.last_glyph_run; ++i) {
        const gool::tflow::glyph_run& g = f.glyph_runs[i];
        ASSERT_LT(g.glyph_count, gool::tflow::text_flow_data::max_glyph_run_glyphs);
        const float w = width_of(g);
        const float left = g.is_rtl() ? g.x - w : g.x;
        extents.push_back({left, left + w});
        glyphs.push_back({g.first_glyph, g.first_glyph + g.glyph_count});
        if (g.first_glyph + g.glyph_count >= last_glyph) {
          last_glyph = g.first_glyph + g.glyph_count;
          end_rtl = g.is_rtl();
          end_x = end_rtl ? left : left + w;
        }
      }
      std::sort(extents.begin(), extents.end());
      std::sort(glyphs.begin(), glyphs.end());
      // Lines start at the paragraph's left edge, however long they are.
      if (!extents.empty()) {
        ASSERT_NEAR(extents.front().first, 0.0f, 0.05f);
      }
      for (size_t i = 1; i < extents.size(); ++i) {
        ASSERT_NEAR(extents[i].first, extents[i - 1].second, 0.05f) << "piece " << i;
        ASSERT_EQ(glyphs[i].first, glyphs[i - 1].second) << "piece " << i;
      }
    }

    // The end of the text scrolled to the middle of the bottom row: ink on
    // the last line up to it and none past it.
    const int scroll_x = std::max(0, int(end_x) - 150);
    s->set_scroll_pos(page.v, gool::geom::point_t<int>(scroll_x, a->dim().y - 120), true, true);
    page.paint();
    const std::string png = page.surface.write_png("long_text");
    const int end_at = int(end_x) - scroll_x;
    int ink = 0, past = 0;
    for (int y = 100; y < 120; ++y)
      for (int x = 0; x < 300; ++x) {
        if (!reddish(page.surface.pixel(x, y))) continue;
        const bool before_end = end_rtl ? x >= end_at - 1 : x <= end_at + 1;
        (before_end ? ink : past) += 1;
      }
    EXPECT_GT(ink, 20) << png;
    EXPECT_EQ(past, 0) << png;
    // The line before the last is painted too.
    if (f.line_count() > 1) {
      EXPECT_GT(page.count(80, 100, reddish), 20) << png;
    }
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    check(r);
  }
}

}  // namespace

// A BR in a line is a break and nothing to draw: painting the lines that
// hold one reports nothing, whatever the white-space or the container.
TEST(TextPaint, ALineBreakDrawsNothingAndReportsNothing) {
  const char* const bodies[] = {
      "<div>x<br>y</div>",
      "<div style='white-space:pre'>a\tb<br>c</div>",
      "<pre>a<br/>b</pre>",
      "<span>x<br>y</span>",
      "<p style='margin:0'>x<br>y</p>",
  };
  for (const char* body : bodies) {
    SCOPED_TRACE(body);
    text_page page(body);
    dravin_test::report_recorder reports;
    page.paint();
    EXPECT_EQ(reports.reports().size(), 0u) << (reports.reports().empty() ? "" : reports.reports()[0].expr);
    EXPECT_GT(page.count(0, 60, [](gool::argb c) { return c.r < 100; }), 0) << "the text around the break shows";
  }
}
