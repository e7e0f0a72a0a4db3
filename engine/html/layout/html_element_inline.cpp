// The element as a box in a line of text: whether it is the box a BR breaks
// the line with, whether it is positioned, the flexible weights of its
// horizontal lengths, the baseline shift of sub and super text, and moving
// its margin box along the line.
#include "engine/gool/gool_font.h"
#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {
enum : int { LEFT = 0, RIGHT = 2 };

int x_height_of(view* v, element* e) {
  if (!v || !e) return 0;
  const gool::font* f = v->get_font(e->get_style(v));
  return f ? f->x_height : 0;
}
}  // namespace

bool element::is_line_break_box() const {
  if (tag.val() == tag::T_BR) return true;
  if (tag.val() != tag::T_BEFORE) return false;
  const element* host = parent_element();
  return host && host->tag.val() == tag::T_BR;
}

bool element::is_positioned(view* v) const { return style_code(used_style_of(v, this).position) > 0; }

int element::flex_width_sum(view* v) const {
  const style& s = used_style_of(v, this);
  int sum = s.width.flex_weight();
  for (int side : {LEFT, RIGHT})
    sum += s.margin[side].flex_weight() + s.padding[side].flex_weight() + s.used_border_width(side).flex_weight();
  return sum;
}

int element::vertical_shift(view* v, element* container) {
  int shift = 0;
  for (element* p = this; p && p != container; p = p->parent_element()) {
    const auto va = kw::vertical_align(used_style_of(v, p).vertical_align_code());
    if (va != kw::vertical_align::sub && va != kw::vertical_align::super) continue;
    const int own = x_height_of(v, p);
    if (va == kw::vertical_align::sub)
      shift += own / 2;
    else
      shift -= x_height_of(v, p->parent_element()) - own / 2 + 1;
  }
  return shift;
}

void element::set_margin_box_x(view* v, int x) {
  if (!TOOL_ASSERT(ldata)) return;
  set_pos_x(x + ldata->outer_left());
}

}  // namespace html
