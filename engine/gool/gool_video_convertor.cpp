#include "engine/gool/gool_video_convertor.h"

#include <cstring>
#include <new>

namespace gool {

namespace {

uint64_t dim_of(int v) { return v > 0 ? uint64_t(v) : 0; }

uint64_t half_up(int v) { return (dim_of(v) + 1) / 2; }

uint16_t word_at(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

}  // namespace

frame_layout frame_layout::dib(int width, int dib_height, int pixel_bytes) {
  frame_layout l;
  const uint64_t row = dim_of(width) * uint64_t(pixel_bytes > 0 ? pixel_bytes : 0);
  const uint64_t padded = (row + 3) & ~uint64_t(3);
  l.stride = padded > UINT32_MAX ? UINT32_MAX : uint32_t(padded);
  l.bottom_up = dib_height > 0;
  return l;
}

yv_base_converter::yv_base_converter(int width, int height) : color_space_converter(width, height) {
  for (int i = 0; i < 256; ++i) {
    cr_to_r[i] = (i - 128) * 104597;
    cb_to_b[i] = (i - 128) * 132201;
    cb_to_g[i] = (i - 128) * 25675;
    cr_to_g[i] = (i - 128) * 53279;
    y_to_rgb[i] = (i - 16) * 76309;
  }
  std::memset(clamp, 0, 384);
  for (int i = 0; i < 256; ++i) clamp[384 + i] = uint8_t(i);
  std::memset(clamp + 640, 255, 384);
  // The chroma planes of a 4:2:0 frame, rounded up for odd sizes.
  const uint64_t luma = dim_of(width) * dim_of(height);
  chroma1_offset = luma;
  chroma2_offset = luma + half_up(width) * half_up(height);
}

planar_420_converter::planar_420_converter(int width, int height, color_space code)
    : yv_base_converter(width, height), _code(code) {}

uint64_t planar_420_converter::frame_bytes() const {
  if (dim_of(width) == 0 || dim_of(height) == 0) return 0;
  return chroma2_offset + half_up(width) * half_up(height);
}

uint32_t planar_420_converter::convert(tool::slice<uint8_t> source, uint8_t* destination) {
  const uint64_t need = frame_bytes();
  if (need == 0 || source.length < need) return 0;
  const uint32_t w = uint32_t(width), h = uint32_t(height);
  const uint32_t cw = uint32_t(half_up(width));
  const uint8_t* luma = source.start;
  const uint8_t* cb_plane;
  const uint8_t* cr_plane;
  uint32_t chroma_step = 1;
  switch (_code) {
    case color_space::yv12:
      cr_plane = source.start + chroma1_offset;
      cb_plane = source.start + chroma2_offset;
      break;
    case color_space::nv12:
      cb_plane = source.start + chroma1_offset;
      cr_plane = cb_plane + 1;
      chroma_step = 2;
      break;
    default:
      cb_plane = source.start + chroma1_offset;
      cr_plane = source.start + chroma2_offset;
      break;
  }
  const uint64_t out_row = uint64_t(w) * 4;
  for (uint32_t r = 0; r < h; r += 2) {
    const bool two_rows = r + 1 < h;
    const uint64_t chroma_row = uint64_t(r / 2) * cw * chroma_step;
    const uint8_t* y0 = luma + uint64_t(r) * w;
    const uint8_t* y1 = y0 + w;
    uint8_t* d0 = destination + uint64_t(r) * out_row;
    uint8_t* d1 = d0 + out_row;
    for (uint32_t c = 0; c < w; c += 2) {
      const uint64_t at = chroma_row + uint64_t(c / 2) * chroma_step;
      const chroma_terms t = terms(cb_plane[at], cr_plane[at]);
      const bool two_cols = c + 1 < w;
      yuv_pixel(y0[c], t, d0 + uint64_t(c) * 4);
      if (two_cols) yuv_pixel(y0[c + 1], t, d0 + uint64_t(c + 1) * 4);
      if (two_rows) {
        yuv_pixel(y1[c], t, d1 + uint64_t(c) * 4);
        if (two_cols) yuv_pixel(y1[c + 1], t, d1 + uint64_t(c + 1) * 4);
      }
    }
  }
  return uint32_t(need);
}

uint64_t YUY2_space_converter::frame_bytes() const { return half_up(width) * 4 * dim_of(height); }

uint32_t YUY2_space_converter::convert(tool::slice<uint8_t> source, uint8_t* destination) {
  const uint64_t need = frame_bytes();
  if (need == 0 || source.length < need) return 0;
  const uint32_t w = uint32_t(width), h = uint32_t(height);
  const uint64_t in_row = half_up(width) * 4;
  for (uint32_t r = 0; r < h; ++r) {
    const uint8_t* s = source.start + uint64_t(r) * in_row;
    uint8_t* d = destination + uint64_t(r) * w * 4;
    for (uint32_t c = 0; c < w; c += 2, s += 4) {
      const chroma_terms t = terms(s[1], s[3]);
      yuv_pixel(s[0], t, d + uint64_t(c) * 4);
      if (c + 1 < w) yuv_pixel(s[2], t, d + uint64_t(c + 1) * 4);
    }
  }
  return uint32_t(need);
}

packed_rgb_converter::packed_rgb_converter(geom::size_t<int> s, int pixel_bytes, frame_layout layout)
    : color_space_converter(s.x, s.y), _layout(layout), _pixel_bytes(pixel_bytes) {
  const uint64_t tight = dim_of(width) * uint64_t(pixel_bytes);
  // A stride shorter than a row cannot hold it: rows are taken as packed.
  _stride = layout.stride >= tight ? layout.stride : tight;
}

uint64_t packed_rgb_converter::frame_bytes() const {
  const uint64_t rows = dim_of(height);
  const uint64_t row = dim_of(width) * uint64_t(_pixel_bytes);
  if (rows == 0 || row == 0) return 0;
  // The last row needs only its pixels, not the padding after it.
  return uint64_t(_stride) * (rows - 1) + row;
}

template <class F>
uint32_t packed_rgb_converter::walk(tool::slice<uint8_t> source, uint8_t* destination, F pixel) const {
  const uint64_t need = frame_bytes();
  if (need == 0 || source.length < need) return 0;
  const uint32_t w = uint32_t(width), h = uint32_t(height);
  for (uint32_t r = 0; r < h; ++r) {
    const uint32_t stored = _layout.bottom_up ? h - 1 - r : r;
    const uint8_t* s = source.start + uint64_t(stored) * _stride;
    uint8_t* d = destination + uint64_t(r) * w * 4;
    for (uint32_t c = 0; c < w; ++c, s += _pixel_bytes, d += 4) pixel(s, d);
  }
  return uint32_t(need);
}

uint32_t RGB24_space_converter::convert(tool::slice<uint8_t> source, uint8_t* destination) {
  return walk(source, destination, [](const uint8_t* s, uint8_t* d) {
    const uint32_t v = uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16 | 0xFF000000u;
    std::memcpy(d, &v, 4);
  });
}

uint32_t RGB555_space_converter::convert(tool::slice<uint8_t> source, uint8_t* destination) {
  return walk(source, destination, [](const uint8_t* s, uint8_t* d) {
    const uint16_t p = word_at(s);
    d[0] = uint8_t((p & 0x1F) << 3);
    d[1] = uint8_t((p & 0x3E0) >> 2);
    d[2] = uint8_t((p & 0x7C00) >> 7);
    d[3] = 255;
  });
}

uint32_t RGB565_space_converter::convert(tool::slice<uint8_t> source, uint8_t* destination) {
  return walk(source, destination, [](const uint8_t* s, uint8_t* d) {
    const uint16_t p = word_at(s);
    d[0] = uint8_t((p & 0x1F) << 3);
    d[1] = uint8_t((p & 0x7E0) >> 3);
    d[2] = uint8_t((p & 0xF800) >> 8);
    d[3] = 255;
  });
}

bool RGB32_space_converter::is_rgb32() const {
  return !_layout.bottom_up && row_stride() == uint64_t(dim_of(width)) * 4;
}

uint32_t RGB32_space_converter::convert(tool::slice<uint8_t> source, uint8_t* destination) {
  const uint64_t need = frame_bytes();
  if (need == 0 || source.length < need) return 0;
  if (is_rgb32()) {
    std::memcpy(destination, source.start, need);
    return uint32_t(need);
  }
  return walk(source, destination, [](const uint8_t* s, uint8_t* d) { std::memcpy(d, s, 4); });
}

color_space_converter* create_color_space_converter(color_space code, geom::size_t<int> size, frame_layout layout) {
  switch (code) {
    case color_space::yv12: return new (std::nothrow) YV12_space_converter(size);
    case color_space::iyuv: return new (std::nothrow) YUV420_space_converter(size);
    case color_space::nv12: return new (std::nothrow) NV12_space_converter(size);
    case color_space::yuy2: return new (std::nothrow) YUY2_space_converter(size);
    case color_space::rgb24: return new (std::nothrow) RGB24_space_converter(size, layout);
    case color_space::rgb555: return new (std::nothrow) RGB555_space_converter(size, layout);
    case color_space::rgb565: return new (std::nothrow) RGB565_space_converter(size, layout);
    case color_space::rgb32: return new (std::nothrow) RGB32_space_converter(size, layout);
    case color_space::bgr32: return new (std::nothrow) BGR32_space_converter(size);
    default: return new (std::nothrow) color_space_converter(size.x, size.y);
  }
}

uint64_t color_space_frame_bytes(color_space code, geom::size_t<int> size, frame_layout layout) {
  switch (code) {
    case color_space::yv12:
    case color_space::iyuv:
    case color_space::nv12: return planar_420_converter(size.x, size.y, code).frame_bytes();
    case color_space::yuy2: return YUY2_space_converter(size).frame_bytes();
    case color_space::rgb24: return RGB24_space_converter(size, layout).frame_bytes();
    case color_space::rgb555: return RGB555_space_converter(size, layout).frame_bytes();
    case color_space::rgb565: return RGB565_space_converter(size, layout).frame_bytes();
    case color_space::rgb32: return RGB32_space_converter(size, layout).frame_bytes();
    case color_space::bgr32: return dim_of(size.x) * dim_of(size.y) * 4;
    default: return 0;
  }
}

}  // namespace gool
