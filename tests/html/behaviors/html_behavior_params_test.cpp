// Behavior parameters (attribute or style value, with redirections to
// attributes) and named method calls through the view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/css/html_css_values.h"
#include "engine/html/css/html_style_prop_list.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_element_extras.h"
#include "engine/html/style/html_css_vars.h"
#include "engine/html/style/html_value_readers.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"
#include "platform/window/pl_window.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

using namespace html;

tool::value css(const char16_t* text) {
  tool::value v;
  EXPECT_TRUE(value_from_text(nullptr, tool::make_slice(text), v));
  return v;
}

void set_var(element* e, const char* name, const char16_t* text) {
  own_style_vars(e, true)->set(gool::symbol_of(name), css(text));
}

class Parameters : public ::testing::Test {
 protected:
  void SetUp() override {
    doc = dravin_test::parse("<div id=outer lang=fr><p id=p title=tip maxlength=x rows=4>x</p></div>");
    p = doc->find_by_id(tool::ustring(u"p"));
    outer = doc->find_by_id(tool::ustring(u"outer"));
    ASSERT_TRUE(p && outer);
    set_var(p, "rows", u"9");        // the attribute wins
    set_var(p, "maxlength", u"12");  // the attribute is no number
    set_var(p, "cols", u"20");       // no attribute
    set_var(p, "hint", u"attr(\"title\")");
    set_var(p, "lang-of-parent", u"parent-attr(\"lang\")");
    set_var(p, "loop", u"attr(\"loop2\")");
    set_var(p, "loop2", u"attr(\"loop\")");
    set_var(doc, "root-parent", u"parent-attr(\"lang\")");
  }
  tool::handle<document> doc;
  element* p = nullptr;
  element* outer = nullptr;
};

