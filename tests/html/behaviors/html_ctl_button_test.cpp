// The button family through the headless view: mouse, key and focus input
// routed by the view to "button", "check", "toggle", "radio", "switch",
// "clickable" and "label", and the behavior events they post, read at the
// document in the order the view delivers them ("change" sent at once,
// the posted ones at the next idle step).
#include "engine/html/behaviors/forms/html_ctl_button.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/view/html_view.h"
#include "tests/support/input_fixture.h"

namespace {

using namespace html;
using dravin_test::InputFixture;

std::string id_of(element* e) { return e ? std::string(tool::to_utf8(e->get_id_attr()).c_str()) : "-"; }

// Logs every behavior event that reaches the document while bubbling as
// "name@target:reason", with "!" when a handler below took it; a "change"
// gets DEFAULT_PREVENTED when `refuse_change` is set.
class behavior_log : public ctl {
 public:
  explicit behavior_log(std::vector<std::string>* log) : log(log) {}
  bool on_behavior_event(view&, element*, event_behavior& evt) override {
    if (evt.is_sinking()) return false;
    const uint32_t code = evt.event_code();
    if (code != 0 && code != 1 && code != 2 && code != 23) return false;
    std::string name = tool::to_utf8(evt.event_name()).c_str();
    if (code == 1) name = "press";  // "click" and "press" share nothing, but name both plainly
    log->push_back(name + "@" + id_of(evt.target) + ":" + std::to_string(evt.reason) + (evt.is_handled() ? "!" : ""));
    if (code == 23 && refuse_change) evt.prevent_default();
    return false;
  }
  std::vector<std::string>* log;
  bool refuse_change = false;
};

class Buttons : public InputFixture {
 public:
  void SetUp() override { behavior::init_button_behaviors(); }
  void TearDown() override {
    InputFixture::TearDown();
    ctl_factory::reset_registry();
  }
  // Shows the markup and gives each "id=behavior" pair its behavior.
  void page(const std::string& markup, const std::vector<std::pair<const char*, const char*>>& behaviors) {
    show(markup);
    events_log = new behavior_log(&events);
    events_log->next = doc->behaviors;
    doc->behaviors = events_log.ptr();
    for (const auto& b : behaviors) give(b.first, b.second);
  }
  // The behavior through the element's style, as style sheets name it, so
  // that it stays when the element is styled again.
  void give(const char* id, const char* name) {
    element* e = el(id);
    e->attributes.set(symbol_v(ATTR_STYLE), tool::ustring(u"behavior: ") + tool::ustring(tool::string(name)));
    e->reset_style();
    e->used_style(v);
    EXPECT_TRUE(e->find_behavior(tool::make_slice(name))) << id;
  }
  bool mouse(uint32_t cmd, int x, int y, uint32_t buttons = 1) { return v->on_mouse(cmd, buttons, 0, pointi(x, y), 4); }
  bool key(uint32_t cmd, uint32_t code, uint32_t keys = 0) { return v->on_key(cmd, code, keys, tool::int_v()); }
  // Delivers the posted events.
  void idle() { v->on_idle(); }
  // "P" pressed, "H" hover, "A" active, "F" focused: the element's marks.
  std::string marks(element* e) {
    std::string s;
    if (e->state.is_pressed()) s += "P";
    if (e->state.is_hover()) s += "H";
    if (e->state & STATE_ACTIVE) s += "A";
    if (v->get_focus_element() == e) s += "F";
    return s;
  }
  // "checked", "unchecked", "mixed" or "none".
  static std::string box(element* e) {
    if (e->state.is_checked()) return "checked";
    if (e->state.is_unchecked()) return "unchecked";
    if (e->state.is_empty()) return "mixed";
    return "none";
  }
  std::vector<std::string> take() {
    idle();
    std::vector<std::string> out;
    out.swap(events);
    return out;
  }

