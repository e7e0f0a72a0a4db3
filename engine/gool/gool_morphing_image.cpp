/*
 * Draws two images on top of each other with opposite opacities so that a progress value blends
 * one into the other. set() stores the pair and the raw progress; nothing is limited until draw()
 * turns the progress into an opacity through second_opacity(). Missing images are skipped.
 */
#include "engine/gool/gool_morphing_image.h"

#include <algorithm>

namespace gool {

morphing_image::~morphing_image() {
  second = nullptr;
  first = nullptr;
}

void morphing_image::set(image* from, image* to, float p) {
  first = from;
  second = to;
  progress = p;
}

uint8_t morphing_image::second_opacity(float p) {
  // A NaN progress shows the old image.
  if (!(p >= 0)) p = 0;
  if (p > 1) p = 1;
  // Truncates: 0.5 gives 127 for the second image, so draw() leaves 128 for the first.
  return uint8_t(unsigned(p * 255.0f));
}

bool morphing_image::draw(graphics* gfx, const rectf& dst, const recti& src, uint8_t) {
  const uint8_t a = second_opacity(progress);
  // Held: a draw may run code that replaces the pair.
  const tool::handle<image> from = first, to = second;
  if (from) from->draw(gfx, dst, src, uint8_t(255 - a));
  if (to) to->draw(gfx, dst, src, a);
  return true;
}

bool morphing_image::draw(graphics* gfx, const recti& dst, const recti& src, uint8_t opacity) {
  return draw(gfx, rectf(dst), src, opacity);
}

void morphing_image::draw_expanded(graphics* gfx, const expansion& ex, const recti& src, const recti& area) {
  // Local handles keep both images alive through the two calls, as in draw().
  const tool::handle<image> from = first, to = second;
  if (from) from->draw_expanded(gfx, ex, src, area);
  if (to) to->draw_expanded(gfx, ex, src, area);
}

sizei morphing_image::dimension() const {
  const sizei a = first ? first->dimension() : sizei();
  const sizei b = second ? second->dimension() : sizei();
  // Each axis is taken on its own: 40 x 10 and 20 x 30 give 40 x 30.
  return sizei(std::max(a.x, b.x), std::max(a.y, b.y));
}

void morphing_image::release_device_data() {
  if (first) first->release_device_data();
  if (second) second->release_device_data();
}

}  // namespace gool
