/*
 * Builds a page in a test view and runs scripts against it, turning results, markup and
 * diagnostics into text. The constructor parses the markup, hands the document to the view and
 * then creates the script context that the other methods use. The destructor takes this down in
 * the opposite direction, after pumping the view while document and context still exist.
 */
#include "tests/support/script_page.h"

#include "engine/html/css/html_selector_query.h"
#include "engine/html/markup/html_emit.h"
#include "engine/html/markup/html_ostream.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/element/xelement.h"
#include "tests/support/markup_support.h"

namespace dravin_test {

script_page::script_page(const std::string& markup, const std::string& url)
    : script_page(new test_view(), markup, url) {}

script_page::script_page(test_view* view, const std::string& markup, const std::string& url) {
  v = view;
  v->media[tool::ustring(u"screen")] = tool::value(true);
  d = parse(markup, v, url);
  v->set_doc(d);
  // Drops what parsing and set_doc logged, so lines() begins with the creation of the script
  // context.
  v->debug_lines->lines.clear();
  // the context's construction registers the node and element classes
  c = dvjs::create_context(v, d);
}

script_page::~script_page() {
  v->pump();
  // the tree lets go of its objects, then the context goes
  d->release_context(nullptr);
  v->set_doc(nullptr);
}

std::string script_page::eval(const std::string& code) {
  JSContext* ctx = c->xcontext::context;
  // JS_Eval wants a zero byte after the counted characters, which c_str() provides.
  JSValue r = JS_Eval(ctx, code.c_str(), code.size(), "<test>", JS_EVAL_TYPE_GLOBAL);
  std::string out;
  if (JS_IsException(r)) {
    // Taking the exception out also clears it from the context, so it does not linger into the
    // next eval.
    dvjs::hvalue e(JS_GetException(ctx));
    out = std::string("throw: ") + dvjs::from_js<tool::string>(ctx, e).c_str();
  } else {
    out = dvjs::from_js<tool::string>(ctx, r).c_str();
    JS_FreeValue(ctx, r);
  }
  return out;
}

html::element* script_page::find(const char* selector) {
  const tool::ustring sel = tool::utf8_to_ustring(tool::make_slice(selector));
  return html::find_first(nullptr, d, sel.chars(), false, true);
}

// JS_SetPropertyStr consumes the value, so only the global object, a new reference, is freed here.
void script_page::set_global(const char* name, JSValue value) {
  JSValue g = JS_GetGlobalObject(c->xcontext::context);
  JS_SetPropertyStr(c->xcontext::context, g, name, value);
  JS_FreeValue(c->xcontext::context, g);
}

void script_page::bind(const std::string& pairs) {
  size_t at = 0;
  while (at < pairs.size()) {
    size_t end = pairs.find(' ', at);
    if (end == std::string::npos) end = pairs.size();
    const std::string pair = pairs.substr(at, end - at);
    at = end + 1;
    // The first '=' splits the pair, so a selector may hold more of them: "b=[id=x]" binds b to
    // [id=x]. It cannot hold a space: "a=div p" binds a to div, and the piece "p" is skipped for
    // having no '='.
    const size_t eq = pair.find('=');
    if (eq == std::string::npos) continue;
    html::element* e = find(pair.c_str() + eq + 1);
    set_global(pair.substr(0, eq).c_str(), dvjs::element_object(c->xcontext::context, e));
  }
}

std::string script_page::lines() {
  std::string s;
  for (const html::debug_message& m : v->debug_lines->lines)
    s += std::to_string(m.subsystem) + "/" + std::to_string(m.severity) + ":" + tool::to_utf8(m.text.chars()).c_str() +
         "|";
  return s;
}

std::string script_page::outer(const std::string& selector) {
  html::element* e = selector.empty() ? d.ptr() : find(selector.c_str());
  if (!e) return "<none>";
  html::ostream_8 os;
  e->emit(os, nullptr);
  return std::string(reinterpret_cast<const char*>(os.bytes.head()), size_t(os.bytes.size()));
}

}  // namespace dravin_test
