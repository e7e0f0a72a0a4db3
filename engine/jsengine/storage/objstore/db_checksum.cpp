/*
 * Each hash chains one mixing round per 8-byte word; the header and record hashes finish
 * themselves, while dbPageChecksum returns the running value for the caller to extend and pass to
 * dbChecksumFinish.
 */
#include "engine/jsengine/storage/objstore/db_checksum.h"

namespace {

constexpr uint64_t prime1 = 0x9e3779b185ebca87ull, prime2 = 0xc2b2ae3d27d4eb4full;

inline uint64_t round(uint64_t h, uint64_t word) {
  h ^= word * prime2;
  h = (h << 31) | (h >> 33);
  return h * prime1;
}

// n must be a multiple of 8: with n = 12 the loop would read 16 bytes.
inline uint64_t words(uint64_t h, const uint8_t* p, uint32_t n) {
  for (uint32_t i = 0; i < n; i += 8) h = round(h, tool::get_le64(p + i));
  return h;
}

}  // namespace

uint64_t dbChecksumFinish(uint64_t h) {
  h ^= h >> 33;
  h *= prime2;
  h ^= h >> 29;
  h *= prime1;
  return h ^ (h >> 32);
}

uint64_t dbHeaderChecksum(const uint8_t* sector) {
  uint64_t h = words(dbChecksumSeed, sector, dbHeaderChecksumOffset);
  h = round(h, 0);
  const uint32_t rest = dbHeaderChecksumOffset + 8;
  return dbChecksumFinish(words(h, sector + rest, dbHeaderSectorSize - rest));
}

uint64_t dbPageChecksum(uint64_t h, offs_t pos, const uint8_t* page, const uint8_t* usedBits) {
  // The position goes in first, so equal contents at another place hash differently.
  h = round(h, pos);
  h = words(h, usedBits, dbPageSize / dbAllocationQuantum / 8);
  for (uint32_t q = 0; q < dbPageSize / dbAllocationQuantum; ++q) {
    if (usedBits[q >> 3] >> (q & 7) & 1) h = words(h, page + q * dbAllocationQuantum, dbAllocationQuantum);
  }
  return h;
}

uint64_t dbRecordChecksum(const uint8_t* header, const uint8_t* body, uint32_t bodySize) {
  uint64_t h = round(dbChecksumSeed, tool::get_le64(header));
  const uint32_t whole = bodySize & ~7u;
  h = words(h, body, whole);
  // the last bytes, zero-padded to a word
  uint8_t tail[8] = {};
  for (uint32_t i = whole; i < bodySize; ++i) tail[i - whole] = body[i];
  // At most 7 tail bytes leave the word's top byte zero, so the XOR overwrites nothing: 13 bytes
  // give whole = 8 and a count of 5 in the top three bits.
  h = round(h, tool::get_le64(tail) ^ (uint64_t(bodySize - whole) << 61));
  return dbChecksumFinish(h);
}
