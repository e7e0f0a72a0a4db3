/*
 * Shows frames drawn by cairo in memory on a window: acquire_surface gives out the image of the
 * back buffer whose turn it is, and present copies that image into the buffer and queues it. The
 * two share _index, the buffer in hand, and _fence_values, the number that buffer's latest frame
 * signals on the fence. initialize builds everything from the device down to the event, and a
 * failure on the way undoes what was built. A null _device marks the context unusable;
 * acquire_surface, present and set_size test for that before they touch anything else.
 */
#include "engine/xgl/xgl_d3d12_window_context.h"

#include <cstdio>

#include "engine/tool/tl_assert.h"
#include "platform/kernel/pl_event.h"
#include "platform/window/pl_window.h"

namespace xgl {

namespace {

// Tests a result: a failure is reported; true when it succeeded.
bool checked(HRESULT result) {
  if (SUCCEEDED(result)) return true;
  // Going through uint32_t keeps the code at eight digits where long has 64 bits: E_FAIL prints as
  // 0x80004005, without a sign-extended ffffffff in front.
  std::fprintf(stderr, "Failed Direct3D call. Error: 0x%08lx\n", static_cast<unsigned long>(uint32_t(result)));
  TOOL_REPORT("(((HRESULT)(result)) >= 0)");
  return false;
}

// Clearing the pointer makes a second call harmless, so clean-up may run over members that were
// never set or are already released.
template <class T> void drop(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

}  // namespace

d3d12_window_context::d3d12_window_context(HWND window, const surface_params& p) : window_context(p), _window(window) {
  initialize();
}

d3d12_window_context::~d3d12_window_context() { tear_down(); }

// Surfaces and buffers handed out earlier are gone after this call. The new parameters are stored
// before initialize, which reads the sample count from them.
void d3d12_window_context::replace_params(const surface_params& p) {
  tear_down();
  params = p;
  initialize();
}

void d3d12_window_context::initialize() {
  // The software adapter's device and its direct queue.
  ID3D12Device* device = nullptr;
  if (!checked(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, &device)) || !device) return;
  const D3D12_COMMAND_QUEUE_DESC qd{D3D12_COMMAND_LIST_TYPE_DIRECT, 0, 0, 0};
  if (!checked(device->CreateCommandQueue(&qd, &_queue))) {
    device->Release();
    return;
  }
  // The device becomes a member only once its queue exists, so an earlier failure has nothing to
  // tear down and usable() stays false.
  _device = device;
  // Any failure from here on ends the initialisation: the context is torn
  // down and stays unusable.
  const auto fail = [this] { tear_down(); };
  RECT outer{};
  GetWindowRect(_window, &outer);
  const int width = outer.right - outer.left, height = outer.bottom - outer.top;
  IDXGIFactory4* factory = nullptr;
  if (!checked(CreateDXGIFactory2(DXGI_CREATE_FACTORY_DEBUG, &factory))) return fail();
  DXGI_SWAP_CHAIN_DESC1 desc{};
  desc.Width = UINT(width);
  desc.Height = UINT(height);
  desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
  // Flip-model swap chains take no multisampled buffers, so the count is 1 here whatever
  // params.sample_count asks for.
  desc.SampleDesc.Count = 1;
  desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  desc.BufferCount = frame_count;
  desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
  IDXGISwapChain1* first = nullptr;
  // The chain stops at the first failure. A Direct3D 12 swap chain is made on the queue, not the
  // device, and the newer interface is needed for GetCurrentBackBufferIndex. QueryInterface takes
  // its own reference, so the first one is dropped on success and failure alike.
  bool ok = checked(factory->CreateSwapChainForHwnd(_queue, _window, &desc, nullptr, nullptr, &first)) &&
            checked(factory->MakeWindowAssociation(_window, DXGI_MWA_NO_ALT_ENTER)) &&
            checked(first->QueryInterface(&_swap_chain));
  drop(first);
  drop(factory);
  if (!ok) return fail();
  _index = _swap_chain->GetCurrentBackBufferIndex();
  sample_count = params.sample_count;
  if (!set_up_surfaces(width, height)) return fail();
  for (uint64_t& v : _fence_values) v = 10000;
  if (!checked(_device->CreateFence(_fence_values[_index], D3D12_FENCE_FLAG_NONE, &_fence))) return fail();
  // Auto-reset and initially unset: each wait that ends clears the event, so the next wait_for
  // blocks afresh.
  _fence_event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (!_fence_event) {
    TOOL_REPORT("fFenceEvent");
    return fail();
  }
  _width = width;
  _height = height;
}

bool d3d12_window_context::set_up_surfaces(int width, int height) {
  for (int i = 0; i < frame_count; ++i) {
    if (!checked(_swap_chain->GetBuffer(UINT(i), &_buffers[i]))) return false;
    const D3D12_RESOURCE_DESC d = _buffers[i]->GetDesc();
    if (d.Width != uint64_t(width) || d.Height != UINT(height))
      TOOL_REPORT("fBuffers[i]->GetDesc().Width == (UINT64)width && fBuffers[i]->GetDesc().Height == (UINT64)height");
    // The image takes the buffer's real size, not the one asked for, so present's copy fits even
    // after a mismatch was reported.
    _surfaces[i] = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(d.Width), int(d.Height));
    if (cairo_surface_status(_surfaces[i]) != CAIRO_STATUS_SUCCESS) return false;
  }
  return true;
}

