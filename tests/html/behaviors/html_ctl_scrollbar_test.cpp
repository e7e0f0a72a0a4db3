// The stand-alone scroll bar through the headless view: its range at the
// start, scroll commands and the "change" they report (replaced while
// pending, never for a position that did not move), the silent script
// writes, "overscroll", and the binding to the element "for" names.
#include "engine/html/behaviors/html_ctl_scrollbar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/view/html_view.h"
#include "tests/support/input_fixture.h"
#include "tests/support/test_view.h"

namespace {

using namespace html;
using dravin_test::InputFixture;

// Logs "change" (23) as it reaches the document: "change:reason=value".
class change_log : public ctl {
 public:
  explicit change_log(std::vector<std::string>* log) : ctl(EVENT_GROUP_BEHAVIOR), log(log) {}
  bool on_behavior_event(view& v, element*, event_behavior& evt) override {
    if (evt.is_sinking() || evt.event_code() != 23 || !evt.target) return false;
    tool::value pos;
    v.get_element_value(evt.target, pos, 0);
    log->push_back("change:" + std::to_string(evt.reason) + "=" + std::to_string(pos.get_int()));
    return false;
  }
  std::vector<std::string>* log;
};

class ScrollBars : public InputFixture {
 public:
  void SetUp() override { behavior::init_scrollbar_behavior(); }
  void TearDown() override {
    InputFixture::TearDown();
    ctl_factory::reset_registry();
  }
  behavior::scrollbar_ctl* bar(const std::string& attrs = "") {
    show("<div id=box style='overflow: auto'>text</div><div id=bar " + attrs + "></div>");
    tool::handle<change_log> logger = new change_log(&log);
    logger->next = doc->behaviors;
    doc->behaviors = logger.ptr();
    element* b = el("bar");
    b->attributes.set(symbol_v(ATTR_STYLE), tool::ustring(u"behavior: scroll-bar"));
    b->reset_style();
    b->used_style(v);
    log.clear();
    return dynamic_cast<behavior::scrollbar_ctl*>(b->find_behavior(tool::make_slice("scroll-bar")));
  }
  bool scroll(uint32_t code, int pos = 0) {
    event_scroll evt(el("bar"), code, false, pos, html::SCROLL_SOURCE_UNKNOWN, 0);
    return el("bar")->on_scroll(v, evt);
  }
  int position() {
    tool::value out;
    v->get_element_value(el("bar"), out, 0);
    return out.get_int();
  }
  std::vector<std::string> events() {
    v->on_idle();
    std::vector<std::string> out;
    out.swap(log);
    return out;
  }
};

using list = std::vector<std::string>;

// Without "for": 0..100, page 25, step 10, at 0. Each command moves within
// the range (the last position is 76: 101 positions, 25 in a page).
TEST_F(ScrollBars, CommandsMoveWithinTheRange) {
  behavior::scrollbar_ctl* s = bar();
  ASSERT_TRUE(s && s->bar);
  EXPECT_EQ(s->bar->min, 0);
  EXPECT_EQ(s->bar->max, 100);
  EXPECT_EQ(s->bar->page, 25);
  EXPECT_EQ(s->bar->step, 10);
  EXPECT_FALSE(s->bar->vertical);
  struct row {
    uint32_t code;
    int pos;
    int now;
  } rows[] = {{4, 0, 25}, {2, 0, 35}, {3, 0, 25},  {5, 0, 0},   {5, 0, 0},
              {1, 0, 76}, {0, 0, 0},  {6, 40, 40}, {6, 400, 76}};
  for (const row& r : rows) {
    EXPECT_TRUE(scroll(r.code, r.pos)) << r.code;
    EXPECT_EQ(position(), r.now) << r.code;
  }
  EXPECT_FALSE(scroll(9)) << "no command of the bar's";
}

// "change" carries the command as its reason; a pending one gives way to
// the next; a command that leaves the position where it was last reported
// reports nothing (a step at the end of the range included).
TEST_F(ScrollBars, ChangeReportsWhatMoved) {
  bar();
  scroll(4);
  EXPECT_EQ(events(), (list{"change:4=25"}));
  scroll(2);
  scroll(2);
  EXPECT_EQ(events(), (list{"change:2=45"})) << "the second replaced the first";
  scroll(1);
  EXPECT_EQ(events(), (list{"change:1=76"}));
  scroll(4);
  scroll(2);
  EXPECT_EQ(events(), list{}) << "past the end nothing moved";
  scroll(3);
  EXPECT_EQ(events(), (list{"change:3=66"}));
}

// The script interface: "values" and "position" move the bar silently;
// "overscroll" lets "position" past the end, a later command clamps.
TEST_F(ScrollBars, ScriptWritesAreSilent) {
  behavior::scrollbar_ctl* s = bar("type=vscrollbar");
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->bar->vertical);
  const dravin::om::passport* p = s->asset_get_passport();
  ASSERT_EQ(p->n_methods, 1u);
  tool::value args[] = {tool::value(30), tool::value(0), tool::value(200), tool::value(50), tool::value(5)};
  tool::value result;
  ASSERT_TRUE(
      p->methods[0].func(s->as_asset(), 5, reinterpret_cast<dv_value*>(args), reinterpret_cast<dv_value*>(&result)));
  EXPECT_TRUE(result.get_bool());
  EXPECT_EQ(position(), 30);
  EXPECT_EQ(s->bar->max, 200);
  tool::value far(500);
  ASSERT_TRUE(p->properties[0].u.accessor.setter(s->as_asset(), reinterpret_cast<dv_value*>(&far)));
  EXPECT_EQ(position(), 151) << "held at the last position";
  tool::value on(true);
  ASSERT_TRUE(p->properties[1].u.accessor.setter(s->as_asset(), reinterpret_cast<dv_value*>(&on)));
  ASSERT_TRUE(p->properties[0].u.accessor.setter(s->as_asset(), reinterpret_cast<dv_value*>(&far)));
  EXPECT_EQ(position(), 500);
  v->set_element_value(el("bar"), tool::value(tool::ustring(u"x")), 0);
  EXPECT_EQ(position(), 0) << "a value that is no number is 0";
  EXPECT_EQ(events(), list{});
  s->set_values(500, false, 0, 0, 0, 0);
  scroll(2);
  EXPECT_EQ(position(), 151);
}

