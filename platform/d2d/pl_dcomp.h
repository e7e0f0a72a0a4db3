// The DirectComposition area of the Direct2D layer: a desktop device whose
// targets show a tree of visuals on a window; a visual's content is a
// virtual surface drawn through a Direct2D device context. Commit shows
// what is committed: the root visual's surface (and its children's, at
// their offsets) is copied onto the window's surface.
//
// Every object is a counted COM object. Surfaces are B8G8R8A8_UNORM
// premultiplied (or alpha IGNORE) in memory.
#pragma once

#include <cstdint>

#include "platform/com/pl_com.h"
#include "platform/d2d/pl_dxgi.h"

struct IDCompositionVisual;

struct IDCompositionTarget : IUnknown {
  static constexpr GUID iid = {0x41d9b4fb, 0x44cc, 0x4dbe, {0x90, 0xcd, 0x16, 0x5a, 0x0c, 0xe9, 0x17, 0x57}};
  // Null takes the tree off the window.
  virtual HRESULT SetRoot(IDCompositionVisual* visual) = 0;
};

struct IDCompositionVisual : IUnknown {
  static constexpr GUID iid = {0xc755bbf0, 0xbbcc, 0x4dea, {0x9a, 0xc6, 0xcb, 0x4e, 0x46, 0xf0, 0xca, 0x22}};
  virtual HRESULT SetOffsetX(FLOAT x) = 0;
  virtual HRESULT SetOffsetY(FLOAT y) = 0;
  // A surface of the same device, or null.
  virtual HRESULT SetContent(IUnknown* content) = 0;
  virtual HRESULT AddVisual(IDCompositionVisual* visual, BOOL insert_above, IDCompositionVisual* reference) = 0;
  virtual HRESULT RemoveVisual(IDCompositionVisual* visual) = 0;
};
struct IDCompositionVisual2 : IDCompositionVisual {
  static constexpr GUID iid = {0xa6793cc3, 0x506c, 0x46e6, {0x90, 0x94, 0x34, 0x08, 0x94, 0xf2, 0xb9, 0x62}};
};

// Drawn between BeginDraw and EndDraw: BeginDraw gives a device context (or
// another interface the surface has) whose target is the update rectangle
// (null: the whole surface) and the offset at which that rectangle starts
// inside the context's target; D2DERR_WRONG_STATE inside a draw.
struct IDCompositionSurface : IUnknown {
  static constexpr GUID iid = {0xc40f8902, 0xc330, 0x4f8f, {0xbd, 0x23, 0xad, 0x57, 0xfc, 0x6d, 0x7b, 0x49}};
  virtual HRESULT BeginDraw(const RECT* update, REFIID riid, void** object, POINT* offset) = 0;
  virtual HRESULT EndDraw() = 0;
  virtual HRESULT SuspendDraw() = 0;
  virtual HRESULT ResumeDraw() = 0;
};
// A surface that can change size (the pixels inside both sizes stay).
struct IDCompositionVirtualSurface : IDCompositionSurface {
  static constexpr GUID iid = {0x8a2dd7c3, 0x0144, 0x4f7f, {0x83, 0xd4, 0x4f, 0xbe, 0xf2, 0xd4, 0x75, 0xba}};
  virtual HRESULT Resize(UINT width, UINT height) = 0;
  virtual HRESULT Trim(const RECT* rectangles, UINT count) = 0;
};

struct IDCompositionDevice2 : IUnknown {
  static constexpr GUID iid = {0x143477d4, 0x2ec0, 0x4933, {0xb1, 0xf0, 0xf4, 0xa0, 0x10, 0x47, 0x2b, 0x61}};
  // Shows the committed tree on every target's window.
  virtual HRESULT Commit() = 0;
  virtual HRESULT WaitForCommitCompletion() = 0;
  virtual HRESULT CreateVisual(IDCompositionVisual2** visual) = 0;
  // Format B8G8R8A8_UNORM; alpha PREMULTIPLIED or IGNORE.
  virtual HRESULT CreateVirtualSurface(UINT width, UINT height, DXGI_FORMAT format, DXGI_ALPHA_MODE alpha,
                                       IDCompositionVirtualSurface** surface) = 0;
};
struct IDCompositionDesktopDevice : IDCompositionDevice2 {
  static constexpr GUID iid = {0x6aff76eb, 0x361b, 0x49d1, {0x84, 0xaa, 0x63, 0x84, 0x01, 0x25, 0xd1, 0x73}};
  // One target per window (DCOMPOSITION_ERROR_WINDOW_ALREADY_COMPOSED for
  // a second).
  virtual HRESULT CreateTargetForHwnd(HWND window, BOOL topmost, IDCompositionTarget** target) = 0;
};

inline constexpr HRESULT DCOMPOSITION_ERROR_WINDOW_ALREADY_COMPOSED = HRESULT(0x88980800u);

// A device drawing through the Direct2D device given (null: a device of its
// own over the software device), asked for `riid`.
HRESULT DCompositionCreateDevice2(IUnknown* rendering_device, REFIID riid, void** device);
