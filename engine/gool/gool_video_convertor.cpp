/*
 * Turns raw video frames in YUV or packed RGB into 32-bit pixels, and works out how many source
 * bytes a frame needs. A factory picks a converter from the format code; its constructor fixes the
 * plane offsets, tables or stride, which the conversions then only read. A conversion first
 * compares the source length with its frame size and then goes row by row. On x86-64 with AVX2,
 * the 4:2:0, 24-bit and 16-bit formats convert the front of each row in vector steps and leave the
 * remaining columns to scalar code. Both paths must give identical bytes, or a seam would show
 * where one hands over to the other.
 */
#include "engine/gool/gool_video_convertor.h"

#include <cstring>
#include <new>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace gool {

namespace {

// Negative sizes become 0 here, before the change to unsigned, where -1 would otherwise turn into
// a huge count.
uint64_t dim_of(int v) { return v > 0 ? uint64_t(v) : 0; }

// Half of a dimension, rounded up: 5 gives 3, 4 gives 2 and 0 stays 0.
uint64_t half_up(int v) { return (dim_of(v) + 1) / 2; }

// Built from single bytes, low byte first, so the source needs no 2-byte alignment.
uint16_t word_at(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

#if defined(__x86_64__)
// The processor is asked once, on the first call; later calls read the stored answer.
bool has_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}

// Eight pixels from eight luma samples and the chroma terms of each pixel:
// the arithmetic of yv_base_converter's tables (16.16 fixed point, then
// clamped), lane by lane, written blue, green, red, alpha 255.
__attribute__((target("avx2"))) inline __m256i yuv_pixels8(__m256i y, __m256i tb, __m256i tg, __m256i tr) {
  // Luma 16 is black and gives 0; 235 gives 219 * 76309 = 16711671, which is 254 after the shift
  // by 16.
  const __m256i l = _mm256_mullo_epi32(_mm256_sub_epi32(y, _mm256_set1_epi32(16)), _mm256_set1_epi32(76309));
  const __m256i zero = _mm256_setzero_si256(), top = _mm256_set1_epi32(255);
  // The shift is arithmetic, so a negative sum stays negative and the max raises it to 0; the min
  // then holds overshoot at 255. This stands in for the clamp table of the scalar path.
  const __m256i b = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(_mm256_add_epi32(l, tb), 16), zero), top);
  const __m256i g = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(_mm256_add_epi32(l, tg), 16), zero), top);
  const __m256i r = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(_mm256_add_epi32(l, tr), 16), zero), top);
  // Each channel is within 0..255 by now, so the shifted lanes cannot spill into each other. Blue
  // in the low byte comes first in memory.
  return _mm256_or_si256(_mm256_or_si256(b, _mm256_slli_epi32(g, 8)),
                         _mm256_or_si256(_mm256_slli_epi32(r, 16), _mm256_set1_epi32(int(0xFF000000u))));
}

