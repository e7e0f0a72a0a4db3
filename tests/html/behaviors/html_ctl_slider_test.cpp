// The slider through the headless view: its settings, normalisation, keys,
// pointer and wheel, the buddy and the knob offset, its named methods and
// passport, and the events it posts, read at the document.
#include "engine/html/behaviors/forms/html_ctl_slider.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/view/html_view.h"
#include "tests/support/input_fixture.h"

namespace {

using namespace html;
using dravin_test::InputFixture;

std::string text_of(const tool::value& v) {
  if (v.is_undefined()) return "undefined";
  return std::string(tool::to_utf8(v.to_string()).c_str());
}

// Logs the behavior events that reach the document while bubbling as
// "name@target"; the content changes the buddy makes are left out.
class event_log : public ctl {
 public:
  explicit event_log(std::vector<std::string>* log) : ctl(EVENT_GROUP_BEHAVIOR), log(log) {}
  bool on_behavior_event(view&, element*, event_behavior& evt) override {
    if (evt.is_sinking() || evt.event_code() == 21) return false;
    const std::string id = evt.target ? std::string(tool::to_utf8(evt.target->get_id_attr()).c_str()) : "-";
    log->push_back(std::string(tool::to_utf8(evt.event_name()).c_str()) + "@" + id);
    return false;
  }
  std::vector<std::string>* log;
};

class Sliders : public InputFixture {
 public:
  void SetUp() override { behavior::init_slider_behaviors(); }
  void TearDown() override {
    InputFixture::TearDown();
    ctl_factory::reset_registry();
  }
  // A slider "s" with the attributes, 200 x 20 (20 x 200 when vertical),
  // a buddy "b", and every behavior event logged at the document.
  behavior::slider_ctl* slider(const std::string& attrs, bool vertical = false) {
    show("<div id=s " + attrs + "></div><span id=b>?</span>");
    tool::handle<event_log> logger = new event_log(&log);
    logger->next = doc->behaviors;
    doc->behaviors = logger.ptr();
    element* s = el("s");
    s->attributes.set(symbol_v(ATTR_STYLE), tool::ustring(u"behavior: slider"));
    s->reset_style();
    s->used_style(v);
    s->ensure_layout(v);
    s->set_border_box_dim(vertical ? gool::geom::size_t<int>(20, 200) : gool::geom::size_t<int>(200, 20));
    v->hits = {{s, vertical ? recti(0, 0, 20, 200) : recti(0, 0, 200, 20)}};
    v->set_focus_element(s, FOCUS_BY_PROGRAM, false);
    log.clear();
    return dynamic_cast<behavior::slider_ctl*>(s->find_behavior(tool::make_slice("slider")));
  }
  std::string value() {
    tool::value out;
    v->get_element_value(el("s"), out, 0);
    return text_of(out);
  }
  bool key(uint32_t code, uint32_t keys = 0) {
    const bool down = v->on_key(0, code, keys, tool::int_v());
    v->on_key(1, code, keys, tool::int_v());
    return down;
  }
  bool mouse(uint32_t cmd, int x, int y, uint32_t buttons = 1) { return v->on_mouse(cmd, buttons, 0, pointi(x, y), 4); }
  // The behavior events delivered since the last call, posted ones included.
  std::vector<std::string> events() {
    v->on_idle();
    std::vector<std::string> out;
    out.swap(log);
    return out;
  }
};

// Settings and what normalisation makes of them, then one key.
TEST_F(Sliders, SettingsNormaliseAndStep) {
  struct row {
    const char* why;
    const char* attrs;
    bool vertical;
    const char* start;
    uint32_t key;
    const char* after;
  } rows[] = {
      {"no attributes: 0..100 from 0, an undefined step is 1", "", false, "0", KEY_ARROW_RIGHT, "1"},
      {"a page is a sixth of the range on the integer grid", "", false, "0", KEY_PAGE_DOWN, "17"},
      {"End goes to max", "", false, "0", KEY_END, "100"},
      {"bounds the wrong way round invert the slider", "min=10 max=0 value=4", false, "4", KEY_ARROW_RIGHT, "3"},
      {"the float grid counts from 0, not from min", "min=0.1 max=2 step=0.25 value=0.3", false, "0.25",
       KEY_ARROW_RIGHT, "0.5"},
      {"the integer grid counts from min", "min=3 max=30 step=5 value=9", false, "8", KEY_ARROW_RIGHT, "13"},
      {"a value outside the bounds is held within them", "min=0 max=10 value=50", false, "10", KEY_ARROW_LEFT, "9"},
      {"equal bounds widen to 100", "min=5 max=5", false, "5", KEY_END, "105"},
      {"text that is no number leaves the setting undefined", "min=low max=20 value=x", false, "0", KEY_ARROW_RIGHT,
       "1"},
      {"vertical: ArrowUp increases", "type=vslider value=50", true, "50", KEY_ARROW_UP, "51"},
      {"vertical: ArrowRight is not the slider's", "type=vslider value=50", true, "50", KEY_ARROW_RIGHT, "50"},
      {"vertical by class: Home goes to max", "class='big vertical' value=50", true, "50", KEY_HOME, "100"},
      {"vertical: PageDown goes down a page", "type=vslider value=50", true, "50", KEY_PAGE_DOWN, "33"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    slider(r.attrs, r.vertical);
    EXPECT_EQ(value(), r.start);
    key(r.key);
    EXPECT_EQ(value(), r.after);
    TearDown();
    SetUp();
  }
}

// A key posts "input" (after its synchronous "change") and "click" on its
// down and again on its release, which replaces the pending one; a key
// with a modifier is not the slider's. A step at an end still reports.
TEST_F(Sliders, KeysPostInputThenCommit) {
  slider("min=0 max=10 value=5");
  EXPECT_TRUE(key(KEY_ARROW_RIGHT));
  EXPECT_EQ(events(), (std::vector<std::string>{"change@s", "input@s", "click@s"}));
  EXPECT_FALSE(key(KEY_ARROW_RIGHT, KEY_STATE_CONTROL));
  EXPECT_FALSE(key(KEY_ARROW_LEFT, KEY_STATE_SHIFT));
  EXPECT_EQ(value(), "6");
  EXPECT_EQ(events(), std::vector<std::string>{});
  key(KEY_END);
  events();
  key(KEY_END);
  EXPECT_EQ(value(), "10");
  EXPECT_EQ(events(), (std::vector<std::string>{"change@s", "input@s", "click@s"}));
}

// The pointer: a press on the track sets the value from the press's
// place, a drag follows it, the release commits; a wheel turn is one step
// whatever its notches.
TEST_F(Sliders, PointerAndWheel) {
  struct row {
    const char* why;
    const char* attrs;
    bool vertical;
    int at;
    const char* value;
  } rows[] = {
      {"a press at 50 of 200", "", false, 50, "25"},
      {"inverted: measured from the far end", "inverted=true", false, 50, "75"},
      {"vertical: from the bottom", "type=vslider", true, 50, "75"},
      {"a float slider keeps the fraction", "max=1.0", false, 51, "0.255"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    slider(r.attrs, r.vertical);
    const int x = r.vertical ? 10 : r.at, y = r.vertical ? r.at : 10;
    EXPECT_TRUE(mouse(4, x, y));
    EXPECT_EQ(value(), r.value);
    TearDown();
    SetUp();
  }
  slider("");
  mouse(4, 20, 10);
  mouse(2, 100, 10);
  EXPECT_EQ(value(), "50");
  mouse(3, 100, 10);
  EXPECT_EQ(events(), (std::vector<std::string>{"change@s", "change@s", "input@s", "click@s"}))
      << "the press and the move each send a \"change\"; the second \"input\" replaces the first";
  mouse(6, 100, 10, 120);
  EXPECT_EQ(value(), "51");
  event_mouse turn(el("s"), 6, pointi(100, 10), 3 * 120, 0, 4);
  ctl* s = el("s")->find_behavior(tool::make_slice("slider"));
  ASSERT_TRUE(s->on_mouse(*v, el("s"), turn));
  EXPECT_EQ(value(), "52") << "three notches in one event are one step";
}

// The buddy shows the value as the slider prints it; setting the value
// sends no event; the knob offset follows the value.
TEST_F(Sliders, BuddyKnobOffsetAndSilentValue) {
  behavior::slider_ctl* s = slider("buddy=b min=0 max=10 value=5 type=vslider", true);
  ASSERT_TRUE(s);
  EXPECT_EQ(el("b")->get_text(), u"?") << "an unchanged value at attach writes nothing";
  v->set_element_value(el("s"), tool::value(7), 0);
  EXPECT_EQ(el("b")->get_text(), u"7");
  EXPECT_EQ(events(), std::vector<std::string>{});
  tool::value offset;
  struct row {
    int value;
    const char* offset;
  } rows[] = {{0, "200ppx"}, {5, "100ppx"}, {10, "0ppx"}};
  for (const row& r : rows) {
    v->set_element_value(el("s"), tool::value(r.value), 0);
    ASSERT_TRUE(s->get_style_variable(v, el("s"), gool::symbol("slider-position"), offset));
    EXPECT_EQ(text_of(offset), r.offset) << r.value;
  }
  EXPECT_FALSE(s->get_style_variable(v, el("s"), gool::symbol("other"), offset));
  // A buddy id that names nothing is skipped.
  el("s")->attributes.set(symbol_v(gool::symbol("buddy").id()), tool::ustring(u"nobody"));
  s->buddy = "nobody";
  v->set_element_value(el("s"), tool::value(3), 0);
  EXPECT_EQ(value(), "3");
}

// Named methods and the passport: reads, "sliderRange" with numbers and
// its refusal of strings, property writes that start from the defaults.
TEST_F(Sliders, MethodsAndPassport) {
  behavior::slider_ctl* s = slider("min=0 max=10 value=8");
  ASSERT_TRUE(s);
  tool::value result;
  ASSERT_TRUE(v->call_behavior_method(el("s"), "sliderMax", nullptr, 0, result));
  EXPECT_EQ(text_of(result), "10");
  const tool::value strings[] = {tool::value(tool::ustring(u"0")), tool::value(tool::ustring(u"10"))};
  EXPECT_FALSE(v->call_behavior_method(el("s"), "sliderRange", strings, 2, result));
  const tool::value range[] = {tool::value(0), tool::value(5)};
  ASSERT_TRUE(v->call_behavior_method(el("s"), "sliderRange", range, 2, result));
  EXPECT_EQ(value(), "5");
  ASSERT_TRUE(v->call_behavior_method(el("s"), "step", nullptr, 0, result));
  EXPECT_EQ(text_of(result), "undefined");
  const dravin::om::passport* p = s->asset_get_passport();
  ASSERT_EQ(p->n_properties, 3u);
  tool::value got;
  tool::value none;
  // "max" written with nothing goes back to 100.
  ASSERT_TRUE(p->properties[1].u.accessor.setter(s->as_asset(), reinterpret_cast<dv_value*>(&none)));
  ASSERT_TRUE(p->properties[1].u.accessor.getter(s->as_asset(), reinterpret_cast<dv_value*>(&got)));
  EXPECT_EQ(text_of(got), "100");
}

// Float to integer conversions saturate: integers beyond 32 bits read
// back as the largest (smallest) integer.
TEST_F(Sliders, HugeNumbersSaturate) {
  slider("min=-9000000000 max=9000000000 value=8000000000");
  EXPECT_EQ(value(), "2147483647");
  key(KEY_HOME);
  EXPECT_EQ(value(), "-2147483648");
}

}  // namespace