TEST_F(Parameters, AttributeThenStyleThenRedirection) {
  struct row {
    const char* name;
    bool found;
    const char16_t* text;  // the string form
    double number;         // the number form, when found as one
    bool numeric;
  } rows[] = {
      {"rows", true, u"4", 4, true},
      {"maxlength", true, u"x", 12, true},  // text: the attribute; numbers: the
                                            // style
      {"cols", true, u"20", 20, true},
      {"hint", true, u"tip", 0, false},
      {"lang-of-parent", true, u"fr", 0, false},
      {"loop", true, u"", 0, false},  // redirections that go round end at the call itself
      {"missing", false, u"", 0, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    tool::ustring text;
    EXPECT_EQ(p->get_attr_or_style(tool::make_slice(r.name), text), r.found);
    if (r.found) EXPECT_EQ(text, r.text);
    double d = -1;
    EXPECT_EQ(p->get_attr_or_style(tool::make_slice(r.name), d), r.numeric);
    if (r.numeric) EXPECT_EQ(d, r.number);
    EXPECT_EQ(ctl::get_attr_int(p, tool::make_slice(r.name), -7), r.numeric ? int(r.number) : -7);
    EXPECT_EQ(ctl::get_attr_float(p, tool::make_slice(r.name), 2.5), r.numeric ? r.number : 2.5);
  }
  EXPECT_EQ(ctl::get_attr_string(p, tool::make_slice("missing")), u"");
  double own = 0;
  EXPECT_FALSE(p->get_attr_number(tool::make_slice("maxlength"), own));
  EXPECT_TRUE(p->get_attr_number(tool::make_slice("rows"), own));
  EXPECT_EQ(own, 4);
}

TEST_F(Parameters, AttrOnAPseudoElementReadsItsOwner) {
  tool::handle<css_content> gen = new css_content;
  gen->before = create_element(tag::T_BEFORE);
  p->set_generated_content(gen);
  element* before = gen->before;
  before->set_owner(p);  // as the style resolution hangs it off its element
  ASSERT_EQ(before->layout_parent(), p);
  set_var(before, "hint", u"attr(\"title\")");
  tool::ustring text;
  ASSERT_TRUE(before->get_attr_or_style(tool::make_slice("hint"), text));
  EXPECT_EQ(text, u"tip");
}

TEST_F(Parameters, ParentAttrAtTheRootStandsForItself) {
  tool::ustring text = u"kept";
  EXPECT_TRUE(doc->get_attr_or_style(tool::make_slice("root-parent"), text));
  EXPECT_EQ(text, u"");
  EXPECT_FALSE(p->has_disabled_attr());
  p->attributes.set(symbol_v(ATTR_DISABLED), tool::ustring(u""));
  EXPECT_TRUE(p->has_disabled_attr());
}

// The value and optional-boolean forms against declarations of a real
// style sheet (the resolved style's own "attr(name): value" entries): what
// each finds, the value described ("call" for a declaration standing for
// itself) and the optional boolean ("-" undefined).
std::string described(const tool::value& v) {
  if (v.is_undefined()) return "undefined";
  if (v.is_function()) return "call";
  return std::string(tool::to_utf8(v.to_string()).c_str());
}

TEST(SettingForms, AttributeStyleAndForwarding) {
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<document> doc = dravin_test::parse(
      "<html><head><style>"
      "p { attr(value): 5; attr(step): 7; attr(inverted): attr(flip); attr(group-step): parent-attr(step); }"
      "#self { attr(step): attr(step); }"
      "#none { attr(inverted): attr(); } #two { attr(inverted): attr(a, b); } #num { attr(inverted): attr(3); }"
      "#up { attr(inverted): parent-attr(flip); }"
      "</style></head><body>"
      "<div id=group step=0.5 flip=false>"
      "<p id=own value=12 step='' flip=true>x</p><p id=bare>y</p><p id=self>z</p>"
      "<p id=none flip=true></p><p id=two flip=true></p><p id=num flip=true></p><p id=up></p>"
      "</div></body></html>",
      v);
  doc->set_view(v);
  struct row {
    const char* why;
    const char* id;
    const char* name;
    bool found;
    const char* value;
    const char* flag;
  } rows[] = {
      {"the attribute wins over the style", "own", "value", true, "12", "-"},
      {"an empty attribute leaves it to the style", "own", "step", true, "7", "-"},
      {"attr() finds the element's attribute", "own", "inverted", true, "true", "true"},
      {"attr() finding nothing stands for itself", "bare", "inverted", true, "call", "-"},
      {"parent-attr() reads the parent", "bare", "group-step", true, "0.5", "-"},
      {"parent-attr() finds a false", "up", "inverted", true, "false", "false"},
      {"a self-referring rule ends at its depth", "self", "step", true, "call", "-"},
      {"attr() without an argument", "none", "inverted", true, "call", "-"},
      {"attr() with two arguments", "two", "inverted", true, "call", "-"},
      {"attr() with a number", "num", "inverted", true, "call", "-"},
      {"neither attribute nor declaration", "bare", "missing", false, "undefined", "-"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    element* e = doc->find_by_id(tool::ustring(tool::string(r.id)));
    ASSERT_TRUE(e);
    tool::value val;
    EXPECT_EQ(e->get_attr_or_style(tool::make_slice(r.name), val), r.found);
    EXPECT_EQ(described(val), r.value);
    tool::byte_v flag;
    EXPECT_EQ(e->get_attr_or_style(tool::make_slice(r.name), flag), r.found);
    EXPECT_EQ(flag.is_undefined() ? std::string("-") : std::string(flag.val() ? "true" : "false"), r.flag);
  }
  // A text lookup takes an empty attribute as it is.
  tool::ustring text = u"kept";
  EXPECT_TRUE(doc->find_by_id(tool::ustring(u"own"))->get_attr_or_style(tool::make_slice("step"), text));
  EXPECT_EQ(text, u"");
  // A detached element: parent-attr() has no parent to read.
  tool::handle<element> loose = create_element(tag::T_P);
  own_style_vars(loose, true)->set(gool::symbol_of("step"), css(u"parent-attr(\"step\")"));
  tool::value val;
  EXPECT_TRUE(loose->get_attr_or_style(tool::make_slice("step"), val));
  EXPECT_EQ(described(val), "call");
  tool::byte_v flag;
  EXPECT_TRUE(loose->get_attr_or_style(tool::make_slice("step"), flag));
  EXPECT_TRUE(flag.is_undefined());
  doc->set_view(nullptr);
}

// A behavior that answers one named method.
class named_method : public ctl {
 public:
  explicit named_method(const char* n) : answers(n) {}
  bool call_method(view&, element*, const char* name, const tool::value*, int, tool::value& result) override {
    if (answers != name) return false;
    result = tool::value(42);
    return true;
  }
  std::string answers;
};

void keep_event(const platform::win_event_record& r, void* data) {
  static_cast<std::vector<platform::win_event_record>*>(data)->push_back(r);
}

TEST_F(Parameters, NamedCallsGoThroughTheChainThenToTheView) {
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  doc->set_view(v);
  p->behaviors = new named_method("_notifyWinEvent");
  p->behaviors->next = new named_method("grow");
  std::vector<platform::win_event_record> events;
  platform::take_win_events(keep_event, &events);
  events.clear();
  const tool::value one[] = {tool::value(0x8005)};
  const tool::value two[] = {tool::value(1), tool::value(2)};
  const tool::value text[] = {tool::value(tool::ustring(u"x"))};
  tool::value result;
  EXPECT_TRUE(v->call_behavior_method(p, "grow", nullptr, 0, result));
  EXPECT_EQ(result.get_int(), 42);
  // The behavior took the view's own name over.
  result = tool::value();
  EXPECT_TRUE(v->call_behavior_method(p, "_notifyWinEvent", one, 1, result));
  EXPECT_EQ(result.get_int(), 42);
  p->behaviors = nullptr;
  result = tool::value();
  EXPECT_TRUE(v->call_behavior_method(p, "_notifyWinEvent", one, 1, result));
  EXPECT_TRUE(result.get_bool());
  EXPECT_FALSE(v->call_behavior_method(nullptr, "_notifyWinEvent", one, 1, result));
  EXPECT_FALSE(v->call_behavior_method(p, "_notifyWinEvent", two, 2, result));
  EXPECT_FALSE(v->call_behavior_method(p, "_notifyWinEvent", text, 1, result));
  EXPECT_FALSE(v->call_behavior_method(p, "grow", nullptr, 0, result));
  platform::take_win_events(keep_event, &events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].event, 0x8005u);
  EXPECT_EQ(events[0].object_id, p->uid);
  EXPECT_EQ(events[0].child_id, 0);
  doc->set_view(nullptr);
}

// The style inspector's two calls: the rules the cascade collects for the
// element, in order, and its used properties; a behavior answering the
// name first takes it over.
TEST(StyleInspector, AppliedRulesAndUsedProperties) {
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<document> doc = dravin_test::parse(
      "<html><head><style>p { margin-left: 7px } #q { color: rgb(1,2,3) }</style></head>"
      "<body><p id=q style='width: 10px'>x</p></body></html>",
      v);
  doc->set_view(v);
  element* q = doc->find_by_id(tool::ustring(u"q"));
  ASSERT_TRUE(q);
  tool::value rules;
  ASSERT_TRUE(v->call_behavior_method(q, "_applied_style_rules_", nullptr, 0, rules));
  ASSERT_TRUE(rules.is_array());
  std::vector<std::string> described;
  for (int i = 0; rules.nth(i).is_defined(); ++i) {
    const tool::value r = rules.nth(i);
    std::string d = std::string(tool::string(r["type"].to_string()).c_str());
    if (r["selector"].is_defined()) d += " " + std::string(tool::string(r["selector"].to_string()).c_str());
    const tool::value props = r["properties"];
    for (const char* name : {"margin-left", "color", "width"})
      if (props[name].is_defined()) d += std::string(" ") + name;
    described.push_back(d);
  }
  // The document's rules follow the master sheet's, the style attribute's
  // declarations come last; no entry is the parent's computed record.
  auto at = [&](const std::string& d) {
    for (size_t i = 0; i < described.size(); ++i)
      if (described[i] == d) return int(i);
    return -1;
  };
  const int p_rule = at("style-rule p margin-left"), q_rule = at("style-rule #q color");
  const int attr = at("runtime-style width");
  ASSERT_GE(p_rule, 0) << ::testing::PrintToString(described);
  ASSERT_GE(q_rule, 0) << ::testing::PrintToString(described);
  ASSERT_GE(attr, 0) << ::testing::PrintToString(described);
  EXPECT_LT(p_rule, q_rule);
  EXPECT_EQ(attr, int(described.size()) - 1);

  tool::value used;
  ASSERT_TRUE(v->call_behavior_method(q, "_used_style_properties_", nullptr, 0, used));
  ASSERT_TRUE(used.is_map());
  EXPECT_EQ(std::string(tool::string(used["width"].to_string()).c_str()), "10px");
  EXPECT_EQ(std::string(tool::string(used["margin-left"].to_string()).c_str()), "7px");
  EXPECT_TRUE(used["color"].is_defined());
  EXPECT_FALSE(used["margin"].is_defined()) << "shorthands are not exported";
  // Without an element the view answers neither.
  EXPECT_FALSE(v->call_behavior_method(nullptr, "_used_style_properties_", nullptr, 0, used));
  q->behaviors = new named_method("_used_style_properties_");
  used = tool::value();
  EXPECT_TRUE(v->call_behavior_method(q, "_used_style_properties_", nullptr, 0, used));
  EXPECT_EQ(used.get_int(), 42);
  q->behaviors = nullptr;
  doc->set_view(nullptr);
}

}  // namespace
