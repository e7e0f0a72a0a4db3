#include "tests/support/test_view.h"

#include "engine/html/html_document.h"

namespace dravin_test {

test_view::test_view() : host(new tool::resource) {}

test_view::~test_view() = default;

void test_view::add_to_update(html::element* e, int kind) { updates.push_back(call{e, kind}); }

void test_view::request_update(html::element* e, int kind) { requests.push_back(call{e, kind}); }

// As the real view's batch: the caller requests the update itself unless
// the element is the batch's root, lies inside it, or is not connected.
bool test_view::absorb_change(html::element* e, uint32_t mask) {
  if (!batch_root) return true;
  if (e->is_connected() && e != batch_root.ptr() && !e->is_descendant_of(batch_root, false)) return true;
  batch_mask |= mask;
  e->drop_layout(nullptr);
  return false;
}

void test_view::note_children_changed(html::element* e, uint32_t mask) { notes.push_back(call{e, int(mask)}); }

html::element* test_view::popup_owner_of(html::element* popup) {
  auto it = popup_owners.find(popup);
  return it == popup_owners.end() ? nullptr : it->second;
}

void test_view::refresh_area(html::element* e, const gool::geom::rect_t<int>&) { repaints.push_back(e); }

void test_view::refresh(html::element* e, bool deep) {
  refreshes.push_back(call{e, deep ? html::UPDATE_RELAYOUT : html::UPDATE_REPAINT});
}

bool test_view::serve(html::request* rq) {
  loads.push_back(rq->url.c_str());
  rq->view = this;
  // As the view's built-in loading: the cabinets of the request's document
  // own their prefixes.
  tool::array<uint8_t> from_cabinet;
  if (rq->doc && rq->doc->serve_from_cabinets(rq->url, from_cabinet)) {
    rq->data = from_cabinet;
    rq->status = 200;
    rq->done = true;
    return true;
  }
  auto it = resources.find(rq->url.c_str());
  if (it == resources.end()) {
    rq->status = 404;
    return false;
  }
  rq->data.clear();
  rq->data.push(reinterpret_cast<const unsigned char*>(it->second.data()), uint32_t(it->second.size()));
  rq->status = 200;
  rq->done = true;
  return true;
}

bool test_view::load_data(html::request* rq, bool) { return serve(rq); }

bool test_view::request_now(html::request* rq, bool wait) {
  rq->wait = wait;
  return serve(rq);
}

bool test_view::request_data(html::request* rq) {
  if (answer_at_once) return serve(rq);
  queued.push_back(rq);
  return false;
}

void test_view::clear_calls() {
  refreshes.clear();
  updates.clear();
  requests.clear();
  notes.clear();
  repaints.clear();
}

} // namespace dravin_test
