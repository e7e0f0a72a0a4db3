// State taken from attributes once, and the small attribute readers.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_ui_state.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

using html::element;

// The fixture parses nothing by itself: a test assigns doc before it calls el or state_of, and
// both look only in the document assigned last. A test that parses again must look its elements up
// again, as StateFromAttributes does for "leaf".
struct AttrState : ::testing::Test {
  dravin_test::dom_fixture dom;
  tool::handle<html::document> doc;
  // The callers use the result without a null check, so an id named in a table has to be in the
  // markup just parsed.
  element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  // Runs the reading of the attributes first and then takes the stored bits, so a test sees what
  // that step left behind without going through get_state. The conversion to uint64_t lets plain
  // masks be applied.
  uint64_t state_of(const char* id) { return uint64_t(el(id)->init_state_from_attributes()->state); }
};

TEST_F(AttrState, StateFromAttributes) {
  doc = dravin_test::parse(
      "<button id=no disabled=no></button><button id=empty disabled></button>"
      "<input id=ro readonly=OFF><input id=ro2 readonly=yes><input id=ch checked>"
      "<div id=open expanded></div><div id=shut expanded=false></div>"
      "<a id=link href=x>a</a><div id=nolink>d</div>"
      "<select><option id=leaf>l</option><option id=tree><option>x</option></option></select>");
  // Bits in "on" must all be set and bits in "off" must all be clear; a 0 asks nothing, and bits
  // in neither mask go unchecked. "leaf" has both expansion bits in "off", so it may be neither
  // expanded nor collapsed, while "tree", an OPTION around another, starts collapsed.
  struct {
    const char* id;
    uint64_t on, off;
  } rows[] = {
      {"no", 0, html::STATE_DISABLED},
      {"empty", html::STATE_DISABLED, 0},
      {"ro", html::STATE_READ_ONLY, 0},  // only the exact small words are false
      {"ro2", html::STATE_READ_ONLY, 0},
      {"ch", html::STATE_CHECKED, html::STATE_UNCHECKED},
      {"open", html::STATE_EXPANDED, html::STATE_COLLAPSED},
      {"shut", html::STATE_COLLAPSED, html::STATE_EXPANDED},
      {"link", html::STATE_LINK, 0},
      {"nolink", 0, html::STATE_LINK},
      {"leaf", 0, html::STATE_EXPANDED | html::STATE_COLLAPSED},
      {"tree", html::STATE_COLLAPSED, html::STATE_EXPANDED},
  };
  for (const auto& r : rows) {
    const uint64_t s = state_of(r.id);
    // Comparing with the mask itself, not with zero, demands every bit of it; a row with 0 here
    // passes trivially.
    EXPECT_EQ(s & r.on, r.on) << r.id;
    EXPECT_EQ(s & r.off, 0u) << r.id;
  }
  // Taken once: a later change by script stays.
  element* ch = el("ch");
  // Depends on the loop above having read "ch" already. Before a first reading, the "checked"
  // attribute would still be waiting to be applied and this would test something else.
  ch->state = html::ui_state(uint64_t(ch->state) & ~uint64_t(html::STATE_CHECKED));
  EXPECT_EQ(uint64_t(ch->init_state_from_attributes()->state) & html::STATE_CHECKED, 0u);
  // A leaf OPTION loses a state it had before it was read.
  doc = dravin_test::parse("<select><option id=leaf>l</option></select>");
  // Written straight to the field, which does not count as a reading, so the state_of below is
  // still the first one and has to remove the bit.
  el("leaf")->state = html::ui_state(html::STATE_EXPANDED);
  EXPECT_EQ(state_of("leaf") & (html::STATE_EXPANDED | html::STATE_COLLAPSED), 0u);
}

// The effective state takes the attributes the first time it is asked
// for; a state written before that through set_state is kept.
TEST_F(AttrState, TakenWhenFirstNeeded) {
  doc = dravin_test::parse("<button id=a disabled></button><input id=b type=checkbox checked>");
  EXPECT_NE(el("a")->get_state() & html::STATE_DISABLED, 0u);
  // No reading comes before this call. If clearing did not take the attributes first, the
  // get_state below would apply "checked" afterwards and bring the bit back.
  el("b")->clear_state(html::ui_state(html::STATE_CHECKED));
  EXPECT_EQ(el("b")->get_state() & html::STATE_CHECKED, 0u);
}

