// Windows of the vector back end on a private X server (Xvfb): a page of
// coloured boxes painted through the view's paint into the device's frame
// and shown on the screen, for each kind of device the window may get; the
// kind a window chooses; a popup drawing its element. Runs in its own
// process, which opens the display once. Each shot is written as a PNG
// ($DRAVIN_TEST_PNG_DIR or $TMPDIR) to look at.
// GoogleTest comes before the X headers, whose macros would otherwise
// rename its declarations.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <X11/Xlib.h>
#define VK_USE_PLATFORM_XLIB_KHR
#include <vulkan/vulkan.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/html/behaviors/html_windowed.h"
#include "engine/html/dom/html_attribute_change.h"
#include "engine/html/dom/html_document.h"
#include "engine/win/win_application.h"
#include "engine/win/win_registration.h"
#include "engine/win/win_window.h"
#include "engine/xgl/xgl_application.h"
#include "engine/xgl/xgl_d3d12_window_context.h"
#include "engine/xgl/xgl_gl_window_context.h"
#include "engine/xgl/xgl_vulkan_shared_window_context.h"
#include "engine/xgl/xgl_vulkan_window_context.h"
#include "engine/xgl/xgl_window.h"
#include "engine/xgl/xgl_window_popup.h"
#include "platform/display/pl_display.h"
#include "platform/touch/pl_touch_x.h"
#include "tests/support/markup_support.h"
#include "tests/support/report_recorder.h"
#include "tests/support/script_window.h"
#include "tests/support/touch_events.h"
#include "tests/support/vulkan_host.h"
#include "tests/support/window_loop.h"
#include "tests/support/x11_screen.h"
#include "tests/support/xvfb_server.h"

namespace {

// Red across the top 40 rows; green from x = 100 in the next 40; blue 50
// wide in the 20 after; the page's white everywhere else.
const char* const boxes_page =
    "<html style='background-color: rgb(255,255,255)'><body style='margin:0'>"
    "<div id=red style='height:40px; background-color: rgb(200,40,40)'></div>"
    "<div id=green style='height:40px; margin-left:100px; background-color: rgb(40,160,40)'></div>"
    "<div id=blue style='height:20px; width:50px; background-color: rgb(40,40,200)'></div>"
    "</body></html>";
constexpr unsigned long RED = 0xC82828, GREEN = 0x28A028, BLUE = 0x2828C8, WHITE = 0xFFFFFF;
// The window's client area on the screen.
constexpr int X0 = 30, Y0 = 40, W = 200, H = 120;

std::string png_path(const std::string& name) {
  const char* dir = std::getenv("DRAVIN_TEST_PNG_DIR");
  if (!dir) dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/" + name + ".png";
}

class XglWindowOnX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    own = dravin_test::start_suite_display(server, 400, 300);
    if (!own) return;
    mswin::set_application_factories(nullptr, &xgl::application_factory);
  }
  void SetUp() override {
    if (!own) GTEST_SKIP() << "no X server (Xvfb is not installed or did not start)";
    if (platform::window_headless()) GTEST_SKIP() << "the layer did not reach the X server";
    saved_mode = mswin::gfx_backend_mode;
  }
  static xgl::surface_params accepting_software() {
    xgl::surface_params p;
    p.accept_software = true;
    return p;
  }
  void TearDown() override {
    if (h && IsWindow(h)) DestroyWindow(h);
    dravin_test::pump_until([] { return false; }, std::chrono::milliseconds(30));
    doc = nullptr;
    w = nullptr;
    mswin::gfx_backend_mode = saved_mode;
    mswin::gfx_opengl_forced = false;
  }
  // A shown window of the process-wide back-end setting `mode` (OpenGL
  // forced or not), with the page, painted before the test looks.
  void open(int mode, bool gl_forced = false, DWORD style = WS_OVERLAPPEDWINDOW, DWORD ex_style = 0,
            const char* page = boxes_page) {
    mswin::gfx_backend_mode = mode;
    mswin::gfx_opengl_forced = gl_forced;
    h = mswin::create_window(ex_style, style, X0, Y0, W, H, nullptr, u"boxes");
    ASSERT_NE(h, nullptr);
    w = dynamic_cast<xgl::window*>(mswin::window_from_hwnd(h).ptr());
    ASSERT_NE(w, nullptr) << "the vector back end's application makes xgl::window";
    doc = dravin_test::parse(page, w);
    w->set_doc(doc);
    ShowWindow(h, SW_SHOWNORMAL);
    InvalidateRect(h, nullptr, FALSE);
    dravin_test::pump_until(
        [&] {
          XWindowAttributes a{};
          return XGetWindowAttributes(own, platform::x_window(h), &a) && a.map_state == IsViewable &&
                 !GetUpdateRect(h, nullptr, FALSE);
        },
        std::chrono::seconds(5));
    dravin_test::pump_until([] { return false; }, std::chrono::milliseconds(50));
  }
  static unsigned long pixel(int x, int y) { return dravin_test::screen_pixel(own, X0 + x, Y0 + y); }

  static inline dravin_test::xvfb_server* server = nullptr;
  static inline Display* own = nullptr;
  int saved_mode = 9;
  HWND h = nullptr;
  tool::handle<xgl::window> w;
  tool::handle<html::document> doc;
};

