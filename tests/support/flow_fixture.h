// Test support for the row, wrap and stack flows: containers and children
// with hand-made used styles, laid out as their parent would, and a
// stand-in child whose inline metrics the test sets.
#pragma once

#include <string>

#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_layout_data.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/layout_stand_in.h"
#include "tests/support/pixel_view.h"

namespace dravin_test {

// A stand-in child that stands in a line with the ascent and descent it is
// given.
class metrics_stand_in : public layout_stand_in {
 public:
  metrics_stand_in(int min_w, int max_w, int area, int ascent, int descent)
      : layout_stand_in(min_w, max_w, area), ascent(ascent), descent(descent) {}
  void inline_metrics(html::view*, int& a, int& d, int& h) override {
    a = ascent;
    d = descent;
    h = ascent + descent;
  }
  int ascent, descent;
};

inline html::length_v px(int n) { return len((std::to_string(n) + "px").c_str()); }

struct flow_fixture {
  dom_fixture dom;
  pixel_view v;

  // A block of the flow code.
  html::element* container(int flow, const std::string& name = "box") {
    html::element* e = dom.block(name, nullptr);
    e->c_style->flow.code = flow;
    return e;
  }
  // A block child of a fixed size ("" leaves a side unset).
  html::element* child(html::element* parent, const char* width, const char* height, const std::string& name = "c") {
    html::element* c = dom.block(name, parent);
    c->c_style->width = len(width);
    c->c_style->height = len(height);
    return c;
  }
  // A stand-in child with its own used style.
  template <class S> S* stand_in(html::element* parent, S* s, const std::string& name = "s") {
    dom.keep(name, s);
    parent->append_child(s, nullptr);
    own_style(s).display = 3;
    return s;
  }
  // Lays the element out as its container would: a width, then the
  // content height (or the height given).
  void lay_out(html::element* e, int w, int h = -1) {
    e->ensure_layout(&v);
    const int content = e->set_width(&v, w);
    e->set_height(&v, h < 0 ? content : h);
  }
};

}  // namespace dravin_test
