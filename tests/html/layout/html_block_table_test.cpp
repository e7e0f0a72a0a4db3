// Tables: the sorting of a table's children into sections, the cell grid
// with its spans and bounds, the column measurement and widths, the row
// passes (the fixed layout included), hit testing and navigation over the
// placed grid, and the drawing of the visible rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_selection_ctx.h"
#include "engine/html/layout/html_block_table.h"
#include "engine/html/layout/html_block_table_body.h"
#include "engine/html/layout/html_block_table_row.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/html_table_borders.h"
#include "engine/html/markup/html_tree_builder.h"
#include "engine/html/view/html_headless_view.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/fixed_shaper.h"
#include "tests/support/queue_view.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/report_recorder.h"

namespace {

using point = gool::geom::point_t<int>;

// A headless view that answers one page from memory.
class page_view : public html::headless_view {
 public:
  explicit page_view(std::string text) : headless_view(html::sizei(800, 600)), page(std::move(text)) {}
  bool serve(html::request* rq) override { return dravin_test::answer_request(rq, this, page); }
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
    v = new page_view(
        "<!DOCTYPE html><html><head><style>html,body{margin:0;padding:0;font:16px/20px \"DejaVu "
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
        out += !c                                            ? "."
               : c == html::block_table_body::spanned_cell() ? "+"
                                                             : std::string(tool::string(c->get_id_attr()).c_str());
      }
    }
    return out;
  }
};

const char* plain = "table{border-spacing:0;padding:0} td{padding:0}";

