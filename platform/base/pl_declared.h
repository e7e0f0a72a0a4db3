// Types that engine code names only in the signatures of optional platform
// functions: the windowing, accessibility, device, composition, graphics and
// printing functions that the engine binds at first use (mswin::func_proxy).
// This platform has none of those functions, so the types are declared and
// not defined. An area of the layer that comes to implement one of the
// functions defines its types here, keeping the names and, for the
// enumerations, the fixed underlying type `int`.
#pragma once

#include "platform/base/pl_types.h"

// The geometry records the windowing and GDI areas share (both fill them).
struct POINT {
  LONG x;
  LONG y;
};
struct SIZE {
  LONG cx;
  LONG cy;
};
struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

// Records passed by pointer.
struct INPUT_MESSAGE_SOURCE;
struct NOTIFYICONIDENTIFIER;
struct DEVMODEW;

// Interfaces passed by pointer.
struct IUnknown;
struct IBindCtx;
struct IStream;
struct IRawElementProviderSimple;
struct IDXGIAdapter;
struct ID3D11Device;
struct ID3D11DeviceContext;

// The desktop composition's records (platform/dwm implements its calls).
struct MARGINS {
  int cxLeftWidth;
  int cxRightWidth;
  int cyTopHeight;
  int cyBottomHeight;
};
// SetWindowCompositionAttribute's argument: an attribute number and its
// value's bytes.
struct WINDOWCOMPOSITIONATTRIBDATA {
  DWORD Attrib;
  void* pvData;
  size_t cbData;
};

// A device of a device information set (platform/setupapi).
struct SP_DEVINFO_DATA {
  DWORD cbSize;
  GUID ClassGuid;
  DWORD DevInst;
  uintptr_t Reserved;
};

// A record passed by value, so it is complete.
struct D2D_POINT_2F {
  float x;
  float y;
};

// The Direct2D records of the matrix helpers and the factory function
// (platform/d2d implements them): a 3x2 matrix for row vectors, and the
// factory's options.
struct D2D_MATRIX_3X2_F {
  float _11, _12;
  float _21, _22;
  float _31, _32;
};
enum D2D1_DEBUG_LEVEL : int {
  D2D1_DEBUG_LEVEL_NONE = 0,
  D2D1_DEBUG_LEVEL_ERROR = 1,
  D2D1_DEBUG_LEVEL_WARNING = 2,
  D2D1_DEBUG_LEVEL_INFORMATION = 3,
};
struct D2D1_FACTORY_OPTIONS {
  D2D1_DEBUG_LEVEL debugLevel;
};

// Enumerations passed by value.
enum MONITOR_DPI_TYPE : int;
enum D2D1_FACTORY_TYPE : int;
enum D3D_DRIVER_TYPE : int;
enum D3D_FEATURE_LEVEL : int;
enum DWRITE_FACTORY_TYPE : int;
enum EPrintTicketScope : int;

// The print-ticket provider handle.
struct HPTPROVIDER__;
typedef HPTPROVIDER__* HPTPROVIDER;
