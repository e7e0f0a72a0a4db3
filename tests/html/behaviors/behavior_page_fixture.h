// Test support for the behaviors made by name: a document laid out in the
// headless view of tests/support/test_view.h, with the registry filled by
// the initialisers the test names, and the behavior of an element found by
// its registered name.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_view_registry.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace dravin_test {

class BehaviorPage : public ::testing::Test {
 public:
  void TearDown() override {
    if (doc) doc->set_view(nullptr);
    html::ctl_factory::reset_registry();
  }
  // Registers the behaviors of each initialiser (once per test).
  void init(std::initializer_list<void (*)()> inits) {
    for (void (*f)() : inits) f();
  }
  // Parses and lays the markup out 800 pixels wide, in the view given or a
  // new one.
  void make(const std::string& markup, test_view* in = nullptr) {
    if (doc) doc->set_view(nullptr);
    v = in ? in : new test_view;
    doc = parse(markup, v);
    doc->set_view(v);
    v->root_doc = doc;
    relayout();
  }
  void relayout() {
    html::current_view_guard current(v);
    doc->ensure_subtree_styles(v);
    doc->set_height(v, doc->set_width(v, 800));
  }
  html::element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  // The element's behavior of that name, cast to its class.
  template <class T> T* behavior_of(const char* id, const char* name) {
    html::element* e = el(id);
    EXPECT_TRUE(e) << id;
    html::ctl* b = e ? e->find_behavior(tool::make_slice(name)) : nullptr;
    EXPECT_TRUE(b) << id << " has no " << name;
    return dynamic_cast<T*>(b);
  }
  int repaints_of(html::element* e) {
    int n = 0;
    for (html::element* r : v->repaints) n += r == e;
    return n;
  }

  tool::handle<test_view> v;
  tool::handle<html::document> doc;
};

}  // namespace dravin_test
