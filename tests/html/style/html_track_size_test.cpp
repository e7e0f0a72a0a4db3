// Grid track sizes from their style values, read by the engine's own CSS
// value reader, at 96 and 144 pixels per inch (px are DIPs).
#include "engine/html/style/html_track_size.h"

#include <gtest/gtest.h>

#include "engine/html/css/html_css_values.h"
#include "engine/html/dom/html_element.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/pixel_view.h"

namespace {

tool::value css(const char16_t* text) {
  tool::value v;
  EXPECT_TRUE(html::value_from_text(nullptr, tool::make_slice(text), v)) << tool::string(tool::ustring(text)).c_str();
  return v;
}

TEST(TrackSize, FromStyleValues) {
  dravin_test::dom_fixture dom;
  html::element* e = dom.el("e");
  struct row {
    const char16_t* value;
    int ppi;
    html::track_size want;  // min, max, max_content, size, share
  } rows[] = {
      {u"minmax(100px, 50px)", 96, {100, 0, 40, 100, 1000}},  // a maximum below the minimum is none
      {u"minmax(100px, 50px)", 144, {150, 0, 40, 150, 1000}},
      {u"minmax(10px, 30px)", 96, {10, 30, 40, 10, 1000}},
      {u"minmax(20px)", 144, {30, 0, 40, 30, 1000}},
      {u"fx(2, 10px, 30px)", 96, {10, 30, 40, 10, 2000}},
      {u"fx(2, 10px, 30px)", 144, {15, 45, 40, 15, 2000}},
      {u"fx(0.5)", 96, {7, 9, 40, 8, 500}},  // a share without bounds keeps the rest
      {u"max-content", 96, {40, 9, 40, 40, 0}},
      {u"min-content", 96, {7, 7, 40, 7, 0}},
      {u"12px", 144, {18, 18, 40, 18, 0}},
      // Left as they were: a percentage, a minmax of three, a minmax of
      // something that is no length.
      {u"50%", 96, {7, 9, 40, 8, 3}},
      {u"minmax(1px, 2px, 3px)", 96, {7, 9, 40, 8, 3}},
      {u"minmax(red, 2px)", 96, {7, 9, 40, 8, 3}},
  };
  for (const row& r : rows) {
    tool::handle<dravin_test::pixel_view> v = new dravin_test::pixel_view(r.ppi);
    html::track_size t{7, 9, 40, 8, 3};
    html::track_size::evaluate(t, v, e, css(r.value), false);
    const std::string what = tool::string(tool::ustring(r.value)).c_str() + std::string(" at ") + std::to_string(r.ppi);
    EXPECT_EQ(t.min, r.want.min) << what;
    EXPECT_EQ(t.max, r.want.max) << what;
    EXPECT_EQ(t.max_content, r.want.max_content) << what;
    EXPECT_EQ(t.size, r.want.size) << what;
    EXPECT_EQ(t.share, r.want.share) << what;
  }
}

}  // namespace
