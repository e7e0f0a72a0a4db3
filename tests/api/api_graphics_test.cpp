// The graphics table: images made, cleared, painted and saved (the encoded
// files read back by an independent decoder, Pillow), drawing on a bitmap's
// graphics, paths, clips, values and element pictures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/gool/gool_bitmap.h"
#include "sdk/include/dravin_graphics_api.h"
#include "sdk/include/dravin_request_api.h"
#include "tests/api/api_host_c.h"
#include "tests/support/api_fixture.h"
#include "tests/support/files.h"
#include "tests/support/programs.h"

namespace {

using dravin_test::api_page;

// Runs ensure_handle_table before it asks the main table for the graphics one, so a test that
// makes no api_page, such as the first one below, can start here.
const dv_graphics_api* gapi() {
  dravin_test::ensure_handle_table();
  return static_cast<const dv_graphics_api*>(api_get_table()->api_get_graphics_api());
}

// The mark after each call lets a size tell the number of calls. A pixel byte may equal the mark
// too, so tests go by the size or the last byte, not by a search for marks.
void collect_bytes(void* param, const uint8_t* bytes, uint32_t count) {
  std::string* s = static_cast<std::string*>(param);
  s->append(reinterpret_cast<const char*>(bytes), count);
  s->push_back('|');  // one call each
}

// Owns one use of an image and gives it back at the end of the scope; 0 means there is none. A
// copy would release the same use twice, so pass the handle h instead.
struct image_cell {
  DV_HIMG h = 0;
  ~image_cell() {
    if (h) gapi()->api_gfx_image_release(h);
  }
};

// The straight RGBA of the image's pixel through the raw format.
uint32_t raw_pixel(DV_HIMG img, uint32_t x, uint32_t y) {
  // These stay 0 if the handle names no image; the save then leaves raw short and the size check
  // below answers.
  uint32_t w = 0, h = 0;
  int32_t alpha = 0;
  gapi()->api_gfx_image_get_info(img, &w, &h, &alpha);
  std::string raw;
  gapi()->api_gfx_image_save(img, collect_bytes, &raw, DV_IMAGE_RAW, 0);
  // Four bytes a pixel, row after row: (5, 5) in an image 16 wide starts at (5 * 16 + 5) * 4 =
  // 340. x must be below the width, or the offset lands in the next row.
  const size_t at = (size_t(y) * w + x) * 4;
  // A marker value instead of a read past the end. The writer's extra mark cannot pass for a
  // pixel, since it adds one byte and a pixel needs four.
  if (raw.size() < at + 4) return 0xDEADBEEF;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(raw.data()) + at;
  // Puts red in the low byte, the layout api_gfx_rgba makes, so the two can be compared directly.
  // The channels are taken as saved: colour is not divided by alpha here.
  return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16 | uint32_t(p[3]) << 24;  // b, g, r, a
}

// Pillow's answer for an encoded file: "W H R G B A" of one pixel.
std::string pillow_pixel(const std::string& bytes, int x, int y) {
  const std::string dir = dravin_test::temp_dir("gfxapi");
  // The name has no extension, so Pillow has to recognise the format from the bytes themselves.
  const std::string file = dir + "/image";
  // The stream is a temporary: it is flushed and closed at the end of this statement, before
  // Python opens the file.
  std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
  const std::string script =
      "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGBA')\n"
      "r, g, b, a = im.getpixel((int(sys.argv[2]), int(sys.argv[3])))\n"
      "print(im.size[0], im.size[1], r, g, b, a)\n";
  // With -c, sys.argv[0] is "-c" itself, so the file is argv[1] and the pixel argv[2] and argv[3].
  const dravin_test::program_run run =
      dravin_test::run_program({"/usr/bin/python3", "-c", script, file, std::to_string(x), std::to_string(y)});
  // A failed run answers text that does not start with a number, so the caller's sscanf finds no
  // field and the message shows Python's error.
  return run.status == 0 ? run.out.substr(0, run.out.find('\n')) : "error: " + run.err;
}

// A painter that fills a red square at (2, 2) of 4 x 4 and leaves a clip pushed.
void paint_square(void* param, DV_HGFX g, uint32_t width, uint32_t height) {
  const dv_graphics_api* t = gapi();
  *static_cast<uint32_t*>(param) = width * 1000 + height;
  // The fill is set before the rectangle that uses it; width 0 and colour 0 for the line keep an
  // outline from mixing into the red.
  t->api_gfx_fill_color(g, t->api_gfx_rgba(255, 0, 0, 255));
  t->api_gfx_line_width(g, 0);
  t->api_gfx_line_color(g, 0);
  t->api_gfx_rectangle(g, 2, 2, 6, 6);
  // Pushed after the rectangle, so it cuts nothing from the square. No pop follows: the paint must
  // still succeed and the later saves must still give the whole image.
  t->api_gfx_push_clip_box(g, 0, 0, 1, 1, 1.0f);
}

// The steps build on one image: cleared, then painted, then saved in every format of the table.
// Pixels checked late depend on the earlier steps, so their order matters.
TEST(ApiGraphics, ImagesMadeClearedAndSaved) {
  const dv_graphics_api* t = gapi();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->api_gfx_rgba(255, 0, 0, 128), 0x800000FFu);
  EXPECT_EQ(t->api_gfx_rgba(0x1FF, 0x102, 0x203, 0x304), 0x040302FFu) << "the low byte of each";
  image_cell img;
  // 77 is there to be kept: a refused create must not write to the caller's handle.
  DV_HIMG none = 77;
  EXPECT_EQ(t->api_gfx_image_create(&none, 0, 5, 1), DV_GFX_BAD_PARAMETER);
  EXPECT_EQ(none, 77u);
  ASSERT_EQ(t->api_gfx_image_create(&img.h, 16, 8, 1), DV_GFX_OK);
  uint32_t w = 0, h = 0;
  int32_t alpha = -1;
  EXPECT_EQ(t->api_gfx_image_get_info(img.h, &w, &h, &alpha), DV_GFX_OK);
  EXPECT_EQ(w, 16u);
  EXPECT_EQ(h, 8u);
  EXPECT_EQ(alpha, 1);
  {
    image_cell opaque;
    ASSERT_EQ(t->api_gfx_image_create(&opaque.h, 2, 2, 0), DV_GFX_OK);
    t->api_gfx_image_get_info(opaque.h, &w, &h, &alpha);
    EXPECT_EQ(alpha, 0);
  }
  EXPECT_EQ(t->api_gfx_image_clear(img.h, t->api_gfx_rgba(10, 200, 30, 255)), DV_GFX_OK);
  // Read from the top byte: alpha 0xFF, blue 0x1E = 30, green 0xC8 = 200, red 0x0A = 10.
  EXPECT_EQ(raw_pixel(img.h, 5, 5), 0xFF1EC80Au);
  std::string raw;
  EXPECT_EQ(t->api_gfx_image_save(img.h, collect_bytes, &raw, DV_IMAGE_RAW, 0), DV_GFX_OK);
  EXPECT_EQ(raw.size(), 16u * 8u * 4u + 1u) << "one call with the pixels";

