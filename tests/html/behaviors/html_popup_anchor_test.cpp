// A popup opens at its anchor wherever the anchor stands: a drop-down's
// list, a date input's calendar and a popup a script shows against an
// element, with the anchor in the body, in a box scrolled by the wheel, in
// scrolled boxes nested in one another, in a table cell of a scrolled box,
// in a scrolled popup and in a scrolled box of a frame's document. Each popup's top-left corner must be the
// anchor's bottom-left one, and opening it moves neither the anchor nor
// the scroll of the boxes around it.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_element.h"
#include "tests/support/control_page.h"

namespace {

using html::element;

// The anchoring control as markup (the element that opens is "#c"), and
// how it is opened: a click on "#c" or on a part of it, or the script
// way (the view asked to show "#tip" against "#c").
struct opener_row {
  const char* name;
  const char* markup;
  const char* opens;  // a selector inside "#c", "" for "#c" itself, "script" for "#tip"
};

const opener_row openers[] = {
    {"dropdown", "<select id=c><option>Austria</option><option>Canada</option><option>Chile</option></select>", ""},
    {"date", "<input type=date id=c value=2020-05-16>", "button"},
    {"script", "<span id=c>Anchor</span>", "script"},
};

// A placement: the markup around the control ("%" stands for it) and the
// boxes the wheel turns, in order, each until an element is in its sight.
// In a framed placement the markup is the frame's document, in a frame of
// the page.
struct wheel_step {
  const char* box;
  const char* until;
};
struct placement_row {
  const char* name;
  const char* markup;
  std::vector<wheel_step> wheeled;
  bool framed = false;
};

const placement_row placements[] = {
    {"body", "<p>Text before.</p><p>Country: %</p>", {}},
    {"scrolled",
     "<p>Text before.</p><div id=s1 style='height:200px; overflow:auto'><div style='height:300px'>spacer</div>"
     "<p>Country: %</p><div style='height:300px'>spacer</div></div>",
     {{"#s1", "#c"}}},
    {"nested",
     "<div id=s1 style='height:260px; overflow:auto'><div style='height:200px'>outer</div>"
     "<div id=s2 style='height:150px; overflow:auto; margin-left:20px'><div style='height:250px'>inner</div>"
     "<p>Country: %</p><div style='height:300px'>inner</div></div><div style='height:300px'>outer</div></div>",
     {{"#s1", "#s2"}, {"#s2", "#c"}}},
    {"table-cell",
     "<div id=s1 style='height:200px; overflow:auto'><div style='height:260px'>spacer</div>"
     "<table><tr><td>Name</td><td>Ann</td></tr><tr><td>Country</td><td>%</td></tr></table>"
     "<div style='height:300px'>spacer</div></div>",
     {{"#s1", "#c"}}},
    {"popup",
     "<button id=anchor>Open</button><popup id=box style='height:160px; overflow:auto'>"
     "<div style='height:220px'>spacer</div><p>Country: %</p><div style='height:200px'>spacer</div></popup>",
     {{"#box", "#c"}}},
    {"frame",
     "<div id=s1 style='height:150px; overflow:auto'><div style='height:200px'>spacer</div>"
     "<p>Country: %</p><div style='height:300px'>spacer</div></div>",
     {{"#s1", "#c"}},
     true},
};

void PrintTo(const opener_row& r, std::ostream* out) { *out << r.name; }
void PrintTo(const placement_row& r, std::ostream* out) { *out << r.name; }

// A view that gives scrolled boxes their bars and runs the wheel's scroll
// animation, as a window does.
class scrolling_view : public dravin_test::control_view {
 public:
  bool shows_scrollbars() override { return true; }
};

class PopupAnchor : public dravin_test::ControlPage,
                    public ::testing::WithParamInterface<std::tuple<opener_row, placement_row>> {
 public:
  void SetUp() override {
    ControlPage::SetUp();
    v = new scrolling_view;
    v->set_app(xgl::app_instance());
    v->attach_window();
  }
  // The wheel turned one notch down over the middle of the box, and the
  // scroll animation run to its end.
  void wheel_down(element* box) {
    const html::recti r = box->box_pos_in(v, html::SPACE_VIEW);
    const html::pointi p((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
    test::send_mouse(v, html::MOUSE_MOVE, p.x, p.y, 0, 0);
    test::send_mouse(v, html::MOUSE_WHEEL, p.x, p.y, uint32_t(uint16_t(int16_t(-120))), 0);
    settle(40);
  }
  // Whether the element lies whole inside the box's client area.
  bool in_sight(element* e, element* box) {
    const html::recti b = box->box_pos_in(v, html::SPACE_VIEW);
    const html::recti r = e->box_pos_in(v, html::SPACE_VIEW);
    return r.top() >= b.top() && r.bottom() <= b.bottom() - 16;
  }
  // The element in the page or, failing that, in the frame's document.
  element* any(const char* selector) {
    if (element* e = el(selector)) return e;
    element* frame = el("#frame");
    for (element* child = frame ? frame->first_element_child() : nullptr; child; child = child->next_element_sibling())
      if (child->is_document())
        if (element* e = find(child, selector)) return e;
    return nullptr;
  }
  // The popup the view shows now, other than the one the placement opened.
  element* shown_popup(element* besides) {
    for (int i = v->popups.size() - 1; i >= 0; --i)
      if (element* root = v->popups[i]->root_element(); root && root != besides && root->state.is_popup()) return root;
    return nullptr;
  }
};

TEST_P(PopupAnchor, OpensAtItsAnchor) {
  const opener_row& o = std::get<0>(GetParam());
  const placement_row& p = std::get<1>(GetParam());
  std::string body = p.markup;
  body.replace(body.find('%'), 1, o.markup);
  if (p.framed) {
    v->framed = page_of(body + "<popup id=tip>A popup of the page</popup>");
    show(page_of("<p>Text before.</p><frame id=frame src=inner.htm style='width:400px; height:250px'></frame>"));
  } else {
    show(page_of(body + "<popup id=tip>A popup of the page</popup>"));
  }
  element* box = el("#box");
  if (box) {
    v->show_popup(box, el("#anchor"), html::popup_request());
    settle();
  }
  element* c = any("#c");
  ASSERT_TRUE(c);
  for (const wheel_step& step : p.wheeled) {
    element* scroller = any(step.box);
    element* target = any(step.until);
    ASSERT_TRUE(scroller && target) << step.box;
    for (int i = 0; i < 20 && !in_sight(target, scroller); ++i) wheel_down(scroller);
    ASSERT_TRUE(in_sight(target, scroller)) << "the wheel did not bring " << step.until << " into " << step.box;
    ASSERT_GT(scroller->scroll_pos().y, 0) << step.box;
  }
  // Opening moves nothing: not the anchor (its line keeps its height while
  // the list is open) and not the scroll of the boxes around it.
  const html::recti before = c->box_pos_in(v, html::SPACE_VIEW);
  const html::recti line_before = c->parent_element()->box_pos_in(v, html::SPACE_VIEW);
  std::vector<int> scrolled;
  for (const wheel_step& step : p.wheeled) scrolled.push_back(any(step.box)->scroll_pos().y);
  if (std::string(o.opens) == "script") {
    v->show_popup(any("#tip"), c, html::popup_request());
    settle();
  } else {
    click_at(*o.opens ? find(c, o.opens) : c);
  }
  element* shown = shown_popup(box);
  ASSERT_TRUE(shown) << "nothing opened";
  const html::recti anchor = c->box_pos_in(v, html::SPACE_VIEW);
  const html::recti popup = shown->box_pos_in(v, html::SPACE_VIEW);
  EXPECT_EQ(popup.top(), anchor.bottom()) << "the popup's top against the anchor's bottom";
  EXPECT_EQ(popup.left(), anchor.left()) << "the popup's left against the anchor's left";
  EXPECT_EQ(anchor, before) << "opening moved the anchor";
  EXPECT_EQ(c->parent_element()->box_pos_in(v, html::SPACE_VIEW), line_before) << "opening changed the anchor's line";
  for (size_t i = 0; i < p.wheeled.size(); ++i)
    EXPECT_EQ(any(p.wheeled[i].box)->scroll_pos().y, scrolled[i]) << "opening scrolled " << p.wheeled[i].box;
}

std::string case_name(const ::testing::TestParamInfo<PopupAnchor::ParamType>& info) {
  std::string s = std::string(std::get<0>(info.param).name) + "_in_" + std::get<1>(info.param).name;
  for (char& ch : s)
    if (!isalnum(uint8_t(ch))) ch = '_';
  return s;
}

INSTANTIATE_TEST_SUITE_P(Placements, PopupAnchor,
                         ::testing::Combine(::testing::ValuesIn(openers), ::testing::ValuesIn(placements)), case_name);

}  // namespace
