// Signals: propagation through computed values and effects, the class
// "Signal", per-element signals and what a change tells elements.
#include <gtest/gtest.h>

#include "engine/html/events/html_events.h"
#include "engine/xdomjs/events/xsignal.h"
#include "engine/xdomjs/xwrap.h"
#include "tests/support/script_page.h"

namespace {

using dravin_test::script_page;

JSValue make_signal(dvjs::xcontext& c, dvjs::hvalue v) { return dvjs::new_signal(c, v); }
JSValue make_computed(dvjs::xcontext& c, dvjs::hvalue v) { return dvjs::new_computed(c, v); }
JSValue make_effect(dvjs::xcontext& c, dvjs::hvalue v) { return dvjs::new_effect(c, v); }

const char* const markup = R"(<html><body><div id="a"></div><div id="b"></div></body></html>)";

// A page whose scripts reach the native creators as signal(), computed()
// and effect().
struct signal_page : script_page {
  signal_page() : script_page(markup) {
    set_global("signal", JS_NewCFunction(ctx(), dvjs::js_function<&make_signal>, "signal", 1));
    set_global("computed", JS_NewCFunction(ctx(), dvjs::js_function<&make_computed>, "computed", 1));
    set_global("effect", JS_NewCFunction(ctx(), dvjs::js_function<&make_effect>, "effect", 1));
    bind("a=#a b=#b");
    eval("var log = [];");
  }
  tool::handle<dvjs::signal> native(const char* name) {
    dvjs::hvalue v(JS_GetPropertyStr(ctx(), dvjs::hvalue(JS_GetGlobalObject(ctx())), name));
    return dvjs::from_js<tool::handle<dvjs::signal>>(ctx(), v);
  }
};

TEST(Signals, Propagation) {
  const dravin_test::page_case cases[] = {
      // a chain: the effect runs before the setter returns
      {"var S = signal(1), C = computed(() => S.value + 1), E = effect(() => log.push(C.value));"
       "S.value = 5; log.join()",
       "2,6"},
      // an unchanged value does nothing; send recomputes C, which is unchanged
      {"var S = signal(1), n = 0, C = computed(() => { n++; return S.value + 1 }), E = effect(() => log.push(C.value));"
       "S.value = 1; S.send(1); [n, log.join()].join('|')",
       "2|2"},
      // a branch the first run did not take is no dependency
      {"var F = signal(false), O = signal(1), n = 0, C = computed(() => { n++; return F.value ? O.value : 0 });"
       "O.value = 2; F.value = true; O.value = 3; [n, C.value].join()",
       "2,2"},
      // an effect that sets its own source: the nested set is ignored
      {"var S = signal(1), E = effect(() => { log.push(S.value); S.value = S.value + 1 });"
       "S.value = 10; [log.join(), S.value].join('|')",
       "1,2,10|10"},
      // diamond: D is evaluated once per path, B's first
      {"var A = signal(1), B = computed(() => A.value * 2), C = computed(() => A.value * 3),"
       "  D = computed(() => { log.push(B.peek() + C.peek()); return B.value + C.value });"
       "A.value = 2; log.join()",
       "5,7,10"},
      // send on a computed sets it and notifies; its sources still recompute it
      {"var S = signal(1), C = computed(() => S.value * 10), E = effect(() => log.push(C.value));"
       "C.send(7); C.value = 8; S.value = 2; log.join()",
       "10,7,20"},
      // a throwing first run starts a computed with undefined
      {"var C = computed(() => { throw new Error('first') }); String(C.value)", "undefined"},
      // peek does not record a dependency; value, valueOf and toString do
      {"var S = signal(1), P = computed(() => S.peek()), V = computed(() => S.valueOf()), "
       "T = computed(() => S + '');"
       "S.value = 2; [P.value, V.value, T.value].join()",
       "1,2,2"},
      // dispose: the effect stops
      {"var S = signal(1), E = effect(() => log.push(S.value)); E.dispose(); S.value = 2; log.join()", "1"},
  };
  for (const auto& c : cases) {
    signal_page p;
    EXPECT_EQ(p.eval(c.src), c.expected) << c.src;
  }
}

TEST(Signals, SignalClass) {
  const dravin_test::page_case cases[] = {
      {"new Signal(5).value", "null"},
      {"try { Signal() } catch (x) { x instanceof TypeError }", "true"},
      {"Object.prototype.toString.call(new Signal())", "[object Signal]"},
      {"var s = new Signal(); [s.send(3), s.value, s.send(3)].join()", "true,3,true"},
      {"var s = new Signal(); s.value = 4; [s.valueOf(), s.toString(), s.peek()].join()", "4,4,4"},
      {"var s = new Signal(); s.valueElements !== s.valueElements && Array.isArray(s.observingElements)", "true"},
      // a member on something that is no Signal touches nothing
      {"try { Signal.prototype.peek.call({}) } catch (x) { x.message }", "Signal was deleted"},
      {"try { Object.getOwnPropertyDescriptor(Signal.prototype, 'value').get.call(5) } catch (x) { x.message }",
       "Signal was deleted"},
      {"try { computed(5) } catch (x) { x.message }", "function expected"},
      {"try { effect('f') } catch (x) { x.message }", "function expected"},
      // the global is configurable, not writable, not enumerable
      {"var d = Object.getOwnPropertyDescriptor(globalThis, 'Signal'); [d.configurable, d.writable, d.enumerable]"
       ".join()",
       "true,false,false"},
      // two places of one function give two signals; a second call the same
      // two, with their values and without the initial ones
      {"function r(el) { return [el.signal(1), el.signal(2)] }"
       "var x = r(a); x[0].value = 7; var y = r(a); [y[0].value, y[1].value, x[0] !== y[0]].join()",
       "7,2,true"},
      {"function r(el) { return el.signal(1) } var x = r(a); x.value = 7; r(b).value", "1"},
  };
  for (const auto& c : cases) {
    signal_page p;
    EXPECT_EQ(p.eval(c.src), c.expected) << c.src;
  }
}

// Observing elements get one queued update per change burst; bound
// elements are offered the signal at once; dispose keeps the bound ones.
TEST(Signals, ElementsHearOfChanges) {
  signal_page p;
  p.eval("var S = signal(1);");
  tool::handle<dvjs::signal> s = p.native("S");
  ASSERT_TRUE(s);
  s->add_observing_element(p.find("#a"));
  s->add_observing_element(p.find("#b"));
  s->add_value_element(p.find("#b"));
  p.v->posted.clear();
  p.eval("S.value = 2; S.value = 3");
  ASSERT_EQ(p.v->posted.size(), 2u);
  for (const tool::handle<html::event>& e : p.v->posted) {
    EXPECT_EQ(e->event_code(), html::EVENT_COMPONENT_UPDATE);
    EXPECT_EQ(e->get_reason().val(), dvjs::SIGNAL_UPDATE);
  }
  ASSERT_EQ(p.v->value_sets.size(), 2u);
  EXPECT_EQ(p.v->value_sets[0].e, p.find("#b"));
  EXPECT_EQ(p.v->value_sets[0].flags, 1u);
  EXPECT_EQ(p.v->value_sets[0].v.get_resource(), s.ptr());
  EXPECT_EQ(p.eval("[S.observingElements.length, S.valueElements.map(e => e.id)].join()"), "2,b");
  EXPECT_EQ(p.eval("S.dispose()"), "true");
  EXPECT_EQ(p.eval("[S.observingElements.length, S.valueElements.length, S.peek() === undefined].join()"), "0,1,false");
  EXPECT_EQ(s->dependents.size(), 0);
  p.v->value_sets.clear();
}

// A computed nobody holds is freed; the next change drops its entry.
TEST(Signals, UnheldComputedIsDropped) {
  signal_page p;
  p.eval("var S = signal(1); computed(() => S.value); var K = computed(() => S.value * 2);");
  tool::handle<dvjs::signal> s = p.native("S");
  JS_RunGC(JS_GetRuntime(p.ctx()));
  EXPECT_EQ(s->dependents.size(), 2);
  p.eval("S.value = 2");
  EXPECT_EQ(s->dependents.size(), 1);
  EXPECT_EQ(p.eval("K.value"), "4");
}

// Reads inside a render frame are listed there, duplicates included.
TEST(Signals, RenderFrameListsReads) {
  signal_page p;
  p.eval("var S = signal(1), T = signal(2);");
  dvjs::render_frame frame;
  void* prev = p.c->set_observer(&frame);
  p.eval("S.value + T.value + S.value");
  p.c->set_observer(prev);
  ASSERT_EQ(frame.signals.size(), 3);
  EXPECT_EQ(frame.signals[0].ptr(), p.native("S").ptr());
  EXPECT_EQ(frame.signals[1].ptr(), p.native("T").ptr());
}

}  // namespace
