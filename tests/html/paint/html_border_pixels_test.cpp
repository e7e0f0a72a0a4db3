// Borders and box shadows in pixels, drawn by the vector back end into an
// ARGB32 surface: dash and dot patterns, where shadows land, a shadow drawn
// as nine parts against the same shadow drawn whole, and plain-CSS pages of
// borders against Chromium's screenshots of them
// (tests/html/data/border_pages, written by
// tools/chromium_shots/chromium_shots.py).
#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/html/base/html_names.h"
#include "engine/html/css/html_style_def.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/layout/html_layout_data.h"
#include "engine/html/paint/html_shadow_bitmap.h"
#include "engine/html/style/html_shadow_values.h"
#include "engine/html/view/html_headless_view.h"
#include "engine/html/view/html_view.h"
#include "tests/support/border_fixture.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/pixel_view.h"
#include "tests/support/xgl_surface.h"

namespace {

using dravin_test::len;
using dravin_test::own_style;
using gool::argb;

const argb black(0, 0, 0, 255);

void fill_white(test::xgl_surface& s, int w, int h) {
  s.gfx->fill_rect(argb(255, 255, 255, 255), gool::recti(0, 0, w, h));
}

bool dark(argb p) { return p.r < 128; }

struct BorderPixelsTest : ::testing::Test {
  dravin_test::dom_fixture dom;
  dravin_test::pixel_view v;
  html::element* e = dom.el("box");

