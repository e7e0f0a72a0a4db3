// Lengths to device pixels for an element in a view: every unit family at
// two resolutions, the zoom factor, percentage bases and the two DIP and
// image-position forms.
#include "engine/html/style/html_pixels.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/html/layout/html_layout_data.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/pixel_view.h"

namespace {

using dravin_test::keyword;
using dravin_test::percent;
using html::length_v;
using U = html::unit_type;
using dravin_test::own_style;
using dravin_test::pixel_view;

struct PixelsTest : ::testing::Test {
  dravin_test::dom_fixture dom;
  html::element* root = dom.el("root");
  html::element* e = dom.el("e");
  void SetUp() override {
    root->append_child(e, nullptr);
    own_style(root).font_size = length_v(12, U::pt);
    own_style(e).font_size = length_v(12, U::pt);
  }
};

TEST_F(PixelsTest, UnitTableAtTwoResolutions) {
  struct row {
    int ppi;
    bool dips;
    length_v len;
    int expected;
    const char* why;
  };
  const row rows[] = {
      {96, true, length_v(12, U::pt), 16, "points scale by ppi / 72"},
      {96, true, length_v(1, U::in), 96, "an inch is the resolution"},
      {96, true, length_v(2.54, U::cm), 96, "cm goes through 7200 / 254 exactly"},
      {96, true, length_v(1, U::pc), 16, "a pica is 12 points"},
      {96, true, length_v(72, U::pt), 96, "72 points are an inch"},
      {96, true, length_v(25.4, U::mm), 96, "mm through 7200 / 2540"},
      {96, true, length_v(1.5, U::em), 24, "1.5em of 12pt is 18pt"},
      {96, true, length_v(1, U::ex), 8, "an ex is half the font size"},
      {144, true, length_v(10, U::px), 15, "px are DIPs when the view says so"},
      {144, false, length_v(10, U::px), 10, "otherwise device pixels at any resolution"},
      {144, true, length_v(10, U::ppx), 10, "ppx are always device pixels"},
      {144, true, length_v(12, U::pt), 24, "points at 144 per inch"},
      {144, true, keyword(html::LK_THIN), 2, "1.5 DIP pixels round away from zero"},
      {144, true, keyword(html::LK_MEDIUM), 3, "2 DIPs"},
      {144, true, keyword(html::LK_THICK), 5, "4.5 rounds away from zero"},
      {96, true, keyword(html::LK_THIN), 1, "1 DIP at 96"},
      {96, true, keyword(html::LK_AUTO), 0, "auto is no length"},
      {96, true, length_v(3, U::sp), 0, "a share has no pixels"},
      {96, true, length_v(50, U::pr_view_width), 400, "half the 800-pixel viewport"},
      {96, true, length_v(50, U::pr_view_max), 400, "the larger side"},
      {96, true, length_v(50, U::pr_view_min), 300, "the smaller side"},
  };
  for (const row& r : rows) {
    pixel_view v(r.ppi, r.dips);
    EXPECT_EQ(html::pixels(&v, e, r.len).width(), r.expected) << r.why;
    // The short road answers what the object does.
    EXPECT_EQ(html::pixel_width(&v, e, r.len), r.expected) << r.why;
    EXPECT_EQ(html::pixel_height(&v, e, r.len), html::pixels(&v, e, r.len).height()) << r.why;
  }
}

// pixel_width and pixel_height answer some lengths without the pixels
// object: every family, zoomed or not, on the root and below it, must
// give what the object gives.
TEST_F(PixelsTest, ShortRoadAnswersAsTheObject) {
  const length_v lengths[] = {
      length_v(),
      length_v(0, U::px),
      length_v(10.5, U::px),
      length_v(-7.5, U::px),
      length_v(3, U::ppx),
      length_v(0, U::dip),
      length_v(2.5, U::dip),
      length_v(0, U::pt),
      length_v(12, U::pt),
      percent(33.3f),
      percent(-50),
      percent(0),
      keyword(html::LK_AUTO),
      keyword(html::LK_THIN),
      length_v(2, U::em),
      length_v(1, U::sp),
  };
  for (bool zoomed : {false, true}) {
    root->c_style->zoom = zoomed ? tool::float_v(3.0f) : tool::float_v();
    e->c_style->zoom = zoomed ? tool::float_v(1.0f) : tool::float_v();
    root->c_style->refresh_layout();
    e->c_style->refresh_layout();
    for (int ppi : {96, 144})
      for (bool dips : {true, false}) {
        pixel_view v(ppi, dips);
        for (html::element* el : {root, e})
          for (const length_v& l : lengths)
            for (gool::geom::size_t<int> base : {gool::geom::size_t<int>(), gool::geom::size_t<int>(301, 77)}) {
              EXPECT_EQ(html::pixel_width(&v, el, l, base), html::pixels(&v, el, l, base).width())
                  << "unit " << int(l.unit) << " value " << l.num() << " ppi " << ppi << " zoom " << zoomed;
              EXPECT_EQ(html::pixel_height(&v, el, l, base), html::pixels(&v, el, l, base).height())
                  << "unit " << int(l.unit) << " value " << l.num() << " ppi " << ppi << " zoom " << zoomed;
            }
      }
  }
}

// The packed road (a length of the layout values) answers px lengths
// without the pixels object and rounds DIPs only once when no zoom
// applies: it must give what the object gives, zoomed or not, in DIPs or
// device pixels, past the range where a float holds every integer and at
// the saturated ends.
TEST_F(PixelsTest, PackedPxAnswersAsTheObject) {
  using L = html::layout_values;
  const double values[] = {0, 10.5, -7.5, 1, 0.499, 1.5, -2.5, 2000000, -2000000, 2147483, -2147483};
  for (bool zoomed : {false, true}) {
    root->c_style->zoom = zoomed ? tool::float_v(1.5f) : tool::float_v();
    e->c_style->zoom = zoomed ? tool::float_v(1.0f) : tool::float_v();
    root->c_style->refresh_layout();
    // 960 per inch: two million px in DIPs are beyond 2^24 device pixels;
    // 96000 takes the largest ones past the 32-bit range.
    for (int ppi : {96, 144, 960, 96000})
      for (bool dips : {true, false}) {
        pixel_view v(ppi, dips);
        for (double px : values) {
          const length_v l(px, U::px);
          e->c_style->margin[0] = l;
          e->c_style->refresh_layout();
          const html::short_length packed = e->c_style->layout().margin(0);
          ASSERT_TRUE(packed.whole);
          html::pixel_reader reader(&v, e);
          EXPECT_EQ(reader.width(packed, *e->c_style, L::MARGIN), html::pixels(&v, e, l).width())
              << px << "px ppi " << ppi << " dips " << dips << " zoom " << zoomed;
        }
      }
  }
}

// Each packed slot holds its own length of the record (length_of's): every
// slot a different number, one of them with a bound, which packs as not
// whole; every build a new serial, which comparing with the fields ignores.
TEST_F(PixelsTest, PackedSlotsHoldTheirOwnLengths) {
  using L = html::layout_values;
  html::style& s = *e->c_style;
  for (int slot = 0; slot < L::COUNT; ++slot)
    const_cast<length_v&>(html::length_of(s, slot)) = length_v(slot + 1, U::px);
  const_cast<length_v&>(html::length_of(s, L::MIN_HEIGHT)).set_max_bound(length_v(99, U::px));
  s.refresh_layout();
  const uint64_t first = s.layout().serial;
  for (int slot = 0; slot < L::COUNT; ++slot) {
    const html::short_length l = s.layout().length(slot);
    EXPECT_EQ(l.unit, U::px) << slot;
    EXPECT_EQ(l.value, (slot + 1) * 1000) << slot;
    EXPECT_EQ(l.whole, slot != L::MIN_HEIGHT) << slot;
  }
  s.refresh_layout();
  EXPECT_NE(s.layout().serial, first);
  EXPECT_TRUE(s.layout().matches(s));
}

// An em is the font size however the size is written: an author's 16px
// counts as the font is drawn at, so "margin: 1em" under it is 16 pixels.
// A size still relative (never the case after inheritance) measures 0.
TEST_F(PixelsTest, EmOfAFontSizeInAnyAbsoluteUnit) {
  struct row {
    int ppi;
    bool dips;
    length_v font_size, len;
    int expected;
    const char* why;
  };
  const row rows[] = {
      {96, true, length_v(16, U::px), length_v(2, U::em), 32, "2em of 16px"},
      {96, true, length_v(16, U::px), length_v(1, U::ex), 8, "an ex is half of it"},
      {144, true, length_v(16, U::px), length_v(1, U::em), 24, "px as DIPs at 144 per inch"},
      {144, false, length_v(16, U::px), length_v(1, U::em), 16, "px as device pixels"},
      {96, true, length_v(0.5, U::in), length_v(1, U::em), 48, "an inch-based size"},
      {96, true, length_v(12, U::pt), length_v(1, U::em), 16, "points as before"},
      {96, true, length_v(2, U::em), length_v(1, U::em), 0, "a size not resolved yet"},
  };
  for (const row& r : rows) {
    pixel_view v(r.ppi, r.dips);
    own_style(e).font_size = r.font_size;
    EXPECT_EQ(html::pixels(&v, e, r.len).width(), r.expected) << r.why;
    EXPECT_EQ(html::pixel_height(&v, e, r.len), r.expected) << r.why;
  }
}

TEST_F(PixelsTest, RemReadsTheDocumentsFontSizeOrTheElementsOwn) {
  pixel_view v;
  // Without a document the element's own size stands in.
  EXPECT_EQ(html::pixels(&v, e, length_v(2, U::rem)).width(), 32);
}

TEST_F(PixelsTest, ViewportUnitsMarkTheView) {
  pixel_view v;
  EXPECT_FALSE(v.viewport_units_used.is_defined());
  html::pixels(&v, e, length_v(10, U::pr_view_height)).height();
  EXPECT_EQ(v.viewport_units_used.val(), 1);
}

TEST_F(PixelsTest, ZoomMultipliesOnlyWhenBothStylesDefineIt) {
  pixel_view v;
  root->c_style->zoom = 2.0f;
  EXPECT_NEAR(html::pixels(&v, e, length_v(10, U::pt)).eval_x(), 13.333f, 0.01f);  // own zoom undefined
  e->c_style->zoom = 1.0f;
  EXPECT_NEAR(html::pixels(&v, e, length_v(10, U::pt)).eval_x(), 26.666f, 0.01f);
  EXPECT_EQ(html::pixels(&v, e, length_v(10, U::ppx)).width(), 10);    // device pixels are not zoomed
  EXPECT_EQ(html::pixels(&v, root, length_v(10, U::pt)).width(), 13);  // the root has no parent
}

TEST_F(PixelsTest, PercentagesOfTheBaseOrTheRootsScreen) {
  pixel_view v;
  EXPECT_EQ(html::pixels(&v, e, length_v(50, U::pr), {300, 80}).width(), 150);
  EXPECT_EQ(html::pixels(&v, e, length_v(50, U::pr), {300, 80}).height(), 40);
  EXPECT_EQ(html::pixels(&v, e, length_v(50, U::pr)).width(), 0);       // no base below the root
  EXPECT_EQ(html::pixels(&v, root, length_v(50, U::pr)).width(), 500);  // the root falls back to the screen
  EXPECT_EQ(html::pixels(&v, root, length_v(50, U::pr)).height(), 350);
}

TEST_F(PixelsTest, OwnWidthAndHeightPercentages) {
  pixel_view v;
  e->ensure_layout(&v);
  e->set_dim({200, 100});
  e->ldata->dim_max.y = 300;
  EXPECT_EQ(html::pixels(&v, e, length_v(50, U::pr_width)).height(), 100);
  EXPECT_EQ(html::pixels(&v, e, length_v(50, U::pr_height)).width(), 50);
  // Vertically: the definite height first, then the base, then the
  // max-content height - the percentage applies in every branch.
  EXPECT_EQ(html::pixels(&v, e, length_v(50, U::pr_height)).height(), 150);
  EXPECT_EQ(html::pixels(&v, e, length_v(50, U::pr_height), {0, 60}).height(), 30);
  e->c_style->height = length_v(40, U::px);
  EXPECT_EQ(html::pixels(&v, e, length_v(50, U::pr_height), {0, 60}).height(), 20);
}

TEST_F(PixelsTest, ContentKeywordsReadTheLayoutRecord) {
  pixel_view v;
  EXPECT_EQ(html::pixels(&v, e, keyword(html::LK_MIN_CONTENT)).width(), 0);  // never laid out
  e->ensure_layout(&v);
  e->ldata->dim_min.x = 70;
  e->ldata->dim_max.y = 90;
  EXPECT_EQ(html::pixels(&v, e, keyword(html::LK_MIN_CONTENT)).width(), 70);
  EXPECT_EQ(html::pixels(&v, e, keyword(html::LK_MAX_CONTENT)).height(), 90);
}

TEST_F(PixelsTest, HugeLengthsSaturate) {
  pixel_view v;
  const int most = int(html::max_length_pixels);
  length_v huge;
  // 2e6cm is 2e9 thousandths: the point value leaves 32 bits and stays at
  // the largest one instead of wrapping negative, and its pixels at the
  // largest length a style yields.
  huge.set(2e6, U::cm);
  EXPECT_EQ(html::pixels(&v, e, huge).width(), most);
  huge.set(-2e6, U::mm);
  EXPECT_EQ(html::pixels(&v, e, huge).width(), -most);
  // So does a whole-pixel answer beyond 32 bits.
  huge.set_percent(2e6f);
  EXPECT_EQ(html::pixels(&v, e, huge, {1000000, 1000000}).width(), most);
  huge.set_percent(-2e6f);
  EXPECT_EQ(html::pixels(&v, e, huge, {1000000, 1000000}).height(), -most);
}

// Whatever the road, a length in pixels stays within the largest length a
// style yields, and NaN is 0: the largest px length at a high resolution,
// inches by the million, a zoom of 1e30 and a NaN one. (An infinite zoom
// is the record's "not set".)
TEST_F(PixelsTest, EveryRoadStaysWithinTheLargestLength) {
  const int most = int(html::max_length_pixels);
  struct row {
    int ppi;
    length_v len;
    float parent_zoom;  // 0: none
    int expected;
    const char* why;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const row rows[] = {
      {192, length_v(2147483, U::px), 0, most, "the largest px length in DIPs at 192 per inch"},
      {192, length_v(-2147483, U::dip), 0, -most, "and below zero"},
      {96, length_v(2000000, U::in), 0, most, "a million inches"},
      {96, length_v(2000000, U::pc), 0, most, "picas"},
      {96, length_v(1000000, U::pr_view_width), 0, most, "a million viewport widths"},
      {96, length_v(10, U::px), 1e30f, most, "a zoom of 1e30"},
      {96, length_v(-10, U::pt), 3e38f, -most, "below zero too"},
      {96, length_v(10, U::px), nan, 0, "a NaN zoom gives nothing"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    root->c_style->zoom = r.parent_zoom != 0 ? tool::float_v(r.parent_zoom) : tool::float_v();
    e->c_style->zoom = r.parent_zoom != 0 ? tool::float_v(1.0f) : tool::float_v();
    root->c_style->refresh_layout();
    e->c_style->margin[0] = r.len;
    e->c_style->refresh_layout();
    pixel_view v(r.ppi);
    html::pixels px(&v, e, r.len, {1000, 1000});
    EXPECT_EQ(px.width(), r.expected);
    EXPECT_EQ(px.height(), r.expected);
    EXPECT_EQ(int(px.eval_x()), r.expected);
    EXPECT_EQ(html::pixel_width(&v, e, r.len, {1000, 1000}), r.expected);
    html::pixel_reader reader(&v, e);
    EXPECT_EQ(reader.height(r.len, {1000, 1000}), r.expected);
    EXPECT_EQ(reader.width(e->c_style->layout().margin(0), *e->c_style, html::layout_values::MARGIN), r.expected);
  }
}

TEST_F(PixelsTest, DipsAndImagePositions) {
  pixel_view v(144);
  EXPECT_NEAR(html::dips(&v, e, length_v(15, U::ppx)).eval_x(), 10.0f, 1e-4f);
  struct row {
    float percent;
    int expected;
  };
  for (const row& r : {row{0, 0}, row{50, 100}, row{100, 200}}) {
    length_v p;
    p.set_percent(r.percent);
    EXPECT_EQ(html::image_position_pixels(&v, e, p, {300, 300}, {100, 100}).width(), r.expected) << r.percent;
  }
}

}  // namespace
