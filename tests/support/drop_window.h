// Test support: a window of the recording application (recording_window)
// whose page has one element, #t, that covers the whole client area in the
// window's hit table: what a drag over the window meets.
#pragma once

#include "engine/html/dom/html_document.h"
#include "engine/win/win_window.h"
#include "tests/support/markup_support.h"
#include "tests/support/recording_window.h"

namespace dravin_test {

struct single_element_window {
  HWND h = nullptr;
  tool::handle<recording_window> w;
  tool::handle<html::document> doc;
  html::element* t = nullptr;
};

// Made at (x, y) with the size; not shown.
inline single_element_window open_single_element_window(int x, int y, int width, int height) {
  single_element_window s;
  s.h = mswin::create_window(0, WS_OVERLAPPEDWINDOW, x, y, width, height, nullptr, u"drop");
  s.w = static_cast<recording_window*>(mswin::window_from_hwnd(s.h).ptr());
  s.doc = parse("<html><body><div id=t></div></body></html>", s.w);
  s.w->set_doc(s.doc);
  s.t = s.doc->find_by_id(tool::ustring(u"t"));
  s.w->table.hits = {{s.t, html::recti(0, 0, width, height)}};
  return s;
}

}  // namespace dravin_test
