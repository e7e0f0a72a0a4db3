// Window devices of the vector back end over a window in memory: the choice
// of context by kind with factories that fail or whose contexts a software
// rasteriser draws, raster frames as the window receives them (plain and
// layered, resized, refused), OpenGL frames on surfaceless EGL, and the
// names that tell a software rasteriser.
#include "engine/xgl/xgl_backend_device.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/xgl/xgl_gl_renderer.h"
#include "engine/xgl/xgl_gl_window_context.h"
#include "engine/xgl/xgl_graphics.h"
#include "tests/support/report_recorder.h"
#include "tests/support/xgl_surface.h"

namespace {

class memory_window : public xgl::window_host {
 public:
  gool::geom::size_t<int> get_client_size() override { return size; }
  uintptr_t get_native_window() override { return native; }
  host_gpu_device* get_host_gpu_device() override { return gpu; }
  bool is_transparent() override { return transparent; }
  bool is_layered() override { return layered; }
  void show_frame(const uint8_t* p, int w, int h, int stride) override { keep(p, w, h, stride, shown); }
  void update_layered(const uint8_t* p, int w, int h, int stride) override { keep(p, w, h, stride, layered_updates); }

  // The last frame's pixel (premultiplied b, g, r, a).
  gool::argb pixel(int x, int y) const { return test::bgra_pixel(&frame[(size_t(y) * frame_w + x) * 4]); }

  gool::geom::size_t<int> size{40, 30};
  uintptr_t native = 1;
  host_gpu_device* gpu = nullptr;
  bool transparent = false, layered = false;
  int shown = 0, layered_updates = 0;
  std::vector<uint8_t> frame;
  int frame_w = 0, frame_h = 0;

