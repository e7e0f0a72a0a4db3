// Gestures on the headless view and its clock (the synthesised press, the
// swipe speed, the choice of target, the claim of a start), exchange data
// as values, and outgoing drags through the recording platform drag.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_bookmark.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/events/html_clipboard.h"
#include "engine/html/events/html_events.h"
#include "engine/tool/tl_json.h"
#include "engine/tool/tl_ustring.h"
#include "tests/support/markup_support.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_view.h"

namespace {

struct gesture_log : html::ctl {
  gesture_log(std::vector<std::string>* log, std::string name)
      : html::ctl(html::EVENT_GROUP_GESTURE), log(log), name(std::move(name)) {}
  bool on_gesture(html::view&, html::element*, html::event_gesture& evt) override {
    if (evt.is_sinking()) return false;
    std::string line = name + " " + std::to_string(evt.event_code());
    if (evt.event_code() == html::GESTURE_CODE_SWIPE)
      line += " @" + std::to_string(int(std::lround(std::hypot(evt.params.speed.x, evt.params.speed.y))));
    if (evt.event_code() == html::GESTURE_CODE_START && claim) evt.claimed = true;
    log->push_back(line);
    return false;
  }
  std::vector<std::string>* log;
  std::string name;
  bool claim = false;
};

struct Gestures : ::testing::Test {
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> doc;
  std::vector<std::string> events;
  tool::handle<gesture_log> a_log = new gesture_log(&events, "a");
  tool::handle<gesture_log> b_log = new gesture_log(&events, "b");
  html::element* a = nullptr;
  html::element* b = nullptr;

  void SetUp() override {
    v->set_client_size({800, 600});
    doc = dravin_test::parse(
        "<body style='margin:0'><div id=a style='height:100px'></div>"
        "<div id=b style='height:100px'>ab <span id=inner><i style='display:inline-block; width:30px; height:20px'></i>"
        "<i style='display:inline-block; width:30px; height:20px'></i></span></div></body>");
    v->set_doc(doc);
    v->attach_window();
    doc->ensure_subtree_styles(v);
    doc->set_height(v, doc->set_width(v, 800));
    a = doc->find_by_id(u"a");
    b = doc->find_by_id(u"b");
    a->behaviors = a_log.ptr();
    b->behaviors = b_log.ptr();
    v->last_mouse_pos = {10, 150};  // over b
    v->hover_element = b;
  }
  void TearDown() override {
    a->behaviors = nullptr;
    b->behaviors = nullptr;
    v->kill_all_element_timers();
    v->set_doc(nullptr);
    doc->set_view(nullptr);
  }
  bool send(int32_t code, gool::geom::point_t<float> delta = {0, 0}) {
    html::gesture_params p;
    p.cmd = code;
    p.delta = delta;
    return v->handle_gesture(p, 1);
  }
  void wait(int ms) {
    v->clock->advance(ms);
    v->pump();
  }
};

TEST_F(Gestures, AStillFingerPressesAfter100Ms) {
  struct row {
    gool::geom::point_t<float> pan;
    bool presses;
    const char* why;
  } rows[] = {
      {{0, 0}, true, "no movement"},
      {{8, 5}, true, "about 9.4 units"},
      {{8, 7}, false, "about 10.6 units"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    events.clear();
    send(html::GESTURE_CODE_START);
    if (r.pan.x || r.pan.y) send(html::GESTURE_CODE_PAN, r.pan);
    wait(99);
    EXPECT_EQ(std::count(events.begin(), events.end(), "b 2"), 0);
    wait(1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "b 2"), r.presses ? 1 : 0);
    wait(300);
    EXPECT_LE(std::count(events.begin(), events.end(), "b 2"), 1) << "one press a gesture";
    send(html::GESTURE_CODE_END);
    EXPECT_EQ(v->touch_gesture_active.val(), 0);
  }
}

TEST_F(Gestures, ASwipeIsTheWholePanOverItsTime) {
  struct row {
    int ms;
    bool swipes;
    const char* expect;
  } rows[] = {
      {200, true, "b 4 @1500"},
      {400, false, ""},
      {0, true, "b 4 @300000"},  // in the start's millisecond: counted as 1 ms
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.ms);
    events.clear();
    send(html::GESTURE_CODE_START);
    send(html::GESTURE_CODE_PAN, {0, 180});
    send(html::GESTURE_CODE_PAN, {0, 120});
    v->clock->advance(r.ms);
    EXPECT_EQ(send(html::GESTURE_CODE_SWIPE), false);  // nobody handles it
    const bool seen = std::find(events.begin(), events.end(), r.expect) != events.end();
    EXPECT_EQ(seen, r.swipes);
    if (!r.swipes)
      EXPECT_EQ(std::count_if(events.begin(), events.end(),
                              [](const std::string& s) { return s.find(" 4") != std::string::npos; }),
                0);
    send(html::GESTURE_CODE_END);
  }
}

