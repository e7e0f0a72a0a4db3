// Text objects: a string styled by CSS, measured and drawn on a graphics
// surface, made by the view (taking its document's styles), by the
// application (attached to nothing until given an owner) and drawn by the
// graphics.
#include "engine/html/layout/text/html_text_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/gool/gool_application.h"
#include "tests/support/view_painting.h"

namespace {

using tool::make_slice;

std::string narrow(const tool::ustring& s) { return std::string(tool::string(s).c_str()); }
std::string narrow(tool::slice<char16_t> s) { return narrow(tool::ustring(s)); }

class TextObjects : public test::painted_page<200, 120> {
 public:
  void SetUp() override { ASSERT_TRUE(open("text_objects.html")); }
  // Pixels of the last drawing in the rectangle whose colour is mostly the
  // channel's: 0 red, 1 green, 2 blue.
  int pixels_of(int channel, gool::recti r) {
    int n = 0;
    for (int y = r.top(); y < r.bottom(); ++y)
      for (int x = r.left(); x < r.right(); ++x) {
        const gool::argb c = surface->pixel(x, y);
        const int ch[3] = {c.r, c.g, c.b};
        if (ch[channel] > 100 && ch[(channel + 1) % 3] < 80 && ch[(channel + 2) % 3] < 80) ++n;
      }
    return n;
  }
};

TEST_F(TextObjects, TextStyleAndFontAreKeptAsWritten) {
  tool::handle<gool::text_layout> t = v->create_text_layout(make_slice(u"abc"));
  ASSERT_TRUE(t);
  EXPECT_EQ(narrow(t->get_text()), "abc");
  t->set_text(make_slice(u""));
  EXPECT_TRUE(t->get_text().length == 0);
  EXPECT_EQ(narrow(t->get_style()), "");
  EXPECT_EQ(narrow(t->get_font()), "");

  t->set_style(make_slice(u"color: rgb(255,0,0)"));
  EXPECT_NE(narrow(t->get_style()).find("color: "), std::string::npos) << narrow(t->get_style());
  // The font replaces the whole inline style with one item.
  t->set_font(make_slice(u"12px serif"));
  const std::string font = narrow(t->get_font());
  EXPECT_FALSE(font.empty());
  EXPECT_EQ(narrow(t->get_style()), "font: " + font + ";");

  t->set_class(make_slice(u"caption"));
  EXPECT_EQ(narrow(t->get_class()), "caption");
}

TEST_F(TextObjects, MetricsNeedAView) {
  // Made by the application: attached to nothing, so nothing is known.
  tool::handle<gool::text_layout> loose = v->get_app()->create_text_layout(make_slice(u"loose text"));
  ASSERT_TRUE(loose);
  EXPECT_EQ(narrow(loose->get_text()), "loose text");
  EXPECT_FALSE(loose->prepare());
  loose->set_width(100);
  EXPECT_EQ(loose->line_count(), 0);
  EXPECT_EQ(loose->box_size(), gool::geom::size_t<float>());
  EXPECT_EQ(loose->ascent(), 0.0f);
  EXPECT_EQ(loose->content_height(), 0.0f);
  EXPECT_EQ(loose->draw(surface->gfx.ptr(), {0, 0}, gool::argb(255, 0, 0, 255)), 0);

  // Made by the view: the document's 20 pixels.
  tool::handle<gool::text_layout> doc = v->create_text_layout(make_slice(u"document text"));
  ASSERT_TRUE(doc->prepare());
  EXPECT_EQ(doc->line_count(), 1);
  const float ascent = doc->ascent(), height = doc->content_height();
  EXPECT_GT(ascent, 10.0f);
  EXPECT_GT(height - ascent, 0.0f);  // the descent the engine API reports
  EXPECT_GT(doc->max_width(), doc->min_width());
  const gool::text_line_info line = doc->line_info(0);
  EXPECT_EQ(line.start, 0);
  EXPECT_EQ(line.length, 13);
  EXPECT_EQ(line.baseline, int(ascent));
  EXPECT_EQ(doc->line_info(1).height, 0);

  // The application's object attached to the 40-pixel element takes its
  // size.
  loose->set_owner(el("big"), make_slice(u"big-text"));
  EXPECT_EQ(narrow(loose->get_class()), "big-text");
  ASSERT_TRUE(loose->prepare());
  EXPECT_GT(loose->ascent(), 1.6f * ascent);

  // A narrow box breaks the text onto two lines.
  doc->set_width(doc->min_width());
  EXPECT_EQ(doc->line_count(), 2);
}

TEST_F(TextObjects, ATransparentColourKeepsTheEarlierOne) {
  tool::handle<gool::text_layout> t = v->create_text_layout(make_slice(u"MMMM"));
  const gool::recti area(10, 70, 150, 110);
  auto draw = [&](gool::argb c) {
    paint();
    EXPECT_EQ(surface->gfx->draw_text_layout(t.ptr(), gool::pointf(10, 70), c), 1);
  };
  draw(gool::argb(0, 0, 0, 0));
  EXPECT_GT(pixels_of(2, area), 20) << "the document's blue";
  draw(gool::argb(255, 0, 0, 255));
  EXPECT_GT(pixels_of(0, area), 20) << "the colour given";
  EXPECT_EQ(pixels_of(2, area), 0);
  draw(gool::argb(0, 0, 0, 0));
  EXPECT_GT(pixels_of(0, area), 20) << "still red";
}

}  // namespace
