// The Direct2D layer on real windows of a private X server: what a window
// render target, a swap chain, a composition target and a layered window
// show is what the screen holds (read back with XGetImage), and what was
// drawn off screen.
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

#include "platform/d2d/pl_d2d.h"
#include "platform/d2d/pl_dcomp.h"
#include "platform/d2d/pl_dxgi.h"
#include "platform/gdi/pl_gdi.h"
#include "platform/window/pl_window.h"
#include "tests/support/window_loop.h"
#include "tests/support/x11_screen.h"

#include "tests/d2d/d2d_held.h"

namespace {

using d2d_test_support::held;

// Painting is validated without drawing anything, so every colour a test reads inside the window
// comes from the layer under test. Without the BeginPaint and EndPaint pair the update region
// would stay dirty and WM_PAINT would keep coming.
LRESULT plain_proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(h, &ps);
    EndPaint(h, &ps);
    return 0;
  }
  return DefWindowProcW(h, m, wp, lp);
}

// The window covers x 40 to 159 and y 30 to 109 of the 400 x 300 screen, so all of it can be read
// back.
constexpr int win_x = 40, win_y = 30, win_w = 120, win_h = 80;

// The X server and the window class are made once for the suite; the factory is made anew for each
// test.
class D2DLayerOnX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    own = dravin_test::start_suite_display(server, 400, 300);
    // A null display is not a failure here: SetUp sees it and skips each test.
    if (!own) return;
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = plain_proc;
    cls.lpszClassName = u"D2DTest";
    RegisterClassExW(&cls);
  }
  void SetUp() override {
    if (!own) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    // `own` is the tests' reading connection. The layer opens its display separately, so both must
    // be there before a pixel comparison means anything.
    if (platform::window_headless()) GTEST_SKIP() << "the layer did not reach the X server";
    ASSERT_EQ(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, ID2D1Factory1::iid, nullptr, factory.out()), S_OK);
  }
  // A shown window at (win_x, win_y) of win_w x win_h, its first paint taken.
  HWND make(DWORD ex_style = 0) {
    // WS_POPUP without a border puts the client area at the window's own corner, which is what
    // lets at() add only win_x and win_y.
    HWND h = CreateWindowExW(ex_style, u"D2DTest", u"d2d", WS_POPUP | WS_VISIBLE, win_x, win_y, win_w, win_h, nullptr,
                             nullptr, nullptr, nullptr);
    // The condition never holds, so the time limit ends the pumping. The wait lets the window be
    // mapped and its first WM_PAINT be handled before a test draws.
    dravin_test::pump_until([] { return false; }, std::chrono::milliseconds(200));
    return h;
  }
  // The ASSERT macros need a function returning void, and they leave only this helper. Callers
  // therefore wrap it in ASSERT_NO_FATAL_FAILURE, or they would go on with a null device.
  static void warp_device(held<ID3D11Device>& d3d) {
    // WARP renders in software, so no graphics card is needed; Direct2D can share a Direct3D
    // device only if it was made with BGRA support.
    ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0,
                                D3D11_SDK_VERSION, d3d.put(), nullptr, nullptr),
              S_OK);
  }
  // The screen's pixel at a point of the window's client area.
  static unsigned long at(int x, int y) { return dravin_test::screen_pixel(own, win_x + x, win_y + y); }
  static void shot(const char* name) {
    dravin_test::write_screen(own, (testing::TempDir() + name).c_str(), win_x, win_y, win_w, win_h);
  }
  held<ID2D1Factory1> factory;
  static inline dravin_test::xvfb_server* server = nullptr;
  static inline Display* own = nullptr;
};

// A dpi of 0 asks for the default; the tests count one drawing unit as one pixel. Tests needing
// another alpha mode or usage change a copy.
const D2D1_RENDER_TARGET_PROPERTIES default_target{D2D1_RENDER_TARGET_TYPE_DEFAULT,
                                                   {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE},
                                                   0,
                                                   0,
                                                   D2D1_RENDER_TARGET_USAGE_NONE,
                                                   D2D1_FEATURE_LEVEL_DEFAULT};

