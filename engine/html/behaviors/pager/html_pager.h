// html::behavior::pager_ctl: the "pager" behavior, a print preview inside
// an element of the host document. It owns a window-less print view sized
// to one page of its printer; the view holds a page template whose
// `pageframe` element hosts the paged document.
//
// Life cycle: attach asks the application for a print view (none under a
// back end that does not print: the pager then stays attached and inert)
// and posts the set-up to the view's task queue; set-up takes the default
// printer, makes page 1 current, gives the print view its owner element,
// parameters and the printer's resolution, loads the template ("page-
// template", else the built-in one) and requests "src", then posts
// "paginationready". Without a default printer (said on the host view's
// debug output) the pager pages on A4 at 300 dpi (paper_without_printer)
// and prints only into PDF files; where the back end makes no target for
// that either, or with a template that does not load, set-up stops there
// and posts nothing. Detach removes the
// pager's children, resets and releases the print view and empties every
// list.
//
// Events from the pager element: "paginationstart" (sent at once, reason
// 0), "paginationend" (posted, reason the page count) and the custom
// "paginationready" (posted, reason 0).
//
// Pagination gives way to the windows: the cut (html_document_pagination.h)
// runs its first step at once and the rest from a timer of the host view,
// a step per firing, so a long document is cut while every window (this
// one too) keeps its timers, paints and input. At most document::max_pages
// pages are cut. While a cut runs the pager has no pages (`pages` stays
// empty, nothing prints) and `paginating` is set. The cut ends when it is
// done, when `cancel_pagination` stops it (the script's
// "cancelPagination"), when a new pagination replaces it, and when the
// pager is detached (its window closes); all but the last post
// "paginationend" with the pages cut. A print job prints at most
// document::max_pages pages: a longer list is refused whole. A document of
// more than document_pagination::max_elements elements is refused before
// its layout (refuse_document).
//
// Requests: the template and the paged document are requested on behalf
// of the host document (the request names it), so an untrusted host gets
// the pump's refusals for local files and the application's archive even
// though the print view's own document is the built-in template.
//
// Misuse: a pager cannot be made inside a print view (a page template
// holding one): the factory reports it and makes none. Everything that
// needs the print view or the printer does nothing without it. UI thread
// only; `paginating` keeps pagination from re-entering itself.
#pragma once

#include <cstdint>

#include "engine/gool/gool_geom.h"
#include "engine/gool/gool_print_target.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_control_types.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_document_pagination.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_value.h"

namespace html {
class application;
class print_view;
class request;
}  // namespace html

namespace html::behavior {

class pager_ctl : public ctl {
 public:
  pager_ctl();
  ~pager_ctl() override;

  const dravin::om::passport* asset_get_passport() override;
  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_PAGER; }
  // The named calls of the script interface ("pagesTotal", "loadDocument",
  // "loadHtml", "pageNo", "selectPrinter", "selectDefaultPrinter",
  // "setPrinter", "setDocumentName", "print", "printers",
  // "cancelPagination"); any other name
  // or count is the base's.
  bool call_method(view& v, element* e, const char* name, const tool::value* argv, int argc,
                   tool::value& result) override;
  // With a printer, lays the page boxes out first; false: the element's
  // own background is drawn too.
  bool draw_background(view* v, element* e, gool::graphics* gx, gool::geom::point_t<int> at) override;
  bool attach(view& v, element* e) override;
  void detach(view& v, element* e) override;
  // The pager element becomes a consumer of the request (data arrived) or
  // one of its requesters (data request); neither takes the request over.
  bool on_data_arrived(view& v, element* e, request* rq) override;
  bool on_data_request(view& v, element* e, request* rq) override;

  // The page content boxes hand the paged document's traffic on through
  // these, so that the host sees it as the pager element's. False when the
  // pager element has no view.
  virtual bool forward_data_request(request* rq);
  virtual bool forward_data_arrived(request* rq);

