// The cached content layer of "layer: force" elements on a headless view
// painted by the vector back end: how often the content stage runs, what
// drops or replaces the image, the failures of the application object, and
// that the picture is the one drawn without the layer.
#include "engine/html/paint/html_layer_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/gool/gool_application.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xgl/xgl_application.h"
#include "tests/support/markup_support.h"
#include "tests/support/view_painting.h"

namespace {

using html::element;

// Draws the content of its element itself, a stripe per call, and counts
// the calls.
class counting_content : public html::ctl {
 public:
  bool draw_content(html::view*, element* e, gool::graphics* gx, gool::geom::point_t<int> at) override {
    ++draws;
    const gool::geom::size_t<int> d = e->ldata->dim;
    gx->fill_rect(gool::argb(200, 40, 40, 255), gool::recti(at.x + 4, at.y + 4, at.x + d.x / 2, at.y + d.y - 4));
    gx->fill_rect(gool::argb(40, 40, 200, 255), gool::recti(at.x + d.x / 2, at.y, at.x + d.x, at.y + 10));
    return true;
  }
  int draws = 0;
};

// The vector back end's graphics, with layers the test can refuse.
class layer_app : public gool::application {
 public:
  tool::handle<gool::graphics> create_bitmap_graphics(gool::bitmap* target, gool::argb clear) override {
    return xgl::app_instance()->create_bitmap_graphics(target, clear);
  }
  tool::handle<gool::image> create_layer_image(gool::sizei size) override {
    ++images_made;
    return no_images ? nullptr : gool::application::create_layer_image(size);
  }
  tool::handle<gool::graphics> create_layer_graphics(gool::image* layer, gool::argb clear) override {
    return no_graphics ? nullptr : gool::application::create_layer_graphics(layer, clear);
  }
  bool no_images = false;
  bool no_graphics = false;
  int images_made = 0;
};

constexpr int W = 240, H = 160;

struct LayerCache : ::testing::Test {
  void SetUp() override { xgl::app_instance(); }
  void TearDown() override {
    if (v) v->set_doc(nullptr);
  }
  // A page with one box in the style given; its content counted.
  void open(const std::string& box_style) {
    v = new html::headless_view(html::sizei(W, H));
    v->set_app(app);
    doc = dravin_test::parse(
        "<html><body style='margin:0'><div id=box style='margin:20px; width:120px; height:80px; "
        "background:#eee; " +
            box_style + "'><b id=inner>x</b></div></body></html>",
        v);
    v->set_doc(doc);
    counter = new counting_content;
    box()->behaviors = counter.ptr();
  }
  element* box() { return doc->find_by_id(tool::ustring(u"box")); }
  void paint() { test::paint_view(v.ptr(), surface, W, H); }
  gool::sizei cached_size() {
    html::layer_cache* c = html::layer_cache::of(box());
    return c && c->image ? c->image->dimension() : gool::sizei();
  }