// Resolving an element's style takes its state from the attributes first,
// so the stored state is there before anything asks for the effective
// one; a state written through the state services before stays.
TEST_F(AttrState, ResolvingTheStyleTakesTheState) {
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  doc = dravin_test::parse(
      "<button id=a disabled></button><input id=b checked><div id=c expanded=no></div>"
      "<input id=d readonly><button id=e disabled></button>",
      v);
  // "e" is the one element whose bit is cleared before styles are resolved; its row expects the
  // "disabled" attribute not to set it again.
  el("e")->clear_state(html::ui_state(html::STATE_DISABLED));  // taken before the first style
  v->set_doc(doc);
  // The only step between parsing and the raw reads below that can fill in the state of "a" to
  // "d".
  doc->ensure_subtree_styles(v);
  const struct {
    const char* id;
    uint64_t on, off;
  } rows[] = {
      {"a", html::STATE_DISABLED, 0},  {"b", html::STATE_CHECKED, 0},  {"c", html::STATE_COLLAPSED, 0},
      {"d", html::STATE_READ_ONLY, 0}, {"e", 0, html::STATE_DISABLED},
  };
  for (const auto& r : rows) {
    const uint64_t raw = uint64_t(el(r.id)->state);  // not the effective state: nothing derived it
    EXPECT_EQ(raw & r.on, r.on) << r.id;
    EXPECT_EQ(raw & r.off, 0u) << r.id;
  }
  // The view's handle is local and ends with this test, while doc belongs to the fixture and lives
  // longer, so the two are parted here.
  v->set_doc(nullptr);
}

// The "value" attribute as "as" types it: the automatic reading (no "as",
// or "auto") takes a length with its unit; the named types do not.
TEST_F(AttrState, TypedValueAttribute) {
  // "attributes" is pasted as written into an OPTION tag, so a value with spaces would need its
  // own quotes. "want" counts only where "answers" is true.
  struct row {
    const char* attributes;
    bool answers;
    tool::value want;
    const char* why;
  } rows[] = {
      {"value=12px", true, tool::value::make_length(12, tool::value::px), "a length in pixels"},
      {"value=1.5em as=auto", true, tool::value::make_length(1.5, tool::value::em), "\"auto\" reads the same"},
      {"value=50%", true, tool::value(tool::ustring(u"50%")), "a percentage is no length of the reading"},
      {"value=12px as=integer", true, tool::value(tool::ustring(u"12px")), "no integer: the text"},
      {"value=12px as=string", true, tool::value(tool::ustring(u"12px")), "a string as written"},
      {"value=12foo", true, tool::value(tool::ustring(u"12foo")), "no unit: the text"},
      {"value=7", true, tool::value(7), "an integer"},
      {"value=2.5", true, tool::value(2.5), "a number"},
      {"value=true", true, tool::value(true), "a boolean"},
      {"value=null", true, tool::value::make_null(), "null"},
      {"value=''", true, tool::value(tool::ustring(u"")), "an empty text stays text"},
      {"key=K", false, tool::value(), "no value attribute"},
  };
  for (const row& r : rows) {
    // A fresh document for each row, so no attribute carries over from the row before.
    doc = dravin_test::parse(std::string("<option id=o ") + r.attributes + "></option>");
    tool::value out;
    EXPECT_EQ(el("o")->get_typed_value_attr(out), r.answers) << r.attributes << ": " << r.why;
    if (r.answers)
      EXPECT_TRUE(out == r.want) << r.attributes << ": " << r.why << " " << dravin_test::u8(out.to_string());
  }
}

