// Test support: a stand-in for the text block layout class. It is a block
// container and a text block whose caret stops fall on every code-point
// boundary of its texts (never between the two halves of a surrogate
// pair), and whose left and right caret moves in a text step one code point
// (and fail at the text's ends: the caret stays in its text block). Its lines, for the line moves: every
// child is one line 10 pixels high, and a text's characters stand 10 pixels
// apart.
#pragma once

#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/layout/html_layout_data.h"

namespace dravin_test {

class text_block_stand_in : public html::element {
 public:
  explicit text_block_stand_in(int tag = html::tag::T_P) : html::element(html::tag_id(tag)) {}

  // Keeps its own class: it is laid out as it is, with a record of its own.
  void create_layout(html::view*) override {
    if (ldata.ptr() == html::element::null_layout_data()) ldata = new html::layout_data;
  }
  bool is_block_container() const override { return true; }
  bool is_text_block() const override { return true; }
  bool is_caret_stop(html::view* v, const html::bookmark& bm) override;
  bool move_position(html::view* v, html::bookmark& bm, int direction, tool::array<char16_t>* out_text) override;
  html::bookmark position_at(html::view* v, gool::geom::point_t<int> at, bool exact) override;
  gool::geom::rect_t<int> caret_rect(html::view* v, const html::bookmark& bm) override;
  int content_height(html::view* v) override { return 10 * children.size(); }

  int moves = 0;  // left and right moves asked of it
};

}  // namespace dravin_test
