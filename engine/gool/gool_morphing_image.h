// gool::morphing_image: an image that stands for the cross-fade of two
// images, the old one fading out as the new one fades in. A transition of
// an element's background or foreground image keeps one as the layer's
// current image and sets its progress at every step.
//
// Drawing draws `first` at opacity 255 - a and then `second` at a, where
// a = progress (limited to 0..1) * 255 truncated; the opacity the caller
// passes is not used. Either image may be absent (it is simply not drawn;
// its size counts as 0 x 0). The reported size is the larger width and the
// larger height of the two, so layout reserves room for both. Costs: two
// image draws per draw, nothing allocated. UI thread only.
#pragma once

#include "engine/gool/gool_image.h"

namespace gool {

class morphing_image : public image {
  TOOL_CLASS_ID("morphing_image", image)

 public:
  morphing_image(image* from, image* to) : first(from), second(to) {}
  ~morphing_image() override;

  // Replaces both images and the progress (0 only the first, 1 only the
  // second).
  void set(image* from, image* to, float p);

  bool is_valid() const override { return true; }
  bool has_alpha() const override { return true; }
  bool is_placeholder() const override { return false; }
  tool::handle<image> get_bitmap(graphics* gfx, sizei size, uint32_t flags) override { return this; }
  bool draw(graphics* gfx, const rectf& dst, const recti& src, uint8_t opacity) override;
  bool draw(graphics* gfx, const recti& dst, const recti& src, uint8_t opacity) override;
  // Both images drawn at full strength.
  void draw_expanded(graphics* gfx, const expansion& ex, const recti& src, const recti& area) override;
  sizei dimension() const override;
  void release_device_data() override;

  // The opacity of the second image at the progress (the first gets the
  // rest of 255).
  static uint8_t second_opacity(float progress);

  tool::handle<image> first;
  tool::handle<image> second;
  float progress = 0;
};

}  // namespace gool
