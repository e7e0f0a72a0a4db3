// Test support: a text layout of fixed line height for elements whose
// content is inline. Installed as the engine's text block setup, it
// re-classes the element in place as a block that lays its text out in
// lines of `line_height` pixels with every character `char_width` pixels
// wide, breaking at spaces (a word longer than the width overflows).
// Min-content width: the longest word; max-content width: the whole text
// on one line.
#pragma once

#include "engine/html/layout/html_block.h"

namespace dravin_test {

class fixed_line_text : public html::block {
 public:
  static constexpr int line_height = 10;
  static constexpr int char_width = 8;

  fixed_line_text(tool::reclass_t, html::tag_id t) : html::block(tool::reclass, t) {}

  // The text block setup the engine calls; counts its calls.
  static html::element* setup(html::view* v, html::element* e, html::node_list content);
  static int setups;

  void calc_intrinsic_widths(html::view* v) override;
  int layout_width(html::view* v, int w) override;
  int layout_height(html::view* v, int h) override;
};

static_assert(sizeof(fixed_line_text) == sizeof(html::element), "a layout class adds no fields");

// Installs the fixed-line text layout for the scope.
class fixed_line_text_scope {
 public:
  fixed_line_text_scope() : previous_(html::set_text_block_setup(&fixed_line_text::setup)) {}
  ~fixed_line_text_scope() { html::set_text_block_setup(previous_); }

 private:
  html::text_block_setup_fn previous_;
};

}  // namespace dravin_test
