// The Direct2D graphics over the layer: saved states and layers, the
// bitmap copies and their ring, brushes and their caches, stroke styles,
// transforms, and the off-screen graphics handing their drawing back.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "engine/d2d/d2d_bitmap_graphics.h"
#include "engine/d2d/d2d_ext_graphics.h"
#include "engine/d2d/d2d_graphics.h"
#include "engine/gool/gool_brush.h"
#include "platform/d2d/pl_d2d_test.h"
#include "tests/d2d/d2d_canvas.h"
#include "tests/support/report_recorder.h"

namespace {

using d2d_test::text;
using gool::argb;
using gool::rectf;
using gool::recti;

// Draws into small canvases and checks the outcome in three ways: by reading pixels back, by
// inspecting the state the graphics exposes (registers, layer stack, cache size, stroke styles)
// and by matching the reports recorded on a failure. The fixture asks for one factory per test and
// resets the platform's test state afterwards; canvases, bitmaps and graphics are made inside each
// test, often anew for each table row, so drawing from one case can't colour the next. An
// off-screen graphics gives its drawing back when its last handle goes, so those tests drop the
// handle before they look at the result.
const argb white(255, 255, 255, 255), red(255, 0, 0, 255), blue(0, 0, 255, 255);

// Compares channel by channel, so a tolerance of 1 lets every channel be off by 1 at once. Alpha
// counts too: transparent white does not match opaque white. Tolerance 0 asks for the exact
// colour.
bool near(argb got, argb want, int tolerance = 2) {
  return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
         std::abs(got.b - want.b) <= tolerance && std::abs(got.a - want.a) <= tolerance;
}

// GoogleTest builds a new fixture object for each test, so the factory member is already set when
// SetUp looks at it, and a fatal failure there keeps the test body from running. TearDown comes
// before the members are destroyed, so the reset happens while the factory is still held.
struct D2dGraphics : ::testing::Test {
  com::asset<ID2D1Factory1> factory = d2d_test::make_factory();
  void SetUp() override { ASSERT_TRUE(factory) << "the layer makes a factory"; }
  void TearDown() override { platform::d2d_test::reset(); }
};

// --- saved states and layers -----------------------------------------------------------------

TEST_F(D2dGraphics, SaveDepthsAndTheStateBlockTravelWithTheRegisters) {
  d2d_test::pixels_canvas c(factory.get(), 20, 20);
  d2d::graphics* g = c.g();
  ASSERT_NE(g, nullptr);
  // The value returned is the depth before the save: 0 for the first, 1 for the second, after
  // which the count reads 2.
  EXPECT_EQ(g->save_state(), 0);
  g->translate(5, 0);
  EXPECT_EQ(g->save_state(), 1);
  g->translate(3, 0);
  EXPECT_EQ(g->saved_state_count(), 2);
  // The moves add up, 5 + 3 = 8. The first restore goes back to the 5 in force at the second save,
  // the next one to the 0 from before any move.
  EXPECT_FLOAT_EQ(g->get_transform().tx, 8);
  EXPECT_TRUE(g->restore_state());
  EXPECT_FLOAT_EQ(g->get_transform().tx, 5) << "the block put the transform of the second save back";
  EXPECT_TRUE(g->restore_state());
  EXPECT_FLOAT_EQ(g->get_transform().tx, 0);
  EXPECT_FALSE(g->restore_state()) << "nothing saved: false, nothing changed";
  // The surplus restore must leave the count at 0, not take it below.
  EXPECT_EQ(g->saved_state_count(), 0);
}

// Each row pushes one layer over (5, 5)-(15, 15) of a white 20 x 20 target,
// fills the whole target red inside it and pops; the probes read inside and
// outside the area.
TEST_F(D2dGraphics, LayerTable) {
  struct row {
    uint8_t opacity;
    bool has_layer;  // a Direct2D layer, not an axis-aligned clip
    // Red over white keeps the red channel at 255 and leaves 255 x (1 - opacity) of green and
    // blue. Opacity 128 gives 255 - 128 = 127; the 0.01 used for opacity 0 gives 255 x 0.99 =
    // 252.45, so 252.
    argb inside, outside;
    const char* why;
  } rows[] = {
      {255, false, red, white, "an opaque push is an axis-aligned clip"},
      {128, true, argb(255, 127, 127, 255), white, "half opacity is a layer"},
      {0, true, argb(255, 252, 252, 255), white, "opacity 0 is pushed as 0.01: a trace of red"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    d2d_test::pixels_canvas c(factory.get(), 20, 20);
    d2d::graphics* g = c.g();
    // The filter function is empty, so area and opacity alone decide between a clip and a layer.
    ASSERT_TRUE(g->push_counted_layer(rectf(5, 5, 15, 15), r.opacity, gool::graphics::filter_fn()));
    ASSERT_EQ(g->layer_depth(), 1);
    // Read while the layer is still pushed: the pop takes the entry off the stack.
    EXPECT_EQ(bool(g->layers()[0].layer), r.has_layer);
    g->fill_rect(red, recti(0, 0, 20, 20));
    EXPECT_TRUE(g->pop_counted_layer());
    EXPECT_EQ(g->layer_depth(), 0);
    // Inside, the blend may round either way, hence a tolerance of 1. Outside, nothing may be
    // drawn, so the white has to be exact.
    EXPECT_TRUE(near(c.pixel(10, 10), r.inside, 1)) << text(c.pixel(10, 10));
    EXPECT_TRUE(near(c.pixel(2, 2), r.outside, 0)) << text(c.pixel(2, 2));
  }
}

TEST_F(D2dGraphics, PoppingWithNothingPushedChangesNothing) {
  d2d_test::pixels_canvas c(factory.get(), 4, 4);
  // The recorder has to be in place before the call that reports. A report is matched by the text
  // of the condition that failed.
  dravin_test::report_recorder reports;
  EXPECT_FALSE(c.g()->pop_layer());
  EXPECT_TRUE(reports.only("layers_stack.size()"));
}

// The mask's opaque left half: kept as it is, the content shows on the
// left; inverted, on the right.
TEST_F(D2dGraphics, MaskLayersKeepWhereTheMaskIsOpaqueOrInverted) {
  tool::handle<gool::bitmap> mask = new gool::bitmap(gool::sizei(20, 20), true, true);
  // Only the left half is filled; the right half stays transparent, which gives the mask one kept
  // and one dropped side.
  mask->fill_rect(recti(0, 0, 10, 20), argb(0, 0, 0, 255));
  for (bool as_is : {true, false}) {
    SCOPED_TRACE(as_is ? "as is" : "inverted");
    d2d_test::pixels_canvas c(factory.get(), 20, 20);
    ASSERT_TRUE(c.g()->push_mask_layer(mask, as_is, 255));
    // The mask layer is pushed directly here, so the count is raised by hand to pair with
    // pop_counted_layer below.
    ++*c.g()->layer_count();
    c.g()->fill_rect(red, recti(0, 0, 20, 20));
    EXPECT_TRUE(c.g()->pop_counted_layer());
    EXPECT_TRUE(near(c.pixel(5, 10), as_is ? red : white, 0)) << text(c.pixel(5, 10));
    EXPECT_TRUE(near(c.pixel(15, 10), as_is ? white : red, 0)) << text(c.pixel(15, 10));
  }
}

// Filtered layers draw into an off-screen context of the area; the pop puts
// the previous context back and draws the content at the area's corner.
TEST_F(D2dGraphics, AFilterThatBuildsNothingDrawsTheContentBackUnfiltered) {
  d2d_test::device_canvas c(factory.get(), 30, 30);
  ASSERT_TRUE(c.ok());
  ID2D1RenderTarget* outer = c.g()->render_target();
  bool asked = false;
  // The function is called during the push, so its answer is known as soon as the push returns.
  // Answering false means no filter was built, yet the push still succeeds and the layer has to be
  // popped.
  ASSERT_TRUE(c.g()->push_counted_layer(rectf(10, 10, 20, 20), 255, [&](gool::filter_graph_builder*) {
    asked = true;
    return false;
  }));
  EXPECT_TRUE(asked);
  EXPECT_NE(c.g()->render_target(), outer) << "the content goes off screen";
  // Drawn in the outer coordinates. With the area's corner at (10, 10) this square lies 2 pixels
  // into the off-screen content, and the pop has to bring it back to (12, 12)-(14, 14). The probes
  // at (11, 11) and (15, 15) would catch a square put back at the wrong place.
  c.g()->fill_rect(red, recti(12, 12, 14, 14));
  EXPECT_TRUE(c.g()->pop_counted_layer());
  EXPECT_EQ(c.g()->render_target(), outer);
  // Drawing is ended before the pixels are read, and its result shows whether the switch of
  // contexts left an error behind.
  EXPECT_EQ(c.end(), S_OK);
  EXPECT_TRUE(near(c.pixel(13, 13), red, 0)) << text(c.pixel(13, 13));
  EXPECT_TRUE(near(c.pixel(15, 15), white, 0)) << text(c.pixel(15, 15));
  EXPECT_TRUE(near(c.pixel(11, 11), white, 0));
}

TEST_F(D2dGraphics, NestedFilteredLayersRestoreTheirOwnContexts) {
  d2d_test::device_canvas c(factory.get(), 40, 40);
  ASSERT_TRUE(c.ok());
  const auto nothing = [](gool::filter_graph_builder*) { return false; };
  ID2D1RenderTarget* outer = c.g()->render_target();
  ASSERT_TRUE(c.g()->push_counted_layer(rectf(0, 0, 40, 40), 255, nothing));
  // Kept only to compare addresses. It is compared again after the inner pop, while the first
  // layer is still open and its context still in use.
  ID2D1RenderTarget* first = c.g()->render_target();
  ASSERT_TRUE(c.g()->push_counted_layer(rectf(10, 10, 30, 30), 255, nothing));
  ID2D1RenderTarget* second = c.g()->render_target();
  EXPECT_NE(first, outer);
  EXPECT_NE(second, first);
  // This blue goes through two hand-backs: the inner pop draws it into the first layer's context
  // at (10, 10), the outer pop draws that one onto the canvas at (0, 0).
  c.g()->fill_rect(blue, recti(10, 10, 20, 20));
  EXPECT_TRUE(c.g()->pop_counted_layer());
  EXPECT_EQ(c.g()->render_target(), first);
  EXPECT_TRUE(c.g()->pop_counted_layer());
  EXPECT_EQ(c.g()->render_target(), outer);
  EXPECT_EQ(c.end(), S_OK);
  EXPECT_TRUE(near(c.pixel(15, 15), blue, 0)) << text(c.pixel(15, 15));
  EXPECT_TRUE(near(c.pixel(25, 25), white, 0)) << text(c.pixel(25, 25));
}

// --- the bitmap copies -----------------------------------------------------------------------

// A stand-in bitmap whose copy from memory fails, counting the attempts.
struct refusing_bitmap : ID2D1Bitmap {
  int copies = 0;
  // The object lives on the test's stack, so Release only counts down and deletes nothing when it
  // reaches 0.
  ULONG refs = 1;
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  void GetFactory(ID2D1Factory** f) override { *f = nullptr; }
  // The same 4 x 4 size as the engine bitmap whose link it is put into, so a difference in size
  // gives no reason to replace it.
  D2D1_SIZE_F GetSize() override { return {4, 4}; }
  D2D1_SIZE_U GetPixelSize() override { return {4, 4}; }
  D2D1_PIXEL_FORMAT GetPixelFormat() override { return {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}; }
  void GetDpi(FLOAT* x, FLOAT* y) override { *x = *y = 96; }
  HRESULT CopyFromBitmap(const D2D1_POINT_2U*, ID2D1Bitmap*, const D2D1_RECT_U*) override { return E_FAIL; }
  HRESULT CopyFromMemory(const D2D1_RECT_U*, const void*, UINT32) override {
    // Counted before failing, so the test can tell a repeated attempt from one that was never
    // made.
    ++copies;
    return E_FAIL;
  }
  HRESULT CopyFromRenderTarget(const D2D1_POINT_2U*, ID2D1RenderTarget*, const D2D1_RECT_U*) override { return E_FAIL; }
};

// Returns a borrowed pointer that holds good only while the bitmap keeps link i. The cast is
// unchecked: the index must exist, and the link must have been made by a Direct2D graphics.
d2d::bitmap_link* link_of(gool::bitmap* b, int i) { return static_cast<d2d::bitmap_link*>(b->device_links[i].ptr()); }

TEST_F(D2dGraphics, OneUploadPerBitmapAndTargetRefreshedInPlace) {
  tool::handle<gool::bitmap> b = new gool::bitmap(gool::sizei(4, 4), true, true);
  b->fill_rect(recti(0, 0, 4, 4), red);
  d2d_test::pixels_canvas c(factory.get(), 8, 4);
  // Holding a reference keeps the first copy alive, so an equal address later means the same
  // object and not a new one in reused memory.
  com::asset<ID2D1Bitmap> first = c.g()->get_d2d_bitmap(b);
  ASSERT_TRUE(first);
  EXPECT_EQ(c.g()->get_d2d_bitmap(b).get(), first.get());
  c.g()->draw_image_blended(b, rectf(0, 0, 4, 4), recti(0, 0, 4, 4), 255);
  EXPECT_EQ(b->device_links.size(), 1);
  // New pixels reach the same Direct2D bitmap.
  b->fill_rect(recti(0, 0, 4, 4), blue);
  EXPECT_EQ(c.g()->get_d2d_bitmap(b).get(), first.get());
  // Filling the engine bitmap moves its generation on; the link records the generation it last
  // uploaded, and the two agree again after the refresh.
  EXPECT_EQ(link_of(b, 0)->uploaded_generation, b->generation());
  c.g()->draw_image_blended(b, rectf(4, 0, 8, 4), recti(0, 0, 4, 4), 255);
  EXPECT_EQ(b->device_links.size(), 1);
  // The first draw must show the red it was issued with, even though the Direct2D bitmap it used
  // has been overwritten with blue since.
  EXPECT_TRUE(near(c.pixel(1, 1), red, 0)) << text(c.pixel(1, 1));
  EXPECT_TRUE(near(c.pixel(5, 1), blue, 0)) << text(c.pixel(5, 1));
}

TEST_F(D2dGraphics, AFifthTargetDropsTheFirstLink) {
  tool::handle<gool::bitmap> b = new gool::bitmap(gool::sizei(2, 2), true, true);
  // All five canvases stay alive to the end, so their render targets have different addresses and
  // each link can be told by its target.
  std::vector<std::unique_ptr<d2d_test::pixels_canvas>> canvases;
  for (int i = 0; i < 5; ++i) {
    canvases.emplace_back(new d2d_test::pixels_canvas(factory.get(), 2, 2));
    ASSERT_TRUE(canvases.back()->g()->get_d2d_bitmap(b));
  }
  ASSERT_EQ(b->device_links.size(), gool::bitmap::max_device_links);
  // Links keep the order in which they were made: with canvas 0's link gone, link 0 belongs to
  // canvas 1 and link 3 to canvas 4.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(link_of(b, i)->target, canvases[size_t(i) + 1]->g()->render_target()) << "link " << i;
}

TEST_F(D2dGraphics, ABitmapPastTheLimitKeepsItsTopLeftPart) {
  d2d_test::pixels_canvas c(factory.get(), 2, 2);
  const UINT32 limit = c.g()->render_target()->GetMaximumBitmapSize();
  // One pixel wider than the target allows, and one row high to keep the memory small.
  tool::handle<gool::bitmap> wide = new gool::bitmap(gool::sizei(int(limit) + 1, 1), true, true);
  com::asset<ID2D1Bitmap> copy = c.g()->get_d2d_bitmap(wide);
  ASSERT_TRUE(copy);
  // The copy is cut to the limit, not refused and not scaled down.
  EXPECT_EQ(copy->GetPixelSize().width, limit);
  EXPECT_EQ(copy->GetPixelSize().height, 1u);
}

// A refresh that fails keeps the link stale, so the next draw tries again
// (marking it current would show the old pixels for good).
TEST_F(D2dGraphics, AFailedRefreshIsTriedAgain) {
  tool::handle<gool::bitmap> b = new gool::bitmap(gool::sizei(4, 4), true, true);
  d2d_test::pixels_canvas c(factory.get(), 4, 4);
  ASSERT_TRUE(c.g()->get_d2d_bitmap(b));
  refusing_bitmap refusing;
  link_of(b, 0)->bitmap = &refusing;
  // Taken before the fill below, which moves the bitmap's generation on and so makes the link
  // stale.
  const uint32_t uploaded = link_of(b, 0)->uploaded_generation;
  b->fill_rect(recti(0, 0, 4, 4), red);
  {
    dravin_test::report_recorder reports;
    c.g()->get_d2d_bitmap(b);
    // Checked after the first attempt only, because the second one reports again.
    EXPECT_TRUE(reports.only("SUCCEEDED(hr)"));
    EXPECT_EQ(link_of(b, 0)->uploaded_generation, uploaded);
    c.g()->get_d2d_bitmap(b);
    EXPECT_EQ(refusing.copies, 2) << "the second draw tried again";
  }
  // Locals are destroyed in reverse order, so the refusing bitmap would go before the engine
  // bitmap whose link points at it. The link has to let go first.
  link_of(b, 0)->bitmap.reset();
}

// A 2 x 2 picture of four colours tiled over 8 x 8 by draw_image_rect: the
// pattern's origin is the destination's corner moved by the offset, each
// tile of the cell size (empty: the source's), from the source part only.
TEST_F(D2dGraphics, TiledImages) {
  const argb green(0, 255, 0, 255);
  tool::handle<gool::bitmap> img = new gool::bitmap(gool::sizei(2, 2), true, true);
  img->pixel(0, 0) = red;
  img->pixel(1, 0) = green;
  img->pixel(0, 1) = blue;
  img->pixel(1, 1) = white;
  // The picture repeated without end. In C++ the remainder keeps the sign of the dividend, so x =
  // -1 gives -1; adding 2 and taking the remainder again gives 1, the right column. The row moved
  // by one pixel needs this at x = 0.
  const auto at = [&](int x, int y) { return img->pixel(((x % 2) + 2) % 2, ((y % 2) + 2) % 2); };
  struct row {
    recti src;
    gool::pointi offset;
    gool::sizei cell;
    // The colour expected at a pixel counted from the destination's corner. With cells of 4 x 4
    // each source pixel covers 2 x 2, so x = 0 and 1 both read column 0, and x = 2 and 3 read
    // column 1.
    std::function<argb(int, int)> want;
    const char* why;
  } rows[] = {
      {recti(0, 0, 2, 2), {0, 0}, {}, [&](int x, int y) { return at(x, y); }, "the picture at its own scale"},
      {recti(0, 0, 2, 2), {0, 0}, {2, 2}, [&](int x, int y) { return at(x, y); }, "a cell of the source's size"},
      {recti(0, 0, 2, 2), {1, 0}, {}, [&](int x, int y) { return at(x - 1, y); }, "moved one pixel right"},
      {recti(0, 0, 2, 2), {0, 0}, {4, 4}, [&](int x, int y) { return at(x / 2, y / 2); }, "cells twice the size"},
      {recti(1, 0, 2, 2), {0, 0}, {}, [&](int x, int y) { return at(1, y); }, "the right column only"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    // Larger than the 8 x 8 destination by one pixel on each side, so that tiles spilling over its
    // edge show up.
    d2d_test::pixels_canvas c(factory.get(), 10, 10);
    c.g()->draw_image_rect(img, recti(1, 1, 9, 9), r.src, r.offset, r.cell);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x)
        EXPECT_TRUE(near(c.pixel(x + 1, y + 1), r.want(x, y), 0))
            << x << "," << y << ": " << text(c.pixel(x + 1, y + 1)) << " want " << text(r.want(x, y));
    EXPECT_TRUE(near(c.pixel(0, 0), white, 0)) << "nothing past the destination";
    EXPECT_TRUE(near(c.pixel(9, 9), white, 0)) << "nothing past the destination";
  }
}

// Paths: a clip path is a geometric layer; a path filled with a picture
// starts the pattern at its bounds' corner.
TEST_F(D2dGraphics, PathsClipAndFill) {
  d2d_test::pixels_canvas c(factory.get(), 20, 20);
  d2d::graphics* g = c.g();
  tool::handle<gool::path> disc = g->create_path();
  // A full turn of radius 6 about (10, 10), so the disc reaches from 4 to 16 both ways; the probe
  // at (10, 2) is 2 pixels above it.
  disc->arc(gool::pointf(10, 10), gool::sizef(6, 6), 0, 6.2831853f);
  disc->close_figure();
  g->clip_to_path(disc);
  ASSERT_EQ(g->layer_depth(), 1);
  EXPECT_TRUE(bool(g->layers()[0].layer)) << "a geometric layer, not an axis-aligned clip";
  g->fill_rect(red, recti(0, 0, 20, 20));
  // The clip has to go before the band is drawn: the band lies at y 17 to 19, below the disc, and
  // would be cut away.
  EXPECT_TRUE(g->pop_counted_layer());

  tool::handle<gool::bitmap> img = new gool::bitmap(gool::sizei(2, 1), true, true);
  img->pixel(0, 0) = blue;
  img->pixel(1, 0) = white;
  tool::handle<gool::path> band = g->create_path();
  band->add_rect(gool::rectf(3, 17, 9, 19));
  g->fill_path_with_brush(img, band);

  EXPECT_TRUE(near(c.pixel(10, 10), red, 0)) << text(c.pixel(10, 10));
  EXPECT_TRUE(near(c.pixel(1, 1), white, 0)) << text(c.pixel(1, 1));
  EXPECT_TRUE(near(c.pixel(10, 2), white, 0)) << "just outside the disc: " << text(c.pixel(10, 2));
  // The two-pixel pattern starts at the band's left edge, x = 3, so 3, 5 and 7 are blue. Started
  // at the canvas's corner instead, x = 3 would fall on the white pixel.
  for (int x = 3; x < 9; ++x)
    EXPECT_TRUE(near(c.pixel(x, 18), (x - 3) % 2 ? white : blue, 0)) << x << ": " << text(c.pixel(x, 18));
}

// --- brushes ----------------------------------------------------------------------------------

TEST_F(D2dGraphics, A513thGradientLeavesOneCacheEntry) {
  d2d_test::pixels_canvas c(factory.get(), 16, 16);
  for (int i = 0; i < 513; ++i) {
    // The end point differs on each round, so each gradient needs an entry of its own.
    gool::linear_brush b(gool::pointf(0, 0), gool::pointf(float(i + 1), 0));
    b.add_stop(0.0f, red);
    b.add_stop(1.0f, blue);
    c.g()->set_fill_brush(&b, recti(0, 0, 16, 16));
    // The cache grows to 512 entries at i = 511. The next new gradient finds it full, the old
    // entries are dropped, and only the new one remains.
    EXPECT_EQ(c.g()->linear_cache_size(), i < 512 ? i + 1 : 1);
  }
  // The same gradient again is found, not made.
  gool::linear_brush again(gool::pointf(0, 0), gool::pointf(513, 0));
  again.add_stop(0.0f, red);
  again.add_stop(1.0f, blue);
  c.g()->set_fill_brush(&again, recti(0, 0, 16, 16));
  // This equals the last gradient of the loop, whose end was also at 513. A miss would have added
  // a second entry.
  EXPECT_EQ(c.g()->linear_cache_size(), 1);
}

TEST_F(D2dGraphics, FillAndStrokeColours) {
  d2d_test::pixels_canvas c(factory.get(), 20, 20);
  d2d::graphics* g = c.g();
  g->set_fill_color(argb(10, 20, 30, 255));
  EXPECT_EQ(g->fill_color(), argb(10, 20, 30, 255));
  gool::linear_brush lb(gool::pointf(0, 0), gool::pointf(10, 0));
  lb.add_stop(0.0f, red);
  lb.add_stop(1.0f, blue);
  g->set_fill_linear(&lb);
  EXPECT_EQ(g->fill_color(), argb::transparent()) << "a gradient has no one colour";
  // No fill: the rectangle shows only its outline.
  g->set_fill_color(argb::transparent());
  g->set_stroke_color(blue);
  g->set_stroke_width(2);
  // The outline is centred on the edge: 2 wide at x = 4, it covers 3 to 5, so pixel 4 is blue. The
  // middle stays white although filling is asked for, because the fill colour is transparent.
  g->draw_rect(gool::pointf(4, 4), gool::sizef(12, 12), true, true);
  // Width 0 draws no outline.
  g->set_stroke_width(0);
  g->set_fill_color(red);
  // Filling is not asked for here, so the red set above must not show either.
  g->draw_rect(gool::pointf(0, 0), gool::sizef(3, 3), true, false);
  EXPECT_TRUE(near(c.pixel(4, 10), blue, 0)) << text(c.pixel(4, 10));
  EXPECT_TRUE(near(c.pixel(10, 10), white, 0)) << text(c.pixel(10, 10));
  EXPECT_TRUE(near(c.pixel(1, 1), white, 0)) << text(c.pixel(1, 1));
}

// --- stroke styles ----------------------------------------------------------------------------

TEST_F(D2dGraphics, DashPatternsAreKeptInStrokeWidths) {
  d2d_test::pixels_canvas c(factory.get(), 4, 4);
  const float d[2] = {4, 2};
  struct row {
    float width;
    // Direct2D measures dashes in stroke widths: at width 2 the lengths 4 and 2 become 2 and 1.
    // Width 0 can't be divided by, so there the lengths stay as given.
    float first, second;
  } rows[] = {{2, 2, 1}, {0, 4, 2}};
  for (const row& r : rows) {
    c.g()->set_stroke_width(r.width);
    c.g()->set_dash_pattern(tool::slice<float>(d, 2u), 0);
    const d2d::graphics::registers_t& regs = c.g()->d2d_registers();
    EXPECT_EQ(regs.dash_style, D2D1_DASH_STYLE_CUSTOM);
    ASSERT_EQ(regs.dashes.size(), 2);
    EXPECT_FLOAT_EQ(regs.dashes[0], r.first) << "width " << r.width;
    EXPECT_FLOAT_EQ(regs.dashes[1], r.second) << "width " << r.width;
  }
}

TEST_F(D2dGraphics, DashedEdgeStyles) {
  d2d_test::pixels_canvas c(factory.get(), 4, 4);
  struct row {
    int width, dash, period;
    D2D1_CAP_STYLE cap;
    // In stroke widths, with the caps allowed for: a cap adds half a width at each end, so the
    // dash is one width shorter and the gap one longer. For width 3, dash 9 and period 18 that is
    // 9/3 - 1 = 2 on and 9/3 + 1 = 4 off; for width 1, dash 1 and period 2 it is 0 on and 2 off.
    float on, off;
  } rows[] = {
      {3, 9, 18, D2D1_CAP_STYLE_ROUND, 2, 4},   // wider than 2: round dash ends
      {2, 6, 12, D2D1_CAP_STYLE_SQUARE, 2, 4},  // at most 2: square
      {1, 1, 2, D2D1_CAP_STYLE_SQUARE, 0, 2},   // a one-pixel dot of square caps
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.width);
    com::asset<ID2D1StrokeStyle> s;
    c.g()->make_dash_style(s, r.width, r.dash, r.period);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->GetDashCap(), r.cap);
    EXPECT_EQ(s->GetStartCap(), D2D1_CAP_STYLE_FLAT);
    // Moves the pattern half a width along the line, so that the first dash's cap begins at the
    // line's start and doesn't stick out before it.
    EXPECT_FLOAT_EQ(s->GetDashOffset(), -0.5f);
    ASSERT_EQ(s->GetDashesCount(), 2u);
    float dashes[2];
    s->GetDashes(dashes, 2);
    EXPECT_FLOAT_EQ(dashes[0], r.on);
    EXPECT_FLOAT_EQ(dashes[1], r.off);
  }
}

