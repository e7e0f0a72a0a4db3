// Spell-check marking: the walk that offers the check down the element
// tree, and the text block's check of its own text.
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_range_walk.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/html_block_table_body.h"
#include "engine/html/layout/text/html_text_block.h"
#include "engine/html/layout/text/html_text_marks.h"
#include "engine/tool/tl_spell_checker.h"

namespace html {

namespace {

tool::string misspell_name() { return tool::string("misspell"); }

// Hands the characters [from, to) of a text node to the checker and marks
// each word it reports. The checker's offsets are taken in the string it
// was handed and held within it, so a checker answering past the string
// marks nothing outside it.
void check_run(view* v, tool::spell_checker* checker, text* t, int from, int to) {
  from = tool::limit(from, 0, t->chars.size());
  to = tool::limit(to, from, t->chars.size());
  if (to <= from) return;
  const tool::ustring piece(t->chars(from, to));
  const uint32_t n = uint32_t(to - from);
  const tool::string name = misspell_name();
  checker->check(piece, [&](tool::SPELL_CORRECTIVE_ACTION, uint32_t start, uint32_t length, const tool::ustring&) {
    if (start >= n) return;
    if (length > n - start) length = n - start;
    if (length == 0) return;
    const bookmark a(t, from + int(start), false), b(t, from + int(start + length - 1), true);
    add_text_marks(v, a, b, tool::slice<tool::string>(&name, 1), false);
  });
}

// Whether the walk may offer the check to one more element; when it may
// not, the walk stops before `next`.
bool may_offer(element::spell_walk& walk, element* next) {
  if (walk.budget > 0 && walk.visits > 0) {
    --walk.visits;
    return true;
  }
  if (!walk.stopped_at) walk.stopped_at = next;
  return false;
}

// Offers the check to list[from..]; a child is held while it checks, the
// list's length read anew for each one.
template <typename List>
void offer_from(view* v, tool::spell_checker* checker, element::spell_walk& walk, const List& list, int from) {
  for (int i = from; i < list.size(); ++i) {
    const tool::handle<element> c = list[i];
    if (!c) continue;
    if (!may_offer(walk, c)) return;
    c->spellcheck(v, checker, walk);
  }
}

}  // namespace

void element::spellcheck(view* v, tool::spell_checker* checker, spell_walk& walk) {
  // The child on the way to the resume element: the walk goes on there.
  element* on_way = walk.resume.ptr();
  while (on_way && on_way->layout_parent() != this) on_way = on_way->layout_parent();
  // collect_children_with_pseudo's order, with the layout children kept
  // where they are.
  const css_content* pc = generated_content();
  element* const lead[] = {pc ? pc->marker.ptr() : nullptr, pc ? pc->before.ptr() : nullptr};
  element* const tail[] = {pc ? pc->after.ptr() : nullptr, pc ? pc->shade.ptr() : nullptr};
  int lead_from = 0, tail_from = 0;
  bool children = true;
  if (on_way && on_way != lead[0]) {
    if (on_way == lead[1]) {
      lead_from = 1;
    } else if (on_way == tail[0] || on_way == tail[1]) {
      lead_from = 2;
      children = false;
      tail_from = on_way == tail[0] ? 0 : 1;
    } else if (spellcheck_layout_children(v, checker, walk, on_way)) {
      lead_from = 2;
      children = false;
    }
  }
  // The pseudo-elements of one end from `from`; false once the walk stopped.
  auto offer_end = [&](element* const* end, int from) {
    for (int i = from; i < 2; ++i) {
      if (!end[i]) continue;
      const tool::handle<element> e(end[i]);
      if (!may_offer(walk, e)) return false;
      e->spellcheck(v, checker, walk);
    }
    return true;
  };
  if (!offer_end(lead, lead_from)) return;
  if (children) spellcheck_layout_children(v, checker, walk, nullptr);
  offer_end(tail, tail_from);
}

bool element::spellcheck_layout_children(view* v, tool::spell_checker* checker, spell_walk& walk, const element* from) {
  tool::array<tool::handle<element>> kids;
  collect_layout_children(kids);
  int i = 0;
  if (from) {
    while (i < kids.size() && kids[i].ptr() != from) ++i;
    if (i == kids.size()) return false;
  }
  offer_from(v, checker, walk, kids, i);
  return true;
}

bool block::spellcheck_layout_children(view* v, tool::spell_checker* checker, spell_walk& walk, const element* from) {
  // The layout record is held: a check that lays anything out again
  // leaves the list being walked alive.
  const tool::handle<html::layout_data> held(ldata);
  const auto& list = block_data().children;
  int i = 0;
  if (from) {
    i = from->flags.layout_index;
    if (i < 0 || i >= list.size() || list[i].ptr() != from) return false;
  }
  offer_from(v, checker, walk, list, i);
  return true;
}

bool block_table_body::spellcheck_layout_children(view* v, tool::spell_checker* checker, spell_walk& walk,
                                                  const element* from) {
  return element::spellcheck_layout_children(v, checker, walk, from);
}

bool document::spellcheck_layout_children(html::view* v, tool::spell_checker* checker, spell_walk& walk,
                                          const element* from) {
  return element::spellcheck_layout_children(v, checker, walk, from);
}

void text_block::spellcheck(view* v, tool::spell_checker* checker, spell_walk& walk) {
  if (walk.resume.ptr() == this) walk.resume = nullptr;
  element::spellcheck(v, checker, walk);
  if (!checker || !ldata || !ldata->is_of_type(layout_data::class_id())) return;
  layout_data& d = *static_cast<layout_data*>(ldata.ptr());
  if (d.spellcheck_done) return;
  if (walk.budget <= 0) {
    if (!walk.stopped_at) walk.stopped_at = this;
    return;
  }
  --walk.budget;
  ++blocks_spellchecked;
  d.spellcheck_done = 1;
  // A resting paragraph (html_text_dormancy.h) is checked between the ends
  // of its content as they stand: placing a caret in it would shape it.
  if (d.resting)
    spellcheck_range(v, checker, first_position(), last_position());
  else
    spellcheck_range(v, checker, start_position(v), end_position(v));
}

bool text_block::spellcheck_range(view* v, tool::spell_checker* checker, const bookmark& start, const bookmark& end) {
  const tool::string name = misspell_name();
  remove_text_marks(v, start, end, tool::slice<tool::string>(&name, 1));
  if (!checker) return true;
  // The characters of the walk are gathered into runs, one per text node;
  // the positions inside invisible elements are left out.
  text* run = nullptr;
  int run_from = 0;
  each_in_range walk(start, end, true);
  bookmark p;
  // Whether the text node is shown is asked once per node, not per
  // character: the question walks up the node's ancestors.
  node* asked = nullptr;
  bool shown = false;
  while (walk(p)) {
    if (!p.valid() || !p.node->is_text()) continue;
    if (p.node.ptr() != asked) {
      asked = p.node.ptr();
      element* holder = p.node->parent_element();
      shown = holder && holder->is_visible_in(v) && holder->is_displayed_to(v, nullptr);
    }
    if (!shown) continue;
    text* t = static_cast<text*>(p.node.ptr());
    if (!run) {
      run = t;
      run_from = p.linear_pos();
    } else if (t != run) {
      check_run(v, checker, run, run_from, run->chars.size());
      run = t;
      run_from = p.linear_pos();
    }
  }
  if (run) check_run(v, checker, run, run_from, end.node.ptr() == run ? end.linear_pos() : run->chars.size());
  return true;
}

}  // namespace html
