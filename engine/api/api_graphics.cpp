// The graphics table: images, drawing on graphics, paths, styled texts and
// these objects in value records, for hosts and native extensions.
//
// Objects cross as handles of the engine's handle table; each entry checks
// the kind of every handle it takes and answers DV_GFX_BAD_PARAMETER for an
// unknown one. A handle's uses (sh::use) are the references the API holds:
// the first keeps the object alive, the last release lets it go. Arrays the
// host passes are checked: a null one or a count below 1 draws nothing.
#include <cmath>

#include "engine/api/api_entries.h"
#include "engine/api/api_frame.h"
#include "engine/api/api_value_record.h"
#include "engine/gool/gool_application.h"
#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_brush.h"
#include "engine/gool/gool_graphics.h"
#include "engine/gool/gool_image.h"
#include "engine/gool/gool_image_writer.h"
#include "engine/gool/gool_text_layout.h"
#include "engine/html/dom/html_element.h"
#include "engine/win/win_application.h"
#include "sdk/include/dravin_graphics_api.h"

namespace dravin::api {

namespace {

using gool::pointf;
using gool::sizef;
using recti = gool::geom::rect_t<int>;

// Colours cross the API as one 32-bit number with red in the lowest byte and alpha in the highest,
// the packing api_gfx_rgba makes. 0xFF0080FF unpacks to red 255, green 128, blue 0, alpha 255. The
// components are taken as straight ones; a caller that writes pixels directly premultiplies them
// itself, as api_gfx_image_clear does.
gool::argb color_of(uint32_t c) { return gool::argb(uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), uint8_t(c >> 24)); }

// The caller's use of a new object's handle.
template <class T> int32_t hand_new(T* o, uint32_t* out) {
  // Callers keep the new object in a local tool::handle that ends when they return, so the use
  // must be taken here, while that hold still stands. Without it the object would go before the
  // host saw its handle. `out` is written only after the use was granted and stays untouched on
  // DV_GFX_NOT_MADE.
  const uint32_t h = o ? o->handle() : 0;
  if (!h || !sh::use(h)) return DV_GFX_NOT_MADE;
  *out = h;
  return DV_GFX_OK;
}

// Uses of a handle of any kind the table still holds.
int32_t use_handle(uint32_t h) {
  // The handle is looked up in the table without a type, so one function serves graphics, images,
  // paths and texts. An entry that accepts only one kind tests it first, as api_gfx_image_add_ref
  // does with img_of.
  if (!h || !sh::object_of(h)) return DV_GFX_BAD_PARAMETER;
  sh::use(h);
  return DV_GFX_OK;
}
int32_t unuse_handle(uint32_t h) {
  if (!h || !sh::object_of(h)) return DV_GFX_BAD_PARAMETER;
  // A live object may have no API use at all, for instance when only the engine holds it. The
  // count is tested first so that a surplus release cannot take it below zero; such a release
  // still answers DV_GFX_OK.
  if (sh::use_count(h) > 0) sh::unuse(h);
  return DV_GFX_OK;
}

// The typed lookups of the entries below. Each gives null for a handle of another kind and,
// through object_of, for every handle once the engine was shut, so one null test covers both. The
// pointer is borrowed: nothing here adds a use.
gool::graphics* gfx(DV_HGFX g) { return object_of<gool::graphics>(g); }
gool::image* img_of(DV_HIMG h) { return object_of<gool::image>(h); }
gool::path* path_of(DV_HPATH h) { return object_of<gool::path>(h); }
gool::text_layout* text_of(DV_HTEXT h) { return object_of<gool::text_layout>(h); }

// Runs drawing on a known graphics.
template <class F> int32_t on_gfx(DV_HGFX g, F&& f) {
  gool::graphics* gx = gfx(g);
  if (!gx) return DV_GFX_BAD_PARAMETER;
  // The drawing returns nothing, so DV_GFX_OK means that the handle was known and `f` ran, not
  // that anything became visible. Arguments that need checking are checked before this call, or
  // `f` skips the drawing itself.
  f(gx);
  return DV_GFX_OK;
}

// The same frame as on_gfx for entries that build a path: `f` runs on a path that resolved, and an
// unknown handle changes nothing.
template <class F> int32_t on_path(DV_HPATH p, F&& f) {
  gool::path* path = path_of(p);
  if (!path) return DV_GFX_BAD_PARAMETER;
  f(path);
  return DV_GFX_OK;
}

// `count` is in points, not floats: 3 points read 6 floats, x and y alternating. The pointer is
// not tested here, so the polygon and polyline entries refuse null before they call.
tool::array<pointf> points_of(const float* xy, uint32_t count) {
  tool::array<pointf> pts;
  for (uint32_t i = 0; i < count; ++i) pts.push(pointf(xy[2 * i], xy[2 * i + 1]));
  return pts;
}

// Stops go to the brush in the host's order with their offsets as given; nothing here sorts or
// clamps them. Callers have already refused a null array and a count of 0.
void add_stops(gool::gradient_brush& b, const dv_color_stop* stops, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) b.add_stop(tool::float_v(stops[i].offset), color_of(stops[i].color));
}

