// The options of a drop-down as authors write them: a disabled option is
// passed over by the keys and the mouse and drawn grey, an option group
// shows its label above its options (the label itself is no choice), and
// typing picks options by the letters typed in a row, as a desktop list
// does.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_element.h"
#include "tests/support/control_page.h"
#include "tests/support/list_fixture.h"

namespace {

using html::element;

class DropDownOptions : public dravin_test::ControlPage {
 public:
  std::string value() {
    tool::value out;
    el("#c")->get_value_through_view(v, out, 0);
    return dravin_test::printed(out);
  }
  bool open() { return v->popups.size() && el("#c > popup") && el("#c > popup")->state.is_popup(); }
  // The darkest of the text pixels in the element's box: black text reads
  // near 0, grey text well above.
  int darkest_in(element* e) {
    const html::recti r = e->box_pos_in(v, html::SPACE_VIEW);
    int darkest = 255;
    for (int y = tool::max(0, r.top()); y < tool::min(dravin_test::control_view::H, r.bottom()); ++y)
      for (int x = tool::max(0, r.left()); x < tool::min(dravin_test::control_view::W, r.right()); ++x) {
        const gool::argb c = surface->pixel(x, y);
        darkest = tool::min(darkest, int(tool::max(c.r, tool::max(c.g, c.b))));
      }
    return darkest;
  }
};

// Down and Up pass over a disabled option, closed and open; a click on it
// in the open list chooses nothing; and it is drawn in grey where its
// neighbours are black.
TEST_F(DropDownOptions, DisabledOptionsArePassedOverAndGrey) {
  show(
      page_of("<select id=c><option>Apple</option><option id=off disabled>Banana</option>"
              "<option>Cherry</option></select>"));
  key("Tab");
  key("Down");
  EXPECT_EQ(value(), "'Cherry'") << "Down from Apple";
  key("Up");
  EXPECT_EQ(value(), "'Apple'") << "Up from Cherry";
  key("Alt+Down");
  ASSERT_TRUE(open());
  key("Down");
  key("Enter");
  EXPECT_EQ(value(), "'Cherry'") << "Down in the open list";
  v->clock->advance(500);
  click_at(el("#c"));
  ASSERT_TRUE(open());
  click_at(el("#off"));
  EXPECT_EQ(value(), "'Cherry'") << "a click on the disabled option";
  if (!open()) click_at(el("#c"));
  ASSERT_TRUE(open());
  settle();
  element* first = el("#c > popup > option:first-child");
  EXPECT_LT(darkest_in(first), 60) << "an enabled option's text is black";
  EXPECT_GT(darkest_in(el("#off")), 110) << "the disabled option's text is grey";
}

// Option groups: the open list shows each group's label above its
// options, indented below it; the keys go from the last option of one
// group to the first of the next, never to a label.
TEST_F(DropDownOptions, GroupLabelsAreShownAndSkipped) {
  show(
      page_of("<select id=c><optgroup label='Fruit'><option>Apple</option><option>Banana</option></optgroup>"
              "<optgroup label='Vegetables'><option>Carrot</option></optgroup></select>"));
  key("Tab");
  key("Alt+Down");
  ASSERT_TRUE(open());
  element* fruit = el("#c optgroup:first-child");
  element* apple = el("#c optgroup:first-child > option");
  ASSERT_TRUE(fruit && apple);
  const html::recti group = fruit->box_pos_in(v, html::SPACE_VIEW);
  const html::recti option = apple->box_pos_in(v, html::SPACE_VIEW);
  // the label takes a row of its own above the first option
  EXPECT_GE(option.top() - group.top(), option.height() - 2) << "no room for the label";
  EXPECT_LT(darkest_in(fruit), 60);
  html::recti label_row(group.left(), group.top(), group.right(), option.top() - 1);
  int ink = 0;
  for (int y = label_row.top(); y < label_row.bottom(); ++y)
    for (int x = label_row.left(); x < label_row.right(); ++x)
      if (surface->pixel(x, y).g < 100) ++ink;
  EXPECT_GT(ink, 20) << "the label's text is not drawn";
  key("Down");
  key("Down");
  key("Enter");
  EXPECT_EQ(value(), "'Carrot'");
}

// Type-ahead: the letters typed in a row find the first option from the
// current one on that begins with them all; the same letter again goes on
// to the next option that begins with it, round to the first; a pause
// starts a new search.
TEST_F(DropDownOptions, TypeAheadMatchesTheLettersTyped) {
  show(
      page_of("<select id=c><option>Austria</option><option>Canada</option><option>Chile</option>"
              "<option>China</option><option>Cuba</option></select>"));
  key("Tab");
  type("c");
  EXPECT_EQ(value(), "'Canada'");
  type("h");
  EXPECT_EQ(value(), "'Chile'") << "c then h";
  type("in");
  EXPECT_EQ(value(), "'China'") << "c h i n";
  v->clock->advance(1500);
  type("a");
  EXPECT_EQ(value(), "'Austria'") << "after a pause, a new search";
  v->clock->advance(1500);
  for (const char* next : {"'Canada'", "'Chile'", "'China'", "'Cuba'", "'Canada'"}) {
    type("c");
    EXPECT_EQ(value(), next) << "the same letter again goes on to the next it begins";
  }
  v->clock->advance(1500);
  type("CU");
  EXPECT_EQ(value(), "'Cuba'") << "letters match whatever their case";
  v->clock->advance(1500);
  type("x");
  EXPECT_EQ(value(), "'Cuba'") << "no option begins with x";
  // in the open list as well
  v->clock->advance(1500);
  key("Alt+Down");
  ASSERT_TRUE(open());
  type("chi");
  key("Enter");
  EXPECT_EQ(value(), "'Chile'");
}

}  // namespace

namespace {

// A drop-down's open list is at least as wide as the drop-down, whatever
// its options: a wide drop-down of short options opened a list as narrow
// as its letters, and one whose width an author set narrower than its
// options keeps a list wide enough for them.
TEST_F(DropDownOptions, TheListIsAtLeastAsWideAsTheDropDown) {
  const struct {
    const char* name;
    const char* markup;
  } rows[] = {
      {"wide, short options",
       "<p>Pick <select id=c style='width:120px'><option>A</option><option>B</option></select></p>"},
      {"narrow, long options",
       "<p>Pick <select id=c style='width:40px'><option>A long first option</option><option>Two</option></select></p>"},
      {"in a table cell",
       "<table><tr><td>Pick</td><td><select id=c style='width:10em'><option>x</option>"
       "<option>y</option></select></td></tr></table>"},
      {"several of them",
       "<p>Pick <select id=c multiple type=dropdown style='width:120px'><option>A</option>"
       "<option>B</option></select></p>"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    show(page_of(row.markup));
    ASSERT_TRUE(el("#c"));
    key("Tab");
    key("Alt+Down");
    ASSERT_TRUE(open()) << "the list did not open";
    const html::recti select = el("#c")->box_pos_in(v, html::SPACE_VIEW);
    const html::recti list = el("#c > popup")->box_pos_in(v, html::SPACE_VIEW);
    EXPECT_GE(list.width(), select.width()) << "drop-down " << select.width() << ", list " << list.width();
    if (std::string(row.name) == "narrow, long options")
      EXPECT_GT(list.width(), select.width() + 40) << "the list does not hold its long option";
    key("Escape");
  }
}

}  // namespace
