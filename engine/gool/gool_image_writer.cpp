/*
 * Encodes an image as PNG, JPEG or WebP and appends the bytes to the caller's array. PNG and JPEG
 * flatten the image to a bitmap, encode into a staging array and append that only once the encoder
 * has finished, so an error halfway leaves the output untouched. Both C libraries report errors by
 * a long jump, so their calls sit in functions of plain C data while arrays and handles stay in
 * the calling writer. WebP takes bitmaps only and gets its result from the library in one block.
 */
#include "engine/gool/gool_image_writer.h"

#include <png.h>
#include <webp/encode.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "engine/gool/gool_bitmap.h"

namespace gool {

namespace {

// The bitmap an encoder reads: the image's flattened form, when it has one
// of a positive size with pixels.
tool::handle<bitmap> bitmap_of(image* img) {
  // The caller must hold the returned handle while it encodes: the JPEG path passes the bare
  // bitmap pointer on to its row callback.
  if (!img || !img->is_valid()) return nullptr;
  tool::handle<bitmap> b = img->render_bitmap(nullptr, sizei(), 0);
  if (!b || !b->is_bitmap() || !b->is_valid()) return nullptr;
  const sizei s = b->dimension();
  if (s.x <= 0 || s.y <= 0) return nullptr;
  return b;
}

// The bitmap's pixels demultiplied, as one array of rows.
bool demultiplied_pixels(bitmap* b, tool::array<argb>& out) {
  const bitmap::pixel_view v = b->pixels();
  if (!v.ptr) return false;
  const uint32_t n = uint32_t(v.size.x) * uint32_t(v.size.y);
  out.size(int(n));
  // A size other than the one asked for means the array could not grow; writing on would run past
  // its end.
  if (uint32_t(out.size()) != n) return false;
  argb* d = out.head();
  for (uint32_t i = 0; i < n; ++i) d[i] = v.ptr[i].demultiplied();
  return true;
}

// --- PNG --------------------------------------------------------------------------------------
void png_write_bytes(png_structp png, png_bytep p, size_t n) {
  auto* staged = static_cast<tool::array<uint8_t>*>(png_get_io_ptr(png));
  staged->push(p, uint32_t(n));
}
void png_flush(png_structp) {}
// libpng requires that an error handler does not return, hence the jump to the setjmp in
// run_png_encoder.
void png_on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void png_on_warning(png_structp, png_const_charp) {}

// Runs under libpng's recovery point; every object with a destructor
// lives in the caller's frame.
bool run_png_encoder(uint32_t w, uint32_t h, png_bytepp rows, tool::array<uint8_t>* staged) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_on_error, png_on_warning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Reached a second time when a libpng call below fails. Bytes already staged are simply dropped
  // by the caller.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, staged, png_write_bytes, png_flush);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // The pixels lie in memory as blue, green, red, alpha; libpng swaps them to the RGBA order of
  // the file while writing.
  png_set_bgr(png);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// --- JPEG ---------------------------------------------------------------------------------
struct jpeg_error {
  // Must stay the first member: the error handler casts libjpeg's pointer to it back to the whole
  // struct. The same holds for jpeg_destination.
  jpeg_error_mgr pub;
  jmp_buf recovery;
};
void jpeg_on_error_exit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<jpeg_error*>(cinfo->err)->recovery, 1); }
void jpeg_on_message(j_common_ptr) {}

// The destination: a 256-byte buffer emptied into the staging array.
struct jpeg_destination {
  jpeg_destination_mgr pub;
  JOCTET buffer[256];
  tool::array<uint8_t>* staged;
};
void dest_init(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<jpeg_destination*>(cinfo->dest);
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = sizeof d->buffer;
}
boolean dest_empty(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<jpeg_destination*>(cinfo->dest);
  // The whole buffer goes out, whatever free_in_buffer says: libjpeg calls this when the buffer is
  // full and does not keep the two fields current at that moment.
  d->staged->push(d->buffer, sizeof d->buffer);
  std::memset(d->buffer, 0, sizeof d->buffer);
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = sizeof d->buffer;
  // FALSE would tell libjpeg to suspend the compression.
  return TRUE;
}
void dest_term(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<jpeg_destination*>(cinfo->dest);
  // Only the filled part of the last buffer: with 200 bytes free, 56 are pushed.
  // jpeg_finish_compress calls this; the error path does not.
  d->staged->push(d->buffer, uint32_t(sizeof d->buffer - d->pub.free_in_buffer));
}

