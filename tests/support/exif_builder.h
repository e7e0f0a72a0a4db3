// Test support: EXIF data and the JPEG framing around it, for the EXIF
// reader's tests and fuzz corpus.
//
// exif_builder writes a TIFF structure in either byte order: IFD0, the Exif
// sub-directory and the Interoperability sub-directory (the pointers to the
// two are added when they have entries), each entry's value inline when it
// fits in four bytes, else in a data area after the directories. Values are
// given as raw bytes already in the file's order (use the put helpers), so
// that a test can also write what no encoder would.
// jpeg_frame puts segments between a JPEG's start marker and a start of
// scan.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace dravin_test {

class exif_builder {
 public:
  enum dir_t { IFD0 = 0, EXIF = 1, INTEROP = 2 };
  explicit exif_builder(bool little) : _little(little) {}

  exif_builder& entry(int dir, uint16_t tag, uint16_t type, uint32_t count, const std::vector<uint8_t>& value) {
    _dirs[dir].push_back(item{tag, type, count, value});
    return *this;
  }
  // The common case: Orientation as one SHORT.
  exif_builder& orientation(int dir, uint16_t v) { return entry(dir, 0x112, 3, 1, u16(v)); }

  std::vector<uint8_t> u16(uint32_t v) const { return bytes_of(v, 2); }
  std::vector<uint8_t> u32(uint32_t v) const { return bytes_of(v, 4); }
  std::vector<uint8_t> f32(float f) const {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return bytes_of(b, 4);
  }
  std::vector<uint8_t> f64(double d) const {
    uint64_t b;
    std::memcpy(&b, &d, 8);
    return bytes_of(b, 8);
  }

  // The TIFF data: header, IFD0, Exif, Interop, then the data area.
  std::vector<uint8_t> tiff() const {
    std::vector<std::vector<item>> dirs = {_dirs[0], _dirs[1], _dirs[2]};
    if (!dirs[2].empty()) dirs[1].push_back(item{0xA005, 4, 1, {}});
    if (!dirs[1].empty()) dirs[0].push_back(item{0x8769, 4, 1, {}});
    uint32_t at = 8, offsets[3] = {0, 0, 0};
    for (int d = 0; d < 3; ++d)
      if (d == 0 || !dirs[size_t(d)].empty()) {
        offsets[d] = at;
        at += 2 + 12 * uint32_t(dirs[size_t(d)].size()) + 4;
      }
    std::vector<uint8_t> out = _little ? std::vector<uint8_t>{'I', 'I', 42, 0} : std::vector<uint8_t>{'M', 'M', 0, 42};
    append(out, u32(8));
    std::vector<uint8_t> data;
    for (int d = 0; d < 3; ++d) {
      if (d != 0 && dirs[size_t(d)].empty()) continue;
      append(out, u16(uint32_t(dirs[size_t(d)].size())));
      for (const item& e : dirs[size_t(d)]) {
        append(out, u16(e.tag));
        append(out, u16(e.type));
        append(out, u32(e.count));
        std::vector<uint8_t> v = e.value;
        if (e.tag == 0x8769 && v.empty()) v = u32(offsets[1]);
        if (e.tag == 0xA005 && v.empty()) v = u32(offsets[2]);
        if (v.size() <= 4) {
          v.resize(4, 0);
          append(out, v);
        } else {
          append(out, u32(at + uint32_t(data.size())));
          append(data, v);
        }
      }
      append(out, u32(0));
    }
    append(out, data);
    return out;
  }

  // An APP1 segment "Exif\0\0" + the TIFF data.
  std::vector<uint8_t> app1() const { return segment(0xE1, with_header(tiff())); }

  static std::vector<uint8_t> with_header(const std::vector<uint8_t>& tiff) {
    std::vector<uint8_t> p = {'E', 'x', 'i', 'f', 0, 0};
    append(p, tiff);
    return p;
  }
  static std::vector<uint8_t> segment(uint8_t marker, const std::vector<uint8_t>& payload) {
    const size_t n = payload.size() + 2;
    std::vector<uint8_t> s = {0xFF, marker, uint8_t(n >> 8), uint8_t(n)};
    append(s, payload);
    return s;
  }
  static void append(std::vector<uint8_t>& to, const std::vector<uint8_t>& v) {
    to.insert(to.end(), v.begin(), v.end());
  }

 private:
  struct item {
    uint16_t tag, type;
    uint32_t count;
    std::vector<uint8_t> value;
  };
  std::vector<uint8_t> bytes_of(uint64_t v, int n) const {
    std::vector<uint8_t> b(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) b[size_t(_little ? i : n - 1 - i)] = uint8_t(v >> (8 * i));
    return b;
  }
  bool _little;
  std::vector<item> _dirs[3];
};

// A JPEG's start marker, the segments, then a start of scan (with a short
// scan after it).
inline std::vector<uint8_t> jpeg_frame(const std::vector<std::vector<uint8_t>>& segments) {
  std::vector<uint8_t> j = {0xFF, 0xD8};
  for (const auto& s : segments) exif_builder::append(j, s);
  exif_builder::append(j, exif_builder::segment(0xDA, {1, 1, 0, 0, 63, 0}));
  exif_builder::append(j, {0x12, 0x34, 0xFF, 0xD9});
  return j;
}

}  // namespace dravin_test