uint8_t opacity_byte(float o) {
  const float scaled = o * 255.0f;
  // The test is written as a negation so that NaN, which compares false with everything, also ends
  // as 0 and never reaches the integer cast. The cast truncates: 0.5 gives 127.5 and so 127, and
  // an opacity below 1/255, such as 0.003, gives 0. The clip entries refuse that 0, while
  // api_gfx_draw_image passes it on.
  if (!(scaled > 0.0f)) return 0;
  return scaled >= 255.0f ? 255 : uint8_t(scaled);
}

// --- images ---------------------------------------------------------------------------------

int32_t api_gfx_image_create(DV_HIMG* out, uint32_t width, uint32_t height, int32_t with_alpha) {
  // Each side is limited to 32767. That keeps both casts to int positive and the product of the
  // sides, at most 1073676289, inside 32 bits.
  if (!out || !width || !height || width > 0x7FFF || height > 0x7FFF) return DV_GFX_BAD_PARAMETER;
  const tool::handle<gool::bitmap> b(new gool::bitmap(gool::sizei(int(width), int(height)), with_alpha != 0, true));
  if (!b->has_pixels()) return DV_GFX_NOT_MADE;
  return hand_new<gool::image>(b, out);
}

int32_t api_gfx_image_create_from_pixmap(DV_HIMG* out, uint32_t width, uint32_t height, int32_t alpha,
                                         const uint8_t* pixels) {
  // The same limits as in api_gfx_image_create; here the pixel count below also depends on them,
  // since width * height is computed in 32 bits.
  if (!out || !width || !height || !pixels || width > 0x7FFF || height > 0x7FFF) return DV_GFX_BAD_PARAMETER;
  const tool::handle<gool::bitmap> b(new gool::bitmap(gool::sizei(int(width), int(height)), alpha != 0, true));
  // The host's buffer is viewed in place as rows without padding between them, so it must hold
  // width * height whole pixels: 640 by 480 reads 307200 of them. No length is passed that could
  // be checked against this.
  const tool::slice<gool::argb> px(reinterpret_cast<const gool::argb*>(pixels), width * height);
  if (!b->has_pixels() || !b->set_pixels(px)) return DV_GFX_NOT_MADE;
  // `alpha` has three meanings: 0 makes an image without alpha, DV_PIXMAP_STRAIGHT has its colours
  // multiplied by their alpha here, and any other value is taken as premultiplied already.
  // Straight red 200 at alpha 128 becomes about 100. The step works on the bitmap's own pixels, so
  // it has to follow set_pixels, and the host's buffer stays as it was.
  if (alpha == DV_PIXMAP_STRAIGHT) b->premultiply();
  return hand_new<gool::image>(b, out);
}

int32_t api_gfx_image_add_ref(DV_HIMG img) { return img_of(img) ? use_handle(img) : DV_GFX_BAD_PARAMETER; }
int32_t api_gfx_image_release(DV_HIMG img) { return unuse_handle(img); }

int32_t api_gfx_image_get_info(DV_HIMG h, uint32_t* width, uint32_t* height, int32_t* uses_alpha) {
  gool::image* img = img_of(h);
  // All three results are required, unlike in api_gfx_text_get_metrics; one null pointer refuses
  // the call before anything is written.
  if (!img || !width || !height || !uses_alpha) return DV_GFX_BAD_PARAMETER;
  const gool::sizei sz = img->dimension();
  *width = uint32_t(sz.x);
  *height = uint32_t(sz.y);
  *uses_alpha = img->has_alpha() ? 1 : 0;
  return DV_GFX_OK;
}

int32_t api_gfx_image_clear(DV_HIMG h, uint32_t color) {
  gool::image* img = img_of(h);
  if (!img) return DV_GFX_BAD_PARAMETER;
  // The fill takes premultiplied colour, the form api_gfx_image_create_from_pixmap also brings its
  // pixels to, so the host's straight colour is converted first.
  img->fill(color_of(color).premultiplied());
  return DV_GFX_OK;
}

int32_t api_gfx_image_load(const uint8_t* bytes, uint32_t length, DV_HIMG* out) {
  if (!bytes || !length || !out) return DV_GFX_BAD_PARAMETER;
  const tool::handle<gool::image> img = gool::image::load(tool::slice<uint8_t>(bytes, length), tool::string(), nullptr);
  // Loading can give an object that holds no usable picture, so null and an invalid image both end
  // as DV_GFX_NOT_MADE and the host never gets a handle to either.
  if (!img || !img->is_valid()) return DV_GFX_NOT_MADE;
  return hand_new<gool::image>(img, out);
}

int32_t api_gfx_image_save(DV_HIMG h, dv_image_writer writer, void* param, uint32_t format, uint32_t quality) {
  gool::image* img = img_of(h);
  if (!img || !writer || format > DV_IMAGE_WEBP) return DV_GFX_BAD_PARAMETER;
  // Raw means the pixels of the image rendered at its own size, and `quality` plays no part. An
  // image that cannot be rendered to exactly that size hands out its encoded bytes instead, so the
  // receiver cannot take the length for width * height pixels without checking.
  if (format == DV_IMAGE_RAW) {
    const gool::sizei sz = img->dimension();
    const tool::handle<gool::bitmap> b = img->render_bitmap(nullptr, sz, 0);
    if (b && b->dimension() == sz && b->has_pixels()) {
      const tool::slice<uint8_t> bytes = b->get_blob_or_create();
      writer(param, bytes.start, uint32_t(bytes.length));
    } else {
      const tool::slice<uint8_t> bytes = img->get_encoded_bytes();
      writer(param, bytes.start, uint32_t(bytes.length));
    }
    return DV_GFX_OK;
  }
  // The encoded formats are collected whole and given to the writer in one call. The buffer is
  // local, so the writer must copy what it wants to keep before it returns. The last branch below
  // takes whatever passed the range check above and is not raw, PNG or JPEG.
  tool::array<uint8_t> bytes;
  if (format == DV_IMAGE_PNG)
    gool::png_writer(bytes).write(img, int(quality));
  else if (format == DV_IMAGE_JPEG)
    gool::jpg_writer(bytes).write(img, int(quality));
  else
    gool::webp_writer(bytes).write(img, int(quality));
  writer(param, bytes.head(), uint32_t(bytes.size()));
  return DV_GFX_OK;
}

