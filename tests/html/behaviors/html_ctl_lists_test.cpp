// "expandable-list", "collapsible-list" and "details" on the headless view:
// the item states after attach, presses, double clicks and arrow keys, the
// events they post, and details following clicks on its summary and its
// "open" attribute.
#include "engine/html/behaviors/lists/html_ctl_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/dom/html_element_edits.h"
#include "tests/html/behaviors/frame_fixture.h"

namespace {

using namespace html;
using dravin_test::frames::frame_id_of;
using dravin_test::frames::FrameTest;

class ListsTest : public FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    behavior::init_list_behaviors();
  }
  // Each child of the list: E expanded, C collapsed, - neither; * current.
  std::string states(element* list) {
    std::string out;
    for (element* c = list->first_element_child(); c; c = c->next_element_sibling()) {
      if (!out.empty()) out += " ";
      out += c->state.is_expanded() ? "E" : (c->has_state(STATE_COLLAPSED) ? "C" : "-");
      if (c->state.is_current()) out += "*";
    }
    return out;
  }
  // The posted expand and collapse events since the last call.
  std::string events() {
    std::string out;
    for (const tool::handle<event>& e : v->posted) {
      const uint32_t code = e->event_code();
      if (code != 144 && code != 145) continue;
      out += (out.empty() ? "" : " ") + std::string(code == 145 ? "expand@" : "collapse@") +
             frame_id_of(static_cast<event_behavior&>(*e).target);
    }
    v->posted.clear();
    return out;
  }
  bool mouse(element* list, element* target, uint32_t code, uint32_t buttons = 1) {
    event_mouse evt(target, code, gool::geom::point_t<int>(0, 0), buttons, 0, 4);
    return list->find_behavior_by_type(CTL_EXPANDABLE)->on_mouse(*v, list, evt);
  }
  bool key(element* list, uint32_t code) {
    event_key evt(list, 0, code, 0);
    return list->find_behavior_by_type(CTL_EXPANDABLE)->on_key(*v, list, evt);
  }
};

const char* const list_markup =
    "<div id=list><div id=i1><caption id=c1>one</caption><p id=b1>body</p></div>"
    "<div id=i2 default><span id=c2 class=\"big caption\">two</span></div>"
    "<div id=i3 default><b id=c3 role=caption>three</b><div><caption id=deep>x</caption></div></div></div>";

TEST_F(ListsTest, AttachTakesTheFirstDefault) {
  struct row {
    const char* markup;
    const char* states;
  } rows[] = {
      {"<div id=list><p>a</p><p default>b</p><p default>c</p></div>", "C E C"},
      {"<div id=list><p>a</p><p>b</p></div>", "C C"},
  };
  for (const row& r : rows) {
    page(r.markup, "file:///site/page.htm", {{"list", "expandable-list"}});
    EXPECT_EQ(states(el("list")), r.states) << r.markup;
    EXPECT_EQ(events(), "") << r.markup;
    if (std::string(r.states).find('E') == std::string::npos) {
      EXPECT_TRUE(key(el("list"), 264)) << "the arrows are taken even with no item open";
      EXPECT_EQ(states(el("list")), r.states) << r.markup;
    }
    TearDown();
    SetUp();
    frames.clear();
  }
}

