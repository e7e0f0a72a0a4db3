/*
 * Shows frames kept in plain memory as Direct3D 12 swap chain buffers by painting them with cairo
 * onto a window's surface, beside queues and fences that finish their work inside the caller's own
 * call. A factory checks the description and makes the chain. The chain owns one reference to each
 * buffer, GetBuffer hands out a further one, and Present converts the current buffer and steps to
 * the next. Callers have to give those further references back before they resize. Window
 * associations sit in one map behind a lock, shared by the factories; the other objects carry no
 * lock.
 */
#include "platform/d3d12/pl_d3d12.h"

#include <cairo.h>

#include <map>
#include <mutex>

#include "platform/kernel/pl_event.h"
#include "platform/window/pl_window.h"

// Answers the count that is left. At 0 the object is already deleted through its virtual
// destructor, so the caller must not touch it again. A new object starts at 1, the reference its
// creator owns.
ULONG pl_d3d12_object::Release() {
  const ULONG left = --_refs;
  if (!left) delete this;
  return left;
}

// Taking a reference first keeps the count from touching 0, so asking cannot delete the buffer: a
// count of 2 goes to 3 and back, and Release answers 2.
ULONG ID3D12Resource::references() const {
  // The count is private to the base: AddRef and Release tell it.
  auto* self = const_cast<ID3D12Resource*>(this);
  self->AddRef();
  return self->Release();
}

// --- fences and queues ---------------------------------------------------------------------
HRESULT ID3D12Fence::SetEventOnCompletion(uint64_t value, HANDLE event) {
  if (!event) return E_INVALIDARG;
  // A value already reached sets the event here and queues nothing, since no later complete call
  // need come for it.
  if (_completed >= value) return SetEvent(event) ? S_OK : E_INVALIDARG;
  // The handle is stored as given, so the caller keeps it open until the fence reaches the value.
  _waiters.push_back(waiter{value, event});
  return S_OK;
}

void ID3D12Fence::complete(uint64_t value) {
  _completed = value;
  // Erasing moves the next waiter into slot i, so i advances only past waiters that stay. With
  // waiters for 5, 9 and 5, complete(5) sets two events and leaves the one for 9.
  for (size_t i = 0; i < _waiters.size();) {
    if (_waiters[i].value <= value) {
      SetEvent(_waiters[i].event);
      _waiters.erase(_waiters.begin() + long(i));
    } else {
      ++i;
    }
  }
}

HRESULT ID3D12CommandQueue::Signal(ID3D12Fence* fence, uint64_t value) {
  if (!fence) return E_INVALIDARG;
  // Nothing runs on the queue apart from the caller: the work before the
  // signal is done.
  fence->complete(value);
  return S_OK;
}

HRESULT ID3D12Device::CreateCommandQueue(const D3D12_COMMAND_QUEUE_DESC* desc, ID3D12CommandQueue** out) {
  if (!desc || !out) return E_POINTER;
  if (desc->Type != D3D12_COMMAND_LIST_TYPE_DIRECT && desc->Type != D3D12_COMMAND_LIST_TYPE_COPY) return E_INVALIDARG;
  auto* q = new ID3D12CommandQueue();
  q->_desc = *desc;
  *out = q;
  return S_OK;
}

HRESULT ID3D12Device::CreateFence(uint64_t initial, D3D12_FENCE_FLAGS flags, ID3D12Fence** out) {
  if (!out) return E_POINTER;
  if (flags != D3D12_FENCE_FLAG_NONE) return E_INVALIDARG;
  auto* f = new ID3D12Fence();
  f->_completed = initial;
  *out = f;
  return S_OK;
}

HRESULT D3D12CreateDevice(void* adapter, D3D_FEATURE_LEVEL minimum_level, ID3D12Device** out) {
  if (adapter) return DXGI_ERROR_NOT_FOUND;
  if (minimum_level > D3D_FEATURE_LEVEL_12_0) return DXGI_ERROR_UNSUPPORTED;
  if (!out) return S_OK;  // only asked whether a device could be made
  *out = new ID3D12Device();
  return S_OK;
}

