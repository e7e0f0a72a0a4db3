// The marker of a list item: an image, a bullet, a text marker (a small
// laid-out "::marker" element kept in the item's layout data) or the
// connector lines of a tree; where it lies, for painting and hit testing;
// and the item's ordinal.
#include "engine/html/layout/html_list_marker.h"

#include <charconv>
#include <cstdint>

#include "engine/gool/gool_graphics.h"
#include "engine/gool/gool_image.h"
#include "engine/html/base/html_names.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/text/html_text_block.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/style/html_value_readers.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_counters.h"

namespace html {

using point = gool::geom::point_t<int>;
using rect = gool::geom::rect_t<int>;

namespace {

constexpr int DISPLAY_LIST_ITEM = 5;
// An outside marker always has this much room, whatever the edges give.
constexpr int MIN_MARKER_COLUMN = 10;
constexpr int POSITION_INSIDE = 1;
constexpr int DIRECTION_RTL = 1;
// list-marker-style, in the border-style codes.
constexpr int LINE_DOTTED = 2;
constexpr int LINE_DASHED = 3;

bool record_of(const element* e) { return e && e->ldata && e->ldata.ptr() != element::null_layout_data(); }

tool::ustring decimal(int32_t n, bool full_stop) {
  char buffer[16];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, n);
  tool::string text(buffer, uint32_t(r.ptr - buffer));
  if (full_stop) text += tool::make_slice(".");
  return tool::ustring(text);
}

bool is_list_item(view* v, element* e) {
  const style& s = used_style_of(v, e);
  return style_code(s.display) == DISPLAY_LIST_ITEM;
}

// The first line of the item: its own (a text block's), else the first
// line of its first child in flow that has one, moved into the item.
bool first_line_of(view* v, element* e, int& top, int& height, int& baseline, int depth) {
  if (e->first_line_metrics(v, top, height, baseline)) return true;
  if (depth > 32) return false;
  tool::array<tool::handle<element>> kids;
  e->collect_layout_children(kids);
  for (const tool::handle<element>& c : kids) {
    if (!record_of(c.ptr()) || used_style_of(v, c.ptr()).is_collapsed() || c->is_out_of_flow(v)) continue;
    if (!first_line_of(v, c.ptr(), top, height, baseline, depth + 1)) continue;
    top += c->placed_pos(v).y - e->content_scroll_offset().y;
    return true;
  }
  return false;
}

// The marker size in pixels: list-marker-size (against the font size),
// else the font size.
float marker_size(view* v, element* e, const style& s, bool horizontal) {
  pixels font(v, e, s.font_size);
  const float fs = horizontal ? font.eval_x() : font.eval_y();
  if (!s.list_marker_size.is_defined()) return fs;
  const int base = int(fs + 0.5f);
  pixels size(v, e, s.list_marker_size, gool::geom::size_t<int>(base, base));
  return horizontal ? size.eval_x() : size.eval_y();
}

// An ordinal counted on from a number in an attribute stays an int.
int saturated(int64_t n) { return int(n < INT32_MIN ? INT32_MIN : n > INT32_MAX ? INT32_MAX : n); }

int rounded(float f) { return int(f < 0 ? f - 0.5f : f + 0.5f); }

// Where the marker of an item lies and what it shows, at the item's box
// origin `at`.
struct marker_place {
  enum kind_t { NONE, IMAGE, BULLET, TEXT, TREE } kind = NONE;
  gool::argb color;
  // The rectangle the marker covers (empty for tree lines and none).
  rect box;
  gool::image* image = nullptr;
  int type = 0;
  gool::geom::point_t<float> centre;
  float radius = 0;
  // Held: the item's layout data is what keeps it otherwise.
  tool::handle<element> text;
  point text_at;
};

// The item's "::marker" element for the type and ordinal, made and laid
// out when the cached one is for another.
element* text_marker_of(view* v, element* item, int type, int n) {
  layout_data& d = *item->ldata;
  list_marker* m = static_cast<list_marker*>(d.list_marker());
  if (!m) {
    m = new list_marker;
    d.keep_list_marker(m);
  }
  if (m->is_valid_for(type, n)) return m->element.ptr();
  m->type = type;
  m->number = n;
  m->element = nullptr;
  create_list_marker(m->element, v, list_marker_text(type, n), item);
  element* e = m->element.ptr();
  if (!e) return nullptr;
  e->set_width(v, e->max_content_width(v));
  e->set_height(v, e->max_content_height(v));
  return e;
}

// The ordinal a text marker of that type shows; false when a character
// code has no list to stand in.
bool marker_ordinal(view* v, element* item, int type, int& n) {
  n = 0;
  if (type == LIST_INDEX)
    n = item->element_index() + 1;
  else if (type >= LIST_DECIMAL && type <= LIST_UPPER_ALPHA)
    n = item->list_item_number(v);
  else if (type > LIST_INDEX && !item->parent_element())
    return false;
  return true;
}

// The first child in the flow of the item's layout children is a block:
// neither the wrapper of a run of inline content nor absent.
bool starts_with_block(view* v, element* item) {
  tool::array<tool::handle<element>> kids;
  item->collect_layout_children(kids);
  for (const tool::handle<element>& c : kids) {
    if (!record_of(c.ptr()) || used_style_of(v, c.ptr()).is_collapsed()) continue;
    if (c->is_out_of_flow(v) || c->float_side(v)) continue;
    return c->tag.val() != tag::T_TEXT;
  }
  return true;
}

}  // namespace

