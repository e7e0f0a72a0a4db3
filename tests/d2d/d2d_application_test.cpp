// The Direct2D application: its creation through the platform's Direct2D
// slot, the factories it keeps, the devices of the two modes (hardware
// falling to WARP), DirectWrite 4 and the final release.
#include "engine/d2d/d2d_application.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/d2d/d2d_path.h"
#include "engine/win/win_registration.h"
#include "platform/d2d/pl_d2d.h"
#include "platform/d2d/pl_d2d_test.h"
#include "platform/d2d/pl_dxgi.h"
#include "platform/kernel/pl_command_line.h"
#include "tests/support/report_recorder.h"

namespace {

// Walks from the Direct3D device to its DXGI device, then to the adapter and its description. A
// null device or a failed step gives "(none)", which matches no expected name, so the comparison
// in the test fails instead of crashing.
std::u16string adapter_of(ID3D11Device* d) {
  com::asset<IDXGIDevice> dxgi;
  if (!d || FAILED(d->QueryInterface(IDXGIDevice::iid, dxgi.out()))) return u"(none)";
  com::asset<IDXGIAdapter> adapter;
  if (FAILED(dxgi->GetAdapter(&adapter))) return u"(none)";
  DXGI_ADAPTER_DESC desc{};
  adapter->GetDesc(&desc);
  return desc.Description;
}

// The back-end mode and the layer's test switches are global to the process, and the application
// itself may lower the mode. Each test therefore starts from reset switches and puts the mode back
// at the end, even after a fatal assertion.
class D2DApplication : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::d2d_test::reset();
    saved_mode = mswin::gfx_backend_mode;
  }
  void TearDown() override {
    platform::d2d_test::reset();
    mswin::gfx_backend_mode = saved_mode;
  }
  int saved_mode = 9;
};

TEST_F(D2DApplication, ModeThreeFallsToWarpAndReadsTwo) {
  struct row {
    int mode;
    bool hardware_offered;
    const char16_t* adapter;
    int mode_after;
    const char* why;
  } rows[] = {
      {3, false, u"WARP", 2, "no hardware device: WARP, and the mode reads 2"},
      {3, true, u"hardware", 3, "a hardware device keeps mode 3"},
      {2, true, u"WARP", 2, "mode 2 never tries the hardware device"},
  };
  for (const row& r : rows) {
    // The switch and the mode must be set before the application is created and asked for its
    // device.
    platform::d2d_test::offer_hardware_device(r.hardware_offered);
    mswin::gfx_backend_mode = r.mode;
    tool::handle<d2d::application> a = d2d::application::create();
    ASSERT_TRUE(a) << r.why;
    // Creation alone doesn't settle the mode, because the Direct3D device is made on first
    // request. In the first row caps read 3 here and 2 after d3d_device() has fallen back to WARP.
    EXPECT_EQ(a->graphics_caps(), r.mode);
    ID3D11Device* first = a->d3d_device();
    ASSERT_NE(first, nullptr) << r.why;
    EXPECT_EQ(adapter_of(first), r.adapter) << r.why;
    EXPECT_EQ(mswin::gfx_backend_mode, r.mode_after) << r.why;
    EXPECT_EQ(a->graphics_caps(), r.mode_after);
    EXPECT_EQ(a->d3d_device(), first) << "made once and kept";
    ID2D1Device* d2 = a->d2d_device();
    EXPECT_NE(d2, nullptr) << r.why;
    // The second call must give the same pointer, as with the other two devices: the application
    // keeps what it made.
    EXPECT_EQ(a->d2d_device(), d2);
    IDCompositionDesktopDevice* dc = a->dcomp_device();
    EXPECT_NE(dc, nullptr) << r.why;
    EXPECT_EQ(a->dcomp_device(), dc);
    // TearDown runs only once, after the last row, so each row clears its own hardware offer.
    platform::d2d_test::reset();
  }
}

