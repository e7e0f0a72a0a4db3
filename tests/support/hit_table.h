// Test support: hits answered from a table of boxes in view coordinates
// (the last box that holds the point wins), for views whose documents are
// not laid out.
#pragma once

#include <vector>

#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_window.h"

namespace dravin_test {

struct hit_table {
  struct hit {
    html::element* e;
    html::recti box;
  };
  // The element of the last box that holds the point; `fallback` when none.
  html::element* at(html::pointi p, html::element* fallback) const {
    html::element* found = nullptr;
    for (const hit& h : hits)
      if (p.x >= h.box.left() && p.x < h.box.right() && p.y >= h.box.top() && p.y < h.box.bottom()) found = h.e;
    return found ? found : fallback;
  }
  std::vector<hit> hits;
};

}  // namespace dravin_test