  uint32_t painted = 0;
  EXPECT_EQ(t->api_gfx_image_paint(img.h, paint_square, &painted), DV_GFX_OK);
  // 16008 shows that the painter was given the width first and the height second.
  EXPECT_EQ(painted, 16u * 1000u + 8u);
  EXPECT_EQ(raw_pixel(img.h, 3, 3), 0xFF0000FFu) << "the painter's square";
  EXPECT_EQ(raw_pixel(img.h, 10, 3), 0xFF1EC80Au) << "outside it, the clear colour";

  // The tolerance is the largest difference allowed in one colour channel: 0 where the format must
  // keep the pixel exactly, 24 where it is lossy.
  struct format_row {
    uint32_t format;
    uint32_t quality;
    int tolerance;
    const char* why;
  } formats[] = {
      {DV_IMAGE_PNG, 0, 0, "PNG"},
      {DV_IMAGE_JPEG, 95, 24, "JPEG, lossy"},
      {DV_IMAGE_WEBP, 0, 0, "WebP lossless"},
      {DV_IMAGE_WEBP, 90, 24, "WebP lossy"},
  };
  for (const format_row& r : formats) {
    std::string bytes;
    EXPECT_EQ(t->api_gfx_image_save(img.h, collect_bytes, &bytes, r.format, r.quality), DV_GFX_OK) << r.why;
    ASSERT_GT(bytes.size(), 1u) << r.why;
    // One mark is taken off the end, so the bytes are a valid file only if the writer was called
    // once for the whole save.
    ASSERT_EQ(bytes.back(), '|');
    bytes.pop_back();
    int iw = 0, ih = 0, cr = 0, cg = 0, cb = 0, ca = 0;
    // (12, 6) lies well outside the red square, so the clear colour 10, 200, 30 is expected in all
    // formats.
    const std::string got = pillow_pixel(bytes, 12, 6);
    ASSERT_EQ(sscanf(got.c_str(), "%d %d %d %d %d %d", &iw, &ih, &cr, &cg, &cb, &ca), 6) << r.why << ": " << got;
    EXPECT_EQ(iw, 16) << r.why;
    EXPECT_EQ(ih, 8) << r.why;
    EXPECT_LE(std::abs(cr - 10), r.tolerance) << r.why;
    EXPECT_LE(std::abs(cg - 200), r.tolerance) << r.why;
    EXPECT_LE(std::abs(cb - 30), r.tolerance) << r.why;
    // Holds for JPEG too, which stores no alpha: the conversion to RGBA makes its pixels opaque.
    EXPECT_EQ(ca, 255) << r.why;
    // Decoded again by the engine: the same size.
    image_cell back;
    EXPECT_EQ(t->api_gfx_image_load(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()), &back.h),
              DV_GFX_OK)
        << r.why;
    uint32_t bw = 0, bh = 0;
    t->api_gfx_image_get_info(back.h, &bw, &bh, &alpha);
    EXPECT_EQ(bw, 16u) << r.why;
  }
  std::string never;
  EXPECT_EQ(t->api_gfx_image_save(img.h, collect_bytes, &never, 4, 0), DV_GFX_BAD_PARAMETER);
  EXPECT_EQ(never, "") << "format 4 never calls the writer";
  DV_HIMG junk = 0;
  const uint8_t garbage[] = {1, 2, 3, 4, 5};
  // Bytes that are no image and a count of 0 are told apart: the first fails in decoding, the
  // second is a bad argument.
  EXPECT_EQ(t->api_gfx_image_load(garbage, 5, &junk), DV_GFX_NOT_MADE);
  EXPECT_EQ(t->api_gfx_image_load(garbage, 0, &junk), DV_GFX_BAD_PARAMETER);

  // From pixels, straight alpha premultiplied.
  const uint8_t half[] = {0, 0, 200, 128, 0, 0, 200, 128};  // b, g, r, a
  image_cell from;
  ASSERT_EQ(t->api_gfx_image_create_from_pixmap(&from.h, 2, 1, DV_PIXMAP_STRAIGHT, half), DV_GFX_OK);
  // The low byte is red: 200 * 128 / 255 = 100.4, kept as 100.
  EXPECT_EQ(raw_pixel(from.h, 1, 0) & 0xFF, 100u) << "200 at alpha 128, premultiplied";
  EXPECT_EQ(t->api_gfx_image_create_from_pixmap(&junk, 2, 1, 1, nullptr), DV_GFX_BAD_PARAMETER);
}