TEST_F(D2DLayerOnX11, AWindowTargetPresentsAtEndDraw) {
  HWND h = make();
  held<ID2D1HwndRenderTarget> rt;
  ASSERT_EQ(
      factory->CreateHwndRenderTarget(
          default_target, D2D1_HWND_RENDER_TARGET_PROPERTIES{h, {win_w, win_h}, D2D1_PRESENT_OPTIONS_NONE}, rt.put()),
      S_OK);
  EXPECT_EQ(rt->GetHwnd(), h);
  held<ID2D1SolidColorBrush> blue;
  ASSERT_EQ(rt->CreateSolidColorBrush(D2D1_COLOR_F{0, 0, 1, 1}, blue.put()), S_OK);
  rt->BeginDraw();
  rt->Clear(D2D1_COLOR_F{1, 1, 1, 1});
  // Right and bottom edges are exclusive: the fill covers x 20 to 59 and y 10 to 49, so (59, 49)
  // is blue below and (60, 20) is still white.
  rt->FillRectangle(D2D1_RECT_F{20, 10, 60, 50}, blue.get());
  // Nothing reaches the window before the frame ends.
  EXPECT_NE(at(30, 20), 0x0000FFul);
  ASSERT_EQ(rt->EndDraw(), S_OK);
  shot("d2d_hwnd_target.png");
  EXPECT_EQ(at(30, 20), 0x0000FFul);
  EXPECT_EQ(at(59, 49), 0x0000FFul);
  EXPECT_EQ(at(60, 20), 0xFFFFFFul);
  EXPECT_EQ(at(10, 5), 0xFFFFFFul);

  // A failed frame shows nothing of itself.
  rt->BeginDraw();
  rt->Clear(D2D1_COLOR_F{1, 0, 0, 1});
  // The clip is left pushed on purpose, which makes EndDraw fail. The red Clear came before it, so
  // red on the screen would mean that a failed frame was presented.
  rt->PushAxisAlignedClip(D2D1_RECT_F{0, 0, 1, 1}, D2D1_ANTIALIAS_MODE_ALIASED);
  EXPECT_EQ(rt->EndDraw(), D2DERR_PUSH_POP_UNBALANCED);
  EXPECT_EQ(at(10, 5), 0xFFFFFFul);

  // A window of no client area still gets a target, of no pixels.
  held<ID2D1HwndRenderTarget> empty;
  // The target's size comes from these properties, not from the window, which still has its 120 x
  // 80 pixels.
  ASSERT_EQ(factory->CreateHwndRenderTarget(
                default_target, D2D1_HWND_RENDER_TARGET_PROPERTIES{h, {0, 0}, D2D1_PRESENT_OPTIONS_NONE}, empty.put()),
            S_OK);
  empty->BeginDraw();
  empty->Clear(D2D1_COLOR_F{1, 0, 0, 1});
  EXPECT_EQ(empty->EndDraw(), S_OK);
  EXPECT_EQ(empty->GetPixelSize().width, 0u);
  EXPECT_EQ(at(10, 5), 0xFFFFFFul);

  // Resized larger, the target covers the new size.
  ASSERT_EQ(rt->Resize(D2D1_SIZE_U{win_w, win_h}), S_OK);
  EXPECT_EQ(rt->GetPixelSize().width, UINT32(win_w));
  DestroyWindow(h);
}

