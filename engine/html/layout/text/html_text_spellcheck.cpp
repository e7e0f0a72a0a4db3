// Spell-check marking: the walk that offers the check down the element
// tree, and the text block's check of its own text.
#include "engine/html/dom/html_range_walk.h"
#include "engine/html/dom/html_text.h"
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

}  // namespace

void element::spellcheck(view* v, tool::spell_checker* checker, spell_walk& walk) {
  tool::array<tool::handle<element>> kids;
  collect_children_with_pseudo(kids);
  int from = 0;
  if (walk.resume) {
    // The child on the way to the resume element: the walk goes on there.
    element* a = walk.resume.ptr();
    while (a && a->layout_parent() != this) a = a->layout_parent();
    for (int i = 0; a && i < kids.size(); ++i)
      if (kids[i].ptr() == a) {
        from = i;
        break;
      }
  }
  for (int i = from; i < kids.size(); ++i) {
    if (walk.budget <= 0) {
      if (!walk.stopped_at) walk.stopped_at = kids[i];
      return;
    }
    if (kids[i]) kids[i]->spellcheck(v, checker, walk);
  }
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
