// Explicit little- and big-endian reads and writes of the integers of
// external byte layouts (archives, zip records, image files). Bytes that leave the process are never
// produced or consumed by copying a struct.
#pragma once

#include <cstdint>

#include "engine/tool/tl_array.h"

namespace tool {

inline uint16_t get_le16(const uint8_t* p) { return uint16_t(p[0] | (uint32_t(p[1]) << 8)); }
inline uint32_t get_le32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t get_le64(const uint8_t* p) { return uint64_t(get_le32(p)) | (uint64_t(get_le32(p + 4)) << 32); }

inline void put_le16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
inline void put_le32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}
inline void put_le64(uint8_t* p, uint64_t v) {
  put_le32(p, uint32_t(v));
  put_le32(p + 4, uint32_t(v >> 32));
}

inline uint16_t get_be16(const uint8_t* p) { return uint16_t((uint32_t(p[0]) << 8) | p[1]); }
inline uint32_t get_be32(const uint8_t* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}
inline void put_be16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
inline void put_be32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v >> 24);
  p[1] = uint8_t(v >> 16);
  p[2] = uint8_t(v >> 8);
  p[3] = uint8_t(v);
}

// Appending forms, for records built field by field.
inline void push_le16(array<uint8_t>& a, uint16_t v) {
  uint8_t b[2];
  put_le16(b, v);
  a.push(b, 2);
}
inline void push_le32(array<uint8_t>& a, uint32_t v) {
  uint8_t b[4];
  put_le32(b, v);
  a.push(b, 4);
}
inline void push_be32(array<uint8_t>& a, uint32_t v) {
  uint8_t b[4];
  put_be32(b, v);
  a.push(b, 4);
}

}  // namespace tool
