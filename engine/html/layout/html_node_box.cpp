// The rectangle a node covers. A block container has a box of its own; text
// and inline elements have only the pieces of text their text block placed
// on its lines, so their rectangle is the union of those pieces.
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/text/html_text_block.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "engine/html/style/html_element_display.h"

namespace html {

namespace {

// Whether the piece shows text of the node: its own node is the node or
// lies inside it.
bool piece_of(const tflow::glyph_run& g, const node* n) {
  const node* p = tflow::piece_node(g);
  return p && p->is_descendant_of(n, true);
}

}  // namespace

gool::geom::rect_t<int> node::box_rect(view* v) const {
  using rect = gool::geom::rect_t<int>;
  element* block = text_block_container();
  element* parent = parent_element();
  if (!v || !block || !parent || !is_visible_up_to(v, parent, block)) return rect();
  // A resting paragraph shapes its text again (html_text_dormancy.h).
  tflow::text_flow* flow = block->is_text_block() ? static_cast<text_block*>(block)->shown_flow(v)
                           : block->ldata         ? dynamic_cast<tflow::text_flow*>(block->ldata.ptr())
                                                  : nullptr;
  if (!flow) return rect();
  const tool::slice<float> advances = flow->placing_advances();
  rect out;
  for (const tflow::glyph_run& g : flow->glyph_runs) {
    if (!piece_of(g, this) || g.line >= uint32_t(flow->lines.size())) continue;
    const tflow::text_line& line = flow->lines[int(g.line)];
    const float w =
        gool::tflow::text_flow_data::sum_advances(int(g.first_glyph), int(g.first_glyph + g.glyph_count), advances);
    // A right-to-left piece is placed by its right edge.
    const float left = g.is_rtl() ? g.x - w : g.x;
    const rect piece(int(left), line.y, int(left + w + 0.5f), line.y + line.height);
    out |= piece;
  }
  if (out.empty()) return out;
  const gool::geom::point_t<int> origin = block->content_origin(v, gool::geom::point_t<int>(0, 0));
  out += origin;
  return out;
}

gool::geom::rect_t<int> element::box_rect(view* v) const {
  if (is_block_container()) return outline_rect(v);
  return node::box_rect(v);
}

}  // namespace html
