#include "engine/html/layout/text/html_text_flow_arrange.h"

#include <algorithm>

#include "engine/gool/gool_font.h"
#include "engine/gool/gool_text_reorder.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_fine_pixels.h"
#include "engine/html/layout/html_flex_distribution.h"
#include "engine/html/layout/text/html_text_analysis.h"
#include "engine/html/layout/text/html_text_block.h"
#include "engine/html/layout/text/html_text_flow_lines.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {
namespace tflow {

namespace {

enum : int { ALIGN_LEFT = 1, ALIGN_CENTER = 2, ALIGN_RIGHT = 3, ALIGN_JUSTIFY = 4 };
enum : int { LEFT = 0, TOP = 1, RIGHT = 2, BOTTOM = 3 };
constexpr char16_t placeholder_char = 0x2009;

// The vertical alignment of an element's own style, baseline when not set.
kw::vertical_align valign_of(view* v, element* el) {
  return kw::vertical_align(used_style_of(v, el).vertical_align_code());
}

// A length as a fixed item or, in "*" units, a flexible one.
void add_length(flex_distribution& fd, view* v, element* el, const length_v& l, gool::geom::size_t<int> base) {
  if (l.unit == unit_type::sp)
    fd.add(0, tool::int_v(), l.flex_weight());
  else
    fd.add(pixels(v, el, l, base).width(), tool::int_v(), 0);
}

bool declared(const length_v& l) { return l.is_defined() && !l.is_keyword(LK_AUTO) && !l.is_keyword(LK_NONE); }

// The ascent and descent a text run's style gives a line, and the band's
// exact height in 64ths (fraction: what lies beyond ascent plus descent).
struct text_metrics {
  int ascent = 0;
  int descent = 0;
  int fraction = 0;
};

text_metrics measure_text(view* v, element* el, const style& s, const gool::font* font) {
  text_metrics m;
  if (font) {
    m.ascent = font->ascent;
    m.descent = font->descent;
  }
  const length_v& lh = s.line_height;
  if (lh.unit == unit_type::number) {
    // A multiple of the font size: the capitals are centred in the line.
    const float size = font ? font->size : 0;
    const float cap = font ? float(font->cap_height) : 0;
    const float line = float(lh.num()) / 1000.0f * size;
    const float g = line - cap;
    m.ascent = int(g / 2 + cap);
    m.descent = int(g / 2);
  } else if (lh.is_defined() && lh.unit != unit_type::keyword) {
    // A percentage (a unitless number is stored as one) is of the font
    // size, as for the text inputs' lines: of the font's natural height
    // it would make "1.2" a sixth taller than the size asks. The band is
    // the exact length rounded; the lines below keep the exact one.
    const int size = font ? int(font->size + 0.5f) : m.ascent + m.descent;
    const float exact = lh.unit == unit_type::pr && font ? float(double(lh.num()) / 100000.0 * double(font->size))
                                                         : pixels(v, el, lh, gool::geom::size_t<int>(0, size)).eval_y();
    const int64_t band = fine::of(double(exact));
    const int h = fine::whole(band);
    m.ascent += (h - m.ascent - m.descent) / 2;
    m.descent = h - m.ascent;
    m.fraction = fine::fraction(band);
  }
  if (s.baseline_shift.is_defined() && s.baseline_shift.unit != unit_type::keyword) {
    const int shift = pixels(v, el, s.baseline_shift, gool::geom::size_t<int>(0, m.ascent + m.descent)).height();
    const int total = m.ascent + m.descent;
    m.ascent -= shift;
    m.descent = total - m.ascent;
  }
  return m;
}

// The line box being measured.
struct line_box {
  int ascent = -1000;
  int descent = -1000;
  int tallest = 0;  // the tallest top-, middle- or bottom-aligned piece
  bool top = false, middle = false, bottom = false;
  // The band's exact height beyond ascent plus descent, in 64ths: kept
  // while one piece's band spans the whole of it (the pieces of one
  // style, the commonest line), 0 once two pieces make it up.
  int fraction = 0;