TEST_F(Gestures, TheTargetFollowsCaptureOwnerAndHover) {
  send(html::GESTURE_CODE_START);
  EXPECT_EQ(events, (std::vector<std::string>{"b 0"})) << "the hover element";
  events.clear();
  v->capture_element = a;
  v->strict_capture = true;
  send(html::GESTURE_CODE_PINCH);
  EXPECT_EQ(events, (std::vector<std::string>{"a 5"})) << "a strict capture takes it over b";
  events.clear();
  v->capture_element = doc->find_by_id(u"body") ? doc->find_by_id(u"body") : b->parent_element();
  v->strict_capture = false;
  send(html::GESTURE_CODE_PINCH);
  EXPECT_EQ(events, (std::vector<std::string>{"b 5"})) << "a loose capture: the element under the pointer inside it";
  events.clear();
  v->capture_element = nullptr;
  v->event_owner = a;
  send(html::GESTURE_CODE_PINCH);
  EXPECT_EQ(events, (std::vector<std::string>{"a 5"})) << "the event owner takes a gesture outside it";
  v->event_owner = nullptr;
}

TEST_F(Gestures, TheStartAnswersTheClaim) {
  EXPECT_FALSE(send(html::GESTURE_CODE_START));
  EXPECT_FALSE(v->gesture_claimed);
  b_log->claim = true;
  EXPECT_TRUE(send(html::GESTURE_CODE_START));
  EXPECT_TRUE(v->gesture_claimed);
  // Without a document of this view nothing is sent.
  events.clear();
  v->set_doc(nullptr);
  EXPECT_FALSE(send(html::GESTURE_CODE_START));
  EXPECT_TRUE(events.empty());
  v->set_doc(doc);
}

// --- exchange data ----------------------------------------------------------------------

std::string shown(const tool::value& v) {
  if (v.is_undefined()) return "undefined";
  if (v.is_null()) return "null";
  return tool::to_utf8(v.to_string()).c_str();
}

