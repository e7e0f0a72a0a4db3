// Image elements: requests by source (once per source, resolved against
// the base URL, never local files for an untrusted document), states and
// events of a good and a broken picture, natural sizes, "temp:" URLs of
// pictures set as bytes, and the element's value.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/html/dom/html_document.h"
#include "engine/html/dom/html_element_edits.h"
#include "engine/html/dom/html_selection_ctx.h"
#include "engine/html/dom/html_ui_state.h"
#include "engine/html/layout/html_block_image.h"
#include "tests/support/files.h"
#include "tests/support/markup_support.h"
#include "tests/support/queue_view.h"
#include "tests/support/recording_graphics.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_view.h"

namespace {

std::string wide_png() {
  return dravin_test::read_text_file(dravin_test::source_dir() + "/tests/html/data/images/wide.png");
}

struct ImageElementTest : ::testing::Test {
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> doc;

  html::element* show(const std::string& markup, const std::string& url = "file:///site/page.htm") {
    doc = dravin_test::parse(markup, nullptr, url);
    v->set_doc(doc);
    doc->ensure_subtree_styles(v);
    html::element* e = doc->find_by_id(u"i");
    e->ensure_layout(v);
    return e;
  }
  void TearDown() override {
    v->set_doc(nullptr);
    if (doc) doc->set_view(nullptr);
  }
  int loads_of(const std::string& url) { return int(std::count(v->loads.begin(), v->loads.end(), url)); }
  // The codes of the image events posted to the element.
  std::string events_of(html::element* e) {
    std::string s;
    for (const tool::handle<html::event>& p : v->posted)
      if (p->target.ptr() == e) s += (s.empty() ? "" : " ") + std::to_string(p->code_word & 0xFF);
    return s;
  }
  static bool busy(html::element* e) { return e->state.intersects(html::STATE_BUSY); }
  static bool incomplete(html::element* e) { return e->state.intersects(html::STATE_INCOMPLETE); }
};

TEST_F(ImageElementTest, AGoodAndABrokenPicture) {
  v->resources["file:///site/img/wide.png"] = wide_png();
  struct row {
    const char* src;
    bool want_picture, want_incomplete;
    const char* want_events;
    const char* why;
  };
  const row rows[] = {
      {"img/wide.png", true, false, "30", "a relative source is resolved against the page; 'load' on arrival"},
      {"img/missing.png", false, true, "31", "a broken source stays incomplete and hears 'error'"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    v->posted.clear();
    html::element* e = show(std::string("<img id=i src='") + r.src + "'>");
    EXPECT_EQ(e->layout_type(), html::flow_image);
    EXPECT_EQ(e->get_fore_image(v) != nullptr, r.want_picture);
    EXPECT_EQ(incomplete(e), r.want_incomplete);
    EXPECT_FALSE(busy(e));
    EXPECT_EQ(events_of(e), r.want_events);
  }
  EXPECT_EQ(loads_of("file:///site/img/wide.png"), 1);
}

TEST_F(ImageElementTest, TheSameSourceIsRequestedOnce) {
  v->resources["file:///site/wide.png"] = wide_png();
  html::element* e = show("<img id=i src='wide.png'>");
  html::set_attr(e, html::ATTR_SRC, u"wide.png", v);
  static_cast<html::block_image*>(e)->update_source(v);
  EXPECT_EQ(loads_of("file:///site/wide.png"), 1);
}

TEST_F(ImageElementTest, AnUntrustedDocumentReadsNoLocalFile) {
  v->resources["file:///site/wide.png"] = wide_png();
  html::element* e = show("<img id=i src='file:///site/wide.png'>", "http://example.com/page.htm");
  EXPECT_EQ(loads_of("file:///site/wide.png"), 0);
  EXPECT_EQ(e->get_fore_image(v), nullptr);
  EXPECT_TRUE(incomplete(e));
  EXPECT_EQ(events_of(e), "31");
}

TEST_F(ImageElementTest, NaturalSizesKeepTheAspectRatio) {
  v->resources["file:///site/wide.png"] = wide_png();
  html::element* e = show("<img id=i src='wide.png'>");
  e->ldata->dim.x = 50;
  EXPECT_EQ(e->get_intrinsic_height(v).val(), 25);  // 200 x 100 laid out 50 wide
  EXPECT_EQ(e->get_intrinsic_width(v).val(), 200);
  e->c_style->height.parse(tool::ustring(u"50px").chars(), 1);
  EXPECT_EQ(e->get_intrinsic_width(v).val(), 100);
  // Without a picture the element counts as 16 x 16.
  html::element* none = show("<img id=i>");
  none->ldata->dim.x = 16;
  EXPECT_EQ(none->get_intrinsic_height(v).val(), 16);
}

TEST_F(ImageElementTest, BytesMakeTempUrlsNamedByTheirDigest) {
  html::element* e = show("<img id=i>");
  const std::string png = wide_png();
  const tool::value bytes = tool::value::make_bytes(
      tool::slice<unsigned char>(reinterpret_cast<const unsigned char*>(png.data()), uint32_t(png.size())));
  ASSERT_TRUE(e->set_value(v, bytes, 0));
  const tool::handle<gool::image> first = e->get_fore_image(v);
  ASSERT_NE(first, nullptr);
  // md5sum of tests/html/data/images/wide.png
  EXPECT_EQ(std::string(first->url.c_str()), "temp:01abc92473af8ed718100df3618de245");
  ASSERT_TRUE(e->set_value(v, bytes, 0));
  EXPECT_EQ(std::string(e->get_fore_image(v)->url.c_str()), std::string(first->url.c_str()));
  // The value is the picture; bytes that do not decode change nothing;
  // null removes the picture.
  tool::value out;
  EXPECT_TRUE(e->get_value(v, out, 0));
  EXPECT_EQ(out.get_resource(), e->get_fore_image(v));
  const unsigned char junk[] = {1, 2, 3};
  EXPECT_FALSE(e->set_value(v, tool::value::make_bytes(tool::slice<unsigned char>(junk, 3)), 0));
  EXPECT_NE(e->get_fore_image(v), nullptr);
  EXPECT_TRUE(e->set_value(v, tool::value::make_null(), 0));
  EXPECT_EQ(e->get_fore_image(v), nullptr);
}

TEST_F(ImageElementTest, AnIconWithoutSourceTakesItsType) {
  html::element* e = show("<icon id=i type='folder'></icon>");
  EXPECT_EQ(std::string(static_cast<html::block_image*>(e)->image_data().source.c_str()), "icon:folder");
  html::element* bare = show("<icon id=i></icon>");
  EXPECT_EQ(static_cast<html::block_image*>(bare)->image_data().source.length(), 0);
}

}  // namespace

namespace {

TEST_F(ImageElementTest, AnImageInABodyTakesItsPicturesSize) {
  v->resources["file:///site/wide.png"] = wide_png();
  html::element* e = show("<body><div>a</div><img id=i src='wide.png'><div>b</div></body>");
  doc->set_height(v, doc->set_width(v, 800));
  EXPECT_EQ(e->ldata->dim.x, 200);
  EXPECT_EQ(e->ldata->dim.y, 100);
}

// A picture is an atomic box in its line whatever inline display the page
// gives it: "display: inline" neither empties it nor lets the line, whose
// own line height is 0, come out lower than the picture.
TEST_F(ImageElementTest, AnInlinePictureKeepsItsBoxInTheLine) {
  v->resources["file:///site/wide.png"] = wide_png();
  const struct row {
    const char* display;
    const char* why;
  } rows[] = {
      {"", "the picture's own display"},
      {"display: inline", "an inline picture is still a box of its picture's size"},
      {"display: inline-block", "as an inline block"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::element* e = show(std::string("<body><div id=d style='line-height: 0'><img id=i src='wide.png' style='") +
                            r.display + "'></div></body>");
    doc->set_height(v, doc->set_width(v, 800));
    EXPECT_EQ(e->ldata->dim.x, 200);
    EXPECT_EQ(e->ldata->dim.y, 100);
    EXPECT_EQ(doc->find_by_id(u"d")->ldata->dim.y, 100);
  }
}

}  // namespace

namespace {

// A picture that fails to decode, or never comes, leaves an image that
// measures as its 16 x 16 box (or the size it is given) and is drawn in
// its line without a report of an incomplete layout.
TEST_F(ImageElementTest, APictureThatFailsIsMeasuredAndDrawn) {
  v->resources["file:///site/bad.png"] = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDRgarbage", 23);
  const struct {
    const char* markup;
    gool::sizei size;
  } rows[] = {
      {"<body>a <img id=i src='bad.png'> b</body>", gool::sizei(16, 16)},
      {"<body>a <img id=i src='bad.png' width=50 height=40> b</body>", gool::sizei(50, 40)},
      {"<body>a <img id=i src='missing.png'> b</body>", gool::sizei(16, 16)},
      // a block fills its line at the box's square ratio, as a picture's block keeps the picture's
      {"<body><img id=i src='bad.png' style='display:block'></body>", gool::sizei(784, 784)},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.markup);
    html::element* e = show(r.markup);
    doc->set_height(v, doc->set_width(v, 800));
    EXPECT_EQ(e->get_fore_image(v), nullptr);
    EXPECT_TRUE(e->ldata->is_valid());
    EXPECT_EQ(e->ldata->dim, r.size);
    tool::handle<dravin_test::recording_graphics> gx = new dravin_test::recording_graphics;
    doc->draw(v, gx, gool::pointi(), html::DRAW_IN_FLOW);  // a report would fail the test
  }
}

TEST_F(ImageElementTest, LeavingTheViewReturnsTheRecord) {
  v->resources["file:///site/wide.png"] = wide_png();
  html::element* e = show("<img id=i src='wide.png'>");
  auto* img = static_cast<html::block_image*>(e);
  EXPECT_TRUE(img->image_data().ref.rec);
  e->leave_view(v);
  EXPECT_FALSE(img->image_data().ref.rec);
  EXPECT_EQ(img->image_data().source.length(), 0);
}

}  // namespace

namespace {

// A JPEG of w x h pixels (a gradient, so that no scale looks like another).
std::string jpeg_of(int w, int h) {
  tool::handle<gool::bitmap> b = new gool::bitmap(gool::sizei(w, h), false, true);
  uint8_t* p = b->writable_pixels().start;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x, p += 4) p[0] = 128, p[1] = uint8_t(y), p[2] = uint8_t(x), p[3] = 255;
  tool::array<uint8_t> out;
  gool::image::save(b, out, gool::IMAGE_JPG, 90);
  return std::string(reinterpret_cast<const char*>(out.head()), size_t(out.size()));
}

TEST_F(ImageElementTest, APictureInAFixedBoxDecodesNoLargerThanTheBox) {
  v->resources["file:///site/big.jpg"] = jpeg_of(400, 200);
  struct row {
    const char* style;
    gool::sizei decoded;
    const char* why;
  };
  const row rows[] = {
      {"width:50px;height:25px", gool::sizei(50, 25), "an eighth covers the box"},
      {"width:51px;height:25px", gool::sizei(100, 50), "a pixel wider: a quarter"},
      {"width:75pt;height:15pt", gool::sizei(100, 50), "points are known before layout (100 x 20 pixels)"},
      {"width:50%;height:25px", gool::sizei(400, 200), "a percentage waits for layout: whole"},
      {"height:25px", gool::sizei(400, 200), "the width follows the picture: whole"},
      {"width:50px;height:25px;foreground-size:200% 200%", gool::sizei(400, 200), "drawn larger than the box: whole"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    html::element* e = show(std::string("<img id=i src='big.jpg' style='") + r.style + "'>");
    gool::image* img = e->get_fore_image(v);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->dimension(), r.decoded);
    const html::image_rec* rec = static_cast<html::block_image*>(e)->image_data().ref.rec;
    EXPECT_EQ(rec->natural, r.decoded == gool::sizei(400, 200) ? gool::sizei() : gool::sizei(400, 200));
    // The element's natural size is the picture's own.
    e->calc_intrinsic_widths(v);
    EXPECT_EQ(e->ldata->dim_max.x.val(), 400);
    EXPECT_EQ(e->ldata->dim_max.y.val(), 200);
  }
}

TEST_F(ImageElementTest, ASmallerPictureIsMadeWholeForAnyOtherUse) {
  v->resources["file:///site/big.jpg"] = jpeg_of(400, 200);
  // Another user of the record (a style's background, say): whole, from
  // the bytes the record kept, without a second request.
  html::element* e = show("<img id=i src='big.jpg' style='width:50px;height:25px'>");
  html::image_ref& ref = static_cast<html::block_image*>(e)->image_data().ref;
  ASSERT_EQ(ref.image()->dimension(), gool::sizei(50, 25));
  tool::string url("big.jpg");
  html::image_ref other = doc->image_by_url(url);
  EXPECT_FALSE(other.load(v, doc));
  EXPECT_EQ(ref.image()->dimension(), gool::sizei(400, 200));
  EXPECT_EQ(ref.rec->natural, gool::sizei());
  EXPECT_EQ(loads_of("file:///site/big.jpg"), 1);

  // A part of the picture (a fragment URL) is cut from the whole picture.
  e = show("<img id=i src='big.jpg' style='width:50px;height:25px'>");
  ASSERT_EQ(e->get_fore_image(v)->dimension(), gool::sizei(50, 25));
  tool::string part("big.jpg#x");
  html::image_ref fragment = doc->image_by_url(part);
  fragment.load(v, doc);
  ASSERT_TRUE(fragment.image());
  EXPECT_EQ(fragment.image()->dimension(), gool::sizei(400, 200));

  // The element itself drawn in a larger box than it was decoded for.
  e = show("<img id=i src='big.jpg' style='width:50px;height:25px'>");
  html::image_ref& mine = static_cast<html::block_image*>(e)->image_data().ref;
  ASSERT_EQ(mine.image()->dimension(), gool::sizei(50, 25));
  tool::handle<dravin_test::recording_graphics> gx = new dravin_test::recording_graphics;
  e->ldata->dim = gool::sizei(50, 25);
  e->draw_content(v, gx, gool::pointi(), html::DRAW_IN_FLOW);
  EXPECT_EQ(mine.image()->dimension(), gool::sizei(50, 25));  // the box it was decoded for
  e->ldata->dim = gool::sizei(120, 60);
  e->draw_content(v, gx, gool::pointi(), html::DRAW_IN_FLOW);
  EXPECT_EQ(mine.image()->dimension(), gool::sizei(400, 200));
}

// A block-level image that a text selection covers is filled with the
// selection's highlight over its box; an inline one, one the selection
// only reaches into, and a caret are left alone.
struct highlighting_selection : html::selection_ctx {
  gool::argb selection_back_color_alt(html::view*) override { return gool::argb(1, 2, 3, 255); }
};

TEST_F(ImageElementTest, ABlockImageCoveredByATextSelectionIsHighlighted) {
  const struct {
    const char* display;
    int anchor_text, anchor_at, caret_text, caret_at;  // texts 0 ("before ") and 2 (" after")
    bool filled;
    const char* why;
  } rows[] = {
      {"block", 0, 0, 2, 6, true, "the selection runs from before to after the image"},
      {"block", 2, 6, 0, 1, true, "made backwards it covers the image the same"},
      {"inline-block", 0, 0, 2, 6, false, "an inline image is marked by its line, never by itself"},
      {"block", 0, 0, 0, 4, false, "a selection ending before the image does not cover it"},
      {"block", 2, 1, 2, 5, false, "one after the image neither"},
      {"block", 0, 3, 0, 3, false, "a caret selects nothing"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.why);
    html::element* e = show(std::string("<div id=p>before <img id=i style='display:") + r.display +
                            "; width:20px; height:10px'> after</div>");
    html::element* p = doc->find_by_id(u"p");
    doc->set_height(v, doc->set_width(v, 400));
    ASSERT_EQ(p->children.size(), 3);
    tool::handle<highlighting_selection> sel = new highlighting_selection;
    v->selection = sel.ptr();
    sel->select(v, html::bookmark(p->children[r.caret_text], r.caret_at, false),
                html::bookmark(p->children[r.anchor_text], r.anchor_at, false));
    tool::handle<dravin_test::recording_graphics> gx = new dravin_test::recording_graphics;
    e->draw_foreground(v, gx, gool::geom::point_t<int>(5, 7));
    const std::vector<std::string> fills = gx->calls("fill_rect ");
    if (r.filled) {
      ASSERT_EQ(fills.size(), 1u);
      EXPECT_EQ(fills[0].rfind("fill_rect 1,2,3,255", 0), 0u) << fills[0];
    } else {
      EXPECT_TRUE(fills.empty());
    }
    v->selection = nullptr;
  }
}

}  // namespace

