// The update queue: merged requests in order of first request, a child
// list's change restyling its parent alone, requests made during a flush,
// batches of edits, propagation to the layout boundary, the cap on measure
// passes, scroll requests and the input scope.
#include "engine/html/view/html_update_queue.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_used_style.h"
#include "tests/support/markup_support.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_view.h"

namespace {

using namespace html;

// A view whose queue is real; it counts what the queue asks of it.
class queue_view : public dravin_test::test_view {
 public:
  update_queue* get_update_queue() override { return &q; }
  void add_to_update(element* e, update_kind kind) override {
    test_view::add_to_update(e, kind);
    q.add_to_update(this, e, kind);
  }
  bool absorb_change(element* e, uint32_t mask) override { return q.absorb_change(e, mask); }
  bool restyle_now(element* e) override {
    test_view::restyle_now(e);
    if (on_restyle) on_restyle(e);
    return q.restyle_now(this, e);
  }
  void request_idle() override { ++idle_requests; }
  void check_hover(bool force) override { ++hover_checks; }
  element* get_hover_element() override { return hover; }
  void refresh_window() override { ++window_refreshes; }
  void update(bool paint) override {
    ++layouts;
    if (on_layout) on_layout();
  }
  bool scroll_to_view(element* e, bool into_view, uint32_t options) override {
    scrolled.push_back(call{e, into_view ? 1 : 0});
    return true;
  }

  update_queue q;
  int idle_requests = 0, hover_checks = 0, window_refreshes = 0, layouts = 0;
  element* hover = nullptr;
  std::function<void(element*)> on_restyle;
  std::function<void()> on_layout;
  std::vector<call> scrolled;
};

class Queue : public ::testing::Test {
 public:
  void SetUp() override {
    v = new queue_view;
    doc = dravin_test::parse("<section id=box><div id=mid><p id=leaf>x</p></div></section><p id=a>a</p><p id=b>b</p>");
    doc->set_view(v);
    v->root_doc = doc;
  }
  void TearDown() override {
    v->q.clear();
    doc->set_view(nullptr);
  }
  element* el(const char* id) {
    element* e = doc->find_by_id(tool::ustring(tool::string(id)));
    EXPECT_TRUE(e) << id;
    return e;
  }
  int restyles_of(element* e) const { return int(std::count(v->restyles.begin(), v->restyles.end(), e)); }

