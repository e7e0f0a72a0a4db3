#include "engine/html/view/html_image_animator.h"

#include "engine/gool/gool_animated_image.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/view/html_view.h"

namespace html {

namespace {

// Frames shorter than this are shown this long: a step of the driver.
constexpr uint32_t shortest_frame_ms = 16;

gool::animated_image* animated(const tool::handle<gool::image>& img) {
  return img && img->is_of_type(gool::animated_image::class_id()) ? static_cast<gool::animated_image*>(img.ptr())
                                                                  : nullptr;
}

uint32_t frame_delay(int32_t d) { return d < int32_t(shortest_frame_ms) ? shortest_frame_ms : uint32_t(d); }

} // namespace

uint32_t image_animator::start(view* v, element* e, const style*, const style*) {
  gool::animated_image* a = animated(image);
  if (!a || a->frame_count() < 2 || !a->is_animating(e)) return 0;
  const gool::animated_image::state& s = a->client_state(e);
  return frame_delay(a->frame_at(s.index < 0 ? 0 : s.index).delay);
}

uint32_t image_animator::step(view* v, element* e, uint64_t) {
  gool::animated_image* a = animated(image);
  if (!a || !a->is_animating(e)) return 0;
  const uint32_t delay = a->next_frame_delay(e);
  if (v) v->refresh_area(e, gool::geom::rect_t<int>());
  return delay ? frame_delay(int32_t(delay)) : 0;
}

} // namespace html