  // A box of w x h whose border box starts at `at`, with the sides'
  // widths (left, top, right, bottom) in one style.
  html::style& box(int w, int h, std::vector<int> widths, int style_code) {
    return dravin_test::bordered_box(&v, e, w, h, widths, style_code, black);
  }
  void draw(test::xgl_surface& s, gool::geom::point_t<int> border_box_at) {
    e->draw_border(&v, s.gfx, {border_box_at.x + e->ldata->offset_x(), border_box_at.y + e->ldata->offset_y()});
  }
  static tool::handle<html::shadow_def> shadow(bool inset, int x, int y, int blur, int spread) {
    tool::handle<html::shadow_def> d = new html::shadow_def();
    d->kind = inset ? html::SHADOW_INSET : html::SHADOW_OUTER;
    d->offset_x = len((std::to_string(x) + "px").c_str());
    d->offset_y = len((std::to_string(y) + "px").c_str());
    d->blur = len((std::to_string(blur) + "px").c_str());
    d->spread = len((std::to_string(spread) + "px").c_str());
    d->color = gool::color_v(black);
    return d;
  }
};

// The runs of dark and light pixels along the top border's first row, away
// from the ends: a 1-pixel dotted border alternates single pixels, a
// 2-pixel dashed one draws dashes of 6 with gaps of 4.
TEST_F(BorderPixelsTest, DotsAndDashesAlongASide) {
  struct row {
    int width, style, length;
    int on, off;
    const char* why;
  } rows[] = {
      {1, 2, 40, 1, 1, "1-pixel dotted: dots 1 pixel wide every 2 pixels"},
      {2, 3, 100, 6, 4, "2-pixel dashed: dashes of 6 pixels, period 10"},
  };
  for (const row& r : rows) {
    test::xgl_surface s(r.length + 20, 20);
    fill_white(s, r.length + 20, 20);
    box(r.length, 8, {0, r.width, 0, 0}, r.style);
    draw(s, {10, 5});
    std::vector<int> runs;  // lengths of the runs, each ended by a change
    bool state = dark(s.pixel(20, 5));
    int n = 0;
    for (int x = 20; x < r.length; ++x) {
      const bool d = dark(s.pixel(x, 5));
      if (d == state) {
        ++n;
        continue;
      }
      runs.push_back(state ? n : -n);
      state = d;
      n = 1;
    }
    ASSERT_GE(runs.size(), 4u) << r.why << " (" << s.write_png("dash_pattern") << ")";
    for (size_t i = 1; i < runs.size(); ++i)  // the first run starts anywhere
      EXPECT_EQ(runs[i], runs[i] > 0 ? r.on : -r.off) << r.why << ", run " << i;
  }
}

// Shadow bitmaps of tiny boxes, pixel by pixel: the gain of a spread, the
// cut-out of the element's own box, the tint of a half-transparent colour
// and the cache keyed by every field.
html::box_shadow_params tiny(int w, int h, int dx, int dy, int blur, int spread, gool::argb color) {
  html::box_shadow_params p;
  p.size = gool::geom::size_t<int>(w, h);
  p.dx = dx;
  p.dy = dy;
  p.blur = blur;
  p.spread = spread;
  p.color = color;
  return p;
}

int alpha_at(gool::shadow_bitmap* b, int x, int y) {
  const gool::argb* px = reinterpret_cast<const gool::argb*>(b->writable_pixels().start);
  return px[y * b->dimension().x + x].a;
}

TEST_F(BorderPixelsTest, TinyShadowBitmaps) {
  EXPECT_FLOAT_EQ(html::shadow_gain(0, 4), 16.0f) << "spread 4 over no blur: 4 / 0.25";
  EXPECT_FLOAT_EQ(html::shadow_gain(4, -2), 4.0f / 6.0f);
  EXPECT_FLOAT_EQ(html::shadow_gain(3, 0), 1.0f);

  // Offset (0, 0), no blur or spread, square: the box cuts all of it away.
  tool::handle<gool::shadow_bitmap> none =
      html::make_outset_shadow_bitmap(&v, tiny(4, 3, 0, 0, 0, 0, black), false, false);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->dimension(), gool::geom::size_t<int>(4, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(alpha_at(none, x, y), 0) << x << "," << y;

  // Offset (2, 0): the two columns that stick out stay, the rest is cut.
  tool::handle<gool::shadow_bitmap> moved =
      html::make_outset_shadow_bitmap(&v, tiny(4, 2, 2, 0, 0, 0, black), false, false);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->dimension(), gool::geom::size_t<int>(6, 2));
  EXPECT_EQ(moved->top_left_shift, gool::geom::point_t<int>(0, 0));
  EXPECT_EQ(moved->bottom_right_shift, gool::geom::point_t<int>(-2, 0));
  const int want[6] = {0, 0, 0, 0, 255, 255};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(alpha_at(moved, x, 0), want[x]) << x;

  // Spread 4 without blur: a coverage of 16 or more ends fully opaque.
  tool::handle<gool::shadow_bitmap> spread =
      html::make_outset_shadow_bitmap(&v, tiny(4, 4, 6, 0, 0, 4, black), false, false);
  ASSERT_TRUE(spread);
  EXPECT_EQ(spread->top_left_shift, gool::geom::point_t<int>(-4, -4)) << "grown by E = 4";
  int opaque = 0, partial = 0;
  for (int y = 0; y < spread->dimension().y; ++y)
    for (int x = 0; x < spread->dimension().x; ++x) {
      const int a = alpha_at(spread, x, y);
      opaque += a == 255;
      partial += a > 0 && a < 255;
    }
  EXPECT_GT(opaque, 16) << "the blurred edge is lifted to full strength";

  // The colour's alpha: 128 where the tinted coverage is 255, 127 at 254.
  const gool::argb half(0, 0, 0, 128);
  EXPECT_EQ(html::shadow_tint(half, 255).a, 128);
  EXPECT_EQ(html::shadow_tint(half, 254).a, 127);
  EXPECT_EQ(html::shadow_tint(gool::argb(255, 0, 0, 128), 255).r, 128) << "premultiplied";

  // The cache: a colour-only difference is another entry; equal params share.
  v.shadow_cache().clear();
  const html::box_shadow_params a = tiny(8, 8, 1, 1, 2, 0, black), b = tiny(8, 8, 1, 1, 2, 0, half);
  EXPECT_NE(a.hash(), b.hash());
  tool::handle<gool::shadow_bitmap> first = html::cached_shadow_bitmap(&v, e, gool::recti(), a, false, false);
  tool::handle<gool::shadow_bitmap> other = html::cached_shadow_bitmap(&v, e, gool::recti(), b, false, false);
  tool::handle<gool::shadow_bitmap> again = html::cached_shadow_bitmap(&v, e, gool::recti(), a, false, false);
  EXPECT_EQ(v.shadow_cache().size(), 2);
  EXPECT_NE(first.ptr(), other.ptr());
  EXPECT_EQ(first.ptr(), again.ptr());

  // Sizes past the bound give no bitmap.
  EXPECT_FALSE(html::make_outset_shadow_bitmap(&v, tiny(20000, 20000, 0, 0, 0, 0, black), false, false));
  EXPECT_FALSE(html::make_inset_shadow_bitmap(&v, gool::recti(), tiny(0, 5, 0, 0, 0, 0, black), false, false));
}

TEST_F(BorderPixelsTest, AnInsetShadowWithoutOffsetOrBlurIsClear) {
  tool::handle<gool::shadow_bitmap> b =
      html::make_inset_shadow_bitmap(&v, gool::recti(), tiny(6, 5, 0, 0, 0, 0, black), false, false);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->top_left_shift, gool::geom::point_t<int>(-1, -1)) << "outer: the box grown by m = 1";
  for (int y = 1; y < 6; ++y)
    for (int x = 1; x < 7; ++x) EXPECT_EQ(alpha_at(b, x, y), 0) << x << "," << y;
  // With an offset the edge opposite to it darkens inside the box.
  tool::handle<gool::shadow_bitmap> moved =
      html::make_inset_shadow_bitmap(&v, gool::recti(), tiny(6, 5, 2, 0, 0, 0, black), false, false);
  ASSERT_TRUE(moved);
  EXPECT_EQ(alpha_at(moved, 2, 3), 255) << "the left band of the box";
  EXPECT_EQ(alpha_at(moved, 6, 3), 0) << "the right of the box";
}