// The boxes reach the screen where the layout put them, through the raster
// context and through OpenGL (forced, as Xvfb's GL is software: swapped
// onto the window).
TEST_F(XglWindowOnX11, BoxesReachTheScreen) {
  struct row {
    int mode;
    int kind;
    const char* name;
    const char* why;
  } rows[] = {
      {4, 4, "skia-raster", "raster asked for"},
      {5, 5, "skia-opengl", "OpenGL forced: cairo draws, GL shows"},
      {6, 6, "skia-vulkan", "Vulkan on a software device (accepted): cairo draws, the swapchain shows"},
      {8, 8, "skia-dx12", "Direct3D 12 on the software adapter (accepted): the flip swap chain shows"},
  };
  // Each kind's whole frame on the screen, to compare with raster's.
  std::vector<std::vector<unsigned long>> shots;
  struct probe {
    int x, y;
    unsigned long rgb;
  } probes[] = {
      {10, 10, RED},  {190, 35, RED},   {150, 60, GREEN},  {50, 60, WHITE},
      {25, 90, BLUE}, {100, 90, WHITE}, {100, 110, WHITE}, {99, 45, WHITE},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    open(r.mode, r.mode != 4);
    if (r.kind == 5 && w->backend_kind() == 4) {
      // Without EGL the OpenGL choice falls to raster; the page still shows.
      std::fprintf(stderr, "no EGL context here: the OpenGL row paints through raster\n");
    } else if (r.kind == 6 && w->backend_kind() != 6) {
      // Without a Vulkan loader and device the choice goes on to OpenGL.
      std::fprintf(stderr, "no Vulkan device here: the Vulkan row paints through kind %d\n", w->backend_kind());
    } else {
      EXPECT_EQ(w->backend_kind(), r.kind);
      EXPECT_EQ(w->backend_name(), tool::ustring(r.name));
      // On the X server the GL frames are swapped onto the window itself.
      if (auto* gl = dynamic_cast<xgl::gl_window_context*>(w->device()->context())) {
        EXPECT_TRUE(gl->on_window_surface());
        // WebGL's shared context sees the texture the frames go through.
        EXPECT_TRUE(dravin_test::pump_until([&] { return gl->frame_texture() != 0; }, std::chrono::seconds(5)));
        void* shared = w->get_gl_host()->create_shared_context();
        ASSERT_NE(shared, nullptr);
        gl->make_current(shared);
        EXPECT_EQ(glIsTexture(gl->frame_texture()), GL_TRUE);
        gl->make_current(nullptr);
        gl->delete_shared_context(shared);
        gl->set_active(true);
      }
    }
    EXPECT_TRUE(dravin_test::pump_until([] { return pixel(10, 10) == RED; }, std::chrono::seconds(5)));
    dravin_test::write_screen(own, png_path(std::string("xgl_window_boxes_") + std::to_string(r.mode)).c_str(), X0, Y0,
                              W, H);
    for (const probe& p : probes) EXPECT_EQ(pixel(p.x, p.y), p.rgb) << "at " << p.x << "," << p.y;
    std::vector<unsigned long> shot;
    XSync(platform::x_display(), False);
    if (XImage* img = XGetImage(own, DefaultRootWindow(own), X0, Y0, W, H, AllPlanes, ZPixmap)) {
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) shot.push_back(XGetPixel(img, x, y) & 0xFFFFFF);
      XDestroyImage(img);
    }
    shots.push_back(shot);
    DestroyWindow(h);
    h = nullptr;
  }
  for (size_t i = 1; i < shots.size(); ++i)
    EXPECT_TRUE(shots[i] == shots[0]) << rows[i].why << ": frame differs from raster's";
}

// A window a script opens with a virtual node as its document paints the
// elements the node describes: the boxes page written as JSX.
TEST_F(XglWindowOnX11, AWindowBuiltFromAVirtualNodePaintsItsElements) {
  open(4);
  dravin_test::load_markup(w, "file:///app/host.htm", "<html><body></body></html>");
  constexpr int x0 = 190, y0 = 170;
  ASSERT_EQ(
      dravin_test::eval_in(w,
                           "globalThis.made = new Window({x: 190, y: 170, width: 200, height: 120, alignment: 7, html:"
                           " <html style='background-color: rgb(255,255,255)'><body style='margin:0'>"
                           "<div id='red' style='height:40px; background-color: rgb(200,40,40)' />"
                           "<div id='green' style='height:40px; margin-left:100px; background-color: rgb(40,160,40)' />"
                           "<div id='blue' style='height:20px; width:50px; background-color: rgb(40,40,200)' />"
                           "</body></html>}); made.isAlive"),
      "true");
  HWND made = nullptr;
  for (auto& v : html::view::live_views())
    if (v.ptr() != w.ptr())
      if (auto* mw = dynamic_cast<xgl::window*>(v.ptr())) made = mw->handle();
  ASSERT_NE(made, nullptr) << "the back end's own window";
  InvalidateRect(made, nullptr, FALSE);
  auto at = [&](int x, int y) { return dravin_test::screen_pixel(own, x0 + x, y0 + y); };
  EXPECT_TRUE(dravin_test::pump_until([&] { return at(10, 10) == RED; }, std::chrono::seconds(5)));
  dravin_test::write_screen(own, png_path("xgl_window_jsx").c_str(), 0, 0, 400, 300);
  const struct {
    int x, y;
    unsigned long rgb;
  } probes[] = {{10, 10, RED}, {190, 35, RED}, {150, 60, GREEN}, {50, 60, WHITE}, {25, 90, BLUE}, {100, 90, WHITE}};
  for (const auto& p : probes) EXPECT_EQ(at(p.x, p.y), p.rgb) << "at " << p.x << "," << p.y;
  DestroyWindow(made);
}

