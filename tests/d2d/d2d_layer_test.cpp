// The Direct2D layer off screen: the factory and its interfaces, devices,
// pixels drawn through device contexts and render targets against cairo
// drawn directly or hand-computed values, the failure codes a frame
// answers, bitmaps, command lists, state blocks and GDI interop.
#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/d2d/pl_d2d.h"
#include "platform/d2d/pl_d2d_effect.h"
#include "platform/d2d/pl_d2d_test.h"
#include "platform/d2d/pl_dxgi.h"
#include "platform/gdi/pl_gdi.h"

#include "tests/d2d/d2d_held.h"

namespace {

using d2d_test_support::held;

// The size of the target in pixels. The fixture works at 96 DPI, where one DIP is one pixel, so
// drawing coordinates in the tests double as pixel indexes. W is also the row length in the index
// y * W + x, and the cairo reference pictures use the same two numbers.
constexpr int W = 32, H = 24;

// Colours are given straight, not premultiplied: rgba(1, 0, 0, 0.5f) is a half-transparent pure
// red, which reads back as about 0x80800000 from a premultiplied target.
D2D1_COLOR_F rgba(float r, float g, float b, float a = 1) { return {r, g, b, a}; }

// Puts the test switches back from a destructor, so they are reset even when a failed ASSERT
// returns from the test early. Otherwise a hidden factory version or an offered hardware device
// would leak into the tests that run later in the process.
struct test_entries_reset {
  ~test_entries_reset() { platform::d2d_test::reset(); }
};

// A device context drawing into a target bitmap of W x H.
class D2DLayer : public ::testing::Test {
 public:
  // Each object is made from the one before it: the Direct3D device is seen as a DXGI device, the
  // factory makes the Direct2D device from that, and the device makes the context. The steps are
  // ASSERTs because a fatal failure here makes GoogleTest skip the test body, which would
  // otherwise use null interfaces.
  void SetUp() override {
    ASSERT_EQ(D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, ID2D1Factory1::iid, nullptr, factory.out()), S_OK);
    // WARP is asked for because the hardware type is refused until a test offers it. Direct2D
    // needs the BGRA flag on a Direct3D device it shares.
    ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0,
                                D3D11_SDK_VERSION, d3d.put(), nullptr, nullptr),
              S_OK);
    held<IDXGIDevice3> dxgi;
    ASSERT_EQ(d3d->QueryInterface(IDXGIDevice3::iid, dxgi.out()), S_OK);
    ASSERT_EQ(factory->CreateDevice(dxgi.get(), device.put()), S_OK);
    ASSERT_EQ(device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, dc.put()), S_OK);
    // The TARGET option is what lets SetTarget take this bitmap. It has no CPU_READ, so it cannot
    // be mapped; pixels() therefore goes through a second bitmap.
    const D2D1_BITMAP_PROPERTIES1 props{
        {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96, D2D1_BITMAP_OPTIONS_TARGET, nullptr};
    ASSERT_EQ(dc->CreateBitmap({W, H}, nullptr, 0, props, target.put()), S_OK);
    dc->SetTarget(target.get());
  }
  // Returns a borrowed pointer: the brush itself stays in the deque until the fixture is
  // destroyed, so it outlives the frame that draws with it. Each call makes a new brush. The check
  // is an EXPECT because a GoogleTest ASSERT cannot be used in a function that returns a value.
  ID2D1SolidColorBrush* solid(D2D1_COLOR_F c) {
    brushes.emplace_back();
    EXPECT_EQ(dc->CreateSolidColorBrush(c, brushes.back().put()), S_OK);
    return brushes.back().get();
  }
  // A path of two segments meeting at a sharp angle, stroked 4 wide.
  void stroke_polyline(D2D1_CAP_STYLE cap, D2D1_LINE_JOIN join) {
    // The ASSERTs in this helper return from the helper alone. The caller's frame still ends
    // normally, and the missing stroke then shows up as a pixel difference.
    held<ID2D1PathGeometry> path;
    ASSERT_EQ(factory->CreatePathGeometry(path.put()), S_OK);
    held<ID2D1GeometrySink> sink;
    ASSERT_EQ(path->Open(sink.put()), S_OK);
    // Hollow keeps the figure out of fills, and the open end below leaves two free ends for the
    // caps. The three points and the width of 4 must stay equal to those in polyline(), which
    // draws the cairo reference.
    sink->BeginFigure({4, 18}, D2D1_FIGURE_BEGIN_HOLLOW);
    sink->AddLine({14, 4});
    sink->AddLine({26, 18});
    sink->EndFigure(D2D1_FIGURE_END_OPEN);
    // The geometry can be drawn only once its sink is closed, so this has to come before
    // DrawGeometry.
    ASSERT_EQ(sink->Close(), S_OK);
    held<ID2D1StrokeStyle> style;
    // The fields are start cap, end cap, dash cap, join, miter limit, dash style and dash offset.
    // With a solid line the dash cap and the offset have no effect.
    const D2D1_STROKE_STYLE_PROPERTIES p{cap, cap, cap, join, 10, D2D1_DASH_STYLE_SOLID, 0};
    ASSERT_EQ(factory->CreateStrokeStyle(p, nullptr, 0, style.put()), S_OK);
    dc->DrawGeometry(path.get(), solid(rgba(0, 0, 0)), 4, style.get());
  }
  // The target's pixels, read back through a bitmap the processor maps.
  std::vector<uint32_t> pixels(ID2D1Bitmap* of = nullptr) {
    // Without an argument the fixture's own target is read. Other bitmaps may have any size, since
    // the copy and the result are sized from the bitmap itself.
    ID2D1Bitmap* from = of ? of : target.get();
    const D2D1_SIZE_U size = from->GetPixelSize();
    held<ID2D1Bitmap1> readable;
    // Direct2D accepts CPU_READ only together with CANNOT_DRAW. Combining two enumerators yields
    // an integer, hence the cast back to the option type.
    const D2D1_BITMAP_PROPERTIES1 props{
        {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED},
        96,
        96,
        D2D1_BITMAP_OPTIONS(D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW),
        nullptr};
    EXPECT_EQ(dc->CreateBitmap(size, nullptr, 0, props, readable.put()), S_OK);
    // A null destination point and a null source rectangle copy the whole bitmap to the origin.
    // Format and alpha mode must match those of the source, as they do for the bitmaps the tests
    // pass in.
    EXPECT_EQ(readable->CopyFromBitmap(nullptr, from, nullptr), S_OK);
    D2D1_MAPPED_RECT m{};
    EXPECT_EQ(readable->Map(D2D1_MAP_OPTIONS_READ, &m), S_OK);
    std::vector<uint32_t> out(size_t(size.width) * size.height);
    // Rows are copied one at a time because the mapped pitch may be larger than width * 4. The
    // result has no padding, so pixel (x, y) is at y * width + x, and its value reads as
    // 0xAARRGGBB with premultiplied colour.
    for (UINT32 y = 0; y < size.height; ++y) std::memcpy(&out[y * size.width], m.bits + y * m.pitch, size.width * 4);
    EXPECT_EQ(readable->Unmap(), S_OK);
    return out;
  }
  // Reads the fixture's target, whose rows are W long; for another bitmap, index the result of
  // pixels(bitmap) with that bitmap's width. Each call copies the entire target again, which is
  // fine for a few probes but not for a loop over the picture.
  uint32_t pixel(int x, int y) { return pixels()[size_t(y) * W + x]; }
  // Draws through the context and answers EndDraw's code.
  HRESULT frame(const std::function<void()>& draw, D2D1_TAG* t1 = nullptr, D2D1_TAG* t2 = nullptr) {
    // Clearing to transparent makes each frame independent of the last one and gives it the same
    // blank start as a new cairo surface. The transform, tags and modes are not reset here, so a
    // callback that changes the transform has to put it back.
    dc->BeginDraw();
    dc->Clear(rgba(0, 0, 0, 0));
    draw();
    return dc->EndDraw(t1, t2);
  }

  // Members are destroyed in reverse order, so being first makes the switches reset last, after
  // the brushes, target, context, devices and factory are gone. The order below also destroys each
  // object before the one it was made from.
  test_entries_reset reset_entries;
  held<ID2D1Factory1> factory;
  held<ID3D11Device> d3d;
  held<ID2D1Device> device;
  held<ID2D1DeviceContext> dc;
  held<ID2D1Bitmap1> target;
  std::deque<held<ID2D1SolidColorBrush>> brushes{};
};

// The same picture drawn by cairo on a W x H surface.
std::vector<uint32_t> cairo_picture(const std::function<void(cairo_t*)>& draw) {
  // ARGB32 holds premultiplied 32-bit pixels, the same values as the layer's BGRA premultiplied
  // format on a little-endian machine, so both pictures can be compared word by word. A new image
  // surface starts fully transparent.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
  cairo_t* cr = cairo_create(s);
  draw(cr);
  cairo_destroy(cr);
  // Cairo requires a flush before the image bytes are read directly, so that pending drawing has
  // reached them.
  cairo_surface_flush(s);
  std::vector<uint32_t> out(size_t(W) * H);
  // The cairo stride can be larger than W * 4, so the rows are packed one by one into the layout
  // that pixels() returns.
  for (int y = 0; y < H; ++y)
    std::memcpy(&out[size_t(y) * W], cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s), W * 4);
  cairo_surface_destroy(s);
  return out;
}

