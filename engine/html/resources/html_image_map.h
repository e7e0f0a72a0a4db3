// html::image_map: an image cut into named cells by an image-map statement;
// documents keep their maps by name. html::image_map_fragment is one named
// cell of a map, as an image cache record holds it.
//
// Both draw from the map's source image, a reference into the document's
// image cache chosen for the display resolution; loading a record that
// holds either loads that source instead.
#pragma once

#include "engine/gool/gool_image.h"
#include "engine/html/resources/html_image_rec.h"

namespace html {

class image_map : public gool::image {
  TOOL_CLASS_ID("html::image_map", gool::image)

 public:
  image_map() = default;
  ~image_map() override = default;

  // The source image for the current resolution; null when the map has
  // none.
  virtual image_ref* source_for_resolution() { return nullptr; }
};

class image_map_fragment : public gool::image {
  TOOL_CLASS_ID("html::image_map_fragment", gool::image)

 public:
  image_map_fragment() = default;
  ~image_map_fragment() override = default;

  // The map the cell belongs to; may be null.
  tool::handle<image_map> map;
  // The cell's name in the map; empty for the whole map.
  tool::ustring item;
};

} // namespace html
