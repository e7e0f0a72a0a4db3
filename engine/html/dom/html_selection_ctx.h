// html::selection_ctx: the caret and selection of an editing behavior (the
// text area and its single-line and password forms, the selectable area,
// the rich-text and plain-text editors), a second base next to html::ctl
// that ctl::get_selection_ctx hands to painting, editing and scripts.
//
// Positions are bookmarks: the anchor where the selection started, the
// caret (the moving end, where the caret is drawn), the drop position shown
// while something is dragged over the editor, and the two ends of an input
// method's composition. What is selected is classified into a kind (below),
// cached until the caret or the anchor moves; update_kind works it out
// again and is also where elements gain and lose the "selected" state, so
// an element keeps that state until the next recomputation after the
// selection moved away from it.
//
// Kinds: SELECTION_NONE (nothing valid, also while a drop position is
// shown), SELECTION_TEXT (a text range), SELECTION_CARET (anchor equals
// caret), SELECTION_ELEMENT (one element as a unit), SELECTION_CELLS (a
// block of table cells: `table`, `rows` and `columns` describe it).
//
// Script Selection objects hold one counted reference, so a selection
// outlives the element its behavior left; `owner` tells the view when to
// stop answering it. The base colours are those of a plain selection (an
// opaque black fill and text, an opaque white mark over selected elements,
// a black caret); editors answer what their styles give. Operations on
// invalid bookmarks answer false or kind 0. UI thread only.
#pragma once

#include <functional>
#include <utility>

#include "engine/gool/gool_geom.h"
#include "engine/gool/gool_types.h"
#include "engine/html/dom/html_bookmark.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_tvalue.h"

namespace gool {
class graphics;
}

namespace html {

class element;
class view;
struct caret_metrics;

enum selection_kind : int {
  SELECTION_NONE = 0,
  SELECTION_TEXT = 1,
  SELECTION_CARET = 2,
  SELECTION_ELEMENT = 3,
  SELECTION_CELLS = 4,
};

// Visits selected elements: true from visit ends the walk (and is the
// answer); `stop` may also be set to end it.
class selected_element_visitor {
 public:
  virtual ~selected_element_visitor() = default;
  virtual bool visit(element* e, bool& stop) = 0;
};

// A mark the selection draws over an element it selects: a table row
// selected as a unit shows a square at one of its corners (kind
// MARKER_ROW_CORNER); `area` is in the graphics' coordinates.
enum selection_marker_kind : int {
  MARKER_ROW_CORNER = 2,
};

struct selection_marker {
  element* el = nullptr;
  selection_marker_kind kind = MARKER_ROW_CORNER;
  gool::geom::rect_t<int> area;
};

class selection_ctx : public virtual tool::resource {
 public:
  ~selection_ctx() override = default;

  // Either position is valid.
  bool is_active() const { return anchor.valid() || caret.valid(); }
  // Both positions are valid and differ: there is something to paint.
  bool is_empty() const { return !anchor.valid() || !caret.valid() || anchor == caret; }
  // The anchor and the caret in document order: (anchor, caret) when both
  // are valid and the anchor comes first, else (caret, anchor).
  std::pair<bookmark, bookmark> ordered_range() const;
  // The same two, as painting reads them.
  const bookmark& start() const { return anchor.valid() && caret.valid() && anchor < caret ? anchor : caret; }
  const bookmark& end() const { return anchor.valid() && caret.valid() && anchor < caret ? caret : anchor; }