// A host's GPU device that counts the frames it brackets.
// A host's GPU device record that counts the frames it brackets.
struct counting_gpu_device {
  host_gpu_device record{};
  int acquired = 0, released = 0;
  counting_gpu_device() { record.ops = &ops; }
  static counting_gpu_device* of(host_gpu_device* d) { return reinterpret_cast<counting_gpu_device*>(d); }
  static inline const host_gpu_device_ops ops = {nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 [](host_gpu_device* d) { ++of(d)->acquired; },
                                                 [](host_gpu_device* d) { ++of(d)->released; },
                                                 nullptr};
};

// The kind a window asks its device for: raster whenever something forces
// it, no context at all for a kind this platform cannot make. Xvfb offers
// GL only through a software rasteriser, so the GPU kinds give raster
// unless OpenGL is forced.
TEST_F(XglWindowOnX11, DeviceKinds) {
  struct row {
    int mode;
    DWORD style, ex_style;
    int frame_type;
    bool gpu_preferred;
    int kind;  // -1: 5, or 4 without EGL
    const char* why;
    bool gl_forced = false;
  } rows[] = {
      {4, WS_OVERLAPPEDWINDOW, 0, 0, false, 4, "raster asked for"},
      {9, WS_OVERLAPPEDWINDOW, 0, 0, true, 4, "any GPU kind: no Direct3D 12, software Vulkan and GL: raster"},
      {6, WS_OVERLAPPEDWINDOW, 0, 0, true, 4, "Vulkan asked for, a software device only: raster"},
      {8, WS_OVERLAPPEDWINDOW, 0, 0, true, 4, "Direct3D 12 asked for, the software adapter only: raster"},
      {5, WS_OVERLAPPEDWINDOW, 0, 0, true, 4, "OpenGL asked for (as dvapp asks), software only: raster"},
      {5, WS_OVERLAPPEDWINDOW, 0, 0, true, -1, "OpenGL forced: kept on the software rasteriser", true},
      {9, WS_POPUP, WS_EX_LAYERED, 0, true, 4, "a layered window is forced to raster"},
      {5, WS_POPUP, 0, 1, true, 4, "so is a window of frame type 1 (transparent)", true},
      {7, WS_OVERLAPPEDWINDOW, 0, 0, true, 0, "Metal is only a name: no context"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    mswin::gfx_backend_mode = r.mode;
    mswin::gfx_opengl_forced = r.gl_forced;
    h = mswin::create_window(r.ex_style, r.style, X0, Y0, W, H, nullptr, u"kinds");
    ASSERT_NE(h, nullptr);
    tool::handle<xgl::window> x = dynamic_cast<xgl::window*>(mswin::window_from_hwnd(h).ptr());
    ASSERT_NE(x, nullptr);
    if (r.ex_style & WS_EX_LAYERED) x->set_layered(true);
    // A frame type takes hold only on a window with a document.
    const tool::handle<html::document> page = dravin_test::parse("<html></html>", x);
    x->set_doc(page);
    x->set_frame_type(r.frame_type);
    EXPECT_EQ(x->uses_gpu_kind(), r.gpu_preferred);
    EXPECT_EQ(x->is_gpu_accelerated(), r.gpu_preferred && !(r.ex_style & WS_EX_LAYERED) && r.frame_type != 1);
    const int kind = x->backend_kind();
    if (r.kind == -1)
      EXPECT_TRUE(kind == 5 || kind == 4) << kind;
    else
      EXPECT_EQ(kind, r.kind);
    EXPECT_EQ(x->backend_name(), tool::ustring(xgl::backend_kind_name(kind)));
    if (r.kind == 0) {
      // Every frame through a device without a context fails, with the
      // device's one report; the host's GPU device still brackets it.
      counting_gpu_device gpu;
      x->set_host_gpu_device(&gpu.record);
      dravin_test::report_recorder reports;
      EXPECT_FALSE(x->render_window(0, html::recti(0, 0, 10, 10)));
      EXPECT_TRUE(reports.only("surface"));
      EXPECT_EQ(gpu.acquired, 1);
      EXPECT_EQ(gpu.released, 1);
      x->set_host_gpu_device(nullptr);
    }
    DestroyWindow(h);
    h = nullptr;
  }
  // A child window paints through raster whatever the setting says.
  mswin::gfx_backend_mode = 5;
  h = mswin::create_window(0, WS_OVERLAPPEDWINDOW, X0, Y0, W, H, nullptr, u"parent");
  HWND child = mswin::create_window(0, WS_CHILD, 0, 0, 50, 50, h, u"child");
  ASSERT_NE(child, nullptr);
  tool::handle<xgl::window> c = dynamic_cast<xgl::window*>(mswin::window_from_hwnd(child).ptr());
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->preferred_kind(), 4);
  EXPECT_EQ(c->backend_name(), tool::ustring(u"skia-raster"));
  // Drawing an element into a given graphics is not offered.
  dravin_test::report_recorder reports;
  EXPECT_FALSE(c->render_element_into(0, 0));
  EXPECT_TRUE(reports.only("false"));
}