TEST_F(D2dGraphics, DotsOfFlatCapsAreSquare) {
  d2d_test::pixels_canvas c(factory.get(), 4, 4);
  struct row {
    gool::line_cap cap;
    // Direct2D's dot is a dash of length 0 drawn by its caps alone. With flat caps it would be
    // invisible, so the butt cap turns into a square dash cap.
    D2D1_CAP_STYLE dash_cap;
  } rows[] = {{gool::CAP_BUTT, D2D1_CAP_STYLE_SQUARE}, {gool::CAP_ROUND, D2D1_CAP_STYLE_ROUND}};
  for (const row& r : rows) {
    c.g()->set_stroke_width(2);
    c.g()->set_line_cap(r.cap);
    c.g()->set_dash_style(gool::DASH_DOT);
    ID2D1StrokeStyle* s = c.g()->current_stroke_style();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetDashCap(), r.dash_cap);
    EXPECT_EQ(s->GetDashStyle(), D2D1_DASH_STYLE_DOT);
    // A width change keeps the style made.
    c.g()->set_stroke_width(5);
    // Dashes are counted in stroke widths, so the same style object serves any width.
    EXPECT_EQ(c.g()->current_stroke_style(), s);
  }
}

// --- transforms -------------------------------------------------------------------------------

TEST_F(D2dGraphics, UnalignedTransformRows) {
  struct row {
    // In the order of the matrix's fields: the four scaling and rotation terms, then the move in x
    // and y. The scaling by 2 counts as unaligned even though its move is 0.
    D2D1_MATRIX_3X2_F m;
    bool unaligned;
    const char* why;
  } rows[] = {
      {{1, 0, 0, 1, 0, 0}, false, "identity"},
      {{1, 0, 0, 1, 10.005f, 3}, false, "a translation within 0.01 of whole pixels"},
      {{1, 0, 0, 1, 0.5f, 0}, true, "half a pixel"},
      {{2, 0, 0, 2, 0, 0}, true, "a uniform scaling by 2"},
  };
  d2d_test::pixels_canvas c(factory.get(), 4, 4);
  for (const row& r : rows) {
    EXPECT_EQ(d2d::is_unaligned(r.m), r.unaligned) << r.why;
    c.g()->set_transform(d2d::from_matrix(r.m));
    EXPECT_EQ(c.g()->is_subpixel_transform(), r.unaligned) << r.why;
  }
}

