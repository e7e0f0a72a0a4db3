// The "frame-set" behavior on the headless view: the run-time sizes "cols"
// and "rows" give the frames, which children are frames, the state read
// and written, the lone frame that fills the set, and the gaps dragged
// with the mouse on a laid-out page.
#include "engine/html/behaviors/frames/html_ctl_frame_set.h"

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
  // The page laid out at 800 pixels, the frame-set at the view's origin.
  void laid_out(const std::string& style, const std::string& children) {
    page("<style>html, body { margin: 0; padding: 0 } #fs > p { margin: 0 } " + style + "</style><div id=fs>" +
             children + "</div>",
         "file:///site/page.htm", {{"fs", "frame-set"}});
    lay_out();
  }
  void lay_out() {
    doc->ensure_subtree_styles(v);
    doc->set_height(v, doc->set_width(v, 800));
  }
  // One mouse event on the frame-set at (x, y): its target is what lies
  // there unless named; answers whether the set handled it.
  bool mouse(uint32_t code, int x, int y, uint32_t buttons = 1, element* target = nullptr) {
    event_mouse evt(target ? target : v->find_element_at(pointi(x, y), false), code, pointi(x, y), buttons, 0, 4);
    const bool handled = set()->on_mouse(*v, el("fs"), evt);
    cursor = evt.cursor;
    lay_out();
    return handled;
  }
  // The laid-out extents of the frames "a" and "b" (and "c" when present).
  std::string extents(bool widths = true) {
    std::string out;
    for (const char* id : {"a", "b", "c"})
      if (element* e = el(id)) out += (out.empty() ? "" : " ") + std::to_string(widths ? e->dim().x : e->dim().y);
    return out;
  }
  int statechanges() {
    int n = 0;
    for (const tool::handle<event>& e : v->posted) n += e->event_code() == 149 ? 1 : 0;
    return n;
  }
  tool::handle<gool::cursor> cursor;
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
  page("<div id=fs cols=\"100,200\"><p id=a /><p id=b /></div>", "file:///site/page.htm", {{"fs", "frame-set"}});
  el("b")->attributes.set(symbol_v(ATTR_STYLE), tool::ustring(u"display:none"));
  el("b")->reset_style();
  event_behavior shown(el("b"), el("b"), 17, 0);
  EXPECT_FALSE(set()->on_behavior_event(*v, el("fs"), shown)) << "the event goes on";
  EXPECT_EQ(sizes(true), "1* -");
  EXPECT_EQ(sizes(false), "1* -");
}

// Press on the gap, one move, release: the frame beside the gap grows by
// the pointer's travel within the limits; the widest frame stays flexible.
TEST_F(FrameSetTest, DragsAGap) {
  struct row {
    const char* why;
    const char* style;
    const char* children;
    int press_x, press_y, move_x, move_y;
    const char* during;  // laid-out extents after the move
    const char* sizes;   // the frames' run-time sizes after the release
  } rows[] = {
      {"30 pixels to the right widen the left frame", "#fs { flow: horizontal; width: 400px; height: 50px }",
       "<p id=a style=\"width:100px; margin-right:4px\"/><p id=b style=\"width:*\"/>", 102, 10, 132, 10, "130 266",
       "130px 1*"},
      {"to the left, not below min-width", "#fs { flow: horizontal; width: 400px; height: 50px }",
       "<p id=a style=\"width:100px; min-width:60px; margin-right:4px\"/><p id=b style=\"width:*\"/>", 102, 10, 2, 10,
       "60 336", "60px 1*"},
      {"to the right, not past the spare room", "#fs { flow: horizontal; width: 400px; height: 50px }",
       "<p id=a style=\"width:100px; margin-right:4px\"/><p id=b style=\"width:*; min-width:200px\"/>", 102, 10, 390,
       10, "196 200", "196px 1*"},
      {"the wider left frame stays flexible, the right one grows",
       "#fs { flow: horizontal; width: 400px; height: 50px }",
       "<p id=a style=\"width:*; margin-right:4px\"/><p id=b style=\"width:100px\"/>", 298, 10, 268, 10, "266 130",
       "1* 130px"},
      {"right to left: the frames run leftwards, the widest stays flexible",
       "#fs { flow: horizontal; direction: rtl; width: 400px; height: 50px }",
       "<p id=a style=\"width:100px; margin-left:4px\"/><p id=b style=\"width:*\"/>", 298, 10, 268, 10, "130 266",
       "130px 1*"},
  };
  for (const row& r : rows) {
    laid_out(r.style, r.children);
    EXPECT_TRUE(mouse(4, r.press_x, r.press_y)) << r.why;
    EXPECT_TRUE(mouse(2, r.move_x, r.move_y)) << r.why;
    EXPECT_EQ(extents(), r.during) << r.why;
    EXPECT_EQ(statechanges(), 1) << r.why;
    EXPECT_EQ(v->get_capture(), el("fs")) << r.why;
    EXPECT_FALSE(mouse(3, r.move_x, r.move_y)) << r.why << ": the release goes on";
    EXPECT_EQ(v->get_capture(), nullptr) << r.why;
    EXPECT_EQ(sizes(), r.sizes) << r.why;
    TearDown();
    SetUp();
    frames.clear();
  }
}

