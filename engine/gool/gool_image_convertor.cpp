/*
 * Moves 32-bit pixels between the engine's byte order and RGBA by swapping bytes 0 and 2 of a
 * pixel, so one routine serves both directions. The bitmap entry points work out how many whole
 * pixels can be moved, then hand the byte work to convert, which leaves the room in the
 * destination to its caller.
 */
#include "engine/gool/gool_image_convertor.h"

#include <cstring>

#include "engine/gool/gool_bitmap.h"

namespace gool {

uint32_t color_space_converter::convert(tool::slice<uint8_t> source, uint8_t* destination) {
  TOOL_REPORT("false");
  const uint64_t room = uint64_t(uint32_t(width > 0 ? width : 0)) * uint32_t(height > 0 ? height : 0) * 4;
  // Negative sides count as zero, and a trailing part of a pixel is dropped: 19 source bytes for a
  // 2 by 2 image copy 16.
  const uint32_t n = uint32_t(tool::min<uint64_t>(room, source.length & ~3u));
  if (n) std::memcpy(destination, source.start, n);
  return n;
}

uint32_t BGR32_space_converter::convert(tool::slice<uint8_t> source, uint8_t* destination) {
  uint32_t i = 0;
  for (; i < source.length; i += 4, destination += 4) {
    // A trailing part of a pixel reads the slice's spare value past its end.
    destination[0] = source[i + 2];
    destination[1] = source[i + 1];
    destination[2] = source[i];
    destination[3] = source[i + 3];
  }
  return i;
}

uint32_t BGR32_space_converter::convert_row(tool::slice<uint32_t> values, uint8_t* destination) const {
  for (uint32_t i = 0; i < values.length; ++i, destination += 4) {
    // The value 0x80102030 is written as the bytes 10 20 30 80 (hex).
    const uint32_t v = values.start[i];
    destination[0] = uint8_t(v >> 16);
    destination[1] = uint8_t(v >> 8);
    destination[2] = uint8_t(v);
    destination[3] = uint8_t(v >> 24);
  }
  return values.length;
}

void BGR32_space_converter::convert_into(bitmap* target) const {
  if (!TOOL_ASSERT(dim() == target->dimension())) return;
  const uint64_t n = uint64_t(uint32_t(width)) * uint32_t(height);
  // Comparing in whole pixels means that n * 4, cast to 32 bits below, cannot overflow once this
  // test is passed.
  if (_rgba.length / 4 < n) return;  // too few bytes for the size: left as it is
  tool::writable_slice<uint8_t> out = target->get_blob();
  if (out.length / 4 < n) return;
  BGR32_space_converter(dim()).convert(tool::slice<uint8_t>(_rgba.start, uint32_t(n * 4)), out.start);
}

void BGR32_space_converter::convert_out_of(const bitmap* source, tool::writable_slice<uint8_t> rgba) {
  bitmap* b = const_cast<bitmap*>(source);
  const tool::slice<uint8_t> in = b->get_blob_or_create();
  const uint32_t n = tool::min(in.length, rgba.length) / 4;
  BGR32_space_converter(source->dimension()).convert(tool::slice<uint8_t>(in.start, n * 4), rgba.start);
}

}  // namespace gool
