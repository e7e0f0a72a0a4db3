#include "engine/html/style/html_master_styles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/css/html_style_parser.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_style_startup.h"
#include "tests/support/css_fixture.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

tool::slice<uint8_t> bytes(const char* s) {
  return tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(s), uint32_t(strlen(s)));
}

class MasterStyles : public ::testing::Test, public dravin_test::dom_fixture {
 protected:
  void TearDown() override { html::release_stock_styles(); }
};

TEST_F(MasterStyles, BuiltInSheetIsCompleteAndClean) {
  html::release_stock_styles();
  dravin_test::debug_capture diag;
  html::style_bag* bag = html::stock_style_bag();
  EXPECT_EQ(diag.lines, std::vector<std::string>());  // both themes read without a message
  ASSERT_TRUE(bag);
  EXPECT_EQ(html::master_style_bag(), bag);
  EXPECT_GT(bag->rules.size(), 150);
  // Every set of the widget table, with its base beneath it.
  for (const char* set : {"std-edit",
                          "std-number-edit",
                          "std-button",
                          "std-toolbar-button",
                          "std-button-menu",
                          "std-toolbar-button-menu",
                          "std-selector",
                          "std-radio",
                          "std-checkbox",
                          "std-toggle",
                          "std-popup",
                          "std-progress",
                          "std-meter",
                          "std-select",
                          "std-select-switch",
                          "std-select-multiple",
                          "std-select-multiple-checkmarks",
                          "std-tree",
                          "std-tree-checkmarks",
                          "std-select-dropdown",
                          "std-select-popup",
                          "std-textarea",
                          "std-plaintext",
                          "std-plaintext-numbers",
                          "std-htmlarea",
                          "std-hslider",
                          "std-vslider",
                          "std-pager",
                          "std-popup-menu",
                          "std-calendar",
                          "std-date",
                          "std-masked-edit",
                          "std-time-edit",
                          "std-details",
                          "std-fieldset",
                          "std-terminal",
                          "std-v-scrollbar",
                          "std-h-scrollbar",
                          "std-select-checkmarks"})
    EXPECT_TRUE(bag->find_set(tool::string(set))) << set;
  for (const char* base : {"std-edit-base",
                           "std-number-edit-base",
                           "std-button-base",
                           "std-toolbar-button-base",
                           "std-radio-base",
                           "std-checkbox-base",
                           "std-toggle-base",
                           "std-popup-base",
                           "std-progress-base",
                           "std-meter-base",
                           "std-select-base",
                           "std-tree-base",
                           "std-select-dropdown-base",
                           "std-select-popup-base",
                           "std-textarea-base",
                           "std-plaintext-base",
                           "std-plaintext-numbers-base",
                           "std-htmlarea-base",
                           "std-hslider-base",
                           "std-vslider-base",
                           "std-popup-menu-base",
                           "std-calendar-base",
                           "std-date-base",
                           "std-masked-edit-base",
                           "std-time-edit-base",
                           "std-details-base",
                           "std-fieldset-base"})
    EXPECT_TRUE(bag->find_set(tool::string(base))) << base;
  // A themed set derives from its base: one level above it, its rules too.
  EXPECT_EQ(bag->find_set(tool::string("std-edit"))->level, bag->find_set(tool::string("std-edit-base"))->level + 1);
  for (const char16_t* c :
       {u"WINDOW_BORDER_RADIUS", u"WIDGET_BORDER_RADIUS", u"STD-OUTLINE-FOCUS", u"STD-CHECK-NO", u"STD-CHECK-YES",
        u"STD-CHECK-MANY", u"STD-CHECK-SIZE", u"STD-CHECK-YES-SIZE", u"SMALL-ICON-SIZE"}) {
    tool::value v;
    EXPECT_TRUE(bag->get_const(v, tool::make_slice(c))) << dravin_test::u8(c);
  }
  for (const char16_t* m :
       {u"POPUP_SHAPE",          u"POPUP_LIST_SHAPE",    u"POPUP_ITEM_SHAPE",         u"STD-BUTTON-NORMAL",
        u"STD-BUTTON-HOVER",     u"STD-BUTTON-PRESSED",  u"STD-BUTTON-FOCUS",         u"STD-BUTTON-TAB-FOCUS",
        u"STD-BUTTON-DISABLED",  u"STD-BUTTON-DEFAULT",  u"STD-OPTION-NORMAL",        u"STD-OPTION-HOVER",
        u"STD-OPTION-CURRENT",   u"STD-OPTION-PRESSED",  u"STD-OPTION-FOCUS",         u"STD-MENU-ITEM-HOVER",
        u"STD-TB-BUTTON-NORMAL", u"STD-TB-BUTTON-HOVER", u"STD-TB-BUTTON-HOVER-DARK", u"STD-TB-BUTTON-PRESSED",
        u"STD-TB-BUTTON-CHECKED"})
    EXPECT_TRUE(bag->find_mixin(tool::ustring(m))) << dravin_test::u8(m);
  // The 38 theme variables, in the light block and (all but one) in the dark.
  int light = -1, dark = -1;
  for (const tool::handle<html::style_def>& r : bag->rules) {
    if (!r->properties) continue;
    if (!(r->tag_name == "html") || r->previous || r->required_state) continue;
    if (!r->theme.length() && !r->conditions.size()) light = r->properties->variables.size();
    if (r->theme == u"dark") dark = r->properties->variables.size();
  }
  EXPECT_EQ(light, 38);
  EXPECT_EQ(dark, 37);  // border-radius is not redefined
}

