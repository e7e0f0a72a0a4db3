// The registry of behavior factories, creation by name and the "windowed"
// behavior.
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/behaviors/html_windowed_element.h"

#include <gtest/gtest.h>

#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/view/html_view.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/pixel_view.h"

namespace {

using namespace html;

class marked : public ctl {
 public:
  explicit marked(int from) : from(from) {}
  int from;
};

// A factory that counts its own destruction and stamps what it makes.
class counted_factory : public ctl_factory {
 public:
  counted_factory(const char* name, int stamp, int* gone) : ctl_factory(name), stamp(stamp), gone(gone) {}
  ~counted_factory() override { ++*gone; }
  ctl* create(element*) override { return new marked(stamp); }
  int stamp;
  int* gone;
};

class Registry : public ::testing::Test {
 protected:
  void TearDown() override { ctl_factory::reset_registry(); }
  int from(const char* name) {
    tool::handle<ctl> b = create_behavior(nullptr, tool::make_slice(name));
    marked* m = dynamic_cast<marked*>(b.ptr());
    return m ? m->from : -1;
  }
  int gone = 0;
};

TEST_F(Registry, NamesAreExactAndALaterFactoryReplacesTheFirst) {
  ctl_factory::reset_registry();
  ctl_factory::add(new counted_factory("edit", 1, &gone));
  EXPECT_EQ(from("edit"), 1);
  EXPECT_EQ(from("Edit"), -1);  // case-sensitive
  EXPECT_EQ(ctl_factory::find(tool::make_slice("Edit")), nullptr);
  ctl_factory::add(new counted_factory("edit", 2, &gone));
  EXPECT_EQ(gone, 1);  // the first factory was let go
  EXPECT_EQ(from("edit"), 2);
  EXPECT_EQ(ctl_factory::registry_size(), 1);
  // Cleared and filled again: the same names come back.
  ctl_factory::reset_registry();
  EXPECT_EQ(gone, 2);
  EXPECT_EQ(from("edit"), -1);
  ctl_factory::add(new counted_factory("edit", 3, &gone));
  EXPECT_EQ(from("edit"), 3);
  EXPECT_EQ(std::string(ctl_factory::registry_name(0).c_str()), "edit");
}

// A factory without anything to give counts as no factory.
TEST_F(Registry, AFactoryAnsweringNullGivesNoBehavior) {
  ctl_factory::add(new ctl_factory("empty"));
  EXPECT_FALSE(create_behavior(nullptr, tool::make_slice("empty")));
}

// A view that makes popup windows for elements and counts them.
class window_view : public dravin_test::pixel_view {
 public:
  iwindow* create_popup_window(element* e, element* anchor, std::function<gool::geom::rect_t<int>()> place,
                               const popup_request& rq) override {
    ++made;
    placed = place();
    mode = rq.mode;
    kind = rq.kind;
    return this;
  }
  bool update_popup_of(element* e, bool keep_focus) override {
    ++closed;
    return true;
  }
  int made = 0, closed = 0, mode = 0, kind = 0;
  gool::geom::rect_t<int> placed;
};

TEST(Windowed, OneWindowOnceTheBoxIsNotEmpty) {
  behavior::init_windowed(true);
  tool::handle<window_view> v = new window_view;
  dravin_test::dom_fixture dom;
  element* e = dom.el("w");
  dravin_test::own_style(e).display = 3;
  e->ensure_layout(v);
  e->ldata->dim = {0, 0};
  ASSERT_TRUE(e->attach_behavior(v, tool::make_slice("windowed")));
  ASSERT_TRUE(e->behaviors);
  EXPECT_EQ(e->behaviors->get_behavior_name(), "windowed");
  EXPECT_EQ(e->behaviors->get_ctl_type(), CTL_WINDOWED);
  EXPECT_EQ(v->made, 0);  // an empty box waits for a size
  e->ldata->dim = {50, 20};
  // Its mask takes size notifications, which the default one does not.
  ASSERT_TRUE(e->behaviors->is_subscribed(EVENT_GROUP_SIZE));
  EXPECT_FALSE(ctl().is_subscribed(EVENT_GROUP_SIZE));
  e->behaviors->on_size(*v, e);
  e->behaviors->on_size(*v, e);
  EXPECT_EQ(v->made, 1);
  EXPECT_EQ(v->placed.width(), 50);
  EXPECT_EQ(v->mode, POPUP_MODE_WINDOW);
  EXPECT_EQ(v->kind, POPUP_KIND_WINDOWED);
  // The main view's paint skips the layers; the element's own paint draws.
  v->paint_root = v->doc();
  EXPECT_TRUE(e->behaviors->draw_content(v, e, nullptr, {}));
  EXPECT_FALSE(e->behaviors->draw_outline(v, e, nullptr, {}));
  v->paint_root = e;
  EXPECT_FALSE(e->behaviors->draw_content(v, e, nullptr, {}));
  v->paint_root = nullptr;
  e->detach_behavior(v, e->behaviors);
  EXPECT_EQ(v->closed, 1);
  ctl_factory::reset_registry();
}

}  // namespace
