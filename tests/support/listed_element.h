// Test support: an element whose layout list the test sets, standing in for
// a layout class that lays synthetic wrappers out in place of the nodes
// they wrap (collect_layout_children answers `layout`).
#pragma once

#include "engine/html/dom/html_element.h"

namespace dravin_test {

class listed_element : public html::element {
 public:
  listed_element() : html::element(html::tag_id(html::tag::T_DIV)) {}
  void collect_layout_children(tool::array<tool::handle<html::element>>& out) const override {
    for (const tool::handle<html::element>& e : layout) out.push(e);
  }
  tool::array<tool::handle<html::element>> layout;
};

}  // namespace dravin_test