  tool::handle<behavior_log> events_log;
  std::vector<std::string> events;
};

using list = std::vector<std::string>;

// --- push buttons -------------------------------------------------------------------------------

// The mouse on a button, step by step: the marks after each step, and the
// events of the whole sequence. The release clicks only while the button
// is still pressed; leaving it with the button held (mouse-leave) cancels.
TEST_F(Buttons, MouseSequences) {
  struct step {
    uint32_t cmd;
    int x;
    uint32_t buttons;
    const char* marks;
  };
  struct row {
    const char* why;
    std::vector<step> steps;
    list events;
  } rows[] = {
      {"press and release", {{2, 20, 0, "H"}, {4, 20, 1, "PHAF"}, {3, 20, 1, "HF"}}, {"press@b:0", "click@b:1"}},
      {"out and back in with the button held",
       {{2, 20, 0, "H"}, {4, 20, 1, "PHAF"}, {2, 200, 1, "F"}, {2, 20, 1, "HAF"}, {3, 20, 1, "HF"}},
       {"press@b:0"}},
      {"a double click presses once more and clicks no more",
       {{2, 20, 0, "H"}, {4, 20, 1, "PHAF"}, {3, 20, 1, "HF"}, {5, 20, 1, "HAF"}, {3, 20, 1, "HF"}},
       {"press@b:0", "click@b:1", "press@b:0"}},
      {"the second button only focuses", {{2, 20, 0, "H"}, {4, 20, 2, "HF"}, {3, 20, 2, "HF"}}, {}},
  };
  for (const row& r : rows) {
    page("<div id=p><button id=b>OK</button><div id=far></div></div>", {{"b", "button"}});
    v->hits = {{el("p"), recti(0, 0, 400, 100)}, {el("b"), recti(10, 10, 60, 40)}};
    element* b = el("b");
    for (const step& s : r.steps) {
      mouse(s.cmd, s.x, 20, s.buttons);
      EXPECT_EQ(marks(b), s.marks) << r.why << ", after " << s.cmd << " at " << s.x;
    }
    EXPECT_EQ(take(), r.events) << r.why;
    TearDown();
    SetUp();
  }
}

// Keys on a focused button: Space and Enter (the keypad's Enter by its
// extended mark, or its own code) press and release; a modifier keeps
// the key away; an auto-repeated key-down presses again.
TEST_F(Buttons, KeySequences) {
  struct press {
    uint32_t cmd;
    uint32_t code;
    uint32_t keys;
  };
  struct row {
    const char* why;
    std::vector<press> keys;
    list events;
    const char* marks;
  } rows[] = {
      {"Space", {{0, 32, 0}, {1, 32, 0}}, {"press@b:1", "click@b:1"}, "F"},
      {"Space then Enter, then their key-ups",
       {{0, 32, 0}, {0, 257, 0}, {1, 257, 0}, {1, 32, 0}},
       {"press@b:1", "press@b:1", "click@b:1"},
       "F"},
      {"Ctrl+Space and Shift+Enter", {{0, 32, 1}, {1, 32, 1}, {0, 257, 2}, {1, 257, 2}}, {}, "F"},
      {"keypad Enter", {{0, 257, 0x20}, {1, 257, 0x20}}, {"press@b:1", "click@b:1"}, "F"},
      {"keypad Enter by its own code", {{0, 335, 0}, {1, 335, 0}}, {"press@b:1", "click@b:1"}, "F"},
      {"auto-repeat",
       {{0, 32, 0}, {0, 32, 0}, {0, 32, 0}, {1, 32, 0}},
       {"press@b:1", "press@b:1", "press@b:1", "click@b:1"},
       "F"},
      {"held down", {{0, 32, 0}}, {"press@b:1"}, "PAF"},
      {"a key-up of another key", {{0, 32, 0}, {1, 257, 0}}, {"press@b:1"}, "PAF"},
  };
  for (const row& r : rows) {
    page("<div id=p><button id=b>OK</button></div>", {{"b", "button"}});
    element* b = el("b");
    v->set_focus_element(b, FOCUS_BY_PROGRAM, false);
    for (const press& k : r.keys) key(k.cmd, k.code, k.keys);
    EXPECT_EQ(take(), r.events) << r.why;
    EXPECT_EQ(marks(b), r.marks) << r.why;
    tool::value held;
    b->behaviors->get_value(*v, b, held);
    EXPECT_EQ(held.get_bool(), std::string(r.marks).find('P') != std::string::npos) << r.why;
    TearDown();
    SetUp();
  }
}

// Losing the focus while Space is held cancels the click.
TEST_F(Buttons, BlurCancelsTheClick) {
  page("<div id=p><button id=b>OK</button><button id=c>No</button></div>", {{"b", "button"}, {"c", "button"}});
  v->set_focus_element(el("b"), FOCUS_BY_PROGRAM, false);
  key(0, 32);
  v->set_focus_element(el("c"), FOCUS_BY_PROGRAM, false);
  EXPECT_FALSE(el("b")->state.is_pressed());
  key(1, 32);
  EXPECT_EQ(take(), (list{"press@b:1"}));
}

// A clickable inside a button: its press is sent at once, its click is
// posted and stops, handled, at the button; the button itself still takes
// the press.
TEST_F(Buttons, ClickableInsideButton) {
  page("<div id=p><div id=b><span id=c>x</span> OK</div></div>", {{"b", "button"}, {"c", "clickable"}});
  v->hits = {{el("p"), recti(0, 0, 400, 100)}, {el("b"), recti(10, 10, 90, 40)}, {el("c"), recti(12, 12, 30, 38)}};
  mouse(2, 20, 20, 0);
  mouse(4, 20, 20);
  EXPECT_EQ(events, (list{"press@c:0"})) << "sent during the mouse-down";
  mouse(3, 20, 20);
  EXPECT_EQ(take(), (list{"press@c:0", "press@b:0", "click@c:0!"}));
}

// Right and Left move the focus among the focusable, displayed, enabled
// elements under the parent, wrapping; not on a DIV with the behavior.
TEST_F(Buttons, ArrowsMoveTheFocus) {
  page(
      "<div id=p><button id=b1>1</button><button id=b2>2</button><button id=off disabled>3</button>"
      "<div id=d>4</div><span id=t tabindex=0>5</span></div>",
      {{"b1", "button"}, {"b2", "button"}, {"off", "button"}, {"d", "button"}});
  struct row {
    const char* from;
    uint32_t code;
    bool handled;
    const char* to;
  } rows[] = {
      {"b1", 262, true, "b2"}, {"b2", 262, true, "d"}, {"b1", 263, true, "t"},
      {"d", 262, false, "d"},  {"d", 263, false, "d"},
  };
  for (const row& r : rows) {
    v->set_focus_element(el(r.from), FOCUS_BY_PROGRAM, false);
    event_key k(el(r.from), 0, r.code, 0);
    EXPECT_EQ(el(r.from)->behaviors->on_key(*v, el(r.from), k), r.handled) << r.from << " " << r.code;
    EXPECT_EQ(id_of(v->get_focus_element()), r.to) << r.from << " " << r.code;
  }
  EXPECT_TRUE(events.empty());
}

// The activation request and the native click method click the button.
TEST_F(Buttons, ActivationAndClickMethod) {
  page("<div id=p><button id=b>OK</button></div>", {{"b", "button"}});
  element* b = el("b");
  event_behavior activate(b, b, html::EVENT_ACTIVATION_REQUEST, 0);
  EXPECT_TRUE(v->send_event(activate));
  method_params click;
  EXPECT_TRUE(b->dispatch_to_behaviors(v, click));
  EXPECT_EQ(take(), (list{"click@b:1", "click@b:1"}));
}

// An INPUT without children shows its "value" as a TEXT caption; an empty
// value adds nothing, nor does an INPUT with content.
TEST_F(Buttons, InputCaption) {
  page("<div><input id=a value=OK><input id=b value=\"\"><input id=c value=X><button id=d value=Y></button></div>",
       {{"a", "button"}, {"b", "button"}, {"d", "button"}});
  element* a = el("a");
  ASSERT_EQ(a->children.size(), 1);
  ASSERT_TRUE(a->first_element_child());
  EXPECT_EQ(a->first_element_child()->tag.val(), int(tag::T_TEXT));
  EXPECT_EQ(std::string(tool::to_utf8(a->get_text()).c_str()), "OK");
  EXPECT_EQ(el("b")->children.size(), 0);
  EXPECT_EQ(el("d")->children.size(), 0);
  EXPECT_TRUE(a->flags.layout_bits & LF_BUTTON_HOST);
  a->detach_behaviors(v);
  EXPECT_FALSE(a->flags.layout_bits & LF_BUTTON_HOST);
}

// --- check boxes and toggles ----------------------------------------------------------------------

// The "checked" texts in both modes, the state after each of three clicks,
// the value and the emptiness at the start.
TEST_F(Buttons, CheckBoxStates) {
  struct row {
    const char* attrs;
    const char* start;
    const char* after_clicks[3];
    const char* empty;
  } rows[] = {
      {"", "none", {"checked", "unchecked", "checked"}, "no"},
      {"checked", "checked", {"unchecked", "checked", "unchecked"}, "no"},
      {"checked=true", "checked", {"unchecked", "checked", "unchecked"}, "no"},
      {"checked=' true '", "checked", {"unchecked", "checked", "unchecked"}, "no"},
      {"checked=false", "unchecked", {"checked", "unchecked", "checked"}, "no"},
      {"checked=checked", "none", {"checked", "unchecked", "checked"}, "no"},
      {"checked=null", "none", {"checked", "unchecked", "checked"}, "no"},
      {"mixed checked", "checked", {"unchecked", "mixed", "checked"}, "no"},
      {"mixed checked=false", "none", {"mixed", "checked", "unchecked"}, "no"},
      {"mixed checked=undefined", "mixed", {"checked", "unchecked", "mixed"}, "yes"},
      {"mixed checked=null", "mixed", {"checked", "unchecked", "mixed"}, "yes"},
      {"mixed checked=yes", "none", {"mixed", "checked", "unchecked"}, "no"},
  };
  for (const row& r : rows) {
    page(std::string("<div><input type=checkbox id=c ") + r.attrs + "></div>", {{"c", "check"}});
    element* c = el("c");
    EXPECT_EQ(box(c), r.start) << r.attrs;
    bool empty = false;
    EXPECT_TRUE(c->behaviors->is_empty(c, empty));
    EXPECT_EQ(empty ? "yes" : "no", std::string(r.empty)) << r.attrs;
    EXPECT_EQ(bool(c->effective_state() & STATE_EMPTY), empty) << r.attrs << ": :empty follows";
    for (int i = 0; i < 3; ++i) {
      method_params click;
      c->dispatch_to_behaviors(v, click);
      EXPECT_EQ(box(c), r.after_clicks[i]) << r.attrs << " click " << i + 1;
    }
    TearDown();
    SetUp();
  }
}

// Values: the typed "value" while checked, undefined (with a value) or
// false while unchecked, null while mixed; a state set before the attach
// wins over the attribute.
TEST_F(Buttons, CheckBoxValues) {
  page(
      "<div><input id=a value=42 as=integer><input id=b><input id=c mixed checked=null value=7>"
      "<input id=d value=42></div>",
      {{"a", "check"}, {"b", "check"}, {"c", "check"}, {"d", "check"}});
  auto value = [&](const char* id) {
    tool::value out;
    el(id)->behaviors->get_value(*v, el(id), out);
    return out;
  };
  EXPECT_TRUE(value("a").is_undefined()) << "no state leaves the value as it was";
  EXPECT_TRUE(value("c").is_null());
  el("a")->behaviors->set_value(*v, el("a"), tool::value(true));
  EXPECT_EQ(value("a"), tool::value(42));
  el("a")->behaviors->set_value(*v, el("a"), tool::value(false));
  EXPECT_TRUE(value("a").is_undefined());
  el("b")->behaviors->set_value(*v, el("b"), tool::value(1));
  EXPECT_EQ(value("b"), tool::value(true));
  el("b")->behaviors->set_value(*v, el("b"), tool::value(0));
  EXPECT_EQ(value("b"), tool::value(false));
  el("d")->behaviors->set_value(*v, el("d"), tool::value(true));
  EXPECT_EQ(value("d"), tool::value(42)) << "the automatic reading of \"42\"";
  // A string changes the "value" attribute only; null makes a tri-state box
  // mixed; nothing is posted.
  el("d")->behaviors->set_value(*v, el("d"), tool::value(tool::ustring(u"on")));
  EXPECT_EQ(box(el("d")), "checked");
  EXPECT_EQ(value("d"), tool::value(tool::ustring(u"on")));
  el("c")->behaviors->set_value(*v, el("c"), tool::value(true));
  el("c")->behaviors->set_value(*v, el("c"), tool::value());
  EXPECT_EQ(box(el("c")), "mixed");
  EXPECT_TRUE(take().empty());
}

TEST_F(Buttons, CheckBoxStateSetBeforeAttach) {
  show("<div><input id=a checked=true><input id=b checked=false></div>");
  el("a")->set_state(v, STATE_UNCHECKED);
  el("b")->set_state(v, STATE_CHECKED);
  give("a", "check");
  give("b", "check");
  EXPECT_EQ(box(el("a")), "unchecked");
  EXPECT_EQ(box(el("b")), "checked");
}

// A click sends "change" at once, then posts "input" and "click"; a
// "change" handler that refuses it drops the "input".
TEST_F(Buttons, CheckBoxEventOrder) {
  for (bool refuse : {false, true}) {
    page("<div id=p><input id=c></div>", {{"c", "check"}});
    events_log->refuse_change = refuse;
    v->set_focus_element(el("c"), FOCUS_BY_PROGRAM, false);
    key(0, 32);
    idle();
    events.clear();
    key(1, 32);
    EXPECT_EQ(events, (list{"change@c:1"})) << "sent while the key is handled";
    EXPECT_EQ(box(el("c")), "checked");
    const list want = refuse ? list{"change@c:1", "click@c:1"} : list{"change@c:1", "input@c:1", "click@c:1"};
    EXPECT_EQ(take(), want) << refuse;
    TearDown();
    SetUp();
  }
}

// A toggle's value is that of its options; a value equal to an option's
// selects the state; its width is its widest child's.
TEST_F(Buttons, Toggle) {
  page(
      "<div><toggle id=t value=on><option value=off style='width:40px'>Off</option>"
      "<option value=on style='width:35px; padding-left:10px; padding-right:10px'>On</option></toggle>"
      "<toggle id=e></toggle><toggle id=s checked value=off><option value=off>a</option>"
      "<option value=on>b</option></toggle></div>",
      {{"t", "toggle"}, {"e", "toggle"}, {"s", "toggle"}});
  element* t = el("t");
  auto value = [&](element* e) {
    tool::value out;
    e->behaviors->get_value(*v, e, out);
    return std::string(tool::to_utf8(out.to_string()).c_str());
  };
  EXPECT_EQ(box(t), "checked") << "its \"value\" names option 1";
  EXPECT_EQ(value(t), "on");
  t->behaviors->set_value(*v, t, tool::value(tool::ustring(u"off")));
  EXPECT_EQ(box(t), "unchecked");
  EXPECT_EQ(value(t), "off");
  t->behaviors->set_value(*v, t, tool::value(tool::ustring(u"on")));
  EXPECT_EQ(box(t), "checked");
  t->behaviors->set_value(*v, t, tool::value(tool::ustring(u"maybe")));
  EXPECT_EQ(box(t), "checked");
  EXPECT_EQ(std::string(tool::to_utf8(t->attributes.get(symbol_v(ATTR_VALUE))).c_str()), "maybe");
  EXPECT_EQ(box(el("s")), "checked") << "a state it had wins over its \"value\"";
  method_params click;
  t->dispatch_to_behaviors(v, click);
  EXPECT_EQ(value(t), "off");
  int w = 0;
  EXPECT_TRUE(t->behaviors->get_intrinsic_width(*v, t, w));
  EXPECT_EQ(w, 55);
  EXPECT_TRUE(el("e")->behaviors->get_intrinsic_width(*v, el("e"), w));
  EXPECT_EQ(w, 150);
}

// --- radios and switches --------------------------------------------------------------------------

// Clicking a radio checks it and unchecks its group only: a group is the
// name within the nearest form, fieldset, popup or body (the whole subtree
// of it, fieldsets inside a form included); an unnamed radio
// unchecks the radios of its tag under its parent, named or not; a radio
// and a switch of one name stay apart.
TEST_F(Buttons, RadioGroups) {
  page(
      "<body id=body>"
      "<form id=f1><input id=a1 name=g checked><input id=a2 name=g></form>"
      "<form id=f2><input id=b1 name=g checked><input id=b2 name=g>"
      "<fieldset><input id=c1 name=g checked><input id=c2 name=g></fieldset>"
      "<fieldset><input id=d1 name=g checked></fieldset></form>"
      "<div id=pop><input id=p1 name=g checked><input id=p2 name=g></div>"
      "<div><input id=s1 name=k checked><input id=r1 name=k checked></div>"
      "<div><input id=n1 name=x checked><input id=n2 checked><input id=u1></div>"
      "</body>",
      {{"a1", "radio"},
       {"a2", "radio"},
       {"b1", "radio"},
       {"b2", "radio"},
       {"c1", "radio"},
       {"c2", "radio"},
       {"d1", "radio"},
       {"p1", "radio"},
       {"p2", "radio"},
       {"s1", "switch"},
       {"r1", "radio"},
       {"n1", "radio"},
       {"n2", "radio"},
       {"u1", "radio"}});
  el("pop")->state.set_popup(true);
  auto checked = [&]() {
    std::string s;
    for (const char* id : {"a1", "a2", "b1", "b2", "c1", "c2", "d1", "p1", "p2", "s1", "r1", "n1", "n2", "u1"})
      if (el(id)->state.is_checked()) s += std::string(id) + " ";
    return s;
  };
  EXPECT_EQ(checked(), "a1 b1 c1 d1 p1 s1 r1 n1 n2 ") << "attaching unchecks nothing";
  struct row {
    const char* click;
    const char* checked;
  } rows[] = {
      {"a2", "a2 b1 c1 d1 p1 s1 r1 n1 n2 "},  // the other form keeps its own
      {"c2", "a2 b1 c2 d1 p1 s1 r1 n1 n2 "},  // a fieldset is a group of its own
      {"b2", "a2 b2 p1 s1 r1 n1 n2 "},        // the form's group reaches into its fieldsets
      {"p2", "a2 b2 p2 s1 r1 n1 n2 "},        // the popup is its own group
      {"r1", "a2 b2 p2 s1 r1 n1 n2 "},        // a checked radio stays checked; the switch s1 is apart
      {"u1", "a2 b2 p2 s1 r1 u1 "},           // unnamed: every radio of its tag under the parent
  };
  for (const row& r : rows) {
    method_params click;
    el(r.click)->dispatch_to_behaviors(v, click);
    EXPECT_EQ(checked(), r.checked) << r.click;
  }
  // Only a change of state posts "input"; the checked r1 posted "click" only.
  const list got = take();
  int inputs = 0;
  for (const std::string& e : got) inputs += e.rfind("input@", 0) == 0;
  EXPECT_EQ(inputs, 5);
  // Values: a checked radio without "value" is true, an unchecked one undefined;
  // true through the value checks silently, false unchecks only it.
  tool::value out;
  el("u1")->behaviors->get_value(*v, el("u1"), out);
  EXPECT_EQ(out, tool::value(true));
  el("n1")->behaviors->get_value(*v, el("n1"), out);
  EXPECT_TRUE(out.is_undefined());
  el("a1")->behaviors->set_value(*v, el("a1"), tool::value(true));
  el("b2")->behaviors->set_value(*v, el("b2"), tool::value(false));
  EXPECT_EQ(checked(), "a1 p2 s1 r1 u1 ");
  EXPECT_TRUE(take().empty());
}

// "checked" reads as a boolean: "yes" checks, "off" does not.
TEST_F(Buttons, RadioCheckedWords) {
  page("<div><input id=y checked=yes><input id=o checked=off><input id=v name=q value=7 checked></div>",
       {{"y", "radio"}, {"o", "radio"}, {"v", "radio"}});
  EXPECT_EQ(box(el("y")), "checked");
  EXPECT_EQ(box(el("o")), "none");
  tool::value out;
  el("v")->behaviors->get_value(*v, el("v"), out);
  EXPECT_EQ(out, tool::value(7));
}

// A switch checks itself on the press: "press", then "change" and "input",
// then "click" at the release; leaving it before the release keeps it
// checked without a "click".
TEST_F(Buttons, SwitchCheckedOnPress) {
  for (bool leave : {false, true}) {
    page("<div id=p><span id=s name=m></span><span id=t name=m checked></span></div>",
         {{"s", "switch"}, {"t", "switch"}});
    v->hits = {{el("p"), recti(0, 0, 400, 100)}, {el("s"), recti(10, 10, 60, 40)}};
    mouse(2, 20, 20, 0);
    mouse(4, 20, 20);
    EXPECT_EQ(box(el("s")), "checked") << leave;
    EXPECT_EQ(box(el("t")), "unchecked") << leave;
    if (leave) mouse(2, 200, 20);
    mouse(3, leave ? 200 : 20, 20);
    const list want = leave ? list{"change@s:0", "press@s:0", "input@s:0"}
                            : list{"change@s:0", "press@s:0", "input@s:0", "click@s:1"};
    EXPECT_EQ(take(), want) << leave;
    TearDown();
    SetUp();
  }
}

// --- clickable and labels -------------------------------------------------------------------------

// A clickable's press leaves the focus where it was.
TEST_F(Buttons, ClickableKeepsTheFocus) {
  page("<div id=p><button id=b>OK</button><span id=c>tool</span></div>", {{"b", "button"}, {"c", "clickable"}});
  v->hits = {{el("p"), recti(0, 0, 400, 100)}, {el("c"), recti(100, 10, 160, 40)}};
  v->set_focus_element(el("b"), FOCUS_BY_PROGRAM, false);
  mouse(2, 120, 20, 0);
  mouse(4, 120, 20);
  EXPECT_EQ(events, (list{"press@c:0"}));
  mouse(3, 120, 20);
  EXPECT_EQ(id_of(v->get_focus_element()), "b");
  EXPECT_EQ(take(), (list{"press@c:0", "click@c:0"}));
  // The activation request clicks with reason 2, the click method with 0.
  event_behavior activate(el("c"), el("c"), html::EVENT_ACTIVATION_REQUEST, 0);
  v->send_event(activate);
  method_params click;
  el("c")->dispatch_to_behaviors(v, click);
  EXPECT_EQ(take(), (list{"click@c:2", "click@c:0"}));
}

// A label by "for" and by its child control: hovering it hovers the
// target, its press makes the target active, its release clicks the
// target (or focuses one that takes no click). A disabled target is not
// clicked and is not left active; a release without a press clicks
// nothing.
TEST_F(Buttons, Labels) {
  page(
      "<div id=p><label id=l1 for=box>Box</label><input id=box>"
      "<label id=l2><input id=inner> inner</label>"
      "<label id=l3 for=field>Field</label><input id=field tabindex=0>"
      "<label id=l4 for=off>Off</label><input id=off disabled>"
      "<label id=l5 for=nothing>none</label></div>",
      {{"l1", "label"},
       {"box", "check"},
       {"l2", "label"},
       {"inner", "check"},
       {"l3", "label"},
       {"l4", "label"},
       {"off", "check"},
       {"l5", "label"}});
  v->hits = {{el("p"), recti(0, 0, 800, 100)},   {el("l1"), recti(0, 0, 50, 20)},
             {el("l2"), recti(100, 0, 150, 20)}, {el("l3"), recti(200, 0, 250, 20)},
             {el("l4"), recti(300, 0, 350, 20)}, {el("l5"), recti(400, 0, 450, 20)}};
  struct row {
    int x;
    const char* target;
    const char* marks_while_pressed;
    const char* result;
  } rows[] = {
      {10, "box", "HA", "checked"},
      {110, "inner", "HA", "checked"},
      {210, "field", "HA", "focus"},
      {310, "off", "HA", "none"},
  };
  for (const row& r : rows) {
    element* t = el(r.target);
    mouse(2, r.x, 10, 0);
    EXPECT_TRUE(t->state.is_hover()) << r.target;
    mouse(4, r.x, 10);
    EXPECT_EQ(std::string(t->state.is_hover() ? "H" : "") + ((t->state & STATE_ACTIVE) ? "A" : ""),
              r.marks_while_pressed)
        << r.target;
    mouse(3, r.x, 10);
    EXPECT_FALSE(t->state & STATE_ACTIVE) << r.target << ": the release takes \"active\" away";
    if (std::string(r.result) == "focus")
      EXPECT_EQ(id_of(v->get_focus_element()), "field");
    else
      EXPECT_EQ(box(t), r.result) << r.target;
    // A second release without a press clicks nothing.
    mouse(3, r.x, 10);
    if (std::string(r.result) == "checked") EXPECT_EQ(box(t), "checked") << r.target;
    mouse(2, 700, 50, 0);
    EXPECT_FALSE(t->state.is_hover()) << r.target;
  }
  // Pressed over a label and dragged off it: the target is active no more.
  mouse(2, 310, 10, 0);
  mouse(4, 310, 10);
  mouse(2, 700, 50);
  EXPECT_FALSE(el("off")->state & STATE_ACTIVE);
  EXPECT_FALSE(el("l4")->state.is_pressed());
  // No target: every mouse event is declined.
  event_mouse m(el("l5"), 4, pointi(), 1, 0, 4);
  EXPECT_FALSE(el("l5")->behaviors->on_mouse(*v, el("l5"), m));
  const list got = take();
  EXPECT_EQ(std::count(got.begin(), got.end(), "click@box:1"), 1);
  EXPECT_EQ(std::count(got.begin(), got.end(), "click@inner:1"), 1);
}

}  // namespace
