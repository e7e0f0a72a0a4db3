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

void element::spellcheck(view* v, tool::spell_checker* checker) {
  tool::array<tool::handle<element>> kids;
  collect_children_with_pseudo(kids);
  for (const tool::handle<element>& c : kids)
    if (c) c->spellcheck(v, checker);
}

void text_block::spellcheck(view* v, tool::spell_checker* checker) {
  element::spellcheck(v, checker);
  if (!checker || !ldata || !ldata->is_of_type(layout_data::class_id())) return;
  layout_data& d = *static_cast<layout_data*>(ldata.ptr());
  if (d.spellcheck_done) return;
  d.spellcheck_done = 1;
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
  while (walk(p)) {
    if (!p.valid() || !p.node->is_text()) continue;
    element* holder = p.node->parent_element();
    if (!holder || !holder->is_visible_in(v) || !holder->is_displayed_to(v, nullptr)) continue;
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
