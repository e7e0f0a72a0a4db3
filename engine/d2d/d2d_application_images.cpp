// The Direct2D application's image entry points: command-list passes,
// graphics for images and new off-screen images.
#include <new>

#include "engine/d2d/d2d_application.h"
#include "engine/d2d/d2d_command_list_graphics.h"
#include "engine/gool/gool_bitmap.h"
#include "engine/html/view/html_view.h"
#include "engine/tool/tl_assert.h"

namespace d2d {

tool::handle<gool::graphics> application::draw_on_command_list(html::view* v, gool::image* list, void*) {
  gool::graphics* g = v ? v->get_graphics() : nullptr;
  if (!g || !list) return nullptr;
  return d2d::draw_on_command_list(g, list);
}

tool::handle<gool::graphics> application::draw_on_image(html::view* v, gool::image* img, gool::argb background) {
  // This test is what makes the static_cast below valid: an image of another kind is reported and
  // refused, as is a null one. A view without a Direct2D graphics is caught afterwards, in
  // draw_on_bitmap.
  if (!img || !img->is_bitmap()) {
    TOOL_REPORT("bi->is_bitmap()");
    return nullptr;
  }
  return draw_on_bitmap(v, static_cast<gool::bitmap*>(img), background);
}

void application::create_image(tool::handle<gool::image>& out, gool::sizei size) {
  // A failed allocation leaves the handle empty, and nothing is returned, so callers test the
  // handle.
  out = new (std::nothrow) gool::bitmap(size, true, false);
}

}  // namespace d2d
