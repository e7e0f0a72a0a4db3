/*
 * Holds the behaviour images share: a count of live objects, the table of formats, drawing calls
 * that pass to the graphics, and export as a data URL or raw pixels. Empty areas are dealt with
 * before the graphics is used in draw and draw_tiled. The exports report failure through an empty
 * string or an empty data object.
 */
#include "engine/gool/gool_image.h"

#include "engine/gool/gool_application.h"
#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_image_convertor.h"
#include "engine/tool/tl_base64.h"
#include "engine/tool/tl_debug_output.h"
#include "engine/tool/tl_streams.h"

namespace gool {

namespace {

// Diagnostics only: a plain counter, as the images of one process are made
// and dropped on the threads that decode and paint them.
int32_t live_images = 0;

// A row's position in the table is its format number, so the order must match the format
// constants, and the bound of 8 in both lookups must grow with the table.
struct format_row {
  const char* mime;
  const char* extension;
};
constexpr format_row formats[8] = {
    {"image/unknown", ".unk"},
    {"image/png", ".png"},
    {"image/jpeg", ".jpg"},
    {"image/gif", ".gif"},
    {"image/bmp", ".bmp"},
    {"image/svg", ".svg"},
    {"image/vnd.microsoft.icon", ".ico"},
    {"image/webp", ".webp"},
};

}  // namespace

// Relaxed order is enough, as the counter guards no other data; it only has to lose no change when
// threads make and drop images together.
image::image() { __atomic_add_fetch(&live_images, 1, __ATOMIC_RELAXED); }

image::~image() {
  // The qualified name calls this class's own version; the derived parts are already gone at this
  // point.
  image::release_device_data();
  encoded_bytes.clear();
  __atomic_sub_fetch(&live_images, 1, __ATOMIC_RELAXED);
}

int32_t image::live_count() { return __atomic_load_n(&live_images, __ATOMIC_RELAXED); }

void image::report_count() { tool::debug_output_printf(0, 0, "number of images:%d\n", live_count()); }

const char* image::mime_type(uint32_t format) { return format < 8 ? formats[format].mime : nullptr; }

const char* image::file_extension(uint32_t format) { return format < 8 ? formats[format].extension : nullptr; }

tool::handle<bitmap> image::render_bitmap(graphics* gfx, sizei size, uint32_t flags) { return nullptr; }

bool image::draw(graphics* gfx, const rectf& dst, const recti& src, uint8_t opacity) {
  // Nothing to draw counts as success, and a reversed rectangle is treated like an empty one.
  if (dst.p2.x - dst.p1.x <= 0 || dst.p2.y - dst.p1.y <= 0 || src.empty()) return true;
  return gfx->draw_image_blended(this, dst, src, opacity) != 0;
}

bool image::draw(graphics* gfx, const recti& dst, const recti& src, uint8_t opacity) {
  if (dst.empty() || src.empty()) return true;
  return gfx->draw_image_blended(this, rectf(dst), src, opacity) != 0;
}

void image::draw_expanded(graphics* gfx, const expansion& ex, const recti& src, const recti& area) {
  gfx->draw_nine_part_image(this, area, ex, src);
}

bool image::draw_tiled(graphics* gfx, const recti& area, const recti& src, pointi origin, sizei tile) {
  if (area.empty() || src.empty()) return true;
  gfx->tile_image_part(this, area, src, origin, tile);
  return true;
}

tool::string image::to_data_url() {
  const tool::slice<uint8_t> bytes = get_encoded_bytes();
  // Without bytes or a known format the result is empty. PNG bytes 01 02 03 would give
  // "data:image/png;base64,AQID".
  if (!bytes.length || format == IMAGE_UNKNOWN) return tool::string();
  const char* mime = mime_type(format);
  if (!mime) return tool::string();
  tool::array<char> text;
  tool::mem_stream_o<char> out(text);
  out.write(tool::make_slice("data:"));
  out.write(tool::make_slice(mime));
  out.write(tool::make_slice(";base64,"));
  tool::base64_encode(bytes, out);
  return tool::string(tool::slice<char>(text));
}

// The result is never null; a failure gives an object without bytes. The region is cut to the
// image, so callers must go by the returned size, not the one they asked for.
tool::handle<image::image_data> image::to_image_data(const recti& region) {
  tool::handle<image_data> data = new image_data();
  const recti r = region & recti(dimension());
  if (r.empty()) return data;
  const sizei size = r.size();
  const uint64_t bytes = uint64_t(size.x) * uint64_t(size.y) * 4;
  // The array takes an int size. A region of 30000 x 20000 needs 2,400,000,000 bytes, over the
  // limit of 2,147,483,647, and is refused before anything is allocated.
  if (bytes > 0x7FFFFFFF) return data;

  tool::handle<bitmap> out = new bitmap(size, true, true);
  if (!out->has_pixels()) return data;
  if (is_bitmap()) {
    // A bitmap is its own rendering: the region is copied pixel for pixel,
    // which is what drawing it at scale 1 at a whole-pixel offset gives.
    out->copy(this, pointi(), r);
  } else {
    application* a = app();
    tool::handle<graphics> gfx = a ? a->create_bitmap_graphics(out, argb::transparent()) : nullptr;
    if (!gfx) return data;
    // Shifts the image so that the region's corner lands on the origin: for a region starting at
    // (10, 20) it is drawn at (-10, -20).
    gfx->draw_image_at_point(this, pointf(float(-r.p1.x), float(-r.p1.y)), 255);
    gfx = nullptr;  // the drawing reaches the pixels when the graphics goes
  }
  // Returns the colours to straight alpha before conversion. `out` is a separate bitmap, so the
  // image itself keeps its premultiplied pixels.
  out->demultiply();
  data->bytes.size(int(bytes));
  // An array that did not reach the full length is emptied, and `size` is set only afterwards, so
  // it never describes pixels that are not there.
  if (uint64_t(data->bytes.size()) != bytes) {
    data->bytes.clear();
    return data;
  }
  data->size = size;
  BGR32_space_converter::convert_out_of(out, data->bytes.target());
  return data;
}

}  // namespace gool
