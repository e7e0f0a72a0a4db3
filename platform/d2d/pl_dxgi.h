// The Direct3D 11 and DXGI area of the Direct2D layer: one software device
// ("WARP"; the "hardware" driver answers DXGI_ERROR_UNSUPPORTED unless a test
// entry offers it, pl_d2d_test.h), its DXGI device and adapter, surfaces in
// memory and swap chains whose buffers are shown on their window at Present.
//
// Every object is a counted COM object; QueryInterface answers the
// interfaces an object has (a Direct3D device is also its DXGI device).
// Surfaces are B8G8R8A8_UNORM premultiplied in memory, rows top first,
// 4 bytes a pixel.
#pragma once

#include <cstdint>

#include "platform/com/pl_com.h"
#include "platform/d2d/pl_d2d_types.h"

enum D3D_DRIVER_TYPE : int32_t {
  D3D_DRIVER_TYPE_UNKNOWN = 0,
  D3D_DRIVER_TYPE_HARDWARE = 1,
  D3D_DRIVER_TYPE_REFERENCE = 2,
  D3D_DRIVER_TYPE_NULL = 3,
  D3D_DRIVER_TYPE_SOFTWARE = 4,
  D3D_DRIVER_TYPE_WARP = 5,
};
inline constexpr UINT D3D11_CREATE_DEVICE_SINGLETHREADED = 0x1, D3D11_CREATE_DEVICE_DEBUG = 0x2,
                      D3D11_CREATE_DEVICE_BGRA_SUPPORT = 0x20;
inline constexpr UINT D3D11_SDK_VERSION = 7;

enum DXGI_ALPHA_MODE : int32_t {
  DXGI_ALPHA_MODE_UNSPECIFIED = 0,
  DXGI_ALPHA_MODE_PREMULTIPLIED = 1,
  DXGI_ALPHA_MODE_STRAIGHT = 2,
  DXGI_ALPHA_MODE_IGNORE = 3,
};
inline constexpr UINT DXGI_MAP_READ = 1, DXGI_MAP_WRITE = 2, DXGI_MAP_DISCARD = 4;
inline constexpr UINT DXGI_PRESENT_TEST = 1;

struct DXGI_ADAPTER_DESC {
  WCHAR Description[128];
  UINT VendorId;
  UINT DeviceId;
  UINT SubSysId;
  UINT Revision;
  size_t DedicatedVideoMemory;
  size_t DedicatedSystemMemory;
  size_t SharedSystemMemory;
  int64_t AdapterLuid;
};
struct DXGI_SURFACE_DESC {
  UINT Width;
  UINT Height;
  DXGI_FORMAT Format;
  DXGI_SAMPLE_DESC SampleDesc;
};
struct DXGI_MAPPED_RECT {
  int32_t Pitch;
  BYTE* pBits;
};

struct IDXGIObject : IUnknown {
  static constexpr GUID iid = {0xea961110, 0x9338, 0x4568, {0xbd, 0xd2, 0x51, 0x0d, 0x0e, 0x44, 0x13, 0xf6}};
  // The object that made this one, asked for `riid`.
  virtual HRESULT GetParent(REFIID riid, void** parent) = 0;
};

struct IDXGIDeviceSubObject : IDXGIObject {
  static constexpr GUID iid = {0x8322413c, 0x7031, 0x460d, {0xad, 0x41, 0xe7, 0x68, 0xf3, 0x9b, 0x30, 0xf0}};
  virtual HRESULT GetDevice(REFIID riid, void** device) = 0;
};

// The adapter of a device: its description is "WARP" for the software
// driver's, "hardware" for the one a test entry offers.
struct IDXGIAdapter : IDXGIObject {
  static constexpr GUID iid = {0x2fd4f6cc, 0xae35, 0x4d9c, {0xbf, 0x1e, 0xcf, 0x9c, 0xef, 0x77, 0x46, 0xaa}};
  virtual HRESULT GetDesc(DXGI_ADAPTER_DESC* desc) = 0;
};

// Pixels in memory (a swap chain's buffer, a target bitmap's surface).
struct IDXGISurface : IDXGIDeviceSubObject {
  static constexpr GUID iid = {0x89590257, 0x96d5, 0x4adb, {0x9f, 0xe1, 0x0c, 0x63, 0x07, 0x23, 0x55, 0xa3}};
  virtual HRESULT GetDesc(DXGI_SURFACE_DESC* desc) = 0;
  // DXGI_MAP_READ and/or WRITE; one map at a time (DXGI_ERROR_INVALID_CALL
  // otherwise).
  virtual HRESULT Map(DXGI_MAPPED_RECT* mapped, UINT flags) = 0;
  virtual HRESULT Unmap() = 0;
};

struct IDXGIDevice : IDXGIObject {
  static constexpr GUID iid = {0xd3591de7, 0x77be, 0x4687, {0xa0, 0x58, 0x38, 0x49, 0x61, 0xf0, 0x66, 0x6e}};
  virtual HRESULT GetAdapter(IDXGIAdapter** adapter) = 0;
  virtual HRESULT SetGPUThreadPriority(int priority) = 0;
  virtual HRESULT GetGPUThreadPriority(int* priority) = 0;
};
struct IDXGIDevice1 : IDXGIDevice {
  static constexpr GUID iid = {0xffd7041d, 0x66b8, 0x40e5, {0xba, 0x32, 0x15, 0x45, 0x84, 0xbf, 0xc3, 0x63}};
  virtual HRESULT SetMaximumFrameLatency(UINT latency) = 0;
  virtual HRESULT GetMaximumFrameLatency(UINT* latency) = 0;
};
struct IDXGIDevice2 : IDXGIDevice1 {
  static constexpr GUID iid = {0xe2950997, 0x3fc9, 0x4423, {0xa5, 0xbb, 0x96, 0xc8, 0xa2, 0x62, 0x46, 0x9b}};
};
struct IDXGIDevice3 : IDXGIDevice2 {
  static constexpr GUID iid = {0x797fdf6d, 0xc560, 0x4bda, {0xa4, 0x80, 0x61, 0xef, 0x38, 0x80, 0x12, 0xd5}};
  // Frees what the device keeps between frames (nothing is kept here).
  virtual void Trim() = 0;
};