bool inside_marker_line(view* v, element* item, int& height, int& baseline) {
  height = baseline = 0;
  if (!v || !record_of(item) || item->is_text_block() || !is_list_item(v, item)) return false;
  const style& s = used_style_of(v, item);
  if (style_code(s.list_style_position) != POSITION_INSIDE || s.layout().flow != 0) return false;
  gool::image* image = s.list_style_image.image();
  if (image && !image->is_valid()) image = nullptr;
  const int type = used_list_style_type(s);
  if (!image && (type == LIST_NONE || type == LIST_TREE_LINE)) return false;
  if (!starts_with_block(v, item)) return false;
  // A strut of the item's font and line height, its glyphs centred in it
  // (as an empty line of text stands); a text marker's line is the line
  // its own text makes in the item's style.
  gool::font* font = v->get_font(const_cast<style*>(&s));
  const int glyphs = font ? font->ascent_descent() : 0;
  height = glyphs;
  if (s.line_height.is_defined() && !s.line_height.is_keyword(LK_AUTO)) {
    const int fs = int(pixels(v, item, s.font_size).eval_y());
    height = int(pixels(v, item, s.line_height, gool::geom::size_t<int>(fs, fs)).eval_y());
  }
  baseline = font ? (height - glyphs) / 2 + font->ascent : 0;
  if (image) {
    height = tool::max(height, image->dimension().y);
    return true;
  }
  if (type >= LIST_DISC && type <= LIST_SQUARE) return true;
  int n = 0;
  if (!marker_ordinal(v, item, type, n)) return false;
  element* text = text_marker_of(v, item, type, n);
  if (!text || !record_of(text)) return true;
  int mtop = 0, mheight = 0, mbaseline = 0;
  if (text->first_line_metrics(v, mtop, mheight, mbaseline)) {
    height = tool::max(mtop + mheight, text->ldata->dim.y);
    baseline = mtop + mbaseline;
  }
  return true;
}