// Runs under libjpeg's recovery point; `rgb_row` is the caller's buffer of
// one row, filled by `fill_row` for each scanline.
bool run_jpeg_encoder(uint32_t w, uint32_t h, int quality, uint8_t* rgb_row,
                      void (*fill_row)(void* ctx, uint32_t y, uint8_t* row), void* ctx, tool::array<uint8_t>* staged) {
  jpeg_compress_struct cinfo;
  // Zeroed and given its error manager before the recovery point, because jpeg_create_compress can
  // itself fail and the recovery branch then destroys this struct.
  std::memset(&cinfo, 0, sizeof cinfo);
  jpeg_error err;
  jpeg_destination dest;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = jpeg_on_error_exit;
  err.pub.output_message = jpeg_on_message;
  if (setjmp(err.recovery)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  dest.pub.init_destination = dest_init;
  dest.pub.empty_output_buffer = dest_empty;
  dest.pub.term_destination = dest_term;
  dest.staged = staged;
  // Set after jpeg_create_compress, which clears the struct except for its error manager.
  cinfo.dest = &dest.pub;
  cinfo.image_width = w;
  cinfo.image_height = h;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  // Needs the input colour space set above, and resets the quality, so jpeg_set_quality has to
  // follow it.
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  // jpeg_write_scanlines advances next_scanline, which is what ends the loop. fill_row runs
  // between library calls, so an error jump does not cross its frame.
  while (cinfo.next_scanline < cinfo.image_height) {
    fill_row(ctx, cinfo.next_scanline, rgb_row);
    JSAMPROW r = rgb_row;
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

void fill_rgb_row(void* ctx, uint32_t y, uint8_t* row) {
  bitmap* b = static_cast<bitmap*>(ctx);
  const tool::slice<argb> src = b->row(int(y));
  for (uint32_t x = 0; x < src.length; ++x) {
    // JPEG has no alpha, so it is dropped after demultiplying and not blended with a background:
    // half-transparent red is stored as full red.
    const argb p = src.start[x].demultiplied();
    row[3 * x] = p.r;
    row[3 * x + 1] = p.g;
    row[3 * x + 2] = p.b;
  }
}

// Appends the staged bytes; the output's new length, or 0 with the output
// left as it was.
int commit(tool::array<uint8_t>& out, const tool::array<uint8_t>& staged) {
  if (!staged.size()) return 0;
  const int before = out.size();
  out.push(staged.head(), uint32_t(staged.size()));
  // A push that fell short is cut back. With 100 bytes present and 40 staged, the answer is 140,
  // or 0 with the array at 100 again.
  if (out.size() != before + staged.size()) {
    out.size(before);
    return 0;
  }
  return out.size();
}

}  // namespace

int png_writer::write(image* img, int param) {
  tool::handle<bitmap> b = bitmap_of(img);
  if (!b) return 0;
  const sizei s = b->dimension();
  tool::array<argb> pixels;
  if (!demultiplied_pixels(b, pixels)) return 0;
  tool::array<png_bytep> rows(s.y);
  if (rows.size() != s.y) return 0;
  // The rows point into `pixels`, which must stay alive and unresized until the encoder returns.
  for (int y = 0; y < s.y; ++y) rows[y] = reinterpret_cast<png_bytep>(pixels.head() + size_t(y) * size_t(s.x));
  tool::array<uint8_t> staged;
  if (!run_png_encoder(uint32_t(s.x), uint32_t(s.y), rows.head(), &staged)) return 0;
  return commit(*out, staged);
}

int jpg_writer::write(image* img, int param) {
  tool::handle<bitmap> b = bitmap_of(img);
  if (!b) return 0;
  const sizei s = b->dimension();
  tool::array<uint8_t> row(s.x * 3);
  if (row.size() != s.x * 3) return 0;
  tool::array<uint8_t> staged;
  // libjpeg itself limits the quality to 1-100, so 0 means the poorest picture here, while for
  // WebP it means lossless.
  if (!run_jpeg_encoder(uint32_t(s.x), uint32_t(s.y), param, row.head(), fill_rgb_row, b.ptr(), &staged)) return 0;
  return commit(*out, staged);
}

int webp_writer::write(image* img, int param) {
  // Checked before the cast below; unlike the other two writers, this one does not flatten other
  // kinds of image.
  if (!img || !img->is_bitmap()) return 0;
  bitmap* b = static_cast<bitmap*>(img);
  const sizei s = b->dimension();
  if (s.empty()) return 0;
  // Demultiplied first: WebP stores straight alpha, and premultiplied
  // colours taken as straight would darken on every save.
  tool::array<argb> pixels;
  if (!demultiplied_pixels(b, pixels)) return 0;
  const uint8_t* px = reinterpret_cast<const uint8_t*>(pixels.head());
  uint8_t* encoded = nullptr;
  // Only an exact 0 selects lossless: -5 is limited to 0 afterwards and encodes lossy at the
  // lowest quality.
  size_t n = param == 0 ? WebPEncodeLosslessBGRA(px, s.x, s.y, b->stride(), &encoded)
                        : WebPEncodeBGRA(px, s.x, s.y, b->stride(), float(tool::limit(param, 0, 100)), &encoded);
  if (!encoded || !n) {
    WebPFree(encoded);
    return 0;
  }
  const int before = out->size();
  out->push(encoded, uint32_t(n));
  // The block belongs to libwebp's allocator and is released before the length check, so both ways
  // out have freed it.
  WebPFree(encoded);
  if (out->size() != before + int(n)) {
    out->size(before);
    return 0;
  }
  return int(n);
}

int image::save(image* img, tool::array<uint8_t>& out, uint32_t format, int param) {
  switch (format) {
    case IMAGE_PNG: return png_writer(out).write(img, param);
    case IMAGE_JPG: return jpg_writer(out).write(img, param);
    case IMAGE_WEBP: return webp_writer(out).write(img, param);
    default: TOOL_ASSERT(false); return 0;
  }
}

}  // namespace gool
