// The PNG reader: still PNG through libpng, animated PNG by taking the
// animation's chunks apart into one plain PNG stream per frame (the
// library knows only plain PNG) and decoding each.
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>

#include "engine/gool/gool_animated_image.h"
#include "engine/gool/gool_codecs.h"
#include "engine/tool/tl_endian.h"

namespace gool {

namespace {

// --- chunks -------------------------------------------------------------------------------------
const uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

inline uint32_t chunk_type(const char (&t)[5]) { return tool::get_be32(reinterpret_cast<const uint8_t*>(t)); }

struct chunk {
  uint32_t type;
  tool::slice<uint8_t> body;
};

// Walks the chunks after the signature; false when a chunk runs past the
// data. The walk stops after IEND.
template <class F> bool for_each_chunk(tool::slice<uint8_t> data, F fn) {
  uint32_t at = 8;
  while (at < data.length) {
    if (data.length - at < 12) return false;
    const uint32_t len = tool::get_be32(data.start + at);
    if (len > 0x7FFFFFFFu || uint64_t(len) + 12 > uint64_t(data.length - at)) return false;
    const chunk c{tool::get_be32(data.start + at + 4), tool::slice<uint8_t>(data.start + at + 8, len)};
    if (!fn(c)) return true;
    at += len + 12;
    if (c.type == chunk_type("IEND")) return true;
  }
  return true;
}

// --- libpng ----------------------------------------------------------------------------------
struct png_input {
  const uint8_t* p;
  size_t left;
};

void read_bytes(png_structp png, png_bytep out, size_t n) {
  png_input* in = static_cast<png_input*>(png_get_io_ptr(png));
  if (in->left < n) png_error(png, "PNG read error");
  std::memcpy(out, in->p, n);
  in->p += n;
  in->left -= n;
}

// Errors return to the decoder's recovery point; warnings are dropped.
void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void on_warning(png_structp, png_const_charp) {}

// Receives the decoded picture: its size and kind first, then it names the
// rows (4 bytes per pixel: blue, green, red, alpha or 255) to decode into.
// Called from inside the decoder, so it returns before any error unwinds.
class png_target {
 public:
  virtual ~png_target() = default;
  // The row pointers, or null to stop.
  virtual uint8_t** begin(uint32_t width, uint32_t height, bool alpha) = 0;
};

// What the library may allocate for one ancillary chunk, and how many of
// them it keeps (the rest it skips with a warning).
constexpr png_alloc_size_t chunk_malloc_max = 16u << 20;
constexpr png_uint_32 chunk_cache_max = 128;

// The part that runs under libpng's recovery point. Nothing in this frame
// needs destroying when an error jumps back to it: every object with a
// destructor lives in the caller's frame.
bool run_libpng(const uint8_t* data, size_t size, png_target* target) {
  // Every chunk must lie within the data before the library sees them:
  // it takes a length that is too large for a warning and allocates what
  // the length says before it finds the data short.
  if (size > 0xFFFFFFFFu ||
      !for_each_chunk(tool::slice<uint8_t>(data, uint32_t(size)), [](const chunk&) { return true; }))
    return false;
  png_input in{data, size};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, on_error, on_warning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &in, read_bytes);
  const uint32_t side = decode_limits().max_side;
  png_set_user_limits(png, side, side);
  png_set_chunk_malloc_max(png, chunk_malloc_max);
  png_set_chunk_cache_max(png, chunk_cache_max);
  // Text never reaches the picture: the library skips it unread instead of
  // inflating and keeping every compressed text chunk.
  static const png_byte text_chunks[] = {'t', 'E', 'X', 't', 0, 'z', 'T', 'X', 't', 0, 'i', 'T', 'X', 't', 0};
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, text_chunks, 3);

