// Element members over time and in windows of their own: `animate`,
// `replaceContent`, `morphContent` on the view's injected clock, the
// popup requests the view is handed, and the exotic hooks of element
// objects.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_easing.h"
#include "engine/html/style/html_transitions.h"
#include "engine/html/view/html_window.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/element/xelement_members.h"
#include "engine/xdomjs/xcontext.h"
#include "tests/support/script_page.h"

namespace {

using dravin_test::script_page;

// A page with two targets, r and b, bound as script globals beside log and ended, which the rows
// below write from their callbacks and read back as text. The destructor body runs before the base
// class is torn down, so the window goes while the view and the script context still exist.
struct clock_page : script_page {
  clock_page() : script_page("<html><body><div id=\"r\"><p>old</p></div><b id=\"b\">b</b></body></html>") {
    v->attach_window();  // the animation loop runs only for a native window
    bind("r=#r b=#b");
    eval("var log = []; var ended = 'no';");
  }
  ~clock_page() { v->destroy_window(); }
  // Moves the clock on one millisecond at a time, pumping after each.
  void advance(int ms) {
    // Stepping one millisecond at a time lets a callback run at the time it falls due, so the
    // progress it records belongs to that tick. The pending jobs run inside the loop because a
    // promise settled by a step calls its then handler only as a job. With ms 0 nothing is pumped
    // and no job runs.
    for (int i = 0; i < ms; ++i) {
      v->clock->advance(1);
      v->pump();
      dvjs::run_pending_jobs(JS_GetRuntime(ctx()));
    }
  }
};

TEST(ElementAnimate, ScriptAnimatorFrames) {
  struct row {
    const char* call;  // animate(...) with step f recording Math.round(p*100)
    int run_ms;
    // Progress is elapsed time over duration, taken at the tick and capped at 1. For 48 ms the
    // ticks at 10, 20, 30 and 40 give 20.8, 41.7, 62.5 and 83.3, rounded to 21, 42, 63 and 83, and
    // the tick at 50 gives 100.
    const char* log;    // the recorded progress values
    // The text "no" is the initial value from the page, so it means that no completion was called.
    const char* ended;  // what the completion received
    const char* why;
  } rows[] = {
      {"r.animate(f, {duration: 48}).then(v => ended = v)", 60, "0,21,42,63,83,100", "true",
       "a 16 ms frame is due within 8 ms of each 10 ms timer tick: a step every 10 ms, the last with 1"},
      {"r.animate(f, {duration: 300, FPS: 10}).then(v => ended = v)", 320, "0,33,67,100", "true",
       "FPS 10: every 100 ms"},
      {"r.animate(f, {duration: 40, FPS: 0}).then(v => ended = v)", 50, "0,25,50,75,100", "true",
       "FPS 0 is absent: 16 ms, stepped at every tick"},
      {"r.animate(f, {duration: 40, FPS: -5}).then(v => ended = v)", 50, "0,25,50,75,100", "true",
       "a negative FPS is absent too"},
      {"r.animate(g, {}).then(v => ended = v)", 100, "0,0,0", "true",
       "open-ended: progress 0 until the step answers false"},
      {"r.animate(g, {duration: NaN}).then(v => ended = v)", 100, "0,0,0", "true", "a NaN duration is absent"},
      {"r.animate(f, {duration: 1e20}); ended = 'running'", 20, "0,0,0", "running", "a huge duration saturates"},
      {"String(r.animate(f, {duration: 32}, (v) => ended = 'done ' + v))", 40, "0,31,63,94,100", "done true",
       "a done function, no promise"},
      {"r.animate(() => false, {duration: 100}).then(v => ended = v)", 5, "", "true",
       "a false first answer ends it at once"},
      {"r.animate(f, {effect: 'slide-left', duration: 50}).then(v => ended = v)", 60, "u", "false",
       "an effect calls the step once, without progress; the test view paints no pictures, so it ends at once"},
      {"r.animate(f, {effect: 'slide-left', duration: 0}).then(v => ended = v)", 5, "u", "false",
       "duration 0 drops the effect: the change runs at once"},
      {"String(r.animate(5))", 5, "", "no", "no step function: nothing"},
  };
  for (const row& r : rows) {
    clock_page p;
    // f never ends an animation itself, so only the duration can. g answers true, true, false and
    // so ends at its third call, which is why its rows log exactly three zeros. The 'u' keeps a
    // call without an argument apart from a numeric one, since rounding undefined would give NaN.
    p.eval(
        "var f = (x) => { log.push(x === undefined ? 'u' : Math.round(x * 100)); return true; };"
        "var n = 0, g = (x) => { log.push(Math.round(x * 100)); return ++n < 3; };");
    p.eval(r.call);
    // The run time reaches past the duration to the next 10 ms tick: a 48 ms animation takes its
    // last step at 50, so 48 ms of clock would miss it.
    p.advance(r.run_ms);
    EXPECT_EQ(p.eval("log.join()"), r.log) << r.why;
    EXPECT_EQ(p.eval("String(ended)"), r.ended) << r.why;
  }
}

TEST(ElementAnimate, ReplaceAndMorphContent) {
  const struct {
    const char* call;
    int run_ms;
    // The parts are joined with "|". For example "true|no|<p>old</p>|ran" says the call returned
    // true, no completion ran, the content is unchanged and the function was called. A row that
    // throws holds the error text alone.
    const char* result;  // of the call, then of `ended`, then r.innerHTML
    const char* why;
  } rows[] = {
      {"String(r.replaceContent('x'))", 0, "throw: TypeError: JSX/VDOM or function expected", "a string"},
      {"String(r.replaceContent(() => log.push('ran')))", 0, "true|no|<p>old</p>|ran", "a function, no options"},
      {"String(r.replaceContent(() => log.push('ran'), {duration: 0}))", 0, "true|no|<p>old</p>|ran",
       "duration 0: at once"},
      {"String(r.replaceContent(<div><i>new</i></div>, {effect: 'slide-left', duration: 50}).then(v => ended = v))", 60,
       "[object Promise]|false|<i>new</i>|", "a patch under an effect; without pictures it ends at its first step"},
      {"String(r.morphContent((x) => { log.push(Math.round(x * 100)); return true; }, {duration: 32}).then(v => ended "
       "= v))",
       40, "[object Promise]|true|<p>old</p>|0,31", "an empty options object: linear"},
      {"String(r.morphContent((x) => { log.push(x > 0 && x < 0.5 ? 'eased' : Math.round(x * 100)); return true; "
       "}).then(v => ended = v))",
       220, "[object Promise]|true|<p>old</p>|0,eased", "no options: ease over 200 ms"},
      {"String(r.morphContent(1))", 0, "throw: TypeError: step function expected", "no step function"},
  };
  for (const auto& r : rows) {
    clock_page p;
    // The result is taken before the clock moves, so an animated call shows here as a promise,
    // while ended and the content are read after the run.
    const std::string first = p.eval(r.call);
    p.advance(r.run_ms);
    std::string all = first;
    // rfind with position 0 can match only at the start, so this is a prefix test. After a throw
    // the remaining parts are left out of the comparison.
    if (first.rfind("throw:", 0) != 0)
      all += "|" + p.eval("String(ended)") + "|" + p.eval("r.innerHTML") + "|" + p.eval("log.slice(0, 2).join()");
    EXPECT_EQ(all, r.result) << r.why;
  }
}

TEST(ElementAnimate, Easings) {
  // named easings keep their ends and order
  for (const char* name :
       {"linear", "ease", "ease-in", "ease-out", "ease-in-out", "quad-in", "cubic-out", "sine-in-out", "expo-in",
        "circ-out", "back-in", "bounce-out", "cubic-bezier(0.1, 0.7, 1.0, 0.1)"}) {
    const html::ease::ease_function f = dvjs::easing_of(tool::ustring(tool::utf8_to_ustring(tool::make_slice(name))));
    // A null function must not reach apply, so a name that fails to resolve ends the whole test
    // here.
    ASSERT_FALSE(f.is_null()) << name;
    EXPECT_NEAR(html::ease::apply(f, 0), 0, 1e-3) << name;
    EXPECT_NEAR(html::ease::apply(f, 1), 1, 1e-3) << name;
  }
  // Quad-out at one half is 1 - (1 - 0.5)^2 = 0.75, which tells it from quad-in with 0.25.
  EXPECT_NEAR(html::ease::apply(dvjs::easing_of(tool::ustring(u"quad-out")), 0.5f), 0.75f, 1e-4);
  // "ease-in" is the cubic-in curve
  EXPECT_NEAR(html::ease::apply(dvjs::easing_of(tool::ustring(u"ease-in")), 0.5f), 0.125f, 1e-6);
  // "none" and "inherit" jump to the end
  EXPECT_EQ(html::ease::apply(dvjs::easing_of(tool::ustring(u"none")), 0.25f), 1.0f);
  // Refused in turn: a family without a direction, a curve with two of its four numbers, an
  // unknown word, a wrong capital and an unclosed bracket. The answer is a null function, not a
  // default curve, so callers can tell bad names apart.
  for (const char16_t* bad : {u"quad", u"cubic-bezier(1,2)", u"wobble", u"Linear", u"cubic-bezier(0,"})
    EXPECT_TRUE(dvjs::easing_of(tool::ustring(bad)).is_null());
  int32_t code = 0;
  EXPECT_TRUE(html::effect_code_from_name("scroll-right", code));
  EXPECT_EQ(code, 18);
  EXPECT_FALSE(html::effect_code_from_name("Blend", code));
}

TEST(ElementPopups, Placements) {
  struct row {
    const char* call;
    // Two 16-bit halves: popupAt goes in the high one and anchorAt in the low one, so 2 and 8 give
    // 0x00020008. A high half of 0xFFFF appears where a point is given without popupAt.
    uint32_t placement;
    int x, y;
    int type;  // -1: left to the style
    int duration;
    const char* why;
  } rows[] = {
      {"r.popup(b)", 0, 0, 0, -1, -1, "no options"},
      {"r.popup(b, {x: 10, y: 20})", 0xFFFF0007u, 10, 20, -1, -1, "a point, no popupAt: 7 in the low half"},
      {"r.popup(b, {popupAt: 2, anchorAt: 8})", 0x00020008u, 0, 0, -1, -1, "both numbers"},
      {"r.popup(b, {animationType: 'sLiDe'})", 0, 0, 0, 3, -1, "keywords ignore case"},
      {"r.popup(b, {animationType: 'wobble'})", 0, 0, 0, -1, -1, "an unknown keyword is left to the style"},
      {"r.popup(b, {animationDuration: 0.25})", 0, 0, 0, -1, 250, "seconds to milliseconds"},
      {"r.popup(b, {animationDuration: NaN})", 0, 0, 0, -1, -1, "NaN is no duration"},
      {"r.popup(b, {animationDuration: 1e30})", 0, 0, 0, -1, int(0xFFFFFFFDu), "a huge one saturates"},
      {"r.popup(b, {x: 1e12, y: -1e12})", 0xFFFF0007u, 2147483647, -2147483647 - 1, -1, -1,
       "a point beyond the int range saturates"},
      {"b.popupAt(5, 6)", 0xFFFF0007u, 5, 6, -1, -1, "popupAt without placement"},
      {"b.popupFor(r)", 0x00070001u, 0, 0, -1, -1, "popupFor without placement"},
      {"b.popupFor(r, 3)", 0x00000003u, 0, 0, -1, -1, "popupFor with the first only"},
  };
  for (const row& r : rows) {
    clock_page p;
    p.eval(r.call);
    // This must hold before the first entry is read, as indexing an empty list is undefined.
    ASSERT_EQ(p.v->shown_popups.size(), 1u) << r.why;
    const auto& rq = p.v->shown_popups[0].rq;
    // Mode and flag are the same in every row, whichever of popup, popupAt and popupFor made the
    // request.
    EXPECT_EQ(rq.mode, 2) << r.why;
    EXPECT_EQ(rq.mode_flag, 1) << r.why;
    EXPECT_EQ(rq.placement, r.placement) << r.why;
    EXPECT_EQ(rq.position.x, r.x) << r.why;
    EXPECT_EQ(rq.position.y, r.y) << r.why;
    EXPECT_EQ(rq.animation_type.is_defined() ? rq.animation_type.val() : -1, r.type) << r.why;
    // Both sides go through the same cast to int, so the saturated 0xFFFFFFFD compares as -3 and
    // stays distinct from the -1 that marks an absent duration.
    EXPECT_EQ(rq.animation_duration.is_defined() ? int(rq.animation_duration.val()) : -1, r.duration) << r.why;
  }
  clock_page p;
  EXPECT_EQ(p.eval("r.popup(5)"), "throw: TypeError: expecting element to popup");
  EXPECT_EQ(p.eval("r.popup(<ul id='m'><li/></ul>).id"), "m");
  // The refused popup(5) above never reached the view, so the list made from JSX is the only
  // request, anchored at the element the method was called on.
  ASSERT_EQ(p.v->shown_popups.size(), 1u);
  EXPECT_EQ(p.v->shown_popups[0].anchor, p.find("#r"));
  EXPECT_EQ(p.eval("String(r.popup(<></>))"), "null");
  // take-off: no options lands; a zero size is passed on for the view's defaults
  EXPECT_EQ(p.eval("b.takeOff()"), "true");
  EXPECT_EQ(p.v->landings.size(), 1u);
  EXPECT_EQ(p.eval("b.takeOff({x: 3, y: 4, width: 0, height: 0, window: 'attached'})"), "true");
  // The two calls land in separate lists: the one without options counted as a landing, so only
  // the second appears here.
  ASSERT_EQ(p.v->take_offs.size(), 1u);
  // The size counts as given even though both sides are 0; the flag, not the value, tells the view
  // that options named one.
  EXPECT_TRUE(p.v->take_offs[0].rq.has_size);
  EXPECT_EQ(p.v->take_offs[0].rq.size.x, 0);
  EXPECT_EQ(p.v->take_offs[0].rq.window_kind, 2);
  EXPECT_EQ(p.v->take_offs[0].rq.position.x, 3);
  EXPECT_EQ(p.v->take_offs[0].rq.alignment, 7);
}

TEST(ElementHooks, InOperatorAndHandlerMarks) {
  const dravin_test::page_case cases[] = {
      {"['onclick' in r, 'onCLICK' in r, 'on' in r, 'onwobble' in r].join()",
       "true,true,true,false"},                     // "on" alone is the method
      {"r.onwobble = 1; 'onwobble' in r", "true"},  // an own property answers as usual
      {"r.animate(() => true, {}); typeof r.scriptAnimation", "object"},
      {"typeof r.scriptAnimation", "undefined"},
  };
  // Each case gets its own page. The last one depends on that: it reads undefined because the
  // animation started by the case before it belongs to another page.
  dravin_test::run_page_cases("<html><body><div id=\"r\"></div></body></html>", "r=#r", cases);
  script_page p("<html><body><div id=\"r\"></div></body></html>");
  p.bind("r=#r");
  html::element* r = p.find("#r");
  // Assigning the handler marks the native element as wanting size changes, and deleting the
  // property leaves the mark set. The next assignment shows that a mixed-case handler name sets
  // its mark too.
  p.eval("r.onsizechange = () => 0; delete r.onsizechange;");
  EXPECT_TRUE(r->flags.bits & html::EF_WANTS_SIZE_CHANGE);
  p.eval("r.onVisibilityChange = () => 0;");
  EXPECT_TRUE(r->flags.bits & html::EF_WANTS_VISUAL_STATE_CHANGE);
}

// A view whose one popup window is anchored at `owner`.
class owning_view : public dravin_test::test_view {
 public:
  // The test of e comes first because owner is null until the test sets it; without it a null
  // element would match and be given the popup.
  html::iwindow* window_of_element(html::element* e) override { return e && e == owner ? popup.ptr() : nullptr; }
  html::element* owner = nullptr;
  // The handle keeps the popup alive as long as the view, since window_of_element hands out a bare
  // pointer.
  tool::handle<html::popup> popup{new html::popup(html::WINDOW_POPUP)};
};

// "window" on an element that owns a window is that window, found by the
// hook (so the in-operator sees it too); other elements reach the
// prototype's accessor, which gives the view's window (none here).
TEST(ElementHooks, OwnWindow) {
  auto* v = new owning_view();
  script_page p(v, "<html><body><div id=\"r\"></div><div id=\"o\"></div></body></html>");
  p.bind("r=#r o=#o");
  // The owner can be set only now, because the element exists once the page has parsed its markup.
  v->owner = p.find("#r");
  EXPECT_EQ(p.eval("[typeof r.window, r.window === null, 'window' in r, o.window === null].join()"),
            "object,false,true,true");
}

}  // namespace