  // The deferred set-up (see above).
  void setup(view& v);
  void notify_pagination_start();
  void notify_pagination_end(int count);
  // --- the stepped cut (see above) ---------------------------------------------------------
  // How a cut runs and what it tells: `stepped` a step now and the rest
  // from the host view's timer ("paginationend" at its end); `again` the
  // whole cut now, ending with "paginationend" (it takes over from a cut
  // that was already told started); `quiet` the whole cut now, telling
  // nothing (a print that finds the document changed since its cut).
  enum class cut_kind { stepped, again, quiet };
  // Begins cutting the laid-out document (the one `paged` holds) into pages
  // of the height in the print view, as `kind` says. `box` is the
  // paginating content box.
  void begin_pagination(ctl* box, int page_height, cut_kind kind = cut_kind::stepped);
  // One step of the running cut; false once it is over (the timer stops).
  // A document edited since the cut began in a way that can move its
  // layout (document::tree_edits: its child lists, characters, attributes
  // or inline styles; the pager's own layout and steps run in a
  // tree_edit_pause and do not count) is laid out and cut again whole in
  // this step
  // (cut_kind::again): a cut never ends on pages of two trees, and a
  // document edited on every turn still ends its pagination.
  bool pagination_step();
  // Whether the paged document was edited (as above) since its cut began.
  bool paged_changed() const;
  // Stops a running cut without telling anyone and lays the paged document
  // out and cuts it again whole, as `kind` says (again or quiet). Nothing
  // without a paged document or its content box.
  void cut_again(cut_kind kind);
  // Stops a running cut: its pages become the pager's and "paginationend"
  // is posted with their count. False when no cut runs.
  bool cancel_pagination();
  bool pagination_running() const { return !cut.done(); }
  // Refuses a document holding more than document_pagination::max_elements
  // elements, taken out of its frame before its layout: the pager keeps no
  // document and no pages (a running cut ends first, as a new document
  // ends it), says so on the host view's debug output, and
  // "paginationstart" is sent and "paginationend" posted with no pages.
  void refuse_document(view& pv, document* d);
  bool on_timer(view& v, element* e, uint32_t timer_id, uint32_t id_high, int timer_kind) override;
  // The host view's timer of the pager element that steps the cut.
  static constexpr uint32_t PAGINATION_TIMER_ID = 0x70616765;
  static constexpr uint32_t PAGINATION_STEP_MS = 10;

  // "content-style" against the host document's URL; empty without one.
  tool::string content_style();
  // Loads the template into the print view, synchronously: an empty URL is
  // "page-template", else the built-in template. False (reported, the
  // previous template kept) when it does not load.
  bool open_template(const tool::string& url);
  // The template's first `pageframe` and its "page-content-box" behavior;
  // both null when there is none.
  struct content_box_ref {
    tool::handle<element> frame;
    tool::handle<ctl> box;
  };
  content_box_ref content_box();
  // Requests the document into the template's `pageframe` without waiting
  // (its arrival paginates); page 1 becomes current. False without a
  // content box, or when the request is answered at once as failed
  // (reported).
  bool open_document(view& v, element* e, const tool::string& url);
  // Loads the markup into the template's `pageframe` (its frame behavior)
  // under the base URL and repaginates; page 1 becomes current. False
  // without a content box.
  bool open_html(view& v, element* e, tool::slice<uint8_t> bytes, const tool::ustring& base_url);
  // Starts a fresh pagination: the printer's resolution again, every list
  // and the page boxes dropped, each `pageframe` made to report its size
  // anew, page 1 rendered (which paginates), the pager repainted.
  void repaginate(view& v, element* e);
  // Prepares the template for page n (from 1): the root's "page-no" and
  // "page-parity", "#page-no", "#total-pages", and from the paged document
  // "#document-title" (its head's title, only with a `pageframe`) and
  // "#document-url" (its URL, escapes decoded); then lays the template out
  // at the page (page_px), again when the page count changed so
  // that the first page already shows the final total. Nothing without a
  // template.
  void render_page(int n);
  // The document whose page box rules the paper: the paged one, else the
  // one the template's `pageframe` holds now (a document that arrived and
  // is not cut yet); null without either.
  document* page_source() const;
  // The page the pager lays out, previews and prints, in printer pixels:
  // the paged document's @page size at the printer's resolution, else the
  // printer's physical page (the print view's size without a printer).
  gool::geom::size_t<int> page_px() const;
  // The paged document's @page margins (top, right, bottom, left) in
  // printer pixels; false for a side it does not declare, which the
  // template places.
  bool page_margin_px(int side, int& px) const;
  // Every page box drops its cached picture, so the next paint renders
  // each again.
  void reset_page_images();

  // --- page boxes ---------------------------------------------------------------------------
  // Lays out the grid of "rows" x "cols" `pagebox` children (html_pager_grid.h)
  // in the element's laid-out size, reusing the boxes made before and
  // making the rest; boxes beyond a smaller grid stay until the next
  // repagination. Nothing without a size, a print view or a printer.
  void layout_page_boxes(view& v, element* e);
  // Page n rendered into a new bitmap of the box's size, cleared to opaque
  // white; the blank bitmap when no graphics can be made for it, null for
  // an empty box.
  tool::handle<gool::image> render_page_image(view& v, element* box, int n);

