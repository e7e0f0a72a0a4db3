// Fuzz target of the LZF codec. The input is taken two ways:
//   - as a block to decode, into outputs of several exact sizes (so that
//     the sanitizer sees any byte written or read beyond them); whatever
//     decodes must compress and decode back to itself;
//   - as data to compress and decode again, with the exact capacity that
//     leaves no slack refused.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/tool/tl_lzf.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// The bytes compress, decode to themselves, and a capacity equal to the
// compressed length is refused.
void round_trip(const uint8_t* data, uint32_t n) {
  const uint32_t cap = n + n / 2 + 16;
  uint8_t* packed = static_cast<uint8_t*>(std::malloc(cap));
  const uint32_t r = tool::lzf_compress(data, n, packed, cap);
  check(n == 0 ? r == 0 : (r > 0 && r < cap));
  if (r) {
    uint8_t* plain = static_cast<uint8_t*>(std::malloc(n));
    check(tool::lzf_decompress(packed, r, plain, n) == n);
    check(std::memcmp(plain, data, n) == 0);
    std::free(plain);
    uint8_t* tight = static_cast<uint8_t*>(std::malloc(r));
    check(tool::lzf_compress(data, n, tight, r) == 0);
    std::free(tight);
  }
  std::free(packed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const uint32_t n = uint32_t(size);
  const uint32_t caps[] = {0, 1, 7, 64, 4096, n * 4 + 16};
  for (uint32_t cap : caps) {
    uint8_t* out = static_cast<uint8_t*>(std::malloc(cap ? cap : 1));
    const uint32_t r = tool::lzf_decompress(data, n, out, cap);
    check(r <= cap);
    if (r) round_trip(out, r);
    std::free(out);
  }
  round_trip(data, n);
  return 0;
}
