// A view that decodes off its thread: the raster pictures of its page are
// decoded by the workers while the page goes on, arrive with a later pump
// and are painted then; a JPEG of too many scans, or a picture the view's
// account has no room for, is a broken picture, said once; a picture
// decoded smaller is decoded whole again off the thread, the smaller one
// shown meanwhile; a page that goes first drops them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_image_reader.h"
#include "engine/html/resources/html_image_rec.h"
#include "engine/html/resources/html_picture_decoder.h"
#include "tests/support/files.h"
#include "tests/support/jpeg_scans.h"
#include "tests/support/one_colour_picture.h"
#include "tests/support/view_painting.h"

namespace {

std::string encoded(int w, int h, gool::argb c, int format) { return dravin_test::one_colour_picture(w, h, c, format); }

html::image_rec* record(html::headless_view* v, const char* name) {
  html::document* d = v->doc();
  for (int i = 0; i < d->images.size(); ++i)
    if (std::string(d->images.key(i).c_str()).find(name) != std::string::npos) return d->images.value(i);
  return nullptr;
}

TEST(PictureDecoder, PicturesArriveWithALaterPumpAndAreDrawnThen) {
  const std::string dir = dravin_test::temp_dir("picture_decoder");
  const std::vector<uint8_t> scans = dravin_test::progressive_jpeg(32, 32, 63);
  ASSERT_TRUE(dravin_test::write_text_file(dir + "/red.png", encoded(20, 10, gool::argb(255, 0, 0, 255), 1)));
  ASSERT_TRUE(dravin_test::write_text_file(dir + "/photo.jpg", encoded(160, 80, gool::argb(0, 0, 255, 255), 2)));
  ASSERT_TRUE(dravin_test::write_text_file(dir + "/scans.jpg", std::string(scans.begin(), scans.end())));
  ASSERT_TRUE(
      dravin_test::write_text_file(dir + "/page.html",
                                   "<html><body style='margin:0'><img src='red.png'><img src='scans.jpg' alt=x>"
                                   "<img id=small src='photo.jpg' style='width:20px; height:10px'></body></html>"));
  auto open = [&] {
    tool::handle<html::headless_view> v = new html::headless_view(html::sizei(80, 20));
    v->set_app(xgl::app_instance());
    v->off_thread_decodes = true;
    v->fixture_folder = tool::ustring(tool::string(dir.c_str()));
    EXPECT_TRUE(v->load_file("page.html"));
    // The first layout asks for the pictures.
    std::unique_ptr<test::xgl_surface> surface;
    test::paint_view(v.ptr(), surface, 80, 20);
    return v;
  };

  tool::handle<html::headless_view> v = open();
  html::image_rec* png = record(v, "red.png");
  html::image_rec* many = record(v, "scans.jpg");
  html::image_rec* small = record(v, "photo.jpg");
  ASSERT_TRUE(png && many && small);
  EXPECT_TRUE(png->pending);
  EXPECT_FALSE(png->img) << "nothing is decoded on the view's thread";
  html::wait_for_picture_decodes();
  EXPECT_TRUE(png->pending) << "the result waits for the view's thread";
  v->pump();
  EXPECT_FALSE(png->pending);
  ASSERT_TRUE(png->img);
  EXPECT_EQ(png->img->dimension(), gool::sizei(20, 10));
  EXPECT_FALSE(many->pending);
  EXPECT_FALSE(many->img) << "a broken picture, as when decoded at once";
  const std::string said(v->debug_lines->text().c_str());
  EXPECT_EQ(said, "image \"" + std::string(many->url.c_str()) + "\" is not decoded: it has more than 500 scans\n");
  // Drawn at a twelfth of its size, the photo decoded at an eighth.
  ASSERT_TRUE(small->img);
  EXPECT_EQ(small->img->dimension(), gool::sizei(20, 10));
  EXPECT_EQ(small->natural, gool::sizei(160, 80));
  std::unique_ptr<test::xgl_surface> surface;
  test::paint_view(v.ptr(), surface, 80, 20);
  EXPECT_EQ(surface->pixel(5, 5).r, 255);
  EXPECT_EQ(surface->pixel(5, 5).g, 0);

  // Drawn whole now: decoded again off the thread; the smaller picture
  // stays until the whole one comes.
  html::image_ref ref(small, nullptr);
  ref.load(v, v->doc());
  EXPECT_EQ(small->img->dimension(), gool::sizei(20, 10));
  html::wait_for_picture_decodes();
  v->pump();
  EXPECT_EQ(small->img->dimension(), gool::sizei(160, 80));
  EXPECT_TRUE(small->natural.empty());
  test::close_view_page(v.ptr());

  // The page goes before the workers are done, then the view: the results
  // find no record to fill.
  v = open();
  test::close_view_page(v.ptr());
  html::wait_for_picture_decodes();
  v->pump();
  v = open();
  v = nullptr;
  html::wait_for_picture_decodes();
}

// A picture asked for whole while its smaller decode is still on a
// worker comes whole in the end: the smaller one first, then the whole.
TEST(PictureDecoder, APictureAskedWholeMeanwhileComesWhole) {
  const std::string dir = dravin_test::temp_dir("picture_decoder_whole");
  ASSERT_TRUE(dravin_test::write_text_file(dir + "/photo.jpg", encoded(160, 80, gool::argb(0, 0, 255, 255), 2)));
  ASSERT_TRUE(dravin_test::write_text_file(
      dir + "/page.html",
      "<html><body style='margin:0'><img src='photo.jpg' style='width:20px; height:10px'></body></html>"));
  tool::handle<html::headless_view> v = new html::headless_view(html::sizei(80, 20));
  v->set_app(xgl::app_instance());
  v->off_thread_decodes = true;
  v->fixture_folder = tool::ustring(tool::string(dir.c_str()));
  EXPECT_TRUE(v->load_file("page.html"));
  std::unique_ptr<test::xgl_surface> surface;
  test::paint_view(v.ptr(), surface, 80, 20);
  html::image_rec* photo = record(v, "photo.jpg");
  ASSERT_TRUE(photo);
  ASSERT_TRUE(photo->pending);
  // Another user, at the picture's own size, before the decode is back.
  html::image_ref ref(photo, nullptr);
  EXPECT_TRUE(ref.load(v, v->doc()));
  for (int i = 0; i < 3; ++i) {
    html::wait_for_picture_decodes();
    v->pump();
  }
  ASSERT_TRUE(photo->img);
  EXPECT_EQ(photo->img->dimension(), gool::sizei(160, 80));
  EXPECT_TRUE(photo->natural.empty());
  test::close_view_page(v.ptr());
}

// A picture the view's account of decoded pixels has no room for is
// refused off the thread as it is at once, and the view says why.
TEST(PictureDecoder, APictureOverTheAccountIsSaidToBe) {
  const std::string dir = dravin_test::temp_dir("picture_decoder_account");
  ASSERT_TRUE(dravin_test::write_text_file(dir + "/red.png", encoded(20, 10, gool::argb(255, 0, 0, 255), 1)));
  ASSERT_TRUE(dravin_test::write_text_file(dir + "/page.html", "<html><body><img src='red.png'></body></html>"));
  const uint64_t saved = gool::decode_limits().max_view_pixels;
  gool::decode_limits().max_view_pixels = 100;
  tool::handle<html::headless_view> v = new html::headless_view(html::sizei(80, 20));
  v->set_app(xgl::app_instance());
  v->off_thread_decodes = true;
  v->fixture_folder = tool::ustring(tool::string(dir.c_str()));
  EXPECT_TRUE(v->load_file("page.html"));
  std::unique_ptr<test::xgl_surface> surface;
  test::paint_view(v.ptr(), surface, 80, 20);
  html::image_rec* red = record(v, "red.png");
  ASSERT_TRUE(red);
  html::wait_for_picture_decodes();
  v->pump();
  gool::decode_limits().max_view_pixels = saved;
  EXPECT_FALSE(red->pending);
  EXPECT_FALSE(red->img);
  EXPECT_EQ(std::string(v->debug_lines->text().c_str()),
            "image \"" + std::string(red->url.c_str()) +
                "\" is not decoded: the pictures of the document would keep more than 100 pixels decoded\n");
  test::close_view_page(v.ptr());
}

}  // namespace
