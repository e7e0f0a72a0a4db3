// Glyph runs on a target: the outlines the DirectWrite area's faces write.
#include "platform/d2d/pl_d2d_private.h"

namespace platform::d2d {

bool append_glyph_run(const DWRITE_GLYPH_RUN*, D2D1_POINT_2F, cairo_t*) { return false; }

}  // namespace platform::d2d
