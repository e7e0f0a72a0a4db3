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
// hit test or bounds query updates (and sorts) it first; the owner's height
// pass updates it too. The update also moves an item whose positioned parent
// changed to the new parent, and drops the items that left the owner or are
// static by now.
//
// An update places again only the items whose placement could come out
// otherwise: each item keeps what its last placement read (its style and
// layout record, the sizes and edges its layout left, its containing
// block's padding box and offset, its place in the flow where it has one)
// and is placed again when any of that differs; the rest keep their
// offsets. What the items of one parent share (the walks up to the owner)
// is worked out once per update, so an update costs a few reads an item
// plus what the changed items cost to lay out. Drawing and hit testing pass
// over an item whose painted area (kept with its placement) misses the clip
// or the point without reading more of it.
//
// Drawing and hit testing read the items through an index of their spans
// by bands of the owner's content (html_z_bands.h), so that a frame or a
// pointer move reads the items near its clip or point, however many the
// context holds; an item that may paint anywhere is read every time. The
// bounds of the items follow each placement, united again from every item
// only when an item on their edge shrank, moved or left.
//
// Items are found by the slot their element keeps (element::stacking_slot);
// a removed item leaves an empty slot behind, and the next update or sort
// closes the gaps. Costs: adding, removing and finding an item are constant;
// sorting is linear on a list in order and costs a comparison of tree
// places for each item out of order; filling the index again after the
// slots were renumbered is linear. Every item read by an update, a draw or
// a hit test is counted in html::stacking_items_read.
//
// The record sits in the owner's layout data (layout_data::zctx); the list
// of items is made on the first registration and let go of when the owner's
// layout data is dropped, which clears the link (element::stacking_owner)
// of every item's element.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/gool/gool_geom.h"
#include "engine/html/layout/html_z_bands.h"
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

// The items of stacking contexts an update, a drawing or a hit test read
// on this thread: what a change costs the positioned boxes, counted.
inline thread_local uint64_t stacking_items_read = 0;

// The effective z-index of a style: the z-index when set; otherwise 0 for an
// element that clips its overflow (either overflow code 1 or more);
// otherwise undefined. Comparisons read undefined as 0.
tool::int_v z_index_of(const style& s);

// The items of one stacking context.
class z_ctx_list : public tool::resource {
 public:
  // What a placement of an item left in the item's own records: its style
  // record (with the serial of its layout values, which animations rewrite
  // in place), its layout record, whether that is complete, and the sizes
  // and edges in it. Equal prints: nothing changed the item's box since.
  struct box_print {
    const void* style = nullptr;
    uint64_t serial = 0;
    const void* record = nullptr;
    bool valid = false;
    int32_t size[2] = {};
    int32_t margins[4] = {};
    int32_t edges[4] = {};
    int32_t extent[2] = {};
    int32_t least[2] = {};
    bool operator==(const box_print&) const = default;
  };
  // What a placement read beyond the item: the block its sides are measured
  // against, that block's padding box, exact top, direction and offset in
  // the owner, and the item's place in the flow (where its sides leave it
  // there, or it is relative).
  struct place_inputs {
    const void* block = nullptr;
    int32_t room[4] = {};
    int32_t block_at[2] = {};
    int32_t flow_at[2] = {};
    int8_t block_fraction = 0;
    bool block_from_right = false;
    bool operator==(const place_inputs&) const = default;
  };
  struct item {
    // What drawing and hit testing read of every item come first: in the
    // owner's content coordinates, as the last placement left them, what
    // the item may paint or answer the mouse in (its outline and hit
    // rectangles united) and what it covers (its border box and its own
    // items).
    gool::geom::rect_t<int> span, area;
    // The item's box origin in the owner's content coordinates.
    gool::geom::point_t<int> offset;
    // The position code the placement found.
    int8_t kind = 0;
    // Offset, rectangles and records hold a placement (an empty slot holds
    // none).
    bool placed = false;
    // `span` may pass over the item: no transform and no items of its own.
    bool culls = false;
    // Listed in `pending`.
    bool pending = false;
    // Its lengths read more than the inputs (expressions): placed at every
    // look.
    bool volatile_lengths = false;
    // Listed in `bands` (while that is valid), in the bands from
    // band_first to band_last (unbanded when band_last < band_first).
    bool listed = false;
    int32_t band_first = 0, band_last = -1;
    // The update round (z_ctx_list::rounds) in which an item read this
    // item as its block.
    int32_t block_round = 0;
    tool::weak_handle<element> e;
    box_print print;
    place_inputs inputs;
  };
  ~z_ctx_list() override;
  // Removed items leave empty slots (null elements) until the next update
  // or sort closes them.
  tool::array<item> items;
  int empty_slots = 0;
  // The items the next update looks at (their slots): added, or noted as
  // changed (z_ctx::note_item_change).
  tool::array<int> pending;
  // The next update looks at every item: the owner's box or the view
  // changed, or a check of the suspect record found a block or a parent
  // changed.
  bool rescan = false;
  // Such a note came since the owner's last height pass
  // (place_positioned_of).
  bool noted = false;
  // The layout or the style of something around the items changed
  // (note_layout_change, note_stacking_restyle): the next update checks
  // the blocks the items were placed against and their parents, and looks
  // again at the items placed in the flow; it looks at every item only
  // when a block's box or place changed, a parent now belongs to another
  // context, block or display, or the record cannot tell (`blocks_known`
  // false).
  bool suspect = false;
  // Such a note came since the owner's last height pass.
  bool suspect_noted = false;
  // The blocks the items were placed against as the placements found them
  // and the items' parents with what the placements found of them (at
  // most max_blocks of each), and the sorted slots of the items placed in
  // the flow (relative ones, and those whose sides leave them at their
  // place in the flow): known since the last look at every item, until
  // the slots are renumbered or the blocks or parents are too many.
  struct block_seen {
    tool::weak_handle<element> block;
    place_inputs in;
  };
  struct parent_seen {
    tool::weak_handle<element> parent;
    // An item of the parent, which finds its containing block.
    tool::weak_handle<element> child;
    const void* stacking = nullptr;
    const void* positioned = nullptr;
    bool inside = false;
    bool displayed = false;
  };
  std::vector<parent_seen> parents;
  static constexpr int max_blocks = 64;
  std::vector<block_seen> blocks;
  std::vector<int> flow_slots;
  bool blocks_known = false;
  // An item left: the bounds are united again.
  bool regather = false;
  // An item is placed against a block that is neither the owner nor an
  // item here, which moves unseen by the record: every update checks the
  // blocks and parents (as after a `suspect` note).
  bool watches_outside = false;
  // The items are in z_ctx::less order (empty slots aside).
  bool sorted = false;
  // Offsets and bounds are current.
  bool updated = false;
  // An update runs: what it reaches does not update the record again.
  bool updating = false;
  // The update rounds run, numbering them.
  int32_t rounds = 0;
  // The items' covered rectangles united, in the owner's content
  // coordinates.
  gool::geom::rect_t<int> bounds;
  // What every placement reads of the view: the size of its client area
  // (viewport units, the root's percentages) and the document's style (the
  // root font size), as the last update found them.
  gool::geom::size_t<int> view_size;
  const void* root_style = nullptr;
  // The owner's padding box the last update found.
  gool::geom::rect_t<int> owner_room;
  // The items by the bands of their spans, for drawing and hit testing to
  // read only those near the clip or the point: valid while `banded`. A
  // placement keeps its item's listing; a renumbering of the slots (closed
  // gaps, a sort) or a change of every item's placement leaves it stale,
  // and the next draw or hit test fills it again.
  z_bands bands;
  bool banded = false;
};