namespace {

// A view whose requests go through a real update queue, as a window's do,
// answering each URL with its bytes (none: the request fails) and keeping
// what the page posts until the test runs it.
class object_view : public dravin_test::queue_view {
 public:
  object_view() : queue_view(html::sizei(800, 600)) {}
  bool serve(html::request* rq) override {
    const auto found = resources.find(rq->url.c_str());
    return found != resources.end() ? dravin_test::answer_request(rq, this, found->second)
                                    : dravin_test::answer_request(rq, this, std::string(), 404);
  }
  void post_functor(std::function<void()> task) override { tasks.push_back(std::move(task)); }
  using html::headless_view::post_functor;
  void run_tasks() {
    while (!tasks.empty()) {
      std::vector<std::function<void()>> now;
      now.swap(tasks);
      for (auto& t : now) t();
    }
  }
  std::map<std::string, std::string> resources;
  std::vector<std::function<void()>> tasks;
};

// An OBJECT whose data are a picture stands for it as an image does, at
// the picture's natural size (wide.png is 200 x 100); any other object, and
// one whose data fail to load or decode, shows its content, laid out as the
// same content in an inline block beside it (the oracle).
struct ObjectElementTest : ::testing::Test {
  tool::handle<object_view> v = new object_view;
  tool::handle<html::document> doc;
  static constexpr const char* content = "<div style='width: 30px; height: 20px'></div>";

