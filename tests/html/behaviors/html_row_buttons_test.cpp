// Buttons in a row (a toolbar, a "flow: horizontal" box) stand inside it
// on one line from its first layout on, and keep their places while the
// menu of one of them is open, when another one's menu opens instead and
// after it closes: a row that took its baseline from buttons not yet laid
// out in height, or from a button whose menu is shown as a popup, stood
// them below its bottom or above its top.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_element.h"
#include "tests/support/control_page.h"

namespace {

using html::element;

struct row_case {
  const char* name;
  const char* markup;  // the row is "#row", its buttons "#b1", "#b2" (menu buttons) and "#b3"
};

const row_case rows[] = {
    {"toolbar",
     "<toolbar id=row><button id=b1 type=menu>File<menu><li>New</li><li>Open</li></menu></button>"
     "<button id=b2 type=menu>Edit<menu><li>Copy</li></menu></button><button id=b3>Plain</button></toolbar>"},
    {"flow_row",
     "<div id=row style='flow: horizontal; padding: 2px'><button id=b1 type=menu>File<menu><li>New</li></menu>"
     "</button><button id=b2 type=menu>Edit<menu><li>Copy</li></menu></button><button id=b3>Plain</button></div>"},
};

void PrintTo(const row_case& r, std::ostream* out) { *out << r.name; }

class RowButtons : public dravin_test::ControlPage, public ::testing::WithParamInterface<row_case> {
 public:
  // Each button's top from the row's top, marked when the button reaches
  // past the row's top or bottom, and the top of what follows the row.
  std::string places() {
    const html::recti r = el("#row")->box_pos_in(v, html::SPACE_VIEW);
    std::string out;
    for (const char* id : {"#b1", "#b2", "#b3"}) {
      const html::recti b = el(id)->box_pos_in(v, html::SPACE_VIEW);
      out += std::string(id) + "@" + std::to_string(b.top() - r.top()) + (b.top() < r.top() ? "(above)" : "") +
             (b.bottom() > r.bottom() ? "(below)" : "") + " ";
    }
    return out + "after@" + std::to_string(el("#after")->box_pos_in(v, html::SPACE_VIEW).top());
  }
};

TEST_P(RowButtons, StandInTheRowWhateverMenuIsOpen) {
  show(page_of(std::string(GetParam().markup) + "<p id=after>What follows the row.</p>"));
  const std::string first = places();
  // the row's padding above each button, none past the row's edges
  EXPECT_EQ(first.substr(0, first.find("after")), "#b1@2 #b2@2 #b3@2 ") << "laid out for the first time";
  click_at(el("#b1"));
  ASSERT_TRUE(el("#b1 > menu")->state.is_popup()) << "the first menu did not open";
  EXPECT_EQ(places(), first) << "with the first menu open";
  click_at(el("#b2"));
  ASSERT_TRUE(el("#b2 > menu")->state.is_popup()) << "the second menu did not open";
  EXPECT_EQ(places(), first) << "with the second menu open instead";
  key("Escape");
  EXPECT_EQ(places(), first) << "with the menus closed";
}

INSTANTIATE_TEST_SUITE_P(Rows, RowButtons, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<row_case>& info) { return std::string(info.param.name); });

}  // namespace
