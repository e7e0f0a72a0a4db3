// Tables: the sorting of a table's children into sections, the cell grid
// with its spans and bounds, the column measurement and widths, the row
// passes (the fixed layout included), hit testing and navigation over the
// placed grid, and the drawing of the visible rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_block_table.h"
#include "engine/html/layout/html_block_table_body.h"
#include "engine/html/layout/html_block_table_row.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/view/html_headless_view.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/report_recorder.h"

namespace {

using point = gool::geom::point_t<int>;

// A headless view that answers one page from memory.
class page_view : public html::headless_view {
 public:
  explicit page_view(std::string text) : headless_view(html::sizei(800, 600)), page(std::move(text)) {}
  bool serve(html::request* rq) override {
    rq->view = this;
    rq->data.clear();
    for (char ch : page) rq->data.push((unsigned char)ch);
    rq->status = 200;
    rq->done.store(1);
    return true;
  }
  std::string page;
};

struct box {
  int x, y, w, h;
  bool operator==(const box& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};
std::ostream& operator<<(std::ostream& os, const box& b) {
  return os << "(" << b.x << ", " << b.y << ", " << b.w << ", " << b.h << ")";
}

struct TableTest : ::testing::Test {
  const dravin_test::dom_fixture names;  // the tag names the parser knows
  tool::handle<page_view> v;

  // Loads the body markup under a plain style sheet and lays it out at
  // 800 pixels.
  html::document* load(const std::string& css, const std::string& body) {
    v = new page_view("<!DOCTYPE html><html><head><style>html,body{margin:0;padding:0;font:16px/20px \"DejaVu "
                      "Sans\"} " +
                      css + "</style></head><body>" + body + "</body></html>");
    EXPECT_TRUE(v->load_file(tool::string("page.html")));
    html::document* d = v->doc();
    d->ensure_subtree_styles(v);
    d->set_height(v, d->set_width(v, 800));
    return d;
  }
  html::element* el(const char* id) {
    html::element* e = v->doc()->find_by_id(tool::ustring(tool::string(id)));
    EXPECT_NE(e, nullptr) << id;
    return e;
  }
  // The border box in document coordinates.
  box at(const char* id) {
    html::element* e = el(id);
    const html::layout_data& d = *e->ldata;
    const point p = e->position_in(nullptr);
    return box{p.x - d.offset_x(), p.y - d.offset_y(), d.dim.x + d.offset_x() + d.outer_right_inset(),
               d.dim.y + d.offset_y() + d.outer_bottom_inset()};
  }
  html::block_table_body* body(const char* id) {
    html::element* e = el(id);
    EXPECT_TRUE(e->is_table_body()) << id;
    return static_cast<html::block_table_body*>(e);
  }
  html::block_table::layout_data& table(const char* id) {
    html::block_table* t = static_cast<html::block_table*>(el(id));
    EXPECT_NE(t->table_data(), nullptr);
    return *t->table_data();
  }
  // The layout children of an element as their ids (or tags).
  std::string order(html::element* e) {
    std::string out;
    tool::array<tool::handle<html::element>> kids;
    e->collect_layout_children(kids);
    for (const tool::handle<html::element>& k : kids) {
      if (!out.empty()) out += " ";
      const tool::ustring id = k->get_id_attr();
      out += id.length() ? std::string(tool::string(id).c_str()) : std::string(html::tag::symbol_name(k->tag).c_str());
    }
    return out;
  }
  // Each row's slots: the id of a cell starting there, "+" covered, "." free.
  std::string grid(html::block_table_body* b) {
    std::string out;
    const auto* d = b->body_data();
    for (const html::table_row& r : d->rows) {
      if (!out.empty()) out += "|";
      for (int j = 0; j < d->column_count(); ++j) {
        const html::element* c = j < r.cells.size() ? r.cells[j].el.ptr() : nullptr;
        out += !c ? "." : c == html::block_table_body::spanned_cell() ? "+" : std::string(tool::string(c->get_id_attr()).c_str());
      }
    }
    return out;
  }
};

TEST_F(TableTest, SmokeBoxes) {
  load("table{border-spacing:0;padding:0} td{padding:0;width:100px;height:20px}",
       "<table id=t><tr id=r1><td id=a>a</td><td id=b>b</td></tr><tr id=r2><td id=c>c</td><td id=d>d</td></tr></table>");
  EXPECT_EQ(at("a"), (box{0, 0, 100, 20}));
  EXPECT_EQ(at("b"), (box{100, 0, 100, 20}));
  EXPECT_EQ(at("c"), (box{0, 20, 100, 20}));
  EXPECT_EQ(at("d"), (box{100, 20, 100, 20}));
  EXPECT_EQ(at("t"), (box{0, 0, 200, 40}));
}

}  // namespace