namespace {

marker_place place_marker(view* v, element* item, point at) {
  marker_place p;
  if (!record_of(item)) return p;
  const style& s = used_style_of(v, item);
  p.type = used_list_style_type(s);
  p.color = (s.list_marker_color.is_defined() ? s.list_marker_color : s.color).to_argb();
  int top = 0, height = 0, baseline = 0;
  if (inside_marker_line(v, item, height, baseline))
    top = item->ldata->inner_top();
  else
    first_line_of(v, item, top, height, baseline, 0);
  p.image = s.list_style_image.image();
  if (p.image && !p.image->is_valid()) p.image = nullptr;
  const bool ltr = style_code(s.direction) != DIRECTION_RTL;
  const bool outside = style_code(s.list_style_position) != POSITION_INSIDE;

  // The marker column: the item's margin on the start side, else its
  // parent's margin, else its parent's padding, else its own padding (the
  // anchor then is the item's dimension box, not its box with the outer
  // edges).
  const layout_data& d = *item->ldata;
  element* parent = item->layout_parent();
  const layout_data* pd = record_of(parent) ? parent->ldata.ptr() : nullptr;
  int w = ltr ? d.margin.left : d.margin.right;
  bool use_box = true;
  if (w == 0 && pd) w = ltr ? pd->margin.left : pd->margin.right;
  if (w == 0 && pd) w = ltr ? pd->outer_padding.left : pd->outer_padding.right;
  if (w == 0) {
    w = ltr ? d.outer_padding.left : d.outer_padding.right;
    use_box = false;
  }
  if (w < MIN_MARKER_COLUMN) w = MIN_MARKER_COLUMN;
  const rect anchor = use_box ? d.border_box_at(at) : rect(at.x, at.y, at.x + d.dim.x, at.y + d.dim.y);
  const int ax = ltr ? anchor.p1.x : anchor.p2.x;

  if (p.image) {
    const gool::sizei size = p.image->dimension();
    int x = ax;
    if (outside) x += ltr ? -(w + size.x) / 2 : (w - size.x) / 2;
    const int y = anchor.p1.y + top + (height - size.y) / 2;
    p.kind = marker_place::IMAGE;
    p.box = rect(x, y, x + size.x, y + size.y);
    return p;
  }
  switch (p.type) {
    case LIST_NONE: return p;
    case LIST_DISC:
    case LIST_CIRCLE:
    case LIST_SQUARE: {
      // A bullet as browsers draw one, from the ascent a of the font (at
      // the marker size): a square of side (2a/3 + 1) / 2 whose top stands
      // 3 (a - 2a/3) / 2 below the ascent's top; outside, it ends 7 px and
      // a third of a before the text.
      const float size = marker_size(v, item, s, false);
      const gool::font* font = v->get_font(const_cast<style*>(&s));
      const float font_px = pixels(v, item, s.font_size).eval_y();
      const int ascent = font && font_px > 0 ? rounded(float(font->ascent) * size / font_px) : rounded(size * 0.93f);
      const int third = ascent * 2 / 3, side = tool::max(1, (third + 1) / 2);
      int x = ax - side / 2;
      if (outside) x = ltr ? ax - 7 - third / 2 - side : ax + 7 + third / 2;
      const int y = at.y + top + baseline - ascent + 3 * (ascent - third) / 2;
      p.kind = marker_place::BULLET;
      p.radius = float(side) / 2;
      p.centre = gool::geom::point_t<float>(float(x) + p.radius, float(y) + p.radius);
      p.box = rect(x, y, x + side, y + side);
      return p;
    }
    case LIST_TREE_LINE: p.kind = marker_place::TREE; return p;
    default: break;
  }
  // A text marker; a character code needs the item's parent.
  int n = 0;
  if (!marker_ordinal(v, item, p.type, n)) return p;
  element* text = text_marker_of(v, item, p.type, n);
  if (!text || !record_of(text)) return p;
  int mtop = 0, mheight = 0, mbaseline = 0;
  text->first_line_metrics(v, mtop, mheight, mbaseline);
  const int mw = text->ldata->dim.x;
  // Outside, a space's width (about a third of the marker size) before the
  // text, as browsers end the marker with one.
  const int gap = rounded(marker_size(v, item, s, true) * 0.32f);
  int x = ax;
  if (outside) x += ltr ? -(gap + mw) : gap;
  p.kind = marker_place::TEXT;
  p.text = text;
  p.text_at = point(x, at.y + top + baseline - mbaseline);
  p.box = rect(x, p.text_at.y, x + mw, p.text_at.y + text->ldata->dim.y);
  return p;
}

// Where the tree line meets the item, in its parent's content
// coordinates (where the line is drawn): the item's marker anchor moved
// from the view by the item's own offset.
point connector_point(view* v, element* item) {
  const point in_view = element::marker_anchor(v, item);
  const point origin = item->view_pos(v), placed = item->placed_pos(v);
  return point(in_view.x - origin.x + placed.x, in_view.y - origin.y + placed.y);
}

void draw_tree_line(view* v, gool::graphics* gx, element* item, point at, gool::argb color) {
  element* parent = item->layout_parent();
  if (!parent || !record_of(parent)) return;
  const style& s = used_style_of(v, item);
  const bool ltr = style_code(s.direction) != DIRECTION_RTL;
  const point pos = item->placed_pos(v);
  const rect b = item->ldata->border_box_at(pos);
  const point q = connector_point(v, item);
  rect h(0, q.y, 0, q.y + 1);
  rect vl = b;
  const layout_data& pd = *parent->ldata;
  const frame4<int16_t> fb = pd.fore_box();
  rect fore(fb.left, fb.top, fb.right, fb.bottom);
  const point scrolled = parent->content_scroll_offset();
  fore = rect(fore.p1.x + scrolled.x, fore.p1.y + scrolled.y, fore.p2.x + scrolled.x, fore.p2.y + scrolled.y);
  const bool has_fore = !fore.empty();
  int x = 0;
  if (!has_fore)
    x = ltr ? b.p1.x - pd.outer_padding.left / 2 : b.p2.x + pd.outer_padding.right / 2;
  else
    x = ltr ? fore.p1.x + fore.width() / 2 : fore.p2.x - fore.width() / 2;
  h.p1.x = ltr ? x : q.x;
  h.p2.x = ltr ? q.x : x;
  // The vertical line keeps the width of one pixel at the connector's
  // column with or without the parent's expander image, so that the items
  // of a tree stay joined.
  vl.p1.x = ltr ? x : x - 1;
  vl.p2.x = ltr ? x + 1 : x;
  if (element::is_last_visible(v, item)) vl.p2.y = q.y;
  if (element::is_first_option(v, item) && has_fore) vl.p1.y = fore.p2.y;

  const int n = tool::max(1, rounded(marker_size(v, item, s, true)));
  const int a = (n - 1) / 2, c = n - a - 1;
  const int line = s.list_marker_style.is_defined() ? style_code(s.list_marker_style) : 1;
  const point shift = at - pos;
  auto stroke = [&](rect r, bool vertical) {
    if (r.empty()) return;
    if (vertical) {
      r.p1.x -= ltr ? a : c;
      r.p2.x += ltr ? c : a;
    } else {
      r.p1.y -= a;
      r.p2.y += c;
    }
    r = rect(r.p1.x + shift.x, r.p1.y + shift.y, r.p2.x + shift.x, r.p2.y + shift.y);
    if (line == LINE_DOTTED || line == LINE_DASHED) {
      const int dash = line == LINE_DOTTED ? n : 3 * n;
      const int gap = line == LINE_DOTTED ? 2 * n : 5 * n;
      if (vertical)
        gx->draw_dashed_vline(r, color, dash, dash + gap, tool::int_v());
      else
        gx->draw_dashed_hline(r, color, dash, dash + gap, tool::int_v());
    } else {
      gx->fill_rect(color, r);
    }
  };
  stroke(vl, true);
  stroke(h, false);
}

}  // namespace