  tool::handle<layer_app> app = new layer_app;
  tool::handle<html::headless_view> v;
  tool::handle<html::document> doc;
  tool::handle<counting_content> counter;
  std::unique_ptr<test::xgl_surface> surface;
};

TEST_F(LayerCache, OnlyAForcedLayerDrawsItsContentOnceInTwoPaints) {
  const struct {
    const char* style;
    int draws;
  } rows[] = {
      {"layer: force", 1},
      {"layer: auto", 2},
      {"layer: disable", 2},
      {"", 2},
  };
  for (const auto& r : rows) {
    open(r.style);
    paint();
    paint();
    EXPECT_EQ(counter->draws, r.draws) << r.style;
    EXPECT_EQ(cached_size() == gool::sizei(120, 80), r.draws == 1) << r.style;
  }
}

// The composited picture is the one drawn directly, pixel for pixel, on
// the first paint and on the ones from the image.
TEST_F(LayerCache, TheLayerLooksAsTheDirectDrawing) {
  open("");
  paint();
  std::unique_ptr<test::xgl_surface> plain = std::move(surface);
  open("layer: force");
  for (int pass = 0; pass < 2; ++pass) {
    paint();
    int differ = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (!(surface->pixel(x, y) == plain->pixel(x, y))) ++differ;
    EXPECT_EQ(differ, 0) << "pass " << pass;
  }
  EXPECT_EQ(counter->draws, 1);
  EXPECT_TRUE(surface->pixel(30, 50) == plain->pixel(30, 50));
  EXPECT_FALSE(surface->pixel(30, 50) == surface->pixel(5, 5)) << "the content is there";
}

TEST_F(LayerCache, RefreshesAndNewSizesDrawAgain) {
  open("layer: force");
  paint();
  v->refresh_area(box(), html::recti());
  EXPECT_EQ(html::layer_cache::of(box()), nullptr) << "a refresh drops the image";
  paint();
  EXPECT_EQ(counter->draws, 2);
  // A change inside the element drops its layer too.
  v->refresh_area(doc->find_by_id(tool::ustring(u"inner")), html::recti());
  paint();
  EXPECT_EQ(counter->draws, 3);
  // A new size makes a new image of that size.
  box()->set_width(v, 150);
  paint();
  EXPECT_EQ(counter->draws, 4);
  EXPECT_EQ(cached_size(), gool::sizei(150, 80));
  paint();
  EXPECT_EQ(counter->draws, 4);
}

TEST_F(LayerCache, WithoutAnImageOrItsGraphicsTheContentIsDrawnDirectly) {
  const struct {
    bool no_images, no_graphics;
    const char* why;
  } rows[] = {
      {true, false, "no image"},
      {false, true, "an image without graphics leaves the cache"},
  };
  for (const auto& r : rows) {
    app->no_images = r.no_images;
    app->no_graphics = r.no_graphics;
    open("layer: force");
    paint();
    paint();
    EXPECT_EQ(counter->draws, 2) << r.why;
    EXPECT_EQ(html::layer_cache::of(box()), nullptr) << r.why;
    // Each paint tries again: a later paint must never composite an
    // undrawn image.
    app->no_images = app->no_graphics = false;
    paint();
    paint();
    EXPECT_EQ(counter->draws, 3) << r.why;
  }
}

// A subtree walk asks each element in turn with the flag it has so far:
// the first cached image found is dropped and sets it, and once it is set
// nothing more is released.
TEST_F(LayerCache, DroppingWithTheDoneFlagReleasesAtMostTheFirstImage) {
  open("layer: force");
  paint();
  ASSERT_NE(html::layer_cache::of(box()), nullptr);
  EXPECT_TRUE(box()->drop_cached_drawing(true)) << "the flag is answered as given";
  EXPECT_NE(html::layer_cache::of(box()), nullptr) << "with the flag set nothing is released";
  element* inner = doc->find_by_id(tool::ustring(u"inner"));
  EXPECT_FALSE(inner->drop_cached_drawing(false)) << "nothing cached, nothing dropped";
  EXPECT_TRUE(box()->drop_cached_drawing(false));
  EXPECT_EQ(html::layer_cache::of(box()), nullptr);
  EXPECT_FALSE(box()->drop_cached_drawing(false)) << "dropped once, there is nothing left";
  paint();
  EXPECT_EQ(counter->draws, 2) << "the next paint draws the content again";
}

TEST_F(LayerCache, AnOversizedBoxIsDrawnDirectly) {
  open("layer: force");
  paint();
  box()->set_width(v, 5000);
  box()->set_height(v, 4000);
  const int before = app->images_made;
  html::layer_cache::draw(v, box(), surface->gfx.ptr(), gool::geom::point_t<int>(), html::DRAW_IN_FLOW, true);
  html::layer_cache::draw(v, box(), surface->gfx.ptr(), gool::geom::point_t<int>(), html::DRAW_IN_FLOW, true);
  EXPECT_EQ(app->images_made, before);
  EXPECT_EQ(counter->draws, 3);
}

}  // namespace
