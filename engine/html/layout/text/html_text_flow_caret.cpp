// Mapping between DOM positions and the flow's text positions, caret stops
// and caret moves.
#include <cstdint>

#include "engine/html/dom/html_element.h"
#include "engine/html/layout/text/html_text_flow.h"
#include "engine/html/layout/text/html_text_flow_arrange.h"
#include "engine/html/style/html_style_record.h"
#include "engine/tool/tl_assert.h"

namespace html {
namespace tflow {

namespace {

uint64_t distance(uint32_t a, uint32_t b) { return a > b ? uint64_t(a) - b : uint64_t(b) - a; }

// The node of t's layout children that holds n: n itself or the layout
// ancestor of n whose layout parent is t.
node* child_of(element* t, node* n) {
  for (node* p = n; p; p = p->layout_parent())
    if (p->layout_parent() == t) return p;
  return nullptr;
}

}  // namespace

uint32_t text_flow::slot_to_pos(element* t, const bookmark& q, bool& rtl, bool with_after) const {
  // The slot names the child beside it, as the editors do: before child i
  // is that child's first position, after it (or past the last child) its
  // last one.
  const int n = t->children.size();
  if (n == 0) return no_pos;
  const int i = q.pos.val();
  node* c = t->children[tool::limit(i, 0, n - 1)];
  const bookmark inside = q.after || i >= n ? c->last_position() : c->first_position();
  if (!inside.valid() || inside.node.ptr() == t) return no_pos;
  return bookmark_to_pos(t, inside, rtl, with_after);
}

uint32_t text_flow::bookmark_to_pos(element* t, const bookmark& q, bool& rtl, bool with_after) const {
  node* qn = q.node.ptr();
  if (!qn) return no_pos;
  const uint32_t after = q.after ? 1 : 0;
  if (qn == t) return slot_to_pos(t, q, rtl, with_after);
  element* k = qn->nearest_block_container(true);
  if (k != t) {
    node* n = child_of(t, k);
    if (!n) TOOL_REPORT("t");
    if (n)
      for (const text_run& r : runs)
        if (run_node(r) == n) {
          rtl = r.is_rtl();
          return r.start + after;
        }
  }
  const int at = q.pos.val();
  const uint32_t qpos = at < 0 ? 0 : uint32_t(at);
  // The nearest run end of the node when no run holds the position; the
  // search starts above any distance, so that long texts find theirs.
  uint64_t best = UINT64_MAX;
  uint32_t answer = no_pos;
  for (const text_run& r : runs) {
    if (run_node(r) != qn) continue;
    rtl = r.is_rtl();
    if (r.holds_source(qpos)) {
      const uint32_t g = r.text_at(qpos + (with_after && after ? 1 : 0));
      text_pos c;
      seek(c, g);
      return c.pos;
    }
    const uint64_t to_start = distance(r.node_offset, qpos);
    if (to_start < best) {
      best = to_start;
      answer = r.start;
    }
    const uint64_t to_end = distance(r.node_offset + r.source_length(), qpos);
    if (to_end < best) {
      best = to_end;
      answer = r.start + r.length;
    }
  }
  return answer;
}

bookmark text_flow::pos_to_bookmark(uint32_t pos, bool after) const {
  const int64_t b = int64_t(text.size()) - 1;
  if (b < 0) return bookmark();
  if (int64_t(pos) > b) {
    pos = uint32_t(b);
    after = true;
  } else if (int64_t(pos) == b && text[int(b)] == u'\n') {
    if (pos > 0) {
      --pos;
      after = true;
    } else {
      after = false;
    }
  } else if (after && pos > 0) {
    --pos;
  }
  for (const text_run& r : runs)
    if (r.contains(pos)) return bookmark(run_node(r), int(r.source_at(pos)), after);
  TOOL_REPORT("false");
  return bookmark();
}

bool text_flow::line_of_pos(uint32_t pos, int& line) const {
  // Lines start in text order: the last one starting at or before pos.
  int lo = 0, hi = lines.size();
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (lines[mid].start <= pos)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo > 0) {
    line = lo - 1;
    return true;
  }
  if (pos == 0) {
    line = 0;
    return true;
  }
  if (pos == uint32_t(text.size())) {
    line = lines.size() - 1;
    return true;
  }
  TOOL_REPORT("false");
  return false;
}

// Stops are cluster boundaries, found by walking the clusters themselves:
// a combining mark or a ligature makes glyphs and clusters differ in
// number, so a glyph index cannot stand for a cluster's ordinal.
bool text_flow::next_caret_stop(uint32_t& pos) const {
  const uint32_t length = uint32_t(text.size());
  if (pos >= length || runs.size() == 0) return false;
  text_pos c;
  seek(c, pos);
  // The cursor stands in a cluster; its start is the cluster_map change.
  next_cluster(c);
  pos = c.pos > length || c.pos <= pos ? length : c.pos;
  return true;
}

bool text_flow::prev_caret_stop(uint32_t& pos) const {
  if (pos == 0) return false;
  if (runs.size() == 0) {
    pos = 0;
    return true;
  }
  const uint32_t length = uint32_t(text.size());
  const uint32_t target = pos > length ? length : pos;
  // The start of the cluster before the one at target.
  text_pos c;
  seek(c, 0);
  uint32_t before = 0, cluster_start = 0;
  while (c.pos < target) {
    before = cluster_start;
    cluster_start = c.pos;
    const uint32_t was = c.pos;
    next_cluster(c);
    if (c.pos <= was) break;
    if (c.pos > target) break;  // target lies inside the cluster at cluster_start
  }
  // c.pos == target: target starts a cluster; the previous stop starts the
  // cluster before it. Otherwise target lies inside a cluster: its start.
  pos = c.pos == target ? cluster_start : (cluster_start < target ? cluster_start : before);
  return true;
}

bool text_flow::visual_positions(int line, tool::array<uint32_t>& out) const {
  out.clear();
  if (line < 0 || line >= lines.size() || runs.size() == 0) return false;
  const text_line& l = lines[line];
  text_pos a, b;
  seek(a, l.start);
  seek(b, l.end);
  uint32_t first = a.run, last = b.run;
  if (runs[int(last)].start < l.end) ++last;
  if (last <= first) return true;
  run_order order;
  reorder_runs(*this, first, last - first, order);
  for (uint32_t i = 0; i < order.size(); ++i) {
    const text_run& r = runs[int(order[i])];
    const uint32_t from = r.start > l.start ? r.start : l.start;
    const uint32_t to = r.start + r.length < l.end ? r.start + r.length : l.end;
    if (from >= to) continue;
    if (r.is_rtl())
      for (uint32_t p = to; p-- > from;) out.push(p | rtl_bit);
    else
      for (uint32_t p = from; p < to; ++p) out.push(p);
  }
  return true;
}

// The positions of a line for its start and end moves: false past the
// lines; true with q set and `list` empty when t reports itself empty (the
// caret then stands at the text's start).
bool text_flow::line_list(int line, element* t, tool::array<uint32_t>& list, bookmark& q) const {
  if (line < 0 || line >= lines.size() || !visual_positions(line, list)) return false;
  if (t->query_behaviors() || list.size() == 0) {
    list.clear();
    q = pos_to_bookmark(0, false);
    q.after = false;
  }
  return true;
}

bool text_flow::line_start_pos(view* v, element* t, int line, bookmark& q) const {
  tool::array<uint32_t> list;
  if (!line_list(line, t, list, q)) return false;
  if (list.size() == 0) return true;
  const uint32_t e = list[0];
  q = pos_to_bookmark(e & ~rtl_bit, false);
  q.after = (e & rtl_bit) != 0;
  return true;
}

bool text_flow::line_end_pos(view* v, element* t, int line, bookmark& q) const {
  tool::array<uint32_t> list;
  if (!line_list(line, t, list, q)) return false;
  if (list.size() == 0) return true;
  const uint32_t e = list.last();
  const uint32_t p = e & ~rtl_bit;
  const bool rtl = (e & rtl_bit) != 0;
  const char16_t ch = p < uint32_t(text.size()) ? text[int(p)] : 0;
  if (ch != u'\n' && ch != 0x2009) {
    q = pos_to_bookmark(p, false);
    q.after = !rtl;
    retreat_to_caret_position(v, q);
  } else if (p == 0) {
    q = pos_to_bookmark(0, false);
    q.after = false;
  } else {
    q = pos_to_bookmark(p - 1, false);
    q.after = !rtl;
  }
  return true;
}

bool text_flow::move_left(view* v, element* t, bookmark& q) const {
  bool rtl = false;
  uint32_t p = bookmark_to_pos(t, q, rtl, true);
  if (p == no_pos) return lines.size() && line_end_pos(v, t, lines.size() - 1, q);
  if (rtl) {
    if (!next_caret_stop(p)) return false;
    q = pos_to_bookmark(p, true);
    return true;
  }
  if (!prev_caret_stop(p)) return false;
  q = pos_to_bookmark(p, false);
  return true;
}

bool text_flow::move_right(view* v, element* t, bookmark& q) const {
  bool rtl = false;
  uint32_t p = bookmark_to_pos(t, q, rtl, true);
  if (p == no_pos) return line_start_pos(v, t, 0, q);
  if (rtl) {
    if (!prev_caret_stop(p)) return false;
    q = pos_to_bookmark(p, false);
    return true;
  }
  if (!next_caret_stop(p)) return false;
  q = pos_to_bookmark(p, true);
  return true;
}

namespace {

bool is_high(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

bool text_flow::move_caret(view* v, element* t, bookmark& q, int code, tool::array<char16_t>* chars) const {
  bool rtl = false;
  const uint32_t length = uint32_t(text.size());
  switch (code) {
    case MOVE_LEFT:
      if (!move_left(v, t, q)) q = t->first_position();
      return q.valid();
    case MOVE_RIGHT:
      if (!move_right(v, t, q)) q = t->last_position();
      return q.valid();
    case MOVE_NEXT_CHAR: {
      const uint32_t p = bookmark_to_pos(t, q, rtl, true);
      if (p != no_pos && int64_t(p) < last_caret_pos() && p < length) {
        // One code point: a high surrogate takes its pair along.
        uint32_t next = p + 1;
        if (is_high(text[int(p)]) && next < length && is_low(text[int(next)])) ++next;
        if (chars)
          for (uint32_t i = p; i < next; ++i)
            if (text[int(i)] != 0) chars->push(text[int(i)]);
        if (q.after) {
          q = pos_to_bookmark(next, false);
        } else {
          q = pos_to_bookmark(next - 1, false);
          q.after = true;
        }
        return q.valid();
      }
      q = q.after ? t->last_position() : last_caret_position(v, t);
      return true;
    }
    case MOVE_PREV_CHAR: {
      const bookmark given = q;
      const uint32_t p = bookmark_to_pos(t, q, rtl, true);
      if (p != no_pos && p > 0 && int64_t(p) < last_caret_pos()) {
        uint32_t prev = p - 1;
        if (is_low(text[int(prev)]) && prev > 0 && is_high(text[int(prev - 1)])) --prev;
        q = pos_to_bookmark(prev, false);
        q.after = rtl;
        if (q == given) {
          q = t->first_position();
          return true;
        }
        return q.valid();
      }
      q = t->first_position();
      return true;
    }
    case MOVE_LINE_START:
    case MOVE_LINE_END: {
      const uint32_t p = bookmark_to_pos(t, q, rtl, false);
      int line = 0;
      if (p == no_pos || !line_of_pos(p, line)) return false;
      const style* s = t->used_style(v);
      const bool rtl_text = s && s->direction.val() == 1;
      const bool to_start = (code == MOVE_LINE_START) != rtl_text;
      return to_start ? line_start_pos(v, t, line, q) : line_end_pos(v, t, line, q);
    }
    case MOVE_TEXT_START: q = pos_to_bookmark(0, false); return q.valid();
    case MOVE_TEXT_END: {
      const uint32_t b = uint32_t(last_caret_pos());
      q = pos_to_bookmark(b, false);
      if (q.valid() && !(b < length && text[int(b)] == u'\n')) q.after = true;
      return q.valid();
    }
    default: TOOL_REPORT("false"); return q.valid();
  }
}

bool text_flow::is_caret_position(view* v, const bookmark& q) const {
  (void)v;
  if (!q.valid()) return false;
  if (q.node->is_element()) return true;
  const int at_node = q.pos.val() + (q.after ? 1 : 0);
  for (const text_run& r : runs) {
    if (run_node(r) != q.node.ptr() || at_node < int(r.node_offset) || at_node > int(r.node_offset + r.source_length()))
      continue;
    // The position between two units: a boundary of runs or of clusters.
    const uint32_t at = r.text_at(uint32_t(at_node));
    if (at == r.start || at == r.start + r.length || at >= uint32_t(cluster_map.size())) return true;
    return cluster_map[int(at)] != cluster_map[int(at - 1)];
  }
  return true;  // not text of this flow: the node's own positions stand
}

void text_flow::retreat_to_caret_position(view* v, bookmark& q) const {
  while (q.valid() && !is_caret_position(v, q)) {
    const bookmark was = q;
    char16_t unit = 0;
    // A retreat that no longer moves ends the walk.
    if (!q.node->retreat_position(q, unit) || q == was) break;
  }
}

bookmark text_flow::first_caret_position(view* v, element* e) {
  bookmark r = e->first_position();
  if (!e->is_text_block() || e->is_caret_atomic()) return r;
  if (text_flow* f = dynamic_cast<text_flow*>(e->ldata.ptr())) f->move_caret(v, e, r, MOVE_TEXT_START, nullptr);
  return r;
}

bookmark text_flow::last_caret_position(view* v, element* e) {
  bookmark r = e->last_position();
  if (!e->is_text_block() || e->is_caret_atomic()) return r;
  if (text_flow* f = dynamic_cast<text_flow*>(e->ldata.ptr())) f->move_caret(v, e, r, MOVE_TEXT_END, nullptr);
  return r;
}

}  // namespace tflow
}  // namespace html
