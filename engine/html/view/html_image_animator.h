// The animators of animated pictures: an image_animator plays its image's
// frames for one element (the element is the image's playback client),
// asking for a repaint of the element at each frame; it runs until the
// image has played its loops for the element or the element drops it.
// Background and foreground images each have their own kind, so that the
// image layers find the one that drives them.
#pragma once

#include "engine/html/view/html_animation.h"

namespace html {

class image_animator : public animation {
  TOOL_CLASS_ID("html::image_animator", animation)

 public:
  const char* name() const override { return "imageAnimation"; }
  bool stop_on_suspend(view* v, element* e) override { return false; }
  // The delay of the frame the element shows; 0 for an image that does not
  // animate for it.
  uint32_t start(view* v, element* e, const style* current, const style* previous) override;
  // Shows the next frame and repaints the element; the frame's delay, or 0
  // once the image has stopped animating for the element.
  uint32_t step(view* v, element* e, uint64_t now) override;

  tool::handle<gool::image> image;
};

class back_image_animator : public image_animator {
  TOOL_CLASS_ID("html::back_image_animator", image_animator)
};

class fore_image_animator : public image_animator {
  TOOL_CLASS_ID("html::fore_image_animator", image_animator)
};

} // namespace html
