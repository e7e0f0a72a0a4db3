// The view as a window on the headless view: the root's window attributes
// and what the window is told of them, the frame behavior's hit test and
// commands, interactive sizing, window states, the platform's notices and
// the first rectangle of a new window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/html_window_frame_ctl.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/events/html_event_names.h"
#include "engine/html/events/html_events.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/html/view/html_window_attributes.h"
#include "engine/html/view/html_window_params.h"
#include "engine/tool/tl_enum_def.h"
#include "tests/support/event_recorder.h"

namespace {

// Writes the four edges as "left,top,right,bottom", not a size: a 300 x 200 window at 100,50 gives
// "100,50,400,250". The same text goes into the probe's log and into the sizing and
// first-rectangle comparisons, so a failure prints readable edges.
std::string rect_text(const html::recti& r) {
  return std::to_string(r.left()) + "," + std::to_string(r.top()) + "," + std::to_string(r.right()) + "," +
         std::to_string(r.bottom());
}

// A headless view whose window records what the view asks of it.
class window_probe : public html::headless_view {
 public:
  // The names and styles are set up before any test loads markup. The window starts as a frame of
  // 400 x 300; a test that needs another type calls set_window_type before load.
  window_probe() : html::headless_view(html::sizei(400, 300)) {
    html::names_and_styles_init(true);
    set_window_type(html::WINDOW_FRAME);
  }

  // Unlike most of the recorders here this one also passes the call on, because the frame's hit
  // test depends on the flag the base keeps: the point 5,5 is a corner with the flag on and plain
  // caption with it off.
  bool set_resizable_flag(bool on) override {
    log.push_back("resizable " + std::to_string(on));
    return html::headless_view::set_resizable_flag(on);
  }
  bool set_minimizable(bool on) override {
    log.push_back("minimizable " + std::to_string(on));
    return true;
  }
  // Keeps the value as well as logging it, so that is_maximizable answers what was last set. The
  // double-click rows write the field directly instead, which leaves no log entry.
  bool set_maximizable(bool on) override {
    log.push_back("maximizable " + std::to_string(on));
    maximizable = on;
    return true;
  }
  bool is_maximizable() override { return maximizable; }
  bool set_min_size(html::sizei s) override {
    log.push_back("min " + std::to_string(s.x) + "x" + std::to_string(s.y));
    return true;
  }
  bool set_max_size(html::sizei s) override {
    log.push_back("max " + std::to_string(s.x) + "x" + std::to_string(s.y));
    return true;
  }
  // The log entry tells whether the rectangle was meant for the client area or for the whole
  // window. A size without alignment arrives as "client", an aligned one as "window".
  bool set_window_rect(const html::recti& r, bool client) override {
    html::headless_view::set_window_rect(r, client);
    log.push_back(std::string(client ? "client " : "window ") + rect_text(r));
    return true;
  }
  bool set_window_caption(const tool::ustring& text) override {
    log.push_back("caption " + std::string(tool::to_utf8(text).c_str()));
    return true;
  }
  bool set_corner_preference(int pref) override {
    log.push_back("corners " + std::to_string(pref));
    return true;
  }
  // Place, size and state are answered from plain fields that the tests set. A logged
  // set_window_rect or show_window does not change them, so each expectation starts from known
  // values.
  html::pointi get_window_position() override { return position; }
  html::sizei get_window_size() override { return window_size; }
  int get_window_state() override { return state; }
  bool show_window(int s) override {
    log.push_back("show " + std::to_string(s));
    return true;
  }
  bool close_window(bool forced) override {
    log.push_back(std::string("close ") + (forced ? "forced" : "asked"));
    return true;
  }
  bool enable_native_window(bool on) override {
    // The focus is read at the moment of the native call, so the log proves the order of the two
    // steps: "native on focus field" can only appear if the focus was restored before the window
    // was enabled.
    html::element* f = get_focus_element();
    log.push_back(
        std::string("native ") + (on ? "on" : "off") + " focus " +
        (f && f->attributes.exists(html::ATTR_ID) ? tool::to_utf8(f->attributes.get(html::ATTR_ID)).c_str() : "none"));
    return true;
  }
  tool::float_v get_aspect_ratio() override { return ratio; }
  bool handle_mouse(uint32_t code, uint32_t buttons, uint32_t keys, html::pointi pos, uint32_t device) override {
    // Noted before passing on, so the code is recorded whatever the base does with the event. The
    // window state test reads this list to see whether the hover was dropped.
    mouse_codes.push_back(code);
    return html::headless_view::handle_mouse(code, buttons, keys, pos, device);
  }
  std::vector<uint32_t> mouse_codes;
  bool monitor_work_area(int index, html::recti& out) override {
    // Two monitors side by side: 1920 x 1080 at the origin and 1280 x 1024 to its right. Every
    // other index answers false and leaves the output alone, which is how a screen number beyond
    // the count is exercised.
    if (index == 0)
      out = html::recti(0, 0, 1920, 1080);
    else if (index == 1)
      out = html::recti(1920, 0, 3200, 1024);
    else
      return false;
    return true;
  }
  // The same work area for any rectangle asked about. The aligned rows rely on it being 1920 x
  // 1080: a 400 x 300 window is centred at (1920 - 400) / 2 = 760 and (1080 - 300) / 2 = 390.
  html::recti get_screen_box(const html::recti& r) override { return work_area; }
  // Every metric is 6, so a border that comes from the system shows up as 6 x 6 and cannot be
  // mistaken for the 4 px of the attribute.
  int get_system_metric(int which) override { return 6; }

