// Controls' boxes in ordinary author markup: where layout puts them and
// how large they are before the user fills them. In a row (flow:
// horizontal) or a toolbar beside text and buttons a control stands
// inside the row from its first layout on, and the row grows to hold it;
// an empty control is as large as a filled one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/behaviors/html_ctl_terminal.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_layout_dump.h"
#include "tests/support/control_page.h"

namespace {

using html::element;

class ControlBoxes : public dravin_test::ControlPage {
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
TEST_F(ControlBoxes, AControlStandsInItsRowFromTheFirstLayout) {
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
// An empty masked field is as wide as a filled one: its groups keep the
// room of their characters (blanks, which are narrower than digits, were
// all an empty group held, and a row collapsed them); one without a mask
// has the width the behavior answers.
TEST_F(ControlBoxes, AnEmptyMaskedFieldIsAsWideAsAFullOne) {
  show(
      page_of("<p><input type=masked id=empty mask='##/##'> <input type=masked id=full mask='##/##' "
              "value='88/88'> <input type=masked id=none></p>"));
  ASSERT_TRUE(el("#empty") && el("#full") && el("#none"));
  const int empty = el("#empty")->box_pos_in(v, html::SPACE_VIEW).width();
  const int full = el("#full")->box_pos_in(v, html::SPACE_VIEW).width();
  EXPECT_GE(empty, full - 1) << "empty " << empty << ", full " << full;
  EXPECT_LE(empty, full + 1) << "empty " << empty << ", full " << full;
  EXPECT_GE(el("#none")->content_pos_in(v, html::SPACE_VIEW).width(), 100);
}

// A terminal with "rows" is that many rows high before any text arrives,
// and the rows written then fill it without scrolling or growing it.
TEST_F(ControlBoxes, ATerminalIsAsHighAsItsRowsBeforeTextArrives) {
  show(page_of(
      "<terminal id=c rows=5 tabindex=0 style=\"font-family:'DejaVu Sans Mono'\"></terminal><p id=after>after</p>"));
  element* c = el("#c");
  ASSERT_TRUE(c);
  auto* t = dynamic_cast<html::behavior::terminal_ctl*>(c->find_behavior(tool::make_slice("terminal")));
  ASSERT_TRUE(t);
  const int before = c->content_pos_in(v, html::SPACE_VIEW).height();
  EXPECT_TRUE(t->write(tool::value(tool::ustring(u"one\r\ntwo\r\nthree\r\nfour\r\nfive"))));
  settle();
  ASSERT_GE(c->element_count(), 5);
  const html::recti fifth = c->child_element(4)->box_pos_in(v, html::SPACE_VIEW);
  const html::recti inside = c->content_pos_in(v, html::SPACE_VIEW);
  EXPECT_GE(before, 5 * fifth.height()) << "five rows need " << 5 * fifth.height();
  EXPECT_EQ(inside.height(), before) << "the terminal grew as text arrived";
  EXPECT_LE(fifth.bottom(), inside.bottom());
  EXPECT_EQ(c->scroll_pos().y, 0);
}

// Tab from one control to the next repaints both: the area handed to the
// window for its next paint holds the ring the first loses (drawn round
// its box, beyond it) and the one the second gains. A window paints only
// what was handed to it, so a control left out kept a stale ring. The
// test view paints everything each time: what counts is what the focus
// move itself handed over.
TEST_F(ControlBoxes, TheFocusMoveRepaintsBothRings) {
  const char* const rows[] = {
      "<button id=from role=default-button>OK</button> <button id=to>Cancel</button>",
      "<button id=from>One</button> <button id=to>Two</button>",
      "<button id=from>One</button> <button id=to type=menu>Actions<menu><li>Copy</li></menu></button>",
      "<input id=from value=field> <button id=to>Send</button>",
  };
  for (const char* markup : rows) {
    SCOPED_TRACE(markup);
    show(page_of(std::string("<p>") + markup + "</p>"));
    element* from = el("#from");
    element* to = el("#to");
    ASSERT_TRUE(from && to);
    for (int i = 0; i < 4 && v->get_focus_element() != from; ++i) key("Tab");
    ASSERT_EQ(v->get_focus_element(), from);
    v->invalidations.clear();
    v->on_key(html::KEY_DOWN, html::KEY_TAB, 0, tool::int_v());
    v->on_key(html::KEY_UP, html::KEY_TAB, 0, tool::int_v());
    v->pump();
    ASSERT_EQ(v->get_focus_element(), to);
    for (element* e : {from, to}) {
      html::recti ring = e->box_pos_in(v, html::SPACE_VIEW);
      ring.inflate(2);
      bool handed = false;
      for (const html::recti& r : v->invalidations) handed = handed || (r & ring) == ring;
      EXPECT_TRUE(handed) << (e == from ? "the ring left" : "the ring gained") << " is not repainted";
    }
  }
}

namespace {

// A menu button's open menu is shown as a popup beside it and takes no
// part in the line or the row the button stands in: while it is open the
// button, its neighbours and the row keep their boxes (the open menu cut
// the button's caption into a block of its own, and a toolbar stood the
// button 7 pixels above the others and grew).
TEST_F(ControlBoxes, AMenuButtonKeepsItsPlaceWhileItsMenuIsOpen) {
  const char* const rows[] = {
      "<toolbar id=row><button id=a>New</button><button type=menu id=c>Actions<menu><li>Copy</li></menu></button>"
      "<button id=b>Other</button></toolbar><p>below</p>",
      "<p id=row><button id=a>New</button> <button type=menu id=c>Actions<menu><li>Copy</li></menu></button> "
      "<button id=b>Other</button></p><p>below</p>",
  };
  for (const char* markup : rows) {
    SCOPED_TRACE(markup);
    show(page_of(markup));
    const char* const parts[] = {"#row", "#a", "#c", "#b"};
    std::vector<html::recti> closed;
    for (const char* p : parts) closed.push_back(el(p)->box_pos_in(v, html::SPACE_VIEW));
    click_at(el("#c"));
    ASSERT_TRUE(el("#c > menu")->state.is_popup()) << "the menu did not open";
    for (size_t i = 0; i < closed.size(); ++i) {
      const html::recti open = el(parts[i])->box_pos_in(v, html::SPACE_VIEW);
      EXPECT_EQ(open.top(), closed[i].top()) << parts[i] << " moved\n" << html::layout_dump(v, el("#row")).c_str();
      EXPECT_EQ(open.height(), closed[i].height()) << parts[i] << " changed its height";
    }
    key("Escape");
  }
}

}  // namespace

namespace {

// A menu without items opens, by its menu button and as a context menu
// (Shift+F10), as an empty menu at least as large as an item of a menu of
// one item (it opened as a frame of 2 by 6 pixels).
TEST_F(ControlBoxes, AnEmptyMenuOpensAsLargeAsAnItem) {
  show(
      page_of("<p><button type=menu id=one>One<menu><li id=item>Copy</li></menu></button> "
              "<button type=menu id=none>None<menu id=empty></menu></button></p>"
              "<style>#area { context-menu: selector(#context); }</style><p id=area tabindex=0>Menu here</p>"
              "<menu class=context id=context></menu>"));
  click_at(el("#one"));
  ASSERT_TRUE(el("#one > menu")->state.is_popup());
  const html::recti item = el("#item")->box_pos_in(v, html::SPACE_VIEW);
  key("Escape");
  struct opening {
    const char* menu;
    const char* at;
    const char* then;  // a key pressed after the click, or ""
  } const openings[] = {{"#empty", "#none", ""}, {"#context", "#area", "Shift+F10"}};
  for (const opening& o : openings) {
    SCOPED_TRACE(o.menu);
    click_at(el(o.at));
    if (*o.then) key(o.then);
    element* menu = el(o.menu);
    ASSERT_TRUE(menu->state.is_popup()) << "the empty menu did not open";
    const html::recti box = menu->box_pos_in(v, html::SPACE_VIEW);
    EXPECT_GE(box.height(), item.height()) << html::layout_dump(v, menu).c_str();
    EXPECT_GE(box.width(), item.width() - 20) << html::layout_dump(v, menu).c_str();
    key("Escape");
    EXPECT_FALSE(menu->state.is_popup()) << "Escape left the empty menu open";
  }
}

}  // namespace
