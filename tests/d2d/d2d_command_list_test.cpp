// Recording passes into command lists on the Direct2D back end, and the
// application's image entry points: what a pass hands over and when,
// replay and discard inside a pass, the failed end of a pass, and the
// graphics the application makes for images.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/d2d/d2d_application.h"
#include "engine/d2d/d2d_command_list_graphics.h"
#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_command_list.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/win/win_registration.h"
#include "engine/xgl/xgl_targets.h"
#include "platform/d2d/pl_d2d_test.h"
#include "tests/d2d/d2d_canvas.h"
#include "tests/support/markup_support.h"
#include "tests/support/report_recorder.h"

namespace {

using d2d_test::text;
using gool::argb;
using gool::recti;

const argb white(255, 255, 255, 255), red(255, 0, 0, 255), blue(0, 0, 255, 255), green(0, 255, 0, 255);

// Members are destroyed in reverse order, so both canvases go before the factory they were made
// with; keep the factory declared first. SetUp fills parent, while shown_canvas stays empty until
// shown() is called.
struct D2dCommandList : ::testing::Test {
  com::asset<ID2D1Factory1> factory = d2d_test::make_factory();
  std::unique_ptr<d2d_test::device_canvas> parent;
  void SetUp() override {
    ASSERT_TRUE(factory) << "the layer makes a factory";
    parent = std::make_unique<d2d_test::device_canvas>(factory.get(), 320, 240);
    ASSERT_TRUE(parent->ok());
  }
  // GoogleTest calls TearDown even when a test body stops at an ASSERT, so the layer's test state
  // is also reset after a failing test.
  void TearDown() override { platform::d2d_test::reset(); }

  // One pass over the list, drawn by `draw`, ended before the call returns.
  template <class F> void record(gool::command_list* list, F draw) {
    // The local handle keeps the pass open while draw runs, and leaving the function drops it,
    // which ends the pass and hands the recording to the list. A failed ASSERT returns from this
    // helper alone; the calling test goes on.
    tool::handle<gool::graphics> g = d2d::draw_on_command_list(parent->g(), list);
    ASSERT_TRUE(g);
    draw(g.ptr());
  }
  // What the list holds, drawn at the origin of a fresh white canvas.
  d2d_test::device_canvas& shown(gool::command_list* list) {
    // Each call replaces the canvas, so a reference from an earlier call dangles; finish the pixel
    // checks on one list before showing the next. A list without a recording leaves the canvas
    // white, so the tests pair white pixels with a coloured one.
    shown_canvas = std::make_unique<d2d_test::device_canvas>(factory.get(), 320, 240);
    if (ID2D1CommandList* l = d2d::recorded_list(list)) shown_canvas->dc->DrawImage(l, D2D1_POINT_2F{0, 0});
    return *shown_canvas;
  }
  std::unique_ptr<d2d_test::device_canvas> shown_canvas;
};

TEST_F(D2dCommandList, APassOverAListHasItsBoxAndRecordsOnTheParentsDevice) {
  tool::handle<gool::command_list> list = new gool::command_list(gool::sizei(300, 200));
  tool::handle<gool::graphics> g = d2d::draw_on_command_list(parent->g(), list);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->box(), recti(0, 0, 300, 200));
  EXPECT_FALSE(g->is_bitmap_target());
  g->fill_rect(red, recti(10, 10, 50, 50));
  EXPECT_EQ(d2d::recorded_list(list), nullptr) << "handed over only when the pass ends";
  // There is no explicit call to end a pass: dropping the last handle does it. The checks below
  // would find no recording if another handle to these graphics were still held.
  g = nullptr;
  ASSERT_NE(d2d::recorded_list(list), nullptr);
  EXPECT_EQ(d2d::recorded_device(list), parent->device.get());
  d2d_test::device_canvas& c = shown(list);
  EXPECT_EQ(text(c.pixel(20, 20)), text(red));
  EXPECT_EQ(text(c.pixel(60, 60)), text(white)) << "what the pass did not cover stays transparent";
  // The parent's context is not the pass's: it still draws on its own
  // target.
  ID2D1Image* now = nullptr;
  // GetTarget returns a reference the caller owns, hence the Release after the comparison.
  parent->dc->GetTarget(&now);
  EXPECT_EQ(now, static_cast<ID2D1Image*>(parent->target.get()));
  if (now) now->Release();
}

