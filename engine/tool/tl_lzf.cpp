#include "engine/tool/tl_lzf.h"

#include <emmintrin.h>

#include <cerrno>
#include <cstring>

#include "engine/tool/tl_array.h"

namespace tool {

namespace {

constexpr uint32_t hash_slots = 32768;       // entries of the position table
constexpr uint32_t spare_slot = hash_slots;  // one more entry: written, never read
constexpr uint32_t max_literal = 32;         // bytes of one literal run
constexpr uint32_t max_offset = 8192;        // reach of a back reference
constexpr uint32_t max_match = 264;          // bytes of the longest reference

// The table slot of the rolling hash h = (h << 8) + next byte (unsigned
// 32-bit arithmetic, wrapping). Only the low 24 bits of h, the three bytes
// at a position, decide it, so each position's slot can be computed on its
// own, with no chain from one position to the next.
inline uint32_t slot(uint32_t h) { return ((((h << 4) ^ h) >> 9) + h * 3) & (hash_slots - 1); }
inline uint32_t slot_at(const uint8_t* p) { return slot((uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]); }

// The slots of the `count` positions from p into out; the three bytes of
// each position lie before end. Eight positions per step in 16-bit lanes:
// with h = b0 << 16 | lo (lo = b1 << 8 | b2), (h << 4) ^ h has the high half
// g_hi = (b0 << 4 | lo >> 12) ^ b0 and the low half g_lo = (lo << 4) ^ lo,
// its bits from 9 on are g_hi << 7 | g_lo >> 9, and the low 16 bits of 3h
// are those of 3 lo; the slot keeps 15 bits of their sum.
void fill_slots(const uint8_t* p, uint32_t count, const uint8_t* end, uint16_t* out) {
  uint32_t i = 0;
  const __m128i zero = _mm_setzero_si128(), mask = _mm_set1_epi16(short(hash_slots - 1));
  for (; i + 8 <= count && end - (p + i) >= 16; i += 8) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i b0 = _mm_unpacklo_epi8(x, zero);
    const __m128i b1 = _mm_unpacklo_epi8(_mm_srli_si128(x, 1), zero);
    const __m128i b2 = _mm_unpacklo_epi8(_mm_srli_si128(x, 2), zero);
    const __m128i lo = _mm_or_si128(_mm_slli_epi16(b1, 8), b2);
    const __m128i g_lo = _mm_xor_si128(_mm_slli_epi16(lo, 4), lo);
    const __m128i g_hi = _mm_xor_si128(_mm_or_si128(_mm_slli_epi16(b0, 4), _mm_srli_epi16(lo, 12)), b0);
    const __m128i shifted = _mm_or_si128(_mm_slli_epi16(g_hi, 7), _mm_srli_epi16(g_lo, 9));
    const __m128i triple = _mm_add_epi16(_mm_add_epi16(lo, lo), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_and_si128(_mm_add_epi16(shifted, triple), mask));
  }
  for (; i < count; ++i) out[i] = uint16_t(slot_at(p + i));
}

// Positions whose slots are computed in one run.
constexpr uint32_t slot_run = 2048;

// The position table of the calling thread, kept from call to call so that
// no call pays for allocating and zeroing it. An entry holds the stamp
// base + position that the call storing it gave the position. Each call
// takes a base above every stamp stored before it, so an entry at or below
// the current base reads as an empty slot or as position 0 (which is never
// referenced): the same answers as the zeroed table of a fresh call.
struct position_table {
  array<uint32_t> stamps;  // zeroed when allocated: no stamp yet
  uint64_t next_base = 1;  // first stamp free for the next call
};
thread_local position_table thread_table;

// The table for a call over n bytes, and the stamp of its position 0 in
// base; null when the table cannot be allocated.
uint32_t* table_for(uint32_t n, uint32_t& base) {
  position_table& t = thread_table;
  if (t.stamps.size() != int(hash_slots + 1)) {
    t.stamps.size(int(hash_slots + 1));
    if (t.stamps.size() != int(hash_slots + 1)) return nullptr;
  }
  // The stamps base .. base + n - 1 must fit into 32 bits; when they would
  // not, the table starts over empty.
  if (t.next_base + n - 1 > 0xFFFFFFFFu) {
    std::memset(t.stamps.head(), 0, hash_slots * sizeof(uint32_t));
    t.next_base = 1;
  }
  base = uint32_t(t.next_base);
  t.next_base += n;
  return t.stamps.head();
}

inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline uint64_t load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// Copies 1 to 32 bytes with two fixed-size (possibly overlapping) moves.
inline void copy_literals(uint8_t* d, const uint8_t* s, uint32_t n) {
  if (n >= 16) {
    std::memcpy(d, s, 16);
    std::memcpy(d + n - 16, s + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(d, s, 8);
    std::memcpy(d + n - 8, s + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(d, s, 4);
    std::memcpy(d + n - 4, s + n - 4, 4);
  } else {
    d[0] = s[0];
    d[n >> 1] = s[n >> 1];
    d[n - 1] = s[n - 1];
  }
}

// Enters `count` consecutive positions, with the slots k[0..] and the
// stamps first, first + 1, ..., into the table. Most references are short
// and their counts vary, so a loop would mostly end in a mispredicted
// branch: up to eight positions go in as one group without branches, the
// places beyond the count writing the spare entry (k must be readable for
// eight places).
inline void enter_positions(uint32_t* htab, const uint16_t* k, uint32_t count, uint32_t first) {
  if (count > 8) {
    for (uint32_t j = 0; j < count; ++j) htab[k[j]] = first + j;
    return;
  }
  const __m128i keep = _mm_cmpgt_epi16(_mm_set1_epi16(short(count)), _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7));
  const __m128i slots = _mm_loadu_si128(reinterpret_cast<const __m128i*>(k));
  const __m128i to =
      _mm_or_si128(_mm_and_si128(keep, slots), _mm_andnot_si128(keep, _mm_set1_epi16(short(spare_slot))));
  htab[_mm_extract_epi16(to, 0)] = first;
  htab[_mm_extract_epi16(to, 1)] = first + 1;
  htab[_mm_extract_epi16(to, 2)] = first + 2;
  htab[_mm_extract_epi16(to, 3)] = first + 3;
  htab[_mm_extract_epi16(to, 4)] = first + 4;
  htab[_mm_extract_epi16(to, 5)] = first + 5;
  htab[_mm_extract_epi16(to, 6)] = first + 6;
  htab[_mm_extract_epi16(to, 7)] = first + 7;
}

// Writes a literal run of n (1 to 32) bytes; false when it would not leave
// a byte of room.
inline bool put_literals(uint8_t*& op, uint8_t* out_end, const uint8_t* lit, uint32_t n) {
  if (n + 1 >= size_t(out_end - op)) return false;
  op[0] = uint8_t(n - 1);
  copy_literals(op + 1, lit, n);
  op += n + 1;
  return true;
}

}  // namespace

uint32_t lzf_compress(const void* in_data, uint32_t in_length, void* out_data, uint32_t out_capacity) {
  if (in_length == 0) return 0;
  const uint8_t* const in = static_cast<const uint8_t*>(in_data);
  const uint8_t* const in_end = in + in_length;
  uint8_t* const out = static_cast<uint8_t*>(out_data);
  uint8_t* const out_end = out + out_capacity;
  uint8_t* op = out;

  uint32_t base = 0;
  uint32_t* const htab = table_for(in_length, base);
  if (!htab) return 0;
  // The stamp of the position at p is uint32_t(p) + bias = base + (p - in).
  const uint32_t bias = base - uint32_t(uintptr_t(in));

  const uint8_t* ip = in;
  const uint8_t* lit = in;  // the pending literals are [lit, ip)
  // A reference needs four bytes after its start. Positions from match_end
  // on are literals: neither their lookups nor their table entries can
  // change the output (no lookup follows them), so they are not hashed.
  const uint8_t* const match_end = in_length > 4 ? in_end - 4 : in;
  // References starting before fast_end have the longest reference and
  // eight bytes more behind them, so their length is measured eight bytes
  // at a time without looking at the end.
  const uint8_t* const fast_end = in_length > max_match + 10 ? in_end - (max_match + 10) : in;

  // slots[k] is the slot of position run + k. A new run starts at ip once
  // fewer than a longest reference's positions are left in the current
  // one, so a reference never enters positions beyond its run; eight more
  // places are read (not used) by enter_positions.
  uint16_t slots[slot_run + 8];
  std::memset(slots + slot_run, 0, 8 * sizeof(uint16_t));
  const uint8_t* run = ip;
  const uint8_t* refill = ip;

  for (;;) {
    if (__builtin_expect(ip >= refill, 0)) {
      if (ip >= match_end) break;
      run = ip;
      const uint8_t* const run_end = match_end - ip > slot_run ? ip + slot_run : match_end;
      fill_slots(run, uint32_t(run_end - run), in_end, slots);
      refill = run_end == match_end ? match_end : run_end - (max_match + 2);
    }
    uint32_t* const entry = htab + slots[ip - run];
    const uint32_t here = uint32_t(uintptr_t(ip)) + bias;
    const uint32_t prev = *entry;
    *entry = here;
    // A reference needs a stamp of this call above base (a position other
    // than the first byte) within reach, and three equal bytes there.
    const uint32_t d = here - prev;
    if (prev <= base || d > max_offset || ((load32(ip - d) ^ load32(ip)) & 0xFFFFFF) != 0) {
      ++ip;
      if (__builtin_expect(ip - lit == max_literal, 0)) {
        if (!put_literals(op, out_end, lit, max_literal)) return 0;
        lit = ip;
      }
      continue;
    }
    const uint8_t* const ref = ip - d;
    uint32_t len;  // bytes equal at ref and ip, 3 to maxlen
    if (__builtin_expect(ip < fast_end, 1)) {
      uint64_t x = load64(ref + 3) ^ load64(ip + 3);
      len = 3;
      while (x == 0 && len < max_match - 8) {
        len += 8;
        x = load64(ref + len) ^ load64(ip + len);
      }
      len += x ? uint32_t(__builtin_ctzll(x)) >> 3 : 8;
      if (len > max_match) len = max_match;
    } else {
      uint32_t maxlen = uint32_t(in_end - ip) - 2;
      if (maxlen > max_match) maxlen = max_match;
      len = 3;
      while (len < maxlen && ref[len] == ip[len]) ++len;
    }
    const uint32_t nlit = uint32_t(ip - lit);
    if (nlit + 4 >= size_t(out_end - op)) return 0;
    if (nlit) put_literals(op, out_end, lit, nlit);
    const uint32_t off = d - 1;
    len -= 2;
    ++ip;
    // The short or the long form without a branch: the length byte of the
    // long form is written either way, and a short reference's offset byte
    // then takes its place.
    const uint32_t long_form = len >= 7;
    op[0] = uint8_t((off >> 8) + (long_form ? 0xE0 : len << 5));
    op[1] = uint8_t(len - 7);
    op[1 + long_form] = uint8_t(off);
    op += 2 + long_form;
    // Every position the reference covers enters the table (those from
    // match_end on are never looked up again).
    const uint8_t* const stop = ip + len + 1;
    const uint8_t* const hashed = stop < match_end ? stop : match_end;
    if (ip < hashed) enter_positions(htab, slots + (ip - run), uint32_t(hashed - ip), uint32_t(uintptr_t(ip)) + bias);
    ip = stop;
    lit = ip;
  }
  // The last positions are literals.
  while (ip < in_end) {
    ++ip;
    if (ip - lit == max_literal) {
      if (!put_literals(op, out_end, lit, max_literal)) return 0;
      lit = ip;
    }
  }
  if (ip > lit && !put_literals(op, out_end, lit, uint32_t(ip - lit))) return 0;
  return uint32_t(op - out);
}

namespace {

// One walk over a block's tokens for both readers: with `write` the bytes
// go to `out`, without it only their count grows (and `out` is not touched).
template <bool write>
uint32_t lzf_walk_tokens(const void* in_data, uint32_t in_length, uint8_t* out, uint32_t out_capacity) {
  if (in_length == 0) return 0;
  const uint8_t* ip = static_cast<const uint8_t*>(in_data);
  const uint8_t* const in_end = ip + in_length;
  uint32_t produced = 0;

  while (produced < out_capacity && ip < in_end) {
    const uint32_t ctl = *ip++;
    if (ctl < 32) {
      const uint32_t n = ctl + 1;
      if (out_capacity - produced < n) {
        errno = E2BIG;
        return 0;
      }
      if (uint32_t(in_end - ip) < n) {
        errno = EINVAL;  // the run is cut off by the end of the input
        return 0;
      }
      if constexpr (write) std::memcpy(out + produced, ip, n);
      produced += n;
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
    if (out_capacity - produced < len) {
      errno = E2BIG;
      return 0;
    }
    if (dist > produced) {
      errno = EINVAL;
      return 0;
    }
    if constexpr (write) {
      uint8_t* op = out + produced;
      const uint8_t* ref = op - dist;
      if (dist >= len) {
        std::memcpy(op, ref, len);  // source and target do not overlap
      } else {
        // Overlapping: each byte may be one this reference has just written.
        for (uint32_t i = 0; i < len; ++i) op[i] = ref[i];
      }
    }
    produced += len;
  }
  return produced;
}

}  // namespace

uint32_t lzf_decompress(const void* in_data, uint32_t in_length, void* out_data, uint32_t out_capacity) {
  return lzf_walk_tokens<true>(in_data, in_length, static_cast<uint8_t*>(out_data), out_capacity);
}

uint32_t lzf_decoded_length(const void* in_data, uint32_t in_length, uint32_t out_capacity) {
  return lzf_walk_tokens<false>(in_data, in_length, nullptr, out_capacity);
}

}  // namespace tool
