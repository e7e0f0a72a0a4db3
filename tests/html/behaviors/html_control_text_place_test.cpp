// Where a control's text and marks stand in its box: a single-line control
// made taller than its line has its text in the middle, as desktop fields
// and buttons do, and the focus ring of a check box or radio goes round
// its box, clear of the label beside it.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_element.h"
#include "tests/support/control_page.h"

namespace {

using html::element;

class ControlTextPlace : public dravin_test::ControlPage {
 public:
  // The rows of the last picture inside the box (its border excluded)
  // that hold dark ink: text and marks.
  bool ink_rows(const html::recti& box, int& first, int& last) {
    first = -1;
    last = -1;
    for (int y = box.top() + 2; y < box.bottom() - 2; ++y)
      for (int x = box.left() + 2; x < box.right() - 2; ++x) {
        const gool::argb c = surface->pixel(x, y);
        if (c.r < 100 && c.g < 100 && c.b < 100) {
          if (first < 0) first = y;
          last = y;
          break;
        }
      }
    return first >= 0;
  }
  // Pixels of the last picture in the box that are the accent's blue.
  int accent_in(const html::recti& box) {
    int n = 0;
    for (int y = tool::max(0, box.top()); y < tool::min(dravin_test::control_view::H, box.bottom()); ++y)
      for (int x = tool::max(0, box.left()); x < tool::min(dravin_test::control_view::W, box.right()); ++x) {
        const gool::argb c = surface->pixel(x, y);
        if (int(c.b) - int(c.r) > 60 && c.b > 120) ++n;
      }
    return n;
  }
};

// Each single-line control at 48 pixels high: the band of its ink is
// centred in its box (within two pixels), not at its top.
TEST_F(ControlTextPlace, TallControlsHaveTheirTextInTheMiddle) {
  const char* const rows[] = {
      "<input id=c value=Tall style='height:48px'>",
      "<input type=password id=c value=secret style='height:48px'>",
      "<input type=number id=c value=5 step=1 style='height:48px'>",
      "<select id=c style='height:48px'><option>Tall</option><option>Other</option></select>",
      "<input type=date id=c value=2020-05-16 style='height:48px'>",
      "<input type=time id=c value=10:30 style='height:48px'>",
      "<input type=masked id=c mask='##/##' value='12/34' style='height:48px'>",
      "<button id=c style='height:48px'>Tall</button>",
  };
  for (const char* markup : rows) {
    SCOPED_TRACE(markup);
    show(page_of(std::string("<p>Label ") + markup + " after</p>"));
    element* c = el("#c");
    ASSERT_TRUE(c);
    const html::recti box = c->box_pos_in(v, html::SPACE_VIEW);
    ASSERT_GE(box.height(), 46);
    int first = 0, last = 0;
    ASSERT_TRUE(ink_rows(box, first, last)) << "no text drawn";
    const int ink_middle = (first + last) / 2, box_middle = (box.top() + box.bottom()) / 2;
    EXPECT_NEAR(ink_middle, box_middle, 2)
        << "ink rows " << first << "-" << last << " in " << box.top() << "-" << box.bottom();
  }
}

// The ring that Tab gives a check box or radio stays off the label text on
// either side of it: no pixel of the accent within two pixels of the
// labels' boxes.
TEST_F(ControlTextPlace, FocusRingOfAMarkKeepsOffItsLabels) {
  for (const char* type : {"checkbox", "radio"}) {
    SCOPED_TRACE(type);
    show(page_of(std::string("<span id=before>Label</span> <input type=") + type +
                 " id=c> <span id=after>After</span>"));
    key("Tab");
    const html::recti box = el("#c")->box_pos_in(v, html::SPACE_VIEW);
    html::recti around = box;
    around.inflate(4);
    EXPECT_GT(accent_in(around), 30) << "no ring";
    html::recti before = el("#before")->box_pos_in(v, html::SPACE_VIEW),
                after = el("#after")->box_pos_in(v, html::SPACE_VIEW);
    before.inflate(2);
    after.inflate(2);
    EXPECT_EQ(accent_in(before), 0) << "the ring touches the label before";
    EXPECT_EQ(accent_in(after), 0) << "the ring touches the label after";
  }
}

}  // namespace
