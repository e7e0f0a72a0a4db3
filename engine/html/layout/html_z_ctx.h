// html::z_ctx: the stacking context of an element, the positioned elements
// (position relative, absolute or fixed, or shown as a popup) it paints and
// hit-tests itself instead of leaving them to the flow of their parents.
//
// Every positioned element registers with its positioned parent, the
// nearest ancestor that forms a stacking context (html::element::
// is_positioned_parent), and is kept there as an item with its offset from
// the owner. The owner paints its items in z order after its normal
// content; those with a negative effective z-index are painted before the
// content instead, once. Hit testing walks the items from the topmost down.
//
// Offsets and bounds are worked out lazily: registering or removing an item
// and the owner's layout invalidation mark the record, and the next draw,
// hit test or bounds query updates (and sorts) it first. The update also
// moves an item whose positioned parent changed to the new parent, and
// drops the items that left the owner or are static by now.
//
// The record sits in the owner's layout data (layout_data::zctx); the list
// of items is made on the first registration and let go of when the owner's
// layout data is dropped, which clears the link (element::stacking_owner)
// of every item's element.
#pragma once

#include <cstdint>

#include "engine/gool/gool_geom.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_tvalue.h"

namespace gool {
class graphics;
}

namespace html {

class element;
class view;
class style;
enum hit_mode : int;  // html_element.h

// The effective z-index of a style: the z-index when set; otherwise 0 for an
// element that clips its overflow (either overflow code 1 or more);
// otherwise undefined. Comparisons read undefined as 0.
tool::int_v z_index_of(const style& s);

// The items of one stacking context.
class z_ctx_list : public tool::resource {
 public:
  struct item {
    tool::weak_handle<element> e;
    // The item's box origin in the owner's content coordinates.
    gool::geom::point_t<int> offset;
  };
  ~z_ctx_list() override;
  tool::array<item> items;
  // The items are in z_ctx::less order.
  bool sorted = false;
  // Offsets and bounds are current.
  bool updated = false;
  // The items' outline rectangles united, in the owner's content
  // coordinates.
  gool::geom::rect_t<int> bounds;
};

struct z_ctx {
  // The drawing passes of the owner's content drawing: BELOW before the
  // content draws the items of negative z-index, ABOVE after it every other
  // item; a caller that draws the items only once, after its content, asks
  // for ALL.
  enum pass : int { BELOW = 0, ABOVE = 1, ALL = 2 };

  tool::handle<z_ctx_list> list;

  // No items.
  bool is_empty() const;
  // Whether the element is an item.
  bool contains(const element* e) const;
  // Adds the element as an item of `owner` (whose record this is): an item
  // it already has here goes first; the list is made when there is none,
  // the element is linked to the owner and appended at (0, 0).
  void add(view* v, element* owner, element* e);
  // Clears the element's link and removes its item.
  void remove(element* e, element* owner);
  // Brings offsets and bounds up to date (see the header comment): each
  // relative, absolute or fixed item is sized and placed
  // (element::place_positioned), a popup item keeps its static place.
  void update(view* v, element* owner);
  // Re-places the items now: the owner's height pass calls it once the
  // owner's size is known. True when the items' bounds moved, which
  // changes the extent the owner's content takes.
  bool place_positioned_of(view* v, element* owner) {
    const gool::geom::rect_t<int> was = list ? list->bounds : gool::geom::rect_t<int>();
    update(v, owner);
    return list && !(list->bounds == was);
  }
  // One round of update: drops the items that left, then places the
  // others; items registered meanwhile clear `updated`.
  void update_once(view* v, element* owner);
  // Sorts the items by less.
  void sort(view* v, element* owner);
  // Draws the items of the pass; `at` is the owner's content origin.
  void draw(view* v, gool::graphics* gx, gool::geom::point_t<int> at, element* owner, int pass);
  // The item element hit at a point given in the owner's content
  // coordinates (`content_pt`, for absolute and relative items) and in its
  // box coordinates (`box_pt`, for fixed and popup items); with
  // `upper_only` the items of negative z-index are passed over.
  element* hit_test(view* v, gool::geom::point_t<int> content_pt, gool::geom::point_t<int> box_pt, element* owner,
                    hit_mode mode, bool upper_only);
  // The items' bounds in the owner's content coordinates, updated first.
  gool::geom::rect_t<int> bounds(view* v, element* owner);
  // Clears every item's link, last first, and empties the items.
  void clear();
  // Offsets and bounds are recomputed before the next use.
  void invalidate();
  // The item's offset; an element that is no item is reported and (0, 0).
  gool::geom::point_t<int> offset_of(const element* e) const;
  // The painting order: document order when neither style sets a z-index,
  // else the z-indexes (undefined as 0), ties in document order.
  static bool less(view* v, element* a, element* b);
};

}  // namespace html
