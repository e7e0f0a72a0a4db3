// html::behavior::page_content_box_ctl: the "page-content-box" behavior of
// a page template's `pageframe`. It is a frame that hosts the paged
// document, cuts it into pages when its element gets a new size, and draws
// the one page the print view is rendering.
//
// Pagination (on a size notice, or when the pager renders a page and the
// frame's size differs from the last pagination's): the document is the one
// the frame just received, else the pager's; it is laid out at the frame's
// size, taken out of the frame (its own origin becomes the page origin, so
// page ranges are the document's own coordinates) and cut into pages of the
// frame's height (at most 1000, at least one). "paginationstart" is sent
// before the cut, "paginationend" posted after it. The pager keeps the
// document from then on; a later pagination puts it back first.
// A document arriving with more than document_pagination::max_elements
// elements is refused before its style and layout (takes_document: the
// pager's refuse_document).
//
// Drawing: page n of the print view's current page number, the document
// scrolled to the page's first line and clipped to the page's own range
// (what follows a break never shows at the page's foot), with the print
// view's page filter on for the duration; a page number outside the pages
// draws the document's top. The heads of the tables the page continues
// are drawn above it and the feet of those it does not end below it
// (document_pagination's bands), each a band of the document drawn with
// the filter of the page that holds it. While the pager paginates nothing
// is drawn.
//
// Traffic: every request and arrival of the paged document is also the
// pager element's (the host sees it), and the arrival that leaves the
// document with no request pending (the document itself, or the last of
// its pictures and styles) repaginates.
//
// Misuse: a `pageframe` outside a pager's print view has no pager: attach
// answers false and the element stays a plain frame. UI thread only; the
// pager's `paginating` keeps pagination from re-entering itself (size
// notices the pagination causes are ignored).
#pragma once

#include "engine/html/behaviors/frames/html_ctl_frame.h"
#include "engine/html/behaviors/pager/html_pager.h"

namespace html::behavior {

class page_content_box_ctl : public frame_ctl {
 public:
  page_content_box_ctl();
  ~page_content_box_ctl() override;

  tool::string get_behavior_name() const override;
  bool attach(view& v, element* e) override;
  void detach(view& v, element* e) override;
  bool on_data_arrived(view& v, element* e, request* rq) override;
  bool on_data_request(view& v, element* e, request* rq) override;
  // Paginates (as paginate with a stepped cut) when needs_pagination.
  void on_size(view& v, element* e) override;
  // Lays the document to page out at the content area's size and hands it
  // to the pager's cut of the kind given: a stepped cut sends
  // "paginationstart" first; a cut again lays out the whole tree afresh
  // (its styles included), since edits made meanwhile may have been laid
  // out by another view. Nothing without a pager or a document.
  void paginate(view& v, element* e, pager_ctl::cut_kind kind);
  bool draw_content(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) override;
  // The pager's "content-style"; without a pager the frame's own.
  tool::string content_style_url(element* e) override;
  // False for a document past the pager's element bound (see above).
  bool takes_document(view& v, element* e, document* d) override;

  // The pager whose print view shows the element; null for any other view.
  pager_ctl* pager() const;
  // Whether the content area's size differs from the last pagination's
  // (or nothing was paged yet), so that a pagination would cut anew.
  bool needs_pagination() const;
  // Where the paged document goes on the page, in the print view's
  // coordinates: the element's own box, each side the paged document's
  // @page margin declares moved to that margin from the page's edge (at
  // least a pixel each way).
  gool::geom::rect_t<int> content_area(view& v, element* e) const;

  element* element_ = nullptr;
  int ordinal = 0;
  int page_no = 0;

 private:
  // The document to cut: the one the frame just received, else the
  // pager's; null while loading.
  document* document_to_page(view& v, element* e) const;
};

// Registers the factory "page-content-box" (the pager's initialiser does).
void register_page_content_box();

class page_content_box_ctl_factory : public ctl_factory {
 public:
  page_content_box_ctl_factory() : ctl_factory("page-content-box") {}
  ctl* create(element* e) override;
};

}  // namespace html::behavior
