// The engine API's entries that render into a host's objects, in a process
// whose application is the Direct2D one, driven from the C host: a window
// made over the host's swap chain paints into its buffer, a host's render
// target and surface receive the document, and what the entries refuse.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <cairo.h>

#include <chrono>
#include <string>

#include "engine/d2d/d2d_application.h"
#include "engine/tool/tl_com.h"
#include "engine/win/win_application.h"
#include "engine/win/win_registration.h"
#include "platform/d2d/pl_d2d.h"
#include "platform/d2d/pl_d2d_test.h"
#include "platform/d2d/pl_dxgi.h"
#include "platform/display/pl_display.h"
#include "platform/kernel/pl_command_line.h"
#include "sdk/include/dravin_api.h"
#include "tests/api/api_render_rows.h"
#include "tests/d2d/d2d_canvas.h"
#include "tests/d2d/d2d_swap_chain.h"
#include "tests/d2d/d2d_x11_suite.h"
#include "tests/support/window_loop.h"
#include "tests/support/x11_screen.h"
#include "tests/support/xvfb_server.h"

namespace {

// Loads a small page of coloured blocks through the C API table into engine windows made over a
// host's swap chains, then maps the host's surfaces to see whether the page arrived. The suite
// starts the X server and the application once and shares one display connection, while each test
// makes its windows through the fixture, which destroys them at the end. The order is the same in
// each test: show the window, make its swap chain, attach the engine, load the page, and only then
// render and read.
const char* const page =
    "<html style='background-color: rgb(255,255,255)'><body style='margin:0'>"
    "<div style='height:40px; background-color: rgb(200,40,40)'></div>"
    "<div style='height:20px; width:50px; background-color: rgb(40,40,200)'></div>"
    "</body></html>";
// The page's colours in hex: 200 is C8 and 40 is 28.
constexpr uint32_t RED = 0xC82828, BLUE = 0x2828C8, WHITE = 0xFFFFFF;
constexpr int W = 160, H = 100;

// A pixel of the surface as 0xRRGGBB; 0 when it cannot be read.
uint32_t surface_pixel(IDXGISurface* s, int x, int y) {
  DXGI_MAPPED_RECT m{};
  // A failed read can't pass for a match, since none of the colours looked for is 0.
  if (FAILED(s->Map(&m, DXGI_MAP_READ))) return 0;
  // Rows are Pitch bytes apart, which may be more than the width times 4.
  const uint8_t* p = m.pBits + size_t(y) * m.Pitch + size_t(x) * 4;
  // The bytes lie in the order blue, green, red, alpha, so red is the third; alpha is dropped.
  const uint32_t rgb = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  s->Unmap();
  return rgb;
}

// The surface's pixels as a PNG to look at (DRAVIN_TEST_PNG_DIR, else
// TMPDIR, else /tmp).
void write_png(IDXGISurface* s, const std::string& name) {
  DXGI_MAPPED_RECT m{};
  if (FAILED(s->Map(&m, DXGI_MAP_READ))) return;
  // Cairo draws on the mapped memory itself and makes no copy, so the image must be written and
  // destroyed before the surface is unmapped.
  cairo_surface_t* img = cairo_image_surface_create_for_data(m.pBits, CAIRO_FORMAT_ARGB32, W, H, m.Pitch);
  cairo_surface_write_to_png(img, (d2d_test::png_dir() + "/" + name + ".png").c_str());
  cairo_surface_destroy(img);
  s->Unmap();
}

void expect_page(IDXGISurface* s, const char* what) {
  // Points near the edges of the blocks: the red one fills the width down to y = 40, and the blue
  // one is 50 x 20 below it, so (49, 59) is its last pixel and (60, 50) is already background.
  const struct {
    int x, y;
    uint32_t rgb;
  } probes[] = {{5, 5, RED}, {150, 35, RED}, {10, 50, BLUE}, {49, 59, BLUE}, {60, 50, WHITE}, {100, 90, WHITE}};
  for (const auto& p : probes) EXPECT_EQ(surface_pixel(s, p.x, p.y), p.rgb) << what << " at " << p.x << "," << p.y;
}

class D2dHostSurfacesOnX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { own = d2d_test::start_x11_suite(server, u"d2d-host-test", true); }
  void SetUp() override {
    // Without a usable display the test is skipped with the reason. The skip leaves SetUp early,
    // so api stays null, but the body does not run either.
    if (const char* why = d2d_test::x11_suite_unavailable(own)) GTEST_SKIP() << why;
    ASSERT_NE(d2d::app(), nullptr) << "the Direct2D application is the process's";
    api = api_get_table();
  }
  void TearDown() override {
    // A window may be gone by now, so each one is checked before it is destroyed.
    for (HWND h : made)
      if (IsWindow(h)) DestroyWindow(h);
    // The condition is never true, so this runs the message loop for its 30 ms and lets the
    // destruction be dealt with.
    dravin_test::pump_until([] { return false; }, std::chrono::milliseconds(30));
  }
  HWND host_window() {
    HWND h = CreateWindowExW(0, u"d2d-host-test", u"host", WS_POPUP, 30, 40, W, H, nullptr, nullptr, nullptr, nullptr);
    // A null handle goes back to the caller, which asserts on it; only real windows are put down
    // for destruction.
    if (!h) return h;
    made.push_back(h);
    // A window paints only while it is shown.
    ShowWindow(h, SW_SHOWNORMAL);
    dravin_test::pump_until([&] { return d2d_test::viewable(own, h); }, std::chrono::seconds(5));
    return h;
  }
  // The length is passed without the closing zero.
  void load(DV_HWINDOW w) {
    api->api_load_html(w, reinterpret_cast<const uint8_t*>(page), uint32_t(std::char_traits<char>::length(page)),
                       u"file:///host/page.htm");
  }

