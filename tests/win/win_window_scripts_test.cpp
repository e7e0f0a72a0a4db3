// The order in which a window runs a loaded document's scripts: the init
// script, the script elements in document order, the binding of the
// classes the styles name, then the document's "ready" function; the stop
// flag raised by a script element ends it all.
// Runs in the no-display process of the window tests.
#include <gtest/gtest.h>

#include <string>

#include "engine/html/base/html_engine_options.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_request.h"
#include "engine/tool/tl_sysinfo.h"
#include "engine/tool/tl_ustring.h"
#include "engine/win/win_window.h"
#include "engine/xdomjs/xcontext.h"
#include "engine/xdomjs/xdoc_context.h"
#include "engine/xdomjs/xmodules.h"
#include "engine/xdomjs/xregistry.h"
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
  // the rows splice notes into their markup, which the formatter cannot lay out
  // clang-format off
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
      {"the classes the styles name are bound after every element, before ready", "",
       "<style>#x { prototype: Late }</style><div id='x'></div><script>" NOTE("s1")
       " globalThis.Late = class extends Element { componentDidMount() { " NOTE("class") " } };"
       " document.ready = () => " NOTE("ready") "</script><script>" NOTE("s2") "</script>",
       "s1,s2,class,ready", "1"},
      {"the stop flag skips the rest, the class binding too", NOTE("init"),
       "<style>#x { prototype: Late }</style><div id='x'></div>"
       "<script>" NOTE("s1") " globalThis.Late = class extends Element { componentDidMount() { " NOTE("class")
       " } }; document.ready = () => " NOTE("ready") " stopScripts()</script><script>" NOTE("s2")
       "</script>", "init,s1", "-"},
  };
#undef NOTE
  // clang-format on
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

// In debug mode a trusted document first runs the built-in debug peer,
// which waits for an inspector while the document runs as ever; the
// peer's resource arrival handler has heard of the document's own request.
TEST(DocumentScripts, DebugModeRunsThePeerFirst) {
  // the script features a host grants trusted documents, as dvapp does
  const uint32_t features = tool::runtime_features;
  tool::runtime_features = 15;
  platform::set_headless(true);
  dravin_test::use_recording_application();
  HWND h = mswin::create_window(0, WS_OVERLAPPEDWINDOW, 10, 20, 200, 100, nullptr, u"debug");
  ASSERT_NE(h, nullptr);
  tool::handle<mswin::window> w = mswin::window_from_hwnd(h);
  w->set_debug_mode(true);
  const std::string markup = "<html><body><script>globalThis.ran = 'yes'</script></body></html>";
  tool::handle<html::request> rq(new html::request(tool::string("file:///app/debug.htm"), html::REQUEST_DOCUMENT));
  rq->data = tool::array<unsigned char>(
      tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(markup.data()), uint32_t(markup.size())));
  ASSERT_TRUE(w->load_document_from_request(rq));
  EXPECT_EQ(eval(w, "ran"), "yes");
  EXPECT_TRUE(dvjs::context_of(w->doc())->resource_arrival_handler.is_defined());
  DestroyWindow(h);
  tool::runtime_features = features;
}

}  // namespace
