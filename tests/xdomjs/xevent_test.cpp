// The Event class over synthetic engine events: the member table in both
// resolutions, the proxy's life after its engine event, and construction
// from script.
#include <gtest/gtest.h>

#include <functional>

#include "engine/html/events/html_events.h"
#include "engine/xdomjs/events/xevent.h"
#include "tests/support/script_page.h"

namespace {

using dravin_test::script_page;
using namespace html;

const char* const markup = R"(<html><body><div id="s"><p id="t">x</p></div></body></html>)";

// "x,y" of a Point or Size, "u" for undefined.
const char* const helpers = "function xy(p) { return p === undefined ? 'u' : p.x + ',' + p.y }";

// The engine events of the table; each is made on the heap so that a
// mouse event's copy and the live event agree.
tool::handle<event> make(const std::string& kind, element* t, element* s) {
  if (kind == "wheel" || kind == "wheel-shift") {
    // horizontal -120 in the high half, vertical 120 in the low one
    const uint32_t word = (uint32_t(uint16_t(-120)) << 16) | 120u;
    tool::handle<event_mouse> m = new event_mouse(t, 6, {30, 60}, word, kind == "wheel" ? 0u : KEY_STATE_SHIFT, 4);
    m->pos_view = {150, 300};
    return m.ptr();
  }
  if (kind == "down") {
    tool::handle<event_mouse> m = new event_mouse(t, 4, {30, 60}, 0x4, KEY_STATE_CONTROL | KEY_STATE_ALT, 4);
    m->pos_view = {150, 300};
    m->current_target = t;
    return m.ptr();
  }
  if (kind == "keydown") {
    tool::handle<event_key> k = new event_key(t, 0, 'A', KEY_STATE_SHIFT | KEY_STATE_COMMAND);
    k->platform_key_code = 30;
    return k.ptr();
  }
  if (kind == "keychar") return new event_key(t, 2, 0x1F600, 0);
  if (kind == "custom") {
    tool::handle<event_behavior> b = new event_behavior(tool::make_slice(u"ping.x"));
    b->target = t;
    b->source = s;
    b->reason = 5;
    b->data = tool::value(42);
    b->code_word |= SINKING;
    return b.ptr();
  }
  if (kind == "nameless") return new event_behavior(s, t, 4000, 0);  // a code the name table lacks
  gesture_params g;
  g.delta = {3.0f, 4.0f};
  g.scale = 1.5f;
  g.rotation = 0.5f;
  tool::handle<event_gesture> e = new event_gesture(t, {30, 60}, g, 2);
  e->code_word = kind == "pinch" ? 5 : 3;
  return e.ptr();
}

TEST(EventMembers, OverEngineEvents) {
  struct {
    const char* kind;
    int dpi;
    const char* expr;
    const char* expected;
  } cases[] = {
      // positions: element, view, client (root document at 0,0) and screen
      // (the client origin is 1000,500); DIPs at 144 dpi, screen never
      {"down", 96, "[xy(e.position), e.x, e.offsetY, xy(e.windowPosition), e.clientX, e.screenX, e.screenY].join()",
       "30,60,30,60,150,300,150,1150,800"},
      {"down", 144, "[xy(e.position), e.x, e.offsetY, xy(e.windowPosition), e.clientX, e.screenX, e.screenY].join()",
       "20,40,20,40,100,200,100,1150,800"},
      {"down", 144, "[xy(e.screenPosition), xy(e.clientPosition), xy(e.contentPosition)].join()",
       "1150,800,100,200,20,40"},
      // button: the lowest pressed bit, counted from 1; buttons the word
      {"down", 96, "[e.button, e.buttons, e.ctrlKey, e.altKey, e.shiftKey, e.metaKey].join()",
       "3,4,true,true,false,false"},
      {"down", 96, "[e.type, e.eventPhase, e.bubbles, e.cancelable, e.target.id, e.currentTarget.id].join()",
       "mousedown,2,true,true,t,t"},
      // wheel: x from the high half, y from the low half with the sign flipped
      {"wheel", 96, "[e.deltaX, e.deltaY, xy(e.delta), e.deltaMode, e.button].join()", "-120,-120,120,-120,1,"},
      {"wheel-shift", 96, "[e.deltaX, e.deltaY, xy(e.delta)].join()", "120,120,-120,120"},
      {"wheel", 144, "[e.deltaX, e.deltaY].join()", "-80,-80"},
      // the setter writes back what the getter reads
      {"wheel", 96, "e.deltaY = 10; e.deltaX = 7; [e.deltaX, e.deltaY].join()", "7,10"},
      {"wheel-shift", 144, "e.deltaY = 10; e.deltaY", "10"},
      {"down", 96, "e.deltaX = 5; [e.deltaX, e.deltaMode, e.deltaZ, e.deltaV].join()", ",,,"},
      {"down", 96, "try { e.deltaX = Symbol() } catch (x) { x.message }", "number expected"},
      // keys: a key-down the platform told nothing of has the value of its
      // code (the letter, shifted), never an empty one
      {"keydown", 96, "[e.keyCode, e.code, e.platformKeyCode, JSON.stringify(e.key), e.shiftKey, e.metaKey].join()",
       "65,KeyA,30,\"A\",true,true"},
      {"keydown", 96, "[e.isComposing, JSON.stringify(e.data)].join()", "false,"},
      {"keydown", 96, "e.key = 'zz'; e.keyCode", "65"},
      {"keydown", 96, "[e.buttons, e.button === undefined, e.deltaX === undefined].join()", "0,true,true"},
      {"keychar", 96, "[e.key, e.char, e.keyCode === undefined, JSON.stringify(e.code)].join()",
       "\xF0\x9F\x98\x80,\xF0\x9F\x98\x80,true,\"\""},
      {"keychar", 96, "e.key = 'xy'; e.key", "x"},
      // behavior events: name, namespace, reason, source, detail, sinking phase
      {"custom", 96, "[e.type, e.namespace, e.reason, e.source.id, e.relatedTarget.id, e.detail, e.data].join()",
       "ping,x,5,s,s,42,42"},
      {"custom", 96, "[e.eventPhase, e.bubbles].join()", "1,true"},
      // a bubbling event away from its target; a name the table lacks
      {"nameless", 96, "[e.type, e.eventPhase, e.currentTarget].join()", "unknown,3,"},
      {"custom", 96, "e.reason = 9; e.detail = 'd'; e.source = null; [e.reason, e.data, e.source].join()", "9,d,"},
      {"custom", 96, "try { e.source = 3 } catch (x) { x.message }", "Element expected"},
      {"down", 96, "e.reason = 9; e.reason", "0"},
      // gestures: deltas as carried, zoom and rotation only for a pinch
      {"pinch", 96, "[e.deltaX, e.deltaY, xy(e.delta), e.deltaZoom, e.deltaRotation.valueOf(), e.deltaMode].join()",
       "3,4,3,4,1.5,0.5,"},
      {"pan", 96, "[e.deltaX, e.deltaZoom, e.deltaRotation].join()", "3,,"},
      // the methods mark both the live event and answer true
      {"custom", 96,
       "[e.preventDefault(), e.stopPropagation(), e.stopImmediatePropagation === e.stopPropagation].join()",
       "true,true,true"},
  };
  for (const auto& c : cases) {
    script_page p(markup);
    p.v->set_ppi({c.dpi, c.dpi});
    p.v->client_origin = {1000, 500};
    p.eval(helpers);
    tool::handle<event> e = make(c.kind, p.find("#t"), p.find("#s"));
    p.set_global("e", dvjs::new_event_object(p.ctx(), e.ptr()));
    EXPECT_EQ(p.eval(c.expr), c.expected) << c.kind << " " << c.dpi << ": " << c.expr;
    p.eval("e = null");
  }
}

// Marking through the Event object reaches the engine event.
TEST(EventMembers, MethodsMarkTheEngineEvent) {
  script_page p(markup);
  tool::handle<event> e = make("custom", p.find("#t"), nullptr);
  p.set_global("e", dvjs::new_event_object(p.ctx(), e.ptr()));
  p.eval("e.stopPropagation(); e.preventDefault()");
  EXPECT_TRUE(e->is_handled());
  EXPECT_TRUE(e->is_default_prevented());
  p.eval("e = null");
}

// A kept key event reads the values the engine event had when it went; a
// proxy that lost the record reads nothing and says so.
TEST(EventMembers, AfterTheEngineEventIsGone) {
  script_page p(markup);
  {
    event_key k(p.find("#t"), 0, 'A', 0);
    p.set_global("first", dvjs::new_event_object(p.ctx(), &k));
    p.set_global("kept", dvjs::new_event_object(p.ctx(), &k));
    k.key_code = 'B';
  }
  EXPECT_EQ(p.eval("kept.keyCode"), "66");
  EXPECT_EQ(p.eval("try { first.type } catch (x) { x.message }"), "Event was deleted");
  // setters that write both copies change nothing and raise nothing
  EXPECT_EQ(p.eval("first.reason = 3; first.detail = 1; 'ok'"), "ok");
  EXPECT_EQ(p.eval("try { first.key = 'a' } catch (x) { x.message }"), "Event was deleted");
  // a mouse event's object reads the live event, then the event as it was
  // when the object was made
  {
    event_mouse m(p.find("#t"), 4, {5, 6}, 1, 0, 4);
    p.set_global("m", dvjs::new_event_object(p.ctx(), &m));
    m.pos = {50, 60};
    EXPECT_EQ(p.eval("m.x"), "50");
  }
  EXPECT_EQ(p.eval("m.x"), "5");
  // anything but an Event
  EXPECT_EQ(p.eval("try { Event.prototype.type } catch (x) { x.message }"), "Event was deleted");
  EXPECT_EQ(p.eval("try { Event.prototype.preventDefault.call({}) } catch (x) { x.message }"), "Event was deleted");
  EXPECT_EQ(p.eval("first = kept = m = null; 1"), "1");
}

TEST(EventClass, Construction) {
  const dravin_test::page_case cases[] = {
      // one function under two names; one class and tag
      {"[Event === CustomEvent, new CustomEvent('x') instanceof Event, Object.prototype.toString.call(new Event('x'))]"
       ".join()",
       "true,true,[object Event]"},
      {"try { Event('click') } catch (x) { x instanceof TypeError }", "true"},
      // a mouse event: no target, at target (2), bubbles though asked not to
      {"var e = new Event('mousedown'); [e.type, e.bubbles, e.cancelable, e.target, e.eventPhase].join()",
       "mousedown,true,false,,2"},
      {"new Event('mouse-down').type", "mousedown"},
      // "click" is the behavior group's first
      {"var e = new Event('click'); [e.type, e.button === undefined, e.bubbles].join()", "click,true,false"},
      {"new Event('~click').type + new Event('^click').type", "clickclick"},
      // a custom event with a namespace and a detail
      {"var e = new CustomEvent('my-thing.ns', {detail: 42}); [e.type, e.namespace, e.detail, e.data, e.bubbles, "
       "e.cancelable].join()",
       "my-thing,ns,42,42,false,false"},
      {"var e = new CustomEvent('mine', {bubbles: true, cancelable: true}); [e.bubbles, e.cancelable].join()",
       "true,true"},
      {"new CustomEvent('mine', {data: 'd'}).detail", "d"},
      // key events: cancelable unless an init object leaves it out
      {"[new Event('keydown').cancelable, new Event('keydown', {}).cancelable].join()", "true,false"},
      {"var e = new Event('keydown', {code: 'KeyA'}); [e.keyCode, e.code].join()", "65,KeyA"},
      {"new Event('keydown', {code: 'keya'}).keyCode", "0"},
      {"var e = new Event('keypress', {key: 'q'}); [e.key, e.keyCode === undefined].join()", "q,true"},
      {"var e = new Event('keydown', {ctrlKey: true, shiftKey: false}); [e.ctrlKey, e.shiftKey].join()", "true,false"},
      // buttons: one bit per button number, the word itself wins
      {"var e = new Event('mousedown', {button: 0}); [e.button, e.buttons].join()", "1,1"},
      {"new Event('mousedown', {button: 2, buttons: 1}).buttons", "1"},
      // positions given by the script are the positions read back
      {"var e = new Event('mousedown', {clientX: 12, clientY: 34}); [e.clientX, e.clientY, e.x, e.windowY].join()",
       "12,34,12,34"},
      {"var e = new Event('mousedown', {screenX: 1012, screenY: 534}); [e.screenX, e.screenY, e.clientX].join()",
       "1012,534,12"},
      {"try { new Event('mousedown', {clientX: Symbol()}) } catch (x) { x.message }", "number expected"},
      // refused names and arguments
      {"try { new Event('focus') } catch (x) { x.message }", "unsupported event type"},
      {"try { new Event('scroll') } catch (x) { x.message }", "unsupported event type"},
      {"try { new Event('exec:copy') } catch (x) { x.message }", "unsupported event type"},
      {"try { new Event('') } catch (x) { x.message }", "unsupported event type"},
      {"try { new Event('.ns') } catch (x) { x.message }", "unsupported event type"},
      {"try { new Event() } catch (x) { x.message }", "expecting event type name"},
      {"try { new Event(5) } catch (x) { x.message }", "expecting event type name"},
      {"new Event('mine', 7).bubbles", "false"},
      // a subclass keeps its own prototype
      {"class My extends Event {}; new My('mine') instanceof My", "true"},
      // keyState: any letter case; an unknown name gives nothing
      {"[typeof Event.keyState('capslock'), typeof Event.keyState('CapsLock')].join()", "boolean,boolean"},
      {"Event.keyState('NoSuchKey') === undefined", "false"},
  };
  for (const auto& c : cases) {
    script_page p(markup);
    p.v->client_origin = {1000, 500};
    EXPECT_EQ(p.eval(c.src), c.expected) << c.src;
  }
}

}  // namespace
