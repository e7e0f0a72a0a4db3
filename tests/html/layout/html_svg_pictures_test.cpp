// The picture corpus of tests/html/data/svg_pictures: each SVG file drawn
// inline in a page by the engine (vector back end) and compared with the
// picture an independent renderer made of the same file (checked in beside
// it; the ctest entry svg_pictures_peer makes them again when the renderer
// is installed), as the acceptance tests compare pictures with the
// browser's: 3 x 3 smoothing, 32 levels, at most 2.5 % of the pixels apart.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/files.h"
#include "tests/support/picture_compare.h"
#include "tests/support/view_painting.h"

namespace {

std::string corpus_dir() {
  const char* src = std::getenv("DRAVIN_SOURCE_DIR");
  return std::string(src ? src : ".") + "/tests/html/data/svg_pictures";
}

// The number after `name="` in the root's start tag.
int root_size(const std::string& svg, const char* name) {
  const size_t at = svg.find(std::string(" ") + name + "=\"");
  return at == std::string::npos ? 0 : std::atoi(svg.c_str() + at + std::strlen(name) + 3);
}

dravin_test::rgb_picture to_rgb(test::xgl_surface& s, int w, int h) {
  dravin_test::rgb_picture p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const gool::argb c = s.pixel(x, y);
      uint8_t* o = p.at(x, y);
      o[0] = c.r, o[1] = c.g, o[2] = c.b;
    }
  return p;
}

class SvgPictures : public ::testing::TestWithParam<const char*> {};

TEST_P(SvgPictures, MatchTheIndependentRenderer) {
  const std::string name = GetParam();
  const std::string svg = dravin_test::read_text_file(corpus_dir() + "/" + name + ".svg");
  ASSERT_FALSE(svg.empty());
  const int w = root_size(svg, "width"), h = root_size(svg, "height");
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  const std::string dir = dravin_test::temp_dir("svg_pictures");
  const std::string page = "<html><body style='margin:0; background:white'>" + svg + "</body></html>";
  ASSERT_TRUE(dravin_test::write_text_file(dir + "/" + name + ".html", page));
  tool::handle<html::headless_view> v = new html::headless_view(html::sizei(w, h));
  v->set_app(xgl::app_instance());
  v->fixture_folder = tool::ustring(tool::string(dir.c_str()));
  ASSERT_TRUE(v->load_file((name + ".html").c_str()));
  std::unique_ptr<test::xgl_surface> surface;
  test::paint_view(v.ptr(), surface, w, h);
  const std::string shot = surface->write_png("svg_" + name);
  const dravin_test::rgb_picture got = to_rgb(*surface, w, h);
  const dravin_test::rgb_picture want = dravin_test::read_png(corpus_dir() + "/" + name + ".png");
  ASSERT_TRUE(want.ok()) << name << ".png";
  const dravin_test::picture_difference d = dravin_test::compare_with_renderer(got, want, shot);
  EXPECT_TRUE(d.matches) << name << ": " << d.describe() << " (engine " << shot << ")";
  test::close_view_page(v.ptr());
}

INSTANTIATE_TEST_SUITE_P(Corpus, SvgPictures,
                         ::testing::Values("shapes", "arcs", "evenodd", "strokes", "gradients", "groups", "reuse",
                                           "aspect_none", "aspect_xMinYMin", "aspect_xMidYMid", "aspect_xMaxYMax",
                                           "aspect_xMidYMid_slice", "aspect_xMinYMax_slice"));

}  // namespace