  static inline dravin_test::xvfb_server* server = nullptr;
  static inline Display* own = nullptr;
  const dv_api_table* api = nullptr;
  std::vector<HWND> made;
};

TEST_F(D2dHostSurfacesOnX11, ASwapChainWindowPaintsIntoTheHostsBuffer) {
  HWND host = host_window();
  ASSERT_NE(host, nullptr);
  com::asset<IDXGISwapChain> chain = d2d_test::software_swap_chain(host, W, H);
  ASSERT_TRUE(chain);
  const DV_HWINDOW w = static_cast<DV_HWINDOW>(host);
  // A missing chain is refused with 0, and the same window can still be given a real one
  // afterwards.
  EXPECT_EQ(api->api_create_on_swap_chain(w, nullptr), 0);
  ASSERT_EQ(api->api_create_on_swap_chain(w, chain.get()), 1);
  load(w);
  ASSERT_EQ(api->api_render_window(w, 0, 0), 1);
  com::asset<IDXGISurface> buffer;
  ASSERT_EQ(chain->GetBuffer(0, IDXGISurface::iid, buffer.out()), S_OK);
  write_png(buffer.get(), "d2d_host_swap_chain");
  expect_page(buffer.get(), "the swap chain's buffer");
}

TEST_F(D2dHostSurfacesOnX11, TargetsAndSurfacesReceiveTheDocument) {
  HWND a = host_window(), b = host_window(), offscreen = host_window();
  ASSERT_TRUE(a && b && offscreen);
  // Two engine windows over the host's swap chains, each with the page.
  com::asset<IDXGISwapChain> chain_a = d2d_test::software_swap_chain(a, W, H),
                             chain_b = d2d_test::software_swap_chain(b, W, H);
  ASSERT_TRUE(chain_a && chain_b);
  const DV_HWINDOW wa = static_cast<DV_HWINDOW>(a), wb = static_cast<DV_HWINDOW>(b);
  ASSERT_EQ(api->api_create_on_swap_chain(wa, chain_a.get()), 1);
  ASSERT_EQ(api->api_create_on_swap_chain(wb, chain_b.get()), 1);
  load(wa);
  load(wb);
  DV_HELEMENT root_b = 0;
  ASSERT_EQ(api->api_get_root_element(wb, &root_b), DV_OK);

  // The host's own pixels: a buffer of a third chain, and a render target
  // over a fourth one's.
  com::asset<IDXGISwapChain> for_surface = d2d_test::software_swap_chain(offscreen, W, H),
                             for_target = d2d_test::software_swap_chain(offscreen, W, H);
  ASSERT_TRUE(for_surface && for_target);
  com::asset<IDXGISurface> surface, target_pixels;
  // The host keeps the surface under each destination, so the pixels can be read from it whatever
  // interface the engine was handed.
  ASSERT_EQ(for_surface->GetBuffer(0, IDXGISurface::iid, surface.out()), S_OK);
  ASSERT_EQ(for_target->GetBuffer(0, IDXGISurface::iid, target_pixels.out()), S_OK);
  com::asset<ID2D1Factory> factory;
  ASSERT_EQ(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, ID2D1Factory::iid, nullptr, factory.out()), S_OK);
  D2D1_RENDER_TARGET_PROPERTIES props{};
  props.pixelFormat = D2D1_PIXEL_FORMAT{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
  com::asset<ID2D1RenderTarget> target;
  ASSERT_EQ(factory->CreateDxgiSurfaceRenderTarget(target_pixels.get(), &props, &target), S_OK);

  // A handle value that belongs to none of the windows made here.
  const DV_HWINDOW unknown = reinterpret_cast<DV_HWINDOW>(uintptr_t(0x7777));
  // The rows that succeed draw into separate buffers, one under the render target and one behind
  // the surface, so both pages can be checked once the whole table has run.
  dravin_test::expect_render_rows({
      {"a factory is neither a target nor a surface", wa, 0, factory.get(), {0, 0, 1, 0}},
      {"the host's render target gets the document", wa, 0, target.get(), {1, 0, 1, 0}},
      {"the host's surface gets the document for handle 0", wa, 0, surface.get(), {0, 0, 1, 1}},
      {"an element of another window is refused", wa, root_b, surface.get(), {0, 0, 0, 0}},
      {"an unknown window", unknown, 0, surface.get(), {0, 0, 0, 0}},
  });
  expect_page(target_pixels.get(), "the render target's pixels");
  write_png(surface.get(), "d2d_host_surface");
  expect_page(surface.get(), "the surface");
}

}  // namespace
