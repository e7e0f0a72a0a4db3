// html::tflow::edit_in_place: an edit of a plain text flow's content (an
// insertion, removal or replacement inside one of its text nodes) taken
// into the flow's records without building the flow again.
//
// The lines redone are the window of whole hard lines around the edit:
// from the start of the line holding its first position to the end of the
// line (its line feed included) holding the first position after it, or to
// the text's end; only its lines are broken and arranged again. What is
// analysed and shaped again (view::analyze_text_range) is the stretch of
// words around the edit inside that window: from the start of the word
// before the edit (a character after a space, neither edited) to the end
// of the first space after it that a word follows; the runs holding its
// ends are cut at the stretch's ends and joined again with the stretch's
// runs where they are one analysis (as a full build makes them). Where no
// such word lies on a side, or its run cannot be cut at a cluster's start,
// the stretch reaches the window's end on that side. The records before
// the stretch stay as they are, the records after it are
// moved: positions by the change of length, glyph indices by the change of
// glyph count, line and piece indices by the change of their counts, line
// tops by the change of the window's exact height (lines of a fractional
// height keep their exact tops, text_line::top_fraction, and each top is
// rounded again from its moved exact place, as a full layout rounds it).
//
// Invariants that make the window independent of the rest (each holds for
// a plain flow, html_text_flow.h):
//  - a line feed always ends a run and a line, so the window starts and
//    ends on run and line boundaries;
//  - a run's analysis reads only its own characters: break properties look
//    one position back (the character before the window is a line feed,
//    whose effect on the window's first position is written back) and one
//    forward (the window's last line feed must break after it when text
//    follows); every bidi level is 0, so no character resolves against
//    text outside the window;
//  - inside a hard line, a space before a word ends the shaping of what
//    precedes it, and the break properties at a space and the word after
//    it are those of the two characters, which the stretch leaves
//    unedited on both sides: their old values are written back;
//  - lines depend only on their own text and the width they were broken
//    against (no floats, no inline elements);
//  - the intrinsic widths are kept with the count of hard lines (chunks)
//    of the widest width: the window's own are measured before and after
//    the edit, and only when every widest line lay in the window and the
//    window's new lines are all narrower is the whole text measured again
//    (a tab measures from its hard line's start, so the window measures
//    alone).
// The result is the records a full build and layout of the new content
// would give.
//
// Costs: the analysis and shaping of the stretch, the line layout of the
// window; moving the arrays' tails (one block move each), one pass over the
// runs, lines and pieces after the window to shift them, and over the
// cluster map of the run cut after the stretch. Nothing outside the window
// is analysed, shaped or laid out.
#pragma once

#include <cstdint>

#include "engine/html/layout/text/html_text_flow.h"

namespace html {

class element;
class node;
class view;

namespace tflow {

// What an edit in place changed of the text block's measures.
struct flow_edit {
  int dy = 0;         // the change of the lines' total height
  int min_width = 0;  // the intrinsic widths after the edit
  int max_width = 0;
};

// Takes an edit of node n, one of the flow's nodes, into the flow laid out
// for the text block e (the flow is e's record): `removed` code units at
// `at` of the node's own text were replaced by `inserted` ones, and the
// node already holds its new text. Must run while the box width is the one
// the lines were broken against and e is the formatting root (the text
// block's layout scopes). False, with the flow left as it was, when the
// flow is not plain, is busy, was never laid out or measured, the view's
// back end cannot analyse a stretch, or the edit does not fit the flow's
// record of the node: the caller then builds the flow again.
bool edit_in_place(text_flow& f, view* v, element* e, node* n, uint32_t at, uint32_t removed, uint32_t inserted,
                   flow_edit& out);

// How many characters the text flows of the thread's views have had
// analysed and shaped, by full builds (count_analysed) and by edits in
// place: what a change costs the text back end, counted. Not synchronised:
// for the thread that lays the flows out.
uint64_t analysed_characters();
void count_analysed(uint32_t characters);

}  // namespace tflow
}  // namespace html
