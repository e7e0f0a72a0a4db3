// Window events as scripts see them: the subscription names of "on" and
// "addEventListener" with their namespaces and phases, "off", raising
// events in one window or in all of them, the limit of nested dispatches,
// the class-level "on ..." methods of a Window subclass, where an element's
// event meets the window's subscriptions, queued events that hold a script
// function, and the errors.
// Runs in the no-display process of the window tests.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_request.h"
#include "engine/tool/tl_ustring.h"
#include "engine/win/win_window.h"
#include "engine/xdomjs/xmodules.h"
#include "tests/support/event_recorder.h"
#include "tests/support/recording_window.h"
#include "tests/support/script_window.h"

namespace {

// Answers the script's result as text, so the expectations below compare strings: a script true is
// expected as "true" and a count of 0 as "0".
std::string eval(html::view* v, const std::string& code) { return dravin_test::eval_in(v, code); }

// Pumps messages for 60 ms. Posted events and functions arrive only while this runs, so a test
// that posts must drain before it looks for the effect.
void drain() { dravin_test::drain_messages(std::chrono::milliseconds(60)); }

// The helpers log, fire and trail are globals of the host's document, not of the window: a child
// window has none of them, and loading another document into the host loses them. A test that does
// either must define its own.
class WindowEvents : public dravin_test::script_host_test {
 protected:
  // The page has to be open first, since the helpers are defined in its global object. A trail
  // step joins its arguments with colons, so log('obj', 7, 'ping') adds "obj:7:ping".
  void SetUp() override {
    open_host("<html><body><p#p>text</p></body></html>");
    // log(...) records a step; the log reads as "a b c"
    eval(host,
         "globalThis.trail = []; globalThis.log = (...a) => trail.push(a.join(':')); "
         "globalThis.fire = (name, post) => Window.this.dispatchEvent(new Event(name), post); 0");
  }
  // Runs the statements, then answers the trail (and clears it).
  std::string run(const std::string& statements) {
    // The trail is emptied before the statements, not after, so what a posted event logs later is
    // still there for a plain eval to read. The arrow function gives each run its own scope, which
    // lets one case after another declare `const w`.
    return eval(host, "trail = []; (() => { " + statements + " })(); trail.join(' ')");
  }
};

// Each case starts with no subscriptions: off('.t') cannot be used for the
// cases that test it, so the window's list is emptied through the view.
TEST_F(WindowEvents, SubscriptionNamesPhasesAndRemoval) {
  // The trail is the whole check: order, count and absence of calls all show in it. For "bad
  // second second", the throwing handler is the newest and runs first, the walk goes on to the
  // older one, and the second fire finds only that older one because the thrower was removed.
  const struct {
    const char* statements;
    const char* trail;
    const char* why;
  } cases[] = {
      {"const w = Window.this; w.on('ping', () => log('a')); fire('ping')", "a", "a custom name"},
      {"const w = Window.this; w.on('~ping', () => log('sink')); w.on('ping', () => log('bubble')); fire('ping')",
       "sink bubble", "the sinking offer comes first, each handler in its phase only"},
      {"const w = Window.this; w.on('ping', () => log('old')); w.on('ping', () => log('new')); fire('ping')", "new old",
       "the newest subscription runs first"},
      {"const w = Window.this; w.on('ping', () => log('old')); w.on('ping', () => { log('new'); return true });"
       "fire('ping')",
       "new", "a handler answering true stops the earlier ones"},
      {"const w = Window.this; w.on('ping', () => { log('new'); return 1 }); w.on('ping', () => log('x')); "
       "trail.length = 0; w.on('ping', () => log('last')); fire('ping')",
       "last x new", "only exactly true handles"},
      {"const w = Window.this; const f = (e) => log(e.type); w.addEventListener('ping pong', f);"
       "fire('ping'); fire('pong'); w.off(f); fire('ping')",
       "ping pong", "two names, one handler, off by handler"},
      {"const w = Window.this; w.on('ping.a', () => log('a')); w.on('ping.b', () => log('b')); w.on('pong.a', "
       "() => log('pa')); w.off('.a'); fire('ping'); fire('pong')",
       "b", "off of a namespace takes it everywhere"},
      {"const w = Window.this; w.on('ping.a', () => log('a')); w.on('ping', () => log('plain')); w.off('ping'); "
       "fire('ping')",
       "", "off of a name without namespace takes every namespace"},
      {"const w = Window.this; w.on('ping.a', () => log('a')); w.on('ping.b', () => log('b')); w.off('ping.b'); "
       "fire('ping')",
       "a", "off of one namespace"},
      {"const w = Window.this; w.addEventListener('ping', () => log('once'), {once: true}); fire('ping'); "
       "fire('ping')",
       "once", "once is removed after its first call"},
      {"const w = Window.this; w.addEventListener('ping', () => { log('once'); return true }, {once: true});"
       "fire('ping'); fire('ping')",
       "once", "also when the call handled the event"},
      {"const w = Window.this; w.addEventListener('ping', () => log('cap'), true); w.on('ping', () => log('b'));"
       "fire('ping')",
       "cap b", "capture true is the sinking phase"},
      {"const w = Window.this; w.addEventListener('ping', {handleEvent(e) { log('obj', this.n, e.type) }, n: 7});"
       "fire('ping')",
       "obj:7:ping", "an object handler with handleEvent is its own this"},
      {"const w = Window.this; w.on('ping', function () { log(this === Window.this) }); fire('ping')", "true",
       "a function's this is the Window object"},
      {"const w = Window.this; w.on('ping', () => log('later')); w.on('ping', () => { log('bad'); "
       "throw new Error('x') }); fire('ping'); trail.length = 0; fire('ping')",
       "later", "a throwing handler is reported and removed"},
      {"const w = Window.this; w.on('ping', () => log('second')); w.on('ping', () => { log('bad'); throw 1 });"
       "fire('ping'); fire('ping')",
       "bad second second", "the walk goes on after a handler throws"},
      {"const w = Window.this; w.on('ping', () => log('a')); w.on('', () => log('empty')); fire('ping')", "a",
       "an empty name never matches"},
      {"const w = Window.this; w.on('ping', () => log('p')); log(w.dispatchEvent(new Event('ping'), true));"
       "log('after')",
       "true after", "a posted event runs later"},
  };
  for (const auto& c : cases) {
    // The cases share one window and most of them use the name 'ping', so handlers left by one
    // case would add steps to the trail of the next.
    host->global_handlers = nullptr;
    EXPECT_EQ(run(c.statements), c.trail) << c.why;
  }
  // This works only because the posting case is the last in the table: another turn of the loop
  // would drop its subscription and start a new trail before the event arrived.
  drain();
  // Read with eval, as run() would empty the trail first. The posted event's "p" is added behind
  // the "true after" that run() already answered.
  EXPECT_EQ(eval(host, "trail.join(' ')"), "true after p") << "the last case's posted event arrived";
}

// The handler dispatches its own event again, so each call nests one deeper. With 33 calls in
// progress the 34th dispatch throws, and only the innermost handler catches it. The catch has to
// be inside the handler: a handler that throws is removed, and the exception would also skip its
// `depth--`.
TEST_F(WindowEvents, DispatchResultsAndTheNestingLimit) {
  // 33 nested dispatches of one window run, the next raises "cyclic event"
  EXPECT_EQ(eval(host,
                 "globalThis.depth = 0; globalThis.deepest = 0; globalThis.err = '';"
                 "Window.this.on('deep', () => { depth++; deepest = Math.max(deepest, depth);"
                 " try { Window.this.dispatchEvent(new Event('deep')) } catch (e) { err = e.name + ': ' + "
                 "e.message; } depth--; });"
                 "Window.this.dispatchEvent(new Event('deep')); deepest + ' ' + err"),
            "33 RangeError: cyclic event");
  EXPECT_EQ(eval(host, "depth"), "0") << "the depth comes back after each call";
  EXPECT_EQ(run("Window.this.on('again', () => log('ran')); Window.this.dispatchEvent(new Event('again'))"), "ran")
      << "the limit is per call in progress, not for ever";
  // Takes away 'deep', 'again' and the rest, so that the two answers below depend only on the
  // subscriptions made here.
  host->global_handlers = nullptr;
  // dispatchEvent answers as in the DOM: true when no handler took the event, false when one did.
  // Window.send answers the other way round, true for handled.
  EXPECT_EQ(run("log(Window.this.dispatchEvent(new Event('nobody')))"), "true") << "nobody handled it";
  EXPECT_EQ(run("Window.this.on('yes', () => true); log(Window.this.dispatchEvent(new Event('yes')))"), "false")
      << "a handler took it";
}

// Changing the prototype of the existing Window object gives it the "on ..." methods without
// creating another window. The script then fires 'pong' twice: the first time no subscription
// exists and Sub's method runs, the second time the new listener answers true and the method is
// skipped, which leaves "listener" alone at the end.
TEST_F(WindowEvents, ClassMethodsOfAWindowSubclass) {
  // the host window's Window object becomes an instance of a subclass
  const std::string trail =
      eval(host,
           "class Base extends Window { ['on ping'](e) { log('base', e.type) } }"
           "class Sub extends Base { ['on pong'](e) { log('sub', e.type); return true } ['on ping at p'](e) { "
           "log('at') } }"
           "Object.setPrototypeOf(Window.this, Sub.prototype);"
           "trail = []; fire('ping'); fire('pong'); Window.this.on('pong', () => { log('listener'); return true });"
           "fire('pong'); trail.join(' ')");
  EXPECT_EQ(trail, "base:ping sub:pong listener")
      << "methods run when no subscription handled the event; 'at' needs a target inside the selector";
  // The event starts at the element and needs `bubbles` to come up to the window. Sub's 'at'
  // method answers nothing, so the event stays unhandled and Base's 'on ping' runs after it.
  EXPECT_EQ(run("const e = new Event('ping', {bubbles: true}); document.$('#p').dispatchEvent(e)"), "at base:ping")
      << "an event of an element that matches the selector reaches the 'at' method, and the base's as well";
}

TEST_F(WindowEvents, BroadcastToEveryWindow) {
  // The script keeps the new Window object in a global, so it stays referenced for the rest of the
  // test.
  eval(host, "globalThis.w = new Window({html: '<html><body>child</body></html>'}); 0");
  html::view* child = nullptr;
  // Finds the child by elimination: the view that is not the host. This relies on the host and the
  // child being the only live views; with a third one the last in the list would be taken.
  for (auto& v : html::view::live_views())
    if (v.ptr() != host.ptr()) child = v.ptr();
  ASSERT_NE(child, nullptr);
  // The child's document has its own globals, so it records into its own `got`. Its handler
  // answers true, which matters to send below but does not keep a post from the host.
  eval(child, "globalThis.got = []; Window.this.on('news', (e) => { got.push('child'); return true }); 0");
  // Only "true" is in the trail at this point, because post returns before any handler has run.
  // The host's step follows with the drain.
  EXPECT_EQ(run("Window.this.on('news', () => log('host')); log(Window.post(new Event('news')))"), "true")
      << "post queues in every window";
  drain();
  EXPECT_EQ(eval(host, "trail.join(' ')"), "true host");
  EXPECT_EQ(eval(child, "got.join(' ')"), "child");
  // send runs the handlers before it returns, so "host" is logged ahead of the answer. The host's
  // handler answers nothing and the event goes on to the child, whose true becomes the result.
  EXPECT_EQ(run("log(Window.send(new Event('news')))"), "host true") << "the host declines, the child handles it: true";
  eval(child, "Window.this.off('news'); 0");
  EXPECT_EQ(run("Window.this.off('news'); Window.this.on('news', () => { log('host'); return true });"
                "log(Window.send(new Event('news')))"),
            "host true");
  // One entry is from the post and one from the first send; the last send added none.
  EXPECT_EQ(eval(child, "got.join(' ')"), "child child") << "a window that handled it ends the send";
  EXPECT_EQ(run("log(Window.send(new Event('quiet')))"), "false") << "nobody handled it";
  EXPECT_EQ(run("log(Window.post(function () { log('later', this === Window.this) }))"), "true")
      << "a function is queued";
  drain();
  EXPECT_EQ(eval(host, "trail.join(' ')"), "true later:true") << "and runs in the calling window";
}

// The element hooks ask the element's scripts first: what a script handles
// never reaches the element's behaviors; what it declines does. A disabled
// element gets neither.
TEST_F(WindowEvents, ElementScriptsComeBeforeBehaviors) {
  // The hook is called on this element directly, so the test needs the engine's pointer as well as
  // the script's view of it.
  html::element* p = html::find_first(nullptr, host->doc(), tool::make_slice(u"#p"), false, true);
  ASSERT_NE(p, nullptr);
  // The behavior keeps the address of this log, so the log is declared first and outlives the
  // local handle below.
  dravin_test::event_log behaviors;
  tool::handle<dravin_test::recording_behavior> b(new dravin_test::recording_behavior(
      "behavior", &behaviors, html::EVENT_GROUP_MOUSE | html::EVENT_GROUP_BEHAVIOR));
  // Puts the recorder at the head of the element's behavior list, with the former list behind it.
  // The end of the test undoes this by assigning `b->next` back.
  b->next = p->behaviors;
  p->behaviors = b.ptr();
  // The handler reads `take` at each call, so the cases can change its answer without subscribing
  // again.
  eval(host, "document.$('#p').on('mousedown', () => { log('script'); return globalThis.take }); 0");
  const struct {
    const char* take;  // what p's script handler answers
    bool handled;
    const char* behaviors;
    const char* why;
  } cases[] = {
      {"true", true, "", "a script that handles the press keeps it"},
      {"undefined", false, "behavior", "a declined press goes on to the behaviors"},
  };
  for (const auto& c : cases) {
    behaviors.clear();
    // `take` is pasted in as script source, so "true" becomes the boolean. A string 'true' would
    // not count as handled, since only exactly true does.
    eval(host, std::string("trail = []; globalThis.take = ") + c.take + "; 0");
    // A new event for each case, so that the handled flag of the one before cannot carry over.
    html::event_mouse press(p, 4, html::pointi(1, 1), 1, 0, 4);
    EXPECT_EQ(host->element_on_mouse(p, press), c.handled) << c.why;
    EXPECT_EQ(eval(host, "trail.join()"), "script") << c.why;
    // The entries are joined without a separator: a behavior called twice would read
    // "behaviorbehavior" and fail the comparison.
    std::string got;
    for (const std::string& e : behaviors) got += e;
    EXPECT_EQ(got, c.behaviors) << c.why;
  }
  // a content change reaches scripts only when asked for
  eval(host, "trail = []; document.$('#p').on('contentchange', () => log('cc')); 0");
  html::event_behavior change(p, p, 21, 0);
  host->element_on_behavior_event(p, change);
  EXPECT_EQ(eval(host, "trail.join()"), "cc") << "a listener asks for content changes";
  p->behaviors = b->next;
}

// An element's event meets the window's subscriptions in the window's two
// offers: the sinking ones before the event sinks to the element, the
// others after it bubbled back, each once. A handled event reaches no later
// subscription; the element's behaviors, which come in between, still hear
// it and decide by its handled flag.
TEST_F(WindowEvents, ElementEventsMeetTheWindowBeforeSinkingAndAfterBubbling) {
  html::element* p = html::find_first(nullptr, host->doc(), tool::make_slice(u"#p"), false, true);
  ASSERT_NE(p, nullptr);
  // The recorder's constructor wants a log, but this test does not read it: the order is checked
  // in the script's trail through `on_event`.
  dravin_test::event_log ignored;
  tool::handle<dravin_test::recording_behavior> b(
      new dravin_test::recording_behavior("behavior", &ignored, html::EVENT_GROUP_MOUSE));
  b->next = p->behaviors;
  p->behaviors = b.ptr();
  // the behavior writes into the script's trail, so one trail tells the order
  b->on_event = [&](html::event& e) {
    // Other mouse events that reach the behavior would add steps that the table does not expect.
    if (e.event_code() != 4) return;
    // "+" marks the sinking phase and "-" any other, so a press that was already handled on its
    // way down reads "behavior+:handled".
    const std::string entry =
        std::string("behavior") + (e.is_sinking() ? "+" : "-") + (e.is_handled() ? ":handled" : "");
    // Runs script in the middle of the dispatch, which places the step exactly between those of
    // the window's handlers. The entry contains no quotes, so it can stand inside the script's
    // string literal.
    eval(host, "log('" + entry + "'); 0");
  };
  // In the last case '~mousedown' answers true in the first offer. The behavior is still called in
  // both phases and sees the flag, while "late", due in the second offer, never appears.
  const struct {
    const char* subscriptions;
    const char* trail;
    bool handled;
    const char* why;
  } cases[] = {
      {"", "behavior+ behavior-", false, "without window subscriptions the behavior hears both phases"},
      {"w.on('mousedown', () => log('window'))", "behavior+ behavior- window", false,
       "a plain subscription hears the press once, after it bubbled back"},
      {"w.on('~mousedown', () => log('window~'))", "window~ behavior+ behavior-", false,
       "a sinking one hears it once, before it sinks"},
      {"w.on('mousedown', () => log('late')); w.on('~mousedown', () => { log('window~'); return true })",
       "window~ behavior+:handled behavior-:handled", true,
       "what the sinking offer handled no later subscription hears; the behavior sees the flag"},
  };
  for (const auto& c : cases) {
    // The first case expects no window subscription at all, and the others only their own.
    host->global_handlers = nullptr;
    eval(host, std::string("trail = []; (() => { const w = Window.this; ") + c.subscriptions + " })(); 0");
    html::event_mouse press(p, 4, html::pointi(1, 1), 1, 0, 4);
    // Goes through the window's full route, unlike the direct hook call in the test above; that is
    // why the behavior is heard twice, once for each phase.
    EXPECT_EQ(host->dispatch_mouse_event(p, press), c.handled) << c.why;
    EXPECT_EQ(eval(host, "trail.join(' ')"), c.trail) << c.why;
  }
  // The callback captures this test's locals by reference, so the behavior has to leave the
  // element's list before the function returns.
  p->behaviors = b->next;
}

// A queued event that holds a script function calls it in its target's
// document with the target's object as `this`, once; what it throws is
// reported. A target in no document calls nothing.
TEST_F(WindowEvents, PostedFunctionsRunInTheTargetsDocument) {
  // The two functions add different amounts, 1 and 10, so the total tells which of them ran.
  // Replacing console.reportException sends the report of an exception into the trail, where the
  // test can see it.
  eval(host,
       "globalThis.calls = 0; globalThis.later = function () { calls++; log('this', this === document.$('#p')) };"
       "globalThis.failing = function () { calls += 10; throw new Error('posted') };"
       "console.reportException = (e) => { log('reported', e.message); return '' }; 0");
  html::element* p = html::find_first(nullptr, host->doc(), tool::make_slice(u"#p"), false, true);
  ASSERT_NE(p, nullptr);
  JSContext* ctx = dvjs::document_context(host->doc());
  ASSERT_NE(ctx, nullptr);
  // Builds the event by hand as a queue entry would hold it, and the tests pass it straight to
  // deliver_posted_event, so no drain is needed.
  auto posted = [&](const char* fn, html::element* target) {
    tool::handle<html::posted_event> e(new html::posted_event(html::event_behavior(target, target, 0x90, 0)));
    // JS_GetGlobalObject hands out a reference that must be freed, as is done below. The
    // function's own reference is not freed here, because the event's holder has it.
    JSValue global = JS_GetGlobalObject(ctx);
    e->held.set(uint64_t(JS_GetPropertyStr(ctx, global, fn)));  // the holder takes the reference
    JS_FreeValue(ctx, global);
    return tool::handle<html::event_behavior>(e.ptr());
  };
  eval(host, "trail = []; 0");
  host->deliver_posted_event(posted("later", p));
  EXPECT_EQ(eval(host, "calls + ' ' + trail.join(' ')"), "1 this:true");
  eval(host, "trail = []; 0");
  host->deliver_posted_event(posted("failing", p));
  // 1 from before plus 10. The addition comes ahead of the throw, so 11 shows that the function
  // was entered and not merely reported.
  EXPECT_EQ(eval(host, "calls + ' ' + trail.join(' ')"), "11 reported:posted") << "called; its exception reported";
  // Created but never inserted, so it belongs to no document in which the function could run. A
  // call of 'later' would have made the count 12.
  tool::handle<html::element> loose = html::create_element(html::tag::T_DIV);
  host->deliver_posted_event(posted("later", loose));
  EXPECT_EQ(eval(host, "calls"), "11") << "a target outside every document";
}

// A replaced document's scripts are gone: the window must not call them.
TEST_F(WindowEvents, AReplacedDocumentsSubscriptionsGo) {
  // Subscribes both kinds of handler, a function and an object with handleEvent, since each holds
  // on to a value of the old document.
  eval(host,
       "Window.this.on('ping', () => log('old')); Window.this.addEventListener('ping', {handleEvent() "
       "{ log('obj') }}); 0");
  dravin_test::load_markup(host, "file:///app/next.htm", "<html><body>next</body></html>");
  // The helpers went with the old document. `fire` is not defined again, which is why the next
  // line dispatches the event itself.
  eval(host, "globalThis.trail = []; globalThis.log = (...a) => trail.push(a.join(':')); 0");
  // Any subscription that survived the load would add "old" or "obj" behind "new", because the
  // newest runs first.
  EXPECT_EQ(run("Window.this.on('ping', () => log('new')); Window.this.dispatchEvent(new Event('ping'))"), "new");
}

TEST_F(WindowEvents, Errors) {
  const struct {
    const char* statement;
    const char* expected;
    const char* why;
  } cases[] = {
      {"Window.this.addEventListener('x', 5)", "TypeError: 5 is not an event handler", "no handler"},
      {"Window.this.on('x', {handleEvent() {}})", "TypeError: [object Object] is not a function",
       "on takes only functions"},
      {"Window.this.dispatchEvent()", "TypeError: Event was deleted", "no event at all"},
      {"Window.this.postEvent()", "TypeError: Event was deleted", "no event to post"},
      {"Window.this.dispatchEvent({})", "TypeError: Event was deleted", "no Event object"},
      {"Window.send(7)", "TypeError: Event was deleted", "send needs an Event"},
      {"Window.this.eventsRoot = {}", "TypeError: Element expected", "the events root is an element"},
      {"Window.prototype.on.call({}, 'x', () => 0)", "TypeError: Window was deleted", "on needs a Window"},
  };
  // outcome() gives a thrown error as its name and message, so both the error type and the exact
  // wording are fixed by this table.
  for (const auto& c : cases) EXPECT_EQ(outcome(c.statement), c.expected) << c.why;
  EXPECT_EQ(eval(host, "Window.this.eventsRoot = document.$('#p'); Window.this.eventsRoot === document.$('#p')"),
            "true");
  // Unlike the plain object in the table, the document is accepted without an exception, but it
  // clears the root: #p, set just before, is gone and the property reads null.
  EXPECT_EQ(eval(host, "Window.this.eventsRoot = document; Window.this.eventsRoot"), "null")
      << "the document is no root";
  EXPECT_EQ(eval(host, "Window.this.activate(true)"), "true") << "a window with a native window activates";
}

}  // namespace
