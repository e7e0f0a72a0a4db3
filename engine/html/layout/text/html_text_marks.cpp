#include "engine/html/layout/text/html_text_marks.h"

#include "engine/html/dom/html_range_walk.h"
#include "engine/html/dom/html_text.h"
#include "engine/html/layout/text/html_text_block.h"

namespace html {

namespace {

// The text node and character index a walked position stands before; null
// for a position that is no character (an element boundary, the end of a
// text).
text* character_at(const bookmark& p, int& index) {
  if (!p.node || !p.node->is_text()) return nullptr;
  text* t = static_cast<text*>(p.node.ptr());
  index = p.pos.val();
  return index >= 0 && index < t->chars.size() ? t : nullptr;
}

// The text block a text node's characters are laid out by gets its flow
// rebuilt and a repaint, once for each block met in a row.
void touch_block(view* v, text* t, element*& last) {
  element* p = t->parent_element();
  element* e = p ? p->nearest_text_block() : nullptr;
  if (!e) e = p;
  if (!e || e == last) return;
  last = e;
  // A resting paragraph (html_text_dormancy.h) lies far out of sight and
  // holds no runs: it keeps its rest, and its wake builds the runs from its
  // nodes with their new marks. Dropping its flow would shape it again at
  // the next layout, and a spell check marks words all over a long text.
  if (e->is_text_block() && static_cast<text_block*>(e)->is_resting()) return;
  if (e->is_text_block()) static_cast<text_block*>(e)->drop_content_layout(v);
  e->request_update(v, UPDATE_REPAINT);
}

template <class F> int change_marks(view* v, const bookmark& s, const bookmark& e, F&& recompute) {
  if (!s.valid() || !e.valid()) return 0;
  each_in_range walk(s, e, true);
  element* last = nullptr;
  // No character carries this set: the low byte of a non-empty set is
  // never 0.
  const mark_set none(uint64_t(0xFF) << 8);
  mark_set in = none, out = none;
  int count = 0;
  bookmark p;
  while (walk(p)) {
    int i = 0;
    text* t = character_at(p, i);
    if (!t) continue;
    const mark_set m = t->char_marks(i);
    if (m == out) continue;
    touch_block(v, t, last);
    if (!(m == in)) {
      in = m;
      out = recompute(m);
    }
    t->set_char_marks(i, out);
    ++count;
  }
  return count;
}

}  // namespace

int add_text_marks(view* v, const bookmark& start, const bookmark& end, tool::slice<tool::string> names, bool replace) {
  const mark_set added = span_classes_of(names);
  return change_marks(v, start, end, [&](mark_set m) {
    mark_set r = replace ? mark_set() : m;
    // The codes in the order the names were given: the oldest is added
    // first, so the set reads as if each name had been added in turn.
    for (int k = added.count() - 1; k >= 0; --k)
      if (r.index_of(added.get(k)) == 0) r.add(added.get(k));
    return r;
  });
}

int remove_text_marks(view* v, const bookmark& start, const bookmark& end, tool::slice<tool::string> names) {
  const mark_set removed = span_classes_of(names);
  return change_marks(v, start, end, [&](mark_set m) {
    if (names.length == 0) return mark_set();
    for (int k = 0; k < removed.count(); ++k) m.remove(removed.get(k));
    return m;
  });
}

mark_set text_marks_in_range(const bookmark& start, const bookmark& end) {
  if (!start.valid() || !end.valid()) return mark_set();
  int i = 0;
  if (start == end) {
    text* t = character_at(start, i);
    return t ? t->char_marks(i) : mark_set();
  }
  mark_set r;
  each_in_range walk(start, end, true);
  bookmark p;
  while (walk(p)) {
    text* t = character_at(p, i);
    if (!t) continue;
    const mark_set m = t->char_marks(i);
    for (int k = m.count() - 1; k >= 0; --k)
      if (r.index_of(m.get(k)) == 0) r.add(m.get(k));
  }
  return r;
}

}  // namespace html