// The fault mended: the device was made through the version-2 factory
// unchecked; a system with only 1.1 makes it through 1.1. With 1.0 alone
// the application still starts, without a device.
TEST_F(D2DApplication, OlderFactoriesStillMakeTheApplication) {
  mswin::gfx_backend_mode = 2;
  // Stays in force for the second half too, where factory 1 is hidden as well and 1.0 alone is
  // left.
  platform::d2d_test::hide_factory2(true);
  tool::handle<d2d::application> one = d2d::application::create();
  ASSERT_TRUE(one);
  EXPECT_TRUE(one->d2d_factory1);
  EXPECT_FALSE(one->d2d_factory2);
  EXPECT_EQ(one->d2d_factory2_ptr(), nullptr);
  EXPECT_TRUE(one->capability_a());
  EXPECT_NE(one->d2d_device(), nullptr) << "through the 1.1 factory";
  // Lets go of the first application before the next one is created under the changed switches.
  one = nullptr;

  platform::d2d_test::hide_factory1(true);
  tool::handle<d2d::application> old = d2d::application::create();
  ASSERT_TRUE(old);
  EXPECT_FALSE(old->d2d_factory1);
  EXPECT_FALSE(old->d2d_factory2);
  EXPECT_FALSE(old->capability_a());
  EXPECT_FALSE(old->capability_b());
  EXPECT_TRUE(old->capability_e());
  EXPECT_TRUE(old->allows_child_windows());
  // The Direct2D device needs a 1.1 factory, while the Direct3D device doesn't depend on one and
  // is still made.
  EXPECT_EQ(old->d2d_device(), nullptr);
  EXPECT_NE(old->d3d_device(), nullptr);
}

// --- creation with the system's functions replaced ----------------------------------------------------
HRESULT layer_dwrite(DWRITE_FACTORY_TYPE t, REFGUID iid, IUnknown** out) { return DWriteCreateFactory(t, iid, out); }
// Forwards unchanged to the layer's function; the wrapper gives it the exact signature that
// factory_functions takes.
HRESULT layer_d2d(D2D1_FACTORY_TYPE t, REFGUID iid, const D2D1_FACTORY_OPTIONS* o, void** out) {
  return D2D1CreateFactory(t, iid, o, out);
}
// Clears the output as well as failing, so the caller is left with no stale pointer.
HRESULT failing_d2d(D2D1_FACTORY_TYPE, REFGUID, const D2D1_FACTORY_OPTIONS*, void** out) {
  *out = nullptr;
  return E_FAIL;
}
HRESULT failing_dwrite(DWRITE_FACTORY_TYPE, REFGUID, IUnknown** out) {
  *out = nullptr;
  return E_FAIL;
}

// A DirectWrite 4 factory: the layer's factory with the newer face, whose
// system collection can be refused.
class factory4 final : public IDWriteFactory4 {
 public:
  // Keeps the reference that DWriteCreateFactory returned; Release() gives it back with the last
  // reference to this object. The cast from IUnknown holds because IDWriteFactory was the
  // interface asked for.
  factory4() {
    IUnknown* u = nullptr;
    DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, IDWriteFactory::iid, &u);
    inner = static_cast<IDWriteFactory*>(u);
  }
  HRESULT QueryInterface(REFIID riid, void** out) override {
    // All three interfaces answer with the same object, on which the "one factory" comparison in
    // the test below relies. A successful answer carries a reference of its own.
    if (riid == IUnknown::iid || riid == IDWriteFactory::iid || riid == IDWriteFactory4::iid) {
      *out = static_cast<IDWriteFactory4*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++count; }
  ULONG Release() override {
    // The count is copied first, since the member can't be read once the object is deleted.
    const ULONG n = --count;
    if (!n) {
      inner->Release();
      delete this;
    }
    return n;
  }
  HRESULT GetSystemFontCollection(IDWriteFontCollection** c, BOOL u) override {
    // The comma clears the output and then yields E_FAIL as the returned value.
    if (refuse_collection) return *c = nullptr, E_FAIL;
    return inner->GetSystemFontCollection(c, u);
  }
  // From here on the calls go straight to the inner factory, so font loaders are registered with
  // the layer and not with this wrapper.
  HRESULT CreateCustomFontCollection(IDWriteFontCollectionLoader* l, const void* k, UINT32 n,
                                     IDWriteFontCollection** c) override {
    return inner->CreateCustomFontCollection(l, k, n, c);
  }
  HRESULT RegisterFontCollectionLoader(IDWriteFontCollectionLoader* l) override {
    return inner->RegisterFontCollectionLoader(l);
  }
  HRESULT UnregisterFontCollectionLoader(IDWriteFontCollectionLoader* l) override {
    return inner->UnregisterFontCollectionLoader(l);
  }
  HRESULT CreateCustomFontFileReference(const void* k, UINT32 n, IDWriteFontFileLoader* l,
                                        IDWriteFontFile** f) override {
    return inner->CreateCustomFontFileReference(k, n, l, f);
  }
  HRESULT RegisterFontFileLoader(IDWriteFontFileLoader* l) override { return inner->RegisterFontFileLoader(l); }
  HRESULT UnregisterFontFileLoader(IDWriteFontFileLoader* l) override { return inner->UnregisterFontFileLoader(l); }
  // Starts at 1 for the creator, who must release it.
  int count = 1;
  IDWriteFactory* inner = nullptr;
  bool refuse_collection = false;
};