// Wraps one procedure of a context's table: counts its calls and answers
// the chosen result once before passing calls on.
struct acquire_override {
  static inline PFN_vkAcquireNextImageKHR real = nullptr;
  static inline VkResult once = VK_SUCCESS;
  static inline int calls = 0;
  static VKAPI_ATTR VkResult VKAPI_CALL call(VkDevice d, VkSwapchainKHR s, uint64_t t, VkSemaphore sem, VkFence f,
                                             uint32_t* index) {
    ++calls;
    if (once != VK_SUCCESS) {
      const VkResult r = once;
      once = VK_SUCCESS;
      return r;
    }
    return real(d, s, t, sem, f, index);
  }
};
struct debug_destroy_count {
  static inline PFN_vkDestroyDebugReportCallbackEXT real = nullptr;
  static inline int calls = 0;
  static VKAPI_ATTR void VKAPI_CALL call(VkInstance i, VkDebugReportCallbackEXT c, const VkAllocationCallbacks* a) {
    ++calls;
    real(i, c, a);
  }
};

// A window of kind 6 on the software Vulkan device: what it tells the host
// of its state, the swapchain made again on a resize and on an out-of-date
// acquisition, other acquisition failures skipping the frame, and the
// debug callback going with the context.
TEST_F(XglWindowOnX11, VulkanSwapchainsAndTheirState) {
  open(6, true);
  auto* vk = dynamic_cast<xgl::vulkan_window_context*>(w->device()->context());
  if (!vk) GTEST_SKIP() << "no Vulkan device here";
  EXPECT_TRUE(vk->software_rendered());
  // The software device has one queue family for drawing and presenting.
  EXPECT_EQ(vk->sharing_mode(), VK_SHARING_MODE_EXCLUSIVE);
  const uint32_t first = vk->generation();
  EXPECT_EQ(first, 1u) << "one swapchain made at initialisation";

  vulkan_window_state st;
  std::memset(&st, 0, sizeof st);
  ASSERT_TRUE(w->query_native_info(&st));
  EXPECT_EQ(st.width, W);
  EXPECT_EQ(st.height, H);
  EXPECT_NE(st.instance, nullptr);
  EXPECT_NE(st.physical_device, nullptr);
  EXPECT_NE(st.device, nullptr);
  EXPECT_NE(st.swapchain, 0u);
  EXPECT_NE(st.surface, 0u);
  EXPECT_EQ(st.surface_format, int32_t(vk->surface_format()));
  EXPECT_EQ(st.image_count, vk->image_count());
  ASSERT_GE(st.image_count, 1u);
  ASSERT_NE(st.images, nullptr);
  EXPECT_NE(st.images[0], 0u);
  EXPECT_EQ(st.image_layouts[0], int32_t(VK_IMAGE_LAYOUT_UNDEFINED));
  EXPECT_LT(st.current_image_index, st.image_count) << "a frame was presented";
  EXPECT_EQ(st.swapchain_generation, first);
  EXPECT_NE(st.graphics_queue, nullptr);
  EXPECT_NE(st.present_queue, nullptr);
  uintptr_t proc = 0;
  EXPECT_TRUE(vk->native_handle(proc));
  EXPECT_NE(proc, 0u);

  // A resize: the next frame's swapchain is made for the new client size.
  SetWindowPos(h, nullptr, X0, Y0, W + 40, H + 20, SWP_NOZORDER | SWP_NOMOVE);
  InvalidateRect(h, nullptr, FALSE);
  EXPECT_TRUE(dravin_test::pump_until([&] { return vk->generation() == first + 1; }, std::chrono::seconds(5)));
  ASSERT_TRUE(w->query_native_info(&st));
  EXPECT_EQ(st.swapchain_generation, first + 1);
  EXPECT_EQ(st.width, W + 40);
  EXPECT_EQ(st.height, H + 20);

  // An out-of-date acquisition makes a swapchain and acquires again.
  acquire_override::real = vk->procs.AcquireNextImageKHR;
  vk->procs.AcquireNextImageKHR = acquire_override::call;
  acquire_override::once = VK_ERROR_OUT_OF_DATE_KHR;
  acquire_override::calls = 0;
  EXPECT_NE(vk->acquire_surface(), nullptr);
  vk->present();
  EXPECT_EQ(vk->generation(), first + 2);
  EXPECT_EQ(acquire_override::calls, 2);
  // Another failure skips the frame (no surface) and leaves the swapchain;
  // the next frame acquires normally.
  acquire_override::once = VK_ERROR_DEVICE_LOST;
  EXPECT_EQ(vk->acquire_surface(), nullptr);
  EXPECT_EQ(vk->generation(), first + 2);
  EXPECT_NE(vk->acquire_surface(), nullptr);
  vk->present();
  EXPECT_TRUE(vk->has_debug_callback());
  debug_destroy_count::real = vk->procs.DestroyDebugReportCallbackEXT;
  ASSERT_NE(debug_destroy_count::real, nullptr);
  vk->procs.DestroyDebugReportCallbackEXT = debug_destroy_count::call;
  debug_destroy_count::calls = 0;
  DestroyWindow(h);
  h = nullptr;
  doc = nullptr;
  w = nullptr;
  dravin_test::pump_until([] { return false; }, std::chrono::milliseconds(30));
  EXPECT_EQ(debug_destroy_count::calls, 1) << "the debug callback goes with its context";
}

