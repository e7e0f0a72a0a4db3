// Test support: a progressive JPEG of as many scans as a test asks for,
// written by libjpeg itself (cjpeg reads at most 100 scans from a script):
// a grey w x h picture, its DC and each of its first `bands` AC
// coefficients sent in eleven scans of successive approximation (bits 10
// down to 0, as far as an 8-bit picture goes), so 11 x (bands + 1) scans
// in all, every one valid. And the same file with its last scan sent again
// and again, as a hostile file does: the library reads each copy over the
// whole picture.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace dravin_test {

inline constexpr int scans_a_band = 11;

inline std::vector<uint8_t> progressive_jpeg(int w, int h, int bands) {
  std::vector<jpeg_scan_info> script;
  for (int k = 0; k <= bands; ++k) {
    jpeg_scan_info first{};
    first.comps_in_scan = 1;
    first.component_index[0] = 0;
    first.Ss = k;
    first.Se = k;
    first.Ah = 0;
    first.Al = 10;
    script.push_back(first);
    for (int a = 10; a >= 1; --a) {
      jpeg_scan_info refine = first;
      refine.Ah = a;
      refine.Al = a - 1;
      script.push_back(refine);
    }
  }
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = JDIMENSION(w);
  c.image_height = JDIMENSION(h);
  c.input_components = 1;
  c.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  c.scan_info = script.data();
  c.num_scans = int(script.size());
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(w));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) row[size_t(x)] = uint8_t((x * 7 + y * 3) & 0xFF);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

// The JPEG with its last scan (from its SOS marker to the end of image)
// repeated to `copies` in all.
inline std::vector<uint8_t> repeat_last_scan(const std::vector<uint8_t>& jpg, int copies) {
  size_t last = 0;
  for (size_t i = 0; i + 1 < jpg.size(); ++i)
    if (jpg[i] == 0xFF && jpg[i + 1] == 0xDA) last = i;
  if (!last || jpg.size() < 2) return jpg;
  const size_t end = jpg.size() - 2;  // the EOI marker
  std::vector<uint8_t> out(jpg.begin(), jpg.begin() + ptrdiff_t(last));
  for (int c = 0; c < copies; ++c) out.insert(out.end(), jpg.begin() + ptrdiff_t(last), jpg.begin() + ptrdiff_t(end));
  out.push_back(0xFF);
  out.push_back(0xD9);
  return out;
}

}  // namespace dravin_test
