// Test support: a swap chain for a window, as a host that draws with
// Direct3D makes it (the layer's software device, B8G8R8A8, two buffers).
#pragma once

#include "engine/tool/tl_com.h"
#include "platform/d2d/pl_dxgi.h"

namespace d2d_test {

// Empty when the layer refuses the device, the factory or the chain.
inline com::asset<IDXGISwapChain> software_swap_chain(HWND h, UINT width, UINT height) {
  com::asset<IDXGISwapChain> chain;
  com::asset<ID3D11Device> d3d;
  com::asset<IDXGIFactory2> dxgi;
  if (FAILED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0,
                               D3D11_SDK_VERSION, &d3d, nullptr, nullptr)) ||
      FAILED(CreateDXGIFactory1(IDXGIFactory2::iid, dxgi.out())))
    return chain;
  DXGI_SWAP_CHAIN_DESC1 desc{};
  desc.Width = width;
  desc.Height = height;
  desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  desc.SampleDesc.Count = 1;
  desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  desc.BufferCount = 2;
  desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
  dxgi->CreateSwapChainForHwnd(d3d.get(), h, &desc, nullptr, nullptr, &chain);
  return chain;
}

}  // namespace d2d_test
