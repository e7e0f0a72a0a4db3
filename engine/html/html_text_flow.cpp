/*
 * Answers questions about laid-out text: which element, style and font a run has, and how text
 * positions map to clusters, glyphs and widths. A cursor carries a position with its run and that
 * run's end; seek sets the three together, next_cluster advances them and glyph_of turns them into
 * a glyph index. They read the flow's runs and cluster map, which must be filled first.
 */
#include "engine/html/html_text_flow.h"

#include "engine/html/html_element.h"
#include "engine/html/html_view.h"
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

} // namespace

element* run_element(const text_run& r) { return element_of_node(run_node(r)); }
element* piece_element(const glyph_run& g) { return element_of_node(piece_node(g)); }

// Only the style of a marked run is cached in the run; an unmarked run asks its element each time.
// A run without a node falls back to the view's default style.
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

// Only a piece of exactly one glyph whose node is an element can stand for a box in the line; an
// element that flows inline has no such box.
element* inline_element(const glyph_run& g, view* v) {
  node* n = piece_node(g);
  if (g.glyph_count != 1 || !n || !n->is_element()) return nullptr;
  element* e = static_cast<element*>(n);
  return e->flows_inline(v) ? nullptr : e;
}

text_flow::~text_flow() { TOOL_ASSERT(!is_initializing && !is_locked); }

// The base part is reset even while the flow is initializing or locked; the records and nodes are
// then kept, as they are in use.
void text_flow::reset() {
  layout_data::reset();
  if (is_initializing || is_locked) return;
  clear_records();
  nodes.clear();
}

// --- cursors ----------------------------------------------------------------------------

void text_flow::seek(text_pos& c, uint32_t pos) const {
  const int n = runs.size();
  if (n == 0) return;
  c.pos = pos;
  if (c.run < uint32_t(n) && pos < c.run_end && runs[int(c.run)].contains(pos)) return;
  // Positions at or after the current run's start are searched from that run on, earlier ones from
  // the first run. A position in no run lands on the last run, with `pos` kept as given.
  int from = c.run < uint32_t(n) && pos >= runs[int(c.run)].start ? int(c.run) : 0;
  int found = n - 1;
  for (int i = from; i < n; ++i)
    if (runs[i].contains(pos)) {
      found = i;
      break;
    }
  c.run = uint32_t(found);
  c.run_end = runs[found].start + runs[found].length;
}

// Positions with equal map entries form one cluster: with entries 0, 0, 1 in one run, a cursor at
// 0 moves to 2. The scan stops at the run's end because entries count from each run's first glyph.
void text_flow::next_cluster(text_pos& c) const {
  const uint32_t map_size = uint32_t(cluster_map.size());
  if (runs.size() == 0) return;
  if (c.pos >= map_size) {
    seek(c, c.run_end > c.pos ? c.run_end : c.pos + 1);
    return;
  }
  const uint16_t v = cluster_map[int(c.pos)];
  for (uint32_t i = c.pos + 1; i < c.run_end && i < map_size; ++i)
    if (cluster_map[int(i)] != v) {
      c.pos = i;
      return;
    }
  seek(c, c.run_end);
}

// Needs a cursor on an existing run. With first_glyph 10 and a map entry of 3 the glyph is 13; a
// position past the map gives the index just after the run's glyphs.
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

// With entries 0, 0, 1 in one run, cluster 0 spans positions 0 to 1 and cluster 1 is position 2.
// When `n` is too large, the answer is the text's last position if `last` is set, else 0.
uint32_t text_flow::cluster_pos(uint32_t n, bool last) const {
  if (runs.size() == 0) return 0;
  const uint32_t length = uint32_t(text.size());
  text_pos c;
  seek(c, 0);
  for (uint32_t k = 0; c.pos < length; ++k) {
    text_pos next = c;
    next_cluster(next);
    if (k == n) return last ? next.pos - 1 : c.pos;
    // Without this a cursor that fails to advance would loop forever.
    if (next.pos <= c.pos) break;
    c = next;
  }
  return last ? (length ? length - 1 : 0) : 0;
}

element* text_flow::inline_element_at(view* v, const text_pos& c) const {
  // Accepts a cursor on the last position of its run or just past it.
  if (c.run_end != c.pos && c.run_end != c.pos + 1) return nullptr;
  if (c.run >= uint32_t(runs.size())) return nullptr;
  node* n = run_node(runs[int(c.run)]);
  if (!n || !n->is_element()) return nullptr;
  element* e = static_cast<element*>(n);
  if (e->flows_inline(v)) return nullptr;
  e->ensure_layout(v);
  return e;
}

bool text_flow::is_space(uint32_t pos) const {
  if (pos >= uint32_t(breakpoints.size())) return false;
  // A no-break space is not a space here, even if its breakpoint entry is flagged as whitespace.
  return breakpoints[int(pos)].is_whitespace() && text[int(pos)] != 0x00A0;
}

int text_flow::append_text(view*, tool::array<char16_t>& out) const {
  for (const text_run& r : runs) {
    node* n = run_node(r);
    // An object run holds a placeholder, so the element's own text is appended in its place.
    if (r.is_object(text) && n && n->is_element())
      n->append_text(out, true);
    else
      out.push(r.chars(text));
  }
  return runs.size();
}

bool text_flow::contains_bookmark(const bookmark& bm) const {
  const node* n = bm.node.ptr();
  const int at = bm.pos.val();
  if (runs.size() == 0) return n && n->is_text() && at == 0;
  // The sign is tested before the cast, and the end is exclusive: offset 4 with length 3 holds 4
  // to 6, not 7.
  for (const text_run& r : runs)
    if (run_node(r) == n && at >= 0 && uint32_t(at) >= r.node_offset && uint32_t(at) - r.node_offset < r.length)
      return true;
  return false;
}

} // namespace tflow
} // namespace html
