// Test and benchmark support: a headless view whose requests go through a real update
// queue, as a window's do, of a given client size. The queue is the
// view's for its life; the test clears it before the document goes.
#pragma once

#include "engine/html/view/html_headless_view.h"
#include "engine/html/view/html_update_queue.h"

namespace dravin_test {

class queue_view : public html::headless_view {
 public:
  explicit queue_view(html::sizei size) : html::headless_view(size) {}
  html::update_queue* get_update_queue() override { return &q; }
  void add_to_update(html::element* e, html::update_kind kind) override { q.add_to_update(this, e, kind); }
  void request_update(html::element* e, html::update_kind kind) override { q.enqueue(this, e, kind); }
  void add_children_change(html::element* e) override { q.add_children_change(this, e); }
  bool absorb_change(html::element* e, uint32_t mask) override { return q.absorb_change(e, mask); }
  html::update_queue q;
};

}  // namespace dravin_test
