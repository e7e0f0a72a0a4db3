// html::image_rec: an entry of a document's image cache - what style values
// and elements hold instead of an image: the image once it has arrived.
#pragma once

#include "engine/gool/gool_image.h"
#include "engine/tool/tl_handle.h"

namespace html {

class image_rec : public tool::resource {
 public:
  image_rec() = default;
  ~image_rec() override = default;

  tool::handle<gool::image> img;
};

} // namespace html
