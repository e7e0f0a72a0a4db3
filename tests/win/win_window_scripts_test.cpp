// The order in which a window runs a loaded document's scripts: the init
// script, the script elements in document order, then the document's
// "ready" function; the stop flag raised by a script element ends it all.
// Runs in the no-display process of the window tests.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/html_document.h"
#include "engine/html/html_engine_options.h"
#include "engine/html/html_request.h"
#include "engine/tool/tl_ustring.h"
#include "engine/win/win_window.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xmodules.h"
#include "engine/xdomjs/xregistry.h"
#include "tests/support/event_recorder.h"
#include "tests/support/recording_window.h"

namespace {

// "stopScripts()": raises the stop flag of the calling script's window.
JSValue stop_scripts(JSContext* ctx, JSValueConst, int, JSValueConst*) {
  if (dvjs::xcontext* x = dvjs::xcontext::host_of(ctx))
    if (html::view* v = x->get_view()) v->stop_flag = true;
  return JS_UNDEFINED;
}

void register_stop_scripts(JSContext* ctx) {
  JSValue global = JS_GetGlobalObject(ctx);
  JS_SetPropertyStr(ctx, global, "stopScripts", JS_NewCFunction(ctx, stop_scripts, "stopScripts", 0));
  JS_FreeValue(ctx, global);
}

std::string eval(html::view* v, const char* code) {
  tool::value out;
  if (!dvjs::eval_in_view(v, tool::slice<char>(code, uint32_t(strlen(code))), &out)) return "<none>";
  return tool::to_utf8(out.to_string().chars()).c_str();
}

TEST(DocumentScripts, RunInitScriptElementsThenReady) {
  platform::set_headless(true);
  dravin_test::use_recording_application();
  // a free slot of the registration order lends the tests their hook
  dvjs::set_registration(dvjs::registration_slot::tokenizer, &register_stop_scripts);
#define NOTE(x) "(globalThis.order ||= []).push('" x "');"
  const struct {
    const char* why;
    const char* init;
    const char* body;
    const char* order;
    const char* done;  // the scripts-done marker, or "-" when unset
  } cases[] = {
      {"init, elements in document order, ready last", NOTE("init"),
       "<script>" NOTE("s1") "</script><script type='text/x-other'>" NOTE("x") "</script>"
       "<script type='module'>" NOTE("m") "</script><script type='text/javascript'>" NOTE("s2")
       " document.ready = function() { " NOTE("ready") " order.push(this === document) }</script>",
       "init,s1,m,s2,ready,true", "1"},
      {"no init script: nothing runs for it", "", "<script>" NOTE("s1") "</script>", "s1", "1"},
      // a failing element is reported; the others and "ready" still run
      {"a throwing element", "", "<script>" NOTE("s1") " null.x</script><script>" NOTE("s2")
       " document.ready = () => " NOTE("ready") "</script>", "s1,s2,ready", "1"},
      {"a ready that is not a function", "", "<script>" NOTE("s1") " document.ready = 5</script>", "s1", "1"},
      {"the stop flag skips the rest", NOTE("init"),
       "<script>" NOTE("s1") " document.ready = () => " NOTE("ready") " stopScripts()</script><script>" NOTE("s2")
       "</script>", "init,s1", "-"},
  };
#undef NOTE
  for (const auto& c : cases) {
    html::set_init_script(tool::string(c.init));
    HWND h = mswin::create_window(0, WS_OVERLAPPEDWINDOW, 10, 20, 200, 100, nullptr, u"scripts");
    ASSERT_NE(h, nullptr);
    tool::handle<mswin::window> w = mswin::window_from_hwnd(h);
    const std::string markup = std::string("<html><body>") + c.body + "</body></html>";
    tool::handle<html::request> rq(new html::request(tool::string("file:///app/order.htm"), html::REQUEST_DOCUMENT));
    rq->data = tool::array<unsigned char>(
        tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(markup.data()), uint32_t(markup.size())));
    ASSERT_TRUE(w->load_document_from_request(rq)) << c.why;
    EXPECT_EQ(eval(w, "(globalThis.order || []).join()"), c.order) << c.why;
    html::document* d = w->doc();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->scripts_done.is_defined() ? std::to_string(d->scripts_done.val()) : "-", c.done) << c.why;
    DestroyWindow(h);
  }
  html::set_init_script(tool::string());
  dvjs::set_registration(dvjs::registration_slot::tokenizer, nullptr);
}