// Reads exactly 8 bytes and widens each to a 32-bit lane, so a caller needs no slack beyond those
// 8.
__attribute__((target("avx2"))) inline __m256i widen8(const uint8_t* p) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// One or two rows of a 4:2:0 frame sharing a chroma row, sixteen pixels a
// step (eight chroma pairs, each read from `cb[i * step]` and `cr[i * step]`
// with step 1 or 2); answers how many columns it converted, an even count
// the scalar walk finishes.
__attribute__((target("avx2"))) uint32_t planar_rows_avx2(const uint8_t* y0, const uint8_t* y1, const uint8_t* cb,
                                                          const uint8_t* cr, uint32_t step, uint32_t w, uint8_t* d0,
                                                          uint8_t* d1) {
  // These index lists double each chroma term for the two pixels it covers: pixels 0 and 1 take
  // term 0, pixels 14 and 15 take term 7.
  const __m256i first = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
  const __m256i second = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
  // Gathers the even bytes into the low half; an index of -1 writes zero.
  const __m128i evens = _mm_setr_epi8(0, 2, 4, 6, 8, 10, 12, 14, -1, -1, -1, -1, -1, -1, -1, -1);
  const __m256i bias = _mm256_set1_epi32(128);
  uint32_t c = 0;
  // Only full groups of sixteen are taken: a width of 37 stops at c = 32 and leaves five columns
  // to the caller.
  for (; c + 16 <= w; c += 16) {
    __m256i u, v;
    if (step == 1) {
      u = widen8(cb + c / 2);
      v = widen8(cr + c / 2);
    } else {
      // interleaved pairs: Cb at even bytes, Cr at odd ones
      const __m128i pairs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cb + c));
      u = _mm256_cvtepu8_epi32(_mm_shuffle_epi8(pairs, evens));
      // Cr is taken from the pairs already loaded, moved down one byte so that it lands on even
      // positions. A separate 16-byte load from `cr + c` would reach one byte past the last pair.
      v = _mm256_cvtepu8_epi32(_mm_shuffle_epi8(_mm_srli_si128(pairs, 1), evens));
    }
    u = _mm256_sub_epi32(u, bias);
    v = _mm256_sub_epi32(v, bias);
    const __m256i tb = _mm256_mullo_epi32(u, _mm256_set1_epi32(132201));
    // The green term is stored negated, as in terms(), so that all three channels are formed by
    // the same addition to luma.
    const __m256i tg =
        _mm256_sub_epi32(_mm256_setzero_si256(), _mm256_add_epi32(_mm256_mullo_epi32(u, _mm256_set1_epi32(25675)),
                                                                  _mm256_mullo_epi32(v, _mm256_set1_epi32(53279))));
    const __m256i tr = _mm256_mullo_epi32(v, _mm256_set1_epi32(104597));
    const __m256i tb0 = _mm256_permutevar8x32_epi32(tb, first), tb1 = _mm256_permutevar8x32_epi32(tb, second);
    const __m256i tg0 = _mm256_permutevar8x32_epi32(tg, first), tg1 = _mm256_permutevar8x32_epi32(tg, second);
    const __m256i tr0 = _mm256_permutevar8x32_epi32(tr, first), tr1 = _mm256_permutevar8x32_epi32(tr, second);
    __m256i* out0 = reinterpret_cast<__m256i*>(d0 + uint64_t(c) * 4);
    _mm256_storeu_si256(out0, yuv_pixels8(widen8(y0 + c), tb0, tg0, tr0));
    _mm256_storeu_si256(out0 + 1, yuv_pixels8(widen8(y0 + c + 8), tb1, tg1, tr1));
    // A null `y1` means the last row of an odd height has no partner; `d1` is then left untouched.
    if (y1) {
      __m256i* out1 = reinterpret_cast<__m256i*>(d1 + uint64_t(c) * 4);
      _mm256_storeu_si256(out1, yuv_pixels8(widen8(y1 + c), tb0, tg0, tr0));
      _mm256_storeu_si256(out1 + 1, yuv_pixels8(widen8(y1 + c + 8), tb1, tg1, tr1));
    }
  }
  return c;
}

// Sixteen 3-byte pixels a step into 4-byte ones with alpha 255, reading
// only the row's own bytes (the last of four 16-byte loads starts 4 bytes
// before its pixels); answers how many columns it converted.
__attribute__((target("avx2"))) uint32_t rgb24_row_lanes(const uint8_t* s, uint8_t* d, uint32_t w) {
  const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
  // The last load starts at byte 32 while pixel 12 starts at byte 36, so its indices begin at 4.
  // Loading from byte 36 instead would read 4 bytes beyond the 48 of this step.
  const __m128i spread_last = _mm_setr_epi8(4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15, -1);
  const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
  uint32_t c = 0;
  for (; c + 16 <= w; c += 16, s += 48, d += 64) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 12));
    const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 24));
    const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
    __m128i* out = reinterpret_cast<__m128i*>(d);
    _mm_storeu_si128(out, _mm_or_si128(_mm_shuffle_epi8(a, spread), alpha));
    _mm_storeu_si128(out + 1, _mm_or_si128(_mm_shuffle_epi8(b, spread), alpha));
    _mm_storeu_si128(out + 2, _mm_or_si128(_mm_shuffle_epi8(e, spread), alpha));
    _mm_storeu_si128(out + 3, _mm_or_si128(_mm_shuffle_epi8(f, spread_last), alpha));
  }
  return c;
}

