#include "engine/tool/tl_lzf.h"

#include <cerrno>
#include <cstring>

#include "engine/tool/tl_array.h"

namespace tool {

namespace {

constexpr uint32_t hash_slots = 32768;  // entries of the position table
constexpr uint32_t max_literal = 32;    // bytes of one literal run
constexpr uint32_t max_offset = 8192;   // reach of a back reference
constexpr uint32_t max_match = 264;     // bytes of the longest reference

// The table slot of the rolling hash (unsigned 32-bit arithmetic, wrapping).
inline uint32_t slot(uint32_t h) { return ((((h << 4) ^ h) >> 9) + h * 3) & (hash_slots - 1); }

} // namespace

uint32_t lzf_compress(const void* in_data, uint32_t in_length, void* out_data, uint32_t out_capacity) {
  if (in_length == 0) return 0;
  const uint8_t* const in = static_cast<const uint8_t*>(in_data);
  const uint8_t* const in_end = in + in_length;
  uint8_t* const out = static_cast<uint8_t*>(out_data);
  uint8_t* op = out;
  // Room left for output; a write must keep at least one byte of it.
  auto room = [&]() { return uint64_t(out_capacity) - uint64_t(op - out); };

  // The last position seen for each hash; null while a slot is empty. Fresh
  // (zeroed) for every call.
  array<const uint8_t*> table{int(hash_slots)};
  if (uint32_t(table.size()) != hash_slots) return 0;
  const uint8_t** const htab = table.head();

  uint32_t h = (uint32_t(in[0]) << 8) + (in_length > 1 ? in[1] : 0);
  const uint8_t* ip = in;
  const uint8_t* lit = in;  // the pending literals are [lit, ip)
  // Positions before hash_end have two bytes after them (a hash candidate);
  // a reference needs four after its start.
  const uint8_t* const hash_end = in_length > 2 ? in_end - 2 : in;
  const uint8_t* const match_end = in_length > 4 ? in_end - 4 : in;

  while (ip < hash_end) {
    h = (h << 8) + ip[2];
    const uint8_t** entry = htab + slot(h);
    const uint8_t* ref = *entry;
    *entry = ip;
    // A reference is taken only within reach, never to the first input
    // byte, with room for two literal positions after its shortest form,
    // and for three equal bytes.
    if (uintptr_t(ref) > uintptr_t(in) && ip < match_end && uint32_t(ip - ref - 1) < max_offset &&
        ref[0] == ip[0] && ref[1] == ip[1] && ref[2] == ip[2]) {
      const uint32_t off = uint32_t(ip - ref - 1);
      uint32_t maxlen = uint32_t(in_end - ip) - 2;
      if (maxlen > max_match) maxlen = max_match;
      uint32_t len = 3;
      // Eight bytes at a time while they lie before maxlen, then bytes.
      while (len + 8 <= maxlen) {
        uint64_t a, b;
        std::memcpy(&a, ref + len, 8);
        std::memcpy(&b, ip + len, 8);
        if (a != b) {
          len += uint32_t(__builtin_ctzll(a ^ b)) >> 3;
          goto matched;
        }
        len += 8;
      }
      while (len < maxlen && ref[len] == ip[len]) ++len;
    matched:
      const uint32_t nlit = uint32_t(ip - lit);
      if (uint64_t(nlit) + 4 >= room()) return 0;
      if (nlit) {
        *op++ = uint8_t(nlit - 1);
        std::memcpy(op, lit, nlit);
        op += nlit;
      }
      len -= 2;
      ++ip;
      if (len < 7) {
        *op++ = uint8_t((off >> 8) + (len << 5));
      } else {
        *op++ = uint8_t((off >> 8) + 0xE0);
        *op++ = uint8_t(len - 7);
      }
      *op++ = uint8_t(off);
      // Every position the reference covers enters the table.
      const uint8_t* const stop = ip + len + 1;
      const uint8_t* const hashed = stop < hash_end ? stop : hash_end;
      for (; ip < hashed; ++ip) {
        h = (h << 8) + ip[2];
        htab[slot(h)] = ip;
      }
      ip = stop;
      lit = ip;
      continue;
    }
    ++ip;
    if (ip - lit == max_literal) {
      if (max_literal + 1 >= room()) return 0;
      *op++ = uint8_t(max_literal - 1);
      std::memcpy(op, lit, max_literal);
      op += max_literal;
      lit = ip;
    }
  }
  // The last positions are literals.
  while (ip < in_end) {
    ++ip;
    if (ip - lit == max_literal) {
      if (max_literal + 1 >= room()) return 0;
      *op++ = uint8_t(max_literal - 1);
      std::memcpy(op, lit, max_literal);
      op += max_literal;
      lit = ip;
    }
  }
  if (const uint32_t nlit = uint32_t(ip - lit)) {
    if (uint64_t(nlit) + 1 >= room()) return 0;
    *op++ = uint8_t(nlit - 1);
    std::memcpy(op, lit, nlit);
    op += nlit;
  }
  return uint32_t(op - out);
}

uint32_t lzf_decompress(const void* in_data, uint32_t in_length, void* out_data, uint32_t out_capacity) {
  if (in_length == 0) return 0;
  const uint8_t* ip = static_cast<const uint8_t*>(in_data);
  const uint8_t* const in_end = ip + in_length;
  uint8_t* const out = static_cast<uint8_t*>(out_data);
  uint8_t* op = out;
  uint8_t* const out_end = out + out_capacity;

  while (op < out_end && ip < in_end) {
    const uint32_t ctl = *ip++;
    if (ctl < 32) {
      const uint32_t n = ctl + 1;
      if (uint32_t(out_end - op) < n) {
        errno = E2BIG;
        return 0;
      }
      if (uint32_t(in_end - ip) < n) {
        errno = EINVAL;  // the run is cut off by the end of the input
        return 0;
      }
      std::memcpy(op, ip, n);
      op += n;
      ip += n;
      continue;
    }
    uint32_t len = ctl >> 5;
    if (len == 7) {
      if (ip >= in_end) {
        errno = EINVAL;
        return 0;
      }
      len += *ip++;
    }
    if (ip >= in_end) {
      errno = EINVAL;
      return 0;
    }
    const uint32_t dist = ((ctl & 0x1F) << 8) + *ip++ + 1;
    len += 2;
    if (uint32_t(out_end - op) < len) {
      errno = E2BIG;
      return 0;
    }
    if (dist > uint32_t(op - out)) {
      errno = EINVAL;
      return 0;
    }
    const uint8_t* ref = op - dist;
    if (dist >= len) {
      std::memcpy(op, ref, len);  // source and target do not overlap
      op += len;
    } else {
      // Overlapping: each byte may be one this reference has just written.
      for (uint32_t i = 0; i < len; ++i) *op++ = *ref++;
    }
  }
  return uint32_t(op - out);
}

} // namespace tool