// Loads the markup into a new recording window (of the no-display mode).
tool::handle<dravin_test::recording_window> window_with(const std::string& markup, HWND& h) {
  platform::set_headless(true);
  dravin_test::use_recording_application();
  h = mswin::create_window(0, WS_OVERLAPPEDWINDOW, 10, 20, 200, 100, nullptr, u"scripts");
  tool::handle<dravin_test::recording_window> w(
      static_cast<dravin_test::recording_window*>(mswin::window_from_hwnd(h).ptr()));
  tool::handle<html::request> rq(new html::request(tool::string("file:///app/w.htm"), html::REQUEST_DOCUMENT));
  rq->data = tool::array<unsigned char>(
      tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(markup.data()), uint32_t(markup.size())));
  EXPECT_TRUE(w->load_document_from_request(rq));
  return w;
}

// A window subscription to the named events, calling the global function.
void subscribe_window(dvjs::xview* w, const char* function, const char16_t* name) {
  JSContext* ctx = dvjs::document_context(w->doc());
  ASSERT_NE(ctx, nullptr);
  JSValue global = JS_GetGlobalObject(ctx);
  JSValue fn = JS_GetPropertyStr(ctx, global, function);
  JS_FreeValue(ctx, global);
  if (!w->handlers) w->handlers = new html::event_handler_list();
  // The subscription holds the reference the read gave.
  w->handlers->subscriptions.push(
      new html::subscription(uint64_t(fn), tool::slice<char16_t>(name, uint32_t(std::char_traits<char16_t>::length(name))),
                             tool::slice<char16_t>()));
}

// The script window's handlers hear an element's event before the
// element's behaviors, once per phase; one that handles it keeps it from
// them. The window's own events reach them too. One press per window.
TEST(WindowHandlers, SeeElementEventsFirstAndTheWindowsOwn) {
  // What the element's behavior hears of the press: the phases.
  struct pressed : dravin_test::recording_behavior {
    using recording_behavior::recording_behavior;
    bool is_persistent() const override { return true; }
  };
  struct Case {
    bool subscribed, taking;
    const char* seen;
    dravin_test::event_log phases;
    const char* why;
  } cases[] = {
      {false, false, "", {"+", "-"}, "without window handlers the behavior hears both phases"},
      {true, true, "mousedown", {"+"}, "once, bubbling; the handled phase never reaches the behavior"},
      {true, false, "mousedown", {"+", "-"}, "a handler that does not handle leaves the event to the behaviors"},
  };
  for (const Case& c : cases) {
    HWND h = nullptr;
    tool::handle<dravin_test::recording_window> w = window_with(
        std::string("<html><body><p id=a>x</p><script>globalThis.seen = []; globalThis.taking = ") +
            (c.taking ? "true" : "false") +
            ";globalThis.onWindow = function(evt) { seen.push(evt.type); return taking; };</script></body></html>",
        h);
    html::element* a = w->doc()->find_by_id(tool::ustring(u"a"));
    ASSERT_NE(a, nullptr);
    w->table.hits.push_back({a, html::recti(0, 0, 100, 50)});
    dravin_test::event_log log, phases;
    tool::handle<pressed> b(new pressed("a", &log, html::EVENT_GROUP_MOUSE));
    b->next = a->behaviors;
    a->behaviors = b.ptr();
    b->on_event = [&](html::event& e) {
      if (e.event_code() == 4) phases.push_back(e.is_sinking() ? "+" : "-");
    };
    if (c.subscribed) subscribe_window(w, "onWindow", u"mousedown");
    w->on_mouse(4, 1, 0, html::pointi(5, 5), 4);
    EXPECT_EQ(eval(w, "seen.join()"), c.seen) << c.why;
    EXPECT_EQ(phases, c.phases) << c.why;
    if (c.subscribed) {
      // The window's own events.
      subscribe_window(w, "onWindow", u"size");
      // (a completion value that is an object would stay referenced)
      eval(w, "seen = []; 0");
      w->on_size(html::sizei(180, 90));
      EXPECT_EQ(eval(w, "seen.join()"), "size") << c.why;
    }
    DestroyWindow(h);
  }
}

