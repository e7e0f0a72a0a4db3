// Fuzz target of the image reader chain: any bytes go through the chain
// (and the cursor-file reader); whatever decodes is played, flipped and
// encoded again, so that the sanitizers see every pixel a reader made.
#include <cstdint>
#include <cstdlib>

#include "engine/gool/gool_animated_image.h"
#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_cursor.h"
#include "engine/gool/gool_image.h"
#include "engine/gool/gool_image_reader.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Small limits keep each run quick; the limits themselves are what the
  // readers must never pass.
  gool::decode_limits().max_side = 4096;
  gool::decode_limits().max_pixels = uint64_t(1) << 21;
  if (size > 0xFFFFFFF) return 0;
  const tool::slice<uint8_t> bytes(data, uint32_t(size));
  tool::handle<gool::image> img = gool::image::load(bytes, "fuzz:", nullptr);
  if (img) {
    const gool::sizei s = img->dimension();
    check(uint64_t(uint32_t(s.x)) * uint32_t(s.y) <= gool::decode_limits().max_pixels);
    if (tool::is_of_class<gool::animated_image>(img)) {
      auto* a = static_cast<gool::animated_image*>(img.ptr());
      static const int client = 0;
      for (int i = 0; i <= a->frame_count(); ++i) a->next_frame_delay(&client);
    } else if (img->is_bitmap()) {
      auto* b = static_cast<gool::bitmap*>(img.ptr());
      b->mirrored();
      b->transposed();
      tool::array<uint8_t> png;
      if (b->is_valid() && gool::image::save(b, png, gool::IMAGE_PNG, 0) > 0) {
        tool::handle<gool::image> again = gool::image::load(png, "", nullptr);
        check(again && again->dimension() == s);
      }
    }
  }
  tool::handle<gool::cursor> c = gool::cursor::from_bytes(bytes, "fuzz:");
  return 0;
}
