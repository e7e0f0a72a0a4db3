// Images on the clipboard as device-independent bitmaps (CF_DIB): a
// 40-byte BITMAPINFOHEADER and the pixels, little-endian.
//
// Written: header size 40, width w, height -h (rows top-down), 1 plane, 32
// bits, BI_RGB, the rest 0, then 4 * w * h bytes of the bitmap's pixels (B,
// G, R, A, premultiplied as bitmaps hold them). The block is 40 + 4 * w * h
// bytes long.
//
// Read (blocks of other programs, not trusted): every size is computed in
// 64 bits and checked against the block, so a header that promises more
// pixels than the block holds is refused whole, never read past its end.
// Accepted: 32 bits (BI_RGB, or BI_BITFIELDS, whose three masks after a
// 40-byte header are skipped: the pixels are B, G, R, A words as written
// here) and 24 bits (BI_RGB, rows padded to 4 bytes); a positive height
// means rows bottom-up and is turned; a 32-bit block whose alpha bytes are
// all 0 (programs that leave alpha unused) reads as opaque. Colour tables
// (8 bits and fewer) and compressed blocks are refused. At most
// max_dib_pixels pixels.
#pragma once

#include <cstdint>

#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_image.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"

namespace html::clipboard {

inline constexpr uint64_t max_dib_pixels = 1u << 28;

// The CF_DIB block of an image (a bitmap as it is; another kind flattened
// to a bitmap of its dimension first); empty when the image has no pixels
// to give.
tool::array<uint8_t> dib_of_image(gool::image* img);

// The bitmap of a CF_DIB block; null for a block refused as above.
tool::handle<gool::bitmap> bitmap_of_dib(tool::slice<uint8_t> block);

}  // namespace html::clipboard
