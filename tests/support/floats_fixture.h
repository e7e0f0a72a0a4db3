// Test support: a formatting-context owner of a given content width and
// block boxes of given sizes and margins under it, laid out by hand (a
// layout record with its dimension, margins and position), for the floats
// tests.
#pragma once

#include <string>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_layout_data.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/pixel_view.h"

namespace dravin_test {

struct floats_fixture {
  dom_fixture dom;
  pixel_view v;
  html::element* owner;

  explicit floats_fixture(int width = 200, int tag = html::tag::T_BODY) : owner(dom.el("owner", tag)) {
    own_style(owner).display = 3;
    owner->ensure_layout(&v);
    owner->ldata->dim = {width, 0};
  }

  // A displayed block of w x h with the same margin on every side, at
  // `at` in its parent.
  html::element* box(html::element* parent, const std::string& name, int w, int h, int margin = 0,
                     gool::geom::point_t<int> at = {}) {
    html::element* e = dom.el(name);
    parent->append_child(e, nullptr);
    own_style(e).display = 3;
    e->ensure_layout(&v);
    e->ldata->dim = {w, h};
    e->ldata->margin = {margin, margin, margin, margin};
    e->set_pos(at);
    return e;
  }

  // Gives an element the layout object its display makes (a block for a
  // displayed block: its record lists its layout children) and then a
  // hand-made geometry that painting takes as it is: its dimension and its
  // place in its parent, frozen. Made anew when the element had one.
  static void freeze_block(html::view* v, html::element* e, gool::geom::size_t<int> dim,
                           gool::geom::point_t<int> at = {}) {
    e->flags.bits &= ~html::EF_LAYOUT_FROZEN;
    e->drop_layout(v);
    e->ensure_layout(v);
    e->flags.bits |= html::EF_LAYOUT_FROZEN;
    e->ldata->dim = dim;
    e->ldata->pos = at;
    settle(e);
  }

  // Marks a hand-made record as laid out (its intrinsic sizes known, its
  // size heard of), so that code making layouts valid leaves it as it is.
  static void settle(html::element* e) {
    html::layout_data& d = *e->ldata;
    d.dim_min = {d.dim.x, d.dim.y};
    d.dim_max = {d.dim.x, d.dim.y};
    d.layout_dim = d.notified_dim = d.dim;
  }
};

}  // namespace dravin_test
