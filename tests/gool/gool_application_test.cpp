#include "engine/gool/gool_application.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/gool/gool_resources.h"
#include "tests/support/report_recorder.h"

namespace {

using gool::sizei;

// An application whose back end is a counter: the system font is asked,
// the first font creation fails, later ones make fonts.
class font_app : public gool::application {
 public:
  void get_system_font(const tool::ustring& name, tool::ustring& family, float& size, int& weight,
                       bool& italic) override {
    ++asked;
    asked_name = name;
    family = tool::ustring(u"Message");
    size = 9;
    weight = 400;
  }
  tool::handle<gool::font> create_font(const tool::ustring& family, float size, int weight, bool italic,
                                       int mode) override {
    ++created;
    made_family = family;
    made_size = size;
    if (created == 1) return nullptr;
    return new gool::font;
  }
  tool::handle<gool::graphics> create_compatible_graphics(gool::graphics*, gool::bitmap* target, bool) override {
    compatible_target = target;
    return nullptr;
  }
  void drop_font_caches() override {
    if (log) *log += "fonts ";
  }
  void drop_image_caches() override {
    if (log) *log += "images ";
    gool::application::drop_image_caches();
  }

  int asked = 0, created = 0;
  tool::ustring asked_name, made_family;
  float made_size = 0;
  gool::bitmap* compatible_target = reinterpret_cast<gool::bitmap*>(1);
  std::string* log = nullptr;
};

TEST(Application, DefaultFontIsMadeOnce) {
  tool::handle<font_app> a = new font_app;
  // The first creation fails: no font, and the next call tries again.
  EXPECT_EQ(a->default_font(), nullptr);
  gool::font* f = a->default_font();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(a->default_font(), f);
  EXPECT_EQ(a->created, 2);
  // The message font: asked by the empty name, made as the system says.
  EXPECT_EQ(a->asked_name.length(), 0);
  EXPECT_TRUE(a->made_family == tool::ustring(u"Message"));
  EXPECT_EQ(a->made_size, 9.0f);
}

TEST(Application, CompatibleGraphicsOfImages) {
  tool::handle<font_app> a = new font_app;
  tool::handle<gool::bitmap> b = new gool::bitmap(sizei(2, 2), true, true);
  a->create_compatible_graphics_for_image(nullptr, b, false);
  EXPECT_EQ(a->compatible_target, b.ptr());
  // Anything but a bitmap is reported, and the back end gets no bitmap.
  tool::handle<gool::image> plain = new gool::image;
  dravin_test::report_recorder rec;
  a->create_compatible_graphics_for_image(nullptr, plain, false);
  EXPECT_TRUE(rec.only("bmp->is_bitmap()"));
  EXPECT_EQ(a->compatible_target, nullptr);
}

TEST(Application, ResourcesAndCaches) {
  tool::handle<font_app> a = new font_app;
  tool::array<uint8_t> bytes;
  a->resource_data(bytes, u"dravin-icons.txt");
  EXPECT_GT(bytes.size(), 0);
  EXPECT_EQ(bytes.size(), int(gool::builtin_resource(u"dravin-icons.txt").length));
  EXPECT_EQ(a->resource_data(bytes, u"no-such-resource").size(), 0);
  // Every bitmap drops what it caches; an empty bitmap is in no ring.
  const int before = gool::live_bitmap_count();
  tool::handle<gool::bitmap> bs[3];
  for (auto& b : bs) {
    b = new gool::bitmap(sizei(3, 2), true, true);
    b->mirrored();
    b->transposed();
  }
  EXPECT_EQ(gool::live_bitmap_count(), before + 9);
  tool::handle<gool::bitmap> empty;
  a->create_bitmap(empty, sizei(0, 0));
  EXPECT_EQ(gool::live_bitmap_count(), before + 9);
  a->drop_image_caches();
  EXPECT_EQ(gool::live_bitmap_count(), before + 3);
}

TEST(Application, FinalReleaseDropsFontsThenImages) {
  std::string order;
  {
    tool::handle<font_app> a = new font_app;
    a->log = &order;
  }
  EXPECT_EQ(order, "fonts images ");
}

}  // namespace
