/*
 * Converts between DIPs and device pixels, and measures the screen's resolution on demand. The
 * integer conversion asks ppi() and the float ones ask get_ppi(), both virtual, so a provider that
 * overrides only ppi() changes dips_to_px alone. Nothing converted is cached, so a new resolution
 * takes effect with the next call.
 */
#include "engine/gool/gool_resolution.h"

#include <cstdlib>

#include "engine/tool/tl_assert.h"
#include "platform/display/pl_display.h"
#include "platform/kernel/pl_kernel.h"

namespace gool {

geom::size_t<int> resolution_provider::dips_to_px(int x, int y) {
  const geom::size_t<int> r = ppi();
  auto one = [](int v, int res) {
    // At 144 ppi, -5 is scaled as 5 * 144 / 96 = 7.5, rounded to 8 and negated to -8.
    const int m = MulDiv(v < 0 ? -v : v, res, 96);
    return v < 0 ? -m : m;
  };
  return geom::size_t<int>(one(x, r.x), one(y, r.y));
}

int resolution_provider::system_metric(int code) {
  TOOL_ASSERT(false);
  return 10;
}

geom::size_t<float> resolution_provider::to_pixels(float x, float y) {
  const geom::size_t<int> r = get_ppi();
  return geom::size_t<float>(x * float(r.x) / 96, y * float(r.y) / 96);
}

geom::size_t<float> resolution_provider::to_dips(float x, float y) {
  const geom::size_t<int> r = get_ppi();
  return geom::size_t<float>(x * 96 / float(r.x), y * 96 / float(r.y));
}

geom::size_t<int> resolution_provider::size_to_pixels(geom::size_t<float> s) {
  const geom::size_t<float> p = to_pixels(s.x, s.y);
  // At 144 ppi a length of 7 gives 10.5 and is cut to 10, where dips_to_px would give 11.
  return geom::size_t<int>(int(p.x), int(p.y));
}

void _resolution_provider::set_ppi(geom::size_t<int> r) {
  TOOL_ASSERT(false);
  _ppi = r;
}

geom::size_t<int> _resolution_provider::get_ppi() {
  if (_ppi.x == 0) reset_ppi();
  return _ppi;
}

void _resolution_provider::reset_ppi() {
  HDC dc = GetDC(nullptr);
  const int x = GetDeviceCaps(dc, LOGPIXELSX);
  const int y = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  // A stored x of 0 means "not measured": it would make get_ppi measure on every call and to_dips
  // divide by zero.
  _ppi = x == 0 ? geom::size_t<int>(96, 96) : geom::size_t<int>(x, y);
}

resolution_provider& default_resolution_provider() {
  static _resolution_provider screen;
  return screen;
}

}  // namespace gool
