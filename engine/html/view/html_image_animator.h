// The animators of animated pictures (an animated GIF, APNG or WebP as an
// element's background or foreground image). Each element keeps its own
// frame position in the image, keyed by the element: the animator moves it
// to the next frame at the frame's own delay (capped at 100000 ms) and
// repaints the element. It ends when the element is no longer rendered,
// when the element's image of its kind is no longer the one it plays, or
// when the style fixes a frame ("background-image-frame" /
// "foreground-image-frame" n, shown as frame n - 1); stopping forgets the
// element's frame position, so a later element at the same address starts
// afresh. Not finite: hiding the window does not stop it.
#pragma once

#include "engine/gool/gool_animated_image.h"
#include "engine/html/view/html_animation.h"

namespace html {

class image_animator : public animation {
  TOOL_CLASS_ID("image_animator", animation)

 public:
  const char* name() const override { return "imageAnimation"; }
  bool stop_on_suspend(view* v, element* e) override { return false; }
  // Takes the element's current image of its kind, which must animate for
  // the element (else reported, and 0); answers the first step.
  uint32_t start(view* v, element* e, const style* current, const style* previous) override;
  // The frame's delay; 0 when the animation ends (see above).
  uint32_t step(view* v, element* e, uint64_t now) override;
  // The base stop, then the element's frame position is forgotten.
  void stop(view* v, element* e) override;
  // Asks for the next frame and lets the element paint as usual.
  bool draw(view* v, gool::graphics* gx, element* e, gool::geom::point_t<int> at) override;

  // The element's current image of the animator's kind.
  virtual gool::image* current_image(view* v, element* e) const = 0;
  // The style's fixed frame for the kind (undefined or 0: none).
  virtual int fixed_frame(view* v, element* e) const = 0;

  tool::handle<gool::animated_image> image;
};

class back_image_animator : public image_animator {
  TOOL_CLASS_ID("back_image_animator", image_animator)

 public:
  gool::image* current_image(view* v, element* e) const override;
  int fixed_frame(view* v, element* e) const override;
};

class fore_image_animator : public image_animator {
  TOOL_CLASS_ID("fore_image_animator", image_animator)

 public:
  gool::image* current_image(view* v, element* e) const override;
  int fixed_frame(view* v, element* e) const override;
};

}  // namespace html