namespace {
// Shown: neither collapsed nor hidden.
bool visible_for(view* v, const element* e) { return e->is_displayed(v) && e->is_visible_in(v); }
}  // namespace

bool element::is_first_option(view* v, const element* e) {
  if (!e || !e->parent_element() || !visible_for(v, e)) return false;
  for (const element* s = e->prev_element_sibling(); s; s = s->prev_element_sibling())
    if (s->tag.val() == tag::T_OPTION) return false;
  return true;
}

point element::marker_anchor(view* v, element* e) {
  if (!e || !record_of(e)) return point();
  const bool ltr = style_code(used_style_of(v, e).direction) != DIRECTION_RTL;
  const point origin = e->view_pos(v);
  rect marker;
  if (e->list_marker_rect(v, marker))
    return point((ltr ? marker.p1.x : marker.p2.x) + origin.x, (marker.p1.y + marker.p2.y) / 2 + origin.y);
  const rect b = e->ldata->border_box_at(origin);
  int top = 0, height = 0, baseline = 0;
  first_line_of(v, e, top, height, baseline, 0);
  return point(ltr ? b.p1.x : b.p2.x, origin.y + top + height / 2);
}

bool element::is_last_visible(view* v, const element* e) {
  if (!e || !e->parent_element()) return false;
  for (const element* s = e->next_element_sibling(); s; s = s->next_element_sibling())
    if (visible_for(v, s)) return false;
  return true;
}

