// The benchmarks' host page of a pager: a headless view of the application
// given, holding one 600 x 400 pager element laid out, its set-up run.
// `pager` is null when the application makes no pager behavior there.
#pragma once

#include "benchmarks/support/bm_markup.h"
#include "engine/html/behaviors/pager/html_pager.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_headless_view.h"

namespace dravin_bench {

struct pager_host {
  tool::handle<html::headless_view> view;
  tool::handle<html::document> doc;
  html::element* element = nullptr;
  html::behavior::pager_ctl* pager = nullptr;

  explicit pager_host(gool::application* app) : view(new html::headless_view(html::sizei(800, 600))) {
    view->set_app(app);
    doc = parse_markup(view,
                       "<html><body><div id=p style='behavior:pager; width:600px; height:400px'></div></body></html>",
                       "file:///bench/host.htm");
    view->set_doc(doc);
    doc->layout_in_view(view, html::sizei(800, 600));
    element = doc->find_by_id(tool::ustring(u"p"));
    pager =
        element ? dynamic_cast<html::behavior::pager_ctl*>(element->find_behavior(tool::make_slice("pager"))) : nullptr;
    if (pager) view->pump();
  }
  // Pages the markup under a file URL of the benchmark's own.
  void open(const std::string& markup) {
    pager->open_html(*view, element,
                     tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(markup.data()), uint32_t(markup.size())),
                     tool::ustring(u"file:///bench/doc.htm"));
  }
  // Detaches the pager and lets the page go.
  void close() {
    if (pager) pager->detach(*view, element);
    view->set_doc(nullptr);
  }
};

}  // namespace dravin_bench
