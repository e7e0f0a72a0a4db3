/*
 * Computes MD5 digests and CRC-32 checksums over byte buffers. MD5 works in steps on one context:
 * md5_init sets the state, md5_update gathers bytes into 64-byte blocks and gives each full one to
 * md5_transform, and md5_final pads the tail and wipes the context. The class md5 and md5_of wrap
 * these steps, on the heap and on the stack. The CRC needs no context: a table built at compile
 * time drives a single 32-bit register.
 */
#include "engine/tool/tl_digest.h"

#include <cstdlib>
#include <cstring>

#include "engine/tool/tl_endian.h"

namespace tool {

// --- MD5 ----------------------------------------------------------------------------
namespace {

// n must lie between 1 and 31, since a shift by 32 is undefined; the shifts table stays within 4
// to 23.
inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Picks bits without a branch: where x has a 1 the result takes y's bit, elsewhere z's. f_g does
// the same with z choosing x over y.
inline uint32_t f_f(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
inline uint32_t f_g(uint32_t x, uint32_t y, uint32_t z) { return y ^ (z & (x ^ y)); }
inline uint32_t f_h(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t f_i(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// T[i] = floor(2^32 * |sin(i + 1)|), the additive constants of the rounds.
constexpr uint32_t sine_table[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

constexpr int shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// One 64-byte block into the chaining state; the block's words are decoded
// into ctx->block first.
void md5_transform(md5_context* ctx, const uint8_t* p) {
  uint32_t* x = ctx->block;
  for (int i = 0; i < 16; ++i) x[i] = get_le32(p + 4 * i);
  uint32_t a = ctx->a, b = ctx->b, c = ctx->c, d = ctx->d;
  for (int i = 0; i < 64; ++i) {
    const int round = i >> 4;
    uint32_t f;
    int k;
    switch (round) {
      case 0:
        f = f_f(b, c, d);
        k = i;
        break;
      case 1:
        f = f_g(b, c, d);
        // Each round reads all 16 words once, in its own order. Round 1 starts at i = 16, so k =
        // 81 & 15 = 1, then 6, 11 and 0.
        k = (5 * i + 1) & 15;
        break;
      case 2:
        f = f_h(b, c, d);
        k = (3 * i + 5) & 15;
        break;
      default:
        f = f_i(b, c, d);
        k = (7 * i) & 15;
        break;
    }
    const uint32_t t = d;
    d = c;
    c = b;
    b = b + rotl(a + f + x[k] + sine_table[i], shifts[round][i & 3]);
    a = t;
  }
  ctx->a += a;
  ctx->b += b;
  ctx->c += c;
  ctx->d += d;
}

}  // namespace

void md5_init(md5_context* ctx) {
  ctx->a = 0x67452301;
  ctx->b = 0xefcdab89;
  ctx->c = 0x98badcfe;
  ctx->d = 0x10325476;
  ctx->lo = 0;
  ctx->hi = 0;
}

void md5_update(md5_context* ctx, const void* data, size_t length) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  const uint32_t used = ctx->lo & 0x3F;  // bytes waiting in the buffer

  // The count in bytes: 29 bits in lo, the rest in hi (so that lo * 8 is
  // the low word of the bit count).
  const uint64_t total = uint64_t(ctx->lo) + uint64_t(length);
  ctx->lo = uint32_t(total & 0x1FFFFFFF);
  ctx->hi += uint32_t(total >> 29);

  size_t n = length;
  if (used) {
    const size_t room = 64 - used;
    // Strictly less: when n equals room the block is completed and hashed at once, so the buffer
    // never holds 64 waiting bytes and md5_final has room for its 0x80.
    if (n < room) {
      std::memcpy(ctx->buffer + used, p, n);
      return;
    }
    std::memcpy(ctx->buffer + used, p, room);
    md5_transform(ctx, ctx->buffer);
    p += room;
    n -= room;
  }
  // Whole blocks are hashed straight from the caller's memory; only the tail is copied.
  for (; n >= 64; n -= 64, p += 64) md5_transform(ctx, p);
  if (n) std::memcpy(ctx->buffer, p, n);
}

void md5_final(uint8_t result[16], md5_context* ctx) {
  uint32_t used = ctx->lo & 0x3F;
  ctx->buffer[used++] = 0x80;
  // The last 8 bytes of a block are kept for the length. With 55 bytes waiting, used becomes 56
  // and everything fits; with 56 it becomes 57, so this block is zero-filled and hashed, and the
  // length goes into a second one.
  if (used > 56) {
    std::memset(ctx->buffer + used, 0, 64 - used);
    md5_transform(ctx, ctx->buffer);
    used = 0;
  }
  std::memset(ctx->buffer + used, 0, 56 - used);
  put_le32(ctx->buffer + 56, ctx->lo << 3);
  put_le32(ctx->buffer + 60, (ctx->hi << 3) | (ctx->lo >> 29));
  md5_transform(ctx, ctx->buffer);
  put_le32(result, ctx->a);
  put_le32(result + 4, ctx->b);
  put_le32(result + 8, ctx->c);
  put_le32(result + 12, ctx->d);
  // This clears the chaining state too, so the context needs md5_init before it can hash again.
  std::memset(static_cast<void*>(ctx), 0, sizeof(*ctx));
}

bool md5_digest::operator==(const md5_digest& o) const { return std::memcmp(bytes, o.bytes, 16) == 0; }

md5::md5() : _ctx(static_cast<md5_context*>(std::calloc(1, sizeof(md5_context)))) {
  if (_ctx) md5_init(_ctx);
}
md5::~md5() { std::free(_ctx); }

md5_digest md5::final() {
  md5_digest r{};
  if (_ctx) md5_final(r.bytes, _ctx);
  return r;
}

md5_digest md5_of(const void* data, size_t length) {
  md5_context ctx;
  md5_init(&ctx);
  md5_update(&ctx, data, length);
  md5_digest r;
  md5_final(r.bytes, &ctx);
  return r;
}

string md5_hex(const md5_digest& digest) {
  static const char digits[] = "0123456789abcdef";
  char text[32];
  for (int i = 0; i < 16; ++i) {
    text[2 * i] = digits[digest.bytes[i] >> 4];
    text[2 * i + 1] = digits[digest.bytes[i] & 15];
  }
  return string(text, 32u);
}

// --- CRC-32 -------------------------------------------------------------------------
namespace {

struct crc_table_t {
  uint32_t v[256];
  constexpr crc_table_t() : v() {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      // Divides by the polynomial bit by bit, lowest bit first. For n = 128 seven shifts bring c
      // to 1 and the eighth step gives 0xEDB88320.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      v[n] = c;
    }
  }
};
constexpr crc_table_t crc_table;

}  // namespace

uint32_t detail::crc32_step(uint32_t reg, uint8_t byte) { return crc_table.v[(reg ^ byte) & 0xFF] ^ (reg >> 8); }

uint32_t crc32(slice<uint8_t> bytes) {
  // Starting from all ones makes leading zero bytes count; a zero register would stay zero through
  // them.
  uint32_t reg = 0xFFFFFFFFu;
  for (uint32_t i = 0; i < bytes.length; ++i) reg = crc_table.v[(reg ^ bytes.start[i]) & 0xFF] ^ (reg >> 8);
  return reg ^ 0xFFFFFFFFu;
}

}  // namespace tool