TEST_F(D2dGraphics, TransformsApplyBeforeTheOneInForce) {
  d2d_test::pixels_canvas c(factory.get(), 4, 4);
  d2d::graphics* g = c.g();
  g->rotate(3.14159265f);
  const gool::pointf p = g->map_point_to_device(gool::pointf(1, 0));
  // Half a turn takes (1, 0) to (-1, 0); the angle is a rounded float, so the result is compared
  // with a tolerance.
  EXPECT_NEAR(p.x, -1, 1e-5);
  EXPECT_NEAR(p.y, 0, 1e-5);
  g->set_transform(gool::affine_mtx());
  g->translate(10, 0);
  g->scale(2, 2);
  // (1, 1) is scaled to (2, 2) and then moved to (12, 2). In the other order x would be (1 + 10) x
  // 2 = 22.
  const gool::pointf q = g->map_point_to_device(gool::pointf(1, 1));
  EXPECT_FLOAT_EQ(q.x, 12) << "scaled first, then moved";
  EXPECT_FLOAT_EQ(q.y, 2);
  EXPECT_FLOAT_EQ(g->map_point_from_device(q).x, 1);
  // All zeros has no inverse, so the point comes back as it went in.
  g->set_transform(gool::affine_mtx(0, 0, 0, 0, 0, 0));
  EXPECT_FLOAT_EQ(g->map_point_from_device(gool::pointf(3, 4)).x, 3) << "a singular transform maps nothing";
}

