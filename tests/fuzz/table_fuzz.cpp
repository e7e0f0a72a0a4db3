// Fuzz target of table markup: the input bytes are read as a document in a
// headless view and laid out at three widths (wide, narrow, none); every
// table section's grid is then asked everything navigation and editing ask
// of it (dimensions, cells, covering cells, extents, rows and columns with
// their ranges, the row and column under a point), points across the page
// are hit-tested and turned into caret positions, the page is drawn into a
// recording graphics, and a row is taken out and a span changed before it
// is laid out again. Every outcome must be a laid-out tree and diagnostics.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_block_table_body.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"
#include "tests/support/fuzz_checks.h"
#include "tests/support/recording_graphics.h"

namespace {

using point = gool::geom::point_t<int>;

// The headless view that answers the page with the bytes under test and
// keeps no diagnostics.
class fuzz_view : public html::headless_view {
 public:
  explicit fuzz_view(tool::slice<unsigned char> bytes) : headless_view(html::sizei(800, 600)), bytes(bytes) {}
  bool is_debug_mode() override { return false; }
  void output(uint32_t, uint32_t, tool::slice<char16_t>) override {}
  bool serve(html::request* rq) override {
    rq->view = this;
    rq->data.clear();
    rq->data.push(bytes);
    rq->status = 200;
    rq->done.store(1);
    return true;
  }
  tool::slice<unsigned char> bytes;
};

void setup() {
  dravin_test::fuzz_checks();
  // Every failed check but "false" ends the run.
  tool::set_assert_hook([](const char* expr, const char* file, unsigned line) {
    if (std::strcmp(expr, "false") == 0) return;
    std::fprintf(stderr, "check failed: %s (%s:%u)\n", expr, file, line);
    std::abort();
  });
  html::names_and_styles_init(true);
}

void lay_out(html::view* v, html::document* d, int width) {
  d->ensure_subtree_styles(v);
  d->set_height(v, d->set_width(v, width));
}

// The sections of the tree, in document order (at most `limit`).
void sections_of(html::element* e, tool::array<tool::handle<html::element>>& out, int limit) {
  for (html::element* c = e->first_element_child(); c && out.size() < limit; c = c->next_element_sibling()) {
    if (c->is_table_body()) out.push(c);
    sections_of(c, out, limit);
  }
}

// Everything the grid answers, over a bounded corner of it.
void ask_grid(html::view* v, html::block_table_body* b) {
  int rows = 0, columns = 0;
  b->get_dimensions(rows, columns);
  const int nr = rows < 24 ? rows : 24, nc = columns < 24 ? columns : 24;
  for (int r = -1; r <= nr; ++r) {
    tool::array<tool::handle<html::element>> row;
    b->row_elements(r, row);
    gool::geom::range_t<int> yr;
    b->row_y_range(r, yr);
    for (int c = -1; c <= nc; ++c) {
      html::element* cell = b->get_cell(r, c);
      int r0 = 0, r1 = 0, c0 = 0, c1 = 0;
      html::element* cover = b->find_cell(r, c, r0, r1, c0, c1);
      if (cell) b->get_cell_extent(cell, r0, r1, c0, c1);
      if (cover) b->get_cell_extent(cover, r0, c0);
      if (r == 0) {
        tool::array<tool::handle<html::element>> column;
        b->column_elements(c, column);
        gool::geom::range_t<int> xr;
        b->column_x_range(v, c, xr);
      }
    }
  }
  // Points across the section: fewer over a grid of millions of slots,
  // whose searches walk every slot.
  const int steps = int64_t(rows) * columns > 100000 ? 2 : 6;
  const gool::geom::size_t<int> dim = b->dim();
  for (int y = -8; y <= dim.y + 8; y += 1 + dim.y / steps) {
    int row = 0, column = 0;
    b->row_at(v, y, row);
    b->first_row(v, y, column);
    b->first_visible_row(y);
    for (int x = -8; x <= dim.x + 8; x += 1 + dim.x / steps) {
      b->find_child_at(v, point(x, y), html::HIT_ANY, true);
      b->find_child_at(v, point(x, y), html::HIT_ANY, false);
      // Caret positions are asked for points inside the box, as the
      // engine's callers do.
      if (x >= 0 && y >= 0 && x < dim.x && y < dim.y) b->position_at(v, point(x, y), false);
    }
  }
}

void ask_page(html::view* v, html::document* d) {
  tool::array<tool::handle<html::element>> sections;
  sections_of(d, sections, 16);
  for (const tool::handle<html::element>& s : sections) ask_grid(v, static_cast<html::block_table_body*>(s.ptr()));
  const gool::geom::size_t<int> dim = d->dim();
  for (int y = 0; y < dim.y && y < 4000; y += 1 + dim.y / 8)
    for (int x = 0; x < dim.x && x < 4000; x += 1 + dim.x / 8) {
      d->find_element_at(v, point(x, y), html::HIT_POINTER, html::HIT_NEAREST);
      d->position_at(v, point(x, y), true);
    }
  tool::handle<dravin_test::recording_graphics> gx = new dravin_test::recording_graphics;
  d->draw(v, gx, point(), html::DRAW_IN_FLOW);
}

// The first element of a tag below `e`, in document order.
html::element* first_of(html::element* e, int tag) {
  for (html::element* c = e->first_element_child(); c; c = c->next_element_sibling()) {
    if (c->tag.val() == tag) return c;
    if (html::element* found = first_of(c, tag)) return found;
  }
  return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (setup(), true);
  (void)ready;
  tool::handle<fuzz_view> v = new fuzz_view(tool::slice<unsigned char>(data, uint32_t(size)));
  if (!v->load_file(tool::string("table.htm"))) return 0;
  tool::handle<html::document> d = v->doc();
  if (!d) return 0;
  for (int width : {800, 37, 0}) {
    lay_out(v, d, width);
    ask_page(v, d);
  }
  // Edits of a laid-out table: a span changed, a row taken out.
  if (html::element* cell = first_of(d, html::tag::T_TD))
    cell->attributes.set(html::symbol_v(html::ATTR_COLSPAN), tool::ustring(u"3"));
  if (html::element* row = first_of(d, html::tag::T_TR)) row->detach(true, v);
  d->drop_layout_tree(v, true);
  lay_out(v, d, 300);
  ask_page(v, d);
  d->release_context(v);
  return 0;
}
