// The WebP reader: still pictures through libwebp's decoder, animations
// through its animation decoder, which hands out each frame composed on the
// full canvas.
#include <webp/decode.h>
#include <webp/demux.h>

#include <cstring>

#include "engine/gool/gool_animated_image.h"
#include "engine/gool/gool_image_reader.h"

namespace gool {

namespace {

struct anim_decoder {
  WebPAnimDecoder* d = nullptr;
  ~anim_decoder() {
    if (d) WebPAnimDecoderDelete(d);
  }
};

}  // namespace

tool::handle<image> webp_reader::read(void* context) {
  WebPBitstreamFeatures features;
  if (WebPGetFeatures(data.start, data.length, &features) != VP8_STATUS_OK) return nullptr;
  if (features.width <= 0 || features.height <= 0) return nullptr;
  const sizei size(features.width, features.height);
  pixel_budget budget = new_budget();
  if (!budget.take(uint32_t(size.x), uint32_t(size.y))) return nullptr;

  if (!features.has_animation) {
    tool::handle<bitmap> b = new bitmap(size, features.has_alpha != 0, true);
    tool::writable_slice<uint8_t> px = b->writable_pixels();
    if (!px.length) return nullptr;
    // A picture whose data does not decode is refused, not shown blank.
    if (!WebPDecodeBGRAInto(data.start, data.length, px.start, px.length, b->stride())) return nullptr;
    if (features.has_alpha) b->premultiply();
    return b.ptr();
  }

  WebPData wd;
  wd.bytes = data.start;
  wd.size = data.length;
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return nullptr;
  // Straight blue, green, red, alpha: the canvas copies into a bitmap as
  // it is and is premultiplied there.
  options.color_mode = MODE_BGRA;
  options.use_threads = 0;
  anim_decoder dec;
  dec.d = WebPAnimDecoderNew(&wd, &options);
  if (!dec.d) return nullptr;
  WebPAnimInfo info;
  if (!WebPAnimDecoderGetInfo(dec.d, &info)) return nullptr;
  const sizei canvas(int(info.canvas_width), int(info.canvas_height));
  if (canvas != size) return nullptr;

  tool::handle<animated_image> anim = new animated_image(canvas);
  anim->set_loop_count(int32_t(info.loop_count));
  int previous = 0;
  while (WebPAnimDecoderHasMoreFrames(dec.d)) {
    uint8_t* frame = nullptr;
    int timestamp = 0;
    if (!WebPAnimDecoderGetNext(dec.d, &frame, &timestamp)) return nullptr;
    if (!budget.take(uint32_t(canvas.x), uint32_t(canvas.y))) return nullptr;
    tool::handle<bitmap> b = new bitmap(canvas, true, true);
    tool::writable_slice<uint8_t> px = b->writable_pixels();
    const size_t bytes = size_t(canvas.x) * size_t(canvas.y) * 4;
    if (px.length != bytes) return nullptr;
    std::memcpy(px.start, frame, bytes);
    if (features.has_alpha) b->premultiply();
    anim->add_frame(b, timestamp - previous, 0, pointi(), 1);
    previous = timestamp;
  }
  if (anim->frame_count() == 0) return nullptr;
  return anim.ptr();
}

}  // namespace gool