// Buffers in memory shown on a window: Present copies the current back
// buffer onto the window's surface; GetBuffer(0) is that buffer.
struct IDXGISwapChain : IDXGIDeviceSubObject {
  static constexpr GUID iid = {0xa881f3b9, 0x7a46, 0x4d66, {0x88, 0x38, 0xfd, 0x75, 0xaa, 0x76, 0xfd, 0x20}};
  // Sync interval and flags accepted (DXGI_PRESENT_TEST shows nothing).
  virtual HRESULT Present(UINT sync_interval, UINT flags) = 0;
  // Buffer 0 (the back buffer), asked for `riid` (IDXGISurface);
  // DXGI_ERROR_INVALID_CALL for another index.
  virtual HRESULT GetBuffer(UINT index, REFIID riid, void** surface) = 0;
  virtual HRESULT GetDesc1(DXGI_SWAP_CHAIN_DESC1* desc) = 0;
  // A width or height of 0 takes the window's client size; refused
  // (DXGI_ERROR_INVALID_CALL) while a buffer is held outside the chain.
  virtual HRESULT ResizeBuffers(UINT count, UINT width, UINT height, DXGI_FORMAT format, UINT flags) = 0;
  virtual HRESULT GetHwnd(HWND* window) = 0;
};

struct IDXGIFactory : IDXGIObject {
  static constexpr GUID iid = {0xc295540b, 0xf0ff, 0x4423, {0x80, 0x0c, 0x58, 0xdc, 0x1d, 0x28, 0xa7, 0x12}};
  // Adapter 0 is the software adapter; DXGI_ERROR_NOT_FOUND past it.
  virtual HRESULT EnumAdapters(UINT index, IDXGIAdapter** adapter) = 0;
  virtual HRESULT MakeWindowAssociation(HWND window, UINT flags) = 0;
  virtual HRESULT GetWindowAssociation(HWND* window) = 0;
};
struct IDXGIFactory1 : IDXGIFactory {
  static constexpr GUID iid = {0xaed45614, 0xaa89, 0x481e, {0xa5, 0x8b, 0x42, 0x87, 0xa8, 0x35, 0xe0, 0x0b}};
};
struct IDXGIFactory2 : IDXGIFactory1 {
  static constexpr GUID iid = {0x4490de9d, 0xf20c, 0x4bd9, {0x9b, 0xbe, 0x0f, 0xad, 0x6a, 0xe3, 0x94, 0x8c}};
  // A swap chain of the device (this layer's Direct3D device) on the window:
  // 1 to 16 buffers of B8G8R8A8_UNORM; a width or height of 0 takes the
  // client size. E_INVALIDARG for another format or device.
  virtual HRESULT CreateSwapChainForHwnd(IUnknown* device, HWND window, const DXGI_SWAP_CHAIN_DESC1* desc,
                                         const void* fullscreen_desc, void* restrict_output,
                                         IDXGISwapChain** swap_chain) = 0;
};

struct ID3D11DeviceContext : IUnknown {
  static constexpr GUID iid = {0xc9e0625b, 0x0e50, 0x493d, {0x8f, 0xdb, 0x06, 0x40, 0x61, 0xa7, 0xf6, 0xd4}};
  virtual void Flush() = 0;
  virtual void ClearState() = 0;
};

// The Direct3D device: its DXGI device through QueryInterface
// (IDXGIDevice .. IDXGIDevice3).
struct ID3D11Device : IUnknown {
  static constexpr GUID iid = {0xb0ecc7de, 0xb327, 0x4e40, {0xb0, 0x3d, 0xf3, 0xce, 0x8f, 0x42, 0x2e, 0xaf}};
  virtual D3D_FEATURE_LEVEL GetFeatureLevel() = 0;
  virtual UINT GetCreationFlags() = 0;
  virtual void GetImmediateContext(ID3D11DeviceContext** context) = 0;
};

// adapter null with a driver type, or an adapter (the software one) with
// D3D_DRIVER_TYPE_UNKNOWN; software module null; feature levels null (the
// default) or a list holding 11_0; sdk D3D11_SDK_VERSION (E_INVALIDARG
// otherwise).
// HARDWARE answers DXGI_ERROR_UNSUPPORTED unless a test entry offers it;
// WARP always makes a device. Every out pointer may be null.
HRESULT D3D11CreateDevice(IDXGIAdapter* adapter, D3D_DRIVER_TYPE driver, HMODULE software, UINT flags,
                          const D3D_FEATURE_LEVEL* levels, UINT level_count, UINT sdk_version, ID3D11Device** device,
                          D3D_FEATURE_LEVEL* level, ID3D11DeviceContext** context);

// A DXGI factory asked for `riid` (IDXGIFactory, 1 or 2).
HRESULT CreateDXGIFactory1(REFIID riid, void** factory);
