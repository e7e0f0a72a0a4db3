// Box edges: margins, borders and paddings measured into the layout record,
// split by the box sizing, with their declared upper bounds.
#include <gtest/gtest.h>

#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/html_layout_pass.h"
#include "engine/html/style/html_pixels.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/pixel_view.h"

namespace {

using dravin_test::len;
using dravin_test::own_style;
using M = html::edge_maxima;

struct BoxEdgesTest : ::testing::Test {
  dravin_test::dom_fixture dom;
  dravin_test::pixel_view v;
  // Under a parent: a percentage of a zero base falls back to the screen
  // only on a root.
  html::element* root = dom.el("root");
  html::element* e = [this] {
    html::element* c = dom.el("e");
    root->append_child(c, nullptr);
    return c;
  }();
  html::style& s = own_style(e);
  void SetUp() override {
    s.display = 3;
    for (int i = 0; i < 4; ++i) {
      s.padding[i] = len("5px");
      s.border_width[i] = len("2px");
      s.border_style[i] = 1;
    }
  }
};

TEST_F(BoxEdgesTest, BoxSizingSplitsBordersAndPaddings) {
  // Each row: box-sizing (-1 unset), overflow-x, and where the left border
  // and padding go.
  struct row {
    int box_sizing, overflow;
    int outer_border, inner_border, outer_padding, inner_padding;
    const char* why;
  };
  const row rows[] = {
      {-1, 0, 2, 0, 5, 0, "content-box by default: all outside"},
      {-1, 3, 2, 0, 0, 5, "a scrolling axis defaults to padding-box"},
      {0, 3, 2, 0, 5, 0, "a declared content-box wins over the scrolling default"},
      {1, 0, 2, 0, 0, 5, "padding-box folds the padding in"},
      {2, 0, 0, 2, 0, 5, "border-box folds both in"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    if (r.box_sizing >= 0)
      s.box_sizing = r.box_sizing;
    else
      s.box_sizing = tool::int_v();
    s.overflow_x = r.overflow;
    s.refresh_layout();
    const M m = e->measure_horizontal_edges(&v, {500, 300});
    const html::layout_data& d = *e->ldata;
    EXPECT_EQ(d.outer_border.left, r.outer_border);
    EXPECT_EQ(d.inner_border.right, r.inner_border);
    EXPECT_EQ(d.outer_padding.left, r.outer_padding);
    EXPECT_EQ(d.inner_padding.right, r.inner_padding);
    // The side that box sizing leaves empty reports 0, not undefined.
    if (r.inner_border == 0) {
      EXPECT_EQ(m.at[M::INNER_BORDER_1].val(), 0);
    }
    if (r.outer_padding == 0) {
      EXPECT_EQ(m.at[M::OUTER_PADDING_2].val(), 0);
    }
    EXPECT_TRUE(m.at[r.outer_padding ? M::OUTER_PADDING_1 : M::INNER_PADDING_1].is_defined() ==
                false);  // 5px has no upper bound
  }
}

TEST_F(BoxEdgesTest, SideValues) {
  struct row {
    const char* margin;
    const char* margin_min;
    const char* margin_max;
    const char* padding;
    int border_style;  // -1: not set
    const char* border;
    int h_margin, v_margin, h_padding, v_padding, border_px;
    int max_margin;  // -1 undefined
    const char* why;
  };
  const row rows[] = {
      {"5px", "20px", "", "5px", 1, "2px", 20, 5, 5, 5, 2, -1,
       "a lower bound lifts a horizontal margin, not a vertical one"},
      {"5px", "", "30px", "10%", 1, "2px", 5, 5, 50, 0, 2, 30,
       "percentages of vertical edges measure 0; an upper bound is reported"},
      {"0px", "", "", "0px", 0, "9px", 0, 0, 0, 0, 0, -1, "a border of style none has no width"},
      {"0px", "", "", "0px", 1, "", 0, 0, 0, 0, 2, -1, "a border without a width is medium"},
      {"0px", "", "", "0px", -1, "9px", 0, 0, 0, 0, 0, -1,
       "a border style never set is the initial none: no border, whatever the width"},
      {"0px", "", "", "0px", 1, "40000px", 0, 0, 0, 0, 32767, -1,
       "a border past the 16-bit field is held at its end, not wrapped negative"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    for (int i = 0; i < 4; ++i) {
      html::length_v m = len(r.margin);
      if (*r.margin_min) m.set_min_bound(len(r.margin_min));
      if (*r.margin_max) m.set_max_bound(len(r.margin_max));
      s.margin[i] = m;
      s.padding[i] = len(r.padding);
      s.border_style[i] = r.border_style >= 0 ? tool::int_v(r.border_style) : tool::int_v();
      s.border_width[i] = *r.border ? len(r.border) : html::length_v();
    }
    s.refresh_layout();
    const M mh = e->measure_horizontal_edges(&v, {500, 300});
    const M mv = e->measure_vertical_edges(&v, {500, 300});
    const html::layout_data& d = *e->ldata;
    EXPECT_EQ(d.margin.left, r.h_margin);
    EXPECT_EQ(d.margin.bottom, r.v_margin);
    EXPECT_EQ(d.outer_padding.right, r.h_padding);
    EXPECT_EQ(d.outer_padding.top, r.v_padding);
    EXPECT_EQ(d.outer_border.left, r.border_px);
    EXPECT_EQ(d.outer_border.bottom, r.border_px);
    EXPECT_EQ(mh.at[M::MARGIN_2].is_defined() ? mh.at[M::MARGIN_2]._v : -1, r.max_margin);
    EXPECT_EQ(mv.at[M::MARGIN_1].is_defined() ? mv.at[M::MARGIN_1]._v : -1, r.max_margin);
  }
}

// Each axis is measured at its own resolution: a view whose vertical
// resolution is twice the horizontal one doubles the vertical edges only.
TEST_F(BoxEdgesTest, EachAxisAtItsOwnResolution) {
  v.set_ppi(gool::geom::size_t<int>(96, 192));
  for (int i = 0; i < 4; ++i) {
    s.margin[i] = len("12pt");
    s.padding[i] = len("10px");
    s.border_width[i] = len("3px");
  }
  s.refresh_layout();
  e->measure_horizontal_edges(&v, {500, 300});
  e->measure_vertical_edges(&v, {500, 300});
  const html::layout_data& d = *e->ldata;
  EXPECT_EQ(d.margin.left, 16);
  EXPECT_EQ(d.margin.top, 32);
  EXPECT_EQ(d.outer_padding.right, 10);
  EXPECT_EQ(d.outer_padding.bottom, 20);
  EXPECT_EQ(d.outer_border.left, 3);
  EXPECT_EQ(d.outer_border.top, 6);
}

// Margins, paddings and borders are measured as the pixels object measures
// each length: every unit family, in DIPs or device pixels, at two
// resolutions, with the element's zoom unset (the parent's zoom then does
// not apply) or set (it does). Zeros in DIPs and without a unit are what
// "margin: 0" gives.
TEST_F(BoxEdgesTest, EdgesMeasureAsTheObject) {
  using U = html::unit_type;
  const html::length_v lengths[] = {
      html::length_v(),
      html::length_v(0, U::px),
      html::length_v(7, U::px),
      html::length_v(2.5, U::px),
      html::length_v(-3.5, U::px),
      html::length_v(0, U::dip),
      html::length_v(2.5, U::dip),
      html::length_v(0, U::number),
      html::length_v(2, U::number),
      html::length_v(9, U::pt),
      html::length_v(3, U::ppx),
      dravin_test::percent(10),
      dravin_test::keyword(html::LK_THIN),
      dravin_test::keyword(html::LK_AUTO),
  };
  html::style& parent = own_style(root);
  for (const bool own_zoom : {false, true})
    for (const int ppi : {96, 144})
      for (const bool dips : {true, false}) {
        dravin_test::pixel_view view(ppi, dips);
        parent.zoom = tool::float_v(1.5f);
        parent.refresh_layout();
        s.zoom = own_zoom ? tool::float_v(1.0f) : tool::float_v();
        for (const html::length_v& l : lengths) {
          for (int i = 0; i < 4; ++i) {
            s.margin[i] = l;
            s.padding[i] = l;
            s.border_width[i] = l;
          }
          s.refresh_layout();
          e->measure_horizontal_edges(&view, {500, 300});
          e->measure_vertical_edges(&view, {500, 300});
          const html::layout_data& d = *e->ldata;
          // The vertical edges take no container.
          const int x = html::pixels(&view, e, l, {500, 300}).width(), y = html::pixels(&view, e, l).height();
          SCOPED_TRACE(testing::Message() << "unit " << int(l.unit) << " value " << l.num() << " ppi " << ppi
                                          << " dips " << dips << " own zoom " << own_zoom);
          EXPECT_EQ(d.margin.left, x);
          EXPECT_EQ(d.margin.bottom, y);
          EXPECT_EQ(d.outer_padding.right, x);
          EXPECT_EQ(d.outer_padding.top, y);
          if (l.is_defined()) {
            EXPECT_EQ(d.outer_border.left, x);
            EXPECT_EQ(d.outer_border.bottom, y);
          }
        }
      }
}

// Which styles count as plain for the vertical edges: whole lengths in units
// that only the resolution turns into pixels, on the top and bottom edges
// and the heights; the horizontal edges take no part.
TEST_F(BoxEdgesTest, PlainVerticalStyles) {
  struct row {
    int slot;  // 0 margin-top, 1 margin-bottom, 2 padding-top, 3 border-top width, 4 height, 5 min-height,
               // 6 margin-left
    const char* length;
    bool drawn_top_border;
    bool plain;
    const char* why;
  };
  const row rows[] = {
      {0, "10px", false, true, "pixels"},
      {0, "12pt", false, true, "points"},
      {1, "0", false, true, "a zero"},
      {1, "2em", false, false, "a length of the font"},
      {0, "10%", false, false, "a percentage"},
      {2, "1vh", false, false, "a length of the viewport"},
      {3, "", true, false, "a drawn border without a width is medium, a metric of the view"},
      {3, "3px", true, true, "a drawn border of a set width"},
      {4, "50%", false, false, "a percentage height"},
      {4, "auto", false, true, "an auto height is never converted"},
      {5, "2em", false, false, "a least height of the font"},
      {6, "10%", false, true, "a horizontal margin takes no part"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::style& t = own_style(e);
    t.display = 3;
    t.border_style[1] = r.drawn_top_border ? 1 : tool::int_v();
    switch (r.slot) {
      case 0: t.margin[1] = len(r.length); break;
      case 1: t.margin[3] = len(r.length); break;
      case 2: t.padding[1] = len(r.length); break;
      case 3: t.border_width[1] = len(r.length); break;
      case 4: t.height = len(r.length); break;
      case 5: t.min_height = len(r.length); break;
      default: t.margin[0] = len(r.length); break;
    }
    t.refresh_layout();
    EXPECT_EQ((t.layout().flags & html::layout_values::PLAIN_VERTICAL) != 0, r.plain);
  }
}

// Inside a layout pass a plain style's vertical edges are measured once:
// a later measurement writes the same edges back, over whatever was stored
// in between (a flow stores its gaps in its children's margins), and
// answers the same bounds at every box sizing. A record rebuilt in place
// is measured again, and nothing outlives the pass.
TEST_F(BoxEdgesTest, APassKeepsWhatItMeasuredOfPlainVerticalEdges) {
  for (const int sizing : {-1, 1, 2}) {
    SCOPED_TRACE(sizing);
    s.box_sizing = sizing >= 0 ? tool::int_v(sizing) : tool::int_v();
    s.margin[1] = len("10px");
    s.margin[3] = len("4px");
    s.refresh_layout();
    v.set_ppi(gool::geom::size_t<int>(96, 96));
    {
      const html::layout_pass pass(&v);
      const M first = e->measure_vertical_edges(&v, {});
      html::layout_data& d = *e->ldata;
      const html::layout_data measured = d;
      d.margin.top = 77;
      d.margin.bottom = 78;
      d.margin_top_fraction = 5;
      d.outer_border.top = d.inner_border.bottom = 9;
      d.outer_padding.bottom = d.inner_padding.top = 1;
      const M again = e->measure_vertical_edges(&v, {});
      for (int i = 0; i < M::COUNT; ++i) EXPECT_EQ(again.at[i]._v, first.at[i]._v) << "bound " << i;
      EXPECT_EQ(d.margin.top, 10);
      EXPECT_EQ(d.margin.bottom, 4);
      EXPECT_EQ(d.margin_top_fraction, measured.margin_top_fraction);
      EXPECT_EQ(d.outer_border.top, measured.outer_border.top);
      EXPECT_EQ(d.inner_border.bottom, measured.inner_border.bottom);
      EXPECT_EQ(d.outer_padding.bottom, measured.outer_padding.bottom);
      EXPECT_EQ(d.inner_padding.top, measured.inner_padding.top);
      s.margin[1] = len("20px");
      s.refresh_layout();
      e->measure_vertical_edges(&v, {});
      EXPECT_EQ(d.margin.top, 20) << "the record was rebuilt in place";
    }
    // Twice the resolution between two passes: the next pass measures anew.
    v.set_ppi(gool::geom::size_t<int>(96, 192));
    {
      const html::layout_pass pass(&v);
      e->measure_vertical_edges(&v, {});
      EXPECT_EQ(e->ldata->margin.top, 40);
    }
  }
}

}  // namespace
