// gool::image: the root of everything the engine draws as a picture.
//
// Painting, layout, the back ends, scripts and the engine API hold images
// through tool::handle<gool::image> and use them only through the virtual
// operations below. The kinds are gool::bitmap (pixels), gool::animated_image
// (frames played per client), gool::path_image and gool::boxed_path_image
// (path data) and gool::stock_image (built-in shapes); other subsystems add
// SVG images, image maps and recorded command lists.
//
// An image remembers where it came from (its URL), the format of the bytes
// it was decoded from (gool::image_format) and, when kept, those bytes, so
// that it can hand its encoding out again (get_encoded_bytes, to_data_url).
// A process-wide count of live images serves diagnostics.
#pragma once

#include <cstdint>

#include "engine/gool/gool_graphics.h"
#include "engine/gool/gool_pixel_account.h"
#include "engine/gool/gool_types.h"
#include "engine/tool/shandles/tl_safe_handles.h"
#include "engine/tool/tl_array.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_string_t.h"

namespace gool {

class bitmap;
class resolution_provider;
struct decode_options;

// The format of an image's encoded bytes.
enum image_format : uint32_t {
  IMAGE_UNKNOWN = 0,
  IMAGE_PNG = 1,
  IMAGE_JPG = 2,
  IMAGE_GIF = 3,
  IMAGE_BMP = 4,
  IMAGE_SVG = 5,
  IMAGE_ICO = 6,
  IMAGE_WEBP = 7,
};

// A chain of pixel operations applied by gool::image::filtered
// (gool_image_filter.h).
class image_filter;

class image : public tool::resource_x<image>, public sh::shandle<image> {
 public:
  // Raw pixels handed to and from scripts: a size and width * height * 4
  // bytes, each pixel red, green, blue, alpha with straight alpha, rows top
  // first.
  class image_data : public tool::resource {
   public:
    geom::size_t<int> size;
    tool::array<uint8_t> bytes;
  };

  image();
  ~image() override;

  // --- the virtual interface ---------------------------------------------------------
  // A new image of the size and this image's kind; null when the kind cannot
  // make one.
  virtual image* create_compatible(sizei size) { return nullptr; }
  virtual bool is_valid() const { return !dimension().empty(); }
  virtual bool has_alpha() const { return false; }
  // Whether the image still changes for this client (an animation that has
  // not played its loops out).
  virtual bool is_animating(const void* client) const { return false; }
  // Whether the image stands in for one not yet loaded; no kind here is one.
  virtual bool is_placeholder() const { return false; }
  // A named part of the image; the image itself unless the kind has parts.
  virtual image* get_fragment(tool::slice<char> key) { return this; }
  // The image to draw at that size: the image itself for the kinds here.
  virtual tool::handle<image> get_bitmap(graphics* gfx, sizei size, uint32_t flags) { return tool::handle<image>(); }
  // The image flattened into one bitmap: a bitmap answers itself; kinds that
  // cannot be flattened (the default) answer empty.
  virtual tool::handle<bitmap> render_bitmap(graphics* gfx, sizei size, uint32_t flags);

  // Draws the source part into the destination through the graphics; true
  // without drawing when either rectangle is empty.
  virtual bool draw(graphics* gfx, const rectf& dst, const recti& src, uint8_t opacity);
  virtual bool draw(graphics* gfx, const recti& dst, const recti& src, uint8_t opacity);
  // Nine-part drawing of the source part into the area.
  virtual void draw_expanded(graphics* gfx, const expansion& ex, const recti& src, const recti& area);
  // True, with the colour, when every pixel of the area holds one value.
  virtual bool is_solid_color(const recti& area, argb& out) const { return false; }
  // The source part repeated over the area; true without drawing when
  // either rectangle is empty.
  virtual bool draw_tiled(graphics* gfx, const recti& area, const recti& src, pointi origin, sizei tile);
  // The size for an output of that resolution; the kinds here answer as
  // dimension().
  virtual sizei dimension(const resolution_provider* rp) const { return dimension(); }
  virtual sizei dimension() const { return sizei(); }
  // Drops what depends on a graphics device; the next drawing recreates it.
  virtual void release_device_data() {}
  // Drops the renderings a vector kind keeps; nothing for the others.
  virtual void drop_cache() {}
  virtual void fill(argb c) {}
  virtual bool has_frame(int index, const void* client) { return false; }
  virtual bool is_bitmap() const { return false; }
  virtual bool is_vector() const { return false; }
  virtual bool is_command_list() const { return false; }
  virtual image* filtered(const image_filter* f) { return this; }
  virtual image* mirrored() { return this; }
  virtual image* transposed() { return this; }
  // A counter that changes with every change of the pixels.
  virtual uint32_t generation() const { return 0; }
  // The encoded bytes the image keeps (a bitmap without them encodes itself
  // as PNG first).
  virtual tool::slice<uint8_t> get_encoded_bytes() { return encoded_bytes; }
  // "data:" + MIME type + ";base64," + the encoded bytes in base64; empty
  // when there are no bytes or their format is unknown.
  virtual tool::string to_data_url();

  // --- non-virtual ---------------------------------------------------------------------------
  void set_url(const tool::string& u) { url = u; }
  // The region (origin, size) clipped to the image, as straight RGBA bytes.
  tool::handle<image_data> to_image_data(const recti& region);

  // Writes "number of images:%d\n" to the debug output.
  static void report_count();
  static int32_t live_count();

  // "image/png" and the like, ".png" and the like; null above code 7.
  static const char* mime_type(uint32_t format);
  static const char* file_extension(uint32_t format);

  // Decodes encoded bytes through the chain of readers (gool_image_reader):
  // a bitmap, an animated image or a vector image; empty when nothing can
  // decode them. `context` is the requesting document (the SVG reader
  // needs it) and may be null.
  static tool::handle<image> load(tool::slice<uint8_t> data, const tool::string& url, void* context);
  // As load, with what the caller asks beyond the limits of one image
  // (gool_image_reader.h): the image's pixels charged to an account, which
  // it holds until it goes, and the size it will be drawn at; null options
  // ask nothing.
  static tool::handle<image> load(tool::slice<uint8_t> data, const tool::string& url, void* context,
                                  decode_options* options);
  // As load, and the array (shared) becomes the image's encoded bytes.
  static tool::handle<image> from_bytes(const tool::array<uint8_t>& bytes, const tool::string& url, void* context,
                                        decode_options* options = nullptr);
  // Encodes into `out` (appending): format 1 PNG, 2 JPEG (param: quality),
  // 7 WebP (param: quality, 0 lossless). Returns the output length, or 0
  // with `out` unchanged when nothing was written.
  static int save(image* img, tool::array<uint8_t>& out, uint32_t format, int param);

  uint32_t format = IMAGE_UNKNOWN;
  tool::string url;
  // The path (UTF-8) of the file whose icon the image is, when a file icon
  // list made it.
  tool::string name;
  tool::array<uint8_t> encoded_bytes;
  // The decoded pixels the image holds against its owner's account, given
  // back when the image goes (a copy of the image holds none).
  pixel_charge charge;
  // Carried for the users of images; no image operation reads them.
  float scale_x = 1.0f, scale_y = 1.0f;
  int offset_x = 0, offset_y = 0;
};

}  // namespace gool

template <> struct sh::kind_for<gool::image> { static constexpr uint32_t value = sh::KIND_IMAGE; };
