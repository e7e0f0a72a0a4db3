// Test support: a parsed document on a test view with its own document
// script context, for bindings that need a document (mounting, request
// hooks). Evaluates global code in the context and reads the view's output.
#pragma once

#include <string>

#include "engine/html/html_document.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/test_view.h"
#include "engine/jsengine/dvjs_engine.h"

namespace dravin_test {

struct script_page {
  explicit script_page(const std::string& markup = "<html><body></body></html>",
                       const std::string& url = "file:///app/index.htm");
  ~script_page();
  // The element the selector finds first, or null.
  html::element* find(const char* selector);
  // Evaluates global code: the result's text, or "throw: " and the
  // exception's text.
  std::string eval(const std::string& code);
  // The text of every line the view's output received.
  std::string lines();

  dom_fixture dom;
  tool::handle<test_view> v;
  tool::handle<html::document> d;
  JSContext* ctx = nullptr;
};

} // namespace dravin_test
