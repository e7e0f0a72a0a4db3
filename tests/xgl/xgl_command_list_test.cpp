// Command lists of the vector back end: recording passes (what a pass that
// draws nothing or a few things does to the content), replay and discard,
// and drawing a list into an image surface at a scale and an opacity, read
// back in pixels.
#include "engine/xgl/xgl_command_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/xgl/xgl_application.h"
#include "tests/support/report_recorder.h"
#include "tests/support/xgl_surface.h"

namespace {

using gool::argb;
using gool::recti;

const argb red(255, 0, 0, 255), green(0, 128, 0, 255), blue(0, 0, 255, 255), clear(0, 0, 0, 0);

std::string text(argb c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

tool::handle<gool::image> new_list(int w = 20, int h = 20) {
  tool::handle<gool::image> l;
  xgl::app_instance()->create_command_list(l, gool::sizei(w, h));
  return l;
}

// One recording pass into the list.
void record(gool::image* list, const std::function<void(gool::graphics*)>& draw) {
  ASSERT_EQ(xgl::app_instance()->draw_on_image(list, draw), 1);
}

// The list drawn whole at (0, 0) on a fresh transparent surface.
struct drawn {
  test::xgl_surface s{40, 40};
  explicit drawn(gool::image* list, recti dst = recti(0, 0, 20, 20), recti src = recti(0, 0, 20, 20),
                 uint8_t opacity = 255) {
    list->draw(s.gfx, gool::rectf(dst), src, opacity);
  }
  argb at(int x, int y) { return s.pixel(x, y); }
};

TEST(CommandLists, AFreshListIsAnEmptyImageOfItsSize) {
  tool::handle<gool::image> l = new_list(30, 10);
  ASSERT_TRUE(l);
  EXPECT_TRUE(l->is_command_list());
  EXPECT_TRUE(l->is_valid());
  EXPECT_EQ(l->dimension(), gool::sizei(30, 10));
  EXPECT_EQ(l->get_bitmap(nullptr, gool::sizei(), 0).ptr(), l.ptr());
  EXPECT_TRUE(tool::is_of_class<gool::command_list>(l.ptr()));
  EXPECT_EQ(std::string(l->class_name().start, l->class_name().length), "command_list");
  EXPECT_FALSE(static_cast<gool::command_list*>(l.ptr())->picture);
  // Nothing recorded yet: drawing answers false and leaves the target.
  test::xgl_surface s(20, 20);
  EXPECT_FALSE(l->draw(s.gfx, gool::rectf(0, 0, 20, 20), recti(0, 0, 30, 10), 255));
  EXPECT_EQ(s.pixel(5, 5), clear);
  EXPECT_FALSE(new_list(0, 10)->is_valid());
}

TEST(CommandLists, APassReplacesTheContentUnlessItDrewNothing) {
  // A list first filled red; then a pass drawing n blue squares in its
  // top-left corner. Whatever the pass drew replaces the content whole
  // (the red outside the squares goes too); a pass that drew nothing
  // keeps it.
  struct row {
    int operations;
    argb corner, elsewhere;
  };
  const row rows[] = {{0, red, red}, {1, blue, clear}, {2, blue, clear}, {3, blue, clear}, {4, blue, clear}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.operations);
    tool::handle<gool::image> l = new_list();
    record(l, [](gool::graphics* g) { g->fill_rect(red, recti(0, 0, 20, 20)); });
    record(l, [&](gool::graphics* g) {
      for (int i = 0; i < r.operations; ++i) g->fill_rect(blue, recti(i, i, 5 + i, 5 + i));
    });
    drawn d(l);
    EXPECT_EQ(text(d.at(2, 2)), text(r.corner));
    EXPECT_EQ(text(d.at(15, 15)), text(r.elsewhere));
  }
}

TEST(CommandLists, APassThatDrawsNothingIntoAFreshListLeavesAnEmptyPicture) {
  tool::handle<gool::image> l = new_list();
  record(l, [](gool::graphics* g) { g->translate(3, 3); });
  EXPECT_TRUE(static_cast<gool::command_list*>(l.ptr())->picture);
  test::xgl_surface s(20, 20);
  s.gfx->fill_rect(green, recti(0, 0, 20, 20));
  EXPECT_TRUE(l->draw(s.gfx, gool::rectf(0, 0, 20, 20), recti(0, 0, 20, 20), 255));
  EXPECT_EQ(text(s.pixel(10, 10)), text(green));
}

TEST(CommandLists, ReplayKeepsTheOldUnderTheNewAndDiscardStartsFromNothing) {
  struct row {
    const char* how;
    std::function<void(gool::graphics*)> before;
    argb left, right;
  };
  const row rows[] = {
      {"replay", [](gool::graphics* g) { g->replay_recording(); }, red, blue},
      {"neither", [](gool::graphics*) {}, clear, blue},
      {"discard", [](gool::graphics* g) { g->discard_recording(); }, clear, blue},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.how);
    tool::handle<gool::image> l = new_list();
    record(l, [](gool::graphics* g) { g->fill_rect(red, recti(0, 0, 10, 20)); });
    record(l, [&](gool::graphics* g) {
      // A transform in force when replaying does not move the old content.
      g->translate(4, 0);
      r.before(g);
      g->fill_rect(blue, recti(6, 0, 16, 20));
    });
    drawn d(l);
    EXPECT_EQ(text(d.at(3, 10)), text(r.left));
    EXPECT_EQ(text(d.at(15, 10)), text(r.right));
  }
  // A discard followed by nothing drawn leaves an empty picture.
  tool::handle<gool::image> l = new_list();
  record(l, [](gool::graphics* g) { g->fill_rect(red, recti(0, 0, 20, 20)); });
  record(l, [](gool::graphics* g) { g->discard_recording(); });
  drawn d(l);
  EXPECT_EQ(text(d.at(10, 10)), text(clear));
}

