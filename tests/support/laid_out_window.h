// Test support: a shown engine window (a recording window) of the test's
// markup, laid out, for the tests that walk its tree as a client would.
// Without a display (the process forces the no-display mode first).
#pragma once

#include <cstring>
#include <string>

#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_document.h"
#include "engine/win/win_window.h"
#include "tests/support/markup_support.h"
#include "tests/support/recording_window.h"

namespace dravin_test {

// One reference to an object of the object model, released with the scope.
template <class T> struct held {
  T* p = nullptr;
  held() = default;
  explicit held(T* x) : p(x) {}
  held(const held&) = delete;
  held& operator=(const held&) = delete;
  ~held() {
    if (p) p->Release();
  }
  T* operator->() const { return p; }
  T** out() { return &p; }
};

struct laid_out_window {
  // A 400 x 300 window at (x, y) showing the markup, styled and laid out.
  void open(const std::string& markup, int x = 10, int y = 20) {
    h = mswin::create_window(0, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, 400, 300, nullptr, u"test");
    if (!h) return;
    w = static_cast<recording_window*>(mswin::window_from_hwnd(h).ptr());
    doc = parse(markup, w);
    w->set_doc(doc);
    w->flush_updates();
    w->commit_updates(true);
  }
  void close() {
    if (h && IsWindow(h)) DestroyWindow(h);
    h = nullptr;
    w = nullptr;
    doc = nullptr;
  }
  // The element of the id, or null.
  html::element* el(const char* id) const {
    const std::u16string sel = u"#" + std::u16string(id, id + std::strlen(id));
    return html::find_first(nullptr, doc, tool::slice<char16_t>(sel.data(), uint32_t(sel.size())), false, true);
  }

  HWND h = nullptr;
  tool::handle<recording_window> w;
  tool::handle<html::document> doc;
};

}  // namespace dravin_test
