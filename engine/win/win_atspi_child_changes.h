// mswin::atspi::child_changes: what a client must hear for an object's list
// of children to become the list it has now, given the list it was told.
//
// The children are identities (the nodes, compared as pointers; a null
// stands for a child that is gone and matches nothing). The changes are
// the removals, indexes into the told list from the last to the first,
// then the additions, indexes into the new list from the first on: told in
// that order, each index is right when the client hears it (a removal
// shifts only what follows it, and every addition lands after the
// removals).
//
// The work is linear in the two lists: an unchanged list is one pass, a
// changed one a table of each list and one lookup per child (a document's
// body holds tens of thousands of children, compared at every step in
// which something inside it changed). `probes` counts the comparisons and
// table operations made, for the suite to hold the work to that bound.
#pragma once

#include "engine/tool/tl_array.h"

namespace mswin::atspi {

struct child_changes {
  tool::array<int> removed;  // indexes into the told list, last first
  tool::array<int> added;    // indexes into the new list, first first
  int64_t probes = 0;
};

child_changes diff_children(const tool::array<const void*>& was, const tool::array<const void*>& now);

}  // namespace mswin::atspi
