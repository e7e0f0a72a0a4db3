// CSS filters of the vector back end: each colour matrix on red, grey and
// white against values worked out by hand, the order of the steps, the
// blur against the error function's edge profile (an independent oracle),
// the drop shadow under its input, and filtered layers drawn through a
// graphics (on pixels and into a command list).
#include "engine/xgl/xgl_filter_graph.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/gool/gool_layer.h"
#include "engine/xgl/xgl_application.h"
#include "engine/xgl/xgl_command_list.h"
#include "tests/support/xgl_surface.h"

namespace {

using gool::argb;
using gool::recti;
using step_fn = std::function<void(gool::filter_graph_builder*)>;

std::string text(argb c) {
  return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

bool near(argb got, argb want, int tolerance) {
  return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
         std::abs(got.b - want.b) <= tolerance && std::abs(got.a - want.a) <= tolerance;
}

// The chain the calls build, run over the pixels (premultiplied).
std::vector<argb> filtered(const step_fn& steps, std::vector<argb> pixels, int width) {
  tool::handle<xgl::filter_paint> chain = xgl::make_filter_paint([&](gool::filter_graph_builder* b) {
    steps(b);
    return true;
  });
  chain->apply(pixels.data(), width, int(pixels.size()) / width, width);
  return pixels;
}

const argb red(255, 0, 0, 255), grey(128, 128, 128, 255), white(255, 255, 255, 255);

TEST(FilterGraph, EachMatrixOnRedGreyAndWhite) {
  // Grey is 128 / 255 = 0.50196. Expected bytes are premultiplied and
  // rounded; results are clamped to 0-1 after each step.
  struct row {
    const char* what;
    step_fn step;
    argb on_red, on_grey, on_white;
  };
  const row rows[] = {
      {"brightness 1 is the identity", [](auto* b) { b->brightness(1); }, red, grey, white},
      {"brightness 0.5 halves",
       [](auto* b) { b->brightness(0.5f); },
       {128, 0, 0, 255},
       {64, 64, 64, 255},
       {128, 128, 128, 255}},
      {"brightness 2 doubles, clamped", [](auto* b) { b->brightness(2); }, red, white, white},
      {"brightness 0 is black", [](auto* b) { b->brightness(0); }, {0, 0, 0, 255}, {0, 0, 0, 255}, {0, 0, 0, 255}},
      {"contrast 1 is the identity", [](auto* b) { b->contrast(1); }, red, grey, white},
      // 2c - 0.5: 1.5 -> 1, -0.5 -> 0, 0.50392 -> 128.5.
      {"contrast 2", [](auto* b) { b->contrast(2); }, red, {129, 129, 129, 255}, white},
      {"contrast 0 is middle grey",
       [](auto* b) { b->contrast(0); },
       {128, 128, 128, 255},
       {128, 128, 128, 255},
       {128, 128, 128, 255}},
      {"grayscale 0 is the identity", [](auto* b) { b->grayscale(0); }, red, grey, white},
      // 0.299 * 255 = 76.2; the weights add up to 1.
      {"grayscale 1", [](auto* b) { b->grayscale(1); }, {76, 76, 76, 255}, grey, white},
      // Red row 0.299 * 0.5 + 0.5 = 0.6495 -> 165.6; others 0.1495 -> 38.1.
      {"grayscale 0.5", [](auto* b) { b->grayscale(0.5f); }, {166, 38, 38, 255}, grey, white},
      {"hue rotation 0 is the identity", [](auto* b) { b->hue_rotate(0); }, red, grey, white},
      // A half turn: red -> (-1/3, 2/3, 2/3); grey stays on the axis.
      {"hue rotation pi", [](auto* b) { b->hue_rotate(3.14159265f); }, {0, 170, 170, 255}, grey, white},
      // A third of a turn moves red onto green.
      {"hue rotation 2 pi / 3", [](auto* b) { b->hue_rotate(2.0943951f); }, {0, 255, 0, 255}, grey, white},
      {"invert 1", [](auto* b) { b->invert(1); }, {0, 255, 255, 255}, {127, 127, 127, 255}, {0, 0, 0, 255}},
      // 0.4 c + 0.3: 0.7 -> 178.5, 0.3 -> 76.5, 0.50078 -> 127.7.
      {"invert 0.3 blends",
       [](auto* b) { b->invert(0.3f); },
       {179, 77, 77, 255},
       {128, 128, 128, 255},
       {179, 179, 179, 255}},
      {"invert 0 is the identity", [](auto* b) { b->invert(0); }, red, grey, white},
      {"opacity 1 is the identity", [](auto* b) { b->opacity(1); }, red, grey, white},
      {"opacity 0.5 halves the alpha",
       [](auto* b) { b->opacity(0.5f); },
       {128, 0, 0, 128},
       {64, 64, 64, 128},
       {128, 128, 128, 128}},
      {"saturate 1 is the identity", [](auto* b) { b->saturate(1); }, red, grey, white},
      // 0.213 * 255 = 54.3.
      {"saturate 0", [](auto* b) { b->saturate(0); }, {54, 54, 54, 255}, grey, white},
      // 0.213 * -1 + 2 = 1.787 -> 1; -0.715; -0.072 -> 0.
      {"saturate 2", [](auto* b) { b->saturate(2); }, red, grey, white},
      // Red column: 0.393, 0.349, 0.272; grey: row sums 1.351, 1.203, 0.937
      // times 0.50196; white: the sums clamped.
      {"sepia 1", [](auto* b) { b->sepia(1); }, {100, 89, 69, 255}, {173, 154, 120, 255}, {255, 255, 239, 255}},
      // Half way: red (0.6965, 0.1745, 0.136), grey (0.590, 0.553, 0.486).
      {"sepia 0.5 blends",
       [](auto* b) { b->sepia(0.5f); },
       {178, 44, 35, 255},
       {150, 141, 124, 255},
       {255, 255, 247, 255}},
      {"sepia 0 is the identity", [](auto* b) { b->sepia(0); }, red, grey, white},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::vector<argb> out = filtered(r.step, {red, grey, white}, 3);
    EXPECT_TRUE(near(out[0], r.on_red, 1)) << text(out[0]) << " want " << text(r.on_red);
    EXPECT_TRUE(near(out[1], r.on_grey, 1)) << text(out[1]) << " want " << text(r.on_grey);
    EXPECT_TRUE(near(out[2], r.on_white, 1)) << text(out[2]) << " want " << text(r.on_white);
  }
}

TEST(FilterGraph, MatricesWorkOnUnpremultipliedColour) {
  // Half-transparent red: the matrix sees (1, 0, 0) at alpha 0.5, so an
  // inversion gives (0, 1, 1) at alpha 0.5, not (0.5, 1, 1).
  const std::vector<argb> out = filtered([](auto* b) { b->invert(1); }, {argb(128, 0, 0, 128)}, 1);
  EXPECT_TRUE(near(out[0], argb(0, 128, 128, 128), 1)) << text(out[0]);
  // A transparent pixel stays transparent whatever adds to its colour.
  const std::vector<argb> none = filtered([](auto* b) { b->invert(1); }, {argb(0, 0, 0, 0)}, 1);
  EXPECT_EQ(text(none[0]), text(argb(0, 0, 0, 0)));
}

TEST(FilterGraph, StepsApplyInListOrder) {
  // Each pair in both orders: the results differ, so the order shows.
  struct row {
    const char* what;
    step_fn steps;
    argb on_red, on_grey;
  };
  const row rows[] = {
      // Grey 76 doubled; brightness first would clamp red and give 76.
      {"grayscale then brightness",
       [](auto* b) {
         b->grayscale(1);
         b->brightness(2);
       },
       {152, 152, 152, 255},
       {255, 255, 255, 255}},
      {"brightness then grayscale",
       [](auto* b) {
         b->brightness(2);
         b->grayscale(1);
       },
       {76, 76, 76, 255},
       {255, 255, 255, 255}},
      // 2 (c / 2) - 0.5 against (2c - 0.5) / 2.
      {"brightness then contrast",
       [](auto* b) {
         b->brightness(0.5f);
         b->contrast(2);
       },
       {128, 0, 0, 255},
       {1, 1, 1, 255}},
      {"contrast then brightness",
       [](auto* b) {
         b->contrast(2);
         b->brightness(0.5f);
       },
       {128, 0, 0, 255},
       {64, 64, 64, 255}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::vector<argb> out = filtered(r.steps, {red, grey}, 2);
    EXPECT_TRUE(near(out[0], r.on_red, 1)) << text(out[0]);
    EXPECT_TRUE(near(out[1], r.on_grey, 1)) << text(out[1]);
  }
}

// A 60 x 1 strip (or square) whose left part is opaque white.
std::vector<argb> edge(int width, int height, int opaque_columns) {
  std::vector<argb> px(size_t(width) * size_t(height), argb(0, 0, 0, 0));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < opaque_columns; ++x) px[size_t(y) * size_t(width) + size_t(x)] = white;
  return px;
}

TEST(FilterGraph, BlurFollowsTheGaussianEdgeProfile) {
  // A blurred edge between columns 29 and 30 has alpha
  // 255 * erfc((x + 0.5 - 30) / (sigma * sqrt 2)) / 2 at the centre of
  // column x; the sampled kernel stays within 3 levels of it.
  for (float sigma : {1.0f, 2.5f, 4.0f}) {
    SCOPED_TRACE(sigma);
    const std::vector<argb> out = filtered([&](auto* b) { b->blur(sigma); }, edge(60, 3, 30), 60);
    for (int x = 15; x < 45; ++x) {
      const double want = 255 * std::erfc((x + 0.5 - 30) / (double(sigma) * std::sqrt(2.0))) / 2;
      EXPECT_NEAR(out[60 + x].a, want, 3) << "column " << x;
      EXPECT_EQ(out[60 + x].r, out[60 + x].a);
    }
  }
  // Larger sigmas are three box blurs (past 32 on the pixels shrunk by a
  // power of two): close to the profile still, at a cost per pixel that
  // does not grow with the sigma.
  for (float sigma : {6.0f, 20.0f, 45.0f, 120.0f}) {
    SCOPED_TRACE(sigma);
    const int w = 2000, mid = 1000;
    const std::vector<argb> out = filtered([&](auto* b) { b->blur(sigma); }, edge(w, 3, mid), w);
    for (int x = mid - int(3 * sigma); x < mid + int(3 * sigma); x += 1 + int(sigma / 8)) {
      const double want = 255 * std::erfc((x + 0.5 - mid) / (double(sigma) * std::sqrt(2.0))) / 2;
      EXPECT_NEAR(out[size_t(w + x)].a, want, 6) << "column " << x;
      EXPECT_EQ(out[size_t(w + x)].r, out[size_t(w + x)].a);
    }
  }
  // A sigma from the page has no bound: past max_blur_sigma it blurs as
  // that sigma, and the kernel stays bounded.
  const std::vector<argb> huge = filtered([](auto* b) { b->blur(1e30f); }, edge(60, 1, 30), 60);
  const std::vector<argb> capped = filtered([](auto* b) { b->blur(xgl::max_blur_sigma); }, edge(60, 1, 30), 60);
  for (int x = 0; x < 60; ++x) EXPECT_EQ(text(huge[x]), text(capped[x])) << "column " << x;
  // Past the edges, samples take the edge pixel: a full row stays full.
  const std::vector<argb> full = filtered([](auto* b) { b->blur(3); }, edge(20, 1, 20), 20);
  EXPECT_EQ(text(full[0]), text(white));
  EXPECT_EQ(text(full[19]), text(white));
}

TEST(FilterGraph, BlurTwoThenThreeIsTheBlurOfItsCombinedSigma) {
  // Two Gaussians in a row are one of sigma sqrt(4 + 9); the blur of 3
  // alone is visibly narrower.
  const std::vector<argb> both = filtered(
      [](auto* b) {
        b->blur(2);
        b->blur(3);
      },
      edge(80, 1, 40), 80);
  const std::vector<argb> one = filtered([](auto* b) { b->blur(std::sqrt(13.0f)); }, edge(80, 1, 40), 80);
  const std::vector<argb> three = filtered([](auto* b) { b->blur(3); }, edge(80, 1, 40), 80);
  int apart_from_three = 0;
  for (int x = 25; x < 55; ++x) {
    EXPECT_NEAR(both[x].a, one[x].a, 2) << "column " << x;
    apart_from_three = std::max(apart_from_three, std::abs(both[x].a - three[x].a));
  }
  EXPECT_GE(apart_from_three, 8);
}

TEST(FilterGraph, DropShadowLiesUnderItsInput) {
  // A 10 x 10 white square at (10, 10) in 40 x 40; a sharp shadow moved by
  // (5, 5). Probes: (17, 17) where the square covers its shadow, (22, 22)
  // where only the shadow is, (5, 5) outside both.
  std::vector<argb> px(40 * 40, argb(0, 0, 0, 0));
  for (int y = 10; y < 20; ++y)
    for (int x = 10; x < 20; ++x) px[size_t(y) * 40 + size_t(x)] = white;
  struct row {
    const char* what;
    step_fn steps;
    argb over_shadow, shadow_only, outside;
  };
  const row rows[] = {
      {"shadow",
       [](auto* b) { b->drop_shadow(5, 5, 0, 0, argb(0, 0, 255, 128)); },
       white,
       {0, 0, 128, 128},
       {0, 0, 0, 0}},
      // Opacity after the shadow fades both.
      {"shadow then opacity",
       [](auto* b) {
         b->drop_shadow(5, 5, 0, 0, argb(0, 0, 255, 255));
         b->opacity(0.5f);
       },
       {128, 128, 128, 128},
       {0, 0, 128, 128},
       {0, 0, 0, 0}},
      // Opacity first: the shadow is cast by a half-transparent square.
      {"opacity then shadow",
       [](auto* b) {
         b->opacity(0.5f);
         b->drop_shadow(5, 5, 0, 0, argb(0, 0, 255, 255));
       },
       {128, 128, 192, 192},
       {0, 0, 128, 128},
       {0, 0, 0, 0}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::vector<argb> out = filtered(r.steps, px, 40);
    EXPECT_TRUE(near(out[17 * 40 + 17], r.over_shadow, 1)) << text(out[17 * 40 + 17]);
    EXPECT_TRUE(near(out[22 * 40 + 22], r.shadow_only, 1)) << text(out[22 * 40 + 22]);
    EXPECT_TRUE(near(out[5 * 40 + 5], r.outside, 0)) << text(out[5 * 40 + 5]);
  }
  // A blurred shadow spreads about its moved copy: half way at its edge.
  const std::vector<argb> soft = filtered([](auto* b) { b->drop_shadow(5, 5, 2, 0, argb(0, 0, 0, 255)); }, px, 40);
  // Column 25 lies half a pixel past the moved square's right edge; row 20
  // is 5.5 and 4.5 pixels from its top and bottom edges.
  const double k = 2 * std::sqrt(2.0);
  EXPECT_NEAR(soft[20 * 40 + 25].a,
              255 * std::erfc(0.5 / k) / 2 * (1 - std::erfc(5.5 / k) / 2 - std::erfc(4.5 / k) / 2), 3);
}

TEST(FilterGraph, ReachGrowsByBlursAndShadows) {
  tool::handle<xgl::filter_paint> chain = xgl::make_filter_paint([](gool::filter_graph_builder* b) {
    b->grayscale(1);
    b->blur(2);
    b->drop_shadow(10, -4, 1, 0, argb(0, 0, 0, 255));
    return true;
  });
  const gool::rectf r = chain->reach(gool::rectf(100, 100, 200, 150));
  // Blur 2: 6 around; the shadow adds its copy moved by (10, -4), 3 more.
  EXPECT_EQ(r, gool::rectf(94, 87, 219, 156));
  EXPECT_TRUE(xgl::make_filter_paint(nullptr)->empty());
  EXPECT_TRUE(xgl::make_filter_paint([](gool::filter_graph_builder*) { return false; })->empty());
}

// A layer over (10, 10)-(30, 30) with the filter, a red square drawn in it.
template <class Draw> void filtered_layer(gool::graphics* g, const step_fn& steps, uint8_t opacity, Draw draw) {
  const gool::layer l(g, gool::rectf(10, 10, 30, 30), opacity, [steps](gool::filter_graph_builder* b) {
    steps(b);
    return true;
  });
  draw(g);
}

TEST(FilterGraph, FilteredLayersOnPixelsAndInCommandLists) {
  const auto square = [](gool::graphics* g) { g->fill_rect(red, recti(10, 10, 30, 30)); };
  {
    test::xgl_surface s(40, 40);
    s.gfx->translate(2, 0);  // the layer and its filter follow the transform
    filtered_layer(
        s.gfx, [](auto* b) { b->invert(1); }, 255, square);
    EXPECT_EQ(text(s.pixel(20, 20)), text(argb(0, 255, 255, 255)));
    EXPECT_EQ(text(s.pixel(11, 20)), text(argb(0, 0, 0, 0)));
    EXPECT_EQ(text(s.pixel(31, 20)), text(argb(0, 255, 255, 255)));
  }
  {
    // The layer's opacity applies after the filter.
    test::xgl_surface s(40, 40);
    filtered_layer(
        s.gfx, [](auto* b) { b->grayscale(1); }, 128, square);
    EXPECT_TRUE(near(s.pixel(20, 20), argb(38, 38, 38, 128), 1)) << text(s.pixel(20, 20));
  }
  {
    // A blur spreads past the layer's area.
    test::xgl_surface s(40, 40);
    filtered_layer(
        s.gfx, [](auto* b) { b->blur(2); }, 255, square);
    EXPECT_GT(s.pixel(8, 20).a, 20);
    EXPECT_LT(s.pixel(10, 20).a, 200);
  }
  {
    // Recorded into a command list, then drawn.
    tool::handle<gool::image> l;
    xgl::app_instance()->create_command_list(l, gool::sizei(40, 40));
    ASSERT_EQ(xgl::app_instance()->draw_on_image(l,
                                                 [&](gool::graphics* g) {
                                                   filtered_layer(
                                                       g, [](auto* b) { b->sepia(1); }, 255, square);
                                                 }),
              1);
    test::xgl_surface s(40, 40);
    l->draw(s.gfx, gool::rectf(0, 0, 40, 40), recti(0, 0, 40, 40), 255);
    EXPECT_TRUE(near(s.pixel(20, 20), argb(100, 89, 69, 255), 1)) << text(s.pixel(20, 20));
  }
}

}  // namespace
