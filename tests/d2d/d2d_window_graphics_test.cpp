// The Direct2D window graphics on a private X server (Xvfb): each of the
// four kinds paints a scene onto a real window, and what the server shows
// (XGetImage) matches the same scene drawn off screen through the raw-bits
// graphics; the composition graphics grows and never shrinks; the HWND and
// layered graphics follow sizes as their rows say. Each shot is written as a
// PNG ($DRAVIN_TEST_PNG_DIR or $TMPDIR) to look at.
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <string>

#include "engine/d2d/d2d_window_graphics.h"
#include "engine/gool/gool_brush.h"
#include "platform/d2d/pl_d2d_test.h"
#include "platform/d2d/pl_dcomp.h"
#include "platform/display/pl_display.h"
#include "tests/d2d/d2d_canvas.h"
#include "tests/d2d/d2d_x11_suite.h"
#include "tests/support/window_loop.h"
#include "tests/support/x11_screen.h"
#include "tests/support/xvfb_server.h"

namespace {

using gool::argb;
using gool::recti;

// The window's client area on the screen.
constexpr int X0 = 20, Y0 = 30, W = 120, H = 80;

// A window of the test: the native window and its sizes.
struct test_window : html::iwindow {
  test_window(HWND h, int w, int ht) {
    // The size is the one handed in and nothing here follows later changes of the native window.
    // Tests that change a size call resize on the graphics themselves.
    hwnd = uintptr_t(h);
    client_size = gool::sizei(w, ht);
  }
};

// White, a red block, a blue disc (antialiased edges) and a green-to-black
// gradient band.
void draw_scene(d2d::graphics* g) {
  // The opaque white comes first and covers the whole W x H area, so what the target held before
  // cannot reach the comparison, and each pixel ends with full alpha.
  g->fill_rect(argb(255, 255, 255, 255), recti(0, 0, W, H));
  g->fill_rect(argb(200, 40, 40, 255), recti(10, 10, 50, 40));
  g->set_fill_color(argb(40, 40, 200, 255));
  g->draw_ellipse(gool::pointf(85, 30), gool::sizef(20, 15), false, true);
  gool::linear_brush band(gool::pointf(0, 0), gool::pointf(float(W), 0));
  band.add_stop(0.0f, argb(0, 200, 0, 255));
  band.add_stop(1.0f, argb(0, 0, 0, 255));
  g->set_fill_brush(&band, recti(0, 55, W, 75));
}

// The server and the X connection are static and shared by the suite. The factory, the reference,
// the window handle and the window object are new for each test, because GoogleTest makes a new
// fixture object per test.
class D2dWindowGraphicsOnX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { own = d2d_test::start_x11_suite(server, u"d2d-graphics-test", false); }
  void SetUp() override {
    // The skip leaves SetUp at once and the test body does not run, but TearDown still does. That
    // is why TearDown checks the window handle before destroying it.
    if (const char* why = d2d_test::x11_suite_unavailable(own)) GTEST_SKIP() << why;
    factory = d2d_test::make_factory();
    ASSERT_TRUE(factory);
    // The reference: the scene drawn off screen.
    d2d_test::pixels_canvas c(factory.get(), W, H);
    // The reference comes from the same draw_scene as the window's picture, so a change to the
    // scene changes both sides and needs no new expected values.
    draw_scene(c.g());
    c.finish();
    reference = c.bitmap;
  }
  void TearDown() override {
    // The offer of a hardware device is made through a free function and not through the fixture,
    // and the last row of the kinds test leaves it on. Without the reset it could reach the next
    // test.
    platform::d2d_test::reset();
    if (h) DestroyWindow(h);
    // The condition is never true, so this reads messages for the whole 20 ms and lets those of
    // the destroyed window be handled before the next test.
    dravin_test::pump_until([] { return false; }, std::chrono::milliseconds(20));
  }
  // WS_POPUP without a border gives a window whose client area is the whole window, so it lies at
  // (X0, Y0) with size W x H, the rectangle that expect_screen_matches reads. The layered tests
  // pass WS_EX_LAYERED.
  void open(DWORD ex_style = 0) {
    h = CreateWindowExW(ex_style, u"d2d-graphics-test", u"d2d", WS_POPUP, X0, Y0, W, H, nullptr, nullptr, nullptr,
                        nullptr);
    ASSERT_NE(h, nullptr);
    ShowWindow(h, SW_SHOWNORMAL);
    dravin_test::pump_until([&] { return d2d_test::viewable(own, h); }, std::chrono::seconds(5));
    win = new test_window(h, W, H);
  }
  // The screen shows the reference within one level per channel.
  void expect_screen_matches(const char* name) {
    dravin_test::pump_until([] { return false; }, std::chrono::milliseconds(50));
    dravin_test::write_screen(own, (d2d_test::png_dir() + "/d2d_window_" + name + ".png").c_str(), X0, Y0, W, H);
    // The pixels are read over a second connection, and X keeps requests in order only within one
    // connection. Syncing the engine's own connection makes the server finish its drawing before
    // the image is fetched.
    XSync(platform::x_display(), False);
    // Reading the root window gives what the screen shows at that place, not what one window was
    // sent.
    XImage* img = XGetImage(own, DefaultRootWindow(own), X0, Y0, W, H, AllPlanes, ZPixmap);
    ASSERT_NE(img, nullptr);
    int differing = 0;
    std::string first;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const unsigned long px = XGetPixel(img, x, y);
        const argb want = reference->pixel(x, y);
        // The masks take eight bits per channel with red highest: 0xC82828 gives 200, 40, 40.
        const int r = int((px >> 16) & 0xFF), g = int((px >> 8) & 0xFF), b = int(px & 0xFF);
        // A difference of one is allowed for rounding: where 200 is wanted, 201 passes and 202
        // counts.
        if (std::abs(r - want.r) > 1 || std::abs(g - want.g) > 1 || std::abs(b - want.b) > 1) {
          if (!differing)
            first = std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(r) + "," + std::to_string(g) +
                    "," + std::to_string(b) + " want " + d2d_test::text(want);
          ++differing;
        }
      }
    XDestroyImage(img);
    EXPECT_EQ(differing, 0) << name << ": first at " << first;
  }

  static inline dravin_test::xvfb_server* server = nullptr;
  static inline Display* own = nullptr;
  com::asset<ID2D1Factory1> factory;
  tool::handle<gool::bitmap> reference;
  HWND h = nullptr;
  tool::handle<test_window> win;
};