// The reference for stroke_polyline(). Cap and join are not set here: cairo_stroke uses whatever
// the caller has put on the context, so they must be set before this call.
void polyline(cairo_t* cr) {
  cairo_move_to(cr, 4, 18);
  cairo_line_to(cr, 14, 4);
  cairo_line_to(cr, 26, 18);
  cairo_set_line_width(cr, 4);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_stroke(cr);
}

// Compares the four 8-bit channels separately and returns the worst gap, so 0x80800000 against
// 0x7F800000 gives 1. Pictures of different sizes give 256, more than two bytes can differ by, and
// so fail any tolerance in use.
int largest_difference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int worst = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    for (int shift = 0; shift < 32; shift += 8)
      worst = std::max(worst, std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF)));
  return a.size() == b.size() ? worst : 256;
}

TEST(D2DFactory, VersionsAnswerThroughQueryInterfaceUnlessATestEntryHidesThem) {
  test_entries_reset reset;
  struct row {
    const char* name;
    bool hide1, hide2;
    HRESULT want1, want2;
  };
  // The last row sets only the first switch and still expects version 2 to be refused: hiding
  // version 1 hides the later version as well.
  const row rows[] = {
      {"every version", false, false, S_OK, S_OK},
      {"no version 2", false, true, S_OK, E_NOINTERFACE},
      {"1.0 only", true, false, E_NOINTERFACE, E_NOINTERFACE},
  };
  for (const row& r : rows) {
    // Both switches are written for each row, so nothing carries over from the row before, and
    // they are set before the factory is created.
    platform::d2d_test::hide_factory1(r.hide1);
    platform::d2d_test::hide_factory2(r.hide2);
    held<ID2D1Factory> f;
    ASSERT_EQ(D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, ID2D1Factory::iid, nullptr, f.out()), S_OK);
    held<ID2D1Factory1> f1;
    held<ID2D1Factory2> f2;
    EXPECT_EQ(f->QueryInterface(ID2D1Factory1::iid, f1.out()), r.want1) << r.name;
    EXPECT_EQ(f->QueryInterface(ID2D1Factory2::iid, f2.out()), r.want2) << r.name;
    // A refused query must also leave the output pointer null, not just return the failure code.
    EXPECT_EQ(f1.get() != nullptr, r.want1 == S_OK) << r.name;
    // Asked for directly, a hidden version is not made either.
    held<ID2D1Factory2> direct;
    EXPECT_EQ(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, ID2D1Factory2::iid, nullptr, direct.out()), r.want2)
        << r.name;
    EXPECT_EQ(direct.get() != nullptr, r.want2 == S_OK) << r.name;
  }
  held<IUnknown> other;
  // The identifier is a real interface, but not one of a factory, so creation must fail with
  // E_NOINTERFACE and hand out nothing.
  EXPECT_EQ(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, ID2D1Bitmap::iid, nullptr, other.out()),
            E_NOINTERFACE);
  EXPECT_EQ(other.get(), nullptr);
}

TEST(D2DDevices, HardwareAnswersUnsupportedUnlessOfferedAndWarpAlwaysMakesADevice) {
  test_entries_reset reset;
  // Creates a device of the given type and, if that succeeds, walks from the device through
  // IDXGIDevice to its adapter and stores the adapter's description. On failure the name is left
  // as it was. The device is released on return; callers get the code and the name.
  auto make = [](D3D_DRIVER_TYPE type, std::u16string* adapter_name) {
    held<ID3D11Device> d;
    const HRESULT hr = D3D11CreateDevice(nullptr, type, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0,
                                         D3D11_SDK_VERSION, d.put(), nullptr, nullptr);
    if (d.get()) {
      held<IDXGIDevice> dxgi;
      EXPECT_EQ(d->QueryInterface(IDXGIDevice::iid, dxgi.out()), S_OK);
      held<IDXGIAdapter> adapter;
      EXPECT_EQ(dxgi->GetAdapter(adapter.put()), S_OK);
      DXGI_ADAPTER_DESC desc{};
      adapter->GetDesc(&desc);
      *adapter_name = std::u16string(desc.Description);
    }
    // The pointer and the code must agree: a device on success, null on failure.
    EXPECT_EQ(d.get() != nullptr, SUCCEEDED(hr));
    return hr;
  };
  std::u16string name;
  // Hardware is refused before the switch is set and accepted after it, while WARP works without
  // it. The adapter name then tells which kind of device was really made, which S_OK alone would
  // not.
  EXPECT_EQ(make(D3D_DRIVER_TYPE_HARDWARE, &name), DXGI_ERROR_UNSUPPORTED);
  EXPECT_EQ(make(D3D_DRIVER_TYPE_WARP, &name), S_OK);
  EXPECT_EQ(name, u"WARP");
  platform::d2d_test::offer_hardware_device(true);
  EXPECT_EQ(make(D3D_DRIVER_TYPE_HARDWARE, &name), S_OK);
  EXPECT_EQ(name, u"hardware");
  // Misuse: a software module, a wrong version, levels without 11_0.
  const D3D_FEATURE_LEVEL none[] = {D3D_FEATURE_LEVEL(0x9100)};
  held<ID3D11Device> d;
  EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, 0, none, 1, D3D11_SDK_VERSION, d.put(), nullptr,
                              nullptr),
            E_INVALIDARG);
  // Here the feature levels are left to the default and the SDK version alone is wrong: 6 instead
  // of D3D11_SDK_VERSION.
  EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, 0, nullptr, 0, 6, d.put(), nullptr, nullptr),
            E_INVALIDARG);
  EXPECT_EQ(d.get(), nullptr);
}

TEST_F(D2DLayer, HardwareTargetsAreSupportedOnlyWhileOffered) {
  D2D1_RENDER_TARGET_PROPERTIES p{D2D1_RENDER_TARGET_TYPE_HARDWARE,
                                  {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED},
                                  96,
                                  96,
                                  D2D1_RENDER_TARGET_USAGE_NONE,
                                  D2D1_FEATURE_LEVEL_DEFAULT};
  // IsSupported and the actual creation must agree: the same properties that are reported as
  // unsupported fail below with the specific code for missing hardware.
  EXPECT_FALSE(dc->IsSupported(p));
  held<ID2D1DCRenderTarget> rt;
  EXPECT_EQ(factory->CreateDCRenderTarget(p, rt.put()), D2DERR_NO_HARDWARE_DEVICE);
  platform::d2d_test::offer_hardware_device(true);
  EXPECT_TRUE(dc->IsSupported(p));
  // Hardware is still offered at this point, so the refusal that follows can come only from the
  // straight alpha mode.
  p.pixelFormat.alphaMode = D2D1_ALPHA_MODE_STRAIGHT;
  EXPECT_FALSE(dc->IsSupported(p));
}

// One row: a picture drawn through the layer and the same picture drawn by
// cairo directly (or hand values where cairo would only repeat the code).
struct picture_row {
  const char* name;
  // The fixture is passed in rather than captured, so the table's lambdas hold no state. An ASSERT
  // inside one of them leaves only that lambda; the frame then ends with an incomplete picture.
  std::function<void(D2DLayer&)> layer;
  std::function<void(cairo_t*)> reference;
  // The largest gap allowed in any channel. Rows whose edges fall on whole pixels with opaque
  // colours use 0; rows with antialiased edges, gradients or opacity allow 1 for rounding.
  int tolerance;
};

