// html::behavior::highlighted_ctl: the behavior of a highlighter, a control
// that marks one element of the document (a search hit, a guide's step).
// The view keeps the active highlighter; text painting lays the
// highlighter's image over every run of text inside the marked element.
//
// The image is the built-in resource "highlight.png" (a translucent tile
// drawn repeated over the text), decoded the first time a highlighter is
// asked for it and kept with the highlighter.
#pragma once

#include "engine/gool/gool_image.h"
#include "engine/html/behaviors/html_behavior.h"
#include "engine/tool/tl_handle.h"

namespace html {

class element;

namespace behavior {

class highlighted_ctl : public ctl {
 public:
  highlighted_ctl() = default;
  explicit highlighted_ctl(element* target) : target(target) {}

  tool::string get_behavior_name() const override { return tool::string("highlighted"); }

  // The mark image; null (reported) when the built-in resource is missing
  // or is not a picture.
  gool::image* image();

  // The element marked; the highlighter marks nothing once it is gone.
  tool::weak_handle<element> target;

 private:
  tool::handle<gool::image> _image;
  bool _image_loaded = false;
};

} // namespace behavior
} // namespace html