TEST_F(D2DLayerOnX11, ASwapChainShowsItsBufferAtPresent) {
  HWND h = make();
  held<ID3D11Device> d3d;
  ASSERT_NO_FATAL_FAILURE(warp_device(d3d));
  held<IDXGIFactory2> dxgi;
  ASSERT_EQ(CreateDXGIFactory1(IDXGIFactory2::iid, dxgi.out()), S_OK);
  // Width and Height stay 0, which asks the chain to take its size from the window.
  DXGI_SWAP_CHAIN_DESC1 desc{};
  desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  desc.SampleDesc = {1, 0};
  desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  // The flip model needs at least two buffers and a sample count of 1.
  desc.BufferCount = 2;
  desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
  held<IDXGISwapChain> chain;
  ASSERT_EQ(dxgi->CreateSwapChainForHwnd(d3d.get(), h, &desc, nullptr, nullptr, chain.put()), S_OK);
  DXGI_SWAP_CHAIN_DESC1 got{};
  chain->GetDesc1(&got);
  EXPECT_EQ(got.Width, UINT(win_w));  // 0 takes the client size
  {
    // The inner scope matters: the surface and the render target both hold the back buffer, and
    // ResizeBuffers succeeds only once both are released.
    held<IDXGISurface> buffer;
    ASSERT_EQ(chain->GetBuffer(0, IDXGISurface::iid, buffer.out()), S_OK);
    D2D1_RENDER_TARGET_PROPERTIES p = default_target;
    // An unknown format takes over the format of the surface.
    p.pixelFormat = {DXGI_FORMAT_UNKNOWN, D2D1_ALPHA_MODE_PREMULTIPLIED};
    held<ID2D1RenderTarget> rt;
    ASSERT_EQ(factory->CreateDxgiSurfaceRenderTarget(buffer.get(), p, rt.put()), S_OK);
    held<ID2D1SolidColorBrush> green;
    ASSERT_EQ(rt->CreateSolidColorBrush(D2D1_COLOR_F{0, 1, 0, 1}, green.put()), S_OK);
    rt->BeginDraw();
    rt->Clear(D2D1_COLOR_F{0, 0, 0, 1});
    // The ellipse spans x 30 to 90 and y 20 to 60, so (60, 40) is its centre and (2, 2) lies on
    // the black background.
    rt->FillEllipse(D2D1_ELLIPSE{{60, 40}, 30, 20}, green.get());
    ASSERT_EQ(rt->EndDraw(), S_OK);
    // Held outside the chain, the buffer cannot be resized away.
    EXPECT_EQ(chain->ResizeBuffers(0, 10, 10, DXGI_FORMAT_UNKNOWN, 0), DXGI_ERROR_INVALID_CALL);
    EXPECT_NE(at(60, 40), 0x00FF00ul);  // not before Present
  }
  ASSERT_EQ(chain->Present(1, 0), S_OK);
  shot("d2d_swap_chain.png");
  EXPECT_EQ(at(60, 40), 0x00FF00ul);
  EXPECT_EQ(at(2, 2), 0x000000ul);
  // The same call was refused above; it succeeds now because the scope has let go of the buffer. A
  // count of 0 and an unknown format keep the current ones.
  EXPECT_EQ(chain->ResizeBuffers(0, 10, 10, DXGI_FORMAT_UNKNOWN, 0), S_OK);
  DestroyWindow(h);
}