TEST_F(D2dWindowGraphicsOnX11, AnHwndTargetPresentsOnTheWindow) {
  open();
  tool::handle<d2d::window_graphics> g = d2d::window_graphics::create(factory.get(), win, false, d2d::BACKEND_WARP);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->backend_kind(), d2d::BACKEND_WARP) << "no hardware target is supported here";
  EXPECT_EQ(g->box(), recti(0, 0, W, H));
  g->render_target()->BeginDraw();
  draw_scene(g);
  g->unwind();
  // Direct2D drawing calls return no result. An error in any of them comes out here, so this one
  // check covers the whole scene.
  ASSERT_EQ(g->render_target()->EndDraw(nullptr, nullptr), S_OK);
  expect_screen_matches("hwnd");
  // An empty size keeps the target's size, the box follows.
  g->resize(gool::sizei(60, 40));
  EXPECT_EQ(g->target_size, gool::sizei(60, 40));
  g->resize(gool::sizei(0, 0));
  EXPECT_EQ(g->target_size, gool::sizei(60, 40));
  EXPECT_EQ(g->box(), recti(0, 0, 0, 0));
}

// The kind is what the made target can be, not what was asked for.
TEST_F(D2dWindowGraphicsOnX11, KindsComeFromTheHardwareQuery) {
  open(WS_EX_LAYERED);
  // The third row tells the two rules apart: WARP is asked for, a hardware device is offered, and
  // HARDWARE is expected. The second row is its mirror.
  struct row {
    bool hardware_offered;
    int mode;
    int hwnd_kind, layered_kind;
  } rows[] = {
      {false, d2d::BACKEND_WARP, d2d::BACKEND_WARP, d2d::BACKEND_WARP},
      {false, d2d::BACKEND_HARDWARE, d2d::BACKEND_WARP, d2d::BACKEND_WARP},
      {true, d2d::BACKEND_WARP, d2d::BACKEND_HARDWARE, d2d::BACKEND_HARDWARE},
      {true, d2d::BACKEND_HARDWARE, d2d::BACKEND_HARDWARE, d2d::BACKEND_HARDWARE},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.hardware_offered ? "hardware offered" : "no hardware") + ", mode " +
                 std::to_string(r.mode));
    // The offer has to stand before either graphics is created, since both are made anew in each
    // row and their kinds are read straight after.
    platform::d2d_test::offer_hardware_device(r.hardware_offered);
    tool::handle<d2d::window_graphics> g = d2d::window_graphics::create(factory.get(), win, false, r.mode);
    ASSERT_TRUE(g);
    EXPECT_EQ(g->backend_kind(), r.hwnd_kind);
    tool::handle<d2d::layered_window_graphics_hdc> l =
        d2d::layered_window_graphics_hdc::create(factory.get(), win, r.mode);
    ASSERT_TRUE(l->render_target());
    EXPECT_EQ(l->backend_kind(), r.layered_kind);
  }
}

