// Message digests over bytes: MD5 (RFC 1321), the reflected CRC-32 of zip,
// gzip and PNG, and the hexadecimal text of a digest.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace tool {

// --- MD5 ----------------------------------------------------------------------------
// The working state of one MD5 computation: a plain record, allocated by the
// caller or on the stack.
struct md5_context {
  uint32_t lo;          // bytes hashed so far, modulo 2^29
  uint32_t hi;          // bytes hashed so far divided by 2^29
  uint32_t a, b, c, d;  // chaining state
  uint8_t buffer[64];   // the current partial block
  uint32_t block[16];   // the current block as little-endian words
};
static_assert(sizeof(md5_context) == 152);

// A digest: 16 bytes in the order RFC 1321 prints them.
struct md5_digest {
  uint8_t bytes[16];
  bool operator==(const md5_digest& o) const;
};

// Sets the chaining state to RFC 1321's initial words and the counts to 0.
void md5_init(md5_context* ctx);
// Hashes `length` bytes; any length, in any number of calls.
void md5_update(md5_context* ctx, const void* data, size_t length);
// Pads, appends the bit length, writes the digest into result and wipes
// the whole context.
void md5_final(uint8_t result[16], md5_context* ctx);

// An owner of one heap-allocated context, initialised on construction.
class md5 {
 public:
  md5();
  ~md5();
  md5(const md5&) = delete;
  md5& operator=(const md5&) = delete;

  void update(const void* data, size_t length) { md5_update(_ctx, data, length); }
  // The digest of everything hashed; the context is wiped afterwards.
  md5_digest final();

 private:
  md5_context* _ctx;
};

// The digest of one buffer.
md5_digest md5_of(const void* data, size_t length);
// 32 lower-case hexadecimal digits, two per byte, high nibble first.
string md5_hex(const md5_digest& digest);

// --- CRC-32 -------------------------------------------------------------------------
// The CRC-32 of the bytes (start value all ones, final complement); 0 for
// no bytes.
uint32_t crc32(slice<uint8_t> bytes);

namespace detail {
// One byte into a running (uncomplemented) CRC-32 register.
uint32_t crc32_step(uint32_t reg, uint8_t byte);
}  // namespace detail

}  // namespace tool