 private:
  void keep(const uint8_t* p, int w, int h, int stride, int& counter) {
    ++counter;
    frame_w = w;
    frame_h = h;
    frame.assign(p, p + size_t(stride) * h);
  }
};

// A GPU-backed context that draws nowhere, for the choice alone; a software
// rasteriser may stand behind it.
class fake_context : public xgl::window_context {
 public:
  explicit fake_context(bool software = false) : window_context(xgl::surface_params()), software(software) {}
  cairo_surface_t* acquire_surface() override { return nullptr; }
  void present() override {}
  bool usable() override { return true; }
  void set_size(int w, int h) override {}
  void replace_params(const xgl::surface_params& p) override {}
  bool software_rendered() override { return software; }
  bool software;
};

TEST(XglBackendDevice, ContextChoice) {
  enum : unsigned { D3D = 1, SHARED = 2, VULKAN = 4, GL = 8, RASTER = 16 };
  struct row {
    int requested;
    unsigned working;
    bool host_gpu;
    const char* tried;
    int kind;
    const char* why;
    unsigned software = 0;  // the kinds whose contexts a software rasteriser draws
    bool accept_software = false;
  } rows[] = {
      {9, RASTER, false, "d3d12 vulkan opengl raster", 4, "every GPU kind fails: raster"},
      {9, VULKAN | RASTER, false, "d3d12 vulkan", 6, "without Direct3D 12, Vulkan"},
      {8, D3D, false, "d3d12", 8, "Direct3D 12 first"},
      {9, GL | RASTER, false, "d3d12 vulkan opengl", 5, "then OpenGL"},
      {6, RASTER, true, "shared vulkan opengl raster", 4, "the host's device is tried first"},
      {6, SHARED, true, "shared", 6, "and kept when it works"},
      {6, VULKAN, false, "vulkan", 6, "no host device: plain Vulkan"},
      {5, GL, false, "opengl", 5, "OpenGL asked for"},
      {4, D3D | GL | RASTER, false, "raster", 4, "raster asks for nothing else"},
      {7, RASTER, false, "", 0, "a kind without contexts"},
      {0, RASTER, false, "", 0, "nor kind 0"},
      {9, 0, false, "d3d12 vulkan opengl raster", 0, "nothing works"},
      // A GPU kind drawn by software counts as none, whichever kind it is.
      {9, GL | RASTER, false, "d3d12 vulkan opengl raster", 4, "software OpenGL: raster", GL},
      {5, GL | RASTER, false, "opengl raster", 4, "OpenGL asked for, software only: raster", GL},
      {9, VULKAN | GL | RASTER, false, "d3d12 vulkan opengl", 5, "software Vulkan: on to OpenGL", VULKAN},
      {5, GL, false, "opengl raster", 0, "software OpenGL and no raster: nothing", GL},
      // Accepted, it is kept like any other context.
      {5, GL | RASTER, false, "opengl", 5, "software accepted: OpenGL kept", GL, true},
      {9, VULKAN | RASTER, false, "d3d12 vulkan", 6, "and so is Vulkan", VULKAN, true},
      {9, SHARED | RASTER, true, "d3d12 shared", 6, "any GPU kind with a host device: the shared context next"},
      {8, D3D | RASTER, false, "d3d12 vulkan opengl raster", 4, "a software Direct3D 12 adapter refused", D3D},
      {8, D3D | RASTER, false, "d3d12", 8, "and kept when accepted", D3D, true},
  };
  // This platform fills every slot of the table.
  const xgl::backend_device::factories& platform = xgl::backend_device::platform_factories();
  EXPECT_TRUE(platform.d3d12 && platform.shared_vulkan && platform.vulkan && platform.opengl && platform.raster);
  for (const row& r : rows) {
    std::string tried;
    bool told = true;  // every factory was told whether software is accepted
    auto factory = [&](const char* name, unsigned bit) -> xgl::context_factory {
      return [&tried, &told, &r, name, bit](xgl::window_host*, const xgl::surface_params& p) {
        tried += tried.empty() ? name : std::string(" ") + name;
        told = told && p.accept_software == r.accept_software;
        return (r.working & bit) ? tool::handle<xgl::window_context>(new fake_context((r.software & bit) != 0))
                                 : nullptr;
      };
    };
    xgl::backend_device::factories f;
    f.d3d12 = factory("d3d12", D3D);
    f.shared_vulkan = factory("shared", SHARED);
    f.vulkan = factory("vulkan", VULKAN);
    f.opengl = factory("opengl", GL);
    f.raster = factory("raster", RASTER);
    memory_window w;
    host_gpu_device gpu{};
    if (r.host_gpu) w.gpu = &gpu;
    tool::handle<xgl::backend_device> d = new xgl::backend_device(&w, r.requested, r.accept_software, f);
    EXPECT_EQ(d->create_context(), r.kind != 0) << r.why;
    EXPECT_EQ(tried, r.tried) << r.why;
    EXPECT_TRUE(told) << r.why;
    EXPECT_EQ(d->kind(), r.kind) << r.why;
    EXPECT_EQ(d->has_context(), r.kind != 0) << r.why;
  }
}

TEST(XglBackendDevice, RasterFrames) {
  memory_window w;
  tool::handle<xgl::backend_device> d = new xgl::backend_device(&w, 4);
  ASSERT_TRUE(d->create_context());
  EXPECT_EQ(d->kind(), 4);
  EXPECT_TRUE(d->is_raster());
  EXPECT_EQ(d->scale_factor(), 1.0f);
  // The bitmap header: 40 bytes, width, minus the height, 1 plane, 32 bits.
  const auto* rc = static_cast<xgl::raster_window_context*>(d->context());
  ASSERT_EQ(rc->memory().size(), 40 + 40 * 30 * 4);
  const uint8_t* h = rc->memory().head();
  EXPECT_EQ(h[0], 40);
  EXPECT_EQ(h[4], 40);
  EXPECT_EQ(int32_t(h[8] | h[9] << 8 | h[10] << 16 | uint32_t(h[11]) << 24), -30);
  EXPECT_EQ(h[12], 1);
  EXPECT_EQ(h[14], 32);

  auto red_square = [](xgl::graphics* g) {
    // Left open on purpose: the frame closes the layer.
    g->push_layer(gool::rectf(0, 0, 100, 100), 255, nullptr);
    ++*g->layer_count();
    g->fill_rect(gool::argb(255, 0, 0, 255), gool::recti(0, 0, 10, 10));
    return true;
  };
  EXPECT_TRUE(d->paint_all(red_square));
  EXPECT_EQ(w.shown, 1);
  EXPECT_EQ(w.frame_w, 40);
  EXPECT_EQ(w.pixel(5, 5).r, 255);
  EXPECT_EQ(w.pixel(20, 5).r, 0);
  // An empty rectangle paints nothing.
  EXPECT_FALSE(d->paint(red_square, gool::recti()));
  EXPECT_EQ(w.shown, 1);
  // A resized window: the next frame first resizes the context.
  w.size = gool::geom::size_t<int>(64, 16);
  EXPECT_TRUE(d->paint_all(red_square));
  EXPECT_EQ(w.frame_w, 64);
  EXPECT_EQ(w.frame_h, 16);
  // A window that became layered gets the whole picture, without a new
  // context; one of no size gets nothing.
  w.layered = true;
  EXPECT_TRUE(d->paint_all(red_square));
  EXPECT_EQ(w.layered_updates, 1);
  w.size = gool::geom::size_t<int>(0, 16);
  d->resize(0, 16);
  d->present();
  EXPECT_EQ(w.layered_updates, 1);
  // Drawn for an element: nothing is presented.
  w.size = gool::geom::size_t<int>(8, 8);
  int calls = 0;
  tool::handle<tool::resource> element = new tool::resource;
  EXPECT_TRUE(d->paint_element(
      element,
      [&](xgl::graphics*, tool::resource* e) {
        calls += e == element.ptr();
        return true;
      },
      gool::recti(0, 0, 8, 8)));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(w.shown + w.layered_updates, 3);
}

TEST(XglBackendDevice, RefusedSurfaces) {
  memory_window nowhere;
  nowhere.native = 0;
  EXPECT_FALSE(xgl::make_raster_window_context(&nowhere, xgl::surface_params()));
  // A client size whose pixels would pass 2^31 bytes makes no surface.
  memory_window huge;
  huge.size = gool::geom::size_t<int>(70000, 70000);
  tool::handle<xgl::backend_device> d = new xgl::backend_device(&huge, 4);
  ASSERT_TRUE(d->create_context());
  dravin_test::report_recorder rec;
  EXPECT_FALSE(d->paint_all([](xgl::graphics*) { return true; }));
  EXPECT_TRUE(rec.only("surface"));
  EXPECT_EQ(huge.shown, 0);
  // Without a context nothing is drawn, resized or presented.
  tool::handle<xgl::backend_device> none = new xgl::backend_device(&huge, 7);
  EXPECT_FALSE(none->create_context());
  EXPECT_FALSE(none->resize(10, 10));
  EXPECT_FALSE(none->present());
}

}  // namespace