  void SetUp() override {
    v->resources["file:///site/wide.png"] = wide_png();
    v->resources["file:///site/page.htm"] = "<html><body>a page</body></html>";
  }
  void TearDown() override {
    v->q.clear();
    v->set_doc(nullptr);
  }
  // Paints, runs what the page posted and paints again.
  void settle() {
    v->paint(nullptr, true);
    v->run_tasks();
    v->paint(nullptr, true);
  }
  void page(const std::string& attributes) {
    v->q.clear();
    doc = dravin_test::parse("<body><object id=i " + attributes + ">" + content +
                                 "</object><span id=r style='display:inline-block'>" + content + "</span></body>",
                             v, "file:///site/page.htm");
    v->set_doc(doc);
    settle();
  }
  html::element* object() { return doc->find_by_id(u"i"); }
  html::element* oracle() { return doc->find_by_id(u"r"); }
  // "picture" with its box, or "content" when the object is laid out as
  // the oracle's inline block is.
  std::string shown() {
    html::element* e = object();
    if (e->layout_type() == html::flow_image && e->get_fore_image(v))
      return "picture " + std::to_string(e->ldata->dim.x) + "x" + std::to_string(e->ldata->dim.y);
    if (e->layout_type() != html::flow_image && e->ldata->dim == oracle()->ldata->dim) return "content";
    return "neither " + std::to_string(e->ldata->dim.x) + "x" + std::to_string(e->ldata->dim.y);
  }
};

TEST_F(ObjectElementTest, AnObjectStandsForAPictureOrShowsItsContent) {
  const struct row {
    const char* attributes;
    const char* want;
    const char* why;
  } rows[] = {
      {"data='wide.png' type='image/png'", "picture 200x100", "an image type names a picture"},
      {"data='wide.png' type=' Image/PNG; q=1'", "picture 200x100", "a type's case and parameters aside"},
      {"data='wide.png'", "picture 200x100", "without a type, data that decode are a picture"},
      {"data='wide.png' type='text/html'", "content", "a type that is no image shows the content"},
      {"data='wide.png' type='image/'", "content", "an image type names its subtype"},
      {"data='missing.png' type='image/png'", "content", "data that fail to load show the content"},
      {"data='page.htm'", "content", "data that are no picture show the content"},
      {"type='image/png'", "content", "an object without data shows its content"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.why);
    page(r.attributes);
    EXPECT_EQ(shown(), r.want);
  }
}

// The data and the type decide again when they change after the first
// layout.
TEST_F(ObjectElementTest, NewDataOrATypeDecideAgain) {
  const struct row {
    const char* attributes;
    const char* name;
    const char16_t* value;
    const char* before;
    const char* after;
  } rows[] = {
      {"data='missing.png'", "data", u"wide.png", "content", "picture 200x100"},
      {"data='wide.png'", "data", u"missing.png", "picture 200x100", "content"},
      {"data='wide.png'", "type", u"text/html", "picture 200x100", "content"},
      {"data='wide.png' type='text/plain'", "type", u"image/png", "content", "picture 200x100"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.attributes) + " then " + r.name);
    page(r.attributes);
    EXPECT_EQ(shown(), r.before);
    html::set_attr(object(), html::symbol_v(gool::symbol_of(tool::string(r.name)).id()), r.value, v);
    settle();
    EXPECT_EQ(shown(), r.after);
  }
}

}  // namespace