// A host that owns a Vulkan device and a swapchain on the window's own X
// window (through the system's loader), presents the images itself and
// hands its device to the window. Its frame: acquire an image, name it to
// the engine with its layout; after the engine's frame, present it.
// The shared context: the host's device handed over before the first frame
// (window command 22's entry); the engine draws into the image the host
// names and leaves it in the host's layout; the host presents what reaches
// the screen. A size change only asks the host; the host's report of a new
// swapchain rebuilds the surfaces.
TEST_F(XglWindowOnX11, SharedVulkanDrawsIntoTheHostsImages) {
  mswin::gfx_backend_mode = 6;
  h = mswin::create_window(0, WS_OVERLAPPEDWINDOW, X0, Y0, W, H, nullptr, u"shared");
  ASSERT_NE(h, nullptr);
  w = dynamic_cast<xgl::window*>(mswin::window_from_hwnd(h).ptr());
  ASSERT_NE(w, nullptr);
  dravin_test::vulkan_host host;
  if (!host.make(platform::x_display(), platform::x_window(h))) GTEST_SKIP() << "no Vulkan device here";
  EXPECT_TRUE(w->set_host_gpu_device(&host.record));
  doc = dravin_test::parse(boxes_page, w);
  w->set_doc(doc);
  ShowWindow(h, SW_SHOWNORMAL);
  InvalidateRect(h, nullptr, FALSE);
  EXPECT_TRUE(
      dravin_test::pump_until([&] { return host.presented > 0 && pixel(10, 10) == RED; }, std::chrono::seconds(5)));
  EXPECT_EQ(w->backend_kind(), 6);
  EXPECT_EQ(host.prepared, 1);
  auto* shared = dynamic_cast<xgl::vulkan_shared_window_context*>(w->device()->context());
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(host.context, shared->custom());
  EXPECT_TRUE(shared->presents_on_host());
  EXPECT_EQ(shared->image_layout(host.index), VK_IMAGE_LAYOUT_PRESENT_SRC_KHR) << "handed back in the host's layout";
  EXPECT_EQ(host.frames, host.presented);
  dravin_test::write_screen(own, png_path("xgl_window_shared_vulkan").c_str(), X0, Y0, W, H);
  struct probe {
    int x, y;
    unsigned long rgb;
  } probes[] = {{10, 10, RED}, {150, 60, GREEN}, {50, 60, WHITE}, {25, 90, BLUE}, {100, 110, WHITE}};
  for (const probe& p : probes) EXPECT_EQ(pixel(p.x, p.y), p.rgb) << "at " << p.x << "," << p.y;

  // Back-buffer records cycle over the image count plus one.
  const uint32_t count = shared->image_count();
  std::vector<uint32_t> records;
  for (uint32_t i = 0; i <= count + 1; ++i) {
    ASSERT_NE(shared->acquire_surface(), nullptr);
    records.push_back(shared->current_back_buffer());
  }
  for (uint32_t i = 1; i < records.size(); ++i) EXPECT_EQ(records[i], (records[i - 1] + 1) % (count + 1));

  // setSize asks the host and changes nothing here.
  const int made = shared->buffers_made();
  shared->set_size(300, 200);
  EXPECT_EQ(host.resizes, 1);
  EXPECT_EQ(host.commits, 1);
  EXPECT_EQ(shared->width(), W);
  EXPECT_EQ(shared->buffers_made(), made);
  // The host's new swapchain: its size, and surfaces of that size.
  host.context->ops->swapchainRecreated(host.context, 800, 600);
  EXPECT_EQ(shared->width(), 800);
  EXPECT_EQ(shared->height(), 600);
  EXPECT_EQ(shared->buffers_made(), made + 1);
  ASSERT_NE(shared->image_surface(0), nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(shared->image_surface(0)), 800);
  EXPECT_EQ(cairo_image_surface_get_height(shared->image_surface(0)), 600);
  // A new swapchain of another format keeps the first colour order.
  EXPECT_FALSE(shared->rgba_order());
  host.record.format = VK_FORMAT_R8G8B8A8_UNORM;
  host.context->ops->swapchainRecreated(host.context, W, H);
  EXPECT_FALSE(shared->rgba_order());
  host.record.format = VK_FORMAT_B8G8R8A8_UNORM;
  // Images that are not sampled take one sample only: asked for four, no
  // surface is made; new parameters count from the next rebuild.
  xgl::surface_params four = shared->params;
  four.sample_count = 4;
  shared->replace_params(four);
  EXPECT_NE(shared->image_surface(0), nullptr) << "nothing is rebuilt by new parameters";
  host.context->ops->swapchainRecreated(host.context, W, H);
  EXPECT_EQ(shared->image_surface(0), nullptr);
  EXPECT_EQ(shared->acquire_surface(), nullptr);
  four.sample_count = 1;
  shared->replace_params(four);
  // Back to the real swapchain's size before the window goes.
  host.context->ops->swapchainRecreated(host.context, W, H);
  EXPECT_NE(shared->image_surface(0), nullptr);
  DestroyWindow(h);
  h = nullptr;
  doc = nullptr;
  w = nullptr;
  dravin_test::pump_until([] { return false; }, std::chrono::milliseconds(30));
}