TEST(ExchangeData, TheFirstItemAsAValue) {
  auto files = [](std::initializer_list<const char16_t*> names) {
    auto* f = new html::clipboard::file_item;
    for (const char16_t* n : names) f->urls.push(tool::ustring(n));
    return f;
  };
  auto bytes = [](const char* s) {
    tool::array<uint8_t> b;
    b.push(reinterpret_cast<const uint8_t*>(s), uint32_t(strlen(s)));
    return b;
  };
  struct row {
    html::clipboard::item* item;  // null: an empty data set
    bool no_data;
    const char* expect;
    const char* why;
  } rows[] = {
      {nullptr, true, "undefined", "no data"},
      {nullptr, false, "null", "no item"},
      {new html::clipboard::text_item(u"hello"), false, "hello", "text"},
      {new html::clipboard::html_item("<b>\xC3\xA9</b>", "file:///x.htm"), false, "<b>\xC3\xA9</b>", "markup decoded"},
      {new html::clipboard::link_item(u"Home", u"https://example.org/"), false,
       "{\"caption\":\"Home\",\"url\":\"https://example.org/\"}", "a link is a map of two keys"},
      {new html::clipboard::json_item(bytes("{\"a\": [1, 2]}")), false, "{\"a\":[1,2]}", "JSON parsed"},
      {new html::clipboard::json_item(bytes("[[[[")), false, "error", "bad JSON: the reader's error"},
      {files({u"file:///a.txt"}), false, "file:///a.txt", "one file: a string"},
      {files({u"file:///a.txt", u"file:///b.txt"}), false, "[\"file:///a.txt\",\"file:///b.txt\"]",
       "two files: an array"},
      {new html::clipboard::image_item(nullptr, tool::array<uint8_t>()), false, "null", "an image"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    tool::handle<html::clipboard::data> d = r.no_data ? nullptr : new html::clipboard::data;
    if (r.item) d->add(r.item);
    html::event_exchange evt(nullptr, 3, 1, d, {0, 0}, nullptr);
    const tool::value got = evt.data_value();
    std::string text;
    if (got.is_map() || got.is_array()) {
      tool::ustring out;
      tool::xjson::emit(out, got);
      for (char c : std::string(tool::to_utf8(out).c_str()))
        if (c != '\r' && c != '\n' && c != '\t') text += c;
    } else if (got.is_string() && got.units() == tool::value::string_error)
      text = "error";
    else
      text = shown(got);
    EXPECT_EQ(text, r.expect);
  }
}

TEST(ExchangeData, DeepJsonFromAnotherProgramDoesNotCrash) {
  std::string deep(200000, '[');
  tool::array<uint8_t> b;
  b.push(reinterpret_cast<const uint8_t*>(deep.data()), uint32_t(deep.size()));
  tool::handle<html::clipboard::data> d = new html::clipboard::data;
  d->add(new html::clipboard::json_item(b));
  html::event_exchange evt(nullptr, 3, 1, d, {0, 0}, nullptr);
  const tool::value got = evt.data_value();
  EXPECT_FALSE(got.is_array());
}

// --- outgoing drags ---------------------------------------------------------------------

TEST_F(Gestures, DragElementOfAnInlineSpanCutsItsBlock) {
  html::element* span = doc->find_by_id(u"inner");
  ASSERT_NE(span, nullptr);
  const html::ui_state before = span->state;
  tool::handle<html::clipboard::data> d = new html::clipboard::data;
  d->add(new html::clipboard::text_item(u"x"));
  uint32_t mode = 3;
  v->drag_mode_result = 1;
  bool marked_while_dragging = true;
  v->during_drag = [&] { marked_while_dragging = (span->state.low & uint32_t(html::STATE_DRAG_SOURCE)) != 0; };
  v->down_pos = b->view_position(v) + gool::geom::point_t<int>(3, 4);
  EXPECT_TRUE(v->drag_element(span, d, mode));
  EXPECT_EQ(mode, 1u) << "the platform's mode is written back";
  EXPECT_FALSE(marked_while_dragging) << "the state is back before the drag loop";
  EXPECT_EQ(span->state.low, before.low);
  EXPECT_EQ(span->state.high, before.high);
  ASSERT_EQ(v->drags.size(), 1);
  const auto& r = v->drags[0];
  EXPECT_TRUE(r.in_drag_drop);
  EXPECT_FALSE(v->in_drag_drop);
  EXPECT_EQ(r.source.ptr(), b) << "the block container is drawn";
  // The snapshot starts at the span's first caret place, at the block's
  // start here: the press point is measured from there.
  const gool::geom::rect_t<int> first = span->first_caret_position(v).caret_rect(v);
  EXPECT_EQ(r.offset, v->down_pos - gool::geom::point_t<int>(first.p1.x, tool::min(first.p1.y, first.p2.y)));
  EXPECT_FALSE(r.image) << "a view without graphics draws no snapshot";
  EXPECT_EQ(r.data.ptr(), d.ptr());
}

TEST_F(Gestures, DragElementWithoutABoxDragsNothing) {
  // An element never laid out has no box.
  tool::handle<html::element> loose = new html::element(html::tag_id(html::tag::T_DIV));
  uint32_t mode = 1;
  tool::handle<html::clipboard::data> d = new html::clipboard::data;
  dravin_test::report_recorder rec;
  EXPECT_FALSE(v->drag_element(loose, d, mode));
  EXPECT_TRUE(rec.only("!vsrc.empty()"));
  EXPECT_EQ(v->drags.size(), 0);
}

// Snapshots drawn into recording graphics: bitmaps are made, their sizes
// checked before any is allocated.
struct snapshot_application : dravin_test::test_application {
  tool::handle<gool::graphics> create_bitmap_graphics(gool::bitmap*, gool::argb) override {
    ++made;
    return new dravin_test::recording_graphics(this, true);
  }
  int made = 0;
};

TEST_F(Gestures, ASnapshotPastTheBoundDragsWithoutAnImage) {
  tool::handle<snapshot_application> app = new snapshot_application;
  v->set_app(app);
  struct row {
    int width, height;
    bool image;
    const char* why;
  } rows[] = {
      {300, 40, true, "a box's border box"},
      {4096, 4096, true, "at the bound"},
      {4097, 4096, false, "past it: no bitmap is made"},
      {65536, 65537, false, "pixels that wrap to 65536 in 32 bits"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    tool::handle<html::document> page =
        dravin_test::parse("<body style='margin:0'><div id=big style='width:" + std::to_string(r.width) +
                           "px; height:" + std::to_string(r.height) + "px'></div></body>");
    v->set_doc(page);
    page->ensure_subtree_styles(v);
    page->set_height(v, page->set_width(v, 800));
    html::element* box = page->find_by_id(u"big");
    ASSERT_EQ(box->dim().x, r.width);
    v->drags.clear();
    app->made = 0;
    uint32_t mode = 1;
    tool::handle<html::clipboard::data> d = new html::clipboard::data;
    EXPECT_TRUE(v->drag_element(box, d, mode));
    ASSERT_EQ(v->drags.size(), 1);
    EXPECT_EQ(bool(v->drags[0].image), r.image);
    EXPECT_EQ(app->made, r.image ? 1 : 0);
    if (r.image) EXPECT_EQ(v->drags[0].image->dimension(), (gool::geom::size_t<int>(r.width, r.height)));
    v->drags.clear();
    v->set_doc(nullptr);
    page->set_view(nullptr);
  }
  v->set_doc(doc);
  v->set_app(nullptr);
}

}  // namespace
