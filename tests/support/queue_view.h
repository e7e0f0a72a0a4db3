// Test and benchmark support: a headless view whose requests go through a
// real update queue, as a window's do, so that a change made after the
// first layout (a class set, text replaced, a row's cells rewritten) is laid
// out by the next paint. It paints into a recording graphics unless its
// user draws into a surface of its own. Clear `q` before the view lets its
// document go, so that no queued update outlives the tree.
#pragma once

#include "engine/html/view/html_headless_view.h"
#include "engine/html/view/html_update_queue.h"
#include "tests/support/recording_graphics.h"

namespace dravin_test {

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

}  // namespace dravin_test
