// html::bookmark: a position in the document tree: a node, a slot in it (a
// child index of an element, a UTF-16 unit of a text) and whether the
// position stands after that slot rather than before it.
//
// In a text, (t, i, before) is the caret before unit i and (t, i, after) the
// caret after it; in an element, (e, i, before) stands before child i and
// (e, i, after) after it. An empty element has two positions, (e, 0,
// before) and (e, 0, after); an empty text one, (t, 0, before).
//
// Positions are ordered by their paths: for every node from the root of the
// tree down to the bookmark's node twice its index in its parent, then
// 2 * pos + after. A position before a node therefore comes before every
// position inside it, and every position inside it before the position
// after it. Comparisons build both paths each time; a caller comparing many
// positions with one end builds that end's path once (is_before_path).
//
// A bookmark is valid when it has a node and a position, and the node is
// connected and has a nearest element. Stepping and moving an invalid
// bookmark does nothing and answers false.
#pragma once

#include <cstdint>

#include "engine/gool/gool_geom.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_tvalue.h"

namespace html {

class node;
class view;
struct caret_metrics;

struct bookmark {
  tool::handle<html::node> node;
  tool::int_v pos;
  bool after = false;

  bookmark() = default;
  bookmark(html::node* n, int p, bool a) : node(n), pos(p), after(a) {}
  // The same node, the same slot (a null slot reads 0) and the same flag.
  bool operator==(const bookmark& b) const {
    return node.ptr() == b.node.ptr() && pos.val() == b.pos.val() && after == b.after;
  }
  bool operator!=(const bookmark& b) const { return !(*this == b); }

  bool valid() const;
  // The same place: equal, or the end of a valid one's node and the start
  // of a valid other's when that node is the next sibling (either way
  // round).
  static bool same_place(const bookmark& a, const bookmark& b);
  // Appends the path (see above); with `stop` only the nodes below that
  // ancestor. Answers the index of the entry it appended last (the
  // position's own); an invalid bookmark appends nothing and answers 0,
  // after a report.
  int path(tool::array<int>& out, const html::node* stop = nullptr) const;
  // At or after the lower of the two bounds and strictly before the upper
  // one, whichever order they come in; false, after a report, when this
  // bookmark is invalid, and false when a bound is.
  bool is_between(const bookmark& a, const bookmark& b) const;

  // Geometry (html_position_geometry.cpp). The caret metrics of the text
  // block that lays the position out (the node's layout container); false
  // for an invalid bookmark (reported) and when that container is no text
  // block. The caret bar and the glyph box of those metrics in view
  // coordinates: empty without metrics or without a measured element.
  bool get_caret_metrics(html::view* v, html::caret_metrics& out) const;
  gool::geom::rect_t<int> caret_rect(html::view* v) const;
  gool::geom::rect_t<int> glyph_rect(html::view* v) const;
  bool operator<(const bookmark& b) const;
  bool operator<=(const bookmark& b) const;
  bool operator>(const bookmark& b) const;
  bool operator>=(const bookmark& b) const;
  // Whether this position comes before the position of a built path.
  bool is_before_path(const tool::array<int>& p) const;
  // The same, building this position's path in `scratch` (a caller's
  // buffer kept between calls, so that the test allocates nothing).
  bool is_before_path(const tool::array<int>& p, tool::array<int>& scratch) const;

  // An after-position becomes the equal before-position of the next slot.
  void normalize();
  int linear_pos() const { return pos.val() + int(after); }
  // One step forward or backward in document order; `out` receives the
  // unit stepped over in a text (0 otherwise).
  bool advance(char16_t& out);
  bool retreat(char16_t& out);
  // One caret move of the node's block container: 0 left, 1 right, 2
  // forward, 3 backward. `out_text` receives the units moved over in a
  // text. False without a block container.
  bool move(html::view* v, int direction, tool::array<char16_t>* out_text = nullptr);

  // Position tests: each answers false for an invalid bookmark. The node
  // forms ask the node; the element forms hold only when the node is an
  // element (a text's start is no element start).
  bool at_boundary(html::view* v) const;
  bool at_edge(html::view* v) const;
  bool at_node_start() const;
  bool at_node_end() const;
  bool at_start() const;
  bool at_end() const;
  bool at_start_or_end() const { return at_start() || at_end(); }
  // The start (end) of a block-level element, the start of an inline block.
  bool at_block_start(html::view* v) const;
  bool at_block_end(html::view* v) const;
  bool at_inline_block_start(html::view* v) const;
  // The start (end) of a table cell, in whichever row it stands.
  bool at_cell_start() const;
  bool at_cell_end() const;
  // The start (end) of a TR.
  bool at_row_start() const;
  bool at_row_end() const;
  // The unit at a boundary position (the node's char_at_position), else 0.
  char16_t char_at(html::view* v) const;
  // Valid and in the element or in one of its descendants.
  bool is_inside(const html::node* e) const;
  // Valid and a place where a caret may stand (node::is_caret_position).
  bool is_caret_position(html::view* v) const;
};

inline void swap(bookmark& a, bookmark& b) {
  bookmark t = a;
  a = b;
  b = t;
}

// The order of two built paths (both non-empty): greater, and greater or
// equal. A path that is a prefix of the other stands before a longer
// one whose next code is not negative, after one whose next code is.
bool path_greater(const tool::array<int>& a, const tool::array<int>& b);
bool path_greater_or_equal(const tool::array<int>& a, const tool::array<int>& b);

// The position a stored path (bookmark::path with `root` as the stop)
// leads to from `root` (html_bookmark_path.cpp): every code but the last
// steps to the child at code / 2, the last gives the position (code / 2)
// and the after-flag (code % 2). The tree may have changed since the path
// was taken: a step to a child that is no longer there (or a negative
// code) ends at the place before the node reached so far; a step out of a
// node that is no element, or an empty path, gives an empty bookmark. The
// last position is not checked against the node's content.
bookmark resolve_bookmark_path(const tool::array<int>& path, html::node* root);

// The union, in view coordinates, of the glyph boxes of the positions from
// start to end (either order) that stand at an edge of their node
// (bookmark::at_edge); empty for an empty range. One range walk.
gool::geom::rect_t<int> range_box(html::view* v, const bookmark& start, const bookmark& end);

}  // namespace html