// One sequence of inputs per list kind: the states and events after each.
// An item that loses "expanded" reads collapsed (the engine's state rule:
// clearing one of the pair sets the other).
TEST_F(ListsTest, Activation) {
  struct step {
    const char* input;  // "press:id", "dbl:id", "down", "up", "right:id" (another button)
    bool handled;
    const char* states;
    const char* events;
  };
  struct row {
    const char* behavior;
    std::vector<step> steps;
  } rows[] = {
      {"expandable-list",
       {{"press:c1", true, "E* C C", "collapse@i2 expand@i1"},
        {"press:c1", true, "E* C C", ""},
        {"press:b1", true, "E* C C", ""},
        {"press:deep", true, "E* C C", ""},
        {"right:c3", false, "E* C C", ""},
        {"down", true, "C E* C", "collapse@i1 expand@i2"},
        {"down", true, "C C E*", "collapse@i2 expand@i3"},
        {"down", true, "C C E*", ""},
        {"up", true, "C E* C", "collapse@i3 expand@i2"}}},
      {"collapsible-list",
       {{"press:c2", true, "C C* C", "collapse@i2"},
        {"press:c2", true, "C E* C", "expand@i2"},
        {"press:c3", true, "C C E*", "expand@i3"},
        {"dbl:c3", true, "C C C*", "collapse@i3"},
        {"press:c1", true, "E* C C", "expand@i1"}}},
  };
  for (const row& r : rows) {
    page(list_markup, "file:///site/page.htm", {{"list", r.behavior}});
    element* list = el("list");
    ASSERT_EQ(states(list), "C E C");
    for (const step& s : r.steps) {
      const std::string in = s.input;
      bool handled = false;
      if (in == "down" || in == "up") {
        handled = key(list, in == "down" ? 264 : 265);
      } else {
        const size_t colon = in.find(':');
        const std::string kind = in.substr(0, colon);
        element* target = el(in.substr(colon + 1).c_str());
        handled = mouse(list, target, kind == "dbl" ? 5 : 4, kind == "right" ? 2 : 1);
      }
      EXPECT_EQ(handled, s.handled) << r.behavior << " " << s.input;
      EXPECT_EQ(states(list), s.states) << r.behavior << " " << s.input;
      EXPECT_EQ(events(), s.events) << r.behavior << " " << s.input;
    }
    TearDown();
    SetUp();
    frames.clear();
  }
}

TEST_F(ListsTest, Details) {
  struct row {
    const char* open;  // the attribute, or null for none
    const char* at_attach;
  } rows[] = {{nullptr, "-"}, {"", "E"}, {"no", "C"}, {"off", "C"}, {"yes", "E"}};
  for (const row& r : rows) {
    const std::string attr = r.open ? std::string(" open=\"") + r.open + "\"" : "";
    page("<div id=wrap><div id=d" + attr + "><summary id=s>s<b id=in>b</b></summary><p>x</p></div></div>",
         "file:///site/page.htm", {{"d", "details"}});
    element* d = el("d");
    ctl* b = d->find_behavior(tool::make_slice("details"));
    EXPECT_EQ(states(el("wrap")), r.at_attach) << attr;
    // A click inside the summary is not the summary's.
    event_behavior inner(el("in"), el("in"), 0, 0);
    EXPECT_FALSE(b->on_behavior_event(*v, d, inner)) << attr;
    event_behavior click(el("s"), el("s"), 0, 0);
    EXPECT_TRUE(b->on_behavior_event(*v, d, click)) << attr;
    const bool was_open = std::string(r.at_attach) == "E";
    EXPECT_EQ(states(el("wrap")), was_open ? "C" : "E") << attr;
    EXPECT_EQ(events(), was_open ? "collapse@d" : "expand@d") << attr;
    EXPECT_EQ(d->attributes.exists(symbol_v(gool::symbol_of(tool::make_slice("open")).val())), r.open != nullptr)
        << "the click leaves the attribute";
    TearDown();
    SetUp();
    frames.clear();
  }
  // The attribute forces the state: "no" and removal collapse, "" expands.
  page("<div id=wrap><div id=d><summary id=s>s</summary></div></div>", "file:///site/page.htm", {{"d", "details"}});
  const symbol_v open = symbol_v(gool::symbol_of(tool::make_slice("open")).val());
  set_attr(el("d"), open, tool::ustring(u"no"), v);
  EXPECT_EQ(states(el("wrap")), "C");
  set_attr(el("d"), open, tool::ustring(), v);
  EXPECT_EQ(states(el("wrap")), "E");
  remove_attr(el("d"), open, v);
  EXPECT_EQ(states(el("wrap")), "C");
  EXPECT_EQ(events(), "") << "no event for the attribute";
}

}  // namespace
