// gool::resolution_provider: how many device pixels make an inch on an
// output, the output's viewport size and its system metrics.
//
// Every view is a provider for its own output; gool::default_resolution_provider
// is the process-wide one for the screen, used wherever no view is at hand
// and as the views' fall-back. A device-independent pixel (DIP) is 1/96
// inch. The screen is measured lazily, on the first question, and kept
// until reset_ppi measures again.
#pragma once

#include "engine/gool/gool_geom.h"

namespace gool {

class resolution_provider {
 public:
  virtual ~resolution_provider() = default;

  virtual void set_ppi(geom::size_t<int> r) = 0;
  virtual geom::size_t<int> get_ppi() = 0;
  virtual void reset_ppi() = 0;
  // Whether CSS px are device-independent pixels (scaled by the resolution)
  // rather than device pixels; the process-wide default.
  virtual bool px_in_dips() { return px_in_dips_default; }
  virtual geom::size_t<int> ppi() { return get_ppi(); }
  // DIPs to device pixels, each coordinate rounded on its magnitude (halves
  // away from zero) so that negative lengths round like positive ones.
  virtual geom::size_t<int> dips_to_px(int x, int y);
  // Views answer the style system's metric codes; the base reports and
  // answers 10.
  virtual int system_metric(int code);
  virtual geom::size_t<int> viewport_size() { return geom::size_t<int>(300, 150); }

  geom::size_t<float> to_pixels(float x, float y);
  geom::size_t<float> to_dips(float x, float y);
  // to_pixels, each coordinate truncated toward zero.
  geom::size_t<int> size_to_pixels(geom::size_t<float> s);

  // The default of px_in_dips, set by the engine API's option when it is
  // given no window.
  static inline bool px_in_dips_default = true;
};

// The screen: its resolution from the display (96 x 96 when it reads 0).
class _resolution_provider : public resolution_provider {
 public:
  // The screen is not meant to be set: reports, then stores r all the same.
  void set_ppi(geom::size_t<int> r) override;
  geom::size_t<int> get_ppi() override;
  void reset_ppi() override;

 private:
  geom::size_t<int> _ppi;  // (0, 0) until measured
};

// The process-wide screen provider, made on first use.
resolution_provider& default_resolution_provider();

}  // namespace gool