// --- swap chains ------------------------------------------------------------------------------------
IDXGISwapChain3::~IDXGISwapChain3() {
  // Drops only the chain's own references; a buffer the caller still holds from GetBuffer outlives
  // the chain.
  for (ID3D12Resource* b : _buffers) b->Release();
}

HRESULT IDXGISwapChain3::make_buffers(UINT count, UINT width, UINT height, DXGI_FORMAT format) {
  for (ID3D12Resource* b : _buffers) b->Release();
  _buffers.clear();
  // 64 bits: a size from outside must not wrap.
  const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
  if (!width || !height || bytes > (uint64_t(1) << 31)) return E_INVALIDARG;
  for (UINT i = 0; i < count; ++i) {
    auto* r = new ID3D12Resource();
    r->_desc.Width = width;
    r->_desc.Height = height;
    r->_desc.Format = format;
    r->_desc.MipLevels = 1;
    r->_desc.SampleDesc = DXGI_SAMPLE_DESC{1, 0};
    // New buffers start as zero bytes, which is transparent black in both accepted formats.
    r->_pixels.assign(size_t(bytes), 0);
    _buffers.push_back(r);
  }
  _desc.Width = width;
  _desc.Height = height;
  _desc.Format = format;
  _desc.BufferCount = count;
  _current = 0;
  return S_OK;
}

HRESULT IDXGISwapChain3::GetBuffer(UINT index, ID3D12Resource** out) {
  if (!out) return E_POINTER;
  if (index >= _buffers.size()) return DXGI_ERROR_INVALID_CALL;
  // The caller owns this reference. Until it is released, references() answers more than 1 and
  // ResizeBuffers refuses.
  _buffers[index]->AddRef();
  *out = _buffers[index];
  return S_OK;
}

HRESULT IDXGISwapChain3::Present(UINT sync_interval, UINT) {
  if (sync_interval > 4) return DXGI_ERROR_INVALID_CALL;
  // The list is empty after make_buffers has refused a size, and the modulo at the end would then
  // divide by zero.
  if (_buffers.empty()) return DXGI_ERROR_INVALID_CALL;
  ID3D12Resource* b = _buffers[_current];
  // With the window gone nothing is painted, yet the present still counts and the next buffer
  // becomes current.
  cairo_surface_t* target = IsWindow(_window) ? platform::window_surface(_window) : nullptr;
  if (target) {
    const int w = int(b->_desc.Width), h = int(b->_desc.Height);
    cairo_surface_t* frame = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_flush(frame);
    uint8_t* dst = cairo_image_surface_get_data(frame);
    const int stride = cairo_image_surface_get_stride(frame);
    // Cairo's ARGB32 pixel lies in memory as B, G, R, A on a little-endian machine. An R8G8B8A8
    // pixel therefore swaps its first and third bytes: 10, 20, 30, 255 is written as 30, 20, 10,
    // 255.
    const bool rgba = b->_desc.Format == DXGI_FORMAT_R8G8B8A8_UNORM;
    for (int y = 0; y < h; ++y) {
      const uint8_t* in = b->_pixels.data() + size_t(y) * size_t(w) * 4;
      uint8_t* row = dst + size_t(y) * size_t(stride);
      for (int x = 0; x < w * 4; x += 4) {
        row[x] = rgba ? in[x + 2] : in[x];
        row[x + 1] = in[x + 1];
        row[x + 2] = rgba ? in[x] : in[x + 2];
        row[x + 3] = in[x + 3];
      }
    }
    cairo_surface_mark_dirty(frame);
    // Stretched onto the client area, as the flip model scales.
    RECT client{};
    GetClientRect(_window, &client);
    cairo_t* cr = cairo_create(target);
    // SOURCE replaces what the window showed, alpha included, where the default operator would
    // blend the frame over it.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    const int cw = client.right - client.left, ch = client.bottom - client.top;
    // The rectangle below stays in buffer units and the scale enlarges it: an 800x600 buffer on a
    // 1600x900 client area is drawn at 2.0 by 1.5.
    if (cw > 0 && ch > 0 && (cw != w || ch != h)) cairo_scale(cr, double(cw) / w, double(ch) / h);
    cairo_set_source_surface(cr, frame, 0, 0);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(frame);
    cairo_surface_flush(target);
  }
  ++_presents;
  _current = (_current + 1) % UINT(_buffers.size());
  return S_OK;
}

