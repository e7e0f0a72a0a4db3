/*
 * Both directions work by rebuilding: the text is read out of the old blocks, the blocks are
 * deleted through ops, and new elements holding plain text are inserted, so inline markup inside
 * them is not carried over. A pending composition is cancelled first, then the selection is read,
 * then the blocks are gathered, and only after that does the tree change. All edits of one command
 * run inside a single transact call; pre_to_paragraphs opens none itself and records into the
 * action it is given.
 */
#include "engine/html/behaviors/editing/html_pre_format.h"

#include "engine/html/behaviors/editing/html_block_walk.h"
#include "engine/html/behaviors/editing/html_edit_ops.h"
#include "engine/html/behaviors/editing/html_undo_stack.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_basic.h"

namespace html::behavior {

namespace {

// The text of the element's texts in document order; a BR gives CR LF.
void text_content(const node* n, tool::array<char16_t>& out) {
  if (n->is_text()) {
    out.push(static_cast<const html::text*>(n)->chars);
    return;
  }
  if (!n->is_element()) return;
  const element* e = static_cast<const element*>(n);
  if (e->tag.val() == tag::T_BR) {
    out.push(u'\r');
    out.push(u'\n');
    return;
  }
  for (const tool::handle<node>& c : e->children) text_content(c, out);
}

// Comments, insignificant text and collapsed elements count as nothing, and so does having no
// children. An element without a computed style counts as shown, which keeps its container in
// place.
bool holds_nothing_shown(const element* e) {
  for (const tool::handle<node>& c : e->children) {
    if (c->is_comment() || (c->is_text() && c->is_insignificant())) continue;
    if (c->is_element()) {
      const element* x = static_cast<const element*>(c.ptr());
      if (x->is_styled() && x->c_style->is_collapsed()) continue;
    }
    return false;
  }
  return true;
}

bool is_space(char16_t c) { return tool::is_space(c); }

}  // namespace

void collapse_pre_whitespace(tool::array<char16_t>& text, int from) {
  int i = from;
  while (i < text.size()) {
    // A no-break space is replaced and stepped over at once, so it is not dropped for what follows
    // it: two in a row give two plain spaces.
    if (text[i] == ops::nbsp) {
      text[i] = u' ';
      ++i;
      continue;
    }
    if (text[i] == u'\r' || text[i] == u'\n') text[i] = u' ';
    // The earlier character of a pair goes and the index stays, so the one that moved up is tested
    // in its turn. For "a", space, line feed, "b": the space is removed, the line feed becomes a
    // space, and "a b" remains.
    if (is_space(text[i]) && i + 1 < text.size() && is_space(text[i + 1])) {
      text.remove(i, 1);
      continue;
    }
    ++i;
  }
}

// The root is not tested itself, so a caret in a root that is a PRE answers false unless another
// PRE lies between.
bool caret_in_pre(editing_ctx& ctx) {
  const bookmark c = ctx.caret();
  if (!c.valid()) return false;
  for (element* x = c.node->nearest_element(); x && x != ctx.root(); x = x->parent_element())
    if (x->tag.val() == tag::T_PRE) return true;
  return false;
}

bool apply_pre(view* v, undo_stack& history) {
  history.cancel_composition(v);
  editing_ctx& ctx = history.context();
  bookmark start = ctx.anchor(), end = ctx.caret();
  if (!in_one_boundary(v, ctx, start, end)) return false;
  if (end < start) std::swap(start, end);
  return history.transact(v, tool::make_slice(u"apply pre"), [&](action& act) {
    element* pre_root = ctx.boundary_at(v, start);
    element_list texts;
    // The visitor only gathers and never ends the walk; deleting waits until the walk is over. The
    // comparison with the last entry drops a block offered twice in a row.
    each_block(
        v, ctx, start, end,
        [&](element* block, bool& skip) {
          if (!block->is_text_block()) return false;
          skip = true;
          if (!(texts.size() && texts.last() == block)) texts.push(block);
          return false;
        },
        true);
    tool::array<char16_t> collected;
    for (int n = 0; n < texts.size(); ++n) {
      // The separator goes between blocks only: "a", "b", "c" give "a\nb\nc". Collapsing starts
      // after it, at `from`, since otherwise the separators would turn into spaces too.
      if (n) collected.push(u'\n');
      const int from = collected.size();
      text_content(texts[n], collected);
      collapse_pre_whitespace(collected, from);
    }
    element* pa = nullptr;
    int at = 0;
    for (int n = 0; n < texts.size(); ++n) {
      element* e = texts[n];
      // An anonymous block is removed through its children: parent and index are read from them,
      // and the run from first to last is deleted. An empty one offers no place for the PRE and is
      // passed over.
      if (e->is_anonymous()) {
        if (!e->children.size()) continue;
        node* first = e->children.first();
        node* last = e->children.last();
        element* parent = first->parent_element();
        EDIT_CHECK(parent);
        if (!pa) {
          pa = parent;
          at = first->index();
        }
        ops::delete_nodes(v, ctx, act, parent, first->index(), last->index() + 1);
      } else if (!pa) {
        // The boundary itself must stay, so its content is emptied instead and the PRE becomes its
        // child at 0.
        if (e == pre_root) {
          pa = pre_root;
          at = 0;
          ops::delete_nodes(v, ctx, act, pre_root, 0, pre_root->children.size());
          break;
        }
        pa = e->parent_element();
        EDIT_CHECK(pa);
        // Read before the delete, while the block still has its index; later blocks leave this
        // place unchanged.
        at = e->index();
        ops::delete_node(v, ctx, act, e);
      } else {
        ops::delete_node(v, ctx, act, e);
      }
    }
    EDIT_CHECK(pa);
    EDIT_CHECK(pa->is_descendant_of(pre_root, true));
    // Example: a DIV at index 2 held just the one chosen P. Once the P is gone the DIV shows
    // nothing, so it goes too and the PRE takes index 2 in the DIV's parent. This climbs one level
    // only and never removes the boundary.
    if (pa != pre_root && holds_nothing_shown(pa) && pa->parent_element()) {
      element* up = pa->parent_element();
      at = pa->index();
      ops::delete_node(v, ctx, act, pa);
      pa = up;
    }
    const tool::handle<element> pre = new element(tag_id(tag::T_PRE));
    pre->append_child(new html::text(tool::slice<char16_t>(collected)), nullptr);
    ops::insert_node(v, ctx, act, pa, tool::min(at, pa->children.size()), pre);
    if (v) v->flush_updates();
    ctx.set_selection(v, last_text_position(pre), first_text_position(pre));
    return true;
  });
}

std::pair<tool::handle<element>, tool::handle<element>> pre_to_paragraphs(view* v, editing_ctx& ctx, action& act,
                                                                          element* pre) {
  element* parent = pre->parent_element();
  EDIT_CHECK(parent);
  const tool::handle<element> hold(pre);
  int at = pre->index();
  tool::array<char16_t> text;
  text_content(pre, text);
  tool::handle<element> first, last;
  int from = 0;
  // Example: "a\n\n b \n" gives three paragraphs, "a", an empty one and "b". After the final line
  // feed `from` equals the size, so no fourth is made.
  while (from < text.size()) {
    int to = from;
    while (to < text.size() && text[to] != u'\n') ++to;
    int a = from, b = to;
    while (a < b && is_space(text[a])) ++a;
    while (b > a && is_space(text[b - 1])) --b;
    const tool::handle<element> para = new element(tag_id(tag::T_P));
    para->append_child(new html::text(tool::slice<char16_t>(text.head() + a, uint32_t(b - a))), nullptr);
    // Each paragraph goes in before the PRE and pushes it down by one, which keeps the lines in
    // order; the PRE is deleted last.
    ops::insert_node(v, ctx, act, parent, at++, para);
    if (!first) first = para;
    last = para;
    from = to + 1;
  }
  ops::delete_node(v, ctx, act, pre);
  return {first, last};
}

bool remove_pre(view* v, undo_stack& history) {
  history.cancel_composition(v);
  editing_ctx& ctx = history.context();
  element_list pres;
  each_block(
      v, ctx, ctx.anchor(), ctx.caret(),
      [&](element* block, bool& skip) {
        element* e = block_container_of(block, false);
        if (e && e->tag.val() == tag::T_PRE) {
          skip = true;
          if (!(pres.size() && pres.last() == e)) pres.push(e);
        }
        return false;
      },
      false);
  // Answered before transact, so no step is opened when there is nothing to convert.
  if (!pres.size()) return false;
  return history.transact(v, tool::make_slice(u"remove pre"), [&](action& act) {
    // The old ends may lie in a PRE about to be deleted, so the selection is emptied during the
    // edits and set again on the new paragraphs.
    ctx.set_selection(v, bookmark(), bookmark());
    tool::handle<element> first, last;
    for (const tool::handle<element>& pre : pres) {
      const auto made = pre_to_paragraphs(v, ctx, act, pre);
      if (!first) first = made.first;
      last = made.second;
    }
    if (v) v->flush_updates();
    EDIT_CHECK(first && last);
    EDIT_CHECK(first->is_connected() && last->is_connected());
    ctx.set_selection(v, last_text_position(last), first_text_position(first));
    return true;
  });
}

}  // namespace html::behavior