// Eight 16-bit pixels a step: each field masked and moved to its byte (the
// scalar converters' shifts, taken before the byte is cut), alpha 255.
template <uint32_t GMask, int GShift, uint32_t RMask, int RShift>
__attribute__((target("avx2"))) uint32_t rgb16_row_lanes(const uint8_t* s, uint8_t* d, uint32_t w) {
  const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u));
  uint32_t c = 0;
  for (; c + 8 <= w; c += 8, s += 16, d += 32) {
    const __m256i p = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
    const __m256i b = _mm256_slli_epi32(_mm256_and_si256(p, _mm256_set1_epi32(0x1F)), 3);
    const __m256i g = _mm256_slli_epi32(_mm256_and_si256(p, _mm256_set1_epi32(int(GMask))), GShift);
    const __m256i r = _mm256_slli_epi32(_mm256_and_si256(p, _mm256_set1_epi32(int(RMask))), RShift);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d),
                        _mm256_or_si256(_mm256_or_si256(b, g), _mm256_or_si256(r, alpha)));
  }
  return c;
}
#endif

}  // namespace

frame_layout frame_layout::dib(int width, int dib_height, int pixel_bytes) {
  frame_layout l;
  const uint64_t row = dim_of(width) * uint64_t(pixel_bytes > 0 ? pixel_bytes : 0);
  // Rounds up to a multiple of 4: five 3-byte pixels make 15 bytes and a stride of 16.
  const uint64_t padded = (row + 3) & ~uint64_t(3);
  // Held at the largest 32-bit value, since a plain cast would wrap to a small stride.
  l.stride = padded > UINT32_MAX ? UINT32_MAX : uint32_t(padded);
  l.bottom_up = dib_height > 0;
  return l;
}

yv_base_converter::yv_base_converter(int width, int height) : color_space_converter(width, height) {
  for (int i = 0; i < 256; ++i) {
    // The factors are 16.16 fixed point: 104597 / 65536 is about 1.596. Chroma is centred on 128,
    // so a grey sample adds nothing. Both green tables hold the positive product, and their
    // readers subtract it.
    cr_to_r[i] = (i - 128) * 104597;
    cb_to_b[i] = (i - 128) * 132201;
    cb_to_g[i] = (i - 128) * 25675;
    cr_to_g[i] = (i - 128) * 53279;
    y_to_rgb[i] = (i - 16) * 76309;
  }
  // Three zones: 384 zeros, the values 0..255, then 384 entries of 255. The extremes come from
  // blue, whose shifted sum runs from -277 to 534, so the index stays within 107..918. Changing a
  // factor means checking this range again.
  std::memset(clamp, 0, 384);
  for (int i = 0; i < 256; ++i) clamp[384 + i] = uint8_t(i);
  std::memset(clamp + 640, 255, 384);
  // The chroma planes of a 4:2:0 frame, rounded up for odd sizes.
  const uint64_t luma = dim_of(width) * dim_of(height);
  // For 5 x 3 the luma takes 15 bytes and each chroma plane 3 * 2 = 6, so the planes start at 15
  // and 21 and the frame ends at 27.
  chroma1_offset = luma;
  chroma2_offset = luma + half_up(width) * half_up(height);
}

planar_420_converter::planar_420_converter(int width, int height, color_space code)
    : yv_base_converter(width, height), _code(code) {}

// The sum also fits NV12: its one interleaved plane is as large as the two separate planes
// together.
uint64_t planar_420_converter::frame_bytes() const {
  if (dim_of(width) == 0 || dim_of(height) == 0) return 0;
  return chroma2_offset + half_up(width) * half_up(height);
}