TEST_F(D2DLayerOnX11, CompositionShowsTheVirtualSurfaceAtCommit) {
  HWND h = make();
  held<ID3D11Device> d3d;
  ASSERT_NO_FATAL_FAILURE(warp_device(d3d));
  held<IDXGIDevice3> dxgi;
  // The devices build on each other: the Direct3D device gives its DXGI interface, the Direct2D
  // device is made from that, and the composition device from the Direct2D one.
  ASSERT_EQ(d3d->QueryInterface(IDXGIDevice3::iid, dxgi.out()), S_OK);
  held<ID2D1Device> device;
  ASSERT_EQ(factory->CreateDevice(dxgi.get(), device.put()), S_OK);
  held<IDCompositionDesktopDevice> dcomp;
  ASSERT_EQ(DCompositionCreateDevice2(device.get(), IDCompositionDesktopDevice::iid, dcomp.out()), S_OK);
  held<IDCompositionTarget> target;
  ASSERT_EQ(dcomp->CreateTargetForHwnd(h, TRUE, target.put()), S_OK);
  held<IDCompositionTarget> second;
  // A window takes one target for each value of the topmost flag, so a second one with TRUE is
  // refused while the first lives.
  EXPECT_EQ(dcomp->CreateTargetForHwnd(h, TRUE, second.put()), DCOMPOSITION_ERROR_WINDOW_ALREADY_COMPOSED);
  held<IDCompositionVisual2> visual;
  ASSERT_EQ(dcomp->CreateVisual(visual.put()), S_OK);
  ASSERT_EQ(target->SetRoot(visual.get()), S_OK);
  held<IDCompositionVirtualSurface> surface;
  ASSERT_EQ(
      dcomp->CreateVirtualSurface(60, 40, DXGI_FORMAT_B8G8R8A8_UNORM, DXGI_ALPHA_MODE_PREMULTIPLIED, surface.put()),
      S_OK);
  ASSERT_EQ(visual->SetContent(surface.get()), S_OK);
  ASSERT_EQ(visual->SetOffsetX(10), S_OK);
  ASSERT_EQ(visual->SetOffsetY(20), S_OK);
  {
    held<ID2D1DeviceContext> dc;
    POINT offset{};
    const RECT update{20, 10, 50, 30};
    // The returned offset tells where the update rectangle's corner lies in the context. Here it
    // equals the rectangle's own corner, (20, 10).
    ASSERT_EQ(surface->BeginDraw(&update, ID2D1DeviceContext::iid, dc.out(), &offset), S_OK);
    EXPECT_EQ(offset.x, 20);
    EXPECT_EQ(offset.y, 10);
    held<ID2D1SolidColorBrush> red;
    ASSERT_EQ(dc->CreateSolidColorBrush(D2D1_COLOR_F{1, 0, 0, 1}, red.put()), S_OK);
    // Drawing coordinates now start at the update rectangle's corner. The fill from -5 to 100
    // lands at x 15 to 120 and y 5 to 110, and the clip cuts it to x 20 to 50 and y 10 to 30.
    dc->SetTransform(platform::d2d::translation_matrix(FLOAT(offset.x), FLOAT(offset.y)));
    // Filling past the update rectangle stays inside it.
    dc->FillRectangle(D2D1_RECT_F{-5, -5, 100, 100}, red.get());
    held<ID2D1DeviceContext> again;
    // Only one drawing may be open on a surface at a time.
    EXPECT_EQ(surface->BeginDraw(nullptr, ID2D1DeviceContext::iid, again.out(), &offset), D2DERR_WRONG_STATE);
    ASSERT_EQ(surface->EndDraw(), S_OK);
  }
  EXPECT_NE(at(10 + 25, 20 + 15), 0xFF0000ul);  // not before Commit
  ASSERT_EQ(dcomp->Commit(), S_OK);
  shot("d2d_composition.png");
  // Each point is the visual's offset (10, 20) plus a point of the surface. The first two are the
  // corners of the red area, the next two lie one pixel outside it, where nothing was drawn.
  EXPECT_EQ(at(10 + 20, 20 + 10), 0xFF0000ul);
  EXPECT_EQ(at(10 + 49, 20 + 29), 0xFF0000ul);
  EXPECT_EQ(at(10 + 50, 20 + 15), 0x000000ul);
  EXPECT_EQ(at(10 + 19, 20 + 15), 0x000000ul);
  // A child visual draws over its parent at the sum of their offsets.
  held<IDCompositionVirtualSurface> small;
  ASSERT_EQ(dcomp->CreateVirtualSurface(10, 10, DXGI_FORMAT_B8G8R8A8_UNORM, DXGI_ALPHA_MODE_IGNORE, small.put()), S_OK);
  {
    held<ID2D1DeviceContext> dc;
    POINT offset{};
    // A null update rectangle opens the whole surface.
    ASSERT_EQ(small->BeginDraw(nullptr, ID2D1DeviceContext::iid, dc.out(), &offset), S_OK);
    dc->Clear(D2D1_COLOR_F{0, 1, 0, 1});
    ASSERT_EQ(small->EndDraw(), S_OK);
  }
  held<IDCompositionVisual2> child;
  ASSERT_EQ(dcomp->CreateVisual(child.put()), S_OK);
  ASSERT_EQ(child->SetContent(small.get()), S_OK);
  // The child starts at x 10 + 70 = 80 and y 20 in the window. That is past its parent's 60 pixel
  // wide surface, so the green read below also shows that a parent does not clip its children.
  ASSERT_EQ(child->SetOffsetX(70), S_OK);
  ASSERT_EQ(visual->AddVisual(child.get(), TRUE, nullptr), S_OK);
  // A visual cannot be its own child; the tree would have a cycle.
  EXPECT_EQ(visual->AddVisual(visual.get(), TRUE, nullptr), E_INVALIDARG);
  ASSERT_EQ(dcomp->Commit(), S_OK);
  EXPECT_EQ(at(10 + 75, 20 + 5), 0x00FF00ul);
  EXPECT_EQ(at(10 + 25, 20 + 15), 0xFF0000ul);
  ASSERT_EQ(visual->RemoveVisual(child.get()), S_OK);
  // Changes to the tree, a removal included, reach the window with the next Commit.
  ASSERT_EQ(dcomp->Commit(), S_OK);
  EXPECT_EQ(at(10 + 75, 20 + 5), 0x000000ul);

  // Grown, the surface keeps what it held.
  ASSERT_EQ(surface->Resize(100, 60), S_OK);
  ASSERT_EQ(dcomp->Commit(), S_OK);
  EXPECT_EQ(at(10 + 25, 20 + 15), 0xFF0000ul);
  // The target is released while its window still exists; left to the end of the scope, it would
  // outlive the window.
  target.reset();
  DestroyWindow(h);
}

