#include "engine/html/layout/text/html_text_flow.h"

#include <algorithm>

#include "engine/gool/gool_text_reorder.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/text/html_text_analysis.h"
#include "engine/html/layout/text/html_text_flow_edit.h"
#include "engine/html/style/html_pixels.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {
namespace tflow {

namespace {

element* element_of_node(node* n) {
  if (!n) {
    TOOL_REPORT("node");
    return nullptr;
  }
  return n->is_element() ? static_cast<element*>(n) : n->parent_element();
}

}  // namespace

element* run_element(const text_run& r) { return element_of_node(run_node(r)); }
element* piece_element(const glyph_run& g) { return element_of_node(piece_node(g)); }

style* run_style(text_run& r, view* v) {
  element* e = r.node ? run_element(r) : nullptr;
  if (r.mark.is_empty()) return e ? e->used_style(v) : v->get_default_style();
  if (!r.mark_style) {
    style* s = e ? e->mark_style(v, static_cast<node*>(r.mark.node), r.mark.value) : v->get_default_style();
    r.mark_style = s;
  }
  return static_cast<style*>(r.mark_style.ptr());
}

gool::font* run_font(text_run& r, view* v) {
  if (!r.font) r.font = v->get_font(run_style(r, v));
  return r.font.ptr();
}

namespace {
// An element the flow holds as one box: an atomic inline, or a BR (which
// flows inline but is the box its line breaks after).
bool stands_as_box(view* v, element* e) { return !e->flows_inline(v) || e->is_br(); }
// An invisible format control: a bidi embedding, override, isolate or
// mark, a zero-width space or joiner.
bool is_format_control(char16_t c) {
  return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF;
}
}  // namespace

element* inline_element(const glyph_run& g, view* v) {
  node* n = piece_node(g);
  if (g.glyph_count != 1 || !n || !n->is_element()) return nullptr;
  element* e = static_cast<element*>(n);
  return stands_as_box(v, e) ? e : nullptr;
}

float inline_edge(view* v, element* e, bool end_side, int base, float* margin) {
  const style& s = *e->used_style(v);
  // The start side is the left one left to right, the right one right to
  // left.
  const int side = end_side != starts_at_right(v, e) ? 2 : 0;
  const gool::geom::size_t<int> of(base, 0);
  const float m = float(pixel_width(v, e, s.margin[side], of));
  const float b =
      style_code(s.border_style[side]) == 0 ? 0.0f : float(tool::max(0, pixel_width(v, e, s.used_border_width(side))));
  const float p = float(tool::max(0, pixel_width(v, e, s.padding[side], of)));
  if (margin) *margin = m;
  return m + b + p;
}

bool inline_edges_follow_width(view* v, element* e) {
  const style& s = *e->used_style(v);
  auto follows = [](const length_v& l) { return l.unit == unit_type::pr || l.unit == unit_type::expression; };
  for (int side : {0, 2})
    if (follows(s.margin[side]) || follows(s.padding[side])) return true;
  return false;
}

bool starts_at_right(view* v, element* e) { return style_code(e->used_style(v)->direction) == 1; }

int inline_chain(view* v, node* n, element* b, element** out, int most) {
  element* inner[16];
  int count = 0;
  // An anonymous block's nodes stay children of the block that made it:
  // their inline boxes end at the first box that is not inline, that block.
  const bool anonymous = b && b->is_synthetic();
  for (element* p = n ? n->parent_element() : nullptr; p && p != b; p = p->parent_element()) {
    if (!p->flows_inline(v)) {
      if (anonymous) break;
      return 0;  // not laid out by b's own lines
    }
    if (count < 16) inner[count++] = p;
  }
  const int taken = count < most ? count : most;
  for (int i = 0; i < taken; ++i) out[i] = inner[count - 1 - i];
  return taken;
}

text_flow::~text_flow() { TOOL_ASSERT(!is_initializing && !is_locked); }

void text_flow::reset() {
  layout_data::reset();
  if (is_initializing || is_locked) return;
  clear_records();
  nodes.clear();
  node_starts.clear();
  plain = false;
  own_text = false;
  intrinsics_known = false;
  lines_key = -1;
  edge_rooms.clear();
  run_edges.clear();
  edges_base = 0;
  edges_follow_width = false;
}

namespace {
text_flow_analyzer the_analyzer = nullptr;
}  // namespace

text_flow_analyzer set_text_flow_analyzer(text_flow_analyzer fn) {
  text_flow_analyzer previous = the_analyzer;
  the_analyzer = fn;
  return previous;
}

text_flow_analyzer text_flow_analyzer_fn() { return the_analyzer; }

namespace {
text_range_analyzer the_range_analyzer = nullptr;
text_flow_analyzer range_partner = nullptr;
}  // namespace

text_range_analyzer set_text_range_analyzer(text_range_analyzer fn) {
  text_range_analyzer previous = the_range_analyzer;
  the_range_analyzer = fn;
  range_partner = the_analyzer;
  return previous;
}

text_range_analyzer text_range_analyzer_fn() {
  return the_range_analyzer && range_partner == the_analyzer ? the_range_analyzer : nullptr;
}

// --- content ----------------------------------------------------------------------------

void text_flow::init_content(view* v, element* e, tool::slice<tool::handle<node>> content) {
  TOOL_ASSERT(!is_locked);
  if (!is_initializing) TOOL_REPORT("is_initializing");
  adopt_content(e, content);
  v->analyze_text_flow(e, *this, nodes);
  count_analysed(uint32_t(text.size()));
  if (e->flags.bits & EF_LETTER_SPACING_USED) apply_letter_spacing(v, e);
  edge_rooms.clear();  // the analysis gave every glyph its own advance again
  apply_inline_edges(v, e, 0);
  intrinsics_known = false;
  note_plain_content(v, e);
}

void text_flow::adopt_content(element* e, tool::slice<tool::handle<node>> content) {
  nodes.clear();
  nodes.push(content);
  tool::slice<tool::handle<node>> children;
  e->get_children(children);
  for (const tool::handle<node>& child : children) child->drop_owner();
  for (const tool::handle<node>& n : nodes) n->set_owner(e);
}

void text_flow::apply_letter_spacing(view* v, element* e) {
  if (runs.size() == 0) return;
  const uint32_t length = uint32_t(text.size());
  style* seen = nullptr;
  float spacing = 0;
  text_pos q;
  seek(q, 0);
  while (q.pos < length) {
    text_pos r = q;
    next_cluster(r);
    if (r.pos >= length || r.pos <= q.pos) break;  // the text's last cluster is never spaced
    // An invisible format control (a bidi embedding, a zero-width space or
    // joiner) is no letter: it takes no spacing.
    const char16_t c = text[int(q.pos)];
    const bool format_control = r.pos == q.pos + 1 && is_format_control(c);
    if (!format_control && !inline_element_at(v, q)) {
      style* s = run_style(runs[int(q.run)], v);
      if (!s) s = e->used_style(v);
      if (s != seen) {
        seen = s;
        spacing = pixels(v, e, s->letter_spacing).eval_x();
      }
      if (spacing != 0) {
        style* next = run_style(runs[int(r.run)], v);
        const uint32_t g = glyph_of(r);
        if ((next == s || (next && next->letter_spacing.is_defined())) && g >= 1 && g - 1 < uint32_t(advances.size()))
          advances[int(g - 1)] += spacing;
      }
    }
    q = r;
  }
}

void text_flow::apply_inline_edges(view* v, element* e, int base) {
  for (const edge_room& r : edge_rooms) {
    if (r.object || r.glyph >= uint32_t(advances.size())) continue;
    advances[int(r.glyph)] -= r.left + r.right;
    if (r.left != 0) hold_offsets();
    if (r.glyph < uint32_t(glyph_offsets.size())) glyph_offsets[int(r.glyph)].advance_offset -= r.left;
  }
  edge_rooms.clear();
  run_edges.clear();
  edges_base = base;
  edges_follow_width = false;
  const int run_count = runs.size();
  if (run_count < 1) return;
  const tool::slice<char16_t> chars(text.head(), uint32_t(text.size()));
  // The runs whose glyphs may take room: a float, a positioned box and a
  // line break stand beside or apart from the line's inline boxes, and
  // their elements neither open nor close there.
  auto skipped = [&](int i) {
    node* n = run_node(runs[i]);
    element* box = n && n->is_element() ? static_cast<element*>(n) : nullptr;
    return box && stands_as_box(v, box) && (box->is_br() || box->is_out_of_flow(v) || box->float_side(v) != 0);
  };
  // A run that ends a line by force: a line break box, or a line feed
  // kept by the white space.
  auto breaks_line = [&](int i) {
    node* n = run_node(runs[i]);
    if (n && n->is_element() && static_cast<element*>(n)->is_br()) return true;
    const text_run& r = runs[i];
    for (uint32_t k = r.start; k < r.start + r.length && k < chars.length; ++k)
      if (chars[k] == u'\n') return true;
    return false;
  };
  // Most flows hold only their block's own text: nothing to do.
  bool nested = false;
  for (int i = 0; i < run_count && !nested; ++i) {
    node* n = run_node(runs[i]);
    // An empty inline element of the block's own stands for its box.
    nested = n && (n->parent_element() != e || is_empty_inline_piece(runs[i].chars(chars), n));
  }
  if (!nested) return;
  tool::inline_buffer<uint8_t, 256> takes{uint32_t(run_count)};
  for (int i = 0; i < run_count; ++i) takes[uint32_t(i)] = runs[i].glyph_count && !skipped(i) ? 1 : 0;
  // The room of one edge beside the glyph on that side of run i.
  auto add = [&](int i, bool right_side, float room) {
    const text_run& r = runs[i];
    if (room == 0) return;
    edge_room x;
    x.glyph = r.is_rtl() == right_side ? r.first_glyph : r.first_glyph + r.glyph_count - 1;
    x.object = r.is_object(chars);
    (right_side ? x.right : x.left) = room;
    edge_rooms.push(x);
  };
  auto mark = [&](int i, bool opening, int depth) {
    if (run_edges.size() == 0) run_edges.size(run_count, run_edge());
    (opening ? run_edges[i].opens : run_edges[i].closes) |= uint16_t(1u << depth);
  };
  constexpr int most = 16;
  element* open[most];
  int opened_at[most];
  int open_count = 0;
  int last_run = -1;  // the last run before that takes room
  // Element k of the open chain ends with the run before: its start edge
  // stands at its start side of the run of its first line shown furthest
  // that way, its end edge at its end side of the run of its last line
  // shown furthest the other way, the extremes of the element's text.
  // A run of nothing but format controls: a bidi embedding's mark takes
  // the level around it, so it may stand far from the element's text.
  auto invisible = [&](int i) {
    const text_run& r = runs[i];
    for (uint32_t c = r.start; c < r.start + r.length && c < chars.length; ++c)
      if (!is_format_control(chars[c])) return false;
    return true;
  };
  // Of runs [from, to], the one that bidi reordering puts rightmost (or
  // leftmost) among those whose glyphs take room and show: an element's
  // edges go beside its text at the side they face, whichever of its runs
  // that is. The runs between keep their levels in the reordering, so the
  // order among the element's runs is the one the line shows.
  auto visual_extreme = [&](int from, int to, bool rightmost, int fallback) {
    if (to <= from) return fallback;
    const uint32_t n = uint32_t(to - from + 1);
    tool::inline_buffer<uint32_t, 64> order{n};
    gool::tflow::reorder_runs(tool::slice<text_run>(runs.head(), uint32_t(run_count)), uint32_t(from), n, order.view());
    for (uint32_t i = 0; i < n; ++i) {
      const int j = int(order[rightmost ? n - 1 - i : i]);
      if (takes[uint32_t(j)] && !invisible(j)) return j;
    }
    return fallback;
  };
  auto close_element = [&](int k) {
    element* el = open[k];
    int first = opened_at[k];
    while (first <= last_run && !takes[first]) ++first;
    if (last_run < 0 || first > last_run) return;  // no glyph of its own
    // The edges go beside the element's visible text when it has some.
    int last = last_run;
    int shown = first;
    while (shown <= last && (!takes[shown] || invisible(shown))) ++shown;
    if (shown <= last) {
      first = shown;
      while (!takes[last] || invisible(last)) --last;
    }
    const bool right_start = starts_at_right(v, el);
    // A forced break ends the stretch: the runs after it are on another
    // line, and the edges stay on the element's first and last lines.
    int first_line_end = first, last_line_start = last;
    while (first_line_end < last && !breaks_line(first_line_end + 1)) ++first_line_end;
    while (last_line_start > first && !breaks_line(last_line_start - 1)) --last_line_start;
    const int start_run = visual_extreme(first, first_line_end, right_start, first);
    const int end_run = visual_extreme(last_line_start, last, !right_start, last);
    // The part of an inline split around a block (the runs of an
    // anonymous block) has its start edge only where the box starts, its
    // end edge only where it ends.
    const bool split = e->is_synthetic() && el->splits_around_block(v);
    // An empty part of a split inline stands as the element itself, its
    // character telling which part it is.
    const bool empty_part = split && run_node(runs[first]) == el;
    const bool first_part = empty_part && runs[first].length && chars[runs[first].start] == empty_inline_char;
    if (empty_part ? first_part : !split || !el->continues_past_block(v, run_node(runs[first]), false)) {
      mark(start_run, true, k);
      add(start_run, right_start, inline_edge(v, el, false, base));
    }
    if (empty_part ? !first_part : !split || !el->continues_past_block(v, run_node(runs[last]), true)) {
      mark(end_run, false, k);
      add(end_run, !right_start, inline_edge(v, el, true, base));
    }
    if (inline_edges_follow_width(v, el)) edges_follow_width = true;
  };
  for (int i = 0; i < run_count; ++i) {
    if (skipped(i)) continue;
    node* n = run_node(runs[i]);
    element* chain[most];
    const bool inline_element = n && n->is_element() && !stands_as_box(v, static_cast<element*>(n));
    // An empty inline element's own character stands inside the element:
    // its edges open and close around it.
    const bool empty_inline = inline_element && is_empty_inline_piece(runs[i].chars(chars), n) && n->parent_element();
    int count = n && !inline_element ? inline_chain(v, n, e, chain, most) : 0;
    if (empty_inline) {
      count = inline_chain(v, n, e, chain, most - 1);
      chain[count++] = static_cast<element*>(n);
    }
    int same = 0;
    while (same < count && same < open_count && chain[same] == open[same]) ++same;
    // The elements the run leaves end with the run before it; those it
    // enters open at it.
    for (int k = open_count - 1; k >= same; --k) close_element(k);
    for (int k = same; k < count; ++k) {
      open[k] = chain[k];
      opened_at[k] = i;
    }
    open_count = count;
    if (takes[i]) last_run = i;
  }
  for (int k = open_count - 1; k >= 0; --k) close_element(k);
  if (edge_rooms.size() == 0) return;
  // One entry per glyph, in glyph order, each added to its advance.
  std::sort(edge_rooms.head(), edge_rooms.head() + edge_rooms.size(),
            [](const edge_room& a, const edge_room& b) { return a.glyph < b.glyph; });
  int kept = 0;
  for (int i = 0; i < edge_rooms.size(); ++i) {
    if (kept > 0 && edge_rooms[kept - 1].glyph == edge_rooms[i].glyph) {
      edge_rooms[kept - 1].left += edge_rooms[i].left;
      edge_rooms[kept - 1].right += edge_rooms[i].right;
    } else {
      edge_rooms[kept++] = edge_rooms[i];
    }
  }
  edge_rooms.size(kept);
  for (const edge_room& r : edge_rooms) {
    if (r.object || r.glyph >= uint32_t(advances.size())) continue;
    advances[int(r.glyph)] += r.left + r.right;
    if (r.left != 0) hold_offsets();
    if (r.glyph < uint32_t(glyph_offsets.size())) glyph_offsets[int(r.glyph)].advance_offset += r.left;
  }
}

void text_flow::fit_inline_edges(view* v, element* e, int base) {
  if (edges_follow_width && base != edges_base) apply_inline_edges(v, e, base);
}

namespace {
// The entry of `glyph` in rooms sorted by glyph, or null.
const text_flow::edge_room* edge_room_of_glyph(const tool::array<text_flow::edge_room>& rooms, uint32_t glyph) {
  int lo = 0, hi = rooms.size();
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (rooms[mid].glyph < glyph)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo < rooms.size() && rooms[lo].glyph == glyph ? &rooms[lo] : nullptr;
}
}  // namespace

void text_flow::object_room(uint32_t glyph, float& left, float& right) const {
  left = right = 0;
  const edge_room* r = edge_room_of_glyph(edge_rooms, glyph);
  if (r && r->object) {
    left = r->left;
    right = r->right;
  }
}

float text_flow::text_room(uint32_t glyph) const {
  const edge_room* r = edge_room_of_glyph(edge_rooms, glyph);
  return r && !r->object ? r->left + r->right : 0.0f;
}

// --- cursors ----------------------------------------------------------------------------

void text_flow::seek(text_pos& c, uint32_t pos) const {
  const int n = runs.size();
  if (n == 0) return;
  c.pos = pos;
  if (c.run < uint32_t(n) && pos < c.run_end && runs[int(c.run)].contains(pos)) return;
  const int from = c.run < uint32_t(n) && pos >= runs[int(c.run)].start ? int(c.run) : 0;
  // The runs follow one another without overlapping: only the last run
  // starting at or before pos can hold it.
  int lo = from, hi = n;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (runs[mid].start <= pos)
      lo = mid + 1;
    else
      hi = mid;
  }
  const int found = lo > from && runs[lo - 1].contains(pos) ? lo - 1 : n - 1;
  c.run = uint32_t(found);
  c.run_end = runs[found].start + runs[found].length;
}

