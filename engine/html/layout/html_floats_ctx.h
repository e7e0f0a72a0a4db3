// html::floats_ctx: the floated elements placed inside one block
// formatting context, and every question block and text layout ask about
// them: the horizontal room a band of lines has beside the floats, the
// height at which a box of some width first fits, how far a box moves down
// to clear floats, and how wide the floats make the context's intrinsic
// widths.
//
// The context belongs to its owner, the element that establishes the
// formatting context; the owner's layout record holds it. All coordinates
// are the owner's content coordinates unless said otherwise. The float
// boxes come from the floats' layout records; the context keeps only the
// owner's horizontal extent and a copy of each box (below).
//
// Floats may sit in a block nested inside the owner: their positions are
// kept in their layout parent, and every comparison is made on their boxes
// moved into the owner's coordinates.
//
// Each listed float's margin box in the owner's coordinates (its own box
// moved by the positions of the float and of the boxes between it and the
// owner) is kept between queries as long as the float geometry epoch
// stands: the epoch moves whenever a float or a box between a float and
// its owner (flag LF_FLOAT_CHAIN) is moved, whenever a listed float's own
// margin box changes (flag LF_LISTED_FLOAT, watched by float_box_watch
// around every operation that writes a box's size or edges), whenever a
// layout record is replaced and whenever a node's parent or layout owner
// changes, so a kept box always equals the one the records give. Debug
// builds check that on every query.
//
// Floats are placed with their tops in list order, so the queries skip
// what lies wholly above a band (through the highest edge reached by the
// entries up to each one) and, while the tops are still in list order,
// stop at the first float whose top is below it. Each query then costs the
// floats beside its band, not every float of the context.
//
// Vertical ranges are closed: a float of outer height h whose top is at y
// covers [y, y + h], so a band starting at a float's bottom is still beside
// it and whatever must pass below a float moves to bottom + 1.
#pragma once

#include <cstdint>
#include <type_traits>

#include "engine/gool/gool_geom.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"

namespace gool {
class graphics;
}

namespace html {

class element;
class view;
enum hit_mode : int;  // html_element.h

// The float geometry epoch: starts at 1 and only grows.
uint64_t float_geometry_epoch();
// Moves the epoch on: every offset kept by a floats context is stale.
void note_float_geometry_change();
// Counts the style changes of listed floats and of the boxes between them
// and their owners (flag LF_FLOAT_CHAIN): a style elsewhere (the first
// style of an entry joining a long list) leaves what drawing keeps of
// the floats' painted extents standing.
uint64_t float_chain_restyles();
// Called wherever an element's style is replaced; it counts the restyle
// for the stacking contexts too (note_stacking_restyle).
void note_restyle(const element* e);

class floats_ctx : public tool::resource {
 public:
  using range = gool::geom::range_t<int>;
  using rect = gool::geom::rect_t<int>;

  // Clear sides of a computed style and of clearance().
  enum { CLEAR_LEFT = 1, CLEAR_RIGHT = 2, CLEAR_BOTH = 3 };

  floats_ctx(view* v, element* owner);
  ~floats_ctx() override;

  // Takes the owner's content width as the extent, makes every box between
  // a listed float and the owner measure its intrinsic sizes again, and
  // forgets every float. Each layout pass of the owner starts with it.
  void reset(view* v);
  bool is_empty() const { return left_floats.size() == 0 && right_floats.size() == 0; }
  // Drops the element from the left list, or else from the right one.
  void remove(element* e);

  // Places the float at y or below - not above the last float placed on
  // either side, below the last float of its own side when it clears that
  // side, and lower still until it overlaps no float of the other side and,
  // beside a float of its own side, keeps inside its block (the first float
  // of a side may stand out of a block narrower than it, as long as it
  // overlaps no float) - against the left (right) edge of the free range,
  // and appends it. An invisible float is only removed.
  // The top y lies `fraction` 64ths beyond the whole pixel given (the
  // exact place of the pen that reached it): the float's top margin,
  // border and padding are added to it exactly and its box's top rounded
  // once, and a float that clears its side starts one row under the row
  // of the exact bottom edge of the float before it.
  void place_left(view* v, int y, element* f, int8_t fraction = 0);
  void place_right(view* v, int y, element* f, int8_t fraction = 0);