  png_read_info(png, info);
  png_set_bgr(png);
  png_uint_32 width = 0, height = 0;
  int depth = 0, color_type = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &color_type, &interlace, nullptr, nullptr);
  if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (color_type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (trns) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_strip_16(png);
  if (depth < 8) png_set_packing(png);
  const bool alpha = trns || (color_type & PNG_COLOR_MASK_ALPHA) != 0;
  // Opaque pictures get a filler byte of 255, so every row is 4 bytes a
  // pixel and decodes straight into the bitmap.
  if (!alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  double file_gamma = 0;
  if (!png_get_gAMA(png, info, &file_gamma)) file_gamma = 0.45455;
  png_set_gamma(png, 2.2, file_gamma);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(width) * 4) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  uint8_t** rows = target->begin(width, height, alpha);
  if (!rows) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_read_image(png, rows);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

// Decodes into a new bitmap of the picture's size.
class bitmap_target : public png_target {
 public:
  explicit bitmap_target(pixel_budget& budget) : _budget(budget) {}
  uint8_t** begin(uint32_t width, uint32_t height, bool alpha) override {
    if (!_budget.take(width, height) || !width || !height) return nullptr;
    result = new bitmap(sizei(int(width), int(height)), alpha, true);
    tool::writable_slice<uint8_t> px = result->writable_pixels();
    if (uint64_t(px.length) != uint64_t(width) * height * 4) return nullptr;
    rows.size(int(height));
    if (rows.size() != int(height)) return nullptr;
    for (uint32_t y = 0; y < height; ++y) rows[int(y)] = px.start + size_t(y) * width * 4;
    return rows.head();
  }
  tool::handle<bitmap> result;
  tool::array<uint8_t*> rows;

 private:
  pixel_budget& _budget;
};

tool::handle<bitmap> decode_stream(tool::slice<uint8_t> data, pixel_budget& budget) {
  bitmap_target t(budget);
  if (!run_libpng(data.start, data.length, &t) || !t.result) return nullptr;
  if (t.result->has_alpha()) t.result->premultiply();
  return t.result;
}

// --- animated PNG ------------------------------------------------------------------------------
void push_chunk(tool::array<uint8_t>& out, uint32_t type, tool::slice<uint8_t> body) {
  uint8_t head[8];
  tool::put_be32(head, body.length);
  tool::put_be32(head + 4, type);
  out.push(head, 8);
  out.push(body);
  uLong crc = crc32(0, head + 4, 4);
  if (body.length) crc = crc32(crc, body.start, body.length);
  tool::push_be32(out, uint32_t(crc));
}

struct apng_frame {
  uint32_t width = 0, height = 0, x = 0, y = 0;
  uint16_t delay_num = 0, delay_den = 0;
  uint8_t dispose = 0, blend = 0;
  tool::array<tool::slice<uint8_t>> data;  // the frame's compressed bytes, chunk by chunk
};

struct apng_parts {
  tool::slice<uint8_t> ihdr;
  tool::array<chunk> shared;  // chunks every frame stream carries (palette, transparency, colour)
  bool animated = false;
  uint32_t plays = 0;
  tool::array<apng_frame> frames;
};

bool take_apart(tool::slice<uint8_t> data, apng_parts& parts) {
  bool seen_idat = false;
  bool ok = true;
  apng_frame* current = nullptr;
  const bool walked = for_each_chunk(data, [&](const chunk& c) {
    if (c.type == chunk_type("IHDR")) {
      if (c.body.length != 13) return ok = false;
      parts.ihdr = c.body;
    } else if (c.type == chunk_type("acTL")) {
      if (c.body.length != 8 || seen_idat) return ok = false;
      parts.animated = true;
      parts.plays = tool::get_be32(c.body.start + 4);
    } else if (c.type == chunk_type("fcTL")) {
      if (c.body.length != 26) return ok = false;
      apng_frame f;
      f.width = tool::get_be32(c.body.start + 4);
      f.height = tool::get_be32(c.body.start + 8);
      f.x = tool::get_be32(c.body.start + 12);
      f.y = tool::get_be32(c.body.start + 16);
      f.delay_num = tool::get_be16(c.body.start + 20);
      f.delay_den = tool::get_be16(c.body.start + 22);
      f.dispose = c.body.start[24];
      f.blend = c.body.start[25];
      const int i = parts.frames.push(f);
      current = i >= 0 ? &parts.frames[i] : nullptr;
    } else if (c.type == chunk_type("IDAT")) {
      seen_idat = true;
      // The default image is the first frame only when a frame control
      // came before it; otherwise it is not part of the animation.
      if (current && parts.frames.size() == 1) current->data.push(c.body);
    } else if (c.type == chunk_type("fdAT")) {
      if (c.body.length < 4) return ok = false;
      if (current) current->data.push(tool::slice<uint8_t>(c.body.start + 4, c.body.length - 4));
    } else if (c.type != chunk_type("IEND") && !seen_idat) {
      parts.shared.push(c);
    }
    return true;
  });
  return walked && ok && parts.ihdr.length == 13;
}

// A plain PNG stream of one frame: the header with the frame's size, the
// shared chunks, the frame's data as IDAT chunks, and the end.
tool::array<uint8_t> frame_stream(const apng_parts& parts, const apng_frame& f) {
  tool::array<uint8_t> s;
  s.push(png_signature, 8);
  uint8_t ihdr[13];
  std::memcpy(ihdr, parts.ihdr.start, 13);
  tool::put_be32(ihdr, f.width);
  tool::put_be32(ihdr + 4, f.height);
  push_chunk(s, chunk_type("IHDR"), tool::slice<uint8_t>(ihdr, 13));
  for (const chunk& c : parts.shared) push_chunk(s, c.type, c.body);
  for (const tool::slice<uint8_t>& d : f.data) push_chunk(s, chunk_type("IDAT"), d);
  push_chunk(s, chunk_type("IEND"), tool::slice<uint8_t>());
  return s;
}

tool::handle<image> decode_animation(tool::slice<uint8_t> data, const apng_parts& parts, pixel_budget budget) {
  const uint32_t width = tool::get_be32(parts.ihdr.start), height = tool::get_be32(parts.ihdr.start + 4);
  // Every client canvas has the picture's size: one of them is counted.
  if (!budget.take(width, height) || !width || !height) return nullptr;
  tool::handle<animated_image> anim = new animated_image(sizei(int(width), int(height)));
  anim->set_loop_count(int32_t(parts.plays > 0x7FFFFFFFu ? 0x7FFFFFFF : parts.plays));
  uint32_t previous_disposal = 0;
  for (const apng_frame& f : parts.frames) {
    uint32_t fw = f.width, fh = f.height;
    if (int32_t(fw) <= 0 || int32_t(fh) <= 0) fw = width, fh = height;
    apng_frame sized = f;
    sized.width = fw;
    sized.height = fh;
    if (sized.data.size() == 0) return nullptr;
    tool::handle<bitmap> b = decode_stream(frame_stream(parts, sized), budget);
    if (!b) return nullptr;

    int32_t delay = 1;
    if (f.delay_num) {
      delay = int32_t(uint32_t(f.delay_num) * 1000u / (f.delay_den ? f.delay_den : 100u));
      if (delay == 0) delay = 1;
    }
    const uint32_t disposal = f.dispose == 1 ? 2 : f.dispose == 2 ? 3 : 1;
    const int32_t blend = f.blend == 1 ? 0 : 1;
    anim->add_frame(b, delay, previous_disposal, pointi(int(f.x), int(f.y)), blend);
    previous_disposal = disposal;
  }
  if (anim->frame_count() == 0) return nullptr;
  return anim.ptr();
}

}  // namespace

