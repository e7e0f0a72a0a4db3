// The layout record and the layout object's lifecycle: frames, position
// setters, validity, dropping, floats registration and layout boundaries.
#include <gtest/gtest.h>

#include "engine/html/dom/html_fragment.h"
#include "engine/html/layout/html_floats_ctx.h"
#include "engine/html/layout/html_layout_data.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/layout_stand_in.h"
#include "tests/support/pixel_view.h"
#include "tests/support/report_recorder.h"

namespace {

using dravin_test::own_style;

struct ElementLayoutTest : ::testing::Test {
  dravin_test::dom_fixture dom;
  dravin_test::pixel_view v;
  html::element* e = dom.el("e");
  // A 2-pixel border and 3-pixel padding outside the dimension box on every
  // side, and 1 + 4 folded into it.
  void frame(html::layout_data& d) {
    // The outer widths give 2 + 3 = 5 on each side and the inner ones 1 + 4 = 5. The setters that
    // take a border box must count only the outer five.
    d.outer_border = {2, 2, 2, 2};
    d.outer_padding = {3, 3, 3, 3};
    d.inner_border = {1, 1, 1, 1};
    d.inner_padding = {4, 4, 4, 4};
  }
};

TEST_F(ElementLayoutTest, NewElementsShareTheEmptyRecord) {
  EXPECT_EQ(e->ldata.ptr(), html::element::null_layout_data());
  EXPECT_EQ(e->layout_type(), 14);
  EXPECT_EQ(e->dim(), gool::geom::size_t<int>(0, 0));
  // With nothing of its own to reset, the element answers 0.
  EXPECT_EQ(e->reset_intrinsics(), 0);
  {
    // A setter on the shared record would move every element never laid
    // out: it is refused and reported.
    dravin_test::report_recorder rec;
    e->set_dim({10, 10});
    EXPECT_EQ(rec.size(), 1u);
  }
  // The refused setter must also have left the shared size untouched, otherwise other elements
  // would now appear 10 x 10.
  EXPECT_EQ(html::element::null_layout_data()->dim, gool::geom::size_t<int>(0, 0));
  tool::handle<html::document_fragment> f = new html::document_fragment();
  EXPECT_EQ(f->layout_type(), 18);
}

TEST_F(ElementLayoutTest, FramedSetters) {
  // This gives e a record of its own. Without it the setters below would be refused, as on the
  // shared record.
  e->ensure_layout(&v);
  ASSERT_NE(e->ldata.ptr(), html::element::null_layout_data());
  frame(*e->ldata);
  EXPECT_EQ(e->ldata->offset_x(), 5);
  EXPECT_EQ(e->ldata->outer_bottom_inset(), 5);
  EXPECT_EQ(e->ldata->inner_width_extra(), 10);
  e->set_border_box_pos({0, 0});
  EXPECT_EQ(e->ldata->pos, gool::geom::point_t<int>(5, 5));
  // This call comes before the margins are set and is repeated after them, because the position is
  // computed at the time of the call and does not follow a later margin. The second call gives 10
  // + 7 + 5 = 22 and 20 + 8 + 5 = 33.
  e->set_margin_box_pos({10, 20});
  e->ldata->margin = {7, 8, 0, 0};
  e->set_margin_box_pos({10, 20});
  EXPECT_EQ(e->ldata->pos, gool::geom::point_t<int>(22, 33));
  // Only the outer widths come off: 100 - 2 * 5 = 90 and 50 - 2 * 5 = 40. The inner border and
  // padding stay part of the dimension.
  e->set_border_box_dim({100, 50});
  EXPECT_EQ(e->dim(), gool::geom::size_t<int>(90, 40));
  // Not a table cell: the point is added.
  own_style(e).display = 3;
  e->set_pos({1, 1});
  e->set_cell_pos(&v, {10, 10}, false);
  EXPECT_EQ(e->ldata->pos, gool::geom::point_t<int>(11, 11));
  // A cell with collapsed borders takes half of each outer border.
  e->c_style->display = 10;
  // Odd and negative widths pin down the rounding: half of 5 is 2 and half of -5 is -2, both cut
  // toward zero. With the padding of 3 this gives 15 and 11.
  e->ldata->outer_border = {5, -5, 0, 0};
  e->set_cell_pos(&v, {10, 10}, true);
  EXPECT_EQ(e->ldata->pos, gool::geom::point_t<int>(10 + 3 + 2, 10 + 3 - 2));
  // Without collapsing, the whole border counts: 10 + 3 + 5 = 18 and 10 + 3 - 5 = 8. The result
  // replaces the earlier position, unlike for a box that is not a cell.
  e->set_cell_pos(&v, {10, 10}, false);
  EXPECT_EQ(e->ldata->pos, gool::geom::point_t<int>(18, 8));
}

TEST_F(ElementLayoutTest, ValidityNeedsAllIntrinsicsAndATakenOverSize) {
  e->ensure_layout(&v);
  own_style(e);
  html::layout_data& d = *e->ldata;
  // Three of the four intrinsic sizes are set and the maximum height is left undefined, so the
  // width pair is complete and the height pair is not.
  d.dim_min.x = 1, d.dim_min.y = 2, d.dim_max.x = 3;
  EXPECT_FALSE(e->has_valid_layout());  // one undefined value is enough
  EXPECT_TRUE(e->has_width_intrinsics());
  EXPECT_FALSE(e->has_height_intrinsics());
  d.dim_max.y = 4;
  EXPECT_TRUE(e->has_valid_layout());
  // A laid-out size that differs from the notified one makes the layout invalid even with all
  // intrinsics known. Setting both to 10 x 10 makes it valid again.
  d.layout_dim = {10, 10};
  EXPECT_FALSE(e->has_valid_layout());
  d.notified_dim = {10, 10};
  EXPECT_TRUE(e->has_valid_layout());
  e->invalidate_intrinsics(&v);
  EXPECT_FALSE(d.dim_min.x.is_defined());
  EXPECT_FALSE(d.dim_max.y.is_defined());
}

TEST_F(ElementLayoutTest, DropLayoutKeepsTheRecordAndClearsTheBits) {
  e->flags.layout_bits |= html::LF_MARKER_PLACED;
  e->drop_layout(&v);  // no layout yet: nothing changes
  EXPECT_TRUE(e->flags.layout_bits & html::LF_MARKER_PLACED);
  e->ensure_layout(&v);
  // The raw pointer is kept to show that dropping and laying out again reuse the same record, so
  // has_layout() cannot be judged by whether a record exists.
  html::layout_data* record = e->ldata.ptr();
  record->dim_min.x = 5;
  e->drop_layout(&v);
  EXPECT_EQ(e->ldata.ptr(), record);
  EXPECT_FALSE(e->has_layout());
  EXPECT_FALSE(record->valid);
  EXPECT_FALSE(record->dim_min.x.is_defined());
  EXPECT_FALSE(e->flags.layout_bits & html::LF_MARKER_PLACED);
  e->ensure_layout(&v);
  EXPECT_EQ(e->ldata.ptr(), record);
  EXPECT_TRUE(e->has_layout());
}

TEST_F(ElementLayoutTest, DropLayoutTree) {
  html::element* child = dom.el("child");
  e->append_child(child, nullptr);
  // Unstyled and never laid out: nothing happens, not even below.
  child->ensure_layout(&v);
  // The walk stops at e, which has neither style nor layout, so a child that was laid out on its
  // own is not reached.
  e->drop_layout_tree(&v, false);
  EXPECT_TRUE(child->has_layout());
  own_style(e);
  own_style(child);
  e->lang_cache = u"en";
  e->drop_layout_tree(&v, false);
  EXPECT_FALSE(child->has_layout());
  EXPECT_FALSE(child->is_styled());
  EXPECT_FALSE(e->is_styled());
  EXPECT_TRUE(e->lang_cache.is_empty());
  // A collapsed element keeps its subtree unless restyling.
  own_style(e).display = 0;
  child->ensure_layout(&v);
  e->drop_layout_tree(&v, false);
  EXPECT_TRUE(child->has_layout());
  e->drop_layout_tree(&v, true);
  EXPECT_FALSE(child->has_layout());
}

TEST_F(ElementLayoutTest, RegisterFloats) {
  EXPECT_FALSE(e->register_floats(&v, nullptr));
  EXPECT_FALSE(e->register_floats(&v, e));  // no children
  html::element* plain = dom.el("plain");
  auto* left = dom.keep("left", new dravin_test::layout_stand_in(30, 80));
  auto* right = dom.keep("right", new dravin_test::layout_stand_in(30, 500));
  e->append_child(plain, nullptr);
  // The left float sits one level deeper, inside a box that does not float, so registering has to
  // search the descendants and not just the children.
  plain->append_child(left, nullptr);
  e->append_child(right, nullptr);
  own_style(e);
  own_style(plain);
  own_style(left).float_value = tool::value(1);
  left->c_style->display = 3;
  own_style(right).float_value = tool::value(2);
  right->c_style->display = 3;
  e->ensure_layout(&v);
  // The width of 200 is the room offered to the floats, and it has to be set before they are
  // registered.
  e->ldata->layout_dim = {200, 0};
  plain->ensure_layout(&v);
  plain->ldata->layout_dim = {200, 0};
  EXPECT_TRUE(e->register_floats(&v, e));
  html::floats_ctx* f = e->get_floats(&v, false);
  ASSERT_TRUE(f);
  ASSERT_EQ(f->left_floats.size(), 1);
  ASSERT_EQ(f->right_floats.size(), 1);
  EXPECT_EQ(left->widths.back(), 80);    // shrink to fit: its max-content width
  EXPECT_EQ(right->widths.back(), 200);  // capped by the room
}

TEST_F(ElementLayoutTest, RegisterFloatsMirroredByTheMapping) {
  // Under the "left-to-right" mapping a float declared left goes to the
  // right side of the context, and a right one to the left.
  struct row {
    int declared;
    int mapping;
    bool want_right;
    const char* why;
  };
  const row rows[] = {
      {1, 0, false, "left stays left without a mapping"},
      {1, 3, true, "left becomes right under the left-to-right mapping"},
      {2, 3, false, "right becomes left under the left-to-right mapping"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::element* owner = dom.el("owner");
    auto* f = dom.keep("f", new dravin_test::layout_stand_in(30, 80));
    owner->append_child(f, nullptr);
    own_style(owner);
    html::style& s = own_style(f);
    s.float_value = tool::value(r.declared);
    s.display = 3;
    if (r.mapping) s.mapping = r.mapping;
    owner->ensure_layout(&v);
    owner->ldata->layout_dim = {200, 0};
    ASSERT_TRUE(owner->register_floats(&v, owner));
    html::floats_ctx* c = owner->get_floats(&v, false);
    ASSERT_TRUE(c);
    // Both sides are checked, so a float listed on the wrong side or on both would fail.
    EXPECT_EQ(c->right_floats.size(), r.want_right ? 1 : 0);
    EXPECT_EQ(c->left_floats.size(), r.want_right ? 0 : 1);
  }
}

TEST_F(ElementLayoutTest, LayoutBoundaries) {
  struct row {
    int overflow, position, display;
    const char* width;
    const char* height;
    bool expected;
    const char* why;
  };
  // Overflow 1 clips, display 3 is a block and display 1 is inline. The last row shows that a
  // positioned box bounds layout even when inline and with an auto height, where the rows above it
  // fail.
  const row rows[] = {
      {1, 0, 3, "100px", "50px", true, "clipped with a fixed size"},
      {0, 0, 3, "100px", "50px", false, "visible overflow never bounds"},
      {1, 0, 3, "100px", "auto", false, "a height from the content"},
      {1, 0, 3, "min-content", "50px", false, "a width from the content"},
      {1, 0, 1, "100px", "50px", false, "inline boxes flow with their line"},
      {1, 2, 1, "100px", "auto", true, "positioned with left and top"},
  };
  for (const row& r : rows) {
    html::style& s = own_style(e);
    s.overflow_x = r.overflow;
    s.position = r.position;
    s.display = r.display;
    s.width.parse(tool::ustring(r.width).chars(), 1);
    s.height.parse(tool::ustring(r.height).chars(), 1);
    // Left and top are set in each row, so the rows with position 0 also show that these offsets
    // do not make a box a boundary by themselves.
    s.left = html::length_v(0, html::unit_type::px);
    s.top = html::length_v(0, html::unit_type::px);
    EXPECT_EQ(e->is_layout_boundary(&v), r.expected) << r.why;
  }
  // The last row ended as a boundary, so its style is replaced first. Otherwise the check below
  // would not show what the popup state does.
  own_style(e);
  e->set_state(html::ui_state(html::STATE_POPUP));
  EXPECT_TRUE(e->is_layout_boundary(&v));
}

}  // namespace
