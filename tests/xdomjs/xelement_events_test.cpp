// Event subscriptions, posted calls, element timers and the members that
// raise events, run on documents of the headless view.
#include <gtest/gtest.h>

#include "engine/html/events/html_event_target.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/document/xnode.h"
#include "engine/xdomjs/element/xelement.h"
#include "tests/support/markup_support.h"
#include "tests/support/script_page.h"

namespace {

using dravin_test::script_page;

const char* const page_markup = R"(<html><body><div id="a"><p id="p">x</p></div><div id="b"></div></body></html>)";

// The subscriptions of a list: name or custom name, then "." and the
// namespace, "^" for capture, "1" for once, "p" for passive and "@" and the
// selector, joined by spaces.
std::string describe(const html::event_handler_list* list) {
  std::string out;
  if (!list) return out;
  for (const tool::handle<html::subscription>& s : list->subscriptions) {
    if (!out.empty()) out += ' ';
    out += tool::to_utf8(s->event_name.length() ? s->event_name.chars() : tool::ustring(u"#").chars()).c_str();
    if (s->event_namespace.length()) out += "." + std::string(tool::to_utf8(s->event_namespace.chars()).c_str());
    if (s->sinking) out += "^";
    if (s->once) out += "1";
    if (s->passive) out += "p";
    if (s->selector.length()) out += "@" + std::string(tool::to_utf8(s->selector.chars()).c_str());
  }
  return out;
}

TEST(ElementSubscriptions, AddAndRemove) {
  struct {
    const char* src;
    const char* result;
    const char* subs;  // what #a holds afterwards
  } cases[] = {
      // a name list adds one subscription each; the same list removes them
      {"a.addEventListener('ping pong', f) === a", "true", "ping pong"},
      {"a.addEventListener('ping pong', f); a.removeEventListener('ping pong', f) === a", "true", ""},
      // listener options from a boolean, an object and a string
      {"a.addEventListener('ping', f, true); 1", "1", "ping^"},
      {"a.addEventListener('ping', f, {once: 1, passive: true}); 1", "1", "ping1p"},
      {"a.addEventListener('ping', f, 'capture'); 1", "1", "ping"},
      // a null handler removes the name's non-capturing subscriptions
      {"a.addEventListener('ping', f); a.addEventListener('ping', g, true); a.addEventListener('ping', null); 1", "1",
       "ping^"},
      // removal compares the capture option
      {"a.addEventListener('ping', f, true); a.removeEventListener('ping', f); 1", "1", "ping^"},
      {"try { a.addEventListener('ping', 5) } catch (e) { e.message }", "5 is not an event handler for ping", ""},
      // on with and without a selector; an explicit undefined handler fails
      {"a.on('ping', '.x', f); a.on('pong', f); 1", "1", "ping@.x pong"},
      {"try { a.on('ping', f, undefined) } catch (e) { e.message }", "undefined is not an event handler", ""},
      // once sets only once; "^" sets capture
      {"a.once('ping', f); a.on('^pong', f); 1", "1", "ping1 pong^"},
      // off by namespace and by handler
      {"a.on('ping.ns pong.other pang.ns', f); a.off('.ns'); 1", "1", "pong.other"},
      {"a.on('ping', f); a.on('pong', g); a.off(f); 1", "1", "pong"},
      // an object with handleEvent is a handler
      {"a.on('ping', {handleEvent() {}}); 1", "1", "ping"},
      {"try { a.on('ping', {}) } catch (e) { e.message }", "[object Object] is not an event handler", ""},
  };
  for (const auto& c : cases) {
    script_page p(page_markup);
    p.bind("a=#a");
    p.eval("var f = function () {}, g = function () {};");
    EXPECT_EQ(p.eval(c.src), c.result) << c.src;
    EXPECT_EQ(describe(p.find("#a")->handlers.ptr()), c.subs) << c.src;
  }
}

TEST(ElementSubscriptions, GlobalEvents) {
  script_page p(page_markup);
  p.bind("a=#a b=#b");
  p.eval("var f = function () {}, g = function () {};");
  EXPECT_EQ(p.eval("a.onGlobalEvent('ping pong', f) === a"), "true");
  EXPECT_EQ(p.eval("b.onGlobalEvent('ping', g); b.onGlobalEvent('pang', f); 1"), "1");
  EXPECT_EQ(describe(p.v->global_handlers.ptr()), "ping pong ping pang");
  // removal touches the element's own global subscriptions only
  EXPECT_EQ(p.eval("b.offGlobalEvent(f); 1"), "1");
  EXPECT_EQ(describe(p.v->global_handlers.ptr()), "ping pong ping");
  EXPECT_EQ(p.eval("a.offGlobalEvent('pong'); 1"), "1");
  EXPECT_EQ(describe(p.v->global_handlers.ptr()), "ping ping");
  EXPECT_EQ(p.eval("a.offGlobalEvent(); 1"), "1");
  EXPECT_EQ(describe(p.v->global_handlers.ptr()), "ping");
  EXPECT_EQ(p.eval("try { a.onGlobalEvent('ping', 3) } catch (e) { e.message }"), "3 is not an event handler");
}

TEST(ElementSubscriptions, GlobalEventsWithoutView) {
  // a context without a view has no global target
  dravin_test::dom_fixture dom;
  tool::handle<html::document> d = dravin_test::parse(page_markup, nullptr, "file:///app/index.htm");
  dvjs::context* c = dvjs::create_context(nullptr, d);
  dvjs::register_node_class(c->xcontext::context);
  dvjs::register_element_class(c->xcontext::context);
  JSContext* ctx = c->xcontext::context;
  JSValue g = JS_GetGlobalObject(ctx);
  JS_SetPropertyStr(ctx, g, "a", dvjs::element_object(ctx, d->first_element_child()));
  JS_FreeValue(ctx, g);
  const char* src =
      "var r = []; try { a.onGlobalEvent('ping', function () {}) } catch (e) { r.push(e.message) }"
      "r.push(a.offGlobalEvent() === a); r.join()";
  dvjs::hvalue r(JS_Eval(ctx, src, strlen(src), "<test>", JS_EVAL_TYPE_GLOBAL));
  EXPECT_EQ(std::string(dvjs::from_js<tool::string>(ctx, r.value()).c_str()), "element is not in DOM,true");
  r.clear();
  d->release_context(nullptr);
}

TEST(ElementRaising, PostedCallsRunOnceEach) {
  struct {
    const char* src;
    const char* log;
  } cases[] = {
      // the same function posted twice runs once, with the element as this
      {"a.post(f); a.post(f)", "a"},
      {"a.post(f, false); a.post(f, false)", "a,a"},
      // two closures of one function are the same function
      {"function mk() { return function () { log.push(this.id) } } a.post(mk()); a.post(mk())", "a"},
      {"a.post(f); b.post(f)", "a,b"},
  };
  for (const auto& c : cases) {
    script_page p(page_markup);
    p.bind("a=#a b=#b");
    p.eval("var log = []; var f = function () { log.push(this.id) };");
    p.eval(c.src);
    p.v->run_tasks();
    EXPECT_EQ(p.eval("log.join()"), c.log) << c.src;
  }
}

TEST(ElementRaising, TimersRestartStopAndEnd) {
  script_page p(page_markup);
  p.bind("a=#a");
  p.eval("var ticks = 0; var f = function () { ++ticks; return ticks < 3 ? true : 1 };");
  // the same function again restarts its timer with the new period
  EXPECT_EQ(p.eval("a.timer(100, f); a.timer(500, f)"), "false");
  ASSERT_EQ(p.v->element_timers.size(), 1);
  EXPECT_EQ(p.v->element_timers[0].period, 500u);
  // kept while it returns exactly true: 1 ends it
  for (int i = 0; i < 5; ++i) {
    p.v->clock->advance(500);
    p.v->pump();
  }
  EXPECT_EQ(p.eval("ticks"), "3");
  EXPECT_EQ(p.v->element_timers.size(), 0);
  // 0 ms stops a running timer; a non-function changes nothing
  EXPECT_EQ(p.eval("a.timer(100, f); a.timer(0, f); a.timer(100, 5)"), "false");
  EXPECT_EQ(p.v->element_timers.size(), 0);
  // an exception is reported and ends the timer
  EXPECT_EQ(p.eval("a.timer(100, function () { throw new Error('tick') }); 1"), "1");
  p.v->clock->advance(100);
  p.v->pump();
  EXPECT_EQ(p.v->element_timers.size(), 0);
}

// The view's element timers are few: past their limit `timer` fails with
// a RangeError (and no internal check trips); script timeouts, in a queue
// of their own, are not held back by them.
TEST(ElementRaising, ElementTimersPastTheirLimitFail) {
  script_page p(page_markup);
  p.bind("a=#a");
  const int before = p.v->element_timers.size();
  // (one function per timer: closures of one code are one function here)
  EXPECT_EQ(p.eval("var n = 0; var e = 'none';"
                   " try { for (; n < 1000; ++n) a.timer(1000, new Function('return true')) }"
                   " catch (x) { e = x.name + ': ' + x.message }"
                   " e"),
            "RangeError: timer: too many timers");
  EXPECT_EQ(p.eval("n"), std::to_string(html::ELEMENT_TIMER_LIMIT - before));
  EXPECT_EQ(p.v->element_timers.size(), html::ELEMENT_TIMER_LIMIT);
  EXPECT_EQ(p.eval("typeof setTimeout(() => 0, 10)"), "number");
}

TEST(ElementRaising, CallsClicksAndFocus) {
  const dravin_test::page_case cases[] = {
      {"try { a.xcall('frob', 1) } catch (e) { e.message }", "unknown name 'frob'"},
      {"a.click()", "false"},
      {"a.queryCommand('edit:copy') + ' ' + a.execCommand('', 1)", "undefined undefined"},
      // events come as Event objects only
      {"try { a.dispatchEvent() } catch (e) { e.message }", "Event was deleted"},
      {"try { a.postEvent({}) } catch (e) { e.message }", "Event was deleted"},
      {"try { a.post(7) } catch (e) { e.message }", "Event was deleted"},
      {"try { Element.prototype.dispatchEvent.call(null, {}) } catch (e) { e.message }", "Event was deleted"},
      {"try { a.postEvent() } catch (e) { e.message }", "Event was deleted"},
      // a good event and no receiver: the receiver's error, nothing raised
      {"try { Element.prototype.postEvent.call(null, new Event('click')) } catch (e) { e.message }",
       "Element was deleted"},
      {"try { Element.prototype.on.call(undefined, 'click', () => 1) } catch (e) { e.message }", "Element was deleted"},
  };
  dravin_test::run_page_cases(page_markup, "a=#a", cases);
  script_page p(page_markup);
  p.bind("p=#p");
  p.eval("p.focus()");
  ASSERT_EQ(p.v->focus_requests.size(), 1u);
  EXPECT_EQ(p.v->focus_requests[0].e, p.find("#p"));
}

// Commands through script handlers of "check:" and "exec:": nobody knows a
// command, a handler's answer, a refusal, an execution that only runs after
// an accepted query.
TEST(ElementRaising, QueryAndExecuteCommands) {
  const dravin_test::page_case cases[] = {
      {"a.queryCommand('frob')", "undefined"},
      {"a.on('check:bold', e => { e.detail = 'on'; return true; }); a.queryCommand('bold')", "on"},
      {"a.on('check:bold', e => { e.preventDefault(); return true; }); a.queryCommand('bold')", "2"},
      // the query sees the parameter the script passed
      {"a.on('check:size', e => { e.detail = e.detail * 2; return true; }); a.queryCommand('size', 21)", "42"},
      {"a.execCommand('frob')", "false"},
      {"var runs = 0; a.on('check:bold', () => true); a.on('exec:bold', () => { ++runs; return true; });"
       "[a.execCommand('bold'), runs].join()",
       "true,1"},
      {"var runs = 0; a.on('check:bold', e => { e.preventDefault(); return true; });"
       "a.on('exec:bold', () => { ++runs; return true; }); [a.execCommand('bold'), runs].join()",
       "false,0"},
  };
  for (const dravin_test::page_case& pc : cases) {
    script_page p(page_markup);
    p.v->script_handlers = true;
    p.bind("a=#a");
    EXPECT_EQ(p.eval(pc.src), pc.expected) << pc.src;
  }
}

}  // namespace
