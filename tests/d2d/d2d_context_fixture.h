// A device context of the Direct2D layer for the effect and geometry tests
// (WARP device, no target until a test sets one), with bitmaps made from
// pixel rows and images read back as pixels.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/tool/tl_com.h"
#include "platform/d2d/pl_d2d.h"
#include "platform/d2d/pl_d2d_effect.h"
#include "platform/d2d/pl_dxgi.h"

namespace d2d_test {

// Premultiplied bytes as one B8G8R8A8 word.
inline uint32_t px(int r, int g, int b, int a) {
  return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(a) << 24;
}

inline std::string text(uint32_t p) {
  return std::to_string((p >> 16) & 255) + "," + std::to_string((p >> 8) & 255) + "," + std::to_string(p & 255) + "," +
         std::to_string(p >> 24);
}

// An image's pixels with the place of its top left one.
struct pixels {
  bool ok = false;
  int x = 0, y = 0, width = 0, height = 0;
  std::vector<uint32_t> words;
  uint32_t at(int gx, int gy) const {
    const int lx = gx - x, ly = gy - y;
    return lx >= 0 && ly >= 0 && lx < width && ly < height ? words[size_t(ly * width + lx)] : 0;
  }
};

inline pixels pixels_of(ID2D1Image* image) {
  pixels r;
  platform::d2d::image_pixels pix;
  if (!platform::d2d::render_image(image, pix) || !pix.surface) return r;
  r.ok = true;
  r.x = pix.x;
  r.y = pix.y;
  r.width = cairo_image_surface_get_width(pix.surface);
  r.height = cairo_image_surface_get_height(pix.surface);
  cairo_surface_flush(pix.surface);
  const int stride = cairo_image_surface_get_stride(pix.surface);
  const unsigned char* data = cairo_image_surface_get_data(pix.surface);
  for (int yy = 0; yy < r.height; ++yy)
    for (int xx = 0; xx < r.width; ++xx) {
      uint32_t v;
      std::memcpy(&v, data + yy * stride + xx * 4, 4);
      r.words.push_back(v);
    }
  return r;
}

inline pixels output_pixels(ID2D1Effect* e) {
  com::asset<ID2D1Image> out;
  e->GetOutput(&out);
  return pixels_of(out.get());
}

class context_fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, ID2D1Factory1::iid, nullptr, factory.out()), S_OK);
    com::asset<ID3D11Device> d3d;
    ASSERT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0,
                                D3D11_SDK_VERSION, &d3d, nullptr, nullptr),
              S_OK);
    com::asset<IDXGIDevice> dxgi;
    ASSERT_EQ(d3d->QueryInterface(IDXGIDevice::iid, dxgi.out()), S_OK);
    com::asset<ID2D1Device> device;
    ASSERT_EQ(factory->CreateDevice(dxgi.get(), &device), S_OK);
    ASSERT_EQ(device->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &dc), S_OK);
  }

  // A bitmap of the pixels, `width` to a row (all of them by default).
  com::asset<ID2D1Image> image_of(const std::vector<uint32_t>& words, int width = 0,
                                  D2D1_BITMAP_OPTIONS options = D2D1_BITMAP_OPTIONS_NONE) {
    if (!width) width = int(words.size());
    const int height = int(words.size()) / width;
    const D2D1_BITMAP_PROPERTIES1 props{
        {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96, options, nullptr};
    com::asset<ID2D1Bitmap1> b;
    EXPECT_EQ(dc->CreateBitmap(D2D1_SIZE_U{UINT32(width), UINT32(height)}, words.data(), UINT32(width * 4), props, &b),
              S_OK);
    return com::asset<ID2D1Image>(b.get());
  }
  // A clear target bitmap, set as the context's target.
  com::asset<ID2D1Bitmap1> target_of(UINT32 width, UINT32 height) {
    const D2D1_BITMAP_PROPERTIES1 props{
        {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96, D2D1_BITMAP_OPTIONS_TARGET, nullptr};
    com::asset<ID2D1Bitmap1> t;
    EXPECT_EQ(dc->CreateBitmap(D2D1_SIZE_U{width, height}, nullptr, 0, props, &t), S_OK);
    dc->SetTarget(t.get());
    return t;
  }

  com::asset<ID2D1Factory1> factory;
  com::asset<ID2D1DeviceContext> dc;
};

}  // namespace d2d_test
