// Positions in the tree: the bookmark's order and steps, and the position
// operations of texts and elements (stepping in document order, caret
// moves, clamping, the boundary tests).
#include "engine/html/dom/html_bookmark.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_range_walk.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/layout/text/html_text_block.h"
#include "engine/tool/tl_ustring.h"

namespace html {

// --- bookmark ----------------------------------------------------------------------------------
bool bookmark::valid() const {
  // A bookmark whose node was taken out of the document stops being valid without being changed
  // itself, so holders test again after edits.
  return node && pos.is_defined() && node->is_connected() && node->nearest_element() != nullptr;
}

// Two bookmarks also name one place when one ends a node and the other starts its next sibling.
// Both orders are tried, so the arguments may come either way round. Only direct siblings are
// joined: a parent's edge and its first child's edge stay different places.
bool bookmark::same_place(const bookmark& a, const bookmark& b) {
  if (a == b) return true;
  auto joined = [](const bookmark& x, const bookmark& y) {
    return x.valid() && y.valid() && x.node->is_end_position(x) && y.node->is_start_position(y) &&
           x.node->next_sibling() == y.node.ptr();
  };
  return joined(a, b) || joined(b, a);
}

// Appends to `out` and answers the index of the last code written, or 0 with `out` untouched when
// the bookmark is not valid. An ancestor step gives 2 * index and the position itself 2 * pos +
// after. So before child 2 the parent's last code is 4, every position inside child 2 has 4 in
// that slot with more codes behind it, and after child 2 the code is 5, which sorts past them all.
int bookmark::path(tool::array<int>& out, const html::node* stop) const {
  if (!TOOL_ASSERT(valid())) return 0;
  // The codes of the chain from the bookmark's node up to the root (or to
  // `stop`), written from the deepest backwards into their places.
  int depth = 0;
  // Counts the bookmark's node and its ancestors, leaving out `stop`. When `stop` is not among
  // them the path runs from the root.
  for (const html::node* n = node; n && n != stop; n = n->parent_element()) ++depth;
  const int at = out.size();
  out.size(at + depth + 1);
  int i = at + depth;
  out[i] = 2 * pos.val() + int(after);
  for (const html::node* n = node; n && n != stop; n = n->parent_element()) {
    // The parent numbers its children just before the index is read, so that the code comes from
    // the present order of the children.
    if (const element* p = n->parent_element()) p->number_children();
    out[--i] = 2 * n->index();
  }
  return at + depth;
}

namespace {

// The order of two paths: codes compared pairwise, then a shorter path
// against the next code of the longer one.
bool path_after(const tool::array<int>& a, const tool::array<int>& b, bool or_equal) {
  if (!a.size() || !b.size()) TOOL_REPORT("size() && rs.size()");
  const int c = tool::min(a.size(), b.size());
  for (int i = 0; i < c; ++i) {
    if (a[i] < b[i]) return false;
    if (a[i] > b[i]) return true;
  }
  // With an equal common part the shorter path is a position in an ancestor, just before the child
  // the longer one goes into. [0,4] is therefore not after [0,4,1], while [0,5] is, already
  // decided in the loop by 5 > 4. Only a negative next code, from a position below 0, turns this
  // round.
  if (a.size() < b.size()) return b[c] < 0;
  if (a.size() > b.size()) return a[c] >= 0;
  return or_equal;
}

}  // namespace

bool path_greater(const tool::array<int>& a, const tool::array<int>& b) { return path_after(a, b, false); }

bool path_greater_or_equal(const tool::array<int>& a, const tool::array<int>& b) { return path_after(a, b, true); }

namespace {

// Holds both paths for one comparison. An invalid bookmark leaves its path empty, which path_after
// reports, so callers of the order operators check valid() first.
struct two_paths {
  tool::array<int> a, b;
  two_paths(const bookmark& x, const bookmark& y) {
    x.path(a);
    y.path(b);
  }
};

}  // namespace

// Each order operator builds two paths from the root. A loop that compares many positions with one
// fixed bookmark should keep that bookmark's path and call is_before_path instead.
bool bookmark::operator>(const bookmark& o) const {
  two_paths p(*this, o);
  return path_greater(p.a, p.b);
}
bool bookmark::operator>=(const bookmark& o) const {
  two_paths p(*this, o);
  return path_greater_or_equal(p.a, p.b);
}
bool bookmark::operator<(const bookmark& o) const {
  two_paths p(*this, o);
  return !path_greater_or_equal(p.a, p.b);
}
bool bookmark::operator<=(const bookmark& o) const {
  two_paths p(*this, o);
  return !path_greater(p.a, p.b);
}

// The range is half open and its ends may come in either order: the lower end counts as between,
// the upper one does not, and two equal ends hold nothing between them.
bool bookmark::is_between(const bookmark& a, const bookmark& b) const {
  if (!TOOL_ASSERT(valid()) || !a.valid() || !b.valid()) return false;
  tool::array<int> own, lo, hi;
  path(own);
  a.path(lo);
  b.path(hi);
  if (path_greater(lo, hi)) lo.swap(hi);
  return path_greater_or_equal(own, lo) && !path_greater_or_equal(own, hi);
}

bool bookmark::is_before_path(const tool::array<int>& p) const {
  tool::array<int> own;
  return is_before_path(p, own);
}

// The caller lends `scratch` so that a loop of tests can reuse its storage. It must be cleared
// first because path() appends. The test is strict: a position equal to `p` is not before it.
bool bookmark::is_before_path(const tool::array<int>& p, tool::array<int>& scratch) const {
  scratch.clear();
  path(scratch);
  return !path_greater_or_equal(scratch, p);
}

void bookmark::normalize() {
  if (valid()) node->normalize_position(*this);
}

// True means that a step was made, not that the bookmark still names a place: a step off the end
// of a synthetic element can leave an empty bookmark. `out` is 0 unless a character was crossed.
bool bookmark::advance(char16_t& out) {
  out = 0;
  if (!valid()) return false;
  tool::handle<html::node> n = node;  // the step may replace the bookmark's node
  return n->advance_position(*this, out);
}

bool bookmark::retreat(char16_t& out) {
  out = 0;
  if (!valid()) return false;
  tool::handle<html::node> n = node;
  return n->retreat_position(*this, out);
}

// --- position tests ----------------------------------------------------------------------------
namespace {

// The bookmark's element when it is valid and names one, else null.
element* element_of(const bookmark& bm) {
  return bm.valid() && bm.node->is_element() ? static_cast<element*>(bm.node.ptr()) : nullptr;
}

}  // namespace

bool bookmark::at_boundary(html::view* v) const { return valid() && node->is_boundary_position(v, *this); }

bool bookmark::at_edge(html::view* v) const { return valid() && node->is_edge_position(v, *this); }

// Holds for texts and elements alike, whereas at_start() and at_end() below answer true for
// elements only.
bool bookmark::at_node_start() const { return valid() && node->is_start_position(*this); }

bool bookmark::at_node_end() const { return valid() && node->is_end_position(*this); }

bool bookmark::at_start() const { return element_of(*this) && node->is_start_position(*this); }

bool bookmark::at_end() const { return element_of(*this) && node->is_end_position(*this); }

bool bookmark::at_block_start(html::view* v) const {
  element* e = element_of(*this);
  return e && e->is_block_level(v) && e->is_start_position(*this);
}

bool bookmark::at_block_end(html::view* v) const {
  element* e = element_of(*this);
  return e && e->is_block_level(v) && e->is_end_position(*this);
}

bool bookmark::at_inline_block_start(html::view* v) const {
  element* e = element_of(*this);
  return e && e->is_atomic_inline(v) && e->is_start_position(*this);
}

// A cell of any row counts: the edge of a cell is where editing stops,
// whichever row of its group holds it.
bool bookmark::at_cell_start() const { return at_start() && static_cast<element*>(node.ptr())->is_table_cell(); }

bool bookmark::at_cell_end() const { return at_end() && static_cast<element*>(node.ptr())->is_table_cell(); }

bool bookmark::at_row_start() const { return at_start() && static_cast<element*>(node.ptr())->tag.val() == tag::T_TR; }

bool bookmark::at_row_end() const { return at_end() && static_cast<element*>(node.ptr())->tag.val() == tag::T_TR; }

// Answers 0 both when the position is no boundary in this view and when no character stands there.
char16_t bookmark::char_at(html::view* v) const { return at_boundary(v) ? node->char_at_position(*this) : 0; }

bool bookmark::is_inside(const html::node* e) const { return valid() && node->is_descendant_of(e, true); }

bool bookmark::is_caret_position(html::view* v) const { return valid() && node->is_caret_position(v, *this); }

bool bookmark::move(html::view* v, int direction, tool::array<char16_t>* out_text) {
  if (!valid()) return false;
  element* container = node->find_block_container(true);
  if (!container) return false;
  // The container is prepared for the view before the step, since the move then asks it for lines
  // and caret stops.
  container->prepare_drawing(v);
  tool::handle<html::node> n = node;
  return n->move_position(v, *this, direction, out_text);
}

// --- node --------------------------------------------------------------------------------------
element* node::find_block_container(bool through_layout) const {
  // Climbs layout parents or tree parents, as asked, and stops at the first block container or
  // collapsed element. The topmost element is answered whatever it is, so callers must test the
  // kind of what they get. Null comes back only when there is no element to start from.
  element* e = through_layout ? const_cast<node*>(this)->layout_element() : const_cast<node*>(this)->nearest_element();
  while (e) {
    element* up = through_layout ? e->layout_parent() : e->parent_element();
    if (e->is_block_container() || e->is_collapsed_now() || !up) return e;
    e = up;
  }
  return nullptr;
}

element* node::text_block_container() const {
  // The search starts at the layout parent, so an element that is itself a text block gets the
  // block around it and never itself.
  const element* lp = layout_parent();
  element* c = lp ? lp->find_block_container(true) : nullptr;
  return c && c->is_text_block() ? c : nullptr;
}

// --- text --------------------------------------------------------------------------------------
void text::clamp_position(bookmark& bm) const {
  TOOL_ASSERT(bm.node.ptr() == this);
  const int L = length();
  const int pos = bm.pos.val();
  // In "abc" a position at 5 becomes after character 2, the last one. A negative position, or any
  // position in an empty text, becomes before slot 0.
  if (pos >= 0 && L > 0) {
    if (pos >= L) bm = bookmark(const_cast<text*>(this), L - 1, true);
  } else {
    bm = bookmark(const_cast<text*>(this), 0, false);
  }
}

bool text::advance_position(bookmark& bm, char16_t& out) const {
  TOOL_ASSERT(bm.node.ptr() == this);
  out = 0;
  const int L = length();
  const int pos = bm.pos.val();
  // Steps alternate between crossing a character and crossing the gap to the next. In "ab", before
  // 0 goes to after 0 and yields 'a', then to before 1 and yields 0, then to after 1 and yields
  // 'b', then to before 2, the end of the text. One more step leaves the text.
  if (!bm.after) {
    if (pos >= 0 && pos < L) {
      out = chars[pos];
      bm.after = true;
    } else {
      bm = this_position(true);
    }
    return true;
  }
  bm.after = false;
  bm.pos = pos + 1;
  // Slot L is still kept as the end-of-text position; only a position past it is replaced by the
  // one after this text.
  if (pos + 1 > L) bm = this_position(true);
  return true;
}

bool text::retreat_position(bookmark& bm, char16_t& out) const {
  TOOL_ASSERT(bm.node.ptr() == this);
  out = 0;
  const int L = length();
  const int pos = bm.pos.val();
  // The mirror of advance_position: from before a character the step goes to after the previous
  // one and yields 0, from after a character to before it and yields that character. Before slot 0
  // there is no previous one, so the step leaves the text.
  if (!bm.after) {
    bm.after = true;
    bm.pos = pos - 1;
    if (pos - 1 < 0) bm = this_position(false);
    return true;
  }
  if (pos >= 0 && pos < L) {
    out = chars[pos];
    bm.after = false;
  } else {
    bm = this_position(false);
  }
  return true;
}

bool text::move_position(view* v, bookmark& bm, int direction, tool::array<char16_t>* out_text) {
  element* container = find_block_container(true);
  if (!container) return false;
  const bool in_text_block = container->is_text_block();
  const int L = length();
  // 0 and 1 are left and right on screen, 2 and 3 are forward and backward in document order.
  switch (direction) {
    case 0:
    case 1: {
      // Left and right inside a text block follow its lines on screen,
      // which only the block's text flow knows.
      if (in_text_block)
        if (text_block* tb = dynamic_cast<text_block*>(container)) return tb->move_caret(v, bm, direction, out_text);
      if (in_text_block) return container->move_position(v, bm, direction, out_text);
      // Leaving the text: towards its start or its end on screen.
      const bool towards_start = (direction == 0) != container->is_rtl(v);
      bm = this_position(!towards_start);
      return true;
    }
    case 2: {
      // Outside a text block there are no caret stops to look for, so the text is left in one step
      // and `out_text` gets nothing.
      if (!in_text_block || is_end_position(bm)) {
        bm = this_position(true);
        return true;
      }
      // From here on the work is done on offsets between UTF-16 units; the limit keeps the slice
      // below within the text even if the bookmark was out of range.
      const int s = tool::limit(bm.linear_pos(), 0, L);
      int i = s;
      for (;;) {
        if (i >= L) {
          bm = this_position(true);
          break;
        }
        // A surrogate pair is crossed as one, so the caret cannot land inside it: with a pair at
        // units 1 and 2, offset 1 goes straight to 3 and the bookmark becomes after unit 2. A high
        // surrogate that ends the text counts as one unit.
        i += (tool::is_high_surrogate(chars[i]) && i + 1 < L) ? 2 : 1;
        bm = bookmark(this, i - 1, true);
        if (container->is_caret_stop(v, bm)) break;
      }
      // Gets all units passed over, including those up to the end when no stop was found and the
      // move left the text.
      if (out_text) out_text->push(tool::slice<char16_t>(chars)(s, i));
      return true;
    }
    case 3: {
      if (!in_text_block || is_start_position(bm)) {
        bm = this_position(false);
        return true;
      }
      const int s = tool::limit(bm.linear_pos(), 0, L);
      int i = s;
      for (;;) {
        if (i - 1 < 0) {
          bm = this_position(false);
          break;
        }
        --i;
        // Having stepped onto the second half of a pair, goes on to its first half, so that the
        // bookmark stands before the whole character.
        if (i > 0 && tool::is_low_surrogate(chars[i])) --i;
        bm = bookmark(this, i, false);
        if (container->is_caret_stop(v, bm)) break;
      }
      if (out_text) out_text->push(tool::slice<char16_t>(chars)(i, s));
      return true;
    }
    default: return container->move_position(v, bm, direction, out_text);
  }
}

bool text::is_boundary_position(view* v, const bookmark& bm) const {
  const int L = length();
  const int i = bm.linear_pos();
  // An empty text has one boundary, which needs no text block around it; every other position must
  // be a caret stop of its block.
  if (L == 0 && i == 0) return true;
  if (i < 0 || i > L) return false;
  element* container = find_block_container(true);
  return container && container->is_text_block() && container->is_caret_stop(v, bm);
}

char16_t text::char_at_position(const bookmark& bm) const {
  // `after` plays no part: before and after character 2 both give character 2.
  const int pos = bm.pos.val();
  return pos >= 0 && pos < length() ? chars[pos] : 0;
}

// --- element -----------------------------------------------------------------------------------
namespace {

// The node that follows (precedes) `n` in document order without entering
// subtrees, within its document; null at the document's edge.
node* node_after(const node* n) {
  for (;;) {
    if (node* s = n->next_sibling()) return s;
    element* p = n->parent_element();
    if (!p || p->is_document()) return nullptr;
    n = p;
  }
}

node* node_before(const node* n) {
  for (;;) {
    if (node* s = n->prev_sibling()) return s;
    element* p = n->parent_element();
    if (!p || p->is_document()) return nullptr;
    n = p;
  }
}

// Crossed as a whole by the steps.
bool is_atomic(const element* e) {
  // Such an element has only its two edges for the steps, and its children are never entered.
  return e->is_disabled_effective() || (e->has_state(STATE_CONTENT_EDITABLE) && e->is_replaced());
}

}  // namespace

void element::clamp_position(bookmark& bm) const {
  TOOL_ASSERT(bm.node.ptr() == this);
  const int pos = bm.pos.val();
  // An element without children sends position 0 to last_position() too, as 0 is already not below
  // its size.
  if (pos < 0)
    bm = bookmark(const_cast<element*>(this), 0, false);
  else if (pos >= children.size())
    bm = last_position();
}

bool element::advance_position(bookmark& bm, char16_t& out) const {
  TOOL_ASSERT(bm.node.ptr() == this);
  out = 0;
  if (is_atomic(this)) {
    // Any position other than the last goes to the last, and the last one goes out past the
    // element, so two steps cross it from its start.
    bm = bm == last_position() ? this_position(true) : last_position();
    return true;
  }
  const int n = children.size();
  const int pos = bm.pos.val();
  if (!bm.after) {
    // Before child i the step goes down into that child; stepping out of the child gives after i
    // in this element, and the next step gives before i + 1. That is how a walk visits the whole
    // subtree without a stack.
    bm = pos >= 0 && pos < n ? children[pos]->first_position() : last_position();
    return true;
  }
  bm.after = false;
  bm.pos = pos + 1;
  if (pos + 1 < n) return true;
  if (is_synthetic() && n) {
    // A fragment's positions lead to the node that follows it.
    node* next = node_after(children[n - 1]);
    // With nothing following, the bookmark is left empty and the step still answers true, so a
    // caller must test valid() before using it.
    bm = next ? next->this_position(false) : bookmark();
  } else {
    bm = this_position(true);
  }
  return true;
}

bool element::retreat_position(bookmark& bm, char16_t& out) const {
  TOOL_ASSERT(bm.node.ptr() == this);
  out = 0;
  if (is_atomic(this)) {
    bm = bm == first_position() ? this_position(false) : first_position();
    return true;
  }
  const int n = children.size();
  const int pos = bm.pos.val();
  if (bm.after) {
    // Goes down into the child from its end, the reverse of the way advance_position enters it.
    bm = pos >= 0 && pos < n ? children[pos]->last_position() : first_position();
    return true;
  }
  bm.after = true;
  bm.pos = pos - 1;
  if (pos - 1 >= 0) return true;
  if (is_synthetic() && n) {
    node* prev = node_before(children[0]);
    bm = prev ? prev->this_position(true) : bookmark();
  } else {
    bm = this_position(false);
  }
  return true;
}

bool element::move_position(view* v, bookmark& bm, int direction, tool::array<char16_t>*) {
  char16_t scratch;
  switch (direction) {
    // Left and right become steps in document order, swapped when the element is right-to-left. No
    // text is reported: the characters an element step could cross belong to its texts.
    case 0: return is_rtl(v) ? advance_position(bm, scratch) : retreat_position(bm, scratch);
    case 1: return is_rtl(v) ? retreat_position(bm, scratch) : advance_position(bm, scratch);
    case 2: return advance_position(bm, scratch);
    case 3: return retreat_position(bm, scratch);
    // An unknown direction succeeds without moving, so a loop of moves has to compare positions to
    // end.
    default: return true;
  }
}

bool element::is_boundary_position(view*, const bookmark& bm) const {
  return (bm == first_position() || bm == last_position()) && is_replaced();
}

// --- caret positions ---------------------------------------------------------------------------
namespace {

bool is_paragraph_like(const element* e) {
  switch (e->tag.val()) {
    case tag::T_P:
    case tag::T_TEXT:
    case tag::T_BLOCKQUOTE:
    case tag::T_DD:
    case tag::T_DT:
    case tag::T_LI: return true;
    default: return false;
  }
}

// Real text: a text node that is not white space only.
bool is_real_text(const node* n) { return n && n->is_text() && !n->is_insignificant(); }

// A text block, or an element whose first (last) layout child is one.
bool leads_to_text_block(const element* e, bool first) {
  if (e->is_text_block()) return true;
  // Looks one layout level down only; a text block nested deeper does not count.
  const element* c = first ? e->first_layout_child() : e->last_layout_child();
  return c && c->is_text_block();
}

}  // namespace

bool element::is_caret_stop_boundary(view*, const bookmark& bm) const {
  return (bm == last_position() || bm == first_position()) && const_cast<element*>(this)->is_caret_atomic();
}

bool element::is_caret_position(view* v, const bookmark& bm) const {
  const pseudo_element_kind pk = pseudo_kind();
  if (pk == PSEUDO_BEFORE || pk == PSEUDO_AFTER) {
    const element* host = parent_element();
    if (host && host->tag.val() == tag::T_BR) return false;
  }
  // The end is tested first, so when both edges are the same position it is judged as the end,
  // against the next sibling.
  const bool at_end = bm == last_position();
  if (!at_end && bm != first_position()) return false;
  // Beside real text the caret stands in that text, so the line break offers a position of its own
  // only on a side without any.
  if (tag.val() == tag::T_BR) return !is_real_text(at_end ? next_sibling() : prev_sibling());
  if (const_cast<element*>(this)->is_caret_atomic()) return true;
  // A neighbour that brings a text block next to this edge already has a place for the caret
  // there, so the edge gives way to it. The text siblings are looked at only when there is no
  // element sibling on that side.
  if (const element* s = at_end ? next_element_sibling() : prev_element_sibling()) {
    if (leads_to_text_block(s, at_end)) return false;
  } else if (const node* n = at_end ? next_sibling() : prev_sibling()) {
    if (!n->is_insignificant()) return false;
  }
  return is_block_box(v) && is_block_boundary_caret(v, at_end);
}

bool element::is_block_boundary_caret(view* v, bool at_end) const {
  if (is_atomic_inline(v)) return true;
  if (is_paragraph_like(this)) return false;
  const element* s = at_end ? next_element_sibling() : prev_element_sibling();
  if (s && is_paragraph_like(s)) return false;
  switch (tag.val()) {
    case tag::T_UL:
    case tag::T_OL:
    case tag::T_DL:
    case tag::T_TABLE:
    // Between two adjacent tables the end of the first answers false and the start of the second
    // true, so the gap gets one stop and not two.
    case tag::T_FIGURE: return !at_end || !s;
    default: return false;
  }
}

namespace {

// Caret moves from `from` (not itself tested) until one lands on a caret
// position; `from` when a move fails or stands still.
bookmark first_moved_caret_position(view* v, const bookmark& from, int direction) {
  bookmark bm = from;
  for (;;) {
    const bookmark before = bm;
    // The comparison is what ends the loop when a move succeeds but stays where it was.
    if (!bm.move(v, direction) || bm == before) return from;
    if (bm.is_caret_position(v)) return bm;
  }
}

// Walks only this element's own range and takes the first caret position met. Without one it falls
// back to the edge the walk began from, or would end at, by direction; that edge need not be a
// caret position.
bookmark caret_position_inside(view* v, const element* e, bool forward) {
  each_in_range walk(e->first_position(), e->last_position(), forward);
  bookmark p;
  while (walk(p))
    if (p.is_inside(e) && p.is_caret_position(v)) return p;
  return forward ? e->first_position() : e->last_position();
}

}  // namespace

// Nothing keeps these moves within the element: if it holds no stop, the answer can lie beyond it.
// Use first_caret_position_inside where the result must stay in.
bookmark element::first_caret_position(view* v) const {
  const bookmark from = first_position();
  if (const_cast<element*>(this)->is_caret_atomic()) return from;
  return first_moved_caret_position(v, from, 2);
}

bookmark element::last_caret_position(view* v) const {
  const bookmark from = last_position();
  if (const_cast<element*>(this)->is_caret_atomic()) return from;
  return first_moved_caret_position(v, from, 3);
}

bookmark element::first_caret_position_inside(view* v) const { return caret_position_inside(v, this, true); }

bookmark element::last_caret_position_inside(view* v) const { return caret_position_inside(v, this, false); }

bookmark element::start_position(view* v) const {
  // The edge is only the starting point: navigate moves it for an element that is not replaced,
  // and its answer is not looked at, so `bm` is returned as navigate left it.
  bookmark bm = first_position();
  if (is_replaced()) return bm;
  const_cast<element*>(this)->navigate(v, bm, 2, gool::geom::point_t<int>());
  return bm;
}

bookmark element::end_position(view* v) const {
  bookmark bm = last_position();
  if (is_replaced()) return bm;
  const_cast<element*>(this)->navigate(v, bm, 3, gool::geom::point_t<int>());
  return bm;
}

// Decided by the tag's type alone; neither style nor the view has a say.
bool element::is_atomic_inline(view*) const { return tag::type_of(tag) == tag::TYPE_INLINE_BLOCK; }

bool element::is_rtl(view*) const {
  for (const element* e = this; e; e = e->parent_element()) {
    const tool::ustring dir = e->attributes.get(ATTR_DIR);
    // The nearest non-empty `dir` decides and ends the climb, so dir="ltr" inside a right-to-left
    // parent gives false.
    if (dir.length()) return tool::equal_ignore_case(dir.chars(), tool::make_slice(u"rtl"));
  }
  return false;
}

bool element::is_disabled_effective() const {
  if (has_state(STATE_DISABLED)) return true;
  const element* p = parent_element();
  // Only the direct parent is asked. A control of the listed types directly inside an editable
  // element counts as disabled, which makes the position steps cross it whole.
  if (!p || !p->has_state(STATE_CONTENT_EDITABLE)) return false;
  const int t = get_control_type();
  return t == 2 || t == 3 || (t >= 5 && t <= 25);
}

// --- caret moves kept inside an element ---------------------------------------------------------

bool element::navigate_inside(view* v, bookmark& bm, int code) {
  // Layout is measured first when there is a view, since the navigation depends on it.
  if (v && !has_valid_layout()) ensure_measured(v);
  const bookmark saved = bm;
  if (navigate(v, bm, code, gool::geom::point_t<int>()) && bm.valid() && bm.node->is_descendant_of(this, true))
    return true;
  // A move that failed, lost its place or left the element is undone, so on false the caller's
  // bookmark is unchanged.
  bm = saved;
  return false;
}

}  // namespace html