uint32_t api_gfx_rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  // Each component is masked to its low byte, so values out of range wrap instead of saturating:
  // 256 counts as 0 and 300 as 44. Without the masks an oversized red would spill into green.
  return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16) | ((a & 0xFF) << 24);
}

// Fills a table slot whose function is not offered. It looks at none of its arguments;
// api_gfx_not_supported_checked is the variant that first wants a known graphics.
int32_t api_gfx_not_supported(uintptr_t, uintptr_t) { return DV_GFX_NOT_SUPPORTED; }

// --- graphics and shapes ------------------------------------------------------------------------

int32_t api_gfx_add_ref(DV_HGFX g) { return use_handle(g); }
int32_t api_gfx_release(DV_HGFX g) { return unuse_handle(g); }

int32_t api_gfx_line(DV_HGFX g, float x1, float y1, float x2, float y2) {
  return on_gfx(g, [&](gool::graphics* gx) { gx->draw_line(x1, y1, x2, y2); });
}

int32_t api_gfx_rectangle(DV_HGFX g, float x1, float y1, float x2, float y2) {
  // The API gives two corners while the graphics takes an origin and a size: (10, 20) to (110, 70)
  // becomes origin (10, 20) with size 100 by 50. The two flags ask for stroke and fill together,
  // as in the other closed shapes.
  return on_gfx(g, [&](gool::graphics* gx) { gx->draw_rect(pointf(x1, y1), sizef(x2 - x1, y2 - y1), true, true); });
}

int32_t api_gfx_rounded_rectangle(DV_HGFX g, float x1, float y1, float x2, float y2, const float* radii) {
  if (!radii) return DV_GFX_BAD_PARAMETER;
  return on_gfx(g, [&](gool::graphics* gx) {
    // `radii` must hold eight floats, an x and a y radius for each of the four corners, passed on
    // in the host's order.
    const sizef r[4] = {sizef(radii[0], radii[1]), sizef(radii[2], radii[3]), sizef(radii[4], radii[5]),
                        sizef(radii[6], radii[7])};
    gx->draw_rounded_rect(pointf(x1, y1), sizef(x2 - x1, y2 - y1), r, true, true);
  });
}

int32_t api_gfx_ellipse(DV_HGFX g, float x, float y, float rx, float ry) {
  return on_gfx(g, [&](gool::graphics* gx) { gx->draw_ellipse(pointf(x, y), sizef(rx, ry), true, true); });
}

int32_t api_gfx_arc(DV_HGFX g, float x, float y, float rx, float ry, float start, float sweep) {
  return on_gfx(g, [&](gool::graphics* gx) { gx->draw_arc(pointf(x, y), sizef(rx, ry), start, sweep, true, true); });
}

int32_t api_gfx_star(DV_HGFX g, float x, float y, float r1, float r2, float start, uint32_t rays) {
  return on_gfx(g, [&](gool::graphics* gx) {
    // The ray count is capped at the largest int before the cast, as a larger unsigned value would
    // turn negative. Each radius is used for both axes, so the star is never stretched by the
    // entry itself.
    gx->draw_star(pointf(x, y), sizef(r1, r1), sizef(r2, r2), start, int(rays > 0x7FFFFFFF ? 0x7FFFFFFF : rays), true,
                  true);
  });
}

int32_t api_gfx_polygon(DV_HGFX g, const float* points, uint32_t count) {
  if (!points || count < 1) return DV_GFX_BAD_PARAMETER;
  return on_gfx(g, [&](gool::graphics* gx) {
    const tool::array<pointf> pts = points_of(points, count);
    gx->draw_polygon(tool::slice<pointf>(pts), true, true);
  });
}

int32_t api_gfx_polyline(DV_HGFX g, const float* points, uint32_t count) {
  if (!points || count < 1) return DV_GFX_BAD_PARAMETER;
  return on_gfx(g, [&](gool::graphics* gx) {
    // An open line has no drawing call of its own here, so it is built as a path and stroked
    // without fill; unlike in api_gfx_polygon, the figure is not closed. pts[0] exists because a
    // count of 0 was refused above.
    const tool::handle<gool::path> p = gx->create_path();
    if (!p) return;
    const tool::array<pointf> pts = points_of(points, count);
    p->move_to(pts[0]);
    for (int i = 1; i < pts.size(); ++i) p->line_to(pts[i]);
    gx->draw_path(p, true, false);
  });
}

// --- paths ------------------------------------------------------------------------------------

