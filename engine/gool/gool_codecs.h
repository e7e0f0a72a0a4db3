// The decoders behind the readers, for the readers' own use: each turns one
// encoded picture into a premultiplied bitmap, taking its pixels from the
// image's budget first. Empty on any failure.
#pragma once

#include <cstdint>

#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_image_reader.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"

namespace gool {

// A PNG stream (still; an animated PNG's default image). Alpha when the
// picture has an alpha channel or a transparent colour.
tool::handle<bitmap> decode_png(tool::slice<uint8_t> data, pixel_budget& budget);

// The size a PNG stream declares (its IHDR chunk, which must come first),
// read without decoding anything; false when the bytes are no PNG or the
// size is 0 in either direction. Constant cost.
bool png_size(tool::slice<uint8_t> data, uint32_t& width, uint32_t& height);

// A JPEG stream. With `alpha` the bitmap carries the alpha flag (all 255).
// With options that name a drawn size smaller than the picture, the
// library scales it by eighths while it decodes, to the smallest size that
// still covers the drawn one, and the options receive the picture's size.
tool::handle<bitmap> decode_jpeg(tool::slice<uint8_t> data, pixel_budget& budget, bool alpha,
                                 decode_options* options = nullptr);

// A BMP file ("BM" header).
tool::handle<bitmap> decode_bmp(tool::slice<uint8_t> data, pixel_budget& budget);

// A device-independent bitmap as icons hold it: the info header, palette,
// colour bits, then (for icons) the 1-bit transparency mask; the header's
// height counts both.
tool::handle<bitmap> decode_icon_dib(tool::slice<uint8_t> data, pixel_budget& budget);

// ICO and CUR files: the directory and its entries.
struct icon_entry {
  int width = 0, height = 0;  // from the directory (0 read as 256)
  int hot_x = 0, hot_y = 0;   // cursors: the hot spot; icons: planes and bit count
  uint32_t offset = 0, size = 0;
};
struct icon_directory {
  int type = 0;  // 1 icon, 2 cursor
  tool::array<icon_entry> entries;
};
// Reads the directory; false when the bytes are not an ICO or CUR file or
// an entry's image lies outside them.
bool read_icon_directory(tool::slice<uint8_t> data, icon_directory& out);
// The image of one entry (PNG or DIB).
tool::handle<bitmap> decode_icon_entry(tool::slice<uint8_t> data, const icon_entry& e, pixel_budget& budget);

}  // namespace gool
