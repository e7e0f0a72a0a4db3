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
// "paginationready". Without a default printer or with a template that
// does not load, set-up stops there and posts nothing. Detach removes the
// pager's children, resets and releases the print view and empties every
// list.
//
// Events from the pager element: "paginationstart" (sent at once, reason
// 0), "paginationend" (posted, reason the page count) and the custom
// "paginationready" (posted, reason 0).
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
#include "engine/html/behaviors/html_behavior.h"
#include "engine/html/behaviors/html_ctl_factory.h"
#include "engine/html/dom/html_document.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"
#include "engine/tool/tl_value.h"

namespace html {
class print_view;
class request;
}  // namespace html

namespace html::behavior {

// The pager's behavior type code.
inline constexpr int CTL_PAGER = 31;

// Behavior event codes of pagination.
enum pager_event : uint32_t {
  PAGINATION_START = 224,
  PAGINATION_END = 226,
};

class pager_ctl : public ctl {
 public:
  pager_ctl();
  ~pager_ctl() override;

  tool::string get_behavior_name() const override;
  int get_ctl_type() const override { return CTL_PAGER; }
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
  // content box.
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
  // at the printer's physical page, again when the page count changed so
  // that the first page already shows the final total. Nothing without a
  // template.
  void render_page(int n);
  // Every page box drops its cached picture (the pager's page boxes keep
  // none yet, so there is nothing to drop).
  void reset_page_images();

  // The printer's and the template's state (see the header comment).
  // The pager's element while attached (it owns the behavior).
  element* element_ = nullptr;
  tool::handle<gool::print_target> print_target;
  tool::handle<print_view> pview;
  tool::int_v rows, cols;
  tool::int_v current_page;
  double page_aspect = 1.0;
  tool::array<tool::handle<element>> page_boxes;
  tool::array<tool::handle<ctl>> content_boxes;
  gool::geom::size_t<int> content_size;
  tool::array<gool::geom::range_t<int>> pages;
  ctl* paginating = nullptr;
  tool::handle<document> paged;
  tool::ustring document_name;
  // The `pageframe` of the last rendering, and the page count it showed.
  tool::handle<element> page_frame;
  int shown_total = 0;

 private:
  view* host_view() const;
};

// A new pager, or none (reported) for an element of a print view.
class pager_ctl_factory : public ctl_factory {
 public:
  pager_ctl_factory() : ctl_factory("pager") {}
  ctl* create(element* e) override;
};

// Registers the pager's factories: "pager", then the page boxes'.
void init_pager();

// The pager whose print view holds the element's document; null for an
// element of any other view.
pager_ctl* pager_of_print_view_element(element* e);

}  // namespace html::behavior
