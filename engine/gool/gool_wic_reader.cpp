// The chain's last reader: what the other readers leave - JPEG, BMP, and
// icons and cursors (their first image) - decoded by the engine's own
// decoders into a bitmap with alpha of premultiplied pixels.
#include "engine/gool/gool_codecs.h"

namespace gool {

tool::handle<image> wic_reader::read(void* context) {
  pixel_budget budget = new_budget();
  if (data.length >= 2 && data.start[0] == 0xFF && data.start[1] == 0xD8)
    return decode_jpeg(data, budget, true, options).ptr();
  if (data.length >= 2 && data.start[0] == 'B' && data.start[1] == 'M') return decode_bmp(data, budget).ptr();
  icon_directory dir;
  if (read_icon_directory(data, dir)) return decode_icon_entry(data, dir.entries[0], budget).ptr();
  return nullptr;
}

}  // namespace gool