// Components hear their mounting and unmounting; a throwing method is
// reported and stops nothing, and the element's window-level subscriptions
// go when it leaves.
TEST(WindowHandlers, ComponentLifeCycleCalls) {
  HWND h = nullptr;
  tool::handle<dravin_test::recording_window> w = window_with(
      "<html><body><p id=a>x</p><p id=b>y</p><script>globalThis.seen = [];"
      "const a = document.$('#a');"
      "a.componentDidMount = function(flag) { seen.push('mount:' + flag + ':' + (this === a)); };"
      "a.componentWillUnmount = function() { seen.push('unmount'); throw new Error('boom'); };"
      "document.$('#b').componentDidMount = 5;</script></body></html>",
      h);
  html::element* a = w->doc()->find_by_id(tool::ustring(u"a"));
  html::element* b = w->doc()->find_by_id(tool::ustring(u"b"));
  html::element* body = a->parent_element();
  ASSERT_TRUE(a && b && body);
  if (!w->global_handlers) w->global_handlers = new html::event_handler_list();
  for (html::element* owner : {a, b}) {
    tool::handle<html::subscription> s(new html::subscription());
    s->owner = owner;
    w->global_handlers->subscriptions.push(s);
  }
  dvjs::xcontext c(w->doc());
  w->call_component_did_mount(c, a, true);
  w->call_component_did_mount(c, b, false);  // not a function: reported
  w->call_component_did_mount(c, body, true);  // no method at all: nothing
  w->call_component_will_unmount(c, a);
  EXPECT_EQ(eval(w, "seen.join()"), "mount:true:true,unmount");
  ASSERT_EQ(w->global_handlers->subscriptions.size(), 1);
  EXPECT_EQ(w->global_handlers->subscriptions[0]->owner.ptr(), b);
  DestroyWindow(h);
}

// A posted event that holds a script function calls it in its target's
// document; a throwing one is reported; one without a target in a document
// calls nothing.
TEST(WindowHandlers, PostedFunctionsRunInTheTargetsDocument) {
  HWND h = nullptr;
  tool::handle<dravin_test::recording_window> w = window_with(
      "<html><body><p id=a>x</p><script>globalThis.calls = 0;"
      "globalThis.later = function() { calls++; };"
      "globalThis.failing = function() { calls += 10; throw new Error('posted'); };</script></body></html>",
      h);
  html::element* a = w->doc()->find_by_id(tool::ustring(u"a"));
  ASSERT_NE(a, nullptr);
  JSContext* ctx = dvjs::document_context(w->doc());
  auto posted = [&](const char* fn, html::element* target) {
    html::event_behavior base(target, target, 0x90, 0);
    tool::handle<html::posted_event> p(new html::posted_event(base));
    JSValue global = JS_GetGlobalObject(ctx);
    p->held.set(uint64_t(JS_GetPropertyStr(ctx, global, fn)));
    JS_FreeValue(ctx, global);
    return tool::handle<html::event_behavior>(p.ptr());
  };
  w->deliver_posted_event(posted("later", a));
  EXPECT_EQ(eval(w, "calls"), "1");
  w->deliver_posted_event(posted("failing", a));
  EXPECT_EQ(eval(w, "calls"), "11") << "called; its exception was reported";
  tool::handle<html::element> loose = html::create_element(html::tag::T_DIV);
  w->deliver_posted_event(posted("later", loose));
  EXPECT_EQ(eval(w, "calls"), "11") << "a target outside every document";
  DestroyWindow(h);
}

} // namespace
