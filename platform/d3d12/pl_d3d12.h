// The Direct3D 12 and DXGI area of the platform layer: a software adapter
// with the calls the vector back end's Direct3D 12 window context makes,
// implemented over memory and the window's surface (see platform/README.md).
//
//   D3D12CreateDevice       a device of the software adapter (the only one)
//   ID3D12Device            CreateCommandQueue (direct queues), CreateFence
//   ID3D12CommandQueue      Signal: the queue runs nothing on its own, so a
//                           signal completes at once
//   ID3D12Fence             GetCompletedValue, SetEventOnCompletion (the
//                           event is set when the value is reached, at once
//                           when it already is)
//   CreateDXGIFactory2      a factory (the debug flag is accepted)
//   IDXGIFactory4           CreateSwapChainForHwnd (flip swap chains of 2 to
//                           16 buffers of R8G8B8A8_UNORM or B8G8R8A8_UNORM;
//                           a width or height of 0 takes the window's client
//                           size), MakeWindowAssociation (recorded)
//   IDXGISwapChain3         GetBuffer, GetCurrentBackBufferIndex, Present
//                           (the current buffer onto the window's client
//                           area, then the next buffer is current),
//                           ResizeBuffers (refused while a buffer is held
//                           outside the swap chain)
//   ID3D12Resource          a buffer: its description and its pixels, rows
//                           top first, 4 bytes a pixel in the buffer's format
//
// Objects are counted: AddRef and Release, the last Release deletes.
// Failures answer the Windows codes below. Objects are used from one thread
// at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/pl_declared.h"
#include "platform/base/pl_types.h"

typedef uint32_t DXGI_FORMAT;
constexpr DXGI_FORMAT DXGI_FORMAT_UNKNOWN = 0, DXGI_FORMAT_R8G8B8A8_UNORM = 28, DXGI_FORMAT_B8G8R8A8_UNORM = 87;
constexpr UINT DXGI_USAGE_RENDER_TARGET_OUTPUT = 0x20;
constexpr UINT DXGI_SWAP_EFFECT_DISCARD = 0, DXGI_SWAP_EFFECT_SEQUENTIAL = 1, DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL = 3,
               DXGI_SWAP_EFFECT_FLIP_DISCARD = 4;
constexpr UINT DXGI_MWA_NO_WINDOW_CHANGES = 1, DXGI_MWA_NO_ALT_ENTER = 2, DXGI_MWA_NO_PRINT_SCREEN = 4;
constexpr UINT DXGI_CREATE_FACTORY_DEBUG = 1;
constexpr HRESULT DXGI_ERROR_INVALID_CALL = HRESULT(0x887A0001u);
constexpr HRESULT DXGI_ERROR_NOT_FOUND = HRESULT(0x887A0002u);
constexpr HRESULT DXGI_ERROR_UNSUPPORTED = HRESULT(0x887A0004u);

enum D3D_FEATURE_LEVEL : int { D3D_FEATURE_LEVEL_11_0 = 0xb000, D3D_FEATURE_LEVEL_12_0 = 0xc000 };
enum D3D12_COMMAND_LIST_TYPE : int32_t { D3D12_COMMAND_LIST_TYPE_DIRECT = 0, D3D12_COMMAND_LIST_TYPE_COPY = 3 };
enum D3D12_FENCE_FLAGS : int32_t { D3D12_FENCE_FLAG_NONE = 0 };

struct DXGI_SAMPLE_DESC {
  UINT Count;
  UINT Quality;
};
struct DXGI_SWAP_CHAIN_DESC1 {
  UINT Width;
  UINT Height;
  DXGI_FORMAT Format;
  BOOL Stereo;
  DXGI_SAMPLE_DESC SampleDesc;
  UINT BufferUsage;
  UINT BufferCount;
  UINT Scaling;
  UINT SwapEffect;
  UINT AlphaMode;
  UINT Flags;
};
struct D3D12_COMMAND_QUEUE_DESC {
  D3D12_COMMAND_LIST_TYPE Type;
  int32_t Priority;
  UINT Flags;
  UINT NodeMask;
};
struct D3D12_RESOURCE_DESC {
  uint64_t Width;
  UINT Height;
  DXGI_FORMAT Format;
  uint16_t MipLevels;
  DXGI_SAMPLE_DESC SampleDesc;
};

