// Paints a page of a folder of files into a PNG the way the engine shows a
// document off screen: a headless view of the vector back end at a size of
// its own (1024 x 768 by default), without scroll bars, the page's style
// sheets and pictures read from its folder, timers and loads given a few
// turns. Scripts of the page are not run. Given a reference picture of
// the same size (headless Chromium's, taken by measure.py in this folder)
// it prints the share of pixels that differ from it: a pixel differs when
// one of its channels is off by more than 8 levels.
//
// Usage: manual_paint PAGE.html OUT.png [REFERENCE.png]
// With MANUAL_PAINT_DUMP=1 in the environment it also prints the page's
// layout dump (html_layout_dump.h), to be set beside Chromium's boxes.
#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/html_layout_dump.h"
#include "engine/html/style/html_master_styles.h"
#include "engine/html/style/html_style_startup.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/xgl/xgl_application.h"
#include "engine/xgl/xgl_canvas.h"
#include "engine/xgl/xgl_graphics.h"

namespace {

constexpr int width = 1024, height = 768;
constexpr int levels = 8;

// The share of the pixels of `ours` (ARGB32) that differ from the picture
// in `path`, in percent; negative when it cannot be read or is of another
// size.
double differing_percent(cairo_surface_t* ours, const char* path) {
  cairo_surface_t* ref = cairo_image_surface_create_from_png(path);
  double out = -1;
  if (cairo_surface_status(ref) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(ref) == width &&
      cairo_image_surface_get_height(ref) == height) {
    cairo_surface_flush(ours);
    const unsigned char* a = cairo_image_surface_get_data(ours);
    const unsigned char* b = cairo_image_surface_get_data(ref);
    const int sa = cairo_image_surface_get_stride(ours), sb = cairo_image_surface_get_stride(ref);
    long differing = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // Both hold a pixel as 32 bits of native order (alpha or unused,
        // red, green, blue from the top); the page is opaque.
        const uint32_t p = *reinterpret_cast<const uint32_t*>(a + y * sa + x * 4);
        const uint32_t q = *reinterpret_cast<const uint32_t*>(b + y * sb + x * 4);
        for (int shift : {16, 8, 0})
          if (std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) > levels) {
            ++differing;
            break;
          }
      }
    out = 100.0 * double(differing) / (double(width) * height);
  }
  cairo_surface_destroy(ref);
  return out;
}

// A page as a reader sees it in a window whose scroll bars overlay: no
// room is taken for them.
struct page_view : html::headless_view {
  explicit page_view(html::sizei size) : html::headless_view(size) {}
  bool shows_scrollbars() override { return false; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: manual_paint PAGE.html OUT.png [REFERENCE.png]\n");
    return 2;
  }
  const std::filesystem::path page = std::filesystem::absolute(argv[1]);

  html::names_and_styles_init(true);
  html::stock_style_bag();
  tool::handle<page_view> v = new page_view(html::sizei(width, height));
  v->set_app(xgl::app_instance());
  v->fixture_folder = tool::ustring(tool::string(page.parent_path().string().c_str()));
  if (!v->load_file(tool::string(page.filename().string().c_str()))) {
    std::fprintf(stderr, "manual_paint: cannot read %s\n", argv[1]);
    return 1;
  }
  html::document* doc = v->doc();
  if (!doc) return 1;
  // Style sheets and pictures arrive through the pump.
  for (int i = 0; i < 20; ++i) v->pump();
  doc->ensure_subtree_styles(v);
  doc->set_height(v, doc->set_width(v, width));
  if (const char* dump = std::getenv("MANUAL_PAINT_DUMP"); dump && *dump == '1')
    std::printf("%s\n", html::layout_dump(v, doc).c_str());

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
  const bool written = cairo_surface_write_to_png(surface, argv[2]) == CAIRO_STATUS_SUCCESS;
  double percent = 0;
  if (argc == 4) percent = differing_percent(surface, argv[3]);
  cairo_surface_destroy(surface);
  v->set_doc(nullptr);
  v->destroy_window();
  if (!written) std::fprintf(stderr, "manual_paint: cannot write %s\n", argv[2]);
  if (argc == 4) {
    if (percent < 0) {
      std::fprintf(stderr, "manual_paint: no %d x %d picture in %s\n", width, height, argv[3]);
      return 1;
    }
    std::printf("differing %.2f\n", percent);
  }
  return written ? 0 : 1;
}