TEST_F(D2DLayer, DrawingCallsMatchCairoDrawnDirectly) {
  D2DLayer& t = *this;
  const picture_row rows[] = {
      {"rectangle under a transform",
       [](D2DLayer& t) {
         // The matrix maps x to 2x + 3 and y to y + 1, so x 1..5 becomes 5..13 and y 2..9 becomes
         // 3..10: the 8 x 7 rectangle at (5, 3) that cairo fills.
         t.dc->SetTransform(D2D1_MATRIX_3X2_F{2, 0, 0, 1, 3, 1});
         t.dc->FillRectangle(D2D1_RECT_F{1, 2, 5, 9}, t.solid(rgba(1, 0, 0)));
         // The transform survives EndDraw and frame() does not reset it, so leaving it set would
         // shift the rows that follow.
         t.dc->SetTransform(platform::d2d::identity_matrix());
       },
       [](cairo_t* cr) {
         cairo_set_source_rgb(cr, 1, 0, 0);
         cairo_rectangle(cr, 5, 3, 8, 7);
         cairo_fill(cr);
       },
       0},
      {"ellipse outline, half-transparent",
       [](D2DLayer& t) {
         t.dc->DrawEllipse(D2D1_ELLIPSE{{16, 12}, 10, 6}, t.solid(rgba(0, 0, 1, 0.5f)), 3);
       },
       [](cairo_t* cr) {
         cairo_save(cr);
         cairo_translate(cr, 16, 12);
         cairo_scale(cr, 10, 6);
         cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
         // The scale is undone before stroking. The path keeps its ellipse shape, but the pen
         // stays a circle 3 wide instead of being stretched by 10 and 6.
         cairo_restore(cr);
         cairo_set_line_width(cr, 3);
         cairo_set_source_rgba(cr, 0, 0, 1, 0.5);
         cairo_stroke(cr);
       },
       1},
      {"rounded rectangle radii cut to half the side",
       [](D2DLayer& t) {
         // The rectangle is 28 x 10, so a horizontal radius of 40 is cut to 14 while the vertical
         // radius of 3 fits and stays.
         t.dc->FillRoundedRectangle(D2D1_ROUNDED_RECT{{2, 2, 30, 12}, 40, 3}, t.solid(rgba(0, 1, 0)));
       },
       [](cairo_t* cr) {
         cairo_set_source_rgb(cr, 0, 1, 0);
         cairo_new_sub_path(cr);
         // Adds a quarter of an ellipse with radii 14 and 3 around the given centre. With the
         // radius cut to half the width, the left and right centres meet at x = 2 + 14 = 30 - 14 =
         // 16; the rows of centres are y = 2 + 3 and 12 - 3. Cairo joins one arc to the next with
         // a straight line.
         auto corner = [&](double cx, double cy, double a) {
           cairo_save(cr);
           cairo_translate(cr, cx, cy);
           cairo_scale(cr, 14, 3);
           cairo_arc(cr, 0, 0, 1, a, a + M_PI / 2);
           cairo_restore(cr);
         };
         corner(16, 5, -M_PI / 2);
         corner(16, 9, 0);
         corner(16, 9, M_PI / 2);
         corner(16, 5, M_PI);
         cairo_close_path(cr);
         cairo_fill(cr);
       },
       1},
      {"linear gradient through its brush transform, with opacity",
       [](D2DLayer& t) {
         const D2D1_GRADIENT_STOP stops[] = {{0, rgba(1, 0, 0)}, {1, rgba(0, 0, 1)}};
         held<ID2D1GradientStopCollection> s;
         ASSERT_EQ(t.dc->CreateGradientStopCollection(stops, 2, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP, s.put()), S_OK);
         held<ID2D1LinearGradientBrush> b;
         // The brush transform moves the gradient line from 0..20 to 4..24 without moving the
         // filled rectangle, and the opacity of 0.5 becomes the alpha of both stops in the cairo
         // version.
         const D2D1_BRUSH_PROPERTIES bp{0.5f, platform::d2d::translation_matrix(4, 0)};
         const D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES g{{0, 0}, {20, 0}};
         ASSERT_EQ(t.dc->CreateLinearGradientBrush(&g, &bp, s.get(), b.put()), S_OK);
         t.dc->FillRectangle(D2D1_RECT_F{0, 0, W, H}, b.get());
       },
       [](cairo_t* cr) {
         cairo_pattern_t* p = cairo_pattern_create_linear(4, 0, 24, 0);
         cairo_pattern_add_color_stop_rgba(p, 0, 1, 0, 0, 0.5);
         cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 1, 0.5);
         // Pad repeats the end colours outside 4..24, which is what the clamp mode does on the
         // Direct2D side.
         cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
         cairo_set_source(cr, p);
         cairo_paint(cr);
         cairo_pattern_destroy(p);
       },
       1},
      {"radial gradient of an ellipse",
       [](D2DLayer& t) {
         const D2D1_GRADIENT_STOP stops[] = {{0, rgba(1, 1, 1)}, {1, rgba(0, 0, 0, 0)}};
         held<ID2D1GradientStopCollection> s;
         ASSERT_EQ(t.dc->CreateGradientStopCollection(stops, 2, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP, s.put()), S_OK);
         held<ID2D1RadialGradientBrush> b;
         ASSERT_EQ(t.dc->CreateRadialGradientBrush(D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES{{16, 12}, {0, 0}, 12, 6},
                                                   s.get(), b.put()),
                   S_OK);
         t.dc->FillRectangle(D2D1_RECT_F{0, 0, W, H}, b.get());
       },
       [](cairo_t* cr) {
         cairo_pattern_t* p = cairo_pattern_create_radial(0, 0, 0, 0, 0, 12);
         cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 1);
         cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 0);
         cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
         cairo_matrix_t m;
         // Cairo gradients are circular, and a pattern matrix maps from drawing space to pattern
         // space. The translation, added second, is applied first: it moves the centre to the
         // origin, then y is doubled. The ellipse's lowest point (16, 18) becomes (0, 6) and then
         // (0, 12), which lies on the circle of radius 12.
         cairo_matrix_init_scale(&m, 1, 2);
         cairo_matrix_translate(&m, -16, -12);
         cairo_pattern_set_matrix(p, &m);
         cairo_set_source(cr, p);
         cairo_paint(cr);
         cairo_pattern_destroy(p);
       },
       1},
      {"dotted line: zero-length dashes drawn by square dash caps",
       [](D2DLayer& t) {
         held<ID2D1StrokeStyle> style;
         // The third cap is the one for dashes. The dot style has dashes of length 0 and gaps of 2
         // stroke widths, so at width 2 the dots are 4 apart, and each square cap adds 1 on both
         // sides to make a 2 x 2 square.
         const D2D1_STROKE_STYLE_PROPERTIES p{D2D1_CAP_STYLE_FLAT,
                                              D2D1_CAP_STYLE_FLAT,
                                              D2D1_CAP_STYLE_SQUARE,
                                              D2D1_LINE_JOIN_MITER,
                                              4,
                                              D2D1_DASH_STYLE_DOT,
                                              0};
         ASSERT_EQ(t.factory->CreateStrokeStyle(p, nullptr, 0, style.put()), S_OK);
         t.dc->DrawLine({0, 5}, {W, 5}, t.solid(rgba(0, 0, 0)), 2, style.get());
       },
       [](cairo_t* cr) {
         // squares 2 wide centred on x = 0, 4, 8, ...
         cairo_set_source_rgb(cr, 0, 0, 0);
         // The loop includes x = W because the dot centred on the right edge still covers column
         // 31; likewise half of the first dot falls off the left edge.
         for (int x = 0; x <= W; x += 4) cairo_rectangle(cr, x - 1, 4, 2, 2);
         cairo_fill(cr);
       },
       0},
      {"custom dashes in stroke widths, offset by a width",
       [](D2DLayer& t) {
         held<ID2D1StrokeStyle> style;
         const D2D1_STROKE_STYLE_PROPERTIES p{D2D1_CAP_STYLE_FLAT,
                                              D2D1_CAP_STYLE_FLAT,
                                              D2D1_CAP_STYLE_FLAT,
                                              D2D1_LINE_JOIN_MITER,
                                              4,
                                              D2D1_DASH_STYLE_CUSTOM,
                                              1};
         // Lengths are multiples of the stroke width: at width 2, {3, 1} means 6 on and 2 off, and
         // the dash offset of 1 skips the first 2 pixels. The first dash is therefore visible only
         // over 0..4.
         const FLOAT dashes[] = {3, 1};
         ASSERT_EQ(t.factory->CreateStrokeStyle(p, dashes, 2, style.put()), S_OK);
         t.dc->DrawLine({0, 8}, {W, 8}, t.solid(rgba(0, 0, 0)), 2, style.get());
       },
       [](cairo_t* cr) {
         // dashes of 6 and gaps of 2, starting 2 into the pattern
         cairo_set_source_rgb(cr, 0, 0, 0);
         for (int x = -2; x < W; x += 8) cairo_rectangle(cr, x, 7, 6, 2);
         cairo_fill(cr);
       },
       0},
      {"a fixed stroke keeps its width under a scale",
       [](D2DLayer& t) {
         held<ID2D1StrokeStyle1> style;
         const D2D1_STROKE_STYLE_PROPERTIES1 p{D2D1_CAP_STYLE_FLAT,
                                               D2D1_CAP_STYLE_FLAT,
                                               D2D1_CAP_STYLE_FLAT,
                                               D2D1_LINE_JOIN_MITER,
                                               4,
                                               D2D1_DASH_STYLE_SOLID,
                                               0,
                                               D2D1_STROKE_TRANSFORM_TYPE_FIXED};
         ASSERT_EQ(t.factory->CreateStrokeStyle(p, nullptr, 0, style.put()), S_OK);
         t.dc->SetTransform(D2D1_MATRIX_3X2_F{4, 0, 0, 4, 0, 0});
         // The scale of 4 moves the ends to (4, 8) and (28, 8), but the width stays 2 instead of
         // growing to 8, so the line covers rows 7 and 8.
         t.dc->DrawLine({1, 2}, {7, 2}, t.solid(rgba(0, 0, 0)), 2, style.get());
         t.dc->SetTransform(platform::d2d::identity_matrix());
       },
       [](cairo_t* cr) {
         cairo_set_source_rgb(cr, 0, 0, 0);
         cairo_rectangle(cr, 4, 7, 24, 2);
         cairo_fill(cr);
       },
       0},
      {"round caps and a round join on a path",
       [](D2DLayer& t) { t.stroke_polyline(D2D1_CAP_STYLE_ROUND, D2D1_LINE_JOIN_ROUND); },
       [](cairo_t* cr) {
         // Cap and join go on the context before polyline(), since that function strokes at once
         // with the current settings.
         cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
         cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
         polyline(cr);
       },
       1},
      {"square caps and a bevelled join on a path",
       [](D2DLayer& t) { t.stroke_polyline(D2D1_CAP_STYLE_SQUARE, D2D1_LINE_JOIN_BEVEL); },
       [](cairo_t* cr) {
         cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
         cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
         polyline(cr);
       },
       1},
      {"a hairline is one pixel whatever the transform",
       [](D2DLayer& t) {
         held<ID2D1StrokeStyle1> style;
         const D2D1_STROKE_STYLE_PROPERTIES1 p{D2D1_CAP_STYLE_FLAT,
                                               D2D1_CAP_STYLE_FLAT,
                                               D2D1_CAP_STYLE_FLAT,
                                               D2D1_LINE_JOIN_MITER,
                                               4,
                                               D2D1_DASH_STYLE_SOLID,
                                               0,
                                               D2D1_STROKE_TRANSFORM_TYPE_HAIRLINE};
         ASSERT_EQ(t.factory->CreateStrokeStyle(p, nullptr, 0, style.put()), S_OK);
         t.dc->SetTransform(D2D1_MATRIX_3X2_F{4, 0, 0, 4, 0, 0});
         // The width of 3 is ignored. The y of 2.125 scales to 8.5, the middle of row 8, so a line
         // one pixel wide fills that row exactly; at y = 2 it would straddle two rows and
         // antialiasing would blur it.
         t.dc->DrawLine({1, 2.125f}, {7, 2.125f}, t.solid(rgba(0, 0, 0)), 3, style.get());
         t.dc->SetTransform(platform::d2d::identity_matrix());
       },
       [](cairo_t* cr) {
         cairo_set_source_rgb(cr, 0, 0, 0);
         cairo_rectangle(cr, 4, 8, 24, 1);
         cairo_fill(cr);
       },
       0},
      {"aliased clip of a rotated rectangle keeps its device bounds",
       [](D2DLayer& t) {
         t.dc->SetTransform(D2D1_MATRIX_3X2_F{0, 1, -1, 0, 20, 0});  // a quarter turn, then right by 20
         t.dc->PushAxisAlignedClip(D2D1_RECT_F{2, 3, 10.4f, 8}, D2D1_ANTIALIAS_MODE_ALIASED);
         // The clip was fixed in device space when it was pushed, so resetting the transform here
         // moves the fill but not the clip.
         t.dc->SetTransform(platform::d2d::identity_matrix());
         t.dc->FillRectangle(D2D1_RECT_F{0, 0, W, H}, t.solid(rgba(1, 0, 1)));
         t.dc->PopAxisAlignedClip();
       },
       [](cairo_t* cr) {
         // (2..10.4, 3..8) turns into x 12..17, y 2..10.4: whole pixels 12..17, 2..10
         cairo_set_source_rgb(cr, 1, 0, 1);
         cairo_rectangle(cr, 12, 2, 5, 8);
         cairo_fill(cr);
       },
       0},
      {"layer opacity, content bounds and an ellipse mask",
       [](D2DLayer& t) {
         held<ID2D1EllipseGeometry> mask;
         ASSERT_EQ(t.factory->CreateEllipseGeometry(D2D1_ELLIPSE{{10, 10}, 8, 8}, mask.put()), S_OK);
         held<ID2D1Layer> layer;
         ASSERT_EQ(t.dc->CreateLayer(layer.put()), S_OK);
         // The content bounds, the mask and the opacity all limit the layer at once: the bounds
         // cut it at x = 14, the ellipse shapes it, and the 0.5 is applied when the layer is
         // popped.
         const D2D1_LAYER_PARAMETERS p{{0, 0, 14, H},
                                       mask.get(),
                                       D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,
                                       platform::d2d::identity_matrix(),
                                       0.5f,
                                       nullptr,
                                       D2D1_LAYER_OPTIONS_NONE};
         t.dc->PushLayer(p, layer.get());
         t.dc->FillRectangle(D2D1_RECT_F{0, 0, W, H}, t.solid(rgba(1, 0, 0)));
         // Blue covers red fully inside the layer, and only the finished result is made half
         // transparent. If the opacity were applied to each fill, red would shine through from x =
         // 8 on.
         t.dc->FillRectangle(D2D1_RECT_F{8, 0, W, H}, t.solid(rgba(0, 0, 1)));
         t.dc->PopLayer();
       },
       [](cairo_t* cr) {
         cairo_rectangle(cr, 0, 0, 14, H);
         cairo_clip(cr);
         cairo_arc(cr, 10, 10, 8, 0, 2 * M_PI);
         cairo_clip(cr);
         // The two clips above intersect and are set before the group starts. The group then
         // collects both fills, so the alpha is applied once to their combined result, as the
         // layer does.
         cairo_push_group(cr);
         cairo_set_source_rgb(cr, 1, 0, 0);
         cairo_paint(cr);
         cairo_set_source_rgb(cr, 0, 0, 1);
         cairo_rectangle(cr, 8, 0, W, H);
         cairo_fill(cr);
         cairo_pop_group_to_source(cr);
         cairo_paint_with_alpha(cr, 0.5);
       },
       1},
  };
  for (const picture_row& r : rows) {
    // A frame that fails stops the table, since its pixels would mean nothing. A wrong picture is
    // only an EXPECT, so the remaining rows still run.
    ASSERT_EQ(frame([&] { r.layer(t); }), S_OK) << r.name;
    const std::vector<uint32_t> want = cairo_picture(r.reference);
    EXPECT_LE(largest_difference(pixels(), want), r.tolerance) << r.name;
  }
}