bool png_size(tool::slice<uint8_t> data, uint32_t& width, uint32_t& height) {
  // The signature, then the IHDR chunk: its length (13), its type, then
  // the width and the height.
  if (data.length < 8 + 8 + 13 || std::memcmp(data.start, png_signature, 8) != 0) return false;
  if (tool::get_be32(data.start + 8) != 13 || tool::get_be32(data.start + 12) != chunk_type("IHDR")) return false;
  width = tool::get_be32(data.start + 16);
  height = tool::get_be32(data.start + 20);
  return width > 0 && height > 0;
}

tool::handle<bitmap> decode_png(tool::slice<uint8_t> data, pixel_budget& budget) {
  if (data.length <= 8 || png_sig_cmp(data.start, 0, 8) != 0) return nullptr;
  return decode_stream(data, budget);
}

tool::handle<image> png_reader::read(void* context) {
  if (data.length <= 8 || png_sig_cmp(data.start, 0, 8) != 0) return nullptr;
  // Only an animation is taken apart; a plain PNG goes to the library as
  // it is. A file whose animation chunks cannot be read shows its default
  // image, as other viewers do.
  apng_parts parts;
  if (take_apart(data, parts) && parts.animated && parts.frames.size() > 0) {
    if (tool::handle<image> a = decode_animation(data, parts, new_budget())) return a;
    return nullptr;
  }
  pixel_budget budget = new_budget();
  return decode_stream(data, budget).ptr();
}

}  // namespace gool