int32_t used_list_style_type(const style& s) {
  return s.list_style_type.is_defined() ? style_code(s.list_style_type) : int32_t(LIST_DISC);
}

tool::ustring list_marker_text(int32_t type, int32_t n) {
  const unsigned u = n < 0 ? 0u : unsigned(n);
  switch (type) {
    case LIST_NONE:
    case LIST_DISC:
    case LIST_CIRCLE:
    case LIST_SQUARE:
    case LIST_TREE_LINE: return tool::ustring();
    case LIST_DECIMAL: return decimal(n, true);
    case LIST_LOWER_ROMAN:
    case LIST_UPPER_ROMAN: return tool::ustring(tool::to_roman(u, type == LIST_UPPER_ROMAN) + tool::make_slice("."));
    case LIST_LOWER_ALPHA:
    case LIST_UPPER_ALPHA: return tool::ustring(tool::to_alpha(u, type == LIST_UPPER_ALPHA) + tool::make_slice("."));
    case LIST_INDEX: return decimal(n, false);
    default: break;
  }
  // A character code; one outside Unicode shows nothing.
  if (type < 0 || type > 0x10FFFF) return tool::ustring();
  char16_t units[2];
  int k = 0;
  if (type >= 0x10000) {
    units[k++] = char16_t(0xD800 + ((type - 0x10000) >> 10));
    units[k++] = char16_t(0xDC00 + ((type - 0x10000) & 0x3FF));
  } else {
    units[k++] = char16_t(type);
  }
  return tool::ustring(units, uint32_t(k));
}

// The ordinal last answered inside a numbering pass, so that the items of a
// long list painted in order each count back one item, not to the list's
// start.
struct list_numbering_pass::memo {
  tool::handle<element> item;
  int32_t type = 0;
  int number = 0;
};

namespace {

thread_local list_numbering_pass::memo* current_memo = nullptr;

}  // namespace

list_numbering_pass::list_numbering_pass() : outer(current_memo) { current_memo = new memo; }

list_numbering_pass::~list_numbering_pass() {
  delete current_memo;
  current_memo = outer;
}