// Draws with the graphics of a 20 x 20 bitmap and answers pixels.
struct canvas {
  // Starts from opaque white, so a pixel that is still white shows that nothing was drawn there.
  canvas() {
    gapi()->api_gfx_image_create(&img.h, 20, 20, 1);
    gapi()->api_gfx_image_clear(img.h, 0xFFFFFFFFu);
  }
  // A lambda with captures does not convert to a plain function pointer, so its address travels
  // through the painter's param and run calls it. Both live on this stack frame: this relies on
  // the paint calling back before it returns.
  template <class F> void draw(F&& f) {
    struct call {
      F* f;
      static void run(void* p, DV_HGFX g, uint32_t, uint32_t) { (*static_cast<call*>(p)->f)(g); }
    } c{&f};
    gapi()->api_gfx_image_paint(img.h, &call::run, &c);
  }
  // Saves the whole image again for one pixel, so it shows the state after the last draw.
  uint32_t at(uint32_t x, uint32_t y) { return raw_pixel(img.h, x, y); }
  image_cell img;
};

TEST(ApiGraphics, DrawingRowsAndTheirChecks) {
  const dv_graphics_api* t = gapi();
  // Alpha is the top byte and blue the next, so 0xFFFF0000 is blue here, not red.
  const uint32_t white = 0xFFFFFFFFu, blue = 0xFFFF0000u;
  const float radii[8] = {2, 2, 2, 2, 2, 2, 2, 2};
  // The pixel checked below, (5, 5), is inside this triangle: its slanted side runs where x + y =
  // 19.
  const float tri[6] = {0, 0, 19, 0, 0, 19};
  // Both stops have the same colour, so the pixel expected does not depend on where along the
  // gradient it falls.
  const dv_color_stop stops[2] = {{blue, 0}, {blue, 1}};
  struct row {
    const char* what;
    int32_t code;
    uint32_t at_5_5;
    const char* why;
  };
  // Picks the call by the row's text. A name that matches nothing answers 99, so a misspelt row
  // fails on its code instead of passing unseen.
  auto run = [&](const char* what, DV_HGFX g, DV_HPATH p) -> int32_t {
    const std::string w(what);
    if (w == "mode 0") return t->api_gfx_draw_path(g, p, 0);
    if (w == "fill path") return t->api_gfx_draw_path(g, p, DV_PATH_FILL);
    if (w == "polygon 0") return t->api_gfx_polygon(g, tri, 0);
    if (w == "polygon null") return t->api_gfx_polygon(g, nullptr, 3);
    if (w == "polyline 0") return t->api_gfx_polyline(g, tri, 0);
    if (w == "rounded null") return t->api_gfx_rounded_rectangle(g, 0, 0, 10, 10, nullptr);
    if (w == "gradient null") return t->api_gfx_fill_gradient_linear(g, 0, 0, 1, 1, nullptr, 2);
    if (w == "gradient 0") return t->api_gfx_fill_gradient_radial(g, 0, 0, 1, 1, stops, 0);
    if (w == "polygon") return t->api_gfx_polygon(g, tri, 3);
    if (w == "rounded") return t->api_gfx_rounded_rectangle(g, 0, 0, 20, 20, radii);
    if (w == "gradient") {
      // This sets the fill and draws nothing; the rectangle after it paints, and its code is the
      // one the row checks.
      t->api_gfx_fill_gradient_linear(g, 0, 0, 20, 20, stops, 2);
      return t->api_gfx_rectangle(g, 0, 0, 20, 20);
    }
    // 0.001 * 255 is about 0.26, which comes to 0 as a byte.
    if (w == "clip 0.001") return t->api_gfx_push_clip_box(g, 0, 0, 20, 20, 0.001f);
    if (w == "ellipse") return t->api_gfx_ellipse(g, 5, 5, 3, 3);
    if (w == "not supported") return t->api_gfx_not_supported_checked(g, 0);
    return 99;
  };
  // The refused rows expect white as well as the error code: a call that fails must leave the
  // canvas as it was.
  const row rows[] = {
      {"mode 0", DV_GFX_OK, white, "mode 0 neither fills nor strokes"},
      {"fill path", DV_GFX_OK, blue, "the path's triangle filled"},
      {"polygon 0", DV_GFX_BAD_PARAMETER, white, "a count of 0 reads no point"},
      {"polygon null", DV_GFX_BAD_PARAMETER, white, "a null array"},
      {"polyline 0", DV_GFX_BAD_PARAMETER, white, "a count of 0"},
      {"rounded null", DV_GFX_BAD_PARAMETER, white, "no radii"},
      {"gradient null", DV_GFX_BAD_PARAMETER, white, "no stops"},
      {"gradient 0", DV_GFX_BAD_PARAMETER, white, "a count of 0"},
      {"polygon", DV_GFX_OK, blue, "a closed figure, filled"},
      {"rounded", DV_GFX_OK, blue, "a rounded rectangle"},
      {"gradient", DV_GFX_OK, blue, "a gradient fill of one colour"},
      {"clip 0.001", DV_GFX_BAD_PARAMETER, white, "an opacity of byte 0 pushes nothing"},
      {"ellipse", DV_GFX_OK, blue, "around its centre"},
      {"not supported", DV_GFX_NOT_SUPPORTED, white, "a known graphics"},
  };
  for (const row& r : rows) {
    // A new canvas for each row, so no pixel or drawing state carries over from the row before.
    canvas c;
    DV_HPATH p = 0;
    ASSERT_EQ(t->api_gfx_path_create(&p), DV_GFX_OK);
    t->api_gfx_path_move_to(p, 0, 0, 0);
    t->api_gfx_path_line_to(p, 19, 0, 0);
    // The last argument 1 makes the point relative to the current one: (19, 0) plus (-19, 19) is
    // (0, 19), the same triangle as tri.
    t->api_gfx_path_line_to(p, -19, 19, 1);
    t->api_gfx_path_close(p);
    // Still 99 if the painter is not called, which no row expects.
    int32_t code = 99;
    c.draw([&](DV_HGFX g) {
      t->api_gfx_fill_color(g, blue);
      t->api_gfx_line_color(g, blue);
      t->api_gfx_line_width(g, 1);
      code = run(r.what, g, p);
    });
    EXPECT_EQ(code, r.code) << r.why;
    EXPECT_EQ(c.at(5, 5), r.at_5_5) << r.why;
    t->api_gfx_path_release(p);
  }
  // Unknown handles, and handles of another kind.
  image_cell img;
  t->api_gfx_image_create(&img.h, 2, 2, 1);
  EXPECT_EQ(t->api_gfx_line(img.h, 0, 0, 1, 1), DV_GFX_BAD_PARAMETER) << "an image is no graphics";
  EXPECT_EQ(t->api_gfx_line(0, 0, 0, 1, 1), DV_GFX_BAD_PARAMETER);
  // The checked form looks at the handle first, so 0 is a bad parameter; the plain form on the
  // next line gives the same answer for any of the handles tried.
  EXPECT_EQ(t->api_gfx_not_supported_checked(0, 0), DV_GFX_BAD_PARAMETER);
  EXPECT_EQ(t->api_gfx_not_supported(0, 0), DV_GFX_NOT_SUPPORTED);
  EXPECT_EQ(t->api_gfx_text_get_metrics(img.h, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
            DV_GFX_BAD_PARAMETER);
}

TEST(ApiGraphics, MappingStatesAndValues) {
  const dv_graphics_api* t = gapi();
  canvas c;
  float x = 3, y = 4, length = 10;
  int32_t after_scale = 99, clip_code = 99;
  float sx = 0, sy = 0, back_x = 0, back_y = 0;
  c.draw([&](DV_HGFX g) {
    t->api_gfx_state_save(g);
    // The scale applies to the point before the translation does: 3 * 2 + 10 = 16 and 4 * 2 + 20 =
    // 28.
    t->api_gfx_translate(g, 10, 20);
    t->api_gfx_scale(g, 2, 2);
    sx = x;
    sy = y;
    after_scale = t->api_gfx_world_to_screen(g, &sx, &sy);
    back_x = sx;
    back_y = sy;
    t->api_gfx_screen_to_world(g, &back_x, &back_y);
    // With no y the value is mapped as a length, without the translation: 10 * 2 = 20, not 30.
    t->api_gfx_world_to_screen(g, &length, nullptr);
    // Not popped by hand: the clip is pushed between the save and the restore of the state.
    clip_code = t->api_gfx_push_clip_box(g, 0, 0, 5, 5, 0.5f);
    t->api_gfx_state_restore(g);
  });
  EXPECT_EQ(after_scale, DV_GFX_OK);
  EXPECT_FLOAT_EQ(sx, 16);
  EXPECT_FLOAT_EQ(sy, 28);
  EXPECT_NEAR(back_x, 3, 1e-4);
  EXPECT_NEAR(back_y, 4, 1e-4);
  EXPECT_NEAR(length, 20, 1e-3) << "a length scales by the transformation";
  EXPECT_EQ(clip_code, DV_GFX_OK);

  // Values: a resource of the kind, and back; other values hold none.
  dv_value v{};
  const dv_api_table* api = api_get_table();
  api->api_value_init(&v);
  EXPECT_EQ(t->api_gfx_value_wrap_image(c.img.h, &v), DV_GFX_OK);
  EXPECT_EQ(v.t, uint32_t(DV_T_RESOURCE));
  DV_HIMG back = 0;
  DV_HPATH not_path = 7;
  EXPECT_EQ(t->api_gfx_value_unwrap_image(&v, &back), DV_GFX_OK);
  EXPECT_EQ(back, c.img.h);
  // Asking for the wrong kind succeeds and writes 0 over the 7, so a caller must look at the
  // handle and not just at the code.
  EXPECT_EQ(t->api_gfx_value_unwrap_path(&v, &not_path), DV_GFX_OK);
  EXPECT_EQ(not_path, 0u);
  api->api_value_int_data_set(&v, 5, DV_T_INT, 0);
  back = 7;
  EXPECT_EQ(t->api_gfx_value_unwrap_image(&v, &back), DV_GFX_OK);
  EXPECT_EQ(back, 0u) << "an int value holds no image";
  EXPECT_EQ(t->api_gfx_value_unwrap_image(&v, nullptr), DV_GFX_BAD_PARAMETER);
  api->api_value_clear(&v);
  // Uses: a second use keeps the image after the first release.
  DV_HIMG kept = 0;
  // A bare handle, not an image_cell, because the test counts the uses itself: 1 after the create,
  // 2 after add_ref, then 1 and 0. A cell would release once more at the end.
  ASSERT_EQ(t->api_gfx_image_create(&kept, 3, 3, 1), DV_GFX_OK);
  EXPECT_EQ(t->api_gfx_image_add_ref(kept), DV_GFX_OK);
  EXPECT_EQ(t->api_gfx_image_release(kept), DV_GFX_OK);
  uint32_t w = 0, h = 0;
  int32_t a = 0;
  EXPECT_EQ(t->api_gfx_image_get_info(kept, &w, &h, &a), DV_GFX_OK);
  EXPECT_EQ(t->api_gfx_image_release(kept), DV_GFX_OK);
  EXPECT_EQ(t->api_gfx_image_get_info(kept, &w, &h, &a), DV_GFX_BAD_PARAMETER) << "the last release let it go";
  EXPECT_EQ(t->api_gfx_image_release(0), DV_GFX_BAD_PARAMETER);
}

TEST(ApiGraphics, ElementPicture) {
  api_page p(
      "<html style='margin:0'><body style='margin:0'>"
      "<div id=box style='width:30px;height:10px;background:rgb(0,0,255)'></div><p id=none></p></body></html>");
  // Brings the page up to date before the pictures, whose sizes come from the elements' boxes.
  p.v->commit_updates(false);
  const dv_graphics_api* t = gapi();
  image_cell pic;
  ASSERT_EQ(t->api_gfx_image_create_from_element(&pic.h, p.find("#box")), DV_GFX_OK);
  uint32_t w = 0, h = 0;
  int32_t alpha = 0;
  t->api_gfx_image_get_info(pic.h, &w, &h, &alpha);
  EXPECT_EQ(w, 30u);
  EXPECT_EQ(h, 10u);
  // The CSS rgb(0, 0, 255) has its 255 in the blue byte, just below alpha.
  EXPECT_EQ(raw_pixel(pic.h, 15, 5), 0xFFFF0000u) << "the element's background";
  DV_HIMG none = 0;
  // The element is valid but has no area, which is a failure and not a bad parameter as handle 0
  // is.
  EXPECT_EQ(t->api_gfx_image_create_from_element(&none, p.find("#none")), DV_GFX_FAILED) << "an empty box";
  EXPECT_EQ(t->api_gfx_image_create_from_element(&none, 0), DV_GFX_BAD_PARAMETER);
  EXPECT_EQ(t->api_gfx_image_create_from_element(nullptr, p.find("#box")), DV_GFX_BAD_PARAMETER);
}

}  // namespace

namespace {

TEST(ApiGraphics, TablesFromTheCHost) {
  c_tables_result r;
  // Red, green and blue all differ, so swapped channels would show. first_pixel has blue in its
  // low byte, unlike raw_pixel, which puts red there.
  c_host_tables(0xFF102030u, &r);
  EXPECT_EQ(r.image_code, DV_GFX_OK);
  EXPECT_EQ(r.width, 3u);
  EXPECT_EQ(r.height, 2u);
  // 0xAABBGGRR in (red 0x30, green 0x20, blue 0x10); bytes b, g, r, a out.
  EXPECT_EQ(r.first_pixel, 0xFF302010u);
  EXPECT_EQ(r.release_code, DV_GFX_OK);
  EXPECT_EQ(r.null_request_code, uint32_t(DV_REQUEST_BAD_PARAMETER));
}

}  // namespace