TEST_F(D2DLayer, OpacityBrushesAndBitmapBrushesPaintByHand) {
  // A 2 x 1 bitmap: opaque green, then transparent; repeated by a bitmap
  // brush it paints stripes, and as a layer's opacity brush it lets every
  // other column through.
  const uint32_t two[] = {0xFF00FF00u, 0x00000000u};
  held<ID2D1Bitmap> bitmap;
  // The pitch is 8 bytes: two pixels of four bytes. Nearest-neighbour sampling in the brushes
  // below keeps the two columns from blending.
  ASSERT_EQ(
      dc->CreateBitmap({2, 1}, two, 8,
                       D2D1_BITMAP_PROPERTIES{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96},
                       bitmap.put()),
      S_OK);
  held<ID2D1BitmapBrush> stripes;
  ASSERT_EQ(dc->CreateBitmapBrush(bitmap.get(),
                                  D2D1_BITMAP_BRUSH_PROPERTIES{D2D1_EXTEND_MODE_WRAP, D2D1_EXTEND_MODE_WRAP,
                                                               D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR},
                                  stripes.put()),
            S_OK);
  ASSERT_EQ(frame([&] { dc->FillRectangle(D2D1_RECT_F{0, 0, 6, 2}, stripes.get()); }), S_OK);
  EXPECT_EQ(pixel(0, 0), 0xFF00FF00u);
  EXPECT_EQ(pixel(1, 0), 0u);
  // Column 4 is even, so it repeats the green pixel, and row 1 shows that the one-row bitmap also
  // repeats downwards. Pixel (6, 0) is just outside the filled rectangle.
  EXPECT_EQ(pixel(4, 1), 0xFF00FF00u);
  EXPECT_EQ(pixel(6, 0), 0u);

  // An image brush tiles its source rectangle from the brush origin: the
  // transparent pixel of the bitmap at x = 1 repeats every pixel.
  held<ID2D1ImageBrush> tiles;
  const D2D1_IMAGE_BRUSH_PROPERTIES ip{
      {1, 0, 2, 1}, D2D1_EXTEND_MODE_WRAP, D2D1_EXTEND_MODE_WRAP, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR};
  ASSERT_EQ(dc->CreateImageBrush(bitmap.get(), &ip, nullptr, tiles.put()), S_OK);
  ASSERT_EQ(frame([&] {
              // Blue goes down first so that a transparent tile can be told from a wrong one: blue
              // stays where the tile is transparent, while green would show that the source
              // rectangle was ignored.
              dc->FillRectangle(D2D1_RECT_F{0, 0, 4, 1}, solid(rgba(0, 0, 1)));
              dc->FillRectangle(D2D1_RECT_F{0, 0, 4, 1}, tiles.get());
            }),
            S_OK);
  EXPECT_EQ(pixel(0, 0), 0xFF0000FFu);
  EXPECT_EQ(pixel(3, 0), 0xFF0000FFu);
  const D2D1_IMAGE_BRUSH_PROPERTIES green_tile{
      {0, 0, 1, 1}, D2D1_EXTEND_MODE_WRAP, D2D1_EXTEND_MODE_WRAP, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR};
  // Only the source rectangle of green_tile is used. Changing it on the existing brush must affect
  // the next frame, without making a new brush.
  tiles->SetSourceRectangle(&green_tile.sourceRectangle);
  ASSERT_EQ(frame([&] { dc->FillRectangle(D2D1_RECT_F{0, 0, 4, 1}, tiles.get()); }), S_OK);
  EXPECT_EQ(pixel(1, 0), 0xFF00FF00u);
  EXPECT_EQ(pixel(3, 0), 0xFF00FF00u);

  held<ID2D1Layer> layer;
  ASSERT_EQ(dc->CreateLayer(layer.put()), S_OK);
  ASSERT_EQ(frame([&] {
              const D2D1_LAYER_PARAMETERS p{
                  platform::d2d::infinite_rect(),   nullptr, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,
                  platform::d2d::identity_matrix(), 1.0f,    stripes.get(),
                  D2D1_LAYER_OPTIONS_NONE};
              dc->PushLayer(p, layer.get());
              dc->FillRectangle(D2D1_RECT_F{0, 0, 4, 1}, solid(rgba(1, 0, 0)));
              dc->PopLayer();
            }),
            S_OK);
  // Only the alpha of the opacity brush counts: the stripes are green, yet the surviving columns
  // keep the pure red of the content. Column 4 is transparent because the fill ends there.
  EXPECT_EQ(pixel(0, 0), 0xFFFF0000u);
  EXPECT_EQ(pixel(1, 0), 0u);
  EXPECT_EQ(pixel(2, 0), 0xFFFF0000u);
  EXPECT_EQ(pixel(4, 0), 0u);
  // Pushed under a transform, the opacity brush moves with the content.
  ASSERT_EQ(frame([&] {
              // With a shift of 1 the opaque stripes fall on columns 1 and 3 and the content
              // covers 1..5. Column 2 is inside the content but under a transparent stripe, which
              // shows that the brush moved too.
              dc->SetTransform(platform::d2d::translation_matrix(1, 0));
              const D2D1_LAYER_PARAMETERS p{
                  platform::d2d::infinite_rect(),   nullptr, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,
                  platform::d2d::identity_matrix(), 1.0f,    stripes.get(),
                  D2D1_LAYER_OPTIONS_NONE};
              dc->PushLayer(p, layer.get());
              dc->FillRectangle(D2D1_RECT_F{0, 0, 4, 1}, solid(rgba(1, 0, 0)));
              dc->PopLayer();
              dc->SetTransform(platform::d2d::identity_matrix());
            }),
            S_OK);
  EXPECT_EQ(pixel(0, 0), 0u);
  EXPECT_EQ(pixel(1, 0), 0xFFFF0000u);
  EXPECT_EQ(pixel(2, 0), 0u);
  EXPECT_EQ(pixel(3, 0), 0xFFFF0000u);
}