int element::list_item_number(view* v) {
  element* list = parent_element();
  if (!list) return 0;
  const tool::int_v type = used_style_of(v, this).list_style_type;
  list_numbering_pass::memo* memo = current_memo;
  // Counting back over the run of list items of this item's type: an item
  // that gives its number with a non-zero "value" numbers the ones after
  // it, else the run counts on from the list's start.
  int counted = 0;
  int number = 0;
  bool found = false;
  // The walk reads the list's children in place: asking each item for its
  // previous sibling would find its place in the list again at every step.
  const tool::handle<node>* kids = list->children.head();
  int at = index();
  if (at < 0 || at >= list->children.size() || kids[at].ptr() != this) at = -1;
  for (element* e = this; e;) {
    const style& s = used_style_of(v, e);
    if (style_code(s.display) != DISPLAY_LIST_ITEM || s.list_style_type._v != type._v) break;
    if (e != this && memo && memo->item.ptr() == e && memo->type == type._v) {
      number = saturated(int64_t(memo->number) + counted);
      found = true;
      break;
    }
    const tool::ustring* value = e->attributes.value_of(symbol_v(ATTR_VALUE));
    const tool::marker_v given = value ? read_int_attribute(value->chars()) : tool::marker_v();
    if (given.val() != 0) {
      // The number given is the item's own: the list's start does not move
      // it.
      number = saturated(int64_t(given.val()) + counted);
      found = true;
      break;
    }
    ++counted;
    if (at < 0) {
      e = e->prev_element_sibling();
      continue;
    }
    e = nullptr;
    while (!e && --at >= 0)
      if (kids[at]->is_element()) e = static_cast<element*>(kids[at].ptr());
  }
  if (!found) {
    const tool::marker_v start = read_int_attribute(list->attributes.get(symbol_v(ATTR_START)).chars());
    number = saturated(int64_t(start.is_defined() ? start.val() : 1) + counted - 1);
  }
  if (memo) {
    memo->item = this;
    memo->type = type._v;
    memo->number = number;
  }
  return number;
}

void element::draw_list_item_marker(view* v, gool::graphics* gx, point at) {
  if (!gx || !record_of(this)) return;
  const marker_place p = place_marker(v, this, at);
  switch (p.kind) {
    case marker_place::IMAGE:
      gx->draw_image_in_rect(
          p.image, gool::rectf(float(p.box.p1.x), float(p.box.p1.y), float(p.box.p2.x), float(p.box.p2.y)), 255);
      return;
    case marker_place::BULLET: {
      const gool::graphics::state_guard guard(gx);
      const float r = p.radius;
      if (p.type == LIST_DISC) {
        gx->set_fill_color(p.color);
        gx->set_stroke_color(gool::argb::transparent());
        gx->draw_ellipse(p.centre, gool::sizef(r, r), true, true);
      } else if (p.type == LIST_CIRCLE) {
        gx->set_fill_color(gool::argb::transparent());
        gx->set_stroke_width(1.0f);
        gx->set_stroke_color(p.color);
        gx->draw_ellipse(p.centre, gool::sizef(r, r), true, true);
      } else {
        const float q = r;
        gx->set_fill_color(p.color);
        gx->set_stroke_color(gool::argb::transparent());
        gx->draw_rect(gool::pointf(p.centre.x - q, p.centre.y - q), gool::sizef(2 * q, 2 * q), true, true);
      }
      return;
    }
    case marker_place::TEXT:
      if (p.text->is_text_block()) static_cast<text_block*>(p.text.ptr())->get_flow(v).color = gool::color_v(p.color);
      p.text->draw_content(v, gx, p.text_at, DRAW_IN_FLOW);
      return;
    case marker_place::TREE: draw_tree_line(v, gx, this, at, p.color); return;
    default: return;
  }
}

bool element::list_marker_rect(view* v, rect& out) {
  out = rect();
  if (!record_of(this) || !is_list_item(v, this)) return false;
  const marker_place p = place_marker(v, this, point());
  out = p.box;
  return !out.empty();
}

bool element::is_over_marker(view* v, point at) {
  rect box;
  return list_marker_rect(v, box) && box.contains(at);
}

}  // namespace html
