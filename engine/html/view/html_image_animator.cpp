/*
 * Plays an animated picture without a frame number of its own: the image keeps one position per
 * element, and the element is passed as the key. Starting takes hold of the picture and goes
 * straight into the first step; each step answers the delay until the next, or 0 to end. The
 * background and foreground variants differ only in the image and the style field they read.
 */
#include "engine/html/view/html_image_animator.h"

#include "engine/html/dom/html_element.h"
#include "engine/html/style/html_style_record.h"
#include "engine/html/style/html_used_style.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace html {

namespace {

gool::animated_image* animated(gool::image* img) {
  return img && img->is_of_type(gool::animated_image::class_id()) ? static_cast<gool::animated_image*>(img) : nullptr;
}

int frame_of(const tool::int_v& f) { return f.is_defined() ? f.val() : 0; }

}  // namespace

uint32_t image_animator::start(view* v, element* e, const style*, const style*) {
  gool::animated_image* pimg = animated(current_image(v, e));
  if (!TOOL_ASSERT(pimg && pimg->is_animating(e) && "pimg && pimg->is_animated(uint_ptr(el))")) return 0;
  // Later steps compare the element's current image with this one, so a changed picture ends the
  // animation.
  image = pimg;
  return step(v, e, v->get_time());
}

uint32_t image_animator::step(view* v, element* e, uint64_t) {
  if (!image) return 0;
  if (!e->is_displayed_to(v, nullptr) || current_image(v, e) != image.ptr()) {
    image->forget(e);
    return 0;
  }
  // Style frames count from 1, so 3 shows index 2 and 0 goes on playing. The position is not
  // forgotten here, since it now holds the fixed frame.
  const int n = fixed_frame(v, e);
  if (n != 0) {
    image->set_frame(n - 1, e);
    return 0;
  }
  const uint32_t d = image->next_frame_delay(e);
  v->refresh_area(e, gool::geom::rect_t<int>());
  return d;
}

void image_animator::stop(view* v, element* e) {
  animation::stop(v, e);
  // The image is null when no start has accepted a picture.
  if (image) image->forget(e);
}

bool image_animator::draw(view* v, gool::graphics*, element*, gool::geom::point_t<int>) {
  if (v) v->request_animation_frame();
  return false;
}

gool::image* back_image_animator::current_image(view* v, element* e) const { return e->get_animated_back_image(v); }
gool::image* fore_image_animator::current_image(view* v, element* e) const { return e->get_animated_image(v); }

int back_image_animator::fixed_frame(view* v, element* e) const {
  return frame_of(used_style_of(v, e).background.frame);
}
int fore_image_animator::fixed_frame(view* v, element* e) const {
  return frame_of(used_style_of(v, e).foreground.frame);
}

}  // namespace html
