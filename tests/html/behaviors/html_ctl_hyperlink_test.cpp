// The hyperlink through the headless view: keys and the mouse press and
// release it, a release over it posts "click" (128), which the document
// turns into "navigate" (127); the test's document handler takes that, so
// nothing is loaded. Its value is the resolved "href".
#include "engine/html/behaviors/html_ctl_hyperlink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/view/html_view.h"
#include "tests/support/input_fixture.h"

namespace {

using namespace html;
using dravin_test::InputFixture;

std::string utf8(const tool::ustring& s) { return std::string(tool::to_utf8(s).c_str()); }

// Logs "click" 128 as "click:reason" and takes "navigate" 127, logging
// its URL and target.
class link_log : public ctl {
 public:
  explicit link_log(std::vector<std::string>* log) : ctl(EVENT_GROUP_BEHAVIOR), log(log) {}
  bool on_behavior_event(view&, element*, event_behavior& evt) override {
    if (evt.is_sinking()) return false;
    if (evt.event_code() == 128) log->push_back("click:" + std::to_string(evt.reason));
    if (evt.event_code() != 127) return false;
    log->push_back("navigate:" + utf8(evt.data.get_item(tool::value(tool::ustring(u"url"))).to_string()) + ">" +
                   utf8(evt.data.get_item(tool::value(tool::ustring(u"target"))).to_string()));
    return true;
  }
  std::vector<std::string>* log;
};

class Links : public InputFixture {
 public:
  void SetUp() override { behavior::init_hyperlink_behavior(); }
  void TearDown() override {
    InputFixture::TearDown();
    ctl_factory::reset_registry();
  }
  element* link(const std::string& attrs = "href='page.htm' target=side") {
    show("<div id=p><a id=a " + attrs + ">link</a><span id=far>x</span></div>");
    tool::handle<link_log> logger = new link_log(&log);
    logger->next = doc->behaviors;
    doc->behaviors = logger.ptr();
    element* a = el("a");
    a->attributes.set(symbol_v(ATTR_STYLE), tool::ustring(u"behavior: hyperlink"));
    a->reset_style();
    a->used_style(v);
    v->hits = {{el("p"), recti(0, 0, 400, 100)}, {a, recti(10, 10, 60, 30)}, {el("far"), recti(100, 10, 150, 30)}};
    v->set_focus_element(a, FOCUS_BY_PROGRAM, false);
    log.clear();
    return a;
  }
  std::vector<std::string> events() {
    v->on_idle();
    std::vector<std::string> out;
    out.swap(log);
    return out;
  }
};

using list = std::vector<std::string>;

// Keys on the focused link: Space, Enter and the keypad's Enter click on
// their release; a modifier, or a release of another key, clicks nothing,
// and the link never stays pressed.
TEST_F(Links, Keys) {
  struct key {
    uint32_t cmd, code, keys;
  };
  struct row {
    const char* why;
    std::vector<key> keys;
    list events;
  } rows[] = {
      {"Space", {{0, 32, 0}, {1, 32, 0}}, {"click:1", "navigate:file:///page.htm>side"}},
      {"Enter", {{0, 257, 0}, {1, 257, 0}}, {"click:1", "navigate:file:///page.htm>side"}},
      {"the keypad's Enter, an extended key",
       {{0, 335, 0x20}, {1, 335, 0x20}},
       {"click:1", "navigate:file:///page.htm>side"}},
      {"Space with Ctrl", {{0, 32, 1}, {1, 32, 1}}, {}},
      {"Space with Shift", {{0, 32, 2}, {1, 32, 2}}, {}},
      {"Space down, Enter up", {{0, 32, 0}, {1, 257, 0}, {1, 32, 0}}, {}},
      {"another key", {{0, 65, 0}, {1, 65, 0}}, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    element* a = link();
    for (const key& k : r.keys) v->on_key(k.cmd, k.code, k.keys, tool::int_v());
    EXPECT_FALSE(a->state.is_pressed());
    EXPECT_EQ(events(), r.events);
    TearDown();
    SetUp();
  }
}

// The mouse: a press and a release over the link click; a drag out and a
// release outside do not; a double click is one more press.
TEST_F(Links, Mouse) {
  struct step {
    uint32_t cmd;
    int x;
  };
  struct row {
    const char* why;
    std::vector<step> steps;
    list events;
  } rows[] = {
      {"press and release", {{2, 20}, {4, 20}, {3, 20}}, {"click:0", "navigate:file:///page.htm>side"}},
      {"drag out and release outside", {{2, 20}, {4, 20}, {2, 120}, {3, 120}}, {}},
      {"leaving drops the press, coming back does not renew it", {{2, 20}, {4, 20}, {2, 120}, {2, 20}, {3, 20}}, {}},
      {"a double click clicks again",
       {{2, 20}, {4, 20}, {3, 20}, {5, 20}, {3, 20}},
       {"click:0", "navigate:file:///page.htm>side", "click:0", "navigate:file:///page.htm>side"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    link();
    // Moves after the first carry the held button.
    for (const step& s : r.steps) v->on_mouse(s.cmd, &s == &r.steps[0] ? 0 : 1, 0, pointi(s.x, 20), 4);
    EXPECT_EQ(events(), r.events);
    TearDown();
    SetUp();
  }
}

// The value: "href" resolved against the document; set_value writes or
// removes it. The script method click() (the activation request) clicks
// with reason 2; a disabled link takes no focus.
TEST_F(Links, ValuesActivationAndFocus) {
  struct row {
    const char* href;
    const char* value;
  } rows[] = {
      {"#x", "#x"},
      {"", ""},
      {"other.htm", "file:///pages/other.htm"},
  };
  for (const row& r : rows) {
    element* a = link(std::string("href='") + r.href + "'");
    doc->set_url(tool::url(tool::make_slice("file:///pages/index.htm")));
    tool::value out;
    v->get_element_value(a, out, 0);
    EXPECT_EQ(utf8(out.to_string()), r.value) << r.href;
    TearDown();
    SetUp();
  }
  element* a = link();
  v->set_element_value(a, tool::value(tool::ustring(u"#top")), 0);
  EXPECT_EQ(utf8(a->attributes.get(symbol_v(ATTR_HREF))), "#top");
  v->set_element_value(a, tool::value(), 0);
  EXPECT_FALSE(a->attributes.exists(symbol_v(ATTR_HREF)));
  event_behavior request(a, a, 146, 0);
  EXPECT_TRUE(v->send_event(request));
  EXPECT_EQ(events(), (list{"click:2", "navigate:>side"})) << "no href: the document navigates nowhere";
  ctl* b = a->find_behavior(tool::make_slice("hyperlink"));
  EXPECT_TRUE(b->is_focusable(a));
  a->attributes.set(symbol_v(ATTR_DISABLED), tool::ustring());
  EXPECT_FALSE(b->is_focusable(a));
}

}  // namespace
