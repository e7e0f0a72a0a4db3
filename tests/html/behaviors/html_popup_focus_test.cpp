// Where the keys go when a popup closes with the focus inside it: a field
// or a button the user clicked in a popup, the popup then closed by a
// click on the page where nothing takes the focus or by the page's
// script, or by Escape, which the field does not take and which reaches
// the popup through it. The keys must not go on reaching what is no longer
// shown (typing into a hidden field, Space pressing a hidden button): the
// focus goes back to the element the popup was opened at. Escape in a
// popup is the popup's before it is the page's cancel button.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_window.h"
#include "tests/support/control_page.h"

namespace {

using html::element;

struct closing_row {
  const char* name;
  const char* inside;  // what the user clicks in the popup
  const char* closes;  // "click" on the page's text, "script", "escape"
};

const closing_row closings[] = {
    {"field_then_click_outside", "#pin", "click"},      {"field_then_script", "#pin", "script"},
    {"button_then_click_outside", "#pbutton", "click"}, {"field_then_escape", "#pin", "escape"},
    {"button_then_escape", "#pbutton", "escape"},
};

void PrintTo(const closing_row& r, std::ostream* out) { *out << r.name; }

class PopupFocus : public dravin_test::ControlPage, public ::testing::WithParamInterface<closing_row> {};

TEST_P(PopupFocus, GoesBackToTheAnchorWhenThePopupCloses) {
  const closing_row& row = GetParam();
  witnessed = true;  // counts the presses of the page's cancel button ("#c")
  show(page_of(
      "<p id=text>Some text of the page, where nothing takes the focus.</p>"
      "<button id=anchor>Open</button> <input id=other value=kept> <button id=c role=cancel-button>Cancel</button>"
      "<popup id=box><input id=pin value=''> <button id=pbutton>Press</button></popup>"));
  element* box = el("#box");
  element* anchor = el("#anchor");
  ASSERT_TRUE(box && anchor);
  v->show_popup(box, anchor, html::popup_request());
  settle();
  ASSERT_TRUE(box->state.is_popup());
  click_at(el(row.inside));
  ASSERT_TRUE(focus_in(el(row.inside))) << "the click did not focus " << row.inside;
  if (std::string(row.closes) == "click")
    click_at(el("#text"));
  else if (std::string(row.closes) == "escape")
    key("Escape");
  else
    v->hide_popup_of(box);
  settle();
  ASSERT_FALSE(box->state.is_popup()) << "the popup stayed open";
  EXPECT_FALSE(focus_in(box)) << "the focus stayed in the closed popup";
  EXPECT_TRUE(focus_in(anchor)) << "the focus is not on the popup's anchor";
  // What is typed now reaches no hidden field.
  type("x");
  tool::value typed;
  el("#pin")->get_value_through_view(v, typed, 0);
  EXPECT_EQ(dravin_test::printed(typed), "''");
  // Escape closed the popup it was pressed in and pressed no cancel button.
  EXPECT_EQ(witness->clicks, 0) << "the page's cancel button was pressed";
}

INSTANTIATE_TEST_SUITE_P(Closings, PopupFocus, ::testing::ValuesIn(closings),
                         [](const ::testing::TestParamInfo<closing_row>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
