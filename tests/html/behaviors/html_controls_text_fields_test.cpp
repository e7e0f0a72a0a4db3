// The text fields of the master sheet as authors write them and users
// drive them, through the view as a window delivers input: the sizes that
// "cols", "rows" and "size" give (and that a sheet's width and height
// still override), characters beyond the basic plane typed as the platform
// brings them (two units, one character message each), the undo and redo
// keys, and the field kept in sight when the focus comes to it by Tab or
// something is typed into it.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/style/html_used_style.h"
#include "tests/support/control_page.h"
#include "tests/support/list_fixture.h"

namespace {

using html::element;

class TextFields : public dravin_test::ControlPage {
 public:
  html::recti box(const char* selector) {
    element* e = el(selector);
    EXPECT_TRUE(e) << selector;
    return e ? e->box_pos_in(v, html::SPACE_VIEW) : html::recti();
  }
  std::string value(const char* selector) {
    tool::value out;
    if (element* e = el(selector)) e->get_value_through_view(v, out, 0);
    return dravin_test::printed(out);
  }
  // One character message per unit, as the platform sends them.
  void units(std::initializer_list<uint32_t> list) {
    for (uint32_t u : list) v->on_key(html::KEY_CHAR, u, 0, tool::int_v());
    settle(1);
  }
};

// The text area is F * 3 * cols / 4 wide and rows * H * 4 / 3 high (F the
// font size, H the line height; 300 x 150 without them); a field is "size"
// advances of the digit 0 wide (18 without it). The frame around them is
// the same for each, so the differences of their boxes are those of the
// sizes. A width or height the sheet gives wins over all of them.
TEST_F(TextFields, SizesFromColsRowsAndSize) {
  show(
      page_of("<style>textarea { line-height: 20px }</style>"
              "<textarea id=big cols=40 rows=8></textarea><textarea id=small cols=10 rows=1></textarea>"
              "<textarea id=plain></textarea>"
              "<textarea id=styled cols=40 rows=8 style='width: 200px; height: 50px'></textarea>"
              "<textarea id=styled0 style='width: 200px; height: 50px'></textarea><br>"
              "<input id=s2 size=2><input id=s4 size=4><input id=s30 size=30><input id=none>"
              "<input id=w30 size=30 style='width: 100px'><input id=w style='width: 100px'>"));
  // 13-pixel text: 390 and 97 wide, 213 and 26 high.
  EXPECT_EQ(box("#big").width() - box("#small").width(), 390 - 97);
  EXPECT_EQ(box("#big").height() - box("#small").height(), 213 - 26);
  EXPECT_EQ(box("#plain").width() - box("#small").width(), 300 - 97);
  EXPECT_EQ(box("#plain").height() - box("#small").height(), 150 - 26);
  EXPECT_EQ(box("#styled").width(), box("#styled0").width());
  EXPECT_EQ(box("#styled").height(), box("#styled0").height());
  EXPECT_LT(box("#styled").width(), box("#big").width());

  const int digit = (box("#s4").width() - box("#s2").width()) / 2;
  EXPECT_GT(digit, 4);
  EXPECT_EQ(box("#s4").width() - box("#s2").width(), 2 * digit);
  EXPECT_EQ(box("#s30").width() - box("#s4").width(), 26 * digit);
  EXPECT_EQ(box("#none").width() - box("#s2").width(), 16 * digit);
  EXPECT_EQ(box("#w30").width(), box("#w").width());
  EXPECT_LT(box("#w").width(), box("#s30").width());
}

// A character beyond the basic plane comes as its two units; the view joins
// them, and each field takes the whole character (a half of one alone is
// dropped, as is a low half without its high one).
TEST_F(TextFields, ACharacterBeyondTheBasicPlaneIsTypedWhole) {
  show(page_of("<input id=i><input id=p type=password><textarea id=t></textarea>"));
  for (const char* field : {"#i", "#p", "#t"}) {
    SCOPED_TRACE(field);
    click_at(el(field));
    type("a");
    units({0xD83D, 0xDE00});
    type("b");
    units({0xD83D});
    type("c");
    units({0xDE00});
    type("d");
    EXPECT_EQ(value(field),
              "'a\xF0\x9F\x98\x80"
              "bcd'");
  }
  // Backspace takes the whole character.
  key("Left");
  key("Left");
  key("Left");
  key("Backspace");
  EXPECT_EQ(value("#t"), "'abcd'");
}

// A key in a field above 10,000 rows, and the frame that shows it, visit
// the rows in sight and a few more: the rows' block is searched for the
// first row in the frame, never walked or copied whole. So does the
// pointer moved over a row.
TEST_F(TextFields, AKeyAboveTenThousandRowsVisitsTheRowsInSight) {
  constexpr int rows = 10000;
  std::string list = "<input id=f><div id=list>";
  for (int k = 0; k < rows; ++k) list += "<div>row " + std::to_string(k) + "</div>";
  show(page_of(list + "</div>"));
  click_at(el("#f"));
  const uint64_t before = v->children_visited;
  type("r");
  EXPECT_EQ(value("#f"), "'r'");
  // The frame after the key walks the rows it draws: about 30 show in 480
  // pixels.
  EXPECT_GE(v->children_visited - before, uint64_t(20));
  EXPECT_LT(v->children_visited - before, uint64_t(300));
  element* row = el("#list")->layout_child_at(12);
  ASSERT_TRUE(row);
  const html::recti r = row->box_pos_in(v, html::SPACE_VIEW);
  const uint64_t moved = v->children_visited;
  test::send_mouse(v, html::MOUSE_MOVE, r.left() + 5, (r.top() + r.bottom()) / 2, 0, 0);
  EXPECT_EQ(v->get_hover_element(), row);
  EXPECT_LT(v->children_visited - moved, uint64_t(100));
}

// Control+Z takes a step back, Control+Y and Control+Shift+Z make it again;
// in a text area a line break and the typing after it are steps apart.
TEST_F(TextFields, UndoAndRedoByKeys) {
  show(page_of("<input id=i><textarea id=t></textarea>"));
  click_at(el("#t"));
  type("ab");
  key("Enter");
  type("cd");
  ASSERT_EQ(value("#t"), "'ab\ncd'");
  key("Ctrl+Z");
  EXPECT_EQ(value("#t"), "'ab\n'");
  key("Ctrl+Z");
  EXPECT_EQ(value("#t"), "'ab'");
  key("Ctrl+Y");
  EXPECT_EQ(value("#t"), "'ab\n'");
  key("Ctrl+Shift+Z");
  EXPECT_EQ(value("#t"), "'ab\ncd'");
  click_at(el("#i"));
  type("xy");
  key("Ctrl+Z");
  EXPECT_EQ(value("#i"), "''");
  key("Ctrl+Y");
  EXPECT_EQ(value("#i"), "'xy'");
}

// Tab brings the whole field into the window, its border included; a field
// scrolled away comes back when a key types into it.
TEST_F(TextFields, TheFocusedFieldIsKeptInSight) {
  // The document scrolls as a window's does.
  show(
      page_of("<style>html { overflow: auto }</style>"
              "<div style='height: 700px'>top</div><input id=i><div style='height: 700px'></div>"
              "<textarea id=t rows=3 cols=20></textarea><div style='height: 300px'></div>"));
  const int h = dravin_test::control_view::H;
  // Scrolled at once (a window animates the same moves).
  v->animated_scrolling = false;
  for (const char* field : {"#i", "#t"}) {
    SCOPED_TRACE(field);
    for (int i = 0; i < 8 && !focus_in(el(field)); ++i) key("Tab");
    ASSERT_TRUE(focus_in(el(field)));
    EXPECT_GE(box(field).top(), 0);
    EXPECT_LE(box(field).bottom(), h);
    v->set_scroll_pos(html::pointi(0, 0), doc, html::SCROLL_MODE_IMMEDIATE, false, false);
    settle();
    ASSERT_GT(box(field).top(), h) << "scrolled away";
    type("q");
    EXPECT_EQ(value(field), "'q'");
    EXPECT_GE(box(field).top(), 0);
    EXPECT_LE(box(field).top(), h);
    // A one-line field comes back whole.
    if (std::string(field) == "#i") EXPECT_LE(box(field).bottom(), h);
  }
}

// A field scrolled to keep its caret in sight holds its clicks inside its
// own box: the text scrolled out past its left edge (the caret at the end of
// a long path), or reaching past its right edge (the caret brought Home),
// lies under the buttons beside it, and a click on those reaches the
// button. The rows lay
// the toolbar out as a flex row, as a line of inline boxes and as floats.
TEST_F(TextFields, AFieldScrolledToItsCaretKeepsItsClicksInsideItsBox) {
  struct row {
    const char* toolbar;  // the toolbar's style
    const char* button;   // the buttons' extra style
    const char* keys;     // the key pressed after the typing, or none
    const char* target;   // the button clicked
    const char* why;
  } rows[] = {
      {"display:flex", "", "", "#save", "a flex row, the text out past the left edge"},
      {"display:flex", "", "Home", "#open", "a flex row, the text out past the right edge"},
      {"", "", "", "#save", "a line of inline boxes, out past the left edge"},
      {"", "", "Home", "#open", "a line of inline boxes, out past the right edge"},
      {"", "float:left", "", "#save", "floats, out past the left edge"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    show(page_of(std::string("<div id=bar style='") + r.toolbar + "'><button id=save style='width:60px;" + r.button +
                 "'>Save</button><input id=b style='width:140px;" + r.button + "'><button id=open style='width:60px;" +
                 r.button + "'>Open</button></div>"));
    click_at(el("#b"));
    ASSERT_TRUE(focus_in(el("#b")));
    type("/home/someone/projects/engine/build/output/assets/images/icons/large/");
    if (*r.keys) key(r.keys);
    if (!*r.keys) ASSERT_GT(el("#b")->scroll_pos().x, 0) << "the field scrolled to its caret";
    const html::recti t = box(r.target);
    const html::pointi p((t.left() + t.right()) / 2, (t.top() + t.bottom()) / 2);
    test::send_mouse(v, html::MOUSE_MOVE, p.x, p.y, 0, 0);
    element* over = v->get_hover_element();
    EXPECT_TRUE(over && (over == el(r.target) || over->is_inside(el(r.target), false)))
        << "the field's own: " << (over && (over == el("#b") || over->is_inside(el("#b"), false)));
    test::send_mouse(v, html::MOUSE_DOWN, p.x, p.y, 1, 0);
    test::send_mouse(v, html::MOUSE_UP, p.x, p.y, 1, 0);
    v->clock->advance(600);
    settle();
    EXPECT_FALSE(focus_in(el("#b"))) << "the click stayed with the field";
  }
}

}  // namespace