  // --- printing -----------------------------------------------------------------------------
  // The printer: the dialog owned by `owner`'s window (owner, empty id),
  // the default printer (no owner, empty id), or the printer whose "id" is
  // `id`. A printer chosen replaces the old one and repaginates, and the
  // answer is true; none (no such printer, no printer at all, a cancelled
  // dialog, no view of the pager element) changes nothing and answers
  // false.
  bool select_printer(view& v, element* e, view* owner, const tool::ustring& id);
  // The printers as script maps ("id", "name", "shareName", "comment",
  // "location", "isDefault"), the default first; undefined without a view.
  tool::value printer_list();
  // The job's name: "documentName", else the paged document's title, else
  // "Dravin Doc".
  tool::ustring job_name();
  // Prints the listed pages (all for an empty list) on the printer, or,
  // with a `file` (a path, a file URL, or a name relative to the host
  // page), into that file as a PDF on the printer's paper (A4 without a
  // printer); false without a printer and without a file, for a file
  // while the host page is not trusted (pages may not write files) or
  // that is no local path, while a cut runs, after the document was
  // refused for its size (reported), for a list longer than
  // document::max_pages or whose first entry is no page (no job starts),
  // or when the job fails. A document's @page size is the job's paper
  // (the printer's is put back after the job). Each false but the list's
  // says why on the host view's debug output.
  bool print(view& v, element* e, const tool::array<int>& list, const tool::string& file = tool::string());
  // The local path a print's `file` names; empty for none.
  tool::string pdf_file_path(const tool::string& given) const;
  // The paper paged on without a printer: a new target of the back end
  // (null when it makes none) for A4 at 300 dots per inch.
  static tool::handle<gool::print_target> paper_without_printer(html::application& app);
  // Draws page n on one printer page; true.
  bool print_page(view& v, element* e, gool::graphics* gx, int n);
  // Makes page n (limited to the pages, 1 without pages) current, lays the
  // boxes out again and repaints the pager.
  void set_page(view& v, element* e, int n);

  // --- the script interface -----------------------------------------------------------------
  // "loadFile": the template (when given), then the document resolved
  // against the host page's URL; its arrival paginates (once). False
  // without a view or when either does not load.
  bool load_file(const tool::string& url, const tool::string& template_url);
  // "loadHtml": the template (when given), then the markup under the base
  // URL. False without a view, when the template does not load, or when an
  // untrusted host names a trusted base URL; true otherwise.
  bool load_html(const tool::value& markup, const tool::string& base_url, const tool::string& template_url);
  // Whether the host document may give paged content this base URL: an
  // untrusted host never names a trusted one (file:, this://app/, ...).
  bool may_use_base_url(const tool::string& url) const;

  // The printer's and the template's state (see the header comment).
  // The pager's element while attached (it owns the behavior).
  element* element_ = nullptr;
  tool::handle<gool::print_target> print_target;
  // There is no printer: `print_target` is only the paper of a PDF file.
  bool no_printer = false;
  tool::handle<print_view> pview;
  tool::int_v rows, cols;
  tool::int_v current_page;
  double page_aspect = 1.0;
  tool::array<tool::handle<element>> page_boxes;
  tool::array<tool::handle<ctl>> content_boxes;
  gool::geom::size_t<int> content_size;
  tool::array<gool::geom::range_t<int>> pages;
  // What each page repeats of its tables (parallel to `pages`).
  tool::array<document_pagination::page_bands> page_bands;
  ctl* paginating = nullptr;
  tool::handle<document> paged;
  // The last document was refused for its size (refuse_document): there
  // is nothing to print until another is paged.
  bool refused = false;
  tool::ustring document_name;
  // The running (or last) cut, and the paged document's tree_edits when
  // it began.
  document_pagination cut;
  uint64_t cut_edits = 0;
  // The `pageframe` of the last rendering, and the page count it showed.
  tool::handle<element> page_frame;
  int shown_total = 0;

 private:
  view* host_view() const;
  // Ends the cut: its ranges become the pages, the timer stops, the
  // content box is no longer paginating; with `tell`, "paginationend".
  void end_pagination(bool tell);
};

// A new pager, or none (reported) for an element of a print view.
class pager_ctl_factory : public ctl_factory {
 public:
  pager_ctl_factory() : ctl_factory("pager") {}
  ctl* create(element* e) override;
};

// Registers the pager's factories: "pager", "page-box", "page-content-box".
void init_pager();

// The pager whose print view holds the element's document; null for an
// element of any other view.
pager_ctl* pager_of_print_view_element(element* e);

}  // namespace html::behavior