TEST(CommandLists, DrawingMapsTheSourceOntoTheDestination) {
  // A 20 x 20 list: a red 5 x 5 square in its corner on green.
  tool::handle<gool::image> l = new_list();
  record(l, [](gool::graphics* g) {
    g->fill_rect(green, recti(0, 0, 20, 20));
    g->fill_rect(red, recti(0, 0, 5, 5));
  });
  struct probe {
    int x, y;
    argb want;
  };
  struct row {
    recti dst, src;
    std::vector<probe> probes;
    const char* why;
  };
  const row rows[] = {
      {recti(0, 0, 20, 20), recti(0, 0, 20, 20), {{4, 4, red}, {6, 6, green}, {25, 25, clear}}, "as it is"},
      {recti(0, 0, 20, 20),
       recti(0, 0, 10, 10),
       {{9, 9, red}, {11, 11, green}, {19, 19, green}, {21, 5, clear}, {5, 21, clear}},
       "half the source into the full destination doubles, clipped to the destination"},
      {recti(10, 10, 30, 30), recti(0, 0, 20, 20), {{12, 12, red}, {16, 16, green}, {5, 5, clear}}, "moved"},
      {recti(0, 0, 40, 20), recti(0, 0, 20, 20), {{9, 4, red}, {11, 4, green}, {9, 6, green}}, "stretched"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    drawn d(l, r.dst, r.src);
    for (const probe& p : r.probes) EXPECT_EQ(text(d.at(p.x, p.y)), text(p.want)) << p.x << "," << p.y;
  }
}

TEST(CommandLists, DrawingTakesTheOpacityAndTheTargetsBlendMode) {
  tool::handle<gool::image> l = new_list();
  record(l, [](gool::graphics* g) { g->fill_rect(red, recti(0, 0, 20, 20)); });
  drawn half(l, recti(0, 0, 20, 20), recti(0, 0, 20, 20), 128);
  const argb p = half.at(10, 10);
  EXPECT_NEAR(p.a, 128, 1);
  EXPECT_NEAR(p.r, 128, 1);
  // "destination-over" (19) puts the list under what the target holds.
  test::xgl_surface s(20, 20);
  s.gfx->fill_rect(blue, recti(0, 0, 10, 20));
  s.gfx->registers().composite = 19;
  l->draw(s.gfx, gool::rectf(0, 0, 20, 20), recti(0, 0, 20, 20), 255);
  EXPECT_EQ(text(s.pixel(5, 5)), text(blue));
  EXPECT_EQ(text(s.pixel(15, 5)), text(red));
}

TEST(CommandLists, AListDrawsIntoAnotherList) {
  tool::handle<gool::image> inner = new_list(10, 10);
  record(inner, [](gool::graphics* g) { g->fill_rect(blue, recti(0, 0, 10, 10)); });
  tool::handle<gool::image> outer = new_list();
  record(outer, [&](gool::graphics* g) { inner->draw(g, gool::rectf(10, 10, 20, 20), recti(0, 0, 10, 10), 255); });
  drawn d(outer);
  EXPECT_EQ(text(d.at(15, 15)), text(blue));
  EXPECT_EQ(text(d.at(5, 5)), text(clear));
}

TEST(CommandLists, GraphicsOnlyForCommandLists) {
  tool::handle<gool::bitmap> b;
  xgl::app_instance()->create_bitmap(b, gool::sizei(4, 4));
  dravin_test::report_recorder rec;
  tool::handle<gool::graphics> g;
  EXPECT_EQ(xgl::app_instance()->create_image_graphics(g, b, nullptr), 0);
  EXPECT_FALSE(g);
  EXPECT_TRUE(rec.only("bi->is_command_list()"));
  rec.clear();
  EXPECT_EQ(xgl::app_instance()->draw_on_image(b, [](gool::graphics*) {}), 0);
  EXPECT_TRUE(rec.only("bi->is_command_list()"));
  tool::handle<gool::image> l = new_list();
  EXPECT_EQ(xgl::app_instance()->create_image_graphics(g, l, nullptr), 1);
  ASSERT_TRUE(g);
  EXPECT_FALSE(g->is_bitmap_target());
  EXPECT_EQ(g->box(), recti(0, 0, 20, 20));
}

}  // namespace
