// Direct3D 11 and DXGI over memory: the software device, its adapter,
// surfaces and swap chains shown on their window at Present.
#include "platform/d2d/pl_dxgi.h"

#include <algorithm>
#include <cstring>

#include "platform/d2d/pl_d2d_private.h"
#include "platform/d2d/pl_d2d_test.h"

namespace platform::d2d {

namespace {

// A surface in memory: B8G8R8A8 premultiplied rows, top first.
class dxgi_surface final : public counted, public IDXGISurface {
 public:
  // Takes its own reference to the pixels, so the caller keeps and later drops the one it had. The
  // device may be null.
  dxgi_surface(cairo_surface_t* pixels, IUnknown* device) : _pixels(cairo_surface_reference(pixels)), _device(device) {}
  ~dxgi_surface() override { cairo_surface_destroy(_pixels); }
  PL_D2D_UNKNOWN
  void* find(REFIID riid) {
    // The cast to the interface comes before the conversion to void*, because with several bases
    // the address of the interface can differ from that of the object.
    if (riid == IUnknown::iid || riid == IDXGIObject::iid || riid == IDXGIDeviceSubObject::iid ||
        riid == IDXGISurface::iid)
      return static_cast<IDXGISurface*>(this);
    return nullptr;
  }
  cairo_surface_t* pixels() const { return _pixels; }
  HRESULT GetParent(REFIID riid, void** parent) override { return GetDevice(riid, parent); }
  HRESULT GetDevice(REFIID riid, void** device) override {
    if (!device) return E_POINTER;
    *device = nullptr;
    // A surface made by make_dxgi_surface has no device and answers E_NOINTERFACE.
    return _device ? _device->QueryInterface(riid, device) : E_NOINTERFACE;
  }
  HRESULT GetDesc(DXGI_SURFACE_DESC* desc) override {
    if (!desc) return E_INVALIDARG;
    *desc = {UINT(cairo_image_surface_get_width(_pixels)),
             UINT(cairo_image_surface_get_height(_pixels)),
             DXGI_FORMAT_B8G8R8A8_UNORM,
             {1, 0}};
    return S_OK;
  }
  HRESULT Map(DXGI_MAPPED_RECT* mapped, UINT flags) override {
    // At least one of read and write must be asked for; other flags alone are refused.
    if (!mapped || !(flags & (DXGI_MAP_READ | DXGI_MAP_WRITE))) return E_INVALIDARG;
    // One mapping at a time: a second Map fails until Unmap.
    if (_mapped) return DXGI_ERROR_INVALID_CALL;
    // Cairo must finish pending drawing before the bytes are touched directly, else the caller
    // could see old pixels.
    cairo_surface_flush(_pixels);
    // The row distance is cairo's stride, which may exceed width * 4; callers must step by Pitch.
    mapped->Pitch = cairo_image_surface_get_stride(_pixels);
    mapped->pBits = cairo_image_surface_get_data(_pixels);
    _mapped = true;
    _written = flags & DXGI_MAP_WRITE;
    return S_OK;
  }
  HRESULT Unmap() override {
    if (!_mapped) return DXGI_ERROR_INVALID_CALL;
    // Tells cairo that the pixels changed behind its back, so that it drops anything cached from
    // them. A mapping for reading alone needs no such notice.
    if (_written) cairo_surface_mark_dirty(_pixels);
    _mapped = false;
    return S_OK;
  }

