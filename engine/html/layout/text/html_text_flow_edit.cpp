#include "engine/html/layout/text/html_text_flow_edit.h"

#include "engine/html/css/html_css_keywords.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/layout/html_fine_pixels.h"
#include "engine/html/layout/text/html_text_flow_lines.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"

namespace html {
namespace tflow {

namespace {

// The thread's: text is analysed on each view's thread.
thread_local uint64_t analysed = 0;

// Replaces `count` elements of `a` from `at` by `with`, moving the tail
// once.
template <class T> void splice(tool::array<T>& a, int at, int count, tool::slice<T> with) {
  const int n = int(with.length);
  if (n > count)
    a.insert(at + count, T(), n - count);
  else if (n < count)
    a.remove(at + n, count - n);
  for (int i = 0; i < n; ++i) a[at + i] = with[uint32_t(i)];
}

template <class T> tool::slice<T> all_of(const tool::array<T>& a) {
  return tool::slice<T>(a.head(), uint32_t(a.size()));
}

// A position or index moved by a signed change.
uint32_t moved(uint32_t value, int change) { return uint32_t(int(value) + change); }

// The first index in [0, n) whose key is not below `key` (keys ascending).
template <class F> int lower_bound(int n, uint32_t key, F key_of) {
  int lo = 0, hi = n;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (key_of(mid) < key)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

// Combines the extent kept for the whole text with the window's extent
// before and after the edit; false when the widest width may have left
// with the window (the whole text must be measured again).
bool combine(float& widest, int& count, float old_widest, int old_count, float new_widest, int new_count) {
  if (old_widest > widest) return false;
  const int rest = count - (old_widest == widest ? old_count : 0);
  if (rest < 0) return false;
  if (new_widest > widest) {
    widest = new_widest;
    count = new_count;
  } else if (new_widest == widest) {
    count = rest + new_count;
  } else if (rest > 0) {
    count = rest;
  } else {
    return false;
  }
  return true;
}

bool is_space(char16_t c) { return c == u' '; }

// The start of the stretch analysed again inside the hard line [p, q): the
// start of a word (a character after a space, neither of them edited)
// before the edit at a, else the line's start. The words before it keep
// their analysis: a space ends a word's shaping, and the break before the
// next word depends only on the two.
uint32_t stretch_start(const text_flow& f, uint32_t p, uint32_t a) {
  for (uint32_t s = a > 0 ? a - 1 : 0; s > p; --s)
    if (is_space(f.text[int(s - 1)]) && !is_space(f.text[int(s)])) return s;
  return p;
}

// The end of the stretch, in the old text: the position after a space that
// a word follows, both at or after the edit's end b, else the line's end q.
uint32_t stretch_end(const text_flow& f, uint32_t b, uint32_t q) {
  for (uint32_t t = b; t + 1 < q; ++t)
    if (is_space(f.text[int(t)]) && !is_space(f.text[int(t + 1)]) && f.text[int(t + 1)] != u'\n') return t + 1;
  return q;
}

// The index of the run holding the position (runs cover the text).
int run_holding(const text_flow& f, uint32_t pos) {
  const int r = lower_bound(f.runs.size(), pos + 1, [&](int i) { return f.runs[i].start; });
  return r - 1;
}

// Whether the position is a run's start, or starts a cluster inside a run
// whose analysis is the plain flow's (a text run of level 0, no mark).
bool can_cut(const text_flow& f, uint32_t pos) {
  const int r = run_holding(f, pos);
  if (r < 0) return false;
  const text_run& run = f.runs[r];
  if (run.start == pos) return true;
  const uint32_t k = f.cluster_map[int(pos)];
  return run.level() == 0 && run.mark.is_empty() && k > f.cluster_map[int(pos - 1)] && k < run.glyph_count;
}

// Makes the position a run's start: the run holding it is cut in two (the
// second part's cluster map counted from its own first glyph).
void cut_run(text_flow& f, uint32_t pos) {
  const int r = run_holding(f, pos);
  if (f.runs[r].start == pos) return;
  text_run head = f.runs[r];
  const uint32_t k = f.cluster_map[int(pos)];
  text_run tail = head;
  head.cut_at(pos, tail);
  tail.first_glyph = head.first_glyph + k;
  tail.glyph_count = head.glyph_count - k;
  head.glyph_count = k;
  for (uint32_t i = pos; i < tail.start + tail.length; ++i) f.cluster_map[int(i)] -= k;
  f.runs[r] = head;
  f.runs.insert(r + 1, tail);
}

// Joins run r with the run before it, cut from it by cut_run, when the two
// are still one analysis: what a full build makes of them.
void join_runs(text_flow& f, int r) {
  if (r <= 0 || r >= f.runs.size()) return;
  text_run& a = f.runs[r - 1];
  const text_run& b = f.runs[r];
  if (a.node.ptr() != b.node.ptr() || a.font.ptr() != b.font.ptr() || a.analysis != b.analysis ||
      a.mark_style.ptr() != b.mark_style.ptr() || !a.mark.is_empty() || !b.mark.is_empty() ||
      a.start + a.length != b.start || a.first_glyph + a.glyph_count != b.first_glyph || a.source_delta ||
      b.source_delta || a.node_offset + a.length != b.node_offset)
    return;
  for (uint32_t i = b.start; i < b.start + b.length; ++i) f.cluster_map[int(i)] += a.glyph_count;
  a.length += b.length;
  a.glyph_count += b.glyph_count;
  f.runs.remove(r);
}

// The text block's style keeps a flow of its text nodes plain: white space
// kept, no transform, no letter spacing, left to right.
bool plain_style(view* v, element* e) {
  const style& s = used_style_of(v, e);
  const int ws = style_code(s.white_space);
  return (ws == 2 || ws == 3) && style_code(s.text_transform) <= 0 && style_code(s.direction) != 1 &&
         !(e->flags.bits & EF_LETTER_SPACING_USED);
}

// Floor division by the 64ths of a pixel.
int64_t whole_64ths_below(int64_t v) { return v >= 0 ? v / fine::scale : -((-v + fine::scale - 1) / fine::scale); }

// The exact end of the flow's last line: the one pen position below its
// top whose fraction is the flow's end fraction, within half a pixel of
// its top plus its height (a line's pitch is its height and a fraction of
// -32 to 31 64ths).
int64_t exact_end(const text_flow& f) {
  const text_line& last = f.lines.last();
  const int end_fraction = fine::fraction(f.top_fraction + f.height_fraction);
  const int64_t lo = fine::of(last.y) + last.top_fraction + fine::of(last.height) - fine::scale / 2;
  return (whole_64ths_below(lo - end_fraction + fine::scale - 1)) * fine::scale + end_fraction;
}

}  // namespace

uint64_t analysed_characters() { return analysed; }

void count_analysed(uint32_t characters) { analysed += characters; }

void text_flow::note_plain_content(view* v, element* e) {
  plain = false;
  own_text = false;
  node_starts.clear();
  if (!v || !e || runs.size() == 0 || is_placeholder()) return;
  own_text = true;
  for (const text_run& run : runs) {
    const node* n = run_node(run);
    if (!n || !n->is_text() || n->parent_element() != e || !run.mark.is_empty()) {
      own_text = false;
      break;
    }
  }
  if (!plain_style(v, e)) return;
  tool::array<uint32_t> starts;
  uint32_t pos = 0;
  int r = 0;
  for (const tool::handle<node>& n : nodes) {
    if (!n || !n->is_text() || n->parent_element() != e) return;
    starts.push(pos);
    uint32_t covered = 0;
    for (; r < runs.size() && run_node(runs[r]) == n.ptr(); ++r) {
      const text_run& run = runs[r];
      if (!run.mark.is_empty() || run.level() != 0 || run.source_delta || run.node_offset != covered ||
          run.start != pos + covered)
        return;
      covered += run.length;
    }
    if (covered != uint32_t(static_cast<const html::text*>(n.ptr())->chars.size())) return;
    pos += covered;
  }
  if (r != runs.size() || pos != uint32_t(text.size())) return;
  node_starts.swap(starts);
  plain = true;
}

bool edit_in_place(text_flow& f, view* v, element* e, node* n, uint32_t at, uint32_t removed, uint32_t inserted,
                   flow_edit& out) {
  if (!v || !e || !n || !n->is_text() || !f.plain || f.is_initializing || f.is_locked || !f.intrinsics_known ||
      f.lines.size() == 0 || f.node_starts.size() != f.nodes.size() || !plain_style(v, e))
    return false;
  int ni = -1;
  for (int i = 0; i < f.nodes.size(); ++i)
    if (f.nodes[i].ptr() == n) ni = i;
  if (ni < 0) return false;
  const tool::slice<char16_t> chars = static_cast<html::text*>(n)->chars;
  if (uint64_t(at) + inserted > chars.length) return false;
  const uint32_t old_node_len = chars.length - inserted + removed;
  const uint32_t len = uint32_t(f.text.size());
  const uint32_t a = f.node_starts[ni] + at, b = a + removed;
  if (uint64_t(at) + removed > old_node_len || b > len) return false;
  const uint32_t next_start = ni + 1 < f.nodes.size() ? f.node_starts[ni + 1] : len;
  if (next_start - f.node_starts[ni] != old_node_len) return false;
  const int delta = int(inserted) - int(removed);

  // The window [p, q) of whole hard lines, in the old text.
  uint32_t p = a;
  while (p > 0 && f.text[int(p - 1)] != u'\n') --p;
  uint32_t q = b;
  while (q < len && f.text[int(q)] != u'\n') ++q;
  if (q < len) ++q;
  // The stretch [p2, q2) analysed and shaped again: the words around the
  // edit, where the line's runs can be cut, else the whole window.
  uint32_t p2 = stretch_start(f, p, a), q2 = stretch_end(f, b, q);
  if (!can_cut(f, p2) || (q2 < len && !can_cut(f, q2))) {
    p2 = p;
    q2 = q;
  }
  if (p2 == 0 && q2 == len) return false;  // the whole text: build it again

  const int r1 = lower_bound(f.runs.size(), p, [&](int i) { return f.runs[i].start; });
  const int r2 = lower_bound(f.runs.size(), q, [&](int i) { return f.runs[i].start; });
  const int l1 = lower_bound(f.lines.size(), p, [&](int i) { return f.lines[i].start; });
  const int l2 = lower_bound(f.lines.size(), q, [&](int i) { return f.lines[i].start; });
  if (r1 >= f.runs.size() || f.runs[r1].start != p || (r2 < f.runs.size() && f.runs[r2].start != q)) return false;
  if (l1 >= f.lines.size() || l2 <= l1 || f.lines[l1].start != p || f.lines[l2 - 1].end != q ||
      (l2 < f.lines.size() && f.lines[l2].start != q))
    return false;
  const uint32_t g1 = f.runs[r1].first_glyph;
  const uint32_t g2 = r2 < f.runs.size() ? f.runs[r2].first_glyph : uint32_t(f.glyph_indices.size());
  const int pr1 = f.lines[l1].first_glyph_run;
  const int pr2 = l2 < f.lines.size() ? f.lines[l2].first_glyph_run : f.glyph_runs.size();
  if (g2 < g1 || pr2 < pr1) return false;

  // The stretch's first glyph and the glyph after it.
  const auto glyph_at = [&](uint32_t pos) {
    if (pos >= len) return uint32_t(f.glyph_indices.size());
    const text_run& run = f.runs[run_holding(f, pos)];
    return run.first_glyph + (run.start == pos ? 0 : f.cluster_map[int(pos)]);
  };
  const uint32_t gp2 = glyph_at(p2), gq2 = glyph_at(q2);
  if (gq2 < gp2) return false;

  const style& s = used_style_of(v, e);
  const text_flow::extent_count before = measure_extent(f, v, e, p, q);

  // The stretch's pieces of the nodes' new text.
  tool::array<text_piece> pieces;
  const uint32_t new_q = moved(q, delta), new_q2 = moved(q2, delta);
  for (int i = 0; i < f.nodes.size(); ++i) {
    const uint32_t start = f.node_starts[i] + (i > ni ? uint32_t(delta) : 0);
    const uint32_t length = uint32_t(static_cast<html::text*>(f.nodes[i].ptr())->chars.size());
    const uint32_t from = tool::max(start, p2), to = tool::min(start + length, new_q2);
    if (from >= to && i != ni) continue;
    if (from > to) return false;
    text_piece piece;
    piece.n = f.nodes[i];
    piece.offset = from - start;
    piece.length = to - from;
    if (piece.length) pieces.push(piece);
  }
  gool::tflow::text_flow_data w;
  if (!v->analyze_text_range(e, w, all_of(pieces))) return false;
  if (uint32_t(w.text.size()) != new_q2 - p2 || uint32_t(w.breakpoints.size()) != new_q2 - p2 ||
      uint32_t(w.cluster_map.size()) != new_q2 - p2 || w.runs.size() == 0 ||
      w.advances.size() != w.glyph_indices.size() ||
      (w.glyph_offsets.size() && w.glyph_offsets.size() != w.glyph_indices.size()))
    return false;
  for (const text_run& r : w.runs)
    if (r.level() != 0 || !r.mark.is_empty()) return false;

  analysed += uint64_t(w.text.size());

  // The break properties the neighbours of the stretch give its ends: at a
  // word kept on either side, what the two unedited characters there gave.
  if (p2 > p)
    w.breakpoints[0].set_before(f.breakpoints[int(p2)].before());
  else if (p > 0)
    w.breakpoints[0].set_before(gool::tflow::BREAK_CAN);
  if (q2 < q)
    w.breakpoints.last().set_after(f.breakpoints[int(q2 - 1)].after());
  else if (q < len)
    w.breakpoints.last().set_after(gool::tflow::BREAK_MUST);

  // The analysis records.
  const int old_soft = count_soft_breaks(f, l1, l2);
  const int gdelta = w.glyph_indices.size() - int(gq2 - gp2);
  for (text_run& r : w.runs) {
    r.start += p2;
    r.first_glyph += gp2;
  }
  // Only the runs cut here join again: elsewhere the runs were apart before.
  const bool head_cut = f.runs[run_holding(f, p2)].start != p2;
  const bool tail_cut = q2 < len && f.runs[run_holding(f, q2)].start != q2;
  cut_run(f, p2);
  if (tail_cut) cut_run(f, q2);
  const int s1 = lower_bound(f.runs.size(), p2, [&](int i) { return f.runs[i].start; });
  const int s2 = lower_bound(f.runs.size(), q2, [&](int i) { return f.runs[i].start; });
  for (int i = s2; i < f.runs.size(); ++i) {
    text_run& r = f.runs[i];
    r.start = moved(r.start, delta);
    r.first_glyph = moved(r.first_glyph, gdelta);
    if (run_node(r) == n) r.node_offset = moved(r.node_offset, delta);
  }
  splice(f.runs, s1, s2 - s1, all_of(w.runs));
  splice(f.text, int(p2), int(q2 - p2), all_of(w.text));
  splice(f.breakpoints, int(p2), int(q2 - p2), all_of(w.breakpoints));
  splice(f.cluster_map, int(p2), int(q2 - p2), all_of(w.cluster_map));
  // Offsets on either side: both hold one per glyph (the flow's counted
  // before its glyphs change).
  const bool offsets = f.glyph_offsets.size() || w.glyph_offsets.size();
  if (offsets) {
    f.hold_offsets();
    w.hold_offsets();
  }
  splice(f.glyph_indices, int(gp2), int(gq2 - gp2), all_of(w.glyph_indices));
  splice(f.advances, int(gp2), int(gq2 - gp2), all_of(w.advances));
  // A held copy of the placing advances follows; none held means they are
  // the shaped ones.
  if (f.layout_advances.size()) splice(f.layout_advances, int(gp2), int(gq2 - gp2), all_of(w.advances));
  if (offsets) splice(f.glyph_offsets, int(gp2), int(gq2 - gp2), all_of(w.glyph_offsets));
  // The words kept on either side join the stretch's runs again, the
  // later boundary first so that the earlier one's index holds.
  if (tail_cut) join_runs(f, s1 + w.runs.size());
  if (head_cut) join_runs(f, s1);
  for (int i = ni + 1; i < f.node_starts.size(); ++i) f.node_starts[i] = moved(f.node_starts[i], delta);

  // The window's lines, laid out apart from the exact top of its first
  // one and put in place of the old ones; the lines below move by the
  // change of the window's exact height, each top rounded from its exact
  // place as a full layout rounds it.
  const int y0 = f.lines[l1].y;
  const int start_fraction = f.lines[l1].top_fraction;
  const int64_t old_end = l2 < f.lines.size() ? fine::of(f.lines[l2].y) + f.lines[l2].top_fraction : exact_end(f);
  tool::array<text_line> lines;
  tool::array<glyph_run> placed;
  int new_end;
  int64_t new_end_exact = 0;
  {
    f.lines.swap(lines);
    f.glyph_runs.swap(placed);
    const initializing_scope hold(f);
    text_pos from;
    f.seek(from, p);
    int end_fraction = 0;
    new_end = layout_line_range(f, v, e, y0, from, new_q, &end_fraction, start_fraction);
    f.lines.swap(lines);
    f.glyph_runs.swap(placed);
    new_end_exact = fine::of(new_end) + end_fraction;
  }
  const int64_t moved_by = new_end_exact - old_end;
  const int ldelta = lines.size() - (l2 - l1);
  const int pdelta = placed.size() - (pr2 - pr1);
  for (text_line& l : lines) {
    l.first_glyph_run += pr1;
    l.last_glyph_run += pr1;
  }
  for (glyph_run& g : placed) g.line += uint32_t(l1);
  for (int i = l2; i < f.lines.size(); ++i) {
    text_line& l = f.lines[i];
    const int64_t top = fine::of(l.y) + l.top_fraction + moved_by;
    l.y = fine::whole(top);
    l.top_fraction = fine::fraction(top);
    l.start = moved(l.start, delta);
    l.end = moved(l.end, delta);
    l.first_glyph_run += pdelta;
    l.last_glyph_run += pdelta;
  }
  for (int i = pr2; i < f.glyph_runs.size(); ++i) {
    glyph_run& g = f.glyph_runs[i];
    g.first_glyph = moved(g.first_glyph, gdelta);
    g.line = moved(g.line, ldelta);
  }
  splice(f.lines, l1, l2 - l1, all_of(lines));
  splice(f.glyph_runs, pr1, pr2 - pr1, all_of(placed));
  f.soft_breaks += count_soft_breaks(f, l1, l1 + lines.size()) - old_soft;

  // The intrinsic widths.
  text_flow::extent_count& x = f.intrinsics;
  const text_flow::extent_count after = measure_extent(f, v, e, p, new_q);
  const bool kept = combine(x.widest_line, x.widest_lines, before.widest_line, before.widest_lines, after.widest_line,
                            after.widest_lines) &&
                    combine(x.widest_chunk, x.widest_chunks, before.widest_chunk, before.widest_chunks,
                            after.widest_chunk, after.widest_chunks);
  if (!kept) x = measure_extent(f, v, e, 0, uint32_t(f.text.size()));
  extent_widths(x, s, out.min_width, out.max_width);
  // The flow's whole height moves as its exact end does.
  const int64_t end_fraction = f.top_fraction + f.height_fraction + moved_by;
  out.dy = fine::whole(end_fraction);
  f.height_fraction = int8_t(fine::fraction(end_fraction) - f.top_fraction);
  return true;
}

}  // namespace tflow
}  // namespace html