namespace {

// OpenGL contexts on Mesa's surfaceless EGL: frames drawn by cairo, uploaded,
// turned over into the framebuffer and read back the right way up; the
// sample count rounded up and halved until a configuration has it; sizes
// that keep or remake the context; shared contexts that see its objects.
xgl::surface_params accepting_software() {
  xgl::surface_params p;
  p.accept_software = true;
  return p;
}

TEST(XglGlWindowContext, FramesSamplesSizesAndSharing) {
  memory_window w;
  if (!xgl::make_gl_window_context(&w, accepting_software()))
    GTEST_SKIP() << "EGL makes no OpenGL context here (libegl1, libgl1-mesa-dri)";
  tool::handle<xgl::backend_device> d = new xgl::backend_device(&w, 9, true);
  ASSERT_TRUE(d->create_context());
  EXPECT_EQ(d->kind(), 5);  // no Direct3D 12 or Vulkan here: OpenGL
  EXPECT_TRUE(d->is_gpu());
  EXPECT_TRUE(d->paint_all([](xgl::graphics* g) {
    g->fill_rect(gool::argb(255, 0, 0, 255), gool::recti(0, 0, 10, 10));
    return true;
  }));
  ASSERT_EQ(w.shown, 1);
  EXPECT_EQ(w.pixel(5, 5).r, 255);  // the square at the top left
  EXPECT_EQ(w.pixel(5, 25).r, 0);   // not turned upside down
  EXPECT_EQ(w.pixel(20, 5).r, 0);

  auto* gl = static_cast<xgl::gl_window_context*>(d->context());
  EXPECT_EQ(gl->swap_interval(), 1);
  const unsigned texture = gl->frame_texture();
  ASSERT_NE(texture, 0u);
  void* shared = gl->create_shared_context();
  ASSERT_NE(shared, nullptr);
  gl->make_current(shared);
  EXPECT_EQ(glIsTexture(texture), GL_TRUE);
  gl->make_current(nullptr);
  gl->delete_shared_context(shared);
  gl->delete_shared_context(nullptr);  // nothing to delete

  const int made = gl->contexts_made();
  w.size = gool::geom::size_t<int>(50, 20);
  EXPECT_TRUE(d->paint_all([](xgl::graphics*) { return true; }));
  EXPECT_EQ(gl->contexts_made(), made);  // a new size keeps the context
  EXPECT_EQ(w.frame_w, 50);
  gl->set_size(0, 20);
  EXPECT_EQ(gl->contexts_made(), made + 1);  // an empty one makes it again

  struct row {
    int asked;
    bool vsync_off;
    int interval;
    const char* why;
  } rows[] = {
      {3, false, 1, "3 samples are asked as 4"},
      {64, true, 0, "more samples than any configuration: halved until one has them"},
  };
  for (const row& r : rows) {
    xgl::surface_params p = accepting_software();
    p.sample_count = r.asked;
    p.disable_vsync = r.vsync_off;
    tool::handle<xgl::window_context> c = xgl::make_gl_window_context(&w, p);
    ASSERT_TRUE(c) << r.why;
    auto* g = static_cast<xgl::gl_window_context*>(c.ptr());
    const int n = g->params.sample_count;
    EXPECT_TRUE(n >= 1 && (n & (n - 1)) == 0) << r.why;
    EXPECT_LE(n, r.asked == 3 ? 4 : 32) << r.why;
    if (r.asked == 3) {
      EXPECT_EQ(n, 4) << r.why;
    }
    EXPECT_EQ(g->swap_interval(), r.interval) << r.why;
  }
}

}  // namespace

