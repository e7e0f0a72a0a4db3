// getBoundingClientRect of 10,000 unchanged, laid-out elements against
// reading their id, in one run. A script times both loops with Date.now()
// (20 passes over the elements per round, so the milliseconds count), each
// the best of five rounds, after one pass that lays everything out; the
// ratio (rectangles over ids) has a goal of at most 3.
#include <cstdio>
#include <string>

#include "benchmarks/support/bm_markup.h"
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xdomjs/xconv.h"
#include "engine/xdomjs/xdoc_context.h"
#include "engine/xgl/xgl_application.h"

namespace {

const char* const kPage = "<html><body><div id=root></div></body></html>";

const char* const kScript = R"JS(
var root = document.querySelector('#root');
var html = '';
for (var i = 0; i < 10000; i++) html += '<div id="e' + i + '" style="height: 2px">x</div>';
root.innerHTML = html;
var all = root.querySelectorAll('div');
for (var i = 0; i < all.length; i++) all[i].getBoundingClientRect();
function best(body) {
  var t = 1e9;
  for (var r = 0; r < 5; r++) {
    var t0 = Date.now();
    body();
    t = Math.min(t, Date.now() - t0);
  }
  return t;
}
var sink = 0;
var rects = best(function () {
  for (var k = 0; k < 20; k++) for (var i = 0; i < all.length; i++) sink += all[i].getBoundingClientRect().top;
});
var ids = best(function () { for (var k = 0; k < 20; k++) for (var i = 0; i < all.length; i++) sink += all[i].id.length; });
rects + ' ' + ids
)JS";

}  // namespace

int main() {
  html::names_and_styles_init(true);
  html::stock_style_bag();
  tool::handle<html::headless_view> v = new html::headless_view(html::sizei(800, 600));
  v->set_app(xgl::app_instance());
  tool::handle<html::document> d = dravin_bench::parse_markup(v, kPage, "file:///bench/index.htm");
  v->set_doc(d);
  dvjs::context* c = dvjs::create_context(v, d);
  JSContext* ctx = c->xcontext::context;
  JSValue r = JS_Eval(ctx, kScript, std::char_traits<char>::length(kScript), "<bench>", JS_EVAL_TYPE_GLOBAL);
  int code = 0;
  if (JS_IsException(r)) {
    dvjs::hvalue e(JS_GetException(ctx));
    std::fprintf(stderr, "script failed: %s\n", dvjs::from_js<tool::string>(ctx, e.value()).c_str());
    code = 1;
  } else {
    const std::string out = dvjs::from_js<tool::string>(ctx, r).c_str();
    JS_FreeValue(ctx, r);
    double rects = 0, ids = 0;
    std::sscanf(out.c_str(), "%lf %lf", &rects, &ids);
    std::printf("10,000 elements x 20: getBoundingClientRect %.0f ms, id %.0f ms, ratio %.2f (goal 3)\n", rects, ids,
                ids > 0 ? rects / ids : 0.0);
  }
  d->release_context(nullptr);
  v->set_doc(nullptr);
  return code;
}