  virtual bool remove_composition(view* v) { return false; }
  virtual bool end_composition(view* v) { return false; }
  // The fill behind selected glyphs.
  virtual gool::argb selection_back_color(view* v) { return gool::argb(0, 0, 0, 255); }
  // The fill laid over a wholly selected inline box.
  virtual gool::argb selection_back_color_alt(view* v) { return gool::argb(255, 255, 255, 255); }
  // The colour of selected glyphs; a zero alpha keeps their own colour.
  virtual gool::argb selection_text_color(view* v) { return gool::argb(0, 0, 0, 255); }
  virtual gool::argb caret_color(view* v) { return gool::argb(0, 0, 0, 255); }
  // The fill laid over the second range (composition_start to
  // composition_end); transparent: the range is not marked.
  virtual gool::argb second_range_color(view* v) { return gool::argb::transparent(); }
  // The mark over selected elements (transparent: none).
  virtual gool::argb element_selection_color(view* v) { return gool::argb(0, 0, 0, 0); }
  virtual bool accepts_node(node* n) { return false; }
  // Paints the caret at the metrics a text block gives for the shown
  // position, already moved into the graphics' coordinates; an editor
  // that shows one defines it (the base reports and answers false).
  virtual bool draw_caret(view* v, gool::graphics* gx, const caret_metrics& at);
  // Paints the caret of an element selected as a unit over the square (in
  // the graphics' coordinates); an editor that shows one defines it (the
  // base reports and answers false).
  virtual bool draw_caret_square(view* v, gool::graphics* gx, const gool::geom::rect_t<int>& square);
  // Draws a mark over a selected element; a selection that lets a table
  // row be selected as a unit defines it (the base reports and answers
  // false).
  virtual bool draw_marker(view* v, gool::graphics* gx, const selection_marker& m);
  // The element selected as a unit (kind SELECTION_ELEMENT), else null;
  // the cached kind is used as update_kind last left it.
  element* selected_element() const {
    return kind.is_defined() && kind.val() == SELECTION_ELEMENT && selected.size() == 1 ? selected[0].ptr() : nullptr;
  }
  // Moves the caret to a valid bookmark (an invalid one empties the caret
  // unless `extend`); without `extend` the anchor follows (the selection
  // collapses). The cached kind is dropped.
  virtual void set_caret(view* v, const bookmark& bm, bool extend);
  // The kind, worked out again when the cache was dropped (see above).
  virtual int update_kind(view* v);
  // Selects from the anchor to the caret.
  virtual void select(view* v, const bookmark& caret_at, const bookmark& anchor_at);
  // Visits the marked elements in order; false when nothing ended the walk.
  virtual bool each_selected_element(view* v, selected_element_visitor& visitor);
  // Offers each element the selection touches, in document order, to the
  // function, which may set `skip` to pass over the element's content; the
  // walk ends at the first true, which is then the answer. An editor that
  // walks its content defines it (the base touches nothing: false).
  virtual bool for_each_selected(view* v, const std::function<bool(element*, bool& skip)>& f) { return false; }
  // The nearest element, at or above each touched element and below the
  // editor's element, that matches the selector: every distinct one
  // appended to `out` (true when it holds one), or the first one (null:
  // none). The base finds none.
  virtual bool collect_matching(view* v, tool::slice<char16_t> selector, tool::array<tool::handle<element>>& out) {
    return false;
  }
  virtual element* find_matching(view* v, tool::slice<char16_t> selector) { return nullptr; }
  // Whether the position lies in the selection (in one of the selected
  // cells of a cell block).
  virtual bool contains(view* v, const bookmark& bm);
  // The element being edited (the owner).
  virtual element* editing_root();
  virtual bool visit_selection_a(view* v, void* a, void* b, void* c) { return false; }
  virtual int visit_selection_b(view* v, void* a, void* b) { return 0; }
  // Whether the element's content overlaps the selection.
  virtual bool intersects_element(view* v, element* e);
  // Whether the selection's range holds the whole element: its start and
  // end positions both lie between the range's ends (inclusive).
  virtual bool covers_element(view* v, element* e);
  // Whether painting the element shows this selection: an element inside
  // the element being edited (itself included), or any element for a
  // selection that belongs to no editor.
  virtual bool concerns(view* v, element* e);

  // The ranges the selection stands for: one for a text range, a caret or
  // an element, one per cell of a cell block, none otherwise; range_at out
  // of that count gives a pair of empty bookmarks.
  int range_count(view* v);
  std::pair<bookmark, bookmark> range_at(view* v, int index);
  // The characters between the two ends.
  tool::ustring selected_text(view* v);

  // The element the selection belongs to (an editor); the view stops
  // answering the selection once it is gone.
  void set_owner(element* e) {
    owner = e;
    owned = e != nullptr;
  }

  bookmark anchor;
  bookmark caret;
  bookmark drop_pos;
  bookmark composition_start;
  bookmark composition_end;
  // The clause of the composition an input method converts (a Japanese
  // method's); invalid for none. Drawn with a heavier underline.
  bookmark clause_start;
  bookmark clause_end;
  // The centre of the caret rectangle after the last caret placement (in
  // the view), the column vertical moves keep.
  gool::geom::point_t<int> caret_point;
  tool::int_v kind;
  // Editors' caret visibility (the text area: 0 hidden, 1 shown, 2 shown
  // in the blinking phase).
  tool::int_v caret_state;
  tool::weak_handle<element> table;
  std::pair<int, int> rows{0, -1};
  std::pair<int, int> columns{0, -1};
  tool::array<tool::handle<element>> selected;
  tool::weak_handle<element> owner;
  bool owned = false;

 private:
  int classify(view* v, tool::array<tool::handle<element>>& now);
};

// The selection colours an editor's used style gives ("text-selection-
// background-color", "text-selection-color"), else the fallback; the
// fallback also without an element.
gool::argb styled_selection_back_color(view* v, element* e, gool::argb fallback);
gool::argb styled_selection_text_color(view* v, element* e, gool::argb fallback);
// Whether an editor's selection shows in the node: not inside a button's
// host on the way up to the editor's element.
bool selection_shows_in(node* n, const element* editor);

// Grows [start, end) within start's text node to the run of characters
// around start that pass the test, copying the run into `text`; false when
// start is invalid or its character fails the test.
bool expand_to_run(bookmark& start, bookmark& end, tool::ustring& text, bool (*test)(char16_t));

}  // namespace html