TEST_F(D2DLayer, AFrameAnswersItsFirstFailureWithTheTagsOfTheFailingCall) {
  // A second factory and a target made by it serve as the source of a brush that does not belong
  // to the context's factory. The foreign target is never bound or drawn on.
  held<ID2D1Factory1> other;
  ASSERT_EQ(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, ID2D1Factory1::iid, nullptr, other.out()), S_OK);
  held<ID2D1DCRenderTarget> foreign;
  ASSERT_EQ(other->CreateDCRenderTarget(
                D2D1_RENDER_TARGET_PROPERTIES{D2D1_RENDER_TARGET_TYPE_DEFAULT,
                                              {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED},
                                              0,
                                              0,
                                              D2D1_RENDER_TARGET_USAGE_NONE,
                                              D2D1_FEATURE_LEVEL_DEFAULT},
                foreign.put()),
            S_OK);
  held<ID2D1SolidColorBrush> foreign_brush;
  ASSERT_EQ(foreign->CreateSolidColorBrush(rgba(1, 0, 0), foreign_brush.put()), S_OK);
  held<ID2D1Layer> layer;
  ASSERT_EQ(dc->CreateLayer(layer.put()), S_OK);
  const D2D1_LAYER_PARAMETERS lp{platform::d2d::infinite_rect(),   nullptr, D2D1_ANTIALIAS_MODE_PER_PRIMITIVE,
                                 platform::d2d::identity_matrix(), 1.0f,    nullptr,
                                 D2D1_LAYER_OPTIONS_NONE};

  struct row {
    const char* name;
    std::function<void()> draw;
    HRESULT want;
    D2D1_TAG tag = 7;  // the failing call's; a fault EndDraw finds has the last tags
  };
  const row rows[] = {
      {"a brush of another factory",
       [&] {
         dc->FillRectangle(D2D1_RECT_F{0, 0, 4, 4}, foreign_brush.get());
       },
       D2DERR_WRONG_FACTORY},
      {"a layer popped as a clip",
       [&] {
         dc->PushLayer(lp, layer.get());
         dc->PopAxisAlignedClip();
         // The tags change before the layer is popped correctly. A frame that reported a later
         // call, or the tags current at its end, would not give 7.
         dc->SetTags(1, 1);
         dc->PopLayer();
       },
       D2DERR_POP_CALL_DID_NOT_MATCH_PUSH},
      {"a clip left pushed",
       [&] {
         // No single call is wrong here. The imbalance is found by EndDraw itself, so the tags are
         // the last ones set, 9 and 10, and the row overrides the default.
         dc->PushAxisAlignedClip(D2D1_RECT_F{0, 0, 4, 4}, D2D1_ANTIALIAS_MODE_ALIASED);
       },
       D2DERR_PUSH_POP_UNBALANCED, 9},
      {"a layer pushed twice",
       [&] {
         dc->PushLayer(lp, layer.get());
         // A layer object can hold one push at a time, so the second push fails while the first is
         // still open. The tags then change so that 7 identifies this push and not the pop.
         dc->PushLayer(lp, layer.get());
         dc->SetTags(1, 1);
         dc->PopLayer();
       },
       D2DERR_LAYER_ALREADY_IN_USE},
      {"a second BeginDraw", [&] { dc->BeginDraw(); }, D2DERR_WRONG_STATE},
      {"a transform that is not a number",
       [&] {
         // SetTransform returns nothing, so the bad value can only surface through the frame's
         // result. The identity is put back afterwards, or the clean frame that follows would
         // inherit the NaN.
         dc->SetTransform(D2D1_MATRIX_3X2_F{1, 0, 0, 1, std::nanf(""), 0});
         dc->FillRectangle(D2D1_RECT_F{0, 0, 4, 4}, solid(rgba(0, 0, 0)));
         dc->SetTransform(platform::d2d::identity_matrix());
       },
       D2DERR_BAD_NUMBER},
      {"text layouts are not drawn here",
       [&] {
         dc->DrawTextLayout({0, 0}, nullptr, solid(rgba(0, 0, 0)), D2D1_DRAW_TEXT_OPTIONS_NONE);
       },
       D2DERR_UNSUPPORTED_OPERATION},
  };
  for (const row& r : rows) {
    D2D1_TAG t1 = 0, t2 = 0;
    const HRESULT hr = frame(
        [&] {
          // Each row runs between two tag pairs: 7 and 8 cover its own calls, 9 and 10 the valid
          // fill after them. That fill must not replace the recorded failure. In both pairs the
          // second tag is the first plus one, which the check below relies on.
          dc->SetTags(7, 8);
          r.draw();
          dc->SetTags(9, 10);
          dc->FillRectangle(D2D1_RECT_F{0, 0, 1, 1}, solid(rgba(0, 1, 0)));
        },
        &t1, &t2);
    EXPECT_EQ(hr, r.want) << r.name;
    EXPECT_EQ(t1, r.tag) << r.name;
    EXPECT_EQ(t2, r.tag + 1) << r.name;
    // The failure belongs to its frame: the next one is clean.
    EXPECT_EQ(frame([] {}), S_OK) << r.name;
  }
  // Outside a frame: EndDraw refuses, drawing is remembered as a failure.
  EXPECT_EQ(dc->EndDraw(), D2DERR_WRONG_STATE);
  // A context without a target.
  held<ID2D1DeviceContext> bare;
  ASSERT_EQ(device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, bare.put()), S_OK);
  // BeginDraw and Clear return nothing, so the missing target is reported only by EndDraw.
  bare->BeginDraw();
  bare->Clear(rgba(1, 1, 1));
  EXPECT_EQ(bare->EndDraw(), D2DERR_INVALID_TARGET);
}

