// gool::image: the root of everything the engine can draw as a picture.
// Documents, styles and elements hold images by handle and speak to them
// through this interface.
#pragma once

#include "engine/tool/tl_handle.h"

namespace gool {

class image : public tool::resource_x<image> {
 public:
  image() = default;
  ~image() override = default;
  // Drops the renderings the image keeps for devices and sizes (cached
  // bitmaps, filtered variants); the image itself stays.
  virtual void release_device_data() {}
};

} // namespace gool
