#include "tools/reftest/rt_paint.h"

#include <cairo.h>

#include <memory>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xgl/xgl_application.h"
#include "engine/xgl/xgl_canvas.h"
#include "engine/xgl/xgl_graphics.h"

namespace reftest {

namespace {

// A page as a reader sees it in a window whose scroll bars overlay: no
// room is taken for them.
struct page_view : html::headless_view {
  explicit page_view(html::sizei size) : html::headless_view(size) {}
  bool shows_scrollbars() override { return false; }
};

}  // namespace

void start_engine() {
  html::names_and_styles_init(true);
  html::stock_style_bag();
  xgl::app_instance();
}

bool paint_page(const std::string& root, const std::string& page, picture* out, std::string* error, int width,
                int height, const std::function<void(html::headless_view*, html::document*)>& laid_out) {
  tool::handle<page_view> v = new page_view(html::sizei(width, height));
  v->set_app(xgl::app_instance());
  v->fixture_folder = tool::ustring(tool::string(root.c_str()));
  if (!v->load_file(tool::string(page.c_str())) || !v->doc()) {
    *error = "cannot read " + page;
    v->set_doc(nullptr);
    v->destroy_window();
    return false;
  }
  html::document* doc = v->doc();
  // Style sheets and pictures arrive through the pump.
  for (int i = 0; i < 20; ++i) v->pump();
  doc->ensure_subtree_styles(v);
  doc->set_height(v, doc->set_width(v, width));
  if (laid_out) laid_out(v, doc);

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  {
    std::unique_ptr<xgl::canvas> canvas(new xgl::canvas(surface));
    tool::handle<xgl::graphics> gfx(new xgl::graphics(false, canvas.get()));
    gfx->set_box(gool::recti(0, 0, width, height));
    gfx->fill_rect(gool::argb(255, 255, 255, 255), gool::recti(0, 0, width, height));
    v->graphics = gfx;
    v->invalidate(html::recti(0, 0, width, height));
    v->paint(nullptr, true);
    canvas->flush();
    v->graphics = nullptr;
  }
  *out = from_surface(surface);
  cairo_surface_destroy(surface);
  v->set_doc(nullptr);
  v->destroy_window();
  return true;
}

}  // namespace reftest