 private:
  cairo_surface_t* _pixels;
  ref<IUnknown> _device;
  bool _mapped = false, _written = false;
};

// The hardware flag changes only the description; no behaviour of the adapter depends on it.
class adapter final : public counted, public IDXGIAdapter {
 public:
  explicit adapter(bool hardware) : _hardware(hardware) {}
  PL_D2D_UNKNOWN
  void* find(REFIID riid) {
    if (riid == IUnknown::iid || riid == IDXGIObject::iid || riid == IDXGIAdapter::iid)
      return static_cast<IDXGIAdapter*>(this);
    return nullptr;
  }
  HRESULT GetParent(REFIID, void** parent) override {
    if (parent) *parent = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT GetDesc(DXGI_ADAPTER_DESC* desc) override {
    if (!desc) return E_INVALIDARG;
    *desc = {};
    const char16_t* name = _hardware ? u"hardware" : u"WARP";
    // Copies the name without its terminator; the zeroed description supplies it.
    std::copy(name, name + std::char_traits<char16_t>::length(name), desc->Description);
    return S_OK;
  }

 private:
  bool _hardware;
};

// Carries no state, so Flush and ClearState have nothing to do and a new object can be made for
// each request.
class immediate_context final : public counted, public ID3D11DeviceContext {
 public:
  PL_D2D_UNKNOWN
  void* find(REFIID riid) {
    if (riid == IUnknown::iid || riid == ID3D11DeviceContext::iid) return static_cast<ID3D11DeviceContext*>(this);
    return nullptr;
  }
  void Flush() override {}
  void ClearState() override {}
};

// One object with two interface branches, Direct3D's and DXGI's. The adapter is created with the
// device and held for its lifetime, so GetAdapter and GetParent lead to the same one.
class d3d_device final : public counted, public ID3D11Device, public IDXGIDevice3 {
 public:
  d3d_device(bool hardware, UINT flags) : _adapter(new adapter(hardware), false), _flags(flags) {}
  PL_D2D_UNKNOWN
  void* find(REFIID riid) {
    // IUnknown is reachable through both branches but is answered from the Direct3D one alone: COM
    // callers compare IUnknown pointers to tell whether two interfaces belong to one object.
    if (riid == IUnknown::iid || riid == ID3D11Device::iid) return static_cast<ID3D11Device*>(this);
    if (riid == IDXGIObject::iid || riid == IDXGIDevice::iid || riid == IDXGIDevice1::iid ||
        riid == IDXGIDevice2::iid || riid == IDXGIDevice3::iid)
      return static_cast<IDXGIDevice3*>(this);
    return nullptr;
  }
  D3D_FEATURE_LEVEL GetFeatureLevel() override { return D3D_FEATURE_LEVEL_11_0; }
  UINT GetCreationFlags() override { return _flags; }
  void GetImmediateContext(ID3D11DeviceContext** context) override {
    if (!context) return;
    *context = new immediate_context();
  }
  HRESULT GetParent(REFIID riid, void** parent) override { return _adapter->QueryInterface(riid, parent); }
  HRESULT GetAdapter(IDXGIAdapter** out) override {
    if (!out) return E_INVALIDARG;
    hand_out(_adapter.get(), out);
    return S_OK;
  }
  HRESULT SetGPUThreadPriority(int priority) override {
    if (priority < -7 || priority > 7) return E_INVALIDARG;
    _priority = priority;
    return S_OK;
  }
  HRESULT GetGPUThreadPriority(int* priority) override {
    if (!priority) return E_POINTER;
    *priority = _priority;
    return S_OK;
  }
  HRESULT SetMaximumFrameLatency(UINT latency) override {
    if (latency > 16) return DXGI_ERROR_INVALID_CALL;
    // Zero restores the default of 3; 1 to 16 are stored as given, and 17 was refused above with
    // the old value kept.
    _latency = latency == 0 ? 3 : latency;
    return S_OK;
  }
  HRESULT GetMaximumFrameLatency(UINT* latency) override {
    if (!latency) return E_POINTER;
    *latency = _latency;
    return S_OK;
  }
  void Trim() override {}

