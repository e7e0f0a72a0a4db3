/*
 * Builds the Direct2D application, hands out its devices and gives the rest of the back end access
 * to the process-wide factories. Creation is all or nothing for the DirectWrite factory, the
 * system font collection and the base Direct2D factory, while the newer Direct2D faces may stay
 * empty. Devices are made on demand in a chain: composition asks for Direct2D, which asks for
 * Direct3D, and each result is kept in its field. The free functions at the end go through the
 * current process application, so they answer null under another back end.
 */
#include "engine/d2d/d2d_application.h"

#include <new>

#include "engine/d2d/d2d_text_analysis.h"
#include "engine/gool/gool_globals.h"
#include "engine/html/layout/html_block.h"
#include "engine/html/layout/text/html_text_block.h"
#include "engine/win/win_globals.h"
#include "engine/win/win_registration.h"
#include "platform/d2d/pl_d2d.h"
#include "platform/d2d/pl_dcomp.h"
#include "platform/d2d/pl_dxgi.h"
#include "platform/print/pl_print_package.h"

namespace d2d {

application::application() = default;

// This also runs for an application that create_with abandoned half made, so any of these fields
// may still be empty. The cache goes first because its fonts hold DirectWrite objects.
application::~application() {
  font_cache.clear();
  system_fonts.reset();
  dcomp_device_.reset();
  d3d_device_.reset();
  d2d_factory2.reset();
  d2d_factory1.reset();
  dwrite_factory.reset();
  d2d_factory.reset();
  d2d_device_.reset();
}

application_plus::~application_plus() { dwrite_factory4.reset(); }

tool::handle<application> application::create() {
  if (!mswin::dl::D2D1CreateFactory.is_available() || !mswin::dl::DWriteCreateFactory.is_available()) return nullptr;
  factory_functions fns;
  fns.dwrite_create = mswin::dl::DWriteCreateFactory.get();
  fns.d2d_create = mswin::dl::D2D1CreateFactory.get();
  return create_with(fns);
}

tool::handle<application> application::create_with(const factory_functions& fns) {
  if (!fns.dwrite_create || !fns.d2d_create) return nullptr;
  // The new application is held here until it is complete; a failure
  // releases it, which undoes its registrations.
  tool::handle<application> made;
  com::asset<IDWriteFactory> dwrite;
  IUnknown* offered = nullptr;
  // The version-4 interface is asked for first because the answer decides which class is made; the
  // plain factory is requested only when this fails.
  if (SUCCEEDED(fns.dwrite_create(DWRITE_FACTORY_TYPE_SHARED, IDWriteFactory4::iid, &offered)) && offered) {
    auto* plus = new (std::nothrow) application_plus();
    if (!plus) {
      offered->Release();
      return nullptr;
    }
    made = plus;
    plus->dwrite_factory4 = static_cast<IDWriteFactory4*>(offered);
    // The assignment took its own reference, so the one from the creation call is given back here:
    // the count goes from 1 to 2 and back to 1.
    offered->Release();
    dwrite = plus->dwrite_factory4.get();
  } else {
    offered = nullptr;
    if (FAILED(fns.dwrite_create(DWRITE_FACTORY_TYPE_SHARED, IDWriteFactory::iid, &offered)) || !offered)
      return nullptr;
    dwrite = static_cast<IDWriteFactory*>(offered);
    offered->Release();
    made = new (std::nothrow) application();
    if (!made) return nullptr;
  }
  if (FAILED(dwrite->GetSystemFontCollection(&made->system_fonts, FALSE)) || !made->system_fonts) return nullptr;
  made->dwrite_factory = dwrite;
  D2D1_FACTORY_OPTIONS options{};
  options.debugLevel = D2D1_DEBUG_LEVEL_INFORMATION;
  if (FAILED(fns.d2d_create(D2D1_FACTORY_TYPE_MULTI_THREADED, ID2D1Factory::iid, &options, made->d2d_factory.out())) ||
      !made->d2d_factory)
    return nullptr;
  // Older systems lack the newer faces; the application works without them.
  if (SUCCEEDED(made->d2d_factory->QueryInterface(ID2D1Factory1::iid, made->d2d_factory1.out())))
    made->d2d_factory->QueryInterface(ID2D1Factory2::iid, made->d2d_factory2.out());
  return made;
}

void application::before_finalize() {
  mswin::application::before_finalize();
  system_fonts.reset();
  memory_fonts_loader.unregister_loaders();
  dwrite_factory.reset();
  d2d_factory.reset();
  d2d_factory1.reset();
}

// --- devices ---------------------------------------------------------------------------------------
ID3D11Device* application::d3d_device() {
  if (d3d_device_) return d3d_device_.get();
  if (!mswin::dl::D3D11CreateDevice.is_available()) return nullptr;
  const auto create = mswin::dl::D3D11CreateDevice.get();
  const UINT flags = D3D11_CREATE_DEVICE_BGRA_SUPPORT;
  // Starting from a failure code lets mode 2 skip the hardware attempt and still enter the WARP
  // branch below.
  HRESULT hr = DXGI_ERROR_UNSUPPORTED;
  if (mswin::gfx_backend_mode == 3)
    hr = create(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, flags, nullptr, 0, D3D11_SDK_VERSION, &d3d_device_, nullptr,
                nullptr);
  // The mode drops to 2 even if WARP fails as well, so a later request goes straight to WARP.
  if (FAILED(hr)) {
    hr = create(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, flags, nullptr, 0, D3D11_SDK_VERSION, &d3d_device_, nullptr,
                nullptr);
    // Everything made from now on sees the software mode.
    mswin::gfx_backend_mode = 2;
  }
  if (FAILED(hr)) {
    d3d_device_.reset();
    return nullptr;
  }
  return d3d_device_.get();
}

ID2D1Device* application::d2d_device() {
  if (d2d_device_) return d2d_device_.get();
  ID3D11Device* d3d = d3d_device();
  if (!d3d) return nullptr;
  com::asset<IDXGIDevice3> dxgi;
  if (FAILED(d3d->QueryInterface(IDXGIDevice3::iid, dxgi.out())) || !dxgi) return nullptr;
  // The device operation is the 1.1 factory's; a system without the
  // version-2 face still has it there.
  ID2D1Factory1* maker = d2d_factory2 ? static_cast<ID2D1Factory1*>(d2d_factory2.get()) : d2d_factory1.get();
  if (!maker) return nullptr;
  if (FAILED(maker->CreateDevice(dxgi.get(), &d2d_device_))) {
    d2d_device_.reset();
    return nullptr;
  }
  return d2d_device_.get();
}

// A first request can run the whole device chain, and so can also switch the process from mode 3
// to mode 2.
IDCompositionDesktopDevice* application::dcomp_device() {
  if (dcomp_device_) return dcomp_device_.get();
  if (!mswin::dl::DCompositionCreateDevice2.is_available()) return nullptr;
  ID2D1Device* rendering = d2d_device();
  if (FAILED(mswin::dl::DCompositionCreateDevice2.get()(rendering, IDCompositionDesktopDevice::iid,
                                                        dcomp_device_.out()))) {
    dcomp_device_.reset();
    return nullptr;
  }
  return dcomp_device_.get();
}

// --- capabilities ----------------------------------------------------------------------------------
// Images are decoded by the engine's own codecs, so the imaging factory is
// always there.
bool application::allows_child_windows() const { return factory_ptr() && dwrite_factory; }

// This reads the live mode, so the answer can fall from 3 to 2 once d3d_device has been called.
int application::graphics_caps() const { return mswin::gfx_backend_mode; }

// --- the process application -------------------------------------------------------------------------
application* app() {
  gool::application* a = gool::app();
  if (!TOOL_ASSERT(tool::is_of_class<application>(a))) return nullptr;
  return static_cast<application*>(a);
}

// The pointer is borrowed: the application keeps the reference, and a caller that stores it must
// take its own. The same holds for the two accessors below.
ID2D1Factory* factory() {
  application* a = app();
  return a ? a->factory_ptr() : nullptr;
}

IDWriteFactory* dwrite_factory() {
  application* a = app();
  return a ? a->dwrite_factory.get() : nullptr;
}

IDWriteFontCollection* system_font_collection() {
  application* a = app();
  return a ? a->system_fonts.get() : nullptr;
}

mswin::application* application_factory() {
  tool::handle<application> a = application::create();
  // The platform holds the process application by its count.
  if (a) {
    a->add_ref();
    // Text blocks of this process are analysed and shaped through
    // DirectWrite.
    html::tflow::set_text_flow_analyzer(analyze_element_text);
    html::set_text_block_setup(&html::text_block::setup_with_content);
    // Print jobs reach the printers through the object table's package
    // targets, which the system would have installed.
    platform::register_print_document_classes();
  }
  // The local handle drops its reference on return and the one added above remains for the
  // platform. When creation failed this is null and none of the hooks above were installed.
  return a.ptr();
}

}  // namespace d2d
