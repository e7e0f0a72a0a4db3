// The script hooks of a view's requests: an element's "onrequest" serves a
// request with fulfill, a throwing handler is reported and loading goes on,
// the window's "onrequestresponse" sees the response.
#include <gtest/gtest.h>

#include <string>

#include "engine/xdomjs/io/xrequest.h"
#include "engine/xdomjs/xjs_handles.h"
#include "engine/xdomjs/xparty.h"
#include "tests/support/script_page.h"

namespace {

// A page with the request classes; elements get plain script objects of
// their own (recorded on their nodes with the party of their realm, as the
// element bindings record theirs) to carry the hook properties.
struct hooked_page : dravin_test::script_page {
  hooked_page() : script_page("<html><body><img id=pic><p id=plain></p></body></html>") {
    dvjs::register_request_classes(ctx());
  }
  void set_on(html::element* e, const char* name, const char* expression) {
    if (e->script_object.is_void()) {
      e->script_object.set(JS_NewObject(ctx()));
      e->script_party = dvjs::party_of(ctx());
    }
    dvjs::hvalue obj(JS_DupValue(ctx(), JSValue(e->script_object.word())));
    JS_SetPropertyStr(ctx(), obj, name, JS_Eval(ctx(), expression, strlen(expression), "<hook>", JS_EVAL_TYPE_GLOBAL));
  }
};

TEST(RequestHooks, ElementHandlersServeRequests) {
  hooked_page p;
  ASSERT_TRUE(p.d);
  html::element* pic = p.find("#pic");
  ASSERT_NE(pic, nullptr);
  // the handler answers with bytes of its own; type and status as given or defaulted
  p.set_on(pic, "onrequest",
           "(function (rq) { globalThis.seen = rq.url;"
           " rq.fulfill(new Uint8Array([0x89, 0x50, 0x4e, 0x47]), 'image/png'); })");
  tool::handle<html::request> rq(new html::request(tool::string("file:///app/a.png"), html::REQUEST_IMAGE));
  rq->attach(p.v);
  dvjs::call_request_hook(p.v, pic, rq, false, JS_UNDEFINED);
  EXPECT_EQ(p.lines(), "");
  EXPECT_TRUE(rq->succeeded);
  EXPECT_EQ(rq->status, 200);
  EXPECT_EQ(std::string(rq->mime_type.c_str()), "image/png");
  ASSERT_EQ(rq->data.size(), 4);
  EXPECT_EQ(rq->data[1], 0x50);

  struct hook_case {
    const char* handler;  // null: no property at all
    int status;           // what the request ends with; -1 still pending
    const char* report;   // a text the view's output must show
  } cases[] = {
      {"(function (rq) { rq.reject(); })", 403, ""},  // refused without a status: 403
      {"(function (rq) { rq.reject(404); })", 404, ""},
      {"(function (rq) { rq.fulfill(new ArrayBuffer(1)); })", 200, ""},
      {"42", -1, ""},                                                            // not a function: ignored
      {"(function () { throw new Error('hook failed'); })", -1, "hook failed"},  // reported, loading goes on
  };
  for (const hook_case& c : cases) {
    p.v->debug_lines->lines.clear();
    p.set_on(pic, "onrequest", c.handler);
    tool::handle<html::request> r(new html::request(tool::string("file:///app/b.png"), html::REQUEST_IMAGE));
    r->attach(p.v);
    dvjs::call_request_hook(p.v, pic, r, false, JS_UNDEFINED);
    EXPECT_EQ(r->done.load() ? r->status : -1, c.status) << c.handler;
    EXPECT_NE(p.lines().find(c.report), std::string::npos) << c.handler << ": " << p.lines();
  }
  // an element no script has seen has no handler to call
  tool::handle<html::request> quiet(new html::request(tool::string("file:///app/c.png"), html::REQUEST_IMAGE));
  dvjs::call_request_hook(p.v, p.find("#plain"), quiet, false, JS_UNDEFINED);
  EXPECT_EQ(quiet->done.load(), 0);
}

TEST(RequestHooks, WindowSeesResponses) {
  hooked_page p;
  const std::string code = "({onrequestresponse(r) { globalThis.got = [r.status, r.ok, this === w].join(); }})";
  dvjs::hvalue window(JS_Eval(p.ctx(), code.c_str(), code.size(), "<w>", JS_EVAL_TYPE_GLOBAL));
  dvjs::hvalue global(JS_GetGlobalObject(p.ctx()));
  JS_SetPropertyStr(p.ctx(), global, "w", JS_DupValue(p.ctx(), window));
  tool::handle<html::request> rq(new html::request(tool::string("file:///app/d.txt"), html::REQUEST_DATA));
  rq->status = 404;
  dvjs::call_request_hook(p.v, nullptr, rq, true, window);
  dvjs::hvalue got(JS_GetPropertyStr(p.ctx(), global, "got"));
  const char* text = JS_ToCString(p.ctx(), got);
  EXPECT_STREQ(text, "404,false,true");
  JS_FreeCString(p.ctx(), text);
}

}  // namespace