  // The free x range of the band [y1, y2] for element e: the extent,
  // narrowed by e and its non-inline layout parents below the owner, then
  // by every float beside the band. Its length is 0 when floats meet.
  range available_range(view* v, int y1, int y2, element* e) const;
  // The first y at which a band as high as [y1, y2] has `width` pixels free
  // (or is not narrowed at all): y1 when nothing is in the way, else one
  // below a float edge (a bottom at y1 included, as it still narrows the
  // band); the highest edge tried when none fits.
  int next_fit_y(view* v, int y1, int y2, int width, element* e) const;
  // The lowest bottom of the floats on the given sides, in e's coordinates:
  // the y below which e starts when it clears them. 0 for an empty context.
  int clearance(view* v, element* e, int sides) const;
  // The same edge exactly, in 64ths of a pixel: the exact bottom edge of
  // the lowest float, where a box moved down by clearance stands.
  int64_t exact_clearance(view* v, element* e, int sides) const;

  // The widest float's horizontal frame plus the width it takes for its
  // block's min-content (max-content) width, as a child in the flow does
  // (min_width_bound, max_width_bound: a declared width, min-width and
  // max-width hold its content's); at least 0.
  int min_content_width(view* v) const;
  int max_content_width(view* v) const;

  // Paints every float that shows in the graphics' clip, left list first,
  // each at its place in the owner plus `origin` (the owner's content
  // origin in the graphics), with its outline; positioned floats (a
  // relatively positioned one registered with its stacking context) and
  // invisible ones are painted elsewhere or not at all. A float whose element left
  // its document is dropped when drawing reaches it. A list of
  // clipped_drawing_threshold floats or more drawn into a known clip (no
  // transform) keeps its floats' painted extents (outline rectangles) in
  // the owner's coordinates while nothing can have moved them (the lists,
  // the float geometry epoch, which a float's content extent moves too, the
  // style changes of the floats and the boxes up to the owner, no animation
  // on them; floats appended or dropped measure again from the first one
  // changed):
  // drawing then starts at the first float whose painted extent, by the
  // running lowest bottom, reaches the clip, and stops at the first one
  // below it once the painted tops go down no more, so a frame of a long
  // list of floats costs the floats it shows.
  void draw(view* v, gool::graphics* gx, gool::geom::point_t<int> origin);
  static constexpr int clipped_drawing_threshold = 9;
  // The floats draw and find_element looked at (measured, drew, tested
  // against the clip or asked for a hit), counted on the thread.
  static inline thread_local uint64_t floats_visited = 0;
  // The element of a float's subtree under a point of the owner's content
  // coordinates, the left list asked first; null when no float is there.
  // Where drawing keeps the painted extents, only the floats whose extent
  // spans the point's y are asked (a float's subtree hits inside what it
  // paints).
  element* find_element(view* v, gool::geom::point_t<int> at, hit_mode mode) const;
  // A float's box origin in the owner's content coordinates: its placed
  // position and those of the boxes between it and the owner, with their
  // relative shifts and less their scroll offsets.
  gool::geom::point_t<int> float_origin(view* v, const element* f) const;

  // The float's margin box around its dimension box at (0, 0), and at its
  // position in its layout parent. Its bottom is the row its exact bottom
  // edge lies in, measured from its exact top (the whole sum of its
  // height, bottom border, padding and margin when they have no fraction).
  static rect local_outer_box(const element* f);
  // The float's content extent as its outline rectangle reads it: its
  // measured extent and least size (empty without a record).
  static rect content_extent(const element* f);
  static rect placed_outer_box(const element* f);
  // The margin box in the owner's coordinates.
  rect owner_outer_box(view* v, const element* f) const;

  tool::array<tool::handle<element>> left_floats;
  tool::array<tool::handle<element>> right_floats;
  // The owner's content extent: [0, content width].
  range x_range;
  // The element whose layout record holds this context; it outlives it.
  element* owner;