uint32_t planar_420_converter::convert(tool::slice<uint8_t> source, uint8_t* destination) {
  const uint64_t need = frame_bytes();
  // Must come before any plane pointer is used, because the loops below do no bounds checks of
  // their own.
  if (need == 0 || source.length < need) return 0;
  const uint32_t w = uint32_t(width), h = uint32_t(height);
  const uint32_t cw = uint32_t(half_up(width));
  const uint8_t* luma = source.start;
  const uint8_t* cb_plane;
  const uint8_t* cr_plane;
  uint32_t chroma_step = 1;
  switch (_code) {
    case color_space::yv12:
      // YV12 stores Cr before Cb; the default case below reads them the other way round.
      cr_plane = source.start + chroma1_offset;
      cb_plane = source.start + chroma2_offset;
      break;
    case color_space::nv12:
      cb_plane = source.start + chroma1_offset;
      // With Cr one byte after Cb and a step of 2, the same index serves interleaved and separate
      // planes.
      cr_plane = cb_plane + 1;
      chroma_step = 2;
      break;
    default:
      cb_plane = source.start + chroma1_offset;
      cr_plane = source.start + chroma2_offset;
      break;
  }
  const uint64_t out_row = uint64_t(w) * 4;
  for (uint32_t r = 0; r < h; r += 2) {
    const bool two_rows = r + 1 < h;
    // Two luma rows share one chroma row. With width 5 in NV12, `cw` is 3 and the step 2, so row 2
    // starts 6 bytes into the chroma plane.
    const uint64_t chroma_row = uint64_t(r / 2) * cw * chroma_step;
    const uint8_t* y0 = luma + uint64_t(r) * w;
    // When the height is odd, the last `y1` and `d1` point past their rows; `two_rows` keeps them
    // from being used.
    const uint8_t* y1 = y0 + w;
    uint8_t* d0 = destination + uint64_t(r) * out_row;
    uint8_t* d1 = d0 + out_row;
    uint32_t c = 0;
#if defined(__x86_64__)
    // The same values sixteen at a time where the processor has the lanes.
    if (has_avx2())
      c = planar_rows_avx2(y0, two_rows ? y1 : nullptr, cb_plane + chroma_row, cr_plane + chroma_row, chroma_step, w,
                           d0, d1);
#endif
    // Continues from the even column where the vector code stopped, or from 0, so `c / 2` still
    // names the right chroma sample.
    for (; c < w; c += 2) {
      const uint64_t at = chroma_row + uint64_t(c / 2) * chroma_step;
      const chroma_terms t = terms(cb_plane[at], cr_plane[at]);
      const bool two_cols = c + 1 < w;
      yuv_pixel(y0[c], t, d0 + uint64_t(c) * 4);
      if (two_cols) yuv_pixel(y0[c + 1], t, d0 + uint64_t(c + 1) * 4);
      if (two_rows) {
        yuv_pixel(y1[c], t, d1 + uint64_t(c) * 4);
        if (two_cols) yuv_pixel(y1[c + 1], t, d1 + uint64_t(c + 1) * 4);
      }
    }
  }
  return uint32_t(need);
}

// Two pixels share 4 bytes, so a row of width 5 takes 3 groups, or 12 bytes.
uint64_t YUY2_space_converter::frame_bytes() const { return half_up(width) * 4 * dim_of(height); }