// A box large enough gets the minimal shadow image drawn as nine parts; the
// picture must be the one the whole shadow image gives at its own size,
// within the few levels that filtering at the seams of the stretched parts
// costs (a band cut too narrow for the blur or the corner shows as a step
// of tens of levels).
TEST_F(BorderPixelsTest, NinePartShadowsMatchTheWholeImage) {
  struct row {
    bool inset;
    int x, y, blur, spread;
    const char* radius;
    const char* why;
  } rows[] = {
      {false, 3, 3, 4, 2, nullptr, "square outer shadow"},
      {false, -5, 2, 6, 0, "12px", "rounded outer shadow, negative offset"},
      {true, 3, 4, 4, 2, nullptr, "square inset shadow"},
      {true, 2, 2, 3, 1, "10px", "rounded inset shadow"},
  };
  const int W = 180, H = 140;
  for (const row& r : rows) {
    v.shadow_cache().clear();
    test::xgl_surface nine(W, H), whole(W, H);
    fill_white(nine, W, H);
    fill_white(whole, W, H);
    html::style& st = box(120, 90, {0, 0, 0, 0}, 0);
    if (r.radius)
      for (int i = 0; i < 8; ++i) st.border_radius[i] = len(r.radius);
    st.box_shadow = shadow(r.inset, r.x, r.y, r.blur, r.spread);
    draw(nine, {30, 25});

    html::box_shadow_params d;
    d.inset = r.inset;
    d.dx = r.x;
    d.dy = r.y;
    d.blur = r.blur;
    d.spread = r.spread;
    d.color = black;
    if (r.radius)
      for (auto& c : d.radii) c = gool::geom::point_t<int>(atoi(r.radius), atoi(r.radius));
    const gool::recti b(30, 25, 150, 115);
    html::box_shadow_params keyed_by_box = d;
    keyed_by_box.size = b.size();
    tool::handle<gool::shadow_bitmap> found;
    EXPECT_FALSE(v.shadow_cache().find(keyed_by_box, found)) << r.why << ": the box takes the minimal image";
    tool::handle<gool::shadow_bitmap> img =
        html::make_shadow_bitmap(&v, e, gool::recti(), keyed_by_box, r.radius != nullptr, false);
    ASSERT_TRUE(img) << r.why;
    const gool::shadow_bitmap* sb = static_cast<const gool::shadow_bitmap*>(img.ptr());
    const gool::recti dst(b.p1 + sb->top_left_shift, img->dimension());
    whole.gfx->draw_image_blended(img, gool::rectf(dst), gool::recti(img->dimension()), 255);

    // An outer shadow is cut out of the box itself, which the whole image
    // (drawn here without that clip) covers: the box is compared apart.
    const auto in_box = [&](int x, int y) { return !r.inset && b.contains(gool::geom::point_t<int>(x, y)); };
    if (!r.inset) {
      EXPECT_FALSE(dark(nine.pixel(90, 70))) << r.why << ": the box's middle stays paper";
    }
    int bad = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        if (in_box(x, y)) continue;
        const argb a = nine.pixel(x, y), c = whole.pixel(x, y);
        if (std::abs(a.r - c.r) > 8 || std::abs(a.a - c.a) > 8) ++bad;
      }
    EXPECT_EQ(bad, 0) << r.why << " (" << nine.write_png("shadow_nine") << ", " << whole.write_png("shadow_whole")
                      << ")";
    // The shadow is there at all: some pixel is well darkened.
    int darkest = 255;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) darkest = std::min<int>(darkest, whole.pixel(x, y).r);
    EXPECT_LT(darkest, 64) << r.why;
  }
}