TEST_F(MasterStyles, ReplaceAppendRelease) {
  html::release_stock_styles();
  // Appending first makes the built-in sheet, then adds after its rules.
  html::set_master_css(bytes("appended { width: 1px }"), true);
  html::style_bag* bag = html::stock_style_bag();
  const int builtin = bag->rules.size() - 1;
  EXPECT_GT(builtin, 150);
  tool::handle<html::style_def> added;
  for (const tool::handle<html::style_def>& r : bag->rules)
    if (r->tag_name == "appended") added = r;
  ASSERT_TRUE(added);
  EXPECT_EQ(added->order, bag->rule_counter);  // numbered after every built-in rule
  EXPECT_TRUE(added->sheet_url == "dravin:master.css");
  // Replacing drops the built-in rules; a later append extends the
  // replacement.
  html::set_master_css(bytes("one { } two { }"), false);
  html::set_master_css(bytes("three { }"), true);
  bag = html::stock_style_bag();
  ASSERT_EQ(bag->rules.size(), 3);
  EXPECT_EQ(bag->rule_counter, 3);
  // After a release the next request builds the built-in sheet again.
  html::release_stock_styles();
  EXPECT_EQ(html::master_style_bag(), nullptr);
  EXPECT_EQ(html::stock_style_bag()->rules.size(), builtin);
  // Names shutdown lets go of it too.
  html::names_and_styles_init(false);
  EXPECT_EQ(html::master_style_bag(), nullptr);
  html::names_and_styles_init(true);
}

// The built-in sheet's ::marker rule reaches list items only: a marker
// box for every element would make each plain block carry a pseudo-element
// record and an empty box that layout and painting visit.
TEST_F(MasterStyles, MarkerBoxesOnlyForListItems) {
  html::release_stock_styles();
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> d =
      dravin_test::parse("<html><body><div id=plain></div><p id=para></p><ul><li id=item>x</li></ul></body></html>", v);
  d->set_view(v);
  d->ensure_subtree_styles(v);
  struct row {
    const char* id;
    bool marker;
  } rows[] = {{"plain", false}, {"para", false}, {"item", true}};
  for (const row& r : rows) {
    html::element* e = d->find_by_id(tool::ustring(tool::string(r.id)));
    ASSERT_TRUE(e) << r.id;
    const html::css_content* pc = e->generated_content();
    EXPECT_EQ(pc && pc->marker, r.marker) << r.id;
    if (!r.marker) {
      EXPECT_FALSE(pc) << r.id;  // no pseudo-element record at all
    }
  }
  d->set_view(nullptr);
}

// Each input kind takes its own behavior from the built-in sheet with its
// theme: a themed set derives from a base, so a kind whose themed set is
// another kind's takes that kind's behavior (a password field shown in the
// clear as a plain edit).
TEST_F(MasterStyles, InputKindsTakeTheirBehaviors) {
  html::release_stock_styles();
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> d = dravin_test::parse(
      "<html><body><input id=plain><input id=text type=text><input id=password type=password>"
      "<widget id=wpassword type=password></widget><input id=number type=number><input id=date type=date>"
      "<textarea id=area></textarea><select id=drop><option>a</option></select></body></html>",
      v);
  d->set_view(v);
  d->ensure_subtree_styles(v);
  struct row {
    const char* id;
    const char* behavior;
  } rows[] = {{"plain", "edit"},    {"text", "edit"}, {"password", "password"}, {"wpassword", "password"},
              {"number", "number"}, {"date", "date"}, {"area", "textarea"},     {"drop", "dropdown-select"}};
  for (const row& r : rows) {
    html::element* e = d->find_by_id(tool::ustring(tool::string(r.id)));
    ASSERT_TRUE(e) << r.id;
    EXPECT_EQ(std::string(e->get_style(v)->behavior.c_str()), r.behavior) << r.id;
  }
  d->set_view(nullptr);
}

}  // namespace
