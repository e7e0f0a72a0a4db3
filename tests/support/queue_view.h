// Test and benchmark support: a headless view whose requests go through a
// real update queue, as a window's do, so that a change made after the
// first layout (a class set, text replaced, a row's cells rewritten) is laid
// out by the next paint. It paints into a recording graphics unless its
// user draws into a surface of its own. Clear `q` before the view lets its
// document go, so that no queued update outlives the tree. A laid-out page
// is markup parsed into such a view and painted once.
#pragma once

#include <string>

#include "engine/html/css/html_selector_query.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/html/view/html_update_queue.h"
#include "engine/tool/tl_ustring.h"
#include "tests/support/markup_support.h"
#include "tests/support/recording_graphics.h"

namespace dravin_test {

// Answers a view's request from memory, at once: `body` with `status`, as
// a file or server would deliver it.
inline bool answer_request(html::request* rq, html::view* v, const std::string& body, int status = 200) {
  rq->view = v;
  rq->data.clear();
  for (char ch : body) rq->data.push((unsigned char)ch);
  rq->status = status;
  rq->done.store(1);
  return true;
}

class queue_view : public html::headless_view {
 public:
  explicit queue_view(html::sizei client) : html::headless_view(client) { graphics = new recording_graphics; }
  html::update_queue* get_update_queue() override { return &q; }
  void add_to_update(html::element* e, html::update_kind kind) override { q.add_to_update(this, e, kind); }
  void request_update(html::element* e, html::update_kind kind) override { q.enqueue(this, e, kind); }
  void add_children_change(html::element* e) override { q.add_children_change(this, e); }
  bool absorb_change(html::element* e, uint32_t mask) override { return q.absorb_change(e, mask); }
  html::update_queue q;
};

// A queue view of 800 x 600 that answers every request with `page`, as a
// window loading one document does.
class page_queue_view : public queue_view {
 public:
  page_queue_view() : queue_view(html::sizei(800, 600)) {}
  bool serve(html::request* rq) override { return answer_request(rq, this, page); }
  std::string page;
};

// The markup parsed into a queue view of the given size and painted; the
// queue is cleared before the view lets the document go.
struct laid_out_page {
  laid_out_page(const std::string& markup, html::sizei client) : v(new queue_view(client)) {
    doc = parse(markup, v);
    v->set_doc(doc);
    v->paint(nullptr, true);
  }
  ~laid_out_page() {
    v->q.clear();
    v->set_doc(nullptr);
  }
  laid_out_page(const laid_out_page&) = delete;
  laid_out_page& operator=(const laid_out_page&) = delete;
  html::element* find(const char* selector) {
    const tool::ustring sel = tool::utf8_to_ustring(tool::make_slice(selector));
    return html::find_first(nullptr, doc, sel.chars(), false, true);
  }
  tool::handle<queue_view> v;
  tool::handle<html::document> doc;
};

}  // namespace dravin_test