int32_t api_gfx_path_create(DV_HPATH* out) {
  if (!out) return DV_GFX_BAD_PARAMETER;
  // A path made on its own has no graphics to come from, so the application object makes it.
  // Without an application, or when it makes none, the answer is DV_GFX_NOT_MADE.
  gool::application* app = engine_app();
  const tool::handle<gool::path> p = app ? app->create_path() : tool::handle<gool::path>();
  if (!p) return DV_GFX_NOT_MADE;
  return hand_new<gool::path>(p, out);
}

int32_t api_gfx_path_add_ref(DV_HPATH p) { return use_handle(p); }
int32_t api_gfx_path_release(DV_HPATH p) { return unuse_handle(p); }

int32_t api_gfx_path_move_to(DV_HPATH p, float x, float y, int32_t relative) {
  return on_path(p, [&](gool::path* path) { path->move_to(pointf(x, y), relative != 0); });
}

int32_t api_gfx_path_line_to(DV_HPATH p, float x, float y, int32_t relative) {
  return on_path(p, [&](gool::path* path) { path->line_to(pointf(x, y), relative != 0); });
}

int32_t api_gfx_path_arc_to(DV_HPATH p, float x, float y, float angle, float rx, float ry, int32_t large_arc,
                            int32_t clockwise, int32_t relative) {
  return on_path(p, [&](gool::path* path) {
    // The argument order changes here: the engine takes the radii before the angle, the API the
    // angle before the radii.
    path->arc_to(pointf(x, y), sizef(rx, ry), angle, large_arc != 0, clockwise != 0, relative != 0);
  });
}

int32_t api_gfx_path_quadratic_curve_to(DV_HPATH p, float xc, float yc, float x, float y, int32_t relative) {
  // The API lists the control point first and the end point last, while the engine's call wants
  // the end point first. Swapping them compiles without a warning, since both are points.
  return on_path(p, [&](gool::path* path) { path->quadratic_to(pointf(x, y), pointf(xc, yc), relative != 0); });
}

int32_t api_gfx_path_bezier_curve_to(DV_HPATH p, float xc1, float yc1, float xc2, float yc2, float x, float y,
                                     int32_t relative) {
  // As for the quadratic curve, the end point moves to the front; the two control points keep
  // their order.
  return on_path(
      p, [&](gool::path* path) { path->cubic_to(pointf(x, y), pointf(xc1, yc1), pointf(xc2, yc2), relative != 0); });
}

int32_t api_gfx_path_close(DV_HPATH p) {
  return on_path(p, [](gool::path* path) { path->close_figure(); });
}

int32_t api_gfx_draw_path(DV_HGFX g, DV_HPATH p, uint32_t mode) {
  gool::path* path = path_of(p);
  if (!path) return DV_GFX_BAD_PARAMETER;
  return on_gfx(g, [&](gool::graphics* gx) {
    // Fill and stroke are separate bits and may be combined. A mode with neither draws nothing and
    // still answers DV_GFX_OK on a known graphics.
    if (mode & (DV_PATH_FILL | DV_PATH_STROKE))
      gx->draw_path(path, (mode & DV_PATH_STROKE) != 0, (mode & DV_PATH_FILL) != 0);
  });
}

// --- coordinates and state ------------------------------------------------------------------

int32_t api_gfx_rotate(DV_HGFX g, float angle, const float* cx, const float* cy) {
  return on_gfx(g, [&](gool::graphics* gx) {
    // The centre counts only when both coordinates are given; with one of them null the other is
    // ignored.
    if (cx && cy)
      gx->rotate(angle, *cx, *cy);
    else
      gx->rotate(angle);
  });
}

int32_t api_gfx_translate(DV_HGFX g, float dx, float dy) {
  return on_gfx(g, [&](gool::graphics* gx) { gx->translate(dx, dy); });
}

int32_t api_gfx_scale(DV_HGFX g, float sx, float sy) {
  return on_gfx(g, [&](gool::graphics* gx) { gx->scale(sx, sy); });
}

int32_t api_gfx_skew(DV_HGFX g, float dx, float dy) {
  return on_gfx(g, [&](gool::graphics* gx) { gx->skew(dx, dy); });
}

int32_t api_gfx_transform(DV_HGFX g, float m11, float m12, float m21, float m22, float dx, float dy) {
  return on_gfx(g, [&](gool::graphics* gx) { gx->apply_transform(gool::affine_mtx(m11, m12, m21, m22, dx, dy)); });
}

int32_t api_gfx_state_save(DV_HGFX g) {
  return on_gfx(g, [](gool::graphics* gx) {
    // The layer count restarts at zero with the saved state, so the loop in api_gfx_state_restore
    // counts the clip layers pushed since this save and does not reach into older ones.
    gx->save_state();
    *gx->layer_count() = 0;
  });
}

int32_t api_gfx_state_restore(DV_HGFX g) {
  return on_gfx(g, [](gool::graphics* gx) {
    // Clip layers the host left open are popped before the state returns, so they end under the
    // state they were pushed in. The loop also stops when a pop fails, as it would otherwise never
    // end while the count stays above zero.
    while (*gx->layer_count() > 0 && gx->pop_counted_layer()) {
    }
    gx->restore_state();
  });
}

// --- strokes and fills ------------------------------------------------------------------------