uint32_t YUY2_space_converter::convert(tool::slice<uint8_t> source, uint8_t* destination) {
  const uint64_t need = frame_bytes();
  if (need == 0 || source.length < need) return 0;
  const uint32_t w = uint32_t(width), h = uint32_t(height);
  const uint64_t in_row = half_up(width) * 4;
  for (uint32_t r = 0; r < h; ++r) {
    const uint8_t* s = source.start + uint64_t(r) * in_row;
    uint8_t* d = destination + uint64_t(r) * w * 4;
    for (uint32_t c = 0; c < w; c += 2, s += 4) {
      // A group holds luma, Cb, luma, Cr; both pixels use the same chroma terms.
      const chroma_terms t = terms(s[1], s[3]);
      yuv_pixel(s[0], t, d + uint64_t(c) * 4);
      // With an odd width the second luma of the last group is padding; writing it would land
      // beyond the row's pixels.
      if (c + 1 < w) yuv_pixel(s[2], t, d + uint64_t(c + 1) * 4);
    }
  }
  return uint32_t(need);
}

// A stride of 0, meaning tightly packed, also falls back to the pixel bytes of a row, so `_stride`
// can be used without a special case.
packed_rgb_converter::packed_rgb_converter(geom::size_t<int> s, int pixel_bytes, frame_layout layout)
    : color_space_converter(s.x, s.y), _layout(layout), _pixel_bytes(pixel_bytes) {
  const uint64_t tight = dim_of(width) * uint64_t(pixel_bytes);
  // A stride shorter than a row cannot hold it: rows are taken as packed.
  _stride = layout.stride >= tight ? layout.stride : tight;
}

// For 5 x 3 pixels of 3 bytes at stride 16 this gives 16 * 2 + 15 = 47, not 48.
uint64_t packed_rgb_converter::frame_bytes() const {
  const uint64_t rows = dim_of(height);
  const uint64_t row = dim_of(width) * uint64_t(_pixel_bytes);
  if (rows == 0 || row == 0) return 0;
  // The last row needs only its pixels, not the padding after it.
  return uint64_t(_stride) * (rows - 1) + row;
}

template <class F, class Lead>
uint32_t packed_rgb_converter::walk(tool::slice<uint8_t> source, uint8_t* destination, F pixel, Lead lead) const {
  const uint64_t need = frame_bytes();
  if (need == 0 || source.length < need) return 0;
  const uint32_t w = uint32_t(width), h = uint32_t(height);
  for (uint32_t r = 0; r < h; ++r) {
    // Output runs from the top, so a bottom-up frame of 3 rows is read in the order 2, 1, 0.
    const uint32_t stored = _layout.bottom_up ? h - 1 - r : r;
    const uint8_t* s = source.start + uint64_t(stored) * _stride;
    uint8_t* d = destination + uint64_t(r) * w * 4;
    // `lead` gets its pointers by value, so `s` and `d` must be moved on here by the columns it
    // reports. An answer of 0 leaves the whole row to `pixel`.
    const uint32_t done = lead(s, d, w);
    s += uint64_t(done) * uint32_t(_pixel_bytes);
    d += uint64_t(done) * 4;
    for (uint32_t c = done; c < w; ++c, s += _pixel_bytes, d += 4) pixel(s, d);
  }
  return uint32_t(need);
}

uint32_t RGB24_space_converter::convert(tool::slice<uint8_t> source, uint8_t* destination) {
  const auto pixel = [](const uint8_t* s, uint8_t* d) {
    // The value is assembled first and stored with one memcpy, which works for a destination of
    // any alignment.
    const uint32_t v = uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16 | 0xFF000000u;
    std::memcpy(d, &v, 4);
  };
#if defined(__x86_64__)
  if (has_avx2()) return walk(source, destination, pixel, rgb24_row_lanes);
#endif
  return walk(source, destination, pixel);
}

uint32_t RGB555_space_converter::convert(tool::slice<uint8_t> source, uint8_t* destination) {
  const auto pixel = [](const uint8_t* s, uint8_t* d) {
    const uint16_t p = word_at(s);
    // Five bits fill the top of the byte and the low three stay zero, so full intensity is 248: a
    // word of 0x7FFF gives 248, 248, 248.
    d[0] = uint8_t((p & 0x1F) << 3);
    d[1] = uint8_t((p & 0x3E0) >> 2);
    d[2] = uint8_t((p & 0x7C00) >> 7);
    d[3] = 255;
  };
#if defined(__x86_64__)
  if (has_avx2()) return walk(source, destination, pixel, rgb16_row_lanes<0x3E0, 6, 0x7C00, 9>);
#endif
  return walk(source, destination, pixel);
}