  tool::handle<queue_view> v;
  tool::handle<document> doc;
};

// Kinds merge per element: the stronger one runs, once.
TEST_F(Queue, KindsMergeAndTheStrongerRunsOnce) {
  struct {
    update_kind first, second;
  } rows[] = {{UPDATE_REPAINT, UPDATE_RELAYOUT}, {UPDATE_RELAYOUT, UPDATE_REPAINT}};
  for (const auto& r : rows) {
    element* a = el("a");
    v->clear_calls();
    v->layouts = 0;
    v->add_to_update(a, r.first);
    v->add_to_update(a, r.second);
    ASSERT_EQ(v->q.items.size(), 1);
    EXPECT_EQ(v->q.items.values()[0].kind, UPDATE_RELAYOUT);
    v->q.flush(v);
    EXPECT_EQ(restyles_of(a), 1);
    EXPECT_EQ(v->layouts, 1);  // a relayout measures the document once
    EXPECT_TRUE(v->q.is_idle());
  }
}

// A change of an element's child list restyles the element alone: its
// children keep their styles while its own record stands. Any other
// relayout asked for it before the flush restyles its subtree.
TEST_F(Queue, AChildListChangeRestylesTheParentAlone) {
  element *mid = el("mid"), *leaf = el("leaf");
  html::used_style_of(v, leaf);
  const html::style* kept = leaf->c_style.ptr();
  ASSERT_NE(kept, html::null_style());
  v->clear_calls();
  v->q.add_children_change(v, mid);
  v->q.flush(v);
  EXPECT_EQ(restyles_of(mid), 0) << "its record did not change";
  EXPECT_EQ(leaf->c_style.ptr(), kept);
  EXPECT_NE(mid->c_style.ptr(), html::null_style()) << "resolved again at once";

  v->clear_calls();
  v->add_to_update(mid, UPDATE_RELAYOUT);
  v->q.add_children_change(v, mid);
  v->q.flush(v);
  EXPECT_EQ(restyles_of(mid), 1);
  EXPECT_EQ(leaf->c_style.ptr(), html::null_style()) << "the subtree is restyled";
}

// Requests run in the order they were first made, not in hash order.
TEST_F(Queue, FirstRequestOrder) {
  element *a = el("a"), *b = el("b"), *leaf = el("leaf");
  v->add_to_update(b, UPDATE_REPAINT);
  v->add_to_update(a, UPDATE_REPAINT);
  v->add_to_update(leaf, UPDATE_REPAINT);
  v->add_to_update(b, UPDATE_RELAYOUT);
  v->clear_calls();
  v->q.flush(v);
  ASSERT_EQ(v->restyles.size(), 3u);
  EXPECT_EQ(v->restyles[0], b);
  EXPECT_EQ(v->restyles[1], a);
  EXPECT_EQ(v->restyles[2], leaf);
  EXPECT_EQ(v->hover_checks, 1);  // work was done: the hover is checked again
  v->q.flush(v);
  EXPECT_EQ(v->hover_checks, 1);  // an empty flush checks nothing
}

// What the door refuses leaves the queue idle and asks for no idle turn.
TEST_F(Queue, RefusedRequests) {
  tool::handle<document> other = dravin_test::parse("<p id=x>x</p>");
  element* foreign = other->find_by_id(tool::ustring(u"x"));
  v->add_to_update(foreign, UPDATE_RELAYOUT);  // another view's (none) element
  v->add_to_update(el("a"), UPDATE_NONE);
  v->add_to_update(nullptr, UPDATE_RELAYOUT);
  EXPECT_TRUE(v->q.is_idle());
  EXPECT_EQ(v->idle_requests, 0);
  v->add_to_update(el("a"), UPDATE_RESTYLE);  // restyled at once, never queued
  EXPECT_TRUE(v->q.is_idle());
  EXPECT_EQ(restyles_of(el("a")), 1);
  ASSERT_EQ(v->q.restyle_roots.size(), 1);
  EXPECT_EQ(v->q.restyle_roots[0].ptr(), el("a"));  // the first restyle since the flush asks for a turn
  EXPECT_EQ(v->idle_requests, 1);
  v->add_to_update(doc, UPDATE_RESTYLE);
  ASSERT_EQ(v->q.restyle_roots.size(), 1);
  EXPECT_EQ(v->q.restyle_roots[0].ptr(), doc.ptr());  // the topmost restyled element takes the place of those inside it
  v->idle_requests = 0;
  v->add_to_update(el("a"), UPDATE_RESIZE);
  v->add_to_update(el("b"), UPDATE_RESIZE);
  EXPECT_EQ(v->idle_requests, 1);  // only leaving the idle state asks
}

// A request made while a flush runs waits for the next flush, which the
// first one asks for.
TEST_F(Queue, RequestDuringFlushRunsAtTheNext) {
  element *a = el("a"), *b = el("b");
  v->on_restyle = [&](element* e) {
    if (e != a) return;
    v->add_to_update(b, UPDATE_REPAINT);
    v->idle_requests = 0;  // count only what the flush asks after this
  };
  v->q.restyle_roots.push(
      tool::weak_handle<element>(doc.ptr()));  // a restyle is pending already: restyles ask for no turn
  v->add_to_update(a, UPDATE_REPAINT);
  v->idle_requests = 0;
  v->q.flush(v);
  EXPECT_EQ(restyles_of(b), 0);
  EXPECT_FALSE(v->q.is_idle());
  EXPECT_EQ(v->idle_requests, 1);
  v->on_restyle = nullptr;
  v->q.flush(v);
  EXPECT_EQ(restyles_of(b), 1);
  EXPECT_TRUE(v->q.is_idle());
}

// Edits inside a batch request nothing until the batch ends; then the
// batch's element is renumbered and relaid once. A nested batch on the
// same element pushes nothing.
TEST_F(Queue, StackGuardBatchesEdits) {
  element *box = el("box"), *mid = el("mid");
  v->clear_calls();
  {
    view_stack_guard outer(v, box);
    {
      view_stack_guard nested(v, box);
      EXPECT_EQ(v->q.element_stack.size(), 1);
    }
    EXPECT_EQ(v->q.element_stack.size(), 1);  // the nested guard popped nothing
    box->append_child(new element(tag::T_P), v);
    mid->append_child(new element(tag::T_P), v);
    mid->append_child(new element(tag::T_P), v);
    EXPECT_TRUE(v->updates.empty());
    EXPECT_TRUE(v->q.is_idle());
  }
  ASSERT_EQ(v->updates.size(), 1u);
  EXPECT_EQ(v->updates[0].e, box);
  EXPECT_EQ(v->updates[0].kind, UPDATE_RELAYOUT);
  ASSERT_EQ(v->notes.size(), 1u);
  EXPECT_EQ(v->notes[0].kind, int(CHANGE_CHILDREN_ADDED));
  // Outside the batch an edit asks for itself.
  v->clear_calls();
  el("a")->append_child(new element(tag::T_B), v);
  EXPECT_EQ(v->updates.size(), 1u);
}

// Giving an element a fixed size and clipping its content makes it a
// layout boundary: nothing inside can change its size.
void fix_size(element* e) {
  tool::handle<style> s = new style;
  s->width = length_v(100);
  s->height = length_v(50);
  s->display = 3;
  s->overflow_x = 1;
  e->c_style = s;
}

// A resize inside a fixed-size element measures that element, not its
// ancestors; a second request inside it finds it pending.
TEST_F(Queue, PropagationStopsAtAFixedSizeBoundary) {
  element *box = el("box"), *leaf = el("leaf");
  fix_size(box);
  v->q.measure_up(v, leaf);
  ASSERT_EQ(v->q._set.size(), 1);
  EXPECT_EQ(v->q._set[0].ptr(), box);
  EXPECT_EQ(std::count(v->repaints.begin(), v->repaints.end(), box), 1);
  v->q.measure_up(v, el("mid"));
  EXPECT_EQ(v->q._set.size(), 1);  // the pending boundary is not added again
  EXPECT_EQ(v->window_refreshes, 0);

  // Without a boundary the walk runs off the top: the whole view.
  v->q.clear();
  box->c_style = null_style();
  v->q.measure_up(v, leaf);
  ASSERT_EQ(v->q._set.size(), 1);
  EXPECT_EQ(v->q._set[0].ptr(), doc.ptr());
  EXPECT_EQ(v->window_refreshes, 1);

  // A resize inside a text block relayouts; here (no text block) it measures.
  v->q.clear();
  fix_size(box);
  v->add_to_update(leaf, UPDATE_RESIZE);
  v->layouts = 0;
  v->q.flush(v);
  EXPECT_EQ(v->layouts, 1);
  EXPECT_TRUE(v->q.is_idle());
}

// Measurement that keeps asking for more stops after ten passes a flush;
// the rest waits for the next flush.
TEST_F(Queue, PassesAreCappedAtTen) {
  element* a = el("a");
  int more = 15;
  v->on_layout = [&] {
    if (more-- > 0) v->q._set.push(el("b"));
  };
  v->q._set.push(a);
  v->idle_requests = 0;
  {
    dravin_test::report_recorder rec;
    v->q.flush(v);
    EXPECT_TRUE(rec.only("_set.size() == 0"));
  }
  EXPECT_EQ(v->layouts, 10);
  EXPECT_EQ(v->q._set.size(), 1);
  EXPECT_EQ(v->idle_requests, 1);
  v->q.flush(v);
  EXPECT_EQ(v->layouts, 16);
  EXPECT_TRUE(v->q.is_idle());
}

// One scroll request per element: the later call decides.
TEST_F(Queue, ScrollRequests) {
  element *a = el("a"), *b = el("b");
  v->q.request_scroll_into_view(a, true, 1);
  v->q.request_scroll_to(a, {5, 6}, 2, 1);
  v->q.request_scroll_into_view(b, false, 3);
  ASSERT_EQ(v->q.scrolls.size(), 2);
  EXPECT_EQ(v->q.scrolls[0].into_view, 255);
  EXPECT_EQ(v->q.scrolls[0].pos.x, 5);
  v->q.flush(v);
  ASSERT_EQ(v->scrolled.size(), 1u);  // a scrolls to a position, which a plain element cannot
  EXPECT_EQ(v->scrolled[0].e, b);
  EXPECT_EQ(v->scrolled[0].kind, 0);
  EXPECT_EQ(v->q.scrolls.size(), 0);
}

// Only the outermost input scope flushes; a forced inner one does too, and
// a scope without flushing leaves the hover request for later.
TEST_F(Queue, InputScopes) {
  element *a = el("a"), *b = el("b");
  {
    event_scope outer(v, a);
    {
      event_scope inner(v, a);
      v->add_to_update(b, UPDATE_REPAINT);
      EXPECT_EQ(v->q.event_depth, 2);
    }
    EXPECT_EQ(v->q.event_depth, 1);
    EXPECT_FALSE(v->q.is_idle());  // the inner scope did not flush
    v->q.check_hover = true;
  }
  EXPECT_EQ(v->q.event_depth, 0);
  EXPECT_TRUE(v->q.is_idle());
  EXPECT_FALSE(v->q.check_hover);
  EXPECT_EQ(v->hover_checks, 2);  // the flush's own, then the scope's

  v->hover_checks = 0;
  {
    event_scope outer(v, nullptr);  // no element and no hover element: no re-check
    {
      event_scope forced(v, a, false, true);
      v->add_to_update(b, UPDATE_REPAINT);
    }
    EXPECT_TRUE(v->q.is_idle());
    v->q.check_hover = true;
  }
  EXPECT_EQ(v->hover_checks, 1);
  {
    event_scope quiet(v, a, true);
    v->add_to_update(b, UPDATE_REPAINT);
    v->q.check_hover = true;
  }
  EXPECT_FALSE(v->q.is_idle());
  EXPECT_TRUE(v->q.check_hover);
}

// A request made outside any event scope (a refresh from a posted function,
// as a worker's picture arrives) is carried out by the idle turn its queue
// asks for, though nothing else is pending: that turn is the only flush it
// gets before a paint, and nothing paints what it has not been told of.
TEST_F(Queue, TheIdleTurnFlushesARequestNoScopeFlushed) {
  element* a = el("a");
  v->clear_calls();
  v->add_to_update(a, UPDATE_REPAINT);
  EXPECT_EQ(v->idle_requests, 1);
  EXPECT_TRUE(v->repaints.empty());
  EXPECT_GT(v->pending_idle_count(), 0u);  // the window keeps its idle turn for it
  EXPECT_TRUE(v->process_idle());
  EXPECT_TRUE(v->q.is_idle());
  EXPECT_FALSE(v->repaints.empty());
  EXPECT_EQ(v->pending_idle_count(), 0u);
}

// Two elements whose addresses agree in their low 32 bits keep separate
// requests: the queue keys by the whole address.
class placed_element : public element {
 public:
  explicit placed_element(tag_id t) : element(t) {}
  static void* operator new(size_t, void* at) { return at; }
  static void operator delete(void*) {}
};

TEST_F(Queue, KeysUseTheWholeAddress) {
  const size_t page = 4096, span = (size_t(1) << 32) + page;
  void* base = mmap(nullptr, span, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(base, MAP_FAILED);
  char* low = static_cast<char*>(base);
  char* high = low + (size_t(1) << 32);
  ASSERT_EQ(mprotect(low, page, PROT_READ | PROT_WRITE), 0);
  ASSERT_EQ(mprotect(high, page, PROT_READ | PROT_WRITE), 0);
  static_assert(sizeof(placed_element) <= 4096);
  {
    tool::handle<element> x = new (low) placed_element(tag::T_P);
    tool::handle<element> y = new (high) placed_element(tag::T_P);
    ASSERT_EQ(uint32_t(uintptr_t(x.ptr())), uint32_t(uintptr_t(y.ptr())));
    el("a")->append_child(x, nullptr);
    el("b")->append_child(y, nullptr);
    v->clear_calls();
    v->add_to_update(x, UPDATE_REPAINT);
    v->add_to_update(y, UPDATE_RELAYOUT);
    ASSERT_EQ(v->q.items.size(), 2);
    EXPECT_EQ(v->q.items.values()[0].kind, UPDATE_REPAINT);
    v->q.flush(v);
    EXPECT_EQ(restyles_of(x), 1);
    EXPECT_EQ(restyles_of(y), 1);
    x->detach(true, nullptr);
    y->detach(true, nullptr);
  }
  munmap(base, span);
}

// A popup is measured within the room around its anchor and within the
// screen, and keeps its place; an element that is no popup only has the
// view update itself.
TEST_F(Queue, PopupsAreMeasuredAgainstTheScreen) {
  struct popup_view : queue_view {
    recti get_screen_box() override { return recti(0, 0, 300, 200); }
    element* popup_anchor_of(element* e) override { return anchor; }
    element* anchor = nullptr;
  };
  tool::handle<popup_view> pv = new popup_view;
  tool::handle<document> d = dravin_test::parse(
      "<section id=box><div id=pop style='width:500px; height:50px'></div><p id=plain>x</p></section>");
  d->set_view(pv);
  pv->root_doc = d;
  element* pop = d->find_by_id(tool::ustring(u"pop"));
  pv->anchor = d->find_by_id(tool::ustring(u"box"));
  pop->ensure_layout(pv);
  pop->set_pos(gool::geom::point_t<int>(10, 20));
  pop->state.set_popup(true);
  pv->layouts = 0;
  measure_popup(pv, pop);
  EXPECT_EQ(pop->dim(), sizei(300, 50));
  EXPECT_EQ(pop->ldata->pos, (gool::geom::point_t<int>(10, 20)));
  EXPECT_EQ(pv->layouts, 0);
  measure_popup(pv, d->find_by_id(tool::ustring(u"plain")));
  EXPECT_EQ(pv->layouts, 1);
  pop->state.set_popup(false);
  d->set_view(nullptr);
}

// The measure pass climbs from a cell to its table: the cell's row, the
// row's body. No table layout exists yet, so the row and the body are
// stand-ins that only answer the two tests the climb asks.
class row_stand_in : public element {
 public:
  explicit row_stand_in(tag_id t) : element(t) {}
  bool is_table_row() const override { return true; }
};
class body_stand_in : public element {
 public:
  explicit body_stand_in(tag_id t) : element(t) {}
  bool is_table_body() const override { return true; }
};

TEST_F(Queue, AChangedCellMeasuresItsTable) {
  tool::handle<element> table = create_element(tag_id(tag::T_TABLE));
  tool::handle<element> body = new body_stand_in(tag_id(tag::T_TBODY));
  tool::handle<element> row = new row_stand_in(tag_id(tag::T_TR));
  tool::handle<element> cell = create_element(tag_id(tag::T_TD));
  el("a")->append_child(table, nullptr);
  table->append_child(body, nullptr);
  body->append_child(row, nullptr);
  row->append_child(cell, nullptr);
  ASSERT_TRUE(row->is_table_row() && body->is_table_body());
  v->clear_calls();
  v->q._set.push(cell);
  v->q.flush(v);
  EXPECT_EQ(std::count(v->repaints.begin(), v->repaints.end(), table.ptr()), 1);
  EXPECT_EQ(std::count(v->repaints.begin(), v->repaints.end(), cell.ptr()), 0);
  table->detach(true, nullptr);
}

// The same climb on a laid-out table: a change inside a clipping cell of
// fixed size stops at the cell, and the pass measures and redraws the
// table once, whichever section holds the cell.
TEST_F(Queue, AChangeInARealCellMeasuresItsTableOnce) {
  for (const char* section : {"thead", "tbody"}) {
    SCOPED_TRACE(section);
    const std::string page =
        std::string("<table id=t><") + section +
        "><tr id=r><td id=c style='width:60px;height:20px;overflow:hidden'><span id=s>x</span></td><td>y</td></tr></" +
        section + "></table>";
    tool::handle<document> d = dravin_test::parse(page.c_str());
    d->set_view(v);
    v->root_doc = d;
    d->ensure_subtree_styles(v);
    d->set_height(v, d->set_width(v, 400));
    element* cell = d->find_by_id(tool::ustring(u"c"));
    element* table = d->find_by_id(tool::ustring(u"t"));
    ASSERT_TRUE(d->find_by_id(tool::ustring(u"r"))->is_table_row());
    ASSERT_TRUE(cell->is_layout_boundary(v));
    v->clear_calls();
    v->layouts = 0;
    // A size change of the span inside the cell: measured upward.
    v->q.measure_up(v, d->find_by_id(tool::ustring(u"s")));
    ASSERT_EQ(v->q._set.size(), 1);
    EXPECT_EQ(v->q._set[0].ptr(), cell);
    v->clear_calls();
    v->q.flush(v);
    EXPECT_EQ(std::count(v->repaints.begin(), v->repaints.end(), table), 1);
    EXPECT_EQ(std::count(v->repaints.begin(), v->repaints.end(), cell), 0);
    EXPECT_EQ(v->layouts, 1);
    v->q.clear();
    d->set_view(nullptr);
  }
}

}  // namespace