// The Direct3D 12 context on the software adapter: the fence's pacing of
// the two buffers, a resize, the window association, and a failed call
// ending the initialisation.
TEST_F(XglWindowOnX11, Direct3D12FramePacing) {
  open(8, true);
  auto* dx = dynamic_cast<xgl::d3d12_window_context*>(w->device()->context());
  ASSERT_NE(dx, nullptr);
  EXPECT_TRUE(dx->software_rendered());
  EXPECT_EQ(IDXGIFactory4::window_association(h), DXGI_MWA_NO_ALT_ENTER) << "Alt+Enter switches nothing";
  EXPECT_GE(dx->swap_chain()->presents(), 1);
  // A fresh context: both values and the fence at 10000.
  xgl::surface_params p;
  p.accept_software = true;
  tool::handle<xgl::d3d12_window_context> c = new xgl::d3d12_window_context(h, p);
  ASSERT_TRUE(c->usable());
  EXPECT_EQ(c->fence_value(0), 10000u);
  EXPECT_EQ(c->fence_value(1), 10000u);
  ASSERT_NE(c->acquire_surface(), nullptr);
  EXPECT_EQ(c->waits(), 0) << "the first acquisition does not wait";
  const uint32_t first = c->buffer_index();
  EXPECT_EQ(c->fence_value(int(first)), 10001u);
  c->present();
  ASSERT_NE(c->acquire_surface(), nullptr);
  EXPECT_NE(c->buffer_index(), first) << "the flip swap chain moved on";
  EXPECT_EQ(c->fence_value(int(c->buffer_index())), 10002u);
  c->present();
  // A resize: both buffers at the new size, the surfaces with them.
  c->set_size(150, 90);
  EXPECT_EQ(c->width(), 150);
  EXPECT_EQ(c->height(), 90);
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(c->buffer(i), nullptr);
    EXPECT_EQ(c->buffer(i)->GetDesc().Width, 150u);
    EXPECT_EQ(c->buffer(i)->GetDesc().Height, 90u);
  }
  cairo_surface_t* s = c->acquire_surface();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(cairo_image_surface_get_width(s), 150);
  c->present();
  c = nullptr;
  // A window the swap chain cannot be made for: reported, and nothing goes
  // on with the missing swap chain.
  dravin_test::report_recorder reports;
  tool::handle<xgl::d3d12_window_context> bad = new xgl::d3d12_window_context(reinterpret_cast<HWND>(uintptr_t(1)), p);
  EXPECT_FALSE(bad->usable());
  EXPECT_EQ(bad->swap_chain(), nullptr);
  EXPECT_EQ(bad->acquire_surface(), nullptr);
  EXPECT_TRUE(reports.only("(((HRESULT)(result)) >= 0)"));
}

// Drawing one element goes through a device of the preferred kind: the
// raster device that layering forced on the window is replaced first.
TEST_F(XglWindowOnX11, RenderElementTakesThePreferredKind) {
  open(5, true);
  w->set_layered(true);
  w->set_transparency(tool::int_v(1));  // drops the device made for the first paint
  EXPECT_EQ(w->backend_kind(), 4);
  const bool gl = !xgl::make_gl_window_context(w.ptr(), accepting_software()).is_null();
  EXPECT_EQ(w->render_element(doc->find_by_id(tool::ustring(u"green")), true), gl);
  EXPECT_EQ(w->backend_kind(), gl ? 5 : 0);
  w->set_layered(false);
}

// A popup of the window draws its element through a raster device of its
// own, the element's box at the popup's corner.
TEST_F(XglWindowOnX11, PopupDrawsItsElement) {
  open(5);
  html::element* blue = doc->find_by_id(tool::ustring(u"blue"));
  // Shown as a popup, as the view's popup request marks it.
  blue->state.set_popup(true);
  mswin::popup* p = w->create_popup_window(blue, nullptr, html::recti(250, 200, 310, 240), 0, 1, false);
  ASSERT_NE(p, nullptr);
  auto* xp = dynamic_cast<xgl::popup*>(p);
  ASSERT_NE(xp, nullptr);
  EXPECT_EQ(xp->get_device()->kind(), 4) << "popups always draw through raster";
  EXPECT_TRUE(dravin_test::pump_until([] { return dravin_test::screen_pixel(own, 255, 205) == BLUE; },
                                      std::chrono::seconds(5)));
  dravin_test::write_screen(own, png_path("xgl_window_popup").c_str(), 0, 0, 400, 300);
  EXPECT_EQ(dravin_test::screen_pixel(own, 252, 202), BLUE);
  EXPECT_EQ(dravin_test::screen_pixel(own, 298, 218), BLUE);
  // The system's move loop runs with the state word at 2; 0 after it.
  EXPECT_TRUE(p->start_window_move());
  EXPECT_EQ(p->popup_state, 0);
  w->update_popup_of(blue, false);
  // Before a native window is attached there is no device, and rendering
  // the whole window makes none.
  tool::handle<xgl::popup> bare = new xgl::popup(0);
  EXPECT_FALSE(bare->render_layered(0, html::recti(0, 0, 10, 10)));
  EXPECT_EQ(bare->device(), nullptr);
}