TEST_F(D2DLayer, ATestEntryFailsTheNextEndDrawOnce) {
  const HRESULT codes[] = {D2DERR_RECREATE_TARGET, DXGI_ERROR_DEVICE_REMOVED};
  for (HRESULT code : codes) {
    // The code is used up by one EndDraw: the frame below gets it although its drawing is valid,
    // and the frame after that succeeds. The reported tag is the one current when the frame ends.
    platform::d2d_test::fail_next_end_draw(code);
    D2D1_TAG t1 = 0;
    EXPECT_EQ(frame([&] { dc->SetTags(42, 0); }, &t1), code);
    EXPECT_EQ(t1, 42u);
    EXPECT_EQ(frame([] {}), S_OK);
  }
}

TEST_F(D2DLayer, ASingularTransformDrawsNothingAndSpoilsNothing) {
  ASSERT_EQ(frame([&] {
              // This matrix sends each point to (5, 5), which is why that pixel is checked for
              // stray marks. Cairo puts a context into a lasting error state when given a matrix
              // it cannot invert, so the blue fill at the end proves that later drawing still
              // works.
              dc->SetTransform(D2D1_MATRIX_3X2_F{0, 0, 0, 0, 5, 5});
              dc->FillRectangle(D2D1_RECT_F{0, 0, 100, 100}, solid(rgba(1, 0, 0)));
              dc->PushAxisAlignedClip(D2D1_RECT_F{0, 0, 100, 100}, D2D1_ANTIALIAS_MODE_ALIASED);
              dc->DrawLine({0, 0}, {10, 10}, solid(rgba(1, 0, 0)), 2, nullptr);
              // The clip pushed under the singular transform still counts as a push, so it has to
              // be popped for the frame to balance.
              dc->PopAxisAlignedClip();
              dc->SetTransform(platform::d2d::identity_matrix());
              dc->FillRectangle(D2D1_RECT_F{1, 1, 2, 2}, solid(rgba(0, 0, 1)));
            }),
            S_OK);
  EXPECT_EQ(pixel(5, 5), 0u);
  EXPECT_EQ(pixel(1, 1), 0xFF0000FFu);
}

TEST_F(D2DLayer, DrawingStateBlocksCarryTransformTagsAndModes) {
  held<ID2D1DrawingStateBlock> block;
  ASSERT_EQ(factory->CreateDrawingStateBlock(nullptr, nullptr, block.put()), S_OK);
  const D2D1_MATRIX_3X2_F moved = platform::d2d::translation_matrix(5, 6);
  dc->SetTransform(moved);
  dc->SetTags(3, 4);
  dc->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
  dc->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
  dc->SaveDrawingState(block.get());
  // All four saved settings are overwritten with different values, so the expectations below can
  // hold only if the restore really brings them back.
  dc->SetTransform(platform::d2d::identity_matrix());
  dc->SetTags(0, 0);
  dc->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
  dc->SetTextAntialiasMode(D2D1_TEXT_ANTIALIAS_MODE_CLEARTYPE);
  dc->RestoreDrawingState(block.get());
  D2D1_MATRIX_3X2_F m{};
  dc->GetTransform(&m);
  // The translation of a 3 x 2 matrix is in its third row: _31 is the x shift and _32 the y shift.
  EXPECT_EQ(m._31, 5.0f);
  EXPECT_EQ(m._32, 6.0f);
  D2D1_TAG a = 0, b = 0;
  dc->GetTags(&a, &b);
  EXPECT_EQ(a, 3u);
  EXPECT_EQ(b, 4u);
  EXPECT_EQ(dc->GetAntialiasMode(), D2D1_ANTIALIAS_MODE_ALIASED);
  EXPECT_EQ(dc->GetTextAntialiasMode(), D2D1_TEXT_ANTIALIAS_MODE_GRAYSCALE);
}