HRESULT IDXGISwapChain3::ResizeBuffers(UINT count, UINT width, UINT height, DXGI_FORMAT format, UINT) {
  // Every reference to a buffer outside the swap chain must be gone.
  for (ID3D12Resource* b : _buffers)
    if (b->references() > 1) return DXGI_ERROR_INVALID_CALL;
  // A count of 0 and an unknown format keep the chain's present values, so they are filled in
  // before the range and format checks.
  if (!count) count = _desc.BufferCount;
  if (format == DXGI_FORMAT_UNKNOWN) format = _desc.Format;
  if (count < 2 || count > 16) return DXGI_ERROR_INVALID_CALL;
  if (format != DXGI_FORMAT_R8G8B8A8_UNORM && format != DXGI_FORMAT_B8G8R8A8_UNORM) return DXGI_ERROR_INVALID_CALL;
  if (!width || !height) {
    RECT client{};
    GetClientRect(_window, &client);
    if (!width) width = UINT(client.right - client.left);
    if (!height) height = UINT(client.bottom - client.top);
  }
  return make_buffers(count, width, height, format);
}

// --- factories --------------------------------------------------------------------------------------
namespace {
std::mutex& association_lock() {
  static std::mutex m;
  return m;
}
// Keyed by window, with null as a key of its own. Callers hold association_lock() while they use
// the map or an iterator into it.
std::map<HWND, UINT>& associations() {
  static std::map<HWND, UINT> m;
  return m;
}
}  // namespace

HRESULT IDXGIFactory4::CreateSwapChainForHwnd(ID3D12CommandQueue* queue, HWND window, const DXGI_SWAP_CHAIN_DESC1* d,
                                              const void*, void*, IDXGISwapChain1** out) {
  if (!out || !d) return E_POINTER;
  *out = nullptr;
  if (!queue || !IsWindow(window)) return DXGI_ERROR_INVALID_CALL;
  const bool flip = d->SwapEffect == DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL || d->SwapEffect == DXGI_SWAP_EFFECT_FLIP_DISCARD;
  // Direct3D 12 swap chains are flip swap chains of single-sampled buffers.
  if (!flip || d->BufferCount < 2 || d->BufferCount > 16 || d->SampleDesc.Count != 1 || d->Stereo)
    return DXGI_ERROR_INVALID_CALL;
  if (d->Format != DXGI_FORMAT_R8G8B8A8_UNORM && d->Format != DXGI_FORMAT_B8G8R8A8_UNORM)
    return DXGI_ERROR_INVALID_CALL;
  UINT w = d->Width, h = d->Height;
  if (!w || !h) {
    RECT client{};
    GetClientRect(window, &client);
    if (!w) w = UINT(client.right - client.left);
    if (!h) h = UINT(client.bottom - client.top);
  }
  auto* s = new IDXGISwapChain3();
  s->_window = window;
  s->_desc = *d;
  // make_buffers writes the final size over the copied description, so a width given as 0 reads
  // back as the client width. On failure the Release below drops the only reference and deletes
  // the chain.
  const HRESULT hr = s->make_buffers(d->BufferCount, w, h, d->Format);
  if (FAILED(hr)) {
    s->Release();
    return hr;
  }
  *out = s;
  return S_OK;
}

HRESULT IDXGIFactory4::MakeWindowAssociation(HWND window, UINT flags) {
  if (window && !IsWindow(window)) return DXGI_ERROR_INVALID_CALL;
  std::lock_guard<std::mutex> g(association_lock());
  associations()[window] = flags;
  return S_OK;
}

UINT IDXGIFactory4::window_association(HWND window) {
  std::lock_guard<std::mutex> g(association_lock());
  auto it = associations().find(window);
  return it == associations().end() ? 0 : it->second;
}

HRESULT CreateDXGIFactory2(UINT flags, IDXGIFactory4** out) {
  if (!out) return E_POINTER;
  if (flags & ~DXGI_CREATE_FACTORY_DEBUG) return E_INVALIDARG;
  *out = new IDXGIFactory4();
  return S_OK;
}
