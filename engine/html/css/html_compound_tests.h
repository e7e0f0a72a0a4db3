// The tests of a selector compound that both selector matchers share (the
// general one, style_def::matches, and the simple form of
// html_selector_simple.h), defined here so that each compiles them in
// place: a query runs them on every element it passes.
#pragma once

#include "engine/html/dom/html_class_words.h"
#include "engine/html/dom/html_element.h"

namespace html {

// The element a selector takes as an element's parent: the owner of an
// open popup, else the parent element.
inline element* selector_parent(const element* e) {
  if (e->has_state(STATE_POPUP)) {
    if (element* owner = e->popup_owner()) return owner;
  }
  return e->parent.ptr();
}

// A compound's type test (0 none, -1 "*", which refuses pseudo-elements,
// else the tag symbol) and its id test (empty: none).
inline bool type_and_id_hold(const element* e, int tag, const tool::ustring& id) {
  if (tag == -1) {
    if (e->is_pseudo_element()) return false;
  } else if (tag != 0 && e->tag.val() != tag) {
    return false;
  }
  if (id.length()) {
    const tool::ustring* value = e->attributes.value_of(ATTR_ID);
    if (!value || !(*value == id)) return false;
  }
  return true;
}

// The split of the element's "class" attribute, as class_words_of answers
// it; the kept split is taken here while it is the split of the value.
inline const class_words* current_class_words(const element* e) {
  const tool::ustring* value = e->attributes.value_of(ATTR_CLASS);
  if (!value) return nullptr;
  const class_words* kept = e->class_cache.ptr();
  return kept && kept->is_of(*value) ? kept : class_words_of(e);
}

}  // namespace html
