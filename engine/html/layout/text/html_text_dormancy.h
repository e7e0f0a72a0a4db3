// Paragraphs of edited content at rest: a long document in an editor costs
// the shaped text of what is in and near sight, not of all it holds.
//
// An editor lays out every paragraph of its content (its caret moves, its
// walks and its scroll range read exact places and heights, so no child
// waits as a long list's do, html_block_deferred.h), but a paragraph far
// out of sight lets its shaped text go: it rests. A resting paragraph is a
// text block (html_text_block.h) that keeps its record and all of its
// sizes - position, height, intrinsic widths, the width its lines were
// broken at - and its content nodes, but none of its text, runs, break
// properties, cluster map, glyphs, advances, pieces or lines. The block
// around it, the scroll range and what reads boxes (page moves, hit tests
// of the blocks, selection walks over the tree) see it as it was.
//
// Which paragraphs rest: a text block of a screen view (not printing)
// inside content-editable content (in_edited_content), a child of the tree
// (not an anonymous wrapper of inline runs), shown as a block in the flow
// (not inline, floated, positioned or in a popup), without a behavior,
// that is its own formatting root with no float, laid out (lines made at a
// known width) and neither building, laying out nor hit-tested.
//
// When: the view keeps the paragraphs of edited content whose shaped text
// is held (noted as they are built); a sweep lets those go that lie more
// than one view height above or below the view's client area. Sweeps run
// after a paint of the view when paragraphs were shaped since the last
// sweep (what scrolls into sight is shaped, so a scroll to new content
// sweeps what it left; a frame that shapes nothing costs nothing), and
// while a block lays out its children once the view holds more than
// sweep_after of them, so that loading a long document never holds all of
// it shaped at once.
//
// Waking: whatever needs the shaped text - painting, caret geometry and
// moves, hit tests, selection marks, the text of the block, a node's box
// for script geometry, edits, a layout at another width (but for a
// paragraph of one line that the new width still holds: it rests on, its
// line laid out at the new width when it wakes) - goes through the text
// block (get_flow, shown_flow), which shapes the text again and lays
// its lines out at the width they had: the same lines and the same height
// (a height that came out otherwise is reported and the block measured
// again). A change of content or style resets the record, which ends the
// rest: the next layout builds the flow anew. Marks on its text (a spell
// check's, html_text_marks.h) do not end it: the wake builds the runs with
// them.
//
// Costs: a sweep visits the held paragraphs (those in reach, a few screens'
// worth, and those built since the last sweep); a wake costs one shaping
// and line layout of the paragraph.
#pragma once

namespace html {

class element;
class text_block;
class view;

namespace dormancy {

// The held paragraphs past which a block's layout sweeps between children.
constexpr int sweep_after = 256;

// Whether the element, or an element above it (the editor that holds its
// document), is content-editable.
bool in_edited_content(element* e);
// Whether the text block may rest (see above), its layout state aside.
bool may_rest(view* v, text_block* b);
// Whether a sweep may let the text block's shaped text go now: it may
// rest, it holds laid-out lines and nothing is using its records.
bool can_rest_now(view* v, text_block* b);
// The text block built its shaped text: the view holds it among the ones
// a sweep looks at, when it may rest.
void note_shaped(view* v, text_block* b);
// Lets the held paragraphs out of reach rest; answers how many did.
int sweep(view* v);
// A sweep when the view holds more than sweep_after paragraphs.
void sweep_if_due(view* v);
// A sweep when paragraphs were shaped since the last one.
void sweep_if_shaped(view* v);

}  // namespace dormancy
}  // namespace html