TEST_F(D2dWindowGraphicsOnX11, ALayeredTargetShowsThroughTheLayeredUpdate) {
  open(WS_EX_LAYERED);
  tool::handle<d2d::layered_window_graphics_hdc> g =
      d2d::layered_window_graphics_hdc::create(factory.get(), win, d2d::BACKEND_WARP);
  ASSERT_TRUE(g);
  ASSERT_NE(g->render_target(), nullptr);
  EXPECT_EQ(g->backend_kind(), d2d::BACKEND_WARP);
  // Plain pointers are kept to compare identity after the resize. The drawing below goes through
  // the kept target, which relies on the same size not replacing it.
  gool::dib32* bits = g->bits();
  ID2D1RenderTarget* target = g->render_target();
  g->resize(gool::sizei(W, H));
  EXPECT_EQ(g->bits(), bits) << "the same size keeps the DIB";
  EXPECT_EQ(g->render_target(), target) << "and the target";
  target->BeginDraw();
  draw_scene(g);
  g->unwind();
  ASSERT_EQ(target->EndDraw(nullptr, nullptr), S_OK);
  POINT from{0, 0};
  SIZE size{W, H};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // EndDraw only completes the pixels in the DIB; this call carries them to the screen. The null
  // position leaves the window where it is. The blend uses the pixels' own alpha, which the white
  // fill made 255, so the colours arrive unmixed.
  ASSERT_TRUE(UpdateLayeredWindow(h, nullptr, nullptr, &size, g->bits()->dc(), &from, 0, &blend, ULW_ALPHA));
  expect_screen_matches("layered");
}

TEST_F(D2dWindowGraphicsOnX11, CompositionPresentsAndGrowsButNeverShrinks) {
  open();
  // Only the device of this canvas is used, so one pixel is enough.
  d2d_test::device_canvas device(factory.get(), 1, 1);
  ASSERT_TRUE(device.ok());
  com::asset<IDCompositionDesktopDevice> dcomp;
  ASSERT_EQ(DCompositionCreateDevice2(device.device.get(), IDCompositionDesktopDevice::iid, dcomp.out()), S_OK);
  tool::handle<d2d::window_direct_graphics> g = d2d::window_direct_graphics::create(
      device.device.get(), dcomp.get(), d2d::BACKEND_WARP, win, false, d2d::BACKEND_WARP, false);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->backend_kind(), d2d::BACKEND_WARP);
  ID2D1RenderTarget* rt = g->render_target();
  rt->BeginDraw();
  draw_scene(g);
  ASSERT_EQ(rt->EndDraw(nullptr, nullptr), S_OK);
  g->unwind();
  expect_screen_matches("composition");

  struct row {
    gool::sizei to, kept;
    const char* why;
  } rows[] = {
      {{800, 600}, {800, 600}, "growing re-creates at the new size"},
      {{400, 300}, {800, 600}, "shrinking keeps surface and bitmap"},
      {{900, 300}, {900, 300}, "growing in one direction re-creates at exactly the new size"},
      // 65536 x 65536 x 4 bytes wrap to 0 in 32 bits; counted in 64 they are
      // past the bound.
      {{65536, 65536}, {900, 300}, "a client area past the picture bound is not taken"},
  };
  // The rows share one graphics and each starts from the size the row before kept, so their order
  // matters. The third row begins at 800 x 600: 900 is wider, so the height falls to 300 as well.
  for (const row& r : rows) {
    g->resize(r.to);
    const D2D1_SIZE_U s = g->target_bitmap->GetPixelSize();
    EXPECT_EQ(gool::sizei(int(s.width), int(s.height)), r.kept) << r.why;
    // The box follows the size kept, not the size asked for: after a request for 400 x 300 it is
    // still 800 x 600.
    EXPECT_EQ(g->box(), recti(0, 0, r.kept.x, r.kept.y)) << r.why;
  }
}

TEST_F(D2dWindowGraphicsOnX11, AHostSwapChainShowsWhenTheHostPresents) {
  open();
  com::asset<ID3D11Device> d3d;
  // Direct2D can share a Direct3D 11 device only if it was made with BGRA support.
  ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0,
                              D3D11_SDK_VERSION, &d3d, nullptr, nullptr),
            S_OK);
  com::asset<IDXGIFactory2> dxgi;
  ASSERT_EQ(CreateDXGIFactory1(IDXGIFactory2::iid, dxgi.out()), S_OK);
  // The flip swap effect sets limits on the other fields: at least two buffers and no
  // multisampling, hence a count of 2 and a sample count of 1. Fields not named stay zero.
  DXGI_SWAP_CHAIN_DESC1 desc{};
  desc.Width = W;
  desc.Height = H;
  desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  desc.SampleDesc.Count = 1;
  desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  desc.BufferCount = 2;
  desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
  com::asset<IDXGISwapChain> chain;
  ASSERT_EQ(dxgi->CreateSwapChainForHwnd(d3d.get(), h, &desc, nullptr, nullptr, &chain), S_OK);
  tool::handle<d2d::dx_window_graphics> g = d2d::dx_window_graphics::create(factory.get(), win, chain.get());
  ASSERT_TRUE(g);
  // The kind is 0 here although the chain's device is a WARP one.
  EXPECT_EQ(g->backend_kind(), 0);
  EXPECT_TRUE(g->is_transparent_target());
  ID2D1RenderTarget* rt = g->render_target();
  rt->BeginDraw();
  draw_scene(g);
  ASSERT_EQ(rt->EndDraw(nullptr, nullptr), S_OK);
  // EndDraw finishes the back buffer only. The test presents the chain itself, as the host would,
  // and looks at the screen after that.
  ASSERT_EQ(chain->Present(1, 0), S_OK);
  expect_screen_matches("swap_chain");
}

}  // namespace
