// The graphics a Direct2D window or popup draws through, one of four kinds
// bound to the native window:
//
//   window_graphics              an HWND render target on the window,
//                                presented at the end of each drawing
//   layered_window_graphics_hdc  a GDI-compatible DC render target over a
//                                32-bit DIB section that the window's
//                                layered update shows
//   window_direct_graphics       a device context drawing into a target
//                                bitmap, copied whole into a composition
//                                virtual surface shown on the window at the
//                                end of each frame (unwind), then committed
//   dx_window_graphics           a render target over buffer 0 of a swap
//                                chain the host supplies (and presents)
//
// Each reports a back-end code (backend_kind): 2 software, 3 hardware, 0 for
// the host's swap chain. The window begins and ends drawing on the target;
// after a successful end it calls unwind, which is where the composition
// graphics presents.
//
// Sizes follow the window: the HWND target ignores empty or unchanged
// sizes, the layered graphics keeps its DIB and target while the size is
// unchanged, the composition graphics only grows (shrinking costs nothing;
// growth in either direction re-creates surface and bitmap at exactly the
// new size). Client sizes are bounded as pictures are (picture_bytes).
//
// Factories answer null on failure (the layered one never does); none
// reports anything but the layered target's creation.
#pragma once

#include <memory>

#include "engine/d2d/d2d_graphics.h"
#include "engine/html/view/html_window.h"
#include "platform/d2d/pl_dcomp.h"
#include "platform/d2d/pl_dxgi.h"

namespace d2d {

// From this platform version code on, frames present through composition.
constexpr int composition_version_code = 340;
inline bool frames_use_composition(int version_code) { return version_code >= composition_version_code; }

class window_graphics : public graphics {
 public:
  static tool::handle<window_graphics> create(ID2D1Factory* f, html::iwindow* w, bool transparent, int mode);
  // Resizes the HWND target to a size that is not empty and differs from
  // the last one; the box follows in every case.
  virtual void resize(sizei size);
  int backend_kind() const override { return kind; }

  int kind = BACKEND_WARP;
  sizei target_size;

 protected:
  explicit window_graphics(bool transparent) : graphics(transparent) {}
};

class layered_window_graphics_hdc : public window_graphics {
 public:
  static tool::handle<layered_window_graphics_hdc> create(ID2D1Factory* f, html::iwindow* w, int mode);
  void resize(sizei size) override;
  int backend_kind() const override {
    return target_type == D2D1_RENDER_TARGET_TYPE_HARDWARE ? BACKEND_HARDWARE : BACKEND_WARP;
  }
  gool::dib32* bits() const { return dib.get(); }

  D2D1_RENDER_TARGET_TYPE target_type = D2D1_RENDER_TARGET_TYPE_SOFTWARE;

 private:
  layered_window_graphics_hdc(ID2D1Factory* f, int mode);
  com::asset<ID2D1Factory> factory_;
  std::unique_ptr<gool::dib32> dib;
};

class window_direct_graphics : public window_graphics {
 public:
  // `mode` and `layered` are accepted and not used; `graphics_mode` is the
  // process's back-end code, reported as the kind.
  static tool::handle<window_direct_graphics> create(ID2D1Device* device, IDCompositionDesktopDevice* composition,
                                                     int graphics_mode, html::iwindow* w, bool transparent, int mode,
                                                     bool layered);
  ~window_direct_graphics() override;
  // The base unwind, then the frame is copied into the surface and shown.
  void unwind() override;
  void resize(sizei size) override;
  void commit();

  com::asset<ID2D1Bitmap1> target_bitmap;
  com::asset<IDCompositionVirtualSurface> surface;
  com::asset<IDCompositionVisual2> dcomp_visual;
  com::asset<IDCompositionTarget> dcomp_target;
  com::asset<IDCompositionDesktopDevice> dcomp_device;

 private:
  explicit window_direct_graphics(bool transparent) : window_graphics(transparent) {}
  com::asset<ID2D1Bitmap1> make_target_bitmap(sizei size);
};

class dx_window_graphics : public graphics {
 public:
  static tool::handle<dx_window_graphics> create(ID2D1Factory* f, html::iwindow* w, IDXGISwapChain* chain);
  int backend_kind() const override { return kind; }
  int kind = BACKEND_NONE;

 private:
  dx_window_graphics() : graphics(true) {}
};

}  // namespace d2d
