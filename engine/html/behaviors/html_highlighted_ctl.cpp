#include "engine/html/behaviors/html_highlighted_ctl.h"

#include "engine/gool/gool_graphics.h"
#include "engine/gool/gool_resources.h"
#include "engine/html/dom/html_element.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/tool/tl_assert.h"

namespace html {

element_highlighter* make_highlighter() { return new behavior::highlighted_ctl(); }

namespace behavior {

gool::image* highlighted_ctl::image() {
  if (!_image_loaded) {
    _image_loaded = true;
    const tool::slice<uint8_t> data = gool::builtin_resource(u"highlight.png");
    if (TOOL_ASSERT(data.length)) {
      _image = gool::image::load(data, tool::string("highlight.png"), nullptr);
      TOOL_ASSERT(_image && "fore");
    }
  }
  return _image.ptr();
}

bool highlighted_ctl::attach(view& v, element* e) {
  ctl::attach(v, e);
  target = e;
  return true;
}

void highlighted_ctl::detach(view& v, element* e) {
  ctl::detach(v, e);
  target = nullptr;
}

bool highlighted_ctl::draw_foreground(view*, element* e, gool::graphics* gx, gool::geom::point_t<int> at) {
  gool::image* picture = image();
  if (!gx || !picture || !e || !e->ldata) return false;
  const layout_data& d = *e->ldata;
  const gool::recti outer(at.x - d.outer_left(), at.y - d.outer_top(), at.x + d.dim.x + d.outer_right(),
                          at.y + d.dim.y + d.outer_bottom());
  const gool::geom::size_t<int> size = picture->dimension();
  gx->draw_image_in_box(picture, outer, gool::recti(0, 0, size.x, size.y), 255);
  return false;
}

}  // namespace behavior
}  // namespace html
