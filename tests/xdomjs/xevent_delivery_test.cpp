// Delivery of engine events to the script handlers of an element: listeners,
// the "on" property and class handler methods, in that order.
#include <gtest/gtest.h>

#include "engine/html/events/html_event_target.h"
#include "engine/html/events/html_events.h"
#include "tests/support/script_page.h"

namespace {

using dravin_test::script_page;
using namespace html;

const char* const markup =
    R"(<html><body><div id="a"><button id="b" class="ok">x</button><i id="c"></i></div></body></html>)";

// The synthetic events of the table, addressed to #a unless said: a click
// (behavior 22), the same from the child button, a mouse down from the
// child, a sinking click, a triple click and a nameless behavior code.
tool::handle<event> make(const std::string& kind, script_page& p) {
  element* a = p.find("#a");
  element* b = p.find("#b");
  if (kind == "click") return new event_behavior(a, a, 22, 0);
  if (kind == "child-click") return new event_behavior(b, b, 22, 0);
  if (kind == "sinking-click") return new event_behavior(a, a, 22 | SINKING, 0);
  if (kind == "child-mousedown") return new event_mouse(b, 4, {1, 1}, 1, 0, 4);
  if (kind == "tripleclick") return new event_mouse(a, 15, {1, 1}, 1, 0, 4);
  return new event_behavior(a, a, 4000 & EVENT_CODE_MASK, 0);  // no name in the table
}

TEST(EventDelivery, Order) {
  struct {
    const char* setup;
    const char* kind;
    const char* log;  // what the handlers logged, then "|" and the answer
  } cases[] = {
      // the most recent listener runs first; every one runs after one handled
      {"a.on('click', () => { log.push('A') }); a.on('click', () => { log.push('B'); return true })", "click", "B,A|1"},
      // marking through the Event object handles as well
      {"a.on('click', () => { log.push('A') }); a.on('click', e => { log.push('B'); e.stopPropagation() })", "click",
       "B,A|1"},
      // only an exact true handles
      {"a.on('click', () => { log.push('1'); return 1 }); a.on('click', () => { log.push('s'); return 'true' })",
       "click", "s,1|0"},
      // `this` is the owner, the second argument the matched element
      {"a.on('click', function (e, el) { log.push(this.id + el.id + e.type) })", "click", "aaclick|0"},
      {"a.on('click', 'button', function (e, el) { log.push(this.id + el.id) })", "child-click", "ab|0"},
      {"var o = {handleEvent(e, el) { log.push('h' + (this === o) + el.id); return true }}; a.on('click', o)", "click",
       "htruea|1"},
      // the "on" property after the listeners, and not once they handled
      {"a.onclick = () => { log.push('on') }; a.on('click', () => { log.push('L') })", "click", "L,on|0"},
      {"a.onclick = () => { log.push('on') }; a.on('click', () => { log.push('L'); return true })", "click", "L|1"},
      {"a.onclick = {handleEvent() { log.push('obj'); return true }}", "click", "obj|1"},
      // not while sinking, not for an event addressed to a child
      {"a.onclick = () => { log.push('on') }", "sinking-click", "|0"},
      {"a.onclick = () => { log.push('on') }", "child-click", "|0"},
      // mouse events are every element's own
      {"a.onmousedown = () => { log.push('md') }", "child-mousedown", "md|0"},
      // the name first, then the alias in camel case
      {"a.onTripleClick = () => { log.push('camel') }", "tripleclick", "camel|0"},
      {"a.ontripleclick = () => { log.push('plain') }; a.onTripleClick = () => { log.push('camel') }", "tripleclick",
       "plain|0"},
      // class handler methods, with and without a selector
      {"class C extends Element { ['on click at button.ok'](e, el) { log.push('sel:' + el.id); return true }"
       "  ['on click']() { log.push('any') } onclick2() {} }"
       "Object.setPrototypeOf(a, C.prototype)",
       "child-click", "sel:b|1"},
      {"class C extends Element { ['on click at button.ok'](e, el) { log.push('sel') } ['on click']() { "
       "log.push('any') } } Object.setPrototypeOf(a, C.prototype)",
       "click", "any|0"},
      // "onclick" and "on" alone are no handler names
      {"class C extends Element { onclick() { log.push('x') } on() { log.push('y') } }"
       "Object.setPrototypeOf(a, C.prototype)",
       "child-click", "|0"},
      // a derived class handles first and ends the walk
      {"class B extends Element { ['on click']() { log.push('base'); return true } }"
       "class D extends B { ['on click']() { log.push('derived'); return true } }"
       "Object.setPrototypeOf(a, D.prototype)",
       "click", "derived|1"},
      // an event without a name reaches nobody
      {"a.on('click', () => { log.push('L') }); a.onclick = () => { log.push('on') }", "nameless", "|0"},
  };
  for (const auto& c : cases) {
    script_page p(markup);
    p.bind("a=#a b=#b");
    p.eval("var log = [];");
    ASSERT_EQ(p.eval(std::string(c.setup) + "; 'ok'"), "ok") << c.setup;
    tool::handle<event> e = make(c.kind, p);
    const bool handled = p.find("#a")->dispatch_to_scripts(*p.c, *e);
    EXPECT_EQ(p.eval("log.join()") + "|" + (handled ? "1" : "0"), c.log) << c.setup;
  }
}

// The document's own events reach the global object's "on" properties, the
// window's, after the document's handlers (its listeners are the global
// addEventListener's); its load reaches the body's "onload" last. Events of
// other elements reach neither, and the body hears only the load.
TEST(EventDelivery, DocumentEventsReachTheWindow) {
  struct {
    const char* setup;
    const char* kind;  // "load" or "click" of the document, "image-load" of #c
    const char* log;
  } cases[] = {
      // the window's property alone, on a document scripts never touched
      {"window.onload = () => { log.push('w') }", "load", "w|0"},
      {"window.onload = function () { log.push(this === window) }", "load", "true|0"},
      {"document.body.onload = function () { log.push(this === document.body) }", "load", "true|0"},
      {"window.onload = {handleEvent(e) { log.push(e.type) }}", "load", "load|0"},
      // listeners, the document's property, the window's, the body's
      {"window.onload = () => { log.push('w') }; document.body.onload = () => { log.push('b') };"
       "document.onload = () => { log.push('d') }; addEventListener('load', () => { log.push('L') })",
       "load", "L,d,w,b|0"},
      // a handler that handles ends the walk
      {"window.onload = () => { log.push('w'); return true }; document.body.onload = () => { log.push('b') }", "load",
       "w|1"},
      {"document.onload = () => { log.push('d'); return true }; window.onload = () => { log.push('w') }", "load",
       "d|1"},
      // any event of the document's own reaches the window; the body hears its load only
      {"window.onclick = () => { log.push('wc') }; document.body.onclick = () => { log.push('bc') }", "click", "wc|0"},
      // a picture's load on its way up is not the document's
      {"window.onload = () => { log.push('w') }; document.body.onload = () => { log.push('b') }", "image-load", "|0"},
      // a value that is no handler is passed over
      {"window.onload = 5", "load", "|0"},
  };
  for (const auto& c : cases) {
    script_page p(markup);
    p.eval("var log = [];");
    ASSERT_EQ(p.eval(std::string(c.setup) + "; 'ok'"), "ok") << c.setup;
    element* d = p.d.ptr();
    element* pic = p.find("#c");
    tool::handle<event> e;
    if (std::string(c.kind) == "load") e = new event_behavior(d, d, EVENT_IMAGE_LOAD, 1);
    if (std::string(c.kind) == "click") e = new event_behavior(d, d, 22, 0);
    if (std::string(c.kind) == "image-load") e = new event_behavior(pic, pic, EVENT_IMAGE_LOAD, 1);
    const bool handled = d->dispatch_to_scripts(*p.c, *e);
    EXPECT_EQ(p.eval("log.join()") + "|" + (handled ? "1" : "0"), c.log) << c.setup;
  }
}

// Once listeners go after their call, throwing ones are reported once and
// go as well; the others stay.
TEST(EventDelivery, OnceAndFailingListeners) {
  script_page p(markup);
  p.bind("a=#a");
  p.eval(
      "var log = []; a.on('click', () => log.push('keep')); a.once('click', () => log.push('once'));"
      "a.on('click', () => { log.push('throw'); throw new Error('boom') });");
  for (int i = 0; i < 2; ++i) {
    tool::handle<event> e = make("click", p);
    EXPECT_FALSE(p.find("#a")->dispatch_to_scripts(*p.c, *e));
  }
  EXPECT_EQ(p.eval("log.join()"), "throw,once,keep,keep");
  const std::string lines = p.lines();
  EXPECT_NE(lines.find("boom"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("boom"), lines.rfind("boom")) << lines;
  EXPECT_EQ(p.find("#a")->handlers->subscriptions.size(), 1);
}

// A marked subscription (only native subscribers mark one) does not see
// behavior events of others, but sees mouse events from children; what
// scripts subscribe is never marked and hears them all.
TEST(EventDelivery, TargetOnly) {
  struct {
    const char* kind;
    bool marked;
    const char* log;
  } cases[] = {
      {"click", true, "L"},            // addressed to the owner
      {"child-click", true, ""},       // a behavior event of the child
      {"child-mousedown", true, "L"},  // mouse events are the owner's own
      {"child-click", false, "L"},     // unmarked: bubbling events too
  };
  for (const auto& c : cases) {
    script_page p(markup);
    p.bind("a=#a");
    p.eval(
        "var log = []; a.on('click mousedown', () => { log.push('L') });"
        "a.addEventListener('click', () => {}, {once: true, capture: false, passive: true})");
    for (const tool::handle<subscription>& s : p.find("#a")->handlers->subscriptions) {
      EXPECT_FALSE(s->native_only);
      s->native_only = c.marked;
    }
    tool::handle<event> e = make(c.kind, p);
    p.find("#a")->dispatch_to_scripts(*p.c, *e);
    EXPECT_EQ(p.eval("log.join()"), c.log) << c.kind;
  }
}

// The element members raise script-made events on the view's road, which
// hands them to the element's script handlers.
TEST(EventDelivery, DispatchEventFromScript) {
  const dravin_test::page_case cases[] = {
      // dispatchEvent of a behavior event answers whether it was handled
      {"a.on('ping', e => { log.push(e.type + e.detail) }); [a.dispatchEvent(new CustomEvent('ping', {detail: 1})), "
       "log.join()].join()",
       "false,ping1"},
      {"a.on('ping', () => true); a.dispatchEvent(new CustomEvent('ping'))", "true"},
      {"a.onping = () => { log.push('prop') }; a.dispatchEvent(new CustomEvent('ping')); log.join()", "prop"},
      {"a.on('mousedown', e => { log.push(e.type) }); a.dispatchEvent(new Event('mousedown')); log.join()",
       "mousedown"},
  };
  for (const auto& c : cases) {
    script_page p(markup);
    p.v->script_handlers = true;
    p.bind("a=#a");
    p.eval("var log = [];");
    EXPECT_EQ(p.eval(c.src), c.expected) << c.src;
  }
}

// Handlers that dispatch again nest on the view: 33 levels run, the 34th
// dispatchEvent fails with "cyclic event", and the depth is back at 0 after
// the error, so the next dispatch runs.
TEST(EventDelivery, NestedDispatchIsBounded) {
  script_page p(markup);
  p.v->script_handlers = true;
  p.bind("a=#a");
  EXPECT_EQ(p.eval("var depth = 0, deepest = 0, failed = '';"
                   "a.on('ping', () => { depth++; deepest = Math.max(deepest, depth);"
                   "  try { a.dispatchEvent(new CustomEvent('ping')) } catch (e) { failed = e.name + ': ' + e.message }"
                   "  depth--; });"
                   "a.dispatchEvent(new CustomEvent('ping')); deepest + ' ' + failed"),
            "33 RangeError: cyclic event");
  EXPECT_EQ(p.v->script_dispatch_depth, 0);
  EXPECT_EQ(p.eval("deepest = 0; a.dispatchEvent(new CustomEvent('ping')); deepest"), "33");
}

}  // namespace
