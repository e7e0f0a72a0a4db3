// xgl::d3d12_window_context: the Direct3D 12 kind of window context, over
// the platform's software adapter (platform/d3d12). It owns a device, a
// direct queue, a two-buffer flip swap chain on the window and a fence
// with an event, which keep a buffer from being drawn into again before
// the work presenting it is done. cairo draws each frame into an image
// surface of the current buffer; present copies it into the buffer
// (R8G8B8A8_UNORM), presents with sync interval 1 and signals the fence
// with the buffer's value.
//
// Initialisation sizes the swap chain by the window's outer rectangle (the
// backend device resizes it to the client area before the first frame),
// turns off the window's Alt+Enter switch and starts both fence values and
// the fence at 10000: the first acquisition does not wait and gives its
// buffer the value 10001; acquiring again before present answers the same
// frame. Every Direct3D and DXGI result is tested; a
// failure is reported ("Failed Direct3D call. Error: 0x%08lx") and ends the
// initialisation there, the context unusable. The adapter is software:
// the context answers software_rendered, and the factory answers nothing
// at once unless the parameters accept software and the window is one the
// platform knows. UI thread only.
#pragma once

#include "engine/xgl/xgl_window_context.h"
#include "platform/d3d12/pl_d3d12.h"

namespace xgl {

class d3d12_window_context : public window_context {
 public:
  static constexpr int frame_count = 2;

  d3d12_window_context(HWND window, const surface_params& p);
  ~d3d12_window_context() override;

  cairo_surface_t* acquire_surface() override;
  void present() override;
  bool usable() override { return _device != nullptr; }
  void set_size(int width, int height) override;
  void replace_params(const surface_params& p) override;
  bool software_rendered() override { return true; }

  uint64_t fence_value(int buffer) const { return _fence_values[buffer]; }
  uint32_t buffer_index() const { return _index; }
  int waits() const { return _waits; }
  // The swap chain's buffer (null without one).
  ID3D12Resource* buffer(int i) const { return _buffers[i]; }
  IDXGISwapChain3* swap_chain() const { return _swap_chain; }

 private:
  void initialize();
  void tear_down();
  bool set_up_surfaces(int width, int height);
  void drop_surfaces();
  // Waits until the fence reaches the value.
  void wait_for(uint64_t value);

  HWND _window;
  ID3D12Device* _device = nullptr;
  ID3D12CommandQueue* _queue = nullptr;
  IDXGISwapChain3* _swap_chain = nullptr;
  ID3D12Resource* _buffers[frame_count] = {};
  cairo_surface_t* _surfaces[frame_count] = {};
  uint32_t _index = 0;
  HANDLE _fence_event = nullptr;
  ID3D12Fence* _fence = nullptr;
  uint64_t _fence_values[frame_count] = {};
  int _waits = 0;
  // A frame was acquired and not yet presented.
  bool _acquired = false;
};

tool::handle<window_context> make_d3d12_window_context(window_host* window, const surface_params& p);

}  // namespace xgl
