// Text marks over a range: named tags (such as "misspell") that the
// characters of text nodes carry, which style sheets select with
// "::mark(name)" and painting shows. Each character holds a mark set
// (html::mark_set: up to eight codes; a ninth distinct one is ignored);
// these operations change or read the sets of every character between two
// positions, walked in document order (html::each_in_range).
//
// Changing marks resets the text flow of every text block whose text they
// touch (text_block::drop_content_layout) and asks the view for a repaint
// of that block once per block met, so the next layout builds its runs with
// the new marks; a resting paragraph (html_text_dormancy.h) is left at
// rest, out of sight, its wake building its runs with them. Runs of equal
// sets are computed once: consecutive characters with the same old set
// share the new one. Cost: one step of the walk and one set read per
// position.
#pragma once

#include <cstdint>

#include "engine/html/css/html_style_def.h"
#include "engine/html/dom/html_bookmark.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace html {

class view;

// Adds the named marks to every character between start and end (with
// `replace`, the characters' previous marks are dropped first). Answers
// the number of characters whose set was written; 0 when either position
// is not valid.
int add_text_marks(view* v, const bookmark& start, const bookmark& end, tool::slice<tool::string> names, bool replace);
// The same operation under the name painters and behaviors use: with
// `replace` and no names it clears the characters' marks.
inline int apply_marks(view* v, const bookmark& start, const bookmark& end, tool::slice<tool::string> names,
                       bool replace) {
  return add_text_marks(v, start, end, names, replace);
}
// Takes the named marks off the characters between start and end; an
// empty list of names takes every mark off. Answers as add_text_marks.
int remove_text_marks(view* v, const bookmark& start, const bookmark& end, tool::slice<tool::string> names);
// The union of the marks of the characters between start and end, in walk
// order; the marks of start's character when both are the same position;
// the empty set when either is not valid.
mark_set text_marks_in_range(const bookmark& start, const bookmark& end);

}  // namespace html
