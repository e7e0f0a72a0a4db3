// Test support for the Direct2D graphics: the layer's factory, and two
// kinds of surface to draw on and read back:
//
//   pixels_canvas  an engine bitmap drawn through the raw-bits graphics
//                  (a DC render target over a DIB); read after finish()
//                  hands the drawing back
//   device_canvas  a device context over a target bitmap of the layer's
//                  software device, wrapped in a surface graphics, so that
//                  the device-context roads (filtered layers) are open;
//                  read back through a CPU-readable copy
#pragma once

#include <cstdlib>
#include <string>

#include "engine/d2d/d2d_bitmap_graphics.h"
#include "engine/gool/gool_bitmap.h"
#include "platform/d2d/pl_d2d.h"
#include "platform/d2d/pl_dxgi.h"

namespace d2d_test {

inline com::asset<ID2D1Factory1> make_factory() {
  com::asset<ID2D1Factory1> f;
  D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, ID2D1Factory1::iid, nullptr, f.out());
  return f;
}

// A Direct2D device of the factory over the layer's WARP device; empty
// when any step fails.
inline com::asset<ID2D1Device> warp_device(ID2D1Factory1* f) {
  com::asset<ID2D1Device> device;
  com::asset<ID3D11Device> d3d;
  if (FAILED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0,
                               D3D11_SDK_VERSION, &d3d, nullptr, nullptr)))
    return device;
  com::asset<IDXGIDevice> dxgi;
  if (FAILED(d3d->QueryInterface(IDXGIDevice::iid, dxgi.out()))) return device;
  if (FAILED(f->CreateDevice(dxgi.get(), &device))) device.reset();
  return device;
}

inline std::string png_dir() {
  const char* dir = std::getenv("DRAVIN_TEST_PNG_DIR");
  if (!dir) dir = std::getenv("TMPDIR");
  return dir ? dir : "/tmp";
}

// Premultiplied b, g, r, a of a pixel.
inline std::string text(gool::argb c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

class pixels_canvas {
 public:
  pixels_canvas(ID2D1Factory* f, int w, int h, gool::argb background = gool::argb(255, 255, 255, 255))
      : bitmap(new gool::bitmap(gool::sizei(w, h), true, true)) {
    gfx = d2d::draw_on_pixels(f, bitmap, background);
  }
  d2d::graphics* g() const { return gfx.ptr(); }
  // Hands the drawing back to the bitmap (the graphics is released).
  void finish() { gfx = nullptr; }
  gool::argb pixel(int x, int y) {
    finish();
    return bitmap->pixel(x, y);
  }

  tool::handle<gool::bitmap> bitmap;
  tool::handle<d2d::graphics> gfx;
};

class device_canvas {
 public:
  device_canvas(ID2D1Factory1* f, int w, int h) : width(w), height(h) {
    device = warp_device(f);
    if (!device) return;
    if (FAILED(device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &dc))) return;
    D2D1_BITMAP_PROPERTIES1 bp{};
    bp.pixelFormat = D2D1_PIXEL_FORMAT{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
    bp.dpiX = bp.dpiY = 96;
    bp.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
    if (FAILED(dc->CreateBitmap(D2D1_SIZE_U{UINT32(w), UINT32(h)}, nullptr, 0, &bp, &target))) return;
    dc->SetTarget(target.get());
    tool::handle<d2d::dx_surface_graphics> s = new d2d::dx_surface_graphics(true);
    s->set_target(dc.get());
    s->set_box(gool::recti(0, 0, w, h));
    gfx = s.ptr();
    dc->BeginDraw();
    const D2D1_COLOR_F white{1, 1, 1, 1};
    dc->Clear(&white);
  }
  d2d::graphics* g() const { return gfx.ptr(); }
  // Ends the frame (once) and answers its result.
  HRESULT end() {
    if (ended) return S_OK;
    ended = true;
    gfx->unwind();
    return dc->EndDraw(nullptr, nullptr);
  }
  gool::argb pixel(int x, int y) {
    end();
    if (!copy) {
      D2D1_BITMAP_PROPERTIES1 bp{};
      bp.pixelFormat = D2D1_PIXEL_FORMAT{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
      bp.dpiX = bp.dpiY = 96;
      bp.bitmapOptions = D2D1_BITMAP_OPTIONS(D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW);
      if (FAILED(dc->CreateBitmap(D2D1_SIZE_U{UINT32(width), UINT32(height)}, nullptr, 0, &bp, &copy)))
        return gool::argb::transparent();
      copy->CopyFromBitmap(nullptr, target.get(), nullptr);
    }
    D2D1_MAPPED_RECT m{};
    if (FAILED(copy->Map(D2D1_MAP_OPTIONS_READ, &m))) return gool::argb::transparent();
    const uint8_t* p = m.bits + size_t(y) * m.pitch + size_t(x) * 4;
    const gool::argb c(p[2], p[1], p[0], p[3]);
    copy->Unmap();
    return c;
  }
  bool ok() const { return bool(gfx); }

  int width, height;
  bool ended = false;
  com::asset<ID2D1Device> device;
  com::asset<ID2D1DeviceContext> dc;
  com::asset<ID2D1Bitmap1> target, copy;
  tool::handle<d2d::graphics> gfx;
};

}  // namespace d2d_test