TEST_F(D2DLayerOnX11, ALayeredWindowShowsADcTargetsPixelsThroughGdiInterop) {
  HWND h = make(WS_EX_LAYERED);
  BITMAPINFO info{};
  // The negative height makes the rows run top down, matching Direct2D's y axis.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), win_w, -win_h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC mem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mem, dib);
  D2D1_RENDER_TARGET_PROPERTIES p = default_target;
  // AC_SRC_ALPHA below expects colours already multiplied by alpha.
  p.pixelFormat.alphaMode = D2D1_ALPHA_MODE_PREMULTIPLIED;
  // Without the GDI-compatible usage, GetDC on the interop interface fails.
  p.usage = D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE;
  held<ID2D1DCRenderTarget> rt;
  ASSERT_EQ(factory->CreateDCRenderTarget(p, rt.put()), S_OK);
  const RECT whole{0, 0, win_w, win_h};
  // A DC target has no pixels of its own, so it must be bound before BeginDraw.
  ASSERT_EQ(rt->BindDC(mem, &whole), S_OK);
  held<ID2D1SolidColorBrush> yellow;
  ASSERT_EQ(rt->CreateSolidColorBrush(D2D1_COLOR_F{1, 1, 0, 1}, yellow.put()), S_OK);
  held<ID2D1GdiInteropRenderTarget> gdi;
  ASSERT_EQ(rt->QueryInterface(ID2D1GdiInteropRenderTarget::iid, gdi.out()), S_OK);
  rt->BeginDraw();
  rt->Clear(D2D1_COLOR_F{0, 0, 1, 1});
  rt->FillRectangle(D2D1_RECT_F{10, 10, 40, 30}, yellow.get());
  HDC from = nullptr;
  // GetDC is valid only between BeginDraw and EndDraw. The COPY mode keeps what was drawn so far;
  // CLEAR would hand out an empty picture.
  ASSERT_EQ(gdi->GetDC(D2D1_DC_INITIALIZE_MODE_COPY, &from), S_OK);
  POINT to{win_x, win_y}, src{0, 0};
  SIZE size{win_w, win_h};
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  EXPECT_TRUE(UpdateLayeredWindow(h, nullptr, &to, &size, from, &src, 0, &blend, ULW_ALPHA));
  // Refused: a colour key, a source rectangle past the bitmap.
  EXPECT_FALSE(UpdateLayeredWindow(h, nullptr, &to, &size, from, &src, 0, &blend, ULW_COLORKEY));
  // Starting at column 1, a width of 120 would need column 120, and the last one is 119.
  POINT past{1, 0};
  EXPECT_FALSE(UpdateLayeredWindow(h, nullptr, &to, &size, from, &past, 0, &blend, ULW_ALPHA));
  // The device context must be given back before EndDraw.
  EXPECT_EQ(gdi->ReleaseDC(nullptr), S_OK);
  ASSERT_EQ(rt->EndDraw(), S_OK);
  shot("d2d_layered.png");
  EXPECT_EQ(at(20, 20), 0xFFFF00ul);
  EXPECT_EQ(at(5, 5), 0x0000FFul);
  // A window that is not layered takes no picture.
  HWND plain = make();
  EXPECT_FALSE(UpdateLayeredWindow(plain, nullptr, &to, &size, mem, &src, 0, &blend, ULW_ALPHA));
  DestroyWindow(plain);
  DestroyWindow(h);
  // A bitmap still selected into a device context cannot be deleted, so the old one goes back
  // first.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(dib);
}

}  // namespace
