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
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/html/base/html_names.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/layout/html_layout_dump.h"
#include "engine/html/view/html_headless_view.h"
#include "tools/reftest/rt_paint.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: manual_paint PAGE.html OUT.png [REFERENCE.png]\n");
    return 2;
  }
  const std::filesystem::path page = std::filesystem::absolute(argv[1]);
  reftest::start_engine();
  reftest::picture painted;
  std::string error;
  const auto dump = [](html::headless_view* v, html::document* doc) {
    if (const char* on = std::getenv("MANUAL_PAINT_DUMP"); on && *on == '1')
      std::printf("%s\n", html::layout_dump(v, doc).c_str());
  };
  if (!reftest::paint_page(page.parent_path().string(), page.filename().string(), &painted, &error, reftest::page_width,
                           reftest::page_height, dump)) {
    std::fprintf(stderr, "manual_paint: %s\n", error.c_str());
    return 1;
  }
  if (!reftest::write_png(painted, argv[2])) {
    std::fprintf(stderr, "manual_paint: cannot write %s\n", argv[2]);
    return 1;
  }
  if (argc == 4) {
    reftest::picture ref;
    if (!reftest::read_png(argv[3], &ref) || ref.width != painted.width || ref.height != painted.height) {
      std::fprintf(stderr, "manual_paint: no %d x %d picture in %s\n", painted.width, painted.height, argv[3]);
      return 1;
    }
    std::printf("differing %.2f\n",
                100.0 * double(reftest::differing_pixels(painted, ref)) / double(painted.pixels.size()));
  }
  return 0;
}
