// Test support: a stand-in child that, read while it is armed, drops its
// parent's layout and lays the parent out again at the width it was given,
// as a restyle met while a walk reads a child's box may redo the block's
// layout. It is read where drawing reads its painted extent (its content's
// scroll offset) and where hit testing asks it for the element under a
// point (it answers itself); it fires once a time it is armed.
#pragma once

#include "engine/html/dom/html_element.h"
#include "tests/support/layout_stand_in.h"

namespace dravin_test {

class relaying_stand_in : public layout_stand_in {
 public:
  // 100 wide, 20 tall at 100 pixels.
  relaying_stand_in() : layout_stand_in(100, 100, 2000) {}

  gool::geom::point_t<int> content_scroll_offset() const override {
    const_cast<relaying_stand_in*>(this)->fire();
    return layout_stand_in::content_scroll_offset();
  }
  html::element* find_element_at(html::view*, gool::geom::point_t<int>, html::hit_mode, html::hit_flag) override {
    fire();
    return this;
  }

  // The view the parent is laid out again in; armed when set.
  html::view* armed = nullptr;
  int parent_width = 200;
  int relayouts = 0;

 private:
  void fire() {
    html::view* v = armed;
    if (!v) return;
    armed = nullptr;
    ++relayouts;
    if (html::element* p = parent_element()) {
      p->drop_layout(v);
      p->ensure_layout(v);
      p->set_height(v, p->set_width(v, parent_width));
    }
  }
};

}  // namespace dravin_test
