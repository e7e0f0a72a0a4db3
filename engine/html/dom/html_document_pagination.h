// html::document_pagination: a document cut into pages a few at a time, so
// that a long document never holds the UI thread for the whole cut.
//
// The cut is document::paginate's: pages `page_height` high from the top of
// the laid-out content, each offered to the layout children (page numbers
// from 1), a page ending early where a child asks for the break higher up,
// at most document::max_pages ranges, and the single range
// [0, page_height - 1] when none was made. Every page visits each element
// of the document once, so a step cuts pages until it has visited about
// `visits_per_step` elements (at least one page per step): a small document
// is cut in one step, one of 10^5 elements a page or two per step.
//
// Side by side: where lines beside the one that ends a page cross its
// break (cells of one row taller than a page, with lines of other
// heights), the page's range reaches down to the lowest foot of those
// lines and the next page's starts at the break, so ranges may overlap;
// each line is drawn whole on the page it is numbered with, and on no
// other. Only the text blocks that numbered lines with the page
// (note_lines_placed) are asked (element::page_overhang), so a page
// costs no second walk of the document.
//
// Life cycle: `start` resets the document's page numbers and takes its
// layout children; each `step` cuts the next pages and answers whether the
// cut is over; `ranges` holds the pages cut so far (final once `done`).
// `stop` ends the cut where it is. The document must keep its layout
// between steps (a caller that relays it out starts a new cut). UI thread
// only.
//
// Tables: a page that a table reaches from an earlier page repeats the
// table's head (its first THEAD) at its top, and a page the table goes on
// past repeats its foot (its first TFOOT) at its foot, as print preview
// and paper show them; the page holds that much less of the document.
// `bands` says, per page, the document ranges of those heads and feet in
// the order they are drawn. A head or foot that is not whole above (or
// below) the page, or a head and foot taking more than half a page, is
// not repeated.
//
// Bound: a document to be cut is laid out whole first, at the printer's
// resolution, and that layout is kept while its pages are shown or
// printed, so a caller refuses one holding more than `max_elements`
// elements (`holds_too_many`, asked before the layout) rather than lay it
// out.
#pragma once

#include <cstdint>

#include "engine/gool/gool_geom.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"

namespace html {

class document;
class element;
class view;

class document_pagination {
 public:
  static constexpr int64_t visits_per_step = 200000;
  // The most elements (the document's own among them) a document to be
  // cut may hold.
  static constexpr int64_t max_elements = 10000;
  // Whether the document holds more than max_elements elements; the walk
  // stops past the bound (no recursion: a deep chain is an ordinary page).
  static bool holds_too_many(const document* d);

  // Begins a cut of the document at the page height (nothing is cut yet).
  void start(view* v, document* d, int page_height);
  // Cuts pages until the step's visits are spent or the cut is over; true
  // when it is over (then the ranges are final). A cut never started, or
  // stopped, is over.
  bool step(view* v);
  // Cuts every remaining page.
  void finish(view* v) {
    while (!step(v)) {
    }
  }
  // Ends the cut with the pages cut so far (at least the one range).
  void stop();
  bool done() const { return done_; }
  // The elements a page visits: the document's layout descendants.
  int64_t elements() const { return elements_; }
  // The steps run since `start`.
  int steps() const { return steps_; }
  // A text block that numbered lines with the page a step is cutting
  // tells the cut so (text_block::paginate); nothing outside a step.
  static void note_lines_placed(element* block);

  tool::array<gool::geom::range_t<int>> ranges;
  // What a page repeats of the tables it shows: the document ranges of
  // the heads drawn above its range and of the feet drawn below it.
  struct page_bands {
    tool::array<gool::geom::range_t<int>> heads, feet;
    // The height the heads (and the feet) take on the page.
    static int height(const tool::array<gool::geom::range_t<int>>& b) {
      int h = 0;
      for (const gool::geom::range_t<int>& r : b) h += r.end - r.start;
      return h;
    }
  };
  // One per range, once the cut is over (parallel to `ranges`).
  tool::array<page_bands> bands;

 private:
  // A table with a head or a foot to repeat, in document pixels (an empty
  // range where it has none).
  struct repeating_table {
    gool::geom::range_t<int> table, head, foot;
  };
  void find_repeating_tables(view* v);
  tool::array<repeating_table> tables_;
  // The cut whose page is being paged, and the text blocks that numbered
  // lines with it (held by the document while the step runs).
  static document_pagination* paging_;
  tool::array<element*> line_blocks_;
  void close();
  tool::handle<document> doc_;
  tool::array<tool::handle<element>> kids_;
  int height_ = 0;
  int content_height_ = 0;
  int y_ = 0;
  int64_t elements_ = 0;
  int steps_ = 0;
  bool done_ = true;
};

}  // namespace html
