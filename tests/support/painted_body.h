// Test support: a page body parsed into a test view of 400 x 300, laid out
// and painted once into a recording graphics, and its elements' border
// boxes in view coordinates, for the layout tests that read where boxes
// land. The body has no margin, so a box's place is the page's own
// arithmetic.
#pragma once

#include <string>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "tests/support/markup_support.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/test_view.h"

namespace dravin_test {

struct painted_body {
  tool::handle<test_view> v = new test_view;
  tool::handle<recording_graphics> gx = new recording_graphics;
  tool::handle<html::document> doc;

  // Parses `body` as the content of a margin-less BODY, lays it out and
  // paints it.
  void load(const std::string& body) {
    v->set_client_size(html::sizei(400, 300));
    doc = parse(("<html><body style='margin:0'>" + body + "</body></html>").c_str(), v);
    v->set_doc(doc);
    v->graphics = gx.ptr();
    v->paint(nullptr, true);
  }
  // Lets the document go; a fixture calls it as it tears down.
  void unload() { v->set_doc(nullptr); }
  html::element* el(const char* id) { return doc->find_by_id(tool::ustring(tool::string(id))); }
  gool::geom::rect_t<int> box(const char* id) { return el(id)->box_pos_in(v, html::SPACE_VIEW); }
  // The border box's top left corner in the view: "x,y".
  std::string corner(const char* id) {
    const gool::geom::rect_t<int> r = box(id);
    return std::to_string(r.p1.x) + "," + std::to_string(r.p1.y);
  }
};

}  // namespace dravin_test
