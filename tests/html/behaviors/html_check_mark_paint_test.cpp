// Check marks painted by the headless view from the master sheet's path
// pictures and taken by the mouse: the marks of check boxes, of a
// check-mark list and of a tree with check marks show in the accent colour
// where they are checked, and a press on an option's mark (its icon box)
// toggles it while a press on its text only makes it current.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/forms/html_ctl_button.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/behaviors/lists/html_ctl_select.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xgl/xgl_application.h"
#include "tests/support/view_painting.h"
#include "tests/support/xgl_surface.h"

namespace {

using html::pointi;
using html::recti;

class CheckMarks : public test::painted_page<240, 200> {
 public:
  void SetUp() override {
    html::names_and_styles_init(true);
    html::behavior::init_button_behaviors();
    html::behavior::init_select_behaviors();
    ASSERT_TRUE(open("check_marks.html"));
  }
  recti icon(const char* id) { return el(id)->icon_box_in(v.ptr(), html::SPACE_VIEW); }
  // A press and a release at the point, then time enough that the next
  // press is no double click.
  void click(pointi p) {
    test::send_mouse(v.ptr(), 2, p.x, p.y, 0, 0);
    test::send_mouse(v.ptr(), 4, p.x, p.y, 1, 0);
    test::send_mouse(v.ptr(), 3, p.x, p.y, 1, 0);
    v->clock->advance(1000);
    v->pump();
  }
  bool checked(const char* id) { return (uint64_t(el(id)->get_state()) & html::STATE_CHECKED) != 0; }
  bool current(const char* id) { return (uint64_t(el(id)->get_state()) & html::STATE_CURRENT) != 0; }
  // Pixels of the last picture inside the rectangle that are neither
  // white-ish nor grey: the accent's saturated blue.
  int accent_pixels(recti r) {
    int n = 0;
    for (int y = r.top(); y < r.bottom(); ++y)
      for (int x = r.left(); x < r.right(); ++x) {
        const gool::argb c = surface->pixel(x, y);
        if (int(c.b) - int(c.r) > 60) ++n;
      }
    return n;
  }

  static constexpr int W = 240, H = 200;
};

// The states the ids name, as "+" for checked and "-" for not, "~" for
// incomplete; "*" marks the current one.
std::string marks(CheckMarks& t, std::initializer_list<const char*> ids) {
  std::string out;
  for (const char* id : ids) {
    const uint64_t st = uint64_t(t.el(id)->get_state());
    out += std::string(out.empty() ? "" : " ") + id +
           ((st & html::STATE_INCOMPLETE) ? "~"
            : (st & html::STATE_CHECKED)  ? "+"
                                          : "-") +
           ((st & html::STATE_CURRENT) ? "*" : "");
  }
  return out;
}

// Where a mark is checked its picture shows in the accent colour (in the
// field's colour over a check box's filled box); an unchecked mark draws
// nothing, yet keeps its icon box for the mouse.
TEST_F(CheckMarks, CheckedMarksArePaintedInTheirIconBoxes) {
  const tool::value leaf[] = {tool::value(tool::ustring(u"a"))};
  html::element* tree = el("tree");
  ASSERT_TRUE(tree->behaviors);
  ASSERT_TRUE(tree->behaviors->set_value(*v, tree, tool::value::make_array(tool::slice<tool::value>(leaf, 1))));
  paint("check_marks");
  struct row {
    const char* id;
    bool accent;  // accent pixels in the icon box
    const char* why;
  } rows[] = {
      {"m1", false, "an unchecked option of a check-mark list"},
      {"m2", true, "a checked one: the tick in the accent colour"},
      {"c1", true, "a node with one leaf of two checked: the incomplete bar on its caption"},
      {"a", true, "the checked leaf"},
      {"b", false, "the unchecked leaf"},
      {"z", false, "an unchecked top leaf"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.id) + ": " + r.why);
    const recti box = icon(r.id);
    EXPECT_GE(box.width(), 10);
    EXPECT_GE(box.height(), 10);
    if (r.accent)
      EXPECT_GT(accent_pixels(box), 10) << shot;
    else
      EXPECT_EQ(accent_pixels(box), 0) << shot;
  }
  // The node's own icon, the open triangle, is drawn in the text colour.
  int dark = 0;
  const recti node = icon("n1");
  for (int y = node.top(); y < node.bottom(); ++y)
    for (int x = node.left(); x < node.right(); ++x)
      if (surface->pixel(x, y).r < 120) ++dark;
  EXPECT_GT(dark, 6) << shot;
  // A checked box's tick is light over the accent fill of the box.
  const recti on = icon("on");
  int light = 0;
  for (int y = on.top(); y < on.bottom(); ++y)
    for (int x = on.left(); x < on.right(); ++x)
      if (surface->pixel(x, y).r > 200 && surface->pixel(x, y).b > 200) ++light;
  EXPECT_GT(light, 4) << shot;
  EXPECT_GT(accent_pixels(on), 10) << shot;
}

// A press on an option's mark toggles it; a press on its text makes it
// current and checks nothing; a node's icon folds it without checking,
// its caption's mark checks the subtree.
TEST_F(CheckMarks, PressesOnMarksToggleThem) {
  auto mark_of = [&](const char* id) {
    const recti b = icon(id);
    return pointi((b.left() + b.right()) / 2, (b.top() + b.bottom()) / 2);
  };
  auto text_of = [&](const char* id) {
    const recti b = el(id)->box_pos_in(v.ptr(), html::SPACE_VIEW);
    return pointi(b.left() + 80, (b.top() + b.bottom()) / 2);
  };
  const std::initializer_list<const char*> list = {"m1", "m2", "m3"};
  const std::initializer_list<const char*> tree = {"n1", "a", "b", "z"};
  struct step {
    const char* target;
    bool on_mark;
    const char* list_after;
    const char* tree_after;
    bool folded;  // the node after the step
    const char* why;
  } steps[] = {
      {"m1", true, "m1+* m2+ m3-", "n1- a- b- z-", false, "the mark of an unchecked option checks it"},
      {"m3", false, "m1+ m2+ m3-*", "n1- a- b- z-", false, "its text only makes it current"},
      {"m2", true, "m1+ m2-* m3-", "n1- a- b- z-", false, "the mark of a checked one unchecks it"},
      // The list keeps its current option; marks in the tree toggle without
      // moving its current one.
      {"a", true, "m1+ m2-* m3-", "n1~ a+ b- z-", false, "a leaf's mark: the node above is incomplete"},
      {"c1", true, "m1+ m2-* m3-", "n1+ a+ b+ z-", false, "the caption's mark checks the whole node"},
      {"n1", true, "m1+ m2-* m3-", "n1+ a+ b+ z-", true, "the node's own icon folds it, checking nothing"},
      {"z", false, "m1+ m2-* m3-", "n1+ a+ b+ z-*", true, "the text of a leaf checks nothing"},
  };
  for (const step& s : steps) {
    SCOPED_TRACE(std::string(s.target) + ": " + s.why);
    paint();
    click(s.on_mark ? mark_of(s.target) : text_of(s.target));
    EXPECT_EQ(marks(*this, list), s.list_after);
    EXPECT_EQ(marks(*this, tree), s.tree_after);
    EXPECT_EQ((uint64_t(el("n1")->get_state()) & html::STATE_COLLAPSED) != 0, s.folded);
  }
}

}  // namespace