  void load(const std::string& markup) {
    tool::array<uint8_t> b;
    b.push(reinterpret_cast<const uint8_t*>(markup.data()), uint32_t(markup.size()));
    // A failed assertion here leaves only this function, since it returns void; the calling test
    // goes on and the log is not cleared.
    ASSERT_TRUE(load_document_bytes(tool::slice<unsigned char>(b.head(), b.size()), "file:///w.htm"));
    // Cleared last, so whatever loading itself asked of the window is gone and a test sees only
    // the calls it makes afterwards.
    log.clear();
  }
  html::element* by_id(const char* id) { return doc()->find_by_id(tool::ustring(tool::string(id))); }

  std::vector<std::string> log;
  html::pointi position = html::pointi(100, 50);
  html::sizei window_size = html::sizei(400, 300);
  int state = html::WINDOW_SHOWN;
  bool maximizable = false;
  tool::float_v ratio;
};

// A behavior that takes mouse events: it stops the frame's role walk.
class mouse_taker : public html::ctl {
 public:
  mouse_taker() : html::ctl(html::EVENT_GROUP_MOUSE) {}
};

// --- the root's attributes -------------------------------------------------------------

TEST(WindowAttributes, WhatTheRootAsksOfTheWindow) {
  struct row {
    uint16_t type;
    const char* attributes;
    // Compared as a whole list, so the order of the calls counts and an unexpected extra call
    // fails the row too. An empty list means the window must not be touched.
    std::vector<std::string> log;
    const char* why;
  } rows[] = {
      {html::WINDOW_CHILD, "window-frame=solid window-resizable=false", {}, "an element window reads nothing"},
      {html::WINDOW_NONE, "window-frame=solid window-width=10 window-height=10", {}, "nor does a view of no type"},
      {html::WINDOW_FRAME,
       "window-resizable=false",
       {"resizable 0", "minimizable 0", "maximizable 0"},
       "not resizable turns both buttons off"},
      {html::WINDOW_DIALOG,
       "window-resizable=false window-maximizable=true",
       {"resizable 0", "minimizable 0", "maximizable 1"},
       "maximising stays when asked for"},
      {html::WINDOW_FRAME, "window-minimizable=no", {"minimizable 0"}, "a button alone"},
      {html::WINDOW_FRAME, "window-width=300", {}, "a width without a height changes no size"},
      {html::WINDOW_FRAME,
       "window-width=300 window-height=200",
       {"client 100,50,400,250"},
       "without alignment the window keeps its place"},
      {html::WINDOW_FRAME,
       "window-width=400 window-height=300 window-alignment=5",
       {"window 760,390,1160,690"},
       "centred on the work area"},
      {html::WINDOW_FRAME,
       "window-width=400 window-height=300 window-alignment=-5",
       {"window 760,390,1160,690"},
       "without a parent the work area is the reference"},
      {html::WINDOW_FRAME,
       "window-width=400 window-height=300 window-alignment=0",
       {"window 0,0,400,300"},
       "alignment 0 places at the screen origin"},
      {html::WINDOW_FRAME,
       "window-width=400 window-height=300 window-alignment=10",
       {"window 0,0,400,300"},
       "so does 10"},
      {html::WINDOW_FRAME,
       "window-alignment=3",
       {"window 1520,780,1920,1080"},
       "alignment alone aligns the window at its size"},
      {html::WINDOW_FRAME,
       "window-min-width=120 window-min-height=80px window-max-width=50%",
       {"min 120x80"},
       "limits need both sides"},
      {html::WINDOW_FRAME, "window-corners=round", {"corners 3"}, "the corner preference"},
  };
  for (const row& r : rows) {
    tool::handle<window_probe> v(new window_probe());
    // The type is set before loading and before the attributes are applied, as it decides whether
    // they are read at all: the child and untyped rows expect an empty log although they carry
    // window attributes.
    v->set_window_type(r.type);
    v->load(std::string("<html ") + r.attributes + "><head></head><body></body></html>");
    v->apply_root_window_attributes(v->doc());
    EXPECT_EQ(v->log, r.log) << r.why;
    v->close_document(true);
  }
}

// The same markup is applied to both types, so the type alone accounts for the difference: one
// caption call for the frame, an empty log for the child.
TEST(WindowAttributes, TheTitleGoesToTheCaptionOfTopLevelWindowsOnly) {
  for (const uint16_t type : {html::WINDOW_FRAME, html::WINDOW_CHILD}) {
    tool::handle<window_probe> v(new window_probe());
    v->set_window_type(type);
    v->load("<html><head><title>Hello</title></head><body></body></html>");
    v->apply_root_window_attributes(v->doc());
    EXPECT_EQ(v->log,
              type == html::WINDOW_FRAME ? std::vector<std::string>{"caption Hello"} : std::vector<std::string>{});
    v->close_document(true);
  }
}

TEST(WindowAttributes, TheRecordRead) {
  struct row {
    const char* attributes;
    // -1 can stand for undefined because 0 is a real answer here: "none" gives a defined blur of
    // 0, while an unknown word such as "glass" leaves the field undefined.
    int frame;    // -1: undefined
    int blur;     // -1: undefined
    int corners;  // -1: undefined
    const char* why;
  } rows[] = {
      {"window-frame=bogus", 0, -1, -1, "an unknown frame is the standard one"},
      {"custom-frame", 1, -1, -1, "an empty custom frame is transparent"},
      {"custom-frame=glassy", 2, -1, -1, "glassy is solid"},
      {"window-frame=extended custom-frame=solid", 4, -1, -1, "custom-frame only without window-frame"},
      {"window-blurbehind='DARK ultra'", -1, 18, -1, "keywords in any case, ORed"},
      {"window-blurbehind='dark none'", -1, 0, -1, "none resets"},
      {"window-blurbehind='dark source-auto'", -1, 0, -1, "so does source-auto, worth 0"},
      {"window-blurbehind='light  dark'", -1, 3, -1, "two spaces give an empty word that matches nothing"},
      {"window-blurbehind='glass'", -1, -1, -1, "no known word leaves it undefined"},
      {"window-corners='not-round round-small'", -1, -1, 3, "corner words are ORed as well"},
  };
  for (const row& r : rows) {
    tool::handle<window_probe> v(new window_probe());
    v->load(std::string("<html ") + r.attributes + "><body></body></html>");
    // A fresh record for every row, so a field that the markup does not mention stays undefined
    // instead of keeping the value of the row before.
    html::window_attributes a;
    v->read_window_params(a);
    EXPECT_EQ(a.frame_type.is_defined() ? a.frame_type.val() : -1, r.frame) << r.why;
    EXPECT_EQ(a.blur_behind.is_defined() ? a.blur_behind.val() : -1, r.blur) << r.why;
    EXPECT_EQ(a.corners.is_defined() ? a.corners.val() : -1, r.corners) << r.why;
    v->close_document(true);
  }
  // "inherit" is a word of every table: it merges the inherit value.
  tool::handle<window_probe> v(new window_probe());
  v->load("<html window-blurbehind=inherit><body></body></html>");
  html::window_attributes a;
  v->read_window_params(a);
  EXPECT_TRUE(a.blur_behind.is_inherit());
  v->close_document(true);
  // A list read over a value already held: "round-small" over 1 gives 3.
  tool::int_v held(1);
  // The words are ORed into what the value already holds rather than replacing it, so a caller
  // that wants only the listed words has to pass a value that is still undefined.
  EXPECT_TRUE(tool::parse_flags(tool::make_slice(u"round-small"), html::enum_def_of<html::window_corners>(), held));
  EXPECT_EQ(held.val(), 3);
}

// --- the frame behavior ------------------------------------------------------------------

struct FrameTest : ::testing::Test {
  tool::handle<window_probe> v = new window_probe();
  // The frame behavior is not attached to the view. The tests call its methods directly and hand
  // over the view and the root, so nothing else answers before it.
  tool::handle<html::behavior::window_frame_ctl> frame = new html::behavior::window_frame_ctl();
  void SetUp() override {
    v->load(
        "<html window-resizable=4px style='margin:0;padding:0'><body style='margin:0'>"
        "<div id=cap role=window-caption style='height:30px'><span id=title>t</span>"
        "<b id=btn>b</b><i id=icon role=window-icon>i</i><i id=mx role=window-maximize>m</i></div>"
        "<p id=body>text</p><i id=corner role=window-corner>c</i></body></html>");
    // Edges take part in the hit test only while this flag is on; the 4px in the markup gives just
    // their thickness. Set after load, and the log entry it leaves is wiped at the end of this
    // method.
    v->set_resizable_flag(true);
    v->doc()->layout_in_view(v, v->get_client_size());
    // The button sits inside the caption element and has no role. Only this behavior makes it
    // answer 1 for client instead of the caption's 2. TearDown takes it off again before the
    // document closes.
    v->by_id("btn")->behaviors = new mouse_taker();
    v->log.clear();
  }
  void TearDown() override {
    v->by_id("btn")->behaviors = nullptr;
    v->close_document(true);
  }
};

TEST_F(FrameTest, HitTestByEdgesAndRoles) {
  struct row {
    int x, y;
    // The element is passed separately from the point, so a row may pair any element with any
    // position. 100,15 is used for the title, the button and both icons, because far from the
    // borders only the element decides.
    const char* under;  // null: the point decides
    bool resizable;
    int state;
    // The codes that come back, as the rows explain them: 1 client, 2 caption, 3 system menu, 9
    // maximize, 11 right, 12 top, 13 top-left corner, 17 bottom-right corner.
    int code;
    const char* why;
  } rows[] = {
      {5, 5, "cap", true, html::WINDOW_SHOWN, 13, "5 px inside the corner with a 4 px border is still the corner"},
      {200, 2, "cap", true, html::WINDOW_SHOWN, 12, "the top border"},
      {398, 150, "body", true, html::WINDOW_SHOWN, 11, "the right border"},
      {395, 295, "body", true, html::WINDOW_SHOWN, 17, "the bottom-right corner band"},
      {1, 150, "body", true, html::WINDOW_FULL_SCREEN, 1, "full screen has no edges"},
      {5, 5, "cap", false, html::WINDOW_SHOWN, 2, "nor has a window that is not resizable"},
      {100, 15, "title", true, html::WINDOW_SHOWN, 2, "inside the caption"},
      {100, 15, "btn", true, html::WINDOW_SHOWN, 1, "a button taking the mouse inside the caption is client"},
      {100, 15, "icon", true, html::WINDOW_SHOWN, 3, "the icon is the system menu"},
      {100, 15, "mx", true, html::WINDOW_SHOWN, 9, "maximize at this platform's system version"},
      {100, 100, "corner", true, html::WINDOW_SHOWN, 17, "the corner role"},
      {100, 100, "body", true, html::WINDOW_SHOWN, 1, "no role"},
  };
  for (const row& r : rows) {
    // Both are set for every row because all rows share one view; otherwise the full-screen or
    // not-resizable row would also decide the rows after it.
    v->set_resizable_flag(r.resizable);
    v->state = r.state;
    EXPECT_EQ(frame->hit_test(*v, v->doc(), html::pointi(r.x, r.y), v->by_id(r.under)), r.code) << r.why;
  }
}

TEST_F(FrameTest, BorderSizeFromTheAttributeOrTheSystem) {
  EXPECT_EQ(frame->get_border_size(*v, v->doc()), html::sizei(4, 4));
  // Replaces the 4px of the markup in place, so the next line sees the same root with a value that
  // is not a length. The null root after it has no attribute to read and falls back to the same 6
  // x 6.
  v->doc()->attributes.set(html::symbol_v(gool::symbol_of(tool::string("window-resizable")).id()), u"true");
  EXPECT_EQ(frame->get_border_size(*v, v->doc()), html::sizei(6, 6)) << "true is no length: the system's metrics";
  EXPECT_EQ(frame->get_border_size(*v, nullptr), html::sizei(6, 6));
}

TEST_F(FrameTest, CommandsOfRolesAndTheCaption) {
  html::element* body = v->by_id("body");
  struct row {
    // The role has to match as a whole word: "window-closer" begins with "window-close" and still
    // does nothing. The short forms "window-min" and "window-max" do the same as the long ones.
    const char* role;
    // The maximize command depends on the present state. From shown it asks for state 3,
    // maximized; from maximized it asks for 1, shown again.
    int state;
    bool handled;
    std::vector<std::string> log;
  } rows[] = {
      {"window-minimize", html::WINDOW_SHOWN, true, {"show 2"}},
      {"window-min", html::WINDOW_SHOWN, true, {"show 2"}},
      {"window-maximize", html::WINDOW_SHOWN, true, {"show 3"}},
      {"window-max", html::WINDOW_MAXIMIZED, true, {"show 1"}},
      {"window-close", html::WINDOW_SHOWN, true, {"close forced"}},
      {"window-closer", html::WINDOW_SHOWN, false, {}},
      {"", html::WINDOW_SHOWN, false, {}},
  };
  for (const row& r : rows) {
    body->attributes.set(html::ATTR_ROLE, tool::ustring(tool::string(r.role)));
    v->state = r.state;
    v->log.clear();
    // Built afresh for each row, with the same element as both target and source. The 0 is the
    // code of a click; the event with code 1 further down has to be refused even when the role is
    // a known command.
    html::event_behavior click(body, body, 0, 0);
    EXPECT_EQ(frame->on_behavior_event(*v, v->doc(), click), r.handled) << r.role;
    EXPECT_EQ(v->log, r.log) << r.role;
    html::event_behavior other(body, body, 1, 0);
    EXPECT_FALSE(frame->on_behavior_event(*v, v->doc(), other)) << "only clicks: " << r.role;
  }
  // A double click on the caption toggles maximised when the window may be.
  html::element* cap = v->by_id("title");
  struct dbl {
    bool maximizable;
    int state;
    std::vector<std::string> log;
  } dbls[] = {{true, html::WINDOW_SHOWN, {"show 3"}}, {true, html::WINDOW_MAXIMIZED, {"show 1"}}, {false, 1, {}}};
  for (const dbl& d : dbls) {
    v->maximizable = d.maximizable;
    v->state = d.state;
    v->log.clear();
    html::event_mouse evt(cap, 5, html::pointi(100, 15), 1, 0, 0);
    // The view position is filled in by hand, since the event is not sent through the view. 100,15
    // lies inside the 30 px high caption and well away from the 4 px borders, so no edge takes the
    // double click.
    evt.pos_view = html::pointi(100, 15);
    frame->on_mouse(*v, v->doc(), evt);
    EXPECT_EQ(v->log, d.log);
  }
  // The probe of the frame answers the code as its data.
  html::event_mouse probe(cap, html::MOUSE_HIT_TEST, html::pointi(100, 15), 0, 0, 0);
  probe.pos_view = html::pointi(100, 15);
  // The answer true only says that the probe was handled; the code travels in the event's data.
  // The 2 is the caption, the same result the hit test gives for this point over the title.
  EXPECT_TRUE(frame->on_mouse(*v, v->doc(), probe));
  EXPECT_EQ(probe.get_data().to_int(), 2);
}

TEST_F(FrameTest, FrameTypesKeepOneFrameBehaviorOrNone) {
  // Walks the window's own chain of behaviors and picks them by name, so others on the chain would
  // not disturb the count.
  auto frames = [&] {
    std::vector<html::ctl*> found;
    for (html::ctl* b = v->first_window_behavior(); b; b = b->next)
      if (b->get_behavior_name() == tool::string("window-frame")) found.push_back(b);
    return found;
  };
  EXPECT_TRUE(v->set_frame_type(2));
  // Only the address is kept. After the next set_frame_type this pointer is compared and never
  // followed, so it does not matter whether the old behavior still exists.
  const std::vector<html::ctl*> first = frames();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_TRUE(v->set_frame_type(3));
  const std::vector<html::ctl*> second = frames();
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(second[0], first[0]) << "a fresh behavior replaces the old one";
  EXPECT_TRUE(v->set_frame_type(0));
  EXPECT_TRUE(frames().empty());
}

// --- sizing ---------------------------------------------------------------------------------

TEST(WindowSizing, AspectRatioAndLimits) {
  struct row {
    // Width divided by height. With 2, dragging the bottom edge to a height of 250 asks for a
    // width of 500; the missing 200 are split over both sides, so 0..300 becomes -100..400.
    float ratio;  // 0: none
    const char* root_style;
    // The edges are numbered like a numeric keypad: 2 bottom, 4 left, 6 right, 8 top, 3 bottom
    // right, 7 top left. The opposite side stays put when a limit applies: with edge 4 and a least
    // width of 200, 200..300 becomes 100..300.
    int edge;
    html::recti proposed;
    // Tells whether a ratio or limits were looked at, not whether the rectangle changed: the top
    // edge row with a width of 100 expects true and gets its rectangle back as it was.
    bool examined;
    html::recti result;
    const char* why;
  } rows[] = {
      {2, "", 2, {0, 0, 300, 250}, true, {-100, 0, 400, 250}, "the bottom edge widens 300 to 500, centred"},
      {2, "", 6, {0, 0, 400, 150}, true, {0, -25, 400, 175}, "the right edge makes the height 200, centred"},
      {2, "", 3, {0, 0, 400, 100}, true, {0, 0, 400, 200}, "a wide corner drag keeps the width"},
      {2, "", 7, {0, 0, 100, 100}, true, {-100, 0, 100, 100}, "a tall one keeps the height, the left edge moves"},
      {2, "", 3, {0, 0, 400, 0}, true, {0, 0, 400, 200}, "no height: compared without dividing"},
      {0.1f, "", 3, {0, 0, 400, 100}, false, {0, 0, 400, 100}, "a ratio of 0.1 is ignored"},
      {0, "min-width:200px", 4, {0, 0, 100, 100}, false, {0, 0, 100, 100}, "min-width without width: no limits"},
      {0,
       "width:300px;min-width:200px;max-width:350px",
       4,
       {200, 0, 300, 100},
       true,
       {100, 0, 300, 100},
       "the left edge goes back to the minimum"},
      {0,
       "width:300px;min-width:200px;max-width:350px",
       6,
       {0, 0, 500, 100},
       true,
       {0, 0, 350, 100},
       "the right edge to the maximum"},
      {0,
       "width:300px;min-width:200px;max-width:350px",
       8,
       {0, 0, 100, 100},
       true,
       {0, 0, 100, 100},
       "the top edge never changes the width"},
      {0,
       "width:300px;min-width:200px;min-height:80px",
       8,
       {0, 50, 300, 100},
       true,
       {0, 20, 300, 100},
       "the top edge goes back to the least height"},
  };
  for (const row& r : rows) {
    tool::handle<window_probe> v(new window_probe());
    v->load(std::string("<html style='margin:0;padding:0;") + r.root_style + "'><body></body></html>");
    v->set_resizable_flag(true);
    // A row with 0 leaves the ratio undefined, as for a window that has none. That is a different
    // case from 0.1, which is defined and then ignored.
    if (r.ratio > 0) v->ratio = r.ratio;
    // on_sizing corrects the rectangle in place, so it works on a copy and the row keeps the
    // proposal.
    html::recti got = r.proposed;
    EXPECT_EQ(v->on_sizing(r.edge, got), r.examined) << r.why;
    EXPECT_EQ(rect_text(got), rect_text(r.result)) << r.why;
    v->close_document(true);
  }
}

TEST(WindowSizing, ANewClientSize) {
  tool::handle<window_probe> v(new window_probe());
  v->load("<html><body><p>x</p></body></html>");
  struct size_hook : html::ctl {
    explicit size_hook(int* n) : html::ctl(html::EVENT_GROUP_SIZE), n(n) {}
    // Counts 1 for a call without an element and 100 for one with an element, so a total of 1 and
    // then 2 proves one window call per size and no element call in between.
    void on_size(html::view&, html::element* e) override { *n += e ? 100 : 1; }
    int* n;
  };
  int heard = 0;
  // The hook writes through a pointer to a local of this test, so it has to be detached before the
  // test ends.
  v->attach_window_behavior(new size_hook(&heard));
  auto media_width = [&] {
    tool::value w;
    v->get_media_vars().find(tool::ustring(u"width"), w);
    return w;
  };
  // A planted value that no real width would have. If it is still 7 after the zero size, the media
  // variables were not written; the next size turns it into "640px".
  v->get_media_vars()[tool::ustring(u"width")] = tool::value(7);
  v->on_size(html::sizei(0, 0));
  EXPECT_EQ(v->get_client_size(), html::sizei(0, 0));
  EXPECT_EQ(heard, 1) << "window behaviors hear it, with no element";
  EXPECT_EQ(media_width().to_int(), 7) << "a zero size updates no media";
  v->on_size(html::sizei(640, 480));
  EXPECT_EQ(heard, 2);
  EXPECT_EQ(std::string(tool::to_utf8(media_width().to_string()).c_str()), "640px");
  // Read without a call to update in between, so on_size itself must have done the layout.
  EXPECT_EQ(v->doc()->dim().x, 640) << "laid out at the new width";
  v->detach_window_behaviors();
  v->close_document(true);
}

// --- states and the platform's notices --------------------------------------------------

TEST(WindowStates, TheStateAttributeShowsTheWindow) {
  struct row {
    const char* attribute;  // null: absent
    std::vector<std::string> log;
  } rows[] = {
      {"window-state=maximized", {"show 3"}},
      {"window-state=Maximized", {"show 1"}},
      {"window-state=full-screen", {"show 5"}},
      {"window-state=hidden", {"show 4"}},
      {"window-state=minimized", {"show 2"}},
      {"window-state=whatever", {"show 1"}},
      {"window-state=''", {}},
      {"", {}},
  };
  for (const row& r : rows) {
    tool::handle<window_probe> v(new window_probe());
    // The words are matched with their case: "Maximized" is treated like any unknown word and
    // shows the window normally. An empty value and a missing attribute both ask for nothing.
    v->load(std::string("<html ") + r.attribute + "><body></body></html>");
    v->apply_window_state_attribute(v->doc());
    EXPECT_EQ(v->log, r.log) << r.attribute;
    v->close_document(true);
  }
}

TEST(WindowStates, ChangesReachTheRootAndTheHover) {
  struct row {
    bool with_document;
    int state;
    const char* attribute;  // null: none set
    // The hover is dropped for the states in which the window is not visible. An unknown state
    // counts as hidden only while there is a document; without one nothing is sent, whereas
    // minimized still sends the leave.
    bool leave;
  } rows[] = {
      {true, html::WINDOW_MINIMIZED, "minimized", true},  {true, html::WINDOW_SHOWN, "shown", false},
      {true, html::WINDOW_MAXIMIZED, "maximized", false}, {true, html::WINDOW_FULL_SCREEN, "full-screen", false},
      {true, html::WINDOW_HIDDEN, "hidden", true},        {true, html::WINDOW_STATE_NA, "hidden", true},
      {false, html::WINDOW_MINIMIZED, nullptr, true},     {false, html::WINDOW_STATE_NA, nullptr, false},
  };
  for (const row& r : rows) {
    tool::handle<window_probe> v(new window_probe());
    v->load("<html><body><p>x</p></body></html>");
    if (!r.with_document) v->close_document(true);
    v->state = r.state;
    v->on_window_state_changed();
    // The full list is compared and load clears only the log, so this holds only if a single mouse
    // event with code 1 has reached the view since it was made.
    const bool left = v->mouse_codes == std::vector<uint32_t>{1u};
    EXPECT_EQ(left, r.leave) << r.state;
    if (r.with_document) {
      EXPECT_EQ(std::string(tool::to_utf8(v->doc()->attributes.get(html::symbol_v(html::ATTR_WINDOW_STATE))).c_str()),
                r.attribute)
          << r.state;
      v->close_document(true);
    }
  }
}

// The state word on the root is matched by the style sheets at once.
TEST(WindowStates, ARuleOnTheStateRestylesTheDocument) {
  tool::handle<window_probe> v(new window_probe());
  v->load(
      "<html><head><style>#cap { width: 10px } html[window-state=maximized] #cap { width: 20px }</style></head>"
      "<body><div id=cap>c</div></body></html>");
  html::element* cap = v->by_id("cap");
  // This first pass fixes the starting point: the root has no state word yet, so only the plain
  // rule applies and the width is 10px. Without it the later 20px would not show that anything
  // changed.
  v->doc()->layout_in_view(v, v->get_client_size());
  EXPECT_EQ(cap->get_style(v)->width.to_string(), tool::ustring(u"10px"));
  v->state = html::WINDOW_MAXIMIZED;
  v->on_window_state_changed();
  // The style is read only after this update. The rule with the state word is then matched as well
  // and wins over the plain one because its selector is more specific.
  v->update(true);
  EXPECT_EQ(cap->get_style(v)->width.to_string(), tool::ustring(u"20px"));
  v->close_document(true);
}

TEST(WindowNotices, ReEnablingRefocusesTheRememberedElementFirst) {
  tool::handle<window_probe> v(new window_probe());
  v->load("<html><body><div id=field tabindex=0>f</div></body></html>");
  v->doc()->layout_in_view(v, v->get_client_size());
  // Set by hand in place of a real loss of focus. The element has a tabindex and has been laid
  // out, so it can take the focus when the window is enabled.
  v->remembered_focus = v->by_id("field");
  EXPECT_TRUE(v->enable_window(false));
  EXPECT_FALSE(v->accepts_input());
  EXPECT_TRUE(v->enable_window(true));
  EXPECT_TRUE(v->accepts_input());
  EXPECT_EQ(v->log, (std::vector<std::string>{"native off focus none", "native on focus field"}));
  // Without a remembered element enabling only clears the mark.
  v->remembered_focus = nullptr;
  // The first half left the focus on the field. It is removed here, or the log would name the
  // field again although nothing was remembered.
  v->set_focus_element(nullptr, 0, true);
  v->log.clear();
  v->enable_window(true);
  EXPECT_EQ(v->log, std::vector<std::string>{"native on focus none"});
  v->close_document(true);
}

TEST(WindowNotices, TrayIconEvents) {
  struct row {
    int buttons, code;
    bool answer;
    const char* name;  // null: nothing posted
  } rows[] = {
      {1, 255, true, "trayiconclick"},
      {2, 5, true, "trayicondoubleclick"},
      {1, 4, false, nullptr},
      {1, 3, false, nullptr},
  };
  for (const row& r : rows) {
    tool::handle<window_probe> v(new window_probe());
    v->load("<html><body></body></html>");
    dravin_test::event_log log;
    std::vector<std::string> heard;
    tool::handle<dravin_test::recording_behavior> b(
        new dravin_test::recording_behavior("tray", &log, html::EVENT_GROUP_BEHAVIOR));
    b->on_event = [&](html::event& evt) {
      const std::string name = tool::to_utf8(evt.event_name()).c_str();
      // An event is seen on its way down as well as at its target, so the sinking pass is skipped
      // to count each one once. Names that do not begin with "tray" are ignored, since the
      // behavior hears the whole group.
      if (evt.is_sinking() || name.rfind("tray", 0) != 0) return;
      const tool::value d = evt.get_data();
      heard.push_back(std::string(tool::to_utf8(evt.event_name()).c_str()) + " " +
                      std::to_string(d["screenX"].to_int()) + "," + std::to_string(d["screenY"].to_int()) + " " +
                      std::to_string(d["buttons"].to_int()));
    };
    v->attach_window_behavior(b);
    EXPECT_EQ(v->on_tray_icon_event(30, 40, r.buttons, r.code), r.answer);
    // Two reports before the idle turn: the second replaces the first.
    v->on_tray_icon_event(30, 40, r.buttons, r.code);
    // The events are posted, not sent at once, so they arrive only after the clock moves on and
    // the queue is pumped. Two reports then give one entry such as "trayiconclick 30,40 1".
    v->clock->advance(20);
    v->pump();
    std::vector<std::string> want;
    // A row without a name expects silence even after the pump, so a refused code may not leave
    // anything in the queue.
    if (r.name) want.push_back(std::string(r.name) + " 30,40 " + std::to_string(r.buttons));
    EXPECT_EQ(heard, want) << r.code;
    v->detach_window_behaviors();
    v->close_document(true);
  }
}

// --- the first rectangle of a window -------------------------------------------------------

TEST(InitialWindowRect, FromParametersAreaAndDocument) {
  // One parent serves all rows. It needs no document, only a place and a size: its centre is 100 +
  // 400 = 500 and 100 + 300 = 400, so a 200 x 100 window centred on it spans 400,350 to 600,450.
  tool::handle<window_probe> parent(new window_probe());
  parent->position = html::pointi(100, 100);
  parent->window_size = html::sizei(800, 600);
  struct row {
    const char* why;
    const char* markup;  // null: no document
    int screen;          // -2: undefined
    int x, y, w, h;      // INT_MIN: undefined
    int alignment;
    bool with_parent;
    // Without any parameter the size is half the area: on the second screen 640 x 512 out of 1280
    // x 1024, placed at 1920 + 320 = 2240 and 256. The edges are in desktop coordinates, not
    // relative to the screen.
    html::recti want;
  };
  // An impossible coordinate marks "not given", so that 0 stays an ordinary position. The screen
  // column uses -2 in the same way.
  const int U = INT32_MIN;
  const row rows[] = {
      {"no parameters: half the work area, centred", nullptr, -2, U, U, U, U, 0, false, {480, 270, 1440, 810}},
      {"a screen beyond the count is monitor 0", nullptr, 5, U, U, U, U, 0, false, {480, 270, 1440, 810}},
      {"the second screen", nullptr, 1, U, U, U, U, 0, false, {2240, 256, 2880, 768}},
      {"a size larger than the area shrinks to it", nullptr, -2, 10, 10, 5000, 100, 0, false, {0, 10, 1920, 110}},
      {"an empty document asks for 300 x 150 at the origin",
       "<html style='margin:0'><body style='margin:0'></body></html>",
       -2,
       U,
       U,
       U,
       U,
       0,
       false,
       {0, 0, 300, 150}},
      {"the document's own size",
       "<html window-width=320 window-height=200></html>",
       -2,
       U,
       U,
       U,
       U,
       0,
       false,
       {0, 0, 320, 200}},
      {"alignment -5 centres on the parent", "<html></html>", -2, U, U, 200, 100, -5, true, {400, 350, 600, 450}},
      {"alignment 3 at a point puts the bottom-right corner there",
       "<html></html>",
       -2,
       1000,
       800,
       200,
       100,
       3,
       false,
       {800, 700, 1000, 800}},
      {"alignment 3 without a point goes to the area's corner",
       "<html></html>",
       -2,
       U,
       U,
       200,
       100,
       3,
       false,
       {1720, 980, 1920, 1080}},
  };
  for (const row& r : rows) {
    tool::handle<window_probe> v(new window_probe());
    if (r.markup) v->load(r.markup);
    html::window_params p;
    // Only the given parameters are assigned. The others must stay undefined, because an undefined
    // place or size is worked out from the document, the alignment or the area, while a 0 would be
    // taken as asked for.
    if (r.screen != -2) p.screen = r.screen;
    if (r.x != U) p.x = r.x;
    if (r.y != U) p.y = r.y;
    if (r.w != U) p.width = r.w;
    if (r.h != U) p.height = r.h;
    p.alignment = r.alignment;
    if (r.with_parent) p.parent = parent;
    EXPECT_EQ(rect_text(v->initial_window_rect(p)), rect_text(r.want)) << r.why;
    // Rows without markup never loaded a document, so there is none to close.
    if (r.markup) v->close_document(true);
  }
}

}  // namespace
