/*
 * Converts the page from printer pixels to 96-per-inch units, refusing non-positive divisors
 * first.
 */
#include "engine/gool/gool_print_target.h"

namespace gool {

bool print_target::page_geometry(geom::size_t<float>& page_dip, geom::size_t<float>& scale) const {
  if (dpi.x <= 0 || dpi.y <= 0 || page_size.x <= 0 || page_size.y <= 0) return false;
  // At 600 dpi, 4800 pixels become 4800 / 600 * 96 = 768.
  page_dip = geom::size_t<float>(float(double(page_rect.width()) / dpi.x * 96.0),
                                 float(double(page_rect.height()) / dpi.y * 96.0));
  scale = geom::size_t<float>(page_dip.x / float(page_size.x), page_dip.y / float(page_size.y));
  return true;
}

}  // namespace gool
