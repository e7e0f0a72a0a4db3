// Fuzz target of SVG: the input is read three ways - as the path data of
// a path (unbounded, and under a small command bound), as the content of
// an inline SVG root of a page laid out and painted in a headless view, and
// as an SVG file read as an image and rendered. Every outcome must be
// shapes, pictures and diagnostics: no sanitizer report, no failed check,
// and the work of each SVG within its bound.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "engine/gool/gool_image.h"
#include "engine/html/base/html_names.h"
#include "engine/html/layout/html_svg_image.h"
#include "engine/html/markup/html_svg_path_data.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/tool/tl_ustring.h"
#include "engine/xgl/xgl_application.h"
#include "tests/support/fuzz_checks.h"
#include "tests/support/fuzz_text.h"
#include "tests/support/view_painting.h"

namespace {

void setup() {
  dravin_test::fuzz_checks();
  html::names_init(true);
  html::install_svg_image_reader();
}

void read_path_data(gool::application* app, tool::slice<char16_t> text, uint32_t limit) {
  tool::handle<gool::path> whole = app->create_path();
  html::svg_parse_path_data(*whole, text);
  tool::handle<gool::path> bounded = app->create_path();
  html::svg_path_bound bound;
  bound.limit = limit;
  html::svg_parse_path_data(*bounded, text, &bound);
  if (bound.bytes > limit) {
    std::fprintf(stderr, "the path data bound of %u bytes let %llu through\n", limit, (unsigned long long)bound.bytes);
    std::abort();
  }
  whole->bounds();
  bounded->bounds();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (setup(), true);
  (void)ready;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  gool::application* app = xgl::app_instance();
  const tool::ustring text = dravin_test::fuzz_text(data, size);
  read_path_data(app, text.chars(), size ? data[0] % 64 : 0);

  tool::handle<html::headless_view> v = new html::headless_view(html::sizei(64, 48));
  v->set_app(app);
  const std::string page =
      "<html><body style='margin:0'><svg width=64 height=48 viewBox='0 0 64 48'>" + bytes + "</svg></body></html>";
  if (v->load_document_bytes(tool::slice<uint8_t>(reinterpret_cast<const uint8_t*>(page.data()), uint32_t(page.size())),
                             tool::string("file:///fuzz/page.htm"))) {
    std::unique_ptr<test::xgl_surface> surface;
    test::paint_view(v.ptr(), surface, 64, 48);

    // The bytes as a file of their own, drawn at two sizes.
    tool::handle<gool::image> img =
        gool::image::load(tool::slice<uint8_t>(data, uint32_t(size)), tool::string("file:///fuzz/a.svg"), v->doc());
    if (img) {
      img->get_bitmap(nullptr, gool::sizei(24, 16), 0);
      img->get_bitmap(nullptr, gool::sizei(7, 31), 0);
    }
  }
  test::close_view_page(v.ptr());
  return 0;
}