TEST_F(TableTest, SectionsAreSortedAsTheyArrive) {
  struct row {
    const char* why;
    const char* markup;
    const char* order;
  };
  const row rows[] = {
      {"head, foot, body: the body goes before the footer",
       "<thead id=h><tr><td></td></tr></thead><tfoot id=f><tr><td></td></tr></tfoot><tbody "
       "id=b><tr><td></td></tr></tbody>",
       "h b f"},
      {"body, head: the first head goes on top, as in browsers",
       "<tbody id=b><tr><td></td></tr></tbody><thead id=h><tr><td></td></tr></thead>", "h b"},
      {"only footers, then a body: the first footer goes to the bottom, a second one stays a body in its place",
       "<tfoot id=f1><tr><td></td></tr></tfoot><tfoot id=f2><tr><td></td></tr></tfoot><tbody "
       "id=b><tr><td></td></tr></tbody>",
       "f2 b f1"},
      {"a caption on the top side goes before the sections, wherever it arrived",
       "<tbody id=b><tr><td></td></tr></tbody><caption id=c>c</caption>", "c b"},
      {"one on the bottom side after them, captions keeping their order",
       "<caption id=c1 style='caption-side:bottom'>c</caption><caption id=c2>c</caption><thead id=h><tr><td></td></tr>"
       "</thead><caption id=c3 style='caption-side:bottom'>c</caption>",
       "c2 h c1 c3"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    load(plain, std::string("<table id=t>") + r.markup + "</table>");
    EXPECT_EQ(order(el("t")), r.order);
  }
}

// The markup reader puts rows of a table into a TBODY of their own: rows
// that script appends to the table straight are the anonymous section's.
TEST_F(TableTest, RowsInTheTableShareOneAnonymousBody) {
  auto rows_into = [&](html::element* t, std::vector<const char*> ids) {
    for (const char* id : ids) {
      tool::handle<html::element> tr = html::create_element(html::tag_id(html::tag::T_TR));
      tr->attributes.set(html::symbol_v(html::ATTR_ID), tool::ustring(tool::string(id)));
      tr->append_child(html::create_element(html::tag_id(html::tag::T_TD)), nullptr);
      t->append_child(tr, nullptr);
    }
    html::document* d = v->doc();
    d->drop_layout_tree(v, true);
    d->ensure_subtree_styles(v);
    d->set_height(v, d->set_width(v, 800));
  };
  load(plain, "<table id=t><caption id=c>c</caption></table>");
  html::element* t = el("t");
  rows_into(t, {"r1", "r2", "r3"});
  ASSERT_EQ(t->layout_child_count(), 2);
  html::element* b = t->layout_child_at(1);
  EXPECT_TRUE(b->is_table_body());
  EXPECT_TRUE(b->is_synthetic());
  EXPECT_EQ(order(b), "r1 r2 r3");
  // Each row keeps the table as its parent, knows its section and draws
  // from its own row record (its layout index, not its child index).
  EXPECT_EQ(el("r2")->parent_element(), t);
  EXPECT_EQ(static_cast<html::block_table_row*>(el("r2"))->find_table_body(), b);
  EXPECT_EQ(el("r2")->flags.layout_index, 1);

  // A row after an explicit footer joins the footer.
  load(plain, "<table id=t><tfoot id=f><tr id=r1><td></td></tr></tfoot></table>");
  rows_into(el("t"), {"r2"});
  EXPECT_EQ(order(el("t")), "f");
  EXPECT_EQ(order(el("f")), "r1 r2");
}

// A row answers the cell before a cell from its grid record, in the head
// and in the body alike: a cell reaching in from the row above is not the
// row's, and a child the grid does not hold answers its previous element
// sibling. Its table is its owner-or-parent when that is a table: never
// through a section.
TEST_F(TableTest, RowsAnswerTheirPrecedingCellAndTheirTable) {
  load(plain,
       "<table id=t><thead id=h><tr id=h1><td id=hA rowspan=2>a</td><td id=hB>b</td><td id=hC>c</td></tr>"
       "<tr id=h2><td id=hD>d</td><td id=hE colspan=2>e</td></tr></thead>"
       "<tbody id=b><tr id=b1><td id=bA>a</td><td id=bB rowspan=2>b</td><td id=bC>c</td></tr>"
       "<tr id=b2><td id=bD>d</td><td id=bE>e</td></tr></tbody></table>");
  ASSERT_EQ(grid(body("h")), "hAhBhC.|+hDhE+");  // the table has four columns
  ASSERT_EQ(grid(body("b")), "bAbBbC.|bD+bE.");
  const struct {
    const char* row;
    const char* cell;
    const char* before;  // "" for none
  } rows[] = {
      {"h1", "hA", ""}, {"h1", "hB", "hA"}, {"h1", "hC", "hB"}, {"h2", "hD", ""},   {"h2", "hE", "hD"},
      {"b1", "bA", ""}, {"b1", "bC", "bB"}, {"b2", "bD", ""},   {"b2", "bE", "bD"},
  };
  for (const auto& r : rows) {
    html::element* got = el(r.row)->preceding_child(el(r.cell));
    const std::string id = got ? std::string(tool::string(got->get_id_attr()).c_str()) : std::string();
    EXPECT_EQ(id, r.before) << r.row << " " << r.cell;
  }
  for (const char* row : {"h1", "h2", "b1", "b2"}) {
    ASSERT_TRUE(tool::is_of_class<html::block_table_row>(el(row))) << row;
    EXPECT_EQ(el(row)->find_table(), nullptr) << row;  // its section is no table
    EXPECT_EQ(el(row)->parent_element()->find_table(), el("t")) << row;
  }
  // A cell added after the layout is not in the grid yet: its previous
  // sibling answers.
  tool::handle<html::element> late = html::create_element(html::tag_id(html::tag::T_TD));
  el("b2")->append_child(late, nullptr);
  EXPECT_EQ(el("b2")->preceding_child(late), el("bE"));
  // A row laid out straight in its table, its anonymous section not made
  // yet, finds the table.
  load(plain, "<table id=t><tr id=r><td id=c>c</td></tr></table>");
  tool::handle<html::element> tr = html::create_element(html::tag_id(html::tag::T_TR));
  el("t")->append_child(tr, nullptr);
  html::element* row = html::block_table_row::setup(tr);
  EXPECT_EQ(row->find_table(), el("t"));
}

TEST_F(TableTest, ABlockBetweenTablePartsStandsInAnAnonymousCell) {
  // Markup of a page puts a block between table parts before its table:
  // only markup inserted into the table itself puts one there. It joins
  // an anonymous row (of an anonymous section) as a cell's content.
  html::document* d = load(plain, "<table id=t><tbody id=b><tr><td style='height:20px'></td></tr></tbody></table>");
  const std::string markup = "<div id=x style='height:10px'></div>";
  html::istream in(
      tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(markup.data()), uint32_t(markup.size())),
      tool::ustring(u"inserted"));
  tool::handle<html::element> table = el("t");
  ASSERT_TRUE(html::insert_markup(v, in, d, table, html::insert_at, 0));
  ASSERT_EQ(el("x")->parent_element(), el("t"));
  d->drop_layout_tree(v, true);
  d->ensure_subtree_styles(v);
  d->set_height(v, d->set_width(v, 800));
  const std::string out = v->debug_lines->text().c_str();
  EXPECT_EQ(out.find("<div> element is not expected in <table>\n"), std::string::npos) << out;
  EXPECT_EQ(order(el("t")), "tbody b");
  EXPECT_EQ(at("x").h, 10);
  EXPECT_EQ(at("b").y, at("x").y + 10);

  // Blocks written among a table's rows stand in its grid, in the first
  // column's width where no cell precedes them in their row, as a cell's
  // content does; a positioned one is placed there too, and drawn.
  const char* table_css =
      ".t{display:table} .r{display:table-row} .c{display:table-cell;height:20px} #c1{width:30px} #c2{width:70px} "
      "#x{height:10px}";
  struct row {
    const char* why;
    const char* body;
    int dy;  // x's top below the first cell's bottom (negative: above its top)
  } rows[] = {
      {"a block after the row", "<div class=r><div class=c id=c1></div><div class=c id=c2></div></div><div id=x></div>",
       0},
      {"a block before the row",
       "<div id=x></div><div class=r><div class=c id=c1></div><div class=c id=c2></div></div>", -10},
      {"a relatively positioned block",
       "<div class=r><div class=c id=c1></div><div class=c id=c2></div></div><div id=x "
       "style='position:relative'></div>",
       0},
      {"two blocks share one cell",
       "<div class=r><div class=c id=c1></div><div class=c id=c2></div></div><div></div><div id=x></div>", 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    load(plain + std::string(table_css), std::string("<div class=t id=t>") + r.body + "</div>");
    const box c1 = at("c1"), x = at("x");
    EXPECT_EQ(x.x, c1.x);
    EXPECT_EQ(x.w, c1.w) << "the first column's width, not the table's";
    EXPECT_EQ(x.w, 30);
    EXPECT_EQ(at("t").w, 100);
    EXPECT_EQ(x.h, 10);
    EXPECT_EQ(r.dy < 0 ? x.y - c1.y : x.y - (c1.y + c1.h), r.dy);
  }
}

TEST_F(TableTest, SpanGrid) {
  struct row {
    const char* why;
    const char* markup;
    const char* grid;
  };
  const row rows[] = {
      {"A spanning two rows pushes D to column 1",
       "<tr><td id=A rowspan=2></td><td id=B></td></tr><tr><td id=D></td></tr>", "AB|+D"},
      {"colspan 3 widens a two-column table", "<tr><td id=A></td><td id=B></td></tr><tr><td id=C colspan=3></td></tr>",
       "AB.|C++"},
      {"a rowspan below the last row makes no rows", "<tr><td id=A></td><td id=B rowspan=3></td></tr>", "AB"},
      {"rowspan 0 and -1 and junk count 1",
       "<tr><td id=A rowspan=0></td><td id=B rowspan=-1></td><td id=C rowspan=x></td></tr><tr><td id=D></td></tr>",
       "ABC|D.."},
      {"covered slots are passed over by later cells",
       "<tr><td id=A colspan=2 rowspan=2></td><td id=B></td></tr><tr><td id=C></td><td id=D></td></tr>", "A+B.|++CD"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    load(plain, std::string("<table><tbody id=b>") + r.markup + "</tbody></table>");
    EXPECT_EQ(grid(body("b")), r.grid);
  }
  // The trailing span is clamped to the last row.
  load(plain, "<table><tbody id=b><tr><td id=A></td><td id=B rowspan=3></td></tr></tbody></table>");
  int r0 = -1, r1 = -1, c0 = -1, c1 = -1;
  ASSERT_TRUE(body("b")->get_cell_extent(el("B"), r0, r1, c0, c1));
  EXPECT_EQ(r0, 0);
  EXPECT_EQ(r1, 0);
  EXPECT_EQ(c0, 1);
  EXPECT_EQ(c1, 1);
}

TEST_F(TableTest, SpanAttributes) {
  struct row {
    const char* text;
    int span;
  };
  const row rows[] = {{nullptr, 1}, {"2", 2}, {" 7", 7},        {"0", 1},
                      {"-1", 1},    {"x", 1}, {"50000", 20000}, {"99999999999999999999", 20000},
                      {"3px", 3}};
  for (const row& r : rows) {
    tool::handle<html::element> e = html::create_element(html::tag_id(html::tag::T_TD));
    if (r.text) e->attributes.set(html::symbol_v(html::ATTR_ROWSPAN), tool::ustring(tool::string(r.text)));
    EXPECT_EQ(html::table_span_of(e, html::ATTR_ROWSPAN), r.span) << (r.text ? r.text : "(none)");
  }
}

TEST_F(TableTest, AHostileTableStaysWithinBoundedMemory) {
  constexpr int64_t bound = html::block_table_body::max_slots;
  const std::string css = std::string(plain) + " td{height:2px}";
  // The slots the rows hold, each row's cell in its place (nothing lost)
  // and laid out below the ones before.
  auto check = [&](int rows, int cells_per_row) {
    const auto* d = body("b")->body_data();
    ASSERT_EQ(d->rows.size(), rows);
    int64_t slots = 0, cells = 0;
    int y = -1;
    for (const html::table_row& r : d->rows) {
      slots += r.cells.size();
      for (const html::table_cell_slot& s : r.cells)
        cells += s.el && s.el.ptr() != html::block_table_body::spanned_cell();
      EXPECT_GE(r.y, y);
      y = r.y;
    }
    EXPECT_GE(y, 2 * (rows - 2));
    EXPECT_EQ(cells, int64_t(rows) * cells_per_row);
    EXPECT_EQ(slots, d->held_slots);
    EXPECT_LE(slots, bound);
  };
  // Cells that ask for 20000 rows and columns each make no rows below the
  // markup's and cut the columns to what the grid's bound leaves.
  std::string rows;
  for (int i = 0; i < 4; ++i)
    rows += "<tr><td rowspan=20000 colspan=20000></td><td colspan=20000></td><td rowspan=20000></td></tr>";
  load(css, "<table><tbody id=b>" + rows + "</tbody></table>");
  check(4, 3);
  EXPECT_LE(int64_t(body("b")->body_data()->rows.size()) * body("b")->body_data()->column_count(), bound);

  // A first row 20000 columns wide over 3,000 rows of one cell: the rows
  // below keep the slots they use, not the table's width.
  rows = "<tr><td colspan=20000></td></tr>";
  for (int i = 0; i < 3000; ++i) rows += "<tr><td></td></tr>";
  load(css, "<table><tbody id=b>" + rows + "</tbody></table>");
  check(3001, 1);
  EXPECT_EQ(body("b")->body_data()->column_count(), 20000);
  EXPECT_EQ(body("b")->get_cell(3000, 0)->tag.val(), html::tag::T_TD);

  // The same cell spanning all the rows as well: covering them would pass
  // the bound, so the span is cut where it would, and said so.
  rows = "<tr><td id=big rowspan=20000 colspan=20000></td></tr>";
  for (int i = 0; i < 3000; ++i) rows += "<tr><td></td></tr>";
  load(css, "<table><tbody id=b>" + rows + "</tbody></table>");
  check(3001, 1);
  int r0 = 0, r1 = 0, c0 = 0, c1 = 0;
  ASSERT_TRUE(body("b")->get_cell_extent(el("big"), r0, r1, c0, c1));
  EXPECT_EQ(c1, 19999);
  EXPECT_LT(int64_t(r1 + 1) * 20000, bound);
  EXPECT_GT(r1, 100);
  const std::string out = v->debug_lines->text().c_str();
  EXPECT_NE(out.find("<td rowspan=20000 colspan=20000> is cut to " + std::to_string(r1 + 1) +
                     " x 20000 cells: a table section holds at most 4194304 cell slots"),
            std::string::npos)
      << out;
}

TEST_F(TableTest, GridQueries) {
  load(plain,
       "<table><thead id=h><tr><td id=H>h</td></tr></thead><tbody id=b><tr><td id=A rowspan=2><b id=in>x</b></td>"
       "<td id=B></td></tr><tr><td id=D></td></tr></tbody></table>");
  html::block_table_body* b = body("b");
  EXPECT_EQ(b->get_cell(0, 0), el("A"));
  EXPECT_EQ(b->get_cell(1, 0), nullptr);  // covered
  EXPECT_EQ(b->get_cell(1, 1), el("D"));
  EXPECT_EQ(b->get_cell(2, 0), nullptr);
  EXPECT_EQ(b->get_cell(0, 5), nullptr);
  int r0 = 0, r1 = 0, c0 = 0, c1 = 0;
  EXPECT_EQ(b->find_cell(1, 0, r0, r1, c0, c1), el("A"));
  EXPECT_EQ(r0, 0);
  EXPECT_EQ(r1, 1);
  EXPECT_EQ(c1, 0);
  // An element inside a cell answers that cell's extent; a cell of another
  // section none.
  ASSERT_TRUE(b->get_cell_extent(el("in"), r0, r1, c0, c1));
  EXPECT_EQ(r1, 1);
  EXPECT_FALSE(b->get_cell_extent(el("H"), r0, r1, c0, c1));
  int nr = 0, nc = 0;
  EXPECT_TRUE(b->get_dimensions(nr, nc));
  EXPECT_EQ(nr, 2);
  EXPECT_EQ(nc, 2);

  // In an anonymous section the rows' parent is the table.
  load(plain, "<table><tr><td id=A><i id=in>x</i></td><td id=B colspan=2></td></tr></table>");
  html::block_table_body* anon = static_cast<html::block_table_body*>(el("A")->layout_parent()->layout_parent());
  ASSERT_TRUE(anon->get_cell_extent(el("in"), r0, r1, c0, c1));
  EXPECT_EQ(c0, 0);
  ASSERT_TRUE(anon->get_cell_extent(el("B"), r0, r1, c0, c1));
  EXPECT_EQ(c0, 1);
  EXPECT_EQ(c1, 2);
}

// What a cell's width gives its column: a "*" weight, a percentage (in
// thousandths of a percent), or a fixed width (its preferred width).
TEST_F(TableTest, ColumnRequests) {
  struct row {
    const char* width;
    int weight, percent, max;
    bool fixed;
  };
  const row rows[] = {{"2*", 2000, -1, 0, false},    {"25%", 0, 25000, 0, false}, {"50.7%", 0, 50700, 0, false},
                      {"100%", 0, 100000, 0, false}, {"40px", 0, -1, 40, true},   {"auto", 0, -1, 0, false},
                      {"250%", 0, 100000, 0, false}};
  for (const row& r : rows) {
    load(plain, std::string("<table id=t style='width:400px'><tr><td style='width:") + r.width +
                    "'></td><td></td></tr></table>");
    const html::table_column& c = table("t").cols[0];
    EXPECT_EQ(c.weight.val(0), r.weight) << r.width;
    EXPECT_EQ(c.percent.val(-1), r.percent) << r.width;
    EXPECT_EQ(c.max.val(), r.max) << r.width;
    EXPECT_EQ(c.fixed, r.fixed) << r.width;
  }
  // Weights far beyond a wide table's space are held within 32 bits.
  std::string cells;
  for (int i = 0; i < 50; ++i) cells += "<td style='width:2000000*'></td>";
  load(plain, "<table id=t style='width:500px'><tr>" + cells + "</tr></table>");
  int sum = 0;
  for (const html::table_column& c : table("t").cols) {
    EXPECT_GE(c.width, 0);
    sum += c.width;
  }
  EXPECT_EQ(sum, 500);
}

TEST_F(TableTest, CollapsedCellEdgesAreHalved) {
  load("table{border-collapse:collapse;padding:0} td{padding:0;border:3px solid}",
       "<table id=t><tr><td style='width:50px'></td></tr></table>");
  EXPECT_EQ(table("t").cols[0].min.val(), 3);
  EXPECT_EQ(table("t").cols[0].max.val(), 53);
  load("table{border-spacing:0;padding:0} td{padding:0;border:3px solid}",
       "<table id=t><tr><td style='width:50px'></td></tr></table>");
  EXPECT_EQ(table("t").cols[0].max.val(), 56);
  // The table holds its halves of the outside edges, the larger one on the
  // left and at the top, and takes no padding; the cell the other halves.
  load("table{border-collapse:collapse;border:5px solid;padding:4px} td{padding:0}",
       "<table id=t><tr><td id=c></td></tr></table>");
  const html::layout_data& t = *el("t")->ldata;
  EXPECT_EQ(t.inner_border.left + t.outer_border.left, 3);
  EXPECT_EQ(t.inner_border.right + t.outer_border.right, 2);
  EXPECT_EQ(t.inner_border.top + t.outer_border.top, 3);
  EXPECT_EQ(t.inner_padding.left + t.outer_padding.left, 0);
  EXPECT_EQ(el("c")->ldata->offset_x(), 2);
  EXPECT_EQ(el("c")->ldata->outer_right_inset(), 3);
  EXPECT_EQ(html::block_table::border_spacing_x(v, el("t")), 0);
}

TEST_F(TableTest, FixedBodyIsMeasuredOnItsFirstShownRow) {
  const char* css = "table{border-spacing:0;padding:0;width:400px} td{padding:0}";
  const std::string rows =
      "<tr style='display:none'><td style='width:300px'></td></tr><tr><td id=a style='width:60px;height:20px'></td>"
      "<td></td></tr><tr><td style='width:200px;height:50px'></td><td id=z></td></tr>"
      "<tr><td></td><td style='height:80px'></td></tr>";
  load(css, "<table id=t fixedlayout><thead><tr><td style='width:10px'></td></tr></thead><tbody id=b>" + rows +
                "</tbody></table>");
  EXPECT_EQ(table("t").cols[0].max.val(), 60);
  for (const html::table_row& r : body("b")->body_data()->rows)
    if (r.row && !html::block_table_body::is_row_skipped(v, r)) {
      EXPECT_EQ(r.height, 20);
    }
  EXPECT_EQ(at("z").h, 20);
  // The flow asks for it as well.
  load(css, "<table id=t style='flow:table-fixed'><tbody id=b>" + rows + "</tbody></table>");
  EXPECT_EQ(el("t")->layout_type(), html::flow_table_fixed);
  EXPECT_EQ(table("t").cols[0].max.val(), 60);
  // Not fixed: every row counts.
  load(css, "<table id=t><tbody id=b>" + rows + "</tbody></table>");
  EXPECT_EQ(el("t")->layout_type(), html::flow_table);
  EXPECT_EQ(table("t").cols[0].max.val(), 200);
}

TEST_F(TableTest, RowHeights) {
  struct row {
    const char* why;
    const char* css;
    const char* cells;
    std::vector<int> heights;
  };
  const row rows[] = {
      {"rows of fixed heights share the free space by their heights",
       "",
       "<tr><td style='height:20px'></td></tr><tr><td style='height:30px'></td></tr>",
       {40, 60}},
      {"rows that take their height from their content take it before fixed rows",
       "",
       "<tr><td style='height:20px'></td></tr><tr><td><div style='height:30px'></div></td></tr>"
       "<tr><td style='height:30px'></td></tr>",
       {20, 50, 30}},
      {"two 1* rows share equally",
       "",
       "<tr><td style='height:1*'></td></tr><tr><td style='height:1*'></td></tr>",
       {50, 50}},
      {"0.1* rows take a tenth each",
       "",
       "<tr><td style='height:0.1*'></td></tr><tr><td style='height:0.1*'></td></tr>",
       {10, 10}},
      {"a percentage height fixes nothing: the other row stays",
       "",
       "<tr><td style='height:50%'></td></tr><tr><td style='height:10px'></td></tr>",
       {90, 10}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    load(std::string(plain) + " tbody{height:100px}" + r.css,
         std::string("<table><tbody id=b>") + r.cells + "</tbody></table>");
    const auto& d = *body("b")->body_data();
    ASSERT_EQ(d.rows.size(), int(r.heights.size()));
    int y = 0;
    for (int i = 0; i < d.rows.size(); ++i) {
      EXPECT_EQ(d.rows[i].height, r.heights[i]) << i;
      EXPECT_EQ(d.rows[i].y, y) << i;
      y += d.rows[i].height;
    }
  }
}

// A cell standing on the baseline moves down by the gap between its
// baseline and the row's; its height is only the least height of the row,
// so what it adds below the baseline is the depth of its content. A line
// here is a box of 10 x 15 pixels (its baseline at its bottom); the heights
// are what headless Chromium gives for the same tables.
TEST_F(TableTest, CellsOnTheBaselineAskTheirHeightOnlyAsTheRowsLeast) {
  struct row {
    const char* why;
    const char* cells;  // L stands for a line
    int height;
  };
  const row rows[] = {
      {"an empty cell of a height beside a line of the same height",
       "<td style='height:48px'>L</td><td style='height:48px'></td>", 48},
      {"a tall cell beside a cell whose padding moves the baseline down",
       "<td style='height:100px'>L</td><td style='padding-top:30px'>L</td>", 100},
      {"cells of their content's height: the lower baseline adds its drop",
       "<td>L</td><td style='padding-top:30px'>L</td>", 45},
      {"an empty cell of a height among lines", "<td>L</td><td style='height:48px'></td><td style='height:30px'>L</td>",
       48},
      {"a cell whose baseline is its block's bottom",
       "<td style='height:10px'>L</td><td style='height:40px'><div style='height:5px'></div></td>", 40},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    std::string cells = r.cells;
    for (size_t at; (at = cells.find('L')) != std::string::npos;)
      cells.replace(at, 1, "<span style='display:inline-block;width:10px;height:15px'></span>");
    load(std::string(plain) + " td{vertical-align:baseline;font-size:0;line-height:0}",
         "<table><tbody id=b><tr>" + cells + "</tr></tbody></table>");
    const auto& d = *body("b")->body_data();
    ASSERT_EQ(d.rows.size(), 1);
    EXPECT_EQ(d.rows[0].height, r.height);
  }
}

TEST_F(TableTest, RowSpanWithSpacing) {
  load("table{border-spacing:4px;padding:0} tbody{border-spacing:inherit} td{padding:0}",
       "<table><tbody id=b><tr><td id=A rowspan=2></td><td style='height:20px'></td></tr>"
       "<tr><td style='height:30px'></td></tr></tbody></table>");
  const auto& d = *body("b")->body_data();
  EXPECT_EQ(at("A").h, 54);
  EXPECT_EQ(d.rows[0].span_height, 54);
  EXPECT_EQ(d.rows[1].y, 24);
}

TEST_F(TableTest, ASkippedRowCountsNothingInASpan) {
  load(plain,
       "<table><tbody id=b><tr><td id=A rowspan=3></td><td style='height:20px'></td></tr>"
       "<tr id=gone style='position:absolute'><td style='height:500px'></td></tr>"
       "<tr><td style='height:30px'></td></tr></tbody></table>");
  EXPECT_EQ(at("A").h, 50);
  // A height the hidden row kept from an earlier pass counts nothing
  // either when the rows are placed again.
  html::block_table_body* b = body("b");
  auto& d = *b->body_data();
  d.rows[1].height = 500;
  d.layout_dim.y = -1;
  b->layout_height(v, d.dim.y);
  EXPECT_EQ(at("A").h, 50);
  EXPECT_EQ(d.rows[1].height, 0);
}

TEST_F(TableTest, ASpanningCellAfterASkippedLeadingRowIsMeasured) {
  // The leading row is skipped; its spanning cell is neither measured nor
  // counted, so the later spanning cell still raises its columns.
  load(plain,
       "<table id=t style='width:10px'><tbody><tr style='position:absolute'><td colspan=2 style='width:10px'></td></tr>"
       "<tr><td style='width:20px'></td><td style='width:20px'></td></tr>"
       "<tr><td colspan=2 style='width:300px'></td></tr></tbody></table>");
  const auto& cols = table("t").cols;
  EXPECT_GE(cols[0].max.val() + cols[1].max.val(), 300);
}

TEST_F(TableTest, RightToLeftCellsTakeTheirLastColumnsPlace) {
  load("table{border-spacing:0;padding:0;direction:rtl;width:300px} td{padding:0;width:100px}",
       "<table id=t><tr><td id=a></td><td id=b></td><td id=c></td></tr><tr><td id=d></td><td id=e "
       "colspan=2></td></tr></table>");
  const int left = at("t").x;
  EXPECT_EQ(at("a").x - left, 200);
  EXPECT_EQ(at("c").x - left, 0);
  EXPECT_EQ(at("e").x - left, 0);
  EXPECT_EQ(at("e").w, 200);
}

TEST_F(TableTest, TheWidthPassKeepsItsResultForTheSameWidth) {
  load(plain, "<table><tbody id=b><tr><td style='height:20px'></td></tr></tbody></table>");
  html::block_table_body* b = body("b");
  auto& d = *b->body_data();
  d.rows[0].min = 12345;
  const int w = d.dim.x;
  EXPECT_EQ(b->layout_width(v, w), 20);
  EXPECT_EQ(d.rows[0].min.val(), 12345);
}

TEST_F(TableTest, SmokeBoxes) {
  load(
      "table{border-spacing:0;padding:0} td{padding:0;width:100px;height:20px}",
      "<table id=t><tr id=r1><td id=a>a</td><td id=b>b</td></tr><tr id=r2><td id=c>c</td><td id=d>d</td></tr></table>");
  EXPECT_EQ(at("a"), (box{0, 0, 100, 20}));
  EXPECT_EQ(at("b"), (box{100, 0, 100, 20}));
  EXPECT_EQ(at("c"), (box{0, 20, 100, 20}));
  EXPECT_EQ(at("d"), (box{100, 20, 100, 20}));
  EXPECT_EQ(at("t"), (box{0, 0, 200, 40}));
}

}  // namespace

namespace {

struct TableHitTest : TableTest {
  html::block_table_body* b = nullptr;
  void SetUp() override {
    // Two columns of 100 and rows of 20 with 10 pixels between them.
    load("table{border-spacing:10px;padding:0} tbody{border-spacing:inherit} td{padding:0;width:100px;height:20px}",
         "<table><tbody id=b><tr id=r0><td id=A rowspan=2></td><td id=B></td></tr>"
         "<tr id=r1><td id=D></td></tr><tr id=r2><td id=E></td><td id=F></td></tr></tbody></table>");
    b = body("b");
  }
  std::string hit(point p, bool strict) {
    html::element* e = b->find_child_at(v, p, html::HIT_ANY, strict);
    return e ? std::string(tool::string(e->get_id_attr()).c_str()) : "null";
  }
};

TEST_F(TableHitTest, PointsFindTheirCells) {
  struct row {
    const char* why;
    point at;
    bool strict;
    const char* found;
  };
  const row rows[] = {
      {"on a cell", {150, 5}, false, "B"},
      {"in the spacing between two cells: the left one", {105, 5}, false, "A"},
      {"below the last row: the last row's cell", {50, 400}, false, "E"},
      {"right of the last column", {500, 45}, false, "D"},
      {"in the spacing below a row: the row above", {150, 24}, false, "B"},
      {"on a cell within the grown margin of the one above", {150, 35}, false, "D"},
      {"a cell spanning from an earlier row", {50, 45}, true, "A"},
      {"strictly over no cell: the row", {105, 5}, true, "r0"},
      {"strictly on a cell", {150, 35}, true, "D"},
  };
  for (const row& r : rows) EXPECT_EQ(hit(r.at, r.strict), r.found) << r.why;
}

TEST_F(TableHitTest, Navigation) {
  EXPECT_EQ(b->row_count(), 3);
  EXPECT_EQ(b->column_count(), 2);
  int row = -1;
  EXPECT_TRUE(b->row_at(v, -5, row));
  EXPECT_EQ(row, 0);
  EXPECT_TRUE(b->row_at(v, 1000, row));
  EXPECT_EQ(row, 2);
  EXPECT_TRUE(b->row_at(v, 75, row));
  EXPECT_EQ(row, 2);
  int column = -1;
  EXPECT_TRUE(b->first_row(v, 150, column));
  EXPECT_EQ(column, 1);
  EXPECT_FALSE(b->first_row(v, 500, column));
  tool::array<tool::handle<html::element>> cells;
  b->row_elements(1, cells);
  ASSERT_EQ(cells.size(), 1);  // the covered slot is left out
  EXPECT_EQ(cells[0].ptr(), el("D"));
  cells.clear();
  b->column_elements(0, cells);
  EXPECT_EQ(cells.size(), 2);  // A and E
  gool::geom::range_t<int> range;
  EXPECT_TRUE(b->row_y_range(1, range));
  EXPECT_EQ(range.start, 30);
  EXPECT_EQ(range.end, 50);
  EXPECT_FALSE(b->row_y_range(3, range));
  EXPECT_TRUE(b->column_x_range(v, 1, range));
  EXPECT_EQ(range.start, 110);
  EXPECT_FALSE(b->column_x_range(v, 2, range));
  EXPECT_EQ(b->item_at(1, 1), el("D"));
}

// A caret position for a point anywhere over the table lands in a cell's
// text: beside the table on the nearest cell of the row, in the spacing
// on the left cell, below the rows in the last row.
TEST_F(TableTest, CaretPositionsFromPointsLandInCells) {
  const dravin_test::fixed_analyzer_scope shaper;  // 10 pixels a character
  load(
      "table{border-spacing:10px;padding:0;margin-left:50px} tbody{border-spacing:inherit} "
      "td{padding:0;width:100px;height:20px}",
      "<table id=t><tbody id=b><tr><td id=A>alpha</td><td id=B>beta</td></tr>"
      "<tr><td id=C>gamma</td><td id=D>delta</td></tr></tbody></table>");
  struct row {
    const char* why;
    const char* asked;
    point at;  // in the asked element's own coordinates
    const char* cell;
    int pos;
    bool after;
  };
  const row rows[] = {
      {"left of the table, first row", "t", {-40, 15}, "A", 0, false},
      {"right of the table, second row", "t", {400, 45}, "D", 4, true},
      {"in the spacing between two cells: the left one", "b", {105, 5}, "A", 4, true},
      {"below the last row", "b", {5, 400}, "C", 0, false},
      {"on a cell", "b", {156, 35}, "D", 4, true},
      {"left of the table, second row", "t", {-40, 45}, "C", 0, false},
      {"right of the table, first row", "t", {400, 5}, "B", 3, true},
      {"in the spacing left of the first column", "b", {-5, 35}, "C", 0, false},
  };
  for (const row& r : rows) {
    const html::bookmark b = el(r.asked)->position_at(v, r.at, false);
    EXPECT_TRUE(b.valid()) << r.why;
    if (!b.valid()) continue;
    bool inside = false;
    for (const html::node* n = b.node.ptr(); n && !inside; n = n->parent_element()) inside = n == el(r.cell);
    EXPECT_TRUE(inside) << r.why;
    EXPECT_EQ(b.pos.val(), r.pos) << r.why;
    EXPECT_EQ(b.after, r.after) << r.why;
  }
}

TEST_F(TableTest, TheFirstRowReachingAPointFollowsTheTallestSpan) {
  // A spans five rows: the rows' own bottoms are 100, 40, 60, 80, 100, not
  // in order; the search goes by their running maximum.
  std::string rows = "<tr><td id=A rowspan=5 style='width:50px'></td><td style='height:20px'></td></tr>";
  for (int i = 0; i < 4; ++i) rows += "<tr><td style='height:20px'></td></tr>";
  load(plain, "<table><tbody id=b>" + rows + "</tbody></table>");
  html::block_table_body* b = body("b");
  EXPECT_EQ(b->body_data()->rows[0].span_height, 100);
  EXPECT_EQ(b->first_visible_row(50), 0);
  EXPECT_EQ(b->first_visible_row(-10), 0);
  EXPECT_EQ(b->first_visible_row(5000), 0);
  EXPECT_EQ(b->find_child_at(v, point(10, 70), html::HIT_ANY, true), el("A"));
}

// The fill colours of a drawing, as "r,g,b" of every fill_rect.
std::vector<std::string> fills(const dravin_test::recording_graphics& gx) {
  std::vector<std::string> out;
  for (const std::string& c : gx.calls("fill_rect ")) {
    const std::string rgba = c.substr(10, c.find(' ', 10) - 10);
    out.push_back(rgba.substr(0, rgba.rfind(',')));
  }
  return out;
}

TEST_F(TableTest, OnlyTheVisibleRowsAreDrawn) {
  std::string rows;
  for (int i = 0; i < 200; ++i)
    rows += "<tr><td style='height:10px;background:rgb(" + std::to_string(i) + ",0,7)'></td></tr>";
  load(plain, "<table><tbody id=b>" + rows + "</tbody></table>");
  tool::handle<dravin_test::recording_graphics> gx = new dravin_test::recording_graphics;
  {
    const gool::graphics::layer_guard clip(gx, gool::recti(0, 1000, 800, 1210));
    body("b")->draw_content(v, gx, point(), html::DRAW_IN_FLOW);
  }
  std::vector<std::string> want;
  for (int i = 100; i <= 120; ++i) want.push_back(std::to_string(i) + ",0,7");
  EXPECT_EQ(fills(*gx), want);
}

// The collapsing rules, one conflict at a time: hidden wins over all,
// none loses to all, then the wider border, the stronger style, the nearer
// owner, the one met first.
TEST(CollapsedBorders, TheWinnerOfAnEdge) {
  using cb = html::collapsed_border;
  auto b = [](int width, html::kw::border_style style, int rank, uint8_t tag) {
    cb x;
    x.width = width;
    x.style = int(style);
    x.rank = rank;
    x.color = gool::argb(tag, 0, 0, 255);
    return x;
  };
  using st = html::kw::border_style;
  struct row {
    cb a, b;
    int winner;  // the red channel of the winner
    const char* why;
  } rows[] = {
      {b(0, st::hidden, cb::TABLE, 1), b(9, st::solid, cb::CELL, 2), 1, "hidden wins, however wide the other"},
      {b(9, st::solid, cb::CELL, 1), b(0, st::hidden, cb::TABLE, 2), 2, "from either side"},
      {b(9, st::none, cb::CELL, 1), b(1, st::dotted, cb::TABLE, 2), 2, "none loses to anything"},
      {b(2, st::solid, cb::CELL, 1), b(3, st::dotted, cb::TABLE, 2), 2, "the wider wins"},
      {b(3, st::dashed, cb::CELL, 1), b(3, st::double_, cb::TABLE, 2), 2, "double is stronger than dashed"},
      {b(3, st::inset, cb::CELL, 1), b(3, st::ridge, cb::ROW, 2), 2, "ridge is stronger than inset"},
      {b(3, st::solid, cb::ROW, 1), b(3, st::solid, cb::CELL, 2), 2, "a cell's is nearer than its row's"},
      {b(3, st::solid, cb::CELL, 1), b(3, st::solid, cb::CELL, 2), 1, "between equals, the one met first"},
      {b(0, st::solid, cb::CELL, 1), b(0, st::none, cb::CELL, 2), 1, "no border at all either way"},
  };
  for (const row& r : rows) EXPECT_EQ(html::collapsed_winner(r.a, r.b).color.r, r.winner) << r.why;
}

// Collapsed borders laid out: each box holds half of the winner on each
// side (the one left or above the larger half), the table its halves of
// the outside edges, and every row draws its cells' winners after its
// background, the table's border beside a shaded row included.
TEST_F(TableTest, CollapsedBordersAreSharedAndDrawnOverTheRows) {
  load(
      "table{border-collapse:collapse;border:4px solid rgb(0,0,9)} td{padding:0;border:1px solid rgb(0,0,1);"
      "width:20px;height:10px}",
      "<table id=t><tbody id=b><tr style='background:rgb(7,7,7)'><td id=a></td>"
      "<td id=c style='border-left:3px solid rgb(0,0,3)'></td></tr><tr><td id=d></td><td id=e></td></tr>"
      "</tbody></table>");
  // a: 2 of the table's 4 on the left, 2 of c's 3 on the right (the larger
  // half, a is left of the edge); c: the other 1 on its left, 2 of the
  // table's 4 on its right. d takes its column's width, as wide as a.
  EXPECT_EQ(at("a").x - at("t").x, 2);
  EXPECT_EQ(at("a").w, 2 + 20 + 2);
  EXPECT_EQ(at("c").x, at("a").x + at("a").w);
  EXPECT_EQ(at("c").w, 1 + 20 + 2);
  EXPECT_EQ(at("d").w, at("a").w);
  // The table: 2 of the 4-pixel border each side inside its box.
  EXPECT_EQ(at("t").w, 2 + 24 + 23 + 2);
  tool::handle<dravin_test::recording_graphics> gx = new dravin_test::recording_graphics;
  body("b")->draw_content(v, gx, point(), html::DRAW_IN_FLOW);
  const std::vector<std::string> got = fills(*gx);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0], "7,7,7") << "the row's background first";
  EXPECT_NE(std::find(got.begin() + 1, got.end(), "0,0,9"), got.end()) << "the table's border over it";
  EXPECT_NE(std::find(got.begin(), got.end(), "0,0,3"), got.end()) << "the wider cell border";
}

// A table the layout makes around table parts written in a block takes the
// block's border model and spacing, as a table written there would: with
// collapsed borders neighbouring cells share one border (their pitch is
// the content plus one border), apart they keep both and the spacing
// between them. The expected pitches come from the sizes alone.
TEST_F(TableTest, AMadeTableTakesItsBlocksBorderModel) {
  const int content_w = 20, content_h = 10, edge = 4, spacing = 6;
  const char* cells = "<div class=c id=a></div><div class=c id=b></div>";
  const char* row2 = "<div class=c id=d></div><div class=c id=e></div>";
  struct row {
    const char* what;
    const char* wrapper;
    std::string inside;
    bool collapsed;
    bool two_rows;
  };
  const std::string r1 = std::string("<div class=r>") + cells + "</div>";
  const std::string r2 = std::string("<div class=r>") + row2 + "</div>";
  const row rows[] = {
      {"rows in a float", "float:left;border-collapse:collapse", r1 + r2, true, true},
      {"sections in a float", "float:left;border-collapse:collapse",
       "<div class=h>" + r1 + "</div><div class=g>" + r2 + "</div>", true, true},
      {"bare cells in a block", "border-collapse:collapse", cells, true, false},
      {"rows apart with the block's spacing", "float:left;border-spacing:6px", r1 + r2, false, true},
      {"sections apart with the block's spacing", "float:left;border-spacing:6px",
       "<div class=h>" + r1 + "</div><div class=g>" + r2 + "</div>", false, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    load(
        ".c{display:table-cell;padding:0;width:20px;height:10px;border:4px solid} .r{display:table-row} "
        ".h{display:table-header-group} .g{display:table-row-group}",
        std::string("<div id=w style='") + r.wrapper + "'>" + r.inside + "</div>");
    const int pitch_x = r.collapsed ? content_w + edge : content_w + 2 * edge + spacing;
    const int pitch_y = r.collapsed ? content_h + edge : content_h + 2 * edge + spacing;
    EXPECT_EQ(at("b").x - at("a").x, pitch_x);
    if (r.two_rows) {
      EXPECT_EQ(at("d").y - at("a").y, pitch_y);
      EXPECT_EQ(at("e").x - at("d").x, pitch_x);
    }
  }
}

// Borders that tie but for their colours: the one of the cell to the left,
// or above, wins the edge, and both cells that draw the edge draw it. The
// red sides meet only the green ones of the cells before them.
TEST_F(TableTest, ATieOfCollapsedBordersGoesToTheCellLeftOrAbove) {
  load("table{border-collapse:collapse} td{padding:0;width:20px;height:10px;border:2px solid rgb(0,1,0)}",
       "<table><tbody id=b><tr><td></td><td style='border-left-color:rgb(9,0,0)'></td></tr>"
       "<tr><td style='border-top-color:rgb(9,0,0)'></td>"
       "<td style='border-top-color:rgb(9,0,0);border-left-color:rgb(9,0,0)'></td></tr></tbody></table>");
  tool::handle<dravin_test::recording_graphics> gx = new dravin_test::recording_graphics;
  body("b")->draw_content(v, gx, point(), html::DRAW_IN_FLOW);
  const std::vector<std::string> got = fills(*gx);
  EXPECT_EQ(std::count(got.begin(), got.end(), "0,1,0"), 16) << "four sides of four cells";
  EXPECT_EQ(std::count(got.begin(), got.end(), "9,0,0"), 0);
}

// A caption lies above the table's border box and the table's box holds
// it: the border is drawn around the sections only.
TEST_F(TableTest, ACaptionLiesOutsideTheBorder) {
  load(
      "table{border:3px solid rgb(0,0,5);border-spacing:0} td{padding:0;width:50px;height:10px} "
      "caption{height:20px}",
      "<table id=t><caption id=c>c</caption><tr><td id=a></td></tr></table>");
  EXPECT_EQ(at("c").y, at("t").y);
  EXPECT_EQ(at("c").w, at("t").w);
  EXPECT_EQ(at("a").y, at("t").y + 20 + 3);
  EXPECT_EQ(at("t").h, 20 + 3 + 10 + 3);
  tool::handle<dravin_test::recording_graphics> gx = new dravin_test::recording_graphics;
  html::element* t = el("t");
  t->draw_border(v, gx, t->ldata->pos);
  int top = 1 << 30;
  for (const std::string& c : gx->calls("fill_rect 0,0,5")) {
    int x1 = 0, y1 = 0;
    std::sscanf(c.c_str() + c.find(' ', 10) + 1, "%d,%d", &x1, &y1);
    top = std::min(top, y1);
  }
  EXPECT_EQ(top, at("t").y + 20) << "the border starts below the caption";
}

TEST_F(TableTest, PositionedCellsAreLeftToTheStackingContextAndOutlinesComeLast) {
  load(plain,
       "<table><tbody id=b><tr><td style='height:10px;width:50px;background:rgb(1,0,0);outline:2px solid "
       "rgb(9,9,9)'></td>"
       "<td style='height:10px;width:50px;background:rgb(2,0,0);position:relative'></td>"
       "<td style='height:10px;width:50px;background:rgb(3,0,0);visibility:hidden'></td>"
       "<td style='height:10px;width:50px;background:rgb(4,0,0)'></td></tr></tbody></table>");
  tool::handle<dravin_test::recording_graphics> gx = new dravin_test::recording_graphics;
  body("b")->draw_content(v, gx, point(), html::DRAW_IN_FLOW);
  const std::vector<std::string> got = fills(*gx);
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got[0], "1,0,0");
  EXPECT_EQ(got[1], "4,0,0");
  // The outline's four sides after every cell.
  for (size_t i = 2; i < got.size(); ++i) EXPECT_EQ(got[i], "9,9,9");
  EXPECT_EQ(got.size(), 6u);

  // Without an outline there is no second pass.
  load(plain, "<table><tbody id=b><tr><td style='height:10px;background:rgb(1,0,0)'></td></tr></tbody></table>");
  tool::handle<dravin_test::recording_graphics> plain_gx = new dravin_test::recording_graphics;
  body("b")->draw_content(v, plain_gx, point(), html::DRAW_IN_FLOW);
  EXPECT_EQ(fills(*plain_gx), std::vector<std::string>{"1,0,0"});
}

TEST_F(TableTest, ARowDrawsItsOwnCells) {
  load(plain,
       "<table><tbody><tr id=r0><td style='height:10px;background:rgb(1,0,0)' rowspan=2></td>"
       "<td style='height:10px;background:rgb(2,0,0)'></td></tr>"
       "<tr id=r1><td style='height:10px;background:rgb(3,0,0)'></td></tr>"
       "<tr id=hid style='visibility:hidden'><td style='height:10px;background:rgb(5,0,0)'></td></tr></tbody></table>");
  tool::handle<dravin_test::recording_graphics> gx = new dravin_test::recording_graphics;
  el("r1")->draw_content(v, gx, point(), html::DRAW_IN_FLOW);
  EXPECT_EQ(fills(*gx), std::vector<std::string>{"3,0,0"});
  gx = new dravin_test::recording_graphics;
  el("hid")->draw_content(v, gx, point(), html::DRAW_IN_FLOW);
  EXPECT_TRUE(fills(*gx).empty());
  gx = new dravin_test::recording_graphics;
  el("r0")->draw_content(v, gx, point(), html::DRAW_IN_FLOW);
  EXPECT_EQ(fills(*gx), (std::vector<std::string>{"1,0,0", "2,0,0"}));
}

// A selection that records the marks it is asked to draw and lays a
// visible mark over selected cells.
struct marking_selection : html::selection_ctx {
  struct mark {
    html::element* el;
    box area;
  };
  std::vector<mark> marks;
  bool draw_marker(html::view*, gool::graphics*, const html::selection_marker& m) override {
    EXPECT_EQ(m.kind, html::MARKER_ROW_CORNER);
    marks.push_back({m.el, box{m.area.p1.x, m.area.p1.y, m.area.width(), m.area.height()}});
    return true;
  }
  gool::argb element_selection_color(html::view*) override { return gool::argb(8, 8, 8, 255); }
};

const char* two_rows =
    "<table><tbody id=b><tr id=r0><td style='height:20px;width:50px;background:rgb(1,0,0)'></td>"
    "<td style='height:20px;width:50px;background:rgb(2,0,0)'></td></tr>"
    "<tr id=r1><td style='height:20px;width:50px;background:rgb(3,0,0)'></td>"
    "<td style='height:20px;width:50px;background:rgb(4,0,0)'></td></tr></tbody></table>";

// A row selected as a unit gets a font-sized square at its top-left
// corner, or at its bottom-right one when the caret ends the section; the
// pass that draws it runs even without outlines.
TEST_F(TableTest, ARowSelectedAsAUnitIsMarkedAtACorner) {
  load(plain, two_rows);
  html::element* b = el("b");
  tool::handle<marking_selection> sel = new marking_selection;
  v->selection = sel.ptr();
  const struct {
    const char* what;
    int row;
    bool at_end;
    box area;
  } rows[] = {
      {"first row", 0, false, box{0, 0, 16, 16}},
      {"last row, caret at the section's end", 1, true, box{84, 24, 16, 16}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    sel->marks.clear();
    sel->select(v, html::bookmark(b, r.row, true), html::bookmark(b, r.row, false));
    ASSERT_EQ(sel->update_kind(v), html::SELECTION_ELEMENT);
    EXPECT_EQ(sel->caret.at_end(), r.at_end);
    tool::handle<dravin_test::recording_graphics> gx = new dravin_test::recording_graphics;
    body("b")->draw_content(v, gx, point(), html::DRAW_IN_FLOW);
    ASSERT_EQ(sel->marks.size(), 1u);
    EXPECT_EQ(sel->marks[0].el, b->children[r.row].ptr());
    EXPECT_EQ(sel->marks[0].area, r.area);
    // The cells are drawn once, the mark changes no fill.
    EXPECT_EQ(fills(*gx), (std::vector<std::string>{"1,0,0", "2,0,0", "3,0,0", "4,0,0"}));
  }
  // A cell selected as a unit is no row: no mark.
  sel->marks.clear();
  html::element* cell =
      b->children[0].ptr()->is_element() ? static_cast<html::element*>(b->children[0].ptr()) : nullptr;
  ASSERT_NE(cell, nullptr);
  sel->select(v, html::bookmark(cell, 0, true), html::bookmark(cell, 0, false));
  ASSERT_EQ(sel->update_kind(v), html::SELECTION_ELEMENT);
  tool::handle<dravin_test::recording_graphics> gx = new dravin_test::recording_graphics;
  body("b")->draw_content(v, gx, point(), html::DRAW_IN_FLOW);
  EXPECT_TRUE(sel->marks.empty());
  v->selection = nullptr;
}

// Dragging from one cell to another marks the block between "selected",
// cells spanning into it included, and the section lays the selection's
// mark over each; moving back clears them.
TEST_F(TableTest, ACellBlockSelectionMarksItsCells) {
  load(plain,
       "<table><tbody id=b><tr><td id=a style='height:20px;width:50px'>a</td>"
       "<td id=s rowspan=2 style='width:50px'>s</td><td id=c style='width:50px'>c</td></tr>"
       "<tr><td id=d style='height:20px'>d</td><td id=e>e</td></tr>"
       "<tr><td id=f style='height:20px'>f</td><td id=g>g</td><td id=h>h</td></tr></tbody></table>");
  tool::handle<marking_selection> sel = new marking_selection;
  v->selection = sel.ptr();
  auto in = [&](const char* id) { return html::bookmark(el(id)->children[0], 0, false); };
  auto selected = [&]() {
    std::string out;
    for (const char* id : {"a", "s", "c", "d", "e", "f", "g", "h"})
      if (el(id)->has_state(html::ui_state(html::STATE_SELECTED))) out += id;
    return out;
  };
  // From a (row 0, column 0) to d (row 1, column 0) the block is one
  // column wide; from a to e it takes s, spanning rows 0-1, with it.
  sel->select(v, in("d"), in("a"));
  ASSERT_EQ(sel->update_kind(v), html::SELECTION_CELLS);
  EXPECT_EQ(selected(), "ad");
  sel->select(v, in("e"), in("a"));
  ASSERT_EQ(sel->update_kind(v), html::SELECTION_CELLS);
  EXPECT_EQ(sel->table.ptr(), el("b"));
  EXPECT_EQ(sel->columns, std::make_pair(0, 2));
  EXPECT_EQ(selected(), "ascde");
  tool::handle<dravin_test::recording_graphics> gx = new dravin_test::recording_graphics;
  body("b")->draw_content(v, gx, point(), html::DRAW_IN_FLOW);
  int marks = 0;
  for (const std::string& f : fills(*gx)) marks += f == "8,8,8";
  EXPECT_EQ(marks, 5);
  // Back to one cell: no block, no marks.
  sel->select(v, in("a"), in("a"));
  EXPECT_EQ(sel->update_kind(v), html::SELECTION_CARET);
  EXPECT_EQ(selected(), "");
  gx = new dravin_test::recording_graphics;
  body("b")->draw_content(v, gx, point(), html::DRAW_IN_FLOW);
  for (const std::string& f : fills(*gx)) EXPECT_NE(f, "8,8,8");

  // The block is the one the section placed: a span past the last row is
  // cut to the rows there are.
  load(plain,
       "<table><tbody id=b><tr><td id=a rowspan=9 style='height:20px'>a</td><td id=c>c</td></tr>"
       "<tr><td id=d style='height:20px'>d</td></tr></tbody></table>");
  sel->select(v, in("d"), in("a"));
  ASSERT_EQ(sel->update_kind(v), html::SELECTION_CELLS);
  EXPECT_EQ(sel->rows, std::make_pair(0, 1));
  EXPECT_EQ(sel->columns, std::make_pair(0, 1));
  EXPECT_EQ(sel->selected.size(), 3);
  v->selection = nullptr;
}

// The section's remeasure is its table's, and a change of its extent
// queues its table for a new measure.
TEST_F(TableTest, TheSectionHandsRemeasuringToItsTable) {
  load(plain, two_rows);
  html::element* t = el("b")->parent_element();
  ASSERT_TRUE(t->is_table());
  const box was = at("b");
  EXPECT_FALSE(body("b")->remeasure(v, false));  // nothing changed
  EXPECT_EQ(at("b"), was);
  v->take_updates();
  el("b")->on_extent_changed(v);
  const auto queued = v->take_updates();
  ASSERT_EQ(queued.size(), 1);
  EXPECT_EQ(queued[0].e.ptr(), t);
  EXPECT_EQ(queued[0].kind, html::UPDATE_RESIZE);
}

// Placing a section's positioned cells where they were not before changes
// the section's extent, which queues its table; placing them again where
// they stand queues nothing.
TEST_F(TableTest, PositionedCellsThatMoveQueueTheTable) {
  load(plain,
       "<table id=t><tbody id=b style=\"position:relative;z-index:0\"><tr><td id=c "
       "style=\"position:relative;top:4px\">x</td></tr></tbody></table>");
  const auto first = v->take_updates();
  EXPECT_TRUE(std::any_of(first.begin(), first.end(),
                          [&](const auto& u) { return u.e.ptr() == el("t") && u.kind == html::UPDATE_RESIZE; }));
  html::element* b = el("b");
  ASSERT_TRUE(b->ldata->zctx_has_items());
  EXPECT_FALSE(b->ldata->zctx().place_positioned_of(v, b));
  EXPECT_EQ(v->take_updates().size(), 0);
}

}  // namespace