TEST_F(FrameSetTest, PressingOnAFrameOrAPressWithoutMoving) {
  laid_out("#fs { flow: horizontal; width: 400px; height: 50px }",
           "<p id=a style=\"width:300px; margin-right:4px\"/><p id=b style=\"width:*\"/>");
  EXPECT_FALSE(mouse(4, 50, 10)) << "the frame's own content gets it";
  EXPECT_EQ(sizes(), "300px 1*");
  EXPECT_FALSE(mouse(4095, 302, 10, 0, el("a"))) << "a hover check on a frame";
  EXPECT_TRUE(mouse(4095, 302, 10, 0));
  EXPECT_EQ(cursor, gool::cursor::stock(7)) << "the east-west cursor over the gap";
  EXPECT_TRUE(mouse(4, 302, 10));
  EXPECT_FALSE(mouse(3, 302, 10));
  EXPECT_EQ(sizes(), "1* 96px") << "the widest is flexible, the other pinned";
  EXPECT_EQ(statechanges(), 0);
}

// A vertical set with an HR: the HR drags the gap after the frame before
// it, one after the last frame names the last gap, which a step accepts;
// the tallest frame, flexible after the press, takes the rest (the HR is
// 6 pixels tall with its borders).
TEST_F(FrameSetTest, DragsAVerticalSplitter) {
  struct row {
    const char* why;
    const char* children;
    int move_y;
    const char* during;
  } rows[] = {
      {"an HR between the frames", "<p id=a style=\"height:100px\"/><hr id=s /><p id=b style=\"height:200px\"/>", 40,
       "120 274"},
      {"an HR after the last frame", "<p id=a style=\"height:100px\"/><p id=b style=\"height:50px\"/><hr id=s />", 40,
       "324 70"},
  };
  for (const row& r : rows) {
    laid_out("#fs { width: 100px; height: 400px } hr { height: 4px; margin: 0 }", r.children);
    EXPECT_EQ(extents(false), std::string(r.children).find("200px") != std::string::npos ? "100 200" : "100 50")
        << r.why;
    EXPECT_TRUE(mouse(4, 10, 20, 1, el("s"))) << r.why;
    EXPECT_TRUE(mouse(2, 10, r.move_y, 1, el("s"))) << r.why;
    EXPECT_EQ(extents(false), r.during) << r.why;
    EXPECT_TRUE(set()->saved_sizes.size() == 0) << r.why << ": a vertical drag saves nothing";
    TearDown();
    SetUp();
    frames.clear();
  }
}

// The widths a drag gave survive a content change that reads "cols" again.
TEST_F(FrameSetTest, DraggedWidthsSurviveAContentChange) {
  page(
      "<style>html, body { margin: 0 } #fs { flow: horizontal; width: 400px; height: 50px } #fs > p { margin: 0 }"
      "</style><div id=fs cols=\"100,*\"><p id=a style=\"margin-right:4px\"/><p id=b style=\"width:*\"/></div>",
      "file:///site/page.htm", {{"fs", "frame-set"}});
  lay_out();
  ASSERT_TRUE(mouse(4, 102, 10));
  ASSERT_TRUE(mouse(2, 122, 10));
  mouse(3, 122, 10);
  event_behavior changed(el("fs"), el("fs"), 21, 0);
  set()->on_behavior_event(*v, el("fs"), changed);
  EXPECT_EQ(sizes(), "120ppx 1*");
}

}  // namespace