int32_t api_gfx_line_width(DV_HGFX g, float width) {
  return on_gfx(g, [&](gool::graphics* gx) { gx->set_stroke_width(width); });
}

int32_t api_gfx_line_join(DV_HGFX g, uint32_t join) {
  return on_gfx(g, [&](gool::graphics* gx) { gx->set_line_join(gool::line_join(join), 4.0f); });
}

int32_t api_gfx_line_cap(DV_HGFX g, uint32_t cap) {
  return on_gfx(g, [&](gool::graphics* gx) { gx->set_line_cap(gool::line_cap(cap)); });
}

int32_t api_gfx_line_color(DV_HGFX g, uint32_t c) {
  return on_gfx(g, [&](gool::graphics* gx) { gx->set_stroke_color(color_of(c)); });
}

int32_t api_gfx_fill_color(DV_HGFX g, uint32_t c) {
  return on_gfx(g, [&](gool::graphics* gx) { gx->set_fill_color(color_of(c)); });
}

int32_t linear(DV_HGFX g, float x1, float y1, float x2, float y2, const dv_color_stop* stops, uint32_t count,
               bool stroke) {
  // One body serves line and fill, with `stroke` choosing the target. Missing stops are refused
  // before the graphics is looked at, so a bad call leaves the current brush in place.
  if (!stops || count < 1) return DV_GFX_BAD_PARAMETER;
  return on_gfx(g, [&](gool::graphics* gx) {
    gool::linear_brush b(pointf(x1, y1), pointf(x2, y2));
    add_stops(b, stops, count);
    if (stroke)
      gx->set_stroke_linear(&b);
    else
      gx->set_fill_linear(&b);
  });
}

int32_t radial(DV_HGFX g, float x, float y, float rx, float ry, const dv_color_stop* stops, uint32_t count,
               bool stroke) {
  if (!stops || count < 1) return DV_GFX_BAD_PARAMETER;
  return on_gfx(g, [&](gool::graphics* gx) {
    gool::radial_brush b(pointf(x, y), sizef(rx, ry), sizef(0, 0));
    add_stops(b, stops, count);
    if (stroke)
      gx->set_stroke_radial(&b);
    else
      gx->set_fill_radial(&b);
  });
}

int32_t api_gfx_line_gradient_linear(DV_HGFX g, float x1, float y1, float x2, float y2, const dv_color_stop* s,
                                     uint32_t n) {
  return linear(g, x1, y1, x2, y2, s, n, true);
}
int32_t api_gfx_fill_gradient_linear(DV_HGFX g, float x1, float y1, float x2, float y2, const dv_color_stop* s,
                                     uint32_t n) {
  return linear(g, x1, y1, x2, y2, s, n, false);
}
int32_t api_gfx_line_gradient_radial(DV_HGFX g, float x, float y, float rx, float ry, const dv_color_stop* s,
                                     uint32_t n) {
  return radial(g, x, y, rx, ry, s, n, true);
}
int32_t api_gfx_fill_gradient_radial(DV_HGFX g, float x, float y, float rx, float ry, const dv_color_stop* s,
                                     uint32_t n) {
  return radial(g, x, y, rx, ry, s, n, false);
}

// The graphics is tested first, so an unknown handle answers DV_GFX_BAD_PARAMETER here and only a
// known one learns that the function is not offered.
int32_t api_gfx_not_supported_checked(DV_HGFX g, uintptr_t) {
  return gfx(g) ? DV_GFX_NOT_SUPPORTED : DV_GFX_BAD_PARAMETER;
}

// --- texts ------------------------------------------------------------------------------------

int32_t make_text(DV_HTEXT* out, const dv_wchar* chars, uint32_t length, DV_HELEMENT h, const tool::ustring* class_name,
                  const tool::ustring* css) {
  if (!out || !h) return DV_GFX_BAD_PARAMETER;
  html::element* e = element_of(h);
  // The layout is made by the element's view, so an element that is in no view cannot carry a text
  // and counts as a bad parameter.
  html::view* v = e ? e->get_view() : nullptr;
  if (!v) return DV_GFX_BAD_PARAMETER;
  // Null characters make an empty text whatever `length` says, so the host may create one first
  // without characters. At most one of `css` and `class_name` is given by the two callers below.
  const tool::handle<gool::text_layout> t = v->create_text_layout(tool::slice<char16_t>(chars, chars ? length : 0));
  if (!t) return DV_GFX_NOT_MADE;
  if (css) t->set_style(css->chars());
  t->set_owner(e, class_name ? class_name->chars() : tool::slice<char16_t>());
  return hand_new<gool::text_layout>(t, out);
}

int32_t api_gfx_text_create_for_element(DV_HTEXT* out, const dv_wchar* chars, uint32_t length, DV_HELEMENT e,
                                        const dv_wchar* class_name) {
  // The class name is read up to its terminator, and null becomes an empty name, so the class is
  // optional here.
  const tool::ustring cls(wide_slice(class_name));
  return make_text(out, chars, length, e, &cls, nullptr);
}

int32_t api_gfx_text_create_with_style(DV_HTEXT* out, const dv_wchar* chars, uint32_t length, DV_HELEMENT e,
                                       const dv_wchar* css, uint32_t css_length) {
  // The style is the whole point of this entry, so an empty one is refused. It comes with its own
  // length and needs no terminator, unlike the class name above.
  if (!css || !css_length) return DV_GFX_BAD_PARAMETER;
  const tool::ustring text(tool::slice<char16_t>(css, css_length));
  return make_text(out, chars, length, e, nullptr, &text);
}