TEST_F(D2dCommandList, NoPassWithoutADirect2DContextOrAList) {
  tool::handle<gool::command_list> list = new gool::command_list(gool::sizei(30, 20));
  // The bitmap has two uses: the vector back end draws on it to supply the second row's parent,
  // and it is itself the wrong kind of image in the fourth row.
  tool::handle<gool::bitmap> b = new gool::bitmap(gool::sizei(8, 8), true, true);
  tool::handle<gool::graphics> vector = xgl::create_bitmap_bits_graphics(b, white);
  // Without this check a null vector parent would turn the second row into a repeat of the first,
  // and it would pass without testing the other back end.
  ASSERT_TRUE(vector);
  struct row {
    const char* why;
    gool::graphics* parent;
    gool::image* list;
  } rows[] = {
      {"no parent", nullptr, list},
      {"a parent of the vector back end", vector, list},
      {"no list", parent->g(), nullptr},
      {"a bitmap is no list", parent->g(), b},
  };
  // Each row spoils one argument and keeps the other valid, so a refusal can be laid to that
  // argument alone.
  for (const row& r : rows) EXPECT_FALSE(d2d::draw_on_command_list(r.parent, r.list)) << r.why;
  EXPECT_EQ(list->first_native, nullptr) << "a pass that never began hands nothing over";
}

TEST_F(D2dCommandList, ASecondRecordingReplacesTheFirst) {
  tool::handle<gool::command_list> list = new gool::command_list(gool::sizei(300, 200));
  record(list, [](gool::graphics* g) { g->fill_rect(red, recti(10, 10, 50, 50)); });
  // This raw pointer holds no reference, so after the second pass it is compared as an address and
  // not called.
  ID2D1CommandList* first = d2d::recorded_list(list);
  record(list, [](gool::graphics* g) { g->fill_rect(blue, recti(100, 100, 150, 150)); });
  EXPECT_NE(d2d::recorded_list(list), first);
  d2d_test::device_canvas& c = shown(list);
  EXPECT_EQ(text(c.pixel(20, 20)), text(white)) << "the first recording is gone";
  EXPECT_EQ(text(c.pixel(120, 120)), text(blue));
}

TEST_F(D2dCommandList, ReplayDrawsThePreviousRecordingAtTheIdentity) {
  tool::handle<gool::command_list> list = new gool::command_list(gool::sizei(300, 200));
  record(list, [](gool::graphics* g) { g->fill_rect(red, recti(10, 10, 50, 50)); });
  record(list, [](gool::graphics* g) {
    g->translate(100, 0);
    // The replay ignores the translation by 100: the red box stays around (20,20) and does not
    // move to (120,20), which is checked to be white below. The blue box drawn afterwards does
    // move, from x 30-40 to 130-140, so (135,35) is blue.
    g->replay_recording();
    EXPECT_EQ(g->get_transform().tx, 100) << "the pass's transform is back after the replay";
    g->fill_rect(blue, recti(30, 30, 40, 40));
  });
  d2d_test::device_canvas& c = shown(list);
  EXPECT_EQ(text(c.pixel(20, 20)), text(red)) << "replayed where it was recorded";
  EXPECT_EQ(text(c.pixel(135, 35)), text(blue)) << "drawn over the replay, translated";
  EXPECT_EQ(text(c.pixel(120, 20)), text(white));
}

TEST_F(D2dCommandList, DiscardThenReplayAndAFreshListDrawNothing) {
  tool::handle<gool::command_list> list = new gool::command_list(gool::sizei(300, 200));
  record(list, [](gool::graphics* g) { g->fill_rect(red, recti(10, 10, 50, 50)); });
  record(list, [&](gool::graphics* g) {
    // The discard takes effect at once, inside the open pass, so the replay after it finds nothing
    // to draw. The green box then shows that the pass itself still records.
    g->discard_recording();
    EXPECT_EQ(d2d::recorded_list(list), nullptr);
    g->replay_recording();
    g->fill_rect(green, recti(200, 100, 210, 110));
  });
  d2d_test::device_canvas& c = shown(list);
  EXPECT_EQ(text(c.pixel(20, 20)), text(white));
  EXPECT_EQ(text(c.pixel(205, 105)), text(green));

  tool::handle<gool::command_list> fresh = new gool::command_list(gool::sizei(300, 200));
  record(fresh, [](gool::graphics* g) {
    g->replay_recording();
    g->fill_rect(green, recti(200, 100, 210, 110));
  });
  d2d_test::device_canvas& f = shown(fresh);
  EXPECT_EQ(text(f.pixel(20, 20)), text(white));
  EXPECT_EQ(text(f.pixel(205, 105)), text(green));
}

