// Image maps: the areas an image-map statement declares (a table of item
// lists and the areas or the rejection they give), the source chosen for
// the display resolution, and fragments measured, copied and drawn from
// their map's source.
#include "engine/html/resources/html_image_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/html/dom/html_document.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/html/view/html_view_registry.h"

namespace {

// A source of a fixed size that records the source areas it is drawn from.
struct source_image : gool::image {
  explicit source_image(gool::sizei d) : size(d) {}
  gool::sizei dimension() const override { return size; }
  bool draw(gool::graphics*, const gool::recti&, const gool::recti& src, uint8_t) override {
    drawn.push_back(src);
    return true;
  }
  gool::sizei size;
  std::vector<gool::recti> drawn;
};

tool::value item(const char16_t* name, std::vector<int> numbers = {}) {
  tool::value v = tool::value::make_array(int(numbers.size() + 1));
  tool::array_value* a = v.get_array();
  a->elements[0] = tool::value(tool::ustring(name));
  for (size_t i = 0; i < numbers.size(); ++i) a->elements[int(i) + 1] = tool::value(numbers[i]);
  return v;
}

std::string text(const gool::recti& r) {
  return "(" + std::to_string(r.p1.x) + "," + std::to_string(r.p1.y) + "," + std::to_string(r.p2.x) + "," +
         std::to_string(r.p2.y) + ")";
}

struct ImageMapTest : ::testing::Test {
  tool::handle<html::document> d = new html::document(tool::string("file:///site/page.htm"), html::tag::T_HTML);
  tool::handle<html::headless_view> v = new html::headless_view(html::sizei(400, 300));

