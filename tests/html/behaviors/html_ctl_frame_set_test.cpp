// The "frame-set" behavior on the headless view: the run-time sizes "cols"
// and "rows" give the frames, which children are frames, the state read
// and written, and the lone frame that fills the set.
#include "engine/html/behaviors/html_ctl_frame_set.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/style/html_length.h"
#include "engine/html/style/html_style_record.h"
#include "tests/html/behaviors/frame_fixture.h"

namespace {

using namespace html;
using behavior::frame_set_ctl;
using dravin_test::frames::FrameTest;

class FrameSetTest : public FrameTest {
 protected:
  frame_set_ctl* set() { return static_cast<frame_set_ctl*>(el("fs")->find_behavior(tool::make_slice("frame-set"))); }
  // Each child's used width (or height), "-" for none: "100ppx 1* -".
  std::string sizes(bool widths = true) {
    std::string out;
    for (element* c = el("fs")->first_element_child(); c; c = c->next_element_sibling()) {
      c->reset_style();
      const length_v& l = widths ? c->used_style(v)->width : c->used_style(v)->height;
      const std::string s = l.is_defined() ? tool::to_utf8(l.to_string()).c_str() : "-";
      out += (out.empty() ? "" : " ") + s;
    }
    return out;
  }
  std::string show_state() {
    tool::value result;
    EXPECT_TRUE(set()->call_method(*v, el("fs"), "framesetState", nullptr, 0, result));
    std::string out;
    for (int i = 0; result.is_array() && i < result.get_array()->elements.size(); ++i) {
      length_v l;
      l.from_value(result.get_array()->elements[i], 1);
      out += (out.empty() ? "" : " ") + std::string(tool::to_utf8(l.to_string()).c_str());
    }
    return out;
  }
};

TEST_F(FrameSetTest, ColsAndRows) {
  struct row {
    const char* why;
    const char* attrs;
    const char* children;
    const char* widths;
    const char* heights;
  } rows[] = {
      {"a length, a share, a frame left as it is", "cols=\"100,*\"", "<p/><p/><p style=\"width:50px\"/>",
       "100ppx 1* 50px", "- - -"},
      {"percentages become shares", "cols=\"30%,70%\"", "<p/><p/>", "0.3* 0.7*", "- -"},
      {"the fraction of a percent is dropped", "cols=\"33.9%\"", "<p/>", "0.33*", "-"},
      {"a leading comma", "cols=\",200\"", "<p style=\"width:9px\"/><p/>", "- 200ppx", "- -"},
      {"a trailing comma adds nothing", "cols=\"200,\"", "<p/><p/>", "200ppx -", "- -"},
      {"cols wins over rows", "cols=\"10\" rows=\"20\"", "<p/>", "10ppx", "-"},
      {"rows", "rows=\"20,2*\"", "<p/><p/>", "- -", "20ppx 2*"},
      {"hidden, HR and SPLITTER children are no frames", "cols=\"10,20\"",
       "<p style=\"display:none\"/><hr/><p/><splitter/><p/>", "- - 10ppx 4dip 20ppx", "- 0dip - - -"},
  };
  for (const row& r : rows) {
    page(std::string("<div id=fs ") + r.attrs + ">" + r.children + "</div>", "file:///site/page.htm",
         {{"fs", "frame-set"}});
    EXPECT_EQ(sizes(true), r.widths) << r.why;
    EXPECT_EQ(sizes(false), r.heights) << r.why;
    TearDown();
    SetUp();
    frames.clear();
  }
}

TEST_F(FrameSetTest, StateReadAndWritten) {
  page("<style>#fs { flow: horizontal }</style><div id=fs cols=\"30%,50\"><p/><p/><p/></div>", "file:///site/page.htm",
       {{"fs", "frame-set"}});
  EXPECT_EQ(show_state(), "0.3* 50ppx 0ppx") << "a frame without a width reads its laid-out width";
  tool::value items = tool::value::make_array({});
  items.push(tool::value::make_length(120, 23));
  items.push(tool::value::make_null());
  tool::value result;
  ASSERT_TRUE(set()->call_method(*v, el("fs"), "framesetState", &items, 1, result));
  EXPECT_EQ(result, tool::value(false)) << "one item short";
  items.push(tool::value(tool::ustring(u"150")));
  ASSERT_TRUE(set()->call_method(*v, el("fs"), "framesetState", &items, 1, result));
  EXPECT_EQ(result, tool::value(true));
  EXPECT_EQ(sizes(), "120ppx 50ppx -") << "null and a string are left alone by the method";
  EXPECT_TRUE(set()->set_state(*v, el("fs"), items, true));
  EXPECT_EQ(sizes(), "120ppx 50ppx 150ppx") << "the property reads the string as an item";
  const tool::value number(3);
  ASSERT_TRUE(set()->call_method(*v, el("fs"), "framesetState", &number, 1, result));
  EXPECT_EQ(result, tool::value(false));
}

// Hiding every frame but one makes it fill the set both ways.
TEST_F(FrameSetTest, ALoneFrameFills) {
  page("<div id=fs cols=\"100,200\"><p id=a/><p id=b/></div>", "file:///site/page.htm", {{"fs", "frame-set"}});
  el("b")->attributes.set(symbol_v(ATTR_STYLE), tool::ustring(u"display:none"));
  el("b")->reset_style();
  event_behavior shown(el("b"), el("b"), 17, 0);
  EXPECT_FALSE(set()->on_behavior_event(*v, el("fs"), shown)) << "the event goes on";
  EXPECT_EQ(sizes(true), "1* -");
  EXPECT_EQ(sizes(false), "1* -");
}

}  // namespace