 private:
  // A listed float's margin box in the owner's coordinates, and what the
  // queries skip by, over the entries up to this one: the highest edge
  // reached (top or bottom, whichever is lower on the page), the lowest
  // bottom, and whether their tops never go up. The box is four plain
  // integers: an entry is then trivially copyable, and a growing list of
  // entries moves its bytes instead of constructing and copying each one.
  struct plain_box {
    int x1, y1, x2, y2;
  };
  struct float_at {
    const element* f;
    plain_box box;
    int reach;
    int deepest;
    bool in_order;
  };
  static_assert(std::is_trivially_copyable_v<float_at> && std::is_trivially_default_constructible_v<float_at>,
                "kept entries grow by moving bytes");
  void place(view* v, int64_t y, element* f, bool right);
  // The owner's extent narrowed by e and its non-inline layout parents
  // below the owner: the block a float placed for e stands in.
  range block_range(view* v, element* e) const;
  // The inner edges of the floats beside the band [y1, y2]: the rightmost
  // right edge of the left floats and the leftmost left edge of the right
  // ones, each only when such a float is there.
  struct float_edges {
    int left = 0, right = 0;
    bool any_left = false, any_right = false;
  };
  float_edges edges_beside(int y1, int y2) const;
  // Whether a float of outer width `width` on the given side fits the band
  // at its block's edge, or beside the last float of its side there: it
  // overlaps no float of the other side, and stays inside its block when a
  // float of its own side stands beside it (the first float of a side may
  // stand out of a block narrower than it).
  bool float_fits(view* v, int y1, int y2, int width, element* e, bool right) const;
  // The top and bottom edges of the floats reaching y1 (a bottom at y1
  // included), sorted: the rows under which a band may fit.
  tool::array<int> edges_from(int y1) const;
  // Brings the kept boxes in line with the lists: everything again when
  // the epoch moved, else from the first entry that changed in its list.
  // Debug builds then check every kept box against the records.
  void refresh_offsets() const;
  void keep_boxes() const;
  // The margin box of a listed float in the owner's coordinates.
  static rect box_of(const float_at& a) { return rect(a.box.x1, a.box.y1, a.box.x2, a.box.y2); }
  static plain_box plain(const rect& r) { return plain_box{r.left(), r.top(), r.right(), r.bottom()}; }
  // The margin box the float's records give now.
  rect fresh_box_of(const element* f) const;
  // Marks the float and the boxes up to the owner as carrying it, or clears
  // the mark; the float itself is marked as listed.
  void mark_chain(element* f, bool on) const;

  mutable tool::array<float_at> left_at;
  mutable tool::array<float_at> right_at;

  // A list's painted extents as drawing last measured them: per float the
  // lowest painted bottom up to it, the first index from which the painted
  // tops never go up, and what they were measured under (the list's
  // version, the float geometry epoch, the layout pass generation and the
  // style resolutions); `usable` is false when an animation may move them.
  struct painted_extents {
    tool::array<int> reach;
    tool::array<int> top;
    int sorted_from = 0;
    uint64_t key[2] = {0, 0};
    // The first index of the list changed since they were measured: the
    // entries before it stand.
    int changed_from = 0;
    // The first float with an animation on it or on a box up to the owner.
    int animated_from = INT32_MAX;
    bool usable = false;
  };
  mutable painted_extents painted[2];
  // The painted extents of list `side` (0 left, 1 right), measured again
  // when what they were measured under changed; false when they cannot be
  // kept.
  bool keep_painted(view* v, int side) const;
  // The index of the first float of list `side` whose kept painted extent
  // reaches below y (its bottom exclusive).
  int first_painted_below(int side, int y) const;
  mutable uint64_t at_epoch = 0;
  // Counts the changes of the two lists (only this class changes them);
  // the kept boxes match the lists while it equals `at_version`.
  uint64_t version = 0;
  mutable uint64_t at_version = ~uint64_t(0);
  // The first index of each list (left, right) changed since the boxes
  // were last kept: the entries before it are still the same floats.
  mutable int changed_from[2] = {0, 0};
  // Notes a change of the list at index i.
  void note_change(bool right, int i);
};

// Watches a listed float's margin box over an operation that may write its
// size or edges: when the box differs at the end, the float geometry epoch
// moves, so the contexts take the box again. Costs one flag test for an
// element that is no listed float.
// The content extent it shows beyond its box (what its outline rectangle
// reads) is watched alike, so the painted extents drawing keeps stay true.
class float_box_watch {
 public:
  explicit float_box_watch(const element* e);
  ~float_box_watch();
  float_box_watch(const float_box_watch&) = delete;
  float_box_watch& operator=(const float_box_watch&) = delete;

 private:
  const element* e;
  floats_ctx::rect was;
  floats_ctx::rect was_content;
};

}  // namespace html