// Whether a style makes its element form a stacking context: positioned
// with a set z-index, opacity below 255, transforms, either filter list, or
// clipped overflow (an element without a parent, a document and a popup
// form one whatever their style).
bool forms_stacking_context(const style& s);

// A new style of an element on the way from stacking items up to their
// owners (layout flag LF_STACKING_CHAIN) may make it form a stacking
// context or stop forming one, or become or stop being a containing
// block, which moves the items below it: its own record and the one of the
// context around it check the items' parents and blocks at their next
// update (z_ctx_list::suspect), and look at every item when one changed. Called wherever an element's style is replaced
// (note_restyle) or rewritten in place.
void note_stacking_restyle(const element* e);

struct z_ctx {
  // The drawing passes of the owner's content drawing: BELOW before the
  // content draws the items of negative z-index, ABOVE after it every other
  // item; a caller that draws the items only once, after its content, asks
  // for ALL.
  enum pass : int { BELOW = 0, ABOVE = 1, ALL = 2 };

  tool::handle<z_ctx_list> list;

  // No items.
  bool is_empty() const;
  // The index of the element's item, or -1.
  int find(const element* e) const;
  // Lists item `slot` for the next update.
  void mark(int slot);
  // What the layout and the view tell the records (both cheap, walking up
  // a few layout parents; nothing while a record's update places its
  // items, whose effects it covers itself):
  // - an item's style, layout or painting changed: its record looks at it
  //   again, and so do the records up the owners, at their items;
  // - an element's layout was made stale: the item it is is looked at
  //   again, and the record of the stacking context around it (its own
  //   when it forms one) checks at its next update whether any block its
  //   items were placed against changed, looking at every item only then,
  //   and at the items placed in the flow in any case.
  static void note_item_change(element* e);
  static void note_layout_change(element* e);
  // Whether the element is an item.
  bool contains(const element* e) const;
  // Adds the element as an item of `owner` (whose record this is): an item
  // it already has here goes first; the list is made when there is none,
  // the element is linked to the owner and appended at (0, 0).
  void add(view* v, element* owner, element* e);
  // Clears the element's link and removes its item.
  void remove(element* e, element* owner);
  // Brings offsets and bounds up to date (see the header comment): each
  // relative, absolute or fixed item whose placement may have changed is
  // sized and placed (element::place_positioned), a popup item keeps its
  // static place; the records of the items' own stacking contexts are
  // brought up to date too. A call while the record updates does nothing.
  void update(view* v, element* owner);
  // Brings the items up to date now (update): the owner's height pass
  // calls it once the owner's size is known. After a note that asked for
  // a look at every item (z_ctx_list::noted) it looks at every item again:
  // an update between the note and this pass may have read the flow half
  // laid out. True when the items' bounds moved, which changes the extent
  // the owner's content takes.
  bool place_positioned_of(view* v, element* owner) {
    const gool::geom::rect_t<int> was = list ? list->bounds : gool::geom::rect_t<int>();
    if (list && !list->updating && list->noted) {
      list->noted = false;
      list->rescan = true;
      list->updated = false;
    }
    if (list && !list->updating && list->suspect_noted) {
      list->suspect_noted = false;
      list->suspect = true;
      list->updated = false;
    }
    update(v, owner);
    return list && !(list->bounds == was);
  }
  // One round of update: drops the items that left and places the others
  // that need it, in list order; items registered meanwhile are placed in
  // the same round. True when an item read as a block by an item before
  // it was placed again with another box (another round is due).
  bool update_once(view* v, element* owner);
  // Sorts the items by less.
  void sort(view* v, element* owner);
  // Closes the empty slots, keeping the order.
  void close_gaps();
  // Lists the pending items by their slots again.
  void renumber_pending();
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
