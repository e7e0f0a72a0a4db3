#include "engine/html/layout/text/html_text_flow_lines.h"

#include <cmath>

#include "engine/gool/gool_font.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_fine_pixels.h"
#include "engine/html/layout/html_floats_ctx.h"
#include "engine/html/layout/text/html_text_analysis.h"
#include "engine/html/layout/text/html_text_flow_arrange.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {
namespace tflow {

namespace {

enum : int { WS_NORMAL = 0, WS_NOWRAP = 1, WS_PRE = 2, WS_PRE_WRAP = 3 };
enum : int { BREAK_MAY_NOT = 2, BREAK_MUST = 3 };
enum : int { FLOAT_LEFT = 1, FLOAT_RIGHT = 2 };
constexpr float no_limit = 10000.0f;
constexpr uint32_t default_tab_size = 8;

// The white-space, overflow-wrap and word-break flags of a style.
struct wrap_mode {
  bool wrap;         // lines wrap
  bool collapse;     // white space collapses
  bool break_words;  // a long word may be cut
  bool break_all;    // every cluster may start a new line

  explicit wrap_mode(const style& s) {
    const int ws = style_code(s.white_space);
    wrap = ws == WS_NORMAL || ws == WS_PRE_WRAP;
    collapse = ws == WS_NORMAL || ws == WS_NOWRAP;
    break_all = style_code(s.word_break) == 2;
    break_words = style_code(s.word_wrap) == 1 || break_all;
  }
};

style* style_of(view* v, element* e) { return e ? e->get_style(v) : nullptr; }

// Whether the text at the cursor may be cut to fit: a word is cut only
// where its own text wraps, so a "nowrap" or "pre" span keeps its words
// whole (it overflows) even when its block lets long words break.
bool wraps_at(text_flow& f, view* v, const text_pos& c) {
  if (c.run >= uint32_t(f.runs.size())) return true;
  const style* s = run_style(f.runs[c.run], v);
  return !s || wrap_mode(*s).wrap;
}

// Sizes an inline element of the flow of `block` for the view unless its
// layout is valid at the width it would get; answers the width of its
// margin box. Its percentage widths are of the block's content width, the
// width its lines are laid in (a picture of "max-width: 100%" narrows to
// it), as a block child's are of its container's.
int size_inline_element(view* v, element* block, element* el) {
  const gool::geom::size_t<int> d = el->dim();
  const int w = el->used_width(v, gool::geom::size_t<int>(block->dim().x, d.y));
  if (!el->has_valid_layout() || el->dim().x != w) {
    el->measure_horizontal_edges(v, d);
    el->measure_vertical_edges(v, d);
    el->set_width(v, w);
    el->set_height(v, el->used_height_in_flow(v, block->dim().x));
  }
  return el->margin_box(v).width();
}

// Whether a length measures the same whatever box it is taken of: a
// font-relative or absolute one.
bool base_free(const length_v& l) {
  switch (l.unit) {
    case unit_type::em:
    case unit_type::ex:
    case unit_type::rem:
    case unit_type::ch:
    case unit_type::px:
    case unit_type::in:
    case unit_type::cm:
    case unit_type::mm:
    case unit_type::pt:
    case unit_type::pc:
    case unit_type::dip: return true;
    default: return false;
  }
}

// How much wider than its exact width an inline element's margin box is
// for its parts being rounded to whole pixels one by one: the declared
// width (when the box has it; a percentage of the block's width, as the
// element was sized) and the horizontal margins, borders and paddings
// given as font-relative or absolute lengths.
float rounding_excess(view* v, element* block, element* el) {
  const style& s = used_style_of(v, el);
  const gool::geom::size_t<int> none(0, 0);
  float excess = 0;
  const auto add = [&](const length_v& l, gool::geom::size_t<int> base) {
    pixels p(v, el, l, base);
    excess += float(p.width()) - p.eval_x();
  };
  const gool::geom::size_t<int> container(block->dim().x, 0);
  const bool percent = s.width.unit == unit_type::pr;
  if ((base_free(s.width) || percent) && pixels(v, el, s.width, percent ? container : none).width() == el->dim().x)
    add(s.width, percent ? container : none);
  for (int side : {0, 2})
    for (const length_v* l : {&s.margin[side], &s.outer_padding_ref(side), &s.used_border_width_ref(side)})
      if (base_free(*l)) add(*l, none);
  return excess;
}

// How much wider than its whole-pixel width the block's exact content
// width is, when its width is a font-relative or absolute length it took
// (negative when it was rounded up); 0 otherwise.
float width_lost(view* v, element* e) {
  const style& s = used_style_of(v, e);
  if (!base_free(s.width)) return 0;
  pixels p(v, e, s.width, gool::geom::size_t<int>(0, 0));
  return p.width() == e->dim().x ? p.eval_x() - float(p.width()) : 0;
}

}  // namespace

void line_fill::clear() {
  x_range = gool::geom::range_t<int>();
  deferred_left.clear();
  deferred_right.clear();
  placed.clear();
  flex_items.clear();
  chunk_width = 0;
  line_width = 0;
}

float tab_stop_distance(float x, float interval, float space) {
  if (!(interval > 0)) return 0;
  float d = interval - std::fmod(x, interval);
  // A tab is never narrower than half a space, so that it can be seen.
  if (d < space / 2) d += interval;
  return d;
}

float tab_width(text_flow& f, view* v, element* e, const text_pos& line_start, const text_pos& from, const text_pos& to,
                bool place) {
  if (f.glyph_of(from) == f.glyph_of(to)) return 0;
  style* s = style_of(v, e);
  uint32_t tab_size = default_tab_size;
  if (s && s->tab_size.is_defined() && !s->tab_size.is_inherit())
    tab_size = s->tab_size._v > 0 ? uint32_t(s->tab_size._v) : 0;
  gool::font* font = v && s ? v->get_font(s) : nullptr;
  const float space = font ? font->space_advance() : 0;
  const float interval = float(tab_size) * space;
  const uint32_t len = f.text.size();
  // The line's advance up to each tab: the clusters as shaped, the tabs
  // before it up to their stops.
  float x = 0, total = 0;
  text_pos c = line_start;
  if (c.pos > from.pos) c = from;
  while (c.pos < to.pos && c.pos < len) {
    text_pos next = c;
    f.next_cluster(next);
    if (next.pos <= c.pos) break;
    float w;
    if (f.text[c.pos] == u'\t') {
      w = tab_stop_distance(x, interval, space);
      if (c.pos >= from.pos) {
        const uint32_t g = f.glyph_of(c);
        if (place) f.set_placing_advance(g, w);
        total += w;
      }
    } else {
      w = f.range_width(c, next);
    }
    x += w;
    c = next;
  }
  return total;
}

bool space_collapses_at_line_start(text_flow& f, view* v, const text_pos& c) {
  if (c.pos >= uint32_t(f.text.size()) || !f.is_space(c.pos) || c.run >= uint32_t(f.runs.size())) return false;
  text_pos next = c;
  f.next_cluster(next);
  if (next.pos <= c.pos) return false;
  gool::font* font = run_font(f.runs[c.run], v);
  return font && !(f.range_width(c, next) > font->space_advance() + 0.5f);
}

namespace {
// An empty inline element without edges (its zero-width piece) takes no
// place in a line, nor does the line break box that ends it: white space
// that collapses before either is still the line's trailing white space,
// which the line's width leaves out (a right-to-left line a BR ends after
// a space stands at its end edge, as one without the space does).
bool trails_space(const text_flow& f, const text_pos& at, const chunk& ch, bool collapse) {
  if (!collapse || ch.width != 0) return false;
  if (ch.inline_element) return ch.must_break && ch.inline_element->is_line_break_box();
  return at.pos < uint32_t(f.text.size()) && f.text[int(at.pos)] == empty_inline_char;
}
}  // namespace

bool next_chunk(text_flow& f, view* v, element* e, const text_pos& line_start, const text_pos& cursor, chunk& out,
                float limit, bool place_tabs) {
  out.width = out.space = out.rounding = 0;
  out.must_break = false;
  out.inline_element = nullptr;
  out.next = cursor;
  const uint32_t len = f.text.size();
  if (cursor.pos >= len) return false;

  if (element* el = f.inline_element_at(v, cursor)) {
    out.inline_element = el;
    if (!el->is_out_of_flow(v)) {
      // The edges of the inline elements opening or closing at the box
      // stand beside it.
      float left, right;
      f.object_room(f.glyph_of(cursor), left, right);
      out.width = float(size_inline_element(v, e, el)) + left + right;
      out.rounding = rounding_excess(v, e, el);
    }
    out.must_break = el->is_line_break_box();
    f.next_cluster(out.next);
    return true;
  }

  text_pos c = cursor;
  for (uint32_t taken = 0;; ++taken) {
    text_pos next = c;
    f.next_cluster(next);
    if (next.pos <= c.pos) f.seek(next, c.pos + 1);  // a cursor always moves on
    out.next = next;
    if (f.is_space(c.pos)) {
      float w = f.text[c.pos] == u'\t' ? tab_width(f, v, e, line_start, c, next, place_tabs) : f.range_width(c, next);
      // The edges of an inline element that ends (or starts) at the space
      // stay on the line when the space goes at its end: only the space's
      // own width trails.
      const float room = f.text[c.pos] == u'\t' ? 0.0f : f.text_room(f.glyph_of(c));
      if (room > 0 && room <= w) {
        out.width += out.space + room;
        out.space = 0;
        w -= room;
      }
      out.space += w;
    } else {
      // A tab that a back end does not analyse as white space still
      // reaches its tab stop, inside the chunk.
      const float w =
          f.text[c.pos] == u'\t' ? tab_width(f, v, e, line_start, c, next, place_tabs) : f.range_width(c, next);
      if (taken > 0 && out.width + w >= limit && wraps_at(f, v, c)) {
        out.next = c;
        return true;
      }
      // White space inside a chunk is part of its width.
      out.width += out.space + w;
      out.space = 0;
    }
    if (next.pos >= len) return true;
    switch (f.breakpoints[next.pos - 1].after()) {
      case BREAK_MAY_NOT:
        // An element after a position that may not break starts a chunk
        // of its own all the same.
        if (f.inline_element_at(v, next)) return true;
        c = next;
        continue;
      case BREAK_MUST: out.must_break = true; return true;
      default: return true;
    }
  }
}

bool fill_line(text_flow& f, view* v, element* e, bool wrap, int y, const text_pos& start, uint32_t end, bool forced,
               text_pos& line_end, line_fill& line, int rows) {
  line_end = start;
  if (start.pos >= end) return false;
  const style& s = used_style_of(v, e);
  const wrap_mode mode(s);
  // The first line's indent is taken from its start edge, wherever the
  // floats placed in the line leave it.
  const int indent = start.pos == 0 && s.text_indent.is_defined() ? pixels(v, e, s.text_indent, e->dim()).width() : 0;
  const auto indented = [&](gool::geom::range_t<int> r) {
    if (style_code(s.direction) == 1)
      r.end -= indent;
    else
      r.start += indent;
    return r;
  };
  line.x_range = indented(v->get_line_span(y, e, rows));

  float line_width = 0;
  float available = float(line.x_range.length());
  const float limit = mode.break_words ? (mode.break_all ? 1.0f : available) : no_limit;
  float last_space = 0;
  float line_rounding = 0;  // the rounding excess of the inline elements taken
  const float lost = width_lost(v, e);
  int count = 0;
  // The chunks of the line's own content: a float and white space that
  // collapses away hold no place in the line, so a float met before any
  // content is placed beside the earlier floats (or below them), never
  // below the line.
  int content = 0;
  text_pos cursor = start;
  while (cursor.pos < end) {
    if (content == 0 && mode.collapse && space_collapses_at_line_start(f, v, cursor)) {
      // White space before the line's content collapses away (the line
      // arranged drops it too).
      text_pos next = cursor;
      f.next_cluster(next);
      if (next.pos <= cursor.pos) break;
      cursor = next;
      continue;
    }
    chunk ch;
    if (!next_chunk(f, v, e, start, cursor, ch, limit)) break;
    line.chunk_width = ch.width;
    element* el = ch.inline_element;
    if (el) {
      if (el->is_positioned(v)) {
        el->register_positioned(v);
      } else if (el->is_out_of_flow(v)) {
        cursor = ch.next;
        continue;
      }
      const int side = el->float_side(v);
      if (side == FLOAT_LEFT || side == FLOAT_RIGHT) {
        const int w = el->margin_box(v).width();
        const bool waiting = line.deferred_left.size() > 0 || line.deferred_right.size() > 0;
        // The white space before it would end the line were the float
        // to wait below it: it takes no room from the float.
        if ((content > 0 && float(w) + line_width - last_space > float(line.x_range.length())) || waiting) {
          (side == FLOAT_LEFT ? line.deferred_left : line.deferred_right).push(el);
        } else {
          line.x_range = indented(side == FLOAT_LEFT ? v->push_left_float(el, y, e) : v->push_right_float(el, y, e));
          line.placed.push(el);
          ++count;
        }
        if (float(line.x_range.length()) < available) available = float(line.x_range.length());
        cursor = ch.next;
        continue;
      }
    }
    // The inline elements' whole-pixel widths may sum to more than the
    // line although their exact widths fit the block's exact width: the
    // line takes them then (to within a 64th, the float sums' error).
    // An empty inline element standing after the line's trailing white
    // space fits where the line without that white space does.
    const bool trailing = trails_space(f, cursor, ch, mode.collapse);
    const float over = (trailing ? line_width - last_space : line_width) + ch.width - available;
    const float excess = line_rounding + ch.rounding;
    if (wrap && over > 0 && !(excess > 0 && over - excess <= lost + 1.0f / 64)) {
      if (count == 0 && forced) {
        // Taken although it overflows: it still counts in the line's
        // width, so that alignment sees it.
        ++count;
        ++content;
        line_width += ch.width + ch.space;
        last_space = ch.space;
        cursor = ch.next;
      }
      break;
    }
    if (el && el->flex_width_sum(v) != 0) line.flex_items.push(flex_inline{el, f.runs[cursor.run].first_glyph});
    ++count;
    if (el || ch.width > 0 || !mode.collapse) ++content;
    line_width += ch.width + ch.space;
    line_rounding += ch.rounding;
    last_space = trailing ? last_space + ch.space : ch.space;
    cursor = ch.next;
    if (ch.must_break) break;
  }
  line_end = cursor;
  line.line_width = line_width - last_space;
  return count > 0;
}

int layout_lines(text_flow& f, view* v, element* e) {
  TOOL_ASSERT(!f.is_initializing);
  const initializing_scope hold(f);
  f.glyph_runs.clear();
  f.lines.clear();
  // Percentage edges of inline elements are of the width the lines are
  // laid in.
  f.fit_inline_edges(v, e, e->dim().x);
  f.glyphs_shaped();
  const uint32_t len = f.text.size();
  if (len == 0) return 0;
  text_pos s;
  f.seek(s, 0);
  // The lines start where the box's exact top lies below its whole one;
  // the height kept is the exact one, from that top.
  int fraction = 0;
  const int bottom = layout_line_range(f, v, e, f.inner_top(), s, len, &fraction, f.top_fraction) + f.inner_bottom();
  f.height_fraction = int8_t(fraction - f.top_fraction);
  f.soft_breaks = count_soft_breaks(f, 0, f.lines.size());
  return bottom;
}

int count_soft_breaks(const text_flow& f, int from, int to) {
  const uint32_t len = uint32_t(f.text.size());
  int n = 0;
  for (int i = from; i < to; ++i) {
    const uint32_t end = f.lines[i].end;
    if (end < len && end > 0 && f.text[int(end - 1)] != u'\n') ++n;
  }
  return n;
}

bool lines_hold_at(const text_flow& f, view* v, element* e, int box_width) {
  const style& s = used_style_of(v, e);
  if (!f.plain || f.lines.size() == 0 || f.soft_breaks != 0 || !f.intrinsics_known) return false;
  if (resolve_text_align(s) != 1 || s.text_indent.is_defined()) return false;
  if (!wrap_mode(s).wrap || box_width >= f.lines_width) return true;
  const int available =
      box_width - f.inner_border.left - f.inner_padding.left - f.inner_border.right - f.inner_padding.right;
  return !(f.intrinsics.widest_line - float(available) > 0);
}

int layout_line_range(text_flow& f, view* v, element* e, int y, const text_pos& from, uint32_t to, int* fraction,
                      int start_fraction) {
  const wrap_mode mode(used_style_of(v, e));
  text_pos s = from;
  line_fill line;
  // The lines' pitches are summed exactly; each line's top is rounded
  // from the sum.
  int64_t pen = fine::of(y) + start_fraction;
  // The rows the line is fitted beside the floats over: its top row first,
  // then, when the line came out taller and a float lower down narrows
  // it, all its rows.
  int rows = 1;
  while (s.pos < to) {
    y = fine::whole(pen);
    line.clear();
    text_pos line_end;
    if (!fill_line(f, v, e, mode.wrap, y, s, to, false, line_end, line, rows)) {
      // Nothing fitted beside the floats: try again below them, taking
      // the first chunk whatever its width.
      const int below = v->next_fit_y(e, y, int(line.chunk_width + 0.5f));
      if (below != y) pen = fine::of(below);
      y = below;
      line.clear();
      fill_line(f, v, e, mode.wrap, y, s, to, true, line_end, line, rows);
    }
    if (line_end.pos <= s.pos) break;  // never loops in place
    int64_t pitch = 0;
    const int lines_before = f.lines.size(), runs_before = f.glyph_runs.size();
    if (!arrange_line(f, v, e, mode.collapse, y, line.x_range.start, line.x_range.end, line.line_width,
                      tool::slice<flex_inline>(line.flex_items.head(), uint32_t(line.flex_items.size())), s, line_end,
                      pitch))
      break;
    if (rows == 1 && fine::whole(pitch) > 1) {
      // A float that starts below the line's top but above its bottom
      // would lie under its content: the line is laid again beside it
      // (once; what the second try gives stands).
      const int h = fine::whole(pitch);
      const gool::geom::range_t<int> top_row = v->get_line_span(y, e), all_rows = v->get_line_span(y, e, h);
      if (top_row.start != all_rows.start || top_row.end != all_rows.end) {
        f.lines.size(lines_before);
        f.glyph_runs.size(runs_before);
        // The floats of this line are placed again as they are met, each
        // where the floats before it then leave room.
        if (floats_ctx* ctx = v->get_bfc_floats())
          for (int i = line.placed.size() - 1; i >= 0; --i) ctx->remove(line.placed[i].ptr());
        rows = h;
        continue;
      }
    }
    // The exact top, so that an edit can move the lines below it as this
    // sum would have placed them.
    if (f.lines.size()) f.lines.last().top_fraction = int16_t(pen - fine::of(y));
    pen += pitch;
    rows = 1;
    y = fine::whole(pen);
    for (const tool::handle<element>& fl : line.deferred_left) v->push_left_float(fl.ptr(), y, e);
    for (const tool::handle<element>& fl : line.deferred_right) v->push_right_float(fl.ptr(), y, e);
    s = line_end;
  }
  if (fraction) *fraction = fine::fraction(pen);
  return y;
}

text_flow::extent_count measure_extent(text_flow& f, view* v, element* e, uint32_t from, uint32_t to) {
  text_flow::extent_count out;
  if (f.runs.size() == 0) return out;
  const wrap_mode mode(used_style_of(v, e));
  auto count = [](float w, float& widest, int& n) {
    if (w > widest) {
      widest = w;
      n = 1;
    } else if (w == widest) {
      ++n;
    }
  };
  text_pos line_start;
  f.seek(line_start, from);
  text_pos cursor = line_start;
  float line = 0, space = 0;
  // The first line starts after its indent, as the lines place it; a
  // percentage of a width not known yet counts nothing. The indent stands
  // before the first line's first chunk wherever the lines break, so that
  // chunk's least width holds it too.
  const style& es = used_style_of(v, e);
  if (from == 0 && es.text_indent.is_defined())
    line = float(pixels(v, e, es.text_indent, gool::geom::size_t<int>()).width());
  float indent_left = line;
  chunk ch;
  while (cursor.pos < to && next_chunk(f, v, e, line_start, cursor, ch, no_limit, false)) {
    if (ch.next.pos <= cursor.pos) break;
    // An atomic inline box or a float counts with its margin box at its
    // least and at its widest, as a block child does, never as less than
    // the width it has at its widest; a control (sized by its behavior)
    // never as less than its content's least width either. A positioned
    // box counts for nothing.
    float least = ch.width, widest = ch.width;
    if (element* el = ch.inline_element) {
      if (el->is_out_of_flow(v) || el->is_br() || !el->ldata || el->ldata.ptr() == element::null_layout_data()) {
        least = widest = 0;
      } else {
        el->measure_horizontal_edges(v, gool::geom::size_t<int>());
        const int outside = el->ldata->outer_left() + el->ldata->outer_right();
        float left, right;
        f.object_room(f.glyph_of(cursor), left, right);
        // Its least is never more than its widest: a max-width below its
        // content's least width holds both.
        least = float(tool::min(min_width_bound(v, el), max_width_bound(v, el)) + outside);
        if (el->behaviors) least = tool::max(least, float(el->min_content_width(v)));
        least += left + right;
        widest = tool::max(ch.width, float(max_width_bound(v, el) + outside) + left + right);
      }
    }
    line += widest + ch.space;
    space = trails_space(f, cursor, ch, mode.collapse) ? space + ch.space : ch.space;
    least = tool::max(0.0f, least + indent_left);
    indent_left = 0;
    count(least, out.widest_chunk, out.widest_chunks);
    if (ch.must_break) {
      // A hard break ends the line; the next one starts from nothing (its
      // tabs count from its start, as the lines place them).
      count(mode.wrap ? line - space : line, out.widest_line, out.widest_lines);
      line_start = ch.next;
      line = space = 0;
    }
    cursor = ch.next;
  }
  // The text's last line counts even without a break after it.
  if (to >= uint32_t(f.text.size())) count(mode.wrap ? line - space : line, out.widest_line, out.widest_lines);
  return out;
}

namespace {
// The whole pixels a measured width needs. Advances summed in floats run
// a little past the exact sum (three glyphs of 16.67 pixels come to
// 50.000004), so less than a 64th of a pixel over a whole one asks no
// pixel more.
int whole_pixels_for(float width) { return int(std::ceil(width - 1.0f / 64)); }
}  // namespace

void extent_widths(const text_flow::extent_count& x, const style& s, int& min_width, int& max_width) {
  const wrap_mode mode(s);
  max_width = whole_pixels_for(x.widest_line);
  if (!mode.wrap)
    min_width = max_width;
  else
    min_width = mode.break_words ? 10 : whole_pixels_for(x.widest_chunk);
}

void calc_intrinsic_widths(text_flow& f, view* v, element* e, int& min_width, int& max_width) {
  min_width = max_width = 0;
  f.intrinsics = text_flow::extent_count();
  f.intrinsics_known = true;
  if (f.runs.size() == 0) return;
  // Percentage edges count nothing in intrinsic widths; the lines keep
  // those of the width they were laid in.
  const int base = f.edges_base;
  f.fit_inline_edges(v, e, 0);
  f.intrinsics = measure_extent(f, v, e, 0, f.text.size());
  f.fit_inline_edges(v, e, base);
  extent_widths(f.intrinsics, used_style_of(v, e), min_width, max_width);
}

}  // namespace tflow
}  // namespace html
