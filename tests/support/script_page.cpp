#include "tests/support/script_page.h"

#include "engine/html/html_selector_query.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/xdoc_context.h"
#include "engine/xdomjs/xmodules.h"
#include "tests/support/markup_support.h"
#include "tests/support/xdomjs_fixture.h"

namespace dravin_test {

script_page::script_page(const std::string& markup, const std::string& url) {
  v = new test_view();
  d = parse(markup, v, url);
  v->set_doc(d);
  dvjs::create_context(v, d);
  ctx = dvjs::document_context(d);
  v->debug_lines->lines.clear();
}

script_page::~script_page() {
  v->pump();
  d->script_context.release();
  v->set_doc(nullptr);
}

html::element* script_page::find(const char* selector) {
  return html::find_first(d, tool::utf8_to_ustring(tool::make_slice(selector)).chars());
}

std::string script_page::eval(const std::string& code) {
  dvjs::hvalue r(JS_Eval(ctx, code.c_str(), code.size(), "<page>", JS_EVAL_TYPE_GLOBAL));
  if (JS_IsException(r)) {
    dvjs::hvalue e(JS_GetException(ctx));
    return "throw: " + text_of(ctx, e);
  }
  return text_of(ctx, r);
}

std::string script_page::lines() {
  std::string s;
  for (const html::debug_message& m : v->debug_lines->lines) s += tool::to_utf8(m.text.chars()).c_str();
  return s;
}

} // namespace dravin_test
