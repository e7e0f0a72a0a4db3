// The numeric inputs through the headless view: the parts they build, how
// each kind shows its number, validity, stepping by keys, wheel and
// buttons, a "changing" handler, and settings that are no numbers. The
// caption is edited by the "edit" behavior, as the master sheet has it.
#include "engine/html/behaviors/forms/html_ctl_numeric.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/behaviors/editors/html_ctl_edit.h"
#include "engine/html/behaviors/editors/html_ctl_textarea.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/view/html_view.h"
#include "tests/support/input_fixture.h"

namespace {

using namespace html;
using dravin_test::InputFixture;

std::string utf8(const tool::ustring& s) { return std::string(tool::to_utf8(s).c_str()); }

// Logs "input" (4) as it reaches the document; answers "changing" (3)
// with `replacement` when that is defined.
class numeric_log : public ctl {
 public:
  explicit numeric_log(std::vector<std::string>* log) : ctl(EVENT_GROUP_BEHAVIOR), log(log) {}
  bool on_behavior_event(view&, element*, event_behavior& evt) override {
    if (evt.is_sinking()) return false;
    const uint32_t code = evt.event_code();
    if (code == 3 && replacement.is_defined()) evt.data = replacement;
    if (code == 3 || code == 4)
      log->push_back(std::string(code == 3 ? "changing:" : "input:") + std::to_string(evt.reason));
    return false;
  }
  std::vector<std::string>* log;
  tool::value replacement;
};

class Numbers : public InputFixture {
 public:
  void SetUp() override {
    behavior::init_text_inputs();
    behavior::init_numeric_behaviors();
  }
  void TearDown() override {
    InputFixture::TearDown();
    ctl_factory::reset_registry();
  }
  element* number(const char* kind, const std::string& attrs, const std::string& content = "") {
    show("<style>caption { behavior: edit; }</style><div id=n " + attrs + ">" + content + "</div>");
    logger = new numeric_log(&log);
    logger->next = doc->behaviors;
    doc->behaviors = logger.ptr();
    element* n = el("n");
    n->attributes.set(symbol_v(ATTR_STYLE), tool::ustring(u"behavior: ") + tool::ustring(tool::string(kind)));
    n->reset_style();
    n->used_style(v);
    v->set_focus_element(n, FOCUS_BY_PROGRAM, false);
    log.clear();
    return n;
  }
  std::string caption_text() {
    element* c = el("n")->first_element_child();
    return c ? utf8(c->get_text()) : "-";
  }
  // The children's tags and classes, "caption button.plus button.minus".
  std::string parts() {
    std::string s;
    for (element* c = el("n")->first_element_child(); c; c = c->next_element_sibling()) {
      if (!s.empty()) s += " ";
      s += std::string(tag::symbol_name(c->tag).c_str());
      const tool::ustring cls = c->attributes.get(symbol_v(ATTR_CLASS));
      if (cls.length()) s += "." + utf8(cls);
    }
    return s;
  }
  std::string value() {
    tool::value out;
    v->get_element_value(el("n"), out, 0);
    if (out.is_undefined()) return "undefined";
    return utf8(out.to_string()) + (out.is_float() ? "f" : "");
  }
  std::string states() {
    const uint64_t s = el("n")->state;
    std::string out = (s & STATE_INVALID) ? "invalid" : "valid";
    if (s & STATE_EMPTY) out += " empty";
    return out;
  }
  bool key(uint32_t code) { return v->on_key(0, code, 0, tool::int_v()); }
  std::vector<std::string> events() {
    v->on_idle();
    std::vector<std::string> out;
    out.swap(log);
    return out;
  }
  tool::handle<numeric_log> logger;
};

// Each kind's parts, caption and value at attach, then after one ArrowUp.
TEST_F(Numbers, KindsShowAndStepTheirNumbers) {
  struct row {
    const char* why;
    const char* kind;
    const char* attrs;
    const char* parts;
    const char* shown;
    const char* value;
    const char* after_up;
  } rows[] = {
      {"integer: clamped at max", "integer", "min=-100 max=100 step=1 value=100", "caption button.plus button.minus",
       "100", "100", "100"},
      {"decimal: fraction digits of the step", "decimal", "step=0.25 value=3", "caption button.plus button.minus",
       "3.00", "3.0f", "3.25"},
      {"number: within 0.00001 of a whole number", "number", "value=2.000001", "caption", "2", "2", "2"},
      {"number: a fraction stays", "number", "value=2.5 step=1", "caption button.plus button.minus", "2.5", "2.5f",
       "3.5"},
      {"no step: a caption only, and keys do nothing", "integer", "value=7", "caption", "7", "7", "7"},
      {"an empty caption", "integer", "step=1", "caption button.plus button.minus", "", "undefined", "1"},
      {"a step that is no JSON number steps nothing", "number", "step={ value=4", "caption button.plus button.minus",
       "4", "4", "4"},
      {"a value that is no number shows nothing", "decimal", "value=abc step=1", "caption button.plus button.minus", "",
       "undefined", "1.0"},
      {"integers beyond 32 bits saturate", "integer", "value=9000000000", "caption", "2147483647", "2147483647",
       "2147483647"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    number(r.kind, r.attrs);
    EXPECT_EQ(parts(), r.parts);
    EXPECT_EQ(caption_text(), r.shown);
    EXPECT_EQ(value(), r.value);
    key(KEY_ARROW_UP);
    EXPECT_EQ(caption_text(), r.after_up);
    TearDown();
    SetUp();
  }
}

// "maxlength" of an integer's caption; validity against the bounds; the
// empty state.
TEST_F(Numbers, ValidityAndEmptiness) {
  element* n = number("integer", "min=-100 max=100 step=1");
  EXPECT_EQ(utf8(n->first_element_child()->attributes.get(symbol_v(ATTR_MAXLENGTH))), "4");
  EXPECT_EQ(states(), "valid empty");
  struct row {
    tool::value given;
    const char* states;
  } rows[] = {
      {tool::value(150), "invalid"},
      {tool::value(5), "valid"},
      {tool::value(-101), "invalid"},
      {tool::value(), "valid empty"},
  };
  for (const row& r : rows) {
    v->set_element_value(n, r.given, 0);
    EXPECT_EQ(states(), r.states) << utf8(r.given.to_string()) << " shown as " << caption_text();
  }
  EXPECT_EQ(events(), std::vector<std::string>{}) << "setting the value posts nothing";
}

// A step sends "changing" first; its handler's value is the one shown;
// "input" follows only when the value changed. The buttons step by their
// "press" (reason 2), the wheel by its direction (reason 0).
TEST_F(Numbers, ChangingButtonsAndWheel) {
  element* n = number("integer", "min=0 max=100 step=5 value=10");
  logger->replacement = tool::value(42);
  key(KEY_ARROW_UP);
  EXPECT_EQ(caption_text(), "42");
  EXPECT_EQ(events(), (std::vector<std::string>{"changing:1", "input:1"}));
  key(KEY_ARROW_UP);
  EXPECT_EQ(events(), (std::vector<std::string>{"changing:1"})) << "42 again changes nothing";
  logger->replacement = tool::value();
  element* minus = n->first_element_child()->next_element_sibling()->next_element_sibling();
  event_behavior press(minus, minus, 1, 0);
  EXPECT_TRUE(n->find_behavior(tool::make_slice("integer"))->on_behavior_event(*v, n, press));
  EXPECT_EQ(caption_text(), "37");
  EXPECT_EQ(events(), (std::vector<std::string>{"changing:2", "input:2"}));
  event_mouse turn(n, 6, pointi(5, 5), 120, 0, 4);
  EXPECT_TRUE(n->find_behavior(tool::make_slice("integer"))->on_mouse(*v, n, turn));
  EXPECT_EQ(caption_text(), "42");
  key(KEY_ARROW_DOWN);
  EXPECT_EQ(caption_text(), "37");
}

// Markup that already holds the parts keeps them.
// The input is one Tab stop: the caption and buttons it made take no focus.
TEST_F(Numbers, TheInputIsOneTabStop) {
  element* n = number("number", "step=1");
  ASSERT_EQ(parts(), "caption button.plus button.minus");
  bool wrapped = false;
  EXPECT_EQ(v->find_focus_target(0, n, wrapped), n);
  EXPECT_TRUE(wrapped);
  for (element* c = n->first_element_child(); c; c = c->next_element_sibling())
    EXPECT_FALSE(c->is_focusable(v)) << utf8(c->attributes.get(symbol_v(ATTR_CLASS)));
}

TEST_F(Numbers, ExistingPartsStay) {
  number("integer", "step=1 value=3", "<caption>x</caption><button class=up></button><button></button>");
  EXPECT_EQ(parts(), "caption button.up button");
  EXPECT_EQ(caption_text(), "3");
}

}  // namespace
