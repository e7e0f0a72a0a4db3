// A cell of a laid-out table whose text changes: where its column's
// measure and its row's height stay, the cell alone is laid out again (the
// boxes given a width are counted); where they move, the table is laid out
// again. Either way every cell stands where a fresh layout of the changed
// table puts it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_block_table_body.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/html/view/html_update_queue.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/fixed_shaper.h"

namespace {

// A view whose requests go through a real update queue, as a window's do.
class queue_view : public html::headless_view {
 public:
  queue_view() : html::headless_view(html::sizei(800, 600)) {}
  html::update_queue* get_update_queue() override { return &q; }
  void add_to_update(html::element* e, html::update_kind kind) override { q.add_to_update(this, e, kind); }
  void request_update(html::element* e, html::update_kind kind) override { q.enqueue(this, e, kind); }
  void add_children_change(html::element* e) override { q.add_children_change(this, e); }
  bool absorb_change(html::element* e, uint32_t mask) override { return q.absorb_change(e, mask); }
  // Answers every request with the page.
  bool serve(html::request* rq) override {
    rq->view = this;
    rq->data.clear();
    for (char ch : page) rq->data.push((unsigned char)ch);
    rq->status = 200;
    rq->done.store(1);
    return true;
  }
  html::update_queue q;
  std::string page;
};

constexpr int kRows = 300;

// Rows of an id, a name and a status; `changed` replaces the status of
// row `at` (empty: none).
std::string table_of(int at, const std::string& changed) {
  std::string s = "<body style='margin:0; font:13px/16px \"DejaVu Sans\"'><table style='border-spacing:2px'><tbody>";
  for (int i = 0; i < kRows; ++i) {
    const std::string status = i == at && !changed.empty() ? changed : (i % 3 ? "open" : "closed");
    s += "<tr><td>" + std::to_string(i) + "</td><td>Entry " + std::to_string(i) + "</td><td id=s" + std::to_string(i) +
         ">" + status + "</td></tr>";
  }
  return s + "</tbody></table></body>";
}

struct shown {
  tool::handle<queue_view> v = new queue_view;
  tool::handle<html::document> d;
  explicit shown(const std::string& markup) {
    v->page = "<!DOCTYPE html><html>" + markup + "</html>";
    EXPECT_TRUE(v->load_file(tool::string("page.html")));
    d = v->doc();
    d->ensure_subtree_styles(v);
    v->flush_updates();
    d->set_height(v, d->set_width(v, 800));
  }
  ~shown() {
    v->q.clear();
    v->set_doc(nullptr);
  }
  // Every cell's box (position in the document and size), in order.
  std::vector<std::string> cells() {
    std::vector<std::string> out;
    for (int i = 0; i < kRows; ++i) {
      html::element* c = d->find_by_id(tool::ustring(tool::string(("s" + std::to_string(i)).c_str())));
      if (!c) return out;
      html::element* row = c->parent_element();
      for (html::element* e = row->first_element_child(); e; e = e->next_element_sibling()) {
        const auto p = e->position_in(nullptr);
        out.push_back(std::to_string(p.x) + "," + std::to_string(p.y) + " " + std::to_string(e->ldata->dim.x) + "x" +
                      std::to_string(e->ldata->dim.y));
      }
    }
    return out;
  }
};

TEST(TableCellRelayout, AChangedCellIsLaidOutAloneWhenItsColumnAndRowStay) {
  const dravin_test::dom_fixture names;
  const dravin_test::fixed_analyzer_scope shaper;  // 10 pixels a character
  const struct {
    const char* why;
    int row;
    const char* text;
    bool alone;  // laid out alone, not the whole table
  } cases[] = {
      {"narrower than the widest, which another cell sets", 4, "done", true},
      {"as wide as the widest, which it set with others", 3, "closed", true},
      // Its width before rounding may have set the column's share.
      {"the widest no longer, others still as wide", 0, "open", false},
      {"wider than the column: the column widens", 7, "closed for good", false},
  };
  for (const auto& c : cases) {
    shown page(table_of(-1, ""));
    html::element* cell = page.d->find_by_id(tool::ustring(tool::string(("s" + std::to_string(c.row)).c_str())));
    ASSERT_NE(cell, nullptr);
    const uint64_t sized = page.v->boxes_sized;
    const uint64_t alone = html::block_table_body::cells_relaid_in_place;
    const tool::ustring text(tool::string(c.text));
    cell->set_text(tool::make_slice(text.c_str()), page.v);
    page.v->flush_updates();
    page.d->set_height(page.v, page.d->set_width(page.v, 800));
    EXPECT_EQ(html::block_table_body::cells_relaid_in_place - alone, c.alone ? 1u : 0u) << c.why;
    if (c.alone)
      EXPECT_LT(page.v->boxes_sized - sized, 10u) << c.why;
    else
      EXPECT_GT(page.v->boxes_sized - sized, uint64_t(kRows)) << c.why;
    shown fresh(table_of(c.row, c.text));
    EXPECT_EQ(page.cells(), fresh.cells()) << c.why;
  }
}

}  // namespace