int32_t api_gfx_text_add_ref(DV_HTEXT t) { return use_handle(t); }
int32_t api_gfx_text_release(DV_HTEXT t) { return unuse_handle(t); }

int32_t api_gfx_text_get_metrics(DV_HTEXT h, float* min_width, float* max_width, float* height, float* ascent,
                                 float* descent, uint32_t* lines) {
  gool::text_layout* t = text_of(h);
  if (!t) return DV_GFX_BAD_PARAMETER;
  // Each result is optional; the host passes null for what it does not need.
  if (min_width) *min_width = t->min_width();
  if (max_width) *max_width = t->max_width();
  const float full = t->content_height(), up = t->ascent();
  if (height) *height = full;
  if (ascent) *ascent = up;
  // Descent is not asked from the layout but is what the ascent leaves of the whole content
  // height: 40 high with an ascent of 12 gives 28.
  if (descent) *descent = full - up;
  if (lines) *lines = uint32_t(t->line_count());
  return DV_GFX_OK;
}

int32_t api_gfx_text_set_box(DV_HTEXT h, float width, float height) {
  gool::text_layout* t = text_of(h);
  if (!t) return DV_GFX_BAD_PARAMETER;
  t->set_width(width);
  t->set_height(height);
  return DV_GFX_OK;
}

int32_t api_gfx_draw_text(DV_HGFX g, DV_HTEXT h, float x, float y, uint32_t alignment) {
  gool::text_layout* t = text_of(h);
  if (!t) return DV_GFX_BAD_PARAMETER;
  return on_gfx(g, [&](gool::graphics* gx) {
    const sizef box = t->box_size();
    // Keypad places: 7 8 9 on top, 4 5 6 in the middle, 1 2 3 at the bottom.
    const uint32_t a = alignment >= 1 && alignment <= 9 ? alignment : 7;
    // The place becomes a column and a row from 0 to 2, and half the box is taken off for each
    // step. Place 5 gives column 1 and row 1, so a box of 100 by 20 at (200, 50) is drawn from
    // (150, 40). Place 3 gives 2 and 2, putting the bottom right corner on the point. Place 7,
    // also used for values out of range, gives 0 and 0, the top left corner.
    const int column = int((a - 1) % 3), row = 2 - int((a - 1) / 3);
    const pointf at(x - box.x * float(column) / 2.0f, y - box.y * float(row) / 2.0f);
    t->draw(gx, at, gool::argb::transparent());
  });
}

// --- images on graphics, mapping, clips -------------------------------------------------------

int32_t api_gfx_draw_image(DV_HGFX g, DV_HIMG h, float x, float y, const float* w, const float* hh, const uint32_t* ix,
                           const uint32_t* iy, const uint32_t* iw, const uint32_t* ih, const float* opacity) {
  gool::image* img = img_of(h);
  if (!img) return DV_GFX_BAD_PARAMETER;
  return on_gfx(g, [&](gool::graphics* gx) {
    const gool::sizei sz = img->dimension();
    // The target size needs both `w` and `hh`, and the source part below needs all four of its
    // values. An incomplete set is ignored as a whole and the image's own size or full area is
    // used.
    const gool::rectf dst(pointf(x, y), w && hh ? sizef(*w, *hh) : sizef(float(sz.x), float(sz.y)));
    const recti src =
        ix && iy && iw && ih ? recti(gool::pointi(int(*ix), int(*iy)), gool::sizei(int(*iw), int(*ih))) : recti(sz);
    img->draw(gx, dst, src, opacity ? opacity_byte(*opacity) : uint8_t(255));
  });
}

int32_t map(DV_HGFX g, float* x, float* y, bool to_screen) {
  gool::graphics* gx = gfx(g);
  if (!gx || !x) return DV_GFX_BAD_PARAMETER;
  // One routine serves both directions. `x` is required, and whether `y` is given decides if a
  // point or a single length is mapped.
  auto apply = [&](pointf p) { return to_screen ? gx->map_point_to_device(p) : gx->map_point_from_device(p); };
  if (y) {
    const pointf p = apply(pointf(*x, *y));
    *x = p.x;
    *y = p.y;
    return DV_GFX_OK;
  }
  // A lone value is a length. It is mapped as the vector from (0, 0) to (x, x), and subtracting
  // the mapped origin removes any translation. That vector is longer than x by the square root of
  // 2, which the factor takes out again. Under a scale of 2, x = 10 maps to (20, 20), length
  // 28.28, result 20. The result is never negative, even for a negative input.
  const pointf a = apply(pointf(0, 0)), b = apply(pointf(*x, *x));
  *x = std::hypot(b.x - a.x, b.y - a.y) * 0.7071068f;
  return DV_GFX_OK;
}

int32_t api_gfx_world_to_screen(DV_HGFX g, float* x, float* y) { return map(g, x, y, true); }
int32_t api_gfx_screen_to_world(DV_HGFX g, float* x, float* y) { return map(g, x, y, false); }