void d3d12_window_context::drop_surfaces() {
  for (int i = 0; i < frame_count; ++i) {
    if (_surfaces[i]) cairo_surface_destroy(_surfaces[i]);
    _surfaces[i] = nullptr;
    drop(_buffers[i]);
  }
}

// Works on a half-built context as well as a finished one, since each member is tested and nulled.
// The destructor can therefore run after a failed initialize has already been here.
void d3d12_window_context::tear_down() {
  if (_fence_event) CloseHandle(_fence_event);
  _fence_event = nullptr;
  drop(_fence);
  drop_surfaces();
  drop(_swap_chain);
  drop(_queue);
  drop(_device);
}

void d3d12_window_context::wait_for(uint64_t value) {
  if (!_fence || _fence->GetCompletedValue() >= value) return;
  ++_waits;
  // The wait follows only when the event was armed; otherwise nothing would set it and the endless
  // wait would not return.
  if (checked(_fence->SetEventOnCompletion(value, _fence_event))) WaitForSingleObjectEx(_fence_event, INFINITE, FALSE);
}

cairo_surface_t* d3d12_window_context::acquire_surface() {
  if (!usable()) return nullptr;
  // Acquiring again before the frame was presented is the same frame.
  if (_acquired) return _surfaces[_index];
  _acquired = true;
  // The buffer used last holds the highest value so far, so the new frame's value is that plus one
  // and values keep rising across both buffers. With the buffers alternating from 0: buffer 0 gets
  // 10001, buffer 1 gets 10002, then buffer 0 waits for 10001 and gets 10003. The old value must
  // be read before _index moves on.
  const uint64_t submitted = _fence_values[_index];
  _index = _swap_chain->GetCurrentBackBufferIndex();
  wait_for(_fence_values[_index]);
  _fence_values[_index] = submitted + 1;
  return _surfaces[_index];
}

void d3d12_window_context::present() {
  if (!usable() || !_surfaces[_index]) return;
  _acquired = false;
  // The frame into its buffer, red and blue in the buffer's order.
  cairo_surface_t* s = _surfaces[_index];
  // cairo may hold drawing back; the flush completes it before the pixels are read directly.
  cairo_surface_flush(s);
  const D3D12_RESOURCE_DESC d = _buffers[_index]->GetDesc();
  const uint8_t* src = cairo_image_surface_get_data(s);
  // The two sides step differently: cairo's rows follow its own stride, the buffer's are packed at
  // four bytes a pixel.
  const size_t stride = size_t(cairo_image_surface_get_stride(s)), row = size_t(d.Width) * 4;
  uint8_t* dst = _buffers[_index]->pixels();
  for (UINT y = 0; y < d.Height; ++y) {
    const uint8_t* in = src + size_t(y) * stride;
    uint8_t* out = dst + size_t(y) * row;
    for (size_t x = 0; x < row; x += 4) {
      // ARGB32 lies in little-endian memory as B, G, R, A, so byte 2 is the red that the buffer
      // wants first.
      out[x] = in[x + 2];
      out[x + 1] = in[x + 1];
      out[x + 2] = in[x];
      out[x + 3] = in[x + 3];
    }
  }
  checked(_swap_chain->Present(1, 0));
  // Signalled after Present on the same queue, so the fence reaching this value means the frame's
  // work is past.
  checked(_queue->Signal(_fence, _fence_values[_index]));
}

void d3d12_window_context::set_size(int width, int height) {
  if (!usable()) return;
  _acquired = false;
  for (int i = 0; i < frame_count; ++i) wait_for(_fence_values[i]);
  // ResizeBuffers fails while references to the old buffers are held, so they are released first.
  drop_surfaces();
  checked(_swap_chain->ResizeBuffers(0, UINT(width), UINT(height), DXGI_FORMAT_R8G8B8A8_UNORM, 0));
  set_up_surfaces(width, height);
  _width = width;
  _height = height;
}

tool::handle<window_context> make_d3d12_window_context(window_host* window, const surface_params& p) {
  // The only adapter is software: nothing unless software is accepted; and
  // nothing without a window to present to.
  const HWND h = window ? reinterpret_cast<HWND>(window->get_native_window()) : nullptr;
  if (!h || !p.accept_software || !IsWindow(h)) return nullptr;
  tool::handle<window_context> c = new d3d12_window_context(h, p);
  return c->usable() ? c : nullptr;
}

}  // namespace xgl