// "for" binds the bar to the element its selector finds: the bar is that
// element's external bar of its axis until the behavior goes; the bar's
// commands go to that element first.
TEST_F(ScrollBars, ForBindsTheBarToAnotherElement) {
  behavior::scrollbar_ctl* s = bar("for='#box' type=vscrollbar");
  ASSERT_TRUE(s);
  element* box = el("box");
  ASSERT_TRUE(box->ldata);
  EXPECT_EQ(box->ldata->sb().evsb(), s->bar.ptr());
  EXPECT_EQ(box->ldata->sb().ehsb(), nullptr);
  const tool::handle<behavior::scrollbar_ctl> kept(s);
  ASSERT_TRUE(el("bar")->detach_behavior(v, s));
  EXPECT_EQ(box->ldata->sb().evsb(), nullptr) << "the detached bar left its slot";
}

// Bound to a laid-out box that scrolls along its axis, the bar mirrors the
// box's scroll geometry (content extent, view width, a tenth of it as the
// step) and moves it: a page forward scrolls the box by its width, and
// the bar shows the box's new position.
TEST(BoundScrollBar, MirrorsTheBoxItScrolls) {
  behavior::init_scrollbar_behavior();
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  v->set_client_size(html::sizei(400, 300));
  tool::handle<document> doc = dravin_test::parse(
      "<html><body style='margin:0'>"
      // Pages animate by default; this box moves at once.
      "<div id=box style='width:100px; height:40px; overflow-x:hidden-scroll; overflow-y:hidden; "
      "scroll-manner: scroll-manner(animation: false)'>"
      "<div style='width:300px; height:20px'></div></div>"
      "<div id=bar for='#box' style='behavior: scroll-bar; width:100px; height:16px'></div>"
      "</body></html>",
      v);
  v->set_doc(doc);
  v->root_doc = doc;
  v->layout_document();
  element* bar = doc->find_by_id(tool::ustring(u"bar"));
  element* box = doc->find_by_id(tool::ustring(u"box"));
  auto* s = dynamic_cast<behavior::scrollbar_ctl*>(bar->find_behavior(tool::make_slice("scroll-bar")));
  ASSERT_TRUE(s && s->bar);
  s->on_size(*v, bar);
  EXPECT_EQ(s->bar->min, 0);
  EXPECT_EQ(s->bar->max, 300);
  EXPECT_EQ(s->bar->page, 100);
  EXPECT_EQ(s->bar->step, 10);
  event_scroll page(bar, 4, false, 0, html::SCROLL_SOURCE_UNKNOWN, 0);
  EXPECT_TRUE(bar->on_scroll(v, page));
  scroll_geometry g;
  box->get_scroll_geometry(v, g);
  EXPECT_EQ(g.pos.x, 100);
  tool::value pos;
  v->get_element_value(bar, pos, 0);
  EXPECT_EQ(pos.get_int(), 100);
  v->set_doc(nullptr);
  ctl_factory::reset_registry();
}

}  // namespace
