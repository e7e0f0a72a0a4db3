// The controls as the master sheet draws and sizes them: their own
// buttons (the drop-down's arrow, the plus and minus of the number and
// time inputs, the date input's mark) painted, the drop-down as wide as
// its widest option, a list as high as its "size" with room for its bar,
// and the open list of a drop-down on its shown option.
#include <gtest/gtest.h>

#include <string>

#include "engine/gool/gool_font.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/text/html_text_block.h"
#include "engine/html/style/html_used_style.h"
#include "tests/support/control_page.h"

namespace {

class ControlLook : public dravin_test::ControlPage {
 public:
  // Pixels of the last picture inside the box that are dark: text and
  // marks in the widget's text colour, not the grey faces and borders.
  int ink_in(const html::recti& box) {
    int n = 0;
    for (int y = tool::max(0, box.top()); y < tool::min(dravin_test::control_view::H, box.bottom()); ++y)
      for (int x = tool::max(0, box.left()); x < tool::min(dravin_test::control_view::W, box.right()); ++x) {
        const gool::argb c = surface->pixel(x, y);
        if (c.r < 110 && c.g < 110 && c.b < 110) ++n;
      }
    return n;
  }
};

TEST_F(ControlLook, OwnButtonsShowTheirMarks) {
  struct row {
    const char* markup;
    const char* part;  // a selector of the part inside the element "#c"
    const char* why;
  } rows[] = {
      {"<select id=c><option>Apple</option><option>Banana</option></select>", "button", "the drop-down's arrow"},
      {"<select id=c multiple><option selected>red</option><option>green</option></select>", "button",
       "the multiple drop-down's arrow"},
      {"<input id=c type=number value=3 step=1>", "button.plus", "the number's plus"},
      {"<input id=c type=number value=3 step=1>", "button.minus", "the number's minus"},
      {"<input id=c type=time value='10:30'>", "button.plus", "the time's plus"},
      {"<input id=c type=time value='10:30'>", "button.minus", "the time's minus"},
      {"<input id=c type=date value='2020-05-16'>", "button", "the date's calendar mark"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    show(page_of(r.markup));
    html::element* c = el("#c");
    ASSERT_TRUE(c);
    html::element* part = find(c, r.part);
    ASSERT_TRUE(part);
    const html::recti box = part->box_pos_in(v, html::SPACE_VIEW);
    EXPECT_GE(box.width(), 8);
    EXPECT_GE(box.height(), 8);
    EXPECT_GE(ink_in(box), 2) << "a blank button";
  }
}

// The drop-down is as wide as its widest option needs, whichever option
// it shows: choosing another keeps its box.
TEST_F(ControlLook, DropDownWidthFollowsTheWidestOption) {
  show(page_of("<select id=c><option>A</option><option>A much longer option</option><option>B</option></select>"));
  html::element* c = el("#c");
  ASSERT_TRUE(c);
  const int first = c->box_pos_in(v, html::SPACE_VIEW).width();
  html::element* caption = find(c, "caption");
  ASSERT_TRUE(caption);
  // the caption holds the longest option's text without cutting it
  const html::recti cap = caption->box_pos_in(v, html::SPACE_VIEW);
  EXPECT_GT(cap.width(), 120);
  key("Tab");
  key("Down");
  EXPECT_EQ(c->box_pos_in(v, html::SPACE_VIEW).width(), first);
  key("Down");
  EXPECT_EQ(c->box_pos_in(v, html::SPACE_VIEW).width(), first);
}

// The baseline of a text block's first line in view coordinates; -1
// without lines.
int first_baseline(html::view* v, html::element* e) {
  if (!e || !e->ldata || !e->is_text_block()) return -1;
  const auto& d = static_cast<const html::text_block::layout_data&>(*e->ldata);
  if (!d.lines.size()) return -1;
  return e->view_position(v).y + d.inner_top() + d.lines[0].y + d.lines[0].baseline;
}

// A label and a control in one line of text: the control's text stands on
// the label's baseline (an inline control no longer stands on its bottom
// edge, a few pixels above the text around it).
TEST_F(ControlLook, ControlsShareTheBaselineOfTheirLabels) {
  struct row {
    const char* markup;
    const char* text;  // the control's text block: a selector inside "#c", "" for "#c" itself
  } rows[] = {
      {"<input id=c type=text value=Ann>", ""},
      {"<input id=c type=password value=secret>", ""},
      {"<button id=c>Go</button>", ""},
      {"<input id=c type=button value=Go>", ""},
      {"<input id=c type=submit>", ""},
      {"<input id=c type=reset value=Clear>", ""},
      {"<select id=c><option>Apple</option></select>", "caption"},
      {"<input id=c type=number value=3 step=1>", "caption"},
      {"<input id=c type=date value=2020-05-16>", "caption"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.markup);
    show(page_of(std::string("<div id=line>Label ") + r.markup + " after</div>"));
    html::element* c = el("#c");
    ASSERT_TRUE(c);
    html::element* text = *r.text ? find(c, r.text) : c;
    const int label = first_baseline(v, el("#line"));
    const int control = first_baseline(v, text);
    ASSERT_GT(label, 0);
    ASSERT_GT(control, 0);
    EXPECT_NEAR(control, label, 1);
  }
}

// A fieldset's legend stands on its top border: the border's line runs
// through the legend's middle, and is not drawn behind the legend's text.
TEST_F(ControlLook, LegendStandsOnTheBorder) {
  show(
      page_of("<p>above</p><fieldset id=f style='border: 2px solid black'><legend id=l>Group</legend>text</fieldset>"));
  const html::recti box = el("#f")->box_pos_in(v, html::SPACE_VIEW);
  const html::recti legend = el("#l")->box_pos_in(v, html::SPACE_VIEW);
  EXPECT_LT(legend.top(), box.top());
  EXPECT_GT(legend.bottom(), box.top() + 2);
  // the border line is drawn beside the legend, not behind it (its
  // padding, left of the text, shows no line)
  auto dark = [&](int x, int y) {
    const gool::argb c = surface->pixel(x, y);
    return c.r < 80 && c.g < 80 && c.b < 80;
  };
  EXPECT_TRUE(dark(legend.left() - 2, box.top())) << "the border left of the legend";
  EXPECT_TRUE(dark(legend.right() + 4, box.top())) << "the border right of the legend";
  for (int x = legend.left(); x < legend.left() + 3; ++x) EXPECT_FALSE(dark(x, box.top())) << x;
}

// Pixels of the last picture in the box grown by `grow` on each side that
// are the accent's saturated blue.
int accent_in(dravin_test::ControlPage& t, html::recti box, int grow = 0) {
  int n = 0;
  for (int y = tool::max(0, box.top() - grow); y < tool::min(dravin_test::control_view::H, box.bottom() + grow); ++y)
    for (int x = tool::max(0, box.left() - grow); x < tool::min(dravin_test::control_view::W, box.right() + grow);
         ++x) {
      const gool::argb c = t.surface->pixel(x, y);
      if (int(c.b) - int(c.r) > 60 && c.b > 120) ++n;
    }
  return n;
}

// The focus shows: a check box or radio reached by Tab has its box in the
// accent and a solid ring; a field that lost the focus keeps its selection
// in grey, so only the focused field shows the accent's; a focused tree's
// chosen row is the accent with the selection's text; and an unchecked
// box's border stands out from the white ground.
TEST_F(ControlLook, FocusIsSeen) {
  for (const char* type : {"checkbox", "radio"}) {
    SCOPED_TRACE(type);
    show(page_of(std::string("<input id=c type=") + type + "> label"));
    const html::recti box = el("#c")->box_pos_in(v, html::SPACE_VIEW);
    EXPECT_EQ(accent_in(*this, box, 3), 0);
    int darkest = 255;
    for (int y = box.top(); y < box.bottom(); ++y)
      for (int x = box.left(); x < box.right(); ++x) darkest = tool::min(darkest, int(surface->pixel(x, y).g));
    EXPECT_LT(darkest, 160) << "the unchecked box's border";
    key("Tab");
    EXPECT_GT(accent_in(*this, box, 3), 30) << "the focused control's ring";
    // the box itself (the ::before the mark is drawn in) takes the accent
    html::css_content* generated = el("#c")->generated_content();
    ASSERT_TRUE(generated && generated->before);
    EXPECT_GT(accent_in(*this, generated->before->box_pos_in(v, html::SPACE_VIEW)), 8) << "the focused box";
  }

  show(page_of("<input id=a type=text value=first> <input id=b type=text value=second>"));
  click_at(el("#a"));
  key("Ctrl+A");
  const html::recti a = el("#a")->box_pos_in(v, html::SPACE_VIEW);
  EXPECT_GT(accent_in(*this, a), 30) << "the focused field's selection";
  key("Tab");
  EXPECT_EQ(v->get_focus_element(), el("#b"));
  EXPECT_LT(accent_in(*this, a), 5) << "the selection of the field that lost the focus";

  show(
      page_of("<select id=t type=tree><option id=n expanded><caption>Node</caption><option id=l checked>Leaf</option>"
              "</option></select>"));
  click_at(el("#l"));
  EXPECT_EQ(v->get_focus_element(), el("#t"));
  const html::recti row = el("#l")->box_pos_in(v, html::SPACE_VIEW);
  EXPECT_GT(accent_in(*this, row), row.width() * row.height() / 3) << "the focused tree's chosen row";
}

// Every type of input an author writes shows a control of a size: the text
// types the engine has no control of its own for are text fields, a range
// is the horizontal slider, and submit and reset buttons without a value
// say what they do.
TEST_F(ControlLook, InputsOfEveryTypeHaveASize) {
  struct row {
    const char* markup;
    const char* text;  // the caption shown, or "" for none to check
  } rows[] = {
      {"<input id=c type=email>", ""},
      {"<input id=c type=search>", ""},
      {"<input id=c type=url>", ""},
      {"<input id=c type=tel>", ""},
      {"<input id=c type=range>", ""},
      {"<input id=c type=hslider>", ""},
      {"<input id=c type=reset>", "Reset"},
      {"<input id=c type=submit>", "Submit"},
      {"<input id=c type=submit value=Send>", "Send"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.markup);
    show(page_of(r.markup));
    html::element* c = el("#c");
    ASSERT_TRUE(c);
    const html::recti box = c->box_pos_in(v, html::SPACE_VIEW);
    EXPECT_GT(box.width(), 30);
    EXPECT_GT(box.height(), 10);
    if (*r.text) EXPECT_EQ(std::string(tool::to_utf8(c->get_text()).c_str()), r.text);
  }
}

// A text field is as wide as "size" digits "0" of its font (18 without a
// size) and its content as high as its line (the sheet's line height).
TEST_F(ControlLook, FieldSizesByItsFont) {
  show(
      page_of("<input id=c size=4 style='font-size: 30px; width: auto; height: auto'> "
              "<input id=d style='font-size: 30px; width: auto; height: auto'>"));
  html::element* c = el("#c");
  ASSERT_TRUE(c && c->behaviors);
  gool::font* f = v->get_font(const_cast<html::style*>(&html::used_style_of(v, c)));
  ASSERT_TRUE(f);
  const int zero = int(f->zero_advance() + 0.5f);
  int w = 0, h = 0;
  EXPECT_TRUE(c->behaviors->get_intrinsic_width(*v, c, w));
  EXPECT_EQ(w, zero * 4);
  EXPECT_TRUE(el("#d")->behaviors->get_intrinsic_width(*v, el("#d"), w));
  EXPECT_EQ(w, zero * 18);
  EXPECT_TRUE(c->behaviors->get_intrinsic_height(*v, c, h));
  EXPECT_EQ(h, 36);  // 1.2 x 30px
  EXPECT_NE(zero, 15) << "the digit's advance, not half the font's size";
}

// A positioned box in a table row after the first (a slider's track and
// knob are positioned) is painted in its row, not a row higher.
TEST_F(ControlLook, PositionedBoxesPaintInTheirRow) {
  show(
      page_of("<table><tr><td>One</td><td>first</td></tr><tr><td>Two</td><td>"
              "<span id=c style='position: relative; display: inline-block; width: 60px; height: 14px; "
              "background: #0000ff'></span></td></tr></table>"));
  const html::recti box = el("#c")->box_pos_in(v, html::SPACE_VIEW);
  ASSERT_GT(box.top(), 20) << "the second row is below the first";
  const gool::argb mid = surface->pixel((box.left() + box.right()) / 2, (box.top() + box.bottom()) / 2);
  EXPECT_EQ(int(mid.b), 255);
  EXPECT_EQ(int(mid.r), 0);
  show(
      page_of("<table><tr><td>One</td><td>first</td></tr><tr><td>Two</td><td><input id=c type=range value=50>"
              "</td></tr></table>"));
  const html::recti track = el("#c")->box_pos_in(v, html::SPACE_VIEW);
  EXPECT_GT(accent_in(*this, track), 20) << "the knob is drawn on its track";
}

// A tree node's arrow keeps its promise: a node whose arrow shows opens
// when the arrow is pressed and by Right; a node written without a
// <caption>, which the tree cannot fold (its first child would stand for
// it), shows no arrow and its options open.
TEST_F(ControlLook, TreeNodeArrowOpensOrIsNotShown) {
  struct row {
    const char* node;  // the node "#n" holding the option "#k"
    bool arrow;
  } rows[] = {
      {"<option id=n><caption>Fruits</caption><option id=k>Apple</option></option>", true},
      {"<option id=n>Fruits<option id=k>Apple</option></option>", false},
      {"<option id=n expanded>Fruits<option id=k>Apple</option></option>", false},
      {"<option id=n><option id=k>Apple</option><option>Pear</option></option>", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.node);
    for (bool by_key : {false, true}) {
      show(page_of(std::string("<select id=t type=tree>") + r.node + "<option>Other</option></select>"));
      html::element* n = el("#n");
      ASSERT_TRUE(n);
      EXPECT_EQ(n->get_fore_image(v) != nullptr, r.arrow);
      const html::recti box = n->box_pos_in(v, html::SPACE_VIEW);
      if (by_key) {
        click_at(el("#t"));
        key("Home");
        key("Right");
      } else {
        // the arrow, in the node's padding beside its first line
        const int x = box.left() + 6, y = box.top() + 6;
        test::send_mouse(v, html::MOUSE_MOVE, x, y, 0, 0);
        test::send_mouse(v, html::MOUSE_DOWN, x, y, 1, 0);
        test::send_mouse(v, html::MOUSE_UP, x, y, 1, 0);
        settle();
      }
      EXPECT_GT(el("#k")->box_pos_in(v, html::SPACE_VIEW).height(), 0) << (by_key ? "Right" : "a press on the arrow");
      const html::recti after = n->box_pos_in(v, html::SPACE_VIEW);
      EXPECT_GE(after.height(), box.height());
    }
  }
}

// A list of six options and "size" 4 shows four rows and scrolls the
// rest; its width holds the widest option beside a scroll bar.
TEST_F(ControlLook, ListShowsItsSizeInRows) {
  show(
      page_of("<select id=c multiple size=4><option>a</option><option>b</option><option>c</option><option>d</option>"
              "<option>e</option><option>widest option</option></select>"));
  html::element* c = el("#c");
  ASSERT_TRUE(c);
  html::element* first = find(c, "option");
  ASSERT_TRUE(first);
  const int row = first->box_pos_in(v, html::SPACE_VIEW).height();
  const html::recti box = c->box_pos_in(v, html::SPACE_VIEW);
  EXPECT_GE(box.height(), 4 * row);
  EXPECT_LT(box.height(), 5 * row);
  html::element* widest = find(c, "option:last-child");
  EXPECT_GE(box.width(), widest->max_content_width(v) + 12);
}

// The open list of a drop-down whose shown option was selected in the
// markup highlights that option alone, not also the first one, which the
// caption showed before the list had read its selection.
TEST_F(ControlLook, DropDownOpensOnItsShownOptionAlone) {
  show(page_of("<select id=c><option>France</option><option selected>Germany</option><option>Italy</option></select>"));
  html::element* c = el("#c");
  ASSERT_TRUE(c);
  click_at(c);
  v->clock->advance(500);
  settle();
  ASSERT_EQ(v->popups.size(), 1);
  std::string current;
  for (html::element* o = find(c, "option"); o; o = o->next_element_sibling())
    if (uint64_t(o->state) & html::STATE_CURRENT)
      current += (current.empty() ? "" : " ") + std::string(tool::to_utf8(o->get_text()).c_str());
  EXPECT_EQ(current, "Germany");
}

}  // namespace