// A global because dwrite4 is passed as a plain function pointer and has no parameter to carry the
// choice. It is read when a factory is made; changing it later doesn't affect existing ones.
bool refuse_next_collection = false;
HRESULT dwrite4(DWRITE_FACTORY_TYPE, REFGUID iid, IUnknown** out) {
  auto* f = new factory4();
  f->refuse_collection = refuse_next_collection;
  const HRESULT hr = f->QueryInterface(iid, reinterpret_cast<void**>(out));
  // Drops the creator's reference. On success the count goes 1, 2, 1 and the caller owns the one
  // left; for a refused interface it goes from 1 to 0 and the factory deletes itself.
  f->Release();
  return hr;
}

TEST_F(D2DApplication, DirectWriteFourMakesTheApplicationPlus) {
  // The same creation path is run with two sets of functions: the kind of application that comes
  // out depends on whether the DirectWrite factory answers for IDWriteFactory4.
  const d2d::application::factory_functions plain{&layer_dwrite, &layer_d2d};
  tool::handle<d2d::application> a = d2d::application::create_with(plain);
  ASSERT_TRUE(a);
  EXPECT_EQ(dynamic_cast<d2d::application_plus*>(a.ptr()), nullptr) << "the layer serves no DirectWrite 4";
  EXPECT_TRUE(a->system_fonts);
  EXPECT_TRUE(a->dwrite_factory);
  a = nullptr;

  const d2d::application::factory_functions four{&dwrite4, &layer_d2d};
  tool::handle<d2d::application> plus = d2d::application::create_with(four);
  ASSERT_TRUE(plus);
  auto* p = dynamic_cast<d2d::application_plus*>(plus.ptr());
  ASSERT_NE(p, nullptr);
  // Cast to the base interface so that the two pointers can be compared: the newer handle and the
  // plain one must name one object.
  EXPECT_EQ(static_cast<IDWriteFactory*>(p->dwrite_factory4.get()), p->dwrite_factory.get()) << "one factory";
  plus = nullptr;

  struct row {
    d2d::application::factory_functions fns;
    bool refuse_collection;
    const char* why;
  } failures[] = {
      {{&failing_dwrite, &layer_d2d}, false, "no DirectWrite factory"},
      {{&layer_dwrite, &failing_d2d}, false, "no Direct2D factory"},
      {{&dwrite4, &layer_d2d}, true, "no system collection"},
      {{nullptr, &layer_d2d}, false, "a function missing"},
  };
  for (const row& r : failures) {
    // Set anew for each row, since only the third may refuse its collection. Every row leaves
    // exactly one ingredient missing, and each alone must stop the creation.
    refuse_next_collection = r.refuse_collection;
    EXPECT_FALSE(d2d::application::create_with(r.fns)) << r.why;
  }
  // Being global, the flag would otherwise carry over to later users of dwrite4.
  refuse_next_collection = false;
}