// A popup follows its window: moving the window moves the popup's window
// by as much, keeping its margin around the element; a flush that moved
// nothing leaves it alone, and so does one after the user dragged it
// elsewhere, until the window moves again. Written as PNGs to look at.
TEST_F(XglWindowOnX11, APopupFollowsItsMovedWindow) {
  open(4);
  html::element* blue = doc->find_by_id(tool::ustring(u"blue"));
  blue->state.set_popup(true);
  mswin::popup* p = w->create_popup_window(blue, nullptr, html::recti(250, 200, 310, 240), 0, 1, false);
  ASSERT_NE(p, nullptr);
  auto rect_of = [](HWND x) {
    RECT r{};
    GetWindowRect(x, &r);
    return html::recti(html::pointi(r.left, r.top), html::sizei(r.right - r.left, r.bottom - r.top));
  };
  const html::recti first = rect_of(p->handle());
  EXPECT_TRUE(w->replace_popup());
  EXPECT_EQ(rect_of(p->handle()), first) << "nothing moved: the popup stays";
  ASSERT_TRUE(dravin_test::pump_until([] { return dravin_test::screen_pixel(own, 255, 205) == BLUE; },
                                      std::chrono::seconds(5)));
  dravin_test::write_screen(own, png_path("xgl_window_popup_before_move").c_str(), 0, 0, 400, 300);
  // The window moves by (40, 30); its WM_MOVE places the popups again.
  MoveWindow(h, X0 + 40, Y0 + 30, W, H, TRUE);
  EXPECT_EQ(rect_of(p->handle()), html::recti(first.p1 + html::pointi(40, 30), first.size()));
  EXPECT_TRUE(dravin_test::pump_until([] { return dravin_test::screen_pixel(own, 295, 235) == BLUE; },
                                      std::chrono::seconds(5)));
  EXPECT_NE(dravin_test::screen_pixel(own, 255, 205), BLUE) << "nothing left behind";
  dravin_test::write_screen(own, png_path("xgl_window_popup_after_move").c_str(), 0, 0, 400, 300);
  // Dragged elsewhere by the user: a flush keeps it there.
  MoveWindow(p->handle(), 100, 220, first.width(), first.height(), TRUE);
  w->commit_updates(true);
  EXPECT_EQ(rect_of(p->handle()).p1, html::pointi(100, 220));
  MoveWindow(h, X0, Y0, W, H, TRUE);
  EXPECT_EQ(rect_of(p->handle()).p1, html::pointi(60, 190)) << "back by (40, 30) from where the user left it";
  w->update_popup_of(blue, false);
}

// A window hosted in an element goes to the element's box in the client
// area, and hides with the element.
TEST_F(XglWindowOnX11, AHostedWindowFollowsItsElement) {
  open(4);
  html::element* green = doc->find_by_id(tool::ustring(u"green"));
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = DefWindowProcW;
  cls.lpszClassName = u"HostedTestChild";
  RegisterClassExW(&cls);
  HWND child =
      CreateWindowExW(0, u"HostedTestChild", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, h, nullptr, nullptr, nullptr);
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(green->append_behavior(w, new html::behavior::windowed(w, uintptr_t(child), green)));
  EXPECT_TRUE(w->replace_popup());
  RECT r{};
  GetWindowRect(child, &r);
  EXPECT_EQ((std::vector<LONG>{r.left, r.top, r.right, r.bottom}),
            (std::vector<LONG>{X0 + 100, Y0 + 40, X0 + 200, Y0 + 80}));
  EXPECT_TRUE(IsWindowVisible(child));
  html::set_attribute(w, green, html::symbol_v(gool::symbol_of("style").id()), tool::ustring(u"visibility:hidden"));
  w->commit_updates(true);
  EXPECT_FALSE(IsWindowVisible(child)) << "hidden with its element";
  DestroyWindow(child);
}

