// gool::command_list: recorded drawing that behaves as an image. It is
// drawn into any graphics at any size, as often as wanted, and drawn into
// again later through a graphics its back end makes for it.
//
// The list holds what was last recorded as a picture of the back end's own
// kind (gool::recorded_picture), null until a recording pass ended; a pass
// that records nothing still leaves a picture (an empty one) in a list that
// had none. Pictures are immutable once made, so a list may be drawn while a
// new pass for it runs; the new picture takes over only when the pass ends.
//
// The two native objects are what a back end that keeps device resources
// for the list hangs on it; the list releases them when it dies. The size is
// fixed at construction; an empty size makes an invalid image.
//
// Drawing is the back end's: this class draws nothing itself (its draw is
// the image's, which asks the graphics), and get_bitmap answers the list, so
// painting hands the list itself to the back end.
#pragma once

#include "engine/gool/gool_image.h"

namespace gool {

// What a back end recorded; each back end derives its own kind.
class recorded_picture : public tool::resource {
 public:
  ~recorded_picture() override = default;
};

class command_list : public image {
  TOOL_CLASS_ID("command_list", image)

 public:
  explicit command_list(sizei size) : _size(size) {}
  ~command_list() override = default;

  bool is_valid() const override { return !_size.empty(); }
  // A recording keeps what it does not cover transparent.
  bool has_alpha() const override { return true; }
  tool::handle<image> get_bitmap(graphics* gfx, sizei size, uint32_t flags) override { return this; }
  sizei dimension() const override { return _size; }
  bool is_command_list() const override { return true; }

  // The content; null until a recording pass ended (or after a discard).
  tool::handle<recorded_picture> picture;
  tool::handle<tool::resource> first_native;
  tool::handle<tool::resource> second_native;

 private:
  sizei _size;
};

}  // namespace gool
