// State taken from attributes once, and the small attribute readers.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_ui_state.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/markup_support.h"

namespace {

using html::element;

struct AttrState : ::testing::Test {
  dravin_test::dom_fixture dom;
  tool::handle<html::document> doc;
  element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  uint64_t state_of(const char* id) { return uint64_t(el(id)->init_state_from_attributes()->state); }
};

TEST_F(AttrState, StateFromAttributes) {
  doc = dravin_test::parse(
      "<button id=no disabled=no></button><button id=empty disabled></button>"
      "<input id=ro readonly=OFF><input id=ro2 readonly=yes><input id=ch checked>"
      "<div id=open expanded></div><div id=shut expanded=false></div>"
      "<a id=link href=x>a</a><div id=nolink>d</div>"
      "<select><option id=leaf>l</option><option id=tree><option>x</option></option></select>");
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
    EXPECT_EQ(s & r.on, r.on) << r.id;
    EXPECT_EQ(s & r.off, 0u) << r.id;
  }
  // Taken once: a later change by script stays.
  element* ch = el("ch");
  ch->state = html::ui_state(uint64_t(ch->state) & ~uint64_t(html::STATE_CHECKED));
  EXPECT_EQ(uint64_t(ch->init_state_from_attributes()->state) & html::STATE_CHECKED, 0u);
  // A leaf OPTION loses a state it had before it was read.
  doc = dravin_test::parse("<select><option id=leaf>l</option></select>");
  el("leaf")->state = html::ui_state(html::STATE_EXPANDED);
  EXPECT_EQ(state_of("leaf") & (html::STATE_EXPANDED | html::STATE_COLLAPSED), 0u);
}

TEST_F(AttrState, Readers) {
  doc = dravin_test::parse("<div id=x name=n\xC3\xA9 key=K lang=EN-GB></div><div id=y></div>");
  tool::string s;
  tool::ustring u;
  EXPECT_EQ(std::string(el("x")->name_attr(s).c_str()), "n\xC3\xA9");
  EXPECT_EQ(std::string(el("x")->key_attr(s).c_str()), "K");
  EXPECT_EQ(dravin_test::u8(el("x")->lang_attr(u)), "en-gb");
  EXPECT_TRUE(el("y")->name_attr(s).is_empty());
  EXPECT_TRUE(el("y")->lang_attr(u).is_empty());
  struct {
    const char16_t* text;
    bool value;
  } words[] = {{u"", true}, {u"true", true}, {u"false", false}, {u"no", false}, {u"off", false}, {u"Off", true}};
  for (const auto& w : words)
    EXPECT_EQ(element::parse_bool(tool::make_slice(w.text)), w.value) << dravin_test::u8(w.text);
  html::ui_state pressed(html::STATE_PRESSED);
  EXPECT_TRUE(pressed.is_pressed());
  EXPECT_FALSE(html::ui_state(html::STATE_POPUP).is_pressed());
}

}  // namespace
