// Walks over a range of the document: the positions between two bookmarks
// one tree step at a time (html::each_in_range), or the caret stops between
// them as the caret moves for a view (html::each_caret_position). Both are
// resumable walkers of the kind of html_walkers.h:
//
//   html::each_in_range walk(start, end, true);
//   html::bookmark p;
//   while (walk(p)) { ... walk.code_unit ... }
//
// Each call answers true with the next position in `out`, or false at the
// end; a walk that ended starts again from its beginning at the next call.
//
// The range: the constructor copies the two bookmarks, swaps them when the
// start comes after the end, and normalises both (an after-position becomes
// the before-position of the next slot). A walk holds its bookmarks (and so
// their nodes).
//
// each_in_range forward yields every position p with start <= p < end, in
// document order, each after the step that reached it; `code_unit` holds the
// UTF-16 unit that step crossed (0 for element boundaries and for the step
// from after one character to before the next), and after the end the unit
// of the step that reached the end. Backward it yields the positions that
// backward steps visit from the one before the end down to the start
// (backward steps enter a text at its last character, so the end-of-text
// position a forward walk meets is not among them). A caller may move
// `current` between calls: a forward walk whose current position was moved
// to or past the end ends at the next call.
//
// each_caret_position repeats the caret move of html::bookmark::move
// (forward: direction 2; backward: 3) and yields the stops: forward the
// start and every stop after it up to and including the end; backward the
// stop before the end and every stop before that, down to the first one
// that lies before the start, which is yielded too. `crossed` holds the
// units the move to the yielded position went over. Which stops there are
// is the layout's to decide (the text blocks).
//
// Costs: the end's path and ancestors are built once; a position in the
// end's node or in one of its ancestors is compared by its slot; one path
// (from the root) tells for a whole subtree that holds no part of the end,
// whose positions are then told by their ancestors (O(depth), nothing
// allocated).
#pragma once

#include <cstdint>

#include "engine/html/dom/html_bookmark.h"
#include "engine/html/dom/html_walkers.h"
#include "engine/tool/tl_array.h"

namespace html {

class view;

class each_in_range : public generator_state {
 public:
  each_in_range(const bookmark& from, const bookmark& to, bool forward);
  bool operator()(bookmark& out);

  bookmark start;
  bookmark end;
  tool::array<int> end_path;
  bookmark current;
  bool forward;
  char16_t code_unit = 0;

 private:
  // Whether `current` comes before the end.
  bool before_end();
  // A node that holds no part of the end and whose positions (and those of
  // its descendants) are known to come before it.
  const node* before_end_subtree = nullptr;
  // The position as it was yielded, to tell a move by the caller.
  const node* yielded_node = nullptr;
  int yielded_pos = 0;
  bool yielded_after = false;
  // The ancestors of the end's node, the root first.
  tool::array<const node*> end_chain;
  tool::array<int> scratch_path;
};

class each_caret_position : public generator_state {
 public:
  each_caret_position(view* v, const bookmark& from, const bookmark& to, bool forward);
  bool operator()(bookmark& out);

  view* pview;
  bookmark start;
  bookmark end;
  bookmark current;
  bool forward;
  tool::array<char16_t> crossed;
};

}  // namespace html
