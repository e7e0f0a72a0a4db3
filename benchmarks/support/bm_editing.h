// What the editing benchmarks share: an editing context whose caret walk
// steps one unit inside a text, and a document of plain paragraphs shown
// by a headless view.
#pragma once

#include <string>

#include "engine/html/base/html_names.h"
#include "engine/html/behaviors/editing/html_editing_ctx.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"

namespace dravin_bench {

class editing_ctx : public html::behavior::editing_ctx {
 public:
  html::element* root() override { return root_el; }
  bool set_selection(html::view*, const html::bookmark& c, const html::bookmark& a) override {
    caret_at = c;
    anchor_at = a.valid() ? a : c;
    return true;
  }
  bool move_caret(html::view*, html::bookmark& bm, int kind) override {
    if (!bm.valid() || !bm.node->is_text()) return false;
    const int i = bm.linear_pos();
    const int n = static_cast<html::text*>(bm.node.ptr())->length();
    const bool forward = kind != html::behavior::CARET_PREV_CHAR && kind != html::behavior::CARET_PREV_STOP;
    if (forward ? i >= n : i <= 0) return false;
    bm = forward ? html::bookmark(bm.node, i, true)
                 : (i > 1 ? html::bookmark(bm.node, i - 2, true) : html::bookmark(bm.node, 0, false));
    return true;
  }
  bool is_caret_position(html::view*, const html::bookmark& bm) override { return bm.valid(); }
  html::bookmark caret() override { return caret_at; }
  html::bookmark anchor() override { return anchor_at; }
  html::element* root_el = nullptr;
  html::bookmark caret_at, anchor_at;
};

// A document whose body holds `container` (the body itself when it is the
// BODY tag) with `paragraphs` P elements of the line, shown by the view;
// answers the container.
inline html::element* paragraph_document(html::headless_view* v, int paragraphs, const std::u16string& line,
                                         int container = html::tag::T_BODY) {
  html::names_and_styles_init(true);
  tool::handle<html::document> d =
      new html::document(tool::string("file:///bench.htm"), html::tag_id(html::tag::T_HTML));
  tool::handle<html::element> body = new html::element(html::tag_id(html::tag::T_BODY));
  d->append_child(body, nullptr);
  tool::handle<html::element> root = body;
  if (container != html::tag::T_BODY) {
    root = new html::element(html::tag_id(container));
    body->append_child(root, nullptr);
  }
  for (int i = 0; i < paragraphs; ++i) {
    tool::handle<html::element> p = new html::element(html::tag_id(html::tag::T_P));
    p->append_child(new html::text(tool::slice<char16_t>(line.data(), uint32_t(line.size()))), nullptr);
    root->append_child(p, nullptr);
  }
  v->set_doc(d);
  return root;
}

}  // namespace dravin_bench