namespace {

// The names that tell a software rasteriser from a GPU's driver.
TEST(XglGlRenderer, SoftwareNames) {
  struct row {
    const char* name;
    bool software;
  } names[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},  // Mesa's renderer string
      {"swrast", true},                            // its driver names
      {"kms_swrast", true},
      {"softpipe", true},
      {"Software Rasterizer", true},                                              // the old one, any case
      {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", true},                          // layered over software
      {"AMD Radeon RX 580 (radeonsi, polaris10, LLVM 15.0.6, DRM 3.49)", false},  // LLVM but a GPU
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"iris", false},
      {"", false},
      {nullptr, false},
  };
  for (const row& r : names) EXPECT_EQ(xgl::software_renderer_name(r.name), r.software) << (r.name ? r.name : "null");

  struct list_row {
    std::vector<const char*> devices;
    bool all_software;
    const char* why;
  } lists[] = {
      {{"EGL_MESA_device_software EGL_EXT_device_drm_render_node"}, true, "Mesa's software device alone"},
      {{"EGL_EXT_device_drm EGL_EXT_device_drm_render_node", "EGL_MESA_device_software"}, false, "a GPU beside it"},
      {{"EGL_MESA_device_softwarex"}, false, "a whole name, not a prefix"},
      {{"EGL_MESA_device_software", nullptr}, false, "a device whose extensions are unknown"},
      {{}, false, "no device listed: nothing is known"},
  };
  for (const list_row& r : lists)
    EXPECT_EQ(xgl::devices_all_software(tool::slice<const char*>(r.devices.data(), uint32_t(r.devices.size()))),
              r.all_software)
        << r.why;
}

// On this machine's EGL: a device that does not accept software falls to
// raster exactly when the GL context is drawn by a software rasteriser, and
// where EGL lists only software devices the factory answers nothing before
// making a context.
TEST(XglGlWindowContext, SoftwareFallsToRaster) {
  memory_window w;
  tool::handle<xgl::window_context> any = xgl::make_gl_window_context(&w, accepting_software());
  if (!any) GTEST_SKIP() << "EGL makes no OpenGL context here (libegl1, libgl1-mesa-dri)";
  if (!xgl::gl_hardware_device_possible()) {
    EXPECT_TRUE(any->software_rendered()) << "only software devices, yet a GPU draws";
    EXPECT_FALSE(xgl::make_gl_window_context(&w, xgl::surface_params()));
  }
  tool::handle<xgl::backend_device> d = new xgl::backend_device(&w, 9);
  ASSERT_TRUE(d->create_context());
  EXPECT_EQ(d->kind(), any->software_rendered() ? 4 : 5);
}

}  // namespace