TEST_F(D2dGraphics, ImageInterpolationModes) {
  d2d_test::pixels_canvas c(factory.get(), 4, 4);
  struct row {
    int set;
    D2D1_INTERPOLATION_MODE mode;
    // What reads back is the mode in force, not the number that was set: 7 selects linear and
    // reads as 0.
    int read;
  } rows[] = {{1, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR, 1},
              {2, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC, 2},
              {7, D2D1_INTERPOLATION_MODE_LINEAR, 0},
              {0, D2D1_INTERPOLATION_MODE_LINEAR, 0}};
  for (const row& r : rows) {
    c.g()->set_image_interpolation(r.set);
    EXPECT_EQ(c.g()->interpolation_mode(), r.mode) << r.set;
    EXPECT_EQ(c.g()->image_interpolation(), r.read) << r.set;
  }
}

// The rectangle to clear is in device pixels, whatever the transform.
TEST_F(D2dGraphics, ClearRectIsInDevicePixels) {
  d2d_test::pixels_canvas c(factory.get(), 20, 20);
  c.g()->fill_rect(red, recti(0, 0, 20, 20));
  c.g()->translate(5, 5);
  c.g()->scale(2, 2);
  // Under the transform this rectangle would cover (5, 5) to (25, 25), which would leave (2, 2)
  // red and clear (12, 12); the probes tell the two apart.
  c.g()->clear_rect(recti(0, 0, 10, 10));
  EXPECT_EQ(c.pixel(2, 2), argb::transparent()) << text(c.pixel(2, 2));
  EXPECT_EQ(c.pixel(9, 9), argb::transparent()) << text(c.pixel(9, 9));
  EXPECT_TRUE(near(c.pixel(12, 12), red, 0)) << text(c.pixel(12, 12));
}

