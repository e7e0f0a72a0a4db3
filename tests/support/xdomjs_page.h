// Test support: a document parsed into a test view with its script
// context (dvjs::create_context), evaluation in it, and the view's captured
// debug lines as text.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/html/dom/html_document.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xdomjs/xdoc_context.h"
#include "engine/xdomjs/xmodules.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace dravin_test {

inline std::string utf8(const tool::ustring& s) { return tool::to_utf8(s.chars()).c_str(); }

// A document parsed into a test view, with its script context.
struct page {
  explicit page(const std::string& markup, const std::string& url = "file:///app/index.htm") {
    v = new dravin_test::test_view();
    v->media[tool::ustring(u"screen")] = tool::value(true);
    d = dravin_test::parse(markup, v, url);
    v->set_doc(d);
    v->attach_window();  // the animation loop runs only for a native window
    v->debug_lines->lines.clear();
    c = dvjs::create_context(v, d);
  }
  ~page() {
    // the UI loop's turn: proxies of evaluated results let go of the context
    v->pump();
    v->destroy_window();
    d->script_context.release();
    v->set_doc(nullptr);
  }
  std::string eval(const char* code) {
    tool::value out;
    if (!dvjs::eval_in_view(v, tool::slice<char>(code, uint32_t(strlen(code))), &out)) return "<no context>";
    return utf8(out.to_string());
  }
  // The view's captured lines as "channel/severity:text|...".
  std::string lines() {
    std::string s;
    for (const html::debug_message& m : v->debug_lines->lines)
      s += std::to_string(m.subsystem) + "/" + std::to_string(m.severity) + ":" + utf8(m.text) + "|";
    return s;
  }
  // Moves the view's clock on one millisecond at a time, pumping after
  // each step, so that every timer fires at its own time.
  void advance(int ms) {
    for (int i = 0; i < ms; ++i) {
      v->clock->advance(1);
      v->pump();
    }
  }
  size_t loads_of(const std::string& url) { return size_t(std::count(v->loads.begin(), v->loads.end(), url)); }

  dravin_test::dom_fixture dom;
  tool::handle<dravin_test::test_view> v;
  tool::handle<html::document> d;
  dvjs::context* c;
};

}  // namespace dravin_test
