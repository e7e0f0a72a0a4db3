// Element.State: the flag table with the element's reactions, the computed
// flags, and the layout and behaviour members.
#include "engine/xdomjs/element/xstates.h"

#include <gtest/gtest.h>

#include "engine/html/dom/html_element.h"
#include "engine/html/events/html_events.h"
#include "tests/support/script_page.h"

namespace {

using dravin_test::page_case;
using dravin_test::run_page_cases;
using dravin_test::script_page;

// #kid sits inside the disabled #off, so writing false to its own disabled flag still reads back
// true. #none has neither content nor a tabindex, which makes it the empty and unfocusable case,
// while #t takes focus through its tabindex.
const char* state_fixture =
    "<html><body><div id=a><p id=p>text</p><input id=in></div>"
    "<div id=off disabled><span id=kid>k</span></div><b id=t tabindex=0>t</b><i id=none></i></body></html>";
const char* bindings = "a=#a p=#p kid=#kid t=#t none=#none";

TEST(StateFlags, TableRows) {
  // A row pairs a script with the text of its last expression. Exclusive pairs are written in both
  // orders, because setting one flag has to clear the other: unchecked then checked reads "true
  // false", and the reverse reads "false true".
  const page_case cases[] = {
      {"Object.prototype.toString.call(p.state) + ' ' + (p.state !== p.state)", "[object ElementState] true"},
      {"typeof Element.State + ' ' + typeof ElementState", "function undefined"},
      {"try { new Element.State().hover } catch (e) { e.message }", "Element was deleted"},
      {"try { Object.getOwnPropertyDescriptor(Element.State.prototype, 'hover').get.call(null) }"
       " catch (e) { e.message }",
       "Element was deleted"},
      {"try { Object.getOwnPropertyDescriptor(Element.State.prototype, 'hover').get.call(5) }"
       " catch (e) { e.message }",
       "Element expected"},
      // two objects of one element agree: nothing is cached
      {"var s1 = p.state, s2 = p.state; s1.hover = true; s2.hover + ' ' + p.state.hover", "true true"},
      // exclusive pairs
      {"p.state.unchecked = true; p.state.checked = true; p.state.checked + ' ' + p.state.unchecked", "true false"},
      {"p.state.checked = true; p.state.unchecked = 1; p.state.checked + ' ' + p.state.unchecked", "false true"},
      {"p.state.expanded = true; p.state.expanded = false; p.state.expanded + ' ' + p.state.collapsed", "false true"},
      {"p.state.collapsed = true; p.state.expanded = true; p.state.collapsed", "false"},
      // inherited and computed flags
      {"kid.state.disabled = false; kid.state.disabled + ' ' + kid.state.focusable", "true false"},
      {"none.state.focusable = true; none.state.focusable + ' ' + t.state.focusable", "false true"},
      {"'set' in Object.getOwnPropertyDescriptor(Element.State.prototype, 'animating') &&"
       " Object.getOwnPropertyDescriptor(Element.State.prototype, 'animating').set",
       "undefined"},
      {"none.state.empty + ' ' + p.state.empty", "true false"},
      {"p.state.isrtl + ' ' + p.state.windowroot + ' ' + document.state.windowroot", "false false true"},
      // the members take any element-bearing receiver; a detached element keeps what is written
      {"var d = Object.getOwnPropertyDescriptor(Element.State.prototype, 'hover'), x = document.createElement('i');"
       " d.set.call(x, true); d.get.call(x)",
       "true"},
      {"var d = Object.getOwnPropertyDescriptor(Element.State.prototype, 'synthetic');"
       " d.get.call(document.createElement('i')) + ' ' + d.get.call(document.createDocumentFragment())",
       "false true"},
  };
  run_page_cases(state_fixture, bindings, cases);
}

TEST(StateFlags, ReactionsOfTheView) {
  script_page pg(state_fixture);
  pg.bind(bindings);
  // The records below hold elements, so they are compared with this pointer by identity.
  html::element* p = pg.find("#p");
  // expanded and collapsed queue the element with a relayout
  pg.v->updates.clear();
  EXPECT_EQ(pg.eval("p.state.expanded = true; p.state.expanded"), "true");
  bool relayout = false;
  // Other updates may be queued by the same write, so the scan asks for at least one relayout of p
  // instead of fixing the queue's length or order.
  for (const auto& u : pg.v->updates) relayout = relayout || (u.e == p && u.kind == html::UPDATE_RELAYOUT);
  EXPECT_TRUE(relayout);
  // "currentstatechange" once for two writes of the same value
  pg.v->posted.clear();
  pg.eval("p.state.current = true; p.state.current = true");
  int current_events = 0;
  // Filtering by target and code keeps unrelated posted events out of the count, which has to be
  // exact: a second event would mean the repeated write of true was taken for a change.
  for (const auto& evt : pg.v->posted)
    if (evt->target == p && evt->event_code() == 29u) ++current_events;
  EXPECT_EQ(current_events, 1);
  // clearing popup closes the popup
  pg.eval("p.state.popup = true");
  // Emptied after popup was set, so that the single record expected below can come from clearing
  // the flag and not from setting it.
  pg.v->popup_updates.clear();
  pg.eval("p.state.popup = false");
  // Asserted, not merely expected, since the next line indexes the first record.
  ASSERT_EQ(pg.v->popup_updates.size(), 1u);
  EXPECT_EQ(pg.v->popup_updates[0].e, p);
  // focus true asks the view to focus the element, false to take the focus
  // from whoever has it
  pg.v->focus_requests.clear();
  pg.eval("t.state.focus = true; p.state.focus = false");
  // Both writes are recorded in order: the first names #t, the second carries no element even
  // though p did not hold the focus.
  ASSERT_EQ(pg.v->focus_requests.size(), 2u);
  EXPECT_EQ(pg.v->focus_requests[0].e, pg.find("#t"));
  EXPECT_EQ(pg.v->focus_requests[1].e, nullptr);
  EXPECT_EQ(pg.eval("p.state.focus"), "false");
}

TEST(StateMembers, FlowReactiveAndMeasure) {
  // Rows must not see each other's state: one declares 'zoom' on p, yet the 'Zoom' row still
  // expects false for 'zoom', which also shows that gesture names are case-sensitive. In the long
  // gesture row, 'pan-x' leaves 'pan-vertical' undeclared, so that call answers false; the next
  // one answers true because both its names were declared before. For reactive, null switches the
  // flag off and undefined switches it on again, through either of its two names.
  const page_case cases[] = {
      {"document.$('#flow').state.flow + ' ' + document.$('#row').state.flow + ' ' + p.state.flow",
       "vertical horizontal text"},
      {"none.state.flow", "null"},
      {"p.state.reactive + ' ' + (p.state.reactive = null, p.state.reactive) + ' ' +"
       " (p.state.reconciliation = undefined, p.state.reactive)",
       "true false true"},
      {"p.state.reactive = 1; p.state.reconciliation", "true"},
      {"p.state.animationType", ""},
      // a call only adds; it answers whether one of its gestures was wanted already
      {"[p.state.wantsGestures('zoom', 'rotation'), p.state.wantsGestures('zoom'), p.state.wantsGestures('pan-x'),"
       " p.state.wantsGestures('pan-vertical'), p.state.wantsGestures('rotation', 'pan-vertical'),"
       " none.state.wantsGestures()].join()",
       "false,true,false,false,true,false"},
      {"p.state.wantsGestures('Zoom'); p.state.wantsGestures('zoom')", "false"},
      {"document.$('#list9').state.requestDelayedMeasure() + ' ' + document.$('#list8').state.requestDelayedMeasure()",
       "true false"},
      {"p.state.visible + ' ' + p.state.hidden + ' ' + document.$('#gone').state.visible + ' ' + "
       "document.$('#inner').state.hidden",
       "true false false true"},
      {"p.state.capture(true) + ' ' + p.state.capture('strict') + ' ' + p.state.capture()", "true true true"},
  };
  // Nine and eight children lie on either side of the point where requestDelayedMeasure changes
  // its answer: true for nine, false for eight.
  std::string items9, items8;
  for (int i = 0; i < 9; ++i) items9 += "<div>i</div>";
  for (int i = 0; i < 8; ++i) items8 += "<div>i</div>";
  // #inner has no style of its own and must report hidden through #gone. p holds text inside a
  // vertical container, so its own flow reads "text" while its parent's reads "vertical".
  const std::string markup =
      "<html><body><div id=flow style='flow: vertical'><p id=p>x</p></div>"
      "<div id=row style='flow: horizontal'>r</div><i id=none></i>"
      "<div id=gone style='visibility: hidden'><i id=inner>x</i></div><input id=in>"
      "<div id=list9 style='overflow: auto; height: 50px'>" +
      items9 +
      "</div>"
      "<div id=list8 style='overflow: auto; height: 50px'>" +
      items8 + "</div></body></html>";
  run_page_cases(markup, "p=#p none=#none", cases);
}

// The declared gestures are the element's pan directions: the next
// gesture sinking through the element empties them, and a pan reaches the
// element's scrolling only while a pan is declared.
TEST(StateMembers, DeclaredGesturesLastOneGesture) {
  // The paragraph is ten times as high as the box, so there is content to scroll and a refused pan
  // cannot be put down to a lack of room.
  script_page page(
      "<html><body><div id=box style='overflow: auto; height: 40px'><p style='height: 400px'>x</p>"
      "</div></body></html>");
  page.bind("box=#box");
  html::element* box = page.find("#box");
  EXPECT_EQ(page.eval("box.state.wantsGestures('zoom')"), "false");
  html::gesture_params pan;
  pan.cmd = html::GESTURE_CODE_PAN;
  pan.delta = {0.0f, -10.0f};
  html::event_gesture zoom_only(box, {5, 5}, pan, 0);
  // The handler is called directly, and its result tells whether the box took the pan.
  EXPECT_FALSE(box->on_gesture(page.v, zoom_only)) << "zoom alone lets no pan through";
  // False because no vertical pan was declared yet; the call still adds it to the earlier zoom, as
  // the combined mask below shows.
  EXPECT_EQ(page.eval("box.state.wantsGestures('pan-vertical')"), "false");
  EXPECT_EQ(box->pan_directions, 4 | html::PAN_VERTICAL);
  html::gesture_params start;
  // The phase flag is combined with the gesture code in one integer, hence the cast.
  start.cmd = int32_t(html::GESTURE_CODE_START | html::SINKING);
  html::event_gesture sinking(box, {5, 5}, start, 0);
  // The result is ignored here; what counts is that the start, on its way down, resets
  // pan_directions.
  box->on_gesture(page.v, sinking);
  EXPECT_EQ(box->pan_directions, 0);
  // Without the reset this would answer true, as a repeated 'zoom' does within one gesture.
  EXPECT_EQ(page.eval("box.state.wantsGestures('zoom')"), "false") << "declared anew for every gesture";
}

}  // namespace
