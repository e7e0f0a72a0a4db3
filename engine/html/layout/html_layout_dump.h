// html::layout_dump: an element subtree's layout as text, one line per
// box, for reference files that a reviewer reads in a diff.
//
// Format (the contract; reference files depend on it, so a change of it is
// a change of every stored dump):
//   - One line per element box, in layout order: the element, then its
//     line boxes when it is a text block, then its layout children with the
//     generated ::marker, ::before, ::after and ::shade boxes where
//     element::collect_children_with_pseudo puts them. Every line ends in
//     "\n"; two spaces of indent per depth, the root at depth 0.
//   - An element box:  TAG[#ID | .CLASS] (X, Y, W, H)[ marker (X, Y, W, H)]
//     TAG is the tag name as the document's name table holds it (lower
//     case; "::before", "::after", "::marker" and "::shade" for the
//     generated boxes); "#ID" is the "id" attribute when it
//     is not empty, else ".CLASS" the first word of "class" when there is
//     one. The rectangle is the border box. A list item whose marker
//     covers a rectangle adds it ("marker", the rectangle the item's
//     hit testing and painting use).
//   - A line box of a text block, one indent deeper than the block:
//       line START-END (X, Y, W, H) "TEXT"
//     START-END the half-open range of the line's text positions in the
//     block's flow; the rectangle spans the line's placed pieces across
//     (left edge of the leftmost to right edge of the rightmost, a line
//     without pieces 0 wide at the flow's left) and the line's top and
//     height down; TEXT its first 16 characters at most (a surrogate pair
//     is one), in UTF-8, with '"' and '\' escaped by a backslash, line feed
//     and tab as \n and \t, and every other control, every space but
//     U+0020, the invisible format characters (U+200B-U+200F,
//     U+202A-U+202E, U+2060-U+206F, U+FEFF) and a lone surrogate as \u
//     and four lower-case hexadecimal digits (an inline box stands in the
//     text as U+0000, shown \u0000).
//   - Numbers are integer device pixels of the view (layout's own units),
//     in document coordinates: every box is placed where painting puts it,
//     each layout ancestor's content offset (scroll position and the shift
//     of vertical alignment) applied. A piece's fractional edges are
//     rounded to the nearest pixel, halves away from zero.
//   - Elements without a layout record of their own, and those whose used
//     style collapses them (display none, visibility collapse), make no
//     line and are not descended into. Inline content of a text block that
//     flows as text (a span, an inline ::before) has no box either: its
//     text is in the block's lines, it makes no line, and the boxes inside
//     it (an inline block in a span) are written at its place as the
//     block's. A generated box that is also a layout child is written once.
//
// The dump reads what layout has computed and lays nothing out: it never
// builds a text flow or a layout record, and asks no element to measure.
// The one thing it may make is a list item's text marker element, which
// marker placement makes and caches in the item's record exactly as
// painting and hit testing do; no box of the tree moves or changes size.
// Lay the tree out first (document::set_width / set_height, or the view's
// update), else the dump shows stale or empty boxes. Its cost is one visit
// of each box and each line, and the walk up the layout ancestors of every
// box.
#pragma once

#include "engine/tool/tl_string_t.h"

namespace html {

class element;
class view;

// The dump of `root`'s subtree in the format above; empty when root is
// null or has no layout record of its own.
tool::string layout_dump(view* v, element* root);

}  // namespace html
