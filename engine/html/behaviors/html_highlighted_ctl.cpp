#include "engine/html/behaviors/html_highlighted_ctl.h"

#include "engine/gool/gool_resources.h"
#include "engine/html/dom/html_element.h"
#include "engine/tool/tl_assert.h"

namespace html {
namespace behavior {

gool::image* highlighted_ctl::image() {
  if (!_image_loaded) {
    _image_loaded = true;
    const tool::slice<uint8_t> data = gool::builtin_resource(u"highlight.png");
    if (TOOL_ASSERT(data.length)) _image = gool::image::load(data, tool::string("highlight.png"), nullptr);
  }
  return _image.ptr();
}

} // namespace behavior
} // namespace html