int32_t api_gfx_push_clip_box(DV_HGFX g, float x1, float y1, float x2, float y2, float opacity) {
  gool::graphics* gx = gfx(g);
  if (!gx) return DV_GFX_BAD_PARAMETER;
  const uint8_t o = opacity_byte(opacity);
  const gool::rectf area(x1, y1, x2, y2);
  // An invisible or empty clip is refused without pushing a layer. The host must not pop for a
  // refused push, as that pop would take the layer beneath.
  if (!o || area.empty()) return DV_GFX_BAD_PARAMETER;
  gx->push_counted_layer(area, o, gool::graphics::filter_fn());
  return DV_GFX_OK;
}

int32_t api_gfx_push_clip_path(DV_HGFX g, DV_HPATH p, float opacity) {
  gool::graphics* gx = gfx(g);
  gool::path* path = path_of(p);
  const uint8_t o = opacity_byte(opacity);
  if (!gx || !path || !o) return DV_GFX_BAD_PARAMETER;
  // push_clip_layer leaves the counting to its caller, so the count rises here, and only for a
  // layer that was really pushed. pop_counted_layer and the loops that close open layers rely on
  // it.
  if (gx->push_clip_layer(path, o)) ++*gx->layer_count();
  return DV_GFX_OK;
}

int32_t api_gfx_pop_clip(DV_HGFX g) {
  return on_gfx(g, [](gool::graphics* gx) { gx->pop_counted_layer(); });
}

int32_t api_gfx_image_paint(DV_HIMG h, dv_image_painter painter, void* param) {
  gool::image* img = img_of(h);
  if (!img || !painter) return DV_GFX_BAD_PARAMETER;
  // Only a bitmap can be drawn on, and the static_cast below depends on this test.
  if (!img->is_bitmap()) return DV_GFX_NOT_SUPPORTED;
  gool::application* app = engine_app();
  gool::bitmap* b = static_cast<gool::bitmap*>(img);
  const tool::handle<gool::graphics> gx =
      app ? app->create_bitmap_graphics(b, gool::argb(175, 175, 175, 0)) : tool::handle<gool::graphics>();
  if (!gx) return DV_GFX_FAILED;
  const gool::sizei sz = b->dimension();
  // The graphics is held by the local `gx` alone, so its handle is meant for the time of the call;
  // a painter that keeps it needs its own use through api_gfx_add_ref.
  painter(param, gx->handle(), uint32_t(sz.x), uint32_t(sz.y));
  // Layers the painter pushed and did not pop are closed here, as in api_gfx_state_restore.
  while (*gx->layer_count() > 0 && gx->pop_counted_layer()) {
  }
  return DV_GFX_OK;
}

// --- values -----------------------------------------------------------------------------------

template <class T> int32_t wrap(uint32_t h, dv_value* v) {
  // The object is resolved before the record is touched, so a bad handle leaves the host's value
  // as it was.
  T* o = object_of<T>(h);
  if (!o || !v || !is_known(v)) return DV_GFX_BAD_PARAMETER;
  as_value(v).set_resource(o);
  return DV_GFX_OK;
}

template <class T> int32_t unwrap(const dv_value* v, uint32_t* out) {
  if (!out) return DV_GFX_BAD_PARAMETER;
  *out = 0;
  // A null record, or one holding something else, is no error: the answer is DV_GFX_OK with handle
  // 0. The host has to look at `out`, not at the code, to learn whether an object was found.
  if (!v) return DV_GFX_OK;
  if (!is_known(v)) return DV_GFX_BAD_PARAMETER;
  const tool::value& val = as_value(v);
  // A resource value of the kind; any other value holds none.
  if (val.type() != tool::value::t_resource) return DV_GFX_OK;
  // The cast accepts derived kinds as well, so a value holding a bitmap unwraps as an image.
  if (T* o = dynamic_cast<T*>(val.get_resource())) *out = o->handle();
  return DV_GFX_OK;
}

int32_t api_gfx_value_wrap_graphics(DV_HGFX g, dv_value* v) { return wrap<gool::graphics>(g, v); }
int32_t api_gfx_value_wrap_image(DV_HIMG i, dv_value* v) { return wrap<gool::image>(i, v); }
int32_t api_gfx_value_wrap_path(DV_HPATH p, dv_value* v) { return wrap<gool::path>(p, v); }
int32_t api_gfx_value_wrap_text(DV_HTEXT t, dv_value* v) { return wrap<gool::text_layout>(t, v); }
int32_t api_gfx_value_unwrap_graphics(const dv_value* v, DV_HGFX* out) { return unwrap<gool::graphics>(v, out); }
int32_t api_gfx_value_unwrap_image(const dv_value* v, DV_HIMG* out) { return unwrap<gool::image>(v, out); }
int32_t api_gfx_value_unwrap_path(const dv_value* v, DV_HPATH* out) { return unwrap<gool::path>(v, out); }
int32_t api_gfx_value_unwrap_text(const dv_value* v, DV_HTEXT* out) { return unwrap<gool::text_layout>(v, out); }

int32_t api_gfx_flush(DV_HGFX g) {
  return on_gfx(g, [](gool::graphics* gx) { gx->flush(); });
}