TEST_F(D2DLayer, BitmapsCopyAndMapWithinTheirBounds) {
  held<ID2D1Bitmap1> b;
  const D2D1_BITMAP_PROPERTIES1 props{
      {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96, D2D1_BITMAP_OPTIONS_NONE, nullptr};
  ASSERT_EQ(dc->CreateBitmap({4, 3}, nullptr, 0, props, b.put()), S_OK);
  const uint32_t row[] = {0xFF112233u, 0xFF445566u};
  // The right and bottom edges are exclusive: this is columns 1 and 2 of row 2, two pixels, so the
  // source pitch is 8 bytes. In the 4-wide bitmap they land at indexes 9 and 10.
  const D2D1_RECT_U at{1, 2, 3, 3};
  EXPECT_EQ(b->CopyFromMemory(&at, row, 8), S_OK);
  const std::vector<uint32_t> got = pixels(b.get());
  EXPECT_EQ(got[2 * 4 + 1], 0xFF112233u);
  EXPECT_EQ(got[2 * 4 + 2], 0xFF445566u);
  EXPECT_EQ(got[0], 0u);
  // Outside the bitmap, a short pitch, mapping a bitmap made for drawing.
  const D2D1_RECT_U past{3, 2, 5, 3};
  EXPECT_EQ(b->CopyFromMemory(&past, row, 8), E_INVALIDARG);
  EXPECT_EQ(b->CopyFromMemory(&at, row, 4), E_INVALIDARG);
  // With no source rectangle all 4 columns are copied, and starting at x = 3 they would need a
  // width of 7.
  const D2D1_POINT_2U far{3, 0};
  EXPECT_EQ(b->CopyFromBitmap(&far, b.get(), nullptr), E_INVALIDARG);
  D2D1_MAPPED_RECT m{};
  EXPECT_EQ(b->Map(D2D1_MAP_OPTIONS_READ, &m), E_INVALIDARG);
  // Sizes past the largest side, pixel formats not served.
  held<ID2D1Bitmap1> big;
  EXPECT_EQ(dc->CreateBitmap({dc->GetMaximumBitmapSize() + 1, 1}, nullptr, 0, props, big.put()),
            D2DERR_MAX_TEXTURE_SIZE_EXCEEDED);
  D2D1_BITMAP_PROPERTIES1 straight = props;
  straight.pixelFormat.alphaMode = D2D1_ALPHA_MODE_STRAIGHT;
  EXPECT_EQ(dc->CreateBitmap({1, 1}, nullptr, 0, straight, big.put()), D2DERR_UNSUPPORTED_PIXEL_FORMAT);
  // A bitmap that is not a target cannot be one.
  dc->SetTarget(b.get());
  // SetTarget returns nothing, so the unsuitable bitmap is reported at the end of the frame.
  dc->BeginDraw();
  EXPECT_EQ(dc->EndDraw(), D2DERR_INVALID_TARGET);
}

TEST_F(D2DLayer, SharedBitmapsAndSurfacesSeeTheSamePixels) {
  // The target's DXGI surface, a bitmap over it and a render target over it
  // are one set of pixels.
  held<IDXGISurface> surface;
  ASSERT_EQ(target->GetSurface(surface.put()), S_OK);
  DXGI_SURFACE_DESC desc{};
  ASSERT_EQ(surface->GetDesc(&desc), S_OK);
  EXPECT_EQ(desc.Width, UINT(W));
  held<ID2D1Bitmap1> over;
  ASSERT_EQ(dc->CreateBitmapFromDxgiSurface(surface.get(), nullptr, over.put()), S_OK);
  held<ID2D1Bitmap> shared;
  // Unlike the copies elsewhere, this shares the target's pixels, so drawing done later must show
  // through it.
  ASSERT_EQ(dc->CreateSharedBitmap(ID2D1Bitmap::iid, target.get(), nullptr, shared.put()), S_OK);
  held<ID2D1RenderTarget> surface_target;
  // The unknown format leaves the choice to the surface, which already has one.
  const D2D1_RENDER_TARGET_PROPERTIES p{D2D1_RENDER_TARGET_TYPE_DEFAULT,
                                        {DXGI_FORMAT_UNKNOWN, D2D1_ALPHA_MODE_PREMULTIPLIED},
                                        96,
                                        96,
                                        D2D1_RENDER_TARGET_USAGE_NONE,
                                        D2D1_FEATURE_LEVEL_DEFAULT};
  ASSERT_EQ(factory->CreateDxgiSurfaceRenderTarget(surface.get(), p, surface_target.put()), S_OK);
  held<ID2D1SolidColorBrush> red;
  ASSERT_EQ(surface_target->CreateSolidColorBrush(rgba(1, 0, 0), red.put()), S_OK);
  surface_target->BeginDraw();
  surface_target->Clear(rgba(0, 0, 0, 0));
  surface_target->FillRectangle(D2D1_RECT_F{3, 4, 5, 6}, red.get());
  ASSERT_EQ(surface_target->EndDraw(), S_OK);
  // The red square covers x 3..5 and y 4..6. Each reader is checked on a different pixel of it:
  // (3, 4) through the target, (4, 4) through the shared bitmap and (4, 5) through the mapped
  // surface.
  EXPECT_EQ(pixel(3, 4), 0xFFFF0000u);
  EXPECT_EQ(pixels(shared.get())[4 * W + 4], 0xFFFF0000u);
  DXGI_MAPPED_RECT mapped{};
  ASSERT_EQ(surface->Map(&mapped, DXGI_MAP_READ), S_OK);
  EXPECT_EQ(reinterpret_cast<uint32_t*>(mapped.pBits + 5 * mapped.Pitch)[4], 0xFFFF0000u);
  // A surface that is already mapped refuses a second Map, and the failed call does not undo the
  // first: the single Unmap below still succeeds.
  EXPECT_EQ(surface->Map(&mapped, DXGI_MAP_READ), DXGI_ERROR_INVALID_CALL);
  ASSERT_EQ(surface->Unmap(), S_OK);
  // Copies out of a render target's pixels; switching the target inside a
  // frame: the drawing goes on on the new one.
  held<ID2D1Bitmap1> second;
  const D2D1_BITMAP_PROPERTIES1 props{
      {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96, D2D1_BITMAP_OPTIONS_TARGET, nullptr};
  ASSERT_EQ(dc->CreateBitmap({W, H}, nullptr, 0, props, second.put()), S_OK);
  const D2D1_RECT_U from{3, 4, 5, 6};
  // The 2 x 2 square is copied to the origin, because the destination point is null, so its first
  // pixel appears at index 0.
  ASSERT_EQ(second->CopyFromRenderTarget(nullptr, surface_target.get(), &from), S_OK);
  EXPECT_EQ(pixels(second.get())[0], 0xFFFF0000u);
  // A surface bitmap made only as a target is not drawn.
  ASSERT_EQ(frame([&] { dc->DrawBitmap(over.get(), D2D1_RECT_F{0, 0, 4, 4}); }), D2DERR_INVALID_CALL);
  dc->BeginDraw();
  // The green fill must land on the bitmap that is the target at that moment. Switching back
  // before EndDraw leaves the fixture's target in place and lets the last check show that it did
  // not receive the fill.
  dc->SetTarget(second.get());
  dc->FillRectangle(D2D1_RECT_F{10, 10, 11, 11}, solid(rgba(0, 1, 0)));
  dc->SetTarget(target.get());
  ASSERT_EQ(dc->EndDraw(), S_OK);
  EXPECT_EQ(pixels(second.get())[10 * W + 10], 0xFF00FF00u);
  EXPECT_EQ(pixel(10, 10), 0u);
}

TEST_F(D2DLayer, CommandListsReplayAtAnyScaleAndGiveTheirPixels) {
  held<ID2D1CommandList> list;
  ASSERT_EQ(dc->CreateCommandList(list.put()), S_OK);
  // With a list as target, drawing is recorded instead of turned into pixels. BeginDraw is called
  // directly because frame() would also record its Clear.
  dc->SetTarget(list.get());
  dc->BeginDraw();
  dc->FillRectangle(D2D1_RECT_F{2, 3, 4, 5}, solid(rgba(0, 0, 1)));
  ASSERT_EQ(dc->EndDraw(), S_OK);
  // Closing ends the recording and can happen once; the second call is refused. The list is drawn
  // and measured below in its closed state.
  ASSERT_EQ(list->Close(), S_OK);
  EXPECT_EQ(list->Close(), D2DERR_WRONG_STATE);
  D2D1_RECT_F bounds{};
  ASSERT_EQ(dc->GetImageLocalBounds(list.get(), &bounds), S_OK);
  EXPECT_EQ(bounds.left, 2);
  EXPECT_EQ(bounds.bottom, 5);
  platform::d2d::image_pixels px;
  // Renders just the part the list draws: the surface is 2 pixels wide and x and y say where it
  // belongs, instead of starting at the origin.
  ASSERT_TRUE(platform::d2d::render_image(list.get(), px));
  EXPECT_EQ(px.x, 2);
  EXPECT_EQ(px.y, 3);
  EXPECT_EQ(cairo_image_surface_get_width(px.surface), 2);

  // Replayed at 3x: the rectangle covers (6, 9) .. (12, 15) sharply.
  dc->SetTarget(target.get());
  ASSERT_EQ(frame([&] {
              dc->SetTransform(D2D1_MATRIX_3X2_F{3, 0, 0, 3, 0, 0});
              dc->DrawImage(list.get(), D2D1_POINT_2F{0, 0});
              dc->SetTransform(platform::d2d::identity_matrix());
            }),
            S_OK);
  EXPECT_EQ(pixel(6, 9), 0xFF0000FFu);
  EXPECT_EQ(pixel(11, 14), 0xFF0000FFu);
  // The rectangle ends at x = 12, exclusive: column 11 is fully blue and column 12 untouched.
  // Scaling up a rendered 2 x 2 picture could have blurred this edge.
  EXPECT_EQ(pixel(12, 14), 0u);
  EXPECT_EQ(pixel(5, 9), 0u);
  // A closed list cannot be drawn into again.
  dc->SetTarget(list.get());
  // As with an unsuitable bitmap, setting the closed list raises nothing at once; the frame's end
  // reports it.
  dc->BeginDraw();
  EXPECT_EQ(dc->EndDraw(), D2DERR_INVALID_TARGET);
}

TEST_F(D2DLayer, CompatibleTargetsShareTheDeviceAndHandOverTheirBitmap) {
  held<ID2D1BitmapRenderTarget> compatible;
  ASSERT_EQ(dc->CreateCompatibleRenderTarget(D2D1_SIZE_F{5, 4}, compatible.put()), S_OK);
  EXPECT_EQ(compatible->GetPixelSize().width, 5u);
  held<ID2D1DeviceContext> view;
  ASSERT_EQ(compatible->QueryInterface(ID2D1DeviceContext::iid, view.out()), S_OK);
  held<ID2D1Device> shared;
  view->GetDevice(shared.put());
  // The compatible target must be on the very same device object, which is what lets its bitmap be
  // drawn by the parent context below.
  EXPECT_EQ(shared.get(), device.get());
  held<ID2D1SolidColorBrush> red;
  ASSERT_EQ(compatible->CreateSolidColorBrush(rgba(1, 0, 0), red.put()), S_OK);
  compatible->BeginDraw();
  compatible->Clear(rgba(0, 0, 0, 0));
  compatible->FillRectangle(D2D1_RECT_F{1, 1, 3, 3}, red.get());
  ASSERT_EQ(compatible->EndDraw(), S_OK);
  held<ID2D1Bitmap> drawn;
  ASSERT_EQ(compatible->GetBitmap(drawn.put()), S_OK);
  // Its bitmap draws on the parent at half opacity, 10 to the right.
  ASSERT_EQ(frame([&] { dc->DrawBitmap(drawn.get(), D2D1_RECT_F{10, 0, 15, 4}, 0.5f); }), S_OK);
  // The destination has the bitmap's size, so pixels map one to one and (11, 1) is the bitmap's
  // (1, 1). Red at half opacity is premultiplied: 127.5 rounds to 0x80 in both alpha and red.
  // Pixel (10, 0) is the bitmap's cleared corner.
  EXPECT_EQ(pixel(11, 1), 0x80800000u);
  EXPECT_EQ(pixel(10, 0), 0u);
}

TEST_F(D2DLayer, CompatibleTargetSizesFollowTheParentsDpi) {
  // A null size or pixels pointer means that the argument is left out of the call. For rows that
  // expect a failure, the last three fields are not looked at.
  struct row {
    const char* name;
    FLOAT dpi;
    const D2D1_SIZE_F* size;
    const D2D1_SIZE_U* pixels;
    HRESULT want;
    UINT32 w, h;
    FLOAT want_dpi;
  };
  const D2D1_SIZE_F ten_by_five{10, 5}, fractional{2.5f, 1.2f}, huge{20000, 1}, negative{-1, 4};
  const D2D1_SIZE_U seven_by_three{7, 3}, twenty_by_ten{20, 10};
  // Pixels are DIPs * DPI / 96, rounded up: 10 DIPs at 192 DPI give 20 pixels, and 2.5 at 96 gives
  // 3. When both sizes are given, the DPI follows from them: 96 * 20 / 10 = 192. With pixels
  // alone, or with nothing, the parent's DPI is kept.
  const row rows[] = {
      {"DIPs at 96", 96, &ten_by_five, nullptr, S_OK, 10, 5, 96},
      {"DIPs at 192", 192, &ten_by_five, nullptr, S_OK, 20, 10, 192},
      {"partial pixels are whole ones", 96, &fractional, nullptr, S_OK, 3, 2, 96},
      {"pixels alone", 96, nullptr, &seven_by_three, S_OK, 7, 3, 96},
      {"both: the DPI that makes them agree", 96, &ten_by_five, &twenty_by_ten, S_OK, 20, 10, 192},
      {"nothing: the parent's size", 96, nullptr, nullptr, S_OK, W, H, 96},
      {"past the largest side", 96, &huge, nullptr, D2DERR_MAX_TEXTURE_SIZE_EXCEEDED, 0, 0, 0},
      {"a negative size", 96, &negative, nullptr, E_INVALIDARG, 0, 0, 0},
  };
  for (const row& r : rows) {
    dc->SetDpi(r.dpi, r.dpi);
    held<ID2D1BitmapRenderTarget> c;
    EXPECT_EQ(dc->CreateCompatibleRenderTarget(r.size, r.pixels, nullptr, D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_NONE,
                                               c.put()),
              r.want)
        << r.name;
    // A failed creation must leave the output null, and there is nothing to measure, so the size
    // checks are skipped.
    if (r.want != S_OK) {
      EXPECT_EQ(c.get(), nullptr) << r.name;
      continue;
    }
    EXPECT_EQ(c->GetPixelSize().width, r.w) << r.name;
    EXPECT_EQ(c->GetPixelSize().height, r.h) << r.name;
    FLOAT dx = 0, dy = 0;
    c->GetDpi(&dx, &dy);
    EXPECT_EQ(dx, r.want_dpi) << r.name;
  }
  dc->SetDpi(96, 96);
}

TEST_F(D2DLayer, GdiInteropHandsOutTheTargetsPixelsAndTakesThemBack) {
  // A DC target over a DIB section draws on the section's bytes, and GetDC
  // answers its own context; a target without GDI usage refuses.
  BITMAPINFO info{};
  // The negative height makes the section top-down, so row 0 comes first in memory and pixel (x,
  // y) is at y * 8 + x in the 8 x 4 picture.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), 8, -4, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  HDC mem = CreateCompatibleDC(nullptr);
  // The object that was selected before is kept so that it can be selected again at the end,
  // before the section is deleted.
  HGDIOBJ old = SelectObject(mem, dib);
  D2D1_RENDER_TARGET_PROPERTIES p{D2D1_RENDER_TARGET_TYPE_DEFAULT,
                                  {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED},
                                  0,
                                  0,
                                  D2D1_RENDER_TARGET_USAGE_GDI_COMPATIBLE,
                                  D2D1_FEATURE_LEVEL_DEFAULT};
  held<ID2D1DCRenderTarget> rt;
  ASSERT_EQ(factory->CreateDCRenderTarget(p, rt.put()), S_OK);
  // The second rectangle is one column wider than the 8-wide section, so binding it must fail; the
  // first covers the section exactly.
  const RECT whole{0, 0, 8, 4}, past{0, 0, 9, 4};
  EXPECT_EQ(rt->BindDC(mem, &past), E_INVALIDARG);
  ASSERT_EQ(rt->BindDC(mem, &whole), S_OK);
  held<ID2D1SolidColorBrush> green;
  ASSERT_EQ(rt->CreateSolidColorBrush(rgba(0, 1, 0), green.put()), S_OK);
  held<ID2D1GdiInteropRenderTarget> gdi;
  ASSERT_EQ(rt->QueryInterface(ID2D1GdiInteropRenderTarget::iid, gdi.out()), S_OK);
  HDC got = nullptr;
  EXPECT_EQ(gdi->GetDC(D2D1_DC_INITIALIZE_MODE_COPY, &got), D2DERR_WRONG_STATE);  // outside a frame
  rt->BeginDraw();
  rt->Clear(rgba(0, 0, 0, 0));
  rt->FillRectangle(D2D1_RECT_F{2, 1, 3, 2}, green.get());
  rt->PushAxisAlignedClip(D2D1_RECT_F{0, 0, 1, 1}, D2D1_ANTIALIAS_MODE_ALIASED);
  // GetDC is refused while a clip is pushed. The refusal is returned by this call alone: once the
  // clip is popped, GetDC works and EndDraw still answers S_OK.
  EXPECT_EQ(gdi->GetDC(D2D1_DC_INITIALIZE_MODE_COPY, &got), D2DERR_RENDER_TARGET_HAS_LAYER_OR_CLIPRECT);
  rt->PopAxisAlignedClip();
  ASSERT_EQ(gdi->GetDC(D2D1_DC_INITIALIZE_MODE_COPY, &got), S_OK);
  EXPECT_EQ(got, mem);
  // The green pixel at (2, 1) must already be in the section's memory once GetDC has returned,
  // before the frame ends, so that GDI code sees what was drawn so far.
  EXPECT_EQ(static_cast<uint32_t*>(bits)[1 * 8 + 2], 0xFF00FF00u);
  static_cast<uint32_t*>(bits)[3 * 8 + 7] = 0xFFFFFFFFu;  // "GDI" draws
  // A null rectangle declares the whole surface as changed. The white pixel written at (7, 3) must
  // then survive EndDraw.
  EXPECT_EQ(gdi->ReleaseDC(nullptr), S_OK);
  ASSERT_EQ(rt->EndDraw(), S_OK);
  EXPECT_EQ(static_cast<uint32_t*>(bits)[3 * 8 + 7], 0xFFFFFFFFu);

  // A compatible GDI target copies its pixels out and the update back.
  held<ID2D1BitmapRenderTarget> c;
  const D2D1_SIZE_U size{4, 2};
  ASSERT_EQ(rt->CreateCompatibleRenderTarget(nullptr, &size, nullptr,
                                             D2D1_COMPATIBLE_RENDER_TARGET_OPTIONS_GDI_COMPATIBLE, c.put()),
            S_OK);
  held<ID2D1GdiInteropRenderTarget> cgdi;
  ASSERT_EQ(c->QueryInterface(ID2D1GdiInteropRenderTarget::iid, cgdi.out()), S_OK);
  c->BeginDraw();
  c->Clear(rgba(0, 0, 1));
  ASSERT_EQ(cgdi->GetDC(D2D1_DC_INITIALIZE_MODE_COPY, &got), S_OK);
  // Gives access to the pixels of the bitmap selected in the context that GetDC returned, standing
  // in for GDI drawing on it.
  platform::dc_pixels px;
  ASSERT_TRUE(platform::selected_pixels(got, px));
  EXPECT_EQ(*px.at(3, 1), 0xFF0000FFu);
  *px.at(0, 0) = 0xFFFF0000u;
  *px.at(3, 1) = 0xFFFF0000u;
  // Both corner pixels were turned red above, but the update covers just (0, 0). The change at (3,
  // 1), index 1 * 4 + 3 = 7, must be dropped and that pixel stay blue.
  const RECT update{0, 0, 1, 1};  // only the first pixel comes back
  EXPECT_EQ(cgdi->ReleaseDC(&update), S_OK);
  ASSERT_EQ(c->EndDraw(), S_OK);
  held<ID2D1Bitmap> cb;
  ASSERT_EQ(c->GetBitmap(cb.put()), S_OK);
  const std::vector<uint32_t> back = pixels(cb.get());
  EXPECT_EQ(back[0], 0xFFFF0000u);
  EXPECT_EQ(back[7], 0xFF0000FFu);

  // Without GDI usage.
  held<ID2D1GdiInteropRenderTarget> none;
  // The interface can be had from any context here; the missing GDI usage shows only when GetDC is
  // called. That refusal does not fail the frame either.
  ASSERT_EQ(dc->QueryInterface(ID2D1GdiInteropRenderTarget::iid, none.out()), S_OK);
  dc->BeginDraw();
  EXPECT_EQ(none->GetDC(D2D1_DC_INITIALIZE_MODE_COPY, &got), D2DERR_TARGET_NOT_GDI_COMPATIBLE);
  EXPECT_EQ(dc->EndDraw(), S_OK);
  // A bitmap must not be deleted while it is selected into a device context, so the old object
  // goes back first, then the context and the section are deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(dib);
}

TEST_F(D2DLayer, EffectOutputsDrawAtTheirOffset) {
  // A colour matrix that keeps only green, over a 2 x 2 bitmap of grey.
  const uint32_t grey[] = {0xFF808080u, 0xFF808080u, 0xFF808080u, 0xFF808080u};
  held<ID2D1Bitmap> source;
  ASSERT_EQ(
      dc->CreateBitmap({2, 2}, grey, 8,
                       D2D1_BITMAP_PROPERTIES{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96},
                       source.put()),
      S_OK);
  held<ID2D1Effect> effect;
  ASSERT_EQ(dc->CreateEffect(CLSID_D2D1ColorMatrix, effect.put()), S_OK);
  effect->SetInput(0, source.get(), TRUE);
  // Rows stand for the inputs red, green, blue, alpha and a constant; columns for the outputs red,
  // green, blue and alpha. The two ones pass green and alpha through, so opaque grey 0xFF808080
  // becomes 0xFF008000.
  const D2D1_MATRIX_5X4_F green_only{0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  ASSERT_EQ(effect->SetValue(D2D1_COLORMATRIX_PROP_COLOR_MATRIX, green_only), S_OK);
  ASSERT_EQ(frame([&] { dc->DrawImage(effect.get(), D2D1_POINT_2F{5, 6}); }), S_OK);
  // The 2 x 2 result drawn at (5, 6) covers columns 5 and 6 and rows 6 and 7. The first two checks
  // are its opposite corners, the last two lie just outside its right and left edges.
  EXPECT_EQ(pixel(5, 6), 0xFF008000u);
  EXPECT_EQ(pixel(6, 7), 0xFF008000u);
  EXPECT_EQ(pixel(7, 7), 0u);
  EXPECT_EQ(pixel(4, 6), 0u);
}

}  // namespace
