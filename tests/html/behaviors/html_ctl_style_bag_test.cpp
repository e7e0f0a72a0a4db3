// The "style-bag" behavior on the headless view: its element's text as a
// sheet of the document, withdrawn and added again by detach, the two
// methods, a new text and the element's own disabled state.
#include "engine/html/behaviors/frames/html_ctl_style_bag.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/html/style/html_style_record.h"
#include "tests/html/behaviors/frame_fixture.h"

namespace {

using namespace html;
using dravin_test::frames::FrameTest;

class StyleBagTest : public FrameTest {
 protected:
  void show() {
    page("<p id=p>x</p><div id=bag>p { color: red }</div>", "file:///site/page.htm", {{"bag", "style-bag"}});
  }
  ctl* bag() { return el("bag")->find_behavior(tool::make_slice("style-bag")); }
  // "red", "blue" or "other": the paragraph's colour now.
  std::string color() {
    const gool::argb c = el("p")->used_style(v)->color.to_argb();
    if (c == gool::argb(255, 0, 0, 255)) return "red";
    if (c == gool::argb(0, 0, 255, 255)) return "blue";
    return "other";
  }
  int rules() { return doc->get_style_bag().rules.size(); }
  bool call(const char* name) {
    tool::value result;
    return bag()->call_method(*v, el("bag"), name, nullptr, 0, result);
  }
};

TEST_F(StyleBagTest, AttachDetachAndTheMethods) {
  show();
  EXPECT_EQ(color(), "red");
  const int one = rules();
  EXPECT_TRUE(call("activate"));
  EXPECT_TRUE(call("activate"));
  EXPECT_EQ(rules(), one) << "activate withdraws the first copy";
  EXPECT_TRUE(call("deactivate"));
  EXPECT_EQ(color(), "other");
  EXPECT_TRUE(call("activate"));
  EXPECT_EQ(color(), "red");
  el("bag")->detach_behaviors(v);
  EXPECT_EQ(color(), "other");
}

TEST_F(StyleBagTest, NewTextAndDisabledState) {
  show();
  ASSERT_TRUE(bag()->set_text(*v, el("bag"), tool::make_slice(u"p { color: blue }")));
  EXPECT_EQ(el("bag")->children.size(), 1);
  EXPECT_EQ(color(), "blue");
  // An ancestor's change does nothing; the element's own switches the sheet.
  el("bag")->state.add(STATE_DISABLED);
  event_behavior inherited(doc, doc, 18, 0);
  EXPECT_FALSE(bag()->on_behavior_event(*v, el("bag"), inherited));
  EXPECT_EQ(color(), "blue");
  event_behavior own(el("bag"), el("bag"), 18, 0);
  EXPECT_TRUE(bag()->on_behavior_event(*v, el("bag"), own));
  EXPECT_EQ(color(), "other");
  el("bag")->state.remove(STATE_DISABLED);
  EXPECT_TRUE(bag()->on_behavior_event(*v, el("bag"), own));
  EXPECT_EQ(color(), "blue");
  // Mixed content reads as an empty sheet.
  el("bag")->append_child(new element(tag_id(tag::T_B)), v);
  tool::ustring text;
  ASSERT_TRUE(bag()->get_text(*v, el("bag"), text));
  EXPECT_EQ(text.length(), 0);
  EXPECT_TRUE(call("activate"));
  EXPECT_EQ(color(), "other");
}

}  // namespace
