// A cell of a laid-out table whose text changes, or a row whose markup is
// rewritten: where the columns' measures and the row's height stay, the
// changed cells alone are laid out again (the boxes given a width are
// counted); where they move, or the new cells do not stand in the row's
// slots one for one, the table is laid out again. Either way every cell stands where a fresh layout of the changed
// table puts it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_block_table_body.h"
#include "engine/html/markup/html_tree_builder.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/html/view/html_update_queue.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/fixed_shaper.h"
#include "tests/support/queue_view.h"

namespace {

using queue_view = dravin_test::page_queue_view;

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

// A row's markup rewritten: `markup` replaces row `at`'s cells (empty:
// none); its status cell keeps the id.
std::string table_with_row(int at, const std::string& markup) {
  std::string s = table_of(-1, "");
  if (markup.empty()) return s;
  const std::string id = "<td id=s" + std::to_string(at) + ">";
  const size_t cell = s.find(id);
  const size_t from = s.rfind("<tr>", cell) + 4, to = s.find("</tr>", cell);
  return s.substr(0, from) + markup + s.substr(to);
}

// Replaces the children of `e` by `markup` in one batch of edits, as a
// script's innerHTML does.
void put_markup(html::view* v, html::document* d, html::element* e, const std::string& markup) {
  html::istream in(
      tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(markup.data()), uint32_t(markup.size())),
      tool::ustring(u"inserted"));
  tool::handle<html::element> target(e);
  html::view_stack_guard batch(v, e);
  EXPECT_TRUE(html::insert_markup(v, in, d, target, html::replace_content));
}

TEST(TableCellRelayout, AChangedCellIsLaidOutAloneWhenItsColumnAndRowStay) {
  const dravin_test::dom_fixture names;
  const dravin_test::fixed_analyzer_scope shaper;  // 10 pixels a character
  const struct {
    const char* why;
    int row;
    const char* text;  // the status cell's text, or with `markup` the row's cells
    bool markup;
    int alone;  // cells laid out alone (0: the whole table instead)
  } cases[] = {
      {"narrower than the widest, which another cell sets", 4, "done", false, 1},
      {"as wide as the widest, which it set with others", 3, "closed", false, 1},
      {"the widest no longer, others still as wide", 0, "open", false, 1},
      {"wider than the column: the column widens", 7, "closed for good", false, 0},
      {"new cells no wider than their columns", 4, "<td>4</td><td>Entry 4</td><td id=s4>done</td>", true, 3},
      {"new cells, one of them the widest no longer", 0, "<td>0</td><td>Entry 0</td><td id=s0>open</td>", true, 3},
      {"new cells, one wider than its column", 4, "<td>4</td><td>Entry 44444</td><td id=s4>done</td>", true, 0},
      {"fewer cells than the row's slots", 4, "<td>4</td><td id=s4>done</td>", true, 0},
      {"a new cell over two columns", 4, "<td colspan=2>4</td><td id=s4>done</td>", true, 0},
      {"a new cell of a set width", 4, "<td>4</td><td>Entry 4</td><td id=s4 style='width:30px'>done</td>", true, 0},
  };
  for (const auto& c : cases) {
    shown page(table_of(-1, ""));
    html::element* cell = page.d->find_by_id(tool::ustring(tool::string(("s" + std::to_string(c.row)).c_str())));
    ASSERT_NE(cell, nullptr);
    const uint64_t sized = page.v->boxes_sized;
    const uint64_t alone = html::block_table_body::cells_relaid_in_place;
    if (c.markup) {
      put_markup(page.v, page.d, cell->parent_element(), c.text);
    } else {
      const tool::ustring text(tool::string(c.text));
      cell->set_text(tool::make_slice(text.c_str()), page.v);
    }
    page.v->flush_updates();
    page.d->set_height(page.v, page.d->set_width(page.v, 800));
    EXPECT_EQ(html::block_table_body::cells_relaid_in_place - alone, uint64_t(c.alone)) << c.why;
    if (c.alone)
      EXPECT_LT(page.v->boxes_sized - sized, 10u) << c.why;
    else
      EXPECT_GT(page.v->boxes_sized - sized, uint64_t(kRows)) << c.why;
    shown fresh(c.markup ? table_with_row(c.row, c.text) : table_of(c.row, c.text));
    EXPECT_EQ(page.cells(), fresh.cells()) << c.why;
  }
}

// A cell on the baseline whose content changes after the first layout: its
// height stays only the least height of its row, whether the row is laid
// out again cell by cell or whole, and the row stands as a fresh layout of
// the changed table puts it (the heights are headless Chromium's).
TEST(TableCellRelayout, ACellOnTheBaselineChangedKeepsItsHeightAsTheRowsLeast) {
  const dravin_test::dom_fixture names;
  const std::string line = "<span style='display:inline-block;width:10px;height:15px'></span>";
  const std::string style =
      "<head><style>table{border-spacing:0} "
      "td{padding:0;vertical-align:baseline;font-size:0;line-height:0}</style></head>";
  const auto page_of = [&](int first, int second, const std::string& content) {
    return style + "<body style='margin:0'><table><tbody><tr><td style='height:" + std::to_string(first) + "px'>" +
           line + "</td><td id=c style='height:" + std::to_string(second) + "px'>" + content +
           "</td></tr></tbody></table></body>";
  };
  const struct {
    const char* why;
    int first, second;
    std::string content;  // the changed cell's new content
    int height;
  } cases[] = {
      {"the line taken out of a cell of the row's height", 48, 48, "", 48},
      {"a block of 5 pixels for the line", 10, 40, "<div style='height:5px'></div>", 40},
      {"the line put back", 48, 48, line, 48},
  };
  for (const auto& c : cases) {
    shown page(page_of(c.first, c.second, line));
    html::element* cell = page.d->find_by_id(tool::ustring(u"c"));
    ASSERT_NE(cell, nullptr);
    put_markup(page.v, page.d, cell, c.content);
    page.v->flush_updates();
    page.d->set_height(page.v, page.d->set_width(page.v, 800));
    cell = page.d->find_by_id(tool::ustring(u"c"));
    EXPECT_EQ(cell->parent_element()->ldata->dim.y, c.height) << c.why;
    shown fresh(page_of(c.first, c.second, c.content));
    html::element* again = fresh.d->find_by_id(tool::ustring(u"c"));
    EXPECT_EQ(again->parent_element()->ldata->dim.y, c.height) << c.why;
    EXPECT_EQ(cell->position_in(nullptr), again->position_in(nullptr)) << c.why;
  }
}

}  // namespace
