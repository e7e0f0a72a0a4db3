// gool::font: a font of the active back end, as the engine holds it by
// handle (the application's fallback font, the fonts styles ask for). The
// back end's class brings the face, the metrics and the glyphs; this base
// only lets fonts be counted and passed around.
#pragma once

#include "engine/tool/tl_handle.h"

namespace gool {

class font : public tool::resource {
 public:
  font() = default;
  ~font() override = default;
  font(const font&) = delete;
  font& operator=(const font&) = delete;
};

} // namespace gool