void text_flow::next_cluster(text_pos& c) const {
  const uint32_t map_size = uint32_t(cluster_map.size());
  if (runs.size() == 0) return;
  if (c.pos >= map_size) {
    seek(c, c.run_end > c.pos ? c.run_end : c.pos + 1);
    return;
  }
  const uint32_t v = cluster_map[int(c.pos)];
  for (uint32_t i = c.pos + 1; i < c.run_end && i < map_size; ++i)
    if (cluster_map[int(i)] != v) {
      c.pos = i;
      return;
    }
  seek(c, c.run_end);
}

uint32_t text_flow::glyph_of(const text_pos& c) const {
  const text_run& r = runs[int(c.run)];
  if (c.pos >= uint32_t(cluster_map.size())) return r.first_glyph + r.glyph_count;
  return r.first_glyph + cluster_map[int(c.pos)];
}

uint32_t text_flow::glyph_at(uint32_t pos) const {
  if (runs.size() == 0) return 0;
  text_pos c;
  seek(c, pos);
  return glyph_of(c);
}

float text_flow::range_width(const text_pos& from, const text_pos& to) const {
  if (advances.size() == 0) return 0;
  return sum_advances(int(glyph_of(from)), int(glyph_of(to)), advances);
}

uint32_t text_flow::cluster_pos(uint32_t n, bool last) const {
  if (runs.size() == 0) return 0;
  const uint32_t length = uint32_t(text.size());
  text_pos c;
  seek(c, 0);
  for (uint32_t k = 0; c.pos < length; ++k) {
    text_pos next = c;
    next_cluster(next);
    if (k == n) return last ? next.pos - 1 : c.pos;
    if (next.pos <= c.pos) break;
    c = next;
  }
  return last ? (length ? length - 1 : 0) : 0;
}

