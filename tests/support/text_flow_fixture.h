// Test support for line breaking and arrangement: a text block of a given
// content width inside a formatting-context owner (so floats have a
// context), a font of fixed metrics its style answers, and a text flow
// shaped by the deterministic shaper (fixed_shaper.h). Inline boxes are
// layout stand-ins of a declared size appended to the text block.
//
// The font: size 16, ascent 13, descent 3, cap height 12, x-height 8, the
// advance of "0" (the tab column) 8.
//
// text_block_fixture makes the fixture's element a real text block over
// the texts given, shaped by the fixed shaper.
#pragma once

#include <string>
#include <vector>

#include "engine/gool/gool_font.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/text/html_text_block.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "tests/support/fixed_shaper.h"
#include "tests/support/floats_fixture.h"
#include "tests/support/layout_stand_in.h"

namespace dravin_test {

class fixed_font : public gool::font {
 public:
  explicit fixed_font(float sz = 16, int asc = 13, int desc = 3, int cap = 12, int xh = 8) {
    size = sz;
    ascent = asc;
    descent = desc;
    cap_height = cap;
    x_height = xh;
  }
  bool glyph_advance(uint16_t, float& out) const override {
    out = 8;
    return true;
  }
};

struct text_flow_fixture {
  floats_fixture fx;
  html::element* p;
  tool::handle<html::tflow::text_flow> flow;

  explicit text_flow_fixture(int width = 100) : fx(width + 100), flow(new html::tflow::text_flow) {
    p = fx.box(fx.owner, "p", width, 0);
    p->ldata->pos = {0, 0};
    fx.v.bfc_root = fx.owner;
    style().font = new fixed_font;
  }
  html::view* v() { return &fx.v; }
  html::style& style() { return *p->c_style; }
  // A fresh style of the element's own, with the fixture's font unless
  // given another.
  static html::style& restyle(html::element* e, gool::font* font = nullptr) {
    html::style& s = own_style(e);
    s.display = 1;
    s.font = font ? font : new fixed_font;
    return s;
  }

  // A span under the text block, for text pieces of their own style.
  html::element* span(const std::string& name, gool::font* font = nullptr) {
    html::element* e = fx.dom.el(name, html::tag::T_SPAN);
    p->append_child(e, nullptr);
    restyle(e, font);
    return e;
  }
  // An inline box of w x h (display 2, inline-block) under the text block.
  html::element* box(const std::string& name, int w, int h) {
    html::element* e = fx.dom.keep(name, new layout_stand_in(w, w, w * h));
    p->append_child(e, nullptr);
    html::style& s = own_style(e);
    s.display = 2;
    s.width = len((std::to_string(w) + "px").c_str());
    s.height = len((std::to_string(h) + "px").c_str());
    e->ensure_layout(v());
    return e;
  }

  // A text piece at a bidi level, from a new text node under the text
  // block (or under `parent`).
  shaped_piece text(const std::u16string& t, html::element* parent, int level = 0) {
    html::text* node = fx.dom.tx("t" + std::to_string(fx.dom.held.size()), t.c_str());
    parent->append_child(node, nullptr);
    shaped_piece sp;
    sp.text = t;
    sp.level = level;
    sp.node = node;
    return sp;
  }
  shaped_piece text(const std::u16string& t, int level = 0) { return text(t, p, level); }
  static shaped_piece object(html::element* e, int level = 0) {
    shaped_piece sp;
    sp.object = true;
    sp.node = e;
    sp.level = level;
    return sp;
  }
  void shape(const std::vector<shaped_piece>& pieces) { fixed_shaper().shape(*flow, pieces); }

  // The start of every line, "0 5 9".
  std::string line_starts() const {
    std::string s;
    for (int i = 0; i < flow->lines.size(); ++i) s += (i ? " " : "") + std::to_string(flow->lines[i].start);
    return s;
  }
};

// A fixture's element made a text block over the given text children.
struct text_block_fixture {
  text_flow_fixture t;
  fixed_analyzer_scope shaper;
  // Layout creation (a re-measure) makes text blocks of inline content.
  html::text_block_setup_fn previous;
  html::text_block* tb;

  explicit text_block_fixture(int width = 100, std::initializer_list<std::u16string> texts = {u"ab cd ef"})
      : t(width), previous(html::set_text_block_setup(&html::text_block::setup_with_content)) {
    for (const std::u16string& s : texts) t.text(s);
    tb = static_cast<html::text_block*>(html::text_block::setup(t.p));
  }
  ~text_block_fixture() { html::set_text_block_setup(previous); }
  html::view* v() { return t.v(); }
  html::text_block::layout_data& flow() { return tb->get_flow(v()); }
};

}  // namespace dravin_test
