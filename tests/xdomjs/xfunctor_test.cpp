// NativeFunctor objects over native holders carried by values.
#include "engine/xdomjs/xfunctor.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/xdomjs/xconv.h"
#include "tests/support/xdomjs_page.h"

namespace {

using dravin_test::page;

// Sums its integer arguments; remembers how many it saw.
class summing_holder : public tool::native_functor_holder {
 public:
  tool::value call(uint32_t argc, const tool::value* argv) override {
    seen = argc;
    int sum = 0;
    for (uint32_t i = 0; i < argc; ++i) sum += argv[i].get_int(0);
    return tool::value(sum);
  }
  uint32_t seen = 0;
};

class throwing_holder : public tool::native_functor_holder {
 public:
  tool::value call(uint32_t, const tool::value*) override { throw std::runtime_error("holder broke"); }
};

void publish(page& p, const char* name, tool::native_functor_holder* h) {
  tool::value v;
  v.set_resource(h, 0);
  JSContext* ctx = p.c->xcontext::context;
  JSValue global = JS_GetGlobalObject(ctx);
  JS_SetPropertyStr(ctx, global, name, dvjs::to_js<tool::value>(ctx, v));
  JS_FreeValue(ctx, global);
}

TEST(NativeFunctor, CallsReachTheHolder) {
  page p("<html><body></body></html>");
  tool::handle<summing_holder> sum(new summing_holder());
  publish(p, "sum", sum);
  publish(p, "broken", new throwing_holder());
  const struct {
    const char* src;
    const char* expected;
  } cases[] = {
      {"sum(2, 3)", "5"},
      {"new sum(2, 3)", "5"},  // new makes no difference
      // more arguments than the call keeps in its frame
      {"sum(1, 2, 3, 4, 5, 6, 7, 8, 9, 10)", "55"},
      {"Object.prototype.toString.call(sum)", "[object NativeFunctor]"},
      // a native exception becomes a script error and never crosses the engine
      {"try { broken() } catch (e) { e.name + ': ' + e.message }",
       "InternalError: native function failed: holder broke"},
      // scripts cannot make their own
      {"try { new NativeFunctor(); 'made' } catch (e) { e.name }", "TypeError"},
      {"const d = Object.getOwnPropertyDescriptor(globalThis, 'NativeFunctor');"
       " [d.writable, d.enumerable, d.configurable].join()",
       "false,false,true"},
  };
  for (const auto& c : cases) EXPECT_EQ(p.eval(c.src), c.expected) << c.src;
  p.eval("sum(1, 2, 3, 4, 5, 6, 7, 8, 9, 10)");
  EXPECT_EQ(sum->seen, 10u);
}

}  // namespace