TEST_F(AttrState, Value) {
  doc = dravin_test::parse(
      "<div id=text>abc</div><div id=key key=K>abc</div><option id=s value=' 12 '>x</option>"
      "<option id=i value=12 as=integer></option><option id=bad value=1.5 as=integer></option>"
      "<option id=f value=1.5 as=float></option><option id=n value=7 as=numeric></option>"
      "<option id=nf value=2.25 as=numeric></option><option id=word value=abc as=numeric></option>"
      "<div id=empty></div>");
  // "no_text" is the last argument of get_value. The two "text" rows differ only in it: with false
  // the DIV answers its content "abc", with true it answers nothing. "key" still answers K with
  // true, since that comes from an attribute. For "numeric", 7 is expected as an integer, 2.25 as
  // a fraction and "abc" as text.
  struct {
    const char* id;
    bool no_text;
    bool answers;
    tool::value want;
  } rows[] = {
      {"text", false, true, tool::value(tool::ustring(u"abc"))},
      {"text", true, false, tool::value()},
      {"key", true, true, tool::value(tool::ustring(u"K"))},
      {"s", true, true, tool::value(tool::ustring(u" 12 "))},  // no "as": the text as written
      {"i", false, true, tool::value(12)},
      {"bad", false, true, tool::value(tool::ustring(u"1.5"))},  // not an integer: the text
      {"f", false, true, tool::value(1.5)},
      {"n", false, true, tool::value(7)},
      {"nf", false, true, tool::value(2.25)},
      {"word", false, true, tool::value(tool::ustring(u"abc"))},
      {"empty", false, true, tool::value(tool::ustring(u""))},
  };
  for (const auto& r : rows) {
    tool::value out;
    // The view is null here, so these readings have to work without one.
    EXPECT_EQ(el(r.id)->get_value(nullptr, out, r.no_text), r.answers) << r.id;
    if (r.answers) EXPECT_TRUE(out == r.want) << r.id << " " << dravin_test::u8(out.to_string());
  }
}

TEST_F(AttrState, SetValue) {
  doc = dravin_test::parse("<span id=sp>a<b>b</b>c</span><input id=in><option id=op>o</option><div id=d>x</div>");
  // The SPAN starts with three children, the text "a", the B element and the text "c"; setting 42
  // replaces them all with a single text node.
  EXPECT_TRUE(el("sp")->set_value(nullptr, tool::value(42), false));
  // An assertion that stops the test, because the next line indexes the first child.
  ASSERT_EQ(el("sp")->children.size(), 1);
  EXPECT_FALSE(el("sp")->children[0]->is_element());
  EXPECT_EQ(dravin_test::u8(el("sp")->get_text()), "42");
  EXPECT_TRUE(el("in")->set_value(nullptr, tool::value(tool::ustring(u"v")), true));
  EXPECT_EQ(dravin_test::u8(el("in")->attributes.get(html::ATTR_VALUE)), "v");
  EXPECT_TRUE(el("op")->set_value(nullptr, tool::value(tool::ustring(u"w")), false));
  EXPECT_EQ(dravin_test::u8(el("op")->attributes.get(html::ATTR_VALUE)), "w");
  EXPECT_EQ(dravin_test::u8(el("op")->get_text()), "o");  // the text stays
  // A plain DIV refuses the value when the last argument is true, and its content must come
  // through untouched.
  EXPECT_FALSE(el("d")->set_value(nullptr, tool::value(tool::ustring(u"y")), true));
  EXPECT_EQ(dravin_test::u8(el("d")->get_text()), "x");
}

TEST_F(AttrState, Readers) {
  // The name is two UTF-8 bytes after the "n". The space behind them also ends the hex escape,
  // which would otherwise swallow a following hex digit.
  doc = dravin_test::parse("<div id=x name=n\xC3\xA9 key=K lang=EN-GB></div><div id=y></div>");
  tool::string s;
  tool::ustring u;
  EXPECT_EQ(std::string(el("x")->name_attr(s).c_str()), "n\xC3\xA9");
  EXPECT_EQ(std::string(el("x")->key_attr(s).c_str()), "K");
  EXPECT_EQ(dravin_test::u8(el("x")->lang_attr(u)), "en-gb");
  // The same string has been through two successful reads above, so a missing attribute must give
  // an empty answer and not an earlier one.
  EXPECT_TRUE(el("y")->name_attr(s).is_empty());
  EXPECT_TRUE(el("y")->lang_attr(u).is_empty());
  struct {
    const char16_t* text;
    // The empty text is true, as for an attribute written without a value. Case matters: "off" is
    // false but "Off" is true, which is why readonly=OFF above sets the read-only bit.
    bool value;
  } words[] = {{u"", true}, {u"true", true}, {u"false", false}, {u"no", false}, {u"off", false}, {u"Off", true}};
  for (const auto& w : words)
    EXPECT_EQ(element::parse_bool(tool::make_slice(w.text)), w.value) << dravin_test::u8(w.text);
  html::ui_state pressed(html::STATE_PRESSED);
  EXPECT_TRUE(pressed.is_pressed());
  EXPECT_FALSE(html::ui_state(html::STATE_POPUP).is_pressed());
}

}  // namespace
