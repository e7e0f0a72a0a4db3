// A chain of elements built by script, each new element appended to the
// last one, at depths of 5,000 to 40,000: the time to build it and the
// time to release the document's script objects (what closing its window
// does). Both grow with the depth, not its square, when every step asks
// the chain above it nothing per level. Prints the milliseconds of both
// per depth and each one's growth over the previous depth (2 is linear).
#include <chrono>
#include <cstdio>
#include <string>

#include "benchmarks/support/bm_markup.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xdoc_context.h"

namespace {

const char* const kPage = "<html><head><title>bench</title></head><body><div id=\"root\"></div></body></html>";

struct figures {
  double build_ms = -1;
  double release_ms = -1;
};

double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

figures run(int depth) {
  figures out;
  tool::handle<html::headless_view> v = new html::headless_view;
  tool::handle<html::document> d = dravin_bench::parse_markup(v, kPage, "file:///bench/index.htm");
  v->set_doc(d);
  dvjs::context* c = dvjs::create_context(v, d);
  JSContext* ctx = c->xcontext::context;
  const std::string code =
      "var last = document.querySelector('#root');\n"
      "for (var i = 0; i < " +
      std::to_string(depth) + "; i++) { var e = document.createElement('div'); last.appendChild(e); last = e; }\n";
  const auto t0 = std::chrono::steady_clock::now();
  JSValue r = JS_Eval(ctx, code.c_str(), code.size(), "<bench>", JS_EVAL_TYPE_GLOBAL);
  out.build_ms = ms_since(t0);
  if (JS_IsException(r)) {
    dvjs::hvalue e(JS_GetException(ctx));
    std::fprintf(stderr, "script failed: %s\n", dvjs::from_js<tool::string>(ctx, e.value()).c_str());
    out.build_ms = -1;
  } else {
    JS_FreeValue(ctx, r);
  }
  const auto t1 = std::chrono::steady_clock::now();
  d->release_context(nullptr);
  out.release_ms = ms_since(t1);
  v->set_doc(nullptr);
  return out;
}

}  // namespace

int main() {
  html::names_and_styles_init(true);
  html::stock_style_bag();
  std::printf("%8s %12s %8s %12s %8s\n", "depth", "build ms", "growth", "release ms", "growth");
  figures prev;
  for (int depth = 5000; depth <= 40000; depth *= 2) {
    const figures f = run(depth);
    std::printf("%8d %12.1f", depth, f.build_ms);
    if (prev.build_ms > 0)
      std::printf(" %8.2f", f.build_ms / prev.build_ms);
    else
      std::printf(" %8s", "");
    std::printf(" %12.1f", f.release_ms);
    if (prev.release_ms > 0) std::printf(" %8.2f", f.release_ms / prev.release_ms);
    std::printf("\n");
    prev = f;
  }
  return 0;
}