 private:
  ref<adapter> _adapter;
  UINT _flags;
  int _priority = 0;
  UINT _latency = 3;
};

// The window's client size, at least 1 x 1.
D2D1_SIZE_U client_size(HWND window) {
  // Zeroed first, so a failed GetClientRect gives 1 x 1, as an empty client area does.
  RECT r{};
  GetClientRect(window, &r);
  return {UINT32(std::max(1, int(r.right - r.left))), UINT32(std::max(1, int(r.bottom - r.top)))};
}

// Owns a single buffer whatever BufferCount says, and Present shows it without replacing it.
// make_buffer must have succeeded before any method that uses _buffer is called;
// CreateSwapChainForHwnd sees to that before handing the chain out.
class swap_chain final : public counted, public IDXGISwapChain {
 public:
  swap_chain(IUnknown* device, HWND window, const DXGI_SWAP_CHAIN_DESC1& desc)
      : _device(device), _window(window), _desc(desc) {}
  PL_D2D_UNKNOWN
  void* find(REFIID riid) {
    if (riid == IUnknown::iid || riid == IDXGIObject::iid || riid == IDXGIDeviceSubObject::iid ||
        riid == IDXGISwapChain::iid)
      return static_cast<IDXGISwapChain*>(this);
    return nullptr;
  }
  // Allocates the buffer for the size in _desc, and is used both at creation and by ResizeBuffers.
  HRESULT make_buffer() {
    // A zero side is taken from the window and written back, so GetDesc1 reports the real size.
    // With a client area of 800 x 500, a request of 0 x 600 becomes 800 x 600.
    if (_desc.Width == 0 || _desc.Height == 0) {
      const D2D1_SIZE_U s = client_size(_window);
      if (_desc.Width == 0) _desc.Width = s.width;
      if (_desc.Height == 0) _desc.Height = s.height;
    }
    if (_desc.Width > max_bitmap_side || _desc.Height > max_bitmap_side) return E_INVALIDARG;
    cairo_surface_t* pixels = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(_desc.Width), int(_desc.Height));
    // Cairo reports failure through the status of a surface object, not by a null pointer, and
    // that object has to be destroyed too.
    if (cairo_surface_status(pixels) != CAIRO_STATUS_SUCCESS) {
      cairo_surface_destroy(pixels);
      return E_OUTOFMEMORY;
    }
    // The new surface starts with one reference, which _buffer adopts (false: do not add another).
    // The surface has its own hold on the pixels, so the creation reference is dropped next.
    _buffer = ref<dxgi_surface>(new dxgi_surface(pixels, _device.get()), false);
    cairo_surface_destroy(pixels);
    return S_OK;
  }
  HRESULT GetParent(REFIID riid, void** parent) override { return GetDevice(riid, parent); }
  HRESULT GetDevice(REFIID riid, void** device) override {
    if (!device) return E_POINTER;
    return _device->QueryInterface(riid, device);
  }
  HRESULT Present(UINT, UINT flags) override {
    // A test presentation draws nothing and reports success.
    if (flags & DXGI_PRESENT_TEST) return S_OK;
    if (!show_on_window(_window, _buffer->pixels())) return DXGI_ERROR_INVALID_CALL;
    return S_OK;
  }
  HRESULT GetBuffer(UINT index, REFIID riid, void** surface) override {
    if (!surface) return E_POINTER;
    *surface = nullptr;
    // Only buffer 0 can be fetched, even when BufferCount is larger.
    if (index != 0) return DXGI_ERROR_INVALID_CALL;
    return _buffer->QueryInterface(riid, surface);
  }
  HRESULT GetDesc1(DXGI_SWAP_CHAIN_DESC1* desc) override {
    if (!desc) return E_INVALIDARG;
    *desc = _desc;
    return S_OK;
  }
  HRESULT ResizeBuffers(UINT count, UINT width, UINT height, DXGI_FORMAT format, UINT) override {
    // The chain's own reference is the only one while no buffer is out.
    if (_buffer->references() > 1) return DXGI_ERROR_INVALID_CALL;
    // A count of 0 keeps the present one, DXGI_FORMAT_UNKNOWN keeps the format, and a zero width
    // or height takes the window's in make_buffer.
    if (count > 16) return E_INVALIDARG;
    if (format != DXGI_FORMAT_UNKNOWN && format != DXGI_FORMAT_B8G8R8A8_UNORM) return E_INVALIDARG;
    if (count) _desc.BufferCount = count;
    _desc.Width = width;
    _desc.Height = height;
    return make_buffer();
  }
  HRESULT GetHwnd(HWND* window) override {
    if (!window) return E_POINTER;
    *window = _window;
    return S_OK;
  }

