// Test support: a transform step that scales by one factor in both
// directions, for transforms the style readers do not make (a scale by 0
// in particular).
#pragma once

#include "engine/html/style/html_transform_steps.h"

namespace dravin_test {

struct scaling : html::transform_t {
  explicit scaling(float k) : k(k) {}
  tool::handle<html::transform_t> clone() const override { return new scaling(k); }
  gool::affine_mtx apply(html::element*, html::element_context*, const gool::affine_mtx& m) const override {
    gool::affine_mtx r = m;
    return r.multiply(gool::affine_mtx::scaling(k, k));
  }
  float k;
};

}  // namespace dravin_test