  void on_baseline(int a, int d, int f = 0) {
    if (a == ascent && d == descent)
      fraction = f > fraction ? f : fraction;
    else if (a >= ascent && d >= descent)
      fraction = f;
    else if (a > ascent || d > descent)
      fraction = 0;
    if (a > ascent) ascent = a;
    if (d > descent) descent = d;
  }
  void aligned(int h, bool& flag) {
    if (h > tallest) tallest = h;
    flag = true;
  }
  // A piece of height h aligned by va (text pieces and boxes alike
  // for top, middle and bottom).
  bool by_alignment(kw::vertical_align va, int h) {
    switch (va) {
      case kw::vertical_align::top:
      case kw::vertical_align::text_top: aligned(h, top); return true;
      case kw::vertical_align::middle: aligned(h, middle); return true;
      case kw::vertical_align::bottom:
      case kw::vertical_align::text_bottom: aligned(h, bottom); return true;
      default: return false;
    }
  }
  // The aligned pieces taller than the baseline band grow it.
  void finish() {
    if (tallest <= ascent + descent) return;
    fraction = 0;
    if (middle || (top && bottom) || (!top && !bottom)) {
      ascent += (tallest - ascent - descent) / 2;
      descent = tallest - ascent;
    } else if (top) {
      descent = tallest - ascent;
    } else {
      ascent = tallest - descent;
    }
  }
};

// Places an inline element of the line vertically by its vertical-align.
void place_vertically(view* v, element* e, element* el, const text_line& line) {
  el->set_height(v, el->used_height_in_flow(v, 0));
  const box_insets edges = el->box_edges(v);
  const int margin_h = el->margin_box(v).height();
  int y;
  switch (valign_of(v, el)) {
    case kw::vertical_align::auto_:
    case kw::vertical_align::sub:
    case kw::vertical_align::super:
    case kw::vertical_align::baseline: {
      int a = 0, d = 0, h = 0;
      el->inline_metrics(v, a, d, h);
      const int s = el->vertical_shift(v, e);
      y = line.y + line.baseline - (h > a + d ? h : a) + s + edges.top;
      break;
    }
    case kw::vertical_align::top:
    case kw::vertical_align::text_top: y = line.y + edges.top; break;
    case kw::vertical_align::middle: y = line.y + (line.height - margin_h) / 2 + edges.top; break;
    case kw::vertical_align::bottom:
    case kw::vertical_align::text_bottom: y = line.y + line.height - el->dim().y - edges.bottom; break;
    case kw::vertical_align::text_middle: {
      int t;
      if (margin_h < line.height) {
        element* parent = el->parent_element();
        const gool::font* pf = parent ? v->get_font(parent->get_style(v)) : nullptr;
        t = line.baseline - (pf ? pf->x_height : 0) / 2 - margin_h / 2;
        if (t + margin_h > line.height) t = line.height - margin_h;
      } else {
        t = (line.height - margin_h) / 2;
      }
      y = line.y + t + edges.top;
      break;
    }
    default: return;
  }
  el->set_pos_y(y);
}

// Whether the character before `end` on the line from `start` is the line
// break box that ends it (a BR's object).
bool ends_with_line_break(const text_flow& f, view* v, const text_pos& start, uint32_t end) {
  text_pos at = start;
  f.seek(at, end - 1);
  const element* el = f.inline_element_at(v, at);
  return el && el->is_line_break_box();
}

}  // namespace

int resolve_text_align(const style& s) {
  const bool rtl = style_code(s.direction) == 1;
  const bool mirrored = s.maps_left_to_right();
  switch (style_code(s.text_align)) {
    case 1:  // left
      return mirrored ? ALIGN_RIGHT : ALIGN_LEFT;
    case 3:  // right
      return mirrored ? ALIGN_LEFT : ALIGN_RIGHT;
    case 2: return ALIGN_CENTER;
    case 4: return ALIGN_JUSTIFY;
    case 5:  // start
      return style_code(s.direction) == 0 ? ALIGN_LEFT : ALIGN_RIGHT;
    case 6:  // end
      return rtl ? ALIGN_LEFT : ALIGN_RIGHT;
    default: return rtl ? ALIGN_RIGHT : ALIGN_LEFT;
  }
}

namespace {
// An out-of-flow box whose display is no inline one: its static place is
// that of the block it would have been.
bool placed_as_block(view* v, element* el) {
  const auto d = keyword_code<kw::display>(used_style_of(v, el).display);
  return d != kw::display::inline_ && d != kw::display::inline_block && d != kw::display::inline_table &&
         d != kw::display::contents;
}

// An out-of-flow box's static place (x, y) is its margin edge: its content
// stands inside its margin, border and padding, as that of a block's child
// placed out of the flow does (its edges measured against the block).
void set_static_place(view* v, element* e, element* el, int x, int y) {
  if (el->ldata && el->ldata.ptr() != element::null_layout_data()) {
    el->measure_horizontal_edges(v, e->dim());
    el->measure_vertical_edges(v, e->dim());
    const box_insets edges = el->box_edges(v);
    x += edges.left;
    y += edges.top;
  }
  el->set_position(x, y);
}
}  // namespace

int inline_box_valign(const style& s) {
  int flex = s.height.flex_weight();
  for (int side : {TOP, BOTTOM})
    flex += s.margin[side].flex_weight() + s.padding[side].flex_weight() + s.used_border_width(side).flex_weight();
  if (flex != 0) return int(kw::vertical_align::middle);
  const auto d = keyword_code<kw::display>(s.display);
  if (d != kw::display::inline_block && d != kw::display::inline_table && d != kw::display::inline_ &&
      d != kw::display::contents)
    return int(kw::vertical_align::middle);
  return s.vertical_align_code();
}

void reorder_runs(const text_flow& f, uint32_t first, uint32_t count, run_order& order) {
  order.size(count);
  gool::tflow::reorder_runs(tool::slice<text_run>(f.runs.head(), uint32_t(f.runs.size())), first, count, order.view());
}

void justify(text_flow& f, view* v, element* e, int x1, int x2, const text_pos& start, const text_pos& end) {
  const uint32_t g1 = f.glyph_of(start), g2 = f.glyph_of(end);
  const int width = x2 - x1;
  if (g1 == g2 || width <= 0) return;
  tool::array<uint32_t> spaces;
  for (text_pos c = start; c.pos < end.pos && c.pos < uint32_t(f.text.size());) {
    if (f.breakpoints[c.pos].is_whitespace()) spaces.push(f.glyph_of(c));
    const uint32_t was = c.pos;
    f.next_cluster(c);
    if (c.pos <= was) break;
  }
  if (spaces.size() == 0) return;
  const float used =
      text_flow::sum_advances(int(g1), int(g2), tool::slice<float>(f.advances.head(), uint32_t(f.advances.size())));
  const float extra = (float(width) - used) / float(spaces.size());
  style* s = e->get_style(v);
  const gool::font* font = v && s ? v->get_font(s) : nullptr;
  if (extra <= 0 || extra > (font ? font->size : 0)) return;
  for (uint32_t g : spaces)
    if (g < uint32_t(f.advances.size())) f.set_placing_advance(g, f.placing_advances()[g] + extra);
}

void distribute_flex(text_flow& f, view* v, element* e, int x1, int x2, tool::slice<flex_inline> flex_items,
                     float line_width) {
  const int per_element = 7;
  flex_distribution fd(per_element * int(flex_items.length));
  const gool::geom::size_t<int> base = e->dim();
  int free_space = int(float(x2 - x1) - line_width);
  for (const flex_inline& item : flex_items) {
    element* el = item.elem.ptr();
    const style& cs = used_style_of(v, el);
    fd.add_gap(to_gap(v, el, cs.margin[LEFT], base, true));
    fd.add(pixels(v, el, cs.used_border_width(LEFT), base).width(), tool::int_v(), 0);
    fd.add_gap(to_gap(v, el, cs.padding[LEFT], base, true));
    if (declared(cs.width))
      add_length(fd, v, el, cs.width, base);
    else if (declared(cs.min_width))
      add_length(fd, v, el, cs.min_width, base);
    else
      fd.add(el->min_content_width(v), tool::int_v(el->max_content_width(v)), 1000);
    fd.add_gap(to_gap(v, el, cs.padding[RIGHT], base, true));
    fd.add(pixels(v, el, cs.used_border_width(RIGHT), base).width(), tool::int_v(), 0);
    fd.add_gap(to_gap(v, el, cs.margin[RIGHT], base, true));
    free_space += el->horizontal_frame(v) + el->used_width(v, gool::geom::size_t<int>());
  }
  fd.distribute(free_space, true);
  int index = 0;
  for (const flex_inline& item : flex_items) {
    element* el = item.elem.ptr();
    int parts[per_element];
    int sum = 0;
    for (int& p : parts) sum += p = fd.value_at(index++);
    const float_box_watch watch(el);
    el->ensure_layout(v);
    layout_data* d = el->ldata.ptr();
    d->margin.left = parts[0];
    d->outer_border.left = int16_t(parts[1]);
    d->outer_padding.left = parts[2];
    el->set_width(v, parts[3]);
    d = el->ldata.ptr();
    d->outer_padding.right = parts[4];
    d->outer_border.right = int16_t(parts[5]);
    d->margin.right = parts[6];
    f.set_placing_advance(item.glyph, float(sum));
  }
}

bool arrange_line(text_flow& f, view* v, element* e, bool collapse, int y, int x1, int x2, float line_width,
                  tool::slice<flex_inline> flex_items, const text_pos& start, const text_pos& end,
                  int64_t& line_pitch) {
  const uint32_t len = f.text.size();
  // 1. The line's runs, in visual order.
  uint32_t last = end.run;
  if (last >= uint32_t(f.runs.size()) || end.pos <= f.runs[last].start) last = last > 0 ? last - 1 : 0;
  const uint32_t count = f.runs.size() && last >= start.run ? last - start.run + 1 : 0;
  run_order order;
  reorder_runs(f, start.run, count, order);

  // 2. Trailing white space is not placed where white space collapses.
  uint32_t trim = end.pos;
  if (collapse && !(len > 0 && f.text[len - 1] == placeholder_char))
    while (trim > start.pos && f.is_space(trim - 1)) --trim;
  text_pos words_end = start;  // what justification stretches
  f.seek(words_end, trim);
  // A trailing space that carries the edges of an inline element (one
  // whose text ends in a space at the line's end) stays on the line with
  // their room as its whole advance, so that the element's box closes
  // after its last word.
  for (uint32_t p = end.pos; p > trim; --p) {
    const uint32_t g = f.glyph_at(p - 1);
    if (!f.is_space(p - 1) || f.text[int(p - 1)] == u'\t' || f.text_room(g) <= 0) continue;
    for (uint32_t q = trim; q < p; ++q) {
      const uint32_t h = f.glyph_at(q);
      f.set_placing_advance(h, f.text_room(h));
    }
    trim = p;
    break;
  }
  text_pos trim_end = start;
  f.seek(trim_end, trim);
  // The empty inline elements that close the line (their zero-width
  // pieces) and the line break box that ends it keep their place; the
  // white space before them is trailing white space all the same.
  uint32_t blank = trim;
  if (collapse) {
    if (blank > start.pos && ends_with_line_break(f, v, start, blank)) --blank;
    while (blank > start.pos && f.text[int(blank - 1)] == empty_inline_char) --blank;
  }
  uint32_t spaces = blank;
  if (blank < trim)
    while (spaces > start.pos && f.is_space(spaces - 1)) --spaces;
  text_pos spaces_end = start;
  f.seek(spaces_end, spaces);
  // White space that collapses is not placed at the line's start either,
  // floats and positioned boxes before it included: they stand outside
  // the line, so a line of nothing else holds no text at all.
  text_pos lead = start;
  if (collapse) {
    while (lead.pos < trim) {
      const bool space = space_collapses_at_line_start(f, v, lead);
      element* at = space || f.is_space(lead.pos) ? nullptr : f.inline_element_at(v, lead);
      if (!space && !(at && (at->float_side(v) != 0 || at->is_out_of_flow(v)))) break;
      text_pos next = lead;
      f.next_cluster(next);
      if (next.pos <= lead.pos) break;
      lead = next;
    }
  }

  // 3-4. Flexible elements, then alignment.
  if (flex_items.length) distribute_flex(f, v, e, x1, x2, flex_items, line_width);
  const style& es = used_style_of(v, e);
  float x = float(x1);
  // A line wider than its range (a word taken although it overflows) is
  // aligned to its start, so that it overflows at its end and never before
  // the range's start.
  const bool overflows = line_width > float(x2 - x1);
  const int align = overflows ? (style_code(es.direction) == 1 ? ALIGN_RIGHT : ALIGN_LEFT) : resolve_text_align(es);
  switch (align) {
    case ALIGN_RIGHT: x = float(x2) - line_width; break;
    case ALIGN_CENTER: {
      // Less than a pixel of room is what rounding a box sized to its
      // lines up to whole pixels leaves (a caption, a shrink-to-fit box):
      // the line stays where it starts, as in a box of its exact width.
      const float room = float(x2 - x1) - line_width;
      if (room >= 1) x = float(x1) + room / 2;
      break;
    }
    case ALIGN_JUSTIFY:
      // The last line is not stretched; a right-to-left one is aligned
      // right.
      if (end.pos >= len) {
        if (style_code(es.direction) == 1) x = float(x2) - line_width;
      } else {
        justify(f, v, e, x1, x2, start, words_end);
      }
      break;
    default: break;
  }

  // 5. A piece per run.
  line_box box;
  const uint32_t line_index = f.lines.size();
  int first_piece = -1, last_piece = -1;
  auto text_valign = kw::vertical_align::baseline;
  style* prev_style = nullptr;
  gool::font* prev_font = nullptr;
  text_metrics m;
  int placed = 0;
  const tool::slice<char16_t> text(f.text.head(), len);
  // Out-of-flow boxes of a block display placed after content of the line:
  // their static place is below it.
  tool::array<element*> below_line;
  // The logical width before each piece of a stretch cut into several.
  tool::array<float> split_before;
  for (uint32_t k = 0; k < order.size(); ++k) {
    text_run& r = f.runs[order[k]];
    if (!r.node) break;
    element* el = run_element(r);
    if (!el) break;
    uint32_t g0 = r.first_glyph, g1 = r.first_glyph + r.glyph_count;
    float w = 0;
    if (r.is_object(text)) {
      if (el->is_out_of_flow(v)) {
        // A box that would have been a block starts its static place at
        // the line's start edge, below the line when content comes before
        // it there; an inline one stands where the line has come to.
        if (placed_as_block(v, el)) {
          set_static_place(v, e, el, x1, y);
          if (first_piece >= 0 || placed > 0) below_line.push(el);
        } else {
          set_static_place(v, e, el, int(x), y);
        }
        continue;
      }
      if (el->float_side(v) != 0) continue;
      int a = 0, d = 0, h = 0;
      el->inline_metrics(v, a, d, h);
      const auto va = kw::vertical_align(inline_box_valign(used_style_of(v, el)));
      if (el->is_br()) {
        // A BR takes no width and gives its line the band of text in its
        // style, as a line holding nothing but it still has one.
        style* bs = el->get_style(v);
        const text_metrics bm = measure_text(v, el, bs ? *bs : *null_style(), bs ? v->get_font(bs) : nullptr);
        box.on_baseline(bm.ascent, bm.descent, bm.fraction);
      } else if (va == kw::vertical_align::baseline) {
        box.on_baseline(a, d);
      } else if (va == kw::vertical_align::sub || va == kw::vertical_align::super) {
        const int s = el->vertical_shift(v, e);
        box.on_baseline(a - s, d + s);
      } else if (!box.by_alignment(va, h)) {
        if (h > box.tallest) box.tallest = h;
      }
      // The edges of the inline elements opening or closing at the box
      // stand beside it.
      float left = 0, right = 0;
      if (!el->is_br()) f.object_room(g0, left, right);
      el->set_margin_box_x(v, int(x + left));
      w = el->is_br() ? 0.0f : float(el->margin_box(v).width()) + left + right;
      f.set_placing_advance(g0, w);
      ++placed;
    } else {
      node* before = run_node(r);
      style* s = run_style(r, v);
      TOOL_ASSERT(before == run_node(r) && "before == after");
      gool::font* font = run_font(r, v);
      if (s != prev_style || font != prev_font) {
        // The band comes from the style's own font; with `line-height:
        // normal` a fallback font the run's characters were found in (a
        // CJK or emoji face) grows it by its own ascent and descent, as the
        // desktop's browsers do, so that its glyphs do not crowd the lines
        // around them.
        const gool::font* own = s ? v->get_font(s) : font;
        m = measure_text(v, el, s ? *s : *null_style(), own);
        const length_v& lh = (s ? s : null_style())->line_height;
        if (font && own && font != own && (!lh.is_defined() || lh.unit == unit_type::keyword)) {
          m.ascent = std::max(m.ascent, font->ascent);
          m.descent = std::max(m.descent, font->descent);
        }
        prev_style = s;
        prev_font = font;
      }
      text_valign = el == e ? kw::vertical_align::baseline : valign_of(v, el);
      if (start.run == order[k] && start.pos > r.start) g0 = f.glyph_of(start);
      if (lead.pos > start.pos && lead.pos > r.start) g0 = lead.pos >= r.start + r.length ? g1 : f.glyph_of(lead);
      // The line ends inside this run, or ended in an earlier one (its
      // trailing white space reaching back over this run).
      if (trim < r.start + r.length)
        g1 = trim <= r.start ? g0 : f.glyph_of(trim_end);
      else if (spaces < blank && r.start < blank && spaces < r.start + r.length)
        g1 = spaces <= r.start ? g0 : f.glyph_of(spaces_end);
      if (g1 < g0) g1 = g0;
      const bool carriage_return = r.length == 1 && r.start < len && f.text[r.start] == u'\r';
      if (g1 == g0 && !carriage_return) continue;
      if (!box.by_alignment(text_valign, m.ascent + m.descent)) {
        if (el != e) {
          const int s = el->vertical_shift(v, e);
          box.on_baseline(m.ascent - s, m.descent + s, m.fraction);
        } else {
          box.on_baseline(m.ascent, m.descent, m.fraction);
        }
      }
      w = text_flow::sum_advances(int(g0), int(g1), f.placing_advances());
    }
    glyph_run piece;
    piece.valign = uint8_t(text_valign);
    piece.node = r.node;
    piece.mark_style = r.mark_style;
    piece.font = r.font;
    piece.bidi_level = uint8_t(r.level());
    piece.sideways = r.is_sideways();
    piece.mark = r.mark;
    piece.line = line_index;
    // A stretch longer than a piece holds becomes consecutive pieces, each
    // placed where its glyphs stand: in visual order, the last glyphs of a
    // right-to-left stretch leftmost.
    const uint32_t most = text_flow::split_piece_glyphs;
    const uint32_t parts = g1 - g0 > most ? (g1 - g0 + most - 1) / most : 1;
    if (parts > 1) {
      split_before.size(int(parts));
      float before = 0;
      for (uint32_t k = 0; k < parts; ++k) {
        const uint32_t a = g0 + k * most, b = a + most < g1 ? a + most : g1;
        split_before[int(k)] = before;
        before += text_flow::sum_advances(int(a), int(b), f.placing_advances());
      }
    }
    for (uint32_t p = 0; p < parts; ++p) {
      const uint32_t k = r.is_rtl() ? parts - 1 - p : p;
      const uint32_t a = g0 + k * most, b = parts > 1 && a + most < g1 ? a + most : g1;
      const float before = parts > 1 ? split_before[int(k)] : 0;
      piece.x = r.is_rtl() ? x + w - before : x + before;
      piece.first_glyph = a;
      piece.glyph_count = b - a;
      const int index = f.add_glyph_run(piece);
      if (first_piece < 0) first_piece = index;
      last_piece = index;
    }
    x += w;
  }

  // Every line of document text that holds something stands on the strut
  // of the block's own font and line-height, as a line of its own text
  // would: a line of nothing but an inline block, or of smaller text, is no
  // lower. A control's parts (a block with a behavior: the box a check
  // mark is drawn in) keep the lines their own pieces make.
  if ((first_piece >= 0 || placed > 0) && !e->behaviors) {
    const style& es = used_style_of(v, e);
    const text_metrics sm = measure_text(v, e, es, v->get_font(const_cast<style*>(&es)));
    box.on_baseline(sm.ascent, sm.descent, sm.fraction);
  }

  // 6-7. The line box and its record. The one line of a block that holds
  // one empty text (an editor's empty line or field, keeping the caret's
  // place) is as high as a line of the block's own text would be, so the
  // empty editor is one line high and its caret has a height. A block with
  // no text at all (empty generated content) has no line to show.
  const bool empty_text = e->is_text_block() && static_cast<text_block*>(e)->has_only_empty_text();
  if (empty_text && f.is_placeholder() && box.ascent == -1000 && box.tallest == 0) {
    const style& es = used_style_of(v, e);
    const text_metrics bm = measure_text(v, e, es, v->get_font(const_cast<style*>(&es)));
    box.on_baseline(bm.ascent, bm.descent, bm.fraction);
  }
  box.finish();
  text_line line;
  line.y = y;
  line.baseline = box.ascent;
  line.height = box.ascent + box.descent;
  // A line without pieces names an empty range just past the pieces so far.
  line.first_glyph_run = first_piece >= 0 ? first_piece : int32_t(f.glyph_runs.size());
  line.last_glyph_run = first_piece >= 0 ? last_piece : line.first_glyph_run - 1;
  line.start = start.pos;
  line.end = end.pos;
  line.page = 0;
  line.top_fraction = 0;
  f.add_line(line);
  line_pitch = fine::of(line.height, line.height > 0 ? box.fraction : 0);
  for (element* b : below_line) set_static_place(v, e, b, x1, y + line.height);

  // 8. The inline elements stand in the line by their vertical alignment.
  for (uint32_t k = 0; k < order.size() && placed > 0; ++k) {
    text_run& r = f.runs[order[k]];
    if (!r.node) break;
    element* el = run_element(r);
    if (!el) break;
    if (!r.is_object(text) || el->is_out_of_flow(v) || el->float_side(v) != 0) continue;
    place_vertically(v, e, el, line);
    --placed;
  }
  return true;
}

}  // namespace tflow
}  // namespace html