int32_t api_gfx_image_create_from_element(DV_HIMG* out, DV_HELEMENT h) {
  if (!out || !h) return DV_GFX_BAD_PARAMETER;
  // The element and its view are held for the whole call, since drawing below uses both.
  const tool::handle<html::element> e(element_of(h));
  const tool::handle<html::view> v(e ? e->get_view() : nullptr);
  if (!v) return DV_GFX_BAD_PARAMETER;
  // The element's box in view coordinates sets the size of the picture, and its corner is
  // subtracted from the drawing position below. With the corner at (120, 80), what the view shows
  // at (130, 95) lands at (10, 15) of the picture. An element with an empty box has nothing to
  // picture and answers DV_GFX_FAILED.
  const recti box = e->box_pos_in(v, html::SPACE_VIEW);
  if (box.empty()) return DV_GFX_FAILED;
  const tool::handle<gool::bitmap> picture(new gool::bitmap(box.size(), true, true));
  gool::application* app = engine_app();
  const tool::handle<gool::graphics> gx =
      app ? app->create_bitmap_graphics(picture, gool::argb::transparent()) : tool::handle<gool::graphics>();
  if (!gx) return DV_GFX_FAILED;
  gx->set_box(recti(box.size()));
  // Drawn apart, as the view paints it, with its border box at the origin.
  e->draw(v, gx, e->view_position(v) - box.p1, html::DRAW_APART);
  // The drawing is flushed before the host receives the picture, because the graphics itself ends
  // only when this function returns.
  gx->flush();
  return hand_new<gool::image>(picture, out);
}

// Hosts reach the functions by position, so the order must match dv_graphics_api exactly. The
// compiler notices a swap only when the signatures differ: exchanging move_to and line_to, for
// example, would build and draw wrongly. The numbers beside the entries are there to check slots
// against the header.
const dv_graphics_api graphics_table = {
    &api_gfx_image_create,               // 0
    &api_gfx_image_create_from_pixmap,   // 1
    &api_gfx_image_add_ref,              // 2
    &api_gfx_image_release,              // 3
    &api_gfx_image_get_info,             // 4
    &api_gfx_image_clear,                // 5
    &api_gfx_image_load,                 // 6
    &api_gfx_image_save,                 // 7
    &api_gfx_rgba,                       // 8
    &api_gfx_not_supported,              // 9
    &api_gfx_add_ref,                    // 10
    &api_gfx_release,                    // 11
    &api_gfx_line,                       // 12
    &api_gfx_rectangle,                  // 13
    &api_gfx_rounded_rectangle,          // 14
    &api_gfx_ellipse,                    // 15
    &api_gfx_arc,                        // 16
    &api_gfx_star,                       // 17
    &api_gfx_polygon,                    // 18
    &api_gfx_polyline,                   // 19
    &api_gfx_path_create,                // 20
    &api_gfx_path_add_ref,               // 21
    &api_gfx_path_release,               // 22
    &api_gfx_path_move_to,               // 23
    &api_gfx_path_line_to,               // 24
    &api_gfx_path_arc_to,                // 25
    &api_gfx_path_quadratic_curve_to,    // 26
    &api_gfx_path_bezier_curve_to,       // 27
    &api_gfx_path_close,                 // 28
    &api_gfx_draw_path,                  // 29
    &api_gfx_rotate,                     // 30
    &api_gfx_translate,                  // 31
    &api_gfx_scale,                      // 32
    &api_gfx_skew,                       // 33
    &api_gfx_transform,                  // 34
    &api_gfx_state_save,                 // 35
    &api_gfx_state_restore,              // 36
    &api_gfx_line_width,                 // 37
    &api_gfx_line_join,                  // 38
    &api_gfx_line_cap,                   // 39
    &api_gfx_line_color,                 // 40
    &api_gfx_fill_color,                 // 41
    &api_gfx_line_gradient_linear,       // 42
    &api_gfx_fill_gradient_linear,       // 43
    &api_gfx_line_gradient_radial,       // 44
    &api_gfx_fill_gradient_radial,       // 45
    &api_gfx_not_supported_checked,      // 46
    &api_gfx_text_create_for_element,    // 47
    &api_gfx_text_create_with_style,     // 48
    &api_gfx_text_add_ref,               // 49
    &api_gfx_text_release,               // 50
    &api_gfx_text_get_metrics,           // 51
    &api_gfx_text_set_box,               // 52
    &api_gfx_draw_text,                  // 53
    &api_gfx_draw_image,                 // 54
    &api_gfx_world_to_screen,            // 55
    &api_gfx_screen_to_world,            // 56
    &api_gfx_push_clip_box,              // 57
    &api_gfx_push_clip_path,             // 58
    &api_gfx_pop_clip,                   // 59
    &api_gfx_image_paint,                // 60
    &api_gfx_value_wrap_graphics,        // 61
    &api_gfx_value_wrap_image,           // 62
    &api_gfx_value_wrap_path,            // 63
    &api_gfx_value_wrap_text,            // 64
    &api_gfx_value_unwrap_graphics,      // 65
    &api_gfx_value_unwrap_image,         // 66
    &api_gfx_value_unwrap_path,          // 67
    &api_gfx_value_unwrap_text,          // 68
    &api_gfx_flush,                      // 69
    &api_gfx_image_create_from_element,  // 70
};

}  // namespace

const void* api_get_graphics_api(void) {
  // The application object is made before any object of the table: making
  // it starts the handle table afresh.
  engine_app();
  // The table is constant and lives as long as the module, so every call gives the same pointer
  // and the caller has nothing to release.
  return &graphics_table;
}

}  // namespace dravin::api
