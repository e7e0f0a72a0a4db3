// Image readers: the chain that turns encoded bytes into images.
//
// gool::image::load offers the bytes to each reader in turn; a reader
// recognises its format by content and either decodes it or declines, and
// the first image made wins. Order: raw "BGRA" pixels, GIF, PNG (animated
// PNG too), SVG, WebP (animated WebP too), then the system reader, which
// decodes JPEG, BMP and ICO/CUR (first image). The loader then stamps the
// image with the URL and the format code of the reader that made it and
// turns JPEG pictures upright by their EXIF orientation.
//
// Readers are made on the stack for one attempt and keep nothing. Encoded
// bytes come from outside: every reader checks lengths against the bytes
// present, and the pixels one image may decode to, frames included, are
// bounded (gool::decode_limits) before anything is allocated. Data that is
// refused decodes to an empty handle. A load may bring an account of its
// owner's (gool::pixel_account) that the pixels must fit in as well, and
// the size the picture will be drawn at (decode_options).
#pragma once

#include <cstdint>

#include "engine/gool/gool_bitmap.h"
#include "engine/gool/gool_image.h"
#include "engine/gool/gool_pixel_account.h"
#include "engine/tool/tl_handle.h"
#include "engine/tool/tl_slice.h"
#include "engine/tool/tl_string_t.h"

namespace gool {

// What one decoded image may take. A side above max_side, or more than
// max_pixels pixels over all the bitmaps of one image (an animation's
// frames included), is refused. Process-wide; a host may lower them before
// it loads anything.
struct image_limits {
  uint32_t max_side = 24000;
  uint64_t max_pixels = uint64_t(1) << 27;
  // What the images of the documents one view shows may keep decoded
  // together (html::image_pixel_account): 2^29 pixels, 2 GiB of 32-bit
  // pixels, about what a browser keeps decoded at most. Four pictures at
  // the limit of one image fit, or forty 12-megapixel photos decoded
  // whole; pictures drawn smaller than they are decode smaller where the
  // reader can (decode_options::drawn) and count as decoded.
  uint64_t max_view_pixels = uint64_t(1) << 29;
};
image_limits& decode_limits();

// What one load asks of the readers beyond the limits of one image, and
// what they answer.
struct decode_options {
  // The account the image's pixels are charged to; they must fit in what
  // it has left. None: only the limits of one image hold.
  pixel_account* account = nullptr;
  // The size in device pixels the picture will be drawn at, upright, when
  // the caller knows it (else empty). A reader that can scale cheaply while
  // it decodes (JPEG, by eighths) makes the smallest bitmap that still
  // covers this size, never one larger than the picture.
  sizei drawn;
  // Answers: the account had no room for the picture (it was refused), a
  // JPEG had more scans than max_jpeg_scans (it was refused), and the
  // picture's own size, upright, when it was decoded smaller (else empty).
  bool over_budget = false;
  bool too_many_scans = false;
  sizei reduced_from;
};

// The scans one JPEG may have: each scan of a progressive picture passes
// over all its coefficients, so a file of many tiny scans costs their
// number times the picture; pictures are written with ten or so.
inline constexpr uint32_t max_jpeg_scans = 500;

// The pixels left to one image's decoding.
class pixel_budget {
 public:
  pixel_budget() : _left(decode_limits().max_pixels) {}
  // Within what the load's account has left too (null options: the limits
  // of one image only); a refusal for the account is noted in the options.
  explicit pixel_budget(decode_options* options);
  // True, taking them, when a w x h bitmap fits: both sides within the
  // limit (0 allowed) and the pixels within what is left.
  bool take(uint64_t w, uint64_t h);
  uint64_t left() const { return _left < _account_left ? _left : _account_left; }

 private:
  uint64_t _left;
  uint64_t _account_left = UINT64_MAX;
  decode_options* _options = nullptr;
};

// The pixels an image keeps in bitmaps: a bitmap's, an animation's canvas
// and frames; 0 for the kinds drawn from vectors.
uint64_t held_pixels(const image* img);

class image_reader {
 public:
  image_reader(tool::slice<uint8_t> data, const tool::string& url) : data(data), url(url) {}
  virtual ~image_reader() = default;
  image_reader(const image_reader&) = delete;
  image_reader& operator=(const image_reader&) = delete;

  // A new image, or empty when the bytes are not this reader's format or
  // cannot be decoded. `context` is the requesting document.
  virtual tool::handle<image> read(void* context) = 0;

  // A budget for one image of this load.
  pixel_budget new_budget() const { return pixel_budget(options); }

  tool::slice<uint8_t> data;  // the caller's bytes; some readers consume them from the front
  tool::string url;
  decode_options* options = nullptr;  // the load's, when it has any
};

// "BGRA", width and height (32-bit big-endian), then exactly
// width * height pixels of blue, green, red, straight alpha.
class bgra_reader : public image_reader {
 public:
  using image_reader::image_reader;
  tool::handle<image> read(void* context) override;
};

// GIF through gool::read_gif; a single picture comes back as a plain bitmap
// of the logical screen.
class gif_reader : public image_reader {
 public:
  using image_reader::image_reader;
  tool::handle<image> read(void* context) override;
};

// PNG and animated PNG through libpng.
class png_reader : public image_reader {
 public:
  using image_reader::image_reader;
  tool::handle<image> read(void* context) override;
};

// SVG documents: needs the requesting document, and the document layer's
// parser (installed as `parser`); declines otherwise.
class svg_reader : public image_reader {
 public:
  using image_reader::image_reader;
  tool::handle<image> read(void* context) override;

  // Parses SVG data into an image in the context of the document.
  using parse_fn = tool::handle<image> (*)(tool::slice<uint8_t> data, const tool::string& url, void* document);
  static inline parse_fn parser = nullptr;
  // Whether the data are SVG as this reader takes them: "<svg" within the
  // first 256 bytes, or within 1024 in a file named .svg (which is
  // reported on the debug output).
  static bool recognizes(tool::slice<uint8_t> data, const tool::string& url);
};

// Still and animated WebP through libwebp.
class webp_reader : public image_reader {
 public:
  using image_reader::image_reader;
  tool::handle<image> read(void* context) override;
};

// The last reader: JPEG, BMP and ICO/CUR (the first image), as a bitmap with
// alpha of premultiplied pixels.
class wic_reader : public image_reader {
 public:
  using image_reader::image_reader;
  tool::handle<image> read(void* context) override;
};

// JPEG through libjpeg as an opaque bitmap without alpha; beside the chain.
class jpg_reader : public image_reader {
 public:
  using image_reader::image_reader;
  tool::handle<image> read(void* context) override;
};

// Decodes GIF data (87a or 89a) into an animated image of the logical
// screen, one frame a picture, even for a single picture (gool_gif_io.cpp).
// Each frame carries its position, its delay in ms (a delay of 0, or no
// graphic control extension at all, stays 100 ms) and the disposal the
// previous picture asked for; the NETSCAPE2.0 loop count is kept when the
// data reach their trailer. `out` must be empty; false, leaving it empty,
// when the data are not a GIF or a picture cannot be decoded (the end of
// the data after a picture is not an error). The screen and the pictures
// take their pixels from one pixel_budget.
bool read_gif(const uint8_t* data, uint32_t length, tool::handle<image>& out);
bool read_gif(const uint8_t* data, uint32_t length, tool::handle<image>& out, pixel_budget budget);

// Turns a bitmap upright by an EXIF orientation of 2 to 8; other values
// leave it as it is.
void apply_orientation(bitmap* b, int orientation);

}  // namespace gool