  html::image_map_definition grid(int cols, int rows, std::vector<tool::value> items) {
    html::image_map_definition def;
    def.name = u"icons";
    def.cols = cols;
    def.rows = rows;
    for (const tool::value& i : items) def.items.push(i);
    return def;
  }
  // The map filed under "icons" with one source of that size.
  html::image_map* loaded(html::image_map_definition def, gool::sizei size) {
    def.sources.push({tool::string("icons.png"), 0});
    if (!d->load_image_map(def)) return nullptr;
    tool::handle<html::image_map> m;
    d->image_maps.find(tool::ustring(u"icons"), m);
    m->irefs[0].image.set_image(new source_image(size));
    return m;
  }
};

TEST_F(ImageMapTest, AreasOfTheItems) {
  struct row {
    int cols, rows;
    std::vector<tool::value> items;
    const char16_t* name;
    const char* area;  // in cells; nullptr: the statement is rejected
    const char* why;
  };
  const row rows[] = {
      {4, 2, {item(u"a"), item(u"b"), item(u"c")}, u"c", "(2,0,3,1)", "plain items take the next cells"},
      {4, 2, {item(u"a"), item(u"d", {1, 2}), item(u"e")}, u"d", "(0,1,1,2)", "column 1, row 2"},
      {4, 2, {item(u"a"), item(u"d", {1, 2}), item(u"e")}, u"e", "(1,1,2,2)", "the plain item after it"},
      {4, 2, {item(u"h", {8})}, u"h", "(3,1,4,2)", "cell number 8 is the last"},
      {4, 2, {item(u"h", {9})}, nullptr, nullptr, "cell number 9 is outside"},
      {4, 2, {item(u"h", {0})}, nullptr, nullptr, "cell number 0 wraps far outside"},
      {4, 2, {item(u"w", {4, 1, 2, 1})}, nullptr, nullptr, "a span past the last column"},
      {4, 2, {item(u"w", {1, 1, 0, 1})}, nullptr, nullptr, "width 0"},
      {4, 2, {item(u"w", {1, 1, 2, 0})}, nullptr, nullptr, "height 0"},
      {4, 2, {item(u"w", {2, 1, 3, 2})}, u"w", "(1,0,4,2)", "a span to the grid's corner"},
      {0, -3, {item(u"a")}, u"", "(0,0,1,1)", "cells of 0 or below count as 1"},
      {4, 2, {item(u"a"), item(u"a", {2, 2})}, u"a", "(1,1,2,2)", "the later item of a name wins"},
      {4, 2, {item(u"", {2, 2})}, u"", "(0,0,4,2)", "the name \"\" is always the whole grid"},
      {4, 2, {item(u"a", {1, 1, 1})}, nullptr, nullptr, "four elements are not a form"},
      {4, 2, {tool::value(3)}, nullptr, nullptr, "an item that is not a list"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    tool::handle<html::image_map> m = html::image_map::from_definition(grid(r.cols, r.rows, r.items));
    ASSERT_EQ(m != nullptr, r.area != nullptr);
    if (!m) continue;
    gool::recti a;
    ASSERT_TRUE(m->areas.find(tool::ustring(r.name), a));
    EXPECT_EQ(text(a), r.area);
  }
}

TEST_F(ImageMapTest, ARejectedStatementLeavesTheTable) {
  ASSERT_TRUE(loaded(grid(4, 2, {item(u"a")}), gool::sizei(40, 20)));
  html::image_map_definition bad = grid(4, 2, {item(u"z", {9})});
  bad.name = u"other";
  EXPECT_FALSE(d->load_image_map(bad));
  EXPECT_EQ(d->image_maps.size(), 1);
}

TEST_F(ImageMapTest, SourceForTheResolution) {
  html::image_map_definition def = grid(1, 1, {});
  def.sources.push({tool::string("a.png"), 0});
  def.sources.push({tool::string("b.png"), 192});
  ASSERT_TRUE(d->load_image_map(def));
  tool::handle<html::image_map> m;
  ASSERT_TRUE(d->image_maps.find(tool::ustring(u"icons"), m));
  ASSERT_EQ(m->irefs.size(), 2);
  EXPECT_EQ(m->irefs[0].resolution, 192) << "ascending: the one without a resolution stands last";
  EXPECT_EQ(m->irefs[1].resolution, html::image_map::any_resolution);
  m->irefs[0].image.set_image(new source_image(gool::sizei(20, 20)));
  m->irefs[1].image.set_image(new source_image(gool::sizei(10, 10)));
  html::current_view_guard current(v);
  struct row {
    int ppi, width;
  } rows[] = {{96, 20}, {192, 20}, {200, 10}};
  for (const row& r : rows) {
    v->set_ppi(gool::sizei(r.ppi, r.ppi));
    EXPECT_EQ(m->dimension().x, r.width) << r.ppi << " pixels per inch";
  }
}

TEST_F(ImageMapTest, FragmentsMeasureCopyAndDraw) {
  html::image_map* m = loaded(grid(3, 2, {item(u"a"), item(u"b"), item(u"c")}), gool::sizei(100, 50));
  ASSERT_TRUE(m);
  EXPECT_EQ(m->cell_size(html::image_map_kind::as_declared), gool::sizei(33, 25)) << "truncated";
  html::image_ref ref = d->image_map_part(u"icons", u"b");
  ASSERT_TRUE(ref.image());
  EXPECT_EQ(d->image_map_part(u"icons", u"b").rec.ptr(), ref.rec.ptr()) << "made once, then cached";
  html::image_map_fragment* b = static_cast<html::image_map_fragment*>(ref.image());
  EXPECT_TRUE(b->is_valid());
  EXPECT_EQ(b->dimension(), gool::sizei(33, 25));
  EXPECT_EQ(text(b->area()), "(33,0,66,25)");

  tool::handle<gool::image> mirrored = b->mirrored();
  tool::handle<gool::image> transposed = static_cast<html::image_map_fragment*>(mirrored.ptr())->transposed();
  EXPECT_EQ(text(static_cast<html::image_map_fragment*>(mirrored.ptr())->area()), "(33,0,66,25)")
      << "the middle column mirrors onto itself";
  html::image_map_fragment a(m, u"a", nullptr, html::image_map_kind::mirrored);
  EXPECT_EQ(text(a.area()), "(66,0,99,25)");
  html::image_map_fragment c(m, u"c", nullptr, html::image_map_kind::transposed);
  EXPECT_EQ(text(c.area()), "(0,66,25,99)") << "cells (0,2,1,3), each 25 by 33 once transposed";
  EXPECT_EQ(static_cast<html::image_map_fragment*>(transposed.ptr())->kind, html::image_map_kind::transposed)
      << "a copy replaces the kind";

  source_image* src = static_cast<source_image*>(m->irefs[0].image.image());
  EXPECT_TRUE(b->draw(nullptr, gool::recti(0, 0, 33, 25), gool::recti(1, 2, 10, 12), 255));
  ASSERT_EQ(src->drawn.size(), 1u);
  EXPECT_EQ(text(src->drawn[0]), "(34,2,43,12)") << "moved to the area's origin";

  html::image_ref missing = d->image_map_part(u"icons", u"nowhere");
  ASSERT_TRUE(missing.image());
  EXPECT_FALSE(missing.image()->is_valid());
  EXPECT_TRUE(missing.image()->draw(nullptr, gool::recti(0, 0, 5, 5), gool::recti(0, 0, 5, 5), 255));
  EXPECT_EQ(src->drawn.size(), 1u) << "an empty area draws nothing";
  EXPECT_TRUE(d->image_map_part(u"nomap", u"a").is_empty());
}

TEST_F(ImageMapTest, WithoutASourceNothingShows) {
  tool::handle<html::image_map> m = html::image_map::from_definition(grid(2, 2, {item(u"a")}));
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->is_valid());
  EXPECT_EQ(m->dimension(), gool::sizei());
  EXPECT_FALSE(m->draw(nullptr, gool::recti(0, 0, 5, 5), gool::recti(0, 0, 5, 5), 255));
  // A source still loading: the record holds no image yet.
  html::image_map_definition def = grid(2, 2, {item(u"a")});
  def.sources.push({tool::string("later.png"), 0});
  ASSERT_TRUE(d->load_image_map(def));
  html::image_ref ref = d->image_map_part(u"icons", u"a");
  ASSERT_TRUE(ref.image());
  EXPECT_EQ(ref.image()->dimension(), gool::sizei());
  EXPECT_FALSE(ref.image()->is_valid());
}

TEST_F(ImageMapTest, MapsOfTheStockStylesDocument) {
  // A map the document lacks comes from the document of the master sheet;
  // the fragment goes into this document's cache, and the document's own
  // map of the same name comes first.
  tool::handle<html::document> stock = new html::document(tool::string("dravin:master.css"), html::tag::T_HTML);
  html::image_map_definition def = grid(2, 1, {item(u"a"), item(u"b")});
  def.name = u"stock";
  ASSERT_TRUE(stock->load_image_map(def));
  html::document::set_stock_styles_doc(stock);
  html::image_ref ref = d->image_map_part(u"stock", u"b");
  ASSERT_TRUE(ref.image());
  tool::handle<html::image_map> m;
  stock->image_maps.find(tool::ustring(u"stock"), m);
  EXPECT_EQ(static_cast<html::image_map_fragment*>(ref.image())->map.ptr(), m.ptr());
  EXPECT_GE(d->images.get_index(tool::string("stock(b)"), false), 0) << "filed in the asking document";
  EXPECT_LT(stock->images.get_index(tool::string("stock(b)"), false), 0);
  EXPECT_TRUE(stock->image_map_part(u"none", u"a").is_empty()) << "the stock document asks only itself";
  def.name = u"icons";
  ASSERT_TRUE(stock->load_image_map(def));
  ASSERT_TRUE(d->load_image_map(grid(3, 1, {item(u"a")})));
  tool::handle<html::image_map> own;
  d->image_maps.find(tool::ustring(u"icons"), own);
  html::image_ref mine = d->image_map_part(u"icons", u"a");
  ASSERT_TRUE(mine.image());
  EXPECT_EQ(static_cast<html::image_map_fragment*>(mine.image())->map.ptr(), own.ptr());
  html::document::set_stock_styles_doc(nullptr);
  EXPECT_TRUE(d->image_map_part(u"stock", u"a").is_empty()) << "without a stock document";
}

}  // namespace