TEST_F(D2dCommandList, AFailedEndOfAPassIsTracedAndStillHandedOver) {
  tool::handle<gool::command_list> list = new gool::command_list(gool::sizei(300, 200));
  tool::handle<gool::graphics> g = d2d::draw_on_command_list(parent->g(), list);
  ASSERT_TRUE(g);
  g->fill_rect(red, recti(10, 10, 50, 50));
  // The failure is armed after the drawing and before the handle is dropped, so it meets the
  // EndDraw that closes this pass. The two recorders are likewise in place before that point, to
  // catch what the closing reports.
  platform::d2d_test::fail_next_end_draw(D2DERR_RECREATE_TARGET);
  dravin_test::diagnostics host;
  dravin_test::report_recorder reports;
  g = nullptr;
  EXPECT_TRUE(reports.only("SUCCEEDED(hr)"));
  char want[64];
  std::snprintf(want, sizeof want, "drawing on command_list failure(A): 0x%x\n", unsigned(D2DERR_RECREATE_TARGET));
  EXPECT_EQ(host.text(), want);
  EXPECT_NE(d2d::recorded_list(list), nullptr);
}

// --- the application's image entry points ---------------------------------------------------

struct D2dApplicationImages : D2dCommandList {
  void SetUp() override {
    D2dCommandList::SetUp();
    // The mode is a global that outlasts the test, so it is saved before the change and put back
    // in TearDown for the tests that follow.
    saved_mode = mswin::gfx_backend_mode;
    mswin::gfx_backend_mode = 2;
    app = d2d::application::create();
    ASSERT_TRUE(app);
    view = new html::headless_view(gool::sizei(320, 240));
    view->graphics = parent->g();
  }
  void TearDown() override {
    // The view refers to the parent's graphics, so view and application are released before the
    // base class resets the layer.
    view = nullptr;
    app = nullptr;
    mswin::gfx_backend_mode = saved_mode;
    D2dCommandList::TearDown();
  }
  int saved_mode = 9;
  tool::handle<d2d::application> app;
  tool::handle<html::headless_view> view;
};

TEST_F(D2dApplicationImages, NewImagesAreBitmapsThatReachTheBitmapGraphics) {
  tool::handle<gool::image> img;
  app->create_image(img, gool::sizei(40, 30));
  ASSERT_TRUE(img);
  ASSERT_TRUE(img->is_bitmap());
  EXPECT_EQ(img->dimension(), gool::sizei(40, 30));
  EXPECT_TRUE(img->has_alpha());
  tool::handle<gool::graphics> g = app->draw_on_image(view, img, gool::argb::gray());
  ASSERT_TRUE(g);
  EXPECT_TRUE(g->is_bitmap_target());
  EXPECT_EQ(g->box(), recti(0, 0, 40, 30));
}

TEST_F(D2dApplicationImages, ImagesOtherThanBitmapsAndViewsWithoutGraphicsGetNone) {
  tool::handle<gool::command_list> list = new gool::command_list(gool::sizei(30, 20));
  {
    // The refusal reports a failed condition; the recorder's block is closed before the next calls
    // so that it covers just this one.
    dravin_test::report_recorder reports;
    EXPECT_FALSE(app->draw_on_image(view, list, white));
    EXPECT_TRUE(reports.only("bi->is_bitmap()"));
  }
  tool::handle<gool::graphics> pass = app->draw_on_command_list(view, list, nullptr);
  ASSERT_TRUE(pass);
  EXPECT_EQ(pass->box(), recti(0, 0, 30, 20));
  pass = nullptr;
  // Unlike the fixture's view, this one never has its graphics assigned.
  tool::handle<html::headless_view> bare = new html::headless_view(gool::sizei(10, 10));
  EXPECT_FALSE(app->draw_on_command_list(bare, list, nullptr)) << "a view without graphics";
  EXPECT_FALSE(app->draw_on_command_list(nullptr, list, nullptr));
  EXPECT_FALSE(app->draw_on_command_list(view, nullptr, nullptr));
}

}  // namespace