// --- off-screen graphics ----------------------------------------------------------------------

TEST_F(D2dGraphics, RawBitsStartFromTheirColourOrKeepThePicture) {
  struct row {
    argb background;
    argb left;  // where nothing is drawn
    const char* why;
  } rows[] = {
      {argb::gray(), blue, "the marker keeps the picture under the drawing"},
      {white, white, "opaque white starts white"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    tool::handle<gool::bitmap> b = new gool::bitmap(gool::sizei(10, 10), true, true);
    b->fill_rect(recti(0, 0, 10, 10), blue);
    const uint32_t before = b->generation();
    tool::handle<d2d::graphics> g = d2d::draw_on_pixels(factory.get(), b, r.background);
    ASSERT_TRUE(g);
    EXPECT_TRUE(g->is_bitmap_target());
    // Only the right half is drawn, so the left half still shows what the graphics started from.
    g->fill_rect(red, recti(5, 0, 10, 10));
    // Dropping the last handle ends the drawing and copies the pixels back. Before that, the
    // bitmap can't be expected to hold them.
    g = nullptr;
    EXPECT_NE(b->generation(), before) << "the hand-back replaced the pixels";
    EXPECT_TRUE(near(b->pixel(2, 5), r.left, 0)) << text(b->pixel(2, 5));
    EXPECT_TRUE(near(b->pixel(7, 5), red, 0)) << text(b->pixel(7, 5));
  }
}

TEST_F(D2dGraphics, AFailedEndOfDrawingIsReportedAndStillCopiedBack) {
  tool::handle<gool::bitmap> b = new gool::bitmap(gool::sizei(4, 4), true, true);
  tool::handle<d2d::graphics> g = d2d::draw_on_pixels(factory.get(), b, white);
  ASSERT_TRUE(g);
  // Taken after the graphics is made, so a change of generation can come only from the hand-back.
  const uint32_t before = b->generation();
  // Armed just before the release, so the failure meets the end of this graphics' own drawing.
  platform::d2d_test::fail_next_end_draw(D2DERR_RECREATE_TARGET);
  dravin_test::report_recorder reports;
  g = nullptr;
  EXPECT_TRUE(reports.only("false"));
  EXPECT_NE(b->generation(), before);
}

TEST_F(D2dGraphics, PicturesPastTheBoundGetNoGraphics) {
  struct row {
    int64_t w, h;
    // Width x height x 4, as in 10 x 10 x 4 = 400. The result 0 stands for empty and negative
    // sizes as well as for those past the bound, so a caller needs just one test for "no picture".
    uint64_t bytes;
  } rows[] = {{10, 10, 400}, {0, 7, 0}, {-1, 5, 0}, {65536, 65536, 0}, {1 << 20, 1 << 20, 0}};
  for (const row& r : rows) EXPECT_EQ(d2d::picture_bytes(r.w, r.h), r.bytes) << r.w << " x " << r.h;
  // Counted in 32 bits, 65536 x 65536 x 4 would wrap to 0 and pass.
  tool::handle<gool::bitmap> huge = new gool::bitmap(gool::sizei(65536, 65536), true, false);
  EXPECT_FALSE(d2d::draw_on_pixels(factory.get(), huge, white));
}

TEST_F(D2dGraphics, ABitmapGraphicsHandsItsDrawingToTheParentsCopy) {
  d2d_test::pixels_canvas parent(factory.get(), 20, 10);
  tool::handle<gool::bitmap> b = new gool::bitmap(gool::sizei(10, 10), true, true);
  const uint32_t untouched = b->generation();
  {
    // The inner scope releases this graphics, and so hands its drawing over, before the second one
    // starts from it.
    tool::handle<d2d::graphics> g = d2d::draw_on_bitmap(parent.g(), b, argb::transparent());
    ASSERT_TRUE(g);
    g->fill_rect(red, recti(0, 0, 5, 10));
  }
  {
    // Drawn before: the earlier drawing stays under a transparent start.
    tool::handle<d2d::graphics> g = d2d::draw_on_bitmap(parent.g(), b, argb::transparent());
    ASSERT_TRUE(g);
    g->fill_rect(blue, recti(5, 0, 10, 5));
  }
  // The flag marks that the drawing lives in the parent's copy; the engine bitmap's own pixels and
  // generation stay as they were.
  EXPECT_TRUE(b->device_drawn);
  EXPECT_EQ(b->generation(), untouched) << "the engine bitmap's own pixels are not touched";
  EXPECT_EQ(b->pixel(2, 2), argb::transparent());
  const UINT32 limit = parent.g()->render_target()->GetMaximumBitmapSize();
  tool::handle<gool::bitmap> wide = new gool::bitmap(gool::sizei(int(limit) + 1, 1), true, false);
  EXPECT_FALSE(d2d::draw_on_bitmap(parent.g(), wide, white)) << "one pixel past the device's limit";

  parent.g()->draw_image_blended(b, rectf(0, 0, 10, 10), recti(0, 0, 10, 10), 255);
  EXPECT_TRUE(near(parent.pixel(2, 2), red, 0)) << text(parent.pixel(2, 2));
  EXPECT_TRUE(near(parent.pixel(7, 2), blue, 0)) << text(parent.pixel(7, 2));
  // Neither graphics drew in the lower right quarter, so the copy is still transparent there and
  // the parent's white shows through.
  EXPECT_TRUE(near(parent.pixel(7, 7), white, 0)) << text(parent.pixel(7, 7));
}

TEST_F(D2dGraphics, ADcGraphicsWithAFailedBindKeepsItsBox) {
  dravin_test::report_recorder reports;
  tool::handle<d2d::dc_graphics> g = new d2d::dc_graphics(factory.get(), nullptr, recti(10, 20, 110, 70), false);
  EXPECT_TRUE(reports.only("SUCCEEDED(hr)"));
  // The box has the size of the rectangle, 110 - 10 by 70 - 20, moved to the origin, whether or
  // not the bind worked.
  EXPECT_EQ(g->box(), recti(0, 0, 100, 50));
  EXPECT_FALSE(d2d::make_surface_graphics(factory.get(), nullptr));
}

TEST_F(D2dGraphics, AHostTargetsAlphaModeMakesItTransparent) {
  struct row {
    D2D1_ALPHA_MODE alpha;
    bool transparent;
  } rows[] = {{D2D1_ALPHA_MODE_PREMULTIPLIED, true}, {D2D1_ALPHA_MODE_IGNORE, false}};
  for (const row& r : rows) {
    gool::dib32 dib(30, 20);
    D2D1_RENDER_TARGET_PROPERTIES p{};
    p.type = D2D1_RENDER_TARGET_TYPE_SOFTWARE;
    p.pixelFormat = D2D1_PIXEL_FORMAT{DXGI_FORMAT_B8G8R8A8_UNORM, r.alpha};
    p.usage = D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE;
    com::asset<ID2D1DCRenderTarget> t;
    ASSERT_EQ(factory->CreateDCRenderTarget(&p, &t), S_OK);
    const RECT all{0, 0, 30, 20};
    // A DC render target has no size until it is bound, so the bind must come before the graphics
    // that reads 30 x 20 from it.
    ASSERT_EQ(t->BindDC(dib.dc(), &all), S_OK);
    tool::handle<d2d::ext_graphics> g = new d2d::ext_graphics(t.get());
    EXPECT_EQ(g->is_transparent_target(), r.transparent);
    EXPECT_EQ(g->pixel_size(), gool::sizei(30, 20));
    EXPECT_EQ(g->box(), recti(0, 0, 30, 20));
  }
}

}  // namespace
