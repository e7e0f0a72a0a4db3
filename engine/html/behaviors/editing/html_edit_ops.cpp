/*
 * Holds the primitive edits that larger editing operations are built from. The helpers in the
 * first part change texts and child lists without a record. The functions taking an action add a
 * record of what undo and redo need, make the change and in most cases tell the editing context or
 * the view about it. Records are added in the order of the edits, and later offsets count on the
 * earlier ones. Edits can split, join or drop nodes, so callers go on with the returned or updated
 * position instead of an old one.
 */
#include "engine/html/behaviors/editing/html_edit_ops.h"

#include "engine/html/behaviors/editing/html_actions_stack.h"
#include "engine/html/behaviors/editing/html_edit_check.h"
#include "engine/html/behaviors/editing/html_node_action.h"
#include "engine/html/behaviors/editing/html_undo_action.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/events/html_events.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_basic.h"

namespace html {
namespace behavior {
namespace ops {

namespace {

html::text* as_text(node* n) { return n && n->is_text() ? static_cast<html::text*>(n) : nullptr; }

// Counted in the units a position uses: characters of a text, children of an element, and 0 for
// other nodes.
int node_length(const node* n) {
  if (n->is_text()) return static_cast<const html::text*>(n)->length();
  if (n->is_element()) return static_cast<const element*>(n)->children.size();
  return 0;
}

// Keeps a per-character array in step with its text. An empty array means no records and stays
// empty; a shorter one is padded first. With 5 characters, 3 records and 2 units inserted at 4, it
// grows to 5 and then to 7.
template <class T> void insert_records(tool::array<T>& records, int length_before, int at, int count) {
  if (!records.size()) return;
  records.size(length_before);
  records.insert(at, T(), count);
}

// The first (last) text node of an element's subtree in document order.
html::text* edge_text(element* e, bool last) {
  // An explicit stack replaces recursion, so deep nesting does not use up the call stack. The
  // first text popped is the answer, even an empty one.
  tool::array<node*> pending;
  pending.push(e);
  while (pending.size()) {
    node* n = pending.pop();
    if (html::text* t = as_text(n)) return t;
    if (!n->is_element()) continue;
    const element* el = static_cast<element*>(n);
    const int count = el->children.size();
    // Pushed so that the next child to visit is on top.
    for (int i = 0; i < count; ++i) pending.push(el->children[last ? i : count - 1 - i].ptr());
  }
  return nullptr;
}

// Starts at the parent, so the node itself is not considered. Without a block-level ancestor the
// topmost one is answered, and null for a detached node.
element* enclosing_block(view* v, node* n) {
  element* top = nullptr;
  for (element* p = n->parent_element(); p; p = p->parent_element()) {
    if (p->is_block_level(v)) return p;
    top = p;
  }
  return top;
}

}  // namespace

// --- helpers ---------------------------------------------------------------------------------

void take_out(element* parent, int first, int end, bool clear_link, view* v) {
  // Runs from the back, so that the indices still to be visited do not shift. The handle keeps the
  // node alive until detach has finished.
  for (int i = end - 1; i >= first; --i) {
    const tool::handle<node> n = parent->children[i];
    n->detach(clear_link, v);
  }
}

// The no-break space is left out because it is what normalize_spaces uses to keep a space visible;
// spaces above the 8-bit range do not count either.
bool is_collapsible_space(char16_t c) { return c < 256 && c != nbsp && tool::is_space(c); }

// No undo record is made here: the caller adds it. The old length is read before the insertion
// because insert_records pads to it.
void text_insert_chars(view* v, html::text* t, int at, tool::slice<char16_t> chars) {
  const int before = t->length();
  at = tool::limit(at, 0, before);
  t->chars.insert(at, chars);
  insert_records(t->char_origins, before, at, int(chars.length));
  insert_records(t->marks, before, at, int(chars.length));
  if (element* p = t->parent_element()) p->drop_layout(v);
}

// A start outside the text or a count below 1 does nothing, and a run that is too long is cut at
// the end. The record arrays may be shorter than the text, so each is trimmed by its own size: 3
// records lose one when 4 characters go at 2.
void text_remove_chars(view* v, html::text* t, int at, int count) {
  const int n = t->length();
  if (at < 0 || count <= 0 || at >= n) return;
  count = tool::min(count, n - at);
  t->chars.remove(at, count);
  if (t->char_origins.size() > at) t->char_origins.remove(at, tool::min(count, t->char_origins.size() - at));
  if (t->marks.size() > at) t->marks.remove(at, tool::min(count, t->marks.size() - at));
  if (element* p = t->parent_element()) p->drop_layout(v);
}

void text_remove_char(view* v, html::text* t, int at) { text_remove_chars(v, t, at, 1); }

void refresh_text_block(view* v, node* n) {
  if (!v) return;
  if (element* b = enclosing_block(v, n)) v->add_to_update(b, UPDATE_RELAYOUT);
}

void update_parent(view* v, node* n) {
  if (!v) return;
  if (element* p = n->parent_element()) v->add_to_update(p, UPDATE_RELAYOUT);
}

node* next_text_sibling(node* n) {
  node* s = n ? n->next_sibling() : nullptr;
  return s && s->is_text() ? s : nullptr;
}

node* prev_text_sibling(node* n) {
  node* s = n ? n->prev_sibling() : nullptr;
  return s && s->is_text() ? s : nullptr;
}

// A text without a parent answers false, so its spaces are treated as collapsible.
bool preserves_spaces(const html::text* t, view* v) {
  const element* p = t->parent_element();
  return p && !p->collapses_white_space(v);
}

// Comments, white space and line breaks are overlooked, so an empty list is blank. Any other
// element counts as content, even one with nothing inside.
bool is_blank(tool::slice<tool::handle<node>> nodes) {
  for (const tool::handle<node>& n : nodes) {
    if (n->is_comment()) continue;
    if (const html::text* t = as_text(n)) {
      for (char16_t c : t->chars)
        if (!tool::is_space(c)) return false;
      continue;
    }
    if (n->is_br()) continue;
    return false;
  }
  return true;
}

bool is_blank_element(const element* e) { return e && is_blank(e->children); }

// Looks at direct children only: a block nested within an inline child is not noticed.
bool holds_inline_content(view* v, const element* e) {
  if (e->is_text_block()) return true;
  for (const tool::handle<node>& c : e->children)
    if (c->is_element() && static_cast<element*>(c.ptr())->is_block_level(v)) return false;
  return true;
}

bookmark start_of(node* n) { return bookmark(n, 0, false); }

// "abc" gives index 2 with the after flag. An empty text has no last character and gives its
// start, whereas an empty element or other node gives index 0 with the flag set.
bookmark end_of(node* n) {
  const int len = node_length(n);
  return len ? bookmark(n, len - 1, true) : (n->is_text() ? bookmark(n, 0, false) : bookmark(n, 0, true));
}

// Builds an empty twin that split_into fills. The attributes are carried over except the id, which
// two elements of one document must not share.
tool::handle<node> make_right_part(const node* n) {
  if (n->is_text()) return new html::text(tool::slice<char16_t>());
  const element* e = static_cast<const element*>(n);
  const element* p = e->parent_element();
  // An engine-made block continues as a paragraph, except the lines of the
  // plain-text editors, which stay lines.
  tag_id t = e->tag;
  const bool line =
      p && e->tag.val() == tag::T_TEXT && (p->tag.val() == tag::T_PLAINTEXT || p->tag.val() == tag::T_TERMINAL);
  if (e->is_synthetic() && !line) t = tag::T_P;
  tool::handle<element> right = new element(t);
  right->attributes = e->attributes;
  right->attributes.remove(ATTR_ID);
  return right.ptr();
}

// Cutting "hello" at 2 leaves "he" in n and puts "llo" into right. The character records are
// copied before text_remove_chars trims them from the left part.
void split_into(view* v, node* n, int at, node* right) {
  element* p = n->parent_element();
  EDIT_CHECK(p);
  if (html::text* t = as_text(n)) {
    html::text* r = static_cast<html::text*>(right);
    const int len = t->length();
    at = tool::limit(at, 0, len);
    r->chars = t->chars(at, len);
    r->char_origins.clear();
    r->marks.clear();
    if (t->char_origins.size() > at) r->char_origins = t->char_origins(at, t->char_origins.size());
    if (t->marks.size() > at) r->marks = t->marks(at, t->marks.size());
    text_remove_chars(v, t, at, len - at);
  } else {
    element* e = static_cast<element*>(n);
    element* r = static_cast<element*>(right);
    const int count = e->children.size();
    at = tool::limit(at, 0, count);
    const node_list moved(node_list(tool::slice<tool::handle<node>>(e->children)(at, count)));
    take_out(e, at, count, false, nullptr);
    // The children join right while it is still outside the tree, so no view is passed; the
    // insertion below brings them in together.
    for (const tool::handle<node>& c : moved) r->append_child(c, nullptr);
    e->drop_layout(nullptr);
  }
  p->insert_child(n->index() + 1, right, v);
}

// For a text of 5 characters, offsets 1 to 4 split it. Offsets 0 and 5 do so only with force,
// which leaves one half empty. The empty handle means nothing was changed.
tool::handle<node> split_node_at(view* v, node* n, int at, bool force) {
  if (!n->is_text() && !n->is_element()) return tool::handle<node>();
  if (!n->parent_element() || !(force || (at > 0 && at < node_length(n)))) return tool::handle<node>();
  tool::handle<node> right = make_right_part(n);
  split_into(v, n, at, right);
  return right;
}

// Answers the old length of n, the offset at which a later split would separate the two again. Two
// elements must carry the same tag, or the check throws.
int join_next(view* v, node* n) {
  node* nn = n->next_sibling();
  if (n->is_text()) {
    EDIT_CHECK(nn && nn->is_text());
    const int at = static_cast<html::text*>(n)->length();
    n->merge_with_next(v);
    return at;
  }
  EDIT_CHECK(nn && nn->is_element());
  element* e = static_cast<element*>(n);
  element* ne = static_cast<element*>(nn);
  EDIT_CHECK(ne->tag.val() == e->tag.val());
  const int at = e->children.size();
  const tool::handle<element> hold(ne);
  // Needs a list of its own, because take_out empties the original before the children are
  // appended.
  const node_list moved = ne->children.copy();
  ne->detach(true, v);
  take_out(ne, 0, ne->children.size(), false, nullptr);
  e->append_children(moved, v);
  return at;
}

// --- insertion -------------------------------------------------------------------------------

namespace {

// Inserts the characters into a text at a position known to be in it.
bool insert_into_text(view* v, editing_ctx& ctx, action& act, bookmark& pos, tool::slice<char16_t> chars) {
  EDIT_CHECK(pos.valid());
  EDIT_CHECK(pos.node->is_text());
  html::text* t = static_cast<html::text*>(pos.node.ptr());
  html::behavior::insert_text* rec = act.add(new html::behavior::insert_text);
  rec->text = t;
  // The clamped offset is recorded, so the record names the place where the characters really
  // went.
  rec->position = tool::limit(pos.linear_pos(), 0, t->length());
  rec->chars = chars;
  text_insert_chars(v, t, rec->position, chars);
  // Still right after normalize_spaces, which exchanges characters one for one and leaves the
  // length alone.
  const int last = rec->position + int(chars.length) - 1;
  if (!preserves_spaces(t, v)) normalize_spaces(v, ctx, act, t);
  ctx.nodes_inserted(t, rec->position, int(chars.length));
  refresh_text_block(v, t);
  EDIT_CHECK(t->parent_element());
  pos = bookmark(t, last, true);
  return true;
}

bool insert_new_text(view* v, editing_ctx& ctx, action& act, element* parent, int index, bookmark& pos,
                     tool::slice<char16_t> chars) {
  tool::handle<html::text> t = new html::text(chars);
  insert_node(v, ctx, act, parent, index, t);
  pos = end_of(t);
  return true;
}

// Asks the parent's child list too, because take_out can remove a node without clearing its parent
// link.
bool attached_text(const bookmark& pos) {
  if (!pos.node || !pos.node->is_text()) return false;
  const element* p = pos.node->parent_element();
  const int i = pos.node->index();
  return p && i >= 0 && i < p->children.size() && p->children[i].ptr() == pos.node.ptr();
}

}  // namespace

bool insert_text(view* v, editing_ctx& ctx, action& act, bookmark& pos, tool::slice<char16_t> chars) {
  // The quick path for a caret inside a text. The rest of the function looks for a neighbouring
  // text to extend before it creates a new one.
  if (attached_text(pos)) return insert_into_text(v, ctx, act, pos, chars);
  EDIT_CHECK(pos.node);
  node* n = pos.node;
  // A container position (before or after a child) stands between two
  // children: the text goes into a text on either side, else a new one.
  if (n->is_element() && !n->is_caret_atomic() && static_cast<element*>(n)->children.size()) {
    element* e = static_cast<element*>(n);
    const int slot = tool::limit(pos.linear_pos(), 0, e->children.size());
    if (slot > 0 && e->children[slot - 1]->is_text()) {
      pos = end_of(e->children[slot - 1]);
      return insert_into_text(v, ctx, act, pos, chars);
    }
    if (slot < e->children.size() && e->children[slot]->is_text()) {
      pos = start_of(e->children[slot]);
      return insert_into_text(v, ctx, act, pos, chars);
    }
    return insert_new_text(v, ctx, act, e, slot, pos, chars);
  }
  if (n->is_element() && !n->is_caret_atomic()) {
    // An empty container.
    return insert_new_text(v, ctx, act, static_cast<element*>(n), 0, pos, chars);
  }
  // What remains has no inside to type into, such as an atomic element or a comment, so the text
  // goes beside it in its parent.
  element* p = n->parent_element();
  EDIT_CHECK(p);
  if (pos.after) {
    if (node* next = next_text_sibling(n)) {
      pos = start_of(next);
      return insert_into_text(v, ctx, act, pos, chars);
    }
    return insert_new_text(v, ctx, act, p, n->index() + 1, pos, chars);
  }
  if (node* prev = prev_text_sibling(n)) {
    pos = end_of(prev);
    return insert_into_text(v, ctx, act, pos, chars);
  }
  // Read before the BR goes. As the only child it stood at 0, which is still a proper index in the
  // emptied parent.
  const int at = n->index();
  // The lone line break of an empty paragraph gives way to the text.
  if (p->children.size() == 1 && n->is_br()) delete_node(v, ctx, act, n);
  return insert_new_text(v, ctx, act, p, at, pos, chars);
}

// The index is used as given, so the caller has to keep it within the child list.
bool insert_node(view* v, editing_ctx& ctx, action& act, element* parent, int index, node* n) {
  html::behavior::insert_node* rec = act.add(new html::behavior::insert_node);
  rec->parent = parent;
  rec->index = index;
  rec->node = n;
  parent->insert_child(index, n, v);
  ctx.nodes_inserted(parent, index, 1);
  return true;
}

insert_nodes* insert_nodes_at(view* v, editing_ctx& ctx, action& act, element* parent, int index,
                              tool::slice<tool::handle<node>> nodes) {
  insert_nodes* rec = act.add(new insert_nodes);
  rec->parent = parent;
  rec->index = index;
  rec->nodes = nodes;
  parent->insert_children(index, nodes, v);
  ctx.nodes_inserted(parent, index, int(nodes.length));
  return rec;
}

// --- removal ---------------------------------------------------------------------------------

bookmark delete_node(view* v, editing_ctx& ctx, action& act, node* n) {
  // Unlike delete_nodes, this also joins two texts that become neighbours. With "ab", an image and
  // "cd", removing index 1 leaves "abcd" and answers offset 2; the record keeps that offset and
  // the absorbed text.
  element* p = n->parent_element();
  EDIT_CHECK(p);
  const tool::handle<node> hold(n);
  html::behavior::delete_node* rec = act.add(new html::behavior::delete_node);
  rec->node = n;
  rec->parent = p;
  // Has to be read while the node is still in the child list.
  rec->index = n->index();
  const int index = rec->index;
  n->detach(true, v);
  ctx.nodes_removed(n, index, 1);
  const int count = p->children.size();
  if (index > 0 && index < count && p->children[index - 1]->is_text() && p->children[index]->is_text()) {
    node* left = p->children[index - 1];
    rec->joined = p->children[index];
    const int at = join_next(v, left);
    rec->join_position = at;
    return bookmark(left, at, false);
  }
  // Without a join the caret prefers the end of a text before the gap at the list's end, or the
  // start of a text after it at the list's beginning. Otherwise it stays in the parent.
  if (index == count && count > 0 && p->children[index - 1]->is_text()) return end_of(p->children[index - 1]);
  if (index == 0 && count > 0 && p->children[0]->is_text()) return start_of(p->children[0]);
  return bookmark(p, index, false);
}

bookmark delete_nodes(view* v, editing_ctx& ctx, action& act, element* parent, int first, int end) {
  EDIT_CHECK(parent);
  // Both ends are clamped, and a range turned inside out becomes an empty one that is still
  // recorded. Texts that meet at the gap stay separate nodes.
  first = tool::max(0, first);
  end = tool::min(end, parent->children.size());
  delete_nodes_range* rec = act.add(new delete_nodes_range);
  rec->parent = parent;
  rec->first = first;
  rec->end = tool::max(first, end);
  if (end > first) rec->nodes = node_list(tool::slice<tool::handle<node>>(parent->children)(first, end));
  take_out(parent, first, end, true, v);
  ctx.nodes_removed(parent, first, rec->end - first);
  return bookmark(parent, first, false);
}

bookmark delete_text(view* v, editing_ctx& ctx, action& act, html::text* t, int first, int end) {
  // A negative end means up to the end of the text. An empty range returns without a record.
  if (end < 0) end = t->length();
  first = tool::max(0, first);
  end = tool::min(end, t->length());
  if (first >= end) return end_of(t);
  delete_text_range* rec = act.add(new delete_text_range);
  rec->text = t;
  rec->chars = t->chars(first, end);
  rec->first = first;
  rec->end = end;
  text_remove_chars(v, t, first, end - first);
  ctx.nodes_removed(t, first, end - first);
  // The cut may have brought two spaces together or left one at the edge of the block. This adds a
  // record of its own after the deletion.
  if (!preserves_spaces(t, v)) normalize_spaces(v, ctx, act, t);
  update_parent(v, t);
  // The text's end when the removal took its tail: its start when it is
  // empty now, never a position before it.
  return first < t->length() ? bookmark(t, first, false) : end_of(t);
}

namespace {

bookmark remove_run(view* v, editing_ctx& ctx, action& act, html::text* t, int first, int end, bool backward) {
  if (!(0 <= first && first < end && end <= t->length())) return bookmark();
  // A text that would become empty is handed on whole, so that inline elements emptied with it go
  // too.
  if (first == 0 && end == t->length()) return remove_emptied_text(v, ctx, act, t, backward);
  remove_chars* rec = backward ? static_cast<remove_chars*>(act.add(new remove_char_backward))
                               : static_cast<remove_chars*>(act.add(new remove_char_forward));
  // Spaces next to the run are taken out with it and one no-break space is put in their place. In
  // "a b c", removing "b" backward widens 2..3 to 1..3 and leaves "a", a no-break space, a space
  // and "c".
  if (!preserves_spaces(t, v)) {
    if (backward)
      while (first > 0 && is_collapsible_space(t->chars[first - 1])) {
        --first;
        rec->nbsp_injection = true;
      }
    else
      while (end < t->length() && is_collapsible_space(t->chars[end])) {
        ++end;
        rec->nbsp_injection = true;
      }
  }
  rec->text = t;
  // Recorded after the widening, so the extra spaces are part of what can be restored.
  rec->position = first;
  rec->chars = t->chars(first, end);
  text_remove_chars(v, t, first, end - first);
  if (rec->nbsp_injection) text_insert_chars(v, t, first, tool::slice<char16_t>(&nbsp, 1));
  ctx.nodes_removed(t, first, end - first);
  refresh_text_block(v, t);
  // Going backward, the caret stands behind the injected space; going forward, it stands in front
  // of it.
  if (first < t->length()) return bookmark(t, first, backward && rec->nbsp_injection);
  return end_of(t);
}

}  // namespace

bookmark remove_chars_backward(view* v, editing_ctx& ctx, action& act, html::text* t, int first, int end) {
  return remove_run(v, ctx, act, t, first, end, true);
}

bookmark remove_chars_forward(view* v, editing_ctx& ctx, action& act, html::text* t, int first, int end) {
  return remove_run(v, ctx, act, t, first, end, false);
}

// Climbs as long as removing a node leaves its parent blank, so deleting the last letter of a
// nested inline element removes the empty shells as well. It stops at the root, a block, a
// formatting root or a parent with other content.
bookmark remove_emptied_text(view* v, editing_ctx& ctx, action& act, node* n, bool backward) {
  const tool::handle<node> hold(n);
  node* current = n;
  bookmark candidate;
  element* root = ctx.root();
  while (current != root) {
    element* p = current->parent_element();
    EDIT_CHECK(p);
    if (backward) {
      // The candidate is found before the deletion, because the node loses its siblings when it is
      // detached.
      node* prev = current->prev_sibling();
      candidate = prev ? end_of(prev) : start_of(p);
    } else {
      node* next = current->next_sibling();
      candidate = next ? start_of(next) : start_of(p);
    }
    const tool::handle<element> keep(p);
    const bookmark joined = delete_node(v, ctx, act, current);
    // The removal joined the texts on either side: the candidate on the
    // right was absorbed, the join is where the caret belongs.
    if (candidate.node && candidate.node->is_text() && !candidate.node->parent_element()) candidate = joined;
    if (!is_blank_element(p)) break;
    // The block itself survives and gets an empty text, so that the caret still has a place in it.
    if (p->is_block_level(v)) {
      tool::handle<html::text> empty = new html::text(tool::slice<char16_t>());
      insert_node(v, ctx, act, p, p->children.size(), empty);
      return start_of(p);
    }
    if (p->is_formatting_root(v)) return start_of(p);
    current = p;
  }
  if (html::text* t = as_text(candidate.node)) normalize_spaces(v, ctx, act, t);
  return candidate;
}

bool replace_text(view* v, editing_ctx& ctx, action& act, html::text* t, tool::slice<char16_t> chars) {
  EDIT_CHECK(t);
  EDIT_CHECK(t->is_text());
  // Only the run that differs is kept: the versions share what lies before
  // and after it, so a space rule over a long text costs its few units.
  const int old_len = t->length(), new_len = int(chars.length);
  // Changing "a", space, space, "b" into "a", space, no-break space, "b" gives head 2 and tail 1:
  // one old character is recorded with current_length 1.
  int head = 0;
  while (head < old_len && head < new_len && t->chars[head] == chars[head]) ++head;
  int tail = 0;
  // Limited by what head left over, so that the two shared parts cannot overlap. For "aa" becoming
  // "aaa", head is 2, tail is 0 and one character is inserted.
  while (tail < old_len - head && tail < new_len - head && t->chars[old_len - 1 - tail] == chars[new_len - 1 - tail])
    ++tail;
  html::behavior::replace_text* rec = act.add(new html::behavior::replace_text);
  rec->text = t;
  rec->first = head;
  rec->chars = t->chars(head, old_len - tail);
  rec->current_length = new_len - tail - head;
  // One version may hold the other whole: nothing to take out or put in.
  if (old_len - tail > head) t->chars.remove(head, old_len - tail - head);
  if (new_len - tail > head) t->chars.insert(head, chars(head, new_len - tail));
  // Arrays without records stay empty; the others follow the new length.
  if (t->char_origins.size()) t->char_origins.size(t->chars.size());
  if (t->marks.size()) t->marks.size(t->chars.size());
  if (element* p = t->parent_element()) {
    p->drop_layout(v);
    if (v) v->add_to_update(p, UPDATE_RELAYOUT);
  }
  return true;
}

// Rewrites spaces so that those which would collapse stay visible, using no-break spaces only
// where needed. Two spaces before "b" at the start of a block first become a space and a no-break
// space. The edge rule and the last pass then turn them into a no-break space and a space.
bool normalize_spaces(view* v, editing_ctx& ctx, action& act, html::text* t) {
  tool::array<char16_t> c = t->chars;
  const int n = c.size();
  if (!n) return true;
  element* block = enclosing_block(v, t);
  const bool first_in_block = block && edge_text(block, false) == t;
  const bool last_in_block = block && edge_text(block, true) == t;
  int changes = 0;
  // Every second space of a run changes, since a new no-break space no longer counts as
  // collapsible for its right neighbour: three spaces become space, no-break space, space. The
  // first and last characters have rules of their own below.
  for (int j = 1; j < n - 1; ++j)
    if (is_collapsible_space(c[j]) && is_collapsible_space(c[j - 1])) {
      c[j] = nbsp;
      ++changes;
    }
  // A plain space at the very end or start of a block would not be shown.
  if (is_collapsible_space(c[n - 1]) && last_in_block) {
    c[n - 1] = nbsp;
    ++changes;
  }
  if (is_collapsible_space(c[0]) && first_in_block) {
    c[0] = nbsp;
    ++changes;
  }
  // Takes back a no-break space that is no longer needed: between two letters it becomes a plain
  // space again.
  for (int k = 1; k < n - 1; ++k)
    if (c[k] == nbsp && !is_collapsible_space(c[k - 1])) {
      c[k] = u' ';
      ++changes;
    }
  // An edge character is relaxed only when no other rule applied, and not at the block's own edge,
  // where a plain space would vanish.
  if (!changes) {
    if (c[0] == nbsp && !first_in_block) {
      c[0] = u' ';
      ++changes;
    }
    if (c[n - 1] == nbsp && !last_in_block) {
      c[n - 1] = u' ';
      ++changes;
    }
  }
  // The passes can cancel each other out, so the result is compared before anything is recorded.
  if (changes && !(c == t->chars)) replace_text(v, ctx, act, t, c);
  return true;
}

// --- structure -------------------------------------------------------------------------------

tool::handle<node> split_node(view* v, editing_ctx& ctx, action& act, const bookmark& pos) {
  node* n = pos.node;
  // The raw index is the offset here; the after flag serves as the force argument and does not
  // name a side.
  const int at = pos.pos.val();
  tool::handle<node> right = split_node_at(v, n, at, pos.after);
  if (right) {
    html::behavior::split_node* rec = act.add(new html::behavior::split_node);
    rec->node = n;
    rec->position = at;
    rec->right = right;
  }
  return right;
}

// Splits each level from pos up to ancestor, which stays whole, and leaves pos between its
// children. With P("a", B("cd")), an offset of 1 in "cd" and P as ancestor, "cd" is cut, then B,
// and pos ends before the second B, which is also the answer.
tool::handle<node> split_up_to(view* v, editing_ctx& ctx, action& act, bookmark& pos, node* ancestor, bool side,
                               bool* split, bookmark* tracked, bool after) {
  tool::handle<node> last;
  while (pos.node && pos.node.ptr() != ancestor) {
    node* n = pos.node;
    element* parent = n->parent_element();
    EDIT_CHECK(parent);
    const int off = pos.linear_pos();
    const int len = node_length(n);
    tool::handle<node> right = split_node(v, ctx, act, bookmark(n, off, after));
    if (right) {
      // A tracked position behind the cut moves into the right part, with its offset counted from
      // there. One in the parent behind the node shifts by one, as the parent has gained a child.
      if (tracked && tracked->node.ptr() == n && tracked->linear_pos() >= off)
        *tracked = bookmark(right, tracked->linear_pos() - off, false);
      else if (tracked && tracked->node.ptr() == parent && tracked->linear_pos() > n->index())
        tracked->pos = tracked->pos.val() + 1;
      pos = side ? n->this_position(true) : right->this_position(false);
      if (split) *split = true;
      last = right;
      if (parent == ancestor) return right;
    } else {
      // Nothing was cut, so the position steps out of the node: before it from the start, after it
      // from the end. A node of length 0 counts as its start.
      const bool at_start = off <= 0;
      const bool at_end = off >= len;
      pos = n->this_position(at_start ? false : at_end ? true : side);
    }
    // Forcing applies to the innermost node only; higher levels are not split at their edges.
    after = false;
  }
  return last;
}

tool::handle<node> split_element_at(view* v, editing_ctx& ctx, action& act, const bookmark& pos, element* e) {
  EDIT_CHECK(e && e->is_element());
  element* above = e->parent_element();
  EDIT_CHECK(above);
  // Works on a copy, so the caller's position is unchanged and may refer to the left part
  // afterwards.
  bookmark at = pos;
  split_up_to(v, ctx, act, at, above, false, nullptr, nullptr, pos.after);
  // The position now stands in e's parent, before e's right part.
  const int i = at.linear_pos();
  // A position before the first child or behind the last has nothing to separate, which gives the
  // empty handle.
  return i < above->children.size() && i > 0 ? above->children[i] : tool::handle<node>();
}

// With children a, b, c, d and the range 1 to 3, the result is a, wrapper(b, c), d. The range is
// not clamped, so it must lie within the child list.
element* wrap_nodes(view* v, editing_ctx& ctx, action& act, element* parent, int first, int end, element* wrapper) {
  html::behavior::wrap_nodes* rec = act.add(new html::behavior::wrap_nodes);
  rec->parent = parent;
  rec->first = first;
  rec->end = end;
  rec->wrapper = wrapper;
  parent->drop_layout(v);
  const node_list moved(node_list(tool::slice<tool::handle<node>>(parent->children)(first, end)));
  take_out(parent, first, end, false, nullptr);
  // Filled while still outside the tree; the wrapper then enters with its content in one
  // insertion.
  for (const tool::handle<node>& c : moved) wrapper->append_child(c, nullptr);
  parent->insert_child(first, wrapper, v);
  if (v) {
    v->add_to_update(wrapper, UPDATE_RELAYOUT);
    v->add_to_update(parent, UPDATE_RELAYOUT);
  }
  return wrapper;
}

element* wrap_nodes_in(view* v, editing_ctx& ctx, action& act, element* parent, int first, int end, tag_id t,
                       const attribute_bag& atts) {
  tool::handle<element> wrapper = new element(t);
  wrapper->attributes = atts;
  return wrap_nodes(v, ctx, act, parent, first, end, wrapper);
}

std::pair<bookmark, bookmark> unwrap_element(view* v, editing_ctx& ctx, action& act, element* e) {
  element* p = e->parent_element();
  EDIT_CHECK(p);
  // Detaching may drop the last other reference, and e is still needed by the record and this
  // function.
  const tool::handle<element> hold(e);
  html::behavior::unwrap_element* rec = act.add(new html::behavior::unwrap_element);
  rec->parent = p;
  rec->element = e;
  rec->index = tool::max(0, e->index());
  // A separate list, because take_out below empties the element's own one.
  rec->children = e->children.copy();
  e->drop_layout(nullptr);
  take_out(e, 0, e->children.size(), true, nullptr);
  e->detach(true, nullptr);
  p->insert_children(rec->index, rec->children, nullptr);
  if (v) v->add_to_update(p, UPDATE_RELAYOUT);
  // An empty element leaves nothing to point at, so both answers mark the gap where it stood.
  // Otherwise they enclose the released children.
  if (!rec->children.size()) return {bookmark(p, rec->index, false), bookmark(p, rec->index, false)};
  return {start_of(rec->children.first()), end_of(rec->children.last())};
}

bool change_tag(view* v, editing_ctx& ctx, action& act, element* e, tag_id t) {
  morph_element* rec = act.add(new morph_element);
  rec->element = e;
  rec->old_tag = e->tag;
  rec->new_tag = t;
  e->tag = t;
  if (v) v->refresh(e, true);
  e->reset_style();
  // These moves are recorded as separate deletions and insertions after the tag change. Without a
  // parent there is nowhere to move the blocks, and they stay.
  if (t.val() == tag::T_P) {
    // A paragraph holds inline content only: its block children move out
    // after it, keeping their order.
    element* above = e->parent_element();
    // Going backward while inserting at the same place keeps the order: of D1 and D2, D2 goes
    // behind the paragraph first and D1 then lands before it.
    for (int i = e->children.size() - 1; above && i >= 0; --i) {
      node* c = e->children[i];
      if (!c->is_element()) continue;
      const int model = tag::type_of(static_cast<element*>(c)->tag);
      if (model == TAG_MODEL_INLINE_BLOCK || model == TAG_MODEL_INLINE || model == TAG_MODEL_HIDDEN) continue;
      const tool::handle<node> moved(c);
      delete_node(v, ctx, act, c);
      insert_node(v, ctx, act, above, e->index() + 1, moved);
    }
  }
  if (v) {
    event_behavior evt(e, e, EVENT_CONTENT_CHANGE, content_change_tag_reason);
    v->post_event(evt, false);
    v->add_to_update(e, UPDATE_RELAYOUT);
  }
  return true;
}

bool set_attribute(view* v, editing_ctx& ctx, action& act, element* e, symbol_v name, const tool::ustring& value) {
  change_attr* rec = act.add(new change_attr);
  rec->element = e;
  rec->name = name;
  rec->new_value = value;
  rec->has_new_value = true;
  // Read before the set below, which may overwrite the string that old points to. had_old_value
  // tells an absent attribute from one with an empty value.
  if (const tool::ustring* old = e->attributes.value_of(name)) {
    rec->old_value = *old;
    rec->had_old_value = true;
  }
  e->attributes.set(name, value);
  if (v) v->add_to_update(e, UPDATE_RELAYOUT);
  return true;
}

bool remove_attribute(view* v, editing_ctx& ctx, action& act, element* e, symbol_v name) {
  change_attr* rec = act.add(new change_attr);
  rec->element = e;
  rec->name = name;
  // Marks the record as a removal. Removing an attribute that is not there is recorded as well,
  // with no old value.
  rec->has_new_value = false;
  if (const tool::ustring* old = e->attributes.value_of(name)) {
    rec->old_value = *old;
    rec->had_old_value = true;
  }
  e->attributes.remove(name);
  if (v) v->add_to_update(e, UPDATE_RELAYOUT);
  return true;
}

// Exchanges the whole set in one record. The caller supplies the earlier state, which is not
// compared with what the element holds now.
void set_attributes(view* v, editing_ctx& ctx, action& act, element* e, const attribute_bag& before,
                    const attribute_bag& after) {
  attributes_changed* rec = act.add(new attributes_changed);
  rec->element = e;
  rec->before = before;
  rec->after = after;
  e->attributes = after;
  if (v) v->add_to_update(e, UPDATE_RELAYOUT);
}

}  // namespace ops
}  // namespace behavior
}  // namespace html
