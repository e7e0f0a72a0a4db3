// Test support: a document parsed into the headless test view with its
// script context (the node and element classes registered as in any
// document), and an evaluator that answers a script's result or its exception as text.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "engine/html/dom/html_document.h"
#include "engine/xdomjs/xdoc_context.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/test_view.h"

namespace dravin_test {

struct script_page {
  explicit script_page(const std::string& markup = "<html><body></body></html>",
                       const std::string& url = "file:///app/index.htm");
  // The same over a view of the test's own (a test_view subclass).
  script_page(test_view* view, const std::string& markup, const std::string& url = "file:///app/index.htm");
  ~script_page();
  script_page(const script_page&) = delete;
  script_page& operator=(const script_page&) = delete;

  // The result's text, or "throw: " and the exception's text (a TypeError
  // reads "throw: TypeError: ...").
  std::string eval(const std::string& code);
  // The view's captured diagnostic lines, "subsystem/severity:text|...".
  std::string lines();
  // The markup of the element the selector finds first (the whole document
  // for "").
  std::string outer(const std::string& selector);
  JSContext* ctx() const { return c->xcontext::context; }
  // Binds each "name=selector" pair (space-separated) as a global variable
  // holding the script object of the element the selector finds first.
  void bind(const std::string& pairs);
  // The first element the selector finds in the document, or null.
  html::element* find(const char* selector);
  // Sets a global variable to a value (taking its reference).
  void set_global(const char* name, JSValue v);

  dom_fixture dom;
  tool::handle<test_view> v;
  tool::handle<html::document> d;
  dvjs::context* c = nullptr;
};

// One script and the text script_page::eval gives for it.
struct page_case {
  const char* src;
  const char* expected;
};
// Evaluates every case on a fresh page of the markup; a failure names the
// case's source.
template <size_t N>
void run_page_cases(const std::string& markup, const std::string& bindings, const page_case (&cases)[N]) {
  for (const page_case& pc : cases) {
    script_page p(markup);
    p.bind(bindings);
    EXPECT_EQ(p.eval(pc.src), pc.expected) << pc.src;
  }
}

}  // namespace dravin_test