// What every object of the area has.
class pl_d3d12_object {
 public:
  virtual ~pl_d3d12_object() = default;
  ULONG AddRef() { return ++_refs; }
  ULONG Release();

 private:
  ULONG _refs = 1;
};

class ID3D12Resource : public pl_d3d12_object {
 public:
  D3D12_RESOURCE_DESC GetDesc() const { return _desc; }
  // The pixels (Width * Height * 4 bytes).
  uint8_t* pixels() { return _pixels.data(); }
  ULONG references() const;

 private:
  friend class IDXGISwapChain3;
  D3D12_RESOURCE_DESC _desc{};
  std::vector<uint8_t> _pixels;
};

class ID3D12Fence : public pl_d3d12_object {
 public:
  uint64_t GetCompletedValue() const { return _completed; }
  HRESULT SetEventOnCompletion(uint64_t value, HANDLE event);

 private:
  friend class ID3D12CommandQueue;
  friend class ID3D12Device;
  void complete(uint64_t value);
  uint64_t _completed = 0;
  struct waiter {
    uint64_t value;
    HANDLE event;
  };
  std::vector<waiter> _waiters;
};

class ID3D12CommandQueue : public pl_d3d12_object {
 public:
  D3D12_COMMAND_QUEUE_DESC GetDesc() const { return _desc; }
  HRESULT Signal(ID3D12Fence* fence, uint64_t value);

 private:
  friend class ID3D12Device;
  D3D12_COMMAND_QUEUE_DESC _desc{};
};

class ID3D12Device : public pl_d3d12_object {
 public:
  HRESULT CreateCommandQueue(const D3D12_COMMAND_QUEUE_DESC* desc, ID3D12CommandQueue** out);
  HRESULT CreateFence(uint64_t initial, D3D12_FENCE_FLAGS flags, ID3D12Fence** out);
  // The adapter is the software one.
  bool is_software() const { return true; }
};

// adapter must be null (the software adapter); the level at most 12_0.
HRESULT D3D12CreateDevice(void* adapter, D3D_FEATURE_LEVEL minimum_level, ID3D12Device** out);

class IDXGISwapChain3 : public pl_d3d12_object {
 public:
  ~IDXGISwapChain3() override;
  HRESULT GetBuffer(UINT index, ID3D12Resource** out);
  UINT GetCurrentBackBufferIndex() const { return _current; }
  HRESULT Present(UINT sync_interval, UINT flags);
  HRESULT ResizeBuffers(UINT count, UINT width, UINT height, DXGI_FORMAT format, UINT flags);
  DXGI_SWAP_CHAIN_DESC1 desc() const { return _desc; }
  // The same object as the newer interface (a new reference).
  HRESULT QueryInterface(IDXGISwapChain3** out) {
    if (!out) return E_POINTER;
    AddRef();
    *out = this;
    return S_OK;
  }
  int presents() const { return _presents; }

 private:
  friend class IDXGIFactory4;
  HRESULT make_buffers(UINT count, UINT width, UINT height, DXGI_FORMAT format);
  HWND _window = nullptr;
  DXGI_SWAP_CHAIN_DESC1 _desc{};
  std::vector<ID3D12Resource*> _buffers;
  UINT _current = 0;
  int _presents = 0;
};
using IDXGISwapChain1 = IDXGISwapChain3;

class IDXGIFactory4 : public pl_d3d12_object {
 public:
  HRESULT CreateSwapChainForHwnd(ID3D12CommandQueue* queue, HWND window, const DXGI_SWAP_CHAIN_DESC1* desc,
                                 const void* fullscreen_desc, void* output, IDXGISwapChain1** out);
  HRESULT MakeWindowAssociation(HWND window, UINT flags);
  // The flags last associated with the window (0 when none).
  static UINT window_association(HWND window);
};

HRESULT CreateDXGIFactory2(UINT flags, IDXGIFactory4** out);