element* text_flow::inline_element_at(view* v, const text_pos& c) const {
  if (c.run_end != c.pos && c.run_end != c.pos + 1) return nullptr;
  if (c.run >= uint32_t(runs.size())) return nullptr;
  node* n = run_node(runs[int(c.run)]);
  if (!n || !n->is_element()) return nullptr;
  element* e = static_cast<element*>(n);
  if (!stands_as_box(v, e)) return nullptr;
  e->ensure_layout(v);
  return e;
}

bool text_flow::is_space(uint32_t pos) const {
  if (pos >= uint32_t(breakpoints.size())) return false;
  return breakpoints[int(pos)].is_whitespace() && text[int(pos)] != 0x00A0;
}

int text_flow::append_text(view* v, tool::array<char16_t>& out) const {
  for (const text_run& r : runs) {
    node* n = run_node(r);
    if (r.is_object(text) && n && n->is_element())
      static_cast<element*>(n)->collect_text(v, out);
    else if (!is_empty_inline_piece(r.chars(text), n))  // a box without text
      out.push(r.chars(text));
  }
  return runs.size();
}

bool text_flow::contains_bookmark(const bookmark& bm) const {
  const node* n = bm.node.ptr();
  const int at = bm.pos.val();
  if (runs.size() == 0) return n && n->is_text() && at == 0;
  for (const text_run& r : runs)
    if (run_node(r) == n && at >= 0 && r.holds_source(uint32_t(at))) return true;
  return false;
}

}  // namespace tflow
}  // namespace html

namespace html {

// Without a back end the flow still gets its text and runs, from the
// shared collection, with every position its own cluster and no glyphs.
void view::analyze_text_flow(element* e, tflow::text_flow& flow, tool::slice<tool::handle<node>> content) {
  if (tflow::text_flow_analyzer fn = tflow::text_flow_analyzer_fn()) {
    fn(this, e, flow, content);
    return;
  }
  tool::handle<tflow::text_analysis> analysis = new tflow::text_analysis;
  flow.clear_records();
  const tool::ustring lang = e->get_lang();
  analysis->collect_paragraph(this, e, content, lang.chars(), flow.text);
  for (uint32_t i = 0; analysis->runs.size() && i != tflow::text_analysis::none_next; i = analysis->runs[int(i)].next)
    flow.runs.push(analysis->runs[int(i)].run);
  flow.breakpoints = analysis->positions;
  flow.cluster_map.size(flow.text.size(), 0);
}

bool view::analyze_text_range(element* e, gool::tflow::text_flow_data& out, tool::slice<tflow::text_piece> pieces) {
  tflow::text_range_analyzer fn = tflow::text_range_analyzer_fn();
  if (!fn) return false;
  fn(this, e, out, pieces);
  return true;
}

}  // namespace html
