// html::image_map: an image cut into named cells by an image-map statement;
// documents keep their maps by name.
#pragma once

#include "engine/gool/gool_image.h"

namespace html {

class image_map : public gool::image {
  TOOL_CLASS_ID("html::image_map", gool::image)

 public:
  image_map() = default;
  ~image_map() override = default;
};

} // namespace html