 private:
  ref<IUnknown> _device;
  HWND _window;
  DXGI_SWAP_CHAIN_DESC1 _desc;
  ref<dxgi_surface> _buffer;
};

class dxgi_factory final : public counted, public IDXGIFactory2 {
 public:
  PL_D2D_UNKNOWN
  void* find(REFIID riid) {
    if (riid == IUnknown::iid || riid == IDXGIObject::iid || riid == IDXGIFactory::iid || riid == IDXGIFactory1::iid ||
        riid == IDXGIFactory2::iid)
      return static_cast<IDXGIFactory2*>(this);
    return nullptr;
  }
  HRESULT GetParent(REFIID, void** parent) override {
    if (parent) *parent = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT EnumAdapters(UINT index, IDXGIAdapter** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    // There is a single adapter, so a caller's loop over the indices ends at 1.
    if (index != 0) return DXGI_ERROR_NOT_FOUND;
    *out = new adapter(false);
    return S_OK;
  }
  HRESULT MakeWindowAssociation(HWND window, UINT) override {
    _window = window;
    return S_OK;
  }
  HRESULT GetWindowAssociation(HWND* window) override {
    if (!window) return E_INVALIDARG;
    *window = _window;
    return S_OK;
  }
  // Checks the arguments, then builds the chain in two steps, since only make_buffer can report a
  // failure.
  HRESULT CreateSwapChainForHwnd(IUnknown* device, HWND window, const DXGI_SWAP_CHAIN_DESC1* desc, const void*, void*,
                                 IDXGISwapChain** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    ref<IDXGIDevice> dxgi;
    // The order matters: QueryInterface fills dxgi, which is_dxgi_device then examines. A device
    // of another implementation is refused even if it serves IDXGIDevice.
    if (!device || !desc || !IsWindow(window) ||
        FAILED(device->QueryInterface(IDXGIDevice::iid, reinterpret_cast<void**>(dxgi.out()))) ||
        !is_dxgi_device(dxgi.get()))
      return E_INVALIDARG;
    if (desc->Format != DXGI_FORMAT_B8G8R8A8_UNORM || desc->BufferCount < 1 || desc->BufferCount > 16)
      return E_INVALIDARG;
    auto* chain = new swap_chain(device, window, *desc);
    const HRESULT hr = chain->make_buffer();
    if (FAILED(hr)) {
      // Drops the only reference, which destroys the chain; on success that reference passes to
      // the caller instead.
      chain->Release();
      return hr;
    }
    *out = chain;
    return S_OK;
  }

 private:
  HWND _window = nullptr;
};

}  // namespace

// The pointer is borrowed: it lasts as long as the surface unless the caller references it. A null
// surface, or one of another class, gives null.
cairo_surface_t* dxgi_surface_pixels(IDXGISurface* surface) {
  auto* s = dynamic_cast<dxgi_surface*>(surface);
  return s ? s->pixels() : nullptr;
}

// Wraps existing pixels without copying, so drawing on either side shows in the other.
HRESULT make_dxgi_surface(cairo_surface_t* pixels, IDXGISurface** out) {
  if (!out) return E_POINTER;
  *out = new dxgi_surface(pixels, nullptr);
  return S_OK;
}

// Recognises the device by its class; null gives false.
bool is_dxgi_device(IDXGIDevice* device) { return dynamic_cast<d3d_device*>(device) != nullptr; }

}  // namespace platform::d2d

// Every output is optional, so a call with null pointers merely tests whether a device could be
// made. The device and context are cleared first and stay null on failure, while level is written
// only on success.
HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driver, HMODULE software, UINT flags,
                          const D3D_FEATURE_LEVEL* levels, UINT level_count, UINT sdk_version, ID3D11Device** device,
                          D3D_FEATURE_LEVEL* level, ID3D11DeviceContext** context) {
  if (device) *device = nullptr;
  if (context) *context = nullptr;
  if (sdk_version != D3D11_SDK_VERSION || software) return E_INVALIDARG;
  // An adapter given means "that adapter": its driver is unknown to the
  // caller, so the type must be UNKNOWN (and it is the software one).
  if (adapter && driver != D3D_DRIVER_TYPE_UNKNOWN) return E_INVALIDARG;
  if (!adapter && driver == D3D_DRIVER_TYPE_UNKNOWN) return E_INVALIDARG;
  // No list accepts the one level offered; a given list must contain 11_0 at any position, so a
  // list with a count of 0 is refused.
  if (levels) {
    bool found = false;
    for (UINT i = 0; i < level_count; ++i) found = found || levels[i] == D3D_FEATURE_LEVEL_11_0;
    if (!found) return E_INVALIDARG;
  }
  bool hardware = false;
  switch (driver) {
    case D3D_DRIVER_TYPE_HARDWARE:
      // Hardware is offered only when the test state says so; otherwise the caller gets
      // DXGI_ERROR_UNSUPPORTED and can ask for WARP.
      if (!platform::d2d::test_state::hardware_offered()) return DXGI_ERROR_UNSUPPORTED;
      hardware = true;
      break;
    case D3D_DRIVER_TYPE_WARP:
    case D3D_DRIVER_TYPE_UNKNOWN: break;
    default: return DXGI_ERROR_UNSUPPORTED;
  }
  if (level) *level = D3D_FEATURE_LEVEL_11_0;
  if (device) *device = new platform::d2d::d3d_device(hardware, flags);
  if (context) {
    auto* c = new platform::d2d::immediate_context();
    *context = c;
  }
  return S_OK;
}

HRESULT CreateDXGIFactory1(REFIID riid, void** factory) {
  if (!factory) return E_POINTER;
  *factory = nullptr;
  auto* f = new platform::d2d::dxgi_factory();
  const HRESULT hr = f->QueryInterface(riid, factory);
  // Drops the creation reference: after a successful query the caller holds the only one, and
  // after a failed one the factory is destroyed here.
  f->Release();
  return hr;
}
