#include "tests/support/test_view.h"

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

void test_view::clear_calls() {
  updates.clear();
  requests.clear();
  notes.clear();
  repaints.clear();
}

} // namespace dravin_test
