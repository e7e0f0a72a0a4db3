#include "engine/gool/gool_exif_reader.h"

#include <cstring>

namespace gool {

namespace {

// The TIFF data of one APP1 segment: the bytes, how long the segment says
// they are (which may be more or less than what is there), the byte order.
struct tiff_data {
  const uint8_t* start;
  int64_t length;     // the segment length - 8; negative for a short segment
  int64_t available;  // what the data really hold from `start`
  bool little;

  // Whether `size` bytes at `offset` lie within the TIFF data.
  bool holds(int64_t offset, int64_t size) const {
    return offset >= 0 && size >= 0 && offset + size <= length && offset + size <= available;
  }
  uint64_t get(int64_t offset, int bytes) const {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) {
      const uint64_t b = start[offset + i];
      v |= little ? b << (8 * i) : b << (8 * (bytes - 1 - i));
    }
    return v;
  }
  uint32_t u16(int64_t offset) const { return uint32_t(get(offset, 2)); }
  uint32_t u32(int64_t offset) const { return uint32_t(get(offset, 4)); }
};

// Bytes per value, by type (0-12).
constexpr int type_size[13] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};

enum : uint32_t {
  TAG_ORIENTATION = 0x112,
  TAG_EXIF_IFD = 0x8769,
  TAG_INTEROP_IFD = 0xA005,
};

// The first value of an entry as a number; 100 (no orientation) for the
// types that hold no number.
double value_of(const tiff_data& t, int64_t at, uint32_t type) {
  switch (type) {
    case 1: return double(uint8_t(t.get(at, 1)));
    case 6: return double(int8_t(uint8_t(t.get(at, 1))));
    case 3: return double(uint16_t(t.get(at, 2)));
    case 8: return double(int16_t(uint16_t(t.get(at, 2))));
    case 4: return double(uint32_t(t.get(at, 4)));
    case 9: return double(int32_t(uint32_t(t.get(at, 4))));
    case 5:
    case 10: {
      const int32_t num = int32_t(uint32_t(t.get(at, 4)));
      const int32_t den = int32_t(uint32_t(t.get(at + 4, 4)));
      return den == 0 ? 0.0 : double(num) / double(den);
    }
    case 11: {
      const uint32_t bits = uint32_t(t.get(at, 4));
      float f;
      std::memcpy(&f, &bits, 4);
      return double(f);
    }
    case 12: {
      const uint64_t bits = t.get(at, 8);
      double d;
      std::memcpy(&d, &bits, 8);
      return d;
    }
    default: return 100.0;
  }
}

struct walk {
  const tiff_data& tiff;
  int& orientation;
  int seen = 0;  // Orientation tags read
  int directories = 0;

  void read_directory(int64_t at, int depth) {
    if (depth > exif_reader::max_depth || ++directories > exif_reader::max_directories) return;
    if (!tiff.holds(at, 2)) return;
    const uint32_t count = tiff.u16(at);
    for (uint32_t i = 0; i < count; ++i) {
      const int64_t e = at + 2 + int64_t(i) * 12;
      if (!tiff.holds(e, 12)) return;
      const uint32_t tag = tiff.u16(e), type = tiff.u16(e + 2), n = tiff.u32(e + 4);
      if (type > 12 || n > 65536) continue;
      const int64_t size = int64_t(n) * type_size[type];
      int64_t value_at = e + 8;
      if (size > 4) {
        value_at = tiff.u32(e + 8);
        if (!tiff.holds(value_at, size)) continue;
      }
      if (tag == TAG_ORIENTATION) {
        if (seen >= 2) continue;
        if (seen == 0) {
          // Truncated toward zero; anything outside 0-8 (a NaN included)
          // is no orientation.
          // (A count of 0 leaves no value of the wider types to read.)
          const double v = tiff.holds(value_at, type_size[type]) ? value_of(tiff, value_at, type) : 100.0;
          orientation = v > -1 && v < 9 ? int(v) : 0;
        }
        if (orientation < 0 || orientation > 8) orientation = 0;
        ++seen;
      } else if (tag == TAG_EXIF_IFD || tag == TAG_INTEROP_IFD) {
        const int64_t sub = tiff.u32(e + 8);
        if (sub < tiff.length) read_directory(sub, depth + 1);
      }
    }
  }
};

void parse_app1(const uint8_t* payload, int64_t payload_length, int64_t segment_length, int& orientation) {
  if (payload_length < 14) return;  // too short for the TIFF header
  tiff_data tiff{payload + 6, segment_length - 8, payload_length - 6, payload[6] == 'I' && payload[7] == 'I'};
  const int64_t ifd0 = tiff.u32(4);
  if (!((ifd0 >= 8 && ifd0 <= 16) || (ifd0 >= 16 && ifd0 <= segment_length - 16))) return;
  walk w{tiff, orientation};
  w.read_directory(ifd0, 0);
}

}  // namespace

bool exif_reader::orientation(tool::slice<uint8_t> bytes, int& orientation) {
  orientation = 0;
  // What was read before the walk failed is not an answer.
  if (!walk_segments(bytes, orientation)) {
    orientation = 0;
    return false;
  }
  return true;
}

bool exif_reader::walk_segments(tool::slice<uint8_t> bytes, int& orientation) {
  const uint8_t* p = bytes.start;
  const uint8_t* end = bytes.start + bytes.length;
  if (bytes.length < 2 || p[0] != 0xFF || p[1] != 0xD8) return false;
  p += 2;
  for (;;) {
    // The next marker: a byte other than 0xFF after a 0xFF.
    uint8_t prev = 0, marker = 0;
    for (;;) {
      if (p >= end) return false;
      const uint8_t b = *p++;
      if (prev == 0xFF && b != 0xFF) {
        marker = b;
        break;
      }
      prev = b;
    }
    if (end - p < 2) return false;
    const int64_t length = (int64_t(p[0]) << 8) | p[1];
    p += 2;
    if (length < 2 || end - p < length - 2) return false;
    const uint8_t* payload = p;
    p += length - 2;
    switch (marker) {
      case 0xD9: return false;  // the end of the image before its scan
      case 0xDA: return true;   // the start of the scan
      case 0xE1:
        if (length - 2 >= 4 && std::memcmp(payload, "Exif", 4) == 0)
          parse_app1(payload, length - 2, length, orientation);
        break;
      default: break;
    }
  }
}

}  // namespace gool