// --- Chromium's pictures ---------------------------------------------------------------------
std::string pages_dir() {
  const char* src = std::getenv("DRAVIN_SOURCE_DIR");
  return std::string(src ? src : ".") + "/tests/html/data/border_pages";
}

void draw_borders_of(html::view* v, html::element* e, gool::graphics* gx) {
  if (e->tag.val() == html::tag::T_HEAD) return;
  if (e->ldata && e->ldata.ptr() != html::element::null_layout_data()) e->draw_border(v, gx, e->position_in(nullptr));
  for (const tool::handle<html::node>& c : e->children)
    if (c->is_element()) draw_borders_of(v, static_cast<html::element*>(c.ptr()), gx);
}

// Each page is laid out at 400 x 300 and its borders painted on white; at
// most 1% of the pixels may differ from Chromium's by more than 8 levels in
// a channel (antialiased edges, dash phases and corner joins differ a
// little). The reference must show enough border for that to mean
// something: at least 3% of its pixels are not white.
TEST(BorderPages, MatchChromiumWithinOnePercent) {
  const char* names[] = {"01_solid", "02_dashed", "03_dotted", "04_rounded"};
  const int W = 400, H = 300;
  const dravin_test::dom_fixture tag_names;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    cairo_surface_t* ref = cairo_image_surface_create_from_png((pages_dir() + "/" + name + ".png").c_str());
    ASSERT_EQ(cairo_surface_status(ref), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_image_surface_get_width(ref), W);
    ASSERT_EQ(cairo_image_surface_get_height(ref), H);

    tool::handle<html::headless_view> v = new html::headless_view(html::sizei(W, H));
    v->fixture_folder = tool::ustring(tool::string(pages_dir().c_str()));
    ASSERT_TRUE(v->load_file(tool::string((std::string(name) + ".html").c_str())));
    html::document* d = v->doc();
    ASSERT_NE(d, nullptr);
    d->ensure_subtree_styles(v);
    d->set_height(v, d->set_width(v, W));
    test::xgl_surface s(W, H);
    fill_white(s, W, H);
    draw_borders_of(v, d, s.gfx);

    const unsigned char* rp = cairo_image_surface_get_data(ref);
    const int stride = cairo_image_surface_get_stride(ref);
    int differing = 0, inked = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const argb want = test::bgra_pixel(rp + y * stride + x * 4);
        const argb got = s.pixel(x, y);
        if (want.r < 250 || want.g < 250 || want.b < 250) ++inked;
        if (std::abs(want.r - got.r) > 8 || std::abs(want.g - got.g) > 8 || std::abs(want.b - got.b) > 8) ++differing;
      }
    cairo_surface_destroy(ref);
    EXPECT_GE(inked * 100, W * H * 3) << "the reference shows too little border to compare";
    EXPECT_LE(differing * 100, W * H) << differing << " pixels differ (" << s.write_png(std::string("page_") + name)
                                      << ")";
  }
}

}  // namespace
