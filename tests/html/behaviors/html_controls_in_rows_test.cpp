// Controls where layout puts them in ordinary author markup: in a row
// (flow: horizontal) or a toolbar beside text and buttons they stand
// inside the row from its first layout on, and the row grows to hold
// them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_layout_dump.h"
#include "tests/support/control_page.h"

namespace {

using html::element;

class ControlsInRows : public dravin_test::ControlPage {
 public:
  // Shows the page as a window shows it the first time: painted turn by
  // turn until the row and its control have been laid out.
  element* show_until_laid_out(const std::string& body) {
    doc = parse(page_of(body), v);
    v->set_doc(doc);
    for (int turn = 0; turn < 8; ++turn) {
      settle(1);
      // (the dump lists a box once its parent's layout holds it)
      const std::string placed = html::layout_dump(v, doc).c_str();
      if (placed.find("#c (") != std::string::npos) return el("#c");
    }
    return nullptr;
  }
};

// The first layout of each row: the control "#c" stands within the row's
// content box ("#row"), top and bottom, and where the later layouts
// leave it (a row laid out before its children had heights stood them on
// a baseline below their real one, 8 pixels low, and kept its own height).
TEST_F(ControlsInRows, AControlStandsInItsRowFromTheFirstLayout) {
  const char* const rows[] = {
      "<div id=row style='flow:horizontal'>Name <input id=c value=abc> after</div>",
      "<div id=row style='flow:horizontal'><label>Size</label> <select id=c><option>Small</option></select></div>",
      "<div id=row style='flow:horizontal'>Count <input type=number id=c value=3 step=1></div>",
      "<div id=row style='flow:horizontal'>When <input type=date id=c value=2020-05-16></div>",
      "<div id=row style='flow:horizontal'>Code <input type=masked id=c mask='##-##'></div>",
      "<div id=row style='flow:horizontal'>Send <button id=c>OK</button></div>",
      "<toolbar id=row>Find <input id=c value=x></toolbar>",
      "<toolbar id=row><button>New</button> Find <select id=c><option>All</option></select></toolbar>",
      "<toolbar id=row>Go <button type=menu id=c>Actions<menu><li>Copy</li></menu></button></toolbar>",
  };
  for (const char* markup : rows) {
    SCOPED_TRACE(markup);
    element* c = show_until_laid_out(markup);
    element* row = el("#row");
    ASSERT_TRUE(row && c);
    const html::recti inside = row->content_pos_in(v, html::SPACE_VIEW);
    const html::recti first = c->box_pos_in(v, html::SPACE_VIEW);
    EXPECT_GE(first.top(), inside.top()) << html::layout_dump(v, row).c_str();
    EXPECT_LE(first.bottom(), inside.bottom()) << html::layout_dump(v, row).c_str();
    settle();
    EXPECT_EQ(c->box_pos_in(v, html::SPACE_VIEW).top(), first.top()) << "the control moved after the first layout";
  }
}

}  // namespace