// A popup's element whose shadow reaches beyond its box up and to the
// left: on a popup window whose pixels have alpha (a transparent one) it is
// drawn shifted so that the shadow starts at the popup's corner; on one
// without (the kind the menus and lists open) the shadow is left out, since
// its pixels would stand as a dark frame round the popup, and the box
// starts at the corner.
TEST_F(XglWindowOnX11, APopupDrawsItsShadowOnlyWithAlpha) {
  open(4);
  doc = dravin_test::parse(
      "<html style='background-color: rgb(255,255,255)'><body style='margin:0'>"
      "<div id=tip style='height:20px; width:50px; background-color: rgb(40,40,200);"
      " box-shadow: -6px -4px 0px 0px rgb(200,40,40)'></div></body></html>",
      w);
  w->set_doc(doc);
  InvalidateRect(h, nullptr, FALSE);
  dravin_test::pump_until([] { return false; }, std::chrono::milliseconds(50));
  html::element* tip = doc->find_by_id(tool::ustring(u"tip"));
  tip->state.set_popup(true);
  mswin::popup* p = w->create_popup_window(tip, nullptr, html::recti(250, 200, 310, 230), 0, 1, true);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(platform::window_has_alpha(p->handle()));
  EXPECT_TRUE(dravin_test::pump_until([] { return dravin_test::screen_pixel(own, 260, 210) == BLUE; },
                                      std::chrono::seconds(5)));
  dravin_test::write_screen(own, png_path("xgl_window_popup_shadow").c_str(), 240, 190, 80, 50);
  // The shadow from the popup's corner, the box over it 6 across and 4 down.
  EXPECT_EQ(dravin_test::screen_pixel(own, 251, 201), RED);
  EXPECT_EQ(dravin_test::screen_pixel(own, 255, 215), RED);
  EXPECT_EQ(dravin_test::screen_pixel(own, 256, 204), BLUE);
  EXPECT_EQ(dravin_test::screen_pixel(own, 305, 223), BLUE);
  w->update_popup_of(tip, false);
  dravin_test::pump_until([] { return false; }, std::chrono::milliseconds(50));

  tip->state.set_popup(true);
  p = w->create_popup_window(tip, nullptr, html::recti(250, 200, 300, 220), 0, 1, false);
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(platform::window_has_alpha(p->handle()));
  EXPECT_TRUE(dravin_test::pump_until([] { return dravin_test::screen_pixel(own, 251, 201) == BLUE; },
                                      std::chrono::seconds(5)));
  dravin_test::write_screen(own, png_path("xgl_window_popup_no_shadow").c_str(), 240, 190, 80, 50);
  EXPECT_EQ(dravin_test::screen_pixel(own, 298, 218), BLUE) << "the box fills the popup";
  w->update_popup_of(tip, false);
}

// Two fingers moving up together scroll the page under them: the touches
// (synthesized XInput2 events, as the server has no touch device) become
// pointer messages, the manipulation manager pans by their centroid, and
// the view scrolls the root by the pan. The window before and after is
// written as a PNG to look at.
TEST_F(XglWindowOnX11, ATwoFingerPanScrollsThePage) {
  // Four 60-pixel bands in a 120-pixel window: red, green, blue, yellow.
  const char* const bands =
      "<html style='background-color: rgb(255,255,255)'><body style='margin:0'>"
      "<div style='height:60px; background-color: rgb(200,40,40)'></div>"
      "<div style='height:60px; background-color: rgb(40,160,40)'></div>"
      "<div style='height:60px; background-color: rgb(40,40,200)'></div>"
      "<div style='height:60px; background-color: rgb(200,200,40)'></div>"
      "</body></html>";
  open(4, false, WS_OVERLAPPEDWINDOW, 0, bands);
  ASSERT_TRUE(
      dravin_test::pump_until([] { return pixel(10, 10) == RED && pixel(10, 70) == GREEN; }, std::chrono::seconds(5)));
  dravin_test::write_screen(own, png_path("xgl_window_touch_pan_before").c_str(), X0, Y0, W, H);
  // The fingers land where the cursor rests.
  dravin_test::xdotool({"mousemove", std::to_string(X0 + 60), std::to_string(Y0 + 60)});
  ASSERT_TRUE(dravin_test::pump_until([&] { return w->get_hover_element() != nullptr; }));
  platform::reset_touch_pointers();
  platform::set_touch_device_kind(12, PT_TOUCH);
  auto touch = [&](int evtype, int id, int x, int y) {
    ASSERT_TRUE(platform::translate_touch_event(
        dravin_test::touch_event(own, evtype, 12, id, platform::x_window(h), X0 + x, Y0 + y)));
    dravin_test::pump_until([] { return false; }, std::chrono::milliseconds(5));
  };
  touch(XI_TouchBegin, 1, 60, 80);
  touch(XI_TouchBegin, 2, 120, 80);
  touch(XI_TouchUpdate, 1, 60, 78);
  touch(XI_TouchUpdate, 2, 120, 78);
  // Up by 60 in six steps, both fingers, then lifted after a rest (no
  // fling).
  for (int step = 1; step <= 6; ++step) {
    touch(XI_TouchUpdate, 1, 60, 78 - 10 * step);
    touch(XI_TouchUpdate, 2, 120, 78 - 10 * step);
  }
  dravin_test::pump_until([] { return false; }, std::chrono::milliseconds(200));
  touch(XI_TouchEnd, 1, 60, 18);
  touch(XI_TouchEnd, 2, 120, 18);
  // The document is the root element, whose scroll bar the page has.
  html::element* root = doc.ptr();
  EXPECT_TRUE(dravin_test::pump_until([&] { return root->scroll_pos().y == 60; }, std::chrono::seconds(2)))
      << "scrolled to " << root->scroll_pos().y;
  EXPECT_TRUE(
      dravin_test::pump_until([] { return pixel(10, 10) == GREEN && pixel(10, 70) == BLUE; }, std::chrono::seconds(5)))
      << std::hex << pixel(10, 10) << " " << pixel(10, 70);
  dravin_test::write_screen(own, png_path("xgl_window_touch_pan_after").c_str(), X0, Y0, W, H);
  platform::reset_touch_pointers();
}

}  // namespace