uint32_t RGB565_space_converter::convert(tool::slice<uint8_t> source, uint8_t* destination) {
  const auto pixel = [](const uint8_t* s, uint8_t* d) {
    const uint16_t p = word_at(s);
    d[0] = uint8_t((p & 0x1F) << 3);
    // Green has six bits here and reaches 252, so a word of 0xFFFF gives 248, 252, 248.
    d[1] = uint8_t((p & 0x7E0) >> 3);
    d[2] = uint8_t((p & 0xF800) >> 8);
    d[3] = 255;
  };
#if defined(__x86_64__)
  if (has_avx2()) return walk(source, destination, pixel, rgb16_row_lanes<0x7E0, 5, 0xF800, 8>);
#endif
  return walk(source, destination, pixel);
}

bool RGB32_space_converter::is_rgb32() const {
  // Rows that touch and run from the top make the frame one block of width * height * 4 bytes,
  // which convert relies on for its single copy.
  return !_layout.bottom_up && row_stride() == uint64_t(dim_of(width)) * 4;
}

uint32_t RGB32_space_converter::convert(tool::slice<uint8_t> source, uint8_t* destination) {
  const uint64_t need = frame_bytes();
  if (need == 0 || source.length < need) return 0;
  if (is_rgb32()) {
    std::memcpy(destination, source.start, need);
    return uint32_t(need);
  }
  // The fourth byte is copied as stored, here and in the block copy above, whereas the 24-bit and
  // 16-bit converters set it to 255.
  return walk(source, destination, [](const uint8_t* s, uint8_t* d) { std::memcpy(d, s, 4); });
}

// The layout reaches only the four classes that take one; the YUV and BGR32 cases ignore it.
color_space_converter* create_color_space_converter(color_space code, geom::size_t<int> size, frame_layout layout) {
  switch (code) {
    case color_space::yv12: return new (std::nothrow) YV12_space_converter(size);
    case color_space::iyuv: return new (std::nothrow) YUV420_space_converter(size);
    case color_space::nv12: return new (std::nothrow) NV12_space_converter(size);
    case color_space::yuy2: return new (std::nothrow) YUY2_space_converter(size);
    case color_space::rgb24: return new (std::nothrow) RGB24_space_converter(size, layout);
    case color_space::rgb555: return new (std::nothrow) RGB555_space_converter(size, layout);
    case color_space::rgb565: return new (std::nothrow) RGB565_space_converter(size, layout);
    case color_space::rgb32: return new (std::nothrow) RGB32_space_converter(size, layout);
    case color_space::bgr32: return new (std::nothrow) BGR32_space_converter(size);
    default: return new (std::nothrow) color_space_converter(size.x, size.y);
  }
}

// Builds a temporary converter and asks it, so the size follows the same rule that convert checks.
// For the YUV codes each call also fills the lookup tables, so keep the result rather than asking
// per frame.
uint64_t color_space_frame_bytes(color_space code, geom::size_t<int> size, frame_layout layout) {
  switch (code) {
    case color_space::yv12:
    case color_space::iyuv:
    case color_space::nv12: return planar_420_converter(size.x, size.y, code).frame_bytes();
    case color_space::yuy2: return YUY2_space_converter(size).frame_bytes();
    case color_space::rgb24: return RGB24_space_converter(size, layout).frame_bytes();
    case color_space::rgb555: return RGB555_space_converter(size, layout).frame_bytes();
    case color_space::rgb565: return RGB565_space_converter(size, layout).frame_bytes();
    case color_space::rgb32: return RGB32_space_converter(size, layout).frame_bytes();
    case color_space::bgr32: return dim_of(size.x) * dim_of(size.y) * 4;
    default: return 0;
  }
}

}  // namespace gool
