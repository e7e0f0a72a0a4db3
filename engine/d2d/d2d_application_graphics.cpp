// The Direct2D application's factories of paths and off-screen graphics.
#include "engine/d2d/d2d_application.h"

#include <new>

#include "engine/d2d/d2d_bitmap_graphics.h"
#include "engine/d2d/d2d_path.h"
#include "engine/html/view/html_view.h"
#include "platform/d2d/pl_d2d.h"

namespace d2d {

// The newer factory wins when both are set. The pointer is borrowed from the member and is null
// when neither is set, so create_path and create_bitmap_graphics test it first.
ID2D1Factory* application::factory_ptr() const {
  return d2d_factory1 ? static_cast<ID2D1Factory*>(d2d_factory1.get()) : d2d_factory.get();
}

tool::handle<gool::path> application::create_path() {
  ID2D1Factory* f = factory_ptr();
  if (!f) return nullptr;
  return tool::handle<gool::path>(new (std::nothrow) d2d::path(f));
}

tool::handle<gool::graphics> application::create_bitmap_graphics(gool::bitmap* target, gool::argb clear) {
  ID2D1Factory* f = factory_ptr();
  if (!f || !target) return nullptr;
  return tool::handle<gool::graphics>(d2d::draw_on_pixels(f, target, clear).ptr());
}

tool::handle<gool::graphics> application::create_compatible_graphics(gool::graphics* context, gool::bitmap* target,
                                                                     bool) {
  // A graphics of another backend casts to null and is refused here, since the compatible target
  // has to be made by a Direct2D parent.
  auto* parent = dynamic_cast<d2d::graphics*>(context);
  if (!parent || !target) return nullptr;
  return tool::handle<gool::graphics>(d2d::draw_on_bitmap(parent, target, gool::argb::gray()).ptr());
}

tool::handle<gool::graphics> application::draw_on_bitmap(html::view* v, gool::bitmap* b, gool::argb background) {
  auto* parent = v ? dynamic_cast<d2d::graphics*>(v->get_graphics()) : nullptr;
  if (!parent || !b) return nullptr;
  return tool::handle<gool::graphics>(d2d::draw_on_bitmap(parent, b, background).ptr());
}

// The finished drawing is copied into the bitmap when g goes out of scope on return, unless draw
// kept a reference of its own. Gray makes it start from the picture already there. The result 0
// means draw was not called.
int application::draw_on_pixels(gool::bitmap* b, const std::function<void(gool::graphics*)>& draw) {
  if (!draw) return 0;
  tool::handle<gool::graphics> g = create_bitmap_graphics(b, gool::argb::gray());
  if (!g) return 0;
  draw(g);
  return 1;
}

}  // namespace d2d