// The platform asks the Direct2D slot in modes 2 and 3; the final release
// drops the collection and unregisters the memory font loaders.
TEST_F(D2DApplication, TheDirect2DSlotMakesTheProcessApplication) {
  mswin::set_application_factories(&d2d::application_factory, nullptr);
  // Has to precede the first mswin::app(), which makes the application and picks the back end;
  // this option leads to mode 3. The command line is cleared right afterwards.
  platform::set_command_line(u"prog dravin-gfx=d2d");
  mswin::application* a = mswin::app();
  platform::set_command_line(nullptr);
  ASSERT_NE(a, nullptr);
  ASSERT_TRUE(a->is_of_type(d2d::application::class_id()));
  EXPECT_EQ(a->class_name(), tool::make_slice("application"));
  EXPECT_EQ(mswin::gfx_backend_mode, 3);
  d2d::application* d = d2d::app();
  // d2d::app() must give the process application itself, seen as its Direct2D type, and the
  // helpers below must hand out that object's own factories and collection.
  ASSERT_EQ(static_cast<mswin::application*>(d), a);
  EXPECT_EQ(d2d::dwrite_factory(), d->dwrite_factory.get());
  EXPECT_EQ(d2d::factory(), static_cast<ID2D1Factory*>(d->d2d_factory1.get()));
  EXPECT_EQ(d2d::system_font_collection(), d->system_fonts.get());
  EXPECT_EQ(mswin::app(), a);
  EXPECT_EQ(d->graphics_application(), a);

  // A memory font registers the loaders; the release unregisters them.
  gool::application::memory_font junk;
  junk.data.push(uint8_t(0), 16);
  // Zero bytes are no font, so the load is refused, but the attempt has already registered the
  // loaders, and that is all the test needs from it.
  EXPECT_FALSE(d->load_memory_font(junk));
  ASSERT_TRUE(d->memory_fonts_loader.file_loader);
  // Both are taken before the release, because d must not be read after it.
  com::asset<IDWriteFontFileLoader> kept(d->memory_fonts_loader.file_loader.get());
  com::asset<IDWriteFactory> factory(d->dwrite_factory.get());
  a->release();
  // Unregistering a loader that is no longer registered gives E_INVALIDARG; had the release left
  // it in place, this call would succeed.
  EXPECT_EQ(factory->UnregisterFontFileLoader(kept.get()), E_INVALIDARG) << "unregistered at the final release";
  // With the slot emptied, the lookups below have no Direct2D factory function to make another
  // application from.
  mswin::set_application_factories(nullptr, nullptr);

  // Without a Direct2D application the back end's helpers answer nothing.
  dravin_test::report_recorder reports;
  EXPECT_EQ(d2d::app(), nullptr);
  EXPECT_EQ(d2d::dwrite_factory(), nullptr);
  // Two lookups, two reports; the recorder is declared ahead of them so that it catches both.
  EXPECT_EQ(reports.size(), 2u);
}

// Paths and off-screen graphics come from the application's factory.
TEST_F(D2DApplication, PathsAndPixelGraphicsAreTheBackEnds) {
  mswin::gfx_backend_mode = 2;
  tool::handle<d2d::application> a = d2d::application::create();
  ASSERT_TRUE(a);
  tool::handle<gool::path> p = a->create_path();
  ASSERT_TRUE(p);
  EXPECT_NE(dynamic_cast<d2d::path*>(p.ptr()), nullptr);
  EXPECT_TRUE(a->supports_filters());

  tool::handle<gool::bitmap> b = new gool::bitmap(gool::sizei(6, 4), true, true);
  // Paints the left half of a 6 x 4 bitmap blue; the answer 1 says that the callback ran.
  const int ran = a->draw_on_pixels(
      b, [](gool::graphics* g) { g->fill_rect(gool::argb(255, 0, 0, 255), gool::recti(0, 0, 3, 4)); });
  ASSERT_EQ(ran, 1);
  const gool::bitmap::pixel_view px = b->pixels();
  ASSERT_EQ(px.size, gool::sizei(6, 4));
  EXPECT_EQ(px.ptr[0], gool::argb(255, 0, 0, 255)) << "drawn when the call returns";
  // Pixels lie row by row, six to a row: index 14 is x 2, y 2, inside the painted half, and index
  // 16 is x 4 in the same row, outside it.
  EXPECT_EQ(px.ptr[2 * 6 + 2], gool::argb(255, 0, 0, 255));
  EXPECT_NE(px.ptr[2 * 6 + 4], gool::argb(255, 0, 0, 255));
  // With no bitmap the answer is 0, as for the oversized one below.
  EXPECT_EQ(a->draw_on_pixels(nullptr, [](gool::graphics*) {}), 0);
  // 65536 x 65536 x 4 bytes wraps to 0 in 32 bits: counted in 64 and refused.
  tool::handle<gool::bitmap> huge = new gool::bitmap(gool::sizei(65536, 65536), true, false);
  EXPECT_EQ(a->draw_on_pixels(huge, [](gool::graphics*) {}), 0);

  // A compatible graphics needs a Direct2D context; the view's form a view.
  tool::handle<gool::graphics> parent = a->create_bitmap_graphics(b, gool::argb::gray());
  ASSERT_TRUE(parent);
  tool::handle<gool::bitmap> small = new gool::bitmap(gool::sizei(2, 2), true, true);
  EXPECT_TRUE(a->create_compatible_graphics(parent, small, false));
  // The same small bitmap succeeds with a parent, so the refusal here comes from the missing
  // parent alone.
  EXPECT_FALSE(a->create_compatible_graphics(nullptr, small, false));
  EXPECT_FALSE(a->draw_on_bitmap(nullptr, small, gool::argb::gray()));
}

}  // namespace
