#include <gtest/gtest.h>

#include <string>

#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_image_reader.h"
#include "engine/gool/gool_path_image.h"
#include "engine/html/dom/html_behavior.h"
#include "engine/html/dom/html_document.h"
#include "engine/html/resources/html_image_rec.h"
#include "engine/html/resources/html_request.h"
#include "engine/html/style/html_style_startup.h"
#include "tests/support/dom_fixture.h"
#include "tests/support/markup_support.h"
#include "tests/support/test_view.h"

namespace {

using html::image_ref;

// The bytes of a small PNG image.
std::string png_bytes(int w = 2, int h = 2) {
  tool::handle<gool::bitmap> b = new gool::bitmap(gool::sizei(w, h), true, true);
  tool::array<uint8_t> out;
  gool::image::save(b, out, 1, 0);
  return std::string(reinterpret_cast<const char*>(out.head()), size_t(out.size()));
}

// A document at an http URL bound to a test view, and the view.
struct site {
  dravin_test::test_view v;
  tool::handle<html::document> d = dravin_test::new_document("http://h/dir/page.htm");
  site() {
    d->set_view(&v);
    v.root_doc = d;
  }
  image_ref by_url(const char* url) {
    tool::string u(url);
    return d->image_by_url(u);
  }
  // A document at the URL in a frame of the site's document.
  tool::handle<html::document> framed(const char* url) {
    html::element* frame = fixture.el("frame", html::tag::T_IFRAME);
    d->append_child(frame, nullptr);
    tool::handle<html::document> inner = dravin_test::new_document(url);
    inner->set_view(&v);
    frame->append_child(inner, nullptr);
    return inner;
  }
  dravin_test::dom_fixture fixture;
};

TEST(ImageCache, KeysAreResolvedUrls) {
  site s;
  tool::string rel("img/a.png");
  const image_ref a = s.d->image_by_url(rel);
  // The caller's URL becomes the key.
  EXPECT_STREQ(rel.c_str(), "http://h/dir/img/a.png");
  const image_ref same = s.by_url("http://h/dir/img/a.png");
  EXPECT_EQ(same.rec.ptr(), a.rec.ptr());
  EXPECT_EQ(same.base.ptr(), nullptr);
  // Backslashes of a URL that is no file path are slashes.
  EXPECT_EQ(s.by_url("http://h/dir/img\\a.png").rec.ptr(), a.rec.ptr());
  EXPECT_EQ(s.d->images.size(), 1);
  // An empty URL, path or icon text is the null reference, which never
  // loads and never reads as busy.
  for (int i = 0; i < 2; ++i) {
    image_ref none = s.by_url("");
    EXPECT_TRUE(none.is_empty());
    EXPECT_FALSE(none.load(&s.v, s.d));
  }
  EXPECT_TRUE(s.d->image_by_path(tool::string()).is_empty());
  EXPECT_TRUE(s.d->image_by_icon_path(tool::string()).is_empty());
}

TEST(ImageCache, FragmentsAtOnce) {
  site s;
  s.v.resources["http://h/dir/sprite.png"] = png_bytes();
  image_ref part = s.by_url("sprite.png#x");
  ASSERT_TRUE(part.base);
  EXPECT_STREQ(part.rec->url.c_str(), "http://h/dir/sprite.png#x");
  EXPECT_STREQ(part.base->url.c_str(), "http://h/dir/sprite.png");
  EXPECT_EQ(s.d->images.size(), 2);
  // Only the file is requested; it arrives at once and the part comes
  // with it.
  EXPECT_FALSE(part.load(&s.v, s.d));
  EXPECT_EQ(s.v.loads, (std::vector<std::string>{"http://h/dir/sprite.png"}));
  ASSERT_TRUE(part.base->img);
  EXPECT_EQ(part.image(), part.base->img.ptr());  // a plain image is its own part
  // A second look-up finds the record, without a base.
  image_ref again = s.by_url("sprite.png#x");
  EXPECT_EQ(again.rec.ptr(), part.rec.ptr());
  EXPECT_EQ(again.base.ptr(), nullptr);
  EXPECT_FALSE(again.load(&s.v, s.d));
}

TEST(ImageCache, FragmentsWhoseBaseArrivesLater) {
  site s;
  s.v.answer_at_once = false;
  image_ref part = s.by_url("sprite.png#x");
  // Requested and waiting: busy.
  EXPECT_TRUE(part.load(&s.v, s.d));
  ASSERT_EQ(s.v.queued.size(), 1u);
  EXPECT_TRUE(part.load(&s.v, s.d));
  EXPECT_EQ(s.v.queued.size(), 1u);  // started once
  // The data arrive: the base record decodes them and the fragment record
  // gets its part, so it stops reading busy.
  tool::handle<html::request> rq = s.v.queued[0];
  const std::string png = png_bytes();
  rq->data.push(reinterpret_cast<const unsigned char*>(png.data()), uint32_t(png.size()));
  rq->status = 200;
  s.d->on_data_arrived(&s.v, rq);
  EXPECT_TRUE(rq->consumed);
  ASSERT_TRUE(s.d->cached_image(tool::string("http://h/dir/sprite.png")));
  EXPECT_TRUE(part.image());
  EXPECT_FALSE(part.load(&s.v, s.d));
  // The view repainted the document.
  EXPECT_EQ(s.v.repaints, (std::vector<html::element*>{s.d.ptr()}));
}

TEST(ImageCache, ArrivalDuringALoadOnlyUpdatesTheRecord) {
  site s;
  s.v.update_guard = true;
  image_ref r = s.by_url("a.png");
  tool::handle<html::request> rq = new html::request(tool::string("http://h/dir/a.png"), html::REQUEST_IMAGE);
  const std::string png = png_bytes();
  rq->data.push(reinterpret_cast<const unsigned char*>(png.data()), uint32_t(png.size()));
  s.d->on_image_data(&s.v, rq);
  EXPECT_TRUE(r.image());
  EXPECT_EQ(r.rec->state.val(), 1u);
  EXPECT_TRUE(s.v.repaints.empty());
  // Data that do not decode leave the record requested, without an image.
  image_ref bad = s.by_url("bad.png");
  tool::handle<html::request> junk = new html::request(tool::string("http://h/dir/bad.png"), html::REQUEST_IMAGE);
  junk->data.push(reinterpret_cast<const unsigned char*>("junk"), 4);
  s.d->on_image_data(&s.v, junk);
  EXPECT_FALSE(bad.image());
  EXPECT_TRUE(bad.load(&s.v, s.d));  // requested, no image: starts nothing
  EXPECT_TRUE(s.v.loads.empty());
}

TEST(ImageCache, VectorSchemesNeedNoRequest) {
  site s;
  const char* urls[] = {"stock:checkmark", "icon:0 0 24 24;M0 0L24 24", "path:M0%200L10%2010"};
  for (const char* u : urls) {
    image_ref r = s.by_url(u);
    EXPECT_FALSE(r.load(&s.v, s.d)) << u;
    EXPECT_TRUE(r.image()) << u;
  }
  EXPECT_TRUE(s.v.loads.empty());
  // Path texts are keys of their own.
  image_ref p = s.d->image_by_path(tool::string("M0 0L1 1"));
  ASSERT_TRUE(p.image());
  EXPECT_TRUE(p.image()->is_of_type(gool::path_image::class_id()));
  EXPECT_EQ(s.d->image_by_path(tool::string("M0 0L1 1")).rec.ptr(), p.rec.ptr());
  EXPECT_TRUE(s.d->image_by_icon_path(tool::string("0 0 24 24;M0 0L24 24")).image());
}

TEST(ImageCache, FrameDocumentsShareTheRootsRecords) {
  site s;
  const image_ref outer = s.by_url("/a.png");
  tool::handle<html::document> inner = s.framed("http://h/f/inner.htm");
  tool::string u("../a.png");
  const image_ref shared = inner->image_by_url(u);
  EXPECT_EQ(shared.rec.ptr(), outer.rec.ptr());
  EXPECT_EQ(inner->images.size(), 0);
}

TEST(ImageCache, ReleaseAndScriptImages) {
  site s;
  image_ref mine = s.by_url("a.png");
  image_ref held_by_element = mine;
  // Another holder keeps the entry.
  s.d->release_image(mine);
  EXPECT_TRUE(mine.is_empty());
  EXPECT_EQ(s.d->images.size(), 1);
  // The last user takes it out.
  s.d->release_image(held_by_element);
  EXPECT_EQ(s.d->images.size(), 0);
  // Images a script puts under their own URL.
  tool::handle<gool::bitmap> b = new gool::bitmap(gool::sizei(1, 1), true, true);
  b->set_url(tool::string("mem:pic"));
  s.d->put_image(&s.v, b);
  EXPECT_EQ(s.d->cached_image(tool::string("mem:pic")), b.ptr());
  EXPECT_EQ(s.v.repaints.size(), 1u);
  EXPECT_TRUE(s.d->forget_image(tool::string("mem:pic")));
  EXPECT_FALSE(s.d->forget_image(tool::string("mem:pic")));
  EXPECT_EQ(s.d->cached_image(tool::string("mem:pic")), nullptr);
}

// The limit of the decoded pixels of a view, lowered while a test runs.
struct view_pixel_limit {
  explicit view_pixel_limit(uint64_t n) : saved(gool::decode_limits().max_view_pixels) {
    gool::decode_limits().max_view_pixels = n;
  }
  ~view_pixel_limit() { gool::decode_limits().max_view_pixels = saved; }
  uint64_t saved;
};

TEST(ImageCache, TheDocumentsOfAViewShareABudgetOfDecodedPixels) {
  // Room for three 64 x 64 pictures.
  const view_pixel_limit limit(3 * 64 * 64);
  site s;
  for (const char* u : {"a1", "a2", "a3", "a4", "a5", "f1"})
    s.v.resources[std::string("http://h/dir/") + u + ".png"] = png_bytes(64, 64);
  image_ref refs[4];
  for (int i = 0; i < 4; ++i) {
    refs[i] = s.by_url(("a" + std::to_string(i + 1) + ".png").c_str());
    EXPECT_FALSE(refs[i].load(&s.v, s.d)) << i;
  }
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(refs[i].image()) << i;
  // The fourth fails as a broken picture does, and the view is told why.
  EXPECT_FALSE(refs[3].image());
  EXPECT_EQ(refs[3].rec->state.val(), 1u);
  EXPECT_EQ(std::string(s.v.debug_lines->text().c_str()),
            "image \"http://h/dir/a4.png\" is not decoded: the pictures of the document would keep more than "
            "12288 pixels decoded\n");
  EXPECT_EQ(html::image_pixel_account(s.d)->used(), uint64_t(3 * 64 * 64));

  // A frame's document draws on the same budget.
  tool::handle<html::document> inner = s.framed("http://h/dir/inner.htm");
  EXPECT_EQ(html::image_pixel_account(inner), html::image_pixel_account(s.d));
  tool::string fu("f1.png");
  image_ref in_frame = inner->image_by_url(fu);
  in_frame.load(&s.v, inner);
  EXPECT_FALSE(in_frame.image());

  // A picture let go of gives its pixels back: the next one fits.
  s.d->release_image(refs[0]);
  EXPECT_EQ(html::image_pixel_account(s.d)->used(), uint64_t(2 * 64 * 64));
  image_ref fifth = s.by_url("a5.png");
  fifth.load(&s.v, s.d);
  EXPECT_TRUE(fifth.image());
}

TEST(ImageCache, AnArrivingPictureIsChargedToo) {
  const view_pixel_limit limit(100);
  site s;
  s.v.answer_at_once = false;
  image_ref r = s.by_url("big.png");
  EXPECT_TRUE(r.load(&s.v, s.d));
  ASSERT_EQ(s.v.queued.size(), 1u);
  tool::handle<html::request> rq = s.v.queued[0];
  const std::string png = png_bytes(11, 10);
  rq->data.push(reinterpret_cast<const unsigned char*>(png.data()), uint32_t(png.size()));
  rq->status = 200;
  s.d->on_data_arrived(&s.v, rq);
  EXPECT_FALSE(r.image());
  EXPECT_NE(std::string(s.v.debug_lines->text().c_str()).find("\"http://h/dir/big.png\" is not decoded"),
            std::string::npos);
}

// A behavior that records the image arrivals it hears of.
struct arrivals : html::ctl {
  bool on_data_arrived(html::view&, html::element*, html::request* rq) override {
    heard.push_back(std::string(rq->url.c_str()) + " " + std::to_string(rq->data_type));
    return false;
  }
  std::vector<std::string> heard;
};

TEST(ImageCache, AnArrivalRepaintsTheElementsThatShowItAndTellsTheirBehaviors) {
  html::names_and_styles_init(true);
  tool::handle<dravin_test::test_view> v = new dravin_test::test_view;
  tool::handle<html::document> d = dravin_test::parse(
      "<style>#bg { background-image: url(a.png) } #fg { foreground-image: url(a.png) } #other { background-image: "
      "url(b.png) }</style><div id=bg></div><div id=fg></div><div id=other></div>",
      v);
  d->set_view(v);
  v->root_doc = d;
  d->ensure_subtree_styles(v);
  html::element* bg = d->find_by_id(u"bg");
  html::element* fg = d->find_by_id(u"fg");
  html::element* other = d->find_by_id(u"other");
  ASSERT_TRUE(bg->c_style->background.image.rec);
  const tool::string url = bg->c_style->background.image.rec->url;
  tool::handle<arrivals> b = new arrivals;
  ASSERT_TRUE(other->append_behavior(v, b));
  v->requests.clear();
  tool::handle<gool::bitmap> pic = new gool::bitmap(gool::sizei(1, 1), true, true);
  pic->set_url(url);
  d->put_image(v, pic);
  std::vector<std::string> repainted;
  for (const auto& c : v->requests)
    if (c.kind == html::UPDATE_REPAINT) repainted.push_back(c.e == bg ? "bg" : c.e == fg ? "fg" : "other");
  EXPECT_EQ(repainted, (std::vector<std::string>{"bg", "fg"})) << "only the elements that show the image";
  EXPECT_EQ(b->heard, (std::vector<std::string>{std::string(url.c_str()) + " " + std::to_string(html::REQUEST_IMAGE)}))
      << "the behaviors hear of every arrival";
  d->set_view(nullptr);
}

}  // namespace
