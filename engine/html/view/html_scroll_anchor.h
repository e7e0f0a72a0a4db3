// html::scroll_anchor: what stays in sight across a new window size.
//
// A new size lays the document out again at another width: lines wrap
// anew and every box below the first change moves, so a scroll position
// kept as a number shows other content (at the end of a long list, whose
// rows grew shorter, the end). Before the new layout, each box that is
// scrolled down (the document, and every scrolling box laid out in it,
// whose vertical position is above 0) takes an anchor: the first element
// of its content in sight, looked for among the laid-out, displayed,
// in-flow element children of the box and, while the one found starts
// above the top of the box's client area, among that element's children,
// down to the deepest; with the distance from the client area's top to the
// anchor's top. After the layout each box scrolls at once, within its range,
// so that its anchor stands at that distance again. A long list whose
// rows wait out of the layout (html_block_deferred.h) lays out the rows up
// to the anchor first, so the position is the one the whole layout gives.
//
// Costs: taking the anchors visits the laid-out elements of the document
// once, and for each scrolled box the children of the few elements it
// descends through; restoring them asks each anchor's geometry once. An
// anchor that left the document, or whose box went with it, keeps nothing.
// UI thread only.
#pragma once

#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"

namespace html {

class document;
class element;
class view;

struct scroll_anchor {
  tool::handle<element> box;     // the scrolled box (the document or a scrolling element)
  tool::handle<element> anchor;  // the first element of its content in sight
  int offset = 0;                // the anchor's top below the client area's top, device pixels
};

// The anchors of the document's scrolled boxes, as the layout stands.
tool::array<scroll_anchor> take_scroll_anchors(view* v, document* d);
// Scrolls each box so that its anchor stands where it stood (the layout
// is the new one).
void keep_scroll_anchors(view* v, const tool::array<scroll_anchor>& anchors);

}  // namespace html
